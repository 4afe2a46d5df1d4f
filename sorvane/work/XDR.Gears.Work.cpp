// The work data, the generic worker thread and gear, the thread base of
// the recovery program, its worker gear and the work commands. The scan
// threads are in XDR.Gears.Work.Scan.cpp.
#include "sorvane/work/XDR.Gears.Work.h"
#include "platform/rtl/MemoryRelease.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Verify.h"
#include "framework/core/XCode.Trek.h"
#include "sorvane/input/XCore.Services.h"
#include <system_error>

// The recovery program's shared work data and its threading layer live here. TXDRData owns the
// image and disk readers, the FAT disk, the used blocks and the extension list; a single TXDRData
// is reached by both the gear and the thread it runs. TXWorkerThread keeps a counted worker
// reference under a lock and subscribes to its termination notice, so ending the operation ends
// the thread, and ending the thread terminates the worker. TXThreadWorkerGear runs one thread at a
// time and learns of its end through a shared link that its destruction clears. A work command's
// Execute resets the worker, copies the extensions, prepares the data and starts the thread its
// CreateThread makes; TXCustomDRThread opens that thread's source and turns its error record into
// the worker's result.
X_REGISTER_CLASS(TXDRData)
X_REGISTER_CLASS(TXCustomDRThread)
X_REGISTER_CLASS(TXDRWorkerGear)
X_REGISTER_CLASS(TXDRWorkCommand)
X_REGISTER_CLASS(TXDRDiskWorkCommand)
X_REGISTER_CLASS(TXDRDiskDeepScanWorkCommand)
X_REGISTER_CLASS(TXDRDiskImageDeepScanWorkCommand)

// ---- TXDRThreadErrorRecord ----

TXDRThreadErrorRecord::TXDRThreadErrorRecord()
    : FThreadID(GetCurrentThreadId())
{
    // Registers this thread for error recording; cancel and device-gone are placed in the raise
    // set.
    AddXErrorThread(FThreadID);
    ClearXError();
    TXErrorData CodeSets;
    CodeSets.RaiseSet = XErrorCodeBit(xecCancelled) | XErrorCodeBit(xecDeviceGone);
    SetXErrorCodeSets(CodeSets);
}

TXDRThreadErrorRecord::~TXDRThreadErrorRecord()
{
    // Living as a local in Execute, the record unregisters the thread when Execute returns, on any
    // path.
    RemoveXErrorThread(FThreadID);
}

// ---- TXDRData ----

void TXDRData::Create()
{
    // Made first: the inherited construction clears the data.
    FExtensions = MakeOwned<TStringList>();
    // Kept sorted with duplicates ignored, so Find can search it by binary search and a repeated
    // extension is stored once.
    FExtensions->SetSorted(true);
    FExtensions->SetDuplicates(dupIgnore);
    FImageIO = MakeOwned<TXFileDiskIO>(nullptr);
    FDiskIO = MakeOwned<TXDiskIO>(nullptr);
    FFATDisk = MakeOwned<TXDRFATDisk>();
    FUsedBlocks = MakeOwned<TXBlocks>();
    inherited::Create();
}

void TXDRData::Clear()
{
    // Source points at one of the two readers, so it is cleared before they close.
    Source = nullptr;
    if (FImageIO)
        FImageIO->Close();
    if (FDiskIO)
        FDiskIO->Close();
    if (FFATDisk)
        FFATDisk->Clear();
}

// ---- TXWorkerThread<T> ----

template<class T>
void TXWorkerThread<T>::Create(TThreadNotifyEvent AOnTerminate, T* AData, IPtr<IXWorker> AWorker)
{
    // Created suspended; it runs only when StartThread calls Start.
    inherited::Create(true);
    FWorker = std::move(AWorker);
    Data = AData;
    SetOnTerminate(std::move(AOnTerminate));
    // Runs after FWorker and Data are set, so overrides can use them.
    InitThread();
    // Lets a terminated operation terminate this thread through OperationTerminatedReceived.
    if (FWorker)
        FWorker->Subscribe(TXOperationTerminatedAspect::StaticClass(), TerminatedHandler());
}

