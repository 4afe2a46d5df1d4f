/*
 * Runs the program's online checks for editions, packs and the table of contents through a network
 * engine. After a day tick, open minute ticks ask once a day for the packs of the wanted editions.
 * The ids not yet on disk are queued in the sorted FPending list and fetched one at a time, and
 * the headers are refreshed when the queue is empty. Each table of contents the user sees ends
 * with a test of the server's editions against the local ones, and the full list is requested if
 * they differ. FRunning keeps a named request from running twice, and FSelf and TLifeWatch stop
 * late callbacks from touching a freed engine.
 */
#include "lumeno/editions/XFoto.Editions.Engine.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Factory.h"
#include "framework/core/XCore.Filers.h"
#include "framework/core/XCore.ServiceManager.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.AppWizard.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.Toc.Filer.h"
#include "lumeno/editions/XFoto.Editions.Dialog.h"
#include "lumeno/editions/XFoto.Editions.Ini.h"
#include "lumeno/packs/XFoto.Pack.Aspects.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "lumeno/packs/XFoto.Pack.NetFiler.h"
#include "online/XClients.h"
#include "online/XNetD.h"
#include "online/XNetTocD.h"
#include "online/XNet.Proxy.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Forms.h"
#include <cstdio>
#include <utility>
#include <fcntl.h>

X_REGISTER_CLASS(TXFotoEditionsEngine)

namespace {

// Stored coded (octal groups): the table-of-contents, editions and packs
// paths of the content servers.
const char* const TocPath = "00570143014701510055014201510156005701460157016401570164015701430056014301470151";
const char* const EditionsPath =
    "0057014301470151005501420151015600570146015701640157014501440151016401510157015601630056014301470151";
const char* const PacksPath = "005701430147015100550142015101560057014601460157016401570056014301470151";

// Turns one of the coded paths into a String: the octal groups become bytes, and those bytes are
// read as UTF-8.
String Decoded(const char* Coded)
{
    return UTF8ToString(xStr::DecodeOctal(TCodePageString { Coded, CP_UTF8 }).Bytes);
}

// Sorted, with duplicates ignored, so each id is kept once and Strings(0) is always the smallest.
TOwnedPtr<TStringList> NewLineList()
{
    TOwnedPtr<TStringList> List(New<TStringList>());
    List->SetSorted(true);
    List->SetDuplicates(dupIgnore);
    return List;
}

constexpr Byte DialogWithProgress = xndHasDialog | xndCloseWhenDone; // 5

// The program's ids come from its registered client service.
TXAppClientService* ClientService()
{
    if (!AppServices())
        return nullptr;
    // The client service is registered under the version service's class, so it is looked up by
    // that class and cast; the result is null when the service found is of another class.
    return DynamicCast<TXAppClientService>(AppServices()->GetService(TXAppVersionService::StaticClass()));
}

}

// True when the two minutes add up to a multiple of 5. For example, start 12 and latest 33 give
// 45, which is open; 12 and 34 give 46, which is closed.
bool EditionsGridOpen(Integer StartMinute, Integer LatestMinute)
{
    return (StartMinute + LatestMinute) % 5 == 0;
}

void TXFotoEditionsEngine::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // This shared cell is copied into every request callback and nulled in BeforeDestruction, so a
    // reply that arrives after the engine is gone does nothing.
    FSelf = std::make_shared<TXFotoEditionsEngine*>(this);
    FPending = NewLineList();
    // The editions list has no owner component; FEditions alone owns it.
    FEditions.reset(New<TXFotoEditions>(static_cast<TComponent*>(nullptr)));
    FEditionsDialog = New<TXFotoEditionsDialog>(this);
    FEditionsDialog->SetEditions(FEditions.get());
    // The dialog's "editions" action, from its Update List button, comes back here through
    // DialogAction.
    FEditionsDialog->Observable()->Subscribe(TXActionAspect::StaticClass(),
        TXNotificationHandler::Of<&TXFotoEditionsEngine::DialogAction>(this));
    FTocDialog = New<TXMultipleNetTocDialog>(this);
    FTocDialog->SetDlgHeight(500);
    FClock = New<TXClockGear>(this);
    FClock->SetOnDay([this](TObject* S) { DayTick(S); });
    FClock->SetOnMinute([this](TObject* S) { MinuteTick(S); });
    // These defaults test the connection with the proxy settings and save the ini through the app
    // wizard, when there is one.
    ConnectionCheck = [] { return CheckInternetConnection(GetProxySettings()); };
    SaveSettings = [] {
        if (AppWizard())
            AppWizard()->SaveIni();
    };
}

