/*
 * Builds two frames in code. TXEditorFre holds a rich edit and the event notifier bound to it.
 * TXEditorFormatFre is a bar of font boxes, glyph buttons, actions, a pop-up menu and file
 * choosers that works on whatever rich edit its notifier reports. After SetNotifier, each
 * selection change reaches UpdateControls, which copies the selection's character and paragraph
 * formats into the bar while FUpdating keeps the box change handlers idle. A box change writes
 * back to the selection; callbacks that run outside code check a TLifeWatch before touching the
 * frame again.
 */
#include "framework/forms/XSpark.VCL.RichEdit.Frames.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XForms.h"
#include "framework/forms/XSpark.VCL.RichEdit.Actions.h"
#include "platform/gdi/Font.h"
#include "framework/graphics/XExtCtrls.FlowPanel.h"
#include "framework/graphics/XSkin.h"
#include "framework/graphics/XSpark.VCL.Fonts.h"
#include "framework/graphics/XSpark.VCL.Controls.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "platform/richedit/RichEditMessages.h"
#include "platform/richedit/RichFormat.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Metrics.h"
#include <algorithm>

X_REGISTER_CLASS(TXEditorFre)
X_REGISTER_CLASS(TXEditorFormatFre)

X_MESSAGES(TXEditorFre)
{
    // Command-button results are answered by XMCmdButtonResult, which hands negative ids to
    // OnCmdClick.
    X_MESSAGE(XM_CMDBUTTONRESULT, XMCmdButtonResult);
    X_MESSAGE(XM_SKINCHANGED, XMSkinChanged);
}

X_MESSAGES(TXEditorFormatFre)
{
    // The bar only reapplies its skin; command results are not handled here.
    X_MESSAGE(XM_SKINCHANGED, XMSkinChanged);
}

namespace {

namespace EditorWords {
// Language word ids: each action stores one in its Tag and LanguageChanged turns it into the
// caption; the last three are message and filter texts.
constexpr Cardinal Load = 0x87003120;
constexpr Cardinal Save = 0x87003121;
constexpr Cardinal Undo = 0x87003122;
constexpr Cardinal Bold = 0x87003123;
constexpr Cardinal Italic = 0x87003124;
constexpr Cardinal Underline = 0x87003125;
constexpr Cardinal StrikeOut = 0x87003126;
constexpr Cardinal Color = 0x87003127;
constexpr Cardinal Icon = 0x87003128;
constexpr Cardinal SelectAll = 0x87003129;
constexpr Cardinal Cut = 0x8700312A;
constexpr Cardinal Copy = 0x8700312B;
constexpr Cardinal Paste = 0x8700312C;
constexpr Cardinal PasteSpecial = 0x8700312D;
constexpr Cardinal Bullets = 0x8700312E;
constexpr Cardinal AlignLeft = 0x8700312F;
constexpr Cardinal AlignCenter = 0x87003130;
constexpr Cardinal AlignRight = 0x87003131;
constexpr Cardinal Print = 0x87003132;
constexpr Cardinal TextFiles = 0x87003133;
constexpr Cardinal RichText = 0x890005DC;
// The two failure texts are format strings that take the file name as their one argument (see
// ReportFailure).
constexpr Cardinal LoadFailed = 0x8600236E;
constexpr Cardinal SaveFailed = 0x86001B4B;
}

// A clear mask bit means the selection mixes that attribute, so the button shows the mixed state
// rather than on or off.
TXButtonState GlyphStateOf(const CHARFORMAT2W& Format, DWORD Mask, DWORD Effect)
{
    if (!(Format.dwMask & Mask))
        return cstMix;
    return (Format.dwEffects & Effect) ? cstOn : cstOff;
}

}

// ---- the editing area

