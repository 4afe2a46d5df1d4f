/*
 * Implements the network engine, its request wrappers, the server-list refresh, the connection
 * check and TXPing. CreateRequest builds a wrapper that owns a suspended thread and a filer, and
 * StartRequest hands the filer to the thread and starts it. When the thread ends, the wrapper
 * marks itself finished and posts XM_NETFREEWRAPPERS, so the engine's window frees it later,
 * outside the thread's callbacks. xncStart and xncStop commands pass through the wrappers to the
 * engine, which counts them to fire OnActivate and OnDeactivate. RefreshServerList and
 * CheckInternetConnection are free functions bounded by a TXNetLimits deadline and cancel flag.
 */
#include "online/XNet.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.XMLObjects.Filer.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XForms.MessageBox.h"
#include "online/XNetD.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/WinApi.h"
#include "platform/rtl/Threads.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

X_REGISTER_CLASS(TXNetWrapper)
X_REGISTER_CLASS(TXNetEngine)
X_REGISTER_CLASS(TXPing)

X_PUBLISHED(TXPing)
{
    X_PROP(TimeStamp, GetTimeStamp, SetTimeStamp);
    X_PROP(Interval, GetInterval, SetInterval);
    X_PROP(Snooze, GetSnooze, SetSnooze);
    X_PROP(Start, GetStart, SetStart);
    X_PROP(Expires, GetExpires, SetExpires);
}

namespace {

// Coded as the stored form wants (octal groups).
const char* const RefreshPath = "00570143014701510055014201510156005701630145016201660145016201630056014301470151";
// [a-f].check.lumeno.invalid
const char* const CheckHosts[] = {
    "0141005601430150014501430153005601540165015501450156015700560151015601660141015401510144",
    "0142005601430150014501430153005601540165015501450156015700560151015601660141015401510144",
    "0143005601430150014501430153005601540165015501450156015700560151015601660141015401510144",
    "0144005601430150014501430153005601540165015501450156015700560151015601660141015401510144",
    "0145005601430150014501430153005601540165015501450156015700560151015601660141015401510144",
    "0146005601430150014501430153005601540165015501450156015700560151015601660141015401510144",
};

// Turns one of the coded constants into a String: the octal groups are decoded to UTF-8 bytes,
// then converted.
String Decoded(const char* Coded)
{
    return UTF8ToString(xStr::DecodeOctal(TCodePageString { Coded, CP_UTF8 }).Bytes);
}

}

String NetRefreshPath()
{
    // Decoded again on every call, with no cached copy.
    return Decoded(RefreshPath);
}

// ---- the wrapper ----

void TXNetWrapper::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Made without an owner; FFiler alone frees it, together with the wrapper.
    FFiler.reset(New<TXInternetDataFiler>(static_cast<TComponent*>(nullptr)));
}

void TXNetWrapper::BeforeDestruction()
{
    // Set first, so the ThreadTerminated that comes while the thread is freed below neither marks
    // the wrapper finished nor posts to the engine.
    FDestroying = true;
    // FCounted tells the engine whether this request reported a start without its stop, so that
    // the engine can report the stop itself.
    if (Engine)
        Engine->WrapperGone(this, FCounted);
    Engine = nullptr;
    if (FThread) {
        // The thread is unlinked before the reset, so it no longer reaches this wrapper while it
        // winds down.
        FThread->SetWrapper(nullptr);
        FThread.reset(); // terminates the thread and waits for its end
    }
    inherited::BeforeDestruction();
}

TXNetWrapper::~TXNetWrapper() = default;

void TXNetWrapper::SetDialog(TXCustomNetDialog* Value)
{
    // The free notification moves to the new dialog. Notification then clears FDialog when that
    // dialog is freed, so DialogVisible never reads a freed one.
    if (FDialog)
        FDialog->RemoveFreeNotification(this);
    FDialog = Value;
    if (FDialog) {
        FDialog->FreeNotification(this);
        FDialog->SetWrapper(this);
    }
}

bool TXNetWrapper::DialogVisible() const
{
    return FDialog && FDialog->IsVisible();
}

void TXNetWrapper::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDialog)
        FDialog = nullptr;
}

