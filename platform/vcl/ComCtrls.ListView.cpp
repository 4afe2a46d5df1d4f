/*
 * Keeps a list view's items, columns and groups, lays the items out and paints them in a report or
 * an icon view. Items sit in the TListItems vector in list order. Columns and groups are
 * collections that call back into the list when they change. For the icon views, Arrange builds
 * FArranged (the items in group order) and FLines (group header lines and lines of cells). This
 * layout is cached under a key of client size, cell size and view style, and items appended at the
 * end are placed into it one at a time. Selection, focus, scrolling, mouse and keys all read that
 * layout. Handlers that might free the list are guarded with TLifeWatch.
 */
#include "platform/gdi/Colors.h"
#include "platform/rtl/StableSort.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/Themes.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include <algorithm>

X_REGISTER_CLASS(TListColumn)
X_REGISTER_CLASS(TListColumns)
X_REGISTER_CLASS(TListItem)
X_REGISTER_CLASS(TListItems)
X_REGISTER_CLASS(TListGroup)
X_REGISTER_CLASS(TListGroups)
X_REGISTER_CLASS(TCustomListView)
X_REGISTER_CLASS(TListView)

X_MESSAGES(TCustomListView)
{
    // The icon spacing message is handled by LVMSetIconSpacing, which answers with the previous
    // spacing.
    X_MESSAGE(LVM_SETICONSPACING, LVMSetIconSpacing);
}

namespace {

// The icon view's cell when nobody set one: the system's icon spacing.
TSize DefaultIconSpacing()
{
    return { GetSystemMetrics(SM_CXICONSPACING), GetSystemMetrics(SM_CYICONSPACING) };
}

}

// ---- Columns

void TListColumn::Create(TCollection* ACollection)
{
    inherited::Create(ACollection);
}

void TListColumn::SetCaption(const String& Value)
{
    FCaption = Value;
    Changed(false);
}

void TListColumn::SetWidth(Integer Value)
{
    // A negative width is stored as 0, so ColumnsWidth and the column hit test never see a
    // negative span.
    FWidth = std::max(Value, 0);
    Changed(false);
}

void TListColumn::SetImageIndex(Integer Value)
{
    FImageIndex = Value;
    Changed(false);
}

void TListColumn::SetAlignment(TAlignment Value)
{
    FAlignment = Value;
    Changed(false);
}

void TListColumns::Create(TCustomListView* AOwner)
{
    // The owner is kept so that GetOwner and Update can reach the list view; it may be null, and
    // Update checks for that.
    FOwner = AOwner;
    inherited::Create(TListColumn::StaticClass());
}

TPersistent* TListColumns::GetOwner()
{
    return FOwner;
}

// LayoutChanged keeps the icon arrangement valid: columns only affect the report's header, rows
// and scroll ranges.
void TListColumns::Update(TCollectionItem* Item)
{
    // A column's width changes the sideways scroll's range.
    if (FOwner)
        FOwner->LayoutChanged();
}

// ---- Groups

void TListGroup::SetHeader(const String& Value)
{
    FHeader = Value;
    Changed(false);
}

void TListGroup::SetGroupID(Integer Value)
{
    FGroupID = Value;
    Changed(false);
}

void TListGroup::SetCollapsible(bool Value)
{
    FCollapsible = Value;
    Changed(false);
}

void TListGroup::SetCollapsed(bool Value)
{
    FCollapsed = Value;
    Changed(false);
}

void TListGroups::Create(TCustomListView* AOwner)
{
    FOwner = AOwner;
    inherited::Create(TListGroup::StaticClass());
}

TListGroup* TListGroups::FindGroupID(Integer GroupID) const
{
    // A linear search in collection order, so when two groups share an id the first one is
    // returned. ArrangeInto also gives the id to the first group.
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I)->GroupID() == GroupID)
            return Items(I);
    return nullptr;
}

TPersistent* TListGroups::GetOwner()
{
    return FOwner;
}

void TListGroups::Update(TCollectionItem* Item)
{
    // ItemsChanged drops the cached arrangement, because a header, id or folded state changes
    // which lines exist.
    if (FOwner)
        FOwner->ItemsChanged();
}

// ---- Items

void TListItem::Create(TListItems* AOwner)
{
    FOwner = AOwner;
    // The sub-item strings are owned by the item. Any edit to them repaints the list through
    // Changed.
    FSubItems = MakeOwned<TStringList>();
    FSubItems->OnChange = [this](TObject*) { Changed(); };
}

TListItem::~TListItem() = default;

TCustomListView* TListItem::ListView() const
{
    // A detached item has no list, and every caller below checks for null.
    return FOwner ? FOwner->Owner() : nullptr;
}

Integer TListItem::Index() const
{
    // A linear search through the owner's vector; -1 when the item has no owner.
    return FOwner ? FOwner->IndexOf(this) : -1;
}

void TListItem::Changed()
{
    // A caption, image or sub-item takes the room it had: nothing moves.
    if (FOwner)
        FOwner->Owner()->Invalidate();
}

void TListItem::SetCaption(const String& Value)
{
    FCaption = Value;
    Changed();
}

void TListItem::SetImageIndex(Integer Value)
{
    FImageIndex = Value;
    Changed();
}

void TListItem::SetChecked(bool Value)
{
    // An unchanged value returns early, so OnItemChecked fires only on a real change.
    if (FChecked == Value)
        return;
    FChecked = Value;
    TCustomListView* List = ListView();
    if (!List)
        return;
    List->Invalidate();
    // The handler is copied before the call, so the handler itself may reassign OnItemChecked.
    if (const TLVCheckedItemEvent Handler = List->OnItemChecked)
        Handler(List, this);
}

void TListItem::SetGroupID(Integer Value)
{
    if (FGroupID == Value)
        return;
    FGroupID = Value;
    TCustomListView* List = ListView();
    if (!List)
        return;
    // An item not arranged yet goes to its group when it is.
    if (List->AwaitsArrangement(this))
        List->LayoutChanged();
    else
        List->ItemsChanged();
}

bool TListItem::Selected() const
{
    // The list holds a single selected item, so this is true for at most one item.
    return ListView() && ListView()->Selected() == this;
}

void TListItem::SetSelected(bool Value)
{
    // Passing false clears the selection only when this item is the selection; otherwise nothing
    // changes.
    if (TCustomListView* List = ListView()) {
        if (Value)
            List->SetSelected(this);
        else if (List->Selected() == this)
            List->SetSelected(nullptr);
    }
}

bool TListItem::Focused() const
{
    return ListView() && ListView()->ItemFocused() == this;
}

void TListItem::SetFocused(bool Value)
{
    if (TCustomListView* List = ListView())
        List->SetItemFocused(Value ? this : nullptr);
}

void TListItem::MakeVisible()
{
    TCustomListView* List = ListView();
    if (!List)
        return;
    if (List->IconViews()) {
        // Arrange runs first so that FLines and FArranged include this item. LineOf gives -1 for
        // an item in a folded group, and then nothing scrolls.
        List->Arrange();
        const Integer Line = List->LineOf(List->ArrangedIndexOf(this));
        if (Line < 0)
            return;
        // Up to the line, or down until the line's bottom shows.
        // Scrolled up to the first line of a group, its header shows too.
        if (Line < List->FScroll.Position())
            List->FScroll.SetPosition(Line > 0 && List->FLines[size_t(Line - 1)].Count == 0 ? Line - 1 : Line);
        const Integer Height = List->RowsArea().Height();
        const auto& Lines = List->FLines;
        while (List->FScroll.Position() < Line &&
            Lines[size_t(Line)].Top + Lines[size_t(Line)].Height - Lines[size_t(List->FScroll.Position())].Top > Height)
            List->FScroll.SetPosition(List->FScroll.Position() + 1);
        List->Invalidate();
        return;
    }
    // In the report view a row holds one item. With Top 10 and a page of 5, item 17 scrolls to
    // position 13, so it becomes the last visible row.
    const Integer I = Index() / List->ItemsPerRow();
    const Integer Top = List->FScroll.Position(), Page = List->VisibleRowCount();
    if (I < Top)
        List->FScroll.SetPosition(I);
    else if (I >= Top + Page)
        List->FScroll.SetPosition(I - Page + 1);
    List->Invalidate();
}

