// The rich-text engine's hot paths beside what a user would pick instead:
// - a 200 KB RTF made by LibreOffice loaded, laid out page by page and its
//   first page drawn, beside pango laying out and drawing the same text
//   with its attributes (a PangoAttrList) on cairo, and beside
//   "unrtf --text" reading the file;
// - bold toggled over a million characters in ten thousand runs, beside
//   pango changing the same runs' attribute list.
// - 200 table-of-contents panels re-arranged per step of the host's width
//   (each description rendered again at its new width), beside pango
//   laying out and painting the same descriptions in the same font on
//   cairo, one surface
//   per panel, each panel's layout kept from width to width (and, for
//   comparison, made anew at each), and beside pango doing the two passes
//   a rendered page takes (laid out as a page, then drawn line by line in
//   the screen's font).
// The ratios (ours / theirs) are printed.
#include "bench/BenchSupport.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/FontSystem.h"
#include "platform/gdi/Picture.h"
#include "platform/richedit/RichEditor.h"
#include "platform/richedit/RichLayout.h"
#include "platform/richedit/RtfReader.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/rtl/Units.h"
#include "framework/forms/XITOCPanels.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Presenter.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr Integer PageWidth = 12240, PageHeight = 15840, Margin = 1134;

// A LibreOffice RTF of about 200 KB: styled paragraphs in three scripts.
const RawBytes& LibreOfficeRtf(Testing::TTempFolder& Folder)
{
    static RawBytes Rtf;
    if (!Rtf.empty())
        return Rtf;
    std::string Html = "<html><head><meta charset=\"utf-8\"></head><body>";
    for (int I = 0; Html.size() < 120000; ++I)
        Html += "<p>Paragraph " + std::to_string(I) +
            " with <b>bold</b>, <i>italic</i> and <font color=\"#c00000\">red</font> "
            "words, \xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 and \xCE\xB3\xCE\xB5\xCE\xB9\xCE\xB1, long enough "
            "to wrap.</p>";
    Html += "</body></html>";
    Testing::WriteFileBytes(Folder / "doc.html", Testing::Bytes(Html.begin(), Html.end()));
    Testing::RunTool({ "soffice", "-env:UserInstallation=file://" + (Folder / "profile").string(), "--headless",
                         "--infilter=HTML (StarWriter)", "--convert-to", "rtf", "--outdir", Folder.Path().string(),
                         (Folder / "doc.html").string() },
        Folder.Path());
    const Testing::Bytes B = Testing::ReadFileBytes(Folder / "doc.rtf");
    Rtf.assign(B.begin(), B.end());
    return Rtf;
}

// Pango's own way: the text with one attribute list, laid out at the page's
// width and its first page drawn on a cairo image.
void PangoPage(const TRichDocument& Doc)
{
    std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
    PangoContext* Context = FontSystem::NewContext(fqAntialiased);
    PangoLayout* Layout = pango_layout_new(Context);
    const std::string Text = StringToUTF8(Doc.Text());
    pango_layout_set_text(Layout, Text.data(), int(Text.size()));
    PangoAttrList* Attrs = pango_attr_list_new();
    size_t Byte = 0;
    for (size_t R = 0; R < Doc.Runs().size(); ++R) {
        const TRichCharFormat& F = Doc.Runs()[R].Format;
        const size_t End = Byte +
            StringToUTF8(
                StringView(Doc.Text()).substr(size_t(Doc.Runs()[R].Start), size_t(Doc.RunEnd(R) - Doc.Runs()[R].Start)))
                .size();
        for (PangoAttribute* A :
            { pango_attr_weight_new(F.Effects & CFE_BOLD ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL),
                pango_attr_size_new(F.Height * PANGO_SCALE / 20),
                pango_attr_foreground_new(guint16((F.TextColor & 0xFF) * 257), guint16((F.TextColor >> 8 & 0xFF) * 257),
                    guint16((F.TextColor >> 16 & 0xFF) * 257)) }) {
            A->start_index = guint(Byte);
            A->end_index = guint(End);
            pango_attr_list_insert(Attrs, A);
        }
        Byte = End;
    }
    pango_layout_set_attributes(Layout, Attrs);
    pango_attr_list_unref(Attrs);
    pango_layout_set_width(Layout, (PageWidth - 2 * Margin) * 96 / 1440 * PANGO_SCALE);
    pango_layout_set_wrap(Layout, PANGO_WRAP_WORD_CHAR);
    cairo_surface_t* Surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, PageWidth * 96 / 1440, PageHeight * 96 / 1440);
    cairo_t* Cr = cairo_create(Surface);
    cairo_rectangle(Cr, 0, 0, PageWidth * 96 / 1440, PageHeight * 96 / 1440);
    cairo_clip(Cr);
    pango_layout_get_pixel_size(Layout, nullptr, nullptr); // the whole text laid out, as ours is
    pango_cairo_show_layout(Cr, Layout);
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
    g_object_unref(Layout);
    g_object_unref(Context);
}

