#include "calendar_model/XVKeptNotes.h"
#include "calendar_model/tests/CalendarTestSupport.h"
#include "calendar_model/XVData.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/resource.h>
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

// A kept file made by hand, with the end line a whole one ends with.
std::string Whole(const std::string& Text)
{
    return Text + "# end of kept notes " + std::to_string(Text.size()) + "\n";
}

// Every file under Folder with its bytes.
std::map<std::string, std::string> FilesUnder(const fs::path& Folder)
{
    std::map<std::string, std::string> Files;
    if (fs::exists(Folder))
        for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Folder))
            if (Entry.is_regular_file())
                Files[fs::relative(Entry.path(), Folder).string()] = FileText(Entry.path());
    return Files;
}

// A user's folders: the state, runtime and temporary ones of a test,
// and one in place of the system's folder kept across reboots.
struct TPlaces {
    TTempFolder Home { "kept-home" };
    TScopedEnv State { "XDG_STATE_HOME", (Home / "state").string() };
    TScopedEnv Runtime { "XDG_RUNTIME_DIR", (Home / "run").string() };
    TScopedEnv Temporary { "TMPDIR", (Home / "tmp").string() };
    TPlaces()
    {
        fs::create_directories(Home / "run");
        fs::create_directories(Home / "tmp");
        fs::create_directories(Home / "var-tmp");
    }
    // The program's places, the test's folder for the system's.
    std::vector<TXKeptNotesPlace> List() const
    {
        std::vector<TXKeptNotesPlace> Places = KeptNotesPlaces(u"lumeno");
        for (TXKeptNotesPlace& Place : Places)
            if (Place.Folder == u"/var/tmp/")
                Place.Folder = UTF8ToString((Home / "var-tmp").string() + "/");
        return Places;
    }
};

// The quick note of the calendars under Calendars typed into and kept:
// the kept file.
String KeepQuickNote(const TPlaces& Places, const fs::path& Calendars, const std::string& Text)
{
    auto C = OpenAt(Calendars);
    TXVQuickNoteObject* Note = C->QNotesTab()->DefaultQuickNote();
    Type(Note, Text);
    String Failure;
    const TXKeptNotesFile Kept =
        KeepNotes(u"lumeno", UTF8ToString(Calendars.string() + "/"), { Note }, Failure, Places.List());
    EXPECT_FALSE(Kept.Name.empty()) << StringToUTF8(Failure);
    return Kept.Name;
}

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
        const TXKeptNotesFile File = KeepNotes(u"lumeno", CalendarsFolder, { Note, Journal }, Failure, Places.List());
        ASSERT_FALSE(File.Name.empty()) << StringToUTF8(Failure);
        EXPECT_TRUE(File.Lasting);
        Kept = StringToUTF8(File.Name);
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
    EXPECT_EQ(FindKeptNotes(u"lumeno", Places.List()), std::vector<String> { UTF8ToString(Kept) });
    EXPECT_TRUE(FindKeptNotes(u"sorvane", Places.List()).empty());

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
        Kept = KeepNotes(u"lumeno", CalendarsFolder, { Note }, Failure, Places.List()).Name;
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

// The places in turn, each refusing (a full disk, a folder that cannot
// be made or is gone): the lasting ones first, the state folder then the
// system's folder kept across reboots; the runtime and temporary folders
// last, a file there not lasting.
TEST(XVKeptNotes, APlaceThatTakesNothingPassesToTheNext)
{
    TPlaces Places;
    TTempFolder Data;
    auto C = OpenAt(Data / "Calendars");
    TXVQuickNoteObject* Note = C->QNotesTab()->DefaultQuickNote();
    Type(Note, "Quick note elsewhere");
    const String CalendarsFolder = UTF8ToString((Data / "Calendars").string() + "/");
    const struct {
        const char* Name;
        std::function<void()> Refuse;
        fs::path Place;
        bool Lasting;
    } Rows[] = {
        // A file has the state folder's name: it cannot be made.
        { "the state folder refuses", [&] { WriteFileBytes(Places.Home / "state", { 'x' }); }, Places.Home / "var-tmp",
            true },
        { "the folder kept across reboots refuses", [&] { fs::remove_all(Places.Home / "var-tmp"); },
            Places.Home / "run", false },
        { "the runtime folder is gone", [&] { fs::remove_all(Places.Home / "run"); }, Places.Home / "tmp", false },
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        Row.Refuse();
        String Failure;
        const TXKeptNotesFile File = KeepNotes(u"lumeno", CalendarsFolder, { Note }, Failure, Places.List());
        EXPECT_EQ(fs::path(StringToUTF8(File.Name)).parent_path(), Row.Place);
        EXPECT_EQ(File.Lasting, Row.Lasting);
        const std::vector<String> Found = FindKeptNotes(u"lumeno", Places.List());
        EXPECT_NE(std::find(Found.begin(), Found.end(), File.Name), Found.end());
    }
    // None at all: no name, and the reason.
    fs::remove_all(Places.Home / "tmp");
    String Failure;
    EXPECT_TRUE(KeepNotes(u"lumeno", CalendarsFolder, { Note }, Failure, Places.List()).Name.empty());
    EXPECT_FALSE(Failure.empty());
}

