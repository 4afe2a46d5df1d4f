/*
 * Checks TXQVSystem's folder lookup, macro expansion and shell opening, plus the shared system
 * image lists. The SystemObject fixture points HOME at a temporary folder and puts a recorder
 * named xdg-open first on PATH. Opening a file, link or mail address therefore writes its
 * arguments to a record file instead of starting a real program. The tests compare folders with
 * paths under that home, and the recorded argument lists with the expected ones.
 */
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.System.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/ShellExecute.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Testing::TScopedEnv;
using Testing::TTempFolder;
using TArgs = Testing::TRecorder::TArgs;

namespace {

class SystemObject : public testing::Test {
protected:
    // Builds the expected absolute path under the temporary home.
    String InHome(const std::string& Rest) { return UTF8ToString(Home.Path().string() + "/" + Rest); }

    TTempFolder Home;
    // Members are built in declaration order, so Home exists before HOME points at it, and Bin
    // exists before Record, the recorder and PATH use it.
    TScopedEnv HomeVar { "HOME", Home.Path().string() };
    TTempFolder Bin;
    fs::path Record = Bin / "record";
    Testing::TRecorder Opener { Bin / "xdg-open", Record };
    TScopedEnv Path { "PATH", Bin.Path().string() + ":" + std::getenv("PATH") };
};

}

TEST_F(SystemObject, FoldersAreFoundOnceAndExpandAsMacros)
{
    fs::create_directories(Home / ".config");
    // Only the pictures folder is redirected; the others keep their paths under home.
    const std::string Dirs = "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    Testing::WriteFileBytes(Home / ".config/user-dirs.dirs", Testing::Bytes(Dirs.begin(), Dirs.end()));
    TOwnedPtr<TXQVSystem> Sys(New<TXQVSystem>());

    EXPECT_EQ(Sys->Folder(TXQVSystem::sfHome), InHome(""));
    EXPECT_EQ(Sys->Folder(TXQVSystem::sfUserPrograms), InHome("Programs/"));
    EXPECT_EQ(Sys->Folder(TXQVSystem::sfDocuments), InHome("Documents/"));
    EXPECT_EQ(Sys->Folder(TXQVSystem::sfPictures), InHome("Bilder/"));
    EXPECT_EQ(Sys->Folder(TXQVSystem::sfAppData), InHome(".local/share/"));
    // Looking the folders up makes none of them.
    for (const char* Made : { "Bilder", "Desktop", "Documents", "Music", "Pictures" })
        EXPECT_FALSE(fs::exists(Home / Made)) << Made;
    // Every folder must be non-empty and end in '/', except the computer and user names.
    for (Integer I = 0; I < TXQVSystem::sfCount; ++I) {
        const String& F = Sys->Folder(TXQVSystem::TFolder(I));
        ASSERT_FALSE(F.empty()) << I;
        if (I == TXQVSystem::sfComputerName || I == TXQVSystem::sfUserName)
            EXPECT_NE(F.back(), u'/');
        else
            EXPECT_EQ(F.back(), u'/');
    }

    // Each occurrence of a macro is replaced, and macro names match only in lower case.
    EXPECT_EQ(Sys->ExpandMacros(u"<mypictures>x <mypictures>"), InHome("Bilder/x ") + InHome("Bilder/"));
    EXPECT_EQ(Sys->ExpandMacros(u"<MyPictures>"), u"<MyPictures>");
    // The process's own object expands through the macro registry.
    EXPECT_EQ(ExpandPathMacros(u"<home>Recovered\\<user>"),
        QVSystem()->Folder(TXQVSystem::sfHome) + u"Recovered/" + QVSystem()->Folder(TXQVSystem::sfUserName));

    // Freed, it has left the registry (a sanitizer build would see a call
    // into the freed object).
    Sys.reset();
    EXPECT_EQ(ExpandPathMacros(u"<mypictures>"), QVSystem()->Folder(TXQVSystem::sfPictures));
}

TEST_F(SystemObject, OpensFilesLinksAndMailThroughTheShell)
{
    TXQVSystem* Sys = QVSystem();
    EXPECT_TRUE(Sys->ShellOpen(u"https://example.com/"));
    // MailTo adds the mailto: prefix unless the address already starts with it, in any letter
    // case.
    EXPECT_TRUE(Sys->MailTo(u"ann@example.com"));
    EXPECT_TRUE(Sys->MailTo(u"mailto:bob@example.com"));
    EXPECT_TRUE(Sys->MailTo(u"MAILTO:eve@example.com"));
    // Not at the start: the prefix still goes before it.
    EXPECT_TRUE(Sys->MailTo(u"x?subject=mailto:"));
    // Printing, installing and unknown verbs return false and start nothing, which the record
    // confirms.
    EXPECT_FALSE(Sys->ShellExecute(xsvPrint, u"/etc/hostname", {}, {}));
    EXPECT_FALSE(Sys->ShellExecute(xsvInstall, u"/etc/hostname", {}, {}));
    EXPECT_FALSE(Sys->ShellExecute(7, u"/etc/hostname", {}, {}));
    EXPECT_TRUE(Sys->ShellExecute(xsvExplore, u"/etc", {}, {}));
    // The records are compared only after WaitForStartedPrograms, and sorting makes the comparison
    // independent of the order in which the runs finished.
    WaitForStartedPrograms();
    auto Runs = Opener.Runs();
    std::sort(Runs.begin(), Runs.end());
    std::vector<TArgs> Expected = { { "https://example.com/" }, { "mailto:ann@example.com" },
        { "mailto:bob@example.com" }, { "MAILTO:eve@example.com" }, { "mailto:x?subject=mailto:" }, { "/etc" } };
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Runs, Expected);
}

TEST(SystemImages, SharedListsExistEmpty)
{
    // Both lists are shared, 32-bit and start empty; only their image widths differ.
    for (TCustomImageList* List : { SystemImagesLarge(), SystemImagesSmall() }) {
        ASSERT_NE(List, nullptr);
        EXPECT_TRUE(List->ShareImages());
        EXPECT_EQ(List->ColorDepth(), cd32Bit);
        EXPECT_EQ(List->Count(), 0);
    }
    EXPECT_EQ(SystemImagesLarge()->Width(), 32);
    EXPECT_EQ(SystemImagesSmall()->Width(), 16);
    // An ID with no folder gives empty text.
    EXPECT_EQ(GetSpecialFolderPath(0x7777), u"");
}
