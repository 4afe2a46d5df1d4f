/*
 * Drives a wizard page gear over three pages whose states and frames log every hook and data
 * notification into one shared list, so each test compares the exact order of events. SetUp chains
 * the pages one, two, three through PreviousPage and NextPage, hosts them on the fixture's form,
 * and subscribes a listener that logs the gear's own notifications into the same list. Window
 * requests go through Request, whose handled flag reports a refusal; the states answer them from
 * fields each test sets. Frames and states are reached by index in SetUp's order.
 */
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include "framework/forms/XSpark.Wiz.Pages.h"

using namespace FormsTests;

namespace {

// tpNone is the answer for no page and the predecessor of tpOne; tpUnused is never added to the
// gear, so it stands for an unknown page.
enum TTestPage { tpNone, tpOne, tpTwo, tpThree, tpUnused };

using TLog = std::vector<std::string>;

std::string PageName(TTestPage Page)
{
    // Indexed by the enum's value, so the names must stay in the enum's order.
    static const char* const Names[] = { "none", "one", "two", "three", "unused" };
    return Names[Page];
}

// Logs the data notifications its state hands it.
class TPageFrame : public TXCustomFrame {
    X_CLASS_TEMPLATE(TPageFrame, TXCustomFrame, u"TWizPageFrame")
public:
    // Log and Name must be set before any notification arrives, since Log is dereferenced
    // unchecked.
    TLog* Log = nullptr;
    std::string Name;
    void ProcessInitDataNotification(IXNotification* Msg) override
    {
        Log->push_back(Name + " frame " + StringToUTF8(Msg->GetAspect()->ClassName()));
    }
    void ProcessUpdateDataNotification(IXNotification* Msg) override
    {
        Log->push_back(Name + " frame " + StringToUTF8(Msg->GetAspect()->ClassName()));
    }
};

using TTestState = TXWizardPageState<TTestPage, TWinControl>;
using TTestGear = TXWizardPageGear<TTestPage, TWinControl>;

// Answers what the test sets and logs its hooks.
class TLoggingState : public TTestState {
    X_CLASS_TEMPLATE(TLoggingState, TTestState, u"TWizLoggingState")
public:
    TLog* Log = nullptr;
    bool Cancels = true;
    TTestPage CancelTo = tpNone;
    bool Closes = false;
    bool Resizes = false;

