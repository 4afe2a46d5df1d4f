// The common controls drawn by this library: the list view in its report
// view and the tree view, both scrolling their rows with a bar of their
// own.
//
// List view: columns with captions, widths and header images; items with
// captions, sub-items, an image of SmallImages and a data pointer. A click
// on a column header runs ColumnClick (OnColumnClick); CustomSort orders
// the items by a comparison procedure, or by OnCompare without one:
//
//     List->Columns()->Add()->SetCaption(u"Name");
//     TListItem* Item = List->Items()->Add();
//     Item->SetCaption(u"photo.jpg");
//     Item->SetData(Record);
//     List->CustomSort(nullptr, 0);           // OnCompare decides
//
// Tree view: nodes with texts, data pointers, image, selected-image and
// state indexes, expanded or not; with TVS_CHECKBOXES in its window's style
// every node shows a check box (state 1 unchecked, 2 checked) that a click
// toggles. Selecting asks CanChange (OnChanging), then runs Change
// (OnChange).
#pragma once
#include "platform/rtl/Collection.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StableSort.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/ComCtrls.HotKey.h"
#include "platform/vcl/ComCtrls.ProgressBar.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/ImgList.h"
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
constexpr DWORD TVS_CHECKBOXES = 0x0100;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr UINT LVM_FIRST = 0x1000;
// lParam: MAKELPARAM(cx, cy) of the icon view's cells, -1 for the default
// of either; answers the old spacing the same way.
constexpr UINT LVM_SETICONSPACING = LVM_FIRST + 53;

class TCustomListView;
class TListItems;

class TListColumn : public TCollectionItem {
    X_CLASS(TListColumn, TCollectionItem)
public:
    void Create(TCollection* ACollection) override;
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value);
    Integer Width() const { return FWidth; }
    void SetWidth(Integer Value);
    // An image of the list view's SmallImages shown in the header; -1 none.
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    String GetDisplayName() override { return FCaption; }

private:
    String FCaption;
    Integer FWidth = 50;
    Integer FImageIndex = -1;
    TAlignment FAlignment = taLeftJustify;
};

class TListColumns : public TCollection {
    X_CLASS(TListColumns, TCollection)
public:
    void Create(TCustomListView* AOwner);
    TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
    TListColumn* Items(Integer Index) const { return static_cast<TListColumn*>(TCollection::Items(Index)); }
    TCustomListView* Owner() const { return FOwner; }
    TPersistent* GetOwner() override;

protected:
    void Update(TCollectionItem* Item) override;

private:
    TCustomListView* FOwner = nullptr;
};

class TListItem : public TPersistent {
    X_CLASS(TListItem, TPersistent)
public:
    void Create(TListItems* AOwner);
    ~TListItem() override;

    TListItems* Owner() const { return FOwner; }
    TCustomListView* ListView() const;
    Integer Index() const;
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value);
    TStrings* SubItems() const { return FSubItems.get(); }
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    void* Data() const { return FData; }
    void SetData(void* Value) { FData = Value; }
    // The check box's state; a change runs the list's OnItemChecked.
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    // The group (by TListGroup::GroupID) the item stands in while the list
    // shows groups.
    Integer GroupID() const { return FGroupID; }
    void SetGroupID(Integer Value);
    bool Selected() const;
    void SetSelected(bool Value);
    bool Focused() const;
    void SetFocused(bool Value);
    // Scrolls the list until the item shows.
    void MakeVisible();
    // Frees the item.
    void Delete();

private:
    void Changed();
    TListItems* FOwner = nullptr;
    String FCaption;
    TOwnedPtr<TStringList> FSubItems;
    Integer FImageIndex = -1;
    void* FData = nullptr;
    bool FChecked = false;
    Integer FGroupID = -1;
};

class TListItems : public TPersistent {
    X_CLASS(TListItems, TPersistent)
public:
    void Create(TCustomListView* AOwner);
    ~TListItems() override;

