// Writes the program's built-in default ads: a few ads of our own for each
// billboard, their pictures drawn here with cairo, stored by our own ads
// filer with the built-in flag (identity 900, 6001, 601, flags 2, "Ads"),
// as the bytes of a C++ include file for the default ads library. The
// build runs this once.
//
// Usage: DefaultAds <output .inc> [<output .adv>]
#include "online/XAdv.Files.h"
#include "framework/forms/XSpark.Maps.h"
#include "framework/graphics/XSpark.Skin.Data.h"
#include "framework/graphics/pictures/CairoPaths.h"
#include "framework/graphics/pictures/CairoPng.h"
#include "platform/rtl/Units.h"
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Links of our own ads: the content hosts, which never resolve.
const char16_t* const AdsHome = u"http://a.content.lumeno.invalid/ads/";

using CairoPng::Rgb;

using CairoPaths::RoundedRect;

// A line of text at most MaxWidth wide: a longer one is set smaller.
void Text(cairo_t* Cr, const char* Line, double X, double Y, double Size, unsigned Color, bool Bold,
    double MaxWidth = 1e9)
{
    // The face is set first because the extents are measured with it. An advance wider than
    // MaxWidth scales the size by MaxWidth over that advance: for example, size 16.9 with an
    // advance of 200 and MaxWidth 169.8 becomes about 14.3.
    cairo_select_font_face(Cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
        Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Cr, Size);
    cairo_text_extents_t Extents;
    cairo_text_extents(Cr, Line, &Extents);
    if (Extents.x_advance > MaxWidth)
        cairo_set_font_size(Cr, Size * MaxWidth / Extents.x_advance);
    Rgb(Cr, Color);
    cairo_move_to(Cr, X, Y);
    cairo_show_text(Cr, Line);
}

// Top and Bottom are the gradient's 0xRRGGBB end colors and Ink is the text color; Bottom also
// colors the hill and the button labels.
struct TLook {
    unsigned Top, Bottom, Ink;
};

