/*
 * Extends the platform's lists and collections: an object list that adds each object once and
 * sorts through a plain compare function, a class list that copies from another class list, a
 * procedure list built with its own comparer, and a collection whose items are found by display
 * name. Name lookups in the collection all go through IndexOfName, which answers the first
 * case-insensitive match. AppendFrom and Merge add copies through AddAssigned, which takes a new
 * item back out if Assign throws. SyncByNames detaches this collection's items, reattaches them in
 * the source's order, and frees the ones left over.
 */
#include "framework/core/XCore.Collections.h"
#include <algorithm>
#include <vector>

X_REGISTER_CLASS(TXCustomObjectList)
X_REGISTER_CLASS(TXClassList)
X_REGISTER_CLASS(TXAnyProcedureList)
X_REGISTER_CLASS(TXCustomCollection)

Integer TXCustomObjectList::AddUnique(TObject* Obj)
{
    Integer I = IndexOf(Obj);
    // A second call with an object already listed answers the first call's index and adds nothing.
    return I >= 0 ? I : Add(Obj);
}

void TXCustomObjectList::SortItems()
{
    if (!SortCompare)
        return;
    // The lambda captures this local copy, not the field.
    TListSortCompare Compare = SortCompare;
    // Wraps the plain function pointer in a comparer; the sort uses Compare's result unchanged.
    Sort(TComparer<TObject*>::Construct([Compare](TObject* const& L, TObject* const& R) { return Compare(L, R); }));
}

void TXClassList::AppendClasses(TObject* Source)
{
    auto* List = DynamicCast<TClassList>(Source);
    if (!List)
        return;
    // The copy is a fixed snapshot, so appending a list to itself doubles it once, [A,B] becoming
    // [A,B,A,B], instead of walking items as they are added.
    std::vector<TClass> Classes(List->begin(), List->end()); // Source may be this list
    for (TClass Class : Classes)
        Add(Class);
}

void TXClassList::AssignClasses(TObject* Source)
{
    // Returning early on self matters because Clear would empty the source before it is read; a
    // source that is not a class list leaves this list as it was, not cleared.
    if (Source == this || !DynamicCast<TClassList>(Source))
        return;
    Clear();
    AppendClasses(Source);
}

void TXAnyProcedureList::Create()
{
    // The list compares its procedures through a TXAnyProcedureComparer rather than the default
    // comparer.
    inherited::Create(IPtr<IComparer<TXAnyProcedure>>(New<TXAnyProcedureComparer>()));
}

Integer TXCustomCollection::IndexOfName(const String& Name)
{
    // A linear scan where case is ignored, so "Abc" finds an item named "ABC"; on duplicate names
    // the lowest index wins.
    for (Integer I = 0; I < Count(); ++I)
        if (CompareText(Items(I)->DisplayName(), Name) == 0)
            return I;
    return -1;
}

TCollectionItem* TXCustomCollection::FindByName(const String& Name)
{
    Integer I = IndexOfName(Name);
    return I >= 0 ? Items(I) : nullptr;
}

void TXCustomCollection::DeleteByName(const String& Name)
{
    Integer I = IndexOfName(Name);
    if (I >= 0)
        Delete(I);
}

TCollectionItem* TXCustomCollection::FirstOrAdd()
{
    return Count() > 0 ? Items(0) : Add();
}

// A new item assigned from Source; a failed assignment leaves no blank item.
TCollectionItem* TXCustomCollection::AddAssigned(TCollectionItem* Source)
{
    TCollectionItem* Item = Add();
    try {
        Item->Assign(Source);
    } catch (...) { // no blank item stays behind; the failure passes on
        Item->Free();
        throw;
    }
    return Item;
}

void TXCustomCollection::AppendFrom(TCollection* Source)
{
    if (!Source)
        return;
    // The count is read once, so copying a collection into itself adds each original item once,
    // [A,B] becoming [A,B,A,B], and the loop still ends.
    Integer N = Source->Count(); // Source may be this collection
    for (Integer I = 0; I < N; ++I)
        AddAssigned(Source->Items(I));
}

