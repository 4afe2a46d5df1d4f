/*
 * Implements the application data module. Create builds the application wizard, the About and
 * licence dialogs and the title window, and binds their events to the module's handlers by
 * published name. It also subscribes to language changes and to the engine's action notifications.
 * Each wizard handler passes its event on to the tray form, and an event that arrives before
 * SetTrayForm is dropped. ActionNotified turns the action ids -210, -230 and -200 into the update
 * check, the licence window and the About box, while TXLumenoAboutComposer lays out the About text
 * and grows the box's frame to fit it.
 */
#include "lumeno/app/Lumeno.DuzO.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "framework/graphics/XSpark.VCL.h"
#include "lumeno/app/Lumeno.Program.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "lumeno/app/Lumeno.Words.h"

X_REGISTER_CLASS(TDuzO)

using namespace LumenoWords;

// The wizard's and the title window's events call these by name.
X_PUBLISHED(TDuzO)
{
    // Bind in Create resolves each handler through MethodAddress by these names, so a method
    // renamed here must be renamed in every Bind string in Create as well.
    X_METHOD(AppWizInitApp);
    X_METHOD(AppWizStartApp);
    X_METHOD(AppWizLoadIni);
    X_METHOD(AppWizSaveIni);
    X_METHOD(AppWizLoadData);
    X_METHOD(AppWizTerminate);
    X_METHOD(AppWizXMessage);
}

namespace {

const Char* const MakerPageURL = u"https://quorvale.example/lumeno/";

// The temporary IPtr lives until the end of the full expression that calls Add, and callers hand
// Add only its Get().
template<class T, class... A>
IPtr<IXComposableControlFactory> Factory(A&&... Args)
{
    return IPtr<IXComposableControlFactory>(New<T>(std::forward<A>(Args)...));
}

// Points Event at the TDuzO method published under Name, to be called on Self, looked up in the
// class's method table rather than through a member pointer.
template<class E>
void Bind(E& Event, TDuzO* Self, const Char* Name)
{
    Event.SetMethod({ MethodAddress(TDuzO::StaticClass(), Name), Self });
}

}

namespace {

// The current language carries a licence text.
bool HaveLicenseText()
{
    // Checks in order that a language is loaded, that it names a "license" stream, and only then
    // reads the size, so GetStream is asked only for a stream the language lists.
    return Lg() && Lg()->Streams()->IndexOfName(u"license") >= 0 && Lg()->GetStream(u"license")->Size() > 0;
}

}

void TXLumenoAboutComposer::Compose(IXComposer* Composer)
{
    const String Version = QVApp() ? QVApp()->GetVersionText() : String();
    Composer->BeginCompose();
    // The title's larger font needs more than a line: the next line starts
    // below it.
    Composer->Add(Factory<TXComposableLabel>(String(LumenoTitle), SharedFonts(4)).Get())->NewLine()->NewLineSmall();
    Composer->Add(Factory<TXComposableLabel>(LgWord(wVersion) + u": " + Version, SharedFonts(1)).Get());
    Composer->NewLine()->NewLineSmall();
    Composer->Add(Factory<TXComposableLabel>(LgWord(wMakerLine)).Get())->NewLine()->NewLineTiny();
    // The maker link carries the page address and 0 in its last argument, while the licence link
    // below carries no address and xaShowLicense, the id that ActionNotified answers with the
    // licence window.
    Composer->Add(Factory<TXComposableLinkLabel>(LgWord(wMakerPage), String(MakerPageURL), 0).Get());
    Composer->NewLine()->NewLineTiny();
    // A language without the licence text offers no window to show it in.
    if (HaveLicenseText()) {
        Composer->Add(Factory<TXComposableLinkLabel>(LgWord(wLicense), String(), xaShowLicense).Get());
        Composer->NewLine()->NewLineSmall();
    }
    // Below the divider's own line, not across it.
    Composer->Add(Factory<TXComposableDividerLabel>(String(), 260).Get())->NewLine()->NewLineSmall();
    Composer->Add(Factory<TXComposableLabel>(LgWord(wCredits), SharedFonts(1)).Get())->NewLine()->NewLineTiny();
    Composer->Add(Factory<TXComposableLabel>(LgWord(wCreditsLine)).Get());
    Composer->NewLineLarge()->NewLineLarge()->EndCompose();
    // The box grew to its text; the frame it lies in grows with it, by
    // the padding the frame keeps below the box.
    TWinControl* Box = Composer->GetContainer();
    TWinControl* Frame = Box ? Box->Parent() : nullptr;
    if (!Frame)
        return;
    // Below scales 3 pixels at 96 dpi to the screen, so 192 dpi gives 6. The frame only grows:
    // with Box->Top 10, box height 300 and Below 6, a frame shorter than 316 is set to 316, and
    // the box's height read before the resize is written back.
    const Integer BoxHeight = Box->Height();
    const Integer Below = MulDiv(3, Screen->PixelsPerInch(), 96);
    if (Box->Top() + BoxHeight + Below > Frame->Height()) {
        Frame->SetHeight(Box->Top() + BoxHeight + Below);
        Box->SetHeight(BoxHeight);
    }
}

