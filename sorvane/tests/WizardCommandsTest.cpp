/*
 * Tests the wizard's command objects: choosing a card image through the desktop chooser's fallback
 * form, picking and checking a restore folder, the failure text for each operation code, and the
 * comparers that sort found files. The fixture forces the chooser's fallback and scripts its
 * answers through OnFallbackShow, swaps the message box procedure for one that records each box's
 * text and icon, and gives every test its own temporary folder. Each case creates a command with
 * New, hands it to an IPtr that releases it at the end of its scope, runs Execute, then checks
 * Done, the chosen name and the recorded boxes.
 */
#include "framework/core/XSpark.Lg.English.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.VCL.Dlgs.Folder.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/testing/Testing.h"
#include "sorvane/carving/XDR.Classes.h"
#include "sorvane/wizard/XDR.View.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include <cerrno>
#include <cstring>
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/win/Drives.h"
#include <gtest/gtest.h>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include "framework/core/XCore.Strings.h"

namespace fs = std::filesystem;
using Testing::U8;

namespace {

struct TShownMessage {
    std::string Text;
    Integer Icon = 0;
};
// File-wide because RecordMessage must be a plain function with no captures; SetUp and each case
// loop clear it so counts start at zero.
std::vector<TShownMessage> Messages;

// Keeps the text as UTF-8 and the icon's id, and answers every box with 1 whatever its buttons.
Integer RecordMessage(const String& Text, const String&, const TXMessageIcon& Icon, Integer, TClass)
{
    Messages.push_back({ U8(Text), Icon.Id });
    return 1;
}

class WizardCommands : public testing::Test {
protected:
    void SetUp() override
    {
        Messages.clear();
        // With the fallback forced, each chooser goes through the form that OnFallbackShow
        // scripts; TearDown undoes both so later tests see the normal chooser.
        TCommonChooser::ForceFallback() = true;
        LoadEnglishWords();
    }
    void TearDown() override
    {
        TCommonChooser::ForceFallback() = false;
        TCommonChooser::OnFallbackShow() = nullptr;
    }
    // The fallback chooser answers each of Answers in turn (empty:
    // cancel) and records the text it started with.
    void Answer(std::vector<std::string> Answers)
    {
        Started.clear();
        // Answers is captured by value because the argument ends with this call. Started is pushed
        // first, so its size minus one indexes the answer: with answers {"a", "b"}, the first show
        // gives "a", the second "b", and a third finds size 3 past 2 and cancels.
        TCommonChooser::OnFallbackShow() = [this, Answers](TForm& Form, TEdit& Edit) {
            Started.push_back(U8(Edit.Text()));
            // Past its answers the user cancels: a chooser asked once more
            // than the case expects ends instead of hanging.
            const std::string A = Started.size() <= Answers.size() ? Answers[Started.size() - 1] : std::string();
            Edit.SetText(UTF8ToString(A));
            Form.SetModalResult(A.empty() ? mrCancel : mrOk);
        };
    }
    // The name joined to this test's temporary folder, as a String.
    String File(const std::string& Name) const { return UTF8ToString((Temp / Name).string()); }

    // The box procedure records instead of showing; the folder procedure is only held, so a test
    // that assigns SelectFolderProc has the original back when the fixture ends.
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc, RecordMessage };
    Testing::TScopedSwap<TXSelectFolderProc> FolderProc { SelectFolderProc };
    Testing::TTempFolder Temp;
    std::vector<std::string> Started;
};

}

