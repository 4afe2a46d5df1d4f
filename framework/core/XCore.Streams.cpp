/*
 * Wraps one stream in another. TXStreamWrapper forwards every read, write, seek and size call to
 * the inner stream, and frees that stream on destruction only when it was created with xsoOwned.
 * TXCustomSubStream builds on it to show a window of the inner stream that begins at FStart: Seek
 * shifts positions, Read stops at FStart + FSize, and the window size is fixed against the inner
 * stream's length when it is set. A module-wide empty memory stream is created and freed by the
 * unit's init and done hooks, and EmptyStream hands it out.
 */
#include "framework/core/XCore.Streams.h"
#include "platform/rtl/Units.h"
#include <algorithm>

X_REGISTER_CLASS(TXStreamWrapper)
X_REGISTER_CLASS(TXCustomSubStream)
X_REGISTER_CLASS(TXSubStream)

// --- TXStreamWrapper ---------------------------------------------------------

TXStreamWrapper::~TXStreamWrapper()
{
    // Any other ownership value leaves the inner stream to whoever created it.
    if (FOwnership == xsoOwned && FInner)
        FInner->Free();
}

void TXStreamWrapper::Create(TStream* Stream, Integer AOwnership)
{
    inherited::Create();
    FInner = Stream;
    FOwnership = AOwnership;
}

Int64 TXStreamWrapper::Read(void* Buffer, Int64 Count)
{
    Int64 N = FInner->Read(Buffer, Count);
    // A negative result from the inner stream (-1 for a refused read) becomes 0, so callers only
    // ever see a byte count.
    return N < 0 ? 0 : N;
}

Int64 TXStreamWrapper::Write(const void* Buffer, Int64 Count)
{
    Int64 N = FInner->Write(Buffer, Count);
    return N < 0 ? 0 : N;
}

Int64 TXStreamWrapper::Seek(Int64 Offset, TSeekOrigin Origin)
{
    return FInner->Seek(Offset, Origin);
}

Int64 TXStreamWrapper::Size()
{
    return FInner->Size();
}

void TXStreamWrapper::SetSize(Int64 NewSize)
{
    FInner->SetSize(NewSize);
}

// --- TXCustomSubStream -------------------------------------------------------

void TXCustomSubStream::Create(TStream* Stream, Int64 ASize, Int64 AStart, Integer AOwnership)
{
    inherited::Create(Stream, AOwnership);
    if (!Stream || AStart < 0)
        throw EStreamError(u"Invalid sub-stream start");
    FStart = AStart;
    // This runs after FStart is set, because SetSize clamps the window against the inner length
    // minus FStart.
    SetSize(ASize);
}

void TXCustomSubStream::SetSize(Int64 NewSize)
{
    if (NewSize < 0)
        NewSize = 0;
    // Example: a 100-byte inner stream with start 20 allows at most 80 bytes, so a request of 500
    // gives 80. A start past the inner end gives 0.
    Int64 Available = std::max<Int64>(FInner->Size() - FStart, 0);
    FSize = std::min(NewSize, Available);
}

Int64 TXCustomSubStream::Seek(Int64 Offset, TSeekOrigin Origin)
{
    Int64 Pos;
    switch (Origin) {
    case soBeginning: Pos = FInner->Seek(FStart + Offset, soBeginning); break;
    case soCurrent: Pos = FInner->Seek(Offset, soCurrent); break;
    case soEnd: Pos = FInner->Seek(FStart + FSize + Offset, soBeginning); break;
    default: return 0;
    }
    // A negative inner result passes through unchanged. Any other result is shifted so that FStart
    // reads as position 0.
    return Pos < 0 ? Pos : Pos - FStart;
}

Int64 TXCustomSubStream::Read(void* Buffer, Int64 Count)
{
    Int64 Pos = FInner->Position();
    if (Pos < FStart)
        Pos = FInner->Seek(FStart, soBeginning);
    if (Pos < 0)
        return 0;
    // Example: with start 20, size 100, inner position 110 and Count 50, only 10 bytes are left in
    // the window, so only 10 are read.
    Count = std::clamp<Int64>(Count, 0, std::max<Int64>(FStart + FSize - Pos, 0));
    if (Count == 0)
        return 0;
    return inherited::Read(Buffer, Count);
}

// --- TXSubStream -------------------------------------------------------------

void TXSubStream::Create(TStream* Stream, Int64 ASize, Int64 AStart, Integer AOwnership)
{
    inherited::Create(Stream, ASize, AStart, AOwnership);
}

// --- The empty stream --------------------------------------------------------

namespace {
TMemoryStream* GEmptyStream = nullptr;

void InitStreams()
{
    GEmptyStream = New<TMemoryStream>();
}

void DoneStreams()
{
    FreeAndNil(GEmptyStream);
}
}

TStream* EmptyStream()
{
    // This returns null before InitStreams has run and after DoneStreams.
    return GEmptyStream;
}

X_UNIT(XCore_Streams, "XCore.Streams", {}, &InitStreams, &DoneStreams)
