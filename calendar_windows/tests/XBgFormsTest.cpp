// Background windows on the headless presenter: what the screen is asked,
// the controls kept in front, the rectangles, Esc, and the design form's
// preview (a gallery picture at 1920 x 1080).
#include "calendar_pages/tests/DesignCalendarFixture.h"
#include "calendar_pages/XDesign.Stored.h"
#include "calendar_pages/XDesign.Templates.h"
#include "calendar_windows/XDesignBgFrm.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/win/Input.h"

using namespace DesignTesting;

namespace {

// Each test starts with the fixture's form shown and active on a headless presenter with two
// monitors, so the tests can check that a background form leaves that activation alone.
class BgForms : public ControlTests::TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        // The primary monitor, and one to its left.
        Presenter.SetMonitors({ { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 }, 96, 96, true },
            { { -1280, 0, 0, 1024 }, { -1280, 0, 0, 1024 }, 96, 96, false } });
        // The fixture form gets a single border before Show, so its window is made with that
        // style.
        Form->SetBorderStyle(bsSingle);
        Form->Show();
        Pump();
        // The later focus checks compare against this form, so it must be the active window before
        // any background form shows.
        ASSERT_EQ(GetActiveWindow(), Form->Handle());
    }
    void TearDown() override
    {
        // FreeAndNil also handles a Dialog that a test has already freed and set to null, as the
        // Esc-action test does.
        FreeAndNil(Dialog);
        TFormFixture::TearDown();
    }
    TXDesignBgForm* NewDialog(const TRect& Bounds)
    {
        // Only the rectangle is set here; ShowForm makes the form, and Form() is null until then.
        Dialog = New<TXDesignBgForm>(nullptr);
        Dialog->SetWindowRect(Bounds);
        return Dialog;
    }
    TXDesignBgForm* Dialog = nullptr;
};

}