void BM_LoadLayOutRender(benchmark::State& State)
{
    Testing::TTempFolder Folder("rich-bench");
    const RawBytes& Rtf = LibreOfficeRtf(Folder);
    if (Rtf.empty()) {
        State.SkipWithError("soffice is needed");
        return;
    }
    Testing::WriteFileBytes(Folder / "doc.rtf", Testing::Bytes(Rtf.begin(), Rtf.end()));
    TRichDocument Loaded;
    ReadRtf(Rtf, Loaded);
    XBench::TRatios Ratios;
    Integer Pages = 0;
    auto Ours = [&] {
        TRichDocument Doc;
        ReadRtf(Rtf, Doc);
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        Bmp->SetSize(PageWidth * 96 / 1440, PageHeight * 96 / 1440);
        const TRect Body = Rect(Margin, Margin, PageWidth - Margin, PageHeight - Margin);
        Pages = 0;
        for (Integer Next = 0; Next < Doc.Length(); ++Pages) {
            const TRichPage Page = FormatRange(Doc, Next, Body, true);
            if (Pages == 0)
                DrawRange(Bmp->Canvas(), Doc, Page, 96, 96);
            Next = Page.Next;
        }
    };
    XBench::TRounds ToPango, ToUnrtf;
    for (auto _ : State) {
        const XBench::TTimes Mine =
            ToPango.Run(Ratios, "ours / pango with attributes", Ours, [&] { PangoPage(Loaded); });
        ToUnrtf.Run(Ratios, "ours / unrtf --text", Ours, [&] {
            Testing::RunTool({ "unrtf", "--text", (Folder / "doc.rtf").string() });
        });
        State.SetIterationTime(Mine.Wall);
    }
    std::printf("%zu bytes of RTF, %d pages\n", Rtf.size(), Pages);
    Ratios.Print();
}
BENCHMARK(BM_LoadLayOutRender)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ToggleBold(benchmark::State& State)
{
    TRichDocument Doc;
    TRichCharFormat F;
    for (Integer I = 0; I < 10000; ++I) {
        F.Height = 200 + (I % 2) * 20;
        Doc.Append(String(100, u'x'), F);
    }
    XBench::TRatios Ratios;
    XBench::TRounds Turns;
    for (auto _ : State) {
        TRichEditor Ed;
        Ed.SetDocument(Doc);
        Ed.SetSel(0, Doc.Length());
        PangoAttrList* Attrs = pango_attr_list_new();
        PangoAttrList* Kept = nullptr;
        for (Integer I = 0; I < 10000; ++I) {
            PangoAttribute* A = pango_attr_size_new((200 + (I % 2) * 20) * PANGO_SCALE / 20);
            A->start_index = guint(I * 100);
            A->end_index = guint(I * 100 + 100);
            pango_attr_list_insert(Attrs, A);
        }
        const XBench::TTimes Mine = Turns.Run(
            Ratios, "ours / pango_attr_list_copy + change", [&] { Ed.ToggleSelStyle(CFE_BOLD); },
            [&] {
                // The editor keeps what the change replaced for its undo:
                // the reference keeps the attributes as they were.
                Kept = pango_attr_list_copy(Attrs);
                PangoAttribute* Bold = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
                Bold->start_index = 0;
                Bold->end_index = guint(Doc.Length());
                pango_attr_list_change(Attrs, Bold);
            });
        pango_attr_list_unref(Attrs);
        if (Kept)
            pango_attr_list_unref(Kept);
        State.SetIterationTime(Mine.Wall);
    }
    Ratios.Print();
}
BENCHMARK(BM_ToggleBold)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

