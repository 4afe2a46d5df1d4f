/*
 * Keeps lists of byte ranges on a volume and maps logical positions through them. TXBlocks keeps
 * FSize equal to the sum of its lengths through Notify and Recount. Every change calls Changed, so
 * the running-total table behind PhysicalOf is rebuilt only on the next lookup. Add, Pack,
 * Complement and Clip build lists, and CopyTo and CopyToFile stream the listed bytes out.
 * TXBlockCursor walks a list using PhysicalOf for jumps and Next for single steps.
 */
#include "framework/core/XCore.Intervals.h"
#include "platform/rtl/SafeSave.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Units.h"
#include "framework/core/XCore.Errors.h"
#include <algorithm>

X_REGISTER_CLASS(TXBlockComparer)
X_REGISTER_CLASS(TXBlocks)
X_REGISTER_CLASS(TXBlocksComparer)

namespace {
// Offsets and lengths come from disks: sums saturate instead of wrapping.
Int64 AddSat(Int64 A, Int64 B)
{
    Int64 R;
    // Overflow can only go toward B's sign, so for example max + 1 answers max instead of wrapping
    // to min.
    if (__builtin_add_overflow(A, B, &R))
        return B > 0 ? std::numeric_limits<Int64>::max() : std::numeric_limits<Int64>::min();
    return R;
}

Int64 SubSat(Int64 A, Int64 B)
{
    Int64 R;
    // Subtracting a negative B overflows upward and a positive one downward.
    if (__builtin_sub_overflow(A, B, &R))
        return B < 0 ? std::numeric_limits<Int64>::max() : std::numeric_limits<Int64>::min();
    return R;
}
}

void TXBlock::Include(Int64 AStart, Int64 ALength)
{
    Int64 MyLast = BlockEnd();
    // Unsigned arithmetic keeps the end defined when Start + Length passes the Int64 range.
    // Example: block 100,10 (bytes 100..109) including 105,20 gives start 100, last 124, length
    // 25.
    Int64 OtherLast = Int64(UInt64(AStart) + UInt64(ALength) - 1);
    Start = std::min(Start, AStart);
    Int64 NewLast = std::max(MyLast, OtherLast);
    Length = NewLast < Start ? 0 : Int64(UInt64(NewLast) - UInt64(Start) + 1);
}

Integer TXBlockComparer::Compare(const TXBlock& Left, const TXBlock& Right)
{
    if (Left.Start != Right.Start)
        return Left.Start < Right.Start ? -1 : 1;
    if (Left.Length != Right.Length)
        return Left.Length < Right.Length ? -1 : 1;
    return 0;
}

namespace {
// Set by InitIntervals when the unit starts and dropped by DoneIntervals, so BlockComparer answers
// null outside that span.
IPtr<IComparer<TXBlock>> GBlockComparer;

void InitIntervals()
{
    GBlockComparer = IPtr<IComparer<TXBlock>>(New<TXBlockComparer>());
}

void DoneIntervals()
{
    GBlockComparer = nullptr;
}
}

IPtr<IComparer<TXBlock>> BlockComparer()
{
    return GBlockComparer;
}

X_UNIT(XCore_Intervals, "XCore.Intervals", {}, &InitIntervals, &DoneIntervals)

// --- TXBlocks ---------------------------------------------------------------

void TXBlocks::Create()
{
    IPtr<IComparer<TXBlock>> C = BlockComparer();
    // When BlockComparer answers null the list gets a comparer of its own.
    inherited::Create(C ? C : IPtr<IComparer<TXBlock>>(New<TXBlockComparer>()));
}

void TXBlocks::Notify(const TXBlock& Item, TCollectionNotification Action)
{
    // Any action other than cnAdded takes the length off again. Changed then marks the PhysicalOf
    // table stale.
    FSize = Action == cnAdded ? AddSat(FSize, Item.Length) : SubSat(FSize, Item.Length);
    Changed();
    inherited::Notify(Item, Action);
}

TXBlock* TXBlocks::GetPItem(Integer Index)
{
    // The caller may change the block through the pointer, so the table is marked stale before it
    // is handed out. Size is not adjusted until the next Recount.
    Changed();
    return RawItems().data() + Index;
}

void TXBlocks::Add(Int64 AStart, Int64 ALength)
{
    if (ALength <= 0)
        return;
    if (Count() > 0) {
        TXBlock& L = RawItems().back();
        // One byte before L up to L's end (the end itself touches it).
        if (L.Start - 1 <= AStart && AStart <= AddSat(L.Start, L.Length)) {
            // Include changes the length in place without Notify, so the old length is taken off
            // and the new one added. Example: last block 100,10 and Add(110,5) gives 100,15, and
            // Size grows by 5.
            FSize = SubSat(FSize, L.Length);
            L.Include(AStart, ALength);
            FSize = AddSat(FSize, L.Length);
            Changed();
            return;
        }
    }
    TXBlock B;
    B.Init(AStart, ALength);
    // The base Add runs Notify, which adds the length to Size.
    inherited::Add(B);
}

