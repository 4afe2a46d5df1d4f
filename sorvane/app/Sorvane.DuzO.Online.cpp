// The recovery program's online members: its content servers, the network
// engine, the table-of-contents dialog of the update check and the client
// service the requests take the program's ids from.
#include "sorvane/app/Sorvane.DuzO.h"
#include "framework/core/XSpark.App.h"
#include "online/XClients.h"
#include "online/XNetTocD.h"

namespace {

// [a-f].content.sorvane.invalid, coded as the stored form wants (octal
// groups).
const char* const SorvaneServers[] = {
    "0141005601430157015601640145015601640056016301570162016601410156014500560151015601660141015401510144",
    "0142005601430157015601640145015601640056016301570162016601410156014500560151015601660141015401510144",
    "0143005601430157015601640145015601640056016301570162016601410156014500560151015601660141015401510144",
    "0144005601430157015601640145015601640056016301570162016601410156014500560151015601660141015401510144",
    "0145005601430157015601640145015601640056016301570162016601410156014500560151015601660141015401510144",
    "0146005601430157015601640145015601640056016301570162016601410156014500560151015601660141015401510144",
};

} // namespace

// The list has no owner; the caller frees it or hands it to RegisterServerList.
TXServers* CreateSorvaneServers()
{
    auto* List = New<TXServers>(static_cast<TPersistent*>(nullptr));
    // Each entry is added still in its coded form, in table order.
    for (const char* Entry : SorvaneServers)
        List->AddCodedServer(Entry);
    return List;
}

void TDuzO::CreateOnline()
{
    // Both components are owned by the data module and are freed with it.
    FNetEngine = New<TXNetEngine>(this);
    FNetEngine->SetName(u"NetEngine");
    FTocDlg = New<TXNetTocDialog>(this);
    FTocDlg->SetName(u"TocDlg");
    FTocDlg->SetoptSilentError(false);
    FTocDlg->SetoptAlwaysRearrange(false);
    TXFormStyle* Style = FTocDlg->XStyle();
    Style->SetSkinDataName(u"Form");
    Style->SetBorderStyle(bsDialog);
    Style->SetPosition(poScreenCenter);
    Style->SetDefaultMonitor(dmActiveForm);
    Style->SetoptShowTaskBar(true);
    FTocDlg->SetoptShowGroups(true);
    FTocDlg->SetoptSaveLog(false);
    FTocDlg->SetoptShowEmpty(false);
}

// Called at the end of Create, after the engine exists; CheckForUpdates later finds both the
// server list and the client service by lookup.
void TDuzO::RegisterOnlineServices()
{
    RegisterServerList(CreateSorvaneServers());
    RegisterAppVersionService(AppServices(), New<TXAppClientService>());
}

void TDuzO::CheckForUpdates()
{
    // ShowEmpty and the net engine are set again on every check, not only at creation.
    FTocDlg->SetoptShowEmpty(false);
    FTocDlg->SetNetEngine(FNetEngine);
    TXAppClientService* Service = FindAppClientService();
    // Without a registered client service the check ends silently, before any request is made.
    if (!Service)
        return;
    // The ids are written into the shared service before each request; the updates test finds them
    // in the request body as app=kxr and release=qv.
    Service->PublisherId = u"qv";
    Service->ProgramId = u"kxr";
    FTocDlg->RequestToc(FindServerList(), Service, String());
}
