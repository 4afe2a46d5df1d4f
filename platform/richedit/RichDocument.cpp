/*
 * Keeps a rich-text document as one UTF-16 string and three sorted side tables: character-format
 * runs, paragraph starts with their formats, and objects matched to the U+FFFC marks by count.
 * Runs and paragraphs are found by binary search on Start. An edit splits runs at its edges with
 * SplitRunAt, adds or removes objects at ObjectsBefore(Pos), shifts later Starts and changes FText
 * last. It then calls NormalizeRuns so the runs again cover the text with no equal neighbours.
 * Append skips the searches and the normalizing, for readers that build a document front to back.
 */
#include "platform/richedit/RichDocument.h"
#include <algorithm>

namespace {

// A positive Goal in twips wins; otherwise pixels become twips at 15 each. Scale is a percent kept
// to 1..1000, multiplied in 64 bits before ClampTwips. For example, 100 pixels, no goal and a
// scale of 50 give 100 * 15 * 50 / 100 = 750 twips.
Integer ShownLength(Integer Goal, Integer Pixels, Integer Scale)
{
    const Int64 Twips = Goal > 0 ? Goal : Int64(Pixels) * 15; // 1440 / 96
    return ClampTwips(Twips * std::clamp(Scale, 1, 1000) / 100);
}

}

Integer TRichPicture::ShownWidth() const
{
    return ShownLength(GoalWidth, Width, ScaleX);
}

Integer TRichPicture::ShownHeight() const
{
    return ShownLength(GoalHeight, Height, ScaleY);
}

TRichDocument::TRichDocument()
{
    // Clear sets up one run and one paragraph at 0, which every lookup needs even for empty text.
    Clear();
}

void TRichDocument::Clear()
{
    FText.clear();
    FObjects.clear();
    // The sole run of empty text holds the default format, so CharFormatAt(0) answers what new
    // text gets.
    FRuns.assign(1, TRun { 0, FDefault });
    FParas.assign(1, TPara {});
}

Integer TRichDocument::Clamp(Integer Pos) const
{
    return std::clamp(Pos, 0, Length());
}

size_t TRichDocument::RunIndexAt(Integer Pos) const
{
    // upper_bound finds the first run starting after Pos, and the one before it holds Pos. With
    // runs at 0, 5 and 9, Pos 5 gives 1 and Pos 20 gives 2; a Pos before the first start gives 0.
    auto It = std::upper_bound(FRuns.begin(), FRuns.end(), Pos, [](Integer P, const TRun& R) { return P < R.Start; });
    return It == FRuns.begin() ? 0 : size_t(It - FRuns.begin() - 1);
}

Integer TRichDocument::RunEnd(size_t Index) const
{
    return Index + 1 < FRuns.size() ? FRuns[Index + 1].Start : Length();
}

size_t TRichDocument::SplitRunAt(Integer Pos)
{
    // At or past the end there is nothing to split: FRuns.size() lets callers erase or loop
    // through to the end.
    if (Pos >= Length())
        return FRuns.size();
    const size_t I = RunIndexAt(Pos);
    if (FRuns[I].Start == Pos)
        return I;
    // Both halves share one format allocation until one is edited. With runs at 0 and 5 and Pos 7,
    // a run is added at 7 and index 2 is returned.
    FRuns.insert(FRuns.begin() + Integer(I) + 1, TRun { Pos, FRuns[I].Format });
    return I + 1;
}

void TRichDocument::NormalizeRuns()
{
    std::vector<TRun> Out;
    Out.reserve(FRuns.size());
    for (size_t I = 0; I < FRuns.size(); ++I) {
        // A zero-width run is dropped, except while the text is empty, which the single-run step
        // below handles.
        if (RunEnd(I) <= FRuns[I].Start && !FText.empty())
            continue; // empty
        // A run equal to the last kept one is dropped so the kept run extends over it. The
        // comparison also matches equal formats held in separate allocations.
        if (!Out.empty() && Out.back().Format == FRuns[I].Format)
            continue;
        Out.push_back(std::move(FRuns[I]));
    }
    if (Out.empty())
        Out.push_back(TRun { 0, FRuns.empty() ? TSharedFormat<TRichCharFormat>(FDefault) : FRuns.front().Format });
    if (FText.empty())
        Out.resize(1);
    // Dropping an empty first run can leave the next one starting later; its start moves to 0 so
    // the runs cover the text from its first character.
    Out.front().Start = 0;
    FRuns = std::move(Out);
}

