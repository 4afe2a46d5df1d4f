// The panel of an item: its clicks, checks and selection go to its group
// and the gear's events.
#include "framework/graphics/XImagePanels.h"

X_REGISTER_CLASS(TXIPanel)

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
    TLifeWatch ListWatch(List->LifeMark());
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
