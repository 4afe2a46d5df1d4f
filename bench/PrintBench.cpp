// An A4 print template printed to a PDF file at 300 and 600 dpi, in pages
// per second, beside cairo alone writing the same page picture to a PDF
// and ImageMagick's `convert page.png page.pdf`; the ratios are printed.
#include "calendar_pages/XDesign.Printing.h"
#include "calendar_pages/XDesign.Stored.h"
#include "calendar_pages/XDesign.Templates.h"
#include "calendar_pages/tests/DesignCalendarFixture.h"
#include "platform/gdi/PngImage.h"
#include "platform/print/Printers.h"
#include "platform/rtl/Units.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/win/Presenter.h"
#include "bench/BenchSupport.h"
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace DesignTesting;

// Benchmarks get an index of 0 or 1 from DenseRange, not a dpi; this table turns it into 300 or
// 600.
constexpr Integer Dpis[] = { 300, 600 };
// Set by main before the benchmarks run and deleted after the report. LoadA4, BM_Ours, BM_Cairo
// and ConvertTime all dereference these.
Testing::TTempFolder* Work = nullptr;
TDesignCalendar* Calendar = nullptr;
// Fastest seconds per key, such as "ours 300" or "cairo 600". The keys are built in the benchmarks
// and read back in main.
std::map<std::string, double> Best;

// Stores the first time for a name, and afterwards only a lower one. Given 0.42 then 0.39, 0.39 is
// kept; given 0.39 then 0.42, 0.39 stays.
void Keep(const std::string& Name, double Seconds)
{
    auto It = Best.find(Name);
    if (It == Best.end() || Seconds < It->second)
        Best[Name] = Seconds;
}

// Aborts the whole run if the template does not load. ShowMarch2024 reads the global Calendar, so
// this is only valid between its creation and deletion in main.
TOwnedPtr<TXPageObject> LoadA4()
{
    TOwnedPtr<TXStoredPage> Stored(New<TXStoredPage>(static_cast<TComponent*>(nullptr)));
    TOwnedPtr<TXPageObject> Page(New<TXPageObject>());
    if (!Stored->LoadInto(DesignTemplateText(u"Image top - 1 month - portrait"), Page.get(), false))
        std::abort();
    ShowMarch2024(Page.get(), *Calendar);
    return Page;
}

void BM_Ours(benchmark::State& State)
{
    const Integer Dpi = Dpis[State.range(0)];
    auto Page = LoadA4();
    // The printer target and resolution are set once, before timing, so every timed call writes
    // ours.pdf at this dpi.
    Printer()->SetFileName(Work->File("ours.pdf"));
    Printer()->SetResolution(Dpi);
    for (auto _ : State) {
        // Under UseManualTime only the printing is timed. The same seconds go both to the library
        // and to Best.
        const double T = XBench::Timed([&] { PrintDesignPage(Page.get(), u"Bench", Dpi, nullptr, false); });
        Keep("ours " + std::to_string(Dpi), T);
        State.SetIterationTime(T);
    }
    // The same picture for the peers.
    auto B = MakeOwned<TBitmap>();
    // After the timed loop, the page is saved as page300.png or page600.png in Work. ConvertTime
    // reads that file, so it runs only after RunSpecifiedBenchmarks.
    Page->RenderToBitmap(B.get(), Dpi, Dpi);
    auto Png = MakeOwned<TPngImage>();
    Png->Assign(B.get());
    Png->SaveToFile(Work->File("page" + std::to_string(Dpi) + ".png"));
}

