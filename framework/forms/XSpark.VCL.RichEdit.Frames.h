// The rich-text editor the calendar's note, journal and event editors
// embed: TXEditorFre, the editing area (a rich edit and its event
// notifier), and TXEditorFormatFre, the format bar above it (font, size
// and charset boxes, glyph buttons, the editor's actions and pop-up menu).
// The embedding frame joins them; from then on the bar follows the
// selection and acts on the editor:
//
//     auto* Editor = New<TXEditorFre>(Form);
//     auto* Bar = New<TXEditorFormatFre>(Form);
//     Bar->SetNotifier(Editor->EditorNotifier());
//     Editor->OnCmdClick = ...;     // negative command ids of an attached command frame
//
// The colour, icon and print buttons run the commands -50, -52 and -53 on
// the notifier gear for the embedding editor to handle. Load and save go
// through the desktop's file choosers; a failure keeps the text (load) or
// the old file (save) and shows a message box.
#pragma once
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XEngine.RichEditNotifier.h"
#include "framework/forms/XSpark.VCL.RichEdit.h"
#include "framework/graphics/XImageCtrls.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"

class TXFontComboBox;
class TXFontSizeComboBox;
class TXFontCharsetComboBox;
class TXFlowPanel;
class TXPanel;
class TXRichEditAction;
class TOpenDialog;
class TSaveDialog;
class TPopupMenu;
class TMenuItem;

// The format bar's commands for the embedding editor (hit kind xhtCustom).
constexpr Integer xcEditorColor = -50;
constexpr Integer xcEditorIcon = -52;
constexpr Integer xcEditorPrint = -53;

class TXEditorFre : public TFrame {
    X_CLASS(TXEditorFre, TFrame)
    X_DECLARE_MESSAGES(TXEditorFre)
public:
    // 320 x 240: the editor 6 pixels in, anchored on all sides.
    void Create(TComponent* AOwner) override;

    TXRichEdit* Editor() const { return FEditor; }
    TXRichEditEventNotifier* EditorNotifier() const { return FEditorNotifier; }

    // Rich text (or plain text) in; Modified off. A frame shows no
    // caption, so its text is the editor's.
    void SetText(const String& Text) override;
    // From position 0; Modified off. A stream the editor cannot read
    // raises, and the editor keeps its text and Modified.
    void LoadFromStream(TStream* Stream);
    // A memory stream is emptied first.
    void SaveToStream(TStream* Stream);
    virtual bool IsModified();

    // The question of an attached command frame for a negative command id.
    TXFrameCmdEvent OnCmdClick;

protected:
    void XMCmdButtonResult(TMessage& Message);
    void XMSkinChanged(TMessage& Message);
    // Left button only: "mailto:" links to the mail program, others to the
    // browser (xdg-open with the link as one argument).
    void EditorURLClick(TObject* Sender, const String& URL, TMouseButton Button);

private:
    TXRichEdit* FEditor = nullptr;
    TXRichEditEventNotifier* FEditorNotifier = nullptr;
};

// The bar. Its font, size and charset boxes are plain combo boxes here:
// ShowFace/ShowSize/ShowCharset and ChosenFace/ChosenSizeText/
// ChosenCharset are the only places that know what the boxes hold.
class TXEditorFormatFre : public TFrame {
    X_CLASS(TXEditorFormatFre, TFrame)
    X_DECLARE_MESSAGES(TXEditorFormatFre)
public:
    // 359 x 64 at 96 dpi; registers the language procedure (run at once).
    void Create(TComponent* AOwner) override;
    // Leaves the notifier; unregisters the language procedure.
    void BeforeDestruction() override;

    TXRichEditEventNotifier* Notifier() const { return FNotifier; }
    // Follows the selection changes of Value's rich edit, which gets the
    // bar's pop-up menu; null leaves the old one.
    void SetNotifier(TXRichEditEventNotifier* Value);
    // The same glyph skin data for the three groups.
    void SetSkinData(TXCustomGlyphGroupSkinData* Value);

    // The boxes and buttons from the selection's attributes.
    void UpdateControls(TObject* Sender = nullptr);
    // Captions, and the choosers' filters.
    void LanguageChanged();

    // The box handlers (the boxes call them on a change).
    void FontBoxChange(TObject* Sender);
    void FontSizeBoxChange(TObject* Sender);
    void FontCharsetBoxChange(TObject* Sender);

