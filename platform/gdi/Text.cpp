// Text on the canvas: TextOut, TextExtent and DrawText laid out by pango
// and drawn as coverage masks through the canvas's clip.
#include "platform/gdi/Canvas.h"
#include "platform/gdi/FontSystem.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using FontSystem::TextWidth;

// One line ready to draw: its text, where its cell starts, and the byte
// range of the mnemonic character to underline (none when Length is 0).
struct TPlacedLine {
    std::string Text;
    Integer X = 0;
    Integer Top = 0;
    int UnderlineStart = 0;
    int UnderlineLength = 0;
};

struct TDrawOptions {
    bool RightToLeft = false;
    int TabWidth = 0; // pixels between tab stops; 0 leaves pango's
};

// A context drawing coverage on Surface (each layout sets its operator).
cairo_t* NewMaskContext(cairo_surface_t* Surface)
{
    cairo_t* Cr = cairo_create(Surface);
    cairo_set_source_rgba(Cr, 0, 0, 0, 1);
    return Cr;
}

// The mask surface a thread draws its texts into, kept with its context
// from one text to the next: a repaint of many captions made and freed a
// surface and a context for each. Boxes larger than KeptPixels get a
// surface of their own, so a thread keeps at most that much.
class TKeptMask {
public:
    static constexpr Integer KeptPixels = 256 * 1024;

    static TKeptMask& OfThread()
    {
        thread_local TKeptMask Mask;
        return Mask;
    }
    ~TKeptMask() { Drop(); }
    void Drop()
    {
        if (FCr)
            cairo_destroy(FCr);
        FCr = nullptr;
        FWidth = FHeight = 0;
    }
    // A context on a surface of at least Width x Height, null when it
    // could not be made.
    cairo_t* For(Integer Width, Integer Height)
    {
        if (FCr && cairo_status(FCr) != CAIRO_STATUS_SUCCESS)
            Drop();
        if (!FCr || FWidth < Width || FHeight < Height) {
            const Integer W = std::max(FWidth, Width), H = std::max(FHeight, Height);
            Drop();
            cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H);
            FCr = NewMaskContext(Surface);
            cairo_surface_destroy(Surface);
            if (cairo_status(FCr) != CAIRO_STATUS_SUCCESS) {
                Drop();
                return nullptr;
            }
            FWidth = W, FHeight = H;
        }
        return FCr;
    }

private:
    cairo_t* FCr = nullptr;
    Integer FWidth = 0, FHeight = 0;
};

// Draws into the Box-sized corner of Cr's A8 surface, cleared first, and
// hands that corner to Paint. Draw gets the shift from the canvas's
// coordinates to the corner's: moving the pen by it rather than the
// context keeps cairo's font for the next text (a translated context makes
// its scaled font again), and nothing is clipped: what falls outside the
// corner is never read, as every text clears its own corner first.
template<class D, class F>
void RenderMaskOn(cairo_t* Cr, const TFont* Font, const TRect& Box, D&& Draw, F&& Paint)
{
    cairo_surface_t* Surface = cairo_get_target(Cr);
    cairo_surface_flush(Surface);
    Byte* Data = cairo_image_surface_get_data(Surface);
    const Integer Stride = Integer(cairo_image_surface_get_stride(Surface));
    for (Integer Y = 0; Y < Box.Height(); ++Y)
        std::memset(Data + size_t(Y) * size_t(Stride), 0, size_t(Box.Width()));
    cairo_surface_mark_dirty_rectangle(Surface, 0, 0, Box.Width(), Box.Height());
    {
        std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
        cairo_set_antialias(Cr, FontSystem::Antialias(Font->Quality()));
        cairo_new_path(Cr);
        Draw(Cr, -double(Box.Left), -double(Box.Top));
        cairo_new_path(Cr);
    }
    cairo_surface_flush(Surface);
    Paint(static_cast<const Byte*>(Data), Stride);
}

