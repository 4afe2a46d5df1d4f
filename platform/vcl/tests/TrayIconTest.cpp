/*
 * Tests of a tray icon docked in the headless presenter's tray: docking when a tray appears, mouse
 * events, a modal window, the popup menu, a handler freeing the icon, balloon hints, animation and
 * a DPI gallery. The fixture gives the icon three solid 16 by 16 pictures, and each test opens a
 * tray slot with Presenter.SetTray before it makes the icon visible. Input is posted as button
 * events at the icon window's centre and then pumped, so the handlers run before the helper
 * returns. Time moves only through the fixture's manual Clock, which sets the exact moments for
 * double clicks, balloon timeouts and animation steps.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "platform/vcl/ExtCtrls.TrayIcon.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Metrics.h"
#include "platform/win/WinApi.h"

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
        // Three differently coloured pictures, so the animation test can tell from a pixel which
        // index the tray shows.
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
        // In screen coordinates; for the slot (1000,740,1022,762) this gives (1011,751), the place
        // the mouse events report.
        const TRect R = Tray->IconWindow()->BoundsRect();
        return { (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2 };
    }
    void PressIcon(bool Down, Integer Button = mbiLeft)
    {
        const TPoint P = IconCentre();
        // One button event at the icon's centre, pumped at once.
        PostInput(TInputEvent::ButtonEvent({ P.X, P.Y }, Button, Down));
        Pump();
    }
    void ClickIcon(Integer Button = mbiLeft)
    {
        // Two ClickIcon calls with no Clock advance between them fall within the double-click
        // time.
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
        // A false first argument means no tray yet, so the icon exists as a tray icon but stays
        // undocked until the tray comes.
        Presenter.SetTray(C.TrayFirst, { 1000, 740, 1022, 762 });
        Tray->SetVisible(true);
        Pump();
        EXPECT_TRUE(Presenter.IsTrayIcon(IconHandle()));
        EXPECT_EQ(Presenter.IsInTray(IconHandle()), C.TrayFirst);
        // No window of its own: it never takes the keyboard or the task bar.
        EXPECT_TRUE(Presenter.ExStyle(IconHandle()) & WS_EX_NOACTIVATE);
        // The tray arriving later must dock the icon without another SetVisible.
        Presenter.SetTray(true, { 1000, 740, 1022, 762 });
        Pump();
        EXPECT_TRUE(Presenter.IsInTray(IconHandle()));
        // Placed and sized by the tray: the icon's picture fills the slot.
        EXPECT_EQ(Tray->IconWindow()->BoundsRect(), Rect(1000, 740, 1022, 762));
        EXPECT_EQ(Presenter.Icon(IconHandle()).Width(), 16);
        Tray->SetVisible(false);
        Pump();
        EXPECT_FALSE(Presenter.IsInTray(IconHandle()));
        // Removes the tray, so the next case starts without one.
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
    // A left click reports the press with button 0 at the icon's centre, then the release, then
    // OnClick.
    EXPECT_EQ(Log, (std::vector<std::string> { "down 0 1011,751", "up 0", "click" }));
    Log.clear();
    // The second click within the double-click time.
    ClickIcon();
    // The second press within the double-click time is reported as OnDblClick in place of
    // OnMouseDown.
    EXPECT_EQ(Log, (std::vector<std::string> { "dblclick", "up 0", "click" }));
    Log.clear();
    // 2000 ms moves past the double-click time, so the right press is a plain press, and a right
    // click fires no OnClick.
    Clock.Advance(2000);
    ClickIcon(mbiRight);
    EXPECT_EQ(Log, (std::vector<std::string> { "down 1 1011,751", "up 1" }));
}

// A modal window (a question at the program's start, say) disables the
// program's other windows but leaves the icon answering, as the desktop's
// notification icon does: its menu, Exit at least, works meanwhile.
TEST_F(TrayIcons, AModalWindowLeavesTheIconAnswering)
{
    Presenter.SetTray(true, { 1000, 740, 1022, 762 });
    Tray->SetVisible(true);
    Form->Show();
    Pump();
    Integer Clicks = 0;
    Tray->OnClick = [&](TObject*) { ++Clicks; };
    // Disables the program's windows and returns the ones it disabled, which EnableTaskWindows
    // takes to turn them back on.
    const std::vector<HWND> Disabled = DisableTaskWindows(nullptr);
    EXPECT_FALSE(IsWindowEnabled(Form->Handle()));
    EXPECT_TRUE(IsWindowEnabled(IconHandle()));
    ClickIcon();
    EXPECT_EQ(Clicks, 1);
    EnableTaskWindows(Disabled);
    EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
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
    // The release is posted without a pump, so it opens the menu inside the next Pump, and the
    // script runs in the menu's own loop.
    PressIcon(true, mbiRight);
    const TPoint P = IconCentre();
    PostInput(TInputEvent::ButtonEvent({ P.X, P.Y }, mbiRight, false));
    // Played inside the menu's loop, once the release opened it.
    Script.StartAfterInput({ [&] {
        Opened = Menu->IsOpen();
        Shown = Menu->ItemRect(0, 0);
        Menu->CloseMenu();
    } },
        &Clock);
    Pump();
    EXPECT_TRUE(Opened);
    // The tray icon's owner, Form, is named as the component that popped the menu up.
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
    // Freeing the menu clears the tray icon's reference to it, so the right click finds no menu to
    // show.
    EXPECT_EQ(Tray->PopupMenu(), nullptr);
}

TEST_F(TrayIcons, AHandlerMayFreeTheTrayIcon)
{
    Presenter.SetTray(true, { 1000, 740, 1022, 762 });
    Tray->SetVisible(true);
    Pump();
    Integer Clicks = 0;
    // OnMouseUp frees the icon; OnClick would follow the release, so it must never run once the
    // icon is gone.
    Tray->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { FreeAndNil(Tray); };
    Tray->OnClick = [&](TObject*) { ++Clicks; };
    ClickIcon();
    EXPECT_EQ(Tray, nullptr);
    EXPECT_EQ(Clicks, 0);
}

TEST_F(TrayIcons, ABalloonShowsByTheIconUnfocusedUntilItsTimeOrAClick)
{
    Presenter.SetTray(true, { 1000, 740, 1022, 762 });
    // One 1024 by 768 monitor with its work area covering the whole screen.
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
    // Showing the balloon leaves the foreground window as it was.
    EXPECT_EQ(Presenter.Foreground(), Before);
    EXPECT_TRUE(Presenter.ExStyle(Balloon->Handle()) & WS_EX_NOACTIVATE);
    // Above the icon (it sits low on the screen), inside the monitor.
    const TRect B = Balloon->BoundsRect();
    // The slot's top is at 740, so the balloon ends right above the icon.
    EXPECT_EQ(B.Bottom, 740);
    EXPECT_LE(B.Right, 1024);
    SavePicture(Balloon->Handle(), "tray-balloon.png");
    // A timeout of 3000 ms: still shown after 2999 ms, gone at 3000, and a timeout fires no
    // OnBalloonClick.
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
    // A click 20 pixels inside the balloon's corner runs OnBalloonClick once and hides the
    // balloon.
    PostInput(TInputEvent::ButtonEvent({ Shown.Left + 20, Shown.Top + 20 }, mbiLeft, true));
    PostInput(TInputEvent::ButtonEvent({ Shown.Left + 20, Shown.Top + 20 }, mbiLeft, false));
    Pump();
    EXPECT_EQ(Clicks, 1);
    EXPECT_FALSE(Balloon->HandleAllocated() && IsWindowVisible(Balloon->Handle()));
    // Its timer went with it.
    Clock.Advance(5000);
    // Long past the timeout, no second event arrives.
    Pump();
    EXPECT_EQ(Clicks, 1);
}

TEST_F(TrayIcons, AnimationStepsThroughTheIconsOnTheClock)
{
    Presenter.SetTray(true, { 1000, 740, 1022, 762 });
    Tray->SetVisible(true);
    // Every 250 ms the index steps from 0 to 1, 2, wraps to 0, then 1; OnAnimate sees the index
    // after each step.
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
    // Once animation is off, a further 1000 ms brings no step.
    Tray->SetAnimate(false);
    Clock.Advance(1000);
    Pump();
    EXPECT_EQ(Seen.size(), 4u);
}

TEST_F(TrayIcons, GalleryOfTheIconInItsTrayWithABalloonAt96And144Dpi)
{
    std::vector<TRect> Balloons;
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        const auto Px = [Dpi](Integer N) { return MulDiv(N, Dpi, 96); };
        // Made at that DPI, as the program makes it at its start.
        Tray->Free();
        Tray = New<TCustomTrayIcon>(Form);
        // A calendar page: a red band over a white leaf with two day rows.
        TOwnedPtr<TImageList> Pages(MakeOwned<TImageList>(nullptr));
        Pages->SetSize(32, 32);
        TOwnedPtr<TBitmap> Page(MakeOwned<TBitmap>());
        Page->SetSize(32, 32);
        Page->FillRect(Rect(0, 0, 32, 32), 0x00403020);
        Page->FillRect(Rect(3, 4, 29, 29), clWhite);
        Page->FillRect(Rect(3, 4, 29, 11), 0x003030D0);
        for (Integer Row : { 14, 20 })
            for (Integer Col = 6; Col < 26; Col += 5)
                Page->FillRect(Rect(Col, Row, Col + 3, Row + 3), 0x00606060);
        Pages->Add(Page.get(), nullptr);
        // Pages is owned by this loop pass and freed at its end, so the icon lets go of it with
        // SetIcons(nullptr) before that.
        Tray->SetIcons(Pages.get());
        // A tray slot as high as the panels of that DPI, at the screen's
        // bottom right.
        const TRect Screen { 0, 0, Px(1024), Px(768) };
        // At 144 dpi the screen is 1536 by 1152, and the slot is (1491,1116,1527,1152).
        const TRect Slot = Rect(Screen.Right - Px(30), Screen.Bottom - Px(24), Screen.Right - Px(6), Screen.Bottom);
        // The work area leaves out a bottom panel Px(28) high; the balloon ends at its top edge
        // and lines up with the slot's right edge.
        Presenter.SetMonitors({ { { Screen.Left, Screen.Top, Screen.Right, Screen.Bottom },
            { Screen.Left, Screen.Top, Screen.Right, Screen.Bottom - Px(28) }, UINT(Dpi), UINT(Dpi), true } });
        Presenter.SetTray(true, { Slot.Left, Slot.Top, Slot.Right, Slot.Bottom });
        Tray->SetVisible(true);
        Tray->SetBalloonTitle(u"Wallpaper changed");
        Tray->SetBalloonHint(u"Today's picture: Lake at dawn. Click to see this month's calendar.");
        Tray->SetBalloonFlags(bfInfo);
        Pump();
        Tray->ShowBalloonHint();
        Pump();
        TBalloonWindow* Balloon = Tray->BalloonWindow();
        ASSERT_TRUE(Balloon->HandleAllocated() && IsWindowVisible(Balloon->Handle()));
        const TRect B = Balloon->BoundsRect();
        EXPECT_EQ(B.Bottom, Screen.Bottom - Px(28));
        EXPECT_EQ(B.Right, Slot.Right);
        Balloons.push_back(B);
        // The corner of the screen as seen: a panel, the icon, the balloon.
        const TRect Corner = Rect(Screen.Right - Px(420), Screen.Bottom - Px(180), Screen.Right, Screen.Bottom);
        TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
        Shot->SetSize(Corner.Width(), Corner.Height());
        Shot->FillRect(Rect(0, 0, Corner.Width(), Corner.Height()), 0x00A08060);
        // The bottom band Px(28) high paints the panel beneath the slot.
        Shot->FillRect(Rect(0, Corner.Height() - Px(28), Corner.Width(), Corner.Height()), 0x00302820);
        for (TWinControl* Window :
            { static_cast<TWinControl*>(Tray->IconWindow()), static_cast<TWinControl*>(Balloon) }) {
            TOwnedPtr<TBitmap> Part(MakeOwned<TBitmap>());
            ASSERT_TRUE(GetWindowBitmap(Window->Handle(), Part.get()));
            // Each window's picture goes at its screen position, offset by the corner's origin.
            Shot->Canvas()->Draw(Window->Left() - Corner.Left, Window->Top() - Corner.Top, Part.get());
        }
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->Assign(Shot.get());
        Png->SaveToFile(S(Testing::TestPicturePath("tray-icon-balloon-" + std::to_string(Dpi) + ".png").string()));
        Tray->SetVisible(false);
        Tray->SetIcons(nullptr);
        Pump();
    }
    SetScreenDPI(96, 96);
    // Its text and measures grow with the screen's DPI, as the menus' do.
    ASSERT_EQ(Balloons.size(), 2u);
    // At 144 dpi the balloon must be at least 1.25 times as tall and as wide as at 96 dpi.
    EXPECT_GE(Balloons[1].Height() * 4, Balloons[0].Height() * 5);
    EXPECT_GE(Balloons[1].Width() * 4, Balloons[0].Width() * 5);
}
