/*
 * Implements the older layer of stored objects: change counting, filerable objects with a name and
 * language id, a sortable object list with a duplicates policy, and collections that copy their
 * items. Item Assign and every TryAssign first call the target's AssignFrom, and hand the work to
 * the source's AssignTo when that answers false or raises. Change-aware classes wrap an assignment
 * in one update or change, so listeners hear from it once, at its end. The sorted list keeps its
 * order through the binary search in Find, which Add uses both to pick an insertion point and to
 * apply the duplicates policy. Unit initialisation sets the process-wide platform flags.
 */
#include "framework/core/XClasses.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Units.h"
#include "framework/core/XCore.Errors.h"
#include <algorithm>

namespace {
// Runs Fn inside one update of Obj, ending the update also when Fn raises.
template<class T, class F>
void InUpdate(T* Obj, F&& Fn)
{
    Obj->BeginUpdate();
    try {
        Fn();
    } catch (...) { // ends the update, then the failure passes on
        Obj->EndUpdate();
        throw;
    }
    Obj->EndUpdate();
}

// AssignFrom, where an exception counts as a refusal; a refusal hands the
// work to the source's AssignTo.
template<class T>
void TryAssignFrom(T* Target, TPersistent* Source)
{
    // XGuarded turns an exception inside AssignFrom into false, so a raising AssignFrom falls back
    // the same way as a refusing one.
    bool Done = XGuarded(xecNone, false, [&] { return Target->AssignFrom(Source); });
    // A null source is never handed on, so a failed assignment from null simply does nothing.
    if (!Done && Source)
        Source->AssignTo(Target);
}
}

X_REGISTER_CLASS(TXEventObject)
X_REGISTER_CLASS(TXChangeablePersistent)
X_REGISTER_CLASS(TXFilerableObject)
X_REGISTER_CLASS(TXLgObject)
X_REGISTER_CLASS(TXChangeableObject)
X_REGISTER_CLASS(TXTypedObjectList)
X_REGISTER_CLASS(TXPersistentItem)
X_REGISTER_CLASS(TXYCollectionItem)
X_REGISTER_CLASS(TXClassItem)
X_REGISTER_CLASS(TXPersistentCollection)
X_REGISTER_CLASS(TXClassCollection)

X_PUBLISHED(TXFilerableObject)
{
    X_PROP(Name, GetName, SetName);
    X_PROP(LgID, LgID, SetLgID);
}

X_PUBLISHED(TXPersistentItem)
{
    // Name is published through the display-name accessors, so the stored name and DisplayName are
    // a single value.
    X_PROP(Name, GetDisplayName, SetDisplayName);
}

X_PUBLISHED(TXYCollectionItem)
{
    X_PROP(LgID, LgID, SetLgID);
}

bool IsWinXPOrLater = false;
bool IsVistaOrLater = false;
bool PortableMode = false;
bool DemoMode = false;

namespace {
// The version this platform reports: an NT system of the current line.
constexpr bool PlatformIsNT = true;
constexpr Integer PlatformMajor = 10;
constexpr Integer PlatformMinor = 0;

void InitClasses()
{
    // With major 10 and minor 0, the first clause holds (10 > 5), so both this flag and
    // IsVistaOrLater end up true.
    IsWinXPOrLater =
        (PlatformIsNT && (PlatformMajor > 5 || (PlatformMajor == 5 && PlatformMinor >= 1))) || PlatformMajor >= 6;
    IsVistaOrLater = PlatformMajor >= 6;
    PortableMode = false;
    DemoMode = false;
}
}

X_UNIT(XClasses, "XClasses", { "XCore.Classes" }, &InitClasses, nullptr)

// ---- TXChangeCount ----

void TXChangeCount::Enter()
{
    // OnBegin fires only on the 0 to 1 step; nested Enters just count. Enter, Enter, Leave, Leave
    // runs OnBegin once and OnEnd once.
    if (Count == 0 && !OnBegin.IsEmpty())
        OnBegin.Invoke();
    ++Count;
}

