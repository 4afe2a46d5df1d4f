// Image panels: collections of data objects (pictures, templates, icons)
// shown as rows or grids of small selectable panels, in groups under
// collapsible caption bars stacked in a host. A non-visual gear owns the
// groups, keeps the selection and raises the item events:
//
//     auto* Groups = New<TXIThnPanels>(Form);
//     Groups->SetHost(Box);
//     Groups->SetThumbnailSize(128, 96, 4);
//     TXIPanelList* Pack = Groups->AddGroup();
//     Pack->AddCollectionPanels(Pictures);     // one item per picture
//     Groups->OnItemClick = [](TObject* Panel) { ... };
//
// The boxes hold their gear and lay it out on load and on every resize:
//
//     auto* Box = New<TXIThnPanelsBox>(Form);  // Box->Groups() hosts in Box
//     Box->SetParent(Form);
//     Box->Groups()->AddGroup()->AddCollectionPanels(Pictures);
//
// A model and a view. The groups are lists of items and their states (data,
// checks, selection; the group's caption, check and roll-up), and the gear
// holds the one current (group, item) pair: they are read and set without
// a window, and each change raises its event from the model whether a
// panel shows the item or not. The panels only show the states and send
// the user's changes (a click, a check) to the model; their going never
// changes it. The view makes a group panel and
// an item panel for each item in view and releases the others, from the
// gear's pass over the view, which runs from the message loop after a
// change, a scroll or a resize. In a panels box the view is the box's
// visible area and a margin, so thousands of items cost what a screen of
// them costs; in any other host (a form, a plain scroll box) every item is
// in view. MakePanel and MakeGroupPanel make a panel at once for a caller
// that needs one (it stays until the view passes over it out of view);
// nothing that only reads makes one:
//
//     for (Integer I = 0; I < Pack->Count(); ++I)
//         Pack->SetItemChecked(I, true);           // no panel made
//     Pack->SetGroupCaption(u"Sea");
//     Pack->MakePanel(0)->SetFocus();              // a window now
//
// A handler may remove its panel only through HidePanel, which frees it
// from the message loop. Handlers may free the panel, its group or the
// gear: the call out that ran them holds one life watch and stops there.
#pragma once
#include "framework/core/XCore.Collections.h"
#include "framework/core/XEngine.Gears.h"
#include "framework/graphics/XExtCtrls.GroupPanels.h"
#include "framework/graphics/XExtCtrls.h"
#include "framework/graphics/XImagePanels.Geometry.h"
#include "framework/graphics/XMedia.Thumbnails.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include <unordered_map>

class TXIPanelList;
class TXICustomPanels;

// The item events are plain procedures (bound in code, never stored).
using TXMouseHitEvent = std::function<void(TObject* Sender, Integer Hit, Integer X, Integer Y)>;
using TXThnButtonEnabledEvent = std::function<void(TObject* Sender, Integer Index, bool& Enabled)>;

// The private message that frees a panel from the message loop.
constexpr UINT XM_HIDEPANEL = 0x8073;
// The private message of the gear's pass over the view: the groups laid
// out again when they changed, then the panels in view made and the
// others released.
constexpr UINT XM_PANELSVIEW = 0x8074;

class TXICustomPanelsBox;

// The panel of one item of a group, while the item is in view.
class TXIPanel : public TXSkinPanel {
    X_CLASS(TXIPanel, TXSkinPanel)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;

    TXIPanelList* Group() const { return FGroup; }
    void SetGroup(TXIPanelList* Value) { FGroup = Value; }
    // The gear of its group; null outside a group.
    TXICustomPanels* Panels() const;
    TObject* Data() const { return FData; }
    void SetData(TObject* Value) { FData = Value; }
    // Its item's states, read from the item; the setters are the user's
    // changes, sent to the model (which raises the events).
    bool Selected() const;
    void SetSelected(bool Value);
    bool Checked() const;
    void SetChecked(bool Value);
    // Its position in its group once listed; -1 outside one, while it is
    // made and while it is released.
    Integer Index() const;
    // Freed from the message loop through the gear. (Not named Hide: the
    // control interface's Hide only hides.)
    void HidePanel();