void TXNetWrapper::SetThread(TXCustomNetThread* Thread)
{
    // Any earlier thread is freed here. Thread must not be nil, since it is used right after.
    FThread.reset(Thread);
    Thread->SetWrapper(this);
    // The lambda keeps a raw this; BeforeDestruction frees the thread before the wrapper goes.
    Thread->SetOnTerminate([this](TObject* Sender) { ThreadTerminated(Sender); });
}

void TXNetWrapper::StartRequest()
{
    // Servers is refilled from the target and Changed is cleared, so after the run Changed shows
    // whether a refresh replaced the list.
    if (FFiler->ServerListTarget) {
        FFiler->Servers()->Clear();
        FFiler->Servers()->AppendFrom(FFiler->ServerListTarget);
    }
    FFiler->Servers()->Changed = false;
    FThread->SetFiler(FFiler.get());
    FThread->SetShowsProgress(FDialog != nullptr);
    FThread->Start();
}

void TXNetWrapper::ThreadTerminated(TObject* Sender)
{
    if (FDestroying)
        return;
    FFinished = true;
    // While the dialog shows, freeing waits for xncClosed, which posts the same message once the
    // dialog closes.
    if (Engine && !DialogVisible())
        PostMessage(Engine->Window(), XM_NETFREEWRAPPERS, 0, 0);
}

bool TXNetWrapper::CallOut(const std::function<void()>& Call)
{
    // FLife reports whether the wrapper was freed during Call. On false, the caller must not touch
    // this wrapper again.
    TLifeWatch Watch(FLife);
    Call();
    return !Watch.Freed();
}

void TXNetWrapper::DoIntCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, Integer Command,
    const String& Args)
{
    // Once the engine has let go of the wrapper (its own destruction or WrapperGone), commands are
    // ignored.
    if (!Engine)
        return;
    XGuarded(xecNone, false, [&] {
        switch (Command) {
        case xncClosed:
            if (FFinished)
                PostMessage(Engine->Window(), XM_NETFREEWRAPPERS, 0, 0);
            break;
        case xncCancel:
            if (FThread)
                FThread->Terminate();
            break;
        case xncStart:
        case xncStop:
            // True from xncStart until xncStop; this is the flag WrapperGone receives.
            FCounted = Command == xncStart;
            Engine->IntCommand(this, Monitor, Hit, HitName, Command, Args);
            break;
        default: break;
        }
    });
}

// ---- the engine ----

void TXNetEngine::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
}

void TXNetEngine::BeforeDestruction()
{
    // Finished threads post nothing more; running ones are cancelled, then
    // each wrapper waits for its thread.
    const std::vector<TXNetWrapper*> Wrappers = FWrappers;
    for (TXNetWrapper* W : Wrappers) {
        W->Engine = nullptr;
        if (W->Thread())
            W->Thread()->Terminate();
    }
    FWrappers.clear();
    for (TXNetWrapper* W : Wrappers)
        W->Free();
    inherited::BeforeDestruction();
}

void TXNetEngine::WrapperGone(TXNetWrapper* Wrapper, bool Running)
{
    // Erases every entry equal to Wrapper, duplicates included.
    FWrappers.erase(std::remove(FWrappers.begin(), FWrappers.end(), Wrapper), FWrappers.end());
    // The stop is posted instead of reported here, because its handlers may free the engine while
    // the wrapper is still being destroyed.
    if (Running)
        PostMessage(Window(), XM_NETREQUESTGONE, 0, 0);
}

TXNetWrapper* TXNetEngine::CreateRequest(TXCustomNetThread* Thread, TXNetOptions Options, const String& Caption,
    const String& Name, const TXNetWrapperEvent& OnDone)
{
    // Held so that the thread is freed if making the wrapper throws.
    TOwnedPtr<TXCustomNetThread> Owned(Thread);
    TXNetWrapper* W = New<TXNetWrapper>(static_cast<TComponent*>(this));
    W->SetThread(Owned.release());
    // The proxy settings are copied now; later changes to the process-wide settings do not reach
    // this request.
    W->Thread()->ProxySettings()->Assign(GetProxySettings());
    W->Engine = this;
    W->RequestName = Name;
    W->Caption = Caption;
    W->OnDone = OnDone;
    W->Filer()->Options = Options;
    FWrappers.push_back(W);
    return W;
}

