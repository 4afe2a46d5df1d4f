/*
 * Presents a block list as one logical stream over an inner volume stream. A cursor tracks the
 * logical and physical offsets together: Read copies up to the rest of the current block in each
 * inner read, and Seek moves the cursor and then the inner stream. ViewAt passes the inner
 * stream's views through, clipped to the block, when the inner stream offers views. The free
 * routines read bounded ranges and zero-fill whatever is not delivered.
 */
#include "sorvane/input/XCore.Streams.Blocks.h"
#include "framework/core/XCore.Errors.h"
#include <algorithm>
#include <cstring>

X_REGISTER_CLASS(TXCustomBlockStream)
X_REGISTER_CLASS(TXBlockStream)

void TXCustomBlockStream::Create(TStream* Stream, Integer AOwnership, TXBlocks* ABlocks)
{
    inherited::Create(Stream, AOwnership);
    FBlocks = ABlocks;
    FCursor.Init(FBlocks);
    // A null result here means the inner stream offers no views, and ViewAt then always answers
    // false.
    FInnerViews = dynamic_cast<TXByteViewSource*>(FInner);
    if (FInner && FCursor.Physical >= 0)
        FInner->Seek(FCursor.Physical, soBeginning);
}

Int64 TXCustomBlockStream::Read(void* Buffer, Int64 Count)
{
    if (Count <= 0 || !Buffer || !FInner)
        return 0;
    Byte* Out = static_cast<Byte*>(Buffer);
    Int64 Done = 0;
    while (Done < Count && !FCursor.Eof()) {
        const TXBlock& B = FBlocks->Items(FCursor.Index);
        // The rest of the current block in one read of the inner stream.
        Int64 Run = std::min(Count - Done, B.Last() - FCursor.Physical + 1);
        if (Run <= 0)
            break;
        // The inner stream is seeked only when its position has moved away from the cursor; a seek
        // that fails stops the read.
        if (FInner->Position() != FCursor.Physical && FInner->Seek(FCursor.Physical, soBeginning) != FCursor.Physical)
            break;
        Int64 Got = FInner->Read(Out + Done, Run);
        if (Got <= 0)
            break;
        Done += Got;
        // Moves the cursor onto the last byte delivered, so Next takes the final step; when Next
        // answers false, the loop ends.
        FCursor.Logical += Got - 1;
        FCursor.Physical += Got - 1;
        bool More = FCursor.Next();
        if (!More || Got < Run)
            break;
    }
    // The undelivered tail of the request is zeroed, but the count returned is only what was
    // delivered.
    if (Done < Count)
        std::memset(Out + Done, 0, size_t(Count - Done));
    return Done;
}

bool TXCustomBlockStream::ViewAt(Int64 Pos, const Byte*& Data, Int64& Count)
{
    if (!FInnerViews || !FBlocks || Pos < 0 || Pos >= FBlocks->Size())
        return false;
    Integer Index = 0;
    const Int64 Physical = FBlocks->PhysicalOf(Pos, Index);
    const TXBlock& B = FBlocks->Items(Index);
    // The mapped offset must lie inside the block PhysicalOf names, or no view is given.
    if (B.Length <= 0 || Physical < B.Start || Physical > B.Last())
        return false;
    if (!FInnerViews->ViewAt(Physical, Data, Count))
        return false;
    // Clipping stops a view from running past the block into volume bytes that belong to no part
    // of the file.
    Count = std::min(Count, B.Last() - Physical + 1);
    return Count > 0;
}

Int64 TXCustomBlockStream::Seek(Int64 Offset, TSeekOrigin Origin)
{
    switch (Origin) {
    case soBeginning:
        if (Offset != 0 && Offset == FCursor.Logical)
            return Offset;
        FCursor.SetPosition(Offset);
        break;
    case soCurrent:
        if (Offset == 0)
            return FCursor.Logical;
        FCursor.SetPosition(FCursor.Logical + Offset);
        break;
    // Offset counts back from the end: with a Size of 100 and an Offset of 10, the cursor lands at
    // 90.
    case soEnd: FCursor.SetPosition(Size() - Offset); break;
    default: return 0;
    }
    // Without an inner stream, only the cursor moves.
    if (!FInner)
        return FCursor.Logical;
    Int64 R = FInner->Seek(FCursor.Physical, soBeginning);
    return R <= 0 ? R : FCursor.Logical;
}

bool StreamSeekInside(TStream* Stream, Int64 Pos)
{
    try {
        if (!Stream || Pos < 0 || Pos >= Stream->Size())
            return false;
        Stream->Seek(Pos, soBeginning);
        return true;
    } catch (const EXError&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

bool StreamReadAt(TStream* Stream, void* Buffer, Int64 Count, Int64 Pos)
{
    bool Ended = false;
    return StreamReadAt(Stream, Buffer, Count, Pos, Ended);
}

bool StreamReadAt(TStream* Stream, void* Buffer, Int64 Count, Int64 Pos, bool& Ended)
{
    Ended = false;
    if (!Stream || Pos < 0 || Pos >= Stream->Size())
        return false;
    // An in-range Pos with nothing to read answers true and leaves the buffer untouched.
    if (Count <= 0)
        return true;
    Int64 Got = 0;
    try {
        Stream->Seek(Pos, soBeginning);
        Got = std::max<Int64>(Stream->Read(Buffer, Count), 0);
        // Ended is set only when the read returned no bytes without raising.
        Ended = Got == 0;
    } catch (const std::exception&) {
        Got = 0;
        std::memset(Buffer, 0, size_t(Count));
        CheckXError();
    }
    // With a Count of 8 and 5 bytes got, bytes 5 to 7 are zeroed and the answer is still true.
    if (Got < Count)
        std::memset(static_cast<Byte*>(Buffer) + Got, 0, size_t(Count - Got));
    return true;
}

bool StreamReadByteAt(TStream* Stream, Byte& B, Int64 Pos)
{
    B = 0;
    return StreamReadAt(Stream, &B, 1, Pos);
}

bool StreamReadByte(TStream* Stream, Byte& B)
{
    B = 0;
    if (!Stream)
        return false;
    // Reads at the stream's current position, through the same bounds check as StreamReadAt.
    return StreamReadAt(Stream, &B, 1, Stream->Position());
}

bool StreamReadNext(TStream* Stream, void* Buffer, Int64 Count)
{
    if (!Stream || Count < 0)
        return false;
    Int64 Pos = Stream->Position();
    if (Pos + Count >= Stream->Size())
        return false;
    return StreamReadAt(Stream, Buffer, Count, Pos);
}