void TXChangeCount::Leave()
{
    --Count;
    // An unbalanced Leave still runs OnEnd, because the count is reset to 0 before the check.
    if (Count <= 0) {
        // A Leave without its Enter must not push later changes off balance.
        Count = 0;
        if (!OnEnd.IsEmpty())
            OnEnd.Invoke();
    }
}

// ---- TXChangeablePersistent ----

void TXChangeablePersistent::Init()
{
    inherited::Init();
    // The count's callbacks are bound to the virtual BeginChange and EndChange, so a change runs
    // them through ChangeCount.
    ChangeCount.OnBegin = TXAnyProcedure::Method<&TXChangeablePersistent::BeginChange>(this);
    ChangeCount.OnEnd = TXAnyProcedure::Method<&TXChangeablePersistent::EndChange>(this);
}

void TXChangeablePersistent::Assign(TPersistent* Source)
{
    // Enter and Leave are paired on both the normal and the exception path, so a failed Assign
    // cannot leave the count raised.
    ChangeCount.Enter();
    try {
        inherited::Assign(Source);
    } catch (...) { // leaves the change, then the failure passes on
        ChangeCount.Leave();
        throw;
    }
    ChangeCount.Leave();
}

// ---- TXFilerableObject ----

void TXFilerableObject::Clear()
{
    inherited::Clear();
    FName.clear();
}

void TXFilerableObject::Assign(TPersistent* Source)
{
    // The name is copied only from filerable sources; any other source leaves the name as it was.
    if (auto* Filerable = DynamicCast<TXFilerableObject>(Source))
        SetName(Filerable->GetName());
    inherited::Assign(Source);
}

bool TXFilerableObject::IsEmpty()
{
    return inherited::IsEmpty() && FName.empty();
}

void TXFilerableObject::TryAssign(TPersistent* Source)
{
    TryAssignFrom(this, Source);
}

// ---- TXLgObject ----

void TXLgObject::Clear()
{
    inherited::Clear();
    FLgID = 9;
}

// ---- TXChangeableObject ----

void TXChangeableObject::Changed()
{
    // Changed is suppressed while an update is open; EndUpdate calls it once when the outermost
    // update closes.
    if (UpdateCount.IsIdle() && OnChange)
        OnChange(this);
}

void TXChangeableObject::EndUpdate()
{
    UpdateCount.EndUpdate();
    if (UpdateCount.IsIdle())
        Changed();
}

void TXChangeableObject::Assign(TPersistent* Source)
{
    // InUpdate's exception path also calls EndUpdate, so listeners hear one OnChange even after a
    // failed assignment.
    InUpdate(this, [&] { inherited::Assign(Source); });
}

void TXChangeableObject::TryAssign(TPersistent* Source)
{
    InUpdate(this, [&] { inherited::TryAssign(Source); });
}

// ---- XClasses::TXObjectList ----

