// The editor's tool-bar actions: each works on one rich edit, its Control,
// or without one on whichever rich edit has the focus, and only while it
// has the focus.
//
//     auto* Bold = New<TactXREBold>(Form);
//     Bold->SetActionList(Actions);     // Ctrl+B, a button, a menu item...
#pragma once
#include "framework/forms/XSpark.VCL.RichEdit.h"
#include "platform/vcl/ActnList.h"

// Subclasses override only Run and CanRun; the TAction target methods find the rich edit and call
// them.
class TXRichEditAction : public TAction {
    X_CLASS(TXRichEditAction, TAction)
public:
    TXCustomRichEdit* Control() const { return FControl; }
    void SetControl(TXCustomRichEdit* Value);

    bool HandlesTarget(TObject* Target) override;
    void UpdateTarget(TObject* Target) override;
    void ExecuteTarget(TObject* Target) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // What the action does to Edit, and whether it can now.
    virtual void Run(TXCustomRichEdit* Edit) { }
    // The base answer is true, so an action that overrides nothing here is enabled whenever it has
    // a target.
    virtual bool CanRun(TXCustomRichEdit* Edit) { return true; }

private:
    TXCustomRichEdit* FControl = nullptr;
};

// With no CanRun of its own, Select All keeps the base answer and works on read-only edits too.
class TactXRESelectAll : public TXRichEditAction {
    X_CLASS(TactXRESelectAll, TXRichEditAction)
protected:
    void Run(TXCustomRichEdit* Edit) override;
};

// Actions that change the text: enabled while the edit is not read-only.
class TactXRECanEdit : public TXRichEditAction {
    X_CLASS(TactXRECanEdit, TXRichEditAction)
protected:
    bool CanRun(TXCustomRichEdit* Edit) override;
};

// One Run serves all four font styles; each subclass supplies only which style through Style.
class TactXREStyle : public TactXRECanEdit {
    X_CLASS(TactXREStyle, TactXRECanEdit)
protected:
    // Pure virtual, so only the four concrete style actions can be created.
    virtual TFontStyle Style() const = 0;
    void Run(TXCustomRichEdit* Edit) override;
};

class TactXREBold : public TactXREStyle {
    X_CLASS(TactXREBold, TactXREStyle)
protected:
    TFontStyle Style() const override { return fsBold; }
};

class TactXREItalic : public TactXREStyle {
    X_CLASS(TactXREItalic, TactXREStyle)
protected:
    TFontStyle Style() const override { return fsItalic; }
};

class TactXREUnderline : public TactXREStyle {
    X_CLASS(TactXREUnderline, TactXREStyle)
protected:
    TFontStyle Style() const override { return fsUnderline; }
};

class TactXREStrikeOut : public TactXREStyle {
    X_CLASS(TactXREStrikeOut, TactXREStyle)
protected:
    TFontStyle Style() const override { return fsStrikeOut; }
};

// One Run serves the three alignments; each subclass supplies only which alignment.
class TactXREAlign : public TactXRECanEdit {
    X_CLASS(TactXREAlign, TactXRECanEdit)
protected:
    virtual TAlignment Alignment() const = 0;
    void Run(TXCustomRichEdit* Edit) override;
};

class TactXREAlignLeft : public TactXREAlign {
    X_CLASS(TactXREAlignLeft, TactXREAlign)
protected:
    TAlignment Alignment() const override { return taLeftJustify; }
};

class TactXREAlignCenter : public TactXREAlign {
    X_CLASS(TactXREAlignCenter, TactXREAlign)
protected:
    TAlignment Alignment() const override { return taCenter; }
};

class TactXREAlignRight : public TactXREAlign {
    X_CLASS(TactXREAlignRight, TactXREAlign)
protected:
    TAlignment Alignment() const override { return taRightJustify; }
};

class TactXREBullets : public TactXRECanEdit {
    X_CLASS(TactXREBullets, TactXRECanEdit)
protected:
    void Run(TXCustomRichEdit* Edit) override;
};

// Derives from the base, not TactXRECanEdit, and decides its enabled state in its own CanRun.
class TactXREUndo : public TXRichEditAction {
    X_CLASS(TactXREUndo, TXRichEditAction)
protected:
    void Run(TXCustomRichEdit* Edit) override;
    bool CanRun(TXCustomRichEdit* Edit) override;
};

class TactXRECopy : public TXRichEditAction {
    X_CLASS(TactXRECopy, TXRichEditAction)
protected:
    void Run(TXCustomRichEdit* Edit) override;
    bool CanRun(TXCustomRichEdit* Edit) override;
};

class TactXRECut : public TXRichEditAction {
    X_CLASS(TactXRECut, TXRichEditAction)
protected:
    void Run(TXCustomRichEdit* Edit) override;
    bool CanRun(TXCustomRichEdit* Edit) override;
};

class TactXREPaste : public TXRichEditAction {
    X_CLASS(TactXREPaste, TXRichEditAction)
protected:
    void Run(TXCustomRichEdit* Edit) override;
    bool CanRun(TXCustomRichEdit* Edit) override;
};

// Inherits Paste's CanRun, so both are enabled together; only what Run does differs.
class TactXREPasteSpecial : public TactXREPaste {
    X_CLASS(TactXREPasteSpecial, TactXREPaste)
protected:
    void Run(TXCustomRichEdit* Edit) override;
};
