/*
 * Runs each network request as one pass on its worker thread. Execute reports the start on the
 * main thread, then runs Prepare, Transfer and Finish under one error guard, and Stopped passes
 * the result code and its text to the wrapper, its dialog and its done handler. The HTTP client's
 * work callbacks drive WorkBegin, Work and WorkEnd, which keep the byte counters, the status and
 * speed texts and the 0..1000 position that ShowProgress hands to the dialog. Every main-thread
 * call goes through Sync. The CGI thread replaces Prepare with posts to its server list within one
 * deadline, optionally followed by the size pass over the list it receives.
 */
#include "online/XNetE.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.Strings.Utils.h"
#include "framework/core/XSpark.Lg.h"
#include "online/XNet.h"
#include "online/XNetD.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeSave.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/Time.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <sys/statvfs.h>

X_REGISTER_CLASS(TXCustomNetThread)
X_REGISTER_CLASS(TXCustomNetFilerThread)
X_REGISTER_CLASS(TXSimpleNetFilerThread)
X_REGISTER_CLASS(TXSimpleTagCgiNetFilerThread)

namespace {

// These limits are atomic because the test setters and the network threads may use them from
// different threads; each getter makes a single load.
std::atomic<Integer> GReadTimeout { 30000 };
std::atomic<Int64> GMaxRequestBytes { XNetMaxRequestBytes };
std::atomic<Int64> GTransferTimeFloor { 10 * 60 * 1000 };
std::atomic<Integer> GRequestBudget { 60000 };
// The slowest line a download is still worth waiting for, in bytes a second.
constexpr Int64 SlowestLine = 16 * 1024;
// Room a download leaves on its disk.
constexpr Int64 DiskMargin = Int64(64) << 20;

// The main thread's error calls go to Thread's entry while it lives.
struct TErrorRedirect {
    // The redirection lasts exactly as long as this object, so the destructor ends it even when
    // the synchronized method throws; copying is deleted so it ends only once.
    explicit TErrorRedirect(TThreadID Thread) { RedirectMainXErrors(Thread); }
    ~TErrorRedirect() { EndMainXErrorRedirect(); }
    TErrorRedirect(const TErrorRedirect&) = delete;
    TErrorRedirect& operator=(const TErrorRedirect&) = delete;
};

// Bytes an unprivileged writer may still put in Folder; -1 unknown.
Int64 FolderFreeBytes(const String& Folder)
{
    struct statvfs Vfs { };
    if (::statvfs(StringToUTF8(Folder).c_str(), &Vfs) != 0)
        return -1;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize; for example,
    // 1000 blocks of 4096 bytes give 4096000 bytes.
    return Int64(Vfs.f_bavail) * Int64(Vfs.f_frsize);
}

// Records Code and ends the request.
void Abort(Integer Code, Integer SubCode = 0, const String& Text = {})
{
    // The code is recorded before it is raised; code after a call to Abort is not reached.
    SetXError(Code, SubCode, Text, false);
    RaiseXError();
}

}

Integer NetReadTimeout()
{
    return GReadTimeout.load();
}

void SetNetReadTimeoutForTesting(Integer Milliseconds)
{
    GReadTimeout = Milliseconds;
}

Int64 NetMaxRequestBytes()
{
    return GMaxRequestBytes.load();
}

void SetNetMaxRequestBytesForTesting(Int64 Bytes)
{
    GMaxRequestBytes = Bytes;
}

Int64 NetTransferTimeFloor()
{
    return GTransferTimeFloor.load();
}

void SetNetTransferTimeFloorForTesting(Int64 Milliseconds)
{
    GTransferTimeFloor = Milliseconds;
}

Int64 NetTransferTimeLimit(Int64 Bytes)
{
    // Negative byte counts count as zero, and the division is integral, so each full 16 KB adds
    // one second; for example, 1048576 bytes add 64000 ms to the 600000 ms floor.
    return NetTransferTimeFloor() + std::max<Int64>(Bytes, 0) / SlowestLine * 1000;
}

Integer NetRequestBudget()
{
    return GRequestBudget.load();
}

void SetNetRequestBudgetForTesting(Integer Milliseconds)
{
    GRequestBudget = Milliseconds;
}

UInt64 NetDeadlineAfter(Int64 Milliseconds)
{
    // A negative span counts as zero, so a deadline is never earlier than now.
    return TimeSource().TickCount() + UInt64(std::max<Int64>(Milliseconds, 0));
}

