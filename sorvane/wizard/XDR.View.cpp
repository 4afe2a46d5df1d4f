#include "sorvane/wizard/XDR.View.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.VCL.Dlgs.Folder.h"
#include "platform/rtl/Exceptions.h"
#include "sorvane/carving/XDR.Classes.h"
#include "sorvane/work/XDR.Work.R.h"
#include "platform/vcl/Dialogs.h"
#include "platform/win/RawVolume.h"
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

X_REGISTER_CLASS(TXDRImageFileCommand)
X_REGISTER_CLASS(TXDRSaveImageFileCommand)
X_REGISTER_CLASS(TXDROpenImageFileCommand)
X_REGISTER_CLASS(TXDRSelectRestoreFolderCommand)
X_REGISTER_CLASS(TXDRCheckRestoreFolderCommand)
X_REGISTER_CLASS(TXDRCheckDiskAndRestoreFolderCommand)
X_REGISTER_CLASS(TXDRDiskDisconnectedCommand)

TXSelectFolderProc SelectFolderProc = ShowFolderDialog;

namespace {

void Warn(const String& Text)
{
    MessageBoxProc(Text, u"", IDI_EXCLAMATION, 1, TXCmdOK::StaticClass());
}

// A name beside Previous that nothing has yet: "card (2).bin" for an
// existing "card.bin"; Previous itself when it does not exist.
String FreshImageName(const String& Previous)
{
    if (Previous.empty())
        return Previous;
    const std::filesystem::path Path(StringToUTF8(Previous));
    std::error_code Error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(Path, Error)))
        return Previous;
    const std::string Stem = Path.stem().string(), Extension = Path.extension().string();
    for (int N = 2; N < 10000; ++N) {
        const std::filesystem::path Next = Path.parent_path() / (Stem + " (" + std::to_string(N) + ")" + Extension);
        if (!std::filesystem::exists(std::filesystem::symlink_status(Next, Error)))
            return UTF8ToString(Next.string());
    }
    return String();
}

// The folders of Path that do not exist yet, the deepest first.
std::vector<std::string> MissingFolders(const std::string& Path)
{
    std::vector<std::string> Missing;
    std::filesystem::path P = std::filesystem::path(Path).lexically_normal();
    if (!P.has_filename())
        P = P.parent_path();
    std::error_code Error;
    while (!P.empty() && P != P.root_path() && !std::filesystem::exists(std::filesystem::symlink_status(P, Error))) {
        Missing.push_back(P.string());
        P = P.parent_path();
    }
    return Missing;
}

// Shows Dialog with the proposed name; True with the chosen one.
bool RunFileChooser(TOpenDialog* Dialog, String& FileName)
{
    Dialog->SetFileName(FileName);
    if (!Dialog->Execute())
        return false;
    FileName = Dialog->FileName();
    return true;
}

}

void TXDRImageFileCommand::Create(const String& AFileName)
{
    inherited::Create();
    FileName = AFileName;
}

String TXDRImageFileCommand::Filter()
{
    return MakeDialogFilter(LgWord(wCardImageFiles), u"*.bin");
}

void TXDRSaveImageFileCommand::Execute()
{
    Done = false;
    try {
        TOwnedPtr<TSaveDialog> Dialog(New<TSaveDialog>(nullptr));
        Dialog->SetOptions({ ofOverwritePrompt, ofEnableSizing });
        // A new image is named as a card image; an opened one as it stands
        // ("/dev/sdb" is not "/dev/sdb.bin").
        Dialog->SetDefaultExt(u"bin");
        Dialog->SetFilter(Filter());
        // The image opened last is proposed as a new name beside it, never
        // as itself: one overwrite answer away from losing it.
        FileName = FreshImageName(FileName);
        Done = RunFileChooser(Dialog.get(), FileName);
    } catch (const Exception&) { // the command's boundary: nothing chosen
        FileName.clear();
    }
}

