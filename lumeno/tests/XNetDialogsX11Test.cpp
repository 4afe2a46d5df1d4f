// Every network dialog of the wallpaper calendar can be left while its
// request runs, and says what went wrong when it fails: Check for Updates
// (from the tray and from the About box), Update List, Subscribe to
// Editions with nothing cached and a pack download, each against a loopback
// server that takes the request and never answers, one that refuses it and
// one that answers with an error code.
#include "lumeno/tests/LumenoTestSupport.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/core/XSpark.Lg.English.h"
#include "lumeno/editions/XFoto.Editions.Engine.h"
#include "lumeno/editions/XFoto.Editions.Ini.h"
#include "online/XClients.h"
#include "online/XNetD.h"
#include "online/XNetTocD.h"
#include "online/tests/NetTestSupport.h"
#include "platform/rtl/Threads.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/vcl/tests/X11TestClient.h"
#include "platform/rtl/testing/Testing.h"
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

std::vector<std::string> GMessages;

Integer RecordMessage(const String& Text, const String&, const TXMessageIcon&, Integer, TClass)
{
    GMessages.push_back(Testing::U8(Text));
    return 1;
}

// How the servers behave.
enum class TServers { Silent, Refusing, Failing };

// Every host a request of these commands may ask: the editions settings'
// lists, the programs' default servers (the refresh) and the About box's.
const char* const AllHosts[] = { "a.toc.lumeno.invalid", "b.toc.lumeno.invalid", "a.editions.lumeno.invalid",
    "b.editions.lumeno.invalid", "a.foto.lumeno.invalid", "b.foto.lumeno.invalid", "a.content.lumeno.invalid",
    "b.content.lumeno.invalid", "c.content.lumeno.invalid", "d.content.lumeno.invalid", "e.content.lumeno.invalid" };
// The connection check's hosts, which the user's editions requests ask first.
const char* const CheckHosts[] = { "a.check.lumeno.invalid", "b.check.lumeno.invalid", "c.check.lumeno.invalid",
    "d.check.lumeno.invalid", "e.check.lumeno.invalid", "f.check.lumeno.invalid" };

class NetDialogsX11 : public ControlTests::TX11Suite {
protected:
    void SetUp() override
    {
        StartSession({ "xdotool" });
        if (IsSkipped())
            return;
        ::LoadEnglishWords();
        GMessages.clear();
        // Longer than any wait here: a request that ends was ended by what
        // the test did, never by its budget.
        SetNetRequestBudgetForTesting(2 * Testing::EventWaitLimit);
        Ini->Clear();
        std::filesystem::create_directories(Root / "Editions");
        Engine->SetIni(Ini.get());
        Engine->SetNetEngine(Net.get());
        Engine->SetEditionsFolder(Root.File("Editions/"));
        Engine->SaveSettings = [] {};
        About->SetNetEngine(Net.get());
        AboutServers->AddServer(u"a.content.lumeno.invalid");
        AboutServers->AddServer(u"b.content.lumeno.invalid");
    }
    void TearDown() override
    {
        About.reset();
        Engine.reset();
        Net.reset();
        SetNetRequestBudgetForTesting(60000);
    }

    void Serve(NetTest::THostServer& Web, TServers How)
    {
        // The connection check's hosts: silent or refusing as the servers
        // are; behind failing servers the internet itself is there.
        for (const char* Host : CheckHosts) {
            if (How == TServers::Refusing)
                Web.Closed(Host);
            else if (How == TServers::Silent)
                Web.On(Host, [](const NetTest::THttpRequest&, NetTest::THttpConnection& C) { C.WaitForClose(); });
            else
                Web.On(Host, NetTest::Send(Testing::TLoopbackHttpServer::Reply(200, "")));
        }
        for (const char* Host : AllHosts) {
            if (How == TServers::Refusing)
                Web.Closed(Host);
            else if (How == TServers::Silent)
                Web.On(Host, [](const NetTest::THttpRequest&, NetTest::THttpConnection& C) { C.WaitForClose(); });
            else
                Web.On(Host, [](const NetTest::THttpRequest& R, NetTest::THttpConnection& C) {
                    const bool Cgi = R.Target.find(".cgi") != std::string::npos;
                    C.Send(Cgi ? NetTest::CgiReply(3) : NetTest::TLoopbackHttpServer::Reply(500, "out of order"));
                });
        }
    }