    // Fills the panel from Data.
    virtual void LoadData() { }
    // After the panel was added and parented.
    virtual void AfterAdd() { }
    // The hit under a point for a move, a left and a right click; 0 none.
    virtual Integer GetHotHit(Integer X, Integer Y) { return 0; }
    virtual Integer GetLeftHit(Integer X, Integer Y) { return 0; }
    virtual Integer GetRightHit(Integer X, Integer Y) { return 0; }
    virtual void CheckBoxClicked() { }
    // Tells the gear (OnItemDataChanged).
    virtual void DataChanged();
    virtual void UpdateColor();
    // Shows Checked.
    virtual void UpdateCheck() { }
    // Shows Selected (the colour, then a repaint).
    void UpdateSelected();
    // Writes back into Data.
    virtual void SaveData() { }

protected:
    void Paint() override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void DblClick() override;

private:
    // The group gives the panel its item as it makes it and takes it away
    // when it releases it.
    friend class TXIPanelList;
    TXIPanelList* FGroup = nullptr;
    // The item it shows (from its making on); -1 once it is released.
    Integer FItem = -1;
    TObject* FData = nullptr;
};

using TXIPanelClass = TClass;

// One item of a group: its data and states, its place in the group panel,
// and its panel while that is made.
struct TXIPanelEntry {
    TObject* Data = nullptr;
    TXIPanel* Panel = nullptr;
    Integer Top = 0;
    // The height its panel had; -1 before one was made.
    Integer Height = -1;
    bool Checked = false;
    bool Selected = false;
};

// The states of a group, kept whether its group panel is made or not (its
// selection is the gear's current pair).
struct TXIGroupStates {
    String Caption;
    bool Checked = false;
    bool ShowCheckBox = true;
    bool RolledUp = false;
};

// A group: its items and states, and while it is in view its group panel
// (of the gear's class) and the panels of its items in view (owned).
class TXIPanelList : public TObject {
    X_CLASS(TXIPanelList, TObject)
public:
    void Create(TXICustomPanels* APanels);
    // The panels first, then the group panel, hidden.
    ~TXIPanelList() override;

    TXICustomPanels* Panels() const { return FPanels; }
    // The group panel while it is made; null otherwise.
    TXGroupPanel* GroupPanel() const { return FGroupPanel; }
    // The group panel, made now when it was not (null without a host to
    // make it in).
    TXGroupPanel* MakeGroupPanel();
    // The item of the current pair when this group is the current one;
    // -1 otherwise.
    Integer SelectedIndex() const;
    // Index of this group in its gear (kept with the group); -1 when it
    // is not there.
    Integer GroupIndex() const { return FGroupIndex; }

    Integer Count() const { return Integer(FEntries.size()); }
    // The panel of item Index while it is made; null otherwise.
    TXIPanel* Panel(Integer Index) const;
    // The panel of item Index, made now when it was not (a pending layout
    // first); null out of range or when a handler freed it.
    TXIPanel* MakePanel(Integer Index);
    // The made panels of the items in [From, To) painted again (their
    // pictures changed); no panel is made.
    void RepaintPanels(Integer From, Integer To);
    // The item a panel of this group shows; -1 for another panel.
    Integer IndexOf(TXIPanel* Panel) const;
    TObject* Data(Integer Index) const;
    bool ItemChecked(Integer Index) const;
    // The item's check; a made panel shows it, then OnItemCheckChanged
    // (Sender the item's data).
    void SetItemChecked(Integer Index, bool Value);
    bool ItemSelected(Integer Index) const;
    // True: the item becomes the current pair's (SetSelectedIndex); false:
    // it is deselected (OnItemDeselected), and the current pair keeps the
    // group alone when it was the pair's item.
    void SetItemSelected(Integer Index, bool Value);

