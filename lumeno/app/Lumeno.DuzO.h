// The wallpaper calendar's application data module: the application
// wizard, the title window other instances find the program by, the About
// box and the licence text. Every wizard event goes on to the tray form's
// handler of the same name.
//
//     DuzO = New<TDuzO>(Application);
//     DuzO->SetTrayForm(Tray);
//     DuzO->AppWiz()->Start();
//
// The update check (Lumeno.DuzO.Online.cpp): the table of contents of the
// program's updates asked of the registered servers; an update the user
// downloads starts the updater installed beside the program.
#pragma once
#include "framework/core/XEngine.MsgWindows.h"
#include "framework/core/XSpark.AppWizard.h"
#include "framework/forms/XSpark.VCL.Dlgs.About.h"
#include "framework/forms/XSpark.VCL.Dlgs.Help.h"

class TTrayForm;
class TXNetEngine;
class TXNetTocDialog;
class TXNetWrapper;
class TXTimedCheckUpdatesGear;
struct IXNotification;

// The application engine's actions the program answers.
constexpr Integer xaShowLicense = -230;
constexpr Integer xaCheckUpdates = -210;
constexpr Integer xaShowAbout = -200;

// The About box's text: title, version, the maker's line and page, the
// licence link and the picture credits.
class TXLumenoAboutComposer : public IXAboutComposer {
public:
    void Compose(IXComposer* Composer) override;
};

class TDuzO : public TComponent {
    X_CLASS(TDuzO, TComponent)
public:
    // DataModuleCreate.
    void Create(TComponent* AOwner) override;
    // DataModuleDestroy.
    void BeforeDestruction() override;

    TTrayForm* TrayForm() const { return FTrayForm; }
    void SetTrayForm(TTrayForm* Value) { FTrayForm = Value; }

    TXAppWizard* AppWiz() const { return FAppWiz; }
    TXAboutDialog* AboutDlg() const { return FAboutDlg; }
    TXHelpDialog* LicenseDlg() const { return FLicenseDlg; }
    TXTitleMsgWindow* TitleMsgHandler() const { return FTitleMsgHandler; }
    TXNetTocDialog* TocDlg() const { return FTocDlg; }
    TXNetEngine* UpdatesNetEngine() const { return FUpdatesNetEngine; }
    TXTimedCheckUpdatesGear* AutoCheckUpdates() const { return FAutoCheckUpdates; }

    // -210: the table of contents of the updates, shown when it comes.
    void CheckForUpdates();
    // A finished download of the update check: an "update" whose reply
    // says "<update>1</update>" starts the installed updater on "cfg.0"
    // and ends the program.
    void UpdatesNetEngineDownloadComplete(TObject* Sender, TXNetWrapper* Wrapper);

    // The wizard's and the title window's events.
    void AppWizInitApp(TObject* Sender);
    void AppWizStartApp(TObject* Sender) { }
    void AppWizLoadIni(TObject* Sender);
    void AppWizSaveIni(TObject* Sender);
    void AppWizLoadData(TObject* Sender);
    void AppWizTerminate(TObject* Sender);
    void AppWizXMessage(TMessage& Message, bool& Handled);

    // The language procedure: captions and the licence text.
    void InitializeLg();
    void ActionNotified(IXNotification* Notification);

private:
    TTrayForm* FTrayForm = nullptr;
    TXAppWizard* FAppWiz = nullptr;
    TXAboutDialog* FAboutDlg = nullptr;
    TXHelpDialog* FLicenseDlg = nullptr;
    TXTitleMsgWindow* FTitleMsgHandler = nullptr;
    TXLumenoAboutComposer FComposer;
    TXNetTocDialog* FTocDlg = nullptr;
    TXTimedCheckUpdatesGear* FAutoCheckUpdates = nullptr;
    TXNetEngine* FUpdatesNetEngine = nullptr;
    void CreateOnline();
};
