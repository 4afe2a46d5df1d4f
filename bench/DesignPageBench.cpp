// A full wallpaper page (a photo, the month box, the caption, the schedule
// with a quick note and journals, four advertising pictures) loaded from
// its stored layout, laid out and rendered at 1920 x 1080 and 3840 x 2160,
// on one core, beside what a user would run instead:
// - cairo composing the same scene: the decoded photo scaled with
//   CAIRO_FILTER_GOOD, the pictures and panels painted OVER with a constant
//   alpha, the month's days, the caption and the schedule's lines as pango
//   text;
// - `vips` (one thread): `resize` of the JPEG to the page and `composite2`
//   of the four pictures and the two panels, each step net of a `vips copy`
//   of the page (vips has no text in that pipeline).
// Ours is timed as a first render (layout and every layer), a render with
// uncached layers (what printing does) and a render of an unchanged page
// with cached layers; the ratios of the best times are printed, and those
// of ours and cairo run in turns, round by round (median and range, wall
// and CPU).
#include "calendar_pages/XDesign.Stored.h"
#include "calendar_pages/XDesign.Templates.h"
#include "calendar_pages/tests/DesignCalendarFixture.h"
#include "platform/gdi/JpegImage.h"
#include "platform/gdi/PngImage.h"
#include "platform/rtl/Units.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/win/Presenter.h"
#include "bench/BenchSupport.h"
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace DesignTesting;

constexpr Integer PhotoW = 4000, PhotoH = 2667, AdW = 300, AdH = 250;

struct TSize2 {
    Integer W, H;
};
constexpr TSize2 Sizes[] = { { 1920, 1080 }, { 3840, 2160 } };

struct TFixture {
    Testing::TTempFolder Folder { "design-page-bench" };
    std::string PhotoPath = (Folder / "photo.jpg").string();
    std::vector<std::string> AdPaths;
    TDesignCalendar Calendar;

    TFixture()
    {
        auto Big = XBench::Photo(pf24bit, PhotoW, PhotoH);
        auto J = MakeOwned<TJPEGImage>();
        J->Assign(Big.get());
        J->SaveToFile(S(PhotoPath));
        for (Integer I = 1; I <= 4; ++I) {
            auto Ad = XBench::Photo(pf24bit, AdW, AdH);
            auto P = MakeOwned<TPngImage>();
            P->Assign(Ad.get());
            AdPaths.push_back((Folder / ("ad" + std::to_string(I) + ".png")).string());
            P->SaveToFile(S(AdPaths.back()));
        }
    }
};

TFixture* Fix = nullptr;

// Fastest run of each named piece of work, in seconds.
std::map<std::string, double> Best;

void Keep(const std::string& Name, double Seconds)
{
    auto It = Best.find(Name);
    if (It == Best.end() || Seconds < It->second)
        Best[Name] = Seconds;
}

std::string Key(const char* What, const TSize2& Size)
{
    return std::string(What) + " " + std::to_string(Size.W);
}

// The stored layout with the schedule and the four pictures, its photo,
// pictures and calendar in place.
TOwnedPtr<TXPageObject> LoadPage()
{
    TOwnedPtr<TXStoredPage> Stored(New<TXStoredPage>(static_cast<TComponent*>(nullptr)));
    TOwnedPtr<TXPageObject> Page(New<TXPageObject>());
    if (!Stored->LoadInto(DesignTemplateText(u"0_s"), Page.get(), false))
        std::abort();
    ShowMarch2024(Page.get(), Fix->Calendar);
    // The photo with its caption in the credit band.
    for (const char16_t* Name : { u"Background", u"Foto" })
        if (auto* Picture = DynamicCast<TXDBorderItem>(Page->FindItem(Name))) {
            Picture->Image()->LoadFromFile(S(Fix->PhotoPath), false);
            Picture->SetStrProp(150, u"Spring by the lake");
        }
    for (Integer I = 1; I <= 4; ++I)
        if (auto* Ad = DynamicCast<TXDBorderItem>(Page->FindItem(u"Ad" + IntToStr(I))))
            Ad->Image()->LoadFromFile(S(Fix->AdPaths[size_t(I - 1)]), false);
    return Page;
}

