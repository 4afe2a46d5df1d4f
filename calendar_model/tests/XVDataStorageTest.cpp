/*
 * Tests of the calendars storage on disk. They cover what opening a root creates, how a folder is
 * recognised as a tab from its tab file or its objects, partial loading on open and when a partly
 * loaded object may be written, the default quick note, deep trees, link loops and FIFOs, journals
 * found by day, folder names made from captions, and holiday categories. StoreObject,
 * WriteWithFolders and RegularFiles prepare or count files under a temporary folder before each
 * test opens it with OpenAt and inspects tabs and objects.
 */
#include "calendar_model/tests/CalendarTestSupport.h"
#include "calendar_model/XVData.h"
#include "platform/gdi/Bitmap.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <sys/stat.h>

using namespace Testing;
using namespace CalendarTesting;
namespace fs = std::filesystem;

namespace {

// Stores a new object of Class at Path.
void StoreObject(TClass Class, const fs::path& Path, const String& Summary = u"stored")
{
    // Parent folders are made first, and the object is created through its class so any data class
    // can be stored. Only note objects take the summary, since the DynamicCast is null for others.
    // ASSERT_TRUE here only leaves this helper; the calling test goes on after the failure is
    // recorded.
    fs::create_directories(Path.parent_path());
    TOwnedPtr<TXCustomVDataObject> O(Construct(static_cast<TXCustomVDataObject*>(Class->NewInstance())));
    O->InitNew(nullptr);
    O->SetFileName(UTF8ToString(Path.string()));
    if (auto* N = DynamicCast<TXCustomVNoteObject>(O.get()))
        N->SetSummary(Summary);
    O->SetState(vsfLoaded, true);
    ASSERT_TRUE(O->TouchAndSave()) << Path;
}

void WriteWithFolders(const fs::path& Path, const Bytes& Data)
{
    fs::create_directories(Path.parent_path());
    WriteFileBytes(Path, Data);
}

Integer RegularFiles(const fs::path& Root)
{
    Integer N = 0;
    // Only regular files count, so the first test can show folders were made without any file
    // being written.
    for (const auto& E : fs::recursive_directory_iterator(Root))
        N += E.is_regular_file();
    return N;
}

} // namespace

TEST(XVDataStorage, AnEmptyRootGetsItsFoldersAndNoFile)
{
    TTempFolder Folder;
    auto C = OpenAt(Folder / "Calendars");
    // Opening an empty root creates the default notebook's four tab folders and writes no file;
    // the default quick note is loaded without a file behind it.
    for (const char* Sub : { "Calendars/Default", "Calendars/Default/QNotes", "Calendars/Default/Journals",
             "Calendars/Default/Holidays", "Calendars/Default/Events" })
        EXPECT_TRUE(fs::is_directory(Folder / Sub)) << Sub;
    EXPECT_EQ(RegularFiles(Folder.Path()), 0);
    EXPECT_EQ(C->DefaultNotebook()->Tabs()->Count(), 4);
    EXPECT_TRUE(C->QNotesTab()->DefaultQuickNote()->HasState(vsfLoaded));
    EXPECT_EQ(C->HolidaysTab()->GetFolderPath(), Folder.File("Calendars/Default/Holidays/"));
}

