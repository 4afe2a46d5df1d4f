// From the start of the wallpaper calendar to its first wallpaper on the
// screen, beside what a user would run instead to put the same photos on
// the desktop: feh --bg-fill and xwallpaper --zoom, each given the pack's
// JPEG of every monitor as the calendar shows it (one per monitor). All
// three on Xorg with the dummy driver and two 3840 x 2160 monitors, a fresh
// home for each start of the calendar (its first start: the settings made,
// the demo pack read, every page rendered). The calendar's end is the root
// window naming the new picture (_XROOTPMAP_ID): it is stopped there, so
// its CPU time counts up to its picture (the files it writes after are not
// the setters' work); the setters set the root picture and end.
#include "bench/BenchSupport.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/rtl/testing/XorgDummy.h"
#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    // The pack's photo of each monitor as the calendar's first start
    // showed it: what the others set.
    std::vector<fs::path> Photos;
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

// CPU seconds of the children waited for so far.
double ChildrenCpuSeconds()
{
    rusage U {};
    getrusage(RUSAGE_CHILDREN, &U);
    auto Of = [](const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) * 1e-6; };
    return Of(U.ru_utime) + Of(U.ru_stime);
}

// Page faults served without a read (first touches of new memory, 4 KB or
// a huge page each) of the children waited for so far. A first touch costs
// the kernel some microseconds whose price moves with the machine; the
// count does not, so each side's count is printed beside the ratios.
long ChildrenMinorFaults()
{
    rusage U {};
    getrusage(RUSAGE_CHILDREN, &U);
    return U.ru_minflt;
}

// Each side's first touches, a start or a run each.
std::map<std::string, std::vector<long>> Faults;

void PrintFaults()
{
    for (auto& [Name, Counts] : Faults) {
        if (Counts.empty())
            continue;
        std::sort(Counts.begin(), Counts.end());
        std::printf("%s: first touches of pages %ld (from %ld to %ld over %zu runs)\n", Name.c_str(),
            Counts[Counts.size() / 2], Counts.front(), Counts.back(), Counts.size());
    }
}

// From the calendar's start in a fresh home to its wallpaper: the wall
// seconds and the calendar's CPU seconds up to it; negative seconds when
// it did not come within a minute. Keep leaves the calendar running until
// its files are written (the first start, whose settings name the photos).
XBench::TTimes StartCalendar(bool Keep = false)
{
    const fs::path Home = Shared->Folder->Path() / "home";
    std::error_code Ignored;
    fs::remove_all(Home, Ignored);
    fs::create_directories(Home / "run");
    fs::permissions(Home / "run", fs::perms::owner_all);
    Forget();
    std::atomic<int> Pid { -1 };
    XBench::TRootPictureWatch Watch([&] {
        if (!Keep && Pid > 0)
            ::kill(Pid, SIGKILL);
    });
    const double Cpu = ChildrenCpuSeconds();
    const long Touched = ChildrenMinorFaults();
    const auto Start = std::chrono::steady_clock::now();
    Testing::TChildProcess Calendar({ X_LUMENO_PROGRAM });
    Pid = Calendar.Pid();
    std::chrono::steady_clock::time_point At;
    const bool Shown = Calendar.Started() && Testing::WaitUntil([&] { return Watch.Changed(At); }, 60000);
    const fs::path Settings = Home / "data" / "Quorvale" / "Desktop" / "lumeno.ini";
    if (Shown && Keep)
        Testing::WaitUntil([&] { return fs::exists(Settings); }, 60000);
    Calendar.Kill(Keep ? SIGTERM : SIGKILL);
    Calendar.Wait();
    if (!Shown)
        return { -1, -1 };
    if (!Keep)
        Faults["lumeno"].push_back(ChildrenMinorFaults() - Touched);
    return { std::chrono::duration<double>(At - Start).count(), ChildrenCpuSeconds() - Cpu };
}

