// The framework's controls beside what a user would pick instead; the
// ratios (ours / theirs) are printed:
// - the charset box refilled for every installed family (the scripts each
//   face can show), beside one "fc-list : family charset" run that lists
//   the same coverage (the first pass, which also gathers each code
//   page's letters, is shown on its own).
// - one drag step of a colour picker's red slider: the value from the
//   mouse, the picker's swatch and edits, the knob and the other sliders'
//   gradients painted again; beside cairo drawing the same parts on an
//   image surface of the picker's size, each clipped where ours paints a
//   step: the dragged knob's band cleared and its knob; the other two
//   sliders' tracks (their gradient, with the frame's and the bevel's
//   rows that lie over it); the swatch and the red edit's number.
#include "bench/BenchSupport.h"
#include "framework/core/XSpark.App.h"
#include "platform/gdi/FontFaces.h"
#include "framework/graphics/XGraphicCtrls.h"
#include "framework/graphics/XSpark.VCL.Fonts.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/win/Messages.h"
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <cstdlib>
#include <string>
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

// The parts a drag step shows, as a program on cairo would draw them on
// the picker's surface: for each slider (Rect: the slider in the picker)
// its track's two-stop gradient, the black frame round it, the bevel
// round that (shadow left and top, highlight right and bottom) and the
// knob below; the dragged slider's knob band cleared first; the swatch in
// the new colour and the red edit with its number. A step draws each
// slider clipped to what changes in it, as ours repaints: the dragged
// one's knob band (its track stays), the others' tracks (their knobs
// stay); the first drawing is whole.
struct TPickerParts {
    TRect Sliders[3];
    TRect Swatch, Edit;
    Integer Margin = 0;
    // The knob band's height, at the slider's bottom.
    Integer Band = 0;
};

void FillBox(cairo_t* Cr, double X1, double Y1, double X2, double Y2)
{
    cairo_rectangle(Cr, X1, Y1, X2 - X1, Y2 - Y1);
    cairo_fill(Cr);
}

void PickerPartsCairo(cairo_t* Cr, const TPickerParts& P, Integer Red, Integer KnobX, bool Whole)
{
    const double R = Red / 255.0, G = 0x60 / 255.0, B = 0x40 / 255.0;
    const double Ends[3][2][3] = {
        { { 0, G, B }, { 1, G, B } },
        { { R, 0, B }, { R, 1, B } },
        { { R, G, 0 }, { R, G, 1 } },
    };
    const Integer M = P.Margin;
    // The dragged knob's band, cleared.
    const TRect& Dragged = P.Sliders[0];
    cairo_set_source_rgb(Cr, 0.94, 0.94, 0.94);
    FillBox(Cr, Dragged.Left, Dragged.Bottom - P.Band, Dragged.Right, Dragged.Bottom);
    for (Integer I = 0; I < 3; ++I) {
        const TRect& S = P.Sliders[I];
        const double L = S.Left, T = S.Top, W = S.Width(), H = S.Height();
        cairo_save(Cr);
        if (!Whole) {
            if (I == 0)
                cairo_rectangle(Cr, L, T + H - P.Band, W, P.Band);
            else
                cairo_rectangle(Cr, L + M, T + 2, W - 2 * M, H - P.Band - 2);
            cairo_clip(Cr);
        }
        const double TrackH = H - M - 5;
        cairo_pattern_t* Pattern = cairo_pattern_create_linear(L + M, 0, L + W - M, 0);
        cairo_pattern_add_color_stop_rgb(Pattern, 0, Ends[I][0][0], Ends[I][0][1], Ends[I][0][2]);
        cairo_pattern_add_color_stop_rgb(Pattern, 1, Ends[I][1][0], Ends[I][1][1], Ends[I][1][2]);
        cairo_set_source(Cr, Pattern);
        FillBox(Cr, L + M, T + 2, L + W - M, T + 2 + TrackH);
        cairo_pattern_destroy(Pattern);
        // The frame: one pixel, black.
        const double FL = L + M - 1, FT = T + 1, FR = L + W - M + 1, FB = T + H - M - 2;
        cairo_set_source_rgb(Cr, 0, 0, 0);
        FillBox(Cr, FL, FT, FR, FT + 1);
        FillBox(Cr, FL, FB - 1, FR, FB);
        FillBox(Cr, FL, FT + 1, FL + 1, FB - 1);
        FillBox(Cr, FR - 1, FT + 1, FR, FB - 1);
        // The bevel.
        const double BL = L + M - 2, BT = T, BR = L + W - M + 2, BB = T + H - M - 1;
        cairo_set_source_rgb(Cr, 0.63, 0.63, 0.63);
        FillBox(Cr, BL, BT + 1, BL + 1, BB);
        FillBox(Cr, BL, BT, BR - 1, BT + 1);
        cairo_set_source_rgb(Cr, 1, 1, 1);
        FillBox(Cr, BR - 1, BT, BR, BB - 1);
        FillBox(Cr, BL + 1, BB - 1, BR, BB);
        // The knob.
        const double X = L + (I == 0 ? KnobX : W / 2);
        cairo_move_to(Cr, X, T + H - M - 1);
        cairo_line_to(Cr, X - M, T + H - 1);
        cairo_line_to(Cr, X + M, T + H - 1);
        cairo_close_path(Cr);
        cairo_set_source_rgb(Cr, 0, 0, 0);
        cairo_fill_preserve(Cr);
        cairo_set_source_rgb(Cr, 1, 1, 1);
        cairo_stroke(Cr);
        cairo_restore(Cr);
    }
    cairo_set_source_rgb(Cr, R, G, B);
    FillBox(Cr, P.Swatch.Left, P.Swatch.Top, P.Swatch.Right, P.Swatch.Bottom);
    cairo_set_source_rgb(Cr, 1, 1, 1);
    FillBox(Cr, P.Edit.Left, P.Edit.Top, P.Edit.Right, P.Edit.Bottom);
    cairo_set_source_rgb(Cr, 0, 0, 0);
    cairo_move_to(Cr, P.Edit.Left + 3, P.Edit.Bottom - 5);
    cairo_show_text(Cr, std::to_string(Red).c_str());
}

