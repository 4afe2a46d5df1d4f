/*
 * Implements the fake tray over an Xlib connection of its own. The constructor opens the display,
 * creates and maps the tray window, publishes a 32-bit visual when asked and one exists, takes the
 * tray selection and only then broadcasts MANAGER to the root, so a client reacting to MANAGER
 * finds an owner. Pump reads the queued client messages and docks each requesting window in the
 * next slot to the right. Depth, XEmbedInfo and Viewable look at any window through the same
 * connection.
 */
#include "platform/vcl/tests/X11FakeTray.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct TFakeTray::TState {
    Display* Dpy = nullptr;
    ::Window Root = 0, Own = 0;
    Atom Opcode = 0, XEmbedInfoAtom = 0;
    // The side of each icon's square slot, in pixels; it also sets the tray window's size.
    int Slot = 24;
    // Windows in the order they docked: an icon's index times Slot is its x in the tray window.
    std::vector<unsigned long> Docked;
};

TFakeTray::TFakeTray(const std::string& DisplayName, bool OfferAlphaVisual, int Slot)
    : F(std::make_unique<TState>())
{
    F->Dpy = XOpenDisplay(DisplayName.c_str());
    // On failure Dpy stays null and Ok answers false.
    if (!F->Dpy)
        return;
    F->Slot = Slot;
    const int Screen = DefaultScreen(F->Dpy);
    F->Root = RootWindow(F->Dpy, Screen);
    F->Opcode = XInternAtom(F->Dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
    F->XEmbedInfoAtom = XInternAtom(F->Dpy, "_XEMBED_INFO", False);
    const Atom Selection = XInternAtom(F->Dpy, "_NET_SYSTEM_TRAY_S0", False);
    // Room for four slots in a row: with Slot 24 the window is 96 x 24 at 600,560.
    F->Own = XCreateSimpleWindow(F->Dpy, F->Root, 600, 560, unsigned(Slot * 4), unsigned(Slot), 0, 0, 0xC0C0C0);
    XSelectInput(F->Dpy, F->Own, SubstructureNotifyMask);
    if (OfferAlphaVisual) {
        XVisualInfo Info {};
        // With no 32-bit TrueColor visual on the screen, no visual property is set.
        if (XMatchVisualInfo(F->Dpy, Screen, 32, TrueColor, &Info)) {
            long Id = long(Info.visualid);
            XChangeProperty(F->Dpy, F->Own, XInternAtom(F->Dpy, "_NET_SYSTEM_TRAY_VISUAL", False), XA_VISUALID, 32,
                PropModeReplace, reinterpret_cast<unsigned char*>(&Id), 1);
        }
    }
    XMapWindow(F->Dpy, F->Own);
    XSetSelectionOwner(F->Dpy, Selection, F->Own, CurrentTime);
    XEvent E {};
    E.xclient.type = ClientMessage;
    E.xclient.window = F->Root;
    E.xclient.message_type = XInternAtom(F->Dpy, "MANAGER", False);
    E.xclient.format = 32;
    E.xclient.data.l[0] = CurrentTime;
    E.xclient.data.l[1] = long(Selection);
    E.xclient.data.l[2] = long(F->Own);
    XSendEvent(F->Dpy, F->Root, False, StructureNotifyMask, &E);
    // Flushes the selection and the announcement before the constructor returns.
    XSync(F->Dpy, False);
}

TFakeTray::~TFakeTray()
{
    // Closing the connection ends the tray: its window goes, the selection
    // is free, and the save set hands the icons back to the root.
    if (F->Dpy)
        XCloseDisplay(F->Dpy);
}

bool TFakeTray::Ok() const
{
    return F->Dpy != nullptr;
}

unsigned long TFakeTray::Window() const
{
    return F->Own;
}

const std::vector<unsigned long>& TFakeTray::Pump()
{
    // The first sync brings in the requests clients sent before this call.
    XSync(F->Dpy, False);
    while (XPending(F->Dpy) > 0) {
        XEvent E;
        XNextEvent(F->Dpy, &E);
        // Only opcode 0 (request dock) is handled; l[2] carries the icon's window. A repeated
        // request for the same window docks it again in a new slot and lists it twice.
        if (E.type != ClientMessage || E.xclient.message_type != F->Opcode || E.xclient.data.l[1] != 0)
            continue;
        const ::Window Icon = ::Window(E.xclient.data.l[2]);
        const int Place = int(F->Docked.size());
        XAddToSaveSet(F->Dpy, Icon);
        // The third icon, Place 2, goes to x 48 with Slot 24.
        XReparentWindow(F->Dpy, Icon, F->Own, Place * F->Slot, 0);
        XResizeWindow(F->Dpy, Icon, unsigned(F->Slot), unsigned(F->Slot));
        XMapWindow(F->Dpy, Icon);
        F->Docked.push_back(Icon);
    }
    XSync(F->Dpy, False);
    return F->Docked;
}

int TFakeTray::Depth(unsigned long Window)
{
    XWindowAttributes A {};
    // A window whose attributes cannot be read reports depth 0.
    return XGetWindowAttributes(F->Dpy, Window, &A) ? A.depth : 0;
}

std::vector<long> TFakeTray::XEmbedInfo(unsigned long Window)
{
    Atom Type = 0;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    std::vector<long> Values;
    // Reads at most two values, version and flags. A missing property or one of a format other
    // than 32 gives an empty vector.
    if (XGetWindowProperty(F->Dpy, Window, F->XEmbedInfoAtom, 0, 2, False, AnyPropertyType, &Type, &Format, &Count,
            &After, &Data) == Success &&
        Data) {
        if (Format == 32)
            Values.assign(reinterpret_cast<long*>(Data), reinterpret_cast<long*>(Data) + Count);
        XFree(Data);
    }
    return Values;
}

bool TFakeTray::Viewable(unsigned long Window)
{
    XWindowAttributes A {};
    // IsViewable also needs every ancestor mapped.
    return XGetWindowAttributes(F->Dpy, Window, &A) && A.map_state == IsViewable;
}
