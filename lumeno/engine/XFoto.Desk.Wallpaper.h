// Makes the desktop show the wallpaper: (a) the root window's picture, set
// through the presenter, always; (b) the desktop's own wallpaper setting,
// by the commands XDG_CURRENT_DESKTOP chooses. A failing (b) never stops
// (a). It keeps what the desktop showed before the first change, so that a
// demo run can put it back at its end.
//
//     Wallpaper->SetWallpaper(DesktopBitmap, u"/home/a/.local/share/Quorvale/Desktop/wallpaper.png", Monitors);
//     // or: ShowPicture(DesktopBitmap), the files written, NameFiles(File, Monitors)
//     ...
//     Wallpaper->RestoreDesktop();           // the demo's exit
#pragma once
#include "platform/gdi/Bitmap.h"
#include "lumeno/engine/XPlatform.System.Desktop.h"
#include "platform/rtl/Object.h"
#include "platform/win/PixelBuffer.h"
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Runs one command (argument vector) and answers its exit code; Output
// gets its standard output when given.
using TXDesktopToolRunner = std::function<int(const TXArgv& Argv, std::string* Output)>;

class TXFotoDeskWallpaper : public TObject {
    X_CLASS(TXFotoDeskWallpaper, TObject)
public:
    // The desktop from XDG_CURRENT_DESKTOP; commands run by RunDesktopTool.
    void Create() override;

    // (a) the picture of Bitmap on the root window, then (b) the desktop's
    // setting naming File (the saved whole-desktop picture) and, for KDE,
    // the monitors' own files. Answers whether (a) succeeded.
    bool SetWallpaper(TBitmap* Bitmap, const String& File, const std::vector<TXMonitorPicture>& Monitors);
    // The two steps apart, for a caller that shows the picture before its
    // files are written: (a) alone, answering whether it succeeded (a
    // 32-bit Bitmap is made opaque in place and shown without a copy) ...
    bool ShowPicture(TBitmap* Bitmap);
    // ... and (b) alone, once File and the monitors' files are in place.
    void NameFiles(const String& File, const std::vector<TXMonitorPicture>& Monitors);
    // Puts back the desktop's setting and the root picture kept before the
    // first SetWallpaper; nothing when none was set.
    void RestoreDesktop();

    // Shows or hides the desktop's own icons where the desktop can (MATE,
    // XFCE: the style they showed in is kept to show them again); false
    // elsewhere or when the command fails.
    bool SetDesktopIconsVisible(bool Visible);

    TXDesktopKind Kind() const { return FKind; }
    // For tests: another desktop or command runner.
    void SetKind(TXDesktopKind Value) { FKind = Value; }
    void SetRunner(TXDesktopToolRunner Value) { FRunner = std::move(Value); }
    // How many desktop commands failed (non-zero exit) so far.
    Integer FailedCommands = 0;

private:
    void KeepDesktopState();
    // The "…/last-image" properties xfconf lists; none elsewhere.
    std::vector<std::string> XfceProperties();
    int Run(const TXArgv& Argv, std::string* Output);

    TXDesktopKind FKind = dkOther;
    TXDesktopToolRunner FRunner;
    bool FKept = false;
    // The commands that put the desktop's setting back.
    std::vector<TXArgv> FRestoreCommands;
    std::optional<TPixelBuffer> FRootPicture;
    // XFCE's icon style before we hid the icons.
    int FIconStyle = 0;
};

// One value of the desktop's wallpaper setting: the command that reads
// it, and the command that, with the value read appended, sets it again.
struct TXDesktopValue {
    TXArgv Query;
    TXArgv Set;
};
// The values our commands change (XFCE: those of the listed "…/last-image"
// properties and their styles); none for KDE and other desktops.
std::vector<TXDesktopValue> WallpaperValues(TXDesktopKind Kind, const std::vector<std::string>& XfceProperties);

// Bitmap's pixels as the presenter takes them.
TPixelBuffer BitmapPixels(TBitmap* Bitmap);
// A 32-bit bitmap's fourth bytes set to 255: a saved file shows what the
// screen shows. Other bitmaps stay as they are.
void MakeBitmapOpaque(TBitmap* Bitmap);
