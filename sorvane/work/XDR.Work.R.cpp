#include "sorvane/work/XDR.Work.R.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Streams.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "sorvane/input/XCore.Services.h"
#include "sorvane/input/XCore.Streams.Buffered.h"
#include "sorvane/work/XDR.Work.R.Files.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr Int64 CopyChunk = 1 << 20;

String OneComponent(String Text)
{
    for (Char& C : Text)
        if (C == u'/' || C == u'\0')
            C = u'_';
    return Text;
}

// Writes all of Data to Fd; 0 or errno (ENOSPC for a write that took
// nothing without saying why).
int WriteAll(int Fd, const Byte* Data, size_t Count)
{
    while (Count > 0) {
        errno = 0;
        const ssize_t N = ::write(Fd, Data, Count);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            return N < 0 && errno ? errno : ENOSPC;
        Data += N;
        Count -= size_t(N);
    }
    return 0;
}

// Copies the item's blocks into Fd; 0 or the errno of a failed write.
// Unreadable bytes are written as zeros, so the file has its full length.
int CopyBlocks(TXBlocks* Blocks, TStream* Source, int Fd, std::vector<Byte>& Buffer)
{
    for (Integer I = 0; I < Blocks->Count(); ++I) {
        const TXBlock B = Blocks->Items(I);
        Int64 Left = B.Length;
        Int64 At = B.Start;
        while (Left > 0) {
            const Int64 N = std::min(Left, CopyChunk);
            Int64 Got = 0;
            if (At >= 0 && Source->Seek(At, soBeginning) == At)
                Got = std::clamp<Int64>(Source->Read(Buffer.data(), N), 0, N);
            std::memset(Buffer.data() + Got, 0, size_t(N - Got));
            if (const int Error = WriteAll(Fd, Buffer.data(), size_t(N)))
                return Error;
            Left -= N;
            At += N;
        }
    }
    return 0;
}

// Reads stay quiet while the restore runs: a bad sector gives zeros and
// 44 in the record instead of raising (a device gone still raises).
class TQuietReads {
public:
    explicit TQuietReads(TStream* Stream)
        : Buffered(DynamicCast<TXCustomBufStream>(Stream))
    {
        if (Buffered) {
            Old = Buffered->RaiseReadErrors;
            Buffered->RaiseReadErrors = 0;
        }
    }
    ~TQuietReads()
    {
        if (Buffered)
            Buffered->RaiseReadErrors = Old;
    }
    TQuietReads(const TQuietReads&) = delete;
    TQuietReads& operator=(const TQuietReads&) = delete;

private:
    TXCustomBufStream* Buffered;
    Byte Old = 1;
};

// The source is read on a thread of its own while the files are written,
// when it is a buffered stream that does not already read ahead (it does
// so only while its windows come slowly: a card, a disk).
class TRestoreReadAhead {
public:
    TRestoreReadAhead(TStream* Stream, IXWorker* Worker)
    {
        auto* Buffered = DynamicCast<TXCustomBufStream>(Stream);
        if (!Buffered || Buffered->ReadingAhead())
            return;
        FStream = Buffered;
        FStream->StartReadAhead([Worker] { return IsAppTerminated() || (Worker && Worker->GetTerminated()); });
    }
    ~TRestoreReadAhead()
    {
        if (FStream)
            FStream->StopReadAhead();
    }
    TRestoreReadAhead(const TRestoreReadAhead&) = delete;
    TRestoreReadAhead& operator=(const TRestoreReadAhead&) = delete;

private:
    TXCustomBufStream* FStream = nullptr;
};

} // namespace

int MakeFolder(const String& Folder)
{
    const std::string Path = StringToUTF8(Folder);
    std::error_code Error;
    std::filesystem::create_directories(Path, Error);
    struct stat St { };
    if (::stat(Path.c_str(), &St) != 0)
        return Error ? Error.value() : errno;
    return S_ISDIR(St.st_mode) ? 0 : ENOTDIR;
}

String RestoreNameOf(const TXDRFileItem* Item, Integer Index)
{
    const String Name = OneComponent(Item->Name);
    if (Name.empty() || Name == u"." || Name == u"..")
        return Format(u"%.6d", { Index + 1 }) + OneComponent(Item->Extension);
    return Name;
}

