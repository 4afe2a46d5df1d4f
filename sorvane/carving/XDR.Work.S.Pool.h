// Threads that make the thumbnails of found files while the scan goes on.
// The scanning thread hands each job a file's bytes (read by itself, in
// scan order) and takes the results back in the order it gave the jobs.
// Each thread keeps its own error record; what a job left in it travels
// back with the job's result.
#pragma once
#include "platform/rtl/Streams.h"
#include "framework/core/XCore.Errors.h"
#include "sorvane/carving/XDR.Work.P.h"
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

// The bytes of a found file that a thumbnail is decoded from, held at
// their offsets in the file: From .. From + Count - 1 of a stream of
// From + Count bytes. Bytes before From are never read by the decoder
// (it seeks to From); they read as zeros.
class TXDRFileBytesStream : public TStream {
    X_CLASS(TXDRFileBytesStream, TStream)
public:
    using inherited::Create;
    // Count bytes, read into memory made for them (NewBytes).
    void Create(Int64 AFrom, std::unique_ptr<Byte[]>&& ABytes, size_t ACount);
    // Memory for Count bytes that a read fills: not cleared first (a
    // file's megabytes were, on the scanning thread, before each read).
    static std::unique_ptr<Byte[]> NewBytes(size_t Count) { return std::make_unique_for_overwrite<Byte[]>(Count); }

    Int64 Read(void* Buffer, Int64 Count) override;
    Int64 Write(const void*, Int64) override { return 0; }
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
    Int64 Size() override { return FFrom + Int64(FCount); }
    // The bytes held, from From on.
    std::span<const Byte> Bytes() const { return { FBytes.get(), FCount }; }

private:
    Int64 FFrom = 0;
    std::unique_ptr<Byte[]> FBytes;
    size_t FCount = 0;
    Int64 FPosition = 0;
};

class TXDRPicturePool {
public:
    struct TJob {
        // Given: nothing else touches them until the job has run.
        TXDRScanFormat* Format = nullptr;
        TXImageObject* Image = nullptr;
        TXDRFileBytesStream* Bytes = nullptr;
        // Answered.
        bool Made = false;
        TXSize PictureSize;
        TXErrorData Codes; // what the job left in its thread's record

    private:
        friend class TXDRPicturePool;
        enum class TState { Idle, Queued, Running, Done } State = TState::Idle;
    };

    // At most Threads (at least 1), each started when a job finds no
    // thread free: a scan without hits starts none.
    explicit TXDRPicturePool(Integer Threads);
    // Waits for the jobs that run; queued ones do not run.
    ~TXDRPicturePool();
    TXDRPicturePool(const TXDRPicturePool&) = delete;
    TXDRPicturePool& operator=(const TXDRPicturePool&) = delete;

    void Submit(TJob* Job);
    bool Done(TJob* Job);
    void Wait(TJob* Job);
    // Takes a job back unrun when it has not started. When it has, waits
    // for it: afterwards the job may be freed either way.
    void Withdraw(TJob* Job);

    // Threads for a pool of one per core, less one (0 on one core).
    static Integer DefaultThreads();
    // The pixels a thumbnail decodes from the JPEG that Bytes start with
    // (at an eighth, unless that is under 200 pixels a side), from its
    // frame header; 0 when there is none to read.
    static Int64 ThumbnailPixels(std::span<const Byte> Bytes);
    // Pictures of this many pixels and more are decoded one at a time.
    static constexpr Int64 LargeDecode = Int64(16) << 20;

private:
    std::mutex FLock;
    // Held by a job whose picture decodes large, so that only one such
    // picture is in memory at a time however many threads there are.
    std::mutex FLargeDecode;
    std::condition_variable FWork;
    std::condition_variable FDone;
    std::deque<TJob*> FQueue;
    bool FStopping = false;
    const size_t FMaxThreads;
    Integer FIdle = 0; // threads waiting for a job
    std::vector<std::thread> FThreads; // touched by the owner's thread only

    void Run();
};
