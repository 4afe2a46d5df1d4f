// The model: the groups' items and states, the current (group, item) pair,
// the gear's events and removals. Nothing here makes a panel; the view
// (XImagePanels.View.cpp) makes and releases them and shows the states.
#include "framework/graphics/XImagePanels.h"
#include <algorithm>

// Keeps the model behind a grouped panel view. For each group it stores the per-item entries
// (data, made panel, checked, selected, top, height) and the group's caption, check and roll
// states. The owning gear holds the single current (group, item) pair, the colours, the pending
// deferred hides and the events. Item and group setters route selection through the gear's
// SetCurrent and Deselect. These store every state first, then refresh any made panels, then raise
// the queued events, each through Raise and a life watch. PanelFreed, Notification and PanelGone
// let go of views freed from outside, so the entries and counts stay consistent.
X_REGISTER_CLASS(TXIPanelList)
X_REGISTER_CLASS(TXIPanelGroupList)
X_REGISTER_CLASS(TXICustomPanels)
X_REGISTER_CLASS(TXIPanels)

X_PUBLISHED(TXICustomPanels)
{
    // SetColumns clamps negative values to 0, so the stored column count is never below 0.
    X_PROP(Columns, Columns, SetColumns).Default(0);
    X_PROP(FullWidth, FullWidth, SetFullWidth).Default(false);
    X_PROP(MultiSelect, MultiSelect, SetMultiSelect).Default(false);
    X_PROP(Themed, Themed, SetThemed).Default(false);
}

X_PUBLISHED(TXIPanels)
{
    // Each colour property reads and writes one slot of FColors through the template index. The
    // defaults repeat, in the same order, the values that Create puts into FColors.
    X_PROP(ItemColor, Col<picItem>, SetCol<picItem>).Default(clBtnFace);
    X_PROP(SelectedItemColor, Col<picSelectedItem>, SetCol<picSelectedItem>).Default(0xF5EFE3);
    X_PROP(Color, Col<picGroup>, SetCol<picGroup>).Default(clBtnFace);
    X_PROP(SelectedColor, Col<picSelectedGroup>, SetCol<picSelectedGroup>).Default(0xF5EFE3);
    X_PROP(CaptionColor, Col<picCaption>, SetCol<picCaption>).Default(clBtnText);
    X_PROP(SelectedCaptionColor, Col<picSelectedCaption>, SetCol<picSelectedCaption>).Default(clBlack);
}

// ---- group: items and states ----

void TXIPanelList::Create(TXICustomPanels* APanels)
{
    // Methods that reach the gear dereference FPanels without a check, so a group is only usable
    // after Create has set it.
    FPanels = APanels;
}

TXIPanelList::~TXIPanelList()
{
    // The walk stops once FMade is zero, so a group with no made panels does not scan its entries
    // before the entries and the group panel go.
    for (Integer I = 0; I < Count() && FMade > 0; ++I)
        if (TXIPanel* P = DetachPanel(I))
            P->Free();
    FEntries.clear();
    FreeGroupPanel();
}

TXIPanel* TXIPanelList::Panel(Integer Index) const
{
    // Null means either an index out of range or an item whose panel is not made; callers use it
    // to skip view work.
    return Index >= 0 && Index < Count() ? FEntries[size_t(Index)].Panel : nullptr;
}

void TXIPanelList::RepaintPanels(Integer From, Integer To)
{
    // The range is half-open and clamped: From -3, To 10 on a group of 4 repaints items 0 to 3.
    // Unmade items are skipped.
    for (Integer I = std::max(From, 0); I < std::min(To, Count()); ++I)
        if (TXIPanel* P = Panel(I))
            P->Invalidate();
}

Integer TXIPanelList::IndexOf(TXIPanel* Panel) const
{
    // Uses the panel's own stored index instead of searching the entries. RenumberFrom keeps those
    // indexes right after a deletion, and a panel of another group gives -1.
    return Panel && Panel->Group() == this ? Panel->Index() : -1;
}

