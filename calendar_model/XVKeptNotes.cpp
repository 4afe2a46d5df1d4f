#include "calendar_model/XVKeptNotes.h"
#include "calendar_model/XVData.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Filers.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.Qi.CRC.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SafeSave.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Streams.h"
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The kind line: a file that does not begin with it is not put back.
constexpr std::string_view KindLine = "# kept notes 1\n";
constexpr std::string_view StoredWord = "stored ";
// The file's last line, followed by the number of bytes before it: a file
// that does not end with it was cut short and is not put back (a stored
// line cut at an even place reads as a shorter note). Readers of the kind
// line above stop at it too, as at any line that is not a stored one.
constexpr std::string_view EndWord = "# end of kept notes ";
// Notes are small; a larger file is not one of ours.
constexpr off_t MaxKeptFile = 64 * 1024 * 1024;
// A folder holds no more than this many looked at (the temporary folder
// may hold anything).
constexpr size_t MaxEntriesLooked = 100000;

String FolderFromEnv(const char* Name, const char* Fallback = nullptr)
{
    const char* Value = std::getenv(Name);
    if (Value && *Value == '/')
        return IncludePathDelimiter(UTF8ToString(Value));
    if (!Fallback)
        return {};
    const char* Home = std::getenv("HOME");
    if (!Home || *Home != '/')
        return {};
    return IncludePathDelimiter(UTF8ToString(std::string(Home) + Fallback));
}

// The program's own folder in the user's state folder.
String StatePlace(const String& Program)
{
    const String State = FolderFromEnv("XDG_STATE_HOME", "/.local/state");
    return State.empty() ? String() : State + Program + u"/";
}

String NamePrefix(const String& Program)
{
    return Program + u"-unsaved-notes-";
}

// The note's file name under the calendars' folder; empty when it is not
// under it.
String NoteName(const String& CalendarsFolder, const TXCustomVDataObject* Object)
{
    const String Folder = IncludePathDelimiter(CalendarsFolder);
    const String& File = Object->FileName();
    if (Folder.size() < 2 || File.size() <= Folder.size() || File.compare(0, Folder.size(), Folder) != 0)
        return {};
    return File.substr(Folder.size());
}

// A name from the file: folders and a file name under the calendars'
// folder, none of them leaving it.
bool SafeNoteName(std::string_view Name)
{
    if (Name.empty() || Name.size() > 1024 || Name.front() == '/' || Name.back() == '/')
        return false;
    size_t Depth = 0;
    for (size_t At = 0; At <= Name.size();) {
        const size_t End = std::min(Name.find('/', At), Name.size());
        const std::string_view Part = Name.substr(At, End - At);
        if (Part.empty() || Part == "." || Part == ".." || Part.find('\0') != std::string_view::npos ||
            Part.find('\\') != std::string_view::npos || ++Depth > 4)
            return false;
        At = End + 1;
    }
    return true;
}

std::string Hex(std::string_view Bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string Text;
    Text.reserve(Bytes.size() * 2);
    for (const unsigned char Byte : Bytes) {
        Text += Digits[Byte >> 4];
        Text += Digits[Byte & 15];
    }
    return Text;
}

int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    return -1;
}

bool FromHex(std::string_view Text, std::string& Bytes)
{
    if (Text.size() % 2 != 0)
        return false;
    Bytes.clear();
    Bytes.reserve(Text.size() / 2);
    for (size_t I = 0; I < Text.size(); I += 2) {
        const int High = HexDigit(Text[I]), Low = HexDigit(Text[I + 1]);
        if (High < 0 || Low < 0)
            return false;
        Bytes += char(High * 16 + Low);
    }
    return true;
}

// The object as its own file holds it.
std::string StoredForm(TXCustomVDataObject* Object)
{
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    Object->FillHeaderInfo();
    if (!FilerSaveToStream(Stream.get(), Object->GetFilerClass(), Object, false, nullptr, {}, 0))
        return {};
    return std::string(static_cast<const char*>(Stream->Memory()), size_t(Stream->Size()));
}

std::string NoteText(TXCustomVDataObject* Object)
{
    auto* Note = DynamicCast<TXCustomVNoteObject>(Object);
    if (!Note)
        return {};
    TMemoryStream* Data = Note->Description()->DataStream();
    return std::string(static_cast<const char*>(Data->Memory()), size_t(Data->Size()));
}

