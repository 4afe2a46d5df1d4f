// Draws the demo pack of the wallpaper calendar: twelve landscapes, one a
// month, at 3840 x 2160 (sky, sun or moon, layered hills, a lake, trees),
// each with a 256 x 144 thumbnail and calendar colours taken from its
// palette, and writes them with the pack writer as an fpFoto pack. The
// pictures are this project's own, made from a fixed seed, so every build
// makes the same pack. Drawing is plain cairo paths and gradients, which
// keeps a picture well under a second.
//
// Usage: DemoPack <output .wfp>
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Units.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/JpegImage.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Full-size picture in pixels. Paint derives its canvas height from this ratio, H = 2160 / 3840 =
// 0.5625, so drawing coordinates run 0..1 across and 0..0.5625 down.
constexpr int Width = 3840;
constexpr int Height = 2160;
// The thumbnail keeps the 16:9 ratio, so the same Paint, scaled by the width, fills it exactly:
// 256 × 0.5625 = 144.
constexpr int ThumbWidth = 256;
constexpr int ThumbHeight = 144;

// A colour as three channels from 0 to 1, the range that cairo's source calls take.
struct TRgb {
    double R, G, B;
};

TRgb Hex(unsigned C)
{
    return { ((C >> 16) & 255) / 255.0, ((C >> 8) & 255) / 255.0, (C & 255) / 255.0 };
}

// Linear blend: T = 0 gives A, T = 1 gives B, and T = 0.5 gives the midpoint of each channel.
TRgb Mix(TRgb A, TRgb B, double T)
{
    return { A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T };
}

// Packs the channels with red in the low byte and blue in the third, the reverse of Hex's order.
// Each channel is clamped to 0..1 and then rounded, so 0.5 gives lround(127.5) = 128.
TColor ToColor(TRgb C)
{
    auto Byte8 = [](double V) { return unsigned(std::lround(std::clamp(V, 0.0, 1.0) * 255)); };
    return TColor(Byte8(C.R) | Byte8(C.G) << 8 | Byte8(C.B) << 16);
}

struct TScene {
    const char* Name;
    const char* Title;
    unsigned SkyTop, SkyBottom, Sun, Far, Near;
    bool Night;
    bool Snow;
    bool Lake;
    int Trees;
};

// One scene a month.
const TScene Scenes[] = {
    { "January", "Snowfield at dawn", 0x2B3A67, 0xE8B4A0, 0xFFE9C7, 0x8A93B8, 0xF2F4FA, false, true, false, 14 },
    { "February", "Frozen lake", 0x5C7AA8, 0xD9E6F2, 0xFFFFFF, 0x7D8FB0, 0xE6EDF5, false, true, true, 8 },
    { "March", "Thaw in the valley", 0x6E9BC9, 0xCFE3EA, 0xFFF6D5, 0x6F8A76, 0x7A8F4E, false, false, true, 10 },
    { "April", "Rain clearing", 0x7A8DA3, 0xD6DDE2, 0xF4F1E0, 0x708C84, 0x5E8C3E, false, false, false, 18 },
    { "May", "Meadow hills", 0x3F8FD6, 0xBFE4F5, 0xFFF4C2, 0x5C9A78, 0x4E9A2F, false, false, false, 22 },
    { "June", "Long evening", 0x3A5BA0, 0xF7C59F, 0xFFD27A, 0x6D6A8E, 0x3F6B3A, false, false, true, 12 },
    { "July", "High summer", 0x1E78D0, 0xA8DCF2, 0xFFFBE0, 0x5F8FA0, 0x6E9A32, false, false, true, 16 },
    { "August", "Dry ridge", 0x3B86C4, 0xF1DDB0, 0xFFF1C4, 0xA08A6C, 0xB08A3E, false, false, false, 6 },
    { "September", "Harvest light", 0x4A76B0, 0xF5D08A, 0xFFE08A, 0x8C7A6A, 0x9C7A2E, false, false, true, 12 },
    { "October", "Red woods", 0x54608F, 0xF0A872, 0xFFC06A, 0x7A5A62, 0x8C3A1E, false, false, false, 26 },
    { "November", "Fog over the lake", 0x6C7480, 0xC9CCCF, 0xE9E6DE, 0x8A9096, 0x4F5A52, false, false, true, 10 },
    { "December", "Winter night", 0x0B1430, 0x2E3F73, 0xF1F3FF, 0x2A3358, 0xCDD6EE, true, true, false, 14 },
};

