/*
 * Decodes the geometry of a FAT boot sector from fixed little-endian fields and loads the first
 * FAT into a table with one record per cluster. The free boot routines each read the sector afresh
 * and build on one another: the data start rests on the root directory offset, which rests on the
 * FAT offset and FAT size. TXFAT::Open needs BootSector filled before it is called. It uses these
 * routines to bound how many entries it reads, and IsChainValue later checks next-cluster values
 * against the loaded table.
 */
#include "sorvane/carving/XDR.Work.F.FAT.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include <algorithm>
#include <cstring>
#include <string>

X_REGISTER_CLASS(TXFAT)

namespace {

Int64 Le16(const TXBootSector& B, size_t At)
{
    // Byte At is the low byte; for example, bytes 00 02 at offset 11 give 512.
    return Int64(B[At]) | Int64(B[At + 1]) << 8;
}
Int64 Le32(const TXBootSector& B, size_t At)
{
    return Le16(B, At) | Le16(B, At + 2) << 16;
}
bool PowerOfTwo(Int64 V)
{
    return V > 0 && (V & (V - 1)) == 0;
}

std::string TypeText(const TXBootSector& Boot, size_t At)
{
    // The eight bytes of the label field have spaces stripped on both sides, and an all-space
    // field gives an empty string, which matches no type.
    std::string S(reinterpret_cast<const char*>(Boot.data() + At), 8);
    const size_t B = S.find_first_not_of(' ');
    if (B == std::string::npos)
        return {};
    return S.substr(B, S.find_last_not_of(' ') - B + 1);
}

Int64 TotalSectors(const TXBootSector& Boot)
{
    // The 16-bit count at offset 19 wins unless it is 0, in which case the 32-bit count at offset
    // 32 is used.
    const Int64 Small = Le16(Boot, 19);
    return Small != 0 ? Small : Le32(Boot, 32);
}

Int64 NumberOfFATs(const TXBootSector& Boot)
{
    return Boot[16];
}
Int64 ReservedSectors(const TXBootSector& Boot)
{
    return Le16(Boot, 14);
}

} // namespace

// --- boot sector ------------------------------------------------------------------

Byte FATTypeOfBoot(const TXBootSector& Boot)
{
    // The FAT32 label at offset 82 is looked at only when offset 54 names neither FAT12 nor FAT16.
    const std::string At54 = TypeText(Boot, 54);
    if (At54 == "FAT12")
        return xftFAT12;
    if (At54 == "FAT16")
        return xftFAT16;
    return TypeText(Boot, 82) == "FAT32" ? xftFAT32 : 0;
}

Int64 BootBytesPerSector(const TXBootSector& Boot)
{
    return Le16(Boot, 11);
}
Int64 BootSectorsPerCluster(const TXBootSector& Boot)
{
    return Boot[13];
}
Int64 BootClusterSize(const TXBootSector& Boot)
{
    return BootBytesPerSector(Boot) * BootSectorsPerCluster(Boot);
}

Int64 BootFATSize(const TXBootSector& Boot)
{
    const Byte Type = FATTypeOfBoot(Boot);
    // FAT12 and FAT16 keep the FAT's sector count in 16 bits at offset 22. Every other type, type
    // 0 included, reads 32 bits at offset 36.
    const Int64 Sectors = Type == xftFAT12 || Type == xftFAT16 ? Le16(Boot, 22) : Le32(Boot, 36);
    return Sectors * BootBytesPerSector(Boot);
}

Int64 BootFATOffset(const TXBootSector& Boot, Integer N)
{
    // The FATs follow the reserved sectors back to back: 32 reserved sectors of 512 bytes and a
    // FAT of 4096 bytes put FAT 1 at 4096 + 16384 = 20480.
    return N * BootFATSize(Boot) + ReservedSectors(Boot) * BootBytesPerSector(Boot);
}

Int64 BootRootDirOffset(const TXBootSector& Boot)
{
    return BootFATOffset(Boot, 0) + BootFATSize(Boot) * NumberOfFATs(Boot);
}