void TXBlocks::Recount()
{
    Int64 Sum = 0;
    for (const TXBlock& B : *this)
        Sum = AddSat(Sum, B.Length);
    FSize = Sum;
    Changed();
}

void TXBlocks::Pack()
{
    // Sorting by start, then length, means each block only needs comparing with the last kept one.
    inherited::Sort();
    auto& Items = RawItems();
    // Joined blocks are dropped in one pass instead of one deletion each.
    size_t Kept = 0;
    for (size_t I = 1; I < Items.size(); ++I) {
        TXBlock& P = Items[Kept];
        const TXBlock& C = Items[I];
        // Example: [0,10],[5,10],[20,5] packs to [0,15],[20,5]. Here 5 lies within 0..10 and
        // joins, while 20 does not.
        if (P.Start - 1 <= C.Start && C.Start <= AddSat(P.Start, P.Length))
            P.IncludeBlock(C);
        else
            Items[++Kept] = C;
    }
    if (!Items.empty())
        Items.resize(Kept + 1);
    // Joins change lengths without Notify, and std::vector's resize drops items without it, so
    // Size is summed again.
    Recount();
}

void TXBlocks::Complement(TXBlocks* Source, Int64 Limit)
{
    Clear();
    if (!Source || Source->Count() == 0) {
        // With nothing covered, all of 0..Limit-1 is free. A Limit of 0 or less leaves the list
        // empty, since Add ignores it.
        Add(0, Limit);
        Recount();
        return;
    }
    const TXBlock& First = Source->Items(0);
    if (First.Start > 0)
        Add(0, std::min(First.Start, Limit));
    Int64 Pos = AddSat(First.Start, First.Length);
    // For I = 0 the gap length is First.Start minus First's end, which is negative, so Add ignores
    // it. Example: Source [10,5],[20,5] with Limit 30 gives [0,10],[15,5],[25,5].
    for (Integer I = 0; I < Source->Count() && Pos < Limit; ++I) {
        const TXBlock& B = Source->Items(I);
        // A gap reaching past the limit is cut there, like the head and tail.
        Add(Pos, SubSat(std::min(B.Start, Limit), Pos));
        Pos = AddSat(B.Start, B.Length);
    }
    if (Pos < Limit)
        Add(Pos, Limit - Pos);
    Recount();
}

void TXBlocks::Clip(TXBlocks* Source, Int64 AFrom, Int64 ATo)
{
    Clear();
    if (Source && ATo >= AFrom) {
        for (Integer I = 0; I < Source->Count(); ++I) {
            const TXBlock& B = Source->Items(I);
            // Blocks that do not hold AFrom are skipped. After a match, AFrom moves to the next
            // block's start, so copying goes on block by block. Example: Source [0,10],[20,10]
            // clipped to 5..24 gives [5,5],[20,5].
            if (!(B.Start <= AFrom && AFrom <= B.Last()))
                continue;
            if (B.Last() >= ATo) {
                Add(AFrom, ATo - AFrom + 1);
                break;
            }
            Add(AFrom, AddSat(B.Start, B.Length) - AFrom);
            if (I + 1 < Source->Count())
                AFrom = Source->Items(I + 1).Start;
        }
    }
    Recount();
}

void TXBlocks::BuildTable()
{
    const auto& Items = RawItems();
    FTotals.resize(Items.size());
    FTotalsMax.resize(Items.size());
    Int64 Total = 0;
    // Max starts at the lowest value, so the first total always sets it. FTotalsMax never
    // decreases, which upper_bound needs.
    Int64 Max = std::numeric_limits<Int64>::min();
    for (size_t I = 0; I < Items.size(); ++I) {
        Total = AddSat(Total, Items[I].Length);
        Max = std::max(Max, Total);
        FTotals[I] = Total;
        FTotalsMax[I] = Max;
    }
    FTableValid = true;
}