// Each kind of folder checks one rule. A folder with only holidays becomes a holiday tab, and one
// with mixed objects goes to the class registered first. Nested folders still count. A tab file
// decides over the objects, even when its class is the plain base tab, which is ignored. A folder
// with an unknown file or a tab file that does not load is ignored.
TEST(XVDataStorage, TabsAreDiscoveredByTheirFileOrTheirObjects)
{
    TTempFolder Folder;
    const fs::path Default = Folder / "Calendars/Default";
    StoreObject(TXVHolidayObject::StaticClass(), Default / "OnlyHolidays/a.xholiday");
    StoreObject(TXVQuickNoteObject::StaticClass(), Default / "Both/a.xqnote");
    StoreObject(TXVHolidayObject::StaticClass(), Default / "Both/b.xholiday");
    StoreObject(TXVJournalObject::StaticClass(), Default / "Deep/2024/sub/20240101.xjournal");
    StoreObject(TXVEventTabObject::StaticClass(), Default / "Named/Folder.xtab");
    StoreObject(TXVHolidayObject::StaticClass(), Default / "Named/x.xholiday");
    StoreObject(TXVTabObject::StaticClass(), Default / "Unregistered/Folder.xtab");
    StoreObject(TXVHolidayObject::StaticClass(), Default / "Unregistered/y.xholiday");
    WriteWithFolders(Default / "Unknown/readme.txt", { 'x' });
    WriteWithFolders(Default / "Damaged/Folder.xtab", { 'b', 'a', 'd' });
    // Objects in sub-folders of a tab folder belong to that tab.
    StoreObject(TXVHolidayObject::StaticClass(), Default / "Holidays/2024/spring.xholiday", u"Spring");

    auto C = OpenAt(Folder / "Calendars");
    const struct {
        const char16_t* Folder;
        const char16_t* Class; // null: ignored
    } Cases[] = {
        { u"OnlyHolidays", u"TXVHolidayTabObject" },
        { u"Both", u"TXVQuickNoteTabObject" }, // registration order decides
        { u"Deep", u"TXVJournalTabObject" },
        { u"Named", u"TXVEventTabObject" }, // the tab file wins over the objects
        { u"Unregistered", nullptr },
        { u"Unknown", nullptr },
        { u"Damaged", nullptr },
    };
    for (const auto& Case : Cases) {
        TXVTabObject* Tab = C->FindTab(Case.Folder, C->DefaultNotebook());
        EXPECT_EQ(Tab ? U8(Tab->ClassName()) : "ignored", Case.Class ? U8(Case.Class) : "ignored") << U8(Case.Folder);
    }
    // The holidays tab holds just the holiday from its sub-folder, loaded partly on open.
    ASSERT_EQ(C->HolidaysTab()->Items()->Count(), 1);
    auto* Spring = DynamicCast<TXVHolidayObject>(C->HolidaysTab()->Items()->Items(0));
    EXPECT_EQ(Spring->Summary(), u"Spring");
    EXPECT_TRUE(Spring->HasState(vsfPartlyLoaded));
    EXPECT_EQ(Spring->GetTab(), nullptr) << "found by the scan: no parent link";
}

TEST(XVDataStorage, APartlyLoadedObjectIsWrittenOnlyAfterAFullLoad)
{
    TTempFolder Folder;
    String File;
    {
        // The first calendars object lives in its own scope, so it is freed before the second open
        // reads the file.
        auto C = OpenAt(Folder / "Calendars");
        auto* H = DynamicCast<TXVHolidayObject>(C->HolidaysTab()->NewObject());
        H->SetSummary(u"first");
        H->Description()->DataStream()->WriteBuffer("rich body", 9);
        ASSERT_TRUE(H->TouchAndSave());
        File = H->FileName();
        EXPECT_EQ(ExtractFilePath(File), C->HolidaysTab()->GetFolderPath());
    }
    const fs::path Path = StringToUTF8(File);
    const Bytes Stored = ReadFileBytes(Path);
    auto C = OpenAt(Folder / "Calendars");
    ASSERT_EQ(C->HolidaysTab()->Items()->Count(), 1);
    auto* H = DynamicCast<TXVHolidayObject>(C->HolidaysTab()->Items()->Items(0));
    // On open only part of the file is read, so the description stream is empty.
    EXPECT_TRUE(H->HasState(vsfPartlyLoaded));
    EXPECT_EQ(H->Description()->DataStream()->Size(), 0);
    H->SetSummary(u"second");
    // Saving returns true, yet the bytes on disk are unchanged, so the unread rich body is not
    // replaced by the empty stream.
    EXPECT_TRUE(H->TouchAndSave()) << "nothing had to be written";
    EXPECT_EQ(ReadFileBytes(Path), Stored);

    // After a full Load the save is written, and a fresh object reads back the new summary with
    // the original description bytes.
    ASSERT_TRUE(H->Load());
    H->SetSummary(u"third");
    ASSERT_TRUE(H->TouchAndSave());
    TOwnedPtr<TXVHolidayObject> Back(New<TXVHolidayObject>());
    Back->SetFileName(File);
    ASSERT_TRUE(Back->Load());
    EXPECT_EQ(Back->Summary(), u"third");
    EXPECT_EQ(StreamBytes(Back->Description()->DataStream()), (Bytes { 'r', 'i', 'c', 'h', ' ', 'b', 'o', 'd', 'y' }));
}