    TCustomListView* Owner() const { return FOwner; }
    Integer Count() const { return Integer(FItems.size()); }
    TListItem* Item(Integer Index) const;
    TListItem* Add() { return Insert(Count()); }
    TListItem* Insert(Integer Index);
    void Delete(Integer Index);
    void Clear();
    Integer IndexOf(const TListItem* Item) const;
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

private:
    friend class TCustomListView;
    friend class TListItem;
    TCustomListView* FOwner = nullptr;
    std::vector<TListItem*> FItems;
    Integer FUpdateCount = 0;
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

// A group of the icon views: a header line with its caption, and under it
// its items; a collapsible group folds to its header by a click on it.
class TListGroup : public TCollectionItem {
    X_CLASS(TListGroup, TCollectionItem)
public:
    const String& Header() const { return FHeader; }
    void SetHeader(const String& Value);
    Integer GroupID() const { return FGroupID; }
    void SetGroupID(Integer Value);
    bool Collapsible() const { return FCollapsible; }
    void SetCollapsible(bool Value);
    // Only a collapsible group folds.
    bool Collapsed() const { return FCollapsed && FCollapsible; }
    void SetCollapsed(bool Value);
    String GetDisplayName() override { return FHeader; }

private:
    String FHeader;
    Integer FGroupID = 0;
    bool FCollapsible = false;
    bool FCollapsed = false;
};

class TListGroups : public TCollection {
    X_CLASS(TListGroups, TCollection)
public:
    void Create(TCustomListView* AOwner);
    TListGroup* Add() { return static_cast<TListGroup*>(TCollection::Add()); }
    TListGroup* Items(Integer Index) const { return static_cast<TListGroup*>(TCollection::Items(Index)); }
    // The first group of that id, null for none.
    TListGroup* FindGroupID(Integer GroupID) const;
    TCustomListView* Owner() const { return FOwner; }
    TPersistent* GetOwner() override;

protected:
    void Update(TCollectionItem* Item) override;

private:
    TCustomListView* FOwner = nullptr;
};
// A comparison of two items (as lParam values) with the sort's lParam:
// negative, zero or positive.
using TLVCompare = Integer (*)(LPARAM Item1, LPARAM Item2, LPARAM SortData);
using TLVColumnClickEvent = std::function<void(TObject* Sender, TListColumn* Column)>;
using TLVCompareEvent =
    std::function<void(TObject* Sender, TListItem* Item1, TListItem* Item2, Integer Data, Integer& Compare)>;
using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVCheckedItemEvent = std::function<void(TObject* Sender, TListItem* Item)>;

// A control of rows with a scroll strip at its right edge: the strip's
// drag, the wheel and the arrow keys, shared by the list and tree views.
class TStripScrolledControl : public TCustomControl {
    X_CLASS(TStripScrolledControl, TCustomControl)
protected:
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
    bool WantsKey(Word Key) override;
    bool PaintsFocus() override { return true; }
    TRect ScrollStrip();
    // A press on the strip goes to its scroll bar: true when it was there.
    bool StripMouseDown(Integer X, Integer Y);

    TStripScrollBar FScroll;
};

// In the icon view (vsIcon) the items stand in a grid of cells as large as
// the icon spacing (LVM_SETICONSPACING), each its large image over its
// caption, row after row; in the small-icon view (vsSmallIcon) in cells of
// a line, each its small image beside its caption; the report view has the
// columns. Both icon views are always arranged: nothing places an item by
// hand, so the order of the items is the order shown.
//
// With GroupView on, the icon views stand the items under the headers of
// their groups, in the order of Groups; items of no listed group follow the
// last group without a header. With Checkboxes on, every item shows a check
// box that a click on it or the space key (on the selected item) toggles.
class TCustomListView : public TStripScrolledControl {
    X_CLASS(TCustomListView, TStripScrolledControl)
    X_DECLARE_MESSAGES(TCustomListView)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;
    ~TCustomListView() override;

