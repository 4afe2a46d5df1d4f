// Draws the skin's message pictures (information, question, error,
// warning; 64 x 64), the program icon (16, 32 and 48 pixels, PNG
// entries of one icon file), the roll-up arrows of group panels (9 x 9)
// and the pictures of the program skins' boxes (square buttons, caption
// and tool glyphs, the editor icons, the edition list's and the
// thumbnails' buttons) with cairo, and writes them as byte arrays of a
// C++ include file for the graphics library. The pictures are this
// project's own; the build runs this once.
//
// Usage: SkinPictures <output .inc>
#include "framework/graphics/pictures/CairoPng.h"
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using CairoPng::Bytes;
using CairoPng::Painter;
using CairoPng::Rgb;

// Paints on a unit square (0..1) scaled to Width x Height pixels.
Bytes RenderRect(int Width, int Height, const Painter& Paint)
{
    return CairoPng::Render(Width, Height, [&](cairo_t* Cr) {
        cairo_scale(Cr, Width, Height);
        Paint(Cr);
    });
}

Bytes Render(int Size, const Painter& Paint)
{
    return RenderRect(Size, Size, Paint);
}

// A soft shadow below a shape: the path drawn a few times, wider and
// fainter each time.
void Shadow(cairo_t* Cr, const std::function<void()>& Path)
{
    cairo_save(Cr);
    cairo_translate(Cr, 0, 0.025);
    for (int I = 3; I >= 1; --I) {
        Path();
        cairo_set_source_rgba(Cr, 0, 0, 0, 0.07);
        cairo_set_line_width(Cr, 0.02 * I);
        cairo_stroke_preserve(Cr);
        cairo_fill(Cr);
    }
    cairo_restore(Cr);
}

// A round badge in a vertical gradient from Light to Dark, with a thin
// darker rim and a gloss on its upper half.
void Badge(cairo_t* Cr, unsigned Light, unsigned Dark)
{
    auto Circle = [&] { cairo_arc(Cr, 0.5, 0.48, 0.43, 0, 2 * M_PI); };
    Shadow(Cr, Circle);
    Circle();
    cairo_pattern_t* Fill = cairo_pattern_create_linear(0, 0.05, 0, 0.91);
    cairo_pattern_add_color_stop_rgb(Fill, 0, ((Light >> 16) & 255) / 255.0, ((Light >> 8) & 255) / 255.0,
        (Light & 255) / 255.0);
    cairo_pattern_add_color_stop_rgb(Fill, 1, ((Dark >> 16) & 255) / 255.0, ((Dark >> 8) & 255) / 255.0,
        (Dark & 255) / 255.0);
    cairo_set_source(Cr, Fill);
    cairo_fill_preserve(Cr);
    cairo_pattern_destroy(Fill);
    Rgb(Cr, Dark, 0.9);
    cairo_set_line_width(Cr, 0.025);
    cairo_stroke(Cr);

    cairo_save(Cr);
    cairo_arc(Cr, 0.5, 0.48, 0.40, 0, 2 * M_PI);
    cairo_clip(Cr);
    cairo_scale(Cr, 1, 0.62);
    cairo_arc(Cr, 0.5, 0.36, 0.36, 0, 2 * M_PI);
    cairo_pattern_t* Gloss = cairo_pattern_create_linear(0, 0.0, 0, 0.72);
    cairo_pattern_add_color_stop_rgba(Gloss, 0, 1, 1, 1, 0.45);
    cairo_pattern_add_color_stop_rgba(Gloss, 1, 1, 1, 1, 0.0);
    cairo_set_source(Cr, Gloss);
    cairo_fill(Cr);
    cairo_pattern_destroy(Gloss);
    cairo_restore(Cr);
}

void RoundBar(cairo_t* Cr, double X, double Y1, double Y2, double Width)
{
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(Cr, Width);
    cairo_move_to(Cr, X, Y1);
    cairo_line_to(Cr, X, Y2);
    cairo_stroke(Cr);
}

void Dot(cairo_t* Cr, double X, double Y, double R)
{
    cairo_arc(Cr, X, Y, R, 0, 2 * M_PI);
    cairo_fill(Cr);
}

