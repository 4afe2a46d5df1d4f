#include "lumeno/engine/XFoto.Desk.Wallpaper.h"
#include "platform/gdi/PixelRows.h"
#include "platform/rtl/Types.h"
#include "platform/win/PixelBuffer.h"
#include "platform/win/Presenter.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

X_REGISTER_CLASS(TXFotoDeskWallpaper)

namespace {

std::string Trimmed(std::string Text)
{
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' '))
        Text.pop_back();
    return Text;
}

TXDesktopValue GSettingsValue(const char* Schema, const char* Key)
{
    return { { "gsettings", "get", Schema, Key }, { "gsettings", "set", Schema, Key } };
}

} // namespace

std::vector<TXDesktopValue> WallpaperValues(TXDesktopKind Kind, const std::vector<std::string>& XfceProperties)
{
    switch (Kind) {
    case dkGnome:
        return { GSettingsValue("org.gnome.desktop.background", "picture-uri"),
            GSettingsValue("org.gnome.desktop.background", "picture-uri-dark"),
            GSettingsValue("org.gnome.desktop.background", "picture-options") };
    case dkCinnamon:
        return { GSettingsValue("org.cinnamon.desktop.background", "picture-uri"),
            GSettingsValue("org.cinnamon.desktop.background", "picture-options") };
    case dkMate: return { GSettingsValue("org.mate.background", "picture-filename") };
    case dkXfce: {
        std::vector<TXDesktopValue> Values;
        for (const std::string& Property : XfceProperties) {
            const std::string Style =
                Property.substr(0, Property.size() - std::string("last-image").size()) + "image-style";
            for (const std::string& P : { Property, Style })
                Values.push_back({ { "xfconf-query", "-c", "xfce4-desktop", "-p", P },
                    { "xfconf-query", "-c", "xfce4-desktop", "-p", P, "-s" } });
        }
        return Values;
    }
    default: return {};
    }
}

TPixelBuffer BitmapPixels(TBitmap* Bitmap)
{
    // One pass a row, into a buffer never filled first: at two 4K monitors
    // a white fill and a second pass cost as much as the rest of the start.
    const Integer Width = std::max<Integer>(Bitmap->Width(), 0), Height = std::max<Integer>(Bitmap->Height(), 0);
    TPixelWords Pixels;
    Pixels.reserve(size_t(Width) * size_t(Height));
    const bool Wide = Bitmap->PixelFormat() == pf32bit;
    for (Integer Y = 0; Y < Height; ++Y) {
        const Byte* From = Bitmap->ScanLine(Y);
        const size_t Row = Pixels.size();
        if (Wide) {
            // Appended as they are (a resize would clear them first).
            const auto* Source = reinterpret_cast<const Cardinal*>(From);
            Pixels.insert(Pixels.end(), Source, Source + Width);
            for (size_t X = Row; X < Pixels.size(); ++X)
                Pixels[X] |= 0xFF000000u;
            continue;
        }
        for (Integer X = 0; X < Width; ++X, From += 3)
            Pixels.push_back(Cardinal(From[0]) | Cardinal(From[1]) << 8 | Cardinal(From[2]) << 16 | 0xFF000000u);
    }
    return TPixelBuffer(Width, Height, std::move(Pixels));
}

void MakeBitmapOpaque(TBitmap* Bitmap)
{
    if (Bitmap->PixelFormat() != pf32bit)
        return;
    // By the widest vectors the processor has: the whole desktop passes
    // here before it shows, and a pixel at a time costs as much as
    // decoding a photo.
    for (Integer Y = 0; Y < Bitmap->Height(); ++Y)
        GdiRows::MakeOpaque32(Bitmap->ScanLine(Y), Bitmap->Width());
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

std::vector<std::string> TXFotoDeskWallpaper::XfceProperties()
{
    std::vector<std::string> Properties;
    std::string Listing;
    if (FKind == dkXfce && Run(XfceListCommand(), &Listing) == 0)
        Properties = XfceImageProperties(Listing);
    return Properties;
}

void TXFotoDeskWallpaper::KeepDesktopState()
{
    FKept = true;
    TPixelBuffer Root;
    if (Presenter().ReadDesktopPicture(Root))
        FRootPicture = std::move(Root);
    FRestoreCommands.clear();
    for (const TXDesktopValue& Value : WallpaperValues(FKind, XfceProperties())) {
        std::string Out;
        if (Run(Value.Query, &Out) != 0)
            continue;
        // The value as the tool prints it ("'text'" for gsettings), which
        // its setter takes back as it stands.
        const std::string Read = Trimmed(Out);
        if (Read.empty())
            continue;
        TXArgv Set = Value.Set;
        Set.push_back(Read);
        FRestoreCommands.push_back(std::move(Set));
    }
    if (FKind == dkXfce && !FRestoreCommands.empty())
        FRestoreCommands.push_back({ "xfdesktop", "--reload" });
}

bool TXFotoDeskWallpaper::SetWallpaper(TBitmap* Bitmap, const String& File,
    const std::vector<TXMonitorPicture>& Monitors)
{
    const bool Shown = ShowPicture(Bitmap);
    NameFiles(File, Monitors);
    return Shown;
}

bool TXFotoDeskWallpaper::ShowPicture(TBitmap* Bitmap)
{
    if (!FKept)
        KeepDesktopState();
    // (a) The root picture, whatever the desktop's setting does. A 32-bit
    // bitmap is made opaque where it lies and handed on as it is: at two
    // 4K monitors a copy costs as much as the rest of the start.
    if (Bitmap->PixelFormat() != pf32bit || Bitmap->Empty())
        return Presenter().SetDesktopPicture(BitmapPixels(Bitmap));
    MakeBitmapOpaque(Bitmap);
    return Presenter().SetDesktopPicture(
        TPixelRows(Bitmap->ScanLine(0), Bitmap->Width(), Bitmap->Height(), Bitmap->BytesPerScanline()));
}

void TXFotoDeskWallpaper::NameFiles(const String& File, const std::vector<TXMonitorPicture>& Monitors)
{
    if (!FKept)
        KeepDesktopState();
    // (b) The desktop's own setting; a failing command is counted and left.
    const std::string Path = StringToUTF8(File);
    for (const TXArgv& Command : WallpaperCommands(FKind, Path, Monitors, XfceProperties()))
        Run(Command, nullptr);
}

void TXFotoDeskWallpaper::RestoreDesktop()
{
    if (!FKept)
        return;
    for (const TXArgv& Command : FRestoreCommands)
        Run(Command, nullptr);
    if (FRootPicture && FRootPicture->Width() > 0)
        Presenter().SetDesktopPicture(*FRootPicture);
}

bool TXFotoDeskWallpaper::SetDesktopIconsVisible(bool Visible)
{
    if (!CanSwitchDesktopIcons(FKind))
        return false;
    if (!Visible) {
        std::string Answer;
        bool Shown = false;
        int Style = 0;
        if (Run(DesktopIconsQuery(FKind), &Answer) == 0 && ParseDesktopIconsAnswer(FKind, Answer, Shown, Style) &&
            Shown && Style > 0)
            FIconStyle = Style;
    }
    return Run(DesktopIconsCommand(FKind, Visible, FIconStyle), nullptr) == 0;
}
