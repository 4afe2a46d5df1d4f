/*
 * Edits a TRichDocument without a window: a selection held as anchor and caret, keys, typing, link
 * clicks and undo. ReplaceSel, ReplaceSelDocument and ReplaceObject first ask AllowChange about
 * protected text. They then record an undo step with Remember, and note the live objects leaving
 * the text with NoteDeleted before the document changes. Edits that change the text then rerun
 * DetectUrls over the paragraphs they touched. Undo pops the last step and puts back its old slice
 * or runs, along with the selection Push saved. FPending holds a format set for an empty
 * selection; a caret move or an edit drops it.
 */
#include "platform/richedit/RichEditor.h"
#include <algorithm>
#include <utility>

namespace {

bool IsHighSurrogate(Char C)
{
    return C >= 0xD800 && C <= 0xDBFF;
}

bool IsLowSurrogate(Char C)
{
    return C >= 0xDC00 && C <= 0xDFFF;
}

bool IsSpace(Char C)
{
    // Paragraph and object marks count as gaps too, so a found address never runs across a
    // paragraph or an embedded object.
    return C == u' ' || C == u'\t' || C == ParagraphMark || C == u'\v' || C == ObjectMark || C == 0xA0;
}

// Whether Word starts as an address the user would click.
bool LooksLikeUrl(StringView Word)
{
    static constexpr StringView Starts[] = { u"http://", u"https://", u"ftp://", u"mailto:", u"file://", u"www." };
    for (StringView S : Starts)
        if (Word.size() > S.size() && Word.substr(0, S.size()) == S)
            return true;
    return false;
}

}

void TRichEditor::SetDocument(TRichDocument Doc)
{
    // Noted before the move: objects of the old text that the new document holds again (same Live)
    // are not reported; undo steps are cleared because they point into the old text.
    NoteDeleted(0, FDoc.Length(), Doc.Objects());
    FDoc = std::move(Doc);
    FUndo.clear();
    FAnchor = FCaret = 0;
    FPending.reset();
    DetectUrls(0, FDoc.Length());
}

void TRichEditor::SetSel(Integer Anchor, Integer Caret)
{
    // The anchor may lie after the caret (a selection made backwards); SelStart and SelLength take
    // min and abs.
    FAnchor = std::clamp(Anchor, 0, FDoc.Length());
    FCaret = std::clamp(Caret, 0, FDoc.Length());
    FPending.reset();
}

String TRichEditor::SelText() const
{
    return FDoc.Text().substr(size_t(SelStart()), size_t(SelLength()));
}

TRichCharFormat TRichEditor::InsertionFormat() const
{
    if (FPending)
        return *FPending;
    const Integer At = SelStart();
    // The character before the caret is used unless the caret is at 0 or follows a paragraph mark;
    // then the caret's own character is used. In "ab\rcd" with the caret at 3, the format comes
    // from 'c', not from the mark.
    TRichCharFormat F = FDoc.CharFormatAt(At > 0 && FDoc.Text()[size_t(At - 1)] != ParagraphMark ? At - 1 : At);
    // Typing next to a link does not make more of the link.
    F.Effects &= ~CFE_LINK;
    F.LinkTarget.clear();
    return F;
}

void TRichEditor::SetSelFormat(const TRichCharFormat& Format, Cardinal Mask)
{
    // An empty selection only sets FPending for what is typed next: no undo step and no protection
    // check, and the next caret move forgets it.
    if (SelLength() == 0) {
        TRichCharFormat F = InsertionFormat();
        F.Apply(Format, Mask);
        FPending = F;
        return;
    }
    const Integer Start = SelStart(), End = Start + SelLength();
    if (!AllowChange(Start, End))
        return;
    // Recorded before the change, so the step holds the old runs.
    RememberFormats(Start, End);
    FDoc.SetCharFormat(Start, End, Format, Mask);
}