void TListItem::Delete()
{
    // Deleting through the owner lets the list clear its selection and focus before the item is
    // freed.
    if (FOwner)
        FOwner->Delete(Index());
}

void TListItems::Create(TCustomListView* AOwner)
{
    FOwner = AOwner;
}

TListItems::~TListItems()
{
    // Items are owned by this collection and freed here. ItemGone is not called, which is why the
    // list clears its pointers in BeforeDestruction.
    for (TListItem* I : FItems)
        I->Free();
}

TListItem* TListItems::Item(Integer Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
    return FItems[size_t(Index)];
}

TListItem* TListItems::Insert(Integer Index)
{
    // An out-of-range index is clamped rather than refused: -3 inserts first, and Count() + 5
    // appends.
    Index = std::clamp(Index, 0, Count());
    const bool AtEnd = Index == Count();
    TListItem* Item = New<TListItem>(this);
    FItems.insert(FItems.begin() + Index, Item);
    // An append keeps the cached arrangement, so Arrange places only the new tail. An insert in
    // the middle shifts positions, so the arrangement is rebuilt.
    if (AtEnd)
        FOwner->ItemsAppended();
    else
        FOwner->ItemsChanged();
    return Item;
}

void TListItems::Delete(Integer Index)
{
    // Item() throws on a bad index before anything is erased.
    TListItem* Item = this->Item(Index);
    FItems.erase(FItems.begin() + Index);
    // The list forgets the item (selection, focus) before it is freed, so it never holds a freed
    // pointer.
    FOwner->ItemGone(Item);
    Item->Free();
    FOwner->ItemsChanged();
}

void TListItems::Clear()
{
    // All at once: the list is laid out once, not once per item.
    std::vector<TListItem*> Gone;
    // After the swap FItems is already empty, so anything the list reads during ItemGone or Free
    // sees no items.
    Gone.swap(FItems);
    for (TListItem* Item : Gone)
        FOwner->ItemGone(Item);
    for (TListItem* Item : Gone)
        Item->Free();
    FOwner->ItemsChanged();
}

Integer TListItems::IndexOf(const TListItem* Item) const
{
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : Integer(It - FItems.begin());
}

void TListItems::EndUpdate()
{
    // Only the call that brings the count to zero relays the layout; a call at zero does nothing.
    // Changes made during the update already cleared FArrangeValid through ItemsChanged, so the
    // next Arrange rebuilds.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        FOwner->LayoutChanged();
}

// ---- The list view

void TCustomListView::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The collections are created before anything can reach ItemsChanged or LayoutChanged, which
    // read FItems.
    FColumns.reset(New<TListColumns>(this));
    FItems.reset(New<TListItems>(this));
    FGroups.reset(New<TListGroups>(this));
    FColor = clWindow;
    FTabStop = true;
    FWidth = 250;
    FHeight = 150;
    FControlStyle.Include(csOpaque);
    // The header height is set once from the creation font: one text line plus 8 pixels.
    FHeaderHeight = TextMetrics().LineHeight + 8;
    FIconSpacing = DefaultIconSpacing();
}

void TCustomListView::BeforeDestruction()
{
    // Cleared so that no selected or focused pointer outlives the items freed while members are
    // destroyed.
    FSelected = FFocused = nullptr;
    inherited::BeforeDestruction();
}

TCustomListView::~TCustomListView() = default;

void TCustomListView::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    Params.ExStyle |= WS_EX_CLIENTEDGE;
    // LVS_REPORT comes only from here, which is why SetViewStyle recreates the window.
    Params.Style |= LVS_SHOWSELALWAYS | (FViewStyle == vsReport ? LVS_REPORT : 0);
}

void TCustomListView::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // An image list being destroyed is dropped; the setters registered for this notice.
    if (Operation == opRemove && AComponent == FSmallImages)
        FSmallImages = nullptr;
    if (Operation == opRemove && AComponent == FLargeImages)
        FLargeImages = nullptr;
}

void TCustomListView::SetViewStyle(TViewStyle Value)
{
    if (FViewStyle == Value)
        return;
    FViewStyle = Value;
    // RecreateWnd picks up the report style bit. ItemsChanged is needed because cell size, row
    // height and scroll ranges depend on the view.
    RecreateWnd();
    ItemsChanged();
}

void TCustomListView::SetSmallImages(TCustomImageList* Value)
{
    if (FSmallImages == Value)
        return;
    // Unregisters from the old list before switching, so only the current list will notify this
    // control.
    if (FSmallImages)
        FSmallImages->RemoveFreeNotification(this);
    FSmallImages = Value;
    if (Value)
        Value->FreeNotification(this);
    ItemsChanged();
}

void TCustomListView::SetLargeImages(TCustomImageList* Value)
{
    if (FLargeImages == Value)
        return;
    if (FLargeImages)
        FLargeImages->RemoveFreeNotification(this);
    FLargeImages = Value;
    if (Value)
        Value->FreeNotification(this);
    ItemsChanged();
}

void TCustomListView::LVMSetIconSpacing(TMessage& Message)
{
    const TSize Old = FIconSpacing;
    const TSize Default = DefaultIconSpacing();
    // LParam packs cx in its low word and cy in its high word, each read as a signed 16-bit value;
    // for example 0xFFFF reads as -1.
    const auto Cx = std::int16_t(LOWORD(UINT_PTR(Message.LParam))), Cy = std::int16_t(HIWORD(UINT_PTR(Message.LParam)));
    // -1 (or anything below one pixel) asks for the default.
    FIconSpacing = { Cx > 0 ? Integer(Cx) : Default.cx, Cy > 0 ? Integer(Cy) : Default.cy };
    // Returns the previous spacing packed the same way, low word cx and high word cy.
    Message.Result = MAKELPARAM(Word(Old.cx), Word(Old.cy));
    ItemsChanged();
}

void TCustomListView::SetRowSelect(bool Value)
{
    FRowSelect = Value;
    Invalidate();
}

void TCustomListView::SetGridLines(bool Value)
{
    FGridLines = Value;
    Invalidate();
}

void TCustomListView::SetCheckboxes(bool Value)
{
    // Check boxes widen the small-icon cell and can raise the row height, so the layout is
    // rebuilt.
    FCheckboxes = Value;
    ItemsChanged();
}

void TCustomListView::SetGroupView(bool Value)
{
    if (FGroupView == Value)
        return;
    FGroupView = Value;
    // The lines change completely when headers appear or vanish, so the view returns to the top.
    FScroll.SetPosition(0);
    ItemsChanged();
}

Integer TCustomListView::CheckSize() const
{
    // The themed check box's width is used for both of its sides throughout.
    return StyleServices()->GetElementSize(StyleServices()->GetElementDetails(teCheckBoxUnchecked)).X;
}

