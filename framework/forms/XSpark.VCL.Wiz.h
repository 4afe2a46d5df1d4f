// The header band of a wizard window: a background built from a tile
// picture and a right-edge picture, the page caption in white with a
// shadow, and a progress bar (0..1000) beside it while an operation runs:
//
//     auto* Band = New<TXWizTopPanel>(Form);
//     Band->SetParent(Form);
//     Band->SetBandPictures(Tile, Top);
//     Band->SetPageCaption(u"Scanning...");
//     Band->SetShowProgress(true);
#pragma once
#include "framework/forms/XSpark.VCL.Indicators.h"
#include "platform/gdi/Picture.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "platform/vcl/ExtCtrls.h"

class TXWizTopPanel : public TCustomPanel {
    X_CLASS(TXWizTopPanel, TCustomPanel)
public:
    // 480 × 60, top-aligned, no caption and no bevels.
    void Create(TComponent* AOwner) override;

    String PageCaption() const { return FSubLabel->Caption(); }
    void SetPageCaption(const String& Value) { FSubLabel->SetCaption(Value); }
    bool ShowProgress() const { return FSubProgress->Visible(); }
    // The bar runs across the band's right part as designed: while it
    // shows, the band is the tile alone (the right-edge picture would show
    // cut by the bar).
    void SetShowProgress(bool Value);
    Integer Progress() const { return FSubProgress->Position(); }
    void SetProgress(Integer Value) { FSubProgress->SetPosition(Value); }

    TImage* SubImage() const { return FSubImage; }
    TXEffectLabel* SubLabel() const { return FSubLabel; }
    TXProgressBar* SubProgress() const { return FSubProgress; }

    // Copies of the band's pictures (null: none); the background is built
    // again.
    void SetBandPictures(TGraphic* Tile, TGraphic* RightEdge);
    TPicture* TilePicture() const { return FTile.get(); }
    TPicture* RightEdgePicture() const { return FRightEdge.get(); }

protected:
    void Resize() override;

private:
    TImage* FSubImage = nullptr;
    TXEffectLabel* FSubLabel = nullptr;
    TXProgressBar* FSubProgress = nullptr;
    TOwnedPtr<TPicture> FTile;
    TOwnedPtr<TPicture> FRightEdge;

    void BuildBackground();
    void PlaceProgress();
};
