#include "platform/win/Drives.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/win/VolumeInfo.h"
#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::mutex RootLock;
fs::path Root = "/sys";

// A small sysfs attribute, trimmed, control characters dropped; sysfs
// values are short, so anything past 256 bytes is not read.
std::string ReadAttribute(const fs::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return {};
    char Buffer[256];
    In.read(Buffer, sizeof Buffer);
    std::string Text(Buffer, size_t(In.gcount()));
    std::erase_if(Text, [](char C) { return static_cast<unsigned char>(C) < 0x20 && C != ' '; });
    const size_t First = Text.find_first_not_of(' ');
    if (First == std::string::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(' ') - First + 1);
}

// A size in 512-byte units, as sysfs counts them, in bytes; 0 when
// unreadable or beyond what fits.
Int64 ReadSize(const fs::path& Folder)
{
    const std::string Text = ReadAttribute(Folder / "size");
    if (Text.empty() || Text.size() > 18 || !std::all_of(Text.begin(), Text.end(), ::isdigit))
        return 0;
    const Int64 Sectors = std::stoll(Text);
    return Sectors > INT64_MAX / 512 ? 0 : Sectors * 512;
}

bool StartsWith(const std::string& S, const char* Prefix)
{
    return S.rfind(Prefix, 0) == 0;
}

// A disk on a USB or MMC bus: its device path in sysfs runs through one.
bool OnRemovableBus(const fs::path& Disk)
{
    std::error_code Error;
    const fs::path Device = fs::canonical(Disk, Error);
    if (Error)
        return false;
    for (const fs::path& Part : Device) {
        const std::string Name = Part.string();
        if (StartsWith(Name, "usb") || StartsWith(Name, "mmc"))
            return true;
    }
    return false;
}

TXDriveType DiskType(const std::string& Name, const fs::path& Disk)
{
    if (StartsWith(Name, "sr"))
        return dtCDROM;
    if (StartsWith(Name, "zram") || StartsWith(Name, "ram"))
        return dtRAMDISK;
    if (ReadAttribute(Disk / "removable") == "1" || OnRemovableBus(Disk))
        return dtRemovable;
    return dtFixed;
}

String DiskModel(const fs::path& Disk, const std::string& BackingFile)
{
    if (!BackingFile.empty())
        return UTF8ToString(BackingFile);
    std::string Vendor = ReadAttribute(Disk / "device" / "vendor");
    // A bus's vendor number ("0x1af4" of a virtual disk) names no maker.
    if (StartsWith(Vendor, "0x"))
        Vendor.clear();
    std::string Model = ReadAttribute(Disk / "device" / "model");
    if (Model.empty())
        Model = ReadAttribute(Disk / "device" / "name"); // MMC cards
    // "ATA" names the interface, not the maker.
    if (!Vendor.empty() && Vendor != "ATA" && Model.rfind(Vendor, 0) != 0)
        Model = Vendor + " " + Model;
    return UTF8ToString(Model);
}

String SizeText(Int64 Bytes)
{
    static const char16_t* const Units[] = { u"bytes", u"KB", u"MB", u"GB", u"TB", u"PB" };
    if (Bytes < 1024)
        return IntToStr(Bytes) + u" " + Units[0];
    double Value = double(Bytes);
    size_t Unit = 0;
    while (Value >= 1024.0 && Unit + 1 < std::size(Units)) {
        Value /= 1024.0;
        ++Unit;
    }
    // One decimal, written with the user's decimal separator ("63,0 MB" in
    // Germany), as the wizard's other sizes are.
    const Int64 Tenths = Int64(Value * 10.0 + 0.5);
    return IntToStr(Tenths / 10) + FormatSettings.DecimalSeparator + IntToStr(Tenths % 10) + u" " + Units[Unit];
}

// The lines of a small file of the proc folder beside the sysfs root
// ("mounts", "swaps"); at most a MiB is read.
std::vector<std::string> ProcLines(const char* Name)
{
    std::ifstream In(SysfsRoot().parent_path() / "proc" / Name, std::ios::binary);
    std::vector<std::string> Lines;
    size_t Read = 0;
    for (std::string Line; Read < (1u << 20) && std::getline(In, Line);) {
        Read += Line.size() + 1;
        Lines.push_back(std::move(Line));
    }
    return Lines;
}

