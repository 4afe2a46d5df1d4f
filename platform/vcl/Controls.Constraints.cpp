// Size constraints of the controls, and the minimum a container's aligned
// controls need of it.
#include "platform/vcl/Controls.h"
#include "platform/win/Metrics.h"
#include "platform/win/WindowTree.h"
#include <algorithm>

X_REGISTER_CLASS(TSizeConstraints)

void TSizeConstraints::SetMinWidth(Integer Value)
{
    Value = std::max<Integer>(Value, 0);
    if (Value == FMinWidth)
        return;
    FMinWidth = Value;
    Change();
}

void TSizeConstraints::SetMinHeight(Integer Value)
{
    Value = std::max<Integer>(Value, 0);
    if (Value == FMinHeight)
        return;
    FMinHeight = Value;
    Change();
}

void TSizeConstraints::ScaleBy(Integer M, Integer D)
{
    if (M == D || D == 0)
        return;
    FMinWidth = std::max<Integer>(MulDiv(FMinWidth, M, D), 0);
    FMinHeight = std::max<Integer>(MulDiv(FMinHeight, M, D), 0);
}

void TSizeConstraints::Change()
{
    if (TNotifyEvent Handler = OnChange)
        Handler(this);
}

namespace {

// What a control has around its client area. Measured on its window when
// it has one: while the window is being sized the control's bounds are
// already the new ones and its client area still the old one.
TPoint FrameSize(TWinControl* Control)
{
    const TRect Inner = Control->ClientRect();
    RECT Outer;
    if (Control->HandleAllocated() && GetWindowRect(Control->Handle(), &Outer))
        return { Integer(Outer.right - Outer.left) - Inner.Width(),
            Integer(Outer.bottom - Outer.top) - Inner.Height() };
    return { Control->Width() - Inner.Width(), Control->Height() - Inner.Height() };
}

}

TPoint ConstrainedMinimum(TControl* Control)
{
    const TSizeConstraints* Own = Control->Constraints();
    TPoint Result { Own->MinWidth(), Own->MinHeight() };
    auto* Container = DynamicCast<TWinControl>(Control);
    if (!Container)
        return Result;
    // Along each axis the edge controls' sizes add up with the client
    // control's minimum; the controls across it need their own minimum of
    // the whole length.
    Integer LeftRight = 0, TopBottom = 0;
    TPoint Client {}, Spanning {};
    bool AnyWidth = false, AnyHeight = false;
    for (Integer I = 0; I < Container->ControlCount(); ++I) {
        TControl* C = Container->Controls(I);
        if (!C->Visible() || C->Align() == alNone || C->Align() == alCustom)
            continue;
        const TPoint Need = ConstrainedMinimum(C);
        AnyWidth = AnyWidth || Need.X > 0;
        AnyHeight = AnyHeight || Need.Y > 0;
        switch (C->Align()) {
        case alLeft:
        case alRight:
            LeftRight += std::max(C->Width(), Need.X);
            Spanning.Y = std::max(Spanning.Y, Need.Y);
            break;
        case alTop:
        case alBottom:
            TopBottom += std::max(C->Height(), Need.Y);
            Spanning.X = std::max(Spanning.X, Need.X);
            break;
        default:
            Client.X = std::max(Client.X, Need.X);
            Client.Y = std::max(Client.Y, Need.Y);
            break;
        }
    }
    // Unconstrained sides ask nothing, whatever sizes the controls have.
    const TPoint Frame = FrameSize(Container);
    if (AnyWidth)
        Result.X = std::max(Result.X, std::max(LeftRight + Client.X, Spanning.X) + Frame.X);
    if (AnyHeight)
        Result.Y = std::max(Result.Y, TopBottom + std::max(Client.Y, Spanning.Y) + Frame.Y);
    return Result;
}