    std::string Name() const { return PageName(PageID); }
    void Enter(TTestPage FromPage) override { Log->push_back(Name() + " enter from " + PageName(FromPage)); }
    void Entered() override { Log->push_back(Name() + " entered"); }
    void Left() override { Log->push_back(Name() + " left"); }
    // The out parameter names the page to go to on cancel; tpNone leaves the wizard where it is,
    // as the first request case expects.
    bool CanCancel(TTestPage& Page) override
    {
        Page = CancelTo;
        return Cancels;
    }
    bool CanClose() override { return Closes; }
    bool CanResize() override { return Resizes; }
};

class THostPanel : public TInterfacedObject, public IXWizardHost<TWinControl> {
    X_CLASS_TEMPLATE(THostPanel, TInterfacedObject, u"TWizHostPanel")
    X_INTERFACES(THostPanel, IXWizardHost<TWinControl>)
    X_FORWARD_IINTERFACE(TInterfacedObject)
public:
    TWinControl* Control = nullptr;
    // Control is set to the fixture's form in SetUp, and the tests expect the shown page's frame
    // to be parented there.
    TWinControl* GetHostControl() override { return Control; }
    IXObservable* GetHostObservable() override { return nullptr; }
};

// Hears the gear: aspect class names, with the page id, control name and
// text where they have one.
class TGearListener : public TObject {
public:
    TLog* Log = nullptr;
    Integer Cancels = 0;
    // Each matching aspect type appends its own details to the line; cancel actions are also
    // counted so the request test can check them without parsing lines.
    void Heard(IXNotification* N)
    {
        TXCustomAspect* A = N->GetAspect();
        std::string Line = StringToUTF8(A->ClassName());
        if (auto* Changed = DynamicCast<TXWizardPageChangedAspectOf<TTestPage>>(A))
            Line += " " + PageName(Changed->PageID);
        if (auto* Control = DynamicCast<TXWizardControlChangedAspect>(A))
            Line += " " + StringToUTF8(Control->ControlName) + " '" + StringToUTF8(Control->Text) + "' " +
                (Control->Visible ? "shown" : "hidden") + (Control->Enabled ? " enabled" : " disabled");
        if (auto* Header = DynamicCast<TXWizardHeaderChangedAspect>(A))
            Line += " '" + StringToUTF8(Header->Caption) + "' " + std::to_string(Header->ShowProgress);
        if (DynamicCast<TXActionCancelAspect>(A))
            ++Cancels;
        Log->push_back(Line);
    }
};

class WizardPages : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        // The gear has no owner and is released in TearDown before the base fixture's own teardown
        // runs.
        Gear.reset(New<TTestGear>(nullptr, u"Pages"));
        auto* H = New<THostPanel>();
        H->Control = Form;
        Gear->SetHost(IPtr<IXWizardHost<TWinControl>>(H));
        Listener.Log = &Log;
        Gear->SubscribeAll(TXNotificationHandler::Of<&TGearListener::Heard>(&Listener));
        for (TTestPage Page : { tpOne, tpTwo, tpThree }) {
            auto* Frame = New<TPageFrame>(Form);
            Frame->Log = &Log;
            Frame->Name = PageName(Page);
            Frames.push_back(Frame);
            // Frames belong to the form, while each state reaches its frame through the control
            // interface.
            auto* State = New<TLoggingState>(nullptr, IPtr<IXControl<TWinControl>>(Frame));
            State->Log = &Log;
            State->PageID = Page;
            // tpOne - 1 is tpNone and page three's next is tpNone, so the chain is open at both
            // ends.
            State->PreviousPage = TTestPage(Page - 1);
            State->NextPage = Page == tpThree ? tpNone : TTestPage(Page + 1);
            States.push_back(State);
            Gear->AddPage(State);
        }
    }
    void TearDown() override
    {
        Gear.reset();
        TSkinnedFixture::TearDown();
    }
    // Sends the window's request; answers whether it was refused.
    bool Request(Integer Action)
    {
        // Aspect is kept as a raw pointer so Handled can be read after RequestAction, while N is
        // still in scope.
        auto* Aspect = New<TXRequestActionAspect>(Action, 0);
        IPtr<IXNotification> N = NewNotification(Aspect);
        Gear->RequestAction(N.Get());
        return Aspect->Handled;
    }
    TTestPage CurrentPage() const { return Gear->Current() ? Gear->Current()->PageID : tpNone; }

    TOwnedPtr<TTestGear> Gear;
    std::vector<TPageFrame*> Frames;
    std::vector<TLoggingState*> States;
    TGearListener Listener;
    TLog Log;
};

}

TEST_F(WizardPages, PageChangesHideTheOldPageBeforeShowingTheNew)
{
    // The change is announced to subscribers only after the new page has fully entered.
    Gear->First();
    EXPECT_EQ(Log,
        (TLog { "one enter from none", "one frame TXDialogInitPageDataAspect", "one entered",
            "TXWizardPageChangedAspect<TPageID> one" }));
    EXPECT_TRUE(States[0]->Active);
    EXPECT_EQ(Frames[0]->Parent(), Form);
    EXPECT_TRUE(Frames[0]->Visible());
    EXPECT_EQ(Frames[0]->Align(), alClient);

    Log.clear();
    // Leaving asks the old frame to update its data before the old state's Left hook runs and
    // before the new page is entered.
    Gear->Next();
    EXPECT_EQ(Log,
        (TLog { "one frame TXDialogUpdatePageDataAspect", "one left", "two enter from one",
            "two frame TXDialogInitPageDataAspect", "two entered", "TXWizardPageChangedAspect<TPageID> two" }));
    EXPECT_FALSE(States[0]->Active);
    EXPECT_TRUE(States[1]->Active);
    // The left page's frame is taken off the form and hidden, and stays alive for the next visit.
    EXPECT_EQ(Frames[0]->Parent(), nullptr);
    EXPECT_FALSE(Frames[0]->Visible());
    EXPECT_EQ(Frames[1]->Parent(), Form);
}

