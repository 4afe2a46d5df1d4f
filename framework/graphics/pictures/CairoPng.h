// What the build-time picture generators share besides paths: a picture
// painted with cairo as PNG bytes, a colour as cairo's source, and bytes
// written as a C++ byte array.
#pragma once

#include <cairo.h>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace CairoPng {

using Bytes = std::vector<unsigned char>;
using Painter = std::function<void(cairo_t*)>;

inline cairo_status_t AppendBytes(void* Closure, const unsigned char* Data, unsigned int Length)
{
    auto* Out = static_cast<Bytes*>(Closure);
    Out->insert(Out->end(), Data, Data + Length);
    return CAIRO_STATUS_SUCCESS;
}

inline Bytes Png(cairo_surface_t* Surface)
{
    Bytes Out;
    cairo_surface_write_to_png_stream(Surface, &AppendBytes, &Out);
    return Out;
}

// Paints in pixels on a transparent Width x Height picture.
inline Bytes Render(int Width, int Height, const Painter& Paint)
{
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
    cairo_t* Cr = cairo_create(Surface);
    Paint(Cr);
    cairo_destroy(Cr);
    Bytes Out = Png(Surface);
    cairo_surface_destroy(Surface);
    return Out;
}

// 0xRRGGBB as the source colour.
inline void Rgb(cairo_t* Cr, unsigned Color, double Alpha = 1)
{
    cairo_set_source_rgba(Cr, ((Color >> 16) & 255) / 255.0, ((Color >> 8) & 255) / 255.0, (Color & 255) / 255.0,
        Alpha);
}

inline void WriteBytes(FILE* F, const std::string& Name, const Bytes& Data)
{
    std::fprintf(F, "inline const Byte %s[] = {", Name.c_str());
    for (size_t I = 0; I < Data.size(); ++I)
        std::fprintf(F, "%s%u,", I % 24 ? "" : "\n", Data[I]);
    std::fprintf(F, "\n};\n");
}

} // namespace CairoPng