// The program's own order: the state folder, the system's folder kept
// across reboots, the runtime folder, the temporary folder.
TEST(XVKeptNotes, ThePlacesThatOutlastALogoutComeFirst)
{
    TPlaces Places;
    const std::vector<TXKeptNotesPlace> List = KeptNotesPlaces(u"lumeno");
    ASSERT_EQ(List.size(), 4u);
    EXPECT_EQ(List[0].Folder, UTF8ToString((Places.Home / "state" / "lumeno").string() + "/"));
    EXPECT_EQ(List[1].Folder, u"/var/tmp/");
    EXPECT_EQ(List[2].Folder, UTF8ToString((Places.Home / "run").string() + "/"));
    EXPECT_EQ(List[3].Folder, UTF8ToString((Places.Home / "tmp").string() + "/"));
    EXPECT_TRUE(List[0].Lasting && List[1].Lasting);
    EXPECT_FALSE(List[2].Lasting || List[3].Lasting);
}

// A note kept at one end, not put back, typed again and kept at the
// next: taken oldest first, as a start offers them, the newest text is
// the one put back, and the older file asks nothing more.
TEST(XVKeptNotes, OfANoteKeptTwiceTheNewestTextWins)
{
    TPlaces Places;
    TTempFolder Data;
    const fs::path Calendars = Data / "Calendars";
    const String CalendarsFolder = UTF8ToString(Calendars.string() + "/");
    const String Older = KeepQuickNote(Places, Calendars, "Quick note older");
    const String Newer = KeepQuickNote(Places, Calendars, "Quick note newer");
    ASSERT_NE(Older, Newer);
    // The names carry the time to the second: the older one named so.
    const String Renamed = UTF8ToString(
        (fs::path(StringToUTF8(Older)).parent_path() / "lumeno-unsaved-notes-20000101-000000-1.txt").string());
    fs::rename(StringToUTF8(Older), StringToUTF8(Renamed));
    const std::vector<String> Files = FindKeptNotes(u"lumeno", Places.List());
    ASSERT_EQ(Files, (std::vector<String> { Renamed, Newer }));
    String Failure;
    EXPECT_TRUE(PutBackKeptNotes(Renamed, CalendarsFolder, Failure, { Newer })) << StringToUTF8(Failure);
    EXPECT_TRUE(PutBackKeptNotes(Newer, CalendarsFolder, Failure)) << StringToUTF8(Failure);
    EXPECT_EQ(Description(OpenAt(Calendars)->QNotesTab()->DefaultQuickNote()), "Quick note newer");
    // Taken again (neither file was deleted), each is in place: nothing
    // to ask, and the text stays the newest.
    EXPECT_TRUE(KeptNotesInPlace(Renamed, CalendarsFolder, { Newer }));
    EXPECT_TRUE(KeptNotesInPlace(Newer, CalendarsFolder));
    EXPECT_FALSE(KeptNotesInPlace(Renamed, CalendarsFolder)) << "alone, the older text is not the note's";
    EXPECT_EQ(Description(OpenAt(Calendars)->QNotesTab()->DefaultQuickNote()), "Quick note newer");
}

// A put-back whose kept file was not deleted (the start ended between
// the two): the note holds the kept text, so it counts as put back and
// is not refused as changed since.
TEST(XVKeptNotes, APutBackAlreadyDoneCountsAsPutBack)
{
    TPlaces Places;
    TTempFolder Data;
    const fs::path Calendars = Data / "Calendars";
    const String CalendarsFolder = UTF8ToString(Calendars.string() + "/");
    const String Kept = KeepQuickNote(Places, Calendars, "Quick note kept");
    EXPECT_FALSE(KeptNotesInPlace(Kept, CalendarsFolder));
    String Failure;
    ASSERT_TRUE(PutBackKeptNotes(Kept, CalendarsFolder, Failure)) << StringToUTF8(Failure);
    EXPECT_TRUE(KeptNotesInPlace(Kept, CalendarsFolder));
    EXPECT_TRUE(PutBackKeptNotes(Kept, CalendarsFolder, Failure)) << StringToUTF8(Failure);
    EXPECT_EQ(Description(OpenAt(Calendars)->QNotesTab()->DefaultQuickNote()), "Quick note kept");
    // A file that is not ours is never in place.
    const fs::path Other = Places.Home / "tmp" / "lumeno-unsaved-notes-1-1.txt";
    WriteFileBytes(Other, { 'x' });
    EXPECT_FALSE(KeptNotesInPlace(UTF8ToString(Other.string()), CalendarsFolder));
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
    const std::string Text = Whole("# kept notes 1\nstored Work notes/Plans \xC3\xA9t\xC3\xA9.xqnote none 4142\n");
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
        const std::string Text = Whole(Row.Text);
        WriteFileBytes(Kept, Bytes(Text.begin(), Text.end()));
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
    EXPECT_TRUE(FindKeptNotes(u"lumeno", Places.List()).empty());
}

