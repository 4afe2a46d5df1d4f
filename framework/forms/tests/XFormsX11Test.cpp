// Skinned forms on a real X server (an Xvfb of the tests' own), with and
// without a window manager (openbox): the caption frame moves its form,
// the window manager's close ends a dialog's run with 2, and a click on a
// pop-up frame leaves the focus where it was.
#include "framework/forms/tests/FormsTestSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "framework/forms/XDlg.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/vcl/tests/X11TestClient.h"
#include "platform/rtl/testing/Testing.h"

using namespace FormsTests;

namespace {

class TClosingDialog : public TXCustomWinDialog {
    X_CLASS_TEMPLATE(TClosingDialog, TXCustomWinDialog, u"TX11ClosingDialog")
public:
    void InitDialog() override
    {
        SetFormClass(TXForm::StaticClass());
        SetDefaultCaption(u"Closed by the window manager");
    }
};

// A pop-up frame that counts the presses it gets.
class TCountingPopup : public TXPopupFrame {
    X_CLASS_TEMPLATE(TCountingPopup, TXPopupFrame, u"TX11CountingPopup")
public:
    Integer Presses = 0;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override
    {
        ++Presses;
        inherited::MouseDown(Button, Shift, X, Y);
    }
};

bool Has(const std::string& Text, const std::string& Part)
{
    return Text.find(Part) != std::string::npos;
}

class SkinnedFormsX11 : public TSkinnedFixture {
protected:
    static void SetUpTestSuite() { Server = new Testing::TXvfb(800, 600); }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        if (!Server->Started() || !Testing::HaveTool("xdotool") || !Testing::HaveTool("xprop"))
            GTEST_SKIP() << "Xvfb, xdotool or xprop is missing";
        Session = std::make_unique<ControlTests::TX11Session>(Server->Display());
        ASSERT_TRUE(Session->Ok());
        X = &Session->X();
    }
    void TearDown() override
    {
        FreeAndNil(Dialog);
        TSkinnedFixture::TearDown();
        Session.reset();
        WindowManager.reset();
    }
    // openbox manages the windows from here on; false when it is missing.
    bool StartWindowManager()
    {
        WindowManager = Testing::StartWindowManager();
        return WindowManager != nullptr;
    }
    void Settle() { Session->Settle(); }
    bool SettleUntil(const std::function<bool()>& Done, Integer Milliseconds = Testing::EventWaitLimit)
    {
        return Session->SettleUntil(Done, Milliseconds);
    }
    void Run(const std::vector<std::string>& Argv) { EXPECT_EQ(Testing::RunTool(Argv).ExitCode, 0) << Argv[0]; }

    static inline Testing::TXvfb* Server = nullptr;
    std::unique_ptr<ControlTests::TX11Session> Session;
    TX11Presenter* X = nullptr;
    std::unique_ptr<Testing::TBesideProgram> WindowManager;
    Testing::TModalScript Player;
    TClosingDialog* Dialog = nullptr;
};

}

TEST_F(SkinnedFormsX11, ACaptionFrameDragMovesTheFormWithAndWithoutAWindowManager)
{
    for (const bool Managed : { false, true }) {
        SCOPED_TRACE(Managed ? "openbox" : "bare server");
        if (Managed && !StartWindowManager())
            GTEST_SKIP() << "openbox is missing";
        TXForm* F = NewForm();
        F->Style()->SetCaptionFrameClass(TXCaptionFrame::StaticClass());
        Skinned(F);
        F->Show();
        ASSERT_NE(F->CaptionFrame(), nullptr);
        ASSERT_TRUE(SettleUntil([&] { return IsWindowVisible(F->Handle()); }));
        // Under a window manager the drag is its own: it must manage the
        // window first.
        const std::string Id = std::to_string(X->XWindowOf(F->Handle()));
        if (Managed)
            ASSERT_TRUE(SettleUntil([&] {
                return Has(Testing::RunTool({ "xprop", "-id", Id, "WM_STATE" }).Output, "window state: Normal");
            }));
        Settle();
        const Integer Left = F->Left(), Top = F->Top();
        const TPoint Start = F->CaptionFrame()->ClientToScreen({ F->CaptionFrame()->Width() / 2, 5 });
        const TPoint End { Start.X + 50, Start.Y + 30 };
        Run({ "xdotool", "mousemove", "--sync", std::to_string(Start.X), std::to_string(Start.Y), "mousedown", "1" });
        Settle();
        // A window manager follows the pointer from when it takes the
        // request (it grabs pointer and keyboard then): moves and a release
        // that came before would reach the program instead.
        if (Managed)
            ASSERT_TRUE(SettleUntil([&] { return KeyboardGrabbedByAnother(Server->Display()); }));
        Run({ "xdotool", "mousemove", "--sync", std::to_string((Start.X + End.X) / 2),
            std::to_string((Start.Y + End.Y) / 2) });
        Run({ "xdotool", "mousemove", "--sync", std::to_string(End.X), std::to_string(End.Y) });
        Run({ "xdotool", "mouseup", "1" });
        EXPECT_TRUE(SettleUntil([&] { return F->Left() == Left + 50 && F->Top() == Top + 30; }))
            << F->Left() << "," << F->Top();
        F->Free();
        Made.clear();
    }
}