TObject* TXIPanelList::Data(Integer Index) const
{
    return Index >= 0 && Index < Count() ? FEntries[size_t(Index)].Data : nullptr;
}

bool TXIPanelList::ItemChecked(Integer Index) const
{
    return Index >= 0 && Index < Count() && FEntries[size_t(Index)].Checked;
}

bool TXIPanelList::ItemSelected(Integer Index) const
{
    return Index >= 0 && Index < Count() && FEntries[size_t(Index)].Selected;
}

Integer TXIPanelList::SelectedIndex() const
{
    // The current item may itself be -1 while this group is current, for example after Deselect or
    // SetGroupSelected.
    return FPanels->CurrentGroup() == this ? FPanels->CurrentItem() : -1;
}

bool TXIPanelList::GroupSelected() const
{
    return FPanels->CurrentGroup() == this;
}

void TXIPanelList::SetItemChecked(Integer Index, bool Value)
{
    // An unchanged value returns before the event, so checking an already checked item raises
    // nothing.
    if (Index < 0 || Index >= Count() || FEntries[size_t(Index)].Checked == Value)
        return;
    FEntries[size_t(Index)].Checked = Value;
    // The panel shows the new state before the event, so a handler sees the view already updated;
    // the event's sender is the item's Data, not the group.
    ShowChecked(Index);
    FPanels->Raise(FPanels->OnItemCheckChanged, FEntries[size_t(Index)].Data);
}

void TXIPanelList::SetItemSelected(Integer Index, bool Value)
{
    if (Index < 0 || Index >= Count())
        return;
    // Selection goes through the gear so that single-select clearing and the events apply.
    // Deselecting an item that is not selected does nothing there.
    if (Value)
        FPanels->SetCurrent(this, Index);
    else
        FPanels->Deselect(this, Index);
}

void TXIPanelList::ShowSelected(Integer Index)
{
    if (TXIPanel* P = Panel(Index))
        P->UpdateSelected();
}

void TXIPanelList::ShowChecked(Integer Index)
{
    if (TXIPanel* P = Panel(Index))
        P->UpdateCheck();
}

void TXIPanelList::PanelFreed(TXIPanel* Panel)
{
    // Freed from outside (its group panel went with the host, or a
    // handler freed it): the view lets go of it and the item stays, so
    // the model is whole whatever happens to the view.
    const Integer I = Panel->FItem;
    // Cleared first, so the panel no longer carries an item index even when the checks below
    // return early.
    Panel->FItem = -1;
    // Only an entry that still points at this very panel is cleared; a stale index leaves the
    // entries and FMade alone.
    if (I < 0 || I >= Count() || FEntries[size_t(I)].Panel != Panel)
        return;
    FEntries[size_t(I)].Panel = nullptr;
    --FMade;
}

Integer TXIPanelList::AddItem(TObject* AData)
{
    // Only data is stored: no panel is made, and the view's later layout deals with it.
    TXIPanelEntry E;
    E.Data = AData;
    FEntries.push_back(E);
    // One layout for a whole fill, from the message loop; the view follows.
    FPanels->LayoutLater();
    return Count() - 1;
}

void TXIPanelList::ReserveItems(Integer More)
{
    // A negative More counts as 0, and growth at least doubles: size 10, capacity 16, More 10
    // gives Wanted 20, reserved as max(20, 32) = 32.
    const size_t Wanted = FEntries.size() + size_t(std::max(More, 0));
    if (Wanted > FEntries.capacity())
        FEntries.reserve(std::max(Wanted, FEntries.capacity() * 2));
}

TXIPanel* TXIPanelList::AddPanel(TObject* AData)
{
    // Unlike AddItem, this lays out from the new index at once and makes the panel immediately,
    // returning it.
    TXIPanelEntry E;
    E.Data = AData;
    FEntries.push_back(E);
    const Integer Index = Count() - 1;
    Layout(Index);
    return MakePanel(Index);
}