Int64 NetMillisecondsLeft(UInt64 Deadline)
{
    const UInt64 Now = TimeSource().TickCount();
    // The comparison comes before the subtraction because unsigned ticks would wrap below zero,
    // and the difference is capped so it fits the signed result.
    return Deadline <= Now ? 0 : Int64(std::min<UInt64>(Deadline - Now, UInt64(INT64_MAX)));
}

String NetTimeStampText(TDateTime Value)
{
    Word Y, M, D, H, N, S, MS;
    DecodeDateTime(Value, Y, M, D, H, N, S, MS);
    // The fields are zero-padded to fixed widths, so these texts sort as text in time order;
    // PostToServer relies on that when it compares them.
    return Format(u"%.4d.%.2d.%.2d %.2d%s%.2d",
        { Integer(Y), Integer(M), Integer(D), Integer(H), String(1, FormatSettings.TimeSeparator), Integer(N) });
}

// ---- TXCustomNetThread ----

void TXCustomNetThread::Create(bool CreateSuspended)
{
    FHttp.reset(new THttpClient());
    // Cancellation reaches the client through this pointer, so TerminatedSet on another thread can
    // break off a transfer that is under way; redirects stay off until Prepare or Transfer allows
    // them.
    FHttp->CancelFlag = &FCancelled;
    FHttp->ReadTimeout = NetReadTimeout();
    FHttp->HandleRedirects = false;
    FProxy.reset(New<TXProxySettings>());
    FKnownText = LgWord(2181092373u);
    FUnknownText = LgWord(2181089532u);
    FSpeedFormat = LgWord(2181039890u);
    FSummaryText = LgWord(2181100201u);
    FHours = LgWord(2197851724u);
    FMinutes = LgWord(2197867434u);
    FSeconds = LgWord(2197846259u);
    FDeterminate = true;
    inherited::Create(CreateSuspended);
}

TXCustomNetThread::~TXCustomNetThread() = default;

void TXCustomNetThread::TerminatedSet()
{
    // A thread that ends itself quietly finishes what it is doing.
    if (GetCurrentThreadId() != ThreadID())
        FCancelled = true;
}

void TXCustomNetThread::CancelCheck()
{
    if (!Terminated())
        return;
    // The connection is dropped before cancellation is recorded and raised, so a transfer that is
    // under way does not go on.
    FHttp->Disconnect();
    SetXErrorOnce(xecCancelled, 0, String(), false);
    RaiseXError();
}

void TXCustomNetThread::WatchTransfers()
{
    // This replaces the cancel-only handlers that Execute installs for the size pass, so bytes are
    // counted only from here on.
    FHttp->OnWorkBegin = [this](THttpWorkMode, Int64 Max) { WorkBegin(Max); };
    FHttp->OnWork = [this](THttpWorkMode, Int64 Position) { Work(Position); };
    FHttp->OnWorkEnd = [this](THttpWorkMode) { WorkEnd(); };
}

void TXCustomNetThread::SetClientHeaders()
{
    FHttp->Referer = XNetReferer;
    FHttp->UserAgent = XNetUserAgent;
}

void TXCustomNetThread::WorkBegin(Int64 Max)
{
    CancelCheck();
    // The announced length is added to the total only while the current file's size is -1, meaning
    // the size pass found none, so a size counted in Prepare is not counted twice.
    if (FFiler && FFiler->Files()->CurrentSize() == -1 && Max > 0)
        FExpected += Max;
    FCurrentMax = Max > 0 ? Max : 0;
    FCurrentPos = 0;
    FLastPos = 0;
    // When no total is known at all, the bar runs as a marquee and Work shows bytes only.
    if (FExpected == 0) {
        FProgressStyle = xnpMarquee;
        FDeterminate = false;
    }
}