Int64 BootRootDirEntries(const TXBootSector& Boot)
{
    return Le16(Boot, 17);
}
Int64 BootRootDirSize(const TXBootSector& Boot)
{
    return BootRootDirEntries(Boot) * DirEntryBytes;
}

Int64 BootDataStart(const TXBootSector& Boot)
{
    const Int64 Root = BootRootDirOffset(Boot);
    const Int64 Sector = BootBytesPerSector(Boot);
    // With no fixed root entries, the data area starts right after the FATs. The sector check also
    // keeps the division below from dividing by 0.
    if (BootRootDirEntries(Boot) == 0 || Sector == 0)
        return Root;
    // The root directory is rounded up to whole sectors: 10 entries are 320 bytes and take 512,
    // while 512 entries are 16384 bytes, already 32 whole sectors.
    return Root + (BootRootDirSize(Boot) + Sector - 1) / Sector * Sector;
}

Int64 BootClusterOffset(const TXBootSector& Boot, Int64 N)
{
    // Data clusters are numbered from 2, so cluster 2 starts exactly at the data start.
    return BootDataStart(Boot) + (N - 2) * BootClusterSize(Boot);
}

Int64 BootDataStartClusters(const TXBootSector& Boot)
{
    const Int64 Size = BootClusterSize(Boot);
    return Size == 0 ? 0 : BootDataStart(Boot) / Size;
}

Int64 BootClusterCount(const TXBootSector& Boot)
{
    const Int64 PerCluster = BootSectorsPerCluster(Boot);
    if (PerCluster == 0)
        return 0;
    // Whole clusters of the volume, minus the clusters taken before the data area, plus the two
    // reserved numbers. For example, 65536 sectors at 4 per cluster with a data start of 64
    // clusters give 16384 - 64 + 2 = 16322.
    return TotalSectors(Boot) / PerCluster - BootDataStartClusters(Boot) + 2;
}

Int64 BootVolumeSize(const TXBootSector& Boot)
{
    return TotalSectors(Boot) * BootBytesPerSector(Boot);
}

bool BootGeometryUsable(const TXBootSector& Boot)
{
    const Int64 Sector = BootBytesPerSector(Boot);
    const Int64 PerCluster = BootSectorsPerCluster(Boot);
    return PowerOfTwo(Sector) && Sector >= 512 && Sector <= 4096 && PowerOfTwo(PerCluster) && PerCluster <= 128 &&
        NumberOfFATs(Boot) >= 1 && BootFATSize(Boot) > 0;
}

Cardinal BootRootCluster(const TXBootSector& Boot, Int64 Count)
{
    const Int64 Root = Le32(Boot, 44);
    // Any value outside 2..Count-1 falls back to 2, the first data cluster.
    return Root >= 2 && Root < Count ? Cardinal(Root) : 2;
}

void DescribeBoot(const TXBootSector& Boot, TStrings* Lines)
{
    const std::pair<const char16_t*, Int64> Fields[] = {
        { u"FAT type: ", FATTypeOfBoot(Boot) },
        { u"Bytes per sector: ", BootBytesPerSector(Boot) },
        { u"Sectors per cluster: ", BootSectorsPerCluster(Boot) },
        { u"Reserved sectors: ", ReservedSectors(Boot) },
        { u"Number of FATs: ", NumberOfFATs(Boot) },
        { u"Root directory entries: ", BootRootDirEntries(Boot) },
        { u"Total sectors: ", TotalSectors(Boot) },
        { u"FAT size: ", BootFATSize(Boot) },
        { u"FAT offset: ", BootFATOffset(Boot, 0) },
        { u"Root directory offset: ", BootRootDirOffset(Boot) },
        { u"Data start: ", BootDataStart(Boot) },
        { u"Cluster size: ", BootClusterSize(Boot) },
        { u"Cluster count: ", BootClusterCount(Boot) },
    };
    // Each field becomes one line, its label followed by the decimal value, so the FAT type prints
    // as 2, 3, 4 or 0.
    for (const auto& [Name, Value] : Fields)
        Lines->Add(String(Name) + IntToStr(Value));
}

// --- the table ---------------------------------------------------------------------

