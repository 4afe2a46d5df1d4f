// The press of a button, as every button of the library tracks it: the left
// button goes down on it (or Space on a focused one), it looks pressed while
// the pointer stays over it, and letting go there clicks. Dragged out and
// back it looks pressed again; let go outside, or the press taken away (the
// pointer captured elsewhere, a modal window, the focus gone), nothing is
// clicked. Where the button is "over" is the control's own hit test
// (TControl::HitButton), so a drop-down arrow can keep its own part. It also
// knows whether the pointer is over the control, for the hot look.
//
//     // MouseDown:
//     PressChanged(FPress.Press(HitButton({ X, Y })));
//     // MouseUp:
//     if (PressChanged(FPress.Release(HitButton({ X, Y }))))
//         Click();
#pragma once

// What a step of the press did: the look changed (drawn pressed or no
// longer), and whether the step is a click.
struct TPressStep {
    bool Changed = false;
    bool Click = false;
};

class TButtonPress {
public:
    // The left button goes down; a press outside the button's hit test is
    // none, nor one while a press is under way.
    TPressStep Press(bool Inside);
    // The pointer moves with the button held.
    TPressStep Move(bool Inside);
    // The left button goes up: a click when the pointer pressed it and is
    // over it now.
    TPressStep Release(bool Inside);
    // Space goes down, and up: a click when Space pressed it.
    TPressStep PressKey();
    TPressStep ReleaseKey();
    // The press taken away: no click.
    TPressStep Cancel();
    // The pointer came onto the control or went off it.
    TPressStep Hover(bool Over);

    // A press is under way, by the pointer or by Space.
    bool Held() const { return FBy != TBy::None; }
    bool HeldByPointer() const { return FBy == TBy::Pointer; }
    // Drawn pressed: held, and the pointer over it if it holds it.
    bool Pressed() const { return Held() && FInside; }
    // The pointer is over the control (hot).
    bool Hovered() const { return FHovered; }

private:
    enum class TBy : unsigned char { None, Pointer, Key };
    TPressStep End(bool Click);

    TBy FBy = TBy::None;
    bool FInside = false;
    bool FHovered = false;
};
