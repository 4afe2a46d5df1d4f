/*
 * Checks how TXStringCollection keeps one text per language ID and looks texts up through a chain
 * of fallbacks. It also checks how its items copy, clear, store and publish their properties. Each
 * test builds a collection with no owner, fills it through SetText or Add, and compares GetText,
 * IndexOfLgIDFallback or item properties with fixed values. GetText with false never falls back
 * and returns empty text when no item has the asked ID.
 */
#include "framework/core/XCore.Strings.Containers.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

using TTexts = std::vector<std::pair<Cardinal, const char16_t*>>;

// The collection language is set before the texts so rows that pass Default can test it as a
// fallback step; SetText adds or replaces one item per ID.
TOwnedPtr<TXStringCollection<>> Collection(const TTexts& Texts, Cardinal Default = 0)
{
    TOwnedPtr<TXStringCollection<>> C(New<TXStringCollection<>>(static_cast<TPersistent*>(nullptr)));
    C->SetLgID(Default);
    for (auto [LgID, Text] : Texts)
        C->SetText(LgID, Text);
    return C;
}

}

TEST(XStringCollection, TextForALanguageWithItsFallbacks)
{
    // One row per lookup: WithFallback is what GetText(Asked, true) must return, and Exact is what
    // GetText(Asked, false) must return.
    struct TCase {
        const char* What;
        TTexts Texts;
        Cardinal Default;
        Cardinal Asked;
        const char16_t* WithFallback;
        const char16_t* Exact;
    };
    // The rows pin parts of the fallback chain. An exact ID wins. An item of the asked ID's
    // primary language comes next, and for 2055 the bare item 7 beats 1031 even though it is
    // listed later. Item 0 is not taken as the primary item of 0x0400 but still comes back through
    // the neutral step. The collection language comes before ID 0, and ID 0 comes before ID 9.
    const TCase Cases[] = {
        { "exact language", { { 1031, u"de" }, { 9, u"en" } }, 0, 1031, u"de", u"de" },
        { "English last", { { 1031, u"de" }, { 9, u"en" } }, 0, 1036, u"en", u"" },
        { "primary language", { { 1031, u"de" }, { 9, u"en" } }, 0, 2055, u"de", u"" },
        { "primary item itself", { { 7, u"de" }, { 9, u"en" } }, 0, 2055, u"de", u"" },
        { "bare primary item first", { { 1031, u"de-DE" }, { 7, u"de" } }, 0, 2055, u"de", u"" },
        { "neutral is no primary language", { { 0, u"neutral" }, { 9, u"en" } }, 0, 0x0400, u"neutral", u"" },
        { "collection language before neutral", { { 0, u"neutral" }, { 1036, u"fr" } }, 1036, 1031, u"fr", u"" },
        { "neutral before English", { { 9, u"en" }, { 0, u"neutral" } }, 0, 1036, u"neutral", u"" },
        { "nothing at all", { { 1031, u"de" } }, 0, 1036, u"", u"" },
        { "English collection skips the English step", { { 1031, u"de" } }, 9, 1036, u"", u"" },
        { "empty collection", {}, 0, 9, u"", u"" },
    };
    for (const TCase& C : Cases) {
        // SCOPED_TRACE adds the row name to every failure raised inside the loop body.
        SCOPED_TRACE(C.What);
        auto Texts = Collection(C.Texts, C.Default);
        EXPECT_EQ(Texts->GetText(C.Asked, true), C.WithFallback);
        EXPECT_EQ(Texts->GetText(C.Asked, false), C.Exact);
    }
}

TEST(XStringCollection, EnglishStepFollowsTheFlag)
{
    auto Texts = Collection({ { 1031, u"de" }, { 9, u"en" } });
    // The flag turns the ID 9 step on or off: with it, 1036 falls to index 1, the ID 9 item;
    // without it, nothing matches and the result is -1.
    EXPECT_EQ(Texts->IndexOfLgIDFallback(1036, true), 1);
    EXPECT_EQ(Texts->IndexOfLgIDFallback(1036, false), -1);
}

