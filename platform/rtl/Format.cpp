/*
 * Formats numbers with the settings' separators and parses them back. Format walks a format string
 * of %-specifiers and takes its arguments, in order or by index, from typed TVarRec records.
 * Floats go through FloatText: the double becomes a TDecimal digit record through exact decimal
 * conversion with halves rounded away from zero, and the digits are then laid out in general,
 * exponent, fixed, number or currency form. TryStrToFloat accepts only plain decimal syntax with
 * the settings' separator. The overloads without a settings argument read the global
 * FormatSettings, which InitFormatSettings resets and fills from the user's locale.
 */
#include "platform/rtl/Format.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Units.h"
#include <charconv>
#include <cmath>
#include <langinfo.h>
#include <locale.h>

// Shared by every overload that takes no settings argument; InitFormatSettings refills it.
TFormatSettings FormatSettings;

// The text is decoded from UTF-8; a null pointer gives an empty string.
TVarRec::TVarRec(const char* V)
    : VType(vtString)
    , VInt64(0)
    , VString(V ? UTF8ToString(V) : String())
{ }

namespace {

// Widths and zero padding beyond this are refused rather than allocated.
constexpr Int64 MaxPadding = 1 << 20;
// Caps precision and decimal places; a precision at this cap makes FloatText round on exact
// fixed-point text instead of on significant digits.
constexpr int MaxFloatDigits = 18;

[[noreturn]] void RaiseInvalidFormat(const String& Fmt)
{
    // The format text is put in as it stands; it is never formatted itself.
    String Msg = RtlText::InvalidFormat;
    size_t P = Msg.find(u"%s");
    Msg.replace(P, 2, Fmt);
    throw EConvertError(Msg);
}

// A decimal number as digits: 0.Digits x 10^Exponent; no leading zeros,
// empty for zero.
struct TDecimal {
    // ASCII digits with the point before the first: Digits "125" with Exponent 1 is 1.25, and with
    // Exponent 0 it is 0.125.
    std::string Digits;
    int Exponent = 0;
    bool Negative = false;
};

// Each dropped zero lowers the exponent by one, so the value is kept: "0125" with Exponent 1
// (0.125) becomes "125" with Exponent 0. An all-zero record becomes empty with Exponent 0.
void StripLeadingZeros(TDecimal& D)
{
    size_t Z = 0;
    while (Z < D.Digits.size() && D.Digits[Z] == '0')
        ++Z;
    D.Digits.erase(0, Z);
    D.Exponent -= int(Z);
    if (D.Digits.empty())
        D.Exponent = 0;
}

// Adds one unit in the last place of a digit text; true when it carried out
// of the first digit ("999" became "000").
bool IncrementDigits(std::string& Digits)
{
    // A '.' is stepped over, so fixed text such as "9.9" can be incremented in place and gives
    // "0.0" with a carry.
    for (size_t I = Digits.size(); I-- > 0;) {
        if (Digits[I] == '.')
            continue;
        if (Digits[I] != '9') {
            ++Digits[I];
            return false;
        }
        Digits[I] = '0';
    }
    return true;
}

// The buffer is sized for the longest text asked for here: 780 digits in scientific form, or a
// double's integer digits plus at most 19 places in fixed form.
std::string ToChars(double A, std::chars_format Form, int Precision)
{
    char Buf[1100];
    auto R = std::to_chars(Buf, Buf + sizeof Buf, A, Form, Precision);
    return std::string(Buf, R.ptr);
}

// |Value| rounded to Count significant digits, halves away from zero.
TDecimal RoundSignificant(double Value, int Count)
{
    TDecimal D;
    D.Negative = std::signbit(Value);
    double A = std::fabs(Value);
    if (A == 0)
        return D;
    // Drops the point and reads the exponent after 'e': "1.25e+02" gives Digits "125" and Exp 2.
    auto Split = [](const std::string& Sci, std::string& Digits, int& Exp) {
        size_t E = Sci.find('e');
        Digits.clear();
        for (size_t I = 0; I < E; ++I)
            if (Sci[I] != '.')
                Digits.push_back(Sci[I]);
        Exp = std::stoi(Sci.substr(E + 1));
    };
    int Exp;
    Split(ToChars(A, std::chars_format::scientific, Count - 1), D.Digits, Exp);
    // The conversion rounds an exact half to even; find such halves and
    // round them up instead.
    std::string Longer;
    int LongerExp;
    // One more digit than needed; a last digit of '5' means the value may lie exactly halfway.
    Split(ToChars(A, std::chars_format::scientific, Count), Longer, LongerExp);
    if (Longer.back() == '5') {
        std::string Exact;
        int ExactExp;
        // 780 places show any double exactly, so zeros from index Count+1 onward prove an exact
        // half. For 2.5 with Count 1, the first conversion gives "2" (half to even), while this
        // path turns "25" into "3".
        Split(ToChars(A, std::chars_format::scientific, 780), Exact, ExactExp);
        if (Exact.find_first_not_of('0', size_t(Count) + 1) == std::string::npos) {
            D.Digits = Longer.substr(0, size_t(Count));
            Exp = LongerExp;
            // A carry out of all nines: with Count 1, 9.5 becomes "0", and then "1" with the
            // exponent raised, giving 10.
            if (IncrementDigits(D.Digits)) {
                D.Digits.insert(D.Digits.begin(), '1');
                D.Digits.pop_back();
                ++Exp;
            }
        }
    }
    // Scientific d.ddd x 10^Exp is 0.dddd x 10^(Exp+1): 2.5e0 becomes Digits "25" with Exponent 1.
    D.Exponent = Exp + 1;
    return D;
}

void FromFixedText(const std::string& Text, TDecimal& D)
{
    size_t Dot = Text.find('.');
    D.Digits.clear();
    for (char C : Text)
        if (C != '.')
            D.Digits.push_back(C);
    // The count of characters before the point is the exponent, so "0.05" gives "005" with
    // Exponent 1, then "5" with Exponent -1 after stripping.
    D.Exponent = int(Dot == std::string::npos ? Text.size() : Dot);
    StripLeadingZeros(D);
}

// |Value| rounded to Decimals places after the point, halves away from zero.
TDecimal RoundFixed(double Value, int Decimals)
{
    TDecimal D;
    D.Negative = std::signbit(Value);
    double A = std::fabs(Value);
    std::string Text = ToChars(A, std::chars_format::fixed, Decimals);
    // An exact half needs at most one more place: A is then a multiple of
    // 2^-(Decimals+1), and the longer text shows it exactly.
    double Scaled = std::ldexp(A, Decimals + 1);
    // 0.125 with Decimals 2: Scaled is 1, an integer, and the longer text "0.125" ends in '5', so
    // "0.12" becomes "0.13" where the plain conversion gave "0.12".
    if (std::isfinite(Scaled) && std::floor(Scaled) == Scaled) {
        std::string Longer = ToChars(A, std::chars_format::fixed, Decimals + 1);
        if (Longer.back() == '5') {
            Longer.pop_back();
            // With no decimals the '.' goes too: "2.5" becomes "2." and then "2", which is
            // incremented to "3".
            if (Decimals == 0)
                Longer.pop_back(); // the '.'
            // A carry out of the first digit, as in "9" becoming "0", needs the leading '1': the
            // result is "10".
            if (IncrementDigits(Longer))
                Longer.insert(Longer.begin(), '1');
            Text = Longer;
        }
    }
    FromFixedText(Text, D);
    return D;
}

// Rounds a decimal record to Decimals places, halves up on its digits.
void RoundDecimalPlaces(TDecimal& D, int Decimals)
{
    // Keep is the count of digits before the cut. For "12345" with Exponent 1 (1.2345) and 2
    // places, Keep is 3 and the next digit '4' rounds down to 1.23.
    long Keep = long(D.Exponent) + Decimals;
    if (Keep >= long(D.Digits.size()))
        return;
    // The first digit lies more than one place past the cut, so the value rounds to zero.
    if (Keep < 0) {
        D.Digits.clear();
        D.Exponent = 0;
        return;
    }
    bool Up = D.Digits[size_t(Keep)] >= '5';
    D.Digits.resize(size_t(Keep));
    // With Keep 0 the string is empty, and IncrementDigits reports a carry at once: 0.06 to 1
    // place has Digits "6" with Exponent -1, which becomes "1" with Exponent 0, that is 0.1.
    if (Up && IncrementDigits(D.Digits)) {
        D.Digits.insert(D.Digits.begin(), '1');
        ++D.Exponent;
    }
    StripLeadingZeros(D);
}

String Ascii(const std::string& S)
{
    return String(S.begin(), S.end());
}

bool IsZero(const TDecimal& D)
{
    // True for an empty record too; used so that a value such as -0.001 shown with 2 places prints
    // without a minus.
    return D.Digits.find_first_not_of('0') == std::string::npos;
}

// Sign and then at least MinDigits digits: ExponentText(5, 3, true) gives "+005", and
// ExponentText(-12, 0, false) gives "-12".
String ExponentText(int Exp, int MinDigits, bool PlusSign)
{
    String Out;
    if (Exp < 0)
        Out.push_back(u'-');
    else if (PlusSign)
        Out.push_back(u'+');
    String Num = UIntToStr(UInt64(std::abs(Exp)));
    if (int(Num.size()) < MinDigits)
        Out.append(size_t(MinDigits) - Num.size(), u'0');
    return Out + Num;
}

// Integer part and Decimals fraction digits, with thousands separators
// when Thousands is not 0.
String FixedDigits(const TDecimal& D, int Decimals, Char DecimalSep, Char Thousands)
{
    // Positions before the first digit or after the last read as '0', so a record with few digits
    // can fill any width.
    auto Digit = [&](long I) { return I >= 0 && I < long(D.Digits.size()) ? Char(D.Digits[size_t(I)]) : u'0'; };
    String Int;
    // For a value below one the integer part is "0", and the fraction reads negative positions as
    // zeros: "5" with Exponent -1 and 2 places gives "0.05".
    if (D.Exponent <= 0 || D.Digits.empty()) {
        Int = u"0";
    } else {
        for (long I = 0; I < D.Exponent; ++I) {
            // A separator goes before each digit that starts a group of three counted from the
            // point: "1234567" with Exponent 7 gives "1,234,567".
            if (Thousands && I > 0 && (D.Exponent - I) % 3 == 0)
                Int.push_back(Thousands);
            Int.push_back(Digit(I));
        }
    }
    if (Decimals > 0) {
        Int.push_back(DecimalSep);
        for (long I = 0; I < Decimals; ++I)
            Int.push_back(Digit(long(D.Exponent) + I));
    }
    return Int;
}

String GeneralText(double Value, int Precision, int ExpDigits, const TFormatSettings& FS)
{
    TDecimal D = RoundSignificant(Value, Precision);
    // Trailing zeros are dropped, so the shortest text that keeps Precision digits is shown.
    while (!D.Digits.empty() && D.Digits.back() == '0')
        D.Digits.pop_back();
    if (D.Digits.empty())
        return u"0";
    String Out = D.Negative ? u"-" : u"";
    // Exponent form when the integer digits exceed the precision or the value is below 1E-5. With
    // Precision 3, 1234567 gives "1.23E6"; 0.00001 has Exponent -4 and stays "0.00001"; 0.000001
    // gives "1E-6".
    if (D.Exponent > Precision || D.Exponent < -4) {
        Out.push_back(Char(D.Digits[0]));
        if (D.Digits.size() > 1) {
            Out.push_back(FS.DecimalSeparator);
            Out += Ascii(D.Digits.substr(1));
        }
        Out.push_back(u'E');
        Out += ExponentText(D.Exponent - 1, ExpDigits, false);
        return Out;
    }
    // Places are the digits past the point: Digits "125" with Exponent 1 has 2, giving "1.25".
    int Decimals = std::max(0, int(D.Digits.size()) - D.Exponent);
    return Out + FixedDigits(D, Decimals, FS.DecimalSeparator, 0);
}

String ExponentForm(double Value, int Precision, int ExpDigits, const TFormatSettings& FS)
{
    TDecimal D = RoundSignificant(Value, Precision);
    // A negative zero has empty digits and gets no minus.
    String Out = D.Negative && !D.Digits.empty() ? u"-" : u"";
    int Exp = 0;
    // Zero shows Precision zeros and exponent 0, for example "0.00E+000" with Precision 3 and 3
    // exponent digits. Otherwise the record holds exactly Precision digits, so 1234.5 with
    // Precision 4 and ExpDigits 2 gives "1.235E+03".
    if (D.Digits.empty())
        D.Digits.assign(size_t(Precision), '0');
    else
        Exp = D.Exponent - 1;
    Out.push_back(Char(D.Digits[0]));
    if (Precision > 1) {
        Out.push_back(FS.DecimalSeparator);
        Out += Ascii(D.Digits.substr(1));
    }
    Out.push_back(u'E');
    return Out + ExponentText(Exp, ExpDigits, true);
}

String CurrencyForm(const String& Number, bool Negative, const TFormatSettings& FS)
{
    const String& C = FS.CurrencyString;
    if (!Negative) {
        switch (FS.CurrencyFormat) {
        case 1: return Number + C;
        case 2: return C + u" " + Number;
        case 3: return Number + u" " + C;
        default: return C + Number;
        }
    }
    switch (FS.NegCurrFormat) {
    case 1: return u"-" + C + Number;
    case 2: return C + u"-" + Number;
    case 3: return C + Number + u"-";
    case 4: return u"(" + Number + C + u")";
    case 5: return u"-" + Number + C;
    case 6: return Number + u"-" + C;
    case 7: return Number + C + u"-";
    case 8: return u"-" + Number + u" " + C;
    case 9: return u"-" + C + u" " + Number;
    case 10: return Number + u" " + C + u"-";
    case 11: return C + u" " + Number + u"-";
    case 12: return C + u" -" + Number;
    case 13: return Number + u"- " + C;
    case 14: return u"(" + C + u" " + Number + u")";
    case 15: return u"(" + Number + u" " + C + u")";
    default: return u"(" + C + Number + u")";
    }
}

String FloatText(double Value, TFloatFormat Fmt, int Precision, int Digits, const TFormatSettings& FS)
{
    // NaN and infinities are answered before any rounding.
    if (std::isnan(Value))
        return u"NAN";
    if (std::isinf(Value))
        return Value < 0 ? u"-INF" : u"INF";
    Precision = std::clamp(Precision, 1, MaxFloatDigits);
    switch (Fmt) {
    // For the general and exponent forms, Digits is the minimum count of exponent digits, 0..4.
    case ffGeneral: return GeneralText(Value, Precision, std::clamp(Digits, 0, 4), FS);
    case ffExponent: return ExponentForm(Value, Precision, std::clamp(Digits, 0, 4), FS);
    default: break;
    }
    Digits = std::clamp(Digits, 0, MaxFloatDigits);
    TDecimal D;
    // At the precision cap the value is rounded exactly to Digits places. Below it, the value is
    // first rounded to Precision significant digits and then to places. For 2.675, whose double
    // lies just below 2.675, Precision 15 and 2 places gives "2.68", while Precision 18 gives
    // "2.67".
    if (Precision >= MaxFloatDigits) {
        D = RoundFixed(Value, Digits);
    } else {
        D = RoundSignificant(Value, Precision);
        RoundDecimalPlaces(D, Digits);
    }
    // More integer digits than the precision carries: the general form.
    if (D.Exponent > Precision)
        return GeneralText(Value, std::min(Precision, 15), 0, FS);
    bool Negative = D.Negative && !IsZero(D);
    // ffFixed gets no grouping; the other forms that reach this point use ThousandSeparator.
    Char Thousands = Fmt == ffFixed ? Char(0) : FS.ThousandSeparator;
    String Number = FixedDigits(D, Digits, FS.DecimalSeparator, Thousands);
    if (Fmt == ffCurrency)
        return CurrencyForm(Number, Negative, FS);
    return Negative ? u"-" + Number : Number;
}

// Whether a plain decimal text ("123.45e-6") is below one in magnitude.
bool BelowOne(const std::string& Text)
{
    size_t E = Text.find('e');
    std::string Mantissa = Text.substr(0, E);
    long Exp = 0;
    if (E != std::string::npos) {
        // Saturates: the digits only tell which side of one the value is.
        size_t I = E + 1;
        bool Neg = I < Text.size() && Text[I] == '-';
        if (I < Text.size() && (Text[I] == '-' || Text[I] == '+'))
            ++I;
        for (; I < Text.size(); ++I)
            Exp = std::min<long>(Exp * 10 + (Text[I] - '0'), 100000);
        if (Neg)
            Exp = -Exp;
    }
    size_t Dot = Mantissa.find('.');
    long IntDigits = long(Dot == std::string::npos ? Mantissa.size() : Dot);
    size_t First = Mantissa.find_first_of("123456789");
    if (First == std::string::npos)
        return true;
    // The point is not a digit position, so a digit found after it counts one place less.
    // "0.5e-400" gives 1 - 1 - 1 - 400 < 0, below one; "5e400" gives 400, above it.
    long Position = long(First) < IntDigits ? long(First) : long(First) - 1;
    return IntDigits - Position - 1 + Exp < 0;
}

String IntegerDigits(UInt64 Magnitude, bool Negative, Int64 Precision, bool Hex)
{
    // Precision is the minimum digit count and zeros go after the sign: magnitude 5, negative,
    // Precision 3 gives "-005".
    String Digits = Hex ? IntToHex(Magnitude, 1) : UIntToStr(Magnitude);
    if (Precision > Int64(Digits.size()))
        Digits.insert(0, size_t(Precision) - Digits.size(), u'0');
    return Negative ? u"-" + Digits : Digits;
}

}