void TXFAT::Clear()
{
    FATType = 0;
    Info = TXDiskInfoRecord();
    BootSector.fill(0);
    Clusters.Clear();
}

bool TXFAT::IsChainValue(Cardinal Value) const
{
    // Values from these limits upward are bad or end markers, so they cannot continue a chain.
    // IsDataCluster also limits Value to 2..Count-1 of the loaded table.
    const Cardinal ReservedFrom = IsFAT32() ? 0x0FFFFFF0u : 0xFFF0u;
    return Clusters.IsDataCluster(Value) && Value < ReservedFrom;
}

bool TXFAT::Open(TStream* AStream, const TXDiskInfoRecord& AInfo)
{
    // The base stores the stream and Info. BootSector must already be set, because the type is
    // derived from it next.
    inherited::Open(AStream, AInfo);
    FATType = FATTypeOfBoot(BootSector);
    // The table is emptied before any early return, so a failed Open keeps no clusters from an
    // earlier call.
    Clusters.Clear();
    if ((FATType != xftFAT16 && FATType != xftFAT32) || !AStream || !BootGeometryUsable(BootSector))
        return false;
    const Int64 Stated = BootClusterCount(BootSector);
    if (Stated <= 0)
        return false;

    // Every bound below comes from what is really there, so nothing is
    // allocated for entries that the first FAT, the read or the volume
    // cannot back.
    const Int64 EntryBytes = IsFAT32() ? 4 : 2;
    const Int64 FATOffset = BootFATOffset(BootSector, 0);
    const Int64 StreamSize = AStream->Size();
    const Int64 DataStart = BootDataStart(BootSector);
    // These are the entries the stream can hold from the FAT offset on; a FAT offset past the end
    // gives 0.
    const Int64 InStream = std::max<Int64>(StreamSize - FATOffset, 0) / EntryBytes;
    // These are the clusters whose bytes fit wholly before the stream's end, plus the two reserved
    // ones. ClusterSize is not 0 here, because the geometry check passed.
    const Int64 WithData = DataStart <= StreamSize ? (StreamSize - DataStart) / ClusterSize() + 2 : 2;
    Int64 Count = std::min({ Stated, BootFATSize(BootSector) / EntryBytes, InStream, WithData });
    if (Count < 2)
        return false;

    std::vector<Byte> Table(size_t(Count * EntryBytes));
    AStream->Seek(FATOffset, soBeginning);
    const Int64 Got = AStream->Read(Table.data(), Int64(Table.size()));
    // A short read cuts Count to the entries that were read in full.
    Count = std::min(Count, std::max<Int64>(Got, 0) / EntryBytes);
    if (Count < 2)
        return false;

    Clusters.Resize(Count);
    // Entries 0 and 1 hold marker values, not chain links.
    Clusters[0] = { 0, clStart };
    Clusters[1] = { 0, clStart };
    const Byte* P = Table.data();
    for (Int64 C = 2; C < Count; ++C) {
        Cardinal V;
        Cardinal Bad, Last;
        if (IsFAT32()) {
            const Byte* E = P + C * 4;
            // Only the low 28 bits of a FAT32 entry count, so the top 4 bits are masked off.
            V = (Cardinal(E[0]) | Cardinal(E[1]) << 8 | Cardinal(E[2]) << 16 | Cardinal(E[3]) << 24) & 0x0FFFFFFFu;
            Bad = 0x0FFFFFF7u;
            Last = 0x0FFFFFF8u;
        } else {
            const Byte* E = P + C * 2;
            V = Cardinal(E[0]) | Cardinal(E[1]) << 8;
            Bad = 0xFFF7u;
            Last = 0xFFF8u;
        }
        TXClusterRecord& R = Clusters[C];
        // Values from Last upward end a chain, and any other non-zero value is stored as the next
        // cluster. Such a value is not checked against Count here; IsChainValue screens it when a
        // chain is followed.
        if (V == 0)
            R = { 0, clAvailable };
        else if (V == Bad)
            R = { 0, clBad };
        else if (V >= Last)
            R = { 0, clLast };
        else
            R = { V, clNext };
    }
    return true;
}