void TXCustomNetThread::Work(Int64 Position)
{
    CancelCheck();
    const UInt64 Now = TimeSource().TickCount();
    // A second report within the same tick is skipped, which also keeps Elapsed from being zero
    // below; the skipped bytes are counted at the next report because Delta is measured from
    // FLastPos.
    if (Now == FLastTick)
        return;
    const UInt64 Elapsed = Now - FLastTick;
    const Int64 Delta = Position - FLastPos;
    FTransferred += Delta;
    FCurrentPos += Delta;
    FLastPos = Position;
    FLastTick = Now;
    // For example, 51200 bytes over 1000 ms give 51.2.
    double Speed = double(Delta) / double(Elapsed); // bytes a millisecond: about KB/s
    if (Speed <= 0)
        Speed = 7;
    Integer Percent = 0;
    if (FDeterminate) {
        // FCompleted holds the earlier files and Position the current one; for example, with
        // 1048576 expected, 0 completed, a Position of 524288 and a speed of 51.2, the time left
        // is 524288/1024/51.2 = 10 s and the percent is 50.
        const Int64 Remaining = FExpected - FCompleted - Position;
        const Int64 SecondsLeft = Int64(std::llround(double(Remaining) / 1024.0 / Speed));
        Percent = FExpected > 0 ? Integer(std::llround(double(FCompleted + Position) / double(FExpected) * 100)) : 0;
        FStatusText = Format(FKnownText,
            { FormatTimeSpan(FHours, FMinutes, FSeconds, SecondsLeft),
                FormatSizeKBMB(900, double(FCompleted + Position)), FormatSizeKBMB(900, double(FExpected)),
                IntToStr(Percent) + u"%" });
    } else if (FCurrentMax == 0) {
        FStatusText = Format(FUnknownText, { FormatSizeKBMB(900, double(FTransferred)) });
    } else {
        Percent = Integer(std::llround(double(FCurrentPos) / double(FCurrentMax) * 100));
    }
    // The percent is clamped to 0..100 and scaled to the bar's 0..1000, so 50 gives 500; when
    // there is no total and no current maximum, Percent stays 0.
    FPosition = std::clamp(Percent, 0, 100) * 10;
    FSpeedText = Format(FSpeedFormat, { Format(u"%0.2f", { Speed }) });
    // Progress goes to the main thread only when a dialog shows the request and the client is
    // still connected.
    if (FShowsProgress && FHttp->Connected())
        ShowProgress();
}

void TXCustomNetThread::WorkEnd()
{
    // Resetting FLastPos means the next file's Position deltas start from 0; only a reply length
    // above zero is added to the completed total.
    FLastPos = 0;
    if (FHttp->ContentLength() > 0)
        FCompleted += FHttp->ContentLength();
}

void TXCustomNetThread::Finish()
{
    FDone = true;
    // Elapsed is in whole seconds with a minimum of 1, so the speed division never divides by
    // zero; for example, 2500 ms gives 2 s.
    const Int64 Elapsed = std::max<Int64>(1, Int64(TimeSource().TickCount() - FStartTick) / 1000);
    const Int64 Summary = std::max(FExpected, FTransferred);
    FStatusText = Format(FSummaryText,
        { FormatSizeKBMB(900, double(Summary)), FormatTimeSpan(FHours, FMinutes, FSeconds, Elapsed) });
    // This is bytes per millisecond, as in Work; for example, 2097152 bytes over 2 s give
    // 2097152/2000, shown as 1048.58.
    FSpeedText = Format(FSpeedFormat, { Format(u"%0.2f", { double(Summary) / double(Elapsed * 1000) }) });
    FPosition = 1000;
    FProgressStyle = xnpNormal;
    if (FShowsProgress)
        ShowProgress();
}

void TXCustomNetThread::Sync(std::function<void()> Method, bool Always)
{
    // Once the thread is terminated, ordinary calls are dropped; the start and end reports pass
    // Always so the wrapper still hears of them.
    if (!Always && Terminated())
        return;
    const TThreadID Id = ThreadID();
    // The lambda captures the id rather than the thread for the redirect, because Method may free
    // the thread.
    Synchronize([Id, Method = std::move(Method)] {
        TErrorRedirect Redirect(Id);
        Method();
    });
}

void TXCustomNetThread::ShowProgress()
{
    Sync([this] {
        // FWrapper is read on the main thread each time, and nothing is shown without a visible
        // dialog.
        TXNetWrapper* W = FWrapper;
        if (!W || !W->DialogVisible())
            return;
        TXCustomNetDialog* D = W->Dialog();
        D->SetMarquee(FProgressStyle == xnpMarquee);
        D->SetStatusText(FStatusText);
        D->SetSpeedText(FSpeedText);
        D->SetPosition(FPosition);
    });
}

