/*
 * Provides the download progress dialog and its form. TXCustomNetDialog links a dialog to a
 * network wrapper through free notification. It sends that wrapper a cancel command, and posts a
 * closed command once the dialog closes. Show resets the dialog's state and builds the form.
 * FileStarted, FileDone and the status, speed and position setters then update the form. Done ends
 * the run: it closes the dialog, or turns the form into a finished view that offers to open what
 * was fetched. The form's Cancel button, Esc and the close box all go back to the dialog: they
 * close it once the download is done and request cancellation before that.
 */
#include "online/XNetD.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XForms.MessageBox.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/Metrics.h"
#include "platform/win/ShellExecute.h"
#include <fstream>
#include <sys/stat.h>

X_REGISTER_CLASS(TXCustomNetDialog)
X_REGISTER_CLASS(TXNetDownloadDialog)
X_REGISTER_CLASS(TXCustomNetDlg)
X_REGISTER_CLASS(TXNetDownloadDlg)

X_MESSAGES(TXCustomNetDlg)
{
    // Routes WM_SYSCOMMAND to WMSysCommand so the close box can be intercepted.
    X_MESSAGE(WM_SYSCOMMAND, WMSysCommand);
}

namespace {

Integer Scaled(Integer Value)
{
    // Scales a 96-DPI size to the screen's DPI: 448 at 144 DPI gives 672, and with no Screen the
    // value stays unchanged.
    return MulDiv(Value, ::Screen ? ::Screen->PixelsPerInch() : 96, 96);
}

bool IsExe(const String& File)
{
    // The extension is compared in lower case, so ".EXE" also counts as a program.
    return LowerCase(ExtractFileExt(File)) == u".exe";
}

}

// ---- opening what was fetched ----

void OpenDownloadedFile(const String& File)
{
    OpenDocumentOrFolder(File);
}

// ---- TXCustomNetDialog ----

void TXCustomNetDialog::BeforeDestruction()
{
    // The flag is set before the wrapper is dropped, so a CloseDialog during destruction posts no
    // closed command.
    FDestroying = true;
    SetWrapper(nullptr);
    inherited::BeforeDestruction();
}

void TXCustomNetDialog::SetWrapper(TXNetWrapper* Value)
{
    if (FWrapper == Value)
        return;
    // Notification is removed from the old wrapper before being requested from the new one, so
    // only the current wrapper can clear FWrapper.
    if (FWrapper)
        FWrapper->RemoveFreeNotification(this);
    FWrapper = Value;
    if (FWrapper)
        FWrapper->FreeNotification(this);
}

void TXCustomNetDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // Dropping the freed wrapper keeps Cancel and CloseDialog from calling into it afterwards.
    if (Operation == opRemove && AComponent == FWrapper)
        FWrapper = nullptr;
}

void TXCustomNetDialog::Cancel()
{
    // The cancel command may free this dialog, so the inherited Cancel runs only while Watch
    // reports it still alive.
    TLifeWatch Watch(FLife);
    if (FWrapper)
        FWrapper->IntCommand(this, 0, xhtCustom, u"", xncCancel, u"");
    if (!Watch.Freed())
        inherited::Cancel();
}

bool TXCustomNetDialog::CloseDialog(Integer ModalResult)
{
    TLifeWatch Watch(FLife);
    const bool Result = inherited::CloseDialog(ModalResult);
    // The closed command is posted only if the dialog survived the close, is not being destroyed
    // and still has a wrapper.
    if (!Watch.Freed() && !FDestroying && FWrapper)
        FWrapper->PostIntCommand(this, 0, xhtCustom, u"", xncClosed, u"");
    return Result;
}

// ---- TXNetDownloadDialog ----

void TXNetDownloadDialog::InitDialog()
{
    inherited::InitDialog();
    SetFormClass(TXNetDownloadDlg::StaticClass());
}

