// The deep scan and the restore on their worker thread, as the program runs
// them (commands to the worker gear, the end awaited in the main loop),
// over a 1 GiB FAT32 card image in the page cache holding 300 JPEGs of
// which 60 are deleted. Beside it in the same run: a pread loop over the
// image (the read limit), sleuthkit's "tsk_recover -e" (every file,
// deleted ones included, written out) and "fls -r" (the listing alone).
// Prints MB/s of the card and the ratios.
#include "CardRecovery.h"
#include "rtl/Units.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Pictures = 300;
constexpr int Deleted = 60;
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
    CardBytes = XBench::MakeCardImage(Work->Path(), ImagePath, Pictures, Deleted, int(CardKiB));
}

double Since(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void KeepBest(double& Best, double S)
{
    Best = Best == 0 ? S : std::min(Best, S);
}

void OurDeepScanRestore(benchmark::State& State)
{
    for (auto _ : State) {
        const auto Target = *Work / "restored";
        std::filesystem::remove_all(Target);
        const auto Start = std::chrono::steady_clock::now();
        {
            XBench::TRecoveryRig Rig;
            Rig.Run(New<TXDRDiskImageDeepScanWorkCommand>(Rig.Gear.get(), UTF8ToString(ImagePath.string())));
            Rig.Run(New<TXDRDiskImageRestoreFilesWorkCommand>(Rig.Gear.get(), UTF8ToString(Target.string())));
            OurFiles = Rig.Files->Count();
            if (Rig.LastCode != 0)
                State.SkipWithError("the restore failed");
        }
        KeepBest(BestOurs, Since(Start));
    }
    State.counters["files"] = OurFiles;
    State.counters["MB/s"] = benchmark::Counter(CardBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void PreadLoop(benchmark::State& State)
{
    std::vector<char> Buffer(262144);
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        const int Fd = ::open(ImagePath.c_str(), O_RDONLY | O_CLOEXEC);
        Int64 Total = 0;
        for (ssize_t N; (N = ::pread(Fd, Buffer.data(), Buffer.size(), Total)) > 0;)
            Total += N;
        ::close(Fd);
        benchmark::DoNotOptimize(Total);
        KeepBest(BestPread, Since(Start));
    }
    State.counters["MB/s"] = benchmark::Counter(CardBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void SleuthkitRecover(benchmark::State& State)
{
    if (!Testing::HaveTool("tsk_recover")) {
        State.SkipWithError("tsk_recover (sleuthkit) is not installed");
        return;
    }
    for (auto _ : State) {
        const auto Target = *Work / "tsk";
        std::filesystem::remove_all(Target);
        std::filesystem::create_directories(Target);
        const auto Start = std::chrono::steady_clock::now();
        Testing::RunTool({ "tsk_recover", "-e", ImagePath.string(), Target.string() });
        KeepBest(BestRecover, Since(Start));
        RecoveredFiles = 0;
        for (const auto& E : std::filesystem::recursive_directory_iterator(Target))
            RecoveredFiles += E.is_regular_file() ? 1 : 0;
    }
    State.counters["files"] = RecoveredFiles;
    State.counters["MB/s"] = benchmark::Counter(CardBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void SleuthkitFls(benchmark::State& State)
{
    if (!Testing::HaveTool("fls")) {
        State.SkipWithError("fls (sleuthkit) is not installed");
        return;
    }
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Testing::RunTool({ "fls", "-r", ImagePath.string() }).Output.size());
        KeepBest(BestFls, Since(Start));
    }
    State.counters["MB/s"] = benchmark::Counter(CardBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(PreadLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(OurDeepScanRestore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(SleuthkitRecover)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(SleuthkitFls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}

int main(int argc, char** argv)
{
    InitializeUnits();
    MakeImage();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto Rate = [](double S) { return S > 0 ? CardBytes / S / 1e6 : 0; };
    std::printf("card: %.0f MB, %d JPEGs, %d deleted\n", CardBytes / 1e6, Pictures, Deleted);
    std::printf("%-28s %9.1f MB/s\n", "pread loop", Rate(BestPread));
    std::printf("%-28s %9.1f MB/s  %d files  ratio to pread %.3f\n", "deep scan + restore", Rate(BestOurs),
        int(OurFiles), BestOurs > 0 ? BestPread / BestOurs : 0);
    if (BestRecover > 0)
        std::printf("%-28s %9.1f MB/s  %d files  ours / tsk_recover %.2f\n", "tsk_recover -e", Rate(BestRecover),
            int(RecoveredFiles), BestRecover / BestOurs);
    if (BestFls > 0)
        std::printf("%-28s %9.1f MB/s  ours / fls %.2f\n", "fls -r", Rate(BestFls), BestFls / BestOurs);
    benchmark::Shutdown();
    delete Work;
    FinalizeUnits();
    return 0;
}
