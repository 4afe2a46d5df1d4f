// Draws the recovery program's skin pictures with cairo and writes them as
// a C++ include file of named PNG byte arrays: the start picture, the
// smiley, the arrow, the header band (tile and right edge), the kind
// pictures (photo, video, audio; large and small), the sort arrows, the
// "Finish" picture, the share bar's buttons and one badge per extension
// named on the command line, at 22 x 16 and at twice 72 x 72 (so that 144
// dots per inch stay sharp).
// The pictures are this project's own; the build runs this once.
//
// Usage: RecoveryPictures <output .inc> .jpg .arw ...
#include "framework/graphics/pictures/CairoPaths.h"
#include "framework/graphics/pictures/CairoPng.h"
#include <cairo.h>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using CairoPng::Bytes;
using CairoPng::Painter;
using CairoPng::Render;
using CairoPng::Rgb;

void Stop(cairo_pattern_t* P, double At, unsigned Color, double Alpha = 1)
{
    cairo_pattern_add_color_stop_rgba(P, At, ((Color >> 16) & 255) / 255.0, ((Color >> 8) & 255) / 255.0,
        (Color & 255) / 255.0, Alpha);
}

void Vertical(cairo_t* Cr, double Y0, double Y1, unsigned Top, unsigned Bottom)
{
    cairo_pattern_t* P = cairo_pattern_create_linear(0, Y0, 0, Y1);
    Stop(P, 0, Top);
    Stop(P, 1, Bottom);
    cairo_set_source(Cr, P);
    cairo_pattern_destroy(P);
}

void Dot(cairo_t* Cr, double X, double Y, double R)
{
    cairo_arc(Cr, X, Y, R, 0, 2 * M_PI);
    cairo_fill(Cr);
}

// A landscape photo in (X, Y, W, H): sky, sun, two hills, white border.
void Photo(cairo_t* Cr, double X, double Y, double W, double H, unsigned Sky = 0x4A90E2)
{
    const double B = std::max(1.0, W * 0.06);
    CairoPaths::RoundedRect(Cr, X, Y, W, H, B);
    Rgb(Cr, 0xFFFFFF);
    cairo_fill_preserve(Cr);
    Rgb(Cr, 0x000000, 0.35);
    cairo_set_line_width(Cr, std::max(0.8, W * 0.012));
    cairo_stroke(Cr);
    cairo_save(Cr);
    cairo_rectangle(Cr, X + B, Y + B, W - 2 * B, H - 2 * B);
    cairo_clip(Cr);
    Vertical(Cr, Y, Y + H, Sky, 0xBFE3FF);
    cairo_paint(Cr);
    Rgb(Cr, 0xFFD23C);
    Dot(Cr, X + W * 0.72, Y + H * 0.32, H * 0.12);
    Rgb(Cr, 0x3FA34D);
    cairo_move_to(Cr, X, Y + H * 0.8);
    cairo_curve_to(Cr, X + W * 0.25, Y + H * 0.45, X + W * 0.45, Y + H * 0.55, X + W * 0.62, Y + H * 0.78);
    cairo_line_to(Cr, X, Y + H);
    cairo_fill(Cr);
    Rgb(Cr, 0x2B7A38);
    cairo_move_to(Cr, X + W * 0.3, Y + H);
    cairo_curve_to(Cr, X + W * 0.55, Y + H * 0.55, X + W * 0.8, Y + H * 0.6, X + W, Y + H * 0.7);
    cairo_line_to(Cr, X + W, Y + H);
    cairo_fill(Cr);
    cairo_restore(Cr);
}

