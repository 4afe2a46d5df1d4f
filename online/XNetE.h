// The network threads: one worker a request. A thread takes its request
// (TXInternetDataFiler) from its wrapper, asks the servers for file sizes,
// posts CGI requests to the servers of a list in turn or downloads files
// into memory or onto disk, and reports its start, progress, files and end
// to the main thread through synchronized calls, during which the main
// thread's error calls go to the thread's own error entry.
//
// Files reach the disk through a TReplacementFileStream beside the target:
// the old file stays until a complete transfer (libcurl's success and every
// announced byte) takes its place with one rename; a failed or cancelled
// one leaves it and removes the temporary file.
#pragma once
#include "online/XNet.Files.h"
#include "online/XNet.Proxy.h"
#include "online/XThread.h"
#include "platform/net/HttpClient.h"
#include <atomic>

class TXNetWrapper;

// The read time-out of every network request, 30000 ms; tests shorten it.
Integer NetReadTimeout();
void SetNetReadTimeoutForTesting(Integer Milliseconds);
// What the memory transfers of one request keep together at most,
// XNetMaxRequestBytes; tests lower it rather than move hundreds of
// megabytes.
Int64 NetMaxRequestBytes();
void SetNetMaxRequestBytesForTesting(Int64 Bytes);
// The least time a transfer is given (10 minutes); a transfer of Bytes
// gets that and the time the slowest usable line takes for them.
Int64 NetTransferTimeFloor();
void SetNetTransferTimeFloorForTesting(Int64 Milliseconds);
Int64 NetTransferTimeLimit(Int64 Bytes);
// What a CGI request may spend over its whole server list, refresh
// included, before it tells its user the servers cannot be reached
// (60000 ms): however many servers the list holds, nobody waits longer.
Integer NetRequestBudget();
void SetNetRequestBudgetForTesting(Integer Milliseconds);
// A request's deadline: Milliseconds from now on the time source's ticks.
UInt64 NetDeadlineAfter(Int64 Milliseconds);
// Milliseconds from now to Deadline (a tick of the time source), 0 once it
// has passed.
Int64 NetMillisecondsLeft(UInt64 Deadline);

// The progress display's styles.
inline constexpr Byte xnpNormal = 0;
inline constexpr Byte xnpMarquee = 1;

class TXCustomNetThread : public TXThread {
    X_CLASS(TXCustomNetThread, TXThread)
public:
    void Create(bool CreateSuspended);
    ~TXCustomNetThread() override;

    THttpClient* Http() const { return FHttp.get(); }
    TXProxySettings* ProxySettings() const { return FProxy.get(); }
    TXNetWrapper* Wrapper() const { return FWrapper; }
    void SetWrapper(TXNetWrapper* Value) { FWrapper = Value; }
    // The wrapper hands the request over before the start.
    void SetFiler(TXInternetDataFiler* Value) { FFiler = Value; }
    TXInternetDataFiler* Filer() const { return FFiler; }
    // Set before the start when a dialog shows the request: progress goes
    // to the main thread only then.
    void SetShowsProgress(bool Value) { FShowsProgress = Value; }

    Integer ResultCode() const { return FResultCode; }
    bool Done() const { return FDone; }
    bool Determinate() const { return FDeterminate; }
    Byte ProgressStyle() const { return FProgressStyle; }
    const String& StatusText() const { return FStatusText; }
    const String& SpeedText() const { return FSpeedText; }
    Integer Position() const { return FPosition; }
    Int64 ExpectedTotal() const { return FExpected; }
    Int64 Transferred() const { return FTransferred; }

protected:
    void TerminatedSet() override;
    // Outside transfers: a terminated thread records 1, disconnects and raises.
    virtual void CancelCheck();
    virtual void WorkBegin(Int64 Max);
    virtual void Work(Int64 Position);
    virtual void WorkEnd();
    virtual void Finish();
    // The end report, on the main thread.
    virtual void Stopped();

    // Runs Method on the main thread with its error calls redirected to
    // this thread's entry. Unless Always, nothing once terminated. Method
    // may free the wrapper and so this thread: it checks that itself.
    void Sync(std::function<void()> Method, bool Always = false);
    void ShowProgress();
    void ShowFileStarted(const String& FileName);
    void ShowFileDone(const String& FileName);
    // Installs the work handlers on the HTTP client.
    void WatchTransfers();
    // The request's header lines of the content servers.
    void SetClientHeaders();

    std::unique_ptr<THttpClient> FHttp;
    // Set when another thread terminates this one (a cancel from the
    // dialog, the engine going): the transfer under way ends at once, even
    // one that waits on a server that never answers.
    std::atomic<bool> FCancelled { false };
    TOwnedPtr<TXProxySettings> FProxy;
    TXNetWrapper* FWrapper = nullptr;
    TXInternetDataFiler* FFiler = nullptr;
    Int64 FExpected = 0, FCompleted = 0, FCurrentPos = 0, FCurrentMax = 0, FLastPos = 0, FTransferred = 0;
    UInt64 FStartTick = 0, FLastTick = 0;
    bool FDone = false;
    bool FDeterminate = true;
    Byte FProgressStyle = xnpMarquee;
    Integer FPosition = 0; // 0..1000
    String FStatusText, FSpeedText;
    Integer FResultCode = 0;
    bool FShowsProgress = false;
    // Language texts looked up at construction.
    String FKnownText, FUnknownText, FSpeedFormat, FSummaryText, FHours, FMinutes, FSeconds;
};

class TXCustomNetFilerThread : public TXCustomNetThread {
    X_CLASS(TXCustomNetFilerThread, TXCustomNetThread)
protected:
    // The size pass: HEAD for each file (not for ".cgi" URLs).
    virtual void Prepare();
    virtual void Transfer();
    void Execute() override;

    // A server answered that it failed (a CGI code 3, an HTTP error
    // status): when nothing else serves the request, that is what the user
    // is told, not that no server was reached.
    bool FServerFailed = false;

private:
    void TransferToMemory(TXNetFileItem* Item, Int64& MemoryUsed);
    void TransferToFile(TXNetFileItem* Item);
    void Send(TXNetFileItem* Item, TStream* Dest);
};

// Plain downloads.
class TXSimpleNetFilerThread : public TXCustomNetFilerThread {
    X_CLASS(TXSimpleNetFilerThread, TXCustomNetFilerThread)
};

// CGI requests over the filer's server list.
class TXSimpleTagCgiNetFilerThread : public TXSimpleNetFilerThread {
    X_CLASS(TXSimpleTagCgiNetFilerThread, TXSimpleNetFilerThread)
public:
    const String& ServerURL() const { return FServerURL; }

protected:
    void Prepare() override;

private:
    bool TryServers();
    // Gives the next post what is left of the request's time; false once
    // nothing is.
    bool TimeLeft();
    bool PostToServer(const String& URL);
    // One post of Fields into a fresh reply; answers the parse.
    bool PostParse(TStrings* Fields, TXNetDataFiler* Reply);
    void ListLoaded();
    String FServerURL;
    UInt64 FDeadline = 0; // a tick of the time source
};

// "yyyy.mm.dd hh:nn" with the user's time separator.
String NetTimeStampText(TDateTime Value);