void TXFotoEditionsEngine::BeforeDestruction()
{
    // The clock stops and FSelf is cleared before anything else, so no tick or late reply reaches
    // an engine being destroyed.
    if (FClock)
        FClock->Enabled = false;
    *FSelf = nullptr;
    if (FEditionsDialog)
        FEditionsDialog->Observable()->UnsubscribeComponent(this);
    // Passing null drops the free notifications and the OnDownloadComplete handler that were set
    // on the old objects.
    SetNetEngine(nullptr);
    SetHeaders(nullptr);
    inherited::BeforeDestruction();
}

TXFotoEditionsEngine::~TXFotoEditionsEngine() = default;

void TXFotoEditionsEngine::SetHeaders(TXFotoPackHeaders* Value)
{
    if (FHeaders == Value)
        return;
    if (FHeaders)
        FHeaders->RemoveFreeNotification(this);
    FHeaders = Value;
    if (FHeaders)
        FHeaders->FreeNotification(this);
}

void TXFotoEditionsEngine::SetIni(TXFotoEditionsIniObject* Value)
{
    FIni = Value;
    FEditionsDialog->SetSettings(Value);
}

void TXFotoEditionsEngine::SetNetEngine(TXNetEngine* Value)
{
    // The TOC dialog takes the value even when it equals FNetEngine, because this happens before
    // the early return.
    if (FTocDialog)
        FTocDialog->SetNetEngine(Value);
    if (FNetEngine == Value)
        return;
    if (FNetEngine) {
        FNetEngine->RemoveFreeNotification(this);
        // The old engine's handler captures this engine, so it is cleared when the engine is
        // replaced.
        FNetEngine->OnDownloadComplete = nullptr;
    }
    FNetEngine = Value;
    if (FNetEngine) {
        FNetEngine->FreeNotification(this);
        FNetEngine->OnDownloadComplete = [this](TObject* S, TXNetWrapper* W) { PackDownloaded(S, W); };
    }
}

void TXFotoEditionsEngine::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FHeaders)
        FHeaders = nullptr;
    if (AComponent == FNetEngine) {
        FNetEngine = nullptr;
        FRunning.clear(); // its requests went with it, unreported
    }
    // A wrapper watched through Running sends opRemove when it is freed, and its entry goes, so
    // Claim never reads a freed wrapper.
    for (auto It = FRunning.begin(); It != FRunning.end();) {
        if (It->second == AComponent)
            It = FRunning.erase(It);
        else
            ++It;
    }
}

void TXFotoEditionsEngine::Start()
{
    FClock->FireAll();
}

bool TXFotoEditionsEngine::Connected()
{
    // Returns false when no check is set.
    return ConnectionCheck && ConnectionCheck();
}

void TXFotoEditionsEngine::Save()
{
    if (SaveSettings)
        SaveSettings();
}

void TXFotoEditionsEngine::RefreshHeaders()
{
    // Asks the observers to refresh the pack headers of FPacksFolder; the engine does not read the
    // headers itself.
    auto* Aspect = New<TXFotoPackRefreshHeadersAspect>();
    Aspect->Folder = FPacksFolder;
    SendNotification(NewNotification(Aspect, this).Get());
}

// ---- the requests ----