void BM_Ours(benchmark::State& State)
{
    const TSize2 Size = Sizes[State.range(0)];
    TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
    for (auto _ : State) {
        TOwnedPtr<TXPageObject> Page;
        Keep(Key("load", Size), XBench::Timed([&] { Page = LoadPage(); }));
        Page->RescaleTo(Size.W, Size.H, 0, 0, 0, 0);
        Keep(Key("first", Size), XBench::Timed([&] { Page->RenderPage(B.get(), true); }));
        Keep(Key("cached", Size), XBench::Timed([&] { Page->RenderPage(B.get(), false); }));
        Page->CacheLayers = false;
        Keep(Key("uncached", Size), XBench::Timed([&] { Page->RenderPage(B.get(), true); }));
        State.SetIterationTime(Best[Key("uncached", Size)]);
        if (std::getenv("X_BENCH_PICTURES"))
            SaveDesignPicture(B.get(), "bench-page-" + std::to_string(Size.W) + ".png");
    }
}

// Pango text at (X, Y) in a sans font Px pixels tall.
void Text(cairo_t* Cr, PangoLayout* L, double X, double Y, Integer Px, const char* Utf8)
{
    PangoFontDescription* F = pango_font_description_from_string("Liberation Sans");
    pango_font_description_set_absolute_size(F, Px * PANGO_SCALE);
    pango_layout_set_font_description(L, F);
    pango_font_description_free(F);
    pango_layout_set_text(L, Utf8, -1);
    cairo_move_to(Cr, X, Y);
    pango_cairo_show_layout(Cr, L);
}

void Panel(cairo_t* Cr, double X, double Y, double W, double H, double Alpha)
{
    cairo_set_source_rgba(Cr, 1, 1, 1, Alpha);
    cairo_rectangle(Cr, X, Y, W, H);
    cairo_fill(Cr);
}

// The same scene composed by cairo, from the JPEG on.
void CairoScene(const TSize2& Size, cairo_surface_t* Target, const std::vector<TOwnedPtr<TBitmap>>& Ads)
{
    auto J = MakeOwned<TJPEGImage>();
    J->LoadFromFile(S(Fix->PhotoPath));
    auto Photo = MakeOwned<TBitmap>();
    Photo->SetPixelFormat(pf32bit);
    J->AssignTo(Photo.get());
    Photo->SetPixelFormat(pf32bit);
    cairo_surface_t* From = cairo_image_surface_create_for_data(Photo->ScanLine(0), CAIRO_FORMAT_RGB24, Photo->Width(),
        Photo->Height(), Photo->BytesPerScanline());
    cairo_t* Cr = cairo_create(Target);
    cairo_save(Cr);
    cairo_scale(Cr, double(Size.W) / PhotoW, double(Size.H) / PhotoH);
    cairo_set_source_surface(Cr, From, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(Cr), CAIRO_FILTER_GOOD);
    cairo_paint(Cr);
    cairo_restore(Cr);
    const double U = Size.W / 1920.0;
    for (size_t I = 0; I < Ads.size(); ++I) {
        cairo_surface_t* Ad = cairo_image_surface_create_for_data(Ads[I]->ScanLine(0), CAIRO_FORMAT_RGB24, AdW, AdH,
            Ads[I]->BytesPerScanline());
        cairo_save(Cr);
        cairo_translate(Cr, (40 + 320 * double(I)) * U, 780 * U);
        cairo_scale(Cr, U, U);
        cairo_set_source_surface(Cr, Ad, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(Cr), CAIRO_FILTER_GOOD);
        cairo_paint_with_alpha(Cr, 0.8);
        cairo_restore(Cr);
        cairo_surface_destroy(Ad);
    }
    PangoLayout* L = pango_cairo_create_layout(Cr);
    // The month box: a panel and the days in seven columns.
    Panel(Cr, 1420 * U, 60 * U, 440 * U, 380 * U, 0.7);
    cairo_set_source_rgb(Cr, 0.1, 0.1, 0.1);
    Text(Cr, L, 1440 * U, 70 * U, Integer(32 * U), "March 2024");
    for (int D = 1; D <= 31; ++D)
        Text(Cr, L, (1440 + 60 * ((D + 3) % 7)) * U, (130 + 50 * ((D + 3) / 7)) * U, Integer(26 * U),
            std::to_string(D).c_str());
    // The caption.
    cairo_set_source_rgb(Cr, 1, 1, 1);
    Text(Cr, L, 60 * U, 60 * U, Integer(64 * U), "Spring by the lake");
    // The schedule: a panel, the quick note and the days' lines.
    Panel(Cr, 1420 * U, 470 * U, 440 * U, 560 * U, 0.7);
    cairo_set_source_rgb(Cr, 0.1, 0.1, 0.1);
    const char* Lines[] = { "Buy flowers", "Call the garden centre", "Wednesday, 20 March 2024", "Spring day", "Market",
        "Kite festival", "Thursday, 21 March 2024", "Dentist at ten", "Friday, 22 March 2024", "Quiet day",
        "Monday, 25 March 2024", "Trip to the coast", "Pack the blue bag" };
    for (size_t I = 0; I < std::size(Lines); ++I)
        Text(Cr, L, 1440 * U, (480 + 40 * double(I)) * U, Integer(22 * U), Lines[I]);
    g_object_unref(L);
    cairo_destroy(Cr);
    cairo_surface_flush(Target);
    cairo_surface_destroy(From);
}

