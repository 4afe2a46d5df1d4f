// Block lists, the cursor over them, their copies and the split item.
#include "platform/rtl/Streams.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Intervals.h"
#include "framework/core/XCore.Streams.Containers.h"
#include <filesystem>
#include <fstream>
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <unistd.h>
#include <random>
#include <vector>

namespace {

using TPairs = std::vector<std::pair<Int64, Int64>>;

// Each pair goes in through the base TXList<TXBlock>::Add rather than the list's own Add, so the
// list holds exactly the given pairs in the given order, empty and touching blocks included.
TOwnedPtr<TXBlocks> Make(const TPairs& Blocks)
{
    TOwnedPtr<TXBlocks> L(New<TXBlocks>());
    for (auto [S, N] : Blocks)
        L->TXList<TXBlock>::Add(TXBlock { S, N });
    return L;
}

// Reads the blocks back as (Start, Length) pairs in list order, the form the expected tables use.
TPairs Of(TXBlocks* L)
{
    TPairs Out;
    for (const TXBlock& B : *L)
        Out.emplace_back(B.Start, B.Length);
    return Out;
}

// Adds up the lengths block by block; the tests compare this with Size() to check that the list's
// own total keeps pace with every change.
Int64 SumOf(TXBlocks* L)
{
    Int64 S = 0;
    for (const TXBlock& B : *L)
        S += B.Length;
    return S;
}

// The lookup as a walk from the first block, the way it is defined.
Int64 WalkPhysicalOf(TXBlocks* L, Int64 Logical, Integer& Index)
{
    // Index is set before the early return, so an empty list or a negative Logical gives -1 with
    // Index 0, as the case { -1, -1, 0 } expects.
    Index = 0;
    if (L->Count() == 0 || Logical < 0)
        return -1;
    // Remaining is one more than Logical, so the wanted byte is the last of the first block whose
    // Length reaches Remaining. With { 100, 10 }, { 500, 0 }, { 300, 10 } and Logical 10:
    // Remaining 11, then 1 after the first block; the empty block (0 < 1) is passed; 300 + 1 - 1 =
    // 300 at Index 2.
    Int64 Remaining = Logical + 1;
    while (Remaining > 0 && Index < L->Count()) {
        const TXBlock& B = L->Items(Index);
        if (B.Length < Remaining) {
            Remaining -= B.Length;
            ++Index;
        } else {
            return B.Start + Remaining - 1;
        }
    }
    // Past the end the answer is one byte beyond the last block, at its index: Logical 20 or 25 in
    // the example above both give 300 + 10 = 310.
    Index = L->Count() - 1;
    return L->Items(Index).Start + L->Items(Index).Length;
}

// The cases show that Add(Start, Length) grows the last block when the range touches its end or
// its start, and leaves it unchanged when the range lies inside it or the length is zero or
// negative. Any other range is appended. An earlier block is never joined: { 4, 2 } overlaps { 0,
// 5 } but is still appended.
TEST(Blocks, AddMergesOnlyWithTheLastBlock)
{
    const struct {
        TPairs Before;
        Int64 Start, Length;
        TPairs After;
    } Cases[] = {
        { { { 10, 10 } }, 20, 5, { { 10, 15 } } },
        { { { 10, 10 } }, 9, 1, { { 9, 11 } } },
        { { { 10, 10 } }, 5, 2, { { 10, 10 }, { 5, 2 } } },
        { { { 10, 10 } }, 12, 3, { { 10, 10 } } },
        { { { 10, 10 } }, 21, 1, { { 10, 10 }, { 21, 1 } } },
        { { { 10, 10 } }, 20, 0, { { 10, 10 } } },
        { { { 10, 10 } }, 20, -4, { { 10, 10 } } },
        { { { 0, 5 }, { 10, 10 } }, 4, 2, { { 0, 5 }, { 10, 10 }, { 4, 2 } } },
        { {}, 7, 3, { { 7, 3 } } },
    };
    for (const auto& C : Cases) {
        auto L = Make(C.Before);
        L->Add(C.Start, C.Length);
        EXPECT_EQ(Of(L.get()), C.After) << C.Start << "," << C.Length;
        EXPECT_EQ(L->Size(), SumOf(L.get()));
    }
}

TEST(Blocks, PackComplementAndClip)
{
    auto L = Make({ { 30, 5 }, { 0, 10 }, { 10, 5 }, { 12, 1 } });
    // Pack orders the blocks by Start and joins those that overlap or touch: { 0, 10 }, { 10, 5 }
    // and { 12, 1 } become { 0, 15 }, while { 30, 5 } stays apart, 20 bytes in all.
    L->Pack();
    EXPECT_EQ(Of(L.get()), (TPairs { { 0, 15 }, { 30, 5 } }));
    EXPECT_EQ(L->Size(), 20);

    // Complement gives the gaps of Source between 0 and Limit. With blocks at 0, 50 and 70 and
    // Limit 65, it gives 10..49 and 60..64. The block at 70 lies past the limit and adds nothing.
    const struct {
        TPairs Source;
        Int64 Limit;
        TPairs Result;
    } Complements[] = {
        { {}, 100, { { 0, 100 } } },
        { {}, 0, {} },
        { { { 0, 10 }, { 50, 10 } }, 100, { { 10, 40 }, { 60, 40 } } },
        { { { 20, 10 } }, 15, { { 0, 15 } } },
        { { { 0, 10 }, { 50, 10 } }, 55, { { 10, 40 } } },
        { { { 0, 10 }, { 50, 10 } }, 30, { { 10, 20 } } }, // a gap is cut at the limit too
        { { { 0, 10 }, { 50, 10 }, { 70, 5 } }, 65, { { 10, 40 }, { 60, 5 } } },
    };
    for (const auto& C : Complements) {
        auto Source = Make(C.Source);
        auto R = Make({});
        R->Complement(Source.get(), C.Limit);
        EXPECT_EQ(Of(R.get()), C.Result) << C.Limit;
        EXPECT_EQ(R->Size(), SumOf(R.get()));
    }

    // Clip keeps the parts of Source from From to To, both ends included. With 99..200 that is
    // byte 99 of the first block and byte 200 of the second; From above To gives nothing.
    const struct {
        Int64 From, To;
        TPairs Result;
    } Clips[] = {
        { 50, 249, { { 50, 50 }, { 200, 50 } } },
        { 150, 249, {} },
        { 60, 50, {} },
        { 250, 1000, { { 250, 50 } } },
        { 0, 99, { { 0, 100 } } },
        { 99, 200, { { 99, 1 }, { 200, 1 } } },
    };
    auto Source = Make({ { 0, 100 }, { 200, 100 } });
    for (const auto& C : Clips) {
        // R starts with a block of its own, so each case also shows that Clip replaces R's
        // contents rather than appending to them.
        auto R = Make({ { 1, 1 } });
        R->Clip(Source.get(), C.From, C.To);
        EXPECT_EQ(Of(R.get()), C.Result) << C.From << ".." << C.To;
        EXPECT_EQ(R->Size(), SumOf(R.get()));
    }
}

TEST(Blocks, PhysicalOfGivesTheDefinedResults)
{
    // The empty block in the middle must be stepped over, and its index is never reported.
    auto L = Make({ { 100, 10 }, { 500, 0 }, { 300, 10 } });
    const struct {
        Int64 Logical, Physical;
        Integer Index;
    } Cases[] = {
        { 0, 100, 0 },
        { 9, 109, 0 },
        { 10, 300, 2 },
        { 19, 309, 2 },
        { 20, 310, 2 },
        { 25, 310, 2 },
        { -1, -1, 0 },
    };
    for (const auto& C : Cases) {
        // Index starts at a value no case expects, so each check proves that PhysicalOf wrote it.
        Integer Index = -5;
        EXPECT_EQ(L->PhysicalOf(C.Logical, Index), C.Physical) << C.Logical;
        EXPECT_EQ(Index, C.Index) << C.Logical;
    }
    auto Empty = Make({});
    Integer Index = 3;
    EXPECT_EQ(Empty->PhysicalOf(0, Index), -1);
    EXPECT_EQ(Index, 0);
}

TEST(Blocks, PhysicalOfFollowsEveryKindOfChange)
{
    // A fixed seed makes a failing round repeat. Merging adds, raw adds of 0 to 2 bytes, deletes,
    // in-place edits and an occasional Pack are mixed; after each, Size and PhysicalOf must agree
    // with the plain walk.
    std::mt19937 Rng(7);
    auto L = Make({});
    for (int Round = 0; Round < 300; ++Round) {
        switch (Rng() % 5) {
        case 0: L->Add(Int64(Rng() % 5000), Int64(Rng() % 40)); break;
        case 1: L->TXList<TXBlock>::Add(TXBlock { Int64(Rng() % 5000), Int64(Rng() % 3) }); break;
        case 2:
            if (L->Count() > 0)
                L->Delete(Integer(Rng() % L->Count()));
            break;
        case 3:
            if (L->Count() > 0) {
                // In place, through the storage pointer.
                TXBlock* B = L->GetPItem(Integer(Rng() % L->Count()));
                B->Length = Int64(Rng() % 50);
                // The edit through GetPItem goes past the list's own methods; Recount is called so
                // Size can match SumOf before the assertion.
                L->Recount();
            }
            break;
        case 4:
            if (Round % 40 == 0)
                L->Pack();
            break;
        }
        ASSERT_EQ(L->Size(), SumOf(L.get()));
        // The probes include the last byte, one past it and nine past it, where the walk's
        // past-the-end rule applies.
        for (Int64 Logical : { Int64(0), Int64(Rng() % 200), L->Size() - 1, L->Size(), L->Size() + 9 }) {
            Integer A, B;
            Int64 Want = WalkPhysicalOf(L.get(), Logical, B);
            ASSERT_EQ(L->PhysicalOf(Logical, A), Want) << "round " << Round << " logical " << Logical;
            ASSERT_EQ(A, B);
        }
    }
}

TEST(Blocks, CursorWalksByteByByteAndSkipsEmptyBlocks)
{
    // The cursor starts on the first byte, and Next moves one byte at a time, passing the empty
    // block at 200. After three bytes Logical is 3 and Eof holds. SetPosition jumps to a logical
    // offset, so offset 2 lands at 300.
    auto L = Make({ { 100, 2 }, { 200, 0 }, { 300, 1 } });
    TXBlockCursor C;
    C.Init(L.get());
    std::vector<Int64> Seen { C.Physical };
    while (C.Next())
        Seen.push_back(C.Physical);
    EXPECT_EQ(Seen, (std::vector<Int64> { 100, 101, 300 }));
    EXPECT_EQ(C.Logical, 3);
    EXPECT_TRUE(C.Eof());
    EXPECT_FALSE(C.Next());
    C.SetPosition(1);
    EXPECT_EQ(C.Physical, 101);
    C.SetPosition(2); // one on: a step
    EXPECT_EQ(C.Physical, 300);
    C.SetPosition(0);
    EXPECT_EQ(C.Physical, 100);
}

TEST(Blocks, CopyToAppendsInListOrderAndReportsFailures)
{
    TOwnedPtr<TMemoryStream> Volume(New<TMemoryStream>());
    std::string Bytes;
    for (int I = 0; I < 100; ++I)
        Bytes += char('a' + I % 26);
    Volume->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
    auto L = Make({ { 10, 3 }, { 50, 0 }, { 0, 2 } });
    TOwnedPtr<TMemoryStream> Target(New<TMemoryStream>());
    // The copy follows list order, not Start order. The volume holds 'a' + I % 26, so { 10, 3 }
    // gives "klm", then { 0, 2 } gives "ab"; the empty block adds nothing.
    EXPECT_TRUE(L->CopyTo(Volume.get(), Target.get()));
    EXPECT_EQ(std::string(static_cast<char*>(Target->Memory()), size_t(Target->Size())), "klmab");

    // 95 + 10 runs past the volume's 100 bytes, so the copy fails and sets the error code. The
    // code is cleared afterwards so later checks start from 0.
    auto Beyond = Make({ { 95, 10 } });
    EXPECT_FALSE(Beyond->CopyTo(Volume.get(), Target.get()));
    EXPECT_NE(GetXErrorCode(), 0);
    ClearXError();
}

// A copy into a file replaces it only when whole.
TEST(Blocks, CopyToFileReplacesTheFileOnlyWithAWholeCopy)
{
    Testing::TTempFolder Dir;
    const std::string Name = (Dir / "copy.bin").string();
    auto Content = [&] {
        std::ifstream In(Name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(In)), {});
    };
    std::ofstream(Name, std::ios::binary) << "old";
    TOwnedPtr<TMemoryStream> Volume(New<TMemoryStream>());
    Volume->WriteBuffer("abcdefghijklmnop", 16);

