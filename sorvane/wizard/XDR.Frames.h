// The base of the recovery wizard's page frames: a frame bound to the
// recovery engine it was made in, scaled to the screen. Page frames are
// made through NewDRFrame, so that their hooks already see the engine:
//
//     auto* Page = NewDRFrame<TXDRWelcomeFrm>(Application, Engine);
//     Page->Engine();    // Engine
#pragma once
#include "framework/forms/XSpark.VCL.Frames.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"

class TXDREngine;
// The page units name these controls only in their sources (their
// headers bring the class library's TImage, which tests name otherwise).
class TXContainedImage;
class TXGroupBox;
class TXImage;
class TXPanel;

class TXDRFrameEngineScope;
class TCustomLabel;

// The height Label's caption takes wrapped at Width, in the label's font.
Integer WrappedHeight(TCustomLabel* Label, Integer Width);
// The width a check box or radio button needs for its caption on one line:
// the box, its gap and the text.
Integer CaptionedBoxWidth(TControl* Box);

class TXCustomDRFrame : public TXCustomFrame {
    X_CLASS(TXCustomDRFrame, TXCustomFrame)
public:
    // 624 × 356 with the page padding.
    void Create(TComponent* AOwner) override;
    // Takes the engine the frame is being made in.
    void InitFrame() override;
    // Scales the frame from 96 dots per inch to the screen's.
    void AfterConstruction() override;

    TXDREngine* Engine() const { return FEngine; }
    // Room kept free inside the frame's edges at 96 dots per inch (8, 12,
    // 8, 8 at first).
    void SetPadding(Integer Left, Integer Top, Integer Right, Integer Bottom);

protected:
    void AlignControls(TControl* AControl, TRect& Rect) override;
    // The client area inside the padding.
    TRect ContentRect();

private:
    TRect Padded(TRect Rect) const;
    TRect FPadding {};
    friend class TXDRFrameEngineScope;
    TXDREngine* FEngine = nullptr; // the engine outlives its frames
};

// While it lives, frames made on this thread belong to Engine.
class TXDRFrameEngineScope {
public:
    explicit TXDRFrameEngineScope(TXDREngine* Engine);
    ~TXDRFrameEngineScope();
    TXDRFrameEngineScope(const TXDRFrameEngineScope&) = delete;
    TXDRFrameEngineScope& operator=(const TXDRFrameEngineScope&) = delete;
    static TXDREngine* Current();

private:
    TXDREngine* FOuter;
};

template<class T>
T* NewDRFrame(TComponent* Owner, TXDREngine* Engine)
{
    TXDRFrameEngineScope Scope(Engine);
    return New<T>(Owner);
}
