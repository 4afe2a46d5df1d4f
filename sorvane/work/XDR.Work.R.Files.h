// The restored files on their way into the target folder, put on disk a
// batch at a time.
//
// Each file is written under a temporary name of ours (".~sorvane-PID-N.tmp",
// hidden, never a name the restore gives). A batch of written files is put
// on disk with one flush of the folder's file system (syncfs); only then
// does each take its final name, the first free of name, name1, name2 ...
// (nothing is ever replaced), and the folder is flushed once more. So a
// file under a final name is whole, also after a crash or a cut cable, and
// the flush is paid once a batch, not once a file. Batches are put in place
// on a thread of their own while the restore reads and writes the next.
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

    // 0, or the errno of opening the folder (nothing can be written then).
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
    // Waits while a batch is being committed (its files then settled).
    void Wait();
    // Commits the open batch and waits until every file handed over is
    // placed or has failed.
    void Finish();

    // Whether Name is one of our temporary names, and whose process made it.
    static bool IsTemporaryName(std::string_view Name, long* Pid = nullptr);

private:
    struct TPending {
        std::string Temp;
        String Name;
    };
    struct TBatch {
        std::vector<TPending> Files;
        Int64 Bytes = 0;
    };

    void RemoveLeftovers();
    void Hand(std::unique_lock<std::mutex>& Guard);
    void Run();
    void Commit(TBatch& Batch);
    // Gives the temporary file its first free name; 0 or errno.
    int Place(const TPending& File, String& Path);
    void Settle(Integer Placed, std::vector<String> FailedNames, int Error, const String& Path);

    String FFolder;
    int FDir = -1;
    int FOpenError = 0;
    unsigned long FNext = 0;
    TBatch FOpen; // the restore's own: filled by Add
    std::unordered_map<String, Integer> FTried; // the committer's own

    std::mutex FLock;
    std::condition_variable FWake; // the committer waits for a batch
    std::condition_variable FIdle; // the restore waits for the committer
    TBatch FHanded; // the batch being committed or waiting for it
    bool FBusy = false;
    bool FStopping = false;
    TXDRSettledFiles FSettled;
    std::thread FThread; // the committer, while the folder is open
};