TXNetDownloadDlg* TXNetDownloadDialog::DownloadForm() const
{
    return DynamicCast<TXNetDownloadDlg>(Form());
}

void TXNetDownloadDialog::Show(Byte Flags)
{
    // Each Show starts from a clean state: new flags, not done, and no finished files.
    FFlags = Flags;
    FDone = false;
    FFiles.clear();
    if (!Form())
        CreateForm();
    TXNetDownloadDlg* F = DownloadForm();
    if (!F)
        return;
    F->IsDone = false;
    // When the flags already ask for close-when-done, the box is checked and hidden; otherwise it
    // is shown unchecked for the user to set.
    F->CloseCheck->SetChecked((Flags & xndCloseWhenDone) != 0);
    F->CloseCheck->SetVisible((Flags & xndCloseWhenDone) == 0);
    F->OpenButton->SetVisible(false);
    F->FolderButton->SetVisible(false);
    F->Progress->SetPosition(0);
    F->StatusLabel->SetCaption(LgWord(2164298165u) + u"...");
    F->FileLabel->SetCaption(u"");
    F->SpeedLabel->SetCaption(u"");
    SetDefaultCaption(LgWord(2164310418u));
    UpdateCaption();
    F->CancelButton->SetCaption(LgWord(2164309749u));
    // The request runs from now until its end report: the user may leave
    // it all that time (Cancel, the close box, Esc).
    SetCanCancel(true);
    // The progress bar runs as a marquee until Done switches it back to normal.
    SetMarquee(true);
    if (Flags & xndModal)
        ShowModalForm();
    else
        ShowForm();
}

void TXNetDownloadDialog::FileStarted(const String& FileName)
{
    FCurrentFile = FileName;
    // The file name is shown only with xndShowFileName, but it is always kept for the open
    // buttons.
    if ((FFlags & xndShowFileName) && DownloadForm())
        DownloadForm()->FileLabel->SetCaption(FileName);
}

void TXNetDownloadDialog::FileDone(const String& FileName)
{
    // The finished files are collected for the open offers made in Done.
    FFiles.push_back(FileName);
}

void TXNetDownloadDialog::SetStatusText(const String& Value)
{
    if (DownloadForm())
        DownloadForm()->StatusLabel->SetCaption(Value);
}

void TXNetDownloadDialog::SetSpeedText(const String& Value)
{
    if (DownloadForm())
        DownloadForm()->SpeedLabel->SetCaption(Value);
}

void TXNetDownloadDialog::SetPosition(Integer Value)
{
    if (DownloadForm())
        DownloadForm()->Progress->SetPosition(Value);
}

void TXNetDownloadDialog::SetMarquee(bool On)
{
    if (DownloadForm())
        DownloadForm()->Progress->SetStyle(On ? pbstMarquee : pbstNormal);
}

void TXNetDownloadDialog::SetCanCancel(bool Value)
{
    inherited::SetCanCancel(Value);
    // The button also stays enabled after a successful run, because CancelClick closes the dialog
    // once the form is done.
    if (DownloadForm())
        DownloadForm()->CancelButton->SetEnabled(Value || FDone);
}

void TXNetDownloadDialog::LanguageChanged()
{
    SetDefaultCaption(LgWord(2164310418u));
    inherited::LanguageChanged();
    TXNetDownloadDlg* F = DownloadForm();
    if (!F)
        return;
    // After success the button takes the "done" caption; before that it takes the cancel caption.
    F->CancelButton->SetCaption(LgWord(FDone ? 2164312786u : 2164309749u));
    F->CloseCheck->SetCaption(LgWord(2181069961u));
}