// Writes Text into a new file Name of mode 0600, never over another. The
// bytes go into a temporary file beside it and are on disk before the file
// takes its name, and the name is on disk before this answers: a program
// ended while it writes (the session manager's kill after its grace time)
// leaves no file of that name (a later save into the folder sweeps its
// temporary), and a failure leaves nothing at all. False, with the reason
// in Failure, when it could not.
bool WriteNewFile(const String& Name, std::string_view Text, String& Failure)
{
    int Code = 0;
    ClearXError();
    const bool Written = XGuarded(xecWriteFailed, false, [&] {
        TOwnedPtr<TReplacementFileStream> File(New<TReplacementFileStream>(Name, true, 0600u));
        for (std::string_view Rest = Text; !Rest.empty() && !Code;) {
            const ssize_t N = ::write(File->Handle(), Rest.data(), Rest.size());
            if (N < 0 && errno != EINTR)
                Code = errno;
            else if (N > 0)
                Rest.remove_prefix(size_t(N));
        }
        if (!Code && !File->CommitNew(Name))
            Code = EEXIST;
        return Code == 0;
    });
    if (Written) {
        // The name on disk too; where the folder cannot be synced (a file
        // system that does not offer it) the whole file stands anyway.
        const int Folder = ::open(StringToUTF8(FilePathOf(Name)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (Folder >= 0) {
            ::fsync(Folder);
            ::close(Folder);
        }
        return true;
    }
    Failure = Code ? UTF8ToString(std::strerror(Code)) : GetXErrorText();
    return false;
}

// yyyymmdd-hhmmss: names that sort as their times do.
String TimeStamp(TDateTime Time)
{
    Word Year, Month, Day, Hour, Minute, Second, Milli;
    DecodeDateTime(Time, Year, Month, Day, Hour, Minute, Second, Milli);
    char Text[32];
    std::snprintf(Text, sizeof Text, "%04u%02u%02u-%02u%02u%02u", unsigned(Year), unsigned(Month), unsigned(Day),
        unsigned(Hour), unsigned(Minute), unsigned(Second));
    return UTF8ToString(Text);
}

// The file's bytes when it is this user's regular file of a bounded size.
bool ReadOwnFile(const std::string& Name, std::string& Bytes, String& Failure)
{
    const int Fd = ::open(Name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0) {
        Failure = UTF8ToString(std::strerror(errno));
        return false;
    }
    struct stat Info { };
    bool Ok =
        ::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_uid == ::getuid() && Info.st_size <= MaxKeptFile;
    if (!Ok)
        Failure = u"not a file of the program's";
    Bytes.clear();
    char Buffer[65536];
    while (Ok) {
        const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0) {
            Failure = UTF8ToString(std::strerror(errno));
            Ok = false;
        }
        if (N <= 0)
            break;
        Bytes.append(Buffer, size_t(N));
        if (Bytes.size() > size_t(MaxKeptFile)) {
            Failure = u"not a file of the program's";
            Ok = false;
        }
    }
    ::close(Fd);
    return Ok;
}

// What a note's file holds now: "none" when there is none, else the CRC-32
// of its bytes. A file that changed after the note was kept is not
// written over: the user's later text would be lost.
std::string FileState(const String& Name)
{
    const std::string Path = StringToUTF8(Name);
    struct stat Info { };
    if (::lstat(Path.c_str(), &Info) != 0 && errno == ENOENT)
        return "none";
    std::string Bytes;
    String Failure;
    Cardinal CRC = 0;
    if (!ReadOwnFile(Path, Bytes, Failure) || !CRC32OfBuffer(CRC, Bytes.data(), Int64(Bytes.size())))
        return "unreadable";
    char Text[16];
    std::snprintf(Text, sizeof Text, "%08x", unsigned(CRC));
    return Text;
}


// Whether the note's file holds these bytes: put back before (a start
// ended between writing it and deleting the kept file).
bool Holds(const String& Target, const std::string& Stored)
{
    std::string Bytes;
    String Failure;
    return ReadOwnFile(StringToUTF8(Target), Bytes, Failure) && Bytes == Stored;
}

// Whether Bytes end with the end line, which counts every byte before it.
bool EndsWhole(std::string_view Bytes)
{
    if (Bytes.size() < 2 || Bytes.back() != '\n')
        return false;
    const size_t Start = Bytes.rfind('\n', Bytes.size() - 2) + 1;
    const std::string_view Line = Bytes.substr(Start, Bytes.size() - 1 - Start);
    if (Line.substr(0, EndWord.size()) != EndWord)
        return false;
    const std::string_view Count = Line.substr(EndWord.size());
    size_t Before = 0;
    const auto [End, Error] = std::from_chars(Count.data(), Count.data() + Count.size(), Before);
    return Error == std::errc() && End == Count.data() + Count.size() && Before == Start;
}

// One note of a kept file; a damaged line gives one with no name.
struct TKeptNote {
    std::string Name;
    std::string State;
    std::string Stored;
};

// The notes of a kept file; false, with Failure, when it is not one of
// ours.
bool ReadKeptFile(const String& File, std::vector<TKeptNote>& Notes, String& Failure)
{
    std::string Bytes;
    if (!ReadOwnFile(StringToUTF8(File), Bytes, Failure))
        return false;
    if (Bytes.compare(0, KindLine.size(), KindLine) != 0) {
        Failure = u"not a file of the program's";
        return false;
    }
    if (!EndsWhole(Bytes)) {
        Failure = u"the file is not whole: it was cut short";
        return false;
    }
    std::string_view Rest = std::string_view(Bytes).substr(KindLine.size());
    while (!Rest.empty()) {
        const size_t End = Rest.find('\n');
        const std::string_view Line = Rest.substr(0, End);
        Rest = End == std::string_view::npos ? std::string_view() : Rest.substr(End + 1);
        // The stored lines end at the first other one: the reader's part.
        if (Line.substr(0, StoredWord.size()) != StoredWord)
            break;
        const std::string_view Fields = Line.substr(StoredWord.size());
        // A name may hold spaces (a folder is named after its tab); the
        // state and the hex after it hold none.
        const size_t Second = Fields.rfind(' ');
        const size_t Space =
            Second == std::string_view::npos || Second == 0 ? std::string_view::npos : Fields.rfind(' ', Second - 1);
        TKeptNote& Note = Notes.emplace_back();
        const std::string_view Name = Fields.substr(0, Space);
        if (Space == std::string_view::npos || !SafeNoteName(Name) || !FromHex(Fields.substr(Second + 1), Note.Stored))
            continue;
        Note.Name = Name;
        Note.State = Fields.substr(Space + 1, Second - Space - 1);
    }
    return true;
}

// The notes the kept files hold (files that cannot be read hold none).
std::set<std::string> NotesOf(const std::vector<String>& Files)
{
    std::set<std::string> Names;
    std::vector<TKeptNote> Notes;
    String Failure;
    for (const String& File : Files) {
        Notes.clear();
        if (ReadKeptFile(File, Notes, Failure))
            for (const TKeptNote& Note : Notes)
                if (!Note.Name.empty())
                    Names.insert(Note.Name);
    }
    return Names;
}

}

