// A camera card recovered three ways: a 1 GiB FAT32 image (mkfs.fat, the
// files copied in with mtools) holding camera-like JPEGs of 3 to 12 MP, each
// with an Exif thumbnail, and a few MP4 clips; every other photo and one
// clip deleted. In turns, round by round: our deep scan and restore (the
// worker's commands, as the program runs them), "tsk_recover -e" (the
// file system's entries, deleted ones included) and PhotoRec ("photorec
// /cmd IMAGE search": carving the whole card). Each writes what it finds
// into a folder of its own; a file there counts as byte-exact when its
// bytes are one of the card's files, each of the card's files counted once.
// Prints wall, CPU and the byte-exact count of each, and the ratios of ours
// over each tool (median and range of the rounds).
#include "bench/BenchSupport.h"
#include "bench/CardRecovery.h"
#include "platform/rtl/Units.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int Photos = 300;
constexpr int Clips = 4;
constexpr int CardKiB = 1024 * 1024;
// Megapixels of the photos in turn (4:3).
constexpr int Sizes[][2] = { { 2048, 1536 }, { 2592, 1944 }, { 3264, 2448 }, { 4000, 3000 } };

Testing::TTempFolder* Work = nullptr;
std::filesystem::path ImagePath;
double CardBytes = 0;
// The card's files by their bytes: what a byte-exact recovery finds again.
std::map<std::string, std::string> Originals;

