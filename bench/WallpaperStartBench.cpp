// From the start of the wallpaper calendar to its first wallpaper on the
// screen, beside what a user would run instead to put a picture on the
// desktop: feh --bg-fill and xwallpaper --zoom with the calendar's own
// picture. All three on Xorg with the dummy driver and two 3840 x 2160
// monitors, a fresh home for each start of the calendar (its first start:
// the settings made, the demo pack read, every page rendered). The end is
// the root window naming the new picture (_XROOTPMAP_ID); the other two set
// it before they end.
#include "bench/BenchSupport.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/rtl/testing/XorgDummy.h"
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include "bench/RootPictureWatch.h"

namespace fs = std::filesystem;

namespace {

struct TShared {
    std::unique_ptr<Testing::TXorgDummy> Server;
    std::unique_ptr<Testing::TTempFolder> Folder;
    std::vector<std::unique_ptr<Testing::TScopedEnv>> Env;
    // The calendar's first wallpaper, the picture the others set.
    fs::path Picture;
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
    XBench::TRootPictureWatch Watch;
    const auto Start = std::chrono::steady_clock::now();
    Testing::TChildProcess Calendar({ X_LUMENO_PROGRAM });
    std::chrono::steady_clock::time_point At;
    const bool Shown = Calendar.Started() && Testing::WaitUntil([&] { return Watch.Changed(At); }, 60000);
    const fs::path Written = Home / "data" / "Quorvale" / "Desktop" / "wallpaper.png";
    // The picture the setters set: the first start's, once it is written.
    if (Shown && Shared->Picture.empty() && Testing::WaitUntil([&] { return fs::exists(Written); }, 60000)) {
        Shared->Picture = Shared->Folder->Path() / "wallpaper.png";
        fs::copy_file(Written, Shared->Picture, fs::copy_options::overwrite_existing);
    }
    Calendar.Kill(SIGTERM);
    Calendar.Wait();
    return Shown ? std::chrono::duration<double>(At - Start).count() : -1;
}

double RunSetter(std::vector<std::string> Argv)
{
    Forget();
    Argv.push_back(Shared->Picture.string());
    int Exit = -1;
    const double Seconds = XBench::Timed([&] { Exit = Testing::RunTool(Argv).ExitCode; });
    return Exit == 0 && !RootPicture().empty() ? Seconds : -1;
}

// Rounds of the calendar's start beside each setter, in turns: which goes
// first alternates from round to round. The CPU time of each is its own
// (a child waited for); the calendar's runs on until it is stopped, the
// files written after its picture shows included.
void BM_CalendarStartToFirstWallpaper(benchmark::State& State)
{
    XBench::TRounds ToFeh, ToXwallpaper;
    bool Failed = false;
    auto Check = [&](double Seconds) {
        Failed = Failed || Seconds < 0;
        return Seconds;
    };
    for (auto _ : State) {
        double First = 0;
        ToFeh.Run(
            Ratios, "lumeno's start to its wallpaper / feh --bg-fill", [&] { return First = Check(StartCalendar()); },
            [&] {
                return Check(RunSetter({ "feh", "--no-fehbg", "--bg-fill" }));
            });
        ToXwallpaper.Run(
            Ratios, "lumeno's start to its wallpaper / xwallpaper --zoom", [&] { return Check(StartCalendar()); },
            [&] {
                return Check(RunSetter({ "xwallpaper", "--zoom" }));
            });
        if (Failed) {
            State.SkipWithError("the calendar or a setter showed no wallpaper");
            return;
        }
        State.SetIterationTime(First);
    }
}

}

BENCHMARK(BM_CalendarStartToFirstWallpaper)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
    // The first start, unmeasured: the font cache made, and the picture
    // the setters set.
    if (StartCalendar() < 0 || Data.Picture.empty()) {
        std::printf("the calendar showed no wallpaper\n");
        return 0;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Ratios.Print();
    Shared = nullptr;
    return 0;
}