    struct TCommand {
        const char* Name;
        std::function<void()> Start;
        bool OnePerCommand; // a second click while it runs starts nothing
        bool ChecksConnection; // asks the connection check's hosts first
    };
    std::vector<TCommand> Commands()
    {
        return {
            { "Check for New Pictures (tray)", [this] { Engine->RequestToc(false, u""); }, true, true },
            { "Check for Updates (About)", [this] { About->RequestToc(AboutServers.get(), Service.get(), u""); }, true,
                false },
            { "Update List", [this] { Engine->RequestEditions(); }, true, true },
            { "Subscribe to Editions, nothing cached", [this] { Engine->ShowEditions(); }, true, true },
            { "pack download",
                [this] {
                    Net->Download(u"p1", u"", xndHasDialog | xndShowFileName | xndCloseWhenDone, 0, u"",
                        Root.File("Pictures/p1.wft"), u"http://www.a.foto.lumeno.invalid/p1.wft",
                        Net->OnDownloadComplete);
                },
                false, false },
        };
    }
    // What reached Hosts so far.
    template<size_t N>
    static size_t Asked(const NetTest::THostServer& Web, const char* const (&Hosts)[N])
    {
        size_t Count = 0;
        for (const char* Host : Hosts)
            Count += Web.To(Host).size();
        return Count;
    }

    // The dialog of the request under way.
    TXNetDownloadDialog* RunningDialog() const
    {
        for (Integer I = 0; I < Net->ComponentCount(); ++I)
            if (auto* W = DynamicCast<TXNetWrapper>(Net->Components(I)))
                if (auto* D = DynamicCast<TXNetDownloadDialog>(W->Dialog()); D && D->IsVisible())
                    return D;
        return nullptr;
    }
    bool Ended() const { return Net->WrapperCount() == 0 && Net->RunningCount() == 0; }

    // A call from another thread is answered while the dialog is up: a
    // main thread the request held would answer only once it had ended.
    void ExpectTheProgramAnswers(const std::string& Name, TXNetDownloadDialog* Dialog)
    {
        std::atomic<bool> Answered { false };
        std::thread Caller([&] { TThread::Queue(nullptr, [&] { Answered = true; }); });
        EXPECT_TRUE(Session->PumpUntil([&] { return Answered.load(); })) << Name;
        EXPECT_EQ(RunningDialog(), Dialog) << Name << ": answered only after the dialog";
        Caller.join();
        CheckSynchronize();
    }

    Testing::TTempFolder Root { "lumeno-net-dialogs" };
    TOwnedPtr<TXFotoEditionsIniObject> Ini { New<TXFotoEditionsIniObject>() };
    TOwnedPtr<TXNetEngine> Net { New<TXNetEngine>(static_cast<TComponent*>(nullptr)) };
    TOwnedPtr<TXFotoEditionsEngine> Engine { New<TXFotoEditionsEngine>(static_cast<TComponent*>(nullptr)) };
    TOwnedPtr<TXNetTocDialog> About { New<TXNetTocDialog>(static_cast<TComponent*>(nullptr)) };
    TOwnedPtr<TXServers> AboutServers { New<TXServers>(static_cast<TPersistent*>(nullptr)) };
    TOwnedPtr<TXAppClientService> Service { New<TXAppClientService>() };

private:
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc, &RecordMessage };
};

// How the user leaves a dialog; Destroyed: another client destroys its
// window (xdotool windowclose), which is not a close.
enum class TLeave { CancelButton, CloseBox, Escape, Destroyed };

}

