/*
 * Implements two small controls. THotKey records a key with its modifiers as a shortcut; Valid
 * replaces or refuses modifier combinations listed in FInvalidKeys. TUpDown is a pair of step
 * buttons bound to an associate control. It reads its position back from the associate's text,
 * clamps it to FMin..FMax and writes it back, and free notification drops the binding when the
 * associate is destroyed.
 */
#include "platform/vcl/ComCtrls.HotKey.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win/Input.h"
#include <algorithm>
#include <array>

X_REGISTER_CLASS(THotKey)
X_REGISTER_CLASS(TUpDown)

THKInvalidKey HotKeyCombination(TShortCut Value)
{
    // Checks go from the full set down, so Ctrl+Alt maps to hcCtrlAlt and never to hcAlt or hcCtrl
    // alone.
    const bool Shift = Value & scShift, Ctrl = Value & scCtrl, Alt = Value & scAlt;
    if (Shift && Ctrl && Alt)
        return hcShiftCtrlAlt;
    if (Ctrl && Alt)
        return hcCtrlAlt;
    if (Shift && Alt)
        return hcShiftAlt;
    if (Shift && Ctrl)
        return hcShiftCtrl;
    if (Alt)
        return hcAlt;
    if (Ctrl)
        return hcCtrl;
    return Shift ? hcShift : hcNone;
}

// ---- THotKey ----

void THotKey::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FWidth = 121;
    FHeight = 21;
    FColor = clWindow;
    SetTabStop(true);
}

TShortCut THotKey::Valid(TShortCut Value) const
{
    // The low byte holds the key; a shortcut with no key counts as none at all.
    if ((Value & 0xFF) == 0)
        return 0;
    if (!FInvalidKeys.Contains(HotKeyCombination(Value)))
        return Value;
    // A refused combination keeps its key and takes the FModifiers instead: Ctrl+A with hcCtrl
    // invalid and FModifiers {hkAlt} becomes Alt+A, or 0 if hcAlt is invalid too.
    TShortCut Replaced = Value & 0xFF;
    if (FModifiers.Contains(hkShift))
        Replaced |= scShift;
    if (FModifiers.Contains(hkCtrl))
        Replaced |= scCtrl;
    if (FModifiers.Contains(hkAlt))
        Replaced |= scAlt;
    return FInvalidKeys.Contains(HotKeyCombination(Replaced)) ? 0 : Replaced;
}

void THotKey::SetHotKey(TShortCut Value)
{
    // A value that Valid refuses clears the hot key to 0.
    Value = Valid(Value);
    if (Value == FHotKey)
        return;
    FHotKey = Value;
    Invalidate();
}

String THotKey::DisplayText() const
{
    const String Text = FHotKey ? ShortCutToText(FHotKey) : String();
    return Text.empty() ? String(u"None") : Text;
}

void THotKey::Paint()
{
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    Frame3D(C, R, clBtnShadow, clBtnHighlight, 1);
    C->Brush()->SetColor(FEnabled ? FColor : clBtnFace);
    C->FillRect(R);
    C->SetFont(Font());
    C->Font()->SetColor(FEnabled ? clWindowText : clGrayText);
    C->Brush()->SetStyle(bsClear);
    C->TextOut(R.Left + 2, R.Top + (R.Height() - C->TextHeight(u"Ag")) / 2, DisplayText());
}

void THotKey::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(LifeMark());
    inherited::MouseDown(Button, Shift, X, Y);
    // Focus is taken after the inherited handling, unless that handling freed the control.
    if (!Watch.Freed() && CanFocus())
        SetFocus();
}

void THotKey::KeyDown(Word& Key, TShiftState Shift)
{
    TLifeWatch Watch(LifeMark());
    inherited::KeyDown(Key, Shift);
    if (Watch.Freed() || Key == 0)
        return;
    // A modifier alone makes no key yet.
    if (Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU)
        return;
    // Backspace, Delete and Escape without modifiers clear the hot key; with modifiers they are
    // recorded like any other key.
    const bool Bare = !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    TShortCut Next;
    if (Bare && (Key == VK_BACK || Key == VK_DELETE || Key == VK_ESCAPE))
        Next = 0;
    else {
        Next = Valid(::ShortCut(Key, Shift));
        if (Next == 0)
            return; // refused: the editor keeps its key
    }
    // The key is consumed even when the hot key is unchanged; OnChange fires only on a real
    // change.
    Key = 0;
    if (Next == FHotKey)
        return;
    FHotKey = Next;
    Invalidate();
    Fire(OnChange);
}

// ---- TUpDown ----

void TUpDown::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FWidth = 17;
    FHeight = 21;
    FControlStyle.Exclude(csDoubleClicks);
}

void TUpDown::BeforeDestruction()
{
    if (FAssociate)
        FAssociate->RemoveFreeNotification(this);
    FAssociate = nullptr;
    inherited::BeforeDestruction();
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FAssociate)
        FAssociate = nullptr;
}

