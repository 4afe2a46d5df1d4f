// Restore: the checked found files written into a folder as new files made
// of their byte ranges on the source.
//
//     RestoreFiles(u"/home/me/Recovered/", Files, Source->Stream(), Worker);
//
// Nothing already in the folder is opened, followed or replaced: each file
// is created new, under its name or, when that is taken, under the name
// with 1, 2, ... before its extension. A name from the card is one path
// component. Files are written under temporary names and take their final
// names a batch at a time, once the batch is on disk (XDR.Work.R.Files.h):
// a file under a final name is always whole, and a file that could not be
// written whole is removed again.
#pragma once
#include "framework/core/XCore.Engine.Worker.h"
#include "sorvane/carving/XDR.Classes.h"
#include <vector>

class TStream;

// Writes the selected items of Files from Stream into TargetFolder
// (created when missing), stopping before the next file once the worker
// has ended or the application closes. Worker's progress counts an item
// once its file is on disk under its name or has failed (an unchecked one
// as it is passed), so the bar follows the files written, also while a
// batch takes its names. Unreadable sectors are written as zeros; the first
// file that could not be created or written leaves 45 in the calling
// thread's record when the restore ends. A device that goes away raises.
// How many chosen files a restore wrote and how many it could not, with
// the names of those it could not write and why (errno of the first), and
// how many were written under a name shortened to what the folder holds.
struct TXDRRestoreCounts {
    Integer Written = 0;
    Integer Failed = 0;
    Integer Shortened = 0;
    std::vector<String> NotWritten;
    int Reason = 0;
    // The end of the furthest source byte a file read for writing wanted:
    // past a source's readable end its bytes are written as zeros.
    Int64 Reached = 0;
};
void RestoreFiles(const String& TargetFolder, TXDRFileCollection* Files, TStream* Stream, IXWorker* Worker,
    TXDRRestoreCounts* Counts = nullptr);

// The file name an item is restored under: its name with "/" and NUL
// replaced by "_"; an empty name, "." and ".." become the item's number
// (six digits, from Index + 1) followed by its extension. (The name it
// takes on disk may still differ: see TXDRNewFiles::Place.)
String RestoreNameOf(const TXDRFileItem* Item, Integer Index);

// Makes Folder with its parents when missing: 0 once it is a folder, else
// the errno of why it cannot be one (ENOTDIR for a file in its place).
int MakeFolder(const String& Folder);
