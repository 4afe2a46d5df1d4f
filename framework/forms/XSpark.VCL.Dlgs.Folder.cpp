/*
 * Builds the folder dialog. TXFolderFrm lays out an instruction label, a folder edit, a shell tree
 * and three buttons at a 96 dpi design size, and InitForm scales them to the screen. The dialog
 * hands the caption and instruction to ReadOptions and the starting folder to ReadData. WriteData
 * copies the edit's text back, always ending in a path delimiter. Both the tree's path changes and
 * the new-folder button write into that edit, so the edit holds the answer. ShowFolderDialog runs
 * the whole exchange in one call.
 */
#include "framework/forms/XSpark.VCL.Dlgs.Folder.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XSpark.VCL.h"

X_REGISTER_CLASS(TXFolderDialogOptions)
X_REGISTER_CLASS(TXFolderDialogData)
X_REGISTER_CLASS(TXFolderFrm)
X_REGISTER_CLASS(TXFolderDialog)

namespace {

// R holds left, top, right and bottom corners. For example, {8, 329, 128, 352} is a 120 x 23
// button at (8, 329).
TXButton* AddButton(TXFolderFrm* Form, const String& Caption, TRect R, TAnchors Anchors)
{
    auto* B = New<TXButton>(Form);
    B->SetCaption(Caption);
    B->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    B->SetAnchors(Anchors);
    B->SetParent(Form);
    return B;
}

}

void TXFolderFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetBorderStyle(bsSizeable);
    SetPosition(poScreenCenter);
    TForm::SetClientSize(480, 360);
    // Designed as at least 300 x 300 with a sizable window's frame (16 x 32
    // at 96 dpi), which the window manager draws outside our window.
    Constraints()->SetMinWidth(300 - 16);
    Constraints()->SetMinHeight(300 - 32);
    FInstructionLabel = New<TLabel>(this);
    FInstructionLabel->SetBounds(8, 11, 464, 13);
    FInstructionLabel->SetParent(this);
    FFolderEdit = New<TEdit>(this);
    FFolderEdit->SetBounds(8, 30, 464, 21);
    FFolderEdit->SetAnchors({ akLeft, akTop, akRight });
    FFolderEdit->SetParent(this);
    FTree = New<TXShellTreeView>(this);
    FTree->SetBounds(8, 59, 464, 262);
    FTree->SetAnchors({ akLeft, akTop, akRight, akBottom });
    FTree->SetParent(this);
    // The tree drives the edit: each path it reports replaces the edit's text.
    FTree->OnPathChanged = [this](TObject* Sender, const String& Path) { FolderTreeViewPathChanged(Sender, Path); };
    FNewFolderBtn = AddButton(this, u"Create New Folder", { 8, 329, 128, 352 }, { akLeft, akBottom });
    FNewFolderBtn->OnClick = [this](TObject* Sender) { NewFolderBtnClick(Sender); };
    FInfoLabel = New<TLabel>(this);
    FInfoLabel->SetVisible(false);
    FInfoLabel->SetParent(this);
    FOKBtn = AddButton(this, u"OK", { 315, 329, 390, 352 }, { akRight, akBottom });
    // Default makes Enter click OK, which still refuses an empty edit.
    FOKBtn->SetDefault(true);
    FOKBtn->OnClick = [this](TObject* Sender) { OKBtnClick(Sender); };
    FCancelBtn = AddButton(this, u"Cancel", { 397, 329, 472, 352 }, { akRight, akBottom });
    FCancelBtn->SetCancel(true);
    // Cancel needs no handler: its modal result ends the run with mrCancel, and Escape clicks it.
    FCancelBtn->SetModalResult(mrCancel);
}