const TCustomListView::TTextMetrics& TCustomListView::TextMetrics() const
{
    TTextMetrics& M = FTextMetrics;
    // A cache keyed on font name, height and style; LineHeight 0 means it has not been measured
    // yet.
    if (M.LineHeight > 0 && M.Name == FFont->Name() && M.Height == FFont->Height() && M.Style == FFont->Style())
        return M;
    M.Name = FFont->Name();
    M.Height = FFont->Height();
    M.Style = FFont->Style();
    // "Wg" covers both ascender and descender height; the sixteen letters set the small-icon
    // caption width.
    M.LineHeight = MeasureText(FFont.get(), u"Wg").cy;
    M.CaptionWidth = MeasureText(FFont.get(), u"abcdefghijklmnop").cx;
    return M;
}

Integer TCustomListView::GroupHeaderHeight() const
{
    return TextMetrics().LineHeight + 10;
}

TSize TCustomListView::IconCell() const
{
    if (FViewStyle == vsIcon)
        return FIconSpacing;
    // The small-icon view: the check box, the image and a caption of about
    // sixteen average characters beside it.
    const Integer Image = FSmallImages ? FSmallImages->Width() + 4 : 0;
    const Integer Check = FCheckboxes ? CheckSize() + 4 : 0;
    return { Check + Image + TextMetrics().CaptionWidth + 8, RowHeight() };
}

void TCustomListView::Arrange()
{
    // Arranged again only when the items, the groups or the room changed:
    // scrolling and painting thousands of thumbnails must not redo it, and
    // items added at the end are placed alone.
    const TRect Client = ClientRect();
    const TSize CellNow = IconCell();
    const TArrangeKey Key { Client.Width(), Client.Height(), CellNow.cx, CellNow.cy, FViewStyle };
    if (FArrangeValid && Key == FArrangeKey) {
        // The key is unchanged. Items beyond FArrangedItems were appended since the last
        // arrangement and are placed without rebuilding.
        if (FItems && FArrangedItems < FItems->FItems.size())
            ArrangeAppended();
        return;
    }
    FArrangeValid = true;
    FArrangeKey = Key;
    FArranged.clear();
    FLines.clear();
    FArrangedGroups.clear();
    FGroupOfID.clear();
    // The count is recorded even when nothing is arranged, so AwaitsArrangement and
    // ArrangeAppended start from the present items.
    FArrangedItems = FItems ? FItems->FItems.size() : 0;
    FArrangedWithStrip = false;
    FPerRow = 1;
    // The report view keeps an empty arrangement with one item per row.
    if (!IconViews() || !FItems)
        return;
    // The strip takes its room only when the lines do not fit without it.
    const TRect C = ClientRect();
    const Integer CellWidth = std::max(IconCell().cx, 1);
    // With a width of 400 and cells 135 wide, two items fit per line. If the lines then overflow,
    // the width less the strip's width is tried.
    ArrangeInto(std::max(C.Width() / CellWidth, 1));
    if (FLines.empty() || FLines.back().Top + FLines.back().Height <= C.Height())
        return;
    FArrangedWithStrip = true;
    ArrangeInto(std::max((C.Width() - ScrollStrip().Width()) / CellWidth, 1));
}

void TCustomListView::ArrangeInto(Integer PerRow)
{
    FPerRow = PerRow;
    FArranged.clear();
    FLines.clear();
    FArrangedGroups.clear();
    FGroupOfID.clear();
    const std::vector<TListItem*>& Items = FItems->FItems;
    FArrangedItems = Items.size();
    const TSize Cell = IconCell();
    Integer Top = 0;
    // A header line stores the FGroups index with Count 0. Item lines store Group -1, the first
    // FArranged index and the count. FirstLine is taken after the header, so LineCount covers only
    // item lines.
    auto AddGroup = [&](Integer Group, bool Folded, const std::vector<TListItem*>& Members) {
        TArrangedGroup G;
        G.Group = Group;
        G.Folded = Folded;
        if (Group >= 0) {
            const Integer HeaderHeight = GroupHeaderHeight();
            FLines.push_back({ Group, 0, 0, Top, HeaderHeight });
            Top += HeaderHeight;
        }
        G.FirstItem = Integer(FArranged.size());
        G.ItemCount = Integer(Members.size());
        G.FirstLine = Integer(FLines.size());
        FArranged.insert(FArranged.end(), Members.begin(), Members.end());
        // A folded group keeps its items arranged but shows no line of them.
        if (!Folded)
            for (Integer I = G.FirstItem; I < G.FirstItem + G.ItemCount; I += PerRow) {
                // For example, 5 items at 2 per line give lines at arranged indices 0, 2 and 4,
                // with counts 2, 2 and 1.
                FLines.push_back({ -1, I, std::min(PerRow, G.FirstItem + G.ItemCount - I), Top, Cell.cy });
                Top += Cell.cy;
            }
        G.LineCount = Integer(FLines.size()) - G.FirstLine;
        FArrangedGroups.push_back(G);
    };
    if (!FGroupView) {
        // Without group view, a single headerless group holds every item in list order.
        AddGroup(-1, false, Items);
        return;
    }
    // One pass sorts the items into their groups; a second group of the
    // same id stays empty: its items went to the first.
    std::vector<Integer> Shown;
    // FGroupOfID maps a GroupID to its arranged group's index. A later group repeating an id fails
    // to emplace and gets no arranged group or header.
    for (Integer G = 0; G < FGroups->Count(); ++G)
        if (FGroupOfID.emplace(FGroups->Items(G)->GroupID(), Integer(Shown.size())).second)
            Shown.push_back(G);
    // The extra last bucket takes items whose GroupID matches no group. They end up in a trailing
    // headerless group, which is why ArrangedGroupOf returns the last index for unknown ids.
    std::vector<std::vector<TListItem*>> Members(Shown.size() + 1);
    for (TListItem* Item : Items) {
        auto It = FGroupOfID.find(Item->GroupID());
        Members[It == FGroupOfID.end() ? Shown.size() : size_t(It->second)].push_back(Item);
    }
    for (size_t G = 0; G < Shown.size(); ++G)
        AddGroup(Shown[G], FGroups->Items(Shown[G])->Collapsed(), Members[G]);
    AddGroup(-1, false, Members.back());
}

Integer TCustomListView::ArrangedGroupOf(const TListItem* Item) const
{
    // Without group view the single arranged group holds every item.
    if (!FGroupView)
        return 0;
    auto It = FGroupOfID.find(Item->GroupID());
    return It == FGroupOfID.end() ? Integer(FArrangedGroups.size()) - 1 : It->second;
}

bool TCustomListView::AwaitsArrangement(const TListItem* Item) const
{
    if (!FArrangeValid || !FItems)
        return false;
    const std::vector<TListItem*>& Items = FItems->FItems;
    // Only the tail after the arranged count is searched. The min covers a vector that has shrunk
    // below the recorded count.
    return std::find(Items.begin() + Integer(std::min(FArrangedItems, Items.size())), Items.end(), Item) != Items.end();
}

void TCustomListView::ArrangeAppended()
{
    const std::vector<TListItem*>& Items = FItems->FItems;
    const size_t From = FArrangedItems;
    // The count is recorded first, so report views and empty arrangements also mark the tail as
    // handled.
    FArrangedItems = Items.size();
    if (!IconViews() || FArrangedGroups.empty())
        return;
    for (size_t I = From; I < Items.size(); ++I)
        PlaceAppended(Items[I]);
    // The lines outgrew the room: the strip takes its part, once.
    const TRect C = ClientRect();
    if (FArrangedWithStrip || FLines.empty() || FLines.back().Top + FLines.back().Height <= C.Height())
        return;
    FArrangedWithStrip = true;
    // Rebuilt with fewer columns; FArrangedWithStrip makes this happen at most once per
    // arrangement.
    ArrangeInto(std::max((C.Width() - ScrollStrip().Width()) / std::max(IconCell().cx, 1), 1));
}

