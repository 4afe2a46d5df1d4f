// The user-interface platform's hot paths, each beside what a program
// would do with plain tools, ratios printed:
// - repainting a form of 400 controls (200 windowed, 200 graphic, each a
//   filled rectangle with a caption of its own) and composing its picture,
//   beside cairo and pango drawing the same rectangles and texts on one
//   surface: shaping each caption again; keeping a layout per caption
//   (cairo composites its cached glyphs at each paint); and keeping a
//   coverage mask per caption, as ours keeps each caption's coverage;
// - 1 million messages posted, taken and dispatched to a window, beside a
//   mutex-and-deque queue of calls, and beside that queue doing only the
//   steps a queue of window messages requires;
// - hit tests over the form (the window under a point, then its graphic
//   control), beside a linear scan of the same rectangles, and beside one
//   scanning the windowed controls' first, then the graphic ones';
// - scrolling a 400 x 300 form over a child of 4000 x 100,000 pixels by
//   steps of 7 rows (the pixels there move, the strip uncovered paints
//   row by row), beside a cairo surface of the visible area whose rows
//   are moved in place in its memory with the same rows filled, and beside
//   one drawn onto itself through a group.
#include "platform/vcl/Forms.h"
#include "platform/rtl/Threads.h"
#include "platform/win/Painting.h"
#include "platform/win/Presenter.h"
#include "platform/win/Time.h"
#include "platform/win/WatchedDescriptors.h"
#include "platform/win/WindowTree.h"
#include <algorithm>
#include <atomic>
#include "bench/BenchSupport.h"
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <pango/pangocairo.h>
#include <random>

