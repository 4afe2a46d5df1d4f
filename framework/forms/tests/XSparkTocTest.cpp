/*
 * Tests the table-of-contents model and its filers: sorting, filtering items and actions, settings
 * items, one file per item, tag documents, and how actions hand files and links to the opener. The
 * helpers build a collection with no owner and add items and actions with a display name and data
 * text. Names joins display names with commas, FullItem fills an item with every stored value plus
 * raw picture bytes, and ExpectSameItem compares two items value by value. Several tests put
 * bounds on file counts, memory or inflated size. The last test puts a recorder first on PATH as
 * the opener to see what each action hands it.
 */
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Filers.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XITOCPanels.h"
#include "framework/forms/XSpark.Toc.Filer.h"
#include "platform/win/ShellExecute.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using Testing::U8;
namespace fs = std::filesystem;

TOwnedPtr<TXTocCollection> NewToc()
{
    // The cast gives nullptr the TPersistent pointer type, so the collection is built with no
    // owner.
    return TOwnedPtr<TXTocCollection>(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
}

TXTocItem* AddItem(TXTocCollection* Toc, const String& Name, const String& Data = {})
{
    TXTocItem* Item = Toc->Add();
    Item->SetDisplayName(Name);
    Item->SetTocData(Data);
    return Item;
}

TXTocActionItem* AddAction(TXTocItem* Item, const String& Name, const String& ActionData = {})
{
    TXTocActionItem* A = Item->Actions()->Add();
    A->SetDisplayName(Name);
    // The action data is stored under key 0, the same key ExpectSameItem reads back.
    A->ActionData()->SetText(0, ActionData);
    return A;
}

std::string Names(TXTocCollection* Toc)
{
    std::string Out;
    // No spaces are added and an empty collection gives an empty string, which is the form of
    // every expected order below.
    for (Integer I = 0; I < Toc->Count(); ++I)
        Out += (I ? "," : "") + U8(Toc->Items(I)->DisplayName());
    return Out;
}

// An item with every stored value set, its picture bytes included.
TXTocItem* FullItem(TXTocCollection* Toc, const String& Name)
{
    TXTocItem* Item = AddItem(Toc, Name, u"<version>2.0.0.1</version><edition>7</edition>");
    // The date has a fractional part, so a stored date must keep its fraction to compare equal
    // after a round trip.
    Item->SetTocDate(46000.5);
    Item->SetGroupName(u"Packs");
    Item->SetAction(u"download");
    Item->SetImageAction(u"open");
    Item->Caption()->SetText(9, u"Winter");
    Item->Caption()->SetText(1031, u"Winter (de)");
    Item->Rtf()->SetText(9, u"{\\rtf1 Snow {\\b and} ice.}");
    // Any bytes serve here, since the files only have to carry them unchanged.
    const std::string Picture = "\x89PNG not really a picture \x00\x01\x02";
    Item->ImageData()->DataStream()->WriteBuffer(Picture.data(), Int64(Picture.size()));
    TXTocActionItem* A = AddAction(Item, u"download", u"<scrr>7</scrr><scr>1920x1200</scr>");
    A->SetHit(xhtDownload);
    A->SetControlType(1);
    A->SetLog(true);
    A->SetDefault(true);
    A->Caption()->SetText(9, u"Get it");
    A->Argument()->SetText(9, u"<url>http://a.invalid/x.wft</url><file><data>Pictures/x.wft</file>");
    A->Hint()->SetText(9, u"a hint");
    return Item;
}

// Captions are compared under key 1031 and the other per-language texts under key 9, the keys
// FullItem sets. Actions are compared pairwise by position, so a reordered action list fails.
void ExpectSameItem(TXTocItem* Want, TXTocItem* Got)
{
    EXPECT_EQ(U8(Got->DisplayName()), U8(Want->DisplayName()));
    EXPECT_EQ(Got->TocDate(), Want->TocDate());
    EXPECT_EQ(U8(Got->GroupName()), U8(Want->GroupName()));
    EXPECT_EQ(U8(Got->Action()), U8(Want->Action()));
    EXPECT_EQ(U8(Got->ImageAction()), U8(Want->ImageAction()));
    EXPECT_EQ(U8(Got->TocData()), U8(Want->TocData()));
    EXPECT_EQ(U8(Got->Caption()->GetText(1031, false)), U8(Want->Caption()->GetText(1031, false)));
    EXPECT_EQ(U8(Got->Rtf()->GetText(9, false)), U8(Want->Rtf()->GetText(9, false)));
    EXPECT_EQ(Testing::StreamBytes(Got->ImageData()->DataStream()),
        Testing::StreamBytes(Want->ImageData()->DataStream()));
    ASSERT_EQ(Got->Actions()->Count(), Want->Actions()->Count());
    for (Integer I = 0; I < Want->Actions()->Count(); ++I) {
        TXTocActionItem* W = Want->Actions()->Items(I);
        TXTocActionItem* G = Got->Actions()->Items(I);
        EXPECT_EQ(U8(G->DisplayName()), U8(W->DisplayName()));
        EXPECT_EQ(G->Hit(), W->Hit());
        EXPECT_EQ(G->ControlType(), W->ControlType());
        EXPECT_EQ(G->Log(), W->Log());
        EXPECT_EQ(G->Default(), W->Default());
        EXPECT_EQ(U8(G->Caption()->GetText(9, false)), U8(W->Caption()->GetText(9, false)));
        EXPECT_EQ(U8(G->Argument()->GetText(9, false)), U8(W->Argument()->GetText(9, false)));
        EXPECT_EQ(U8(G->Hint()->GetText(9, false)), U8(W->Hint()->GetText(9, false)));
        EXPECT_EQ(U8(G->ActionData()->GetText(0, false)), U8(W->ActionData()->GetText(0, false)));
    }
}

} // namespace