// A server that never answers, and an internet that does not either: the
// dialog is up from the click, before anything has answered (the
// connection check of the editions requests runs inside it), with its
// caption and a Cancel that works while the request runs; Cancel, the
// close box, Esc and another client destroying its window each end the
// request (its thread, and its check, too) at once, without a word; a
// second click meanwhile starts nothing.
TEST_F(NetDialogsX11, EveryDialogCanBeLeftWhileItsServerIsSilent)
{
    NetTest::THostServer Web;
    Serve(Web, TServers::Silent);
    for (const TCommand& C : Commands())
        for (const TLeave Leave : { TLeave::CancelButton, TLeave::CloseBox, TLeave::Escape, TLeave::Destroyed }) {
            const std::string Name = std::string(C.Name) + " left by " +
                (Leave == TLeave::CancelButton      ? "Cancel"
                        : Leave == TLeave::CloseBox ? "the close box"
                        : Leave == TLeave::Escape   ? "Esc"
                                                    : "its window destroyed");
            GMessages.clear();
            const size_t Checks = Asked(Web, CheckHosts), Posts = Asked(Web, AllHosts);
            C.Start();
            // Up at once: nothing has been answered, nor could have been.
            TXNetDownloadDialog* D = RunningDialog();
            ASSERT_NE(D, nullptr) << Name << ": no dialog from the click";
            if (C.ChecksConnection) {
                // The check runs inside the dialog; no server is asked
                // before it has answered.
                EXPECT_TRUE(Session->PumpUntil([&] { return Asked(Web, CheckHosts) == Checks + 6; })) << Name;
                EXPECT_EQ(RunningDialog(), D) << Name;
                EXPECT_EQ(Asked(Web, AllHosts), Posts) << Name;
            }
            TXNetDownloadDlg* F = D->DownloadForm();
            EXPECT_EQ(Testing::U8(F->Caption()), Testing::U8(LgWord(2164310418u))) << Name;
            EXPECT_FALSE(F->Caption().empty()) << Name;
            EXPECT_TRUE(F->CancelButton->Enabled()) << Name;
            if (C.OnePerCommand) {
                C.Start();
                EXPECT_EQ(Net->WrapperCount(), 1) << Name << ": a second click started a second request";
            }
            ExpectTheProgramAnswers(Name, D);
            Session->Settle();
            const unsigned long Window = Session->X().XWindowOf(F->Handle());
            switch (Leave) {
            case TLeave::CancelButton:
                F->CancelButton->Click();
                // A click right after the cancel, before its end report,
                // starts a new request; it is left the same way.
                if (C.OnePerCommand) {
                    C.Start();
                    TXNetDownloadDialog* Again = RunningDialog();
                    EXPECT_NE(Again, nullptr) << Name << ": a click right after a cancel started nothing";
                    if (Again)
                        Again->DownloadForm()->CancelButton->Click();
                }
                break;
            case TLeave::CloseBox: ASSERT_TRUE(SendDeleteWindow(Server->Display(), Window)); break;
            case TLeave::Escape:
                EXPECT_EQ(Testing::RunTool(
                              { "xdotool", "windowfocus", "--sync", std::to_string(Window), "key", "Escape" })
                              .ExitCode,
                    0);
                break;
            case TLeave::Destroyed:
                EXPECT_EQ(Testing::RunTool({ "xdotool", "windowclose", std::to_string(Window) }).ExitCode, 0);
                break;
            }
            // The request ends, its thread with it, by the leave: its
            // budget lies beyond the wait.
            ASSERT_TRUE(Session->PumpUntil([&] { return Ended(); })) << Name;
            EXPECT_EQ(RunningDialog(), nullptr) << Name;
            EXPECT_TRUE(GMessages.empty()) << Name << ": " << (GMessages.empty() ? "" : GMessages[0]);
        }
    EXPECT_FALSE(std::filesystem::exists(Root / "Pictures" / "p1.wft"));
}

// A server that refuses, and one that answers with an error: the user is
// told which, once, as soon as the server has answered (the request's
// budget lies beyond the wait).
TEST_F(NetDialogsX11, AFailedRequestSaysWhy)
{
    const struct {
        TServers How;
        const char* Message;
    } Cases[] = {
        { TServers::Refusing, "The server could not be reached. Please check the internet connection and try again." },
        { TServers::Failing, "The server refused the request." },
    };
    for (const auto& Case : Cases) {
        NetTest::THostServer Web;
        Serve(Web, Case.How);
        for (const TCommand& C : Commands()) {
            GMessages.clear();
            C.Start();
            ASSERT_TRUE(Session->PumpUntil([&] { return Ended(); })) << C.Name;
            EXPECT_EQ(GMessages, std::vector<std::string> { Case.Message }) << C.Name;
        }
    }
}

// However many servers the list holds, a user waits for "could not be
// reached" no longer than the request's budget (a minute; a second here),
// the refresh of the server list included.
TEST_F(NetDialogsX11, ACheckOfSilentServersEndsWithinItsBudget)
{
    NetTest::THostServer Web;
    Serve(Web, TServers::Silent);
    SetNetRequestBudgetForTesting(1000);
    for (Integer I = 0; I < 20; ++I)
        AboutServers->AddServer(u"a.toc.lumeno.invalid");
    const auto Start = std::chrono::steady_clock::now();
    About->RequestToc(AboutServers.get(), Service.get(), u"");
    ASSERT_TRUE(Session->PumpUntil([&] { return Ended(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10));
    EXPECT_EQ(GMessages,
        std::vector<std::string> {
            "The server could not be reached. Please check the internet connection and try again." });
}
