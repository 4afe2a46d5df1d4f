/*
 * Tests the object list (sorting with caller-supplied compare and same-item callbacks, the
 * duplicates policy, insert-or-move, lookup by name and copying), the batching of change
 * notifications, assignment between filerable objects and collection items, collections and class
 * collections, and platform flags. Keyed builds a loose TKeyed, SortedList builds an owning list
 * that compares by Key and treats equal names as the same item, and Names concatenates the item
 * names. Objects made by Keyed belong to whichever list they are added to.
 */
#include "framework/core/XClasses.h"
#include "framework/core/XCore.Factory.h"
#include "platform/rtl/TypInfo.h"
#include <gtest/gtest.h>
#include <vector>


namespace {

// Sorted by Key; the same entry when the names match too.
class TKeyed : public TXFilerableObject {
    X_CLASS(TKeyed, TXFilerableObject)
public:
    Integer Key = 0;
    // Copies Key only from another TKeyed, then lets the base copy its own fields, whose result is
    // returned.
    bool AssignFrom(TPersistent* Source) override
    {
        if (auto* Other = DynamicCast<TKeyed>(Source))
            Key = Other->Key;
        return inherited::AssignFrom(Source);
    }
};

// Refuses every source, to see what a failed assignment leaves behind.
class TRefusing : public TXChangeableObject {
    X_CLASS(TRefusing, TXChangeableObject)
public:
    // Throws on every call, so any Assign on this object fails inside AssignFrom.
    bool AssignFrom(TPersistent*) override { throw EConvertError(u"refused"); }
};

// Counts BeginChange and EndChange calls so a test can check they stay paired. Setting Fail makes
// AssignFrom throw.
class TCountingChange : public TXChangeablePersistent {
    X_CLASS(TCountingChange, TXChangeablePersistent)
public:
    Integer Begins = 0;
    Integer Ends = 0;
    bool Fail = false;
    void BeginChange() override { ++Begins; }
    void EndChange() override { ++Ends; }
    bool AssignFrom(TPersistent* Source) override
    {
        if (Fail)
            throw EConvertError(u"refused");
        return inherited::AssignFrom(Source);
    }
};

// Returns an object nobody owns yet. The caller must add it to an owning list or free it.
TKeyed* Keyed(Integer Key, const String& Name)
{
    auto* K = New<TKeyed>();
    K->Key = Key;
    K->SetName(Name);
    return K;
}

TOwnedPtr<XClasses::TXObjectList> SortedList(TDuplicates Duplicates, bool Sorted = true)
{
    // The list is built owning its items: tests add raw objects and free their own holder only
    // when the list kept the item.
    TOwnedPtr<XClasses::TXObjectList> List(New<XClasses::TXObjectList>(true));
    List->SetCompare(
        [](TObject* A, TObject* B) { return static_cast<TKeyed*>(A)->Key - static_cast<TKeyed*>(B)->Key; });
    List->SetSameItem(
        [](TObject* A, TObject* B) { return static_cast<TKeyed*>(A)->Name() == static_cast<TKeyed*>(B)->Name(); });
    List->SetDuplicates(Duplicates);
    List->SetSorted(Sorted);
    return List;
}

// A null item shows as "-". Any other item is read as a TXFilerableObject.
String Names(const XClasses::TXObjectList& List)
{
    String Result;
    for (TObject* Obj : List)
        Result += Obj ? static_cast<TXFilerableObject*>(Obj)->Name() : String(u"-");
    return Result;
}

}
X_REGISTER_CLASS(TKeyed)
X_REGISTER_CLASS(TRefusing)
X_REGISTER_CLASS(TCountingChange)

