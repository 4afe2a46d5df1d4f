/*
 * Implements the sources: TXStreamIO owns a buffered stream and turns the subclasses' DoOpen,
 * DoCheck and DoClose into calls that return false instead of raising. A card image opens as a
 * file stream whose trailer is sought and loaded into Info, while a volume opens through a raw
 * device whose stream supplies Info. Both then run DetectFileSystem, which reads type texts from
 * early bytes when the name leaves the kind open. Saving copies the stream, and for a volume also
 * appends Info as XML.
 */
#include "sorvane/input/XCore.IO.Classes.h"
#include "framework/core/XCore.Errors.h"
#include "sorvane/input/XCore.Search.h"
#include "framework/core/XCore.Strings.h"
#include "platform/rtl/SafeSave.h"
#include <cstring>

X_REGISTER_CLASS(TXStreamIO)
X_REGISTER_CLASS(TXCustomDiskIO)
X_REGISTER_CLASS(TXFileDiskIO)
X_REGISTER_CLASS(TXDiskIO)
X_REGISTER_CLASS(TXDiskAspect)

// --- TXStreamIO ---------------------------------------------------------------

void TXStreamIO::BeforeDestruction()
{
    Close();
    inherited::BeforeDestruction();
}

bool TXStreamIO::Open(const String& APath, Byte AOpenFlags)
{
    // Path and flags are stored first because DoOpen reads them; the earlier stream is closed
    // before the new one opens.
    FPath = APath;
    FOpenFlags = AOpenFlags;
    Close();
    try {
        DoOpen();
        return true;
    } catch (const std::exception&) {
        Close();
        return false;
    }
}

bool TXStreamIO::Check()
{
    bool Ok = false;
    try {
        Ok = DoCheck();
    } catch (const std::exception&) {
        Ok = false;
    }
    if (!Ok)
        Close();
    return Ok;
}

void TXStreamIO::Close()
{
    try {
        DoClose();
    } catch (const std::exception&) {
        // Even when closing raises, the source ends up closed.
        FStream = nullptr;
    }
}

void TXStreamIO::DoClose()
{
    TXCustomBufStream* Old = FStream;
    // Cleared before Free, so Stream() is null even if Free raises.
    FStream = nullptr;
    if (Old)
        Old->Free();
}