TEST_F(WizardCommands, ImageFilesAreChosenInTheDesktopsChoosers)
{
    // Gives the open cases an existing file to accept.
    std::ofstream(Temp / "old.bin") << "card";
    struct TCase {
        const char* Name;
        bool Save;
        std::string Proposed;
        std::vector<std::string> Answers;
        bool Done;
        std::string Chosen;
        bool Warned = false;
    };
    const std::string Dir = Temp.Path().string();
    // A cancelled chooser leaves Done false and FileName at the proposed name; a refused device or
    // folder gives one warning and no second chooser.
    const TCase Cases[] = {
        { "save: a name without extension gets .bin", true, Dir + "/new.bin", { Dir + "/copy" }, true,
            Dir + "/copy.bin" },
        { "save: cancelled", true, Dir + "/new.bin", { "" }, false, Dir + "/new.bin" },
        { "open: an existing card image", false, Dir + "/old.bin", { Dir + "/old.bin" }, true, Dir + "/old.bin" },
        { "open: a missing file is asked again", false, Dir + "/old.bin", { Dir + "/gone.bin", Dir + "/old.bin" }, true,
            Dir + "/old.bin" },
        { "open: cancelled", false, Dir + "/old.bin", { "" }, false, Dir + "/old.bin" },
        // Refused once with the reason, back on the page: no second chooser.
        { "open: a device", false, Dir + "/old.bin", { "/dev/null" }, false, "/dev/null", true },
        { "open: a folder", false, Dir + "/old.bin", { Dir }, false, Dir, true },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Answer(C.Answers);
        Messages.clear();
        // The cast gives both branches of the conditional the same pointer type.
        TXDRImageFileCommand* Cmd = C.Save
            ? static_cast<TXDRImageFileCommand*>(New<TXDRSaveImageFileCommand>(UTF8ToString(C.Proposed)))
            : New<TXDROpenImageFileCommand>(UTF8ToString(C.Proposed));
        IPtr<IXCommand> Hold(Cmd);
        Cmd->Execute();
        EXPECT_EQ(Cmd->Done, C.Done);
        EXPECT_EQ(U8(Cmd->FileName), C.Chosen);
        ASSERT_FALSE(Started.empty());
        EXPECT_EQ(Started.front(), C.Proposed);
        // One chooser shown per answer: the missing-file case is shown twice, the rest once.
        EXPECT_EQ(Started.size(), C.Answers.size());
        ASSERT_EQ(Messages.size(), C.Warned ? 1u : 0u);
        if (C.Warned)
            EXPECT_NE(Messages[0].Text.find("is not a card image file"), std::string::npos) << Messages[0].Text;
    }
}

// A proposed name that does not exist is left out of the chooser's starting text, and the cancel
// leaves FileName empty.
TEST_F(WizardCommands, AProposedImageFileThatDoesNotExistIsNotShown)
{
    Answer({ "" });
    IPtr<IXCommand> Hold;
    auto* Open = New<TXDROpenImageFileCommand>(File("missing.bin"));
    Hold = Open;
    Open->Execute();
    EXPECT_FALSE(Open->Done);
    EXPECT_TRUE(Open->FileName.empty());
    ASSERT_EQ(Started.size(), 1u);
    EXPECT_EQ(Started[0].find("missing.bin"), std::string::npos) << Started[0];
}

TEST_F(WizardCommands, TheRestoreFolderComesFromTheFolderDialogWithATrailingSlash)
{
    auto* Select = New<TXDRSelectRestoreFolderCommand>();
    IPtr<IXCommand> Hold(Select);
    // ShowFolderDialog is the default; setting it to null checks that the command chooses nothing
    // without a dialog.
    EXPECT_EQ(SelectFolderProc, &ShowFolderDialog);
    SelectFolderProc = nullptr;
    Select->Execute();
    EXPECT_TRUE(Select->Folder.empty()); // no dialog: nothing chosen

    // Static because the lambda must convert to a function pointer and so cannot capture.
    static String Title;
    SelectFolderProc = [](const String& Caption, const String&, String& Folder) {
        Title = Caption;
        Folder = u"/media/photos";
        return true;
    };
    Select->Execute();
    // The command adds the trailing slash to "/media/photos".
    EXPECT_EQ(Select->Folder, u"/media/photos/");
    EXPECT_EQ(U8(Title), "Choose the folder for the recovered files");
    // A dialog that returns false leaves Folder empty even though it wrote one.
    SelectFolderProc = [](const String&, const String&, String& Folder) {
        Folder = u"/elsewhere/";
        return false;
    };
    Select->Execute();
    EXPECT_TRUE(Select->Folder.empty());
}

