/*
 * Exercises TXCollection over a small item class that carries a name and an Integer, along with
 * TXList, TXPairs and TXClassList. CollectionOf builds an owner-less collection from name/value
 * entries, and Entries reads it back. Each case can therefore compare whole contents after a
 * merge, sync, lookup or delete. The cases expect names to match regardless of case. Several cases
 * pass a collection to its own methods, to check that copying from itself stops at the original
 * items.
 */
#include "framework/core/XCore.Collections.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

class TNamedTestItem : public TXCollectionItem {
    X_CLASS(TNamedTestItem, TXCollectionItem)
public:
    Integer Value = 0;
    // Copies the inherited state, then copies Value only when the source is a TNamedTestItem; any
    // other source leaves Value unchanged.
    bool AssignFrom(TPersistent* Source) override
    {
        inherited::AssignFrom(Source);
        if (auto* Item = DynamicCast<TNamedTestItem>(Source))
            Value = Item->Value;
        return true;
    }
};

using TTestCollection = TXCollection<TNamedTestItem>;
using TEntry = std::pair<String, Integer>;

TOwnedPtr<TTestCollection> CollectionOf(std::vector<TEntry> Entries)
{
    // The null owner is cast to TPersistent* so the call binds to the constructor that takes an
    // owner.
    TOwnedPtr<TTestCollection> C(New<TTestCollection>(static_cast<TPersistent*>(nullptr)));
    for (const auto& [Name, Value] : Entries) {
        TNamedTestItem* Item = C->Add();
        Item->SetDisplayName(Name);
        Item->Value = Value;
    }
    return C;
}

std::vector<TEntry> Entries(TTestCollection& C)
{
    std::vector<TEntry> Result;
    for (Integer I = 0; I < C.Count(); ++I)
        Result.emplace_back(C.Items(I)->DisplayName(), C.Items(I)->Value);
    return Result;
}

}
X_REGISTER_CLASS(TNamedTestItem)

TEST(XCollection, MergeModes)
{
    struct TCase {
        TXMergeMode Mode;
        std::vector<TEntry> Expected;
    };
    // Target holds ALPHA/1 and beta/2, and source holds Alpha/10 and gamma/30; ALPHA and Alpha
    // count as one name. AddMissing adds only gamma, and Append adds both source items.
    // AddOrUpdate overwrites ALPHA with the source's name and value and adds gamma, UpdateOnly
    // only overwrites, and the unknown mode 9 behaves like Append.
    const TCase Cases[] = {
        { mmAddMissing, { { u"ALPHA", 1 }, { u"beta", 2 }, { u"gamma", 30 } } },
        { mmAppend, { { u"ALPHA", 1 }, { u"beta", 2 }, { u"Alpha", 10 }, { u"gamma", 30 } } },
        { mmAddOrUpdate, { { u"Alpha", 10 }, { u"beta", 2 }, { u"gamma", 30 } } },
        { mmUpdateOnly, { { u"Alpha", 10 }, { u"beta", 2 } } },
        { TXMergeMode(9), { { u"ALPHA", 1 }, { u"beta", 2 }, { u"Alpha", 10 }, { u"gamma", 30 } } },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(C.Mode));
        auto Target = CollectionOf({ { u"ALPHA", 1 }, { u"beta", 2 } });
        auto Source = CollectionOf({ { u"Alpha", 10 }, { u"gamma", 30 } });
        Target->Merge(Source.get(), C.Mode);
        EXPECT_EQ(Entries(*Target), C.Expected);
    }
}

TEST(XCollection, AppendUniqueStopsAtTheFirstDuplicate)
{
    // A name with format directives must reach the message unchanged.
    for (String Dup : { String(u"b"), String(u"%s%d%n %x") }) {
        auto Target = CollectionOf({ { Dup, 1 } });
        auto Source = CollectionOf({ { u"a", 2 }, { Dup, 3 }, { u"c", 4 } });
        try {
            // Append-unique copies items in order and throws at the first name already present, so
            // a is kept and c never arrives. The message must hold the name literally,
            // printf-style directives included.
            Target->Merge(Source.get(), mmAppendUnique);
            ADD_FAILURE() << "no exception";
        } catch (const EListError& E) {
            EXPECT_EQ(E.Message(), u"Duplicate: " + Dup);
        }
        EXPECT_EQ(Entries(*Target), (std::vector<TEntry> { { Dup, 1 }, { u"a", 2 } }));
    }
}