void TXFolderFrm::InitForm()
{
    inherited::InitForm();
    SetBorderStyle(bsSizeable);
    // The caption is cleared here; ReadOptions sets the caller's.
    TForm::SetCaption(u"");
    SetPosition(poScreenCenter);
    // Bounds follow the screen; the shared font is at its DPI already.
    if (Screen->PixelsPerInch() != 96)
        ScaleBy(Screen->PixelsPerInch(), 96);
    SetFont(SharedFonts(0));
}

void TXFolderFrm::LanguageChanged()
{
    inherited::LanguageChanged();
    // Each caption changes only when the language has a non-empty text for it.
    if (const String T = LgWord(wFolderOK); !T.empty())
        FOKBtn->SetCaption(T);
    if (const String T = LgWord(wFolderCancel); !T.empty())
        FCancelBtn->SetCaption(T);
    if (const String T = LgWord(wCreateNewFolder); !T.empty())
        FNewFolderBtn->SetCaption(T);
}

void TXFolderFrm::ReadOptions(TXFolderDialogOptions* Options)
{
    // Without options, the caption and instruction keep their current values.
    if (!Options)
        return;
    TForm::SetCaption(Options->Caption);
    FInstructionLabel->SetCaption(Options->Instruction);
}

void TXFolderFrm::ReadData(TXFolderDialogData* Data)
{
    // The chain stops at the first failure. Only an existing folder that the tree accepts and
    // selects is scrolled into view.
    if (Data && FolderExists(Data->Folder) && FTree->SetPath(Data->Folder) && FTree->Selected())
        FTree->Selected()->MakeVisible();
}

void TXFolderFrm::WriteData(TXFolderDialogData* Data)
{
    // IncludePathDelimiter adds the delimiter only when it is missing, so the result never ends in
    // two.
    if (Data)
        Data->Folder = IncludePathDelimiter(FFolderEdit->Text());
}

void TXFolderFrm::FolderTreeViewPathChanged(TObject* Sender, const String& Path)
{
    FFolderEdit->SetText(Path);
}

void TXFolderFrm::OKBtnClick(TObject* Sender)
{
    // An empty edit names no folder: "/" would be taken for it.
    if (!FFolderEdit->Text().empty())
        SetModalResult(mrOk);
}

void TXFolderFrm::NewFolderBtnClick(TObject* Sender)
{
    TTreeNode* Node = FTree->Selected();
    if (!Node)
        return;
    // The name falls back to English when the language has none. An empty answer from
    // CreateUniqueFolder means no folder was made, and the edit and tree stay as they were.
    const String Made = CreateUniqueFolder(FTree->NodePath(Node),
        LgWord(wNewFolderName).empty() ? String(u"New Folder") : LgWord(wNewFolderName));
    if (Made.empty())
        return;
    FFolderEdit->SetText(Made);
    // The node is refreshed and expanded so that the new folder exists as a child node before the
    // search below.
    FTree->RefreshNode(Node);
    Node->Expand(false);
    for (TTreeNode* Child = Node->GetFirstChild(); Child; Child = Child->GetNextSibling())
        if (IsSameFileName(FTree->NodePath(Child), Made)) {
            FTree->SetSelected(Child);
            Child->MakeVisible();
            break;
        }
}

void TXFolderDialog::InitDialog()
{
    inherited::InitDialog();
    SetOptions(New<TXFolderDialogOptions>(nullptr));
    SetData(New<TXFolderDialogData>(nullptr));
}

bool ShowFolderDialog(const String& Caption, const String& Instruction, String& Folder)
{
    // AutoFree is turned off while the TOwnedPtr owns the dialog, and Data() is read after Execute
    // returns.
    TOwnedPtr<TXFolderDialog> Dialog(New<TXFolderDialog>(nullptr));
    Dialog->SetAutoFree(false);
    Dialog->Options()->Caption = Caption;
    Dialog->Options()->Instruction = Instruction;
    Dialog->Data()->Folder = Folder;
    // Any result other than mrOk leaves Folder as it was passed in.
    if (Dialog->Execute() != mrOk)
        return false;
    Folder = Dialog->Data()->Folder;
    return true;
}
