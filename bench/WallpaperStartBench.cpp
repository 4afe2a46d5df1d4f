// From the start of the wallpaper calendar to its first wallpaper on the
// screen, beside what a user would run instead to put a picture on the
// desktop: feh --bg-fill and xwallpaper --zoom with the calendar's own
// picture. All three on Xorg with the dummy driver and two 3840 x 2160
// monitors, a fresh home for each start of the calendar (its first start:
// the settings made, the demo pack read, every page rendered). The end is
// the root window naming the new picture (_XROOTPMAP_ID); the other two set
// it before they end.
#include "BenchSupport.h"
#include "rtl/testing/Testing.h"
#include "rtl/testing/XorgDummy.h"
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace fs = std::filesystem;

namespace {

struct TShared {
    std::unique_ptr<Testing::TXorgDummy> Server;
    std::unique_ptr<Testing::TTempFolder> Folder;
    std::vector<std::unique_ptr<Testing::TScopedEnv>> Env;
    // The calendar's first wallpaper, the picture the others set.
    fs::path Picture;
    std::map<std::string, double> Last;
};
TShared* Shared = nullptr;
XBench::TRatios Ratios;

// The picture the root window names now; empty when none.
std::string RootPicture()
{
    const Testing::TToolResult R = Testing::RunTool({ "xprop", "-root", "_XROOTPMAP_ID" });
    const size_t Hash = R.Output.find('#');
    return Hash == std::string::npos ? std::string() : R.Output.substr(Hash);
}

void Forget()
{
    Testing::RunTool({ "xprop", "-root", "-remove", "_XROOTPMAP_ID" });
    Testing::RunTool({ "xprop", "-root", "-remove", "ESETROOT_PMAP_ID" });
}

// Seconds from the calendar's start in a fresh home to its wallpaper;
// negative when it did not come within a minute.
double StartCalendar()
{
    const fs::path Home = Shared->Folder->Path() / "home";
    std::error_code Ignored;
    fs::remove_all(Home, Ignored);
    fs::create_directories(Home / "run");
    fs::permissions(Home / "run", fs::perms::owner_all);
    Forget();
    std::unique_ptr<Testing::TChildProcess> Calendar;
    bool Shown = false;
    const double Seconds = XBench::Timed([&] {
        Calendar = std::make_unique<Testing::TChildProcess>(std::vector<std::string> { X_LUMENO_PROGRAM });
        Shown = Calendar->Started() && Testing::WaitUntil([] { return !RootPicture().empty(); }, 60000);
    });
    const fs::path Written = Home / "data" / "Quorvale" / "Desktop" / "wallpaper.png";
    if (Shown && Shared->Picture.empty() && fs::exists(Written)) {
        Shared->Picture = Shared->Folder->Path() / "wallpaper.png";
        fs::copy_file(Written, Shared->Picture, fs::copy_options::overwrite_existing);
    }
    Calendar->Kill(SIGTERM);
    Calendar->Wait();
    return Shown ? Seconds : -1;
}

double RunSetter(std::vector<std::string> Argv)
{
    Forget();
    Argv.push_back(Shared->Picture.string());
    int Exit = -1;
    const double Seconds = XBench::Timed([&] { Exit = Testing::RunTool(Argv).ExitCode; });
    return Exit == 0 && !RootPicture().empty() ? Seconds : -1;
}

void Report(benchmark::State& State, const std::string& Name, double Seconds)
{
    if (Seconds < 0) {
        State.SkipWithError((Name + " did not show a wallpaper").c_str());
        return;
    }
    State.SetIterationTime(Seconds);
    Shared->Last[Name] = Seconds;
}

void BM_CalendarStartToFirstWallpaper(benchmark::State& State)
{
    for (auto _ : State) {
        Report(State, "lumeno", StartCalendar());
        // Its ratios to the setters measured in the round before.
        for (const auto& [Other, Command] :
            { std::pair { "feh", "feh --bg-fill" }, std::pair { "xwallpaper", "xwallpaper --zoom" } })
            if (Shared->Last.count(Other) && Shared->Last.count("lumeno"))
                Ratios.Add(std::string("lumeno's start to its wallpaper / ") + Command,
                    Shared->Last["lumeno"] / Shared->Last[Other]);
    }
}

void BM_FehBgFill(benchmark::State& State)
{
    for (auto _ : State)
        Report(State, "feh", RunSetter({ "feh", "--no-fehbg", "--bg-fill" }));
}

void BM_XwallpaperZoom(benchmark::State& State)
{
    for (auto _ : State)
        Report(State, "xwallpaper", RunSetter({ "xwallpaper", "--zoom" }));
}

}

// The calendar runs first: its picture is what the others set.
BENCHMARK(BM_CalendarStartToFirstWallpaper)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FehBgFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_XwallpaperZoom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CalendarStartToFirstWallpaper)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TShared Data;
    Shared = &Data;
    for (const char* Tool : { "xprop", "feh", "xwallpaper" })
        if (!Testing::HaveTool(Tool)) {
            std::printf("%s is missing: nothing measured\n", Tool);
            return 0;
        }
    Data.Server = std::make_unique<Testing::TXorgDummy>();
    if (!Data.Server->Started()) {
        std::printf("no X server: %s\n", Data.Server->Failure().c_str());
        return 0;
    }
    if (!Data.Server->SetMonitors(Testing::TXorgDummy::SideBySide(3840, 2160))) {
        std::printf("the two monitors could not be set\n");
        return 0;
    }
    Data.Folder = std::make_unique<Testing::TTempFolder>("wallpaper-start");
    const fs::path Home = Data.Folder->Path() / "home";
    Data.Env.push_back(std::make_unique<Testing::TScopedEnv>("DISPLAY", Data.Server->Display()));
    Data.Env.push_back(std::make_unique<Testing::TScopedEnv>("HOME", Home.string()));
    Data.Env.push_back(std::make_unique<Testing::TScopedEnv>("XDG_DATA_HOME", (Home / "data").string()));
    Data.Env.push_back(std::make_unique<Testing::TScopedEnv>("XDG_CONFIG_HOME", (Home / "config").string()));
    Data.Env.push_back(std::make_unique<Testing::TScopedEnv>("XDG_RUNTIME_DIR", (Home / "run").string()));
    Data.Env.push_back(std::make_unique<Testing::TScopedEnv>("XDG_CURRENT_DESKTOP", std::nullopt));
    // The font cache stays from start to start, as on a user's machine.
    fs::create_directories(Data.Folder->Path() / "cache");
    Data.Env.push_back(
        std::make_unique<Testing::TScopedEnv>("XDG_CACHE_HOME", (Data.Folder->Path() / "cache").string()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Ratios.Print();
    Shared = nullptr;
    return 0;
}
