// The editions engine against a loopback server of our own: the daily
// check on its five-minute grid, the pack downloads it leads to, the
// failure budget, the editions test and the editions cache.
#include "lumeno/tests/LumenoTestSupport.h"
#include "framework/core/XCore.Clock.h"
#include "framework/forms/XSpark.Toc.Filer.h"
#include "lumeno/editions/XFoto.Editions.Engine.h"
#include "lumeno/editions/XFoto.Editions.Ini.h"
#include "lumeno/packs/XFoto.Pack.Aspects.h"
#include "lumeno/packs/XFoto.Pack.NetFiler.h"
#include "online/tests/NetTestSupport.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using NetTest::CgiReply;
using Testing::THttpConnection;
using Testing::THttpRequest;

// Dialogs are left out: what they would show is recorded.
class TTestEditionsEngine : public TXFotoEditionsEngine {
    X_CLASS(TTestEditionsEngine, TXFotoEditionsEngine)
public:
    Integer Refreshes = 0;
    Integer EditionsShown = 0;
    std::vector<std::string> TocShown; // the names of each shown table, joined by ","
    void ShowEditions() override { ++EditionsShown; }
    void Refreshed(IXNotification*) { ++Refreshes; }

protected:
    void RunTocDialog(TXTocCollection* Toc, bool Auto, TStringList* Hidden) override
    {
        std::string Names = Auto ? "auto:" : "";
        for (Integer I = 0; I < Toc->Count(); ++I)
            Names += Testing::U8(Toc->Items(I)->GetName()) + ",";
        TocShown.push_back(Names);
        Hidden->Add(u"hidden-by-user");
    }
};
X_REGISTER_CLASS(TTestEditionsEngine)

