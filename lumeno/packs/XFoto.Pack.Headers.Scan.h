// Reading the catalogue's headers. A pack folder may hold many thousands
// of packs, each a small file whose header costs an open, a decompression
// and an XML parse: the packs of a folder are read on a few threads at
// once, and a whole catalogue can be built on a thread of its own so that
// the program's windows answer meanwhile.
//
//     TXFotoPackHeaderList Found;
//     ReadFotoPackFolder({ u"<data>Pictures/", Expanded }, Types, LgID, &Found, nullptr, {});
#pragma once
#include "framework/core/XCore.Engine.Progress.h"
#include "lumeno/packs/XFoto.Pack.Headers.Index.h"
#include "lumeno/packs/XFoto.Pack.h"
#include "platform/rtl/Threads.h"
#include <functional>
#include <utility>
#include <vector>

// A folder to scan: the macro text the catalogue names its files by, and
// the folder on disk (with a final "/"), expanded on the main thread.
struct TXFotoPackScanFolder {
    String Folder;
    String Expanded;
};

// Whether Types accepts packs of Type; ordinals above 15 never are.
bool AcceptsFotoPackType(TXFotoPackTypes Types, TXFotoPackType Type);

// Appends to List the accepted headers of the packs ("*.wfp", "*.wfl") of
// the folder and its sub-folders, in file-name order, each with its
// FileName in macro form, its FoundFileName and its texts for LgID (the
// texts of other languages and the pack's thumbnail left out).
// Unreadable packs, refused headers and types outside Types are left out.
// Progress (when given) counts the files, moved on the calling thread as
// they are read. Answers False, adding nothing, when Cancelled answered
// True before the reading ended.
bool ReadFotoPackFolder(const TXFotoPackScanFolder& Folder, TXFotoPackTypes Types, Cardinal LgID,
    TXFotoPackHeaderList* List, TXProgress* Progress, const std::function<bool()>& Cancelled);

// A whole catalogue read on a thread of its own: each folder's headers
// appended and the list sorted after each, as the catalogue's own scan
// does. Terminating it ends the reading at the next pack.
class TXFotoPackScanThread : public TThread {
    X_CLASS(TXFotoPackScanThread, TThread)
public:
    // Created suspended; Start begins the reading.
    void Create(std::vector<TXFotoPackScanFolder> Folders, TXFotoPackTypes Types, Cardinal LgID);

    // The headers read, once the thread has finished; taken by whoever
    // installs them.
    TXFotoPackHeaderList* Result() const { return FResult.get(); }
    // Result's look-ups by FileName and by FoundFileName, made on the
    // thread once the reading ended; taken with the headers, whose
    // positions they name.
    TXFotoPackHeadersIndex TakeFileIndex() { return std::move(FFileIndex); }
    TXFotoPackHeadersIndex TakeFoundFileIndex() { return std::move(FFoundFileIndex); }
    // Runs on the thread when the reading ended, stopped or not; set
    // before Start.
    std::function<void()> OnRead;

protected:
    void Execute() override;

private:
    std::vector<TXFotoPackScanFolder> FFolders;
    TXFotoPackTypes FTypes = 0;
    Cardinal FLgID = 0;
    TOwnedPtr<TXFotoPackHeaderList> FResult;
    TXFotoPackHeadersIndex FFileIndex;
    TXFotoPackHeadersIndex FFoundFileIndex;
};
