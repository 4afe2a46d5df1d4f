// The restored files on their way into the target folder, put on disk a
// batch at a time.
//
// Each file is written under a temporary name of ours (".~sorvane-R-N.tmp",
// hidden, never a name the restore gives; R is the run's number, our PID
// unless another run holds that one). A batch of written files is put on
// disk with one flush of the folder's file system (syncfs); only then does
// each take its final name, the first free of name, name1, name2 ...
// (nothing is ever replaced; a name longer than the folder holds is
// shortened), and the folder is flushed once more. So a file under a final
// name is whole, also after a crash or a cut cable (but for the empty file
// the last way of naming leaves when killed between its two steps), and the
// flush is paid once a batch, not once a file. Batches are put in place on
// a thread of their own while the restore reads and writes the next.
//
// A run holds a lock (flock) on its temporary number 0 from before its
// first file until it ends; the kernel lets go of it when the process
// dies. Temporaries are a dead run's leftovers only when their number 0 is
// free: a PID says nothing about a process in another PID namespace or on
// another machine writing to the same share.
//
//     TXDRNewFiles Files(u"/home/me/Recovered/");   // clears a dead restore's leftovers
//     std::string Temp;
//     const int Fd = Files.Create(Temp);            // write the file, close Fd
//     Files.Add(Temp, u"IMG_0001.JPG", Size);       // into the batch
//     Files.TakeSettled();                          // placed and failed since last asked
//     Files.Finish();                               // every file placed or failed
#pragma once
#include "platform/rtl/Types.h"
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

// What happened to files handed over since the last TakeSettled.
struct TXDRSettledFiles {
    Integer Placed = 0;
    Integer Failed = 0;
    // Placed under a name shortened to what the folder holds.
    Integer Shortened = 0;
    // The first failure among them: errno and the name it concerns.
    int Error = 0;
    String Path;
    // The names of the files that failed.
    std::vector<String> FailedNames;
};

class TXDRNewFiles {
public:
    // A batch is handed to the committing thread once it holds this much
    // and that thread is free; at the upper bounds the restore waits for it.
    static constexpr Int64 MinBatchBytes = Int64(8) << 20;
    static constexpr size_t MinBatchFiles = 512;
    static constexpr Int64 MaxBatchBytes = Int64(256) << 20;
    static constexpr size_t MaxBatchFiles = 8192;

    // Folder ends with "/" and exists. Temporary files that a restore which
    // no longer runs left in it are removed first.
    explicit TXDRNewFiles(const String& Folder);
    // Waits for a batch being committed; temporaries never handed over
    // (no Finish) are removed.
    ~TXDRNewFiles();
    TXDRNewFiles(const TXDRNewFiles&) = delete;
    TXDRNewFiles& operator=(const TXDRNewFiles&) = delete;

    // 0, or the errno of opening the folder or taking its lock (nothing
    // can be written then).
    int OpenError() const { return FOpenError; }
    // A new temporary file open for writing, its name in Temp; -1 with
    // errno set when none can be made.
    int Create(std::string& Temp);
    // The written and closed temporary file Temp is to take Name: it joins
    // the open batch, which may be handed over now.
    void Add(std::string Temp, const String& Name, Int64 Bytes);
    // Removes a temporary file that will not be added (a failed write).
    void Discard(const std::string& Temp);
    // Files placed or failed since the last call; does not wait.
    TXDRSettledFiles TakeSettled();
    // Called on the restore's thread with what settled while it waits for
    // the committer (Add, Wait, Finish), file by file, so a bar can follow
    // the names being given.
    std::function<void(const TXDRSettledFiles&)> OnSettled;
    // Waits while a batch is being committed (its files then settled).
    void Wait();
    // Commits the open batch and waits until every file handed over is
    // placed or has failed.
    void Finish();

    // Whether Name is one of our temporary names, and the run that made it.
    static bool IsTemporaryName(std::string_view Name, long* Run = nullptr);

    // The calls that give a file its final name; a test puts failing
    // stand-ins here to play a file system without rename flags or hard
    // links.
    struct TNamingCalls {
        int (*Rename)(int, const char*, int, const char*, unsigned) = nullptr;
        int (*Link)(int, const char*, int, const char*, int) = nullptr;
    };
    static TNamingCalls NamingCalls;

private:
    struct TPending {
        std::string Temp;
        String Name;
    };
    struct TBatch {
        std::vector<TPending> Files;
        Int64 Bytes = 0;
    };

    // How the temporary takes its name: a rename that refuses to replace,
    // else a hard link, else a rename over an empty file made exclusively.
    enum TNaming { nmRename, nmLink, nmPlaceholder };

    // Takes a run number whose lock no one holds; false with FOpenError.
    bool ClaimRun();
    void RemoveLeftovers();
    void Hand(std::unique_lock<std::mutex>& Guard);
    // Waits until the committer is free, handing what settles meanwhile
    // to OnSettled.
    void WaitIdle(std::unique_lock<std::mutex>& Guard);
    void Run();
    void Commit(TBatch& Batch);
    // Gives the temporary file its first free name; 0 or errno.
    int Place(const TPending& File, String& Path, bool& Shortened);
    // Gives Temp the name Name unless that is taken (EEXIST); 0 or errno.
    int PutInPlace(const std::string& Temp, const std::string& Name);
    void Settle(TXDRSettledFiles Files);

    String FFolder;
    int FDir = -1;
    int FOpenError = 0;
    long FRun = 0;
    int FRunLock = -1; // our temporary number 0, locked
    bool FLocking = true; // the folder's file system takes locks
    unsigned long FNext = 1;
    size_t FNameMax = 255; // bytes of a name in the folder
    TNaming FNaming = nmRename; // the committer's own
    TBatch FOpen; // the restore's own: filled by Add
    std::unordered_map<String, Integer> FTried; // the committer's own

    std::mutex FLock;
    std::condition_variable FWake; // the committer waits for a batch
    std::condition_variable FIdle; // the restore waits for the committer
    TBatch FHanded; // the batch being committed or waiting for it
    bool FBusy = false;
    bool FStopping = false;
    TXDRSettledFiles FSettled;
    bool FFresh = false; // something settled since OnSettled last heard
    std::thread FThread; // the committer, while the folder is open
};
