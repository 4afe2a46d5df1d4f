// The recovery wizard's two waits over a 1 GiB FAT32 card image in the page
// cache holding 300 JPEGs of which 60 are deleted: from the start of the
// scan to the first thumbnail painted in the found-files list (as the
// Images page adds it: drawn into a 72 x 72 cell of the image list, the
// item added and the list painted on the headless screen), and from the
// start to the restored files (deep scan, then restore). Beside ours in
// the same run, what a user would pick instead: "photorec /log /d DIR /cmd
// IMAGE search" (testdisk) and "tsk_recover -e" (sleuthkit), when
// installed. Prints the times and the ratios.
#include "BenchSupport.h"
#include "CardRecovery.h"
#include "graphics/XMedia.VCL.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include <filesystem>

namespace {

constexpr int Pictures = 300;
constexpr int Deleted = 60;
constexpr int CardKiB = 1024 * 1024;
constexpr Integer Cell = 72;

Testing::TTempFolder* Work = nullptr;
std::filesystem::path ImagePath;
double CardBytes = 0;
double BestFirst = 0, BestScan = 0, BestOurs = 0, BestPhotorec = 0, BestTsk = 0;
Integer OurFiles = 0, PhotorecFiles = 0, TskFiles = 0;

double Since(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void KeepBest(double& Best, double S)
{
    Best = Best == 0 ? S : std::min(Best, S);
}

Integer FilesUnder(const std::filesystem::path& Folder)
{
    Integer N = 0;
    std::error_code Error;
    for (auto It = std::filesystem::recursive_directory_iterator(Folder, Error);
         !Error && It != std::filesystem::recursive_directory_iterator(); It.increment(Error))
        N += It->is_regular_file() && It->path().extension() != ".xml" ? 1 : 0;
    return N;
}

// The found-files list of the Images page, reduced to what the first
// thumbnail goes through.
struct TFoundList : TObject {
    TOwnedPtr<TForm> Form { MakeOwned<TForm>(nullptr) };
    TListView* List = nullptr;
    TImageList* Thumbnails = nullptr;
    std::chrono::steady_clock::time_point Start;
    double FirstPainted = 0;

    TFoundList()
    {
        Form->SetBounds(0, 0, 640, 480);
        List = New<TListView>(Form.get());
        List->SetParent(Form.get());
        List->SetAlign(alClient);
        List->SetViewStyle(vsIcon);
        Thumbnails = New<TImageList>(Form.get());
        Thumbnails->SetSize(Cell, Cell);
        Thumbnails->SetCacheLimit(256);
        List->SetLargeImages(Thumbnails);
        Form->Show();
        Application->ProcessMessages();
    }
    void Added(IXNotification* N)
    {
        TXDRFileItem* Item = static_cast<TXDRAddFileAspect*>(N->GetAspect())->Item;
        if (FirstPainted > 0 || !Item || Item->Thumbnail()->IsEmpty())
            return;
        TOwnedPtr<TBitmap> Thumb(MakeOwned<TBitmap>());
        Thumb->SetPixelFormat(pf32bit);
        Thumb->Canvas()->Brush()->SetColor(clWindow);
        DrawImageObjectIntoBitmap(Thumb.get(), Cell, Cell, XLanczosKernel(), clBtnShadow, clBtnShadow,
            Item->Thumbnail());
        TListItem* Shown = List->Items()->Add();
        Shown->SetCaption(Item->Name);
        Shown->SetImageIndex(Thumbnails->Add(Thumb.get(), nullptr));
        List->Repaint();
        FirstPainted = Since(Start);
    }
};

void OurScanToFirstThumbnail(benchmark::State& State)
{
    for (auto _ : State) {
        TFoundList Found;
        XBench::TRecoveryRig Rig;
        Rig.Gear->Subscribe(TXDRAddFileAspect::StaticClass(), TXNotificationHandler::Of<&TFoundList::Added>(&Found));
        Found.Start = std::chrono::steady_clock::now();
        Rig.Run(New<TXDRDiskImageDeepScanWorkCommand>(Rig.Gear.get(), UTF8ToString(ImagePath.string())));
        KeepBest(BestScan, Since(Found.Start));
        if (Found.FirstPainted <= 0) {
            State.SkipWithError("no thumbnail was painted");
            return;
        }
        KeepBest(BestFirst, Found.FirstPainted);
    }
}

void OurStartToRestoredFiles(benchmark::State& State)
{
    for (auto _ : State) {
        const auto Target = *Work / "restored";
        std::filesystem::remove_all(Target);
        const auto Start = std::chrono::steady_clock::now();
        {
            XBench::TRecoveryRig Rig;
            Rig.Run(New<TXDRDiskImageDeepScanWorkCommand>(Rig.Gear.get(), UTF8ToString(ImagePath.string())));
            Rig.Run(New<TXDRDiskImageRestoreFilesWorkCommand>(Rig.Gear.get(), UTF8ToString(Target.string())));
            if (Rig.LastCode != 0)
                State.SkipWithError("the restore failed");
        }
        KeepBest(BestOurs, Since(Start));
        OurFiles = FilesUnder(Target);
    }
    State.counters["files"] = OurFiles;
}

void Photorec(benchmark::State& State)
{
    if (!Testing::HaveTool("photorec")) {
        State.SkipWithError("photorec (testdisk) is not installed");
        return;
    }
    for (auto _ : State) {
        // photorec writes into DIR.1 and its log into the folder it runs in.
        const auto Run = *Work / "photorec";
        std::filesystem::remove_all(Run);
        std::filesystem::create_directories(Run);
        const auto Start = std::chrono::steady_clock::now();
        Testing::RunTool({ "photorec", "/log", "/d", (Run / "out").string(), "/cmd", ImagePath.string(), "search" }, Run);
        KeepBest(BestPhotorec, Since(Start));
        PhotorecFiles = FilesUnder(Run / "out.1");
    }
    State.counters["files"] = PhotorecFiles;
}

void TskRecover(benchmark::State& State)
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
        KeepBest(BestTsk, Since(Start));
        TskFiles = FilesUnder(Target);
    }
    State.counters["files"] = TskFiles;
}