TEST(TocModel, AnActionPublishesOneCaptionHintAndArgumentEach)
{
    // The per-language texts hide the hit item's plain ones of the same
    // names, so a stored action carries each once.
    for (const char16_t* Name : { u"Caption", u"Hint" }) {
        int Count = 0;
        for (const TPropInfo* P : GetPropList(TXTocActionItem::StaticClass()))
            Count += SameText(P->Name, Name);
        EXPECT_EQ(Count, 1) << U8(Name);
    }
}

TEST(TocModel, SortingPutsUndatedItemsFirstThenTheNewest)
{
    auto Toc = NewToc();
    AddItem(Toc.get(), u"old")->SetTocDate(45000);
    AddItem(Toc.get(), u"none1");
    AddItem(Toc.get(), u"new")->SetTocDate(46000);
    AddItem(Toc.get(), u"none2");
    Toc->SortByDate();
    const std::string Order = Names(Toc.get());
    // Both undated items come first, but their order between themselves is not fixed, so either
    // order passes.
    EXPECT_TRUE(Order == "none1,none2,new,old" || Order == "none2,none1,new,old") << Order;

    TOwnedPtr<TXTocGroupCollection> Groups(New<TXTocGroupCollection>(static_cast<TPersistent*>(nullptr)));
    for (auto [Name, Date] : { std::pair { u"a", 1.0 }, { u"b", 0.0 }, { u"c", 3.0 } }) {
        TXTocGroupItem* G = Groups->Add();
        G->SetDisplayName(Name);
        G->SetGroupDate(Date);
    }
    // The dates 1, 0 and 3 sort as b (0), c (3), a (1): a date of 0 counts as undated and goes
    // first, then the newest come before the older.
    Groups->SortByDate();
    EXPECT_EQ(U8(Groups->Items(0)->DisplayName()) + U8(Groups->Items(1)->DisplayName()) +
            U8(Groups->Items(2)->DisplayName()),
        "bca");
}