template<class T>
void TXWorkerThread<T>::BeforeDestruction()
{
    // Released before destruction so the worker keeps no handler into a freed thread.
    ReleaseWorker();
    inherited::BeforeDestruction();
}

template<class T>
IPtr<IXWorker> TXWorkerThread<T>::Worker() const
{
    std::lock_guard Guard(FWorkerLock);
    // Returns a counted reference: the worker stays alive for the caller even if ReleaseWorker
    // runs meanwhile.
    return FWorker;
}

template<class T>
void TXWorkerThread<T>::Unsubscribe(IXWorker* AWorker)
{
    AWorker->UnsubscribeMethod(TerminatedHandler());
}

template<class T>
void TXWorkerThread<T>::ReleaseWorker()
{
    IPtr<IXWorker> Released;
    {
        std::lock_guard Guard(FWorkerLock);
        // Moved out under the lock but unsubscribed outside it, for the same reason TerminatedSet
        // gives.
        Released = std::move(FWorker);
    }
    if (Released)
        Unsubscribe(Released.Get());
}

template<class T>
void TXWorkerThread<T>::TerminatedSet()
{
    inherited::TerminatedSet();
    // Not under the lock: the worker's list may be busy with a broadcast
    // on the thread, which can itself ask to terminate.
    IPtr<IXWorker> W = Worker();
    if (!W)
        return;
    // Dropping the handler first keeps this thread from receiving its own termination back. A
    // worker not yet terminated then ends with the error data it already holds.
    W->UnsubscribeMethod(TerminatedHandler());
    if (!W->GetTerminated()) {
        TXErrorData Result;
        W->GetErrorData(Result);
        W->Terminate(Result);
    }
}

template<class T>
void TXWorkerThread<T>::OperationTerminatedReceived(IXNotification*)
{
    // A second termination notice finds the thread terminated already and does nothing.
    if (!Terminated())
        Terminate();
}

// ---- TXThreadWorkerGear<T> ----

template<class T>
void TXThreadWorkerGear<T>::Create(IPtr<IInterface> AHost, const String& AName)
{
    // End handlers capture this shared pointer, not the gear; BeforeDestruction sets it to null,
    // so a late thread end finds no gear.
    FLink = std::make_shared<TXThreadWorkerGear*>(this);
    FData = MakeOwned<T>();
    inherited::Create(AHost, AName);
}

template<class T>
void TXThreadWorkerGear<T>::BeforeDestruction()
{
    if (FLink)
        *FLink = nullptr;
    DetachWorker();
    // FThread is cleared first, so ThreadTerminated no longer matches the stopping thread.
    if (TXWorkerThread<T>* Running = std::exchange(FThread, nullptr)) {
        // The thread object lives until its end handler has run, which
        // happens on this thread: taking its signal here is safe.
        std::shared_ptr<TThreadEnd> End = Running->EndSignal();
        if (IXWorker* W = Worker(); W && !W->GetTerminated())
            W->Cancel();
        Running->Terminate();
        // The gear's destruction blocks here until the thread has ended, after the worker is
        // cancelled and the thread is told to stop.
        End->WaitFor();
    }
    inherited::BeforeDestruction();
}

template<class T>
TThreadNotifyEvent TXThreadWorkerGear<T>::TerminateHandler()
{
    return [Link = FLink](TObject* Sender) {
        if (TXThreadWorkerGear* Gear = *Link)
            Gear->ThreadTerminated(Sender);
    };
}

template<class T>
void TXThreadWorkerGear<T>::StartThread(TXWorkerThread<T>* AThread)
{
    // A second thread while one runs is refused.
    X_VERIFY(AThread && !FThread, "one worker thread at a time");
    FThread = AThread;
    try {
        AThread->Start();
    } catch (const std::system_error&) { // no thread could be made
        // A thread that never started cannot free itself on termination, so it is freed here and
        // the error is rethrown.
        FThread = nullptr;
        AThread->Free();
        throw;
    }
}

