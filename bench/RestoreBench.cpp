// The restore of 30,000 small photos from a FAT32 card image (made with
// mkfs.fat and mtools, in the page cache) into a folder on the file system
// of the temporary folder, as the program runs it (the restore command on
// the worker thread, its end awaited in the main loop), every file on disk
// under its name when it ends. Beside it in the same rounds: "cp -r" of the
// same files followed by "sync" (what a user would do with the files at
// hand, and as safe), and sleuthkit's "tsk_recover -e" of the card (its own
// listing included, nothing flushed), also followed by "sync". The card is
// scanned once before the rounds; the rounds run ours and the references
// in turns, ours first in one round and last in the next, each output
// removed and the disk flushed before each step. Prints the times, the
// files per second and the ratios of ours over each reference (median and
// range of the rounds, wall and CPU).
#include "bench/BenchSupport.h"
#include "bench/CardRecovery.h"
#include "platform/rtl/Units.h"
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int Folders = 30, EachFolder = 1000, Pictures = Folders * EachFolder;
constexpr Integer PhotoWidth = 96, PhotoHeight = 72;

Testing::TTempFolder* Work = nullptr;
std::filesystem::path ImagePath, Source;
XBench::TRecoveryRig* Rig = nullptr;
double SourceBytes = 0;
Integer Found = 0;

void MakeCard()
{
    Work = new Testing::TTempFolder("restore-bench");
    Source = *Work / "photos";
    std::vector<std::filesystem::path> Parts;
    for (int F = 0; F < Folders; ++F) {
        char Name[16];
        std::snprintf(Name, sizeof Name, "%03dPHOTO", 100 + F);
        Parts.push_back(Source / Name);
        std::filesystem::create_directories(Parts.back());
        for (int I = 0; I < EachFolder; ++I) {
            const int N = F * EachFolder + I;
            std::snprintf(Name, sizeof Name, "P%07d.JPG", N);
            const Testing::Bytes Jpeg = XBench::MakeCardJpeg(unsigned(N + 1), PhotoWidth, PhotoHeight);
            Testing::WriteFileBytes(Parts.back() / Name, Jpeg);
            SourceBytes += double(Jpeg.size());
        }
    }
    ImagePath = *Work / "card.img";
    Testing::TFatImage Card(ImagePath, 32, 512 * 1024, 8);
    Card.CopyTree(Parts);
    // The found files stay with the rig for every round.
    Rig = new XBench::TRecoveryRig;
    Rig->Run(New<TXDRDiskImageDeepScanWorkCommand>(Rig->Gear.get(), UTF8ToString(ImagePath.string())));
    Found = Rig->LastCode == 0 ? Rig->Files->Count() : -1;
}

Integer FilesIn(const std::filesystem::path& Folder)
{
    Integer N = 0;
    std::error_code Ec;
    for (auto It = std::filesystem::recursive_directory_iterator(Folder, Ec);
         !Ec && It != std::filesystem::recursive_directory_iterator(); It.increment(Ec))
        N += It->is_regular_file() ? 1 : 0;
    return N;
}

// A fresh output folder, nothing of the last step left dirty.
std::filesystem::path Fresh(const std::string& Name)
{
    const auto Target = *Work / Name;
    std::filesystem::remove_all(Target);
    Testing::RunTool({ "sync" });
    return Target;
}

Integer OursWritten = 0, CopiedFiles = 0, RecoveredFiles = 0;

XBench::TTimes Ours()
{
    const auto Target = Fresh("restored");
    const XBench::TTimes T = XBench::Measured(
        [&] { Rig->Run(New<TXDRDiskImageRestoreFilesWorkCommand>(Rig->Gear.get(), UTF8ToString(Target.string()))); });
    OursWritten = Rig->LastCode == 0 ? Rig->Gear->Data()->RestoreCounts.Written : -1;
    return T;
}