void TXDROpenImageFileCommand::Execute()
{
    Done = false;
    try {
        if (!FileExistsCheck(FileName))
            FileName.clear();
        // The chooser is not told that the file must exist: it would ask
        // again for a device as for a missing name, and an answer that
        // names a device again and again would never end.
        TOwnedPtr<TOpenDialog> Dialog(New<TOpenDialog>(nullptr));
        Dialog->SetOptions({ ofEnableSizing });
        Dialog->SetFilter(Filter());
        struct stat St { };
        for (;;) {
            Done = RunFileChooser(Dialog.get(), FileName);
            if (!Done || ::stat(StringToUTF8(FileName).c_str(), &St) == 0 || errno != ENOENT)
                break;
            // A name that is not there is asked again.
        }
        // A device, folder or pipe is no image: the user hears why once and
        // is back on the page, where Next opens the chooser again.
        if (Done && (::stat(StringToUTF8(FileName).c_str(), &St) != 0 || !S_ISREG(St.st_mode))) {
            Done = false;
            Warn(xStr::FormatSafe(LgWord(wNotAnImageFile), { FileName }));
        }
    } catch (const Exception&) { // the command's boundary: nothing chosen
        FileName.clear();
    }
}

void TXDRSelectRestoreFolderCommand::Execute()
{
    Folder.clear();
    try {
        String Chosen;
        const String Title = LgWord(wChooseRestoreFolder);
        if (SelectFolderProc && SelectFolderProc(Title, Title, Chosen) && !Chosen.empty())
            Folder = Chosen.ends_with(u'/') ? Chosen : Chosen + u"/";
    } catch (const Exception&) { // a failed dialog counts as cancelled
        Folder.clear();
    }
}

void TXDRCheckRestoreFolderCommand::Create(const String& AFolder, Int64 ARequiredSize)
{
    inherited::Create();
    Folder = AFolder;
    RequiredSize = ARequiredSize;
}

void TXDRCheckRestoreFolderCommand::Execute()
{
    CheckFolder();
}