void Information(cairo_t* Cr)
{
    Badge(Cr, 0x5AA9F0, 0x1657B8);
    Rgb(Cr, 0xFFFFFF);
    Dot(Cr, 0.5, 0.255, 0.065);
    RoundBar(Cr, 0.5, 0.43, 0.71, 0.12);
}

void Question(cairo_t* Cr)
{
    Badge(Cr, 0x4FC3C9, 0x16757F);
    Rgb(Cr, 0xFFFFFF);
    cairo_set_line_width(Cr, 0.105);
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    // The hook: an arc over the top, then down to the stem.
    cairo_arc(Cr, 0.5, 0.35, 0.13, M_PI * 1.05, M_PI * 2.3);
    cairo_curve_to(Cr, 0.56, 0.47, 0.5, 0.48, 0.5, 0.57);
    cairo_stroke(Cr);
    Dot(Cr, 0.5, 0.72, 0.065);
}

void Error(cairo_t* Cr)
{
    Badge(Cr, 0xF0645A, 0xB3150F);
    Rgb(Cr, 0xFFFFFF);
    cairo_set_line_width(Cr, 0.11);
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(Cr, 0.34, 0.32);
    cairo_line_to(Cr, 0.66, 0.64);
    cairo_move_to(Cr, 0.66, 0.32);
    cairo_line_to(Cr, 0.34, 0.64);
    cairo_stroke(Cr);
}

void Warning(cairo_t* Cr)
{
    // A triangle with rounded corners: a thick round-joined outline filled.
    auto Triangle = [&] {
        cairo_move_to(Cr, 0.5, 0.12);
        cairo_line_to(Cr, 0.9, 0.84);
        cairo_line_to(Cr, 0.1, 0.84);
        cairo_close_path(Cr);
    };
    cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
    Shadow(Cr, Triangle);
    // The rim: a wider stroke in a dark shade under the filled shape.
    Triangle();
    Rgb(Cr, 0xB86A00);
    cairo_set_line_width(Cr, 0.13);
    cairo_stroke(Cr);
    Triangle();
    cairo_pattern_t* Fill = cairo_pattern_create_linear(0, 0.1, 0, 0.9);
    cairo_pattern_add_color_stop_rgb(Fill, 0, 1.0, 0.86, 0.35);
    cairo_pattern_add_color_stop_rgb(Fill, 1, 0.96, 0.62, 0.05);
    cairo_set_source(Cr, Fill);
    cairo_set_line_width(Cr, 0.09);
    cairo_stroke_preserve(Cr);
    cairo_fill(Cr);
    cairo_pattern_destroy(Fill);

    Rgb(Cr, 0x3A2A00);
    RoundBar(Cr, 0.5, 0.36, 0.6, 0.095);
    Dot(Cr, 0.5, 0.72, 0.055);
}

// The program icon: a rounded card with a sky, hills and a sun, as a
// picture the program shows and keeps.
void ProgramIcon(cairo_t* Cr)
{
    auto Card = [&] {
        const double R = 0.16, X0 = 0.06, Y0 = 0.06, X1 = 0.94, Y1 = 0.94;
        cairo_new_sub_path(Cr);
        cairo_arc(Cr, X1 - R, Y0 + R, R, -M_PI / 2, 0);
        cairo_arc(Cr, X1 - R, Y1 - R, R, 0, M_PI / 2);
        cairo_arc(Cr, X0 + R, Y1 - R, R, M_PI / 2, M_PI);
        cairo_arc(Cr, X0 + R, Y0 + R, R, M_PI, 1.5 * M_PI);
        cairo_close_path(Cr);
    };
    Card();
    cairo_pattern_t* Sky = cairo_pattern_create_linear(0, 0.06, 0, 0.94);
    cairo_pattern_add_color_stop_rgb(Sky, 0, 0.25, 0.55, 0.95);
    cairo_pattern_add_color_stop_rgb(Sky, 1, 0.62, 0.85, 1.0);
    cairo_set_source(Cr, Sky);
    cairo_fill_preserve(Cr);
    cairo_pattern_destroy(Sky);
    cairo_save(Cr);
    cairo_clip(Cr);
    Rgb(Cr, 0xFFD23C);
    Dot(Cr, 0.7, 0.32, 0.12);
    Rgb(Cr, 0x2E9E4A);
    cairo_move_to(Cr, 0.0, 0.75);
    cairo_curve_to(Cr, 0.25, 0.48, 0.45, 0.5, 0.62, 0.72);
    cairo_curve_to(Cr, 0.75, 0.6, 0.9, 0.6, 1.0, 0.7);
    cairo_line_to(Cr, 1.0, 1.0);
    cairo_line_to(Cr, 0.0, 1.0);
    cairo_close_path(Cr);
    cairo_fill(Cr);
    Rgb(Cr, 0x1F7A37);
    cairo_move_to(Cr, 0.0, 0.86);
    cairo_curve_to(Cr, 0.3, 0.7, 0.6, 0.78, 1.0, 0.82);
    cairo_line_to(Cr, 1.0, 1.0);
    cairo_line_to(Cr, 0.0, 1.0);
    cairo_close_path(Cr);
    cairo_fill(Cr);
    cairo_restore(Cr);
    Card();
    Rgb(Cr, 0xFFFFFF);
    cairo_set_line_width(Cr, 0.05);
    cairo_stroke_preserve(Cr);
    Rgb(Cr, 0x1A3D73);
    cairo_set_line_width(Cr, 0.015);
    cairo_stroke(Cr);
}

