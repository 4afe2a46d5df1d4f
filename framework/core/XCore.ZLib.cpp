/*
 * Implements zlib deflate and inflate streams, a per-thread budget on inflated bytes, and the
 * xZDecompress operations built on them. An operation checks its arguments and range, then either
 * copies the bytes as stored or runs a TXZCompressionStream or TXZDecompressionStream over them.
 * It catches every failure and reports the outcome through ReportXResult. Deflating feeds zlib in
 * pieces of at most MaxPiece and writes each 64 KiB output block to the destination; Finish must
 * run to emit the zlib trailer. Every inflated byte is charged to the chain of TXLoadBudget scopes
 * open on the thread. The decompressing CRC variants run their parts with Raise off and raise once
 * at the end.
 */
#include "framework/core/XCore.ZLib.h"
#include "platform/rtl/CodePages.h"
#include "framework/core/XCore.Engine.Worker.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Qi.CRC.h"
#include "framework/core/XCore.Streams.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <zlib.h>

X_REGISTER_CLASS(TXZCompressionStream)
X_REGISTER_CLASS(TXZDecompressionStream)

namespace {
// 64 KiB serves three uses: deflate's output block, the largest input buffer of CompressStream,
// and the largest output block of DecompressToStream.
constexpr size_t BlockSize = 0x10000;
// Compressed input is read in larger pieces: fewer calls into the source.
constexpr size_t InputBlockSize = 0x40000;
// zlib counts in 32-bit units; larger requests go in pieces of this size.
constexpr Int64 MaxPiece = Int64(1) << 30;

// Total 0 returns early, so no division by zero happens. Position 1000 of Total 3000 gives 33.33,
// which rounds to 33. The clamp keeps a position past Total at 100 and a negative one at 0 before
// the Byte cast.
void ReportPercent(IXProgress* Progress, Int64 Position, Int64 Total)
{
    if (!Progress || Total == 0)
        return;
    // Progress is a courtesy; a failing receiver never breaks the data work.
    XGuarded(xecNone, false, [&] {
        double Percent = std::nearbyint(double(Position) * 100.0 / double(Total));
        Progress->SetPercent(Byte(std::clamp(Percent, 0.0, 100.0)));
    });
}

// Raised for a null stream, a negative start or count, a range past the stream's end, and a seek
// that lands elsewhere.
[[noreturn]] void RaiseStreamRange()
{
    throw EReadError(RtlText::ReadError);
}
}

// --- TXLoadBudget ------------------------------------------------------------

namespace {
// The innermost open scope of this thread. Scopes chain through FOuter like a stack, and each
// destructor restores its outer scope. Scopes must therefore end in reverse order of creation,
// which stack objects guarantee.
thread_local TXLoadBudget* CurrentBudget = nullptr;
}

// Only the outermost default scope sets a real limit (xzMaxInflatedSize). A nested default scope
// takes the largest Int64 as its limit, so the bounds of its outer scopes decide what it may take.
TXLoadBudget::TXLoadBudget()
    : FOuter(CurrentBudget)
    // Inside a load the outer budget is the bound; this scope only counts.
    , FLimit(CurrentBudget ? std::numeric_limits<Int64>::max() : xzMaxInflatedSize)
{
    CurrentBudget = this;
}

// A negative Declared becomes 0, so any positive charge inside this scope raises.
TXLoadBudget::TXLoadBudget(Int64 Declared)
    : FOuter(CurrentBudget)
    , FLimit(std::max<Int64>(Declared, 0))
{
    CurrentBudget = this;
}

TXLoadBudget::~TXLoadBudget()
{
    CurrentBudget = FOuter;
}