// Sets a flat source for the next fill. An Alpha below 1 lets the layers drawn earlier show
// through.
void Fill(cairo_t* Cr, TRgb C, double Alpha = 1)
{
    cairo_set_source_rgba(Cr, C.R, C.G, C.B, Alpha);
}

// A hill line across the picture from a fixed seed: a few sine waves.
void Ridge(cairo_t* Cr, std::mt19937& Random, double Base, double Height)
{
    // Each of the three waves takes its own phase and frequency from Random. Later waves run
    // faster and lower, with Amp = Height/1.3, Height/2.3 and Height/3.3, so the line rises at
    // most about 1.5 × Height above Base.
    std::uniform_real_distribution<double> U(0, 1);
    double Phase[3], Freq[3], Amp[3];
    for (int I = 0; I < 3; ++I) {
        // Every call draws six numbers from the shared generator, so the order of calls in Paint
        // fixes every later random value for a given seed.
        Phase[I] = U(Random) * 6.28;
        Freq[I] = (1.5 + U(Random) * 2.5) * (I + 1);
        Amp[I] = Height / (I + 1.3);
    }
    // Starts at y = 1, below the 0.5625-high canvas, so the closed path runs past the bottom edge
    // and the fill covers everything under the line.
    cairo_move_to(Cr, 0, 1);
    // 97 points from X = 0 to X = 1 in steps of 1/96, joined by straight segments.
    for (int Step = 0; Step <= 96; ++Step) {
        const double X = Step / 96.0;
        double Y = Base;
        for (int I = 0; I < 3; ++I)
            Y -= Amp[I] * (0.5 + 0.5 * std::sin(X * Freq[I] + Phase[I]));
        cairo_line_to(Cr, X, Y);
    }
    cairo_line_to(Cr, 1, 1);
    cairo_close_path(Cr);
}

