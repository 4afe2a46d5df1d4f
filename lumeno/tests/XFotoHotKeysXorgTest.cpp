// The desktop controls' hot keys on Xorg with the dummy driver, two
// monitors and openbox, the program's side in this process on a manual
// clock: Ctrl+Alt+N set for "next" on both monitors moves both and the
// root shows the engine's picture; a key another client grabbed first is
// passed over and its control still works by click; while the settings
// are open the key reaches the Options page's hot-key editor.
#include "lumeno/tests/DeskEngineFixture.h"
#include "lumeno/dialogs/XFoto.Dlgs.Options.h"
#include "platform/rtl/testing/XorgDummy.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ComCtrls.HotKey.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/win/Input.h"
#include "platform/win/WindowTree.h"
#include "platform/win/tests/ModalScript.h"
#include "platform/gdi/PngImage.h"
#include <cstdio>
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

namespace {

// The commands the engine's event hears: a published method, as the tray
// form's is.
class TXorgCommandLog : public TComponent {
    X_CLASS(TXorgCommandLog, TComponent)
public:
    std::vector<std::string>* Commands = nullptr;
    void Cmd(TObject*, Integer Monitor, TXHitType, const String&, const String& Command, const String&)
    {
        Commands->push_back(std::to_string(Monitor) + ":" + U8(Command));
    }
};

class HotKeysOnXorg : public DeskEngine {
protected:
    void SetUp() override
    {
        DeskEngine::SetUp();
        for (const char* Tool : { "xdotool", "xwd", "xwininfo" })
            if (!HaveTool(Tool))
                GTEST_SKIP() << Tool << " is missing";
        Server = std::make_unique<TXorgDummy>();
        if (!Server->Started())
            GTEST_SKIP() << Server->Failure();
        ASSERT_TRUE(Server->SetMonitors(TXorgDummy::SideBySide(1024, 768)));
        Session = std::make_unique<ControlTests::TX11Session>(Server->Display());
        ASSERT_TRUE(Session->Ok());
        WindowManager = StartWindowManager();
        if (!WindowManager)
            GTEST_SKIP() << "openbox is missing";
        WritePack(Pictures("Sea.wfp"), Plan("Sea", { "Dawn", "Noon", "Dusk" }));
        Log.reset(New<TXorgCommandLog>(static_cast<TComponent*>(nullptr)));
        Log->Commands = &Commands;
        TXCommandEvent Event;
        Event.SetMethod({ MethodAddress(TXorgCommandLog::StaticClass(), u"Cmd"), Log.get() });
        Engine->OnCommand = Event;
        Start();
        Session->Settle();
        ASSERT_EQ(Engine->Monitors()->Count(), 2);
    }
    void TearDown() override
    {
        DeskEngine::TearDown();
        Log.reset();
        if (Session)
            Session->Settle();
        Session.reset();
        WindowManager.reset();
        Server.reset();
    }
    TXFotoDeskIconItem* Entry(Integer Monitor, const String& Name) const
    {
        return static_cast<TXFotoDeskIconItem*>(
            Ini->Desktop()->Monitors()->Items(Monitor)->DeskIcons()->Controls()->FindByName(Name));
    }
    void Rerun()
    {
        Engine->Stop();
        Engine->Run();
        Session->Settle();
    }
    // Runs the loop, the manual clock a little further each time (the
    // posted commands wait 20 and 50 ms on it), until Done.
    bool Until(const std::function<bool()>& Done)
    {
        return Session->SettleUntil([&] {
            Clock.Advance(25);
            return Done();
        });
    }
    std::string Run(const std::vector<std::string>& Argv)
    {
        const TToolResult R = RunTool(Argv);
        EXPECT_EQ(R.ExitCode, 0) << Argv[0];
        return R.Output;
    }
    bool Posted(const std::vector<std::string>& Wanted)
    {
        return Until([&] { return Commands == Wanted; });
    }
    // Pixels where the screen (xwd -root) differs from the engine's
    // desktop picture; -1 for another size or no picture.
    Int64 ScreenDifferences()
    {
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->LoadFromFile(Engine->WallpaperPngFile());
        TOwnedPtr<TBitmap> File(MakeOwned<TBitmap>());
        File->Assign(Png.get());
        const TXwdPicture Screen = Server->Screen();
        if (Screen.Width != File->Width() || Screen.Height != File->Height() || Screen.Width == 0)
            return -1;
        Int64 Count = 0;
        for (Integer Y = 0; Y < Screen.Height; ++Y)
            for (Integer X = 0; X < Screen.Width; ++X) {
                const Cardinal S = Screen.At(X, Y);
                if (TColor((S >> 16 & 0xFF) | (S & 0xFF00) | (S & 0xFF) << 16) != File->Pixel(X, Y))
                    ++Count;
            }
        return Count;
    }

    std::unique_ptr<TXorgDummy> Server;
    std::unique_ptr<ControlTests::TX11Session> Session;
    std::unique_ptr<TBesideProgram> WindowManager;
    TOwnedPtr<TXorgCommandLog> Log;
    std::vector<std::string> Commands;
    TModalScript Player;
};

const TShortCut CtrlAltN = ShortCut('N', { ssCtrl, ssAlt });

} // namespace

