/*
 * Sorts a list view by a clicked column. Each click moves the order from none to ascending, then
 * descending, then back to none. SortByColumn shows image 0 or 1 in the sort column's header. It
 * then sorts with that column's procedure from SortItems, or by the items' order keys when no
 * order is set. Every procedure gets one sort key: the column sits in its low 16 bits and the
 * direction in its sign. OwnCompare answers the list's OnCompare by the same rules, and two ready
 * comparisons cover captions and sub-item texts.
 */
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "framework/core/XCore.Errors.h"
#include "platform/rtl/StrUtils.h"

X_REGISTER_CLASS(TXListViewSortItem)
X_REGISTER_CLASS(TXListViewSortCollection)
X_REGISTER_CLASS(TXCustomListView)
X_REGISTER_CLASS(TXListView)

X_PUBLISHED(TXCustomListView)
{
    X_PROP(ColumnSort, ColumnSort, SetColumnSort).Default(false);
}

void TXCustomListView::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The collection lives as long as the list; SortByColumn, OwnCompare and ColumnClick read it
    // without a null check.
    FSortItems.reset(New<TXListViewSortCollection>(static_cast<TPersistent*>(this)));
}

void TXCustomListView::BeforeDestruction()
{
    if (FSortItems)
        FSortItems->Clear();
    inherited::BeforeDestruction();
}

void TXCustomListView::SetColumnSort(bool Value)
{
    FColumnSort = Value;
    // Switching the sort clears every header arrow and forgets the column and order, but leaves
    // the items in their present order.
    for (Integer I = 0; I < Columns()->Count(); ++I)
        Columns()->Items(I)->SetImageIndex(-1);
    FSortColumn = 0;
    FSortOrder = lsoNone;
    if (Value && !ComponentState().Contains(csDesigning))
        OnCompare = [this](TObject* Sender, TListItem* Item1, TListItem* Item2, Integer Data, Integer& Compare) {
            OwnCompare(Sender, Item1, Item2, Data, Compare);
        };
}

void TXCustomListView::SetSortOrder(TXListSortOrder Value)
{
    FSortOrder = Value;
    SortByColumn();
}

Integer TXCustomListView::CurrentSortKey() const
{
    // Column 2 descending gives 2 - 65536 = -65534, whose low 16 bits are 2 and whose sign is
    // negative; ascending or no order gives 65538.
    return FSortOrder == lsoDescending ? FSortColumn - 65536 : FSortColumn + 65536;
}

void TXCustomListView::SortByColumn()
{
    for (Integer I = 0; I < Columns()->Count(); ++I) {
        // Only the sort column shows an arrow, and only while an order is set: with column 1
        // descending, column 1 gets image 1 and every other column gets -1.
        const Integer Arrow = I != FSortColumn ? -1
            : FSortOrder == lsoAscending       ? 0
            : FSortOrder == lsoDescending      ? 1
                                               : -1;
        if (Columns()->Items(I)->ImageIndex() != Arrow)
            Columns()->Items(I)->SetImageIndex(Arrow);
    }
    const Integer SortKey = CurrentSortKey();
    if (FSortOrder != lsoNone) {
        // A column outside the collection, or one without a procedure, keeps the items in their
        // present order; the arrow is already shown.
        if (FSortColumn < 0 || FSortColumn >= FSortItems->Count() || !FSortItems->Items(FSortColumn)->Compare)
            return;
        const TXListViewCompare& Compare = FSortItems->Items(FSortColumn)->Compare;
        // A plain routine is called as one: the wrapper's call per compare
        // was most of a sort's time.
        using TRoutine = Integer (*)(TListItem*, TListItem*, Integer);
        // The target matches only when a plain function pointer was assigned straight to Compare;
        // a procedure added through AddSortFunction is a lambda and takes the general path.
        if (const TRoutine* Routine = Compare.target<TRoutine>())
            SortItemsBy([Call = *Routine, SortKey](TListItem* A, TListItem* B) { return Call(A, B, SortKey) < 0; });
        else
            SortItemsBy([&](TListItem* A, TListItem* B) { return Compare(A, B, SortKey) < 0; });
        return;
    }
    // The data order: every item's key is read once, before the sort.
    const Int64 Sign = SortKey < 0 ? -1 : 1;
    // Only the no-order case reaches this line, so SortKey is positive and Sign is 1.
    SortItemsByKey([Sign](TListItem* Item) { return Sign * OrderKeyOf(Item); });
}