Integer TRichDocument::ObjectsBefore(Integer Pos) const
{
    // Counts the marks one by one, so object lookups grow with the text before Pos.
    return Integer(std::count(FText.begin(), FText.begin() + Clamp(Pos), ObjectMark));
}

Integer TRichDocument::ObjectIndexAt(Integer Pos) const
{
    // -1 for a position outside the text or one that holds no U+FFFC.
    if (Pos < 0 || Pos >= Length() || FText[size_t(Pos)] != ObjectMark)
        return -1;
    return ObjectsBefore(Pos);
}

TRichObject* TRichDocument::ObjectAt(Integer Pos)
{
    const Integer I = ObjectIndexAt(Pos);
    return I < 0 ? nullptr : &FObjects[size_t(I)];
}

void TRichDocument::Insert(Integer Pos, StringView Text, const TRichCharFormat& Format,
    std::vector<TRichObject> Objects)
{
    if (Text.empty())
        return;
    Pos = Clamp(Pos);
    const Integer N = Integer(Text.size());

    std::vector<TRichObject> Placed;
    size_t Next = 0;
    // Marks beyond the given objects get an empty object; objects beyond the marks are dropped.
    for (Char C : Text)
        if (C == ObjectMark)
            Placed.push_back(Next < Objects.size() ? std::move(Objects[Next++]) : TRichObject {});
    if (!Placed.empty()) {
        // Counted on the old text, so the new objects follow those before Pos and the k-th mark
        // stays matched to FObjects[k].
        const Integer At = ObjectsBefore(Pos);
        FObjects.insert(FObjects.begin() + At, std::make_move_iterator(Placed.begin()),
            std::make_move_iterator(Placed.end()));
    }

    const bool WasEmpty = FText.empty();
    // Split before FText grows. At the old end SplitRunAt answers FRuns.size(), so nothing is
    // split there and the new run goes last.
    const size_t R = WasEmpty ? 0 : SplitRunAt(Pos);
    // Runs from R on move right by N, and the new run takes R's slot at Pos. In an empty document
    // the old sole run moves to N, the new end, and NormalizeRuns drops it.
    for (size_t I = R; I < FRuns.size(); ++I)
        FRuns[I].Start += N;
    FRuns.insert(FRuns.begin() + Integer(R), TRun { Pos, Format });

    // Found before the shift, so text put at a paragraph's start joins that paragraph and only
    // later paragraphs move.
    const size_t P = ParaIndexAt(Pos);
    for (size_t I = P + 1; I < FParas.size(); ++I)
        FParas[I].Start += N;
    std::vector<TPara> Made;
    // Each CR starts a paragraph just after it. "ab\rcd" with paragraphs at 0 and 3, given "x\r"
    // at 3, ends with paragraphs at 0, 3 and 5.
    for (Integer J = 0; J < N; ++J)
        if (Text[size_t(J)] == ParagraphMark)
            Made.push_back(TPara { Pos + J + 1, FParas[P].Format });
    FParas.insert(FParas.begin() + Integer(P) + 1, Made.begin(), Made.end());

    // The text changes last because every index step above relies on the old length.
    FText.insert(size_t(Pos), Text);
    NormalizeRuns();
}