TEST_F(BgForms, ShowingOneTakesNoFocusAndRaisesTheFrontControlsAboveIt)
{
    TForm* Front = New<TForm>(Form);
    Front->SetBorderStyle(bsNone);
    Front->SetBounds(200, 200, 120, 40);
    Front->Show();
    Pump();
    // The fixture form takes the focus before the background form shows, so the checks below show
    // it kept it.
    Form->SetFocus();
    Pump();
    NewDialog({ 0, 0, 1920, 1080 });
    // Added before ShowForm, so showing the form raises Front.
    Dialog->FrontControls()->Add(Front);
    ASSERT_TRUE(Dialog->ShowForm());
    Pump();
    const HWND Bg = Dialog->Form()->Handle();

    // WS_EX_NOACTIVATE without WS_EX_APPWINDOW keeps the window from taking activation and leaves
    // it off the task bar.
    EXPECT_TRUE(GetWindowLongPtr(Bg, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    EXPECT_FALSE(GetWindowLongPtr(Bg, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    // The presenter's below, skip-taskbar and skip-pager flags are the screen's side of the same
    // rules.
    EXPECT_TRUE(Presenter.IsBelow(Bg));
    EXPECT_TRUE(Presenter.IsSkippingTaskBar(Bg));
    EXPECT_TRUE(Presenter.IsSkippingPager(Bg));
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    EXPECT_EQ(Presenter.Foreground(), Form->Handle());
    EXPECT_EQ(Presenter.Bounds(Bg), (RECT { 0, 0, 1920, 1080 }));
    // The front control went to the screen's top after the form showed,
    // and the form stays below the ordinary windows.
    const auto Restacks = Presenter.Restacks();
    ASSERT_FALSE(Restacks.empty());
    // The last restack must be Front's, made after the background form showed.
    EXPECT_EQ(Restacks.back().Wnd, Front->Handle());
    // (250, 210) is inside Front's bounds, 200..320 by 200..240, so Front must be on top there.
    EXPECT_EQ(WindowFromPoint({ 250, 210 }), Front->Handle());
    EXPECT_EQ(WindowFromPoint({ 150, 150 }), Form->Handle());
    // A point away from both forms must fall to the background window; GetAncestor climbs from
    // whatever child is hit to its top-level window.
    EXPECT_EQ(GetAncestor(WindowFromPoint({ 1500, 900 }), GA_ROOT), Bg);

    // A front control that goes leaves the list; a hidden one stays put.
    Front->Free();
    // A count of 0 shows that the list dropped the freed form instead of keeping its pointer.
    EXPECT_EQ(Dialog->FrontControls()->Count(), 0);
    TForm* Hidden = New<TForm>(Form);
    // HandleNeeded gives Hidden a window without showing it, so raising it must make no restack,
    // which the unchanged count shows.
    Hidden->HandleNeeded();
    Dialog->FrontControls()->Add(Hidden);
    const size_t Before = Presenter.Restacks().size();
    Dialog->RaiseFrontControls();
    EXPECT_EQ(Presenter.Restacks().size(), Before);
}

TEST_F(BgForms, TheRectangleReachesTheFormNowOrWhenItIsMade)
{
    NewDialog({ 100, 100, 900, 700 });
    // A null Form() here shows that SetWindowRect, before ShowForm, only stores the rectangle.
    EXPECT_FALSE(Dialog->Form());
    ASSERT_TRUE(Dialog->ShowForm());
    EXPECT_EQ(Dialog->Form()->BoundsRect(), Rect(100, 100, 900, 700));
    // The preview fills the client area from its origin: 900 - 100 by 700 - 100 = 800 x 600.
    EXPECT_EQ(Dialog->Preview()->BoundsRect(), Rect(0, 0, 800, 600));
    // A shown form follows at once, its page with it.
    Dialog->SetWindowRect({ -1280, 0, 0, 1024 });
    EXPECT_EQ(Dialog->Form()->BoundsRect(), Rect(-1280, 0, 0, 1024));
    // Moving to the left monitor gives the page the new rectangle's size, 1280 x 1024.
    EXPECT_EQ(Dialog->Preview()->Page()->Width(), 1280);
    EXPECT_EQ(Dialog->Preview()->Page()->Height(), 1024);
    // The second rectangle is only kept and handed back; nothing on screen is checked for it.
    Dialog->SetSecondRect({ 1, 2, 3, 4 });
    EXPECT_EQ(Dialog->SecondRect(), Rect(1, 2, 3, 4));
}

TEST_F(BgForms, AFullScreenPreviewCoversThePrimaryMonitor)
{
    // Full screen gives the preview the primary monitor's 1920 x 1080 wherever the window is, even
    // on the left monitor; without it the preview takes the window's own size.
    const struct {
        bool FullScreen;
        TRect Window;
        TRect Preview; // in the form's client area
    } Cases[] = {
        { false, { 100, 100, 900, 700 }, { 0, 0, 800, 600 } },
        { true, { 100, 100, 900, 700 }, { 0, 0, 1920, 1080 } },
        { true, { -1280, 0, 0, 1024 }, { 0, 0, 1920, 1080 } },
        { false, { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 } },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Window.Left) + (C.FullScreen ? " full screen" : ""));
        NewDialog(C.Window);
        Dialog->SetFullScreenPreview(C.FullScreen);
        ASSERT_TRUE(Dialog->ShowForm());
        TXPagePreview* P = Dialog->Preview();
        EXPECT_EQ(P->BoundsRect(), C.Preview);
        EXPECT_EQ(P->Page()->Width(), C.Preview.Width());
        EXPECT_EQ(P->Page()->Height(), C.Preview.Height());
        TXDBgItem* Bg = P->Page()->GetBgItem();
        // The background item covers the full page, and its width and the preview bitmap follow
        // the page in every case.
        EXPECT_TRUE(Bg->FullPage());
        EXPECT_EQ(Bg->GetIntProp(dipWidth), C.Preview.Width());
        EXPECT_EQ(P->PreviewBitmap()->Width(), C.Preview.Width());
        EXPECT_EQ(P->PreviewBitmap()->Height(), C.Preview.Height());
        // Freed at the end of each case so the next NewDialog makes a new form; TearDown then
        // finds null.
        FreeAndNil(Dialog);
    }
}

TEST_F(BgForms, ABareEscDoesNothing)
{
    NewDialog({ 0, 0, 640, 480 });
    ASSERT_TRUE(Dialog->ShowForm());
    TXWinForm* F = Dialog->Form();
    // The window never has the keyboard; Esc sent to it as the screen
    // would send a key release.
    SendMessage(F->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessage(F->Handle(), WM_KEYUP, VK_ESCAPE, 0);
    Pump();
    ASSERT_EQ(Dialog->Form(), F);
    // With no Esc action set, the key does nothing: the form stays, LastResult stays 0 and
    // activation is untouched.
    EXPECT_TRUE(F->Visible());
    EXPECT_EQ(Dialog->LastResult(), 0);
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
}

TEST_F(BgForms, EscRunsTheEscActionAndForgetsAFreedActionOrMenu)
{
    NewDialog({ 0, 0, 640, 480 });
    ASSERT_TRUE(Dialog->ShowForm());
    TAction* Action = New<TAction>(Form);
    Integer Runs = 0;
    Action->OnExecute = [&](TObject*) { ++Runs; };
    Dialog->SetEscAction(Action);
    // A key-up alone runs the action, as the case table shows, so no key-down is sent.
    const auto Release = [&](Word Key) {
        SendMessage(Dialog->Form()->Handle(), WM_KEYUP, Key, 0);
        Pump();
    };
    struct TCase {
        Word Key;
        Integer Runs;
    };
    // Return and Space leave the count where it was; each Esc adds one: 0, 1, 1, 2.
    for (const TCase& C :
        { TCase { VK_RETURN, 0 }, TCase { VK_ESCAPE, 1 }, TCase { VK_SPACE, 1 }, TCase { VK_ESCAPE, 2 } }) {
        Release(C.Key);
        EXPECT_EQ(Runs, C.Runs) << C.Key;
    }
    EXPECT_TRUE(Dialog->Form()->Visible());

    // A freed action or menu is forgotten; a new menu is taken.
    TPopupMenu* Menu = New<TPopupMenu>(Form);
    Dialog->SetPopupMenu(Menu);
    EXPECT_EQ(Dialog->PopupMenu(), Menu);
    // A plain delete frees the menu without telling the dialog directly; the dialog must still
    // clear its pointer.
    delete Menu;
    EXPECT_EQ(Dialog->PopupMenu(), nullptr);
    delete Action;
    EXPECT_EQ(Dialog->EscAction(), nullptr);
    // Esc with the action gone runs nothing: Runs stays at 2.
    Release(VK_ESCAPE);
    EXPECT_EQ(Runs, 2);

    // An action that frees the dialog and its form from Esc, as a slide
    // show stopped by Esc does, is safe.
    Action = New<TAction>(Form);
    Action->OnExecute = [&](TObject*) {
        ++Runs;
        // FreeAndNil sets the fixture's Dialog to null, which the test checks, and leaves nothing
        // for TearDown to free.
        FreeAndNil(Dialog);
    };
    Dialog->SetEscAction(Action);
    Release(VK_ESCAPE);
    EXPECT_EQ(Runs, 3);
    EXPECT_EQ(Dialog, nullptr);
}

TEST_F(BgForms, GalleryOfADesignBackgroundForm)
{
    if (!Testing::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is missing";
    // The clock is held fixed so the page drawn does not depend on the day the test runs.
    TClockAt Clock(CalendarTesting::D(2024, 3, 20));
    TDesignCalendar Cal;
    NewDialog({ 0, 0, 1920, 1080 });
    Dialog->SetDynamicDlg(false);
    TXPagePreview* P = Dialog->Preview();
    ASSERT_TRUE(P);
    TOwnedPtr<TXStoredPage> Stored(New<TXStoredPage>(static_cast<TComponent*>(nullptr)));
    // The template is loaded into the preview's own page, so the form shows it without copying.
    ASSERT_TRUE(Stored->LoadInto(DesignTemplateText(u"101_s"), P->Page(), false));
    ShowMarch2024(P->Page(), Cal);
    auto* Picture = DynamicCast<TXDBorderItem>(P->Page()->FindItem(u"Background"));
    ASSERT_TRUE(Picture);
    // The page's Background item takes the gallery photo before the form shows, so the first paint
    // includes it.
    ASSERT_TRUE(Picture->Image()->LoadFromFile(S(GalleryPhoto().string()), false));
    ASSERT_TRUE(Dialog->ShowForm());
    Pump();
    // The bitmap takes the window rectangle's size, 1920 x 1080.
    EXPECT_EQ(P->PreviewBitmap()->Width(), 1920);
    EXPECT_EQ(P->PreviewBitmap()->Height(), 1080);
    SavePicture(Dialog->Form()->Handle(), "designs/design-background-form.png");
}
