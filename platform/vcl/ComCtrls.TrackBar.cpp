/*
 * Holds an integer position clamped to a Min..Max range and shows it as a thumb that moves along a
 * channel, with optional tick marks. Every position change goes through SetPosition, which
 * repaints and fires OnChange only when the clamped value really differs. ValueToPixel and
 * PixelToValue map between values and distances along the bar. ThumbRect, ChannelRect and DrawTics
 * build their rectangles as if the bar were horizontal and pass them through Oriented, which turns
 * them for a vertical bar. Paint offers the whole control, then its ticks, channel and thumb, to
 * NM_CUSTOMDRAW handling before drawing each itself, and checks TLifeWatch after each call in case
 * a handler freed the control.
 */
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win/Input.h"
#include <algorithm>

X_REGISTER_CLASS(TTrackBar)

namespace {

// Space for the ticks beside the thumb: a gap and the tick.
constexpr Integer TickGap = 2, TickLength = 3;
// Space between the thumb and the control's edge across the bar. It is also added to Margin along
// the bar.
constexpr Integer ThumbInset = 2;

}

void TTrackBar::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FWidth = 150;
    FHeight = 45;
    SetTabStop(true);
    // Without csDoubleClicks a quick second click arrives as an ordinary mouse down, so each click
    // pages once.
    FControlStyle.Exclude(csDoubleClicks);
}

void TTrackBar::SetRange(Integer AMin, Integer AMax)
{
    FMin = AMin;
    // Max never falls below Min: SetRange(10, 5) gives the range 10..10.
    FMax = std::max(AMin, AMax);
    Invalidate();
    // Moves the old position into the new range; OnChange fires only if the clamp actually moved
    // it.
    SetPosition(FPosition);
}

void TTrackBar::SetPosition(Integer Value)
{
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition)
        return;
    FPosition = Value;
    Invalidate();
    Changed();
}

void TTrackBar::StepBy(Int64 Delta)
{
    // The sum is done in Int64 so a large Delta cannot overflow, and it is clamped back into range
    // before narrowing to Integer.
    SetPosition(Integer(std::clamp<Int64>(FPosition + Delta, FMin, FMax)));
}

void TTrackBar::Changed()
{
    Fire(OnChange);
}

void TTrackBar::SetFrequency(Integer Value)
{
    // A frequency of at least 1 keeps the tick loop in Ticks moving forward.
    FFrequency = std::max(Value, 1);
    Invalidate();
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value)
{
    if (FOrientation == Value)
        return;
    FOrientation = Value;
    // Swaps width and height so the bar keeps its shape when turned: 150x45 becomes 45x150.
    SetBounds(FLeft, FTop, FHeight, FWidth);
    Invalidate();
}

void TTrackBar::SetTickMarks(TTickMark Value)
{
    FTickMarks = Value;
    Invalidate();
}

void TTrackBar::SetTickStyle(TTickStyle Value)
{
    FTickStyle = Value;
    Invalidate();
}

void TTrackBar::SetTick(Integer Value)
{
    // Only values strictly inside the range are stored, because the ends are always ticks anyway;
    // duplicates are ignored.
    if (Value <= FMin || Value >= FMax || std::ranges::find(FManualTicks, Value) != FManualTicks.end())
        return;
    // Inserting at upper_bound keeps FManualTicks sorted.
    FManualTicks.insert(std::ranges::upper_bound(FManualTicks, Value), Value);
    Invalidate();
}

void TTrackBar::SetThumbLength(Integer Value)
{
    FThumbLength = std::max(Value, 4);
    Invalidate();
}

// Returns tick values in ascending order: Min, then the inner ticks, then Max unless Max equals
// Min. Returns nothing for tsNone.
std::vector<Integer> TTrackBar::Ticks() const
{
    std::vector<Integer> Result;
    if (FTickStyle == tsNone)
        return Result;
    Result.push_back(FMin);
    if (FTickStyle == tsManual) {
        for (Integer T : FManualTicks)
            if (T > FMin && T < FMax)
                Result.push_back(T);
    } else {
        // No more ticks than the bar has pixels, however wide the range.
        const Int64 Range = Int64(FMax) - FMin;
        const Int64 Pixels = std::max<Int64>(Vertical() ? FHeight : FWidth, 1);
        // The step is the frequency or the ceiling of range per pixel, whichever is larger. For
        // 0..10000 on 150 pixels, (10000+149)/150 = 67.
        const Int64 Step = std::max<Int64>(FFrequency, (Range + Pixels - 1) / Pixels);
        // V is Int64 so that adding Step near the top of the Integer range cannot wrap.
        for (Int64 V = Int64(FMin) + Step; V < FMax; V += Step)
            Result.push_back(Integer(V));
    }
    if (FMax != FMin)
        Result.push_back(FMax);
    return Result;
}