String TXFotoEditionsEngine::AppId()
{
    TXAppClientService* Service = ClientService();
    // Without a client service, the id falls back to "lumeno", the release to an empty string and
    // the ids to DefaultClientID.
    return Service ? Service->ProgramId : String(u"lumeno");
}

String TXFotoEditionsEngine::Release()
{
    TXAppClientService* Service = ClientService();
    return Service ? Service->DefaultClient : String();
}

String TXFotoEditionsEngine::ClientIds()
{
    TXAppClientService* Service = ClientService();
    return Service ? Service->Clients()->GetClientIDs() : String(DefaultClientID);
}

TXFotoEditionsEngine::TParams TXFotoEditionsEngine::TocHead(const String& Id) const
{
    return { { u"app", AppId() }, { u"release", Release() }, { u"ids", ClientIds() } };
}

TXNetWrapper* TXFotoEditionsEngine::Send(const String& Name, TXServers* Servers, const String& RefreshKind,
    const String& CgiPath, const TParams& Head, bool Version, const TParams& Tail, TClass ReaderClass, TObject* Target,
    Byte DialogFlags, void (TXFotoEditionsEngine::*Done)(TObject*, TXNetWrapper*))
{
    // The engine owns Target from the first line: without a net engine it is freed here, otherwise
    // it passes to the filer.
    TOwnedPtr<TObject> OwnedTarget(Target);
    if (!FNetEngine)
        return nullptr;
    // Replies are kept in memory, and a request that has a server list also gets the CGI option.
    TXNetOptions Options = XNetOption(xnoMemory);
    if (Servers)
        Options |= XNetOption(xnoCgi);
    // The engine may be gone when the request ends (the program closed
    // meanwhile): the callback checks first.
    std::shared_ptr<TXFotoEditionsEngine*> Self = FSelf;
    TXNetWrapper* W = FNetEngine->CreateRequest<TXSimpleTagCgiNetFilerThread>(Options, String(), Name,
        [Self, Done](TObject* Sender, TXNetWrapper* Wrapper) {
            // The callback first drops the request's claim and then calls Done, and it does both
            // only while *Self still points at the engine.
            if (TXFotoEditionsEngine* Engine = *Self) {
                Engine->Unclaim(Wrapper->RequestName, Wrapper);
                (Engine->*Done)(Sender, Wrapper);
            }
        });
    TXInternetDataFiler* Filer = W->Filer();
    // A request the user waits for checks the connection inside its
    // dialog, which shows from the click; the automatic ones checked first.
    Filer->CheckConnection = (DialogFlags & xndHasDialog) != 0;
    Filer->ServerListTarget = Servers;
    Filer->CgiPath = CgiPath;
    IPtr<IXHTTPParamsService> Service = GetHTTPParamsService();
    // The refresh params carry the app, the release and the refresh kind. The main params carry,
    // in this order, Head, the screen, the language, the version when asked for, and then Tail.
    Service->CreateListWriter(Filer->RefreshParams())->AddApp(AppId(), Release(), RefreshKind);
    IPtr<IXHTTPParamsWriter> Writer = Service->CreateListWriter(Filer->Params());
    for (const auto& P : Head)
        Writer->Add(P.first, P.second);
    Writer->AddScreen();
    Writer->AddLanguage();
    if (Version)
        Writer->AddVersion();
    for (const auto& P : Tail)
        Writer->Add(P.first, P.second);
    Filer->SetReader(static_cast<TXFiler*>(CreateInstanceOf(ReaderClass)));
    Filer->SetTarget(OwnedTarget.release());
    return FNetEngine->StartWithDialog(W, DialogFlags);
}

