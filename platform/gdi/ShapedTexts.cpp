// The texts shaped lately, kept by quality, font and text. Shaping is most
// of the cost of drawing a short text, and the same texts come again and
// again: a page of rich text drawn anew at another width shows mostly the
// same runs of words, and the captions of a list repeat from row to row.
// A kept layout is made as NewLayout makes it and never changed after, so
// it draws the same pixels as a new one would.
#include "platform/gdi/FontSystem.h"
#include <functional>
#include <list>
#include <unordered_map>

namespace FontSystem {

namespace {

// Texts longer than this are laid out each time: they are rare, and one
// would take the room of many short ones.
constexpr size_t LongestKept = 2048;

struct TEntry {
    TFontQuality Quality;
    TFontStyles Lines; // underline and strike-out: attributes of the layout
    PangoFontDescription* Description; // a copy, owned
    std::string Text;
    PangoLayout* Layout; // one reference, owned
    size_t Hash;
    size_t Bytes;
};

struct TShapedTexts {
    std::list<TEntry> Order; // the most recently used first
    std::unordered_multimap<size_t, std::list<TEntry>::iterator> ByHash;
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

} // namespace

PangoLayout* ShapedText(const TFont* Font, const std::string& Text)
{
    std::lock_guard<std::recursive_mutex> Guard(Lock());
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
            return PANGO_LAYOUT(g_object_ref(E.Layout));
        }
    }
    PangoContext* Context = NewContext(Quality);
    PangoLayout* Layout = NewLayout(Context, Font, Text);
    g_object_unref(Context); // the layout holds it
    if (Text.size() > LongestKept || S.MostEntries == 0)
        return Layout;
    const size_t Bytes = BytesOf(Layout, Text); // lays it out: the caller would
    S.Order.push_front({ Quality, Lines, pango_font_description_copy(Description), Text,
        PANGO_LAYOUT(g_object_ref(Layout)), Hash, Bytes });
    S.ByHash.emplace(Hash, S.Order.begin());
    S.Bytes += Bytes;
    S.Trim();
    return Layout;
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