template<class T>
void TXThreadWorkerGear<T>::ThreadTerminated(TObject* Sender)
{
    // FThread is cleared only when the ending thread is the one the gear is running.
    if (Sender == FThread)
        FThread = nullptr;
    auto* Ended = DynamicCast<TXWorkerThread<T>>(Sender);
    // A silent thread, as when the application closes, sends no end notice.
    if (Ended && Ended->Silent)
        return;
    // Held: a subscriber may free the gear during the broadcast.
    IPtr<IXWorker> W(Worker());
    if (!W)
        return;
    TXErrorData Result;
    W->GetErrorData(Result);
    W->Broadcast(NewNotification(New<TXOperationThreadTerminatedAspect>(W->GetName(), Result)).Get());
}

// These instantiate the template members defined here for TXDRData.
template class TXWorkerThread<TXDRData>;
template class TXThreadWorkerGear<TXDRData>;

// ---- TXCustomDRThread ----

void TXCustomDRThread::InitThread()
{
    inherited::InitThread();
    // The thread object frees itself after it ends; the gear holds only a raw pointer, which
    // ThreadTerminated clears.
    SetFreeOnTerminate(true);
}

bool TXCustomDRThread::OpenSource()
{
    ClearXError();
    TXDRData* D = Data;
    bool Ok;
    // Without a source of its own, the thread reads what was left open and needs a stream there;
    // otherwise MissingSourceCode is recorded.
    if (!HasSource) {
        Ok = D->Source && D->Source->Stream();
        if (!Ok)
            SetXError(MissingSourceCode(), 0, ImageFileName, false);
    } else {
        const String Name = DeviceName.empty() ? ImageFileName : DeviceName;
        Ok = XGuarded(xecOpenFailed, false, [&] {
            // Any previous source is closed before the new one opens.
            if (D->Source)
                D->Source->Close();
            if (!DeviceName.empty()) {
                D->Source = D->DiskIO();
                if (!D->DiskIO()->Open(DeviceName, xofRead))
                    return false;
                if (DeviceSize != 0) {
                    // A nonzero DeviceSize replaces the size the device reports, both in Info and
                    // in the stream.
                    D->DiskIO()->Info.DiskSize = DeviceSize;
                    D->DiskIO()->Stream()->SetSize(DeviceSize);
                }
                // The error is recorded, but AcceptSource still decides the result; the recorded
                // code ends the worker below.
                if (D->DiskIO()->Info.DiskSize == 0)
                    SetXError(xecDeviceGone, 0, DeviceName, false);
            } else {
                D->Source = D->ImageIO();
                if (!D->ImageIO()->Open(ImageFileName, xofRead))
                    return false;
            }
            return AcceptSource();
        });
        // An open that failed without saying why still fails the work.
        if (!Ok && GetXErrorCode() == 0)
            SetXError(xecOpenFailed, 0, Name, false);
        // Success also needs a stream.
        Ok = Ok && D->Source && D->Source->Stream();
    }
    if (Ok)
        if (auto* Disk = DynamicCast<TXBufDiskStream>(D->Source->Stream()))
            Disk->OnSlowRead = [this](TObject* Sender, Cardinal Ms) { ReportSlowRead(Sender, Ms); };
    // Any recorded code ends the worker with that error, even when Ok is true.
    if (GetXErrorCode() != 0)
        if (IPtr<IXWorker> W = Worker()) {
            const TXErrorData E = GetXErrorData();
            W->Terminate(TXErrorData::Create(E.Code, E.SubCode, E.Text));
        }
    return Ok;
}

void TXCustomDRThread::DetachSource()
{
    if (Data->Source)
        if (TXCustomBufStream* Stream = Data->Source->Stream()) {
            // Both hooks capture this thread; the stream stays in TXDRData after the thread is
            // freed.
            Stream->OnSlowRead = nullptr;
            Stream->OnFill = nullptr;
        }
}