    TListColumns* Columns() const { return FColumns.get(); }
    TListItems* Items() const { return FItems.get(); }
    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle Value);
    TCustomImageList* SmallImages() const { return FSmallImages; }
    // Borrowed; the list forgets it when it is freed.
    void SetSmallImages(TCustomImageList* Value);
    TCustomImageList* LargeImages() const { return FLargeImages; }
    // The icon view's images; borrowed as the small ones.
    void SetLargeImages(TCustomImageList* Value);
    // The icon view's cell: width and height.
    TSize IconSpacing() const { return FIconSpacing; }
    bool ColumnClick() const { return FColumnClick; }
    void SetColumnClick(bool Value) { FColumnClick = Value; }
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool Value);
    bool GridLines() const { return FGridLines; }
    void SetGridLines(bool Value);
    bool Checkboxes() const { return FCheckboxes; }
    void SetCheckboxes(bool Value);
    TListGroups* Groups() const { return FGroups.get(); }
    bool GroupView() const { return FGroupView; }
    void SetGroupView(bool Value);
    // The icon views are arranged whatever this says; kept for the forms
    // that set it.
    bool AutoArrange() const { return FAutoArrange; }
    void SetAutoArrange(bool Value) { FAutoArrange = Value; }

    TListItem* Selected() const { return FSelected; }
    void SetSelected(TListItem* Item);
    TListItem* ItemFocused() const { return FFocused; }
    void SetItemFocused(TListItem* Item);
    Integer ItemIndex() const { return FSelected ? FSelected->Index() : -1; }
    void SetItemIndex(Integer Value);
    // The item at a client point, null for none.
    TListItem* GetItemAt(Integer X, Integer Y);
    // The first row shown and how many fit.
    TListItem* TopItem();
    Integer VisibleRowCount();
    void Scroll(Integer Dx, Integer Dy);

    // Orders the items by SortProc (OnCompare, or the captions, without
    // one); answers true. Stable; a comparison that contradicts itself
    // leaves some order, never a fault.
    bool CustomSort(TLVCompare SortProc, LPARAM SortData);
    bool AlphaSort() { return CustomSort(nullptr, 0); }

    // Layout: the header's height, the height of a row (in the icon view a
    // row of cells), how many items a row holds.
    Integer HeaderHeight() const { return FHeaderHeight; }
    // The report view's columns side by side; wider than the list, they
    // scroll sideways under a strip at its bottom.
    Integer ColumnsWidth() const;
    Integer HorzScrollPosition() const { return FHScroll.Position(); }
    bool HorzScrollNeeded() const { return FViewStyle == vsReport && FHScroll.Needed(); }
    Integer RowHeight() const;
    Integer ItemsPerRow();

    TLVColumnClickEvent OnColumnClick;
    TLVCompareEvent OnCompare;
    TLVSelectItemEvent OnSelectItem;
    TLVCheckedItemEvent OnItemChecked;
    TNotifyEvent OnChange;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    virtual void ColumnClick(TListColumn* Column);
    virtual void Change(TListItem* Item);
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void Resize() override;

    void LVMSetIconSpacing(TMessage& Message);
    // Orders the items stably by IsLess(Item1, Item2), in bounds whatever
    // it answers. The items are sorted in a copy: a handler that reads the
    // list while it compares sees it whole, in its old order.
    template<class Less>
    void SortItemsBy(Less IsLess)
    {
        TSortStorage Storage = TakeSortStorage();
        Storage.Items.assign(ItemOrder().begin(), ItemOrder().end());
        StableSortInBounds(Storage.Items, IsLess, Storage.Scratch);
        PutSortedOrder(Storage);
    }
    // Orders the items stably by KeyOf(Item), an integer asked once per
    // item before the sort.
    template<class Key>
    void SortItemsByKey(Key KeyOf)
    {
        TSortStorage Storage = TakeSortStorage();
        Storage.Keyed.clear();
        Storage.Keyed.reserve(ItemOrder().size());
        for (TListItem* Item : ItemOrder())
            Storage.Keyed.push_back({ Int64(KeyOf(Item)), Item });
        StableSortInBounds(
            Storage.Keyed, [](const TKeyedItem& A, const TKeyedItem& B) { return A.Key < B.Key; },
            Storage.KeyedScratch);
        Storage.Items.clear();
        Storage.Items.reserve(Storage.Keyed.size());
        for (const TKeyedItem& Keyed : Storage.Keyed)
            Storage.Items.push_back(Keyed.Item);
        PutSortedOrder(Storage);
    }
    const std::vector<TListItem*>& ItemOrder() const;
    // Puts the items in Order, which holds the same items in another order.
    void SetItemOrder(std::vector<TListItem*> Order);