// cairo alone: the page picture (already rendered) as one image on an A4 PDF page.
void BM_Cairo(benchmark::State& State)
{
    const Integer Dpi = Dpis[State.range(0)];
    auto Page = LoadA4();
    auto B = MakeOwned<TBitmap>();
    Page->RenderToBitmap(B.get(), Dpi, Dpi);
    // 32-bit rows give the four bytes per pixel that CAIRO_FORMAT_RGB24 reads from the scanline
    // buffer.
    B->SetPixelFormat(pf32bit);
    const std::string Out = (Work->Path() / "cairo.pdf").string();
    for (auto _ : State) {
        const double T = XBench::Timed([&] {
            cairo_surface_t* Img = cairo_image_surface_create_for_data(B->ScanLine(0), CAIRO_FORMAT_RGB24, B->Width(),
                B->Height(), B->BytesPerScanline());
            // A4 in PDF points.
            cairo_surface_t* Pdf = cairo_pdf_surface_create(Out.c_str(), 595.2756, 841.8898);
            cairo_t* Cr = cairo_create(Pdf);
            // Maps pixels to points. At 300 dpi, 2480 pixels times 72 / 300 gives 595.2 points,
            // the page width.
            cairo_scale(Cr, 72.0 / Dpi, 72.0 / Dpi);
            cairo_set_source_surface(Cr, Img, 0, 0);
            cairo_paint(Cr);
            cairo_destroy(Cr);
            // Finishing writes the PDF out inside the timed span, so file output is counted as it
            // is for ours.
            cairo_surface_finish(Pdf);
            cairo_surface_destroy(Pdf);
            cairo_surface_destroy(Img);
        });
        Keep("cairo " + std::to_string(Dpi), T);
        State.SetIterationTime(T);
    }
}

// Best of three runs; the first nonzero exit makes the result -1.
double ConvertTime(Integer Dpi)
{
    double BestTime = -1;
    const std::string In = "page" + std::to_string(Dpi) + ".png";
    for (int I = 0; I < 3; ++I) {
        Testing::TToolResult R;
        const double T = XBench::Timed([&] {
            R = Testing::RunTool({ "convert", "-limit", "thread", "1", In, "page.pdf" }, Work->Path());
        });
        if (R.ExitCode != 0)
            return -1;
        BestTime = BestTime < 0 ? T : std::min(BestTime, T);
    }
    return BestTime;
}

} // namespace

BENCHMARK(BM_Ours)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Cairo)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // HOME points at a temporary folder for the whole run, so nothing reads or writes the real
    // home.
    Testing::TTempFolder Home("print-bench-home");
    Testing::TScopedEnv HomeVar("HOME", Home.Path().string());
    InitializeUnits();
    {
        THeadlessPresenter Screen;
        TClockAt Clock(CalendarTesting::D(2024, 3, 20));
        Work = new Testing::TTempFolder("print-bench");
        Calendar = new TDesignCalendar;
        benchmark::RunSpecifiedBenchmarks();
        const bool Magick = Testing::HaveTool("convert");
        for (Integer Dpi : Dpis) {
            const std::string D = std::to_string(Dpi);
            // Convert is -1 when the tool is missing or fails.
            const double Ours = Best["ours " + D], Cairo = Best["cairo " + D], Convert = Magick ? ConvertTime(Dpi) : -1;
            std::printf("\nA4 template to PDF at %d dpi, one core\n", Dpi);
            // Pages per second is the reciprocal of the best time: 0.25 s gives 4 pages/s.
            std::printf("  %-40s %8.2f pages/s\n", "ours (render, layout, PDF file)", 1 / Ours);
            std::printf("  %-40s %8.2f pages/s\n", "cairo alone (picture to PDF)", 1 / Cairo);
            if (Convert > 0)
                std::printf("  %-40s %8.2f pages/s\n", "convert page.png page.pdf", 1 / Convert);
            else
                std::printf("  %-40s %15s\n", "convert page.png page.pdf", "(refused)");
            // Ratio of times: above 1 means ours is slower than cairo alone.
            std::printf("  %-40s %8.2f\n", "ours / cairo (time)", Ours / Cairo);
            if (Convert > 0)
                std::printf("  %-40s %8.2f\n", "ours / convert (time)", Ours / Convert);
        }
        // Deleted while the presenter and clock are still alive.
        delete Calendar;
        delete Work;
    }
    benchmark::Shutdown();
    // Releases pango's default font map before the units are finalized.
    pango_cairo_font_map_set_default(nullptr);
    FinalizeUnits();
    return 0;
}
