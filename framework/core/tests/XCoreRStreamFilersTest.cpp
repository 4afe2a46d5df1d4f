/*
 * Runs a notes collection and a stream object through a container filer: saved to a stream, read
 * back whole or filtered by category, with the object's index turned off, against different filer
 * identities, and from files where one note fails. The filer takes its settings from static fields
 * because it is also created by class inside the file loads; TReset restores them after each test.
 * Save and Load build the filer by hand and pass the plain TNotesData struct cast to TObject*,
 * which DefineGroups casts back.
 */
#include "framework/core/XCore.RStream.Filers.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Streams.Containers.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>

namespace {

// A filerable note with a text, its filter text its category.
class TNoteItem : public TXFilerableItem {
    X_CLASS(TNoteItem, TXFilerableItem)
public:
    String Text() const { return FText; }
    void SetText(const String& Value) { FText = Value; }

private:
    String FText;
};

class TNoteCollection : public TXCollection<TNoteItem> {
    X_CLASS(TNoteCollection, TXCollection<TNoteItem>)
public:
    using inherited::Create;
};

// The notes and a stream object in one container.
struct TNotesData {
    // Created with no owner; the TOwnedPtr frees it.
    TOwnedPtr<TNoteCollection> Notes { New<TNoteCollection>(static_cast<TPersistent*>(nullptr)) };
    TOwnedPtr<TXStreamObject> Blob { New<TXStreamObject>() };
};

// The notes group; while Refusing, a note whose text is "refused" fails
// its read, as a damaged one would.
class TNotesGroup : public TXRStreamFilerGroup {
    X_CLASS(TNotesGroup, TXRStreamFilerGroup)
public:
    static inline bool Refusing = false;

    // Returning false marks this item's read as failed; the file test shows the note is dropped
    // while the other notes and the blob group are still read, and the file load answers false
    // with xecReadFailed.
    bool AfterReadItem(TObject* Item, Integer Flag) override
    {
        auto* Note = DynamicCast<TNoteItem>(Item);
        return !(Refusing && Note && Note->Text() == u"refused");
    }
};

class TNotesFiler : public TXRStreamFiler {
    X_CLASS(TNotesFiler, TXRStreamFiler)
public:
    // Static so the filers created inside Save, Load and the framework's file loads all see the
    // test's current settings.
    static inline std::vector<String> Filter;
    static inline bool IndexForObject = true;
    static inline TXRIdentity NextIdentity;

    void DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts) override
    {
        // Identity is taken from NextIdentity on every definition, so each filer, saving or
        // loading, uses the identity the test set.
        inherited::DefineGroups(AData, AMode, AParts);
        Identity = NextIdentity;
        // Valid only because every caller passes the address of a TNotesData cast to TObject*.
        auto* D = reinterpret_cast<TNotesData*>(static_cast<void*>(AData));
        TXFilerGroup* Notes =
            Groups()->AddNamedGroup(this, TNotesGroup::StaticClass(), D->Notes.get(), nullptr, u"Notes");
        // An empty filter keeps every item; with { "work" } only the items whose filter text is
        // "work" are made.
        for (const String& F : Filter)
            Notes->Filter()->Add(F);
        TXFilerGroup* Blob = Groups()->AddGroup(this, TXRStreamObjectFilerGroup::StaticClass(), nullptr, D->Blob.get());
        // When false, the blob's bytes do not come back on load while its data class still does,
        // as DisabledIndexWritesOnlyTheObject shows.
        Blob->WriteOptions[2] = IndexForObject;
    }
};

X_REGISTER_CLASS(TNoteItem)
X_REGISTER_CLASS(TNoteCollection)
X_REGISTER_CLASS(TNotesGroup)
X_REGISTER_CLASS(TNotesFiler)

X_PUBLISHED(TNoteItem)
{
    // Publishes Text so a note's text is stored and comes back on load.
    X_PROP(Text, Text, SetText);
}

// The filer run by hand (the data object is no TObject here).
bool Save(TNotesData& D, TStream* S)
{
    TOwnedPtr<TNotesFiler> F(New<TNotesFiler>());
    // Mode 0 and no parts; the groups must be defined before the save.
    F->DefineGroups(reinterpret_cast<TObject*>(&D), 0, {});
    return F->SaveToStream(S, nullptr, false);
}