TEST(XCollection, MergeAndAppendFromItselfEndAfterTheOriginalItems)
{
    auto C = CollectionOf({ { u"a", 1 }, { u"b", 2 } });
    // Merging a collection into itself copies only the items present at the start, so 2 become 4;
    // AppendFrom then makes 8 instead of looping over the items it adds.
    C->Merge(C.get(), mmAppend);
    C->AppendFrom(C.get());
    EXPECT_EQ(C->Count(), 8);
    // With itself as the source, every name already exists, so AddOrUpdate only updates and the
    // count stays 8.
    C->Merge(C.get(), mmAddOrUpdate);
    EXPECT_EQ(C->Count(), 8);
}

TEST(XCollection, SyncByNamesKeepsItemObjects)
{
    auto Target = CollectionOf({ { u"a", 1 }, { u"c", 3 }, { u"b", 2 } });
    TNamedTestItem* OldA = Target->Items(0);
    TNamedTestItem* OldB = Target->Items(2);
    auto Source = CollectionOf({ { u"b", 20 }, { u"a", 10 }, { u"A", 11 } });
    // After the sync, the target takes the source's order and values. Existing items with a
    // matching name are moved and reused rather than recreated, and c is dropped. A becomes an
    // item of its own, since the one a object is already taken.
    Target->SyncByNames(Source.get());
    EXPECT_EQ(Entries(*Target), (std::vector<TEntry> { { u"b", 20 }, { u"a", 10 }, { u"A", 11 } }));
    EXPECT_EQ(Target->Items(0), OldB);
    EXPECT_EQ(Target->Items(1), OldA);

    // Two items of one name: the first is reused, the second freed.
    auto Doubles = CollectionOf({ { u"x", 1 }, { u"x", 2 } });
    TNamedTestItem* FirstX = Doubles->Items(0);
    auto OneX = CollectionOf({ { u"x", 5 } });
    // Each target object is reused at most once: the second x is freed, and the first takes the
    // value 5.
    Doubles->SyncByNames(OneX.get());
    ASSERT_EQ(Doubles->Count(), 1);
    EXPECT_EQ(Doubles->Items(0), FirstX);
    EXPECT_EQ(Doubles->Items(0)->Value, 5);

    // Syncing with itself changes nothing.
    Target->SyncByNames(Target.get());
    EXPECT_EQ(Target->Count(), 3);
}

TEST(XCollection, LookupByName)
{
    auto C = CollectionOf({ { u"One", 1 }, { u"", 2 }, { u"two", 3 } });
    // Name lookups ignore case, and an empty name is matched like any other.
    EXPECT_EQ(C->IndexOfName(u"ONE"), 0);
    EXPECT_EQ(C->IndexOfName(u""), 1);
    EXPECT_EQ(C->IndexOfName(u"three"), -1);
    EXPECT_EQ(C->FindByName(u"TWO"), C->Items(2));
    EXPECT_EQ(C->FindByName(u"none"), nullptr);
    // DeleteByName removes the match found regardless of case; an unknown name is ignored.
    C->DeleteByName(u"one");
    C->DeleteByName(u"none");
    EXPECT_EQ(Entries(*C), (std::vector<TEntry> { { u"", 2 }, { u"two", 3 } }));

    auto Empty = CollectionOf({});
    // FirstOrAdd creates an item only when the collection is empty, and otherwise returns item 0.
    TCollectionItem* First = Empty->FirstOrAdd();
    EXPECT_EQ(Empty->Count(), 1);
    EXPECT_EQ(Empty->FirstOrAdd(), First);

    // The flag is set on every existing item.
    C->SetItemsStoreData(false);
    EXPECT_FALSE(C->Items(0)->StoreData());
    EXPECT_FALSE(C->Items(1)->StoreData());
}

TEST(XCollection, ItemClassMustDescendFromTheTypedClass)
{
    TOwnedPtr<TTestCollection> C(
        New<TTestCollection>(static_cast<TPersistent*>(nullptr), TXCollectionItem::StaticClass()));
    EXPECT_EQ(C->ItemClass(), TNamedTestItem::StaticClass());
}

