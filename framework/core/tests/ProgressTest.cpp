/*
 * Tests for a progress gear whose manager hands out nested progress objects and maps them onto one
 * overall position from 0 to 1000. TDisplay subscribes to the gear and records each position,
 * section and style notification it receives. The fixture builds a gear with no host, so each
 * report reaches TDisplay during the call that made it. The last test hosts the gear on an engine,
 * where nothing arrives until the thread's message queue is pumped.
 */
#include "platform/win/Time.h"
#include "platform/win/WinApi.h"
#include "framework/core/XCore.Engine.Progress.h"
#include <gtest/gtest.h>
#include <vector>

using XCore::Engine::TXEngine;

namespace {

// Keeps one list per aspect kind, in arrival order, so tests compare whole sequences of reports.
class TDisplay : public TObject {
public:
    std::vector<Integer> Positions;
    std::vector<String> Sections;
    std::vector<Integer> Styles;
    // Checks the aspect against the three progress aspects in turn; any other aspect is dropped
    // without being recorded.
    void On(IXNotification* N)
    {
        TXCustomAspect* A = N->GetAspect();
        if (auto* P = DynamicCast<TXProgressChangedAspect>(A))
            Positions.push_back(P->Position);
        else if (auto* S = DynamicCast<TXProgressSectionChangedAspect>(A))
            Sections.push_back(S->Section);
        else if (auto* St = DynamicCast<TXProgressStyleChangedAspect>(A))
            Styles.push_back(St->Style);
    }
    // Binds On to this instance, so the display must outlive every subscription made with this
    // handler.
    TXNotificationHandler Handler() { return TXNotificationHandler::Of<&TDisplay::On>(this); }
};

// A gear without a host: its notifications arrive at once.
class Progress : public testing::Test {
protected:
    void SetUp() override
    {
        // Subscribing to the base progress aspect is how the position, section and style aspects
        // all reach the display.
        Gear.reset(New<TXProgressGear>(IPtr<IInterface>(), String(u"progress")));
        Gear->Subscribe(TXProgressAspect::StaticClass(), Display.Handler());
        // The manager is reached through the gear, so this pointer is only used while Gear is
        // alive.
        Manager = Gear->Manager();
    }
    // Declared before Gear, so Gear is destroyed first and never notifies a display that is
    // already gone.
    TDisplay Display;
    TOwnedPtr<TXProgressGear> Gear;
    TXProgressManager* Manager = nullptr;
};

}

// With a maximum of 4, each finished step adds 1000 / 4 = 250, giving 250, 500, 750 and 1000.
// Finishing a step hands Current back to Root.
TEST_F(Progress, UnitStepsOfTheRootReachTheirShareEach)
{
    TXProgress* Root = Manager->Start(u"copy");
    Root->SetMax(4);
    for (int I = 0; I < 4; ++I)
        Root->BeginStep()->Finish();
    EXPECT_EQ(Display.Positions, (std::vector<Integer> { 250, 500, 750, 1000 }));
    EXPECT_EQ(Manager->Current(), Root);
}

TEST_F(Progress, PartsCoverTheirPercentFromTheCurrentPosition)
{
    // Values are thousandths of the overall scale. A part of p percent spans 10 * p and starts
    // where the position stands when it begins.
    struct TCase {
        Byte First, Second;
        Integer AfterFirst;
        Cardinal SecondOffset, SecondSpan;
        Byte Between = 0; // a part finished between the two, when not 0
    };
    // 178 is 128 + 50, so its low seven bits give 50. In the 0/100 case the empty first part
    // leaves the position at 0 and the second part spans all 1000.
    const TCase Cases[] = {
        { 50, 50, 500, 500, 500 },
        { 178, 50, 500, 500, 500 }, // only the low seven bits count
        { 35, 15, 350, 350, 150 },
        { 0, 100, 0, 0, 1000 },
        // A part that starts where the one before it ended, not at 0.
        { 35, 50, 350, 500, 500, 15 },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(int(C.First));
        Display.Positions.clear();
        // Each case starts again from 0, which the manager accepts as a reset even though smaller
        // reports are otherwise ignored.
        Manager->SetPosition(0);
        TXProgress* Root = Manager->Start(u"scan");
        Root->BeginPart(C.First)->Finish();
        EXPECT_EQ(Manager->GetPosition(), C.AfterFirst);
        if (C.Between) {
            Root->BeginPart(C.Between)->Finish();
            // For example, 350 after the first part plus 10 * 15 gives 500, which is where the
            // next part must begin.
            EXPECT_EQ(Manager->GetPosition(), C.AfterFirst + 10 * C.Between);
        }
        TXProgress* Second = Root->BeginPart(C.Second);
        EXPECT_EQ(Second->Offset(), C.SecondOffset);
        EXPECT_EQ(Second->Span(), C.SecondSpan);
        // A part that is still open becomes the manager's Current.
        EXPECT_EQ(Manager->Current(), Second);
    }
}