void TXEditorFre::Create(TComponent* AOwner)
{
    // The frame is 320 x 240 and the editor fills it with a 6-pixel margin (6 + 308 + 6 = 320),
    // held there by anchoring on all four sides.
    inherited::Create(AOwner);
    SetBounds(0, 0, 320, 240);
    FEditor = New<TXRichEdit>(this);
    FEditor->SetName(u"Editor");
    FEditor->SetBounds(6, 6, 308, 228);
    FEditor->SetAnchors({ akLeft, akTop, akRight, akBottom });
    FEditor->Font()->SetName(u"Tahoma");
    FEditor->Font()->SetHeight(-11);
    FEditor->Font()->SetCharset(238); // East European
    // The selection stays drawn while focus is on the format bar, so the user sees what a bar
    // change will apply to.
    FEditor->SetHideSelection(false);
    FEditor->SetWantTabs(true);
    FEditor->OnURLClick = [this](TObject* Sender, const String& URL, TMouseButton Button) {
        EditorURLClick(Sender, URL, Button);
    };
    FEditor->SetParent(this);
    // The notifier is bound to this editor and is what a format bar attaches to through
    // EditorNotifier.
    FEditorNotifier = New<TXRichEditEventNotifier>(this);
    FEditorNotifier->SetName(u"EditorNotifier");
    FEditorNotifier->SetRichEdit(FEditor);
}

void TXEditorFre::SetText(const String& Text)
{
    FEditor->SetRichText(Text);
    // Text set from code is not a user change, so IsModified reports false until the user edits.
    FEditor->SetModified(false);
}

void TXEditorFre::LoadFromStream(TStream* Stream)
{
    // The control reads a stream aside and takes it only once the read
    // succeeded: a failing stream leaves the text and Modified alone.
    Stream->SetPosition(0);
    FEditor->Lines()->LoadFromStream(Stream);
    FEditor->SetModified(false);
}

void TXEditorFre::SaveToStream(TStream* Stream)
{
    // Without clearing, the save would land after whatever the memory stream already held.
    if (auto* Memory = DynamicCast<TMemoryStream>(Stream))
        Memory->Clear();
    FEditor->Lines()->SaveToStream(Stream);
}

bool TXEditorFre::IsModified()
{
    return FEditor->Modified();
}

void TXEditorFre::XMCmdButtonResult(TMessage& Message)
{
    const Integer Command = Integer(Message.WParam);
    // With a handler, Result is preset to -1 and the handler may overwrite it; without one, a
    // command such as -50 comes back unchanged as Result -50.
    if (Command < 0 && OnCmdClick) {
        Message.Result = -1;
        OnCmdClick(Message);
        return;
    }
    Message.Result = LRESULT(Command);
}

void TXEditorFre::XMSkinChanged(TMessage& Message)
{
    ApplySkinComponents(this);
}

void TXEditorFre::EditorURLClick(TObject* Sender, const String& URL, TMouseButton Button)
{
    if (Button != mbLeft)
        return;
    // The test looks for "mailto:" anywhere in the URL, not only at its start.
    if (URL.find(u"mailto:") != String::npos)
        OpenMail(URL, {}, true);
    else
        OpenURL(URL, {}, true);
}

// ---- the format bar

String& TXEditorFormatFre::LastLoadDir()
{
    // A function-local static, created on first call and shared by every bar in the process.
    static String Dir;
    return Dir;
}

String& TXEditorFormatFre::LastSaveDir()
{
    static String Dir;
    return Dir;
}

TXGlyphGroup* TXEditorFormatFre::NewGroup(bool Toggle, bool Exclusive)
{
    // Toggle makes the buttons keep a checked state; Exclusive lets only one of the group be on.
    auto* Group = New<TXGlyphGroup>(this);
    Group->SetWidth(23);
    Group->SetHeight(23);
    Group->SetToggle(Toggle);
    Group->SetExclusive(Exclusive);
    Group->SetSkinDataName(u"GlyphGroup");
    return Group;
}

TXGlyph* TXEditorFormatFre::NewButton(const String& Image, TXGlyphGroup* Group, TBasicAction* Action)
{
    auto* Button = New<TXGlyph>(this);
    Button->SetGroup(Group);
    Button->SetImageName(Image);
    Button->SetBounds(0, 0, 23, 23);
    // Each new button or spacer takes the next number, so Tag records the order of creation.
    Button->SetTag(FOrder++);
    Button->SetParent(FToolPanel);
    Button->OnClick = [this, Action](TObject* Sender) {
        // The action may free the frame (a command can close the editor), so the frame is touched
        // afterwards only if it still lives.
        TLifeWatch Watch(LifeMark());
        Action->Execute();
        // The buttons show what the text now has, not what the click made
        // of them (a mixed selection may have gone either way).
        if (!Watch.Freed())
            UpdateControls(Sender);
    };
    return Button;
}

