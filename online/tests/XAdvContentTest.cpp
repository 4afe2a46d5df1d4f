// The ad content: its rotation on the manual clock through a host that
// records what it is handed, and the click actions of ad content made safe.
#include "online/tests/AdvTestSupport.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Time.h"
#include "platform/win/WinApi.h"
#include <fstream>

using namespace AdvTest;
using Testing::U8;

namespace {

// Each test gets a recording host that owns the content, and an ads component whose Float
// billboard starts empty and is bound to the content.
class AdvContent : public testing::Test {
protected:
    void SetUp() override
    {
        Host.reset(New<TRecordingHost>(static_cast<TComponent*>(nullptr)));
        // The host is the owner, so the host frees the content; tests never delete Content
        // directly, except by calling its own Free.
        Content = New<TXAdvContent>(Host.get());
        Adv.reset(New<TXAdv>(static_cast<TComponent*>(nullptr)));
        Board = Adv->AdvData()->AddBillboard(u"Float", false);
        Content->SetBillboardName(u"Float");
        // Binding also passes the owning ads component; the content lets go of its data when that
        // component is freed, as HandlersMayFreeTheContentAndTheAds shows.
        Content->SetAdvData(Adv->AdvData(), Adv.get());
    }
    // Runs the timers that are due after Ms on the manual clock.
    void Elapse(UInt64 Ms)
    {
        // The manual clock is moved first so the timers become due; ProcessMessages then
        // dispatches them on this thread.
        Clock.Advance(Ms);
        Application->ProcessMessages();
    }
    std::string Current() const { return U8(Content->CurrentAd()->Name()); }

    // A fixed start time, so timer behaviour depends only on Elapse and not on the real clock.
    TManualClock Clock { EncodeDateTime(2024, 3, 5, 12, 0, 0, 0) };
    TOwnedPtr<TRecordingHost> Host;
    TXAdvContent* Content = nullptr; // owned by the host
    TOwnedPtr<TXAdv> Adv;
    TXBillboardItem* Board = nullptr;
};

} // namespace

// For each row the billboard is refilled and NextAd(false) is called once; the test then checks
// the timer, the host's record and the current ad.
TEST_F(AdvContent, RotatesWithEachAdsOwnTime)
{
    // Each row: the ads' show seconds, AutoRotate; then the timer after one
    // NextAd.
    const struct {
        const char* Name;
        std::vector<Cardinal> Seconds; // empty: a billboard without ads
        bool AutoRotate;
        // Expected timer interval in ms: 15 s gives 15000, and an ad with 0 s gets 60000. For
        // 4294967295 s, times 1000 would overflow, so the interval stays at 4294967295.
        Cardinal Interval;
        bool Enabled;
        // How many contents the host was handed: one for a billboard with ads, none for an empty
        // one.
        size_t Shown;
    } Cases[] = {
        { "15 s", { 15, 0 }, true, 15000, true, 1 },
        { "no time of its own: 60 s", { 0, 15 }, true, 60000, true, 1 },
        { "an empty billboard: 60 s, nothing handed over", {}, true, 60000, true, 0 },
        { "AutoRotate off: one ad, the timer stays off", { 15 }, false, 15000, false, 1 },
        { "the largest time is capped at the timer's", { 4294967295u }, true, 4294967295u, true, 1 },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Clearing the ads, the active name, the current ad and the host's record removes what the
        // previous row left, so each row starts with no ad.
        Board->Ads()->Clear();
        Board->Ads()->SetActiveName(String());
        Content->SetCurrentAd(nullptr);
        Host->Shown.clear();
        for (size_t I = 0; I < C.Seconds.size(); ++I)
            FillMapAd(Board->Ads()->Add(), u"ad" + IntToStr(Integer(I)), clBlue, C.Seconds[I]);
        Content->SetAutoRotate(C.AutoRotate);
        Content->NextAd(false);
        EXPECT_EQ(Content->Timer()->Interval(), C.Interval);
        EXPECT_EQ(Content->Timer()->Enabled(), C.Enabled);
        EXPECT_EQ(Host->Shown.size(), C.Shown);
        EXPECT_EQ(Current(), C.Seconds.empty() ? "" : "ad0");
        EXPECT_EQ(Content->PartContent() != nullptr, !C.Seconds.empty());
    }
    Content->Stop();
}

// Ad a has 15 s and ad b has none, so 60 s applies to b. Each switch happens at exactly 15000 and
// 60000 ms, not one ms earlier.
TEST_F(AdvContent, TheTimerMovesOnAfterEachAdsTime)
{
    FillMapAd(Board->Ads()->Add(), u"a", clBlue, 15);
    FillMapAd(Board->Ads()->Add(), u"b", clRed, 0);
    std::vector<std::string> Passed;
    // The host is handed three contents (a, b, a), but OnNextAd records only the two names a and
    // b.
    Content->OnNextAd = [&](TObject*, TXAdItem* Ad) { Passed.push_back(U8(Ad->Name())); };
    Content->SetAutoRotate(true);
    Content->NextAd(false);
    EXPECT_EQ(Current(), "a");
    // 14999 ms of a's 15000 leaves a showing; the one more ms below moves to b.
    Elapse(14999);
    EXPECT_EQ(Current(), "a");
    Elapse(1);
    EXPECT_EQ(Current(), "b");
    // One ms short of b's default 60000 ms; the final ms brings a back.
    Elapse(59999);
    EXPECT_EQ(Current(), "b");
    Elapse(1);
    EXPECT_EQ(Current(), "a");
    EXPECT_EQ(Passed, std::vector<std::string>({ "a", "b" }));
    EXPECT_EQ(Host->Shown.size(), 3u);
}