// A button glyph: a dark arrow on magenta, whose bottom-left pixel tells
// the button the see-through colour; drawn without antialiasing so no
// pixel mixes the two.
void Arrow(cairo_t* Cr, bool Down)
{
    cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
    Rgb(Cr, 0xFF00FF);
    cairo_paint(Cr);
    Rgb(Cr, 0x404040);
    const double Tip = Down ? 0.72 : 0.28, Base = Down ? 0.28 : 0.72;
    cairo_move_to(Cr, 0.5, Tip);
    cairo_line_to(Cr, 0.95, Base);
    cairo_line_to(Cr, 0.05, Base);
    cairo_close_path(Cr);
    cairo_fill(Cr);
}

// ---- the program skins' boxes ----

void RoundedSquare(cairo_t* Cr, double X0, double Y0, double X1, double Y1, double R)
{
    cairo_new_sub_path(Cr);
    cairo_arc(Cr, X1 - R, Y0 + R, R, -M_PI / 2, 0);
    cairo_arc(Cr, X1 - R, Y1 - R, R, 0, M_PI / 2);
    cairo_arc(Cr, X0 + R, Y1 - R, R, M_PI / 2, M_PI);
    cairo_arc(Cr, X0 + R, Y0 + R, R, M_PI, 1.5 * M_PI);
    cairo_close_path(Cr);
}

// A square button's background: a rounded tile in a soft blue at Fill,
// its rim at Rim, dashed for the mixed states; a blue that reads on the
// dark dialog skin and on a light form alike.
void SquareButton(cairo_t* Cr, double Fill, double Rim, bool Dashed = false)
{
    RoundedSquare(Cr, 0.05, 0.05, 0.95, 0.95, 0.18);
    Rgb(Cr, 0x6E9FE0, Fill);
    cairo_fill_preserve(Cr);
    Rgb(Cr, 0x3F74C0, Rim);
    cairo_set_line_width(Cr, 0.045);
    if (Dashed) {
        const double Dash[] = { 0.08, 0.06 };
        cairo_set_dash(Cr, Dash, 2, 0);
    }
    cairo_stroke(Cr);
}

void SquareMask(cairo_t* Cr)
{
    RoundedSquare(Cr, 0.05, 0.05, 0.95, 0.95, 0.18);
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_fill(Cr);
}

void Line(cairo_t* Cr, double X0, double Y0, double X1, double Y1)
{
    cairo_move_to(Cr, X0, Y0);
    cairo_line_to(Cr, X1, Y1);
}

// Strokes the current path twice: a wide soft halo in Halo, then the line
// in Color, so a glyph reads on a light and on a dark ground.
void HaloStroke(cairo_t* Cr, unsigned Color, double Width, unsigned Halo = 0xFFFFFF, double HaloAlpha = 0.4)
{
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
    Rgb(Cr, Halo, HaloAlpha);
    cairo_set_line_width(Cr, Width + 0.07);
    cairo_stroke_preserve(Cr);
    Rgb(Cr, Color);
    cairo_set_line_width(Cr, Width);
    cairo_stroke(Cr);
}