X_PUBLISHED(TXorgCommandLog)
{
    X_METHOD(Cmd);
}
X_REGISTER_CLASS(TXorgCommandLog)

TEST_F(HotKeysOnXorg, CtrlAltNOnBothMonitorsMovesBothAndTheRootShowsTheEnginesPicture)
{
    Entry(0, u"next")->SetHotKey(CtrlAltN);
    Entry(1, u"next")->SetHotKey(CtrlAltN);
    Rerun();
    const String Before0 = FotoSettings(0)->ActiveImage(), Before1 = FotoSettings(1)->ActiveImage();
    ASSERT_FALSE(Before0.empty());
    const Integer Renders = Engine->RenderCount;
    Run({ "xdotool", "key", "ctrl+alt+n" });
    EXPECT_TRUE(Posted({ "0:next", "1:next" }));
    EXPECT_TRUE(Until([&] {
        return FotoSettings(0)->ActiveImage() != Before0 && FotoSettings(1)->ActiveImage() != Before1 &&
            Engine->RenderCount > Renders;
    })) << U8(FotoSettings(0)->ActiveImage())
        << " " << U8(FotoSettings(1)->ActiveImage());
    Int64 Last = -2;
    EXPECT_TRUE(Until([&] { return (Last = ScreenDifferences()) == 0; })) << Last << " pixels differ";
}

TEST_F(HotKeysOnXorg, AKeyAnotherClientHoldsIsPassedOverAndTheClickStillWorks)
{
    TX11Presenter Other(Server->Display());
    ASSERT_TRUE(Other.GrabHotKey(MOD_CONTROL | MOD_ALT, 'P'));
    Entry(0, u"prev")->SetHotKey(ShortCut('P', { ssCtrl, ssAlt }));
    Entry(0, u"next")->SetHotKey(CtrlAltN);
    Rerun();
    // The next key still works, the taken one does nothing here.
    Run({ "xdotool", "key", "ctrl+alt+p" });
    Run({ "xdotool", "key", "ctrl+alt+n" });
    EXPECT_TRUE(Posted({ "0:next" }));
    Commands.clear();

    // A click on the "prev" control of the first monitor still works.
    TXCustomHitDesktopPanel* Prev = nullptr;
    for (Integer I = 0; I < Engine->Monitors()->Items(0)->Preview()->HotPanels()->Count(); ++I) {
        TXCustomHitDesktopPanel* P = Engine->Monitors()->Items(0)->Preview()->HotPanels()->Items(I);
        if (P->HitItem() && P->HitItem()->Command() == u"prev")
            Prev = P;
    }
    ASSERT_TRUE(Prev);
    RECT R;
    ASSERT_TRUE(GetWindowRect(Prev->Handle(), &R));
    Run({ "xdotool", "mousemove", "--sync", std::to_string((R.left + R.right) / 2),
        std::to_string((R.top + R.bottom) / 2), "click", "1" });
    EXPECT_TRUE(Until([&] { return !Commands.empty(); }));
    EXPECT_EQ(Commands, std::vector<std::string> { "0:prev" });
}

TEST_F(HotKeysOnXorg, WithTheSettingsOpenTheKeyReachesTheHotKeyEditor)
{
    Entry(0, u"next")->SetHotKey(CtrlAltN);
    Rerun();
    THotKey* Editor = nullptr;
    Player.Start({ [&] {
        HWND Dialog = Engine->SettingsDialog()->Form()->Handle();
        TXFotoLEOptionsFre* Page = Engine->OptionsPage()->Frame();
        ASSERT_TRUE(Page);
        // The row of "menu", the first control: empty, as typed into.
        auto* Row = static_cast<TXIDeskIconPanel*>(Page->Rows()->MakePanel(0));
        Editor = Row->HotKeyEdit();
        ASSERT_EQ(Row->Item()->GetName(), u"menu");
        EXPECT_EQ(Editor->HotKey(), 0);
        Editor->SetFocus();
        char Id[32];
        std::snprintf(Id, sizeof Id, "%lu", Session->X().XWindowOf(Dialog));
        Run({ "xdotool", "windowactivate", "--sync", Id });
        Session->Settle();
        Editor->SetFocus();
        Run({ "xdotool", "key", "ctrl+alt+n" });
        EXPECT_TRUE(Session->SettleUntil([&] { return Editor->HotKey() == CtrlAltN; }))
            << ShortCutToText(Editor->HotKey()).size();
        Engine->SettingsDialog()->CloseDialog(1);
    } });
    Engine->ShowSettings(2);
    EXPECT_TRUE(Player.Done());
    // The key went to the editor, not to the desktop (the pages' own
    // commands aside); the settings closed, the entry holds it and the
    // engine has it again.
    for (const std::string& C : Commands)
        EXPECT_TRUE(C != "0:next" && C != "0:menu") << C;
    EXPECT_EQ(Entry(0, u"menu")->HotKey(), CtrlAltN);
    EXPECT_NE(Entry(0, u"menu")->Atom, 0);
}