void TCustomListView::PlaceAppended(TListItem* Item)
{
    const size_t Index = size_t(ArrangedGroupOf(Item));
    TArrangedGroup& G = FArrangedGroups[Index];
    // The item goes after its group's last member, and every later group's first index moves on by
    // one.
    const Integer At = G.FirstItem + G.ItemCount;
    FArranged.insert(FArranged.begin() + At, Item);
    ++G.ItemCount;
    for (size_t K = Index + 1; K < FArrangedGroups.size(); ++K)
        ++FArrangedGroups[K].FirstItem;
    // The lines below the group's: their items move on by one, and down by
    // a line when the group needs a new one.
    size_t Below = size_t(G.FirstLine + G.LineCount);
    Integer Down = 0;
    if (!G.Folded) {
        // The group's last line has a free cell, so it grows in place and nothing moves down. For
        // example, with 2 per line and a last line holding 1, it becomes 2.
        if (G.LineCount > 0 && FLines[Below - 1].Count < FPerRow)
            ++FLines[Below - 1].Count;
        else {
            const TSize Cell = IconCell();
            // A new line starts under the previous line, which is the group's header when the
            // group has no items yet; the first headerless group starts at 0.
            const Integer Top = Below > 0 ? FLines[Below - 1].Top + FLines[Below - 1].Height : 0;
            FLines.insert(FLines.begin() + Integer(Below), { -1, At, 1, Top, Cell.cy });
            ++G.LineCount;
            ++Below;
            Down = Cell.cy;
            for (size_t K = Index + 1; K < FArrangedGroups.size(); ++K)
                ++FArrangedGroups[K].FirstLine;
        }
    }
    // Header lines (Count 0) keep First at 0. In a folded group the item is arranged but gets no
    // line, while lines below still shift their First.
    for (size_t L = Below; L < FLines.size(); ++L) {
        if (FLines[L].Count > 0)
            ++FLines[L].First;
        FLines[L].Top += Down;
    }
}

Integer TCustomListView::ArrangedIndexOf(const TListItem* Item)
{
    // A linear search; -1 when the item is not arranged.
    auto It = std::find(FArranged.begin(), FArranged.end(), Item);
    return It == FArranged.end() ? -1 : Integer(It - FArranged.begin());
}

Integer TCustomListView::LineOf(Integer Arranged) const
{
    if (Arranged < 0)
        return -1;
    for (const TArrangedGroup& G : FArrangedGroups)
        if (Arranged >= G.FirstItem && Arranged < G.FirstItem + G.ItemCount)
            return G.Folded ? -1 : G.FirstLine + (Arranged - G.FirstItem) / std::max(FPerRow, 1);
    return -1;
}

TRect TCustomListView::ItemCell(Integer Arranged)
{
    const Integer Line = LineOf(Arranged);
    // An empty rect for items above the scroll position or in a folded group (line -1). Lines
    // below the view still get a rect past the bottom.
    if (Line < FScroll.Position() || FScroll.Position() >= Integer(FLines.size()))
        return {};
    const TRect Rows = RowsArea();
    const TIconLine& L = FLines[size_t(Line)];
    const TSize Cell = IconCell();
    // Tops are measured from the first visible line's top, so the view starts at Rows.Top.
    const Integer Top = Rows.Top + L.Top - FLines[size_t(FScroll.Position())].Top;
    const Integer Left = Rows.Left + (Arranged - L.First) * Cell.cx;
    return { Left, Top, Left + Cell.cx, Top + Cell.cy };
}

TRect TCustomListView::CheckBoxRect(const TRect& Cell) const
{
    const Integer S = CheckSize();
    if (FViewStyle == vsIcon) {
        // Beside the picture's lower left corner, inside the cell.
        const Integer ImageW = FLargeImages ? FLargeImages->Width() : 0;
        const Integer ImageH = FLargeImages ? FLargeImages->Height() : S;
        // For example, a cell 75 wide with a 32-pixel image and a 13-pixel box gives Left + 6 and
        // Top + 2 + 19 = Top + 21: the box sits left of the image, aligned with its bottom.
        const Integer Left = std::max(Cell.Left + 2, Cell.Left + (Cell.Width() - ImageW) / 2 - S - 2);
        const Integer Top = Cell.Top + 2 + std::max(ImageH - S, 0);
        return { Left, Top, Left + S, Top + S };
    }
    const Integer Top = Cell.Top + (Cell.Height() - S) / 2;
    return { Cell.Left + 2, Top, Cell.Left + 2 + S, Top + S };
}

Integer TCustomListView::RowHeight() const
{
    if (FViewStyle == vsIcon)
        return FIconSpacing.cy;
    const Integer Check = FCheckboxes ? CheckSize() : 0;
    // For example, line height 15, 16-pixel images and a 13-pixel box give max(17, 16, 13) + 2 =
    // 19.
    return std::max({ TextMetrics().LineHeight + 2, FSmallImages ? FSmallImages->Height() : 0, Check }) + 2;
}

TRect TCustomListView::RowsArea()
{
    const TRect C = ClientRect();
    const Integer Right = FScroll.Needed() ? ScrollStrip().Left : C.Right;
    const Integer Bottom = HorzScrollNeeded() ? HorzScrollStrip().Top : C.Bottom;
    // The bottom is kept at or below the top, so a tiny client gives an empty area, not an
    // inverted one.
    return { C.Left, C.Top + HeaderBand(), Right, std::max(Bottom, C.Top + HeaderBand()) };
}

// Under the rows, beside the upright strip.
TRect TCustomListView::HorzScrollStrip()
{
    const TRect C = ClientRect();
    const Integer Right = FScroll.Needed() ? ScrollStrip().Left : C.Right;
    // The strip is the system scroll bar height and stops where the upright strip begins.
    return { C.Left, C.Bottom - GetSystemMetrics(SM_CYHSCROLL), Right, C.Bottom };
}

Integer TCustomListView::ColumnsWidth() const
{
    Integer Width = 0;
    for (Integer I = 0; I < FColumns->Count(); ++I)
        Width += FColumns->Items(I)->Width();
    return Width;
}

Integer TCustomListView::ReportRowsFit(bool WithHorzStrip)
{
    const TRect C = ClientRect();
    const Integer Strip = WithHorzStrip ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    // At least one row. For example, a height of 150 with a 23-pixel header and 19-pixel rows fits
    // 127 / 19 = 6.
    return std::max((C.Height() - HeaderBand() - Strip) / RowHeight(), 1);
}

Integer TCustomListView::VisibleRowCount()
{
    const TRect C = ClientRect();
    if (IconViews()) {
        // The lines that fit when the last one shows at the bottom: the
        // scroll range then ends with the last line in view.
        Arrange();
        Integer Fit = 0;
        for (size_t L = FLines.size(); L > 0; --L, ++Fit)
            if (FLines.back().Top + FLines.back().Height - FLines[L - 1].Top > C.Height())
                break;
        return std::max(Fit, 1);
    }
    return ReportRowsFit(HorzScrollNeeded());
}

Integer TCustomListView::ItemsPerRow()
{
    if (!IconViews())
        return 1;
    Arrange();
    return FPerRow;
}