// Fills the current path in Color with a halo around it.
void HaloFill(cairo_t* Cr, unsigned Color, unsigned Halo = 0xFFFFFF, double HaloAlpha = 0.4)
{
    cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
    Rgb(Cr, Halo, HaloAlpha);
    cairo_set_line_width(Cr, 0.07);
    cairo_stroke_preserve(Cr);
    Rgb(Cr, Color);
    cairo_fill(Cr);
}

// A letter of a bold or italic sans face, centred at (X, Y), as a path.
void Letter(cairo_t* Cr, const char* Text, double Size, bool Bold, bool Italic, double X = 0.5, double Y = 0.5)
{
    cairo_select_font_face(Cr, "DejaVu Sans", Italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
        Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Cr, Size);
    cairo_text_extents_t E;
    cairo_text_extents(Cr, Text, &E);
    cairo_move_to(Cr, X - E.width / 2 - E.x_bearing, Y - E.height / 2 - E.y_bearing);
    cairo_text_path(Cr, Text);
}

constexpr unsigned Ink = 0x2B3A55;

void Cut(cairo_t* Cr)
{
    Line(Cr, 0.3, 0.12, 0.62, 0.62);
    Line(Cr, 0.7, 0.12, 0.38, 0.62);
    HaloStroke(Cr, 0x8A96A8, 0.07);
    for (double X : { 0.3, 0.7 }) {
        cairo_new_path(Cr);
        cairo_arc(Cr, X, 0.76, 0.12, 0, 2 * M_PI);
        HaloStroke(Cr, 0xC0392B, 0.07);
    }
}

void Page(cairo_t* Cr, double X, double Y, double W, double H)
{
    RoundedSquare(Cr, X, Y, X + W, Y + H, 0.04);
    Rgb(Cr, 0xFFFFFF);
    cairo_fill_preserve(Cr);
    HaloStroke(Cr, Ink, 0.045, 0xFFFFFF, 0.3);
    for (int I = 1; I <= 3; ++I)
        Line(Cr, X + 0.08, Y + H * I / 4.5 + 0.04, X + W - 0.08, Y + H * I / 4.5 + 0.04);
    Rgb(Cr, 0x7F9CC8);
    cairo_set_line_width(Cr, 0.035);
    cairo_stroke(Cr);
}

void Copy(cairo_t* Cr)
{
    Page(Cr, 0.14, 0.1, 0.45, 0.56);
    Page(Cr, 0.4, 0.34, 0.45, 0.56);
}

void Paste(cairo_t* Cr)
{
    RoundedSquare(Cr, 0.14, 0.14, 0.74, 0.9, 0.06);
    Rgb(Cr, 0xC98A3B);
    cairo_fill_preserve(Cr);
    HaloStroke(Cr, 0x6E4514, 0.045, 0xFFFFFF, 0.3);
    RoundedSquare(Cr, 0.32, 0.08, 0.56, 0.2, 0.03);
    Rgb(Cr, 0x8A96A8);
    cairo_fill(Cr);
    Page(Cr, 0.42, 0.36, 0.46, 0.56);
}

void Print(cairo_t* Cr)
{
    Page(Cr, 0.28, 0.1, 0.44, 0.36);
    RoundedSquare(Cr, 0.1, 0.4, 0.9, 0.74, 0.07);
    Rgb(Cr, 0x5D6D7E);
    cairo_fill_preserve(Cr);
    HaloStroke(Cr, 0x2C3E50, 0.045, 0xFFFFFF, 0.4);
    cairo_rectangle(Cr, 0.28, 0.62, 0.44, 0.28);
    Rgb(Cr, 0xFFFFFF);
    cairo_fill_preserve(Cr);
    HaloStroke(Cr, Ink, 0.04, 0xFFFFFF, 0.3);
    Rgb(Cr, 0x2ECC71);
    Dot(Cr, 0.78, 0.5, 0.035);
}

void Bold(cairo_t* Cr)
{
    Letter(Cr, "B", 0.8, true, false);
    HaloFill(Cr, Ink);
}

void Italic(cairo_t* Cr)
{
    Letter(Cr, "I", 0.8, true, true);
    HaloFill(Cr, Ink);
}