// The scene on a unit-wide canvas Aspect high (cairo scaled by the width).
void Paint(cairo_t* Cr, const TScene& S, unsigned Seed)
{
    // Seeded for each picture, so the same Seed draws the same picture at any size; DrawJpeg
    // relies on this to make the thumbnail match the full picture.
    std::mt19937 Random(Seed);
    std::uniform_real_distribution<double> U(0, 1);
    const double H = double(Height) / Width;
    const TRgb Top = Hex(S.SkyTop), Bottom = Hex(S.SkyBottom), Sun = Hex(S.Sun);
    const TRgb Far = Hex(S.Far), Near = Hex(S.Near);

    // The sky reaches SkyBottom at three quarters of the height, and cairo's default pad extend
    // keeps that colour below.
    cairo_pattern_t* Sky = cairo_pattern_create_linear(0, 0, 0, H * 0.75);
    cairo_pattern_add_color_stop_rgb(Sky, 0, Top.R, Top.G, Top.B);
    cairo_pattern_add_color_stop_rgb(Sky, 1, Bottom.R, Bottom.G, Bottom.B);
    cairo_set_source(Cr, Sky);
    cairo_paint(Cr);
    cairo_pattern_destroy(Sky);

    // 220 stars in the top 55% of the sky, with radii from 0.0006 to 0.0018 of the width, about 2
    // to 7 pixels at 3840.
    if (S.Night)
        for (int I = 0; I < 220; ++I) {
            cairo_arc(Cr, U(Random), U(Random) * H * 0.55, 0.0006 + U(Random) * 0.0012, 0, 2 * M_PI);
            cairo_set_source_rgba(Cr, 1, 1, 1, 0.4 + U(Random) * 0.6);
            cairo_fill(Cr);
        }

    // The sun's centre lies in the middle 60% across and between 22% and 40% of the height.
    const double SunX = 0.2 + U(Random) * 0.6, SunY = H * (0.22 + U(Random) * 0.18);
    // The glow fades from the sun colour at radius 0.01 to clear at radius 0.22 and is painted
    // over the whole canvas. At night it is half as strong and the disc is smaller.
    cairo_pattern_t* Glow = cairo_pattern_create_radial(SunX, SunY, 0.01, SunX, SunY, 0.22);
    cairo_pattern_add_color_stop_rgba(Glow, 0, Sun.R, Sun.G, Sun.B, S.Night ? 0.35 : 0.7);
    cairo_pattern_add_color_stop_rgba(Glow, 1, Sun.R, Sun.G, Sun.B, 0);
    cairo_set_source(Cr, Glow);
    cairo_paint(Cr);
    cairo_pattern_destroy(Glow);
    cairo_arc(Cr, SunX, SunY, S.Night ? 0.022 : 0.035, 0, 2 * M_PI);
    Fill(Cr, Sun);
    cairo_fill(Cr);

    // Hills from far to near: each nearer one darker and less hazy.
    const int Layers = 4;
    for (int L = 0; L < Layers; ++L) {
        // T runs 0, 1/3, 2/3, 1 from back to front. The base drops from 0.52H to 0.65H and the
        // wave height shrinks from 0.16H to 0.10H.
        const double T = double(L) / (Layers - 1);
        const double Base = H * (0.52 + 0.13 * T);
        Ridge(Cr, Random, Base, H * (0.16 - 0.06 * T));
        // The back layer is Far pulled 45% towards SkyBottom as haze. That pull falls to nothing
        // at the front, and T blends the result to Near, so layer 3 is exactly Near.
        Fill(Cr, Mix(Mix(Far, Bottom, 0.45 * (1 - T)), Near, T));
        cairo_fill(Cr);
        // On the two back layers, a further ridge 0.02H higher whitens at 25% opacity everything
        // beneath it; the nearer layers drawn afterwards cover its lower part.
        if (S.Snow && L < 2) {
            Ridge(Cr, Random, Base - H * 0.02, H * 0.1);
            cairo_set_source_rgba(Cr, 1, 1, 1, 0.25);
            cairo_fill(Cr);
        }
    }

    // The water fills the bottom fifth, from 0.8H down, over the hills already drawn. It shades
    // from the sky's bottom colour to a blend of sky top and far hill.
    if (S.Lake) {
        const double Y = H * 0.8;
        cairo_pattern_t* Water = cairo_pattern_create_linear(0, Y, 0, H);
        const TRgb Deep = Mix(Top, Far, 0.4);
        cairo_pattern_add_color_stop_rgb(Water, 0, Bottom.R, Bottom.G, Bottom.B);
        cairo_pattern_add_color_stop_rgb(Water, 1, Deep.R, Deep.G, Deep.B);
        cairo_rectangle(Cr, 0, Y, 1, H - Y);
        cairo_set_source(Cr, Water);
        cairo_fill(Cr);
        cairo_pattern_destroy(Water);
        // 40 streaks in the sun colour, each 0.0015 high (about 6 pixels) and 0.02 to 0.10 wide.
        for (int I = 0; I < 40; ++I) {
            const double Ly = Y + (H - Y) * U(Random);
            const double Lx = U(Random);
            cairo_rectangle(Cr, Lx, Ly, 0.02 + U(Random) * 0.08, 0.0015);
            Fill(Cr, Sun, 0.25);
            cairo_fill(Cr);
        }
    }

    // Trees on the nearest hill, smaller towards the back.
    const TRgb Tree = Mix(Near, Hex(0x10180F), S.Snow ? 0.75 : 0.6);
    // Each tree is a triangle 2.2 × Size high on a base of 1.2 × Size. Its foot lies up to 0.1H
    // above 0.78H when there is a lake and above 0.9H otherwise.
    for (int I = 0; I < S.Trees; ++I) {
        const double X = U(Random);
        const double Size = 0.02 + U(Random) * 0.035;
        const double Y = H * (S.Lake ? 0.78 : 0.9) - U(Random) * H * 0.1;
        cairo_move_to(Cr, X, Y - Size * 2.2);
        cairo_line_to(Cr, X + Size * 0.6, Y);
        cairo_line_to(Cr, X - Size * 0.6, Y);
        cairo_close_path(Cr);
        Fill(Cr, Tree);
        cairo_fill(Cr);
        if (S.Snow) {
            cairo_move_to(Cr, X, Y - Size * 2.2);
            cairo_line_to(Cr, X + Size * 0.25, Y - Size * 1.3);
            cairo_line_to(Cr, X - Size * 0.25, Y - Size * 1.3);
            cairo_close_path(Cr);
            cairo_set_source_rgba(Cr, 1, 1, 1, 0.85);
            cairo_fill(Cr);
        }
    }
}

