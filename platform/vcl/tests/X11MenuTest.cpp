// A pop-up menu on a real X server: an unmanaged window at the pointer,
// driven by xdotool, judged by xwininfo.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Timers.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/vcl/tests/X11TestClient.h"

using namespace ControlTests;

namespace {

std::string Tool(const std::vector<std::string>& Argv)
{
    // A non-zero exit is a non-fatal failure naming the program; the output is still returned so
    // the test goes on.
    Testing::TToolResult R = Testing::RunTool(Argv);
    EXPECT_EQ(R.ExitCode, 0) << Argv[0];
    return R.Output;
}

}

TEST(X11Menus, AMenuOpensAtThePointerUnmanagedAndAClickPicksAnItem)
{
    // An 800 x 600 Xvfb of the test's own. The test is skipped when it does not start or a tool is
    // missing.
    Testing::TXvfb Server(800, 600);
    if (!Server.Started() || !Testing::HaveTool("xdotool") || !Testing::HaveTool("xwininfo"))
        GTEST_SKIP() << "Xvfb, xdotool or xwininfo is missing";
    TX11Session X(Server.Display());
    ASSERT_TRUE(X.Ok());
    TOwnedPtr<TForm> Form(MakeOwned<TForm>(nullptr));
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(50, 40, 400, 300);
    Form->SetColor(0xFFFFFF);
    Form->Show();
    X.Settle();
    auto* Menu = New<TPopupMenu>(Form.get());
    std::vector<String> Clicked;
    for (const char16_t* Caption : { u"Open", u"Save", u"Close" }) {
        auto* Item = New<TMenuItem>(Form.get());
        Item->SetCaption(Caption);
        // Records the caption of whichever item fired, so the vector shows both which items were
        // clicked and how many times.
        Item->OnClick = [&](TObject* Sender) { Clicked.push_back(static_cast<TMenuItem*>(Sender)->Caption()); };
        Menu->Items()->Add(Item);
    }
    // With --sync, xdotool waits until the pointer has moved. GetCursorPos then checks that the
    // program sees the same point Popup is given.
    Tool({ "xdotool", "mousemove", "--sync", "200", "150" });
    X.Settle();
    POINT At {};
    ASSERT_TRUE(GetCursorPos(&At));
    EXPECT_EQ(At.x, 200);
    EXPECT_EQ(At.y, 150);

    // Should the click never come, the menu closes after a while.
    TOwnedPtr<TTimerObject> Rescue(MakeOwned<TTimerObject>());
    Rescue->SetInterval(10000);
    // Closing the menu ends the pop-up, so a lost click leaves the test failing on Clicked instead
    // of waiting for ever.
    Rescue->SetOnTimer([&](TObject*) { Menu->CloseMenu(); });
    std::string Info;
    Testing::TModalScript Script;
    // The script is started before Popup and acts while the menu is open; Done afterwards reports
    // whether it ran to its end.
    Script.Start({ [&] {
        ASSERT_TRUE(X.SettleUntil([&] { return Menu->LevelCount() == 1; }));
        const std::string Win = Hex(X.X().XWindowOf(Menu->LevelHandle(0)));
        Info = Tool({ "xwininfo", "-id", Win });
        // Level 0, item 1 is "Save". The centre of its rectangle is passed to xdotool as a point
        // on the screen.
        const TRect Save = Menu->ItemRect(0, 1);
        Tool({ "xdotool", "mousemove", "--sync", std::to_string((Save.Left + Save.Right) / 2),
            std::to_string((Save.Top + Save.Bottom) / 2), "click", "1" });
    } });
    Menu->Popup(At.x, At.y);
    EXPECT_TRUE(Script.Done());
    // xwininfo puts two spaces after the colon. The menu's corner must be the pointer's point, in
    // a window the window manager leaves alone.
    EXPECT_NE(Info.find("Absolute upper-left X:  200"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Absolute upper-left Y:  150"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Override Redirect State: yes"), std::string::npos) << Info;
    EXPECT_EQ(Clicked, std::vector<String> { u"Save" });

    // A press on the desktop, outside every window of the program, closes
    // the menu through the grab.
    Clicked.clear();
    Script.Start({ [&] {
        ASSERT_TRUE(X.SettleUntil([&] { return Menu->LevelCount() == 1; }));
        // 700,500 lies outside the form, which covers 50..450 by 40..340.
        Tool({ "xdotool", "mousemove", "--sync", "700", "500", "click", "1" });
    } });
    Menu->Popup(At.x, At.y);
    EXPECT_TRUE(Script.Done());
    // The press closes the menu without firing any item.
    EXPECT_FALSE(Menu->IsOpen());
    EXPECT_TRUE(Clicked.empty());
}

TEST(X11Menus, ARightClickOnAControlOpensItsMenuAtThePointer)
{
    Testing::TXvfb Server(800, 600);
    if (!Server.Started() || !Testing::HaveTool("xdotool") || !Testing::HaveTool("xwininfo"))
        GTEST_SKIP() << "Xvfb, xdotool or xwininfo is missing";
    TX11Session X(Server.Display());
    ASSERT_TRUE(X.Ok());
    TOwnedPtr<TForm> Form(MakeOwned<TForm>(nullptr));
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(50, 40, 400, 300);
    Form->SetColor(0xFFFFFF);
    // In the form at 50,40, the panel covers 70..270 by 60..210 on the screen, so the right click
    // at 150,120 lands on it.
    auto* Panel = New<TProbePanel>(Form.get());
    Panel->SetBounds(20, 20, 200, 150);
    Panel->SetColor(0xC0E0C0);
    Panel->SetParent(Form.get());
    auto* Menu = New<TPopupMenu>(Form.get());
    auto* Item = New<TMenuItem>(Form.get());
    Item->SetCaption(u"Properties");
    Menu->Items()->Add(Item);
    Panel->SetPopupMenu(Menu);
    Form->Show();
    X.Settle();

    // Once the menu is up, a timer of its loop looks at it and closes it.
    bool Seen = false;
    std::string Info;
    TOwnedPtr<TTimerObject> Closer(MakeOwned<TTimerObject>());
    // Disabled until OnPopup enables it, so its first tick, 100 ms on, finds the menu up. It
    // disables itself first and so fires once.
    Closer->SetEnabled(false);
    Closer->SetInterval(100);
    Closer->SetOnTimer([&](TObject*) {
        Closer->SetEnabled(false);
        // PopupComponent naming Panel shows that the right click on the panel opened the menu.
        Seen = Menu->IsOpen() && Menu->PopupComponent() == Panel;
        if (Menu->LevelCount() == 1)
            Info = Tool({ "xwininfo", "-id", Hex(X.X().XWindowOf(Menu->LevelHandle(0))) });
        Menu->CloseMenu();
    });
    Menu->OnPopup = [&](TObject*) { Closer->SetEnabled(true); };
    Tool({ "xdotool", "mousemove", "--sync", "150", "120", "click", "3" });
    // The right click reaches the program through its own loop; SettleUntil pumps until the timer
    // has looked at the menu.
    EXPECT_TRUE(X.SettleUntil([&] { return Seen; }));
    EXPECT_NE(Info.find("Absolute upper-left X:  150"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Absolute upper-left Y:  120"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Override Redirect State: yes"), std::string::npos) << Info;
}