void Underline(cairo_t* Cr)
{
    Letter(Cr, "U", 0.66, true, false, 0.5, 0.42);
    HaloFill(Cr, Ink);
    Line(Cr, 0.22, 0.86, 0.78, 0.86);
    HaloStroke(Cr, 0x2E86DE, 0.07);
}

void Strikeout(cairo_t* Cr)
{
    Letter(Cr, "S", 0.76, true, false);
    HaloFill(Cr, Ink);
    Line(Cr, 0.14, 0.5, 0.86, 0.5);
    HaloStroke(Cr, 0xC0392B, 0.07);
}

void TextColor(cairo_t* Cr)
{
    Letter(Cr, "A", 0.64, true, false, 0.5, 0.38);
    HaloFill(Cr, Ink);
    cairo_rectangle(Cr, 0.14, 0.74, 0.72, 0.16);
    cairo_pattern_t* Band = cairo_pattern_create_linear(0.14, 0, 0.86, 0);
    cairo_pattern_add_color_stop_rgb(Band, 0, 0.9, 0.2, 0.2);
    cairo_pattern_add_color_stop_rgb(Band, 0.5, 0.95, 0.8, 0.1);
    cairo_pattern_add_color_stop_rgb(Band, 1, 0.2, 0.45, 0.9);
    cairo_set_source(Cr, Band);
    cairo_fill_preserve(Cr);
    cairo_pattern_destroy(Band);
    Rgb(Cr, 0xFFFFFF, 0.6);
    cairo_set_line_width(Cr, 0.03);
    cairo_stroke(Cr);
}

// Four text lines aligned left (0), centred (1) or right (2).
void Align(cairo_t* Cr, int How)
{
    const double Widths[] = { 0.72, 0.48, 0.72, 0.4 };
    for (int I = 0; I < 4; ++I) {
        const double W = Widths[I], Y = 0.2 + I * 0.2;
        const double X0 = How == 0 ? 0.14 : How == 1 ? 0.5 - W / 2 : 0.86 - W;
        Line(Cr, X0, Y, X0 + W, Y);
    }
    HaloStroke(Cr, Ink, 0.075);
}

void Bullets(cairo_t* Cr)
{
    for (int I = 0; I < 3; ++I) {
        const double Y = 0.24 + I * 0.26;
        Line(Cr, 0.4, Y, 0.86, Y);
        HaloStroke(Cr, Ink, 0.075);
        cairo_new_path(Cr);
        cairo_arc(Cr, 0.2, Y, 0.07, 0, 2 * M_PI);
        HaloFill(Cr, 0x2E86DE);
    }
}

// A picture to put into the text: a smiling face.
void IconPicture(cairo_t* Cr)
{
    cairo_arc(Cr, 0.5, 0.5, 0.36, 0, 2 * M_PI);
    cairo_pattern_t* Face = cairo_pattern_create_linear(0, 0.14, 0, 0.86);
    cairo_pattern_add_color_stop_rgb(Face, 0, 1.0, 0.88, 0.35);
    cairo_pattern_add_color_stop_rgb(Face, 1, 0.96, 0.66, 0.1);
    cairo_set_source(Cr, Face);
    cairo_fill_preserve(Cr);
    cairo_pattern_destroy(Face);
    HaloStroke(Cr, 0x9A5B00, 0.045);
    Rgb(Cr, 0x4A2A00);
    Dot(Cr, 0.38, 0.42, 0.05);
    Dot(Cr, 0.62, 0.42, 0.05);
    cairo_arc(Cr, 0.5, 0.52, 0.18, 0.15 * M_PI, 0.85 * M_PI);
    cairo_set_line_width(Cr, 0.05);
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(Cr);
}

// The caption bar's glyphs: white on the dark skin.
void Close(cairo_t* Cr)
{
    Line(Cr, 0.3, 0.3, 0.7, 0.7);
    Line(Cr, 0.7, 0.3, 0.3, 0.7);
    HaloStroke(Cr, 0xFFFFFF, 0.09, 0x000000, 0.25);
}

void Mini(cairo_t* Cr)
{
    Line(Cr, 0.3, 0.68, 0.7, 0.68);
    HaloStroke(Cr, 0xFFFFFF, 0.09, 0x000000, 0.25);
}