Int64 TXBlocks::PhysicalOf(Int64 Logical, Integer& Index)
{
    Index = 0;
    if (Count() == 0 || Logical < 0)
        return -1;
    if (!FTableValid)
        BuildTable();
    // The block holding the byte is the first whose running total passes
    // Logical: the blocks before it end at or before it, and a block of
    // length 0 never raises the total.
    auto It = std::upper_bound(FTotalsMax.begin(), FTotalsMax.end(), Logical);
    const auto& Items = RawItems();
    if (It == FTotalsMax.end()) {
        Index = Count() - 1;
        return AddSat(Items.back().Start, Items.back().Length);
    }
    size_t I = size_t(It - FTotalsMax.begin());
    Index = Integer(I);
    // Example: blocks 100,10 and 300,5 give totals 10 and 15. Logical 12 finds index 1 with Before
    // 10 and answers 302. Logical 10 lands at 300, because upper_bound skips a total equal to it.
    Int64 Before = I == 0 ? 0 : FTotals[I - 1];
    return AddSat(Items[I].Start, SubSat(Logical, Before));
}

Int64 TXBlocks::PhysicalOf(Int64 Logical)
{
    Integer Index;
    return PhysicalOf(Logical, Index);
}

bool TXBlocks::CopyTo(TStream* Source, TStream* Target)
{
    ClearXError();
    try {
        for (const TXBlock& B : *this) {
            if (B.Length <= 0)
                continue;
            // A seek that lands anywhere but the block's start counts as a read failure.
            if (Source->Seek(B.Start, soBeginning) != B.Start)
                throw EReadError(RtlText::ReadError);
            Target->CopyFrom(Source, B.Length);
        }
        return true;
    } catch (const std::exception&) {
        // A code set during the copy is kept. Only a failure with no code recorded gets
        // xecReadFailed.
        if (GetXErrorCode() == xecNone)
            SetXError(xecReadFailed, 0, {}, false);
        CheckXError();
        return false;
    }
}

bool TXBlocks::CopyToFile(TStream* Source, const String& FileName)
{
    try {
        // The file is replaced only by a whole copy.
        TOwnedPtr<TReplacementFileStream> File(New<TReplacementFileStream>(FileName));
        // When CopyTo fails, Commit is never reached, so the old file stays.
        if (!CopyTo(Source, File.get()))
            return false;
        File->Commit();
        return true;
    } catch (const EXError&) {
        // Framework errors pass on unchanged. File stream errors are recorded as write failures
        // with the system's code and the file name.
        throw;
    } catch (const EFileStreamError& E) {
        SetXError(xecWriteFailed, E.ErrorCode, FileName, false);
        CheckXError();
        return false;
    }
}

bool TXBlocks::Equals(TObject* Other)
{
    auto* O = DynamicCast<TXBlocks>(Other);
    if (!O || O->Count() != Count())
        return false;
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I).Start != O->Items(I).Start || Items(I).Length != O->Items(I).Length)
            return false;
    return true;
}

Integer TXBlocksComparer::Compare(TXBlocks* const& Left, TXBlocks* const& Right)
{
    if (Left->Count() != Right->Count())
        return Left->Count() - Right->Count();
    TXBlockComparer C;
    for (Integer I = 0; I < Left->Count(); ++I)
        if (Integer R = C.Compare(Left->Items(I), Right->Items(I)))
            return R;
    return 0;
}

// --- TXBlockCursor ------------------------------------------------------------

void TXBlockCursor::Init(TXBlocks* ABlocks)
{
    Blocks = ABlocks;
    Logical = 0;
    // The cursor starts at logical byte 0. Physical is -1 for a null or empty list.
    Physical = Blocks ? Blocks->PhysicalOf(0, Index) : -1;
}

bool TXBlockCursor::Eof() const
{
    return !Blocks || Logical < 0 || Logical >= Blocks->Size();
}

bool TXBlockCursor::Next()
{
    if (Eof())
        return false;
    ++Logical;
    ++Physical;
    // While still inside the current block, the physical offset just advances with the logical
    // one.
    if (Index >= 0 && Index < Blocks->Count() && Physical <= Blocks->Items(Index).Last())
        return true;
    // Blocks of length 0 hold no byte: step over them.
    do
        ++Index;
    while (Index < Blocks->Count() && Blocks->Items(Index).Length <= 0);
    // Past the last block, Index goes back to the last block so later use of Items(Index) stays in
    // range.
    if (Index >= Blocks->Count()) {
        Index = Blocks->Count() - 1;
        return false;
    }
    Physical = Blocks->Items(Index).Start;
    return true;
}

void TXBlockCursor::SetPosition(Int64 L)
{
    // Position 0 is always looked up again. The same nonzero position changes nothing, and the
    // next position is one cheap Next instead of a binary search.
    if (L != 0 && L == Logical)
        return;
    if (L > 0 && L == Logical + 1) {
        Next();
        return;
    }
    Logical = L;
    Physical = Blocks ? Blocks->PhysicalOf(L, Index) : -1;
}