TEST(XVDataStorage, DefaultQuickNoteIsFoundInAnyCase)
{
    TTempFolder Folder;
    // The stored name is upper case, while the lookup below after deletion answers the lower-case
    // name.
    StoreObject(TXVQuickNoteObject::StaticClass(), Folder / "Calendars/Default/QNotes/DEFAULT.XQNOTE", u"mine");
    // Found by the scan only when the mask ignores case, as it does.
    auto C = OpenAt(Folder / "Calendars");
    TXVQuickNoteObject* Note = C->QNotesTab()->DefaultQuickNote();
    ASSERT_NE(Note, nullptr);
    EXPECT_EQ(ExtractFileName(Note->FileName()), u"DEFAULT.XQNOTE");
    EXPECT_EQ(Note->Summary(), u"mine");
    EXPECT_TRUE(Note->HasState(vsfLoaded));
    EXPECT_EQ(C->QNotesTab()->Items()->Count(), 1);
    // Purged or deleted, it is looked up afresh.
    ASSERT_TRUE(C->QNotesTab()->DeleteObject(Note));
    EXPECT_FALSE(fs::exists(Folder / "Calendars/Default/QNotes/DEFAULT.XQNOTE"));
    TXVQuickNoteObject* Again = C->QNotesTab()->DefaultQuickNote();
    EXPECT_EQ(ExtractFileName(Again->FileName()), u"default.xqnote");
}

// Nested tab folders, a link loop and FIFOs where objects are looked for:
// the open ends, reading only regular files.
TEST(XVDataStorage, HostileTreesOpenInBoundedTime)
{
    TTempFolder Folder;
    const fs::path Default = Folder / "Calendars/Default";
    // Forty nested folders under Holidays, symlinks to the parent folders forming loops, and FIFOs
    // where object files, the default note and a tab folder are expected.
    fs::path Deep = Default / "Holidays";
    for (Integer I = 0; I < 40; ++I)
        Deep /= "n";
    StoreObject(TXVHolidayObject::StaticClass(), Deep / "deep.xholiday");
    fs::create_directories(Default / "Loop");
    fs::create_directory_symlink("..", Default / "Loop/up");
    fs::create_directory_symlink("../..", Default / "Holidays/up");
    ASSERT_EQ(::mkfifo((Default / "Holidays/x.xholiday").c_str(), 0600), 0);
    fs::create_directories(Default / "Fifo");
    ASSERT_EQ(::mkfifo((Default / "Fifo/x.xholiday").c_str(), 0600), 0);
    fs::create_directories(Default / "QNotes");
    ASSERT_EQ(::mkfifo((Default / "QNotes/default.xqnote").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((Default / "FifoTab").c_str(), 0600), 0);

    const auto Began = std::chrono::steady_clock::now();
    auto C = OpenAt(Folder / "Calendars");
    // The duration is only printed, not asserted.
    std::printf("opened in %.1f ms\n",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Began).count());
    // Only the deep regular file becomes a holiday; the FIFO with a holiday name is skipped.
    // Folders holding only a FIFO or only a looping link are not tabs.
    ASSERT_EQ(C->HolidaysTab()->Items()->Count(), 1);
    EXPECT_TRUE(C->HolidaysTab()->Items()->Items(0)->HasState(vsfPartlyLoaded));
    EXPECT_EQ(C->FindTab(u"Fifo", C->DefaultNotebook()), nullptr);
    EXPECT_EQ(C->FindTab(u"Loop", C->DefaultNotebook()), nullptr);
    // The FIFO named like the default note is not read, and never replaced.
    TXVQuickNoteObject* Note = C->QNotesTab()->DefaultQuickNote();
    // The note at the FIFO's path is flagged as failed. Its save returns true, but the path stays
    // a FIFO.
    EXPECT_TRUE(Note->HasState(vsfLoadFailed));
    Note->SetSummary(u"x");
    EXPECT_TRUE(Note->TouchAndSave());
    EXPECT_TRUE(fs::is_fifo(Default / "QNotes/default.xqnote"));
}

