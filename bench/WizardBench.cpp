// The recovery wizard's two waits over a 1 GiB FAT32 card image in the page
// cache holding 300 JPEGs of which 60 are deleted: from the start of the
// scan to the first thumbnail painted in the found-files list (as the
// Images page adds it: drawn into a 72 x 72 cell of the image list, the
// item added and the list painted on the headless screen), and from the
// start to the restored files (deep scan, then restore). Beside ours in
// the same run, what a user would pick instead: "photorec /log /d DIR /cmd
// IMAGE search" (testdisk) and "tsk_recover -e" (sleuthkit), when
// installed, in turns round by round. Prints the times and the ratios (ours
// over the tool's time, median and range of the rounds, wall and CPU).
//
// Then a card of 30,000 small photos (3,000 deleted): the engine's scan
// alone, and the scan feeding a grouped found-files list on a shown window
// while a probe message is posted every 20 ms; beside "fls -r" of the same
// card. Prints the list's time over the scan's, the longest gap between
// paints, the longest wait of a probe and the peak RSS of each (counted
// from the round's start: the cards made before are not the wizard's).
#include "bench/BenchSupport.h"
#include "bench/CardRecovery.h"
#include "framework/graphics/XMedia.VCL.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <thread>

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

void OurStartToRestoredFiles()
{
    const auto Target = *Work / "restored";
    std::filesystem::remove_all(Target);
    {
        XBench::TRecoveryRig Rig;
        Rig.Run(New<TXDRDiskImageDeepScanWorkCommand>(Rig.Gear.get(), UTF8ToString(ImagePath.string())));
        Rig.Run(New<TXDRDiskImageRestoreFilesWorkCommand>(Rig.Gear.get(), UTF8ToString(Target.string())));
        if (Rig.LastCode != 0) {
            OurFiles = -1;
            return;
        }
    }
    OurFiles = FilesUnder(Target);
}

void Photorec()
{
    // photorec writes into DIR.1 and its log into the folder it runs in.
    const auto Run = *Work / "photorec";
    std::filesystem::remove_all(Run);
    std::filesystem::create_directories(Run);
    Testing::RunTool({ "photorec", "/log", "/d", (Run / "out").string(), "/cmd", ImagePath.string(), "search" }, Run);
    PhotorecFiles = FilesUnder(Run / "out.1");
}

void TskRecover()
{
    const auto Target = *Work / "tsk";
    std::filesystem::remove_all(Target);
    std::filesystem::create_directories(Target);
    Testing::RunTool({ "tsk_recover", "-e", ImagePath.string(), Target.string() });
    TskFiles = FilesUnder(Target);
}

XBench::TRatios Ratios;

// Start to restored files, ours and the tools in turns: ours first in one
// round and last in the next; the ratios of every round kept, wall and CPU
// (a tool's own, as a child waited for).
void RestoreRounds(benchmark::State& State)
{
    const bool HavePhotorec = Testing::HaveTool("photorec"), HaveTsk = Testing::HaveTool("tsk_recover");
    bool OursFirst = false;
    for (auto _ : State) {
        OursFirst = !OursFirst;
        XBench::TTimes Mine;
        if (OursFirst)
            Mine = XBench::Measured(OurStartToRestoredFiles);
        const XBench::TTimes Pr = HavePhotorec ? XBench::Measured(Photorec) : XBench::TTimes {};
        const XBench::TTimes Tsk = HaveTsk ? XBench::Measured(TskRecover) : XBench::TTimes {};
        if (!OursFirst)
            Mine = XBench::Measured(OurStartToRestoredFiles);
        if (OurFiles < 0) {
            State.SkipWithError("the restore failed");
            break;
        }
        State.SetIterationTime(Mine.Wall);
        KeepBest(BestOurs, Mine.Wall);
        if (HavePhotorec) {
            KeepBest(BestPhotorec, Pr.Wall);
            Ratios.Add("start to restored files / photorec search, wall", Mine.Wall / Pr.Wall);
            Ratios.Add("start to restored files / photorec search, cpu", Mine.Cpu / Pr.Cpu);
        }
        if (HaveTsk) {
            KeepBest(BestTsk, Tsk.Wall);
            Ratios.Add("start to restored files / tsk_recover -e, wall", Mine.Wall / Tsk.Wall);
            Ratios.Add("start to restored files / tsk_recover -e, cpu", Mine.Cpu / Tsk.Cpu);
        }
    }
    State.counters["files"] = OurFiles;
}