constexpr int TocPanelCount = 200;
constexpr int TocSteps = 10;

// Each description its own (the number in every run): panels of a real
// table of contents share few runs of words.
std::string TocMarkup(int I)
{
    const std::string N = std::to_string(I);
    return "Pack " + N + ": <b>winter " + N + "</b> pictures of mountains " + N + ", lakes and <i>snowy " + N +
        "</i> forests, forty in all, for every month of the year " + N + ".";
}

String TocDescription(int I)
{
    const String N = S(std::to_string(I));
    return u"{\\rtf1 Pack " + N + u": {\\b winter " + N + u"} pictures of mountains " + N + u", lakes and {\\i snowy " +
        N + u"} forests, forty in all, for every month of the year " + N + u".}";
}

// The font a description that names none is shown in, as ours shows it:
// the rich text's default face and size.
void UsePanelFont(PangoContext* Context)
{
    const TRichCharFormat Default;
    PangoFontDescription* Font = pango_font_description_new();
    pango_font_description_set_family(Font, StringToUTF8(Default.FaceName).c_str());
    pango_font_description_set_size(Font, Default.Height * PANGO_SCALE / 20);
    pango_context_set_font_description(Context, Font);
    pango_font_description_free(Font);
}

// A panel's text drawn as a pango user draws it: a surface of the text's
// height at the panel's width, white, the layout shown in black.
void DrawPangoPanel(PangoLayout* Layout, int TextWidth)
{
    int W = 0, H = 0;
    pango_layout_get_pixel_size(Layout, &W, &H);
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, TextWidth, std::max(H, 1));
    cairo_t* Cr = cairo_create(Surface);
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_paint(Cr);
    cairo_set_source_rgb(Cr, 0, 0, 0);
    pango_cairo_show_layout(Cr, Layout);
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
}

// The reference: each panel keeps its description's pango layout, as a
// toolkit's label keeps its own (ours keeps each paragraph set up for pango
// from one width to the next); at each width the layout is given the
// panel's text width, laid out and painted on a cairo surface of its own.
class TPangoPanels {
public:
    TPangoPanels()
    {
        std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
        FContext = FontSystem::NewContext(fqAntialiased);
        UsePanelFont(FContext);
        for (int I = 0; I < TocPanelCount; ++I) {
            PangoLayout* Layout = pango_layout_new(FContext);
            const std::string Markup = TocMarkup(I);
            pango_layout_set_markup(Layout, Markup.data(), int(Markup.size()));
            // Laid out once as it is made, as ours renders each panel when
            // it is filled.
            pango_layout_get_pixel_size(Layout, nullptr, nullptr);
            FLayouts.push_back(Layout);
        }
    }
    ~TPangoPanels()
    {
        std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
        for (PangoLayout* Layout : FLayouts)
            g_object_unref(Layout);
        g_object_unref(FContext);
    }
    void Step(int TextWidth)
    {
        std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
        for (PangoLayout* Layout : FLayouts) {
            pango_layout_set_width(Layout, TextWidth * PANGO_SCALE);
            DrawPangoPanel(Layout, TextWidth);
        }
    }