Integer TCustomListView::RowCount()
{
    if (IconViews()) {
        Arrange();
        return Integer(FLines.size());
    }
    const Integer Count = FItems ? FItems->Count() : 0;
    const Integer PerRow = ItemsPerRow();
    // Rounds up; in the report view PerRow is 1, so this is the item count.
    return (Count + PerRow - 1) / PerRow;
}

void TCustomListView::UpdateScrollRange()
{
    if (FViewStyle != vsReport) {
        // Icon views never scroll sideways; the upright range is in lines.
        FHScroll.SetRange(0, 0);
        FScroll.SetRange(RowCount(), VisibleRowCount());
        return;
    }
    // Each strip takes room from the other's page: settled in two rounds.
    const Integer Width = ClientRect().Width(), Columns = ColumnsWidth(), Rows = RowCount();
    const Integer Upright = GetSystemMetrics(SM_CXVSCROLL);
    // For example, a width of 300, columns of 290 and a 17-pixel upright strip: when the rows
    // overflow, 290 > 283 needs the sideways strip, which in turn shortens the page of rows.
    bool Sideways = Columns > Width;
    bool Up = Rows > ReportRowsFit(Sideways);
    Sideways = Columns > Width - (Up ? Upright : 0);
    Up = Rows > ReportRowsFit(Sideways);
    FHScroll.SetRange(Columns, std::max(Width - (Up ? Upright : 0), 0));
    // An arrow key or a strip arrow moves the sideways scroll by one row height in pixels.
    FHScroll.SetLineStep(std::max(RowHeight(), 1));
    FScroll.SetRange(Rows, ReportRowsFit(Sideways));
}

void TCustomListView::ItemsChanged()
{
    // A full rebuild. ItemsAppended below keeps the arrangement so that Arrange places only the
    // tail.
    FArrangeValid = false;
    LayoutChanged();
}

void TCustomListView::ItemsAppended()
{
    LayoutChanged();
}

void TCustomListView::LayoutChanged()
{
    // Skipped while an update is open; EndUpdate relays the layout when the count returns to zero.
    if (FItems && FItems->FUpdateCount > 0)
        return;
    UpdateScrollRange();
    Invalidate();
}

void TCustomListView::Resize()
{
    // The arrangement key includes the client size, so the next Arrange rebuilds after a resize.
    UpdateScrollRange();
    inherited::Resize();
}

void TCustomListView::ItemGone(TListItem* Item)
{
    // Called before the item is freed, so neither pointer dangles.
    if (FSelected == Item)
        FSelected = nullptr;
    if (FFocused == Item)
        FFocused = nullptr;
}

void TCustomListView::SetSelected(TListItem* Item)
{
    if (FSelected == Item)
        return;
    TListItem* Old = FSelected;
    FSelected = Item;
    // Selecting also moves the focus; clearing the selection leaves the focus where it was.
    if (Item)
        FFocused = Item;
    Invalidate();
    TLifeWatch Watch(FLife);
    // The old item's deselection fires first. If a handler frees the list, nothing more runs.
    if (Old && OnSelectItem) {
        const TLVSelectItemEvent Handler = OnSelectItem;
        Handler(this, Old, false);
        if (Watch.Freed())
            return;
    }
    // The new item's event fires only if no handler has changed the selection since.
    if (Item && OnSelectItem && FSelected == Item) {
        const TLVSelectItemEvent Handler = OnSelectItem;
        Handler(this, Item, true);
        if (Watch.Freed())
            return;
    }
    // OnChange fires last, including when the selection was cleared.
    Change(Item);
}

void TCustomListView::SetItemFocused(TListItem* Item)
{
    FFocused = Item;
    Invalidate();
}

void TCustomListView::SetItemIndex(Integer Value)
{
    // An out-of-range index clears the selection instead of throwing.
    SetSelected(Value >= 0 && Value < FItems->Count() ? FItems->Item(Value) : nullptr);
}

void TCustomListView::Change(TListItem* Item)
{
    Fire(OnChange);
}

Integer TCustomListView::LineAt(Integer Y)
{
    const TRect Rows = RowsArea();
    Arrange();
    const Integer Position = FScroll.Position();
    if (Y < Rows.Top || Y >= Rows.Bottom || Position >= Integer(FLines.size()))
        return -1;
    // Converts Y into line coordinates. With Rows.Top 0 and the first visible line at top 200, Y
    // 50 is at 250 and falls in the line spanning it.
    const Integer At = Y - Rows.Top + FLines[size_t(Position)].Top;
    for (size_t L = size_t(Position); L < FLines.size(); ++L)
        if (At >= FLines[L].Top && At < FLines[L].Top + FLines[L].Height)
            return Integer(L);
    return -1;
}

TListItem* TCustomListView::GetItemAt(Integer X, Integer Y)
{
    const TRect Rows = RowsArea();
    if (X < Rows.Left || X >= Rows.Right || Y < Rows.Top || Y >= Rows.Bottom)
        return nullptr;
    if (IconViews()) {
        const Integer Line = LineAt(Y);
        if (Line < 0 || FLines[size_t(Line)].Count == 0)
            return nullptr;
        const Integer Column = (X - Rows.Left) / std::max(IconCell().cx, 1);
        // A click right of a short line's last cell hits nothing.
        return Column < FLines[size_t(Line)].Count ? FArranged[size_t(FLines[size_t(Line)].First + Column)] : nullptr;
    }
    const Integer Row = FScroll.Position() + (Y - Rows.Top) / RowHeight();
    Integer Column = 0;
    if (FViewStyle == vsIcon) {
        Column = (X - Rows.Left) / FIconSpacing.cx;
        if (Column >= ItemsPerRow())
            return nullptr;
    }
    // Row times per-row is computed in 64 bits before it is compared with the count.
    const Int64 Index = Int64(Row) * ItemsPerRow() + Column;
    return Index < FItems->Count() ? FItems->Item(Integer(Index)) : nullptr;
}

TListItem* TCustomListView::TopItem()
{
    if (IconViews()) {
        Arrange();
        // Header lines are skipped, so the top item is the first cell at or below the scroll
        // position.
        for (size_t L = size_t(FScroll.Position()); L < FLines.size(); ++L)
            if (FLines[L].Count > 0)
                return FArranged[size_t(FLines[L].First)];
        return nullptr;
    }
    const Int64 First = Int64(FScroll.Position()) * ItemsPerRow();
    return First < FItems->Count() ? FItems->Item(Integer(First)) : nullptr;
}

void TCustomListView::Scroll(Integer Dx, Integer Dy)
{
    // Dy is in pixels and is cut to whole rows: 45 with 19-pixel rows moves 2 rows, while 10 moves
    // none.
    if (FScroll.SetPosition(FScroll.Position() + Dy / RowHeight()))
        Invalidate();
}

TListColumn* TCustomListView::ColumnAt(Integer X)
{
    // Column edges start left of zero by the sideways scroll, as in Paint.
    Integer Left = -HorzScrollPosition();
    for (Integer I = 0; I < FColumns->Count(); ++I) {
        TListColumn* C = FColumns->Items(I);
        if (X >= Left && X < Left + C->Width())
            return C;
        Left += C->Width();
    }
    return nullptr;
}

bool TCustomListView::CustomSort(TLVCompare SortProc, LPARAM SortData)
{
    // SortProc takes precedence, then OnCompare, then a case-insensitive caption compare. Item
    // pointers are passed as LPARAM, and a result below zero means Left goes first.
    SortItemsBy([&](TListItem* Left, TListItem* Right) {
        Integer Result = 0;
        if (SortProc)
            Result = SortProc(reinterpret_cast<LPARAM>(Left), reinterpret_cast<LPARAM>(Right), SortData);
        else if (OnCompare)
            OnCompare(this, Left, Right, Integer(SortData), Result);
        else
            Result = AnsiCompareText(Left->Caption(), Right->Caption());
        return Result < 0;
    });
    return true;
}

