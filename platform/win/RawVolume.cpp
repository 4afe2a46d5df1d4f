/*
 * Opens a block device or a regular file read-only and reads whole sectors from it, turning errno
 * values into RawError kinds. NewRawDevice hands out a TRawVolume unless a hook set with
 * SetRawDeviceHook supplies a device for the path. Open stores the handle, size, logical sector
 * size and, for block devices, the kernel name. Reads check the request with CheckRequest, read
 * with pread or preadv, and zero whatever they did not read. StillPresent looks the kernel name up
 * in /sys to tell a removed device from a plain read error.
 */
#include "platform/win/RawVolume.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

X_REGISTER_CLASS(TRawDevice)
X_REGISTER_CLASS(TRawVolume)

TRawResult RawOpenError(int Errno)
{
    // A missing node or medium maps to DeviceGone, permission or a read-only filesystem to
    // AccessDenied, and anything else to Failed; the errno is always kept.
    switch (Errno) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM: return { RawError::DeviceGone, Errno };
    case EACCES:
    case EPERM:
    case EROFS: return { RawError::AccessDenied, Errno };
    default: return { RawError::Failed, Errno };
    }
}

TRawResult RawReadError(int Errno, bool StillPresent)
{
    // EIO alone is ambiguous: it counts as DeviceGone only when the device has left /sys.
    switch (Errno) {
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM: return { RawError::DeviceGone, Errno };
    case EIO: return { StillPresent ? RawError::ReadFailed : RawError::DeviceGone, Errno };
    default: return { RawError::ReadFailed, Errno };
    }
}

Int64 TRawDevice::SectorCount() const
{
    const Int64 Sector = SectorSize();
    // Rounds up so a partial last sector still counts: Size 1000 with 512-byte sectors gives 1 + 1
    // = 2. A sector size of zero gives zero sectors.
    return Sector > 0 ? Size() / Sector + (Size() % Sector != 0) : 0;
}

// Bytes is written only when the request passes. A null buffer is accepted when Count is 0.
TRawResult TRawDevice::CheckRequest(Int64 First, Int64 Count, const void* Buffer, Int64& Bytes) const
{
    if (!Active())
        return { RawError::Failed, EBADF };
    if (First < 0 || Count < 0 || (Count > 0 && !Buffer))
        return { RawError::Failed, EINVAL };
    const Int64 Sectors = SectorCount();
    // First may equal the sector count only with Count 0. Comparing against Sectors - First avoids
    // overflowing First + Count.
    if (First > Sectors || Count > Sectors - First)
        return { RawError::PastEnd, 0 };
    Bytes = Count * static_cast<Int64>(SectorSize());
    return {};
}

// Reads Count sectors with the first HeadBytes going to Head and the rest to Tail. With Count 4,
// 512-byte sectors and HeadBytes 1024, two sectors go to Head and two to Tail.
TRawResult TRawDevice::ReadSectorsSplit(Int64 First, Int64 Count, void* Head, Int64 HeadBytes, void* Tail)
{
    Int64 Bytes = 0;
    // Either buffer may stand in for the null check, since one of them may legally be null when
    // its share is zero.
    if (const TRawResult Check = CheckRequest(First, Count, Head ? Head : Tail, Bytes); !Check.Ok())
        return Check;
    const Int64 Sector = SectorSize();
    // HeadBytes must be whole sectors within the request, and each buffer must exist if it
    // receives bytes.
    if (HeadBytes < 0 || HeadBytes % Sector != 0 || HeadBytes > Bytes || (HeadBytes > 0 && !Head) ||
        (HeadBytes < Bytes && !Tail))
        return { RawError::Failed, EINVAL };
    const Int64 HeadSectors = HeadBytes / Sector;
    TRawResult R = ReadSectors(First, HeadSectors, Head);
    if (R.Ok())
        return ReadSectors(First + HeadSectors, Count - HeadSectors, Tail);
    // When the head read fails the tail is never read, so it is zeroed to leave it defined.
    if (Bytes > HeadBytes)
        std::memset(Tail, 0, size_t(Bytes - HeadBytes));
    return R;
}

