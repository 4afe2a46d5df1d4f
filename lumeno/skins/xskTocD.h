// The skin of the edition list: its button pictures in a normal and a
// light look and the glyph group "TocGlyphGroup" that paints with them,
// listed in the application skin. One instance lives from the unit's
// initialisation to its finalisation:
//
//     AppSkin()->FindSkinData(u"TocGlyphGroup", TXGlyphGroupSkinData::StaticClass());
#pragma once
#include "platform/rtl/Component.h"

class TXSkinImagesBox;
class TXGlyphGroupSkinData;

class TxskToc : public TComponent {
    X_CLASS(TxskToc, TComponent)
public:
    void Create(TComponent* AOwner) override;

    TXSkinImagesBox* BlueImages() const { return FBlueImages; }
    TXSkinImagesBox* LBlueImages() const { return FLBlueImages; }
    TXGlyphGroupSkinData* TocGlyphGroup() const { return FTocGlyphGroup; }

private:
    TXSkinImagesBox* FBlueImages = nullptr;
    TXSkinImagesBox* FLBlueImages = nullptr;
    TXGlyphGroupSkinData* FTocGlyphGroup = nullptr;
};

// The unit's instance; null outside its lifetime.
TxskToc* xskToc();
