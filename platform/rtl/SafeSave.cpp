#include "platform/rtl/SafeSave.h"
#include "platform/rtl/Exceptions.h"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <unordered_map>

X_REGISTER_CLASS(TReplacementFileStream)

namespace {
[[noreturn]] void CreateFailed(const String& FileName, int Code)
{
    EFCreateError E(u"Cannot create file \"" + FileName + u"\". " + UTF8ToString(std::strerror(Code)));
    E.ErrorCode = Code;
    throw E;
}

// The process number of Name when it is a save's temporary file
// ("<name>.~<pid>-<n>", name not empty), else 0.
pid_t TemporaryOwner(std::string_view Name)
{
    const size_t Mark = Name.rfind(".~");
    if (Mark == 0 || Mark == std::string_view::npos)
        return 0;
    Name.remove_prefix(Mark + 2);
    const size_t Dash = Name.find('-');
    if (Dash == 0 || Dash == std::string_view::npos || Dash > 9 || Dash + 1 == Name.size())
        return 0;
    auto Digits = [](std::string_view S) {
        return std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
    };
    if (!Digits(Name.substr(0, Dash)) || !Digits(Name.substr(Dash + 1)))
        return 0;
    return pid_t(std::stol(std::string(Name.substr(0, Dash))));
}

// A save cut short by the end of its process (a signal, a crash) leaves
// its temporary file behind: a later save into the same folder removes
// those of processes that no longer exist. Only plain files of that exact
// name form go; a process that still runs may be saving right now.
// Answers the entries read.
size_t RemoveStaleTemporariesIn(const std::string& Folder)
{
    DIR* Dir = ::opendir(Folder.c_str());
    if (!Dir)
        return 0;
    size_t Entries = 0;
    while (const dirent* Entry = ::readdir(Dir)) {
        if (std::strcmp(Entry->d_name, ".") == 0 || std::strcmp(Entry->d_name, "..") == 0)
            continue;
        ++Entries;
        const pid_t Owner = TemporaryOwner(Entry->d_name);
        if (Owner <= 0 || Owner == ::getpid() || ::kill(Owner, 0) == 0 || errno != ESRCH)
            continue;
        struct stat St { };
        if (::fstatat(::dirfd(Dir), Entry->d_name, &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(St.st_mode))
            ::unlinkat(::dirfd(Dir), Entry->d_name, 0);
    }
    ::closedir(Dir);
    return Entries;
}

// Target's folder, with its slash ("./" for a bare name).
std::string FolderOf(const std::string& Target)
{
    const size_t Slash = Target.rfind('/');
    return Slash == std::string::npos ? "./" : Target.substr(0, Slash + 1);
}

// Sweeps Folder of dead saves' temporaries, though not on every save: a
// sweep reads the whole folder, so once a sweep has read N entries the
// next comes after N more saves into that folder. A folder filled with
// many files thus costs each file a bounded amount of work, while the
// first save of a process into a folder (the one after a crash) always
// sweeps.
void SweepStaleTemporaries(const std::string& Folder)
{
    struct TSweep {
        size_t Entries = 0, SavesSince = 0;
    };
    // Never destroyed: a thread may still save while the program ends.
    static std::mutex& Lock = *new std::mutex;
    static auto& Sweeps = *new std::unordered_map<std::string, TSweep>;
    {
        std::lock_guard<std::mutex> Guard(Lock);
        auto It = Sweeps.find(Folder);
        if (It != Sweeps.end() && ++It->second.SavesSince < It->second.Entries)
            return;
        // Remembered folders are bounded: forgetting them only brings
        // their next sweep forward.
        if (It == Sweeps.end() && Sweeps.size() >= 256)
            Sweeps.clear();
        // No other thread sweeps it meanwhile.
        Sweeps[Folder] = TSweep { SIZE_MAX, 0 };
    }
    const size_t Entries = RemoveStaleTemporariesIn(Folder);
    std::lock_guard<std::mutex> Guard(Lock);
    Sweeps[Folder] = TSweep { Entries, 0 };
}

// The file a link named Target points to, else Target.
std::string FollowLink(std::string Target)
{
    struct stat Link { };
    if (::lstat(Target.c_str(), &Link) == 0 && S_ISLNK(Link.st_mode)) {
        if (char* Real = ::realpath(Target.c_str(), nullptr)) {
            Target = Real;
            std::free(Real);
        }
    }
    return Target;
}

// A new temporary file beside Target, with the permissions of the file it
// replaces (a new file's Mode); -1 with errno set when none can be made.
int OpenTemporary(const std::string& Target, std::string& Temp, bool NewFile, unsigned Mode = 0666)
{
    int Fd = -1;
    for (int Attempt = 0; Fd < 0; ++Attempt) {
        Temp = Target + ".~" + std::to_string(::getpid()) + "-" + std::to_string(Attempt);
        Fd = ::open(Temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(Mode));
        if (Fd < 0 && (errno != EEXIST || Attempt >= 100)) {
            Temp.clear();
            return -1;
        }
    }
    // The new file gets the old one's permissions, never wider ones.
    struct stat Old { };
    if (!NewFile && ::stat(Target.c_str(), &Old) == 0 && S_ISREG(Old.st_mode))
        ::fchmod(Fd, Old.st_mode & 07777);
    return Fd;
}

int WriteAll(int Fd, std::string_view Data)
{
    while (!Data.empty()) {
        ssize_t N = ::write(Fd, Data.data(), Data.size());
        if (N < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        Data.remove_prefix(size_t(N));
    }
    return 0;
}
}

void TReplacementFileStream::Create(const String& AFileName)
{
    Create(AFileName, false);
}

void TReplacementFileStream::Create(const String& AFileName, bool NewFile, unsigned Mode)
{
    FFileName = AFileName;
    FTarget = StringToUTF8(AFileName);
    if (FTarget.empty() || FTarget.find('\0') != std::string::npos)
        CreateFailed(AFileName, ENOENT);
    // A link keeps pointing where it did: the file it names is replaced.
    if (!NewFile)
        FTarget = FollowLink(FTarget);
    SweepStaleTemporaries(FolderOf(FTarget));
    const int Fd = OpenTemporary(FTarget, FTemp, NewFile, NewFile ? Mode : 0666);
    if (Fd < 0)
        CreateFailed(AFileName, errno);
    inherited::Create(Fd);
}

TReplacementFileStream::~TReplacementFileStream()
{
    Discard();
}

void TReplacementFileStream::Discard()
{
    if (FHandle >= 0) {
        ::close(FHandle);
        FHandle = -1;
    }
    if (!FCommitted && !FTemp.empty())
        ::unlink(FTemp.c_str());
    FTemp.clear();
}

void TReplacementFileStream::Finish()
{
    if (FTemp.empty())
        CreateFailed(FFileName, EBADF);
    if (FHandle < 0)
        return; // finished by a CommitNew that found its name taken
    int Code = 0;
    if (::fsync(FHandle) != 0)
        Code = errno;
    if (::close(FHandle) != 0 && !Code)
        Code = errno;
    FHandle = -1;
    if (Code) {
        Discard();
        CreateFailed(FFileName, Code);
    }
}

void TReplacementFileStream::Commit()
{
    if (FCommitted)
        return;
    Finish();
    if (::rename(FTemp.c_str(), FTarget.c_str()) != 0) {
        const int Code = errno;
        Discard();
        CreateFailed(FFileName, Code);
    }
    FCommitted = true;
    FTemp.clear();
}

bool TReplacementFileStream::CommitNew(const String& Name)
{
    if (FCommitted)
        return false;
    Finish();
    const UTF8String Target = StringToUTF8(Name);
    if (Target.empty() || Target.find('\0') != std::string::npos) {
        Discard();
        CreateFailed(Name, ENOENT);
    }
    int Code = 0;
    if (::renameat2(AT_FDCWD, FTemp.c_str(), AT_FDCWD, Target.c_str(), RENAME_NOREPLACE) != 0) {
        Code = errno;
        // A file system without the flag: a new link fails as well when the
        // name is taken.
        if (Code == EINVAL || Code == ENOSYS || Code == EOPNOTSUPP) {
            Code = ::link(FTemp.c_str(), Target.c_str()) == 0 ? 0 : errno;
            if (Code == 0)
                ::unlink(FTemp.c_str());
        }
    }
    if (Code == EEXIST)
        return false;
    if (Code) {
        Discard();
        CreateFailed(Name, Code);
    }
    FCommitted = true;
    FTemp.clear();
    return true;
}

void SaveBytesToFileSafely(const String& FileName, std::string_view Data)
{
    TOwnedPtr<TReplacementFileStream> File(New<TReplacementFileStream>(FileName));
    if (int Code = WriteAll(File->Handle(), Data))
        CreateFailed(FileName, Code);
    File->Commit();
}

TReplacementFileSet::TReplacementFileSet(size_t MaxFiles)
    : FMaxFiles(MaxFiles)
{ }

TReplacementFileSet::~TReplacementFileSet()
{
    Discard();
}

void TReplacementFileSet::Discard()
{
    for (const TFile& F : FFiles)
        ::unlink(F.Temp.c_str());
    FFiles.clear();
}

bool TReplacementFileSet::Add(const String& FileName, std::string_view Data)
{
    if (FFiles.size() >= FMaxFiles)
        return false;
    TFile F;
    F.Target = StringToUTF8(FileName);
    if (F.Target.empty() || F.Target.find('\0') != std::string::npos)
        CreateFailed(FileName, ENOENT);
    F.Target = FollowLink(F.Target);
    SweepStaleTemporaries(FolderOf(F.Target));
    const int Fd = OpenTemporary(F.Target, F.Temp, false);
    if (Fd < 0)
        CreateFailed(FileName, errno);
    int Code = WriteAll(Fd, Data);
    if (::close(Fd) != 0 && !Code)
        Code = errno;
    if (Code) {
        ::unlink(F.Temp.c_str());
        CreateFailed(FileName, Code);
    }
    FFiles.push_back(std::move(F));
    return true;
}

int TReplacementFileSet::Commit()
{
    FPlaced.assign(FFiles.size(), false);
    // The folders, each open once: a sync of each file system they are on
    // puts every temporary on disk before any takes its name.
    std::vector<std::string> Folders;
    for (const TFile& F : FFiles)
        if (std::find(Folders.begin(), Folders.end(), FolderOf(F.Target)) == Folders.end())
            Folders.push_back(FolderOf(F.Target));
    std::vector<int> Fds;
    std::vector<dev_t> Synced;
    int Code = 0;
    for (const std::string& Folder : Folders) {
        const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat St { };
        if (Fd < 0 || ::fstat(Fd, &St) != 0) {
            Code = Code ? Code : errno;
            if (Fd >= 0)
                ::close(Fd);
            continue;
        }
        Fds.push_back(Fd);
        if (std::find(Synced.begin(), Synced.end(), St.st_dev) == Synced.end()) {
            if (::syncfs(Fd) != 0)
                Code = Code ? Code : errno;
            Synced.push_back(St.st_dev);
        }
    }
    // Nothing takes a name unless everything is on disk; a file that
    // cannot take its name holds up no other.
    if (!Code)
        for (size_t I = 0; I < FFiles.size(); ++I) {
            FPlaced[I] = ::rename(FFiles[I].Temp.c_str(), FFiles[I].Target.c_str()) == 0;
            if (!FPlaced[I] && !Code)
                Code = errno;
        }
    // The new names on disk as well.
    for (const int Fd : Fds) {
        if (::fsync(Fd) != 0 && !Code)
            Code = errno;
        ::close(Fd);
    }
    for (size_t I = 0; I < FFiles.size(); ++I)
        if (!FPlaced[I])
            ::unlink(FFiles[I].Temp.c_str());
    FFiles.clear();
    return Code;
}
