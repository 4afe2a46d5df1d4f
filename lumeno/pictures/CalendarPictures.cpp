// Draws the calendar's pictures with cairo and writes them as byte arrays
// of a C++ include file for the wallpaper calendar library:
// - the shared pictures the data module hands to the calendar ("hot_ex",
//   a day's hot mark; "note_ex", the mark of a note cut short; "radio";
//   "photo"; "JournalIcon", the picture new journals start with), in the
//   order the data module indexes them;
// - the favourite icons the icon picker offers for events, journals and
//   notes (48 x 48, drawn to read at 16 pixels too).
// The pictures are this project's own; the build runs this once.
//
// Usage: CalendarPictures <output .inc>
#include "lumeno/pictures/PictureTable.h"
#include "framework/graphics/pictures/CairoPaths.h"
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using PictureTable::Bytes;
using Painter = std::function<void(cairo_t*)>;

// Channels run 0..1, as cairo takes them.
struct TRgb {
    double R, G, B;
};

// The dark colour used for the glyph strokes and small marks.
constexpr TRgb Ink { 0.16, 0.18, 0.22 };

// Alpha defaults to 1, fully opaque.
void Source(cairo_t* Cr, TRgb C, double A = 1)
{
    cairo_set_source_rgba(Cr, C.R, C.G, C.B, A);
}

