// Global atoms: one 16-bit id per name for the whole process, counted.
// A name is compared without regard to case; ids come from 0xC000 up, so
// they never meet a message or a small integer id. Every add of a name
// needs its own delete; the last one frees the id for another name.
//
//     const ATOM Id = GlobalAddAtomW(u"Lumenova Ctrl+Alt+N Hot Key");
//     RegisterHotKey(Wnd, Id, MOD_CONTROL | MOD_ALT, 'N');
//     ...
//     GlobalDeleteAtom(Id);
//
// Windows shares them between programs; here nothing outside the process
// sees them (the hot keys that use them are the process's own).
#pragma once
#include "platform/rtl/Types.h"
#include "platform/win/WinApi.h"

// The first id handed out.
constexpr ATOM MinGlobalAtom = 0xC000;
// The longest name an atom takes.
constexpr size_t MaxAtomNameLength = 255;

// The name's atom, its count raised by one; 0 for an empty name, one
// longer than MaxAtomNameLength, or when every id is taken.
ATOM GlobalAddAtomW(StringView Name);
// One reference fewer; the last frees the atom. 0 when done, Atom itself
// when it names no atom.
ATOM GlobalDeleteAtom(ATOM Atom);
// The name's atom without counting; 0 when there is none.
ATOM GlobalFindAtomW(StringView Name);
// The name as first added; empty for no atom.
String GlobalGetAtomNameW(ATOM Atom);