void TXNetDownloadDialog::Done(bool Success, const String& Message)
{
    // The message box may let the dialog be freed, which is why Watch is checked before any member
    // is touched.
    TLifeWatch Watch(FLife);
    SetCanCancel(false); // the request has ended: nothing left to cancel
    if (!Message.empty())
        MessageBoxProc(Message, Application ? Application->Title() : String(), TXMessageIcon(IDI_EXCLAMATION), 0,
            TXCmdOK::StaticClass());
    if (Watch.Freed())
        return;
    FDone = Success;
    TXNetDownloadDlg* F = DownloadForm();
    if (F)
        F->IsDone = Success;
    // A canceled run neither closes the dialog here nor offers anything.
    if (Canceled())
        return;
    if (!Success) {
        // Failure closes with result 2, while success with close-when-done closes with result 1.
        CloseDialog(2);
        return;
    }
    if (FFlags & xndCloseWhenDone) {
        CloseDialog(1);
        return;
    }
    if (!F)
        return;
    // The finished view: a full progress bar, the done caption, and an enabled button that now
    // closes.
    F->CloseCheck->SetVisible(false);
    F->Progress->SetStyle(pbstNormal);
    F->Progress->SetPosition(F->Progress->Max());
    F->SetCaption(LgWord(2164265154u));
    F->CancelButton->SetCaption(LgWord(2164312786u));
    F->CancelButton->SetEnabled(true);
    // Opening is offered only when xndOfferOpen is set.
    if (!(FFlags & xndOfferOpen))
        return;
    if (!FFiles.empty()) {
        // The loop runs over a copy, so a change to FFiles while a message box is open does not
        // disturb it.
        const std::vector<String> Files = FFiles;
        for (const String& File : Files) {
            const bool Exe = IsExe(File);
            const Integer Answer = MessageBoxProc(Format(LgWord(Exe ? 2248152629u : 2248202546u), { File }),
                Application ? Application->Title() : String(), TXMessageIcon(IDI_QUESTION), 1,
                Exe ? TXCmdRunOpenFolderCancel::StaticClass() : TXCmdOpenOpenFolderCancel::StaticClass());
            if (Watch.Freed())
                return;
            // Answer 1 opens the file and 6 opens its folder; any other answer leaves that file
            // alone and moves to the next.
            if (Answer == 1)
                OpenDownloadedFile(File);
            else if (Answer == 6)
                OpenDocument(ExtractFilePath(File));
        }
    } else if (!FCurrentFile.empty()) {
        // "Run" (0x81003288) for a program, "Open" (0x810016B8) for the rest.
        F->OpenButton->SetCaption(LgWord(IsExe(FCurrentFile) ? 2164273800u : 2164266680u));
        // The buttons appear only when no finished file was reported but a file had been started.
        F->OpenButton->SetVisible(true);
        F->FolderButton->SetVisible(true);
    }
}

void TXNetDownloadDialog::OpenCurrentFile()
{
    OpenDownloadedFile(FCurrentFile);
    // Both open actions close the dialog with result 1 afterwards.
    CloseDialog(1);
}

void TXNetDownloadDialog::OpenCurrentFolder()
{
    OpenDocument(ExtractFilePath(FCurrentFile));
    CloseDialog(1);
}

// ---- the forms ----

void TXCustomNetDlg::CancelClick(TObject* Sender)
{
    TXCustomNetDialog* D = NetDialog();
    if (!D)
        return;
    // The same button closes the dialog after success and asks for cancellation before that.
    if (IsDone)
        D->CloseDialog(1);
    else
        D->SetCanceled(true);
}

void TXCustomNetDlg::WMSysCommand(TMessage& Message)
{
    // The low four bits of a system command are masked off before the comparison with SC_CLOSE.
    if ((Message.WParam & 0xFFF0) != SC_CLOSE) {
        X_INHERITED_MESSAGE(Message);
        return;
    }
    TXCustomNetDialog* D = NetDialog();
    if (!D)
        return;
    if (IsDone)
        D->CloseDialog(1);
    else if (D->CanCancel())
        D->SetCanceled(true);
    // Otherwise the close box is refused.
}