TXNetWrapper* TXNetEngine::CreateListRequest(TXCustomNetThread* Thread, TXNetOptions Options, const String& Caption,
    const String& Name, const TXNetWrapperEvent& OnDone, const TXNetWrapperEvent& OnListLoaded)
{
    TXNetWrapper* W = CreateRequest(Thread, Options, Caption, Name, OnDone);
    W->OnListLoaded = OnListLoaded;
    return W;
}

TXNetWrapper* TXNetEngine::StartWithDialog(TXNetWrapper* W, Byte DialogFlags)
{
    // The dialog is owned by W as a component, so it goes with W.
    if (DialogFlags & xndHasDialog)
        W->SetDialog(New<TXNetDownloadDialog>(static_cast<TComponent*>(W)));
    W->StartRequest();
    TXCustomNetDialog* D = W->Dialog();
    // Show is skipped once the thread is already over. A false CallOut means W was freed during a
    // modal Show, and nil is answered.
    if (D && !W->Finished() && !W->CallOut([&] { D->Show(DialogFlags); }))
        return nullptr;
    return W;
}

bool AskSaveFileName(String& FileName)
{
    bool Ok = false;
    XGuarded(xecNone, false, [&] {
        const String Expanded = ExpandPathMacros(FileName);
        TOwnedPtr<TSaveDialog> Chooser(New<TSaveDialog>(static_cast<TComponent*>(nullptr)));
        Chooser->SetInitialDir(ExtractFilePath(Expanded));
        Chooser->SetFileName(ExtractFileName(Expanded));
        Chooser->SetOptions({ ofOverwritePrompt, ofHideReadOnly, ofEnableSizing });
        if (Chooser->Execute() && !Chooser->FileName().empty()) {
            FileName = Chooser->FileName();
            Ok = true;
        }
    });
    // A failure swallowed by XGuarded also ends here with an empty name.
    if (!Ok)
        FileName.clear();
    return Ok;
}

TXNetWrapper* TXNetEngine::StartDownload(const String& Name, const String& Caption, Byte DialogFlags,
    TXNetOptions Options, const String& PostText, const String& AFileName, const String& URL,
    const TXNetWrapperEvent& OnDone)
{
    String FileName = AFileName;
    // A cancelled choice returns before any wrapper is made.
    if ((DialogFlags & xndAskFileName) && !AskSaveFileName(FileName))
        return nullptr; // the user cancelled the choice
    if (FileName.empty())
        Options |= XNetOption(xnoMemory);
    TXNetWrapper* W = CreateRequest<TXSimpleNetFilerThread>(Options, Caption, Name, OnDone);
    W->Filer()->Files()->AddFile(URL, FileName.empty() ? FileName : ExpandPathMacros(FileName), PostText);
    return StartWithDialog(W, DialogFlags);
}

TXNetWrapper* TXNetEngine::Download(const String& Name, const String& Caption, Byte DialogFlags, TXNetOptions Options,
    const String& PostText, const String& FileName, const String& URL, const TXNetWrapperEvent& OnDone)
{
    TXNetWrapper* W = nullptr;
    XGuarded(xecNone, false,
        [&] { W = StartDownload(Name, Caption, DialogFlags, Options, PostText, FileName, URL, OnDone); });
    return W;
}

TXNetWrapper* TXNetEngine::CgiDownload(const String& Name, const String& Caption, Byte DialogFlags,
    TXNetOptions Options, const String& PostText, const String& FileName, const String& URL,
    const TXNetWrapperEvent& OnDone)
{
    // No XGuarded here, so an exception from preparing the request reaches the caller.
    return StartDownload(Name, Caption, DialogFlags, Options, PostText, FileName, URL, OnDone);
}