namespace XClasses {

namespace {
Integer NoCompare(TObject*, TObject*)
{
    return 0;
}
bool NeverSame(TObject*, TObject*)
{
    return false;
}
}

void TXObjectList::Create(bool AOwnsObjects)
{
    inherited::Create(AOwnsObjects);
    // With these defaults, every item compares equal and none is the same. Find then never reports
    // a match; with 4 items, it probes Mid 1 and answers index 2.
    FCompare = &NoCompare;
    FSameItem = &NeverSame;
    FLgObject = MakeOwned<TXLgObject>();
}

void TXObjectList::SetCompare(TXListCompare Value)
{
    // An empty function is replaced by the default, so FCompare and FSameItem are never empty when
    // Find calls them.
    FCompare = Value ? std::move(Value) : TXListCompare(&NoCompare);
}

void TXObjectList::SetSameItem(TXListSameItem Value)
{
    FSameItem = Value ? std::move(Value) : TXListSameItem(&NeverSame);
}

void TXObjectList::SetSorted(bool Value)
{
    if (Value == FSorted)
        return;
    if (Value) {
        // Sorted on a copy: a Compare that raises leaves the list as it was
        // instead of half-moved (an owning list would free twice).
        TItems Copy = RawItems();
        // stable_sort keeps the existing order of items that Compare finds equal. Turning Sorted
        // off leaves the order as it is.
        std::stable_sort(Copy.begin(), Copy.end(), [this](TObject* L, TObject* R) { return FCompare(L, R) < 0; });
        RawItems().swap(Copy);
    }
    FSorted = Value;
}

// The index of an item that SameItem matches among the run of items around
// Mid that Compare finds equal to Item (Mid itself first); -1 when none. A
// lone probe at Mid would miss a duplicate standing beside an equal item.
Integer TXObjectList::SameItemAround(Integer Mid, TObject* Item)
{
    if (FSameItem(Items(Mid), Item))
        return Mid;
    // Both scans stop at the first item Compare finds unequal, which relies on the list already
    // being sorted.
    for (Integer I = Mid - 1; I >= 0 && FCompare(Items(I), Item) == 0; --I)
        if (FSameItem(Items(I), Item))
            return I;
    for (Integer I = Mid + 1; I < Count() && FCompare(Items(I), Item) == 0; ++I)
        if (FSameItem(Items(I), Item))
            return I;
    return -1;
}

bool TXObjectList::Find(TObject* Item, Integer& Index)
{
    Integer Lo = 0;
    Integer Hi = Count() - 1;
    bool Found = false;
    while (Lo <= Hi) {
        // This midpoint form avoids the overflow that Lo + Hi could reach.
        Integer Mid = Lo + (Hi - Lo) / 2;
        Integer C = FCompare(Items(Mid), Item);
        if (C < 0) {
            Lo = Mid + 1;
        } else {
            Hi = Mid - 1;
            if (C == 0) {
                // Example with keys [1,3,3,5] and a new, not-same 3: Mid 1 matches by Compare,
                // SameItemAround answers -1, Lo becomes 2 and the loop ends. The item goes in at
                // 2, which keeps the order.
                Integer Same = SameItemAround(Mid, Item);
                if (Same >= 0) {
                    Found = true;
                    // Under dupIgnore and dupError, Index answers the matched item. Under
                    // dupAccept, the search keeps narrowing to the left for an insertion point.
                    if (FDuplicates != dupAccept) {
                        Lo = Same;
                        break;
                    }
                } else {
                    Lo = Mid + 1;
                }
            }
        }
    }
    Index = Lo;
    return Found;
}

Integer TXObjectList::Add(TObject* Item)
{
    if (!FSorted)
        return inherited::Add(Item);
    Integer Index;
    if (Find(Item, Index)) {
        if (FDuplicates == dupIgnore)
            return Index;
        if (FDuplicates == dupError)
            throw EListError(u"Duplicate");
    }
    Insert(Index, Item);
    return Index;
}

Integer TXObjectList::AddUnique(TObject* Item)
{
    // IndexOf checks identity first, so an object already in the list is never added twice,
    // whatever the Duplicates setting.
    Integer Index = IndexOf(Item);
    return Index >= 0 ? Index : Add(Item);
}

Integer TXObjectList::InsertOrMove(Integer Index, TObject* Item)
{
    Integer Current = IndexOf(Item);
    if (Current < 0) {
        // With Count 3 and Index 7, a new item goes in at 3, while an item already held moves to
        // 2.
        Index = std::clamp(Index, 0, Count());
        Insert(Index, Item);
    } else {
        Index = std::clamp(Index, 0, Count() - 1);
        Move(Current, Index);
    }
    return Index;
}

Integer TXObjectList::IndexOfName(const String& Name) const
{
    for (Integer I = 0; I < Count(); ++I)
        if (auto* Obj = DynamicCast<TXFilerableObject>(Items(I)))
            if (AnsiSameText(Obj->Name(), Name))
                return I;
    return -1;
}

void TXObjectList::DeleteByName(const String& Name)
{
    // The loop runs backwards, so a deletion never shifts an index it has yet to visit. Names here
    // are compared with case, unlike IndexOfName.
    for (Integer I = Count() - 1; I >= 0; --I)
        if (auto* Obj = DynamicCast<TXFilerableObject>(Items(I)))
            if (Obj->Name() == Name)
                Delete(I);
}

void TXObjectList::AppendCopies(TObjectList* Source)
{
    if (!Source)
        return;
    // The objects the source holds now: appending a list to itself copies
    // each of them once.
    std::vector<TObject*> Originals(Source->begin(), Source->end());
    for (TObject* Original : Originals) {
        auto* From = DynamicCast<TXPersistent>(Original);
        // Entries that are not TXPersistent, or whose class has no factory, are skipped and not
        // copied.
        if (!From || !From->ClassType()->Factory)
            continue;
        // Assigned before it is added, so a sorted list files the copy under
        // its real key; a copy the list does not take is freed.
        TOwnedPtr<TXPersistent> Copy(Construct(static_cast<TXPersistent*>(From->ClassType()->NewInstance())));
        Copy->Assign(From);
        Integer Index = Add(Copy.get());
        // Under dupIgnore, Add can answer the index of an existing equal item; the copy is
        // released to the list only if the list actually holds it.
        if (Index < Count() && Items(Index) == Copy.get())
            Copy.release();
    }
}

void TXObjectList::AppendFrom(TObject* Source)
{
    // The localised name comes only from a TXObjectList source; the items come from any
    // TObjectList.
    if (auto* List = DynamicCast<TXObjectList>(Source))
        FLgObject->Assign(List->FLgObject.get());
    if (auto* List = DynamicCast<TObjectList>(Source))
        AppendCopies(List);
}

void TXObjectList::CopyFrom(TObjectList* Source)
{
    // Clearing first would free the very objects to be copied.
    if (!Source || Source == this)
        return;
    Clear();
    AppendFrom(Source);
}

bool TXObjectList::IsEmpty()
{
    // An empty list answers true, and any entry that is not filerable makes the answer false.
    for (TObject* Obj : *this) {
        auto* Filerable = DynamicCast<TXFilerableObject>(Obj);
        if (!Filerable || !Filerable->IsEmpty())
            return false;
    }
    return true;
}

}

