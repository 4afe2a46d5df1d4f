// The framework's controls beside what a user would pick instead; the
// ratios (ours / theirs) are printed:
// - the charset box refilled for every installed family (the scripts each
//   face can show), beside one "fc-list : family charset" run that lists
//   the same coverage (the first pass, which also gathers each code
//   page's letters, is shown on its own).
// - one drag step of a colour picker's red slider: the value from the
//   mouse, the picker's swatch and edits, the knob and the other sliders'
//   gradients painted again; beside cairo filling the same three gradients
//   on an image surface.
#include "bench/BenchSupport.h"
#include "framework/core/XSpark.App.h"
#include "platform/gdi/FontFaces.h"
#include "framework/graphics/XGraphicCtrls.h"
#include "framework/graphics/XSpark.VCL.Fonts.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Messages.h"
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <vector>

namespace {

XBench::TRatios Ratios;

// A shown form of the headless screen the benchmarks put their controls
// on, with a colour picker on it.
struct TControlsScene {
    TControlsScene()
        : Form(MakeOwned<TForm>(nullptr))
    {
        Form->SetBounds(0, 0, 480, 320);
        Picker = New<TXColorPicker>(Form.get());
        Picker->SetParent(Form.get());
        Picker->SetColor(0x00406080);
        Form->Show();
        Application->ProcessMessages();
    }
    TOwnedPtr<TForm> Form;
    TXColorPicker* Picker = nullptr;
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
    XBench::TRounds Turns;
    for (auto _ : State) {
        const XBench::TTimes Ours = Turns.Run(Ratios, "charset box refilled for every family / fc-list", RefillAll, [] {
            Testing::RunTool({ "fc-list", ":", "family", "charset" });
        });
        State.SetIterationTime(Ours.Wall);
        State.counters["families"] = double(Families.size());
        State.counters["first pass ms"] = FirstPass * 1000;
    }
    FreeAndNil(Box);
}

// The three gradients a drag step shows, as a program would fill them:
// one two-stop linear gradient per slider's track.
void GradientsCairo(cairo_surface_t* Surface, Integer W, Integer H, Integer Red)
{
    cairo_t* Cr = cairo_create(Surface);
    const double R = Red / 255.0, G = 0x60 / 255.0, B = 0x40 / 255.0;
    const double Ends[3][2][3] = {
        { { 0, G, B }, { 1, G, B } },
        { { R, 0, B }, { R, 1, B } },
        { { R, G, 0 }, { R, G, 1 } },
    };
    for (Integer I = 0; I < 3; ++I) {
        cairo_pattern_t* P = cairo_pattern_create_linear(0, 0, W, 0);
        cairo_pattern_add_color_stop_rgb(P, 0, Ends[I][0][0], Ends[I][0][1], Ends[I][0][2]);
        cairo_pattern_add_color_stop_rgb(P, 1, Ends[I][1][0], Ends[I][1][1], Ends[I][1][2]);
        cairo_set_source(Cr, P);
        cairo_rectangle(Cr, 0, I * H, W, H);
        cairo_fill(Cr);
        cairo_pattern_destroy(P);
    }
    cairo_destroy(Cr);
    cairo_surface_flush(Surface);
}

void BM_PickerSliderDragStep(benchmark::State& State)
{
    TXColorSlider* Red = Scene->Picker->Slider(0);
    const Integer M = ScaleToDPI(5);
    const Integer W = Red->Width() - 2 * M, H = Red->Height() - M - 5;
    const Integer Y = Red->Height() - 3;
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, 3 * H);
    constexpr Integer Steps = 2000;
    auto StepX = [&](Integer I) { return M + (I * 7) % W; };
    // The whole drag in turns with the same steps' fills.
    XBench::TRounds Turns;
    for (auto _ : State) {
        const XBench::TTimes Ours = Turns.Run(
            Ratios, "picker slider drag (2000 steps) / cairo filling its gradients",
            [&] {
                Red->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Word(Red->KnobX()), Word(Y)));
                for (Integer I = 0; I < Steps; ++I)
                    Red->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(Word(StepX(I)), Word(Y)));
                Red->Perform(WM_LBUTTONUP, 0, MAKELPARAM(Word(M), Word(Y)));
            },
            [&] {
                for (Integer I = 0; I < Steps; ++I)
                    GradientsCairo(Surface, W, H, Integer(Red->ValueAtX(StepX(I))));
            });
        State.SetIterationTime(Ours.Wall);
    }
    State.SetItemsProcessed(State.iterations() * Steps);
    cairo_surface_destroy(Surface);
}

} // namespace

BENCHMARK(BM_CharsetBoxRefill)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3);
BENCHMARK(BM_PickerSliderDragStep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);

int main(int argc, char** argv)
{
    return XBench::RunHeadlessScene(argc, argv, Scene, Ratios);
}
