// The deep scan and the restore on their worker thread, as the program runs
// them (commands to the worker gear, the end awaited in the main loop),
// over a 1 GiB FAT32 card image in the page cache holding 60 camera-sized
// JPEGs (4000 x 3000, 12 MP) of which 12 are deleted. Beside it in the same run: a pread loop over the
// image (the read limit), sleuthkit's "tsk_recover -e" (every file,
// deleted ones included, written out) and "fls -r" (the listing alone).
// The two and the references run in turns, round by round. Prints MB/s of
// the card and the ratios of ours over each reference's time (median and
// range of the rounds, wall and CPU).
#include "bench/BenchSupport.h"
#include "bench/CardRecovery.h"
#include "platform/rtl/Units.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Pictures = 60;
constexpr int Deleted = 12;
constexpr Integer PhotoWidth = 4000, PhotoHeight = 3000;
constexpr Int64 CardKiB = 1024 * 1024;

Testing::TTempFolder* Work = nullptr;
std::filesystem::path ImagePath;
double CardBytes = 0;
double BestOurs = 0, BestPread = 0, BestRecover = 0, BestFls = 0;
Integer OurFiles = 0, RecoveredFiles = 0;

void MakeImage()
{
    Work = new Testing::TTempFolder("deep-scan-bench");
    ImagePath = *Work / "card.img";
    CardBytes =
        XBench::MakeCardImage(Work->Path(), ImagePath, Pictures, Deleted, int(CardKiB), PhotoWidth, PhotoHeight);
}

void KeepBest(double& Best, double S)
{
    Best = Best == 0 ? S : std::min(Best, S);
}

XBench::TRatios Ratios;

void Ours()
{
    const auto Target = *Work / "restored";
    std::filesystem::remove_all(Target);
    XBench::TRecoveryRig Rig;
    Rig.Run(New<TXDRDiskImageDeepScanWorkCommand>(Rig.Gear.get(), UTF8ToString(ImagePath.string())));
    Rig.Run(New<TXDRDiskImageRestoreFilesWorkCommand>(Rig.Gear.get(), UTF8ToString(Target.string())));
    OurFiles = Rig.Files->Count();
    if (Rig.LastCode != 0)
        OurFiles = -1;
}

void Pread()
{
    std::vector<char> Buffer(262144);
    const int Fd = ::open(ImagePath.c_str(), O_RDONLY | O_CLOEXEC);
    Int64 Total = 0;
    for (ssize_t N; (N = ::pread(Fd, Buffer.data(), Buffer.size(), Total)) > 0;)
        Total += N;
    ::close(Fd);
    benchmark::DoNotOptimize(Total);
}

void Recover()
{
    const auto Target = *Work / "tsk";
    std::filesystem::remove_all(Target);
    std::filesystem::create_directories(Target);
    Testing::RunTool({ "tsk_recover", "-e", ImagePath.string(), Target.string() });
    RecoveredFiles = 0;
    for (const auto& E : std::filesystem::recursive_directory_iterator(Target))
        RecoveredFiles += E.is_regular_file() ? 1 : 0;
}

void Fls()
{
    benchmark::DoNotOptimize(Testing::RunTool({ "fls", "-r", ImagePath.string() }).Output.size());
}

// Each round runs ours and every reference, ours first in one round and
// last in the next, so that neither always meets the cache the other left;
// the ratios of every round are kept, wall and CPU.
void Rounds(benchmark::State& State)
{
    const bool HaveRecover = Testing::HaveTool("tsk_recover"), HaveFls = Testing::HaveTool("fls");
    bool OursFirst = false;
    for (auto _ : State) {
        OursFirst = !OursFirst;
        XBench::TTimes Mine;
        if (OursFirst)
            Mine = XBench::Measured(Ours);
        const XBench::TTimes Read = XBench::Measured(Pread);
        const XBench::TTimes Rec = HaveRecover ? XBench::Measured(Recover) : XBench::TTimes {};
        const XBench::TTimes List = HaveFls ? XBench::Measured(Fls) : XBench::TTimes {};
        if (!OursFirst)
            Mine = XBench::Measured(Ours);
        if (OurFiles < 0) {
            State.SkipWithError("the restore failed");
            break;
        }
        State.SetIterationTime(Mine.Wall);
        KeepBest(BestOurs, Mine.Wall);
        KeepBest(BestPread, Read.Wall);
        Ratios.Add("deep scan + restore / pread loop, wall", Mine.Wall / Read.Wall);
        if (HaveRecover) {
            KeepBest(BestRecover, Rec.Wall);
            Ratios.Add("deep scan + restore / tsk_recover -e, wall", Mine.Wall / Rec.Wall);
            Ratios.Add("deep scan + restore / tsk_recover -e, cpu", Mine.Cpu / Rec.Cpu);
        }
        if (HaveFls) {
            KeepBest(BestFls, List.Wall);
            Ratios.Add("deep scan + restore / fls -r, wall", Mine.Wall / List.Wall);
            Ratios.Add("deep scan + restore / fls -r, cpu", Mine.Cpu / List.Cpu);
        }
    }
    State.counters["files"] = OurFiles;
    State.counters["MB/s"] = benchmark::Counter(CardBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(Rounds)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}

int main(int argc, char** argv)
{
    InitializeUnits();
    MakeImage();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto Rate = [](double S) { return S > 0 ? CardBytes / S / 1e6 : 0; };
    std::printf("card: %.0f MB, %d JPEGs of %d x %d, %d deleted\n", CardBytes / 1e6, Pictures, int(PhotoWidth),
        int(PhotoHeight), Deleted);
    std::printf("%-28s %9.1f MB/s\n", "pread loop", Rate(BestPread));
    std::printf("%-28s %9.1f MB/s  %d files  ours / pread %.2f\n", "deep scan + restore", Rate(BestOurs), int(OurFiles),
        BestPread > 0 ? BestOurs / BestPread : 0);
    if (BestRecover > 0)
        std::printf("%-28s %9.1f MB/s  %d files  ours / tsk_recover %.2f\n", "tsk_recover -e", Rate(BestRecover),
            int(RecoveredFiles), BestOurs / BestRecover);
    if (BestFls > 0)
        std::printf("%-28s %9.1f MB/s  ours / fls %.2f\n", "fls -r", Rate(BestFls), BestOurs / BestFls);
    std::printf("(rates of the best round; ratios below: ours over the reference's time, median and range of the "
                "rounds)\n");
    Ratios.Print();
    benchmark::Shutdown();
    delete Work;
    FinalizeUnits();
    return 0;
}
