// The wallpaper settings dialog over a Pictures folder of 20,000 packs, as
// a user meets it: the dialog opened (the Images page filled, every
// monitor's preview drawn, the first paint), its Images page scrolled
// from the first pack to the last a page at a time (each page made and
// painted), and the dialog closed (the checks stored, the wallpaper made
// once). No program a user would pick instead does this work, so there is
// no reference to run beside it: each figure is printed beside the goal of
// one second, as a share of it (below 1 meets it), with the peak resident
// growth of the process beside the goal of 200 MB: the most the resident
// size rose above its size before the opening, read once shown, after
// every page and before the close. The same is measured over the demo pack
// alone first: the 4K monitor's preview takes its share whatever the
// packs, and the difference is what the packs add. The scroll is printed
// per page, with no goal.
//
//     build/bench/SettingsManyPacksBench
#include "bench/BenchSupport.h"
#include "bench/DeskBench.h"
#include "framework/graphics/XImagePanels.h"
#include "lumeno/dialogs/XFoto.Dlgs.Images.h"
#include "lumeno/dialogs/XFoto.Dlgs.Settings.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "platform/gdi/JpegImage.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/win/WinApi.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr Integer ManyPacks = 20000, OwnPacks = 50;
constexpr double Goal = 1.0; // seconds
constexpr size_t GoalBytes = size_t(200) << 20;

XBench::TRatios Ratios;

// The process's resident size now.
size_t Resident()
{
    std::ifstream In("/proc/self/statm");
    size_t Pages = 0, ResidentPages = 0;
    In >> Pages >> ResidentPages;
    return ResidentPages * size_t(sysconf(_SC_PAGESIZE));
}

// The engine on one 4K monitor and the folder of packs: fifty packs of
// two pictures with their thumbnails, each linked under 400 names.
struct TScene : XBench::TDeskEngineScene {
    TScene()
        : TDeskEngineScene("settings-many-packs-bench", 1)
    {
        const fs::path Own = Folder.Path() / "own";
        fs::create_directories(Own);
        TOwnedPtr<TBitmap> Picture = XBench::Photo(pf24bit, 128, 85);
        TOwnedPtr<TJPEGImage> Thumbnail(MakeOwned<TJPEGImage>());
        Thumbnail->Assign(Picture.get());
        for (Integer P = 0; P < OwnPacks; ++P) {
            TOwnedPtr<TXFotoPack> Pack(New<TXFotoPack>(static_cast<TComponent*>(nullptr)));
            TXFotoPackHeader* H = Pack->Header();
            H->SetFotoPackType(fpFoto);
            H->Title()->SetText(9, u"Pack " + IntToStr(P));
            for (Integer F = 0; F < 2; ++F) {
                const String Name = u"p" + IntToStr(F);
                TXFotoItem* Foto = Pack->Fotos()->Add();
                Foto->SetName(Name);
                H->FotoNames()->Add(Name);
                Foto->Thn()->LoadFromObject(Thumbnail.get());
            }
            H->SetFotoCount(2);
            if (!SaveFotoPackFile(S((Own / (std::to_string(P) + ".wfp")).string()), Pack.get())) {
                std::fprintf(stderr, "the bench's packs cannot be written\n");
                std::exit(1);
            }
        }
        // A folder of the catalogue only while the many packs are measured.
        const fs::path Pictures = Folder.Path() / "data" / "Many";
        fs::create_directories(Pictures);
        for (Integer I = 0; I < ManyPacks; ++I)
            fs::create_hard_link(Own / (std::to_string(I % OwnPacks) + ".wfp"),
                Pictures / (std::to_string(I) + ".wfp"));
    }
    // The catalogue with the many packs or without them.
    void Catalogue(bool Many)
    {
        const Integer At = Headers->Folders()->IndexOf(u"<data>Many/");
        if (Many && At < 0)
            Headers->Folders()->Add(u"<data>Many/");
        if (!Many && At >= 0)
            Headers->Folders()->Delete(At);
        Headers->ScanAll(nullptr);
        Engine->InitEngine();
    }
};
TScene* Scene = nullptr;

void Pump()
{
    Application->ProcessMessages();
}

void OpenScrollClose(benchmark::State& State, bool Many)
{
    Scene->Catalogue(Many);
    const std::string Packs = Many ? "20,000 packs" : "the demo pack alone";
    TXFotoDeskEngine* Engine = Scene->Engine.get();
    double Opened = 0, Scrolled = 0, Closed = 0;
    Integer Pages = 0;
    size_t Peak = 0;
    std::chrono::steady_clock::time_point Start;
    auto Seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(); };
    // Runs inside the dialog's own loop, from a message posted before it
    // opened.
    const HWND Steps = CreateHiddenWindow([&](HWND, UINT Msg, WPARAM, LPARAM) -> LRESULT {
        if (Msg != WM_APP)
            return 0;
        // Shown and painted.
        Pump();
        Opened = Seconds();
        Peak = std::max(Peak, Resident());
        TXIThnPanelsBox* View = Engine->ImagesPage()->Frame()->ImagesView();
        Start = std::chrono::steady_clock::now();
        Pages = 0;
        for (Integer Y = 0; Y < View->VertScrollBar()->Range(); Y += View->ClientHeight()) {
            View->VertScrollBar()->SetPosition(Y);
            Pump();
            ++Pages;
            Peak = std::max(Peak, Resident());
        }
        Scrolled = Seconds();
        Peak = std::max(Peak, Resident());
        Start = std::chrono::steady_clock::now();
        Engine->SettingsDialog()->CloseDialog(1);
        return 0;
    });
    const size_t Before = Resident();
    Peak = Before;
    for (auto _ : State) {
        PostMessage(Steps, WM_APP, 0, 0);
        Start = std::chrono::steady_clock::now();
        Engine->ShowSettings(0);
        Closed = Seconds();
        Pump();
        if (Engine->ImagesPage()->Form())
            State.SkipWithError("the dialog did not close");
        Ratios.Add("open, " + Packs + " / the 1 s goal", Opened / Goal);
        Ratios.Add("close, " + Packs + " / the 1 s goal", Closed / Goal);
        State.counters["open ms"] = Opened * 1000;
        State.counters["scroll ms"] = Scrolled * 1000;
        State.counters["ms a page"] = Pages > 0 ? Scrolled * 1000 / Pages : 0;
        State.counters["pages"] = Pages;
        State.counters["close ms"] = Closed * 1000;
        State.SetIterationTime(Opened + Closed);
    }
    DestroyWindow(Steps);
    const size_t Growth = Peak - Before;
    Ratios.Add("peak resident growth, " + Packs + " / the 200 MB goal", double(Growth) / double(GoalBytes));
    std::printf("%s: peak resident growth %zu MiB; load averages %s\n", Packs.c_str(), Growth >> 20,
        XBench::LoadAverages().c_str());
}

void BM_SettingsOverTheDemoPack(benchmark::State& State)
{
    OpenScrollClose(State, false);
}

void BM_SettingsOver20000Packs(benchmark::State& State)
{
    OpenScrollClose(State, true);
}

}

// The demo pack first: the preview's own memory is taken before the packs'.
BENCHMARK(BM_SettingsOverTheDemoPack)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SettingsOver20000Packs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    return XBench::RunHeadlessScene(argc, argv, Scene, Ratios);
}
