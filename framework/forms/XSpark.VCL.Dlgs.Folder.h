// The program's folder dialog: an instruction, the chosen folder in an
// edit, the folder tree (XSpark.VCL.Shell) and "Create New Folder", OK
// and Cancel. The folder comes back with a trailing "/":
//
//     String Folder = u"/home/ann/Pictures/";
//     if (ShowFolderDialog(u"Restore to", u"Choose a folder:", Folder)) ...
#pragma once
#include "framework/forms/XSpark.Dlgs.h"
#include "framework/forms/XSpark.VCL.Forms.h"
#include "framework/forms/XSpark.VCL.Shell.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/StdCtrls.h"

// Language texts of the folder form.
inline constexpr Cardinal wFolderOK = 0x81004792u;
inline constexpr Cardinal wFolderCancel = 0x8100BEF5u;
inline constexpr Cardinal wCreateNewFolder = 0x810064BFu;
inline constexpr Cardinal wNewFolderName = 0x810083FEu;

class TXFolderDialogOptions : public XSpark::Dlgs::TXDialogData {
    X_CLASS(TXFolderDialogOptions, XSpark::Dlgs::TXDialogData)
public:
    String Caption;
    String Instruction;
};

class TXFolderDialogData : public XSpark::Dlgs::TXDialogData {
    X_CLASS(TXFolderDialogData, XSpark::Dlgs::TXDialogData)
public:
    String Folder;
};

class TXFolderFrm : public TXCustomForm,
                    public IXOptionsReader<TXFolderDialogOptions*>,
                    public IXDataReader<TXFolderDialogData*>,
                    public IXDataWriter<TXFolderDialogData*> {
    X_CLASS(TXFolderFrm, TXCustomForm)
    X_INTERFACES(TXFolderFrm, IXOptionsReader<TXFolderDialogOptions*>, IXDataReader<TXFolderDialogData*>,
        IXDataWriter<TXFolderDialogData*>)
    X_FORWARD_IINTERFACE(TXCustomForm)
public:
    // Client 480 × 360, sizeable, at the screen's centre.
    void Create(TComponent* AOwner) override;
    void InitForm() override;
    void LanguageChanged() override;

    // Caption and instruction; the folder to start in; the chosen one.
    void ReadOptions(TXFolderDialogOptions* Options) override;
    void ReadData(TXFolderDialogData* Data) override;
    void WriteData(TXFolderDialogData* Data) override;

    TLabel* InstructionLabel() const { return FInstructionLabel; }
    TEdit* FolderEdit() const { return FFolderEdit; }
    TXShellTreeView* FolderTreeView() const { return FTree; }
    TXButton* NewFolderBtn() const { return FNewFolderBtn; }
    TXButton* OKBtn() const { return FOKBtn; }
    TXButton* CancelBtn() const { return FCancelBtn; }

    void FolderTreeViewPathChanged(TObject* Sender, const String& Path);
    // Closes with 1 when a folder is named.
    void OKBtnClick(TObject* Sender);
    // A new folder in the selected one: "New Folder", else "New Folder1"...
    void NewFolderBtnClick(TObject* Sender);

private:
    TLabel* FInstructionLabel = nullptr;
    TEdit* FFolderEdit = nullptr;
    TXShellTreeView* FTree = nullptr;
    TXButton* FNewFolderBtn = nullptr;
    TLabel* FInfoLabel = nullptr;
    TXButton* FOKBtn = nullptr;
    TXButton* FCancelBtn = nullptr;
};

class TXFolderDialog : public XSpark::Dlgs::TXDialog<TXFolderDialogOptions, TXFolderDialogData, TXFolderFrm> {
    using TBase = XSpark::Dlgs::TXDialog<TXFolderDialogOptions, TXFolderDialogData, TXFolderFrm>;
    X_CLASS(TXFolderDialog, TBase)
public:
    void InitDialog() override;
};

// Runs the folder dialog: True with Folder the chosen folder (ending in
// "/"); Folder is where the dialog starts.
bool ShowFolderDialog(const String& Caption, const String& Instruction, String& Folder);
