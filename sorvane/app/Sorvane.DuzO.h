// The recovery program's application data module: it registers the
// built-in language, loads the settings from the registry, makes the skin
// pictures and the recovery engine (whose view gear builds the wizard
// window), and serves the application-wide actions (help, about, support
// page, licence agreement). Freeing it saves the settings and frees the
// engine:
//
//     auto* Languages = New<TlgData>(Application);
//     auto* DuzO = New<TDuzO>(Application);   // the wizard window exists now
//     Application->Run();
#pragma once
#include "framework/core/XCore.Engine.Interfaces.h"
#include "framework/forms/XSpark.VCL.Dlgs.About.h"
#include "platform/rtl/Component.h"
#include "sorvane/XDR.Module.KXR.h"

class TXAppWizard;
class TXHelpDialog;
class TXNetEngine;
class TXNetTocDialog;
class TXServers;
class TlgData;

// The program's one name: the language tables' name of the recovery
// program, read from the built-in table so that a loaded language changes
// no title. It is the application title, so every window's, the single
// instance's name and the about box's title; the desktop entry (install/)
// carries it too.
String SorvaneTitle();
// The settings' key below HKEY_CURRENT_USER.
extern const Char* const SorvaneRegKey;
// The program's own content servers, for the process-wide server list
// (the caller owns the list).
TXServers* CreateSorvaneServers();

// The application action codes the data module serves besides help and
// about.
inline constexpr Integer xacUpdates = -210;
inline constexpr Integer xacSupport = -220;
inline constexpr Integer xacLicense = -230;

// Language texts of the data module.
inline constexpr Cardinal wNoFilesFound = 0x860073ABu;
inline constexpr Cardinal wNoFilesFoundCardEnded = 0x8600F121u;
inline constexpr Cardinal wLicenseAgreement = 0x81006012u;
inline constexpr Cardinal wVersion = 0x8100117Bu;
inline constexpr Cardinal wHomePage = 0xC100785Au;
inline constexpr Cardinal wSupport = 0x82007CDEu;
inline constexpr Cardinal wProgramName = 0x87004C16u;

class TDuzO : public TComponent, private IXAboutComposer {
    X_CLASS(TDuzO, TComponent)
public:
    // The start of the program (the built-in language comes from the
    // application's TlgData).
    void Create(TComponent* AOwner) override;
    // Saves the settings, ends the subscriptions, frees the engine.
    void BeforeDestruction() override;
    ~TDuzO() override;

    TXAppWizard* AppWiz() const { return FAppWiz; }
    TXAboutDialog* AboutDlg() const { return FAboutDlg; }
    TXHelpDialog* LicenseDlg() const { return FLicenseDlg; }
    TXHelpDialog* HelpDlg() const { return FHelpDlg; }
    TXKXRIni* Ini() const { return FIni; }
    TXKXREngine* Engine() const { return FEngine.get(); }
    TXNetEngine* NetEngine() const { return FNetEngine; }
    TXNetTocDialog* TocDlg() const { return FTocDlg; }

    // The application engine's actions.
    void ExecuteAppCommand(IXNotification* Notification);
    // The wizard's OnTerminate (another program asked us to end): the main
    // form closes by the path of its close box, so the current page may
    // still refuse.
    void AppWizTerminate(TObject* Sender);
    // Captions and texts of the current language (a language procedure).
    void InitializeLg();
    // The updates (-210): the table of contents asked of the servers, shown
    // when it comes.
    void CheckForUpdates();
    // The maker's pages.
    static String HomePage();
    static String SupportPage();

private:
    TXAppWizard* FAppWiz = nullptr;
    TXAboutDialog* FAboutDlg = nullptr;
    TXHelpDialog* FLicenseDlg = nullptr;
    TXHelpDialog* FHelpDlg = nullptr;
    TXKXRIni* FIni = nullptr;
    TOwnedPtr<TXKXREngine> FEngine;
    TXNetEngine* FNetEngine = nullptr;
    TXNetTocDialog* FTocDlg = nullptr;
    bool FListening = false;

    // The network engine and the table-of-contents dialog.
    void CreateOnline();
    // The program's servers and its client service.
    void RegisterOnlineServices();
    // The About box's product text.
    void Compose(IXComposer* Composer) override;
    // Tells that the scan found nothing, and how far the card could be
    // read when that was not to its end.
    static void NoFilesFound(const TXErrorData& ScanResult);
};
