/*
 * Builds the dark dialog skin module, plus a skin object holding its form looks and glyph groups,
 * when the unit starts, and frees both when it ends. Create first makes the two form looks and
 * three picture boxes, then the groups that index into them. The caption tool group and the glyph
 * group share the square button pictures as backgrounds and the tool pictures as glyphs. The
 * caption button group draws on the square button pictures. The system group uses the system
 * pictures in every state. The module owns every part, and the skin is given pointers to six of
 * them.
 */
#include "lumeno/skins/xskFormObsidianD.h"
#include "framework/forms/XForms.h"
#include "framework/graphics/XImageCtrls.h"
#include "framework/graphics/XSkin.Pictures.h"
#include "framework/graphics/XSkin.h"
#include "platform/rtl/Units.h"

X_REGISTER_CLASS(TxskFormObsidian)

namespace {

TxskFormObsidian* GModule = nullptr;
XSkin::TXSkin* GDialogSkin = nullptr;

// The translucent dark form look; Caption names the caption bar class.
void SetDarkForm(TXFormSkinData* Form, const String& Name, const String& Caption, Word Top)
{
    Form->SetName(Name);
    Form->SetPaintType(ptSkin);
    Form->SetCaptionClassName(Caption);
    Form->SetAlphaStyle(true);
    Form->AlphaColor()->SetcolOff(clBlack);
    Form->AlphaColor()->SetcolOn(clBlack);
    Form->AlphaColor()->SetAlpha(128);
    Form->Color()->SetcolOff(0x282828);
    Form->Color()->SetcolOn(0x282828);
    Form->Color()->SetAlpha(220);
    Form->CaptionColor()->SetcolOff(clSilver);
    Form->CaptionColor()->SetcolOn(clWhite);
    Form->Border()->SetLeft(2);
    Form->Border()->SetRight(2);
    Form->Border()->SetBottom(2);
    // Top is 0 for the captioned Form and 2 for PopForm, which names no caption class.
    Form->Border()->SetTop(Top);
    // Made in code: finished as a loaded module's would be (the borders
    // go to the screen's DPI).
    Form->Loaded();
}

void InitFormObsidian()
{
    // The caption bar classes are registered with their own unit, so a
    // form skin's CaptionClassName finds them by name.
    GDialogSkin = New<XSkin::TXSkin>(nullptr);
    GModule = New<TxskFormObsidian>(nullptr);
    // Form, PopForm, the three caption groups and GlyphGroup are handed to the dialog skin.
    for (TXSkinData* Data : std::initializer_list<TXSkinData*> { GModule->Form(), GModule->PopForm(),
             GModule->CapSysGroup(), GModule->CapToolGroup(), GModule->CapButtonGroup(), GModule->GlyphGroup() })
        GDialogSkin->AddSkinData(Data);
}

void DoneFormObsidian()
{
    // Freeing the skin takes it out of the skin list.
    FreeAndNil(GDialogSkin);
    FreeAndNil(GModule);
}

}

X_UNIT(xskFormObsidianD, "xskFormObsidianD", ({ "xskTocD", "XSkin" }), &InitFormObsidian, &DoneFormObsidian)

TXSkinImagesBox* NewSquareButtonImages(TComponent* Owner)
{
    return NewSkinPicturesBox(Owner, u"GroupImages", u"SqBtn");
}

void SetToolGroupIndexes(TXLayerGlyphGroupSkinData* Group, bool Region)
{
    // Picture index per paint state in the square button box: hot 0, off 1, on 2, mix 3, hot-on 4,
    // hot-mix 5. Pressed and focus reuse off's picture, and the disabled states reuse on's and
    // mix's.
    const std::pair<TXPaintState, Integer> Indexes[] = {
        { cstDis, 1 },
        { cstHot, 0 },
        { cstOff, 1 },
        { cstOn, 2 },
        { cstMix, 3 },
        { cstPress, 1 },
        { cstFocus, 1 },
        { cstDisOn, 2 },
        { cstHotOn, 4 },
        { cstFocusOn, 2 },
        { cstDisMix, 3 },
        { cstHotMix, 5 },
    };
    Group->SetPaintType(ptSkin);
    for (const auto& I : Indexes)
        Group->ImageData()->SetImageIndex(I.first, I.second);
    // 6 is the region picture; -1 gives the group no region.
    Group->ImageData()->SetimgRgn(Region ? 6 : -1);
}

void TxskFormObsidian::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetName(u"xskFormObsidian");
    FForm = New<TXFormSkinData>(this);
    SetDarkForm(FForm, u"Form", u"TXCapDialogA", 0);
    FPopForm = New<TXFormSkinData>(this);
    SetDarkForm(FPopForm, u"PopForm", String(), 2);

    FGroupImages = NewSquareButtonImages(this);
    FToolImages = NewSkinPicturesBox(this, u"ToolImages", u"Tool");
    FSysOffImages = NewSkinPicturesBox(this, u"SysOffImages", u"Sys");

    FCapButtonGroup = New<TXLayerGlyphButtonGroupSkinData>(this);
    FCapButtonGroup->SetName(u"CapButtonGroup");
    FCapButtonGroup->SetPaintType(ptSkin);
    FCapButtonGroup->ImageData()->SetImages(FGroupImages);
    // Covers every state whose value lies from cstDis to cstHotMix. The three hot states use
    // picture 3 and all the others use 2. Disabled states get silver text and the rest white.
    for (Integer S = cstDis; S <= cstHotMix; ++S) {
        const auto State = TXPaintState(S);
        const bool Hot = State == cstHot || State == cstHotOn || State == cstHotMix;
        FCapButtonGroup->ImageData()->SetImageIndex(State, Hot ? 3 : 2);
        const bool Disabled = State == cstDis || State == cstDisOn || State == cstDisMix;
        FCapButtonGroup->TextColor()->SetColors(State, Disabled ? clSilver : clWhite);
    }

    FCapToolGroup = New<TXLayerGlyphGroupSkinData>(this);
    FCapToolGroup->SetName(u"CapToolGroup");
    SetToolGroupIndexes(FCapToolGroup, true);
    FCapToolGroup->ImageData()->SetImages(FGroupImages);
    FCapToolGroup->ImageData()->SetGlyphImages(FToolImages);

    FCapSysGroup = New<TXGlyphGroupSkinData>(this);
    FCapSysGroup->SetName(u"CapSysGroup");
    FCapSysGroup->SetPaintType(ptSkin);
    // The same system picture box serves every state, so the system glyphs do not change with
    // hover or press.
    for (Integer S = cstDis; S <= cstHotMix; ++S)
        FCapSysGroup->ImageData()->SetImages(TXPaintState(S), FSysOffImages);

    FGlyphGroup = New<TXLayerGlyphGroupSkinData>(this);
    FGlyphGroup->SetName(u"GlyphGroup");
    SetToolGroupIndexes(FGlyphGroup, false);
    FGlyphGroup->ImageData()->SetImages(FGroupImages);
    FGlyphGroup->ImageData()->SetGlyphImages(FToolImages);
}

TxskFormObsidian* xskFormObsidian()
{
    return GModule;
}

XSkin::TXSkin* DialogSkin()
{
    return GDialogSkin;
}