TEST(XStringCollection, SetTextReplacesTheTextOfItsLanguage)
{
    auto Texts = Collection({});
    // An empty text still creates an item, so Count is 1 while IsEmpty still reports true.
    Texts->SetText(9, u"");
    EXPECT_EQ(Texts->Count(), 1);
    EXPECT_TRUE(Texts->IsEmpty());
    Texts->SetText(9, u"Calendar");
    Texts->SetText(1031, u"Kalender");
    // Setting ID 9 again replaces its text in place instead of adding a third item, and 1031 keeps
    // index 1.
    Texts->SetText(9, u"Wall calendar");
    EXPECT_EQ(Texts->Count(), 2);
    EXPECT_FALSE(Texts->IsEmpty());
    EXPECT_EQ(Texts->GetText(9, false), u"Wall calendar");
    EXPECT_EQ(Texts->Items(1)->LgID(), 1031u);
}

TEST(XStringCollection, ItemsCopyTextAndLanguageButNotColour)
{
    TOwnedPtr<TXColorStringCollection<>> Texts(New<TXColorStringCollection<>>(static_cast<TPersistent*>(nullptr)));
    TXColorStringItem* Source = Texts->Add();
    EXPECT_EQ(Source->Color(), TXColorStringItem::clNone);
    Source->SetName(u"title");
    Source->SetLgID(1031);
    Source->SetS(u"Kalender");
    Source->SetColor(0x0000FF);
    TXColorStringItem* Target = Texts->Add();
    Target->SetColor(0x00FF00);
    // Assign copies text, language and name but keeps the target's own colour, which was set to
    // differ from the source's.
    Target->Assign(Source);
    EXPECT_EQ(Target->s(), u"Kalender");
    EXPECT_EQ(Target->LgID(), 1031u);
    EXPECT_EQ(Target->GetName(), u"title");
    EXPECT_EQ(Target->Color(), 0x00FF00);

    // Clear resets the text to empty and the language ID to 0.
    Target->Clear();
    EXPECT_EQ(Target->s(), u"");
    EXPECT_EQ(Target->LgID(), 0u);
}

TEST(XStringCollection, ItemClassAndStoredText)
{
    // An item class outside the collection's is replaced by its own.
    TOwnedPtr<TXStringCollection<>> Plain(
        New<TXStringCollection<>>(static_cast<TPersistent*>(nullptr), TXLocalizedCollectionItem::StaticClass()));
    // LgObject must exist even for the collection built with the refused item class.
    EXPECT_EQ(Plain->ItemClass(), TXStringItem::StaticClass());
    ASSERT_NE(Plain->LgObject(), nullptr);

    TOwnedPtr<TXColorStringCollection<>> Storable(
        New<TXColorStringCollection<>>(static_cast<TPersistent*>(nullptr), TXStorableColorStringItem::StaticClass()));
    TXColorStringItem* Item = Storable->Add();
    ASSERT_EQ(Item->ClassType(), TXStorableColorStringItem::StaticClass());
    const TPropInfo* Text = GetPropInfo(Item, u"s");
    ASSERT_NE(Text, nullptr);
    // The text property s counts as stored while StoreData is on; turning it off through
    // IXDataStorable turns off both StoreData and the stored check.
    EXPECT_TRUE(IsStoredProp(Item, Text));
    auto Store = Supports<IXDataStorable>(Item);
    ASSERT_TRUE(Store);
    Store->SetStoreData(false);
    EXPECT_FALSE(Item->StoreData());
    EXPECT_FALSE(IsStoredProp(Item, Text));
    // Items of the plain collection do not offer IXDataStorable at all.
    EXPECT_FALSE(Supports<IXDataStorable>(Plain->Add()));

    std::vector<String> Names;
    for (const TPropInfo* P : GetPropList(TXColorStringItem::StaticClass()))
        Names.push_back(P->Name);
    // The property order is part of the check: LgID, Name and s come before the subclass's Color.
    EXPECT_EQ(Names, (std::vector<String> { u"LgID", u"Name", u"s", u"Color" }));
}