    // A new item; its panel comes with the view. Its index.
    Integer AddItem(TObject* AData);
    // Room for More items to come, so that a known count is not reached by
    // doubling (growing on by doubling when the room is short).
    void ReserveItems(Integer More);
    // A new item and its panel, made now; null when a handler freed it.
    TXIPanel* AddPanel(TObject* AData);
    // One item per collection item, in order.
    void AddCollectionPanels(TCollection* Collection);
    void DeletePanel(Integer Index);
    // The item (-1 none) becomes the current pair's with this group, and
    // without MultiSelect the group's other items are deselected. No panel
    // is made.
    void SetSelectedIndex(Integer Index);
    // The selected item's panel while it is made; null otherwise.
    TXIPanel* GetSelected() const { return Panel(SelectedIndex()); }
    // Every item checked or not (each telling OnItemCheckChanged).
    void CheckAll();
    void UncheckAll();
    // SaveData on every made panel; a save may add or delete items or free
    // its panel.
    void SaveAllData();
    // Places the items from FromIndex on, fits the group's height and
    // places the groups.
    void Layout(Integer FromIndex);
    // The caption bar in the gear's colours for the group's state.
    void UpdateCaptionColors();

    // The group's states; a made group panel shows them.
    String GroupCaption() const { return FStates.Caption; }
    void SetGroupCaption(const String& Value);
    bool GroupChecked() const { return FStates.Checked; }
    void SetGroupChecked(bool Value);
    bool ShowGroupCheckBox() const { return FStates.ShowCheckBox; }
    void SetShowGroupCheckBox(bool Value);
    bool RolledUp() const { return FStates.RolledUp; }
    void SetRolledUp(bool Value);
    // The group is the current pair's.
    bool GroupSelected() const;
    void SetGroupSelected(bool Value);

    // Where item Index lies below the group's top, and how high it is (its
    // panel's height once one was made, else the gear's estimate).
    Integer ItemTop(Integer Index) const;
    Integer ItemHeight(Integer Index) const;
    // Where the group lies in the host's content, and how high it is.
    Integer GroupTop() const { return FTop; }
    Integer GroupHeight() const;
    // The items' height below the caption bar.
    Integer ContentHeight() const;
    TLifeMark& LifeMark() { return FLife; }

    // The view's side, run by the gear's pass.
    // The group's place in the host's content.
    void SetGroupTop(Integer Value) { FTop = Value; }
    // The panels of the items in [Top, Bottom) of the group made and the
    // others released; false when a handler freed this list.
    bool ShowBetween(Integer Top, Integer Bottom);
    // The panels go, then the group panel (kept when a release handler
    // made a panel again); false when a handler freed this list.
    bool ReleaseGroupPanel();
    // The group panel went from outside (with its parent window).
    void GroupPanelFreed();
    // Places the items from FromIndex on and fits the group panel's height.
    void PlaceItems(Integer FromIndex);
    // The item panels made now.
    Integer MadeCount() const { return FMade; }
    // The made panel of item Index shows its selection, its check, or the
    // group panel its selection.
    void ShowSelected(Integer Index);
    void ShowChecked(Integer Index);
    void ShowGroupSelected();

    // Told by the gear and its panels.
    // The group's position in the gear.
    void SetGroupIndex(Integer Value) { FGroupIndex = Value; }
    // The item's selection state alone (the gear keeps the current pair).
    void StoreSelected(Integer Index, bool Value) { FEntries[size_t(Index)].Selected = Value; }
    // A panel freed from outside (with its group panel or by a handler):
    // the view lets go of it, its item stays.
    void PanelFreed(TXIPanel* Panel);

private:
    // The group panel's own changes (a click, a check, a roll) into the
    // states; a change the model made itself comes back equal and ends.
    void GroupPanelSelectChanged(TObject* Sender);
    void GroupCheckChanged(TObject* Sender);
    void GroupRollUpChanged(TObject* Sender);
    Integer CaptionHeight() const;
    // The panel of an entry made and placed; the group panel first.
    TXIPanel* NewPanel(Integer Index);
    // The panel saves its data into its entry's data and goes. False when
    // a handler freed this list.
    bool ReleasePanel(Integer Index);
    // The panel leaves its item before it is freed.
    TXIPanel* DetachPanel(Integer Index);
    // Panels after Index take their new positions.
    void RenumberFrom(Integer Index);
    void FreeGroupPanel();
    void PlacePanel(TXIPanel* Panel, Integer Index);
    // The items whose places meet [Top, Bottom) of the group panel.
    std::pair<Integer, Integer> ItemsBetween(Integer Top, Integer Bottom) const;