// openbox takes its key bindings again whenever the keymap changes, and a
// key that comes meanwhile reaches the focused window instead (the F4 of an
// Alt+F4 closing nothing): keys sent once it runs change no keymap.
TEST_F(SkinnedFormsX11, KeysSentUnderTheWindowManagerChangeNoKeymap)
{
    if (!StartWindowManager())
        GTEST_SKIP() << "openbox is missing";
    EXPECT_FALSE(KeysChangeTheKeymap(Server->Display(), [&] { Run({ "xdotool", "key", "alt" }); }));
}

TEST_F(SkinnedFormsX11, TheWindowManagersCloseOfADialogFormAnswersTwo)
{
    if (!StartWindowManager())
        GTEST_SKIP() << "openbox is missing";
    // The form the window manager gives the keyboard back to.
    TXForm* Main = NewForm();
    Main->Show();
    ASSERT_TRUE(SettleUntil([&] { return IsWindowVisible(Main->Handle()); }));
    // openbox gives a new window the focus as it takes it on: the main form
    // has it before the dialog opens, or it may take it from the dialog
    // later, and the keys with it.
    ASSERT_TRUE(SettleUntil([&] { return X->Foreground() == Main->Handle(); }));
    Dialog = New<TClosingDialog>(nullptr);
    bool Closed = false;
    bool AltSeen = false;
    Player.Start({ [&] {
        TXForm* F = static_cast<TXForm*>(Dialog->Form());
        const std::string Id = std::to_string(X->XWindowOf(F->Handle()));
        // Managed and active: the user has the dialog in front.
        // The keys go where the server's input focus is, which follows the
        // window manager's activation on its own time: wait for it there.
        const bool Active = SettleUntil([&] {
            return Has(Testing::RunTool({ "xprop", "-id", Id, "WM_STATE" }).Output, "window state: Normal");
        }) &&
            Testing::RunTool({ "xdotool", "windowactivate", "--sync", Id }).ExitCode == 0 &&
            SettleUntil([&] { return X->Foreground() == F->Handle(); });
        EXPECT_TRUE(Active);
        // openbox closes the active window on Alt+F4: WM_DELETE_WINDOW,
        // SC_CLOSE, the form's 104 "2", posted 20 ms later.
        Run({ "xdotool", "key", "alt+F4" });
        Closed = SettleUntil([&] {
            Clock.Advance(20);
            AltSeen = AltSeen || GetKeyState(VK_MENU) < 0;
            return !Dialog->IsVisible();
        });
        // Never left running: the test fails on the answer instead.
        if (!Closed)
            Dialog->CloseDialog(1);
    } });
    EXPECT_EQ(Dialog->Execute(), 2);
    EXPECT_TRUE(Closed);
    // The dialog had the Alt press, the window manager the release; the
    // form that gets the keyboard back finds Alt up.
    EXPECT_TRUE(AltSeen);
    EXPECT_TRUE(SettleUntil([&] { return GetActiveWindow() == Main->Handle() && GetKeyState(VK_MENU) >= 0; }))
        << "Alt still held: " << (GetKeyState(VK_MENU) < 0);
}

TEST_F(SkinnedFormsX11, AClickOnAPopupFrameKeepsTheFocusOnTheFormThatHadIt)
{
    if (!StartWindowManager())
        GTEST_SKIP() << "openbox is missing";
    TXForm* F = NewForm();
    F->Show();
    ASSERT_TRUE(SettleUntil([&] { return IsWindowVisible(F->Handle()); }));
    const std::string Id = std::to_string(X->XWindowOf(F->Handle()));
    ASSERT_TRUE(SettleUntil([&] {
        return Has(Testing::RunTool({ "xprop", "-id", Id, "WM_STATE" }).Output, "window state: Normal");
    }));
    Run({ "xdotool", "windowactivate", "--sync", Id });
    // The server's input focus follows the window manager's activation on
    // its own time: the form's window has it before the click.
    std::string Focus;
    ASSERT_TRUE(SettleUntil([&] {
        Focus = Testing::RunTool({ "xdotool", "getwindowfocus" }).Output;
        return GetActiveWindow() == F->Handle() && Has(Focus, Id);
    }));

    auto* Popup = New<TCountingPopup>(F);
    Popup->SetBounds(F->Left() + F->Width() + 40, F->Top() + 20, 120, 80);
    Popup->SetColor(0x0080C0FF);
    Popup->Show();
    ASSERT_TRUE(SettleUntil([&] { return IsWindowVisible(Popup->Handle()); }));
    Settle();
    const TPoint At { Popup->Left() + 60, Popup->Top() + 40 };
    Run({ "xdotool", "mousemove", "--sync", std::to_string(At.X), std::to_string(At.Y), "click", "1" });
    EXPECT_TRUE(SettleUntil([&] { return Popup->Presses == 1; }));
    Settle();
    // The pop-up had the click; the form keeps the activation and the
    // server's input focus.
    EXPECT_EQ(GetActiveWindow(), F->Handle());
    EXPECT_EQ(Testing::RunTool({ "xdotool", "getwindowfocus" }).Output, Focus);
    EXPECT_NE(Testing::RunTool({ "xdotool", "getwindowfocus" }).Output.find(Id), std::string::npos);
    Popup->Free();
}
