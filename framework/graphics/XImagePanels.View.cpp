// The view of the groups: the items placed in their groups and the groups
// one below the other, a group panel and an item panel made for each item
// in view and the others released. In a panels box the view is the box's
// visible area and a margin; in any other host it is everything, so every
// item gets its panel and nothing is released.
//
// The pass runs from the message loop (XM_PANELSVIEW), once for any
// number of changes before it. A made or released handler may free the
// panel, its list or the gear: the pass holds a life watch on the gear and
// the lists it works on and stops where they went.
#include "framework/graphics/XImagePanels.h"
#include <algorithm>
#include <limits>

// ---- a group's panels ----

TXGroupPanel* TXIPanelList::MakeGroupPanel()
{
    if (FGroupPanel)
        return FGroupPanel;
    TXICustomPanels* Gear = FPanels;
    TWinControl* Host = Gear->Host();
    // No host, or one going with its children: nothing to make it in.
    if (!Host || Host->ComponentState().Contains(csDestroying))
        return nullptr;
    auto* G = static_cast<TXGroupPanel*>(
        Construct(static_cast<TXGroupPanel*>(Gear->GroupPanelClass()->NewInstance()), static_cast<TComponent*>(Gear)));
    G->SetColor(Host->Color());
    TXCustomGroupToolPanel* Bar = G->CaptionBar();
    if (Bar) {
        Bar->SetAlignment(taLeftJustify);
        Bar->SetCaption(FStates.Caption);
    }
    FGroupPanel = G;
    Gear->GroupPanelMade(this, Bar ? Bar->Height() : 0);
    G->SetCaption(FStates.Caption);
    // The states first, the events after: making a panel tells no one.
    G->SetShowCheckBox(FStates.ShowCheckBox);
    G->SetChecked(FStates.Checked);
    G->SetSelected(GroupSelected());
    G->SetRollUpState(FStates.RolledUp);
    if (Gear->Box()) {
        G->SetAlign(alNone);
        G->SetFullHeight(CaptionHeight() + ContentHeight());
        G->SetBounds(0, FTop - Gear->Box()->VertScrollBar()->Position(), Gear->HostClientWidth(), GroupHeight());
    } else {
        // Aligned below the last group panel made before it.
        Integer Top = 0;
        for (Integer I = GroupIndex() - 1; I >= 0; --I)
            if (TXGroupPanel* Before = Gear->Groups()->GetItem(I)->GroupPanel()) {
                Top = Before->Top() + Before->Height();
                break;
            }
        G->SetTop(Top);
        G->SetAlign(alTop);
        G->SetFullHeight(CaptionHeight() + ContentHeight());
    }
    G->OnSelect = [this](TObject* Sender) { GroupPanelSelectChanged(Sender); };
    G->OnDeselect = [this](TObject* Sender) { GroupPanelSelectChanged(Sender); };
    G->OnCheckChanged = [this](TObject* Sender) { GroupCheckChanged(Sender); };
    G->OnRollUpChanged = [this](TObject* Sender) { GroupRollUpChanged(Sender); };
    G->SetParent(Host);
    UpdateCaptionColors();
    return G;
}

void TXIPanelList::FreeGroupPanel()
{
    TXGroupPanel* G = std::exchange(FGroupPanel, nullptr);
    if (!G)
        return;
    FPanels->GroupPanelGone(this);
    G->OnSelect = nullptr;
    G->OnDeselect = nullptr;
    G->OnCheckChanged = nullptr;
    G->OnRollUpChanged = nullptr;
    G->SetVisible(false);
    G->Free();
}

void TXIPanelList::GroupPanelFreed()
{
    FGroupPanel = nullptr;
    FPanels->GroupPanelGone(this);
    // Its panels go with it: each lets go of its item, which stays.
    for (Integer I = 0; I < Count() && FMade > 0; ++I)
        DetachPanel(I);
}

bool TXIPanelList::ReleaseGroupPanel()
{
    if (!FGroupPanel)
        return true;
    for (Integer I = 0; I < Count() && FMade > 0; ++I)
        if (FEntries[size_t(I)].Panel && !ReleasePanel(I))
            return false;
    // A release handler made a panel again: the group panel stays with it.
    if (FMade == 0)
        FreeGroupPanel();
    return true;
}