namespace {

bool ValidSectorSize(std::uint64_t Value)
{
    // Accepts only the powers of two 512, 1024, 2048 and 4096.
    return Value >= 512 && Value <= 4096 && (Value & (Value - 1)) == 0;
}

// The kernel's name of a block device ("sdb1"), from its device number, so
// that symlinks such as /dev/disk/by-id/... resolve to the name in /sys.
std::string KernelNameOf(dev_t Device)
{
    const std::string Link = "/sys/dev/block/" + std::to_string(major(Device)) + ":" + std::to_string(minor(Device));
    char Target[4096];
    // readlink does not terminate the text and may fill the buffer, so one byte is kept spare. A
    // failed or empty read yields an empty name.
    const ssize_t Length = readlink(Link.c_str(), Target, sizeof(Target) - 1);
    if (Length <= 0)
        return {};
    const std::string Text(Target, static_cast<size_t>(Length));
    const size_t Slash = Text.rfind('/');
    return Slash == std::string::npos ? Text : Text.substr(Slash + 1);
}


}

namespace {
// Atomic, so that setting the hook and NewRawDevice's load need no lock.
std::atomic<TRawDeviceHook> GDeviceHook { nullptr };

// "major:minor" of a block device number.
std::string DevText(dev_t Device)
{
    return std::to_string(major(Device)) + ":" + std::to_string(minor(Device));
}

// The device number of the whole disk that holds the partition Device, or
// Device itself when it is no partition.
std::string WholeDiskOf(dev_t Device)
{
    const std::string Sys = "/sys/dev/block/" + DevText(Device);
    struct stat Info { };
    // Only a partition's sysfs directory holds a "partition" file; without one the device is its
    // own whole disk.
    if (::stat((Sys + "/partition").c_str(), &Info) != 0)
        return DevText(Device);
    // The parent directory is the whole disk, whose "dev" file holds its "major:minor". An empty
    // read falls back to the device itself.
    std::ifstream Parent(Sys + "/../dev");
    std::string Text;
    std::getline(Parent, Text);
    return Text.empty() ? DevText(Device) : Text;
}
}

TRawDevice* NewRawDevice(StringView Path)
{
    // The hook gets the first chance; a null answer falls back to a TRawVolume.
    if (TRawDeviceHook Hook = GDeviceHook.load())
        if (TRawDevice* Device = Hook(Path))
            return Device;
    return New<TRawVolume>();
}

void SetRawDeviceHook(TRawDeviceHook Hook)
{
    GDeviceHook.store(Hook);
}

bool FolderOnDevice(const String& Folder, const String& Device)
{
    struct stat Node { };
    // Device must be a block device node; its st_rdev is compared with the device of the folder's
    // filesystem.
    if (::stat(StringToUTF8(Device).c_str(), &Node) != 0 || !S_ISBLK(Node.st_mode))
        return false;
    std::string Path = StringToUTF8(Folder);
    struct stat Info { };
    // A folder that does not exist yet is judged by its nearest existing ancestor. Trailing
    // slashes and the last component are stripped in turn: "/mnt/new/sub/" becomes "/mnt/new",
    // then "/mnt". A bare relative name becomes ".". The climb stops at "/" or ".", and failing to
    // stat those returns false.
    while (::stat(Path.c_str(), &Info) != 0) {
        while (Path.size() > 1 && Path.back() == '/')
            Path.pop_back();
        const size_t Slash = Path.rfind('/');
        if (Slash == std::string::npos)
            Path = ".";
        else
            Path = Slash == 0 ? "/" : Path.substr(0, Slash);
        if (Path == "/" || Path == ".") {
            if (::stat(Path.c_str(), &Info) != 0)
                return false;
            break;
        }
    }
    if (Info.st_dev == Node.st_rdev)
        return true;
    // The folder lies on a partition of the device given as a whole disk.
    return WholeDiskOf(Info.st_dev) == DevText(Node.st_rdev);
}

