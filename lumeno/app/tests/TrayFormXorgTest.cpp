// The tray form and its data module in this process on Xorg with the dummy
// driver, two monitors and openbox: the slide show chosen in the tray menu
// by keys covers each monitor's work area with a background window that
// stays under an ordinary window, until a click on a slide ends it.
#include "core/XSpark.App.h"
#include "core/XSpark.Lg.English.h"
#include "lumeno/XFoto.Desk.Engine.h"
#include "lumeno/XFoto.Desk.Ini.h"
#include "lumeno/XImageBgF.h"
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "lumeno/tests/LumenoTestSupport.h"
#include "rtl/testing/Testing.h"
#include "rtl/testing/XorgDummy.h"
#include "vcl/Menus.h"
#include "vcl/tests/X11Session.h"
#include "win/tests/ModalScript.h"
#include <cstdio>
#include <gtest/gtest.h>

using namespace Testing;

namespace {

class TrayFormOnXorg : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* Tool : { "xwininfo", "xdotool", "xprop" })
            if (!HaveTool(Tool))
                GTEST_SKIP() << Tool << " is missing";
        Server = std::make_unique<TXorgDummy>();
        if (!Server->Started())
            GTEST_SKIP() << Server->Failure();
        ASSERT_TRUE(Server->SetMonitors(TXorgDummy::SideBySide(800, 600)));
        Session = std::make_unique<ControlTests::TX11Session>(Server->Display());
        ASSERT_TRUE(Session->Ok());
        WindowManager = StartWindowManager();
        if (!WindowManager)
            GTEST_SKIP() << "openbox is missing";
        ::LoadEnglishWords();
        Folders = std::make_unique<LumenoTesting::TScopedAppFolders>(
            S(Program.Path().string()) + u"/", S(DataFolder.Path().string()) + u"/");
        Data = New<TData>(nullptr);
        Tray = New<TTrayForm>(nullptr);
        Tray->SetData(Data);
        Data->Ini()->SetDefaults();
        Engine()->SetIni(Data->Ini());
        Engine()->SetSlideLayout(Data->SlideLayout());
        Engine()->InitEngine();
        Session->Settle();
        ASSERT_EQ(Engine()->Monitors()->Count(), 2);
    }
    void TearDown() override
    {
        if (Data)
            Engine()->StopSlideShow();
        FreeAndNil(Tray);
        FreeAndNil(Data);
        if (Session)
            Session->Settle();
        Folders.reset();
        Session.reset();
        WindowManager.reset();
        Server.reset();
    }

    TXFotoDeskEngine* Engine() const { return Data->WEngine(); }
    std::string Id(HWND Wnd)
    {
        char Text[32];
        std::snprintf(Text, sizeof Text, "0x%lx", Session->X().XWindowOf(Wnd));
        return Text;
    }
    std::string Info(HWND Wnd) { return RunTool({ "xwininfo", "-id", Id(Wnd) }).Output; }
    TRect Geometry(HWND Wnd)
    {
        const std::string Text = Info(Wnd);
        auto Field = [&](const std::string& Name) {
            const size_t At = Text.find(Name);
            return At == std::string::npos ? -1 : std::stoi(Text.substr(At + Name.size()));
        };
        const Integer X = Field("Absolute upper-left X:"), Y = Field("Absolute upper-left Y:");
        return Rect(X, Y, X + Field("Width:"), Y + Field("Height:"));
    }
    // The root's child that holds the window: the window manager's frame
    // around it, or the window itself.
    static std::string TopOf(std::string Window)
    {
        for (int Depth = 0; Depth < 8; ++Depth) {
            const std::string Text = RunTool({ "xwininfo", "-children", "-id", Window }).Output;
            const size_t At = Text.find("Parent window id: ");
            if (At == std::string::npos || Text.compare(Text.find('(', At), 17, "(the root window)") == 0)
                return Window;
            const size_t From = At + 18;
            Window = Text.substr(From, Text.find(' ', From) - From);
        }
        return Window;
    }
    // Lower lies under Upper among the root's children (listed top first).
    bool Below(HWND Lower, HWND Upper)
    {
        const std::string Children = RunTool({ "xwininfo", "-root", "-children" }).Output;
        const size_t L = Children.find(TopOf(Id(Lower)) + " "), U = Children.find(TopOf(Id(Upper)) + " ");
        return L != std::string::npos && U != std::string::npos && L > U;
    }
    // The presses of Down that bring the menu's highlight to Action's item
    // (the first goes to the first item; separators are passed over).
    static Integer DownsTo(TMenuItem* Root, TBasicAction* Action)
    {
        Integer Downs = 0;
        for (Integer I = 0; I < Root->Count(); ++I) {
            TMenuItem* Item = Root->Items(I);
            if (!Item->Visible() || Item->Caption() == u"-")
                continue;
            ++Downs;
            if (Item->Action() == Action)
                return Downs;
        }
        return -1;
    }

    std::unique_ptr<TXorgDummy> Server;
    std::unique_ptr<ControlTests::TX11Session> Session;
    std::unique_ptr<TBesideProgram> WindowManager;
    TTempFolder Program { "lumeno-tray-program" }, DataFolder { "lumeno-tray-data" };
    std::unique_ptr<LumenoTesting::TScopedAppFolders> Folders;
    TData* Data = nullptr;
    TTrayForm* Tray = nullptr;
    TModalScript Player;
};

}

