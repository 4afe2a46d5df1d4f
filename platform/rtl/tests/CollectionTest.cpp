/*
 * Tests the collection classes through a small note item type: adding, inserting, moving and
 * deleting by index, deleting by predicate, nested update batches, assignment across item classes
 * and moving items between collections. TNotes counts Update calls and records each Notify as the
 * item's display name followed by the action word, so a test can check which notifications fired
 * and in what order. AddNote adds an item and sets its text, and Texts joins all texts in index
 * order.
 */
#include "platform/rtl/Collection.h"
#include "platform/rtl/Component.h"
#include <gtest/gtest.h>

namespace {
// Assign copies only the text from another TNote, a TLoudNote included, and passes any other
// source to the base class.
class TNote : public TCollectionItem {
    X_CLASS(TNote, TCollectionItem)
public:
    String Text;
    String GetDisplayName() override { return Text; }
    void Assign(TPersistent* Source) override
    {
        if (auto* N = DynamicCast<TNote>(Source))
            Text = N->Text;
        else
            inherited::Assign(Source);
    }
};

// Adds nothing, so a collection of it holds only loud notes while a TNote collection can take both
// kinds.
class TLoudNote : public TNote {
    X_CLASS(TLoudNote, TNote)
};

class TNotes : public TOwnedCollection {
    X_CLASS(TNotes, TOwnedCollection)
public:
    int Updates = 0;
    std::vector<String> Events;

protected:
    void Update(TCollectionItem*) override { ++Updates; }
    void Notify(TCollectionItem* Item, TCollectionNotification Action) override
    {
        // The names are indexed by the notification value, so their order must follow
        // TCollectionNotification's.
        static const char16_t* Names[] = { u"added", u"removed", u"extracted", u"extracting", u"deleting" };
        Events.push_back(Item->DisplayName() + u" " + Names[Action]);
    }
};

TNote* AddNote(TCollection* C, const char* Text)
{
    // Add creates an item of the collection's item class; the cast holds because every collection
    // here uses TNote or a subclass.
    auto* N = static_cast<TNote*>(C->Add());
    N->Text = S(Text);
    return N;
}

String Texts(TCollection* C)
{
    String R;
    for (Integer I = 0; I < C->Count(); ++I)
        R += static_cast<TNote*>(C->Items(I))->Text;
    return R;
}
}
X_REGISTER_CLASS(TNote)
X_REGISTER_CLASS(TLoudNote)
X_REGISTER_CLASS(TNotes)

TEST(Collection, AddInsertDeleteAndIndexMoves)
{
    auto Owner = MakeOwned<TComponent>(nullptr);
    Owner->SetName(u"Owner");
    auto Notes = MakeOwned<TNotes>(Owner.get(), TNote::StaticClass());
    TNote* A = AddNote(Notes.get(), "a");
    AddNote(Notes.get(), "b");
    TNote* C = AddNote(Notes.get(), "c");
    EXPECT_EQ(Texts(Notes.get()), u"abc");
    EXPECT_EQ(C->Index(), 2);
    // ID follows the order of creation while Index follows position: after the moves below, ID 0
    // still finds a, then at index 3.
    EXPECT_EQ(C->ID(), 2);
    EXPECT_EQ(C->GetNamePath(), u"TNotes[2]");

    static_cast<TNote*>(Notes->Insert(0))->Text = u"x";
    EXPECT_EQ(Texts(Notes.get()), u"xabc");
    static_cast<TNote*>(Notes->Insert(4))->Text = u"y";
    EXPECT_EQ(Texts(Notes.get()), u"xabcy");
    // Insert accepts indexes 0 to Count, here 5; 6 throws and the count stays unchanged.
    EXPECT_THROW(Notes->Insert(6), EArgumentOutOfRangeException);
    EXPECT_EQ(Notes->Count(), 5);

    // The item leaves its place and is put back at the new index: a at 1 in xabcy goes to 3,
    // giving xbcay.
    A->SetIndex(3);
    EXPECT_EQ(Texts(Notes.get()), u"xbcay");
    C->SetIndex(0);
    EXPECT_EQ(Texts(Notes.get()), u"cxbay");
    EXPECT_THROW(C->SetIndex(5), EArgumentOutOfRangeException);
    EXPECT_EQ(Notes->FindItemID(0), A);
    EXPECT_EQ(Notes->FindItemID(99), nullptr);

    Notes->Events.clear();
    Notes->Delete(1);
    EXPECT_EQ(Texts(Notes.get()), u"cbay");
    // Delete sends deleting and then extracting while the item is still readable, so its display
    // name shows in both.
    EXPECT_EQ(Notes->Events, (std::vector<String> { u"x deleting", u"x extracting" }));
    EXPECT_THROW(Notes->Delete(4), EArgumentOutOfRangeException);
    EXPECT_THROW(Notes->Items(-1), EArgumentOutOfRangeException);

    // Freeing an item takes it out; freeing the collection frees the rest.
    A->Free();
    EXPECT_EQ(Texts(Notes.get()), u"cby");
    EXPECT_EQ(Notes->GetOwner(), Owner.get());
}