TOwnedPtr<TXTocCollection> Toc(const std::vector<std::pair<std::string, std::string>>& NamesAndEditions)
{
    TOwnedPtr<TXTocCollection> Items(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    for (const auto& [Name, Edition] : NamesAndEditions) {
        TXTocItem* Item = Items->Add();
        Item->SetName(UTF8ToString(Name));
        Item->SetTocData(UTF8ToString("<edition>" + Edition + "</edition>"));
    }
    return Items;
}

std::string TocDocument(TXTocCollection* Items)
{
    TOwnedPtr<TMemoryStream> Out(New<TMemoryStream>());
    EXPECT_TRUE(FilerSaveToStream(Out.get(), TXTocItemTagFiler::StaticClass(), Items, false, nullptr));
    return LumenoTesting::TextOf(Out.get());
}

std::string WfpDocument(const std::string& File, const std::string& Bytes)
{
    return "<wfp>\r\n<wfp_item name=\"" + File + "\">\r\n<file>" + File + "</file><bin>" + Bytes +
        "</bin>\r\n</wfp_item>\r\n</wfp>";
}

// The value of Name in a form body ("a=1&b=2"), unescaped enough for ids.
std::string Field(const std::string& Body, const std::string& Name)
{
    const std::string Key = Name + "=";
    size_t At = 0;
    while ((At = Body.find(Key, At)) != std::string::npos) {
        if (At == 0 || Body[At - 1] == '&') {
            const size_t End = Body.find('&', At);
            std::string V = Body.substr(At + Key.size(), End == std::string::npos ? End : End - At - Key.size());
            for (size_t P; (P = V.find("%3B")) != std::string::npos;)
                V.replace(P, 3, ";");
            return V;
        }
        At += Key.size();
    }
    return "<none>";
}

class XFotoEditionsEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Ini->Clear();
        // The servers are there: the connectivity check's first host answers.
        Hosts.On("a.check.lumeno.invalid", NetTest::Send(Testing::TLoopbackHttpServer::Reply(200, "")));
        Engine->SetNetEngine(Rig.Engine.get());
        Engine->SetIni(Ini.get());
        Engine->SetEditionsFolder(u"<data>Editions\\");
        Engine->SetPacksFolder(u"<data>Pictures\\");
        Engine->SaveSettings = [this] { ++Saves; };
        Engine->Subscribe(TXFotoPackRefreshHeadersAspect::StaticClass(),
            TXNotificationHandler::Of<&TTestEditionsEngine::Refreshed>(Engine.get()));
        fs::create_directories(Pictures);
        // Offered editions "a" and "b"; the user wants "a".
        ASSERT_TRUE(SaveTocFolder(Root.File("data/Editions/"), Toc({ { "a", "3" }, { "b", "1" } }).get()));
        Want("a", true);
    }
    void TearDown() override { Engine.reset(); }

    void Want(const std::string& Name, bool Checked, const std::string& Edition = "")
    {
        TXTocIniItem* Item = Ini->Editions()->Add();
        Item->SetDisplayName(UTF8ToString(Name));
        Item->SetTocData(UTF8ToString("<edition>" + Edition + "</edition>"));
        TXTocActionIniItem* Check = Item->Actions()->Add();
        Check->SetDisplayName(u"check");
        Check->SetChecked(Checked);
    }
    // The clock reads a minute on the engine's grid.
    void OnTheGrid(Integer Offset = 0)
    {
        Word H = 0, M = 0, S = 0, Ms = 0;
        DecodeTime(QVClock()->StartTime(), H, M, S, Ms);
        const Integer Minute = (5 - M % 5) % 5 + 5 * Offset;
        Clock.SetLocalTime(EncodeDateTime(2024, 3, 1, 9, Word(Minute), 30, 0));
        QVClock()->Tick();
    }
    void OffTheGrid()
    {
        Word H = 0, M = 0, S = 0, Ms = 0;
        DecodeTime(QVClock()->StartTime(), H, M, S, Ms);
        Clock.SetLocalTime(EncodeDateTime(2024, 3, 1, 9, Word((5 - M % 5) % 5 + 1), 30, 0));
        QVClock()->Tick();
    }
    // The packs server: the day's list for "auto_editions", a pack for
    // each id, or Failure for the packs when set.
    void ServePacks(const std::string& List, const std::string& Failure = {})
    {
        Hosts.On("a.foto.lumeno.invalid", [List, Failure](const THttpRequest& R, THttpConnection& C) {
            if (Field(R.Body, "edids") != "<none>")
                C.Send(CgiReply(1, List));
            else if (!Failure.empty())
                C.Send(Failure);
            else
                C.Send(CgiReply(1, WfpDocument(Field(R.Body, "idw"), "pack " + Field(R.Body, "idw"))));
        });
    }
    std::vector<THttpRequest> PackRequests() const
    {
        std::vector<THttpRequest> Out;
        for (auto& R : Hosts.To("a.foto.lumeno.invalid"))
            if (Field(R.Body, "idw") != "<none>")
                Out.push_back(R);
        return Out;
    }
    template<class F>
    void PumpUntil(F&& Done)
    {
        Rig.PumpUntil([&] { return Done(); });
    }
    std::string Read(const fs::path& P) const
    {
        const Testing::Bytes B = Testing::ReadFileBytes(P);
        return std::string(B.begin(), B.end());
    }

    Testing::TTempFolder Root { "lumeno-editions" };
    fs::path Pictures = Root / "data" / "Pictures";
    fs::path Editions = Root / "data" / "Editions";
    LumenoTesting::TScopedAppFolders Folders { Root.File("program/"), Root.File("data/") };
    TManualClock Clock { EncodeDateTime(2024, 3, 1, 9, 0, 30, 0) };
    NetTest::THostServer Hosts;
    NetTest::TNetRig Rig;
    TOwnedPtr<TXFotoEditionsIniObject> Ini { New<TXFotoEditionsIniObject>() };
    TOwnedPtr<TTestEditionsEngine> Engine { New<TTestEditionsEngine>(static_cast<TComponent*>(nullptr)) };
    Integer Saves = 0;
};