void TXCustomNetThread::ShowFileStarted(const String& FileName)
{
    Sync([this, FileName] {
        TXNetWrapper* W = FWrapper;
        if (W && W->DialogVisible())
            W->Dialog()->FileStarted(FileName);
    });
}

void TXCustomNetThread::ShowFileDone(const String& FileName)
{
    Sync([this, FileName] {
        TXNetWrapper* W = FWrapper;
        if (W && W->DialogVisible())
            W->Dialog()->FileDone(FileName);
    });
}

void TXCustomNetThread::Stopped()
{
    TXNetWrapper* W = FWrapper;
    if (!W)
        return; // the wrapper is going: it waits for this thread
    TXInternetDataFiler* Filer = FFiler;
    // The filer is detached from the thread before any call out of the report.
    FFiler = nullptr;
    // A changed server list replaces the contents of the target list, and the target is marked
    // changed.
    if (Filer && Filer->ServerListTarget && Filer->Servers()->Changed) {
        Filer->ServerListTarget->Clear();
        Filer->ServerListTarget->AppendFrom(Filer->Servers());
        Filer->ServerListTarget->Changed = true;
    }
    W->ResultCode = FResultCode;
    String Text;
    // xecNone marks success; cancellation and -1 (the quiet end) leave Text empty, so the dialog
    // gets no failure text; every other code picks a language text, and a write failure also
    // includes the recorded error text.
    switch (FResultCode) {
    case xecNone: FDone = true; break;
    case xecCancelled:
    case -1: break;
    case xecDownloadWrite: Text = Format(LgWord(2248159605u), { GetXErrorText() }); break;
    case 1010: Text = LgWord(2248180893u); break;
    case 1011:
    case xecServerFailed: Text = LgWord(2248202636u); break;
    default: Text = LgWord(2248175048u); break;
    }
    // An empty Text keeps the last progress status as it is.
    FStatusText = Text.empty() ? FStatusText : Text;
    // Each call may free the wrapper (and this thread with it).
    if (!W->CallOut([&] { W->IntCommand(nullptr, 0, xhtCustom, u"", xncStop, u"stop"); }))
        return;
    if (TXCustomNetDialog* D = W->Dialog()) {
        const bool Done = FDone;
        // When CallOut returns false, the wrapper is gone, so nothing after it may touch W or this
        // thread; for that reason Done is copied out first.
        if (!W->CallOut([&] { D->Done(Done, Text); }))
            return;
    }
    if (W->OnDone) {
        // The handler is copied before the call so the call does not depend on W's OnDone field
        // staying the same.
        const TXNetWrapperEvent Done = W->OnDone;
        W->CallOut([&] { Done(W, W); });
    }
}

// ---- TXCustomNetFilerThread ----

void TXCustomNetFilerThread::Execute()
{
    // The id is kept in a local because the last Sync may free this thread.
    const TThreadID Id = ThreadID();
    AddXErrorThread(Id);
    // Always is passed so that even a thread terminated before it starts reports its start, which
    // pairs it with the stop report.
    Sync(
        [this] {
            if (TXNetWrapper* W = FWrapper)
                W->CallOut([&] { W->IntCommand(nullptr, 0, xhtCustom, u"", xncStart, u"start"); });
        },
        true);
    ClearXError();
    // During the size pass, the work reports only check for cancellation; Transfer installs the
    // progress handlers.
    FHttp->OnWorkBegin = [this](THttpWorkMode, Int64) { CancelCheck(); };
    FHttp->OnWork = [this](THttpWorkMode, Int64) { CancelCheck(); };
    FProxy->ApplyTo(FHttp->Proxy);
    FStartTick = TimeSource().TickCount();
    // Each step is skipped once the thread is terminated, and an error raised in any step ends the
    // rest.
    XGuarded(xecNetworkFailed, false, [&] {
        if (!Terminated())
            Prepare();
        if (!Terminated())
            Transfer();
        if (!Terminated())
            Finish();
    });
    if (FCancelled && GetXErrorCode() == xecNetworkFailed)
        ClearXError(); // the broken-off transfer's own failure
    if (Terminated())
        SetXErrorOnce(xecCancelled, 0, String(), false);
    // Stopped turns this code into the text the user sees.
    FResultCode = GetXErrorCode();
    Sync([this] { Stopped(); }, true);
    // This thread may be being freed by now: only the id is left to use.
    RemoveXErrorThread(Id);
}

