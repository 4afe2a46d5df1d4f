// The tray form's ads: the client service, the clients and ads loaded when
// the settings are, and the ads check of the minute work.
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.ServiceManager.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.AppWizard.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/app/Lumeno.Program.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "online/XAdv.Files.h"
#include "online/XAdv.h"
#include "online/XClients.h"
#include "online/XNet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"

namespace {

// The ads files' identity of lumeno: application 6001, version 600 for the
// clients, 601 for the ads.
constexpr Integer LumenoAdsAppID = 6001;
// Clients files use version 600 and ads files 601, so the identity is set again right before each
// load.
constexpr Integer LumenoClientsVersion = 600;
constexpr Integer LumenoAdsVersion = 601;

// Both helpers answer an empty string without an application object, which turns the file names
// built from them into bare names.
String DataFolderPath()
{
    return QVApp() ? IncludePathDelimiter(QVApp()->DataFolder()) : String();
}

String ProgramFolderPath()
{
    return QVApp() ? IncludePathDelimiter(QVApp()->ProgramFolder()) : String();
}

} // namespace

// Registers at most one client service. It does nothing without a service manager or when one is
// already registered.
void TTrayForm::RegisterClientService()
{
    if (!AppServices() || FindAppClientService())
        return;
    auto* Service = New<TXAppClientService>();
    Service->ProgramId = u"lumeno";
    Service->PublisherId = u"pq";
    Service->DefaultClient = u"pq";
    RegisterAppVersionService(AppServices(), Service);
}

String TTrayForm::AdsFileName() const
{
    return DataFolderPath() + u"lumeno.adv";
}

void TTrayForm::LoadClients()
{
    if (!FData)
        return;
    SetVarAdvFilerIdentity(LumenoAdsAppID, LumenoClientsVersion);
    TXAdvData* Clients = FData->ClientData();
    Clients->Product = u"lumeno";
    const String ClientsFile = DataFolderPath() + u"clients.adv";
    LoadAdvDataFromFile(ClientsFile, TXVarAdvFiler::StaticClass(), Clients, nullptr);
    // Clients delivered with the program join once, then their file goes.
    const String Delivered = ProgramFolderPath() + u"clients.tmp";
    // The delivered file is deleted only after the merged list is saved. A failed load, an empty
    // client list or a failed save keeps it for the next start.
    if (FileExistsCheck(Delivered)) {
        TOwnedPtr<TXAdvData> Temporary(New<TXAdvData>());
        if (LoadAdvDataFromFile(Delivered, TXAdvFiler::StaticClass(), Temporary.get(), nullptr) &&
            Temporary->Clients()->Count() > 0) {
            Clients->MergeClients(Temporary->Clients());
            if (SaveAdvDataToFile(ClientsFile, TXVarAdvFiler::StaticClass(), Clients))
                DeleteFileForced(Delivered);
        }
    }
    // The merged clients reach the service only if RegisterClientService ran first.
    if (TXAppClientService* Service = FindAppClientService())
        Service->MergeClients(Clients->Clients());
}

void TTrayForm::LoadAds()
{
    TXFotoDeskIni* Ini = FData ? FData->Ini() : nullptr;
    TXAdv* Adv = FData ? FData->Adv() : nullptr;
    if (!Ini || !Adv)
        return;
    Ini->BeginUpdate();
    SetVarAdvFilerIdentity(LumenoAdsAppID, LumenoAdsVersion);
    // The built-in ads stream is read on every load, so it is rewound first.
    FData->AdvStream()->SetPosition(0);
    LoadAdvFile(FData->AdvStream(), AdsFileName(), Adv->AdvData(), nullptr, Ini->AdvIni());
    // The ads take the client list loaded by LoadClients, which must therefore run before this.
    Adv->AdvData()->Clients()->Assign(FData->ClientData()->Clients());
    Ini->EndUpdate();
}

void TTrayForm::AdvDownloadComplete(TObject* Sender)
{
    LoadAds();
}

void TTrayForm::WireAds()
{
    // Every finished ads download reloads the ads from the stream and the ads file.
    if (TXAdv* Adv = FData ? FData->Adv() : nullptr)
        Adv->OnDownloadComplete = [this](TObject* Sender) { AdvDownloadComplete(Sender); };
}

bool TTrayForm::AdsCheckDue() const
{
    const TXAdv* Adv = FData ? FData->Adv() : nullptr;
    // Due once the day of the last check plus the ping interval is reached: with dates as day
    // counts, a last check on day 100 and an interval of 7 make it due from day 107.
    return Adv && FData->Ini() && DateOf(Adv->LastCheck()) + Adv->AdvData()->Ping()->Interval <= Date();
}

bool TTrayForm::AdvertisingRefresh()
{
    if (!AdsCheckDue())
        return false;
    TXAdv* Adv = FData->Adv();
    TXFotoDeskIni* Ini = FData->Ini();
    // Due but offline: the minute work asks again after the countdown, as
    // for the other online steps.
    MinuteCountdown = 6;
    if (!ConnectionCheck || !ConnectionCheck())
        return false;
    TXAppClientService* Service = FindAppClientService();
    if (Service)
        FData->Titles()->AddPackClients(Service->Clients());
    // Pack headers get the service's clients before the check starts. The settings are saved once
    // it has started, and only that path answers true.
    StartAdsCheck(FData->AdvStream(), AdsFileName(), NetEngine(), 0, Ini->AdvIni(), Adv, Service);
    if (TXAppWizard* Wizard = AppWizard())
        Wizard->SaveIni();
    return true;
}
