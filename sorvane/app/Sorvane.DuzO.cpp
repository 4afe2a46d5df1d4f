/*
 * Builds and tears down the program's application data module. Create makes the wizard, the
 * dialogs and the online parts, then subscribes ExecuteAppCommand to the application engine's
 * action aspects. It adds the built-in language before loading the saved one, reads the settings,
 * and builds the skin and the engine, whose window becomes the main form. Last it registers
 * InitializeLg for language changes. BeforeDestruction saves the settings first, then undoes the
 * subscriptions, the main form and the engine. The About box takes its text from Compose, and the
 * engine's NoFilesHook reports an empty scan through NoFilesFound.
 */
#include "sorvane/app/Sorvane.DuzO.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XCore.System.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.AppWizard.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.VCL.Dlgs.Help.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "sorvane/XDR.Module.KXR.h"
#include "sorvane/input/XCore.Streams.Buffered.h"
#include "sorvane/wizard/XDR.Skin.h"
#include "sorvane/wizard/XDR.Dlgs.KXR.h"
#include "sorvane/wizard/XDR.Frames.KXRShare.h"
#include "sorvane/app/Sorvane.Lg.h"
#include "platform/vcl/Forms.h"

const Char* const SorvaneRegKey = u"Software\\Quorvale\\KXR7\\";

String SorvaneTitle()
{
    return EnglishWord(wProgramName);
}

X_REGISTER_CLASS(TDuzO)

// The wizard's event calls it by its published name.
X_PUBLISHED(TDuzO)
{
    // Publishing makes AppWizTerminate findable by name through MethodAddress in Create.
    X_METHOD(AppWizTerminate);
}

namespace {

// Owner itself when it is the language module, as in the tests. Otherwise the first TlgData among
// Owner's components, then among Application's; null when there is none.
TlgData* BuiltInLanguages(TComponent* Owner)
{
    if (auto* Own = DynamicCast<TlgData>(Owner))
        return Own;
    for (TComponent* Look : { Owner, static_cast<TComponent*>(Application) })
        if (Look)
            for (Integer I = 0; I < Look->ComponentCount(); ++I)
                if (auto* Found = DynamicCast<TlgData>(Look->Components(I)))
                    return Found;
    return nullptr;
}

// The current language's named stream; a language without it gives an
// empty text.
void LoadRtf(TXHelpDialog* Dialog, const String& Name)
{
    // Without a current language the dialog keeps its previous text.
    if (Lg())
        Dialog->Data()->LoadFromStream(u".rtf", Lg()->GetStream(Name));
}

}

void TDuzO::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetName(u"DuzO");
    FAppWiz = New<TXAppWizard>(this);
    FAppWiz->SetAllowReadOnly(false);
    // The handler is looked up by its published name on this class and bound to this instance.
    FAppWiz->OnTerminate.SetMethod({ MethodAddress(StaticClass(), u"AppWizTerminate"), this });
    FAboutDlg = New<TXAboutDialog>(this);
    FLicenseDlg = New<TXHelpDialog>(this);
    FHelpDlg = New<TXHelpDialog>(this);
    CreateOnline();

    // Every action aspect reaches ExecuteAppCommand, which ignores the codes it does not serve.
    GetAppEngine()->Subscribe(TXActionAspect::StaticClass(),
        TXNotificationHandler::Of<&TDuzO::ExecuteAppCommand>(this));
    FAppWiz->LanguageAppID = SorvaneLanguageAppID;
    FAppWiz->LanguageAppVer = SorvaneLanguageAppVer;
    // The built-in language is added before LoadSavedLanguage, so it is among the languages the
    // saved choice is looked up in.
    if (TlgData* Languages = BuiltInLanguages(AOwner))
        FAppWiz->AddLanguageStream(Languages->lgStream());
    FAppWiz->LoadSavedLanguage();

    // Defaults first; a failure to read what is stored keeps them.
    FIni = New<TXKXRIni>(this);
    FIni->ResetFromRegistry(SorvaneRegKey);

    // The skin, with the compose method of the command bar's share bar.
    auto* Skin = New<TXCyanKXRSkinData>(this);
    // Each run of the skin's main compose method adds one share frame made from the TXKXRShareFrm
    // class.
    Skin->ComposeMethods()->SetValue(MainComposeMethod, NewComposeMethod([](IXComposer* Composer) {
        IPtr<IXComposableControlFactory> ShareBar(New<TXComposableFrame>(TXKXRShareFrm::StaticClass()));
        Composer->Add(ShareBar.Get());
    }));
    // FIni becomes the engine's settings, so the data gear and this module share one settings
    // object; true makes the view gear build the wizard window.
    FEngine.reset(CreateKXREngine(FIni, IPtr<IInterface>(static_cast<IXDRSkin*>(Skin)), true));
    // The hook captures the engine, not this, and reads ScanResult when it is called; the hook
    // belongs to that engine, so it never outlives the pointer it holds.
    FEngine->NoFilesHook = [Engine = FEngine.get()] { NoFilesFound(Engine->DataGear->ScanResult); };
    RegisterOnlineServices();
    // The wizard window becomes the main form only when there is an Application and the window
    // exists.
    if (Application)
        if (auto* View = DynamicCast<TXKXRViewGear>(FEngine->ViewGear.get()))
            if (View->Window()) {
                Application->SetMainForm(View->Window());
                View->Window()->SetCaption(SorvaneTitle());
            }

    RegisterLanguageListener(TXAnyProcedure::Method<&TDuzO::InitializeLg>(this));
    // FListening records the registration, so BeforeDestruction unregisters only what was
    // registered.
    FListening = true;
}

