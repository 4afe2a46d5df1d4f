/*
 * Tests how the GDI layer draws text on bitmaps: font names and sizes, widths checked against
 * ImageMagick, DrawText alignment, word breaks, ellipses and right-to-left reading, the exact
 * blend of TextOut's ink against a mask drawn by cairo alone, and the state that a canvas, a
 * thread and the shared store of shaped texts keep from one text to the next. The helpers in the
 * anonymous namespaces make white bitmaps and canvases with a clear brush and a set font. They
 * also compare ink rectangles within a tolerance or pixels exactly. Most tests draw one text two
 * ways, one of them on a fresh canvas or with nothing kept, and require the same pixels. The
 * ShapedTexts fixture saves the store's limits in SetUp and puts them back in TearDown, so its
 * tests can shrink them.
 */
#include "platform/gdi/tests/GdiTestSupport.h"
#include "platform/gdi/FontSystem.h"
#include "platform/gdi/Metafile.h"
#include <algorithm>
#include <functional>
#include <set>
#include <thread>
#include <vector>

using namespace GdiTest;

namespace {

// The face used on both sides of the ImageMagick comparison; if this file can't be read, that test
// is skipped rather than failed.
const char* const LiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

TOwnedPtr<TBitmap> WhiteBitmap(Integer W, Integer H)
{
    // White is the background every ink measurement in this file compares against, so any pixel a
    // text changes counts as ink.
    return SolidBitmap(pf24bit, W, H, clWhite);
}

// A canvas with a clear brush and the font set up.
TCanvas* TextCanvas(TBitmap* Bmp, const String& Name = u"Arial", Integer Height = -20)
{
    // This is the bitmap's own canvas, so the font and brush set here stay on the bitmap for any
    // later Bmp->Canvas() call, as GlyphsReachingPastTheCellAreDrawnWhole relies on.
    TCanvas* C = Bmp->Canvas();
    // With a clear brush the text's cell is not filled, so only glyph pixels differ from the
    // background and InkBox measures the glyphs alone.
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetName(Name);
    // A negative height sets the em in pixels (see HeightSizeAndCell), so the default -20 gives a
    // 20-pixel em.
    C->Font()->SetHeight(Height);
    return C;
}

// The ink of Text drawn by TextOut at (0, 0) on a fresh bitmap: where the
// glyphs sit relative to the text's cell.
TRect InkOfTextOut(const String& Text, const String& Name = u"Arial", Integer Height = -20, Integer W = 600)
{
    // The text's cell is at (0, 0), so the ink box returned here is the glyphs' offset from the
    // cell, which tests shift to wherever they expect a cell to land. Ink past the 600 x 100
    // bitmap is lost, so long texts need a larger W.
    TOwnedPtr<TBitmap> Bmp(WhiteBitmap(W, 100));
    TextCanvas(Bmp.get(), Name, Height)->TextOut(0, 0, Text);
    return InkBox(Bmp.get(), clWhite);
}

::testing::AssertionResult SameBox(const TRect& Got, const TRect& Want, Integer Tolerance = 1)
{
    // Each edge is checked on its own: with Tolerance 1, a left edge of 21 against a wanted 20
    // passes, and 22 fails.
    if (std::abs(Got.Left - Want.Left) <= Tolerance && std::abs(Got.Top - Want.Top) <= Tolerance &&
        std::abs(Got.Right - Want.Right) <= Tolerance && std::abs(Got.Bottom - Want.Bottom) <= Tolerance)
        return ::testing::AssertionSuccess();
    // The message gives both rectangles in full, so a failing alignment case shows which edge
    // moved and by how much.
    return ::testing::AssertionFailure() << "ink (" << Got.Left << "," << Got.Top << ")-(" << Got.Right << ","
                                         << Got.Bottom << ") is not within " << Tolerance << " of (" << Want.Left << ","
                                         << Want.Top << ")-(" << Want.Right << "," << Want.Bottom << ")";
}

TRect Shifted(const TRect& R, Integer DX, Integer DY)
{
    // For example, (2, 5)-(100, 20) shifted by (20, 10) becomes (22, 15)-(120, 30).
    return Rect(R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY);
}

bool Inside(const TRect& Inner, const TRect& Outer)
{
    // An empty inner rectangle never counts as inside, so a test that drew no ink fails instead of
    // passing for want of anything to check.
    return !Inner.IsEmpty() && Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
        Inner.Bottom <= Outer.Bottom;
}

// The line cells (rows of LineHeight from the top) that hold ink.
std::set<Integer> InkLines(const TBitmap* Bmp, TColor Background, Integer LineHeight)
{
    // Each row is scanned only until its first non-background pixel. That row's line cell is then
    // recorded, and the break moves on to the next row.
    std::set<Integer> Lines;
    for (Integer Y = 0; Y < Bmp->Height(); ++Y)
        for (Integer X = 0; X < Bmp->Width(); ++X)
            if (Bmp->Pixel(X, Y) != Background) {
                Lines.insert(Y / LineHeight);
                break;
            }
    return Lines;
}

} // namespace

// Each requested name must report the family it resolves to. Every name without its own entry,
// including an installed family such as DejaVu Serif and the comma-separated list, is expected to
// resolve to DejaVu Sans.
TEST(Font, NamesResolveThroughTheBuiltInConfiguration)
{
    const struct {
        const char16_t* Name;
        const char16_t* Family;
    } Cases[] = {
        { u"Arial", u"Liberation Sans" },
        { u"Times New Roman", u"Liberation Serif" },
        { u"Courier New", u"Liberation Mono" },
        { u"Tahoma", u"DejaVu Sans" },
        { u"Segoe UI", u"DejaVu Sans" },
        { u"DejaVu Serif", u"DejaVu Sans" },
        { u"Nonexistent, Arial", u"DejaVu Sans" },
    };
    for (const auto& C : Cases) {
        TOwnedPtr<TFont> F(MakeOwned<TFont>());
        F->SetName(C.Name);
        // The requested name goes into the failure message, so a failing case names itself.
        EXPECT_EQ(F->ResolvedFamily(), String(C.Family)) << StringToUTF8(C.Name);
    }
}

// A layout of each language name must need no unknown glyphs in either requested family, so
// fallback has to cover every script in the list.
TEST(Font, LanguageNamesOfEveryScriptHaveGlyphs)
{
    // Shown in the programs' language lists, each in its own script.
    const char* const Names[] = { "日本語", "中文", "한국어", "Русский", "Ελληνικά", "français", "עברית", "العربية" };
    for (const char16_t* Family : { u"Tahoma", u"Arial" }) {
        TOwnedPtr<TFont> F(MakeOwned<TFont>());
        F->SetName(Family);
        // The lock is held while the context and its layouts exist, and each is unreferenced
        // before the guard is released at the end of the iteration.
        std::lock_guard Guard(FontSystem::Lock());
        PangoContext* Context = FontSystem::NewContext(fqAntialiased);
        for (const char* Name : Names) {
            PangoLayout* Layout = FontSystem::NewLayout(Context, F.get(), Name);
            // The text and family in the message identify which script failed in which face.
            EXPECT_EQ(pango_layout_get_unknown_glyphs_count(Layout), 0) << Name << " in " << StringToUTF8(Family);
            g_object_unref(Layout);
        }
        g_object_unref(Context);
    }
}