TEST(XObjectList, SortedAddFollowsTheDuplicatesPolicy)
{
    struct TCase {
        const char* What;
        TDuplicates Duplicates;
        std::vector<std::pair<Integer, const char16_t*>> Existing;
        Integer Key;
        const char16_t* Name;
        Integer Index; // -1: raises
        const char16_t* After;
    };
    // The last case that accepts a duplicate shows that, among equal keys, Add answers the index
    // of the matching item: s is found at 3 in pqrs. Equal key with another name counts as a new
    // item placed after its equals, so x goes to 2 in abxc. An empty list takes the item at 0.
    const TCase Cases[] = {
        { "new key goes in order", dupIgnore, { { 1, u"a" }, { 3, u"c" } }, 2, u"b", 1, u"abc" },
        { "ignore answers the existing index", dupIgnore, { { 1, u"a" }, { 2, u"b" }, { 3, u"c" } }, 2, u"b", 1,
            u"abc" },
        { "error refuses and adds nothing", dupError, { { 1, u"a" }, { 2, u"b" }, { 3, u"c" } }, 2, u"b", -1, u"abc" },
        { "accept inserts at the found index", dupAccept, { { 1, u"a" }, { 2, u"b" }, { 3, u"c" } }, 2, u"b", 1,
            u"abbc" },
        { "equal key, other item: not a duplicate", dupError, { { 1, u"a" }, { 2, u"b" }, { 3, u"c" } }, 2, u"x", 2,
            u"abxc" },
        // The duplicate stands beside the probed item among equal keys.
        { "duplicate among equal keys", dupIgnore, { { 2, u"p" }, { 2, u"q" }, { 2, u"r" }, { 2, u"s" } }, 2, u"s", 3,
            u"pqrs" },
        { "duplicate among equal keys refused", dupError, { { 2, u"p" }, { 2, u"q" }, { 2, u"r" } }, 2, u"p", -1,
            u"pqr" },
        { "empty list", dupError, {}, 5, u"z", 0, u"z" },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        // Filled before sorting is switched on, so equal keys keep this order.
        auto List = SortedList(C.Duplicates, false);
        for (auto [Key, Name] : C.Existing)
            List->Add(Keyed(Key, Name));
        List->SetSorted(true);
        // The holder frees the probe unless the list turns out to keep it.
        TOwnedPtr<TKeyed> Item(Keyed(C.Key, C.Name));
        if (C.Index < 0) {
            try {
                List->Add(Item.get());
                ADD_FAILURE() << "no exception";
            } catch (const EListError& E) {
                EXPECT_EQ(E.Message(), u"Duplicate");
            }
        } else {
            EXPECT_EQ(List->Add(Item.get()), C.Index);
            // Under dupIgnore, Add answers the existing index without taking the item, so the
            // holder must still free it.
            if (List->IndexOf(Item.get()) >= 0)
                Item.release();
        }
        EXPECT_EQ(Names(*List), C.After);
    }
}

// Sorting is stable: c and d share key 3 and keep their order. Once sorting is switched off, Add
// appends, so e with key 0 lands last.
TEST(XObjectList, SwitchingSortedOnSortsStablyAndUnsortedAppends)
{
    auto List = SortedList(dupAccept, false);
    List->Add(Keyed(3, u"c"));
    List->Add(Keyed(1, u"a"));
    List->Add(Keyed(3, u"d"));
    List->Add(Keyed(2, u"b"));
    EXPECT_EQ(Names(*List), u"cadb");
    List->SetSorted(true);
    EXPECT_EQ(Names(*List), u"abcd");
    List->SetSorted(false);
    List->Add(Keyed(0, u"e"));
    EXPECT_EQ(Names(*List), u"abcde");
}

// 40 items with keys 40 down to 1 need well over 30 comparisons, so the throw comes in the middle
// of sorting.
TEST(XObjectList, SortingWithACompareThatRaisesLosesNothing)
{
    TOwnedPtr<XClasses::TXObjectList> List(New<XClasses::TXObjectList>(true));
    for (Integer I = 0; I < 40; ++I)
        List->Add(Keyed(40 - I, String(1, Char(u'A' + I % 26))));
    Integer Calls = 0;
    List->SetCompare([&Calls](TObject* A, TObject* B) -> Integer {
        if (++Calls == 30)
            throw EConvertError(u"compare failed");
        return static_cast<TKeyed*>(A)->Key - static_cast<TKeyed*>(B)->Key;
    });
    String Before = Names(*List);
    EXPECT_THROW(List->SetSorted(true), EConvertError);
    // After the failure the list is neither marked sorted nor missing or reordering any item.
    EXPECT_FALSE(List->Sorted());
    EXPECT_EQ(Names(*List), Before);
}