void TXEditorFormatFre::NewSpacer()
{
    auto* Spacer = New<TXSpacer>(this);
    Spacer->SetBounds(0, 0, 2, 23);
    Spacer->SetTag(FOrder++);
    Spacer->SetParent(FToolPanel);
}

template<class T>
T* TXEditorFormatFre::NewEditAction(Cardinal WordId, TShortCut ShortCut)
{
    auto* Action = New<T>(this);
    // The cast to Integer and back to Cardinal in LanguageChanged returns the same id, so the Tag
    // can carry the full word id.
    Action->SetTag(Integer(WordId));
    Action->SetShortCut(ShortCut);
    Action->SetActionList(FActionList);
    return Action;
}

TAction* TXEditorFormatFre::NewAction(Cardinal WordId, void (TXEditorFormatFre::*Run)(TObject*))
{
    auto* Action = New<TAction>(this);
    Action->SetTag(Integer(WordId));
    // The member function pointer lets one helper bind any of the bar's Execute methods as the
    // action's handler.
    Action->OnExecute = [this, Run](TObject* Sender) { (this->*Run)(Sender); };
    Action->SetActionList(FActionList);
    return Action;
}

void TXEditorFormatFre::AddMenuItem(TBasicAction* Action)
{
    auto* Item = New<TMenuItem>(this);
    // A null action becomes a separator, the caption "-" being the menu convention for one.
    if (Action)
        Item->SetAction(Action);
    else
        Item->SetCaption(u"-");
    FEditorMenu->Items()->Add(Item);
}

void TXEditorFormatFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetBounds(0, 0, 359, 64);

    FFontPanel = New<TXPanel>(this);
    FFontPanel->SetBevelOuter(bvNone);
    FFontPanel->SetHeight(32);
    FFontPanel->SetAlign(alTop);
    FFontPanel->SetParent(this);
    FFontBox = New<TXFontComboBox>(this);
    FFontBox->SetBounds(6, 6, 161, 21);
    FFontBox->SetParent(FFontPanel);
    FFontSizeBox = New<TXFontSizeComboBox>(this);
    FFontSizeBox->SetBounds(173, 6, 50, 21);
    FFontSizeBox->SetParent(FFontPanel);
    FFontCharsetBox = New<TXFontCharsetComboBox>(this);
    FFontCharsetBox->SetStyle(csDropDownList);
    FFontCharsetBox->SetBounds(229, 6, 124, 21);
    FFontCharsetBox->SetParent(FFontPanel);
    // The default entry keeps the box's own caption: a bare "()" reads as
    // a name that failed to show.
    FFontCharsetBox->SetAddDefaultCharset(true);
    // Linking lets the face box refill the size and charset boxes with what the chosen face
    // offers.
    FFontBox->SetFontSize(FFontSizeBox);
    FFontBox->SetFontCharset(FFontCharsetBox);
    // Built in code, so the boxes are finished here as a loaded form's
    // would be: the face box takes the screen's faces (and its drop-down
    // list style); the other two stay empty until a face is shown.
    for (TComponent* Box : std::initializer_list<TComponent*> { FFontBox, FFontSizeBox, FFontCharsetBox })
        Box->Loaded();
    FFontBox->OnChange = [this](TObject* Sender) { FontBoxChange(Sender); };
    FFontSizeBox->OnChange = [this](TObject* Sender) { FontSizeBoxChange(Sender); };
    FFontCharsetBox->OnChange = [this](TObject* Sender) { FontCharsetBoxChange(Sender); };

    FToolPanel = New<TXFlowPanel>(this);
    FToolPanel->Padding()->SetLeft(6);
    FToolPanel->Padding()->SetTop(3);
    FToolPanel->Padding()->SetRight(6);
    FToolPanel->Padding()->SetBottom(6);
    FToolPanel->SetHorzSpacing(1);
    FToolPanel->SetAlign(alClient);
    FToolPanel->SetParent(this);

    // The action buttons do not toggle; the font buttons toggle independently; the alignment
    // buttons toggle with one on at a time.
    FActionGroup = NewGroup(false, false);
    FFontGroup = NewGroup(true, false);
    FAlignGroup = NewGroup(true, true);

    // Actions must exist before the buttons and menu items that are bound to them below.
    FActionList = New<TActionList>(this);
    auto* SelectAll = NewEditAction<TactXRESelectAll>(EditorWords::SelectAll, ShortCut('A', { ssCtrl }));
    auto* Bold = NewEditAction<TactXREBold>(EditorWords::Bold, ShortCut('B', { ssCtrl }));
    auto* Italic = NewEditAction<TactXREItalic>(EditorWords::Italic, ShortCut('I', { ssCtrl }));
    auto* Underline = NewEditAction<TactXREUnderline>(EditorWords::Underline, ShortCut('U', { ssCtrl }));
    auto* StrikeOut = NewEditAction<TactXREStrikeOut>(EditorWords::StrikeOut, 0);
    auto* Undo = NewEditAction<TactXREUndo>(EditorWords::Undo, ShortCut('Z', { ssCtrl }));
    auto* Cut = NewEditAction<TactXRECut>(EditorWords::Cut, ShortCut('X', { ssCtrl }));
    auto* Copy = NewEditAction<TactXRECopy>(EditorWords::Copy, ShortCut('C', { ssCtrl }));
    auto* Paste = NewEditAction<TactXREPaste>(EditorWords::Paste, ShortCut('V', { ssCtrl }));
    auto* PasteSpecial = NewEditAction<TactXREPasteSpecial>(EditorWords::PasteSpecial, 0);
    auto* Bullets = NewEditAction<TactXREBullets>(EditorWords::Bullets, 0);
    auto* AlignLeft = NewEditAction<TactXREAlignLeft>(EditorWords::AlignLeft, 0);
    auto* AlignCenter = NewEditAction<TactXREAlignCenter>(EditorWords::AlignCenter, 0);
    auto* AlignRight = NewEditAction<TactXREAlignRight>(EditorWords::AlignRight, 0);
    FactColor = NewAction(EditorWords::Color, &TXEditorFormatFre::ColorExecute);
    FactIcon = NewAction(EditorWords::Icon, &TXEditorFormatFre::IconExecute);
    FactPrint = NewAction(EditorWords::Print, &TXEditorFormatFre::PrintExecute);
    FactSave = NewAction(EditorWords::Save, &TXEditorFormatFre::SaveExecute);
    FactLoad = NewAction(EditorWords::Load, &TXEditorFormatFre::LoadExecute);

    FCutBtn = NewButton(u"cut", FActionGroup, Cut);
    FCopyBtn = NewButton(u"copy", FActionGroup, Copy);
    FPasteBtn = NewButton(u"paste", FActionGroup, Paste);
    FPrintBtn = NewButton(u"print", FActionGroup, FactPrint);
    NewSpacer();
    FBBtn = NewButton(u"bold", FFontGroup, Bold);
    FIBtn = NewButton(u"italic", FFontGroup, Italic);
    FUBtn = NewButton(u"underline", FFontGroup, Underline);
    FSBtn = NewButton(u"strikeout", FFontGroup, StrikeOut);
    FColorBtn = NewButton(u"color", FActionGroup, FactColor);
    NewSpacer();
    FAlignLeftBtn = NewButton(u"align_left", FAlignGroup, AlignLeft);
    FAlignCenterBtn = NewButton(u"align_center", FAlignGroup, AlignCenter);
    FAlignRightBtn = NewButton(u"align_right", FAlignGroup, AlignRight);
    NewSpacer();
    FBulletBtn = NewButton(u"bullets", FFontGroup, Bullets);
    FIcoBtn = NewButton(u"icon", FActionGroup, FactIcon);

    FEditorMenu = New<TPopupMenu>(this);
    // Each nullptr in the list becomes a menu separator.
    for (TBasicAction* Action : std::initializer_list<TBasicAction*> { FactLoad, FactSave, nullptr, Undo, nullptr, Bold,
             Italic, Underline, StrikeOut, FactColor, FactIcon, nullptr, SelectAll, Cut, Copy, Paste, PasteSpecial })
        AddMenuItem(Action);

    FOpenDlg = New<TOpenDialog>(this);
    FSaveDlg = New<TSaveDialog>(this);
    FSaveDlg->SetDefaultExt(u"rtf");
    FSaveDlg->SetOptions({ ofOverwritePrompt, ofHideReadOnly, ofEnableSizing });

    OnResize = [this](TObject* Sender) { FrameResize(Sender); };
    // Registered last because the procedure runs at once and reads the action list and both
    // dialogs.
    RegisterLanguageListener(TXAnyProcedure::Method<&TXEditorFormatFre::LanguageChanged>(this));
}

