// The desktop engine on a headless screen with monitors the tests choose:
// where each monitor's page lands in the desktop picture, the monitor
// list, the control row, the messages that make it render again, and the
// picture rotation on a manual clock.
#include "lumeno/tests/DeskEngineFixture.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/core/XSpark.Lg.h"
#include <map>
#include "calendar_pages/XDesign.Pictures.h"
#include "framework/core/XCore.Clock.h"
#include "platform/gdi/PngImage.h"
#include "platform/rtl/StringList.h"
#include "lumeno/skins/XFoto.ControlImages.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Presenter.h"
#include "platform/win/Time.h"
#include "platform/win/WinApi.h"
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

namespace {

TOwnedPtr<TBitmap> LoadBmp(const String& File)
{
    TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
    B->LoadFromFile(File);
    return B;
}

// 0x00RRGGBB of a bitmap pixel, as the presenter's buffer holds it.
Cardinal Rgb(TBitmap* B, Integer X, Integer Y)
{
    const TColor C = B->Pixel(X, Y);
    return Cardinal(GetRValue(C)) << 16 | Cardinal(GetGValue(C)) << 8 | GetBValue(C);
}

} // namespace

// Positions of a second monitor: right of the primary (A), left of it with
// negative x (B), above it with negative y (C), apart from it (D). Each
// monitor's own file lands where X tiles it from the root's origin: B and
// C wrap round; D keeps its place, with the desktop's colour between.
TEST_F(DeskEngine, EachMonitorLandsWhereTheDesktopTilesIt)
{
    struct TCase {
        const char* Name;
        RECT Second;
        Integer Width, Height;
        POINT At; // where the second monitor's top-left lands in the picture
    };
    const TCase Cases[] = {
        { "A right", { 320, 0, 560, 160 }, 560, 200, { 320, 0 } },
        { "B left", { -240, 0, 0, 160 }, 560, 200, { 320, 0 } },
        { "C above", { 0, -160, 240, 0 }, 320, 360, { 0, 200 } },
        { "D away from the origin", { 400, 100, 640, 260 }, 640, 260, { 400, 100 } },
    };
    Start();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::filesystem::remove(Temp / "data" / "wallpaper1.bmp");
        Screen.SetMonitors({ Monitor({ 0, 0, 320, 200 }, true), Monitor(C.Second, false) });
        Engine->UpdateMonitors();
        Engine->RenderWallpaper();
        ASSERT_EQ(Engine->Monitors()->Count(), 2);
        const TPixelBuffer Desk = Screen.DesktopPicture();
        ASSERT_EQ(Desk.Width(), C.Width);
        ASSERT_EQ(Desk.Height(), C.Height);
        TOwnedPtr<TBitmap> First = LoadBmp(Engine->MonitorFile(0));
        TOwnedPtr<TBitmap> Second = LoadBmp(Engine->MonitorFile(1));
        ASSERT_EQ(Second->Width(), C.Second.right - C.Second.left);
        // A grid over the second monitor: its pixels and the primary's
        // differ somewhere, so each must come from its own place.
        bool Differ = false;
        for (Integer Y = 0; Y < 160; Y += 7)
            for (Integer X = 0; X < 240; X += 7) {
                ASSERT_EQ(Desk.Pixel(C.At.x + X, C.At.y + Y) & 0xFFFFFF, Rgb(Second.get(), X, Y)) << X << "," << Y;
                ASSERT_EQ(Desk.Pixel(X, Y) & 0xFFFFFF, Rgb(First.get(), X, Y)) << X << "," << Y;
                Differ = Differ || Rgb(First.get(), X, Y) != Rgb(Second.get(), X, Y);
            }
        EXPECT_TRUE(Differ);
    }
}