void RestoreFiles(const String& TargetFolder, TXDRFileCollection* Files, TStream* Stream, IXWorker* Worker,
    TXDRRestoreCounts* Counts)
{
    TXDRRestoreCounts Local;
    TXDRRestoreCounts& Tally = Counts ? *Counts : Local;
    Tally = {};
    if (!Files || !Stream)
        return;
    // "Folder" and "Folder/" are the same folder: the names go inside it.
    const String Folder = IncludePathDelimiter(TargetFolder);
    if (const int Error = MakeFolder(Folder)) {
        SetXError(xecWriteFailed, Error, Folder, false);
        return;
    }
    TXDRNewFiles NewFiles(Folder);
    if (NewFiles.OpenError()) {
        SetXError(xecWriteFailed, NewFiles.OpenError(), Folder, false);
        return;
    }
    IPtr<IXProgress> Progress = Worker ? Worker->GetProgress() : nullptr;
    if (!Progress)
        Progress = IPtr<IXProgress>(EmptyProgress());
    TQuietReads Quiet(Stream);
    TRestoreReadAhead ReadAhead(Stream, Worker);
    auto Buffer = std::vector<Byte>(size_t(CopyChunk));
    TXErrorData FirstFailure;
    auto Fail = [&](int Error, const String& Path) {
        if (FirstFailure.Code == 0) {
            FirstFailure = TXErrorData::Create(xecWriteFailed, Error, Path);
            Tally.Reason = Error;
        }
    };

    Integer Count;
    {
        TMonitorLock Lock(Files);
        Count = Files->Count();
    }
    // The bar follows the files that are on disk under their names: an
    // item counts once its file is placed or has failed, an unchecked one
    // when it is passed.
    Integer Settled = 0;
    auto Absorb = [&](const TXDRSettledFiles& S) {
        Tally.Written += S.Placed;
        Tally.Failed += S.Failed;
        Tally.Shortened += S.Shortened;
        Tally.NotWritten.insert(Tally.NotWritten.end(), S.FailedNames.begin(), S.FailedNames.end());
        Settled += S.Placed + S.Failed;
        if (S.Error)
            Fail(S.Error, S.Path);
        Progress->SetPerMille(Cardinal(std::nearbyint(double(Settled) * 1000.0 / double(std::max<Integer>(Count, 1)))));
    };
    NewFiles.OnSettled = Absorb;
    std::string Temp;
    int Fd = -1;
    try {
        for (Integer I = 0; I < Count; ++I) {
            if (IsAppTerminated() || (Worker && Worker->GetTerminated()))
                break;
            TXDRFileItem* Item;
            {
                TMonitorLock Lock(Files);
                Item = I < Files->Count() ? Files->Items(I) : nullptr;
            }
            TXDRSettledFiles Step = NewFiles.TakeSettled();
            if (Item && Item->Selected) {
                const String Name = RestoreNameOf(Item, I);
                for (Integer B = 0; B < Item->Blocks()->Count(); ++B) {
                    const TXBlock Block = Item->Blocks()->Items(B);
                    Tally.Reached = std::max(Tally.Reached, Block.Start + std::max<Int64>(Block.Length, 0));
                }
                Fd = NewFiles.Create(Temp);
                int Error = Fd < 0 ? errno : CopyBlocks(Item->Blocks(), Stream, Fd, Buffer);
                if (Fd >= 0 && ::close(Fd) != 0 && !Error)
                    Error = errno;
                Fd = -1;
                if (Error) {
                    NewFiles.Discard(Temp);
                    ++Step.Failed;
                    Step.FailedNames.push_back(Name);
                    if (!Step.Error)
                        Step.Error = Error, Step.Path = Folder + Name;
                } else {
                    NewFiles.Add(std::move(Temp), Name, Item->Blocks()->Size());
                }
                Temp.clear();
            } else {
                ++Settled;
            }
            Absorb(Step);
        }
    } catch (...) {
        // A device gone raises: the files written whole before it still
        // take their names, the one cut short goes.
        if (Fd >= 0)
            ::close(Fd);
        NewFiles.Discard(Temp);
        NewFiles.Finish();
        Absorb(NewFiles.TakeSettled());
        throw;
    }
    // The batch being committed counts before the last one is handed over.
    NewFiles.Wait();
    Absorb(NewFiles.TakeSettled());
    NewFiles.Finish();
    Absorb(NewFiles.TakeSettled());
    if (FirstFailure.Code != 0)
        SetXError(FirstFailure.Code, FirstFailure.SubCode, FirstFailure.Text, false);
}