void TXEditorFormatFre::BeforeDestruction()
{
    // The notifier handler is removed before destruction goes on, so no selection change reaches a
    // half-destroyed bar.
    LeaveNotifier();
    UnregisterLanguageListener(TXAnyProcedure::Method<&TXEditorFormatFre::LanguageChanged>(this));
    inherited::BeforeDestruction();
}

void TXEditorFormatFre::LanguageChanged()
{
    // A call before Create has built the action list does nothing.
    if (!FActionList)
        return;
    for (Integer I = 0; I < FActionList->ActionCount(); ++I)
        if (auto* Action = DynamicCast<TCustomAction>(FActionList->Actions(I)))
            Action->SetCaption(LgWord(Cardinal(Action->Tag())));
    FOpenDlg->SetFilter(MakeDialogFilterOf(LgWord(EditorWords::TextFiles), { u"*.txt", u"*.rtf" }));
    FSaveDlg->SetFilter(MakeDialogFilterOf(LgWord(EditorWords::RichText), { u"*.rtf" }));
}

TXRichEditAction* TXEditorFormatFre::EditAction(TClass Class) const
{
    for (Integer I = 0; I < FActionList->ActionCount(); ++I)
        if (FActionList->Actions(I)->ClassType() == Class)
            return DynamicCast<TXRichEditAction>(FActionList->Actions(I));
    return nullptr;
}

void TXEditorFormatFre::LeaveNotifier()
{
    if (!FNotifier)
        return;
    // The handler and the free notification are both undone before the pointer is dropped, so the
    // old notifier keeps no link to this bar.
    FNotifier->RemoveHandler(TXNotifyMethod::Of<&TXEditorFormatFre::UpdateControls>(this));
    FNotifier->RemoveFreeNotification(this);
    FNotifier = nullptr;
}

void TXEditorFormatFre::SetNotifier(TXRichEditEventNotifier* Value)
{
    // Leaving first means setting the same notifier twice does not add the handler twice.
    LeaveNotifier();
    FNotifier = Value;
    if (!FNotifier)
        return;
    // The free notification lets Notification clear FNotifier if the notifier is destroyed first.
    FNotifier->FreeNotification(this);
    FNotifier->AddHandler(TXRichEditEventNotifier::SelectionChangeEvent,
        TXNotifyMethod::Of<&TXEditorFormatFre::UpdateControls>(this));
    if (TXCustomRichEdit* E = Edit())
        E->SetPopupMenu(FEditorMenu);
    // The bar shows the new edit's selection at once instead of waiting for its first change.
    UpdateControls(this);
}

void TXEditorFormatFre::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // Only the pointer is cleared; the notifier is going away, so its handler list goes with it.
    if (Operation == opRemove && AComponent == FNotifier)
        FNotifier = nullptr;
}

void TXEditorFormatFre::SetSkinData(TXCustomGlyphGroupSkinData* Value)
{
    for (TXGlyphGroup* Group : { FActionGroup, FFontGroup, FAlignGroup })
        Group->SetSkinData(Value);
}