private:
    struct TKeyedItem {
        Int64 Key;
        TListItem* Item;
    };
    // What a sort works in, kept from one sort to the next so that sorting
    // a long list again allocates nothing. A sort takes it while it runs:
    // one started from a comparison handler gets storage of its own.
    struct TSortStorage {
        std::vector<TListItem*> Items, Scratch;
        std::vector<TKeyedItem> Keyed, KeyedScratch;
    };
    TSortStorage TakeSortStorage() { return std::move(FSortStorage); }
    // Storage.Items becomes the order (as SetItemOrder), the storage is
    // kept, with the old order's vector in place of the new one's.
    void PutSortedOrder(TSortStorage& Storage);
    TSortStorage FSortStorage;

    friend class TListItems;
    friend class TListItem;
    friend class TListColumns;
    friend class TListGroups;
    // A line of the icon views: a group's header (Group >= 0, Count 0) or
    // Count items of FArranged from First.
    struct TIconLine {
        Integer Group = -1;
        Integer First = 0;
        Integer Count = 0;
        Integer Top = 0;
        Integer Height = 0;
    };
    // The items of one group (Group its index in Groups; -1 the items of
    // no listed group, after the last one): FArranged from FirstItem, and
    // the lines of them from FirstLine (after the group's header).
    struct TArrangedGroup {
        Integer Group = -1;
        Integer FirstItem = 0;
        Integer ItemCount = 0;
        Integer FirstLine = 0;
        Integer LineCount = 0;
        bool Folded = false;
    };
    // Sizes measured with the list's font, kept until the font changes:
    // layout runs for every added item and must not ask pango each time.
    struct TTextMetrics {
        String Name;
        Integer Height = 0;
        TFontStyles Style = 0;
        Integer LineHeight = 0;
        Integer CaptionWidth = 0;
    };
    const TTextMetrics& TextMetrics() const;
    bool IconViews() const { return FViewStyle == vsIcon || FViewStyle == vsSmallIcon; }
    TSize IconCell() const;
    Integer GroupHeaderHeight() const;
    Integer CheckSize() const;
    void Arrange();
    void ArrangeInto(Integer PerRow);
    // Places the items added at the end since the last arrangement: only
    // the lines of their groups and the ones below change.
    void ArrangeAppended();
    void PlaceAppended(TListItem* Item);
    // The arranged group an item goes to.
    Integer ArrangedGroupOf(const TListItem* Item) const;
    // True while Item waits, added at the end, for the next arrangement.
    bool AwaitsArrangement(const TListItem* Item) const;
    TRect CheckBoxRect(const TRect& Cell) const;
    TRect ItemCell(Integer Arranged);
    Integer ArrangedIndexOf(const TListItem* Item);
    Integer LineOf(Integer Arranged) const;
    // The line under a client Y, -1 for none.
    Integer LineAt(Integer Y);
    void PaintGroupHeader(TCanvas* C, TListGroup* Group, const TRect& Box);
    void IconKeyDown(Word& Key);
    // The row the keys go from and the focus is shown on: the focused item,
    // else the selected one, else the first shown; null without items.
    TListItem* CurrentItem();
    bool CheckBoxHit(TListItem* Item, Integer X, Integer Y);
    // The band the header takes: none outside the report view.
    Integer HeaderBand() const { return FViewStyle == vsReport ? FHeaderHeight : 0; }
    Integer RowCount();
    // The rows of the report view that fit, with or without the sideways strip.
    Integer ReportRowsFit(bool WithHorzStrip);
    TRect HorzScrollStrip();
    void UpdateScrollRange();
    void PaintIcons(TCanvas* C, const TRect& Rows);
    void PaintIconItem(TCanvas* C, TListItem* Item, const TRect& Box);
    void PaintSmallIconItem(TCanvas* C, TListItem* Item, const TRect& Box);
    void PaintCheckBox(TCanvas* C, TListItem* Item, const TRect& Box);
    // The items or their order changed: arranged anew.
    void ItemsChanged();
    // Items were added at the end: only they are arranged.
    void ItemsAppended();
    // The scroll range follows the arrangement; the list paints again.
    void LayoutChanged();
    void ItemGone(TListItem* Item);
    TRect RowsArea();
    TListColumn* ColumnAt(Integer X);

    TOwnedPtr<TListColumns> FColumns;
    TOwnedPtr<TListItems> FItems;
    TOwnedPtr<TListGroups> FGroups;
    std::vector<TListItem*> FArranged;
    std::vector<TIconLine> FLines;
    std::vector<TArrangedGroup> FArrangedGroups;
    // The arranged group of a group id (the first group of that id).
    std::unordered_map<Integer, Integer> FGroupOfID;
    // How many of the items the arrangement holds; later ones were added
    // at the end since.
    size_t FArrangedItems = 0;
    bool FArrangedWithStrip = false;
    mutable TTextMetrics FTextMetrics;
    Integer FPerRow = 1;
    struct TArrangeKey {
        Integer Width = 0, Height = 0, CellWidth = 0, CellHeight = 0;
        TViewStyle Style = vsReport;
        bool operator==(const TArrangeKey&) const = default;
    };
    TArrangeKey FArrangeKey;
    bool FArrangeValid = false;
    bool FCheckboxes = false;
    bool FGroupView = false;
    bool FAutoArrange = false;
    TViewStyle FViewStyle = vsReport;
    TCustomImageList* FSmallImages = nullptr;
    TCustomImageList* FLargeImages = nullptr;
    TSize FIconSpacing;
    bool FColumnClick = true;
    bool FRowSelect = true;
    bool FGridLines = false;
    TListItem* FSelected = nullptr;
    TListItem* FFocused = nullptr;
    Integer FHeaderHeight = 22;
    // The report view's sideways scroll, in pixels.
    TStripScrollBar FHScroll { true };
};

class TListView : public TCustomListView {
    X_CLASS(TListView, TCustomListView)
};

class TCustomTreeView;
class TTreeNodes;

class TTreeNode : public TPersistent {
    X_CLASS(TTreeNode, TPersistent)
public:
    void Create(TTreeNodes* AOwner);
    ~TTreeNode() override;

    TTreeNodes* Owner() const { return FOwner; }
    TCustomTreeView* TreeView() const;
    TTreeNode* Parent() const { return FParent; }
    const String& Text() const { return FText; }
    void SetText(const String& Value);
    void* Data() const { return FData; }
    void SetData(void* Value) { FData = Value; }
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    Integer SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(Integer Value);
    // With check boxes: 1 unchecked, 2 checked.
    Integer StateIndex() const { return FStateIndex; }
    void SetStateIndex(Integer Value);
    bool Checked() const { return FStateIndex == 2; }
    void SetChecked(bool Value) { SetStateIndex(Value ? 2 : 1); }
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool Value);
    void Expand(bool Recurse);
    void Collapse(bool Recurse);
    bool Selected() const;
    void SetSelected(bool Value);

    Integer Count() const { return Integer(FChildren.size()); }
    TTreeNode* Item(Integer Index) const;
    bool HasChildren() const { return !FChildren.empty(); }
    TTreeNode* GetFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front(); }
    TTreeNode* GetNextSibling() const;
    TTreeNode* GetPrevSibling() const;
    // The next node in the order the tree lists them (children first).
    TTreeNode* GetNext() const;
    Integer Level() const;
    Integer Index() const;
    // Its place among all nodes, in GetNext order.
    Integer AbsoluteIndex() const;
    // Expands its parents and scrolls until the node shows.
    void MakeVisible();
    // Frees the node and its children.
    void Delete();
    void DeleteChildren();

