// The calendar's catalogue of a Pictures folder of 100,000 small packs:
// ReadFotoPackFolder and the sort after it (what a scan of the catalogue
// does for each folder), next to the plain loop a user would write to read
// the same files: readdir, then open, fstat, read and close each pack, on
// one thread. The packs are a hundred files of their own, each linked under
// a thousand names, so the folder is in the page cache after the first
// pass. Each round runs both, which goes first alternating; the wall and
// CPU times (every thread of the process) and their ratios, ours over the
// loop's, are printed.
// Beside it, the catalogue of 100,000 links to the demo pack (twelve
// pictures, over a megabyte, as a real pack is): its seconds alone, since
// a loop reading such packs whole would do a hundred times the work.
//
//     taskset -c 6,7 build/bench/PackFolderBench
#include "bench/BenchSupport.h"
#include "framework/core/XSpark.App.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Units.h"
#include "platform/rtl/testing/Testing.h"
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int PackCount = 100000;
constexpr int OwnPacks = 100;

XBench::TRatios Ratios;
std::uintmax_t PackBytes = 0;

struct TFolder {
    Testing::TTempFolder Temp { "pack-folder-bench" };
    fs::path Pictures = Temp.Path() / "Pictures";

    // Real: links to the demo pack instead of the small packs.
    explicit TFolder(bool Real = false)
    {
        fs::create_directories(Pictures);
        if (Real) {
            // A file takes some 65,000 links: four copies.
            for (int C = 0; C < 4; ++C)
                fs::copy_file(X_DEMO_PACK, Temp.Path() / ("demo" + std::to_string(C) + ".wfp"));
            for (int I = 0; I < PackCount; ++I)
                fs::create_hard_link(Temp.Path() / ("demo" + std::to_string(I % 4) + ".wfp"),
                    Pictures / (std::to_string(I) + ".wfp"));
            return;
        }
        TOwnedPtr<TXFotoPack> Pack(New<TXFotoPack>(static_cast<TComponent*>(nullptr)));
        TXFotoPackHeader* H = Pack->Header();
        H->SetFotoPackType(fpFoto);
        H->FotoNames()->Add(u"1");
        H->SetFotoCount(1);
        TXFotoItem* Foto = Pack->Fotos()->Add();
        Foto->SetName(u"1");
        for (int I = 0; I < OwnPacks; ++I) {
            H->Title()->SetText(9, UTF8ToString("pack " + std::to_string(I)));
            H->SetPackDate(EncodeDate(2020, 1, 1) + (I * 37) % 100);
            if (!SaveFotoPackFile(UTF8ToString((Temp.Path() / ("own" + std::to_string(I) + ".wfp")).string()),
                    Pack.get())) {
                std::fprintf(stderr, "the bench's packs cannot be written\n");
                std::exit(1);
            }
        }
        PackBytes = fs::file_size(Temp.Path() / "own0.wfp");
        for (int I = 0; I < PackCount; ++I)
            fs::create_hard_link(Temp.Path() / ("own" + std::to_string(I % OwnPacks) + ".wfp"),
                Pictures / (std::to_string(I) + ".wfp"));
    }
};
TFolder* Folder = nullptr;
TFolder* RealFolder = nullptr;

Integer Catalogue(const TFolder* Of = Folder)
{
    TOwnedPtr<TXFotoPackHeaderList> List(New<TXFotoPackHeaderList>());
    const String Expanded = UTF8ToString(Of->Pictures.string() + "/");
    ReadFotoPackFolder({ u"<data>Pictures/", Expanded }, DefaultFotoPackTypes, 9, List.get(), nullptr, {});
    SortFotoPackHeaders(List.get());
    return List->Count();
}

// Every pack's bytes, as a loop over the folder would read them.
Integer ReadLoop()
{
    const std::string Root = Folder->Pictures.string() + "/";
    DIR* D = ::opendir(Root.c_str());
    if (!D)
        return 0;
    std::vector<char> Buffer;
    Integer Read = 0;
    while (const dirent* E = ::readdir(D)) {
        const std::string Name = E->d_name;
        if (Name.size() < 4 || Name.compare(Name.size() - 4, 4, ".wfp") != 0)
            continue;
        const int Fd = ::open((Root + Name).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat St { };
        if (Fd < 0)
            continue;
        if (::fstat(Fd, &St) == 0) {
            Buffer.resize(size_t(St.st_size));
            if (::read(Fd, Buffer.data(), Buffer.size()) == ssize_t(Buffer.size()))
                ++Read;
        }
        ::close(Fd);
    }
    ::closedir(D);
    return Read;
}

void BM_PackFolder(benchmark::State& State)
{
    XBench::TRounds Rounds;
    Integer Ours = 0, Loop = 0;
    for (auto _ : State) {
        const XBench::TTimes Mine = Rounds.Run(
            Ratios, "catalogue / read loop", [&] { Ours = Catalogue(); }, [&] { Loop = ReadLoop(); });
        if (Ours != PackCount || Loop != PackCount)
            State.SkipWithError("a pack was not read");
        Ratios.Add("catalogue seconds", Mine.Wall);
        Ratios.Add("catalogue cpu seconds", Mine.Cpu);
    }
    State.SetItemsProcessed(State.iterations() * PackCount);
}
BENCHMARK(BM_PackFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PackFolderDemoPacks(benchmark::State& State)
{
    for (auto _ : State) {
        const XBench::TTimes Mine = XBench::Measured([&] {
            if (Catalogue(RealFolder) != PackCount)
                State.SkipWithError("a pack was not read");
        });
        Ratios.Add("demo packs: catalogue seconds", Mine.Wall);
        Ratios.Add("demo packs: catalogue cpu seconds", Mine.Cpu);
    }
    State.SetItemsProcessed(State.iterations() * PackCount);
}
BENCHMARK(BM_PackFolderDemoPacks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    InitializeUnits();
    {
        TFolder Made;
        TFolder Real(true);
        Folder = &Made;
        RealFolder = &Real;
        // A first pass brings each folder into the page cache.
        Catalogue();
        Catalogue(RealFolder);
        benchmark::RunSpecifiedBenchmarks();
        Folder = RealFolder = nullptr;
    }
    benchmark::Shutdown();
    Ratios.Print();
    std::printf("%d packs of %ju bytes; load average %s\n", PackCount, std::uintmax_t(PackBytes),
        XBench::LoadAverages().c_str());
    FinalizeUnits();
    return 0;
}
