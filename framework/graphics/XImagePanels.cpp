// The groups' items and states, the selection across groups, and the
// gear's events and removals. Nothing here makes a panel but the
// selection, which a panel takes; the view (XImagePanels.View.cpp) makes
// and releases them.
#include "framework/graphics/XImagePanels.h"
#include <algorithm>

X_REGISTER_CLASS(TXIPanelList)
X_REGISTER_CLASS(TXIPanelGroupList)
X_REGISTER_CLASS(TXICustomPanels)
X_REGISTER_CLASS(TXIPanels)

X_PUBLISHED(TXICustomPanels)
{
    X_PROP(Columns, Columns, SetColumns).Default(0);
    X_PROP(FullWidth, FullWidth, SetFullWidth).Default(false);
    X_PROP(MultiSelect, MultiSelect, SetMultiSelect).Default(false);
    X_PROP(Themed, Themed, SetThemed).Default(false);
}

X_PUBLISHED(TXIPanels)
{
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
    FPanels = APanels;
}

TXIPanelList::~TXIPanelList()
{
    for (Integer I = 0; I < Count() && FMade > 0; ++I)
        if (TXIPanel* P = DetachPanel(I))
            P->Free();
    FEntries.clear();
    FreeGroupPanel();
}

Integer TXIPanelList::GroupIndex() const
{
    return FPanels ? FPanels->Groups()->IndexOf(const_cast<TXIPanelList*>(this)) : -1;
}

TXIPanel* TXIPanelList::Panel(Integer Index) const
{
    return Index >= 0 && Index < Count() ? FEntries[size_t(Index)].Panel : nullptr;
}

void TXIPanelList::RepaintPanels(Integer From, Integer To)
{
    for (Integer I = std::max(From, 0); I < std::min(To, Count()); ++I)
        if (TXIPanel* P = Panel(I))
            P->Invalidate();
}