bool Load(TNotesData& D, TStream* S)
{
    TOwnedPtr<TNotesFiler> F(New<TNotesFiler>());
    F->DefineGroups(reinterpret_cast<TObject*>(&D), 0, {});
    // Rewinds so one stream can be loaded several times, as the round-trip and identity tests do;
    // Save does not rewind and is always handed a fresh stream.
    S->SetPosition(0);
    return F->ReadStream(S, nullptr, false);
}

void Fill(TNotesData& D)
{
    // Categories work, home, work: the "work" filter keeps the first and third notes.
    for (auto [Text, Category] : { std::pair { u"first", u"work" }, { u"second", u"home" }, { u"third", u"work" } }) {
        TNoteItem* N = D.Notes->Add();
        N->SetText(Text);
        N->SetFilterText(Category);
    }
    D.Blob->SetDataClass(u".bin");
    // 11 bytes with a NUL inside, so the later comparison covers the bytes after it.
    D.Blob->DataStream()->WriteBuffer("binary\0data", 11);
}

struct TReset {
    // Runs even when an ASSERT ends the test early, so no setting leaks into the next test.
    ~TReset()
    {
        TNotesFiler::Filter.clear();
        TNotesFiler::IndexForObject = true;
        TNotesFiler::NextIdentity = {};
        TNotesGroup::Refusing = false;
    }
};

} // namespace

TEST(RStreamFilers, ObjectsItemsAndDataThereAndBack)
{
    TReset Reset;
    TNotesData D;
    Fill(D);
    TOwnedPtr<TMemoryStream> S(MakeOwned<TMemoryStream>());
    ASSERT_TRUE(Save(D, S.get()));
    TNotesData Back;
    ASSERT_TRUE(Load(Back, S.get()));
    ASSERT_EQ(Back.Notes->Count(), 3);
    EXPECT_EQ(Back.Notes->Items(1)->Text(), u"second");
    EXPECT_EQ(Back.Notes->Items(1)->GetIndex(), 2) << "the header it was read from";
    EXPECT_EQ(Back.Blob->DataClass(), u".bin");
    EXPECT_EQ(Testing::StreamBytes(Back.Blob->DataStream()), Testing::StreamBytes(D.Blob->DataStream()));

    // Filtered: only the listed filter texts make items; the rest leave -1.
    TNotesFiler::Filter = { u"work" };
    TNotesData Work;
    // Loads the same saved stream again, now through the filter.
    ASSERT_TRUE(Load(Work, S.get()));
    ASSERT_EQ(Work.Notes->Count(), 2);
    EXPECT_EQ(Work.Notes->Items(0)->Text(), u"first");
    EXPECT_EQ(Work.Notes->Items(1)->Text(), u"third");
}

TEST(RStreamFilers, DisabledIndexWritesOnlyTheObject)
{
    TReset Reset;
    TNotesFiler::IndexForObject = false;
    TNotesData D;
    Fill(D);
    TOwnedPtr<TMemoryStream> S(MakeOwned<TMemoryStream>());
    ASSERT_TRUE(Save(D, S.get()));
    auto C = MakeOwned<TXQStream>();
    S->SetPosition(0);
    // Opens the saved stream as a raw container to inspect the Data group without the filer.
    ASSERT_TRUE(C->OpenStream(xroRead, S.get(), false, nullptr, 0));
    TXRGroupObject* G = C->Groups()->SelectGroup(u"Data");
    ASSERT_NE(G, nullptr);
    TXRHeaderObject* H = G->Headers->Items(0);
    // With the index off, the header's body still counts 2 and its resource stream can be read.
    EXPECT_EQ(H->Body.Count, 2);
    TOwnedPtr<TMemoryStream> R(MakeOwned<TMemoryStream>());
    EXPECT_TRUE(C->ReadResourceStream(H, 0, nullptr, R.get()));
    // Read back, the blob has no data: it was not kept in the object.
    TNotesData Back;
    ASSERT_TRUE(Load(Back, S.get()));
    EXPECT_EQ(Back.Blob->DataClass(), u".bin");
    EXPECT_EQ(Back.Blob->DataStream()->Size(), 0);
}