    TXICustomPanels* FPanels = nullptr;
    TXGroupPanel* FGroupPanel = nullptr;
    std::vector<TXIPanelEntry> FEntries;
    TXIGroupStates FStates;
    Integer FMade = 0;
    Integer FGroupIndex = -1;
    Integer FTop = 0;
    TLifeMark FLife;
};

// The groups of a gear (owned). The gear hands it out read-only: changes
// go through the gear, which keeps the groups' positions and layout.
class TXIPanelGroupList : public TXCustomObjectList {
    X_CLASS(TXIPanelGroupList, TXCustomObjectList)
public:
    TXIPanelList* GetItem(Integer Index) const { return static_cast<TXIPanelList*>(Items(Index)); }
};

// Colour indexes of the gear's colour table.
enum TXIPanelColor : Integer { picItem, picSelectedItem, picGroup, picSelectedGroup, picCaption, picSelectedCaption };

class TXICustomPanels : public TXMessageGear {
    X_CLASS(TXICustomPanels, TXMessageGear)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;
    void WndProc(TMessage& Message) override;

    Integer Columns() const { return FColumns; }
    // Lays out again.
    void SetColumns(Integer Value);
    bool FullWidth() const { return FFullWidth; }
    void SetFullWidth(bool Value);
    bool MultiSelect() const { return FMultiSelect; }
    // Turned off, only the current item stays selected.
    void SetMultiSelect(bool Value);
    bool Themed() const { return FThemed; }
    void SetThemed(bool Value) { FThemed = Value; }

    TClass PanelClass() const { return FPanelClass; }
    // A class that is no TXIPanel is not taken.
    void SetPanelClass(TClass Value);
    TClass GroupPanelClass() const { return FGroupPanelClass; }
    void SetGroupPanelClass(TClass Value);
    TWinControl* Host() const { return FHost; }
    void SetHost(TWinControl* Value);
    // The panels box that hosts the gear; null in any other host.
    TXICustomPanelsBox* Box() const { return FBox; }
    Integer WorkColumns() const { return FWorkColumns; }
    // The current pair: a group (or none) and an item of it (or -1).
    Integer CurrentGroupIndex() const { return FCurrentGroup ? FCurrentGroup->GroupIndex() : -1; }
    TXIPanelList* CurrentGroup() const { return FCurrentGroup; }
    Integer CurrentItem() const { return FCurrentItem; }
    // The groups, to read; AddGroup, DeleteGroup and Clear change them.
    const TXIPanelGroupList* Groups() const { return FGroups.get(); }
    Integer GroupCount() const { return FGroups->Count(); }
    TXIPanelList* Group(Integer Index) const;
    TColor Colors(TXIPanelColor Index) const { return FColors[Index]; }
    // UpdateColor on every panel made.
    void SetColors(TXIPanelColor Index, TColor Value);

