#include "framework/core/XClasses.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/forms/XForms.MessageBox.h"
#include "platform/gdi/PngImage.h"
#include "framework/graphics/XExtCtrls.GroupPanels.h"
#include "framework/graphics/XImagePanels.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/dialogs/XFoto.Dlgs.Images.h"
#include "lumeno/dialogs/XFoto.Dlgs.Settings.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/dialogs/XSlideShowOptionsD.h"
#include "lumeno/dialogs/XFoto.Dlgs.Print.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/core/XPlatform.Utils.h"
#include "platform/vcl/ComCtrls.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "lumeno/tests/LumenoTestSupport.h"
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/app/Lumeno.Program.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/tests/PumpUntil.h"
#include "platform/win/Autostart.h"
#include "platform/win/Metrics.h"
#include "platform/win/Time.h"
#include "platform/win/tests/ModalScript.h"
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace Testing;

namespace {

// The tray form on the headless screen, English words loaded, its data
// module made when a test needs the settings.
class TrayForms : public ControlTests::TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        ::LoadEnglishWords();
        Tray = New<TTrayForm>(nullptr);
    }
    void TearDown() override
    {
        FreeAndNil(Tray);
        FreeAndNil(Data);
        TFormFixture::TearDown();
    }
    void MakeData()
    {
        Data = New<TData>(nullptr);
        Tray->SetData(Data);
    }
    // What the menu shows once it is about to pop up: the captions of the
    // shown items, "-" for a separator.
    std::vector<std::string> ShownItems()
    {
        Tray->TrayMenu()->OnPopup(Tray->TrayMenu());
        std::vector<std::string> Shown;
        TMenuItem* Root = Tray->TrayMenu()->Items();
        for (Integer I = 0; I < Root->Count(); ++I)
            if (Root->Items(I)->Visible())
                Shown.push_back(U8(Root->Items(I)->Caption()));
        return Shown;
    }

    TTrayForm* Tray = nullptr;
    TData* Data = nullptr;
};

}

TEST_F(TrayForms, TheMenuKeepsItsOrderAndShowsOnlyWhatIsBuilt)
{
    // Every entry in its place, the hidden ones too.
    const std::vector<TAction*> Order { Tray->actOpen, Tray->actHolidays, Tray->actJournals, Tray->actQuickNote,
        Tray->actMyImages, nullptr, Tray->actKXR, Tray->actPrint, nullptr, Tray->actSlideShowOptions,
        Tray->actStartSlideShow, Tray->actStopSlideShow, nullptr, Tray->actHideDesktopIcons,
        Tray->actRestoreDesktopIcons, nullptr, nullptr, nullptr, nullptr, nullptr, Tray->actSubscribeEditions,
        Tray->actCheckUpdates, Tray->actPluginsPage, nullptr, Tray->actHelp, Tray->actAbout, nullptr, Tray->actExit };
    TMenuItem* Root = Tray->TrayMenu()->Items();
    ASSERT_EQ(Root->Count(), Integer(Order.size()));
    for (size_t I = 0; I < Order.size(); ++I)
        if (Order[I])
            EXPECT_EQ(Root->Items(Integer(I))->Action(), Order[I]) << I;
    EXPECT_EQ(Root->Items(15)->Name(), u"actTransparentDesktopIcons");
    EXPECT_EQ(Root->Items(17), Tray->RunAtStartupItem());
    EXPECT_EQ(Tray->RunAtStartupItem()->Items(0)->Action(), Tray->actRunEnable);
    EXPECT_EQ(Root->Items(18), Tray->LanguagesItem());
    EXPECT_FALSE(Tray->actRestoreDesktopIcons->Visible());
    EXPECT_EQ(Tray->DesktopMenu()->Items()->Items(0)->Action(), Tray->actRestoreDesktopIcons);

    // No separator at an end or beside another; the icon actions say where
    // the desktop keeps its icons to itself.
    const struct {
        std::optional<std::string> Desktop;
        std::vector<std::string> Shown;
    } Cases[] = {
        { "MATE",
            { "Wallpaper Calendar Settings...", "Holidays...", "Journal...", "Quick Note...", "-", "Recover Photos...",
                "Print Calendar...", "-", "Slide Show Options...", "Start Slide Show", "-", "Hide Desktop Icons", "-",
                "Run at Startup Options", "-", "Subscribe to Editions...", "Check for New Pictures...", "Plug-ins", "-",
                "Help", "About...", "-", "Exit" } },
        { std::nullopt,
            { "Wallpaper Calendar Settings...", "Holidays...", "Journal...", "Quick Note...", "-", "Recover Photos...",
                "Print Calendar...", "-", "Slide Show Options...", "Start Slide Show", "-",
                "Hide Desktop Icons (not available on this desktop)", "-", "Run at Startup Options", "-",
                "Subscribe to Editions...", "Check for New Pictures...", "Plug-ins", "-", "Help", "About...", "-",
                "Exit" } },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Desktop.value_or("none"));
        TScopedEnv Desktop("XDG_CURRENT_DESKTOP", Case.Desktop);
        Tray->LanguageChanged();
        EXPECT_EQ(ShownItems(), Case.Shown);
        EXPECT_EQ(Tray->actHideDesktopIcons->Enabled(), Case.Desktop.has_value());
    }
    // The language list shows once the wizard filled it.
    auto* English = New<TMenuItem>(Tray);
    English->SetCaption(u"English");
    Tray->LanguagesItem()->Add(English);
    EXPECT_EQ(ShownItems()[14], "Languages");
}

