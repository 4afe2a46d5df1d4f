#include "framework/graphics/XImagePanels.h"
#include <algorithm>

X_REGISTER_CLASS(TXIPanel)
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

// ---- panel ----

void TXIPanel::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetTransparent(false);
    SetParentColor(false);
}

void TXIPanel::BeforeDestruction()
{
    if (TXICustomPanels* Gear = Panels())
        Gear->PanelGone(this);
    if (FGroup)
        FGroup->PanelFreed(this);
    inherited::BeforeDestruction();
}

TXICustomPanels* TXIPanel::Panels() const
{
    return FGroup ? FGroup->Panels() : nullptr;
}

void TXIPanel::HidePanel()
{
    if (TXICustomPanels* Gear = Panels())
        Gear->HidePanel(this);
}

void TXIPanel::SetSelected(bool Value)
{
    if (Value == FSelected)
        return;
    FSelected = Value;
    if (FGroup)
        FGroup->StoreStates(this);
    TLifeWatch Watch(LifeMark());
    UpdateColor();
    TXIPanelList* List = FGroup;
    TXICustomPanels* Gear = Panels();
    if (!List || !Gear)
        return;
    if (!Value) {
        Gear->Raise(Gear->OnItemDeselected, this);
        return;
    }
    TLifeWatch ListWatch(List->FLife);
    List->SetGroupSelected(true);
    if (Watch.Freed() || ListWatch.Freed())
        return;
    Gear->SetCurrentGroup(List->GroupIndex());
    if (Watch.Freed() || ListWatch.Freed() || FGroup != List)
        return;
    List->SetSelectedIndex(Index());
}

void TXIPanel::SetChecked(bool Value)
{
    if (Value == FChecked)
        return;
    FChecked = Value;
    if (FGroup)
        FGroup->StoreStates(this);
    TLifeWatch Watch(LifeMark());
    UpdateCheck();
    if (Watch.Freed())
        return;
    if (TXICustomPanels* Gear = Panels())
        Gear->Raise(Gear->OnItemCheckChanged, this);
}

void TXIPanel::DataChanged()
{
    if (TXICustomPanels* Gear = Panels())
        Gear->Raise(Gear->OnItemDataChanged, this);
}

void TXIPanel::UpdateColor()
{
    TXICustomPanels* Gear = Panels();
    if (!Gear)
        return;
    if (Gear->Themed()) {
        SetColor(Gear->Colors(picItem));
        Invalidate();
    } else {
        SetColor(Gear->Colors(FSelected ? picSelectedItem : picItem));
    }
}

void TXIPanel::Paint()
{
    inherited::Paint();
    // The system style's selected list item: its highlight round the panel.
    TXICustomPanels* Gear = Panels();
    if (FSelected && Gear && Gear->Themed()) {
        TCanvas* C = Canvas();
        C->Brush()->SetStyle(bsClear);
        C->Pen()->SetColor(clHighlight);
        C->Pen()->SetWidth(1);
        const TRect R = ClientRect();
        C->Rectangle(R);
        C->Rectangle(Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1));
    }
}

void TXIPanel::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(LifeMark());
    inherited::MouseMove(Shift, X, Y);
    if (Watch.Freed())
        return;
    const Integer Hit = GetHotHit(X, Y);
    if (Hit == 0 || Watch.Freed())
        return;
    if (TXICustomPanels* Gear = Panels())
        Gear->RaiseHit(Gear->OnItemMouseHot, this, Hit, X, Y);
}

void TXIPanel::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(LifeMark());
    inherited::MouseUp(Button, Shift, X, Y);
    if (Watch.Freed() || !Panels())
        return;
    if (Button == mbLeft) {
        const Integer Hit = GetLeftHit(X, Y);
        if (Watch.Freed())
            return;
        if (Hit != 0) {
            Panels()->RaiseHit(Panels()->OnItemMouseBtnLeft, this, Hit, X, Y);
            return;
        }
        SetSelected(true);
        if (!Watch.Freed() && Panels())
            Panels()->Raise(Panels()->OnItemClick, this);
    } else if (Button == mbRight) {
        const Integer Hit = GetRightHit(X, Y);
        if (Hit != 0 && !Watch.Freed() && Panels())
            Panels()->RaiseHit(Panels()->OnItemMouseBtnRight, this, Hit, X, Y);
    }
}

