// The tray form and its data module in this process on Xorg with the dummy
// driver, two monitors and openbox: the slide show chosen in the tray menu
// by keys covers each monitor's work area with a background window that
// stays under an ordinary window, until a click on a slide ends it.
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.English.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/engine/XImageBgF.h"
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "lumeno/tests/LumenoTestSupport.h"
#include "platform/rtl/testing/Testing.h"
#include "lumeno/tests/XorgDeskSupport.h"
#include "platform/vcl/Menus.h"
#include "platform/win/tests/ModalScript.h"
#include <gtest/gtest.h>

using namespace Testing;

namespace {

class TrayFormOnXorg : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string Missing = Desk.Start(800, 600); !Missing.empty())
            GTEST_SKIP() << Missing;
        Session = &Desk.Session();
        ::LoadEnglishWords();
        Folders = std::make_unique<LumenoTesting::TScopedAppFolders>(S(Program.Path().string()) + u"/",
            S(DataFolder.Path().string()) + u"/");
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
        Folders.reset();
    }

    TXFotoDeskEngine* Engine() const { return Data->WEngine(); }
    std::string Id(HWND Wnd) { return Desk.Id(Wnd); }
    bool Below(HWND Lower, HWND Upper) { return Desk.Below(Lower, Upper); }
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

    LumenoTesting::TXorgDesk Desk;
    ControlTests::TX11Session* Session = nullptr;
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
        EXPECT_TRUE(Session->SettleUntil([&] { return Desk.Viewable(Slide); }));
        EXPECT_EQ(Desk.Geometry(Slide), M->WorkArea);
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
