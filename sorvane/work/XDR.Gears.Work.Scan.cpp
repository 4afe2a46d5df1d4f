// The scan threads: the body every scan shares (the source, the found
// files kept and named, the end) and the deep scan's phases.
#include "sorvane/work/XDR.Gears.Work.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StrUtils.h"
#include "sorvane/input/XCore.Services.h"
#include "sorvane/carving/XDR.Work.F.FAT.h"
#include "sorvane/carving/XDR.Work.S.h"
#include "sorvane/work/XDR.Gears.Work.F.h"
#include <algorithm>
#include <cmath>
#include <limits>

// The scan runs on the worker thread. Execute subscribes the found-file handler, opens the source
// and runs the virtual DoScan, then detaches the source and ends the worker from the thread's
// error record; it skips that last step when the scan was cancelled or the application is closing.
// Found files arrive as notices in FoundFileReceived, which filters them by extension and copies
// them into the shared collection under its lock. FKeptBlocks maps a hash of each kept item's
// block list to its index in that collection, so a deleted entry whose blocks were already kept is
// dropped. The deep scan lists the FAT volume's files, then its lost files, then carves first the
// free space and then the range up to the end of the used blocks.
X_REGISTER_CLASS(TXCustomDRScanThread)
X_REGISTER_CLASS(TXDRDeepScanThread)

namespace {

// Mixes each block's start and then its length, in list order, so equal lists hash equal and an
// empty list hashes to 0. Different lists can still collide, which is why BlocksKept compares the
// lists themselves.
size_t HashOfBlocks(TXBlocks* Blocks)
{
    size_t H = 0;
    // Each step depends on the running H, so the same blocks in another order give another hash.
    auto Mix = [&H](UInt64 V) { H ^= std::hash<UInt64>()(V) + 0x9E3779B97F4A7C15ull + (H << 6) + (H >> 2); };
    for (Integer I = 0; I < Blocks->Count(); ++I) {
        Mix(UInt64(Blocks->Items(I).Start));
        Mix(UInt64(Blocks->Items(I).Length));
    }
    return H;
}


} // namespace

// ---- TXCustomDRScanThread ----

void TXCustomDRScanThread::InitThread()
{
    inherited::InitThread();
    // Made before AfterConstruction runs, which then links it to the worker.
    FSearch = MakeOwned<TXSearch>(nullptr);
}

void TXCustomDRScanThread::AfterConstruction()
{
    inherited::AfterConstruction();
    FSearch->Worker = Worker();
}

void TXCustomDRScanThread::Unsubscribe(IXWorker* AWorker)
{
    inherited::Unsubscribe(AWorker);
    AWorker->UnsubscribeMethod(FoundHandler());
    // The search loses its worker so it no longer reports through an operation this thread has
    // left.
    if (FSearch)
        FSearch->Worker = nullptr;
}

bool TXCustomDRScanThread::AcceptSource()
{
    // What a restore that opens the device again must find there.
    Data->ScannedDevice = DeviceName;
    // -1 and 0 stand for "no device" when the source is not a buffered disk stream.
    Data->ScannedSize = -1;
    Data->ScannedSerial = 0;
    if (!DeviceName.empty())
        if (auto* Disk = DynamicCast<TXBufDiskStream>(Data->DiskIO()->Stream())) {
            Data->ScannedSize = Disk->Device()->Size();
            Data->ScannedSerial = Data->DiskIO()->Info.VolumeSerial;
        }
    return true;
}

bool TXCustomDRScanThread::Stopped()
{
    if (IsAppTerminated())
        return true;
    IPtr<IXWorker> W = Worker();
    // A released worker counts as a stop.
    return !W || W->GetTerminated();
}

void TXCustomDRScanThread::Execute()
{
    TXDRThreadErrorRecord Record;
    IPtr<IXWorker> W = Worker();
    if (!W)
        return;
    const TDateTime Start = Now();
    // Holds the start time until the scan ends, then the duration.
    Data->Elapsed = Start;
    ClearXError();
    OperationName = u"Scan";
    W->SetName(OperationName);
    FoundCount = 0;
    FKeptBlocks.clear();
    // A failure that carries no code of its own (out of memory, say)
    // must not end the work as a success.
    XGuarded(xecUnspecified, false, [&] {
        // Subscribed inside the guard, so a failure here is recorded like any other scan error.
        W->Subscribe(TXDRFoundFileAspect::StaticClass(), FoundHandler());
        if (OpenSource())
            DoScan();
    });
    Data->Elapsed = Now() - Start;
    DetachSource();
    if (IsAppTerminated()) {
        // The application is closing: nobody waits for the end notice.
        Silent = true;
        ReleaseWorker();
        return;
    }
    W->UnsubscribeMethod(FoundHandler());
    W->SetName(OperationName);
    // A cancelled scan skips the source-end check and the finish step.
    if (!W->GetCancelled()) {
        // A source that ended before its size ends the scan there with
        // what it found, as a read failure that says how far it read.
        NoteSourceEnd(std::numeric_limits<Int64>::max());
        FinishFromRecord();
    }
    ReleaseWorker();
}

bool TXCustomDRScanThread::BlocksKept(TXDRFileCollection* Files, TXBlocks* Blocks)
{
    TOwnedPtr<TXBlocksComparer> Comparer(New<TXBlocksComparer>());
    auto [First, Last] = FKeptBlocks.equal_range(HashOfBlocks(Blocks));
    for (auto It = First; It != Last; ++It)
        if (It->second < Files->Count() && Comparer->Compare(Files->Items(It->second)->Blocks(), Blocks) == 0)
            return true;
    return false;
}