// The root picture is set before the files are written; the desktop's
// setting names them once they are in place, and the PNG holds the very
// pixels the root shows.
TEST_F(DeskEngine, TheWholeDesktopIsSavedAsPng)
{
    const std::filesystem::path Files[] = { Temp / "data" / "wallpaper.png", Temp / "data" / "wallpaper0.bmp",
        Temp / "data" / "wallpaper1.bmp" };
    Engine->Wallpaper()->SetKind(dkKde);
    Integer Commands = 0, BeforeFiles = 0;
    Engine->Wallpaper()->SetRunner([&](const TXArgv&, std::string*) {
        ++Commands;
        for (const auto& F : Files)
            BeforeFiles += !std::filesystem::exists(F);
        EXPECT_EQ(Screen.DesktopPicture().Width(), 560);
        return 0;
    });
    Start();
    EXPECT_EQ(Engine->RenderCount, 1);
    EXPECT_GT(Commands, 0);
    EXPECT_EQ(BeforeFiles, 0);
    for (const auto& F : Files)
        EXPECT_TRUE(std::filesystem::exists(F)) << F;
    EXPECT_FALSE(std::filesystem::exists(Temp / "data" / "wallpaper.bmp"));
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->LoadFromFile(Engine->WallpaperPngFile());
    TOwnedPtr<TBitmap> Saved(MakeOwned<TBitmap>());
    Saved->Assign(Png.get());
    const TPixelBuffer Desk = Screen.DesktopPicture();
    ASSERT_EQ(Saved->Width(), Desk.Width());
    ASSERT_EQ(Saved->Height(), Desk.Height());
    for (Integer Y = 0; Y < Desk.Height(); ++Y)
        for (Integer X = 0; X < Desk.Width(); ++X)
            ASSERT_EQ(Desk.Pixel(X, Y) & 0xFFFFFF, Rgb(Saved.get(), X, Y)) << X << "," << Y;
}

TEST_F(DeskEngine, OnlyTheFinalBmpBecomesTheMonitorNumber)
{
    const std::pair<const char16_t*, const char16_t*> Cases[] = {
        { u"/d/wallpaper.bmp", u"/d/wallpaper1.bmp" },
        { u"/d/WALLPAPER.BMP", u"/d/WALLPAPER1.bmp" },
        { u"/d/a.bmp/wallpaper.bmp", u"/d/a.bmp/wallpaper1.bmp" },
        { u"/d/a.bmp.old/wall.bmp.bmp", u"/d/a.bmp.old/wall.bmp1.bmp" },
        { u"/d/wallpaper", u"/d/wallpaper1.bmp" },
    };
    for (const auto& C : Cases) {
        Engine->SetWallpaperFile(C.first);
        EXPECT_EQ(StringToUTF8(Engine->MonitorFile(1)), StringToUTF8(C.second));
    }
}

// Every monitor is named by its own line, those of one adapter too, as
// the settings' monitor boxes list them.
TEST_F(DeskEngine, EveryMonitorIsNamedAsTheMonitorBoxesListIt)
{
    Screen.SetMonitors({ Monitor({ 0, 0, 320, 200 }, true), Monitor({ 320, 0, 640, 200 }, false),
        Monitor({ 640, 0, 960, 200 }, false) });
    Engine->InitEngine();
    ASSERT_EQ(Engine->Monitors()->Count(), 3);
    TOwnedPtr<TStringList> Lines(MakeOwned<TStringList>());
    ListDisplayDevices(Lines.get());
    ASSERT_EQ(Lines->Count(), 3);
    for (Integer I = 0; I < 3; ++I)
        EXPECT_EQ(StringToUTF8(Engine->Monitors()->Items(I)->GetName()), StringToUTF8(Lines->Strings(I)));
    EXPECT_EQ(StringToUTF8(Engine->Monitors()->Items(2)->GetName()), "3. Monitor, 320x200 at 640,0");
    EXPECT_EQ(Ini->Desktop()->Monitors()->Count(), 3);
}

