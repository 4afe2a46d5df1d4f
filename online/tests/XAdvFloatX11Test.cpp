// The floating ad window on an X server of the tests' own under openbox,
// on the manual clock: three map ads rotate each after its own time (the
// window captured with ImageMagick's import, border ring included), a
// click on a web area reaches xdg-open (a stub on PATH), one on an area
// naming a script starts nothing, the window is frameless and off the
// task bar, the window's picture outliving the content's copy of its ad,
// and a float freed by its own area's click.
#include "online/tests/AdvTestSupport.h"
#include "framework/forms/XSpark.VCL.MapContent.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowPlacement.h"
#include "platform/win/ShellExecute.h"
#include "framework/core/XCore.System.h"
#include "platform/win/Time.h"
#include <cstdlib>
#include <fstream>

using namespace AdvTest;
namespace fs = std::filesystem;

namespace {

bool Has(const std::string& Text, const std::string& Part)
{
    return Text.find(Part) != std::string::npos;
}

// Frees its float from the map's hit command.
class TFloatFreer : public TComponent {
    X_CLASS(TFloatFreer, TComponent)
public:
    void Cmd(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, const String& Command,
        const String& Args)
    {
        FreeAndNil(Float);
    }
    void Listen(TXCustomMap* Map) { Map->OnHitCommand.SetMethod({ MethodAddress(StaticClass(), u"Cmd"), this }); }
    TXAdvFloat* Float = nullptr;
};

} // namespace

X_REGISTER_CLASS(TFloatFreer)
X_PUBLISHED(TFloatFreer)
{
    X_METHOD(Cmd);
}

namespace {

class AdvFloatX11 : public ControlTests::TX11Suite {
protected:
    void SetUp() override
    {
        StartSession({ "xdotool", "xprop", "xwininfo", "import", "convert" });
        if (IsSkipped())
            return;
        WindowManager = Testing::StartWindowManager();
        if (!WindowManager)
            GTEST_SKIP() << "openbox is missing";
        Adv.reset(New<TXAdv>(static_cast<TComponent*>(nullptr)));
        Board = Adv->AdvData()->AddBillboard(u"UpdatedFloat", true);
    }
    void TearDown() override
    {
        FreeAndNil(Float);
        Adv.reset();
        Session.reset();
        WindowManager.reset();
    }
    TXAdvFloat* NewFloat()
    {
        Float = New<TXAdvFloat>(static_cast<TComponent*>(nullptr));
        Float->SetBorderWidth(2);
        Float->SetBorderColor(clBlack);
        TXAdvContent* C = Float->AdvContent();
        C->SetBillboardName(u"UpdatedFloat");
        C->SetAdvData(Adv->AdvData(), Adv.get());
        C->SetAutoRotate(true);
        return Float;
    }
    // The float shown and mapped; its X window id.
    std::string Shown()
    {
        HWND Wnd = Float->GetContentForm()->Handle();
        EXPECT_TRUE(Session->SettleUntil([&] { return IsWindowVisible(Wnd); }));
        const std::string Id = std::to_string(Session->X().XWindowOf(Wnd));
        EXPECT_TRUE(Session->SettleUntil([&] {
            return Has(Testing::RunTool({ "xwininfo", "-id", Id }).Output, "IsViewable");
        }));
        return Id;
    }
    // "r,g,b" of the window's pixel at X, Y as import captures it.
    std::string Pixel(const std::string& Id, Integer X, Integer Y)
    {
        const fs::path Shot = Folder / "shot.png";
        Testing::RunTool({ "import", "-window", Id, Shot.string() });
        const std::string At = "p{" + std::to_string(X) + "," + std::to_string(Y) + "}";
        return Testing::RunTool(
            { "convert", Shot.string(), "-format",
                "%[fx:int(255*" + At + ".r+.5)],%[fx:int(255*" + At + ".g+.5)],%[fx:int(255*" + At + ".b+.5)]",
                "info:-" })
            .Output;
    }
    // Advances the clock and waits until the window shows Expected.
    bool ShowsAfter(const std::string& Id, UInt64 Ms, const std::string& Expected)
    {
        Clock.Advance(Ms);
        return Session->SettleUntil([&] { return Pixel(Id, 62, 42) == Expected; });
    }
    // Advances the clock short of the next ad: the window still shows Current.
    bool StillShows(const std::string& Id, UInt64 Ms, const std::string& Current)
    {
        Clock.Advance(Ms);
        Session->Settle();
        return Pixel(Id, 62, 42) == Current;
    }
    void Click(const std::string& Id, Integer X, Integer Y)
    {
        EXPECT_EQ(Testing::RunTool({ "xdotool", "mousemove", "--window", Id, "--sync", std::to_string(X),
                                       std::to_string(Y), "click", "1" })
                      .ExitCode,
            0);
    }

    TManualClock Clock { EncodeDateTime(2024, 3, 5, 12, 0, 0, 0) };
    Testing::TTempFolder Folder { "adv-float" };
    std::unique_ptr<Testing::TBesideProgram> WindowManager;
    TOwnedPtr<TXAdv> Adv;
    TXBillboardItem* Board = nullptr;
    TXAdvFloat* Float = nullptr;
};

void WriteScript(const fs::path& File, const std::string& Body)
{
    std::ofstream(File) << "#!/bin/sh\n" << Body << "\n";
    fs::permissions(File, fs::perms::owner_all);
}

} // namespace

