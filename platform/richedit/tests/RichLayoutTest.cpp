#include "platform/richedit/tests/RichTestSupport.h"
#include "platform/gdi/FontSystem.h"
#include "platform/gdi/Metafile.h"
#include "platform/richedit/RichLayout.h"
#include <cstring>
#include <functional>

using namespace RichTesting;

namespace {

TRichDocument Paragraphs(Integer Count)
{
    TRichDocument Doc;
    TRichCharFormat F;
    for (Integer I = 0; I < Count; ++I) {
        F.Height = 160 + (I % 5) * 60;
        F.Effects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR | (I % 3 ? 0 : CFE_BOLD);
        Doc.Append(u"Paragraph " + S(std::to_string(I)) + u" holds words enough to wrap onto a second line here.", F);
        if (I + 1 < Count)
            Doc.Append(u"\r", F);
    }
    return Doc;
}

}

TEST(RichLayout, PagesTakeEveryLineOnceAndStopAtTheirBottom)
{
    const TRichDocument Doc = Paragraphs(40);
    const TRect Rect { 100, 200, 100 + 3 * 1440, 200 + 2 * 1440 };
    Integer Next = 0, Pages = 0;
    while (Next < Doc.Length()) {
        const TRichPage Page = FormatRange(Doc, Next, Rect);
        ASSERT_FALSE(Page.Lines.empty()) << "page " << Pages;
        EXPECT_EQ(Page.Lines.front().Start, Next);
        for (size_t I = 0; I < Page.Lines.size(); ++I) {
            const TRichLine& L = Page.Lines[I];
            EXPECT_LT(L.Start, L.End);
            EXPECT_GE(L.Top, Rect.Top);
            EXPECT_LE(L.Top + L.Height, Rect.Bottom);
            if (I > 0) {
                EXPECT_EQ(L.Start, Page.Lines[I - 1].End); // nothing lost or doubled
                EXPECT_GE(L.Top, Page.Lines[I - 1].Top + Page.Lines[I - 1].Height);
            }
            for (const TRichLine::TPiece& P : L.Pieces) {
                EXPECT_GE(P.X, Rect.Left - 1);
                EXPECT_LE(P.X + P.Width, Rect.Right + 20);
            }
        }
        EXPECT_EQ(Page.Bottom, Page.Lines.back().Top + Page.Lines.back().Height);
        EXPECT_EQ(Page.Next, Page.Lines.back().End);
        Next = Page.Next;
        ASSERT_LT(++Pages, 100);
    }
    EXPECT_GT(Pages, 3);
    // A page as wide as the text needs takes it all, each paragraph one line.
    const TRichPage Wide = FormatRange(Doc, 0, TRect { 0, 0, 20 * 1440, 30 * 1440 });
    EXPECT_EQ(Wide.Next, Doc.Length());
    EXPECT_EQ(Wide.Lines.size(), Doc.Paras().size());
}