XBench::TTimes CopyAndSync()
{
    const auto Target = Fresh("copied");
    const XBench::TTimes T = XBench::Measured([&] {
        Testing::RunTool({ "cp", "-r", Source.string(), Target.string() });
        Testing::RunTool({ "sync" });
    });
    CopiedFiles = FilesIn(Target);
    return T;
}

// tsk_recover's own time, and with the sync after it.
std::pair<XBench::TTimes, XBench::TTimes> Recover()
{
    const auto Target = Fresh("tsk");
    std::filesystem::create_directories(Target);
    XBench::TTimes Alone;
    const XBench::TTimes Synced = XBench::Measured([&] {
        Alone = XBench::Measured([&] {
            Testing::RunTool({ "tsk_recover", "-e", ImagePath.string(), Target.string() });
        });
        Testing::RunTool({ "sync" });
    });
    RecoveredFiles = FilesIn(Target);
    return { Alone, Synced };
}

XBench::TRatios Ratios;
std::vector<double> OurWalls, CopyWalls, RecoverWalls, RecoverSyncedWalls;

void Rounds(benchmark::State& State)
{
    const bool HaveRecover = Testing::HaveTool("tsk_recover");
    bool OursFirst = false;
    for (auto _ : State) {
        OursFirst = !OursFirst;
        XBench::TTimes Mine;
        if (OursFirst)
            Mine = Ours();
        const XBench::TTimes Copy = CopyAndSync();
        const auto [Rec, RecSynced] = HaveRecover ? Recover() : std::pair<XBench::TTimes, XBench::TTimes> {};
        if (!OursFirst)
            Mine = Ours();
        if (OursWritten != Found) {
            State.SkipWithError("the restore did not write every found file");
            break;
        }
        State.SetIterationTime(Mine.Wall);
        OurWalls.push_back(Mine.Wall);
        CopyWalls.push_back(Copy.Wall);
        Ratios.Add("restore / cp -r + sync, wall", Mine.Wall / Copy.Wall);
        Ratios.Add("restore / cp -r + sync, cpu", Mine.Cpu / Copy.Cpu);
        if (HaveRecover) {
            RecoverWalls.push_back(Rec.Wall);
            RecoverSyncedWalls.push_back(RecSynced.Wall);
            Ratios.Add("restore / tsk_recover -e, wall", Mine.Wall / Rec.Wall);
            Ratios.Add("restore / tsk_recover -e, cpu", Mine.Cpu / Rec.Cpu);
            Ratios.Add("restore / tsk_recover -e + sync, wall", Mine.Wall / RecSynced.Wall);
        }
    }
    State.counters["files"] = double(OursWritten);
    State.counters["files/s"] = benchmark::Counter(double(OursWritten), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(Rounds)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

}

int main(int argc, char** argv)
{
    InitializeUnits();
    MakeCard();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto Line = [](const char* Name, const std::vector<double>& Walls, Integer Files) {
        if (Walls.empty())
            return;
        const double S = XBench::Median(Walls);
        std::printf("%-26s %8.0f ms  %6d files  %8.0f files/s\n", Name, S * 1000, int(Files), Files / S);
    };
    std::printf("card: %d JPEGs of %d x %d in %d folders, %.0f MB of files, %d found by the scan\n", Pictures,
        int(PhotoWidth), int(PhotoHeight), Folders, SourceBytes / 1e6, int(Found));
    Line("restore (ours)", OurWalls, OursWritten);
    Line("cp -r + sync", CopyWalls, CopiedFiles);
    Line("tsk_recover -e", RecoverWalls, RecoveredFiles);
    Line("tsk_recover -e + sync", RecoverSyncedWalls, RecoveredFiles);
    std::printf("(median wall times of the rounds; ratios below: ours over the reference's time, median and range)\n");
    Ratios.Print();
    benchmark::Shutdown();
    delete Rig;
    delete Work;
    FinalizeUnits();
    return 0;
}
