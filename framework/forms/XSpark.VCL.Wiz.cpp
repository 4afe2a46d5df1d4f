/*
 * Builds the wizard header band. Create lays out a client-aligned image, a shadowed caption label
 * and a hidden progress bar on a 480 × 60 top panel. The background is drawn into a bitmap and
 * given to the image whenever the pictures, the size or the bar's visibility change. PlaceProgress
 * stretches the bar toward the panel's right margin before each rebuild.
 */
#include "framework/forms/XSpark.VCL.Wiz.h"
#include "platform/gdi/Bitmap.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "framework/graphics/XMedia.Resample.h"
#include "framework/core/XSpark.App.h"
#include <algorithm>

X_REGISTER_CLASS(TXWizTopPanel)

namespace {

TOwnedPtr<TPicture> PictureOf(TGraphic* Graphic)
{
    // Empty graphics count as none, so the panel keeps no picture for them.
    if (!Graphic || Graphic->Empty())
        return nullptr;
    TOwnedPtr<TPicture> Picture(New<TPicture>());
    Picture->SetGraphic(Graphic);
    return Picture;
}

}

void TXWizTopPanel::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetCaption(u"");
    SetBevelOuter(bvNone);
    SetBevelInner(bvNone);
    FSubImage = New<TImage>(this);
    FSubImage->SetParent(this);
    FSubImage->SetAlign(alClient);
    FSubLabel = New<TXEffectLabel>(this);
    FSubLabel->SetParent(this);
    FSubLabel->SetTransparent(true);
    FSubLabel->SetBounds(12, 16, 10, 10);
    FSubLabel->SetParentFont(false);
    FSubLabel->Font()->SetName(u"Verdana");
    FSubLabel->Font()->SetStyle(StyleBit(fsBold));
    FSubLabel->Font()->SetColor(clWhite);
    FSubLabel->Font()->SetHeight(-21);
    FSubLabel->SetShadowColor(clBlack);
    FSubLabel->SetShadowDistance(1);
    FSubProgress = New<TXProgressBar>(this);
    FSubProgress->SetParent(this);
    FSubProgress->SetBounds(220, 21, 150, 17);
    // A range of 0..1000 lets SetProgress move in steps of a thousandth.
    FSubProgress->SetRange(0, 1000);
    FSubProgress->SetVisible(false);
    // Only the size changes here; Left and Top stay.
    SetBounds(Left(), Top(), 480, 60);
    SetAlign(alTop);
}

void TXWizTopPanel::SetBandPictures(TGraphic* Tile, TGraphic* RightEdge)
{
    FTile = PictureOf(Tile);
    FRightEdge = PictureOf(RightEdge);
    PlaceProgress();
    BuildBackground();
}

void TXWizTopPanel::Resize()
{
    inherited::Resize();
    PlaceProgress();
    BuildBackground();
}

void TXWizTopPanel::SetShowProgress(bool Value)
{
    if (FSubProgress->Visible() == Value)
        return;
    FSubProgress->SetVisible(Value);
    BuildBackground();
}

void TXWizTopPanel::PlaceProgress()
{
    // Up to a margin before the band's right edge, as designed (a bar that
    // stopped before the right-edge picture was a sliver in a window of
    // the normal size).
    if (!FSubProgress)
        return;
    // Example: width 480, bar Left 220 and a margin of 8 at 96 DPI give 480 - 220 - 8 = 252. On a
    // narrow panel the width never goes below 0.
    FSubProgress->SetWidth(std::max(0, Width() - FSubProgress->Left() - ScaleToDPI(8)));
}

void TXWizTopPanel::BuildBackground()
{
    // With no pictures or a zero size, the image keeps its last background.
    if (!FSubImage || (!FTile && !FRightEdge) || Width() <= 0 || Height() <= 0)
        return;
    TOwnedPtr<TBitmap> Band(New<TBitmap>());
    Band->SetPixelFormat(pf32bit);
    Band->SetSize(Width(), Height());
    TCanvas* C = Band->Canvas();
    C->Brush()->SetColor(Color());
    // The panel colour fills whatever no picture covers.
    C->FillRect(Rect(0, 0, Width(), Height()));
    // Right to left: the right-edge picture at the right edge, the tile
    // repeated from its left edge to the band's.
    Integer Edge = Width();
    // The right-edge picture is skipped while the bar shows, but only when a tile exists to fill
    // its place.
    const bool BarShown = FSubProgress && FSubProgress->Visible() && FTile;
    if (FRightEdge && !BarShown) {
        const Integer W = std::max(1, ScaleToDPI(FRightEdge->Width()));
        StretchDrawResampled(C, Rect(Edge - W, 0, Edge, Height()), FRightEdge->Graphic(), XLanczosKernel());
        Edge -= W;
    }
    if (FTile) {
        const Integer W = std::max(1, ScaleToDPI(FTile->Width()));
        // Tiles are drawn from right to left, so the leftmost one may be cut. Example: Edge 250
        // and a tile 100 wide draw 150..250, 50..150, then -50..50.
        for (; Edge > 0; Edge -= W)
            StretchDrawResampled(C, Rect(Edge - W, 0, Edge, Height()), FTile->Graphic(), XLanczosKernel());
    }
    FSubImage->Picture()->SetGraphic(Band.get());
    FSubImage->PictureChanged();
}