TEST_F(TrayForms, TheMinuteWorkStartsAtTheFourthMinuteAndStopsWhenNothingIsDue)
{
    for (Integer Minute = 1; Minute <= 3; ++Minute) {
        Tray->ClockMinute(nullptr);
        EXPECT_TRUE(Tray->OnlineWork) << Minute;
    }
    Tray->ClockMinute(nullptr);
    EXPECT_FALSE(Tray->OnlineWork);
    const Integer Countdown = Tray->MinuteCountdown;
    Tray->ClockMinute(nullptr);
    EXPECT_EQ(Tray->MinuteCountdown, Countdown);

    // A demo never counts.
    TTrayForm* Demo = New<TTrayForm>(nullptr);
    DemoMode = true;
    for (Integer Minute = 1; Minute <= 5; ++Minute)
        Demo->ClockMinute(nullptr);
    DemoMode = false;
    EXPECT_EQ(Demo->MinuteCountdown, 3);
    EXPECT_TRUE(Demo->OnlineWork);
    Demo->Free();
}

TEST_F(TrayForms, TheRecoveryProgramIsTheFirstOfItsNamesBesideTheProgram)
{
    const struct {
        std::vector<std::string> Present;
        std::string Started; // empty: none
    } Cases[] = {
        { { "sorvane7", "sorvane" }, "sorvane7" },
        { { "sorvane" }, "sorvane" },
        { { "sorvane4", "esorvane", "sorvane9" }, "esorvane" },
        { { "sorvane.exe", "sorvane3" }, "" },
        { {}, "" },
    };
    for (const auto& Case : Cases) {
        TTempFolder Folder;
        for (const std::string& Name : Case.Present)
            WriteFileBytes(Folder / Name, { '#', '!' });
        const String Found = FindRecoveryProgram(S(Folder.Path().string()));
        EXPECT_EQ(U8(Found), Case.Started.empty() ? std::string() : (Folder / Case.Started).string());
    }
    EXPECT_EQ(JournalDayText(EncodeDate(2026, 3, 5)), u"20260305");
}

TEST_F(TrayForms, RecoverPhotosStartsTheProgramOrSaysItIsMissing)
{
    TTempFolder Folder;
    const String Before = QVApp()->ProgramFolder();
    QVApp()->SetProgramFolder(S(Folder.Path().string()) + u"/");
    struct TAsked {
        String Text;
        Integer Icon = 0;
        TClass Frame = nullptr;
    };
    static TAsked Asked;
    Asked = {};
    const Testing::TScopedSwap<TXMessageBoxProc> BoxProc(MessageBoxProc,
        [](const String& Text, const String&, const TXMessageIcon& Icon, Integer, TClass Frame) {
            Asked = { Text, Icon.Id, Frame };
            return Integer(2);
        });
    Tray->actKXR->Execute();
    EXPECT_EQ(U8(Asked.Text),
        "The photo recovery program \"Quorvale Sorvane Recovery\" is not installed beside the wallpaper calendar.");
    EXPECT_EQ(Asked.Icon, 32516);
    EXPECT_EQ(Asked.Frame, TXCmdClickGetPlugin::StaticClass());

    // Present, it is started, with no arguments.
    Asked = {};
    TRecorder Program(Folder / "sorvane", Folder / "runs.txt");
    Tray->actKXR->Execute();
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Program.Runs().empty() && std::chrono::steady_clock::now() < Deadline)
        std::ifstream(Folder / "runs.txt").peek();
    ASSERT_EQ(Program.Runs().size(), 1u);
    EXPECT_TRUE(Program.Runs()[0].empty());
    EXPECT_TRUE(Asked.Text.empty());
    QVApp()->SetProgramFolder(Before);
}

