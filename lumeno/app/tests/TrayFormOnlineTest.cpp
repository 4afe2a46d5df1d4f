// The tray form's online work: the table-of-contents question once a
// month (declined, it comes back ten days later) and the weekly editions
// test of the minute work, each skipped while the servers cannot be
// reached; the editions offer of a first run; the two online actions of
// the menu.
#include "framework/core/XSpark.AppWizard.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.Toc.Filer.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/editions/XFoto.Editions.Dialog.h"
#include "lumeno/editions/XFoto.Editions.Engine.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/app/Lumeno.Editions.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "lumeno/tests/LumenoTestSupport.h"
#include "lumeno/tests/MessageBoxRecorder.h"
#include "online/XNetTocD.h"
#include "online/tests/NetTestSupport.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/tests/PumpUntil.h"
#include "platform/win/tests/ModalScript.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/testing/Testing.h"
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

namespace {

std::vector<std::string> GAsked;
Integer GAnswer = 2;

Integer Answer(const String& Text, const String&, const TXMessageIcon&, Integer, TClass)
{
    GAsked.push_back(Testing::U8(Text));
    return GAnswer;
}

class TrayFormOnline : public ControlTests::TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        ::LoadEnglishWords();
        std::filesystem::create_directories(Root / "data");
        GAsked.clear();
        Tray = New<TTrayForm>(nullptr);
        Data = New<TData>(nullptr);
        Tray->SetData(Data);
        Editions = New<TEditionsModule>(nullptr);
        Editions->SetData(Data);
        Tray->SetEditions(Editions);
        Tray->WireEditions();
        Tray->ConnectionCheck = [this] { return Online; };
        Settings()->SetLastUpdatesDate(Date());
        Settings()->SetLastUpdateEditionsDate(Date());
    }
    void TearDown() override
    {
        FreeAndNil(Editions);
        FreeAndNil(Tray);
        FreeAndNil(Data);
        TFormFixture::TearDown();
    }
    TXFotoEditionsIniObject* Settings() const { return Data->Ini()->Editions(); }
    // The minute notifications up to the first pass.
    void FirstPass()
    {
        for (Integer I = 0; I < 4; ++I)
            Tray->ClockMinute(nullptr);
    }

    // Turns the main loop (requests end and report there) until Done
    // holds; false when it did not within 20 s.
    static bool PumpUntil(const std::function<bool()>& Done)
    {
        return ControlTests::PumpUntil(Done, Testing::EventWaitLimit, false);
    }
    // A table of contents of editions (or packs) named Names.
    static TOwnedPtr<TXTocCollection> Toc(const std::vector<std::string>& Names)
    {
        TOwnedPtr<TXTocCollection> Items(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
        for (const std::string& Name : Names) {
            TXTocItem* Item = Items->Add();
            Item->SetName(UTF8ToString(Name));
            Item->SetTocData(u"<edition>1</edition>");
        }
        return Items;
    }
    // The same as the servers send it.
    static std::string TocReply(const std::vector<std::string>& Names)
    {
        TOwnedPtr<TMemoryStream> Out(New<TMemoryStream>());
        EXPECT_TRUE(FilerSaveToStream(Out.get(), TXTocItemTagFiler::StaticClass(), Toc(Names).get(), false, nullptr));
        return NetTest::CgiReply(1, LumenoTesting::TextOf(Out.get()));
    }

    Testing::TTempFolder Root { "lumeno-tray-online" };
    LumenoTesting::TScopedAppFolders Folders { Root.File("program/"), Root.File("data/") };
    NetTest::THostServer Hosts;
    Testing::TModalScript Player;
    TTrayForm* Tray = nullptr;
    TData* Data = nullptr;
    TEditionsModule* Editions = nullptr;
    bool Online = true;

private:
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc, &Answer };
};

}

