/*
 * Tests the string formatter, float to text and text to float conversion, the separators and
 * currency forms in TFormatSettings, the locale readers, and the turning of strftime directives
 * into date patterns. The Fmt helper passes a vector of TVarRec to Format as a span and uses
 * default settings unless others are given. Most tests are tables whose expected text pins down
 * one rule each: padding, argument indexing, half-away-from-zero rounding, exponent layout and
 * grouping. The last test writes random doubles in hex form to a file. An external Python run
 * rounds them with exact decimals, and its answers are compared with the %.2f and %.6e output.
 */
#include "platform/rtl/Format.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

namespace {

struct TFormatCase {
    const char16_t* Fmt;
    std::vector<TVarRec> Args;
    // Left as nullptr in the error tables, where only the raised error matters.
    const char16_t* Expected;
};

// With default settings the cases show '.' as the decimal separator, ',' for thousands and '$' for
// currency.
String Fmt(const String& Fmt, const std::vector<TVarRec>& Args, const TFormatSettings& FS = TFormatSettings {})
{
    return Format(Fmt, std::span<const TVarRec>(Args), FS);
}

}

TEST(Format, Conversions)
{
    // Some rows need a note. Precision pads integer digits after the sign, and a small precision
    // never cuts them. %u and %x of a plain -1 work on 32 bits, but an Int64 -1 gives 16 hex
    // digits. %.*f takes precision 1 for 2.25, which is exact in binary, so the result 2.3 shows
    // rounding away from zero. For e and g, the precision counts significant digits: 9.96 at %.1e
    // becomes 1E+001, and %g switches to exponent form at 1E-006 but not at 0.00001. With default
    // settings %m puts a negative amount in parentheses.
    const TFormatCase Cases[] = {
        { u"plain", {}, u"plain" },
        { u"%d|%D", { 42, -7 }, u"42|-7" },
        { u"[%5d][%-5d]", { 42, 42 }, u"[   42][42   ]" },
        { u"[%05d]", { 3 }, u"[    3]" }, // no zero flag: 05 is a width
        { u"%.5d", { -3 }, u"-00003" },
        { u"%3.1d", { 12345 }, u"12345" },
        { u"%d", { std::numeric_limits<Int64>::min() }, u"-9223372036854775808" },
        { u"%d", { std::numeric_limits<UInt64>::max() }, u"18446744073709551615" },
        { u"%d", { 4000000000u }, u"4000000000" },
        { u"%u", { -1 }, u"4294967295" },
        { u"%x|%.4x|%X", { 255, 255, -1 }, u"FF|00FF|FFFFFFFF" },
        { u"%x", { Int64(-1) }, u"FFFFFFFFFFFFFFFF" },
        { u"%s and %s", { u"a", String(u"b") }, u"a and b" },
        { u"%s", { "caf\xC3\xA9" }, u"caf\u00E9" },
        { u"[%.2s][%6s][%-3s]", { u"abcdef", u"ab", u"ab" }, u"[ab][    ab][ab ]" },
        { u"[%.0s][%.0s][%.3s]", { u"abc", u'x', u"abc" }, u"[][][abc]" }, // precision 0 keeps nothing
        { u"%s%s", { u'x', 'y' }, u"xy" },
        { u"%1:s %0:s", { u"a", u"b" }, u"b a" },
        { u"%1:s %s", { u"a", u"b", u"c" }, u"b c" }, // numbering goes on after an index
        { u"%0:s-%0:s", { u"r" }, u"r-r" },
        { u"[%*d][%-*d]", { 4, 7, 3, 7 }, u"[   7][7  ]" },
        { u"%.*f", { 1, 2.25 }, u"2.3" },
        { u"100%% %s", { u"done" }, u"100% done" },
        { u"%d", { 1, 2, 3 }, u"1" }, // extra arguments are ignored
        { u"%p", { reinterpret_cast<void*>(0x1234) }, u"0000000000001234" },
        { u"%p", { nullptr }, u"0000000000000000" },
        { u"%s", { static_cast<const char16_t*>(nullptr) }, u"" },
        { u"%f", { 1234.5 }, u"1234.50" },
        { u"%0.2f", { 1.5 }, u"1.50" },
        { u"%.0f|%.0f|%.0f", { 0.5, 2.5, -2.5 }, u"1|3|-3" }, // halves away from zero
        { u"%.2f|%.2f", { 1.125, 1.005 }, u"1.13|1.00" }, // 1.005 is just below in binary
        { u"%.2f", { -0.001 }, u"0.00" },
        { u"%.1f", { 9.96 }, u"10.0" },
        { u"%8.3f|", { -3.14159 }, u"  -3.142|" },
        { u"%e", { 1234.5678 }, u"1.23456780000000E+003" },
        { u"%.3e|%.1e", { 1234.5678, 9.96 }, u"1.23E+003|1E+001" },
        { u"%e", { 0.0 }, u"0.00000000000000E+000" },
        { u"%.4e", { -1.5e-10 }, u"-1.500E-010" },
        { u"%g|%g|%g", { 1234.5, 0.0, 1e20 }, u"1234.5|0|1E020" },
        { u"%g|%g", { 0.00001, 0.000001 }, u"0.00001|1E-006" },
        { u"%.3g", { 1234.5 }, u"1.23E003" },
        { u"%n|%.0n|%n", { 1234567.891, 999.5, -1234.5 }, u"1,234,567.89|1,000|-1,234.50" },
        { u"%n", { 123.0 }, u"123.00" },
        { u"%m|%m|%.0m", { 1234.5, -1234.5, 2.5 }, u"$1,234.50|($1,234.50)|$3" },
        { u"%f|%f|%e", { std::nan(""), -INFINITY, INFINITY }, u"NAN|-INF|INF" },
        { u"%s", { String(u"%d") }, u"%d" },
    };
    // The format string goes into the failure message so the failing row can be identified.
    for (const auto& C : Cases)
        EXPECT_EQ(Fmt(C.Fmt, C.Args), C.Expected) << StringToUTF8(C.Fmt);
}