TEST(XObjectList, InsertOrMoveClampsTheIndex)
{
    struct TCase {
        Integer Index;
        bool Held;
        Integer Answer;
        const char16_t* After;
    };
    // The index is clamped to the range from 0 to the count. A held item is taken out first: in
    // "xabc", x moved to 10 ends at 3 in "abcx", and moved to 2 gives "abxc".
    const TCase Cases[] = {
        { 10, false, 3, u"abcx" },
        { -5, false, 0, u"xabc" },
        { 1, false, 1, u"axbc" },
        { 10, true, 3, u"abcx" }, // x starts at 0 of "xabc"
        { -1, true, 0, u"xabc" },
        { 2, true, 2, u"abxc" },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Index << (C.Held ? " held" : " new"));
        TOwnedPtr<XClasses::TXObjectList> List(New<XClasses::TXObjectList>(true));
        auto* X = Keyed(0, u"x");
        if (C.Held)
            List->Add(X);
        for (const char16_t* N : { u"a", u"b", u"c" })
            List->Add(Keyed(0, N));
        EXPECT_EQ(List->InsertOrMove(C.Index, X), C.Answer);
        EXPECT_EQ(Names(*List), C.After);
    }
}

// IndexOfName ignores case, umlauts included, and skips the plain TObject at 0, which has no name.
TEST(XObjectList, NamesFindWithoutCaseAndDeleteExactlyFromTheEnd)
{
    TOwnedPtr<XClasses::TXObjectList> List(New<XClasses::TXObjectList>(true));
    List->Add(New<TObject>());
    List->Add(Keyed(0, u"Ärger"));
    List->Add(Keyed(0, u"beta"));
    List->Add(Keyed(0, u"BETA"));
    List->Add(Keyed(0, u"beta"));
    EXPECT_EQ(List->IndexOfName(u"äRGER"), 1);
    EXPECT_EQ(List->IndexOfName(u"Beta"), 2);
    EXPECT_EQ(List->IndexOfName(u"gamma"), -1);
    // Deletes every exact-case match: the "beta" at 4 and at 2. That leaves TObject, Ärger and
    // BETA, with BETA now at 2.
    List->DeleteByName(u"beta");
    EXPECT_EQ(List->Count(), 3);
    EXPECT_EQ(List->IndexOfName(u"beta"), 2);
    EXPECT_EQ(static_cast<TKeyed*>(List->Items(2))->Name(), u"BETA");
}

// CopyFrom replaces the old content with new copies of the source's persistent items. The plain
// TObject is left out, giving a count of 2. The list's LgObject name and LgID are carried over as
// well.
TEST(XObjectList, CopiesArePersistentObjectsOfTheSameClass)
{
    TOwnedPtr<XClasses::TXObjectList> Source(New<XClasses::TXObjectList>(true));
    Source->Add(Keyed(7, u"a"));
    Source->Add(New<TObject>());
    Source->Add(New<TXLgObject>());
    Source->LgObject()->SetName(u"Kalender");
    Source->LgObject()->SetLgID(1031);

    TOwnedPtr<XClasses::TXObjectList> Target(New<XClasses::TXObjectList>(true));
    Target->Add(Keyed(1, u"old"));
    Target->CopyFrom(Source.get());
    ASSERT_EQ(Target->Count(), 2);
    auto* Copy = DynamicCast<TKeyed>(Target->Items(0));
    ASSERT_NE(Copy, nullptr);
    EXPECT_NE(Copy, Source->Items(0));
    EXPECT_EQ(Copy->Key, 7);
    EXPECT_EQ(Copy->Name(), u"a");
    EXPECT_EQ(Target->Items(1)->ClassType(), TXLgObject::StaticClass());
    EXPECT_EQ(Target->LgObject()->Name(), u"Kalender");
    EXPECT_EQ(Target->LgObject()->LgID(), 1031u);

    // Copying a list onto itself keeps it; appending it to itself doubles it once.
    Target->CopyFrom(Target.get());
    EXPECT_EQ(Target->Count(), 2);
    Target->AppendCopies(Target.get());
    EXPECT_EQ(Names(*Target), u"aa");
}