TEST(XList, DeleteFromTo)
{
    struct TCase {
        Integer From, To;
        std::vector<Integer> Expected;
    };
    // From and To are inclusive indexes into 0..4: {1, 2} removes two items and {4, 4} removes the
    // last one. A From above To, a negative bound, or a From past the end deletes nothing.
    const TCase Cases[] = {
        { 1, 2, { 0, 3, 4 } },
        { 0, 4, {} },
        { 3, 1, { 0, 1, 2, 3, 4 } },
        { -1, 2, { 0, 1, 2, 3, 4 } },
        { 1, -1, { 0, 1, 2, 3, 4 } },
        { 5, 7, { 0, 1, 2, 3, 4 } },
        { 4, 4, { 0, 1, 2, 3 } },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.From << ".." << C.To);
        auto List = MakeOwned<TXList<Integer>>();
        for (Integer I = 0; I < 5; ++I)
            List->Add(I);
        List->DeleteFromTo(C.From, C.To);
        EXPECT_EQ(std::vector<Integer>(List->begin(), List->end()), C.Expected);
    }
    auto List = MakeOwned<TXList<Integer>>();
    List->Add(1);
    List->Add(2);
    // With From inside the list, a To past the end raises instead. A To of 0x7FFFFFFF, whose count
    // To - From + 1 would overflow, is rejected as well.
    EXPECT_THROW(List->DeleteFromTo(1, 5), EArgumentOutOfRangeException);
    EXPECT_THROW(List->DeleteFromTo(0, 0x7FFFFFFF), EArgumentOutOfRangeException);
    // Both rejected calls left the two items in place.
    EXPECT_EQ(List->Count(), 2);
    // AddUnique returns the existing index for 2 and appends 3 at index 2.
    EXPECT_EQ(List->AddUnique(2), 1);
    EXPECT_EQ(List->AddUnique(3), 2);
}

TEST(XPairs, KeyLookupAndPairOrder)
{
    auto Words = MakeOwned<TXPairs<Cardinal, UTF8String>>();
    Words->Add({ 7, "seven" });
    Words->Add({ 3, "three" });
    // IndexOfKey matches on the key alone, so 3 is found at index 1, where it was added.
    EXPECT_EQ(Words->IndexOfKey(3), 1);
    EXPECT_EQ(Words->IndexOfKey(4), -1);
    EXPECT_EQ(Words->GetValue(7), "seven");
    EXPECT_EQ(Words->GetValue(4), "");
    // AddUnique compares whole pairs: (3, "three") already exists at index 1, while (3, "drei")
    // differs in value and is appended at index 2.
    EXPECT_EQ(Words->AddUnique({ 3, "three" }), 1);
    EXPECT_EQ(Words->AddUnique({ 3, "drei" }), 2);
    // Pairs are ordered by key first, so the values do not decide here.
    EXPECT_LT(Words->Comparer()->Compare({ 3, "z" }, { 7, "a" }), 0);
}

TEST(XClassList, AppendAndAssignFromClassListsOnly)
{
    auto List = MakeOwned<TXClassList>();
    auto Other = MakeOwned<TClassList>();
    Other->Add(TXCollectionItem::StaticClass());
    List->Add(TObject::StaticClass());
    List->AppendClasses(Other.get());
    // Appending from itself copies the two classes present at the start, giving 4.
    List->AppendClasses(List.get());
    EXPECT_EQ(List->Count(), 4);
    // Assigning from itself keeps the list as it is; assigning from Other replaces the contents
    // with Other's single class.
    List->AssignClasses(List.get());
    EXPECT_EQ(List->Count(), 4);
    List->AssignClasses(Other.get());
    ASSERT_EQ(List->Count(), 1);
    EXPECT_EQ(List->Items(0), TXCollectionItem::StaticClass());
    auto NotClasses = MakeOwned<TXCustomObjectList>();
    // A list that is not a class list is ignored, so the contents stay.
    List->AssignClasses(NotClasses.get());
    EXPECT_EQ(List->Count(), 1);
}
