// The table-of-contents dialogs: the arguments of download actions, the
// multiple-download list, the empty-list message, and a table asked of a
// loopback server whose entries name files outside their folders.
#include "online/tests/NetTestSupport.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XSpark.App.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.Toc.Filer.h"
#include "online/XClients.h"
#include "online/XNetD.h"
#include "online/XNetTocD.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/win/SystemFolders.h"
#include "platform/win/tests/ModalScript.h"
#include "platform/rtl/testing/Testing.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace NetTest;
namespace fs = std::filesystem;

namespace {

// The texts that message boxes would have shown, as UTF-8, in call order. SetUp clears them.
std::vector<std::string> GTocMessages;

// Stands in for MessageBoxProc while a fixture lives. It records the text, shows nothing and
// always answers 1.
Integer RecordTocMessage(const String& Text, const String&, const TXMessageIcon&, Integer, TClass)
{
    GTocMessages.push_back(U8(Text));
    return 1;
}

// Adds an entry in group "Packs" with a caption, rich text and one "download" action that has the
// given hit type and argument text. Checked defaults to true, so collecting downloads includes the
// action unless false is passed.
TXTocItem* AddEntry(TXTocCollection* Toc, const String& Name, TXHitType Hit, const String& Args, bool Checked = true)
{
    TXTocItem* Item = Toc->Add();
    Item->SetDisplayName(Name);
    Item->SetGroupName(u"Packs");
    Item->Caption()->SetText(9, Name);
    Item->Rtf()->SetText(9, u"{\\rtf1 The entry {\\b " + Name + u"}.}");
    TXTocActionItem* A = Item->Actions()->Add();
    A->SetDisplayName(u"download");
    A->SetHit(Hit);
    A->Caption()->SetText(9, u"Download " + Name);
    A->Argument()->SetText(9, Args);
    A->SetChecked(Checked);
    return Item;
}

// Serialises the collection with the tag filer into a byte string. The loopback server sends this
// string as the table's reply body.
std::string TocDocument(TXTocCollection* Toc)
{
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    EXPECT_TRUE(FilerSaveToStream(Stream.get(), TXTocItemTagFiler::StaticClass(), Toc, false, nullptr));
    const Testing::Bytes B = Testing::StreamBytes(Stream.get());
    return std::string(B.begin(), B.end());
}

// Lists every file and folder under Root, relative to it and sorted, so a comparison does not
// depend on the order of directory iteration.
std::vector<std::string> Tree(const fs::path& Root)
{
    std::vector<std::string> Out;
    for (auto& E : fs::recursive_directory_iterator(Root))
        Out.push_back(fs::relative(E.path(), Root).string());
    std::sort(Out.begin(), Out.end());
    return Out;
}

// The program's folders of a test: its data folder and the user's
// download folder inside Root.
class TocDialogs : public ControlTests::TFormFixture {
protected:
    // Creates the data folder and the user's download folder inside the temporary Root. It then
    // points the application's data folder at Root/data/ (with the trailing slash), keeping the
    // old value for TearDown to restore.
    void SetUp() override
    {
        TFormFixture::SetUp();
        ::LoadEnglishWords();
        GTocMessages.clear();
        fs::create_directories(Root / "data");
        fs::create_directories(Root / "home/Downloads");
        FOldData = QVApp()->DataFolder();
        QVApp()->SetDataFolder(Root.File("data/"));
    }
    void TearDown() override
    {
        QVApp()->SetDataFolder(FOldData);
        TFormFixture::TearDown();
    }

    // Root is declared before Home and Config because their initialisers read it, and members are
    // built in declaration order. HOME and XDG_CONFIG_HOME then both resolve inside Root.
    Testing::TTempFolder Root { "net-toc" };
    Testing::TScopedEnv Home { "HOME", (Root / "home").string() };
    Testing::TScopedEnv Config { "XDG_CONFIG_HOME", (Root / "config").string() };

private:
    // The swap puts RecordTocMessage in place for the fixture's lifetime and restores the previous
    // procedure when the fixture is destroyed.
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc, &RecordTocMessage };
    String FOldData;
};

} // namespace

