// The byte search with its cancellation, and the worker's nested progress.
#include "sorvane/engine/XCore.Engine.WorkerProgress.h"
#include "sorvane/input/XCore.Search.h"
#include "sorvane/input/XCore.Streams.Buffered.h"
#include "sorvane/carving/XDR.Work.P.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace {

// Builds a zero-filled stream of Size bytes with each pattern copied in at its offset, and a
// search over it. Stream is built over Raw.get() and Search reads Stream, so the three members are
// destroyed in reverse of their order here: Search first, Raw last.
struct TSearchFixture {
    TOwnedPtr<TBytesStream> Raw;
    TOwnedPtr<TXCustomBufStream> Stream;
    TOwnedPtr<TXSearch> Search;

    explicit TSearchFixture(const std::vector<std::pair<Int64, TXByteArray>>& Put, Int64 Size = 4096)
    {
        std::vector<Byte> Bytes(size_t(Size), 0);
        // Each placement must lie wholly inside Size, since std::copy writes from At on without
        // checking the end.
        for (const auto& [At, Pattern] : Put)
            std::copy(Pattern.begin(), Pattern.end(), Bytes.begin() + At);
        Raw.reset(New<TBytesStream>(Bytes));
        Stream.reset(New<TXCustomBufStream>(Raw.get(), 1000, 0));
        Search.reset(New<TXSearch>(nullptr));
        Search->Stream = Stream.get();
    }
};

TEST(Search, FindOnePattern)
{
    // Bytes 10 to 12 hold FF FF D9 and bytes 3000 to 3004 hold the five characters; every other
    // byte is zero.
    TSearchFixture F({ { 10, { 0xFF, 0xFF, 0xD9 } }, { 3000, { '<', 'x', 'm', 'l', '>' } } });
    const struct {
        TXByteArray Pattern;
        Int64 From, To, Expected;
    } Cases[] = {
        { { 0xFF, 0xD9 }, 0, 4095, 11 },
        { { 0xFF, 0xD9 }, 12, 4095, -1 },
        { { 0xFF, 0xD9 }, 0, 11, -1 }, // the match must end by To
        { { 0xFF, 0xD9 }, 0, 12, 11 },
        { { '<', 'x', 'm', 'l', '>' }, -500, 99999, 3000 },
        { { 0xFF }, 5000, 9000, -1 }, // From beyond the end
        { {}, 0, 100, -1 },
    };
    // To is the last byte a match may cover: FF D9 starts at 11 and covers 11 and 12, so To 11
    // misses it and To 12 finds it. A From below zero and a To past 4095 are clamped to the
    // stream, and an empty pattern is never found.
    for (const auto& C : Cases)
        EXPECT_EQ(F.Search->Find(C.Pattern, C.From, C.To), C.Expected) << C.From << ".." << C.To;
    // The three-byte pattern starts at 10, one byte before the two-byte match above.
    EXPECT_EQ(F.Search->FindFrom({ 0xFF, 0xFF, 0xD9 }, 0), 10);
    EXPECT_TRUE(F.Search->MatchAt({ 0xFF, 0xFF }, 10));
    // Unlike Find, MatchAt takes an empty pattern as a match.
    EXPECT_TRUE(F.Search->MatchAt({}, 10));
    // At 4095 only one byte is left, so a two-byte pattern cannot fit even though that byte is
    // zero.
    EXPECT_FALSE(F.Search->MatchAt({ 0, 0 }, 4095));
    // Bytes 0 to 9 are zero, so a run of ten zeros from 0 holds, while a run of eleven reaches the
    // FF at 10.
    EXPECT_TRUE(F.Search->RunAt(0, 10, 0));
    EXPECT_FALSE(F.Search->RunAt(0, 11, 0));
}