    TXIPanelList* AddGroup();
    // The group and its panels go; the groups after it move up at once.
    void DeleteGroup(Integer Index);
    void Clear();
    // RepaintPanels of group Group, when there is one.
    void RepaintPanels(Integer Group, Integer From, Integer To);
    // The current group; the first when none is, null without groups.
    TXIPanelList* GetCurrentGroup() const;
    // The group becomes the current pair's (its item none), or no group
    // for -1; an index beyond the groups changes nothing.
    void SetCurrentGroup(Integer Index);
    // The current pair becomes (List, Item): the group and item left are
    // deselected (without MultiSelect, the item of the group left too),
    // then the events in that order: OnItemDeselected (the item's data),
    // OnDeselected (the group), OnSelected, OnItemSelected. Nothing is
    // made. Item -1 keeps the group alone. Without Select the item only
    // becomes the current one (the keyboard's focused cell), unselected.
    void SetCurrent(TXIPanelList* List, Integer Item, bool Select = true);
    // The current item moved by a key over the items shown (rolled-up
    // groups left out), as in an icon view: Left and Right step along the
    // items, Up and Down a row (to the last item of a shorter row, on into
    // the group before or after at the same column), Home and End to the
    // first and last. Without a current item any move goes to the first
    // (the current group's when it has one). It is not selected. False
    // when there is nothing to move to.
    enum class TMove : Byte { Left, Right, Up, Down, Home, End, First };
    bool MoveCurrent(TMove Move);
    // An item's selection off (OnItemDeselected); the current pair keeps
    // its group when it was its item.
    void Deselect(TXIPanelList* List, Integer Item);
    void UpdateFullWidth();
    void Relayout();
    // Posts the panel's removal to the gear's window.
    void HidePanel(TXIPanel* Panel);
    bool Updating() const { return FUpdateCount > 0; }

    // A panel goes: pending removals of it are dropped.
    void PanelGone(TXIPanel* Panel);
    // Host's client width; 0 without a host.
    Integer HostClientWidth() const;

    // The groups' height one below the other.
    Integer ContentHeight() const { return FContentHeight; }
    // The groups laid out again from the message loop, once for any
    // number of changes before it.
    void LayoutLater();
    // A change waiting for the message loop is laid out now.
    void FlushLayout();
    // The view moved or changed: the panels follow it from the message loop.
    void ViewChanged();
    // The panels in view made, the others released, now.
    void UpdateView();
    // The item and group panels made now, and the passes over the groups
    // so far (each places every group once; one of none is not counted).
    Integer MadePanels() const;
    Integer MadeGroupPanels() const { return Integer(FMadeGroups.size()); }
    Int64 LayoutPasses() const { return FLayoutPasses; }
    // The size of the panel class's items, without making one: a gear
    // that knows its panels' cell tells it; the others answer the last
    // panel made (the height 0 and the width -1, unknown, before one).
    virtual Integer EstimatedItemHeight() const { return std::max(FItemHeight, 0); }
    virtual Integer EstimatedItemWidth() const { return FItemWidth; }
    // A group's caption bar height: the first group panel's; 0 before one.
    Integer CaptionHeight() const { return std::max(FCaptionHeight, 0); }

    // The item events of the model carry the item's data as Sender; those
    // of a panel (clicks, the data changed) the panel.
    TNotifyEvent OnItemSelected;
    TNotifyEvent OnItemDeselected;
    TNotifyEvent OnItemCheckChanged;
    TNotifyEvent OnItemDataChanged;
    TNotifyEvent OnItemClick;
    TNotifyEvent OnItemDblClick;
    TNotifyEvent OnItemHide;
    TXMouseHitEvent OnItemMouseHot;
    TXMouseHitEvent OnItemMouseBtnLeft;
    TXMouseHitEvent OnItemMouseBtnRight;
    TNotifyEvent OnSelected;
    TNotifyEvent OnDeselected;
    TNotifyEvent OnCheckChanged;
    // A panel was made for its item (Sender the panel), or released
    // (Sender the item's data).
    TNotifyEvent OnItemMade;
    TNotifyEvent OnItemReleased;

    // Raises Event with Sender; False when the call freed the gear.
    bool Raise(const TNotifyEvent& Event, TObject* Sender);
    bool RaiseHit(const TXMouseHitEvent& Event, TObject* Sender, Integer Hit, Integer X, Integer Y);
    TLifeMark& LifeMark() { return FLife; }