TEST(Collection, DeleteItemsFreesThePickedInOnePassAndKeepsTheOrder)
{
    const struct {
        const char* Pick;
        const char16_t* Left;
    } Cases[] = { { "", u"abcde" }, { "abcde", u"" }, { "bd", u"ace" }, { "ae", u"bcd" } };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Pick);
        auto Notes = MakeOwned<TNotes>(nullptr, TNote::StaticClass());
        for (const char* T : { "a", "b", "c", "d", "e" })
            AddNote(Notes.get(), T);
        Notes->Events.clear();
        Notes->Updates = 0;
        const String Pick = S(Case.Pick);
        Notes->DeleteItems(
            [&](TCollectionItem* Item) { return Pick.find(static_cast<TNote*>(Item)->Text) != String::npos; });
        EXPECT_EQ(Texts(Notes.get()), Case.Left);
        for (Integer I = 0; I < Notes->Count(); ++I)
            EXPECT_EQ(Notes->Items(I)->Index(), I);
        // Each picked item is told it goes, as Delete tells it; one update for all.
        EXPECT_EQ(Notes->Events.size(), 2 * Pick.size());
        // With an empty pick no Update comes at all; otherwise exactly one comes, however many
        // items went.
        EXPECT_EQ(Notes->Updates, Pick.empty() ? 0 : 1);
    }
}

TEST(Collection, UpdatesWaitForTheOutermostEndUpdate)
{
    auto Notes = MakeOwned<TNotes>(nullptr, TNote::StaticClass());
    AddNote(Notes.get(), "a");
    // Outside a batch, an add updates at once. Inside the two nested BeginUpdate calls, both the
    // add and the move wait, and the inner EndUpdate releases nothing; the outer one brings a
    // single Update, so the count goes from 1 to 2.
    EXPECT_EQ(Notes->Updates, 1);
    Notes->BeginUpdate();
    Notes->BeginUpdate();
    AddNote(Notes.get(), "b");
    Notes->Items(0)->SetIndex(1);
    Notes->EndUpdate();
    EXPECT_EQ(Notes->Updates, 1);
    Notes->EndUpdate();
    EXPECT_EQ(Notes->Updates, 2);
}

TEST(Collection, AssignCopiesItemsAsTheTargetsItemClass)
{
    auto Source = MakeOwned<TNotes>(nullptr, TLoudNote::StaticClass());
    AddNote(Source.get(), "p");
    AddNote(Source.get(), "q");
    auto Target = MakeOwned<TNotes>(nullptr, TNote::StaticClass());
    AddNote(Target.get(), "old");

    // The old item is replaced by new ones of the target's item class, filled through
    // TNote::Assign, so the loud source notes arrive as plain notes.
    Target->Assign(Source.get());
    EXPECT_EQ(Texts(Target.get()), u"pq");
    EXPECT_EQ(Target->Items(0)->ClassType(), TNote::StaticClass());
    EXPECT_EQ(Source->Items(0)->ClassType(), TLoudNote::StaticClass());

    // Assigning a collection to itself keeps its items as they are.
    Target->Assign(Target.get());
    EXPECT_EQ(Texts(Target.get()), u"pq");
    auto Plain = MakeOwned<TPersistent>();
    // A source that is not a collection throws EConvertError.
    EXPECT_THROW(Target->Assign(Plain.get()), EConvertError);
}

TEST(Collection, ItemsMoveOnlyBetweenCollectionsThatCanHoldThem)
{
    auto Notes = MakeOwned<TNotes>(nullptr, TNote::StaticClass());
    auto Loud = MakeOwned<TNotes>(nullptr, TLoudNote::StaticClass());
    TNote* Plain = AddNote(Notes.get(), "n");
    TNote* Shout = AddNote(Loud.get(), "L");

    // A loud note may join the plain collection since TLoudNote derives from TNote; the reverse
    // move throws EInvalidCast and leaves the note where it was.
    Shout->SetCollection(Notes.get());
    EXPECT_EQ(Texts(Notes.get()), u"nL");
    EXPECT_EQ(Loud->Count(), 0);
    EXPECT_THROW(Plain->SetCollection(Loud.get()), EInvalidCast);
    EXPECT_EQ(Plain->Collection(), Notes.get());

    // Moving to no collection leaves the item unowned at index -1, so it has to be freed by hand.
    Plain->SetCollection(nullptr);
    EXPECT_EQ(Texts(Notes.get()), u"L");
    EXPECT_EQ(Plain->Index(), -1);
    Plain->Free();

    // The item class must derive from TCollectionItem; a component class throws at construction.
    EXPECT_THROW(New<TNotes>(nullptr, TComponent::StaticClass()), EInvalidCast);

    // Made by the plain constructor (virtual construction by class), a
    // collection has no item class: adding refuses instead of calling through it.
    TOwnedPtr<TObject> Bare(Construct(TNotes::StaticClass()->NewInstance()));
    auto* NoClass = static_cast<TNotes*>(Bare.get());
    EXPECT_EQ(NoClass->ItemClass(), nullptr);
    EXPECT_THROW(NoClass->Add(), EInvalidOperation);
    EXPECT_THROW(NoClass->Insert(0), EInvalidOperation);
    // A failed move into the classless collection leaves the item in its old collection and adds
    // nothing to the new one.
    TNote* Moving = AddNote(Notes.get(), "m");
    EXPECT_THROW(Moving->SetCollection(NoClass), EInvalidOperation);
    EXPECT_EQ(Moving->Collection(), Notes.get());
    EXPECT_EQ(NoClass->Count(), 0);
}