TRawVolume::~TRawVolume()
{
    Close();
}

TRawResult TRawVolume::Open(StringView Path)
{
    // Any handle already open is closed first, so a failed Open leaves the volume closed.
    Close();
    const std::string Name = StringToUTF8(Path);
    // An embedded NUL would silently cut the path short when it is passed to open.
    if (Name.empty() || Name.find('\0') != std::string::npos)
        return { RawError::Failed, EINVAL };
    // Non-blocking only for the open itself, so a FIFO given by mistake
    // cannot hang us; it is refused below.
    const int Handle = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (Handle < 0)
        return RawOpenError(errno);

    struct stat Info { };
    TRawResult Result;
    Int64 Size = 0;
    // Regular files keep 512-byte sectors.
    Cardinal SectorSize = 512;
    std::string KernelName;
    if (fstat(Handle, &Info) != 0) {
        Result = RawOpenError(errno);
    } else if (S_ISBLK(Info.st_mode)) {
        std::uint64_t Bytes = 0;
        int Logical = 0;
        // BLKGETSIZE64 gives the size in bytes and BLKSSZGET the logical sector size.
        if (ioctl(Handle, BLKGETSIZE64, &Bytes) != 0 || ioctl(Handle, BLKSSZGET, &Logical) != 0)
            Result = RawOpenError(errno);
        else if (Logical <= 0 || !ValidSectorSize(static_cast<std::uint64_t>(Logical)) ||
            Bytes > static_cast<std::uint64_t>(INT64_MAX))
            Result = { RawError::Failed, EINVAL };
        else {
            Size = static_cast<Int64>(Bytes);
            SectorSize = static_cast<Cardinal>(Logical);
            // Only block devices get a kernel name. For files it stays empty, so StillPresent
            // always answers true.
            KernelName = KernelNameOf(Info.st_rdev);
        }
    } else if (S_ISREG(Info.st_mode)) {
        Size = Info.st_size;
    } else {
        Result = { RawError::Failed, S_ISDIR(Info.st_mode) ? EISDIR : ENOTBLK };
    }
    // A device or file of size zero, such as a drive without a medium, counts as gone.
    if (Result.Ok() && Size <= 0)
        Result = { RawError::DeviceGone, 0 };
    if (Result.Ok()) {
        // Clears O_NONBLOCK again so that reads block normally.
        const int Flags = fcntl(Handle, F_GETFL);
        if (Flags < 0 || fcntl(Handle, F_SETFL, Flags & ~O_NONBLOCK) != 0)
            Result = { RawError::Failed, errno };
    }
    // On failure the handle is closed and no field is set; they still hold Close's values.
    if (!Result.Ok()) {
        ::close(Handle);
        return Result;
    }
    FHandle = Handle;
    FSize = Size;
    FSectorSize = SectorSize;
    FKernelName = std::move(KernelName);
    FPath = String(Path);
    return {};
}

void TRawVolume::Close()
{
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
    FSize = 0;
    FSectorSize = 512;
    FKernelName.clear();
}

bool TRawVolume::StillPresent() const
{
    // Without a kernel name (a regular file) there is nothing to look up.
    if (FKernelName.empty())
        return true;
    struct stat Info { };
    // The /sys/class/block entry disappears when the block device is removed.
    return stat(("/sys/class/block/" + FKernelName).c_str(), &Info) == 0;
}