void TXCustomDRThread::ReportSlowRead(TObject*, Cardinal Milliseconds)
{
    if (CodeTrekEnabled())
        CodeTrek()->Add(u"Timeout " + UIntToStr(Milliseconds));
    if (IsAppTerminated())
        return;
    if (IPtr<IXWorker> W = Worker())
        W->PostNotification(
            NewNotification(New<TXTimeElapsedTicks>(Integer(std::min<Cardinal>(Milliseconds, 0x7FFFFFFF)))).Get());
}

void TXCustomDRThread::NoteSourceEnd(Int64 Reached)
{
    TXCustomBufStream* Stream = Data->Source ? Data->Source->Stream() : nullptr;
    // Example: with a readable end of 60 MB, work that reached 80 MB is noted and work that
    // stopped at 50 MB is not.
    if (!Stream || !Stream->EndedEarly() || Reached <= Stream->ReadableEnd())
        return;
    // Only no error or a read-type error is replaced; other codes, such as a cancel or an open
    // failure, are kept.
    switch (GetXErrorCode()) {
    case xecNone:
    case xecDeviceReadEnd:
    case xecSeekFailed:
    case xecReadPastEnd:
    case xecReadFailed:
    case xecSourceEnded: {
        const TXErrorData E = SourceEndedError(Stream->ReadableEnd());
        SetXError(E.Code, E.SubCode, E.Text, false);
        break;
    }
    default: break;
    }
}

void TXCustomDRThread::FinishFromRecord()
{
    IPtr<IXWorker> W = Worker();
    if (!W)
        return;
    const TXErrorData E = GetXErrorData();
    switch (E.Code) {
    case xecNone:
    case xecDeviceReadEnd:
    case xecSeekFailed:
    case xecReadPastEnd:
    // These read codes end the work as a success with empty error data. xecSourceEnded is not
    // among them, so an early end is still reported.
    case xecReadFailed: W->Terminate(TXErrorData {}); break;
    default: W->Terminate(TXErrorData::Create(E.Code, E.SubCode, E.Text));
    }
}

// ---- TXDRWorkerGear ----

void TXDRWorkerGear::HandleMessage(IXCommand* Command)
{
    auto* Work = DynamicCast<TXDRWorkCommand>(InterfaceToObject(Command));
    if (!Work) {
        inherited::HandleMessage(Command);
        return;
    }
    // Held so the command outlives its own Execute.
    IPtr<IXCommand> Held(Command);
    Work->Execute();
    // The watch is on only when the command is a TXDRDiskDeepScanWorkCommand or derives from one.
    StallWatch = DynamicCast<TXDRDiskDeepScanWorkCommand>(Work) != nullptr;
}

void TXDRWorkerGear::BeforeDestruction()
{
    if (Engine && Engine->ViewGear)
        Engine->ViewGear->UnsubscribeMethod(TXNotificationHandler::Of<&TXDRWorkerGear::CancelReceived>(this));
    inherited::BeforeDestruction();
}

void TXDRWorkerGear::Assemble()
{
    inherited::Assemble();
    if (FAssembled)
        return;
    // Assemble can run again; the subscriptions are made only the first time.
    FAssembled = true;
    Engine = DynamicCast<TXDREngine>(InterfaceToObject(GetHost()));
    if (Engine && Engine->ViewGear)
        Engine->ViewGear->Subscribe(TXActionCancelAspect::StaticClass(),
            TXNotificationHandler::Of<&TXDRWorkerGear::CancelReceived>(this));
    if (Engine && Engine->DataGear)
        Data()->FoundFiles = Engine->DataGear->FoundFiles();
    Subscribe(TXTimeElapsedTicks::StaticClass(), TXNotificationHandler::Of<&TXDRWorkerGear::TicksReceived>(this));
    Subscribe(TXOperationTerminatedAspect::StaticClass(),
        TXNotificationHandler::Of<&TXDRWorkerGear::OperationTerminated>(this));
}

// The cancel that the view gear's notice leaves in the engine's queue.
class TXDRCancelWorkCommand : public TXCommand {
    X_CLASS(TXDRCancelWorkCommand, TXCommand)
public:
    using inherited::Create;
    void Create(TXDRWorkerGear* AGear)
    {
        inherited::Create();
        Gear = AGear;
    }
    // Runs when the gear takes the message from its queue.
    void Execute() override { Gear->CancelWork(); }