TEST_F(TrayForms, TheSettingFollowsIconsSwitchedFromOutside)
{
    MakeData();
    TXFotoDeskIniObject* Desktop = Data->Ini()->Desktop();
    // A desktop that agrees with the setting changes nothing.
    Tray->DesktopIconsChanged(true);
    EXPECT_FALSE(Desktop->HideIcons());
    EXPECT_TRUE(Tray->actHideDesktopIcons->Visible());
    // Hidden from outside: the setting and the menu follow.
    Tray->DesktopIconsChanged(false);
    EXPECT_TRUE(Desktop->HideIcons());
    EXPECT_TRUE(Tray->actRestoreDesktopIcons->Visible());
    EXPECT_FALSE(Tray->actHideDesktopIcons->Visible());
    Tray->DesktopIconsChanged(true);
    EXPECT_FALSE(Desktop->HideIcons());
    EXPECT_FALSE(Tray->actRestoreDesktopIcons->Visible());
}

TEST_F(TrayForms, TheEnginesCommandsReachTheTrayActions)
{
    // The desktop's icon switch is a stub on PATH that records its runs.
    TTempFolder Tools;
    TRecorder GSettings(Tools / "gsettings", Tools / "gsettings.txt");
    const char* Path = std::getenv("PATH");
    TScopedEnv PathEnv("PATH", Tools.Path().string() + ":" + (Path ? Path : ""));
    TScopedEnv Desktop("XDG_CURRENT_DESKTOP", std::string("MATE"));
    MakeData();
    Tray->LanguageChanged();
    TXFotoDeskIniObject* Icons = Data->Ini()->Desktop();
    const struct {
        TXHitType Hit;
        const char16_t* Command;
        bool HideIcons;
        const char* Switch; // the value given to show-desktop-icons, null: none
    } Cases[] = {
        { xhtCustom, u"toggle_icons", true, "false" },
        { xhtCustom, u"TOGGLE_ICONS", false, "true" },
        { xhtNone, u"toggle_icons", false, nullptr }, // only custom hits count
        { xhtCustom, u"toc", false, nullptr },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(U8(Case.Command));
        const size_t Before = GSettings.Runs().size();
        Tray->WEngineCommand(nullptr, 0, Case.Hit, u"", Case.Command, u"");
        EXPECT_EQ(Icons->HideIcons(), Case.HideIcons);
        EXPECT_EQ(Tray->actRestoreDesktopIcons->Visible(), Case.HideIcons);
        EXPECT_EQ(Tray->actHideDesktopIcons->Visible(), !Case.HideIcons);
        const std::vector<TRecorder::TArgs> Runs = GSettings.Runs();
        if (!Case.Switch) {
            EXPECT_EQ(Runs.size(), Before);
            continue;
        }
        ASSERT_GT(Runs.size(), Before); // hiding asks the style first
        EXPECT_EQ(Runs.back(), (TRecorder::TArgs { "set", "org.mate.background", "show-desktop-icons", Case.Switch }));
    }
    EXPECT_FALSE(Tray->OnlineWork); // "toc" ends the minute work
}

TEST_F(TrayForms, AnotherProgramsRequestToShowThePicturesRescansThePacks)
{
    MakeData();
    TTempFolder Program, DataFolder;
    LumenoTesting::TScopedAppFolders Folders(S(Program.Path().string()) + u"/", S(DataFolder.Path().string()) + u"/");
    LumenoTesting::WritePack(DataFolder / "Pictures" / "New.wfp", LumenoTesting::Plan("New", { "a", "b" }));
    ASSERT_EQ(Data->Titles()->Count(), 0);
    Data->WEngine()->SetIni(Data->Ini());
    const struct {
        WPARAM WParam;
        LPARAM LParam;
        bool Taken;
    } Cases[] = { { 1, 0, false }, { 0, 0, false }, { 0, 1, true } };
    TModalScript Player;
    for (const auto& Case : Cases) {
        TMessage Message { WM_QVMACTIVATEAPPLICATION, Case.WParam, Case.LParam, 0 };
        bool Handled = false;
        // Taken: the settings open on the pictures, once they are read.
        bool Opened = false;
        Data->WEngine()->SettingsDialog()->OnExecute = [&](TObject*) {
            Player.Start({ [&] {
                Opened = Data->WEngine()->SettingsOpen;
                Data->WEngine()->SettingsDialog()->CloseDialog(1);
            } });
        };
        Tray->AppWizXMessage(Message, Handled);
        // The packs are read on the scan thread; the settings open after.
        ASSERT_TRUE(
            ControlTests::PumpUntil([&] { return !Data->Titles()->Scanning(); }, Testing::EventWaitLimit, false));
        Pump();
        EXPECT_EQ(Opened, Case.Taken);
        EXPECT_EQ(Handled, Case.Taken) << Case.WParam << "/" << Case.LParam;
        EXPECT_EQ(Data->Titles()->Count(), Case.Taken ? 1 : 0);
    }
    Data->WEngine()->SettingsDialog()->OnExecute = nullptr;
}