    TXPanel* FontPanel() const { return FFontPanel; }
    TXFlowPanel* ToolPanel() const { return FToolPanel; }
    TXFontComboBox* FontBox() const { return FFontBox; }
    TXFontSizeComboBox* FontSizeBox() const { return FFontSizeBox; }
    TXFontCharsetComboBox* FontCharsetBox() const { return FFontCharsetBox; }
    TXGlyphGroup* ActionGroup() const { return FActionGroup; }
    TXGlyphGroup* FontGroup() const { return FFontGroup; }
    TXGlyphGroup* AlignGroup() const { return FAlignGroup; }
    TXGlyph* CutBtn() const { return FCutBtn; }
    TXGlyph* CopyBtn() const { return FCopyBtn; }
    TXGlyph* PasteBtn() const { return FPasteBtn; }
    TXGlyph* PrintBtn() const { return FPrintBtn; }
    TXGlyph* BBtn() const { return FBBtn; }
    TXGlyph* IBtn() const { return FIBtn; }
    TXGlyph* UBtn() const { return FUBtn; }
    TXGlyph* SBtn() const { return FSBtn; }
    TXGlyph* ColorBtn() const { return FColorBtn; }
    TXGlyph* AlignLeftBtn() const { return FAlignLeftBtn; }
    TXGlyph* AlignCenterBtn() const { return FAlignCenterBtn; }
    TXGlyph* AlignRightBtn() const { return FAlignRightBtn; }
    TXGlyph* BulletBtn() const { return FBulletBtn; }
    TXGlyph* IcoBtn() const { return FIcoBtn; }
    TActionList* ActionList1() const { return FActionList; }
    TPopupMenu* EditorMenu() const { return FEditorMenu; }
    TOpenDialog* OpenDlg() const { return FOpenDlg; }
    TSaveDialog* SaveDlg() const { return FSaveDlg; }
    TAction* actLoad() const { return FactLoad; }
    TAction* actSave() const { return FactSave; }
    TAction* actColor() const { return FactColor; }
    TAction* actIcon() const { return FactIcon; }
    TAction* actPrint() const { return FactPrint; }
    // The rich-edit actions by class (actXREBold...); null for none.
    TXRichEditAction* EditAction(TClass Class) const;

    // The folders of the last loaded and the last saved file, shared by
    // every bar of the process; empty until one is known.
    static String& LastLoadDir();
    static String& LastSaveDir();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void XMSkinChanged(TMessage& Message);
    // The face box takes the room left of the size box up to its designed
    // width; a charset box with no room beside them goes to a second row
    // of the font panel, which grows (and the bar with it).
    void FrameResize(TObject* Sender);

private:
    TXGlyphGroup* NewGroup(bool Toggle, bool Exclusive);
    TXGlyph* NewButton(const String& Image, TXGlyphGroup* Group, TBasicAction* Action);
    void NewSpacer();
    template<class T>
    T* NewEditAction(Cardinal WordId, TShortCut ShortCut);
    TAction* NewAction(Cardinal WordId, void (TXEditorFormatFre::*Run)(TObject*));
    void AddMenuItem(TBasicAction* Action);
    void ButtonClick(TObject* Sender);
    TXCustomRichEdit* Edit() const;
    void FocusEditor();
    // The commands for the embedding editor.
    void ColorExecute(TObject* Sender);
    void IconExecute(TObject* Sender);
    void PrintExecute(TObject* Sender);
    void RunCommand(Integer Command);
    void LoadExecute(TObject* Sender);
    void SaveExecute(TObject* Sender);
    // The language text Word with FileName in a warning box.
    void ReportFailure(Cardinal WordId, const String& FileName);
    void LeaveNotifier();

    // What the boxes show and hold.
    void ShowFace(const String& Face);
    void ShowSize(const String& Size);
    void ShowCharset(Integer Charset);
    String ChosenFace() const;
    String ChosenSizeText() const;
    Integer ChosenCharset() const;
    // The size and charset boxes from the selection.
    void ShowSizeAndCharset(const CHARFORMAT2W& Format);

    TXRichEditEventNotifier* FNotifier = nullptr;
    TXEventObject* FSubscription = nullptr; // owned by the notifier
    TXPanel* FFontPanel = nullptr;
    TXFlowPanel* FToolPanel = nullptr;
    TXFontComboBox* FFontBox = nullptr;
    TXFontSizeComboBox* FFontSizeBox = nullptr;
    TXFontCharsetComboBox* FFontCharsetBox = nullptr;
    TXGlyphGroup* FActionGroup = nullptr;
    TXGlyphGroup* FFontGroup = nullptr;
    TXGlyphGroup* FAlignGroup = nullptr;
    TXGlyph *FCutBtn = nullptr, *FCopyBtn = nullptr, *FPasteBtn = nullptr, *FPrintBtn = nullptr;
    TXGlyph *FBBtn = nullptr, *FIBtn = nullptr, *FUBtn = nullptr, *FSBtn = nullptr, *FColorBtn = nullptr;
    TXGlyph *FAlignLeftBtn = nullptr, *FAlignCenterBtn = nullptr, *FAlignRightBtn = nullptr;
    TXGlyph *FBulletBtn = nullptr, *FIcoBtn = nullptr;
    TActionList* FActionList = nullptr;
    TPopupMenu* FEditorMenu = nullptr;
    TOpenDialog* FOpenDlg = nullptr;
    TSaveDialog* FSaveDlg = nullptr;
    TAction *FactLoad = nullptr, *FactSave = nullptr, *FactColor = nullptr, *FactIcon = nullptr, *FactPrint = nullptr;
    Integer FOrder = 0; // the next button's place in the tool panel
    bool FCharsetWrapped = false;
    bool FUpdating = false;
};