    // Every layout drawn at TextWidth as Step draws it, one below the
    // other, into a PNG.
    void Picture(int TextWidth, const std::string& File)
    {
        std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
        int Height = 0;
        for (PangoLayout* Layout : FLayouts) {
            pango_layout_set_width(Layout, TextWidth * PANGO_SCALE);
            int H = 0;
            pango_layout_get_pixel_size(Layout, nullptr, &H);
            Height += std::max(H, 1);
        }
        cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, TextWidth, std::max(Height, 1));
        cairo_t* Cr = cairo_create(Surface);
        cairo_set_source_rgb(Cr, 1, 1, 1);
        cairo_paint(Cr);
        cairo_set_source_rgb(Cr, 0, 0, 0);
        int Y = 0;
        for (PangoLayout* Layout : FLayouts) {
            int H = 0;
            pango_layout_get_pixel_size(Layout, nullptr, &H);
            cairo_move_to(Cr, 0, Y);
            pango_cairo_show_layout(Cr, Layout);
            Y += std::max(H, 1);
        }
        cairo_destroy(Cr);
        cairo_surface_write_to_png(Surface, File.c_str());
        cairo_surface_destroy(Surface);
    }

private:
    PangoContext* FContext = nullptr;
    std::vector<PangoLayout*> FLayouts;
};

// The reference as it was first written: each description's layout made
// anew at every width (its markup parsed, its breaks found again), kept to
// show what keeping the layouts is worth on pango's side.
void PangoTocStep(int TextWidth)
{
    std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
    PangoContext* Context = FontSystem::NewContext(fqAntialiased);
    UsePanelFont(Context);
    for (int I = 0; I < TocPanelCount; ++I) {
        PangoLayout* Layout = pango_layout_new(Context);
        const std::string Markup = TocMarkup(I);
        pango_layout_set_markup(Layout, Markup.data(), int(Markup.size()));
        pango_layout_set_width(Layout, TextWidth * PANGO_SCALE);
        DrawPangoPanel(Layout, TextWidth);
        g_object_unref(Layout);
    }
    g_object_unref(Context);
}

