/*
 * Checks the date and time routines against a table of known day serials. The whole part of a
 * serial counts days from 1899-12-30, and the fraction is the time of day. For negative serials
 * the fraction still counts forward from midnight, so -1.25 is 1899-12-29 06:00. Further tests
 * cover refused fields, out-of-range values, leap years, weekday numbering, month and hour
 * arithmetic across zero, and the replaceable clock behind Now, Date and Time. The clock test
 * restores the default hook at its end so later tests read the real clock.
 */
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

struct TDateCase {
    Word Y, M, D, H, N, S, Ms;
    // Expected serial for the fields above; Ms is zero in every row.
    TDateTime Value;
};

// Known serial numbers of the class library's calendar, including dates
// before 1899-12-30 where the fraction still counts forward.
const TDateCase DateCases[] = {
    { 1899, 12, 30, 0, 0, 0, 0, 0.0 },
    { 1899, 12, 30, 6, 0, 0, 0, 0.25 },
    { 1899, 12, 29, 6, 0, 0, 0, -1.25 },
    { 1899, 12, 29, 18, 0, 0, 0, -1.75 },
    { 1900, 1, 1, 12, 0, 0, 0, 2.5 },
    { 1970, 1, 1, 0, 0, 0, 0, 25569.0 },
    { 2000, 2, 29, 0, 0, 0, 0, 36585.0 },
    { 2024, 2, 29, 18, 0, 0, 0, 45351.75 },
    { 1, 1, 1, 0, 0, 0, 0, -693593.0 },
    { 9999, 12, 31, 0, 0, 0, 0, 2958465.0 },
    { 1800, 1, 1, 0, 0, 0, 0, -36522.0 },
};

}

TEST(DateTime, EncodeAndDecodeKnownDates)
{
    for (const auto& C : DateCases) {
        // Labels any failure with the row's date and hour, since all rows run inside one test.
        SCOPED_TRACE(testing::Message() << C.Y << "-" << C.M << "-" << C.D << " " << C.H);
        EXPECT_DOUBLE_EQ(EncodeDateTime(C.Y, C.M, C.D, C.H, C.N, C.S, C.Ms), C.Value);
        Word Y, M, D, H, N, S, Ms;
        // Decodes the table's serial rather than the encoded result, so a decode error is not
        // masked by a matching encode error. For example, -1.75 must give day -1 (1899-12-29) at
        // 18:00.
        DecodeDateTime(C.Value, Y, M, D, H, N, S, Ms);
        EXPECT_EQ(Y, C.Y);
        EXPECT_EQ(M, C.M);
        EXPECT_EQ(D, C.D);
        EXPECT_EQ(H, C.H);
        // Only the date, hour and minute are compared; seconds and milliseconds are zero in every
        // row.
        EXPECT_EQ(N, C.N);
    }
}

TEST(DateTime, MillisecondsSurviveARoundTrip)
{
    // Base only chooses the date: a negative value picks 1800-01-01 (serial -36522, before day
    // zero); otherwise 2024-02-29.
    for (TDateTime Base : { 45351.0, -36522.0 }) {
        // 23:59:59.999 leaves a fraction just under 1, so the decode must keep 999 ms instead of
        // carrying into the next second or day.
        TDateTime V = EncodeDateTime(Base < 0 ? 1800 : 2024, Base < 0 ? 1 : 2, Base < 0 ? 1 : 29, 23, 59, 59, 999);
        Word H, N, S, Ms;
        DecodeTime(V, H, N, S, Ms);
        EXPECT_EQ(H, 23);
        EXPECT_EQ(N, 59);
        EXPECT_EQ(S, 59);
        EXPECT_EQ(Ms, 999);
    }
}

TEST(DateTime, InvalidFieldsAreRefused)
{
    // Each row breaks one rule: Feb 29 in a non-leap year (2023, and 1900 as a century not
    // divisible by 400), month 13 or 0, year 0 or 10000 (the range is 1 to 9999), April 31, or day
    // 0.
    struct {
        Word Y, M, D;
    } BadDates[] = { { 2023, 2, 29 }, { 2024, 13, 1 }, { 2024, 0, 1 }, { 0, 1, 1 }, { 10000, 1, 1 }, { 2024, 4, 31 },
        { 2024, 1, 0 }, { 1900, 2, 29 } };
    for (auto B : BadDates) {
        // Preset to -99 so the test can see that a refused date leaves the output untouched.
        TDateTime V = -99;
        EXPECT_FALSE(TryEncodeDate(B.Y, B.M, B.D, V));
        EXPECT_EQ(V, -99);
        EXPECT_THROW(EncodeDate(B.Y, B.M, B.D), EConvertError);
    }
    struct {
        Word H, N, S, Ms;
    } BadTimes[] = { { 24, 0, 0, 0 }, { 0, 60, 0, 0 }, { 0, 0, 60, 0 }, { 0, 0, 0, 1000 } };
    for (auto B : BadTimes)
        EXPECT_THROW(EncodeTime(B.H, B.N, B.S, B.Ms), EConvertError);
}

