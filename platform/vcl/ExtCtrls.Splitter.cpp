#include "platform/vcl/ExtCtrls.h"
#include "platform/win/Input.h"
#include <algorithm>

X_REGISTER_CLASS(TSplitter)

void TSplitter::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Three pixels thick whichever side it is aligned to; its alignment
    // stretches the other side.
    FWidth = 3;
    FHeight = 3;
    SetAlign(alLeft);
    SetCursor(crSizeWE);
}

void TSplitter::SetBeveled(bool Value)
{
    FBeveled = Value;
    Invalidate();
}

bool TSplitter::Horizontal() const
{
    // A bar between a top and a bottom control moves up and down.
    return FAlign == alTop || FAlign == alBottom;
}

TControl* TSplitter::ResizeControl()
{
    if (!FParent || FAlign == alNone || FAlign == alClient || FAlign == alCustom)
        return nullptr;
    // The point just before the bar, on the side of its alignment.
    TPoint P;
    switch (FAlign) {
    case alLeft: P = { FLeft - 1, FTop }; break;
    case alRight: P = { FLeft + FWidth, FTop }; break;
    case alTop: P = { FLeft, FTop - 1 }; break;
    default: P = { FLeft, FTop + FHeight }; break;
    }
    for (Integer I = 0; I < FParent->ControlCount(); ++I) {
        TControl* C = FParent->Controls(I);
        if (C == this || !C->Visible() || C->Align() != FAlign)
            continue;
        const TRect R = C->BoundsRect();
        if (P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom)
            return C;
    }
    return nullptr;
}

Integer TSplitter::SizeOf(TControl* Control) const
{
    return Horizontal() ? Control->Height() : Control->Width();
}

void TSplitter::SetSizeOf(TControl* Control, Integer Value)
{
    if (Horizontal())
        Control->SetBounds(Control->Left(), Control->Top(), Control->Width(), Value);
    else
        Control->SetBounds(Control->Left(), Control->Top(), Value, Control->Height());
}

Integer TSplitter::ClampedSize(TControl* Control, Integer Wanted)
{
    // What the parent has along the axis, less every other control aligned
    // along it (this bar too), less MinSize for the far side.
    const TRect Client = FParent->ClientRect();
    Integer Max = (Horizontal() ? Client.Height() : Client.Width()) - FMinSize;
    for (Integer I = 0; I < FParent->ControlCount(); ++I) {
        TControl* C = FParent->Controls(I);
        if (C == Control || !C->Visible())
            continue;
        const TAlign A = C->Align();
        if (Horizontal() ? (A == alTop || A == alBottom) : (A == alLeft || A == alRight))
            Max -= SizeOf(C);
    }
    // When even MinSize does not fit, the control keeps MinSize.
    return std::max(std::min(Wanted, Max), FMinSize);
}

void TSplitter::MoveBy(Integer Delta)
{
    TControl* Control = ResizeControl();
    if (!Control)
        return;
    const bool Grows = FAlign == alLeft || FAlign == alTop;
    const Integer Old = SizeOf(Control);
    const Integer New = ClampedSize(Control, Old + (Grows ? Delta : -Delta));
    if (New == Old)
        return;
    SetSizeOf(Control, New);
    if (TNotifyEvent Handler = OnMoved)
        Handler(this);
}

void TSplitter::Paint()
{
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    C->Brush()->SetColor(FColor);
    C->FillRect(R);
    if (FBeveled)
        Frame3D(C, R, clBtnHighlight, clBtnShadow, 1);
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    inherited::MouseDown(Button, Shift, X, Y);
    if (Watch.Freed() || Button != mbLeft)
        return;
    TControl* Control = ResizeControl();
    if (!Control)
        return;
    const TPoint P = ClientToScreen({ X, Y });
    FDragging = true;
    FDragStart = Horizontal() ? P.Y : P.X;
    FStartSize = SizeOf(Control);
}

void TSplitter::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    inherited::MouseMove(Shift, X, Y);
    if (Watch.Freed())
        return;
    SetCursor(Horizontal() ? crSizeNS : crSizeWE);
    TControl* Control = FDragging ? ResizeControl() : nullptr;
    if (!Control)
        return;
    // The bar moves with the control, so the pointer is measured on the
    // screen from where the drag began.
    const TPoint P = ClientToScreen({ X, Y });
    const Integer Delta = (Horizontal() ? P.Y : P.X) - FDragStart;
    const bool Grows = FAlign == alLeft || FAlign == alTop;
    SetSizeOf(Control, ClampedSize(Control, FStartSize + (Grows ? Delta : -Delta)));
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    const bool WasDragging = FDragging && Button == mbLeft;
    if (WasDragging)
        FDragging = false;
    TLifeWatch Watch(FLife);
    inherited::MouseUp(Button, Shift, X, Y);
    if (Watch.Freed() || !WasDragging)
        return;
    TControl* Control = ResizeControl();
    if (Control && SizeOf(Control) != FStartSize)
        if (TNotifyEvent Handler = OnMoved)
            Handler(this);
}
