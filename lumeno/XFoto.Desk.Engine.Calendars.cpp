// The calendar windows of the desktop: the journal of a day, the quick
// note and the holidays.
#include "lumeno/XFoto.Desk.Engine.h"
#include "rtl/DateTime.h"

namespace {

// "YYYYMMDD" of a real day; anything else (the text comes from stored
// pages) is no date.
bool JournalDate(const String& Text, TDateTime& Date)
{
    if (Text.size() != 8)
        return false;
    Integer Parts[3] = { 0, 0, 0 };
    const size_t Widths[3] = { 4, 2, 2 };
    size_t At = 0;
    for (size_t P = 0; P < 3; ++P)
        for (size_t I = 0; I < Widths[P]; ++I, ++At) {
            const Char C = Text[At];
            if (C < u'0' || C > u'9')
                return false;
            Parts[P] = Parts[P] * 10 + Integer(C - u'0');
        }
    return Parts[0] > 0 && TryEncodeDate(Word(Parts[0]), Word(Parts[1]), Word(Parts[2]), Date);
}

}

void TXFotoDeskEngine::ShowJournal(const String& DateText)
{
    TDateTime Day = 0;
    if (!JournalDate(DateText, Day))
        return;
}

void TXFotoDeskEngine::ShowQuickNote()
{ }

void TXFotoDeskEngine::ShowHolidays()
{ }
