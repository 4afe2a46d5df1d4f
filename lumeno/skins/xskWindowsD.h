// The application skin's "GlyphGroup": layered square buttons whose
// glyphs are ToolImages ("options", "text" and, once the editor module
// added them, the editor icons):
//
//     AppSkin()->FindSkinData(u"GlyphGroup", TXLayerGlyphGroupSkinData::StaticClass());
#pragma once
#include "platform/rtl/Component.h"

class TXSkinImagesBox;
class TXLayerGlyphGroupSkinData;

class TxskWindows : public TComponent {
    X_CLASS(TxskWindows, TComponent)
public:
    void Create(TComponent* AOwner) override;

    TXSkinImagesBox* GroupImages() const { return FGroupImages; }
    TXLayerGlyphGroupSkinData* GlyphGroup() const { return FGlyphGroup; }
    TXSkinImagesBox* ToolImages() const { return FToolImages; }

private:
    TXSkinImagesBox* FGroupImages = nullptr;
    TXLayerGlyphGroupSkinData* FGlyphGroup = nullptr;
    TXSkinImagesBox* FToolImages = nullptr;
};

// The unit's instance; null outside its lifetime.
TxskWindows* xskWindows();
