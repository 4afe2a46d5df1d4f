// The date and time forms of the user's time locale, read through a private
// locale object: the process's own C locale stays "C".
#include "platform/rtl/Format.h"
#include "platform/rtl/StrUtils.h"
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace {

// %r, %x and %X may name each other; locale data never nests deeper.
constexpr int MaxExpansion = 3;

// Text between directives: separators as they are, anything with letters
// quoted so that it never reads as a pattern.
void AppendLiteral(String& Out, const String& Text)
{
    if (Text.empty())
        return;
    const bool Plain = Text.find_first_not_of(u" ,.-/:;") == String::npos;
    if (Plain) {
        Out += Text;
        return;
    }
    String Safe = Text;
    std::erase(Safe, u'\'');
    Out += u"'" + Safe + u"'";
}

void MapStrftime(const char* Format, const std::function<const char*(char)>& Expand, int Depth, String& Out)
{
    std::string Literal;
    auto Flush = [&] {
        AppendLiteral(Out, UTF8ToString(Literal));
        Literal.clear();
    };
    for (const char* P = Format; *P; ++P) {
        if (*P != '%') {
            Literal += *P;
            continue;
        }
        ++P;
        bool NoPad = false;
        while (*P == '-' || *P == '_' || *P == '0' || *P == '^' || *P == '#' || (*P >= '1' && *P <= '9')) {
            NoPad |= *P == '-' || *P == '_';
            ++P;
        }
        if (*P == 'E' || *P == 'O')
            ++P;
        if (!*P)
            break;
        if (*P == '%') {
            Literal += '%';
            continue;
        }
        if (*P == 'n' || *P == 't') {
            Literal += ' ';
            continue;
        }
        Flush();
        switch (*P) {
        case 'd': Out += NoPad ? u"d" : u"dd"; break;
        case 'e': Out += u"d"; break;
        case 'm': Out += NoPad ? u"M" : u"MM"; break;
        case 'Y':
        case 'G': Out += u"yyyy"; break;
        case 'y':
        case 'g': Out += u"yy"; break;
        case 'b':
        case 'h': Out += u"MMM"; break;
        case 'B': Out += u"MMMM"; break;
        case 'a': Out += u"ddd"; break;
        case 'A': Out += u"dddd"; break;
        // Hours of 24 are "h" too: the pattern holds no AMPM then.
        case 'H': Out += NoPad ? u"h" : u"hh"; break;
        case 'k': Out += u"h"; break;
        // A clock of 12 is written without its leading zero.
        case 'I':
        case 'l': Out += u"h"; break;
        case 'M': Out += u"mm"; break;
        case 'S': Out += u"ss"; break;
        case 'p':
        case 'P': Out += u"AMPM"; break;
        case 'T': Out += u"hh:mm:ss"; break;
        case 'R': Out += u"hh:mm"; break;
        case 'D': Out += u"MM/dd/yy"; break;
        case 'F': Out += u"yyyy-MM-dd"; break;
        case 'r':
        case 'x':
        case 'X':
        case 'c':
            if (Depth < MaxExpansion && Expand)
                if (const char* Inner = Expand(*P))
                    MapStrftime(Inner, Expand, Depth + 1, Out);
            break;
        default: break; // zones and the rest: not part of a date or time text
        }
    }
    Flush();
}

// Blanks left where a directive was dropped.
String TidyBlanks(String Text)
{
    String Out;
    bool Quoted = false;
    for (Char C : Text) {
        if (C == u'\'')
            Quoted = !Quoted;
        if (!Quoted && C == u' ' && (Out.empty() || Out.back() == u' '))
            continue;
        Out += C;
    }
    while (!Out.empty() && Out.back() == u' ')
        Out.pop_back();
    return Out;
}

// The fields of a date format in their order: 'd', 'm', 'y'; Separator
// the text between the first two.
struct TDateOrder {
    std::string Fields;
    std::string Separator;
    bool NamesOrWords = false;
};

void ReadDateOrder(const char* Format, const std::function<const char*(char)>& Expand, int Depth, TDateOrder& Order)
{
    for (const char* P = Format; *P; ++P) {
        if (*P != '%') {
            if (Order.Fields.size() == 1)
                Order.Separator += *P;
            if (!std::strchr(" ,.-/", *P))
                Order.NamesOrWords = true;
            continue;
        }
        ++P;
        while (*P && std::strchr("-_0^#123456789EO", *P))
            ++P;
        if (!*P)
            break;
        switch (*P) {
        case 'd':
        case 'e': Order.Fields += 'd'; break;
        case 'm': Order.Fields += 'm'; break;
        case 'b':
        case 'h':
        case 'B':
            Order.Fields += 'm';
            Order.NamesOrWords = true;
            break;
        case 'Y':
        case 'y': Order.Fields += 'y'; break;
        case 'D': Order.Fields += "mdy"; break;
        case 'F': Order.Fields += "ymd"; break;
        case 'x':
            if (Depth < MaxExpansion && Expand)
                if (const char* Inner = Expand('x'))
                    ReadDateOrder(Inner, Expand, Depth + 1, Order);
            break;
        case 'a':
        case 'A': Order.NamesOrWords = true; break;
        default: break;
        }
    }
}

// The short date: the locale's order and separator, in digits. A
// separator that is a word or a blank ("年", " ") gives "/". A month
// first is the United States' order, which writes day and month without
// leading zeros, as the desktop does there.
bool ShortDateFrom(const TDateOrder& Order, bool FourDigitYear, String& Pattern, Char& Separator)
{
    if (Order.Fields.size() < 3 || Order.Fields.find('d') == std::string::npos ||
        Order.Fields.find('m') == std::string::npos || Order.Fields.find('y') == std::string::npos)
        return false;
    Separator = Order.Separator.size() == 1 && std::strchr(".-/", Order.Separator[0]) ? Char(Order.Separator[0]) : u'/';
    const bool MonthFirst = Order.Fields[0] == 'm';
    Pattern.clear();
    for (size_t I = 0; I < 3; ++I) {
        if (I)
            Pattern += Separator;
        switch (Order.Fields[I]) {
        case 'd': Pattern += MonthFirst ? u"d" : u"dd"; break;
        case 'm': Pattern += MonthFirst ? u"M" : u"MM"; break;
        default: Pattern += FourDigitYear ? u"yyyy" : u"yy"; break;
        }
    }
    return true;
}

// The long date: the locale's own date form when it writes names or words
// (ja_JP, ar_EG); for a form of digits only, the day's and month's names in
// the locale's order.
String LongDateFrom(const TDateOrder& Order, Char Separator, const String& Mapped)
{
    if (Order.NamesOrWords && !Mapped.empty())
        return Mapped;
    switch (Order.Fields.empty() ? 'd' : Order.Fields[0]) {
    case 'm': return u"dddd, MMMM d, yyyy";
    case 'y': return u"yyyy MMMM d";
    default: return Separator == u'.' ? u"dddd, d. MMMM yyyy" : u"dddd d MMMM yyyy";
    }
}

// The time without its seconds: ":ss" after a separator, or the seconds
// and their word ("ss'秒'").
String WithoutSeconds(const String& Pattern)
{
    bool Quoted = false;
    for (size_t I = 0; I + 1 < Pattern.size(); ++I) {
        if (Pattern[I] == u'\'')
            Quoted = !Quoted;
        if (Quoted || Pattern[I] != u's')
            continue;
        size_t End = I;
        while (End < Pattern.size() && Pattern[End] == u's')
            ++End;
        size_t Start = I;
        if (Start > 0 && (Pattern[Start - 1] == u':' || Pattern[Start - 1] == u'.')) {
            --Start;
        } else if (End < Pattern.size() && Pattern[End] == u'\'') {
            const size_t Close = Pattern.find(u'\'', End + 1);
            End = Close == String::npos ? Pattern.size() : Close + 1;
        }
        return TidyBlanks(Pattern.substr(0, Start) + Pattern.substr(End));
    }
    return Pattern;
}

// The text of a locale item, or empty when the locale gives none or no
// valid UTF-8.
String Item(locale_t L, nl_item Id)
{
    const char* Text = nl_langinfo_l(Id, L);
    if (!Text)
        return {};
    String Result = UTF8ToString(Text);
    return Result.find(u'\uFFFD') == String::npos ? Result : String();
}

// The user's time locale name, as the C library looks for it.
std::string UserTimeLocaleName()
{
    for (const char* Variable : { "LC_ALL", "LC_TIME", "LANG" })
        if (const char* Value = std::getenv(Variable); Value && *Value)
            return Value;
    return "C";
}

// The locale asked for, its UTF-8 form first when the name gives no code
// set ("de_DE" is ISO 8859-1 in the C library, "de_DE.UTF-8" is not).
locale_t OpenTimeLocale(std::string Name)
{
    if (Name.empty())
        Name = UserTimeLocaleName();
    if (Name.find('.') == std::string::npos) {
        std::string Utf8 = Name;
        const size_t At = Utf8.find('@');
        Utf8.insert(At == std::string::npos ? Utf8.size() : At, ".UTF-8");
        if (locale_t L = newlocale(LC_TIME_MASK, Utf8.c_str(), locale_t(0)))
            return L;
    }
    return newlocale(LC_TIME_MASK, Name.c_str(), locale_t(0));
}

}