TXCustomRichEdit* TXEditorFormatFre::Edit() const
{
    // Null when no notifier is set or the notifier has no rich edit.
    return FNotifier ? FNotifier->RichEdit() : nullptr;
}

void TXEditorFormatFre::FocusEditor()
{
    // Focus returns to the edit only when it can take it, for example not while it is hidden or
    // disabled.
    if (TXCustomRichEdit* E = Edit(); E && E->CanFocus())
        E->SetFocus();
}

// ---- what the boxes show

void TXEditorFormatFre::ShowFace(const String& Face)
{
    // The linked boxes follow with the face's sizes and charsets (a face
    // the machine lacks shows the family it is drawn with). None (a mixed
    // selection) shows no line and leaves the linked boxes only what any
    // face has: typed sizes and the default entry.
    FFontBox->SetFontName(Face);
}

void TXEditorFormatFre::ShowSize(const String& Size)
{
    // The text too: the box's Size and its refill for the next face read
    // it, and a listed line may stand selected under a text typed since.
    FFontSizeBox->SetItemIndex(Size.empty() ? -1 : FFontSizeBox->Items()->IndexOf(Size));
    FFontSizeBox->SetText(Size);
}

void TXEditorFormatFre::ShowCharset(Integer Charset)
{
    // Charset 0 (and a mixed selection) shows the default entry; a charset
    // the face cannot show, no line.
    FFontCharsetBox->SetCharset(Charset == 0 ? Byte(DEFAULT_CHARSET) : Byte(Charset));
}

String TXEditorFormatFre::ChosenFace() const
{
    return FFontBox->Text();
}

String TXEditorFormatFre::ChosenSizeText() const
{
    return FFontSizeBox->Text();
}

Integer TXEditorFormatFre::ChosenCharset() const
{
    // No selected line gives -1, which FontCharsetBoxChange takes as nothing to apply.
    return FFontCharsetBox->ItemIndex() < 0 ? -1 : FFontCharsetBox->Charset();
}

void TXEditorFormatFre::ShowSizeAndCharset(const CHARFORMAT2W& Format)
{
    // yHeight is in twips, 20 to the point: 220 shows "11". A mixed size shows an empty box.
    ShowSize(Format.dwMask & CFM_SIZE ? IntToStr(Format.yHeight / 20) : String());
    ShowCharset(Format.dwMask & CFM_CHARSET ? Format.bCharSet : 0);
}

void TXEditorFormatFre::UpdateControls(TObject* Sender)
{
    TXCustomRichEdit* E = Edit();
    // Either no edit to read or a display already in progress; the FUpdating test stops a box
    // change from re-entering here.
    if (!E || FUpdating)
        return;
    // Showing the state must not run the boxes' change handlers.
    const bool Was = FUpdating;
    FUpdating = true;
    const CHARFORMAT2W Format = E->SelAttributes()->Record();
    ShowFace(Format.dwMask & CFM_FACE ? String(Format.szFaceName) : String());
    ShowSizeAndCharset(Format);
    FBBtn->SetCheckState(GlyphStateOf(Format, CFM_BOLD, CFE_BOLD));
    FIBtn->SetCheckState(GlyphStateOf(Format, CFM_ITALIC, CFE_ITALIC));
    FUBtn->SetCheckState(GlyphStateOf(Format, CFM_UNDERLINE, CFE_UNDERLINE));
    FSBtn->SetCheckState(GlyphStateOf(Format, CFM_STRIKEOUT, CFE_STRIKEOUT));

    const PARAFORMAT2 Para = E->Paragraph()->Record();
    if (!(Para.dwMask & PFM_ALIGNMENT)) {
        // Mixed: every button shows it, so none may switch the others off.
        FAlignGroup->SetExclusive(false);
        for (TXGlyph* B : { FAlignLeftBtn, FAlignCenterBtn, FAlignRightBtn })
            B->SetCheckState(cstMix);
        FAlignGroup->SetExclusive(true);
    } else {
        // The group is exclusive, so switching one button on clears the other two. Justify and any
        // other value show as left.
        TXGlyph* On = Para.wAlignment == PFA_CENTER ? FAlignCenterBtn
            : Para.wAlignment == PFA_RIGHT          ? FAlignRightBtn
                                                    : FAlignLeftBtn;
        On->SetCheckState(cstOn);
    }
    // Any numbering value other than zero lights the bullets button; a clear mask bit shows it
    // mixed.
    FBulletBtn->SetCheckState(!(Para.dwMask & PFM_NUMBERING) ? cstMix : Para.wNumbering ? cstOn : cstOff);
    // Restoring the saved value, not writing false, keeps an outer caller's FUpdating intact.
    FUpdating = Was;
}

