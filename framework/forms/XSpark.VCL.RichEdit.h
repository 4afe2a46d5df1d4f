// The framework's rich-text control: a memo holding formatted text, with
// its character and paragraph attributes, its lines and their streams,
// link clicks and protected text, and renders of its text into pictures.
//
//     auto* Edit = New<TXRichEdit>(Form);
//     Edit->SetParent(Form);
//     Edit->SetRichText(u"{\\rtf1 {\\b bold} text}");
//     Edit->SelAttributes()->SetStyle(Edit->SelAttributes()->Style() | (1u << fsItalic));
//     Edit->OnURLClick = [](TObject*, const String& Url, TMouseButton) { ... };
//
// The control is observable: its changes, clipboard operations, context
// pop-ups and paints reach subscribers as notifications of the aspects
// below, each carrying the control:
//
//     Edit->Subscribe(TXRichEditChangedAspect::StaticClass(), Handler);
//
// Encodings are code pages: 0 (none: detected on load, ANSI on save),
// 1200/1201 (UTF-16), 65001 (UTF-8), 1252.
#pragma once
#include "framework/core/XCore.Engine.Aspects.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Metafile.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/richedit/RichEditMessages.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.Edit.h"

class TXCustomRichEdit;
class TXRichEditOleCallback;
class TPopupMenu;
struct IRichEditOle;

// What a rich-edit control tells its observers; Edit is the control.
class TXRichEditAspect : public TXCustomAspect {
    X_CLASS(TXRichEditAspect, TXCustomAspect)
public:
    TXCustomRichEdit* Edit = nullptr;
};

// The text changed, or the lines were loaded.
class TXRichEditChangedAspect : public TXRichEditAspect {
    X_CLASS(TXRichEditChangedAspect, TXRichEditAspect)
};

class TXBeforeClipboardCutAspect : public TXRichEditAspect {
    X_CLASS(TXBeforeClipboardCutAspect, TXRichEditAspect)
};

class TXAfterClipboardCutAspect : public TXRichEditAspect {
    X_CLASS(TXAfterClipboardCutAspect, TXRichEditAspect)
};

class TXBeforeClipboardCopyAspect : public TXRichEditAspect {
    X_CLASS(TXBeforeClipboardCopyAspect, TXRichEditAspect)
};

class TXAfterClipboardCopyAspect : public TXRichEditAspect {
    X_CLASS(TXAfterClipboardCopyAspect, TXRichEditAspect)
};

class TXBeforeClipboardPasteAspect : public TXRichEditAspect {
    X_CLASS(TXBeforeClipboardPasteAspect, TXRichEditAspect)
};

class TXAfterClipboardPasteAspect : public TXRichEditAspect {
    X_CLASS(TXAfterClipboardPasteAspect, TXRichEditAspect)
};

// After the context pop-up was handled; MousePos as the message gave it.
class TXContextPopUpAspect : public TXRichEditAspect {
    X_CLASS(TXContextPopUpAspect, TXRichEditAspect)
public:
    TPoint MousePos;
};

// After a paint, while the control's Canvas draws on that paint's context.
class TXPaintAspect : public TXRichEditAspect {
    X_CLASS(TXPaintAspect, TXRichEditAspect)
};

enum TFontPitch { fpDefault, fpVariable, fpFixed };

enum TXRichStreamMode { smSelection, smPlainRtf, smNoObjects, smUnicode };
using TXRichStreamModes = TSet<TXRichStreamMode>;

// What the selection holds, as the control tells it.
enum TXSelectionType { stText, stObject, stMultiChar, stMultiObject };
using TXSelectionTypes = TSet<TXSelectionType>;

// The formatting a range has throughout: character fields, then the two
// paragraph fields.
enum TXConsistentAttribute {
    caBold,
    caColor,
    caFace,
    caItalic,
    caSize,
    caStrikeOut,
    caUnderline,
    caProtected,
    caOffset,
    caHidden,
    caCharset,
    caLink,
    caBackColor,
    caDisabled,
    caWeight,
    caSubscript,
    caRevAuthor,
    caAlignment,
    caNumbering
};
using TXConsistentAttributes = TSet<TXConsistentAttribute>;

