#include "platform/rtl/StringList.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/win/Drives.h"
#include "platform/win/FakeDevice.h"
#include "platform/win/tests/FakeSysfsSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <locale.h>
#include <map>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using Testing::U8;
using namespace DriveTests;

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
        // Not the empty optical drive, not the compressed RAM disk.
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
    EXPECT_EQ(Roots->Strings(7), u"/dev/sdb1");
    EXPECT_EQ(GetDriveType(u"/dev/zram0"), dtNoRoot);
}

TEST_F(FakeSysfs, CaptionsNameModelSizeNodeAndTheCardsLabel)
{
    TSysfsRootScope Scope(Folder / "sys");
    // Labels are read from the nodes beside the fake sysfs, never from the
    // machine's own /dev: one node is a card image file, one a fake device.
    fs::create_directories(Folder / "dev");
    ASSERT_EQ(Testing::RunTool({ "mkfs.fat", "-C", "-n", "ANN CARD", (Folder / "dev" / "loop0").string(), "1440" })
                  .ExitCode,
        0);
    const std::string Image = (Folder / "card.img").string();
    ASSERT_EQ(Testing::RunTool({ "mkfs.fat", "-C", "-F", "16", "-n", "NIKON D90", Image, "64512" }).ExitCode, 0);
    const Testing::Bytes Bytes = Testing::ReadFileBytes(Image);
    auto Card = MakeOwned<TFakeDevice>(RawBytes(Bytes.begin(), Bytes.end()));
    TFakeDeviceRegistration Registered(UTF8ToString((Folder / "dev" / "sdb1").string()), Card.get());

    std::map<String, String> Captions;
    for (const TDriveEntry& D : ListDrives())
        Captions[D.Root] = DriveCaption(D);
    EXPECT_EQ(U8(Captions[u"/dev/sdb1"]), "Generic Card Reader (63.0 MB) /dev/sdb1 [NIKON D90]");
    EXPECT_EQ(U8(Captions[u"/dev/sda"]), "Fast SSD 512 (476.9 GB) /dev/sda");
    EXPECT_EQ(U8(Captions[u"/dev/loop0"]), "/home/ann/card.bin (64.0 MB) /dev/loop0 [ANN CARD]");
    EXPECT_EQ(U8(Captions[u"/dev/mmcblk0"]), "SD32G (29.7 GB) /dev/mmcblk0");
    // A card that refuses to be read is listed without its label.
    Card->FailOpen({ 10, 13 });
    for (const TDriveEntry& D : ListDrives())
        if (D.Root == u"/dev/sdb1")
            EXPECT_EQ(U8(DriveCaption(D)), "Generic Card Reader (63.0 MB) /dev/sdb1");
}

// A drive's size is written as the user's locale writes numbers, read as
// a start reads it: the test runs again in each locale.
TEST_F(FakeSysfs, CaptionSizesUseTheLocalesDecimalSeparator)
{
    const struct {
        const char* Locale;
        const char* Caption;
    } Cases[] = {
        { "de_DE.UTF-8", "Fast SSD 512 (476,9 GB) /dev/sda" },
        { "fr_FR.UTF-8", "Fast SSD 512 (476,9 GB) /dev/sda" },
        { "en_US.UTF-8", "Fast SSD 512 (476.9 GB) /dev/sda" },
    };
    std::vector<std::string> Locales;
    for (const auto& C : Cases)
        Locales.push_back(C.Locale);
    const Testing::TLocaleRuns Runs = Testing::RunThisTestInEachLocale(Locales, LC_NUMERIC_MASK);
    if (!Runs.Missing.empty())
        GTEST_SKIP() << Runs.Missing << " is not generated here (scripts/setup makes it)";
    if (!Runs.Row)
        return;
    TSysfsRootScope Scope(Folder / "sys");
    std::map<String, String> Captions;
    for (const TDriveEntry& D : ListDrives())
        Captions[D.Root] = DriveCaption(D);
    EXPECT_EQ(U8(Captions[u"/dev/sda"]), Cases[*Runs.Row].Caption);
}