// The steps a rendered description cannot leave out, done with pango alone:
// the text laid out as a page (device-independent: at 1440 dots per inch,
// unhinted, as the page formatting does), then its pieces shaped again in
// the screen's font and drawn where the page put them, as the recorded page
// is drawn at screen scale. A recorded text is in one font, so PerRun draws
// each run of one format on its own, as the recording's texts are; else a
// line at a time. Its ratio to the plain reference is the cost of the two
// passes; ours over it is what the rest of ours adds (the hidden rich edit,
// the recording, the coverage masks blended through the clip, the image's
// copy).
void PangoTwoPassTocStep(int TextWidth, bool PerRun)
{
    std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
    PangoContext* Page = pango_font_map_create_context(FontSystem::FontMap());
    UsePanelFont(Page);
    cairo_font_options_t* Options = cairo_font_options_create();
    cairo_font_options_set_hint_style(Options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(Options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(Page, Options);
    cairo_font_options_destroy(Options);
    pango_cairo_context_set_resolution(Page, 1440);
    PangoContext* Screen = FontSystem::NewContext(fqAntialiased);
    UsePanelFont(Screen);
    for (int I = 0; I < TocPanelCount; ++I) {
        const std::string Markup = TocMarkup(I);
        PangoLayout* Layout = pango_layout_new(Page);
        pango_layout_set_markup(Layout, Markup.data(), int(Markup.size()));
        pango_layout_set_width(Layout, TextWidth * 15 * PANGO_SCALE);
        pango_layout_set_wrap(Layout, PANGO_WRAP_WORD_CHAR);
        struct TPiece {
            int Start, Length, X, Baseline; // bytes; pixels
        };
        std::vector<TPiece> Pieces;
        PangoLayoutIter* Iter = pango_layout_get_iter(Layout);
        do {
            const int Baseline = pango_layout_iter_get_baseline(Iter) / PANGO_SCALE / 15;
            if (!PerRun) {
                const PangoLayoutLine* Line = pango_layout_iter_get_line_readonly(Iter);
                Pieces.push_back({ Line->start_index, Line->length, 0, Baseline });
            } else if (const PangoLayoutRun* Run = pango_layout_iter_get_run_readonly(Iter)) {
                PangoRectangle Logical;
                pango_layout_iter_get_run_extents(Iter, nullptr, &Logical);
                Pieces.push_back({ Run->item->offset, Run->item->length, Logical.x / PANGO_SCALE / 15, Baseline });
            }
        } while (PerRun ? pango_layout_iter_next_run(Iter) : pango_layout_iter_next_line(Iter));
        pango_layout_iter_free(Iter);
        int Width = 0, Height = 0;
        pango_layout_get_size(Layout, &Width, &Height);
        Height = std::max(Height / PANGO_SCALE / 15, 1);
        cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, TextWidth, Height);
        cairo_t* Cr = cairo_create(Surface);
        cairo_set_source_rgb(Cr, 1, 1, 1);
        cairo_paint(Cr);
        cairo_set_source_rgb(Cr, 0, 0, 0);
        const char* Text = pango_layout_get_text(Layout);
        for (const TPiece& P : Pieces) {
            PangoLayout* Shown = pango_layout_new(Screen);
            pango_layout_set_text(Shown, Text + P.Start, P.Length);
            PangoAttrList* Attrs = pango_attr_list_copy(pango_layout_get_attributes(Layout));
            pango_attr_list_update(Attrs, 0, P.Start, 0);
            pango_layout_set_attributes(Shown, Attrs);
            pango_attr_list_unref(Attrs);
            cairo_move_to(Cr, P.X, P.Baseline - pango_layout_get_baseline(Shown) / PANGO_SCALE);
            pango_cairo_show_layout(Cr, Shown);
            g_object_unref(Shown);
        }
        cairo_destroy(Cr);
        cairo_surface_destroy(Surface);
        g_object_unref(Layout);
    }
    g_object_unref(Screen);
    g_object_unref(Page);
}

// Page faults served without a read (first touches of new memory) of this
// process so far: their price moves with the machine, their count does not,
// so each side's count is printed beside the ratios.
long MinorFaults()
{
    rusage U {};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_minflt;
}

// Work that adds its first touches of pages to Counts, a run each.
template<class F>
auto FaultsCounted(std::vector<double>& Counts, F& Work)
{
    return [&Counts, &Work] {
        const long Before = MinorFaults();
        Work();
        Counts.push_back(double(MinorFaults() - Before));
    };
}

// The panels' texts one below the other in one PNG: ours as each panel
// shows its text (File), pango's kept layouts drawn at TextWidth as the
// reference draws them (PangoFile), for a person to compare, and ours to
// compare with another build's (compare -metric AE).
void KeepTocPictures(TXITocPanels* Panels, TPangoPanels& Kept, int TextWidth, const std::string& File,
    const std::string& PangoFile)
{
    std::vector<TBitmap*> Shown;
    int Width = 1, Height = 0;
    for (Integer G = 0; G < Panels->Groups()->Count(); ++G) {
        TXIPanelList* List = Panels->Groups()->GetItem(G);
        for (Integer I = 0; I < List->Count(); ++I)
            if (auto* Panel = DynamicCast<TXITocPanel>(List->Panel(I)))
                if (auto* Bitmap = DynamicCast<TBitmap>(Panel->TextImage()->Picture()->Graphic())) {
                    Shown.push_back(Bitmap);
                    Width = std::max(Width, int(Bitmap->Width()));
                    Height += int(Bitmap->Height());
                }
    }
    cairo_surface_t* Ours = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, std::max(Height, 1));
    cairo_surface_flush(Ours);
    Byte* Rows = cairo_image_surface_get_data(Ours);
    const int Stride = cairo_image_surface_get_stride(Ours);
    int Y = 0;
    for (TBitmap* Bitmap : Shown)
        for (Integer Row = 0; Row < Bitmap->Height(); ++Row, ++Y) {
            const Byte* From = Bitmap->ScanLine(Row);
            auto* To = reinterpret_cast<std::uint32_t*>(Rows + size_t(Y) * size_t(Stride));
            for (Integer X = 0; X < Bitmap->Width(); ++X) {
                const Byte* P = From + size_t(X) * size_t(Bitmap->BytesPerPixel());
                To[X] = std::uint32_t(P[0]) | std::uint32_t(P[1]) << 8 | std::uint32_t(P[2]) << 16;
            }
        }
    cairo_surface_mark_dirty(Ours);
    cairo_surface_write_to_png(Ours, File.c_str());
    cairo_surface_destroy(Ours);
    Kept.Picture(TextWidth, PangoFile);
}

