#include "sorvane/work/XDR.Work.R.Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StrUtils.h"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view TempPrefix = ".~sorvane-";
constexpr std::string_view TempSuffix = ".tmp";

bool Digits(std::string_view S, size_t Max)
{
    return !S.empty() && S.size() <= Max &&
        std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

} // namespace

bool TXDRNewFiles::IsTemporaryName(std::string_view Name, long* Pid)
{
    if (Name.size() <= TempPrefix.size() + TempSuffix.size() || Name.substr(0, TempPrefix.size()) != TempPrefix ||
        Name.substr(Name.size() - TempSuffix.size()) != TempSuffix)
        return false;
    Name = Name.substr(TempPrefix.size(), Name.size() - TempPrefix.size() - TempSuffix.size());
    const size_t Dash = Name.find('-');
    if (Dash == std::string_view::npos || !Digits(Name.substr(0, Dash), 9) || !Digits(Name.substr(Dash + 1), 20))
        return false;
    if (Pid)
        *Pid = std::strtol(std::string(Name.substr(0, Dash)).c_str(), nullptr, 10);
    return true;
}

TXDRNewFiles::TXDRNewFiles(const String& Folder)
    : FFolder(Folder)
{
    FDir = ::open(StringToUTF8(Folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FDir < 0) {
        FOpenError = errno;
        return;
    }
    RemoveLeftovers();
    // Started here, so a thread that cannot be made raises before any
    // file is written, never leaves a batch waiting.
    try {
        FThread = std::thread([this] { Run(); });
    } catch (...) {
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
    if (FDir >= 0)
        ::close(FDir);
}

// A restore ended by a crash, a kill or a cut cable leaves the temporary
// files of its last batch: whole or not, none was counted, so they go. Only
// plain files of our exact name form whose process no longer runs; a
// restore that runs may be writing them right now.
void TXDRNewFiles::RemoveLeftovers()
{
    const int Fd = ::dup(FDir);
    DIR* Dir = Fd >= 0 ? ::fdopendir(Fd) : nullptr;
    if (!Dir) {
        if (Fd >= 0)
            ::close(Fd);
        return;
    }
    bool Removed = false;
    while (const dirent* Entry = ::readdir(Dir)) {
        long Owner = 0;
        if (!IsTemporaryName(Entry->d_name, &Owner) || Owner <= 0 || Owner == ::getpid())
            continue;
        if (::kill(pid_t(Owner), 0) == 0 || errno != ESRCH)
            continue;
        struct stat St { };
        if (::fstatat(FDir, Entry->d_name, &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(St.st_mode))
            Removed |= ::unlinkat(FDir, Entry->d_name, 0) == 0;
    }
    ::closedir(Dir);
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
        Temp = std::string(TempPrefix) + std::to_string(::getpid()) + "-" + std::to_string(FNext++) +
            std::string(TempSuffix);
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
    FIdle.wait(Guard, [&] { return !FBusy; });
    Hand(Guard);
}

void TXDRNewFiles::Wait()
{
    std::unique_lock Guard(FLock);
    FIdle.wait(Guard, [&] { return !FBusy; });
}

void TXDRNewFiles::Finish()
{
    std::unique_lock Guard(FLock);
    FIdle.wait(Guard, [&] { return !FBusy; });
    if (!FOpen.Files.empty()) {
        Hand(Guard);
        FIdle.wait(Guard, [&] { return !FBusy; });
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
// names are then put on disk with one flush of the folder.
void TXDRNewFiles::Commit(TBatch& Batch)
{
    if (::syncfs(FDir) != 0) {
        const int Error = errno;
        std::vector<String> Names;
        for (const TPending& F : Batch.Files) {
            Discard(F.Temp);
            Names.push_back(F.Name);
        }
        Settle(0, std::move(Names), Error, FFolder + Batch.Files.front().Name);
        return;
    }
    Integer Placed = 0;
    std::vector<String> Failed;
    int Error = 0;
    String Path;
    for (const TPending& F : Batch.Files) {
        String Tried;
        if (const int Code = Place(F, Tried)) {
            Discard(F.Temp);
            Failed.push_back(F.Name);
            if (!Error)
                Error = Code, Path = Tried;
        } else {
            ++Placed;
        }
    }
    // The files are on disk and readable under their names even when their
    // names are not yet: they count, and the failure is told.
    if (::fsync(FDir) != 0 && !Error)
        Error = errno, Path = FFolder;
    Settle(Placed, std::move(Failed), Error, Path);
}

int TXDRNewFiles::Place(const TPending& File, String& Path)
{
    const String Ext = ExtractFileExt(File.Name);
    const String Base = File.Name.substr(0, File.Name.size() - Ext.size());
    // The number to try next is kept per name, so many equal names cost
    // one try each.
    Integer& Next = FTried[File.Name];
    for (; Next < std::numeric_limits<Integer>::max(); ++Next) {
        const String Name = Next == 0 ? File.Name : Base + IntToStr(Next) + Ext;
        Path = FFolder + Name;
        const UTF8String Target = StringToUTF8(Name);
        int Code = ::renameat2(FDir, File.Temp.c_str(), FDir, Target.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
        // A file system without the flag: a new link fails as well when the
        // name is taken.
        if (Code == EINVAL || Code == ENOSYS || Code == EOPNOTSUPP) {
            Code = ::linkat(FDir, File.Temp.c_str(), FDir, Target.c_str(), 0) == 0 ? 0 : errno;
            if (Code == 0)
                Discard(File.Temp);
        }
        if (Code != EEXIST) {
            if (Code == 0)
                ++Next;
            return Code;
        }
    }
    return EEXIST;
}

void TXDRNewFiles::Settle(Integer Placed, std::vector<String> FailedNames, int Error, const String& Path)
{
    std::lock_guard Guard(FLock);
    FSettled.Placed += Placed;
    FSettled.Failed += Integer(FailedNames.size());
    for (String& Name : FailedNames)
        FSettled.FailedNames.push_back(std::move(Name));
    if (Error && !FSettled.Error)
        FSettled.Error = Error, FSettled.Path = Path;
}

TXDRSettledFiles TXDRNewFiles::TakeSettled()
{
    std::lock_guard Guard(FLock);
    TXDRSettledFiles Out = FSettled;
    FSettled = {};
    return Out;
}
