/*
 * Builds an ownership tree of components, with each component keeping its owned components in
 * FComponents and a pointer to its owner. Names are identifiers that must differ under SameText
 * among one owner's components. FreeNotification links two components both ways through
 * FFreeNotifies, so each hears through Notification(opRemove) when the other goes. Teardown in
 * BeforeDestruction marks the subtree as destroying, breaks the links, frees the owned components,
 * and leaves the owner, in that order.
 */
#include "platform/rtl/Component.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/TypInfo.h"
#include <algorithm>

X_REGISTER_CLASS(TComponent)

// The name is written in the object header, not as a property.
X_PUBLISHED(TComponent)
{
    X_PROP(Name, Name, SetName).Stored(false);
    X_PROP(Tag, Tag, SetTag).Default(0);
}

namespace {
// Component names are ASCII identifiers.
bool IsNameStart(Char C)
{
    // E.g. "_a1" is valid and "1a" is not; the digits are accepted only after the first character.
    return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_';
}

String ReplaceFirst(StringView Pattern, StringView Value)
{
    String Result(Pattern);
    // Only the first "%s" is replaced; a pattern without one comes back unchanged.
    auto Pos = Result.find(u"%s");
    if (Pos != String::npos)
        Result.replace(Pos, 2, Value);
    return Result;
}

void Erase(std::vector<TComponent*>& List, TComponent* Item)
{
    // Removes the first occurrence only.
    auto It = std::find(List.begin(), List.end(), Item);
    if (It != List.end())
        List.erase(It);
}
}

bool IsValidIdent(StringView Ident)
{
    if (Ident.empty() || !IsNameStart(Ident[0]))
        return false;
    return std::all_of(Ident.begin() + 1, Ident.end(),
        [](Char C) { return IsNameStart(C) || (C >= u'0' && C <= u'9'); });
}

void TComponent::Create(TComponent* AOwner)
{
    inherited::Create();
    // If joining raises, the destructor undoes what was done.
    if (AOwner)
        AOwner->InsertComponent(this);
}

