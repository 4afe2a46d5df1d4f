// The folder dialog: the folder tree's roots and lazily read folders, new
// folders, the modal run, the least sizes of it and of the about dialog, and
// its gallery.
#include "framework/forms/tests/FormsTestSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "framework/forms/XSpark.VCL.Dlgs.About.h"
#include "framework/forms/XSpark.VCL.Dlgs.Folder.h"
#include "platform/win/Input.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace FormsTests;
namespace fs = std::filesystem;

namespace {

// A home folder of its own: Pictures/2024/May, a hidden .cache, a link
// to a folder and a file, none of which but the folders shows.
class FolderDialog : public TSkinnedFixture {
protected:
    // The HOME and XDG_CONFIG_HOME members already point into the temp folder when this runs, so
    // the folder tree built here is the home that the roots are read from.
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        fs::create_directories(Home / "Pictures" / "2024" / "May");
        fs::create_directories(Home / ".cache");
        fs::create_directories(Home / "Music");
        fs::create_directory_symlink(Home / "Music", Home / "Link to music");
        std::ofstream(Home / "notes.txt") << "x";
    }
    // The shared fonts again once the metrics are back at 96 dpi.
    void TearDown() override
    {
        ::Screen->SetPixelsPerInch(96);
        TSkinnedFixture::TearDown();
        InitSharedFonts();
    }
    // Converts a filesystem path to a String through its UTF-8 form.
    String Path(const fs::path& P) const { return UTF8ToString(P.string()); }
    // Collects only the direct children, in the order the tree holds them.
    std::vector<String> ChildNames(TTreeNode* Node)
    {
        std::vector<String> Names;
        for (TTreeNode* C = Node->GetFirstChild(); C; C = C->GetNextSibling())
            Names.push_back(C->Text());
        return Names;
    }

    Testing::TTempFolder Temp;
    // Temp is declared before Home and HomeEnv, which depend on its path, so it is initialised
    // first; both build the same home path.
    fs::path Home = Temp.Path() / "ann";
    Testing::TScopedEnv HomeEnv { "HOME", (Temp.Path() / "ann").string() };
    Testing::TScopedEnv ConfigEnv { "XDG_CONFIG_HOME", (Temp.Path() / "config").string() };
    Testing::TModalScript Player;
};

// An about text of eight lines: taller than the designed product frame.
struct TTallAboutText : IXAboutComposer {
    // One label factory is added eight times, with a new line after each, which gives the eight
    // lines.
    void Compose(IXComposer* Composer) override
    {
        IPtr<IXComposableControlFactory> Line(New<TXComposableLabel>(u"A line", SharedFonts(1)));
        Composer->BeginCompose();
        for (Integer I = 0; I < 8; ++I)
            Composer->Add(Line.Get())->NewLine();
        Composer->EndCompose();
    }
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
    // The hidden folder shows and the list is in sorted order, while the symlinked folder and the
    // file are left out.
    EXPECT_EQ(ChildNames(HomeNode), (std::vector<String> { u".cache", u"Music", u"Pictures" }));
    EXPECT_TRUE(HomeNode->Expanded());

    std::vector<String> Changed;
    Tree->OnPathChanged = [&](TObject*, const String& P) { Changed.push_back(P); };
    // A trailing slash is accepted, and the path is reported without it.
    ASSERT_TRUE(Tree->SetPath(Path(Home / "Pictures" / "2024" / "May") + u"/"));
    EXPECT_EQ(Tree->Path(), Path(Home / "Pictures" / "2024" / "May"));
    // The longest root that holds it: Pictures, not Home.
    EXPECT_EQ(Tree->Selected()->Level(), 2);
    // Exactly one change is reported for the one successful SetPath.
    EXPECT_EQ(Changed, std::vector<String> { Path(Home / "Pictures" / "2024" / "May") });
    // A missing path and a path to a file both fail and leave the selection where it was.
    EXPECT_FALSE(Tree->SetPath(Path(Home / "missing")));
    EXPECT_FALSE(Tree->SetPath(Path(Home / "notes.txt")));
    EXPECT_EQ(Tree->Path(), Path(Home / "Pictures" / "2024" / "May"));
}

