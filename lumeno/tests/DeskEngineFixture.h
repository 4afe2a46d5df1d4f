// A desktop engine on a headless screen with two small monitors the tests
// may change, a manual clock, and data and program folders of the test.
#pragma once
#include "lumeno/tests/LumenoTestSupport.h"
#include "framework/core/XCore.Clock.h"
#include "framework/core/XCore.Streams.Containers.h"
#include "lumeno/skins/XFoto.ControlImages.h"
#include "lumeno/dialogs/XFoto.Dlgs.Settings.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "platform/win/Presenter.h"
#include "platform/win/Time.h"
#include "platform/win/WinApi.h"
#include "platform/vcl/tests/PumpUntil.h"
#include <gtest/gtest.h>

namespace LumenoTesting {

inline TMonitorDesc Monitor(RECT Bounds, bool Primary, RECT Work = { 0, 0, 0, 0 })
{
    TMonitorDesc M;
    M.Bounds = Bounds;
    M.WorkArea = Work.right > Work.left ? Work : Bounds;
    M.Primary = Primary;
    return M;
}

class DeskEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        Screen.SetMonitors({ Monitor({ 0, 0, 320, 200 }, true), Monitor({ 320, 0, 560, 160 }, false) });
        Ini.reset(New<TXFotoDeskIni>(static_cast<TComponent*>(nullptr)));
        Ini->SetDefaults();
        // Weeks from Monday, whatever the machine's locale says.
        Ini->CalendarFormat()->Settings.FirstDay = 1;
        Layouts.reset(New<TXTemplatesBox>(static_cast<TComponent*>(nullptr)));
        LoadLayoutTemplates(Layouts.get());
        Images.reset(New<TXImagesBox>(static_cast<TComponent*>(nullptr)));
        LoadControlImages(Images.get());
        Headers.reset(New<TXFotoPackHeaders>(static_cast<TComponent*>(nullptr)));
        InitPacks.reset(New<TXWInitFotoPacks>(static_cast<TComponent*>(nullptr)));
        UseEngine(New<TXFotoDeskEngine>(static_cast<TComponent*>(nullptr)));
        std::filesystem::create_directories(Temp / "data" / "Pictures");
    }
    // The built-in slide page, for the tests of the slide show.
    void UseSlideLayout()
    {
        SlideBox.reset(New<TXStreamBox>(static_cast<TComponent*>(nullptr)));
        LoadSlideLayoutTemplate(SlideBox.get());
        Engine->SetSlideLayout(SlideBox.get());
    }
    // Made the fixture's engine (a descendant a test records with, too),
    // wired to the settings, boxes and catalogue as the program does.
    void UseEngine(TXFotoDeskEngine* Made)
    {
        Engine.reset(Made);
        Engine->SetHeaders(Headers.get());
        Engine->SetInitFotoPacks(InitPacks.get());
        Engine->SetIni(Ini.get());
        Engine->SetLayouts(Layouts.get());
        Engine->SetControlImages(Images.get());
        Engine->SetWallpaperFile(Temp.File("data/wallpaper.bmp"));
        Engine->Wallpaper()->SetKind(dkOther);
    }
    void TearDown() override { Engine.reset(); }

    // The catalogue and the monitors, then the clock's first run.
    void Prepare()
    {
        Headers->ScanAll(nullptr);
        Engine->InitEngine();
    }
    void Fire()
    {
        QVClock()->Tick();
        Engine->FireClock();
    }
    void Start()
    {
        Prepare();
        Fire();
    }
    // Minutes of the clock, each told as the clock's timer would.
    void Minutes(Integer Count)
    {
        for (Integer I = 0; I < Count; ++I) {
            Clock.Advance(60 * 1000);
            QVClock()->Tick();
        }
    }
    static void Pump()
    {
        MSG Msg;
        while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&Msg);
            DispatchMessage(&Msg);
        }
    }
    // A catalogue read again on its scan thread (new packs, a deleted
    // one): until its list is in and the steps after it ran.
    void WaitForCatalogue()
    {
        ASSERT_TRUE(ControlTests::PumpUntil([&] { return !Headers->Scanning(); }, Testing::EventWaitLimit, false));
        Pump();
    }
    TXFotoPackIniObject* FotoSettings(Integer Monitor) const
    {
        return Ini->Desktop()->Monitors()->Items(Monitor)->FotoPack();
    }
    std::string Pictures(const std::string& Name) const { return (Temp / "data" / "Pictures" / Name).string(); }

    Testing::TTempFolder Temp { "lumeno-desk" };
    THeadlessPresenter Screen;
    TManualClock Clock { EncodeDateTime(2024, 3, 1, 8, 0, 30, 0) };
    TScopedAppFolders Folders { Temp.File("program") + u"/", Temp.File("data") + u"/" };
    TOwnedPtr<TXFotoDeskIni> Ini;
    TOwnedPtr<TXTemplatesBox> Layouts;
    TOwnedPtr<TXImagesBox> Images;
    TOwnedPtr<TXFotoPackHeaders> Headers;
    TOwnedPtr<TXWInitFotoPacks> InitPacks;
    TOwnedPtr<TXFotoDeskEngine> Engine;
    TOwnedPtr<TXStreamBox> SlideBox;
};

} // namespace LumenoTesting