Integer TTrackBar::Margin() const
{
    // Half the thumb's width along the bar plus the inset, so the thumb stays inside at both ends.
    // A thumb length of 20 gives (10+1)/2 + 2 = 7.
    return (FThumbLength / 2 + 1) / 2 + ThumbInset;
}

TRect TTrackBar::Oriented(const TRect& R) const
{
    // Swaps x and y for a vertical bar. Applying it twice gives back the original rectangle.
    return Vertical() ? Rect(R.Top, R.Left, R.Bottom, R.Right) : R;
}

Integer TTrackBar::ValueToPixel(Integer Value)
{
    // Span is the pixel distance between the thumb centres at Min and at Max. With length 150 and
    // margin 7, Span is 135, so value 5 of 0..10 lands at 7 + 5*135/10 = 74.
    const Integer M = Margin(), Span = std::max(Length() - 2 * M - 1, 0);
    // An empty range puts the thumb at the start.
    if (FMax == FMin)
        return M;
    return M + Integer((Int64(std::clamp(Value, FMin, FMax)) - FMin) * Span / (Int64(FMax) - FMin));
}

Integer TTrackBar::PixelToValue(Integer Pixel)
{
    // Span is at least 1 to avoid division by zero. Adding Span/2 rounds to the nearest value:
    // pixel 74 gives (67*10+67)/135 = 5.
    const Integer M = Margin(), Span = std::max(Length() - 2 * M - 1, 1);
    const Int64 Range = Int64(FMax) - FMin;
    const Int64 Offset = std::clamp<Int64>(Pixel - M, 0, Span);
    return Integer(FMin + (Offset * Range + Span / 2) / Span);
}

TRect TTrackBar::ThumbRect()
{
    // Leaves room across the bar for ticks on the top or left side, unless ticks go only on the
    // bottom or right, or no ticks are drawn.
    const Integer Across =
        (FTickMarks == tmBottomRight || FTickStyle == tsNone ? 0 : TickGap + TickLength) + ThumbInset;
    const Integer Half = (FThumbLength / 2 + 1) / 2, At = ValueToPixel(FPosition);
    // The thumb is 2*Half+1 pixels along the bar, centred on the position's pixel, and
    // FThumbLength pixels across.
    return Oriented(Rect(At - Half, Across, At + Half + 1, Across + FThumbLength));
}

TRect TTrackBar::ChannelRect()
{
    // Turning the thumb rectangle back gives horizontal coordinates. The channel is 4 pixels
    // thick, centred across on the thumb, and reaches 2 pixels past each margin.
    const TRect Thumb = Oriented(ThumbRect());
    const Integer Middle = (Thumb.Top + Thumb.Bottom) / 2;
    return Oriented(Rect(Margin() - 2, Middle - 2, Length() - Margin() + 2, Middle + 2));
}

void TTrackBar::DrawTics(TCanvas* Canvas)
{
    // Ticks are placed just outside the thumb's edges across the bar, worked out in horizontal
    // coordinates and then turned.
    const TRect Thumb = Oriented(ThumbRect());
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(clBtnText);
    for (Integer V : Ticks()) {
        const Integer At = ValueToPixel(V);
        // tmTopLeft draws only the upper or left ticks, tmBottomRight only the lower or right
        // ones, and any other value draws both.
        if (FTickMarks != tmTopLeft)
            Canvas->FillRect(Oriented(Rect(At, Thumb.Bottom + TickGap, At + 1, Thumb.Bottom + TickGap + TickLength)));
        if (FTickMarks != tmBottomRight)
            Canvas->FillRect(Oriented(Rect(At, Thumb.Top - TickGap - TickLength, At + 1, Thumb.Top - TickGap)));
    }
}

void TTrackBar::DrawChannel(TCanvas* Canvas, const TRect& R)
{
    TRect Box = R;
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(clWindow);
    Canvas->FillRect(Box);
    Frame3D(Canvas, Box, clBtnShadow, clBtnHighlight, 1);
}

void TTrackBar::DrawThumb(TCanvas* Canvas, const TRect& R)
{
    TRect Box = R;
    Canvas->Brush()->SetStyle(bsSolid);
    // The thumb face darkens while it is being dragged.
    Canvas->Brush()->SetColor(FDragging ? clBtnShadow : clBtnFace);
    Canvas->FillRect(Box);
    Frame3D(Canvas, Box, clBtnHighlight, clBtnText, 1);
}