TEST(XVDataStorage, JournalsOfDays)
{
    TTempFolder Folder;
    const fs::path Journals = Folder / "Calendars/Default/Journals";
    WriteWithFolders(Journals / "2024/20240315.xjournal", { 'd', 'a', 'm', 'a', 'g', 'e', 'd' });
    auto C = OpenAt(Folder / "Calendars");
    TXVJournalTabObject* Tab = C->JournalsTab();

    // A day whose file did not load answers that object, which is never written.
    TXVJournalObject* Damaged = Tab->JournalOfDate(D(2024, 3, 15, 12));
    ASSERT_NE(Damaged, nullptr);
    EXPECT_TRUE(Damaged->HasState(vsfLoadFailed));
    EXPECT_EQ(Tab->Items()->Count(), 1);
    Damaged->SetDescriptionTitle(u"over it");
    EXPECT_TRUE(Damaged->TouchAndSave());
    EXPECT_EQ(ReadFileBytes(Journals / "2024/20240315.xjournal"), (Bytes { 'd', 'a', 'm', 'a', 'g', 'e', 'd' }));

    // A day without one: a blank journal named after the day, not stored.
    TXVJournalObject* Fresh = Tab->JournalOfDateText(u"20240305");
    ASSERT_NE(Fresh, nullptr);
    EXPECT_EQ(Fresh->FileName(), UTF8ToString((Journals / "2024/20240305.xjournal").string()));
    EXPECT_TRUE(Fresh->HasState(vsfBlank));
    EXPECT_EQ(Tab->JournalOfDate(D(2024, 3, 5)), Fresh) << "found again by its day";
    // Purging drops the untouched blank journal, leaving only the damaged one, and no file is made
    // for it.
    Tab->PurgeFlaggedObjects();
    EXPECT_EQ(Tab->Items()->Count(), 1);
    EXPECT_FALSE(fs::exists(Journals / "2024/20240305.xjournal"));

    // Written once touched, then found by its day after a new open.
    TXVJournalObject* Kept = Tab->JournalOfDate(D(2024, 3, 6));
    Kept->SetDescriptionTitle(u"kept");
    ASSERT_TRUE(Kept->TouchAndSave());
    auto Again = OpenAt(Folder / "Calendars");
    TXVJournalObject* Found = Again->JournalsTab()->JournalOfDate(D(2024, 3, 6, 23));
    ASSERT_NE(Found, nullptr);
    EXPECT_EQ(Found->DescriptionTitle(), u"kept");
    EXPECT_TRUE(Found->HasState(vsfLoaded));

    // With the shared picture set, a new day's journal starts with it; a
    // stored one keeps its own (none).
    struct TShared {
        // The default journal image is process-wide. Clearing it when this scope ends, also after
        // an early ASSERT return, keeps the picture out of later tests.
        ~TShared() { DefaultJournalImage()->Clear(); }
    } Shared;
    TOwnedPtr<TBitmap> Picture(MakeOwned<TBitmap>());
    Picture->SetSize(12, 10);
    ASSERT_TRUE(DefaultJournalImage()->LoadFromObject(Picture.get()));
    EXPECT_EQ(Again->JournalsTab()->JournalOfDate(D(2024, 3, 7))->Image()->Width(), 12);
    // Only the new day's journal gets the 12-pixel-wide shared picture; the stored one keeps its
    // empty image.
    EXPECT_TRUE(Again->JournalsTab()->JournalOfDate(D(2024, 3, 6))->Image()->IsEmpty());

    // NaN and far-off day numbers give null, as does text that is not a date.
    for (TDateTime Bad : { std::numeric_limits<double>::quiet_NaN(), 1e9, -1e9 })
        EXPECT_EQ(Tab->JournalOfDate(Bad), nullptr);
    EXPECT_EQ(Tab->JournalOfDateText(u"nonsense"), nullptr);
}

