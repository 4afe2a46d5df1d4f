// What the benchmark programs share: timing a piece of work and reporting
// the ratios to the reference measured beside it in the same run; the main
// of a benchmark of a scene on the headless screen; for the readers of
// images, the images written one way and the pread loop they are measured
// against.
#pragma once
#include "platform/rtl/AlignedBytes.h"
#include "platform/gdi/Bitmap.h"
#include "platform/rtl/Units.h"
#include "platform/win/Presenter.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <cmath>
#include <map>
#include <random>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

namespace XBench {

// Seconds Work took.
template<class F>
double Timed(F&& Work)
{
    const auto Start = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// A photo-like picture: smooth waves with some grain.
inline TOwnedPtr<TBitmap> Photo(TPixelFormat Format, Integer W, Integer H)
{
    auto Bmp = MakeOwned<TBitmap>();
    Bmp->SetPixelFormat(Format);
    Bmp->SetSize(W, H);
    std::mt19937 Rng(5);
    const Integer Bpp = Bmp->BytesPerPixel();
    for (Integer Y = 0; Y < H; ++Y) {
        Byte* P = Bmp->ScanLine(Y);
        for (Integer X = 0; X < W; ++X, P += Bpp) {
            P[0] = Byte(128 + 100 * std::sin(X * 0.01 + Y * 0.003) + Rng() % 16);
            P[1] = Byte(128 + 100 * std::sin(Y * 0.013) + Rng() % 16);
            P[2] = Byte((X ^ Y) & 0xFF);
            if (Bpp == 4)
                P[3] = 0;
        }
    }
    return Bmp;
}

inline double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V.size() % 2 ? V[V.size() / 2] : (V[V.size() / 2 - 1] + V[V.size() / 2]) / 2;
}

// Ratios by name, one per iteration; printed with their median and range.
class TRatios {
public:
    void Add(const std::string& Name, double Ratio) { FRatios[Name].push_back(Ratio); }
    const std::vector<double>& Of(const std::string& Name) { return FRatios[Name]; }
    void Print() const
    {
        for (const auto& [Name, V] : FRatios) {
            if (V.empty())
                continue;
            const auto [Low, High] = std::minmax_element(V.begin(), V.end());
            std::printf("%s: median %.2f (from %.2f to %.2f over %zu rounds)\n", Name.c_str(), Median(V), *Low, *High,
                V.size());
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::vector<double>> FRatios;
};

// The main of a benchmark of windows: the units, the headless screen and
// on it a Scene made before the benchmarks run and freed after them; the
// ratios printed; Finally runs before the units finish.
template<class TScene>
int RunHeadlessScene(int argc, char** argv, TScene*& Scene, const TRatios& Ratios,
    const std::function<void()>& Finally = {})
{
    benchmark::Initialize(&argc, argv);
    InitializeUnits();
    {
        THeadlessPresenter Screen;
        Scene = new TScene;
        benchmark::RunSpecifiedBenchmarks();
        delete Scene;
        Scene = nullptr;
    }
    benchmark::Shutdown();
    Ratios.Print();
    if (Finally)
        Finally();
    FinalizeUnits();
    return 0;
}

// ---- images read from the page cache ----

// The page cache keeps a file in pieces as large as the writes that made
// it allowed, and the kernel copies out of large pieces faster: every image
// is written in writes of this size, so that the figures of one machine
// compare with another's.
inline constexpr size_t ImageWriteSize = size_t(4) << 20;
inline constexpr size_t PreadWindow = 262144;

// Writes an image from the start on, in writes of ImageWriteSize whatever
// the pieces appended; ends the program when the image cannot be written.
class TImageWriter {
public:
    explicit TImageWriter(const std::string& Path)
        : FPath(Path)
        , FFd(::open(Path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644))
    {
        FChunk.reserve(ImageWriteSize);
        if (FFd < 0)
            Fail();
    }
    ~TImageWriter()
    {
        Flush();
        ::close(FFd);
    }
    TImageWriter(const TImageWriter&) = delete;
    TImageWriter& operator=(const TImageWriter&) = delete;

    void Append(const Byte* Data, size_t Size)
    {
        while (Size > 0) {
            const size_t N = std::min(Size, ImageWriteSize - FChunk.size());
            FChunk.insert(FChunk.end(), Data, Data + N);
            Data += N;
            Size -= N;
            if (FChunk.size() == ImageWriteSize)
                Flush();
        }
    }
    long long Written() const { return FAt + (long long)FChunk.size(); }

private:
    std::string FPath;
    int FFd;
    std::vector<Byte> FChunk;
    long long FAt = 0;

    void Flush()
    {
        if (!FChunk.empty() && ::pwrite(FFd, FChunk.data(), FChunk.size(), FAt) != ssize_t(FChunk.size()))
            Fail();
        FAt += (long long)FChunk.size();
        FChunk.clear();
    }
    [[noreturn]] void Fail()
    {
        std::perror(FPath.c_str());
        std::exit(1);
    }
};

// How the images were written, for the report.
inline std::string ImageWrites()
{
    return "written with " + std::to_string(ImageWriteSize >> 20) + " MiB writes";
}

// Seconds for the pread loop a user would write: the whole file in windows
// of 256 KiB into one buffer on a page, over and over; Look, when given,
// sees each window read.
inline double PreadLoop(const std::string& Path, const std::function<void(const Byte*, size_t)>& Look = {})
{
    const int Fd = ::open(Path.c_str(), O_RDONLY);
    TAlignedBytes Buffer(PreadWindow);
    long long Total = 0;
    const double S = Timed([&] {
        for (long long Off = 0;; Off += (long long)Buffer.size()) {
            const ssize_t N = ::pread(Fd, Buffer.data(), Buffer.size(), Off);
            if (N <= 0)
                break;
            Total += N;
            if (Look)
                Look(Buffer.data(), size_t(N));
        }
    });
    benchmark::DoNotOptimize(Total);
    ::close(Fd);
    return S;
}

// CPU seconds of the whole process so far, its ended threads included.
inline double ProcessCpuSeconds()
{
    timespec T {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// CPU seconds of the calling thread so far.
inline double ThreadCpuSeconds()
{
    timespec T {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// CPU seconds of this process and of the children it waited for (tools
// run as children).
inline double CpuWithChildrenSeconds()
{
    rusage U {};
    getrusage(RUSAGE_CHILDREN, &U);
    auto Of = [](const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) * 1e-6; };
    return ProcessCpuSeconds() + Of(U.ru_utime) + Of(U.ru_stime);
}

// The wall and CPU seconds (children included) of one piece of work.
struct TTimes {
    double Wall = 0, Cpu = 0;
};

template<class F>
TTimes Measured(F&& Work)
{
    const double Cpu = CpuWithChildrenSeconds();
    const auto Start = std::chrono::steady_clock::now();
    Work();
    return { std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(),
        CpuWithChildrenSeconds() - Cpu };
}

// Seconds of the reference and of ours, measured one after the other in
// the same iteration; which goes first alternates from one iteration to
// the next, so neither always meets the cache the other left. The CPU
// time each took (every thread of the process) is kept too: on a busy
// machine waiting for a core stretches the seconds, not the CPU time.
class TInterleaved {
public:
    template<class R, class O>
    std::pair<double, double> Measure(R&& Reference, O&& Ours)
    {
        double Ref = 0, Mine = 0;
        FOursFirst = !FOursFirst;
        if (FOursFirst) {
            Mine = CpuOf(FOursCpu, Ours);
            Ref = CpuOf(FRefCpu, Reference);
        } else {
            Ref = CpuOf(FRefCpu, Reference);
            Mine = CpuOf(FOursCpu, Ours);
        }
        return { Ref, Mine };
    }
    // The reference's CPU time over ours, of the last Measure.
    double CpuRatio() const { return FOursCpu > 0 ? FRefCpu / FOursCpu : 0; }

private:
    bool FOursFirst = true;
    double FRefCpu = 0, FOursCpu = 0;

    template<class F>
    static double CpuOf(double& Cpu, F&& Work)
    {
        const double Start = ProcessCpuSeconds();
        const double Seconds = Work();
        Cpu = ProcessCpuSeconds() - Start;
        return Seconds;
    }
};

// Ours and the reference in turns, one round per call: which goes first
// alternates from round to round, and each round adds the wall and CPU
// ratios of ours over the reference to Ratios, as "<Name>, wall" and
// "<Name>, cpu". A piece of work that answers a number gives its own wall
// seconds (the part of it that counts, such as the time to a picture on
// the screen); the CPU time is the whole piece's, unless it answers both
// (TTimes: a tool that times its own part). Answers our times, for the
// benchmark's own figure.
class TRounds {
public:
    template<class O, class R>
    TTimes Run(TRatios& Ratios, const std::string& Name, O&& Ours, R&& Reference)
    {
        TTimes Mine, Theirs;
        FOursFirst = !FOursFirst;
        if (FOursFirst) {
            Mine = Take(Ours);
            Theirs = Take(Reference);
        } else {
            Theirs = Take(Reference);
            Mine = Take(Ours);
        }
        if (Theirs.Wall > 0)
            Ratios.Add(Name + ", wall", Mine.Wall / Theirs.Wall);
        if (Theirs.Cpu > 0)
            Ratios.Add(Name + ", cpu", Mine.Cpu / Theirs.Cpu);
        return Mine;
    }

private:
    bool FOursFirst = false;

    template<class F>
    static TTimes Take(F&& Work)
    {
        if constexpr (std::is_same_v<std::invoke_result_t<F&>, TTimes>)
            return Work();
        else if constexpr (std::is_arithmetic_v<std::invoke_result_t<F&>>) {
            double Own = 0;
            TTimes T = Measured([&] { Own = double(Work()); });
            T.Wall = Own;
            return T;
        } else
            return Measured(Work);
    }
};

// The load averages of the machine (1, 5 and 15 minutes).
inline std::string LoadAverages()
{
    std::ifstream In("/proc/loadavg");
    std::string A, B, C;
    In >> A >> B >> C;
    return A + " " + B + " " + C;
}

}
