// The wallpaper's production beside what a user would pick instead, ratios
// printed: RenderWallpaper of two 3840 x 2160 monitors with the demo pack
// (the picture read from its pack, the page laid out and rendered with the
// month and the control row, both monitors' files and the desktop's PNG
// written, the root picture set) beside
// - the vips command line making the same desktop picture: the picture
//   resized to each monitor, a month panel composited over it, the two
//   joined and saved as PNG;
// - cairo doing the same composition in one process: the picture decoded
//   and painted on each monitor's half, the panel and the month's days
//   drawn, the PNG written.
#include "bench/BenchSupport.h"
#include "bench/DeskBench.h"
#include "framework/core/XCore.Clock.h"
#include "framework/core/XSpark.App.h"
#include "platform/gdi/JpegImage.h"
#include "lumeno/skins/XFoto.ControlImages.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "platform/rtl/Units.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/win/Presenter.h"
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

XBench::TRatios Ratios;

using XBench::DemoAddress;
using XBench::MonitorHeight;
using XBench::MonitorWidth;

// The engine on two monitors side by side, the picture and the month
// panel of the references as files.
struct TDesk : XBench::TDeskEngineScene {
    fs::path Photo;
    fs::path Panel;

    TDesk()
        : TDeskEngineScene("wallpaper-bench", 2)
    {
        // The same picture for the others, as the file it is in the pack.
        Engine->LoadFoto(DemoAddress, fpPartDisplay);
        Photo = Folder / "photo.jpg";
        TStream* Data = Engine->LoadedPack()->CurrentFoto()->ImageData()->DataStream();
        Data->SetPosition(0);
        Testing::Bytes Bytes(size_t(Data->Size()));
        Data->ReadBuffer(Bytes.data(), Int64(Bytes.size()));
        Testing::WriteFileBytes(Photo, Bytes);
        Engine->FreePack();
        Panel = Folder / "panel.png";
        DrawPanel(Panel);
    }

    // The month panel as a picture of its own.
    static void DrawPanel(const fs::path& File)
    {
        cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1100, 700);
        cairo_t* Cr = cairo_create(S);
        XBench::DrawMonthPanel(Cr, 0, 0);
        cairo_destroy(Cr);
        cairo_surface_write_to_png(S, File.c_str());
        cairo_surface_destroy(S);
    }
};
TDesk* Desk = nullptr;

double Vips()
{
    const fs::path F = Desk->Folder.Path();
    const std::vector<std::vector<std::string>> Steps = {
        { "vips", "resize", Desk->Photo.string(), (F / "big.v").string(), "1.0", "--kernel", "lanczos3" },
        { "vips", "composite2", (F / "big.v").string(), Desk->Panel.string(), (F / "m.v").string(), "over", "--x",
            "2600", "--y", "60" },
        { "vips", "arrayjoin", (F / "m.v").string() + " " + (F / "m.v").string(), (F / "desk.v").string(), "--across",
            "2" },
        { "vips", "pngsave", (F / "desk.v").string(), (F / "vips.png").string() },
    };
    return XBench::Timed([&] {
        for (const auto& Argv : Steps) {
            const Testing::TToolResult R = Testing::RunTool(Argv);
            if (R.ExitCode != 0)
                std::fprintf(stderr, "%s %s failed: %d\n", Argv[0].c_str(), Argv[1].c_str(), R.ExitCode);
        }
    });
}

double Cairo()
{
    return XBench::Timed([&] {
        TOwnedPtr<TJPEGImage> Jpeg(MakeOwned<TJPEGImage>());
        Jpeg->LoadFromFile(S(Desk->Photo.string()));
        TOwnedPtr<TBitmap> Picture(MakeOwned<TBitmap>());
        Picture->Assign(Jpeg.get());
        Picture->SetPixelFormat(pf32bit);
        cairo_surface_t* Photo = cairo_image_surface_create_for_data(Picture->ScanLine(0), CAIRO_FORMAT_RGB24,
            Picture->Width(), Picture->Height(), Picture->Width() * 4);
        cairo_surface_t* Out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2 * MonitorWidth, MonitorHeight);
        cairo_t* Cr = cairo_create(Out);
        for (int M = 0; M < 2; ++M) {
            cairo_save(Cr);
            cairo_translate(Cr, M * MonitorWidth, 0);
            cairo_scale(Cr, double(MonitorWidth) / Picture->Width(), double(MonitorHeight) / Picture->Height());
            cairo_set_source_surface(Cr, Photo, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(Cr), CAIRO_FILTER_GOOD);
            cairo_paint(Cr);
            cairo_restore(Cr);
            XBench::DrawMonthPanel(Cr, M * MonitorWidth + 2600, 60);
        }
        cairo_destroy(Cr);
        cairo_surface_write_to_png(Out, (Desk->Folder.Path() / "cairo.png").c_str());
        cairo_surface_destroy(Out);
        cairo_surface_destroy(Photo);
    });
}

void BM_RenderWallpaperOfTwo4KMonitors(benchmark::State& State)
{
    XBench::TRounds ToVips, ToCairo;
    bool Made = true;
    auto Ours = [&] {
        const Integer Before = Desk->Engine->RenderCount;
        Desk->Engine->RenderWallpaper();
        Made = Made && Desk->Engine->RenderCount == Before + 1;
    };
    for (auto _ : State) {
        const XBench::TTimes Mine =
            ToVips.Run(Ratios, "RenderWallpaper of two 4K monitors / vips resize+composite+pngsave", Ours, Vips);
        ToCairo.Run(Ratios, "RenderWallpaper of two 4K monitors / cairo composition + PNG", Ours, Cairo);
        if (!Made)
            State.SkipWithError("no wallpaper was made");
        State.SetIterationTime(Mine.Wall);
    }
}

}

BENCHMARK(BM_RenderWallpaperOfTwo4KMonitors)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    return XBench::RunHeadlessScene(argc, argv, Desk, Ratios);
}
