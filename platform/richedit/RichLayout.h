// Page-wise layout of a document in twips (1/1440 inch), and drawing a
// laid-out page on any canvas: a window's bitmap, a metafile canvas or a
// printer's page all take the same calls.
//
//     TRichPage Page = FormatRange(Doc, 0, Rect(0, 0, 4 * 1440, 11 * 1440));
//     DrawRange(Bmp->Canvas(), Doc, Page, 96, 96);
//     // Page.Next: the first character that did not fit; Page.Bottom: where
//     // the formatted part ends, in twips.
//
// Text is laid out by pango at 1440 dots per inch over the picture
// library's font map, so one unit is one twip whatever the device.
#pragma once
#include "platform/gdi/Canvas.h"
#include "platform/richedit/RichDocument.h"
#include <memory>
#include <vector>

// One line of a formatted page. Lengths in twips from the page's origin.
struct TRichLine {
    Integer Start = 0, End = 0; // characters; End is past the paragraph mark on a paragraph's last line
    Integer Top = 0, Height = 0, Ascent = 0;
    bool Bullet = false; // the paragraph's first line, with a bullet at BulletX
    Integer BulletX = 0;
    // What is drawn: words of one format each, never holding a tab, an
    // object or a line break but as their only character.
    struct TPiece {
        Integer Start = 0, End = 0;
        Integer X = 0, Width = 0;
    };
    std::vector<TPiece> Pieces;
};

struct TRichPage {
    std::vector<TRichLine> Lines;
    // The first character not formatted (the text's length when all fit).
    Integer Next = 0;
    // The bottom of the last line formatted, or the rectangle's top when none.
    Integer Bottom = 0;
};

// What one layout of a document leaves for the next (a window laid out
// again at each new width): each paragraph's text as pango takes it, its
// attributes and its pango layout set up with them, so another width only
// breaks the lines again. A kept paragraph serves only text whose
// characters, character and paragraph formats and objects' sizes are the
// ones it was made of; a layout lets go of what it did not use, so the
// cache holds at most what one layout of the document takes.
class TRichLayoutCache {
public:
    TRichLayoutCache();
    ~TRichLayoutCache();
    TRichLayoutCache(const TRichLayoutCache&) = delete;
    TRichLayoutCache& operator=(const TRichLayoutCache&) = delete;
    // Paragraphs kept (for a test).
    size_t Size() const;
    struct TState;

private:
    friend TRichPage FormatRange(const TRichDocument& Doc, Integer Start, const TRect& Rect, bool TakeOneLine,
        TRichLayoutCache* Cache);
    std::unique_ptr<TState> FState;
};

// Lays out Doc from character Start into Rect (twips): whole lines, one
// below the other, while they fit. With TakeOneLine a first line taller
// than Rect is taken all the same (drawn cut), so a printer always moves on.
// A paragraph's alignment names a side of the page (a control read from
// the right mirrors what it asks for before it gets here). With a Cache,
// what an earlier layout of the same paragraphs set up serves again; the
// lines are the same either way.
TRichPage FormatRange(const TRichDocument& Doc, Integer Start, const TRect& Rect, bool TakeOneLine = false,
    TRichLayoutCache* Cache = nullptr);

// Draws Page on Canvas with twips mapped to pixels at DpiX by DpiY; a
// line taller than the page is cut at Clip (pixels; empty: no cut).
void DrawRange(TCanvas* Canvas, const TRichDocument& Doc, const TRichPage& Page, Integer DpiX, Integer DpiY,
    const TRect& Clip = TRect());

// Twips to device pixels and back, rounded.
Integer TwipsToPixels(Integer Twips, Integer Dpi);
Integer PixelsToTwips(Integer Pixels, Integer Dpi);
