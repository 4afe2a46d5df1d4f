/*
 * Implements a scroll bar control on top of FBar, a strip bar that counts positions from zero. The
 * control adds FMin when it reads a position and subtracts FMin when it writes one. Pointer and
 * key input becomes a scroll code and a target position. DoScroll passes these to Scroll, where
 * OnScroll may change the target, and then to SetPosition, which clamps the value and runs Change
 * only when the position moved. Changes to the range, the page or the kind go through UpdateRange.
 */
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include <algorithm>

X_REGISTER_CLASS(TScrollBar)

void TScrollBar::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FWidth = 121;
    FHeight = GetSystemMetrics(SM_CYHSCROLL);
    SetTabStop(true);
    FControlStyle.Exclude(csDoubleClicks);
    UpdateRange();
}

void TScrollBar::UpdateRange()
{
    // The bar's own positions count from Min: Max - Min + 1 places, of
    // which a page shows.
    FBar.SetRange(Integer(std::min<Int64>(Int64(FMax) - FMin + 1, INT32_MAX)), std::max(FPageSize, 1));
    FBar.SetLineStep(FSmallChange);
    Invalidate();
}

void TScrollBar::SetKind(TScrollBarKind Value)
{
    if (FKind == Value)
        return;
    FKind = Value;
    // A new strip bar replaces the old one, so the position is saved and set back after the range,
    // where the new bar can limit it.
    const Integer Pos = FBar.Position();
    FBar = TStripScrollBar(Value == sbHorizontal);
    UpdateRange();
    FBar.SetPosition(Pos);
    // Width and height are swapped so the bar turns with its kind.
    SetBounds(FLeft, FTop, FHeight, FWidth);
}

void TScrollBar::SetParams(Integer APosition, Integer AMin, Integer AMax)
{
    if (AMax < AMin)
        throw EInvalidOperation(u"Scroll bar property out of range");
    FMin = AMin;
    FMax = AMax;
    // The page shrinks to fit the new range: Min 0 and Max 9 give 10 places, so a page of 20
    // becomes 10.
    FPageSize = std::min(FPageSize, Integer(std::min<Int64>(Int64(AMax) - AMin + 1, INT32_MAX)));
    const Integer Old = Position();
    UpdateRange();
    // A position below Min clamps to offset 0, which is Min itself. The Int64 subtraction cannot
    // overflow.
    FBar.SetPosition(Integer(std::clamp<Int64>(Int64(APosition) - FMin, 0, INT32_MAX)));
    // OnChange runs only when the position seen through Position differs from its value before the
    // range changed.
    if (Position() != Old)
        Change();
}

void TScrollBar::SetPageSize(Integer Value)
{
    FPageSize = std::clamp(Value, 0, Integer(std::min<Int64>(Int64(FMax) - FMin + 1, INT32_MAX)));
    const Integer Old = Position();
    UpdateRange();
    if (Position() != Old)
        Change();
}

void TScrollBar::SetSmallChange(Integer Value)
{
    FSmallChange = std::max(Value, 1);
    FBar.SetLineStep(FSmallChange);
}

void TScrollBar::SetPosition(Integer Value)
{
    // FBar.SetPosition reports a move, and only a move repaints and runs OnChange.
    if (FBar.SetPosition(Integer(std::clamp<Int64>(Int64(Value) - FMin, 0, INT32_MAX)))) {
        Invalidate();
        Change();
    }
}

void TScrollBar::Scroll(TScrollCode ScrollCode, Integer& ScrollPos)
{
    // The handler is copied before the call, so it runs intact even if it reassigns OnScroll.
    if (const auto Handler = OnScroll)
        Handler(this, ScrollCode, ScrollPos);
}

void TScrollBar::Change()
{
    Fire(OnChange);
}

// Targets are left unclamped because SetPosition clamps them later. Position 5 with SmallChange 10
// gives -5, which lands on Min when Min is 0.
Integer TScrollBar::StepTarget(Integer Code) const
{
    switch (Code) {
    case SB_LINEUP: return Position() - FSmallChange;
    case SB_LINEDOWN: return Position() + FSmallChange;
    case SB_PAGEUP: return Position() - FLargeChange;
    case SB_PAGEDOWN: return Position() + FLargeChange;
    }
    return Position();
}

void TScrollBar::DoScroll(TScrollCode Code, Integer Pos)
{
    TLifeWatch Watch(FLife);
    Scroll(Code, Pos);
    // scEndScroll only reports the end and moves nothing. Nothing more happens when a handler
    // freed the control.
    if (!Watch.Freed() && Code != scEndScroll)
        SetPosition(Pos);
}

void TScrollBar::Paint()
{
    FBar.Paint(Canvas(), ClientRect());
}

void TScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    inherited::MouseDown(Button, Shift, X, Y);
    if (Watch.Freed() || Button != mbLeft || !FEnabled)
        return;
    const TRect Strip = ClientRect();
    const Integer Code = FBar.HitCode({ X, Y }, Strip);
    // The thumb starts a drag, other codes from 0 up are arrow or page steps, and a negative code
    // is a miss.
    if (Code == SB_THUMBTRACK)
        FBar.BeginDrag({ X, Y }, Strip);
    else if (Code >= 0)
        DoScroll(TScrollCode(Code), StepTarget(Code));
}

void TScrollBar::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    inherited::MouseMove(Shift, X, Y);
    if (!Watch.Freed() && FBar.Dragging())
        DoScroll(scTrack, FMin + FBar.DragPosition({ X, Y }, ClientRect()));
}

void TScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    // Whether a drag was running is read before FBar.MouseUp ends it. A drag reports its final
    // position with scPosition, and every release then reports scEndScroll.
    const bool Dragged = FBar.Dragging();
    FBar.MouseUp();
    if (Dragged)
        DoScroll(scPosition, Position());
    if (!Watch.Freed())
        DoScroll(scEndScroll, Position());
    if (!Watch.Freed())
        inherited::MouseUp(Button, Shift, X, Y);
}

bool TScrollBar::WantsKey(Word Key)
{
    return Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT;
}

void TScrollBar::KeyDown(Word& Key, TShiftState Shift)
{
    TLifeWatch Watch(FLife);
    inherited::KeyDown(Key, Shift);
    if (Watch.Freed())
        return;
    switch (Key) {
    case VK_UP:
    case VK_LEFT: DoScroll(scLineUp, StepTarget(SB_LINEUP)); break;
    case VK_DOWN:
    case VK_RIGHT: DoScroll(scLineDown, StepTarget(SB_LINEDOWN)); break;
    // Page Up and Page Down step by LargeChange, and the arrow keys step by SmallChange.
    case VK_PRIOR: DoScroll(scPageUp, StepTarget(SB_PAGEUP)); break;
    case VK_NEXT: DoScroll(scPageDown, StepTarget(SB_PAGEDOWN)); break;
    }
}