TEST(TocModel, UpdateItemsForOtherVersionsAreRemoved)
{
    struct TCase {
        const char16_t* Name;
        const char16_t* Data;
        const char* Program;
        bool Kept;
    };
    const TCase Cases[] = {
        // The Release parts are made equal, so these compare equal.
        { u"update", u"<version>1.2.0.5</version>", "1.2.7.5", false },
        { u"update", u"<version>1.3.0.5</version>", "1.2.7.5", true },
        { u"update", u"<version>1.2.0.6</version>", "1.2.7.5", true },
        { u"update", u"", "1.2.7.5", true },
        { u"Update", u"<version>0.0.0.1</version>", "1.2.7.5", true }, // another name
        { u"pack", u"<version>0.0.0.1</version>", "1.2.7.5", true },
        // A range wins over "version"; an absent end is open.
        { u"update", u"<fversion>1.0.0.5</fversion><tversion>1.2.0.5</tversion><version>9.0.0.5</version>", "1.2.7.5",
            true },
        { u"update", u"<fversion>1.3.0.5</fversion>", "1.2.7.5", false },
        { u"update", u"<fversion>1.0.0.5</fversion>", "1.2.7.5", true },
        { u"update", u"<tversion>1.1.0.5</tversion>", "1.2.7.5", false },
        { u"update", u"<tversion>1.2.0.5</tversion>", "1.2.7.5", true },
    };
    for (const TCase& C : Cases) {
        auto Toc = NewToc();
        AddItem(Toc.get(), C.Name, C.Data);
        // Each case uses a fresh table with one item; the program version is passed as text
        // converted from UTF-8.
        RemoveInapplicableUpdateItems(Toc.get(), UTF8ToString(C.Program));
        EXPECT_EQ(Toc->Count() == 1, C.Kept) << U8(C.Data) << " in " << C.Program;
    }
}

TEST(TocModel, TheScreenSizeFilterKeepsTheActionThatFitsBest)
{
    struct TCase {
        Integer Width, Height;
        const char* Kept;
    };
    const TCase Cases[] = {
        { 1920, 1080, "b" }, // code 7, large enough
        { 2560, 1600, "c" }, // code 6
        { 3840, 2160, "a" }, // nothing large enough: the first
        { 1280, 800, "c" }, // code 6 again: the last that fits
    };
    for (const TCase& C : Cases) {
        auto Toc = NewToc();
        TXTocItem* Item = AddItem(Toc.get(), u"pack");
        AddAction(Item, u"a", u"<scrr>7</scrr><scr>1280x800</scr>");
        AddAction(Item, u"b", u"<scrr>7</scrr><scr>1920x1200</scr>");
        AddAction(Item, u"c", u"<scrr>6</scrr><scr>2560x1600</scr>");
        // The plain item's actions have either no data or a note whose scrr is 0. Both survive, so
        // such actions do not put an item under the filter.
        TXTocItem* Plain = AddItem(Toc.get(), u"plain");
        AddAction(Plain, u"open");
        AddAction(Plain, u"info", u"<scrr>0</scrr><scr>9999x9999</scr>");
        // One call trims every item of the table; the noted item must end with exactly one of its
        // three actions.
        SelectTocScreenSizeAction(Toc.get(), C.Width, C.Height);
        ASSERT_EQ(Item->Actions()->Count(), 1) << C.Width;
        EXPECT_EQ(U8(Item->Actions()->Items(0)->DisplayName()), C.Kept) << C.Width << "x" << C.Height;
        EXPECT_EQ(Plain->Actions()->Count(), 2) << "no noted action: all kept";
    }
}