TEST_F(TocDialogs, DownloadArgumentsGiveTheirDialogFlags)
{
    const std::string Data = Root.File("data/").empty() ? "" : U8(Root.File("data/"));
    struct TCase {
        const char* Args;
        Byte Flags;
    };
    // Each argument string gives a fixed flag byte, compared as a whole. A file that resolves
    // inside the data folder gives the same value as no file at all. A file that leaves it after
    // ".." is resolved, or that names the folder itself, gives the same value as the rename case.
    const TCase Cases[] = {
        { "<rename>1</rename><open>0</open>", 29 }, { "<open>true</open>", 41 }, { "", 13 },
        { "<file><data>Pictures/x.wft</file>", 13 }, { "<file><data>../x.wft</file>", 29 }, // outside: the user picks
        { "<file>/etc/x.wft</file><open>1</open>", 57 }, { "<file><data>a/../../x</file>", 29 },
        { "<file><data></file>", 29 }, // the folder itself is no file
    };
    for (const TCase& C : Cases) {
        const TXTocDownloadArgs A = TXTocDownloadArgs::Read(UTF8ToString(C.Args));
        EXPECT_EQ(A.DialogFlags(), C.Flags) << C.Args;
    }
    // A file under Downloads counts as a target even in a subfolder that does not exist yet. The
    // folder itself does not count, and neither does a file beside it.
    EXPECT_TRUE(IsTocDownloadTarget(Root.File("home/Downloads/new/x.bin")));
    EXPECT_FALSE(IsTocDownloadTarget(Root.File("home/Downloads")));
    EXPECT_FALSE(IsTocDownloadTarget(Root.File("home/x.bin")));
    // A link inside that leads out is followed.
    fs::create_directory_symlink(Root / "home", Root / "data/out");
    EXPECT_FALSE(IsTocDownloadTarget(Root.File("data/out/x.bin")));

    // The post text starts with the param text and a CRLF, then carries the screen and language
    // fields. With no param the post text is empty.
    const TXTocDownloadArgs P = TXTocDownloadArgs::Read(u"<url>http://a.invalid/x</url><param>id=7</param>");
    EXPECT_EQ(U8(P.URL), "http://a.invalid/x");
    const std::string Post = U8(P.PostText());
    // rfind from position 0 checks a prefix only.
    EXPECT_EQ(Post.rfind("id=7\r\n", 0), 0u) << Post;
    EXPECT_NE(Post.find("scrr="), std::string::npos) << Post;
    EXPECT_NE(Post.find("lg="), std::string::npos) << Post;
    EXPECT_EQ(U8(TXTocDownloadArgs::Read(u"<url>u</url>").PostText()), "");
}

TEST_F(TocDialogs, TheMultipleDialogFetchesCheckedPlainDownloadsOfShownEntries)
{
    // The dialog is built without an owner and owned by the TOwnedPtr.
    TOwnedPtr<TXMultipleNetTocDialog> Dialog(New<TXMultipleNetTocDialog>(static_cast<TComponent*>(nullptr)));
    TXTocCollection* Toc = Dialog->Toc();
    AddEntry(Toc, u"a", xhtDownload, u"<url>http://h.invalid/a</url><file><data>a.wft</file><rename>1</rename>");
    AddEntry(Toc, u"cgi", xhtCgiDownload, u"<url>http://h.invalid/c</url>");
    AddEntry(Toc, u"off", xhtDownload, u"<url>http://h.invalid/o</url>", false);
    AddEntry(Toc, u"b", xhtDownload, u"<url>http://h.invalid/b</url><file>/etc/b</file><open>1</open>");
    TOwnedPtr<TXNetFileCollection> Files(New<TXNetFileCollection>(static_cast<TPersistent*>(nullptr)));
    // The unchecked "off" entry and the CGI-hit entry are left out, and the two plain checked
    // downloads keep their table order. Entry a's file resolves into the data folder. Entry b
    // names a file outside the allowed folders.
    Dialog->CollectDownloads(Files.get());
    ASSERT_EQ(Files->Count(), 2);
    EXPECT_EQ(U8(Files->Items(0)->URL), "http://h.invalid/a");
    EXPECT_EQ(U8(Files->Items(0)->FileName), U8(Root.File("data/a.wft")));
    EXPECT_TRUE(Files->Items(0)->AskFileName);
    EXPECT_FALSE(Files->Items(0)->Report);
    EXPECT_TRUE(Files->Items(1)->AskFileName) << "outside the allowed folders";
    EXPECT_TRUE(Files->Items(1)->Report);

    // Hiding every entry by its display name leaves nothing to fetch. StartDownloads then returns
    // null and adds no wrapper to the engine.
    for (Integer I = 0; I < Toc->Count(); ++I)
        Toc->HiddenNames()->Add(Toc->Items(I)->DisplayName());
    TNetRig Rig;
    Dialog->SetNetEngine(Rig.Engine.get());
    EXPECT_EQ(Dialog->StartDownloads(), nullptr) << "every entry hidden";
    EXPECT_EQ(Rig.Engine->WrapperCount(), 0);
}