void TXFotoEditionsEngine::RequestToc(bool Auto, const String& Id)
{
    // No new TOC request, automatic or not, starts while the TOC dialog is on screen.
    if (TocDialogVisible())
        return;
    // The two names let an automatic request and a user request be claimed separately.
    const String Name = Auto ? u"auto_toc" : u"toc";
    if (!Claim(Name))
        return;
    // Watch tells whether the engine was freed during the calls below; after that, no member may
    // be touched.
    TLifeWatch Watch(FLife);
    // The user's request checks the connection inside its dialog; the
    // automatic one asks first and, without a connection, does nothing.
    if (Auto && !Connected()) {
        if (!Watch.Freed())
            Unclaim(Name);
        return;
    }
    if (Watch.Freed())
        return;
    TParams Tail;
    if (!Id.empty())
        Tail.emplace_back(u"idw", Id);
    // An automatic request has no dialog (flags 0). A user request has a progress dialog that
    // closes when it is done.
    TXNetWrapper* W = Send(Name, FIni ? FIni->TocServers() : nullptr, u"fototoc", Decoded(TocPath), TocHead(Id), true,
        Tail, TXTocItemTagFiler::StaticClass(), New<TXTocCollection>(static_cast<TPersistent*>(nullptr)),
        Auto ? 0 : DialogWithProgress, &TXFotoEditionsEngine::TocReceived);
    // Records the wrapper so a later Claim can see whether it has finished or been cancelled. A
    // null W gives the name back.
    if (!Watch.Freed())
        Running(Name, W);
}

// A new name is entered with a null wrapper, meaning claimed but not yet started. That null entry
// refuses every other claim until Running or Unclaim changes it.
bool TXFotoEditionsEngine::Claim(const String& Name)
{
    auto It = FRunning.find(Name);
    if (It == FRunning.end()) {
        FRunning.emplace(Name, nullptr);
        return true;
    }
    // One the user has left (its dialog cancelled, its end report still
    // on its way) or that has ended gives way: a click right after a
    // cancel starts a new request.
    TXNetWrapper* W = It->second;
    if (!W || (!W->Finished() && !(W->Dialog() && W->Dialog()->Canceled())))
        return false;
    // The old wrapper is no longer watched, and its entry is reused for the new request.
    W->RemoveFreeNotification(this);
    It->second = nullptr;
    return true;
}

void TXFotoEditionsEngine::Running(const String& Name, TXNetWrapper* W)
{
    auto It = FRunning.find(Name);
    if (It == FRunning.end() || It->second)
        return; // its end report came first
    if (!W) {
        FRunning.erase(It);
        return;
    }
    It->second = W;
    W->FreeNotification(this);
}

// Only the wrapper recorded for the name can release it, so the report of a request that gave way
// to a newer one leaves the newer claim in place.
void TXFotoEditionsEngine::Unclaim(const String& Name, TXNetWrapper* W)
{
    auto It = FRunning.find(Name);
    if (It == FRunning.end() || It->second != W)
        return;
    if (W)
        W->RemoveFreeNotification(this);
    FRunning.erase(It);
}

void TXFotoEditionsEngine::RequestEditions()
{
    const String Name = u"editions";
    if (!Claim(Name))
        return;
    TLifeWatch Watch(FLife);
    // When the editions form is kept, its current checks go to the settings before the request is
    // sent.
    if (EditionsFormKept())
        CollectEditionsDialog();
    if (Watch.Freed())
        return;
    TXNetWrapper* W =
        Send(Name, FIni ? FIni->EditionServers() : nullptr, u"fotoeditions", Decoded(EditionsPath), TocHead(String()),
            true, {}, TXTocItemTagFiler::StaticClass(), New<TXTocCollection>(static_cast<TPersistent*>(nullptr)),
            DialogWithProgress, &TXFotoEditionsEngine::EditionsReceived);
    if (!Watch.Freed())
        Running(Name, W);
}