void TXIPanel::DblClick()
{
    TLifeWatch Watch(LifeMark());
    inherited::DblClick();
    if (Watch.Freed())
        return;
    SetSelected(true);
    if (!Watch.Freed() && Panels())
        Panels()->Raise(Panels()->OnItemDblClick, this);
}

// ---- group ----

void TXIPanelList::Create(TXICustomPanels* APanels)
{
    FPanels = APanels;
}

TXIPanelList::~TXIPanelList()
{
    FReleasing = true;
    for (TXIPanelEntry& E : FEntries)
        if (TXIPanel* P = std::exchange(E.Panel, nullptr)) {
            --FPanels->FMadePanels;
            P->Free();
        }
    FEntries.clear();
    if (FGroupPanel) {
        std::erase(FPanels->FMadeGroups, this);
        TXGroupPanel* G = std::exchange(FGroupPanel, nullptr);
        G->OnSelect = nullptr;
        G->OnDeselect = nullptr;
        G->OnCheckChanged = nullptr;
        G->OnRollUpChanged = nullptr;
        G->SetVisible(false);
        G->Free();
    }
}

Integer TXIPanelList::GroupIndex() const
{
    return FPanels ? FPanels->Groups()->IndexOf(const_cast<TXIPanelList*>(this)) : -1;
}

Integer TXIPanelList::CaptionHeight() const
{
    if (FGroupPanel)
        return FGroupPanel->CaptionBar() ? FGroupPanel->CaptionBar()->Height() : 0;
    return std::max(FPanels->FCaptionHeight, 0);
}

TXGroupPanel* TXIPanelList::MakeGroupPanel()
{
    TXICustomPanels* Gear = FPanels;
    TWinControl* Host = Gear->Host();
    auto* G = static_cast<TXGroupPanel*>(
        Construct(static_cast<TXGroupPanel*>(Gear->GroupPanelClass()->NewInstance()), static_cast<TComponent*>(Gear)));
    if (Host)
        G->SetColor(Host->Color());
    if (TXCustomGroupToolPanel* Bar = G->CaptionBar()) {
        Bar->SetAlignment(taLeftJustify);
        Bar->SetCaption(FCaption);
        if (Gear->FCaptionHeight < 0)
            Gear->FCaptionHeight = Bar->Height();
    } else if (Gear->FCaptionHeight < 0)
        Gear->FCaptionHeight = 0;
    G->SetCaption(FCaption);
    // The states first, the events after: making a panel tells no one.
    G->SetShowCheckBox(FShowCheckBox);
    G->SetChecked(FChecked);
    G->SetSelected(FGroupSelected);
    if (Gear->Lazy()) {
        G->SetAlign(alNone);
        G->SetRollUpState(FRolledUp);
        G->SetFullHeight(CaptionHeight() + ContentHeight());
        G->SetBounds(0, FTop - Gear->FBox->VertScrollBar()->Position(), Gear->HostClientWidth(), GroupHeight());
    } else {
        Integer Top = 0;
        for (Integer I = Gear->Groups()->Count() - 1; I >= 0; --I)
            if (TXGroupPanel* Last = Gear->Groups()->GetItem(I)->FGroupPanel) {
                Top = Last->Top() + Last->Height();
                break;
            }
        G->SetTop(Top);
        G->SetAlign(alTop);
        G->SetRollUpState(FRolledUp);
        G->SetFullHeight(CaptionHeight() + ContentHeight());
    }
    G->OnSelect = [this](TObject* Sender) { GroupSelect(Sender); };
    G->OnDeselect = [this](TObject* Sender) { GroupDeselect(Sender); };
    G->OnCheckChanged = [this](TObject* Sender) { GroupCheckChanged(Sender); };
    G->OnRollUpChanged = [this](TObject* Sender) { GroupRollUpChanged(Sender); };
    FGroupPanel = G;
    Gear->FMadeGroups.push_back(this);
    G->SetParent(Host);
    UpdateCaptionColors();
    return G;
}

