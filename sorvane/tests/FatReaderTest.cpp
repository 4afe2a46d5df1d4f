// The boot-sector geometry and the cluster table, checked against what
// mkfs.fat wrote and minfo reports, and against damaged boot sectors and
// tables: a damaged field never opens a table larger than the image backs.
#include "platform/rtl/Streams.h"
#include "platform/rtl/testing/FatImage.h"
#include "sorvane/carving/XDR.Work.F.FAT.h"
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace Testing;

// Writes V's low 16 bits little-endian, low byte first at At; the bits above 16 are dropped.
void Put16(Bytes& B, size_t At, UInt64 V)
{
    B[At] = Byte(V);
    B[At + 1] = Byte(V >> 8);
}
// Writes V's low 32 bits little-endian as two 16-bit halves. For example, 65536 becomes the bytes
// 00 00 01 00.
void Put32(Bytes& B, size_t At, UInt64 V)
{
    Put16(B, At, V);
    Put16(B, At + 2, V >> 16);
}

// Copies at most one boot sector from the image's start. An image shorter than that leaves the
// remaining bytes zero, because Boot is value-initialised.
TXBootSector BootOf(const Bytes& Image)
{
    TXBootSector Boot {};
    std::memcpy(Boot.data(), Image.data(), std::min<size_t>(Image.size(), Boot.size()));
    return Boot;
}

// The reader over Image held in memory; null when it does not open.
TOwnedPtr<TXFAT> OpenFAT(const Bytes& Image, TOwnedPtr<TBytesStream>& Stream)
{
    // The stream is handed back through Stream, so it outlives this call; Open gets only its raw
    // pointer.
    Stream.reset(New<TBytesStream>(Image));
    TOwnedPtr<TXFAT> Fat(New<TXFAT>());
    // The boot sector is set on the reader before Open runs.
    Fat->BootSector = BootOf(Image);
    if (!Fat->Open(Stream.get(), TXDiskInfoRecord()))
        return nullptr;
    return Fat;
}

// One FAT16 and one FAT32 image from mkfs.fat, made once for the suite.
class FatReader : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder is created first and deleted last, after both images, since the images live
        // inside it.
        Folder = new TTempFolder("fat-reader");
        Fat16 = new TFatImage(*Folder / "fat16.img", 16, 4096);
        Fat32 = new TFatImage(*Folder / "fat32.img", 32, 34000);
    }
    static void TearDownTestSuite()
    {
        delete Fat16;
        delete Fat32;
        delete Folder;
    }
    static inline TTempFolder* Folder = nullptr;
    static inline TFatImage* Fat16 = nullptr;
    static inline TFatImage* Fat32 = nullptr;
};

