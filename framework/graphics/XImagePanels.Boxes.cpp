/*
 * Hosts a panels gear in a scrolling box: it lays out on load and on resize, stretches its
 * vertical scroll range to the gear's content height, and asks the gear for a view pass after each
 * scroll. The thumbnail box makes and hosts a thumbnail gear and takes the focus. Arrow, Home and
 * End keys move the gear's current cell, and Space checks or selects it. Gaining or losing focus
 * brings that cell into view and repaints its frame.
 */
#include "framework/graphics/XImagePanels.h"
#include "platform/vcl/MessageMap.h"
#include "platform/win/Input.h"

X_REGISTER_CLASS(TXICustomPanelsBox)
X_REGISTER_CLASS(TXIThnPanelsBox)
X_REGISTER_CLASS(TXITemplatePanelsBox)

X_PUBLISHED(TXIThnPanelsBox)
{
    X_PROP_READONLY(Groups, Groups);
}

X_MESSAGES(TXIThnPanelsBox)
{
    X_MESSAGE(WM_SETFOCUS, WMSetFocus);
    X_MESSAGE(WM_KILLFOCUS, WMKillFocus);
}

void TXICustomPanelsBox::Loaded()
{
    inherited::Loaded();
    // Layout does nothing while loading, so this is the first real layout once loading is over.
    Layout();
}

void TXICustomPanelsBox::Resize()
{
    Layout();
    inherited::Resize();
}

void TXICustomPanelsBox::Layout()
{
    // The flag turns away nested calls, such as a Resize that the layout itself sets off; boxes
    // being destroyed or loaded are skipped too.
    if (FLayingOut || ComponentState().Contains(csDestroying) || ComponentState().Contains(csLoading))
        return;
    FLayingOut = true;
    TLifeWatch Watch(LifeMark());
    // A layout may bring or take a scroll bar, and so change the width it
    // was made for: once more then, and no more (the bar could come and go
    // forever).
    for (Integer Pass = 0; Pass < 2 && !Watch.Freed(); ++Pass) {
        // Example: a bar appears and 500 pixels become 483, so a second pass runs at 483; a
        // further change is left as it is.
        const Integer Width = ClientWidth();
        UpdateLayout();
        if (Watch.Freed() || ClientWidth() == Width)
            break;
    }
    if (!Watch.Freed())
        FLayingOut = false;
}

Integer TXICustomPanelsBox::ContentExtent(TScrollBarKind Kind)
{
    const Integer Children = inherited::ContentExtent(Kind);
    // Panels are made only near the view, so the children alone can understate the height:
    // children reaching 300 with a content of 5000 give 5000.
    return Kind == sbVertical && FContent ? std::max(Children, FContent->ContentHeight()) : Children;
}

void TXICustomPanelsBox::Scrolled()
{
    inherited::Scrolled();
    // Another scroll position shows other items; this posts the pass that makes and releases their
    // panels.
    if (FContent)
        FContent->ViewChanged();
}

void TXIThnPanelsBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FGroups = New<TXIThnPanels>(this);
    FGroups->SetHost(this);
    SetTabStop(true);
}

bool TXIThnPanelsBox::WantsKey(Word Key)
{
    return Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN;
}

void TXIThnPanelsBox::KeyDown(Word& Key, TShiftState Shift)
{
    TLifeWatch Watch(LifeMark());
    inherited::KeyDown(Key, Shift);
    // Modified keys, keys the inherited handler consumed and a freed box all leave the key alone.
    if (Watch.Freed() || !FGroups || Key == 0 || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt) ||
        Shift.Contains(ssShift))
        return;
    using TMove = TXICustomPanels::TMove;
    TMove Move;
    switch (Key) {
    case VK_LEFT: Move = TMove::Left; break;
    case VK_RIGHT: Move = TMove::Right; break;
    case VK_UP: Move = TMove::Up; break;
    case VK_DOWN: Move = TMove::Down; break;
    case VK_HOME: Move = TMove::Home; break;
    case VK_END: Move = TMove::End; break;
    case VK_SPACE: {
        Key = 0;
        TXIPanelList* List = FGroups->CurrentGroup();
        const Integer I = FGroups->CurrentItem();
        if (!List || I < 0)
            return;
        // What the user sees focused is what changes: its check, or
        // without check boxes its selection.
        if (FGroups->optCheckBox())
            List->SetItemChecked(I, !List->ItemChecked(I));
        else
            List->SetItemSelected(I, true);
        return;
    }
    default: return;
    }
    Key = 0;
    // A posted relayout is done first, so the move reads current places.
    FGroups->FlushLayout();
    // The flushed layout and the move can both run handlers, hence the two checks.
    if (!Watch.Freed() && FGroups->MoveCurrent(Move) && !Watch.Freed())
        ShowCurrent();
}

void TXIThnPanelsBox::ShowCurrent()
{
    TXIPanelList* List = FGroups ? FGroups->CurrentGroup() : nullptr;
    const Integer I = FGroups ? FGroups->CurrentItem() : -1;
    if (!List || I < 0)
        return;
    // Its whole cell in view, the least scroll that shows it.
    const Integer Top = List->GroupTop() + List->ItemTop(I);
    const Integer Bottom = Top + List->ItemHeight(I);
    TControlScrollBar* Bar = VertScrollBar();
    const Integer Page = ClientHeight();
    if (Top < Bar->Position())
        Bar->SetPosition(Top);
    else if (Bottom > Bar->Position() + Page)
        Bar->SetPosition(Bottom - Page);
    // The frame shows on the panel now, not after the view's pass.
    List->MakePanel(I);
}

void TXIThnPanelsBox::RepaintCurrent()
{
    if (TXIPanelList* List = FGroups ? FGroups->CurrentGroup() : nullptr)
        List->ShowSelected(FGroups->CurrentItem());
}

void TXIThnPanelsBox::WMSetFocus(TMessage& Message)
{
    TLifeWatch Watch(LifeMark());
    X_INHERITED_MESSAGE(Message);
    if (Watch.Freed() || !FGroups)
        return;
    // The focus is seen: a cell takes it when none is current, and the
    // current one comes into view.
    if (FGroups->CurrentItem() < 0)
        FGroups->MoveCurrent(TXICustomPanels::TMove::First);
    if (!Watch.Freed()) {
        ShowCurrent();
        RepaintCurrent();
    }
}

void TXIThnPanelsBox::WMKillFocus(TMessage& Message)
{
    TLifeWatch Watch(LifeMark());
    X_INHERITED_MESSAGE(Message);
    // Repainted so that the focus frame, which asks whether the box is focused, goes away.
    if (!Watch.Freed())
        RepaintCurrent();
}

void TXIThnPanelsBox::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FGroups)
        FGroups = nullptr;
}

void TXIThnPanelsBox::UpdateLayout()
{
    if (!FGroups)
        return;
    FGroups->UpdateFullWidth();
    // Widths first, then the places, then the cache budget from the new geometry and client size.
    FGroups->Relayout();
    FGroups->UpdateThumbnailBudget();
}

void TXITemplatePanelsBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // From here the gear makes template panels for its items.
    Groups()->SetPanelClass(TXITemplatePanel::StaticClass());
}