TEST_F(TrayFormOnline, TheTableOfContentsQuestionComesMonthly)
{
    struct Case {
        const char* Name;
        bool Online;
        TDateTime LastUpdates; // days before today
        Integer Answer;
        size_t Asked;
        TDateTime After; // days before today
        bool StillWorking;
    };
    const Case Cases[] = {
        { "not due", true, 29, 2, 0, 29, false },
        { "due, declined", true, 30, 2, 1, 20, false },
        { "due, offline", false, 45, 2, 0, 45, true },
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        GAsked.clear();
        GAnswer = C.Answer;
        Online = C.Online;
        Tray->MinuteCountdown = 3;
        Tray->OnlineWork = true;
        Settings()->SetLastUpdatesDate(DateOf(Date()) - C.LastUpdates);
        FirstPass();
        EXPECT_EQ(GAsked.size(), C.Asked);
        EXPECT_EQ(DateOf(Date()) - DateOf(Settings()->LastUpdatesDate()), C.After);
        EXPECT_EQ(Tray->OnlineWork, C.StillWorking);
        if (C.Asked)
            EXPECT_EQ(Tray->MinuteCountdown, 6);
    }
}

TEST_F(TrayFormOnline, TheWeeklyEditionsTestGoesToTheEditionsServers)
{
    Hosts.On("a.editions.lumeno.invalid", NetTest::Send(NetTest::CgiReply(1, "")));
    Settings()->SetLastUpdateEditionsDate(DateOf(Date()) - 6);
    FirstPass();
    EXPECT_FALSE(Tray->OnlineWork); // nothing due
    EXPECT_EQ(Tray->NetEngine()->WrapperCount(), 0);

    Tray->MinuteCountdown = 3;
    Tray->OnlineWork = true;
    Settings()->SetLastUpdateEditionsDate(DateOf(Date()) - 7);
    FirstPass();
    EXPECT_FALSE(Tray->OnlineWork);
    EXPECT_EQ(Tray->MinuteCountdown, 6);
    EXPECT_EQ(Tray->NetEngine()->WrapperCount(), 1);
    EXPECT_TRUE(GAsked.empty());
}

// AppWizLoadData's last steps: a first run offers the editions (not in a
// demo, whose data goes when it ends); accepted, the editions list is asked
// for and shown; then the editions engine's clock starts.
TEST_F(TrayFormOnline, AFirstRunOffersTheEditions)
{
    struct Case {
        const char* Name;
        bool Returning; // the settings file is there
        bool Demo;
        Integer Answer;
        size_t Offers;
        size_t Requests;
    };
    const Case Cases[] = {
        { "first run, accepted", false, false, 1, 1, 1 },
        { "first run, declined", false, false, 2, 1, 0 },
        { "a returning user", true, false, 1, 0, 0 },
        { "a demo", false, true, 1, 0, 0 },
    };
    // The editions engine checks the connection itself.
    Hosts.On("a.check.lumeno.invalid", NetTest::Send(Testing::TLoopbackHttpServer::Reply(200, "")));
    Hosts.On("a.editions.lumeno.invalid", NetTest::Send(TocReply({ "coast" })));
    TXFotoEditionsEngine* Engine = Editions->EEngine();
    Integer Shown = 0;
    Engine->EditionsDialog()->OnShow = [&](TObject*) {
        ++Shown;
        Player.Start({ [&] { Engine->EditionsDialog()->CloseDialog(2); } });
    };
    Data->Ini()->FileName = u"<data>lumeno.ini";
    const std::filesystem::path Cache = Root / "data" / "Editions" / "coast.toc";
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::filesystem::remove(Root / "data" / "lumeno.ini");
        std::filesystem::remove_all(Root / "data" / "Editions");
        TOwnedPtr<TXAppWizard> Wizard(New<TXAppWizard>(static_cast<TComponent*>(nullptr)));
        Wizard->SetIni(Data->Ini());
        if (C.Returning)
            Wizard->SaveIni();
        DemoMode = C.Demo;
        Wizard->LoadIni();
        EXPECT_EQ(Wizard->FirstRun(), !C.Returning);
        LumenoTesting::TMessageBoxRecorder Boxes(C.Answer);
        const size_t Before = Hosts.To("a.editions.lumeno.invalid").size();
        const Integer ShownBefore = Shown;
        Engine->StartCountdown = 5;
        Tray->StartEditions();
        EXPECT_TRUE(PumpUntil(
            [&] { return Shown - ShownBefore >= Integer(C.Requests) && Tray->NetEngine()->WrapperCount() == 0; }));
        DemoMode = false;
        ASSERT_EQ(Boxes.Boxes.size(), C.Offers);
        if (C.Offers) {
            const std::string Welcome = "Welcome to " + Testing::U8(Application->Title()) + "!";
            EXPECT_EQ(Testing::U8(Boxes.Boxes[0].Text).rfind(Welcome, 0), 0u) << Testing::U8(Boxes.Boxes[0].Text);
            EXPECT_EQ(Boxes.Boxes[0].Frame, TXCmdNextCancel::StaticClass());
            EXPECT_EQ(Boxes.Boxes[0].Icon, 32512);
        }
        EXPECT_EQ(Hosts.To("a.editions.lumeno.invalid").size() - Before, C.Requests);
        // The list arrived: cached and shown.
        EXPECT_EQ(std::filesystem::exists(Cache), C.Requests > 0);
        EXPECT_EQ(Shown - ShownBefore, Integer(C.Requests));
        // The engine's clock ran its day and its minute.
        EXPECT_EQ(Engine->StartCountdown, 0);
    }
}