void TRichEditor::ToggleSelStyle(Cardinal Effect)
{
    // Read once, from the selection's first character; the runs are then
    // changed in this one field only, so each keeps its other styles.
    TRichCharFormat First;
    FDoc.CharFormatOf(SelStart(), SelStart() + SelLength(), First);
    const TRichCharFormat Current = SelLength() ? First : InsertionFormat();
    TRichCharFormat F;
    // The flip follows the first character alone: when it is bold, F clears bold over the whole
    // selection even where other runs lack it.
    F.Effects = (Current.Effects & Effect) ? 0 : Effect;
    SetSelFormat(F, Effect);
}

void TRichEditor::SetParaFormat(const TRichParaFormat& Format, Cardinal Mask)
{
    const Integer Start = SelStart(), End = Start + SelLength();
    // Recorded as a text step of unchanged length, so undo reinserts the same slice and then
    // restores each paragraph's format from OldParas.
    Remember(Start, End, End - Start);
    FDoc.SetParaFormat(Start, End, Format, Mask);
}

bool TRichEditor::AllowChange(Integer Start, Integer End)
{
    bool Touched = false;
    // An empty range is refused only strictly inside protected text: with protected "abc" at 0..3
    // and an unprotected character at 3, typing at 3 is allowed.
    if (Start == End) {
        // Typing inside protected text, not at its edge.
        Touched = Start > 0 && Start < FDoc.Length() && (FDoc.CharFormatAt(Start - 1).Effects & CFE_PROTECTED) &&
            (FDoc.CharFormatAt(Start).Effects & CFE_PROTECTED);
    } else {
        // Walks the runs overlapping [Start, End) and stops at the first protected one.
        for (size_t R = FDoc.RunIndexAt(Start); R < FDoc.Runs().size() && FDoc.Runs()[R].Start < End && !Touched; ++R)
            Touched = FDoc.Runs()[R].Format->Effects & CFE_PROTECTED;
    }
    if (!Touched)
        return true;
    bool Allow = false;
    // Without a handler Allow stays false, so a protected change is refused.
    if (OnProtectChange)
        OnProtectChange(Start, End, Allow);
    return Allow;
}

void TRichEditor::Remember(Integer Start, Integer End, Integer NewLength)
{
    // A limit of 0 turns undo off.
    if (FUndoLimit <= 0)
        return;
    TStep Step;
    Step.Start = Start;
    Step.NewLength = NewLength;
    Step.Old = FDoc.Slice(Start, End);
    // Every paragraph from Start's through End's is saved, so undo can restore those an edit
    // joined or reformatted.
    for (size_t P = FDoc.ParaIndexAt(Start); P <= FDoc.ParaIndexAt(End); ++P)
        Step.OldParas.emplace_back(P, FDoc.Paras()[P].Format);
    Push(std::move(Step));
}

void TRichEditor::RememberFormats(Integer Start, Integer End)
{
    if (FUndoLimit <= 0)
        return;
    TStep Step;
    Step.Start = Start;
    Step.NewLength = End - Start;
    Step.FormatsOnly = true;
    Step.OldRuns = FDoc.RunsOf(Start, End);
    Push(std::move(Step));
}

void TRichEditor::Push(TStep Step)
{
    Step.Anchor = FAnchor;
    Step.Caret = FCaret;
    FUndo.push_back(std::move(Step));
    // Drops only the oldest step; one push adds one step, and SetUndoLimit trims any excess.
    if (Integer(FUndo.size()) > FUndoLimit)
        FUndo.erase(FUndo.begin());
}

void TRichEditor::Replace(Integer Start, Integer End, StringView Text, const TRichCharFormat& Format)
{
    // Empty Incoming: every live object in the range is reported.
    NoteDeleted(Start, End, {});
    FDoc.Delete(Start, End - Start);
    FDoc.Insert(Start, Text, Format);
    FAnchor = FCaret = Start + Integer(Text.size());
    FPending.reset();
    DetectUrls(Start, FCaret);
}