TXIPanel* TXIPanelList::MakePanel(Integer Index)
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    if (TXIPanel* P = FEntries[size_t(Index)].Panel)
        return P;
    // The gear frees its groups as it goes: one watch on the list.
    TLifeWatch Watch(FLife);
    FPanels->FlushLayout();
    if (Watch.Freed() || Index >= Count())
        return nullptr;
    TXIPanel* P = NewPanel(Index);
    // Made on demand: the view releases it once it is out of view.
    if (!Watch.Freed())
        FPanels->ViewChanged();
    return P;
}

TXIPanel* TXIPanelList::NewPanel(Integer Index)
{
    if (TXIPanel* Made = FEntries[size_t(Index)].Panel)
        return Made;
    TXGroupPanel* Owner = MakeGroupPanel();
    if (!Owner)
        return nullptr;
    auto* Panel = static_cast<TXIPanel*>(
        Construct(static_cast<TXIPanel*>(FPanels->PanelClass()->NewInstance()), static_cast<TComponent*>(Owner)));
    Panel->SetGroup(this);
    Panel->SetData(FEntries[size_t(Index)].Data);
    // It shows its item's states from here on; listed (its Index) only
    // once it is placed.
    Panel->FItem = Index;
    // The panel class's own code from here: a handler it reaches may free
    // the panel, its group or the gear, which all take the panel along.
    TLifeWatch Watch(Panel->LifeMark());
    Panel->LoadData();
    if (Watch.Freed() || Panel->FItem < 0)
        return nullptr;
    // Laid out for its data before it is placed (and listed).
    Panel->Resize();
    Panel->UpdateColor();
    Panel->UpdateCheck();
    if (Watch.Freed())
        return nullptr;
    TXIPanelEntry& E = FEntries[size_t(Index)];
    E.Panel = Panel;
    ++FMade;
    FPanels->Measured(Panel);
    const Integer Given = E.Height >= 0 ? E.Height : FPanels->EstimatedItemHeight();
    E.Height = Panel->Height();
    // Another height than its place was given: the items after it move.
    if (Given != E.Height)
        Layout(Index);
    else
        PlacePanel(Panel, Index);
    Panel->SetParent(Owner);
    Panel->AfterAdd();
    if (!Watch.Freed())
        FPanels->Raise(FPanels->OnItemMade, Panel);
    return Watch.Freed() ? nullptr : Panel;
}

TXIPanel* TXIPanelList::DetachPanel(Integer Index)
{
    TXIPanel* P = std::exchange(FEntries[size_t(Index)].Panel, nullptr);
    if (!P)
        return nullptr;
    --FMade;
    // It keeps its group while it goes (its thumbnail and pending removals
    // go with it through the gear), but no longer an item.
    P->FItem = -1;
    return P;
}

bool TXIPanelList::ReleasePanel(Integer Index)
{
    TXIPanel* P = Panel(Index);
    if (!P)
        return true;
    TLifeWatch Watch(FLife);
    TLifeWatch PanelWatch(P->LifeMark());
    P->SaveData();
    if (Watch.Freed())
        return false;
    // The save is the panel class's own code: a panel freed there took its
    // item along, and items added or taken there moved its entry.
    const Integer At = PanelWatch.Freed() ? -1 : P->Index();
    if (At < 0)
        return true;
    TXIPanelEntry& E = FEntries[size_t(At)];
    E.Height = P->Height();
    // The data the release tells of, taken while the entry is there.
    TObject* Data = E.Data;
    DetachPanel(At);
    P->SetVisible(false);
    P->Free();
    if (Watch.Freed())
        return false;
    FPanels->Raise(FPanels->OnItemReleased, Data);
    return !Watch.Freed();
}

bool TXIPanelList::ShowBetween(Integer Top, Integer Bottom)
{
    if (!MakeGroupPanel())
        return true;
    TLifeWatch Watch(FLife);
    const auto [From, To] = FStates.RolledUp ? std::pair<Integer, Integer> { 0, 0 } : ItemsBetween(Top, Bottom);
    // Out of view first, so that the made panels never pile up.
    for (Integer I = 0; I < Count() && FMade > 0; ++I)
        if ((I < From || I >= To) && FEntries[size_t(I)].Panel && !ReleasePanel(I))
            return false;
    for (Integer I = From; I < To && I < Count(); ++I) {
        NewPanel(I);
        if (Watch.Freed())
            return false;
    }
    return true;
}