// An Exif block (APP1) whose second directory carries a 160 x 120 JPEG
// thumbnail, as a camera writes one.
Testing::Bytes ExifBlock(const Testing::Bytes& Thumb)
{
    Testing::Bytes Tiff = { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    auto U16 = [&](unsigned V) { Tiff.push_back(Byte(V)), Tiff.push_back(Byte(V >> 8)); };
    auto U32 = [&](unsigned V) { U16(V & 0xFFFF), U16(V >> 16); };
    // IFD0: the orientation, then IFD1 at 26.
    U16(1);
    U16(0x0112), U16(3), U32(1), U16(1), U16(0);
    U32(26);
    // IFD1: where the thumbnail is and its length; it follows at 56.
    U16(2);
    U16(0x0201), U16(4), U32(1), U32(56);
    U16(0x0202), U16(4), U32(1), U32(unsigned(Thumb.size()));
    U32(0);
    Tiff.insert(Tiff.end(), Thumb.begin(), Thumb.end());
    Testing::Bytes App1 = { 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0 };
    App1.insert(App1.end(), Tiff.begin(), Tiff.end());
    const size_t Length = App1.size() - 2;
    App1[2] = Byte(Length >> 8), App1[3] = Byte(Length);
    return App1;
}

// A photo: soft waves with a little grain (camera-like in size), its Exif
// thumbnail right after the start marker.
Testing::Bytes CameraJpeg(unsigned Seed, Integer Width, Integer Height)
{
    // Softer waves and less grain than the small pictures: camera-like in size.
    Testing::Bytes Photo = XBench::MakeCardJpeg(Seed, Width, Height, 11, 8);
    const Testing::Bytes Exif = ExifBlock(XBench::MakeCardJpeg(Seed + 100000, 160, 120));
    Photo.insert(Photo.begin() + 2, Exif.begin(), Exif.end());
    return Photo;
}

// An MP4 clip: its type, Size bytes of media, then a movie header.
Testing::Bytes Clip(unsigned Seed, size_t Size)
{
    Testing::Bytes B = { 0, 0, 0, 24, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 2, 0, 'i', 's', 'o', 'm', 'm', 'p',
        '4', '1' };
    auto U32 = [&](size_t V) {
        for (int S = 24; S >= 0; S -= 8)
            B.push_back(Byte(V >> S));
    };
    U32(Size + 8);
    B.insert(B.end(), { 'm', 'd', 'a', 't' });
    std::mt19937 Random(Seed);
    for (size_t I = 0; I < Size; ++I)
        B.push_back(Byte(Random()));
    U32(8 + 108);
    B.insert(B.end(), { 'm', 'o', 'o', 'v' });
    U32(108);
    B.insert(B.end(), { 'm', 'v', 'h', 'd' });
    B.resize(B.size() + 100, 0);
    return B;
}

std::string Key(const Testing::Bytes& B)
{
    return std::string(reinterpret_cast<const char*>(B.data()), B.size());
}

void MakeImage()
{
    Work = new Testing::TTempFolder("card-bench");
    ImagePath = *Work / "card.img";
    Testing::TFatImage Card(ImagePath, 32, CardKiB, 8);
    const auto Folder = Work->Path() / "DCIM";
    std::filesystem::create_directories(Folder);
    // The photos are made on several threads: a 12-MP encode takes a while.
    std::vector<std::thread> Makers;
    std::mutex Lock;
    const unsigned Threads = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
    for (unsigned T = 0; T < Threads; ++T)
        Makers.emplace_back([&, T] {
            for (int I = int(T); I < Photos; I += int(Threads)) {
                const auto& Size = Sizes[I % 4];
                Testing::Bytes Photo = CameraJpeg(unsigned(I + 1), Size[0], Size[1]);
                char Name[32];
                std::snprintf(Name, sizeof Name, "IMG_%04d.JPG", I);
                Testing::WriteFileBytes(Folder / Name, Photo);
                std::lock_guard<std::mutex> Hold(Lock);
                Originals.emplace(Key(Photo), Name);
            }
        });
    for (auto& M : Makers)
        M.join();
    for (int I = 0; I < Clips; ++I) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "MVI_%04d.MP4", I);
        Testing::Bytes Movie = Clip(unsigned(I + 7), size_t(6 + 3 * I) << 20);
        Testing::WriteFileBytes(Folder / Name, Movie);
        Originals.emplace(Key(Movie), Name);
    }
    Card.CopyTree({ Folder });
    std::filesystem::remove_all(Folder);
    for (int I = 0; I < Photos; I += 2) {
        char Name[40];
        std::snprintf(Name, sizeof Name, "DCIM/IMG_%04d.JPG", I);
        Card.Delete(Name);
    }
    Card.Delete("DCIM/MVI_0001.MP4");
    CardBytes = double(std::filesystem::file_size(ImagePath));
    // Read once before the rounds, so every tool finds the card in the page
    // cache: the first reader of the fresh image otherwise pays the kernel
    // filling a gigabyte of pages (most of them the image's holes, cleared).
    std::ifstream Warm(ImagePath, std::ios::binary);
    std::vector<char> Chunk(size_t(1) << 20);
    while (Warm.read(Chunk.data(), std::streamsize(Chunk.size())) || Warm.gcount() > 0)
        ;
}

// The card's files found again byte for byte under Folder, each once; and
// every file there.
struct TFound {
    int Exact = 0, Files = 0;
};

TFound Count(const std::filesystem::path& Folder)
{
    TFound F;
    std::set<std::string> Met;
    std::error_code Error;
    for (auto It = std::filesystem::recursive_directory_iterator(Folder, Error);
         !Error && It != std::filesystem::recursive_directory_iterator(); It.increment(Error)) {
        if (!It->is_regular_file() || It->path().extension() == ".xml")
            continue;
        ++F.Files;
        std::ifstream In(It->path(), std::ios::binary);
        const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        auto Found = Originals.find(Bytes);
        if (Found != Originals.end() && Met.insert(Found->second).second)
            ++F.Exact;
    }
    return F;
}

std::filesystem::path Fresh(const char* Name)
{
    const auto Target = *Work / Name;
    std::filesystem::remove_all(Target);
    std::filesystem::create_directories(Target);
    return Target;
}

TFound OursFound, TskFound, PhotorecFound;

