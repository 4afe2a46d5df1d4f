// The pack reply: which "<file>" names reach the disk, and that a pack
// goes in whole or not at all.
#include "lumeno/tests/LumenoTestSupport.h"
#include "framework/core/XCore.Filers.h"
#include "framework/core/XCore.IO.h"
#include "lumeno/packs/XFoto.Pack.NetFiler.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using LumenoTesting::TScopedAppFolders;

std::string Element(const std::string& File, const std::string& Bin)
{
    return "<wfp_item name=\"" + File + "\">\r\n<file>" + File + "</file><bin>" + Bin + "</bin>\r\n</wfp_item>\r\n";
}

std::string Document(const std::string& Elements)
{
    return "<wfp>\r\n" + Elements + "</wfp>\r\n";
}

class XFotoPackNetFilerTest : public ::testing::Test {
protected:
    Testing::TTempFolder Root { "lumeno-wfp" };
    fs::path Data = Root / "data";
    fs::path Pictures = Data / "Pictures";
    TScopedAppFolders Folders { Root.File("program/"), UTF8ToString((Data.string() + "/")) };
    TOwnedPtr<TXWfpItemCollection> Items { New<TXWfpItemCollection>(static_cast<TPersistent*>(nullptr)) };

    bool Load(const std::string& Text)
    {
        return FilerLoadFromString(RawBytes(Text), TXWfpItemTagFiler::StaticClass(), Items.get(), false, nullptr);
    }
    // Every file under the root, as "relative path=contents".
    std::vector<std::string> Tree() const
    {
        std::vector<std::string> Out;
        for (auto& E : fs::recursive_directory_iterator(Root.Path()))
            if (E.is_regular_file()) {
                const Testing::Bytes B = Testing::ReadFileBytes(E.path());
                Out.push_back(fs::relative(E.path(), Root.Path()).string() + "=" + std::string(B.begin(), B.end()));
            }
        std::sort(Out.begin(), Out.end());
        return Out;
    }
};

// Names from the reply stay one file of the pictures folder.
TEST_F(XFotoPackNetFilerTest, OnlyPlainNamesReachThePicturesFolder)
{
    struct Case {
        std::string File;
        std::string Written; // the file under the root, or empty
    };
    const Case Cases[] = {
        { "p1", "data/Pictures/p1.wft" },
        { "Winter 2027", "data/Pictures/Winter 2027.wft" },
        { "..", "" },
        { ".", "" },
        { "", "" },
        { "../x", "" },
        { "a/b", "" },
        { "a\\b", "" },
        { "../../outside", "" },
        { "/tmp/abs", "" },
        { std::string("nul\0x", 5), "" },
        // Macros are not expanded in the name: this is a plain file.
        { "<data>", "data/Pictures/<data>.wft" },
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.File);
        fs::remove_all(Data);
        EXPECT_TRUE(Load(Document(Element(C.File, "PACK-" + C.File))));
        const std::vector<std::string> Want = C.Written.empty()
            ? std::vector<std::string> {}
            : std::vector<std::string> { C.Written + "=PACK-" + C.File };
        EXPECT_EQ(Tree(), Want);
    }
}

TEST_F(XFotoPackNetFilerTest, EachElementWritesItsPackAndSkipsTheRest)
{
    fs::create_directories(Pictures);
    Testing::WriteFileBytes(Pictures / "old.wft", { 'o', 'l', 'd' });
    const std::string Bin("bin\0</file><file>evil</file>\xff", 29);
    EXPECT_TRUE(Load(Document(Element("a", Bin) + Element("old", "new bytes") + Element("../old", "x") +
        "<wfp_item name=\"nobin\"><file>nobin</file></wfp_item>" + Element("empty", "") +
        "<wfp_item><bin>noname</bin></wfp_item>")));
    EXPECT_EQ(Tree(), (std::vector<std::string> { "data/Pictures/a.wft=" + Bin, "data/Pictures/old.wft=new bytes" }));
    ASSERT_EQ(Items->Count(), 6);
    EXPECT_EQ(Testing::U8(Items->Items(0)->FileName()), (Pictures / "a.wft").string());
    EXPECT_TRUE(Items->Items(2)->FileName().empty());
    EXPECT_EQ(GetXErrorCode(), 0);
}