TEST_F(FatReader, BootSectorsAgainstMinfoAndDamage)
{
    // The worked example: 512 bytes per sector, 4 per cluster, 1 reserved,
    // 2 FATs of 200 sectors, 512 root entries, 65,536 sectors.
    Bytes Example(512);
    Put16(Example, 11, 512);
    Example[13] = 4;
    Put16(Example, 14, 1);
    Example[16] = 2;
    Put16(Example, 17, 512);
    Put16(Example, 22, 200);
    Put32(Example, 32, 65536);
    std::memcpy(Example.data() + 54, "FAT16   ", 8);

    const Bytes Image16 = ReadFileBytes(Fat16->Path());
    const Bytes Image32 = ReadFileBytes(Fat32->Path());
    // Image is taken by value, so each damaged case gets its own copy and Image16 and Image32 stay
    // as mkfs.fat wrote them.
    auto Changed = [](Bytes Image, const std::function<void(Bytes&)>& Change) {
        Change(Image);
        return Image;
    };
    // Counts whole clusters on the volume, subtracts the clusters taken up before the data area,
    // then adds 2 for the two leading records, which the second test expects to be clStart.
    const Int64 Clusters16 = [] {
        const auto& G = Fat16->Geometry();
        return G.TotalSectors / G.SectorsPerCluster - G.DataStart() / G.ClusterSize() + 2;
    }();
    const Int64 Clusters32 = [] {
        const auto& G = Fat32->Geometry();
        return G.TotalSectors / G.SectorsPerCluster - G.DataStart() / G.ClusterSize() + 2;
    }();

    struct TCase {
        const char* What;
        Bytes Image;
        // Made is only set for the two undamaged images.
        const TFatImage* Made; // geometry from minfo; null: not checked
        Byte Type;
        bool Opens;
        Int64 TableCount; // -1: not checked beyond the bound
    };
    const TCase Cases[] = {
        { "FAT16 from mkfs.fat", Image16, Fat16, xftFAT16, true, Clusters16 },
        { "FAT32 from mkfs.fat", Image32, Fat32, xftFAT32, true, Clusters32 },
        { "bytes per sector 0", Changed(Image16, [](Bytes& B) { Put16(B, 11, 0); }), nullptr, xftFAT16, false, 0 },
        { "bytes per sector 3", Changed(Image16, [](Bytes& B) { Put16(B, 11, 3); }), nullptr, xftFAT16, false, 0 },
        { "bytes per sector 8192", Changed(Image16, [](Bytes& B) { Put16(B, 11, 8192); }), nullptr, xftFAT16, false,
            0 },
        { "cluster size 0", Changed(Image16, [](Bytes& B) { B[13] = 0; }), nullptr, xftFAT16, false, 0 },
        { "cluster size 3", Changed(Image16, [](Bytes& B) { B[13] = 3; }), nullptr, xftFAT16, false, 0 },
        { "no FAT", Changed(Image16, [](Bytes& B) { B[16] = 0; }), nullptr, xftFAT16, false, 0 },
        { "FAT size 0", Changed(Image16, [](Bytes& B) { Put16(B, 22, 0); }), nullptr, xftFAT16, false, 0 },
        { "FAT32 FAT size 0", Changed(Image32, [](Bytes& B) { Put32(B, 36, 0); }), nullptr, xftFAT32, false, 0 },
        { "total sectors FFFFFFFF",
            Changed(Image16,
                [](Bytes& B) {
                    // Zeroing the 16-bit total at offset 19 makes the 32-bit total at offset 32
                    // the one that counts. The case expects the same table count as the undamaged
                    // image, so the huge total does not enlarge the table.
                    Put16(B, 19, 0);
                    Put32(B, 32, 0xFFFFFFFF);
                }),
            nullptr, xftFAT16, true, Clusters16 },
        { "FAT32 total and FAT size FFFFFFFF",
            Changed(Image32,
                [](Bytes& B) {
                    // Offset 36 holds the FAT32 sectors per FAT. Damaging it together with the
                    // total keeps the volume from opening, while damaging the total alone still
                    // opens with the normal count.
                    Put32(B, 32, 0xFFFFFFFF);
                    Put32(B, 36, 0xFFFFFFFF);
                }),
            nullptr, xftFAT32, false, 0 },
        { "FAT32 total sectors FFFFFFFF", Changed(Image32, [](Bytes& B) { Put32(B, 32, 0xFFFFFFFF); }), nullptr,
            xftFAT32, true, Clusters32 },
        { "FAT past the end", Changed(Image16, [](Bytes& B) { Put16(B, 14, 0xFFFF); }), nullptr, xftFAT16, false, 0 },
        { "image cut inside the FAT", Bytes(Image16.begin(), Image16.begin() + 512 + 1000), nullptr, xftFAT16, true,
            2 },
        { "image cut inside the data area",
            Bytes(Image16.begin(), Image16.begin() + Fat16->Geometry().ClusterOffset(12) + 100), nullptr, xftFAT16,
            true, 12 },
        { "image cut after the boot sector", Bytes(Image16.begin(), Image16.begin() + 512), nullptr, xftFAT16, false,
            0 },
        { "FAT12 text", Changed(Image16, [](Bytes& B) { std::memcpy(B.data() + 54, "FAT12   ", 8); }), nullptr,
            xftFAT12, false, 0 },
        { "no type text", Changed(Image16, [](Bytes& B) { std::memset(B.data() + 54, ' ', 8); }), nullptr, 0, false,
            0 },
    };
    // SCOPED_TRACE tags every failure inside the loop with the case's name.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        const TXBootSector Boot = BootOf(C.Image);
        EXPECT_EQ(FATTypeOfBoot(Boot), C.Type);
        // The geometry helpers are compared field by field with minfo's view of the same image,
        // and the count with the formula above.
        if (C.Made) {
            const auto& G = C.Made->Geometry();
            EXPECT_EQ(BootBytesPerSector(Boot), G.BytesPerSector);
            EXPECT_EQ(BootClusterSize(Boot), G.ClusterSize());
            EXPECT_EQ(BootFATSize(Boot), G.FATSectors * G.BytesPerSector);
            EXPECT_EQ(BootFATOffset(Boot, 0), G.FATOffset());
            EXPECT_EQ(BootFATOffset(Boot, 1), G.FATOffset(1));
            EXPECT_EQ(BootRootDirOffset(Boot), G.RootOffset());
            EXPECT_EQ(BootDataStart(Boot), G.DataStart());
            EXPECT_EQ(BootClusterOffset(Boot, 2), G.ClusterOffset(2));
            EXPECT_EQ(BootClusterCount(Boot), C.TableCount);
        }
        TOwnedPtr<TBytesStream> Stream;
        TOwnedPtr<TXFAT> Fat = OpenFAT(C.Image, Stream);
        // This is an ASSERT, so a case that opens or fails wrongly ends the test rather than
        // checking the table of a reader that should not exist.
        ASSERT_EQ(Fat != nullptr, C.Opens);
        if (!Fat)
            continue;
        // Never more records than clusters whose bytes the image holds.
        const Int64 Bound = Int64(C.Image.size()) / BootClusterSize(Boot) + 2;
        EXPECT_LE(Fat->Clusters.Count(), Bound);
        if (C.TableCount >= 0)
            EXPECT_EQ(Fat->Clusters.Count(), C.TableCount);
        // Each cluster from 2 up must end within the image's bytes.
        for (Int64 Cl = 2; Cl < Fat->Clusters.Count(); ++Cl)
            EXPECT_LE(Fat->ClusterOffset(Cl) + Fat->ClusterSize(), Int64(C.Image.size()));
    }

    // Tracing the example: the FAT starts after 1 reserved sector (512). The root follows 1 +
    // 2×200 = 401 sectors (205,312). 512 entries of 32 bytes add 16,384, giving 221,696. That is
    // 108 whole 2,048-byte clusters. So 65,536 / 4 − 108 + 2 = 16,278.
    const TXBootSector Boot = BootOf(Example);
    EXPECT_EQ(BootFATOffset(Boot, 0), 512);
    EXPECT_EQ(BootRootDirOffset(Boot), 205312);
    EXPECT_EQ(BootDataStart(Boot), 221696);
    EXPECT_EQ(BootDataStartClusters(Boot), 108);
    EXPECT_EQ(BootClusterCount(Boot), 16278);
    // The example's FAT lies beyond its 512 bytes: it does not open.
    TOwnedPtr<TBytesStream> Stream;
    // The first FAT would start at byte 512, exactly where the 512-byte image ends.
    EXPECT_EQ(OpenFAT(Example, Stream), nullptr);
}

