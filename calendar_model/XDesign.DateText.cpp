/*
 * Expands a date format one run of equal characters at a time: runs of d, M and y become numbers
 * or locale names, runs of '/' become the locale's separator, and quoted text is copied as is. The
 * other helpers build yyyymmdd argument text and resolve relative month and year codes through a
 * rule.
 */
#include "calendar_model/XDesign.DateText.h"
#include "framework/core/XCore.DateTime.h"
#include "framework/core/XCore.Strings.h"
#include <algorithm>

String FormatDesignDate(const String& Format, TDateTime Date, const TXFormatSettings& Settings)
{
    Word Y = 0, M = 0, D = 0;
    DecodeDate(Date, Y, M, D);
    // DayOfTheWeek counts from 1, so Monday becomes index 0 of the day-name tables.
    const size_t Weekday = size_t(DayOfTheWeek(Date) - 1); // the names start at Monday
    String Out;
    for (size_t I = 0; I < Format.size();) {
        const Char Ch = Format[I];
        if (Ch == u'\'' || Ch == u'"') {
            // An unclosed quote takes the rest of the format as literal text, so 'abc with no
            // closing quote yields abc.
            const size_t End = Format.find(Ch, I + 1);
            Out += Format.substr(I + 1, (End == String::npos ? Format.size() : End) - I - 1);
            I = End == String::npos ? Format.size() : End + 1;
            continue;
        }
        size_t Run = 1;
        while (I + Run < Format.size() && Format[I + Run] == Ch)
            ++Run;
        // Setting bit 5 folds ASCII upper case to lower, so "MM" and "mm" both give the month;
        // runs longer than four, such as "ddddd", give the long name.
        const Char Lower = Ch | 0x20;
        if (Lower == u'd')
            Out += Run == 1 ? IntToStr(D)
                : Run == 2  ? xStr::ZeroPadInt(D, 2)
                : Run == 3  ? Settings.ShortDayNames[Weekday % 7]
                            : Settings.LongDayNames[Weekday % 7];
        else if (Lower == u'm')
            Out += Run == 1 ? IntToStr(M)
                : Run == 2  ? xStr::ZeroPadInt(M, 2)
                : Run == 3  ? Settings.ShortMonthNames[size_t(M - 1)]
                            : Settings.LongMonthNames[size_t(M - 1)];
        else if (Lower == u'y')
            Out += Run <= 2 ? xStr::ZeroPadInt(Y % 100, 2) : xStr::ZeroPadInt(Y, 4);
        else if (Ch == u'/')
            Out += String(Run, Settings.DateSeparator ? Settings.DateSeparator : u'/');
        else
            Out += Format.substr(I, Run);
        I += Run;
    }
    return Out;
}

String DesignDateArgs(Integer Year, Integer Month, Integer Day)
{
    // For example, 2024, 3, 5 gives 20240305.
    return xStr::ZeroPadInt(Year, 4) + xStr::ZeroPadInt(Month, 2) + xStr::ZeroPadInt(Day, 2);
}

void ResolveItemMonth(Integer MonthCode, Integer YearCode, Integer Month, Integer Year, Integer& DisplayYear,
    Integer& DisplayMonth)
{
    // The codes are clamped to the 16-bit range the rule holds, so 40000 becomes 32767 instead of
    // wrapping.
    const TXRelativeDateRule Rule { std::int16_t(std::clamp(MonthCode, -32768, 32767)),
        std::int16_t(std::clamp(YearCode, -32768, 32767)) };
    ResolveRelativeMonthYear(Rule, Month, Year, DisplayYear, DisplayMonth);
}