TEST(Format, BadArgumentsRaiseTheConversionError)
{
    // Each row is a missing argument, an argument type the conversion refuses, an index past the
    // arguments (%3:d with two), a spec cut short or ending the string, an unknown conversion
    // letter, or a width or precision too large to allow.
    const TFormatCase Cases[] = {
        { u"%d", {}, nullptr },
        { u"%d %d", { 1 }, nullptr },
        { u"%d", { 1.5 }, nullptr },
        { u"%d", { u"1" }, nullptr },
        { u"%d", { true }, nullptr },
        { u"%d", { u'1' }, nullptr },
        { u"%f", { 1 }, nullptr }, // an integer is not a float
        { u"%s", { 1 }, nullptr },
        { u"%s", { true }, nullptr },
        { u"%p", { 1 }, nullptr },
        { u"%x", { 1.0 }, nullptr },
        { u"%*d", { u"4", 1 }, nullptr },
        { u"%3:d", { 1, 2 }, nullptr },
        { u"abc%", { 1 }, nullptr },
        { u"%5", { 1 }, nullptr },
        { u"%.", { 1 }, nullptr },
        { u"%z", { 1 }, nullptr },
        { u"%-", { 1 }, nullptr },
        { u"%99999999999d", { 1 }, nullptr }, // refused, never allocated
        { u"%.9999999d", { 1 }, nullptr },
    };
    for (const auto& C : Cases) {
        try {
            Fmt(C.Fmt, C.Args);
            // Reached only when Fmt returned without raising.
            ADD_FAILURE() << "no error for " << StringToUTF8(C.Fmt);
        } catch (const EConvertError& E) {
            // The message quotes the whole format string, not only the failing spec.
            EXPECT_EQ(E.Message(), u"Format '" + String(C.Fmt) + u"' invalid or incompatible with argument");
        }
    }
}