// This request is not claimed and has no dialog. It asks the editions servers, in test mode, for a
// line list that EditionsReceived compares with the local editions.
void TXFotoEditionsEngine::TestEditions()
{
    if (EditionsFormKept())
        CollectEditionsDialog();
    Send(u"test_editions", FIni ? FIni->EditionServers() : nullptr, u"fotoeditions", Decoded(EditionsPath),
        { { u"app", AppId() }, { u"ids", ClientIds() }, { u"test", u"test" } }, false, {},
        TXStringsFiler::StaticClass(), NewLineList().release(), 0, &TXFotoEditionsEngine::EditionsReceived);
}

// ---- the daily check ----

void TXFotoEditionsEngine::DayTick(TObject* Sender)
{
    // With the countdown at 1, the next minute tick brings it to 0 and may already check. The
    // day's allowance goes back to five failures.
    StartCountdown = 1;
    FailureBudget = 5;
}

void TXFotoEditionsEngine::MinuteTick(TObject* Sender)
{
    // The clock is off while the tick runs, so it cannot re-enter during a dialog or a request.
    // Enable turns it back on at every exit unless the engine was freed.
    FClock->Enabled = false;
    TLifeWatch Watch(FLife);
    struct TEnable {
        TLifeWatch& Watch;
        TXClockGear* Clock;
        ~TEnable()
        {
            if (!Watch.Freed())
                Clock->Enabled = true;
        }
    } Enable { Watch, FClock };
    if (StartCountdown > 0)
        --StartCountdown;
    // Without QVClock both minutes stay 0, so the grid reads open, since 0 % 5 is 0.
    Word H = 0, StartMin = 0, LatestMin = 0, S = 0, Ms = 0;
    if (QVClock()) {
        DecodeTime(QVClock()->StartTime(), H, StartMin, S, Ms);
        DecodeTime(QVClock()->LastTime(), H, LatestMin, S, Ms);
    }
    if (StartCountdown != 0 || !EditionsGridOpen(StartMin, LatestMin) || FailureBudget <= 0 || !FIni)
        return;
    // If the servers have not been asked today, the editions' packs are requested; otherwise one
    // pending pack is downloaded per open tick.
    if (DateOf(FIni->LastEditionsDate()) != DateOf(Date()))
        AutoEditions();
    else if (FPending->Count() > 0)
        DownloadNextPack();
}

void TXFotoEditionsEngine::AutoEditions()
{
    if (!FIni)
        return;
    // The local cache is reread, and its items take the settings' checks before the wanted list is
    // built.
    FEditions->Reload(ExpandPathMacros(FEditionsFolder));
    FEditions->Prepare();
    MergeEditionSettings(FEditions->Items(), FIni->Editions());
    FPending->Clear();
    const String Wanted = FEditions->WantedEditions(FIni);
    // With nothing wanted or no connection, the date stays old, so the next open tick tries again.
    if (Wanted.empty() || !Connected())
        return;
    Send(u"auto_editions", FIni->FotoServers(), u"ffoto", Decoded(PacksPath),
        { { u"app", AppId() }, { u"ids", ClientIds() }, { u"edids", Wanted } }, false, {},
        TXStringsFiler::StaticClass(), NewLineList().release(), 0, &TXFotoEditionsEngine::PacksReceived);
}

void TXFotoEditionsEngine::DownloadNextPack()
{
    if (FPending->Count() == 0)
        return;
    // Takes the first id in sorted order; an empty id stops the queue.
    const String Id = FPending->Strings(0);
    if (Id.empty() || !Connected())
        return;
    Send(Id, FIni ? FIni->FotoServers() : nullptr, u"ffoto", Decoded(PacksPath),
        { { u"app", AppId() }, { u"ids", ClientIds() }, { u"idw", Id } }, false, {}, TXWfpItemTagFiler::StaticClass(),
        New<TXWfpItemCollection>(static_cast<TPersistent*>(nullptr)), 0, &TXFotoEditionsEngine::PacksReceived);
}

