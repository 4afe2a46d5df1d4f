// The window region of a skinned form: BuildControlsRegion over 300
// children of a panel (half of them skin panels cut as rectangles, half
// plain controls cut with rounded corners, every tenth of those a nested
// panel of two children), beside pixman making the same shapes from their
// rectangles and uniting them, one after the other; beside pixman making
// a region per shape and then one region of all their rectangles at once;
// and beside the floor: pixman making one region of the same boxes, ready
// in an array. The ratios are printed.
#include "framework/graphics/XExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "bench/BenchSupport.h"
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <string>
#include <vector>

namespace {

XBench::TRatios Ratios;

class TBenchShape : public TGraphicControl {
    X_CLASS_TEMPLATE(TBenchShape, TGraphicControl, u"TRegionBenchShape")
};

constexpr Integer Columns = 20, Rows = 15, CellW = 30, CellH = 20;

struct TRegionForm {
    TForm* Form = nullptr;
    TXSkinPanel* Host = nullptr;
    // The rectangles of every child's shape, in the host's coordinates.
    std::vector<std::vector<pixman_box32_t>> Shapes;
    // All of them in the form's coordinates (the host's place added).
    std::vector<pixman_box32_t> Ready;

    TRegionForm()
    {
        Form = New<TForm>(nullptr);
        Form->SetBounds(0, 0, Columns * CellW + 20, Rows * CellH + 20);
        Host = New<TXSkinPanel>(Form);
        Host->SetBounds(10, 10, Columns * CellW, Rows * CellH);
        Host->SetParent(Form);
        for (Integer I = 0; I < Columns * Rows; ++I) {
            const TRect Cell { (I % Columns) * CellW, (I / Columns) * CellH, 0, 0 };
            const TRect R { Cell.Left + 2, Cell.Top + 2, Cell.Left + CellW - 2, Cell.Top + CellH - 2 };
            TControl* Child;
            if (I % 2 == 0) {
                auto* Panel = New<TXSkinPanel>(Form);
                Panel->SetRgnType(rgnRect);
                Child = Panel;
            } else if (I % 20 == 1) {
                auto* Nested = New<TXSkinPanel>(Form);
                for (Integer K = 0; K < 2; ++K) {
                    auto* Inner = New<TXSkinPanel>(Form);
                    Inner->SetRgnType(rgnRect);
                    Inner->SetBounds(K * 12, 0, 10, 10);
                    Inner->SetParent(Nested);
                }
                Child = Nested;
            } else
                Child = New<TBenchShape>(Form);
            Child->SetBounds(R.Left, R.Top, R.Width(), R.Height());
            Child->SetParent(Host);
        }
        // The reference gets each child's own shape, taken from the
        // builder's answer for a host of that child alone.
        for (Integer I = 0; I < Host->ControlCount(); ++I) {
            TControl* Child = Host->Controls(I);
            for (Integer K = 0; K < Host->ControlCount(); ++K)
                Host->Controls(K)->SetVisible(K == I);
            HRGN Rgn = BuildControlsRegion(Host, true, false);
            const auto Boxes = RegionOf(Rgn)->Boxes();
            Shapes.emplace_back(Boxes.begin(), Boxes.end());
            for (const pixman_box32_t& B : Boxes)
                Ready.push_back({ B.x1 + 10, B.y1 + 10, B.x2 + 10, B.y2 + 10 });
            DeleteObject(Rgn);
            (void)Child;
        }
        for (Integer K = 0; K < Host->ControlCount(); ++K)
            Host->Controls(K)->SetVisible(true);
    }
    ~TRegionForm() { Form->Free(); }
};

TRegionForm* Scene = nullptr;

void BM_BuildControlsRegion(benchmark::State& State)
{
    constexpr int Rounds = 50;
    auto Ours = [] {
        for (int N = 0; N < Rounds; ++N)
            DeleteObject(BuildControlsRegion(Scene->Host, true, true));
    };
    auto Pixman = [] {
        for (int N = 0; N < Rounds; ++N) {
            pixman_region32_t Result;
            pixman_region32_init(&Result);
            // Each shape is made as ours asks each child for its own.
            for (const auto& Boxes : Scene->Shapes) {
                pixman_region32_t Shape;
                pixman_region32_init_rects(&Shape, Boxes.data(), int(Boxes.size()));
                pixman_region32_union(&Result, &Result, &Shape);
                pixman_region32_fini(&Shape);
            }
            pixman_region32_translate(&Result, 10, 10);
            pixman_region32_fini(&Result);
        }
    };
    // A region per shape, its rectangles gathered and made one region at
    // once.
    auto PixmanShapesAtOnce = [] {
        for (int N = 0; N < Rounds; ++N) {
            std::vector<pixman_box32_t> All;
            for (const auto& Boxes : Scene->Shapes) {
                pixman_region32_t Shape;
                pixman_region32_init_rects(&Shape, Boxes.data(), int(Boxes.size()));
                int Count = 0;
                const pixman_box32_t* Made = pixman_region32_rectangles(&Shape, &Count);
                All.insert(All.end(), Made, Made + Count);
                pixman_region32_fini(&Shape);
            }
            pixman_region32_t Result;
            pixman_region32_init_rects(&Result, All.data(), int(All.size()));
            pixman_region32_translate(&Result, 10, 10);
            benchmark::DoNotOptimize(pixman_region32_n_rects(&Result));
            pixman_region32_fini(&Result);
        }
    };
    // The floor: the same boxes, ready, made one region at once (all ours
    // adds is asking each control for its boxes).
    auto PixmanReady = [] {
        for (int N = 0; N < Rounds; ++N) {
            pixman_region32_t Result;
            pixman_region32_init_rects(&Result, Scene->Ready.data(), int(Scene->Ready.size()));
            benchmark::DoNotOptimize(pixman_region32_n_rects(&Result));
            pixman_region32_fini(&Result);
        }
    };
    XBench::TRounds Turns, ShapesAtOnce, Ready;
    for (auto _ : State) {
        State.SetIterationTime(
            Turns.Run(Ratios, "BuildControlsRegion of 300 controls / pixman union", Ours, Pixman).Wall / Rounds);
        ShapesAtOnce.Run(Ratios, "BuildControlsRegion of 300 controls / pixman, a region per shape, then all at once",
            Ours, PixmanShapesAtOnce);
        Ready.Run(Ratios,
            "BuildControlsRegion of 300 controls / pixman, the " + std::to_string(Scene->Ready.size()) +
                " ready boxes at once",
            Ours, PixmanReady);
    }
}

}

BENCHMARK(BM_BuildControlsRegion)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(10)->Repetitions(3);

int main(int argc, char** argv)
{
    return XBench::RunHeadlessScene(argc, argv, Scene, Ratios);
}
