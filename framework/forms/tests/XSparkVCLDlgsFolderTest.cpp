// The folder dialog: the folder tree's roots and lazily read folders, new
// folders, the modal run and its gallery.
#include "FormsTestSupport.h"
#include "win/tests/ModalScript.h"
#include "forms/XSpark.VCL.Dlgs.Folder.h"
#include "graphics/tests/ScopedDpi.h"
#include <filesystem>
#include <fstream>

using namespace FormsTests;
namespace fs = std::filesystem;

namespace {

// A home folder of its own: Pictures/2024/May, a hidden .cache, a link
// to a folder and a file, none of which but the folders shows.
class FolderDialog : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        fs::create_directories(Home / "Pictures" / "2024" / "May");
        fs::create_directories(Home / ".cache");
        fs::create_directories(Home / "Music");
        fs::create_directory_symlink(Home / "Music", Home / "Link to music");
        std::ofstream(Home / "notes.txt") << "x";
    }
    void TearDown() override
    {
        ::Screen->SetPixelsPerInch(96);
        TSkinnedFixture::TearDown();
    }
    String Path(const fs::path& P) const { return UTF8ToString(P.string()); }
    std::vector<String> ChildNames(TTreeNode* Node)
    {
        std::vector<String> Names;
        for (TTreeNode* C = Node->GetFirstChild(); C; C = C->GetNextSibling())
            Names.push_back(C->Text());
        return Names;
    }

    Testing::TTempFolder Temp;
    fs::path Home = Temp.Path() / "ann";
    Testing::TScopedEnv HomeEnv { "HOME", (Temp.Path() / "ann").string() };
    Testing::TScopedEnv ConfigEnv { "XDG_CONFIG_HOME", (Temp.Path() / "config").string() };
    Testing::TModalScript Player;
};

}

TEST_F(FolderDialog, TheTreeShowsFoldersOnlyReadWhenExpanded)
{
    const auto Roots = TXShellTreeView::RootFolders();
    ASSERT_GE(Roots.size(), 3u);
    EXPECT_EQ(Roots[0], (std::pair<String, String> { u"Home", Path(Home) }));
    EXPECT_EQ(Roots[1], (std::pair<String, String> { u"Pictures", Path(Home / "Pictures") })); // no desktop folder
    EXPECT_EQ(Roots[2], (std::pair<String, String> { u"File System", u"/" }));

    auto* Tree = New<TXShellTreeView>(Form);
    Tree->SetParent(Form);
    TTreeNode* HomeNode = Tree->Items()->GetFirstNode();
    ASSERT_NE(HomeNode, nullptr);
    EXPECT_EQ(HomeNode->Count(), 1); // only the placeholder until it opens
    HomeNode->Expand(false);
    EXPECT_EQ(ChildNames(HomeNode), (std::vector<String> { u".cache", u"Music", u"Pictures" }));
    EXPECT_TRUE(HomeNode->Expanded());

    std::vector<String> Changed;
    Tree->OnPathChanged = [&](TObject*, const String& P) { Changed.push_back(P); };
    ASSERT_TRUE(Tree->SetPath(Path(Home / "Pictures" / "2024" / "May") + u"/"));
    EXPECT_EQ(Tree->Path(), Path(Home / "Pictures" / "2024" / "May"));
    // The longest root that holds it: Pictures, not Home.
    EXPECT_EQ(Tree->Selected()->Level(), 2);
    EXPECT_EQ(Changed, std::vector<String> { Path(Home / "Pictures" / "2024" / "May") });
    EXPECT_FALSE(Tree->SetPath(Path(Home / "missing")));
    EXPECT_FALSE(Tree->SetPath(Path(Home / "notes.txt")));
    EXPECT_EQ(Tree->Path(), Path(Home / "Pictures" / "2024" / "May"));
}

TEST_F(FolderDialog, ANewFolderTwiceGivesTheNameThenTheNameWithOne)
{
    auto* Frm = New<TXFolderFrm>(nullptr);
    Frm->FolderTreeView()->SetPath(Path(Home / "Pictures"));
    Frm->NewFolderBtnClick(nullptr);
    EXPECT_EQ(Frm->FolderEdit()->Text(), Path(Home / "Pictures" / "New Folder"));
    EXPECT_EQ(Frm->FolderTreeView()->Path(), Path(Home / "Pictures" / "New Folder"));
    Frm->FolderTreeView()->SetPath(Path(Home / "Pictures"));
    Frm->NewFolderBtnClick(nullptr);
    EXPECT_EQ(Frm->FolderEdit()->Text(), Path(Home / "Pictures" / "New Folder1"));
    EXPECT_TRUE(fs::is_directory(Home / "Pictures" / "New Folder"));
    EXPECT_TRUE(fs::is_directory(Home / "Pictures" / "New Folder1"));
    // Nothing selected: nothing made.
    Frm->FolderTreeView()->SetSelected(nullptr);
    Frm->NewFolderBtnClick(nullptr);
    EXPECT_FALSE(fs::exists(Home / "Pictures" / "New Folder2"));
    Frm->Free();
}

TEST_F(FolderDialog, TheDialogStartsInTheFolderAndAnswersTheChosenOneWithASlash)
{
    struct TCase {
        const char* Name;
        bool Confirm;
        std::string Typed; // empty: take the tree's
        bool Answer;
        std::string Folder;
    };
    const std::string Start = (Home / "Pictures" / "2024").string();
    const TCase Cases[] = {
        { "confirmed as shown", true, "", true, Start + "/" },
        { "a typed folder", true, "/elsewhere/new", true, "/elsewhere/new/" },
        { "cancelled", false, "", false, Start },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        String Seen, Caption;
        Player.Start({ [&] {
            auto* Frm = DynamicCast<TXFolderFrm>(::Screen->ActiveForm());
            ASSERT_NE(Frm, nullptr);
            Seen = Frm->FolderEdit()->Text();
            Caption = Frm->Caption();
            if (!C.Typed.empty())
                Frm->FolderEdit()->SetText(UTF8ToString(C.Typed));
            (C.Confirm ? Frm->OKBtn() : Frm->CancelBtn())->Click();
        } });
        String Folder = UTF8ToString(Start);
        EXPECT_EQ(ShowFolderDialog(u"Restore to", u"Choose:", Folder), C.Answer);
        EXPECT_EQ(Testing::U8(Folder), C.Folder);
        EXPECT_EQ(Testing::U8(Seen), Start);
        EXPECT_EQ(Caption, u"Restore to");
    }
}

TEST_F(FolderDialog, Gallery)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        Player.Start({ [&] {
            auto* Frm = DynamicCast<TXFolderFrm>(::Screen->ActiveForm());
            ASSERT_NE(Frm, nullptr);
            Pump();
            SavePicture(Frm->Handle(), "folder-dialog-" + std::to_string(Dpi) + ".png");
            Frm->CancelBtn()->Click();
        } });
        String Folder = Path(Home / "Pictures" / "2024");
        ShowFolderDialog(u"Recover files to", u"Choose the folder for the recovered files", Folder);
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
    }
}
