// CRC-32, compression and decompression of one 32 MB buffer through the
// framework's routines and streams, beside the same work done with raw zlib
// calls: each iteration runs ours and raw zlib one after the other (which
// goes first alternates), so both meet the same machine. Every iteration
// gives a ratio (ours / raw); the medians are printed at the end.
#include "platform/rtl/Units.h"
#include "framework/core/XCore.Qi.CRC.h"
#include "framework/core/XCore.ZLib.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// 32 MiB is 33,554,432 bytes; every benchmark reports this many bytes processed per iteration.
constexpr size_t DataSize = size_t(32) << 20;

// Built on the first call and shared by every benchmark; the fixed seed makes the bytes the same
// on each run. About one byte in five is random (Rng() % 5 == 0 takes one draw, then a second draw
// gives the byte); the rest cycle through the 25-character phrase by position.
const std::vector<Byte>& Data()
{
    static const std::vector<Byte> Buffer = [] {
        // Text-like with noise: compresses to about a third.
        std::mt19937 Rng(11);
        std::vector<Byte> B(DataSize);
        for (size_t I = 0; I < B.size(); ++I)
            B[I] = Byte(Rng() % 5 == 0 ? Rng() : "wallpaper calendar photo "[I % 25]);
        return B;
    }();
    return Buffer;
}

// Data compressed once by zlib's one-shot compress2, the input of both decompression sides.
// compressBound gives the worst-case buffer size, compress2 writes the real length back into Size,
// and the resize trims the buffer to it.
const std::vector<Byte>& Packed()
{
    static const std::vector<Byte> Buffer = [] {
        uLongf Size = compressBound(uLong(Data().size()));
        std::vector<Byte> B(Size);
        compress2(B.data(), &Size, Data().data(), uLong(Data().size()), Z_DEFAULT_COMPRESSION);
        B.resize(Size);
        return B;
    }();
    return Buffer;
}

// Keyed by benchmark label, so the report prints in label order. Repetitions append to the same
// list: BM_CRC's 10 iterations over 3 repetitions leave 30 ratios.
std::map<std::string, std::vector<double>> Ratios; // ours / raw, per iteration

