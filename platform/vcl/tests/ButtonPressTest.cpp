// One press for every button: the push button, check box, speed button and
// tool button, and a plain control's click, follow the same rules of press
// and release.
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.ToolBar.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include <functional>
#include <string>
#include <vector>

using namespace ControlTests;

namespace {

// Each step is one input action, carried out by ButtonPress::Do on the control under test.
enum TStep {
    DownIn,
    MoveOut,
    MoveIn,
    UpIn,
    UpOut,
    UpOnArrow,
    SpaceDown,
    SpaceUp,
    ModeCancelled,
    CapturedElsewhere,
    AltG, // Alt and G, the caption "&Go"'s underlined letter
    AltH
};

// A kind of button: how it is made, and what of the rules applies to it.
struct TKind {
    const char* Name;
    // Make builds the control on the form and wires its OnClick to the counter it is given.
    std::function<TControl*(TForm* Form, int& Clicks)> Make;
    bool DrawsPress; // it shows the press (a plain control does not)
    bool TakesKeys; // Space presses it
    bool HasArrow; // a drop-down arrow at its right edge, no button part
};

// Every kind is placed at (20, 20), 90 x 30, so the points in Do fall inside or outside it the
// same way. OnClick holds Clicks by reference, so the counter must outlive the control. The test
// keeps this rule by freeing the control before the counter leaves its loop body.
TControl* Place(TControl* C, TWinControl* Parent, int& Clicks)
{
    C->SetParent(Parent);
    C->SetBounds(20, 20, 90, 30);
    C->OnClick = [&Clicks](TObject*) { ++Clicks; };
    return C;
}

const TKind Kinds[] = {
    { "push button", [](TForm* F, int& N) { return Place(New<TButton>(F), F, N); }, true, true, false },
    { "check box", [](TForm* F, int& N) { return Place(New<TCheckBox>(F), F, N); }, true, true, false },
    { "split button",
        [](TForm* F, int& N) {
            auto* B = New<TButton>(F);
            B->SetStyle(bsSplitButton);
            B->OnDropDownClick = [](TObject*) {};
            return Place(B, F, N);
        },
        true, true, true },
    { "speed button", [](TForm* F, int& N) { return Place(New<TSpeedButton>(F), F, N); }, true, false, false },
    { "tool button",
        [](TForm* F, int& N) {
            auto* B = New<TToolButton>(F);
            B->SetStyle(tbsDropDown);
            Place(B, F, N);
            B->SetBounds(20, 20, 90, 30);
            return static_cast<TControl*>(B);
        },
        true, false, true },
    { "plain control", [](TForm* F, int& N) { return Place(New<TProbeShape>(F), F, N); }, false, false, false },
};

struct TRule {
    const char* Name;
    std::vector<TStep> Steps;
    // Drawn pressed after each step: '1' or '0'.
    const char* Looks;
    int Clicks;
    // Keys and Arrow name what a kind needs for the rule to apply: Space and accelerators, or a
    // drop-down arrow.
    bool Keys = false;
    bool Arrow = false;
    bool Drags = true; // a plain control follows no drag
};

// Looks has one character per step. In "1110", for instance, the button stays down from Space
// through the pointer's press and release, and only SpaceUp lets it up.
const TRule Rules[] = {
    { "pressed and let go on it clicks", { DownIn, UpIn }, "10", 1 },
    { "let go outside does not", { DownIn, UpOut }, "10", 0 },
    { "dragged out it looks up, let go there nothing", { DownIn, MoveOut, UpOut }, "100", 0 },
    { "dragged out and back it looks pressed again and clicks", { DownIn, MoveOut, MoveIn, UpIn }, "1010", 1 },
    { "let go on the drop-down arrow is no click", { DownIn, UpOnArrow }, "10", 0, false, true },
    { "Space pressed and let go clicks", { SpaceDown, SpaceUp }, "10", 1, true },
    { "the pointer does not end a press of Space", { SpaceDown, DownIn, UpIn, SpaceUp }, "1110", 1, true },
    { "a cancelled mode ends the press without a click", { DownIn, ModeCancelled, UpIn }, "100", 0 },
    { "the pointer captured elsewhere ends it too", { DownIn, CapturedElsewhere, UpIn }, "100", 0 },
    { "Alt and the underlined letter clicks", { AltG }, "0", 1, true },
    { "Alt and another letter does not", { AltH }, "0", 0, true },
};

class ButtonPress : public TFormFixture {
protected:
    void Do(TStep Step, TControl* C)
    {
        // In is 10 pixels inside the left edge at mid-height, (30, 35). Out, (300, 200), is off
        // the control and off the Other panel. Arrow is 3 pixels inside the right edge, at x 107.
        const TPoint In { C->Left() + 10, C->Top() + C->Height() / 2 };
        const TPoint Out { 300, 200 };
        const TPoint Arrow { C->Left() + C->Width() - 3, C->Top() + C->Height() / 2 };
        switch (Step) {
        case DownIn: Press(In, true); break;
        case MoveOut: Move(Out); break;
        case MoveIn: Move(In); break;
        case UpIn: Press(In, false); break;
        case UpOut: Press(Out, false); break;
        case UpOnArrow: Press(Arrow, false); break;
        case SpaceDown:
            PostInput(TInputEvent::KeyEvent(VK_SPACE, true, U' '));
            Pump();
            break;
        case SpaceUp:
            PostInput(TInputEvent::KeyEvent(VK_SPACE, false));
            Pump();
            break;
        case AltG:
        case AltH: {
            // The caption is set here so that G is its underlined letter. Alt goes down before the
            // letter and up after it.
            C->SetText(u"&Go");
            const UINT Letter = Step == AltG ? 'G' : 'H';
            PostInput(TInputEvent::KeyEvent(VK_MENU, true));
            PostInput(TInputEvent::KeyEvent(Letter, true, Step == AltG ? U'g' : U'h'));
            PostInput(TInputEvent::KeyEvent(Letter, false));
            PostInput(TInputEvent::KeyEvent(VK_MENU, false));
            Pump();
            break;
        }
        // After DownIn the pressed control holds the capture, so the cancel goes to it.
        case ModeCancelled: SendMessage(GetCapture(), WM_CANCELMODE, 0, 0); break;
        // Capture moves to the Other panel, taking the pointer away from the pressed control.
        case CapturedElsewhere: SetCapture(Other->Handle()); break;
        }
    }
    TProbePanel* Other = nullptr;
};

}

