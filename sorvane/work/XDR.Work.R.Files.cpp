#include "sorvane/work/XDR.Work.R.Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StrUtils.h"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <random>
#include <sys/file.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view TempPrefix = ".~sorvane-";
constexpr std::string_view TempSuffix = ".tmp";

// The shortest name limit we shorten to: room for a number and an
// extension beside a few letters of the name.
constexpr size_t MinNameBytes = 32;
// The temporaries one start looks at, whatever the folder holds.
constexpr size_t MaxLeftovers = 65536;

bool Digits(std::string_view S, size_t Max)
{
    return !S.empty() && S.size() <= Max &&
        std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

// A run's temporary number 0: never a file's, the file its lock is on.
std::string RunLockName(long Run)
{
    return std::string(TempPrefix) + std::to_string(Run) + "-0" + std::string(TempSuffix);
}

struct TRunLock {
    int Fd = -1; // open and locked
    int Error = 0; // EWOULDBLOCK: held by a run that goes on, or not ours to use
    bool Unlockable = false; // the file system takes no locks
};

// Locks a run's number 0, made when missing.
TRunLock LockRun(int Dir, long Run)
{
    TRunLock Out;
    const std::string Name = RunLockName(Run);
    const int Fd = ::openat(Dir, Name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (Fd < 0) {
        // Something else under the name (a link, a folder) makes the
        // number not ours to use; any other failure is the folder's (or
        // the process's) and says why.
        const int Error = errno;
        Out.Error = Error == ELOOP || Error == EISDIR ? EWOULDBLOCK : Error;
        return Out;
    }
    struct stat St { };
    if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
        ::close(Fd);
        Out.Error = EWOULDBLOCK;
        return Out;
    }
    if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        const int Error = errno;
        ::close(Fd);
        Out.Error = Error == EWOULDBLOCK || Error == EINTR ? EWOULDBLOCK : Error;
        Out.Unlockable = Out.Error != EWOULDBLOCK;
        return Out;
    }
    // A run that ended (or a restore clearing it) may have removed the
    // name between open and lock: the lock counts on the file the name
    // gives only.
    struct stat Now { };
    if (::fstatat(Dir, Name.c_str(), &Now, AT_SYMLINK_NOFOLLOW) != 0 || Now.st_ino != St.st_ino ||
        Now.st_dev != St.st_dev) {
        ::close(Fd);
        Out.Error = EWOULDBLOCK;
        return Out;
    }
    Out.Fd = Fd;
    return Out;
}

// The name goes while the lock is held, so whoever takes the lock next
// finds the name gone or another file under it.
void ReleaseRun(int Dir, long Run, int Fd)
{
    ::unlinkat(Dir, RunLockName(Run).c_str(), 0);
    if (Fd >= 0)
        ::close(Fd);
}

// Base + Number + Ext in at most Limit bytes: Base cut at a character's
// start, the extension kept unless it leaves no room for the name.
std::string FittedName(std::string Base, const std::string& Number, std::string Ext, size_t Limit, bool& Cut)
{
    Cut = Base.size() + Number.size() + Ext.size() > Limit;
    if (!Cut)
        return Base + Number + Ext;
    if (Ext.size() + Number.size() > Limit / 2) {
        Base += Ext;
        Ext.clear();
    }
    size_t Room = Limit - Number.size() - Ext.size();
    while (Room > 0 && (static_cast<unsigned char>(Base[Room]) & 0xC0) == 0x80)
        --Room;
    Base.resize(Room);
    return Base + Number + Ext;
}

} // namespace

bool TXDRNewFiles::IsTemporaryName(std::string_view Name, long* Run)
{
    if (Name.size() <= TempPrefix.size() + TempSuffix.size() || Name.substr(0, TempPrefix.size()) != TempPrefix ||
        Name.substr(Name.size() - TempSuffix.size()) != TempSuffix)
        return false;
    Name = Name.substr(TempPrefix.size(), Name.size() - TempPrefix.size() - TempSuffix.size());
    const size_t Dash = Name.find('-');
    if (Dash == std::string_view::npos || !Digits(Name.substr(0, Dash), 9) || !Digits(Name.substr(Dash + 1), 20))
        return false;
    if (Run)
        *Run = std::strtol(std::string(Name.substr(0, Dash)).c_str(), nullptr, 10);
    return true;
}

