/*
 * Checks how special folders, fixed folders and names are found when HOME is a temporary folder.
 * For each test, TScopedEnv unsets XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR. Folder asks
 * SHGetSpecialFolderPath, creating the folder by default. WriteUserDirs writes
 * HOME/.config/user-dirs.dirs, which the lookup reads for the user folders.
 */
#include "platform/win/SystemFolders.h"
#include "platform/rtl/testing/Testing.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Testing::TScopedEnv;
using Testing::TTempFolder;

namespace {

// A home of the test's own, with the XDG variables cleared.
class SystemFolders : public testing::Test {
protected:
    // The success flag is dropped; a failed lookup empties Path, so a failing id comes back as an
    // empty string.
    String Folder(Integer Csidl, bool Create = true)
    {
        String Path;
        SHGetSpecialFolderPath(Csidl, Path, Create);
        return Path;
    }
    String InHome(const std::string& Rest) { return UTF8ToString(Home.Path().string() + "/" + Rest); }
    void WriteUserDirs(const std::string& Text)
    {
        fs::create_directories(Home / ".config");
        const std::string Bytes = Text;
        Testing::WriteFileBytes(Home / ".config/user-dirs.dirs", Testing::Bytes(Bytes.begin(), Bytes.end()));
    }

    // Home must be declared before HomeVar, which reads its path while the fixture is built.
    TTempFolder Home;
    TScopedEnv HomeVar { "HOME", Home.Path().string() };
    TScopedEnv Config { "XDG_CONFIG_HOME", std::nullopt };
    TScopedEnv Data { "XDG_DATA_HOME", std::nullopt };
    TScopedEnv Tmp { "TMPDIR", std::nullopt };
};

}

// Every folder comes back with a trailing slash, and with Create on the folder is made on disk.
TEST_F(SystemFolders, WithoutUserDirsTheUsualNamesAreMade)
{
    EXPECT_EQ(Folder(CSIDL_DESKTOP), InHome("Desktop/"));
    EXPECT_EQ(Folder(CSIDL_PERSONAL), InHome("Documents/"));
    EXPECT_EQ(Folder(CSIDL_MYMUSIC), InHome("Music/"));
    EXPECT_EQ(Folder(CSIDL_MYPICTURES), InHome("Pictures/"));
    EXPECT_TRUE(fs::is_directory(Home / "Pictures"));
    EXPECT_EQ(GetAppDataDirectory(), InHome(".local/share/"));
    EXPECT_EQ(GetConfigDirectory(), InHome(".config/"));
    EXPECT_EQ(GetHomeDirectory(), InHome(""));
    EXPECT_EQ(GetTempPath(), u"/tmp/");

    // Not made: the lookup fails.
    fs::remove(Home / "Desktop");
    String Path = u"x";
    // With Create off, a folder missing on disk fails and empties Path; an id the lookup does not
    // know fails even with Create on.
    EXPECT_FALSE(SHGetSpecialFolderPath(CSIDL_DESKTOP, Path, false));
    EXPECT_EQ(Path, u"");
    EXPECT_FALSE(SHGetSpecialFolderPath(0x7777, Path, true));
}

TEST_F(SystemFolders, UserDirsGiveAbsoluteAndHomeValuesOnly)
{
    TTempFolder Elsewhere;
    // Only values under $HOME and absolute values are taken, and the absolute one is made on disk;
    // the $OTHER and relative values fall back to the usual names under home.
    WriteUserDirs("# written by xdg-user-dirs-update\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                  "XDG_DOCUMENTS_DIR=\"" +
        Elsewhere.Path().string() +
        "/Docs\"\n"
        "XDG_MUSIC_DIR=\"$OTHER/Music\"\n"
        "XDG_PICTURES_DIR=\"relative/Pics\"\n");
    EXPECT_EQ(Folder(CSIDL_DESKTOP), InHome("Schreibtisch/"));
    EXPECT_EQ(Folder(CSIDL_PERSONAL), UTF8ToString(Elsewhere.Path().string() + "/Docs/"));
    EXPECT_TRUE(fs::is_directory(Elsewhere / "Docs"));
    EXPECT_EQ(Folder(CSIDL_MYMUSIC), InHome("Music/"));
    EXPECT_EQ(Folder(CSIDL_MYPICTURES), InHome("Pictures/"));

    // XDG_CONFIG_HOME moves the file; relative XDG values are ignored.
    TTempFolder Config;
    TScopedEnv ConfigVar("XDG_CONFIG_HOME", Config.Path().string());
    TScopedEnv DataVar("XDG_DATA_HOME", "relative/data");
    TScopedEnv TmpVar("TMPDIR", Config.Path().string());
    // The new config folder has no user-dirs.dirs, so the desktop falls back to its usual name;
    // TMPDIR gains a trailing slash.
    EXPECT_EQ(Folder(CSIDL_DESKTOP), InHome("Desktop/"));
    EXPECT_EQ(GetAppDataDirectory(), InHome(".local/share/"));
    EXPECT_EQ(GetTempPath(), UTF8ToString(Config.Path().string() + "/"));
}

TEST_F(SystemFolders, FixedFoldersAndNames)
{
    for (const String& F : { GetWindowsDirectory(), GetSystemDirectory(), GetProgramFilesDirectory() }) {
        ASSERT_FALSE(F.empty());
        EXPECT_EQ(F.front(), u'/');
        EXPECT_EQ(F.back(), u'/');
    }
    EXPECT_FALSE(GetComputerName().empty());
    EXPECT_EQ(GetComputerName().find(u'/'), String::npos);
    EXPECT_FALSE(GetUserName().empty());
}