const std::vector<TListItem*>& TCustomListView::ItemOrder() const
{
    return FItems->FItems;
}

void TCustomListView::SetItemOrder(std::vector<TListItem*> Order)
{
    // Only a new order of the same items: anything else is refused.
    if (Order.size() != FItems->FItems.size())
        return;
    // ItemsChanged rebuilds the arrangement because FArranged follows list order.
    FItems->FItems = std::move(Order);
    // The icon views arrange anew in the sorted order.
    ItemsChanged();
}

void TCustomListView::PutSortedOrder(TSortStorage& Storage)
{
    // Only a new order of the same items, as SetItemOrder.
    const bool Same = Storage.Items.size() == FItems->FItems.size();
    // After the swap the storage holds the previous vector, which FSortStorage keeps. When the
    // sizes differ the order is left unapplied, but the storage is still kept.
    if (Same)
        FItems->FItems.swap(Storage.Items);
    FSortStorage = std::move(Storage);
    if (Same)
        ItemsChanged();
}

void TCustomListView::ColumnClick(TListColumn* Column)
{
    // The handler is copied before the call, as for OnItemChecked.
    if (const TLVColumnClickEvent Handler = OnColumnClick)
        Handler(this, Column);
}

void TCustomListView::PaintCheckBox(TCanvas* C, TListItem* Item, const TRect& Box)
{
    TCustomStyleServices* Style = StyleServices();
    Style->DrawElement(C, Style->GetElementDetails(Item->Checked() ? teCheckBoxChecked : teCheckBoxUnchecked), Box);
}