TEST_F(DeskEngine, AnUnpluggedMonitorKeepsItsSettings)
{
    Start();
    Ini->Desktop()->Monitors()->Items(1)->Design()->SetLayoutID(u"2_s");
    Screen.SetMonitors({ Monitor({ 0, 0, 320, 200 }, true) });
    Engine->UpdateMonitors();
    EXPECT_EQ(Engine->Monitors()->Count(), 1);
    EXPECT_EQ(Ini->Desktop()->Monitors()->Count(), 2);
    Screen.SetMonitors({ Monitor({ 0, 0, 320, 200 }, true), Monitor({ 320, 0, 560, 160 }, false) });
    Engine->UpdateMonitors();
    ASSERT_EQ(Engine->Monitors()->Count(), 2);
    // "2_s" has the short month of its own design: a page of that layout.
    TOwnedPtr<TXPageObject> Expected(New<TXPageObject>());
    Engine->LoadMonitorLayout(1, Expected.get());
    EXPECT_EQ(Engine->Monitors()->Items(1)->Layout()->AllItems()->Count(), Expected->AllItems()->Count());
    EXPECT_EQ(StringToUTF8(Ini->Desktop()->Monitors()->Items(1)->Design()->LayoutID()), "2_s");
}

// The work area holds the page; the rest of the monitor is background.
TEST_F(DeskEngine, ThePageAreaIsTheWorkAreaOnTheMonitor)
{
    Screen.SetMonitors({ Monitor({ 0, 0, 320, 200 }, true, { 0, 0, 320, 180 }),
        Monitor({ 320, 0, 560, 160 }, false, { 340, 0, 560, 160 }) });
    Engine->InitEngine();
    EXPECT_EQ(Engine->Monitors()->Items(0)->PageArea, Rect(0, 0, 320, 180));
    EXPECT_EQ(Engine->Monitors()->Items(1)->PageArea, Rect(20, 0, 240, 160));
    EXPECT_EQ(Engine->Monitors()->Items(1)->WorkArea, Rect(340, 0, 560, 160));
}

// The control row: its gap, the controls' shift on the bottom anchor and
// the spacer's height follow the control size.
TEST_F(DeskEngine, TheControlRowFollowsTheControlSize)
{
    struct TCase {
        Integer Size, Gap, Shift, SpacerHeight;
    };
    Engine->InitEngine();
    for (const TCase& C :
        { TCase { 16, 3, 8, 32 }, TCase { 24, 3, 4, 32 }, TCase { 32, 4, 0, 32 }, TCase { 48, 4, -2, 48 } }) {
        SCOPED_TRACE(C.Size);
        Ini->Desktop()->Monitors()->Items(0)->DeskIcons()->SetIconSize(C.Size);
        TOwnedPtr<TXPageObject> Page(New<TXPageObject>());
        Engine->LoadMonitorLayout(0, Page.get());
        TXDesignItem* Spacer = Page->FindItem(u"ControlSpacer");
        ASSERT_TRUE(Spacer);
        const Integer SpacerB = Spacer->GetIntProp(dipAlB);
        Engine->BuildControlRow(0, Page.get());
        std::vector<TXDesignItem*> Controls;
        for (Integer I = 0; I < Page->AllItems()->Count(); ++I)
            if (Page->AllItems()->Items(I)->GetName() == u"Control")
                Controls.push_back(Page->AllItems()->Items(I));
        // Without a pack neither the link nor the credit control shows.
        ASSERT_EQ(Controls.size(), 9u);
        EXPECT_FALSE(Engine->Monitors()->Items(0)->RowLeft);
        for (size_t I = 0; I < Controls.size(); ++I) {
            EXPECT_EQ(Controls[I]->Width(), C.Size);
            EXPECT_EQ(Controls[I]->GetIntProp(dipAlB), SpacerB + C.Shift);
            EXPECT_EQ(Controls[I]->GetIntProp(dipAlR) - Spacer->GetIntProp(dipAlR), Integer(I) * (C.Size + C.Gap));
        }
        EXPECT_EQ(Spacer->Height(), C.SpacerHeight);
        EXPECT_EQ(Spacer->Width(), Integer(Controls.size()) * (C.Size + C.Gap));
        EXPECT_TRUE(Spacer->Visible());
    }
}

