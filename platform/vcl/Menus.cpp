/*
 * Keeps a tree of menu items: each item holds its children in a vector and a pointer to its
 * parent, and Insert and Remove update both sides together. The check, radio and default setters
 * keep their exclusivity by walking the parent's child list.
 */
#include "platform/vcl/Menus.h"
#include <algorithm>

X_REGISTER_CLASS(TMenuItem)

void TMenuItem::BeforeDestruction()
{
    SetAction(nullptr);
    // Each child's own BeforeDestruction calls Remove on this item, so freeing the last child
    // shrinks FItems and the loop ends.
    while (!FItems.empty())
        FItems.back()->Free();
    if (FParent)
        FParent->Remove(this);
    inherited::BeforeDestruction();
}

void TMenuItem::SetChecked(bool Value)
{
    FChecked = Value;
    if (Value && FRadioItem)
        TurnSiblingsOff();
}

void TMenuItem::SetRadioItem(bool Value)
{
    FRadioItem = Value;
    if (Value && FChecked)
        TurnSiblingsOff();
}

void TMenuItem::SetDefault(bool Value)
{
    // The flag is cleared on every sibling, this item included, so setting true leaves one default
    // per level; setting false touches only this item.
    if (Value && FParent)
        for (TMenuItem* Other : FParent->FItems)
            Other->FDefault = false;
    FDefault = Value;
}

void TMenuItem::TurnSiblingsOff()
{
    if (!FParent)
        return;
    // Only radio siblings of the same GroupIndex are cleared, by writing the field directly, so no
    // further walks start.
    for (TMenuItem* Other : FParent->FItems)
        if (Other != this && Other->FRadioItem && Other->FGroupIndex == FGroupIndex)
            Other->FChecked = false;
}

TMenuItem* TMenuItem::Items(Integer Index) const
{
    if (Index < 0 || size_t(Index) >= FItems.size())
        throw EMenuError(u"Menu index out of range");
    return FItems[size_t(Index)];
}

Integer TMenuItem::MenuIndex() const
{
    return FParent ? FParent->IndexOf(const_cast<TMenuItem*>(this)) : -1;
}

Integer TMenuItem::IndexOf(TMenuItem* Item) const
{
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    return It == FItems.end() ? -1 : Integer(It - FItems.begin());
}

void TMenuItem::Add(TMenuItem* Item)
{
    Insert(Count(), Item);
}

void TMenuItem::Insert(Integer Index, TMenuItem* Item)
{
    if (!Item || Item->FParent)
        throw EMenuError(u"Menu inserted twice");
    // Walking from this item up to the root rejects inserting this item or any ancestor, which
    // would make a cycle.
    for (const TMenuItem* P = this; P; P = P->FParent)
        if (P == Item)
            throw EMenuError(u"A menu item cannot hold itself");
    if (Index < 0 || Index > Count())
        throw EMenuError(u"Menu index out of range");
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    // A checked radio item placed under a new parent unchecks the rest of its group there.
    if (Item->FChecked && Item->FRadioItem)
        Item->TurnSiblingsOff();
}

void TMenuItem::Remove(TMenuItem* Item)
{
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    if (It == FItems.end())
        return;
    FItems.erase(It);
    Item->FParent = nullptr;
}

void TMenuItem::Delete(Integer Index)
{
    Items(Index)->Free();
}

void TMenuItem::Clear()
{
    while (!FItems.empty())
        FItems.back()->Free();
}

void TMenuItem::Click()
{
    if (!FEnabled)
        return;
    if (const TNotifyEvent Handler = OnClick)
        Handler(this);
    else if (FAction)
        FAction->Execute();
}

void TMenuItem::SetAction(TBasicAction* Value)
{
    SetActionClient(this, FAction, Value, [this] { ActionChanged(); });
}

void TMenuItem::ActionChanged()
{
    auto* A = DynamicCast<TCustomAction>(FAction);
    if (!A)
        return;
    FCaption = A->Caption();
    FHint = A->Hint();
    FEnabled = A->Enabled();
    FVisible = A->Visible();
    FShortCut = A->ShortCut();
    // Goes through SetChecked so that a checked radio item turns off its group.
    SetChecked(A->Checked());
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FAction)
        FAction = nullptr;
}
