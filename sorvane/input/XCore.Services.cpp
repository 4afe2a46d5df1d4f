/*
 * Fills a volume record in one of three ways: from the file system the device reports, from the
 * device's sector geometry alone, or from a card image's XML trailer. It can write that trailer
 * back and list the record as readable lines. ReadVolume and LoadXml clear the record first, while
 * ReadGeometry overwrites only its size fields. LoadXml rebuilds the byte totals from the cluster
 * counts, because the trailer stores clusters only. The file also holds the checked CRC-32 routine
 * and the check for the application closing.
 */
#include "sorvane/input/XCore.Services.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/VolumeInfo.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Qi.CRC.h"
#include "framework/core/XCore.Strings.h"
#include <limits>

namespace {
// Trailer numbers are outside data: anything out of range reads as 0.
Cardinal ToCardinal(Int64 V)
{
    // Negative values, and values above Cardinal's maximum, become 0 rather than wrapping.
    return V >= 0 && V <= Int64(std::numeric_limits<Cardinal>::max()) ? Cardinal(V) : 0;
}

Int64 ProductOrZero(Int64 Count, Cardinal Size)
{
    Int64 R;
    // Overflow gives 0 instead of a wrapped product. For example, 2^62 clusters of 4096 bytes
    // would need 2^74 and so reads as 0.
    if (Count < 0 || __builtin_mul_overflow(Count, Int64(Size), &R))
        return 0;
    return R;
}

String Dec(UInt64 V)
{
    return S(std::to_string(V));
}
String Dec(Int64 V)
{
    return S(std::to_string(V));
}
}

// Describe skips entries whose Flag is 0, so those names are never printed.
const TXDiskInfoRecord::TFlagName TXDiskInfoRecord::FlagNames[15] = {
    { u"IsReadOnly", FILE_READ_ONLY_VOLUME },
    { u"IsCompressed", FILE_VOLUME_IS_COMPRESSED },
    { u"PreserveACLS", FILE_PERSISTENT_ACLS },
    { u"FilePreserveCase", FILE_CASE_PRESERVED_NAMES },
    { u"SupportsCaseSensitive", FILE_CASE_SENSITIVE_SEARCH },
    { u"SupportsFileCompression", FILE_FILE_COMPRESSION },
    { u"SupportsNamedStreams", FILE_NAMED_STREAMS },
    { u"SupportsSequentialWriteOnce", 0 },
    { u"SupportsEFS", FILE_SUPPORTS_ENCRYPTION },
    { u"SupportsObjectIDs", FILE_SUPPORTS_OBJECT_IDS },
    { u"SupportsReParsePoints", FILE_SUPPORTS_REPARSE_POINTS },
    { u"SupportsSparseFiles", FILE_SUPPORTS_SPARSE_FILES },
    { u"SupportsTransactions", 0 },
    { u"SupportsUnicode", FILE_UNICODE_ON_DISK },
    { u"SupportsQuotas", FILE_VOLUME_QUOTAS },
};

void TXDiskInfoRecord::Clear()
{
    *this = TXDiskInfoRecord {};
}

bool TXDiskInfoRecord::ReadVolume(TRawDevice& Device)
{
    // RootPath and DiskSize are set before the file system is checked, so an active but
    // unrecognised device still reports its path and size.
    Clear();
    RootPath = Device.Path();
    if (!Device.Active())
        return false;
    DiskSize = Device.Size();
    TVolumeInfo V;
    if (!ReadVolumeInfo(Device, V).Ok() || !V.Recognised())
        return false;
    BytesPerSector = V.BytesPerSector;
    SectorsPerCluster = V.SectorsPerCluster;
    ClusterSize = V.ClusterSize;
    TotalClusters = V.TotalClusters;
    FreeClusters = V.FreeClusters;
    TotalBytes = V.TotalBytes;
    FreeBytes = V.FreeBytes;
    VolumeSerial = V.VolumeSerial;
    MaxComponentLength = V.MaxComponentLength;
    FileSystemFlags = V.FileSystemFlags;
    VolumeName = V.VolumeName;
    FileSystemName = V.FileSystemName;
    return true;
}

bool TXDiskInfoRecord::ReadVolume(const String& Path)
{
    try {
        TOwnedPtr<TRawVolume> Volume(New<TRawVolume>());
        // A failed open still leaves a cleared record that names Path.
        if (!Volume->Open(Path).Ok()) {
            Clear();
            RootPath = Path;
            return false;
        }
        return ReadVolume(*Volume);
    } catch (const std::exception&) {
        return false;
    }
}

bool TXDiskInfoRecord::ReadGeometry(TRawDevice& Device)
{
    // No Clear here: name, serial, flags and free counts keep whatever the record held before.
    if (!Device.Active() || Device.Size() <= 0)
        return false;
    BytesPerSector = Device.SectorSize();
    // One sector per cluster, so a cluster is exactly a sector.
    SectorsPerCluster = 1;
    ClusterSize = BytesPerSector;
    TotalClusters = Device.SectorCount();
    TotalBytes = Device.Size();
    DiskSize = TotalBytes;
    return true;
}