Integer TXIPanelList::IndexOf(TXIPanel* Panel) const
{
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

void TXIPanelList::SetItemChecked(Integer Index, bool Value)
{
    if (Index < 0 || Index >= Count())
        return;
    if (TXIPanel* P = FEntries[size_t(Index)].Panel)
        P->SetChecked(Value);
    else
        FEntries[size_t(Index)].Checked = Value;
}

void TXIPanelList::StoreStates(TXIPanel* Panel)
{
    const Integer I = IndexOf(Panel);
    if (I < 0)
        return;
    TXIPanelEntry& E = FEntries[size_t(I)];
    E.Checked = Panel->Checked();
    E.Selected = Panel->Selected();
}

void TXIPanelList::PanelFreed(TXIPanel* Panel)
{
    const Integer I = IndexOf(Panel);
    if (I < 0)
        return;
    // Freed by someone else: its item leaves the group, as a component
    // leaves its list.
    --FMade;
    FEntries.erase(FEntries.begin() + I);
    for (Integer J = I; J < Count(); ++J)
        if (TXIPanel* P = FEntries[size_t(J)].Panel)
            P->FIndex = J;
    if (FSelectedIndex == I)
        FSelectedIndex = -1;
    else if (FSelectedIndex > I)
        --FSelectedIndex;
    Panel->FGroup = nullptr;
}

Integer TXIPanelList::AddItem(TObject* AData)
{
    TXIPanelEntry E;
    E.Data = AData;
    FEntries.push_back(E);
    // One layout for a whole fill, from the message loop; the view follows.
    FPanels->LayoutLater();
    return Count() - 1;
}

void TXIPanelList::ReserveItems(Integer More)
{
    const size_t Wanted = FEntries.size() + size_t(std::max(More, 0));
    if (Wanted > FEntries.capacity())
        FEntries.reserve(std::max(Wanted, FEntries.capacity() * 2));
}

TXIPanel* TXIPanelList::AddPanel(TObject* AData)
{
    TXIPanelEntry E;
    E.Data = AData;
    FEntries.push_back(E);
    const Integer Index = Count() - 1;
    Layout(Index);
    return MakePanel(Index);
}

void TXIPanelList::AddCollectionPanels(TCollection* Collection)
{
    if (!Collection)
        return;
    for (Integer I = 0; I < Collection->Count(); ++I)
        AddItem(Collection->Items(I));
}

void TXIPanelList::DeletePanel(Integer Index)
{
    if (Index < 0 || Index >= Count())
        return;
    if (FSelectedIndex == Index)
        FSelectedIndex = -1;
    else if (FSelectedIndex > Index)
        --FSelectedIndex;
    if (TXIPanel* P = DetachPanel(Index))
        P->Free();
    FEntries.erase(FEntries.begin() + Index);
    for (Integer J = Index; J < Count(); ++J)
        if (TXIPanel* P = FEntries[size_t(J)].Panel)
            P->FIndex = J;
    Layout(Index);
}

bool TXIPanelList::DeselectOthers(Integer Keep)
{
    TLifeWatch Watch(FLife);
    // The made panels from a snapshot (handlers may free panels meanwhile);
    // the others only keep a state.
    std::vector<TXIPanel*> Made;
    for (Integer I = 0; I < Count(); ++I) {
        TXIPanelEntry& E = FEntries[size_t(I)];
        if (I == Keep)
            continue;
        if (E.Panel)
            Made.push_back(E.Panel);
        else
            E.Selected = false;
    }
    for (TXIPanel* Panel : Made) {
        TLifeWatch PanelWatch(Panel->LifeMark());
        if (Panel->Group() != this)
            continue;
        Panel->SetSelected(false);
        if (Watch.Freed())
            return false;
    }
    return true;
}

void TXIPanelList::SetSelectedIndex(Integer Index)
{
    if (Index == FSelectedIndex || Index < -1 || Index >= Count())
        return;
    FSelectedIndex = -1;
    TLifeWatch Watch(FLife);
    TXIPanel* Chosen = Index >= 0 ? MakePanel(Index) : nullptr;
    if (Watch.Freed())
        return;
    if (!FPanels->MultiSelect() && !DeselectOthers(Index))
        return;
    if (!Chosen || IndexOf(Chosen) < 0)
        return;
    FSelectedIndex = IndexOf(Chosen);
    TLifeWatch ChosenWatch(Chosen->LifeMark());
    Chosen->SetSelected(true);
    if (!ChosenWatch.Freed())
        FPanels->Raise(FPanels->OnItemSelected, Chosen);
}

void TXIPanelList::CheckAll()
{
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
    for (TXIPanelEntry& E : FEntries)
        if (E.Panel)
            E.Panel->SaveData();
}

Integer TXIPanelList::ContentHeight() const
{
    if (FEntries.empty())
        return 0;
    const TXIPanelEntry& Last = FEntries.back();
    const Integer H = Last.Height >= 0 ? Last.Height : FPanels->EstimatedItemHeight();
    return Last.Top + H - CaptionHeight();
}

Integer TXIPanelList::CaptionHeight() const
{
    return FPanels->CaptionHeight();
}

Integer TXIPanelList::GroupHeight() const
{
    return CaptionHeight() + (FStates.RolledUp ? 0 : ContentHeight());
}

// ---- group: its own states ----

// Each setter changes the state; a made group panel is set through its
// own property, whose event (the same as a click's) takes the state in
// and tells the gear.

void TXIPanelList::UpdateCaptionColors()
{
    if (!FGroupPanel || !FGroupPanel->CaptionBar())
        return;
    const bool Selected = FStates.Selected;
    FGroupPanel->CaptionBar()->SetColors(FPanels->Colors(Selected ? picSelectedGroup : picGroup),
        FPanels->Colors(Selected ? picSelectedCaption : picCaption));
}

void TXIPanelList::SetGroupCaption(const String& Value)
{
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
    if (FGroupPanel) {
        FGroupPanel->SetChecked(Value);
        return;
    }
    if (Value == FStates.Checked)
        return;
    FStates.Checked = Value;
    GroupCheckChanged(nullptr);
}

void TXIPanelList::SetRolledUp(bool Value)
{
    if (FGroupPanel) {
        FGroupPanel->SetRollUpState(Value);
        return;
    }
    if (Value == FStates.RolledUp)
        return;
    FStates.RolledUp = Value;
    GroupRollUpChanged(nullptr);
}

void TXIPanelList::SetGroupSelected(bool Value)
{
    if (FGroupPanel) {
        FGroupPanel->SetSelected(Value);
        return;
    }
    if (Value == FStates.Selected)
        return;
    FStates.Selected = Value;
    if (Value)
        GroupSelect(nullptr);
    else
        GroupDeselect(nullptr);
}

void TXIPanelList::GroupSelect(TObject*)
{
    FStates.Selected = true;
    UpdateCaptionColors();
    TLifeWatch Watch(FLife);
    if (!FPanels->Raise(FPanels->OnSelected, this) || Watch.Freed())
        return;
    FPanels->SetCurrentGroup(GroupIndex());
}

void TXIPanelList::GroupDeselect(TObject*)
{
    FStates.Selected = false;
    FSelectedIndex = -1;
    if (!FPanels->MultiSelect() && !DeselectOthers(-1))
        return;
    UpdateCaptionColors();
    FPanels->Raise(FPanels->OnDeselected, this);
}

void TXIPanelList::GroupCheckChanged(TObject*)
{
    if (FGroupPanel)
        FStates.Checked = FGroupPanel->Checked();
    FPanels->Raise(FPanels->OnCheckChanged, this);
}

void TXIPanelList::GroupRollUpChanged(TObject*)
{
    if (FGroupPanel)
        FStates.RolledUp = FGroupPanel->RollUpState();
    FPanels->GroupHeightChanged();
}

// ---- gear ----

void TXICustomPanels::Create(TComponent* AOwner)
{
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
    FPendingHides.clear();
    SetHost(nullptr);
    inherited::BeforeDestruction();
}

void TXICustomPanels::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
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
    if (FBox && FBox->Content() == this)
        FBox->SetContent(nullptr);
    FHost = Value;
    FBox = DynamicCast<TXICustomPanelsBox>(Value);
    if (FBox)
        FBox->SetContent(this);
    if (Value)
        Value->FreeNotification(this);
}

