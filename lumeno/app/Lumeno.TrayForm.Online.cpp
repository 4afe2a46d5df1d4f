// The tray form's online members: the network engine whose work animates
// the tray icon, the editions engine's wiring and start, the two online
// steps of the minute work and the two online actions of the menu.
#include "lumeno/app/Lumeno.TrayForm.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.AppWizard.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XForms.MessageBox.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/editions/XFoto.Editions.Engine.h"
#include "lumeno/editions/XFoto.Editions.Ini.h"
#include "lumeno/packs/XFoto.Pack.Aspects.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/app/Lumeno.Editions.h"
#include "lumeno/app/Lumeno.Program.h"
#include "lumeno/app/Lumeno.Words.h"
#include "online/XNet.h"
#include "online/XNet.Proxy.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"

using namespace LumenoWords;

namespace {

// Maps the editions module to its engine and yields null when no module is set, so each caller
// below tests one pointer.
TXFotoEditionsEngine* EditionsEngineOf(TEditionsModule* Module)
{
    return Module ? Module->EEngine() : nullptr;
}

}

void TTrayForm::CreateOnline()
{
    FNetEngine = New<TXNetEngine>(this);
    FNetEngine->SetName(u"NetEngine");
    // While the net engine works, the tray icon animates at the interval Create gives it (500 ms),
    // and it stops when the engine deactivates.
    FNetEngine->OnActivate = [this](TObject*) { FTray->SetAnimate(true); };
    FNetEngine->OnDeactivate = [this](TObject*) { FTray->SetAnimate(false); };
    // The check is stored, not run: each call from OnlineMinuteWork tests the connection through
    // the proxy settings current at that moment.
    ConnectionCheck = [] { return CheckInternetConnection(GetProxySettings()); };
}

// Free notification makes Notification clear FEditions when the module is freed; the early return
// for an equal value keeps the registration from being removed and added again.
void TTrayForm::SetEditions(TEditionsModule* Value)
{
    if (FEditions == Value)
        return;
    if (FEditions)
        FEditions->RemoveFreeNotification(this);
    FEditions = Value;
    if (FEditions)
        FEditions->FreeNotification(this);
}

// Runs from AppWizLoadData; with no editions module it does nothing.
void TTrayForm::WireEditions()
{
    TXFotoEditionsEngine* Editions = EditionsEngineOf(FEditions);
    if (!Editions)
        return;
    Editions->SetPacksFolder(u"<data>Pictures\\");
    Editions->SetEditionsFolder(u"<data>Editions\\");
    // The editions engine's network work goes through FNetEngine, so it animates the tray icon
    // too.
    Editions->SetNetEngine(FNetEngine);
    // A refresh of pack headers reaches the desk engine through EditionsPacksRefreshed.
    Editions->Subscribe(TXFotoPackRefreshHeadersAspect::StaticClass(),
        TXNotificationHandler::Of<&TTrayForm::EditionsPacksRefreshed>(this));
}

void TTrayForm::EditionsPacksRefreshed(IXNotification* Notification)
{
    if (TXFotoDeskEngine* Engine = FData ? FData->WEngine() : nullptr)
        Engine->PacksRefreshed(this);
}

void TTrayForm::StartEditions()
{
    // Called last in PacksCatalogued, once the tray icon shows.
    TXFotoEditionsEngine* Editions = EditionsEngineOf(FEditions);
    if (!Editions)
        return;
    // A demo asks nothing: its data goes when it ends.
    if (TXAppWizard* Wizard = AppWizard(); Wizard && Wizard->FirstRun() && !DemoMode) {
        const String Text = Format(LgWord(wFirstRunEditions), { Application ? Application->Title() : String() });
        // The box runs a message loop that may free this form, so the watch is checked after the
        // box and again after RequestEditions; Start runs whatever the answer was.
        TLifeWatch Watch(FLife);
        const Integer Answer = MessageBoxProc(Text, Application ? Application->Title() : String(),
            TXMessageIcon(IDI_APPLICATION), 0, TXCmdNextCancel::StaticClass());
        if (Watch.Freed())
            return;
        if (Answer == 1)
            Editions->RequestEditions();
        if (Watch.Freed())
            return;
    }
    Editions->Start();
}

// True keeps the minute work going for this run, because something is due or waits for a
// connection; false means nothing online is due.
bool TTrayForm::OnlineMinuteWork()
{
    TXFotoEditionsEngine* Editions = EditionsEngineOf(FEditions);
    TXFotoEditionsIniObject* Settings = Editions ? Editions->Ini() : nullptr;
    if (!Settings)
        return false;
    const TDateTime Today = DateOf(Date());
    // The table of contents is due 30 days after the last updates date: last set on March 1, it is
    // due from March 31.
    if (DateOf(Settings->LastUpdatesDate()) + 30 <= Today) {
        // ClockMinute decrements before testing, so from 6 the work runs again on the seventh
        // minute (5, 4, 3, 2, 1, 0, -1).
        MinuteCountdown = 6;
        // With no connection, true leaves OnlineWork on, so the check retries after the countdown.
        if (!ConnectionCheck || !ConnectionCheck())
            return true;
        // Once connected, the check is done at most once per run, whatever the answer.
        OnlineWork = false;
        TLifeWatch Watch(FLife);
        const Integer Answer = MessageBoxProc(LgWord(wTocQuestion), Application ? Application->Title() : String(),
            TXMessageIcon(IDI_APPLICATION), 1, TXCmdCheckNowNoThanks::StaticClass());
        if (Watch.Freed())
            return true;
        if (Answer == 1) {
            Editions->RequestToc(false, FData ? FData->Titles()->InstalledPackIds() : String());
        } else {
            // Asked again ten days later.
            Settings->SetLastUpdatesDate(Today - 20);
            // Saved at once, so the later date also holds after a restart.
            if (AppWizard())
                AppWizard()->SaveIni();
        }
        return true;
    }
    // The editions test is due weekly and follows the same retry rule.
    if (DateOf(Settings->LastUpdateEditionsDate()) + 7 <= Today) {
        MinuteCountdown = 6;
        if (!ConnectionCheck || !ConnectionCheck())
            return true;
        OnlineWork = false;
        Editions->TestEditions();
        return true;
    }
    return false;
}

void TTrayForm::actSubscribeEditionsExecute(TObject* Sender)
{
    if (TXFotoEditionsEngine* Editions = EditionsEngineOf(FEditions))
        Editions->ShowEditions();
}

void TTrayForm::actCheckUpdatesExecute(TObject* Sender)
{
    // A check by hand also ends the minute work for this run, so it is not asked again.
    OnlineWork = false;
    if (TXFotoEditionsEngine* Editions = EditionsEngineOf(FEditions))
        Editions->RequestToc(false, FData ? FData->Titles()->InstalledPackIds() : String());
}