TEST(Format, SettingsGiveTheSeparators)
{
    TFormatSettings FS;
    FS.DecimalSeparator = u',';
    FS.ThousandSeparator = u'.';
    FS.CurrencyString = u"EUR";
    // The expected outputs below show what these two settings give: the amount, a space, then the
    // currency string, with a leading minus for a negative amount.
    FS.CurrencyFormat = 3;
    FS.NegCurrFormat = 8;
    EXPECT_EQ(Fmt(u"%.2f|%n|%e", { 1.5, 1234567.5, 1.5 }, FS), u"1,50|1.234.567,50|1,50000000000000E+000");
    EXPECT_EQ(Fmt(u"%m|%m", { 1234.5, -2.0 }, FS), u"1.234,50 EUR|-2,00 EUR");
    EXPECT_EQ(FloatToStr(0.25, FS), u"0,25");
    EXPECT_EQ(StrToFloat(u"0,25", FS), 0.25);
    double V;
    // Refused because '.' is not the decimal separator under these settings; the comma is.
    EXPECT_FALSE(TryStrToFloat(u"0.25", V, FS));
    // A zero separator turns grouping off, as the next line shows.
    FS.ThousandSeparator = 0;
    EXPECT_EQ(Fmt(u"%n", { 1234567.0 }, FS), u"1234567,00");
}

TEST(Format, LocaleSeparators)
{
    TFormatSettings FS;
    FS.DecimalSeparator = u'#';
    // An unknown locale returns false and leaves the settings as they were, so the '#' survives.
    EXPECT_FALSE(ReadLocaleSeparators("xx_NO.SUCH-LOCALE", FS));
    EXPECT_EQ(FS.DecimalSeparator, u'#');
    ASSERT_TRUE(ReadLocaleSeparators("C", FS));
    EXPECT_EQ(FS.DecimalSeparator, u'.');
    EXPECT_EQ(FS.ThousandSeparator, u','); // "C" groups with nothing
}

// The date and time forms of the locales scripts/setup generates, as the
// C library gives them, on one afternoon.
TEST(Format, TimeLocalesGiveTheirDatesAndTimes)
{
    const struct {
        const char* Locale;
        const char16_t* ShortDate;
        const char16_t* LongTime;
        const char16_t* ShortTime;
        const char16_t* LongDate;
    } Cases[] = {
        { "en_US.UTF-8", u"6/21/2024", u"2:05:09 PM", u"2:05 PM", u"Friday, June 21, 2024" },
        { "de_DE.UTF-8", u"21.06.2024", u"14:05:09", u"14:05", u"Freitag, 21. Juni 2024" },
        { "fr_FR.UTF-8", u"21/06/2024", u"14:05:09", u"14:05", u"vendredi 21 juin 2024" },
        { "ja_JP.UTF-8", u"2024/06/21", u"14時05分09秒", u"14時05分", u"2024年06月21日" },
        { "ar_EG.UTF-8", u"21/06/2024", u"2:05:09 م", u"2:05 م", u"21 يون, 2024" },
        // The name without its code set is read in UTF-8 all the same.
        { "de_DE", u"21.06.2024", u"14:05:09", u"14:05", u"Freitag, 21. Juni 2024" },
    };
    // 14:05:09 makes 12-hour and 24-hour forms differ and shows whether minutes and seconds get a
    // leading zero.
    const TDateTime Afternoon = EncodeDateTime(2024, 6, 21, 14, 5, 9, 0);
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Locale);
        TFormatSettings FS;
        // GTEST_SKIP returns from the test body, so the first locale that is not installed also
        // skips the rows after it and the "C" checks below.
        if (!ReadLocaleTimeFormats(C.Locale, FS))
            GTEST_SKIP() << C.Locale << " is not generated here (scripts/setup makes it)";
        EXPECT_EQ(FormatDateTime(FS.ShortDateFormat, Afternoon, FS), C.ShortDate);
        EXPECT_EQ(FormatDateTime(FS.LongTimeFormat, Afternoon, FS), C.LongTime);
        EXPECT_EQ(FormatDateTime(FS.ShortTimeFormat, Afternoon, FS), C.ShortTime);
        EXPECT_EQ(FormatDateTime(FS.LongDateFormat, Afternoon, FS), C.LongDate);
    }
    // "C" keeps the invariant form; an unknown locale changes nothing.
    TFormatSettings FS;
    FS.ShortDateFormat = u"marker";
    EXPECT_FALSE(ReadLocaleTimeFormats("xx_NO.SUCH-LOCALE", FS));
    EXPECT_EQ(FS.ShortDateFormat, u"marker");
    FS = TFormatSettings {};
    ASSERT_TRUE(ReadLocaleTimeFormats("C", FS));
    // The invariant form from "C" gives M/d/yyyy and a 12-hour time with AMPM.
    EXPECT_EQ(FormatDateTime(FS.ShortDateFormat + u" " + FS.LongTimeFormat, Afternoon, FS), u"6/21/2024 2:05:09 PM");
}

