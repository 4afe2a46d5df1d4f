// The download dialog: the file being fetched, a status line with sizes,
// time left and percent, the speed and a progress bar, with a cancel
// button. The network thread feeds it through its wrapper; at the end it
// closes by itself, reports a failure, or offers to open what was fetched
// or its folder. A downloaded file is opened only as a document: anything
// that could run (executable bits, an ELF image, "#!", a ".desktop" entry)
// opens its folder instead.
#pragma once
#include "platform/win/ShellExecute.h"
#include "framework/forms/XDlg.h"
#include "online/XNet.h"
#include "platform/vcl/ComCtrls.ProgressBar.h"
#include "platform/vcl/StdCtrls.h"

// Dialog flags.
inline constexpr Byte xndHasDialog = 1;
inline constexpr Byte xndModal = 2;
inline constexpr Byte xndCloseWhenDone = 4;
inline constexpr Byte xndShowFileName = 8;
inline constexpr Byte xndAskFileName = 16;
inline constexpr Byte xndOfferOpen = 32;

class TXCustomNetDialog : public TXCustomCancelDialog {
    X_CLASS(TXCustomNetDialog, TXCustomCancelDialog)
public:
    void BeforeDestruction() override;

    TXNetWrapper* Wrapper() const { return FWrapper; }
    void SetWrapper(TXNetWrapper* Value);

    virtual void Show(Byte Flags) { }
    virtual void Done(bool Success, const String& Text) { }
    virtual void FileDone(const String& FileName) { }
    virtual void FileStarted(const String& FileName) { }
    virtual void SetStatusText(const String& Text) { }
    virtual void SetSpeedText(const String& Text) { }
    virtual void SetPosition(Integer Value) { }
    virtual void SetMarquee(bool On) { }

    // Tells the wrapper to end the request, then closes.
    void Cancel() override;
    // Tells the wrapper (unless the dialog is going), so a finished request
    // is freed.
    bool CloseDialog(Integer ModalResult) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool FDestroying = false;

private:
    TXNetWrapper* FWrapper = nullptr;
};

class TXNetDownloadDlg;

class TXNetDownloadDialog : public TXCustomNetDialog {
    X_CLASS(TXNetDownloadDialog, TXCustomNetDialog)
public:
    void InitDialog() override;

    Byte Flags() const { return FFlags; }
    void SetFlags(Byte Value) { FFlags = Value; }
    bool IsDone() const { return FDone; }
    const std::vector<String>& FilesWritten() const { return FFiles; }
    const String& CurrentFile() const { return FCurrentFile; }
    TXNetDownloadDlg* DownloadForm() const;

    void Show(Byte Flags) override;
    void Done(bool Success, const String& Text) override;
    void FileDone(const String& FileName) override;
    void FileStarted(const String& FileName) override;
    void SetStatusText(const String& Text) override;
    void SetSpeedText(const String& Text) override;
    void SetPosition(Integer Value) override;
    void SetMarquee(bool On) override;
    void SetCanCancel(bool Value) override;
    void LanguageChanged() override;

    // The open/run button and the open-folder button.
    void OpenCurrentFile();
    void OpenCurrentFolder();

private:
    Byte FFlags = 0;
    bool FDone = false;
    std::vector<String> FFiles;
    String FCurrentFile;
};

class TXCustomNetDlg : public TXWinForm {
    X_CLASS(TXCustomNetDlg, TXWinForm)
    X_DECLARE_MESSAGES(TXCustomNetDlg)
public:
    TXCustomNetDialog* NetDialog() const { return DynamicCast<TXCustomNetDialog>(OwningDialog()); }
    bool IsDone = false;
    // The cancel button's click.
    void CancelClick(TObject* Sender);

protected:
    // The close box acts only while the dialog may be cancelled or the
    // request is done.
    void WMSysCommand(TMessage& Message);
};

class TXNetDownloadDlg : public TXCustomNetDlg {
    X_CLASS(TXNetDownloadDlg, TXCustomNetDlg)
public:
    TLabel* FileLabel = nullptr;
    TProgressBar* Progress = nullptr;
    TLabel* StatusLabel = nullptr;
    TLabel* SpeedLabel = nullptr;
    TCheckBox* CloseCheck = nullptr;
    TButton* OpenButton = nullptr;
    TButton* FolderButton = nullptr;
    TButton* CancelButton = nullptr;
    void LanguageChanged() override;

protected:
    void InitForm() override;
};

// Opens File as a document, or its folder when it is not one
// (IsOpenableDocument).
void OpenDownloadedFile(const String& File);
