/*
 * Tests the application's hint window on a shown form with one panel that has a hint and one that
 * has none. The pointer is moved in client points, and Wait advances a test clock, so the hint
 * pause and hide timers fire only when a test lets time pass. SetUp and TearDown both cancel any
 * hint. TearDown also clears OnShowHint, so a handler set by one test is never called in another.
 * HintShown reads visibility from the hint window's handle rather than from the object.
 */
#include "platform/vcl/tests/ControlTestSupport.h"

using namespace ControlTests;

namespace {

class Hints : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        // Tip holds the points (20,20) and (30,30), Quiet holds (160,20), and (300,200) lies on
        // the form but on neither panel.
        Tip = Add<TProbePanel>(Form, { 10, 10, 110, 60 }, 0x3060C0);
        Tip->SetHint(u"Next picture");
        Tip->SetShowHint(true);
        Quiet = Add<TProbePanel>(Form, { 150, 10, 250, 60 }, 0x40A040);
        Form->Show();
        Pump();
        // Cancelled after the first pump, so nothing begun while the form was showing carries into
        // a test.
        Application->CancelHint();
    }
    void TearDown() override
    {
        Application->CancelHint();
        Application->OnShowHint = nullptr;
        TFormFixture::TearDown();
    }
    bool HintShown()
    {
        THintWindow* W = Application->HintWindow();
        // No hint window object, no handle yet, or a hidden handle each count as not shown.
        return W && W->HandleAllocated() && IsWindowVisible(W->Handle());
    }
    void Wait(Integer Ms)
    {
        // Time passes only through Clock, and the pump lets any timer now due run in the message
        // loop.
        Clock.Advance(Ms);
        Pump();
    }
    TProbePanel* Tip = nullptr;
    TProbePanel* Quiet = nullptr;
};

}