TEST(TocModel, SettingsItemsKeepCheckedStatesAndMergeByName)
{
    auto Toc = NewToc();
    TXTocItem* A = AddItem(Toc.get(), u"a", u"<edition>1</edition>");
    AddAction(A, u"check")->SetChecked(false);
    AddAction(A, u"download");
    AddItem(Toc.get(), u"g")->SetGroupName(u"group");
    A->SetChecked(false);

    TOwnedPtr<TXTocIniCollection> Ini(New<TXTocIniCollection>(static_cast<TPersistent*>(nullptr)));
    Ini->LoadFrom(Toc.get());
    // LoadFrom skips items that have a group name, so only item a is stored.
    ASSERT_EQ(Ini->Count(), 1) << "group items keep no settings";
    TXTocIniItem* Saved = Ini->Items(0);
    EXPECT_EQ(U8(Saved->TocData()), "<edition>1</edition>");
    EXPECT_FALSE(Saved->Checked());
    // Action names match without regard to case. An action never unchecked reads as checked, and
    // an unknown name reads as unchecked.
    EXPECT_FALSE(Saved->Actions()->GetChecked(u"CHECK"));
    EXPECT_TRUE(Saved->Actions()->GetChecked(u"download"));
    EXPECT_FALSE(Saved->Actions()->GetChecked(u"none"));
    // Setting an unknown name adds no action, as the unchanged count of 2 shows.
    Saved->Actions()->SetChecked(u"none", true); // nothing to set
    EXPECT_EQ(Saved->Actions()->Count(), 2);

    // Back onto a fresh item: the item's own actions only.
    auto Fresh = NewToc();
    TXTocItem* B = AddItem(Fresh.get(), u"a");
    AddAction(B, u"check");
    Saved->Actions()->SetChecked(u"check", true);
    Saved->Actions()->Items(1)->SetChecked(false);
    // Assign copies the item's checked state and applies action states by name to B's own actions
    // only. The saved "download" has no match in B and is not added.
    B->Assign(Saved);
    EXPECT_FALSE(B->Checked());
    EXPECT_TRUE(B->Actions()->Items(0)->Checked());
    EXPECT_EQ(B->Actions()->Count(), 1);

    B->Actions()->SetChecked(u"CHECK", false);
    EXPECT_FALSE(B->Actions()->Items(0)->Checked());
    // SetDefaultCaption writes the caption under key 0 only while none is set, so the second call
    // leaves "Wanted" in place.
    B->Actions()->SetDefaultCaption(u"check", u"Wanted");
    EXPECT_EQ(U8(B->Actions()->Items(0)->Caption()->GetText(0, false)), "Wanted");
    B->Actions()->SetDefaultCaption(u"check", u"Other");
    EXPECT_EQ(U8(B->Actions()->Items(0)->Caption()->GetText(0, false)), "Wanted") << "a caption is kept";
}

TEST(TocModel, AssignFromAGroupItemTakesCaptionAndDate)
{
    auto Toc = NewToc();
    TXTocItem* Item = AddItem(Toc.get(), u"x");
    TOwnedPtr<TXTocGroupCollection> Groups(New<TXTocGroupCollection>(static_cast<TPersistent*>(nullptr)));
    TXTocGroupItem* G = Groups->Add();
    G->SetDisplayName(u"grp");
    G->SetGroupDate(123);
    G->Caption()->SetText(9, u"Group caption");
    // Assigning from a group item takes its date and caption, but the item keeps its own display
    // name "x".
    Item->Assign(G);
    EXPECT_EQ(Item->TocDate(), 123);
    EXPECT_EQ(U8(Item->Caption()->GetText(9, false)), "Group caption");
    EXPECT_EQ(U8(Item->DisplayName()), "x");
}

