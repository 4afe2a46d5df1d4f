// Draws the programs' icons for the desktop entries, 48 x 48 PNG:
// "lumeno", the tray icon's calendar leaf with a landscape on it;
// "sorvane", a memory card with a photo coming back out of it.
//
// Usage: ProgramIcons <output .png> lumeno|sorvane
#include <cairo.h>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Icons are drawn on a 16-unit grid and scaled by Size / 16, which is 3 pixels per unit.
constexpr int Size = 48;

void Rgb(cairo_t* Cr, unsigned C)
{
    // Splits 0xRRGGBB into three channels scaled to 0..1: for example, 0xFF8000 gives 1, about
    // 0.502 and 0.
    cairo_set_source_rgb(Cr, ((C >> 16) & 255) / 255.0, ((C >> 8) & 255) / 255.0, (C & 255) / 255.0);
}

void Box(cairo_t* Cr, double X, double Y, double W, double H, unsigned C)
{
    Rgb(Cr, C);
    cairo_rectangle(Cr, X, Y, W, H);
    cairo_fill(Cr);
}

void Polygon(cairo_t* Cr, const double (*Points)[2], int Count, unsigned C)
{
    // Points must hold at least Count pairs, and Count must be at least 1; the path closes back to
    // the first point before it is filled.
    cairo_move_to(Cr, Points[0][0], Points[0][1]);
    for (int I = 1; I < Count; ++I)
        cairo_line_to(Cr, Points[I][0], Points[I][1]);
    cairo_close_path(Cr);
    Rgb(Cr, C);
    cairo_fill(Cr);
}

void Dot(cairo_t* Cr, double X, double Y, double R, unsigned C)
{
    // 6.2832 is about 2π, a full circle.
    cairo_arc(Cr, X, Y, R, 0, 6.2832);
    Rgb(Cr, C);
    cairo_fill(Cr);
}

// On a 16-unit grid, scaled to the icon.
void Lumeno(cairo_t* Cr)
{
    // Later fills paint over earlier ones, so this larger box shows only as a half-unit rim around
    // the next one, and the two narrow boxes reaching row 0 stick out above the top edge.
    Box(Cr, 0.5, 1.5, 15, 14, 0x1E3A5A);
    Box(Cr, 1, 2, 14, 13, 0xF8F8F8);
    Box(Cr, 1, 2, 14, 3, 0xD05030);
    Box(Cr, 4, 0, 2, 3, 0x1E3A5A);
    Box(Cr, 10, 0, 2, 3, 0x1E3A5A);
    Box(Cr, 2, 6, 12, 5.5, 0x60A8E0);
    Dot(Cr, 11, 8, 1.2, 0xF0C020);
    const double Hills[][2] = { { 2, 14 }, { 2, 11 }, { 5, 9 }, { 8, 11 }, { 11, 9 }, { 14, 10 }, { 14, 14 } };
    Polygon(Cr, Hills, 7, 0x3C8C3C);
}

void Sorvane(cairo_t* Cr)
{
    // Five points cut one corner diagonally: the right edge starts 3 units below the top.
    const double Card[][2] = { { 1.5, 0.5 }, { 9.5, 0.5 }, { 12.5, 3.5 }, { 12.5, 15.5 }, { 1.5, 15.5 } };
    Polygon(Cr, Card, 5, 0x2E3440);
    for (double X : { 3.5, 5.5, 7.5 })
        Box(Cr, X, 1.5, 1, 3, 0xE0B040);
    // Three nested boxes, inset by half a unit and then one unit, make a frame, a border and the
    // picture area that the hills and dot then cover.
    Box(Cr, 5.5, 6.5, 10, 8, 0x5A6470);
    Box(Cr, 6, 7, 9, 7, 0xF8F8F8);
    Box(Cr, 7, 8, 7, 5, 0x60A8E0);
    const double Hills[][2] = { { 7, 13 }, { 9, 10.5 }, { 11, 12 }, { 12.5, 11 }, { 14, 12.5 }, { 14, 13 } };
    Polygon(Cr, Hills, 6, 0x3C8C3C);
    Dot(Cr, 12.3, 9.3, 0.8, 0xF0C020);
}

} // namespace

int main(int Argc, char** Argv)
{
    // Anything other than an output path followed by one of the two known names is a usage error
    // and exits with 2.
    if (Argc != 3 || (std::strcmp(Argv[2], "lumeno") != 0 && std::strcmp(Argv[2], "sorvane") != 0)) {
        std::fprintf(stderr, "usage: ProgramIcons <output .png> lumeno|sorvane\n");
        return 2;
    }
    // An ARGB32 image surface starts fully transparent, so unpainted pixels stay clear in the PNG.
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Size, Size);
    cairo_t* Cr = cairo_create(Surface);
    cairo_scale(Cr, Size / 16.0, Size / 16.0);
    if (std::strcmp(Argv[2], "lumeno") == 0)
        Lumeno(Cr);
    else
        Sorvane(Cr);
    // The context is released before writing, and the surface stays alive until its own destroy
    // call.
    cairo_destroy(Cr);
    const bool Ok = cairo_surface_write_to_png(Surface, Argv[1]) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(Surface);
    // Exit code 1 means the PNG could not be written.
    return Ok ? 0 : 1;
}
