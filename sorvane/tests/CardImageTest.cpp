// Volumes and card images: FAT16 and FAT32 images made by mkfs.fat are
// recognised with their volume information, saved as card images with the
// XML trailer, and opened again from the trailer.
#include "platform/rtl/StringList.h"
#include "framework/core/XCore.Errors.h"
#include "sorvane/input/XCore.IO.Classes.h"
#include "platform/win/VolumeInfo.h"
#include "platform/rtl/testing/Testing.h"
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using Testing::RunTool;

TEST(CardImage, TrailerWrittenAndReadBack)
{
    TXDiskInfoRecord Info;
    // 3000000000 is above the signed 32-bit range; the serial must still be written and read back
    // unchanged.
    Info.VolumeSerial = 3000000000u;
    Info.MaxComponentLength = 255;
    Info.VolumeName = u"A&B <\"x'>";
    Info.FileSystemName = u"FAT32";
    Info.BytesPerSector = 512;
    Info.ClusterSize = 4096;
    Info.TotalClusters = 1000;
    Info.FreeClusters = 10;
    UTF8String Xml = Info.SaveXml();
    EXPECT_EQ(Xml.substr(0, 7), "<xml>\r\n");
    // The volume name's &, <, ", ' and > are written as XML entities.
    EXPECT_NE(Xml.find("<volume_name>A&amp;B &lt;&quot;x&apos;&gt;</volume_name>"), std::string::npos);
    EXPECT_NE(Xml.find("<volume_serial>3000000000</volume_serial>"), std::string::npos);
    EXPECT_EQ(Xml.substr(Xml.size() - 8), "\r\n</xml>");

    TXDiskInfoRecord Back;
    Back.LoadXml(Xml);
    EXPECT_EQ(Back.VolumeSerial, 3000000000u);
    EXPECT_EQ(Back.VolumeName, Info.VolumeName);
    // LoadXml derives the rest: 4096 / 512 gives 8 sectors per cluster. 4096 * 1000 clusters gives
    // 4096000 total bytes, the same as the disk size. 4096 * 10 free clusters gives 40960.
    EXPECT_EQ(Back.SectorsPerCluster, 8u);
    EXPECT_EQ(Back.TotalBytes, 4096000);
    EXPECT_EQ(Back.DiskSize, 4096000);
    EXPECT_EQ(Back.FreeBytes, 40960);

    // Damaged numbers read as 0, never as garbage.
    Back.LoadXml("<xml><volume_serial>-1</volume_serial><cluster_size>99999999999</cluster_size>"
                 "<total_clusters>-5</total_clusters><sector_size>0</sector_size></xml>");
    EXPECT_EQ(Back.VolumeSerial, 0u);
    EXPECT_EQ(Back.ClusterSize, 0u);
    // With ClusterSize 0, ClusterSizeOrDefault falls back to 1024.
    EXPECT_EQ(Back.ClusterSizeOrDefault(), 1024u);
    EXPECT_EQ(Back.TotalClusters, 0);
}

TEST(CardImage, FatImagesAreRecognisedAndCopiedWithTheirTrailer)
{
    if (!Testing::HaveTool("mkfs.fat") || !Testing::HaveTool("minfo"))
        GTEST_SKIP() << "mkfs.fat or mtools is not installed";
    Testing::TTempFolder Dir;
    const struct {
        const char* Fat;
        int SizeKiB;
        const char16_t* Name;
        Byte Kind;
    } Cases[] = { { "16", 20480, u"FAT", xfkFAT16 }, { "32", 40960, u"FAT32", xfkFAT32 } };
    for (const auto& C : Cases) {
        const std::string Image = (Dir / ("fat" + std::string(C.Fat) + ".img")).string();
        // -C creates the image file at SizeKiB KiB, -i sets the serial and -n the label. -s 4
        // gives 4 sectors of 512 bytes, the 2048-byte clusters checked below.
        ASSERT_EQ(RunTool({ "mkfs.fat", "-C", "-F", C.Fat, "-n", "CARD A&B", "-i", "1234ABCD", "-s", "4", Image,
                              std::to_string(C.SizeKiB) })
                      .ExitCode,
            0);
        const Testing::TToolResult Check = RunTool({ "minfo", "-i", Image, "::" });

        // Cleared at the start of each case so the error check at the end reflects only this case.
        ClearXError();
        TOwnedPtr<TXDiskIO> Disk(New<TXDiskIO>(nullptr));
        ASSERT_TRUE(Disk->Open(S(Image), xofRead)) << GetXErrorCode();
        // For FAT16 the expected file system name is plain "FAT"; only FAT32 carries its number.
        EXPECT_EQ(Disk->Info.FileSystemName, C.Name);
        EXPECT_EQ(Disk->FileSystem, C.Kind);
        EXPECT_EQ(Disk->Info.VolumeName, u"CARD A&B");
        EXPECT_EQ(Disk->Info.VolumeSerial, 0x1234ABCDu);
        EXPECT_EQ(Disk->Info.BytesPerSector, 512u);
        EXPECT_EQ(Disk->Info.ClusterSize, 2048u);
        EXPECT_EQ(Disk->Info.DiskSize, Int64(C.SizeKiB) * 1024);
        EXPECT_GT(Disk->Info.FreeClusters, 0);
        EXPECT_LE(Disk->Info.FreeClusters, Disk->Info.TotalClusters);
        ASSERT_EQ(Check.ExitCode, 0);
        EXPECT_NE(Check.Output.find("serial number: 1234ABCD"), std::string::npos) << Check.Output;

        const std::string Card = (Dir / ("card" + std::string(C.Fat) + ".bin")).string();
        // The saved card is reopened from the file alone; its volume information must match the
        // original's, read back from the trailer.
        ASSERT_TRUE(Disk->SaveToFile(S(Card)));
        TOwnedPtr<TXFileDiskIO> File(New<TXFileDiskIO>(nullptr));
        ASSERT_TRUE(File->Open(S(Card), xofRead));
        EXPECT_EQ(File->Info.VolumeName, u"CARD A&B");
        EXPECT_EQ(File->Info.FileSystemName, C.Name);
        EXPECT_EQ(File->Info.TotalClusters, Disk->Info.TotalClusters);
        EXPECT_EQ(File->Info.FreeClusters, Disk->Info.FreeClusters);
        EXPECT_EQ(File->Info.DiskSize, File->Stream()->Size());
        EXPECT_EQ(File->FileSystem, C.Kind);
        // The volume's bytes come first, unchanged: mtools reads the copy.
        EXPECT_EQ(RunTool({ "minfo", "-i", Card, "::" }).ExitCode, 0);
        EXPECT_EQ(GetXErrorCode(), 0);
    }
}