namespace {

XBench::TRatios Ratios;

double Seconds(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Set while the window layer's own steps are measured: every window and
// control is still invalidated, sent WM_PAINT (and WM_ERASEBKGND) and given
// its clipped canvas, but draws nothing of its own.
bool PaintNothing = false;

class TBenchPanel : public TCustomControl {
    X_CLASS_TEMPLATE(TBenchPanel, TCustomControl, u"TBenchPanel")
protected:
    void Paint() override
    {
        if (PaintNothing)
            return;
        Canvas()->Brush()->SetColor(FColor);
        Canvas()->FillRect(ClientRect());
        Canvas()->Brush()->SetStyle(bsClear);
        Canvas()->TextOut(3, 3, FText);
    }
};

class TBenchShape : public TGraphicControl {
    X_CLASS_TEMPLATE(TBenchShape, TGraphicControl, u"TBenchShape")
protected:
    void Paint() override
    {
        if (PaintNothing)
            return;
        Canvas()->Brush()->SetColor(FColor);
        Canvas()->FillRect(ClientRect());
        Canvas()->Brush()->SetStyle(bsClear);
        Canvas()->TextOut(3, 3, FText);
    }
};

constexpr Integer Columns = 20, Rows = 10, CellW = 40, CellH = 60;

// 400 controls on a 800 x 600 form: each of its 200 cells holds a windowed
// control in its top half and a graphic one in its bottom half.
struct TBenchForm {
    TForm* Form = nullptr;
    std::vector<TRect> Rects;
    std::vector<String> Texts;
    std::vector<TColor> Colors;

    TBenchForm()
    {
        Form = New<TForm>(nullptr);
        Form->SetBounds(0, 0, Columns * CellW, Rows * CellH);
        for (Integer Y = 0; Y < Rows; ++Y)
            for (Integer X = 0; X < Columns; ++X) {
                const Integer N = Y * Columns + X;
                const TRect Top { X * CellW + 1, Y * CellH + 1, X * CellW + CellW - 1, Y * CellH + CellH / 2 - 1 };
                const TRect Bottom { X * CellW + 1, Y * CellH + CellH / 2 + 1, X * CellW + CellW - 1,
                    Y * CellH + CellH - 1 };
                auto* Panel = New<TBenchPanel>(Form);
                Panel->SetBounds(Top.Left, Top.Top, Top.Width(), Top.Height());
                Panel->SetColor(RGB(Byte(N), 120, Byte(255 - N)));
                // Every caption its own, as a form's labels are.
                Panel->SetCaption(u"P" + S(std::to_string(N)));
                Panel->SetParent(Form);
                auto* Shape = New<TBenchShape>(Form);
                Shape->SetBounds(Bottom.Left, Bottom.Top, Bottom.Width(), Bottom.Height());
                Shape->SetColor(RGB(200, Byte(N), 90));
                Shape->SetCaption(u"G" + S(std::to_string(N)));
                Shape->SetParent(Form);
                for (TControl* C : { static_cast<TControl*>(Panel), static_cast<TControl*>(Shape) }) {
                    Rects.push_back(C->BoundsRect());
                    Texts.push_back(C->Caption());
                    Colors.push_back(C->Color());
                }
            }
        Form->Show();
        Application->ProcessMessages();
    }
    ~TBenchForm() { Form->Free(); }
};

TBenchForm* Bench = nullptr;

double RepaintOurs()
{
    const auto Start = std::chrono::steady_clock::now();
    RedrawWindow(Bench->Form->Handle(), nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return Seconds(Start);
}

// Control I's cell filled in its colour, the pen in black at its caption.
void FillCellForCaption(cairo_t* Cr, size_t I)
{
    const TRect& R = Bench->Rects[I];
    const TColor C = Bench->Colors[I];
    cairo_set_source_rgb(Cr, GetRValue(C) / 255.0, GetGValue(C) / 255.0, GetBValue(C) / 255.0);
    cairo_rectangle(Cr, R.Left, R.Top, R.Width(), R.Height());
    cairo_fill(Cr);
    cairo_set_source_rgb(Cr, 0, 0, 0);
    cairo_move_to(Cr, R.Left + 3, R.Top + 3);
}

double RepaintCairo(cairo_surface_t* Surface)
{
    const auto Start = std::chrono::steady_clock::now();
    cairo_t* Cr = cairo_create(Surface);
    cairo_set_source_rgb(Cr, 0.94, 0.94, 0.94);
    cairo_paint(Cr);
    PangoLayout* Layout = pango_cairo_create_layout(Cr);
    PangoFontDescription* Font = pango_font_description_from_string("DejaVu Sans 8");
    pango_layout_set_font_description(Layout, Font);
    for (size_t I = 0; I < Bench->Rects.size(); ++I) {
        const std::string Text = StringToUTF8(Bench->Texts[I]);
        pango_layout_set_text(Layout, Text.c_str(), int(Text.size()));
        FillCellForCaption(Cr, I);
        pango_cairo_show_layout(Cr, Layout);
    }
    pango_font_description_free(Font);
    g_object_unref(Layout);
    cairo_destroy(Cr);
    cairo_surface_flush(Surface);
    return Seconds(Start);
}

void BM_FormRepaint(benchmark::State& State)
{
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Columns * CellW, Rows * CellH);
    XBench::TRounds Turns;
    for (auto _ : State)
        State.SetIterationTime(
            Turns
                .Run(
                    Ratios, "form repaint / cairo", [] { RepaintOurs(); }, [&] { RepaintCairo(Surface); })
                .Wall);
    cairo_surface_destroy(Surface);
}

// The cells filled on Surface, each caption drawn by Caption(Cr, I) with
// the pen black at its place.
template<class F>
double RepaintCairoCells(cairo_surface_t* Surface, F&& Caption)
{
    const auto Start = std::chrono::steady_clock::now();
    cairo_t* Cr = cairo_create(Surface);
    cairo_set_source_rgb(Cr, 0.94, 0.94, 0.94);
    cairo_paint(Cr);
    for (size_t I = 0; I < Bench->Rects.size(); ++I) {
        FillCellForCaption(Cr, I);
        Caption(Cr, I);
    }
    cairo_destroy(Cr);
    cairo_surface_flush(Surface);
    return Seconds(Start);
}

// The same drawing with a layout kept for each caption from one paint to
// the next, as a toolkit's label keeps its own: the captions are not
// shaped again, as ours, whose canvases keep the layout of their caption,
// are not.
double RepaintCairoKept(cairo_surface_t* Surface, const std::vector<PangoLayout*>& Layouts)
{
    return RepaintCairoCells(Surface, [&](cairo_t* Cr, size_t I) { pango_cairo_show_layout(Cr, Layouts[I]); });
}

// A layout for each caption, made once, as a toolkit's labels keep them.
struct TKeptCaptions {
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Columns* CellW, Rows* CellH);
    std::vector<PangoLayout*> Layouts;
    TKeptCaptions()
    {
        cairo_t* Cr = cairo_create(Surface);
        PangoFontDescription* Font = pango_font_description_from_string("DejaVu Sans 8");
        for (const String& Text : Bench->Texts) {
            PangoLayout* Layout = pango_cairo_create_layout(Cr);
            pango_layout_set_font_description(Layout, Font);
            const std::string Utf8 = StringToUTF8(Text);
            pango_layout_set_text(Layout, Utf8.c_str(), int(Utf8.size()));
            // Shaped now, as a label is when first shown (ours were by the
            // paint that showed the form).
            pango_layout_get_extents(Layout, nullptr, nullptr);
            Layouts.push_back(Layout);
        }
        pango_font_description_free(Font);
        cairo_destroy(Cr);
    }
    ~TKeptCaptions()
    {
        for (PangoLayout* Layout : Layouts)
            g_object_unref(Layout);
        cairo_surface_destroy(Surface);
    }
};

// A coverage mask for each caption, drawn once from its kept layout into
// an 8-bit surface over the caption's ink (a pixel more round it), as ours
// keeps the coverage of each caption: a paint masks the pen's colour
// through it (cairo_mask_surface, pixman's solid-through-A8 path) and
// composites no glyph again.
struct TCaptionMasks {
    struct TMask {
        cairo_surface_t* Surface = nullptr;
        int X = 0, Y = 0; // the mask's corner from the pen's place
    };
    std::vector<TMask> Masks;
    explicit TCaptionMasks(const TKeptCaptions& Kept)
    {
        for (PangoLayout* Layout : Kept.Layouts) {
            PangoRectangle Ink;
            pango_layout_get_pixel_extents(Layout, &Ink, nullptr);
            TMask M { cairo_image_surface_create(CAIRO_FORMAT_A8, Ink.width + 2, Ink.height + 2), Ink.x - 1,
                Ink.y - 1 };
            cairo_t* Cr = cairo_create(M.Surface);
            cairo_move_to(Cr, -M.X, -M.Y);
            pango_cairo_show_layout(Cr, Layout);
            cairo_destroy(Cr);
            cairo_surface_flush(M.Surface);
            Masks.push_back(M);
        }
    }
    ~TCaptionMasks()
    {
        for (const TMask& M : Masks)
            cairo_surface_destroy(M.Surface);
    }
};

double RepaintCairoMasks(cairo_surface_t* Surface, const TCaptionMasks& Captions)
{
    return RepaintCairoCells(Surface, [&](cairo_t* Cr, size_t I) {
        const TCaptionMasks::TMask& M = Captions.Masks[I];
        cairo_mask_surface(Cr, M.Surface, Bench->Rects[I].Left + 3 + M.X, Bench->Rects[I].Top + 3 + M.Y);
    });
}

// Ours beside the two references that keep their captions: the layouts
// (cairo composites each one's glyphs from its glyph cache at each
// paint), and the coverage masks, which do the work ours does.
void BM_FormRepaintKeptLayouts(benchmark::State& State)
{
    TKeptCaptions Kept;
    TCaptionMasks Masks(Kept);
    XBench::TRounds Turns, Masked;
    for (auto _ : State) {
        Turns.Run(
            Ratios, "form repaint / cairo, layouts kept, glyphs composited at each paint", [] { RepaintOurs(); },
            [&] { RepaintCairoKept(Kept.Surface, Kept.Layouts); });
        State.SetIterationTime(Masked
                                   .Run(
                                       Ratios, "form repaint / cairo, a coverage mask kept per caption",
                                       [] { RepaintOurs(); }, [&] { RepaintCairoMasks(Kept.Surface, Masks); })
                                   .Wall);
    }
    // Both pictures of the last round, for a person to compare, and ours
    // to compare with another build's.
    if (const char* Keep = std::getenv("QUORVALE_BENCH_KEEP")) {
        TPixelBuffer Picture;
        if (GetWindowPicture(Bench->Form->Handle(), Picture)) {
            cairo_surface_t* Ours = cairo_image_surface_create_for_data(Picture.ScanLine(0), CAIRO_FORMAT_RGB24,
                Picture.Width(), Picture.Height(), Picture.Width() * 4);
            cairo_surface_write_to_png(Ours, (std::string(Keep) + "/form-repaint.png").c_str());
            cairo_surface_destroy(Ours);
        }
        cairo_surface_write_to_png(Kept.Surface, (std::string(Keep) + "/form-repaint-cairo-masks.png").c_str());
    }
}

// What the window layer's steps alone cost beside the whole of cairo's
// drawing: the same repaint with every control drawing nothing. Each
// window still gets its update region, WM_PAINT, a context clipped
// exactly, WM_ERASEBKGND and its canvas; each graphic control its clip
// and WM_PAINT.
void BM_FormRepaintStepsOnly(benchmark::State& State)
{
    TKeptCaptions Kept;
    XBench::TRounds Turns;
    auto Steps = [] {
        PaintNothing = true;
        const double Took = RepaintOurs();
        PaintNothing = false;
        return Took;
    };
    TCaptionMasks Masks(Kept);
    for (auto _ : State)
        State.SetIterationTime(Turns
                                   .Run(Ratios, "form repaint, nothing drawn / cairo, a coverage mask kept per caption",
                                       Steps, [&] { RepaintCairoMasks(Kept.Surface, Masks); })
                                   .Wall);
}

constexpr Integer Messages = 1000000;

double PostOurs(HWND Wnd, Int64& Sum)
{
    const auto Start = std::chrono::steady_clock::now();
    MSG Msg;
    // In batches, as a busy program's queue holds them.
    for (Integer Done = 0; Done < Messages; Done += 1000) {
        for (Integer I = 0; I < 1000; ++I)
            PostMessage(Wnd, WM_APP + 1, WPARAM(I), 0);
        while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&Msg);
    }
    benchmark::DoNotOptimize(Sum);
    return Seconds(Start);
}