void BM_Cairo(benchmark::State& State)
{
    const TSize2 Size = Sizes[State.range(0)];
    std::vector<TOwnedPtr<TBitmap>> Ads;
    for (Integer I = 0; I < 4; ++I)
        Ads.push_back(XBench::Photo(pf32bit, AdW, AdH));
    cairo_surface_t* Target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Size.W, Size.H);
    for (auto _ : State) {
        const double T = XBench::Timed([&] { CairoScene(Size, Target, Ads); });
        Keep(Key("cairo", Size), T);
        State.SetIterationTime(T);
    }
    cairo_surface_destroy(Target);
}

XBench::TRatios Ratios;

// A render of ours (cached or uncached layers, by range 1) and the cairo
// scene in turns, round by round: the ratios with their range, wall and
// CPU.
void BM_InTurns(benchmark::State& State)
{
    const TSize2 Size = Sizes[State.range(0)];
    const bool Cached = State.range(1) != 0;
    std::vector<TOwnedPtr<TBitmap>> Ads;
    for (Integer I = 0; I < 4; ++I)
        Ads.push_back(XBench::Photo(pf32bit, AdW, AdH));
    cairo_surface_t* Target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Size.W, Size.H);
    TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
    TOwnedPtr<TXPageObject> Page = LoadPage();
    Page->RescaleTo(Size.W, Size.H, 0, 0, 0, 0);
    Page->RenderPage(B.get(), true);
    Page->CacheLayers = Cached;
    const std::string Name = "page " + std::to_string(Size.W) + "x" + std::to_string(Size.H) + ", " +
        (Cached ? "cached" : "uncached") + " layers / cairo";
    XBench::TRounds Turns;
    for (auto _ : State)
        State.SetIterationTime(
            Turns
                .Run(
                    Ratios, Name, [&] { Page->RenderPage(B.get(), !Cached); }, [&] { CairoScene(Size, Target, Ads); })
                .Wall);
    cairo_surface_destroy(Target);
}

// The best of three runs of a vips step with one thread, in seconds; -1
// when it fails.
double VipsTime(std::vector<std::string> Argv)
{
    Argv.insert(Argv.begin(), { "env", "VIPS_CONCURRENCY=1", "vips" });
    double BestTime = -1;
    for (int I = 0; I < 3; ++I) {
        Testing::TToolResult R;
        const double T = XBench::Timed([&] { R = Testing::RunTool(Argv, Fix->Folder.Path()); });
        if (R.ExitCode != 0) {
            std::fprintf(stderr, "vips %s failed (%d)\n", Argv[3].c_str(), R.ExitCode);
            return -1;
        }
        BestTime = BestTime < 0 ? T : std::min(BestTime, T);
    }
    return BestTime;
}

