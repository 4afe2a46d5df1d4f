#include "win/LocaleInfo.h"
#include <langinfo.h>
#include <locale.h>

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
