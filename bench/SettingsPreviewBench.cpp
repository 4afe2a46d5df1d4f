// The settings dialog's live preview beside what a user would pick
// instead, ratios printed:
// - one "style" refresh of a 3840 x 2160 monitor's design window
//   (UpdatePreview with the style flag: the month's style defaults applied
//   to the page and the page rendered again) beside a full RenderWallpaper
//   of the same monitor, and beside cairo drawing the month in its new
//   style as a layer and compositing it over the picture it keeps (the
//   least a compositing preview does per change);
// - filling the Images page from 40 packs of 50 pictures (each pack read
//   for its thumbnails, one group of panels per pack) beside vipsthumbnail
//   making the thumbnails of the same 2000 pictures.
#include "bench/BenchSupport.h"
#include "bench/DeskBench.h"
#include "framework/core/XCore.Clock.h"
#include "framework/core/XSpark.App.h"
#include "platform/gdi/JpegImage.h"
#include "framework/graphics/XImagePanels.h"
#include "lumeno/skins/XFoto.ControlImages.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/dialogs/XFoto.Dlgs.Images.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "platform/rtl/Units.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/win/Presenter.h"
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

XBench::TRatios Ratios;

using XBench::MonitorHeight;
using XBench::MonitorWidth;
constexpr Integer Packs = 40, PicturesPerPack = 50;

TOwnedPtr<TMemoryStream> Jpeg(Integer W, Integer H)
{
    TOwnedPtr<TBitmap> Picture = XBench::Photo(pf24bit, W, H);
    TOwnedPtr<TJPEGImage> Image(MakeOwned<TJPEGImage>());
    Image->Assign(Picture.get());
    TOwnedPtr<TMemoryStream> Bytes(MakeOwned<TMemoryStream>());
    Image->SaveToStream(Bytes.get());
    Bytes->SetPosition(0);
    return Bytes;
}

// The engine on one 4K monitor, the settings' design window made, and the
// packs of the Images page in the data folder.
struct TScene : XBench::TDeskEngineScene {
    // The picture as the preview keeps it.
    cairo_surface_t* Picture = nullptr;
    fs::path Originals;

    TScene()
        : TDeskEngineScene("settings-preview-bench", 1)
    {
        // The design window as the settings make it, its page made once.
        Ini->Desktop()->CopyDesignsToEditSets();
        Engine->Monitors()->Items(0)->DesignForm()->SetDynamicDlg(false);
        Engine->SettingsOpen = true;
        Engine->UpdatePreview(0, TXPreviewFlags::All());

        Picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, MonitorWidth, MonitorHeight);
        TOwnedPtr<TBitmap> Photo = XBench::Photo(pf32bit, MonitorWidth, MonitorHeight);
        cairo_surface_flush(Picture);
        for (Integer Y = 0; Y < MonitorHeight; ++Y)
            std::memcpy(cairo_image_surface_get_data(Picture) + Y * cairo_image_surface_get_stride(Picture),
                Photo->ScanLine(Y), size_t(MonitorWidth) * 4);
        cairo_surface_mark_dirty(Picture);

        WritePacks();
    }
    ~TScene()
    {
        Engine->SettingsOpen = false;
        cairo_surface_destroy(Picture);
    }

    // 40 packs of 50 pictures (640 x 427) with their stored thumbnails
    // (128 x 85), and the same pictures as files for vipsthumbnail.
    void WritePacks()
    {
        Originals = Folder / "originals";
        fs::create_directories(Originals);
        TOwnedPtr<TMemoryStream> Big = Jpeg(640, 427);
        TOwnedPtr<TMemoryStream> Small = Jpeg(128, 85);
        Testing::Bytes BigBytes(size_t(Big->Size()));
        Big->ReadBuffer(BigBytes.data(), Int64(BigBytes.size()));
        for (Integer P = 0; P < Packs; ++P) {
            TOwnedPtr<TXFotoPack> Pack(New<TXFotoPack>(static_cast<TComponent*>(nullptr)));
            TXFotoPackHeader* H = Pack->Header();
            H->SetFotoPackType(fpFoto);
            H->SetID(u"bench" + IntToStr(P));
            H->Title()->SetText(9, u"Pack " + IntToStr(P));
            for (Integer F = 0; F < PicturesPerPack; ++F) {
                const String Name = u"p" + IntToStr(F);
                TXFotoItem* Foto = Pack->Fotos()->Add();
                Foto->SetName(Name);
                H->FotoNames()->Add(Name);
                Big->SetPosition(0);
                Small->SetPosition(0);
                Foto->ImageData()->LoadFromStream(u"TJPEGImage", Big.get());
                Foto->Thn()->LoadFromStream(u"TJPEGImage", Small.get());
                Testing::WriteFileBytes(Originals / ("p" + std::to_string(P) + "_" + std::to_string(F) + ".jpg"),
                    BigBytes);
            }
            H->SetFotoCount(PicturesPerPack);
            H->Thn()->Assign(Pack->Fotos()->Items(0)->Thn());
            SaveFotoPackFile(Folder.File("data/Pictures/Bench" + std::to_string(P) + ".wfp"), Pack.get());
        }
        Headers->ScanAll(nullptr);
        // The page on the screen, as the settings show it.
        Engine->ImagesPage()->SetDynamicDlg(false);
        Engine->ImagesPage()->ShowForm();
    }
};
TScene* Scene = nullptr;