bool TXStreamIO::SaveToStream(TStream* Target)
{
    if (!FStream || !Target)
        return false;
    try {
        // An empty stream writes nothing and still counts as saved.
        if (FStream->Size() > 0)
            Target->CopyFrom(FStream, 0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TXStreamIO::SaveToFile(const String& FileName)
{
    if (!FStream)
        return false;
    try {
        // Written beside the file and put in its place when whole: a failed
        // save, or a save of an image over itself, keeps the old file.
        TOwnedPtr<TReplacementFileStream> File(New<TReplacementFileStream>(FileName));
        // Virtual: for a TXDiskIO this also writes the trailer.
        if (!SaveToStream(File.get()))
            return false;
        File->Commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// --- TXCustomDiskIO -------------------------------------------------------------

namespace {
// The 8 bytes at Offset as text without surrounding blanks; empty when they
// cannot be read.
std::string TypeTextAt(TStream* Stream, Int64 Offset)
{
    char Text[8] {};
    try {
        if (Stream->Seek(Offset, soBeginning) == Offset && Stream->Read(Text, 8) != 8)
            std::memset(Text, 0, sizeof Text);
    } catch (const std::exception&) {
        std::memset(Text, 0, sizeof Text);
    }
    std::string S(Text, 8);
    // The count of 2 keeps '\0' in the set of blanks; "FAT16   " gives "FAT16", while eight blanks
    // or zeros give empty.
    size_t B = S.find_first_not_of(" \0", 0, 2);
    if (B == std::string::npos)
        return {};
    size_t E = S.find_last_not_of(" \0", std::string::npos, 2);
    return S.substr(B, E - B + 1);
}
}

void TXCustomDiskIO::DetectFileSystem()
{
    // Noted before the reads so that only errors they raise are cleared.
    const bool HadNoError = GetXErrorCode() == 0;
    const String& Name = Info.FileSystemName;
    FileSystem = Name == u"NTFS" ? xfkNTFS
        : Name == u"CDFS"        ? xfkCDFS
        : Name == u"FAT32"       ? xfkFAT32
        : Name == u"FAT"         ? xfkFAT
        : Name == u"exFAT"       ? xfkExFAT
        : Name == u"HFS"         ? xfkHFS
                                 : xfkNone;
    if (FStream) {
        // Only xfkNone and xfkFAT are refined: a name of "FAT" with "FAT16" at byte 54 becomes
        // xfkFAT16.
        if (FileSystem < xfkFAT12) {
            std::string T = TypeTextAt(FStream, 54);
            if (T == "FAT12")
                FileSystem = xfkFAT12;
            else if (T == "FAT16")
                FileSystem = xfkFAT16;
        }
        if (FileSystem < xfkFAT12 && TypeTextAt(FStream, 82) == "FAT32")
            FileSystem = xfkFAT32;
        // If the kind is still none after the FAT texts, the text at byte 3 may name exFAT.
        if (FileSystem == xfkNone && TypeTextAt(FStream, 3) == "EXFAT")
            FileSystem = xfkExFAT;
    }
    if (HadNoError)
        ClearXError();
}

// --- TXFileDiskIO -----------------------------------------------------------------

void TXFileDiskIO::DoOpen()
{
    const bool Writable = (FOpenFlags & xofWrite) != 0;
    // Writing takes the file exclusively; reading lets others read but not write.
    const Word Mode = Writable ? Word(fmOpenReadWrite | fmShareExclusive) : Word(fmOpenRead | fmShareDenyWrite);
    FStream = New<TXBufFileStream>(FPath, Mode, Cardinal(0666), xSourceBufferSize);
    Info.Clear();
    Info.TotalBytes = FStream->Size();
    Info.DiskSize = Info.TotalBytes;

    TOwnedPtr<TXCustomWorker> Worker(New<TXCustomWorker>(IPtr<IInterface>()));
    TOwnedPtr<TXSearch> Search(New<TXSearch>(nullptr));
    Search->Stream = FStream;
    Search->Worker = IPtr<IXWorker>(Worker.get());
    // A file shorter than the window is searched from its start.
    const Int64 From = std::max<Int64>(Info.DiskSize - xCardImageTrailerWindow, 0);
    const Int64 At = Search->Find({ '<', 'x', 'm', 'l', '>' }, From, Info.DiskSize - 1);
    Search->Worker = nullptr;
    if (At >= 0) {
        FStream->Seek(At, soBeginning);
        Info.LoadXml(xStr::StreamToUTF8(FStream, -1).Bytes);
        // LoadXml filled Info from the trailer; DiskSize is then set back to the file's size.
        Info.DiskSize = FStream->Size();
    }
    DetectFileSystem();
}

// --- TXDiskIO -----------------------------------------------------------------------

void TXDiskIO::DoOpen()
{
    Info.Clear();
    auto* Disk = New<TXBufDiskStream>(NewRawDevice(FPath), FPath, xSourceBufferSize, FOpenFlags);
    // Set before Info is read, so a failure there leaves the stream for Close to free.
    FStream = Disk;
    Info = Disk->Info();
    DetectFileSystem();
}

bool TXDiskIO::DoCheck()
{
    // Reopens the volume from the stored path and flags; a failure leaves it closed.
    return Open(FPath, FOpenFlags);
}

void TXDiskIO::WriteInfo(TStream* Target)
{
    UTF8String Xml = Info.SaveXml();
    Target->WriteBuffer(Xml.data(), Int64(Xml.size()));
}

bool TXDiskIO::SaveToStream(TStream* Target)
{
    try {
        // The trailer follows only a complete copy of the bytes.
        if (!inherited::SaveToStream(Target))
            return false;
        WriteInfo(Target);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// --- TXDiskAspect -------------------------------------------------------------------

void TXDiskAspect::Create(const String& ADisk, Byte AFlag, Int64 ASize)
{
    inherited::Create();
    Disk = ADisk;
    Flag = AFlag;
    Size = ASize;
}

bool TXDiskAspect::AssignFrom(TXObject* Source)
{
    auto* S = DynamicCast<TXDiskAspect>(Source);
    if (!S)
        return inherited::AssignFrom(Source);
    Disk = S->Disk;
    Flag = S->Flag;
    Size = S->Size;
    return true;
}