bool TXIPanelList::ReleaseGroupPanel()
{
    if (!FGroupPanel)
        return true;
    for (Integer I = 0; I < Count() && FMade > 0; ++I)
        if (FEntries[size_t(I)].Panel && !ReleasePanel(I))
            return false;
    TXGroupPanel* G = std::exchange(FGroupPanel, nullptr);
    std::erase(FPanels->FMadeGroups, this);
    if (G->CaptionBar())
        FCaption = G->CaptionBar()->Caption();
    FChecked = G->Checked();
    FShowCheckBox = G->ShowCheckBox();
    FRolledUp = G->RollUpState();
    FGroupSelected = G->Selected();
    G->OnSelect = nullptr;
    G->OnDeselect = nullptr;
    G->OnCheckChanged = nullptr;
    G->OnRollUpChanged = nullptr;
    G->SetVisible(false);
    G->Free();
    return true;
}

TXGroupPanel* TXIPanelList::GroupPanel()
{
    if (FGroupPanel || FGroupPanelLost || !FPanels->Lazy())
        return FGroupPanel;
    FPanels->FlushLayout();
    return FGroupPanel ? FGroupPanel : MakeGroupPanel();
}

TXIPanel* TXIPanelList::Panel(Integer Index) const
{
    return Index >= 0 && Index < Count() ? FEntries[size_t(Index)].Panel : nullptr;
}

