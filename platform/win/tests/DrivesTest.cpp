#include "platform/rtl/StringList.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/win/Drives.h"
#include "platform/win/FakeDevice.h"
#include "platform/win/tests/FakeSysfsSupport.h"
#include <gtest/gtest.h>
#include <fstream>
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
    EXPECT_EQ(U8(Captions[u"/dev/sr0"]), "/dev/sr0");
    EXPECT_EQ(U8(Captions[u"/dev/loop0"]), "/home/ann/card.bin (64.0 MB) /dev/loop0 [ANN CARD]");
    EXPECT_EQ(U8(Captions[u"/dev/mmcblk0"]), "SD32G (29.7 GB) /dev/mmcblk0");
    // A card that refuses to be read is listed without its label.
    Card->FailOpen({ 10, 13 });
    for (const TDriveEntry& D : ListDrives())
        if (D.Root == u"/dev/sdb1")
            EXPECT_EQ(U8(DriveCaption(D)), "Generic Card Reader (63.0 MB) /dev/sdb1");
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
