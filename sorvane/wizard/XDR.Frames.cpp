/*
 * Binds each page frame to the engine current on the creating thread, and scales it from 96 dots
 * per inch. TXDRFrameEngineScope saves the thread's previous engine and puts it back when it ends,
 * so scopes nest; InitFrame reads the engine during construction, so a frame made outside any
 * scope gets null. Padding is kept at 96 dpi and scaled at each alignment.
 */
#include "sorvane/wizard/XDR.Frames.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XMedia.VCL.h"
#include "platform/vcl/Forms.h"
#include "platform/gdi/Canvas.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Metrics.h"
#include <algorithm>

X_REGISTER_CLASS(TXCustomDRFrame)

namespace {
// Per thread, so a scope opened on one thread never hands its engine to frames built on another;
// null outside every scope.
thread_local TXDREngine* CreationEngine = nullptr;
}

TXDRFrameEngineScope::TXDRFrameEngineScope(TXDREngine* Engine)
    : FOuter(CreationEngine)
{
    CreationEngine = Engine;
}

TXDRFrameEngineScope::~TXDRFrameEngineScope()
{
    // Restoring the outer engine lets scopes nest: when an inner scope ends, frames made
    // afterwards get the outer scope's engine again.
    CreationEngine = FOuter;
}

TXDREngine* TXDRFrameEngineScope::Current()
{
    return CreationEngine;
}

void TXCustomDRFrame::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetBounds(0, 0, 624, 356);
    SetPadding(8, 12, 8, 8);
}

void TXCustomDRFrame::SetPadding(Integer Left, Integer Top, Integer Right, Integer Bottom)
{
    FPadding = Rect(Left, Top, Right, Bottom);
    Realign();
}

TRect TXCustomDRFrame::Padded(TRect Rect) const
{
    const Integer Ppi = Screen->PixelsPerInch();
    // At 144 dpi the default padding of 8 and 12 becomes 12 and 18 pixels.
    Rect.Left += MulDiv(FPadding.Left, Ppi, 96);
    Rect.Top += MulDiv(FPadding.Top, Ppi, 96);
    Rect.Right -= MulDiv(FPadding.Right, Ppi, 96);
    Rect.Bottom -= MulDiv(FPadding.Bottom, Ppi, 96);
    return Rect;
}

void TXCustomDRFrame::AlignControls(TControl* AControl, TRect& Rect)
{
    // The rectangle shrinks before the inherited alignment, so aligned children stay inside the
    // padding.
    Rect = Padded(Rect);
    inherited::AlignControls(AControl, Rect);
}

TRect TXCustomDRFrame::ContentRect()
{
    return Padded(ClientRect());
}

void TXCustomDRFrame::InitFrame()
{
    inherited::InitFrame();
    // Read once, while the frame is made; a later scope does not change it.
    FEngine = TXDRFrameEngineScope::Current();
}

void TXCustomDRFrame::AfterConstruction()
{
    inherited::AfterConstruction();
    if (!ComponentState().Contains(csDesigning))
        ScaleBy(Screen->PixelsPerInch(), 96);
}

Integer WrappedHeight(TCustomLabel* Label, Integer Width)
{
    TOwnedPtr<TCanvas> Measure(MakeOwned<TCanvas>());
    Measure->SetFont(Label->Font());
    TRect R { 0, 0, Width, 0 };
    // DT_CALCRECT only measures, growing R's bottom from 0 to the height of the wrapped text.
    Measure->DrawText(Label->Caption(), R, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    return R.Height();
}

Integer CaptionedBoxWidth(TControl* Box)
{
    return CheckBoxWidth(Box->Caption(), Box->Font());
}