    TXDRWorkerGear* Gear = nullptr; // not owned
};

X_REGISTER_CLASS(TXDRCancelWorkCommand)

void TXDRWorkerGear::CancelReceived(IXNotification* Notification)
{
    if (!Notification || !DynamicCast<TXActionCancelAspect>(Notification->GetAspect()))
        return;
    IPtr<IXCommand> Cancel(New<TXDRCancelWorkCommand>(this));
    // Queued instead of run here, so it takes its turn with work commands already posted.
    PostGearMessage(Cancel.Get());
}

void TXDRWorkerGear::CancelWork()
{
    IXWorker* W = Worker();
    if (!W)
        return;
    StallWatch = false;
    // A worker that has finished keeps its result.
    if (!W->GetTerminated())
        W->Cancel();
    // FThread is null when no thread is running.
    if (FThread)
        FThread->Terminate();
}

void TXDRWorkerGear::TicksReceived(IXNotification* Notification)
{
    auto* Ticks = Notification ? DynamicCast<TXTimeElapsedTicks>(Notification->GetAspect()) : nullptr;
    if (!Ticks)
        return;
    IXWorker* W = Worker();
    // The watch acts once per operation. The engine has no stall question
    // to ask yet, so a stall only ends the watch.
    if (StallWatch && W && !W->GetTerminated() && Ticks->Ticks > xStallMs)
        StallWatch = false;
}

void TXDRWorkerGear::OperationTerminated(IXNotification*)
{
    StallWatch = false;
}

// ---- work commands ----

void ClearFoundFiles(TXDRData* Data)
{
    TXDRFileCollection* Files = Data->FoundFiles;
    // Without a collection, nothing is cleared.
    if (!Files)
        return;
    bool Dropped = false;
    {
        TMonitorLock Lock(Files);
        Dropped = Files->Count() > 0;
        Files->Clear();
    }
    // The last scan's files were made on its worker thread: their pages go
    // back now, or the next scan's files would join them in another arena.
    if (Dropped)
        ReleaseFreeMemory();
}

void TXDRWorkCommand::Create(TXDRWorkerGear* AGear, const String& ASource)
{
    inherited::Create();
    Gear = AGear;
    Source = ASource;
}

void TXDRWorkCommand::Execute()
{
    // A command arriving while a thread runs is dropped.
    if (!Gear || Gear->Thread())
        return;
    // What the last thread posted and the main thread has not seen yet goes
    // first: it may name found files that are about to be cleared. The
    // worker starts afresh here, so a cancel given as soon as the thread
    // runs is not undone by the thread.
    Gear->ResetWorker();
    if (Gear->Engine && Gear->Engine->DataGear)
        Gear->Data()->Extensions()->Assign(Gear->Engine->DataGear->GetExtensions());
    PrepareData(Gear->Data());
    TXCustomDRThread* Thread = CreateThread();
    // A null thread starts nothing.
    if (Thread)
        Gear->StartThread(Thread);
}

void TXDRDiskWorkCommand::Create(TXDRWorkerGear* AGear, const String& ASource, Int64 ADiskSize)
{
    inherited::Create(AGear, ASource);
    DiskSize = ADiskSize;
}

TXCustomDRThread* TXDRDiskDeepScanWorkCommand::CreateThread()
{
    auto* Thread = NewThread<TXDRDeepScanThread>();
    Thread->DeviceName = Source;
    Thread->DeviceSize = DiskSize;
    Thread->ImageFileName.clear();
    // An empty Source leaves HasSource false: the thread reads the source the last scan left open.
    Thread->HasSource = !Source.empty();
    return Thread;
}

TXCustomDRThread* TXDRDiskImageDeepScanWorkCommand::CreateThread()
{
    auto* Thread = NewThread<TXDRDeepScanThread>();
    Thread->ImageFileName = Source;
    Thread->DeviceName.clear();
    Thread->DeviceSize = 0;
    Thread->HasSource = !Source.empty();
    return Thread;
}