// The scene drawn at W x H as a JPEG of quality Quality.
bool DrawJpeg(const TScene& Scene, unsigned Seed, int W, int H, int Quality, TStream* Out)
{
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* Cr = cairo_create(Surface);
    // Both axes are scaled by W, so one unit spans the width and a height in Width:Height
    // proportion holds exactly 0.5625 units.
    cairo_scale(Cr, W, W);
    Paint(Cr, Scene, Seed);
    cairo_destroy(Cr);
    // Flushed before the pixel memory is read directly.
    cairo_surface_flush(Surface);
    // A failed surface skips encoding and returns false, which the caller reports.
    bool Ok = cairo_surface_status(Surface) == CAIRO_STATUS_SUCCESS;
    if (Ok) {
        // Cairo's RGB24 rows are B, G, R, unused on this byte order: the
        // bitmap's 32-bit rows.
        TOwnedPtr<TBitmap> Bitmap(New<TBitmap>());
        Bitmap->SetSizeForOverwrite(pf32bit, W, H);
        const int Stride = cairo_image_surface_get_stride(Surface);
        const unsigned char* Data = cairo_image_surface_get_data(Surface);
        for (int Y = 0; Y < H; ++Y) {
            Byte* Row = Bitmap->ScanLine(Y);
            // Rows are addressed by Stride, which may exceed the W × 4 bytes copied.
            std::memcpy(Row, Data + size_t(Y) * size_t(Stride), size_t(W) * 4);
            // The fourth byte, unused by RGB24, is set to 255, so no pixel keeps a zero there.
            for (int X = 0; X < W; ++X)
                Row[X * 4 + 3] = 255;
        }
        TOwnedPtr<TJPEGImage> Jpeg(New<TJPEGImage>());
        Jpeg->SetCompressionQuality(Quality);
        Jpeg->Assign(Bitmap.get());
        Jpeg->SaveToStream(Out);
    }
    // The surface is destroyed on both paths.
    cairo_surface_destroy(Surface);
    return Ok;
}

// Calendar colours readable on the scene: light text on its sky.
void SetColors(TXCalendarColors* Colors, const TScene& S)
{
    // Backgrounds are the sky-top colour darkened 35 to 50% towards black, or towards 0x400000 for
    // holidays. Text is white, or tinted with the sun colour.
    const TRgb Top = Hex(S.SkyTop), Sun = Hex(S.Sun);
    Colors->SetColorByIndex(cciBg, ToColor(Mix(Top, Hex(0x000000), 0.35)));
    Colors->SetColorByIndex(cciSaturdayBg, ToColor(Mix(Top, Hex(0x000000), 0.45)));
    Colors->SetColorByIndex(cciSundayBg, ToColor(Mix(Top, Hex(0x000000), 0.5)));
    Colors->SetColorByIndex(cciHolidayBg, ToColor(Mix(Top, Hex(0x400000), 0.5)));
    Colors->SetColorByIndex(cciDay, ToColor(Hex(0xFFFFFF)));
    Colors->SetColorByIndex(cciSaturday, ToColor(Mix(Hex(0xFFFFFF), Sun, 0.4)));
    Colors->SetColorByIndex(cciSunday, ToColor(Mix(Hex(0xFF8A7A), Sun, 0.2)));
    Colors->SetColorByIndex(cciHoliday, ToColor(Hex(0xFF8A7A)));
    Colors->SetColorByIndex(cciToday, ToColor(Sun));
    Colors->SetColorByIndex(cciDayShadow, ToColor(Hex(0x000000)));
    Colors->SetColorByIndex(cciGrid, ToColor(Mix(Top, Hex(0xFFFFFF), 0.5)));
}