TXDRNewFiles::TNamingCalls TXDRNewFiles::NamingCalls;

TXDRNewFiles::TXDRNewFiles(const String& Folder)
    : FFolder(Folder)
{
    FDir = ::open(StringToUTF8(Folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FDir < 0) {
        FOpenError = errno;
        return;
    }
    const long NameMax = ::fpathconf(FDir, _PC_NAME_MAX);
    FNameMax = NameMax > 0 ? size_t(std::clamp<long>(NameMax, MinNameBytes, 4096)) : 255;
    if (!ClaimRun()) {
        ::close(FDir);
        FDir = -1;
        return;
    }
    RemoveLeftovers();
    // Started here, so a thread that cannot be made raises before any
    // file is written, never leaves a batch waiting.
    try {
        FThread = std::thread([this] { Run(); });
    } catch (...) {
        ReleaseRun(FDir, FRun, FRunLock);
        ::close(FDir);
        throw;
    }
}

TXDRNewFiles::~TXDRNewFiles()
{
    {
        std::unique_lock Guard(FLock);
        FIdle.wait(Guard, [&] { return !FBusy; });
        FStopping = true;
    }
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
    for (const TPending& F : FOpen.Files)
        Discard(F.Temp);
    if (FDir >= 0) {
        ReleaseRun(FDir, FRun, FRunLock);
        ::close(FDir);
    }
}

// Our PID first, so a run is easy to tell in a listing; another number
// when a run elsewhere (another PID namespace, another machine, another
// restore of ours) holds that one.
bool TXDRNewFiles::ClaimRun()
{
    std::mt19937 Random(std::random_device {}());
    std::uniform_int_distribution<long> AnyRun(1, 999999999);
    int Error = 0;
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        const long Run = Attempt == 0 ? long(::getpid()) % 1000000000 : AnyRun(Random);
        const TRunLock Lock = LockRun(FDir, Run);
        if (Lock.Fd >= 0 || Lock.Unlockable) {
            FRun = Run;
            FRunLock = Lock.Fd;
            FLocking = !Lock.Unlockable;
            return true;
        }
        // Held by a run that goes on: another number. Anything else (a
        // read-only folder, no right to write) no number mends.
        if (Lock.Error != EWOULDBLOCK) {
            Error = Lock.Error;
            break;
        }
    }
    FOpenError = Error ? Error : EEXIST;
    return false;
}

