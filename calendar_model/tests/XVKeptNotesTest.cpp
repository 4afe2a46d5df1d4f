#include "calendar_model/XVKeptNotes.h"
#include "calendar_model/tests/CalendarTestSupport.h"
#include "calendar_model/XVData.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

using namespace Testing;
using namespace CalendarTesting;
namespace fs = std::filesystem;

namespace {

// The note's text as an editor leaves it: the description's bytes.
void Type(TXCustomVNoteObject* Note, const std::string& Text)
{
    TMemoryStream* Data = Note->Description()->DataStream();
    Data->Clear();
    Data->WriteBuffer(Text.data(), Integer(Text.size()));
    Note->Description()->SetSize(Data->Size());
    Note->SetDescriptionTitle(UTF8ToString(Text));
    Note->SetState(vsfBlank, false);
    Note->SetState(vsfModified, true);
}

std::string Description(TXCustomVNoteObject* Note)
{
    TMemoryStream* Data = Note->Description()->DataStream();
    return std::string(static_cast<const char*>(Data->Memory()), size_t(Data->Size()));
}

std::string FileText(const fs::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// A user's folders: the state, runtime and temporary ones of a test.
struct TPlaces {
    TTempFolder Home { "kept-home" };
    TScopedEnv State { "XDG_STATE_HOME", (Home / "state").string() };
    TScopedEnv Runtime { "XDG_RUNTIME_DIR", (Home / "run").string() };
    TScopedEnv Temporary { "TMPDIR", (Home / "tmp").string() };
    TPlaces()
    {
        fs::create_directories(Home / "run");
        fs::create_directories(Home / "tmp");
    }
};

} // namespace

TEST(XVKeptNotes, NotesKeptAtTheEndArePutBackWholeAtTheNextStart)
{
    TPlaces Places;
    TTempFolder Data;
    const fs::path Calendars = Data / "Calendars";
    const String CalendarsFolder = UTF8ToString(Calendars.string() + "/");
    std::string Kept;
    {
        auto C = OpenAt(Calendars);
        TXVQuickNoteObject* Note = C->QNotesTab()->DefaultQuickNote();
        Type(Note, "Quick note kept");
        // A day's journal that was never written: put back, it is there.
        TXVJournalObject* Journal = C->JournalsTab()->JournalOfDate(D(2026, 12, 14));
        ASSERT_NE(Journal, nullptr);
        Type(Journal, "Journal line kept");
        String Failure;
        const String File = KeepNotes(u"lumeno", CalendarsFolder, { Note, Journal }, Failure);
        ASSERT_FALSE(File.empty()) << StringToUTF8(Failure);
        Kept = StringToUTF8(File);
    }
    // In the program's folder of the state folder, for its user alone,
    // the texts readable in it.
    EXPECT_EQ(fs::path(Kept).parent_path(), Places.Home / "state" / "lumeno");
    struct stat Info { };
    ASSERT_EQ(::stat(Kept.c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0600u);
    const std::string Text = FileText(Kept);
    EXPECT_NE(Text.find("Quick note kept"), std::string::npos);
    EXPECT_NE(Text.find("Journal line kept"), std::string::npos);
    EXPECT_EQ(FindKeptNotes(u"lumeno"), std::vector<String> { UTF8ToString(Kept) });
    EXPECT_TRUE(FindKeptNotes(u"sorvane").empty());

    String Failure;
    ASSERT_TRUE(PutBackKeptNotes(UTF8ToString(Kept), CalendarsFolder, Failure)) << StringToUTF8(Failure);
    auto Again = OpenAt(Calendars);
    EXPECT_EQ(Description(Again->QNotesTab()->DefaultQuickNote()), "Quick note kept");
    TXVJournalObject* Journal = Again->JournalsTab()->JournalOfDate(D(2026, 12, 14));
    ASSERT_NE(Journal, nullptr);
    EXPECT_TRUE(Journal->HasState(vsfLoaded));
    EXPECT_EQ(Description(Journal), "Journal line kept");
}

TEST(XVKeptNotes, ANoteStoredAgainSinceItWasKeptIsNotWrittenOver)
{
    TPlaces Places;
    TTempFolder Data;
    const fs::path Calendars = Data / "Calendars";
    const String CalendarsFolder = UTF8ToString(Calendars.string() + "/");
    String Kept, Failure;
    {
        auto C = OpenAt(Calendars);
        TXVQuickNoteObject* Note = C->QNotesTab()->DefaultQuickNote();
        Type(Note, "Quick note kept");
        Kept = KeepNotes(u"lumeno", CalendarsFolder, { Note }, Failure);
        ASSERT_FALSE(Kept.empty());
        // The next run stored a newer text before the offer was taken.
        Type(Note, "Quick note newer");
        ASSERT_TRUE(Note->Save());
    }
    EXPECT_FALSE(PutBackKeptNotes(Kept, CalendarsFolder, Failure));
    EXPECT_NE(StringToUTF8(Failure).find("changed since"), std::string::npos) << StringToUTF8(Failure);
    auto Again = OpenAt(Calendars);
    EXPECT_EQ(Description(Again->QNotesTab()->DefaultQuickNote()), "Quick note newer");
}

TEST(XVKeptNotes, APlaceThatTakesNothingPassesToTheNext)
{
    TPlaces Places;
    TTempFolder Data;
    auto C = OpenAt(Data / "Calendars");
    TXVQuickNoteObject* Note = C->QNotesTab()->DefaultQuickNote();
    Type(Note, "Quick note elsewhere");
    const String CalendarsFolder = UTF8ToString((Data / "Calendars").string() + "/");
    // The state folder cannot be made (a file has its name), the runtime
    // folder is gone: the temporary folder takes it.
    WriteFileBytes(Places.Home / "state", { 'x' });
    fs::remove(Places.Home / "run");
    String Failure;
    const String File = KeepNotes(u"lumeno", CalendarsFolder, { Note }, Failure);
    EXPECT_EQ(fs::path(StringToUTF8(File)).parent_path(), Places.Home / "tmp");
    EXPECT_EQ(FindKeptNotes(u"lumeno"), std::vector<String> { File });
    // None at all: no name, and the reason.
    fs::remove_all(Places.Home / "tmp");
    EXPECT_TRUE(KeepNotes(u"lumeno", CalendarsFolder, { Note }, Failure).empty());
    EXPECT_FALSE(Failure.empty());
}

// A notebook's folder is named after its tab, spaces and all: the name
// is read up to the state, not to its first space.
TEST(XVKeptNotes, ANoteInAFolderWithSpacesIsPutBack)
{
    TPlaces Places;
    TTempFolder Data;
    const fs::path Calendars = Data / "Calendars";
    const String CalendarsFolder = UTF8ToString(Calendars.string() + "/");
    fs::create_directories(Calendars);
    const fs::path Kept = Places.Home / "tmp" / "lumeno-unsaved-notes-1-1.txt";
    const std::string Text = "# kept notes 1\nstored Work notes/Plans \xC3\xA9t\xC3\xA9.xqnote none 4142\n";
    WriteFileBytes(Kept, Bytes(Text.begin(), Text.end()));
    String Failure;
    ASSERT_TRUE(PutBackKeptNotes(UTF8ToString(Kept.string()), CalendarsFolder, Failure)) << StringToUTF8(Failure);
    EXPECT_EQ(FileText(Calendars / "Work notes" / "Plans \xC3\xA9t\xC3\xA9.xqnote"), "AB");
}

TEST(XVKeptNotes, AFileThatIsNotOneOfOursWritesNothingOutsideTheCalendars)
{
    TPlaces Places;
    TTempFolder Data;
    const fs::path Calendars = Data / "Calendars";
    const String CalendarsFolder = UTF8ToString(Calendars.string() + "/");
    fs::create_directories(Calendars);
    const fs::path Kept = Places.Home / "tmp" / "lumeno-unsaved-notes-1-1.txt";
    const struct {
        const char* Name;
        std::string Text;
    } Rows[] = {
        { "no kind line", "stored Default/QNotes/default.xqnote none 41\n" },
        { "a parent folder", "# kept notes 1\nstored ../outside none 41\n" },
        { "an absolute name", "# kept notes 1\nstored /tmp/outside none 41\n" },
        { "a name too deep", "# kept notes 1\nstored a/b/c/d/e none 41\n" },
        { "no hexadecimal", "# kept notes 1\nstored Default/x none zz\n" },
        { "an odd length", "# kept notes 1\nstored Default/x none 414\n" },
        { "no state", "# kept notes 1\nstored Default/x 41\n" },
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        WriteFileBytes(Kept, Bytes(Row.Text.begin(), Row.Text.end()));
        String Failure;
        EXPECT_FALSE(PutBackKeptNotes(UTF8ToString(Kept.string()), CalendarsFolder, Failure));
        EXPECT_FALSE(Failure.empty());
        EXPECT_FALSE(fs::exists(Data / "outside"));
        EXPECT_FALSE(fs::exists("/tmp/outside"));
        EXPECT_FALSE(fs::exists(Calendars / "Default" / "x"));
    }
    // A link of that name is not followed.
    fs::remove(Kept);
    fs::create_symlink(Places.Home / "elsewhere.txt", Kept);
    EXPECT_TRUE(FindKeptNotes(u"lumeno").empty());
}
