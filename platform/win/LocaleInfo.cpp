#include "platform/win/LocaleInfo.h"
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

namespace {

TFirstDayOfWeekSource GSource = nullptr;

// The user's time locale name, as the C library looks for it.
const char* UserTimeLocaleName()
{
    for (const char* Variable : { "LC_ALL", "LC_TIME", "LANG" })
        if (const char* Value = std::getenv(Variable); Value && *Value)
            return Value;
    return "C";
}

}

Integer LocaleFirstDayOfWeek(const char* LocaleName)
{
    locale_t Locale = newlocale(LC_TIME_MASK, LocaleName, locale_t(0));
    if (!Locale)
        return -1;
    // The week's first day counts (1 = the first) from a reference day
    // given as a date number, yyyymmdd, in the low half of the answer:
    // 19971130 is a Sunday.
    const Integer First = Integer(Byte(*nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, Locale)));
    const auto Reference = std::uint32_t(reinterpret_cast<std::uintptr_t>(nl_langinfo_l(_NL_TIME_WEEK_1STDAY, Locale)));
    freelocale(Locale);
    // The reference as a weekday, 0 Monday .. 6 Sunday (glibc knows only
    // the Sunday and Monday ones).
    const Integer ReferenceDay = Reference == 19971201 ? 0 : 6;
    return ((ReferenceDay + First - 1) % 7 + 7) % 7;
}

Integer UserFirstDayOfWeek()
{
    Integer Day = GSource ? GSource() : -1;
    if (Day < 0 || Day > 6)
        Day = LocaleFirstDayOfWeek(UserTimeLocaleName());
    return Day >= 0 && Day <= 6 ? Day : 0;
}

void SetUserFirstDayOfWeekSource(TFirstDayOfWeekSource Source)
{
    GSource = Source;
}

Integer LocaleMeasurement(const char* LocaleName)
{
    // A private locale object: the process's own locale is left alone.
    locale_t L = newlocale(LC_MEASUREMENT_MASK, LocaleName, locale_t(0));
    if (!L)
        return 0;
    // glibc answers the system as a byte: 1 metric, 2 U.S.
    const char* System = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, L);
    const Integer Result = System && System[0] == 2 ? 1 : 0;
    freelocale(L);
    return Result;
}