// A banner: a gradient card, a sun-and-hills mark at the left, a title
// and a line below it; Buttons draws the labels of a map's areas.
Bytes Banner(int W, int H, const TLook& Look, const char* Title, const char* Line,
    const std::vector<const char*>& Buttons = {})
{
    // The vertical gradient painted next covers the whole card. The surface and context are
    // destroyed here, and only the PNG bytes leave this function.
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* Cr = cairo_create(Surface);
    cairo_pattern_t* Fill = cairo_pattern_create_linear(0, 0, 0, H);
    // Bits 16-23, 8-15 and 0-7 become red, green and blue from 0 to 1; for example, a byte of 255
    // gives 1.0.
    cairo_pattern_add_color_stop_rgb(Fill, 0, ((Look.Top >> 16) & 255) / 255.0, ((Look.Top >> 8) & 255) / 255.0,
        (Look.Top & 255) / 255.0);
    cairo_pattern_add_color_stop_rgb(Fill, 1, ((Look.Bottom >> 16) & 255) / 255.0, ((Look.Bottom >> 8) & 255) / 255.0,
        (Look.Bottom & 255) / 255.0);
    cairo_set_source(Cr, Fill);
    cairo_paint(Cr);
    cairo_pattern_destroy(Fill);
    // The mark: a sun over two hills.
    const double M = H * 0.8, MX = H * 0.1, MY = H * 0.1;
    RoundedRect(Cr, MX, MY, M, M, M * 0.18);
    Rgb(Cr, 0xFFFFFF, 0.85);
    cairo_fill(Cr);
    cairo_arc(Cr, MX + M * 0.62, MY + M * 0.36, M * 0.16, 0, 2 * M_PI);
    Rgb(Cr, 0xF2B233);
    cairo_fill(Cr);
    // The hill rises from the mark's lower left, curves down to its lower right and is closed
    // straight along the bottom, then filled with Look.Bottom.
    cairo_move_to(Cr, MX + M * 0.08, MY + M * 0.86);
    cairo_curve_to(Cr, MX + M * 0.3, MY + M * 0.5, MX + M * 0.5, MY + M * 0.55, MX + M * 0.92, MY + M * 0.86);
    cairo_close_path(Cr);
    Rgb(Cr, Look.Bottom);
    cairo_fill(Cr);
    // Buttons along the right edge, one above the other; the text keeps
    // clear of them.
    const double BW = W * 0.28, BH = H * 0.3;
    // The text starts right of the mark plus both margins: for H = 100, TX = 20 + 80 = 100.
    const double TX = MX * 2 + M;
    // For 320 x 100 with buttons: 320 - 89.6 - 8 - 100 - 8 = 114.4; without buttons the width is
    // 212. For 240 x 65 without buttons it is 169.8.
    const double TextWidth = (Buttons.empty() ? W : W - BW - H * 0.08) - TX - H * 0.08;
    Text(Cr, Title, TX, H * 0.42, H * 0.26, Look.Ink, true, TextWidth);
    Text(Cr, Line, TX, H * 0.72, H * 0.17, Look.Ink, false, TextWidth);
    for (size_t I = 0; I < Buttons.size(); ++I) {
        // For H = 100, each button is 30 high with 10 between: the first spans 10 to 40 and the
        // second 50 to 80.
        const double BX = W - BW - H * 0.08, BY = H * 0.1 + I * (BH + H * 0.1);
        RoundedRect(Cr, BX, BY, BW, BH, BH * 0.3);
        Rgb(Cr, 0xFFFFFF, 0.9);
        cairo_fill(Cr);
        // The label starts at BH * 0.35 inside the button and may use the button width less twice
        // that.
        Text(Cr, Buttons[I], BX + BH * 0.35, BY + BH * 0.68, BH * 0.5, Look.Bottom, true, BW - BH * 0.7);
    }
    cairo_destroy(Cr);
    // The PNG is encoded before the surface is destroyed, because it is read from the surface.
    Bytes Png = CairoPng::Png(Surface);
    cairo_surface_destroy(Surface);
    return Png;
}

String S(const char* Text)
{
    return UTF8ToString(Text);
}

// The position goes back to 0 so that the loader reads from the start rather than from the end
// left by Write.
TOwnedPtr<TMemoryStream> StreamOf(const Bytes& Data)
{
    TOwnedPtr<TMemoryStream> Stream(MakeOwned<TMemoryStream>());
    Stream->Write(Data.data(), Integer(Data.size()));
    Stream->SetPosition(0);
    return Stream;
}

// The ad is appended before anything can fail, so a failed load still leaves it in the billboard.
// BuildAds then reports failure and main saves nothing.
TXAdItem* NewAd(TXBillboardItem* Billboard, const char* Name, Cardinal Seconds)
{
    TXAdItem* Ad = Billboard->Ads()->Add();
    Ad->SetName(S(Name));
    Ad->SetCategory(adcDefault);
    Ad->SetShowSeconds(Seconds);
    return Ad;
}

// An ad of one picture that opens Link.
bool AddSimpleAd(TXBillboardItem* Billboard, const char* Name, const Bytes& Png, const char* Link, Cardinal Seconds)
{
    TXAdItem* Ad = NewAd(Billboard, Name, Seconds);
    TXAdPart* Part = Ad->Part();
    Part->SetName(u"Banner");
    Part->SetFormat(1);
    Part->CreateContent();
    auto* Map = DynamicCast<TXSimpleMapObject>(Part->Content());
    TOwnedPtr<TMemoryStream> Stream(StreamOf(Png));
    // Returns false when the part's content is not a TXSimpleMapObject or the PNG does not load.
    if (!Map || !Map->LoadFromStream(u"TPngImage", Stream.get()))
        return false;
    Map->Hit()->SetHit(xhtWeb);
    // The whole picture opens AdsHome followed by Link and uses the ad's name as its hint.
    Map->Hit()->SetArgs(String(AdsHome) + S(Link));
    Map->Hit()->SetHint(S(Name));
    return true;
}