double PostPlain(Int64& Sum)
{
    struct TItem {
        std::function<void(Integer)>* Target;
        Integer Value;
    };
    std::mutex Lock;
    std::deque<TItem> Queue;
    std::function<void(Integer)> Handler = [&Sum](Integer V) { Sum += V; };
    const auto Start = std::chrono::steady_clock::now();
    for (Integer Done = 0; Done < Messages; Done += 1000) {
        for (Integer I = 0; I < 1000; ++I) {
            std::lock_guard<std::mutex> Guard(Lock);
            Queue.push_back({ &Handler, I });
        }
        for (;;) {
            TItem Item;
            {
                std::lock_guard<std::mutex> Guard(Lock);
                if (Queue.empty())
                    break;
                Item = Queue.front();
                Queue.pop_front();
            }
            (*Item.Target)(Item.Value);
        }
    }
    benchmark::DoNotOptimize(Sum);
    return Seconds(Start);
}

// What a queue of window messages must do beyond the mutex and deque, each
// step done the cheapest way on them (ours is measured beside this too):
// the message is a whole MSG stamped with the clock's coarse tick; a post
// and a take each look whether the window still lives (a message to a
// destroyed window calls nothing); a fetch first looks at what else may be
// waiting (methods handed to the main thread, the screen's events, watched
// descriptors, messages sent from other threads, raw input); the dispatch
// calls a window procedure's function.
double PostRequired(HWND Wnd, const TWindowProc& Proc, Int64& Sum)
{
    struct TWindow {
        std::atomic<bool> Alive { true };
    } Window;
    struct TItem {
        MSG Msg;
        TWindow* Window;
    };
    std::mutex Lock;
    std::deque<TItem> Queue, Sent, Input;
    benchmark::DoNotOptimize(&Sent); // never filled here, but looked at
    benchmark::DoNotOptimize(&Input);
    const bool Main = GetCurrentThreadId() == MainThreadID;
    const auto Start = std::chrono::steady_clock::now();
    for (Integer Done = 0; Done < Messages; Done += 1000) {
        for (Integer I = 0; I < 1000; ++I) {
            const MSG Msg { Wnd, WM_APP + 1, WPARAM(I), 0, static_cast<DWORD>(TimeSource().CoarseTickCount()), {} };
            std::lock_guard<std::mutex> Guard(Lock);
            if (Window.Alive)
                Queue.push_back({ Msg, &Window });
        }
        for (;;) {
            if (Main) {
                if (SynchronizePending())
                    CheckSynchronize();
                Presenter().Dispatch();
                if (WinDetail::HasWatchedDescriptors())
                    WinDetail::DispatchWatchedDescriptors();
            }
            TItem Item;
            {
                std::lock_guard<std::mutex> Guard(Lock);
                if (!Sent.empty() || !Input.empty())
                    break;
                if (Queue.empty())
                    break;
                Item = Queue.front();
                Queue.pop_front();
            }
            if (Item.Window->Alive)
                Proc(Item.Msg.hwnd, Item.Msg.message, Item.Msg.wParam, Item.Msg.lParam);
        }
    }
    benchmark::DoNotOptimize(Sum);
    return Seconds(Start);
}