// ---- a group's places ----

void TXIPanelList::PlacePanel(TXIPanel* Panel, Integer Index)
{
    const Integer N = std::max(FPanels->WorkColumns(), 1);
    const bool Wide = N <= 1 && FPanels->FullWidth();
    const Integer Left = N <= 1 ? 0 : Panel->Width() * (Index % N);
    Panel->SetBounds(Left, FEntries[size_t(Index)].Top, Wide ? FPanels->HostClientWidth() : Panel->Width(),
        Panel->Height());
}

std::pair<Integer, Integer> TXIPanelList::ItemsBetween(Integer Top, Integer Bottom) const
{
    // The entries' tops grow with their index in every layout.
    const Integer Estimate = FPanels->EstimatedItemHeight();
    auto First = std::partition_point(FEntries.begin(), FEntries.end(),
        [&](const TXIPanelEntry& E) { return E.Top + std::max(E.Height, Estimate) <= Top; });
    auto Last = std::partition_point(First, FEntries.end(), [&](const TXIPanelEntry& E) { return E.Top < Bottom; });
    return { Integer(First - FEntries.begin()), Integer(Last - FEntries.begin()) };
}

void TXIPanelList::PlaceItems(Integer FromIndex)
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
            PlacePanel(P, I);
    if (FGroupPanel)
        FGroupPanel->SetFullHeight(Caption + ContentHeight());
}

void TXIPanelList::Layout(Integer FromIndex)
{
    if (FPanels->Updating())
        return;
    PlaceItems(FromIndex);
    FPanels->PlaceGroups();
}

// ---- the gear's view ----

void TXICustomPanels::GroupPanelMade(TXIPanelList* List, Integer ACaptionHeight)
{
    if (FCaptionHeight < 0)
        FCaptionHeight = ACaptionHeight;
    FMadeGroups.push_back(List);
}

void TXICustomPanels::GroupPanelGone(TXIPanelList* List)
{
    std::erase(FMadeGroups, List);
}

void TXICustomPanels::Measured(TXIPanel* Panel)
{
    FItemHeight = Panel->Height();
    FItemWidth = Panel->Width();
    // Columns counted before the width was known: laid out again from the
    // loop when they come out otherwise.
    if (FColumns == 0 && FWorkColumns > 0 && EstimatedItemWidth() > 0 &&
        std::max(HostClientWidth() / EstimatedItemWidth(), 1) != FWorkColumns)
        LayoutLater();
}

void TXICustomPanels::UpdateFullWidth()
{
    if (!FFullWidth || FColumns != 1)
        return;
    const Integer W = HostClientWidth();
    for (TXIPanelList* List : FMadeGroups)
        for (Integer I = 0; I < List->Count() && List->MadeCount() > 0; ++I)
            if (TXIPanel* P = List->Panel(I))
                P->SetWidth(W);
}

void TXICustomPanels::Relayout()
{
    // A posted layout has nothing left to do; its look at the view stays.
    if (FDue == TDue::Layout)
        FDue = TDue::View;
    FWorkColumns = FColumns;
    if (FWorkColumns == 0) {
        // The columns from the panels' width as the gear tells it, without
        // making a panel; unknown, one column until a panel is measured.
        bool Items = false;
        for (Integer G = 0; G < FGroups->Count() && !Items; ++G)
            Items = FGroups->GetItem(G)->Count() > 0;
        const Integer W = EstimatedItemWidth();
        if (Items)
            FWorkColumns = std::max(W > 0 ? HostClientWidth() / W : 0, 1);
    }
    // Each group alone; the groups are placed once after them all.
    for (Integer G = 0; G < FGroups->Count(); ++G)
        if (FGroups->GetItem(G)->Count() > 0)
            FGroups->GetItem(G)->PlaceItems(0);
    PlaceGroups();
    ViewChanged();
}