void TXCustomNetFilerThread::Prepare()
{
    TXNetFileCollection* Files = FFiler->Files();
    FHttp->HandleRedirects = false;
    for (Integer I = 0; I < Files->Count() && !Terminated(); ++I) {
        TXNetFileItem* Item = Files->Items(I);
        // ".cgi" URLs are not sized with HEAD.
        if (Item->URL.empty() || Item->URL.find(u".cgi") != String::npos)
            continue;
        try {
            FHttp->Head(Item->URL);
            Item->Size = FHttp->ContentLength();
            if (Item->Size > 0)
                FExpected += Item->Size;
        } catch (const EHttpSocketError& E) {
            // A socket error ends the whole request, while a protocol error or a limit error drops
            // only this file by clearing its URL, which Transfer then skips; only the protocol
            // error marks a server failure.
            Abort(xecNetworkFailed, E.ErrorCode);
        } catch (const EHttpProtocolError&) {
            Item->URL.clear(); // skipped
            FServerFailed = true;
        } catch (const EHttpLimitError&) {
            Item->URL.clear();
        }
    }
    bool AnyURL = false;
    Integer WithURL = 0;
    for (Integer I = 0; I < Files->Count(); ++I)
        if (!Files->Items(I)->URL.empty()) {
            AnyURL = true;
            ++WithURL;
        }
    if (!AnyURL && !Terminated())
        Abort(FServerFailed ? xecServerFailed : xecNetworkFailed);
    // Mode is 1 when every size is known, 2 for a single file whose size is unknown, and 3
    // otherwise; Transfer makes progress indeterminate in mode 3, and TransferToFile reports each
    // finished file only in mode 3.
    FFiler->Mode = Files->AllSizesKnown() ? 1 : WithURL == 1 ? 2 : 3;
    FHttp->HandleRedirects = true;
}

void TXCustomNetFilerThread::Send(TXNetFileItem* Item, TStream* Dest)
{
    if (Item->IsPost) {
        SetClientHeaders();
        FHttp->Post(Item->URL, Item->PostParams(), Dest);
    } else {
        FHttp->Get(Item->URL, Dest);
    }
}

void TXCustomNetFilerThread::TransferToMemory(TXNetFileItem* Item, Int64& MemoryUsed)
{
    // All memory transfers of one request share one cap; for example, a cap of 100 with 60 used
    // leaves 40 for the next reply, which also stays within XNetMaxReplyBytes.
    const Int64 Left = NetMaxRequestBytes() - MemoryUsed;
    if (Left <= 0)
        Abort(xecNetworkFailed);
    FHttp->MaxContentBytes = std::min(XNetMaxReplyBytes, Left);
    FHttp->TotalTimeout = NetTransferTimeLimit(FHttp->MaxContentBytes);
    Item->Content()->Clear();
    Send(Item, Item->Content());
    const Int64 Got = Item->Content()->Size();
    // A reply whose size differs from its announced length fails; a negative length, which means
    // none was announced, is not checked.
    if (FHttp->ContentLength() >= 0 && Got != FHttp->ContentLength())
        Abort(xecNetworkFailed);
    // The content is rewound so readers start at its first byte.
    Item->Content()->SetPosition(0);
    MemoryUsed += Got;
    Item->Done = true;
}

void TXCustomNetFilerThread::TransferToFile(TXNetFileItem* Item)
{
    ShowFileStarted(Item->FileName);
    const bool Ok = XGuarded(xecNone, false, [&] {
        const String Folder = ExcludeTrailingPathDelimiter(FilePathOf(Item->FileName));
        SafeForceDirectories(Folder);
        // A body beyond the size the server announced is not taken, nor one
        // past the request's cap or the disk's free room (a server that
        // announces nothing could send for ever).
        Int64 Cap = NetMaxRequestBytes();
        // For example, with a 500 MB request cap, a 10 MB announced size and 200 MB free, the cap
        // is min(500, 10, 200 - 64) = 10 MB; with 50 MB free it comes out below zero and the file
        // fails at once.
        if (Item->Size > 0)
            Cap = std::min(Cap, Item->Size);
        const Int64 Free = FolderFreeBytes(Folder);
        if (Free >= 0)
            Cap = std::min(Cap, Free - DiskMargin);
        // A false result from here becomes xecDownloadWrite below.
        if (Cap <= 0)
            return false;
        FHttp->MaxContentBytes = Cap;
        FHttp->TotalTimeout = NetTransferTimeLimit(Cap);
        // The stream is freed when the lambda ends, and without Commit the old file stays in
        // place.
        TOwnedPtr<TReplacementFileStream> File(New<TReplacementFileStream>(Item->FileName));
        Send(Item, File.get());
        // Complete: libcurl's success and every byte the reply announced.
        if (FHttp->ContentLength() >= 0 && File->Size() != FHttp->ContentLength())
            return false;
        File->Commit();
        return true;
    });
    if (!Ok) {
        // The old file stays; the temporary one went with the stream.
        SetXError(xecDownloadWrite, 0, Item->FileName, false);
        RaiseXError();
    }
    Item->Done = true;
    if (Item->Report && FFiler->Mode == 3)
        ShowFileDone(Item->FileName);
}