void TXIPanelList::AddCollectionPanels(TCollection* Collection)
{
    // A null collection is ignored. Each collection item becomes a panel-less entry through
    // AddItem, so the whole fill waits for one deferred layout.
    if (!Collection)
        return;
    for (Integer I = 0; I < Collection->Count(); ++I)
        AddItem(Collection->Items(I));
}

void TXIPanelList::RenumberFrom(Integer Index)
{
    // After an erase, the entries from Index on have shifted down by one; only made panels carry
    // an index to rewrite.
    for (Integer J = std::max(Index, 0); J < Count(); ++J)
        if (TXIPanel* P = FEntries[size_t(J)].Panel)
            P->FItem = J;
}

void TXIPanelList::DeletePanel(Integer Index)
{
    if (Index < 0 || Index >= Count())
        return;
    // The gear is told while indexes are still the old ones. With current item 5, deleting 3 gives
    // 4, deleting 5 gives -1, and deleting 7 leaves 5.
    FPanels->ItemDeleted(this, Index);
    if (TXIPanel* P = DetachPanel(Index))
        P->Free();
    FEntries.erase(FEntries.begin() + Index);
    RenumberFrom(Index);
    Layout(Index);
}

void TXIPanelList::SetSelectedIndex(Integer Index)
{
    // -1 is accepted and clears the item; anything below -1 or past the end is ignored.
    if (Index < -1 || Index >= Count())
        return;
    // Nothing to undo in a group that is not the current one.
    if (Index < 0 && !GroupSelected())
        return;
    FPanels->SetCurrent(this, Index);
}

void TXIPanelList::CheckAll()
{
    // The check event may free the group, so the loop ends when the watch sees that. Count is read
    // again on each pass, so items a handler adds or removes are followed.
    TLifeWatch Watch(FLife);
    for (Integer I = 0; I < Count() && !Watch.Freed(); ++I)
        SetItemChecked(I, true);
}

void TXIPanelList::UncheckAll()
{
    TLifeWatch Watch(FLife);
    for (Integer I = 0; I < Count() && !Watch.Freed(); ++I)
        SetItemChecked(I, false);
}

void TXIPanelList::SaveAllData()
{
    // From a snapshot of the made panels, each watched: a save is the panel
    // class's own code and may add or delete items (the entries move) or
    // free a panel.
    std::vector<TXIPanel*> Made;
    TLifeWatches Watches;
    // Collection stops once Made holds FMade panels, because the entries beyond have none.
    for (Integer I = 0; I < Count() && Integer(Made.size()) < FMade; ++I)
        if (TXIPanel* P = FEntries[size_t(I)].Panel) {
            Made.push_back(P);
            Watches.Add(P->LifeMark());
        }
    TLifeWatch Watch(FLife);
    for (size_t I = 0; I < Made.size() && !Watch.Freed(); ++I)
        if (!Watches.Freed(I) && IndexOf(Made[I]) >= 0)
            Made[I]->SaveData();
}

Integer TXIPanelList::ItemTop(Integer Index) const
{
    return Index >= 0 && Index < Count() ? FEntries[size_t(Index)].Top : 0;
}

Integer TXIPanelList::ItemHeight(Integer Index) const
{
    if (Index < 0 || Index >= Count())
        return 0;
    const TXIPanelEntry& E = FEntries[size_t(Index)];
    // A negative Height means the item has not been measured, and the gear's estimate stands in.
    return E.Height >= 0 ? E.Height : FPanels->EstimatedItemHeight();
}

Integer TXIPanelList::ContentHeight() const
{
    if (FEntries.empty())
        return 0;
    const TXIPanelEntry& Last = FEntries.back();
    const Integer H = Last.Height >= 0 ? Last.Height : FPanels->EstimatedItemHeight();
    // Tops count from the group's top including the caption bar: with caption 20, last Top 120 and
    // height 40, the content is 140.
    return Last.Top + H - CaptionHeight();
}