// A kept file cut short (the program ended while it wrote it, or an older
// version wrote it without its end line) at every line end and inside
// every line, a stored line at an even place of its hexadecimal too (it
// would read as a shorter note): nothing of it is put back, nothing is
// written under the calendars, and the file stays as it is.
TEST(XVKeptNotes, AKeptFileCutShortIsNeverPutBack)
{
    TPlaces Places;
    TTempFolder Data;
    const fs::path Calendars = Data / "Calendars";
    const String CalendarsFolder = UTF8ToString(Calendars.string() + "/");
    String Kept;
    {
        auto C = OpenAt(Calendars);
        TXVQuickNoteObject* Note = C->QNotesTab()->DefaultQuickNote();
        Type(Note, "Quick note kept");
        TXVJournalObject* Journal = C->JournalsTab()->JournalOfDate(D(2026, 12, 14));
        ASSERT_NE(Journal, nullptr);
        Type(Journal, "Journal line kept");
        String Failure;
        Kept = KeepNotes(u"lumeno", CalendarsFolder, { Note, Journal }, Failure, Places.List()).Name;
        ASSERT_FALSE(Kept.empty()) << StringToUTF8(Failure);
    }
    const fs::path File = StringToUTF8(Kept);
    const std::string Text = FileText(File);
    String Failure;
    ASSERT_TRUE(KeptNotesWhole(Kept, Failure)) << StringToUTF8(Failure);
    const std::map<std::string, std::string> Before = FilesUnder(Calendars);

    std::vector<std::pair<std::string, size_t>> Cuts; // what, length kept
    for (size_t Start = 0; Start < Text.size();) {
        const size_t End = Text.find('\n', Start);
        ASSERT_NE(End, std::string::npos) << "the file ends without a line end";
        const std::string Line = Text.substr(Start, std::min<size_t>(End - Start, 40));
        if (End > Start) {
            Cuts.emplace_back("after the first byte of \"" + Line + "\"", Start + 1);
            Cuts.emplace_back("in the middle of \"" + Line + "\"", Start + (End - Start) / 2);
            Cuts.emplace_back("before the end of \"" + Line + "\"", End);
        }
        if (Line.rfind("stored ", 0) == 0) {
            // Within the hexadecimal, at an even place: a shorter note.
            const size_t Hex = Text.rfind(' ', End) + 1;
            Cuts.emplace_back("at an even place of the hexadecimal of \"" + Line + "\"", Hex + ((End - Hex) / 4) * 2);
        }
        if (End + 1 < Text.size())
            Cuts.emplace_back("after the line \"" + Line + "\"", End + 1);
        Start = End + 1;
    }
    Cuts.emplace_back("empty", 0);
    for (const auto& [What, Length] : Cuts) {
        SCOPED_TRACE(What + " (" + std::to_string(Length) + " bytes)");
        const std::string Cut = Text.substr(0, Length);
        WriteFileBytes(File, Bytes(Cut.begin(), Cut.end()));
        Failure.clear();
        EXPECT_FALSE(KeptNotesWhole(Kept, Failure));
        EXPECT_FALSE(Failure.empty());
        EXPECT_FALSE(KeptNotesInPlace(Kept, CalendarsFolder));
        EXPECT_FALSE(PutBackKeptNotes(Kept, CalendarsFolder, Failure));
        EXPECT_EQ(FilesUnder(Calendars), Before) << "something was written under the calendars";
        EXPECT_EQ(FileText(File), Cut) << "the kept file changed";
        EXPECT_EQ(FindKeptNotes(u"lumeno", Places.List()), std::vector<String> { Kept }) << "the kept file went";
    }
    // A later file that is cut holds no note: the older whole one's notes
    // are put back.
    const String Older = KeepQuickNote(Places, Calendars, "Quick note older");
    const std::string Cut = Text.substr(0, Text.size() - 1);
    WriteFileBytes(File, Bytes(Cut.begin(), Cut.end()));
    EXPECT_TRUE(PutBackKeptNotes(Older, CalendarsFolder, Failure, { Kept })) << StringToUTF8(Failure);
    EXPECT_EQ(Description(OpenAt(Calendars)->QNotesTab()->DefaultQuickNote()), "Quick note older");
}