TEST_F(WizardCommands, RestoreFoldersAreCheckedForTheirDriveAndRoomAndARefusedOneLeavesNothing)
{
    std::ofstream(Temp / "a file") << "x";
    // Empty when the temporary folder lies on no block device; the case naming the source drive is
    // then skipped.
    const String Source = DriveOfPath(UTF8ToString(Temp.Path().string()));
    const Int64 Free = FolderFreeSpace(UTF8ToString(Temp.Path().string()));
    ASSERT_GT(Free, 0);
    struct TCase {
        const char* Name;
        String SourceDrive;
        String Folder;
        Int64 Required;
        bool Done;
        std::string Message; // the start of the one message shown, or none
    };
    const TCase Cases[] = {
        { "a card image: only the target is checked", u"", File("out/deep/er"), 1000, true, "" },
        { "another device", u"/dev/null", File("out2"), 0, true, "" },
        { "a folder that cannot be made", u"", File("a file/sub"), 0, false,
            "The folder " + Temp.Path().string() + "/a file/sub could not be created." },
        { "too little room", u"", File("out3/deep"), Free + (Int64(1) << 40), false, "There is not enough free space" },
        { "the source drive itself, though it has room", Source, File("out4"), 0, false,
            "The recovered files cannot be written onto the card" },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        if (C.SourceDrive == Source && Source.empty())
            continue; // this machine's temporary folder is on no block device
        Messages.clear();
        auto* Check = New<TXDRCheckDiskAndRestoreFolderCommand>(C.SourceDrive, C.Folder, C.Required);
        IPtr<IXCommand> Hold(Check);
        Check->Execute();
        EXPECT_EQ(Check->Done, C.Done);
        if (C.Message.empty()) {
            EXPECT_TRUE(Messages.empty());
            EXPECT_TRUE(fs::is_directory(U8(C.Folder)));
        } else {
            ASSERT_EQ(Messages.size(), 1u);
            // rfind at position 0 returns 0 only when C.Message starts the text.
            EXPECT_EQ(Messages[0].Text.rfind(C.Message, 0), 0u) << Messages[0].Text;
            EXPECT_EQ(Messages[0].Icon, IDI_EXCLAMATION);
        }
    }
    // Refused on its drive before anything is made; for its room, the
    // folders made for it go again.
    if (!Source.empty())
        EXPECT_FALSE(fs::exists(Temp / "out4"));
    // The folders made for the refused out3/deep are removed again.
    EXPECT_FALSE(fs::exists(Temp / "out3"));
}

TEST_F(WizardCommands, AFailedOperationSaysWhyByItsCode)
{
    std::ofstream(Temp / "node") << "";
    struct stat St { };
    ASSERT_EQ(::stat((Temp / "node").c_str(), &St), 0);
    const struct group* G = ::getgrgid(St.st_gid);
    // The group that owns the node, or its numeric id when it has no name, as the message names
    // it.
    const std::string Group = G ? G->gr_name : std::to_string(St.st_gid);
    const std::string Node = (Temp / "node").string();
    struct TCase {
        Integer Code, SubCode;
        std::string Text;
    };
    // Each code and subcode maps to one exact text; two different codes with an access-denied
    // subcode give the same group message.
    const TCase Cases[] = {
        { 11, 0, "The card is no longer there." },
        { 10, 13,
            "The card " + Node + " cannot be read by this user. Ask for read access (members of the group " + Group +
                " have it)." },
        { 4, EACCES,
            "The card " + Node + " cannot be read by this user. Ask for read access (members of the group " + Group +
                " have it)." },
        { 45, 28, "The recovered files could not be written to the chosen folder. Is the disk full?" },
        { 45, EROFS,
            "The recovered files could not be written: the chosen folder is on a read-only disk. Please choose another "
            "folder." },
        { 45, EACCES,
            "The recovered files could not be written: this user may not write to the chosen folder. Please choose "
            "another folder." },
        { 45, EIO,
            "The recovered files could not be written to the chosen folder (" + std::string(std::strerror(EIO)) +
                ")." },
        { 44, 5, "The card is no longer there." },
    };
    for (const TCase& C : Cases) {
        Messages.clear();
        auto* Failed = New<TXDRDiskDisconnectedCommand>(C.Code, C.SubCode, UTF8ToString(Node));
        IPtr<IXCommand> Hold(Failed);
        Failed->Execute();
        ASSERT_EQ(Messages.size(), 1u) << C.Code;
        EXPECT_EQ(Messages[0].Text, C.Text) << C.Code;
        EXPECT_EQ(Messages[0].Icon, IDI_HAND);
    }
    // Without arguments: the lost card; a language text that takes other
    // arguments shows as it stands instead of failing.
    Messages.clear();
    // With no arguments the command shows the lost-card text.
    IPtr<IXCommand> Plain(New<TXDRDiskDisconnectedCommand>());
    Plain->Execute();
    EXPECT_EQ(Messages.at(0).Text, "The card is no longer there.");
    // FormatSafe returns the format unchanged when the arguments do not fit it.
    EXPECT_EQ(U8(xStr::FormatSafe(u"%d of %d", { UTF8ToString(Node) })), "%d of %d");
}