void Options(cairo_t* Cr)
{
    // A gear: twelve teeth around a ring.
    cairo_new_path(Cr);
    for (int I = 0; I < 24; ++I) {
        const double A = I * M_PI / 12, R = (I % 2) ? 0.27 : 0.36;
        const double A0 = A - M_PI / 24, A1 = A + M_PI / 24;
        cairo_line_to(Cr, 0.5 + R * std::cos(A0), 0.5 + R * std::sin(A0));
        cairo_line_to(Cr, 0.5 + R * std::cos(A1), 0.5 + R * std::sin(A1));
    }
    cairo_close_path(Cr);
    cairo_new_sub_path(Cr);
    cairo_arc_negative(Cr, 0.5, 0.5, 0.11, 2 * M_PI, 0);
    cairo_set_fill_rule(Cr, CAIRO_FILL_RULE_EVEN_ODD);
    HaloFill(Cr, 0xE8E8E8, 0x000000, 0.3);
}

void TextGlyph(cairo_t* Cr)
{
    Letter(Cr, "T", 0.9, true, false);
    HaloFill(Cr, 0xFFFFFF, 0x000000, 0.3);
}

// The edition list's buttons: a round badge in Light..Dark with a white
// sign.
void TocBadge(cairo_t* Cr, bool LightLook, const std::function<void()>& Sign)
{
    if (LightLook)
        Badge(Cr, 0xA9D4FF, 0x4A90E2);
    else
        Badge(Cr, 0x4A90E2, 0x1A4E9A);
    Sign();
}

void TocDownload(cairo_t* Cr)
{
    Line(Cr, 0.5, 0.24, 0.5, 0.6);
    Line(Cr, 0.34, 0.46, 0.5, 0.62);
    Line(Cr, 0.66, 0.46, 0.5, 0.62);
    Line(Cr, 0.3, 0.72, 0.7, 0.72);
    Rgb(Cr, 0xFFFFFF);
    cairo_set_line_width(Cr, 0.08);
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(Cr);
}

void TocCheck(cairo_t* Cr)
{
    Line(Cr, 0.3, 0.5, 0.45, 0.64);
    cairo_line_to(Cr, 0.7, 0.32);
    Rgb(Cr, 0xFFFFFF);
    cairo_set_line_width(Cr, 0.09);
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(Cr);
}

void TocHide(cairo_t* Cr)
{
    Line(Cr, 0.3, 0.48, 0.7, 0.48);
    Rgb(Cr, 0xFFFFFF);
    cairo_set_line_width(Cr, 0.1);
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(Cr);
}

void TocOpen(cairo_t* Cr)
{
    cairo_move_to(Cr, 0.26, 0.34);
    cairo_line_to(Cr, 0.42, 0.34);
    cairo_line_to(Cr, 0.47, 0.4);
    cairo_line_to(Cr, 0.74, 0.4);
    cairo_line_to(Cr, 0.74, 0.66);
    cairo_line_to(Cr, 0.26, 0.66);
    cairo_close_path(Cr);
    Rgb(Cr, 0xFFFFFF);
    cairo_fill(Cr);
}

void TocInfo(cairo_t* Cr)
{
    Rgb(Cr, 0xFFFFFF);
    Dot(Cr, 0.5, 0.28, 0.055);
    RoundBar(Cr, 0.5, 0.42, 0.68, 0.1);
}

// The thumbnails' buttons (credits, print, delete): a small badge in the
// button's colour with a white sign, a lighter badge under the pointer.
// Badges read on any picture the thumbnail shows.
void ThnBadge(cairo_t* Cr, bool Hot, unsigned Light, unsigned Dark, unsigned HotLight, unsigned HotDark,
    void (*Sign)(cairo_t*))
{
    if (Hot)
        Badge(Cr, HotLight, HotDark);
    else
        Badge(Cr, Light, Dark);
    Rgb(Cr, 0xFFFFFF);
    Sign(Cr);
}

void ThnInfo(cairo_t* Cr)
{
    Dot(Cr, 0.5, 0.27, 0.075);
    RoundBar(Cr, 0.5, 0.45, 0.7, 0.14);
}