void TRichDocument::Append(StringView Text, const TRichCharFormat& Format, std::vector<TRichObject> Objects)
{
    if (Text.empty())
        return;
    // Everything is added at the end, so nothing shifts. A CR at offset J starts a paragraph at
    // Base + J + 1 with the last paragraph's format.
    size_t Next = 0;
    const Integer Base = Length();
    for (size_t J = 0; J < Text.size(); ++J) {
        if (Text[J] == ObjectMark)
            FObjects.push_back(Next < Objects.size() ? std::move(Objects[Next++]) : TRichObject {});
        else if (Text[J] == ParagraphMark)
            FParas.push_back(TPara { Base + Integer(J) + 1, FParas.back().Format });
    }
    // A run is added only when the format changes, so equal text in a row stays one run without
    // NormalizeRuns.
    if (FText.empty())
        FRuns.front().Format = Format;
    else if (!(FRuns.back().Format == Format))
        FRuns.push_back(TRun { Base, Recent(Format) });
    FText.append(Text);
}

TSharedFormat<TRichCharFormat> TRichDocument::Recent(const TRichCharFormat& Format) const
{
    // Text read in turns of a few formats shares them (a reader's runs).
    for (size_t I = FRuns.size(), Seen = 0; I-- > 0 && Seen < 8; ++Seen)
        if (FRuns[I].Format == Format)
            return FRuns[I].Format;
    // Reached when none of the last 8 runs match; this makes a new allocation of Format. A match
    // instead reuses that run's allocation, so alternating bold and plain text shares two.
    return Format;
}

void TRichDocument::SetLastParaFormat(const TRichParaFormat& Format)
{
    // The paragraphs a reader makes share their format until it changes.
    TRichParaFormat Changed = FParas.back().Format;
    // PFM_ALL2 applies every field of Format to a copy.
    Changed.Apply(Format, PFM_ALL2);
    // Assigns only on a real change, so paragraphs sharing the old allocation keep sharing it when
    // nothing differs.
    if (!(FParas.back().Format == Changed))
        FParas.back().Format = Changed;
}

void TRichDocument::Delete(Integer Pos, Integer Count)
{
    Pos = Clamp(Pos);
    // Count is tested against what is left before any addition, so a huge Count cannot overflow
    // Pos + Count. A negative Count makes End equal Pos, and nothing is deleted.
    const Integer End = Clamp(Count > Length() - Pos ? Length() : Pos + std::max(Count, 0));
    if (End <= Pos)
        return;
    const Integer N = End - Pos;

    const Integer FirstObject = ObjectsBefore(Pos);
    const Integer Gone = Integer(std::count(FText.begin() + Pos, FText.begin() + End, ObjectMark));
    FObjects.erase(FObjects.begin() + FirstObject, FObjects.begin() + FirstObject + Gone);

    // A copy taken before the runs go: deleting all text erases every run, and the run rebuilt
    // below keeps this format.
    const TRichCharFormat Kept = CharFormatAt(Pos);
    // Splitting at Pos before End keeps A valid, since the split at End adds a run after A. Runs
    // in [A, B) cover exactly the deleted text, and later ones move left by N.
    const size_t A = SplitRunAt(Pos);
    const size_t B = SplitRunAt(End);
    FRuns.erase(FRuns.begin() + Integer(A), FRuns.begin() + Integer(B));
    for (size_t I = A; I < FRuns.size(); ++I)
        FRuns[I].Start -= N;

    // A removed paragraph mark joins two paragraphs; the joined one keeps
    // the format of the mark that ends it, the later one.
    const size_t P = ParaIndexAt(Pos);
    // Paragraphs starting in (Pos, End] lost the CR before them. For "ab\rcd\ref" with paragraphs
    // at 0, 3 and 6, Delete(1, 3) drops the paragraph at 3, the first takes its format, and 6
    // moves to 3.
    size_t Q = P + 1;
    while (Q < FParas.size() && FParas[Q].Start <= End)
        ++Q;
    if (Q > P + 1) {
        FParas[P].Format = FParas[Q - 1].Format;
        FParas.erase(FParas.begin() + Integer(P) + 1, FParas.begin() + Integer(Q));
    }
    for (size_t I = P + 1; I < FParas.size(); ++I)
        FParas[I].Start -= N;

    FText.erase(size_t(Pos), size_t(N));
    if (FRuns.empty())
        FRuns.push_back(TRun { 0, Kept });
    NormalizeRuns();
}