BENCHMARK(OurScanToFirstThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(OurStartToRestoredFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(Photorec)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(TskRecover)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    InitializeUnits();
    {
        THeadlessPresenter Screen;
        Work = new Testing::TTempFolder("wizard-bench");
        ImagePath = *Work / "card.img";
        CardBytes = XBench::MakeCardImage(Work->Path(), ImagePath, Pictures, Deleted, CardKiB);
        benchmark::RunSpecifiedBenchmarks();
    }
    std::printf("card: %.0f MB, %d JPEGs, %d deleted; load %s\n", CardBytes / 1e6, Pictures, Deleted,
        XBench::LoadAverages().c_str());
    std::printf("%-32s %9.1f ms  (%.1f %% of the whole scan, %.0f ms)\n", "scan to the first thumbnail",
        BestFirst * 1e3, BestScan > 0 ? 100 * BestFirst / BestScan : 0, BestScan * 1e3);
    std::printf("%-32s %9.1f ms  %d files\n", "start to restored files (ours)", BestOurs * 1e3, int(OurFiles));
    if (BestPhotorec > 0 && BestOurs > 0)
        std::printf("%-32s %9.1f ms  %d files  photorec / ours %.2f; photorec / our first thumbnail %.1f\n",
            "photorec search", BestPhotorec * 1e3, int(PhotorecFiles), BestPhotorec / BestOurs,
            BestFirst > 0 ? BestPhotorec / BestFirst : 0);
    if (BestTsk > 0 && BestOurs > 0)
        std::printf("%-32s %9.1f ms  %d files  tsk_recover / ours %.2f\n", "tsk_recover -e", BestTsk * 1e3,
            int(TskFiles), BestTsk / BestOurs);
    benchmark::Shutdown();
    delete Work;
    FinalizeUnits();
    return 0;
}
