// Draws the wallpaper's desktop control pictures (48 x 48 PNG, a white
// sign on a dark translucent disc) with cairo and writes them as byte
// arrays of a C++ include file for the wallpaper calendar library, with
// a table of their control names. The pictures are this project's own;
// the build runs this once.
//
// Usage: ControlPictures <output .inc>
#include "lumeno/pictures/PictureTable.h"
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using PictureTable::Bytes;
using Painter = std::function<void(cairo_t*)>;

// Pixel width and height of every picture; Render scales the context by it, so signs are drawn in
// 0..1 units, e.g. 0.5 lands on pixel 24.
constexpr int Size = 48;

// The disc, then the sign painted on a unit square (0..1) in white.
Bytes Render(const Painter& Sign)
{
    // Each control gets a fresh ARGB32 surface, so everything outside the disc stays fully
    // transparent in the PNG.
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Size, Size);
    cairo_t* Cr = cairo_create(Surface);
    cairo_scale(Cr, Size, Size);
    // The outline is stroked 0.03 wide about radius 0.47, so it reaches out to 0.485 and stays
    // inside the square.
    cairo_arc(Cr, 0.5, 0.5, 0.47, 0, 2 * M_PI);
    cairo_set_source_rgba(Cr, 0.08, 0.1, 0.14, 0.62);
    // Keeping the circle path lets the stroke below outline exactly the disc just filled.
    cairo_fill_preserve(Cr);
    cairo_set_source_rgba(Cr, 1, 1, 1, 0.55);
    cairo_set_line_width(Cr, 0.03);
    cairo_stroke(Cr);
    // Every sign starts from opaque white, a 0.06 line and round caps and joins; a sign that
    // changes colour or width changes only this context, which is destroyed before the next
    // picture.
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_set_line_width(Cr, 0.06);
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
    Sign(Cr);
    // The context is destroyed before encoding, and the surface only after Png has read it.
    cairo_destroy(Cr);
    Bytes Png = PictureTable::Png(Surface);
    cairo_surface_destroy(Surface);
    return Png;
}

// Strokes at once, so each call is a separate segment in the current width and colour.
void Line(cairo_t* Cr, double X1, double Y1, double X2, double Y2)
{
    cairo_move_to(Cr, X1, Y1);
    cairo_line_to(Cr, X2, Y2);
    cairo_stroke(Cr);
}

void Box(cairo_t* Cr, double X, double Y, double W, double H, bool Fill)
{
    cairo_rectangle(Cr, X, Y, W, H);
    // Fill picks a solid rectangle or its outline in the current line width.
    Fill ? cairo_fill(Cr) : cairo_stroke(Cr);
}

// Right puts the tip at x 0.7 with the base at 0.38; the left triangle mirrors it about 0.5 (tip
// 0.3, base 0.62); both span y 0.3 to 0.7.
void Triangle(cairo_t* Cr, bool Right)
{
    const double Tip = Right ? 0.7 : 0.3;
    const double Back = Right ? 0.38 : 0.62;
    cairo_move_to(Cr, Back, 0.3);
    cairo_line_to(Cr, Tip, 0.5);
    cairo_line_to(Cr, Back, 0.7);
    cairo_close_path(Cr);
    cairo_fill(Cr);
}

void Star(cairo_t* Cr)
{
    // Ten points, 36 degrees apart from straight up, alternate between radius 0.27 (even I) and
    // 0.12 (odd I) around (0.5, 0.52); I = 0 is the top tip at y 0.25.
    for (int I = 0; I < 10; ++I) {
        const double R = I % 2 ? 0.12 : 0.27;
        const double A = -M_PI / 2 + I * M_PI / 5;
        (I ? cairo_line_to : cairo_move_to)(Cr, 0.5 + R * std::cos(A), 0.52 + R * std::sin(A));
    }
    cairo_close_path(Cr);
    cairo_fill(Cr);
}

// Name becomes both the table row's name and part of its byte array's name, so it must be a C
// identifier.
struct TControl {
    const char* Name;
    Painter Sign;
};