bool TRichEditor::ReplaceSel(StringView Text)
{
    const Integer Start = SelStart(), End = Start + SelLength();
    if (!AllowChange(Start, End))
        return false;
    // Read before Replace, which clears FPending.
    const TRichCharFormat Format = InsertionFormat();
    Remember(Start, End, Integer(Text.size()));
    Replace(Start, End, Text, Format);
    return true;
}

bool TRichEditor::ReplaceObject(Integer Pos, TRichObject Object)
{
    // No object at Pos makes ObjectIndexAt negative. The text keeps its mark, so links need no new
    // detection.
    if (FDoc.ObjectIndexAt(Pos) < 0 || !AllowChange(Pos, Pos + 1))
        return false;
    Remember(Pos, Pos + 1, 1);
    // When Object shares the old one's Live, the old one is not reported as deleted.
    NoteDeleted(Pos, Pos + 1, { Object });
    *FDoc.ObjectAt(Pos) = std::move(Object);
    return true;
}

bool TRichEditor::ReplaceSelDocument(const TRichDocument& Doc)
{
    const Integer Start = SelStart(), End = Start + SelLength();
    if (!AllowChange(Start, End))
        return false;
    Remember(Start, End, Doc.Length());
    // Live objects that Doc carries again are not reported.
    NoteDeleted(Start, End, Doc.Objects());
    FDoc.Delete(Start, End - Start);
    FDoc.InsertDocument(Start, Doc);
    FAnchor = FCaret = Start + Doc.Length();
    FPending.reset();
    DetectUrls(Start, FCaret);
    return true;
}

void TRichEditor::SetDefaultFormat(const TRichCharFormat& Format, Cardinal Mask)
{
    FDoc.SetDefaultFormat(Format, Mask);
    // Only an empty document drops a pending format, so typing there takes the new default.
    if (FDoc.Length() == 0)
        FPending.reset();
}

bool TRichEditor::Undo()
{
    if (FUndo.empty())
        return false;
    TStep Step = std::move(FUndo.back());
    FUndo.pop_back();
    // A format step restores the runs over the same range; the text is untouched, so no objects or
    // links change.
    if (Step.FormatsOnly) {
        FDoc.RestoreRuns(Step.Start, Step.Start + Step.NewLength, Step.OldRuns);
        FAnchor = Step.Anchor;
        FCaret = Step.Caret;
        FPending.reset();
        return true;
    }
    // Typing "xy" over "abc" at 5 recorded Start 5, NewLength 2 and Old "abc"; undo deletes 2
    // characters at 5 and reinserts "abc".
    NoteDeleted(Step.Start, Step.Start + Step.NewLength, Step.Old.Objects());
    FDoc.Delete(Step.Start, Step.NewLength);
    FDoc.InsertDocument(Step.Start, Step.Old);
    // Indexes past the current paragraph count are skipped; an empty range at a paragraph's start
    // sets that paragraph's whole format.
    for (const auto& [Index, Format] : Step.OldParas)
        if (Index < FDoc.Paras().size()) {
            const Integer At = FDoc.Paras()[Index].Start;
            FDoc.SetParaFormat(At, At, Format, PFM_ALL2);
        }
    FAnchor = Step.Anchor;
    FCaret = Step.Caret;
    FPending.reset();
    DetectUrls(Step.Start, Step.Start + Step.Old.Length());
    return true;
}

void TRichEditor::NoteDeleted(Integer Start, Integer End, const std::vector<TRichObject>& Incoming)
{
    const String& Text = FDoc.Text();
    Start = std::clamp(Start, 0, FDoc.Length());
    End = std::clamp(End, Start, FDoc.Length());
    // The k-th mark is the k-th object: one count, then each in turn.
    size_t K = size_t(std::count(Text.begin(), Text.begin() + Start, ObjectMark));
    for (size_t At = Text.find(ObjectMark, size_t(Start));
         At != String::npos && At < size_t(End) && K < FDoc.Objects().size(); At = Text.find(ObjectMark, At + 1), ++K) {
        const TRichObject& Object = FDoc.Objects()[K];
        // Objects without Live have nothing to close.
        if (!Object.Live)
            continue;
        // The match is by Live identity, not by equal content.
        const bool Stays = std::any_of(Incoming.begin(), Incoming.end(),
            [&](const TRichObject& In) { return In.Live.Get() == Object.Live.Get(); });
        if (!Stays)
            FDeleted.push_back(Object);
    }
}