// Candidates are Base plus multiples of Step, from From on; at each candidate the patterns are
// tried in index order, and the first that fits and ends by To wins. For example, From 1 with Step
// 512 skips the Short at offset 1 and first reaches 1024.
TEST(Search, FindAnyAtAlignedOffsets)
{
    const TXByteArray Short { 0xFF, 0xD8 }, Long { 0xFF, 0xD8, 0xFF, 0xE1 };
    // An atom header whose size bytes are masked out (but its top byte).
    const TXByteArray Atom { 0, 0, 0, 0x14, 'f', 't', 'y', 'p' }, BigAtom { 1, 0, 0, 0x14, 'f', 't', 'y', 'p' };
    const TXByteArray AnySize { 0, 0, 0, 0, 'f', 't', 'y', 'p' }, SizeMask { 0xFF, 0, 0, 0 };
    const struct {
        const char* Name;
        std::vector<std::pair<Int64, TXByteArray>> Put;
        TXByteArrays Patterns;
        Int64 From, Base, Step, Expected;
        // The pattern index expected back; -1 on a miss.
        Integer Index;
        // 4095 is the last byte of the fixture's default 4096.
        Int64 To = 4095;
        // An empty list, or one shorter than Patterns, leaves the unlisted patterns compared byte
        // for byte; a mask shorter than its pattern leaves the remaining bytes compared whole.
        TXByteArrays Masks = {};
    } Cases[] = {
        { "offset 1 is never a candidate", { { 1, Short }, { 1024, Short } }, { Short }, 1, 0, 512, 1024, 0 },
        { "the shorter pattern of lower index wins", { { 512, Long } }, { Short, Long }, 0, 0, 512, 512, 0 },
        { "a longer pattern of lower index wins when complete", { { 512, Long } }, { Long, Short }, 0, 0, 512, 512, 0 },
        { "its prefix alone gives the shorter", { { 512, Short } }, { Long, Short }, 0, 0, 512, 512, 1 },
        { "base shifts the candidates", { { 100, Short }, { 612, Short } }, { Short }, 0, 100, 512, 100, 0 },
        { "no step", { { 0, Short } }, { Short }, 0, 0, 0, -1, -1 },
        { "nothing there", {}, { Short }, 0, 0, 512, -1, -1 },
        { "a match ending exactly at To", { { 1024, Long } }, { Long }, 0, 0, 512, 1024, 0, 1027 },
        { "a match one byte past To", { { 1024, Long } }, { Long }, 0, 0, 512, -1, -1, 1026 },
        { "a longer pattern cut by To gives the shorter", { { 512, Long } }, { Long, Short }, 0, 0, 512, 512, 1, 514 },
        { "a longer pattern ending at To wins", { { 512, Long } }, { Long, Short }, 0, 0, 512, 512, 0, 515 },
        { "masked bytes match any value", { { 512, Atom } }, { AnySize }, 0, 0, 512, 512, 0, 4095, { SizeMask } },
        { "unmasked bits still compare", { { 512, BigAtom } }, { AnySize }, 0, 0, 512, -1, -1, 4095, { SizeMask } },
        { "a pattern without a mask compares whole", { { 512, Atom } }, { Short, AnySize }, 0, 0, 512, -1, -1, 4095,
            { {} } },
        { "a masked first byte", { { 1536, { 0x77, 'x' } } }, { { 0x00, 'x' } }, 0, 0, 512, 1536, 0, 4095, { { 0 } } },
    };
    for (const auto& C : Cases) {
        TSearchFixture F(C.Put);
        // 99 is never a valid answer, so the check on Index shows that FindAny writes it on a hit
        // and on a miss alike.
        Integer Index = 99;
        // In "a longer pattern cut by To", Long at 512 would end at 515, past To 514, so Short,
        // which ends at 513, is reported with index 1.
        EXPECT_EQ(F.Search->FindAny(C.Patterns, C.Masks, Index, C.From, C.To, C.Base, C.Step), C.Expected) << C.Name;
        EXPECT_EQ(Index, C.Index) << C.Name;
    }
}