void TXFotoEditionsEngine::PacksReceived(TObject* Sender, TXNetWrapper* Wrapper)
{
    // Both the auto_editions reply, a line list, and each pack reply, named by its pack id, end up
    // here.
    const bool Auto = Wrapper->RequestName == u"auto_editions";
    auto* Lines = DynamicCast<TStringList>(Wrapper->Filer()->Target());
    if (Auto && Wrapper->ResultCode == 0 && Lines) {
        FPending->Clear();
        // An empty line names no pack; kept, it would stand first in the
        // sorted list and hold up every pack after it.
        for (Integer I = 0; I < Lines->Count(); ++I)
            if (!Trim(Lines->Strings(I)).empty())
                FPending->Add(Trim(Lines->Strings(I)));
        // Today is marked before any download, so a failed pack does not cause the list to be
        // asked for again today.
        if (FIni)
            FIni->SetLastEditionsDate(Date());
        TLifeWatch Watch(FLife);
        Save();
        if (Watch.Freed())
            return;
        const String Folder = WfpPacksFolder();
        // The loop runs backwards so that Delete does not shift indexes still to be visited. An id
        // already on disk as .wfp or .wft is dropped, but only an id that is a single path
        // component is checked.
        for (Integer I = FPending->Count() - 1; I >= 0; --I) {
            const String Id = FPending->Strings(I);
            if (IsOnePathComponent(Id) &&
                (FileExistsCheck(Folder + Id + u".wfp") || FileExistsCheck(Folder + Id + u".wft")))
                FPending->Delete(I);
        }
        if (FPending->Count() > 0)
            DownloadNextPack();
        return;
    }
    // Any code other than 0 or -1 spends one of the day's failures; at 0, MinuteTick stops until
    // the next day tick.
    if (Wrapper->ResultCode != 0 && Wrapper->ResultCode != -1) {
        --FailureBudget;
        return;
    }
    // A pack reply's id leaves the queue, so the next pack can follow.
    if (!Auto) {
        const Integer I = FPending->IndexOf(Wrapper->RequestName);
        if (I >= 0)
            FPending->Delete(I);
    }
    // Once the queue is empty, the headers are refreshed.
    if (FPending->Count() > 0)
        DownloadNextPack();
    else
        RefreshHeaders();
}

void TXFotoEditionsEngine::PackDownloaded(TObject* Sender, TXNetWrapper* Wrapper)
{
    // Downloads reported through the net engine's OnDownloadComplete also refresh the headers when
    // they succeed.
    if (Wrapper->ResultCode == 0)
        RefreshHeaders();
}

// ---- the table of contents ----

void TXFotoEditionsEngine::TocReceived(TObject* Sender, TXNetWrapper* Wrapper)
{
    const bool Auto = Wrapper->RequestName == u"auto_toc";
    auto* Toc = DynamicCast<TXTocCollection>(Wrapper->Filer()->Target());
    if (Wrapper->ResultCode != 0 || !Toc) {
        // A request with a dialog told its user there already; a cancel
        // or a quiet end tells nothing.
        const Integer Code = Wrapper->ResultCode;
        if (!Auto && !Wrapper->Dialog() && Code != 0 && Code != xecCancelled && Code != -1 && FNetEngine)
            FNetEngine->ShowConnectionError();
        return;
    }
    SelectTocScreenSizeAction(Toc);
    RemoveInapplicableUpdateItems(Toc);
    // Each pack already installed, meaning a header with an id, is removed from the TOC. The while
    // loop removes every entry with that name.
    if (FHeaders)
        for (Integer I = 0; I < FHeaders->Count(); ++I)
            if (!FHeaders->Items(I)->ID().empty())
                while (TCollectionItem* Installed = Toc->FindByName(FHeaders->Items(I)->ID()))
                    Installed->Free();
    TOwnedPtr<TStringList> Hidden = NewLineList();
    if (FIni)
        Hidden->Assign(FIni->HiddenToc());
    TLifeWatch Watch(FLife);
    // Hidden goes in holding the saved hidden names and comes back holding the dialog's, unless
    // the engine was freed.
    RunTocDialog(Toc, Auto, Hidden.get());
    if (Watch.Freed())
        return;
    if (FIni) {
        // The date and the hidden names are stored only after the dialog has closed.
        FIni->SetLastUpdatesDate(Date());
        FIni->HiddenToc()->Assign(Hidden.get());
    }
    Save();
    if (Watch.Freed())
        return;
    TestEditions();
}

