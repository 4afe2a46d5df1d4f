// The network engine: the component through which the programs start
// network work. A request is a wrapper gear owning its worker thread (the
// network threads) and its description; the engine counts running requests
// (OnActivate at the first start, OnDeactivate at the last stop) and frees
// finished wrappers when its window gets XM_NETFREEWRAPPERS.
//
//     TXNetWrapper* W = Engine->CreateRequest<TXSimpleTagCgiNetFilerThread>(
//         XNetOption(xnoCgi), u"", u"toc", OnDone);
//     W->Filer()->CgiPath = ...; W->Filer()->Params()->SetText(...);
//     W->StartRequest();
//
// Freeing the engine mid-request cancels every request and waits for its
// thread; handlers of a thread's synchronized calls may free the engine.
#pragma once
#include "framework/core/XEngine.Gears.h"
#include "online/XNetE.h"
#include <atomic>
#include <cstdint>

class TXNetEngine;
class TXCustomNetDialog;

inline constexpr UINT XM_NETFREEWRAPPERS = 45089; // 0xB021
// A request freed between its start and stop reports: the engine reports
// its stop from its window.
inline constexpr UINT XM_NETREQUESTGONE = 45090; // 0xB022
// The wrappers' numbered commands.
inline constexpr Integer xncClosed = -3;
inline constexpr Integer xncCancel = 102;
inline constexpr Integer xncStart = 107;
inline constexpr Integer xncStop = 108;

using TXNetWrapperEvent = std::function<void(TObject* Sender, TXNetWrapper* Wrapper)>;

class TXNetWrapper : public XEngine::TXGear {
    X_CLASS(TXNetWrapper, XEngine::TXGear)
public:
    void Create(TComponent* AOwner) override;
    // Frees the thread first (cancelling and waiting for it), so the
    // request it reads stays until it has ended.
    void BeforeDestruction() override;
    ~TXNetWrapper() override;

    bool Finished() const { return FFinished; }
    TXCustomNetThread* Thread() const { return FThread.get(); }
    // Takes Thread (made suspended).
    void SetThread(TXCustomNetThread* Thread);
    TXInternetDataFiler* Filer() const { return FFiler.get(); }
    // The download dialog (owned as a component; nil without one).
    TXCustomNetDialog* Dialog() const { return FDialog; }
    void SetDialog(TXCustomNetDialog* Value);
    bool DialogVisible() const;
    TXNetEngine* Engine = nullptr;
    Integer ResultCode = 0;
    String RequestName;
    String Caption;
    TXNetWrapperEvent OnListLoaded;
    TXNetWrapperEvent OnDone;

    // Copies ServerListTarget into Servers, hands the filer to the thread
    // and starts it.
    void StartRequest();
    // The thread's end (main thread).
    void ThreadTerminated(TObject* Sender);

    void DoIntCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, Integer Command,
        const String& Args) override;

    // For the thread's synchronized calls: answers whether the wrapper
    // survived Call.
    bool CallOut(const std::function<void()>& Call);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TXCustomNetDialog* FDialog = nullptr;
    bool FFinished = false;
    bool FDestroying = false;
    // The engine counts this request as running (start told, stop not).
    bool FCounted = false;
    TOwnedPtr<TXInternetDataFiler> FFiler;
    TOwnedPtr<TXCustomNetThread> FThread;
};

class TXNetEngine : public TXEngineBox {
    X_CLASS(TXNetEngine, TXEngineBox)
public:
    void Create(TComponent* AOwner) override;
    // Cancels every request and waits for its thread.
    void BeforeDestruction() override;

    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TXNetWrapperEvent OnCheckFileUpdates;
    TXNetWrapperEvent OnDownloadComplete;

    Integer RunningCount() const { return FCount; }
    Integer WrapperCount() const { return Integer(FWrappers.size()); }

    // A wrapper owned by the engine with a suspended thread (a copy of the
    // process-wide proxy settings in it); the caller fills the filer and
    // starts it.
    TXNetWrapper* CreateRequest(TXCustomNetThread* Thread, TXNetOptions Options, const String& Caption,
        const String& Name, const TXNetWrapperEvent& OnDone);
    template<class T>
    TXNetWrapper* CreateRequest(TXNetOptions Options, const String& Caption, const String& Name,
        const TXNetWrapperEvent& OnDone)
    {
        return CreateRequest(New<T>(true), Options, Caption, Name, OnDone);
    }
    TXNetWrapper* CreateListRequest(TXCustomNetThread* Thread, TXNetOptions Options, const String& Caption,
        const String& Name, const TXNetWrapperEvent& OnDone, const TXNetWrapperEvent& OnListLoaded);

