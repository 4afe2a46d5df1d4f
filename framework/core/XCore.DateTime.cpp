/*
 * Implements the date records, the dd.mm.yyyy and ISO readers and writers, the checked encoders
 * and the recurring-day calculations. Helpers in the unnamed namespace cut off time parts, split
 * texts, check part ranges before narrowing to Word and format two-digit fields. The readers
 * answer 0 for text they cannot read rather than raising. ISOToDateTime builds on ISODateToDate
 * and ISOTimeToTime, and StrToDateAny chooses between it and TextToDate.
 */
#include "framework/core/XCore.DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StrUtils.h"
#include "framework/core/XCore.App.h"
#include <cmath>
#include <vector>

namespace {

TDateTime DayOf(TDateTime Value)
{
    // std::trunc cuts toward zero, so the day of a negative serial is the one nearer zero.
    return std::trunc(Value);
}

std::vector<StringView> SplitAt(StringView Text, Char Delimiter)
{
    std::vector<StringView> Parts;
    size_t Start = 0;
    for (;;) {
        size_t At = Text.find(Delimiter, Start);
        // A missing delimiter takes the whole rest, so "a..b" yields three parts with an empty
        // middle, and a trailing delimiter adds an empty last part.
        Parts.push_back(Text.substr(Start, At == StringView::npos ? StringView::npos : At - Start));
        if (At == StringView::npos)
            return Parts;
        Start = At + 1;
    }
}

Integer NumberOrZero(StringView Text)
{
    // Empty or non-numeric parts become 0, which TryDate then refuses as a year, month or day.
    return StrToIntDef(Text, 0);
}

// The parts are checked before they narrow to Word, so 65537 cannot pass
// as January.
bool TryDate(Integer Year, Integer Month, Integer Day, TDateTime& Value)
{
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > 31)
        return false;
    // TryEncodeDate still rejects days the month lacks, such as 31 in month 4.
    return TryEncodeDate(Word(Year), Word(Month), Word(Day), Value);
}

bool TryTime(Integer Hour, Integer Minute, Integer Second, Integer MSec, TDateTime& Value)
{
    if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 || MSec < 0 || MSec > 999)
        return false;
    return TryEncodeTime(Word(Hour), Word(Minute), Word(Second), Word(MSec), Value);
}

String TwoDigits(Word Value)
{
    // %.2d pads to at least two digits: 5 gives "05", while 123 stays "123".
    return Format(u"%.2d", { Integer(Value) });
}

TDateTime FirstOfMonth(TDateTime Date, Word& Year, Word& Month)
{
    Word Day;
    DecodeDate(Date, Year, Month, Day);
    // Year and Month are handed back so callers can ask for the month's length without decoding
    // again.
    return EncodeDate(Year, Month, 1);
}

bool ValidDate(TDateTime Date)
{
    // Keeps the recurring-day routines from decoding serials outside the supported range.
    return Date >= MinDateTime && Date <= MaxDateTime;
}

}

// ---- records ----

TXDateRec TXDateRec::Create(TDateTime DateTime)
{
    return { DayOf(DateTime) };
}

TXDateRec TXDateRec::FromText(StringView Text)
{
    return { TextToDate(Text) };
}

String TXDateRec::ToText() const
{
    return DateToText(Value);
}

Integer TXDateRec::Compare(const TXDateRec& Other) const
{
    // Both sides lose their time first, so morning and evening of one day compare equal.
    const TDateTime A = DayOf(Value), B = DayOf(Other.Value);
    return A < B ? -1 : (A > B ? 1 : 0);
}

String TXDateRec::ToISOText() const
{
    Word Y, M, D;
    DecodeDate(Value, Y, M, D);
    // The year is not padded, so year 999, month 1, day 2 gives "999-01-02".
    return IntToStr(Integer(Y)) + u"-" + TwoDigits(M) + u"-" + TwoDigits(D);
}

String TXDateTimeRec::ToISOText() const
{
    Word Y, M, D, H, N, S, Ms;
    DecodeDateTime(Value, Y, M, D, H, N, S, Ms);
    return IntToStr(Integer(Y)) + u"-" + TwoDigits(M) + u"-" + TwoDigits(D) + u"T" + TwoDigits(H) + u":" +
        TwoDigits(N) + u":" + TwoDigits(S);
}

void TXDateRangeRec::Clear()
{
    From.Value = 0;
    To.Value = 0;
}

bool TXDateRangeRec::Contains(TDateTime D) const
{
    const TDateTime Day = DayOf(D);
    return DayOf(From.Value) <= Day && Day <= DayOf(To.Value);
}

