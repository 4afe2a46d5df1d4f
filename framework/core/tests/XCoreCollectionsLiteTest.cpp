/*
 * Exercises the lightweight list TXLiteList and the key-value TXLitePairs built on it, using only
 * their public calls. The helpers in the anonymous namespace make lists, fill them in order and
 * read them back into std::vector, so gtest can compare whole contents. The cases pin down how
 * capacity grows, that freed slots read as zero, argument checks and their message, and the
 * release of non-trivial items. They also cover lookups through a replaceable comparer, and pair
 * lookups by key or by whole pair.
 */
#include "framework/core/XCore.Collections.Lite.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

template<class L>
TOwnedPtr<L> Make()
{
    return MakeOwned<L>();
}

using TInts = TXLiteList<Integer>;

// Adds the values in the order given, so index i holds the i-th value.
TOwnedPtr<TInts> IntsOf(std::initializer_list<Integer> Values)
{
    auto List = Make<TInts>();
    for (Integer V : Values)
        List->Add(V);
    return List;
}

// Copies the list through Count and Items into a vector, so a whole list can be compared in one
// expectation.
std::vector<Integer> Contents(TInts& List)
{
    std::vector<Integer> Result;
    for (Integer I = 0; I < List.Count(); ++I)
        Result.push_back(List.Items(I));
    return Result;
}

// Passes only if Fn throws EArgumentOutOfRangeException with the fixed message; returning normally
// records a failure, and any other exception escapes to gtest and fails the test.
void ExpectOutOfRange(const std::function<void()>& Fn)
{
    try {
        Fn();
        ADD_FAILURE() << "no exception";
    } catch (const EArgumentOutOfRangeException& E) {
        EXPECT_EQ(E.Message(), u"Argument out of range");
    }
}

}

TEST(XLiteList, GrowsFromExactNeedThenByDoubling)
{
    auto List = Make<TInts>();
    std::vector<Integer> Capacities;
    for (Integer I = 0; I < 9; ++I) {
        List->Add(I);
        Capacities.push_back(List->Capacity());
    }
    // The first Add grows to exactly the one slot needed, and later growth doubles: the third item
    // raises capacity 2 to 4, the fifth raises 4 to 8, and the ninth raises 8 to 16.
    EXPECT_EQ(Capacities, (std::vector<Integer> { 1, 2, 4, 4, 8, 8, 8, 8, 16 }));

    List->SetCount(20); // above the capacity: exactly that size
    EXPECT_EQ(List->Capacity(), 20);
    // Slots added by SetCount, here 16 to 19, read as a zero Integer.
    EXPECT_EQ(List->Items(19), 0);
    List->Clear();
    EXPECT_EQ(List->Count(), 0);
    // Clear gives up the storage as well as the items, so capacity drops back to 0.
    EXPECT_EQ(List->Capacity(), 0);
}

TEST(XLiteList, CapacityWithBit30CannotDouble)
{
    if (Testing::SanitizedBuild)
        GTEST_SKIP() << "a list of a GiB: checked in the optimised build";
    // An element of no size keeps the test cheap in memory.
    struct TEmpty {
        auto operator<=>(const TEmpty&) const = default;
    };
    auto List = Make<TXLiteList<TEmpty>>();
    List->SetCapacity(0x40000000);
    List->SetCount(0x40000000);
    // At 0x40000000 slots, doubling would need 0x80000000, which the list refuses with
    // EOutOfMemory; the count stays as it was after the failed Add.
    EXPECT_THROW(List->Add(TEmpty {}), EOutOfMemory);
    EXPECT_EQ(List->Count(), 0x40000000);
}

TEST(XLiteList, LoweringCapacityDropsItemsAbove)
{
    auto List = IntsOf({ 1, 2, 3, 4 });
    // Lowering the capacity below the count cuts the count to the new capacity.
    List->SetCapacity(2);
    EXPECT_EQ(Contents(*List), (std::vector<Integer> { 1, 2 }));
    List->SetCount(4); // the dropped slots come back empty
    EXPECT_EQ(Contents(*List), (std::vector<Integer> { 1, 2, 0, 0 }));
}