const TRichCharFormat& TRichDocument::CharFormatAt(Integer Pos) const
{
    // Clamped, so a position at the end answers the last run.
    return FRuns[RunIndexAt(Clamp(Pos))].Format;
}

Cardinal TRichDocument::CharFormatOf(Integer Start, Integer End, TRichCharFormat& Format) const
{
    Start = Clamp(Start);
    End = Clamp(End);
    if (End <= Start) {
        // An empty range answers the character before Start, with every field counted as uniform.
        Format = CharFormatAt(Start > 0 ? Start - 1 : 0);
        return CFM_ALL2;
    }
    size_t I = RunIndexAt(Start);
    Format = FRuns[I].Format;
    Cardinal Mask = CFM_ALL2;
    // Each later run starting before End clears the bits of the fields that differ from the first
    // run.
    for (++I; I < FRuns.size() && FRuns[I].Start < End; ++I)
        Mask &= Format.Agreeing(FRuns[I].Format);
    return Mask;
}

void TRichDocument::SetCharFormat(Integer Start, Integer End, const TRichCharFormat& Format, Cardinal Mask)
{
    Start = Clamp(Start);
    End = Clamp(End);
    if (End <= Start)
        return;
    const size_t A = SplitRunAt(Start);
    const size_t B = SplitRunAt(End);
    // Edit copies a format shared with outside runs before changing it; NormalizeRuns then merges
    // runs the change made equal.
    for (size_t I = A; I < B; ++I)
        FRuns[I].Format.Edit().Apply(Format, Mask);
    NormalizeRuns();
}

std::vector<TRichDocument::TRun> TRichDocument::RunsOf(Integer Start, Integer End) const
{
    Start = Clamp(Start);
    End = Clamp(End);
    std::vector<TRun> Out;
    // The first run is cut to begin at Start, which RestoreRuns requires.
    for (size_t R = RunIndexAt(Start); R < FRuns.size() && FRuns[R].Start < End; ++R)
        Out.push_back(TRun { std::max(FRuns[R].Start, Start), FRuns[R].Format });
    return Out;
}

void TRichDocument::RestoreRuns(Integer Start, Integer End, const std::vector<TRun>& Runs)
{
    Start = Clamp(Start);
    End = Clamp(End);
    if (End <= Start || Runs.empty())
        return;
    const size_t A = SplitRunAt(Start);
    const size_t B = SplitRunAt(End);
    std::vector<TRun> Within;
    Within.reserve(Runs.size());
    // Only runs inside the range with rising starts are kept; duplicate or out-of-order starts are
    // skipped.
    for (const TRun& Run : Runs)
        if (Run.Start >= Start && Run.Start < End && (Within.empty() || Run.Start > Within.back().Start))
            Within.push_back(Run);
    // The range's first character keeps a run of its own.
    if (Within.empty() || Within.front().Start != Start)
        return;
    // The run at B keeps the format after End.
    FRuns.erase(FRuns.begin() + Integer(A), FRuns.begin() + Integer(B));
    FRuns.insert(FRuns.begin() + Integer(A), Within.begin(), Within.end());
    NormalizeRuns();
}

size_t TRichDocument::ParaIndexAt(Integer Pos) const
{
    auto It =
        std::upper_bound(FParas.begin(), FParas.end(), Pos, [](Integer P, const TPara& R) { return P < R.Start; });
    return It == FParas.begin() ? 0 : size_t(It - FParas.begin() - 1);
}

Integer TRichDocument::ParaEnd(size_t Index) const
{
    return Index + 1 < FParas.size() ? FParas[Index + 1].Start : Length();
}