Integer TXIPanelList::CaptionHeight() const
{
    return FPanels->CaptionHeight();
}

Integer TXIPanelList::GroupHeight() const
{
    // A rolled-up group is only its caption bar tall.
    return CaptionHeight() + (FStates.RolledUp ? 0 : ContentHeight());
}

// ---- group: its own states ----

// Each setter changes the state, then a made group panel shows it: the
// panel's event for that comes back with the state it already has and
// ends. The panel's own changes (a click on the bar, its check box, its
// roll) come through the same handlers into the setters.

void TXIPanelList::UpdateCaptionColors()
{
    // Does nothing until a group panel with a caption bar exists. The colour pair follows whether
    // this group is the current one.
    if (!FGroupPanel || !FGroupPanel->CaptionBar())
        return;
    const bool Selected = GroupSelected();
    FGroupPanel->CaptionBar()->SetColors(FPanels->Colors(Selected ? picSelectedGroup : picGroup),
        FPanels->Colors(Selected ? picSelectedCaption : picCaption));
}

void TXIPanelList::SetGroupCaption(const String& Value)
{
    // Stored in FStates whether or not a group panel exists; the caption bar gets the text as well
    // as the panel.
    FStates.Caption = Value;
    if (FGroupPanel) {
        FGroupPanel->SetCaption(Value);
        if (FGroupPanel->CaptionBar())
            FGroupPanel->CaptionBar()->SetCaption(Value);
    }
}

void TXIPanelList::SetShowGroupCheckBox(bool Value)
{
    FStates.ShowCheckBox = Value;
    if (FGroupPanel)
        FGroupPanel->SetShowCheckBox(Value);
}

void TXIPanelList::SetGroupChecked(bool Value)
{
    if (Value == FStates.Checked)
        return;
    FStates.Checked = Value;
    if (FGroupPanel)
        FGroupPanel->SetChecked(Value);
    // The sender of OnCheckChanged is the group itself; the event is raised only on a real change.
    FPanels->Raise(FPanels->OnCheckChanged, this);
}

void TXIPanelList::SetRolledUp(bool Value)
{
    if (Value == FStates.RolledUp)
        return;
    FStates.RolledUp = Value;
    if (FGroupPanel)
        FGroupPanel->SetRollUpState(Value);
    // The gear is told because GroupHeight now differs.
    FPanels->GroupHeightChanged();
}

void TXIPanelList::SetGroupSelected(bool Value)
{
    if (Value == GroupSelected())
        return;
    // Selecting a group makes it current with no current item. Deselecting clears the current
    // pair, and is only reached when this group is current.
    FPanels->SetCurrent(Value ? this : nullptr, -1);
}

void TXIPanelList::ShowGroupSelected()
{
    if (!FGroupPanel)
        return;
    FGroupPanel->SetSelected(GroupSelected());
    UpdateCaptionColors();
}

void TXIPanelList::GroupPanelSelectChanged(TObject*)
{
    if (FGroupPanel && FGroupPanel->Selected() != GroupSelected())
        SetGroupSelected(FGroupPanel->Selected());
}

void TXIPanelList::GroupCheckChanged(TObject*)
{
    if (FGroupPanel && FGroupPanel->Checked() != FStates.Checked)
        SetGroupChecked(FGroupPanel->Checked());
}

void TXIPanelList::GroupRollUpChanged(TObject*)
{
    if (FGroupPanel && FGroupPanel->RollUpState() != FStates.RolledUp)
        SetRolledUp(FGroupPanel->RollUpState());
}

// ---- gear ----