    // The view's side, told by the groups.
    // Every group's top from the first; the made group panels placed and
    // the box told the content's height. Outside a box the group panels
    // are aligned and place themselves.
    void PlaceGroups();
    // A group's height changed (rolled up or down): the groups placed now,
    // unless a layout due from the loop places them anyway.
    void GroupHeightChanged();
    // A group made its group panel (the first gives the caption height),
    // or let it go.
    void GroupPanelMade(TXIPanelList* List, Integer ACaptionHeight);
    void GroupPanelGone(TXIPanelList* List);
    // A panel was made: the estimates take its size (the columns follow
    // from the loop when its width was not known).
    void Measured(TXIPanel* Panel);
    // The group's item Index was deleted: the current pair follows.
    void ItemDeleted(TXIPanelList* List, Integer Index);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The removal posted for Serial arrives.
    void HidePanelNow(UInt64 Serial);

private:
    // What the posted pass has to do; one pass for any number of changes.
    enum class TDue : Byte { Nothing, View, Layout };
    void Post(TDue Due);
    // The part of the content the view covers: the box's visible area and
    // a quarter of it either way; all of it outside a box.
    std::pair<Integer, Integer> ViewSpan() const;
    // The groups whose places meet [Top, Bottom).
    std::vector<TXIPanelList*> GroupsBetween(Integer Top, Integer Bottom) const;

    Integer FColumns = 0;
    bool FFullWidth = false;
    bool FMultiSelect = false;
    bool FThemed = false;
    TClass FPanelClass = nullptr;
    TClass FGroupPanelClass = nullptr;
    TWinControl* FHost = nullptr;
    Integer FWorkColumns = 0;
    TXIPanelList* FCurrentGroup = nullptr;
    Integer FCurrentItem = -1;
    Integer FUpdateCount = 0;
    // Counts deletions of groups, so that a round of calls out sees that a
    // group it holds may have gone without looking for it.
    UInt64 FGroupsChanged = 0;
    std::array<TColor, 6> FColors {};
    TOwnedPtr<TXIPanelGroupList> FGroups;
    // Removals posted and not yet done, by serial; a panel that goes
    // takes its own out, so a later panel at its address is never hit.
    std::unordered_map<UInt64, TXIPanel*> FPendingHides;
    UInt64 FNextHide = 1;
    TXICustomPanelsBox* FBox = nullptr;
    Integer FContentHeight = 0;
    Integer FItemHeight = -1;
    Integer FItemWidth = -1;
    Integer FCaptionHeight = -1;
    Int64 FLayoutPasses = 0;
    TDue FDue = TDue::Nothing;
    // The groups whose group panels are made.
    std::vector<TXIPanelList*> FMadeGroups;
};

// The gear with its colours published.
class TXIPanels : public TXICustomPanels {
    X_CLASS(TXIPanels, TXICustomPanels)
public:
    template<TXIPanelColor I>
    TColor Col() const
    {
        return Colors(I);
    }
    template<TXIPanelColor I>
    void SetCol(TColor Value)
    {
        SetColors(I, Value);
    }
};

// ---- thumbnails ----

class TXIThnPanels;

// A panel of the thumbnail gear.
class TXICustomThnPanel : public TXIPanel {
    X_CLASS(TXICustomThnPanel, TXIPanel)
public:
    // The thumbnail gear of its group; null outside one.
    TXIThnPanels* ThnPanels() const;
    // One cell of the gear's geometry.
    void LoadData() override;
    // Its drawn thumbnail leaves the gear's cache.
    void BeforeDestruction() override;

    // The gear's current item while the box holding it has the focus.
    bool IsFocusedCell();

protected:
    // The title the panel shows for TitleType: the position from 1, or the
    // picture's size; empty for none.
    virtual String TitleText();
    // The focus frame round the cell when it is the focused one.
    void DrawFocusCell();
    // A press gives the box the focus (the cell follows with the click).
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    // The item's thumbnail into ThumbRect on Ground (Ground alone for a
    // picture that does not draw).
    void DrawThumbnail(TXImageItem* Item, bool KeepAspectRatio, TColor Ground);
    // The one-pixel bevel round ThumbRect in the shades of the item colour.
    void DrawThumbnailBevel();
    // Written twice, black one pixel down and right, then white.
    void DrawShadowedTitle(const String& Text);
};