void TCustomListView::PaintIconItem(TCanvas* C, TListItem* Item, const TRect& Box)
{
    const TSize Cell = FIconSpacing;
    const Integer ImageW = FLargeImages ? FLargeImages->Width() : 0;
    const Integer ImageH = FLargeImages ? FLargeImages->Height() : 0;
    const bool Sel = Item == FSelected;
    // The highlight colour is used only while the list has focus; otherwise the selection shows in
    // the button face colour.
    const TColor Mark = Focused() ? clHighlight : clBtnFace;
    if (FLargeImages && Item->ImageIndex() >= 0) {
        // The image is centred in the icon spacing's width, 2 pixels below the cell top.
        const TPoint At { Box.Left + (Cell.cx - ImageW) / 2, Box.Top + 2 };
        // A selected picture stands on the selection colour: an item
        // without a caption shows its selection there alone.
        if (Sel) {
            C->Brush()->SetColor(Mark);
            C->FillRect({ At.X - 2, At.Y - 2, At.X + ImageW + 2, At.Y + ImageH + 2 });
        }
        FLargeImages->Draw(C, At.X, At.Y, Item->ImageIndex(), FEnabled);
    }
    if (FCheckboxes)
        PaintCheckBox(C, Item, CheckBoxRect(Box));
    if (Item->Caption().empty())
        return;
    // The caption under the image, broken into lines within the cell.
    TRect Text { Box.Left + 2, Box.Top + ImageH + 4, Box.Right - 2, Box.Bottom };
    TRect Measured = Text;
    C->SetFont(FFont.get());
    // DT_CALCRECT only measures: Measured gets the wrapped text's size and nothing is drawn.
    C->DrawText(Item->Caption(), Measured, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    const Integer W = std::min(Measured.Width(), Text.Width());
    // The fill is centred on the text, 1 pixel wider each side and clipped to the cell. For
    // example, text 71 wide measuring 40 starts 15 - 1 pixels in.
    const TRect Label { Text.Left + (Text.Width() - W) / 2 - 1, Text.Top, Text.Left + (Text.Width() + W) / 2 + 1,
        std::min(Text.Top + Measured.Height(), Text.Bottom) };
    if (Sel) {
        C->Brush()->SetColor(Mark);
        C->FillRect(Label);
    }
    // A clear brush keeps the selection fill behind the text; the solid style is restored
    // afterwards for later fills.
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetColor(Sel && Focused() ? clHighlightText : FEnabled ? clWindowText : clGrayText);
    C->DrawText(Item->Caption(), Text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
    C->Brush()->SetStyle(bsSolid);
}

void TCustomListView::PaintSmallIconItem(TCanvas* C, TListItem* Item, const TRect& Box)
{
    Integer Left = Box.Left + 2;
    if (FCheckboxes) {
        const TRect Check = CheckBoxRect(Box);
        PaintCheckBox(C, Item, Check);
        Left = Check.Right + 4;
    }
    if (FSmallImages) {
        if (Item->ImageIndex() >= 0)
            FSmallImages->Draw(C, Left, Box.Top + (Box.Height() - FSmallImages->Height()) / 2, Item->ImageIndex(),
                FEnabled);
        // The image's room is kept even for an item without an image, so captions line up.
        Left += FSmallImages->Width() + 4;
    }
    const bool Sel = Item == FSelected;
    const TRect Text { Left, Box.Top + 1, Box.Right - 2, Box.Bottom - 1 };
    if (Sel) {
        // The fill covers the caption plus 6 pixels, clipped to the cell.
        const Integer W = std::min(MeasureText(FFont.get(), Item->Caption()).cx + 6, Text.Width());
        C->Brush()->SetColor(Focused() ? clHighlight : clBtnFace);
        C->FillRect({ Text.Left, Text.Top, Text.Left + W, Text.Bottom });
    }
    C->SetFont(FFont.get());
    DrawControlText(C, Item->Caption(), { Text.Left + 2, Text.Top, Text.Right, Text.Bottom },
        Sel && Focused() ? clHighlightText
            : FEnabled   ? clWindowText
                         : clGrayText);
}

void TCustomListView::PaintGroupHeader(TCanvas* C, TListGroup* Group, const TRect& Box)
{
    TCustomStyleServices* Style = StyleServices();
    Integer Left = Box.Left + 4;
    // A collapsible group shows whether it is folded.
    if (Group->Collapsible()) {
        const auto Glyph = Style->GetElementDetails(Group->Collapsed() ? teTreeViewGlyphClosed : teTreeViewGlyphOpened);
        const TPoint Size = Style->GetElementSize(Glyph);
        const Integer Top = Box.Top + (Box.Height() - Size.Y) / 2;
        Style->DrawElement(C, Glyph, { Left, Top, Left + Size.X, Top + Size.Y });
        Left += Size.X + 6;
    }
    C->SetFont(FFont.get());
    C->Font()->SetStyle(StyleBit(fsBold));
    // Measured in bold, so the rule starts after the bold caption.
    const Integer TextWidth = MeasureText(C->Font(), Group->Header()).cx;
    DrawControlText(C, Group->Header(), { Left, Box.Top, Box.Right - 4, Box.Bottom },
        FEnabled ? clHotLight : clGrayText);
    // Back to plain, so the items painted next are not bold.
    C->Font()->SetStyle({});
    // The rule from the caption to the right edge.
    const Integer RuleLeft = Left + TextWidth + 8;
    if (RuleLeft < Box.Right - 4) {
        const Integer Y = Box.Top + Box.Height() / 2;
        C->Brush()->SetColor(clBtnFace);
        C->FillRect({ RuleLeft, Y, Box.Right - 4, Y + 1 });
    }
}

void TCustomListView::PaintIcons(TCanvas* C, const TRect& Rows)
{
    Arrange();
    const Integer Position = FScroll.Position();
    if (Position >= Integer(FLines.size()))
        return;
    const TSize Cell = IconCell();
    // Lines are drawn relative to the first visible line's top.
    const Integer Origin = FLines[size_t(Position)].Top;
    // The focus frame is drawn only while the control has focus.
    TListItem* Current = Focused() ? CurrentItem() : nullptr;
    for (size_t L = size_t(Position); L < FLines.size(); ++L) {
        const TIconLine& Line = FLines[L];
        const Integer Top = Rows.Top + Line.Top - Origin;
        // Lines are in top order, so the first one below the area ends the loop.
        if (Top >= Rows.Bottom)
            break;
        if (Line.Count == 0) {
            // Line.Group is an index into FGroups, not a GroupID.
            PaintGroupHeader(C, FGroups->Items(Line.Group), { Rows.Left, Top, Rows.Right, Top + Line.Height });
            continue;
        }
        for (Integer I = 0; I < Line.Count; ++I) {
            const TRect Box { Rows.Left + I * Cell.cx, Top, Rows.Left + (I + 1) * Cell.cx, Top + Cell.cy };
            TListItem* Item = FArranged[size_t(Line.First + I)];
            if (FViewStyle == vsIcon)
                PaintIconItem(C, Item, Box);
            else
                PaintSmallIconItem(C, Item, Box);
            if (Item == Current)
                DrawFocusFrame(C, { Box.Left + 1, Box.Top + 1, Box.Right - 1, Box.Bottom - 1 });
        }
    }
}

void TCustomListView::Paint()
{
    TCanvas* C = Canvas();
    const TRect Client = ClientRect();
    if (IconViews()) {
        const TRect Rows = RowsArea();
        C->Brush()->SetColor(FColor);
        // The whole client is filled, strip area included, before cells and the strip are drawn.
        C->FillRect(Client);
        PaintIcons(C, Rows);
        if (FScroll.Needed())
            FScroll.Paint(C, ScrollStrip());
        return;
    }
    TCustomStyleServices* Style = StyleServices();
    // The header reaches the upright strip when there is one.
    const Integer StripLeft = FScroll.Needed() ? ScrollStrip().Left : Client.Right;
    // The header: one themed item per column, its image, its caption;
    // header and rows moved left by the sideways scroll.
    const Integer Shift = HorzScrollPosition();
    Integer X = -Shift;
    const Integer Row = RowHeight();
    for (Integer I = 0; I < FColumns->Count(); ++I) {
        TListColumn* Col = FColumns->Items(I);
        const TRect Item { X, 0, X + Col->Width(), FHeaderHeight };
        Style->DrawElement(C, Style->GetElementDetails(teHeaderItem), Item);
        Integer TextLeft = X + 6;
        if (FSmallImages && Col->ImageIndex() >= 0) {
            FSmallImages->Draw(C, X + 4, (FHeaderHeight - FSmallImages->Height()) / 2, Col->ImageIndex());
            TextLeft += FSmallImages->Width() + 2;
        }
        DrawControlText(C, Col->Caption(), { TextLeft, 0, Item.Right - 4, FHeaderHeight }, clBtnText);
        X += Col->Width();
    }
    // A blank header item fills the space right of the last column.
    if (X < StripLeft)
        Style->DrawElement(C, Style->GetElementDetails(teHeaderItem), { X, 0, StripLeft, FHeaderHeight });

    // The rows from the first one scrolled to.
    const TRect Rows = RowsArea();
    C->Brush()->SetColor(FColor);
    C->FillRect(Rows);
    Integer Y = Rows.Top;
    TListItem* Current = Focused() ? CurrentItem() : nullptr;
    // One item per row, starting at the scroll position.
    for (Integer I = FScroll.Position(); I < FItems->Count() && Y < Rows.Bottom; ++I, Y += Row) {
        TListItem* Item = FItems->Item(I);
        const bool Sel = Item == FSelected;
        // X is now the last column's right edge. With columns 100 and 150 and a shift of 30, row
        // select reaches 220; otherwise the fill ends at 70.
        const Integer Right = FRowSelect
            ? std::min(X, Rows.Right)
            : std::min(FColumns->Count() ? FColumns->Items(0)->Width() - Shift : Rows.Right, Rows.Right);
        if (Sel) {
            C->Brush()->SetColor(Focused() ? clHighlight : clBtnFace);
            C->FillRect({ Rows.Left, Y, std::max(Right, Rows.Left), Y + Row });
        }
        Integer Left = -Shift;
        // At least one pass, so the caption shows across the full width when there are no columns.
        for (Integer Col = 0; Col < std::max(FColumns->Count(), 1); ++Col) {
            const Integer Width = FColumns->Count() ? FColumns->Items(Col)->Width() : Rows.Width();
            Integer TextLeft = Left + 4;
            Integer ImageLeft = Left + 2;
            if (Col == 0 && FCheckboxes) {
                const TRect Check = CheckBoxRect({ Left, Y, Left + Width, Y + Row });
                PaintCheckBox(C, Item, Check);
                ImageLeft = Check.Right + 2;
                TextLeft = ImageLeft + 2;
            }
            if (Col == 0 && FSmallImages && Item->ImageIndex() >= 0) {
                FSmallImages->Draw(C, ImageLeft, Y + (Row - FSmallImages->Height()) / 2, Item->ImageIndex(), FEnabled);
                TextLeft = ImageLeft + 2 + FSmallImages->Width();
            }
            // Column 0 shows the caption, column k sub-item k - 1, and a missing sub-item shows
            // empty.
            const String Text = Col == 0              ? Item->Caption()
                : Col - 1 < Item->SubItems()->Count() ? Item->SubItems()->Strings(Col - 1)
                                                      : String();
            DrawControlText(C, Text, { TextLeft, Y, Left + Width - 2, Y + Row },
                Sel && Focused() ? clHighlightText
                    : FEnabled   ? clWindowText
                                 : clGrayText);
            Left += Width;
        }
        if (FGridLines) {
            C->Brush()->SetColor(clBtnFace);
            C->FillRect({ Rows.Left, Y + Row - 1, Rows.Right, Y + Row });
        }
        if (Item == Current)
            DrawFocusFrame(C, { Rows.Left, Y, std::max(Right, Rows.Left + 1), Y + Row });
    }
    if (FGridLines) {
        C->Brush()->SetColor(clBtnFace);
        // A one-pixel line at each column's right edge, shifted with the header.
        for (Integer I = 0, Left = -Shift; I < FColumns->Count(); ++I) {
            Left += FColumns->Items(I)->Width();
            C->FillRect({ Left - 1, Rows.Top, Left, Rows.Bottom });
        }
    }
    if (FScroll.Needed())
        FScroll.Paint(C, ScrollStrip());
    if (HorzScrollNeeded())
        FHScroll.Paint(C, HorzScrollStrip());
}

void TCustomListView::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    // The watch stops the strip handling if an inherited handler freed the control.
    TLifeWatch Watch(FLife);
    inherited::MouseMove(Shift, X, Y);
    if (!Watch.Freed() && HorzScrollNeeded() && FHScroll.MouseMove({ X, Y }, HorzScrollStrip()))
        Invalidate();
}

void TCustomListView::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    // The sideways strip drops any drag before the inherited handler runs.
    FHScroll.MouseUp();
    inherited::MouseUp(Button, Shift, X, Y);
}