void BM_PostGetDispatch(benchmark::State& State)
{
    Int64 Sum = 0;
    const TWindowProc Proc = [&Sum](HWND, UINT M, WPARAM W, LPARAM) -> LRESULT {
        Sum += LRESULT(W);
        return 0;
    };
    HWND Wnd = CreateHiddenWindow(Proc);
    XBench::TRounds Turns, OursRequired, RequiredPlain;
    for (auto _ : State) {
        State.SetIterationTime(
            Turns
                .Run(
                    Ratios, "post/get/dispatch / mutex and deque", [&] { PostOurs(Wnd, Sum); }, [&] { PostPlain(Sum); })
                .Wall);
        // Where the rest lies: ours against the required steps alone, and
        // those against the mutex and deque.
        OursRequired.Run(
            Ratios, "post/get/dispatch / required steps", [&] { PostOurs(Wnd, Sum); },
            [&] { PostRequired(Wnd, Proc, Sum); });
        RequiredPlain.Run(
            Ratios, "required steps / mutex and deque", [&] { PostRequired(Wnd, Proc, Sum); }, [&] { PostPlain(Sum); });
    }
    DestroyWindow(Wnd);
    State.SetItemsProcessed(State.iterations() * Messages);
}

// Rows of colour, each its own, as far down as the window goes.
TColor RowColor(Integer Y)
{
    return TColor(((Y * 37) & 0xFF) | (((Y >> 8) & 0xFF) << 8) | 0x800000);
}