// ---- the boxes' changes

void TXEditorFormatFre::FontBoxChange(TObject* Sender)
{
    TXCustomRichEdit* E = Edit();
    const String Face = ChosenFace();
    // An empty face, as shown for a mixed selection, is not applied.
    if (!E || FUpdating || Face.empty())
        return;
    TLifeWatch Watch(LifeMark());
    E->SelAttributes()->SetName(Face);
    if (Watch.Freed())
        return;
    // The face change may refill the linked boxes for the new face, so they are shown again from
    // the selection without their handlers writing back.
    FUpdating = true;
    ShowSizeAndCharset(E->SelAttributes()->Record());
    FUpdating = false;
    FocusEditor();
}

void TXEditorFormatFre::FontSizeBoxChange(TObject* Sender)
{
    TXCustomRichEdit* E = Edit();
    if (!E || FUpdating)
        return;
    Integer Size = 0;
    TLifeWatch Watch(LifeMark());
    // Trimmed text that is not a whole number from 1 to MaxFontPoints (" 12 " is 12; "abc" or "0"
    // is not) resets the box to the selection's size instead of applying.
    if (!TryStrToInt(Trim(ChosenSizeText()), Size) || Size < 1 || Size > MaxFontPoints) {
        FUpdating = true;
        const CHARFORMAT2W Format = E->SelAttributes()->Record();
        ShowSize(Format.dwMask & CFM_SIZE ? IntToStr(Format.yHeight / 20) : String());
        FUpdating = false;
    } else
        E->SelAttributes()->SetSize(Size);
    if (!Watch.Freed())
        FocusEditor();
}

void TXEditorFormatFre::FontCharsetBoxChange(TObject* Sender)
{
    TXCustomRichEdit* E = Edit();
    const Integer Charset = ChosenCharset();
    // -1 from ChosenCharset, no line chosen, is ignored.
    if (!E || FUpdating || Charset < 0)
        return;
    TLifeWatch Watch(LifeMark());
    E->SelAttributes()->SetCharset(Byte(Charset));
    if (!Watch.Freed())
        FocusEditor();
}

void TXEditorFormatFre::FrameResize(TObject* Sender)
{
    // Measured from the boxes as placed, so at any scale of the form: the
    // face box's margin is the gap between boxes, its designed width is in
    // proportion to the size box's (161 to 50).
    const Integer Gap = FFontBox->Left(), Top = FFontBox->Top(), Row = FFontBox->Height() + Gap;
    const Integer SizeWidth = FFontSizeBox->Width(), CharsetWidth = FFontCharsetBox->Width();
    // A glyph the bar's host moved into the font panel (the quick note's
    // icon at its right end) keeps its place.
    Integer Right = ClientWidth();
    if (FIcoBtn && FIcoBtn->Parent() == FFontPanel && FIcoBtn->Visible())
        Right = std::min(Right, FIcoBtn->Left());
    // At a client width of 359: clamp(359 - 18 - 50 = 291, 100, 161) gives 161, so the size box
    // goes to 173, Beside is 229, and 229 + 124 + 6 = 359 does not exceed 359, so the charset box
    // stays beside the others.
    const Integer FaceWidth = std::clamp(Right - 3 * Gap - SizeWidth, 2 * SizeWidth, MulDiv(SizeWidth, 161, 50));
    FFontBox->SetWidth(FaceWidth);
    FFontSizeBox->SetLeft(Gap + FaceWidth + Gap);
    const Integer Beside = FFontSizeBox->Left() + SizeWidth + Gap;
    // At a width of 300 the charset box no longer fits, so it moves to (6, 33) and the font panel
    // grows from 32 to 59.
    const bool Wrapped = Beside + CharsetWidth + Gap > Right;
    FFontCharsetBox->SetBounds(Wrapped ? Gap : Beside, Wrapped ? Top + Row : Top, CharsetWidth,
        FFontCharsetBox->Height());
    // The panel's height changes only when the wrap state flips, so repeated resizes do not keep
    // growing or shrinking it.
    if (Wrapped == FCharsetWrapped)
        return;
    FCharsetWrapped = Wrapped;
    FFontPanel->SetHeight(FFontPanel->Height() + (Wrapped ? Row : -Row));
    // Without the tool panel (which sizes the bar to its rows) the bar is
    // the font panel's height.
    if (!FToolPanel->Parent())
        SetHeight(FFontPanel->Height());
}