void TXICustomPanels::Create(TComponent* AOwner)
{
    // The default panel and group panel classes are set here; the setters below accept only
    // subclasses that have a factory.
    FGroups.reset(New<TXIPanelGroupList>(true));
    FPanelClass = TXIPanel::StaticClass();
    FGroupPanelClass = TXIGroupPanel::StaticClass();
    FColors = { clBtnFace, 0xF5EFE3, clBtnFace, 0xF5EFE3, clBtnText, clBlack };
    inherited::Create(AOwner);
    SetName(u"Groups");
}

void TXICustomPanels::BeforeDestruction()
{
    // The groups (and with them their group panels) go before the gear
    // frees its components.
    Clear();
    // A hide message still queued later finds no serial here, and HidePanelNow returns.
    FPendingHides.clear();
    // Drops the free notification and releases the box's content while the gear can still do so.
    SetHost(nullptr);
    inherited::BeforeDestruction();
}

void TXICustomPanels::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The host is being destroyed, so both pointers are just cleared instead of going through
    // SetHost.
    if (AComponent == FHost) {
        FHost = nullptr;
        FBox = nullptr;
    }
    // A group panel freed with its parent window: its group lets go of it.
    for (TXIPanelList* List : FMadeGroups)
        if (List->GroupPanel() == AComponent) {
            List->GroupPanelFreed();
            break;
        }
}

void TXICustomPanels::SetHost(TWinControl* Value)
{
    if (Value == FHost)
        return;
    if (FHost)
        FHost->RemoveFreeNotification(this);
    // The content is released only if the box still shows this gear.
    if (FBox && FBox->Content() == this)
        FBox->SetContent(nullptr);
    FHost = Value;
    // FBox is set only when the host is a TXICustomPanelsBox; otherwise it stays null.
    FBox = DynamicCast<TXICustomPanelsBox>(Value);
    if (FBox)
        FBox->SetContent(this);
    if (Value)
        Value->FreeNotification(this);
}

void TXICustomPanels::SetPanelClass(TClass Value)
{
    // A class that fails the check is ignored silently, and the current one stays.
    if (Value && Value->InheritsFrom(TXIPanel::StaticClass()) && Value->Factory)
        FPanelClass = Value;
}

void TXICustomPanels::SetGroupPanelClass(TClass Value)
{
    // An invalid or unchanged class returns here, so the caption height resets only on a real
    // change.
    if (!Value || !Value->InheritsFrom(TXGroupPanel::StaticClass()) || !Value->Factory || Value == FGroupPanelClass)
        return;
    FGroupPanelClass = Value;
    // Its caption bar may be another height: the next group panel tells.
    FCaptionHeight = -1;
}

void TXICustomPanels::SetMultiSelect(bool Value)
{
    if (Value == FMultiSelect)
        return;
    FMultiSelect = Value;
    // Turning multi-select on keeps every existing selection as it is.
    if (Value)
        return;
    // Only the current item stays selected, as a click would leave it.
    for (Integer G = 0; G < FGroups->Count(); ++G) {
        TXIPanelList* List = FGroups->GetItem(G);
        for (Integer I = 0; I < List->Count(); ++I)
            if (List->ItemSelected(I) && !(List == FCurrentGroup && I == FCurrentItem)) {
                List->StoreSelected(I, false);
                List->ShowSelected(I);
            }
    }
}

void TXICustomPanels::SetColumns(Integer Value)
{
    FColumns = std::max(Value, 0);
    Relayout();
}

void TXICustomPanels::SetFullWidth(bool Value)
{
    FFullWidth = Value;
    UpdateFullWidth();
}

void TXICustomPanels::SetColors(TXIPanelColor Index, TColor Value)
{
    FColors[Index] = Value;
    // Only what is made shows colours; the others take them when made.
    for (TXIPanelList* List : std::vector<TXIPanelList*>(FMadeGroups)) {
        List->UpdateCaptionColors();
        // The inner walk is skipped for groups with no made panels.
        for (Integer I = 0; I < List->Count() && List->MadeCount() > 0; ++I)
            if (TXIPanel* P = List->Panel(I))
                P->UpdateColor();
    }
}

