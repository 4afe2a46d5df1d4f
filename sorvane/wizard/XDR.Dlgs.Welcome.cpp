#include "framework/core/XSpark.Lg.h"
#include "sorvane/wizard/XDR.Dlgs.Welcome.h"
#include "framework/core/XSpark.App.h"
#include "framework/graphics/XSpark.Skin.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "framework/graphics/XSpark.VCL.h"
#include <algorithm>

X_REGISTER_CLASS(TXDRWelcomeFrm)

void TXDRWelcomeFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FAboutGroupBox = New<TXGroupBox>(this);
    FAboutGroupBox->SetName(u"AboutGroupBox");
    FAboutGroupBox->SetFrameStyle(xfsGroupBox);
    FAboutGroupBox->SetCaption(u"About the Program");
    FAboutGroupBox->SetBounds(8, 12, 608, 88);
    FAboutGroupBox->SetAlign(alTop);
    FAboutGroupBox->SetParent(this);
    FAboutImage = New<TXImage>(this);
    FAboutImage->SetName(u"AboutImage");
    FAboutImage->SetBounds(16, 30, 32, 32);
    FAboutImage->SetPosition(ipStretch);
    FAboutImage->SetParent(FAboutGroupBox);
    FAboutLabel = New<TXLabel>(this);
    FAboutLabel->SetName(u"AboutLabel");
    FAboutLabel->SetAutoSize(false);
    FAboutLabel->SetBounds(60, 27, 532, 50);
    FAboutLabel->SetAnchors({ akLeft, akTop, akRight });
    FAboutLabel->SetWordWrap(true);
    FAboutLabel->SetParent(FAboutGroupBox);
    FStartImage = New<TXImage>(this);
    FStartImage->SetName(u"StartImage");
    FStartImage->SetBounds(112, 104, 400, 200);
    FStartImage->SetPosition(ipStretch);
    FStartImage->SetResample(true);
    FStartImage->SetBevelStyle(bvNone);
    FStartImage->SetAnchors({ akLeft, akBottom });
    FStartImage->SetParent(this);
}

void TXDRWelcomeFrm::AfterConstruction()
{
    inherited::AfterConstruction();
    if (!Engine())
        return;
    TXImagesBox* Box = SkinImagesBox(u"ImagesBox");
    FStartImage->AssignImageItem(static_cast<TXImageItem*>(Box->Images()->FindByName(u"start")));
    FAboutImage->AssignImageItem(static_cast<TXImageItem*>(Box->Images()->FindByName(u"smiley")));
    // Only the group's caption is bold: its children keep a font of their own.
    FAboutGroupBox->SetParentFont(false);
    FAboutGroupBox->Font()->Assign(SharedFonts(0));
    SetChildrenBoolProperty(FAboutGroupBox, u"ParentFont", false);
    FAboutGroupBox->Font()->SetStyle(FAboutGroupBox->Font()->Style() | StyleBit(fsBold));
    FAboutGroupBox->SetHeight(ScaleToDPI(88));
    FAboutLabel->SetHeight(FAboutGroupBox->Height() - FAboutLabel->Top() - 4);
}

void TXDRWelcomeFrm::AlignControls(TControl* AControl, TRect& Rect)
{
    // After the anchors placed the picture: each time the page is laid out,
    // whether or not it was shown when it changed size.
    inherited::AlignControls(AControl, Rect);
    if (FStartImage) // laid out while created, before its controls
        FitStartImage();
}

void TXDRWelcomeFrm::FitStartImage()
{
    // The picture keeps its bottom where its anchor holds it and its
    // designed size while there is room; on a page shorter than designed
    // (a small screen at a large font) it shrinks, centred where it stood,
    // so as to stay below the group instead of covering it.
    const Integer Top = FAboutGroupBox->Top() + FAboutGroupBox->Height() + ScaleToDPI(4);
    const Integer Bottom = FStartImage->Top() + FStartImage->Height();
    const Integer Height = std::clamp(Bottom - Top, 0, ScaleToDPI(200));
    const Integer Width = ScaleToDPI(400) * Height / std::max(ScaleToDPI(200), 1);
    if (Width == FStartImage->Width() && Height == FStartImage->Height())
        return;
    const Integer Centre = FStartImage->Left() + FStartImage->Width() / 2;
    FStartImage->SetBounds(Centre - Width / 2, Bottom - Height, Width, Height);
}

void TXDRWelcomeFrm::LanguageChanged()
{
    FAboutGroupBox->SetCaption(LgWord(wAboutTheProgram));
    FAboutLabel->SetCaption(LgWord(wAboutProgramText));
}