void TDuzO::BeforeDestruction()
{
    // The settings are saved before the engine that uses them is freed.
    if (FIni)
        FIni->SaveToRegistry(SorvaneRegKey);
    // Removes every subscription of this component, the action handler among them.
    if (TXAppEngine* App = GetAppEngine())
        App->UnsubscribeComponent(this);
    if (FListening)
        UnregisterLanguageListener(TXAnyProcedure::Method<&TDuzO::InitializeLg>(this));
    FListening = false;
    // The main form is cleared only while it is still the wizard window, so Application keeps no
    // pointer to the window the engine frees next.
    if (FEngine && Application)
        if (auto* View = DynamicCast<TXKXRViewGear>(FEngine->ViewGear.get()))
            if (View->Window() && Application->MainForm() == View->Window())
                Application->SetMainForm(nullptr);
    // The engine is freed here, before the inherited step runs.
    FEngine.reset();
    inherited::BeforeDestruction();
}

TDuzO::~TDuzO() = default;

String TDuzO::HomePage()
{
    return MakerWebSite();
}

String TDuzO::SupportPage()
{
    // Appends "support" directly to the web site, with no separator added.
    return HomePage() + u"support";
}

void TDuzO::ExecuteAppCommand(IXNotification* Notification)
{
    // A null notification, or an aspect of any other class, is ignored.
    auto* Action = Notification ? DynamicCast<TXActionAspect>(Notification->GetAspect()) : nullptr;
    if (!Action)
        return;
    // Help and about use the framework's codes; the other three are the module's own negative
    // codes. Any other code, such as -999 in the tests, does nothing.
    switch (Action->ActionID) {
    case xacHelp: FHelpDlg->Execute(); break;
    case xacAbout: FAboutDlg->Execute(); break;
    case xacSupport: QVSystem()->ShellOpen(SupportPage()); break;
    case xacLicense: FLicenseDlg->Execute(); break;
    case xacUpdates: CheckForUpdates(); break;
    default: break;
    }
}

void TDuzO::AppWizTerminate(TObject* Sender)
{
    // Without a main form the request is ignored.
    if (Application && Application->MainForm())
        Application->MainForm()->Close();
}

void TDuzO::InitializeLg()
{
    // Runs on every language change, so the caption and both texts are read again from the new
    // language; a language without the streams leaves them empty.
    FLicenseDlg->Options()->Caption = LgWord(wLicenseAgreement);
    LoadRtf(FLicenseDlg, u"kxrlicense");
    LoadRtf(FHelpDlg, u"kxrhelp");
    // The About box takes its product text from this module's Compose.
    FAboutDlg->Options()->Composer = this;
    FAboutDlg->Options()->ShowUpdates = true;
}

void TDuzO::Compose(IXComposer* Composer)
{
    // The interface pointer keeps each factory alive while the composer adds it.
    auto Add = [&](TXComposableControl* Factory) {
        IPtr<IXComposableControlFactory> Held(Factory);
        Composer->Add(Held.Get());
    };
    // The shared bold font of the title and the small one of the rest.
    TFont* Title = SharedFonts(4);
    TFont* Small = SharedFonts(1);
    // BeginCompose and EndCompose bracket the content; NewLine and NewLineLarge return the
    // composer, so line breaks can be chained.
    Composer->BeginCompose();
    Add(New<TXComposableLabel>(SorvaneTitle() + u"\u2122", Title));
    Composer->NewLine()->NewLineLarge();
    Add(New<TXComposableLabel>(u"for damaged Memory Cards", Small));
    Add(New<TXComposableLabel>(u" (" + LgWord(wVersion) + u": " + QVApp()->GetVersionText() + u")", Small));
    Composer->NewLine()->NewLine();
    Add(New<TXComposableLabel>(u"\u00A9 Quorvale Software. All rights reserved.", Small));
    Composer->NewLine();
    // The home page link carries its URL and action 0; the support and licence links carry an
    // empty URL and the module's action code instead.
    Add(New<TXComposableLinkLabel>(u"Quorvale Software, " + LgWord(wHomePage), HomePage(), 0));
    Composer->NewLine()->NewLine();
    Add(New<TXComposableLinkLabel>(LgWord(wSupport), String(), xacSupport));
    Add(New<TXComposableLabel>(u" / ", Small));
    Add(New<TXComposableLinkLabel>(LgWord(wLicenseAgreement), String(), xacLicense));
    Composer->NewLineLarge()->NewLine()->EndCompose();
}

void TDuzO::NoFilesFound(const TXErrorData& ScanResult)
{
    // A negative Read means there is no read limit to report, and the plain text is used. For
    // SourceEndedError(2900 << 20), Read is 3040870400 bytes and the text says "the first 2.83
    // GB".
    const Int64 Read = SourceEndOf(ScanResult);
    const String Text = Read >= 0
        ? xStr::FormatSafe(LgWord(wNoFilesFoundCardEnded), { xStr::ByteSizeText(double(Read)) })
        : LgWord(wNoFilesFound);
    // With no message box procedure installed, nothing is shown.
    if (MessageBoxProc)
        MessageBoxProc(Text, String(), TXMessageIcon(IDI_EXCLAMATION), 1, TXCmdOK::StaticClass());
}