// A W x H picture; the painter works on a unit square (0..1 across the
// smaller side) with round caps and joins.
Bytes Render(int W, int H, const Painter& Paint)
{
    // A new cairo image surface starts fully transparent, so the pictures have transparent
    // backgrounds.
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* Cr = cairo_create(Surface);
    // For a 20 x 11 picture the unit is 11 pixels, so x runs from 0 to 20/11 (about 1.82).
    // MoreNoteMark relies on this. For the 48-pixel icons, 0.035 units is about 1.7 pixels.
    const double Unit = W < H ? W : H;
    cairo_scale(Cr, Unit, Unit);
    cairo_set_line_cap(Cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(Cr, CAIRO_LINE_JOIN_ROUND);
    Paint(Cr);
    // The context is released before encoding, and the surface only after PictureTable::Png has
    // returned its bytes.
    cairo_destroy(Cr);
    Bytes Png = PictureTable::Png(Surface);
    cairo_surface_destroy(Surface);
    return Png;
}

// The current path filled with Fill and outlined a little darker, so an
// icon keeps its shape on light and dark grounds alike.
void FillOutlined(cairo_t* Cr, TRgb Fill, double Line = 0.035)
{
    Source(Cr, Fill);
    // fill_preserve keeps the path so the same shape can be stroked after the fill.
    cairo_fill_preserve(Cr);
    // Each channel is scaled by 0.55. For example, the star's {0.98, 0.78, 0.15} gets an outline
    // of about {0.54, 0.43, 0.08}.
    Source(Cr, { Fill.R * 0.55, Fill.G * 0.55, Fill.B * 0.55 });
    cairo_set_line_width(Cr, Line);
    cairo_stroke(Cr);
}

using CairoPaths::RoundedRect;

// Strokes at once, with whatever source and line width are current.
void Line(cairo_t* Cr, double X1, double Y1, double X2, double Y2)
{
    cairo_move_to(Cr, X1, Y1);
    cairo_line_to(Cr, X2, Y2);
    cairo_stroke(Cr);
}

void Disc(cairo_t* Cr, double X, double Y, double R)
{
    // A new sub-path keeps the arc from being joined by a line to the previous current point. The
    // disc is only added to the path; the caller fills or strokes it.
    cairo_new_sub_path(Cr);
    cairo_arc(Cr, X, Y, R, 0, 2 * M_PI);
}

// Ten corners, alternating outer and inner radius, 36 degrees apart and starting straight up at
// -pi/2. I = 0 moves to (Cx, Cy - Outer), and I = 1 lines to the inner point 54 degrees short of
// the positive x axis.
void StarPath(cairo_t* Cr, double Cx, double Cy, double Outer, double Inner)
{
    for (int I = 0; I < 10; ++I) {
        const double R = I % 2 ? Inner : Outer;
        const double A = -M_PI / 2 + I * M_PI / 5;
        (I ? cairo_line_to : cairo_move_to)(Cr, Cx + R * std::cos(A), Cy + R * std::sin(A));
    }
    cairo_close_path(Cr);
}

// ---- the shared pictures ----

void HotMark(cairo_t* Cr)
{
    // A small flame.
    cairo_move_to(Cr, 0.5, 0.06);
    // The outer flame is symmetric about x = 0.5, with its point at the top and a wide rounded
    // base.
    cairo_curve_to(Cr, 0.78, 0.32, 0.92, 0.52, 0.86, 0.7);
    cairo_curve_to(Cr, 0.8, 0.9, 0.62, 0.96, 0.5, 0.96);
    cairo_curve_to(Cr, 0.38, 0.96, 0.2, 0.9, 0.14, 0.7);
    cairo_curve_to(Cr, 0.08, 0.52, 0.26, 0.36, 0.5, 0.06);
    cairo_close_path(Cr);
    FillOutlined(Cr, { 0.93, 0.36, 0.12 }, 0.06);
    // The inner core is filled without an outline so that it reads as a highlight.
    cairo_move_to(Cr, 0.5, 0.46);
    cairo_curve_to(Cr, 0.66, 0.62, 0.7, 0.74, 0.64, 0.83);
    cairo_curve_to(Cr, 0.58, 0.9, 0.42, 0.9, 0.36, 0.83);
    cairo_curve_to(Cr, 0.3, 0.74, 0.36, 0.62, 0.5, 0.46);
    cairo_close_path(Cr);
    Source(Cr, { 1, 0.84, 0.3 });
    cairo_fill(Cr);
}

// 20 x 11: a blue tab with three white dots; the unit is the height.
void MoreNoteMark(cairo_t* Cr)
{
    // Because the unit is the 11-pixel height, W is the width in units. The dots sit at W/2 and
    // 0.45 either side of it (about 0.46, 0.91 and 1.36), and one fill paints all three.
    const double W = 20.0 / 11.0;
    RoundedRect(Cr, 0.05, 0.05, W - 0.1, 0.9, 0.3);
    FillOutlined(Cr, { 0.2, 0.42, 0.74 }, 0.09);
    cairo_set_source_rgb(Cr, 1, 1, 1);
    for (int I = 0; I < 3; ++I)
        Disc(Cr, W / 2 + (I - 1) * 0.45, 0.5, 0.13);
    cairo_fill(Cr);
}

void RadioGlyph(cairo_t* Cr)
{
    // The arcs span 1.2 pi to 1.8 pi. With y pointing down this is the upper side, centred
    // straight up, so the waves rise above the dot.
    Source(Cr, Ink);
    Disc(Cr, 0.5, 0.66, 0.1);
    cairo_fill(Cr);
    cairo_set_line_width(Cr, 0.09);
    for (double R : { 0.24, 0.42 }) {
        cairo_new_sub_path(Cr);
        cairo_arc(Cr, 0.5, 0.66, R, M_PI * 1.2, M_PI * 1.8);
        cairo_stroke(Cr);
    }
}

// The body and the top block are filled in one go. The white disc and the smaller ink disc on top
// of it form the lens.
void PhotoGlyph(cairo_t* Cr)
{
    Source(Cr, Ink);
    RoundedRect(Cr, 0.06, 0.28, 0.88, 0.6, 0.08);
    cairo_rectangle(Cr, 0.32, 0.16, 0.3, 0.14);
    cairo_fill(Cr);
    cairo_set_source_rgb(Cr, 1, 1, 1);
    Disc(Cr, 0.5, 0.58, 0.18);
    cairo_fill(Cr);
    Source(Cr, Ink);
    Disc(Cr, 0.5, 0.58, 0.1);
    cairo_fill(Cr);
}

// A notebook with rings and a label.
void JournalGlyph(cairo_t* Cr)
{
    // The white back page sits 0.04 right of the cover and is painted first, so the cover leaves a
    // white edge showing on the right.
    RoundedRect(Cr, 0.24, 0.08, 0.66, 0.86, 0.06);
    Source(Cr, { 1, 1, 1 });
    cairo_fill(Cr);
    RoundedRect(Cr, 0.2, 0.06, 0.64, 0.86, 0.06);
    FillOutlined(Cr, { 0.2, 0.45, 0.76 }, 0.04);
    RoundedRect(Cr, 0.36, 0.22, 0.38, 0.2, 0.03);
    Source(Cr, { 0.97, 0.97, 0.94 });
    cairo_fill(Cr);
    Source(Cr, { 0.45, 0.55, 0.7 });
    cairo_set_line_width(Cr, 0.035);
    Line(Cr, 0.42, 0.29, 0.68, 0.29);
    Line(Cr, 0.42, 0.35, 0.6, 0.35);
    cairo_set_line_width(Cr, 0.05);
    // Five rings at y = 0.16 to 0.80 cross the cover's left edge at x = 0.2.
    for (int I = 0; I < 5; ++I) {
        const double Y = 0.16 + I * 0.16;
        Source(Cr, { 0.78, 0.8, 0.84 });
        Line(Cr, 0.12, Y, 0.28, Y);
    }
}

// ---- the favourite icons ----

void Star(cairo_t* Cr)
{
    // With an outer radius of 0.44 the top point reaches y = 0.09.
    StarPath(Cr, 0.5, 0.53, 0.44, 0.19);
    FillOutlined(Cr, { 0.98, 0.78, 0.15 });
}

void Heart(cairo_t* Cr)
{
    // Four curves symmetric about x = 0.5; the point is at the bottom and the dip at (0.5, 0.26).
    cairo_move_to(Cr, 0.5, 0.88);
    cairo_curve_to(Cr, 0.2, 0.66, 0.06, 0.5, 0.08, 0.32);
    cairo_curve_to(Cr, 0.1, 0.12, 0.4, 0.06, 0.5, 0.26);
    cairo_curve_to(Cr, 0.6, 0.06, 0.9, 0.12, 0.92, 0.32);
    cairo_curve_to(Cr, 0.94, 0.5, 0.8, 0.66, 0.5, 0.88);
    cairo_close_path(Cr);
    FillOutlined(Cr, { 0.88, 0.16, 0.24 });
}

void Cake(cairo_t* Cr)
{
    RoundedRect(Cr, 0.12, 0.46, 0.76, 0.42, 0.06);
    FillOutlined(Cr, { 0.96, 0.62, 0.74 });
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_set_line_width(Cr, 0.06);
    // Six curves, each 0.12 wide, draw the icing wave from x = 0.14 to 0.86.
    cairo_move_to(Cr, 0.14, 0.6);
    for (int I = 0; I < 6; ++I)
        cairo_curve_to(Cr, 0.14 + I * 0.12 + 0.03, 0.68, 0.14 + I * 0.12 + 0.09, 0.68, 0.14 + (I + 1) * 0.12, 0.6);
    cairo_stroke(Cr);
    // A candle, then its flame on top of it.
    cairo_rectangle(Cr, 0.46, 0.24, 0.08, 0.22);
    FillOutlined(Cr, { 0.35, 0.6, 0.95 }, 0.025);
    cairo_move_to(Cr, 0.5, 0.06);
    cairo_curve_to(Cr, 0.6, 0.14, 0.58, 0.22, 0.5, 0.22);
    cairo_curve_to(Cr, 0.42, 0.22, 0.4, 0.14, 0.5, 0.06);
    FillOutlined(Cr, { 1, 0.7, 0.1 }, 0.02);
}

void Gift(cairo_t* Cr)
{
    cairo_rectangle(Cr, 0.14, 0.42, 0.72, 0.46);
    FillOutlined(Cr, { 0.85, 0.2, 0.2 });
    // The lid is wider than the box and drawn after it, so it covers the box's top edge.
    cairo_rectangle(Cr, 0.08, 0.3, 0.84, 0.14);
    FillOutlined(Cr, { 0.92, 0.26, 0.24 });
    cairo_rectangle(Cr, 0.44, 0.3, 0.12, 0.58);
    FillOutlined(Cr, { 0.2, 0.66, 0.3 }, 0.025);
    Source(Cr, { 0.2, 0.66, 0.3 });
    cairo_set_line_width(Cr, 0.07);
    // Both bow loops start and end at the middle of the lid top, and one stroke draws them both.
    cairo_move_to(Cr, 0.5, 0.3);
    cairo_curve_to(Cr, 0.3, 0.04, 0.14, 0.22, 0.5, 0.3);
    cairo_move_to(Cr, 0.5, 0.3);
    cairo_curve_to(Cr, 0.7, 0.04, 0.86, 0.22, 0.5, 0.3);
    cairo_stroke(Cr);
}

void Bell(cairo_t* Cr)
{
    // The bell body is symmetric about x = 0.5, then comes the clapper disc below it and the knob
    // on top.
    cairo_move_to(Cr, 0.5, 0.12);
    cairo_curve_to(Cr, 0.74, 0.12, 0.76, 0.34, 0.76, 0.5);
    cairo_curve_to(Cr, 0.76, 0.64, 0.82, 0.7, 0.9, 0.76);
    cairo_line_to(Cr, 0.1, 0.76);
    cairo_curve_to(Cr, 0.18, 0.7, 0.24, 0.64, 0.24, 0.5);
    cairo_curve_to(Cr, 0.24, 0.34, 0.26, 0.12, 0.5, 0.12);
    cairo_close_path(Cr);
    FillOutlined(Cr, { 0.95, 0.74, 0.2 });
    Disc(Cr, 0.5, 0.84, 0.08);
    FillOutlined(Cr, { 0.85, 0.6, 0.15 }, 0.025);
    Disc(Cr, 0.5, 0.09, 0.05);
    FillOutlined(Cr, { 0.85, 0.6, 0.15 }, 0.025);
}

void Flag(cairo_t* Cr)
{
    // The pole is stroked first, and the cloth is filled beside it.
    Source(Cr, { 0.4, 0.32, 0.26 });
    cairo_set_line_width(Cr, 0.07);
    Line(Cr, 0.2, 0.08, 0.2, 0.94);
    cairo_move_to(Cr, 0.24, 0.12);
    cairo_curve_to(Cr, 0.44, 0.04, 0.6, 0.22, 0.86, 0.12);
    cairo_line_to(Cr, 0.86, 0.54);
    cairo_curve_to(Cr, 0.6, 0.64, 0.44, 0.46, 0.24, 0.54);
    cairo_close_path(Cr);
    FillOutlined(Cr, { 0.2, 0.62, 0.35 });
}

void Phone(cairo_t* Cr)
{
    // A mobile phone: body, screen, button.
    RoundedRect(Cr, 0.26, 0.06, 0.48, 0.88, 0.09);
    FillOutlined(Cr, { 0.22, 0.6, 0.32 });
    cairo_rectangle(Cr, 0.32, 0.16, 0.36, 0.56);
    // The screen and the button share one pale green.
    Source(Cr, { 0.86, 0.95, 0.88 });
    cairo_fill(Cr);
    Disc(Cr, 0.5, 0.82, 0.05);
    Source(Cr, { 0.86, 0.95, 0.88 });
    cairo_fill(Cr);
}

void Plane(cairo_t* Cr)
{
    // The plane is drawn nose up and turned 45 degrees about the centre; with y pointing down, the
    // nose points to the upper right. No restore is needed, because Render drops the context after
    // painting.
    cairo_translate(Cr, 0.5, 0.5);
    cairo_rotate(Cr, M_PI / 4);
    cairo_translate(Cr, -0.5, -0.5);
    cairo_move_to(Cr, 0.5, 0.04);
    cairo_curve_to(Cr, 0.56, 0.04, 0.57, 0.12, 0.57, 0.2);
    cairo_line_to(Cr, 0.57, 0.38);
    cairo_line_to(Cr, 0.94, 0.58);
    cairo_line_to(Cr, 0.94, 0.66);
    cairo_line_to(Cr, 0.57, 0.56);
    cairo_line_to(Cr, 0.57, 0.78);
    cairo_line_to(Cr, 0.7, 0.88);
    cairo_line_to(Cr, 0.7, 0.94);
    cairo_line_to(Cr, 0.5, 0.88);
    cairo_line_to(Cr, 0.3, 0.94);
    cairo_line_to(Cr, 0.3, 0.88);
    cairo_line_to(Cr, 0.43, 0.78);
    cairo_line_to(Cr, 0.43, 0.56);
    cairo_line_to(Cr, 0.06, 0.66);
    cairo_line_to(Cr, 0.06, 0.58);
    cairo_line_to(Cr, 0.43, 0.38);
    cairo_line_to(Cr, 0.43, 0.2);
    cairo_curve_to(Cr, 0.43, 0.12, 0.44, 0.04, 0.5, 0.04);
    cairo_close_path(Cr);
    FillOutlined(Cr, { 0.26, 0.52, 0.86 });
}

void Car(cairo_t* Cr)
{
    // The body comes first. The two windows are then filled together in one pale blue.
    cairo_move_to(Cr, 0.06, 0.7);
    cairo_line_to(Cr, 0.06, 0.54);
    cairo_line_to(Cr, 0.2, 0.5);
    cairo_line_to(Cr, 0.32, 0.3);
    cairo_line_to(Cr, 0.68, 0.3);
    cairo_line_to(Cr, 0.8, 0.5);
    cairo_line_to(Cr, 0.94, 0.54);
    cairo_line_to(Cr, 0.94, 0.7);
    cairo_close_path(Cr);
    FillOutlined(Cr, { 0.86, 0.22, 0.2 });
    cairo_move_to(Cr, 0.36, 0.36);
    cairo_line_to(Cr, 0.48, 0.36);
    cairo_line_to(Cr, 0.48, 0.48);
    cairo_line_to(Cr, 0.28, 0.48);
    cairo_close_path(Cr);
    cairo_move_to(Cr, 0.54, 0.36);
    cairo_line_to(Cr, 0.64, 0.36);
    cairo_line_to(Cr, 0.72, 0.48);
    cairo_line_to(Cr, 0.54, 0.48);
    cairo_close_path(Cr);
    Source(Cr, { 0.75, 0.9, 1 });
    cairo_fill(Cr);
    // Each wheel is a dark outlined disc with a small light hub.
    for (double X : { 0.27, 0.73 }) {
        Disc(Cr, X, 0.72, 0.11);
        FillOutlined(Cr, { 0.22, 0.22, 0.25 });
        Disc(Cr, X, 0.72, 0.04);
        Source(Cr, { 0.8, 0.8, 0.82 });
        cairo_fill(Cr);
    }
}

void Sun(cairo_t* Cr)
{
    Source(Cr, { 0.98, 0.66, 0.1 });
    cairo_set_line_width(Cr, 0.07);
    // Eight rays 45 degrees apart, running from radius 0.3 to 0.44. The disc of radius 0.22 leaves
    // a gap of 0.08 before the rays.
    for (int I = 0; I < 8; ++I) {
        const double A = I * M_PI / 4;
        Line(Cr, 0.5 + 0.3 * std::cos(A), 0.5 + 0.3 * std::sin(A), 0.5 + 0.44 * std::cos(A), 0.5 + 0.44 * std::sin(A));
    }
    Disc(Cr, 0.5, 0.5, 0.22);
    FillOutlined(Cr, { 1, 0.82, 0.2 });
}

void Moon(cairo_t* Cr)
{
    cairo_new_sub_path(Cr);
    // The outer arc is followed, backwards, by an arc of a smaller circle shifted right and up;
    // closing the path cuts that side away and leaves a crescent.
    cairo_arc(Cr, 0.5, 0.5, 0.4, M_PI * 0.35, M_PI * 1.65);
    cairo_arc_negative(Cr, 0.64, 0.42, 0.32, M_PI * 1.45, M_PI * 0.62);
    cairo_close_path(Cr);
    FillOutlined(Cr, { 0.98, 0.9, 0.5 });
}

void Umbrella(cairo_t* Cr)
{
    cairo_move_to(Cr, 0.06, 0.5);
    cairo_curve_to(Cr, 0.1, 0.2, 0.3, 0.1, 0.5, 0.1);
    cairo_curve_to(Cr, 0.7, 0.1, 0.9, 0.2, 0.94, 0.5);
    // Four curves, each 0.22 wide, scallop the lower edge back from x = 0.94 to 0.06.
    cairo_curve_to(Cr, 0.86, 0.44, 0.78, 0.44, 0.72, 0.5);
    cairo_curve_to(Cr, 0.64, 0.44, 0.56, 0.44, 0.5, 0.5);
    cairo_curve_to(Cr, 0.44, 0.44, 0.36, 0.44, 0.28, 0.5);
    cairo_curve_to(Cr, 0.22, 0.44, 0.14, 0.44, 0.06, 0.5);
    cairo_close_path(Cr);
    FillOutlined(Cr, { 0.56, 0.3, 0.78 });
    Source(Cr, Ink);
    cairo_set_line_width(Cr, 0.06);
    // The shaft runs down from the canopy and ends in a hook to the left.
    cairo_move_to(Cr, 0.5, 0.5);
    cairo_line_to(Cr, 0.5, 0.82);
    cairo_curve_to(Cr, 0.5, 0.94, 0.34, 0.94, 0.34, 0.82);
    cairo_stroke(Cr);
}

void Music(cairo_t* Cr)
{
    Source(Cr, { 0.3, 0.28, 0.6 });
    // The beam is a filled quadrilateral joining the tops of the two stems.
    cairo_move_to(Cr, 0.36, 0.24);
    cairo_line_to(Cr, 0.82, 0.12);
    cairo_line_to(Cr, 0.82, 0.24);
    cairo_line_to(Cr, 0.36, 0.36);
    cairo_close_path(Cr);
    cairo_fill(Cr);
    cairo_set_line_width(Cr, 0.06);
    Line(Cr, 0.38, 0.28, 0.38, 0.74);
    Line(Cr, 0.8, 0.18, 0.8, 0.64);
    cairo_save(Cr);
    for (double X : { 0.28, 0.7 }) {
        cairo_save(Cr);
        // The exact comparison picks y 0.76 for the first head and 0.66 for the second. The path
        // is built under a 1.3 x 1 scale to make an oval, then filled after the restore.
        cairo_translate(Cr, X, X == 0.28 ? 0.76 : 0.66);
        cairo_scale(Cr, 1.3, 1);
        Disc(Cr, 0, 0, 0.09);
        cairo_restore(Cr);
        cairo_fill(Cr);
    }
    cairo_restore(Cr);
}

void Ball(cairo_t* Cr)
{
    const TRgb Colours[] = { { 0.9, 0.2, 0.2 }, { 1, 1, 1 }, { 0.2, 0.45, 0.85 }, { 1, 1, 1 }, { 0.98, 0.8, 0.15 },
        { 1, 1, 1 } };
    // Six 60-degree wedges alternate between colour and white, and then the rim is stroked once
    // over all of them.
    for (int I = 0; I < 6; ++I) {
        cairo_move_to(Cr, 0.5, 0.5);
        cairo_arc(Cr, 0.5, 0.5, 0.42, I * M_PI / 3, (I + 1) * M_PI / 3);
        cairo_close_path(Cr);
        Source(Cr, Colours[I]);
        cairo_fill(Cr);
    }
    Disc(Cr, 0.5, 0.5, 0.42);
    Source(Cr, { 0.35, 0.35, 0.4 });
    cairo_set_line_width(Cr, 0.035);
    cairo_stroke(Cr);
}

void Book(cairo_t* Cr)
{
    for (int Side = 0; Side < 2; ++Side) {
        // S is -1 for the left page and +1 for the right, which mirrors the same path about x =
        // 0.5.
        const double S = Side ? 1 : -1;
        cairo_move_to(Cr, 0.5, 0.26);
        cairo_curve_to(Cr, 0.5 + S * 0.14, 0.16, 0.5 + S * 0.3, 0.16, 0.5 + S * 0.42, 0.22);
        cairo_line_to(Cr, 0.5 + S * 0.42, 0.8);
        cairo_curve_to(Cr, 0.5 + S * 0.3, 0.74, 0.5 + S * 0.14, 0.74, 0.5, 0.84);
        cairo_close_path(Cr);
        FillOutlined(Cr, { 0.98, 0.96, 0.9 });
        Source(Cr, { 0.6, 0.6, 0.64 });
        cairo_set_line_width(Cr, 0.03);
        for (int L = 0; L < 4; ++L) {
            const double Y = 0.34 + L * 0.1;
            // Each text line rises 0.02 towards the page's outer edge.
            Line(Cr, 0.5 + S * 0.1, Y, 0.5 + S * 0.34, Y - 0.02);
        }
    }
    // A brown curve under the pages forms the cover's edge.
    Source(Cr, { 0.62, 0.36, 0.2 });
    cairo_set_line_width(Cr, 0.06);
    cairo_move_to(Cr, 0.06, 0.84);
    cairo_curve_to(Cr, 0.2, 0.8, 0.36, 0.82, 0.5, 0.9);
    cairo_curve_to(Cr, 0.64, 0.82, 0.8, 0.8, 0.94, 0.84);
    cairo_stroke(Cr);
}

void Clock(cairo_t* Cr)
{
    Disc(Cr, 0.5, 0.5, 0.42);
    FillOutlined(Cr, { 0.3, 0.55, 0.8 }, 0.04);
    Disc(Cr, 0.5, 0.5, 0.34);
    Source(Cr, { 1, 1, 1 });
    cairo_fill(Cr);
    Source(Cr, Ink);
    cairo_set_line_width(Cr, 0.03);
    // Twelve ticks 30 degrees apart, running from radius 0.27 to 0.31.
    for (int I = 0; I < 12; ++I) {
        const double A = I * M_PI / 6;
        Line(Cr, 0.5 + 0.27 * std::cos(A), 0.5 + 0.27 * std::sin(A), 0.5 + 0.31 * std::cos(A),
            0.5 + 0.31 * std::sin(A));
    }
    cairo_set_line_width(Cr, 0.055);
    // One hand points straight up to y = 0.26; the other reaches (0.66, 0.58).
    Line(Cr, 0.5, 0.5, 0.5, 0.26);
    Line(Cr, 0.5, 0.5, 0.66, 0.58);
}

void Pin(cairo_t* Cr)
{
    cairo_move_to(Cr, 0.5, 0.94);
    cairo_curve_to(Cr, 0.36, 0.7, 0.18, 0.56, 0.18, 0.38);
    // From pi to 2 pi is the upper half of the circle (y points down), which gives the pin its
    // round head above the point.
    cairo_arc(Cr, 0.5, 0.38, 0.32, M_PI, 2 * M_PI);
    cairo_curve_to(Cr, 0.82, 0.56, 0.64, 0.7, 0.5, 0.94);
    cairo_close_path(Cr);
    FillOutlined(Cr, { 0.9, 0.26, 0.22 });
    Disc(Cr, 0.5, 0.38, 0.12);
    Source(Cr, { 1, 1, 1 });
    cairo_fill(Cr);
}

void Smiley(cairo_t* Cr)
{
    Disc(Cr, 0.5, 0.5, 0.42);
    FillOutlined(Cr, { 1, 0.84, 0.25 });
    Source(Cr, Ink);
    for (double X : { 0.36, 0.64 }) {
        Disc(Cr, X, 0.4, 0.055);
        cairo_fill(Cr);
    }
    cairo_set_line_width(Cr, 0.06);
    cairo_new_sub_path(Cr);
    // From 0.2 pi to 0.8 pi is the lower half, so the mouth curves up into a smile.
    cairo_arc(Cr, 0.5, 0.52, 0.22, M_PI * 0.2, M_PI * 0.8);
    cairo_stroke(Cr);
}

void Tree(cairo_t* Cr)
{
    cairo_rectangle(Cr, 0.44, 0.78, 0.12, 0.16);
    FillOutlined(Cr, { 0.5, 0.32, 0.18 }, 0.025);
    cairo_move_to(Cr, 0.5, 0.06);
    // Three tiers: out and in again down the right, back up the left.
    const double Steps[][2] = { { 0.26, 0.32 }, { 0.12, 0.32 }, { 0.32, 0.56 }, { 0.18, 0.56 }, { 0.4, 0.8 } };
    for (const auto& P : Steps)
        cairo_line_to(Cr, 0.5 + P[0], P[1]);
    for (int I = 4; I >= 0; --I)
        cairo_line_to(Cr, 0.5 - Steps[I][0], Steps[I][1]);
    cairo_close_path(Cr);
    FillOutlined(Cr, { 0.16, 0.56, 0.28 });
    // A small star of outer radius 0.08, at the very top of the tree.
    StarPath(Cr, 0.5, 0.08, 0.08, 0.035);
    Source(Cr, { 1, 0.8, 0.1 });
    cairo_fill(Cr);
}

void Check(cairo_t* Cr)
{
    Disc(Cr, 0.5, 0.5, 0.42);
    FillOutlined(Cr, { 0.24, 0.68, 0.34 });
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_set_line_width(Cr, 0.1);
    cairo_move_to(Cr, 0.3, 0.52);
    cairo_line_to(Cr, 0.45, 0.66);
    cairo_line_to(Cr, 0.7, 0.36);
    cairo_stroke(Cr);
}

void Warning(cairo_t* Cr)
{
    cairo_move_to(Cr, 0.5, 0.08);
    cairo_line_to(Cr, 0.94, 0.86);
    cairo_line_to(Cr, 0.06, 0.86);
    cairo_close_path(Cr);
    FillOutlined(Cr, { 0.98, 0.62, 0.12 }, 0.05);
    Source(Cr, Ink);
    cairo_set_line_width(Cr, 0.09);
    Line(Cr, 0.5, 0.36, 0.5, 0.6);
    Disc(Cr, 0.5, 0.74, 0.05);
    cairo_fill(Cr);
}

void Cup(cairo_t* Cr)
{
    Source(Cr, { 0.55, 0.35, 0.22 });
    cairo_set_line_width(Cr, 0.06);
    cairo_new_sub_path(Cr);
    // The handle is stroked first, so the cup body, filled after it, covers its inner end.
    cairo_arc(Cr, 0.72, 0.52, 0.12, -M_PI / 2, M_PI / 2);
    cairo_stroke(Cr);
    cairo_move_to(Cr, 0.14, 0.34);
    cairo_line_to(Cr, 0.74, 0.34);
    cairo_line_to(Cr, 0.68, 0.78);
    cairo_curve_to(Cr, 0.66, 0.86, 0.62, 0.88, 0.56, 0.88);
    cairo_line_to(Cr, 0.32, 0.88);
    cairo_curve_to(Cr, 0.26, 0.88, 0.22, 0.86, 0.2, 0.78);
    cairo_close_path(Cr);
    FillOutlined(Cr, { 0.93, 0.93, 0.9 });
    // A dark band just under the rim.
    cairo_rectangle(Cr, 0.17, 0.36, 0.54, 0.08);
    Source(Cr, { 0.45, 0.27, 0.14 });
    cairo_fill(Cr);
    Source(Cr, { 0.6, 0.6, 0.62 });
    cairo_set_line_width(Cr, 0.04);
    // Two S-shaped wisps of steam rise from y = 0.26 to 0.08.
    for (double X : { 0.36, 0.52 }) {
        cairo_move_to(Cr, X, 0.26);
        cairo_curve_to(Cr, X - 0.06, 0.2, X + 0.06, 0.14, X, 0.08);
        cairo_stroke(Cr);
    }
}

void House(cairo_t* Cr)
{
    cairo_rectangle(Cr, 0.2, 0.46, 0.6, 0.44);
    FillOutlined(Cr, { 0.96, 0.88, 0.7 });
    // The roof is drawn after the wall, so its lower edge covers the wall's top edge.
    cairo_move_to(Cr, 0.5, 0.1);
    cairo_line_to(Cr, 0.94, 0.5);
    cairo_line_to(Cr, 0.06, 0.5);
    cairo_close_path(Cr);
    FillOutlined(Cr, { 0.78, 0.26, 0.2 });
    cairo_rectangle(Cr, 0.42, 0.64, 0.16, 0.26);
    FillOutlined(Cr, { 0.5, 0.32, 0.18 }, 0.025);
}

void Letter(cairo_t* Cr)
{
    RoundedRect(Cr, 0.08, 0.22, 0.84, 0.58, 0.05);
    FillOutlined(Cr, { 0.97, 0.97, 0.95 });
    Source(Cr, { 0.55, 0.55, 0.6 });
    cairo_set_line_width(Cr, 0.045);
    // The flap's V meets at (0.5, 0.56), where the red seal is painted.
    cairo_move_to(Cr, 0.1, 0.25);
    cairo_line_to(Cr, 0.5, 0.56);
    cairo_line_to(Cr, 0.9, 0.25);
    cairo_stroke(Cr);
    Disc(Cr, 0.5, 0.56, 0.07);
    Source(Cr, { 0.86, 0.2, 0.22 });
    cairo_fill(Cr);
}

// Width and Height are in pixels; the painter draws in units of the smaller of the two.
struct TPicture {
    const char* Name;
    int Width, Height;
    Painter Paint;
};

// The data module takes these by index: keep the order.
const std::vector<TPicture>& SharedPictures()
{
    // Built on first use and kept. The position in this list is the index the data module uses.
    static const std::vector<TPicture> List = {
        { "hot_ex", 16, 16, HotMark },
        { "note_ex", 20, 11, MoreNoteMark },
        { "radio", 16, 16, RadioGlyph },
        { "photo", 16, 16, PhotoGlyph },
        { "JournalIcon", 32, 32, JournalGlyph },
    };
    return List;
}

const std::vector<TPicture>& FavouriteIcons()
{
    // Every favourite icon is 48 x 48.
    constexpr int S = 48;
    static const std::vector<TPicture> List = {
        { "star", S, S, Star },
        { "heart", S, S, Heart },
        { "cake", S, S, Cake },
        { "gift", S, S, Gift },
        { "bell", S, S, Bell },
        { "flag", S, S, Flag },
        { "phone", S, S, Phone },
        { "plane", S, S, Plane },
        { "car", S, S, Car },
        { "sun", S, S, Sun },
        { "moon", S, S, Moon },
        { "umbrella", S, S, Umbrella },
        { "music", S, S, Music },
        { "ball", S, S, Ball },
        { "book", S, S, Book },
        { "clock", S, S, Clock },
        { "pin", S, S, Pin },
        { "smiley", S, S, Smiley },
        { "tree", S, S, Tree },
        { "check", S, S, Check },
        { "warning", S, S, Warning },
        { "cup", S, S, Cup },
        { "house", S, S, House },
        { "letter", S, S, Letter },
    };
    return List;
}

// Each picture is rendered in list order and paired with its name. Struct, Name and Prefix are
// passed through unchanged for PictureTable to write.
PictureTable::TTable Table(const char* Struct, const char* Name, const char* Prefix, const std::vector<TPicture>& List)
{
    PictureTable::TTable T { Struct, Name, Prefix, {} };
    for (const TPicture& P : List)
        T.Entries.push_back({ P.Name, Render(P.Width, P.Height, P.Paint) });
    return T;
}

} // namespace

int main(int Argc, char** Argv)
{
    // A wrong argument count exits with 2, a failed write with 1, and success with 0.
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s <output .inc>\n", Argv[0]);
        return 2;
    }
    // Both tables go into one include file, the shared pictures first.
    const bool Ok = PictureTable::WriteInclude(Argv[1], "CalendarPictures",
        { Table("TCalendarPicture", "CalendarPictureTable", "CalendarPng_", SharedPictures()),
            Table("TFavIconPicture", "FavIconPictureTable", "FavIconPng_", FavouriteIcons()) });
    return Ok ? 0 : 1;
}
