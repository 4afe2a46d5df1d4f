/*
 * Builds FAT16 and FAT32 image files for tests, fills them and damages them by running mkfs.fat
 * and the mtools programs, then reads and writes raw bytes at offsets taken from the geometry that
 * minfo reports. Both public constructors end in ReadGeometry, so every later offset for the FAT
 * copies, the root area and the clusters comes from that parsed report. CopyTo carries the
 * geometry over instead of asking minfo again. Every mtools call goes through Mtools, which adds
 * the image argument and turns a missing tool or a non-zero exit into std::runtime_error. Chain
 * and EntryOffset join mshowfat's cluster list with raw reads to find directory entries.
 */
#include "platform/rtl/testing/FatImage.h"
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace Testing {

namespace fs = std::filesystem;

namespace {

// Raises the helpers' own errors as std::runtime_error with a common prefix. Because it is
// [[noreturn]], MkfsFat and EntryOffset can end in it without returning a value.
[[noreturn]] void Fail(const std::string& What)
{
    throw std::runtime_error("FAT image: " + What);
}

// mkfs.fat lives in the administrator's folders, which a user's PATH may lack.
std::string MkfsFat()
{
    if (HaveTool("mkfs.fat"))
        return "mkfs.fat";
    for (const char* P : { "/usr/sbin/mkfs.fat", "/sbin/mkfs.fat" })
        if (::access(P, X_OK) == 0)
            return P;
    Fail("mkfs.fat is not installed (dosfstools)");
}

// The number after Key on the line that holds it in minfo's report.
Int64 Field(const std::string& Report, const std::string& Key)
{
    // Searches the whole report for the first match of Key, so the key text must not appear
    // earlier inside another line. strtoll skips the blanks after the key and stops at the first
    // non-digit, so "sector size: 512 bytes" gives 512.
    const size_t At = Report.find(Key);
    // A key that is missing gives 0, which ReadGeometry treats as "not reported".
    if (At == std::string::npos)
        return 0;
    return std::strtoll(Report.c_str() + At + Key.size(), nullptr, 10);
}

}

Int64 TFatImage::TGeometry::DataStart() const
{
    // Each root entry is 32 bytes, and the root area is rounded up to whole sectors: 512 entries
    // with 512-byte sectors is 16384 bytes, or 32 sectors. FAT32 reports 0 entries, so its data
    // starts right after the last FAT.
    const Int64 RootBytes = RootEntries * 32;
    return RootOffset() + (RootBytes + BytesPerSector - 1) / BytesPerSector * BytesPerSector;
}

TFatImage::TFatImage(const fs::path& Path, int Bits, int SizeKiB, int SectorsPerCluster)
    : FPath(Path)
    , FBits(Bits)
{
    // -C makes mkfs.fat create the file itself, sized by the trailing count of 1 KiB blocks. -s is
    // passed only when the caller fixes the sectors per cluster.
    std::vector<std::string> Argv { MkfsFat(), "-C", "-F", std::to_string(Bits) };
    if (SectorsPerCluster > 0)
        Argv.insert(Argv.end(), { "-s", std::to_string(SectorsPerCluster) });
    Argv.insert(Argv.end(), { Path.string(), std::to_string(SizeKiB) });
    if (RunTool(Argv).ExitCode != 0)
        Fail("mkfs.fat failed for " + Path.string());
    ReadGeometry();
}

TFatImage::TFatImage(const fs::path& Path)
    : FPath(Path)
{
    ReadGeometry();
    // A root-entry count of zero is taken to mean FAT32; any other count means FAT16.
    FBits = FGeometry.RootEntries == 0 ? 32 : 16;
}

TFatImage TFatImage::CopyTo(const fs::path& Path) const
{
    // Overwrites any file already at Path. The geometry is copied over rather than read again, so
    // no tool runs on the new file.
    fs::copy_file(FPath, Path, fs::copy_options::overwrite_existing);
    TFatImage Copy;
    Copy.FPath = Path;
    Copy.FBits = FBits;
    Copy.FGeometry = FGeometry;
    return Copy;
}

std::string TFatImage::Mtools(std::vector<std::string> Argv)
{
    // Argv[0] must be the bare mtools program name. It is checked before the env prefix is put in
    // front of it.
    if (!HaveTool(Argv[0]))
        Fail(Argv[0] + " is not installed (mtools)");
    // mtools refuses images whose geometry is not a whole number of tracks
    // unless told not to check.
    Argv.insert(Argv.begin(), { "env", "MTOOLS_SKIP_CHECK=1" });
    // After the prefix the vector begins env, MTOOLS_SKIP_CHECK=1, tool. That puts -i and the
    // image right after the tool name, and makes Argv[2] the tool named in the failure text. For
    // example, {minfo, ::} becomes env MTOOLS_SKIP_CHECK=1 minfo -i card.img ::.
    Argv.insert(Argv.begin() + 3, { "-i", FPath.string() });
    const TToolResult R = RunTool(Argv);
    if (R.ExitCode != 0)
        Fail(Argv[2] + " failed on " + FPath.string());
    return R.Output;
}

void TFatImage::ReadGeometry()
{
    // "::" is the drive that -i binds to the image. The report is plain text and is parsed one
    // field at a time below.
    const std::string Report = Mtools({ "minfo", "::" });
    TGeometry& G = FGeometry;
    G.BytesPerSector = Field(Report, "sector size: ");
    G.SectorsPerCluster = Field(Report, "cluster size: ");
    G.ReservedSectors = Field(Report, "reserved (boot) sectors: ");
    G.FATs = Field(Report, "fats: ");
    G.RootEntries = Field(Report, "max available root directory slots: ");
    G.TotalSectors = Field(Report, "small size: ");
    // A zero small size means the sector count is reported under the big size field instead.
    if (G.TotalSectors == 0)
        G.TotalSectors = Field(Report, "big size: ");
    G.FATSectors = Field(Report, "sectors per fat: ");
    // When sectors per fat is reported as 0, the FAT length is taken from the big fatlen field.
    if (G.FATSectors == 0)
        G.FATSectors = Field(Report, "Big fatlen=");
    G.RootCluster = Field(Report, "rootCluster=");
    G.InfoSector = Field(Report, "infoSector location=");
    // These three values feed every offset, and DataStart divides by BytesPerSector. A report that
    // lacks any of them fails here, before any offset can be computed from it.
    if (G.BytesPerSector == 0 || G.SectorsPerCluster == 0 || G.FATSectors == 0)
        Fail("minfo gave no geometry for " + FPath.string());
}

void TFatImage::MakeFolder(const std::string& DosPath)
{
    Mtools({ "mmd", Target(DosPath) });
}

void TFatImage::PutFile(const std::string& DosPath, const Bytes& Data, std::time_t MTime)
{
    // The temporary source sits beside the image and is removed after the copy. Its modification
    // time is set first so that mcopy -m carries it into the image.
    const fs::path Source = FPath.parent_path() / "fat-image-source.tmp";
    WriteFileBytes(Source, Data);
    const utimbuf Times { MTime, MTime };
    ::utime(Source.c_str(), &Times);
    // -o overwrites an existing file of the same name without asking.
    Mtools({ "mcopy", "-m", "-o", Source.string(), Target(DosPath) });
    fs::remove(Source);
}

void TFatImage::CopyTree(const std::vector<fs::path>& Local)
{
    // -s recurses into folders and -m keeps modification times. Every local path lands directly in
    // the image root.
    std::vector<std::string> Argv { "mcopy", "-s", "-m" };
    for (const fs::path& P : Local)
        Argv.push_back(P.string());
    Argv.push_back("::/");
    Mtools(Argv);
}

void TFatImage::Delete(const std::string& DosPath)
{
    Mtools({ "mdel", Target(DosPath) });
}

void TFatImage::ForgetNextFree()
{
    // Only FAT32 has an info sector. Byte 492 of that sector holds the next-free hint, and writing
    // all ones there marks it unknown.
    if (FBits == 32 && FGeometry.InfoSector > 0)
        WriteBytes(FGeometry.InfoSector * FGeometry.BytesPerSector + 492, { 0xFF, 0xFF, 0xFF, 0xFF });
}

void TFatImage::DeleteTree(const std::string& DosPath)
{
    Mtools({ "mdeltree", Target(DosPath) });
}

std::vector<Int64> TFatImage::Chain(const std::string& DosPath)
{
    const std::string Report = Mtools({ "mshowfat", Target(DosPath) });
    std::vector<Int64> Clusters;
    // "::/A <3-5 8> <10-12>": runs and single clusters, in chain order.
    for (size_t Open = Report.find('<'); Open != std::string::npos; Open = Report.find('<', Open + 1)) {
        const size_t Close = Report.find('>', Open);
        // A group with no closing bracket ends the parse, keeping the clusters collected so far.
        if (Close == std::string::npos)
            break;
        std::istringstream Runs(Report.substr(Open + 1, Close - Open - 1));
        std::string Run;
        while (Runs >> Run) {
            const size_t Dash = Run.find('-');
            const Int64 First = std::stoll(Run.substr(0, Dash));
            const Int64 Last = Dash == std::string::npos ? First : std::stoll(Run.substr(Dash + 1));
            for (Int64 C = First; C <= Last; ++C)
                Clusters.push_back(C);
        }
    }
    return Clusters;
}

Int64 TFatImage::EntryOffset(const std::string& DosPath)
{
    const size_t Slash = DosPath.rfind('/');
    // Only the last path component is matched, as an 11-byte short name. The parent path is empty
    // for an entry in the root.
    const std::string Parent = Slash == std::string::npos ? std::string() : DosPath.substr(0, Slash);
    const std::string Name = ShortNameField(Slash == std::string::npos ? DosPath : DosPath.substr(Slash + 1));
    // The parent's byte ranges.
    std::vector<std::pair<Int64, Int64>> Areas;
    // FAT16's root is a fixed area after the FATs. Every other folder, and the FAT32 root, is a
    // cluster chain. Chain("") asks mshowfat about "::/", the root.
    if (!Parent.empty() || FBits == 32) {
        for (Int64 C : Chain(Parent))
            Areas.emplace_back(FGeometry.ClusterOffset(C), FGeometry.ClusterSize());
    } else {
        Areas.emplace_back(FGeometry.RootOffset(), FGeometry.RootEntries * 32);
    }
    for (auto [Offset, Length] : Areas) {
        const Bytes Area = ReadBytes(Offset, Length);
        // Scans the 32-byte slots in order and returns the first slot whose leading 11 bytes equal
        // the short name. The comparison is byte for byte with no case folding, so DosPath must
        // use the case the entry stores.
        for (Int64 At = 0; At + 32 <= Length; At += 32)
            if (std::equal(Name.begin(), Name.end(), Area.begin() + At))
                return Offset + At;
    }
    Fail("no entry " + DosPath);
}

void TFatImage::WriteBytes(Int64 Offset, const Bytes& Data)
{
    // Opens the file for read and write without truncating it, so only the given bytes change. The
    // file must already exist.
    std::fstream F(FPath, std::ios::in | std::ios::out | std::ios::binary);
    F.seekp(Offset);
    F.write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
    if (!F)
        Fail("cannot write " + FPath.string());
}

void TFatImage::SetFATEntry(Int64 Cluster, UInt64 Value)
{
    // FAT16 entries are 2 bytes and FAT32 entries 4, written least significant byte first. For
    // example, cluster 5 with value 7 on FAT16 writes 07 00 at FATOffset(N)+10, once in each FAT
    // copy.
    const int Width = FBits == 32 ? 4 : 2;
    Bytes Entry(static_cast<size_t>(Width));
    for (int I = 0; I < Width; ++I)
        Entry[size_t(I)] = Byte(Value >> (8 * I));
    for (Int64 N = 0; N < FGeometry.FATs; ++N)
        WriteBytes(FGeometry.FATOffset(N) + Cluster * Width, Entry);
}

Bytes TFatImage::ReadBytes(Int64 Offset, Int64 Count) const
{
    std::ifstream F(FPath, std::ios::binary);
    F.seekg(Offset);
    Bytes Data(static_cast<size_t>(Count));
    F.read(reinterpret_cast<char*>(Data.data()), std::streamsize(Count));
    // A read that runs past the end of the file gets fewer bytes, and the result is shrunk to what
    // was actually read.
    Data.resize(size_t(F.gcount()));
    return Data;
}

std::string ShortNameField(const std::string& Name)
{
    // The field is padded with spaces. The base before the first dot is cut to 8 bytes and the
    // extension to 3, with no case change, so "LONGFILENAME.HTML" becomes "LONGFILEHTM".
    std::string Field(11, ' ');
    const size_t Dot = Name.find('.');
    const std::string Base = Name.substr(0, Dot);
    const std::string Ext = Dot == std::string::npos ? std::string() : Name.substr(Dot + 1);
    Field.replace(0, std::min<size_t>(Base.size(), 8), Base.substr(0, 8));
    Field.replace(8, std::min<size_t>(Ext.size(), 3), Ext.substr(0, 3));
    return Field;
}

}