// ---- TXTypedObjectList ----

TObject* TXTypedObjectList::AddNew()
{
    if (!ItemClass || !ItemClass->InheritsFrom(TXPersistent::StaticClass()) || !ItemClass->Factory)
        return nullptr;
    TOwnedPtr<TXPersistent> Obj(Construct(static_cast<TXPersistent*>(ItemClass->NewInstance())));
    // If Add raises under dupError, the owning pointer frees the new object.
    Integer Index = Add(Obj.get());
    if (Index >= Count() || Items(Index) != Obj.get())
        return nullptr;
    return Obj.release();
}

// ---- TXPersistentItem ----

void TXPersistentItem::Create(TCollection* ACollection)
{
    inherited::Create(ACollection);
    // Init runs before Clear, so subclass defaults are set first and Clear then resets the stored
    // fields.
    Init();
    Clear();
}

void TXPersistentItem::Assign(TPersistent* Source)
{
    // A failure to take the name counts as a refusal too.
    bool Done = XGuarded(xecNone, false, [&] {
        if (auto* Item = DynamicCast<TCollectionItem>(Source))
            SetDisplayName(Item->DisplayName());
        return AssignFrom(Source);
    });
    if (!Done && Source)
        Source->AssignTo(this);
}

void TXPersistentItem::TryAssign(TPersistent* Source)
{
    TryAssignFrom(this, Source);
}

bool TXPersistentItem::SameName(TObject* Item)
{
    auto* Other = DynamicCast<TCollectionItem>(Item);
    // Non-items and null give false; display names are compared with case.
    return Other && Other->DisplayName() == DisplayName();
}

