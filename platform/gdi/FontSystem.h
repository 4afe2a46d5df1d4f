// The picture library's text machinery, private to it: the one pango font
// map (over the built-in fontconfig configuration), contexts with fixed
// rendering options, and the lock every use of them holds (pango's font
// maps are not thread-safe).
#pragma once
#include "platform/gdi/Font.h"
#include <mutex>
#include <pango/pangocairo.h>
#include <string>

namespace FontSystem {

std::recursive_mutex& Lock();
// Made on first use; lives as long as the process.
PangoFontMap* FontMap();

// A context drawing with Quality's antialiasing, hinted as the
// configuration says, metrics rounded to whole pixels; the caller frees it
// (g_object_unref). RightToLeft sets the base direction. One context of
// each kind is shared (a reference to it given out): nobody changes it.
PangoContext* NewContext(TFontQuality Quality, bool RightToLeft = false);
cairo_antialias_t Antialias(TFontQuality Quality);
// Lets go of the surface the calling thread draws its texts' masks on
// (kept from one text to the next).
void ReleaseTextMask();

// A layout of Text (UTF-8) in Font on Context, one paragraph; the caller
// frees it. Underline and strike-out come from the font's style.
PangoLayout* NewLayout(PangoContext* Context, const TFont* Font, const std::string& Text);

// The logical width of Text in whole pixels.
Integer TextWidth(PangoContext* Context, const TFont* Font, const std::string& Text);

// A layout of Text (UTF-8) in Font as NewLayout makes it on the font's
// quality's left-to-right context, from the texts shaped lately when it was
// shaped before (kept by quality, description, underline and strike-out,
// and text). The caller gets a reference (g_object_unref) and changes
// nothing in it. The kept texts are bounded in number and bytes, the
// least recently used dropped first, and let go of with the font map.
PangoLayout* ShapedText(const TFont* Font, const std::string& Text);

struct TShapedTextsUse {
    size_t Entries = 0, Bytes = 0; // Bytes: about what their layouts hold
    size_t MostEntries = 0, MostBytes = 0;
};
TShapedTextsUse ShapedTextsUse();
// Zero entries keeps none.
void SetShapedTextsLimits(size_t Entries, size_t Bytes);
void ForgetShapedTexts();

// The layout a canvas drew its last text with, kept for the next draw: a
// control repaints the same caption again and again, and shaping it is
// most of the cost of drawing it. Made again when the text, the font or
// its quality changes. Used and given back under Lock(); the font system
// lets go of every kept layout when it finishes, before its font map.
class TKeptLayout {
public:
    TKeptLayout() = default;
    TKeptLayout(const TKeptLayout&) = delete;
    TKeptLayout& operator=(const TKeptLayout&) = delete;
    ~TKeptLayout();

    // A layout of Text (UTF-8, not empty) in Font, as ShapedText gives
    // it; this object holds a reference until the next call or Release.
    PangoLayout* For(const TFont* Font, const std::string& Text);
    void Release();

private:
    PangoLayout* FLayout = nullptr;
    PangoFontDescription* FDescription = nullptr; // a copy of the font's
    std::string FText;
    TFontStyles FStyle = 0;
    TFontQuality FQuality = fqDefault;
};

} // namespace FontSystem