TEST(EditionsGridTest, ChecksRunOnEveryFifthMinuteAfterTheStart)
{
    struct Case {
        Integer Start;
        std::vector<Integer> Open; // the open minutes of 0..14
    };
    const Case Cases[] = { { 7, { 3, 8, 13 } }, { 0, { 0, 5, 10 } }, { 59, { 1, 6, 11 } }, { 15, { 0, 5, 10 } } };
    for (const Case& C : Cases) {
        std::vector<Integer> Open;
        for (Integer M = 0; M < 15; ++M)
            if (EditionsGridOpen(C.Start, M))
                Open.push_back(M);
        EXPECT_EQ(Open, C.Open) << "started at minute " << C.Start;
    }
}

// "auto_editions" names three packs; one is there already as ".wft": the
// other two arrive as ".wft" packs and the packs are scanned again.
TEST_F(XFotoEditionsEngineTest, TheDailyCheckFetchesTheMissingPacks)
{
    Testing::WriteFileBytes(Pictures / "p3.wft", { 'o', 'l', 'd' });
    ServePacks("p2\r\np1\r\n\r\np3\r\n");
    OnTheGrid();
    Engine->Start();
    PumpUntil([&] { return Engine->Refreshes > 0; });

    EXPECT_EQ(Read(Pictures / "p1.wft"), "pack p1");
    EXPECT_EQ(Read(Pictures / "p2.wft"), "pack p2");
    EXPECT_EQ(Read(Pictures / "p3.wft"), "old");
    EXPECT_EQ(Engine->Refreshes, 1);
    EXPECT_EQ(Engine->PendingPacks()->Count(), 0);
    EXPECT_EQ(DateOf(Ini->LastEditionsDate()), DateOf(Date()));
    EXPECT_GE(Saves, 1);
    const auto All = Hosts.To("a.foto.lumeno.invalid");
    ASSERT_EQ(All.size(), 3u);
    EXPECT_EQ(Field(All[0].Body, "edids"), "a");
    EXPECT_EQ(Field(All[0].Body, "app"), "lumeno");
    EXPECT_EQ(Field(All[1].Body, "idw"), "p1");
    EXPECT_EQ(Field(All[2].Body, "idw"), "p2");
}

// The gate: the countdown, the grid, the date and the pending list.
TEST_F(XFotoEditionsEngineTest, TheGateOpensOnTheGridOnly)
{
    ServePacks("p1\r\n");
    OffTheGrid();
    Engine->Start();
    EXPECT_EQ(Rig.Engine->WrapperCount(), 0); // off the grid: nothing
    EXPECT_EQ(Engine->StartCountdown, 0);

    // Checked today already and nothing pending: the gate opens, nothing goes.
    Ini->SetLastEditionsDate(Date());
    OnTheGrid();
    EXPECT_EQ(Rig.Engine->WrapperCount(), 0);
    EXPECT_TRUE(Hosts.To("a.foto.lumeno.invalid").empty());

    // Nobody wants an edition: no request either.
    Ini->SetLastEditionsDate(0);
    Ini->Editions()->Clear();
    Want("gone", true);
    OnTheGrid(1);
    EXPECT_EQ(Rig.Engine->WrapperCount(), 0);
    EXPECT_FALSE(Ini->Editions()->Items(0)->Actions()->GetChecked(u"check")); // no longer offered
}

// Five failed pack requests stop the automatic work until the next day.
// The started gear runs the minute work itself on every clock reading.
TEST_F(XFotoEditionsEngineTest, FiveFailuresStopTheDay)
{
    ServePacks("p1\r\np2\r\n", CgiReply(3));
    OnTheGrid();
    Engine->Start();
    PumpUntil([&] { return Engine->FailureBudget == 4; });
    for (Integer Left = 3; Left >= 0; --Left) {
        OnTheGrid(4 - Left);
        PumpUntil([&] { return Engine->FailureBudget == Left && Rig.Engine->WrapperCount() == 0; });
    }
    EXPECT_EQ(Engine->PendingPacks()->Count(), 2);
    const size_t Sent = PackRequests().size();
    OnTheGrid(5);
    EXPECT_EQ(Rig.Engine->WrapperCount(), 0);
    EXPECT_EQ(PackRequests().size(), Sent);
    EXPECT_FALSE(fs::exists(Pictures / "p1.wft"));

    // A new day: the budget is back, after one minute's countdown.
    ServePacks("p1\r\np2\r\n");
    Engine->DayTick(nullptr);
    EXPECT_EQ(Engine->FailureBudget, 5);
    OnTheGrid(6);
    PumpUntil([&] { return Engine->Refreshes > 0; });
    EXPECT_EQ(Read(Pictures / "p1.wft"), "pack p1");
    EXPECT_EQ(Read(Pictures / "p2.wft"), "pack p2");
}