void BM_PickerSliderDragStep(benchmark::State& State)
{
    TXColorPicker* Picker = Scene->Picker;
    TXColorSlider* Red = Picker->Slider(0);
    const Integer M = ScaleToDPI(5);
    const Integer W = Red->Width() - 2 * M;
    const Integer Y = Red->Height() - 3;
    TPickerParts Parts;
    for (Integer I = 0; I < 3; ++I)
        Parts.Sliders[I] = Picker->Slider(I)->BoundsRect();
    Parts.Edit = Picker->Edit(0)->BoundsRect();
    Parts.Swatch = Rect(0, ScaleToDPI(8), ScaleToDPI(31), ScaleToDPI(55));
    Parts.Margin = M;
    Parts.Band = ScaleToDPI(6);
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Picker->Width(), Picker->Height());
    cairo_t* Cr = cairo_create(Surface);
    cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
    cairo_select_font_face(Cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Cr, 12);
    constexpr Integer Steps = 2000;
    auto StepX = [&](Integer I) { return M + (I * 7) % W; };
    // The picker as first shown, before the clock.
    PickerPartsCairo(Cr, Parts, Integer(Red->ValueAtX(Red->KnobX())), Red->KnobX(), true);
    // The whole drag in turns with the same steps' fills.
    XBench::TRounds Turns;
    for (auto _ : State) {
        const XBench::TTimes Ours = Turns.Run(
            Ratios, "picker slider drag (2000 steps) / cairo drawing the same parts",
            [&] {
                Red->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Word(Red->KnobX()), Word(Y)));
                for (Integer I = 0; I < Steps; ++I)
                    Red->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(Word(StepX(I)), Word(Y)));
                Red->Perform(WM_LBUTTONUP, 0, MAKELPARAM(Word(M), Word(Y)));
            },
            [&] {
                for (Integer I = 0; I < Steps; ++I) {
                    PickerPartsCairo(Cr, Parts, Integer(Red->ValueAtX(StepX(I))), StepX(I), false);
                    cairo_surface_flush(Surface);
                }
            });
        State.SetIterationTime(Ours.Wall);
    }
    State.SetItemsProcessed(State.iterations() * Steps);
    // What the reference drew last, for a person to compare with the
    // picker's own gallery picture.
    if (const char* Keep = std::getenv("QUORVALE_BENCH_KEEP"))
        cairo_surface_write_to_png(Surface, (std::string(Keep) + "/picker-parts-cairo.png").c_str());
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
}

} // namespace

BENCHMARK(BM_CharsetBoxRefill)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3);
BENCHMARK(BM_PickerSliderDragStep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);

int main(int argc, char** argv)
{
    return XBench::RunHeadlessScene(argc, argv, Scene, Ratios);
}