// Each copy is placed by its own key. The second "c" has the same key and name as the first, so
// dupIgnore drops it, giving "abc".
TEST(XObjectList, SortedCopiesAreFiledUnderTheirOwnKeys)
{
    TOwnedPtr<XClasses::TXObjectList> Source(New<XClasses::TXObjectList>(true));
    Source->Add(Keyed(3, u"c"));
    Source->Add(Keyed(1, u"a"));
    Source->Add(Keyed(3, u"c"));
    auto Target = SortedList(dupIgnore);
    Target->Add(Keyed(2, u"b"));
    Target->AppendCopies(Source.get());
    EXPECT_EQ(Names(*Target), u"abc");
}

// An empty list, or one whose items are all empty, counts as empty. A filter makes the filerable
// item non-empty, and a plain TObject counts as non-empty. A plain object list makes nothing on
// AddNew.
TEST(XObjectList, IsEmptyAsksEveryObject)
{
    TOwnedPtr<XClasses::TXObjectList> List(New<XClasses::TXObjectList>(true));
    EXPECT_TRUE(List->IsEmpty());
    auto* Blank = New<TXFilerableObject>();
    List->Add(Blank);
    EXPECT_TRUE(List->IsEmpty());
    Blank->SetXFilter(u"f");
    EXPECT_FALSE(List->IsEmpty());
    Blank->SetXFilter(u"");
    List->Add(New<TObject>());
    EXPECT_FALSE(List->IsEmpty());
    EXPECT_EQ(List->AddNew(), nullptr);
}

// AddNew answers nullptr without an item class and for TObject. With TKeyed it adds a new TKeyed
// whose Idx is still -1.
TEST(XObjectList, TypedAddNewMakesItemClassObjects)
{
    TOwnedPtr<TXTypedObjectList> List(New<TXTypedObjectList>(true));
    EXPECT_EQ(List->AddNew(), nullptr);
    List->ItemClass = TObject::StaticClass();
    EXPECT_EQ(List->AddNew(), nullptr);
    List->ItemClass = TKeyed::StaticClass();
    TObject* Obj = List->AddNew();
    ASSERT_NE(Obj, nullptr);
    EXPECT_EQ(Obj->ClassType(), TKeyed::StaticClass());
    EXPECT_EQ(List->Count(), 1);
    EXPECT_EQ(static_cast<TKeyed*>(Obj)->Idx(), -1);
}

// Each Assign outside an update raises one change. Inside nested updates, changes wait until the
// outermost EndUpdate, which raises a single change for both assignments. A failing Assign still
// raises its one change and leaves the update count idle.
TEST(XChangeable, OneChangeAfterTheOutermostUpdate)
{
    TOwnedPtr<TXChangeableObject> Obj(New<TXChangeableObject>());
    TOwnedPtr<TXChangeableObject> Source(New<TXChangeableObject>());
    Source->SetName(u"n");
    Integer Changes = 0;
    Obj->OnChange = [&Changes](TObject*) { ++Changes; };

    Obj->Assign(Source.get());
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Obj->Name(), u"n");

    Obj->BeginUpdate();
    Obj->BeginUpdate();
    Obj->Assign(Source.get());
    Obj->TryAssign(Source.get());
    Obj->EndUpdate();
    EXPECT_EQ(Changes, 1);
    Obj->EndUpdate();
    EXPECT_EQ(Changes, 2);

    TOwnedPtr<TRefusing> Refusing(New<TRefusing>());
    Integer RefusedChanges = 0;
    Refusing->OnChange = [&RefusedChanges](TObject*) { ++RefusedChanges; };
    EXPECT_THROW(Refusing->Assign(Source.get()), EConvertError);
    EXPECT_EQ(RefusedChanges, 1);
    EXPECT_TRUE(Refusing->UpdateCount.IsIdle());
}