TEST_F(DeskEngine, ControlsSwitchedOffAndPagesWithoutASpacer)
{
    Engine->InitEngine();
    TXFotoDeskIconIniObject* Icons = Ini->Desktop()->Monitors()->Items(0)->DeskIcons();
    // The engine's start listed every control; two are switched off.
    for (const char16_t* Name : { u"menu", u"kxr" }) {
        auto* Item = static_cast<TXFotoDeskIconItem*>(Icons->Controls()->FindByName(Name));
        ASSERT_TRUE(Item);
        Item->SetVisible(false);
    }
    TOwnedPtr<TXPageObject> Page(New<TXPageObject>());
    Engine->LoadMonitorLayout(0, Page.get());
    Engine->BuildControlRow(0, Page.get());
    Integer Shown = 0;
    for (Integer I = 0; I < Page->AllItems()->Count(); ++I)
        if (Page->AllItems()->Items(I)->GetName() == u"Control") {
            ++Shown;
            const String Command = DynamicCast<TXDLiveImageItem>(Page->AllItems()->Items(I))->Hit()->Command();
            EXPECT_NE(Command, u"menu");
            EXPECT_NE(Command, u"kxr");
        }
    EXPECT_EQ(Shown, 7);

    // A page without the spacer gets no controls and leaves RowLeft alone.
    Engine->Monitors()->Items(0)->RowLeft = true;
    TOwnedPtr<TXPageObject> Bare(New<TXPageObject>());
    const Integer Items = Bare->AllItems()->Count();
    Engine->BuildControlRow(0, Bare.get());
    EXPECT_EQ(Bare->AllItems()->Count(), Items);
    EXPECT_TRUE(Engine->Monitors()->Items(0)->RowLeft);
}

// WM_SETTINGCHANGE: another program's wallpaper (20) renders nothing; a
// new work area (47) renders once, half a second later.
TEST_F(DeskEngine, SettingChangesThatRender)
{
    Start();
    const Integer Before = Engine->RenderCount;
    SendMessage(Engine->Window(), WM_SETTINGCHANGE, 20, 0);
    Clock.Advance(600);
    Pump();
    EXPECT_EQ(Engine->RenderCount, Before);
    // A panel comes on the primary monitor: the page follows its work area.
    Screen.SetMonitors({ Monitor({ 0, 0, 320, 200 }, true, { 0, 0, 320, 170 }), Monitor({ 320, 0, 560, 160 }, false) });
    SendMessage(Engine->Window(), WM_SETTINGCHANGE, 47, 0);
    SendMessage(Engine->Window(), WM_SETTINGCHANGE, 47, 0);
    Pump();
    EXPECT_EQ(Engine->RenderCount, Before);
    Clock.Advance(500);
    Pump();
    EXPECT_EQ(Engine->RenderCount, Before + 1);
    EXPECT_EQ(Engine->Monitors()->Items(0)->PageArea, Rect(0, 0, 320, 170));
}

// A display change, then a minute whose change is due before the posted
// message is handled: the minute renders nothing; the message rebuilds the
// monitors and renders.
TEST_F(DeskEngine, ADisplayChangeThenATick)
{
    Prepare();
    FotoSettings(0)->SetFrequency(wf5min);
    Fire();
    const Integer Before = Engine->RenderCount;
    Screen.SetMonitors({ Monitor({ 0, 0, 400, 300 }, true) });
    SendMessage(Engine->Window(), WM_DISPLAYCHANGE, 32, 0);
    EXPECT_TRUE(Engine->DisplayChanging);
    Minutes(5);
    EXPECT_EQ(Engine->RenderCount, Before);
    Pump();
    EXPECT_FALSE(Engine->DisplayChanging);
    EXPECT_EQ(Engine->RenderCount, Before + 1);
    EXPECT_EQ(Engine->Monitors()->Count(), 1);
    EXPECT_EQ(Screen.DesktopPicture().Width(), 400);
}