void TXNetDownloadDlg::InitForm()
{
    inherited::InitForm();
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    // All sizes are laid out in 96-DPI units and passed through Scaled.
    SetClientWidth(Scaled(448));
    SetClientHeight(Scaled(129));
    const Integer Margin = Scaled(8);
    FileLabel = New<TLabel>(this);
    FileLabel->SetParent(this);
    FileLabel->SetAutoSize(false);
    FileLabel->SetBounds(Margin, Margin, Scaled(432), Scaled(17));
    FileLabel->SetEllipsisPosition(epPathEllipsis);
    Progress = New<TProgressBar>(this);
    Progress->SetParent(this);
    Progress->SetBounds(Margin, Scaled(34), Scaled(432), Scaled(17));
    // Positions given to SetPosition are on a 0..1000 scale, and Done fills the bar to this
    // maximum.
    Progress->SetMax(1000);
    StatusLabel = New<TLabel>(this);
    StatusLabel->SetParent(this);
    // Fixed widths: a shorter text repaints the whole line.
    StatusLabel->SetAutoSize(false);
    StatusLabel->SetBounds(Margin, Scaled(59), Scaled(432), Scaled(17));
    SpeedLabel = New<TLabel>(this);
    SpeedLabel->SetParent(this);
    SpeedLabel->SetAutoSize(false);
    SpeedLabel->SetBounds(Margin, Scaled(80), Scaled(432), Scaled(17));
    CloseCheck = New<TCheckBox>(this);
    CloseCheck->SetParent(this);
    CloseCheck->SetBounds(Margin, Scaled(101), Scaled(310), Scaled(17));
    // Ticking the box changes the dialog's flags right away, so Done honours the choice made
    // during the run.
    CloseCheck->OnClick = [this](TObject*) {
        if (auto* D = DynamicCast<TXNetDownloadDialog>(NetDialog()))
            D->SetFlags(
                CloseCheck->Checked() ? Byte(D->Flags() | xndCloseWhenDone) : Byte(D->Flags() & ~xndCloseWhenDone));
    };
    OpenButton = New<TButton>(this);
    OpenButton->SetParent(this);
    OpenButton->SetBounds(Scaled(176), Scaled(98), Scaled(75), Scaled(25));
    OpenButton->SetVisible(false);
    OpenButton->OnClick = [this](TObject*) {
        if (auto* D = DynamicCast<TXNetDownloadDialog>(NetDialog()))
            D->OpenCurrentFile();
    };
    FolderButton = New<TButton>(this);
    FolderButton->SetParent(this);
    FolderButton->SetBounds(Scaled(258), Scaled(98), Scaled(100), Scaled(25));
    FolderButton->SetVisible(false);
    FolderButton->OnClick = [this](TObject*) {
        if (auto* D = DynamicCast<TXNetDownloadDialog>(NetDialog()))
            D->OpenCurrentFolder();
    };
    CancelButton = New<TButton>(this);
    CancelButton->SetParent(this);
    CancelButton->SetBounds(Scaled(365), Scaled(98), Scaled(75), Scaled(25));
    // Marking the button as cancel makes Esc run CancelClick.
    CancelButton->SetCancel(true);
    CancelButton->OnClick = [this](TObject* Sender) { CancelClick(Sender); };
    // Only the folder caption is fixed here; the other captions come from Show, Done and
    // LanguageChanged.
    FolderButton->SetCaption(LgWord(2164264770u));
}

void TXNetDownloadDlg::LanguageChanged()
{
    inherited::LanguageChanged();
    // When the form belongs to a download dialog, the dialog resets the captions itself; otherwise
    // the form sets its own caption and the checkbox text.
    if (auto* D = DynamicCast<TXNetDownloadDialog>(NetDialog()))
        D->LanguageChanged();
    else if (CloseCheck) {
        SetCaption(LgWord(2164310418u));
        CloseCheck->SetCaption(LgWord(2181069961u));
    }
}