// The paragraph alignment past the three of TAlignment.
constexpr TAlignment taJustify = TAlignment(3);

// Language options, in the order of the window's bits (1, 2, 4, 8).
enum TXRichLangOption { rlAutoKeyboard, rlAutoFont, rlImeCancelComplete, rlImeAlwaysSendNotify };
using TXRichLangOptions = TSet<TXRichLangOption>;
using TXRichStreamModes = TSet<TXRichStreamMode>;

// Character formatting of the default text (0), the selection (1) or the
// word at the caret (2). Reads without a window see an empty record;
// writes without one are dropped.
class TXTextAttributes : public TPersistent {
    X_CLASS(TXTextAttributes, TPersistent)
public:
    void Create(TXCustomRichEdit* AOwner, Integer AKind);

    TColor Color() const;
    void SetColor(TColor Value);
    String Name() const;
    void SetName(const String& Value);
    Byte Charset() const;
    void SetCharset(Byte Value);
    TFontStyles Style() const;
    void SetStyle(TFontStyles Value);
    Integer Size() const;
    void SetSize(Integer Value);
    TFontPitch Pitch() const;
    // Empty for the default text and without a window.
    TXConsistentAttributes ConsistentAttributes() const;

    void Assign(TPersistent* Source) override;
    // A font takes colour, name, charset, style and size.
    void AssignTo(TPersistent* Dest) override;
    CHARFORMAT2W Record() const;

private:
    void Write(CHARFORMAT2W& Cf) const;
    TXCustomRichEdit* FOwner = nullptr;
    Integer FKind = 0;
};

// Formatting of the selected paragraphs; lengths in points.
class TXParaAttributes : public TPersistent {
    X_CLASS(TXParaAttributes, TPersistent)
public:
    void Create(TXCustomRichEdit* AOwner);

    TAlignment Alignment() const;
    void SetAlignment(TAlignment Value);
    Integer FirstIndent() const;
    void SetFirstIndent(Integer Value);
    Integer LeftIndent() const;
    void SetLeftIndent(Integer Value);
    Integer RightIndent() const;
    void SetRightIndent(Integer Value);
    Word Numbering() const;
    void SetNumbering(Word Value);
    // Stops 0 to 31 read; 0 to 30 written; a negative index is ignored.
    Integer Tab(Integer Index) const;
    void SetTab(Integer Index, Integer Value);
    // Of caAlignment and caNumbering.
    TXConsistentAttributes ConsistentAttributes() const;

    void Assign(TPersistent* Source) override;
    PARAFORMAT2 Record() const;

private:
    void Write(PARAFORMAT2& Pf) const;
    // One length of the record, given in points.
    void WriteLength(DWORD Mask, LONG PARAFORMAT2::*Field, Integer Points) const;
    TXCustomRichEdit* FOwner = nullptr;
};

// The control's text as lines, and its streams.
class TXRichEditStrings : public TStrings {
    X_CLASS(TXRichEditStrings, TStrings)
public:
    void Create(TXCustomRichEdit* AOwner);

    bool PlainText() const { return FPlainText; }
    void SetPlainText(bool Value) { FPlainText = Value; }
    TXRichStreamModes StreamMode() const { return FStreamMode; }
    void SetStreamMode(TXRichStreamModes Value) { FStreamMode = Value; }

    Integer Count() const override;
    void Insert(Integer Index, const String& S) override;
    void Delete(Integer Index) override;
    void Clear() override;
    // The whole text at once, with no change event.
    void SetText(const String& Value) override;
    // Without selection events while the lines go in.
    void AddStrings(TStrings* Strings) override;