// The expected heights match rounding Size x 96 / 72: 8 gives 10.67, rounded to 11, and 12 gives
// exactly 16. Both are stored as negative, that is as em heights.
TEST(Font, HeightSizeAndCell)
{
    TOwnedPtr<TFont> F(MakeOwned<TFont>());
    F->SetSize(8);
    EXPECT_EQ(F->Height(), -11);
    EXPECT_EQ(F->Size(), 8);
    F->SetSize(12);
    EXPECT_EQ(F->Height(), -16);
    F->SetName(u"Arial");
    // A negative height is the em; a positive one the cell.
    F->SetHeight(-40);
    // At -40 the em is 40 pixels. The cell (ascent plus descent) must then be taller than 40,
    // since it has room above and below the em.
    EXPECT_EQ(F->EmPixels(), 40);
    const Integer EmCell = F->Metrics().Height();
    EXPECT_GT(EmCell, 40);
    F->SetHeight(40);
    // A positive height sizes the cell, so the em is made smaller, below 40, to fit ascent and
    // descent into 40 pixels within a pixel.
    EXPECT_NEAR(F->Metrics().Height(), 40, 1);
    EXPECT_LT(F->EmPixels(), 40);
    // Heights from data are bounded before anything is laid out.
    F->SetHeight(-2000000000);
    // A height of about two billion is clamped to an em of at most 4096 pixels, whatever was
    // asked.
    EXPECT_LE(F->EmPixels(), 4096);
}

TEST(Text, ExtentMatchesImageMagickWithTheSameFace)
{
    // Without the external tool or the exact face file the widths can't be compared, so the test
    // skips.
    if (!Testing::HaveTool("convert") || ::access(LiberationSans, R_OK) != 0)
        GTEST_SKIP() << "ImageMagick or Liberation Sans missing";
    TOwnedPtr<TBitmap> Bmp(WhiteBitmap(10, 10));
    TCanvas* C = TextCanvas(Bmp.get(), u"Arial");
    for (Integer Px : { 12, 20, 33 }) {
        C->Font()->SetHeight(-Px);
        for (const char* Text : { "Hello, World", "Quorvale wallpaper calendar", "iiii WWWW" }) {
            // At a density of 72 one point is one pixel, so a point size of Px matches an em of Px
            // pixels. The "%w" format with "info:" prints only the label's width in pixels.
            const Testing::TToolResult R = Testing::RunTool({ "convert", "-density", "72", "-font", LiberationSans,
                "-pointsize", std::to_string(Px), std::string("label:") + Text, "-format", "%w", "info:" });
            ASSERT_EQ(R.ExitCode, 0);
            // Widths may differ by one pixel from rounding, across three sizes and three texts
            // including narrow and wide letters.
            EXPECT_NEAR(C->TextWidth(UTF8ToString(Text)), std::stoi(R.Output), 1) << Text << " at " << Px;
        }
    }
}

TEST(Text, AlignmentsAndLayoutsPlaceTheInk)
{
    const String Text = u"Aligned text";
    // The ink of the text with its cell at (0, 0). Each case expects this same ink moved by where
    // its cell should land.
    const TRect Ink0 = InkOfTextOut(Text);
    TOwnedPtr<TBitmap> Probe(WhiteBitmap(1, 1));
    // A 1 x 1 canvas is enough to measure the extent, since nothing is drawn on it.
    TCanvas* P = TextCanvas(Probe.get());
    const TSize Extent = P->TextExtent(Text);
    // R is 360 x 100, so centring a text 100 pixels wide puts its cell at X = 20 + (360 - 100) / 2
    // = 150.
    const TRect R = Rect(20, 10, 380, 110);
    const struct {
        Cardinal Format;
        Integer X, Y; // where the cell's top-left should land
    } Cases[] = {
        { DT_SINGLELINE | DT_LEFT | DT_TOP, R.Left, R.Top },
        { DT_SINGLELINE | DT_CENTER | DT_TOP, R.Left + (R.Width() - Extent.cx) / 2, R.Top },
        { DT_SINGLELINE | DT_RIGHT | DT_TOP, R.Right - Extent.cx, R.Top },
        { DT_SINGLELINE | DT_LEFT | DT_VCENTER, R.Left, R.Top + (R.Height() - Extent.cy) / 2 },
        { DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, R.Right - Extent.cx, R.Bottom - Extent.cy },
        { DT_SINGLELINE | DT_CENTER | DT_VCENTER, R.Left + (R.Width() - Extent.cx) / 2,
            R.Top + (R.Height() - Extent.cy) / 2 },
    };
    for (const auto& C : Cases) {
        TOwnedPtr<TBitmap> Bmp(WhiteBitmap(400, 120));
        // DrawText gets a copy for each case, so every case starts from the same R.
        TRect Box = R;
        TextCanvas(Bmp.get())->DrawText(Text, Box, C.Format | DT_NOPREFIX);
        // A failure prints the format flags, which identify the case.
        EXPECT_TRUE(SameBox(InkBox(Bmp.get(), clWhite), Shifted(Ink0, C.X, C.Y))) << "format " << C.Format;
    }
}