// Wall time of one call in seconds, taken from the monotonic clock.
template<class F>
double Timed(F&& Work)
{
    auto Start = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Runs Ours and Raw in each iteration, alternating which goes first; the
// iteration's time is ours.
template<class O, class R>
void Alternating(benchmark::State& State, const std::string& Name, O&& Ours, R&& Raw)
{
    // Whichever side runs first pays for cold caches and pages, so flipping the order each
    // iteration spreads that cost over both sides.
    bool OursFirst = true;
    for (auto _ : State) {
        double A, B;
        if (OursFirst) {
            A = Timed(Ours);
            B = Timed(Raw);
        } else {
            B = Timed(Raw);
            A = Timed(Ours);
        }
        OursFirst = !OursFirst;
        // With UseManualTime this value alone is reported as the iteration's time, so the raw side
        // shows up only in the ratio.
        State.SetIterationTime(A);
        // A ratio above 1 means ours was slower: 0.12 s against 0.10 s records 1.2.
        Ratios[Name].push_back(A / B);
        State.counters["ours/raw"] = A / B;
    }
    State.SetBytesProcessed(State.iterations() * Int64(DataSize));
}

void BM_CRC(benchmark::State& State)
{
    Cardinal CRC = 0;
    uLong Raw = 0;
    Alternating(
        State, "CRC-32 buffer", [&] { CRC32OfBuffer(CRC, Data().data(), Int64(Data().size())); },
        [&] { Raw = crc32_z(0, Data().data(), Data().size()); });
    // Keeps both results live so the compiler cannot drop either computation.
    benchmark::DoNotOptimize(CRC);
    benchmark::DoNotOptimize(Raw);
}

void BM_CRCStream(benchmark::State& State)
{
    // The raw side reads the buffer directly, so this ratio shows the cost of going through a
    // stream.
    auto Stream = MakeOwned<TBytesStream>(Data());
    Cardinal CRC = 0;
    uLong Raw = 0;
    Alternating(
        State, "CRC-32 stream", [&] { CRC32OfStream(CRC, Stream.get(), false); },
        [&] { Raw = crc32_z(0, Data().data(), Data().size()); });
    benchmark::DoNotOptimize(CRC);
    benchmark::DoNotOptimize(Raw);
}

void BM_Compress(benchmark::State& State)
{
    auto Dest = MakeOwned<TMemoryStream>();
    Int64 WarmStart = 0, WarmWritten = 0;
    // An untimed run first, so Dest has grown and its memory is touched before timing starts.
    xZDecompress::CompressBuffer(Dest.get(), WarmStart, WarmWritten, false, nullptr, xzlFastest, Int64(Data().size()),
        Data().data());
    // Room for the raw output at twice the packed size; Block is the 64 KiB output window.
    std::vector<Byte> Out(Packed().size() * 2);
    std::vector<Byte> Block(0x10000);
    Alternating(
        State, "compress (level 2)",
        [&] {
            // Rewinding makes each run overwrite the same bytes instead of appending after the
            // previous output.
            Dest->SetPosition(0);
            Int64 Start = 0, Written = 0;
            xZDecompress::CompressBuffer(Dest.get(), Start, Written, false, nullptr, xzlDefault, Int64(Data().size()),
                Data().data());
        },
        [&] {
            // The same streaming shape as ours: 64 KiB output blocks copied out.
            z_stream Z {};
            // A 15-bit window and memory level 8 are zlib's defaults, giving the same zlib-wrapped
            // format that compress2 produces.
            deflateInit2(&Z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
            Z.next_in = const_cast<Bytef*>(Data().data());
            Z.avail_in = uInt(Data().size());
            size_t Pos = 0;
            int Rc;
            do {
                Z.next_out = Block.data();
                Z.avail_out = uInt(Block.size());
                // With Z_FINISH, deflate returns Z_OK while output is still pending and
                // Z_STREAM_END once everything is flushed; the loop stops on anything but Z_OK.
                Rc = deflate(&Z, Z_FINISH);
                // The number of bytes deflate wrote into Block during this call.
                size_t N = Block.size() - Z.avail_out;
                std::copy_n(Block.data(), N, Out.data() + Pos);
                Pos += N;
            } while (Rc == Z_OK);
            deflateEnd(&Z);
        });
}

void BM_Decompress(benchmark::State& State)
{
    auto Source = MakeOwned<TBytesStream>(Packed());
    auto Dest = MakeOwned<TMemoryStream>();
    // One untimed run touches Dest's pages, as the raw side's output is.
    xZDecompress::DecompressStream(Source.get(), Dest.get(), true, false, nullptr, Source->Size(), 0);
    // The raw side's destination, sized to the original data so every inflated byte fits.
    std::vector<Byte> Out(DataSize);
    std::vector<Byte> Block(0x10000);
    Alternating(
        State, "decompress",
        [&] { xZDecompress::DecompressStream(Source.get(), Dest.get(), true, false, nullptr, Source->Size(), 0); },
        [&] {
            // The same streaming shape as ours: 64 KiB output blocks copied out.
            z_stream Z {};
            // Window bits 15 expect the zlib header that compress2 wrote into Packed.
            inflateInit2(&Z, 15);
            Z.next_in = const_cast<Bytef*>(Packed().data());
            Z.avail_in = uInt(Packed().size());
            size_t Pos = 0;
            int Rc;
            do {
                Z.next_out = Block.data();
                Z.avail_out = uInt(Block.size());
                Rc = inflate(&Z, Z_NO_FLUSH);
                // Clamped to the room left in Out, so a longer stream cannot copy past its end.
                size_t N = std::min(Block.size() - Z.avail_out, Out.size() - Pos);
                std::copy_n(Block.data(), N, Out.data() + Pos);
                Pos += N;
            } while (Rc == Z_OK);
            inflateEnd(&Z);
        });
    // A wrong length marks the benchmark with an error instead of a plain result.
    if (Dest->Size() != Int64(DataSize))
        State.SkipWithError("decompressed size differs");
}

// Takes the vector by value, so sorting leaves the recorded order in Ratios intact for the
// per-iteration listing. Empty gives 0, and an even count averages the middle two: {1.1, 1.3, 1.4,
// 2.0} gives 1.35.
double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V.size() % 2 ? V[V.size() / 2] : (V[V.size() / 2 - 1] + V[V.size() / 2]) / 2;
}

}

// Manual time with fixed iteration counts: ten CRC passes, but only two compressions and four
// decompressions of 32 MB per repetition, each run three times.
BENCHMARK(BM_CRC)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3);
BENCHMARK(BM_CRCStream)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3);
BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2)->Repetitions(3);
BENCHMARK(BM_Decompress)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4)->Repetitions(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    InitializeUnits();
    // Builds Data and Packed before any benchmark starts, so compressing 32 MB is not part of a
    // benchmark's setup.
    Packed();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nours / raw zlib, alternating in each iteration (median, then every iteration):\n");
    // One line per label: the median, then every ratio in recorded order.
    for (const auto& [Name, V] : Ratios) {
        std::printf("%-22s %.3f  [", Name.c_str(), Median(V));
        for (double R : V)
            std::printf(" %.2f", R);
        std::printf(" ]\n");
    }
    FinalizeUnits();
    return 0;
}
