// The timed update check: the bound date, the question box, the posted
// action, and no schedule of its own.
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.VCL.Dlgs.About.h"
#include "framework/forms/XSpark.VCL.Timers.h"
#include "platform/win/Time.h"
#include "platform/rtl/testing/Testing.h"

using namespace FormsTests;

namespace {

// Record of the last message box call, filled by the swapped box procedure. Answer is the value
// that procedure returns. SetUp resets it because it is shared by every test.
struct TBoxCall {
    Integer Calls = 0;
    String Text, Caption;
    TXMessageIcon Icon;
    Integer DefaultTag = 0;
    TClass Frame = nullptr;
    Integer Answer = 0;
} Box;

// Hears the application engine's actions.
struct TActionListener : TObject {
    std::vector<Integer> Actions;
    void Action(IXNotification* N)
    {
        if (auto* A = DynamicCast<TXActionAspect>(N->GetAspect()))
            Actions.push_back(A->ActionID);
    }
};

class TimedCheckUpdates : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        Box = {};
        Gear = New<TXTimedCheckUpdatesGear>(nullptr);
        // Hears the application engine's actions. TearDown unsubscribes before Listener is
        // destroyed with the fixture.
        GetAppEngine()->Subscribe(TXActionAspect::StaticClass(),
            TXNotificationHandler::Of<&TActionListener::Action>(&Listener));
    }
    void TearDown() override
    {
        GetAppEngine()->UnsubscribeComponent(&Listener);
        FreeAndNil(Gear);
        // Reset because AskIsTrueOnlyForCheckNow sets the title that the box uses as its caption.
        Application->SetTitle(u"");
        TSkinnedFixture::TearDown();
    }
    // Replaces MessageBoxProc for the fixture's lifetime, so no real box opens and each call is
    // recorded in Box.
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc,
        [](const String& Text, const String& Caption, const TXMessageIcon& Icon, Integer DefaultTag, TClass Frame) {
            ++Box.Calls;
            Box.Text = Text;
            Box.Caption = Caption;
            Box.Icon = Icon;
            Box.DefaultTag = DefaultTag;
            Box.Frame = Frame;
            return Box.Answer;
        } };
    TXTimedCheckUpdatesGear* Gear = nullptr;
    TActionListener Listener;
    // Alias for the listener's recorded action ids.
    std::vector<Integer>& Actions = Listener.Actions;
};

}

TEST_F(TimedCheckUpdates, TheLastDateIsTheBoundVariableOrNothing)
{
    // Without a bound variable, GetLastDate reads 0 and SetLastDate has no effect.
    EXPECT_EQ(Gear->GetLastDate(), 0.0);
    Gear->SetLastDate(45000.5);
    EXPECT_EQ(Gear->GetLastDate(), 0.0);

    TDateTime Bound = 44000;
    Gear->LastDateRef = &Bound;
    EXPECT_EQ(Gear->GetLastDate(), 44000.0);
    // Checked and Postponed write through the bound pointer: first 45000.5, then 45001.
    Gear->Checked(45000.5);
    EXPECT_EQ(Bound, 45000.5);
    Gear->Postponed(45001);
    EXPECT_EQ(Gear->GetLastDate(), 45001.0);
}

TEST_F(TimedCheckUpdates, AskIsTrueOnlyForCheckNow)
{
    Application->SetTitle(u"Lumeno");
    const struct {
        Integer Pressed;
        bool Wanted;
    } Cases[] = { { 1, true }, { 2, false }, { 0, false } }; // 0: the box closed
    for (const auto& Case : Cases) {
        Box.Answer = Case.Pressed;
        EXPECT_EQ(Gear->Ask(), Case.Wanted) << Case.Pressed;
    }
    // The box is shown once for each of the three calls, with the application title as its
    // caption, default tag 1 and the check-now/no-thanks frame.
    EXPECT_EQ(Box.Calls, 3);
    EXPECT_EQ(Box.Text, u"Would you like to check for updates now?");
    EXPECT_EQ(Box.Caption, u"Lumeno");
    EXPECT_EQ(Box.Icon.Id, 32512);
    EXPECT_EQ(Box.DefaultTag, 1);
    EXPECT_EQ(Box.Frame, TXCmdCheckNowNoThanks::StaticClass());
}

TEST_F(TimedCheckUpdates, RunPostsTheUpdateActionOnce)
{
    Gear->Run();
    // Run posts the action, so the listener hears it only once messages are processed.
    EXPECT_TRUE(Actions.empty()); // posted, not sent
    Application->ProcessMessages();
    EXPECT_EQ(Actions, std::vector<Integer>({ xaCheckForUpdates }));
}

TEST_F(TimedCheckUpdates, NoScheduleOfItsOwnEvenWhenTheCheckIsLongDue)
{
    // The manual clock starts more than a year after Last, and answer 1 is preset, so a box would
    // be accepted if one appeared.
    TManualClock Clock(EncodeDateTime(2024, 3, 1, 9, 0, 0, 0));
    TDateTime Last = EncodeDateTime(2023, 1, 1, 9, 0, 0, 0);
    Gear->LastDateRef = &Last;
    Box.Answer = 1;
    for (Integer Day = 0; Day < 40; ++Day) {
        Clock.Advance(24 * 3600 * 1000ull);
        Gear->Check();
        Application->ProcessMessages();
    }
    // Even after 40 simulated days, Check raises no box and posts no action, and Last stays as it
    // was.
    EXPECT_EQ(Gear->DaysLeft(), 0);
    EXPECT_EQ(Box.Calls, 0);
    EXPECT_TRUE(Actions.empty());
    EXPECT_EQ(Last, EncodeDateTime(2023, 1, 1, 9, 0, 0, 0));
}