std::vector<TXKeptNotesPlace> KeptNotesPlaces(const String& Program)
{
    std::vector<TXKeptNotesPlace> Places;
    if (const String State = StatePlace(Program); !State.empty())
        Places.push_back({ State, true, true });
    Places.push_back({ u"/var/tmp/", true, false });
    if (const String Runtime = FolderFromEnv("XDG_RUNTIME_DIR"); !Runtime.empty())
        Places.push_back({ Runtime, false, false });
    const String Temporary = FolderFromEnv("TMPDIR");
    Places.push_back({ Temporary.empty() ? String(u"/tmp/") : Temporary, false, false });
    return Places;
}

std::string KeptNotesReading(const String& Program, const std::vector<TXCustomVDataObject*>& Objects,
    TXKeptNotesFate Fate)
{
    std::string Text = StringToUTF8(Program);
    switch (Fate) {
    case TXKeptNotesFate::Kept:
        Text += ": these notes could not be saved when the session ended (the data folder did not take them).\n"
                "The lines above are their stored form; the program offers to put them back at its next start.\n";
        break;
    case TXKeptNotesFate::DemoEnds:
        Text += ": the demo's notes could not be saved when the session ended (its data folder did not take them).\n"
                "The demo's data folder goes with it: nothing keeps these notes and no start offers them back.\n"
                "Copy what you want to keep from the texts below.\n";
        break;
    case TXKeptNotesFate::NoPlace:
        Text += ": these notes could not be saved when the session ended (the data folder did not take them),\n"
                "and no folder took a file of them: no start offers them back.\n"
                "Copy what you want to keep from the texts below.\n";
        break;
    }
    for (TXCustomVDataObject* Object : Objects)
        Text += "\n--- " + StringToUTF8(Object->FileName()) + "\n" + NoteText(Object) + "\n";
    return Text;
}

std::string KeptNotesText(const String& Program, const String& CalendarsFolder,
    const std::vector<TXCustomVDataObject*>& Objects)
{
    std::string Text(KindLine);
    for (TXCustomVDataObject* Object : Objects) {
        const String Name = NoteName(CalendarsFolder, Object);
        const std::string Stored = StoredForm(Object);
        if (!Name.empty() && !Stored.empty())
            Text += std::string(StoredWord) + StringToUTF8(Name) + " " + FileState(Object->FileName()) + " " +
                Hex(Stored) + "\n";
    }
    Text += "\n" + KeptNotesReading(Program, Objects, TXKeptNotesFate::Kept);
    Text += std::string(EndWord) + std::to_string(Text.size()) + "\n";
    return Text;
}