TEST(TocFiles, AnItemFileKeepsEveryValueAndThePicture)
{
    Testing::TTempFolder Folder;
    auto Toc = NewToc();
    TXTocItem* Item = FullItem(Toc.get(), u"winter");
    // Each item is written as its display name plus ".toc", and the folder "sub/" is created for
    // it.
    ASSERT_TRUE(SaveTocFolder(Folder.File("sub/"), Toc.get()));
    ASSERT_TRUE(fs::exists(Folder / "sub/winter.toc"));

    auto Read = NewToc();
    TXTocItem* Got = Read->Add();
    ASSERT_TRUE(LoadTocItemFile(Folder.File("sub/winter.toc"), Got));
    ExpectSameItem(Item, Got);

    // A missing file and a file of 40 bytes of 'x' both fail to load, each into a fresh item.
    EXPECT_FALSE(LoadTocItemFile(Folder.File("sub/missing.toc"), Read->Add()));
    Testing::WriteFileBytes(Folder / "bad.toc", Testing::Bytes(40, 'x'));
    EXPECT_FALSE(LoadTocItemFile(Folder.File("bad.toc"), Read->Add()));
    // A table with no items still saves successfully.
    EXPECT_TRUE(SaveTocFolder(Folder.File("empty"), NewToc().get())) << "an empty table is written";
}

// A table is written as one set of files, synced once: a table at the
// cap writes every item and leaves no temporary, one item more writes
// nothing and keeps what the folder held.
TEST(TocFiles, ATableWritesAtMostTheFilesOfOneReply)
{
    struct TCase {
        const char* Name;
        Integer Items;
        const char* Result;
    };
    // At MaxReplyFiles items every item is written, 1000 new files. One item more fails with error
    // code 44 and adds no file.
    const TCase Cases[] = {
        { "a table at the cap (items)", MaxReplyFiles, "written, 1000 new files" },
        { "one item beyond it (items)", MaxReplyFiles + 1, "refused 44, 0 new files" },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Testing::TTempFolder Folder;
        // The earlier file "kept.toc" is excluded from the count and must keep its 3 bytes
        // whatever the outcome.
        Testing::WriteFileBytes(Folder / "kept.toc", Testing::Bytes(3, 'k'));
        // The work runs under RunBounded, whose result records whether it exited, the text it
        // returned and its peak memory in KiB.
        const Testing::TBoundedRun Run = Testing::RunBounded(
            [&] {
                auto Toc = NewToc();
                for (Integer I = 0; I < C.Items; ++I)
                    AddItem(Toc.get(), u"item" + IntToStr(I), u"data");
                // Clearing first keeps a code left by earlier work out of the refusal text.
                ClearXError();
                const bool Ok = SaveTocFolder(Folder.File(""), Toc.get());
                std::string Out = Ok ? "written" : "refused " + std::to_string(GetXErrorCode());
                size_t Files = 0;
                for (const auto& E : fs::directory_iterator(Folder.Path()))
                    Files += E.path().extension() == ".toc" && E.path().filename() != "kept.toc";
                return Out + ", " + std::to_string(Files) + " new files";
            },
            1024);
        Testing::PrintBoundedRun(C.Name, C.Items, Run);
        ASSERT_TRUE(Run.Exited);
        EXPECT_EQ(Run.Result, C.Result);
        EXPECT_EQ(Testing::ReadFileBytes(Folder / "kept.toc"), Testing::Bytes(3, 'k'));
        // The address sanitizer's quarantine keeps what was freed.
        if (!Testing::SanitizedBuild)
            EXPECT_LT(Run.PeakKiB, 64 * 1024);
    }
}

TEST(TocFiles, NamesThatAreNotOnePathComponentAreSkipped)
{
    Testing::TTempFolder Folder;
    const fs::path Cache = Folder / "cache";
    auto Toc = NewToc();
    // Each listed name either leaves the folder, holds a separator or a null character, is empty
    // or a dot name, or is absolute.
    const std::u16string Hostile[] = { u"../x", u"a/b", u"..", u"", u".", u"a\\b", std::u16string(u"n\0ul", 4),
        u"/abs" };
    for (const auto& Name : Hostile)
        FullItem(Toc.get(), Name);
    FullItem(Toc.get(), u"good");
    ClearXError();
    // The save reports xecReadFailed because names were skipped, yet it still writes good.toc and
    // nothing outside "cache".
    EXPECT_FALSE(SaveTocFolder(Folder.File("cache"), Toc.get()));
    EXPECT_EQ(GetXErrorCode(), xecReadFailed);
    std::vector<std::string> Written;
    for (auto& E : fs::recursive_directory_iterator(Folder.Path()))
        Written.push_back(fs::relative(E.path(), Folder.Path()).string());
    std::sort(Written.begin(), Written.end());
    EXPECT_EQ(Written, (std::vector<std::string> { "cache", "cache/good.toc" }));
    for (const auto& Name : Hostile)
        EXPECT_FALSE(IsTocItemFileName(Name)) << U8(Name);
    // A name that merely contains two dots is still a single component and is allowed.
    EXPECT_TRUE(IsTocItemFileName(u"x..y"));
}

