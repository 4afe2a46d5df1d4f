/*
 * Checks the custom frame's hooks and notifications. TLoggingFrame writes each hook call, and
 * TListener the class of each aspect it hears, into the fixture's one log, so the tests can assert
 * how they interleave. The cases cover reparenting, hiding and showing, the order on destruction,
 * an observer freeing the frame during a change notification, a popup frame's window styles and
 * activation, and duplicate names.
 */
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include "platform/win/Input.h"

using namespace FormsTests;

namespace {

// Logs its hooks and what its observers hear, in order.
class TLoggingFrame : public TXCustomFrame {
    X_CLASS_TEMPLATE(TLoggingFrame, TXCustomFrame, u"TLoggingFrame")
public:
    // Points at the fixture's log; while it is null, the hooks record nothing.
    std::vector<std::string>* Log = nullptr;
    void Note(const char* What)
    {
        if (Log)
            Log->push_back(What);
    }
    void DoneFrame() override { Note("DoneFrame"); }
    void FrameShown() override { Note("FrameShown"); }
    void FrameHidden() override { Note("FrameHidden"); }
    void LanguageChanged() override { Note("LanguageChanged"); }
};

class TListener : public TObject {
public:
    std::vector<std::string>* Log = nullptr;
    void Heard(IXNotification* N) { Log->push_back(StringToUTF8(N->GetAspect()->ClassName())); }
};

class Frames : public TSkinnedFixture {
protected:
    // The frame is owned by the fixture's Form whatever parent it is given. The shared listener is
    // subscribed to every aspect.
    TLoggingFrame* NewFrame(TWinControl* Parent)
    {
        auto* F = New<TLoggingFrame>(Form);
        F->SetBounds(10, 10, 100, 80);
        F->Log = &Log;
        if (Parent)
            F->SetParent(Parent);
        Listener.Log = &Log;
        F->SubscribeAll(TXNotificationHandler::Of<&TListener::Heard>(&Listener));
        return F;
    }
    std::vector<std::string> Log;
    TListener Listener;
};

}

TEST_F(Frames, ReParentingAVisibleFrameRecaptionsAndShowsAgain)
{
    auto* F = NewFrame(Form);
    auto* Other = Add<ControlTests::TProbePanel>(Form, { 200, 10, 300, 100 }, clWhite);
    Log.clear();
    F->SetParent(Other);
    // Moving a visible frame to a new parent calls LanguageChanged and then FrameShown, with no
    // hidden entry.
    EXPECT_EQ(Log, (std::vector<std::string> { "LanguageChanged", "FrameShown" }));
    Log.clear();
    F->Hide();
    F->Show();
    // Each hook runs before observers hear the matching aspect.
    EXPECT_EQ(Log, (std::vector<std::string> { "FrameHidden", "TXHiddenAspect", "FrameShown", "TXShownAspect" }));
    Log.clear();
    F->SetParent(nullptr);
    // Detaching from the parent adds nothing to the log.
    EXPECT_TRUE(Log.empty());
}

TEST_F(Frames, ObserversHearTheDestructionBeforeDoneFrame)
{
    auto* F = NewFrame(Form);
    Log.clear();
    F->Free();
    // Further entries may follow, so only the first two are checked: the destroying aspect comes
    // before DoneFrame.
    ASSERT_GE(Log.size(), 2u);
    EXPECT_EQ(Log[0], "TXDestroyingAspect");
    EXPECT_EQ(Log[1], "DoneFrame");
}

TEST_F(Frames, HandlersMayFreeTheFrame)
{
    // A shown or hidden notification whose observer frees the frame.
    for (bool Showing : { true, false }) {
        auto* F = NewFrame(Form);
        // For the show case the frame is hidden first, so that SetVisible(true) is a change;
        // otherwise it starts visible and SetVisible(false) hides it.
        if (Showing)
            F->Hide();
        struct TFreer : TObject {
            TXCustomFrame* Frame = nullptr;
            void Heard(IXNotification* N)
            {
                if (N->GetAspect()->Is<TXShownAspect>() || N->GetAspect()->Is<TXHiddenAspect>())
                    FreeAndNil(Frame);
            }
        } Freer;
        Freer.Frame = F;
        // The handler subscribes at TXChangedAspect and tests for shown and hidden with Is, so
        // those aspects reach it through this subscription.
        F->Subscribe(TXChangedAspect::StaticClass(), TXNotificationHandler::Of<&TFreer::Heard>(&Freer));
        F->SetVisible(Showing);
        // Null shows that the handler ran and freed the frame in the middle of SetVisible.
        EXPECT_EQ(Freer.Frame, nullptr);
    }
}

TEST_F(Frames, APopupFrameNeverTakesTheActivation)
{
    Form->Show();
    Pump();
    ASSERT_EQ(GetActiveWindow(), Form->Handle());
    auto* Popup = New<TXPopupFrame>(Form);
    Popup->SetBounds(600, 400, 120, 80);
    Popup->HandleNeeded();
    // WS_VISIBLE is masked out because it depends on the show state. The remaining style must be
    // exactly popup plus clip-children, and the extended style only tool-window.
    EXPECT_EQ(DWORD(GetWindowLongPtr(Popup->Handle(), GWL_STYLE)) & ~WS_VISIBLE, WS_POPUP | WS_CLIPCHILDREN);
    EXPECT_EQ(DWORD(GetWindowLongPtr(Popup->Handle(), GWL_EXSTYLE)), WS_EX_TOOLWINDOW);
    Popup->Show();
    Pump();
    // A left click at screen point (620, 420), 20 pixels into the popup from its (600, 400)
    // origin. Form must stay the active window afterwards.
    PostInput(TInputEvent::ButtonEvent({ 620, 420 }, mbiLeft, true));
    PostInput(TInputEvent::ButtonEvent({ 620, 420 }, mbiLeft, false));
    Pump();
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    Popup->Free();
}

TEST_F(Frames, NamesTheOwnerAccepts)
{
    auto* A = NewFrame(Form);
    auto* B = NewFrame(Form);
    A->SetName(u"Page");
    B->SetName(u"Page");
    EXPECT_EQ(A->Name(), u"Page");
    // The second frame asking for the same name under the same owner is given "Page1".
    EXPECT_EQ(B->Name(), u"Page1");
}
