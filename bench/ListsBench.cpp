// The framework lists' hot paths beside what a program would do with plain
// tools, ratios printed:
// - sorting a list view of 100,000 items by a column (ascending, from the
//   data order), beside std::stable_sort of the item pointers through the
//   same comparator; and putting it back into the data order, beside
//   std::stable_sort of the pointers by their data order keys (the two
//   measured in turns, wall and CPU time);
// - a full repaint of a form holding a 1,000-item list view, a 1,000-node
//   tree and 50 combo boxes, beside cairo and pango drawing the shapes and
//   texts that show (header cells, rows, boxes, buttons).
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Painting.h"
#include <algorithm>
#include "bench/BenchSupport.h"
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <pango/pangocairo.h>
#include <random>

namespace {

XBench::TRatios Ratios;

// Wall seconds from Start to now, as a double.
double Seconds(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// An item's data: its column value and its place in the data order.
class TRecord : public TObject, public IXListOrderKey {
    X_CLASS_TEMPLATE(TRecord, TObject, u"TBenchRecord")
    X_INTERFACES(TRecord, IXListOrderKey)
    X_NOT_COUNTED
public:
    Integer Value = 0;
    Integer Order = 0;
    Integer GetOrderKey() override { return Order; }
};

// Compares the two items' Values and returns -1, 0 or 1. A negative SortKey flips the sign for a
// descending sort. The reference always passes 1.
Integer ByValue(TListItem* A, TListItem* B, Integer SortKey)
{
    const Integer X = static_cast<TRecord*>(A->Data())->Value, Y = static_cast<TRecord*>(B->Data())->Value;
    return (SortKey < 0 ? -1 : 1) * (X < Y ? -1 : X > Y ? 1 : 0);
}

constexpr Integer SortItems = 100000;

void BM_ListViewSort(benchmark::State& State)
{
    // A fixed seed gives the same values on every run. With 100,000 items drawn from 0..49,999
    // there are about two items per value, so how equal values keep their order matters, which is
    // why the reference uses a stable sort.
    std::mt19937 Random(11);
    std::vector<TOwnedPtr<TRecord>> Records;
    std::vector<TListItem*> Items;
    TOwnedPtr<TXListView> List(New<TXListView>(static_cast<TComponent*>(nullptr)));
    List->Columns()->Add()->SetCaption(u"Value");
    // The list's sort calls this column comparator through a pointer set at run time.
    List->SortItems()->Add()->Compare = &ByValue;
    List->SetColumnSort(true);
    List->Items()->BeginUpdate();
    for (Integer I = 0; I < SortItems; ++I) {
        Records.emplace_back(New<TRecord>());
        Records.back()->Value = Integer(Random() % 50000);
        Records.back()->Order = I;
        TListItem* Item = List->Items()->Add();
        Item->SetData(Records.back().get());
        // Items keeps the pointers in data order, and each iteration copies it so the reference
        // starts from the same order as the list.
        Items.push_back(Item);
    }
    List->Items()->EndUpdate();
    // Wraps a piece of work in a callable that returns its wall seconds. Work is copied into the
    // wrapper.
    auto Timed = [](auto&& Work) {
        return [Work] {
            const auto Start = std::chrono::steady_clock::now();
            Work();
            return Seconds(Start);
        };
    };
    XBench::TInterleaved ByColumn, ByData;
    for (auto _ : State) {
        // By the column, from the data order.
        std::vector<TListItem*> Sorted = Items;
        // Sorts from the data order each time, because the previous iteration's SortData put the
        // list back.
        auto SortColumn = [&] { List->SetSortOrder(lsoAscending); };
        // The list calls its column's comparator as the program set it, a
        // routine known only at run time; the reference calls the same
        // routine the same way, not inlined into its sort.
        Integer (*Compare)(TListItem*, TListItem*, Integer) = &ByValue;
        // Hides the pointer's value from the optimizer, so the reference's calls go through the
        // pointer just as the list's do.
        benchmark::DoNotOptimize(Compare);
        auto SortPointers = [&] {
            std::stable_sort(Sorted.begin(), Sorted.end(),
                [Compare](TListItem* A, TListItem* B) { return Compare(A, B, 1) < 0; });
        };
        // Measure returns the two times in the order passed: Plain for the pointer sort, Column
        // for the list.
        const auto [Plain, Column] = ByColumn.Measure(Timed(SortPointers), Timed(SortColumn));
        // Back into the data order, from the column's.
        auto SortData = [&] { List->SetSortOrder(lsoNone); };
        auto UnsortPointers = [&] {
            std::stable_sort(Sorted.begin(), Sorted.end(), [](TListItem* A, TListItem* B) {
                return static_cast<TRecord*>(A->Data())->GetOrderKey() <
                    static_cast<TRecord*>(B->Data())->GetOrderKey();
            });
        };
        // UnsortPointers starts from Sorted as the column sort left it, so both sides undo the
        // same order.
        const auto [PlainBack, DataOrder] = ByData.Measure(Timed(UnsortPointers), Timed(SortData));
        // Keeps the reference's sorted vector observable, so the sorts aren't dropped.
        benchmark::DoNotOptimize(Sorted.data());
        State.SetIterationTime(Column);
        Ratios.Add("list view sort by a column / std::stable_sort, wall", Column / Plain);
        // CpuRatio is inverted so that this entry reads list over reference, like the wall entry.
        // A ratio that isn't positive is recorded as 0 to avoid dividing by it.
        Ratios.Add("list view sort by a column / std::stable_sort, cpu",
            ByColumn.CpuRatio() > 0 ? 1 / ByColumn.CpuRatio() : 0);
        Ratios.Add("list view back to the data order / std::stable_sort, wall", DataOrder / PlainBack);
        Ratios.Add("list view back to the data order / std::stable_sort, cpu",
            ByData.CpuRatio() > 0 ? 1 / ByData.CpuRatio() : 0);
        State.counters["column/stable_sort"] = Column / Plain;
        State.counters["data order/stable_sort"] = DataOrder / PlainBack;
    }
    // Item 0 must be the record created first (Order 0) once lsoNone has run. Otherwise the
    // restored order is wrong.
    if (static_cast<TRecord*>(List->Items()->Item(0)->Data())->Order != 0)
        State.SkipWithError("the data order did not come back");
}

constexpr Integer FormWidth = 1100, FormHeight = 650;
constexpr Integer Combos = 50, ComboWidth = 190, ComboHeight = 24;

// The repaint scene. The list view fills x 0–450, the tree x 450–700, and the combo boxes are in
// two columns from x 705.
struct TListsForm {
    TForm* Form = nullptr;
    TXListView* List = nullptr;
    TXTreeView* Tree = nullptr;
    std::vector<TXComboBox*> Boxes;

    TListsForm()
    {
        Form = New<TForm>(nullptr);
        Form->SetBounds(0, 0, FormWidth, FormHeight);
        List = New<TXListView>(Form);
        List->SetBounds(0, 0, 450, FormHeight);
        List->SetParent(Form);
        for (const char16_t* Caption : { u"Name", u"Size", u"Date" }) {
            TListColumn* Column = List->Columns()->Add();
            Column->SetCaption(Caption);
            Column->SetWidth(140);
        }
        List->Items()->BeginUpdate();
        for (Integer I = 0; I < 1000; ++I) {
            TListItem* Item = List->Items()->Add();
            Item->SetCaption(u"photo_" + IntToStr(I) + u".jpg");
            Item->SubItems()->Add(IntToStr(I * 37 % 9000) + u" KB");
            Item->SubItems()->Add(u"2024-05-" + IntToStr(1 + I % 28));
        }
        List->Items()->EndUpdate();
        Tree = New<TXTreeView>(Form);
        Tree->SetBounds(450, 0, 250, FormHeight);
        Tree->SetCheckboxes(true);
        Tree->SetParent(Form);
        Tree->Items()->BeginUpdate();
        // 50 groups, each with 19 children, make 1,000 nodes. Every third child is checked.
        for (Integer G = 0; G < 50; ++G) {
            TTreeNode* Group = Tree->Items()->Add(nullptr, u"Folder " + IntToStr(G));
            for (Integer I = 0; I < 19; ++I)
                Tree->Items()->AddChild(Group, u"Picture " + IntToStr(I))->SetChecked(I % 3 == 0);
        }
        Tree->Items()->EndUpdate();
        // Expanding everything lets child rows show, so both sides draw the same depth of rows.
        Tree->FullExpand();
        for (Integer I = 0; I < Combos; ++I) {
            auto* Box = New<TXComboBox>(Form);
            // I / 25 chooses the column, giving x 705 or 705 + 195 = 900. I % 25 chooses the row,
            // 26 pixels apart, so 25 rows reach y 650, the form's height.
            Box->SetBounds(705 + (I / 25) * (ComboWidth + 5), (I % 25) * 26, ComboWidth, ComboHeight);
            Box->SetParent(Form);
            for (Integer J = 0; J < 5; ++J)
                Box->Items()->Add(u"Choice " + IntToStr(J));
            // Chooses one of the five items, so each box has text to draw.
            Box->SetItemIndex(I % 5);
            Boxes.push_back(Box);
        }
        Form->Show();
        // Runs the pending messages, so the form is shown and laid out before any timing.
        Application->ProcessMessages();
    }
    ~TListsForm() { Form->Free(); }
};

TListsForm* Lists = nullptr;

// Fills R with a grey of the given level. 1.0 is white and 0 is black.
void CairoRect(cairo_t* Cr, const TRect& R, double Grey)
{
    cairo_set_source_rgb(Cr, Grey, Grey, Grey);
    cairo_rectangle(Cr, R.Left, R.Top, R.Width(), R.Height());
    cairo_fill(Cr);
}

// Pango needs UTF-8, so each text is converted on every call, and that counts in the reference's
// time.
void CairoText(cairo_t* Cr, PangoLayout* Layout, Integer X, Integer Y, const String& Text)
{
    const std::string Utf8 = StringToUTF8(Text);
    pango_layout_set_text(Layout, Utf8.c_str(), int(Utf8.size()));
    cairo_set_source_rgb(Cr, 0, 0, 0);
    cairo_move_to(Cr, X, Y);
    pango_cairo_show_layout(Cr, Layout);
}

// What shows of the form: the list's header and rows, the tree's rows
// with their boxes, every combo box's frame, text and button.
double RepaintCairo(cairo_surface_t* Surface)
{
    const auto Start = std::chrono::steady_clock::now();
    cairo_t* Cr = cairo_create(Surface);
    cairo_set_source_rgb(Cr, 0.94, 0.94, 0.94);
    cairo_paint(Cr);
    PangoLayout* Layout = pango_cairo_create_layout(Cr);
    PangoFontDescription* Font = pango_font_description_from_string("DejaVu Sans 8");
    pango_layout_set_font_description(Layout, Font);

    TXListView* List = Lists->List;
    // Row and header heights come from the real controls, so both sides lay out rows at the same
    // places.
    const Integer Header = List->HeaderHeight(), ListRow = List->RowHeight();
    CairoRect(Cr, { 0, 0, 450, FormHeight }, 1.0);
    for (Integer C = 0; C < 3; ++C) {
        // Cells are 139 pixels wide on a 140 pixel pitch, which leaves a one-pixel gap between
        // headers.
        CairoRect(Cr, { C * 140, 0, C * 140 + 139, Header }, 0.9);
        CairoText(Cr, Layout, C * 140 + 6, 3, List->Columns()->Items(C)->Caption());
    }
    // Stops at the form's bottom edge, so only rows that show are drawn, not all 1,000.
    for (Integer I = 0, Y = Header; I < List->Items()->Count() && Y < FormHeight; ++I, Y += ListRow) {
        TListItem* Item = List->Items()->Item(I);
        CairoText(Cr, Layout, 4, Y, Item->Caption());
        CairoText(Cr, Layout, 144, Y, Item->SubItems()->Strings(0));
        CairoText(Cr, Layout, 284, Y, Item->SubItems()->Strings(1));
    }

    TXTreeView* Tree = Lists->Tree;
    const Integer TreeRow = Tree->RowHeight();
    CairoRect(Cr, { 450, 0, 700, FormHeight }, 1.0);
    Integer Y = 0;
    for (TTreeNode* Node = Tree->Items()->GetFirstNode(); Node && Y < FormHeight;
         Node = Node->GetNext(), Y += TreeRow) {
        // Indent per level. A top-level node has Level 0 and gets X = 469, so its check box starts
        // at 453.5. The half pixel puts the one-pixel stroke on whole pixels.
        const Integer X = 450 + 19 * (Node->Level() + 1);
        cairo_set_source_rgb(Cr, 0.5, 0.5, 0.5);
        cairo_rectangle(Cr, X - 15.5, Y + 3.5, 12, 12);
        cairo_stroke(Cr);
        CairoText(Cr, Layout, X + 2, Y, Node->Text());
    }

    for (TXComboBox* Box : Lists->Boxes) {
        // BoundsRect is in the form's coordinates, which match the surface because the form's
        // children start at its origin.
        const TRect R = Box->BoundsRect();
        CairoRect(Cr, R, 0.6);
        CairoRect(Cr, { R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1 }, 1.0);
        // The drop-down button: a 17-pixel strip on the right inside the frame. The filled
        // triangle below sits on it.
        CairoRect(Cr, { R.Right - 18, R.Top + 1, R.Right - 1, R.Bottom - 1 }, 0.9);
        cairo_set_source_rgb(Cr, 0, 0, 0);
        cairo_move_to(Cr, R.Right - 13, R.Top + 10);
        cairo_line_to(Cr, R.Right - 6, R.Top + 10);
        cairo_line_to(Cr, R.Right - 9.5, R.Top + 14);
        cairo_close_path(Cr);
        cairo_fill(Cr);
        // Draws the text of the item chosen by ItemIndex, as the box shows it.
        CairoText(Cr, Layout, R.Left + 4, R.Top + 4, Box->Items()->Strings(Box->ItemIndex()));
    }
    pango_font_description_free(Font);
    g_object_unref(Layout);
    cairo_destroy(Cr);
    // Finishes pending drawing on the surface before the time is taken.
    cairo_surface_flush(Surface);
    return Seconds(Start);
}

double RepaintOurs()
{
    const auto Start = std::chrono::steady_clock::now();
    // RDW_INVALIDATE, RDW_ERASE and RDW_ALLCHILDREN mark the whole form and every child.
    // RDW_UPDATENOW paints them before the call returns, so the measured time covers the paint
    // itself.
    RedrawWindow(Lists->Form->Handle(), nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return Seconds(Start);
}

void BM_ListsFormRepaint(benchmark::State& State)
{
    // An RGB24 surface the size of the form, made once and reused, so its creation isn't timed.
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, FormWidth, FormHeight);
    XBench::TRounds Turns;
    for (auto _ : State)
        State.SetIterationTime(
            Turns
                .Run(
                    Ratios, "lists form repaint / cairo", [] { RepaintOurs(); }, [&] { RepaintCairo(Surface); })
                .Wall);
    cairo_surface_destroy(Surface);
}

}

BENCHMARK(BM_ListViewSort)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_ListsFormRepaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Repetitions(3);

int main(int argc, char** argv)
{
    // The reference's fonts go before the picture layer resets cairo.
    return XBench::RunHeadlessScene(argc, argv, Lists, Ratios, [] { pango_cairo_font_map_set_default(nullptr); });
}
