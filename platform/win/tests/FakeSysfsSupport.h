// A fake sysfs for the drive lists' tests: a fixed disk with two
// partitions, a USB card reader that does not call itself removable, an SD
// slot, an attached and a free loop device, an empty optical drive and a
// compressed RAM disk, under a temporary folder's "sys".
#pragma once
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

namespace DriveTests {

namespace fs = std::filesystem;

inline void Put(const fs::path& File, const std::string& Text)
{
    fs::create_directories(File.parent_path());
    std::ofstream(File) << Text << "\n";
}

// A block device in the fake sysfs: its folder under devices/, linked
// from block/ as the kernel does.
inline fs::path AddDisk(const fs::path& Sys, const std::string& DevicePath, const std::string& Name,
    const std::string& Dev, Int64 Sectors, bool Removable)
{
    const fs::path Folder = Sys / "devices" / DevicePath / "block" / Name;
    Put(Folder / "dev", Dev);
    Put(Folder / "size", std::to_string(Sectors));
    Put(Folder / "removable", Removable ? "1" : "0");
    fs::create_directories(Sys / "block");
    fs::create_symlink(fs::relative(Folder, Sys / "block"), Sys / "block" / Name);
    return Folder;
}

inline void AddPartition(const fs::path& Disk, const std::string& Name, const std::string& Dev, Int64 Sectors)
{
    Put(Disk / Name / "partition", "1");
    Put(Disk / Name / "dev", Dev);
    Put(Disk / Name / "size", std::to_string(Sectors));
}

inline void MakeFakeSysfs(const fs::path& Sys)
{
    const fs::path Sda =
        AddDisk(Sys, "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0", "sda", "8:0", 1000215216, false);
    Put(Sda / "device" / "vendor", "ATA     ");
    Put(Sda / "device" / "model", "Fast SSD 512    ");
    AddPartition(Sda, "sda1", "8:1", 1048576);
    AddPartition(Sda, "sda2", "8:2", 999164560);
    Put(Sda / "queue" / "rotational", "0"); // not a partition
    const fs::path Sdb = AddDisk(Sys, "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0", "sdb",
        "8:16", 131072, false);
    Put(Sdb / "device" / "vendor", "Generic");
    Put(Sdb / "device" / "model", "Card Reader");
    AddPartition(Sdb, "sdb1", "8:17", 129024);
    const fs::path Mmc = AddDisk(Sys, "platform/soc/mmc_host/mmc0/mmc0:aaaa", "mmcblk0", "179:0", 62333952, false);
    Put(Mmc / "device" / "name", "SD32G");
    AddPartition(Mmc, "mmcblk0p1", "179:1", 62325760);
    const fs::path Loop0 = AddDisk(Sys, "virtual", "loop0", "7:0", 131072, false);
    Put(Loop0 / "loop" / "backing_file", "/home/ann/card.bin");
    AddDisk(Sys, "virtual", "loop1", "7:1", 0, false);
    AddDisk(Sys, "pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0", "sr0", "11:0", 0, true);
    AddDisk(Sys, "virtual", "zram0", "252:0", 8388608, false);
}

// The system of the fake machine, in "proc" beside its "sys": "/" on a
// mapped device standing on sda2, the EFI partition sda1, a swap partition
// sda3 and the swapped-to RAM disk, the card sdb1 mounted under /media.
inline void AddSystemMounts(const fs::path& Folder)
{
    const fs::path Sda = Folder / "sys" / "block" / "sda";
    AddPartition(Sda, "sda3", "8:3", 4194304);
    AddDisk(Folder / "sys", "virtual", "dm-0", "253:0", 999164560, false);
    Put(Folder / "sys" / "block" / "dm-0" / "slaves" / "sda2" / "dev", "8:2");
    Put(Folder / "proc" / "mounts",
        "sysfs /sys sysfs rw 0 0\n"
        "/dev/mapper/root / ext4 rw,relatime 0 0\n"
        "/dev/sda1 /boot/efi vfat rw 0 0\n"
        "/dev/sdb1 /media/ann/NIKON\\040D90 vfat rw 0 0");
    Put(Folder / "proc" / "swaps",
        "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
        "/dev/sda3                               partition\t2097148\t\t0\t\t-2\n"
        "/dev/zram0                              partition\t4194300\t\t0\t\t100");
    // The mapped device's name leads to its node, as udev links it.
    fs::create_directories(Folder / "dev" / "mapper");
    Put(Folder / "dev" / "dm-0", "");
    fs::create_symlink("../dm-0", Folder / "dev" / "mapper" / "root");
}

class FakeSysfs : public testing::Test {
protected:
    void SetUp() override { MakeFakeSysfs(Folder / "sys"); }
    Testing::TTempFolder Folder;
};

}