private:
    friend class TTreeNodes;
    friend class TCustomTreeView;
    void Changed();
    TTreeNodes* FOwner = nullptr;
    TTreeNode* FParent = nullptr;
    std::vector<TTreeNode*> FChildren;
    String FText;
    void* FData = nullptr;
    Integer FImageIndex = -1;
    Integer FSelectedIndex = -1;
    Integer FStateIndex = -1;
    bool FExpanded = false;
};

enum TNodeAttachMode { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };

class TTreeNodes : public TPersistent {
    X_CLASS(TTreeNodes, TPersistent)
public:
    void Create(TCustomTreeView* AOwner);
    ~TTreeNodes() override;

    TCustomTreeView* Owner() const { return FOwner; }
    // Every node, in GetNext order.
    Integer Count() const;
    TTreeNode* Item(Integer Index) const;
    TTreeNode* GetFirstNode() const { return FRoots.empty() ? nullptr : FRoots.front(); }
    // A new last sibling of Sibling (a root without one).
    TTreeNode* Add(TTreeNode* Sibling, const String& S) { return AddObject(Sibling, S, nullptr); }
    TTreeNode* AddObject(TTreeNode* Sibling, const String& S, void* Ptr);
    TTreeNode* AddFirst(TTreeNode* Sibling, const String& S);
    TTreeNode* AddChild(TTreeNode* Parent, const String& S) { return AddChildObject(Parent, S, nullptr); }
    TTreeNode* AddChildObject(TTreeNode* Parent, const String& S, void* Ptr);
    TTreeNode* AddChildFirst(TTreeNode* Parent, const String& S);
    // A new node just before Sibling.
    TTreeNode* Insert(TTreeNode* Sibling, const String& S);
    void Delete(TTreeNode* Node);
    void Clear();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

private:
    friend class TTreeNode;
    friend class TCustomTreeView;
    TTreeNode* Attach(TTreeNode* Parent, Integer Index, const String& S, void* Ptr);
    std::vector<TTreeNode*>& SiblingsOf(TTreeNode* Parent) { return Parent ? Parent->FChildren : FRoots; }
    TCustomTreeView* FOwner = nullptr;
    std::vector<TTreeNode*> FRoots;
    Integer FUpdateCount = 0;
};

using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;

class TCustomTreeView : public TStripScrolledControl {
    X_CLASS(TCustomTreeView, TStripScrolledControl)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;
    ~TCustomTreeView() override;

    TTreeNodes* Items() const { return FNodes.get(); }
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TCustomImageList* StateImages() const { return FStateImages; }
    void SetStateImages(TCustomImageList* Value);
    TTreeNode* Selected() const { return FSelected; }
    // Asks CanChange first; the selection stays when it says no.
    void SetSelected(TTreeNode* Node);
    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool Value);
    bool ShowLines() const { return FShowLines; }
    void SetShowLines(bool Value);
    bool ShowRoot() const { return FShowRoot; }
    void SetShowRoot(bool Value);
    Integer Indent() const { return FIndent; }
    void SetIndent(Integer Value);
    // Whether the window's style has TVS_CHECKBOXES, so nodes show boxes.
    bool HasCheckBoxes();

    TTreeNode* GetNodeAt(Integer X, Integer Y);
    TTreeNode* TopItem() const;
    Integer VisibleRowCount();
    Integer RowHeight() const;
    void FullExpand();
    void FullCollapse();

    TTVChangingEvent OnChanging;
    TTVChangedEvent OnChange;
    TTVExpandingEvent OnExpanding;
    TTVExpandingEvent OnCollapsing;
    TTVExpandedEvent OnExpanded;
    TTVExpandedEvent OnCollapsed;
    TTVExpandedEvent OnDeletion;
    TTVExpandedEvent OnStateChange;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    virtual bool CanChange(TTreeNode* Node);
    virtual void Change(TTreeNode* Node);
    virtual bool CanExpand(TTreeNode* Node);
    virtual bool CanCollapse(TTreeNode* Node);
    virtual void Expand(TTreeNode* Node);
    virtual void Collapse(TTreeNode* Node);
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void DblClick() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void Resize() override;

private:
    friend class TTreeNodes;
    friend class TTreeNode;
    // The nodes that show (every parent expanded), top to bottom.
    std::vector<TTreeNode*> VisibleNodes() const;
    void NodesChanged();
    void NodeGone(TTreeNode* Node);
    void ToggleExpanded(TTreeNode* Node);
    void ScrollTo(TTreeNode* Node);
    TRect RowsArea();
    // Where the parts of a row lie: the button, the check box, the image.
    Integer NodeLeft(const TTreeNode* Node) const;

    TOwnedPtr<TTreeNodes> FNodes;
    TCustomImageList* FImages = nullptr;
    TCustomImageList* FStateImages = nullptr;
    TTreeNode* FSelected = nullptr;
    bool FShowButtons = true;
    bool FShowLines = true;
    bool FShowRoot = true;
    Integer FIndent = 19;
};

class TTreeView : public TCustomTreeView {
    X_CLASS(TTreeView, TCustomTreeView)
};

