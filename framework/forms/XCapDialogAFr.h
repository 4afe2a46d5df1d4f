// Caption bars with system buttons for skinned dialog forms: the caption
// frame with a glyph group "SysBtnGroup" (skin data "CapSysGroup") of the
// system menu, help, minimise, maximise and close glyphs. Only the close
// glyph shows at first; a caller that shows others arranges them again:
//
//     Form->Style()->SetCaptionFrameClass(TXCapDialogA::StaticClass());
//     auto* Bar = static_cast<TXCapDialogA*>(Form->CaptionFrame());
//     Bar->HelpBtn()->SetVisible(true);
//     Bar->ArrangeButtons();                  // help left of close
//
// The glyphs' Tags are the command frame's results: close 2 (Cancel; 1 on
// the "Close" variants), the others negative (the attached control answers
// them). The "M" variants show the move cursor over the bar.
#pragma once
#include "framework/forms/XCaptionFr.h"
#include "framework/graphics/XImageCtrls.h"

class TXCapDialogA : public TXCaptionFrame {
    X_CLASS(TXCapDialogA, TXCaptionFrame)
    X_DECLARE_MESSAGES(TXCapDialogA)
public:
    // The glyphs' Tags and click handler; the caption arranged.
    void Create(TComponent* AOwner) override;
    // 22 high at 96 dpi, with the glyph group and its glyphs.
    void CreateButtons() override;

    TXGlyphGroup* SysBtnGroup() const { return FSysBtnGroup; }
    TXGlyph* SysBtn() const { return FSysBtn; }
    TXGlyph* HelpBtn() const { return FHelpBtn; }
    TXGlyph* MiniBtn() const { return FMiniBtn; }
    TXGlyph* MaxiBtn() const { return FMaxiBtn; }
    TXGlyph* CloseBtn() const { return FCloseBtn; }

    // The caption and the visible glyphs placed; the push-button pass of
    // command frames does not apply (it would widen the glyphs and the
    // label to button width).
    void ArrangeButtons() override;
    // The label right of the system glyph (or at the left edge); the
    // visible glyphs among close, maximise, minimise and help packed to the
    // right edge in this order, 2 pixels apart at 96 dpi.
    virtual void ArrangeCaption();
    // Runs after ArrangeCaption; empty here.
    virtual void CaptionArranged() { }
    // The close glyph's click, when it shows.
    bool PressCloseBox() override;

    // The glyph groups look their skin data up in the new form.
    void SetParent(TWinControl* AParent) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void XMSkinChanged(TMessage& Message);
    // A glyph group of the bar, found in the form's skin by SkinName.
    TXGlyphGroup* AddGroup(const String& Name, const String& SkinName, Integer Width, Integer Height);
    // Every glyph group of the bar looks its skin data up again.
    void ApplyGroupSkins();

private:
    TXGlyphGroup* FSysBtnGroup = nullptr;
    TXGlyph* FSysBtn = nullptr;
    TXGlyph* FHelpBtn = nullptr;
    TXGlyph* FMiniBtn = nullptr;
    TXGlyph* FMaxiBtn = nullptr;
    TXGlyph* FCloseBtn = nullptr;

    TXGlyph* AddGlyph(const String& Name, const String& ImageName, Integer Width, Integer Height, bool Shown);
};

// The close glyph answers OK (1).
class TXCapCloseA : public TXCapDialogA {
    X_CLASS(TXCapCloseA, TXCapDialogA)
public:
    void Create(TComponent* AOwner) override;
};

// The bar and its label show the move cursor.
class TXCapDialogAM : public TXCapDialogA {
    X_CLASS(TXCapDialogAM, TXCapDialogA)
public:
    void Create(TComponent* AOwner) override;
};

class TXCapCloseAM : public TXCapCloseA {
    X_CLASS(TXCapCloseAM, TXCapCloseA)
public:
    void Create(TComponent* AOwner) override;
};