std::vector<TRichObject> TRichEditor::TakeDeletedObjects()
{
    // Leaves the list empty, so each object is reported once.
    return std::exchange(FDeleted, {});
}

void TRichEditor::SetUndoLimit(Integer Value)
{
    // Negative values become 0. Trimming drops the oldest steps: 30 steps under a new limit of 10
    // lose the first 20.
    FUndoLimit = std::max(Value, 0);
    if (Integer(FUndo.size()) > FUndoLimit)
        FUndo.erase(FUndo.begin(), FUndo.begin() + (Integer(FUndo.size()) - FUndoLimit));
}

void TRichEditor::SetAutoURLDetect(bool Value)
{
    FAutoURLDetect = Value;
    // Runs over the whole text: off removes found links, on finds them.
    DetectUrls(0, FDoc.Length());
}

void TRichEditor::DetectUrls(Integer Start, Integer End)
{
    // Whole paragraphs: an edit may join or split an address.
    Start = FDoc.Paras()[FDoc.ParaIndexAt(Start)].Start;
    End = FDoc.ParaEnd(FDoc.ParaIndexAt(End));
    TRichCharFormat Plain, Link;
    Link.Effects = CFE_LINK;
    // Links found in the text have no target; a hyperlink field's stay.
    for (size_t R = FDoc.RunIndexAt(Start); R < FDoc.Runs().size() && FDoc.Runs()[R].Start < End; ++R) {
        const TRichCharFormat& F = FDoc.Runs()[R].Format;
        if ((F.Effects & CFE_LINK) && F.LinkTarget.empty())
            FDoc.SetCharFormat(std::max(FDoc.Runs()[R].Start, Start), std::min(FDoc.RunEnd(R), End), Plain, CFM_LINK);
    }
    if (!FAutoURLDetect)
        return;
    const String& Text = FDoc.Text();
    for (Integer I = Start; I < End;) {
        while (I < End && IsSpace(Text[size_t(I)]))
            ++I;
        Integer J = I;
        while (J < End && !IsSpace(Text[size_t(J)]))
            ++J;
        Integer K = J; // trailing punctuation is the sentence's, not the address's
        while (K > I && StringView(u".,;:!?)]'\"").find(Text[size_t(K - 1)]) != StringView::npos)
            --K;
        if (LooksLikeUrl(StringView(Text).substr(size_t(I), size_t(K - I)))) {
            TRichCharFormat F;
            const Cardinal Uniform = FDoc.CharFormatOf(I, K, F);
            // After the clearing pass, links left in range have targets, so this marks the word
            // only when none of it already belongs to a hyperlink field.
            if ((Uniform & CFM_LINK) && F.LinkTarget.empty())
                FDoc.SetCharFormat(I, K, Link, CFM_LINK);
        }
        // Resumes after the untrimmed word, so trailing punctuation is not read again.
        I = J;
    }
}