void Ours()
{
    const auto Target = Fresh("ours");
    XBench::TRecoveryRig Rig;
    Rig.Gear->Data()->Extensions()->Add(u".mp4");
    Rig.Run(New<TXDRDiskImageDeepScanWorkCommand>(Rig.Gear.get(), UTF8ToString(ImagePath.string())));
    Rig.Run(New<TXDRDiskImageRestoreFilesWorkCommand>(Rig.Gear.get(), UTF8ToString(Target.string())));
    if (Rig.LastCode != 0)
        OursFound.Files = -1;
}

void Tsk()
{
    Testing::RunTool({ "tsk_recover", "-e", ImagePath.string(), Fresh("tsk").string() });
}

void Photorec()
{
    // photorec writes into DIR.1 and its log into the folder it runs in.
    const auto Run = Fresh("photorec");
    Testing::RunTool({ "photorec", "/log", "/d", (Run / "out").string(), "/cmd", ImagePath.string(), "search" }, Run);
}

XBench::TRatios Ratios;
struct TRow {
    std::vector<double> Wall, Cpu;
};
std::map<std::string, TRow> Rows;

void Keep(const char* Name, const XBench::TTimes& T)
{
    Rows[Name].Wall.push_back(T.Wall);
    Rows[Name].Cpu.push_back(T.Cpu);
}

void Rounds(benchmark::State& State)
{
    const bool HaveTsk = Testing::HaveTool("tsk_recover"), HavePhotorec = Testing::HaveTool("photorec");
    bool OursFirst = false;
    for (auto _ : State) {
        OursFirst = !OursFirst;
        XBench::TTimes Mine;
        if (OursFirst)
            Mine = XBench::Measured(Ours);
        const XBench::TTimes T = HaveTsk ? XBench::Measured(Tsk) : XBench::TTimes {};
        const XBench::TTimes P = HavePhotorec ? XBench::Measured(Photorec) : XBench::TTimes {};
        if (!OursFirst)
            Mine = XBench::Measured(Ours);
        if (OursFound.Files < 0) {
            State.SkipWithError("the restore failed");
            break;
        }
        State.SetIterationTime(Mine.Wall);
        Keep("ours: deep scan + restore", Mine);
        if (HaveTsk) {
            Keep("tsk_recover -e", T);
            Ratios.Add("ours / tsk_recover -e, wall", Mine.Wall / T.Wall);
            Ratios.Add("ours / tsk_recover -e, cpu", Mine.Cpu / T.Cpu);
        }
        if (HavePhotorec) {
            Keep("photorec search", P);
            Ratios.Add("ours / photorec search, wall", Mine.Wall / P.Wall);
            Ratios.Add("ours / photorec search, cpu", Mine.Cpu / P.Cpu);
        }
    }
    OursFound = Count(*Work / "ours");
    TskFound = Count(*Work / "tsk");
    PhotorecFound = Count(*Work / "photorec" / "out.1");
}

BENCHMARK(Rounds)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

double Median(std::vector<double> V)
{
    if (V.empty())
        return 0;
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

}

int main(int argc, char** argv)
{
    InitializeUnits();
    MakeImage();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("card: %.0f MB, %d photos of 3-12 MP with Exif thumbnails (%d deleted), %d MP4 clips (1 deleted)\n",
        CardBytes / 1e6, Photos, Photos / 2, Clips);
    const std::pair<const char*, TFound*> Found[] = { { "ours: deep scan + restore", &OursFound },
        { "tsk_recover -e", &TskFound }, { "photorec search", &PhotorecFound } };
    std::printf("%-28s %10s %10s %12s %8s\n", "tool", "wall s", "cpu s", "byte-exact", "files");
    for (const auto& [Name, F] : Found) {
        auto It = Rows.find(Name);
        if (It == Rows.end())
            continue;
        std::printf("%-28s %10.2f %10.2f %8d/%-3d %8d\n", Name, Median(It->second.Wall), Median(It->second.Cpu),
            F->Exact, int(Originals.size()), F->Files);
    }
    std::printf("(medians of the rounds; ratios below: ours over the tool's time, median and range)\n");
    Ratios.Print();
    benchmark::Shutdown();
    delete Work;
    FinalizeUnits();
    return 0;
}