TEST_F(ButtonPress, EveryButtonFollowsTheSamePressAndReleaseRules)
{
    Form->Show();
    Other = Add<TProbePanel>(Form, { 250, 20, 300, 60 }, 0xC0C0C0);
    Pump();
    for (const TKind& Kind : Kinds)
        for (const TRule& Rule : Rules) {
            // Rules that need keys or an arrow are skipped for kinds without them.
            if ((Rule.Keys && !Kind.TakesKeys) || (Rule.Arrow && !Kind.HasArrow))
                continue;
            SCOPED_TRACE(std::string(Kind.Name) + ": " + Rule.Name);
            // Past the double-click time: each case's press is a first one.
            Clock.Advance(1000);
            int Clicks = 0;
            TControl* C = Kind.Make(Form, Clicks);
            Pump();
            // Focus is needed for Space and the accelerator to reach the control.
            if (Kind.TakesKeys)
                static_cast<TWinControl*>(C)->SetFocus();
            std::string Looks;
            for (TStep Step : Rule.Steps) {
                Do(Step, C);
                Looks += C->Pressed() ? '1' : '0';
            }
            // A plain control shows no press, so only its clicks are checked.
            if (Kind.DrawsPress)
                EXPECT_EQ(Looks, Rule.Looks);
            EXPECT_EQ(Clicks, Rule.Clicks);
            EXPECT_FALSE(C->Pressed()) << "no press is left behind";
            // Any capture the case left behind is dropped before the next control is made.
            ReleaseCapture();
            C->Free();
            Pump();
        }
}