bool TXFotoEditionsEngine::TocDialogVisible() const
{
    return FTocDialog && FTocDialog->IsVisible();
}

void TXFotoEditionsEngine::RunTocDialog(TXTocCollection* Toc, bool Auto, TStringList* Hidden)
{
    // The groups are cleared and the data marked stale, so this TOC, and not the previous one,
    // loads on Execute.
    FTocDialog->Groups()->Clear();
    FTocDialog->Toc()->Assign(Toc);
    FTocDialog->Toc()->HiddenNames()->Assign(Hidden);
    // Only automatic requests get a message for an empty list.
    FTocDialog->SetEmptyMessage(Auto && Lg() ? Lg()->GetWord(2248210301u) : String());
    FTocDialog->InvalidateFormData();
    TLifeWatch Watch(FLife);
    FTocDialog->Execute();
    if (!Watch.Freed())
        Hidden->Assign(FTocDialog->Toc()->HiddenNames());
}

// ---- the editions list ----

void TXFotoEditionsEngine::LoadEditionsIntoDialog()
{
    FEditions->Reload(ExpandPathMacros(FEditionsFolder));
    FEditions->Prepare();
    FEditionsDialog->Toc()->Assign(FEditions->Items());
    if (FIni)
        MergeEditionSettings(FEditionsDialog->Toc(), FIni->Editions());
    FEditionsDialog->InvalidateFormData();
}

void TXFotoEditionsEngine::ShowEditions()
{
    if (FEditionsShowing)
        return;
    // This flag is read and reset in one step. Only EditionsReceived sets it, to mark a list that
    // came from the servers, so an empty one is shown rather than requested again in a loop.
    const bool Reply = std::exchange(FShowingReply, false);
    LoadEditionsIntoDialog();
    // Nothing cached yet: the servers are asked, and their list shows.
    if (!Reply && FEditionsDialog->Toc()->Count() == 0) {
        RequestEditions();
        return;
    }
    // Guards against re-entry while the modal dialog runs; if the engine was freed during it,
    // nothing after Execute is touched.
    FEditionsShowing = true;
    TLifeWatch Watch(FLife);
    FEditionsDialog->Execute();
    if (Watch.Freed())
        return;
    FEditionsShowing = false;
    // The dialog's table, with the user's checks, becomes the editions list held in memory.
    FEditions->Items()->Assign(FEditionsDialog->Toc());
    Save();
}

void TXFotoEditionsEngine::TellNoEditions()
{
    // Nothing is shown when no message-box procedure is set.
    if (MessageBoxProc)
        MessageBoxProc(LgWord(wEditionsNone), Application ? Application->Title() : String(),
            TXMessageIcon(IDI_APPLICATION), 1, TXCmdOK::StaticClass());
}

void TXFotoEditionsEngine::CollectEditionsDialog()
{
    FEditionsDialog->SaveFormData();
}

void TXFotoEditionsEngine::ReloadEditionsDialog()
{
    LoadEditionsIntoDialog();
    FEditionsDialog->LoadFormDataIfNeeded();
}

void TXFotoEditionsEngine::DialogAction(IXNotification* Notification)
{
    auto* Aspect = DynamicCast<TXActionAspect>(Notification->GetAspect());
    // Only the "editions" action starts a request; any other action is ignored.
    if (Aspect && Aspect->Name == u"editions")
        RequestEditions();
}