    // Rich text unless PlainText, and text that is no RTF as plain text;
    // a failing read raises EOutOfResources "Failed to Load Stream".
    void LoadFromStream(TStream* Stream, Word Encoding = 0) override;
    // A failing write raises EOutOfResources "Failed to Save Stream".
    void SaveToStream(TStream* Stream, Word Encoding = 0) const override;
    // Raises the text limit to the most there is, and tells the change
    // once more.
    void LoadFromFile(const String& FileName, Word Encoding = 0);
    // Through a temporary file: a failed save leaves the old file as it was.
    void SaveToFile(const String& FileName, Word Encoding = 0) const { TStrings::SaveToFile(FileName, Encoding); }

protected:
    String Get(Integer Index) const override;
    void Put(Integer Index, const String& S) override;
    // A shown control stops redrawing during an update; at its end it is
    // refreshed and told of the new text.
    void SetUpdateState(bool Updating) override;

private:
    void Replace(Integer Start, Integer End, const String& S) const;
    // The stream format of a plain-text (in the code page Encoding) or
    // rich-text stream in the stream modes.
    WPARAM StreamFormat(bool Plain, Word Encoding) const;
    TXCustomRichEdit* FOwner = nullptr;
    bool FPlainText = false;
    TXRichStreamModes FStreamMode;
};

using TRichEditResizeEvent = std::function<void(TObject* Sender, const TRect& Rect)>;
using TRichEditProtectChange =
    std::function<void(TObject* Sender, Integer StartPos, Integer EndPos, bool& AllowChange)>;
using TXRichEditProtectChangeEx =
    std::function<void(TObject* Sender, const TMessage& Msg, Integer StartPos, Integer EndPos, bool& AllowChange)>;
using TRichEditSaveClipboard =
    std::function<void(TObject* Sender, Integer NumObjects, Integer NumChars, bool& SaveClipboard)>;
using TXRichEditURLClickEvent = std::function<void(TObject* Sender, const String& URLText, TMouseButton Button)>;
using TXRichEditFindErrorEvent = std::function<void(TObject* Sender, const String& FindText)>;
using TXRichEditFindCloseEvent = std::function<void(TObject* Sender, TFindDialog* Dialog)>;

class TXCustomRichEdit : public TXControlOf<TCustomMemo> {
    X_CLASS(TXCustomRichEdit, TXControlOf<TCustomMemo>)
public:
    // Both: notifications to the observers, messages to the children.
    using TXControlOf<TCustomMemo>::Broadcast;
    using TWinControl::Broadcast;

    // Out of line: the object layer's members are complete only there.
    TXCustomRichEdit();
    void Create(TComponent* AOwner) override;
    ~TXCustomRichEdit() override;
    void ScaleToScreen() override;

    TXTextAttributes* SelAttributes() const { return FSelAttributes.get(); }
    TXTextAttributes* DefAttributes() const { return FDefAttributes.get(); }
    TXTextAttributes* WordAttributes() const { return FWordAttributes.get(); }
    TXParaAttributes* Paragraph() const { return FParagraph.get(); }
    TXRichEditStrings* Lines() const { return FLines.get(); }
    bool PlainText() const { return FLines->PlainText(); }
    void SetPlainText(bool Value) { FLines->SetPlainText(Value); }
    // The canvas of the paint being told (TXPaintAspect); unbound otherwise.
    TControlCanvas* Canvas() const { return FCanvas.get(); }

    Integer UndoLimit() const { return FUndoLimit; }
    void SetUndoLimit(Integer Value);
    bool AutoURLDetect() const { return FAutoURLDetect; }
    void SetAutoURLDetect(bool Value);
    // Changing either makes the window again; text, selection and Modified stay.
    bool HideScrollBars() const { return FHideScrollBars; }
    void SetHideScrollBars(bool Value);
    bool SelectionBar() const { return FSelectionBar; }
    void SetSelectionBar(bool Value);
    // These three ask the window while there is one.
    bool WordSelection();
    void SetWordSelection(bool Value);
    TXRichLangOptions LangOptions();
    void SetLangOptions(TXRichLangOptions Value);
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    void SetMaxLength(Integer Value) override;
    TRect PageRect() const { return FPageRect; }
    void SetPageRect(const TRect& Value) { FPageRect = Value; }