// A program ended while it writes the kept file (the session manager's
// kill after its grace time, here the file size limit's signal after
// each eighth of the file): no file takes the kept file's name, the kept
// file of an earlier end stays whole, and a later keep sweeps the dead
// writer's temporary file away.
TEST(XVKeptNotes, AKeepCutShortByTheEndOfItsProgramLeavesNoFileOfItsName)
{
    static constexpr const char* CutVariable = "X_KEPT_NOTES_CUT_EIGHTHS";
    static constexpr const char* PlaceVariable = "X_KEPT_NOTES_PLACE";
    if (const char* Eighths = std::getenv(CutVariable)) {
        // The child: the note kept into the parent's place, ended by the
        // limit (no core is left behind).
        TTempFolder Data;
        auto C = OpenAt(Data / "Calendars");
        TXVQuickNoteObject* Note = C->QNotesTab()->DefaultQuickNote();
        Type(Note, "Quick note of a writer ended midway");
        const String CalendarsFolder = UTF8ToString((Data / "Calendars").string() + "/");
        const size_t Size = KeptNotesText(u"lumeno", CalendarsFolder, { Note }).size();
        const rlimit NoCore { 0, 0 };
        const rlim_t Limit = rlim_t(Size * size_t(std::atoi(Eighths)) / 8);
        const rlimit FileSize { Limit, Limit };
        ASSERT_EQ(::setrlimit(RLIMIT_CORE, &NoCore), 0);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &FileSize), 0);
        String Failure;
        KeepNotes(u"lumeno", CalendarsFolder, { Note }, Failure,
            { { UTF8ToString(std::string(std::getenv(PlaceVariable)) + "/"), true, false } });
        ADD_FAILURE() << "the write was not ended by the limit";
        return;
    }
    TPlaces Places;
    TTempFolder Data;
    const fs::path Place = Places.Home / "var-tmp";
    const std::vector<TXKeptNotesPlace> Only { { UTF8ToString(Place.string() + "/"), true, false } };
    auto C = OpenAt(Data / "Calendars");
    TXVQuickNoteObject* Note = C->QNotesTab()->DefaultQuickNote();
    Type(Note, "Quick note kept before");
    const String CalendarsFolder = UTF8ToString((Data / "Calendars").string() + "/");
    String Failure;
    const String Kept = KeepNotes(u"lumeno", CalendarsFolder, { Note }, Failure, Only).Name;
    ASSERT_FALSE(Kept.empty()) << StringToUTF8(Failure);
    // Named as at an earlier end (a name holds the second and the process).
    const String Earlier = UTF8ToString((Place / "lumeno-unsaved-notes-20000101-000000-1.txt").string());
    fs::rename(StringToUTF8(Kept), StringToUTF8(Earlier));
    const std::string EarlierText = FileText(StringToUTF8(Earlier));
    for (const int Eighths : { 0, 1, 4, 7 }) {
        SCOPED_TRACE(std::to_string(Eighths) + " eighths written");
        const TToolResult Child = RunThisTestWith({ std::string(CutVariable) + "=" + std::to_string(Eighths),
            std::string(PlaceVariable) + "=" + Place.string() });
        EXPECT_NE(Child.ExitCode, 0) << Child.Output;
        EXPECT_EQ(Child.Output.find("not ended by the limit"), std::string::npos) << Child.Output;
        EXPECT_EQ(FindKeptNotes(u"lumeno", Only), std::vector<String> { Earlier });
        EXPECT_EQ(FileText(StringToUTF8(Earlier)), EarlierText);
        EXPECT_TRUE(KeptNotesWhole(Earlier, Failure)) << StringToUTF8(Failure);
    }
    // The dead writers' temporaries go with the next keep into the place.
    Type(Note, "Quick note kept after");
    const String Later = KeepNotes(u"lumeno", CalendarsFolder, { Note }, Failure, Only).Name;
    ASSERT_FALSE(Later.empty()) << StringToUTF8(Failure);
    std::vector<std::string> Names;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Place))
        Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    EXPECT_EQ(Names,
        (std::vector<std::string> { fs::path(StringToUTF8(Earlier)).filename().string(),
            fs::path(StringToUTF8(Later)).filename().string() }));
}