Integer TXICustomPanels::HostClientWidth() const
{
    return FHost ? FHost->ClientWidth() : 0;
}

Integer TXICustomPanels::MadePanels() const
{
    Integer Made = 0;
    for (const TXIPanelList* List : FMadeGroups)
        Made += List->MadeCount();
    return Made;
}

bool TXICustomPanels::Raise(const TNotifyEvent& Event, TObject* Sender)
{
    // A missing handler counts as success; false means the gear was freed during the call.
    if (!Event)
        return true;
    TLifeWatch Watch(FLife);
    // A copy is called, so a handler that reassigns or clears the event does not affect the call
    // in progress.
    const TNotifyEvent Call = Event;
    Call(Sender);
    return !Watch.Freed();
}

bool TXICustomPanels::RaiseHit(const TXMouseHitEvent& Event, TObject* Sender, Integer Hit, Integer X, Integer Y)
{
    if (!Event)
        return true;
    TLifeWatch Watch(FLife);
    const TXMouseHitEvent Call = Event;
    Call(Sender, Hit, X, Y);
    return !Watch.Freed();
}

TXIPanelList* TXICustomPanels::Group(Integer Index) const
{
    return Index >= 0 && Index < FGroups->Count() ? FGroups->GetItem(Index) : nullptr;
}

TXIPanelList* TXICustomPanels::AddGroup()
{
    auto* List = New<TXIPanelList>(this);
    // The index equals the group's position because it is set before Add appends.
    List->SetGroupIndex(FGroups->Count());
    FGroups->Add(List);
    // The first group panel gives the caption bar's height the layout
    // counts with; the others come with the view.
    if (FCaptionHeight < 0)
        List->MakeGroupPanel();
    LayoutLater();
    return List;
}

void TXICustomPanels::DeleteGroup(Integer Index)
{
    TXIPanelList* List = Group(Index);
    if (!List)
        return;
    // The current pair is cleared silently: no deselect events are raised for a deleted group.
    if (List == FCurrentGroup) {
        FCurrentGroup = nullptr;
        FCurrentItem = -1;
    }
    // Bumping the counter ends any SetCurrent event round in progress, whose senders may belong to
    // this group.
    ++FGroupsChanged;
    FGroups->Delete(Index);
    for (Integer G = Index; G < FGroups->Count(); ++G)
        FGroups->GetItem(G)->SetGroupIndex(G);
    // The groups after it move up now, not when someone asks.
    if (FGroups->Count() == 0)
        FContentHeight = 0;
    PlaceGroups();
    if (FBox)
        FBox->ContentChanged();
    ViewChanged();
}

void TXICustomPanels::Clear()
{
    ++FUpdateCount;
    // The counter ends pending event rounds, as in DeleteGroup; the current pair is cleared
    // without events.
    ++FGroupsChanged;
    FCurrentGroup = nullptr;
    FCurrentItem = -1;
    FGroups->Clear();
    FMadeGroups.clear();
    FContentHeight = 0;
    --FUpdateCount;
    if (FBox)
        FBox->ContentChanged();
}

void TXICustomPanels::RepaintPanels(Integer Group, Integer From, Integer To)
{
    if (Group >= 0 && Group < FGroups->Count())
        FGroups->GetItem(Group)->RepaintPanels(From, To);
}

TXIPanelList* TXICustomPanels::GetCurrentGroup() const
{
    if (FCurrentGroup)
        return FCurrentGroup;
    // With no current group this falls back to the first one, so the result need not be a group
    // whose GroupSelected is true.
    return FGroups->Count() > 0 ? FGroups->GetItem(0) : nullptr;
}

void TXICustomPanels::SetCurrentGroup(Integer Index)
{
    // -1 passes, Group(-1) gives null, and the current pair is cleared.
    if (Index < -1 || Index >= FGroups->Count())
        return;
    TXIPanelList* List = Group(Index);
    if (List != FCurrentGroup)
        SetCurrent(List, -1);
}