bool TRichEditor::KeyDown(Word Key, bool Shift, bool Ctrl)
{
    const String& Text = FDoc.Text();
    auto Move = [&](Integer To) {
        FCaret = std::clamp(To, 0, FDoc.Length());
        if (!Shift)
            FAnchor = FCaret;
        FPending.reset();
    };
    auto Step = [&](Integer From, Integer By) {
        Integer To = From + By;
        // A surrogate pair is one character.
        if (To > 0 && To < FDoc.Length() && IsLowSurrogate(Text[size_t(To)]) && IsHighSurrogate(Text[size_t(To - 1)]))
            To += By;
        return std::clamp(To, 0, FDoc.Length());
    };
    // Other Ctrl combinations fall through to the plain keys, so Ctrl+Left acts as Left.
    if (Ctrl) {
        switch (Key) {
        case 'B': ToggleSelStyle(CFE_BOLD); return true;
        case 'I': ToggleSelStyle(CFE_ITALIC); return true;
        case 'U': ToggleSelStyle(CFE_UNDERLINE); return true;
        case 'Z': Undo(); return true;
        case 'A': SetSel(0, FDoc.Length()); return true;
        default: break;
        }
    }
    switch (Key) {
    // Without Shift, Left over a selection collapses it to its start instead of stepping.
    case VK_LEFT: Move(Shift || !SelLength() ? Step(FCaret, -1) : SelStart()); return true;
    case VK_RIGHT: Move(Shift || !SelLength() ? Step(FCaret, 1) : SelStart() + SelLength()); return true;
    case VK_HOME: Move(FDoc.Paras()[FDoc.ParaIndexAt(FCaret)].Start); return true;
    case VK_END: {
        const size_t P = FDoc.ParaIndexAt(FCaret);
        const Integer End = FDoc.ParaEnd(P);
        // End stops before the paragraph's mark; a last paragraph without a mark ends at its end.
        Move(End > FDoc.Paras()[P].Start && End <= FDoc.Length() && Text[size_t(End - 1)] == ParagraphMark ? End - 1
                                                                                                           : End);
        return true;
    }
    case VK_BACK:
    case VK_DELETE:
        if (!SelLength()) {
            // An empty selection is widened by one character toward the key. At the document's
            // edge nothing changes, but the key still counts as handled.
            const Integer Other = Step(FCaret, Key == VK_BACK ? -1 : 1);
            if (Other == FCaret)
                return true;
            FAnchor = Other;
        }
        ReplaceSel(u"");
        return true;
    case VK_RETURN: ReplaceSel(u"\r"); return true;
    default: return false;
    }
}

void TRichEditor::KeyPress(Char C)
{
    // Control characters other than tab are ignored.
    if (C >= 0x20 || C == u'\t')
        ReplaceSel(StringView(&C, 1));
}

std::optional<std::pair<Integer, Integer>> TRichEditor::LinkAt(Integer Pos) const
{
    if (Pos < 0 || Pos >= FDoc.Length() || !(FDoc.CharFormatAt(Pos).Effects & CFE_LINK))
        return {};
    const String& Target = FDoc.CharFormatAt(Pos).LinkTarget;
    // Neighbours extend the link only with the same target, so adjacent links to different targets
    // stay apart.
    auto Same = [&](Integer I) {
        const TRichCharFormat& F = FDoc.CharFormatAt(I);
        return (F.Effects & CFE_LINK) && F.LinkTarget == Target;
    };
    Integer A = Pos, B = Pos + 1;
    while (A > 0 && Same(A - 1))
        --A;
    while (B < FDoc.Length() && Same(B))
        ++B;
    return std::pair { A, B };
}

void TRichEditor::MouseDown(Integer Pos)
{
    FLinkAnchor = LinkAt(Pos);
}

void TRichEditor::MouseUp(Integer Pos)
{
    const auto Range = LinkAt(Pos);
    const auto Anchor = FLinkAnchor;
    FLinkAnchor.reset();
    // Fires only when the press and the release fall on the same link range; each release forgets
    // the press.
    if (!Range || !Anchor || *Range != *Anchor || !OnURLClick)
        return;
    // A hyperlink field gives where it leads; a link found in the text is its own text.
    const String& Target = FDoc.CharFormatAt(Range->first).LinkTarget;
    OnURLClick(
        Target.empty() ? FDoc.Text().substr(size_t(Range->first), size_t(Range->second - Range->first)) : Target);
}
