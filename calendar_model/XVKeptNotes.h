// Notes the data folder could not take when the session ended (a full or
// read-only disk): their stored forms go into a file of their own where
// space is likelier, and the next start puts them back into the calendars'
// folder before it reads it.
//
//     String Failure;
//     const TXKeptNotesFile Kept = KeepNotes(u"lumeno", CalendarsFolder, Unstored, Failure);
//     ...                                     // the next start:
//     const std::vector<String> Files = FindKeptNotes(u"lumeno");
//     for (size_t I = 0; I < Files.size(); ++I)
//         if (PutBackKeptNotes(Files[I], CalendarsFolder, Failure, { Files.begin() + I + 1, Files.end() }))
//             DeleteFile(Files[I]);
//
// The file (mode 0600) begins with a line of its kind, then one line a
// note: "stored", the note's file name under the calendars' folder, what
// that file held when the note was kept ("none", or its CRC-32) and the
// note's stored form in hexadecimal; after a blank line, what it is and
// each note's text for a reader who opens it; last a line that marks its
// end with the number of bytes before it. It takes its name only once it
// is whole on disk, and a file without its end (cut short, or written
// before files had one) is never put back: it stays for its reader.
#pragma once
#include "platform/rtl/Types.h"
#include <vector>

class TXCustomVDataObject;

// A folder a kept file may go into.
struct TXKeptNotesPlace {
    String Folder;
    // A logout and a reboot leave what it holds alone.
    bool Lasting = false;
    // The program's own folder, made when it is not there yet.
    bool Own = false;
};

// Where a kept file goes, in turn. First the places a logout and a
// reboot leave alone: the program's folder in the user's state folder,
// then the system's folder for files kept across reboots (/var/tmp, often
// on another file system than the data, so a full data disk does not
// refuse it too). Last the runtime folder, removed when the user's last
// session ends (the very end that keeps the notes), and the temporary
// folder, emptied at a reboot.
std::vector<TXKeptNotesPlace> KeptNotesPlaces(const String& Program);

// A kept file: its name (empty when no place took it), and whether its
// place outlasts the session's end.
struct TXKeptNotesFile {
    String Name;
    bool Lasting = false;
};

// A new file in the first of Places that takes it whole. Failure holds the
// last reason when none did.
TXKeptNotesFile KeepNotes(const String& Program, const String& CalendarsFolder,
    const std::vector<TXCustomVDataObject*>& Objects, String& Failure, const std::vector<TXKeptNotesPlace>& Places);
TXKeptNotesFile KeepNotes(const String& Program, const String& CalendarsFolder,
    const std::vector<TXCustomVDataObject*>& Objects, String& Failure);
// The file's content.
std::string KeptNotesText(const String& Program, const String& CalendarsFolder,
    const std::vector<TXCustomVDataObject*>& Objects);

// What becomes of notes the data folder did not take.
enum class TXKeptNotesFate {
    // A kept file holds them, and the next start offers them back.
    Kept,
    // Only stderr holds them: a demo's, whose data folder goes when it ends.
    DemoEnds,
    // Only stderr holds them: no place took a file of them.
    NoPlace,
};
// What a reader is told: what the notes are and what becomes of them, then
// each note's text. The kept file's part for its reader (Kept), or all
// that stderr says of notes no file holds.
std::string KeptNotesReading(const String& Program, const std::vector<TXCustomVDataObject*>& Objects,
    TXKeptNotesFate Fate);

// This user's kept files of Program in Places, oldest first (a file that
// another user could have put in a shared folder is not one).
std::vector<String> FindKeptNotes(const String& Program, const std::vector<TXKeptNotesPlace>& Places);
std::vector<String> FindKeptNotes(const String& Program);

// Writes each note of File back under CalendarsFolder (each through a
// temporary file), unless its file changed since it was kept (a later
// text is not written over). A note one of the Later kept files holds too
// is theirs (the newest text wins); a note whose file holds its kept text
// already was put back before. False, with Failure, when the file is not
// one of ours or not whole (nothing is written then) or a note was not
// written; the notes written stay written. A later file that is not whole
// holds no note.
bool PutBackKeptNotes(const String& File, const String& CalendarsFolder, String& Failure,
    const std::vector<String>& Later = {});
// File is one of ours and whole (it ends with its end line); false, with
// Failure, when it is not: nothing of it is put back.
bool KeptNotesWhole(const String& File, String& Failure);
// Every note of File is put back already or one of Later's (as
// PutBackKeptNotes counts them): nothing is left to ask about.
bool KeptNotesInPlace(const String& File, const String& CalendarsFolder, const std::vector<String>& Later = {});