TEST(XLiteList, DeleteAndDeleteRange)
{
    struct TCase {
        Integer Index, N;
        std::vector<Integer> Expected;
    };
    // Each case deletes N items from Index in the list 1, 2, 3, 4; {4, 0} is an empty range at the
    // end and changes nothing, while {0, 4} empties the list.
    const TCase Cases[] = {
        { 0, 1, { 2, 3, 4 } },
        { 1, 2, { 1, 4 } },
        { 2, 2, { 1, 2 } },
        { 4, 0, { 1, 2, 3, 4 } },
        { 0, 4, {} },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Index << "," << C.N);
        auto List = IntsOf({ 1, 2, 3, 4 });
        List->DeleteRange(C.Index, C.N);
        EXPECT_EQ(Contents(*List), C.Expected);
        // The freed slots are empty again.
        List->SetCount(4);
        for (Integer I = static_cast<Integer>(C.Expected.size()); I < 4; ++I)
            EXPECT_EQ(List->Items(I), 0);
    }
    auto List = IntsOf({ 1, 2, 3 });
    List->Delete(1);
    EXPECT_EQ(Contents(*List), (std::vector<Integer> { 1, 3 }));
}

TEST(XLiteList, IndexAndCountErrors)
{
    auto List = IntsOf({ 1, 2 });
    List->DeleteRange(2, 0); // empty range at the end does nothing
    EXPECT_EQ(List->Count(), 2);
    // An Index equal to Count is outside for Delete, though DeleteRange accepts it when N is 0.
    ExpectOutOfRange([&] { List->Delete(2); });
    ExpectOutOfRange([&] { List->Delete(-1); });
    ExpectOutOfRange([&] { List->DeleteRange(-1, 1); });
    ExpectOutOfRange([&] { List->DeleteRange(1, -1); });
    // 1 + 2 exceeds the count of 2.
    ExpectOutOfRange([&] { List->DeleteRange(1, 2); });
    ExpectOutOfRange([&] { List->DeleteRange(1, 0x7FFFFFFF); }); // Index + N overflows
    ExpectOutOfRange([&] { List->SetCount(-1); });
    ExpectOutOfRange([&] { (void)List->Items(2); });
    // None of the rejected calls changed the list.
    EXPECT_EQ(Contents(*List), (std::vector<Integer> { 1, 2 }));
}

TEST(XLiteList, NonTrivialItemsAreReleasedWhenDeleted)
{
    auto Shared = std::make_shared<int>(7);
    auto List = Make<TXLiteList<std::shared_ptr<int>>>();
    List->Add(Shared);
    List->Add(Shared);
    List->Add(Shared);
    // One reference is held here, plus one for each of the three list slots.
    EXPECT_EQ(Shared.use_count(), 4);
    List->Delete(0);
    EXPECT_EQ(Shared.use_count(), 3);
    List->DeleteRange(0, 2);
    EXPECT_EQ(Shared.use_count(), 1);
    List->Add(Shared);
    // Destroying the list releases the item added last, so the count returns to 1.
    List.reset();
    EXPECT_EQ(Shared.use_count(), 1);
}

TEST(XLiteList, AddingAnItemOfTheListItselfWhileGrowing)
{
    auto List = Make<TXLiteList<String>>();
    List->Add(u"first item long enough to live on the heap");
    // GetPItem points into the list's array, and this Add grows capacity from 1 to 2, so the
    // argument must be copied before the old array is freed. The text is long enough to live on
    // the heap, where a stale read would show.
    List->Add(*List->GetPItem(0)); // the array moves while adding
    EXPECT_EQ(List->Items(1), List->Items(0));
}

TEST(XLiteList, LookupsUseTheComparer)
{
    auto List = IntsOf({ 5, 7, 5 });
    // IndexOf answers the first match, so the second 5 at index 2 is not reported.
    EXPECT_EQ(List->IndexOf(5), 0);
    EXPECT_EQ(List->IndexOf(9), -1);
    // AddUnique returns the index of an existing equal item without adding it; 9 is new and lands
    // at index 3.
    EXPECT_EQ(List->AddUnique(7), 1);
    EXPECT_EQ(List->AddUnique(9), 3);

    // A comparer that sees only the last digit.
    auto ByLastDigit =
        TComparer<Integer>::Construct([](const Integer& L, const Integer& R) { return (L % 10) - (R % 10); });
    auto Digits = MakeOwned<TInts>(ByLastDigit);
    Digits->Add(13);
    // The list's comparer decides equality: 23 and 13 share the last digit 3, so 23 is found at
    // index 0 and 3 is not added.
    EXPECT_EQ(Digits->IndexOf(23), 0);
    EXPECT_EQ(Digits->AddUnique(3), 0);
}