// Tree covers 35% in 3 steps of 7 substeps each, so the display sees many small advances before
// Lost and the jump of Root to 60%.
TEST_F(Progress, NestedWeightedStepsOnlyMoveForward)
{
    TXProgress* Root = Manager->Start(u"deep scan");
    TXProgress* Tree = Root->BeginPart(35);
    Tree->SetMax(3);
    for (int I = 0; I < 3; ++I) {
        TXProgress* Dir = Tree->BeginStep();
        Dir->SetMax(7);
        for (int J = 0; J < 7; ++J)
            Dir->StepIt();
    }
    TXProgress* Lost = Root->BeginPart(15);
    Lost->SetPercent(40);
    // Advancing the parent past its open child: the child's late report
    // must not move the display back.
    Root->SetPercent(60);
    Lost->SetPercent(80);
    TXProgress* Signatures = Root->BeginPart(50);
    Signatures->SetMax(512);
    // Eight reports: 0, 64, ..., 448 out of 512.
    for (int I = 0; I < 512; I += 64)
        Signatures->SetPosition(Cardinal(I));
    Root->Finish();

    // Strictly increasing means a report that leaves the overall position unchanged produces no
    // notification either.
    ASSERT_FALSE(Display.Positions.empty());
    for (size_t I = 1; I < Display.Positions.size(); ++I)
        EXPECT_LT(Display.Positions[I - 1], Display.Positions[I]) << "at " << I;
    EXPECT_EQ(Display.Positions.back(), 1000);
    // Finishing the root ends the run and leaves no Current progress.
    EXPECT_EQ(Manager->Current(), nullptr);
}

TEST_F(Progress, TheOverallPositionStaysOnTheScale)
{
    TXProgress* Root = Manager->Start(u"wide");
    // 127 is the largest value seven bits can hold, so this part reaches past the end of the
    // scale.
    TXProgress* Wide = Root->BeginPart(127); // covers 1270 thousandths
    Wide->SetPercent(90);
    Wide->Finish();
    for (Integer P : Display.Positions) {
        EXPECT_GE(P, 0);
        EXPECT_LE(P, 1000);
    }
    EXPECT_EQ(Manager->GetPosition(), 1000);
}

// 400 is below 600 and is dropped, the second 600 changes nothing, 0 resets, and 100 then counts
// again. That leaves 600, 0 and 100.
TEST_F(Progress, ASmallerReportIsIgnoredAndZeroResets)
{
    Manager->Start(u"x");
    Manager->SetPosition(600);
    Manager->SetPosition(400);
    Manager->SetPosition(600);
    Manager->SetPosition(0);
    Manager->SetPosition(100);
    EXPECT_EQ(Display.Positions, (std::vector<Integer> { 600, 0, 100 }));
}

// A position above the maximum is cut to it (25 becomes 10). A maximum of 0 is ignored, and a
// smaller maximum pulls the position down with it.
TEST_F(Progress, StepsClampTheirPositionAndIgnoreAZeroMaximum)
{
    TXProgress* Root = Manager->Start(u"x");
    Root->SetMax(10);
    Root->SetPosition(25);
    EXPECT_EQ(Root->Position(), 10u);
    Root->SetMax(0);
    EXPECT_EQ(Root->Max(), 10u);
    Root->SetMax(4);
    EXPECT_EQ(Root->Position(), 4u);
}

// Each Start announces the section and the current style, even when the section repeats.
// SetSection with the name already set announces nothing, which leaves two sections and three
// styles.
TEST_F(Progress, StartAnnouncesSectionAndStyleEvenForTheSameSection)
{
    Manager->SetStyle(xpsMarquee);
    Manager->Start(u"download");
    Manager->Start(u"download");
    Manager->SetSection(u"download");
    EXPECT_EQ(Display.Sections, (std::vector<String> { u"download", u"download" }));
    EXPECT_EQ(Display.Styles, (std::vector<Integer> { 1, 1, 1 }));
    EXPECT_TRUE(Manager->Running());

    // Terminating with an all-zero error still ends the run.
    Manager->Terminate(TXErrorData::Create(0, 0, {}));
    EXPECT_FALSE(Manager->Running());
}

// With an engine as host, notifications are posted instead of delivered, so nothing arrives until
// the queue is pumped. 30% of the root then arrives as 300.
TEST(ProgressGear, NotificationsTravelThroughTheHostEngine)
{
    TManualClock Clock;
    TOwnedPtr<TXEngine> Engine(New<TXEngine>(u"app"));
    TOwnedPtr<TXProgressGear> Gear(
        New<TXProgressGear>(IPtr<IInterface>(static_cast<IXEngine*>(Engine.get())), String(u"progress")));
    TDisplay Display;
    Gear->Subscribe(TXProgressChangedAspect::StaticClass(), Display.Handler());

    Gear->Manager()->Start(u"x")->SetPercent(30);
    EXPECT_TRUE(Display.Positions.empty());
    MSG Msg;
    while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&Msg);
    EXPECT_EQ(Display.Positions, std::vector<Integer> { 300 });
    // Freed here, while Display declared below it still exists, instead of after Display at scope
    // exit.
    Gear.reset();
}