String FloatToStrF(double Value, TFloatFormat Fmt, Integer Precision, Integer Digits)
{
    return FloatText(Value, Fmt, Precision, Digits, FormatSettings);
}

String FloatToStrF(double Value, TFloatFormat Fmt, Integer Precision, Integer Digits, const TFormatSettings& Settings)
{
    return FloatText(Value, Fmt, Precision, Digits, Settings);
}

String FloatToStr(double Value)
{
    return FloatText(Value, ffGeneral, 15, 0, FormatSettings);
}
String FloatToStr(double Value, const TFormatSettings& Settings)
{
    return FloatText(Value, ffGeneral, 15, 0, Settings);
}

String Format(const String& Fmt, std::initializer_list<TVarRec> Args)
{
    return Format(Fmt, std::span<const TVarRec>(Args.begin(), Args.size()), FormatSettings);
}

String Format(const String& Fmt, std::initializer_list<TVarRec> Args, const TFormatSettings& Settings)
{
    return Format(Fmt, std::span<const TVarRec>(Args.begin(), Args.size()), Settings);
}

// A specifier is %[index:][-][width][.precision]type, with '*' taking a number from the arguments
// and the type letter case-insensitive. "%%" is a literal percent sign. An index sets where
// argument reading continues for this and later specifiers. Any mismatch throws EConvertError with
// the whole format text. Examples: "%-5d" with 42 gives "42   ", "%.3d" with 7 gives "007", and
// "%1:s" takes the second argument.
String Format(const String& Fmt, std::span<const TVarRec> Args, const TFormatSettings& Settings)
{
    String Out;
    Out.reserve(Fmt.size() + 16);
    size_t I = 0, N = Fmt.size();
    size_t ArgIndex = 0;
    auto Fail = [&]() { RaiseInvalidFormat(Fmt); };
    auto NextArg = [&]() -> const TVarRec& {
        // Running past the last argument fails instead of reading beyond the span.
        if (ArgIndex >= Args.size())
            Fail();
        return Args[ArgIndex++];
    };
    // A number or '*'; -1 when there is none (or '*' gave a negative one).
    auto ReadNumber = [&](bool& Present) -> Int64 {
        Present = false;
        if (I < N && Fmt[I] == u'*') {
            ++I;
            Present = true;
            const TVarRec& A = NextArg();
            // A '*' consumes an argument, which must be an integer, before the value argument is
            // read.
            if (A.VType != TVarRec::vtInteger)
                Fail();
            return A.VInteger < 0 ? -1 : A.VInteger;
        }
        Int64 V = 0;
        while (I < N && Fmt[I] >= u'0' && Fmt[I] <= u'9') {
            Present = true;
            // Digits stop growing at MaxPadding + 1, so an oversized width cannot overflow and
            // still fails the limit check.
            V = std::min<Int64>(V * 10 + (Fmt[I] - u'0'), MaxPadding + 1);
            ++I;
        }
        return Present ? V : -1;
    };
    while (I < N) {
        size_t Next = Fmt.find(u'%', I);
        if (Next == String::npos) {
            Out.append(Fmt, I, String::npos);
            break;
        }
        Out.append(Fmt, I, Next - I);
        I = Next + 1;
        // A lone '%' at the end of the format fails.
        if (I >= N)
            Fail();
        if (Fmt[I] == u'%') {
            Out.push_back(u'%');
            ++I;
            continue;
        }
        bool Present;
        Int64 Width = ReadNumber(Present);
        // A number followed by ':' is an argument index, not a width, and the width is read afresh
        // after it.
        if (Present && I < N && Fmt[I] == u':') {
            ++I;
            if (Width < 0)
                Fail();
            ArgIndex = size_t(Width);
            Width = -1;
        }
        bool Left = false;
        // '-' and the width are read here only when no width came first; a width given directly
        // already ends that part.
        if (!Present || Width == -1) {
            if (I < N && Fmt[I] == u'-') {
                Left = true;
                ++I;
            }
            Width = ReadNumber(Present);
        }
        Int64 Prec = -1;
        if (I < N && Fmt[I] == u'.') {
            ++I;
            Prec = ReadNumber(Present);
            if (!Present)
                Prec = 0;
        }
        // Fails when no type letter follows, or when the width or precision exceeds MaxPadding.
        if (I >= N || Width > MaxPadding || Prec > MaxPadding)
            Fail();
        Char Type = Fmt[I++];
        if (Type >= u'A' && Type <= u'Z')
            Type = Char(Type + 32);
        const TVarRec& A = NextArg();
        String Piece;
        switch (Type) {
        case u'd':
            // Negative values are turned into their magnitude through unsigned arithmetic, so the
            // most negative value needs no signed negation.
            if (A.VType == TVarRec::vtInteger)
                Piece = IntegerDigits(A.VInteger < 0 ? 0 - UInt64(Int64(A.VInteger)) : UInt64(A.VInteger),
                    A.VInteger < 0, Prec, false);
            else if (A.VType == TVarRec::vtInt64)
                Piece =
                    IntegerDigits(A.VInt64 < 0 ? 0 - UInt64(A.VInt64) : UInt64(A.VInt64), A.VInt64 < 0, Prec, false);
            else if (A.VType == TVarRec::vtUInt64)
                Piece = IntegerDigits(A.VUInt64, false, Prec, false);
            else
                Fail();
            break;
        case u'u':
        case u'x':
            if (A.VType == TVarRec::vtInteger)
                Piece = IntegerDigits(Cardinal(A.VInteger), false, Prec, Type == u'x');
            else if (A.VType == TVarRec::vtInt64 || A.VType == TVarRec::vtUInt64)
                Piece = IntegerDigits(A.VUInt64, false, Prec, Type == u'x');
            else
                Fail();
            break;
        case u'e':
        case u'f':
        case u'g':
        case u'n':
        // 'e' and 'g' take the precision as significant digits (default 15, with 3 exponent
        // digits). 'f', 'n' and 'm' take it as decimal places (defaults 2, 2 and CurrencyDecimals)
        // and pass the precision cap, so they use exact fixed rounding.
        case u'm': {
            if (A.VType != TVarRec::vtExtended)
                Fail();
            int P = int(Prec);
            switch (Type) {
            case u'e': Piece = FloatText(A.VExtended, ffExponent, Prec < 0 ? 15 : P, 3, Settings); break;
            case u'g': Piece = FloatText(A.VExtended, ffGeneral, Prec < 0 ? 15 : P, 3, Settings); break;
            case u'f': Piece = FloatText(A.VExtended, ffFixed, MaxFloatDigits, Prec < 0 ? 2 : P, Settings); break;
            case u'n': Piece = FloatText(A.VExtended, ffNumber, MaxFloatDigits, Prec < 0 ? 2 : P, Settings); break;
            default:
                Piece = FloatText(A.VExtended, ffCurrency, MaxFloatDigits, Prec < 0 ? Settings.CurrencyDecimals : P,
                    Settings);
            }
            break;
        }
        case u'p':
            if (A.VType != TVarRec::vtPointer)
                Fail();
            // Padded to two hex digits per pointer byte.
            Piece = IntToHex(UInt64(reinterpret_cast<NativeUInt>(A.VPointer)), int(sizeof(void*) * 2));
            break;
        case u's':
            // Precision truncates strings; for a character, ".0" gives an empty piece.
            if (A.VType == TVarRec::vtString)
                Piece = Prec >= 0 && size_t(Prec) < A.VString.size() ? A.VString.substr(0, size_t(Prec)) : A.VString;
            else if (A.VType == TVarRec::vtChar)
                Piece = Prec == 0 ? String() : String(1, A.VChar);
            else
                Fail();
            break;
        default: Fail();
        }
        // Width only pads with spaces, on the left or right; a longer piece is never cut.
        if (Width > Int64(Piece.size())) {
            size_t Pad = size_t(Width) - Piece.size();
            if (Left)
                Piece.append(Pad, u' ');
            else
                Piece.insert(0, Pad, u' ');
        }
        Out += Piece;
    }
    return Out;
}

