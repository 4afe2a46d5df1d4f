/*
 * Builds the help dialog: a sizable form with a read-only rich edit, Save and Close buttons and a
 * save dialog. ReadOptions sets the caption, falling back to the language's help caption. ReadData
 * loads the data object's stream into the edit and then moves every paragraph in from the border.
 * A left click on a link opens it through the mail or URL handler, and Close ends a modal run with
 * mrOk. The unit's start registers a form style hook for TXHelpFrm, and its end removes it when a
 * style engine is still there.
 */
#include "framework/forms/XSpark.VCL.Dlgs.Help.h"
#include "framework/core/XCore.System.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XForms.h"
#include "platform/rtl/Units.h"
#include "platform/vcl/Themes.h"

X_REGISTER_CLASS(TXHelpDialogOptions)
X_REGISTER_CLASS(TXHelpFrm)
X_REGISTER_CLASS(TXCustomHelpDialog)
X_REGISTER_CLASS(TXHelpDialog)

namespace {

// Keys of language texts. The Save As and rich-text words are also built into the button caption
// and the save filter.
constexpr Cardinal HelpCaptionWord = 0x81007E5A;
constexpr Cardinal HelpCloseWord = 0x8100CAD2;
constexpr Cardinal SaveAsWord = 0x8100A5F2;
constexpr Cardinal RichTextWord = 0x890005DC;

void InitHelp()
{
    // Registered once at unit start, so every help form is drawn through TXFormStyleHook under a
    // VCL style.
    TStyleManager::Engine()->RegisterStyleHook(TXHelpFrm::StaticClass(), TXFormStyleHook::StaticClass());
}

void DoneHelp()
{
    // The hook is unregistered only when a style engine still exists.
    if (TCustomStyleEngine* Engine = TStyleManager::Engine())
        Engine->UnRegisterStyleHook(TXHelpFrm::StaticClass(), TXFormStyleHook::StaticClass());
}

TXButton* NewButton(TXHelpFrm* Form, TRect Bounds, TAnchors Anchors)
{
    auto* Button = New<TXButton>(Form);
    Button->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
    Button->SetAnchors(Anchors);
    Button->SetParent(Form);
    return Button;
}

}

// The unit starts after XSpark.VCL.Forms, running InitHelp on start and DoneHelp on finish.
X_UNIT(XSpark_VCL_Dlgs_Help, "XSpark.VCL.Dlgs.Help", ({ "XSpark.VCL.Forms" }), &InitHelp, &DoneHelp)

void TXHelpFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetBorderStyle(bsSizeable);
    SetPosition(poScreenCenter);
    TForm::SetClientSize(584, 414);
    FHelpRichEdit = New<TXRichEdit>(this);
    FHelpRichEdit->SetBounds(8, 8, 568, 367);
    FHelpRichEdit->SetAnchors({ akLeft, akTop, akRight, akBottom });
    FHelpRichEdit->SetReadOnly(true);
    FHelpRichEdit->SetSelectionBar(false);
    FHelpRichEdit->SetWantTabs(true);
    FHelpRichEdit->SetParent(this);
    FHelpRichEdit->OnURLClick = [this](TObject* Sender, const String& URLText, TMouseButton Button) {
        HelpRichEditURLClick(Sender, URLText, Button);
    };
    // Corners are left, top, right and bottom, so each button is 75 x 23 within the 584 x 414
    // design.
    FSaveBtn = NewButton(this, { 8, 383, 83, 406 }, { akLeft, akBottom });
    FCloseBtn = NewButton(this, { 501, 383, 576, 406 }, { akRight, akBottom });
    FCloseBtn->OnClick = [this](TObject* Sender) { CloseBtnClick(Sender); };
    FSaveDlg = New<TSaveDialog>(this);
    FSaveDlg->SetOptions({ ofOverwritePrompt, ofHideReadOnly, ofEnableSizing });
    // Scaling runs once here, after every control exists, so all of them follow the screen's DPI.
    ScaleToScreen();
}

void TXHelpFrm::LanguageChanged()
{
    inherited::LanguageChanged();
    // Unlike the about form, an empty lookup here leaves an empty caption.
    FCloseBtn->SetCaption(Lg()->GetWord(HelpCloseWord));
    FSaveBtn->SetCaption(Lg()->GetWord(SaveAsWord) + u"...");
    FSaveBtn->Hide();
    // The filter has the form "description|pattern": the looked-up word with "(*.rtf)" is shown,
    // and it matches *.rtf.
    FSaveDlg->SetFilter(Lg()->GetWord(RichTextWord) + u" (*.rtf)|*.rtf");
}

