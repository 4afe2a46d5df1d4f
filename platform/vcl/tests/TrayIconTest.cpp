#include "ControlTestSupport.h"
#include "win/tests/ModalScript.h"
#include "vcl/ExtCtrls.TrayIcon.h"
#include "vcl/Menus.h"
#include "win/WinApi.h"

using namespace ControlTests;

namespace {

// A tray icon on the headless presenter's tray; input goes in at the
// icon's slot through the router, as the X tray hands it over.
class TrayIcons : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Tray = New<TCustomTrayIcon>(Form);
        Icons = New<TImageList>(Form);
        Icons->SetSize(16, 16);
        for (const TColor Color : { TColor(0x0000FF), TColor(0x00FF00), TColor(0xFF0000) }) {
            auto Bmp = MakeOwned<TBitmap>();
            Bmp->SetSize(16, 16);
            Bmp->Fill(Color);
            Icons->Add(Bmp.get(), nullptr);
        }
        Tray->SetIcons(Icons);
    }
    TPoint IconCentre()
    {
        const TRect R = Tray->IconWindow()->BoundsRect();
        return { (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2 };
    }
    void PressIcon(bool Down, Integer Button = mbiLeft)
    {
        const TPoint P = IconCentre();
        PostInput(TInputEvent::ButtonEvent({ P.X, P.Y }, Button, Down));
        Pump();
    }
    void ClickIcon(Integer Button = mbiLeft)
    {
        PressIcon(true, Button);
        PressIcon(false, Button);
    }
    HWND IconHandle() { return Tray->IconWindow()->Handle(); }

    TCustomTrayIcon* Tray = nullptr;
    TImageList* Icons = nullptr;
};

}

TEST_F(TrayIcons, DocksWhenATrayIsThereOrComesLater)
{
    struct TCase {
        const char* Name;
        bool TrayFirst;
    };
    for (const TCase C : { TCase { "tray before the icon", true }, TCase { "tray after the icon", false } }) {
        SCOPED_TRACE(C.Name);
        Presenter.SetTray(C.TrayFirst, { 1000, 740, 1022, 762 });
        Tray->SetVisible(true);
        Pump();
        EXPECT_TRUE(Presenter.IsTrayIcon(IconHandle()));
        EXPECT_EQ(Presenter.IsInTray(IconHandle()), C.TrayFirst);
        // No window of its own: it never takes the keyboard or the task bar.
        EXPECT_TRUE(Presenter.ExStyle(IconHandle()) & WS_EX_NOACTIVATE);
        Presenter.SetTray(true, { 1000, 740, 1022, 762 });
        Pump();
        EXPECT_TRUE(Presenter.IsInTray(IconHandle()));
        // Placed and sized by the tray: the icon's picture fills the slot.
        EXPECT_EQ(Tray->IconWindow()->BoundsRect(), Rect(1000, 740, 1022, 762));
        EXPECT_EQ(Presenter.Icon(IconHandle()).Width(), 16);
        Tray->SetVisible(false);
        Pump();
        EXPECT_FALSE(Presenter.IsInTray(IconHandle()));
        Presenter.SetTray(false);
    }
}

TEST_F(TrayIcons, ButtonsRunTheirEventsWithThePointersPlace)
{
    Presenter.SetTray(true, { 1000, 740, 1022, 762 });
    Tray->SetVisible(true);
    Pump();
    std::vector<std::string> Log;
    Tray->OnClick = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Tray);
        Log.push_back("click");
    };
    Tray->OnDblClick = [&](TObject*) { Log.push_back("dblclick"); };
    Tray->OnMouseDown = [&](TObject*, TMouseButton B, TShiftState, Integer X, Integer Y) {
        Log.push_back("down " + std::to_string(B) + " " + std::to_string(X) + "," + std::to_string(Y));
    };
    Tray->OnMouseUp = [&](TObject*, TMouseButton B, TShiftState, Integer, Integer) {
        Log.push_back("up " + std::to_string(B));
    };
    ClickIcon();
    EXPECT_EQ(Log, (std::vector<std::string> { "down 0 1011,751", "up 0", "click" }));
    Log.clear();
    // The second click within the double-click time.
    ClickIcon();
    EXPECT_EQ(Log, (std::vector<std::string> { "dblclick", "up 0", "click" }));
    Log.clear();
    Clock.Advance(2000);
    ClickIcon(mbiRight);
    EXPECT_EQ(Log, (std::vector<std::string> { "down 1 1011,751", "up 1" }));
}