void TXCustomDRScanThread::FoundFileReceived(IXNotification* Notification)
{
    auto* Aspect = DynamicCast<TXDRFoundFileAspect>(Notification->GetAspect());
    TXDRFileItem* Found = Aspect ? Aspect->Item() : nullptr;
    TXDRFileCollection* Files = Data->FoundFiles;
    // Without a collection, or with an empty block list, the notice is ignored.
    if (!Found || !Files || Found->Blocks()->Size() == 0)
        return;
    Integer Index;
    // The lowercased extension must be in the sorted Extensions list; any other file is not kept.
    if (!Data->Extensions()->Find(LowerCase(Found->Extension), Index))
        return;
    TXDRFileItem* Item;
    {
        // The main thread reads items while this adds: both hold the lock.
        TMonitorLock Lock(Files);
        // Only deleted entries are deduplicated; a live entry is added even when its blocks match
        // a kept one.
        if (IsDeletedEntry(Found->Status) && BlocksKept(Files, Found->Blocks()))
            return;
        Item = Files->Add();
        Item->Assign(Found);
        if (Item->Name.empty()) {
            ++FoundCount;
            // The counter gives the name, padded to six digits: the seventh nameless file becomes
            // "000007" followed by its Extension as it stands.
            Item->Name = Format(u"%.6d", { FoundCount }) + Item->Extension;
        }
        // Count() - 1 is the new item's index, recorded while the lock is still held.
        FKeptBlocks.emplace(HashOfBlocks(Item->Blocks()), Files->Count() - 1);
    }
    if (IPtr<IXWorker> W = Worker())
        W->PostNotification(NewNotification(New<TXDRAddFileAspect>(Item)).Get());
}

// ---- TXDRDeepScanThread ----

void TXDRDeepScanThread::DoScan()
{
    OperationName = u"DeepScan";
    FoundCount = 0;
    IPtr<IXWorker> W = Worker();
    if (!W)
        return;
    TXCustomDiskIO* Source = Data->Source;
    TStream* Stream = Source->Stream();
    Search()->Stream = Stream;
    Data->UsedBlocks()->Clear();
    const Int64 Size = Stream->Size();
    IPtr<IXProgress> Progress = W->GetProgress();

    Data->MissingBytes = 0;
    // Not a FAT volume: the whole source is carved in one pass.
    if (!Data->FATDisk()->Open(Source)) {
        ScanRange(Size);
        return;
    }
    // A volume longer than its source: the image was cut short.
    Data->MissingBytes = std::max<Int64>(0, BootVolumeSize(Data->FATDisk()->FAT()->BootSector) - Size);
    if (Stopped())
        return;
    {
        // The progress weights are 35 for listing, 15 for lost files and 50 for carving.
        TXProgressScope Listing(Progress.Get(), 35);
        ListFATFiles(Data->FATDisk(), Data->UsedBlocks(), W.Get());
    }
    if (Stopped())
        return;
    {
        TXProgressScope Lost(Progress.Get(), 15);
        ListLostFiles(Data->FATDisk(), W.Get());
    }
    if (Stopped())
        return;
    TXProgressScope Carving(Progress.Get(), 50);
    // If listing found no used blocks, the whole source is carved once.
    if (Data->UsedBlocks()->Count() == 0) {
        ScanRange(Size);
        return;
    }
    if (Stopped())
        return;
    Data->UsedBlocks()->Pack();
    // Up to the end of the last used block: its last byte is scanned too.
    const TXBlock Last = Data->UsedBlocks()->Items(Data->UsedBlocks()->Count() - 1);
    // Example: a last block at 1000 with length 24 gives UsedEnd 1024.
    const Int64 UsedEnd = Last.Start + Last.Length;
    if (Stopped())
        return;
    {
        TXProgressScope Free(Progress.Get(), 50);
        // First pass: only the bytes outside the used blocks, up to the source size.
        ScanRange(Size);
    }
    if (Stopped())
        return;
    TXProgressScope Used(Progress.Get(), 50);
    // With the used list empty, the second pass carves 0..UsedEnd with nothing excluded.
    Data->UsedBlocks()->Clear();
    ScanRange(UsedEnd);
}

void TXDRDeepScanThread::ScanRange(Int64 End)
{
    // ScanEnd is the 100% mark for ReadProgress.
    ScanEnd = End;
    TXCustomBufStream* Stream = Data->Source->Stream();
    // Clears OnFill on every exit, including an exception out of ScanBlocks, so the stream never
    // calls this range's hook later.
    struct TDetach {
        TXCustomBufStream* S;
        ~TDetach() { S->OnFill = nullptr; }
    } Detach { Stream };
    // An empty range gets no progress hook, since ReadProgress would divide by ScanEnd.
    if (End > 0)
        Stream->OnFill = [this](TObject*, Int64 Start) { ReadProgress(Start); };
    else
        Stream->OnFill = nullptr;
    TOwnedPtr<TXBlocks> Blocks(New<TXBlocks>());
    if (Data->UsedBlocks()->Count() > 0)
        Blocks->Complement(Data->UsedBlocks(), End);
    else
        Blocks->Add(0, End);
    if (!Stopped())
        ScanBlocks(Search(), Stream, Blocks.get(), Data->FoundFiles);
}

void TXDRDeepScanThread::ReadProgress(Int64 Offset)
{
    XGuarded(xecNone, false, [&] {
        IPtr<IXWorker> W = Worker();
        if (!W || ScanEnd <= 0)
            return;
        // Example: offset 512 MB of a 1 GB ScanEnd gives 50; the clamp caps offsets past the end
        // at 100.
        const double Percent = std::nearbyint(double(Offset) * 100.0 / double(ScanEnd));
        W->GetProgress()->SetPercent(Byte(std::clamp(Percent, 0.0, 100.0)));
    });
    // Any error the guard recorded is checked after the guard, on the stream's read path.
    CheckXError();
}
