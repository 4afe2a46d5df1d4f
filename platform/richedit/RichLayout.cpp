#include "platform/richedit/RichLayout.h"
#include "platform/gdi/FontSystem.h"
#include "platform/richedit/RichPicture.h"
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>

Integer TwipsToPixels(Integer Twips, Integer Dpi)
{
    const Int64 V = Int64(Twips) * Dpi;
    return Integer(V >= 0 ? (V + 720) / 1440 : -((-V + 720) / 1440));
}

Integer PixelsToTwips(Integer Pixels, Integer Dpi)
{
    if (Dpi <= 0)
        return 0;
    const Int64 V = Int64(Pixels) * 1440;
    return Integer(V >= 0 ? (V + Dpi / 2) / Dpi : -((-V + Dpi / 2) / Dpi));
}

namespace {

constexpr Integer DefaultTab = 720;

// Twips in pango units: pango counts in int, so a position from a document
// or a caller is held within what an int can carry.
int PangoUnits(Int64 Twips)
{
    constexpr Int64 Most = std::numeric_limits<int>::max() / PANGO_SCALE;
    return int(std::clamp<Int64>(Twips, -Most, Most) * PANGO_SCALE);
}
constexpr Integer BulletGap = 360; // from a bullet to its text when the paragraph says no offset

struct TGObject {
    void operator()(void* P) const { g_object_unref(P); }
};
struct TAttrList {
    void operator()(PangoAttrList* P) const { pango_attr_list_unref(P); }
};

// Sub- and superscript are drawn two thirds high and moved by a third of
// the size unless the format gives its own offset.
Integer ShownHeight(const TRichCharFormat& F)
{
    return (F.Effects & (CFE_SUBSCRIPT | CFE_SUPERSCRIPT)) ? std::max(1, F.Height * 2 / 3) : F.Height;
}

Integer Rise(const TRichCharFormat& F)
{
    if (F.Offset)
        return F.Offset;
    if (F.Effects & CFE_SUPERSCRIPT)
        return F.Height / 3;
    if (F.Effects & CFE_SUBSCRIPT)
        return -F.Height / 6;
    return 0;
}

// A paragraph's text as pango takes it, with the byte each character starts at.
struct TParaText {
    std::string Utf8;
    std::vector<Integer> ByteOf; // one per character, and one past the end
};

TParaText ParaText(StringView Text)
{
    TParaText P;
    P.ByteOf.reserve(Text.size() + 1);
    for (size_t I = 0; I < Text.size(); ++I) {
        P.ByteOf.push_back(Integer(P.Utf8.size()));
        Char C = Text[I];
        if (C == u'\v') {
            P.Utf8 += "\u2028"; // a line break inside the paragraph
            continue;
        }
        if (C >= 0xD800 && C <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDFFF) {
            P.Utf8 += StringToUTF8(Text.substr(I, 2));
            P.ByteOf.push_back(Integer(P.Utf8.size())); // the low half starts nowhere of its own
            ++I;
            continue;
        }
        if ((C >= 0xD800 && C <= 0xDFFF) || C == 0)
            C = 0xFFFD;
        P.Utf8 += StringToUTF8(StringView(&C, 1));
    }
    P.ByteOf.push_back(Integer(P.Utf8.size()));
    return P;
}

Integer CharAtByte(const TParaText& P, Integer Byte)
{
    return Integer(std::lower_bound(P.ByteOf.begin(), P.ByteOf.end(), Byte) - P.ByteOf.begin());
}

void Insert(PangoAttrList* List, PangoAttribute* A, Integer From, Integer To)
{
    A->start_index = guint(From);
    A->end_index = guint(To);
    pango_attr_list_insert(List, A);
}

// Pango measures in 1/1024 of a unit, in an int: a run shaped as one item
// wider than two million twips wraps around and the line breaks nowhere.
// Items are cut when the font sizes of their characters (objects: their
// widths) add up to this many twips, which keeps any item's width in range
// however long the paragraph; a zero letter spacing of its own on each
// piece makes pango start a new item there and changes no width.
constexpr Int64 ItemBudget = 65536;

// The font of a format as pango takes it: family, shown size, weight and
// style.
struct TPangoFont {
    const String* Family = nullptr;
    int Size = 0;
    PangoWeight Weight = PANGO_WEIGHT_NORMAL;
    PangoStyle Style = PANGO_STYLE_NORMAL;
};

TPangoFont PangoFont(const TRichCharFormat& F)
{
    return { &F.FaceName, int(Int64(ShownHeight(F)) * PANGO_SCALE / 20),
        F.Effects & CFE_BOLD ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL,
        F.Effects & CFE_ITALIC ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL };
}

// The layout's own font: what the runs' attributes differ from.
PangoFontDescription* FontDescription(const TPangoFont& Font)
{
    PangoFontDescription* D = pango_font_description_new();
    const std::string Family = StringToUTF8(*Font.Family);
    pango_font_description_set_family(D, Family.c_str());
    pango_font_description_set_size(D, Font.Size);
    pango_font_description_set_weight(D, Font.Weight);
    pango_font_description_set_style(D, Font.Style);
    return D;
}

// The attributes of the runs in [Start, End) of Doc, for pango. Object is
// the index of the first object at or after Start. A run is given only what
// differs from Base, the layout's own font: pango copies, filters and walks
// the whole list at every width, while the fonts it resolves are the same
// either way. Pango starts an item wherever an attribute starts
// or ends, so a run that differs in nothing after one that differed in
// nothing either still marks its start, with its weight.
PangoAttrList* RunAttributes(const TRichDocument& Doc, Integer Start, Integer End, const TParaText& P, size_t Object,
    const TPangoFont& Base)
{
    PangoAttrList* List = pango_attr_list_new();
    const String& Text = Doc.Text();
    size_t NextObject = Object;
    Int64 Used = 0;
    Integer ItemStart = 0;
    bool Marked = true; // the run before had an attribute of its own
    for (size_t R = Doc.RunIndexAt(Start); R < Doc.Runs().size() && Doc.Runs()[R].Start < End; ++R) {
        const TRichCharFormat& F = Doc.Runs()[R].Format;
        const Integer A = std::max(Doc.Runs()[R].Start, Start) - Start;
        const Integer B = std::min(Doc.RunEnd(R), End) - Start;
        const Integer From = P.ByteOf[size_t(A)], To = P.ByteOf[size_t(B)];
        const TPangoFont Font = PangoFont(F);
        const bool Family = *Font.Family != *Base.Family, Size = Font.Size != Base.Size,
                   Style = Font.Style != Base.Style;
        const bool Weight = Font.Weight != Base.Weight || (!Family && !Size && !Style && !Marked);
        if (Family) {
            const std::string Name = StringToUTF8(F.FaceName);
            Insert(List, pango_attr_family_new(Name.c_str()), From, To);
        }
        if (Size)
            Insert(List, pango_attr_size_new(Font.Size), From, To);
        if (Weight)
            Insert(List, pango_attr_weight_new(Font.Weight), From, To);
        if (Style)
            Insert(List, pango_attr_style_new(Font.Style), From, To);
        Marked = Family || Size || Weight || Style;
        if (const Integer Up = Rise(F))
            Insert(List, pango_attr_rise_new(PangoUnits(Up)), From, To);
        for (Integer I = A; I < B; ++I) {
            Int64 Cost = std::max(ShownHeight(F), 1);
            // Objects take the place of their shown size.
            if (Text[size_t(Start + I)] == ObjectMark) {
                const TRichPicture& Pic = Doc.Objects()[NextObject++].Picture;
                const PangoRectangle Box { 0, -PangoUnits(Pic.ShownHeight()), PangoUnits(Pic.ShownWidth()),
                    PangoUnits(Pic.ShownHeight()) };
                Insert(List, pango_attr_shape_new(&Box, &Box), P.ByteOf[size_t(I)], P.ByteOf[size_t(I + 1)]);
                Cost = std::max<Int64>(Cost, Pic.ShownWidth());
            }
            if (Used + Cost > ItemBudget && I > ItemStart) {
                Insert(List, pango_attr_letter_spacing_new(0), P.ByteOf[size_t(ItemStart)], P.ByteOf[size_t(I)]);
                ItemStart = I;
                Used = 0;
            }
            Used += Cost;
        }
    }
    if (ItemStart > 0)
        Insert(List, pango_attr_letter_spacing_new(0), P.ByteOf[size_t(ItemStart)], Integer(P.Utf8.size()));
    return List;
}

// Where each character of Line starts as pango_layout_index_to_pos places
// it (its leading edge, the line's alignment included), in one pass over
// the line's runs: by the byte it starts at, from the line's start, into X
// (Widths: room the pass works in; both keep their memory for the next line).
void CharPositions(const PangoLayoutLine* Line, const char* Text, int LineX, std::vector<int>& X,
    std::vector<int>& Widths)
{
    X.assign(size_t(std::max(Line->length, 0)) + 1, LineX);
    int Cursor = LineX;
    for (const GSList* R = Line->runs; R; R = R->next) {
        const PangoGlyphItem* Run = static_cast<const PangoGlyphItem*>(R->data);
        const PangoItem* Item = Run->item;
        const int RunWidth = pango_glyph_string_get_width(Run->glyphs);
        Widths.assign(size_t(std::max(Item->num_chars, 0)), 0);
        pango_glyph_string_get_logical_widths(Run->glyphs, Text + Item->offset, Item->length, Item->analysis.level,
            Widths.data());
        const bool Backwards = Item->analysis.level % 2;
        const char* C = Text + Item->offset;
        int Sum = 0;
        for (int I = 0; I < Item->num_chars; ++I) {
            const Int64 At = Int64(C - Text) - Line->start_index;
            if (At >= 0 && At < Int64(X.size()))
                X[size_t(At)] = Backwards ? Cursor + RunWidth - Sum : Cursor + Sum;
            Sum += Widths[size_t(I)];
            C = g_utf8_next_char(C);
        }
        Cursor += RunWidth;
    }
}

// A context measuring in twips, with no hinting, so a page lays out the
// same on every device.
PangoContext* TwipsContext()
{
    PangoContext* Context = pango_font_map_create_context(FontSystem::FontMap());
    cairo_font_options_t* Options = cairo_font_options_create();
    cairo_font_options_set_hint_style(Options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(Options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(Context, Options);
    cairo_font_options_destroy(Options);
    pango_cairo_context_set_resolution(Context, 1440);
    return Context;
}

Integer SpacedHeight(const TRichParaFormat& P, Integer Natural)
{
    switch (P.LineSpacingRule) {
    case 1: return Natural * 3 / 2;
    case 2: return Natural * 2;
    case 3: return std::max(Natural, P.LineSpacing);
    case 4: return std::max(P.LineSpacing, 1);
    case 5: return Integer(Int64(Natural) * std::clamp(P.LineSpacing, 1, 200) / 20);
    default: return Natural;
    }
}

// A slice of a paragraph set up for pango: everything but the width.
struct TSlice {
    // What it was made of: the characters [Start, End) of a paragraph, the
    // runs over them (starts from the slice's), the format of the character
    // at Start (an empty paragraph is as high as its mark), the paragraph's
    // format, whether a line of the paragraph came before, and the shown
    // sizes of its objects.
    String Text;
    std::vector<TRichDocument::TRun> Runs;
    TSharedFormat<TRichCharFormat> First;
    TSharedFormat<TRichParaFormat> Para;
    bool Continued = false;
    std::vector<std::pair<Integer, Integer>> Objects;
    // What it made.
    TParaText P;
    std::unique_ptr<PangoLayout, TGObject> Layout;
    Integer Base = 0; // the indent the layout's lines count from
    unsigned Pass = 0; // the last layout that used it
};

// Whether Slice was made of the characters [Start, End) of paragraph Index
// of Doc as they are now; Object is the index of the first object at or
// after Start.
bool Matches(const TSlice& Slice, const TRichDocument& Doc, size_t Index, Integer Start, Integer End, size_t Object)
{
    const String& Text = Doc.Text();
    if (Slice.Text.size() != size_t(End - Start) ||
        !std::equal(Slice.Text.begin(), Slice.Text.end(), Text.begin() + Start) ||
        Slice.Continued != (Start > Doc.Paras()[Index].Start) || !(Slice.Para == Doc.Paras()[Index].Format))
        return false;
    size_t R = Doc.RunIndexAt(Start);
    if (!(Slice.First == Doc.Runs()[R].Format))
        return false;
    for (const TRichDocument::TRun& Kept : Slice.Runs) {
        if (R >= Doc.Runs().size() || std::max(Doc.Runs()[R].Start, Start) - Start != Kept.Start ||
            !(Kept.Format == Doc.Runs()[R].Format))
            return false;
        ++R;
    }
    if (R < Doc.Runs().size() && Doc.Runs()[R].Start < End)
        return false;
    for (const auto& [W, H] : Slice.Objects) {
        if (Object >= Doc.Objects().size())
            return false;
        const TRichPicture& Pic = Doc.Objects()[Object++].Picture;
        if (Pic.ShownWidth() != W || Pic.ShownHeight() != H)
            return false;
    }
    return true;
}

// Slice made of the characters [Start, End) of paragraph Index, set up on
// Context for any width. Start is the paragraph's start or the start of one
// of its lines; End is at most where its mark is. Object is the index of
// the first object at or after Start.
void SetUp(TSlice& Slice, PangoContext* Context, const TRichDocument& Doc, size_t Index, Integer Start, Integer End,
    size_t Object)
{
    const TRichParaFormat& Para = Doc.Paras()[Index].Format;
    const String& Text = Doc.Text();
    Slice.Text.assign(Text.begin() + Start, Text.begin() + End);
    Slice.Runs.clear();
    for (size_t R = Doc.RunIndexAt(Start); R < Doc.Runs().size() && Doc.Runs()[R].Start < End; ++R)
        Slice.Runs.push_back({ std::max(Doc.Runs()[R].Start, Start) - Start, Doc.Runs()[R].Format });
    Slice.First = Doc.Runs()[Doc.RunIndexAt(Start)].Format;
    Slice.Para = Doc.Paras()[Index].Format;
    Slice.Continued = Start > Doc.Paras()[Index].Start;
    Slice.Objects.clear();
    const size_t Objects = size_t(std::count(Slice.Text.begin(), Slice.Text.end(), ObjectMark));
    for (size_t O = Object; O < Doc.Objects().size() && Slice.Objects.size() < Objects; ++O)
        Slice.Objects.emplace_back(Doc.Objects()[O].Picture.ShownWidth(), Doc.Objects()[O].Picture.ShownHeight());
    Slice.P = ParaText(Slice.Text);
    const TParaText& P = Slice.P;

    // Lines after the first start at StartIndent + Offset; the first at
    // StartIndent, or past its bullet.
    const bool Continued = Slice.Continued;
    Integer Left = Para.StartIndent + Para.Offset;
    Integer First = Continued ? Left : Para.StartIndent;
    if (Para.Numbering && !Continued)
        First = Para.Offset > 0 ? Left : Para.StartIndent + BulletGap;
    Slice.Base = std::min(Left, First);
    const Integer Base = Slice.Base;
    Slice.Layout.reset(pango_layout_new(Context));
    PangoLayout* Layout = Slice.Layout.get();
    pango_layout_set_text(Layout, P.Utf8.data(), int(P.Utf8.size()));
    pango_layout_set_wrap(Layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_indent(Layout, PangoUnits(Int64(First) - Left));
    // A paragraph's alignment names a side of the page, whichever way its
    // text reads; a control read from the right mirrors what it asks for.
    pango_layout_set_alignment(Layout,
        Para.Alignment == PFA_CENTER      ? PANGO_ALIGN_CENTER
            : Para.Alignment == PFA_RIGHT ? PANGO_ALIGN_RIGHT
                                          : PANGO_ALIGN_LEFT);
    pango_layout_set_justify(Layout, Para.Alignment == PFA_JUSTIFY);
    pango_layout_set_auto_dir(Layout, FALSE);
    {
        PangoTabArray* Tabs = pango_tab_array_new(std::max(Para.TabCount, 1), FALSE);
        for (Integer I = 0; I < Para.TabCount; ++I) {
            const Integer Kind = Para.Tabs[size_t(I)] >> 24 & 0xFF;
            pango_tab_array_set_tab(Tabs, I, PANGO_TAB_LEFT,
                PangoUnits(std::max<Int64>(Int64(Para.TabPosition(I)) - Base, 0)));
            (void)Kind; // pango 1.50 aligns tabs only to the left
        }
        if (!Para.TabCount)
            pango_tab_array_set_tab(Tabs, 0, PANGO_TAB_LEFT, PangoUnits(DefaultTab));
        pango_layout_set_tabs(Layout, Tabs);
        pango_tab_array_free(Tabs);
    }
    // The first run's font is the layout's own (an empty paragraph's is its
    // mark's, below).
    const TPangoFont Own = PangoFont(Doc.Runs()[Doc.RunIndexAt(Start)].Format);
    if (!P.Utf8.empty()) {
        PangoFontDescription* D = FontDescription(Own);
        pango_layout_set_font_description(Layout, D);
        pango_font_description_free(D);
    }
    std::unique_ptr<PangoAttrList, TAttrList> Attrs(RunAttributes(Doc, Start, End, P, Object, Own));
    pango_layout_set_attributes(Layout, Attrs.get());
    // An empty paragraph is as high as its mark's font.
    if (P.Utf8.empty()) {
        PangoFontDescription* D = pango_font_description_new();
        const TRichCharFormat& F = Doc.CharFormatAt(Start);
        const std::string Family = StringToUTF8(F.FaceName);
        pango_font_description_set_family(D, Family.c_str());
        pango_font_description_set_size(D, int(Int64(F.Height) * PANGO_SCALE / 20));
        pango_layout_set_font_description(Layout, D);
        pango_font_description_free(D);
    }
}

}

// What a cache holds: the context its layouts measure on and the slices by
// the character they start at.
struct TRichLayoutCache::TState {
    std::unique_ptr<PangoContext, TGObject> Context;
    std::unordered_map<Integer, TSlice> Slices;
    unsigned Pass = 0;
    // Room for the positions and pieces along a line, kept from line to line.
    std::vector<int> Xs, Widths;
    std::vector<TRichLine::TPiece> Pieces;
};

TRichLayoutCache::TRichLayoutCache() = default;

TRichLayoutCache::~TRichLayoutCache()
{
    // Pango's objects go back under the lock every use of them holds.
    std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
    FState.reset();
}

size_t TRichLayoutCache::Size() const
{
    return FState ? FState->Slices.size() : 0;
}

namespace {

// The lines of Slice, made of the characters from Start of paragraph Index,
// laid out in Width twips, Top 0.
std::vector<TRichLine> SliceLines(TRichLayoutCache::TState& State, TSlice& Slice, const TRichDocument& Doc,
    size_t Index, Integer Start, Integer Width)
{
    const TRichParaFormat& Para = Doc.Paras()[Index].Format;
    const TParaText& P = Slice.P;
    const Integer Base = Slice.Base;
    PangoLayout* Layout = Slice.Layout.get();
    pango_layout_set_width(Layout, PangoUnits(std::max<Int64>(Int64(Width) - Base - Para.RightIndent, 1)));

    std::vector<TRichLine> Lines;
    PangoLayoutIter* Iter = pango_layout_get_iter(Layout);
    Lines.reserve(size_t(std::max(pango_layout_get_line_count(Layout), 0)));
    std::vector<TRichLine::TPiece>& Pieces = State.Pieces;
    Integer Y = 0;
    do {
        PangoRectangle Logical;
        pango_layout_iter_get_line_extents(Iter, nullptr, &Logical);
        const PangoLayoutLine* Line = pango_layout_iter_get_line_readonly(Iter);
        TRichLine L;
        L.Start = Start + CharAtByte(P, Line->start_index);
        L.End = Start + CharAtByte(P, Line->start_index + Line->length);
        const Integer Natural = std::max(Logical.height / PANGO_SCALE, 1);
        L.Height = SpacedHeight(Para, Natural);
        L.Ascent = (pango_layout_iter_get_baseline(Iter) - Logical.y) / PANGO_SCALE + (L.Height - Natural);
        L.Top = Y;
        Y += L.Height;
        const bool IsFirst = Lines.empty();
        if (IsFirst && Para.Numbering && !Slice.Continued) {
            L.Bullet = true;
            L.BulletX = Para.StartIndent;
        }
        std::vector<int>& Xs = State.Xs;
        CharPositions(Line, P.Utf8.data(), Logical.x, Xs, State.Widths);
        const auto XOf = [&](Integer I) {
            return Xs[size_t(std::max<Int64>(P.ByteOf[size_t(I - Start)] - Line->start_index, 0))];
        };
        // Pieces: runs cut at tabs, objects and line breaks; gathered in
        // the kept room and given the line at their size.
        Pieces.clear();
        size_t Run = L.Start < L.End ? Doc.RunIndexAt(L.Start) : 0;
        for (Integer A = L.Start; A < L.End;) {
            const Char C = Doc.Text()[size_t(A)];
            Integer B = A + 1;
            while (Doc.RunEnd(Run) <= A)
                ++Run;
            if (C != u'\t' && C != ObjectMark && C != u'\v') {
                const Integer RunEnd = Doc.RunEnd(Run);
                // Each word is placed where the layout put it: the device's
                // hinted font is a little wider or narrower than the layout's,
                // and that must not add up along a line.
                auto Ends = [&](Integer I) {
                    const Char N = Doc.Text()[size_t(I)];
                    return N == u'\t' || N == ObjectMark || N == u'\v' ||
                        (N != u' ' && Doc.Text()[size_t(I - 1)] == u' ');
                };
                while (B < L.End && B < RunEnd && !Ends(B))
                    ++B;
            }
            // Positions in the layout, the line's alignment included.
            const int X1 = XOf(A);
            const int X2 = B == L.End ? Logical.x + Logical.width : XOf(B);
            Pieces.push_back({ A, B, Base + X1 / PANGO_SCALE, std::max(X2 - X1, 0) / PANGO_SCALE });
            A = B;
        }
        L.Pieces.assign(Pieces.begin(), Pieces.end());
        Lines.push_back(std::move(L));
    } while (pango_layout_iter_next_line(Iter));
    pango_layout_iter_free(Iter);
    return Lines;
}

// The lines of the characters [Start, End) of paragraph Index laid out in
// Width twips, Top 0: from the slice kept for Start when it was made of the
// same, else from one set up now. Object is the index of the first object
// at or after Start.
std::vector<TRichLine> LayOutSlice(TRichLayoutCache::TState& State, const TRichDocument& Doc, size_t Index,
    Integer Start, Integer End, size_t Object, Integer Width)
{
    TSlice& Slice = State.Slices[Start];
    if (!Slice.Layout || !Matches(Slice, Doc, Index, Start, End, Object))
        SetUp(Slice, State.Context.get(), Doc, Index, Start, End, Object);
    Slice.Pass = State.Pass;
    return SliceLines(State, Slice, Doc, Index, Start, Width);
}

// A paragraph is laid out in slices of about this many characters, each
// from the start of a line, so a page costs what it shows and not the whole
// paragraph it is part of; the last line of a slice that ends early may be
// cut short and is laid out again with the next.
constexpr Integer SliceLength = 4096;

// Where a slice from Start ends: after a space near Start + Length, or End.
Integer SliceEnd(const String& Text, Integer Start, Integer End, Integer Length)
{
    if (End - Start <= Length)
        return End;
    Integer At = Start + Length;
    for (Integer I = At; I < End && I < At + 256; ++I)
        if (Text[size_t(I)] == u' ')
            return I + 1;
    return At;
}
}

TRichPage FormatRange(const TRichDocument& Doc, Integer Start, const TRect& Rect, bool TakeOneLine,
    TRichLayoutCache* Cache)
{
    TRichPage Page;
    Start = std::clamp(Start, 0, Doc.Length());
    Page.Next = Start;
    Page.Bottom = Rect.Top;
    if (Start >= Doc.Length() || Rect.Width() <= 0)
        return Page;
    std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
    TRichLayoutCache::TState Own;
    if (Cache && !Cache->FState)
        Cache->FState = std::make_unique<TRichLayoutCache::TState>();
    TRichLayoutCache::TState& State = Cache ? *Cache->FState : Own;
    if (!State.Context)
        State.Context.reset(TwipsContext());
    ++State.Pass;
    // Whatever this layout did not use goes when it ends, however it ends.
    struct TSweep {
        TRichLayoutCache::TState& State;
        ~TSweep()
        {
            std::erase_if(State.Slices, [this](const auto& S) { return S.second.Pass != State.Pass; });
        }
    } Sweep { State };
    const String& Text = Doc.Text();
    size_t Object = size_t(Doc.ObjectsBefore(Start));
    Integer Y = Rect.Top;
    for (size_t Index = Doc.ParaIndexAt(Start); Index < Doc.Paras().size(); ++Index) {
        const TRichParaFormat& Para = Doc.Paras()[Index].Format;
        const Integer ParaStart = Doc.Paras()[Index].Start;
        const Integer ParaEnd = Doc.ParaEnd(Index);
        const bool Mark = ParaEnd > ParaStart && Text[size_t(ParaEnd - 1)] == ParagraphMark;
        const Integer End = Mark ? ParaEnd - 1 : ParaEnd;
        Integer From = std::max(Start, ParaStart);
        Integer Length = SliceLength;
        for (bool Done = false; !Done;) {
            const Integer To = SliceEnd(Text, From, End, Length);
            std::vector<TRichLine> Lines = LayOutSlice(State, Doc, Index, From, To, Object, Rect.Width());
            if (To < End) {
                if (Lines.size() < 2) {
                    Length *= 2; // one line longer than the slice: take more
                    continue;
                }
                Lines.pop_back();
            } else {
                Done = true;
                if (Mark)
                    Lines.back().End = ParaEnd;
            }
            const Integer Next = std::min(Lines.back().End, End);
            Object += size_t(std::count(Text.begin() + From, Text.begin() + Next, ObjectMark));
            From = Next;
            for (TRichLine& L : Lines) {
                const Integer Before = L.Start == ParaStart ? Para.SpaceBefore : 0;
                const Integer After = L.End == ParaEnd ? Para.SpaceAfter : 0;
                const Integer Top = Y + Before;
                const bool Fits = Top + L.Height <= Rect.Bottom;
                if (!Fits && !(TakeOneLine && Page.Lines.empty()))
                    return Page;
                L.Top = Top;
                for (TRichLine::TPiece& Piece : L.Pieces)
                    Piece.X += Rect.Left;
                L.BulletX += Rect.Left;
                Y = Top + L.Height + After;
                Page.Bottom = std::min(Top + L.Height, std::max(Rect.Bottom, Top + L.Height));
                Page.Next = L.End;
                Page.Lines.push_back(std::move(L));
                if (!Fits)
                    return Page; // the one line a pass must take, cut
            }
        }
    }
    return Page;
}

namespace {

// The canvas font of a format at Dpi.
void SetFont(TFont* Font, const TRichCharFormat& F, Integer Dpi)
{
    Font->SetName(F.FaceName);
    // Whole pixels, rounded down: a glyph a little narrower than the
    // layout's leaves a gap a little wider instead of running into the next word.
    Font->SetHeight(-std::max(1, Integer(Int64(ShownHeight(F)) * Dpi / 1440)));
    TFontStyles Style = 0;
    if (F.Effects & CFE_BOLD)
        Style |= StyleBit(fsBold);
    if (F.Effects & CFE_ITALIC)
        Style |= StyleBit(fsItalic);
    if (F.Effects & (CFE_UNDERLINE | CFE_LINK))
        Style |= StyleBit(fsUnderline);
    if (F.Effects & CFE_STRIKEOUT)
        Style |= StyleBit(fsStrikeOut);
    Font->SetStyle(Style);
    Font->SetColor((F.Effects & CFE_AUTOCOLOR) ? ((F.Effects & CFE_LINK) ? TColor(0xFF0000) : clBlack) : F.TextColor);
    Font->SetQuality(fqAntialiased);
}

}

void DrawRange(TCanvas* Canvas, const TRichDocument& Doc, const TRichPage& Page, Integer DpiX, Integer DpiY,
    const TRect& Clip)
{
    const String& Text = Doc.Text();
    const TBrushStyle OldBrush = Canvas->Brush()->Style();
    const TColor OldColor = Canvas->Brush()->Color();
    // Objects are counted along the page rather than searched for each.
    Integer Object = Page.Lines.empty() ? 0 : Doc.ObjectsBefore(Page.Lines.front().Start);
    // Each piece's text, in memory kept from one piece to the next.
    String Shown;
    std::optional<TRegion> OldClip;
    if (Canvas->ClipRegion())
        OldClip = *Canvas->ClipRegion();
    if (!Clip.IsEmpty())
        Canvas->SetClipRect(Clip);
    // The canvas font is set again only when a piece's format differs from
    // the last one's: most pieces of a page share a few formats, and each
    // setting remakes the font's description and looks up its metrics.
    const TRichCharFormat* Set = nullptr;
    Integer Ascent = 0;
    auto UseFont = [&](const TRichCharFormat& F) {
        if (Set != &F && !(Set && *Set == F)) {
            SetFont(Canvas->Font(), F, DpiY);
            Ascent = Canvas->Font()->Metrics().Ascent;
        }
        Set = &F;
        return Ascent;
    };
    for (const TRichLine& L : Page.Lines) {
        const Integer Baseline = TwipsToPixels(L.Top + L.Ascent, DpiY);
        if (L.Bullet) {
            const TRichCharFormat& F = Doc.CharFormatAt(L.Start);
            const Integer BulletAscent = UseFont(F);
            Canvas->Brush()->SetStyle(bsClear);
            Canvas->TextOut(TwipsToPixels(L.BulletX, DpiX), Baseline - BulletAscent, u"\u2022");
        }
        // The words of one run go out as one text, so the gaps between
        // them are the font's own: each word at its layout place would show
        // the device font's rounding as uneven gaps. A justified line keeps
        // its words apart.
        const bool Justified = Doc.Paras()[Doc.ParaIndexAt(L.Start)].Format->Alignment == PFA_JUSTIFY;
        auto Plain = [&](const TRichLine::TPiece& P) {
            const Char C = Text[size_t(P.Start)];
            return C != ParagraphMark && C != u'\v' && C != u'\t' && C != ObjectMark;
        };
        for (size_t I = 0; I < L.Pieces.size(); ++I) {
            TRichLine::TPiece Piece = L.Pieces[I];
            if (!Justified && Plain(Piece))
                while (I + 1 < L.Pieces.size() && Plain(L.Pieces[I + 1]) && L.Pieces[I + 1].Start == Piece.End &&
                    Doc.RunIndexAt(L.Pieces[I + 1].Start) == Doc.RunIndexAt(Piece.Start)) {
                    ++I;
                    Piece.Width = L.Pieces[I].X + L.Pieces[I].Width - Piece.X;
                    Piece.End = L.Pieces[I].End;
                }
            const Char C = Text[size_t(Piece.Start)];
            const Integer Index = Object;
            Object += Integer(std::count(Text.begin() + Piece.Start, Text.begin() + Piece.End, ObjectMark));
            if (C == ParagraphMark || C == u'\v' || C == u'\t')
                continue;
            const TRichCharFormat& F = Doc.CharFormatAt(Piece.Start);
            if (F.Effects & CFE_HIDDEN)
                continue;
            const Integer X = TwipsToPixels(Piece.X, DpiX);
            if (C == ObjectMark) {
                if (Index < 0 || size_t(Index) >= Doc.Objects().size())
                    continue;
                const TRichPicture& Pic = Doc.Objects()[size_t(Index)].Picture;
                const TRect Box = Rect(X, Baseline - TwipsToPixels(Pic.ShownHeight(), DpiY),
                    X + TwipsToPixels(Pic.ShownWidth(), DpiX), Baseline);
                // Decoded, drawn and freed: a page holds one picture at a time.
                if (const TOwnedPtr<TGraphic> Picture = DecodePicture(Pic)) {
                    Canvas->StretchDraw(Box, Picture.get());
                } else {
                    // A picture that cannot be shown keeps its place as a frame.
                    Canvas->Brush()->SetStyle(bsClear);
                    Canvas->Pen()->SetColor(clGray);
                    Canvas->Rectangle(Box);
                }
                continue;
            }
            const Integer FontAscent = UseFont(F);
            const Integer Up = TwipsToPixels(Rise(F), DpiY);
            const Integer Top = Baseline - Up - FontAscent;
            if (!(F.Effects & CFE_AUTOBACKCOLOR)) {
                Canvas->Brush()->SetColor(F.BackColor);
                Canvas->FillRect(Rect(X, TwipsToPixels(L.Top, DpiY), X + TwipsToPixels(Piece.Width, DpiX),
                    TwipsToPixels(L.Top + L.Height, DpiY)));
            }
            Canvas->Brush()->SetStyle(bsClear);
            Shown.assign(Text, size_t(Piece.Start), size_t(Piece.End - Piece.Start));
            Canvas->TextOut(X, Top, Shown);
        }
    }
    if (OldClip)
        Canvas->SetClipRegion(*OldClip);
    else
        Canvas->ResetClip();
    Canvas->Brush()->SetColor(OldColor);
    Canvas->Brush()->SetStyle(OldBrush);
}
