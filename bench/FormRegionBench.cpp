// A skinned AlphaStyle form of 100 child panels dragged larger and back,
// a few pixels at each step, as a window manager resizes it: the time of
// the region step inside each real resize (the border strips and the
// children cut again at the new size, the shape handed to the window, what
// it uncovers invalidated), taken from within the resize, which runs
// whole. Twice: with every child still, and with the last column anchored
// to the right edge, so that ten children move at every step. Beside it,
// timed right after the resize at each step of the same drag, pixman
// keeping what ours keeps (the children's rectangles and their region,
// made again when one changed, and the last shape) and taking what the new
// shape uncovers: the fair reference. For the record, two that rebuild
// the children's region at every step: all boxes at once, and united one
// at a time. The ratios are printed.
#include "framework/forms/XForms.h"
#include "framework/graphics/XExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "bench/BenchSupport.h"
#include <benchmark/benchmark.h>
#include <algorithm>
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

// One skinned form of the drag: its children in a grid; with Anchored the
// last column keeps to the right edge, so it moves at every step.
struct TDragForm {
    TDraggedForm* Form = nullptr;
    // Each child's rectangle in window coordinates at the start size, and
    // whether it follows the right edge.
    std::vector<pixman_box32_t> Children;
    std::vector<bool> FollowsRight;

    TDragForm(bool Anchored, Integer Top)
    {
        Form = New<TDraggedForm>(nullptr);
        Form->SetBounds(100, Top, StartW, StartH);
        for (Integer I = 0; I < Columns * Rows; ++I) {
            auto* Panel = New<TXSkinPanel>(Form);
            Panel->SetRgnType(rgnRect);
            const Integer X = (I % Columns) * CellW + 2, Y = (I / Columns) * CellH + 2;
            Panel->SetBounds(X, Y, CellW - 4, CellH - 4);
            const bool Right = Anchored && I % Columns == Columns - 1;
            if (Right)
                Panel->SetAnchors(TAnchors { akTop, akRight });
            Panel->SetParent(Form);
            Children.push_back(
                { BorderLeft + X, BorderTop + Y, BorderLeft + X + CellW - 4, BorderTop + Y + CellH - 4 });
            FollowsRight.push_back(Right);
        }
        Form->Style()->SetSkinStyle(u"RegionBench");
        Form->Show();
    }
    ~TDragForm() { Form->Free(); }

    // The children's rectangles at a width, as the form's anchors place them.
    void ChildrenAt(Integer W, std::vector<pixman_box32_t>& Boxes) const
    {
        Boxes.assign(Children.begin(), Children.end());
        for (size_t I = 0; I < Boxes.size(); ++I)
            if (FollowsRight[I]) {
                Boxes[I].x1 += W - StartW;
                Boxes[I].x2 += W - StartW;
            }
    }
};

struct TScene {
    TComponent* Holder = nullptr;
    TDragForm* Still = nullptr;
    TDragForm* Anchored = nullptr;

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
        Still = new TDragForm(false, 100);
        Anchored = new TDragForm(true, 600);
        Application->ProcessMessages();
    }
    ~TScene()
    {
        delete Anchored;
        delete Still;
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

bool SameBoxes(const std::vector<pixman_box32_t>& A, const std::vector<pixman_box32_t>& B)
{
    return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](const pixman_box32_t& X, const pixman_box32_t& Y) {
        return X.x1 == Y.x1 && X.y1 == Y.y1 && X.x2 == Y.x2 && X.y2 == Y.y2;
    });
}

// The fair reference: what a pixman user keeps between the steps of a
// drag, as ours keeps it: the children's rectangles and their region, made
// again only when a rectangle changed, and the shape of the last step. A
// step makes the border strips' region, unites it with the children's,
// takes what the new shape shows that the old one hid (to be painted), and
// keeps the new shape.
class TKeptShape {
public:
    TKeptShape()
    {
        pixman_region32_init(&FChildrenRegion);
        pixman_region32_init(&FShape);
        pixman_region32_init(&FUncovered);
    }
    ~TKeptShape()
    {
        pixman_region32_fini(&FChildrenRegion);
        pixman_region32_fini(&FShape);
        pixman_region32_fini(&FUncovered);
    }
    TKeptShape(const TKeptShape&) = delete;
    TKeptShape& operator=(const TKeptShape&) = delete;

    [[gnu::noinline]] void Step(const TDragForm& Drag, Integer W, Integer H)
    {
        Drag.ChildrenAt(W, FNow);
        if (!SameBoxes(FNow, FChildren)) {
            FChildren.swap(FNow);
            pixman_region32_fini(&FChildrenRegion);
            pixman_region32_init_rects(&FChildrenRegion, FChildren.data(), int(FChildren.size()));
        }
        const std::vector<pixman_box32_t> Borders = BorderBoxes(W, H);
        pixman_region32_t Shape;
        pixman_region32_init_rects(&Shape, Borders.data(), int(Borders.size()));
        pixman_region32_union(&Shape, &Shape, &FChildrenRegion);
        pixman_region32_subtract(&FUncovered, &Shape, &FShape);
        benchmark::DoNotOptimize(pixman_region32_n_rects(&FUncovered));
        pixman_region32_fini(&FShape);
        FShape = Shape;
    }

private:
    std::vector<pixman_box32_t> FChildren, FNow;
    pixman_region32_t FChildrenRegion, FShape, FUncovered;
};

// The region pixman makes of the border strips at a size and the children,
// all at once: the children's region made again at every step.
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
XBench::TTimes Drag(TDragForm& Dragged, bool Ours, F&& Reference)
{
    StepsSpent = {};
    for (int N = 0; N < Steps; ++N) {
        TimeOurs = Ours;
        Dragged.Form->SetBounds(Dragged.Form->Left(), Dragged.Form->Top(), DragW(N), DragH(N));
        TimeOurs = false;
        if (!Ours)
            TimeStep([&] { Reference(DragW(N), DragH(N)); });
        Application->ProcessMessages();
    }
    return StepsSpent;
}

void BM_UpdateWindowRegionPerResizeStep(benchmark::State& State)
{
    TDragForm& Still = *Scene->Still;
    TDragForm& Anchored = *Scene->Anchored;
    TKeptShape StillKept, AnchoredKept;
    auto Ours = [](TDragForm& D) { return [&D] { return Drag(D, true, [](Integer, Integer) {}); }; };
    auto Kept = [](TDragForm& D, TKeptShape& K) {
        return [&D, &K] { return Drag(D, false, [&](Integer W, Integer H) { K.Step(D, W, H); }); };
    };
    auto AtOnce = [&] { return Drag(Still, false, [&](Integer W, Integer H) { PixmanAtOnce(Still.Children, W, H); }); };
    auto United = [&] { return Drag(Still, false, [&](Integer W, Integer H) { PixmanUnion(Still.Children, W, H); }); };
    XBench::TRounds Turns, Moving, EachTime, OneAtATime;
    for (auto _ : State) {
        State.SetIterationTime(Turns
                                   .Run(Ratios, "region step, children still / pixman, children's region kept",
                                       Ours(Still), Kept(Still, StillKept))
                                   .Wall /
            Steps);
        Moving.Run(Ratios, "region step, last column anchored right / pixman, children's region kept", Ours(Anchored),
            Kept(Anchored, AnchoredKept));
        EachTime.Run(Ratios, "region step, children still / pixman, all boxes at once each step", Ours(Still), AtOnce);
        OneAtATime.Run(Ratios, "region step, children still / pixman, united one box at a time", Ours(Still), United);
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