// With no trailer, the kind comes from text in the boot sector: at 54 for FAT12 and FAT16, 82 for
// FAT32 and 3 for exFAT. A zeroed file gives xfkNone. The cluster size falls back to 1024, and
// even a 100-byte file opens.
TEST(CardImage, ImagesWithoutTrailerAndKindsFromTheBootSector)
{
    Testing::TTempFolder Dir;
    const struct {
        const char* Name;
        size_t Size;
        Int64 TextAt;
        const char* Text;
        Byte Kind;
    } Cases[] = {
        { "tiny", 100, 54, "FAT16   ", xfkFAT16 },
        { "fat12", 70000, 54, "FAT12   ", xfkFAT12 },
        { "fat32", 70000, 82, "FAT32   ", xfkFAT32 },
        { "exfat", 4096, 3, "EXFAT   ", xfkExFAT },
        { "none", 40000, 0, "", xfkNone },
    };
    for (const auto& C : Cases) {
        std::string Bytes(C.Size, '\0');
        Bytes.replace(size_t(C.TextAt), std::strlen(C.Text), C.Text);
        const std::string Path = (Dir / (std::string(C.Name) + ".bin")).string();
        std::ofstream(Path, std::ios::binary).write(Bytes.data(), std::streamsize(Bytes.size()));
        ClearXError();
        TOwnedPtr<TXFileDiskIO> File(New<TXFileDiskIO>(nullptr));
        ASSERT_TRUE(File->Open(S(Path), xofRead)) << C.Name;
        EXPECT_EQ(File->Info.DiskSize, Int64(C.Size)) << C.Name;
        EXPECT_EQ(File->Info.ClusterSizeOrDefault(), 1024u);
        EXPECT_EQ(File->FileSystem, C.Kind) << C.Name;
        EXPECT_EQ(GetXErrorCode(), 0) << C.Name;
    }
    ClearXError();
    // A missing file makes Open fail with error code 31 and leaves no stream.
    TOwnedPtr<TXFileDiskIO> Missing(New<TXFileDiskIO>(nullptr));
    EXPECT_FALSE(Missing->Open(u"/nonexistent/card.bin", xofRead));
    EXPECT_EQ(GetXErrorCode(), 31);
    EXPECT_EQ(Missing->Stream(), nullptr);
    ClearXError();
}

// A card image saved over the file it was opened from: the copy is read
// whole before it takes the file's place, so nothing is lost.
TEST(CardImage, SavingOverTheSourceKeepsItsBytes)
{
    Testing::TTempFolder Dir;
    std::string Bytes(300000, '\0');
    // The pattern makes the bytes vary through the file, and the FAT16 text at 54 lets it open as
    // a card.
    for (size_t I = 0; I < Bytes.size(); ++I)
        Bytes[I] = char(I * 13 % 251);
    Bytes.replace(54, 8, "FAT16   ");
    const std::string Path = (Dir / "self.bin").string();
    std::ofstream(Path, std::ios::binary).write(Bytes.data(), std::streamsize(Bytes.size()));
    TOwnedPtr<TXFileDiskIO> File(New<TXFileDiskIO>(nullptr));
    ASSERT_TRUE(File->Open(S(Path), xofRead));
    // The save over the source must succeed. A save into a folder that does not exist must fail.
    EXPECT_TRUE(File->SaveToFile(S(Path)));
    EXPECT_FALSE(File->SaveToFile(Dir.File("missing/copy.bin")));
    // Closed before the file is read back for the comparison.
    File->Close();
    std::ifstream In(Path, std::ios::binary);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(In)), {}) == Bytes);
    std::vector<std::string> Left;
    // Only self.bin may be left in the folder after both saves.
    for (const auto& Entry : std::filesystem::directory_iterator(Dir.Path()))
        Left.push_back(Entry.path().filename().string());
    EXPECT_EQ(Left, std::vector<std::string> { "self.bin" });
}

TEST(CardImage, DescribeListsTheSetFlags)
{
    TXDiskInfoRecord Info;
    // These two flags are 2 and 4; the Flags line shows their sum, 6, then one name per set flag.
    Info.FileSystemFlags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
    Info.TotalBytes = 2048;
    TOwnedPtr<TStringList> Lines(New<TStringList>());
    Info.Describe(Lines.get());
    ASSERT_EQ(Lines->Count(), 15);
    EXPECT_EQ(Lines->Strings(5), u"Flags: 6 , FilePreserveCase, SupportsUnicode");
    // The total is shown in bytes and then in KB: 2048 bytes is 2.00 KB.
    EXPECT_EQ(Lines->Strings(11), u"Total space: 2048 2.00 KB");
}

}
