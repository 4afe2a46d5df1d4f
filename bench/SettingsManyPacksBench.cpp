// The wallpaper settings dialog over a Pictures folder of many packs, as a
// user meets it: the dialog opened (the first part of the Images page
// filled, every monitor's preview drawn, the first paint), the rest of
// the page filled from the message loop, its Images page scrolled
// from the first pack to the last (each page made and painted), and the
// dialog closed (the checks stored, the wallpaper made once). Two folders:
// 20,000 packs of two pictures, every page scrolled, and 100,000 copies
// of the demo pack (twelve pictures each, 1.2 million pictures), 100 pages
// spread from the first pack to the last. No program a user would pick
// instead does this work, so there is no reference to run beside it: each
// figure is printed beside its goal, as a share of it (below 1 meets it):
// the opening within one second, the close within half a second, the
// longest time the message loop did not answer (a thread posts to it
// every 5 ms) within 200 ms, told apart for the opening and scroll and
// for the close, the peak resident growth of the process
// within 200 MB (the most the resident size rose above its size before
// the opening, read once shown, after every page and before the close),
// and what of it stays after the close (given back: near 0). The same is
// measured over the demo pack alone first: the 4K monitor's preview takes
// its share whatever the packs, and the difference is what the packs add.
// With QUORVALE_BENCH_KEEP naming a folder, the design window's picture of
// each round is written there as settings-design-window.png, to compare
// two builds' previews with `compare -metric AE` (the writing falls in
// the close's watch: such a run's figures are not taken).
// Each catalogue is read as the program reads its packs (a scan thread,
// the list and its look-ups handed over to the loop); the resident size
// with it in, before the opening, is printed too. The fill's end (from
// the opening) and the scroll, per page, are printed with no goal. The
// scene keeps its day, but its milliseconds run: what the program does
// from its loop in parts of a few milliseconds (the page's fill, the
// layouts' pictures, the close's tidying) splits as it does for a user.
//
//     build/bench/SettingsManyPacksBench
//     QUORVALE_BENCH_KEEP=/tmp/preview build/bench/SettingsManyPacksBench --benchmark_filter=100000
#include "bench/BenchSupport.h"
#include "bench/DeskBench.h"
#include "calendar_windows/XDesignBgFrm.h"
#include "framework/graphics/XImagePanels.h"
#include "lumeno/dialogs/XFoto.Dlgs.Images.h"
#include "lumeno/dialogs/XFoto.Dlgs.Settings.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "platform/gdi/JpegImage.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/PumpUntil.h"
#include "platform/win/Painting.h"
#include "platform/win/WinApi.h"
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr Integer ManyPacks = 20000, OwnPacks = 50;
// Copies of the demo pack, each linked under at most 25,000 names (a file
// system allows some 65,000 links of a file).
constexpr Integer DemoPacks = 100000, DemoCopies = 4;
// Pages of the 100,000 packs visited, spread from the first to the last.
constexpr Integer SpreadPages = 100;
constexpr double OpenGoal = 1.0, CloseGoal = 0.5, BusyGoal = 0.2; // seconds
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

// The folders the catalogue may hold besides the demo pack.
struct TFolder {
    const char16_t* Entry; // as the catalogue names it
    const char* Name; // as the figures name it
    Integer Pages; // visited, spread end to end; 0: every page
};
const TFolder DemoAlone { nullptr, "the demo pack alone", 0 };
const TFolder TwentyThousand { u"<data>Many/", "20,000 packs", 0 };
const TFolder HundredThousand { u"<data>Demos/", "100,000 packs of 12 pictures", SpreadPages };

// The engine on one 4K monitor and the folders of packs: fifty packs of
// two pictures with their thumbnails, each linked under 400 names; copies
// of the demo pack, linked under 100,000 names.
struct TScene : XBench::TDeskEngineScene {
    // Over the scene's manual clock: the settings fill, draw and tidy
    // from the loop in parts of a few milliseconds.
    XBench::TRunningClock Ticks { XBench::SceneStart() };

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
        // Folders of the catalogue only while their packs are measured.
        const fs::path Pictures = Folder.Path() / "data" / "Many";
        fs::create_directories(Pictures);
        for (Integer I = 0; I < ManyPacks; ++I)
            fs::create_hard_link(Own / (std::to_string(I % OwnPacks) + ".wfp"),
                Pictures / (std::to_string(I) + ".wfp"));
        const fs::path Demos = Folder.Path() / "data" / "Demos";
        fs::create_directories(Demos);
        for (Integer C = 0; C < DemoCopies; ++C)
            fs::copy_file(X_DEMO_PACK, Own / ("demo" + std::to_string(C) + ".wfp"));
        for (Integer I = 0; I < DemoPacks; ++I)
            fs::create_hard_link(Own / ("demo" + std::to_string(I % DemoCopies) + ".wfp"),
                Demos / (std::to_string(I) + ".wfp"));
    }
    // The catalogue with the demo pack and the packs of Packs.
    void Catalogue(const TFolder& Packs)
    {
        for (const TFolder* F : { &TwentyThousand, &HundredThousand })
            if (const Integer At = Headers->Folders()->IndexOf(F->Entry); At >= 0)
                Headers->Folders()->Delete(At);
        if (Packs.Entry)
            Headers->Folders()->Add(Packs.Entry);
        // As the program catalogues its packs: on a thread of the scan's
        // own, the list and its look-ups handed over to the loop.
        bool Scanned = false;
        const auto Owner = std::make_shared<bool>(true);
        Headers->ScanAllInBackground(Owner, [&] { Scanned = true; });
        if (!ControlTests::PumpUntil([&] { return Scanned; })) {
            std::fprintf(stderr, "the catalogue's scan did not end\n");
            std::exit(1);
        }
        Engine->InitEngine();
    }
};
TScene* Scene = nullptr;

