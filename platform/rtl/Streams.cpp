// The stream base and the memory streams.
#include "platform/rtl/Streams.h"
#include "platform/rtl/SafeSave.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

// Memory streams keep their bytes in one block, FMemory. Its first FSize bytes are the content and
// FCapacity is its allocated length. TMemoryStream owns a malloc'd block and TBytesStream a
// vector, and both reach it through the virtual Realloc that SetCapacity calls. TStream builds
// whole-buffer reads, writes, copying and size on the Read, Write and Seek that each stream
// supplies. Positions may lie past the end: reading there gives nothing, and writing there
// zero-fills the gap first.
X_REGISTER_CLASS(TStream)
X_REGISTER_CLASS(TCustomMemoryStream)
X_REGISTER_CLASS(TMemoryStream)
X_REGISTER_CLASS(TBytesStream)
X_REGISTER_CLASS(TStringStream)

namespace {
constexpr Int64 CopyBufferSize = 0x10000;
constexpr Int64 MemoryDelta = 0x2000; // memory streams grow in steps of 8 KiB
constexpr const char16_t* MemoryStreamError = u"Out of memory while expanding memory stream";
constexpr const char16_t* SizeNotSupported = u"Stream size cannot be changed";
}

// --- TStream ---------------------------------------------------------------

Int64 TStream::Size()
{
    // Size is found by seeking to the end and back, so it needs a stream whose Seek answers
    // offsets; the position is restored afterwards.
    Int64 Pos = Seek(0, soCurrent);
    Int64 Result = Seek(0, soEnd);
    Seek(Pos, soBeginning);
    return Result;
}

void TStream::SetSize(Int64)
{
    throw EStreamError(SizeNotSupported);
}

void TStream::ReadBuffer(void* Buffer, Int64 Count)
{
    if (Count < 0)
        throw EReadError(RtlText::ReadError);
    auto* P = static_cast<Byte*>(Buffer);
    Int64 Done = 0;
    while (Done < Count) {
        Int64 N = Read(P + Done, Count - Done);
        // A read of 0 means the source ended before Count bytes arrived, so a short stream raises
        // rather than leaving the buffer partly filled.
        if (N <= 0)
            throw EReadError(RtlText::ReadError);
        Done += N;
    }
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count)
{
    if (Count < 0)
        throw EWriteError(RtlText::WriteError);
    const auto* P = static_cast<const Byte*>(Buffer);
    Int64 Done = 0;
    while (Done < Count) {
        Int64 N = Write(P + Done, Count - Done);
        if (N <= 0)
            throw EWriteError(RtlText::WriteError);
        Done += N;
    }
}

Int64 TStream::CopyFrom(TStream* Source, Int64 Count)
{
    // A Count of 0 or below copies the whole source from its start and answers its size; a
    // positive Count copies from the current position.
    if (Count <= 0) {
        Source->SetPosition(0);
        Count = Source->Size();
        if (Count <= 0)
            return 0;
    }
    // The buffer is at most 64 KiB, and smaller when fewer bytes are to be copied.
    std::vector<Byte> Buffer(size_t(std::min(Count, CopyBufferSize)));
    Int64 Left = Count;
    while (Left > 0) {
        Int64 N = std::min(Left, Int64(Buffer.size()));
        Source->ReadBuffer(Buffer.data(), N);
        WriteBuffer(Buffer.data(), N);
        Left -= N;
    }
    return Count;
}

// --- TCustomMemoryStream -----------------------------------------------------

Int64 TCustomMemoryStream::Read(void* Buffer, Int64 Count)
{
    // The position is not kept below FSize: Seek may move past the end, and a read there answers
    // 0.
    if (FPosition < 0 || Count <= 0 || FPosition >= FSize)
        return 0;
    Int64 N = std::min(Count, FSize - FPosition);
    std::memcpy(Buffer, static_cast<Byte*>(FMemory) + FPosition, size_t(N));
    FPosition += N;
    return N;
}

Int64 TCustomMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin)
{
    Int64 Base = 0;
    switch (Origin) {
    case soBeginning: Base = 0; break;
    case soCurrent: Base = FPosition; break;
    case soEnd: Base = FSize; break;
    default: return -1;
    }
    Int64 NewPos;
    // Only negative or overflowing results are refused; positions beyond FSize are kept for a
    // later Write.
    if (__builtin_add_overflow(Base, Offset, &NewPos) || NewPos < 0)
        return -1;
    FPosition = NewPos;
    return FPosition;
}

void TCustomMemoryStream::SetPointer(void* Ptr, Int64 Size)
{
    FMemory = Ptr;
    FSize = Size;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream)
{
    // The whole content is written, whatever the position.
    if (FSize > 0)
        Stream->WriteBuffer(FMemory, FSize);
}

void TCustomMemoryStream::SaveToFile(const String& FileName)
{
    // A failed save keeps the old file.
    SaveBytesToFileSafely(FileName, std::string_view(static_cast<const char*>(FMemory), size_t(FSize)));
}

// --- TMemoryStream -----------------------------------------------------------

TMemoryStream::~TMemoryStream()
{
    Clear();
}

