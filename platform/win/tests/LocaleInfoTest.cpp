#include "platform/win/LocaleInfo.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>

// The measurement system comes from the locale data itself: locales are
// compiled by localedef into a folder of their own and found through
// LOCPATH, as the C library finds any installed locale.
TEST(LocaleInfo, MeasurementFollowsTheLocaleData)
{
    if (!Testing::HaveTool("localedef"))
        GTEST_SKIP() << "localedef is missing";
    Testing::TTempFolder Folder;
    for (const char* Source : { "en_US", "de_DE" })
        Testing::RunTool(
            { "localedef", "-i", Source, "-f", "UTF-8", (Folder / (std::string(Source) + ".UTF-8")).string() });
    Testing::TScopedEnv Path("LOCPATH", Folder.Path().string());
    struct TCase {
        const char* Locale;
        Integer Measurement;
    };
    for (const TCase& C :
        { TCase { "en_US.UTF-8", 1 }, TCase { "de_DE.UTF-8", 0 }, TCase { "C", 0 }, TCase { "xx_NOWHERE.UTF-8", 0 } }) {
        SCOPED_TRACE(C.Locale);
        EXPECT_EQ(LocaleMeasurement(C.Locale), C.Measurement);
    }
    // The user's locale is the environment's.
    Testing::TScopedEnv All("LC_ALL", std::string("en_US.UTF-8"));
    EXPECT_EQ(LocaleMeasurement(), 1);
}