bool TXFotoEditionsEngine::ReplaceEditionsCache(TXTocCollection* Toc)
{
    String Folder = ExpandPathMacros(FEditionsFolder);
    // Trailing slashes are removed so the parent folder and the name split correctly. For example,
    // "/a/b/" becomes "/a/b", while "/" stays as it is.
    while (Folder.size() > 1 && Folder.back() == u'/')
        Folder.pop_back();
    // Only an absolute folder is replaced; an empty or relative one keeps the cache as it is.
    if (Folder.empty() || Folder[0] != u'/')
        return false;
    // The new cache is written to a new folder beside the old one, named after it with ".new"
    // added, so both names share one parent.
    const String Fresh = CreateUniqueFolder(FilePathOf(Folder), ExtractFileName(Folder) + u".new");
    if (Fresh.empty())
        return false;
    if (!SaveTocFolder(IncludePathDelimiter(Fresh), Toc)) {
        RemoveFolder(Fresh, true);
        return false;
    }
    // One exchange of the two names: at no moment is there no cache.
    const UTF8String From = StringToUTF8(Fresh), To = StringToUTF8(Folder);
    bool Swapped = ::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_EXCHANGE) == 0;
    // RENAME_EXCHANGE needs both names to exist. When there is no old cache, a plain rename puts
    // the new one in place.
    if (!Swapped && !FileOrFolderExists(Folder))
        Swapped = ::rename(From.c_str(), To.c_str()) == 0;
    RemoveFolder(Fresh, true); // the old cache after the exchange, else the new one
    return Swapped;
}

// The reply's lines without "group" are sorted and compared with one line per local edition: its
// display name, "_", and its edition tag. Equal texts mean the same set.
bool TXFotoEditionsEngine::SameAsLocalEditions(TStrings* Reply) const
{
    TOwnedPtr<TStringList> Remote(New<TStringList>());
    for (Integer I = 0; I < Reply->Count(); ++I)
        if (Pos(u"group", Reply->Strings(I)) == 0)
            Remote->Add(Reply->Strings(I));
    Remote->Sort();
    TOwnedPtr<TStringList> Local(New<TStringList>());
    if (FIni)
        for (Integer I = 0; I < FIni->Editions()->Count(); ++I) {
            TXTocIniItem* Item = FIni->Editions()->Items(I);
            Local->Add(Item->DisplayName() + u"_" + TocTagValue(u"edition", Item->TocData()));
        }
    Local->Sort();
    return Remote->Text() == Local->Text();
}

void TXFotoEditionsEngine::EditionsReceived(TObject* Sender, TXNetWrapper* Wrapper)
{
    // A failed reply changes nothing, and the test runs again only after the next table of
    // contents.
    if (Wrapper->ResultCode != 0)
        return;
    TLifeWatch Watch(FLife);
    if (Wrapper->RequestName == u"editions") {
        auto* Toc = DynamicCast<TXTocCollection>(Wrapper->Filer()->Target());
        if (!Toc)
            return;
        Save();
        if (Watch.Freed())
            return;
        // A failed write keeps the cache there was.
        ReplaceEditionsCache(Toc);
        // A dialog already on screen is refilled in place instead of opening a second one.
        if (EditionsFormKept()) {
            ReloadEditionsDialog();
            // An empty list is said, not left as a blank pane.
            if (Toc->Count() == 0)
                TellNoEditions();
            return;
        }
        FShowingReply = true; // the dialog tells an empty list itself
        ShowEditions();
        // The flag is cleared only if the engine survived the modal dialog.
        if (!Watch.Freed())
            FShowingReply = false;
        return;
    }
    auto* Lines = DynamicCast<TStringList>(Wrapper->Filer()->Target());
    if (!Lines)
        return;
    // The test's date is stored even when the lists match.
    if (FIni)
        FIni->SetLastUpdateEditionsDate(Date());
    Save();
    if (Watch.Freed())
        return;
    // Any difference requests the full list, which then shows in the editions dialog.
    if (!SameAsLocalEditions(Lines))
        RequestEditions();
}