void TXCustomNetFilerThread::Transfer()
{
    // The CGI thread sets FDone when it has no list to download, so such a request transfers
    // nothing.
    if (Terminated() || FDone)
        return;
    FDeterminate = FFiler->Mode != 3;
    FProgressStyle = xnpNormal;
    // The clock restarts here, so Finish's summary times the transfer alone.
    FStartTick = TimeSource().TickCount();
    FHttp->HandleRedirects = true;
    FHttp->OnRedirect = nullptr;
    WatchTransfers();
    TXNetFileCollection* Files = FFiler->Files();
    Int64 MemoryUsed = 0;
    for (Integer I = 0; I < Files->Count() && !Terminated(); ++I) {
        TXNetFileItem* Item = Files->Items(I);
        if (Item->URL.empty())
            continue;
        // The memory option takes precedence over file names, and an item with neither is skipped.
        if (FFiler->HasOption(xnoMemory))
            TransferToMemory(Item, MemoryUsed);
        else if (!Item->FileName.empty())
            TransferToFile(Item);
    }
}

// ---- TXSimpleTagCgiNetFilerThread ----

void TXSimpleTagCgiNetFilerThread::Prepare()
{
    // Without the CGI option, this thread has nothing to post.
    if (!FFiler->HasOption(xnoCgi))
        Abort(xecUnspecified);
    FFiler->Mode = 2;
    FProgressStyle = xnpMarquee;
    FStartTick = TimeSource().TickCount();
    // One deadline covers the connection check, every server, the list refresh and the second
    // attempt.
    FDeadline = NetDeadlineAfter(NetRequestBudget());
    FServerFailed = false;
    if (FFiler->CheckConnection && !CheckInternetConnection(FProxy.get(), { &FCancelled, FDeadline })) {
        if (!Terminated())
            Abort(xecNetworkFailed);
        return;
    }
    WatchTransfers();
    FHttp->HandleRedirects = false;
    // The list is first tried as it stands; if that fails, then after a short pause it is
    // refreshed and tried once more, and a failed refresh ends the request.
    bool Ok = TryServers();
    if (!Ok && !Terminated()) {
        TimeSource().Sleep(200);
        if (!RefreshServerList(FProxy.get(), FFiler->Servers(), FFiler->RefreshParams(), { &FCancelled, FDeadline }))
            Abort(FServerFailed ? xecServerFailed : xecNetworkFailed);
        Ok = TryServers();
    }
    if (!Ok) {
        // The result is what the last attempt left, unless a server said
        // it failed and the others could not be reached.
        if (FServerFailed && GetXErrorCode() == xecNetworkFailed)
            Abort(xecServerFailed);
        return;
    }
    // The files of a list have time limits of their own, and their own
    // failures.
    FHttp->ReadTimeout = NetReadTimeout();
    // TimeLeft set per-post limits for the CGI posts; they are reset here, so the size pass over
    // the list uses the plain read time-out.
    FHttp->TotalTimeout = 0;
    FServerFailed = false;
    if (FFiler->HasOption(xnoDownloadList))
        TXCustomNetFilerThread::Prepare();
    else
        FDone = true;
}

bool TXSimpleTagCgiNetFilerThread::TryServers()
{
    TXServers* Servers = FFiler->Servers();
    for (Integer I = 0; I < Servers->Count() && !Terminated(); ++I) {
        // The deadline is checked before each server, so a list of any length stops at it with a
        // time-out error.
        if (!TimeLeft()) {
            SetXError(xecNetworkFailed, ETIMEDOUT, String(), false);
            return false;
        }
        if (PostToServer(Servers->Items(I)->GetURL()))
            return true;
    }
    return false;
}