String DatePatternFromStrftime(const char* Format, const std::function<const char*(char)>& Expand)
{
    String Out;
    if (Format)
        MapStrftime(Format, Expand, 0, Out);
    return TidyBlanks(Out);
}

bool ReadLocaleTimeFormats(const char* LocaleName, TFormatSettings& Settings)
{
    locale_t L = OpenTimeLocale(LocaleName ? LocaleName : "");
    if (!L)
        return false;
    const std::string Name = nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), L);
    if (Name == "C" || Name == "POSIX" || Name.rfind("C.", 0) == 0) {
        // The invariant form stays.
        freelocale(L);
        return true;
    }
    const std::string DateFormat = nl_langinfo_l(D_FMT, L);
    const std::string TimeFormat = nl_langinfo_l(T_FMT, L);
    const std::string AmPmFormat = nl_langinfo_l(T_FMT_AMPM, L);
    const std::string DateTimeFormat = nl_langinfo_l(D_T_FMT, L);
    auto Expand = [&](char Directive) -> const char* {
        switch (Directive) {
        case 'x': return DateFormat.c_str();
        case 'X': return TimeFormat.c_str();
        case 'r': return AmPmFormat.empty() ? TimeFormat.c_str() : AmPmFormat.c_str();
        case 'c': return DateTimeFormat.c_str();
        default: return nullptr;
        }
    };

    TDateOrder Order;
    ReadDateOrder(DateFormat.c_str(), Expand, 0, Order);
    String Short;
    Char Separator = u'/';
    if (ShortDateFrom(Order, DateFormat.find("%y") == std::string::npos, Short, Separator)) {
        Settings.ShortDateFormat = Short;
        Settings.DateSeparator = Separator;
        Settings.LongDateFormat = LongDateFrom(Order, Separator, DatePatternFromStrftime(DateFormat.c_str(), Expand));
    }
    if (const String Long = DatePatternFromStrftime(TimeFormat.c_str(), Expand); !Long.empty()) {
        Settings.LongTimeFormat = Long;
        Settings.ShortTimeFormat = WithoutSeconds(Long);
        // The character after the hours, when it is a separator.
        const size_t Hour = Long.find(u'h');
        size_t After = Hour;
        while (After != String::npos && After < Long.size() && Long[After] == u'h')
            ++After;
        Settings.TimeSeparator =
            After != String::npos && After < Long.size() && (Long[After] == u':' || Long[After] == u'.') ? Long[After]
                                                                                                         : u':';
    }
    Settings.TimeAMString = Item(L, AM_STR);
    Settings.TimePMString = Item(L, PM_STR);
    auto Names = [&](auto& Into, nl_item First) {
        for (size_t I = 0; I < Into.size(); ++I)
            if (String Text = Item(L, nl_item(First + int(I))); !Text.empty())
                Into[I] = Text;
    };
    Names(Settings.LongMonthNames, MON_1);
    Names(Settings.ShortMonthNames, ABMON_1);
    Names(Settings.LongDayNames, DAY_1);
    Names(Settings.ShortDayNames, ABDAY_1);
    freelocale(L);
    return true;
}