// The entry carries the program's one name, the title of its windows; an
// entry an older version wrote under its former name still counts as the
// program's: it is not doubled, and turning the start off removes it.
TEST_F(TrayForms, RunAtStartupTogglesTheAutostartEntry)
{
    MakeData();
    TTempFolder Config;
    TScopedEnv ConfigHome("XDG_CONFIG_HOME", Config.Path().string());
    const std::filesystem::path Old = Config / "autostart" / "Lumeno_Wallpaper.desktop";
    const std::filesystem::path Entry = Config / "autostart" / "Lumenova_-_Wallpaper_Calendar.desktop";
    ASSERT_TRUE(WriteAutostartEntry(u"Lumeno Wallpaper", { QVApp()->ProgramFile() }));
    ASSERT_TRUE(Data->Ini()->RunAtStartup());
    EXPECT_TRUE(Tray->CloseQuery());
    EXPECT_TRUE(std::filesystem::exists(Old));
    EXPECT_FALSE(std::filesystem::exists(Entry));
    Tray->actRunEnable->Execute();
    EXPECT_FALSE(Data->Ini()->RunAtStartup());
    EXPECT_FALSE(Tray->actRunEnable->Checked());
    EXPECT_FALSE(std::filesystem::exists(Old));
    EXPECT_FALSE(std::filesystem::exists(Entry));
    Tray->actRunEnable->Execute();
    EXPECT_TRUE(Data->Ini()->RunAtStartup());
    EXPECT_TRUE(Tray->actRunEnable->Checked());
    std::ifstream In(Entry);
    const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_NE(Text.find("\nName=" + U8(LumenoTitle) + "\n"), std::string::npos) << Text;
    // Closing brings the entry in line with the setting.
    Data->Ini()->SetRunAtStartup(false);
    EXPECT_TRUE(Tray->CloseQuery());
    EXPECT_FALSE(std::filesystem::exists(Entry));
}

TEST_F(TrayForms, GalleryOfTheTrayIcon)
{
    // The icon as a 16-pixel tray shows it, and four times as large to
    // look at its pixels.
    TOwnedPtr<TBitmap> Icon(MakeOwned<TBitmap>());
    ASSERT_TRUE(Tray->TrayImages()->GetBitmap(0, Icon.get()));
    ASSERT_EQ(Icon->Width(), 16);
    TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
    Shot->SetPixelFormat(pf24bit);
    Shot->SetSize(24 + 64 + 8, 64 + 8);
    Shot->Canvas()->Brush()->SetColor(0xA08060);
    Shot->Canvas()->FillRect({ 0, 0, Shot->Width(), Shot->Height() });
    Shot->Canvas()->Draw(4, 28, Icon.get());
    Shot->Canvas()->StretchDraw({ 28, 4, 28 + 64, 4 + 64 }, Icon.get());
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->Assign(Shot.get());
    Png->SaveToFile(S(TestPicturePath("lumeno-tray-icon.png").string()));
}

TEST_F(TrayForms, GalleryOfTheTrayMenuAt96And144Dpi)
{
    TScopedEnv Desktop("XDG_CURRENT_DESKTOP", std::string("MATE"));
    auto* English = New<TMenuItem>(Tray);
    English->SetCaption(u"English");
    English->SetRadioItem(true);
    English->SetChecked(true);
    Tray->LanguagesItem()->Add(English);
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        Tray->LanguageChanged();
        Tray->actRunEnable->SetChecked(true);
        TModalScript Script;
        Script.Start({ [&] {
            TPopupMenu* Menu = Tray->TrayMenu();
            ASSERT_EQ(Menu->LevelCount(), 1);
            RECT B;
            GetWindowRect(Menu->LevelHandle(0), &B);
            const Integer Margin = MulDiv(12, Dpi, 96);
            TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
            Shot->SetPixelFormat(pf24bit);
            Shot->SetSize(B.right - B.left + 2 * Margin, B.bottom - B.top + 2 * Margin);
            Shot->Canvas()->Brush()->SetColor(0xA08060);
            Shot->Canvas()->FillRect({ 0, 0, Shot->Width(), Shot->Height() });
            TOwnedPtr<TBitmap> Level(MakeOwned<TBitmap>());
            ASSERT_TRUE(GetWindowBitmap(Menu->LevelHandle(0), Level.get()));
            Shot->Canvas()->Draw(Margin, Margin, Level.get());
            TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
            Png->Assign(Shot.get());
            Png->SaveToFile(S(TestPicturePath("lumeno-tray-menu-" + std::to_string(Dpi) + ".png").string()));
            Menu->CloseMenu();
        } });
        Tray->TrayMenu()->Popup(300, 200);
        EXPECT_TRUE(Script.Done());
    }
    SetScreenDPI(96, 96);
}