void ThnPrint(cairo_t* Cr)
{
    // The paper in, the printer's body, the sheet out below it.
    cairo_rectangle(Cr, 0.36, 0.2, 0.28, 0.14);
    cairo_fill(Cr);
    RoundedSquare(Cr, 0.22, 0.38, 0.78, 0.62, 0.05);
    cairo_fill(Cr);
    cairo_rectangle(Cr, 0.36, 0.56, 0.28, 0.18);
    cairo_fill(Cr);
}

void ThnDelete(cairo_t* Cr)
{
    Line(Cr, 0.33, 0.31, 0.67, 0.65);
    Line(Cr, 0.67, 0.31, 0.33, 0.65);
    cairo_set_line_width(Cr, 0.13);
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(Cr);
}

struct TBoxPicture {
    const char* Box;
    const char* Name;
    int Width, Height;
    Painter Paint;
};

// Every picture of the program skins' boxes, box by box in box order.
std::vector<TBoxPicture> BoxPictures()
{
    std::vector<TBoxPicture> All = {
        { "SqBtn", "Hot_SqBtn", 48, 48, [](cairo_t* Cr) { SquareButton(Cr, 0.22, 0.7); } },
        // Off is nothing: a small clear picture, stretched.
        { "SqBtn", "Off_SqBtn", 23, 23, [](cairo_t*) {} },
        { "SqBtn", "On_SqBtn", 48, 48, [](cairo_t* Cr) { SquareButton(Cr, 0.4, 0.9); } },
        { "SqBtn", "Mix_SqBtn", 48, 48, [](cairo_t* Cr) { SquareButton(Cr, 0.15, 0.8, true); } },
        { "SqBtn", "HotOn_SqBtn", 48, 48, [](cairo_t* Cr) { SquareButton(Cr, 0.55, 1.0); } },
        { "SqBtn", "HotMix_SqBtn", 48, 48, [](cairo_t* Cr) { SquareButton(Cr, 0.3, 1.0, true); } },
        { "SqBtn", "Mask_SqBtn", 48, 48, SquareMask },
        { "Tool", "options", 48, 48, Options },
        { "Tool", "text", 20, 20, TextGlyph },
        { "Sys", "close", 48, 48, Close },
        { "Sys", "mini", 48, 48, Mini },
        { "Editor", "cut", 46, 46, Cut },
        { "Editor", "copy", 46, 46, Copy },
        { "Editor", "paste", 46, 46, Paste },
        { "Editor", "print", 46, 46, Print },
        { "Editor", "bold", 46, 46, Bold },
        { "Editor", "italic", 46, 46, Italic },
        { "Editor", "underline", 46, 46, Underline },
        { "Editor", "strikeout", 46, 46, Strikeout },
        { "Editor", "color", 46, 46, TextColor },
        { "Editor", "align_left", 46, 46, [](cairo_t* Cr) { Align(Cr, 0); } },
        { "Editor", "align_center", 46, 46, [](cairo_t* Cr) { Align(Cr, 1); } },
        { "Editor", "align_right", 46, 46, [](cairo_t* Cr) { Align(Cr, 2); } },
        { "Editor", "bullets", 46, 46, Bullets },
        { "Editor", "icon", 46, 46, IconPicture },
    };
    const std::pair<const char*, void (*)(cairo_t*)> Toc[] = {
        { "download", TocDownload },
        { "check", TocCheck },
        { "hide", TocHide },
        { "open", TocOpen },
        { "info", TocInfo },
    };
    for (bool LightLook : { false, true })
        for (const auto& T : Toc) {
            void (*Sign)(cairo_t*) = T.second;
            All.push_back({ LightLook ? "TocLBlue" : "TocBlue", T.first, 46, 46,
                [LightLook, Sign](cairo_t* Cr) { TocBadge(Cr, LightLook, [Cr, Sign] { Sign(Cr); }); } });
        }
    struct {
        const char* Name;
        unsigned Light, Dark, HotLight, HotDark;
        void (*Sign)(cairo_t*);
    } const Thn[] = {
        { "info", 0x4A90E2, 0x1A4E9A, 0x9CCBFF, 0x3D7FD6, ThnInfo },
        { "print", 0x4CB86A, 0x1E6B35, 0x9BE3AE, 0x2F9C50, ThnPrint },
        { "delete", 0xE8665A, 0x9E231A, 0xFFA59B, 0xD2463A, ThnDelete },
    };
    // The plain pictures give the buttons their size; the hot ones are
    // drawn larger and scaled into the same place.
    for (bool Hot : { false, true })
        for (const auto& T : Thn)
            All.push_back({ Hot ? "ThnHotButtons" : "ThnButtons", T.Name, Hot ? 24 : 20, Hot ? 24 : 20,
                [Hot, T](cairo_t* Cr) { ThnBadge(Cr, Hot, T.Light, T.Dark, T.HotLight, T.HotDark, T.Sign); } });
    return All;
}