void TRichDocument::SetParaFormat(Integer Start, Integer End, const TRichParaFormat& Format, Cardinal Mask)
{
    Start = Clamp(Start);
    End = Clamp(End);
    // The span ends at the paragraph holding End - 1, so with paragraphs at 0 and 3 the range 0..3
    // touches only the first. An empty range takes Start's paragraph.
    const size_t Last = ParaIndexAt(End > Start ? End - 1 : Start);
    for (size_t I = ParaIndexAt(Start); I <= Last; ++I)
        FParas[I].Format.Edit().Apply(Format, Mask);
}

Cardinal TRichDocument::ParaFormatOf(Integer Start, Integer End, TRichParaFormat& Format) const
{
    Start = Clamp(Start);
    End = Clamp(End);
    const size_t First = ParaIndexAt(Start);
    const size_t Last = ParaIndexAt(End > Start ? End - 1 : Start);
    Format = FParas[First].Format;
    Cardinal Mask = PFM_ALL2;
    for (size_t I = First + 1; I <= Last; ++I)
        Mask &= Format.Agreeing(FParas[I].Format);
    return Mask;
}

void TRichDocument::SetDefaultFormat(const TRichCharFormat& Format, Cardinal Mask)
{
    // Text already present keeps its formats.
    FDefault.Apply(Format, Mask);
    if (FText.empty())
        FRuns.front().Format = FDefault;
}

TRichDocument TRichDocument::Slice(Integer Start, Integer End) const
{
    Start = Clamp(Start);
    End = std::max(Start, Clamp(End));
    TRichDocument Out;
    Out.FDefault = FDefault;
    Out.FText = FText.substr(size_t(Start), size_t(End - Start));
    Out.FRuns.clear();
    // Runs are shifted to start at 0, beginning with the one holding Start; an empty slice still
    // gets one run.
    for (size_t I = RunIndexAt(Start); I < FRuns.size() && (FRuns[I].Start < End || Out.FRuns.empty()); ++I)
        Out.FRuns.push_back(TRun { std::max(FRuns[I].Start, Start) - Start, FRuns[I].Format });
    Out.FParas.clear();
    // A paragraph starting exactly at End would be empty in the slice and is left out.
    for (size_t I = ParaIndexAt(Start); I < FParas.size() && (FParas[I].Start <= End || Out.FParas.empty()); ++I)
        if (FParas[I].Start < End || Out.FParas.empty())
            Out.FParas.push_back(TPara { std::max(FParas[I].Start, Start) - Start, FParas[I].Format });
    const Integer First = ObjectsBefore(Start);
    const Integer Count = Integer(std::count(Out.FText.begin(), Out.FText.end(), ObjectMark));
    Out.FObjects.assign(FObjects.begin() + First, FObjects.begin() + First + Count);
    Out.NormalizeRuns();
    return Out;
}

void TRichDocument::InsertDocument(Integer Pos, const TRichDocument& Other)
{
    Pos = Clamp(Pos);
    size_t NextObject = 0;
    // Each of Other's runs is inserted at Pos + its start, since earlier pieces already fill the
    // positions before it. Each run takes as many of the next objects as it has marks.
    for (size_t I = 0; I < Other.FRuns.size(); ++I) {
        const Integer A = Other.FRuns[I].Start;
        const StringView Piece = StringView(Other.FText).substr(size_t(A), size_t(Other.RunEnd(I) - A));
        const size_t Count = size_t(std::count(Piece.begin(), Piece.end(), ObjectMark));
        std::vector<TRichObject> Objects(Other.FObjects.begin() + Integer(NextObject),
            Other.FObjects.begin() + Integer(NextObject + Count));
        NextObject += Count;
        Insert(Pos + A, Piece, Other.FRuns[I].Format, std::move(Objects));
    }
    // Each of Other's paragraph marks brings its format; its last
    // paragraph has no mark and joins the one it went into.
    for (size_t I = 0; I + 1 < Other.FParas.size(); ++I)
        FParas[ParaIndexAt(Pos + Other.FParas[I].Start)].Format = Other.FParas[I].Format;
}