// A restore ended by a crash, a kill or a cut cable leaves the temporary
// files of its last batch: whole or not, none was counted, so they go.
// Only plain files of our exact name form, and only of runs whose lock we
// can take ourselves; a run whose lock is held may be writing them now.
void TXDRNewFiles::RemoveLeftovers()
{
    const int Fd = ::dup(FDir);
    DIR* Dir = Fd >= 0 ? ::fdopendir(Fd) : nullptr;
    if (!Dir) {
        if (Fd >= 0)
            ::close(Fd);
        return;
    }
    std::map<long, std::vector<std::string>> Runs;
    size_t Listed = 0;
    while (const dirent* Entry = ::readdir(Dir)) {
        long Run = 0;
        // A bound on what one listing costs: a folder of a million planted
        // names is cleared a part at each restore.
        if (IsTemporaryName(Entry->d_name, &Run) && Listed++ < MaxLeftovers)
            Runs[Run].push_back(Entry->d_name);
    }
    ::closedir(Dir);
    bool Removed = false;
    for (const auto& [Run, Names] : Runs) {
        // Without locks nothing tells a live run from a dead one, ours
        // included (our number is only our pid, which a run on another
        // host or in another pid namespace may share): the files stay.
        if (!FLocking)
            continue;
        TRunLock Lock;
        if (Run != FRun) {
            Lock = LockRun(FDir, Run);
            if (Lock.Fd < 0)
                continue;
        }
        const std::string Own = RunLockName(Run);
        for (const std::string& Name : Names) {
            struct stat St { };
            if (Name != Own && ::fstatat(FDir, Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(St.st_mode))
                Removed |= ::unlinkat(FDir, Name.c_str(), 0) == 0;
        }
        if (Run != FRun) {
            ReleaseRun(FDir, Run, Lock.Fd);
            Removed = true;
        }
    }
    if (Removed)
        ::fsync(FDir);
}

int TXDRNewFiles::Create(std::string& Temp)
{
    if (FDir < 0) {
        errno = FOpenError;
        return -1;
    }
    for (int Attempt = 0;; ++Attempt) {
        Temp = std::string(TempPrefix) + std::to_string(FRun) + "-" + std::to_string(FNext++) + std::string(TempSuffix);
        const int Fd = ::openat(FDir, Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (Fd >= 0 || errno != EEXIST || Attempt >= 100) {
            if (Fd < 0)
                Temp.clear();
            return Fd;
        }
    }
}

void TXDRNewFiles::Discard(const std::string& Temp)
{
    if (FDir >= 0 && !Temp.empty())
        ::unlinkat(FDir, Temp.c_str(), 0);
}

void TXDRNewFiles::Add(std::string Temp, const String& Name, Int64 Bytes)
{
    FOpen.Files.push_back({ std::move(Temp), Name });
    FOpen.Bytes += Bytes;
    const bool Due = FOpen.Files.size() >= MinBatchFiles || FOpen.Bytes >= MinBatchBytes;
    const bool Full = FOpen.Files.size() >= MaxBatchFiles || FOpen.Bytes >= MaxBatchBytes;
    if (!Due)
        return;
    std::unique_lock Guard(FLock);
    if (FBusy && !Full)
        return;
    WaitIdle(Guard);
    Hand(Guard);
}

void TXDRNewFiles::Wait()
{
    std::unique_lock Guard(FLock);
    WaitIdle(Guard);
}

void TXDRNewFiles::Finish()
{
    std::unique_lock Guard(FLock);
    WaitIdle(Guard);
    if (!FOpen.Files.empty()) {
        Hand(Guard);
        WaitIdle(Guard);
    }
}

void TXDRNewFiles::WaitIdle(std::unique_lock<std::mutex>& Guard)
{
    for (;;) {
        FIdle.wait(Guard, [&] { return !FBusy || (FFresh && OnSettled); });
        if (!FBusy)
            return;
        TXDRSettledFiles Files = std::move(FSettled);
        FSettled = {};
        FFresh = false;
        Guard.unlock();
        OnSettled(Files);
        Guard.lock();
    }
}

// Under the lock, the committer free: the open batch goes to it.
void TXDRNewFiles::Hand(std::unique_lock<std::mutex>&)
{
    FHanded = std::move(FOpen);
    FOpen = {};
    FBusy = true;
    FWake.notify_all();
}

void TXDRNewFiles::Run()
{
    std::unique_lock Guard(FLock);
    for (;;) {
        FWake.wait(Guard, [&] { return FBusy || FStopping; });
        if (!FBusy)
            return;
        TBatch Batch = std::move(FHanded);
        FHanded = {};
        Guard.unlock();
        Commit(Batch);
        Guard.lock();
        FBusy = false;
        FIdle.notify_all();
    }
}

// Nothing takes a name before every file of the batch is on disk; the
// names are then put on disk with one flush of the folder. Each file is
// told as it takes its name, so the bar follows the folder.
void TXDRNewFiles::Commit(TBatch& Batch)
{
    if (::syncfs(FDir) != 0) {
        TXDRSettledFiles Lost;
        Lost.Error = errno;
        Lost.Path = FFolder + Batch.Files.front().Name;
        for (const TPending& F : Batch.Files) {
            Discard(F.Temp);
            Lost.FailedNames.push_back(F.Name);
        }
        Lost.Failed = Integer(Lost.FailedNames.size());
        Settle(std::move(Lost));
        return;
    }
    for (const TPending& F : Batch.Files) {
        TXDRSettledFiles One;
        String Tried;
        bool Shortened = false;
        if (const int Code = Place(F, Tried, Shortened)) {
            Discard(F.Temp);
            One.Failed = 1;
            One.FailedNames.push_back(F.Name);
            One.Error = Code;
            One.Path = Tried;
        } else {
            One.Placed = 1;
            One.Shortened = Shortened ? 1 : 0;
        }
        Settle(std::move(One));
    }
    // The files are on disk and readable under their names even when their
    // names are not yet: they count, and the failure is told.
    if (::fsync(FDir) != 0) {
        TXDRSettledFiles Unsure;
        Unsure.Error = errno;
        Unsure.Path = FFolder;
        Settle(std::move(Unsure));
    }
}

int TXDRNewFiles::Place(const TPending& File, String& Path, bool& Shortened)
{
    const String Ext16 = ExtractFileExt(File.Name);
    const std::string Base = StringToUTF8(File.Name.substr(0, File.Name.size() - Ext16.size()));
    const std::string Ext = StringToUTF8(Ext16);
    size_t Limit = FNameMax;
    // The number to try next is kept per name, so many equal names cost
    // one try each.
    Integer& Next = FTried[File.Name];
    while (Next < std::numeric_limits<Integer>::max()) {
        std::string Name = FittedName(Base, Next == 0 ? std::string() : std::to_string(Next), Ext, Limit, Shortened);
        // A final name of our temporaries' form, numbered or not, would be
        // taken for a dead restore's leftover and removed by the next one.
        if (IsTemporaryName(Name))
            Name[0] = '_';
        Path = FFolder + UTF8ToString(Name);
        const int Code = PutInPlace(File.Temp, Name);
        // The folder's own measure of a name may be other than bytes (a
        // FAT long name counts UTF-16 units): shorter until it fits.
        if (Code == ENAMETOOLONG && Name.size() > MinNameBytes) {
            Limit = std::max(MinNameBytes, Name.size() - std::max<size_t>(Name.size() / 8, 1));
            continue;
        }
        if (Code != EEXIST) {
            if (Code == 0)
                ++Next;
            return Code;
        }
        ++Next;
    }
    return EEXIST;
}

int TXDRNewFiles::PutInPlace(const std::string& Temp, const std::string& Name)
{
    const auto Rename = NamingCalls.Rename ? NamingCalls.Rename : ::renameat2;
    const auto Link = NamingCalls.Link ? NamingCalls.Link : ::linkat;
    int Code = 0;
    if (FNaming == nmRename) {
        Code = Rename(FDir, Temp.c_str(), FDir, Name.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
        if (Code != EINVAL && Code != ENOSYS && Code != EOPNOTSUPP)
            return Code;
        FNaming = nmLink;
    }
    // A file system without the flag: a new link fails as well when the
    // name is taken.
    if (FNaming == nmLink) {
        Code = Link(FDir, Temp.c_str(), FDir, Name.c_str(), 0) == 0 ? 0 : errno;
        if (Code == 0)
            Discard(Temp);
        if (Code != EPERM && Code != ENOSYS && Code != EOPNOTSUPP && Code != EMLINK)
            return Code;
        FNaming = nmPlaceholder;
    }
    // Neither (a FUSE file system, say): the name is made ours first by an
    // empty file made exclusively, which only then the temporary replaces.
    const int Fd = ::openat(FDir, Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (Fd < 0)
        return errno;
    ::close(Fd);
    if (Rename(FDir, Temp.c_str(), FDir, Name.c_str(), 0) != 0) {
        Code = errno;
        ::unlinkat(FDir, Name.c_str(), 0);
        return Code;
    }
    return 0;
}

void TXDRNewFiles::Settle(TXDRSettledFiles Files)
{
    {
        std::lock_guard Guard(FLock);
        FSettled.Placed += Files.Placed;
        FSettled.Failed += Files.Failed;
        FSettled.Shortened += Files.Shortened;
        for (String& Name : Files.FailedNames)
            FSettled.FailedNames.push_back(std::move(Name));
        if (Files.Error && !FSettled.Error)
            FSettled.Error = Files.Error, FSettled.Path = Files.Path;
        FFresh = true;
    }
    FIdle.notify_all();
}

TXDRSettledFiles TXDRNewFiles::TakeSettled()
{
    std::lock_guard Guard(FLock);
    TXDRSettledFiles Out = std::move(FSettled);
    FSettled = {};
    FFresh = false;
    return Out;
}
