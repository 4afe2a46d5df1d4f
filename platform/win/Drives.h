// The drives a user may read from, found in sysfs: whole disks, their
// partitions and loop devices that have a backing file; not swap, not
// compressed or plain RAM disks, not a drive of size 0 (an empty tray). A
// drive's root is its device node ("/dev/sdb1"); its type is the kind the
// drive lists of the program filter by; a system drive holds a mounted
// system folder ("/", "/boot", "/usr" ...), or is the disk of such a
// partition. The sysfs root can be moved for tests; the device nodes read
// for labels, the mounts and the swaps are then those of the "dev" and
// "proc" folders beside it, so a fake machine never reads the real one's:
//
//     TSysfsRootScope Fake(Folder / "sys"); // Folder / "dev", / "proc"
//     for (const TDriveEntry& D : ListDrives()) ...
#pragma once
#include "platform/rtl/Object.h"
#include <filesystem>
#include <vector>

class TStrings;

// The kinds of drive, with the system's numbering 0..6.
enum TXDriveType { dtUnknown, dtNoRoot, dtRemovable, dtFixed, dtRemote, dtCDROM, dtRAMDISK };

struct TDriveEntry {
    String Root; // the device node, "/dev/sdb1"
    TXDriveType Type = dtUnknown;
    String Model; // of the disk; a loop's backing file
    Int64 Size = 0; // bytes
    String DevNumber; // "8:17", as sysfs gives it
    bool System = false; // holds the running system: never to scan or restore onto
    bool operator==(const TDriveEntry&) const = default;
};

// The sysfs the lists read ("/sys" unless a test moved it).
std::filesystem::path SysfsRoot();
// Where the drive whose root is Root is read: its node in the "dev" folder
// beside the sysfs root ("/dev/sdb1" on the machine itself).
std::filesystem::path DeviceNodePath(const String& Root);
// Moves the sysfs root while it lives.
class TSysfsRootScope {
public:
    explicit TSysfsRootScope(const std::filesystem::path& Root);
    ~TSysfsRootScope();
    TSysfsRootScope(const TSysfsRootScope&) = delete;
    TSysfsRootScope& operator=(const TSysfsRootScope&) = delete;

private:
    std::filesystem::path FSaved;
};

// Every drive, disks in name order each followed by its partitions.
// Unreadable entries are passed over; a sysfs without block devices gives
// an empty list.
std::vector<TDriveEntry> ListDrives();
// Clears List and adds the root of every drive, in ListDrives' order.
void ListLogicalDriveRoots(TStrings* List);
// The type of the drive whose root is Root; dtNoRoot when there is none.
TXDriveType GetDriveType(const String& Root);
// What the drive lists show: model (or, without one, the kind: "Local
// Disk"), size, node and the file system's label (the FAT label when the
// drive can be read, else the system's by-label name): "Card Reader
// (62.5 MB) /dev/sdb1 [NIKON]".
String DriveCaption(const TDriveEntry& Drive);
// The root of the drive that holds Path (the drive whose device number is
// Path's st_dev); empty when none does (a folder on tmpfs or overlay).
String DriveOfPath(const String& Path);
// The drive of the program's own folder.
String ProgramDriveRoot();