TEST(Format, StrftimeFormsBecomePatterns)
{
    // Stands in for a locale's compound directives: %r expands to a 12-hour form, %x expands to %r
    // (two levels), and any other directive gets nullptr, meaning no expansion.
    auto Expand = [](char D) -> const char* { return D == 'r' ? "%I:%M:%S %p" : D == 'x' ? "%r" : nullptr; };
    const std::pair<const char*, const char16_t*> Cases[] = {
        { "%d.%m.%Y", u"dd.MM.yyyy" },
        { "%a %d %b %Y %T %Z", u"ddd dd MMM yyyy hh:mm:ss" },
        { "%Z %I:%M:%S %p", u"h:mm:ss AMPM" },
        { "%Y年%-m月%e日", u"yyyy'年'M'月'd'日'" },
        { "%r", u"h:mm:ss AMPM" },
        { "%x", u"h:mm:ss AMPM" }, // expansions stop at their depth
        { "100%% at %H:%M", u"'100% at 'hh:mm" },
        { "it's %A", u"'its 'dddd" },
        { "%", u"" },
    };
    for (const auto& [Format, Pattern] : Cases) {
        EXPECT_EQ(DatePatternFromStrftime(Format, Expand), Pattern) << Format;
    }
}

TEST(Format, FloatToStrIsShortestWith15Digits)
{
    // 1/3 keeps 15 threes, and 2/3 rounds its fifteenth digit to 7. 9999999999999999 needs 16
    // digits, so it rounds to 1E16. The exponent here has no plus sign and no padding, unlike %e.
    // -0.0 prints without a sign.
    const std::pair<double, const char16_t*> Cases[] = {
        { 1.5, u"1.5" },
        { 100, u"100" },
        { 0.1, u"0.1" },
        { -0.0, u"0" },
        { 1.0 / 3, u"0.333333333333333" },
        { 2.0 / 3, u"0.666666666666667" },
        { 1e20, u"1E20" },
        { 1.5e-7, u"1.5E-7" },
        { 0.0001234, u"0.0001234" },
        { 123456789012345678.0, u"1.23456789012346E17" },
        { 999999999999999.0, u"999999999999999" },
        { 9999999999999999.0, u"1E16" },
        { -12.75, u"-12.75" },
        { std::nan(""), u"NAN" },
    };
    for (auto [V, Expected] : Cases)
        EXPECT_EQ(FloatToStr(V, TFormatSettings {}), Expected) << V;
    // Precision 4 rounds 1234.5678 to 1235 before two decimals are added. 1234567 has more whole
    // digits than the precision, so it falls back to exponent form, 1.235E6.
    EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 4, 2, TFormatSettings {}), u"1235.00");
    EXPECT_EQ(FloatToStrF(1234567.0, ffFixed, 4, 2, TFormatSettings {}), u"1.235E6");
    EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 15, 1, TFormatSettings {}), u"1,234.5");
}

TEST(Format, StrToFloat)
{
    // The rows show that surrounding spaces, a leading '+', and a missing whole or fraction part
    // are accepted, and that underflow (1e-999) gives 0.
    const std::pair<const char16_t*, double> Good[] = {
        { u"1.5", 1.5 },
        { u" -2.5e3 ", -2500 },
        { u"+.5", 0.5 },
        { u"5.", 5 },
        { u"1E-2", 0.01 },
        { u"007", 7 },
        { u"1e-999", 0 },
        { u"0.1", 0.1 },
    };
    TFormatSettings FS;
    for (auto [Text, V] : Good)
        EXPECT_EQ(StrToFloat(Text, FS), V) << StringToUTF8(Text);
    // Overflow (1e999) is refused while underflow is not. inf, nan and hex text are refused. "1,5"
    // fails because ',' is not the decimal separator under default settings.
    const char16_t* Bad[] = { u"", u" ", u"abc", u"1,5", u"1e", u"1e+", u"inf", u"nan", u"0x10", u"1e999", u"1.2.3",
        u"--1", u"1 2", u"." };
    for (const char16_t* Text : Bad) {
        // Preset to 42 so the test can see that a failed parse leaves the output unwritten.
        double V = 42;
        EXPECT_FALSE(TryStrToFloat(Text, V, FS)) << StringToUTF8(Text);
        EXPECT_EQ(V, 42);
    }
    EXPECT_EQ(StrToFloatDef(u"x", 3.5), 3.5);
    try {
        StrToFloat(u"1,5x", FS);
        ADD_FAILURE();
    } catch (const EConvertError& E) {
        // The message quotes the input text.
        EXPECT_EQ(E.Message(), u"'1,5x' is not a valid floating point value");
    }
    // The relative tolerance of 1e-14 fits FloatToStr's 15 significant digits, which are fewer
    // than the 17 a double can need to come back exactly.
    for (double V : { 0.1, 1.0 / 3, 6.02214076e23, -1.6e-19, 1e300 })
        EXPECT_NEAR(StrToFloat(FloatToStr(V, FS), FS), V, std::fabs(V) * 1e-14);
}