bool TXSimpleTagCgiNetFilerThread::TimeLeft()
{
    const Int64 Left = NetMillisecondsLeft(FDeadline);
    if (Left <= 0)
        return false;
    // For example, with 12000 ms left, the read time-out becomes min(30000, 12000) = 12000 and the
    // total limit 12000.
    FHttp->ReadTimeout = Integer(std::min<Int64>(NetReadTimeout(), Left));
    FHttp->TotalTimeout = Left;
    return true;
}

bool TXSimpleTagCgiNetFilerThread::PostParse(TStrings* Fields, TXNetDataFiler* Reply)
{
    SetClientHeaders();
    FHttp->HandleRedirects = false;
    FHttp->MaxContentBytes = XNetMaxReplyBytes;
    if (!TimeLeft())
        Abort(xecNetworkFailed, ETIMEDOUT);
    FHttp->Post(FServerURL + FFiler->CgiPath, Fields, Reply->Response());
    const bool Parsed = Reply->Parse();
    // A server status of 3 marks a server failure, which is reported when no other server serves
    // the request.
    if (Reply->Status() == 3)
        FServerFailed = true;
    return Parsed;
}

bool TXSimpleTagCgiNetFilerThread::PostToServer(const String& URL)
{
    FServerURL = URL;
    FFiler->ServerURL = URL;
    ClearXError();
    bool Ok = XGuarded(xecNetworkFailed, false, [&] {
        if (FFiler->HasOption(xnoCheck)) {
            TOwnedPtr<TXNetDataFiler> Check(New<TXNetDataFiler>());
            // The check post must parse and answer status 1, or this server counts as not reached.
            if (!PostParse(FFiler->CheckParams(), Check.get()) || Check->Status() != 1) {
                SetXError(xecNetworkFailed, 0, String(), false);
                return false;
            }
            TOwnedPtr<TStringList> Lines(New<TStringList>());
            Lines->SetText(Trim(UTF8ToString(Check->Payload())));
            const String Stamp = NetTimeStampText(FFiler->TimeStamp);
            bool Newer = false;
            // Any line that compares at or after the filer's time stamp means there is newer data;
            // the comparison is on text, which works because the stamp's fields have fixed widths.
            for (Integer I = 0; I < Lines->Count() && !Newer; ++I)
                Newer = Lines->Strings(I) >= Stamp;
            if (!Newer) {
                // -1 is the quiet end: Stopped shows no failure for it, and PostToServer stops any
                // further server.
                SetXError(-1, 0, String(), false);
                return false;
            }
        }
        if (Terminated())
            return false;
        TOwnedPtr<TXNetDataFiler> Reply(New<TXNetDataFiler>());
        const bool Parsed = PostParse(FFiler->Params(), Reply.get());
        const Integer Code = GetXErrorCode();
        // A quiet end, a cancel or an unparsed reply means this server did not serve the request.
        if (Code == -1 || Code == xecCancelled || !Parsed)
            return false;
        if (FFiler->Reader() && FFiler->Target() &&
            !FilerLoadFromString(Reply->Payload(), FFiler->Reader()->ClassType(), FFiler->Target(), true, nullptr))
            return false;
        // The file list is cleared before ListLoaded, whose main-thread handler may fill it; an
        // empty list afterwards is a quiet end.
        FFiler->Files()->Clear();
        if (FFiler->HasOption(xnoDownloadList)) {
            ListLoaded();
            if (Terminated())
                return false;
            if (FFiler->Files()->Count() == 0) {
                SetXError(-1, 0, String(), false);
                return false;
            }
        }
        return true;
    });
    if (GetXErrorCode() == -1)
        Terminate(); // a quiet end: no further server
    return Ok;
}

void TXSimpleTagCgiNetFilerThread::ListLoaded()
{
    // The list-loaded handler runs on the main thread and is skipped once the thread is
    // terminated.
    Sync([this] {
        TXNetWrapper* W = FWrapper;
        if (W && W->OnListLoaded) {
            const TXNetWrapperEvent Loaded = W->OnListLoaded;
            W->CallOut([&] { Loaded(W, W); });
        }
    });
}