void TXHelpFrm::ReadOptions(TXHelpDialogOptions* Options)
{
    // A missing or empty caption falls back to the language's help caption.
    const String Caption = Options ? Options->Caption : String();
    TForm::SetCaption(Caption.empty() ? Lg()->GetWord(HelpCaptionWord) : Caption);
}

void TXHelpFrm::ReadData(TXStreamObject* Data)
{
    TMemoryStream* Stream = Data ? Data->DataStream() : nullptr;
    // No data or no stream clears the edit, so no earlier text remains.
    if (!Stream) {
        FHelpRichEdit->Clear();
        return;
    }
    // LoadFromStream reads from the current position, so the stream is rewound to load all of it.
    Stream->SetPosition(0);
    FHelpRichEdit->Lines()->LoadFromStream(Stream);
    KeepTextOffTheBorder();
}

void TXHelpFrm::KeepTextOffTheBorder()
{
    // A margin inside the border, as much as the form keeps around the
    // control: every paragraph's indents grow by it (they stay what the
    // text made them beside each other), and the first paragraph starts
    // that far down.
    constexpr LONG Margin = 8 * 1440 / 96; // twips
    // HandleNeeded creates the control's window so the EM_ messages below reach the loaded text.
    // Margin is 8 * 1440 / 96 = 120 twips, the form's 8-pixel gap at 96 dpi.
    FHelpRichEdit->HandleNeeded();
    const LRESULT Count = FHelpRichEdit->Perform(EM_GETLINECOUNT, 0, 0);
    for (LRESULT Line = 0; Line < Count; ++Line) {
        // EM_LINEINDEX answers -1 for a line it doesn't have, which ends the loop early.
        const LRESULT Start = FHelpRichEdit->Perform(EM_LINEINDEX, WPARAM(Line), 0);
        if (Start < 0)
            break;
        // An empty selection at the line's start makes the format messages act on that line's
        // paragraph.
        FHelpRichEdit->Perform(EM_SETSEL, WPARAM(Start), LPARAM(Start));
        PARAFORMAT2 Format;
        Format.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_SPACEBEFORE;
        // The current values are read first so that the margin is added to them rather than
        // replacing them.
        FHelpRichEdit->Perform(EM_GETPARAFORMAT, 0, LPARAM(&Format));
        // Space before is written back only for the first line. For every other line, the mask
        // leaves that paragraph's spacing unchanged.
        Format.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | (Line == 0 ? PFM_SPACEBEFORE : 0);
        Format.dxStartIndent += Margin;
        Format.dxRightIndent += Margin;
        Format.dySpaceBefore += Margin;
        FHelpRichEdit->Perform(EM_SETPARAFORMAT, 0, LPARAM(&Format));
    }
    // The caret returns to the start, so the text opens at its top with nothing selected.
    FHelpRichEdit->Perform(EM_SETSEL, 0, 0);
    // Read as it came: the margin is no change of the user's.
    FHelpRichEdit->Perform(EM_SETMODIFY, 0, 0);
}

void TXHelpFrm::HelpRichEditURLClick(TObject* Sender, const String& URLText, TMouseButton Button)
{
    // Right and middle clicks on a link do nothing.
    if (Button != mbLeft)
        return;
    // Opened, never started: a link naming a program is only a name; a
    // failure says so.
    if (URLText.find(u"mailto:") != String::npos)
        OpenMail(URLText, {}, true);
    else
        OpenURL(URLText, {}, true);
}

void TXHelpFrm::CloseBtnClick(TObject* Sender)
{
    // A modal form's Close would turn the answer into a cancel: the
    // result alone ends the run.
    if (FormState().Contains(fsModal))
        SetModalResult(mrOk);
    else
        Close();
}

void TXCustomHelpDialog::InitDialog()
{
    inherited::InitDialog();
    // The custom dialog sets options only; its data object comes from a descendant, such as
    // TXHelpDialog below.
    SetOptions(New<TXHelpDialogOptions>(nullptr));
}

void TXHelpDialog::InitDialog()
{
    inherited::InitDialog();
    // ReadData reads this object's DataStream, which a caller fills with the text to show before
    // Execute.
    SetData(New<TXStreamObject>());
}
