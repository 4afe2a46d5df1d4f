// The panel of an item, the view's: it shows its item's states and sends
// the user's clicks and checks to the model.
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

Integer TXIPanel::Index() const
{
    // Listed once its entry holds it; made or released, it is no item's.
    return FGroup && FGroup->Panel(FItem) == this ? FItem : -1;
}

bool TXIPanel::Selected() const
{
    return FGroup && FGroup->ItemSelected(FItem);
}

bool TXIPanel::Checked() const
{
    return FGroup && FGroup->ItemChecked(FItem);
}

void TXIPanel::SetSelected(bool Value)
{
    if (FGroup)
        FGroup->SetItemSelected(FItem, Value);
}

void TXIPanel::SetChecked(bool Value)
{
    if (FGroup)
        FGroup->SetItemChecked(FItem, Value);
}

void TXIPanel::UpdateSelected()
{
    UpdateColor();
    Invalidate();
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
        SetColor(Gear->Colors(Selected() ? picSelectedItem : picItem));
    }
}

void TXIPanel::Paint()
{
    inherited::Paint();
    // The system style's selected list item: its highlight round the panel.
    TXICustomPanels* Gear = Panels();
    if (Gear && Gear->Themed() && Selected()) {
        TCanvas* C = Canvas();
        C->Brush()->SetStyle(bsClear);
        C->Pen()->SetColor(clHighlight);
        C->Pen()->SetWidth(1);
        const TRect R = ClientRect();
        C->Rectangle(R);
        C->Rectangle(Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1));
    }
}

// A handler may free the panel (with its group or the gear): one watch on
// the panel at each edge.

void TXIPanel::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(LifeMark());
    inherited::MouseMove(Shift, X, Y);
    if (Watch.Freed())
        return;
    const Integer Hit = GetHotHit(X, Y);
    TXICustomPanels* Gear = Panels();
    if (Hit != 0 && !Watch.Freed() && Gear)
        Gear->RaiseHit(Gear->OnItemMouseHot, this, Hit, X, Y);
}

void TXIPanel::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(LifeMark());
    inherited::MouseUp(Button, Shift, X, Y);
    TXICustomPanels* Gear = Watch.Freed() ? nullptr : Panels();
    if (!Gear)
        return;
    if (Button == mbLeft) {
        if (const Integer Hit = GetLeftHit(X, Y)) {
            Gear->RaiseHit(Gear->OnItemMouseBtnLeft, this, Hit, X, Y);
            return;
        }
        SetSelected(true);
        if (!Watch.Freed())
            Gear->Raise(Gear->OnItemClick, this);
    } else if (Button == mbRight) {
        if (const Integer Hit = GetRightHit(X, Y))
            Gear->RaiseHit(Gear->OnItemMouseBtnRight, this, Hit, X, Y);
    }
}

void TXIPanel::DblClick()
{
    TLifeWatch Watch(LifeMark());
    inherited::DblClick();
    TXICustomPanels* Gear = Watch.Freed() ? nullptr : Panels();
    if (!Gear)
        return;
    SetSelected(true);
    if (!Watch.Freed())
        Gear->Raise(Gear->OnItemDblClick, this);
}