// ---- 30,000 files ----

constexpr int ManyFolders = 30, ManyEach = 1000;
std::filesystem::path ManyPath;
double ManyScan = 0, ManyListed = 0, BestFls = 0, LongestPaintGap = 0, LongestProbe = 0;
Integer ManyFound = 0, ManyItems = 0;

void MakeManyCard()
{
    TOwnedPtr<TBitmap> Pixels(New<TBitmap>());
    Pixels->SetSize(16, 16);
    Pixels->Fill(clRed);
    TOwnedPtr<TJPEGImage> Jpeg(New<TJPEGImage>());
    Jpeg->Assign(Pixels.get());
    TOwnedPtr<TBytesStream> Out(New<TBytesStream>());
    Jpeg->SaveToStream(Out.get());
    const Testing::Bytes Small(Out->Bytes().begin(), Out->Bytes().begin() + Out->Size());
    std::vector<std::filesystem::path> Folders;
    for (int F = 0; F < ManyFolders; ++F) {
        Folders.push_back(*Work / "many" / ("D" + std::to_string(F)));
        std::filesystem::create_directories(Folders.back());
        for (int I = 0; I < ManyEach; ++I)
            Testing::WriteFileBytes(Folders.back() / ("F" + std::to_string(I) + ".JPG"), Small);
    }
    ManyPath = *Work / "many.img";
    Testing::TFatImage Card(ManyPath, 32, 64 * 1024, 1);
    Card.CopyTree(Folders);
    for (int F = 0; F < ManyFolders / 10; ++F)
        Card.Delete("D" + std::to_string(F) + "/*");
    std::filesystem::remove_all(*Work / "many");
}

// The found files into a grouped list view as the Images page adds them.
struct TManyList : TObject {
    TOwnedPtr<TForm> Form { MakeOwned<TForm>(nullptr) };
    TListView* List = nullptr;
    Integer Added = 0;

    TManyList()
    {
        Form->SetBounds(0, 0, 640, 480);
        List = New<TListView>(Form.get());
        List->SetParent(Form.get());
        List->SetAlign(alClient);
        List->SetViewStyle(vsIcon);
        List->SetCheckboxes(true);
        List->SetGroupView(true);
        for (Integer G = 0; G < 3; ++G) {
            TListGroup* Group = List->Groups()->Add();
            Group->SetGroupID(G);
            Group->SetHeader(u"Group " + IntToStr(G));
        }
        Form->Show();
        Application->ProcessMessages();
    }
    void Added_(IXNotification* N)
    {
        TXDRFileItem* Item = static_cast<TXDRAddFileAspect*>(N->GetAspect())->Item;
        List->Items()->BeginUpdate();
        TListItem* Shown = List->Items()->Add();
        Shown->SetCaption(Item->Name);
        Shown->SetChecked(true);
        Shown->SubItems()->Add(IntToStr(Integer(Item->Size())));
        Shown->SetGroupID(0);
        List->Items()->EndUpdate();
        ++Added;
    }
};

// The peak RSS counted from here on (the cards the bench made before are
// not the wizard's): Linux resets the high-water mark on request.
void ResetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// VmHWM in MB: the peak since the last reset.
double PeakRssMB()
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmHWM:", 0) == 0)
            return std::stod(Line.substr(6)) / 1024;
    return 0;
}

double ManyScanRss = 0, ManyListedRss = 0;

void ManyScanAlone(benchmark::State& State)
{
    for (auto _ : State) {
        ResetPeakRss();
        XBench::TRecoveryRig Rig;
        const auto Start = std::chrono::steady_clock::now();
        Rig.Run(New<TXDRDiskImageDeepScanWorkCommand>(Rig.Gear.get(), UTF8ToString(ManyPath.string())));
        KeepBest(ManyScan, Since(Start));
        ManyFound = Rig.Files->Count();
        ManyScanRss = std::max(ManyScanRss, PeakRssMB());
    }
    State.counters["files"] = double(ManyFound);
}

