/*
 * Checks three containers: a dates list cut to a window, a name/value collection looked up
 * regardless of case, and an integer collection searched by value. Each test fills a fresh
 * owner-less container and compares what comes back against a table or fixed values.
 */
#include "framework/core/XCore.Containers.h"
#include "framework/core/XCore.DateTime.Containers.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<Integer> ValuesOf(const TXDatesList& L)
{
    std::vector<Integer> V;
    for (Integer I = 0; I < L.Count(); ++I)
        V.push_back(L.Items(I));
    return V;
}

} // namespace

TEST(XCoreContainers, KeepRangeSortsAndCuts)
{
    // KeepRange sorts in ascending order and keeps only the values from From to To, both ends
    // included. A window with From above To keeps nothing, and the full Integer range keeps
    // everything, negatives included.
    const struct {
        std::vector<Integer> In;
        Integer From, To;
        std::vector<Integer> Out;
    } Cases[] = {
        { { 25, 3, 12, 20, 10 }, 10, 20, { 10, 12, 20 } },
        { { 3, 5 }, 10, 20, {} },
        { { 25, 30 }, 10, 20, {} },
        { {}, 10, 20, {} },
        { { 15 }, 15, 15, { 15 } },
        { { 9, 21 }, 10, 20, {} },
        { { 20, 10, 10 }, 10, 20, { 10, 10, 20 } },
        { { 5, 1, 3 }, 20, 10, {} }, // an empty window
        { { -5, 0, 5 }, -2147483647 - 1, 2147483647, { -5, 0, 5 } },
    };
    for (const auto& C : Cases) {
        TOwnedPtr<TXDatesList> L(New<TXDatesList>());
        for (Integer V : C.In)
            L->Add(V);
        L->KeepRange(C.From, C.To);
        EXPECT_EQ(ValuesOf(*L), C.Out) << C.From << ".." << C.To;
    }
}

TEST(XCoreContainers, NameValuesFoundWithoutCase)
{
    TOwnedPtr<TXNameValueCollection> Info(New<TXNameValueCollection>(static_cast<TPersistent*>(nullptr)));
    Info->SetValue(u"Class", u"A");
    Info->SetValue(u"UID", u"1");
    // The steps run in order against one collection. A differently cased name updates the existing
    // entry, an unknown name reads as empty, and setting an empty value still adds a new entry.
    const struct {
        const char16_t* Name;
        const char16_t* Set; // null: only read
        const char16_t* Expected;
        Integer Count;
    } Steps[] = {
        { u"class", u"B", u"B", 2 },
        { u"CLASS", nullptr, u"B", 2 },
        { u"Missing", nullptr, u"", 2 },
        { u"ParentUID", u"", u"", 3 },
        { u"uid", nullptr, u"1", 3 },
    };
    for (const auto& S : Steps) {
        if (S.Set)
            Info->SetValue(S.Name, S.Set);
        EXPECT_EQ(Info->GetValue(S.Name), S.Expected) << StringToUTF8(S.Name);
        EXPECT_EQ(Info->Count(), S.Count) << StringToUTF8(S.Name);
    }
    EXPECT_EQ(Info->Items(0)->Name(), u"Class") << "the first spelling stays";
    EXPECT_EQ(Info->FindByName(u"nothing"), nullptr);

    // A copy carries names and values.
    TOwnedPtr<TXNameValueCollection> Copy(New<TXNameValueCollection>(static_cast<TPersistent*>(nullptr)));
    // Assign copies the entries in their order, so UID stays at index 1.
    Copy->Assign(Info.get());
    ASSERT_EQ(Copy->Count(), 3);
    EXPECT_EQ(Copy->Items(1)->Name(), u"UID");
    EXPECT_EQ(Copy->Items(1)->Value(), u"1");
}

TEST(XCoreContainers, IntegerCollectionAddAndFind)
{
    TOwnedPtr<TXIntegerCollection> L(New<TXIntegerCollection>(static_cast<TPersistent*>(nullptr)));
    L->Add(-1);
    L->Add(31);
    L->Add(-1);
    // Find returns the first item with the value, so the second -1 is never reported; a missing
    // value gives null.
    EXPECT_EQ(L->Find(-1), L->Items(0));
    EXPECT_EQ(L->Find(31), L->Items(1));
    EXPECT_EQ(L->Find(0), nullptr);
}