    Integer GetTextLength();
    String GetTextRange(Integer Start, Integer End);
    // Empty without a window.
    TXSelectionTypes SelectionKind();
    void Clear() override;
    // Adds Style to the selection when its first character lacks it, else
    // removes it; every run keeps its other styles.
    void ToggleSelStyle(TFontStyle Style);

    // Rich text when the clipboard holds it, else plain text, else
    // whatever the control can take (a picture).
    void PasteFromClipboard();
    bool CanPaste();

    // The class of the rich-edit library the process chose (its first use
    // chooses).
    static String LibraryClassName();
    // The choice itself: the newest library there is; without any, the
    // class of the middle one.
    static String ChooseLibraryClass();

    virtual void TextNotFound(TFindDialog* Dialog);
    virtual void CloseFindDialog(TFindDialog* Dialog);
    // The text on the printer (Printer()), page by page: PageRect in
    // printer pixels, or the whole page when it is empty.
    virtual void Print(const String& Caption);
    virtual void SetRichText(const String& Text);
    virtual String GetRichText();

    // Objects in the text (XSpark.VCL.RichEdit.Ole.h). Changing
    // AllowObjects makes the window again.
    bool AllowObjects() const { return FAllowObjects; }
    void SetAllowObjects(bool Value);
    bool AllowInPlace() const { return FAllowInPlace; }
    void SetAllowInPlace(bool Value) { FAllowInPlace = Value; }
    bool AutoVerbMenu() const { return FAutoVerbMenu; }
    void SetAutoVerbMenu(bool Value) { FAutoVerbMenu = Value; }
    const String& Title() const { return FTitle; }
    void SetTitle(const String& Value) { FTitle = Value; }
    // Present while the window exists and objects are allowed.
    IRichEditOle* RichEditOle() const;
    TXRichEditOleCallback* OleCallback() const { return FOleCallback.get(); }
    // The dialogs: true when the user confirmed.
    bool PasteSpecialDialog();
    bool ObjectPropertiesDialog();
    // Every object closed, from the last to the first; failures swallowed.
    void CloseObjects();
    // The menu a context-menu request shows: with the one object selected
    // and AutoVerbMenu, its verbs (added to Own when Own has items, else
    // in a menu of their own, which the control keeps), else Own. Rebuilt
    // on every request.
    TPopupMenu* ObjectPopupMenu(TPopupMenu* Own);
    TPopupMenu* VerbMenu() const { return FVerbMenu.get(); }
    // Frees the verb menu of the last request, and what it added to the
    // control's own menu (when the menu closed, and with the control).
    void FreeVerbMenu();

    TNotifyEvent OnSelectionChange;
    TRichEditResizeEvent OnResizeRequest;
    TRichEditProtectChange OnProtectChange;
    TXRichEditProtectChangeEx OnProtectChangeEx;
    TRichEditSaveClipboard OnSaveClipboard;
    TXRichEditURLClickEvent OnURLClick;
    TXRichEditFindErrorEvent OnTextNotFound;
    TXRichEditFindCloseEvent OnCloseFindDialog;

    // Tells the observers a notification of a new TAspect; false when a
    // subscriber freed the control (the caller then touches nothing of it).
    template<class TAspect>
    bool Tell(TAspect* Aspect = nullptr)
    {
        if (!Aspect)
            Aspect = New<TAspect>();
        Aspect->Edit = this;
        TLifeWatch Watch(FLife);
        Broadcast(NewNotification(Aspect).Get());
        return !Watch.Freed();
    }

protected:
    String EditClassName() const override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void WndProc(TMessage& Message) override;
    void PaintWindow(HDC Dc) override;
    void Change() override;
    // ObjectPopupMenu(PopupMenu()): what a right click shows.
    TPopupMenu* GetPopupMenu() override;
    virtual void RequestSize(const TRect& Rect);
    virtual void SelectionChange();
    virtual bool ProtectChange(const TMessage& Msg, Integer StartPos, Integer EndPos);
    virtual bool SaveClipboard(Integer NumObjects, Integer NumChars);
    virtual void URLClick(const String& URLText, TMouseButton Button);

private:
    friend class TXRichEditStrings;
    LRESULT Notify(NMHDR& Header);
    // EM_REPLACESEL from outside the lines: undoable while the limit
    // allows more than one step; the inserted text is selected after.
    void ReplaceSel(TMessage& Message);
    // Runs the platform's handling of Message between the two aspects.
    template<class TBefore, class TAfter>
    void AroundClipboard(TMessage& Message);
    void WMPaint(TMessage& Message);
    void WMContextMenu(TMessage& Message);
    // After the platform's handling: when it set no cursor, the text
    // cursor over the client area, the arrow over the scroll bars.
    void WMSetCursor(TMessage& Message);