// BeginChange and EndChange stay paired even when AssignFrom throws, and the change count returns
// to 0.
TEST(XChangeable, AssignRunsInOneChangeEvenWhenItFails)
{
    TOwnedPtr<TCountingChange> Obj(New<TCountingChange>());
    TOwnedPtr<TXPersistent> Source(New<TXPersistent>());
    Obj->Assign(Source.get());
    EXPECT_EQ(Obj->Begins, 1);
    EXPECT_EQ(Obj->Ends, 1);
    Obj->Fail = true;
    EXPECT_THROW(Obj->Assign(Source.get()), EConvertError);
    EXPECT_EQ(Obj->Begins, 2);
    EXPECT_EQ(Obj->Ends, 2);
    EXPECT_EQ(Obj->ChangeCount.Count, 0);
}

// The test expects these TXLgObject defaults: LgID 9, an empty name, Idx -1 and StoreData on.
TEST(XFilerable, ClearAssignAndState)
{
    TOwnedPtr<TXLgObject> Lg(New<TXLgObject>());
    EXPECT_EQ(Lg->LgID(), 9u);
    EXPECT_EQ(Lg->Name(), u"");
    EXPECT_EQ(Lg->Idx(), -1);
    EXPECT_TRUE(Lg->StoreData());

    TOwnedPtr<TXFilerableObject> Source(New<TXFilerableObject>());
    Source->SetName(u"src");
    Source->SetLgID(1031);
    Source->SetXFilter(u"f");
    Source->SetStoreData(false);
    Source->SetIdx(4);
    TOwnedPtr<TXFilerableObject> Target(New<TXFilerableObject>());
    EXPECT_TRUE(Target->IsEmpty());
    Target->SetState(xstUnassigned | 1);
    // Assign copies name, LgID, filter, StoreData and Idx. The state swaps xstUnassigned for
    // xstAssigned and keeps the other bit, 1.
    Target->Assign(Source.get());
    EXPECT_EQ(Target->Name(), u"src");
    EXPECT_EQ(Target->LgID(), 1031u);
    EXPECT_EQ(Target->XFilter(), u"f");
    EXPECT_FALSE(Target->StoreData());
    EXPECT_EQ(Target->Idx(), 4);
    EXPECT_EQ(Target->State(), xstAssigned | 1);
    EXPECT_FALSE(Target->IsEmpty());

    // AssignFrom alone leaves the name.
    TOwnedPtr<TXFilerableObject> Other(New<TXFilerableObject>());
    Other->TryAssign(Source.get());
    EXPECT_EQ(Other->Name(), u"");
    EXPECT_EQ(Other->LgID(), 1031u);
}

namespace {
class TOtherItem : public TXPersistentItem {
    X_CLASS(TOtherItem, TXPersistentItem)
};
}
X_REGISTER_CLASS(TOtherItem)