TEST(RStreamFilers, IdentityDecidesWhatOpens)
{
    TReset Reset;
    TNotesData D;
    Fill(D);
    // The file is saved with identity 7, 1, 2, 3, 4 and the name "Notes".
    SetFilerIdentity(TNotesFiler::NextIdentity, 7, 1, 2, 3, 4, u"Notes");
    TOwnedPtr<TMemoryStream> S(MakeOwned<TMemoryStream>());
    ASSERT_TRUE(Save(D, S.get()));
    // Loader identities: none, the same one, another name, another first value, and the same first
    // value with no name; only a differing name or first value refuses the file.
    const struct {
        Integer V1;
        const char16_t* Name;
        bool Opens;
    } Cases[] = { { 0, u"", true }, { 7, u"Notes", true }, { 7, u"Other", false }, { 8, u"Notes", false },
        { 7, u"", true } };
    for (const auto& C : Cases) {
        // Cleared on each pass because the static keeps the previous case's identity.
        TNotesFiler::NextIdentity = {};
        if (C.V1)
            SetFilerIdentity(TNotesFiler::NextIdentity, C.V1, 1, 2, 3, 4, C.Name);
        TNotesData Back;
        EXPECT_EQ(Load(Back, S.get()), C.Opens) << C.V1 << " " << StringToUTF8(C.Name);
        EXPECT_EQ(Back.Notes->Count(), C.Opens ? 3 : 0);
        // A refused load leaves the notes empty and reports xecContainerHeader.
        if (!C.Opens)
            EXPECT_EQ(GetXErrorCode(), xecContainerHeader);
    }
}

TEST(RStreamFilers, AFileLoadAnswersFalseWhenOneGroupFailed)
{
    // The notes group fails on its refused note; the blob group after it
    // is still read. The file load did not succeed as a whole; a stream
    // load answers by its steps and leaves the judging to the code.
    TReset Reset;
    Testing::TTempFolder Temp;
    // Writes one file as filled and one whose second note is refused once Refusing is on.
    for (const char* Name : { "clean", "refused" }) {
        TNotesData D;
        Fill(D);
        if (std::string(Name) == "refused")
            D.Notes->Items(1)->SetText(u"refused");
        TOwnedPtr<TMemoryStream> S(MakeOwned<TMemoryStream>());
        ASSERT_TRUE(Save(D, S.get()));
        S->SaveToFile(Temp.File(Name));
    }
    // Switched on only after both saves, so it affects the reads alone.
    TNotesGroup::Refusing = true;
    const struct {
        const char* File;
        bool Loads;
        Integer Code;
        Integer Notes;
        bool Blob;
    } Cases[] = {
        { "clean", true, 0, 3, true },
        { "refused", false, xecReadFailed, 2, true },
        { "missing", false, xecFileNotFound, 0, false },
    };
    // The missing file fails before any group is read, so neither the notes nor the blob's data
    // class are set.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.File);
        TNotesData Back;
        EXPECT_EQ(FilerLoadFromFile(Temp.File(C.File), TNotesFiler::StaticClass(), reinterpret_cast<TObject*>(&Back),
                      false, nullptr),
            C.Loads);
        EXPECT_EQ(GetXErrorCode(), C.Code);
        EXPECT_EQ(Back.Notes->Count(), C.Notes);
        EXPECT_EQ(Back.Blob->DataClass() == u".bin", C.Blob);
        // Loading the same file through a stream answers true, yet leaves the same error code as
        // the file load did.
        if (C.Code != xecFileNotFound) {
            TOwnedPtr<TFileStream> F(New<TFileStream>(Temp.File(C.File), fmOpenRead));
            TNotesData Again;
            EXPECT_TRUE(FilerLoadFromStream(F.get(), TNotesFiler::StaticClass(), reinterpret_cast<TObject*>(&Again),
                false, nullptr));
            EXPECT_EQ(GetXErrorCode(), C.Code);
        }
    }
    // Raised when asked to.
    TNotesData Raised;
    // With raising on, the refused file raises xecReadFailed instead of answering false.
    EXPECT_EQ(Testing::RaisedCode([&] {
        FilerLoadFromFile(Temp.File("refused"), TNotesFiler::StaticClass(), reinterpret_cast<TObject*>(&Raised), true,
            nullptr);
    }),
        xecReadFailed);
}