void TXICustomPanels::PlaceGroups()
{
    if (!FBox || Updating())
        return;
    if (FGroups->Count() > 0)
        ++FLayoutPasses;
    Integer Y = 0;
    for (Integer G = 0; G < FGroups->Count(); ++G) {
        TXIPanelList* List = FGroups->GetItem(G);
        List->SetGroupTop(Y);
        Y += List->GroupHeight();
    }
    const Integer Scrolled = FBox->VertScrollBar()->Position();
    const Integer Width = HostClientWidth();
    for (TXIPanelList* List : FMadeGroups)
        List->GroupPanel()->SetBounds(0, List->GroupTop() - Scrolled, Width, List->GroupHeight());
    if (Y != FContentHeight) {
        FContentHeight = Y;
        FBox->ContentChanged();
    }
}

void TXICustomPanels::GroupHeightChanged()
{
    // A fill of rolled-up groups placed every group once per group.
    if (FDue != TDue::Layout)
        PlaceGroups();
    ViewChanged();
}

void TXICustomPanels::Post(TDue Due)
{
    const bool Posted = FDue != TDue::Nothing;
    FDue = std::max(FDue, Due);
    if (!Posted && Window())
        PostMessage(Window(), XM_PANELSVIEW, 0, 0);
}

void TXICustomPanels::LayoutLater()
{
    Post(TDue::Layout);
}

void TXICustomPanels::ViewChanged()
{
    Post(TDue::View);
}

void TXICustomPanels::FlushLayout()
{
    if (FDue == TDue::Layout && !Updating())
        Relayout();
}

std::pair<Integer, Integer> TXICustomPanels::ViewSpan() const
{
    if (!FBox)
        return { std::numeric_limits<Integer>::min() / 2, std::numeric_limits<Integer>::max() / 2 };
    // The view and a margin of a quarter of it either way, so that a step
    // of the wheel finds its panels made.
    const Integer Page = std::max(FBox->ClientHeight(), 1);
    const Integer Position = FBox->VertScrollBar()->Position();
    return { Position - Page / 4, Position + Page + Page / 4 };
}

std::vector<TXIPanelList*> TXICustomPanels::GroupsBetween(Integer Top, Integer Bottom) const
{
    std::vector<TXIPanelList*> Shown;
    if (!FBox) {
        // Outside a box the groups are aligned, not placed: all in view.
        for (Integer G = 0; G < FGroups->Count(); ++G)
            Shown.push_back(FGroups->GetItem(G));
        return Shown;
    }
    // The first group whose place reaches below Top.
    Integer Lo = 0, Hi = FGroups->Count();
    while (Lo < Hi) {
        const Integer Mid = (Lo + Hi) / 2;
        const TXIPanelList* List = FGroups->GetItem(Mid);
        if (List->GroupTop() + List->GroupHeight() <= Top)
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    for (Integer G = Lo; G < FGroups->Count() && FGroups->GetItem(G)->GroupTop() < Bottom; ++G)
        Shown.push_back(FGroups->GetItem(G));
    return Shown;
}

void TXICustomPanels::UpdateView()
{
    FlushLayout();
    if (!FHost || (FBox && !FBox->HandleAllocated()) || ComponentState().Contains(csDestroying))
        return;
    TLifeWatch Watch(FLife);
    const auto [Top, Bottom] = ViewSpan();
    const std::vector<TXIPanelList*> Shown = GroupsBetween(Top, Bottom);
    // A handler that deletes or clears groups (laid out and posted anew
    // then) ends the pass, as one that frees the gear does.
    const UInt64 Groups = FGroupsChanged;
    auto Ended = [&] { return Watch.Freed() || FGroupsChanged != Groups; };
    // Out of view first, so that the made panels never pile up.
    for (TXIPanelList* List : std::vector<TXIPanelList*>(FMadeGroups))
        if (std::find(Shown.begin(), Shown.end(), List) == Shown.end()) {
            List->ReleaseGroupPanel();
            if (Ended())
                return;
        }
    for (TXIPanelList* List : Shown) {
        List->ShowBetween(Top - List->GroupTop(), Bottom - List->GroupTop());
        if (Ended())
            return;
    }
}

void TXICustomPanels::WndProc(TMessage& Message)
{
    if (Message.Msg == XM_PANELSVIEW) {
        Message.Result = 1;
        // Changes from here on post a pass of their own.
        if (std::exchange(FDue, TDue::Nothing) == TDue::Layout && !Updating())
            Relayout();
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