void TXEditorFormatFre::XMSkinChanged(TMessage& Message)
{
    ApplySkinComponents(this);
}

// ---- the commands

void TXEditorFormatFre::RunCommand(Integer Command)
{
    // Without a notifier the command goes nowhere; otherwise the notifier passes it on as a custom
    // hit for the embedding editor.
    if (FNotifier)
        FNotifier->IntCommand(this, 0, xhtCustom, {}, Command, {});
}

void TXEditorFormatFre::ColorExecute(TObject* Sender)
{
    RunCommand(xcEditorColor);
}

void TXEditorFormatFre::IconExecute(TObject* Sender)
{
    RunCommand(xcEditorIcon);
}

void TXEditorFormatFre::PrintExecute(TObject* Sender)
{
    RunCommand(xcEditorPrint);
}

void TXEditorFormatFre::ReportFailure(Cardinal WordId, const String& FileName)
{
    // The file name is put into the language text, which is shown as an exclamation box with an OK
    // button.
    MessageBoxProc(Format(LgWord(WordId), { FileName }), {}, IDI_EXCLAMATION, 1, TXCmdOK::StaticClass());
}

void TXEditorFormatFre::LoadExecute(TObject* Sender)
{
    // Without an edit to load into, no dialog is opened.
    if (!Edit())
        return;
    if (!LastLoadDir().empty())
        FOpenDlg->SetInitialDir(LastLoadDir());
    TLifeWatch Watch(LifeMark());
    const bool Chosen = FOpenDlg->Execute();
    // The dialog is modal, so the frame may have been freed while it was open.
    if (Watch.Freed() || !Chosen)
        return;
    const String FileName = FOpenDlg->FileName();
    // The folder is remembered even if the load then fails, so the next chooser opens there.
    LastLoadDir() = ExtractFileDir(FileName);
    // The edit is looked up again because the notifier may have lost it while the dialog was open.
    TXCustomRichEdit* E = Edit();
    if (!E)
        return;
    // A failure leaves the text and Modified as they were.
    try {
        E->Lines()->LoadFromFile(FileName);
    } catch (const Exception&) {
        // The frame is checked again before the message box, since the load may have run code that
        // freed it.
        if (!Watch.Freed())
            ReportFailure(EditorWords::LoadFailed, FileName);
    }
}

void TXEditorFormatFre::SaveExecute(TObject* Sender)
{
    if (!Edit())
        return;
    if (!LastSaveDir().empty())
        FSaveDlg->SetInitialDir(LastSaveDir());
    TLifeWatch Watch(LifeMark());
    const bool Chosen = FSaveDlg->Execute();
    if (Watch.Freed() || !Chosen)
        return;
    const String FileName = FSaveDlg->FileName();
    // The folder is remembered as soon as a name is chosen, before the save is tried.
    LastSaveDir() = ExtractFileDir(FileName);
    TXCustomRichEdit* E = Edit();
    if (!E)
        return;
    // Saved through a temporary file: a failure leaves the old file whole.
    try {
        E->Lines()->SaveToFile(FileName);
    } catch (const Exception&) {
        // The message is shown only if the frame survived the failed save.
        if (!Watch.Freed())
            ReportFailure(EditorWords::SaveFailed, FileName);
    }
}