TEST(Search, ATerminatedWorkerCancels)
{
    TSearchFixture F({ { 2048, { 0xFF, 0xD8 } } });
    TOwnedPtr<TXWorker> Worker(New<TXWorker>(IPtr<IInterface>()));
    F.Search->Worker = IPtr<IXWorker>(Worker.get());
    Integer Index;
    // This overload takes no masks; its last four arguments are From, To, Base and Step.
    EXPECT_EQ(F.Search->FindAny({ { 0xFF, 0xD8 } }, Index, 0, 4095, 0, 512), 2048);
    // Once the worker is cancelled, both searches give -1 even though the pattern still sits at
    // 2048.
    Worker->Cancel();
    EXPECT_EQ(F.Search->FindAny({ { 0xFF, 0xD8 } }, Index, 0, 4095, 0, 512), -1);
    EXPECT_EQ(F.Search->Find({ 0xFF, 0xD8 }, 0, 4095), -1);
    // Worker is declared after F and so is destroyed before it; clearing the reference here keeps
    // the search from holding the worker past that point.
    F.Search->Worker = nullptr;
}


TEST(Search, BlankSectorsHoldNoSignatureAndAtomsStillDo)
{
    // The carving signatures over a card of zeros: the atom headers begin
    // with zeros, their types do not. Then atoms at sector starts, each of
    // a size the masks let through, and one whose type is off by a byte.
    TXByteArrays Patterns, Masks;
    TXDRSignatureMap Map;
    // BuildSignatures fills the patterns, their masks and the map from pattern index to signature
    // together, so Index below is read through Map.
    BuildSignatures(Patterns, Masks, Map, AllScanFormats);
    // Eight bytes: the size with its most significant byte first, then the four type characters.
    // Atom(0x118, "skip") gives 00 00 01 18 followed by the type.
    auto Atom = [](Cardinal Size, const char* Type) {
        TXByteArray A { Byte(Size >> 24), Byte(Size >> 16), Byte(Size >> 8), Byte(Size) };
        A.insert(A.end(), Type, Type + 4);
        return A;
    };
    Integer Index = 99;
    // 64 sectors of 512 zeros; stepping by 512 over all of them finds nothing and sets Index to
    // -1.
    TSearchFixture Blank({}, 512 * 64);
    EXPECT_EQ(Blank.Search->FindAny(Patterns, Masks, Index, 0, 512 * 64 - 1, 0, 512), -1);
    EXPECT_EQ(Index, -1);
    const struct {
        TXByteArray Header;
        Integer Signature; // -1: none
    } Cases[] = {
        { Atom(0x18, "ftyp"), 7 },
        { Atom(0x20, "ftyp"), 8 },
        { Atom(0x1C, "ftyp"), 9 },
        { Atom(0x118, "skip"), 10 },
        { Atom(0x24, "ftyp"), 11 },
        { Atom(0x8, "wide"), 12 },
        { Atom(0xFFFF00, "free"), 13 },
        { Atom(1, "skip"), 14 },
        { Atom(0x1234, "mdat"), 15 },
        { Atom(0, "moov"), 16 },
        { Atom(0x18, "ftyq"), -1 },
        { Atom(0x1000000, "moov"), -1 },
        { Atom(0, "\0\0\0\0"), -1 },
    };
    for (const auto& C : Cases) {
        // Each header sits at the start of sector 40, offset 20480. The search starts at 512, so
        // sector 0 is never a candidate.
        TSearchFixture F({ { 512 * 40, C.Header } }, 512 * 64);
        const Int64 Found = F.Search->FindAny(Patterns, Masks, Index, 512, 512 * 64 - 1, 0, 512);
        EXPECT_EQ(Found, C.Signature < 0 ? -1 : 512 * 40) << std::string(C.Header.begin() + 4, C.Header.end());
        // A miss compares -1 directly; a hit turns the pattern index into its signature through
        // Map.
        EXPECT_EQ(Index < 0 ? -1 : SignatureOfPattern(Map, Index), C.Signature)
            << std::string(C.Header.begin() + 4, C.Header.end());
    }
}