namespace {

// Takes what the loop has until Done holds. It never waits in the loop:
// on the manual clock nothing would wake a wait the watcher's end left
// without a descriptor.
bool PumpUntil(const std::function<bool()>& Done)
{
    return ControlTests::PumpUntil(Done, Testing::EventWaitLimit, false);
}

}

TEST_F(TrayForms, TheDesktopsWatcherBringsIconsSwitchedFromOutside)
{
    // A gsettings that knows the schema (the icons are hidden now) and
    // whose watcher reports one change, then ends.
    TTempFolder Tools, Runtime;
    TRecorder GSettings(Tools / "gsettings", Tools / "gsettings.txt",
        "case \"$1\" in monitor) echo 'show-desktop-icons: false';; get) echo false;; esac\n");
    const char* Path = std::getenv("PATH");
    TScopedEnv PathEnv("PATH", Tools.Path().string() + ":" + (Path ? Path : ""));
    TScopedEnv RuntimeEnv("XDG_RUNTIME_DIR", Runtime.Path().string());
    TScopedEnv Desktop("XDG_CURRENT_DESKTOP", std::string("MATE"));
    MakeData();
    TXFotoDeskIniObject* Icons = Data->Ini()->Desktop();
    ASSERT_FALSE(Icons->HideIcons());
    Tray->AppWizLoadIni(nullptr);
    ASSERT_NE(Tray->DesktopIconsWatch(), nullptr);
    // The change arrives as WM_SETTINGCHANGE(0); the setting and the menu
    // follow the desktop, and the watcher that ended is gone.
    ASSERT_TRUE(PumpUntil([&] { return Icons->HideIcons() && !Tray->DesktopIconsWatch(); }));
    EXPECT_TRUE(Tray->actRestoreDesktopIcons->Visible());
    EXPECT_FALSE(Tray->actHideDesktopIcons->Visible());
    const std::vector<TRecorder::TArgs> Runs = GSettings.Runs();
    EXPECT_EQ(std::count(Runs.begin(), Runs.end(),
                  TRecorder::TArgs { "monitor", "org.mate.background", "show-desktop-icons" }),
        1);
    EXPECT_EQ(std::count(Runs.begin(), Runs.end(),
                  TRecorder::TArgs { "get", "org.mate.background", "show-desktop-icons" }),
        2); // the probe and the reading after the change

    // A WM_SETTINGCHANGE of another kind reads nothing.
    SendMessage(Tray->Handle(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    EXPECT_EQ(GSettings.Runs().size(), Runs.size());

    // No watcher where the tool lacks the schema, nor on a desktop that
    // keeps its icons to itself.
    TRecorder Unknown(Tools / "gsettings", Tools / "unknown.txt", "exit 1\n");
    Tray->WatchDesktopIcons();
    EXPECT_EQ(Tray->DesktopIconsWatch(), nullptr);
    EXPECT_EQ(Unknown.Runs().size(), 0u); // ended before it recorded
    TScopedEnv Gnome("XDG_CURRENT_DESKTOP", std::string("GNOME"));
    Tray->WatchDesktopIcons();
    EXPECT_EQ(Tray->DesktopIconsWatch(), nullptr);
}

// The real gsettings with the keyfile backend in a folder of the test:
// another program switching MATE's icons reaches the setting.
TEST_F(TrayForms, RealGSettingsChangesFromAnotherProgramReachTheSetting)
{
    LumenoTesting::TKeyfileGSettings GSettings;
    TScopedEnv Desktop("XDG_CURRENT_DESKTOP", std::string("MATE"));
    if (!GSettings.Knows("org.mate.background", "show-desktop-icons"))
        GTEST_SKIP() << "gsettings or the MATE desktop schemas are missing";
    MakeData();
    TXFotoDeskIniObject* Icons = Data->Ini()->Desktop();
    Tray->WatchDesktopIcons();
    ASSERT_NE(Tray->DesktopIconsWatch(), nullptr);
    // The watcher hears of changes once it has started; until then a
    // switch goes unheard, so it is made again.
    auto Switch = [&](bool Hidden) {
        for (int Attempt = 0; Attempt < 40 && Icons->HideIcons() != Hidden; ++Attempt) {
            for (const char* Value : { Hidden ? "true" : "false", Hidden ? "false" : "true" })
                RunTool({ "gsettings", "set", "org.mate.background", "show-desktop-icons", Value });
            const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            while (Icons->HideIcons() != Hidden && std::chrono::steady_clock::now() < Until)
                Application->ProcessMessages();
        }
        return Icons->HideIcons() == Hidden;
    };
    EXPECT_TRUE(Switch(true));
    EXPECT_TRUE(Tray->actRestoreDesktopIcons->Visible());
    EXPECT_TRUE(Switch(false));
    EXPECT_TRUE(Tray->actHideDesktopIcons->Visible());
    EXPECT_NE(Tray->DesktopIconsWatch(), nullptr); // it runs on
}

TEST_F(TrayForms, TheSlideShowActionsAndTheirOptions)
{
    MakeData();
    TTempFolder Program, DataFolder;
    LumenoTesting::TScopedAppFolders Folders(S(Program.Path().string()) + u"/", S(DataFolder.Path().string()) + u"/");
    Data->Ini()->SetDefaults();
    Data->WEngine()->SetIni(Data->Ini());
    TXFotoDeskEngine* Engine = Data->WEngine();
    Engine->SetSlideLayout(Data->SlideLayout());
    Engine->InitEngine();
    ASSERT_GT(Engine->Monitors()->Count(), 0);

    Tray->actStartSlideShow->Execute();
    EXPECT_TRUE(Engine->SlideShowRunning);
    EXPECT_FALSE(Tray->actStartSlideShow->Visible());
    EXPECT_TRUE(Tray->actStopSlideShow->Visible());
    // The icons' switch stops the show first; the tray still offers the
    // stop.
    Engine->Wallpaper()->SetKind(dkOther);
    Engine->HideDesktopIcons();
    EXPECT_FALSE(Engine->SlideShowRunning);
    EXPECT_TRUE(Tray->actStopSlideShow->Visible());
    Tray->actStopSlideShow->Execute();
    EXPECT_TRUE(Tray->actStartSlideShow->Visible());
    EXPECT_FALSE(Tray->actStopSlideShow->Visible());

    // The options: Cancel keeps the seconds, Save takes them, Save & Start
    // takes them and starts the show.
    TXSlideShowOptionsDialog* Options = Data->SlideShowOptionsDlg();
    ASSERT_NE(Options, nullptr);
    TModalScript Player;
    const struct {
        Integer Answer, Seconds, Stored;
        bool Started;
    } Cases[] = { { 2, 12, 5, false }, { 1, 12, 12, false }, { 6, 30, 30, true } };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Answer);
        Engine->StopSlideShow();
        const Integer Before = Data->Ini()->Desktop()->SlideInterval();
        Integer Given = 0;
        Player.Start({ [&] {
            auto* Form = DynamicCast<TXSlideShowOptionsDlg>(Options->Form());
            ASSERT_NE(Form, nullptr);
            Given = Form->SecUpDown()->Position();
            Form->SecUpDown()->SetPosition(C.Seconds);
            Options->CloseDialog(C.Answer);
        } });
        Tray->actSlideShowOptions->Execute();
        EXPECT_TRUE(Player.Done());
        EXPECT_EQ(Data->Ini()->Desktop()->SlideInterval(), C.Stored);
        EXPECT_EQ(Engine->SlideShowRunning, C.Started);
        if (C.Started)
            EXPECT_EQ(Engine->SlideTimer()->Interval(), Cardinal(C.Seconds * 1000));
        EXPECT_EQ(Given, Before);
    }
    // The settings stop the show.
    Player.Start({ [&] {
        EXPECT_FALSE(Engine->SlideShowRunning);
        Engine->SettingsDialog()->CloseDialog(1);
    } });
    Tray->actOpen->Execute();
    EXPECT_TRUE(Player.Done());
    Engine->StopSlideShow();
}