// The kernel's name of the device a table names ("/dev/sda2" gives
// "sda2"); links ("/dev/mapper/root", "/dev/disk/by-uuid/...") give the
// node they lead to. Empty for what is no device node.
std::string DeviceName(const std::string& Field)
{
    if (!StartsWith(Field, "/dev/") || Field.find("..") != std::string::npos)
        return {};
    const fs::path Node = SysfsRoot().parent_path() / "dev" / Field.substr(5);
    std::error_code Error;
    const fs::path Target = fs::canonical(Node, Error);
    return (Error ? Node : Target).filename().string();
}

// The devices that hold a mounted system folder, with the devices a
// mapped or mirrored one stands on (its "slaves" in sysfs).
std::set<std::string> SystemDevices()
{
    static const char* const SystemFolders[] = { "/", "/boot", "/boot/efi", "/efi", "/usr", "/var", "/home" };
    std::vector<std::string> Pending;
    for (const std::string& Line : ProcLines("mounts")) {
        const size_t Space = Line.find(' ');
        if (Space == std::string::npos)
            continue;
        const size_t End = Line.find(' ', Space + 1);
        const std::string Folder = Line.substr(Space + 1, End == std::string::npos ? End : End - Space - 1);
        for (const char* System : SystemFolders)
            if (Folder == System)
                if (std::string Name = DeviceName(Line.substr(0, Space)); !Name.empty())
                    Pending.push_back(std::move(Name));
    }
    std::set<std::string> Devices;
    // A chain of mapped devices is short; the bound keeps a looping fake
    // sysfs from running on.
    while (!Pending.empty() && Devices.size() < 256) {
        const std::string Name = std::move(Pending.back());
        Pending.pop_back();
        if (Name.empty() || Name.find('/') != std::string::npos || !Devices.insert(Name).second)
            continue;
        std::error_code Error;
        for (fs::directory_iterator It(SysfsRoot() / "block" / Name / "slaves", Error), End; !Error && It != End;
             It.increment(Error))
            Pending.push_back(It->path().filename().string());
    }
    return Devices;
}

// The devices the system swaps to.
std::set<std::string> SwapDevices()
{
    std::set<std::string> Devices;
    for (const std::string& Line : ProcLines("swaps"))
        if (std::string Name = DeviceName(Line.substr(0, Line.find_first_of(" \t"))); !Name.empty())
            Devices.insert(std::move(Name));
    return Devices;
}

// The label the system's by-label links give the node, its escapes
// ("\x20") undone; empty when none names it.
String LinkedLabel(const String& Root)
{
    const std::string Node = fs::path(StringToUTF8(Root)).filename().string();
    std::error_code Error;
    Integer Seen = 0;
    for (fs::directory_iterator It(SysfsRoot().parent_path() / "dev" / "disk" / "by-label", Error), End;
         !Error && It != End && ++Seen <= 4096; It.increment(Error)) {
        std::error_code LinkError;
        if (fs::read_symlink(It->path(), LinkError).filename() != Node || LinkError)
            continue;
        const std::string Escaped = It->path().filename().string();
        std::string Label;
        for (size_t I = 0; I < Escaped.size(); ++I) {
            if (Escaped.compare(I, 2, "\\x") == 0 && I + 3 < Escaped.size() && std::isxdigit(Byte(Escaped[I + 2])) &&
                std::isxdigit(Byte(Escaped[I + 3]))) {
                Label += char(std::stoi(Escaped.substr(I + 2, 2), nullptr, 16));
                I += 3;
            } else {
                Label += Escaped[I];
            }
        }
        return UTF8ToString(Label);
    }
    return {};
}

String KindName(TXDriveType Type)
{
    switch (Type) {
    case dtRemovable: return u"Removable Disk";
    case dtRemote: return u"Network Drive";
    case dtCDROM: return u"CD Drive";
    case dtRAMDISK: return u"RAM Disk";
    default: return u"Local Disk";
    }
}

// The FAT label of the drive, read from its boot sector; empty when the
// drive cannot be read or holds no label.
String FatLabel(const String& Root)
{
    const String Node = UTF8ToString(DeviceNodePath(Root).string());
    TOwnedPtr<TRawDevice> Device(NewRawDevice(Node));
    if (!Device || !Device->Open(Node).Ok())
        return {};
    TVolumeInfo Info;
    const bool Read = ReadVolumeInfo(*Device, Info).Ok();
    Device->Close();
    return Read ? Info.VolumeName : String();
}

}

fs::path SysfsRoot()
{
    std::lock_guard Guard(RootLock);
    return Root;
}

fs::path DeviceNodePath(const String& Root)
{
    return SysfsRoot().parent_path() / "dev" / fs::path(StringToUTF8(Root)).filename();
}