// Builds an NMCUSTOMDRAW for one stage and item and sends it to this control's own CN_NOTIFY
// handling. It returns that handling's CDRF flags.
LRESULT TTrackBar::CustomDraw(DWORD Stage, UINT_PTR Item, const TRect& R)
{
    NMCUSTOMDRAW Draw;
    // hwndFrom stays null when no window handle exists yet.
    Draw.hdr.hwndFrom = HandleAllocated() ? Handle() : nullptr;
    Draw.hdr.code = NM_CUSTOMDRAW;
    Draw.dwDrawStage = Stage;
    Draw.hdc = static_cast<TControlCanvas*>(Canvas())->Handle();
    Draw.rc = { R.Left, R.Top, R.Right, R.Bottom };
    Draw.dwItemSpec = Item;
    Draw.uItemState = Focused() ? CDIS_FOCUS : 0;
    return Perform(CN_NOTIFY, 0, LPARAM(&Draw));
}

void TTrackBar::Paint()
{
    TCanvas* C = Canvas();
    const TRect Client = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FColor);
    C->FillRect(Client);
    // A custom-draw handler may free the control, so Watch is checked after each CustomDraw before
    // members are touched.
    TLifeWatch Watch(FLife);
    const LRESULT Pre = CustomDraw(CDDS_PREPAINT, 0, Client);
    // CDRF_SKIPDEFAULT at prepaint leaves only the background that was already filled.
    if (Watch.Freed() || (Pre & CDRF_SKIPDEFAULT))
        return;
    // Each item is offered to the custom drawing when it asked for items;
    // what it answers with CDRF_SKIPDEFAULT it drew itself.
    auto Stage = [&](UINT_PTR Item, const TRect& R) {
        // True means the default drawing should run: either items were not asked for, or the
        // handler did not take this item.
        return !(Pre & CDRF_NOTIFYITEMDRAW) || !(CustomDraw(CDDS_ITEMPREPAINT, Item, R) & CDRF_SKIPDEFAULT);
    };
    if (Stage(TBCD_TICS, Client) && !Watch.Freed())
        DrawTics(C);
    if (Watch.Freed())
        return;
    const TRect Channel = ChannelRect();
    if (Stage(TBCD_CHANNEL, Channel) && !Watch.Freed())
        DrawChannel(C, Channel);
    if (Watch.Freed())
        return;
    const TRect Thumb = ThumbRect();
    if (Stage(TBCD_THUMB, Thumb) && !Watch.Freed())
        DrawThumb(C, Thumb);
    if (!Watch.Freed() && Focused())
        DrawFocusFrame(C, Client);
}

void TTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    // Focusing can run handlers that free the control, which is why Watch is checked right after.
    if (Button == mbLeft && CanFocus() && !Focused())
        SetFocus();
    if (Watch.Freed())
        return;
    if (Button == mbLeft) {
        const TPoint P { X, Y };
        if (InRect(ThumbRect(), P)) {
            FDragging = true;
            // Remembers where on the thumb it was grabbed, so the thumb does not jump to centre
            // itself under the cursor on the first move.
            FDragOffset = Along(P) - ValueToPixel(FPosition);
            Invalidate();
        } else
            StepBy(Along(P) < ValueToPixel(FPosition) ? -FPageSize : FPageSize);
    }
    if (!Watch.Freed())
        inherited::MouseDown(Button, Shift, X, Y);
}

void TTrackBar::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    // Subtracting the grab offset turns the cursor into the thumb centre before converting it to a
    // value.
    if (FDragging)
        SetPosition(PixelToValue(Along({ X, Y }) - FDragOffset));
    if (!Watch.Freed())
        inherited::MouseMove(Shift, X, Y);
}

void TTrackBar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    // Ends the drag and repaints the thumb in its normal colour.
    if (Button == mbLeft && FDragging) {
        FDragging = false;
        Invalidate();
    }
    inherited::MouseUp(Button, Shift, X, Y);
}

bool TTrackBar::WantsKey(Word Key)
{
    // Claims the arrow keys so they move the bar instead of moving focus.
    return Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN || inherited::WantsKey(Key);
}

void TTrackBar::KeyDown(Word& Key, TShiftState Shift)
{
    TLifeWatch Watch(FLife);
    // The inherited handler runs first and may free the control.
    inherited::KeyDown(Key, Shift);
    if (Watch.Freed())
        return;
    switch (Key) {
    case VK_LEFT:
    // Left and Up lower the value; Right and Down raise it.
    case VK_UP: StepBy(-FLineSize); break;
    case VK_RIGHT:
    case VK_DOWN: StepBy(FLineSize); break;
    case VK_PRIOR: StepBy(-FPageSize); break;
    case VK_NEXT: StepBy(FPageSize); break;
    case VK_HOME: SetPosition(FMin); break;
    case VK_END: SetPosition(FMax); break;
    default: break;
    }
}
