// fontconfig's scan of the font folders is kept in the user's cache folder
// between starts; where that folder cannot be written the program still
// starts without a complaint from fontconfig.
#include "platform/gdi/FontSystem.h"
#include "platform/rtl/testing/Testing.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

TEST(FontCache, TheScanIsKeptInTheUsersCacheFolderAndNothingIsPrinted)
{
    if (std::getenv("X_FONT_CACHE_CHILD")) {
        ASSERT_NE(FontSystem::FontMap(), nullptr);
        return;
    }
    Testing::TTempFolder Root("font-cache");
    struct Case {
        const char* Name;
        std::filesystem::path CacheHome;
        bool Kept; // cache files land in CacheHome/fontconfig
    };
    // A plain file where the cache folder should be: nothing can be made there.
    Testing::WriteFileBytes(Root / "a-file", Testing::Bytes { 'x' });
    const Case Cases[] = {
        { "the user's cache folder", Root / "cache", true },
        { "a cache folder that cannot be made", Root / "a-file", false },
    };
    // The stand-in folder goes when the program ends.
    const std::filesystem::path Temp = Root / "tmp";
    std::filesystem::create_directories(Temp);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Testing::TToolResult Child = Testing::RunThisTestWith(
            { "X_FONT_CACHE_CHILD=1", "XDG_CACHE_HOME=" + C.CacheHome.string(), "TMPDIR=" + Temp.string() });
        EXPECT_EQ(Child.ExitCode, 0) << Child.Output;
        EXPECT_EQ(Child.Output.find("Fontconfig error"), std::string::npos) << Child.Output;
        size_t Files = 0;
        std::error_code Error;
        for (const auto& Entry : std::filesystem::directory_iterator(C.CacheHome / "fontconfig", Error))
            Files += Entry.path().filename().string().find(".cache-") != std::string::npos;
        EXPECT_EQ(Files > 0, C.Kept);
        EXPECT_TRUE(std::filesystem::is_empty(Temp));
    }
}
