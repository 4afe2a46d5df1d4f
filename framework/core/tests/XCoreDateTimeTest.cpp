/*
 * Checks the date helpers: writing dates as day-first and ISO text, reading such texts back,
 * comparing dates and ranges at whole-day precision, encoding with fallbacks, and finding
 * recurring days in a month. Readers answer 0 when a text does not parse, so the tables list 0 as
 * the expected failure. D builds the date-only values that the tables compare against.
 */
#include "platform/rtl/Exceptions.h"
#include "platform/win/Time.h"
#include "framework/core/XCore.DateTime.h"
#include <gtest/gtest.h>

namespace {
TDateTime D(Word Y, Word M, Word Day)
{
    return EncodeDate(Y, M, Day);
}
}

TEST(DateTexts, WritesDayFirstAndIsoForms)
{
    EXPECT_EQ(DateToText(D(2018, 3, 5)), u"05.03.2018");
    // The time of day is dropped from the text, and a zero date is written as empty.
    EXPECT_EQ(DateToText(D(2018, 3, 5) + 0.75), u"05.03.2018");
    EXPECT_EQ(DateToText(0), u"");
    // The ISO year is written without padding to four digits.
    EXPECT_EQ(TXDateRec::Create(EncodeDateTime(987, 1, 9, 12, 0, 0, 0)).ToISOText(), u"987-01-09");
    EXPECT_EQ(TXDateRec::Create(D(2018, 12, 31)).ToText(), u"31.12.2018");
}