// The vips pipeline of the page: the JPEG resized to the page, then four
// pictures and two panels put over it, each step net of a copy.
double VipsPage(const TSize2& Size)
{
    const std::string W = std::to_string(Size.W), H = std::to_string(Size.H);
    const double U = Size.W / 1920.0;
    auto Scale = [](double V) { return std::to_string(V); };
    double Total = VipsTime({ "resize", "photo.jpg", "page0.v", Scale(double(Size.W) / PhotoW), "--vscale",
        Scale(double(Size.H) / PhotoH), "--kernel", "lanczos3" });
    // RGBA overlays: the pictures at 80 % and the panels at 70 %.
    VipsTime(
        { "black", "alpha.v", std::to_string(Integer(AdW * U)), std::to_string(Integer(AdH * U)), "--bands", "1" });
    VipsTime({ "linear", "alpha.v", "alpha204.v", "1", "204", "--uchar" });
    VipsTime({ "extract_band", "ad1.png", "adrgb.v", "0", "--n", "3" });
    VipsTime({ "resize", "adrgb.v", "adscaled.v", Scale(U) });
    VipsTime({ "bandjoin", "adscaled.v alpha204.v", "ad.v" });
    VipsTime(
        { "black", "panel.v", std::to_string(Integer(440 * U)), std::to_string(Integer(560 * U)), "--bands", "4" });
    VipsTime({ "linear", "panel.v", "panelm.v", "1 1 1 1", "255 255 255 178", "--uchar" });
    VipsTime({ "copy", "panelm.v", "panelw.v", "--interpretation", "srgb" });
    const double Copy = VipsTime({ "copy", "page0.v", "copy.v" });
    if (Total < 0 || Copy < 0)
        return -1;
    std::string From = "page0.v";
    auto Over = [&](const std::string& Overlay, double X, double Y) {
        const std::string To = From == "page0.v" ? "page1.v" : From == "page1.v" ? "page2.v" : "page1.v";
        const double T = VipsTime({ "composite2", From, Overlay, To, "over", "--x", std::to_string(Integer(X * U)),
            "--y", std::to_string(Integer(Y * U)) });
        From = To;
        return T < 0 ? -1 : std::max(T - Copy, 1e-6);
    };
    for (int I = 0; I < 4; ++I)
        Total += Over("ad.v", 40 + 320 * I, 780);
    Total += Over("panelw.v", 1420, 60);
    Total += Over("panelw.v", 1420, 470);
    return Total;
}

void Line(const std::string& Name, double Seconds)
{
    if (Seconds >= 0)
        std::printf("  %-44s %9.1f ms\n", Name.c_str(), Seconds * 1e3);
    else
        std::printf("  %-44s %12s\n", Name.c_str(), "(missing)");
}

void Ratio(const std::string& Name, double Ours, double Theirs)
{
    if (Theirs <= 0)
        std::printf("  %-44s %12s\n", Name.c_str(), "(no peer)");
    else
        std::printf("  %-44s %9.2f\n", Name.c_str(), Ours / Theirs);
}

} // namespace

BENCHMARK(BM_Ours)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Cairo)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InTurns)
    ->ArgsProduct({ { 0, 1 }, { 0, 1 } })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Testing::TTempFolder Home("design-page-bench-home");
    Testing::TScopedEnv HomeVar("HOME", Home.Path().string());
    InitializeUnits();
    {
        THeadlessPresenter Screen;
        TClockAt Clock(CalendarTesting::D(2024, 3, 20));
        Fix = new TFixture;
        benchmark::RunSpecifiedBenchmarks();
        const bool Vips = Testing::HaveTool("vips");
        for (const TSize2& Size : Sizes) {
            const double VipsSeconds = Vips ? VipsPage(Size) : -1;
            std::printf("\nwallpaper page %dx%d from layout \"0_s\", one core\n", Size.W, Size.H);
            Line("ours: load (layout text, photo, pictures)", Best[Key("load", Size)]);
            Line("ours: first render (layout, every layer)", Best[Key("first", Size)]);
            Line("ours: render, uncached layers", Best[Key("uncached", Size)]);
            Line("ours: render, cached layers", Best[Key("cached", Size)]);
            Line("cairo (decode, GOOD scale, OVER, pango)", Best[Key("cairo", Size)]);
            Line("vips resize + composite2 (net, no text)", VipsSeconds);
            Ratio("ours uncached / cairo", Best[Key("uncached", Size)], Best[Key("cairo", Size)]);
            Ratio("ours cached / cairo", Best[Key("cached", Size)], Best[Key("cairo", Size)]);
            Ratio("ours uncached / vips", Best[Key("uncached", Size)], VipsSeconds);
            Ratio("ours cached / vips", Best[Key("cached", Size)], VipsSeconds);
        }
        std::printf("\nin turns, ours over cairo, median and range of the rounds:\n");
        Ratios.Print();
        delete Fix;
        Fix = nullptr;
    }
    benchmark::Shutdown();
    // The reference's fonts go before the picture layer resets cairo.
    pango_cairo_font_map_set_default(nullptr);
    FinalizeUnits();
    return 0;
}