TEST_F(FatReader, FatValuesBecomeRecords)
{
    Bytes Image16 = ReadFileBytes(Fat16->Path());
    // Entries are 2 bytes wide in the first FAT16 table and 4 bytes in FAT32, so cluster N sits at
    // offset + N × width.
    const Int64 F16 = Fat16->Geometry().FATOffset();
    // In order, these are a bad-cluster marker, the lowest end marker, the highest end marker, a
    // link to cluster 7, and a value in the reserved range.
    const std::pair<Int64, UInt64> Values16[] = { { 3, 0xFFF7 }, { 4, 0xFFF8 }, { 5, 0xFFFF }, { 6, 7 },
        { 7, 0xFFF0 } };
    for (auto [Cluster, Value] : Values16)
        Put16(Image16, size_t(F16 + Cluster * 2), Value);
    Bytes Image32 = ReadFileBytes(Fat32->Path());
    const Int64 F32 = Fat32->Geometry().FATOffset();
    // 0xFFFFFFFF and 0xF0000007 also set the upper four bits. The expectations show they are
    // ignored: the first still reads as last, and the second reads as a link to 7.
    const std::pair<Int64, UInt64> Values32[] = { { 3, 0x0FFFFFF7 }, { 4, 0x0FFFFFF8 }, { 5, 0xFFFFFFFF },
        { 6, 0xF0000007 }, { 7, 0x0FFFFFF0 } };
    for (auto [Cluster, Value] : Values32)
        Put32(Image32, size_t(F32 + Cluster * 4), Value);

    // Both images share one set of expectations, since the same clusters were given matching
    // values.
    for (const Bytes* Image : { &Image16, &Image32 }) {
        TOwnedPtr<TBytesStream> Stream;
        TOwnedPtr<TXFAT> Fat = OpenFAT(*Image, Stream);
        ASSERT_TRUE(Fat);
        const TXClusterArray& C = Fat->Clusters;
        EXPECT_EQ(C[0].State, clStart);
        EXPECT_EQ(C[1].State, clStart);
        // mkfs.fat gives the FAT32 root directory cluster 2 as a one-cluster chain. On FAT16,
        // cluster 2 is free.
        EXPECT_EQ(C[2].State, Fat->IsFAT32() ? clLast : clAvailable); // the FAT32 root
        EXPECT_EQ(C[3].State, clBad);
        EXPECT_EQ(C[4].State, clLast);
        EXPECT_EQ(C[5].State, clLast);
        EXPECT_EQ(C[6].State, clNext);
        EXPECT_EQ(C[6].Next, 7u); // upper four bits cleared
        // 0xFFF0 and 0x0FFFFFF0 are stored as links, but IsChainValue rejects them.
        EXPECT_EQ(C[7].State, clNext);
        EXPECT_FALSE(Fat->IsChainValue(C[7].Next)); // a reserved value
        EXPECT_TRUE(Fat->IsChainValue(7));
        EXPECT_FALSE(Fat->IsChainValue(1));
        // Count is one past the last record, so it is not a cluster a chain may name, nor is 1.
        EXPECT_FALSE(Fat->IsChainValue(Cardinal(C.Count())));
        EXPECT_EQ(C[8].State, clAvailable);
        if (Fat->IsFAT32())
            EXPECT_EQ(BootRootCluster(Fat->BootSector, C.Count()), 2u);
    }
    // A root cluster outside the table falls back to 2.
    TXBootSector Boot = BootOf(Image32);
    // Only bytes 44 to 46 of the root-cluster field at 44 are set. Whatever byte 47 holds, the
    // value lies far beyond 1000 records.
    Boot[44] = 0xFF;
    Boot[45] = 0xFF;
    Boot[46] = 0xFF;
    EXPECT_EQ(BootRootCluster(Boot, 1000), 2u);
    // 9 is inside a 1,000-record table, so it is returned as stored.
    Boot[44] = 9;
    Boot[45] = Boot[46] = Boot[47] = 0;
    EXPECT_EQ(BootRootCluster(Boot, 1000), 9u);
}

}
