// The wallpaper engine as the program wires it, for the benchmarks of the
// wallpaper and of the settings' preview: a headless screen of 3840 x 2160
// monitors side by side on a manual clock (20 March 2024), the data in a
// folder of its own, the program folder the demo pack's, each monitor
// showing the demo picture in the first layout; and the month panel the
// cairo references draw.
#pragma once
#include "framework/core/XSpark.App.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/Time.h"
#include "lumeno/skins/XFoto.ControlImages.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/win/Presenter.h"
#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace XBench {

constexpr Integer MonitorWidth = 3840, MonitorHeight = 2160;
inline const String DemoAddress = u"<exe>Pictures/Demo.wfp!March";

// Hands the engine its settings (at their defaults), the shipped layouts
// and control pictures and the scanned packs, as the program does, and
// starts it; the wallpaper goes to WallpaperFile and is set by nobody.
inline void WireDeskEngine(TXFotoDeskEngine* Engine, TXFotoDeskIni* Ini, TXTemplatesBox* Layouts, TXImagesBox* Images,
    TXFotoPackHeaders* Headers, TXWInitFotoPacks* InitPacks, const String& WallpaperFile)
{
    Ini->SetDefaults();
    LoadLayoutTemplates(Layouts);
    LoadControlImages(Images);
    Engine->SetHeaders(Headers);
    Engine->SetInitFotoPacks(InitPacks);
    Engine->SetIni(Ini);
    Engine->SetLayouts(Layouts);
    Engine->SetControlImages(Images);
    Engine->SetWallpaperFile(WallpaperFile);
    Engine->Wallpaper()->SetKind(dkOther);
    Headers->ScanAll(nullptr);
    Engine->InitEngine();
}

// The scenes' day.
inline TDateTime SceneStart()
{
    return EncodeDateTime(2024, 3, 20, 9, 0, 0, 0);
}

// A clock on a given day whose milliseconds run as the machine's do. Work
// the program does from its message loop in parts of some milliseconds
// each, told by the tick count, then splits as it does for a user: on the
// manual clock's still ticks every part runs to the end in one piece. Its
// wall clock moves only by hand, so the day stays.
class TRunningClock : public TManualClock {
public:
    explicit TRunningClock(TDateTime LocalStart)
        : TManualClock(LocalStart)
    { }
    UInt64 TickCount() override { return TManualClock::TickCount() + Elapsed(); }
    void Wait(std::condition_variable& Cond, std::unique_lock<std::mutex>& Lock, std::optional<UInt64> Due) override
    {
        UInt64 Span = LongestWaitMs;
        if (Due) {
            const UInt64 Now = TickCount();
            Span = *Due <= Now ? 0 : std::min(*Due - Now, LongestWaitMs);
        }
        if (Span > 0)
            Cond.wait_for(Lock, std::chrono::milliseconds(Span));
    }
    void Sleep(UInt64 Milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); }

private:
    static constexpr UInt64 LongestWaitMs = 50;
    UInt64 Elapsed() const
    {
        return UInt64(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FStart).count());
    }
    const std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
};

struct TDeskEngineScene {
    TManualClock Clock { SceneStart() };
    Testing::TTempFolder Folder;
    THeadlessPresenter Screen;
    TOwnedPtr<TXFotoDeskIni> Ini { New<TXFotoDeskIni>(static_cast<TComponent*>(nullptr)) };
    TOwnedPtr<TXTemplatesBox> Layouts { New<TXTemplatesBox>(static_cast<TComponent*>(nullptr)) };
    TOwnedPtr<TXImagesBox> Images { New<TXImagesBox>(static_cast<TComponent*>(nullptr)) };
    TOwnedPtr<TXFotoPackHeaders> Headers { New<TXFotoPackHeaders>(static_cast<TComponent*>(nullptr)) };
    TOwnedPtr<TXWInitFotoPacks> InitPacks { New<TXWInitFotoPacks>(static_cast<TComponent*>(nullptr)) };
    TOwnedPtr<TXFotoDeskEngine> Engine { New<TXFotoDeskEngine>(static_cast<TComponent*>(nullptr)) };

    TDeskEngineScene(const std::string& FolderName, Integer Monitors)
        : Folder(FolderName)
    {
        namespace fs = std::filesystem;
        const fs::path Bin = fs::path(X_DEMO_PACK).parent_path().parent_path();
        QVApp()->SetProgramFolder(S(Bin.string()) + u"/");
        QVApp()->SetDataFolder(Folder.File("data") + u"/");
        fs::create_directories(Folder / "data" / "Pictures");
        std::vector<TMonitorDesc> Descs;
        for (Integer M = 0; M < Monitors; ++M) {
            TMonitorDesc D;
            D.Bounds = { M * MonitorWidth, 0, (M + 1) * MonitorWidth, MonitorHeight };
            D.WorkArea = D.Bounds;
            D.Primary = M == 0;
            Descs.push_back(D);
        }
        Screen.SetMonitors(Descs);
        WireDeskEngine(Engine.get(), Ini.get(), Layouts.get(), Images.get(), Headers.get(), InitPacks.get(),
            Folder.File("data/wallpaper.bmp"));
        for (Integer M = 0; M < Monitors; ++M) {
            Ini->Desktop()->Monitors()->Items(M)->Design()->SetLayoutID(u"1_s");
            Ini->Desktop()->Monitors()->Items(M)->FotoPack()->SetActiveImage(DemoAddress);
        }
        Engine->UpdateMonitors();
        Engine->FireClock();
    }
};

// The month panel of the references: a translucent 1100 x 700 box with a
// title and 31 days, at (X, Y).
inline void DrawMonthPanel(cairo_t* Cr, double X, double Y)
{
    cairo_set_source_rgba(Cr, 0.2, 0.25, 0.35, 0.55);
    cairo_rectangle(Cr, X, Y, 1100, 700);
    cairo_fill(Cr);
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_select_font_face(Cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Cr, 56);
    cairo_move_to(Cr, X + 30, Y + 70);
    cairo_show_text(Cr, "March 2024");
    for (int D = 1; D <= 31; ++D) {
        const int Cell = D + 3;
        cairo_move_to(Cr, X + 40 + (Cell % 7) * 150, Y + 160 + (Cell / 7) * 100);
        cairo_show_text(Cr, std::to_string(D).c_str());
    }
}

}
