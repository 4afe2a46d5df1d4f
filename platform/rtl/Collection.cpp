/*
 * Keeps a TList of items of one class, with each item holding a back pointer to its collection and
 * an ID. IDs come from a counter that only grows. Items join through SetCollection, which calls
 * InsertItem, and leave through RemoveItem; both send Notify and then Changed. FUpdateCount holds
 * back Update until the matching EndUpdate. The bulk operations DeleteItems and TakeItems edit
 * FItems directly and set each item's FCollection themselves.
 */
#include "platform/rtl/Collection.h"
#include <vector>

X_REGISTER_CLASS(TCollectionItem)
X_REGISTER_CLASS(TCollection)
X_REGISTER_CLASS(TOwnedCollection)

void TCollectionItem::Create(TCollection* ACollection)
{
    inherited::Create();
    // If this raises, for instance because the item class does not match, the item is in no
    // collection.
    SetCollection(ACollection);
}

void TCollectionItem::BeforeDestruction()
{
    inherited::BeforeDestruction();
    // Leaves the collection while the object is still whole, so Notify and Update see a live item.
    SetCollection(nullptr);
}

TCollectionItem::~TCollectionItem()
{
    // Still in a collection only when Create raised after joining it.
    if (FCollection)
        FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value)
{
    // Moving to the current collection does nothing, so neither Notify nor Changed is sent.
    if (FCollection == Value)
        return;
    if (Value)
        Value->CheckItemClass();
    // Both checks come before leaving the old collection, so a failure leaves the item where it
    // was.
    if (Value && !InheritsFrom(Value->ItemClass()))
        throw EInvalidCast(u"Cannot add a " + ClassName() + u" to a collection of " + Value->ItemClass()->Name);
    if (FCollection)
        FCollection->RemoveItem(this);
    if (Value)
        Value->InsertItem(this);
}

Integer TCollectionItem::Index() const
{
    // A linear search, giving -1 outside any collection.
    return FCollection ? FCollection->FItems.IndexOf(const_cast<TCollectionItem*>(this)) : -1;
}

void TCollectionItem::SetIndex(Integer Value)
{
    Integer Current = Index();
    if (Current >= 0 && Current != Value) {
        FCollection->MoveItem(Current, Value);
        // Changed(true) reports all items, because a move shifts the indexes of the others.
        Changed(true);
    }
}

String TCollectionItem::GetDisplayName()
{
    return ClassName();
}

void TCollectionItem::SetDisplayName(const String&)
{
    Changed(false);
}