// A film frame with sprocket holes and a play mark.
void Film(cairo_t* Cr, double X, double Y, double W, double H)
{
    CairoPaths::RoundedRect(Cr, X, Y, W, H, W * 0.06);
    Rgb(Cr, 0x2B2B30);
    cairo_fill(Cr);
    const double Hole = W * 0.08;
    Rgb(Cr, 0xEDEDED);
    for (int I = 0; I < 5; ++I) {
        const double Hx = X + W * 0.08 + I * (W * 0.84 - Hole) / 4;
        cairo_rectangle(Cr, Hx, Y + H * 0.05, Hole, H * 0.09);
        cairo_rectangle(Cr, Hx, Y + H * 0.86, Hole, H * 0.09);
    }
    cairo_fill(Cr);
    cairo_rectangle(Cr, X + W * 0.06, Y + H * 0.2, W * 0.88, H * 0.6);
    Vertical(Cr, Y + H * 0.2, Y + H * 0.8, 0xE8584A, 0xB32B20);
    cairo_fill(Cr);
    Rgb(Cr, 0xFFFFFF);
    cairo_move_to(Cr, X + W * 0.42, Y + H * 0.33);
    cairo_line_to(Cr, X + W * 0.62, Y + H * 0.5);
    cairo_line_to(Cr, X + W * 0.42, Y + H * 0.67);
    cairo_close_path(Cr);
    cairo_fill(Cr);
}

// A round speaker face with a note.
void Audio(cairo_t* Cr, double X, double Y, double W, double H)
{
    const double R = std::min(W, H) * 0.48;
    const double Cx = X + W / 2, Cy = Y + H / 2;
    cairo_arc(Cr, Cx, Cy, R, 0, 2 * M_PI);
    Vertical(Cr, Cy - R, Cy + R, 0x5CC977, 0x1E8C43);
    cairo_fill(Cr);
    Rgb(Cr, 0xFFFFFF);
    cairo_set_line_width(Cr, R * 0.12);
    cairo_move_to(Cr, Cx + R * 0.2, Cy + R * 0.35);
    cairo_line_to(Cr, Cx + R * 0.2, Cy - R * 0.55);
    cairo_line_to(Cr, Cx + R * 0.5, Cy - R * 0.35);
    cairo_stroke(Cr);
    cairo_save(Cr);
    cairo_translate(Cr, Cx - R * 0.02, Cy + R * 0.38);
    cairo_scale(Cr, 1.3, 1);
    Dot(Cr, 0, 0, R * 0.17);
    cairo_restore(Cr);
}