// An 8-bit coverage mask over Box, drawn by Draw on a cairo context in the
// canvas's coordinates (under the font system's lock), handed to Paint.
// Box is already cut to what may be seen.
template<class D, class F>
void RenderMask(const TFont* Font, const TRect& Box, D&& Draw, F&& Paint)
{
    if (Box.IsEmpty())
        return;
    if (Int64(Box.Width()) * Box.Height() <= TKeptMask::KeptPixels) {
        if (cairo_t* Cr = TKeptMask::OfThread().For(Box.Width(), Box.Height()))
            RenderMaskOn(Cr, Font, Box, std::forward<D>(Draw), std::forward<F>(Paint));
        return;
    }
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_A8, Box.Width(), Box.Height());
    cairo_t* Cr = NewMaskContext(Surface);
    cairo_surface_destroy(Surface);
    if (cairo_status(Cr) == CAIRO_STATUS_SUCCESS)
        RenderMaskOn(Cr, Font, Box, std::forward<D>(Draw), std::forward<F>(Paint));
    cairo_destroy(Cr);
}

} // namespace

void FontSystem::ReleaseTextMask()
{
    TKeptMask::OfThread().Drop();
}

namespace {

// A laid-out line whose cell starts at X, Top, shifted by DX, DY: the
// layout's own baseline sits on the font's.
void ShowLine(cairo_t* Cr, PangoLayout* Layout, Integer X, Integer Top, Integer Ascent, double DX, double DY)
{
    const double Baseline = double(pango_layout_get_baseline(Layout)) / PANGO_SCALE;
    cairo_set_operator(Cr, FontSystem::CoverageOperator(Layout));
    cairo_move_to(Cr, X + DX, double(Top) + Ascent - Baseline + DY);
    pango_cairo_show_layout(Cr, Layout);
}

// Draws the lines' glyphs into an 8-bit coverage mask over Box and hands
// it to Paint. Box is already cut to what may be seen.
template<class F>
void RenderLines(const TFont* Font, const std::vector<TPlacedLine>& Lines, const TRect& Box,
    const TDrawOptions& Options, Integer Ascent, F&& Paint)
{
    if (Lines.empty())
        return;
    RenderMask(
        Font, Box,
        [&](cairo_t* Cr, double DX, double DY) {
            PangoContext* Context = FontSystem::NewContext(Font->Quality(), Options.RightToLeft);
            for (const TPlacedLine& L : Lines) {
                if (L.Text.empty())
                    continue;
                PangoLayout* Layout = FontSystem::NewLayout(Context, Font, L.Text);
                if (Options.TabWidth > 0) {
                    PangoTabArray* Tabs = pango_tab_array_new_with_positions(1, TRUE, PANGO_TAB_LEFT, Options.TabWidth);
                    pango_layout_set_tabs(Layout, Tabs);
                    pango_tab_array_free(Tabs);
                }
                if (L.UnderlineLength > 0) {
                    PangoAttrList* Attrs = pango_layout_get_attributes(Layout);
                    Attrs = Attrs ? pango_attr_list_copy(Attrs) : pango_attr_list_new();
                    PangoAttribute* U = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
                    U->start_index = guint(L.UnderlineStart);
                    U->end_index = guint(L.UnderlineStart + L.UnderlineLength);
                    pango_attr_list_insert(Attrs, U);
                    pango_layout_set_attributes(Layout, Attrs);
                    pango_attr_list_unref(Attrs);
                }
                ShowLine(Cr, Layout, L.X, L.Top, Ascent, DX, DY);
                g_object_unref(Layout);
            }
            g_object_unref(Context);
        },
        std::forward<F>(Paint));
}

TRect Intersect(const TRect& A, const TRect& B)
{
    TRect R = Rect(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
        std::min(A.Bottom, B.Bottom));
    return R.IsEmpty() ? TRect {} : R;
}

Integer Clamp32(Int64 V)
{
    return Integer(std::clamp<Int64>(V, INT32_MIN, INT32_MAX));
}

// Byte offsets where a UTF-8 character starts, and the end.
std::vector<size_t> CharStarts(const std::string& S)
{
    std::vector<size_t> Starts;
    for (size_t I = 0; I < S.size(); ++I)
        if ((Byte(S[I]) & 0xC0) != 0x80)
            Starts.push_back(I);
    Starts.push_back(S.size());
    return Starts;
}

// The longest candidate Make(k) (k from 0 to Count) that fits Width; widths
// grow with k. Answers the k found (0 when even the shortest is too wide).
template<class F>
size_t LongestFitting(size_t Count, Integer Width, F&& Make, PangoContext* Context, const TFont* Font)
{
    size_t Lo = 0, Hi = Count;
    while (Lo < Hi) {
        const size_t Mid = (Lo + Hi + 1) / 2;
        if (TextWidth(Context, Font, Make(Mid)) <= Width)
            Lo = Mid;
        else
            Hi = Mid - 1;
    }
    return Lo;
}

const std::string Dots = "...";

std::string EndEllipsis(const std::string& S, Integer Width, PangoContext* Context, const TFont* Font)
{
    const std::vector<size_t> Starts = CharStarts(S);
    const size_t K = LongestFitting(
        Starts.size() - 1, Width, [&](size_t N) { return S.substr(0, Starts[N]) + Dots; }, Context, Font);
    return S.substr(0, Starts[K]) + Dots;
}

std::string WordEllipsis(const std::string& S, Integer Width, PangoContext* Context, const TFont* Font)
{
    // Cut only where a word ends (before a blank); without such a place
    // the word itself is cut.
    std::vector<size_t> Ends;
    for (size_t I = 1; I < S.size(); ++I)
        if ((S[I] == ' ' || S[I] == '\t') && S[I - 1] != ' ' && S[I - 1] != '\t')
            Ends.push_back(I);
    if (Ends.empty() || TextWidth(Context, Font, S.substr(0, Ends[0]) + Dots) > Width)
        return EndEllipsis(S, Width, Context, Font);
    const size_t K = LongestFitting(
        Ends.size() - 1, Width, [&](size_t N) { return S.substr(0, Ends[N]) + Dots; }, Context, Font);
    return S.substr(0, Ends[K]) + Dots;
}

// Lead, then Name shortened inside (its start, the dots, its end), then
// Trail, as wide as fits; at least one character of Name is left out. The
// end of a name (a folder's last word, a file's extension) stays in view.
std::string NameEllipsis(const std::string& Lead, const std::string& Name, const std::string& Trail, Integer Width,
    PangoContext* Context, const TFont* Font)
{
    const std::vector<size_t> Starts = CharStarts(Name);
    const size_t Count = Starts.size() - 1;
    auto Make = [&](size_t N) { // N characters kept, the larger half at the start
        return Lead + Name.substr(0, Starts[(N + 1) / 2]) + Dots + Name.substr(Starts[Count - N / 2]) + Trail;
    };
    if (Count == 0 || TextWidth(Context, Font, Make(0)) > Width)
        return EndEllipsis(Lead + Name + Trail, Width, Context, Font);
    return Make(LongestFitting(Count - 1, Width, Make, Context, Font));
}

std::string PathEllipsis(const std::string& S, Integer Width, PangoContext* Context, const TFont* Font)
{
    // The dots replace the end of the folders, so the file name stays; a
    // path that ends in a separator names a folder, whose own name stays.
    // A name that is wider alone is shortened inside, so its end shows.
    const size_t NameEnd = S.find_last_not_of("\\/");
    const size_t Sep = NameEnd == std::string::npos ? NameEnd : S.find_last_of("\\/", NameEnd);
    if (Sep == std::string::npos)
        return EndEllipsis(S, Width, Context, Font);
    const std::string Head = S.substr(0, Sep), Tail = S.substr(Sep);
    const std::string Name = S.substr(Sep + 1, NameEnd - Sep), Trail = S.substr(NameEnd + 1);
    if (Sep == 0)
        return NameEllipsis(S.substr(0, 1), Name, Trail, Width, Context, Font);
    const std::vector<size_t> Starts = CharStarts(Head);
    auto Make = [&](size_t N) { return Head.substr(0, Starts[N]) + Dots + Tail; };
    if (TextWidth(Context, Font, Make(0)) > Width)
        return NameEllipsis(Dots + S.substr(Sep, 1), Name, Trail, Width, Context, Font);
    return Make(LongestFitting(Starts.size() - 1, Width, Make, Context, Font));
}

// Removes the mnemonic marks: "&&" stands for "&", "&x" underlines x.
std::string StripPrefixes(const std::string& S, int& UnderlineAt, int& UnderlineLength)
{
    std::string Out;
    UnderlineAt = -1;
    UnderlineLength = 0;
    for (size_t I = 0; I < S.size(); ++I) {
        if (S[I] != '&' || I + 1 >= S.size()) {
            Out += S[I];
            continue;
        }
        ++I;
        if (S[I] != '&' && UnderlineAt < 0) {
            UnderlineAt = int(Out.size());
            size_t End = I + 1;
            while (End < S.size() && (Byte(S[End]) & 0xC0) == 0x80)
                ++End;
            UnderlineLength = int(End - I);
        }
        Out += S[I];
    }
    return Out;
}

struct TSourceLine {
    std::string Text;
    int Start = 0; // byte offset in the whole stripped text; -1 once ellipsized
};

// Splits at CR LF, CR or LF.
std::vector<TSourceLine> Paragraphs(const std::string& S)
{
    std::vector<TSourceLine> Out;
    size_t Begin = 0;
    for (size_t I = 0; I <= S.size(); ++I) {
        if (I == S.size() || S[I] == '\r' || S[I] == '\n') {
            Out.push_back({ S.substr(Begin, I - Begin), int(Begin) });
            if (I < S.size() && S[I] == '\r' && I + 1 < S.size() && S[I + 1] == '\n')
                ++I;
            Begin = I + 1;
        }
    }
    return Out;
}

// A line's width as DrawText draws it: its tabs at stops TabWidth apart.
struct TLineMeasure {
    PangoContext* Context;
    const TFont* Font;
    int TabWidth = 0;
    // Left to right without tabs: a kept text, as DrawText draws it.
    bool Plain = false;
    Integer operator()(const std::string& S) const
    {
        if (S.empty())
            return 0;
        PangoLayout* Layout = Plain ? FontSystem::ShapedText(Font, S) : FontSystem::NewLayout(Context, Font, S);
        if (TabWidth > 0) {
            PangoTabArray* Tabs = pango_tab_array_new_with_positions(1, TRUE, PANGO_TAB_LEFT, TabWidth);
            pango_layout_set_tabs(Layout, Tabs);
            pango_tab_array_free(Tabs);
        }
        PangoRectangle Logical;
        pango_layout_get_pixel_extents(Layout, nullptr, &Logical);
        g_object_unref(Layout);
        return Logical.width;
    }
};

// The lines of Text (mnemonic marks already removed) as DrawText lays them
// out Width wide by Format: at CR/LF and, with DT_WORDBREAK, between
// words where the rectangle ends.
std::vector<TSourceLine> BreakLines(const std::string& Utf8, Cardinal Format, Integer Width,
    const TLineMeasure& Measure)
{
    const bool Single = Format & DT_SINGLELINE;
    std::vector<TSourceLine> Lines;
    const std::vector<TSourceLine> Source = Single ? std::vector<TSourceLine> { { Utf8, 0 } } : Paragraphs(Utf8);
    for (const TSourceLine& P : Source) {
        if (!(Format & DT_WORDBREAK) || Single || P.Text.empty() || Measure(P.Text) <= Width) {
            Lines.push_back(P);
            continue;
        }
        PangoLayout* Layout = FontSystem::NewLayout(Measure.Context, Measure.Font, P.Text);
        pango_layout_set_width(Layout, std::clamp(Width, 1, INT32_MAX / PANGO_SCALE) * PANGO_SCALE);
        pango_layout_set_wrap(Layout, PANGO_WRAP_WORD_CHAR);
        for (GSList* L = pango_layout_get_lines_readonly(Layout); L; L = L->next) {
            const auto* Line = static_cast<PangoLayoutLine*>(L->data);
            std::string Piece = P.Text.substr(size_t(Line->start_index), size_t(Line->length));
            // The blanks where a line was broken are not drawn.
            while (!Piece.empty() && (Piece.back() == ' ' || Piece.back() == '\t'))
                Piece.pop_back();
            Lines.push_back({ Piece, P.Start + Line->start_index });
        }
        g_object_unref(Layout);
    }
    return Lines;
}

} // namespace