// The pack's photo of each monitor, named by the calendar's settings, as
// files of their own; false when one is not found.
bool TakePhotos()
{
    const fs::path Home = Shared->Folder->Path() / "home";
    TOwnedPtr<TXFotoDeskIni> Ini(New<TXFotoDeskIni>(static_cast<TComponent*>(nullptr)));
    Ini->SetDefaults();
    Ini->LoadFromFile(S((Home / "data" / "Quorvale" / "Desktop" / "lumeno.ini").string()));
    TOwnedPtr<TXFotoPack> Pack(New<TXFotoPack>(static_cast<TComponent*>(nullptr)));
    if (!LoadFotoPackFile(S(X_DEMO_PACK), TXFotoPackFiler::StaticClass(), Pack.get(), fpPartAll))
        return false;
    for (Integer M = 0; M < Ini->Desktop()->Monitors()->Count(); ++M) {
        const String Address = Ini->Desktop()->Monitors()->Items(M)->FotoPack()->ActiveImage();
        const String Name = Address.substr(Address.find(u'!') + 1);
        TXFotoItem* Foto = nullptr;
        for (Integer I = 0; I < Pack->Fotos()->Count() && !Foto; ++I)
            if (Pack->Fotos()->Items(I)->GetName() == Name)
                Foto = Pack->Fotos()->Items(I);
        if (!Foto)
            return false;
        TStream* Data = Foto->ImageData()->DataStream();
        Data->SetPosition(0);
        Testing::Bytes Bytes(size_t(Data->Size()));
        Data->ReadBuffer(Bytes.data(), Int64(Bytes.size()));
        Shared->Photos.push_back(Shared->Folder->Path() / ("monitor" + std::to_string(M) + ".jpg"));
        Testing::WriteFileBytes(Shared->Photos.back(), Bytes);
        std::printf("monitor %d: %s, %zu bytes\n", int(M), Testing::U8(Name).c_str(), Bytes.size());
    }
    return Shared->Photos.size() == 2;
}

// A setter's run (its wall and CPU seconds); negative seconds when it
// failed or left no root picture.
XBench::TTimes RunSetter(const std::vector<std::string>& Argv)
{
    Forget();
    int Exit = -1;
    const double Cpu = ChildrenCpuSeconds();
    const long Touched = ChildrenMinorFaults();
    const double Seconds = XBench::Timed([&] { Exit = Testing::RunTool(Argv).ExitCode; });
    const double Used = ChildrenCpuSeconds() - Cpu;
    if (Exit != 0 || RootPicture().empty())
        return { -1, -1 };
    Faults[Argv[0]].push_back(ChildrenMinorFaults() - Touched);
    return { Seconds, Used };
}

// The user instructions callgrind counted in Dump (its "totals" line, the
// last it writes: a dump being written has none yet); 0 when it has none.
long long DumpInstructions(const fs::path& Dump)
{
    std::ifstream In(Dump);
    std::string Line;
    long long Count = 0;
    while (std::getline(In, Line))
        if (Line.rfind("totals:", 0) == 0)
            Count = std::atoll(Line.c_str() + Line.find(':') + 1);
    return Count;
}