void TXDRCheckRestoreFolderCommand::CheckFolder()
{
    Done = false;
    if (Folder.empty()) {
        Warn(xStr::FormatSafe(LgWord(wFolderNotCreated), { Folder }));
        return;
    }
    // The reason that would stop the restore first is the one told: a
    // folder that cannot be made or written before a disk without room (a
    // read-only disk reports no free space too). The system's reason is
    // told, so the user knows whether another folder on the same disk
    // helps.
    const std::string Path = StringToUTF8(Folder);
    struct stat St { };
    const bool Existed = ::stat(Path.c_str(), &St) == 0;
    // A refused folder leaves nothing behind: the folders made for it go
    // again (each only while empty).
    const std::vector<std::string> Missing = MissingFolders(Path);
    auto Refuse = [&](const String& Text) {
        for (const std::string& Made : Missing)
            ::rmdir(Made.c_str());
        Warn(Text);
    };
    int Error = MakeFolder(Folder);
    if (!Error && ::faccessat(AT_FDCWD, Path.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        Error = errno;
    if (Error) {
        const String What = xStr::FormatSafe(LgWord(Existed ? wFolderNotWritable : wFolderNotCreated), { Folder });
        Refuse(What + u"\r\n" + FolderFailureReason(Error) + u" " + LgWord(wChooseOtherFolder));
        return;
    }
    if (FolderFreeSpace(Folder) < RequiredSize) {
        Refuse(xStr::FormatSafe(LgWord(wNotEnoughSpace) + u"\r\n" + LgWord(wChooseAnotherFolder), { Folder }));
        return;
    }
    Done = true;
}

String FolderFailureReason(int Error)
{
    switch (Error) {
    case EROFS: return LgWord(wReasonReadOnly);
    case EACCES:
    case EPERM: return LgWord(wReasonNotPermitted);
    case ENOSPC:
    case EDQUOT: return LgWord(wReasonNoSpace);
    case EINVAL:
    case EILSEQ:
    case ENAMETOOLONG: return LgWord(wReasonNameNotAllowed);
    default: return xStr::FormatSafe(LgWord(wReasonSystem), { UTF8ToString(std::strerror(Error)) });
    }
}

void TXDRCheckDiskAndRestoreFolderCommand::Create(const String& ASourceDrive, const String& AFolder,
    Int64 ARequiredSize)
{
    inherited::Create(AFolder, ARequiredSize);
    SourceDrive = ASourceDrive;
}

void TXDRCheckDiskAndRestoreFolderCommand::Execute()
{
    Done = false;
    if (!SourceDrive.empty() && FolderOnDevice(Folder, SourceDrive)) {
        Warn(LgWord(wRestoreOntoSource) + u"\r\n" + LgWord(wChooseAnotherFolder));
        return;
    }
    CheckFolder();
}

void TXDRDiskDisconnectedCommand::Create(Integer ACode, Integer ASubCode, const String& ANode)
{
    inherited::Create();
    Code = ACode;
    SubCode = ASubCode;
    Node = ANode;
}

void TXDRDiskDisconnectedCommand::Execute()
{
    MessageBoxProc(OperationFailureText(Code, SubCode, Node), u"", IDI_HAND, 1, TXCmdOK::StaticClass());
}

String OperationFailureText(Integer Code, Integer SubCode, const String& Node)
{
    if (Code == RawError::AccessDenied || (Code == RawError::Failed && SubCode == EACCES)) {
        String Group = u"?";
        struct stat St { };
        if (!Node.empty() && ::stat(StringToUTF8(Node).c_str(), &St) == 0) {
            if (const struct group* G = ::getgrgid(St.st_gid))
                Group = UTF8ToString(G->gr_name);
            else
                Group = IntToStr(Integer(St.st_gid));
        }
        return xStr::FormatSafe(LgWord(wCardNotReadable), { Node, Group });
    }
    if (Code == 45) {
        // The system's reason decides what the user is told to do.
        switch (SubCode) {
        case EROFS: return LgWord(wTargetReadOnly);
        case EACCES:
        case EPERM: return LgWord(wTargetNotPermitted);
        case 0:
        case ENOSPC:
        case EDQUOT: return LgWord(wTargetNotWritten);
        default: return xStr::FormatSafe(LgWord(wTargetWriteFailed), { UTF8ToString(std::strerror(SubCode)) });
        }
    }
    return LgWord(wCardDisconnected);
}

Int64 FolderFreeSpace(const String& Path)
{
    std::filesystem::path P(StringToUTF8(Path));
    std::error_code Error;
    while (!P.empty() && !std::filesystem::exists(P, Error) && P != P.root_path())
        P = P.parent_path();
    struct statvfs Vfs { };
    if (P.empty() || ::statvfs(P.c_str(), &Vfs) != 0)
        return -1;
    const UInt64 Bytes = UInt64(Vfs.f_bavail) * UInt64(Vfs.f_frsize);
    return Bytes > UInt64(INT64_MAX) ? INT64_MAX : Int64(Bytes);
}

namespace {

TXDRFileItem* FileOf(LPARAM Item)
{
    auto* ListItem = reinterpret_cast<TListItem*>(Item);
    return ListItem ? static_cast<TXDRFileItem*>(ListItem->Data()) : nullptr;
}

Integer Direction(LPARAM SortData)
{
    return static_cast<int16_t>((UInt64(SortData) >> 16) & 0xFFFF) < 0 ? -1 : 1;
}

template<class T>
Integer Order(T A, T B)
{
    return A < B ? -1 : (B < A ? 1 : 0);
}

// Both found files, or 0: a list item without one sorts as equal.
template<class F>
Integer CompareFiles(LPARAM Item1, LPARAM Item2, LPARAM SortData, F&& Compare)
{
    TXDRFileItem* A = FileOf(Item1);
    TXDRFileItem* B = FileOf(Item2);
    if (!A || !B)
        return 0;
    return Compare(*A, *B) * Direction(SortData);
}

}

Integer CompareFilesByPicture(LPARAM Item1, LPARAM Item2, LPARAM SortData)
{
    return CompareFiles(Item1, Item2, SortData, [](const TXDRFileItem& A, const TXDRFileItem& B) {
        const Integer Area =
            Order(Int64(A.ImageSize.Width) * A.ImageSize.Height, Int64(B.ImageSize.Width) * B.ImageSize.Height);
        return Area != 0 ? Area : Order(A.ImageSize.Width, B.ImageSize.Width);
    });
}

Integer CompareFilesBySize(LPARAM Item1, LPARAM Item2, LPARAM SortData)
{
    return CompareFiles(Item1, Item2, SortData,
        [](const TXDRFileItem& A, const TXDRFileItem& B) { return Order(A.Size(), B.Size()); });
}

Integer CompareFilesByDate(LPARAM Item1, LPARAM Item2, LPARAM SortData)
{
    return CompareFiles(Item1, Item2, SortData,
        [](const TXDRFileItem& A, const TXDRFileItem& B) { return Order(double(A.Created), double(B.Created)); });
}