TSize TCanvas::TextExtent(const String& Text) const
{
    const TFontMetrics M = FFont->Metrics();
    FFont->Description();
    std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
    PangoContext* Context = FontSystem::NewContext(FFont->Quality());
    const Integer W = FontSystem::TextWidth(Context, FFont.get(), StringToUTF8(Text));
    g_object_unref(Context);
    return { W, M.Height() };
}

void TCanvas::TKeptLayoutFree::operator()(FontSystem::TKeptLayout* Layout) const
{
    delete Layout;
}

void TCanvas::PaintTextCoverage(const FontSystem::TTextCoverage& Coverage, Int64 Left, Int64 Top, const TRect& Within)
{
    const TRect Box = Intersect(Intersect(Bounds(), Within),
        Rect(Clamp32(Left), Clamp32(Top), Clamp32(Left + Coverage.Width), Clamp32(Top + Coverage.Height)));
    if (Box.IsEmpty())
        return;
    PaintCoverage(Box, Coverage.Bits.data() + size_t(Box.Top - Top) * size_t(Coverage.Stride) + size_t(Box.Left - Left),
        Coverage.Stride, FFont->Color());
}

bool TCanvas::PaintShapedText(const std::string& Text, Integer X, Integer Top, Integer Ascent, const TRect& Within)
{
    FontSystem::TTextCoverageRef Coverage;
    double Baseline = 0;
    {
        std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
        PangoLayout* Layout = FontSystem::ShapedText(FFont.get(), Text);
        Baseline = double(pango_layout_get_baseline(Layout)) / PANGO_SCALE;
        Coverage = FontSystem::CoverageOf(Layout, FFont->Quality());
        g_object_unref(Layout);
    }
    if (!Coverage)
        return false;
    const Int64 Row = Int64(std::floor(double(Top) + Ascent - Baseline));
    PaintTextCoverage(*Coverage, Int64(X) + Coverage->Left, Row + Coverage->Top, Within);
    return true;
}