bool TXDateRangeRec::ContainsOpen(TDateTime D) const
{
    // An end is open exactly when its Value is 0.
    const bool HasFrom = From.Value != 0, HasTo = To.Value != 0;
    const TDateTime Day = DayOf(D);
    if (HasFrom && HasTo)
        return Contains(D);
    if (HasTo)
        return Day <= DayOf(To.Value);
    if (HasFrom)
        return DayOf(From.Value) <= Day;
    return true;
}

TDateTime TXDateTimeParts::ToDateTime() const
{
    return EncodeDate(Year, Month, Day) + EncodeTime(Hour, Minute, Second, MilliSecond);
}

// ---- texts ----

String DateToText(TDateTime DateTime)
{
    // 0 means no date, so nothing is written for it.
    if (DateTime == 0)
        return {};
    Word Y, M, D;
    DecodeDate(DateTime, Y, M, D);
    // Day and month are padded, the year is not: day 5, month 3, year 999 gives "05.03.999".
    return TwoDigits(D) + u"." + TwoDigits(M) + u"." + IntToStr(Integer(Y));
}

TDateTime TextToDate(StringView Text)
{
    if (Text.empty())
        return 0;
    // Parts after the third are ignored, so "05.03.2018.x" reads like "05.03.2018".
    auto Parts = SplitAt(Text, u'.');
    if (Parts.size() < 3)
        return 0;
    TDateTime Value;
    return TryDate(NumberOrZero(Parts[2]), NumberOrZero(Parts[1]), NumberOrZero(Parts[0]), Value) ? Value : 0;
}

TDateTime ISODateToDate(StringView Text)
{
    Integer Y, M, D;
    if (Text.find(u'-') != StringView::npos) {
        auto Parts = SplitAt(Text, u'-');
        if (Parts.size() < 3)
            return 0;
        Y = NumberOrZero(Parts[0]);
        M = NumberOrZero(Parts[1]);
        D = NumberOrZero(Parts[2]);
    } else {
        // Fewer than five characters cannot hold a year plus four digits of month and day.
        if (Text.size() < 5)
            return 0;
        const size_t L = Text.size();
        // Without dashes the last four characters are month and day and everything before them is
        // the year: "20180305" gives 2018, 3, 5.
        Y = NumberOrZero(Text.substr(0, L - 4));
        M = NumberOrZero(Text.substr(L - 4, 2));
        D = NumberOrZero(Text.substr(L - 2, 2));
    }
    TDateTime Value;
    return TryDate(Y, M, D, Value) ? Value : 0;
}

TDateTime ISOTimeToTime(StringView Text)
{
    // Each stop cuts the text at its first occurrence, and a missing stop leaves it whole because
    // substr takes npos as the rest: "10:30:00+01:00" becomes "10:30:00".
    for (Char Stop : { u'Z', u'+', u'-' })
        Text = Text.substr(0, Text.find(Stop));
    String Digits;
    for (Char C : Text)
        if (C != u':')
            Digits += C;
    // With the colons dropped, the digits are read in pairs and a missing pair counts as 0, so
    // "10:30" gives 10:30:00; anything after the sixth character is never read.
    auto Piece = [&](size_t At) { return At < Digits.size() ? NumberOrZero(StringView(Digits).substr(At, 2)) : 0; };
    TDateTime Value;
    // Milliseconds are always 0 here.
    return TryTime(Piece(0), Piece(2), Piece(4), 0, Value) ? Value : 0;
}

TDateTime ISOToDateTime(StringView Text)
{
    if (Text.empty())
        return 0;
    // Without a T, substr(0, npos) passes the whole text on as the date.
    const size_t T = Text.find(u'T');
    const TDateTime Date = ISODateToDate(Text.substr(0, T));
    // A time alone would read as a moment of 30 December 1899.
    if (Date == 0)
        return 0;
    // An invalid time part adds 0, so the date alone is answered.
    return T == StringView::npos ? Date : Date + ISOTimeToTime(Text.substr(T + 1));
}

TDateTime StrToDateAny(StringView Text)
{
    // A T sends dotted text to the ISO reader, where the dotted date part reads as year 0, so
    // "05.03.2018T10:00" answers 0.
    if (Text.find(u'.') != StringView::npos && Text.find(u'T') == StringView::npos)
        return TextToDate(Text);
    // DayOf drops any time the ISO reader added.
    return DayOf(ISOToDateTime(Text));
}

// ---- encoders ----

TDateTime EncodeDateDef(Integer Year, Integer Month, Integer Day, TDateTime Default)
{
    TDateTime Value;
    return TryDate(Year, Month, Day, Value) ? Value : Default;
}

TDateTime EncodeDateOrToday(Integer Year, Integer Month, Integer Day)
{
    TDateTime Value;
    return TryDate(Year, Month, Day, Value) ? Value : AppDate();
}

