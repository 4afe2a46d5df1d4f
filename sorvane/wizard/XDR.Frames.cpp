#include "sorvane/wizard/XDR.Frames.h"
#include "framework/core/XSpark.Lg.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Metrics.h"

X_REGISTER_CLASS(TXCustomDRFrame)

namespace {
thread_local TXDREngine* CreationEngine = nullptr;
}

TXDRFrameEngineScope::TXDRFrameEngineScope(TXDREngine* Engine)
    : FOuter(CreationEngine)
{
    CreationEngine = Engine;
}

TXDRFrameEngineScope::~TXDRFrameEngineScope()
{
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

void TXCustomDRFrame::AlignControls(TControl* AControl, TRect& Rect)
{
    const Integer Ppi = Screen->PixelsPerInch();
    Rect.Left += MulDiv(FPadding.Left, Ppi, 96);
    Rect.Top += MulDiv(FPadding.Top, Ppi, 96);
    Rect.Right -= MulDiv(FPadding.Right, Ppi, 96);
    Rect.Bottom -= MulDiv(FPadding.Bottom, Ppi, 96);
    inherited::AlignControls(AControl, Rect);
}

void TXCustomDRFrame::InitFrame()
{
    inherited::InitFrame();
    FEngine = TXDRFrameEngineScope::Current();
}

void TXCustomDRFrame::AfterConstruction()
{
    inherited::AfterConstruction();
    if (!ComponentState().Contains(csDesigning))
        ScaleBy(Screen->PixelsPerInch(), 96);
}