// Settings chosen from the menu while the settings close (the choice
// waiting as the dialog hides) opens them again once the close is done:
// nothing of the choice runs inside the close, where they still count as
// open.
TEST_F(TrayForms, SettingsChosenWhileTheyCloseOpenOnceTheyHaveClosed)
{
    MakeData();
    TTempFolder Program, DataFolder;
    LumenoTesting::TScopedAppFolders Folders(S(Program.Path().string()) + u"/", S(DataFolder.Path().string()) + u"/");
    Data->Ini()->SetDefaults();
    TXFotoDeskEngine* Engine = Data->WEngine();
    Engine->SetIni(Data->Ini());
    Engine->InitEngine();
    Engine->SettingsDialog()->OnHide = [this](TObject* S) { Tray->SettingsDialogClosed(S); };
    Integer Executions = 0;
    Engine->SettingsDialog()->OnExecute = [&](TObject*) { ++Executions; };
    const HWND Menu = AllocateHWnd([&](TMessage& Message) {
        if (Message.Msg == WM_APP)
            Tray->actOpen->Execute();
    });
    TModalScript Player;
    Player.Start({ [&] {
                      PostMessage(Menu, WM_APP, 0, 0);
                      Engine->SettingsDialog()->CloseDialog(1);
                  },
        [&] { Engine->SettingsDialog()->CloseDialog(1); } });
    Tray->actOpen->Execute();
    Pump();
    EXPECT_TRUE(Player.Done());
    EXPECT_EQ(Executions, 2);
    EXPECT_FALSE(Engine->SettingsOpen);
    Engine->SettingsDialog()->OnExecute = nullptr;
    Engine->SettingsDialog()->OnHide = nullptr;
    DeallocateHWnd(Menu);
}

