// Replacing a file's whole content without ever losing the old one.
//
// The data goes into a new temporary file beside the target, is flushed to
// disk, and then takes the target's name with one rename(2): a reader sees
// either the old file or the new one, and a failure leaves the old file as
// it was. The target is never deleted or truncated first. The new file
// gets the old one's permission bits, and a symbolic link is kept: the file
// it points to is the one replaced.
//
//     TOwnedPtr<TReplacementFileStream> File(New<TReplacementFileStream>(Name));
//     Blocks->CopyTo(Volume, File.get());
//     File->Commit();          // freed without Commit, Name is left alone
#pragma once
#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"
#include <string>
#include <string_view>
#include <vector>

// Raises EFCreateError (ErrorCode = errno) when the file cannot be written.
void SaveBytesToFileSafely(const String& FileName, std::string_view Data);

// A file written in steps that takes FileName's place only once it is
// complete. It reads and writes like any file stream; the bytes go to a
// new temporary file in the target's folder. Commit flushes that file and
// renames it over FileName. Freed without Commit (an abandoned or failed
// write), it deletes the temporary file and the target stays as it was.
class TReplacementFileStream : public THandleStream {
    X_CLASS(TReplacementFileStream, THandleStream)
public:
    // Raises EFCreateError (ErrorCode = errno) when no temporary file can
    // be made.
    void Create(const String& AFileName);
    // NewFile: the file is to take a name of its own with CommitNew, so a
    // link named AFileName is not followed (the temporary file is made in
    // AFileName's folder) and no permissions are taken from what has
    // that name. Mode: the new file's permission bits (less the umask),
    // given as it is made: a file for its user alone is never readable by
    // others, not even empty.
    void Create(const String& AFileName, bool NewFile, unsigned Mode = 0666);
    ~TReplacementFileStream() override;

    const String& FileName() const { return FFileName; }
    // Raises EFCreateError (ErrorCode = errno); the temporary file is gone
    // after a failure, and a second Commit does nothing.
    void Commit();
    // As Commit, but the file takes the name Name (in the same folder)
    // only when nothing has that name: false when something has, and the
    // file stays to be committed under another name. Nothing is ever
    // replaced.
    bool CommitNew(const String& Name);
    bool Committed() const { return FCommitted; }

private:
    void Discard();
    // Flushes and closes the file once; raises as Commit does.
    void Finish();

    String FFileName;
    UTF8String FTarget;
    UTF8String FTemp;
    bool FCommitted = false;
};

// Files written together, as the files of one reply: each goes to a
// temporary file beside its target as it comes, unsynced; Commit puts
// them all on disk in one pass (one sync of each file system they are on),
// renames each over its target and syncs each folder once. A file is
// still replaced through a temporary name, and one whose rename fails
// keeps its old content and holds up no other. Freed without Commit, the temporaries go.
//
//     TReplacementFileSet Files(1000);
//     for (...) Files.Add(Name, Bytes);
//     if (int Code = Files.Commit()) ...
class TReplacementFileSet {
public:
    // At most MaxFiles are taken.
    explicit TReplacementFileSet(size_t MaxFiles);
    ~TReplacementFileSet();
    TReplacementFileSet(const TReplacementFileSet&) = delete;
    TReplacementFileSet& operator=(const TReplacementFileSet&) = delete;

    // False, nothing written, when the set already holds MaxFiles files.
    // Raises EFCreateError (ErrorCode = errno) when the temporary file
    // cannot be written; the set stays as it was.
    bool Add(const String& FileName, std::string_view Data);
    size_t Count() const { return FFiles.size(); }
    // The first failure's errno, 0 when every file took its place;
    // Placed(Index) tells which did (Index in the order of Add). The set
    // is empty afterwards, ready for more.
    int Commit();
    bool Placed(size_t Index) const { return Index < FPlaced.size() && FPlaced[Index]; }

private:
    struct TFile {
        std::string Target, Temp;
    };
    void Discard();
    size_t FMaxFiles;
    std::vector<TFile> FFiles;
    std::vector<bool> FPlaced;
};