TEST_F(TrayIcons, TheRightButtonShowsThePopupMenuAtThePointer)
{
    Presenter.SetTray(true, { 1000, 740, 1022, 762 });
    Tray->SetVisible(true);
    auto* Menu = New<TPopupMenu>(Form);
    auto* Item = New<TMenuItem>(Menu);
    Item->SetCaption(u"Show the calendar");
    Menu->Items()->Add(Item);
    Tray->SetPopupMenu(Menu);
    Pump();
    bool Opened = false;
    TRect Shown;
    Testing::TModalScript Script;
    PressIcon(true, mbiRight);
    const TPoint P = IconCentre();
    PostInput(TInputEvent::ButtonEvent({ P.X, P.Y }, mbiRight, false));
    // Played inside the menu's loop, once the release opened it.
    Script.StartAfterInput({ [&] {
        Opened = Menu->IsOpen();
        Shown = Menu->ItemRect(0, 0);
        Menu->CloseMenu();
    } }, &Clock);
    Pump();
    EXPECT_TRUE(Opened);
    EXPECT_EQ(Menu->PopupComponent(), Form);
    // Its first row just inside the menu's corner at the pointer.
    EXPECT_GE(Shown.Left, 1011);
    EXPECT_LE(Shown.Left, 1011 + 8);
    EXPECT_GE(Shown.Top, 751);
    EXPECT_LE(Shown.Top, 751 + 8);
    EXPECT_FALSE(Menu->IsOpen());
    // A menu freed is forgotten: the next right click shows none.
    FreeAndNil(Menu);
    Opened = false;
    ClickIcon(mbiRight);
    EXPECT_EQ(Tray->PopupMenu(), nullptr);
}

TEST_F(TrayIcons, AHandlerMayFreeTheTrayIcon)
{
    Presenter.SetTray(true, { 1000, 740, 1022, 762 });
    Tray->SetVisible(true);
    Pump();
    Integer Clicks = 0;
    Tray->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { FreeAndNil(Tray); };
    Tray->OnClick = [&](TObject*) { ++Clicks; };
    ClickIcon();
    EXPECT_EQ(Tray, nullptr);
    EXPECT_EQ(Clicks, 0);
}

TEST_F(TrayIcons, ABalloonShowsByTheIconUnfocusedUntilItsTimeOrAClick)
{
    Presenter.SetTray(true, { 1000, 740, 1022, 762 });
    Presenter.SetMonitors({ { { 0, 0, 1024, 768 }, { 0, 0, 1024, 768 }, 96, 96, true } });
    Form->Show();
    Pump();
    HWND Before = Presenter.Foreground();
    Tray->SetVisible(true);
    Tray->SetBalloonTitle(u"Backup finished");
    Tray->SetBalloonHint(u"All 312 pictures were saved to the card.");
    Tray->SetBalloonFlags(bfInfo);
    Tray->SetBalloonTimeout(3000);
    Integer Clicks = 0;
    Tray->OnBalloonClick = [&](TObject* Sender) {
        EXPECT_EQ(Sender, Tray);
        ++Clicks;
    };
    Pump();
    Tray->ShowBalloonHint();
    Pump();
    TBalloonWindow* Balloon = Tray->BalloonWindow();
    ASSERT_TRUE(Balloon->HandleAllocated() && IsWindowVisible(Balloon->Handle()));
    EXPECT_EQ(Presenter.Foreground(), Before);
    EXPECT_TRUE(Presenter.ExStyle(Balloon->Handle()) & WS_EX_NOACTIVATE);
    // Above the icon (it sits low on the screen), inside the monitor.
    const TRect B = Balloon->BoundsRect();
    EXPECT_EQ(B.Bottom, 740);
    EXPECT_LE(B.Right, 1024);
    SavePicture(Balloon->Handle(), "tray-balloon.png");
    Clock.Advance(2999);
    Pump();
    EXPECT_TRUE(Balloon->HandleAllocated() && IsWindowVisible(Balloon->Handle()));
    Clock.Advance(1);
    Pump();
    EXPECT_FALSE(Balloon->HandleAllocated() && IsWindowVisible(Balloon->Handle()));
    EXPECT_EQ(Clicks, 0);

    Tray->ShowBalloonHint();
    Pump();
    const TRect Shown = Balloon->BoundsRect();
    PostInput(TInputEvent::ButtonEvent({ Shown.Left + 20, Shown.Top + 20 }, mbiLeft, true));
    PostInput(TInputEvent::ButtonEvent({ Shown.Left + 20, Shown.Top + 20 }, mbiLeft, false));
    Pump();
    EXPECT_EQ(Clicks, 1);
    EXPECT_FALSE(Balloon->HandleAllocated() && IsWindowVisible(Balloon->Handle()));
    // Its timer went with it.
    Clock.Advance(5000);
    Pump();
    EXPECT_EQ(Clicks, 1);
}

TEST_F(TrayIcons, AnimationStepsThroughTheIconsOnTheClock)
{
    Presenter.SetTray(true, { 1000, 740, 1022, 762 });
    Tray->SetVisible(true);
    Tray->SetAnimateInterval(250);
    std::vector<Integer> Seen;
    Tray->OnAnimate = [&](TObject*) { Seen.push_back(Tray->IconIndex()); };
    Tray->SetAnimate(true);
    Pump();
    for (int I = 0; I < 4; ++I) {
        Clock.Advance(250);
        Pump();
    }
    EXPECT_EQ(Seen, (std::vector<Integer> { 1, 2, 0, 1 }));
    // The tray shows the current picture: the green one.
    EXPECT_EQ(Presenter.Icon(IconHandle()).Pixel(8, 8) & 0xFFFFFF, 0x00FF00u);
    Tray->SetAnimate(false);
    Clock.Advance(1000);
    Pump();
    EXPECT_EQ(Seen.size(), 4u);
}
