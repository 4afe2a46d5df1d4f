#include "platform/rtl/testing/Testing.h"
#include "sorvane/tests/CarvingSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <set>

namespace fs = std::filesystem;

// The demo card of scripts/make-card-image, judged with mtools: a FAT32
// card of 64 MiB whose kept photos read back as they were written and
// whose deleted ones still lie whole in the free clusters. The signature
// scan alone finds every one of them whole, and nothing else.
TEST(CardImageScript, MakesACardWithAThirdOfItsPhotosDeleted)
{
    for (const char* Tool : { "convert", "ffmpeg", "mcopy", "minfo" })
        if (!Testing::HaveTool(Tool))
            GTEST_SKIP() << Tool << " is not installed";
    const fs::path Script =
        fs::path(__FILE__).parent_path().parent_path().parent_path() / "scripts" / "make-card-image";
    Testing::TTempFolder Folder;
    const fs::path Image = Folder / "card.bin";
    const Testing::TToolResult Made = Testing::RunTool({ Script.string(), Image.string() });
    ASSERT_EQ(Made.ExitCode, 0) << Made.Output;
    EXPECT_EQ(fs::file_size(Image), 64u << 20);
    const std::string Info = Testing::RunTool({ "minfo", "-i", Image.string() }).Output;
    EXPECT_NE(Info.find("FAT32"), std::string::npos) << Info;

    const fs::path Originals = Folder / "card.bin.originals";
    std::set<std::string> Kept, Deleted;
    for (const auto& E : fs::directory_iterator(Originals))
        if (E.is_regular_file())
            Kept.insert(E.path().filename().string());
    for (const auto& E : fs::directory_iterator(Originals / "deleted"))
        Deleted.insert(E.path().filename().string());
    EXPECT_GE(Kept.size() + Deleted.size(), 30u);
    EXPECT_EQ(Deleted.size(), (Kept.size() + Deleted.size()) / 3);
    EXPECT_TRUE(Kept.count("MVI_0031.MP4") || Deleted.count("MVI_0031.MP4"));

    // Kept files read back byte for byte; deleted ones are gone from the
    // folder.
    const std::string Listing = Testing::RunTool({ "mdir", "-b", "-i", Image.string(), "::/DCIM/100PHOTO" }).Output;
    for (const std::string& Name : Kept) {
        SCOPED_TRACE(Name);
        const fs::path Out = Folder / ("out-" + Name);
        ASSERT_EQ(
            Testing::RunTool({ "mcopy", "-i", Image.string(), "::/DCIM/100PHOTO/" + Name, Out.string() }).ExitCode, 0);
        EXPECT_EQ(Testing::ReadFileBytes(Out), Testing::ReadFileBytes(Originals / Name));
    }
    for (const std::string& Name : Deleted)
        EXPECT_EQ(Listing.find(Name), std::string::npos) << Name;

    // A deleted file's bytes still lie on the card, from a cluster's start.
    const Testing::Bytes Card = Testing::ReadFileBytes(Image);
    for (const std::string& Name : Deleted) {
        SCOPED_TRACE(Name);
        const Testing::Bytes File = Testing::ReadFileBytes(Originals / "deleted" / Name);
        ASSERT_FALSE(File.empty());
        const auto At = std::search(Card.begin(), Card.end(), File.begin(), File.end());
        ASSERT_NE(At, Card.end());
        EXPECT_EQ((At - Card.begin()) % 512, 0);
    }

    // The signature scan of the whole card: every original, kept or
    // deleted, byte for byte, and no junk beside them.
    CarvingTest::TScanResult R;
    CarvingTest::Scan(Card, R);
    std::vector<Testing::Bytes> Found;
    for (Integer I = 0; I < R.Files->Count(); ++I)
        Found.push_back(CarvingTest::Carved(Card, R.Files->Items(I)));
    for (const auto& E : fs::recursive_directory_iterator(Originals))
        if (E.is_regular_file())
            EXPECT_NE(std::find(Found.begin(), Found.end(), Testing::ReadFileBytes(E.path())), Found.end())
                << E.path().filename();
    EXPECT_EQ(Found.size(), Kept.size() + Deleted.size());
}