TEST(RichLayout, EdgesOfARange)
{
    const TRect Page { 0, 0, 4 * 1440, 1000 };
    TRichDocument Empty;
    const TRichPage None = FormatRange(Empty, 0, Page);
    EXPECT_TRUE(None.Lines.empty());
    EXPECT_EQ(None.Next, 0);
    EXPECT_EQ(None.Bottom, 0);

    // A line taller than the page: nothing fits, unless the pass must take
    // a line (a printer's), which then takes it cut.
    TRichDocument Tall;
    TRichCharFormat Big;
    Big.Height = 200 * 20;
    Tall.Append(u"T\rsmall", Big);
    EXPECT_EQ(FormatRange(Tall, 0, Page).Next, 0);
    const TRichPage Taken = FormatRange(Tall, 0, Page, true);
    ASSERT_EQ(Taken.Lines.size(), 1u);
    EXPECT_EQ(Taken.Next, 2);

    // Alignment, indents and tab stops place the pieces.
    TRichDocument Doc;
    Doc.Append(u"left\rright\rcentre\rindented\ra\tb", TRichCharFormat());
    TRichParaFormat P;
    P.Alignment = PFA_RIGHT;
    Doc.SetParaFormat(5, 5, P, PFM_ALIGNMENT);
    P.Alignment = PFA_CENTER;
    Doc.SetParaFormat(11, 11, P, PFM_ALIGNMENT);
    P.StartIndent = 1440;
    Doc.SetParaFormat(18, 18, P, PFM_STARTINDENT);
    P.TabCount = 1;
    P.Tabs[0] = 2000;
    Doc.SetParaFormat(27, 27, P, PFM_TABSTOPS);
    const TRichPage Laid = FormatRange(Doc, 0, TRect { 100, 0, 100 + 4 * 1440, 5000 });
    ASSERT_EQ(Laid.Lines.size(), 5u);
    const auto& L = Laid.Lines;
    EXPECT_NEAR(L[0].Pieces[0].X, 100, 2);
    EXPECT_NEAR(L[1].Pieces[0].X + L[1].Pieces[0].Width, 100 + 4 * 1440, 20);
    EXPECT_NEAR(L[2].Pieces[0].X + L[2].Pieces[0].Width / 2, 100 + 2 * 1440, 20);
    EXPECT_NEAR(L[3].Pieces[0].X, 100 + 1440, 2);
    ASSERT_EQ(L[4].Pieces.size(), 3u); // "a", the tab, "b"
    EXPECT_NEAR(L[4].Pieces[2].X, 100 + 2000, 2);

    // Stops and widths beyond what pango's int units carry are held at
    // that edge, not wrapped round: a tab at the largest position a stop
    // holds lies past the page, so what follows it goes to the next line;
    // a page 2^30 twips wide takes a short paragraph on one line.
    TRichDocument Far;
    Far.Append(u"a\tb\ra b c", TRichCharFormat());
    P.TabCount = 2;
    P.Tabs[0] = 0xFFFFFF;
    P.Tabs[1] = 0x3FFFFFF;
    Far.SetParaFormat(0, 0, P, PFM_TABSTOPS);
    const TRichPage Narrow = FormatRange(Far, 0, TRect { 0, 0, 4 * 1440, 5000 });
    ASSERT_EQ(Narrow.Lines.size(), 3u);
    EXPECT_EQ(Narrow.Lines[1].Start, 2);
    EXPECT_EQ(Narrow.Lines[1].Pieces.front().X, 0);
    const TRichPage Wide = FormatRange(Far, 0, TRect { 0, 0, 1 << 30, 5000 });
    ASSERT_FALSE(Wide.Lines.empty());
    EXPECT_EQ(Wide.Lines.back().Start, 4);
    EXPECT_EQ(Wide.Next, Far.Length());
}

// A window's bitmap and a metafile replayed share one drawing path: the
// same page gives the same pixels both ways.
TEST(RichLayout, AMetafileReplaysTheBitmapsPixels)
{
    TRichDocument Doc = Paragraphs(6);
    TRichCharFormat Red;
    Red.TextColor = 0x0000FF;
    Red.Effects = CFE_UNDERLINE | CFE_AUTOBACKCOLOR;
    Doc.SetCharFormat(10, 30, Red, CFM_COLOR | CFM_UNDERLINE);
    TRichParaFormat Bullet;
    Bullet.Numbering = PFN_BULLET;
    Bullet.StartIndent = 360;
    Doc.SetParaFormat(Doc.Paras()[2].Start, Doc.Paras()[2].Start, Bullet, PFM_NUMBERING | PFM_STARTINDENT);
    const TRichPage Page = FormatRange(Doc, 0, TRect { 150, 150, 3 * 1440, 4 * 1440 });
    const Integer W = 3 * 96, H = TwipsToPixels(Page.Bottom + 150, 96);

    auto Blank = [&] {
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        Bmp->SetPixelFormat(pf24bit);
        Bmp->SetSize(W, H);
        Bmp->Canvas()->Brush()->SetColor(clWhite);
        Bmp->Canvas()->FillRect(Rect(0, 0, W, H));
        return Bmp;
    };
    TOwnedPtr<TBitmap> Direct = Blank();
    DrawRange(Direct->Canvas(), Doc, Page, 96, 96);
    TOwnedPtr<TMetafile> Mf(MakeOwned<TMetafile>());
    Mf->SetSize(W, H);
    {
        TOwnedPtr<TMetafileCanvas> C(New<TMetafileCanvas>(Mf.get()));
        DrawRange(C.get(), Doc, Page, 96, 96);
    }
    TOwnedPtr<TBitmap> Replayed = Blank();
    Mf->Draw(Replayed.get(), Rect(0, 0, W, H));
    SaveRendering(Direct.get(), "richedit-layout-96.png");
    EXPECT_GT(CountNear(Direct.get(), 255, 0, 0, 60), 20);
    Integer Differ = 0;
    for (Integer Y = 0; Y < H; ++Y)
        Differ += std::memcmp(Direct->ScanLine(Y), Replayed->ScanLine(Y), size_t(W) * 3) != 0;
    EXPECT_EQ(Differ, 0);
}