TXKeptNotesFile KeepNotes(const String& Program, const String& CalendarsFolder,
    const std::vector<TXCustomVDataObject*>& Objects, String& Failure, const std::vector<TXKeptNotesPlace>& Places)
{
    const std::string Text = KeptNotesText(Program, CalendarsFolder, Objects);
    const String Name = NamePrefix(Program) + TimeStamp(Now()) + u"-" + IntToStr(Integer(::getpid())) + u".txt";
    for (const TXKeptNotesPlace& Place : Places) {
        // The program's own folder may not be there yet; the others are
        // the system's, made by it or not at all.
        if (Place.Own)
            SafeForceDirectories(Place.Folder);
        String Reason;
        if (WriteNewFile(Place.Folder + Name, Text, Reason))
            return { Place.Folder + Name, Place.Lasting };
        Failure = Place.Folder + u": " + Reason;
    }
    return {};
}

TXKeptNotesFile KeepNotes(const String& Program, const String& CalendarsFolder,
    const std::vector<TXCustomVDataObject*>& Objects, String& Failure)
{
    return KeepNotes(Program, CalendarsFolder, Objects, Failure, KeptNotesPlaces(Program));
}

std::vector<String> FindKeptNotes(const String& Program, const std::vector<TXKeptNotesPlace>& Places)
{
    const std::string Prefix = StringToUTF8(NamePrefix(Program));
    std::vector<std::pair<std::string, std::string>> Found; // name, path
    for (const TXKeptNotesPlace& Place : Places) {
        const std::string Folder = StringToUTF8(Place.Folder);
        DIR* Dir = ::opendir(Folder.c_str());
        if (!Dir)
            continue;
        size_t Looked = 0;
        while (const dirent* Entry = ::readdir(Dir)) {
            if (++Looked > MaxEntriesLooked)
                break;
            const std::string_view Name = Entry->d_name;
            if (Name.size() <= Prefix.size() + 4 || Name.substr(0, Prefix.size()) != Prefix ||
                Name.substr(Name.size() - 4) != ".txt")
                continue;
            struct stat Info { };
            if (::fstatat(::dirfd(Dir), Entry->d_name, &Info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(Info.st_mode) ||
                Info.st_uid != ::getuid())
                continue;
            Found.emplace_back(std::string(Name), Folder + std::string(Name));
        }
        ::closedir(Dir);
    }
    // The names carry their time: oldest first, so a later note is put
    // back over an earlier one.
    std::sort(Found.begin(), Found.end());
    std::vector<String> Files;
    for (const auto& File : Found)
        Files.push_back(UTF8ToString(File.second));
    return Files;
}

std::vector<String> FindKeptNotes(const String& Program)
{
    return FindKeptNotes(Program, KeptNotesPlaces(Program));
}

bool PutBackKeptNotes(const String& File, const String& CalendarsFolder, String& Failure,
    const std::vector<String>& Later)
{
    std::vector<TKeptNote> Notes;
    if (!ReadKeptFile(File, Notes, Failure))
        return false;
    const std::set<std::string> Newer = NotesOf(Later);
    const String Folder = IncludePathDelimiter(CalendarsFolder);
    bool Ok = true;
    for (const TKeptNote& Note : Notes) {
        if (Note.Name.empty()) {
            Failure = u"a damaged line";
            Ok = false;
            continue;
        }
        const String Target = Folder + UTF8ToString(Note.Name);
        if (Newer.contains(Note.Name) || Holds(Target, Note.Stored))
            continue;
        if (FileState(Target) != Note.State) {
            Failure = UTF8ToString(Note.Name) + u" was changed since";
            Ok = false;
            continue;
        }
        ClearXError();
        const bool Written = SafeForceDirectories(FilePathOf(Target)) && XGuarded(xecWriteFailed, false, [&] {
            SaveBytesToFileSafely(Target, Note.Stored);
            return true;
        });
        if (!Written) {
            Failure = GetXErrorText().empty() ? Target : GetXErrorText();
            Ok = false;
        }
    }
    return Ok;
}

bool KeptNotesWhole(const String& File, String& Failure)
{
    std::vector<TKeptNote> Notes;
    return ReadKeptFile(File, Notes, Failure);
}

bool KeptNotesInPlace(const String& File, const String& CalendarsFolder, const std::vector<String>& Later)
{
    std::vector<TKeptNote> Notes;
    String Failure;
    if (!ReadKeptFile(File, Notes, Failure))
        return false;
    const std::set<std::string> Newer = NotesOf(Later);
    const String Folder = IncludePathDelimiter(CalendarsFolder);
    return std::ranges::all_of(Notes, [&](const TKeptNote& Note) {
        return !Note.Name.empty() &&
            (Newer.contains(Note.Name) || Holds(Folder + UTF8ToString(Note.Name), Note.Stored));
    });
}