TXNetWrapper* TXNetEngine::DownloadFiles(const String& Name, const String& Caption, Byte DialogFlags,
    TXNetOptions Options, TXNetFileCollection* Files, const TXNetWrapperEvent& OnDone)
{
    TXNetWrapper* W = nullptr;
    XGuarded(xecNone, false, [&] {
        // A copy, so neither the caller's items nor their chosen file names change.
        TOwnedPtr<TXNetFileCollection> Chosen(New<TXNetFileCollection>(static_cast<TPersistent*>(nullptr)));
        Chosen->Assign(Files);
        for (Integer I = 0; I < Chosen->Count();) {
            TXNetFileItem* Item = Chosen->Items(I);
            if (Item->AskFileName && !AskSaveFileName(Item->FileName)) {
                Chosen->Delete(I); // a cancelled choice drops the file
                continue;
            }
            ++I;
        }
        // When every choice was cancelled, no request is made and nil is answered.
        if (Chosen->Count() == 0)
            return;
        if (Chosen->AnyReport())
            DialogFlags = Byte((DialogFlags & ~xndCloseWhenDone) | xndOfferOpen);
        W = CreateRequest<TXSimpleNetFilerThread>(Options, Caption, Name, OnDone);
        W->Filer()->Files()->Assign(Chosen.get());
        // W becomes nil if it was freed while a modal dialog ran.
        W = StartWithDialog(W, DialogFlags);
    });
    return W;
}

void TXNetEngine::ShowConnectionError()
{
    MessageBoxProc(Lg()->GetWord(2248175048u), Application ? Application->Title() : String(),
        TXMessageIcon(IDI_EXCLAMATION), 0, TXCmdOK::StaticClass());
}

void TXNetEngine::DoIntCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, Integer Command,
    const String& Args)
{
    // OnActivate or OnDeactivate may free the engine; the watch then skips the inherited call.
    TLifeWatch Watch(FLife);
    if (Command == xncStart) {
        // The first start fires OnActivate and the last stop fires OnDeactivate. Start, start,
        // stop, stop fires each once; a stop at a count of 0 changes nothing.
        if (FCount++ == 0 && OnActivate)
            OnActivate(this);
    } else if (Command == xncStop) {
        if (FCount > 0 && FCount-- == 1 && OnDeactivate)
            OnDeactivate(this);
    }
    if (Watch.Freed())
        return;
    inherited::DoIntCommand(Sender, Monitor, Hit, HitName, Command, Args);
}

void TXNetEngine::FreeFinished()
{
    for (size_t I = FWrappers.size(); I-- > 0;) {
        if (I >= FWrappers.size())
            continue;
        TXNetWrapper* W = FWrappers[I];
        // One whose dialog still shows stays until the dialog closes.
        if (W->Finished() && (!W->DialogVisible() || Application->Terminated()))
            W->Free(); // takes itself out of the list
    }
}

void TXNetEngine::WndProc(TMessage& Message)
{
    if (Message.Msg == XM_NETFREEWRAPPERS) {
        FreeFinished();
        return;
    }
    if (Message.Msg == XM_NETREQUESTGONE) {
        // Goes through IntCommand, so DoIntCommand lowers FCount for the wrapper freed while
        // counted.
        IntCommand(nullptr, 0, xhtCustom, u"", xncStop, u"stop");
        return;
    }
    inherited::WndProc(Message);
}

// ---- refresh and connectivity ----

namespace {

// One refresh attempt on URL; any failure answers false.
bool TryRefresh(THttpClient& Client, const String& URL, TXServers* Servers, TStrings* RefreshParams)
{
    // Any exception inside makes this attempt answer false.
    return XGuarded(xecNone, false, [&] {
        TOwnedPtr<TXNetDataFiler> Reply(New<TXNetDataFiler>());
        Client.Referer = XNetReferer;
        Client.UserAgent = XNetUserAgent;
        Client.Post(URL + NetRefreshPath(), RefreshParams, Reply->Response());
        if (!Reply->Parse() || Reply->Status() != 1)
            return false;
        // Loaded into a new list first, so a reply that fails to load
        // leaves Servers as it was.
        TOwnedPtr<TXServers> Loaded(New<TXServers>(static_cast<TPersistent*>(nullptr)));
        if (!FilerLoadFromString(Reply->Payload(), TXMLFiler::StaticClass(), Loaded.get(), false, nullptr) ||
            Loaded->Count() == 0)
            return false;
        Servers->Clear();
        Servers->AppendFrom(Loaded.get());
        // Tells the wrapper that the list was replaced, so it can be copied back to
        // ServerListTarget.
        Servers->Changed = true;
        return true;
    });
}

}