TEST_F(Hints, AHintShowsAfterThePauseAndGoesAfterItsTimeOrAPress)
{
    Move({ 20, 20 });
    // One millisecond short, then exactly on HintPause, so the pause itself is the threshold.
    Wait(Application->HintPause() - 1);
    EXPECT_FALSE(HintShown()) << "before the pause";
    Wait(1);
    ASSERT_TRUE(HintShown());
    THintWindow* W = Application->HintWindow();
    EXPECT_EQ(W->Caption(), u"Next picture");
    // Below the pointer, never active, the focus where it was.
    RECT R {};
    GetWindowRect(W->Handle(), &R);
    // Expects the hint's left edge on the pointer's x and its top strictly below the pointer's y.
    EXPECT_EQ(R.left, Screen({ 20, 20 }).X);
    EXPECT_GT(R.top, Screen({ 20, 20 }).Y);
    EXPECT_NE(GetActiveWindow(), W->Handle());
    EXPECT_TRUE(GetWindowLongPtr(W->Handle(), GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    Wait(Application->HintHidePause());
    EXPECT_FALSE(HintShown()) << "after its time";

    struct TCase {
        const char* Name;
        std::function<void()> Ends;
    };
    const TCase Cases[] = {
        { "a press",
            [&] {
                Press({ 20, 20 }, true);
                Press({ 20, 20 }, false);
            } },
        { "a key", [&] { Key(VK_SHIFT); } },
        { "the pointer on a control without a hint",
            [&] {
                Move({ 160, 20 });
            } },
    };
    for (const TCase& C : Cases) {
        // Leaving to (300,200) and coming back to Tip restarts the wait for every case.
        Move({ 300, 200 });
        Move({ 30, 30 });
        Wait(Application->HintPause());
        ASSERT_TRUE(HintShown()) << C.Name;
        C.Ends();
        EXPECT_FALSE(HintShown()) << C.Name;
        Wait(Application->HintPause());
        // A dismissed hint must stay hidden for a whole further pause while the pointer has not
        // left Tip.
        EXPECT_FALSE(HintShown()) << C.Name << ": not again until the pointer leaves";
    }
}

TEST_F(Hints, ActivateAtAPointAndTheShowHintEventDecide)
{
    struct TCase {
        const char* Name;
        TPoint At;
        bool Refuse;
        String Shown; // empty: no hint
    };
    const TCase Cases[] = {
        { "a control with a hint", { 20, 20 }, false, u"Next picture (changed)" },
        { "refused by the event", { 20, 20 }, true, u"" },
        { "a control without one", { 160, 20 }, false, u"" },
        { "the form itself", { 300, 200 }, false, u"" },
    };
    for (const TCase& C : Cases) {
        // C is captured by reference and the handler is reassigned each pass, so it reads the
        // current case. The check on HintControl runs only when ActivateHint calls the handler.
        Application->OnShowHint = [&](String& Hint, bool& CanShow, THintInfo& Info) {
            EXPECT_EQ(Info.HintControl, static_cast<TControl*>(Tip));
            // Shows the handler can edit the text: "Next picture" becomes "Next picture
            // (changed)".
            Hint += u" (changed)";
            CanShow = !C.Refuse;
        };
        Application->ActivateHint(Screen(C.At));
        Pump();
        EXPECT_EQ(HintShown(), !C.Shown.empty()) << C.Name;
        if (!C.Shown.empty())
            EXPECT_EQ(Application->HintWindow()->Caption(), C.Shown) << C.Name;
        Application->CancelHint();
        Pump();
        EXPECT_FALSE(HintShown()) << C.Name;
    }
    // The hint window lets the pointer through.
    Application->OnShowHint = nullptr;
    Application->ActivateHint(Screen({ 20, 20 }));
    Pump();
    THintWindow* W = Application->HintWindow();
    RECT R {};
    GetWindowRect(W->Handle(), &R);
    // Packs a screen point 2 pixels inside the hint's top-left corner. HTTRANSPARENT passes the
    // pointer to the window beneath.
    EXPECT_EQ(SendMessage(W->Handle(), WM_NCHITTEST, 0, MAKELPARAM(Word(R.left + 2), Word(R.top + 2))), HTTRANSPARENT);
    SavePicture(W->Handle(), "vcl-hint.png");
}

// A hint near the edges of its monitor's work area stays inside it: moved
// left from the right edge, above the pointer at the bottom.
TEST_F(Hints, AHintStaysWithinTheWorkAreaOfThePointersMonitor)
{
    Tip->SetHint(u"A hint long enough to reach past the right edge of the work area");
    MONITORINFOEX Info;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint({ 0, 0 }, MONITOR_DEFAULTTOPRIMARY), &Info));
    const RECT Work = Info.rcWork;
    const struct {
        const char* Name;
        Integer Left, Top; // the form's, against the work area's right and bottom
        bool Above;
    } Cases[] = {
        { "at the right edge", 120, 300, false },
        { "at the bottom", 600, 70, true },
        { "in the corner", 120, 70, true },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // For "at the bottom", the form's top sits 70 above the work area's bottom, so a hint
        // below the pointer would not fit.
        Form->SetBounds(Work.right - C.Left, Work.bottom - C.Top, 400, 300);
        Pump();
        const TPoint Pointer = Screen({ 100, 50 });
        Application->ActivateHint(Pointer);
        Pump();
        ASSERT_TRUE(HintShown());
        RECT R {};
        GetWindowRect(Application->HintWindow()->Handle(), &R);
        EXPECT_TRUE(R.left >= Work.left && R.right <= Work.right && R.top >= Work.top && R.bottom <= Work.bottom)
            << R.left << "," << R.top << " - " << R.right << "," << R.bottom;
        // Above means the hint ends at or above the pointer's y.
        EXPECT_EQ(R.bottom <= Pointer.Y, C.Above);
        Application->CancelHint();
        Pump();
    }
}

TEST_F(Hints, AControlFreedWhileItsHintWaitsIsForgotten)
{
    Move({ 20, 20 });
    // Freed while the hint pause is still running for it.
    FreeAndNil(Tip);
    Wait(Application->HintPause());
    EXPECT_FALSE(HintShown());
    // A new control in its place has its hint shown as any other.
    auto* Next = Add<TProbePanel>(Form, { 10, 10, 110, 60 }, 0x3060C0);
    Next->SetHint(u"Again");
    Next->SetShowHint(true);
    // Leaving and coming back starts a new wait, now on Next.
    Move({ 300, 200 });
    Move({ 20, 20 });
    Wait(Application->HintPause());
    ASSERT_TRUE(HintShown());
    EXPECT_EQ(Application->HintWindow()->Caption(), u"Again");
}