UTF8String TXDiskInfoRecord::SaveXml() const
{
    // RootPath, flags and the byte totals are not written; LoadXml derives the totals from the
    // cluster counts and ClusterSize.
    String Inner = xStr::TagElementCardinal(u"volume_serial", VolumeSerial) +
        xStr::TagElementCardinal(u"volume_max_length", MaxComponentLength) +
        xStr::TagElement(u"volume_name", VolumeName) + xStr::TagElement(u"file_system", FileSystemName) +
        xStr::TagElementCardinal(u"sector_size", BytesPerSector) +
        xStr::TagElementCardinal(u"cluster_size", ClusterSize) +
        xStr::TagElementInt64(u"total_clusters", TotalClusters) + xStr::TagElementInt64(u"free_clusters", FreeClusters);
    return StringToUTF8(xStr::TagBlock(u"xml", Inner));
}

void TXDiskInfoRecord::LoadXml(const UTF8String& Xml)
{
    Clear();
    String Text = UTF8ToString(Xml);
    auto Number = [&](const char16_t* Tag) { return xStr::TagInt64(Tag, Text); };
    VolumeSerial = ToCardinal(Number(u"volume_serial"));
    MaxComponentLength = ToCardinal(Number(u"volume_max_length"));
    BytesPerSector = ToCardinal(Number(u"sector_size"));
    ClusterSize = ToCardinal(Number(u"cluster_size"));
    // Negative counts from the trailer clamp to 0.
    TotalClusters = std::max<Int64>(Number(u"total_clusters"), 0);
    FreeClusters = std::max<Int64>(Number(u"free_clusters"), 0);
    VolumeName = xStr::XmlUnescape(xStr::TagText(u"volume_name", Text));
    FileSystemName = xStr::XmlUnescape(xStr::TagText(u"file_system", Text));
    // A cluster of 4096 over sectors of 512 gives 8. A zero sector size leaves SectorsPerCluster
    // at 0 rather than dividing by it.
    if (BytesPerSector != 0)
        SectorsPerCluster = ClusterSize / BytesPerSector;
    // For example, 1000 clusters of 4096 bytes give 4096000 bytes. DiskSize takes the same value,
    // since a trailer has no separate disk size.
    TotalBytes = ProductOrZero(TotalClusters, ClusterSize);
    DiskSize = TotalBytes;
    FreeBytes = ProductOrZero(FreeClusters, ClusterSize);
}

void TXDiskInfoRecord::Describe(TStrings* Lines) const
{
    // The raw number comes first, then ", Name" for each set flag in table order. Flags 3 list
    // FilePreserveCase, then SupportsCaseSensitive.
    String Flags = u"Flags: " + Dec(UInt64(FileSystemFlags)) + u" ";
    for (const TFlagName& F : FlagNames)
        if (F.Flag != 0 && (FileSystemFlags & F.Flag) != 0)
            Flags += u", " + String(F.Name);
    Lines->Add(RootPath);
    Lines->Add(VolumeName);
    Lines->Add(FileSystemName);
    Lines->Add(u"Serial: " + Dec(UInt64(VolumeSerial)));
    Lines->Add(u"Max length: " + Dec(UInt64(MaxComponentLength)));
    Lines->Add(Flags);
    // An empty line separates the identity lines from the size lines.
    Lines->Add(String());
    Lines->Add(u"Sector size: " + Dec(UInt64(BytesPerSector)));
    Lines->Add(u"Cluster size: " + Dec(UInt64(ClusterSize)));
    Lines->Add(u"Sectors per cluster: " + Dec(UInt64(SectorsPerCluster)));
    Lines->Add(u"Total clusters: " + Dec(TotalClusters));
    Lines->Add(u"Total space: " + Dec(TotalBytes) + u" " + xStr::ByteSizeText(double(TotalBytes)));
    Lines->Add(u"Free clusters: " + Dec(FreeClusters));
    Lines->Add(u"Free space: " + Dec(FreeBytes) + u" " + xStr::ByteSizeText(double(FreeBytes)));
    Lines->Add(u"DiskSize: " + Dec(DiskSize) + u" " + xStr::ByteSizeText(double(DiskSize)));
}

bool ComputeCRC32(Cardinal& CRC, const void* Buffer, Int64 Length, bool Raise)
{
    bool Ok = false;
    CRC = 0;
    try {
        // A length of 0 is accepted even with a null Buffer; a negative length, or a null Buffer
        // with bytes to read, fails without calling CRC32OfBuffer.
        if (Length >= 0 && (Buffer || Length == 0))
            Ok = CRC32OfBuffer(CRC, Buffer, Length);
    } catch (const std::exception&) {
        Ok = false;
    }
    // Whatever CRC32OfBuffer left in CRC on failure is replaced by 0.
    if (!Ok)
        CRC = 0;
    ReportXResult(Ok, 40, 0, {}, Raise);
    return Ok;
}

bool IsAppTerminated()
{
    TXQVCoreApp* App = QVCoreApp();
    // With no application object, the work counts as not terminated.
    return App && App->Terminated();
}