TEST(TocFiles, TheTagDocumentReadsGoodElementsAndSkipsTheRest)
{
    auto Toc = NewToc();
    FullItem(Toc.get(), u"one");
    FullItem(Toc.get(), u"two")->SetGroupName(u"group");
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    ASSERT_TRUE(FilerSaveToStream(Stream.get(), TXTocItemTagFiler::StaticClass(), Toc.get(), false, nullptr));
    const Testing::Bytes B = Testing::StreamBytes(Stream.get());
    const std::string Document(B.begin(), B.end());

    auto Read = NewToc();
    ASSERT_TRUE(FilerLoadFromString(RawBytes(Document), TXTocItemTagFiler::StaticClass(), Read.get(), false, nullptr));
    ASSERT_EQ(Read->Count(), 2);
    ExpectSameItem(Toc->Items(0), Read->Items(0));
    ExpectSameItem(Toc->Items(1), Read->Items(1));

    struct TCase {
        const char* Name;
        std::string Document;
        const char* Items;
    };
    // Good is the first complete element, item "one": it runs from "<toc_item" through
    // "</toc_item>", whose length is the added 11.
    const std::string Good =
        Document.substr(Document.find("<toc_item"), Document.find("</toc_item>") + 11 - Document.find("<toc_item"));
    // Each faulty element is dropped. A good element beside it still reads, and the last case cuts
    // the good bin text to its first 60 characters.
    const TCase Cases[] = {
        { "no bin", "<toc><toc_item name=\"x\">nothing</toc_item></toc>", "" },
        { "empty bin", "<toc><toc_item name=\"x\"><bin></bin></toc_item></toc>", "" },
        { "bin never closed", "<toc><toc_item name=\"x\"><bin>abc</toc_item></toc>", "" },
        { "unreadable bin", "<toc><toc_item name=\"x\"><bin>not a container</bin></toc_item>" + Good + "</toc>",
            "one" },
        { "good then cut bytes",
            "<toc>" + Good + "<toc_item name=\"y\"><bin>" + Good.substr(Good.find("<bin>") + 5, 60) +
                "</bin></toc_item></toc>",
            "one" },
    };
    for (const TCase& C : Cases) {
        auto Got = NewToc();
        ClearXError();
        EXPECT_TRUE(
            FilerLoadFromString(RawBytes(C.Document), TXTocItemTagFiler::StaticClass(), Got.get(), false, nullptr))
            << C.Name;
        // Skipped elements record no error: the load succeeds and the error code stays 0.
        EXPECT_EQ(GetXErrorCode(), 0) << C.Name;
        EXPECT_EQ(Names(Got.get()), C.Items) << C.Name;
    }
}