// What the searches must answer, worked out byte by byte over the bytes.
Int64 NaiveFind(const std::vector<Byte>& Bytes, const TXByteArray& Pattern, Int64 From, Int64 To)
{
    // Last clamps To to the last byte, and a match must end by Last. With From -30 and a four-byte
    // pattern over 20000 bytes, P runs from 0 to 19996.
    const Int64 Last = std::min<Int64>(To, Int64(Bytes.size()) - 1);
    for (Int64 P = std::max<Int64>(From, 0); P + Int64(Pattern.size()) - 1 <= Last; ++P)
        if (std::equal(Pattern.begin(), Pattern.end(), Bytes.begin() + P))
            return P;
    return -1;
}

Int64 NaiveFindAny(const std::vector<Byte>& Bytes, const TXByteArrays& Patterns, const TXByteArrays& Masks,
    Integer& Index, Int64 From, Int64 To, Int64 Step)
{
    // A pattern with no mask, or a mask shorter than the pattern, has its remaining bytes compared
    // under FF, that is, whole.
    auto Fits = [&](size_t P, size_t J, Byte B) {
        const Byte M = P < Masks.size() && J < Masks[P].size() ? Masks[P][J] : Byte(0xFF);
        return (B & M) == (Patterns[P][J] & M);
    };
    const Int64 Last = std::min<Int64>(To, Int64(Bytes.size()) - 1);
    // The first candidate is max(From, 0) rounded up to a multiple of Step: From 1 with Step 512
    // gives (1 + 511) / 512 * 512 = 512. Step must be positive, and Base is taken as 0, as in the
    // calls below.
    for (Int64 C = (std::max<Int64>(From, 0) + Step - 1) / Step * Step; C <= Last; C += Step)
        for (size_t P = 0; P < Patterns.size(); ++P) {
            // A pattern that would end past Last is rejected before its bytes are read, which also
            // keeps the reads inside Bytes.
            bool Match = C + Int64(Patterns[P].size()) - 1 <= Last;
            for (size_t J = 0; Match && J < Patterns[P].size(); ++J)
                Match = Fits(P, J, Bytes[size_t(C) + J]);
            if (Match) {
                Index = Integer(P);
                return C;
            }
        }
    // Index is set to -1 on a miss, matching what FindAny is expected to do.
    Index = -1;
    return -1;
}