void TCustomListView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    inherited::MouseDown(Button, Shift, X, Y);
    // A press that StripMouseDown takes ends here.
    if (Watch.Freed() || StripMouseDown(X, Y))
        return;
    // Presses below the sideways strip's top, left of its right end, go to that strip.
    if (const TRect Strip = HorzScrollStrip(); HorzScrollNeeded() && Y >= Strip.Top && X < Strip.Right) {
        if (FHScroll.MouseDown({ X, Y }, HorzScrollStrip()))
            Invalidate();
        return;
    }
    if (Y < HeaderBand()) {
        // A column click is reported only for the left button, and only when FColumnClick is set.
        if (TListColumn* Column = ColumnAt(X); Column && FColumnClick && Button == mbLeft)
            ColumnClick(Column);
        return;
    }
    if (IconViews()) {
        const Integer Line = LineAt(Y);
        // A header line has Count 0.
        if (Line >= 0 && FLines[size_t(Line)].Count == 0) {
            // A press on a group's header folds or unfolds it.
            TListGroup* Group = FGroups->Items(FLines[size_t(Line)].Group);
            if (Button == mbLeft && Group->Collapsible())
                Group->SetCollapsed(!Group->Collapsed());
            return;
        }
    }
    TListItem* Item = GetItemAt(X, Y);
    if (!Item)
        return;
    if (FCheckboxes && Button == mbLeft && CheckBoxHit(Item, X, Y)) {
        Item->SetChecked(!Item->Checked());
        // OnItemChecked may free the list or delete the item; either case stops the press before
        // selecting.
        if (Watch.Freed() || FItems->IndexOf(Item) < 0)
            return;
    }
    SetSelected(Item);
}

bool TCustomListView::CheckBoxHit(TListItem* Item, Integer X, Integer Y)
{
    TRect Cell;
    if (IconViews())
        Cell = ItemCell(ArrangedIndexOf(Item));
    else {
        const TRect Rows = RowsArea();
        // In the report view the box lies in the first column, shifted by the sideways scroll like
        // the row.
        const Integer Top = Rows.Top + (Item->Index() - FScroll.Position()) * RowHeight();
        const Integer Left = Rows.Left - HorzScrollPosition();
        Cell = { Left, Top, Left + (FColumns->Count() ? FColumns->Items(0)->Width() : Rows.Width()),
            Top + RowHeight() };
    }
    const TRect Box = CheckBoxRect(Cell);
    return X >= Box.Left && X < Box.Right && Y >= Box.Top && Y < Box.Bottom;
}

void TCustomListView::KeyDown(Word& Key, TShiftState Shift)
{
    TLifeWatch Watch(FLife);
    inherited::KeyDown(Key, Shift);
    // Key 0 means the inherited handler already used the key.
    if (Watch.Freed() || Key == 0)
        return;
    // A report wider than the list scrolls sideways by a step, as its
    // strip's arrows do; the selection stays.
    if ((Key == VK_LEFT || Key == VK_RIGHT) && HorzScrollNeeded()) {
        const Integer Step = Key == VK_LEFT ? -FHScroll.LineStep() : FHScroll.LineStep();
        Key = 0;
        if (FHScroll.SetPosition(FHScroll.Position() + Step))
            Invalidate();
        return;
    }
    // With no items only the sideways scroll keys apply.
    if (FItems->Count() == 0)
        return;
    if (Key == VK_SPACE) {
        if (TListItem* Item = CurrentItem(); FCheckboxes && Item) {
            Key = 0;
            Item->SetChecked(!Item->Checked());
        }
        return;
    }
    if (IconViews()) {
        IconKeyDown(Key);
        return;
    }
    // The items are not empty here, so CurrentItem returns an item.
    const Integer Current = CurrentItem()->Index();
    // A row holds one item, or in the icon view a row of cells.
    const Integer PerRow = ItemsPerRow();
    // A page is measured in items: visible rows times items per row.
    const Integer Page = VisibleRowCount() * PerRow;
    Integer Next;
    switch (Key) {
    case VK_UP: Next = Current - PerRow; break;
    case VK_DOWN: Next = Current + PerRow; break;
    case VK_LEFT:
        if (FViewStyle != vsIcon)
            return;
        Next = Current - 1;
        break;
    case VK_RIGHT:
        if (FViewStyle != vsIcon)
            return;
        Next = Current + 1;
        break;
    case VK_PRIOR: Next = Current - Page; break;
    case VK_NEXT: Next = Current + Page; break;
    case VK_HOME: Next = 0; break;
    case VK_END: Next = FItems->Count() - 1; break;
    default: return;
    }
    Key = 0;
    // For example, from item 3 a page of 6 upward reaches -3, which is clamped to 0.
    Next = std::clamp(Next, 0, FItems->Count() - 1);
    TListItem* Item = FItems->Item(Next);
    SetSelected(Item);
    // Scrolled into view only if the list survived the selection events and the item still exists.
    if (!Watch.Freed() && FItems->IndexOf(Item) >= 0)
        Item->MakeVisible();
}

TListItem* TCustomListView::CurrentItem()
{
    // The focused item, else the selected one, else the first item; in icon views that is the
    // first cell of the first item line.
    if (FFocused)
        return FFocused;
    if (FSelected)
        return FSelected;
    if (!IconViews())
        return FItems->Count() > 0 ? FItems->Item(0) : nullptr;
    Arrange();
    for (const TIconLine& Line : FLines)
        if (Line.Count > 0)
            return FArranged[size_t(Line.First)];
    return nullptr;
}

void TCustomListView::IconKeyDown(Word& Key)
{
    TLifeWatch Watch(FLife);
    Arrange();
    // The lines of items; a folded group has none.
    std::vector<Integer> ItemLines;
    for (size_t L = 0; L < FLines.size(); ++L)
        if (FLines[L].Count > 0)
            ItemLines.push_back(Integer(L));
    if (ItemLines.empty())
        return;
    const Integer Last = Integer(ItemLines.size()) - 1;
    Integer P = 0, Column = 0;
    TListItem* From = CurrentItem();
    // An item in a folded group has line -1 and starts from the first cell.
    const Integer Current = From ? LineOf(ArrangedIndexOf(From)) : -1;
    if (Current >= 0) {
        P = Integer(std::find(ItemLines.begin(), ItemLines.end(), Current) - ItemLines.begin());
        Column = ArrangedIndexOf(From) - FLines[size_t(Current)].First;
    }
    auto CountOf = [&](Integer Line) { return FLines[size_t(ItemLines[size_t(Line)])].Count; };
    // One line less than a full view, so a page move keeps one line in sight; at least one line.
    const Integer Page = std::max(VisibleRowCount() - 1, 1);
    switch (Key) {
    case VK_UP: P = std::max(P - 1, 0); break;
    case VK_DOWN: P = std::min(P + 1, Last); break;
    case VK_PRIOR: P = std::max(P - Page, 0); break;
    case VK_NEXT: P = std::min(P + Page, Last); break;
    case VK_HOME: P = Column = 0; break;
    case VK_END:
        P = Last;
        Column = CountOf(Last) - 1;
        break;
    case VK_LEFT:
        if (Column > 0)
            --Column;
        else if (P > 0)
            Column = CountOf(--P) - 1;
        break;
    case VK_RIGHT:
        if (Column + 1 < CountOf(P))
            ++Column;
        else if (P < Last) {
            ++P;
            Column = 0;
        }
        break;
    default: return;
    }
    Key = 0;
    // For example, column 3 moving down onto a line of 2 cells lands on column 1.
    Column = std::clamp(Column, 0, CountOf(P) - 1);
    TListItem* Item = FArranged[size_t(FLines[size_t(ItemLines[size_t(P)])].First + Column)];
    SetSelected(Item);
    if (!Watch.Freed() && FItems->IndexOf(Item) >= 0)
        Item->MakeVisible();
}