bool TryStrToFloat(StringView Text, double& Value)
{
    return TryStrToFloat(Text, Value, FormatSettings);
}

bool TryStrToFloat(StringView Text, double& Value, const TFormatSettings& Settings)
{
    size_t B = 0, E = Text.size();
    // Characters up to the space, control characters included, are trimmed from both ends.
    while (B < E && Text[B] <= u' ')
        ++B;
    while (E > B && Text[E - 1] <= u' ')
        --E;
    // Only the plain syntax is let through to the conversion; it would
    // also take "inf", "nan" and hexadecimal forms.
    std::string Ascii;
    bool Negative = false;
    size_t I = B;
    if (I < E && (Text[I] == u'+' || Text[I] == u'-'))
        Negative = Text[I++] == u'-';
    bool Digits = false, Point = false;
    // Only Settings.DecimalSeparator counts as a point, and it is rewritten as '.' for the
    // conversion, so "1.5" fails when the separator is ','. ".5" and "5." are accepted because
    // each holds a digit.
    for (; I < E; ++I) {
        Char C = Text[I];
        if (C >= u'0' && C <= u'9') {
            Digits = true;
            Ascii.push_back(char(C));
        } else if (C == Settings.DecimalSeparator && !Point) {
            Point = true;
            Ascii.push_back('.');
        } else {
            break;
        }
    }
    if (!Digits)
        return false;
    if (I < E && (Text[I] == u'e' || Text[I] == u'E')) {
        Ascii.push_back('e');
        ++I;
        if (I < E && (Text[I] == u'+' || Text[I] == u'-'))
            Ascii.push_back(char(Text[I++]));
        bool ExpDigits = false;
        for (; I < E && Text[I] >= u'0' && Text[I] <= u'9'; ++I) {
            ExpDigits = true;
            Ascii.push_back(char(Text[I]));
        }
        // An 'e' without digits after it, as in "1e", fails.
        if (!ExpDigits)
            return false;
    }
    // Any character left over, such as a second separator or a letter, fails the whole text.
    if (I != E)
        return false;
    double V = 0;
    auto R = std::from_chars(Ascii.data(), Ascii.data() + Ascii.size(), V, std::chars_format::general);
    // Out-of-range results are split by BelowOne: underflow reads as 0, overflow is refused.
    if (R.ec == std::errc::result_out_of_range) {
        // Too small for a double is zero; too large is an error.
        if (!BelowOne(Ascii))
            return false;
        V = 0;
    } else if (R.ec != std::errc() || R.ptr != Ascii.data() + Ascii.size()) {
        return false;
    }
    // The sign is applied after conversion, so "-0" gives negative zero.
    Value = Negative ? -V : V;
    return true;
}