TEST_F(WizardPages, MovesThatAnswerNoPageTheSamePageOrAnUnknownOneStay)
{
    struct TCase {
        const char* Name;
        std::function<void(TTestGear&)> Move;
    };
    const TCase Cases[] = {
        { "the current page", [](TTestGear& G) { G.GoToPage(tpThree); } },
        { "next answers no page", [](TTestGear& G) { G.Next(); } },
        { "an unknown page", [](TTestGear& G) { G.GoToPage(tpUnused); } },
        { "no page", [](TTestGear& G) { G.GoToPage(tpNone); } },
    };
    Gear->GoToPage(tpThree);
    // Three's next is already tpNone from SetUp; it is set again so the case where next answers no
    // page does not depend on SetUp.
    States[2]->NextPage = tpNone;
    for (const TCase& C : Cases) {
        Log.clear();
        C.Move(*Gear);
        // An empty log shows that no hook ran and no change was announced.
        EXPECT_TRUE(Log.empty()) << C.Name;
        EXPECT_EQ(CurrentPage(), tpThree) << C.Name;
    }
    // Without a current page nothing moves either.
    TOwnedPtr<TTestGear> Empty(New<TTestGear>(nullptr, u"Empty"));
    // A gear with no pages at all ignores every move.
    Empty->Next();
    Empty->Previous();
    Empty->First();
    EXPECT_EQ(Empty->Current(), nullptr);
}

TEST_F(WizardPages, TheWindowsRequestsAreAnsweredByTheCurrentPage)
{
    struct TCase {
        const char* Name;
        Integer Action;
        bool Cancels, Closes, Resizes;
        TTestPage CancelTo;
        bool Refused;
        TTestPage After;
        Integer CancelActions;
    };
    // Each case sets how page two answers, then checks whether the request was refused, where the
    // wizard ends up and how many cancel actions went out; the case names give each action code's
    // meaning. Either granted close sends one cancel action and stays on page two, even when
    // CanCancel names page one, while a granted cancel request moves to its page and sends none.
    const TCase Cases[] = {
        { "cancel granted, stay", -30, true, false, false, tpNone, false, tpTwo, 0 },
        { "cancel granted to a page", -30, true, false, false, tpOne, false, tpOne, 0 },
        { "cancel refused", -30, false, false, false, tpOne, true, tpTwo, 0 },
        { "sizing a fixed page", -23, true, false, false, tpNone, true, tpTwo, 0 },
        { "sizing a sizeable page", -23, true, false, true, tpNone, false, tpTwo, 0 },
        { "maximizing a fixed page", -24, true, false, false, tpNone, true, tpTwo, 0 },
        { "maximizing a sizeable page", -24, true, false, true, tpNone, false, tpTwo, 0 },
        { "close on a page that closes", -21, false, true, false, tpNone, false, tpTwo, 1 },
        { "close on a page that cancels", -21, true, false, false, tpOne, false, tpTwo, 1 },
        { "close refused", -21, false, false, false, tpNone, true, tpTwo, 0 },
        { "moving: not the pages' business", -22, false, false, false, tpNone, false, tpTwo, 0 },
    };
    for (const TCase& C : Cases) {
        // Going back to page two resets the case that moved to page one.
        Gear->GoToPage(tpTwo);
        TLoggingState* Two = States[1];
        Two->Cancels = C.Cancels;
        Two->Closes = C.Closes;
        Two->Resizes = C.Resizes;
        Two->CancelTo = C.CancelTo;
        Listener.Cancels = 0;
        Log.clear();
        EXPECT_EQ(Request(C.Action), C.Refused) << C.Name;
        EXPECT_EQ(CurrentPage(), C.After) << C.Name;
        EXPECT_EQ(Listener.Cancels, C.CancelActions) << C.Name;
    }
    // Other requests go on to the gear's subscribers unchanged.
    Log.clear();
    Request(-22);
    EXPECT_EQ(Log, TLog { "TXRequestActionAspect" });
}