// An ad of an image map whose areas (one per button) open Links.
bool AddMapAd(TXBillboardItem* Billboard, const char* Name, const Bytes& Png, int W, int H,
    const std::vector<const char*>& Links, Cardinal Seconds)
{
    TXAdItem* Ad = NewAd(Billboard, Name, Seconds);
    TXAdPart* Part = Ad->Parts()->Add();
    Part->SetName(u"Map");
    Part->SetFormat(2);
    Part->CreateContent();
    auto* Map = DynamicCast<TXMapObject>(Part->Content());
    if (!Map)
        return false;
    // The map frame draws the "off" picture of its images suffix, and its
    // first area is the background, which takes the clicks between the
    // buttons.
    Map->SetImagesSuffix(u"ad");
    TXImageItem* Picture = Map->Images()->Add();
    // The name is the off-state prefix plus the suffix set above, so the map frame finds this
    // picture.
    Picture->SetName(StateImagePrefix(cstOff) + u"ad");
    TOwnedPtr<TMemoryStream> Stream(StreamOf(Png));
    if (!Picture->ImageData()->LoadFromStream(u"TPngImage", Stream.get()))
        return false;
    Map->SetWidth(W);
    Map->SetHeight(H);
    // The background area is added first and covers the whole map, and the button areas follow it.
    TXHitAreaItem* Background = Map->Areas()->Add();
    Background->SetRect(Rect(0, 0, W, H));
    Background->SetHit(xhtClient);
    // The buttons as Banner places them.
    const int BW = int(W * 0.28), BH = int(H * 0.3);
    for (size_t I = 0; I < Links.size(); ++I) {
        const int BX = W - BW - int(H * 0.08), BY = int(H * 0.1 + I * (BH + H * 0.1));
        auto* Area = Map->Areas()->Add();
        Area->SetRect(Rect(BX, BY, BX + BW, BY + BH));
        Area->SetHit(xhtWeb);
        Area->SetArgs(String(AdsHome) + S(Links[I]));
        Area->SetCursor(crHandPoint);
    }
    return true;
}

bool BuildAds(TXAdvData* Data)
{
    const TLook Looks[] = {
        { 0x3A7BD5, 0x1D4E89, 0xFFFFFF },
        { 0x56AB2F, 0x2F6B1A, 0xFFFFFF },
        { 0xF7971E, 0xB8560B, 0xFFFFFF },
        { 0x8E54E9, 0x4A2C8A, 0xFFFFFF },
        { 0x11998E, 0x0B5E57, 0xFFFFFF },
    };
    const int W = 240, H = 65;
    bool Ok = true;
    // Makes five Desktop billboards with two ads each. The second ad shifts the look by two, so
    // for I = 3 it takes Looks[0].
    for (int I = 0; I <= 4; ++I) {
        TXBillboardItem* Desk = Data->AddBillboard(u"Desktop" + IntToStr(I), true);
        const std::string N = std::to_string(I);
        // The &= keeps building after a failure, so every ad is tried, and a single failure makes
        // the result false.
        Ok &= AddSimpleAd(Desk, ("Calendar designs " + N).c_str(),
            Banner(W, H, Looks[I], "Calendar designs", "New pages for every month"), ("designs-" + N).c_str(), 0);
        Ok &= AddSimpleAd(Desk, ("Picture packs " + N).c_str(),
            Banner(W, H, Looks[(I + 2) % 5], "Picture packs", "Landscapes, cities, animals"), ("packs-" + N).c_str(),
            30);
    }
    const int FW = 320, FH = 100;
    TXBillboardItem* Float = Data->AddBillboard(u"Float", true);
    Ok &= AddMapAd(Float, "Welcome",
        Banner(FW, FH, Looks[0], "Welcome to Lumeno", "Your wallpaper calendar", { "Tour", "Help" }), FW, FH,
        { "tour", "help" }, 20);
    Ok &=
        AddSimpleAd(Float, "Editions", Banner(FW, FH, Looks[3], "Editions", "A new pack every month"), "editions", 15);
    Ok &= AddMapAd(Float, "Printing",
        Banner(FW, FH, Looks[1], "Print your year", "Calendars on paper", { "Templates", "Shop" }), FW, FH,
        { "print", "shop" }, 0);
    TXBillboardItem* Updated = Data->AddBillboard(u"UpdatedFloat", true);
    Ok &= AddMapAd(Updated, "Updated", Banner(FW, FH, Looks[4], "Lumeno was updated", "See what is new", { "News" }),
        FW, FH, { "news" }, 0);
    TXBillboardItem* Info = Data->AddBillboard(u"InfoFloat", true);
    Ok &= AddSimpleAd(Info, "Credits", Banner(FW, FH, Looks[2], "About this picture", "Pictures by our partners"),
        "credits", 0);
    // Indexes 0 to 4 get 240 x 65 and the rest get 320 x 100; this matches the five Desktop
    // billboards only while billboards keep the order in which they were added.
    for (Integer B = 0; B < Data->Billboards()->Count(); ++B)
        Data->Billboards()->Items(B)->AdsData()->SetWidth(B <= 4 ? W : FW);
    for (Integer B = 0; B < Data->Billboards()->Count(); ++B)
        Data->Billboards()->Items(B)->AdsData()->SetHeight(B <= 4 ? H : FH);
    return Ok;
}

