/*
 * Builds the application skin's layered glyph group. Unit initialisation makes one TxskWindows,
 * whose Create makes square button images and a ToolImages box. The glyph group uses the square
 * images as its images and ToolImages as its glyph images. The group is then added to the
 * application skin, and finalisation frees the instance.
 */
#include "lumeno/skins/xskWindowsD.h"
#include "framework/graphics/XImageCtrls.h"
#include "framework/graphics/XSkin.Pictures.h"
#include "framework/graphics/XSkin.h"
#include "lumeno/skins/xskFormObsidianD.h"
#include "platform/rtl/Units.h"

X_REGISTER_CLASS(TxskWindows)

namespace {

TxskWindows* GWindows = nullptr;

void InitWindows()
{
    GWindows = New<TxskWindows>(nullptr);
    // Added only after Create has filled in both image sets, so the skin gets a finished group.
    AppSkin()->AddSkinData(GWindows->GlyphGroup());
}

void DoneWindows()
{
    FreeAndNil(GWindows);
}

}

X_UNIT(xskWindowsD, "xskWindowsD", ({ "xskFormObsidianD", "XSkin" }), &InitWindows, &DoneWindows)

void TxskWindows::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetName(u"xskWindows");
    FGroupImages = NewSquareButtonImages(this);
    FToolImages = NewSkinPicturesBox(this, u"ToolImages", u"Tool");
    FGlyphGroup = New<TXLayerGlyphGroupSkinData>(this);
    FGlyphGroup->SetName(u"GlyphGroup");
    SetToolGroupIndexes(FGlyphGroup, false);
    FGlyphGroup->ImageData()->SetImages(FGroupImages);
    FGlyphGroup->ImageData()->SetGlyphImages(FToolImages);
}

TxskWindows* xskWindows()
{
    return GWindows;
}
