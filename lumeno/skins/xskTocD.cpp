/*
 * Builds the edition list's skin once per run. Unit initialisation makes one TxskToc, whose Create
 * sets up the two picture boxes and a glyph group that paints in the Windows style. The glyph
 * group is then registered with the application skin. Finalisation frees the instance, and xskToc
 * returns the pointer in between.
 */
#include "lumeno/skins/xskTocD.h"
#include "framework/graphics/XImageCtrls.h"
#include "framework/graphics/XSkin.Pictures.h"
#include "framework/graphics/XSkin.h"
#include "platform/rtl/Units.h"

X_REGISTER_CLASS(TxskToc)

namespace {

TxskToc* GToc = nullptr;

void InitToc()
{
    GToc = New<TxskToc>(nullptr);
    AppSkin()->AddSkinData(GToc->TocGlyphGroup());
}

void DoneToc()
{
    FreeAndNil(GToc);
}

}

X_UNIT(xskTocD, "xskTocD", ({ "XSkin" }), &InitToc, &DoneToc)

void TxskToc::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetName(u"xskToc");
    FBlueImages = NewSkinPicturesBox(this, u"BlueImages", u"TocBlue");
    FLBlueImages = NewSkinPicturesBox(this, u"LBlueImages", u"TocLBlue");
    FTocGlyphGroup = New<TXGlyphGroupSkinData>(this);
    FTocGlyphGroup->SetName(u"TocGlyphGroup");
    FTocGlyphGroup->SetPaintType(ptWindows);
    // The light look under the pointer and while pressed.
    for (Integer S = cstDis; S <= cstHotMix; ++S) {
        const auto State = TXPaintState(S);
        const bool Light = State == cstHot || State == cstPress;
        FTocGlyphGroup->ImageData()->SetImages(State, Light ? FLBlueImages : FBlueImages);
    }
}

TxskToc* xskToc()
{
    return GToc;
}