class TTallContent : public TCustomControl {
    X_CLASS_TEMPLATE(TTallContent, TCustomControl, u"TTallContent")
protected:
    void Paint() override
    {
        const TRect Clip = Canvas()->ClipRect();
        for (Integer Y = Clip.Top; Y < Clip.Bottom; ++Y) {
            Canvas()->Brush()->SetColor(RowColor(Y));
            Canvas()->FillRect(Rect(Clip.Left, Y, Clip.Right, Y + 1));
        }
    }
};

constexpr Integer ScrollWidth = 400, ScrollHeight = 300, ScrollStep = 7, ScrollSteps = 1000;

// Kept out of line, as the reference below, so that callgrind can count
// each side by its name (--toggle-collect).
[[gnu::noinline]] double ScrollOurs(TForm* Form)
{
    const auto Start = std::chrono::steady_clock::now();
    for (Integer I = 0; I < ScrollSteps; ++I) {
        ScrollWindowEx(Form->Handle(), 0, -ScrollStep, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE);
        UpdateWindow(Form->Handle());
        Application->ProcessMessages();
    }
    return Seconds(Start);
}

// The strip the scroll uncovered, painted row by row with cairo.
void PaintStripCairo(cairo_t* Cr, Integer Top)
{
    for (Integer Y = ScrollHeight - ScrollStep; Y < ScrollHeight; ++Y) {
        const TColor C = RowColor(Top + Y);
        cairo_set_source_rgb(Cr, GetRValue(C) / 255.0, GetGValue(C) / 255.0, GetBValue(C) / 255.0);
        cairo_rectangle(Cr, 0, Y, ScrollWidth, 1);
        cairo_fill(Cr);
    }
}

