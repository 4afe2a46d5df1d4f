/*
 * Gives a control a scroll strip one system scroll-bar width wide along its right edge and feeds
 * mouse and wheel input to the shared FScroll state. Moves and wheel turns first go to the
 * inherited handler, watched in case that handler frees the control.
 */
#include "platform/vcl/ComCtrls.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"

X_REGISTER_CLASS(TStripScrolledControl)

TRect TStripScrolledControl::ScrollStrip()
{
    const TRect C = ClientRect();
    return { C.Right - GetSystemMetrics(SM_CXVSCROLL), C.Top, C.Right, C.Bottom };
}

bool TStripScrolledControl::StripMouseDown(Integer X, Integer Y)
{
    if (!FScroll.Needed() || X < ScrollStrip().Left)
        return false;
    if (FScroll.MouseDown({ X, Y }, ScrollStrip()))
        Invalidate();
    return true;
}

void TStripScrolledControl::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    inherited::MouseMove(Shift, X, Y);
    if (!Watch.Freed() && FScroll.MouseMove({ X, Y }, ScrollStrip()))
        Invalidate();
}

void TStripScrolledControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    FScroll.MouseUp();
    inherited::MouseUp(Button, Shift, X, Y);
}

bool TStripScrolledControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos)
{
    TLifeWatch Watch(FLife);
    if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos) || Watch.Freed())
        return true;
    // Each 120-unit notch scrolls three units and turning towards the user scrolls down: a delta
    // of -240 adds 6. A partial notch scrolls nothing.
    if (FScroll.SetPosition(FScroll.Position() - WheelDelta / WHEEL_DELTA * 3))
        Invalidate();
    return true;
}

bool TStripScrolledControl::WantsKey(Word Key)
{
    return Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT;
}
