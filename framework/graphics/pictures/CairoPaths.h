// Paths the build-time picture generators share (each is a program of its
// own that links cairo and nothing of ours).
#pragma once

#include <cairo.h>
#include <cmath>

namespace CairoPaths {

// A W x H rectangle at (X, Y) with corners of radius R, as a closed
// sub-path.
inline void RoundedRect(cairo_t* Cr, double X, double Y, double W, double H, double R)
{
    cairo_new_sub_path(Cr);
    cairo_arc(Cr, X + W - R, Y + R, R, -M_PI / 2, 0);
    cairo_arc(Cr, X + W - R, Y + H - R, R, 0, M_PI / 2);
    cairo_arc(Cr, X + R, Y + H - R, R, M_PI / 2, M_PI);
    cairo_arc(Cr, X + R, Y + R, R, M_PI, 3 * M_PI / 2);
    cairo_close_path(Cr);
}

} // namespace CairoPaths
