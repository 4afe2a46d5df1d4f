// Edits on the rich-text engine: TCustomEdit keeps its text in a window of
// the engine's rich-edit class and speaks to it with the edit messages;
// TCustomMemo adds lines, scroll bars and word wrap. Both paint themselves
// on their canvas through the engine.
//
//     auto* Memo = New<TMemo>(Form);
//     Memo->SetParent(Form);
//     Memo->SetText(u"first\rsecond");
//     Memo->SetSelStart(6);
//     Memo->OnChange = [](TObject*) { ... };
#pragma once
#include "platform/vcl/Controls.h"
#include "platform/vcl/ControlsDetail.h"

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomEdit : public TWinControl {
    X_CLASS(TCustomEdit, TWinControl)
public:
    void Create(TComponent* AOwner) override;
    ~TCustomEdit() override;

    // Without a window yet (no parent, say), the edit keeps the text and
    // gives it to its window when that is made.
    String Text();
    void SetText(const String& Value) override;
    virtual Integer SelStart();
    virtual void SetSelStart(Integer Value);
    virtual Integer SelLength();
    virtual void SetSelLength(Integer Value);
    virtual String SelText();
    void SetSelText(const String& Value);
    void SelectAll();
    void ClearSelection();
    virtual void Clear();
    bool Modified();
    void SetModified(bool Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    // 0: no limit of the edit's own.
    Integer MaxLength() const { return FMaxLength; }
    virtual void SetMaxLength(Integer Value);
    bool CanUndo();
    void Undo();

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    // The text stays when the window goes (a new parent, a new window).
    void DestroyWnd() override;
    void DefaultHandler(TMessage& Message) override;
    void PaintWindow(HDC Dc) override;
    bool PaintsFocus() override { return true; }
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    // Places the caret for a left press at client X, Y (Shift held: extends
    // the selection); the engine does it by the text's glyphs.
    virtual void PlaceClick(Integer X, Integer Y);
    // Text changed in the window.
    virtual void Change();
    // The window's class: the engine's unless a descendant names another.
    virtual String EditClassName() const;
    TControlCanvas* EditCanvas() const { return FEditCanvas.get(); }
    // Where the text lies in the client area: inside the inner margin that
    // keeps it off the border.
    TRect TextRect();

private:
    TOwnedPtr<TControlCanvas> FEditCanvas;
    Integer FMaxLength = 0;
    bool FReadOnly = false;
    // The text while there is no window.
    String FKeptText;
};

class TMemoLines;
class TStrings;

class TCustomMemo : public TCustomEdit {
    X_CLASS(TCustomMemo, TCustomEdit)
public:
    TCustomMemo();
    void Create(TComponent* AOwner) override;
    ~TCustomMemo() override;

    // The text's lines, split at its line breaks (not where word wrap
    // breaks them on screen); a text ending in a break has no empty last
    // line. Changing them changes the text and runs OnChange.
    TStrings* Lines();

    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool Value) { FWantReturns = Value; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value) { FAlignment = Value; }
    // The line and column of the caret.
    virtual TPoint CaretPos();
    virtual void SetCaretPos(TPoint Value);

protected:
    void CreateParams(TCreateParams& Params) override;
    bool WantsKey(Word Key) override;
    // The vertical bar, drawn at the client area's right edge while the
    // window shows one; presses on it and the wheel scroll the text.
    void PaintWindow(HDC Dc) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;

private:
    // The bar's strip, or an empty rectangle while none shows; the bar
    // takes the window's range.
    TRect ScrollStrip();
    void ScrollTo(Integer Position);
    TOwnedPtr<TMemoLines> FLines;
    TStripScrollBar FVScroll;
    TScrollStyle FScrollBars = ssNone;
    bool FWordWrap = true;
    bool FWantReturns = true;
    bool FWantTabs = false;
    TAlignment FAlignment = taLeftJustify;
};

class TMemo : public TCustomMemo {
    X_CLASS(TMemo, TCustomMemo)
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A single-line edit with the edit control's own options: a case forced on
// what is typed or set, digits only, a masked text that is never copied
// out, a grey hint while it is empty and unfocused, and the whole text
// selected when the focus comes by key.
//
//     auto* Pin = New<TEdit>(Form);
//     Pin->SetParent(Form);
//     Pin->SetNumbersOnly(true);
//     Pin->SetPasswordChar(u'*');
//     Pin->SetTextHint(u"PIN");
class TCustomButtonedEdit : public TCustomEdit {
    X_CLASS(TCustomButtonedEdit, TCustomEdit)
public:
    TEditCharCase CharCase() const { return FCharCase; }
    // Converts the text there is too.
    void SetCharCase(TEditCharCase Value);
    bool NumbersOnly() const { return FNumbersOnly; }
    void SetNumbersOnly(bool Value) { FNumbersOnly = Value; }
    // 0: the text shows as it is.
    Char PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(Char Value);
    const String& TextHint() const { return FTextHint; }
    void SetTextHint(const String& Value);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }

protected:
    void DefaultHandler(TMessage& Message) override;
    void PaintWindow(HDC Dc) override;
    void DoEnter() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void PlaceClick(Integer X, Integer Y) override;

private:
    // The text as the case option has it.
    String Cased(String S) const;
    // Whether the message would put the masked text on the clipboard.
    bool CopiesOut(const TMessage& Message) const;
    // The masked text, or the hint, in place of the engine's picture.
    void PaintMasked(TCanvas* Canvas, const TRect& R);
    // The place between two stars of the masked text nearest client X.
    Integer MaskedCharAt(Integer X);
    void PaintHint(TCanvas* Canvas, const TRect& R);

    TEditCharCase FCharCase = ecNormal;
    bool FNumbersOnly = false;
    Char FPasswordChar = 0;
    String FTextHint;
    bool FAutoSelect = true;
    bool FClicking = false;
};

class TEdit : public TCustomButtonedEdit {
    X_CLASS(TEdit, TCustomButtonedEdit)
};