TEST(Text, WordBreakLinesMatchTheCalculatedRectangle)
{
    // The text is long enough to need several lines at each tested width.
    const String Text = u"The quick brown fox jumps over the lazy dog and keeps running through the field until night";
    for (Integer Width : { 120, 200, 333 }) {
        TOwnedPtr<TBitmap> Bmp(WhiteBitmap(Width + 20, 400));
        TCanvas* C = TextCanvas(Bmp.get());
        // A rectangle of zero height: DT_CALCRECT is expected to grow it to the text's height and
        // to return that height too.
        TRect Calc = Rect(10, 0, 10 + Width, 0);
        const Integer Height = C->DrawText(Text, Calc, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
        // DrawText with DT_CALCRECT only measures, so the bitmap must stay white.
        EXPECT_EQ(InkBox(Bmp.get(), clWhite), TRect {}) << "DT_CALCRECT draws nothing";
        EXPECT_EQ(Calc.Height(), Height);
        EXPECT_LE(Calc.Right, 10 + Width);
        const Integer LineHeight = C->TextHeight(u"W");
        // The measured height must be a whole number of lines of TextHeight("W"); the line counts
        // below depend on that.
        ASSERT_EQ(Height % LineHeight, 0);

        TRect R = Rect(10, 0, 10 + Width, 400);
        C->DrawText(Text, R, DT_WORDBREAK | DT_NOPREFIX);
        // One entry per line cell that holds ink. With word breaks every line has ink, so the
        // count must equal the computed lines: with LineHeight 23 and Height 161, seven lines with
        // indices 0 to 6.
        const std::set<Integer> Lines = InkLines(Bmp.get(), clWhite, LineHeight);
        EXPECT_EQ(Integer(Lines.size()), Height / LineHeight) << "width " << Width;
        // The last line with ink must be the last computed one, so drawing wraps exactly as
        // DT_CALCRECT measured.
        EXPECT_EQ(*Lines.rbegin(), Height / LineHeight - 1);
        EXPECT_GE(Height / LineHeight, 3);
        // The ink must stay within the measured rectangle, so lines are not wider or lower than
        // DT_CALCRECT said.
        EXPECT_TRUE(Inside(InkBox(Bmp.get(), clWhite), Rect(10, 0, 10 + Width, Height)));
    }
    // Without DT_WORDBREAK only line breaks start lines; DT_EXTERNALLEADING
    // adds the face's leading to each.
    TOwnedPtr<TBitmap> Bmp(WhiteBitmap(10, 10));
    TCanvas* C = TextCanvas(Bmp.get());
    TRect R = Rect(0, 0, 50, 0);
    // CR LF counts as one break, as do LF and CR alone, so the four words make four lines, not
    // five.
    EXPECT_EQ(C->DrawText(u"one\r\ntwo\nthree\rfour", R, DT_CALCRECT | DT_NOPREFIX), 4 * C->TextHeight(u"W"));
    R = Rect(0, 0, 50, 0);
    // Each of the two lines is one text height plus the font's external leading.
    EXPECT_EQ(C->DrawText(u"one\ntwo", R, DT_CALCRECT | DT_EXTERNALLEADING | DT_NOPREFIX),
        2 * (C->TextHeight(u"W") + C->Font()->Metrics().ExternalLeading));
}

TEST(Text, EllipsesStayInsideTheRectangle)
{
    // A long Windows path that ellipses must shorten to fit 240 pixels.
    const String Long = u"C:\\Users\\Someone\\Pictures\\Holidays in the mountains\\summer-evening.jpg";
    // R is 240 x 30 with its top at 10, the same row at which EndsWith draws its reference text,
    // so the rows of both bitmaps line up.
    const TRect R = Rect(10, 10, 250, 40);
    // Whether the last columns of ink in Bmp are Kept's own glyphs.
    auto EndsWith = [](TBitmap* Bmp, const String& Kept) {
        // Ink.Right marks where the shortened text ends. The reference name's ink is compared
        // column by column against the columns just before it.
        const TRect Ink = InkBox(Bmp, clWhite);
        TOwnedPtr<TBitmap> Name(WhiteBitmap(600, 50));
        TCanvas* N = TextCanvas(Name.get());
        // Both sides are drawn non-antialiased, so each pixel is either the text colour or white
        // and an exact comparison is meaningful.
        N->Font()->SetQuality(fqNonAntialiased);
        N->TextOut(0, 10, Kept);
        const TRect NameInk = InkBox(Name.get(), clWhite);
        Integer Differ = 0;
        for (Integer Y = NameInk.Top; Y < NameInk.Bottom; ++Y)
            for (Integer X = 0; X < NameInk.Width(); ++X)
                Differ += Name->Pixel(NameInk.Left + X, Y) != Bmp->Pixel(Ink.Right - NameInk.Width() + X, Y);
        return Differ == 0;
    };
    auto Draw = [&](const String& Text, Cardinal Kind) {
        TOwnedPtr<TBitmap> Bmp = WhiteBitmap(600, 50);
        TRect Box = R;
        TCanvas* C = TextCanvas(Bmp.get());
        C->Font()->SetQuality(fqNonAntialiased);
        // DT_NOCLIP lets text that an ellipsis failed to shorten show outside R, where the Inside
        // check below catches it.
        C->DrawText(Text, Box, Kind | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        return Bmp;
    };
    for (Cardinal Kind : { DT_END_ELLIPSIS, DT_WORD_ELLIPSIS, DT_PATH_ELLIPSIS }) {
        TOwnedPtr<TBitmap> Bmp = Draw(Long, Kind);
        const TRect Ink = InkBox(Bmp.get(), clWhite);
        EXPECT_TRUE(Inside(Ink, R)) << "kind " << Kind;
        // More than three quarters of R's width (180 of 240 pixels) must hold ink, so the text is
        // shortened to fit and not cut far short.
        EXPECT_GT(Ink.Width(), R.Width() * 3 / 4) << "kind " << Kind;
        // The file name is kept whole at the end.
        if (Kind == DT_PATH_ELLIPSIS)
            EXPECT_TRUE(EndsWith(Bmp.get(), u"summer-evening.jpg"));
    }
    // A folder's path, ending in a separator, keeps the folder's own name.
    for (const String Sep : { u"/", u"\\" }) {
        String Folder = u"/home/someone/Pictures/Holidays in the mountains of the north/restored-photos/";
        // The same folder path is tried with forward slashes and with backslashes, by replacing
        // each '/' with Sep's first character.
        std::replace(Folder.begin(), Folder.end(), u'/', Sep[0]);
        TOwnedPtr<TBitmap> Bmp = Draw(Folder, DT_PATH_ELLIPSIS);
        EXPECT_TRUE(Inside(InkBox(Bmp.get(), clWhite), R));
        // The trailing separator counts as part of the folder's name, so the kept end is the
        // separator, the name and the separator.
        EXPECT_TRUE(EndsWith(Bmp.get(), Sep + u"restored-photos" + Sep)) << StringToUTF8(Folder);
    }
    // A folder whose own name is wider than the rectangle (under the root
    // too) is shortened inside that name: its end stays in view.
    for (const String Folder :
        { u"/home/someone/photos restored from the card of the summer holidays in the mountains-2024/",
            u"/photos restored from the card of the summer holidays in the mountains-2024/" }) {
        // Here the last folder's name alone is wider than R, so the ellipsis has to fall inside it
        // while its end stays in view.
        TOwnedPtr<TBitmap> Bmp = Draw(Folder, DT_PATH_ELLIPSIS);
        const TRect Ink = InkBox(Bmp.get(), clWhite);
        EXPECT_TRUE(Inside(Ink, R)) << StringToUTF8(Folder);
        EXPECT_GT(Ink.Width(), R.Width() * 3 / 4) << StringToUTF8(Folder);
        EXPECT_TRUE(EndsWith(Bmp.get(), u"tains-2024/")) << StringToUTF8(Folder);
    }
    // A text that fits is left alone.
    TOwnedPtr<TBitmap> A(WhiteBitmap(300, 40)), B(WhiteBitmap(300, 40));
    // Two equal rectangles, one for each drawing, because DrawText gets each rectangle by
    // reference.
    TRect RA = Rect(0, 0, 300, 40), RB = RA;
    TextCanvas(A.get())->DrawText(u"short.jpg", RA, DT_SINGLELINE | DT_END_ELLIPSIS);
    TextCanvas(B.get())->DrawText(u"short.jpg", RB, DT_SINGLELINE);
    // With enough room, DT_END_ELLIPSIS must leave the text as it would be drawn without it.
    EXPECT_EQ(InkBox(A.get(), clWhite), InkBox(B.get(), clWhite));
}

TEST(Text, RightToLeftScripts)
{
    const struct {
        const char* Name;
        String Text;
    } Cases[] = {
        { "Hebrew", S("שלום עולם") },
        { "Arabic", S("مرحبا بالعالم") },
    };
    // Each script is drawn right-aligned with right-to-left reading. Its ink must stay in R, end
    // within 3 pixels of R's right edge and span within 4 pixels of the measured extent.
    for (const auto& C : Cases) {
        TOwnedPtr<TBitmap> Bmp(WhiteBitmap(300, 50));
        TRect R = Rect(10, 5, 290, 45);
        TCanvas* Canvas = TextCanvas(Bmp.get());
        const TSize Extent = Canvas->TextExtent(C.Text);
        Canvas->DrawText(C.Text, R, DT_SINGLELINE | DT_RIGHT | DT_VCENTER | DT_RTLREADING | DT_NOPREFIX);
        const TRect Ink = InkBox(Bmp.get(), clWhite);
        EXPECT_TRUE(Inside(Ink, R)) << C.Name;
        EXPECT_NEAR(Ink.Right, R.Right, 3) << C.Name;
        EXPECT_NEAR(Ink.Width(), Extent.cx, 4) << C.Name;
    }
    // Reading order: in a right-to-left paragraph the Latin word that
    // starts the text stands at the right.
    TOwnedPtr<TBitmap> Ltr(WhiteBitmap(300, 40)), Rtl(WhiteBitmap(300, 40));
    // A Latin word first, then a Hebrew word: the left-to-right paragraph puts the Latin word at
    // the left, the right-to-left one at the right.
    const String Mixed = S("WWWW שלום");
    TRect R1 = Rect(0, 0, 300, 40), R2 = R1;
    TextCanvas(Ltr.get())->DrawText(Mixed, R1, DT_SINGLELINE | DT_NOPREFIX);
    TextCanvas(Rtl.get())->DrawText(Mixed, R2, DT_SINGLELINE | DT_NOPREFIX | DT_RTLREADING);
    // Where the ink of "WWWW" falls when its cell is at (0, 0), the place the left-to-right line
    // should draw it.
    const TRect W = InkOfTextOut(u"WWWW");
    // Counts every non-white pixel in the columns from X1 up to X2, over the full height of the
    // bitmap.
    auto DarkColumns = [](TBitmap* B, Integer X1, Integer X2) {
        Integer N = 0;
        for (Integer X = X1; X < X2; ++X)
            for (Integer Y = 0; Y < B->Height(); ++Y)
                N += B->Pixel(X, Y) != clWhite;
        return N;
    };
    // The right edge of the right-to-left line's ink, where its Latin run should end.
    const Integer InkL = InkBox(Rtl.get(), clWhite).Right;
    // In the left-to-right line the W run is drawn in its own columns at the left.
    EXPECT_GT(DarkColumns(Ltr.get(), W.Left, W.Right), 0);
    // The W run of the RTL line sits at the right end of its ink.
    TOwnedPtr<TBitmap> Only(WhiteBitmap(300, 40));
    TRect R3 = R1;
    TextCanvas(Only.get())->DrawText(u"WWWW", R3, DT_SINGLELINE | DT_NOPREFIX);
    Integer Differ = 0;
    for (Integer Y = 0; Y < 40; ++Y)
        for (Integer X = 0; X < W.Width(); ++X)
            Differ += Only->Pixel(W.Left + X, Y) != Rtl->Pixel(InkL - W.Width() + X, Y);
    // Up to four pixels may differ, which allows small differences in how the run lands in the
    // mixed line.
    EXPECT_LE(Differ, 4);
}

TEST(Text, NonAntialiasedTextHasOnlyItsColour)
{
    // A pure primary and a mixed colour, each drawn with and without antialiasing.
    for (TColor Color : { clRed, TColor(RGB(20, 90, 200)) }) {
        for (TFontQuality Q : { fqNonAntialiased, fqAntialiased }) {
            TOwnedPtr<TBitmap> Bmp(WhiteBitmap(300, 40));
            TCanvas* C = TextCanvas(Bmp.get());
            C->Font()->SetColor(Color);
            C->Font()->SetQuality(Q);
            C->TextOut(5, 5, u"Sharp edges: Wgy@&%");
            std::set<TColor> Seen;
            for (Integer Y = 0; Y < 40; ++Y)
                for (Integer X = 0; X < 300; ++X)
                    Seen.insert(Bmp->Pixel(X, Y));
            // Non-antialiased text may leave only white and the text colour. Antialiased edges
            // must blend into more than four distinct colours.
            if (Q == fqNonAntialiased)
                EXPECT_EQ(Seen, (std::set<TColor> { clWhite, Color }));
            else
                EXPECT_GT(Seen.size(), 4u);
        }
    }
}

namespace {

// The coverage cairo alone gives Text in Font's layout with its cell at
// (X, Y), on an 8-bit mask of W x H drawn with Operator (OVER, cairo's
// own, or ADD): a byte a pixel, Stride W.
std::vector<Byte> CairoCoverage(const TFont* Font, const String& Text, Integer X, Integer Y, Integer W, Integer H,
    cairo_operator_t Operator)
{
    // An 8-bit alpha surface: one coverage byte a pixel, with rows possibly padded past W.
    cairo_surface_t* Mask = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H);
    {
        // Pango objects are made and used only while the font system's lock is held, as in
        // LanguageNamesOfEveryScriptHaveGlyphs.
        std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
        PangoContext* Context = FontSystem::NewContext(Font->Quality());
        PangoLayout* Layout = FontSystem::NewLayout(Context, Font, StringToUTF8(Text));
        cairo_t* Cr = cairo_create(Mask);
        cairo_set_operator(Cr, Operator);
        cairo_set_antialias(Cr, FontSystem::Antialias(Font->Quality()));
        // The layout is drawn from its top, so moving to Y + Ascent minus the layout's baseline
        // puts its baseline at Y + Ascent, where the cell's baseline is. For example, Y 40, Ascent
        // 36 and a baseline of 37.0 pixels give 39. The baseline comes in Pango units, hence the
        // division by PANGO_SCALE.
        cairo_move_to(Cr, X,
            double(Y + Font->Metrics().Ascent) - double(pango_layout_get_baseline(Layout)) / PANGO_SCALE);
        pango_cairo_show_layout(Cr, Layout);
        cairo_destroy(Cr);
        g_object_unref(Layout);
        g_object_unref(Context);
    }
    // The surface is flushed so the drawing is in its data before the bytes are read.
    cairo_surface_flush(Mask);
    const Byte* Data = cairo_image_surface_get_data(Mask);
    // A row's stride may exceed W, so the rows are copied one by one into a vector packed at W
    // bytes a row.
    const int Stride = cairo_image_surface_get_stride(Mask);
    std::vector<Byte> Out(size_t(W) * size_t(H));
    for (Integer PY = 0; PY < H; ++PY)
        std::copy_n(Data + PY * Stride, W, Out.begin() + PY * W);
    cairo_surface_destroy(Mask);
    return Out;
}

} // namespace

// TextOut blends only what lies inside its text's ink, not its whole cell,
// sixteen pixels at a time where it can: every pixel cairo gives ink,
// overhangs of italics and accents above the cell included, is blended
// into the picture under it as (cover x colour + (255 - cover) x pixel +
// 127) / 255, and no other pixel changes. Glyphs are drawn into their
// mask with ADD (cairo's own is OVER, much slower onto a mask): where they
// overlap (italics, kerned pairs, marks on their letters) their coverage
// stays within a level of OVER's; lines (underline, strike-out) are laid
// over the glyphs they cross, as before.
TEST(Text, TextOutBlendsAllItsInk)
{
    const struct {
        const char16_t* Name;
        TFontStyles Style;
        Integer Height;
        TFontQuality Quality;
        TColor Color;
        const char16_t* Text;
    } Cases[] = {
        { u"Times New Roman", StyleBit(fsItalic), -40, fqAntialiased, clBlack, u"ffj \u0192 \u00C5\u0301" },
        { u"Arial", StyleBit(fsBold) | StyleBit(fsItalic) | StyleBit(fsUnderline), -20, fqAntialiased,
            TColor(RGB(200, 40, 90)), u"Qjy \u00C9\u0323 W, a longer line of text" },
        { u"DejaVu Serif", StyleBit(fsItalic) | StyleBit(fsStrikeOut), -9, fqNonAntialiased, TColor(RGB(0, 120, 255)),
            u"fff gjq" },
        // Kerned pairs, upright and italic.
        { u"Arial", 0, -28, fqAntialiased, clBlack, u"AV To Wa Ty LT P. Yo" },
        { u"DejaVu Serif", StyleBit(fsItalic), -30, fqAntialiased, TColor(RGB(30, 60, 0)), u"AVA Tyre Wolf ffi" },
        // Combining marks stacked on their letters.
        { u"DejaVu Sans", 0, -32, fqAntialiased, clBlack, u"e\u0301\u0323 a\u0308\u0304 n\u0303\u0330 \u1EC7" },
        { u"Arial", 0, -16, fqAntialiased, TColor(RGB(0, 0, 128)), u"Plain words, apart" },
    };
    // The text starts 30 pixels in and 40 down, leaving room for italic overhangs and accents
    // above the cell within the 420 x 140 mask.
    constexpr Integer W = 420, H = 140, X = 30, Y = 40;
    // On 24-bit pixels and on 32-bit ones, whose fourth byte a blend clears
    // under ink and leaves as it was elsewhere.
    for (TPixelFormat Format : { pf24bit, pf32bit })
        for (const auto& Case : Cases) {
            const std::string Name = StringToUTF8(Case.Name) + " " + StringToUTF8(Case.Text) +
                (Format == pf32bit ? " on 32-bit pixels" : "");
            // A background of every shade, so each blend shows.
            TOwnedPtr<TBitmap> Bmp(SolidBitmap(Format, W, H, clWhite));
            const Integer Bpp = Bmp->BytesPerPixel();
            // A fixed seed gives every run and every case the same noise.
            std::uint32_t Seed = 12345;
            for (Integer PY = 0; PY < H; ++PY) {
                Byte* Row = Bmp->ScanLine(PY);
                for (Integer I = 0; I < W * Bpp; ++I) {
                    // Each byte, including the fourth byte of 32-bit pixels, gets the top eight
                    // bits of the next state of this linear congruential step.
                    Seed = Seed * 1664525u + 1013904223u;
                    Row[I] = Byte(Seed >> 24);
                }
            }
            TOwnedPtr<TBitmap> Before(MakeOwned<TBitmap>());
            // A copy of the noise before drawing, which every expected pixel is blended from.
            Before->Assign(Bmp.get());
            TCanvas* C = TextCanvas(Bmp.get(), Case.Name, Case.Height);
            C->Font()->SetStyle(Case.Style);
            C->Font()->SetQuality(Case.Quality);
            C->Font()->SetColor(Case.Color);
            C->TextOut(X, Y, Case.Text);
            // The same layout drawn by cairo alone on a mask with room all round.
            const std::vector<Byte> Added = CairoCoverage(C->Font(), Case.Text, X, Y, W, H, CAIRO_OPERATOR_ADD);
            const std::vector<Byte> Over = CairoCoverage(C->Font(), Case.Text, X, Y, W, H, CAIRO_OPERATOR_OVER);
            Integer Inked = 0, Wrong = 0, Farthest = 0;
            for (Integer PY = 0; PY < H; ++PY)
                for (Integer PX = 0; PX < W; ++PX) {
                    // Over's coverage decides each expected pixel, and pixels it leaves at zero
                    // must keep their old colour.
                    const unsigned Cover = Over[PY * W + PX];
                    Inked += Cover != 0;
                    Farthest = std::max<Integer>(Farthest, std::abs(Integer(Added[PY * W + PX]) - Integer(Cover)));
                    const TColor Under = Before->Pixel(PX, PY);
                    auto Blend = [&](unsigned Ink, unsigned Old) {
                        // Rounds the blend to nearest: cover 128, ink 0 and old 255 give (0 + 255
                        // x 127 + 127) / 255 = 127. Cover 0 gives exactly the old value, and cover
                        // 255 gives exactly the ink.
                        return (Ink * Cover + Old * (255 - Cover) + 127) / 255;
                    };
                    const TColor Want = TColor(RGB(Blend(GetRValue(Case.Color), GetRValue(Under)),
                        Blend(GetGValue(Case.Color), GetGValue(Under)),
                        Blend(GetBValue(Case.Color), GetBValue(Under))));
                    // Each channel of the drawn pixel must equal the expected blend exactly, with
                    // no tolerance.
                    Wrong += Bmp->Pixel(PX, PY) != Want;
                    if (Bpp == 4) {
                        const Byte OldFourth = Before->ScanLine(PY)[PX * 4 + 3];
                        // On 32-bit pixels the fourth byte must be cleared wherever there is
                        // coverage and left as it was everywhere else.
                        Wrong += Bmp->ScanLine(PY)[PX * 4 + 3] != (Cover ? 0 : OldFourth);
                    }
                }
            EXPECT_GT(Inked, 0) << Name;
            EXPECT_EQ(Wrong, 0) << Name;
            // Underlines and strike-outs cross the glyphs, so ADD and OVER can differ by more
            // there. Only faces without lines must stay within one coverage level.
            if (!(Case.Style & (StyleBit(fsUnderline) | StyleBit(fsStrikeOut))))
                EXPECT_LE(Farthest, 1) << Name;
        }
}

TEST(Text, OpaqueBrushClipAndPenPosition)
{
    TOwnedPtr<TBitmap> Bmp(WhiteBitmap(200, 40));
    TCanvas* C = Bmp->Canvas();
    C->Font()->SetName(u"Arial");
    C->Font()->SetHeight(-20);
    // Unlike TextCanvas, the brush style is not set to clear here, so TextOut fills the cell with
    // the brush colour.
    C->Brush()->SetColor(clLime);
    C->TextOut(10, 5, u"Opaque");
    const TSize E = C->TextExtent(u"Opaque");
    // TextOut moves the pen to the end of its cell on the same row: an extent 60 wide puts it at
    // (70, 5).
    EXPECT_EQ(C->PenPos(), Point(10 + E.cx, 5));
    EXPECT_EQ(Bmp->Pixel(10, 5), clLime);
    // The cell's top-left and bottom-right pixels are lime, and the pixel just right of the cell
    // is still white, so the fill covers exactly the cell.
    EXPECT_EQ(Bmp->Pixel(10 + E.cx - 1, 5 + E.cy - 1), clLime);
    EXPECT_EQ(Bmp->Pixel(10 + E.cx, 5), clWhite);

    // The clip rectangle holds text too.
    TOwnedPtr<TBitmap> Clipped(WhiteBitmap(200, 40));
    TCanvas* K = TextCanvas(Clipped.get());
    K->SetClipRect(Rect(30, 0, 60, 40));
    K->TextOut(0, 5, u"WWWWWWWWWW");
    // Ten Ws reach far past the clip rectangle, so all their ink must be confined to x 30 to 60.
    EXPECT_TRUE(Inside(InkBox(Clipped.get(), clWhite), Rect(30, 0, 60, 40)));
}

// The first pixel where two bitmaps of one size differ, or nothing.
::testing::AssertionResult SamePixels(const TBitmap* Got, const TBitmap* Want)
{
    // Scans over Want's size and stops at the first pixel that differs; Got must be at least as
    // large.
    for (Integer Y = 0; Y < Want->Height(); ++Y)
        for (Integer X = 0; X < Want->Width(); ++X)
            if (Got->Pixel(X, Y) != Want->Pixel(X, Y))
                return ::testing::AssertionFailure() << "pixels differ at " << X << "," << Y;
    return ::testing::AssertionSuccess();
}

TEST(Text, GlyphsReachingPastTheCellAreDrawnWhole)
{
    // Italic overhangs, accents above the cell, descenders and marks below
    // it: TextOut draws what DrawText without a clip draws.
    const std::pair<const char*, TFontStyles> Cases[] = {
        { "ffff jjj", StyleBit(fsItalic) },
        { "\xC7\xBA\xC3\x85\xE1\xB8\xA8 \xC3\x91", 0 },
        { "gjpqy\xCC\xA3\xCC\xA4", StyleBit(fsBold) },
        { "underlined", StyleBit(fsUnderline) },
        { "\xD8\xA8\xD9\x90\xD8\xB3\xD9\x92\xD9\x85", 0 },
    };
    for (const auto& [Text, Style] : Cases) {
        TOwnedPtr<TBitmap> Out(WhiteBitmap(300, 60)), Reference(WhiteBitmap(300, 60));
        // Both bitmaps get the same face, size and style. TextCanvas sets them on each bitmap's
        // own canvas, which the calls below fetch again.
        for (TBitmap* B : { Out.get(), Reference.get() }) {
            TCanvas* C = TextCanvas(B, u"DejaVu Serif", -24);
            C->Font()->SetStyle(Style);
        }
        Out->Canvas()->TextOut(20, 15, UTF8ToString(Text));
        TRect R = Rect(20, 15, 280, 45);
        // A single line at the top-left of R puts DrawText's cell at (20, 15), where TextOut's is,
        // and DT_NOCLIP keeps R from cutting what reaches past it.
        Reference->Canvas()->DrawText(UTF8ToString(Text), R, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
        // The output must hold ink, so the comparison below is not between two blank bitmaps.
        EXPECT_FALSE(InkBox(Out.get(), clWhite).IsEmpty()) << Text;
        EXPECT_TRUE(SamePixels(Out.get(), Reference.get())) << Text;
    }
}

TEST(Text, ALabelsKeptLinesDrawWhatTheMaskDraws)
{
    // DrawText blends a plain line from its kept text's coverage; a line
    // with tabs to expand goes through the mask instead. Without a tab in
    // it the two must draw the same pixels, the first time and from what
    // was kept, clipped or not.
    const struct {
        const char16_t* Name;
        TFontStyles Style;
        const char16_t* Text;
        Cardinal Format;
    } Cases[] = {
        { u"Arial", 0, u"Show on the desktop\nHot key: None", 0 },
        { u"DejaVu Serif", StyleBit(fsItalic), u"ffj AVA Wolf, and words to break at the edge", DT_WORDBREAK },
        { u"DejaVu Sans", StyleBit(fsUnderline), u"e\u0301\u0323 a\u0308\u0304 gjy", DT_SINGLELINE | DT_VCENTER },
        { u"Arial", StyleBit(fsBold), u"C:\\Users\\Someone\\Pictures\\summer-evening.jpg",
            DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_NOPREFIX },
        { u"Times New Roman", StyleBit(fsStrikeOut), u"Centred past the box", DT_SINGLELINE | DT_CENTER | DT_NOCLIP },
    };
    // The second round draws the same case again, so a line drawn from what the first round kept
    // is compared too.
    for (const auto& Case : Cases)
        for (int Round = 0; Round < 2; ++Round) {
            TOwnedPtr<TBitmap> Kept(WhiteBitmap(260, 90)), Masked(WhiteBitmap(260, 90));
            for (TBitmap* B : { Kept.get(), Masked.get() }) {
                TCanvas* C = TextCanvas(B, Case.Name, -18);
                C->Font()->SetStyle(Case.Style);
                TRect R = Rect(12, 8, 200, 80);
                // Only the bitmap named Masked gets DT_EXPANDTABS. None of these texts has a tab,
                // so the flag changes the drawing path and nothing else.
                C->DrawText(Case.Text, R, Case.Format | (B == Masked.get() ? DT_EXPANDTABS : 0));
            }
            EXPECT_FALSE(InkBox(Kept.get(), clWhite).IsEmpty()) << StringToUTF8(Case.Text);
            // A failure names both the text and the round, which tells a first drawing from a
            // repeat.
            EXPECT_TRUE(SamePixels(Kept.get(), Masked.get())) << StringToUTF8(Case.Text) << " round " << Round;
        }
}

TEST(Text, TheNextTextOrFontIsDrawnAsAFreshCanvasDrawsIt)
{
    // A canvas keeps the layout of its last text and the coverage drawn
    // from it: whatever changes after it (the place, the clip, the text,
    // the font), the next text draws as on a canvas that never drew.
    const std::pair<const char*, std::function<void(TCanvas*)>> Changes[] = {
        { "same again", [](TCanvas*) {} },
        { "other text", [](TCanvas* C) { C->TextOut(0, 0, u"Gallant"); } },
        { "elsewhere", [](TCanvas* C) { C->TextOut(57, 13, u"Gallop"); } },
        { "cut at the edges", [](TCanvas* C) { C->TextOut(-9, -7, u"Gallop"); } },
        { "clip", [](TCanvas* C) { C->SetClipRect(Rect(14, 8, 40, 17)); } },
        { "height", [](TCanvas* C) { C->Font()->SetHeight(-26); } },
        { "name", [](TCanvas* C) { C->Font()->SetName(u"DejaVu Serif"); } },
        { "bold", [](TCanvas* C) { C->Font()->SetStyle(StyleBit(fsBold)); } },
        { "underline", [](TCanvas* C) { C->Font()->SetStyle(StyleBit(fsUnderline)); } },
        { "strike-out", [](TCanvas* C) { C->Font()->SetStyle(StyleBit(fsStrikeOut)); } },
        { "quality", [](TCanvas* C) { C->Font()->SetQuality(fqNonAntialiased); } },
        { "colour", [](TCanvas* C) { C->Font()->SetColor(clRed); } },
    };
    for (const auto& [Name, Change] : Changes) {
        TOwnedPtr<TBitmap> Kept(WhiteBitmap(200, 40)), Fresh(WhiteBitmap(200, 40));
        TCanvas* K = TextCanvas(Kept.get());
        K->TextOut(10, 5, u"Gallop");
        // The first drawing is wiped so that only pixels from the drawing after the change remain.
        Kept->Fill(clWhite);
        Change(K);
        // Wiped again, since several changes draw texts of their own.
        Kept->Fill(clWhite);
        K->TextOut(10, 5, u"Gallop");
        TCanvas* F = TextCanvas(Fresh.get());
        Change(F);
        // The fresh canvas also clears whatever its change drew, so both bitmaps hold only the
        // final "Gallop".
        Fresh->Fill(clWhite);
        F->TextOut(10, 5, u"Gallop");
        EXPECT_FALSE(InkBox(Kept.get(), clWhite).IsEmpty()) << Name;
        EXPECT_TRUE(SamePixels(Kept.get(), Fresh.get())) << Name;
        // The pen position after the last text must match too, not just the pixels.
        EXPECT_EQ(K->PenPos(), F->PenPos()) << Name;
    }
}

TEST(Text, ATextDrawsAsOnAThreadThatNeverDrewWhateverCameBefore)
{
    // The mask a thread draws its texts into is kept from one text to the
    // next: a small text after larger ones (the kept mask's size, and one
    // too large to keep) must show nothing of them.
    auto Small = [](TBitmap* B, bool Lines) {
        B->Fill(clWhite);
        // A small 13-pixel text, through the word-break path of DrawText or through TextOut.
        TCanvas* C = TextCanvas(B, u"Arial", -13);
        if (Lines) {
            TRect R = Rect(5, 5, 115, 55);
            C->DrawText(u"il\nj", R, DT_WORDBREAK);
        } else
            C->TextOut(7, 6, u"il j");
    };
    for (const bool Lines : { false, true }) {
        TOwnedPtr<TBitmap> Fresh(WhiteBitmap(120, 60));
        // A new thread has never drawn, so this is the reference. The join finishes its drawing
        // before the bitmap is read.
        std::thread([&] { Small(Fresh.get(), Lines); }).join();
        ASSERT_FALSE(InkBox(Fresh.get(), clWhite).IsEmpty());
        // After 48-pixel bold text and after 700-pixel bold text the small text must draw the same
        // as on the fresh thread.
        for (const Integer Height : { -48, -700 }) {
            TOwnedPtr<TBitmap> Large(WhiteBitmap(3000, 900));
            TCanvas* L = TextCanvas(Large.get(), u"Arial", Height);
            L->Font()->SetStyle(StyleBit(fsBold));
            L->TextOut(0, 0, u"WWWWWW");
            TRect R = Rect(0, 0, 3000, 900);
            // A word-broken DrawText in the large size, so the line path runs at that size too,
            // not only TextOut.
            L->DrawText(u"MMMM\nMMMM", R, DT_WORDBREAK);
            TOwnedPtr<TBitmap> After(WhiteBitmap(120, 60));
            Small(After.get(), Lines);
            EXPECT_TRUE(SamePixels(After.get(), Fresh.get())) << Height << (Lines ? " DrawText" : " TextOut");
        }
    }
}

// Texts shaped before are kept by font and text and shared by every
// canvas; what they draw must be what a text shaped anew draws, whatever
// font, size, style or quality comes between, and however full the store.
class ShapedTexts : public ::testing::Test {
protected:
    // The limits in force before each test, restored in TearDown so a test that shrinks them
    // leaves later tests unaffected.
    void SetUp() override { Limits = FontSystem::ShapedTextsUse(); }
    void TearDown() override { FontSystem::SetShapedTextsLimits(Limits.MostEntries, Limits.MostBytes); }

    struct TCase {
        const char16_t* Name;
        Integer Height;
        TFontStyles Style;
        TFontQuality Quality;
        const char16_t* Text;
    };
    // Each case after the first changes one thing, whether size, style, quality or face, and one
    // text is the first one short of its last letter. A kept text must never be matched to the
    // wrong case.
    static constexpr TCase Cases[] = {
        { u"Arial", -16, 0, fqAntialiased, u"pictures of mountains, lakes and " },
        { u"Arial", -16, StyleBit(fsBold), fqAntialiased, u"pictures of mountains, lakes and " },
        { u"Arial", -17, 0, fqAntialiased, u"pictures of mountains, lakes and " },
        { u"Arial", -16, StyleBit(fsItalic), fqAntialiased, u"pictures of mountains, lakes and " },
        { u"Arial", -16, StyleBit(fsUnderline), fqAntialiased, u"pictures of mountains, lakes and " },
        { u"Arial", -16, StyleBit(fsStrikeOut), fqAntialiased, u"pictures of mountains, lakes and " },
        { u"Arial", -16, 0, fqNonAntialiased, u"pictures of mountains, lakes and " },
        { u"DejaVu Serif", -16, 0, fqAntialiased, u"pictures of mountains, lakes and " },
        { u"Times New Roman", -16, StyleBit(fsBold) | StyleBit(fsItalic), fqAntialiased, u"ffj Wg \u00C5\u0301" },
        { u"Arial", -16, 0, fqAntialiased, u"pictures of mountains, lakes an" },
        { u"Arial", -16, 0, fqAntialiased, u"\u0628\u0650\u0633\u0652\u0645 winter" },
    };

    // Every case drawn on one canvas after the other, and each on a canvas
    // of its own: one bitmap each.
    static std::vector<TOwnedPtr<TBitmap>> DrawAll()
    {
        // Two bitmaps per case, in order: the shared canvas's, then the case's own. Index I / 2 is
        // therefore the case.
        std::vector<TOwnedPtr<TBitmap>> Out;
        TOwnedPtr<TBitmap> Shared(WhiteBitmap(400, 30));
        for (const TCase& Case : Cases) {
            // The null pointer marks the pass that draws on a bitmap of its own.
            for (TBitmap* B : { Shared.get(), static_cast<TBitmap*>(nullptr) }) {
                TOwnedPtr<TBitmap> Own;
                if (!B) {
                    Own = WhiteBitmap(400, 30);
                    B = Own.get();
                }
                // The shared bitmap still holds the previous case's text, so it is cleared first.
                B->Fill(clWhite);
                TCanvas* C = TextCanvas(B, Case.Name, Case.Height);
                C->Font()->SetStyle(Case.Style);
                C->Font()->SetQuality(Case.Quality);
                C->TextOut(10, 4, Case.Text);
                TOwnedPtr<TBitmap> Copy(MakeOwned<TBitmap>());
                // A copy is kept because Own is destroyed at the end of the iteration and Shared
                // is drawn over by the next case.
                Copy->Assign(B);
                Out.push_back(std::move(Copy));
            }
        }
        return Out;
    }

    FontSystem::TShapedTextsUse Limits;
};

TEST_F(ShapedTexts, DrawWhatTextsShapedAnewDraw)
{
    // With zero entries and zero bytes nothing is kept, so these drawings are all shaped anew.
    // That is checked on the next line.
    FontSystem::SetShapedTextsLimits(0, 0);
    const std::vector<TOwnedPtr<TBitmap>> Anew = DrawAll();
    EXPECT_EQ(FontSystem::ShapedTextsUse().Entries, 0u);
    // The limits saved in SetUp are put back before the drawings that keep texts.
    FontSystem::SetShapedTextsLimits(Limits.MostEntries, Limits.MostBytes);
    // The first round keeps them, the second draws from what was kept.
    for (int Round = 0; Round < 2; ++Round) {
        const std::vector<TOwnedPtr<TBitmap>> Kept = DrawAll();
        ASSERT_EQ(Kept.size(), Anew.size());
        for (size_t I = 0; I < Kept.size(); ++I) {
            EXPECT_FALSE(InkBox(Kept[I].get(), clWhite).IsEmpty()) << I;
            // The message gives the case (I / 2) and the round, the second of which draws from
            // texts kept in the first.
            EXPECT_TRUE(SamePixels(Kept[I].get(), Anew[I].get())) << "case " << I / 2 << " round " << Round;
        }
    }
    // Every one of the eleven cases differs in font or text, so each must have left an entry of
    // its own.
    EXPECT_GE(FontSystem::ShapedTextsUse().Entries, std::size(Cases));
}

TEST_F(ShapedTexts, StayWithinTheirBounds)
{
    // Few entries, then few bytes: the oldest go, and a text dropped is
    // drawn as before when it comes again.
    const std::pair<size_t, size_t> Bounds[] = { { 8, size_t(1) << 20 }, { 1000, 24000 } };
    for (const auto& [Entries, Bytes] : Bounds) {
        FontSystem::SetShapedTextsLimits(Entries, Bytes);
        TOwnedPtr<TBitmap> First(WhiteBitmap(400, 30)), Again(WhiteBitmap(400, 30));
        TextCanvas(First.get())->TextOut(5, 2, u"text number 0");
        for (int I = 0; I < 200; ++I) {
            TOwnedPtr<TBitmap> B(WhiteBitmap(400, 30));
            // 200 distinct texts, far more than either bound holds, each checked against both
            // bounds as soon as it is drawn.
            TextCanvas(B.get())->TextOut(5, 2, u"text number " + S(std::to_string(I)));
            const FontSystem::TShapedTextsUse Use = FontSystem::ShapedTextsUse();
            ASSERT_LE(Use.Entries, Entries);
            ASSERT_LE(Use.Bytes, Bytes);
        }
        // More than one entry must survive, so evicting the oldest does not empty the store.
        EXPECT_GT(FontSystem::ShapedTextsUse().Entries, 1u);
        // By now "text number 0" is expected to be gone under either bound, so this draws it again
        // and compares it with its first drawing.
        TextCanvas(Again.get())->TextOut(5, 2, u"text number 0");
        EXPECT_TRUE(SamePixels(Again.get(), First.get())) << Entries << " " << Bytes;
        // Fewer bytes than one text takes: dropped as it is kept, drawn
        // all the same.
        FontSystem::SetShapedTextsLimits(Entries, 100);
        TOwnedPtr<TBitmap> Dropped(WhiteBitmap(400, 30));
        TextCanvas(Dropped.get())->TextOut(5, 2, u"text number 0");
        EXPECT_EQ(FontSystem::ShapedTextsUse().Entries, 0u);
        EXPECT_TRUE(SamePixels(Dropped.get(), First.get())) << Entries << " " << Bytes;
    }
    // A text longer than any kept one is drawn all the same and not kept.
    FontSystem::SetShapedTextsLimits(Limits.MostEntries, Limits.MostBytes);
    const size_t Before = FontSystem::ShapedTextsUse().Entries;
    TOwnedPtr<TBitmap> Long(WhiteBitmap(400, 30));
    // 5000 Ws, longer than any kept text: they must still be drawn, yet the number of entries must
    // not change.
    TextCanvas(Long.get())->TextOut(5, 2, String(5000, u'W'));
    EXPECT_FALSE(InkBox(Long.get(), clWhite).IsEmpty());
    EXPECT_EQ(FontSystem::ShapedTextsUse().Entries, Before);
}

TEST(Text, HugeCoordinatesCostNothing)
{
    TOwnedPtr<TBitmap> Bmp(WhiteBitmap(50, 50));
    TCanvas* C = TextCanvas(Bmp.get());
    // Coordinates at the edges of the 32-bit range and a rectangle spanning all of it. The test
    // passes if both calls return.
    C->TextOut(INT32_MAX - 5, INT32_MIN + 5, u"far away");
    TRect R = Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    C->DrawText(u"centred in everything", R, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    SUCCEED();
}

TEST(Text, SheetForAPerson)
{
    TOwnedPtr<TBitmap> Bmp(WhiteBitmap(640, 560));
    TCanvas* C = Bmp->Canvas();
    C->Brush()->SetStyle(bsClear);
    C->Pen()->SetColor(RGB(200, 200, 200));
    Integer Y = 10;
    // The brush is made clear again before each outline, so Rectangle draws only the grey pen
    // around the box.
    auto Box = [&](const TRect& R) {
        C->Brush()->SetStyle(bsClear);
        C->Rectangle(R);
    };
    const struct {
        Cardinal Format;
        const char16_t* Label;
    } Aligns[] = {
        { DT_LEFT | DT_TOP, u"left, top" },
        { DT_CENTER | DT_VCENTER, u"centre, middle" },
        { DT_RIGHT | DT_BOTTOM, u"right, bottom" },
    };
    // A visual sheet saved as a picture: it checks nothing itself, so it is for a person to look
    // at.
    C->Font()->SetName(u"Arial");
    C->Font()->SetHeight(-16);
    for (const auto& A : Aligns) {
        TRect R = Rect(10, Y, 310, Y + 40);
        Box(R);
        C->DrawText(A.Label, R, A.Format | DT_SINGLELINE);
        Y += 48;
    }
    const String Path = u"C:\\Users\\Someone\\Pictures\\Holidays in the mountains\\summer-evening.jpg";
    for (Cardinal Kind : { DT_END_ELLIPSIS, DT_WORD_ELLIPSIS, DT_PATH_ELLIPSIS }) {
        TRect R = Rect(10, Y, 310, Y + 24);
        Box(R);
        C->DrawText(Path, R, Kind | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
        Y += 30;
    }
    TRect Wrap = Rect(330, 10, 630, 200);
    Box(Wrap);
    C->Font()->SetName(u"Times New Roman");
    // The & is not given DT_NOPREFIX here, so the text makes it mark a mnemonic. The tab is
    // expanded by DT_EXPANDTABS.
    C->DrawText(u"Word break: the quick brown fox jumps over the lazy dog, and the &mnemonic is underlined.\ttab", Wrap,
        DT_WORDBREAK | DT_EXPANDTABS);
    C->Font()->SetName(u"Courier New");
    C->TextOut(330, 210, u"Courier New → Liberation Mono");
    C->Font()->SetName(u"Arial");
    for (const String& T : { S("שלום עולם, hello"), S("مرحبا بالعالم") }) {
        TRect R = Rect(330, Y, 630, Y + 30);
        Box(R);
        C->DrawText(T, R, DT_SINGLELINE | DT_RIGHT | DT_VCENTER | DT_RTLREADING);
        Y += 36;
    }
    const struct {
        TFontQuality Q;
        TColor Color;
        const char16_t* Label;
        TFontStyles Style;
    } Qualities[] = {
        { fqAntialiased, clBlack, u"Antialiased black", 0 },
        { fqNonAntialiased, clRed, u"Non-antialiased red", 0 },
        { fqNonAntialiased, clBlue, u"Non-antialiased blue, bold", StyleBit(fsBold) },
        { fqAntialiased, TColor(RGB(0, 120, 0)), u"Italic underlined strike-out",
            StyleBit(fsItalic) | StyleBit(fsUnderline) | StyleBit(fsStrikeOut) },
    };
    // Keeps the quality rows from starting above 260. Here Y is already 10 + 3 x 48 + 3 x 30 + 2 x
    // 36 = 316.
    Y = std::max(Y, 260);
    for (const auto& Q : Qualities) {
        C->Font()->SetQuality(Q.Q);
        C->Font()->SetColor(Q.Color);
        C->Font()->SetStyle(Q.Style);
        C->Font()->SetHeight(-22);
        C->TextOut(10, Y, Q.Label);
        Y += 34;
    }
    C->Font()->SetStyle(0);
    C->Font()->SetColor(clBlack);
    C->Font()->SetHeight(-12);
    C->Brush()->SetColor(RGB(255, 240, 160));
    C->TextOut(10, Y + 4, u"An opaque brush fills the cell (Tahoma → DejaVu Sans, 12 px)");
    SavePicture(Bmp.get(), "text-sheet.png");
}

TEST(Text, MetafilesRecordText)
{
    // The same drawing goes to a bitmap and to a metafile, so replaying the metafile must give the
    // same pixels.
    auto Draw = [](TCanvas* C) {
        C->Font()->SetName(u"Arial");
        C->Font()->SetHeight(-18);
        C->Font()->SetColor(clBlue);
        C->Brush()->SetStyle(bsClear);
        C->TextOut(5, 2, u"Recorded");
        C->Font()->SetStyle(StyleBit(fsBold));
        C->Font()->SetQuality(fqNonAntialiased);
        TRect R = Rect(0, 25, 200, 50);
        C->DrawText(u"right & bold", R, DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
    };
    TOwnedPtr<TBitmap> Direct(WhiteBitmap(200, 50));
    Draw(Direct->Canvas());

    auto Mf = MakeOwned<TMetafile>();
    Mf->SetSize(200, 50);
    {
        // The metafile canvas lives in its own block, and its records are read only after the
        // block ends.
        auto C = MakeOwned<TMetafileCanvas>(Mf.get());
        Draw(C.get());
        EXPECT_GT(C->PenPos().X, 5);
    }
    // One record for the TextOut and one for the DrawText.
    ASSERT_EQ(Mf->Records().size(), 2u);
    auto Data = MakeOwned<TMemoryStream>();
    Mf->SaveToStream(Data.get());
    // Rewound so the load reads from the start of what was just saved.
    Data->SetPosition(0);
    auto Loaded = MakeOwned<TMetafile>();
    Loaded->LoadFromStream(Data.get());
    TOwnedPtr<TBitmap> Replayed(WhiteBitmap(200, 50));
    Loaded->Draw(Replayed.get(), Rect(0, 0, 200, 50));
    // The replay, loaded from the saved bytes, must match the direct drawing pixel for pixel.
    for (Integer Y = 0; Y < 50; ++Y)
        for (Integer X = 0; X < 200; ++X)
            ASSERT_EQ(Replayed->Pixel(X, Y), Direct->Pixel(X, Y)) << X << "," << Y;

    // Twice the frame: twice the text.
    TOwnedPtr<TBitmap> Large(WhiteBitmap(400, 100));
    Loaded->Draw(Large.get(), Rect(0, 0, 400, 100));
    // Played into a frame twice the size, the ink is expected to be about twice as tall, within 4
    // pixels.
    EXPECT_NEAR(InkBox(Large.get(), clWhite).Height(), 2 * InkBox(Direct.get(), clWhite).Height(), 4);

    // A text length past the end is damage, not an allocation.
    const RawBytes Bytes = BytesOf(Data.get());
    // Cut short by one byte, by twenty, and to the first 60 bytes. Each must throw EInvalidGraphic
    // on load.
    for (size_t Cut : { Bytes.size() - 1, Bytes.size() - 20, size_t(60) }) {
        auto Short = StreamOf(Bytes.substr(0, Cut));
        auto M = MakeOwned<TMetafile>();
        EXPECT_THROW(M->LoadFromStream(Short.get()), EInvalidGraphic) << Cut;
    }
}
