// The wizard's first page: the start picture and a few words about the
// program.
#pragma once
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "sorvane/wizard/XDR.Frames.h"

inline constexpr Cardinal wAboutTheProgram = 2164321584u;
inline constexpr Cardinal wAboutProgramText = 2181099373u;

class TXDRWelcomeFrm : public TXCustomDRFrame {
    X_CLASS(TXDRWelcomeFrm, TXCustomDRFrame)
public:
    void Create(TComponent* AOwner) override;
    // With an engine: the skin's "start" and "smiley" pictures; the group's
    // caption bold, its children in their own font.
    void AfterConstruction() override;
    void LanguageChanged() override;

    TXImage* StartImage() const { return FStartImage; }
    TXGroupBox* AboutGroupBox() const { return FAboutGroupBox; }
    TXImage* AboutImage() const { return FAboutImage; }
    TXLabel* AboutLabel() const { return FAboutLabel; }

protected:
    void AlignControls(TControl* AControl, TRect& Rect) override;

private:
    void FitStartImage();

    TXImage* FStartImage = nullptr;
    TXGroupBox* FAboutGroupBox = nullptr;
    TXImage* FAboutImage = nullptr;
    TXLabel* FAboutLabel = nullptr;
};
