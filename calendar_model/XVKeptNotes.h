// Notes the data folder could not take when the session ended (a full or
// read-only disk): their stored forms go into a file of their own where
// space is likelier, and the next start puts them back into the calendars'
// folder before it reads it.
//
//     String Failure;
//     const String File = KeepNotes(u"lumeno", CalendarsFolder, Unstored, Failure);
//     ...                                     // the next start:
//     for (const String& Kept : FindKeptNotes(u"lumeno"))
//         if (PutBackKeptNotes(Kept, CalendarsFolder, Failure))
//             DeleteFile(Kept);
//
// The file (mode 0600) begins with a line of its kind, then one line a
// note: "stored", the note's file name under the calendars' folder, what
// that file held when the note was kept ("none", or its CRC-32) and the
// note's stored form in hexadecimal; after a blank line, what it is and
// each note's text for a reader who opens it.
#pragma once
#include "platform/rtl/Types.h"
#include <vector>

class TXCustomVDataObject;

// Where a kept file goes, in turn: the program's folder in the user's
// state folder, the runtime folder, the temporary folder.
std::vector<String> KeptNotesPlaces(const String& Program);

// A new file in the first place that takes it whole: its name. Empty when
// none did; Failure then holds the last reason.
String KeepNotes(const String& Program, const String& CalendarsFolder, const std::vector<TXCustomVDataObject*>& Objects,
    String& Failure);
// The file's content, also what is left to say when no place took it.
std::string KeptNotesText(const String& Program, const String& CalendarsFolder,
    const std::vector<TXCustomVDataObject*>& Objects);

// This user's kept files of Program, oldest first (a file that another
// user could have put in the temporary folder is not one).
std::vector<String> FindKeptNotes(const String& Program);

// Writes each note of File back under CalendarsFolder (each through a
// temporary file), unless its file changed since it was kept (a later
// text is not written over). False, with Failure, when the file is not one
// of ours or a note was not written; the notes written stay written.
bool PutBackKeptNotes(const String& File, const String& CalendarsFolder, String& Failure);