// Cairo drawing its surface onto itself through a group: a new surface the
// size of the view at each step, cleared, and two copies.
double ScrollCairoPushGroup(cairo_surface_t* Surface, Integer& Top)
{
    const auto Start = std::chrono::steady_clock::now();
    cairo_t* Cr = cairo_create(Surface);
    for (Integer I = 0; I < ScrollSteps; ++I) {
        Top += ScrollStep;
        cairo_push_group(Cr);
        cairo_set_source_surface(Cr, Surface, 0, -ScrollStep);
        cairo_paint(Cr);
        cairo_pop_group_to_source(Cr);
        cairo_rectangle(Cr, 0, 0, ScrollWidth, ScrollHeight - ScrollStep);
        cairo_fill(Cr);
        PaintStripCairo(Cr, Top);
    }
    cairo_destroy(Cr);
    cairo_surface_flush(Surface);
    return Seconds(Start);
}

// What a skilled cairo user writes: the rows moved in place in the image
// surface's memory, cairo told of it, the strip painted with cairo.
[[gnu::noinline]] double ScrollCairoInPlace(cairo_surface_t* Surface, Integer& Top)
{
    const auto Start = std::chrono::steady_clock::now();
    cairo_t* Cr = cairo_create(Surface);
    const int Stride = cairo_image_surface_get_stride(Surface);
    for (Integer I = 0; I < ScrollSteps; ++I) {
        Top += ScrollStep;
        cairo_surface_flush(Surface);
        unsigned char* Data = cairo_image_surface_get_data(Surface);
        std::memmove(Data, Data + size_t(ScrollStep) * Stride, size_t(ScrollHeight - ScrollStep) * Stride);
        cairo_surface_mark_dirty(Surface);
        PaintStripCairo(Cr, Top);
    }
    cairo_destroy(Cr);
    cairo_surface_flush(Surface);
    return Seconds(Start);
}

// The floor both sides stand on: the same rows moved in the reference's
// memory with one memmove a step, nothing painted. Each side over it is
// its step over its copy alone.
[[gnu::noinline]] double ScrollCopyAlone(cairo_surface_t* Surface)
{
    const auto Start = std::chrono::steady_clock::now();
    cairo_surface_flush(Surface);
    unsigned char* Data = cairo_image_surface_get_data(Surface);
    const int Stride = cairo_image_surface_get_stride(Surface);
    for (Integer I = 0; I < ScrollSteps; ++I) {
        std::memmove(Data, Data + size_t(ScrollStep) * Stride, size_t(ScrollHeight - ScrollStep) * Stride);
        benchmark::ClobberMemory();
    }
    cairo_surface_mark_dirty(Surface);
    return Seconds(Start);
}

void BM_ScrollHugeChild(benchmark::State& State)
{
    TForm* Form = New<TForm>(nullptr);
    Form->SetBounds(0, 0, ScrollWidth, ScrollHeight);
    auto* Content = New<TTallContent>(Form);
    Content->SetBounds(0, 0, 4000, 100000);
    Content->SetParent(Form);
    Form->Show();
    Application->ProcessMessages();
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, ScrollWidth, ScrollHeight);
    Integer Top = 0;
    XBench::TRounds Turns, Groups, OursOverCopy, CairoOverCopy;
    for (auto _ : State) {
        // Back to the top between runs, unmeasured.
        Content->SetTop(0);
        Application->ProcessMessages();
        State.SetIterationTime(Turns
                                   .Run(
                                       Ratios, "scroll by strips / cairo, pixels moved in place",
                                       [&] { ScrollOurs(Form); }, [&] { ScrollCairoInPlace(Surface, Top); })
                                   .Wall);
        Content->SetTop(0);
        Application->ProcessMessages();
        Groups.Run(
            Ratios, "scroll by strips / cairo, push_group", [&] { ScrollOurs(Form); },
            [&] { ScrollCairoPushGroup(Surface, Top); });
        Content->SetTop(0);
        Application->ProcessMessages();
        OursOverCopy.Run(
            Ratios, "scroll by strips / the rows' memmove alone", [&] { ScrollOurs(Form); },
            [&] { ScrollCopyAlone(Surface); });
        CairoOverCopy.Run(
            Ratios, "cairo, pixels moved in place / the rows' memmove alone", [&] { ScrollCairoInPlace(Surface, Top); },
            [&] { ScrollCopyAlone(Surface); });
    }
    // Both pictures after one more run of each from the top, unmeasured:
    // the same rows, to compare with each other and with another build's.
    if (const char* Keep = std::getenv("QUORVALE_BENCH_KEEP")) {
        Content->SetTop(0);
        Application->ProcessMessages();
        ScrollOurs(Form);
        Top = 0;
        ScrollCairoInPlace(Surface, Top);
        TPixelBuffer Picture;
        if (GetWindowPicture(Form->Handle(), Picture)) {
            cairo_surface_t* Ours = cairo_image_surface_create_for_data(Picture.ScanLine(0), CAIRO_FORMAT_RGB24,
                Picture.Width(), Picture.Height(), Picture.Width() * 4);
            cairo_surface_write_to_png(Ours, (std::string(Keep) + "/scroll.png").c_str());
            cairo_surface_destroy(Ours);
        }
        cairo_surface_write_to_png(Surface, (std::string(Keep) + "/scroll-cairo.png").c_str());
    }
    cairo_surface_destroy(Surface);
    Form->Free();
    State.SetItemsProcessed(State.iterations() * ScrollSteps);
}