void ManyScanListed(benchmark::State& State)
{
    for (auto _ : State) {
        ResetPeakRss();
        TManyList Found;
        XBench::TRecoveryRig Rig;
        Rig.Gear->Subscribe(TXDRAddFileAspect::StaticClass(), TXNotificationHandler::Of<&TManyList::Added_>(&Found));
        // A probe to a window of our own, posted every 20 ms from a thread.
        std::chrono::steady_clock::time_point Posted;
        std::atomic<bool> Waiting { false }, Done { false };
        double Longest = 0, Gap = 0;
        HWND Probe = AllocateHWnd([&](TMessage& M) {
            if (M.Msg != WM_APP + 77)
                return;
            Longest = std::max(Longest, Since(Posted));
            Waiting = false;
        });
        std::thread Poster([&] {
            while (!Done) {
                if (!Waiting) {
                    Posted = std::chrono::steady_clock::now();
                    Waiting = true;
                    PostMessage(Probe, WM_APP + 77, 0, 0);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const auto Start = std::chrono::steady_clock::now();
        auto LastPaint = Start;
        const int Before = Rig.Ends;
        IPtr<IXCommand> Held(New<TXDRDiskImageDeepScanWorkCommand>(Rig.Gear.get(), UTF8ToString(ManyPath.string())));
        Rig.Gear->PostGearMessage(Held.Get());
        MSG Msg;
        while ((Rig.Ends == Before || Found.Added < Rig.Files->Count()) && GetMessage(&Msg, nullptr, 0, 0) > 0) {
            if (Msg.message == WM_PAINT) {
                const auto Now = std::chrono::steady_clock::now();
                Gap = std::max(Gap, std::chrono::duration<double>(Now - LastPaint).count());
                LastPaint = Now;
            }
            DispatchMessage(&Msg);
        }
        KeepBest(ManyListed, Since(Start));
        Done = true;
        Poster.join();
        Application->ProcessMessages();
        DeallocateHWnd(Probe);
        LongestPaintGap = std::max(LongestPaintGap, Gap);
        LongestProbe = std::max(LongestProbe, Longest);
        ManyItems = Found.List->Items()->Count();
        ManyListedRss = std::max(ManyListedRss, PeakRssMB());
    }
    State.counters["items"] = double(ManyItems);
}

void ManyFls(benchmark::State& State)
{
    if (!Testing::HaveTool("fls")) {
        State.SkipWithError("fls (sleuthkit) is not installed");
        return;
    }
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        Testing::RunTool({ "fls", "-r", ManyPath.string() });
        KeepBest(BestFls, Since(Start));
    }
}

BENCHMARK(ManyScanAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(ManyScanListed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(ManyFls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(OurScanToFirstThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(RestoreRounds)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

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
        MakeManyCard();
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
    struct rusage Usage { };
    getrusage(RUSAGE_SELF, &Usage);
    std::printf("30,000 files: scan %.0f ms (%d found), listed %.0f ms (%d items, %.2f x the scan), fls -r %.0f ms\n",
        ManyScan * 1e3, int(ManyFound), ManyListed * 1e3, int(ManyItems), ManyScan > 0 ? ManyListed / ManyScan : 0,
        BestFls * 1e3);
    std::printf("longest gap between paints %.0f ms, longest probe wait %.0f ms\n", LongestPaintGap * 1e3,
        LongestProbe * 1e3);
    std::printf(
        "peak RSS: scan alone %.0f MB, scan into the list %.0f MB (from each round's start); whole run %.0f MB\n",
        ManyScanRss, ManyListedRss, double(Usage.ru_maxrss) / 1024);
    std::printf("(times: the best round; ratios below: ours over the tool's time, median and range of the rounds)\n");
    Ratios.Print();
    benchmark::Shutdown();
    delete Work;
    FinalizeUnits();
    return 0;
}