TDateTime EncodeTimeDef(Integer Hour, Integer Minute, Integer Second, TDateTime Default, Integer MSec)
{
    TDateTime Value;
    return TryTime(Hour, Minute, Second, MSec, Value) ? Value : Default;
}

// ---- recurring days ----

TDateTime DateOfWeekday(Integer Weekday, TDateTime Date)
{
    if (Weekday < 1 || Weekday > 7 || !ValidDate(Date))
        return 0;
    const TDateTime Day = DayOf(Date);
    // The week runs Monday to Sunday around Date: for a Wednesday and Weekday 5 this goes back two
    // days to Monday and on four to Friday, possibly in a neighbouring month.
    return Day - (DayOfTheWeek(Day) - 1) + (Weekday - 1);
}

TDateTime DateOfMonthDay(Integer Day, TDateTime Date)
{
    // Day 0 counts neither from the start nor from the end of the month.
    if (Day == 0 || !ValidDate(Date))
        return 0;
    Word Y, M;
    const TDateTime First = FirstOfMonth(Date, Y, M);
    const Integer L = DaysInAMonth(Y, M);
    if (Day > 0)
        return Day <= L ? First + (Day - 1) : 0;
    // For Day < 0 the last day is First + L - 1 and each further step back takes one day off: in a
    // 31-day month -1 gives the 31st and -2 the 30th.
    return Day + L > 0 ? First + (L - 1) + Day + 1 : 0;
}

TDateTime DateOfNthWeekday(Integer N, Integer Weekday, TDateTime Date)
{
    if (N == 0 || Weekday < 1 || Weekday > 7 || !ValidDate(Date))
        return 0;
    // Beyond five weeks no month has the day; the bound also keeps the
    // arithmetic small.
    if (N > 5 || N < -5)
        return 0;
    Word Y, M;
    const TDateTime First = FirstOfMonth(Date, Y, M);
    const TDateTime Last = First + DaysInAMonth(Y, M) - 1;
    TDateTime Result;
    if (N > 0) {
        const Integer W = DayOfTheWeek(First);
        const TDateTime E = First + (Weekday - W);
        // E is Weekday in the week of the 1st; when that lies before the 1st, the first match is a
        // week later. With the 1st a Thursday (W 4) and Weekday 1, E is three days before it and N
        // 1 gives the 5th.
        Result = Weekday < W ? E + 7 * N : E + 7 * (N - 1);
    } else {
        const Integer W = DayOfTheWeek(Last);
        const TDateTime E = Last + (Weekday - W);
        // Mirrors the forward case from the last day: when E lies after it, the count starts a
        // week earlier. With the 31st a Wednesday (W 3) and Weekday 1, N -1 gives the 29th.
        Result = W < Weekday ? E + 7 * N : E + 7 * (N + 1);
    }
    // A fifth weekday the month does not have is no day of it.
    return Result >= First && Result <= Last ? Result : 0;
}

void ResolveRelativeMonthYear(const TXRelativeDateRule& Rule, Integer CurMonth, Integer CurYear, Integer& Year,
    Integer& Month)
{
    Month = CurMonth;
    Year = CurYear;
    const Integer Code = Rule.MonthCode;
    if (Code >= 1 && Code <= 12) {
        Month = Code;
        const Integer YC = Rule.YearCode;
        // Year codes 100 and -100 both mean this year, 101 and -99 both next year, and 201 the
        // year 201.
        if (YC > 200)
            Year = YC;
        else if (YC > 0)
            Year = CurYear + YC - 100;
        else if (YC < 0)
            Year = CurYear + YC + 100;
    } else if (Code >= 100) {
        const Integer Nm = Code - 100;
        Month = (CurMonth + Nm) % 12;
        if (Month == 0)
            Month = 12;
        // The month wraps modulo 12, with 0 read as December, and the year moves by the whole
        // years in CurMonth + n, one fewer when that sum is an exact multiple of 12. From month
        // 11, code 103 gives month 2 (T 14, one year on) and code 101 gives month 12 (T 12, Q 0,
        // same year).
        const Integer T = Nm + CurMonth;
        Integer Q = T / 12;
        if (T % 12 == 0 && Q > 0)
            --Q;
        if (Q > 0)
            Year = CurYear + Q;
    } else if (Code <= -100) {
        const Integer Nm = -Code - 100;
        // The month goes back n mod 12 and wraps, and the year changes only when n reaches the
        // current month. From month 3, code -103 gives month 12 of last year ((3 - 3 + 12) / 12 is
        // 1), and code -102 gives month 1 of this year.
        Month = CurMonth - Nm % 12;
        if (Month <= 0)
            Month += 12;
        if (Nm >= CurMonth)
            Year = CurYear - (Nm - CurMonth + 12) / 12;
    }
}
