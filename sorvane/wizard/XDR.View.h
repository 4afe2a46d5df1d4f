// The wizard's commands: the card image file to write or read, the restore
// folder and its check, and the lost-card message. The caller creates one,
// runs Execute and reads the result back; none is queued:
//
//     IPtr<IXCommand> Hold(Cmd = New<TXDROpenImageFileCommand>(Data->ImageFileName));
//     Cmd->Execute();
//     if (Cmd->Done) Data->ImageFileName = Cmd->FileName;
//
// Questions go through the message box procedure and the desktop's file
// choosers; the restore folder through SelectFolderProc. The unit also
// holds the three sort orders of the found-file list.
#pragma once
#include "framework/core/XCore.Engine.h"
#include "platform/vcl/ComCtrls.h"

// Language texts of the commands.
inline constexpr Cardinal wCardImageFiles = 0x8900D263u;
inline constexpr Cardinal wChooseRestoreFolder = 0x8100EDA9u;
inline constexpr Cardinal wFolderNotCreated = 0x8600DE2Au;
inline constexpr Cardinal wNotEnoughSpace = 0x86003120u;
inline constexpr Cardinal wChooseAnotherFolder = 0x8600CFB0u;
inline constexpr Cardinal wRestoreOntoSource = 0x860092E4u;
inline constexpr Cardinal wCardDisconnected = 0x8600EAFDu;
inline constexpr Cardinal wCardNotReadable = 0x8600F101u;
inline constexpr Cardinal wTargetNotWritten = 0x8600F102u;
inline constexpr Cardinal wTargetReadOnly = 0x8600F103u;
inline constexpr Cardinal wTargetNotPermitted = 0x8600F104u;
inline constexpr Cardinal wTargetWriteFailed = 0x8600F105u;
inline constexpr Cardinal wNotAnImageFile = 0x8600F106u;
inline constexpr Cardinal wFilesWrittenFailed = 0x8600F107u;
inline constexpr Cardinal wFolderNotWritable = 0x8600F141u;
inline constexpr Cardinal wReasonReadOnly = 0x8600F142u;
inline constexpr Cardinal wReasonNotPermitted = 0x8600F143u;
inline constexpr Cardinal wReasonNoSpace = 0x8600F144u;
inline constexpr Cardinal wReasonNameNotAllowed = 0x8600F145u;
inline constexpr Cardinal wReasonSystem = 0x8600F146u;
inline constexpr Cardinal wChooseOtherFolder = 0x8600F147u;

class TXDRImageFileCommand : public TXCommand {
    X_CLASS(TXDRImageFileCommand, TXCommand)
public:
    using inherited::Create;
    // The proposed file name.
    virtual void Create(const String& AFileName);
    bool Done = false;
    String FileName;

protected:
    // "Card image files (*.bin)|*.bin".
    static String Filter();
};

class TXDRSaveImageFileCommand : public TXDRImageFileCommand {
    X_CLASS(TXDRSaveImageFileCommand, TXDRImageFileCommand)
public:
    void Execute() override;
};

class TXDROpenImageFileCommand : public TXDRImageFileCommand {
    X_CLASS(TXDROpenImageFileCommand, TXDRImageFileCommand)
public:
    // A proposed name that names no file is not shown.
    void Execute() override;
};

// Shows the program's folder dialog (ShowFolderDialog; tests put a stand-in
// here): True with the chosen Folder (ending in "/") when the user confirms.
using TXSelectFolderProc = bool (*)(const String& Caption, const String& Instruction, String& Folder);
extern TXSelectFolderProc SelectFolderProc;

class TXDRSelectRestoreFolderCommand : public TXCommand {
    X_CLASS(TXDRSelectRestoreFolderCommand, TXCommand)
public:
    // Folder empty when cancelled or when no dialog is there.
    void Execute() override;
    String Folder;
};

class TXDRCheckRestoreFolderCommand : public TXCommand {
    X_CLASS(TXDRCheckRestoreFolderCommand, TXCommand)
public:
    using inherited::Create;
    virtual void Create(const String& AFolder, Int64 ARequiredSize);
    // Done when the folder exists (made with its parents), this user may
    // write in it and its file system has RequiredSize bytes free;
    // otherwise the user is told why (a disk that is read-only or full, no
    // right to write, a name the disk does not allow).
    void Execute() override;
    bool Done = false;
    String Folder;
    Int64 RequiredSize = 0;

protected:
    void CheckFolder();
};

class TXDRCheckDiskAndRestoreFolderCommand : public TXDRCheckRestoreFolderCommand {
    X_CLASS(TXDRCheckDiskAndRestoreFolderCommand, TXDRCheckRestoreFolderCommand)
public:
    using inherited::Create;
    virtual void Create(const String& ASourceDrive, const String& AFolder, Int64 ARequiredSize);
    // Refuses a folder on the source drive (or one of its partitions) even
    // with room; an empty SourceDrive (a card image) only checks the folder.
    void Execute() override;
    String SourceDrive;
};

// Tells why an operation ended by its code: 10 (or a refused open, errno
// EACCES) the card is not readable by this user, naming the node and its
// group; 45 the restored files could not be written; anything else the
// card is gone.
class TXDRDiskDisconnectedCommand : public TXCommand {
    X_CLASS(TXDRDiskDisconnectedCommand, TXCommand)
public:
    using inherited::Create;
    virtual void Create(Integer ACode, Integer ASubCode, const String& ANode);
    void Execute() override;
    Integer Code = 11;
    Integer SubCode = 0;
    String Node;
};

// The message of an operation that ended with Code on the device Node.
String OperationFailureText(Integer Code, Integer SubCode, const String& Node);

// Why a folder cannot be made or written, by the system's errno, in the
// user's words: read-only, no permission, no space, a name not allowed.
String FolderFailureReason(int Error);

// Bytes free for an unprivileged user on the file system of Path (or of
// its nearest existing parent); -1 when it cannot be asked.
Int64 FolderFreeSpace(const String& Path);

// Sort orders of the found-file list: list items whose data are found
// files; the sort parameter's high half is the direction (+1 or -1).
Integer CompareFilesByPicture(LPARAM Item1, LPARAM Item2, LPARAM SortData);
Integer CompareFilesBySize(LPARAM Item1, LPARAM Item2, LPARAM SortData);
Integer CompareFilesByDate(LPARAM Item1, LPARAM Item2, LPARAM SortData);