void BM_StyleRefreshOfA4KPreview(benchmark::State& State)
{
    TXFotoDeskEngine* Engine = Scene->Engine.get();
    auto Ours = [&] { Engine->UpdatePreview(0, { .Style = true }); };
    // Both sides keep their buffers from refresh to refresh, as a preview
    // does: made anew, the reference's 33 MB page was first touched inside
    // the clock, its page faults (huge pages or not, as the kernel found
    // memory) moving its time several-fold from run to run.
    cairo_surface_t* Month = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1100, 700);
    cairo_surface_t* Out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, MonitorWidth, MonitorHeight);
    auto Composite = [&] {
        // The month in its new style, drawn as a layer of its own.
        cairo_t* MonthCr = cairo_create(Month);
        cairo_set_operator(MonthCr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(MonthCr);
        cairo_set_operator(MonthCr, CAIRO_OPERATOR_OVER);
        XBench::DrawMonthPanel(MonthCr, 0, 0);
        cairo_destroy(MonthCr);
        cairo_t* Cr = cairo_create(Out);
        cairo_set_source_surface(Cr, Scene->Picture, 0, 0);
        cairo_paint(Cr);
        cairo_set_source_surface(Cr, Month, 2600, 60);
        cairo_paint(Cr);
        cairo_destroy(Cr);
        cairo_surface_flush(Out);
    };
    // Each buffer touched once before the clock, on both sides.
    Ours();
    Composite();
    // Each reference in turns with a refresh of its own.
    XBench::TRounds ByRender, ByCairo;
    for (auto _ : State) {
        const XBench::TTimes Mine = ByRender.Run(Ratios, "style UpdatePreview at 4K / RenderWallpaper of the monitor",
            Ours, [&] { Engine->RenderWallpaper(); });
        ByCairo.Run(Ratios, "style UpdatePreview at 4K / cairo month drawn and laid over the kept picture", Ours,
            Composite);
        State.SetIterationTime(Mine.Wall);
        State.counters["ours ms"] = Mine.Wall * 1000;
    }
    cairo_surface_destroy(Out);
    cairo_surface_destroy(Month);
}

void BM_FillTheImagesPage(benchmark::State& State)
{
    TXFotoDeskEngine* Engine = Scene->Engine.get();
    TXFotoImagesFre* Page = Engine->ImagesPage()->Frame();
    const fs::path Out = Scene->Folder.Path() / "thumbnails";
    std::vector<std::string> Argv { "vipsthumbnail", "--size", "128x85", "-o", (Out / "%s.jpg").string() };
    for (const auto& Entry : fs::directory_iterator(Scene->Originals))
        Argv.push_back(Entry.path().string());
    XBench::TRounds Turns;
    for (auto _ : State) {
        fs::remove_all(Out);
        fs::create_directories(Out);
        const XBench::TTimes Ours = Turns.Run(
            Ratios, "Images page from 40 x 50 pictures / vipsthumbnail of the 2000 pictures",
            [&] { Engine->Command(nullptr, 0, xhtCustom, {}, u"refresh", {}); },
            [&] {
                const Testing::TToolResult R = Testing::RunTool(Argv);
                if (R.ExitCode != 0)
                    std::fprintf(stderr, "vipsthumbnail failed: %d\n", R.ExitCode);
            });
        // The demo pack beside the program is one more.
        if (!Page || Page->ImagesView()->Groups()->Groups()->Count() != Packs + 1)
            State.SkipWithError("the page was not filled");
        State.SetIterationTime(Ours.Wall);
        State.counters["ours ms"] = Ours.Wall * 1000;
    }
}

}

BENCHMARK(BM_StyleRefreshOfA4KPreview)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);
BENCHMARK(BM_FillTheImagesPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    return XBench::RunHeadlessScene(argc, argv, Scene, Ratios);
}