// Built once on first call; main writes the rows in this order.
const std::vector<TControl>& Controls()
{
    static const std::vector<TControl> List = {
        { "menu",
            [](cairo_t* Cr) {
                for (double Y : { 0.34, 0.5, 0.66 })
                    Line(Cr, 0.3, Y, 0.7, Y);
            } },
        { "toggle_icons",
            [](cairo_t* Cr) {
                // Two by two squares of side 0.17 at 0.3 and 0.53, leaving a 0.06 gap between
                // them.
                for (double X : { 0.3, 0.53 })
                    for (double Y : { 0.3, 0.53 })
                        Box(Cr, X, Y, 0.17, 0.17, true);
            } },
        { "toggle_calendar",
            [](cairo_t* Cr) {
                // The thinner line keeps the calendar frame from swallowing its cells.
                cairo_set_line_width(Cr, 0.045);
                Box(Cr, 0.28, 0.3, 0.44, 0.4, false);
                Box(Cr, 0.28, 0.3, 0.44, 0.09, true);
                // Two rows of three cells, 0.12 apart across and 0.11 down.
                for (int R = 0; R < 2; ++R)
                    for (int C = 0; C < 3; ++C)
                        Box(Cr, 0.34 + C * 0.12, 0.47 + R * 0.11, 0.07, 0.06, true);
            } },
        { "toggle_notes",
            [](cairo_t* Cr) {
                cairo_set_line_width(Cr, 0.045);
                cairo_move_to(Cr, 0.32, 0.27);
                cairo_line_to(Cr, 0.58, 0.27);
                cairo_line_to(Cr, 0.68, 0.37);
                cairo_line_to(Cr, 0.68, 0.73);
                cairo_line_to(Cr, 0.32, 0.73);
                cairo_close_path(Cr);
                cairo_stroke(Cr);
                for (double Y : { 0.45, 0.55, 0.65 })
                    Line(Cr, 0.4, Y, 0.6, Y);
            } },
        { "next", [](cairo_t* Cr) { Triangle(Cr, true); } },
        { "prev", [](cairo_t* Cr) { Triangle(Cr, false); } },
        { "featured", [](cairo_t* Cr) { Star(Cr); } },
        { "active_print",
            [](cairo_t* Cr) {
                cairo_set_line_width(Cr, 0.045);
                Box(Cr, 0.36, 0.26, 0.28, 0.14, false);
                Box(Cr, 0.26, 0.4, 0.48, 0.2, true);
                cairo_set_source_rgb(Cr, 1, 1, 1);
                Box(Cr, 0.36, 0.55, 0.28, 0.18, false);
            } },
        { "active_home",
            [](cairo_t* Cr) {
                cairo_move_to(Cr, 0.5, 0.26);
                cairo_line_to(Cr, 0.74, 0.48);
                cairo_line_to(Cr, 0.66, 0.48);
                cairo_line_to(Cr, 0.66, 0.72);
                cairo_line_to(Cr, 0.34, 0.72);
                cairo_line_to(Cr, 0.34, 0.48);
                cairo_line_to(Cr, 0.26, 0.48);
                cairo_close_path(Cr);
                cairo_fill(Cr);
            } },
        { "gps",
            [](cairo_t* Cr) {
                // With y growing downward, the arc from 0.85 pi to 2.15 pi runs over the top, and
                // the line to y 0.76 closes it into a pin.
                cairo_arc(Cr, 0.5, 0.42, 0.15, M_PI * 0.85, M_PI * 2.15);
                cairo_line_to(Cr, 0.5, 0.76);
                cairo_close_path(Cr);
                cairo_fill(Cr);
                // The hole is painted in the disc colour at full alpha, so it shows a little
                // darker than the translucent disc around it.
                cairo_set_source_rgba(Cr, 0.08, 0.1, 0.14, 1);
                cairo_arc(Cr, 0.5, 0.42, 0.06, 0, 2 * M_PI);
                cairo_fill(Cr);
            } },
        { "copyright",
            [](cairo_t* Cr) {
                cairo_set_line_width(Cr, 0.05);
                cairo_arc(Cr, 0.5, 0.5, 0.24, 0, 2 * M_PI);
                cairo_stroke(Cr);
                // The inner arc skips the quarter facing right (angle 0), which makes the C.
                cairo_arc(Cr, 0.5, 0.5, 0.11, M_PI * 0.25, M_PI * 1.75);
                cairo_stroke(Cr);
            } },
        { "kxr",
            [](cairo_t* Cr) {
                // A memory card.
                cairo_move_to(Cr, 0.34, 0.26);
                cairo_line_to(Cr, 0.58, 0.26);
                cairo_line_to(Cr, 0.68, 0.36);
                cairo_line_to(Cr, 0.68, 0.74);
                cairo_line_to(Cr, 0.34, 0.74);
                cairo_close_path(Cr);
                cairo_fill(Cr);
                // The contact slots are painted in the disc colour at full alpha over the white
                // card.
                cairo_set_source_rgba(Cr, 0.08, 0.1, 0.14, 1);
                for (int I = 0; I < 4; ++I)
                    Box(Cr, 0.39 + I * 0.065, 0.31, 0.035, 0.1, true);
            } },
        { "music",
            [](cairo_t* Cr) {
                cairo_arc(Cr, 0.4, 0.66, 0.08, 0, 2 * M_PI);
                cairo_fill(Cr);
                Line(Cr, 0.47, 0.66, 0.47, 0.3);
                Line(Cr, 0.47, 0.3, 0.64, 0.38);
            } },
        { "photo",
            [](cairo_t* Cr) {
                Box(Cr, 0.26, 0.36, 0.48, 0.32, true);
                Box(Cr, 0.4, 0.3, 0.16, 0.08, true);
                // The lens is painted in the disc colour at full alpha over the white body.
                cairo_set_source_rgba(Cr, 0.08, 0.1, 0.14, 1);
                cairo_arc(Cr, 0.5, 0.52, 0.1, 0, 2 * M_PI);
                cairo_fill(Cr);
            } },
        { "radio",
            [](cairo_t* Cr) {
                cairo_arc(Cr, 0.5, 0.58, 0.05, 0, 2 * M_PI);
                cairo_fill(Cr);
                cairo_set_line_width(Cr, 0.05);
                for (double R : { 0.12, 0.21 }) {
                    // Arcs from 1.2 pi to 1.8 pi are centred on 1.5 pi, which points up because y
                    // grows downward.
                    cairo_arc(Cr, 0.5, 0.58, R, M_PI * 1.2, M_PI * 1.8);
                    cairo_stroke(Cr);
                }
            } },
    };
    return List;
}

} // namespace

int main(int Argc, char** Argv)
{
    // Exit code 2 means bad arguments; 1 means the include could not be written.
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s <output .inc>\n", Argv[0]);
        return 2;
    }
    // Struct, table name and array prefix: "menu" becomes the array ControlPng_menu and the row {
    // u"menu", ControlPng_menu, sizeof(ControlPng_menu) }.
    PictureTable::TTable Table { "TControlPicture", "ControlPictureTable", "ControlPng_", {} };
    for (const TControl& C : Controls())
        Table.Entries.push_back({ C.Name, Render(C.Sign) });
    // WriteInclude writes to a ".tmp" file beside the output and renames it only after a clean
    // close.
    return PictureTable::WriteInclude(Argv[1], "ControlPictures", { Table }) ? 0 : 1;
}
