// A skinned AlphaStyle form of 100 child panels: the window region that
// each resize step cuts again (the border strips and the children, handed
// to the window), timed alone. Beside it, the same region built in pixman
// from the same rectangles at the same size: all at once (the fair way),
// and united one rectangle at a time. The ratios are printed.
#include "framework/forms/XForms.h"
#include "framework/graphics/XExtCtrls.h"
#include "bench/BenchSupport.h"
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <vector>

namespace {

XBench::TRatios Ratios;

constexpr Integer Columns = 10, Rows = 10, CellW = 40, CellH = 30;
constexpr Integer BorderLeft = 4, BorderTop = 30, BorderRight = 5, BorderBottom = 6;

struct TScene {
    TComponent* Holder = nullptr;
    TXForm* Form = nullptr;
    // The children's rectangles in window coordinates.
    std::vector<pixman_box32_t> Children;

    TScene()
    {
        Holder = New<TComponent>(nullptr);
        auto* Skin = New<XSkin::TXSkin>(Holder);
        auto* Data = New<TXFormSkinData>(Holder);
        Data->SetName(u"Form");
        Data->Border()->SetLeft(BorderLeft);
        Data->Border()->SetTop(BorderTop);
        Data->Border()->SetRight(BorderRight);
        Data->Border()->SetBottom(BorderBottom);
        Data->SetAlphaStyle(true);
        Skin->AddSkinData(Data);
        XSkin::TXSkin::RegisterAs(Skin, u"RegionBench");
        Form = New<TXForm>(nullptr);
        Form->SetBounds(100, 100, Columns * CellW + 40, Rows * CellH + 60);
        for (Integer I = 0; I < Columns * Rows; ++I) {
            auto* Panel = New<TXSkinPanel>(Form);
            Panel->SetRgnType(rgnRect);
            const Integer X = (I % Columns) * CellW + 2, Y = (I / Columns) * CellH + 2;
            Panel->SetBounds(X, Y, CellW - 4, CellH - 4);
            Panel->SetParent(Form);
            Children.push_back(
                { BorderLeft + X, BorderTop + Y, BorderLeft + X + CellW - 4, BorderTop + Y + CellH - 4 });
        }
        Form->Style()->SetSkinStyle(u"RegionBench");
        Form->Show();
    }
    ~TScene()
    {
        Form->Free();
        Holder->Free();
    }
};

TScene* Scene = nullptr;

void BM_UpdateWindowRegionPerResizeStep(benchmark::State& State)
{
    constexpr int Steps = 40;
    const Integer W0 = Scene->Form->Width(), H0 = Scene->Form->Height();
    // The region step of a resize, without the move and the layout around
    // it: the reference does only the region.
    auto Ours = [&] {
        for (int N = 0; N < Steps; ++N)
            Scene->Form->UpdateWindowRegion();
    };
    auto Pixman = [&] {
        for (int N = 0; N < Steps; ++N) {
            // The size ours cuts at: the form's own.
            const Integer W = W0, H = H0;
            std::vector<pixman_box32_t> Boxes { { 0, 0, W, BorderTop }, { 0, BorderTop, BorderLeft, H - BorderBottom },
                { W - BorderRight, BorderTop, W, H - BorderBottom }, { 0, H - BorderBottom, W, H } };
            pixman_region32_t Result, Kids;
            pixman_region32_init_rects(&Result, Boxes.data(), int(Boxes.size()));
            pixman_region32_init(&Kids);
            for (const pixman_box32_t& B : Scene->Children) {
                pixman_region32_t One;
                pixman_region32_init_rect(&One, B.x1, B.y1, unsigned(B.x2 - B.x1), unsigned(B.y2 - B.y1));
                pixman_region32_union(&Kids, &Kids, &One);
                pixman_region32_fini(&One);
            }
            pixman_region32_union(&Result, &Result, &Kids);
            benchmark::DoNotOptimize(pixman_region32_n_rects(&Result));
            pixman_region32_fini(&Kids);
            pixman_region32_fini(&Result);
        }
    };
    auto PixmanAtOnce = [&] {
        for (int N = 0; N < Steps; ++N) {
            const Integer W = W0, H = H0;
            std::vector<pixman_box32_t> Boxes { { 0, 0, W, BorderTop }, { 0, BorderTop, BorderLeft, H - BorderBottom },
                { W - BorderRight, BorderTop, W, H - BorderBottom }, { 0, H - BorderBottom, W, H } };
            Boxes.insert(Boxes.end(), Scene->Children.begin(), Scene->Children.end());
            pixman_region32_t Result;
            pixman_region32_init_rects(&Result, Boxes.data(), int(Boxes.size()));
            benchmark::DoNotOptimize(pixman_region32_n_rects(&Result));
            pixman_region32_fini(&Result);
        }
    };
    XBench::TRounds Turns, AtOnce;
    for (auto _ : State) {
        State.SetIterationTime(
            Turns.Run(Ratios, "UpdateWindowRegion per resize step of 100 controls / pixman", Ours, Pixman).Wall /
            Steps);
        AtOnce.Run(Ratios, "UpdateWindowRegion per resize step of 100 controls / pixman, all boxes at once", Ours,
            PixmanAtOnce);
    }
}

}

BENCHMARK(BM_UpdateWindowRegionPerResizeStep)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(3);

int main(int argc, char** argv)
{
    return XBench::RunHeadlessScene(argc, argv, Scene, Ratios);
}
