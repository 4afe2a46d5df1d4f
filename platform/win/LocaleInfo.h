// What the user's locale says of the calendar (the day a week starts on)
// and of units (LC_MEASUREMENT).
//
// The C library's time locale answers unless the program, which may know
// the user's locale better, names its own source:
//
//     SetUserFirstDayOfWeekSource([] { return Table.FirstDayOfWeek; });
//     Integer Day = UserFirstDayOfWeek();     // 0 Monday .. 6 Sunday
#pragma once
#include "platform/rtl/Types.h"

// 0 Monday .. 6 Sunday.
Integer UserFirstDayOfWeek();
// Null gives the answer back to the C library, and so does an answer
// outside 0..6 (Monday when the C library has none either).
using TFirstDayOfWeekSource = Integer (*)();
void SetUserFirstDayOfWeekSource(TFirstDayOfWeekSource Source);
// The first day of the week of a time locale name ("de_DE.UTF-8"); -1 when
// the C library does not know the locale.
Integer LocaleFirstDayOfWeek(const char* LocaleName);

// The measurement system of a locale (empty name: the user's, from the
// environment), as the locale data answers LOCALE_IMEASURE: 0 metric,
// 1 U.S. An unknown locale answers 0.
Integer LocaleMeasurement(const char* LocaleName = "");
