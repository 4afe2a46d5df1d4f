#include "rtl/StringList.h"
#include "rtl/testing/Testing.h"
#include "win/Drives.h"
#include "win/FakeDevice.h"
#include <gtest/gtest.h>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;
using Testing::U8;

namespace {

void Put(const fs::path& File, const std::string& Text)
{
    fs::create_directories(File.parent_path());
    std::ofstream(File) << Text << "\n";
}

// A block device in the fake sysfs: its folder under devices/, linked
// from block/ as the kernel does.
fs::path AddDisk(const fs::path& Sys, const std::string& DevicePath, const std::string& Name, const std::string& Dev,
    Int64 Sectors, bool Removable)
{
    const fs::path Folder = Sys / "devices" / DevicePath / "block" / Name;
    Put(Folder / "dev", Dev);
    Put(Folder / "size", std::to_string(Sectors));
    Put(Folder / "removable", Removable ? "1" : "0");
    fs::create_directories(Sys / "block");
    fs::create_symlink(fs::relative(Folder, Sys / "block"), Sys / "block" / Name);
    return Folder;
}

void AddPartition(const fs::path& Disk, const std::string& Name, const std::string& Dev, Int64 Sectors)
{
    Put(Disk / Name / "partition", "1");
    Put(Disk / Name / "dev", Dev);
    Put(Disk / Name / "size", std::to_string(Sectors));
}

// A machine with a fixed disk, a USB card reader that does not call itself
// removable, an SD slot, an attached and a free loop device, an empty
// optical drive and a compressed RAM disk.
class FakeSysfs : public testing::Test {
protected:
    void SetUp() override
    {
        const fs::path Sys = Folder / "sys";
        const fs::path Sda = AddDisk(Sys, "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0", "sda", "8:0",
            1000215216, false);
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
    Testing::TTempFolder Folder;
};

}

TEST_F(FakeSysfs, DrivesAreDisksPartitionsAndAttachedLoopsWithTheirTypes)
{
    TSysfsRootScope Scope(Folder / "sys");
    struct TExpected {
        const char16_t* Root;
        TXDriveType Type;
        const char16_t* Model;
        Int64 Size;
        const char16_t* Dev;
    };
    const TExpected Expected[] = {
        { u"/dev/loop0", dtFixed, u"/home/ann/card.bin", 131072 * 512LL, u"7:0" },
        { u"/dev/mmcblk0", dtRemovable, u"SD32G", 62333952 * 512LL, u"179:0" },
        { u"/dev/mmcblk0p1", dtRemovable, u"SD32G", 62325760 * 512LL, u"179:1" },
        { u"/dev/sda", dtFixed, u"Fast SSD 512", 1000215216 * 512LL, u"8:0" },
        { u"/dev/sda1", dtFixed, u"Fast SSD 512", 1048576 * 512LL, u"8:1" },
        { u"/dev/sda2", dtFixed, u"Fast SSD 512", 999164560 * 512LL, u"8:2" },
        { u"/dev/sdb", dtRemovable, u"Generic Card Reader", 131072 * 512LL, u"8:16" },
        { u"/dev/sdb1", dtRemovable, u"Generic Card Reader", 129024 * 512LL, u"8:17" },
        { u"/dev/sr0", dtCDROM, u"", 0, u"11:0" },
        { u"/dev/zram0", dtRAMDISK, u"", 8388608 * 512LL, u"252:0" },
    };
    const std::vector<TDriveEntry> Drives = ListDrives();
    ASSERT_EQ(Drives.size(), std::size(Expected));
    for (size_t I = 0; I < Drives.size(); ++I) {
        SCOPED_TRACE(U8(Expected[I].Root));
        EXPECT_EQ(Drives[I],
            (TDriveEntry { Expected[I].Root, Expected[I].Type, Expected[I].Model, Expected[I].Size, Expected[I].Dev }));
        EXPECT_EQ(GetDriveType(Expected[I].Root), Expected[I].Type);
    }
    EXPECT_EQ(GetDriveType(u"/dev/loop1"), dtNoRoot);

    TOwnedPtr<TStringList> Roots(New<TStringList>());
    Roots->Add(u"stale");
    ListLogicalDriveRoots(Roots.get());
    ASSERT_EQ(Roots->Count(), Integer(std::size(Expected)));
    EXPECT_EQ(Roots->Strings(0), u"/dev/loop0");
    EXPECT_EQ(Roots->Strings(9), u"/dev/zram0");
}

TEST_F(FakeSysfs, CaptionsNameModelSizeNodeAndTheCardsLabel)
{
    TSysfsRootScope Scope(Folder / "sys");
    const std::string Image = (Folder / "card.img").string();
    ASSERT_EQ(Testing::RunTool({ "mkfs.fat", "-C", "-F", "16", "-n", "NIKON D90", Image, "64512" }).ExitCode, 0);
    const Testing::Bytes Bytes = Testing::ReadFileBytes(Image);
    auto Card = MakeOwned<TFakeDevice>(RawBytes(Bytes.begin(), Bytes.end()));
    TFakeDeviceRegistration Registered(u"/dev/sdb1", Card.get());

    std::map<String, String> Captions;
    for (const TDriveEntry& D : ListDrives())
        Captions[D.Root] = DriveCaption(D);
    EXPECT_EQ(U8(Captions[u"/dev/sdb1"]), "Generic Card Reader (63.0 MB) /dev/sdb1 [NIKON D90]");
    EXPECT_EQ(U8(Captions[u"/dev/sda"]), "Fast SSD 512 (476.9 GB) /dev/sda");
    EXPECT_EQ(U8(Captions[u"/dev/sr0"]), "/dev/sr0");
    EXPECT_EQ(U8(Captions[u"/dev/loop0"]), "/home/ann/card.bin (64.0 MB) /dev/loop0");
    // A card that refuses to be read is listed without its label.
    Card->FailOpen({ 10, 13 });
    for (const TDriveEntry& D : ListDrives())
        if (D.Root == u"/dev/sdb1")
            EXPECT_EQ(U8(DriveCaption(D)), "Generic Card Reader (63.0 MB) /dev/sdb1");
}

TEST_F(FakeSysfs, APathsDriveIsTheDriveOfItsDeviceNumber)
{
    // Point a fake partition at the device number of the test's own folder.
    struct stat St {};
    ASSERT_EQ(::stat(Folder.Path().c_str(), &St), 0);
    const std::string Number = std::to_string(major(St.st_dev)) + ":" + std::to_string(minor(St.st_dev));
    Put(Folder / "sys" / "block" / "sdb" / "sdb1" / "dev", Number);
    TSysfsRootScope Scope(Folder / "sys");
    EXPECT_EQ(U8(DriveOfPath(UTF8ToString(Folder.Path().string()))), major(St.st_dev) == 0 ? "" : "/dev/sdb1");
    EXPECT_EQ(DriveOfPath(UTF8ToString((Folder / "missing").string())), u"");
}

TEST_F(FakeSysfs, AnEmptyOrMissingSysfsListsNothing)
{
    TSysfsRootScope Scope(Folder / "nowhere");
    EXPECT_TRUE(ListDrives().empty());
    EXPECT_EQ(GetDriveType(u"/dev/sda"), dtNoRoot);
}

// This machine's drives against what lsblk reports.
TEST(Drives, TheListMatchesLsblk)
{
    const Testing::TToolResult Lsblk = Testing::RunTool({ "lsblk", "-J", "-o", "PATH,RM,TYPE" });
    if (Lsblk.ExitCode != 0)
        GTEST_SKIP() << "lsblk is not there";
    std::map<std::string, bool> Listed; // path, removable
    const std::regex Entry(R"re("path":\s*"([^"]+)",\s*"rm":\s*(true|false|"?[01]"?),\s*"type":\s*"([^"]+)")re");
    for (std::sregex_iterator It(Lsblk.Output.begin(), Lsblk.Output.end(), Entry), End; It != End; ++It) {
        const std::string Type = (*It)[3];
        if (Type == "disk" || Type == "part" || Type == "loop" || Type == "rom")
            Listed[(*It)[1]] = (*It)[2] == "true" || (*It)[2].str().find('1') != std::string::npos;
    }
    ASSERT_FALSE(Listed.empty()) << Lsblk.Output;

    std::map<std::string, TXDriveType> Ours;
    for (const TDriveEntry& D : ListDrives())
        Ours[U8(D.Root)] = D.Type;
    for (const auto& [Path, Removable] : Listed) {
        SCOPED_TRACE(Path);
        ASSERT_TRUE(Ours.count(Path));
        if (Removable && Path.find("/dev/sr") != 0)
            EXPECT_EQ(Ours[Path], dtRemovable);
    }
    // lsblk leaves out RAM disks and empty drives, which the list keeps.
    for (const auto& [Path, Type] : Ours)
        if (!Listed.count(Path))
            EXPECT_TRUE(Type == dtRAMDISK || Type == dtCDROM || Type == dtRemovable) << Path;
}