// The machine's system on its fixed disk (root, the EFI partition, a swap
// partition), a swapped-to RAM disk, the card mounted where cards are, and
// a virtual disk its bus names only by number, labelled by the system.
TEST_F(FakeSysfs, TheSystemsDrivesAreMarkedAndSwapLeftOut)
{
    AddSystemMounts(Folder.Path());
    const fs::path Vda = AddDisk(Folder / "sys", "pci0000:00/0000:00:05.0/virtio2", "vda", "254:0", 536870912, false);
    Put(Vda / "device" / "vendor", "0x1af4");
    AddPartition(Vda, "vda1", "254:1", 536868864);
    fs::create_directories(Folder / "dev" / "disk" / "by-label");
    fs::create_symlink("../../vda1", Folder / "dev" / "disk" / "by-label" / "Spare\\x20Disk");
    TSysfsRootScope Scope(Folder / "sys");
    std::map<std::string, TDriveEntry> Drives;
    for (const TDriveEntry& D : ListDrives())
        Drives[U8(D.Root)] = D;
    for (const char* Gone : { "/dev/sda3", "/dev/zram0", "/dev/sr0" })
        EXPECT_FALSE(Drives.count(Gone)) << Gone;
    const std::pair<const char*, bool> Marks[] = {
        { "/dev/sda", true }, // the disk of the system's partitions
        { "/dev/sda1", true }, // /boot/efi
        { "/dev/sda2", true }, // through its mapped device, /
        { "/dev/sdb", false },
        { "/dev/sdb1", false }, // mounted, but no system folder
        { "/dev/mmcblk0", false },
        { "/dev/vda", false },
        { "/dev/loop0", false },
    };
    for (const auto& [Root, System] : Marks) {
        ASSERT_TRUE(Drives.count(Root)) << Root;
        EXPECT_EQ(Drives[Root].System, System) << Root;
    }
    // Named by its kind, as the others by their model.
    EXPECT_EQ(U8(DriveCaption(Drives["/dev/vda"])), "Local Disk (256.0 GB) /dev/vda");
    EXPECT_EQ(U8(DriveCaption(Drives["/dev/vda1"])), "Local Disk (256.0 GB) /dev/vda1 [Spare Disk]");
}

TEST_F(FakeSysfs, APathsDriveIsTheDriveOfItsDeviceNumber)
{
    // Point a fake partition at the device number of the test's own folder.
    struct stat St { };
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
    const Testing::TToolResult Lsblk = Testing::RunTool({ "lsblk", "-J", "-b", "-o", "PATH,RM,TYPE,SIZE" });
    if (Lsblk.ExitCode != 0)
        GTEST_SKIP() << "lsblk is not there";
    // What the system swaps to is no drive of the list.
    std::set<std::string> Swaps;
    std::ifstream SwapsFile("/proc/swaps");
    for (std::string Line; std::getline(SwapsFile, Line);)
        Swaps.insert(Line.substr(0, Line.find_first_of(" \t")));
    std::map<std::string, bool> Listed; // path, removable
    const std::regex Entry(
        R"re("path":\s*"([^"]+)",\s*"rm":\s*(true|false|"?[01]"?),\s*"type":\s*"([^"]+)",\s*"size":\s*"?(\w+)"?)re");
    for (std::sregex_iterator It(Lsblk.Output.begin(), Lsblk.Output.end(), Entry), End; It != End; ++It) {
        const std::string Path = (*It)[1], Type = (*It)[3], Size = (*It)[4];
        const bool Memory = Path.rfind("/dev/zram", 0) == 0 || Path.rfind("/dev/ram", 0) == 0;
        if ((Type == "disk" || Type == "part" || Type == "loop" || Type == "rom") && Size != "0" && Size != "null" &&
            !Memory && !Swaps.count(Path))
            Listed[Path] = (*It)[2] == "true" || (*It)[2].str().find('1') != std::string::npos;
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
    // Nothing else (no RAM disk, no swap), but for the mapped devices that
    // lsblk names by their links.
    for (const auto& [Path, Type] : Ours)
        if (Path.rfind("/dev/dm-", 0) != 0)
            EXPECT_TRUE(Listed.count(Path)) << Path;
}