void Put16(Bytes& B, unsigned V)
{
    B.push_back(V & 255);
    B.push_back((V >> 8) & 255);
}

void Put32(Bytes& B, unsigned V)
{
    Put16(B, V & 0xFFFF);
    Put16(B, V >> 16);
}

// An icon file whose entries are PNG pictures.
Bytes IconFile(const std::vector<int>& Sizes, const Painter& Paint)
{
    std::vector<Bytes> Images;
    for (int Size : Sizes)
        Images.push_back(Render(Size, Paint));
    Bytes Out;
    Put16(Out, 0);
    Put16(Out, 1);
    Put16(Out, unsigned(Sizes.size()));
    unsigned Offset = 6 + 16 * unsigned(Sizes.size());
    for (size_t I = 0; I < Sizes.size(); ++I) {
        Out.push_back(Sizes[I] >= 256 ? 0 : Sizes[I]);
        Out.push_back(Sizes[I] >= 256 ? 0 : Sizes[I]);
        Out.push_back(0);
        Out.push_back(0);
        Put16(Out, 1);
        Put16(Out, 32);
        Put32(Out, unsigned(Images[I].size()));
        Put32(Out, Offset);
        Offset += unsigned(Images[I].size());
    }
    for (const Bytes& Image : Images)
        Out.insert(Out.end(), Image.begin(), Image.end());
    return Out;
}

void Write(FILE* F, const std::string& Name, const Bytes& Data)
{
    CairoPng::WriteBytes(F, Name, Data);
}

}

int main(int Argc, char** Argv)
{
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s <output .inc>\n", Argv[0]);
        return 2;
    }
    const std::string Temp = std::string(Argv[1]) + ".new";
    FILE* F = std::fopen(Temp.c_str(), "w");
    if (!F)
        return 1;
    std::fprintf(F, "// Made by SkinPictures at build time; do not edit.\n#pragma once\n");
    Write(F, "InformationPng", Render(64, Information));
    Write(F, "QuestionPng", Render(64, Question));
    Write(F, "ErrorPng", Render(64, Error));
    Write(F, "WarningPng", Render(64, Warning));
    Write(F, "ProgramIcon", IconFile({ 16, 32, 48 }, ProgramIcon));
    Write(F, "UpArrowPng", Render(9, [](cairo_t* Cr) { Arrow(Cr, false); }));
    Write(F, "DownArrowPng", Render(9, [](cairo_t* Cr) { Arrow(Cr, true); }));
    const std::vector<TBoxPicture> Boxes = BoxPictures();
    for (size_t I = 0; I < Boxes.size(); ++I)
        Write(F, "BoxPicture" + std::to_string(I), RenderRect(Boxes[I].Width, Boxes[I].Height, Boxes[I].Paint));
    std::fprintf(F,
        "struct TSkinBoxPictureBytes {\n    const char16_t* Box;\n    const char16_t* Name;\n"
        "    const Byte* Png;\n    unsigned Size;\n};\n");
    std::fprintf(F, "inline const TSkinBoxPictureBytes SkinBoxPictureBytes[] = {\n");
    for (size_t I = 0; I < Boxes.size(); ++I)
        std::fprintf(F, "    { u\"%s\", u\"%s\", BoxPicture%zu, sizeof(BoxPicture%zu) },\n", Boxes[I].Box,
            Boxes[I].Name, I, I);
    std::fprintf(F, "};\n");
    if (std::fclose(F) != 0)
        return 1;
    return std::rename(Temp.c_str(), Argv[1]) == 0 ? 0 : 1;
}
