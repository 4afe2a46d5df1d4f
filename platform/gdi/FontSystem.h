// The picture library's text machinery, private to it: the one pango font
// map (over the built-in fontconfig configuration), contexts with fixed
// rendering options, and the lock every use of them holds (pango's font
// maps are not thread-safe).
#pragma once
#include "platform/gdi/Font.h"
#include <memory>
#include <mutex>
#include <pango/pangocairo.h>
#include <string>
#include <vector>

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

// What a layout's glyphs cover (a byte a pixel, 0 to 255) when its top
// left corner sits at a whole pixel X across and at Y plus the layout's
// own fraction of a pixel down (the fraction its baseline leaves): drawn
// at any such place the glyphs cover the same pixels the same way. Bits
// starts at (X + Left, floor(that Y) + Top).
struct TTextCoverage {
    Integer Left = 0, Top = 0, Width = 0, Height = 0, Stride = 0;
    std::vector<Byte> Bits;
};
using TTextCoverageRef = std::shared_ptr<const TTextCoverage>;

// ShapedText's layout (a reference the caller owns) with its extents
// (pixels) and baseline (pixels, fractional), measured once with a kept
// text, and its coverage (CoverageOf's) once a kept text has been drawn:
// a text drawn again finds them all with one look-up.
struct TShapedText {
    PangoLayout* Layout = nullptr;
    PangoRectangle Ink {}, Logical {};
    double Baseline = 0;
    TTextCoverageRef Coverage;
};
TShapedText ShapedTextMeasured(const TFont* Font, const std::string& Text);

// How Layout's coverage is drawn onto a cleared 8-bit mask: its glyphs
// with ADD, pixman's fast path (a run's glyphs add up in cairo anyway);
// with OVER, as before, where it draws lines too (underline, strike-out),
// which would otherwise add up with the glyphs they cross.
cairo_operator_t CoverageOperator(PangoLayout* Layout);

// The coverage of Layout (from ShapedText or TKeptLayout, not changed
// since) drawn with Quality's antialiasing; kept with its shaped text and
// counted in its bytes. Null when it is too large to keep (the caller
// draws the glyphs itself).
TTextCoverageRef CoverageOf(PangoLayout* Layout, TFontQuality Quality);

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
    // The extents (pixels) and baseline (pixels, fractional) of the layout
    // For gave last, measured once with it: a caption repainted asks again.
    const PangoRectangle& Ink() const { return FInk; }
    const PangoRectangle& Logical() const { return FLogical; }
    double Baseline() const { return FBaseline; }
    // The coverage of the layout For gave last (CoverageOf's), kept with
    // it: a caption repainted is not drawn by cairo again.
    TTextCoverageRef Coverage();
    void Release();

private:
    PangoLayout* FLayout = nullptr;
    TTextCoverageRef FCoverage;
    PangoFontDescription* FDescription = nullptr; // a copy of the font's
    std::string FText;
    TFontStyles FStyle = 0;
    TFontQuality FQuality = fqDefault;
    PangoRectangle FInk {}, FLogical {};
    double FBaseline = 0;
};

} // namespace FontSystem