// Custom drawing: a control that draws in stages tells itself of each
// (CN_NOTIFY with an NMCUSTOMDRAW) and skips what the answer says.
constexpr UINT NM_CUSTOMDRAW = UINT(-12);
constexpr DWORD CDDS_PREPAINT = 0x1;
constexpr DWORD CDDS_POSTPAINT = 0x2;
constexpr DWORD CDDS_ITEM = 0x10000;
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr LRESULT CDRF_DODEFAULT = 0x0;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x4;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;
constexpr UINT CDIS_FOCUS = 0x10;
// The track bar's items, in the order they are drawn.
constexpr UINT_PTR TBCD_TICS = 1;
constexpr UINT_PTR TBCD_CHANNEL = 3;
constexpr UINT_PTR TBCD_THUMB = 2;

struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage = 0;
    HDC hdc = nullptr;
    RECT rc {};
    UINT_PTR dwItemSpec = 0;
    UINT uItemState = 0;
    LPARAM lItemlParam = 0;
};

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto, tsManual };

// A track bar: a thumb that slides along a channel from Min to Max, moved
// by the arrow and page keys, Home and End, a drag, or a press beside the
// thumb (one page toward the press). Ticks mark every Frequency-th value
// (tsAuto) or the values given by SetTick (tsManual). Every change of the
// position runs Changed (OnChange).
//
//     auto* Zoom = New<TTrackBar>(Form);
//     Zoom->SetParent(Form);
//     Zoom->SetRange(0, 25);
//     Zoom->OnChange = [Zoom](TObject*) { Apply(Zoom->Position()); };
class TTrackBar : public TCustomControl {
    X_CLASS(TTrackBar, TCustomControl)
public:
    void Create(TComponent* AOwner) override;

    Integer Min() const { return FMin; }
    void SetMin(Integer Value) { SetRange(Value, std::max(FMax, Value)); }
    Integer Max() const { return FMax; }
    void SetMax(Integer Value) { SetRange(std::min(FMin, Value), Value); }
    void SetRange(Integer AMin, Integer AMax);
    // Kept between Min and Max.
    Integer Position() const { return FPosition; }
    void SetPosition(Integer Value);
    Integer LineSize() const { return FLineSize; }
    void SetLineSize(Integer Value) { FLineSize = std::max(Value, 1); }
    Integer PageSize() const { return FPageSize; }
    void SetPageSize(Integer Value) { FPageSize = std::max(Value, 1); }
    Integer Frequency() const { return FFrequency; }
    void SetFrequency(Integer Value);
    TTrackBarOrientation Orientation() const { return FOrientation; }
    // Turns the bar: width and height trade places.
    void SetOrientation(TTrackBarOrientation Value);
    TTickMark TickMarks() const { return FTickMarks; }
    void SetTickMarks(TTickMark Value);
    TTickStyle TickStyle() const { return FTickStyle; }
    void SetTickStyle(TTickStyle Value);
    // A tick of tsManual at Value (Min and Max always have one).
    void SetTick(Integer Value);
    // The values that get a tick, ascending.
    std::vector<Integer> Ticks() const;
    Integer ThumbLength() const { return FThumbLength; }
    void SetThumbLength(Integer Value);

    // Client rectangles of the parts (for a vertical bar, its own ones).
    TRect ChannelRect();
    TRect ThumbRect();
    // Along the bar: where Value sits, and the value nearest a point.
    Integer ValueToPixel(Integer Value);
    Integer PixelToValue(Integer Pixel);

    TNotifyEvent OnChange;

protected:
    virtual void Changed();
    void Paint() override;
    bool PaintsFocus() override { return true; }
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    bool WantsKey(Word Key) override;
    // One drawing stage told through CN_NOTIFY: the answer's CDRF_ flags.
    LRESULT CustomDraw(DWORD Stage, UINT_PTR Item, const TRect& R);
    // The default drawing of each item.
    virtual void DrawTics(TCanvas* Canvas);
    virtual void DrawChannel(TCanvas* Canvas, const TRect& R);
    virtual void DrawThumb(TCanvas* Canvas, const TRect& R);

private:
    bool Vertical() const { return FOrientation == trVertical; }
    // Along and across the bar, whatever its orientation.
    Integer Along(TPoint P) const { return Vertical() ? P.Y : P.X; }
    Integer Length() { return Vertical() ? ClientHeight() : ClientWidth(); }
    // A rectangle given along (X) and across (Y) the bar, in client terms.
    TRect Oriented(const TRect& R) const;
    Integer Margin() const;
    void StepBy(Int64 Delta);

    Integer FMin = 0;
    Integer FMax = 10;
    Integer FPosition = 0;
    Integer FLineSize = 1;
    Integer FPageSize = 2;
    Integer FFrequency = 1;
    Integer FThumbLength = 20;
    TTrackBarOrientation FOrientation = trHorizontal;
    TTickMark FTickMarks = tmBottomRight;
    TTickStyle FTickStyle = tsAuto;
    std::vector<Integer> FManualTicks;
    bool FDragging = false;
    Integer FDragOffset = 0;
};