TSysfsRootScope::TSysfsRootScope(const fs::path& NewRoot)
{
    std::lock_guard Guard(RootLock);
    FSaved = std::exchange(Root, NewRoot);
}

TSysfsRootScope::~TSysfsRootScope()
{
    std::lock_guard Guard(RootLock);
    Root = FSaved;
}

std::vector<TDriveEntry> ListDrives()
{
    const fs::path Block = SysfsRoot() / "block";
    std::vector<std::string> Disks;
    std::error_code Error;
    for (fs::directory_iterator It(Block, Error), End; !Error && It != End; It.increment(Error))
        Disks.push_back(It->path().filename().string());
    std::sort(Disks.begin(), Disks.end());
    const std::set<std::string> System = SystemDevices();
    const std::set<std::string> Swap = SwapDevices();

    std::vector<TDriveEntry> Drives;
    for (const std::string& Name : Disks) {
        // Memory the system swaps to or keeps files in holds no card.
        if (StartsWith(Name, "zram") || StartsWith(Name, "ram") || Swap.contains(Name))
            continue;
        const fs::path Disk = Block / Name;
        std::string Backing;
        if (StartsWith(Name, "loop")) {
            Backing = ReadAttribute(Disk / "loop" / "backing_file");
            if (Backing.empty())
                continue; // a loop device nothing is attached to
        }
        const Int64 Size = ReadSize(Disk);
        if (Size == 0)
            continue; // an empty tray or slot: nothing to read
        const TXDriveType Type = DiskType(Name, Disk);
        const String Model = DiskModel(Disk, Backing);
        const size_t DiskIndex = Drives.size();
        Drives.push_back({ UTF8ToString("/dev/" + Name), Type, Model, Size, UTF8ToString(ReadAttribute(Disk / "dev")),
            System.contains(Name) });

        std::vector<std::string> Parts;
        for (fs::directory_iterator It(Disk, Error), End; !Error && It != End; It.increment(Error))
            if (fs::exists(It->path() / "partition"))
                Parts.push_back(It->path().filename().string());
        Error.clear();
        std::sort(Parts.begin(), Parts.end());
        for (const std::string& Part : Parts) {
            const Int64 PartSize = ReadSize(Disk / Part);
            if (PartSize == 0 || Swap.contains(Part))
                continue;
            const bool SystemPart = System.contains(Part);
            // The disk of a system partition is the system's disk.
            Drives[DiskIndex].System |= SystemPart;
            Drives.push_back({ UTF8ToString("/dev/" + Part), Type, Model, PartSize,
                UTF8ToString(ReadAttribute(Disk / Part / "dev")), SystemPart });
        }
    }
    return Drives;
}

void ListLogicalDriveRoots(TStrings* List)
{
    List->Clear();
    for (const TDriveEntry& Drive : ListDrives())
        List->Add(Drive.Root);
}

TXDriveType GetDriveType(const String& Root)
{
    for (const TDriveEntry& Drive : ListDrives())
        if (Drive.Root == Root)
            return Drive.Type;
    return dtNoRoot;
}

String DriveCaption(const TDriveEntry& Drive)
{
    // A disk its bus names only by number (a virtual disk) is named by its
    // kind, as the system names such drives.
    String Caption = Drive.Model.empty() ? KindName(Drive.Type) : Drive.Model;
    if (Drive.Size > 0)
        Caption += (Caption.empty() ? u"(" : u" (") + SizeText(Drive.Size) + u")";
    Caption += (Caption.empty() ? u"" : u" ") + Drive.Root;
    String Label;
    if (Drive.Type != dtCDROM && Drive.Type != dtRAMDISK && Drive.Size > 0)
        Label = FatLabel(Drive.Root);
    if (Label.empty())
        Label = LinkedLabel(Drive.Root);
    if (!Label.empty())
        Caption += u" [" + Label + u"]";
    return Caption;
}

String DriveOfPath(const String& Path)
{
    struct stat St { };
    if (::stat(StringToUTF8(Path).c_str(), &St) != 0)
        return {};
    const String Number = IntToStr(Int64(major(St.st_dev))) + u":" + IntToStr(Int64(minor(St.st_dev)));
    for (const TDriveEntry& Drive : ListDrives())
        if (Drive.DevNumber == Number)
            return Drive.Root;
    return {};
}

String ProgramDriveRoot()
{
    std::error_code Error;
    const fs::path Exe = fs::read_symlink("/proc/self/exe", Error);
    if (Error)
        return {};
    return DriveOfPath(UTF8ToString(Exe.parent_path().string()));
}