TEST_F(TocDialogs, AnEmptyTableShowsTheMessageInsteadOfTheDialog)
{
    TOwnedPtr<TXNetTocDialog> Dialog(New<TXNetTocDialog>(static_cast<TComponent*>(nullptr)));
    TXTocItem* Update = AddEntry(Dialog->Toc(), u"update", xhtDownload, u"");
    Update->SetTocData(u"<version>0.0.0.0</version>");
    RemoveInapplicableUpdateItems(Dialog->Toc(), u"1.0.0.0");
    EXPECT_EQ(Dialog->Toc()->Count(), 0);
    // With an empty table, Execute returns 2 and the message goes through MessageBoxProc, which
    // records it here, instead of a form being shown.
    EXPECT_EQ(Dialog->Execute(), 2);
    EXPECT_EQ(GTocMessages, std::vector<std::string> { "There are no new downloads available at this time." });
    EXPECT_EQ(U8(Dialog->ShownCaption()), "Download");
}

// A table received is moved into the dialog, not copied: taking one of
// some 64 MB raises the peak resident size by a small part of that
// (a copy would double it), measured in a process of its own. Update
// items for other versions are left out and the rest keep their order.
TEST_F(TocDialogs, AReceivedTableIsMovedIntoTheDialogNotCopied)
{
    if (Testing::SanitizedBuild)
        GTEST_SKIP() << "a sanitizer's quarantine holds what is freed";
    // Without X_TEST_TOC_TAKE, this run only starts the test again with the variable set and
    // checks the child's exit code, showing its output on failure. The measuring happens in the
    // child.
    if (!std::getenv("X_TEST_TOC_TAKE")) {
        const Testing::TToolResult Child = Testing::RunThisTestWith({ "X_TEST_TOC_TAKE=1" });
        EXPECT_EQ(Child.ExitCode, 0) << Child.Output;
        return;
    }
    TOwnedPtr<TXNetTocDialog> Dialog(New<TXNetTocDialog>(static_cast<TComponent*>(nullptr)));
    AddEntry(Dialog->Toc(), u"before", xhtDownload, u"");
    TOwnedPtr<TXTocCollection> Received(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    // 4000 entries of 8000 UTF-16 characters give Bytes = 4000 × 8000 × 2 = 64,000,000. Update
    // entries follow entries 1, 1001, 2001 and 3001, so 4004 entries are received.
    constexpr int Items = 4000;
    const String Text(8000, u'x');
    for (int I = 0; I < Items; ++I) {
        TXTocItem* Item = AddEntry(Received.get(), u"entry " + IntToStr(I), xhtDownload, u"");
        Item->Rtf()->SetText(9, Text);
        if (I % 1000 == 1)
            AddEntry(Received.get(), u"update", xhtDownload, u"")->SetTocData(u"<version>0.0.0.0</version>");
    }
    const size_t Bytes = size_t(Items) * Text.size() * sizeof(char16_t);

    // Peak growth is counted from this point, so building the received table above is not part of
    // it.
    const Testing::TMemoryBudget Budget(size_t(1) << 30);
    Dialog->TakeToc(Received.get());
    const size_t Growth = Budget.PeakGrowth();
    // The received collection is left empty, and the dialog's "before" entry is replaced, not kept
    // beside the new entries.
    EXPECT_EQ(Received->Count(), 0);
    ASSERT_EQ(Dialog->Toc()->Count(), Items);
    // Indices 0, 1 and 2 sit on both sides of the first update left out, so they show that the
    // order holds across a removal.
    for (int I : { 0, 1, 2, Items - 1 })
        EXPECT_EQ(U8(Dialog->Toc()->Items(I)->DisplayName()), "entry " + std::to_string(I));
    std::printf("%zu bytes of table, %zu bytes more at the peak\n", Bytes, Growth);
    // The bound is 16,000,000 bytes here, a quarter of the table.
    EXPECT_LT(Growth, Bytes / 4);
}

namespace {

// Records the end of its request, then shows the table as the dialog does.
class TRecordingTocDialog : public TXNetTocDialog {
    X_CLASS_TEMPLATE(TRecordingTocDialog, TXNetTocDialog, u"TRecordingTocDialog")
public:
    // Called from TocLoaded before the inherited code shows the table. The tests start their modal
    // scripts here so that the scripts run inside that showing.
    std::function<void()> BeforeShow;
    Integer Loads = 0;
    // -99 marks that no request has ended yet.
    Integer ResultCode = -99;
    // Counts each end of the request and keeps its result code before the base class handles the
    // table.
    void TocLoaded(TObject* Sender, TXNetWrapper* Wrapper) override
    {
        ++Loads;
        ResultCode = Wrapper->ResultCode;
        if (BeforeShow)
            BeforeShow();
        inherited::TocLoaded(Sender, Wrapper);
    }
};

} // namespace

TEST_F(TocDialogs, ATableFromTheServersShowsAndNothingLandsOutsideItsFolders)
{
    // The table as the server sends it: entries whose names and files
    // point outside, an update for another version, and a good one.
    TOwnedPtr<TXTocCollection> Sent(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    // Names with "..", a slash, or nothing at all, each with a harmless download.
    for (const char16_t* Name : { u"../x", u"a/b", u"..", u"" })
        AddEntry(Sent.get(), Name, xhtDownload, u"<url>http://www.files.invalid/f</url><file><data>ok.bin</file>");
    AddEntry(Sent.get(), u"update", xhtDownload, u"")->SetTocData(u"<version>0.0.0.0</version>");
    AddEntry(Sent.get(), u"outside", xhtDownload, u"<url>http://www.files.invalid/f</url><file><data>../../x</file>");
    // An absolute file elsewhere: beside the data folder, not in it.
    const fs::path Elsewhere = Root / "elsewhere" / "x.bin";
    AddEntry(Sent.get(), u"absolute", xhtDownload,
        u"<url>http://www.files.invalid/f</url><file>" + UTF8ToString(Elsewhere.string()) + u"</file>");
    AddEntry(Sent.get(), u"good", xhtDownload, u"<url>http://www.files.invalid/f</url><file><data>good.bin</file>");
    THostServer Hosts;
    // The table host answers with the serialised table. The files host answers every download with
    // "payload".
    Hosts.On("toc.invalid", Send(CgiReply(1, TocDocument(Sent.get()))));
    Hosts.On("files.invalid", Send(TLoopbackHttpServer::Reply(200, "payload")));
    TOwnedPtr<TXServers> Servers(New<TXServers>(static_cast<TPersistent*>(nullptr)));
    Servers->AddServer(u"toc.invalid");
    TOwnedPtr<TXAppClientService> Service(New<TXAppClientService>());
    // These ids come back in the request body as app=kxr and release=qv.
    Service->ProgramId = u"kxr";
    Service->PublisherId = u"qv";

    // The desktop's chooser, asked for the file outside, cancels.
    const auto Stub = Root / "chooser";
    // The stub appends "asked" to chooser.log beside itself and exits with 1, so each time the
    // chooser is asked leaves one line and no file is chosen.
    std::ofstream(Stub) << "#!/bin/sh\necho asked >> \"$0.log\"\nexit 1\n";
    fs::permissions(Stub, fs::perms::owner_all);
    TCommonChooser::ChooserProgram() = Stub.string();
    // Puts the chooser program back when the test leaves, even after an assertion returns early.
    struct TRestore {
        ~TRestore() { TCommonChooser::ChooserProgram() = "zenity"; }
    } Restore;
    Testing::TScopedEnv Display("DISPLAY", ":stub");

    TNetRig Rig;
    auto* Dialog = New<TRecordingTocDialog>(static_cast<TComponent*>(nullptr));
    TOwnedPtr<TRecordingTocDialog> Own(Dialog);
    Dialog->SetoptSilentError(true);
    Dialog->SetNetEngine(Rig.Engine.get());
    std::vector<std::string> Shown;
    Testing::TModalScript Player;
    // Finds the entry by display name in every panel group, makes its panel and runs the first
    // action with that action's first control. An ASSERT here returns only from the lambda.
    auto Click = [&](const char* Name) {
        TXITocPanels* P = Dialog->Panels();
        // The item found in the model; its panel, the user's road, made
        // for the click.
        for (Integer G = 0; G < P->Groups()->Count(); ++G)
            for (Integer I = 0; I < P->Groups()->GetItem(G)->Count(); ++I) {
                TXIPanelList* List = P->Groups()->GetItem(G);
                if (U8(static_cast<TXTocItem*>(List->Data(I))->DisplayName()) != Name)
                    continue;
                auto* Panel = DynamicCast<TXITocPanel>(List->MakePanel(I));
                ASSERT_NE(Panel, nullptr);
                Panel->RunAction(0, Panel->ActionControls()[0]);
            }
    };
    // The script records the names shown, caches the table as an editions folder, clicks the
    // outside, absolute and good entries in that order, and closes with 2.
    Dialog->BeforeShow = [&] {
        Player.Start({ [&] {
            TXITocPanels* P = Dialog->Panels();
            ASSERT_TRUE(P);
            for (Integer G = 0; G < P->Groups()->Count(); ++G)
                for (Integer I = 0; I < P->Groups()->GetItem(G)->Count(); ++I)
                    Shown.push_back(U8(static_cast<TXTocItem*>(P->Groups()->GetItem(G)->Data(I))->DisplayName()));
            // Cached as the editions engine caches a table.
            EXPECT_FALSE(SaveTocFolder(Root.File("data/Editions"), Dialog->Toc()));
            Click("outside");
            Click("absolute");
            Click("good");
            Dialog->CloseDialog(2);
        } });
    };
    // The id "42" must reach the server as idw=42.
    ASSERT_TRUE(Dialog->RequestToc(Servers.get(), Service.get(), u"42"));
    // Both the load and the script must be finished, since the script runs inside the showing that
    // TocLoaded starts.
    Rig.PumpUntil([&] { return Dialog->Loads > 0 && Player.Done(); });
    EXPECT_EQ(Dialog->ResultCode, 0);
    std::sort(Shown.begin(), Shown.end());
    // The entries with unsafe names are still listed. Only the update for another version is
    // missing.
    EXPECT_EQ(Shown, (std::vector<std::string> { "", "..", "../x", "a/b", "absolute", "good", "outside" }))
        << "the update is for another version";

    // The request: the program's ids, the screen and language, "idw".
    const auto Asked = Hosts.To("toc.invalid");
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Target, U8(NetTocPath()));
    for (const char* Field : { "app=kxr", "release=qv", "ids=xx", "scrr=", "lg=", "version=", "idw=42" })
        EXPECT_NE(Asked[0].Body.find(Field), std::string::npos) << Field << " in " << Asked[0].Body;

    // The good download runs; each one outside asked the user, who cancelled.
    Rig.PumpUntil([&] { return Rig.Engine->RunningCount() == 0 && fs::exists(Root / "data/good.bin"); });
    const Testing::Bytes Asks = Testing::ReadFileBytes(Stub.string() + ".log");
    // Two lines: one for the outside entry and one for the absolute entry. Each was cancelled, so
    // neither was written.
    EXPECT_EQ(std::string(Asks.begin(), Asks.end()), "asked\nasked\n")
        << "the user was asked where each file outside goes";
    // Only the good download landed, and only the three entries with plain names left a cached
    // .toc file.
    EXPECT_EQ(Tree(Root / "data"),
        (std::vector<std::string> { "Editions", "Editions/absolute.toc", "Editions/good.toc", "Editions/outside.toc",
            "good.bin" }));
    // "../../x" from the data folder would land at Root/x, "../x" would land as Editions/x.toc,
    // and "a/b" would make data/a. None of these may exist.
    EXPECT_FALSE(fs::exists(Root / "x"));
    EXPECT_FALSE(fs::exists(Elsewhere.parent_path()));
    EXPECT_FALSE(fs::exists(Root / "data/Editions/x.toc"));
    EXPECT_FALSE(fs::exists(Root / "data/a"));
}

TEST_F(TocDialogs, AHandlerInsideTheShownTableMayFreeTheDialogAndTheEngine)
{
    // The program may end while the table shows: the dialog and the engine
    // go from inside the modal run that the request's end report started.
    TOwnedPtr<TXTocCollection> Sent(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    AddEntry(Sent.get(), u"good", xhtDownload, u"<url>http://www.files.invalid/f</url>");
    THostServer Hosts;
    Hosts.On("toc.invalid", Send(CgiReply(1, TocDocument(Sent.get()))));
    TOwnedPtr<TXServers> Servers(New<TXServers>(static_cast<TPersistent*>(nullptr)));
    Servers->AddServer(u"toc.invalid");
    TOwnedPtr<TXAppClientService> Service(New<TXAppClientService>());
    TNetRig Rig;
    // Not held by a TOwnedPtr, because the script frees the dialog itself.
    auto* Dialog = New<TRecordingTocDialog>(static_cast<TComponent*>(nullptr));
    Dialog->SetoptSilentError(true);
    Dialog->SetNetEngine(Rig.Engine.get());
    Testing::TModalScript Player;
    bool Gone = false;
    Dialog->BeforeShow = [&] {
        // Runs inside the modal showing that began in TocLoaded. It frees the dialog and drops the
        // engine before that showing returns, and the test passes by getting back to Gone without
        // touching either of them.
        Player.Start({ [&] {
            Dialog->Free();
            Rig.Engine.reset();
            Gone = true;
        } });
    };
    ASSERT_TRUE(Dialog->RequestToc(Servers.get(), Service.get(), u""));
    Rig.PumpUntil([&] { return Gone; });
    EXPECT_TRUE(Gone);
}

TEST_F(TocDialogs, ADialogFreedBeforeTheReplyHearsNothingOfIt)
{
    TOwnedPtr<TXTocCollection> Sent(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    AddEntry(Sent.get(), u"good", xhtDownload, u"");
    THostServer Hosts;
    Hosts.On("toc.invalid", Send(CgiReply(1, TocDocument(Sent.get()))));
    TOwnedPtr<TXServers> Servers(New<TXServers>(static_cast<TPersistent*>(nullptr)));
    Servers->AddServer(u"toc.invalid");
    TOwnedPtr<TXAppClientService> Service(New<TXAppClientService>());
    TNetRig Rig;
    auto* Dialog = New<TXNetTocDialog>(static_cast<TComponent*>(nullptr));
    Dialog->SetNetEngine(Rig.Engine.get());
    // The dialog is freed while its request is still open. Pumping until the engine is idle lets
    // the reply arrive, and no message may come of it.
    TXNetWrapper* W = Dialog->RequestToc(Servers.get(), Service.get(), u"");
    ASSERT_TRUE(W);
    Dialog->Free();
    Rig.PumpUntil([&] { return Rig.Engine->RunningCount() == 0; });
    EXPECT_TRUE(GTocMessages.empty());
}

TEST_F(TocDialogs, TheMarkedDownloadsOfTheMultipleDialogLandInTheDataFolder)
{
    THostServer Hosts;
    // Each reply names its request target, so a file's contents show which address it came from.
    Hosts.On("files.invalid", [](const THttpRequest& R, THttpConnection& C) {
        C.Send(TLoopbackHttpServer::Reply(200, "bytes of " + R.Target));
    });
    TNetRig Rig;
    TOwnedPtr<TXMultipleNetTocDialog> Dialog(New<TXMultipleNetTocDialog>(static_cast<TComponent*>(nullptr)));
    Dialog->SetNetEngine(Rig.Engine.get());
    for (const char* Name : { "a", "b", "c" })
        AddEntry(Dialog->Toc(), UTF8ToString(Name), xhtDownload,
            UTF8ToString(std::string("<url>http://www.files.invalid/") + Name + "</url><file><data>Pictures/" + Name +
                ".wft</file>"));
    // b stays checked but is hidden, so it is never fetched.
    Dialog->Toc()->HiddenNames()->Add(u"b");
    bool Done = false;
    Rig.Engine->OnDownloadComplete = [&](TObject*, TXNetWrapper* W) { Done = W->ResultCode == 0; };
    ASSERT_TRUE(Dialog->StartDownloads());
    Rig.PumpUntil([&] { return Done; });
    // The Pictures folder under the data folder is created for the downloads. Only the shown
    // entries a and c are there.
    EXPECT_EQ(Tree(Root / "data"), (std::vector<std::string> { "Pictures", "Pictures/a.wft", "Pictures/c.wft" }));
    const auto A = Testing::ReadFileBytes(Root / "data/Pictures/a.wft");
    EXPECT_EQ(std::string(A.begin(), A.end()), "bytes of /a");
}

TEST_F(TocDialogs, ADownloadActionWithoutAnAddressEndsWith1000)
{
    TNetRig Rig;
    TOwnedPtr<TXTocCollection> Toc(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    TXTocItem* Item = AddEntry(Toc.get(), u"empty", xhtDownload, u"<file><data>e.bin</file>");
    TXTocActionItem* Action = Item->Actions()->Items(0);
    // The action's arguments are taken from its argument text, which has a file but no url.
    Action->SetArgs(Action->Argument()->GetText(9, false));
    Rig.Engine->OnDownloadComplete = Rig.OnDone();
    // A wrapper is still returned. The missing address only shows in its end code, and no file is
    // written.
    TXNetWrapper* W = StartTocDownload(Rig.Engine.get(), Item, Action);
    ASSERT_TRUE(W);
    EXPECT_EQ(Rig.WaitEnd(0).Code, 1000);
    EXPECT_FALSE(fs::exists(Root / "data/e.bin"));
}

// A glyph group given to a dialog paints its panels' buttons in place of
// the form skin's "GlyphGroup", and is let go of when it is freed.
TEST_F(TocDialogs, AGivenGlyphGroupPaintsThePanelsUntilItGoes)
{
    TOwnedPtr<TXCustomTocDialog> Dialog(New<TXCustomTocDialog>(static_cast<TComponent*>(nullptr)));
    AddEntry(Dialog->Toc(), u"one", xhtDownload, u"");
    TOwnedPtr<TXGlyphGroupSkinData> Glyphs(New<TXGlyphGroupSkinData>(static_cast<TComponent*>(nullptr)));
    // The glyph data is given before the form is made, so the panels are built with it.
    Dialog->SetGlyphSkinData(Glyphs.get());
    Dialog->CreateForm();
    Dialog->LoadFormDataIfNeeded();
    TXITocPanels* P = Dialog->Panels();
    ASSERT_TRUE(P);
    EXPECT_EQ(P->GlyphGroup()->GlyphSkinData(), Glyphs.get());
    // Freeing the glyph data clears it both from the dialog and from the panels' glyph group.
    Glyphs.reset();
    EXPECT_EQ(Dialog->GlyphSkinData(), nullptr);
    EXPECT_EQ(P->GlyphGroup()->GlyphSkinData(), nullptr);
}
