/*
 * Sets the desktop picture two ways at once and can put the old one back. KeepDesktopState runs
 * once, before the first SetWallpaper: it saves the root picture and reads the desktop's gsettings
 * picture keys, turning the answers into ready "set" commands. SetWallpaper writes the root
 * picture and then runs the desktop's own commands. Every tool run goes through Run, which counts
 * non-zero exit codes. RestoreDesktop replays the saved commands and the saved root picture, and
 * does nothing if no state was kept.
 */
#include "lumeno/XFoto.Desk.Wallpaper.h"
#include "rtl/Types.h"
#include "win/Presenter.h"
#include <cstdlib>

X_REGISTER_CLASS(TXFotoDeskWallpaper)

namespace {

std::string Trimmed(std::string Text)
{
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' '))
        Text.pop_back();
    return Text;
}

// The gsettings schema and keys of the desktop's picture, by desktop.
struct TXPictureKeys {
    const char* Schema = nullptr;
    std::vector<const char*> Keys;
};

// Any other kind gets no schema and no keys, so no query or restore commands are made for it.
TXPictureKeys PictureKeys(TXDesktopKind Kind)
{
    switch (Kind) {
    case dkGnome: return { "org.gnome.desktop.background", { "picture-uri", "picture-uri-dark", "picture-options" } };
    case dkCinnamon: return { "org.cinnamon.desktop.background", { "picture-uri", "picture-options" } };
    case dkMate: return { "org.mate.background", { "picture-filename", "picture-options" } };
    default: return {};
    }
}

} // namespace

std::vector<TXArgv> WallpaperQueryCommands(TXDesktopKind Kind)
{
    std::vector<TXArgv> Commands;
    const TXPictureKeys K = PictureKeys(Kind);
    for (const char* Key : K.Keys)
        Commands.push_back({ "gsettings", "get", K.Schema, Key });
    return Commands;
}

std::vector<TXArgv> WallpaperRestoreCommands(TXDesktopKind Kind, const std::vector<std::string>& Answers)
{
    std::vector<TXArgv> Commands;
    const TXPictureKeys K = PictureKeys(Kind);
    // Answers pair with keys by index, and extras on either side are dropped. An empty answer,
    // which a failed query leaves, makes no command, so that key is left as it is.
    for (size_t I = 0; I < K.Keys.size() && I < Answers.size(); ++I) {
        // gsettings answers in its own value syntax ('text'), which "set"
        // takes back as it stands.
        const std::string Value = Trimmed(Answers[I]);
        if (!Value.empty())
            Commands.push_back({ "gsettings", "set", K.Schema, K.Keys[I], Value });
    }
    return Commands;
}

// Repacks 24- or 32-bit rows into 4 bytes per pixel, copying the first three bytes in order and
// setting the fourth to 255; for example, pixel 2 of a 24-bit row is read from byte 6.
TPixelBuffer BitmapPixels(TBitmap* Bitmap)
{
    TPixelBuffer Pixels(Bitmap->Width(), Bitmap->Height());
    const bool Wide = Bitmap->PixelFormat() == pf32bit;
    for (Integer Y = 0; Y < Bitmap->Height(); ++Y) {
        const Byte* From = Bitmap->ScanLine(Y);
        Byte* To = Pixels.ScanLine(Y);
        for (Integer X = 0; X < Bitmap->Width(); ++X) {
            const Byte* P = From + X * (Wide ? 4 : 3);
            To[X * 4] = P[0];
            To[X * 4 + 1] = P[1];
            To[X * 4 + 2] = P[2];
            To[X * 4 + 3] = 255;
        }
    }
    return Pixels;
}

void TXFotoDeskWallpaper::Create()
{
    inherited::Create();
    const char* Desktop = std::getenv("XDG_CURRENT_DESKTOP");
    FKind = DesktopKindOf(Desktop ? Desktop : "");
}

int TXFotoDeskWallpaper::Run(const TXArgv& Argv, std::string* Output)
{
    const int Code = FRunner ? FRunner(Argv, Output) : RunDesktopTool(Argv, Output);
    if (Code != 0)
        ++FailedCommands;
    return Code;
}

void TXFotoDeskWallpaper::KeepDesktopState()
{
    // Set before anything can fail, so the state is taken at most once even when the picture read
    // or the queries fail.
    FKept = true;
    TPixelBuffer Root;
    if (Presenter().ReadDesktopPicture(Root))
        FRootPicture = std::move(Root);
    std::vector<std::string> Answers;
    for (const TXArgv& Query : WallpaperQueryCommands(FKind)) {
        std::string Out;
        // A failed query still fills its slot with an empty answer, so later answers stay aligned
        // with their keys.
        Answers.push_back(Run(Query, &Out) == 0 ? Out : std::string());
    }
    FRestoreCommands = WallpaperRestoreCommands(FKind, Answers);
}

bool TXFotoDeskWallpaper::SetWallpaper(TBitmap* Bitmap, const String& File, const std::vector<TXMonitorPicture>& Monitors)
{
    if (!FKept)
        KeepDesktopState();
    // (a) The root picture, whatever the desktop's setting does.
    const bool Shown = Presenter().SetDesktopPicture(BitmapPixels(Bitmap));
    // (b) The desktop's own setting; a failing command is counted and left.
    const std::string Path = StringToUTF8(File);
    std::vector<std::string> XfceProperties;
    // Only Xfce lists its properties first; if the listing fails, WallpaperCommands gets an empty
    // property list.
    if (FKind == dkXfce) {
        std::string Listing;
        if (Run(XfceListCommand(), &Listing) == 0)
            XfceProperties = XfceImageProperties(Listing);
    }
    for (const TXArgv& Command : WallpaperCommands(FKind, Path, Monitors, XfceProperties))
        Run(Command, nullptr);
    // Reports only whether the root picture was set; failed desktop commands show only in
    // FailedCommands.
    return Shown;
}

void TXFotoDeskWallpaper::RestoreDesktop()
{
    if (!FKept)
        return;
    for (const TXArgv& Command : FRestoreCommands)
        Run(Command, nullptr);
    // The root picture is written back only if one was read and its width is non-zero.
    if (FRootPicture && FRootPicture->Width() > 0)
        Presenter().SetDesktopPicture(*FRootPicture);
}