// The tray icon animates while the network engine has work, until its
// last request ends.
TEST_F(TrayFormOnline, TheTrayIconAnimatesWhileTheNetworkEngineWorks)
{
    auto Command = [&](Integer Id) { Tray->NetEngine()->IntCommand(nullptr, 0, xhtCustom, u"", Id, u""); };
    EXPECT_FALSE(Tray->Tray()->Animate());
    Command(xncStart);
    EXPECT_TRUE(Tray->Tray()->Animate());
    Command(xncStart);
    Command(xncStop);
    EXPECT_TRUE(Tray->Tray()->Animate());
    Command(xncStop);
    EXPECT_FALSE(Tray->Tray()->Animate());
}

// "Subscribe to Editions" shows the editions; "Check for New Pictures"
// asks for the table of contents with the installed packs, shows it, and
// ends the minute work of this run.
TEST_F(TrayFormOnline, TheMenusOnlineActionsReachTheEditionsEngine)
{
    TXFotoEditionsEngine* Engine = Editions->EEngine();
    Integer EditionsShown = 0;
    Engine->EditionsDialog()->OnShow = [&](TObject*) {
        ++EditionsShown;
        Player.Start({ [&] { Engine->EditionsDialog()->CloseDialog(2); } });
    };
    ASSERT_TRUE(SaveTocFolder(Root.File("data/Editions/"), Toc({ "coast" }).get()));
    Tray->actSubscribeEditions->Execute();
    EXPECT_EQ(EditionsShown, 1);

    auto* Pack = New<TXFotoPackHeader>();
    Pack->SetID(u"winter");
    Pack->SetFotoPackType(fpFoto);
    Data->Titles()->List()->Add(Pack);
    Hosts.On("a.check.lumeno.invalid", NetTest::Send(Testing::TLoopbackHttpServer::Reply(200, "")));
    Hosts.On("a.toc.lumeno.invalid", NetTest::Send(TocReply({ "winter", "spring" })));
    Hosts.On("a.editions.lumeno.invalid", NetTest::Send(NetTest::CgiReply(1, "")));
    std::vector<std::string> TocShown;
    Engine->TocDialog()->OnShow = [&](TObject*) {
        Player.Start({ [&] {
            for (Integer I = 0; I < Engine->TocDialog()->Toc()->Count(); ++I)
                TocShown.push_back(Testing::U8(Engine->TocDialog()->Toc()->Items(I)->GetName()));
            Engine->TocDialog()->CloseDialog(2);
        } });
    };
    Settings()->SetLastUpdatesDate(DateOf(Date()) - 45);
    Tray->actCheckUpdates->Execute();
    EXPECT_FALSE(Tray->OnlineWork);
    EXPECT_TRUE(PumpUntil([&] { return !TocShown.empty() && Tray->NetEngine()->WrapperCount() == 0; }));
    const auto Sent = Hosts.To("a.toc.lumeno.invalid");
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_NE(Sent[0].Body.find("idw=winter%3B"), std::string::npos) << Sent[0].Body;
    // The installed pack is left out of what is offered.
    EXPECT_EQ(TocShown, std::vector<std::string>({ "spring" }));
    EXPECT_EQ(DateOf(Settings()->LastUpdatesDate()), DateOf(Date()));
}