void TXICustomPanels::SetCurrent(TXIPanelList* List, Integer Item, bool Select)
{
    // A null list forces Item to -1; a bad item index for a real list ignores the whole call.
    if (List && (Item < -1 || Item >= List->Count()))
        return;
    if (!List)
        Item = -1;
    TXIPanelList* const OldList = FCurrentGroup;
    const Integer OldItem = FCurrentItem;
    // With Select true, repeating the current pair still goes on if that item is not stored as
    // selected, so it becomes selected and its event fires.
    const bool ItemComes = Select && Item >= 0 && (List != OldList || Item != OldItem || !List->ItemSelected(Item));
    if (List == OldList && Item == OldItem && !ItemComes)
        return;
    // Every state first, then the views, then the events: a handler reads
    // the new pair whatever it does.
    FCurrentGroup = List;
    FCurrentItem = Item;
    struct TDueEvent {
        const TNotifyEvent* Event;
        TObject* Sender;
    };
    std::vector<TDueEvent> Due;
    const bool ItemLeft = OldList && OldItem >= 0 && !(OldList == List && OldItem == Item);
    // With multi-select, the item left stays selected and only loses the focus view.
    if (ItemLeft && !FMultiSelect && OldList->ItemSelected(OldItem)) {
        OldList->StoreSelected(OldItem, false);
        Due.push_back({ &OnItemDeselected, OldList->Data(OldItem) });
    }
    // The cell left and the cell come show it (their selection, the focus).
    if (ItemLeft)
        OldList->ShowSelected(OldItem);
    if (OldList != List) {
        if (OldList) {
            OldList->ShowGroupSelected();
            Due.push_back({ &OnDeselected, OldList });
        }
        if (List) {
            List->ShowGroupSelected();
            Due.push_back({ &OnSelected, List });
        }
    }
    if (ItemComes) {
        List->StoreSelected(Item, true);
        Due.push_back({ &OnItemSelected, List->Data(Item) });
    }
    if (Item >= 0)
        List->ShowSelected(Item);
    // One watch: a handler that frees the gear, or deletes or clears the
    // groups (whose senders may be gone), ends the round.
    TLifeWatch Watch(FLife);
    const UInt64 Groups = FGroupsChanged;
    for (const TDueEvent& E : Due) {
        if (Watch.Freed() || FGroupsChanged != Groups)
            return;
        Raise(*E.Event, E.Sender);
    }
}