TEST(DateTexts, ReadersAnswerTheDateOrZero)
{
    struct TCase {
        const char16_t* Text;
        TDateTime (*Reader)(StringView);
        TDateTime Expected;
    };
    // TextToDate reads day.month.year and needs all three parts. ISODateToDate accepts both the
    // dashed and the compact form, but not a partial date.
    const TCase Cases[] = {
        { u"1.1.2018", &TextToDate, D(2018, 1, 1) },
        { u"31.12.2018", &TextToDate, D(2018, 12, 31) },
        { u"31.2.2018", &TextToDate, 0 },
        { u"", &TextToDate, 0 },
        { u"1.1", &TextToDate, 0 },
        { u"a.b.c", &TextToDate, 0 },
        { u"1.1.65537", &TextToDate, 0 }, // must not wrap into year 1
        { u"1.65537.2018", &TextToDate, 0 },
        { u"2018-05-12", &ISODateToDate, D(2018, 5, 12) },
        { u"20180512", &ISODateToDate, D(2018, 5, 12) },
        { u"2018-13-01", &ISODateToDate, 0 },
        { u"0512", &ISODateToDate, 0 },
        { u"2018-05", &ISODateToDate, 0 },
        { u"2018-05-12T10:20:30Z", &ISOToDateTime, D(2018, 5, 12) + EncodeTime(10, 20, 30, 0) },
        { u"2018-05-12T10:20:30.75+02:00", &ISOToDateTime, D(2018, 5, 12) + EncodeTime(10, 20, 30, 0) },
        { u"20180512T102030", &ISOToDateTime, D(2018, 5, 12) + EncodeTime(10, 20, 30, 0) },
        { u"2018-05-12", &ISOToDateTime, D(2018, 5, 12) },
        { u"2018-05-12T25:00:00", &ISOToDateTime, D(2018, 5, 12) },
        { u"garbageT10:00:00", &ISOToDateTime, 0 }, // a time alone is no date
        { u"", &ISOToDateTime, 0 },
        { u"10:20:30", &ISOTimeToTime, EncodeTime(10, 20, 30, 0) },
        { u"1020", &ISOTimeToTime, EncodeTime(10, 20, 0, 0) },
        { u"10:61:00", &ISOTimeToTime, 0 },
        { u"12.05.2018", &StrToDateAny, D(2018, 5, 12) },
        { u"2018-05-12T23:59:00", &StrToDateAny, D(2018, 5, 12) },
        { u"2018-05-12T23:59:00.5", &StrToDateAny, D(2018, 5, 12) },
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(C.Reader(C.Text), C.Expected) << StringToUTF8(C.Text);
}

TEST(DateRecords, CompareAndRangesAtDayPrecision)
{
    const TXDateRec Morning = TXDateRec::Create(D(2020, 2, 2) + 0.1);
    const TXDateRec Evening { D(2020, 2, 2) + 0.9 };
    // Comparisons look at the day only, so 0.1 and 0.9 of the same day are equal.
    EXPECT_TRUE(Morning.IsSame(Evening));
    EXPECT_EQ(Morning.Compare({ D(2020, 2, 3) }), -1);
    EXPECT_EQ(Morning.Compare({ D(2020, 2, 1) }), 1);
    EXPECT_TRUE(Morning.IsDifferent({ D(2020, 2, 1) }));

    struct TCase {
        TDateTime From, To, Day;
        bool Contains, ContainsOpen;
    };
    // For ContainsOpen, a zero bound means no bound. Contains takes the bounds as they are: a zero
    // From is below any real date, but a zero To admits nothing later. To covers its whole day, so
    // 31 January plus 0.99 is inside.
    const TCase Cases[] = {
        { 0, 0, D(2020, 6, 1), false, true },
        { D(2020, 1, 1), D(2020, 1, 31), D(2020, 1, 31) + 0.99, true, true },
        { D(2020, 1, 1), D(2020, 1, 31), D(2020, 2, 1), false, false },
        { D(2020, 1, 1), 0, D(2030, 1, 1), false, true },
        { D(2020, 1, 1), 0, D(2019, 12, 31), false, false },
        { 0, D(2020, 1, 1), D(1990, 1, 1), true, true },
        { 0, D(2020, 1, 1), D(2020, 1, 2), false, false },
    };
    for (const TCase& C : Cases) {
        TXDateRangeRec R { { C.From }, { C.To } };
        EXPECT_EQ(R.Contains(C.Day), C.Contains) << C.From << " " << C.To << " " << C.Day;
        EXPECT_EQ(R.ContainsOpen(C.Day), C.ContainsOpen) << C.From << " " << C.To << " " << C.Day;
    }
}

TEST(DateRecords, PartsAndSafeEncoders)
{
    // The fields are year, month and day, a fourth field left at 0, then hour, minute, second and
    // millisecond.
    TXDateTimeParts P { 2021, 7, 4, 0, 13, 45, 30, 500 };
    EXPECT_EQ(P.ToDateTime(), EncodeDateTime(2021, 7, 4, 13, 45, 30, 500));
    // 13 * 60 + 45 = 825 minutes, and 825 * 60 + 30 gives 49530 seconds.
    EXPECT_EQ(P.MinuteOfDay(), 13 * 60 + 45);
    EXPECT_EQ(P.SecondOfDay(), 13 * 3600 + 45 * 60 + 30);
    P.Month = 13;
    EXPECT_THROW(P.ToDateTime(), EConvertError);

    // 2019 has no 29 February, so the default -1 comes back; 2020 has one.
    EXPECT_EQ(EncodeDateDef(2019, 2, 29, -1), -1);
    EXPECT_EQ(EncodeDateDef(2020, 2, 29, -1), D(2020, 2, 29));
    // Hour 24 is out of range; the optional fifth argument carries the milliseconds.
    EXPECT_EQ(EncodeTimeDef(24, 0, 0, -1), -1);
    EXPECT_EQ(EncodeTimeDef(23, 59, 59, -1, 999), EncodeTime(23, 59, 59, 999));

    TManualClock Clock(EncodeDateTime(2022, 8, 15, 9, 30, 0, 0));
    // With Clock at 15 August 2022 09:30, the impossible 30 February falls back to that day, with
    // the time dropped.
    EXPECT_EQ(EncodeDateOrToday(2022, 2, 30), D(2022, 8, 15));
    EXPECT_EQ(EncodeDateOrToday(2022, 2, 3), D(2022, 2, 3));
}

TEST(RecurringDays, DayOfTheMonthCountedFromEitherEnd)
{
    struct TCase {
        Integer Day;
        TDateTime Month, Expected;
    };
    // Negative days count back from the month's end, but only as far as the second day. In
    // February 2019, which has 28 days, -1 is the 28th and -27 the 2nd, while -28, 0 and 30 all
    // give 0. The time of the passed date is ignored.
    const TCase Cases[] = {
        { -1, D(2019, 2, 13), D(2019, 2, 28) },
        { -1, D(2020, 2, 13), D(2020, 2, 29) },
        { -27, D(2019, 2, 1), D(2019, 2, 2) }, // -(L - 1) is the second day
        { -28, D(2019, 2, 1), 0 },
        { 0, D(2019, 2, 1), 0 },
        { 28, D(2019, 2, 1), D(2019, 2, 28) },
        { 30, D(2019, 2, 1), 0 },
        { 1, D(2019, 3, 31) + 0.5, D(2019, 3, 1) },
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(DateOfMonthDay(C.Day, C.Month), C.Expected) << C.Day << " in " << C.Month;
}

TEST(RecurringDays, NthWeekdayOfTheMonth)
{
    struct TCase {
        Integer N, Weekday;
        TDateTime Month, Expected;
    };
    // Weekdays run from 1 for Monday to 7 for Sunday, and a negative N counts from the month's
    // end. An Nth weekday the month lacks, an N of 0, or a weekday outside 1..7 gives 0.
    const TCase Cases[] = {
        { 1, 1, D(2018, 5, 20), D(2018, 5, 7) }, // 1 May 2018 was a Tuesday
        { 1, 2, D(2018, 5, 20), D(2018, 5, 1) },
        { 2, 7, D(2018, 5, 20), D(2018, 5, 13) },
        { -1, 1, D(2018, 5, 20), D(2018, 5, 28) },
        { -1, 4, D(2018, 5, 20), D(2018, 5, 31) }, // the last day is a Thursday
        { -2, 5, D(2018, 5, 20), D(2018, 5, 18) },
        { 5, 1, D(2018, 5, 20), 0 }, // May 2018 has four Mondays
        { 5, 4, D(2018, 5, 20), D(2018, 5, 31) },
        { -5, 1, D(2018, 5, 20), 0 },
        { 4, 7, D(2021, 2, 10), D(2021, 2, 28) },
        { 0, 1, D(2018, 5, 20), 0 },
        { 1, 8, D(2018, 5, 20), 0 },
        { 1, 0, D(2018, 5, 20), 0 },
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(DateOfNthWeekday(C.N, C.Weekday, C.Month), C.Expected) << C.N << "/" << C.Weekday;

    // Monday-based week of a Sunday.
    EXPECT_EQ(DateOfWeekday(1, D(2018, 5, 20) + 0.3), D(2018, 5, 14));
    EXPECT_EQ(DateOfWeekday(7, D(2018, 5, 14)), D(2018, 5, 20));
    EXPECT_EQ(DateOfWeekday(9, D(2018, 5, 14)), 0);
}

TEST(RecurringDays, RelativeMonthAndYearCodes)
{
    struct TCase {
        std::int16_t MonthCode, YearCode;
        Integer CurMonth, CurYear, Month, Year;
    };
    // Month codes 1 to 12 set the month, and 0 keeps the current one. 100 + n moves n months
    // forward and -(100 + n) moves n months back, carrying into the year: 113 from December 2018
    // gives January 2020, and -125 from January 2019 gives December 2016. Year codes shift years
    // the same way, so 200 adds 100, while 2030 is taken as the year itself.
    const TCase Cases[] = {
        { 0, 0, 7, 2018, 7, 2018 },
        { 5, 0, 7, 2018, 5, 2018 },
        { 5, 101, 7, 2018, 5, 2019 },
        { 5, 100, 7, 2018, 5, 2018 },
        { 5, -101, 7, 2018, 5, 2017 },
        { 5, 2030, 7, 2018, 5, 2030 },
        { 5, 200, 7, 2018, 5, 2118 },
        { 101, 0, 12, 2018, 1, 2019 },
        { 100, 0, 12, 2018, 12, 2018 },
        { 112, 0, 12, 2018, 12, 2019 },
        { 113, 0, 12, 2018, 1, 2020 },
        { 103, 0, 4, 2018, 7, 2018 },
        { -101, 0, 1, 2019, 12, 2018 },
        { -100, 0, 1, 2019, 1, 2019 },
        { -103, 0, 5, 2019, 2, 2019 },
        { -112, 0, 5, 2019, 5, 2018 },
        { -125, 0, 1, 2019, 12, 2016 },
        { 50, 7, 3, 2018, 3, 2018 }, // unused codes keep the date
        { -50, 7, 3, 2018, 3, 2018 },
    };
    for (const TCase& C : Cases) {
        // Starting both outputs at -1 makes an output the call never writes show up as a mismatch.
        Integer Year = -1, Month = -1;
        ResolveRelativeMonthYear({ C.MonthCode, C.YearCode }, C.CurMonth, C.CurYear, Year, Month);
        EXPECT_EQ(Month, C.Month) << C.MonthCode << "/" << C.YearCode;
        EXPECT_EQ(Year, C.Year) << C.MonthCode << "/" << C.YearCode;
    }
}