void* TMemoryStream::Realloc(Int64& NewCapacity)
{
    // Growth is rounded up to a multiple of 8 KiB, so 10000 bytes become 16384. A capacity equal
    // to the size, as a shrinking SetSize asks for, stays exact.
    if (NewCapacity > 0 && NewCapacity != FSize) {
        if (NewCapacity > std::numeric_limits<Int64>::max() - MemoryDelta)
            throw EStreamError(MemoryStreamError);
        NewCapacity = (NewCapacity + MemoryDelta - 1) & ~(MemoryDelta - 1);
    }
    if (NewCapacity == FCapacity)
        return FMemory;
    if (NewCapacity <= 0) {
        std::free(FMemory);
        return nullptr;
    }
    if (UInt64(NewCapacity) > std::numeric_limits<size_t>::max() / 2)
        throw EStreamError(MemoryStreamError);
    void* P = std::realloc(FMemory, size_t(NewCapacity));
    if (!P)
        throw EStreamError(MemoryStreamError);
    return P;
}

void TMemoryStream::SetCapacity(Int64 NewCapacity)
{
    if (NewCapacity < FSize)
        throw EArgumentOutOfRangeException(RtlText::ArgumentOutOfRange);
    // Realloc may change NewCapacity by rounding; the rounded value is recorded as the capacity,
    // or 0 when the block was freed.
    void* P = Realloc(NewCapacity);
    SetPointer(P, FSize);
    FCapacity = P ? NewCapacity : 0;
}

// Makes room for NewSize bytes, growing by half again so that many small
// writes copy the content only a few times, and zeroes the bytes between
// the old and the new end.
void TMemoryStream::Grow(Int64 NewSize)
{
    if (NewSize > FCapacity) {
        Int64 Target = NewSize;
        // With capacity 16384 and 16385 bytes needed, the target is max(16385, 24576) = 24576. The
        // half-again step is skipped near the Int64 limit so it cannot overflow.
        if (FCapacity <= std::numeric_limits<Int64>::max() / 2)
            Target = std::max(NewSize, FCapacity + FCapacity / 2);
        SetCapacity(Target);
    }
    // Bytes between the old end and NewSize are zeroed, so a write after seeking past the end
    // leaves zeros in the gap rather than stale memory.
    std::memset(static_cast<Byte*>(FMemory) + FSize, 0, size_t(NewSize - FSize));
    FSize = NewSize;
}

Int64 TMemoryStream::Write(const void* Buffer, Int64 Count)
{
    if (FPosition < 0 || Count <= 0)
        return 0;
    Int64 End;
    if (__builtin_add_overflow(FPosition, Count, &End))
        throw EStreamError(MemoryStreamError);
    if (End > FSize)
        Grow(End);
    std::memcpy(static_cast<Byte*>(FMemory) + FPosition, Buffer, size_t(Count));
    FPosition = End;
    return Count;
}

void TMemoryStream::SetSize(Int64 NewSize)
{
    if (NewSize < 0)
        throw EArgumentOutOfRangeException(RtlText::ArgumentOutOfRange);
    if (NewSize > FSize) {
        Grow(NewSize);
    } else {
        // FSize drops first because SetCapacity refuses a capacity below the size.
        FSize = NewSize;
        SetCapacity(NewSize);
    }
    if (FPosition > NewSize)
        FPosition = NewSize;
}

void TMemoryStream::Clear()
{
    FSize = 0;
    FPosition = 0;
    SetCapacity(0);
}

void TMemoryStream::LoadFromStream(TStream* Stream)
{
    Stream->SetPosition(0);
    Int64 Count = Stream->Size();
    if (Count < 0)
        throw EReadError(RtlText::ReadError);
    SetSize(Count);
    if (Count > 0)
        Stream->ReadBuffer(FMemory, Count);
}

void TMemoryStream::LoadFromFile(const String& FileName)
{
    // The file is opened for reading and denies writing, so no other open may write it while it
    // loads.
    TOwnedPtr<TFileStream> File(New<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite));
    LoadFromStream(File.get());
}

// --- TBytesStream, TStringStream ---------------------------------------------

void TBytesStream::Create(std::vector<Byte> ABytes)
{
    FBytes = std::move(ABytes);
    Int64 Size = Int64(FBytes.size());
    // The stream works on the vector's own storage. SetCapacity then records the vector's length
    // as the capacity, so any growth goes through Realloc and resizes the vector.
    SetPointer(FBytes.empty() ? nullptr : FBytes.data(), Size);
    SetCapacity(Size);
}

TBytesStream::~TBytesStream()
{
    // The vector goes with this object; detach before the memory stream's
    // destructor would free the block.
    Clear();
}

void* TBytesStream::Realloc(Int64& NewCapacity)
{
    if (NewCapacity < 0 || UInt64(NewCapacity) > FBytes.max_size())
        throw EStreamError(MemoryStreamError);
    try {
        FBytes.resize(size_t(NewCapacity));
    } catch (const std::bad_alloc&) {
        throw EStreamError(MemoryStreamError);
    }
    // Capacity here is the vector's exact length, with no 8 KiB rounding.
    return FBytes.empty() ? nullptr : FBytes.data();
}

void TStringStream::Create(const String& AString)
{
    // The content is held as UTF-8 bytes.
    UTF8String Utf8 = StringToUTF8(AString);
    inherited::Create(std::vector<Byte>(Utf8.begin(), Utf8.end()));
}

String TStringStream::DataString() const
{
    // The whole content is decoded, whatever the position.
    return UTF8ToString(std::string_view(static_cast<const char*>(FMemory), size_t(FSize)));
}