// "test_editions": the server's list against the settings' editions.
TEST_F(XFotoEditionsEngineTest, TheEditionsTestAsksForTheListOnlyWhenItDiffers)
{
    Ini->Editions()->Clear();
    Want("a", true, "3");
    Want("b", false, "1");
    struct Case {
        std::string Reply;
        bool Asks;
    };
    const Case Cases[] = {
        { "b_1\r\na_3\r\ngroup_7\r\n", false },
        { "a_3\r\nb_1\r\n", false },
        { "a_4\r\nb_1\r\n", true },
        { "a_3\r\n", true },
        { "a_3\r\nb_1\r\nc_1\r\n", true },
    };
    const std::string NewList = CgiReply(1, TocDocument(Toc({ { "a", "4" }, { "c", "1" } }).get()));
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Reply);
        const size_t Before = Hosts.To("a.editions.lumeno.invalid").size();
        const Integer Shown = Engine->EditionsShown;
        Hosts.On("a.editions.lumeno.invalid", [Reply = C.Reply, NewList](const THttpRequest& R, THttpConnection& Conn) {
            Conn.Send(Field(R.Body, "test") == "test" ? CgiReply(1, Reply) : NewList);
        });
        Ini->SetLastUpdateEditionsDate(0);
        Engine->TestEditions();
        PumpUntil([&] {
            return Ini->LastUpdateEditionsDate() != 0 && Rig.Engine->WrapperCount() == 0 &&
                Engine->EditionsShown == Shown + (C.Asks ? 1 : 0);
        });
        const auto Sent = Hosts.To("a.editions.lumeno.invalid");
        ASSERT_EQ(Sent.size(), Before + (C.Asks ? 2 : 1));
        EXPECT_EQ(Field(Sent[Before].Body, "ids"), "xx");
        EXPECT_EQ(DateOf(Ini->LastUpdateEditionsDate()), DateOf(Date()));
    }
}

// A new editions list replaces the cache whole; a list that cannot be
// written keeps the old cache.
TEST_F(XFotoEditionsEngineTest, TheEditionsCacheIsSwappedWhole)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> Reply;
        std::vector<std::string> Cache;
    };
    const Case Cases[] = {
        { { { "c", "1" }, { "d", "2" } }, { "c.toc", "d.toc" } },
        { { { "e", "1" }, { "../x", "1" } }, { "c.toc", "d.toc" } }, // "../x" fails the write
        { {}, {} },
    };
    for (const Case& C : Cases) {
        Hosts.On("a.editions.lumeno.invalid", NetTest::Send(CgiReply(1, TocDocument(Toc(C.Reply).get()))));
        const Integer Shown = Engine->EditionsShown;
        Engine->RequestEditions();
        PumpUntil([&] { return Engine->EditionsShown > Shown && Rig.Engine->WrapperCount() == 0; });
        std::vector<std::string> Names;
        for (auto& E : fs::directory_iterator(Editions))
            Names.push_back(E.path().filename().string());
        std::sort(Names.begin(), Names.end());
        EXPECT_EQ(Names, C.Cache);
        std::vector<std::string> Beside;
        for (auto& E : fs::directory_iterator(Root / "data"))
            Beside.push_back(E.path().filename().string());
        std::sort(Beside.begin(), Beside.end());
        EXPECT_EQ(Beside, (std::vector<std::string> { "Editions", "Pictures" }));
        EXPECT_FALSE(fs::exists(Root / "x.toc"));
        EXPECT_FALSE(fs::exists(Root / "data" / "x.toc"));
    }
}

