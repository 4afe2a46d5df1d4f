// The framework's controls beside what a user would pick instead; the
// ratios (ours / theirs) are printed:
// - the charset box refilled for every installed family (the scripts each
//   face can show), beside one "fc-list : family charset" run that lists
//   the same coverage (the first pass, which also gathers each code
//   page's letters, is shown on its own).
#include "BenchSupport.h"
#include "gdi/FontFaces.h"
#include "graphics/XSpark.VCL.Fonts.h"
#include "rtl/testing/Testing.h"
#include "vcl/Forms.h"
#include <benchmark/benchmark.h>
#include <vector>

namespace {

XBench::TRatios Ratios;

// A shown form the benchmarks put their controls on.
struct TControlsScene {
    TControlsScene()
        : Form(MakeOwned<TForm>(nullptr))
    {
        Form->SetBounds(0, 0, 480, 320);
        Form->Show();
    }
    TOwnedPtr<TForm> Form;
};

TControlsScene* Scene = nullptr;

void BM_CharsetBoxRefill(benchmark::State& State)
{
    auto* Box = New<TXFontCharsetComboBox>(Scene->Form.get());
    Box->SetParent(Scene->Form.get());
    Box->SetAddDefaultCharset(true);
    const std::vector<String> Families = FontFamilyNames();
    auto RefillAll = [&] {
        for (const String& Family : Families)
            Box->SetFontName(Family);
    };
    // The process's first pass also gathers each code page's letters;
    // later repetitions start warm from the one before.
    static const double FirstPass = XBench::Timed(RefillAll);
    XBench::TInterleaved Order;
    for (auto _ : State) {
        const auto [FcList, Ours] = Order.Measure(
            [] { return XBench::Timed([] { Testing::RunTool({ "fc-list", ":", "family", "charset" }); }); },
            [&] { return XBench::Timed(RefillAll); });
        State.SetIterationTime(Ours);
        Ratios.Add("charset box refilled for every family / fc-list", Ours / FcList);
        State.counters["ours/fc-list"] = Ours / FcList;
        State.counters["families"] = double(Families.size());
        State.counters["first pass ms"] = FirstPass * 1000;
    }
    FreeAndNil(Box);
}

} // namespace

BENCHMARK(BM_CharsetBoxRefill)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3);

int main(int argc, char** argv)
{
    return XBench::RunHeadlessScene(argc, argv, Scene, Ratios);
}
