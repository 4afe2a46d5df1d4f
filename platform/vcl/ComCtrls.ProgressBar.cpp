/*
 * Keeps a progress bar's range and position consistent and paints it as a lowered frame with a
 * filled chunk or a walking marquee block. The setters clamp Position into Min..Max and repaint
 * only on a real change. SetStyle and SetMarqueeInterval go through UpdateMarquee, which keeps a
 * timer only in the marquee style. Each tick moves the block one pixel, Paint draws frame then
 * bar, and the style hook calls the same two paint methods.
 */
#include "platform/vcl/ComCtrls.ProgressBar.h"
#include "platform/vcl/ExtCtrls.h"
#include <algorithm>

X_REGISTER_CLASS(TProgressBar)
X_REGISTER_CLASS(TProgressBarStyleHook)

void TProgressBar::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FControlStyle.Include(csOpaque).Exclude(csSetCaption);
    FWidth = 150;
    FHeight = 17;
}

void TProgressBar::BeforeDestruction()
{
    // The timer's handler captures this, so the timer goes before the rest of the control is torn
    // down.
    FMarqueeTimer.reset();
    inherited::BeforeDestruction();
}

void TProgressBar::SetRange(Integer AMin, Integer AMax)
{
    // An inverted pair collapses to an empty range at AMin: SetRange(10, 5) stores 10..10.
    AMax = std::max(AMax, AMin);
    if (AMin == FMin && AMax == FMax)
        return;
    FMin = AMin;
    FMax = AMax;
    // Narrowing the range pulls Position inside it: 80 with a new range of 0..50 becomes 50.
    FPosition = std::clamp(FPosition, FMin, FMax);
    Invalidate();
}

void TProgressBar::SetPosition(Integer Value)
{
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition)
        return;
    FPosition = Value;
    Invalidate();
}

void TProgressBar::SetStyle(TProgressBarStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    FMarqueeOffset = 0;
    UpdateMarquee();
    Invalidate();
}

void TProgressBar::SetOrientation(TProgressBarOrientation Value)
{
    if (FOrientation == Value)
        return;
    FOrientation = Value;
    Invalidate();
}

void TProgressBar::SetMarqueeInterval(Integer Value)
{
    // Values below 1 become 1 ms, so the interval is never zero.
    FMarqueeInterval = std::max(Value, 1);
    UpdateMarquee();
}

void TProgressBar::UpdateMarquee()
{
    if (FStyle != pbstMarquee) {
        FMarqueeTimer.reset();
        return;
    }
    if (!FMarqueeTimer) {
        FMarqueeTimer = MakeOwned<TTimer>(nullptr);
        FMarqueeTimer->SetOnTimer([this](TObject* Sender) { MarqueeTick(Sender); });
    }
    FMarqueeTimer->SetInterval(Cardinal(FMarqueeInterval));
}

void TProgressBar::MarqueeTick(TObject*)
{
    if (!Showing())
        return;
    const TRect R = BarRect();
    const Integer Length = FOrientation == pbHorizontal ? R.Width() : R.Height();
    // The block leaves at one end and comes back at the other.
    const Integer Block = std::max(Length / 5, 1);
    // On a 100-pixel bar the block is 20 wide; after offset 99 it jumps to -19, and PaintBar clips
    // the negative part so the block slides back in from the start.
    FMarqueeOffset = FMarqueeOffset + 1 >= Length ? -Block + 1 : FMarqueeOffset + 1;
    Invalidate();
}

TRect TProgressBar::BarRect()
{
    const TRect R = ClientRect();
    // One pixel inside the frame on each side; the max keeps right and bottom from falling before
    // left and top on a client area under two pixels.
    return { R.Left + 1, R.Top + 1, std::max(R.Right - 1, R.Left + 1), std::max(R.Bottom - 1, R.Top + 1) };
}

void TProgressBar::PaintFrame(TCanvas* Canvas)
{
    TRect R = ClientRect();
    Frame3D(Canvas, R, clBtnShadow, clBtnHighlight, 1);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(clBtnFace);
    Canvas->FillRect(R);
}

void TProgressBar::PaintBar(TCanvas* Canvas)
{
    const TRect R = BarRect();
    const bool Horizontal = FOrientation == pbHorizontal;
    const Integer Length = Horizontal ? R.Width() : R.Height();
    Integer From = 0, To = 0; // along the bar, from its start
    if (FStyle == pbstMarquee) {
        From = std::max(FMarqueeOffset, 0);
        To = std::min(FMarqueeOffset + std::max(Length / 5, 1), Length);
    } else if (FMax > FMin) {
        // Int64 keeps Length times the span from overflowing: Length 148, range 0..100, Position
        // 25 gives 37 pixels. An empty range draws nothing.
        To = Integer(Int64(Length) * (Int64(FPosition) - FMin) / (Int64(FMax) - FMin));
    }
    if (To <= From)
        return;
    // A vertical bar fills from the bottom up.
    const TRect Chunk = Horizontal ? TRect { R.Left + From, R.Top, R.Left + To, R.Bottom }
                                   : TRect { R.Left, R.Bottom - To, R.Right, R.Bottom - From };
    StyleServices()->DrawElement(Canvas,
        StyleServices()->GetElementDetails(Horizontal ? teProgressChunk : teProgressChunkVert), Chunk);
}

void TProgressBar::Paint()
{
    PaintFrame(Canvas());
    PaintBar(Canvas());
}

TProgressBar* TProgressBarStyleHook::Bar() const
{
    // Null when the hooked control is no progress bar; the paint methods below then do nothing.
    return DynamicCast<TProgressBar>(FControl);
}

void TProgressBarStyleHook::PaintFrame(TCanvas* Canvas)
{
    if (TProgressBar* B = Bar())
        B->PaintFrame(Canvas);
}

void TProgressBarStyleHook::PaintBar(TCanvas* Canvas)
{
    if (TProgressBar* B = Bar())
        B->PaintBar(Canvas);
}