TEST_F(WizardCommands, FoundFilesSortByPictureSizeAndDate)
{
    TOwnedPtr<TListView> List(New<TListView>(nullptr));
    TOwnedPtr<TXDRFileCollection> Files(New<TXDRFileCollection>(static_cast<TPersistent*>(nullptr)));
    struct TFile {
        Integer Width, Height;
        Int64 Bytes;
        double Created;
    };
    // All three pictures have the area 1200 (40x30, 30x40, 60x20), so the picture order falls to
    // width; sizes 500, 100, 300 and dates 3, 1, 2 order the other comparers.
    const TFile Made[] = { { 40, 30, 500, 3.0 }, { 30, 40, 100, 1.0 }, { 60, 20, 300, 2.0 } };
    std::vector<TListItem*> Items;
    for (const TFile& F : Made) {
        TXDRFileItem* File = Files->Add();
        File->ImageSize.Create(F.Width, F.Height);
        File->Blocks()->Add(0, F.Bytes);
        File->Created = F.Created;
        TListItem* Item = List->Items()->Add();
        Item->SetData(File);
        Items.push_back(Item);
    }
    // The high word carries the direction: 1 sorts up, 0xFFFF sorts down and negates every result,
    // as the second check expects.
    const LPARAM Up = LPARAM(1) << 16, Down = LPARAM(0xFFFF) << 16;
    // Items are passed as their pointers; the comparers reach the found file through each item's
    // Data.
    auto L = [&](size_t I) { return reinterpret_cast<LPARAM>(Items[I]); };
    struct TCase {
        const char* Name;
        TLVCompare Compare;
        size_t A, B;
        Integer Ascending;
    };
    const TCase Cases[] = {
        { "same area, the narrower first", CompareFilesByPicture, 1, 0, -1 },
        { "same area both ways", CompareFilesByPicture, 0, 1, 1 },
        { "equal pictures", CompareFilesByPicture, 2, 2, 0 },
        { "size", CompareFilesBySize, 1, 2, -1 },
        { "size reversed", CompareFilesBySize, 0, 2, 1 },
        { "date", CompareFilesByDate, 1, 0, -1 },
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(C.Compare(L(C.A), L(C.B), Up), C.Ascending) << C.Name;
        EXPECT_EQ(C.Compare(L(C.A), L(C.B), Down), -C.Ascending) << C.Name;
    }
    // An item without a found file sorts as equal.
    TListItem* Bare = List->Items()->Add();
    // Bare has no found file, so its size compares equal to item 0's, 0.
    EXPECT_EQ(CompareFilesBySize(reinterpret_cast<LPARAM>(Bare), L(0), Up), 0);
}