// Hosts that accept and do not answer: Check for New Pictures shows its
// request's dialog at once, and the connection check waits for them inside
// it; the program's loop keeps turning, so the tray menu opens; a second
// Check for New Pictures meanwhile starts nothing (one check, one answer).
// Each host is asked once, all at once.
TEST_F(TrayFormOnline, TheProgramAnswersWhileTheConnectionCheckWaits)
{
    std::mutex Lock;
    std::condition_variable Released;
    bool Release = false;
    std::atomic<Integer> Reached { 0 };
    bool MenuOpened = false;
    size_t AskedWhileWaiting = 0;
    Integer RequestsWhileWaiting = 0;
    auto WhileWaiting = [&] {
        // Every host holds a request now.
        Player.Start({ [&] {
            MenuOpened = Tray->TrayMenu()->LevelCount() == 1;
            Tray->TrayMenu()->CloseMenu();
        } });
        Tray->TrayMenu()->Popup(300, 200);
        {
            std::lock_guard Guard(Lock);
            Release = true;
        }
        Released.notify_all();
        Tray->actCheckUpdates->Execute();
        AskedWhileWaiting = GAsked.size();
        RequestsWhileWaiting = Tray->NetEngine()->WrapperCount();
    };
    // The server's threads outlive the check's answer by a little: the
    // test waits for each to leave before what they use goes.
    std::atomic<Integer> Left { 0 };
    for (const char* Host : { "a", "b", "c", "d", "e", "f" })
        Hosts.On(std::string(Host) + ".check.lumeno.invalid",
            [&](const NetTest::THttpRequest&, NetTest::THttpConnection& C) {
                if (++Reached == 6)
                    TThread::Queue(nullptr, WhileWaiting);
                {
                    std::unique_lock Guard(Lock);
                    Released.wait(Guard, [&] { return Release; });
                }
                C.Send(Testing::TLoopbackHttpServer::Reply(404, ""));
                ++Left;
            });
    GAsked.clear();
    Tray->actCheckUpdates->Execute();
    ASSERT_EQ(Tray->NetEngine()->WrapperCount(), 1);
    TXNetWrapper* W = nullptr;
    for (Integer I = 0; I < Tray->NetEngine()->ComponentCount() && !W; ++I)
        W = DynamicCast<TXNetWrapper>(Tray->NetEngine()->Components(I));
    ASSERT_NE(W, nullptr);
    EXPECT_TRUE(W->DialogVisible()) << "no dialog from the click";
    EXPECT_TRUE(PumpUntil([&] { return Tray->NetEngine()->WrapperCount() == 0; }));
    EXPECT_TRUE(MenuOpened);
    EXPECT_EQ(Reached.load(), 6);
    EXPECT_EQ(RequestsWhileWaiting, 1);
    // The one check failed and said so, once.
    EXPECT_EQ(AskedWhileWaiting, 0u);
    EXPECT_EQ(GAsked.size(), 1u);
    EXPECT_TRUE(Hosts.To("a.toc.lumeno.invalid").empty());
    {
        std::lock_guard Guard(Lock);
        Release = true;
    }
    Released.notify_all();
    EXPECT_TRUE(Testing::WaitUntil([&] { return Left == Reached; }));
}