void TCanvas::TextOut(Integer X, Integer Y, const String& Text)
{
    const TFontMetrics M = FFont->Metrics();
    const std::string Utf8 = StringToUTF8(Text);
    // One layout measures the text and draws it (a repaint of many captions
    // shaped each twice spent half its time there), and the canvas keeps it
    // for the next TextOut of the same text in the same font.
    PangoLayout* Layout = nullptr;
    Integer Width = 0;
    PangoRectangle Ink {};
    double Baseline = 0;
    FontSystem::TTextCoverageRef Coverage;
    if (!Utf8.empty()) {
        std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
        if (!FKeptText)
            FKeptText.reset(new FontSystem::TKeptLayout);
        Layout = FKeptText->For(FFont.get(), Utf8);
        Ink = FKeptText->Ink();
        Width = FKeptText->Logical().width;
        Baseline = FKeptText->Baseline();
        if (FBitmap)
            Coverage = FKeptText->Coverage();
    }
    const Int64 Right = Int64(X) + Width;
    if (FBrush->Style() != bsClear && FBitmap)
        FillRect(Rect(X, Y, Clamp32(Right), Clamp32(Int64(Y) + M.Height())));
    FPenPos = Point(Clamp32(Right), Y);
    if (!FBitmap || !Layout)
        return;
    // The layout's top left sits at X and Top; its coverage is drawn once
    // for any such place with Top's fraction, and kept with the layout.
    const double Top = double(Y + M.Ascent) - Baseline;
    const Int64 Row = Int64(std::floor(Top));
    if (Coverage) {
        PaintTextCoverage(*Coverage, Int64(X) + Coverage->Left, Row + Coverage->Top, Bounds());
        return;
    }
    // Too large to keep: drawn over the part that shows. The mask covers
    // the glyphs' ink (which may reach past the cell: overhangs, accents)
    // with a pixel more on each side for the antialiasing, not the whole
    // cell: most of a cell is blank.
    const Int64 InkTop = Row + Ink.y - 1;
    const TRect Box = Intersect(Bounds(),
        Rect(Clamp32(Int64(X) + Ink.x - 1), Clamp32(InkTop), Clamp32(Int64(X) + Ink.x + Ink.width + 1),
            Clamp32(InkTop + Ink.height + 3)));
    RenderMask(
        FFont.get(), Box, [&](cairo_t* Cr, double DX, double DY) { ShowLine(Cr, Layout, X, Y, M.Ascent, DX, DY); },
        [&](const Byte* Mask, Integer Stride) { PaintCoverage(Box, Mask, Stride, FFont->Color()); });
}