    TOwnedPtr<TXTextAttributes> FSelAttributes, FDefAttributes, FWordAttributes;
    TOwnedPtr<TXParaAttributes> FParagraph;
    TOwnedPtr<TXRichEditStrings> FLines;
    TOwnedPtr<TControlCanvas> FCanvas;
    // The content while the window is made again: a plain-text flag byte,
    // then the lines.
    TOwnedPtr<TBytesStream> FSaved;
    bool FSavedModified = false;
    CHARRANGE FSavedSel;
    Integer FUndoLimit = 100;
    bool FAutoURLDetect = true;
    bool FHideScrollBars = true;
    bool FSelectionBar = true;
    bool FWordSelection = true;
    bool FHideSelection = true;
    TXRichLangOptions FLangOptions { rlAutoFont };
    TRect FPageRect;
    CHARRANGE FLinkAnchor { -1, -1 };
    // The lines are replacing a line: no selection of what went in.
    bool FLineReplacing = false;
    bool FAllowObjects = true, FAllowInPlace = true, FAutoVerbMenu = true;
    String FTitle;
    TOwnedPtr<TXRichEditOleCallback> FOleCallback;
    IPtr<IRichEditOle> FRichEditOle;
    TOwnedPtr<TPopupMenu> FVerbMenu;
    void OpenObjects();
};

class TXRichEdit : public TXCustomRichEdit {
    X_CLASS(TXRichEdit, TXCustomRichEdit)
public:
    // The first page of the text in pixels of the screen; the picture is as
    // tall as the formatted part. False when not all the text fitted.
    virtual bool RenderToBitmap(TBitmap* Bitmap, Integer Width, Integer Height, Integer LeftMargin, Integer TopMargin,
        Integer RightMargin, Integer BottomMargin);
    // The same on a transparent metafile; Height answers the formatted height.
    virtual bool RenderToMetafile(TMetafile* Metafile, Integer Width, Integer& Height, Integer LeftMargin,
        Integer TopMargin, Integer RightMargin, Integer BottomMargin);
    // Text (rich text, or plain) put in as SetRichText does, unless it is
    // what the last call put in and the content has not changed since
    // (Modified, cleared here): a text rendered at one width after another
    // is read once.
    void HoldRichText(const String& Text);

private:
    String FHeldText;
};

// A hidden control made, filled and freed for one render; any failure is false.
bool RenderRichTextToBitmap(TWinControl* Owner, const String& Text, TBitmap* Bitmap, Integer Width, Integer Height,
    Integer LeftMargin, Integer TopMargin, Integer RightMargin, Integer BottomMargin);
bool RenderRichStreamToBitmap(TWinControl* Owner, TStream* Stream, TBitmap* Bitmap, Integer Width, Integer Height,
    Integer LeftMargin, Integer TopMargin, Integer RightMargin, Integer BottomMargin);
// A hidden control for renders, Width wide, on Owner (which frees it), its
// notifications off: kept by a caller that renders again and again (a
// text at each new width), so that no window is made and freed each time.
TXRichEdit* NewRenderEdit(TWinControl* Owner, Integer Width);
// As RenderRichTextToBitmap, through Edit (from NewRenderEdit) made Width
// wide; the text it holds from the last render is not read again.
bool RenderRichTextWith(TXRichEdit* Edit, const String& Text, TBitmap* Bitmap, Integer Width, Integer Height,
    Integer LeftMargin, Integer TopMargin, Integer RightMargin, Integer BottomMargin);