// A picture (Data a TXImageItem) with a title, a check box and a row of
// buttons along its top.
class TXIThnPanel : public TXICustomThnPanel {
    X_CLASS(TXIThnPanel, TXICustomThnPanel)
    X_DECLARE_MESSAGES(TXIThnPanel)
public:
    void Create(TComponent* AOwner) override;

    void LoadData() override;
    void UpdateCheck() override;
    void CheckBoxClicked() override;
    // 30 + the button under the point, else 0.
    Integer GetHotHit(Integer X, Integer Y) override;
    Integer GetLeftHit(Integer X, Integer Y) override;

    TXCheckBox* CheckBox() const { return FCheckBox; }
    // 30 + the index of the hot button; 0 for none.
    Integer HotButton() const { return FHotButton; }

protected:
    void Paint() override;
    void CMMouseLeave(TMessage& Message);

private:
    // The button whose rectangle holds the point; -1 for none.
    Integer ButtonAt(Integer X, Integer Y);
    void PaintButtons();

    TXCheckBox* FCheckBox = nullptr;
    Integer FHotButton = 0;
};

// A design template (Data a TXTemplateItem) with its title.
class TXITemplatePanel : public TXICustomThnPanel {
    X_CLASS(TXITemplatePanel, TXICustomThnPanel)
protected:
    void Paint() override;
    String TitleText() override;
};

// The gear of thumbnail panels: the cell geometry, the title, the check
// boxes and the button pictures, and the drawn thumbnails.
class TXIThnPanels : public TXIPanels {
    X_CLASS(TXIThnPanels, TXIPanels)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;

    // 0 Border, 1 ThnWidth, 2 ThnHeight; each recomputes the geometry.
    Integer ThnSize(Integer Index) const { return FSizes[size_t(std::clamp(Index, 0, 2))]; }
    void SetThnSize(Integer Index, Integer Value);
    template<Integer I>
    Integer Size() const
    {
        return ThnSize(I);
    }
    template<Integer I>
    void SetSize(Integer Value)
    {
        SetThnSize(I, Value);
    }
    Integer Border() const { return FSizes[0]; }
    Integer ThnWidth() const { return FSizes[1]; }
    Integer ThnHeight() const { return FSizes[2]; }
    TXThnTitleType TitleType() const { return FTitleType; }
    void SetTitleType(TXThnTitleType Value) { FTitleType = Value; }
    TXThnTitlePosition TitlePosition() const { return FTitlePosition; }
    void SetTitlePosition(TXThnTitlePosition Value);
    TColor BgColor() const { return FBgColor; }
    void SetBgColor(TColor Value) { FBgColor = Value; }
    bool optCheckBox() const { return FCheckBox; }
    void SetoptCheckBox(bool Value) { FCheckBox = Value; }
    bool optKeepAspectRatio() const { return FKeepAspectRatio; }
    void SetoptKeepAspectRatio(bool Value) { FKeepAspectRatio = Value; }
    bool optShowButtonsHint() const { return FShowButtonsHint; }
    void SetoptShowButtonsHint(bool Value) { FShowButtonsHint = Value; }
    TXThnButtonEnabledEvent OnItemButtonEnabled;

    TXSkinImagesBox* ButtonImages() const { return FBoxes.Plain; }
    void SetButtonImages(TXSkinImagesBox* Value) { Bind(FBoxes.Plain, Value); }
    TXSkinImagesBox* HotButtonImages() const { return FBoxes.Hot; }
    void SetHotButtonImages(TXSkinImagesBox* Value) { Bind(FBoxes.Hot, Value); }
    TXSkinImagesBox* DisabledButtonImages() const { return FBoxes.Disabled; }
    void SetDisabledButtonImages(TXSkinImagesBox* Value) { Bind(FBoxes.Disabled, Value); }
    const TXThnButtonBoxes& ButtonBoxes() const { return FBoxes; }