void TComponent::BeforeDestruction()
{
    inherited::BeforeDestruction();
    // The whole subtree is marked csDestroying before any notification goes out.
    Destroying();
    RemoveFreeNotifications();
    // The children are freed while this component still owns them, and only then does it leave its
    // own owner, whose Notification(opRemove) follows.
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

TComponent::~TComponent()
{
    // Left to do only when Create raised and the instance is deleted: the
    // same teardown, now with this class's own virtuals.
    RemoveFreeNotifications();
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(Integer Index) const
{
    // Out-of-range indexes raise instead of reading the vector.
    if (Index < 0 || Index >= ComponentCount())
        throw EArgumentOutOfRangeException(RtlText::ArgumentOutOfRange);
    return FComponents[size_t(Index)];
}

Integer TComponent::ComponentIndex() const
{
    if (!FOwner)
        return -1;
    auto& Siblings = FOwner->FComponents;
    auto It = std::find(Siblings.begin(), Siblings.end(), this);
    return It == Siblings.end() ? -1 : Integer(It - Siblings.begin());
}

void TComponent::SetComponentIndex(Integer Value)
{
    if (!FOwner)
        return;
    auto& Siblings = FOwner->FComponents;
    Integer Current = ComponentIndex();
    // The index is clamped into the sibling list. E.g. with 3 siblings, 10 becomes 2 and -1
    // becomes 0.
    Value = std::clamp(Value, 0, Integer(Siblings.size()) - 1);
    if (Current < 0 || Current == Value)
        return;
    Siblings.erase(Siblings.begin() + Current);
    Siblings.insert(Siblings.begin() + Value, this);
}

TComponent* TComponent::FindComponent(StringView AName) const
{
    // Unnamed components are never found.
    if (AName.empty())
        return nullptr;
    for (TComponent* C : FComponents)
        if (SameText(C->FName, AName))
            return C;
    return nullptr;
}

void TComponent::SetName(const String& NewName)
{
    if (FName == NewName)
        return;
    // An empty name is allowed. The identifier check comes first, then the owner's duplicate
    // check, and only then the change.
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError(ReplaceFirst(RtlText::InvalidName, NewName));
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    ChangeName(NewName);
}

void TComponent::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName)
{
    // Only checks a component this one owns. When SameText holds between the old and new names, no
    // search is made.
    if (AComponent && !SameText(CurName, NewName) && AComponent->FOwner == this) {
        TComponent* Existing = FindComponent(NewName);
        if (Existing && Existing != AComponent)
            throw EComponentError(ReplaceFirst(RtlText::DuplicateName, NewName));
    }
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    if (!AComponent || AComponent->FOwner == this)
        return;
    // An owner cycle would free its members forever.
    for (TComponent* C = this; C; C = C->FOwner)
        if (C == AComponent)
            throw EComponentError(u"A component cannot own itself or its owner");
    // Checked before leaving the old owner, so a duplicate leaves the component where it was.
    if (!AComponent->FName.empty() && FindComponent(AComponent->FName))
        throw EComponentError(ReplaceFirst(RtlText::DuplicateName, AComponent->FName));
    ValidateRename(AComponent, String(), AComponent->FName);
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    if (!AComponent || AComponent->FOwner != this)
        return;
    ValidateRename(AComponent, AComponent->FName, String());
    // Sent while the component is still owned, so handlers see it in FComponents.
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent)
{
    // Insert and Remove touch only the list and FOwner; notifying is left to InsertComponent and
    // RemoveComponent.
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent)
{
    Erase(FComponents, AComponent);
    AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents()
{
    while (!FComponents.empty()) {
        TComponent* Child = FComponents.back();
        // The child leaves through RemoveComponent, so the remaining
        // components hear of it before it is gone.
        Child->Free();
        // A child whose BeforeDestruction did not reach ours is gone anyway.
        if (!FComponents.empty() && FComponents.back() == Child)
            FComponents.pop_back();
    }
}

void TComponent::Destroying()
{
    // The flag stops a repeated walk over a subtree already marked.
    if (FComponentState.Contains(csDestroying))
        return;
    FComponentState.Include(csDestroying);
    for (TComponent* C : FComponents)
        C->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(AComponent);
        // The link is made both ways. E.g. A.FreeNotification(B) adds B, B.FreeNotification(A)
        // adds A, and its call back into A finds B already listed and stops.
        AComponent->FreeNotification(this);
    }
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
    RemoveNotification(AComponent);
    if (AComponent)
        AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent)
{
    Erase(FFreeNotifies, AComponent);
    // The flag is kept only while a link is left.
    if (FFreeNotifies.empty())
        FComponentState.Exclude(csFreeNotification);
}

void TComponent::RemoveFreeNotifications()
{
    while (!FFreeNotifies.empty()) {
        TComponent* Other = FFreeNotifies.back();
        // Popped before notifying, so when Other's Notification calls RemoveFreeNotification back
        // on this component there is nothing left to find.
        FFreeNotifies.pop_back();
        // Unlinked first, so an override that skips the inherited
        // Notification still keeps no pointer to this component.
        Other->RemoveNotification(this);
        Other->Notification(this, opRemove);
    }
    FComponentState.Exclude(csFreeNotification);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    // Handlers may free components; walk down and stay inside the list.
    for (size_t I = FComponents.size(); I > 0; --I) {
        if (I > FComponents.size())
            I = FComponents.size();
        if (I == 0)
            break;
        FComponents[I - 1]->Notification(AComponent, Operation);
    }
}

void TComponent::SetComponentStateItem(TComponentStateItem Item, bool Value)
{
    if (Value)
        FComponentState.Include(Item);
    else
        FComponentState.Exclude(Item);
}

void TComponent::Loaded()
{
    // Only csLoading is cleared; other state flags stay.
    FComponentState.Exclude(csLoading);
}
