// A "next" hot key on the desktop to the new root picture, beside what a
// user would run instead to put a ready picture on the desktop: feh
// --bg-fill and xwallpaper --zoom of the engine's own picture. All on Xorg
// with the dummy driver and two 3840 x 2160 monitors; the desktop engine
// runs in this process on the X presenter with the demo pack, "next" set
// to Ctrl+Alt+N on both monitors. Ours runs from xdotool's key press to
// the root window naming the new picture (the key's grab, the posted
// command, the next picture read, both pages rendered, the root set), seen
// by a connection of its own; the setters' from their start to their end
// (they set the root before they end). All pay one program start:
// xdotool's or the setter's. The three run in turns, round by round; the
// CPU ratios count our whole change (the files written after the picture
// shows too) against the setter's whole run.
#include "bench/BenchSupport.h"
#include "bench/DeskBench.h"
#include "framework/core/XCore.Clock.h"
#include "framework/core/XSpark.App.h"
#include "lumeno/skins/XFoto.ControlImages.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/rtl/testing/XorgDummy.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/win/X11Presenter.h"
#include <filesystem>
#include <memory>
#include "bench/RootPictureWatch.h"

namespace fs = std::filesystem;

namespace {

XBench::TRatios Ratios;

// The engine as the program wires it, on the X server's two monitors,
// writing into a folder of its own.
struct TDesk {
    Testing::TTempFolder Folder { "desktop-command-bench" };
    TOwnedPtr<TXFotoDeskIni> Ini { New<TXFotoDeskIni>(static_cast<TComponent*>(nullptr)) };
    TOwnedPtr<TXTemplatesBox> Layouts { New<TXTemplatesBox>(static_cast<TComponent*>(nullptr)) };
    TOwnedPtr<TXImagesBox> Images { New<TXImagesBox>(static_cast<TComponent*>(nullptr)) };
    TOwnedPtr<TXFotoPackHeaders> Headers { New<TXFotoPackHeaders>(static_cast<TComponent*>(nullptr)) };
    TOwnedPtr<TXWInitFotoPacks> InitPacks { New<TXWInitFotoPacks>(static_cast<TComponent*>(nullptr)) };
    TOwnedPtr<TXFotoDeskEngine> Engine { New<TXFotoDeskEngine>(static_cast<TComponent*>(nullptr)) };

    TDesk()
    {
        const fs::path Bin = fs::path(X_DEMO_PACK).parent_path().parent_path();
        QVApp()->SetProgramFolder(S(Bin.string()) + u"/");
        QVApp()->SetDataFolder(Folder.File("data") + u"/");
        fs::create_directories(Folder / "data");
        XBench::WireDeskEngine(Engine.get(), Ini.get(), Layouts.get(), Images.get(), Headers.get(), InitPacks.get(),
            Folder.File("data/wallpaper.bmp"));
        const TShortCut Next = ShortCut('N', { ssCtrl, ssAlt });
        for (Integer M = 0; M < Ini->Desktop()->Monitors()->Count(); ++M) {
            auto* Entry = static_cast<TXFotoDeskIconItem*>(
                Ini->Desktop()->Monitors()->Items(M)->DeskIcons()->Controls()->FindByName(u"next"));
            if (Entry)
                Entry->SetHotKey(Next);
        }
        Engine->Stop();
        Engine->Run();
        Engine->FireClock();
    }
};
TDesk* Desk = nullptr;
TX11Presenter* X = nullptr;

// Runs the loop until the engine produced one more wallpaper; false after
// a minute without one.
bool PumpUntilRendered(Integer Before)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const UINT_PTR Tick = SetTimer(nullptr, 0, 10, nullptr);
    while (Desk->Engine->RenderCount == Before && std::chrono::steady_clock::now() < Deadline)
        Application->HandleMessage();
    KillTimer(nullptr, Tick);
    X->Sync();
    return Desk->Engine->RenderCount > Before;
}

// Seconds from the key press to the new root picture; negative when none
// came within a minute.
double NextHotKey()
{
    const Integer Before = Desk->Engine->RenderCount;
    XBench::TRootPictureWatch Watch;
    const auto Start = std::chrono::steady_clock::now();
    Testing::RunTool({ "xdotool", "key", "ctrl+alt+n" });
    std::chrono::steady_clock::time_point At;
    if (!PumpUntilRendered(Before) || !Testing::WaitUntil([&] { return Watch.Changed(At); }, 10000))
        return -1;
    return std::chrono::duration<double>(At - Start).count();
}

double Setter(std::vector<std::string> Argv)
{
    Argv.push_back(Testing::U8(Desk->Engine->WallpaperPngFile()));
    int Exit = -1;
    const double Seconds = XBench::Timed([&] { Exit = Testing::RunTool(Argv).ExitCode; });
    return Exit == 0 ? Seconds : -1;
}

void BM_NextHotKeyToTheNewRootPicture(benchmark::State& State)
{
    const bool HaveFeh = Testing::HaveTool("feh");
    XBench::TRounds ToXwallpaper, ToFeh;
    bool Failed = false;
    for (auto _ : State) {
        double Ours = 0;
        auto Key = [&] {
            Ours = NextHotKey();
            Failed = Failed || Ours < 0;
            return Ours;
        };
        auto Check = [&](double Seconds) {
            Failed = Failed || Seconds < 0;
            return Seconds;
        };
        ToXwallpaper.Run(Ratios, "\"next\" hot key to the new root picture / xwallpaper --zoom", Key, [&] {
            return Check(Setter({ "xwallpaper", "--zoom" }));
        });
        const double First = Ours;
        if (HaveFeh)
            ToFeh.Run(Ratios, "\"next\" hot key to the new root picture / feh --bg-fill", Key, [&] {
                return Check(Setter({ "feh", "--no-fehbg", "--bg-fill" }));
            });
        if (Failed) {
            State.SkipWithError("the hot key or a setter gave no new wallpaper");
            return;
        }
        State.SetIterationTime(First);
        State.counters["ours ms"] = First * 1000;
    }
}

}

BENCHMARK(BM_NextHotKeyToTheNewRootPicture)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    for (const char* Tool : { "xdotool", "xwallpaper" })
        if (!Testing::HaveTool(Tool)) {
            std::printf("%s is missing: nothing measured\n", Tool);
            return 0;
        }
    Testing::TXorgDummy Server;
    if (!Server.Started()) {
        std::printf("no X server: %s\n", Server.Failure().c_str());
        return 0;
    }
    if (!Server.SetMonitors(Testing::TXorgDummy::SideBySide(XBench::MonitorWidth, XBench::MonitorHeight))) {
        std::printf("the two monitors could not be set\n");
        return 0;
    }
    Testing::TScopedEnv Display("DISPLAY", Server.Display());
    TX11Presenter Screen(Server.Display());
    if (!Screen.Ok()) {
        std::printf("the X presenter could not open %s\n", Server.Display().c_str());
        return 0;
    }
    TPresenter* Previous = SetPresenter(&Screen);
    X = &Screen;
    InitializeUnits();
    {
        TDesk Scene;
        Desk = &Scene;
        benchmark::RunSpecifiedBenchmarks();
        Desk = nullptr;
    }
    benchmark::Shutdown();
    Ratios.Print();
    FinalizeUnits();
    SetPresenter(Previous);
    return 0;
}