bool RefreshServerList(TXProxySettings* ProxySettings, TXServers* Servers, TStrings* RefreshParams,
    const TXNetLimits& Limits)
{
    bool Ok = false;
    XGuarded(xecNone, false, [&] {
        // The registered default servers are tried first, then Servers' own entries.
        TOwnedPtr<TXServers> Candidates(New<TXServers>(static_cast<TPersistent*>(nullptr)));
        if (TXServers* Defaults = FindServerList())
            Candidates->AppendFrom(Defaults);
        THttpClient Client;
        // Redirects are not followed, and the reply size is capped.
        Client.HandleRedirects = false;
        Client.MaxContentBytes = XNetMaxReplyBytes;
        Client.CancelFlag = Limits.CancelFlag;
        if (ProxySettings)
            ProxySettings->ApplyTo(Client.Proxy);
        // Each attempt gets the read time-out, but never past the deadline.
        const auto Try = [&](const String& URL) {
            if (Client.Cancelled())
                return false;
            const Int64 Left = NetMillisecondsLeft(Limits.Deadline);
            if (Left <= 0)
                return false;
            // The read time-out is bounded by the time left. For example, with 5000 ms left and a
            // larger NetReadTimeout(), both ReadTimeout and TotalTimeout become 5000.
            Client.ReadTimeout = Integer(std::min<Int64>(NetReadTimeout(), Left));
            Client.TotalTimeout = Left;
            return TryRefresh(Client, URL, Servers, RefreshParams);
        };
        // Stops at the first success. Once the client is cancelled or the deadline has passed, Try
        // answers false at once, so the remaining entries go by quickly.
        for (Integer I = 0; I < Candidates->Count() && !Ok; ++I)
            Ok = Try(Candidates->Items(I)->GetURL());
        // A copy, because a successful try clears and refills Servers.
        TOwnedPtr<TXServers> Own(New<TXServers>(static_cast<TPersistent*>(nullptr)));
        Own->AppendFrom(Servers);
        for (Integer I = 0; I < Own->Count() && !Ok; ++I)
            Ok = Try(Own->Items(I)->GetURL());
    });
    return Ok;
}

namespace {

// One connection check: a HEAD to every host at once, each on a thread of
// its own; the first answer decides, and the others are broken off.
struct TConnectionCheck {
    std::mutex Lock;
    std::condition_variable Changed;
    // Pending counts the HEADs not yet finished. Ok stays true once any of them has answered.
    Integer Pending = 0;
    bool Ok = false;
    // Breaks off the requests still under way, and those not started yet.
    std::atomic<bool> Stop { false };

    bool Decided()
    {
        std::lock_guard Guard(Lock);
        return Ok || Pending == 0;
    }
};

// The check the main thread waits for: one asked for while it runs (a
// timer or a command the wait let through) waits for the same answer.
std::shared_ptr<TConnectionCheck> GMainCheck;

// How often a check waiting on another thread looks at its caller's
// cancel flag, which is set without a word to the check.
constexpr auto CancelLookEvery = std::chrono::milliseconds(50);

// Waits for Check's answer; the main thread keeps its loop turning, so
// windows paint and answer meanwhile, and stops waiting once the program
// is ending or the caller cancels.
bool AwaitCheck(const std::shared_ptr<TConnectionCheck>& Check, const TXNetLimits& Limits)
{
    // On the main thread messages are handled while Decided is checked after each one. Each
    // finished HEAD queues an empty call, so the loop wakes to look again.
    if (GetCurrentThreadId() == MainThreadID && Application) {
        while (!Check->Decided() && !Application->Terminated() && !Limits.Cancelled())
            Application->HandleMessage();
    } else {
        std::unique_lock Guard(Check->Lock);
        // The bounded wait lets a cancel, which never notifies, be seen within CancelLookEvery.
        while (!Check->Ok && Check->Pending > 0 && !Limits.Cancelled())
            Check->Changed.wait_for(Guard, CancelLookEvery);
    }
    std::lock_guard Guard(Check->Lock);
    // Cancelling or ending the program turns the answer false even when a host answered.
    return Check->Ok && !Limits.Cancelled() && !(Application && Application->Terminated());
}

}

