// The dialog skin: a translucent dark look ($282828 at alpha 220 over a
// black companion at 128) with the caption bar TXCapDialogA, its system,
// tool and button glyph groups and the square button pictures. The unit
// makes the skin (unnamed) and the module; the data module TData
// registers the skin as "Skin", and forms whose style names "Skin" take
// their look from it:
//
//     XSkin::TXSkin::RegisterAs(DialogSkin(), u"Skin");
#pragma once
#include "platform/rtl/Component.h"

class TXSkinImagesBox;
class TXFormSkinData;
class TXGlyphGroupSkinData;
class TXLayerGlyphGroupSkinData;
class TXLayerGlyphButtonGroupSkinData;
namespace XSkin {
class TXSkin;
}

class TxskFormObsidian : public TComponent {
    X_CLASS(TxskFormObsidian, TComponent)
public:
    void Create(TComponent* AOwner) override;

    TXFormSkinData* Form() const { return FForm; }
    TXFormSkinData* PopForm() const { return FPopForm; }
    TXSkinImagesBox* GroupImages() const { return FGroupImages; }
    TXLayerGlyphButtonGroupSkinData* CapButtonGroup() const { return FCapButtonGroup; }
    TXLayerGlyphGroupSkinData* CapToolGroup() const { return FCapToolGroup; }
    TXSkinImagesBox* ToolImages() const { return FToolImages; }
    TXGlyphGroupSkinData* CapSysGroup() const { return FCapSysGroup; }
    TXSkinImagesBox* SysOffImages() const { return FSysOffImages; }
    TXLayerGlyphGroupSkinData* GlyphGroup() const { return FGlyphGroup; }

private:
    TXFormSkinData* FForm = nullptr;
    TXFormSkinData* FPopForm = nullptr;
    TXSkinImagesBox* FGroupImages = nullptr;
    TXLayerGlyphButtonGroupSkinData* FCapButtonGroup = nullptr;
    TXLayerGlyphGroupSkinData* FCapToolGroup = nullptr;
    TXSkinImagesBox* FToolImages = nullptr;
    TXGlyphGroupSkinData* FCapSysGroup = nullptr;
    TXSkinImagesBox* FSysOffImages = nullptr;
    TXLayerGlyphGroupSkinData* FGlyphGroup = nullptr;
};

// The unit's module and dialog skin; null outside its lifetime.
TxskFormObsidian* xskFormObsidian();
XSkin::TXSkin* DialogSkin();

// The square buttons' pictures ("Hot_SqBtn" ... "Mask_SqBtn") into a new
// box of Owner; the picture index of each state of a layered tool group
// (the region picture too, when Region) and of a layered button group.
TXSkinImagesBox* NewSquareButtonImages(TComponent* Owner);
void SetToolGroupIndexes(TXLayerGlyphGroupSkinData* Group, bool Region);
