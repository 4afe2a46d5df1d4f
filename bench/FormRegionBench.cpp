// A skinned AlphaStyle form of 100 child panels dragged larger and back,
// a few pixels at each step, as a window manager resizes it: the time of
// the region step inside each real resize (the border strips and the
// children cut again at the new size, the shape handed to the window, what
// it uncovers invalidated), taken from within the resize, which runs
// whole. Beside it, the same region built in pixman from the same
// rectangles at each step of the same drag, timed right after the resize:
// all at once (the fair way), and united one rectangle at a time. The
// ratios are printed.
#include "framework/forms/XForms.h"
#include "framework/graphics/XExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "bench/BenchSupport.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <pixman.h>
#include <vector>

namespace {

XBench::TRatios Ratios;

constexpr Integer Columns = 10, Rows = 10, CellW = 40, CellH = 30;
constexpr Integer BorderLeft = 4, BorderTop = 30, BorderRight = 5, BorderBottom = 6;
constexpr Integer StartW = Columns * CellW + 40, StartH = Rows * CellH + 60;

// A drag of 40 steps: out by 3 x 2 pixels a step, then back to the start.
constexpr int Steps = 40;
constexpr Integer DragW(int Step)
{
    return StartW + 3 * (Step < Steps / 2 ? Step + 1 : Steps - 1 - Step);
}
constexpr Integer DragH(int Step)
{
    return StartH + 2 * (Step < Steps / 2 ? Step + 1 : Steps - 1 - Step);
}

// The time spent in the timed steps of a drag.
XBench::TTimes StepsSpent;

template<class F>
void TimeStep(F&& Step)
{
    const double Cpu = XBench::ThreadCpuSeconds();
    const auto Start = std::chrono::steady_clock::now();
    Step();
    StepsSpent.Wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    StepsSpent.Cpu += XBench::ThreadCpuSeconds() - Cpu;
}

// The skinned form whose region step is timed from within each resize of
// a drag of ours.
bool TimeOurs = false;
class TDraggedForm : public TXForm {
    X_CLASS_TEMPLATE(TDraggedForm, TXForm, u"TFormRegionBenchForm")
public:
    void UpdateWindowRegion() override
    {
        if (TimeOurs)
            TimeStep([this] { inherited::UpdateWindowRegion(); });
        else
            inherited::UpdateWindowRegion();
    }
};

struct TScene {
    TComponent* Holder = nullptr;
    TDraggedForm* Form = nullptr;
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
        Form = New<TDraggedForm>(nullptr);
        Form->SetBounds(100, 100, StartW, StartH);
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
        Application->ProcessMessages();
    }
    ~TScene()
    {
        Form->Free();
        Holder->Free();
    }
};

TScene* Scene = nullptr;

// The border strips of the form at a size.
std::vector<pixman_box32_t> BorderBoxes(Integer W, Integer H)
{
    return { { 0, 0, W, BorderTop }, { 0, BorderTop, BorderLeft, H - BorderBottom },
        { W - BorderRight, BorderTop, W, H - BorderBottom }, { 0, H - BorderBottom, W, H } };
}

// The region pixman makes of the border strips at a size and the children,
// all at once.
void PixmanAtOnce(const std::vector<pixman_box32_t>& Children, Integer W, Integer H)
{
    std::vector<pixman_box32_t> Boxes = BorderBoxes(W, H);
    Boxes.insert(Boxes.end(), Children.begin(), Children.end());
    pixman_region32_t Result;
    pixman_region32_init_rects(&Result, Boxes.data(), int(Boxes.size()));
    benchmark::DoNotOptimize(pixman_region32_n_rects(&Result));
    pixman_region32_fini(&Result);
}

// The same, the children united one at a time.
void PixmanUnion(const std::vector<pixman_box32_t>& Children, Integer W, Integer H)
{
    const std::vector<pixman_box32_t> Boxes = BorderBoxes(W, H);
    pixman_region32_t Result, Kids;
    pixman_region32_init_rects(&Result, Boxes.data(), int(Boxes.size()));
    pixman_region32_init(&Kids);
    for (const pixman_box32_t& B : Children) {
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

// A drag as the screen hands it: at each step the form placed at the new
// size (its region step inside), then what it invalidated painted, as
// between two motion events. Only the region step is timed: ours inside
// the resize, or the reference's after it, so both run in the same state
// of the caches.
template<class F>
XBench::TTimes Drag(bool Ours, F&& Reference)
{
    StepsSpent = {};
    for (int N = 0; N < Steps; ++N) {
        TimeOurs = Ours;
        Scene->Form->SetBounds(100, 100, DragW(N), DragH(N));
        TimeOurs = false;
        if (!Ours)
            TimeStep([&] { Reference(DragW(N), DragH(N)); });
        Application->ProcessMessages();
    }
    return StepsSpent;
}

void BM_UpdateWindowRegionPerResizeStep(benchmark::State& State)
{
    const std::vector<pixman_box32_t>& Children = Scene->Children;
    auto Ours = [] { return Drag(true, [](Integer, Integer) {}); };
    auto AtOnce = [&] { return Drag(false, [&](Integer W, Integer H) { PixmanAtOnce(Children, W, H); }); };
    auto United = [&] { return Drag(false, [&](Integer W, Integer H) { PixmanUnion(Children, W, H); }); };
    XBench::TRounds Turns, OneAtATime;
    for (auto _ : State) {
        State.SetIterationTime(
            Turns.Run(Ratios, "region step of a resize of 100 controls / pixman, all boxes at once", Ours, AtOnce)
                .Wall /
            Steps);
        OneAtATime.Run(Ratios, "region step of a resize of 100 controls / pixman, united one box at a time", Ours,
            United);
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