Integer TXCustomListView::OrderKeyOf(TListItem* Item)
{
    // Items with no data, and data objects without IXListOrderKey, all share key 0.
    if (!Item || !Item->Data())
        return 0;
    // The list's contract: an item's data is null or an object.
    IPtr<IXListOrderKey> Key = Supports<IXListOrderKey>(static_cast<TObject*>(Item->Data()));
    return Key ? Key->GetOrderKey() : 0;
}

Integer TXCustomListView::DefaultCompare(TListItem* Item1, TListItem* Item2, Integer SortKey)
{
    const Integer A = OrderKeyOf(Item1), B = OrderKeyOf(Item2);
    // Keys 3 and 7 with SortKey -65534 give -1 * -1 = 1, so the item with key 7 comes first.
    return (SortKey < 0 ? -1 : 1) * (A < B ? -1 : A > B ? 1 : 0);
}

void TXCustomListView::OwnCompare(TObject* Sender, TListItem* Item1, TListItem* Item2, Integer Data, Integer& Compare)
{
    if (FSortOrder == lsoNone) {
        Compare = DefaultCompare(Item1, Item2, Data);
        return;
    }
    // With an order set but no usable procedure, Compare keeps the value the caller passed in.
    if (FSortColumn >= 0 && FSortColumn < FSortItems->Count())
        if (const TXListViewCompare& Procedure = FSortItems->Items(FSortColumn)->Compare)
            Compare = Procedure(Item1, Item2, Data);
}

void TXCustomListView::ColumnClick(TListColumn* Column)
{
    // Clicks on columns beyond the sort collection neither change the sort column nor sort; they
    // only reach the inherited handling.
    if (FColumnSort && Column && Column->Index() < FSortItems->Count()) {
        FSortColumn = Column->Index();
        // The sort runs user compare procedures, which may free the list; after that, the
        // inherited click handling must not run.
        TLifeWatch Watch(FLife);
        SetSortOrder(TXListSortOrder((FSortOrder + 1) % 3));
        if (Watch.Freed())
            return;
    }
    inherited::ColumnClick(Column);
}

TListItem* TXCustomListView::AddItem(const String& Caption)
{
    TListItem* Item = Items()->Add();
    Item->SetCaption(Caption);
    return Item;
}

void TXCustomListView::SetChecks(Integer GroupID, bool All, bool Checked)
{
    // A handler of a check change may free the list.
    TLifeWatch Watch(FLife);
    // With All set, GroupID is ignored, so the -1 passed by CheckAll and UncheckAll matches no
    // group by itself.
    for (Integer I = 0; I < Items()->Count(); ++I) {
        TListItem* Item = Items()->Item(I);
        if (All || Item->GroupID() == GroupID)
            Item->SetChecked(Checked);
        if (Watch.Freed())
            return;
    }
}

void TXCustomListView::SetSortColumn(Integer Column)
{
    FSortColumn = Column;
    SortByColumn();
}

void TXCustomListView::AddSortFunction(TXListViewCompare Compare)
{
    // The wrapper is stored even for an empty Compare, so the column counts as sortable. Every
    // pair then compares equal, and the stable sort keeps the items in order.
    FSortItems->Add()->Compare = [Compare = std::move(Compare)](TListItem* A, TListItem* B, Integer SortKey) {
        Integer Answer = 0;
        if (Compare)
            XGuarded(xecUnspecified, false, [&] { Answer = Compare(A, B, SortKey); });
        return Answer;
    };
}

namespace {

Integer Direction(Integer SortKey)
{
    return SortKey < 0 ? -1 : 1;
}

String SubItemText(TListItem* Item, Integer Index)
{
    // An index out of range, including -1 for column 0, gives an empty text instead of raising.
    return Index >= 0 && Index < Item->SubItems()->Count() ? Item->SubItems()->Strings(Index) : String();
}

}

Integer TXCustomListView::CompareCaptions(TListItem* Item1, TListItem* Item2, Integer SortKey)
{
    return CompareText(Item1->Caption(), Item2->Caption()) * Direction(SortKey);
}

Integer TXCustomListView::CompareSubItems(TListItem* Item1, TListItem* Item2, Integer SortKey)
{
    // Column 0 is the caption, so column 2 reads sub-item 1. The & 0xFFFF also strips the
    // direction from a negative key, as -65534 gives 2.
    const Integer Column = SortKey & 0xFFFF;
    return CompareText(SubItemText(Item1, Column - 1), SubItemText(Item2, Column - 1)) * Direction(SortKey);
}