// At 96 dpi the device font is a whole pixel size, a little narrower than
// the layout's: the words of a run go out as one text, with the font's own
// gaps, not each at its layout place (which made the gaps uneven).
TEST(RichLayout, TheWordsOfARunAreDrawnAsOneText)
{
    TRichDocument Doc;
    TRichCharFormat F;
    F.Height = 190; // 9.5 points: 12.67 pixels at 96 dpi
    Doc.Append(u"Recovering photos from a card is easy with the wizard", F);
    const TRichPage Page = FormatRange(Doc, 0, TRect { 0, 0, 8 * 1440, 1440 });
    ASSERT_EQ(Page.Lines.size(), 1u);
    const TRichLine& L = Page.Lines[0];
    ASSERT_GT(L.Pieces.size(), 5u); // the words, for the caret
    const Integer W = 8 * 96, H = 40;
    auto Blank = [&] {
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        Bmp->SetPixelFormat(pf24bit);
        Bmp->SetSize(W, H);
        Bmp->Canvas()->Brush()->SetColor(clWhite);
        Bmp->Canvas()->FillRect(Rect(0, 0, W, H));
        return Bmp;
    };
    TOwnedPtr<TBitmap> Drawn = Blank();
    DrawRange(Drawn->Canvas(), Doc, Page, 96, 96);
    SaveRendering(Drawn.get(), "richedit-run-96.png");
    // The same text in the same font, once, where the line starts.
    TOwnedPtr<TBitmap> Once = Blank();
    TCanvas* C = Once->Canvas();
    C->Font()->SetName(F.FaceName);
    C->Font()->SetHeight(-(F.Height * 96 / 1440));
    C->Font()->SetColor(clBlack);
    C->Font()->SetQuality(fqAntialiased);
    C->Brush()->SetStyle(bsClear);
    C->TextOut(TwipsToPixels(L.Pieces[0].X, 96), TwipsToPixels(L.Top + L.Ascent, 96) - C->Font()->Metrics().Ascent,
        Doc.Text().substr(size_t(L.Start), size_t(L.End - L.Start)));
    Integer Differ = 0;
    for (Integer Y = 0; Y < H; ++Y)
        Differ += std::memcmp(Drawn->ScanLine(Y), Once->ScanLine(Y), size_t(W) * 3) != 0;
    EXPECT_EQ(Differ, 0);
}