void Pump()
{
    Application->ProcessMessages();
}

// The first monitor's design window as it shows, written to Folder.
void KeepDesignWindow(TXFotoDeskEngine* Engine, const char* Folder)
{
    TXDesignBgFrm* Form = Engine->Monitors()->Items(0)->DesignForm()->DesignForm();
    TPixelBuffer Picture;
    if (!Form || !GetWindowPicture(Form->Handle(), Picture) || Picture.Width() == 0)
        return;
    cairo_surface_t* Surface = cairo_image_surface_create_for_data(Picture.ScanLine(0), CAIRO_FORMAT_RGB24,
        Picture.Width(), Picture.Height(), Picture.Width() * 4);
    cairo_surface_write_to_png(Surface, (std::string(Folder) + "/settings-design-window.png").c_str());
    cairo_surface_destroy(Surface);
}

// The longest time the main thread's message loop did not answer while it
// watched: a thread posts to a window of the main thread every 5 ms, and
// each message's wait is measured as it is handled. Beside it, the most
// CPU time the main thread spent between two answers (from the watch's
// start): the work the loop held, without the waits for a core or for
// the host behind a virtual machine's memory, which the wall time holds
// too.
class TBusyWatch {
public:
    TBusyWatch()
    {
        FWindow = CreateHiddenWindow([this](HWND, UINT Msg, WPARAM, LPARAM Posted) -> LRESULT {
            if (Msg == WM_APP) {
                const Int64 Waited = Now() - Int64(Posted);
                FLongest = std::max(FLongest, Waited);
                const double Cpu = XBench::ThreadCpuSeconds();
                FLongestCpu = std::max(FLongestCpu, Cpu - FLastCpu);
                FLastCpu = Cpu;
            }
            return 0;
        });
        FPoster = std::thread([this] {
            while (!FStop.load()) {
                PostMessage(FWindow, WM_APP, 0, LPARAM(Now()));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~TBusyWatch()
    {
        FStop = true;
        FPoster.join();
        // What is still queued goes with the window.
        DestroyWindow(FWindow);
    }
    // Seconds; the longest so far, then counted afresh.
    double TakeLongest()
    {
        Pump();
        return double(std::exchange(FLongest, 0)) / 1e9;
    }
    // Seconds of CPU; the most between two answers so far, then afresh.
    double TakeLongestCpu()
    {
        Pump();
        return std::exchange(FLongestCpu, 0);
    }

private:
    static Int64 Now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    HWND FWindow = nullptr;
    Int64 FLongest = 0;
    // The main thread's, read by the handler, which runs on it.
    double FLongestCpu = 0;
    double FLastCpu = XBench::ThreadCpuSeconds();
    std::atomic<bool> FStop { false };
    std::thread FPoster;
};

void OpenScrollClose(benchmark::State& State, const TFolder& Packs)
{
    Scene->Catalogue(Packs);
    const std::string Name = Packs.Name;
    TXFotoDeskEngine* Engine = Scene->Engine.get();
    double Opened = 0, Filled = 0, Scrolled = 0, Closed = 0, OpenLongest = 0, OpenCpu = 0;
    TBusyWatch* Watch = nullptr;
    Integer Pages = 0;
    size_t Peak = 0;
    std::chrono::steady_clock::time_point Start;
    auto Seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(); };
    // Runs inside the dialog's own loop, from a message posted before it
    // opened.
    const HWND Steps = CreateHiddenWindow([&](HWND, UINT Msg, WPARAM, LPARAM) -> LRESULT {
        if (Msg != WM_APP)
            return 0;
        // Shown and painted: the dialog and the monitors' windows take
        // their first paints from the loop, a message each, as the loop
        // hands them out (painted here in one piece, they would be one
        // stretch of the loop's, which the program never makes).
        MSG Waiting;
        for (Integer Paints = 0; Paints < 1000 && PeekMessage(&Waiting, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE);
             ++Paints)
            Application->HandleMessage();
        Opened = Seconds();
        // The rest of the page, its parts from the loop.
        Pump();
        if (!Engine->ImagesPageFilled())
            std::fprintf(stderr, "the Images page did not fill\n");
        Filled = Seconds();
        Peak = std::max(Peak, Resident());
        TXIThnPanelsBox* View = Engine->ImagesPage()->Frame()->ImagesView();
        Start = std::chrono::steady_clock::now();
        Pages = 0;
        const Integer Range = View->VertScrollBar()->Range();
        const Integer Step = Packs.Pages > 0 ? std::max(Range / Packs.Pages, 1) : View->ClientHeight();
        for (Integer Y = 0; Y < Range; Y += Step) {
            View->VertScrollBar()->SetPosition(Y);
            Pump();
            ++Pages;
            Peak = std::max(Peak, Resident());
        }
        Scrolled = Seconds();
        Peak = std::max(Peak, Resident());
        OpenLongest = Watch->TakeLongest();
        OpenCpu = Watch->TakeLongestCpu();
        if (const char* Keep = std::getenv("QUORVALE_BENCH_KEEP"))
            KeepDesignWindow(Engine, Keep);
        Start = std::chrono::steady_clock::now();
        Engine->SettingsDialog()->CloseDialog(1);
        return 0;
    });
    const size_t Before = Resident();
    Peak = Before;
    size_t Kept = 0;
    double Busy = 0;
    for (auto _ : State) {
        PostMessage(Steps, WM_APP, 0, 0);
        TBusyWatch Watching;
        Watch = &Watching;
        Start = std::chrono::steady_clock::now();
        Engine->ShowSettings(0);
        Closed = Seconds();
        // The close's parts from the loop.
        Pump();
        const double CloseLongest = Watching.TakeLongest();
        const double CloseCpu = Watching.TakeLongestCpu();
        Watch = nullptr;
        const double Longest = std::max(OpenLongest, CloseLongest);
        Busy = std::max(Busy, Longest);
        Kept = std::max(Kept, Resident() - std::min(Resident(), Before));
        if (Engine->ImagesPage()->Form())
            State.SkipWithError("the dialog did not close");
        Ratios.Add("open, " + Name + " / the 1 s goal", Opened / OpenGoal);
        Ratios.Add("close, " + Name + " / the 0.5 s goal", Closed / CloseGoal);
        Ratios.Add("longest unanswered, open and scroll, " + Name + " / the 0.2 s goal", OpenLongest / BusyGoal);
        Ratios.Add("longest unanswered, close, " + Name + " / the 0.2 s goal", CloseLongest / BusyGoal);
        Ratios.Add("most main-thread CPU between answers, open and scroll, " + Name + " / the 0.2 s goal",
            OpenCpu / BusyGoal);
        Ratios.Add("most main-thread CPU between answers, close, " + Name + " / the 0.2 s goal", CloseCpu / BusyGoal);
        State.counters["open ms"] = Opened * 1000;
        State.counters["filled ms"] = Filled * 1000;
        State.counters["scroll ms"] = Scrolled * 1000;
        State.counters["ms a page"] = Pages > 0 ? Scrolled * 1000 / Pages : 0;
        State.counters["pages"] = Pages;
        State.counters["close ms"] = Closed * 1000;
        State.counters["unanswered ms"] = Longest * 1000;
        State.counters["close unanswered ms"] = CloseLongest * 1000;
        State.SetIterationTime(Opened + Closed);
    }
    DestroyWindow(Steps);
    const size_t Growth = Peak - Before;
    Ratios.Add("peak resident growth, " + Name + " / the 200 MB goal", double(Growth) / double(GoalBytes));
    Ratios.Add("resident kept after the close, " + Name + " / the 200 MB goal", double(Kept) / double(GoalBytes));
    std::printf("%s: resident %zu MiB before the opening, peak growth %zu MiB, %zu MiB kept after the close, "
                "longest unanswered %.0f ms; load averages %s\n",
        Name.c_str(), Before >> 20, Growth >> 20, Kept >> 20, Busy * 1000, XBench::LoadAverages().c_str());
}

void BM_SettingsOverTheDemoPack(benchmark::State& State)
{
    OpenScrollClose(State, DemoAlone);
}

void BM_SettingsOver20000Packs(benchmark::State& State)
{
    OpenScrollClose(State, TwentyThousand);
}

void BM_SettingsOver100000PacksOf12Pictures(benchmark::State& State)
{
    OpenScrollClose(State, HundredThousand);
}

}

// The demo pack first: the preview's own memory is taken before the packs'.
BENCHMARK(BM_SettingsOverTheDemoPack)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SettingsOver20000Packs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SettingsOver100000PacksOf12Pictures)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    return XBench::RunHeadlessScene(argc, argv, Scene, Ratios);
}