TEST_F(DeskEngine, NothingRendersBeforeTheClockIsFired)
{
    Headers->ScanAll(nullptr);
    Engine->InitEngine();
    Engine->RenderWallpaper();
    EXPECT_EQ(Engine->RenderCount, 0);
    EXPECT_EQ(Screen.DesktopPicture().Width(), 0);
}

// ---- the desktop's setting ----

TEST(DeskWallpaper, TheRootPictureIsSetWhenTheDesktopsCommandsFail)
{
    THeadlessPresenter Screen;
    TOwnedPtr<TXFotoDeskWallpaper> W(MakeOwned<TXFotoDeskWallpaper>());
    W->SetKind(dkGnome);
    std::vector<TXArgv> Ran;
    W->SetRunner([&Ran](const TXArgv& Argv, std::string*) {
        Ran.push_back(Argv);
        return 1;
    });
    TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
    B->SetPixelFormat(pf32bit);
    B->SetSize(8, 4);
    B->Fill(TColor(0x102030));
    EXPECT_TRUE(W->SetWallpaper(B.get(), u"/d/wallpaper.png", {}));
    EXPECT_EQ(Screen.DesktopPicture().Width(), 8);
    EXPECT_EQ(Screen.DesktopPicture().Pixel(3, 2) & 0xFFFFFF, 0x302010u);
    ASSERT_FALSE(Ran.empty());
    EXPECT_GT(W->FailedCommands, 0);
    bool NamedOurs = false;
    for (const TXArgv& A : Ran)
        NamedOurs = NamedOurs || (A.size() == 5 && A[1] == "set" && A[4] == "file:///d/wallpaper.png");
    EXPECT_TRUE(NamedOurs);
}

// The demo's exit: the desktop's setting read before the first change is
// set again, and the root picture from the start comes back.
TEST(DeskWallpaper, RestoreDesktopPutsBackWhatWasThere)
{
    THeadlessPresenter Screen;
    TPixelBuffer Old(4, 4);
    Old.SetPixel(1, 1, 0x00ABCDEF);
    Screen.SetDesktopPicture(Old);
    TOwnedPtr<TXFotoDeskWallpaper> W(MakeOwned<TXFotoDeskWallpaper>());
    W->SetKind(dkMate);
    std::vector<TXArgv> Ran;
    W->SetRunner([&Ran](const TXArgv& Argv, std::string* Out) {
        Ran.push_back(Argv);
        if (Out && Argv[1] == "get")
            *Out = "'/home/a/old.jpg'\n";
        return 0;
    });
    TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
    B->SetPixelFormat(pf32bit);
    B->SetSize(8, 4);
    W->SetWallpaper(B.get(), u"/d/wallpaper.png", {});
    W->SetWallpaper(B.get(), u"/d/wallpaper.png", {});
    Ran.clear();
    W->RestoreDesktop();
    const std::vector<TXArgv> Expected = {
        { "gsettings", "set", "org.mate.background", "picture-filename", "'/home/a/old.jpg'" },
    };
    EXPECT_EQ(Ran, Expected);
    EXPECT_EQ(Screen.DesktopPicture().Width(), 4);
    EXPECT_EQ(Screen.DesktopPicture().Pixel(1, 1), 0x00ABCDEFu);
}

// The controls' hints come from the current language, now and after every
// change of it.
TEST_F(DeskEngine, ControlHintsFollowTheLanguage)
{
    LoadEnglishWords();
    NotifyLanguageListeners();
    std::map<std::string, std::string> Hints;
    for (Integer I = 0; I < Engine->HitItems()->Count(); ++I)
        Hints[StringToUTF8(Engine->HitItems()->Items(I)->DisplayName())] =
            StringToUTF8(Engine->HitItems()->Items(I)->Hint());
    EXPECT_EQ(Hints.size(), 11u);
    EXPECT_EQ(Hints["next"], "Next picture");
    EXPECT_EQ(Hints["menu"], "Wallpaper calendar settings");
    EXPECT_EQ(Hints.count("radio"), 0u);
    for (const auto& H : Hints)
        EXPECT_FALSE(H.second.empty()) << H.first;
}