// Every pack file gone, then another program's request to show the
// pictures while the Images page shows them: the rescan frees the headers
// the page was filled from and "refresh" empties it (clean under ASan).
TEST_F(TrayForms, APicturesRequestWhileThePageIsOpenAfterEveryPackWent)
{
    MakeData();
    TTempFolder Program, DataFolder;
    LumenoTesting::TScopedAppFolders Folders(S(Program.Path().string()) + u"/", S(DataFolder.Path().string()) + u"/");
    const std::filesystem::path Pack = DataFolder / "Pictures" / "Sea.wfp";
    LumenoTesting::WritePack(Pack, LumenoTesting::Plan("Sea", { "a", "b" }));
    Data->Titles()->ScanAll(nullptr);
    Data->Ini()->SetDefaults();
    TXFotoDeskEngine* Engine = Data->WEngine();
    Engine->SetIni(Data->Ini());
    Engine->InitEngine();
    TModalScript Player;
    Integer Before = -1, After = -1;
    Player.Start({ [&] {
        TXIThnPanelsBox* View = Engine->ImagesPage()->Frame()->ImagesView();
        Before = View->Groups()->Groups()->Count();
        std::filesystem::remove(Pack);
        TMessage Message { WM_QVMACTIVATEAPPLICATION, 0, 1, 0 };
        bool Handled = false;
        Tray->AppWizXMessage(Message, Handled);
        EXPECT_TRUE(Handled);
        EXPECT_TRUE(
            ControlTests::PumpUntil([&] { return !Data->Titles()->Scanning(); }, Testing::EventWaitLimit, false));
        Pump();
        After = View->Groups()->Groups()->Count();
        Engine->SettingsDialog()->CloseDialog(1);
    } });
    Engine->ShowSettings(0);
    EXPECT_TRUE(Player.Done());
    EXPECT_EQ(Before, 1);
    EXPECT_EQ(After, 0);
    EXPECT_EQ(Data->Titles()->Count(), 0);
}

