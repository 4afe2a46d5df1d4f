/*
 * Writes each fuzz input to one temporary file and opens it as a card image, so the trailer
 * search, the XML load, the file-system detection and Describe all run over arbitrary bytes. The
 * seeds are a trailer alone, a FAT12 image from mkfs.fat, and that image with the trailer
 * appended.
 */
#include "platform/rtl/testing/FuzzTarget.h"
#include "platform/rtl/StringList.h"
#include "sorvane/input/XCore.IO.Classes.h"
#include <fstream>

namespace {

// The card image file every input is written to, removed at the end.
struct TImageFile {
    std::string Name;
    TImageFile()
    {
        char Template[] = "/tmp/fuzz-card-XXXXXX";
        // Only the name is kept: the descriptor is closed at once, and each input reopens the file
        // by name.
        const int Fd = ::mkstemp(Template);
        if (Fd >= 0)
            ::close(Fd);
        Name = Template;
    }
    ~TImageFile() { ::unlink(Name.c_str()); }
};

const std::string& ImageFile()
{
    static const TImageFile File;
    return File.Name;
}

TXDiskInfoRecord SampleInfo()
{
    TXDiskInfoRecord Info;
    Info.RootPath = u"/dev/sdb1";
    Info.VolumeSerial = 0x1234ABCD;
    Info.FileSystemFlags = 0x2 | 0x4;
    Info.MaxComponentLength = 255;
    // Holds XML's special characters, so saving and loading the trailer must escape them.
    Info.VolumeName = u"CARD <&>";
    Info.FileSystemName = u"FAT";
    Info.BytesPerSector = 512;
    Info.SectorsPerCluster = 4;
    Info.ClusterSize = 2048;
    // The figures agree with each other: 700 × 2048 = 1433600 total bytes and 12 × 2048 = 24576
    // free.
    Info.TotalClusters = 700;
    Info.TotalBytes = 1433600;
    Info.FreeClusters = 12;
    Info.FreeBytes = 24576;
    Info.DiskSize = 1474560;
    return Info;
}

} // namespace

// The input as a card image: its trailer is searched and read, then its
// boot sector tells the file system.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::ofstream(ImageFile(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(Data), std::streamsize(Size));
    TOwnedPtr<TXFileDiskIO> Card(New<TXFileDiskIO>(nullptr));
    if (Card->Open(UTF8ToString(ImageFile()), xofRead)) {
        TOwnedPtr<TStringList> Lines(MakeOwned<TStringList>());
        Card->Info.Describe(Lines.get());
        Card->Close();
    }
    return 0;
}

void FuzzSeeds(TFuzzSeeds& Seeds)
{
    const UTF8String Trailer = SampleInfo().SaveXml();
    Seeds.Add("trailer-only.bin", Trailer);
    Seeds.AddFromTool("fat12.bin", { "mkfs.fat", "-C", "-F", "12", "{}", "1440" }, {}, 2048);
    // A copy is walked, since Add grows the list being read.
    for (auto& [Name, Bytes] : std::vector(Seeds.Items()))
        if (Name == "fat12.bin")
            Seeds.Add("fat12-trailer.bin", Bytes + Trailer);
}
