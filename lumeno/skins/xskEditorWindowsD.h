// The editor's tool icons ("cut", "copy", "paste", "print", "bold",
// "italic", "underline", "strikeout", "color", "align_left",
// "align_center", "align_right", "bullets", "icon"; 46 x 46). The unit
// appends a copy of each to the application skin's glyph pictures
// (TxskWindows' ToolImages), so every "GlyphGroup" of the application
// skin finds them by name.
#pragma once
#include "platform/rtl/Component.h"

class TXSkinImagesBox;

class TxskEditorWindows : public TComponent {
    X_CLASS(TxskEditorWindows, TComponent)
public:
    void Create(TComponent* AOwner) override;

    TXSkinImagesBox* ToolImages() const { return FToolImages; }

private:
    TXSkinImagesBox* FToolImages = nullptr;
};

// The unit's instance; null outside its lifetime.
TxskEditorWindows* xskEditorWindows();