// The extension's tag: its letters in capitals, white on a dark rounded
// label across the lower part of the picture.
void ExtensionTag(cairo_t* Cr, const std::string& Extension, double W, double H, bool Small)
{
    std::string Text;
    for (char C : Extension)
        if (C != '.')
            Text += char(std::toupper(static_cast<unsigned char>(C)));
    cairo_select_font_face(Cr, "DejaVu Sans Condensed", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    const double FontSize = Small ? 7.5 : H * 0.2;
    cairo_set_font_size(Cr, FontSize);
    cairo_text_extents_t E;
    cairo_text_extents(Cr, Text.c_str(), &E);
    const double Pad = Small ? 1.5 : H * 0.04;
    const double TagW = std::min(W, E.x_advance + 2 * Pad);
    const double TagH = Small ? 8 : FontSize * 1.25;
    const double Tx = W - TagW, Ty = H - TagH;
    CairoPaths::RoundedRect(Cr, Tx, Ty, TagW, TagH, Small ? 1.5 : TagH * 0.25);
    Rgb(Cr, 0x1F3A60, Small ? 0.92 : 0.88);
    cairo_fill(Cr);
    Rgb(Cr, 0xFFFFFF);
    cairo_move_to(Cr, Tx + (TagW - E.x_advance) / 2, Ty + TagH / 2 - (E.y_bearing + E.height / 2));
    cairo_show_text(Cr, Text.c_str());
}

// A share button's picture: a rounded tile in Color with Letters in white;
// under the pointer (Hot) the tile is lighter and outlined.
void ShareTile(cairo_t* Cr, unsigned Color, const char* Letters, bool Hot)
{
    const double S = 46;
    CairoPaths::RoundedRect(Cr, 2, 2, S - 4, S - 4, 9);
    Rgb(Cr, Color);
    cairo_fill_preserve(Cr);
    if (Hot) {
        Rgb(Cr, 0xFFFFFF, 0.3);
        cairo_fill_preserve(Cr);
    }
    Rgb(Cr, 0x000000, 0.25);
    cairo_set_line_width(Cr, Hot ? 2.5 : 1.5);
    cairo_stroke(Cr);
    cairo_select_font_face(Cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(Cr, std::string(Letters).size() > 1 ? 22 : 30);
    cairo_text_extents_t E;
    cairo_text_extents(Cr, Letters, &E);
    cairo_move_to(Cr, (S - E.width) / 2 - E.x_bearing, (S - E.height) / 2 - E.y_bearing);
    Rgb(Cr, 0xFFFFFF);
    cairo_show_text(Cr, Letters);
}

void Smiley(cairo_t* Cr)
{
    cairo_arc(Cr, 32, 32, 29, 0, 2 * M_PI);
    Vertical(Cr, 3, 61, 0xFFE45C, 0xF5A700);
    cairo_fill_preserve(Cr);
    Rgb(Cr, 0xB07400);
    cairo_set_line_width(Cr, 2);
    cairo_stroke(Cr);
    Rgb(Cr, 0x4A3000);
    Dot(Cr, 22, 25, 4.5);
    Dot(Cr, 42, 25, 4.5);
    cairo_set_line_width(Cr, 4);
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    cairo_arc(Cr, 32, 33, 16, 0.15 * M_PI, 0.85 * M_PI);
    cairo_stroke(Cr);
}

void Arrow(cairo_t* Cr)
{
    cairo_move_to(Cr, 6, 24);
    cairo_line_to(Cr, 34, 24);
    cairo_line_to(Cr, 34, 10);
    cairo_line_to(Cr, 58, 32);
    cairo_line_to(Cr, 34, 54);
    cairo_line_to(Cr, 34, 40);
    cairo_line_to(Cr, 6, 40);
    cairo_close_path(Cr);
    Vertical(Cr, 10, 54, 0x7AD36B, 0x2E8F2A);
    cairo_fill_preserve(Cr);
    Rgb(Cr, 0x1F6A1C);
    cairo_set_line_width(Cr, 2);
    cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(Cr);
}

// A memory card: a cut corner, contacts on top, a label.
void Card(cairo_t* Cr, double X, double Y, double W, double H)
{
    const double Cut = W * 0.22;
    cairo_move_to(Cr, X + Cut, Y);
    cairo_line_to(Cr, X + W, Y);
    cairo_line_to(Cr, X + W, Y + H);
    cairo_line_to(Cr, X, Y + H);
    cairo_line_to(Cr, X, Y + Cut);
    cairo_close_path(Cr);
    Vertical(Cr, Y, Y + H, 0x3C4652, 0x1A2027);
    cairo_fill(Cr);
    Rgb(Cr, 0xE0B84A);
    for (int I = 0; I < 7; ++I)
        cairo_rectangle(Cr, X + Cut + 2 + I * (W - Cut - 6) / 7, Y + 4, (W - Cut - 6) / 7 - 3, H * 0.14);
    cairo_fill(Cr);
    CairoPaths::RoundedRect(Cr, X + W * 0.1, Y + H * 0.35, W * 0.8, H * 0.5, 4);
    Vertical(Cr, Y + H * 0.35, Y + H * 0.85, 0x5AA9F0, 0x1657B8);
    cairo_fill(Cr);
    Rgb(Cr, 0xFFFFFF);
    cairo_select_font_face(Cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(Cr, H * 0.16);
    cairo_move_to(Cr, X + W * 0.18, Y + H * 0.66);
    cairo_show_text(Cr, "SD");
}

// The welcome page's picture: photos flying from a memory card.
void Start(cairo_t* Cr)
{
    cairo_scale(Cr, 2, 2); // drawn at twice 400 x 200
    Card(Cr, 40, 50, 90, 120);
    Rgb(Cr, 0x4A90E2, 0.25);
    cairo_set_line_width(Cr, 3);
    for (int I = 0; I < 3; ++I) {
        cairo_move_to(Cr, 140, 110);
        cairo_curve_to(Cr, 190, 60 + I * 30, 230, 50 + I * 40, 270 + I * 10, 40 + I * 55);
        cairo_stroke(Cr);
    }
    const double Angles[] = { -0.18, 0.06, 0.22 };
    for (int I = 0; I < 3; ++I) {
        cairo_save(Cr);
        cairo_translate(Cr, 215 + I * 42, 18 + I * 38);
        cairo_rotate(Cr, Angles[I]);
        Rgb(Cr, 0x000000, 0.15);
        cairo_rectangle(Cr, 3, 4, 100, 75);
        cairo_fill(Cr);
        Photo(Cr, 0, 0, 100, 75, I == 1 ? 0xF08A3C : 0x4A90E2);
        cairo_restore(Cr);
    }
}

// The header band: a deep blue gradient; the right edge adds soft rings.
void BandFill(cairo_t* Cr, double W)
{
    Vertical(Cr, 0, 60, 0x2F6FC0, 0x153F7A);
    cairo_rectangle(Cr, 0, 0, W, 60);
    cairo_fill(Cr);
    Rgb(Cr, 0xFFFFFF, 0.08);
    cairo_rectangle(Cr, 0, 0, W, 26);
    cairo_fill(Cr);
}

void BandTop(cairo_t* Cr)
{
    BandFill(Cr, 320);
    for (int I = 0; I < 5; ++I) {
        cairo_arc(Cr, 300 - I * 18, 30, 60 - I * 9, 0, 2 * M_PI);
        Rgb(Cr, 0xFFFFFF, 0.05);
        cairo_fill(Cr);
    }
    cairo_save(Cr);
    cairo_translate(Cr, 250, 8);
    cairo_rotate(Cr, 0.12);
    Photo(Cr, 0, 0, 52, 40);
    cairo_restore(Cr);
    cairo_save(Cr);
    cairo_translate(Cr, 206, 14);
    cairo_rotate(Cr, -0.1);
    Photo(Cr, 0, 0, 46, 36, 0xF08A3C);
    cairo_restore(Cr);
}

// The "Finish" picture: a folder receiving the restored photos.
void Finish(cairo_t* Cr)
{
    // As large as the page's picture area at 96 dots per inch.
    Vertical(Cr, 0, 257, 0xF4F8FD, 0xDDE9F7);
    CairoPaths::RoundedRect(Cr, 0, 0, 624, 257, 12);
    cairo_fill(Cr);
    cairo_translate(Cr, 12, 8);
    // The folder.
    CairoPaths::RoundedRect(Cr, 360, 70, 200, 140, 10);
    Vertical(Cr, 70, 210, 0xF7C85A, 0xE09A1E);
    cairo_fill(Cr);
    CairoPaths::RoundedRect(Cr, 360, 55, 80, 30, 8);
    Rgb(Cr, 0xE09A1E);
    cairo_fill(Cr);
    for (int I = 0; I < 3; ++I) {
        cairo_save(Cr);
        cairo_translate(Cr, 385 + I * 40, 40 + I * 6);
        cairo_rotate(Cr, -0.15 + I * 0.15);
        Photo(Cr, 0, 0, 90, 66, I == 1 ? 0xF08A3C : 0x4A90E2);
        cairo_restore(Cr);
    }
    CairoPaths::RoundedRect(Cr, 350, 110, 220, 110, 10);
    Vertical(Cr, 110, 220, 0xFFD873, 0xF0AA2A);
    cairo_fill(Cr);
    Rgb(Cr, 0x1F3A60);
    cairo_select_font_face(Cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(Cr, 23);
    cairo_move_to(Cr, 36, 100);
    cairo_show_text(Cr, "Your photos are back.");
    cairo_select_font_face(Cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Cr, 15);
    cairo_move_to(Cr, 36, 135);
    cairo_show_text(Cr, "Copy them somewhere safe before you");
    cairo_move_to(Cr, 36, 157);
    cairo_show_text(Cr, "use the memory card again.");
}

// A sort arrow, up or down, at the left of a 22 x 16 picture.
void SortArrow(cairo_t* Cr, bool Up)
{
    Rgb(Cr, 0x505A66);
    if (Up) {
        cairo_move_to(Cr, 4, 11);
        cairo_line_to(Cr, 8, 5);
        cairo_line_to(Cr, 12, 11);
    } else {
        cairo_move_to(Cr, 4, 5);
        cairo_line_to(Cr, 8, 11);
        cairo_line_to(Cr, 12, 5);
    }
    cairo_close_path(Cr);
    cairo_fill(Cr);
}

struct TEntry {
    std::string Box;
    std::string Name;
    Bytes Png;
};

void Write(FILE* F, const std::vector<TEntry>& Entries)
{
    for (size_t E = 0; E < Entries.size(); ++E)
        CairoPng::WriteBytes(F, "RecoveryPicture" + std::to_string(E), Entries[E].Png);
    std::fprintf(F, "inline const TRecoveryPicture RecoveryPictures[] = {\n");
    for (size_t E = 0; E < Entries.size(); ++E)
        std::fprintf(F, "    { u\"%s\", u\"%s\", RecoveryPicture%zu },\n", Entries[E].Box.c_str(),
            Entries[E].Name.c_str(), E);
    std::fprintf(F, "};\n");
}

}

int main(int Argc, char** Argv)
{
    if (Argc < 2) {
        std::fprintf(stderr, "usage: %s <output .inc> <extension>...\n", Argv[0]);
        return 2;
    }
    std::vector<TEntry> Entries;
    auto Add = [&](const char* Box, const std::string& Name, int W, int H, const Painter& Paint) {
        Entries.push_back({ Box, Name, Render(W, H, Paint) });
    };
    Add("ImagesBox", "start", 800, 400, Start);
    Add("ImagesBox", "smiley", 64, 64, Smiley);
    Add("ImagesBox", "arrow", 64, 64, Arrow);
    Add("ImagesBox", "tile", 16, 60, [](cairo_t* Cr) { BandFill(Cr, 16); });
    Add("ImagesBox", "top", 320, 60, BandTop);
    Add("ImagesBox", "image", 144, 144, [](cairo_t* Cr) { Photo(Cr, 6, 22, 132, 100); });
    Add("ImagesBox", "video", 144, 144, [](cairo_t* Cr) { Film(Cr, 6, 22, 132, 100); });
    Add("ImagesBox", "audio", 144, 144, [](cairo_t* Cr) { Audio(Cr, 12, 12, 120, 120); });
    Add("ImagesBox", "simage", 22, 16, [](cairo_t* Cr) { Photo(Cr, 0.5, 1.5, 15, 12); });
    Add("ImagesBox", "svideo", 22, 16, [](cairo_t* Cr) { Film(Cr, 0.5, 1.5, 15, 12); });
    Add("ImagesBox", "saudio", 22, 16, [](cairo_t* Cr) { Audio(Cr, 0, 0, 16, 16); });
    Add("Language", "Finish", 624, 257, Finish);
    // The share bar's pictures (drawn at twice their 23 x 23).
    const struct {
        const char* Name;
        unsigned Color;
        const char* Letters;
    } Shares[] = { { "facebook", 0x3B5B9A, "f" }, { "googleplus", 0xD14836, "g+" }, { "twitter", 0x2AA3E0, "t" },
        { "pinterest", 0xC4202A, "P" } };
    for (const auto& Share : Shares)
        for (bool Hot : { false, true })
            Add("Share", std::string(Share.Name) + (Hot ? "-hot" : ""), 46, 46,
                [&](cairo_t* Cr) { ShareTile(Cr, Share.Color, Share.Letters, Hot); });
    Add("SmallExtImagesBox", "ascend", 22, 16, [](cairo_t* Cr) { SortArrow(Cr, true); });
    Add("SmallExtImagesBox", "descend", 22, 16, [](cairo_t* Cr) { SortArrow(Cr, false); });
    for (int I = 2; I < Argc; ++I) {
        const std::string Extension = Argv[I];
        Add("SmallExtImagesBox", Extension, 22, 16, [&](cairo_t* Cr) { ExtensionTag(Cr, Extension, 22, 16, true); });
        Add("LargeExtImagesBox", Extension, 144, 144,
            [&](cairo_t* Cr) { ExtensionTag(Cr, Extension, 144, 144, false); });
    }
    FILE* F = std::fopen(Argv[1], "w");
    if (!F) {
        std::perror(Argv[1]);
        return 1;
    }
    std::fprintf(F, "// Made by RecoveryPictures at build time; do not edit.\n#pragma once\n");
    Write(F, Entries);
    return std::fclose(F) == 0 ? 0 : 1;
}