constexpr Integer HitTests = 200000;

void BM_HitTests(benchmark::State& State)
{
    std::mt19937 Random(7);
    std::vector<POINT> Points(HitTests);
    for (POINT& P : Points)
        P = { LONG(Random() % (Columns * CellW)), LONG(Random() % (Rows * CellH)) };
    TForm* Form = Bench->Form;
    auto Ours = [&] {
        Int64 Found = 0;
        for (const POINT& P : Points) {
            HWND Wnd = WindowFromPoint(P);
            if (Wnd == Form->Handle())
                Found += Form->ControlAtPos({ P.x, P.y }, false) != nullptr;
            else
                Found += Wnd != nullptr;
        }
        benchmark::DoNotOptimize(Found);
    };
    auto Scan = [&] {
        Int64 Scanned = 0;
        for (const POINT& P : Points) {
            // The topmost rectangle holding the point: the last one listed.
            for (size_t I = Bench->Rects.size(); I-- > 0;) {
                const TRect& R = Bench->Rects[I];
                if (P.x >= R.Left && P.x < R.Right && P.y >= R.Top && P.y < R.Bottom) {
                    ++Scanned;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(Scanned);
    };
    // The same scan in the order the window model asks, as ours: the
    // windowed controls (above) first, then the graphic ones (every second
    // rectangle of the list is a windowed control's).
    std::vector<TRect> Windowed, Graphic;
    for (size_t I = 0; I < Bench->Rects.size(); ++I)
        (I % 2 == 0 ? Windowed : Graphic).push_back(Bench->Rects[I]);
    auto ScanInLayers = [&] {
        Int64 Scanned = 0;
        auto Topmost = [](const std::vector<TRect>& Rects, const POINT& P) {
            for (size_t I = Rects.size(); I-- > 0;) {
                const TRect& R = Rects[I];
                if (P.x >= R.Left && P.x < R.Right && P.y >= R.Top && P.y < R.Bottom)
                    return true;
            }
            return false;
        };
        for (const POINT& P : Points)
            Scanned += Topmost(Windowed, P) || Topmost(Graphic, P);
        benchmark::DoNotOptimize(Scanned);
    };
    XBench::TRounds Turns, InLayers;
    for (auto _ : State) {
        const double Took = Turns.Run(Ratios, "hit test / linear scan", Ours, Scan).Wall;
        InLayers.Run(Ratios, "hit test / linear scan, windows then graphic controls", Ours, ScanInLayers);
        State.SetIterationTime(Took);
        State.counters["tests/s"] = HitTests / Took;
    }
    State.SetItemsProcessed(State.iterations() * HitTests);
}

}

BENCHMARK(BM_FormRepaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Repetitions(3);
BENCHMARK(BM_FormRepaintKeptLayouts)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Repetitions(3);
BENCHMARK(BM_FormRepaintStepsOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Repetitions(3);
BENCHMARK(BM_PostGetDispatch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_HitTests)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_ScrollHugeChild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);

int main(int argc, char** argv)
{
    // The reference's fonts go before the picture layer resets cairo.
    return XBench::RunHeadlessScene(argc, argv, Bench, Ratios, [] { pango_cairo_font_map_set_default(nullptr); });
}