    // The geometry of the settings; the button rectangles follow the
    // pictures the button box holds now.
    const TXThnGeometry& Geometry();
    Integer CellWidth() { return Geometry().CellWidth; }
    Integer CellHeight() { return Geometry().CellHeight; }
    // Every panel takes one cell.
    Integer EstimatedItemHeight() const override;
    Integer EstimatedItemWidth() const override;

    // The sizes, then every panel takes the new cell and the groups are
    // laid out again.
    void SetThumbnailSize(Integer Width, Integer Height, Integer ABorder);
    // Recomputes the geometry (not at design time).
    void UpdateLayout();
    void Loaded() override;
    // The drawn thumbnails of the panels that showed last; the budget
    // follows the host's visible area.
    TXThumbnailCache* Thumbnails() { return &FThumbnails; }
    void UpdateThumbnailBudget();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void Bind(TXSkinImagesBox*& Slot, TXSkinImagesBox* Box);

    std::array<Integer, 3> FSizes { 4, 128, 96 };
    TXThnTitleType FTitleType = tiNone;
    TXThnTitlePosition FTitlePosition = tpThn;
    TColor FBgColor = clWhite;
    bool FCheckBox = false;
    bool FKeepAspectRatio = true;
    bool FShowButtonsHint = false;
    TXThnButtonBoxes FBoxes;
    TXThnGeometry FGeometry;
    std::vector<TXSize> FGeometryButtons;
    bool FGeometryValid = false;
    TXThumbnailCache FThumbnails { 4 << 20 };
};

// ---- boxes ----

// A scroll box that holds image panel groups and lays them out again when
// it is loaded or resized (a frame that changes with the window, its edge
// or a scroll bar, resizes it too).
class TXICustomPanelsBox : public TXScrollBox {
    X_CLASS(TXICustomPanelsBox, TXScrollBox)
public:
    void Loaded() override;
    virtual void UpdateLayout() = 0;
    // The gear whose groups it shows (set by the gear's SetHost).
    TXICustomPanels* Content() const { return FContent; }
    void SetContent(TXICustomPanels* Value) { FContent = Value; }
    // The gear's content height changed: the scroll bars follow.
    void ContentChanged() { UpdateScrollBars(); }

protected:
    void Resize() override;
    // The groups' height, though most of their panels are not made.
    Integer ContentExtent(TScrollBarKind Kind) override;
    void Scrolled() override;

private:
    // A layout changes the scroll bars, which resize the client area.
    bool FLayingOut = false;
    TXICustomPanels* FContent = nullptr;
    void Layout();
};

// The box of thumbnail panels: its gear Groups (owned, Host the box). It
// is one tab stop, as an icon view is: the gear's current item is its
// focused cell, framed while the box has the focus; the arrows, Home and
// End move it (MoveCurrent) and bring it into view, and Space checks it
// (optCheckBox) or, without check boxes, selects it. A click on a panel
// gives the box the focus.
class TXIThnPanelsBox : public TXICustomPanelsBox {
    X_CLASS(TXIThnPanelsBox, TXICustomPanelsBox)
    X_DECLARE_MESSAGES(TXIThnPanelsBox)
public:
    void Create(TComponent* AOwner) override;
    TXIThnPanels* Groups() const { return FGroups; }
    // Full width, then the columns and rows again; the thumbnail cache
    // follows the new visible area.
    void UpdateLayout() override;
    // The current item scrolled into view and its panel made.
    void ShowCurrent();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool WantsKey(Word Key) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    // The focused cell shows its frame, or loses it.
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);

private:
    void RepaintCurrent();

    TXIThnPanels* FGroups = nullptr;
};

// Thumbnail panels of design templates.
class TXITemplatePanelsBox : public TXIThnPanelsBox {
    X_CLASS(TXITemplatePanelsBox, TXIThnPanelsBox)
public:
    void Create(TComponent* AOwner) override;
};