void BM_TocPanelsResize(benchmark::State& State)
{
    THeadlessPresenter Screen;
    TOwnedPtr<TXTocCollection> Toc(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    TOwnedPtr<TXTocGroupCollection> Groups(New<TXTocGroupCollection>(static_cast<TPersistent*>(nullptr)));
    for (int I = 0; I < TocPanelCount; ++I) {
        TXTocItem* Item = Toc->Add();
        Item->SetDisplayName(u"pack" + S(std::to_string(1000 + I)));
        Item->Rtf()->SetText(9, TocDescription(I));
        TXTocActionItem* A = Item->Actions()->Add();
        A->SetDisplayName(u"download");
        A->Caption()->SetText(9, u"Download");
    }
    TForm* Form = New<TForm>(nullptr);
    Form->SetBounds(0, 0, 600, 400);
    auto* Panels = New<TXITocPanels>(Form);
    Panels->SetHost(Form);
    Panels->SetColumns(1);
    Panels->SetFullWidth(true);
    FillTocPanels(Panels, Toc.get(), Groups.get(), nullptr, nullptr, false);
    XBench::TRatios Ratios;
    int Width = 600;
    XBench::TRounds Turns, Anew, ByLine, ByRun, Over;
    std::vector<double> OurFaults, PangoFaults;
    TPangoPanels Kept;
    // Each run of ours resizes through new widths, so every panel renders.
    auto Ours = [&] {
        for (int Step = 0; Step < TocSteps; ++Step) {
            Form->SetWidth(Width + 1 + Step);
            Panels->UpdateFullWidth();
            Panels->Relayout();
        }
        Width += TocSteps;
    };
    for (auto _ : State) {
        // All lay out for the same widths: the references at the panels'
        // text width of each step.
        const int TextWidth = Form->ClientWidth() - 10 - 12;
        auto Pango = [&] {
            for (int Step = 0; Step < TocSteps; ++Step)
                Kept.Step(TextWidth + 1 + Step);
        };
        auto PangoAnew = [&] {
            for (int Step = 0; Step < TocSteps; ++Step)
                PangoTocStep(TextWidth + 1 + Step);
        };
        auto TwoPass = [&](bool PerRun) {
            return [&, PerRun] {
                for (int Step = 0; Step < TocSteps; ++Step)
                    PangoTwoPassTocStep(TextWidth + 1 + Step, PerRun);
            };
        };
        const XBench::TTimes Mine = Turns.Run(Ratios, "200 TOC panels per resize step: ours / pango on cairo",
            FaultsCounted(OurFaults, Ours), FaultsCounted(PangoFaults, Pango));
        Anew.Run(Ratios, "ours / pango on cairo making each layout anew", Ours, PangoAnew);
        ByLine.Run(Ratios, "pango, page then screen lines / pango on cairo anew", TwoPass(false), PangoAnew);
        ByRun.Run(Ratios, "pango, page then screen runs / pango on cairo anew", TwoPass(true), PangoAnew);
        Over.Run(Ratios, "ours / pango, page then screen runs", Ours, TwoPass(true));
        State.SetIterationTime(Mine.Wall);
    }
    if (const char* Keep = std::getenv("QUORVALE_BENCH_KEEP"))
        KeepTocPictures(Panels, Kept, Form->ClientWidth() - 10 - 12, std::string(Keep) + "/toc-panels.png",
            std::string(Keep) + "/toc-panels-pango.png");
    Form->Free();
    Ratios.Print();
    std::printf("first touches of pages a run: ours %.0f, pango on cairo %.0f (medians)\n", XBench::Median(OurFaults),
        XBench::Median(PangoFaults));
}
BENCHMARK(BM_TocPanelsResize)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    InitializeUnits();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FinalizeUnits();
    return 0;
}