namespace {

// The lines pango makes of Utf8 in Width twips at 12 points of Arial, laid
// out at 96 dots per inch, where no width comes near the end of its range.
int ReferenceLines(const std::string& Utf8, Integer Width)
{
    std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
    PangoContext* Context = pango_font_map_create_context(FontSystem::FontMap());
    cairo_font_options_t* Options = cairo_font_options_create();
    cairo_font_options_set_hint_style(Options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(Options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(Context, Options);
    cairo_font_options_destroy(Options);
    pango_cairo_context_set_resolution(Context, 96);
    PangoLayout* Layout = pango_layout_new(Context);
    pango_layout_set_text(Layout, Utf8.data(), int(Utf8.size()));
    pango_layout_set_width(Layout, int(Int64(Width) * 96 * PANGO_SCALE / 1440));
    pango_layout_set_wrap(Layout, PANGO_WRAP_WORD_CHAR);
    PangoFontDescription* D = pango_font_description_from_string("Arial 12");
    pango_layout_set_font_description(Layout, D);
    pango_font_description_free(D);
    const int Lines = pango_layout_get_line_count(Layout);
    g_object_unref(Layout);
    g_object_unref(Context);
    return Lines;
}

}

TEST(RichLayout, AParagraphOfAnyLengthWrapsWhole)
{
    static const char* const Words[] = { "a", "paragraph", "of", "words", "wrapping", "at", "every", "width", "x" };
    std::string Utf8;
    for (size_t I = 0; Utf8.size() < 100000; ++I)
        Utf8 += std::string(Words[I % 9]) + " ";
    Utf8.resize(100000);
    TRichDocument Doc;
    TRichCharFormat Arial12;
    Arial12.FaceName = u"Arial";
    Arial12.Height = 240;
    Doc.Append(S(Utf8), Arial12);
    const Integer Width = 6 * 1440;
    const int Expected = ReferenceLines(Utf8, Width);
    ASSERT_GT(Expected, 500);

    // Laid out at once and page by page: the same lines, each once.
    const Testing::TBoundedRun Run = Testing::RunBounded(
        [&] {
            const TRichPage Whole = FormatRange(Doc, 0, Rect(0, 0, Width, 1 << 30));
            std::string Out = std::to_string(Whole.Lines.size()) + (Whole.Next == Doc.Length() ? " all" : " cut");
            size_t Lines = 0;
            Integer Next = 0;
            for (int Pages = 0; Next < Doc.Length() && Pages < 1000; ++Pages) {
                const TRichPage Page = FormatRange(Doc, Next, Rect(0, 0, Width, 10 * 1440), true);
                for (const TRichLine& L : Page.Lines) {
                    if (L.Start != Next || L.End <= L.Start)
                        return Out + ", a page broke at " + std::to_string(L.Start);
                    if (L.Start != Whole.Lines[Lines].Start || L.End != Whole.Lines[Lines].End)
                        return Out + ", line " + std::to_string(Lines) + " differs";
                    Next = L.End;
                    ++Lines;
                }
            }
            return Out + ", pages " + std::to_string(Lines);
        },
        1024);
    Testing::PrintBoundedRun("a paragraph of 100000 characters", 100000, Run);
    ASSERT_TRUE(Run.Exited);
    EXPECT_EQ(Run.Result, std::to_string(Expected) + " all, pages " + std::to_string(Expected));
    // The address sanitizer's quarantine keeps what was freed; the
    // optimised pass holds the bound.
    if (!Testing::SanitizedBuild)
        EXPECT_LT(Run.PeakKiB, 64 * 1024);
}

// A page of many pictures holds one decoded picture at a time, however
// many it draws.
TEST(RichLayout, APageOfManyPicturesDrawsThemOneByOne)
{
    auto Objects = [](const RawBytes& Png, Integer Pixels, Integer Twips, Integer Count) {
        TRichObject O;
        O.Picture.Format = rpfPng;
        O.Picture.Data = Png;
        O.Picture.Width = O.Picture.Height = Pixels;
        O.Picture.GoalWidth = O.Picture.GoalHeight = Twips;
        return std::vector<TRichObject>(size_t(Count), O);
    };
    TRichDocument Doc;
    Doc.Append(String(48, ObjectMark), TRichCharFormat(), Objects(SolidPng(1000, 1000, "red"), 1000, 1440, 48));
    Doc.Append(String(40000, ObjectMark), TRichCharFormat(), Objects(SolidPng(2, 2, "blue"), 2, 15, 40000));
    const TRichPage Page = FormatRange(Doc, 0, Rect(0, 0, 6 * 1440, 12 * 1440));
    ASSERT_EQ(Page.Next, Doc.Length());
    const Integer W = 6 * 96, H = 12 * 96;
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetPixelFormat(pf24bit);
    Bmp->SetSize(W, H);
    Bmp->Canvas()->Brush()->SetColor(clWhite);
    Bmp->Canvas()->FillRect(Rect(0, 0, W, H));
    // Each big picture decodes to 4 MB: kept all at once they took 200.
    const Testing::TBoundedRun Run = Testing::RunBounded(
        [&] {
            DrawRange(Bmp->Canvas(), Doc, Page, 96, 96);
            return std::to_string(CountNear(Bmp.get(), 255, 0, 0, 10) / 1000) + "k red, " +
                std::to_string(CountNear(Bmp.get(), 0, 0, 255, 10) / 1000) + "k blue";
        },
        1024);
    Testing::PrintBoundedRun("48 large and 40000 small pictures", Int64(Doc.Objects().size()), Run);
    ASSERT_TRUE(Run.Exited);
    EXPECT_EQ(Run.Result, "442k red, 40k blue");
    // The address sanitizer's quarantine keeps what was freed; the
    // optimised pass holds the bound.
    if (!Testing::SanitizedBuild)
        EXPECT_LT(Run.PeakKiB, 48 * 1024);
    DrawRange(Bmp->Canvas(), Doc, Page, 96, 96);
    SaveRendering(Bmp.get(), "richedit-many-pictures.png");
}

namespace {

// Everything a layout says of its lines.
std::string Described(const TRichPage& Page)
{
    std::string Out = "next " + std::to_string(Page.Next) + " bottom " + std::to_string(Page.Bottom) + "\n";
    for (const TRichLine& L : Page.Lines) {
        Out += std::to_string(L.Start) + "-" + std::to_string(L.End) + " top " + std::to_string(L.Top) + " height " +
            std::to_string(L.Height) + " ascent " + std::to_string(L.Ascent) + (L.Bullet ? " bullet " : " ") +
            std::to_string(L.BulletX) + ":";
        for (const TRichLine::TPiece& P : L.Pieces)
            Out += " " + std::to_string(P.Start) + "-" + std::to_string(P.End) + "@" + std::to_string(P.X) + "+" +
                std::to_string(P.Width);
        Out += "\n";
    }
    return Out;
}

}

// A cache kept across layouts (a window at each new width) gives the lines
// a fresh layout gives: at widths back and forth, and after each kind of
// change a kept paragraph must not survive (its text, a character's format,
// the paragraph's format, an object's size), each checked at once and
// again after a layout at another width. It holds no more paragraphs than
// the last layout used.
TEST(RichLayout, AKeptLayoutGivesTheLinesOfAFreshOne)
{
    TRichDocument Doc = Paragraphs(5);
    TRichObject Pic;
    Pic.Picture.Format = rpfPng;
    Pic.Picture.Width = Pic.Picture.Height = 20;
    Doc.Insert(Doc.Paras()[1].Start + 9, String(1, ObjectMark), TRichCharFormat(), { Pic });
    TRichLayoutCache Cache;
    auto Check = [&](const std::string& What) {
        for (const Integer Width : { 3 * 1440, 2 * 1440 + 7, 3 * 1440, 5 * 1440 }) {
            const TRect Rect { 100, 50, 100 + Width, 50 + 20 * 1440 };
            EXPECT_EQ(Described(FormatRange(Doc, 0, Rect, true, &Cache)), Described(FormatRange(Doc, 0, Rect, true)))
                << What << " at " << Width;
            // From the middle of the text, as a second page starts.
            const Integer Middle = Doc.Paras()[2].Start;
            EXPECT_EQ(Described(FormatRange(Doc, Middle, Rect, true, &Cache)),
                Described(FormatRange(Doc, Middle, Rect, true)))
                << What << " from the middle at " << Width;
        }
    };
    Check("as made");
    EXPECT_EQ(Cache.Size(), 3u) << "the paragraphs the last layout used";
    FormatRange(Doc, 0, TRect { 0, 0, 3 * 1440, 20 * 1440 }, true, &Cache);
    EXPECT_EQ(Cache.Size(), Doc.Paras().size());

    struct TChange {
        const char* Name;
        std::function<void()> Make;
    };
    const TChange Changes[] = {
        { "a word typed", [&] { Doc.Insert(Doc.Paras()[1].Start + 3, u"longer ", TRichCharFormat()); } },
        { "the same length of other text",
            [&] {
                const Integer At = Doc.Paras()[0].Start;
                Doc.Delete(At, 4);
                Doc.Insert(At, u"WWWW", Doc.CharFormatAt(At));
            } },
        { "bold",
            [&] {
                TRichCharFormat Bold;
                Bold.Effects |= CFE_BOLD;
                Doc.SetCharFormat(Doc.Paras()[3].Start, Doc.Paras()[3].Start + 20, Bold, CFM_BOLD);
            } },
        { "a larger size",
            [&] {
                TRichCharFormat Big;
                Big.Height = 400;
                Doc.SetCharFormat(Doc.Paras()[0].Start + 2, Doc.Paras()[0].Start + 9, Big, CFM_SIZE);
            } },
        { "another face",
            [&] {
                TRichCharFormat Face;
                Face.FaceName = u"Courier New";
                Doc.SetCharFormat(Doc.Paras()[4].Start, Doc.Length(), Face, CFM_FACE);
            } },
        { "centred and indented",
            [&] {
                TRichParaFormat P;
                P.Alignment = PFA_CENTER;
                P.StartIndent = 500;
                Doc.SetParaFormat(Doc.Paras()[2].Start, Doc.Paras()[2].Start, P, PFM_ALIGNMENT | PFM_STARTINDENT);
            } },
        { "a bullet",
            [&] {
                TRichParaFormat P;
                P.Numbering = PFN_BULLET;
                Doc.SetParaFormat(Doc.Paras()[3].Start, Doc.Paras()[3].Start, P, PFM_NUMBERING);
            } },
        { "a larger picture",
            [&] {
                TRichObject* O = Doc.ObjectAt(Doc.Paras()[1].Start + 16);
                ASSERT_TRUE(O);
                O->Picture.GoalWidth = 3000;
                O->Picture.GoalHeight = 900;
            } },
        { "a paragraph split", [&] { Doc.Insert(Doc.Paras()[2].Start + 5, u"\r", TRichCharFormat()); } },
        { "a paragraph joined", [&] { Doc.Delete(Doc.ParaEnd(0) - 1, 1); } },
    };
    for (const TChange& C : Changes) {
        C.Make();
        Check(C.Name);
    }
    // Fewer paragraphs, fewer kept: the first and the empty one after its mark.
    Doc.Delete(Doc.Paras()[1].Start, Doc.Length() - Doc.Paras()[1].Start);
    FormatRange(Doc, 0, TRect { 0, 0, 3 * 1440, 20 * 1440 }, true, &Cache);
    ASSERT_EQ(Doc.Paras().size(), 2u);
    EXPECT_EQ(Cache.Size(), 2u);
}

namespace {

// Pango's own lines for a paragraph of Doc (no mark) Width twips wide, each
// run carrying its whole font as attributes: where each line starts, how
// high it is and where each character starts (by character), unhinted at
// 1440 dots per inch as a page is laid out.
struct TPangoLines {
    std::vector<Integer> Starts, Heights;
    std::vector<Integer> X; // by character, on its line
};

TPangoLines PangoLines(const TRichDocument& Doc, Integer Width)
{
    std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
    PangoContext* Context = pango_font_map_create_context(FontSystem::FontMap());
    cairo_font_options_t* Options = cairo_font_options_create();
    cairo_font_options_set_hint_style(Options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(Options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(Context, Options);
    cairo_font_options_destroy(Options);
    pango_cairo_context_set_resolution(Context, 1440);
    PangoLayout* Layout = pango_layout_new(Context);
    std::string Text;
    std::vector<Integer> ByteOf;
    for (const Char C : Doc.Text()) {
        ByteOf.push_back(Integer(Text.size()));
        Text += C == u'\v' ? std::string("\u2028") : StringToUTF8(StringView(&C, 1));
    }
    ByteOf.push_back(Integer(Text.size()));
    pango_layout_set_text(Layout, Text.data(), int(Text.size()));
    pango_layout_set_wrap(Layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_auto_dir(Layout, FALSE);
    pango_layout_set_width(Layout, Width * PANGO_SCALE);
    PangoAttrList* Attrs = pango_attr_list_new();
    for (size_t R = 0; R < Doc.Runs().size(); ++R) {
        const TRichCharFormat& F = Doc.Runs()[R].Format;
        const std::string Family = StringToUTF8(F.FaceName);
        for (PangoAttribute* A :
            { pango_attr_family_new(Family.c_str()), pango_attr_size_new(F.Height * PANGO_SCALE / 20),
                pango_attr_weight_new(F.Effects & CFE_BOLD ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL),
                pango_attr_style_new(F.Effects & CFE_ITALIC ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL) }) {
            A->start_index = guint(ByteOf[size_t(Doc.Runs()[R].Start)]);
            A->end_index = guint(ByteOf[size_t(Doc.RunEnd(R))]);
            pango_attr_list_insert(Attrs, A);
        }
    }
    pango_layout_set_attributes(Layout, Attrs);
    pango_attr_list_unref(Attrs);
    TPangoLines Lines;
    PangoLayoutIter* Iter = pango_layout_get_iter(Layout);
    do {
        PangoRectangle Logical;
        pango_layout_iter_get_line_extents(Iter, nullptr, &Logical);
        const Integer Byte = pango_layout_iter_get_line_readonly(Iter)->start_index;
        Lines.Starts.push_back(Integer(std::lower_bound(ByteOf.begin(), ByteOf.end(), Byte) - ByteOf.begin()));
        Lines.Heights.push_back(std::max(Logical.height / PANGO_SCALE, 1));
    } while (pango_layout_iter_next_line(Iter));
    pango_layout_iter_free(Iter);
    for (size_t I = 0; I + 1 < ByteOf.size(); ++I) {
        PangoRectangle Pos;
        pango_layout_index_to_pos(Layout, ByteOf[I], &Pos);
        Lines.X.push_back(Pos.x / PANGO_SCALE);
    }
    g_object_unref(Layout);
    g_object_unref(Context);
    return Lines;
}

}

// A paragraph's layout gives what pango gives when every run carries its
// whole font: the same lines, heights and word places, whichever run's
// font leads and however many runs in a row share one (they differ in what
// pango does not see, their colour), and across line breaks.
TEST(RichLayout, ThePagesLinesAreThoseOfEveryRunInItsWholeFont)
{
    auto Format = [](Cardinal Effects, Integer Height, const String& Face = u"Arial", TColor Color = 0) {
        TRichCharFormat F;
        F.Effects = (Effects & ~CFE_AUTOCOLOR) | CFE_AUTOBACKCOLOR;
        F.Height = Height;
        F.FaceName = Face;
        F.TextColor = Color;
        return F;
    };
    struct TCase {
        const char* Name;
        std::vector<std::pair<String, TRichCharFormat>> Runs;
    };
    std::vector<std::pair<String, TRichCharFormat>> Coloured;
    for (int I = 0; I < 24; ++I)
        Coloured.push_back({ String(I % 3 ? u"AV" : u"To "), Format(0, 400, u"Arial", TColor(0x101010 * (I % 7))) });
    const TCase Cases[] = {
        { "bold leads",
            { { u"Winter ", Format(CFE_BOLD, 240) }, { u"pictures of mountains and lakes, ", Format(0, 200) },
                { u"snowy forests ", Format(CFE_ITALIC, 280) },
                { u"for every month of the year, forty in all.", Format(0, 200, u"Courier New") } } },
        { "runs of one font in a row", Coloured },
        { "line breaks",
            { { u"Words before ", Format(CFE_BOLD, 320) },
                { u"a break\vand after it, to the end\v", Format(0, 200) } } },
    };
    for (const TCase& C : Cases) {
        TRichDocument Doc;
        for (const auto& [Text, F] : C.Runs)
            Doc.Append(Text, F);
        for (const Integer Width : { 2 * 1440 + 7, 3 * 1440, 5 * 1440 }) {
            const TRichPage Page = FormatRange(Doc, 0, TRect { 0, 0, Width, 20 * 1440 }, true);
            const TPangoLines Pango = PangoLines(Doc, Width);
            ASSERT_EQ(Page.Lines.size(), Pango.Starts.size()) << C.Name << " at " << Width;
            for (size_t L = 0; L < Page.Lines.size(); ++L) {
                const TRichLine& Line = Page.Lines[L];
                EXPECT_EQ(Line.Start, Pango.Starts[L]) << C.Name << " at " << Width << ", line " << L;
                EXPECT_EQ(Line.Height, Pango.Heights[L]) << C.Name << " at " << Width << ", line " << L;
                for (const TRichLine::TPiece& P : Line.Pieces)
                    EXPECT_EQ(P.X, Pango.X[size_t(P.Start)]) << C.Name << " at " << Width << ", piece " << P.Start;
            }
        }
    }
}