    // One file (into memory when FileName is empty; its path macros are
    // expanded); the started wrapper, nil when nothing could be prepared.
    TXNetWrapper* Download(const String& Name, const String& Caption, Byte DialogFlags, TXNetOptions Options,
        const String& PostText, const String& FileName, const String& URL, const TXNetWrapperEvent& OnDone);
    // The same, but a failure to prepare reaches the caller.
    TXNetWrapper* CgiDownload(const String& Name, const String& Caption, Byte DialogFlags, TXNetOptions Options,
        const String& PostText, const String& FileName, const String& URL, const TXNetWrapperEvent& OnDone);
    TXNetWrapper* DownloadFiles(const String& Name, const String& Caption, Byte DialogFlags, TXNetOptions Options,
        TXNetFileCollection* Files, const TXNetWrapperEvent& OnDone);

    void ShowConnectionError();

    void DoIntCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, Integer Command,
        const String& Args) override;
    void WndProc(TMessage& Message) override;
    // Takes Wrapper out of the list (its destructor). One still Running
    // never reports its stop: the engine does, later, outside that
    // destruction, since its handlers may free the engine.
    void WrapperGone(TXNetWrapper* Wrapper, bool Running);

    // With dialog flag 1: a download dialog for W, shown once W runs.
    // Answers W, or nil when it was freed meanwhile (a modal dialog runs
    // until the request is over).
    TXNetWrapper* StartWithDialog(TXNetWrapper* W, Byte DialogFlags);

private:
    TXNetWrapper* StartDownload(const String& Name, const String& Caption, Byte DialogFlags, TXNetOptions Options,
        const String& PostText, const String& FileName, const String& URL, const TXNetWrapperEvent& OnDone);
    void FreeFinished();

    Integer FCount = 0;
    std::vector<TXNetWrapper*> FWrappers;
};

// A save chooser for FileName (its path macros expanded: its folder to start
// in, its name to offer), asking before it overwrites; true with the chosen
// path, false with an empty name when the user cancels (or it fails).
bool AskSaveFileName(String& FileName);

// What a step of a request may still spend: the request's cancel flag and
// the end of its time (the refresh and the connection check of a request
// that shows a dialog are part of the wait its user sees).
struct TXNetLimits {
    const std::atomic<bool>* CancelFlag = nullptr;
    UInt64 Deadline = UINT64_MAX; // a tick of the time source
    bool Cancelled() const { return CancelFlag && CancelFlag->load(); }
};

// Reloads Servers from the refresh request of the registered default
// servers, then of Servers' own entries; true (and Servers' changed flag)
// on the first reply that loads. Never raises; gives up once Limits are
// spent.
bool RefreshServerList(TXProxySettings* ProxySettings, TXServers* Servers, TStrings* RefreshParams,
    const TXNetLimits& Limits = {});
// HEAD to our connectivity hosts, all at once on threads of their own;
// true on the first that answers (the others are broken off), false when
// none does, Limits are spent or cancelled, or the program ends meanwhile.
// The main thread turns its loop while it waits, so windows keep painting
// and answering; a check asked for on it while one runs waits for that
// one's answer.
bool CheckInternetConnection(TXProxySettings* ProxySettings, const TXNetLimits& Limits = {});
// The CGI path of the server-list refresh.
String NetRefreshPath();

class TXPing : public TXPersistent {
    X_CLASS(TXPing, TXPersistent)
public:
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;
    TDateTime TimeStamp = 0;
    Integer Interval = 7;
    Integer Snooze = 7;
    TDateTime Start = 0;
    TDateTime Expires = 0;

    TDateTime GetTimeStamp() const { return TimeStamp; }
    void SetTimeStamp(TDateTime Value) { TimeStamp = Value; }
    Integer GetInterval() const { return Interval; }
    void SetInterval(Integer Value) { Interval = Value; }
    Integer GetSnooze() const { return Snooze; }
    void SetSnooze(Integer Value) { Snooze = Value; }
    TDateTime GetStart() const { return Start; }
    void SetStart(TDateTime Value) { Start = Value; }
    TDateTime GetExpires() const { return Expires; }
    void SetExpires(TDateTime Value) { Expires = Value; }
};