// Two passes: every scope is checked before any is charged, so a refused charge leaves all
// counters unchanged. Take an outer scope with 256 MiB limit and 250 MiB used, and an inner one
// declaring 10 MiB with nothing used. Charge(8 MiB) passes the inner scope (8 ≤ 10) but fails the
// outer one (8 > 6), so it raises and nothing is added. Zero and negative counts never raise.
void TXLoadBudget::Charge(Int64 Count)
{
    if (Count <= 0)
        return;
    for (TXLoadBudget* B = CurrentBudget; B; B = B->FOuter)
        if (Count > B->FLimit - B->FUsed)
            throw ELoadBudgetError(u"The data is larger than a load may hold");
    for (TXLoadBudget* B = CurrentBudget; B; B = B->FOuter)
        B->FUsed += Count;
}

// The smallest room left over the chain. Outer 6 MiB left and inner 10 MiB left answers 6 MiB.
Int64 TXLoadBudget::Remaining()
{
    if (!CurrentBudget)
        return xzMaxInflatedSize;
    Int64 Left = std::numeric_limits<Int64>::max();
    for (TXLoadBudget* B = CurrentBudget; B; B = B->FOuter)
        Left = std::min(Left, B->FLimit - B->FUsed);
    return Left;
}

// With BytesRead 1 MiB and Allowance 16 MiB: 8 × 1 + 16 = 24 MiB. Negative inputs count as 0.
// Clamping BytesRead first keeps the product well inside Int64.
Int64 LoadLimit(Int64 BytesRead, Int64 Allowance)
{
    const Int64 Read = std::clamp<Int64>(BytesRead, 0, xzMaxInflatedSize);
    return std::min(xzLoadFactor * Read + std::max<Int64>(Allowance, 0), xzMaxInflatedSize);
}

// Level 0 gives zlib level 0, which is stored blocks inside a zlib stream. The xZDecompress
// operations never reach it, because they copy raw bytes at level 0. Any byte of 3 or more maps to
// 9.
int ZLibLevel(Byte Level)
{
    switch (Level) {
    case 0: return 0;
    case 1: return 1;
    case 2: return Z_DEFAULT_COMPRESSION;
    default: return 9;
    }
}

// --- TXZCompressionStream ----------------------------------------------------

struct TXZCompressionStream::TState {
    // Initialised tells the destructor that deflateEnd is owed; it is set only after deflateInit2
    // succeeds. Finished stops further input once the trailer is out. Out is the reused output
    // block.
    z_stream Z {};
    bool Initialised = false;
    bool Finished = false;
    std::vector<Byte> Out = std::vector<Byte>(BlockSize);
};

TXZCompressionStream::TXZCompressionStream() = default;