bool AddPicture(TXFotoPack* Pack, const TScene& Scene, unsigned Seed)
{
    // The item and its header name are added together, before any drawing, so a failed picture
    // still leaves its item in the pack.
    TXFotoItem* Foto = Pack->Fotos()->Add();
    Foto->SetName(S(Scene.Name));
    Pack->Header()->FotoNames()->Add(S(Scene.Name));
    TOwnedPtr<TMemoryStream> Big(MakeOwned<TMemoryStream>());
    TOwnedPtr<TMemoryStream> Small(MakeOwned<TMemoryStream>());
    // Both images come from the same seed, at quality 88 for the full picture and 85 for the
    // thumbnail.
    if (!DrawJpeg(Scene, Seed, Width, Height, 88, Big.get()) ||
        !DrawJpeg(Scene, Seed, ThumbWidth, ThumbHeight, 85, Small.get()))
        return false;
    if (!Foto->ImageData()->LoadFromStream(u"TJPEGImage", Big.get()) ||
        !Foto->Thn()->LoadFromStream(u"TJPEGImage", Small.get()))
        return false;
    Foto->CreateDisplay();
    SetColors(Foto->Display()->Colors(), Scene);
    Foto->Display()->SetImageCopyright(true);
    Foto->Display()->Copyright()->SetText(9, S(std::string(Scene.Title) + " \xC2\xB7 demo picture"));
    Foto->SetUseInfo(true);
    Foto->CreateInfo();
    Foto->Info()->ImageName()->SetText(9, S(Scene.Title));
    Foto->Info()->Author()->SetText(9, u"Quorvale demo");
    Foto->Info()->License()->SetText(9, u"Free to use with this program.");
    return true;
}

} // namespace

int main(int Argc, char** Argv)
{
    // Exit code 2 means wrong usage, 1 a picture or file that failed, and 0 success.
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s <output .wfp>\n", Argv[0]);
        return 2;
    }
    // Units are initialized before any object is made; the inner block frees Pack before
    // FinalizeUnits runs.
    InitializeUnits();
    int Code = 0;
    {
        TOwnedPtr<TXFotoPack> Pack(New<TXFotoPack>(static_cast<TComponent*>(nullptr)));
        TXFotoPackHeader* H = Pack->Header();
        H->SetFotoPackType(fpFoto);
        H->SetID(u"demo");
        H->SetPublisher(u"Quorvale");
        H->Title()->SetText(9, u"Twelve landscapes");
        H->Description()->SetText(9, u"A picture for every month, drawn for the wallpaper calendar.");
        H->SetPackDate(EncodeDate(2026, 1, 1));
        Pack->Display()->SetSponsor(fpsNone);
        H->SetUseAdv(fpaNone);
        // Each scene takes the next seed, so the pictures differ from one another while the whole
        // pack repeats from build to build.
        unsigned Seed = 20260101;
        for (const TScene& Scene : Scenes)
            if (!AddPicture(Pack.get(), Scene, Seed++)) {
                std::fprintf(stderr, "DemoPack: %s not drawn\n", Scene.Name);
                Code = 1;
            }
        H->SetFotoCount(Pack->Fotos()->Count());
        // The pack's thumbnail is January's. Items(0) exists because every scene adds its item
        // before drawing.
        H->Thn()->Assign(Pack->Fotos()->Items(0)->Thn());
        // The pack is saved only when every picture was drawn. GetXErrorCode gives the writer's
        // reason for a failed save.
        if (Code == 0 && !SaveFotoPackFile(S(Argv[1]), Pack.get())) {
            std::fprintf(stderr, "DemoPack: %s not written (%d)\n", Argv[1], int(GetXErrorCode()));
            Code = 1;
        }
    }
    FinalizeUnits();
    return Code;
}