bool TXICustomPanels::MoveCurrent(TMove Move)
{
    // The groups whose items show: not empty, not rolled up.
    auto Shown = [](const TXIPanelList* List) { return List->Count() > 0 && !List->RolledUp(); };
    auto Next = [&](Integer G, Integer Step) {
        for (G += Step; G >= 0 && G < FGroups->Count(); G += Step)
            if (Shown(FGroups->GetItem(G)))
                return G;
        return Integer(-1);
    };
    const Integer FirstG = Next(-1, 1);
    if (FirstG < 0)
        return false;
    // N is at least 1, so the divisions and modulo below are defined.
    const Integer N = std::max(FWorkColumns, 1);
    TXIPanelList* List = FCurrentGroup;
    Integer I = FCurrentItem;
    // With no usable current item, the move lands on item 0 of the current group if it shows, else
    // of the first shown group. Select is false here, as everywhere in this method.
    if (Move == TMove::First || !List || I < 0 || !Shown(List)) {
        List = FCurrentGroup && Shown(FCurrentGroup) ? FCurrentGroup : FGroups->GetItem(FirstG);
        SetCurrent(List, 0, false);
        return true;
    }
    Integer G = List->GroupIndex();
    const Integer Column = I % N;
    switch (Move) {
    case TMove::Right:
        if (I + 1 < List->Count())
            ++I;
        else if (const Integer After = Next(G, 1); After >= 0)
            G = After, I = 0;
        break;
    case TMove::Left:
        if (I > 0)
            --I;
        else if (const Integer Before = Next(G, -1); Before >= 0)
            G = Before, I = FGroups->GetItem(G)->Count() - 1;
        break;
    case TMove::Down:
        // With N 3 and 8 items: I 4 goes to 7; I 5 goes to the last item 7 because row 1 is before
        // row 2; I 7 moves into the next shown group at column 1.
        if (I + N < List->Count())
            I += N;
        else if (I / N < (List->Count() - 1) / N)
            I = List->Count() - 1;
        else if (const Integer After = Next(G, 1); After >= 0)
            G = After, I = std::min(Column, FGroups->GetItem(G)->Count() - 1);
        break;
    case TMove::Up:
        if (I - N >= 0)
            I -= N;
        else if (const Integer Before = Next(G, -1); Before >= 0) {
            G = Before;
            const Integer Count = FGroups->GetItem(G)->Count();
            // The move keeps the column in the previous group's last row: Count 7, N 3, Column 1
            // gives min(6 + 1, 6) = 6.
            I = std::min((Count - 1) / N * N + Column, Count - 1);
        }
        break;
    case TMove::Home:
        G = FirstG;
        I = 0;
        break;
    case TMove::End:
        // Searching down from Count finds the last shown group, which exists because FirstG does.
        G = Next(FGroups->Count(), -1);
        I = FGroups->GetItem(G)->Count() - 1;
        break;
    case TMove::First: break;
    }
    SetCurrent(FGroups->GetItem(G), I, false);
    return true;
}

void TXICustomPanels::Deselect(TXIPanelList* List, Integer Item)
{
    if (!List || !List->ItemSelected(Item))
        return;
    List->StoreSelected(Item, false);
    // The group stays current and only the item clears; the event's sender is the item's Data.
    if (List == FCurrentGroup && Item == FCurrentItem)
        FCurrentItem = -1;
    List->ShowSelected(Item);
    Raise(OnItemDeselected, List->Data(Item));
}

void TXICustomPanels::ItemDeleted(TXIPanelList* List, Integer Index)
{
    // Deletions in other groups, or after the current item, leave the pair unchanged.
    if (List != FCurrentGroup || FCurrentItem < Index)
        return;
    FCurrentItem = FCurrentItem == Index ? -1 : FCurrentItem - 1;
}

void TXICustomPanels::HidePanel(TXIPanel* Panel)
{
    if (!Panel || !Window())
        return;
    // Serials only increase, so a stale message never matches a newer entry. Without a window
    // nothing is queued.
    const UInt64 Serial = FNextHide++;
    FPendingHides[Serial] = Panel;
    PostMessage(Window(), XM_HIDEPANEL, WPARAM(Serial), 0);
}

void TXICustomPanels::PanelGone(TXIPanel* Panel)
{
    // Every pending hide of that panel is removed, so its queued messages find nothing.
    std::erase_if(FPendingHides, [Panel](const auto& Entry) { return Entry.second == Panel; });
}

void TXICustomPanels::HidePanelNow(UInt64 Serial)
{
    const auto Found = FPendingHides.find(Serial);
    if (Found == FPendingHides.end())
        return;
    TXIPanel* Panel = Found->second;
    // The entry is erased before the handler runs, so the same serial cannot be handled twice.
    FPendingHides.erase(Found);
    // A pending panel is alive (its going takes its removal out), and so
    // is its group, which frees its panels.
    TXIPanelList* List = Panel->Group();
    if (!List || List->IndexOf(Panel) < 0)
        return;
    TLifeWatch PanelWatch(Panel->LifeMark());
    Raise(OnItemHide, Panel->Data());
    // The handler may have moved things: find the panel again.
    if (!PanelWatch.Freed() && List->IndexOf(Panel) >= 0)
        List->DeletePanel(List->IndexOf(Panel));
}