// Instructions do not move with the machine as CPU time does: each side
// once under callgrind. Ours is counted from its start to the moment it
// hands the root window its picture (a dump there, then it is stopped, as
// the rounds stop it), feh from its start to its end. xwallpaper does not
// run under valgrind (its seccomp filter refuses valgrind's calls).
void CountInstructions()
{
    if (!Testing::HaveTool("valgrind")) {
        std::printf("valgrind is missing: no instructions counted\n");
        return;
    }
    const fs::path Folder = Shared->Folder->Path() / "callgrind";
    fs::create_directories(Folder);
    const std::string Ours = (Folder / "lumeno").string();
    fs::remove_all(Shared->Folder->Path() / "home");
    fs::create_directories(Shared->Folder->Path() / "home" / "run");
    fs::permissions(Shared->Folder->Path() / "home" / "run", fs::perms::owner_all);
    Forget();
    Testing::TChildProcess Calendar({ "valgrind", "--tool=callgrind", "--callgrind-out-file=" + Ours,
        "--dump-after=TX11Presenter::SetDesktopPicture*", X_LUMENO_PROGRAM });
    const fs::path Dump = Ours + ".1";
    const bool Dumped = Calendar.Started() && Testing::WaitUntil([&] { return DumpInstructions(Dump) > 0; }, 600000);
    Calendar.Kill(SIGKILL);
    Calendar.Wait();
    const std::string Theirs = (Folder / "feh").string();
    Forget();
    Testing::RunTool({ "valgrind", "--tool=callgrind", "--callgrind-out-file=" + Theirs, "feh", "--no-fehbg",
        "--bg-fill", Shared->Photos[0].string(), Shared->Photos[1].string() });
    const long long Mine = Dumped ? DumpInstructions(Dump) : 0, Feh = DumpInstructions(Theirs);
    // For callgrind_annotate: where each side's instructions go.
    if (const char* Keep = std::getenv("QUORVALE_BENCH_KEEP")) {
        std::error_code Ignored;
        fs::create_directories(Keep, Ignored);
        fs::copy_file(Dump, fs::path(Keep) / "lumeno.callgrind", fs::copy_options::overwrite_existing, Ignored);
        fs::copy_file(Theirs, fs::path(Keep) / "feh.callgrind", fs::copy_options::overwrite_existing, Ignored);
    }
    std::printf("user instructions to the root picture: lumeno %.0f M, feh --bg-fill %.0f M", double(Mine) / 1e6,
        double(Feh) / 1e6);
    if (Mine > 0 && Feh > 0)
        std::printf(", ratio %.2f", double(Mine) / double(Feh));
    std::printf("\n");
}

// Rounds of the calendar's start beside each setter, in turns: which goes
// first alternates from round to round. The CPU time of each is its own
// process's (the calendar's up to its picture).
void BM_CalendarStartToFirstWallpaper(benchmark::State& State)
{
    XBench::TRounds ToFeh, ToXwallpaper;
    bool Failed = false;
    auto Check = [&](XBench::TTimes T) {
        Failed = Failed || T.Wall < 0;
        return T;
    };
    const std::string First = Shared->Photos[0].string(), Second = Shared->Photos[1].string();
    for (auto _ : State) {
        XBench::TTimes Ours;
        ToFeh.Run(
            Ratios, "lumeno's start to its wallpaper / feh --bg-fill", [&] { return Ours = Check(StartCalendar()); },
            [&] {
                return Check(RunSetter({ "feh", "--no-fehbg", "--bg-fill", First, Second }));
            });
        ToXwallpaper.Run(
            Ratios, "lumeno's start to its wallpaper / xwallpaper --zoom", [&] { return Check(StartCalendar()); },
            [&] {
                return Check(RunSetter(
                    { "xwallpaper", "--output", "DUMMY0", "--zoom", First, "--output", "DUMMY1", "--zoom", Second }));
            });
        if (Failed) {
            State.SkipWithError("the calendar or a setter showed no wallpaper");
            return;
        }
        State.SetIterationTime(Ours.Wall);
        State.counters["ours cpu ms"] = Ours.Cpu * 1000;
    }
}

}

BENCHMARK(BM_CalendarStartToFirstWallpaper)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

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
    // The first start, unmeasured: the font cache made, and the photos
    // the setters set.
    InitializeUnits();
    if (StartCalendar(true).Wall < 0 || !TakePhotos()) {
        std::printf("the calendar showed no wallpaper, or its photos were not found\n");
        FinalizeUnits();
        return 0;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Ratios.Print();
    PrintFaults();
    if (!std::getenv("QUORVALE_BENCH_NO_COUNT"))
        CountInstructions();
    FinalizeUnits();
    Shared = nullptr;
    return 0;
}