// ---- TXYCollectionItem ----

bool TXYCollectionItem::AssignFrom(TPersistent* Source)
{
    // The base's answer is ignored, so Assign never falls back to the source's AssignTo for this
    // item unless AssignFrom raises.
    inherited::AssignFrom(Source);
    return true;
}

// ---- TXClassItem ----

void TXClassItem::Init()
{
    inherited::Init();
    ItemClass = nullptr;
}

bool TXClassItem::AssignFrom(TPersistent* Source)
{
    // The class reference is copied from another class item; a source of any other kind leaves
    // ItemClass unchanged.
    if (auto* Item = DynamicCast<TXClassItem>(Source))
        ItemClass = Item->ItemClass;
    return inherited::AssignFrom(Source);
}

// ---- TXPersistentCollection ----

void TXPersistentCollection::AppendCopies(TCollection* Source)
{
    if (!Source)
        return;
    // N is read once, so items added during the loop are not copied again.
    const Integer N = Source->Count();
    for (Integer I = 0; I < N; ++I) {
        TCollectionItem* Item = Add();
        try {
            Item->Assign(Source->Items(I));
        } catch (...) { // no blank item stays behind a failed copy; the failure passes on
            Item->Free();
            throw;
        }
    }
}

void TXPersistentCollection::Append(TPersistent* Source)
{
    if (auto* Collection = DynamicCast<TCollection>(Source))
        AppendCopies(Collection);
}

void TXPersistentCollection::Assign(TPersistent* Source)
{
    auto* Collection = DynamicCast<TCollection>(Source);
    if (!Collection) {
        // A source that is not a collection takes the inherited path unchanged.
        inherited::Assign(Source);
        return;
    }
    // Clearing first would free the very items to be copied.
    if (Collection == this)
        return;
    // Clear and Append run inside one update, so the emptied state and the refill count as one
    // change.
    InUpdate(this, [&] {
        Clear();
        Append(Collection);
    });
}

Integer TXPersistentCollection::IndexOfName(const String& Name)
{
    for (Integer I = 0; I < Count(); ++I)
        if (AnsiSameText(Items(I)->DisplayName(), Name))
            return I;
    return -1;
}

// ---- XClasses::TXCollection ----

namespace XClasses {

void TXCollection::Create(TClass AItemClass)
{
    inherited::Create(AItemClass);
    // An existing localised name object is kept and not replaced.
    if (!FLgObject)
        FLgObject = MakeOwned<TXLgObject>();
}

void TXCollection::Create(TPersistent* AOwner, TClass AItemClass)
{
    inherited::Create(AOwner, AItemClass);
    if (!FLgObject)
        FLgObject = MakeOwned<TXLgObject>();
}

void TXCollection::AppendCopies(TCollection* Source)
{
    if (auto* Collection = DynamicCast<TXCollection>(Source))
        FLgObject->Assign(Collection->FLgObject.get());
    inherited::AppendCopies(Source);
}

bool TXCollection::IsEmpty()
{
    for (Integer I = 0; I < Count(); ++I) {
        // An empty collection answers true, and any item that is not a TXYCollectionItem makes it
        // false.
        auto* Item = DynamicCast<TXYCollectionItem>(Items(I));
        if (!Item || !Item->IsEmpty())
            return false;
    }
    return true;
}

}

// ---- TXClassCollection ----

TXClassItem* TXClassCollection::FindOrAdd(TClass Class)
{
    if (!Class)
        return nullptr;
    // The lookup ignores case and goes by display name, so an existing item named after the class
    // is returned even if its ItemClass differs.
    Integer Index = IndexOfName(Class->Name);
    if (Index >= 0)
        return Items(Index);
    TXClassItem* Item = Add();
    Item->SetDisplayName(Class->Name);
    // A new item gets both the class name as its display name and the class itself.
    Item->ItemClass = Class;
    return Item;
}