// A repeated caption gets a numeric suffix, and slashes become underscores so the folder stays one
// path component. ".", ".." and an empty caption fall back to the class name with a growing
// suffix.
TEST(XVDataStorage, NewFoldersAreNamedAfterTheirCaptionInOneComponent)
{
    TTempFolder Folder;
    auto C = OpenAt(Folder / "Calendars");
    const struct {
        const char16_t* Caption;
        const char* Folder;
    } Cases[] = {
        { u"Birthdays", "Birthdays" },
        { u"Birthdays", "Birthdays1" },
        { u"../../escape", ".._.._escape" },
        { u"..", "TXVHolidayTabObject" },
        { u".", "TXVHolidayTabObject1" },
        { u"", "TXVHolidayTabObject2" },
    };
    for (const auto& Case : Cases) {
        // The tab needs its notebooks, caption and place in the notebook before InitNew, which
        // creates the folder and writes its Folder.xtab.
        auto* Tab = New<TXVHolidayTabObject>();
        Tab->SetNotebooks(C.get());
        Tab->SetCaption(Case.Caption);
        C->DefaultNotebook()->Tabs()->Add(Tab);
        Tab->InitNew(C->DefaultNotebook());
        EXPECT_EQ(U8(Tab->Folder()), std::string(Case.Folder) + "/") << U8(Case.Caption);
        EXPECT_TRUE(fs::is_regular_file(Folder / "Calendars/Default" / Case.Folder / "Folder.xtab")) << Case.Folder;
    }
    // No folder was made outside the calendars root from the "../../escape" caption.
    EXPECT_FALSE(fs::exists(Folder / "escape"));
}

TEST(XVDataStorage, HolidayCategoriesAreListedOnce)
{
    TTempFolder Folder;
    // Three holidays are stored, so the tab holds three items to set categories on after the open.
    for (const char* Name : { "a", "b", "c" })
        StoreObject(TXVHolidayObject::StaticClass(),
            Folder / "Calendars/Default/Holidays" / (std::string(Name) + ".xholiday"));
    auto C = OpenAt(Folder / "Calendars");
    const char16_t* Categories[] = { u"Family", u"Work", u"Family" };
    for (Integer I = 0; I < 3; ++I)
        DynamicCast<TXCustomVEventObject>(C->HolidaysTab()->Items()->Items(I))->SetCategory(Categories[I]);
    // UpdateCategories gathers the categories afresh; the two "Family" holidays produce a single
    // list entry, and "Work" is listed too.
    C->UpdateCategories();
    TStringList* L = C->HolidayCategories();
    EXPECT_EQ(L->IndexOf(u"Family") >= 0 && L->IndexOf(u"Work") >= 0, true);
    Integer Family = 0;
    for (Integer I = 0; I < L->Count(); ++I)
        Family += L->Strings(I) == u"Family";
    EXPECT_EQ(Family, 1);
}