TEST(XCollectionItems, AssignFromAnotherClassCopiesOnlyTheName)
{
    TOwnedPtr<TXPersistentCollection> Ys(
        New<TXPersistentCollection>(static_cast<TPersistent*>(nullptr), TXYCollectionItem::StaticClass()));
    TOwnedPtr<TXPersistentCollection> Others(
        New<TXPersistentCollection>(static_cast<TPersistent*>(nullptr), TOtherItem::StaticClass()));
    auto* Y = static_cast<TXYCollectionItem*>(Ys->Add());
    Y->SetLgID(7);
    Y->SetIdx(3);
    auto* Other = static_cast<TOtherItem*>(Others->Add());
    Other->SetDisplayName(u"other");

    EXPECT_TRUE(Y->AssignFrom(Other));
    EXPECT_EQ(Y->LgID(), 7u);
    EXPECT_EQ(Y->DisplayName(), u"");
    Y->Assign(Other);
    EXPECT_EQ(Y->DisplayName(), u"other");
    EXPECT_EQ(Y->Idx(), 3);
    EXPECT_TRUE(Y->SameName(Other));
    EXPECT_FALSE(Y->SameName(Ys.get()));

    auto* Y2 = static_cast<TXYCollectionItem*>(Ys->Add());
    EXPECT_TRUE(Y2->IsEmpty());
    // Between two items of the same class, LgID is copied and the target's state becomes
    // xstAssigned.
    Y2->Assign(Y);
    EXPECT_EQ(Y2->LgID(), 7u);
    EXPECT_EQ(Y2->State(), xstAssigned);
}

// The filerable object and the collection item share their stored fields
// through one template: each keeps its name and published properties, and
// the fields pass only between objects of the same kind.
TEST(XFilerable, ObjectsAndItemsKeepTheirClassesAndCopyTheirOwnKind)
{
    // Both classes are found by their registered names and publish Name and LgID.
    for (TClass Class : { TXFilerableObject::StaticClass(), TXYCollectionItem::StaticClass() }) {
        EXPECT_EQ(GetClass(Class->Name), Class) << StringToUTF8(Class->Name);
        EXPECT_NE(GetPropInfo(Class, u"Name"), nullptr) << StringToUTF8(Class->Name);
        EXPECT_NE(GetPropInfo(Class, u"LgID"), nullptr) << StringToUTF8(Class->Name);
    }
    EXPECT_TRUE(TXFilerableObject::StaticClass()->InheritsFrom(TXPersistent::StaticClass()));
    EXPECT_TRUE(TXYCollectionItem::StaticClass()->InheritsFrom(TXPersistentItem::StaticClass()));

    TOwnedPtr<TXFilerableObject> Object(New<TXFilerableObject>());
    Object->SetLgID(1031);
    Object->SetXFilter(u"f");
    Object->SetIdx(2);
    TOwnedPtr<TXPersistentCollection> Ys(
        New<TXPersistentCollection>(static_cast<TPersistent*>(nullptr), TXYCollectionItem::StaticClass()));
    auto* Y = static_cast<TXYCollectionItem*>(Ys->Add());
    // From a filerable object, the item's AssignFrom answers true but takes none of its fields, so
    // the item stays empty and unassigned.
    EXPECT_TRUE(Y->AssignFrom(Object.get()));
    EXPECT_TRUE(Y->IsEmpty());
    EXPECT_EQ(Y->Idx(), -1);
    EXPECT_EQ(Y->State(), 0u);

    Y->SetLgID(7);
    Y->SetStoreData(false);
    TOwnedPtr<TXFilerableObject> Back(New<TXFilerableObject>());
    // The reverse is the same: Back keeps its own LgID of 0 and StoreData on.
    EXPECT_TRUE(Back->AssignFrom(Y));
    EXPECT_EQ(Back->LgID(), 0u);
    EXPECT_TRUE(Back->StoreData());
}

