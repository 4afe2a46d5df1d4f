// Dates and times in the patterns of the format settings.
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StrUtils.h"
#include <algorithm>

namespace {

// Pads with leading zeros up to Width and never shortens: Padded(5, 2) gives "05", while
// Padded(2024, 2) stays "2024".
String Padded(Integer Value, size_t Width)
{
    String Text = IntToStr(Value);
    if (Text.size() < Width)
        Text.insert(0, Width - Text.size(), u'0');
    return Text;
}

// Decides before any output whether "h" is a 12-hour clock, so an AMPM written after the hours
// still changes them. Quoted text is skipped; a quote ends only at the same character that opened
// it.
bool HoldsAmPm(const String& Pattern)
{
    bool Quoted = false;
    Char Quote = 0;
    for (size_t I = 0; I < Pattern.size(); ++I) {
        const Char C = Pattern[I];
        if (Quoted) {
            Quoted = C != Quote;
            continue;
        }
        if (C == u'\'' || C == u'"') {
            Quoted = true;
            Quote = C;
        } else if (Pattern.compare(I, 4, u"AMPM") == 0) {
            return true;
        }
    }
    return false;
}

}

String FormatDateTime(const String& Pattern, TDateTime Value)
{
    return FormatDateTime(Pattern, Value, FormatSettings);
}

// Walks the pattern once. Quoted text is copied without its quotes, and an unclosed quote runs to
// the end. AMPM becomes the settings' AM or PM string. Any other character is taken as a run of
// equal characters, and the run length chooses the form. For 2024-02-29 13:05, "dd/MM/yyyy hh:mm"
// gives "29/02/2024 13:05" with the '/' separator. Letters are case-sensitive: 'M' is the month
// and 'm' the minutes.
String FormatDateTime(const String& Pattern, TDateTime Value, const TFormatSettings& Settings)
{
    Word Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, S = 0, Ms = 0;
    DecodeDateTime(Value, Y, Mo, D, H, Mi, S, Ms);
    // Name tables are indexed from Sunday at 0, so DayOfWeek's 1..7 is shifted down; the modulo
    // keeps the index inside the tables.
    const size_t Weekday = size_t(DayOfWeek(Value) - 1); // Sunday first, as the names
    const bool Twelve = HoldsAmPm(Pattern);
    String Out;
    for (size_t I = 0; I < Pattern.size();) {
        const Char C = Pattern[I];
        // Either quote character starts a literal, and only the same character closes it.
        if (C == u'\'' || C == u'"') {
            const size_t End = Pattern.find(C, I + 1);
            Out += Pattern.substr(I + 1, (End == String::npos ? Pattern.size() : End) - I - 1);
            I = End == String::npos ? Pattern.size() : End + 1;
            continue;
        }
        if (Pattern.compare(I, 4, u"AMPM") == 0) {
            Out += H < 12 ? Settings.TimeAMString : Settings.TimePMString;
            I += 4;
            continue;
        }
        size_t Run = 1;
        while (I + Run < Pattern.size() && Pattern[I + Run] == C)
            ++Run;
        switch (C) {
        case u'd':
            Out += Run <= 2 ? Padded(D, Run)
                : Run == 3  ? Settings.ShortDayNames[Weekday % 7]
                            : Settings.LongDayNames[Weekday % 7];
            break;
        case u'M':
            Out += Run <= 2 ? Padded(Mo, Run)
                : Run == 3  ? Settings.ShortMonthNames[size_t(Mo - 1) % 12]
                            : Settings.LongMonthNames[size_t(Mo - 1) % 12];
            break;
        case u'y': Out += Run <= 2 ? Padded(Y % 100, 2) : Padded(Y, 4); break;
        // On a 12-hour clock, hour 0 shows as 12 and hour 13 as 1; without AMPM in the pattern,
        // 'h' shows 0..23.
        case u'h': Out += Padded(Twelve ? (H % 12 == 0 ? 12 : H % 12) : H, std::min<size_t>(Run, 2)); break;
        case u'H': Out += Padded(H, std::min<size_t>(Run, 2)); break;
        case u'm': Out += Padded(Mi, std::min<size_t>(Run, 2)); break;
        case u's': Out += Padded(S, std::min<size_t>(Run, 2)); break;
        // A settings separator of 0 falls back to the pattern's own character.
        case u'/': Out += String(Run, Settings.DateSeparator ? Settings.DateSeparator : u'/'); break;
        case u':': Out += String(Run, Settings.TimeSeparator ? Settings.TimeSeparator : u':'); break;
        // Any other character, including a letter such as 'A' not followed by "MPM", is copied as
        // it stands.
        default: Out += Pattern.substr(I, Run); break;
        }
        I += Run;
    }
    return Out;
}

String DateToStr(TDateTime Value)
{
    return FormatDateTime(FormatSettings.ShortDateFormat, Value);
}

String TimeToStr(TDateTime Value)
{
    return FormatDateTime(FormatSettings.LongTimeFormat, Value);
}

String DateTimeToStr(TDateTime Value)
{
    return DateToStr(Value) + u" " + TimeToStr(Value);
}