// Rounding against python's exact decimal arithmetic: every double's exact
// value rounded half away from zero, at fixed places and significant digits.
TEST(Format, RoundingAgreesWithExactDecimalArithmetic)
{
    // A fixed seed gives the same values on every run.
    std::mt19937_64 Rng(12345);
    std::vector<double> Values;
    for (int I = 0; I < 300; ++I) {
        // Exact halves at several places, and ordinary values.
        Values.push_back(double(Rng() % 100000) / 8 * (I % 2 ? 1 : -1));
        // Scaling by 2 to the power of 0 to -29 gives exact binary fractions with many decimal
        // digits.
        Values.push_back(std::ldexp(double(Rng() % 1000000), -int(Rng() % 30)));
        Values.push_back(std::uniform_real_distribution<double>(-1e6, 1e6)(Rng));
    }
    Testing::TTempFolder Dir;
    {
        std::ofstream F(Dir / "in.txt");
        for (double V : Values) {
            char Hex[64];
            // %a writes the exact bits, which the script reads back with float.fromhex, so both
            // sides round the same double.
            std::snprintf(Hex, sizeof Hex, "%a", V);
            F << Hex << "\n";
        }
    }
    // Decimal(float) holds the double's exact value. The script quantizes it to 0.01 half up and
    // turns -0.00 into 0.00 to match the formatter. It rounds to six significant digits in a
    // prec=6 context and lays them out as d.ddddd, E, a sign and a three-digit exponent, the form
    // %.6e produces.
    const Testing::TToolResult Python = Testing::RunTool({ "python3", "-c",
        "import sys\n"
        "from decimal import Decimal, ROUND_HALF_UP, Context\n"
        "for line in open(sys.argv[1]):\n"
        "    d = Decimal(float.fromhex(line.strip()))\n"
        "    f = d.quantize(Decimal('0.01'), rounding=ROUND_HALF_UP)\n"
        "    if f == 0: f = abs(f)\n"
        "    e = Context(prec=6, rounding=ROUND_HALF_UP).plus(d)\n"
        "    if e == 0:\n"
        "        es = '0.00000E+000'\n"
        "    else:\n"
        "        t = e.as_tuple(); digits = ''.join(map(str, t.digits)).ljust(6, '0')[:6]\n"
        "        x = e.adjusted()\n"
        "        es = ('-' if t.sign else '') + digits[0] + '.' + digits[1:] + 'E' + ('-' if x < 0 else '+') + "
        "'%03d' % abs(x)\n"
        "    print('%s %s' % (f, es))\n",
        (Dir / "in.txt").string() });
    // A missing python3 or a failing script gives a nonzero code, which stops the test before any
    // comparison.
    ASSERT_EQ(Python.ExitCode, 0);
    std::istringstream Lines(Python.Output);
    for (double V : Values) {
        std::string Fixed, Sci;
        // Each output line holds the fixed and exponent forms for the value at the same position.
        ASSERT_TRUE(Lines >> Fixed >> Sci);
        EXPECT_EQ(StringToUTF8(Fmt(u"%.2f", { V })), Fixed) << V;
        EXPECT_EQ(StringToUTF8(Fmt(u"%.6e", { V })), Sci) << V;
    }
}