// XFCE shows the icons again in the style they had before we hid them;
// where the desktop cannot switch them nothing runs.
TEST(DeskWallpaper, DesktopIconsKeepTheirStyle)
{
    TOwnedPtr<TXFotoDeskWallpaper> W(MakeOwned<TXFotoDeskWallpaper>());
    std::vector<TXArgv> Ran;
    W->SetRunner([&Ran](const TXArgv& Argv, std::string* Out) {
        Ran.push_back(Argv);
        if (Out)
            *Out = "1\n";
        return 0;
    });
    W->SetKind(dkOther);
    EXPECT_FALSE(W->SetDesktopIconsVisible(false));
    EXPECT_TRUE(Ran.empty());
    W->SetKind(dkXfce);
    EXPECT_TRUE(W->SetDesktopIconsVisible(false));
    EXPECT_TRUE(W->SetDesktopIconsVisible(true));
    ASSERT_EQ(Ran.size(), 3u);
    EXPECT_EQ(Ran[1].back(), "0");
    EXPECT_EQ(Ran[2].back(), "1");
}

TEST_F(DeskEngine, TheTaskBarComingBackRenders)
{
    Start();
    const Integer Before = Engine->RenderCount;
    SendMessage(Engine->Window(), RegisterWindowMessage(u"TaskbarCreated"), 0, 0);
    EXPECT_EQ(Engine->RenderCount, Before + 1);
}

// A clock set by hand runs the day's and the minute's work at once: a new
// day renders, the same day does not.
TEST_F(DeskEngine, ASetClockRunsTheClocksWork)
{
    Start();
    const Integer Before = Engine->RenderCount;
    SendMessage(Engine->Window(), WM_TIMECHANGE, 0, 0);
    EXPECT_EQ(Engine->RenderCount, Before);
    Clock.SetLocalTime(EncodeDateTime(2024, 3, 2, 8, 0, 30, 0));
    SendMessage(Engine->Window(), WM_TIMECHANGE, 0, 0);
    EXPECT_EQ(Engine->RenderCount, Before + 1);
}

// With the real gsettings (keyfile backend): the demo's exit gives the
// desktop back the picture it named before, in the syntax gsettings reads.
TEST(DeskWallpaper, RealGSettingsGetTheirPictureBack)
{
    LumenoTesting::TKeyfileGSettings GSettings;
    if (!GSettings.Knows("org.gnome.desktop.background"))
        GTEST_SKIP() << "gsettings or the GNOME desktop schemas are missing";
    const TTempFolder& Home = GSettings.Home();
    const std::string Old = "file:///home/a/it's old.jpg";
    ASSERT_EQ(RunDesktopTool({ "gsettings", "set", "org.gnome.desktop.background", "picture-uri", Old }, nullptr), 0);
    THeadlessPresenter Screen;
    TOwnedPtr<TXFotoDeskWallpaper> W(MakeOwned<TXFotoDeskWallpaper>());
    W->SetKind(dkGnome);
    TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
    B->SetPixelFormat(pf32bit);
    B->SetSize(8, 4);
    W->SetWallpaper(B.get(), Home.File("wallpaper.png"), {});
    EXPECT_EQ(W->FailedCommands, 0);
    std::string Answer;
    RunDesktopTool({ "gsettings", "get", "org.gnome.desktop.background", "picture-uri" }, &Answer);
    EXPECT_NE(Answer.find("wallpaper.png"), std::string::npos);
    W->RestoreDesktop();
    EXPECT_EQ(W->FailedCommands, 0);
    Answer.clear();
    RunDesktopTool({ "gsettings", "get", "org.gnome.desktop.background", "picture-uri" }, &Answer);
    EXPECT_EQ(Answer, "\"" + Old + "\"\n");
}