Integer TXIPanelList::IndexOf(TXIPanel* Panel) const
{
    return Panel && Panel->FGroup == this ? Panel->FIndex : -1;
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

void TXIPanelList::PlacePanel(TXIPanel* Panel, const TXIPanelEntry& Entry)
{
    const Integer N = std::max(FPanels->WorkColumns(), 1);
    const bool Wide = N <= 1 && FPanels->FullWidth();
    const Integer Left = N <= 1 ? 0 : Panel->Width() * (Panel->FIndex % N);
    Panel->SetBounds(Left, Entry.Top, Wide ? FPanels->HostClientWidth() : Panel->Width(), Panel->Height());
}

TXIPanel* TXIPanelList::MakePanel(Integer Index)
{
    TXIPanelEntry& E = FEntries[size_t(Index)];
    if (E.Panel)
        return E.Panel;
    TXGroupPanel* Owner = FGroupPanel ? FGroupPanel : GroupPanel();
    if (!Owner)
        return nullptr;
    auto* Panel = static_cast<TXIPanel*>(
        Construct(static_cast<TXIPanel*>(FPanels->PanelClass()->NewInstance()), static_cast<TComponent*>(Owner)));
    Panel->SetGroup(this);
    Panel->SetData(E.Data);
    Panel->FChecked = E.Checked;
    Panel->FSelected = E.Selected;
    Panel->LoadData();
    // Laid out for its data before it is placed (and listed).
    Panel->Resize();
    Panel->UpdateColor();
    Panel->UpdateCheck();
    Panel->FIndex = Index;
    E.Panel = Panel;
    ++FMade;
    ++FPanels->FMadePanels;
    FPanels->Measured(Panel);
    const Integer Given = E.Height >= 0 ? E.Height : FPanels->EstimatedItemHeight();
    E.Height = Panel->Height();
    // Another height than its place was given: the items after it move.
    if (Given != E.Height)
        Layout(Index);
    else
        PlacePanel(Panel, E);
    Panel->SetParent(Owner);
    Panel->AfterAdd();
    TLifeWatch Watch(Panel->LifeMark());
    FPanels->Raise(FPanels->OnItemMade, Panel);
    return Watch.Freed() ? nullptr : Panel;
}

bool TXIPanelList::ReleasePanel(Integer Index)
{
    TXIPanelEntry& E = FEntries[size_t(Index)];
    TXIPanel* P = E.Panel;
    if (!P)
        return true;
    P->SaveData();
    E.Checked = P->Checked();
    E.Selected = P->Selected();
    E.Height = P->Height();
    E.Panel = nullptr;
    --FMade;
    --FPanels->FMadePanels;
    P->SetVisible(false);
    // Its thumbnail and pending removals go with it (it still knows its
    // group while it goes).
    FReleasing = true;
    P->Free();
    FReleasing = false;
    TLifeWatch Watch(FLife);
    return FPanels->Raise(FPanels->OnItemReleased, E.Data) && !Watch.Freed();
}

void TXIPanelList::PanelFreed(TXIPanel* Panel)
{
    if (FReleasing)
        return;
    const Integer I = IndexOf(Panel);
    if (I < 0)
        return;
    // Freed by someone else: its item leaves the group, as a component
    // leaves its list.
    --FMade;
    --FPanels->FMadePanels;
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

TXIPanel* TXIPanelList::Items(Integer Index)
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    if (TXIPanel* P = FEntries[size_t(Index)].Panel)
        return P;
    FPanels->FlushLayout();
    TXIPanel* P = MakePanel(Index);
    // Made on demand: it goes again once it is out of view.
    if (P && FPanels->Lazy())
        FPanels->ViewChanged();
    return P;
}

Integer TXIPanelList::AddItem(TObject* AData)
{
    if (!FPanels->Lazy() && !FGroupPanel)
        return -1;
    TXIPanelEntry E;
    E.Data = AData;
    FEntries.push_back(E);
    const Integer Index = Count() - 1;
    if (FPanels->Lazy()) {
        // One layout for a whole fill, from the message loop.
        FPanels->LayoutLater();
        return Index;
    }
    Layout(Index);
    MakePanel(Index);
    return Index;
}

TXIPanel* TXIPanelList::AddPanel(TObject* AData)
{
    if (!FPanels->Lazy())
        return Panel(AddItem(AData));
    TXIPanelEntry E;
    E.Data = AData;
    FEntries.push_back(E);
    const Integer Index = Count() - 1;
    Layout(Index);
    // The made panel's handler may free the panel, this list or the gear.
    TXICustomPanels* Panels = FPanels;
    TLifeWatch GearWatch(Panels->LifeMark());
    TXIPanel* Made = MakePanel(Index);
    if (!GearWatch.Freed())
        Panels->ViewChanged();
    return Made;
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
    if (TXIPanel* P = std::exchange(FEntries[size_t(Index)].Panel, nullptr)) {
        --FMade;
        --FPanels->FMadePanels;
        FReleasing = true;
        P->Free();
        FReleasing = false;
    }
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
    TXIPanel* Chosen = Index >= 0 ? Items(Index) : nullptr;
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

TXIPanel* TXIPanelList::GetSelected()
{
    return FSelectedIndex >= 0 && FSelectedIndex < Count() ? Items(FSelectedIndex) : nullptr;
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

std::pair<Integer, Integer> TXIPanelList::ItemsBetween(Integer Top, Integer Bottom) const
{
    // The entries' tops grow with their index in every layout.
    auto First = std::partition_point(FEntries.begin(), FEntries.end(),
        [&](const TXIPanelEntry& E) { return E.Top + std::max(E.Height, FPanels->EstimatedItemHeight()) <= Top; });
    auto Last = std::partition_point(First, FEntries.end(), [&](const TXIPanelEntry& E) { return E.Top < Bottom; });
    return { Integer(First - FEntries.begin()), Integer(Last - FEntries.begin()) };
}

Integer TXIPanelList::ContentHeight() const
{
    if (FEntries.empty())
        return 0;
    const TXIPanelEntry& Last = FEntries.back();
    const Integer H = Last.Height >= 0 ? Last.Height : FPanels->EstimatedItemHeight();
    return Last.Top + H - CaptionHeight();
}

Integer TXIPanelList::GroupHeight() const
{
    if (FGroupPanel)
        return FGroupPanel->Height();
    return CaptionHeight() + (FRolledUp ? 0 : ContentHeight());
}

void TXIPanelList::Layout(Integer FromIndex)
{
    if (FPanels->Updating())
        return;
    FromIndex = std::max(FromIndex, 0);
    if (FPanels->WorkColumns() == 0)
        FPanels->Relayout();
    const Integer Caption = CaptionHeight();
    const Integer N = FPanels->WorkColumns();
    const Integer Estimate = FPanels->EstimatedItemHeight();
    auto HeightOf = [&](TXIPanelEntry& E) {
        if (E.Panel)
            E.Height = E.Panel->Height();
        return E.Height >= 0 ? E.Height : Estimate;
    };
    if (N <= 1) {
        Integer Y = Caption;
        if (FromIndex > 0 && FromIndex <= Count()) {
            TXIPanelEntry& Before = FEntries[size_t(FromIndex - 1)];
            Y = Before.Top + HeightOf(Before);
        }
        for (Integer I = FromIndex; I < Count(); ++I) {
            TXIPanelEntry& E = FEntries[size_t(I)];
            E.Top = Y;
            Y += HeightOf(E);
        }
    } else {
        for (Integer I = FromIndex; I < Count(); ++I) {
            TXIPanelEntry& E = FEntries[size_t(I)];
            E.Top = Caption + HeightOf(E) * (I / N);
        }
    }
    for (Integer I = FromIndex; I < Count() && FMade > 0; ++I)
        if (TXIPanel* P = FEntries[size_t(I)].Panel)
            PlacePanel(P, FEntries[size_t(I)]);
    if (FGroupPanel)
        FGroupPanel->SetFullHeight(Caption + ContentHeight());
    if (FPanels->Lazy())
        FPanels->PlaceGroups();
}

void TXIPanelList::UpdateCaptionColors()
{
    if (!FGroupPanel || !FGroupPanel->CaptionBar())
        return;
    const bool Selected = FGroupPanel->Selected();
    FGroupPanel->CaptionBar()->SetColors(FPanels->Colors(Selected ? picSelectedGroup : picGroup),
        FPanels->Colors(Selected ? picSelectedCaption : picCaption));
}

String TXIPanelList::GroupCaption() const
{
    return FGroupPanel && FGroupPanel->CaptionBar() ? FGroupPanel->CaptionBar()->Caption() : FCaption;
}

void TXIPanelList::SetGroupCaption(const String& Value)
{
    FCaption = Value;
    if (FGroupPanel) {
        FGroupPanel->SetCaption(Value);
        if (FGroupPanel->CaptionBar())
            FGroupPanel->CaptionBar()->SetCaption(Value);
    }
}

bool TXIPanelList::GroupChecked() const
{
    return FGroupPanel ? FGroupPanel->Checked() : FChecked;
}

void TXIPanelList::SetGroupChecked(bool Value)
{
    if (FGroupPanel) {
        FGroupPanel->SetChecked(Value);
        return;
    }
    if (Value == FChecked)
        return;
    FChecked = Value;
    GroupCheckChanged(nullptr);
}

bool TXIPanelList::RolledUp() const
{
    return FGroupPanel ? FGroupPanel->RollUpState() : FRolledUp;
}

void TXIPanelList::SetRolledUp(bool Value)
{
    if (FGroupPanel) {
        FGroupPanel->SetRollUpState(Value);
        return;
    }
    if (Value == FRolledUp)
        return;
    FRolledUp = Value;
    GroupRollUpChanged(nullptr);
}

bool TXIPanelList::GroupSelected() const
{
    return FGroupPanel ? FGroupPanel->Selected() : FGroupSelected;
}

void TXIPanelList::SetGroupSelected(bool Value)
{
    if (FGroupPanel) {
        FGroupPanel->SetSelected(Value);
        return;
    }
    if (Value == FGroupSelected)
        return;
    FGroupSelected = Value;
    if (Value)
        GroupSelect(nullptr);
    else
        GroupDeselect(nullptr);
}

void TXIPanelList::GroupSelect(TObject*)
{
    if (FGroupPanel)
        FGroupSelected = true;
    UpdateCaptionColors();
    TLifeWatch Watch(FLife);
    if (!FPanels->Raise(FPanels->OnSelected, this) || Watch.Freed())
        return;
    FPanels->SetCurrentGroup(GroupIndex());
}

void TXIPanelList::GroupDeselect(TObject*)
{
    if (FGroupPanel)
        FGroupSelected = false;
    FSelectedIndex = -1;
    if (!FPanels->MultiSelect() && !DeselectOthers(-1))
        return;
    UpdateCaptionColors();
    FPanels->Raise(FPanels->OnDeselected, this);
}

void TXIPanelList::GroupCheckChanged(TObject*)
{
    if (FGroupPanel)
        FChecked = FGroupPanel->Checked();
    FPanels->Raise(FPanels->OnCheckChanged, this);
}

void TXIPanelList::GroupRollUpChanged(TObject*)
{
    if (FGroupPanel)
        FRolledUp = FGroupPanel->RollUpState();
    // Outside a box the aligned group panels follow by themselves.
    if (FPanels->Lazy()) {
        FPanels->PlaceGroups();
        FPanels->ViewChanged();
    }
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
    for (Integer G = 0; G < FGroups->Count(); ++G) {
        TXIPanelList* List = FGroups->GetItem(G);
        if (List->FGroupPanel != AComponent)
            continue;
        List->FGroupPanel = nullptr;
        List->FGroupPanelLost = true;
        std::erase(FMadeGroups, List);
        // Its panels went before it, each taking its item along.
        for (TXIPanelEntry& E : List->FEntries)
            if (std::exchange(E.Panel, nullptr))
                --FMadePanels;
        List->FMade = 0;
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
    if (Value && Value->InheritsFrom(TXGroupPanel::StaticClass()) && Value->Factory)
        FGroupPanelClass = Value;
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
    for (Integer G = 0; G < FGroups->Count(); ++G) {
        TXIPanelList* List = FGroups->GetItem(G);
        List->UpdateCaptionColors();
        for (Integer I = 0; I < List->Count() && List->FMade > 0; ++I)
            if (TXIPanel* P = List->FEntries[size_t(I)].Panel)
                P->UpdateColor();
    }
}

Integer TXICustomPanels::HostClientWidth() const
{
    return FHost ? FHost->ClientWidth() : 0;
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
    // Outside a box the group panel is made at once; in one, the first
    // gives the caption bar's height, the others come as they show.
    if (!Lazy() || FCaptionHeight < 0) {
        FlushLayout();
        List->MakeGroupPanel();
    }
    if (Lazy())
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

void TXICustomPanels::UpdateFullWidth()
{
    if (!FFullWidth || FColumns != 1)
        return;
    const Integer W = HostClientWidth();
    for (Integer G = 0; G < FGroups->Count(); ++G) {
        TXIPanelList* List = FGroups->GetItem(G);
        for (Integer I = 0; I < List->Count() && List->FMade > 0; ++I)
            if (TXIPanel* P = List->FEntries[size_t(I)].Panel)
                P->SetWidth(W);
    }
}

void TXICustomPanels::Measured(TXIPanel* Panel)
{
    FItemHeight = Panel->Height();
    FItemWidth = Panel->Width();
}

void TXICustomPanels::Relayout()
{
    FLayoutWanted = false;
    FWorkColumns = FColumns;
    bool Items = false;
    for (Integer G = 0; G < FGroups->Count() && !Items; ++G)
        Items = FGroups->GetItem(G)->Count() > 0;
    if (FWorkColumns == 0 && Items) {
        // The columns need an item's width: a panel is made for one when
        // none was measured yet.
        Integer W = EstimatedItemWidth();
        for (Integer G = 0; G < FGroups->Count() && W < 0; ++G)
            if (FGroups->GetItem(G)->Count() > 0) {
                FWorkColumns = 1;
                TLifeWatch Watch(FLife);
                FGroups->GetItem(G)->MakePanel(0);
                if (Watch.Freed())
                    return;
                W = FItemWidth;
                ViewChanged();
            }
        FWorkColumns = std::max(W > 0 ? HostClientWidth() / W : 0, 1);
    }
    // Each group alone; the groups are placed once after them all.
    FPlaceLater = true;
    for (Integer G = 0; G < FGroups->Count(); ++G)
        if (FGroups->GetItem(G)->Count() > 0)
            FGroups->GetItem(G)->Layout(0);
    FPlaceLater = false;
    if (Lazy()) {
        PlaceGroups();
        ViewChanged();
    }
}

void TXICustomPanels::PlaceGroups()
{
    if (!FBox || Updating() || FPlaceLater)
        return;
    if (FGroups->Count() > 0)
        ++FLayoutPasses;
    Integer Y = 0;
    for (Integer G = 0; G < FGroups->Count(); ++G) {
        TXIPanelList* List = FGroups->GetItem(G);
        List->FTop = Y;
        Y += List->GroupHeight();
    }
    const Integer Scrolled = FBox->VertScrollBar()->Position();
    const Integer Width = HostClientWidth();
    for (TXIPanelList* List : FMadeGroups)
        List->FGroupPanel->SetBounds(0, List->FTop - Scrolled, Width, List->GroupHeight());
    if (Y != FContentHeight) {
        FContentHeight = Y;
        FBox->ContentChanged();
    }
}

void TXICustomPanels::LayoutLater()
{
    if (FLayoutWanted)
        return;
    FLayoutWanted = true;
    PostView();
}

void TXICustomPanels::FlushLayout()
{
    if (FLayoutWanted && !Updating())
        Relayout();
}

void TXICustomPanels::ViewChanged()
{
    if (Lazy())
        PostView();
}

void TXICustomPanels::PostView()
{
    if (FViewPosted || !Window())
        return;
    FViewPosted = true;
    PostMessage(Window(), XM_PANELSVIEW, 0, 0);
}

Integer TXICustomPanels::GroupAt(Integer Y) const
{
    Integer Lo = 0, Hi = FGroups->Count();
    while (Lo < Hi) {
        const Integer Mid = (Lo + Hi) / 2;
        const TXIPanelList* List = FGroups->GetItem(Mid);
        if (List->FTop + List->GroupHeight() <= Y)
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    return Lo;
}

void TXICustomPanels::UpdateView()
{
    FlushLayout();
    if (!FBox || FInView || !FBox->HandleAllocated() || ComponentState().Contains(csDestroying))
        return;
    FInView = true;
    TLifeWatch Watch(FLife);
    // The view and a margin of a quarter of it either way, so that a
    // step of the wheel finds its panels made.
    const Integer Page = std::max(FBox->ClientHeight(), 1);
    const Integer Top = FBox->VertScrollBar()->Position() - Page / 4;
    const Integer Bottom = FBox->VertScrollBar()->Position() + Page + Page / 4;
    std::vector<TXIPanelList*> Shown;
    for (Integer G = GroupAt(std::max(Top, 0)); G < FGroups->Count(); ++G) {
        TXIPanelList* List = FGroups->GetItem(G);
        if (List->FTop >= Bottom)
            break;
        Shown.push_back(List);
    }
    // Out of view first, so that the made panels never pile up.
    // A release handler may free a list or the gear.
    for (TXIPanelList* List : std::vector<TXIPanelList*>(FMadeGroups))
        if (std::find(Shown.begin(), Shown.end(), List) == Shown.end() && FGroups->IndexOf(List) >= 0) {
            List->ReleaseGroupPanel();
            if (Watch.Freed())
                return;
        }
    for (TXIPanelList* List : Shown) {
        if (Watch.Freed())
            return;
        if (FGroups->IndexOf(List) < 0 || (!List->FGroupPanel && !List->MakeGroupPanel()))
            continue;
        const auto [From, To] = List->RolledUp() ? std::pair<Integer, Integer> { 0, 0 }
                                                 : List->ItemsBetween(Top - List->FTop, Bottom - List->FTop);
        TLifeWatch ListWatch(List->FLife);
        bool Alive = true;
        for (Integer I = 0; Alive && I < List->Count() && List->FMade > 0; ++I)
            if ((I < From || I >= To) && List->FEntries[size_t(I)].Panel)
                Alive = List->ReleasePanel(I);
        if (Watch.Freed())
            return;
        if (ListWatch.Freed())
            continue;
        for (Integer I = From; I < To && I < List->Count(); ++I) {
            List->MakePanel(I);
            if (Watch.Freed() || ListWatch.Freed())
                break;
        }
    }
    if (!Watch.Freed())
        FInView = false;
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

void TXICustomPanels::WndProc(TMessage& Message)
{
    if (Message.Msg == XM_PANELSVIEW) {
        Message.Result = 1;
        FViewPosted = false;
        UpdateView();
        return;
    }
    if (Message.Msg != XM_HIDEPANEL) {
        inherited::WndProc(Message);
        return;
    }
    Message.Result = 1;
    HidePanelNow(UInt64(Message.WParam));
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