void TXCustomCollection::SetItemsStoreData(bool Value)
{
    // Every item is made from ItemClass, so this check is what lets the static_cast below hold;
    // for any other item class nothing changes.
    if (!ItemClass()->InheritsFrom(TXCollectionItem::StaticClass()))
        return;
    for (Integer I = 0; I < Count(); ++I)
        static_cast<TXCollectionItem*>(Items(I))->SetStoreData(Value);
}

void TXCustomCollection::Merge(TCollection* Source, TXMergeMode Mode)
{
    if (!Source)
        return;
    // As in AppendFrom, only the items present at the start are merged.
    Integer N = Source->Count(); // Source may be this collection
    for (Integer I = 0; I < N; ++I) {
        TCollectionItem* From = Source->Items(I);
        String Name = From->DisplayName();
        switch (Mode) {
        // Items added earlier in this loop are searched too, so a source [a, A] merged into an
        // empty collection adds only a.
        case mmAddMissing:
            if (!FindByName(Name))
                AddAssigned(From);
            break;
        // Items added before the throw stay in this collection.
        case mmAppendUnique:
            // The name comes from stored or downloaded data: plain text, never a format.
            if (FindByName(Name))
                throw EListError(u"Duplicate: " + Name);
            AddAssigned(From);
            break;
        case mmAddOrUpdate:
            // Only the first item with a matching name, ignoring case, is updated.
            if (TCollectionItem* Item = FindByName(Name))
                Item->Assign(From);
            else
                AddAssigned(From);
            break;
        case mmUpdateOnly:
            if (TCollectionItem* Item = FindByName(Name))
                Item->Assign(From);
            break;
        // Covers mmAppend, which copies every item whatever its name.
        default: AddAssigned(From); break;
        }
    }
}

void TXCustomCollection::SyncByNames(TCollection* Source)
{
    // A collection already holds exactly its own items; detaching them
    // first would empty the source as well.
    if (!Source || Source == this)
        return;
    // Compares names with ==, so case counts here, unlike IndexOfName: an item "Abc" is deleted
    // when the source only has "abc".
    auto SourceHasName = [Source](const String& Name) {
        for (Integer J = 0; J < Source->Count(); ++J)
            if (Source->Items(J)->DisplayName() == Name)
                return true;
        return false;
    };
    // Walking backwards keeps the indexes still to visit from shifting when an item is deleted.
    for (Integer I = Count() - 1; I >= 0; --I)
        if (!SourceHasName(Items(I)->DisplayName()))
            Delete(I);

    std::vector<TCollectionItem*> Detached;
    // Detaching takes the item out of this collection, so Count drops each turn and Items(0) is
    // always the next one.
    while (Count() > 0) {
        TCollectionItem* Item = Items(0);
        Item->SetCollection(nullptr);
        Detached.push_back(Item);
    }
    try {
        for (Integer J = 0; J < Source->Count(); ++J) {
            TCollectionItem* From = Source->Items(J);
            String Name = From->DisplayName();
            // The first detached item with the name is reused and erased from the list, so
            // duplicate source names take the next one or a new item; this [x,x] against source
            // [x,x,x] reuses two and adds one.
            auto It = std::find_if(Detached.begin(), Detached.end(),
                [&](TCollectionItem* Item) { return Item->DisplayName() == Name; });
            TCollectionItem* Item;
            if (It != Detached.end()) {
                Item = *It;
                Detached.erase(It);
                // Reattaching puts the item at the end, which is how the source's order is
                // rebuilt.
                Item->SetCollection(this);
            } else {
                Item = Add();
            }
            Item->Assign(From);
        }
    } catch (...) { // items not taken yet go back, then the failure passes on
        // After a failure the collection holds the items already placed, followed by the ones not
        // taken.
        for (TCollectionItem* Item : Detached)
            Item->SetCollection(this);
        throw;
    }
    // After the first pass every remaining name is in the source, so only surplus duplicates are
    // left here; this [x,x] against source [x] frees one.
    for (TCollectionItem* Item : Detached)
        Item->Free();
}