TEST(Search, LookingThroughWindowsAnswersAsReadingEachByte)
{
    // Bytes of a small alphabet, so that partial matches, matches across
    // windows and across the blocks of a block stream are common; windows
    // of odd sizes, and the stream seen directly and through blocks.
    std::mt19937 Random(42);
    std::vector<Byte> Bytes(20000);
    for (Byte& B : Bytes)
        B = Byte("\xFF\xD8\xD9\xE1IM*\0"[Random() % 8]);
    // The last four compare some bits only: any second byte, a first byte
    // of D8 or D9, and leading zeros (or anything) before the bytes that
    // tell a pattern.
    const TXByteArrays Patterns { { 0xFF, 0xD8 }, { 0xFF, 0xD8, 0xFF, 0xE1 }, { 'I', 'I', '*' },
        { 'M', 'M', '*', 0xFF }, { 'I', 0, 'M' }, { 0xD8, 'M' }, { 0, 0, 0, 'M', '*' }, { 0, 0, 0, 'I' } };
    const TXByteArrays Masks { {}, {}, {}, {}, { 0xFF, 0, 0xFF }, { 0xFE }, { 0xFF, 0, 0 }, {} };
    TOwnedPtr<TBytesStream> Raw(New<TBytesStream>(Bytes));
    for (const Integer Window : { 7, 512, 1001, 4096 }) {
        TOwnedPtr<TXCustomBufStream> Buffered(New<TXCustomBufStream>(Raw.get(), Window, 0));
        // Blocks of the volume in a shuffled order: the logical bytes.
        TOwnedPtr<TXBlocks> Blocks(New<TXBlocks>());
        // Logical gets the blocks' bytes in the order they are added: 3001 + 4500 + 5000 + 1 =
        // 12501 bytes. The byte at 4500 comes last, even though it directly follows 0..4499 in
        // Bytes.
        std::vector<Byte> Logical;
        for (const auto& [Start, Length] :
            std::vector<std::pair<Int64, Int64>> { { 9000, 3001 }, { 0, 4500 }, { 15000, 5000 }, { 4500, 1 } }) {
            Blocks->Add(Start, Length);
            Logical.insert(Logical.end(), Bytes.begin() + Start, Bytes.begin() + Start + Length);
        }
        TOwnedPtr<TXBlockStream> ThroughBlocks(New<TXBlockStream>(Buffered.get(), Blocks.get()));
        // Each stream is checked against its own bytes: the buffered one against Bytes, the block
        // stream against Logical.
        for (auto [Stream, Expected] : { std::pair<TStream*, const std::vector<Byte>*> { Buffered.get(), &Bytes },
                 std::pair<TStream*, const std::vector<Byte>*> { ThroughBlocks.get(), &Logical } }) {
            // One search answers all 300 queries on a stream, in random order.
            TOwnedPtr<TXSearch> Search(New<TXSearch>(nullptr));
            Search->Stream = Stream;
            const Int64 Size = Int64(Expected->size());
            for (Integer K = 0; K < 300; ++K) {
                // From ranges over -50 to Size + 49 and To up to 2999 past it, so queries start
                // before the stream, end past it, or lie wholly beyond it.
                const Int64 From = Int64(Random() % (Size + 100)) - 50;
                const Int64 To = From + Int64(Random() % 3000);
                const TXByteArray& P = Patterns[Random() % Patterns.size()];
                ASSERT_EQ(Search->Find(P, From, To), NaiveFind(*Expected, P, From, To))
                    << Window << " " << From << ".." << To;
                // Steps cycle through 512, 3 and 1, so aligned, odd and every-byte candidates are
                // all compared with the naive answer.
                const Int64 Step = K % 3 == 0 ? 512 : K % 3 == 1 ? 3 : 1;
                Integer Index = 99, NaiveIndex = 99;
                const Int64 Found = Search->FindAny(Patterns, Masks, Index, From, To, 0, Step);
                ASSERT_EQ(Found, NaiveFindAny(*Expected, Patterns, Masks, NaiveIndex, From, To, Step))
                    << Window << " " << From << ".." << To;
                ASSERT_EQ(Index, NaiveIndex);
            }
        }
    }
}

// Collects the position of every progress-changed notification from the worker's progress. Worker
// is declared before P, so it already exists when P's initializer calls GetProgress.
struct TProgressFixture : TObject {
    TOwnedPtr<TXWorker> Worker { New<TXWorker>(IPtr<IInterface>()) };
    IPtr<IXProgress> P = Worker->GetProgress();
    std::vector<Integer> Notified;

    TProgressFixture()
    {
        P->Subscribe(TXProgressChangedAspect::StaticClass(), TXNotificationHandler::Of<&TProgressFixture::Seen>(this));
    }
    // The destructor body runs before P and Worker are destroyed, so the handler is removed while
    // P is still alive.
    ~TProgressFixture() override { P->UnsubscribeMethod(TXNotificationHandler::Of<&TProgressFixture::Seen>(this)); }
    void Seen(IXNotification* N)
    {
        // The cast assumes each notification delivered here carries a TXProgressChangedAspect.
        Notified.push_back(static_cast<TXProgressChangedAspect*>(N->GetAspect())->Position);
    }
};