// Assign replaces the target's items and its LgObject name. IndexOfName ignores case, umlauts
// included.
TEST(XCollections, AssignAppendAndLookup)
{
    using XClasses::TXCollection;
    TOwnedPtr<TXCollection> Source(
        New<TXCollection>(static_cast<TPersistent*>(nullptr), TXYCollectionItem::StaticClass()));
    for (const char16_t* N : { u"Äpfel", u"birnen" })
        Source->Add()->SetDisplayName(N);
    Source->LgObject()->SetName(u"Obst");
    EXPECT_FALSE(Source->IsEmpty());

    TOwnedPtr<TXCollection> Target(
        New<TXCollection>(static_cast<TPersistent*>(nullptr), TXYCollectionItem::StaticClass()));
    EXPECT_TRUE(Target->IsEmpty());
    Target->Add()->SetDisplayName(u"old");
    Target->Assign(Source.get());
    ASSERT_EQ(Target->Count(), 2);
    EXPECT_EQ(Target->Items(0)->DisplayName(), u"Äpfel");
    EXPECT_EQ(Target->LgObject()->Name(), u"Obst");
    EXPECT_EQ(Target->IndexOfName(u"äPFEL"), 0);
    EXPECT_EQ(Target->IndexOfName(u"BIRNEN"), 1);
    EXPECT_EQ(Target->IndexOfName(u"kirschen"), -1);

    // Assigning a collection to itself loses nothing.
    Target->Assign(Target.get());
    EXPECT_EQ(Target->Count(), 2);
    // Appending the collection to itself copies the two items once, giving 4, not an ever-growing
    // loop.
    Target->Append(Target.get());
    EXPECT_EQ(Target->Count(), 4);
}

namespace {
class TSpecialClassItem : public TXClassItem {
    X_CLASS(TSpecialClassItem, TXClassItem)
};
}
X_REGISTER_CLASS(TSpecialClassItem)

TEST(XCollections, ClassCollectionFindsOrAddsByClassName)
{
    TOwnedPtr<TXClassCollection> Classes(
        New<TXClassCollection>(static_cast<TPersistent*>(nullptr), TOtherItem::StaticClass()));
    // Given an item class that is not a class item, the collection uses TXClassItem.
    EXPECT_EQ(Classes->ItemClass(), TXClassItem::StaticClass());
    // FindOrAdd names the new item after the class and answers the same item on the next call. For
    // a null class it answers nullptr and adds nothing, so the count stays 1.
    TXClassItem* Item = Classes->FindOrAdd(TKeyed::StaticClass());
    ASSERT_NE(Item, nullptr);
    EXPECT_EQ(Item->DisplayName(), u"TKeyed");
    EXPECT_EQ(Item->ItemClass, TKeyed::StaticClass());
    EXPECT_EQ(Classes->FindOrAdd(TKeyed::StaticClass()), Item);
    EXPECT_EQ(Classes->FindOrAdd(nullptr), nullptr);
    EXPECT_EQ(Classes->Count(), 1);

    // Even built with no item class, the copy takes each item's ItemClass.
    TOwnedPtr<TXClassCollection> Copy(New<TXClassCollection>(static_cast<TPersistent*>(nullptr), nullptr));
    Copy->Assign(Classes.get());
    EXPECT_EQ(Copy->Items(0)->ItemClass, TKeyed::StaticClass());

    // A descendant item class stays; made by name, as readers make it, the
    // collection holds class items.
    TOwnedPtr<TXClassCollection> Special(
        New<TXClassCollection>(static_cast<TPersistent*>(nullptr), TSpecialClassItem::StaticClass()));
    // A descendant of TXClassItem is kept as the item class. A collection made by name through the
    // class registry gets TXClassItem.
    EXPECT_EQ(Special->ItemClass(), TSpecialClassItem::StaticClass());
    EXPECT_TRUE(Special->Add()->Is<TSpecialClassItem>());
    TOwnedPtr<TObject> ByName(CreateInstanceOf(GetClass(u"TXClassCollection")));
    ASSERT_TRUE(ByName && ByName->Is<TXClassCollection>());
    EXPECT_EQ(static_cast<TXClassCollection*>(ByName.get())->ItemClass(), TXClassItem::StaticClass());
}

// Expected values of the global flags in the test run.
TEST(XClassesUnit, PlatformFlags)
{
    EXPECT_TRUE(IsWinXPOrLater);
    EXPECT_TRUE(IsVistaOrLater);
    EXPECT_FALSE(PortableMode);
    EXPECT_FALSE(DemoMode);
}