TEST(XLiteList, ErrorRaisesListErrorWithTheNumber)
{
    auto List = Make<TInts>();
    try {
        // Error puts the number into the text of the given message and throws EListError.
        List->Error(RtlText::ListIndexError, 12);
        ADD_FAILURE();
    } catch (const EListError& E) {
        EXPECT_EQ(E.Message(), u"List index out of bounds (12)");
    }
}

TEST(XLitePairs, KeyLookupsAndValues)
{
    auto Pairs = Make<TXLitePairs<Cardinal, String>>();
    Pairs->Add(1, u"one");
    Pairs->Add(2, u"two");
    Pairs->Add(1, u"again"); // Add does not look
    EXPECT_EQ(Pairs->Count(), 3);
    // IndexOfKey returns the first pair with the key, index 0, not the later duplicate at index 2.
    EXPECT_EQ(Pairs->IndexOfKey(1), 0);
    EXPECT_EQ(Pairs->IndexOfKey(3), -1);
    EXPECT_EQ(Pairs->GetValue(2), u"two");
    // A missing key yields a default value, here the empty string.
    EXPECT_EQ(Pairs->GetValue(3), u"");

    Pairs->SetValue(2, u"zwei");
    // SetValue overwrites the value of an existing key and appends a new pair for a missing one,
    // which lands at index 3.
    Pairs->SetValue(4, u"four");
    EXPECT_EQ(Pairs->GetValue(2), u"zwei");
    EXPECT_EQ(Pairs->IndexOfKey(4), 3);

    // Remove deletes only the first pair with key 1, so the duplicate holding "again" remains; a
    // missing key is ignored.
    Pairs->Remove(1);
    Pairs->Remove(9);
    EXPECT_EQ(Pairs->GetValue(1), u"again");
    EXPECT_EQ(Pairs->Count(), 3);
}

TEST(XLitePairs, PairsCompareByKeyThenValue)
{
    auto Pairs = Make<TXLitePairs<Cardinal, String>>();
    Pairs->Add(1, u"b");
    Pairs->Add(1, u"a");
    // A whole-pair lookup needs both key and value to match, so (1, "a") is found as the second
    // pair.
    EXPECT_EQ(Pairs->IndexOf(TXPair<Cardinal, String>(1, u"a")), 1);
    EXPECT_EQ(Pairs->IndexOf(TXPair<Cardinal, String>(2, u"a")), -1);
    // The comparer orders by key first, so "z" does not matter against key 2; only equal keys fall
    // through to the value.
    EXPECT_LT(Pairs->Comparer()->Compare({ 1, u"z" }, { 2, u"a" }), 0);
    EXPECT_GT(Pairs->Comparer()->Compare({ 1, u"b" }, { 1, u"a" }), 0);

    // A case-blind key comparer changes key lookups.
    auto Texts = Make<TXLitePairs<String, Integer>>();
    // This comparer compares lengths only, so any three-letter key matches "abc".
    Texts->SetKeyComparer(TComparer<String>::Construct(
        [](const String& L, const String& R) { return Integer(L.size()) - Integer(R.size()); }));
    Texts->Add(u"abc", 1);
    EXPECT_EQ(Texts->IndexOfKey(u"xyz"), 0);
}

TEST(XLitePairs, ValuesWithoutAnOrderStillWork)
{
    struct TRecord {
        Integer A = 0;
    };
    auto Pairs = Make<TXLitePairs<Cardinal, TRecord>>();
    Pairs->Add(5, TRecord { 9 });
    EXPECT_EQ(Pairs->GetValue(5).A, 9);
    // GetValue needs only keys, but a whole-pair lookup must compare TRecord values, which have no
    // order, so it raises EInvalidOperation.
    EXPECT_THROW(Pairs->IndexOf(TXPair<Cardinal, TRecord>(5, {})), EInvalidOperation);
}