// A pack that cannot be written (here a folder holds its name, so the
// rename fails) leaves what was there and no temporary file beside it;
// the reply's other packs still come.
TEST_F(XFotoPackNetFilerTest, AFailedWriteKeepsWhatWasThere)
{
    fs::create_directories(Pictures / "p.wft");
    Testing::WriteFileBytes(Pictures / "p.wft" / "kept", { 'o', 'l', 'd' });
    ClearXError();
    EXPECT_TRUE(Load(Document(Element("p", "new") + Element("q", "next"))));
    EXPECT_EQ(Tree(), (std::vector<std::string> { "data/Pictures/p.wft/kept=old", "data/Pictures/q.wft=next" }));
    EXPECT_EQ(GetXErrorCode(), 0); // ignored, as the Part says
}

// One reply writes at most the files of one reply, all synced once; a
// reply with an element that never ends still brings the whole ones
// before it.
TEST_F(XFotoPackNetFilerTest, AReplyWritesAtMostItsCapOfPacks)
{
    std::string Many;
    for (int I = 0; I < 5000; ++I)
        Many += Element("p" + std::to_string(I), "PACK");
    struct TCase {
        const char* Name;
        std::string Reply;
        std::string Result;
    };
    const TCase Cases[] = {
        { "5000 packs", Document(Many), "1000 packs, p0 to p999" },
        { "the third element unended", Document(Element("p0", "A") + Element("p1", "B") + "<wfp_item><file>p2</file>"),
            "2 packs, p0 to p1" },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::remove_all(Data);
        const Testing::TBoundedRun Run = Testing::RunBounded(
            [&] {
                Load(C.Reply);
                int Count = 0, Last = -1, First = 1 << 30;
                if (fs::exists(Pictures))
                    for (const auto& E : fs::directory_iterator(Pictures)) {
                        const int N = std::stoi(E.path().stem().string().substr(1));
                        ++Count;
                        Last = std::max(Last, N);
                        First = std::min(First, N);
                    }
                return std::to_string(Count) + " packs, p" + std::to_string(First) + " to p" + std::to_string(Last);
            },
            1024);
        Testing::PrintBoundedRun(C.Name, Int64(C.Reply.size()), Run);
        ASSERT_TRUE(Run.Exited);
        EXPECT_EQ(Run.Result, C.Result);
        EXPECT_LT(Run.PeakKiB, 64 * 1024);
    }
}

// Our writer and reader agree: a document written for two packs puts both
// on disk as they were.
TEST_F(XFotoPackNetFilerTest, WrittenDocumentsReadBack)
{
    TOwnedPtr<TXWfpItemCollection> Out(New<TXWfpItemCollection>(static_cast<TPersistent*>(nullptr)));
    const Testing::Bytes Pack = Testing::RandomBytes(70000, 7);
    for (const char* Name : { "one", "two" }) {
        TXWfpItem* Item = Out->Add();
        Item->SetName(UTF8ToString(Name));
        Item->Stream()->WriteBuffer(Pack.data(), Int64(Pack.size()));
    }
    TOwnedPtr<TMemoryStream> Doc(New<TMemoryStream>());
    ASSERT_TRUE(FilerSaveToStream(Doc.get(), TXWfpItemTagFiler::StaticClass(), Out.get(), false, nullptr));
    const Testing::Bytes Text = Testing::StreamBytes(Doc.get());
    ASSERT_TRUE(Load(std::string(Text.begin(), Text.end())));
    EXPECT_EQ(Testing::ReadFileBytes(Pictures / "one.wft"), Pack);
    EXPECT_EQ(Testing::ReadFileBytes(Pictures / "two.wft"), Pack);
}

TEST(IsOnePathComponentTest, Names)
{
    for (const char16_t* Good : { u"a", u"a.b", u"...", u"a b", u".hidden" })
        EXPECT_TRUE(IsOnePathComponent(Good)) << Testing::U8(Good);
    for (StringView Bad : { StringView(u""), StringView(u"."), StringView(u".."), StringView(u"a/b"),
             StringView(u"a\\b"), StringView(u"/"), StringView(u"a\0b", 3) })
        EXPECT_FALSE(IsOnePathComponent(Bad)) << Testing::U8(String(Bad));
}

}
