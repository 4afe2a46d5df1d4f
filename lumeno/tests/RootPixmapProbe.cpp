/*
 * Reads the root window's background pixmap ids on an X display and checks whether a pixmap still
 * exists. Each call opens and closes its own connection.
 */
#include "lumeno/tests/RootPixmapProbe.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace LumenoTesting {

namespace {

int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

unsigned long RootProperty(Display* D, const char* Name)
{
    Atom Type = 0;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    unsigned long Result = 0;
    // Asks for one unit of type PIXMAP; any other type or count, or a failed request, leaves 0.
    if (XGetWindowProperty(D, DefaultRootWindow(D), XInternAtom(D, Name, False), 0, 1, False, XA_PIXMAP, &Type, &Format,
            &Count, &After, &Data) == Success &&
        Count == 1 && Data)
        Result = *reinterpret_cast<Pixmap*>(Data);
    if (Data)
        XFree(Data);
    return Result;
}

} // namespace

TRootPixmaps ReadRootPixmaps(const std::string& DisplayName)
{
    TRootPixmaps Result;
    Display* D = XOpenDisplay(DisplayName.c_str());
    if (!D)
        return Result;
    Result.RootPixmap = RootProperty(D, "_XROOTPMAP_ID");
    Result.SetRootPixmap = RootProperty(D, "ESETROOT_PMAP_ID");
    XCloseDisplay(D);
    return Result;
}

bool PixmapLive(const std::string& DisplayName, unsigned long P, unsigned& Width, unsigned& Height)
{
    Display* D = XOpenDisplay(DisplayName.c_str());
    if (!D)
        return false;
    Window Root;
    int X, Y;
    unsigned Border, Depth;
    // The syncs before and after make sure the only error reaching the silencing handler is the
    // one from XGetGeometry, before the old handler is restored.
    XSync(D, False);
    XErrorHandler Old = XSetErrorHandler(&IgnoreXError);
    const bool Ok = XGetGeometry(D, P, &Root, &X, &Y, &Width, &Height, &Border, &Depth) != 0;
    XSync(D, False);
    XSetErrorHandler(Old);
    XCloseDisplay(D);
    return Ok;
}

}