void TCollectionItem::Changed(bool AllItems)
{
    // While the collection is updating nothing is reported; EndUpdate later sends one
    // Update(nullptr).
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner()
{
    return FCollection;
}

String TCollectionItem::GetNamePath()
{
    if (!FCollection)
        return ClassName();
    // E.g. an item at index 2 of a collection whose path is "TMyCol" gives "TMyCol[2]".
    return FCollection->GetNamePath() + u"[" + UTF8ToString(std::to_string(Index())) + u"]";
}

void TCollection::Create(TClass AItemClass)
{
    inherited::Create();
    // Items are made from this class and used as TCollectionItem.
    if (!AItemClass || !AItemClass->InheritsFrom(TCollectionItem::StaticClass()))
        throw EInvalidCast(u"A collection's item class must descend from TCollectionItem");
    FItemClass = AItemClass;
}

void TCollection::BeforeDestruction()
{
    inherited::BeforeDestruction();
    // Setting the count to 1 holds back every Update during teardown. Clear's own Begin and End
    // take it to 2 and back to 1, so its Changed does nothing.
    FUpdateCount = 1;
    Clear();
}

TCollection::~TCollection()
{
    // Items left only when the collection was not freed with Free.
    while (FItems.Count() > 0) {
        TCollectionItem* Item = FItems.Last();
        FItems.Delete(FItems.Count() - 1);
        // Detached before Free, so the item's teardown does not call RemoveItem on this dying
        // collection.
        Item->FCollection = nullptr;
        Item->Free();
    }
}

void TCollection::CheckItemClass() const
{
    // Only a collection made without its constructor (by the plain one) has none.
    if (!FItemClass)
        throw EInvalidOperation(u"The collection " + ClassName() + u" has no item class");
}

TCollectionItem* TCollection::Add()
{
    CheckItemClass();
    // The item appends itself through InsertItem when its Create calls SetCollection.
    auto* Item = static_cast<TCollectionItem*>(FItemClass->NewInstance());
    return Construct(Item, this);
}

TCollectionItem* TCollection::Insert(Integer Index)
{
    // Index == Count() is allowed, as an append. The check comes before the item is made, so a bad
    // index adds nothing.
    if (Index < 0 || Index > Count())
        XDetail::RaiseArgumentOutOfRange();
    TCollectionItem* Item = Add();
    // E.g. with 3 items, Insert(1) makes the item at index 3 and moves it to 1.
    Item->SetIndex(Index);
    return Item;
}

void TCollection::Delete(Integer Index)
{
    TCollectionItem* Item = Items(Index);
    // Sends cnDeleting here; the item's BeforeDestruction then sends cnExtracting through
    // RemoveItem.
    Notify(Item, cnDeleting);
    Item->Free();
}

void TCollection::Clear()
{
    if (Count() == 0)
        return;
    BeginUpdate();
    try {
        // Frees from the end, so RemoveItem finds each item in its fast last-slot check.
        while (Count() > 0)
            FItems.Last()->Free();
    } catch (...) { // ends the update, then passes the exception on
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::DeleteItems(const std::function<bool(TCollectionItem*)>& Pick)
{
    std::vector<TCollectionItem*> Gone;
    for (TCollectionItem* Item : FItems)
        if (Pick(Item))
            Gone.push_back(Item);
    // An empty pick leaves the collection alone and sends no Update.
    if (Gone.empty())
        return;
    BeginUpdate();
    try {
        for (TCollectionItem* Item : Gone) {
            Notify(Item, cnDeleting);
            // Both notifications go out before the list changes, so handlers still find every item
            // in place.
            Notify(Item, cnExtracting);
        }
        std::vector<TCollectionItem*> Kept;
        Kept.reserve(size_t(FItems.Count()) - Gone.size());
        size_t G = 0;
        for (TCollectionItem* Item : FItems) {
            // Gone is in list order, so one merge pass splits the items. E.g. A B C D with B and D
            // picked gives Gone B D and Kept A C.
            if (G < Gone.size() && Item == Gone[G])
                ++G;
            else
                Kept.push_back(Item);
        }
        FItems.Clear();
        FItems.SetCapacity(Integer(Kept.size()));
        for (TCollectionItem* Item : Kept)
            FItems.Add(Item);
        for (TCollectionItem* Item : Gone) {
            // Cleared first, so the item's BeforeDestruction does not look for itself in the
            // rebuilt list.
            Item->FCollection = nullptr;
            Item->Free();
        }
    } catch (...) { // ends the update, then passes the exception on
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TCollection::TakeItems(TCollection* Source)
{
    if (!Source || Source == this || Source->Count() == 0)
        return;
    CheckItemClass();
    // Every item is checked before anything moves, so a raise leaves both collections unchanged.
    for (TCollectionItem* Item : Source->FItems)
        if (!Item->InheritsFrom(FItemClass))
            throw EInvalidCast(u"Cannot add a " + Item->ClassName() + u" to a collection of " + FItemClass->Name);
    Source->BeginUpdate();
    BeginUpdate();
    // Taken out of Source whole: one item at a time from its front would
    // shift the rest each time.
    std::vector<TCollectionItem*> Moving(Source->FItems.begin(), Source->FItems.end());
    Source->FItems.Clear();
    FItems.SetCapacity(FItems.Count() + Integer(Moving.size()));
    for (TCollectionItem* Item : Moving) {
        Source->Notify(Item, cnExtracting);
        FItems.Add(Item);
        Item->FCollection = this;
        // Moved items get new IDs from this collection's counter, so their old IDs no longer find
        // them.
        Item->FID = FNextID++;
        Notify(Item, cnAdded);
    }
    EndUpdate();
    // This collection's Update comes first, then Source's.
    Source->EndUpdate();
}

TCollectionItem* TCollection::FindItemID(Integer ID) const
{
    // Linear. IDs are never reused because FNextID only grows, and Clear does not reset it.
    for (TCollectionItem* Item : FItems)
        if (Item->FID == ID)
            return Item;
    return nullptr;
}

void TCollection::EndUpdate()
{
    // An unmatched EndUpdate does not take the count below zero. Changed is still called, and it
    // updates at zero.
    if (FUpdateCount > 0)
        --FUpdateCount;
    Changed();
}

void TCollection::Assign(TPersistent* Source)
{
    auto* Other = DynamicCast<TCollection>(Source);
    if (!Other) {
        inherited::Assign(Source);
        return;
    }
    // Without this, Clear would empty the source before it was copied.
    if (Other == this)
        return;
    BeginUpdate();
    try {
        Clear();
        for (TCollectionItem* Item : Other->FItems)
            Add()->Assign(Item);
    } catch (...) { // ends the update, then passes the exception on
        EndUpdate();
        throw;
    }
    EndUpdate();
}

String TCollection::GetNamePath()
{
    return ClassName();
}

void TCollection::Update(TCollectionItem*)
{ }

void TCollection::Notify(TCollectionItem*, TCollectionNotification)
{ }

void TCollection::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item)
{
    FItems.Add(Item);
    Item->FCollection = this;
    // The ID is set before cnAdded, so handlers can already look the item up by its ID.
    Item->FID = FNextID++;
    Notify(Item, cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item)
{
    // Notify comes while the item is still in the list.
    Notify(Item, cnExtracting);
    Integer Index = FItems.Count() - 1;
    // The last slot is tried first, which is where Clear and the destructors remove from;
    // otherwise a search is made.
    if (Index < 0 || FItems.Items(Index) != Item)
        Index = FItems.IndexOf(Item);
    if (Index >= 0)
        FItems.Delete(Index);
    Item->FCollection = nullptr;
    Changed();
}

void TCollection::Sort(const IPtr<IComparer<TCollectionItem*>>& Comparer)
{
    // A null comparer or fewer than two items leave the order alone and send no Update.
    if (!Comparer || FItems.Count() < 2)
        return;
    FItems.Sort(Comparer);
    Changed();
}

void TCollection::MoveItem(Integer CurIndex, Integer NewIndex)
{
    // Sends no change; SetIndex reports it.
    FItems.Move(CurIndex, NewIndex);
}

void TOwnedCollection::Create(TPersistent* AOwner, TClass AItemClass)
{
    // The owner is set first, so GetOwner already answers it while the inherited Create runs.
    FOwner = AOwner;
    inherited::Create(AItemClass);
}