// Handlers called by the content may free the ads component or the content itself, and the content
// must cope with both.
TEST_F(AdvContent, HandlersMayFreeTheContentAndTheAds)
{
    FillMapAd(Board->Ads()->Add(), u"a", clBlue, 15);
    FillMapAd(Board->Ads()->Add(), u"b", clRed, 15);
    Content->SetAutoRotate(true);
    Content->NextAd(false);
    // The ads component goes from OnNextAd: the content lets go of its data.
    Content->OnNextAd = [&](TObject*, TXAdItem*) { Adv.reset(); };
    // At a's 15000 ms the timer moves on and the handler frees the ads component; the content must
    // clear its data pointer and stop its timer.
    Elapse(15000);
    EXPECT_EQ(Content->AdvData(), nullptr);
    EXPECT_FALSE(Content->Timer()->Enabled());
    // The content frees itself from OnShowAd, which the timer started.
    Adv.reset(New<TXAdv>(static_cast<TComponent*>(nullptr)));
    FillMapAd(Adv->AdvData()->AddBillboard(u"Float", false)->Ads()->Add(), u"c", clBlue, 15);
    Content->SetAdvData(Adv->AdvData(), Adv.get());
    Content->OnNextAd = nullptr;
    bool Shown = false;
    Content->OnShowAd = [&](TObject*) {
        Shown = true;
        // Freeing inside OnShowAd removes the content from its owner, so the host ends with no
        // components.
        Content->Free();
    };
    Content->NextAd(false);
    EXPECT_TRUE(Shown);
    EXPECT_EQ(Host->ComponentCount(), 0);
}

// Each row sets one click action on a simple map, runs MakeAdContentSafe, and checks the kind and
// arguments that remain.
TEST(AdvContentSafety, ClickActionsOfAdsNeverStartPrograms)
{
    // Real files are written to a temporary folder, so the file cases, including a name with a
    // blank, point to paths that exist.
    Testing::TTempFolder Folder("adv-hits");
    {
        std::ofstream(Folder / "leaflet.pdf") << "%PDF-1.4\n";
        std::ofstream(Folder / "run.sh") << "#!/bin/sh\ntouch marker\n";
        std::ofstream(Folder / "two words.txt") << "text\n";
    }
    const std::string Dir = Folder.Path().string();
    const struct {
        const char* Name;
        TXHitType Hit;
        std::string Command, Args;
        TXHitType After;
        std::string AfterArgs;
    } Cases[] = {
        { "a web page stays", xhtWeb, "", "https://www.example.invalid/a", xhtWeb, "https://www.example.invalid/a" },
        { "a plain http page stays", xhtWeb, "", " HTTP://x.invalid/ ", xhtWeb, "HTTP://x.invalid/" },
        { "a mail link as a web action stays", xhtWeb, "", "mailto:ann@x.invalid", xhtWeb, "mailto:ann@x.invalid" },
        { "a web action naming a file does nothing", xhtWeb, "", Dir + "/run.sh", xhtNone, "" },
        { "an ftp address does nothing", xhtWeb, "", "ftp://x.invalid/f", xhtNone, "" },
        { "a file address does nothing", xhtWeb, "", "file:///etc/passwd", xhtNone, "" },
        { "a mail address stays", xhtMail, "", "ann@x.invalid", xhtMail, "ann@x.invalid" },
        { "a mail action with another scheme does nothing", xhtMail, "", "https://x.invalid", xhtNone, "" },
        { "a script never runs", xhtExe, Dir + "/run.sh", "", xhtNone, "" },
        { "a program never runs", xhtExe, "/bin/sh", "-c true", xhtNone, "" },
        { "a relative name does nothing", xhtExe, "run.sh", "", xhtNone, "" },
        { "a document opens as a file address", xhtExe, Dir + "/leaflet.pdf", "", xhtWeb,
            "file://" + Dir + "/leaflet.pdf" },
        { "a name with a blank is escaped", xhtExe, Dir + "/two words.txt", "", xhtWeb,
            "file://" + Dir + "/two%20words.txt" },
        { "other kinds are left to their hosts", xhtCustom, "next", "", xhtCustom, "" },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TOwnedPtr<TXSimpleMapObject> Simple(New<TXSimpleMapObject>());
        Simple->Hit()->SetHit(C.Hit);
        Simple->Hit()->SetCommand(UTF8ToString(C.Command));
        Simple->Hit()->SetArgs(UTF8ToString(C.Args));
        MakeAdContentSafe(Simple.get());
        EXPECT_EQ(Simple->Hit()->Hit(), C.After);
        EXPECT_EQ(U8(Simple->Hit()->Args()), C.AfterArgs);
        // The command must be empty for every kind except custom, whose command "next" is left to
        // the host.
        if (C.After != xhtCustom)
            EXPECT_EQ(U8(Simple->Hit()->Command()), "");
    }
    // A map's areas the same way.
    TOwnedPtr<TXMapObject> Map(New<TXMapObject>());
    // One area runs a script and one is a web link; only the first is turned into no action.
    FillAdMap(Map.get(), clBlue, 40, 20,
        { { { 0, 0, 20, 20 }, xhtExe, Dir + "/run.sh", "" }, { { 20, 0, 40, 20 }, xhtWeb, "", "https://x.invalid/" } });
    MakeAdContentSafe(Map.get());
    EXPECT_EQ(Map->Areas()->Items(0)->Hit(), xhtNone);
    EXPECT_EQ(Map->Areas()->Items(1)->Hit(), xhtWeb);
}
