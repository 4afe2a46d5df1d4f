// The root window's picture: set as every root-picture setter does, and
// read back.
#include "platform/win/X11PresenterState.h"
#include <cstring>
// Xlib last: its macros (None, Bool, Status...) must not reach our headers.
#include <X11/Xlib.h>

namespace {

// The pixmap a root-picture property (_XROOTPMAP_ID, ESETROOT_PMAP_ID)
// names; 0 when none.
Pixmap CurrentRootPicture(Display* Dpy, Window Root, Atom RootPixmap)
{
    Atom Type = 0;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    Pixmap Result = 0;
    if (XGetWindowProperty(Dpy, Root, RootPixmap, 0, 1, False, XA_PIXMAP, &Type, &Format, &Count, &After, &Data) ==
            Success &&
        Type == XA_PIXMAP && Format == 32 && Count == 1 && Data)
        Result = *reinterpret_cast<Pixmap*>(Data);
    if (Data)
        XFree(Data);
    return Result;
}

// The pixmap both root-picture properties name, when they name the same
// one: the previous setter's, which it left to whoever sets the next.
Pixmap PreviousRootPicture(Display* Dpy, Window Root, Atom RootPixmap, Atom SetRootPixmap)
{
    const Pixmap A = CurrentRootPicture(Dpy, Root, RootPixmap);
    return A && A == CurrentRootPicture(Dpy, Root, SetRootPixmap) ? A : 0;
}

// The largest root picture read back: as large as the picture layer's
// bitmaps may be.
constexpr Int64 MaxRootPicturePixels = 100'000'000;

} // namespace

bool TX11Presenter::SetDesktopPicture(const TPixelRows& Picture)
{
    std::lock_guard Guard(F->Lock);
    if (!F->Dpy || Picture.Width <= 0 || Picture.Height <= 0 || Picture.Stride < Picture.Width * 4)
        return false;
    // The picture is made on a connection of its own that is closed with
    // RetainPermanent: it outlives this program, as every root-picture
    // setter's does, and the next setter frees it with XKillClient.
    Display* Own = XOpenDisplay(DisplayString(F->Dpy));
    if (!Own)
        return false;
    std::atomic<bool> OwnLost { false };
    WatchConnectionLoss(Own, &OwnLost);
    TErrorTrap Trap(F->Dpy);
    const Pixmap P = XCreatePixmap(Own, F->Root, unsigned(Picture.Width), unsigned(Picture.Height), unsigned(F->Depth));
    XSync(Own, False);
    F->PutPicture(P, Picture, { 0, 0, Picture.Width, Picture.Height });
    const Pixmap Previous = PreviousRootPicture(F->Dpy, F->Root, F->RootPixmap, F->SetRootPixmap);
    // X tiles the background from the root's origin.
    XSetWindowBackgroundPixmap(F->Dpy, F->Root, P);
    XClearWindow(F->Dpy, F->Root);
    // Published for the programs that show the desktop through their own
    // windows (terminals, compositors).
    XChangeProperty(F->Dpy, F->Root, F->RootPixmap, XA_PIXMAP, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&P), 1);
    XChangeProperty(F->Dpy, F->Root, F->SetRootPixmap, XA_PIXMAP, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&P), 1);
    if (Previous && Previous != P)
        XKillClient(F->Dpy, Previous);
    const bool Ok = !Trap.Failed();
    XSetCloseDownMode(Own, RetainPermanent);
    XCloseDisplay(Own);
    return Ok;
}

bool TX11Presenter::ReadDesktopPicture(TPixelBuffer& Picture)
{
    std::lock_guard Guard(F->Lock);
    if (!F->Dpy)
        return false;
    const Pixmap P = CurrentRootPicture(F->Dpy, F->Root, F->RootPixmap);
    if (!P)
        return false;
    TErrorTrap Trap(F->Dpy);
    Window Root = 0;
    int X = 0, Y = 0;
    unsigned W = 0, H = 0, Border = 0, Depth = 0;
    // The property may name a pixmap that is gone, or one of any size:
    // only one the screen could show is read.
    if (!XGetGeometry(F->Dpy, P, &Root, &X, &Y, &W, &H, &Border, &Depth) || Trap.Failed() || W == 0 || H == 0 ||
        W > 65535 || H > 65535 || Int64(W) * H > MaxRootPicturePixels)
        return false;
    XImage* Image = XGetImage(F->Dpy, P, 0, 0, W, H, AllPlanes, ZPixmap);
    if (!Image || Trap.Failed()) {
        if (Image)
            XDestroyImage(Image);
        return false;
    }
    Picture.SetSize(Integer(W), Integer(H));
    const bool Plain = Image->bits_per_pixel == 32 && Image->red_mask == 0xFF0000 && Image->green_mask == 0xFF00 &&
        Image->blue_mask == 0xFF && Image->byte_order == LSBFirst;
    for (unsigned Row = 0; Row < H; ++Row) {
        Byte* To = Picture.ScanLine(Integer(Row));
        if (Plain) {
            std::memcpy(To, Image->data + size_t(Row) * size_t(Image->bytes_per_line), size_t(W) * 4);
            for (unsigned Col = 0; Col < W; ++Col)
                To[Col * 4 + 3] = 255;
            continue;
        }
        for (unsigned Col = 0; Col < W; ++Col) {
            const unsigned long V = XGetPixel(Image, int(Col), int(Row));
            Picture.SetPixel(Integer(Col), Integer(Row), Cardinal(0xFF000000u | (V & 0xFFFFFFu)));
        }
    }
    XDestroyImage(Image);
    return true;
}