// The table of contents: filtered, shown, the user's hidden entries kept,
// then the editions test follows.
TEST_F(XFotoEditionsEngineTest, ATableOfContentsIsShownAndRemembered)
{
    Hosts.On("a.toc.lumeno.invalid", [](const THttpRequest& R, THttpConnection& C) {
        C.Send(CgiReply(1, TocDocument(Toc({ { "winter", "1" }, { "spring", "1" } }).get())));
    });
    Hosts.On("a.editions.lumeno.invalid",
        [](const THttpRequest&, THttpConnection& C) { C.Send(CgiReply(1, "a_3\r\n")); });
    Ini->Editions()->Clear();
    Want("a", true, "3");
    Engine->RequestToc(false, u"p7");
    PumpUntil([&] { return Ini->LastUpdateEditionsDate() != 0 && Rig.Engine->WrapperCount() == 0; });
    ASSERT_EQ(Engine->TocShown.size(), 1u);
    EXPECT_EQ(Engine->TocShown[0], "winter,spring,");
    EXPECT_EQ(DateOf(Ini->LastUpdatesDate()), DateOf(Date()));
    EXPECT_EQ(Ini->HiddenToc()->IndexOf(u"hidden-by-user"), 0);
    const auto Sent = Hosts.To("a.toc.lumeno.invalid");
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Field(Sent[0].Body, "idw"), "p7");

    // A failed automatic request stays silent and shows nothing.
    Hosts.On("a.toc.lumeno.invalid", NetTest::Send(CgiReply(3)));
    Hosts.On("b.toc.lumeno.invalid", NetTest::Send(CgiReply(3)));
    const size_t Asked = Hosts.To("b.toc.lumeno.invalid").size();
    Engine->RequestToc(true, u"");
    PumpUntil([&] { return Hosts.To("b.toc.lumeno.invalid").size() > Asked && Rig.Engine->WrapperCount() == 0; });
    EXPECT_EQ(Engine->TocShown.size(), 1u);
}

}

namespace {

// Hostile pack replies: names that would leave the pictures folder write
// nothing anywhere; the old pack stays byte for byte; the id still counts
// as fetched (the request itself ended well).
TEST_F(XFotoEditionsEngineTest, HostilePackNamesWriteNothing)
{
    Testing::WriteFileBytes(Pictures / "keep.wft", { 'o', 'l', 'd' });
    const std::vector<std::string> Names { "../x", "a/b", "..", "", "/tmp/abs", "..\\y" };
    Hosts.On("a.foto.lumeno.invalid", [Names](const THttpRequest& R, THttpConnection& C) {
        if (Field(R.Body, "edids") != "<none>") {
            C.Send(CgiReply(1, "h0\r\nh1\r\nh2\r\nh3\r\nh4\r\nh5\r\n"));
            return;
        }
        const std::string Id = Field(R.Body, "idw");
        C.Send(CgiReply(1, WfpDocument(Names[size_t(Id[1] - '0')], "evil")));
    });
    OnTheGrid();
    Engine->Start();
    PumpUntil([&] { return Engine->Refreshes > 0; });
    std::vector<std::string> Files;
    for (auto& E : fs::recursive_directory_iterator(Root.Path()))
        if (E.is_regular_file())
            Files.push_back(fs::relative(E.path(), Root.Path()).string());
    std::sort(Files.begin(), Files.end());
    EXPECT_EQ(Files,
        (std::vector<std::string> { "data/Editions/a.toc", "data/Editions/b.toc", "data/Pictures/keep.wft" }));
    EXPECT_EQ(Read(Pictures / "keep.wft"), "old");
    EXPECT_FALSE(fs::exists("/tmp/abs.wft"));
    EXPECT_EQ(Engine->PendingPacks()->Count(), 0);
}

}
