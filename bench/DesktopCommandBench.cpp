// A "next" hot key on the desktop to the new root picture, beside what a
// user would run instead to put the same photos on the desktop: feh
// --bg-fill and xwallpaper --zoom, each given the pack's JPEG of every
// monitor as the calendar shows it after the key (one per monitor). All
// on Xorg with the dummy driver and two 3840 x 2160 monitors; the desktop
// engine runs in this process on the X presenter with the demo pack,
// "next" set to Ctrl+Alt+N on both monitors. Ours runs from xdotool's key
// press to the root window naming the new picture (the key's grab, the
// posted command, the next picture read, both pages rendered, the root
// set), seen by a connection of its own, and its CPU time is the
// process's up to that moment (the files written after the picture are
// not the setters' work) plus xdotool's; the setters' from their start to
// their end (they set the root before they end). All pay one program
// start: xdotool's or the setter's. The three run in turns, round by
// round.
#include "bench/BenchSupport.h"
#include "bench/DeskBench.h"
#include "framework/core/XCore.Clock.h"
#include "framework/core/XSpark.App.h"
#include "lumeno/skins/XFoto.ControlImages.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/rtl/testing/XorgDummy.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/win/X11Presenter.h"
#include <atomic>
#include <filesystem>
#include <map>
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

// From the key press to the new root picture: the wall seconds, and the
// CPU seconds of this process up to the picture plus xdotool's; negative
// seconds when none came within a minute.
XBench::TTimes NextHotKey()
{
    const Integer Before = Desk->Engine->RenderCount;
    std::atomic<double> CpuAtPicture { -1 };
    XBench::TRootPictureWatch Watch([&] { CpuAtPicture = XBench::ProcessCpuSeconds(); });
    const double Own = XBench::ProcessCpuSeconds();
    const double Children = XBench::CpuWithChildrenSeconds() - Own;
    const auto Start = std::chrono::steady_clock::now();
    Testing::RunTool({ "xdotool", "key", "ctrl+alt+n" });
    const double Xdotool = XBench::CpuWithChildrenSeconds() - XBench::ProcessCpuSeconds() - Children;
    std::chrono::steady_clock::time_point At;
    if (!PumpUntilRendered(Before) || !Testing::WaitUntil([&] { return Watch.Changed(At); }, 10000))
        return { -1, -1 };
    return { std::chrono::duration<double>(At - Start).count(), CpuAtPicture - Own + Xdotool };
}

// The pack's photo of each monitor as the calendar shows it now, each a
// file of its own (written once per photo); empty when one is not found.
std::vector<std::string> ShownPhotos()
{
    static TOwnedPtr<TXFotoPack> Pack;
    static std::map<String, std::string> Written;
    if (!Pack) {
        Pack.reset(New<TXFotoPack>(static_cast<TComponent*>(nullptr)));
        if (!LoadFotoPackFile(S(X_DEMO_PACK), TXFotoPackFiler::StaticClass(), Pack.get(), fpPartAll))
            return {};
    }
    std::vector<std::string> Result;
    for (Integer M = 0; M < Desk->Ini->Desktop()->Monitors()->Count(); ++M) {
        const String Address = Desk->Ini->Desktop()->Monitors()->Items(M)->FotoPack()->ActiveImage();
        const String Name = Address.substr(Address.find(u'!') + 1);
        auto Found = Written.find(Name);
        if (Found == Written.end()) {
            TXFotoItem* Foto = nullptr;
            for (Integer I = 0; I < Pack->Fotos()->Count() && !Foto; ++I)
                if (Pack->Fotos()->Items(I)->GetName() == Name)
                    Foto = Pack->Fotos()->Items(I);
            if (!Foto)
                return {};
            TStream* Data = Foto->ImageData()->DataStream();
            Data->SetPosition(0);
            Testing::Bytes Bytes(size_t(Data->Size()));
            Data->ReadBuffer(Bytes.data(), Int64(Bytes.size()));
            const fs::path File = Desk->Folder.Path() / ("photo" + std::to_string(Written.size()) + ".jpg");
            Testing::WriteFileBytes(File, Bytes);
            Found = Written.emplace(Name, File.string()).first;
        }
        Result.push_back(Found->second);
    }
    return Result;
}

// A setter's run, its wall and CPU seconds; negative seconds when it failed.
XBench::TTimes Setter(const std::vector<std::string>& Argv)
{
    int Exit = -1;
    XBench::TTimes T = XBench::Measured([&] { Exit = Testing::RunTool(Argv).ExitCode; });
    return Exit == 0 ? T : XBench::TTimes { -1, -1 };
}

void BM_NextHotKeyToTheNewRootPicture(benchmark::State& State)
{
    const bool HaveFeh = Testing::HaveTool("feh");
    XBench::TRounds ToXwallpaper, ToFeh;
    bool Failed = false;
    // The photos the setters set: the ones the calendar shows after its
    // latest key (a setter going first in its round sets the ones before).
    std::vector<std::string> Photos = ShownPhotos();
    for (auto _ : State) {
        XBench::TTimes Ours;
        auto Key = [&] {
            Ours = NextHotKey();
            Failed = Failed || Ours.Wall < 0;
            Photos = ShownPhotos();
            Failed = Failed || Photos.size() != 2;
            return Ours;
        };
        auto Check = [&](XBench::TTimes T) {
            Failed = Failed || T.Wall < 0 || Photos.size() != 2;
            return T;
        };
        ToXwallpaper.Run(Ratios, "\"next\" hot key to the new root picture / xwallpaper --zoom", Key, [&] {
            return Check(Photos.size() == 2 ? Setter({ "xwallpaper", "--output", "DUMMY0", "--zoom", Photos[0],
                                                  "--output", "DUMMY1", "--zoom", Photos[1] })
                                            : XBench::TTimes { -1, -1 });
        });
        const XBench::TTimes First = Ours;
        if (HaveFeh)
            ToFeh.Run(Ratios, "\"next\" hot key to the new root picture / feh --bg-fill", Key, [&] {
                return Check(Photos.size() == 2 ? Setter({ "feh", "--no-fehbg", "--bg-fill", Photos[0], Photos[1] })
                                                : XBench::TTimes { -1, -1 });
            });
        if (Failed) {
            State.SkipWithError("the hot key or a setter gave no new wallpaper");
            return;
        }
        State.SetIterationTime(First.Wall);
        State.counters["ours ms"] = First.Wall * 1000;
        State.counters["ours cpu ms"] = First.Cpu * 1000;
    }
}

}

BENCHMARK(BM_NextHotKeyToTheNewRootPicture)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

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
