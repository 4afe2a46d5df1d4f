// The texts shaped lately, kept by quality, font and text. Shaping is most
// of the cost of drawing a short text, and the same texts come again and
// again: a page of rich text drawn anew at another width shows mostly the
// same runs of words, and the captions of a list repeat from row to row.
// A kept layout is made as NewLayout makes it and never changed after, so
// it draws the same pixels as a new one would, and so is drawn once: its
// glyphs' coverage is kept with it.
#include "platform/gdi/FontSystem.h"
#include <cmath>
#include <functional>
#include <list>
#include <unordered_map>

namespace FontSystem {

namespace {

// Texts longer than this are laid out each time: they are rare, and one
// would take the room of many short ones.
constexpr size_t LongestKept = 2048;
// Coverages larger than this are drawn each time, straight to where they
// show: a kept one costs its area, and text that large is rarely repainted.
constexpr Int64 LargestCoverage = 64 * 1024;

struct TEntry {
    TFontQuality Quality;
    TFontStyles Lines; // underline and strike-out: attributes of the layout
    PangoFontDescription* Description; // a copy, owned
    std::string Text;
    PangoLayout* Layout; // one reference, owned
    size_t Hash;
    size_t Bytes;
    TTextCoverageRef Coverage; // made when first drawn
    // Measured when kept: the layout never changes.
    PangoRectangle Ink, Logical;
    double Baseline;
};

struct TShapedTexts {
    std::list<TEntry> Order; // the most recently used first
    std::unordered_multimap<size_t, std::list<TEntry>::iterator> ByHash;
    std::unordered_map<PangoLayout*, std::list<TEntry>::iterator> ByLayout;
    size_t Bytes = 0;
    size_t MostEntries = 4096;
    size_t MostBytes = size_t(8) << 20;

    void Drop(std::list<TEntry>::iterator E)
    {
        auto [From, To] = ByHash.equal_range(E->Hash);
        for (auto I = From; I != To; ++I)
            if (I->second == E) {
                ByHash.erase(I);
                break;
            }
        ByLayout.erase(E->Layout);
        Bytes -= E->Bytes;
        g_object_unref(E->Layout);
        pango_font_description_free(E->Description);
        Order.erase(E);
    }