TEST_F(TrayFormOnXorg, TheSlideShowFromTheMenuCoversEachWorkAreaUnderAnOrdinaryWindow)
{
    TOwnedPtr<TForm> Ordinary(New<TForm>(nullptr));
    Ordinary->SetBorderStyle(bsSingle);
    Ordinary->SetBoundsRect(Rect(100, 100, 400, 300));
    Ordinary->Show();
    Session->Settle();

    // The menu as the tray icon's right button opens it; its item chosen
    // with the keyboard, which the open menu holds. The pointer waits
    // away from the menu, whose highlight would follow it.
    ASSERT_EQ(RunTool({ "xdotool", "mousemove", "5", "5" }).ExitCode, 0);
    Session->Settle();
    Integer Downs = -1;
    Player.Start({ [&] {
        Downs = DownsTo(Tray->TrayMenu()->Items(), Tray->actStartSlideShow);
        ASSERT_GT(Downs, 0);
        std::vector<std::string> Keys { "xdotool", "key", "--delay", "30" };
        for (Integer I = 0; I < Downs; ++I)
            Keys.push_back("Down");
        Keys.push_back("Return");
        EXPECT_EQ(RunTool(Keys).ExitCode, 0);
    } });
    Tray->TrayMenu()->Popup(700, 500);
    ASSERT_TRUE(Player.Done());
    ASSERT_TRUE(Session->PumpUntil([&] { return Engine()->SlideShowRunning; })) << Downs << " presses of Down";
    EXPECT_TRUE(Tray->actStopSlideShow->Visible());

    for (Integer I = 0; I < 2; ++I) {
        SCOPED_TRACE(I);
        TXFotoDeskMonitor* M = Engine()->Monitors()->Items(I);
        ASSERT_NE(M->SlideForm()->Form(), nullptr);
        const HWND Slide = M->SlideForm()->Form()->Handle();
        EXPECT_TRUE(Session->SettleUntil([&] { return Info(Slide).find("IsViewable") != std::string::npos; }));
        EXPECT_EQ(Geometry(Slide), M->WorkArea);
        const std::string State = RunTool({ "xprop", "-id", Id(Slide), "_NET_WM_STATE" }).Output;
        EXPECT_NE(State.find("_NET_WM_STATE_BELOW"), std::string::npos) << State;
        EXPECT_TRUE(Session->SettleUntil([&] { return Below(Slide, Ordinary->Handle()); }))
            << RunTool({ "xwininfo", "-root", "-children" }).Output;
    }

    // A click on a slide ends the show.
    const TRect Work = Engine()->Monitors()->Items(1)->WorkArea;
    RunTool({ "xdotool", "mousemove", std::to_string(Work.Right - 5), std::to_string(Work.Bottom - 5), "click", "1" });
    EXPECT_TRUE(Session->PumpUntil([&] { return !Engine()->SlideShowRunning; }));
}