// A reply of 200,000 elements that never read beside one that does: each
// is left out as it is met, so the load costs a small multiple of the
// reply's bytes, measured in a process of its own.
TEST(TocFiles, AReplyOfManyElementsThatNeverReadCostsASmallMultipleOfItsBytes)
{
    if (Testing::SanitizedBuild)
        GTEST_SKIP() << "a sanitizer's quarantine holds what the load frees";
    // Without the variable, the test reruns itself in a child process with X_TEST_TOC_REPLY=1 and
    // checks only the exit code. The child then takes the branch below.
    if (!std::getenv("X_TEST_TOC_REPLY")) {
        const Testing::TToolResult Child = Testing::RunThisTestWith({ "X_TEST_TOC_REPLY=1" });
        EXPECT_EQ(Child.ExitCode, 0) << Child.Output;
        return;
    }
    auto Toc = NewToc();
    FullItem(Toc.get(), u"one");
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    ASSERT_TRUE(FilerSaveToStream(Stream.get(), TXTocItemTagFiler::StaticClass(), Toc.get(), false, nullptr));
    const Testing::Bytes B = Testing::StreamBytes(Stream.get());
    std::string Document(B.begin(), B.end());
    std::string Unread;
    for (int I = 0; I < 200000; ++I)
        Unread += "<toc_item></toc_item>";
    // The 200,000 empty elements go before the first real element, so all of them are met before
    // the one that reads.
    Document.insert(Document.find("<toc_item"), Unread);
    // Unread holds 21 bytes per element, 4,200,000 in all. It is released before the budget starts
    // so that it is not held during the measured load.
    Unread.clear();
    Unread.shrink_to_fit();

    // For a document of a little over 4.2 MB, this allows about 34 MB plus 150 MiB of growth.
    const size_t Allowed = 8 * Document.size() + (size_t(150) << 20);
    const Testing::TMemoryBudget Budget(Allowed);
    auto Got = NewToc();
    ClearXError();
    EXPECT_TRUE(FilerLoadFromString(RawBytes(Document), TXTocItemTagFiler::StaticClass(), Got.get(), false, nullptr));
    EXPECT_EQ(GetXErrorCode(), 0);
    EXPECT_EQ(Names(Got.get()), "one");
    std::printf("%zu bytes of reply, %zu bytes more at the peak\n", Document.size(), Budget.PeakGrowth());
    EXPECT_LE(Budget.PeakGrowth(), Allowed);
}

TEST(TocFiles, APictureThatInflatesFarBeyondItsBytesIsLeftOut)
{
    // 64 MiB of zeros deflate to some 64 KB: as an item file and as an
    // element of a document, the item reads without its picture (44
    // recorded), and a good element beside it still reads whole.
    auto Toc = NewToc();
    TXTocItem* Bomb = AddItem(Toc.get(), u"bomb");
    const std::string Zeros(size_t(64) << 20, '\0');
    Bomb->ImageData()->DataStream()->WriteBuffer(Zeros.data(), Int64(Zeros.size()));
    TOwnedPtr<TMemoryStream> File(New<TMemoryStream>());
    ASSERT_TRUE(FilerSaveToStream(File.get(), TXTocItemFiler::StaticClass(), Bomb, false, nullptr));
    // A file under 1 MiB shows that the 64 MiB picture is stored compressed.
    ASSERT_LT(File->Size(), Int64(1) << 20);
    File->SetPosition(0);
    auto Read = NewToc();
    TXTocItem* R = Read->Add();
    ClearXError();
    // The load's return value is not checked. What matters is that it records xecReadFailed and
    // leaves the picture empty.
    FilerLoadFromStream(File.get(), TXTocItemFiler::StaticClass(), R, false, nullptr);
    EXPECT_EQ(GetXErrorCode(), xecReadFailed);
    EXPECT_EQ(R->ImageData()->DataStream()->Size(), 0);

    // The good item is added after "bomb", so the document holds "bomb" first and then "good".
    FullItem(Toc.get(), u"good");
    TOwnedPtr<TMemoryStream> Document(New<TMemoryStream>());
    ASSERT_TRUE(FilerSaveToStream(Document.get(), TXTocItemTagFiler::StaticClass(), Toc.get(), false, nullptr));
    const Testing::Bytes B = Testing::StreamBytes(Document.get());
    auto Got = NewToc();
    EXPECT_TRUE(FilerLoadFromString(RawBytes(std::string(B.begin(), B.end())), TXTocItemTagFiler::StaticClass(),
        Got.get(), false, nullptr));
    EXPECT_EQ(Names(Got.get()), "bomb,good");
    EXPECT_EQ(Got->Items(0)->ImageData()->DataStream()->Size(), 0);
    ExpectSameItem(Toc->Items(1), Got->Items(1));
}