bool CheckInternetConnection(TXProxySettings* ProxySettings, const TXNetLimits& Limits)
{
    const bool Main = GetCurrentThreadId() == MainThreadID;
    // A call made on the main thread while a check runs there, from a message handled during the
    // wait, joins the running check. The shared_ptr copy keeps that check alive even after the
    // outer call resets GMainCheck.
    if (Main && GMainCheck)
        return AwaitCheck(std::shared_ptr<TConnectionCheck>(GMainCheck), Limits);
    const Int64 Left = NetMillisecondsLeft(Limits.Deadline);
    if (Left <= 0 || Limits.Cancelled())
        return false;
    auto Check = std::make_shared<TConnectionCheck>();
    THttpProxy Proxy;
    if (ProxySettings)
        ProxySettings->ApplyTo(Proxy);
    // For example, with 8000 ms left the time-out is 8000 unless NetReadTimeout() is smaller. With
    // more time left, it is at most 15000.
    const Integer Timeout = Integer(std::min<Int64>({ 15000, NetReadTimeout(), Left }));
    // The whole of each HEAD ends with the caller's time, when it has one.
    const Int64 Total = Limits.Deadline == UINT64_MAX ? 0 : Left;
    std::vector<std::unique_ptr<THttpClient>> Clients;
    std::vector<std::thread> Threads;
    for (const char* Host : CheckHosts) {
        auto Client = std::make_unique<THttpClient>();
        Client->ReadTimeout = Timeout;
        Client->TotalTimeout = Total;
        Client->HandleRedirects = true;
        Client->Referer = XNetReferer;
        Client->UserAgent = XNetUserAgent;
        Client->Proxy = Proxy;
        // Every client shares Stop, so setting it below breaks off the HEADs still running.
        Client->CancelFlag = &Check->Stop;
        const String URL = u"http://www." + Decoded(Host);
        THttpClient* C = Client.get();
        Clients.push_back(std::move(Client));
        {
            std::lock_guard Guard(Check->Lock);
            // Counted before the thread starts, so the check cannot look decided while later hosts
            // are still being launched.
            ++Check->Pending;
        }
        // C is a raw pointer into Clients, which outlives every thread because they are all joined
        // before the return.
        auto Run = [Check, C, URL](bool OwnThread) {
            // A thread of ours keeps an error record of its own: the main
            // thread's stays as its handlers leave it meanwhile.
            const TThreadID Self = GetCurrentThreadId();
            if (OwnThread)
                AddXErrorThread(Self);
            const bool Ok = XGuarded(xecNone, false, [&] { C->Head(URL); });
            if (OwnThread)
                RemoveXErrorThread(Self);
            {
                std::lock_guard Guard(Check->Lock);
                --Check->Pending;
                // One success is enough; a later failure leaves Ok true.
                Check->Ok = Check->Ok || Ok;
            }
            Check->Changed.notify_all();
            // Wakes the main thread's loop to look again.
            TThread::Queue(nullptr, [] {});
        };
        try {
            Threads.emplace_back(Run, true);
        } catch (const std::system_error&) {
            // On this thread the HEAD runs to its end before the next host is launched.
            Run(false); // no thread to spare: this host in turn
        }
    }
    if (Main)
        GMainCheck = Check;
    const bool Ok = AwaitCheck(Check, Limits);
    if (Main)
        GMainCheck.reset();
    // Breaks off the HEADs that lost the race. The joins finish before Clients is destroyed.
    Check->Stop = true;
    for (std::thread& T : Threads)
        T.join();
    return Ok;
}

// ---- TXPing ----

void TXPing::Clear()
{
    TimeStamp = 0;
    Start = 0;
    Expires = 0;
    // The same values as the field initializers, so Clear returns a fresh instance's state.
    Interval = 7;
    Snooze = 7;
}

bool TXPing::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXPing>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    TimeStamp = Other->TimeStamp;
    Interval = Other->Interval;
    Snooze = Other->Snooze;
    Start = Other->Start;
    Expires = Other->Expires;
    return true;
}