TEST_F(AdvFloatX11, RotatesOpensLinksAndStartsNoProgram)
{
    fs::create_directories(Folder / "bin");
    const fs::path Opened = Folder / "opened", Marker = Folder / "marker";
    WriteScript(Folder / "bin" / "xdg-open", "printf '%s\\n' \"$1\" >> '" + Opened.string() + "'");
    WriteScript(Folder / "run.sh", "touch '" + Marker.string() + "'");
    const char* OldPath = std::getenv("PATH");
    Testing::TScopedEnv Path("PATH", (Folder / "bin").string() + ":" + (OldPath ? OldPath : ""));

    FillMapAd(Board->Ads()->Add(), u"red", RGB(220, 30, 30), 5,
        { { { 0, 0, 60, 60 }, xhtWeb, "", "https://www.ads.invalid/red" },
            { { 60, 0, 120, 60 }, xhtExe, (Folder / "run.sh").string(), "" } });
    FillMapAd(Board->Ads()->Add(), u"green", RGB(30, 180, 60), 10);
    FillMapAd(Board->Ads()->Add(), u"blue", RGB(40, 60, 210), 0);
    NewFloat()->AdvContent()->NextAd(false);
    const std::string Id = Shown();

    // Frameless and off the task bar.
    EXPECT_TRUE(Has(Testing::RunTool({ "xprop", "-id", Id, "_NET_WM_STATE" }).Output, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(Has(Testing::RunTool({ "xprop", "-id", Id, "_MOTIF_WM_HINTS" }).Output, "0x2, 0x0, 0x0, 0x0, 0x0"));

    // Each ad after its own time: 5 s, 10 s, then the default 60 s.
    EXPECT_TRUE(Session->SettleUntil([&] { return Pixel(Id, 62, 42) == "220,30,30"; }));
    EXPECT_EQ(Pixel(Id, 0, 0), "0,0,0"); // the border ring
    EXPECT_EQ(Pixel(Id, 62, 4), "110,15,15"); // the band at the top: right way up
    EXPECT_TRUE(StillShows(Id, 4999, "220,30,30"));
    EXPECT_TRUE(ShowsAfter(Id, 1, "30,180,60"));
    EXPECT_TRUE(ShowsAfter(Id, 10000, "40,60,210"));
    EXPECT_TRUE(StillShows(Id, 59999, "40,60,210"));
    EXPECT_TRUE(ShowsAfter(Id, 1, "220,30,30"));

    // The web area reaches xdg-open; the area naming a script starts nothing.
    Float->AdvContent()->Timer()->SetEnabled(false);
    Click(Id, 2 + 90, 2 + 30);
    Click(Id, 2 + 30, 2 + 30);
    EXPECT_TRUE(Session->SettleUntil([&] { return fs::exists(Opened); }));
    WaitForStartedPrograms();
    std::ifstream In(Opened);
    std::string Line, Lines;
    while (std::getline(In, Line))
        Lines += Line + "\n";
    EXPECT_EQ(Lines, "https://www.ads.invalid/red\n");
    EXPECT_FALSE(fs::exists(Marker));
}

TEST_F(AdvFloatX11, WhatStaysShownIsTheWindowsOwnCopy)
{
    // The content's copy of the ad on show goes when the next ad finds
    // nothing or replaces it; the window still showing it draws from its
    // own copy.
    const struct {
        const char* Name;
        std::function<void(TXAdItem*, const String&, TColor)> Fill;
    } Cases[] = {
        { "map", [](TXAdItem* Ad, const String& Name, TColor C) { FillMapAd(Ad, Name, C); } },
        { "simple map", [](TXAdItem* Ad, const String& Name, TColor C) { FillSimpleAd(Ad, Name, C); } },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Board->Ads()->Clear();
        C.Fill(Board->Ads()->Add(), u"red", RGB(220, 30, 30));
        TXAdvContent* Content = NewFloat()->AdvContent();
        Content->NextAd(false);
        const std::string Id = Shown();
        EXPECT_TRUE(Session->SettleUntil([&] { return Pixel(Id, 62, 42) == "220,30,30"; }));

        // The billboard empties: nothing next, the window keeps its picture.
        Board->Ads()->Clear();
        Content->NextAd(false);
        EXPECT_EQ(Content->PartContent(), nullptr);
        EXPECT_EQ(Testing::U8(Content->CurrentAd()->Name()), "");
        Float->ContentControl()->Repaint();
        Float->GetContentForm()->Invalidate();
        Session->Settle();
        EXPECT_EQ(Pixel(Id, 62, 42), "220,30,30");
        // Hovered: the map's areas change state.
        EXPECT_EQ(Testing::RunTool({ "xdotool", "mousemove", "--window", Id, "--sync", "30", "30", "mousemove",
                                       "--window", Id, "--sync", "62", "42" })
                      .ExitCode,
            0);
        Session->Settle();

        // A new ad replaces it.
        C.Fill(Board->Ads()->Add(), u"green", RGB(30, 180, 60));
        Content->NextAd(false);
        EXPECT_TRUE(Session->SettleUntil([&] { return Pixel(Id, 62, 42) == "30,180,60"; }));
        FreeAndNil(Float);
        Session->Settle();
    }
}

TEST_F(AdvFloatX11, AFloatFreedByItsOwnAreasClick)
{
    FillMapAd(Board->Ads()->Add(), u"only", RGB(220, 30, 30), 0, { { { 0, 0, 120, 60 }, xhtCustom, "close", "" } });
    NewFloat()->AdvContent()->NextAd(false);
    const std::string Id = Shown();
    auto* Frame = DynamicCast<TXMapContentFrame>(Float->ContentControl());
    ASSERT_NE(Frame, nullptr);
    TOwnedPtr<TFloatFreer> Freer(New<TFloatFreer>(static_cast<TComponent*>(nullptr)));
    Freer->Float = Float;
    Freer->Listen(Frame->Map());
    Click(Id, 40, 30);
    EXPECT_TRUE(Session->SettleUntil([&] { return Freer->Float == nullptr; }));
    Float = nullptr;
    Session->Settle();
}