bool WriteInclude(const char* Path, const Bytes& Data)
{
    std::ofstream Out(Path, std::ios::binary);
    Out << "// Generated by DefaultAds: the built-in ads file.\n";
    Out << "static const unsigned char DefaultAdsBytes[] = {";
    for (size_t I = 0; I < Data.size(); ++I)
        Out << (I % 16 ? " " : "\n    ") << unsigned(Data[I]) << ",";
    Out << "\n};\n";
    // The stream turns false when the file could not be opened or written.
    return bool(Out);
}

} // namespace

int main(int Argc, char** Argv)
{
    // Exits with 2 for a wrong argument count, 1 for any build or write failure and 0 otherwise.
    if (Argc < 2 || Argc > 3) {
        std::fprintf(stderr, "usage: %s <output .inc> [<output .adv>]\n", Argv[0]);
        return 2;
    }
    InitializeUnits();
    int Code = 0;
    {
        TOwnedPtr<TXAdvData> Data(New<TXAdvData>());
        // The identity and flags are set before the save below.
        SetVarAdvFilerIdentity(6001, 601);
        SetVarAdvFilerFlags(AdvFlagBuiltIn);
        TOwnedPtr<TMemoryStream> File(MakeOwned<TMemoryStream>());
        if (!BuildAds(Data.get())) {
            std::fprintf(stderr, "DefaultAds: a picture did not load\n");
            Code = 1;
        } else if (!SaveAdvDataToStream(File.get(), TXVarAdvFiler::StaticClass(), Data.get())) {
            std::fprintf(stderr, "DefaultAds: not written (%d)\n", int(GetXErrorCode()));
            Code = 1;
        } else {
            const auto* Start = static_cast<const unsigned char*>(File->Memory());
            // The stream's bytes are copied once and go unchanged to both outputs.
            const Bytes Output(Start, Start + File->Size());
            if (!WriteInclude(Argv[1], Output))
                Code = 1;
            // The optional file is written even when the include failed, and Code stays 1 once any
            // write has failed.
            if (Argc == 3) {
                std::ofstream Adv(Argv[2], std::ios::binary);
                Adv.write(reinterpret_cast<const char*>(Output.data()), std::streamsize(Output.size()));
                Code = Adv ? Code : 1;
            }
        }
    }
    FinalizeUnits();
    return Code;
}