TRawResult TRawVolume::ReadSectors(Int64 First, Int64 Count, void* Buffer)
{
    Int64 Bytes = 0;
    if (const TRawResult Check = CheckRequest(First, Count, Buffer, Bytes); !Check.Ok())
        return Check;
    auto* Out = static_cast<Byte*>(Buffer);
    // CheckRequest keeps First within the sector count, so Offset never passes the last sector's
    // start.
    const Int64 Offset = First * static_cast<Int64>(FSectorSize);
    // A file's last sector may be partial; its tail reads as zeros.
    const Int64 Wanted = std::min(Bytes, FSize - Offset);
    Int64 Done = 0;
    TRawResult Result;
    while (Done < Wanted) {
        // Short reads loop on; EINTR retries the same piece.
        const ssize_t Got = ::pread(FHandle, Out + Done, static_cast<size_t>(Wanted - Done), Offset + Done);
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            Result = RawReadError(errno, StillPresent());
            break;
        }
        if (Got == 0) {
            // The device or file ended before the size it had when opened.
            Result =
                StillPresent() ? TRawResult { RawError::ReadFailed, 0 } : TRawResult { RawError::DeviceGone, ENODEV };
            break;
        }
        Done += Got;
    }
    // Zeroes both the part past the end of the file and anything left unread after a failure. For
    // example, FSize 1000 with First 1 and Count 1 gives Offset 512, Bytes 512 and Wanted 488, so
    // the last 24 bytes become zero.
    std::memset(Out + Done, 0, static_cast<size_t>(Bytes - Done));
    return Result;
}

// Follows the base version's rules, but each step is one preadv scattered across Head and Tail.
TRawResult TRawVolume::ReadSectorsSplit(Int64 First, Int64 Count, void* Head, Int64 HeadBytes, void* Tail)
{
    Int64 Bytes = 0;
    if (const TRawResult Check = CheckRequest(First, Count, Head ? Head : Tail, Bytes); !Check.Ok())
        return Check;
    if (HeadBytes < 0 || HeadBytes % FSectorSize != 0 || HeadBytes > Bytes || (HeadBytes > 0 && !Head) ||
        (HeadBytes < Bytes && !Tail))
        return { RawError::Failed, EINVAL };
    auto* HeadOut = static_cast<Byte*>(Head);
    auto* TailOut = static_cast<Byte*>(Tail);
    const Int64 Offset = First * static_cast<Int64>(FSectorSize);
    const Int64 Wanted = std::min(Bytes, FSize - Offset);
    Int64 Done = 0;
    TRawResult Result;
    while (Done < Wanted) {
        iovec Pieces[2];
        int N = 0;
        // The head piece runs from Done up to the end of the head, or to Wanted when the data ends
        // inside the head.
        if (Done < std::min(HeadBytes, Wanted))
            Pieces[N++] = { HeadOut + Done, static_cast<size_t>(std::min(HeadBytes, Wanted) - Done) };
        if (Wanted > HeadBytes) {
            // From is how much of Tail is already filled. With HeadBytes 1024 and Done 1536, From
            // is 512.
            const Int64 From = std::max(Done, HeadBytes) - HeadBytes;
            Pieces[N++] = { TailOut + From, static_cast<size_t>(Wanted - HeadBytes - From) };
        }
        // One file offset, Offset + Done, serves both pieces, because they are contiguous on disk.
        const ssize_t Got = ::preadv(FHandle, Pieces, N, Offset + Done);
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            Result = RawReadError(errno, StillPresent());
            break;
        }
        if (Got == 0) {
            Result =
                StillPresent() ? TRawResult { RawError::ReadFailed, 0 } : TRawResult { RawError::DeviceGone, ENODEV };
            break;
        }
        Done += Got;
    }
    if (Done < HeadBytes)
        std::memset(HeadOut + Done, 0, static_cast<size_t>(HeadBytes - Done));
    // TailDone stays zero until the head is complete. The head and the tail are each zeroed past
    // what they received.
    const Int64 TailDone = std::max<Int64>(Done - HeadBytes, 0);
    if (Bytes - HeadBytes > TailDone)
        std::memset(TailOut + TailDone, 0, static_cast<size_t>(Bytes - HeadBytes - TailDone));
    return Result;
}