TEST_F(WizardPages, RequestsWithoutACurrentPageAreIgnored)
{
    for (Integer Action : { -30, -23, -21, -22 })
        EXPECT_FALSE(Request(Action)) << Action;
    // The subscribers hear nothing, even for the action that passes through to them when a page is
    // current.
    EXPECT_TRUE(Log.empty());
}

TEST_F(WizardPages, StatesAnnounceTheirHeaderAndButtonsThroughTheGear)
{
    TLoggingState* One = States[0];
    // Each call on a state becomes one notification the gear relays, with the default texts shown
    // in the log; hidden buttons are also reported disabled with empty text.
    One->SetHeader(u"Choose", 1);
    One->ShowPrevious();
    One->HidePrevious();
    One->ShowNext();
    One->HideNext();
    One->SetNext(u"Recover", false);
    One->ShowCancel();
    One->SetCancel(u"Exit");
    One->SetControl(u"Mode", u"", true, true);
    EXPECT_EQ(Log,
        (TLog {
            "TXWizardHeaderChangedAspect 'Choose' 1",
            "TXWizardPreviousButtonChangedAspect Prev '< Back' shown enabled",
            "TXWizardPreviousButtonChangedAspect Prev '' hidden disabled",
            "TXWizardNextButtonChangedAspect Next '&Next >' shown enabled",
            "TXWizardNextButtonChangedAspect Next '' hidden disabled",
            "TXWizardNextButtonChangedAspect Next 'Recover' shown disabled",
            "TXWizardCancelButtonChangedAspect Cancel 'Cancel' shown enabled",
            "TXWizardCancelButtonChangedAspect Cancel 'Exit' shown enabled",
            "TXWizardControlChangedAspect Mode '' shown enabled",
        }));
}

TEST_F(WizardPages, StatesMoveTheWizardWithNextAndPreviousActions)
{
    Gear->First();
    // A state's own next or previous action is enough to move the gear.
    States[0]->Broadcast(NewNotification(New<TXActionNextAspect>()).Get());
    EXPECT_EQ(CurrentPage(), tpTwo);
    States[1]->Broadcast(NewNotification(New<TXActionPreviousAspect>()).Get());
    EXPECT_EQ(CurrentPage(), tpOne);
}

TEST_F(WizardPages, FramesHearTheGearsDataNotificationsAndStatesHearTheirFrames)
{
    // The gear's subscribers hear the notification first, then each page frame in the order the
    // pages were added.
    Gear->Broadcast(NewNotification(New<TXDialogInitDataAspect>()).Get());
    EXPECT_EQ(Log,
        (TLog { "TXDialogInitDataAspect", "one frame TXDialogInitDataAspect", "two frame TXDialogInitDataAspect",
            "three frame TXDialogInitDataAspect" }));

    // What a frame sends reaches its state's subscribers.
    TLog Heard;
    TGearListener StateListener;
    StateListener.Log = &Heard;
    // Subscribing to state two shows the way back up: its frame's broadcast reaches the state's
    // subscribers.
    States[1]->SubscribeAll(TXNotificationHandler::Of<&TGearListener::Heard>(&StateListener));
    Frames[1]->GetObservable()->Broadcast(NewNotification(New<TXActionAspect>(5)).Get());
    EXPECT_EQ(Heard, TLog { "TXActionAspect" });
}

TEST_F(WizardPages, AFrameFreedFirstLeavesItsStateWorking)
{
    Gear->First();
    // Freeing page two's frame while page one is shown leaves its state without a frame; the gear
    // still enters page two and goes on to three.
    Frames[1]->Free();
    Log.clear();
    Gear->Next();
    EXPECT_EQ(CurrentPage(), tpTwo);
    EXPECT_EQ(States[1]->Frame, nullptr);
    Gear->Next();
    EXPECT_EQ(CurrentPage(), tpThree);
}