void TXICustomPanels::SetPanelClass(TClass Value)
{
    if (Value && Value->InheritsFrom(TXIPanel::StaticClass()) && Value->Factory)
        FPanelClass = Value;
}

void TXICustomPanels::SetGroupPanelClass(TClass Value)
{
    if (!Value || !Value->InheritsFrom(TXGroupPanel::StaticClass()) || !Value->Factory || Value == FGroupPanelClass)
        return;
    FGroupPanelClass = Value;
    // Its caption bar may be another height: the next group panel tells.
    FCaptionHeight = -1;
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
    if (!Event)
        return true;
    TLifeWatch Watch(FLife);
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

TXIPanelList* TXICustomPanels::AddGroup()
{
    auto* List = New<TXIPanelList>(this);
    FGroups->Add(List);
    // The first group panel gives the caption bar's height the layout
    // counts with; the others come with the view.
    if (FCaptionHeight < 0)
        List->MakeGroupPanel();
    LayoutLater();
    return List;
}

void TXICustomPanels::Clear()
{
    ++FUpdateCount;
    FGroups->Clear();
    FMadeGroups.clear();
    FCurrentGroupIndex = -1;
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
    if (FGroups->Count() == 0)
        return nullptr;
    if (FCurrentGroupIndex >= 0 && FCurrentGroupIndex < FGroups->Count())
        return FGroups->GetItem(FCurrentGroupIndex);
    return FGroups->GetItem(0);
}

void TXICustomPanels::SetCurrentGroup(Integer Index)
{
    if (Index == FCurrentGroupIndex || Index >= FGroups->Count() || Index < -1)
        return;
    TLifeWatch Watch(FLife);
    // Only a selected group has anything to undo.
    std::vector<TXIPanelList*> Others;
    for (Integer G = 0; G < FGroups->Count(); ++G)
        if (G != Index && (FGroups->GetItem(G)->GroupSelected() || FGroups->GetItem(G)->SelectedIndex() >= 0))
            Others.push_back(FGroups->GetItem(G));
    TXIPanelList* Chosen = Index >= 0 ? FGroups->GetItem(Index) : nullptr;
    for (TXIPanelList* Other : Others) {
        if (FGroups->IndexOf(Other) < 0)
            continue;
        Other->SetGroupSelected(false);
        if (Watch.Freed())
            return;
        if (FGroups->IndexOf(Other) >= 0)
            Other->ResetSelectedIndex();
    }
    if (Chosen && FGroups->IndexOf(Chosen) < 0)
        return;
    FCurrentGroupIndex = Chosen ? FGroups->IndexOf(Chosen) : -1;
    if (Chosen)
        Chosen->SetGroupSelected(true);
}

void TXICustomPanels::HidePanel(TXIPanel* Panel)
{
    if (!Panel || !Window())
        return;
    const UInt64 Serial = FNextHide++;
    FPendingHides[Serial] = Panel;
    PostMessage(Window(), XM_HIDEPANEL, WPARAM(Serial), 0);
}

void TXICustomPanels::PanelGone(TXIPanel* Panel)
{
    std::erase_if(FPendingHides, [Panel](const auto& Entry) { return Entry.second == Panel; });
}

void TXICustomPanels::HidePanelNow(UInt64 Serial)
{
    const auto Found = FPendingHides.find(Serial);
    if (Found == FPendingHides.end())
        return;
    TXIPanel* Panel = Found->second;
    FPendingHides.erase(Found);
    TXIPanelList* List = Panel->Group();
    if (!List || FGroups->IndexOf(List) < 0)
        return;
    TLifeWatch PanelWatch(Panel->LifeMark());
    if (!Raise(OnItemHide, Panel->Data()) || PanelWatch.Freed())
        return;
    // The handler may have moved things: find the panel again.
    if (FGroups->IndexOf(List) >= 0 && List->IndexOf(Panel) >= 0)
        List->DeletePanel(List->IndexOf(Panel));
}