    // { 12, 10 } runs past the 16 volume bytes; the failed copy must leave "old" in place.
    auto Beyond = Make({ { 0, 4 }, { 12, 10 } });
    EXPECT_FALSE(Beyond->CopyToFile(Volume.get(), S(Name)));
    EXPECT_NE(GetXErrorCode(), 0);
    ClearXError();
    EXPECT_EQ(Content(), "old");

    auto L = Make({ { 4, 3 }, { 0, 2 } });
    EXPECT_TRUE(L->CopyToFile(Volume.get(), S(Name)));
    EXPECT_EQ(Content(), "efgab");
    std::vector<std::string> Names;
    // Only copy.bin may be left in the folder after the copies.
    for (const auto& E : std::filesystem::directory_iterator(Dir.Path()))
        Names.push_back(E.path().filename().string());
    EXPECT_EQ(Names, std::vector<std::string> { "copy.bin" });
}

TEST(Blocks, EqualityComparerAndSplitItemCopies)
{
    auto A = Make({ { 1, 2 }, { 3, 4 } });
    auto B = Make({ { 1, 2 }, { 3, 4 } });
    auto C = Make({ { 1, 2 }, { 3, 5 } });
    // Equals compares the blocks pair by pair and is false for nullptr. The comparer gives 0 for
    // equal lists, -1 against C, whose second block is one byte longer, and 1 against D, which has
    // fewer blocks.
    EXPECT_TRUE(A->Equals(B.get()));
    EXPECT_FALSE(A->Equals(C.get()));
    EXPECT_FALSE(A->Equals(nullptr));
    TXBlocksComparer Cmp;
    EXPECT_EQ(Cmp.Compare(A.get(), B.get()), 0);
    EXPECT_EQ(Cmp.Compare(A.get(), C.get()), -1);
    auto D = Make({ { 1, 2 } });
    EXPECT_EQ(Cmp.Compare(A.get(), D.get()), 1);

    TOwnedPtr<TCollection> Items(New<TCollection>(TXSplitItem::StaticClass()));
    auto* First = static_cast<TXSplitItem*>(Items->Add());
    auto* Second = static_cast<TXSplitItem*>(Items->Add());
    First->Blocks()->Add(0, 10);
    First->Blocks()->TXList<TXBlock>::Add(TXBlock { 10, 5 }); // touching, kept apart
    EXPECT_TRUE(Second->IsEmpty());
    // Assign copies the blocks as they are, so the touching pair stays two blocks with Size 15;
    // Clear then empties the item and its size.
    Second->Assign(First);
    EXPECT_EQ(Of(Second->Blocks()), (TPairs { { 0, 10 }, { 10, 5 } }));
    EXPECT_EQ(Second->Size(), 15);
    Second->Clear();
    EXPECT_TRUE(Second->IsEmpty());
    EXPECT_EQ(Second->Size(), 0);
}

}