double StrToFloat(StringView Text)
{
    return StrToFloat(Text, FormatSettings);
}

double StrToFloat(StringView Text, const TFormatSettings& Settings)
{
    double V;
    if (!TryStrToFloat(Text, V, Settings)) {
        // The message quotes the rejected text as given, untrimmed.
        String Msg = u"'";
        Msg.append(Text);
        Msg += u"' is not a valid floating point value";
        throw EConvertError(Msg);
    }
    return V;
}

double StrToFloatDef(StringView Text, double Default)
{
    double V;
    // Uses the global FormatSettings.
    return TryStrToFloat(Text, V) ? V : Default;
}

bool ReadLocaleSeparators(const char* LocaleName, TFormatSettings& Settings)
{
    // A private locale object: the process's own C locale stays "C", so
    // printf, strtod and the libraries that use them keep writing '.'.
    locale_t L = newlocale(LC_NUMERIC_MASK, LocaleName, locale_t(0));
    if (!L)
        return false;
    // The separator must be exactly one UTF-16 unit; a longer one is treated as missing.
    auto OneChar = [](const char* Utf8) -> Char {
        String S = Utf8 ? UTF8ToString(Utf8) : String();
        return S.size() == 1 ? S[0] : Char(0);
    };
    Char Decimal = OneChar(nl_langinfo_l(RADIXCHAR, L));
    Char Thousands = OneChar(nl_langinfo_l(THOUSEP, L));
    freelocale(L);
    if (!Decimal)
        Decimal = u'.';
    // The locale may have no grouping character; keep one that differs
    // from the decimal separator, so number texts stay readable.
    if (!Thousands || Thousands == Decimal)
        Thousands = Decimal == u',' ? u'.' : u',';
    Settings.DecimalSeparator = Decimal;
    Settings.ThousandSeparator = Thousands;
    return true;
}

namespace {
// Resets to the defaults first, so anything the locale does not supply, or a failed read, leaves
// the default values; a C or POSIX time locale keeps the default time forms.
void InitFormatSettings()
{
    FormatSettings = TFormatSettings {};
    ReadLocaleSeparators("", FormatSettings);
    ReadLocaleTimeFormats("", FormatSettings);
}
}

X_UNIT(Rtl_Format, "Rtl.Format", {}, &InitFormatSettings, nullptr)