TEST_F(FolderDialog, ANewFolderTwiceGivesTheNameThenTheNameWithOne)
{
    auto* Frm = New<TXFolderFrm>(nullptr);
    Frm->FolderTreeView()->SetPath(Path(Home / "Pictures"));
    // Makes "New Folder" inside the selected folder and selects it; the second click finds that
    // name taken and uses "New Folder1".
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
    // Confirming adds a slash to the start folder, a typed folder comes back with a slash, and
    // cancelling answers false and leaves Folder as passed, without a slash.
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
            // The edit is read before anything is typed, so this shows the starting folder as the
            // dialog received it.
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

// Neither dialog gets smaller than designed at the screen's scale, whether
// the program or the screen sizes it: the folder form (300 x 300 with a
// frame the window manager draws outside) and the about form's product
// frame (80 high, or as tall as its text); nothing leaves the client area
// and no aligned control covers another.
TEST_F(FolderDialog, TheFolderAndAboutWindowsKeepTheirLeastSizes)
{
    // Run opens the dialog modally, Kept picks the control whose size is checked, and the least
    // sizes are given at 96 dpi; a width of 0 leaves the width unchecked.
    const struct {
        const char* Name;
        std::function<void()> Run;
        std::function<TControl*(TCustomForm*)> Kept;
        Integer MinWidth, MinHeight;
    } Cases[] = {
        { "folder",
            [&] {
                String Folder = Path(Home);
                ShowFolderDialog(u"Folder", u"", Folder);
            },
            [](TCustomForm* F) -> TControl* { return F; }, 284, 268 },
        { "about",
            [] {
                TOwnedPtr<TXAboutDialog> About(New<TXAboutDialog>(nullptr));
                About->Execute();
            },
            [](TCustomForm* F) -> TControl* { return DynamicCast<TXAboutFrm>(F)->ProductFrame(); }, 0, 80 },
        { "about-tall",
            [] {
                TTallAboutText Text;
                TOwnedPtr<TXAboutDialog> About(New<TXAboutDialog>(nullptr));
                About->Options()->Composer = &Text;
                About->Execute();
            },
            [](TCustomForm* F) -> TControl* { return DynamicCast<TXAboutFrm>(F)->ProductFrame(); }, 0, 80 },
    };
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        for (const auto& Case : Cases) {
            SCOPED_TRACE(std::to_string(Dpi) + " " + Case.Name);
            Player.Start({ [&] {
                TCustomForm* Form = ::Screen->ActiveForm();
                ASSERT_NE(Form, nullptr);
                const auto Check = [&](const char* Who) {
                    SCOPED_TRACE(Who);
                    TControl* Kept = Case.Kept(Form);
                    // MulDiv scales the least size to the DPI: at 144 dpi, 80 becomes 120 and 268
                    // becomes 402.
                    EXPECT_GE(Kept->Width(), MulDiv(Case.MinWidth, Dpi, 96));
                    EXPECT_GE(Kept->Height(), MulDiv(Case.MinHeight, Dpi, 96));
                    // Every visible control must end within the client area.
                    for (Integer I = 0; I < Form->ControlCount(); ++I)
                        if (TControl* C = Form->Controls(I); C->Visible()) {
                            EXPECT_LE(C->Left() + C->Width(), Form->ClientWidth());
                            EXPECT_LE(C->Top() + C->Height(), Form->ClientHeight());
                            // Controls that are not aligned may overlap others; only pairs of
                            // visible aligned controls are compared.
                            for (Integer J = 0; J < I; ++J)
                                if (TControl* O = Form->Controls(J);
                                    O->Visible() && C->Align() != alNone && O->Align() != alNone) {
                                    const TRect A = C->BoundsRect(), B = O->BoundsRect();
                                    // Two rectangles overlap only when both their horizontal and
                                    // vertical spans share a positive length, so controls whose
                                    // edges touch pass.
                                    EXPECT_FALSE(std::max(A.Left, B.Left) < std::min(A.Right, B.Right) &&
                                        std::max(A.Top, B.Top) < std::min(A.Bottom, B.Bottom));
                                }
                        }
                };
                Check("as shown");
                // The program asks for 100 x 100, and the form must still hold its least size; the
                // bounds it ends up with are kept as Least.
                Form->SetBounds(10, 10, 100, 100);
                Check("the program");
                const TRect Least = Form->BoundsRect();
                Pump();
                SavePicture(Form->Handle(), std::string(Case.Name) + "-dialog-least-" + std::to_string(Dpi) + ".png");
                // The form is first made large, and then a placed event is posted as if the window
                // manager had applied the 100 x 100 request, so the form has to shrink back to
                // Least by itself.
                Form->SetBounds(10, 10, 900, 700);
                TInputEvent Placed = TInputEvent::WindowEvent(TInputEvent::Placed, Form->Handle());
                Placed.Bounds = { 10, 10, 110, 110 }; // what the program asked
                PostInput(Placed);
                Pump();
                Check("the screen");
                EXPECT_EQ(Form->BoundsRect(), Least);
                // The presenter's window must agree with the form's bounds.
                EXPECT_EQ(Presenter.Bounds(Form->Handle()),
                    (RECT { Least.Left, Least.Top, Least.Right, Least.Bottom }));
                // Cancelling ends the modal run, so Case.Run returns and the next case can start.
                Form->SetModalResult(mrCancel);
            } });
            Case.Run();
        }
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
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
        // Starts in Pictures/2024 with a long prompt; the script saves the picture and cancels.
        ShowFolderDialog(u"Recover files to", u"Choose the folder for the recovered files", Folder);
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
    }
}