TEST(WorkerProgress, SectionsShareTheScale)
{
    TProgressFixture F;
    ASSERT_NE(dynamic_cast<TXWorkerProgress*>(F.P.Get()), nullptr);
    // The whole run is a scale of 1000: a section of 35 % spans 350, and SetPercent inside it maps
    // onto that span, so 50 % gives 175.
    F.P->BeginSection(u"FAT", 35);
    F.P->SetPercent(50);
    EXPECT_EQ(F.P->GetPosition(), 175);
    F.P->SetPercent(20); // the bar does not move back
    EXPECT_EQ(F.P->GetPosition(), 175);
    F.P->EndSection();
    // Ending a section moves the position to the section's end, 350, whatever percent was last
    // set.
    EXPECT_EQ(F.P->GetPosition(), 350);
    F.P->BeginSectionPart(15);
    F.P->EndSection();
    // A part of 15 % follows at 350 and ends at 350 + 150 = 500.
    EXPECT_EQ(F.P->GetPosition(), 500);
    F.P->BeginSectionPart(50);
    F.P->SetMax(4);
    F.P->StepIt();
    F.P->StepIt();
    // The last part spans 500 to 1000; with a maximum of 4, each step adds 125, so two steps give
    // 750.
    EXPECT_EQ(F.P->GetPosition(), 750);
    F.P->EndSection();
    // This EndSection has no open section left to close; the position stays 1000 and no
    // notification is added.
    F.P->EndSection();
    EXPECT_EQ(F.P->GetPosition(), 1000);
    // Only changes of position notify: the 20 % call and the extra EndSection add nothing, while
    // each step adds its own value.
    EXPECT_EQ(F.Notified, (std::vector<Integer> { 175, 350, 500, 625, 750, 1000 }));

    F.Notified.clear();
    F.P->ResetProgress();
    EXPECT_EQ(F.P->GetPosition(), 0);
    // Resetting to 0 sends no notification, while SetPerMille does.
    EXPECT_TRUE(F.Notified.empty());
    F.P->SetPerMille(500);
    EXPECT_EQ(F.Notified, (std::vector<Integer> { 500 }));
}

TEST(WorkerProgress, StepsNeverPassTheirParentOrTheScale)
{
    TProgressFixture F;
    F.P->BeginSectionPart(50); // 0..500
    F.P->SetMax(4);
    for (int Unit = 0; Unit < 4; ++Unit) {
        // Each unit opens a part of its own within 0..500, and 100 % of that part must not carry
        // the position past 500.
        F.P->BeginUnitSectionPart();
        F.P->SetPercent(100);
        EXPECT_LE(F.P->GetPosition(), 500) << Unit;
        F.P->EndSection();
    }
    EXPECT_EQ(F.P->GetPosition(), 500);
    F.P->EndSection();
    F.P->BeginSectionPart(200); // more than what is left
    F.P->SetPercent(100);
    // The 200 % part is cut to the 500 that is left, so 100 % of it is 1000 and not beyond.
    EXPECT_EQ(F.P->GetPosition(), 1000);
    // 0xFFFFFFFF is the largest Cardinal; adding it as a maximum and then stepping by it must
    // still leave the position within 1000.
    F.P->AddMax(0xFFFFFFFFu);
    F.P->StepBy(0xFFFFFFFFu);
    EXPECT_LE(F.P->GetPosition(), 1000);
}

}

TEST(WorkerProgress, EachStepCoversItsOwnUnit)
{
    const struct {
        Byte Percent;
        Cardinal Units;
        std::vector<Integer> HalfAndWhole; // overall value at 50 % and 100 % of each step
    } Cases[] = {
        { 50, 4, { 62, 125, 187, 250, 312, 375, 437, 500 } },
        { 100, 3, { 166, 333, 500, 667, 833, 1000 } },
    };
    // With 50 % over 4 units, each unit spans 500 / 4 = 125, so its halves land at 62 and 125,
    // then 187 and 250, and so on. With 100 % over 3 units, each unit spans about 333.
    for (const auto& C : Cases) {
        TProgressFixture F;
        F.P->BeginSectionPart(C.Percent);
        F.P->SetMax(C.Units);
        std::vector<Integer> Seen;
        for (Cardinal Unit = 0; Unit < C.Units; ++Unit) {
            F.P->BeginUnitSectionPart();
            F.P->SetPercent(50);
            Seen.push_back(F.P->GetPosition());
            F.P->SetPercent(100);
            Seen.push_back(F.P->GetPosition());
            F.P->EndSection();
            // Ending a unit leaves the position where 100 % of it put it, so the next unit starts
            // from there.
            EXPECT_EQ(F.P->GetPosition(), Seen.back()) << Unit;
        }
        EXPECT_EQ(Seen, C.HalfAndWhole) << C.Units << " units";
    }
}