    void Trim()
    {
        while (!Order.empty() && (Order.size() > MostEntries || Bytes > MostBytes))
            Drop(std::prev(Order.end()));
    }
};

TShapedTexts& Shaped()
{
    // Never destroyed: emptied with the font map, which may outlive the
    // statics of this file.
    static auto* Instance = new TShapedTexts;
    return *Instance;
}

// What a laid-out text holds, about: its glyphs (each a glyph record and a
// cluster index), its runs and lines, the text and the layout itself.
size_t BytesOf(PangoLayout* Layout, const std::string& Text)
{
    size_t Bytes = 1024 + 2 * Text.size();
    for (GSList* L = pango_layout_get_lines_readonly(Layout); L; L = L->next) {
        Bytes += 64;
        for (GSList* R = static_cast<PangoLayoutLine*>(L->data)->runs; R; R = R->next) {
            const auto* Run = static_cast<const PangoGlyphItem*>(R->data);
            Bytes += 160 + size_t(Run->glyphs->num_glyphs) * (sizeof(PangoGlyphInfo) + sizeof(int));
        }
    }
    return Bytes;
}

// The glyphs' coverage over their ink and a pixel round it (the
// antialiasing may reach it), a pixel more below; null when larger than
// LargestCoverage.
TTextCoverageRef MakeCoverage(PangoLayout* Layout, TFontQuality Quality)
{
    PangoRectangle Ink;
    pango_layout_get_pixel_extents(Layout, &Ink, nullptr);
    auto C = std::make_shared<TTextCoverage>();
    C->Left = Ink.x - 1;
    C->Top = Ink.y - 1;
    C->Width = Ink.width + 2;
    C->Height = Ink.height + 3;
    if (Ink.width <= 0 || Ink.height <= 0) {
        C->Width = C->Height = 0; // blanks: nothing to draw
        return C;
    }
    if (Int64(C->Width) * C->Height > LargestCoverage)
        return nullptr;
    C->Stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, C->Width);
    C->Bits.assign(size_t(C->Stride) * size_t(C->Height), 0);
    cairo_surface_t* Surface =
        cairo_image_surface_create_for_data(C->Bits.data(), CAIRO_FORMAT_A8, C->Width, C->Height, C->Stride);
    cairo_t* Cr = cairo_create(Surface);
    cairo_set_antialias(Cr, Antialias(Quality));
    cairo_set_operator(Cr, CoverageOperator(Layout));
    cairo_set_source_rgba(Cr, 0, 0, 0, 1);
    // The layout's top sits Fraction below a whole pixel: its baseline
    // does at a whole pixel.
    const double Baseline = double(pango_layout_get_baseline(Layout)) / PANGO_SCALE;
    const double Fraction = std::ceil(Baseline) - Baseline;
    cairo_move_to(Cr, -C->Left, Fraction - C->Top);
    pango_cairo_show_layout(Cr, Layout);
    const bool Drawn = cairo_status(Cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(Cr);
    cairo_surface_flush(Surface);
    cairo_surface_destroy(Surface);
    return Drawn ? C : nullptr;
}

} // namespace

cairo_operator_t CoverageOperator(PangoLayout* Layout)
{
    PangoAttrList* Attrs = pango_layout_get_attributes(Layout);
    if (!Attrs)
        return CAIRO_OPERATOR_ADD;
    GSList* List = pango_attr_list_get_attributes(Attrs);
    bool Lines = false;
    for (GSList* L = List; L; L = L->next) {
        const auto* A = static_cast<const PangoAttribute*>(L->data);
        if ((A->klass->type == PANGO_ATTR_UNDERLINE || A->klass->type == PANGO_ATTR_STRIKETHROUGH) &&
            reinterpret_cast<const PangoAttrInt*>(A)->value != 0)
            Lines = true;
    }
    g_slist_free_full(List, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
    return Lines ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_ADD;
}

TTextCoverageRef CoverageOf(PangoLayout* Layout, TFontQuality Quality)
{
    std::lock_guard<std::recursive_mutex> Guard(Lock());
    TShapedTexts& S = Shaped();
    const auto Found = S.ByLayout.find(Layout);
    // A layout not kept here (too long, or none are kept) is drawn for the
    // caller alone.
    if (Found == S.ByLayout.end() || Found->second->Quality != Quality)
        return MakeCoverage(Layout, Quality);
    TEntry& E = *Found->second;
    if (E.Coverage)
        return E.Coverage;
    TTextCoverageRef Made = MakeCoverage(Layout, Quality);
    if (!Made)
        return nullptr;
    E.Coverage = Made;
    const size_t Bytes = Made->Bits.size() + sizeof(TTextCoverage);
    E.Bytes += Bytes;
    S.Bytes += Bytes;
    S.Trim();
    return Made;
}

namespace {

void Measure(PangoLayout* Layout, PangoRectangle& Ink, PangoRectangle& Logical, double& Baseline)
{
    pango_layout_get_pixel_extents(Layout, &Ink, &Logical);
    Baseline = double(pango_layout_get_baseline(Layout)) / PANGO_SCALE;
}

// The kept entry of Text in Font, made now when new; null for a text not
// kept (Made: its layout, the caller's).
TEntry* Entry(const TFont* Font, const std::string& Text, PangoLayout*& Made)
{
    Made = nullptr;
    auto* Description = static_cast<PangoFontDescription*>(Font->Description());
    const TFontQuality Quality = Font->Quality();
    const TFontStyles Lines = Font->Style() & (StyleBit(fsUnderline) | StyleBit(fsStrikeOut));
    TShapedTexts& S = Shaped();
    const size_t Hash = std::hash<std::string>()(Text) ^ (size_t(pango_font_description_hash(Description)) << 1) ^
        (size_t(Quality) << 8) ^ (size_t(Lines) << 16);
    auto [From, To] = S.ByHash.equal_range(Hash);
    for (auto I = From; I != To; ++I) {
        const TEntry& E = *I->second;
        if (E.Quality == Quality && E.Lines == Lines && E.Text == Text &&
            pango_font_description_equal(E.Description, Description)) {
            S.Order.splice(S.Order.begin(), S.Order, I->second);
            return &*I->second;
        }
    }
    PangoContext* Context = NewContext(Quality);
    PangoLayout* Layout = NewLayout(Context, Font, Text);
    g_object_unref(Context); // the layout holds it
    if (Text.size() > LongestKept || S.MostEntries == 0) {
        Made = Layout;
        return nullptr;
    }
    const size_t Bytes = BytesOf(Layout, Text); // lays it out: the caller would
    S.Order.push_front({ Quality, Lines, pango_font_description_copy(Description), Text,
        PANGO_LAYOUT(g_object_ref(Layout)), Hash, Bytes, nullptr, {}, {}, 0 });
    TEntry& E = S.Order.front();
    Measure(Layout, E.Ink, E.Logical, E.Baseline);
    S.ByHash.emplace(Hash, S.Order.begin());
    S.ByLayout.emplace(Layout, S.Order.begin());
    S.Bytes += Bytes;
    S.Trim();
    // The limits may have let go of it at once: then the caller's alone.
    if (!S.Order.empty() && S.Order.front().Layout == Layout) {
        g_object_unref(Layout);
        return &S.Order.front();
    }
    Made = Layout;
    return nullptr;
}

}

PangoLayout* ShapedText(const TFont* Font, const std::string& Text)
{
    std::lock_guard<std::recursive_mutex> Guard(Lock());
    PangoLayout* Made = nullptr;
    if (TEntry* E = Entry(Font, Text, Made))
        return PANGO_LAYOUT(g_object_ref(E->Layout));
    return Made;
}

TShapedText ShapedTextMeasured(const TFont* Font, const std::string& Text)
{
    std::lock_guard<std::recursive_mutex> Guard(Lock());
    TShapedText R;
    PangoLayout* Made = nullptr;
    if (TEntry* E = Entry(Font, Text, Made)) {
        R.Layout = PANGO_LAYOUT(g_object_ref(E->Layout));
        R.Ink = E->Ink;
        R.Logical = E->Logical;
        R.Baseline = E->Baseline;
        R.Coverage = E->Coverage;
        return R;
    }
    R.Layout = Made;
    Measure(Made, R.Ink, R.Logical, R.Baseline);
    return R;
}

TShapedTextsUse ShapedTextsUse()
{
    std::lock_guard<std::recursive_mutex> Guard(Lock());
    const TShapedTexts& S = Shaped();
    return { S.Order.size(), S.Bytes, S.MostEntries, S.MostBytes };
}

void SetShapedTextsLimits(size_t Entries, size_t Bytes)
{
    std::lock_guard<std::recursive_mutex> Guard(Lock());
    Shaped().MostEntries = Entries;
    Shaped().MostBytes = Bytes;
    Shaped().Trim();
}

void ForgetShapedTexts()
{
    std::lock_guard<std::recursive_mutex> Guard(Lock());
    TShapedTexts& S = Shaped();
    while (!S.Order.empty())
        S.Drop(S.Order.begin());
}

} // namespace FontSystem