TEST(DateTime, OutOfRangeValuesDecodeToZerosAndArithmeticRaises)
{
    // Every one of these lies outside the serials of 0001-01-01 (-693593) and 9999-12-31
    // (2958465).
    for (TDateTime Bad :
        { std::numeric_limits<double>::quiet_NaN(), 1e300, -1e9, std::numeric_limits<double>::infinity() }) {
        // Started at 1, so a sum of 0 shows that DecodeDate wrote zero into all three fields.
        Word Y = 1, M = 1, D = 1;
        DecodeDate(Bad, Y, M, D);
        EXPECT_EQ(Y + M + D, 0);
        EXPECT_THROW(IncDay(Bad), EConvertError);
        EXPECT_THROW(MinutesBetween(Bad, 0), EConvertError);
    }
    // Each call steps just past an end of the range: one day after 9999-12-31, one month before
    // 0001-01-01, or a millisecond count that overflows.
    EXPECT_THROW(IncDay(EncodeDate(9999, 12, 31)), EConvertError);
    EXPECT_THROW(IncMonth(EncodeDate(1, 1, 1), -1), EConvertError);
    EXPECT_THROW(IncMilliSecond(0, INT64_MAX), EConvertError);
}

TEST(DateTime, CalendarRules)
{
    struct {
        Word Year;
        bool Leap;
    } Leaps[] = { { 1900, false }, { 2000, true }, { 2023, false }, { 2024, true } };
    // 1900 is divisible by 100 but not by 400, so it is not a leap year; 2000 is divisible by 400,
    // so it is.
    for (auto L : Leaps)
        EXPECT_EQ(IsLeapYear(L.Year), L.Leap) << L.Year;
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DaysInAMonth(2023, 2), 28);
    EXPECT_EQ(DaysInAMonth(2023, 4), 30);
    // An invalid month gives 0 rather than raising.
    EXPECT_EQ(DaysInAMonth(2023, 13), 0);

    // 2024-03-10 was a Sunday; 1899-12-29 a Friday.
    struct {
        TDateTime Value;
        // Dow counts Sunday as 1 through Saturday as 7. Iso counts Monday as 1 through Sunday as
        // 7. The -1.75 row is Friday 18:00, so the weekday must come from day -1 and not from
        // rounding the serial down to -2.
        Word Dow, Iso;
    } Days[] = {
        { EncodeDate(2024, 3, 10), 1, 7 },
        { EncodeDate(2024, 3, 11), 2, 1 },
        { EncodeDate(1899, 12, 30), 7, 6 },
        { -1.75, 6, 5 },
        { EncodeDateTime(2024, 3, 9, 23, 0, 0, 0), 7, 6 },
    };
    for (auto C : Days) {
        EXPECT_EQ(DayOfWeek(C.Value), C.Dow) << C.Value;
        EXPECT_EQ(DayOfTheWeek(C.Value), C.Iso) << C.Value;
    }
}

TEST(DateTime, ArithmeticAcrossZeroAndMonthEnds)
{
    struct {
        TDateTime From;
        Integer Months;
        Word Y, M, D;
    } Months[] = {
        { EncodeDate(2024, 1, 31), 1, 2024, 2, 29 },
        { EncodeDate(2023, 1, 31), 1, 2023, 2, 28 },
        { EncodeDate(2024, 3, 31), -1, 2024, 2, 29 },
        { EncodeDate(2024, 12, 15), 1, 2025, 1, 15 },
        { EncodeDate(2024, 1, 15), -13, 2022, 12, 15 },
        { EncodeDate(2024, 2, 29), 12, 2025, 2, 28 },
    };
    for (auto C : Months) {
        Word Y, M, D;
        DecodeDate(IncMonth(C.From, C.Months), Y, M, D);
        EXPECT_EQ(Y * 10000 + M * 100 + D, C.Y * 10000 + C.M * 100 + C.D);
    }
    // One hour back from 1899-12-30 01:00 is midnight; one more is the
    // previous evening, whose value is -1.958333 (date -1, time 23:00).
    TDateTime OneAm = EncodeTime(1, 0, 0, 0);
    EXPECT_DOUBLE_EQ(IncHour(OneAm, -1), 0.0);
    EXPECT_NEAR(IncHour(OneAm, -2), -1.0 - 23.0 / 24.0, 1e-9);
    EXPECT_NEAR(IncHour(-1.25, 24), 0.25, 1e-9);
    EXPECT_EQ(MinutesBetween(-1.75, 0.25), 12 * 60);
    EXPECT_EQ(HoursBetween(EncodeDate(2024, 1, 2), EncodeDate(2024, 1, 1)), 24);
    EXPECT_EQ(SecondsBetween(EncodeTime(0, 0, 59, 999), 0), 59);
    EXPECT_DOUBLE_EQ(DateOf(-1.25), -1.0);
    EXPECT_DOUBLE_EQ(TimeOf(-1.25), 0.25);
    EXPECT_DOUBLE_EQ(IncDay(EncodeDate(2024, 2, 28), 2), EncodeDate(2024, 3, 1));
}

TEST(DateTime, NowGoesThroughTheHook)
{
    SetNowFunction([] { return EncodeDateTime(2024, 5, 6, 7, 8, 9, 0); });
    EXPECT_DOUBLE_EQ(Date(), EncodeDate(2024, 5, 6));
    EXPECT_NEAR(Time(), EncodeTime(7, 8, 9, 0), 1e-9);
    SetNowFunction(nullptr);
    Word Y, M, D;
    DecodeDate(Now(), Y, M, D);
    EXPECT_GE(Y, 2000);
}