class TPageControl;
using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// One page of a page control: a container the control shows while its tab
// is the active one. A sheet moves to another page control (or to none)
// with SetPageControl, and leaves its control when it is freed.
class TTabSheet : public TCustomControl {
    X_CLASS(TTabSheet, TCustomControl)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;

    TPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TPageControl* Value);
    void SetParent(TWinControl* AParent) override;
    // The place among its control's pages; -1 without a control.
    Integer PageIndex() const;
    void SetPageIndex(Integer Value);
    // Without its tab the sheet is never shown.
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    // The place of its tab among the visible ones; -1 when it has none.
    Integer TabIndex() const;
    void SetText(const String& Value) override;

protected:
    void Paint() override;

private:
    friend class TPageControl;
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
};

// Pages with a row of tabs above them; one page shows at a time. Setting
// ActivePage tells nobody; a change the user makes (a click on a tab, the
// arrow keys on the focused tabs) asks OnChanging first and tells OnChange
// after.
class TPageControl : public TCustomControl {
    X_CLASS(TPageControl, TCustomControl)
    X_DECLARE_MESSAGES(TPageControl)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;

    Integer PageCount() const { return Integer(FPages.size()); }
    TTabSheet* Pages(Integer Index) const { return FPages.at(size_t(Index)); }
    TTabSheet* ActivePage() const { return FActivePage; }
    // A page of another control is not taken.
    void SetActivePage(TTabSheet* Page);
    Integer ActivePageIndex() const;
    void SetActivePageIndex(Integer Value);
    // The pages with a visible tab, in order.
    std::vector<TTabSheet*> VisiblePages() const;
    // The next (or previous) page with a visible tab, round the end.
    TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward) const;
    void SelectNextPage(bool GoForward);

    // Where the pages lie; the tabs are above it.
    TRect DisplayRect();
    TRect TabRect(Integer TabIndex);
    // The visible tab under a client point; -1 for none.
    Integer IndexOfTabAt(Integer X, Integer Y);

    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

    void AlignControls(TControl* AControl, TRect& Rect) override;

protected:
    // False when OnChanging refused.
    virtual bool CanChange();
    virtual void Change();
    void Paint() override;
    bool PaintsFocus() override { return true; }
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    bool WantsKey(Word Key) override;
    // Ctrl+Tab and Ctrl+PgDn go to the next page, Ctrl+Shift+Tab and
    // Ctrl+PgUp to the one before, round the ends, wherever the focus is
    // in the form (a form of several page controls: the one holding it).
    void CMDialogKey(TMessage& Message);

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* Page);
    void RemovePage(TTabSheet* Page);
    void MovePage(TTabSheet* Page, Integer Index);
    void PageTabChanged(TTabSheet* Page);
    // A change by the user: asked, made, told.
    void ChangeActivePageByUser(TTabSheet* Page);
    Integer TabHeight();

    std::vector<TTabSheet*> FPages;
    TTabSheet* FActivePage = nullptr;
};

// The month calendar's notifications (CN_NOTIFY): the selected day moved
// (MCN_SELCHANGE), a day was picked with the mouse (MCN_SELECT).
constexpr UINT MCN_SELECT = UINT(-746);
constexpr UINT MCN_SELCHANGE = UINT(-749);
struct NMSELCHANGE {
    NMHDR nmhdr;
    TDateTime stSelStart = 0;
    TDateTime stSelEnd = 0;
};

enum TCalDayOfWeek {
    dowMonday,
    dowTuesday,
    dowWednesday,
    dowThursday,
    dowFriday,
    dowSaturday,
    dowSunday,
    dowLocaleDefault
};

// One month of days in rows of weeks under the month's name, with arrows
// to the months before and after. The arrow keys move the selected day by
// a day or a week, Page Up and Page Down by a month (the day kept, or the
// month's last when shorter); a click on a day picks it. Weeks start on
// FirstDayOfWeek, by default the locale's first day. With WeekNumbers on,
// a column at the left numbers the rows by ISO 8601 week; a row that
// starts on another day than Monday takes the week most of its days are
// in.
class TMonthCalendar : public TCustomControl {
    X_CLASS(TMonthCalendar, TCustomControl)
public:
    void Create(TComponent* AOwner) override;

    // The selected day (no time of day).
    TDateTime Date() const { return FDate; }
    // Shows the day's month; tells nobody.
    void SetDate(TDateTime Value);
    TCalDayOfWeek FirstDayOfWeek() const { return FFirstDayOfWeek; }
    void SetFirstDayOfWeek(TCalDayOfWeek Value);
    bool WeekNumbers() const { return FWeekNumbers; }
    void SetWeekNumbers(bool Value);
    // The ISO 8601 week number of a row that starts on Day.
    static Integer RowWeekNumber(TDateTime Day);
    // The day the weeks start on: 0 Monday .. 6 Sunday.
    Integer WeekStart() const;
    // The month on show.
    Word Year() const { return FYear; }
    Word Month() const { return FMonth; }