namespace {

// What the bound control shows: an edit keeps its text in its window.
String ShownText(TWinControl* Control)
{
    if (auto* Edit = DynamicCast<TCustomEdit>(Control))
        return Edit->Text();
    return Control->Text();
}

}

void TUpDown::SetMin(Integer Value)
{
    FMin = Value;
    // Raising the minimum lifts the maximum with it, keeping FMin ≤ FMax: SetMin(50) with FMax 10
    // makes both 50, and the position is then re-clamped and shown.
    FMax = std::max(FMax, Value);
    SetPosition(FPosition);
}

void TUpDown::SetMax(Integer Value)
{
    FMax = Value;
    FMin = std::min(FMin, Value);
    SetPosition(FPosition);
}

Integer TUpDown::Position()
{
    if (FAssociate) {
        Integer Typed = 0;
        // Each read parses the associate's trimmed text: " 42 " gives 42, and "500" with FMax 100
        // gives 100 without rewriting the text; unreadable text keeps the last position.
        if (TryStrToInt(Trim(ShownText(FAssociate)), Typed))
            FPosition = std::clamp(Typed, FMin, FMax);
    }
    return FPosition;
}

void TUpDown::SetPosition(Integer Value)
{
    FPosition = std::clamp(Value, FMin, FMax);
    ShowPosition();
}

void TUpDown::ShowPosition()
{
    // Writes only on a difference, so an associate already showing the number is not set again.
    if (FAssociate && ShownText(FAssociate) != IntToStr(FPosition))
        FAssociate->SetText(IntToStr(FPosition));
}

void TUpDown::SetAssociate(TWinControl* Value)
{
    if (Value == FAssociate)
        return;
    if (FAssociate)
        FAssociate->RemoveFreeNotification(this);
    FAssociate = Value;
    if (!FAssociate)
        return;
    FAssociate->FreeNotification(this);
    // Without a parent of its own, the up-down joins its associate's parent.
    if (FAssociate->Parent() && !Parent())
        SetParent(FAssociate->Parent());
    // Placed against the associate's right edge for udRight, otherwise just left of it, with the
    // same top and height.
    const Integer Left =
        FAlignButton == udRight ? FAssociate->Left() + FAssociate->Width() : FAssociate->Left() - FWidth;
    SetBounds(Left, FAssociate->Top(), FWidth, FAssociate->Height());
    ShowPosition();
}

void TUpDown::Step(TUDBtnType Button)
{
    const Integer Old = Position();
    // Worked in 64 bits so the position plus the increment cannot overflow; with FMin 0, FMax 10,
    // increment 3 and position 9, the result 12 becomes 0 when wrapping and 10 otherwise.
    Int64 Next = Int64(Old) + (Button == btNext ? FIncrement : -Int64(FIncrement));
    if (Next > FMax)
        Next = FWrap ? FMin : FMax;
    else if (Next < FMin)
        Next = FWrap ? FMax : FMin;
    FPosition = Integer(Next);
    ShowPosition();
    TLifeWatch Watch(LifeMark());
    // OnClick runs before OnChange, and OnChange fires only if the control survived and the
    // position moved.
    if (OnClick)
        OnClick(this, Button);
    if (!Watch.Freed() && FPosition != Old)
        Fire(OnChange);
}

void TUpDown::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(LifeMark());
    inherited::MouseDown(Button, Shift, X, Y);
    if (Watch.Freed() || Button != mbLeft || !FEnabled)
        return;
    Step(Y < FHeight / 2 ? btNext : btPrev);
}

void TUpDown::Paint()
{
    TCanvas* C = Canvas();
    const Integer Half = FHeight / 2;
    const std::array<TRect, 2> Buttons { ::Rect(0, 0, FWidth, Half), ::Rect(0, Half, FWidth, FHeight) };
    for (size_t I = 0; I < Buttons.size(); ++I) {
        TRect R = Buttons[I];
        Frame3D(C, R, clBtnHighlight, clBtnShadow, 1);
        C->Brush()->SetColor(clBtnFace);
        C->FillRect(R);
        // A small triangle, up on the upper button.
        const Integer Cx = (R.Left + R.Right) / 2, Cy = (R.Top + R.Bottom) / 2;
        // The triangle's half-width is a quarter of the button's smaller side, at least 2 pixels.
        const Integer S = std::max(2, std::min(R.Width(), R.Height()) / 4);
        const TColor Ink = FEnabled ? clBtnText : clGrayText;
        C->Brush()->SetColor(Ink);
        C->Pen()->SetColor(Ink);
        const std::array<TPoint, 3> Up { TPoint { Cx - S, Cy + S / 2 }, TPoint { Cx + S, Cy + S / 2 },
            TPoint { Cx, Cy - S / 2 - 1 } };
        const std::array<TPoint, 3> Down { TPoint { Cx - S, Cy - S / 2 }, TPoint { Cx + S, Cy - S / 2 },
            TPoint { Cx, Cy + S / 2 + 1 } };
        C->Polygon(I == 0 ? std::span<const TPoint>(Up) : std::span<const TPoint>(Down));
    }
}