// Another start asks for the pictures while the settings show them, and
// the packs changed: while they are read again the page keeps its own
// copies and answers (a group unchecked meanwhile stays unchecked), then it
// shows the new list, and a picture of the new pack can be chosen. Nothing
// of the page points into the headers the rescan frees (clean under ASan).
TEST_F(TrayForms, ARescanWhileTheSettingsAreOpenShowsTheNewList)
{
    MakeData();
    TTempFolder Program, DataFolder;
    LumenoTesting::TScopedAppFolders Folders(S(Program.Path().string()) + u"/", S(DataFolder.Path().string()) + u"/");
    const std::filesystem::path Pictures = DataFolder.Path() / "Pictures";
    LumenoTesting::WritePack(Pictures / "Sea.wfp", LumenoTesting::Plan("Sea", { "a", "b" }));
    LumenoTesting::WritePack(Pictures / "Hills.wfp", LumenoTesting::Plan("Hills", { "c" }));
    Data->Titles()->ScanAll(nullptr);
    Data->Ini()->SetDefaults();
    TXFotoDeskEngine* Engine = Data->WEngine();
    Engine->SetIni(Data->Ini());
    Engine->InitEngine();
    using TKeys = std::vector<String>;
    TKeys Before, During, After;
    bool ReadMeanwhile = false, SeaKeptOff = false;
    Integer ListedMeanwhile = -1;
    String Chosen;
    TModalScript Player;
    Player.Start({ [&] {
        TXFotoImagesFre* F = Engine->ImagesPage()->Frame();
        TXIThnPanels* Groups = F->ImagesView()->Groups();
        auto Keys = [&] {
            TKeys Out;
            for (Integer I = 0; I < Groups->Groups()->Count(); ++I)
                for (const String& Key : F->GroupKeys(I))
                    Out.push_back(Key);
            return Out;
        };
        Before = Keys();
        std::filesystem::remove(Pictures / "Hills.wfp");
        LumenoTesting::WritePack(Pictures / "Forest.wfp", LumenoTesting::Plan("Forest", { "d" }));
        TMessage Message { WM_QVMACTIVATEAPPLICATION, 0, 1, 0 };
        bool Handled = false;
        Tray->AppWizXMessage(Message, Handled);
        ReadMeanwhile = Data->Titles()->Scanning();
        ListedMeanwhile = Data->Titles()->Count();
        During = Keys();
        if (Groups->Groups()->Count() == 2)
            Groups->Groups()->GetItem(1)->MakeGroupPanel()->SetChecked(false);
        EXPECT_TRUE(
            ControlTests::PumpUntil([&] { return !Data->Titles()->Scanning(); }, Testing::EventWaitLimit, false));
        Pump();
        After = Keys();
        SeaKeptOff = Groups->Groups()->Count() == 2 && !Groups->Groups()->GetItem(1)->MakeGroupPanel()->Checked();
        Engine->Command(nullptr, 0, xhtCustom, u"<data>Pictures/Forest.wfp!d", u"image", u"");
        Chosen = Data->Ini()->Desktop()->Monitors()->Items(0)->FotoPack()->ActiveImage();
        Engine->SettingsDialog()->CloseDialog(1);
    } });
    Engine->ShowSettings(0);
    EXPECT_TRUE(Player.Done());
    EXPECT_EQ(Before, (TKeys { u"<data>Pictures/Hills.wfp", u"<data>Pictures/Sea.wfp" }));
    EXPECT_TRUE(ReadMeanwhile) << "the packs were read before the request returned";
    EXPECT_EQ(ListedMeanwhile, 2);
    EXPECT_EQ(During, Before);
    EXPECT_EQ(After, (TKeys { u"<data>Pictures/Forest.wfp", u"<data>Pictures/Sea.wfp" }));
    EXPECT_TRUE(SeaKeptOff) << "the check made while the packs were read was lost";
    EXPECT_EQ(Chosen, u"<data>Pictures/Forest.wfp!d");
    EXPECT_EQ(Data->Titles()->Count(), 2);
}

TEST_F(TrayForms, PrintCalendarOpensThePrintDialogOnThePrimaryMonitorsPicture)
{
    MakeData();
    TTempFolder Program, DataFolder;
    LumenoTesting::TScopedAppFolders Folders(S(Program.Path().string()) + u"/", S(DataFolder.Path().string()) + u"/");
    LumenoTesting::WritePack(DataFolder.Path() / "Pictures" / "Sea.wfp",
        LumenoTesting::Plan("Sea", { "Dawn", "Dusk" }));
    Data->Ini()->SetDefaults();
    TXFotoDeskEngine* Engine = Data->WEngine();
    Engine->SetIni(Data->Ini());
    Engine->Headers()->ScanAll(nullptr);
    Engine->InitEngine();
    const Integer Primary = GetPrimaryMonitorIndex();
    ASSERT_LT(Primary, Data->Ini()->Desktop()->Monitors()->Count());
    Data->Ini()->Desktop()->Monitors()->Items(Primary)->FotoPack()->SetActiveImage(u"<data>Pictures/Sea.wfp!Dusk");
    EXPECT_TRUE(Tray->actPrint->Visible());
    EXPECT_EQ(Engine->PrintDialog(), Data->FotoPrintDlg());

    TXFotoPrintDialog* Dialog = Data->FotoPrintDlg();
    TModalScript Player;
    bool Closed = false;
    String Picture;
    Integer Templates = 0;
    Dialog->OnExecute = [&](TObject*) {
        Player.Start({ [&] {
            Picture = Engine->LoadedPack() ? Engine->LoadedPack()->CurrentFoto()->GetName() : String();
            Templates = Dialog->Templates() ? Dialog->Templates()->Items()->Count() : 0;
            Dialog->CloseDialog(1);
            Closed = true;
        } });
    };
    // The command reaches the engine 20 ms after the action.
    TManualClock Clock;
    Tray->actPrint->Execute();
    Clock.Advance(20);
    ASSERT_TRUE(PumpUntil([&] { return Closed; }));
    EXPECT_EQ(Picture, u"Dusk");
    EXPECT_EQ(Templates, 10);
    EXPECT_EQ(Engine->LoadedPack(), nullptr);
}