// Order of steps: the wizard and its seven bound events come first, then the dialogs and the title
// window, which shares the wizard's message and terminate handlers, and finally the online
// members.
void TDuzO::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetName(u"DuzO");
    FAppWiz = New<TXAppWizard>(this);
    FAppWiz->SetName(u"AppWiz");
    FAppWiz->SetAllowReadOnly(false);
    Bind(FAppWiz->OnInitApp, this, u"AppWizInitApp");
    Bind(FAppWiz->OnStartApp, this, u"AppWizStartApp");
    Bind(FAppWiz->OnLoadIni, this, u"AppWizLoadIni");
    Bind(FAppWiz->OnSaveIni, this, u"AppWizSaveIni");
    Bind(FAppWiz->OnLoadData, this, u"AppWizLoadData");
    Bind(FAppWiz->OnTerminate, this, u"AppWizTerminate");
    Bind(FAppWiz->OnXMessage, this, u"AppWizXMessage");

    FAboutDlg = New<TXAboutDialog>(this);
    FAboutDlg->SetName(u"AboutDlg");
    FLicenseDlg = New<TXHelpDialog>(this);
    FLicenseDlg->SetName(u"LicenseDlg");

    FTitleMsgHandler = New<TXTitleMsgWindow>(this);
    FTitleMsgHandler->SetName(u"TitleMsgHandler");
    FTitleMsgHandler->SetTitle(LumenoTitleWindowTitle);
    Bind(FTitleMsgHandler->OnXMessage, this, u"AppWizXMessage");
    Bind(FTitleMsgHandler->OnTerminate, this, u"AppWizTerminate");
    CreateOnline();

    // InitializeLg is registered rather than called here. BeforeDestruction passes the same method
    // to unregister it.
    RegisterLanguageListener(TXAnyProcedure::Method<&TDuzO::InitializeLg>(this));
    // Only action notifications reach ActionNotified, and without an application engine no action
    // ids are answered.
    if (TXAppEngine* Engine = GetAppEngine())
        Engine->Subscribe(TXActionAspect::StaticClass(), TXNotificationHandler::Of<&TDuzO::ActionNotified>(this));
}

void TDuzO::BeforeDestruction()
{
    // Both subscriptions are dropped before the inherited teardown frees the dialogs they touch.
    UnregisterLanguageListener(TXAnyProcedure::Method<&TDuzO::InitializeLg>(this));
    if (TXAppEngine* Engine = GetAppEngine())
        Engine->UnsubscribeComponent(this);
    inherited::BeforeDestruction();
}

void TDuzO::InitializeLg()
{
    // FAboutDlg is made before FLicenseDlg in Create, so a non-null FLicenseDlg means both dialogs
    // exist.
    if (!FLicenseDlg)
        return;
    FLicenseDlg->Options()->Caption = LgWord(wLicense);
    if (Lg())
        FLicenseDlg->Data()->LoadFromStream(u".rtf", Lg()->GetStream(u"license"));
    FAboutDlg->Options()->Composer = &FComposer;
    // Its update button raises -210, the update check.
    FAboutDlg->Options()->ShowUpdates = true;
}

void TDuzO::ActionNotified(IXNotification* Notification)
{
    auto* Action = DynamicCast<TXActionAspect>(Notification->GetAspect());
    if (!Action)
        return;
    // The licence text is reloaded on each request, and the window opens only when the current
    // language has a non-empty licence. Otherwise the action does nothing.
    if (Action->ActionID == xaCheckUpdates)
        CheckForUpdates();
    else if (Action->ActionID == xaShowLicense) {
        if (HaveLicenseText()) {
            FLicenseDlg->Data()->LoadFromStream(u".rtf", Lg()->GetStream(u"license"));
            FLicenseDlg->Execute();
        }
    } else if (Action->ActionID == xaShowAbout)
        FAboutDlg->Execute();
}

// Each forwarder below acts only once SetTrayForm has been called.
void TDuzO::AppWizInitApp(TObject* Sender)
{
    if (FTrayForm)
        FTrayForm->AppWizInitApp(Sender);
}

void TDuzO::AppWizLoadIni(TObject* Sender)
{
    if (FTrayForm)
        FTrayForm->AppWizLoadIni(Sender);
}

void TDuzO::AppWizSaveIni(TObject* Sender)
{
    if (FTrayForm)
        FTrayForm->AppWizSaveIni(Sender);
}

void TDuzO::AppWizLoadData(TObject* Sender)
{
    if (FTrayForm)
        FTrayForm->AppWizLoadData(Sender);
}

void TDuzO::AppWizTerminate(TObject* Sender)
{
    if (FTrayForm)
        FTrayForm->AppWizTerminate(Sender);
}

void TDuzO::AppWizXMessage(TMessage& Message, bool& Handled)
{
    if (FTrayForm)
        FTrayForm->AppWizXMessage(Message, Handled);
}