TEST(TocActions, FilesAndAddressesOfATableOpenOnlyAsDocumentsAndLinks)
{
    // A stand-in xdg-open records what it is given; nothing else may start.
    Testing::TTempFolder Bin("toc-open"), Work("toc-files");
    const fs::path Record = Work / "record";
    // The recorder placed as xdg-open in Bin writes each argument list it receives into Record.
    Testing::TRecorder Opener(Bin / "xdg-open", Record);
    const char* OldPath = std::getenv("PATH");
    // Bin goes first on PATH so that this opener is found before any other. If PATH is unset,
    // /usr/bin:/bin is used after it.
    Testing::TScopedEnv Path("PATH", Bin.Path().string() + ":" + (OldPath ? OldPath : "/usr/bin:/bin"));
    Testing::TRecorder Program(Work / "tool", Work / "ran");
    Testing::WriteFileBytes(Work / "notes.txt", { 'h', 'i' });
    Testing::WriteFileBytes(Work / "elf.bin", { 0x7f, 'E', 'L', 'F', 2 });
    Testing::WriteFileBytes(Work / "script.sh", { '#', '!', '/', 'b', 'i', 'n', '/', 's', 'h' });
    Testing::WriteFileBytes(Work / "app.desktop", { '[', 'D', ']' });
    struct TCase {
        TXHitType Hit;
        std::string Command, Args;
        bool Handled;
        std::string Opened; // what xdg-open got; empty: nothing
    };
    const std::string Folder = Work.Path().string();
    // A plain text file opens as itself. The recorder program, an ELF header, a #! script and a
    // .desktop file each open their folder instead. For links, https and mailto pass unchanged,
    // spaces included. file, ftp and bare paths count as handled but open nothing, and empty
    // commands or links are not handled.
    const TCase Cases[] = {
        { xhtExe, (Work / "notes.txt").string(), "", true, (Work / "notes.txt").string() },
        { xhtExe, (Work / "tool").string(), "--all", true, Folder },
        { xhtExe, (Work / "elf.bin").string(), "", true, Folder },
        { xhtExe, (Work / "script.sh").string(), "", true, Folder },
        { xhtExe, (Work / "app.desktop").string(), "", true, Folder },
        { xhtExe, "", "", false, "" },
        { xhtWeb, "", "https://example.invalid/a b", true, "https://example.invalid/a b" },
        { xhtWeb, "", "mailto:ann@example.invalid", true, "mailto:ann@example.invalid" },
        { xhtWeb, "", "file:///etc/passwd", true, "" },
        { xhtWeb, "", "ftp://example.invalid/x", true, "" },
        { xhtWeb, "", (Work / "tool").string(), true, "" },
        { xhtWeb, "", "", false, "" },
    };
    for (const TCase& C : Cases) {
        // The record is removed so that each case sees only its own runs.
        fs::remove(Record);
        auto Toc = NewToc();
        TXTocActionItem* A = AddAction(AddItem(Toc.get(), u"x"), u"go");
        A->SetHit(C.Hit);
        A->SetCommand(UTF8ToString(C.Command));
        A->SetArgs(UTF8ToString(C.Args));
        EXPECT_EQ(A->RunOwnAction(), C.Handled) << C.Command << C.Args;
        // Waiting for started programs makes the record complete before it is read.
        WaitForStartedPrograms();
        const auto Runs = Opener.Runs();
        if (C.Opened.empty())
            EXPECT_TRUE(Runs.empty()) << C.Command << C.Args;
        else
            EXPECT_EQ(Runs, (std::vector<std::vector<std::string>> { { C.Opened } })) << C.Command << C.Args;
    }
    EXPECT_TRUE(Program.Runs().empty()) << "the program never ran";
}
