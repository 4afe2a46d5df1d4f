// The caption bar of tool windows: the dialog caption bar with two more
// glyph groups for the caller's glyphs, buttons with captions
// ("CapButtonGroup", 70 x 20) and tool glyphs ("CapToolGroup", 20 x 20).
#pragma once
#include "framework/forms/XCapDialogAFr.h"

class TXCapToolA : public TXCapDialogA {
    X_CLASS(TXCapToolA, TXCapDialogA)
public:
    void CreateButtons() override;

    TXGlyphGroup* BtnGroup() const { return FBtnGroup; }
    TXGlyphGroup* ToolBtnGroup() const { return FToolBtnGroup; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TXGlyphGroup* FBtnGroup = nullptr;
    TXGlyphGroup* FToolBtnGroup = nullptr;
};