std::vector<String> TCanvas::TextLines(const String& Text, Integer Width, Cardinal Format) const
{
    int UnderlineAt = -1, UnderlineLength = 0;
    std::string Utf8 = StringToUTF8(Text);
    if (!(Format & DT_NOPREFIX))
        Utf8 = StripPrefixes(Utf8, UnderlineAt, UnderlineLength);
    const int TabWidth = Format & DT_EXPANDTABS ? 8 * std::max(1, FFont->Metrics().AveCharWidth) : 0;
    FFont->Description();
    std::vector<TSourceLine> Lines;
    {
        std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
        PangoContext* Context = FontSystem::NewContext(FFont->Quality(), Format & DT_RTLREADING);
        Lines = BreakLines(Utf8, Format, std::max<Integer>(Width, 0), { Context, FFont.get(), TabWidth });
        g_object_unref(Context);
    }
    std::vector<String> Out;
    for (const TSourceLine& L : Lines)
        Out.push_back(UTF8ToString(L.Text));
    return Out;
}

Integer TCanvas::DrawText(const String& Text, TRect& R, Cardinal Format)
{
    const TFontMetrics M = FFont->Metrics();
    const Integer LineHeight = M.Height() + (Format & DT_EXTERNALLEADING ? M.ExternalLeading : 0);
    const bool Single = Format & DT_SINGLELINE;
    const Integer Width = Clamp32(std::max<Int64>(0, Int64(R.Right) - R.Left));

    int UnderlineAt = -1, UnderlineLength = 0;
    std::string Utf8 = StringToUTF8(Text);
    if (!(Format & DT_NOPREFIX))
        Utf8 = StripPrefixes(Utf8, UnderlineAt, UnderlineLength);

    TDrawOptions Options;
    Options.RightToLeft = Format & DT_RTLREADING;
    if (Format & DT_EXPANDTABS)
        Options.TabWidth = 8 * std::max(1, M.AveCharWidth);

    FFont->Description();
    std::vector<TSourceLine> Lines;
    std::vector<Integer> Widths;
    {
        std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
        PangoContext* Context = FontSystem::NewContext(FFont->Quality(), Options.RightToLeft);
        // A plain line is measured by the kept text that draws it.
        const TLineMeasure Measure { Context, FFont.get(), Options.TabWidth,
            !Options.RightToLeft && Options.TabWidth == 0 };
        Lines = BreakLines(Utf8, Format, Width, Measure);
        for (TSourceLine& L : Lines) {
            Integer W = Measure(L.Text);
            if (W > Width && (Format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))) {
                if (Format & DT_PATH_ELLIPSIS)
                    L.Text = PathEllipsis(L.Text, Width, Context, FFont.get());
                else if (Format & DT_WORD_ELLIPSIS)
                    L.Text = WordEllipsis(L.Text, Width, Context, FFont.get());
                else
                    L.Text = EndEllipsis(L.Text, Width, Context, FFont.get());
                L.Start = -1;
                W = Measure(L.Text);
            }
            Widths.push_back(W);
        }
        g_object_unref(Context);
    }

    const Int64 TextHeight = Int64(LineHeight) * Int64(Lines.size());
    Int64 Top = R.Top;
    if (Single && (Format & DT_VCENTER))
        Top = R.Top + (Int64(R.Bottom) - R.Top - LineHeight) / 2;
    else if (Single && (Format & DT_BOTTOM))
        Top = Int64(R.Bottom) - LineHeight;
    const Integer Result =
        Clamp32(Single && (Format & (DT_VCENTER | DT_BOTTOM)) ? Top - R.Top + TextHeight : TextHeight);

    if (Format & DT_CALCRECT) {
        const Integer Widest = Widths.empty() ? 0 : *std::max_element(Widths.begin(), Widths.end());
        R.Right = Clamp32(Int64(R.Left) + Widest);
        R.Bottom = Clamp32(Int64(R.Top) + TextHeight);
        return Result;
    }
    if (!FBitmap)
        return Result;

    std::vector<TPlacedLine> Placed;
    const Int64 RectWidth = Int64(R.Right) - R.Left;
    for (size_t I = 0; I < Lines.size(); ++I) {
        TPlacedLine P;
        P.Text = Lines[I].Text;
        Int64 X = R.Left;
        if (Format & DT_CENTER)
            X = R.Left + (RectWidth - Widths[I]) / 2;
        else if (Format & DT_RIGHT)
            X = Int64(R.Right) - Widths[I];
        P.X = Clamp32(X);
        P.Top = Clamp32(Top + Int64(I) * LineHeight);
        if (UnderlineAt >= 0 && Lines[I].Start >= 0 && UnderlineAt >= Lines[I].Start &&
            UnderlineAt < Lines[I].Start + int(P.Text.size())) {
            P.UnderlineStart = UnderlineAt - Lines[I].Start;
            P.UnderlineLength = UnderlineLength;
        }
        if (FBrush->Style() != bsClear)
            FillRect(Rect(P.X, P.Top, Clamp32(Int64(P.X) + Widths[I]), Clamp32(Int64(P.Top) + LineHeight)));
        Placed.push_back(std::move(P));
    }
    TRect Box = Bounds();
    if (!(Format & DT_NOCLIP))
        Box = Intersect(Box, R);
    else if (!Placed.empty()) {
        const Int64 Margin = Int64(FFont->EmPixels()) + 1;
        Integer Widest = *std::max_element(Widths.begin(), Widths.end());
        Box = Intersect(Box,
            Rect(Clamp32(Int64(R.Left) - Widest - Margin), Clamp32(Top - Margin),
                Clamp32(Int64(R.Right) + Widest + Margin), Clamp32(Top + TextHeight + Margin)));
    }
    // A plain line (left to right, no tabs, no mnemonic) is a kept text:
    // a label repainted blends its lines' kept coverage, not shaped or
    // drawn again. The others go through the mask.
    std::vector<TPlacedLine> Masked;
    for (TPlacedLine& P : Placed) {
        if (P.Text.empty() ||
            (!Options.RightToLeft && Options.TabWidth == 0 && P.UnderlineLength == 0 &&
                PaintShapedText(P.Text, P.X, P.Top, M.Ascent, Box)))
            continue;
        Masked.push_back(std::move(P));
    }
    RenderLines(FFont.get(), Masked, Box, Options, M.Ascent,
        [&](const Byte* Mask, Integer Stride) { PaintCoverage(Box, Mask, Stride, FFont->Color()); });
    return Result;
}