    // The size that shows a whole month in the control's font.
    TSize MinimumSize();
    // The first day in the grid (the week of the month's first day).
    TDateTime FirstShownDay() const;
    TRect DayRect(TDateTime Day);
    // The day under a client point; 0 when none.
    TDateTime DayAt(TPoint P);
    TRect PrevRect();
    TRect NextRect();

protected:
    void Paint() override;
    bool PaintsFocus() override { return true; }
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    bool WantsKey(Word Key) override;
    // A change by the user: the day selected, then the notification (and
    // MCN_SELECT after it for a pick); false when that freed the control.
    bool UserSelect(TDateTime Day, bool Picked);
    // Sends a notification through CN_NOTIFY.
    void Notify(UINT Code);

private:
    struct TCells {
        // Left: where the days start, right of the week numbers.
        Integer Width, Height, Header, Top, Left;
    };
    TCells Cells();

    TDateTime FDate = 0;
    Word FYear = 1;
    Word FMonth = 1;
    TCalDayOfWeek FFirstDayOfWeek = dowLocaleDefault;
    bool FWeekNumbers = false;
};

// The date and time picker's notifications (CN_NOTIFY).
constexpr UINT DTN_WMKEYDOWN = UINT(-744);
constexpr UINT DTN_CLOSEUP = UINT(-753);
constexpr UINT DTN_DROPDOWN = UINT(-754);
constexpr UINT DTN_DATETIMECHANGE = UINT(-759);
constexpr DWORD GDT_VALID = 0;
struct NMDATETIMECHANGE {
    NMHDR nmhdr;
    DWORD dwFlags = GDT_VALID;
    TDateTime st = 0;
};
// A key on a field: the field's format and the value, which the handler
// may change (the picker takes it afterwards).
struct NMDATETIMEWMKEYDOWN {
    NMHDR nmhdr;
    Integer nVirtKey = 0;
    String pszFormat;
    TDateTime st = 0;
};

enum TDateTimeKind { dtkDate, dtkTime };
enum TDTDateFormat { dfShort, dfLong };

class TPickerMonthWindow;

// A date or a time shown as fields of the locale's format (the short or
// long date, the long time), one of them active. The arrow keys up and
// down step the active field (wrapping round its range; a day past the
// month's end becomes its last day), left and right choose the field,
// digits type its value. A date picker drops a month calendar down (the
// button, F4 or Alt+Down): a day clicked there, or Return, takes the day;
// Escape or a press elsewhere closes it unchanged.
//
// Every change tells DTN_DATETIMECHANGE, then runs Change (OnChange); the
// drop-down tells DTN_DROPDOWN and DTN_CLOSEUP, and each key on a field
// DTN_WMKEYDOWN before the field takes it.
class TDateTimePicker : public TCustomControl {
    X_CLASS(TDateTimePicker, TCustomControl)
    X_DECLARE_MESSAGES(TDateTimePicker)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;

    TDateTime DateTime() const { return FDateTime; }
    // Tells nobody.
    void SetDateTime(TDateTime Value);
    TDateTime Date() const { return DateOf(FDateTime); }
    void SetDate(TDateTime Value) { SetDateTime(DateOf(Value) + TimeOf(FDateTime)); }
    TDateTime Time() const { return TimeOf(FDateTime); }
    void SetTime(TDateTime Value) { SetDateTime(DateOf(FDateTime) + TimeOf(Value)); }
    TDateTimeKind Kind() const { return FKind; }
    void SetKind(TDateTimeKind Value);
    TDTDateFormat DateFormat() const { return FDateFormat; }
    void SetDateFormat(TDTDateFormat Value);

    // The fields as shown, and which one is active.
    String DisplayText();
    Integer FieldCount();
    Integer ActiveField() const { return FActiveField; }
    void SetActiveField(Integer Value);
    bool DroppedDown() const;
    void SetDroppedDown(bool Value);
    // The drop-down's calendar while it shows; null else.
    TMonthCalendar* DropDownCalendar() const;
    TRect ButtonRect();

    TNotifyEvent OnChange;

protected:
    virtual void Change();
    void Paint() override;
    bool PaintsFocus() override { return true; }
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    bool WantsKey(Word Key) override;
    void DoExit() override;
    // The notifications the picker sends itself: DTN_DATETIMECHANGE runs
    // Change.
    void CNNotify(TMessage& Message);

private:
    friend class TPickerMonthWindow;
    struct TField;
    std::vector<TField> Fields();
    String FieldText(const TField& Field) const;
    // A change of the value by the user: told, then Change; false when
    // that freed the picker.
    bool UserChange(TDateTime Value);
    void StepField(Integer Delta);
    void TypeDigit(Integer Digit);
    // Digits of a year typed so far take effect.
    bool CommitTyped();
    // Closes the drop-down, taking Picked unless it is 0.
    void CloseUp(TDateTime Picked);
    void NotifyCode(UINT Code);

    TDateTime FDateTime = 0;
    TDateTimeKind FKind = dtkDate;
    TDTDateFormat FDateFormat = dfShort;
    Integer FActiveField = 0;
    // The digits typed into the active field so far.
    Integer FTyped = 0;
    Integer FTypedDigits = 0;
    TPickerMonthWindow* FCalendar = nullptr;
};