void TXZCompressionStream::Create(TStream* Dest, Byte Level)
{
    inherited::Create();
    if (!Dest)
        throw EZCompressionError(u"No destination stream");
    FDest = Dest;
    FState = std::make_unique<TState>();
    // Window bits 15 select the zlib format (header and Adler-32 trailer), not gzip or raw
    // deflate; the decompressor's inflateInit2 with 15 expects the same.
    if (deflateInit2(&FState->Z, ZLibLevel(Level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EZCompressionError(u"Compression cannot start");
    FState->Initialised = true;
}

TXZCompressionStream::~TXZCompressionStream()
{
    if (!FState || !FState->Initialised)
        return;
    // A destructor cannot report; callers that care call Finish.
    if (!FState->Finished)
        XGuarded(xecNone, false, [&] { Finish(); });
    deflateEnd(&FState->Z);
}

// Each pass refills Out and writes what deflate produced to FDest. Without Final, the loop stops
// once all input is consumed and the block was not filled, since a full block may mean more output
// is pending. With Final, it loops until Z_STREAM_END. Finish passes a null buffer with count 0.
void TXZCompressionStream::Deflate(const void* Buffer, Int64 Count, bool Final)
{
    z_stream& Z = FState->Z;
    Z.next_in = static_cast<Bytef*>(const_cast<void*>(Buffer));
    // The cast is exact only because CompressBuffer and CompressStream keep Count at or below
    // MaxPiece and BlockSize.
    Z.avail_in = uInt(Count);
    for (;;) {
        Z.next_out = FState->Out.data();
        Z.avail_out = uInt(FState->Out.size());
        int Rc = deflate(&Z, Final ? Z_FINISH : Z_NO_FLUSH);
        if (Rc == Z_STREAM_ERROR)
            throw EZCompressionError(u"Compression failed");
        size_t Produced = FState->Out.size() - Z.avail_out;
        if (Produced)
            FDest->WriteBuffer(FState->Out.data(), Int64(Produced));
        DoProgress();
        if (Final ? Rc == Z_STREAM_END : (Z.avail_in == 0 && Z.avail_out != 0))
            break;
    }
}

void TXZCompressionStream::DoProgress()
{
    ReportPercent(FProgress, Int64(FState->Z.total_in), FTotal);
}

// Once Finish has run, more input would follow the trailer, so this raises. FTotal and FProgress
// are set per call, and progress reads zlib's total_in against FTotal.
void TXZCompressionStream::CompressBuffer(const void* Buffer, Int64 Count, IXProgress* Progress)
{
    if (Count < 0 || (Count > 0 && !Buffer))
        throw EZCompressionError(u"Invalid buffer");
    if (FState->Finished)
        throw EZCompressionError(u"Compression already finished");
    FTotal = Count;
    FProgress = Progress;
    auto* P = static_cast<const Byte*>(Buffer);
    for (Int64 Left = Count; Left > 0;) {
        Int64 N = std::min(Left, MaxPiece);
        Deflate(P, N, false);
        P += N;
        Left -= N;
    }
}

// Count 0 means the whole source from position 0; an empty source then compresses nothing. Count
// 200000 uses a 65536-byte buffer and reads 65536 three times, then 3392. The buffer has at least
// one byte, so data() is valid.
void TXZCompressionStream::CompressStream(TStream* Source, Int64 Count, IXProgress* Progress)
{
    if (!Source || Count < 0)
        throw EZCompressionError(u"Invalid source");
    if (FState->Finished)
        throw EZCompressionError(u"Compression already finished");
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    FTotal = Count;
    FProgress = Progress;
    std::vector<Byte> In(size_t(std::clamp<Int64>(Count, 1, BlockSize)));
    for (Int64 Left = Count; Left > 0;) {
        Int64 N = std::min(Left, Int64(In.size()));
        Source->ReadBuffer(In.data(), N);
        Deflate(In.data(), N, false);
        Left -= N;
    }
}

// Finished is set before deflating, so if the final Deflate raises, neither a second Finish nor
// the destructor retries it.
void TXZCompressionStream::Finish()
{
    if (FState->Finished)
        return;
    FState->Finished = true;
    Deflate(nullptr, 0, true);
}

// --- TXZDecompressionStream --------------------------------------------------

struct TXZDecompressionStream::TState {
    z_stream Z {};
    bool Initialised = false;
    // Made at the first read, no larger than the compressed data when its
    // size is known, and left uninitialised: a catalogue opens a stream per
    // pack, and a quarter megabyte taken from the heap and given back for
    // each cost more than reading its header.
    std::unique_ptr<Byte[]> In;
    // DecompressToStream may shrink this before the first read; after the buffer exists its size
    // stays.
    size_t InSize = InputBlockSize;
};

TXZDecompressionStream::TXZDecompressionStream() = default;

void TXZDecompressionStream::Create(TStream* Source)
{
    inherited::Create();
    if (!Source)
        throw EZDecompressionError(u"No source stream");
    FSource = Source;
    FState = std::make_unique<TState>();
    if (inflateInit2(&FState->Z, 15) != Z_OK)
        throw EZDecompressionError(u"Decompression cannot start");
    FState->Initialised = true;
}

// No final step is owed on inflation; inflateEnd runs only when inflateInit2 succeeded.
TXZDecompressionStream::~TXZDecompressionStream()
{
    if (FState && FState->Initialised)
        inflateEnd(&FState->Z);
}

// FByInput selects the counter. DecompressToStream measures compressed bytes consumed against the
// compressed size. DecompressBuffer measures bytes produced against the requested count.
void TXZDecompressionStream::DoProgress()
{
    z_stream& Z = FState->Z;
    ReportPercent(FProgress, Int64(FByInput ? Z.total_in : Z.total_out), FTotal);
}

// Loops until Count bytes are out or zlib reports the stream end. The input block is refilled
// whenever it is empty, and a source read of 0 or less before the end means truncation.
// Z_BUF_ERROR with no input left is no failure: the next pass reads more. Input read past the end
// of the zlib stream stays in the block, so the source's position can lie beyond the stream.
Int64 TXZDecompressionStream::Inflate(Byte* Out, Int64 Count)
{
    z_stream& Z = FState->Z;
    Int64 Done = 0;
    while (Done < Count && !FEnded) {
        if (Z.avail_in == 0) {
            if (!FState->In)
                FState->In.reset(new Byte[FState->InSize]);
            Int64 N = FSource->Read(FState->In.get(), Int64(FState->InSize));
            if (N <= 0)
                throw EZDecompressionError(u"Compressed data ends early");
            Z.next_in = FState->In.get();
            Z.avail_in = uInt(N);
        }
        // Room stays at or below MaxPiece, so the uInt cast is exact.
        uInt Room = uInt(std::min(Count - Done, MaxPiece));
        Z.next_out = Out + Done;
        Z.avail_out = Room;
        int Rc = inflate(&Z, Z_NO_FLUSH);
        Int64 Produced = Room - Z.avail_out;
        // The charge comes before Done grows. A refused charge raises although those bytes are
        // already in Out, and the call then returns nothing.
        TXLoadBudget::Charge(Produced);
        Done += Produced;
        if (Rc == Z_STREAM_END)
            FEnded = true;
        else if (Rc != Z_OK && !(Rc == Z_BUF_ERROR && Z.avail_in == 0))
            throw EZDecompressionError(u"Compressed data is damaged");
        DoProgress();
    }
    return Done;
}

// Fewer than Count bytes come back only when the zlib stream ended first.
Int64 TXZDecompressionStream::DecompressBuffer(void* Buffer, Int64 Count, IXProgress* Progress)
{
    if (Count < 0 || (Count > 0 && !Buffer))
        throw EZDecompressionError(u"Invalid buffer");
    FTotal = Count;
    FProgress = Progress;
    FByInput = false;
    return Inflate(static_cast<Byte*>(Buffer), Count);
}

// With Total 3000 and no input block yet, the input block takes 3000 bytes and the output block
// clamp(12000, 4096, 65536) = 12000. A block that comes back full while below 64 KiB shows the
// guess was small, so it is replaced by a 64 KiB one. The Limit check runs before the write, so
// nothing past Limit reaches Dest; comparing N with Limit − Written avoids overflow. The loop ends
// only at the stream's end, because Inflate otherwise fills the block or raises.
Int64 TXZDecompressionStream::DecompressToStream(TStream* Dest, IXProgress* Progress, Int64 Total, Int64 Limit)
{
    if (!Dest)
        throw EZDecompressionError(u"No destination stream");
    FTotal = Total;
    FProgress = Progress;
    FByInput = true;
    if (!FState->In && Total > 0)
        FState->InSize = size_t(std::min<Int64>(Total, Int64(InputBlockSize)));
    // Uninitialised too (inflate writes what is passed on), and first sized
    // for a few times the compressed data: most records are small.
    size_t Size = size_t(std::clamp<Int64>(Total * 4, 4096, Int64(BlockSize)));
    std::unique_ptr<Byte[]> Block(new Byte[Size]);
    Int64 Written = 0;
    while (!FEnded) {
        Int64 N = Inflate(Block.get(), Int64(Size));
        if (N > Limit - Written)
            throw EZDecompressionError(u"Decompressed data is larger than allowed");
        if (N > 0)
            Dest->WriteBuffer(Block.get(), N);
        Written += N;
        if (N == Int64(Size) && Size < BlockSize) {
            Size = BlockSize;
            Block.reset(new Byte[Size]);
        }
    }
    return Written;
}

// --- xZDecompress ------------------------------------------------------------

namespace {
// Moves Stream to Start and makes sure Count bytes follow there.
void SeekRange(TStream* Stream, Int64 Start, Int64 Count)
{
    if (!Stream || Start < 0 || Count < 0)
        RaiseStreamRange();
    Int64 Size = Stream->Size();
    // Comparing Count with Size − Start instead of Start + Count cannot overflow. Size 100, Start
    // 90, Count 20: since 20 > 10, this raises.
    if (Start > Size || Count > Size - Start)
        RaiseStreamRange();
    if (Stream->Seek(Start, soBeginning) != Start)
        RaiseStreamRange();
}

// Cuts Dest at its position, so nothing of an older content stays behind.
void CutAtPosition(TStream* Dest)
{
    Int64 Pos = Dest->Position();
    if (Dest->Size() != Pos)
        Dest->SetSize(Pos);
}

// Raises the stored code when asked to: for the composite operations,
// whose parts report with Raise off so that their own code stays.
bool RaiseOnFailure(bool Ok, bool Raise)
{
    // RaiseXError raises with the code the failing part already stored, since parts called with
    // Raise off still report.
    if (!Ok && Raise)
        RaiseXError();
    return Ok;
}
}

// StartPos and Written are zeroed first. Written becomes nonzero only after the data is fully
// written. StartPos may hold Dest's position even when a later step fails.
bool xZDecompress::CompressBuffer(TStream* Dest, Int64& StartPos, Int64& Written, bool Raise, IXProgress* Progress,
    Byte Level, Int64 Count, const void* Buffer)
{
    StartPos = 0;
    Written = 0;
    bool Ok = XGuarded(xecNone, false, [&] {
        if (!Dest || Count < 0 || (Count > 0 && !Buffer))
            throw EZCompressionError(u"Invalid arguments");
        StartPos = Dest->Position();
        // Level 0 writes the bytes raw with no zlib header, so a reader must pass Compressed false
        // for them.
        if (Level > 0) {
            auto Z = MakeOwned<TXZCompressionStream>(Dest, Level);
            Z->CompressBuffer(Buffer, Count, Progress);
            // Finish runs before measuring Written, because the trailer is written there; leaving
            // it to the destructor would also drop a failure.
            Z->Finish();
            Written = Dest->Position() - StartPos;
        } else {
            Dest->WriteBuffer(Buffer, Count);
            Written = Count;
        }
    });
    ReportXResult(Ok, xecWriteFailed, 0, {}, Raise);
    return Ok;
}

// Count 0 or less writes nothing and succeeds without touching Source, so Source may then be null;
// Dest is still required.
bool xZDecompress::CompressStream(TStream* Dest, Int64& StartPos, Int64& Written, bool Raise, IXProgress* Progress,
    Byte Level, Int64 Count, Int64 Start, TStream* Source)
{
    StartPos = 0;
    Written = 0;
    bool Ok = XGuarded(xecNone, false, [&] {
        if (!Dest)
            throw EZCompressionError(u"No destination stream");
        StartPos = Dest->Position();
        if (Count > 0) {
            // Positions Source at Start after checking that Count bytes follow, so both branches
            // read exactly the range.
            SeekRange(Source, Start, Count);
            if (Level > 0) {
                auto Z = MakeOwned<TXZCompressionStream>(Dest, Level);
                Z->CompressStream(Source, Count, Progress);
                Z->Finish();
                Written = Dest->Position() - StartPos;
            } else {
                Written = Dest->CopyFrom(Source, Count);
            }
        }
    });
    ReportXResult(Ok, xecWriteFailed, 0, {}, Raise);
    return Ok;
}

// A null Source fails with the write code before CompressStream is reached. Otherwise the whole
// stream is compressed from offset 0.
bool xZDecompress::CompressMemoryStream(TStream* Dest, TCustomMemoryStream* Source, Byte Level, bool Raise,
    IXProgress* Progress)
{
    Int64 StartPos = 0, Written = 0;
    if (!Source) {
        ReportXResult(false, xecWriteFailed, 0, {}, Raise);
        return false;
    }
    return CompressStream(Dest, StartPos, Written, Raise, Progress, Level, Source->Size(), 0, Source);
}

bool xZDecompress::CompressBufferCRC(TStream* Dest, Cardinal& CRC, Int64& StartPos, bool Raise, IXProgress* Progress,
    Byte Level, Int64 Count, const void* Buffer, Int64& Written)
{
    // The CRC covers the uncompressed bytes and is computed before any compression is attempted.
    CRC32OfBuffer(CRC, Buffer, Count);
    return CompressBuffer(Dest, StartPos, Written, Raise, Progress, Level, Count, Buffer);
}

// The CRC pass reads the range once; CompressStream then seeks back to Start and reads it again. A
// CRC failure returns with StartPos and Written still 0. An empty range gives CRC 0 and goes to
// CompressStream, which writes nothing.
bool xZDecompress::CompressStreamRangeCRC(TStream* Dest, Cardinal& CRC, Int64& StartPos, bool Raise,
    IXProgress* Progress, Byte Level, Int64 Count, Int64 Start, TStream* Source, Int64& Written)
{
    StartPos = 0;
    Written = 0;
    if (Count <= 0) {
        // Nothing to protect: an empty range has CRC 0 and writes nothing.
        CRC = 0;
        return CompressStream(Dest, StartPos, Written, Raise, Progress, Level, Count, Start, Source);
    }
    if (!CRC32OfStreamRange(CRC, Source, Raise, Count, Start))
        return false;
    return CompressStream(Dest, StartPos, Written, Raise, Progress, Level, Count, Start, Source);
}

bool xZDecompress::CompressStreamCRC(TStream* Dest, Cardinal& CRC, Int64& StartPos, bool Raise, IXProgress* Progress,
    Byte Level, TStream* Source, Int64& Written)
{
    // −1 marks a missing stream or a failing Size call; both are reported with the CRC failure
    // code.
    Int64 Count = -1;
    if (Source)
        XGuarded(xecNone, false, [&] { Count = Source->Size(); });
    if (Count < 0) {
        CRC = 0;
        StartPos = 0;
        Written = 0;
        ReportXResult(false, xecCRCFailed, 0, {}, Raise);
        return false;
    }
    return CompressStreamRangeCRC(Dest, CRC, StartPos, Raise, Progress, Level, Count, 0, Source, Written);
}

// Seeks Source to Start but checks no range against its size. The decompressor reads from Start in
// blocks until exactly Count bytes come out.
bool xZDecompress::DecompressBuffer(TStream* Source, void* Buffer, bool Compressed, bool Raise, IXProgress* Progress,
    Int64 Count, Int64 Start)
{
    bool Ok = XGuarded(xecNone, false, [&] {
        if (!Source || Count < 0 || (Count > 0 && !Buffer) || Start < 0)
            throw EZDecompressionError(u"Invalid arguments");
        if (Source->Seek(Start, soBeginning) != Start)
            RaiseStreamRange();
        if (Compressed) {
            auto Z = MakeOwned<TXZDecompressionStream>(Source);
            if (Z->DecompressBuffer(Buffer, Count, Progress) != Count)
                throw EZDecompressionError(u"Compressed data ends early");
        } else {
            Source->ReadBuffer(Buffer, Count);
        }
    });
    ReportXResult(Ok, xecReadFailed, 0, {}, Raise);
    return Ok;
}

// Dest is rewound to 0 first. For a compressed range, the TXSubStream's size serves as the
// progress total. Count 0 or less leaves Dest emptied by the cut below.
bool xZDecompress::DecompressStream(TStream* Source, TStream* Dest, bool Compressed, bool Raise, IXProgress* Progress,
    Int64 Count, Int64 Start, Int64 Limit)
{
    bool Ok = XGuarded(xecNone, false, [&] {
        if (!Dest)
            throw EZDecompressionError(u"No destination stream");
        Dest->SetPosition(0);
        if (Count > 0) {
            SeekRange(Source, Start, Count);
            if (Compressed) {
                auto Window = MakeOwned<TXSubStream>(Source, Count, Start, 0);
                auto Z = MakeOwned<TXZDecompressionStream>(Window.get());
                Z->DecompressToStream(Dest, Progress, Window->Size(), Limit);
            } else {
                // Stored data is checked against Limit before copying, so an oversized range
                // writes nothing.
                if (Count > Limit)
                    throw EZDecompressionError(u"Data is larger than allowed");
                Dest->CopyFrom(Source, Count);
            }
        }
        // Runs after the write so that a shorter new content leaves no tail of the old one.
        CutAtPosition(Dest);
    });
    ReportXResult(Ok, xecReadFailed, 0, {}, Raise);
    return Ok;
}

// Text is cleared before the work and again on failure, so a partial text is never returned. Count
// 0 or less answers an empty text and success without reading Source.
bool xZDecompress::DecompressText(TStream* Source, String& Text, bool Raise, IXProgress* Progress, bool Compressed,
    Int64 Count, Int64 Start)
{
    Text.clear();
    bool Ok = XGuarded(xecNone, false, [&] {
        if (Count > 0) {
            SeekRange(Source, Start, Count);
            if (Compressed) {
                auto Window = MakeOwned<TXSubStream>(Source, Count, Start, 0);
                auto Bytes = MakeOwned<TBytesStream>();
                auto Z = MakeOwned<TXZDecompressionStream>(Window.get());
                // Inflated bytes collect in memory under the default limit and are then converted
                // from the ANSI code page.
                Z->DecompressToStream(Bytes.get(), Progress, Window->Size());
                Text = AnsiToString(
                    std::string_view(reinterpret_cast<const char*>(Bytes->Memory()), size_t(Bytes->Size())));
            } else {
                // Stored text is capped before the buffer is allocated, so a huge Count cannot
                // take that memory.
                if (Count > xzMaxInflatedSize)
                    throw EZDecompressionError(u"Text is larger than allowed");
                std::string Bytes(size_t(Count), '\0');
                Source->ReadBuffer(Bytes.data(), Count);
                Text = UTF8ToString(Bytes);
            }
        }
    });
    if (!Ok)
        Text.clear();
    ReportXResult(Ok, xecReadFailed, 0, {}, Raise);
    return Ok;
}

bool xZDecompress::DecompressStreamText(TStream* Source, String& Text, bool Raise, IXProgress* Progress,
    bool Compressed)
{
    Int64 Count = -1;
    if (Source)
        XGuarded(xecNone, false, [&] { Count = Source->Size(); });
    if (Count < 0) {
        Text.clear();
        ReportXResult(false, xecReadFailed, 0, {}, Raise);
        return false;
    }
    return DecompressText(Source, Text, Raise, Progress, Compressed, Count, 0);
}

// Both parts run with Raise off. The && skips the CRC check when decompression failed, so the
// stored error code stays that of the failed read.
bool xZDecompress::DecompressBufferCRC(TStream* Source, Cardinal Expected, void* Buffer, bool Raise,
    IXProgress* Progress, bool Compressed, Int64 Count, Int64 Start)
{
    bool Ok = DecompressBuffer(Source, Buffer, Compressed, false, Progress, Count, Start) &&
        CheckCRC32OfBuffer(Expected, Buffer, Count, false);
    return RaiseOnFailure(Ok, Raise);
}

bool xZDecompress::DecompressStreamCRC(TStream* Source, Cardinal Expected, TStream* Dest, bool Raise,
    IXProgress* Progress, bool Compressed, Int64 Count, Int64 Start, Int64 Limit)
{
    bool Ok = DecompressStream(Source, Dest, Compressed, false, Progress, Count, Start, Limit) &&
        CheckCRC32OfStream(Expected, Dest, false);
    return RaiseOnFailure(Ok, Raise);
}
