#include "platform/vcl/tests/X11TestClient.h"
#include <array>
#include <cstdio>
#include <map>
#include <vector>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

// Sends a 32-bit client message of Type about Window to Target, through a
// connection of its own.
bool SendClientMessage(const std::string& DisplayName, unsigned long Window, bool ToRoot, const char* Type,
    const std::vector<const char*>& Atoms, long First)
{
    // A connection of its own, so the program's own connection never sees this request or its
    // errors.
    Display* Dpy = XOpenDisplay(DisplayName.c_str());
    if (!Dpy)
        return false;
    XEvent E {};
    E.xclient.type = ClientMessage;
    E.xclient.window = Window;
    E.xclient.message_type = XInternAtom(Dpy, Type, False);
    E.xclient.format = 32;
    // Filled in order: First, when there is one, then one slot per atom. For a maximise that is
    // l[0] = 1 or 0 (add or remove), then the vertical and horizontal atoms in l[1] and l[2].
    int At = 0;
    if (First >= 0)
        E.xclient.data.l[At++] = First;
    for (const char* Name : Atoms)
        E.xclient.data.l[At++] = long(XInternAtom(Dpy, Name, False));
    const ::Window Target = ToRoot ? DefaultRootWindow(Dpy) : Window;
    // A message to the root reaches only the client that redirects or selects the root's
    // substructure, which is where a window manager listens; a message to the window itself needs
    // no mask.
    const long Mask = ToRoot ? SubstructureRedirectMask | SubstructureNotifyMask : 0;
    if (ToRoot)
        E.xclient.data.l[3] = 2; // a pager: the user's own doing
    const bool Sent = XSendEvent(Dpy, Target, False, Mask, &E) != 0;
    XCloseDisplay(Dpy);
    return Sent;
}

}

std::string Hex(unsigned long Window)
{
    // Room for "0x" and sixteen hex digits of a 64-bit id, with the terminator.
    char Text[32];
    std::snprintf(Text, sizeof Text, "0x%lx", Window);
    return Text;
}

bool SendDeleteWindow(const std::string& DisplayName, unsigned long Window)
{
    // No leading value, so the atom sits in l[0]; l[1], the time, stays 0, which X reads as
    // CurrentTime.
    return SendClientMessage(DisplayName, Window, false, "WM_PROTOCOLS", { "WM_DELETE_WINDOW" }, -1);
}

bool SendMaximize(const std::string& DisplayName, unsigned long Window, bool Maximize)
{
    return SendClientMessage(DisplayName, Window, true, "_NET_WM_STATE",
        { "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ" }, Maximize ? 1 : 0);
}

bool KeysChangeTheKeymap(const std::string& DisplayName, const std::function<void()>& PressKeys)
{
    Display* Dpy = XOpenDisplay(DisplayName.c_str());
    if (!Dpy)
        return false;
    int Opcode = 0, Event = 0, Error = 0, Major = XkbMajorVersion, Minor = XkbMinorVersion;
    // The version numbers it answers are not used; the call sets XKB up on this connection.
    XkbQueryExtension(Dpy, &Opcode, &Event, &Error, &Major, &Minor);
    // A client hears of changes to the keymap it has read.
    XKeysymToKeycode(Dpy, XK_Shift_L);
    // The keymap read is on the server before any key is sent.
    XSync(Dpy, False);
    PressKeys();
    // The keys were taken before the presser ended: a change they made
    // has been sent by then.
    XSync(Dpy, False);
    XEvent E;
    // Looks only at what is already queued and never blocks: the XSync above has fetched
    // everything the server sent.
    const bool Changed = XCheckTypedEvent(Dpy, MappingNotify, &E);
    XCloseDisplay(Dpy);
    return Changed;
}

bool KeyboardGrabbedByAnother(const std::string& DisplayName)
{
    Display* Dpy = XOpenDisplay(DisplayName.c_str());
    if (!Dpy)
        return false;
    XSetWindowAttributes Attributes {};
    const ::Window Probe =
        XCreateWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &Attributes);
    const int Answer = XGrabKeyboard(Dpy, Probe, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    // Should the grab ever succeed, it is let go at once, so the probe leaves the keyboard as it
    // found it.
    if (Answer == GrabSuccess)
        XUngrabKeyboard(Dpy, CurrentTime);
    XDestroyWindow(Dpy, Probe);
    XCloseDisplay(Dpy);
    // Any other answer, GrabNotViewable among them, counts as no grab.
    return Answer == AlreadyGrabbed;
}

struct TStandInWindowManager::TState {
    Display* Dpy = nullptr;
    bool Ok = false;
    // Counted over the whole life of the window manager, not reset by Serve.
    int Requests = 0;
    // Per window its extents as Frame got them: left, right, top, bottom.
    std::map<unsigned long, std::array<long, 4>> Frames;
    // The frame windows of TakeIn, and where each window lies in its own.
    struct TTakenIn {
        Window Frame;
        int Left, Top;
    };
    std::map<unsigned long, TTakenIn> TakenIn;
};

namespace {

// A global, because an Xlib error handler is a plain function with no room for state of its own.
bool RedirectRefused = false;
int NoteRefusal(Display*, XErrorEvent*)
{
    RedirectRefused = true;
    return 0;
}

}

TStandInWindowManager::TStandInWindowManager(const std::string& DisplayName)
    : F(new TState)
{
    F->Dpy = XOpenDisplay(DisplayName.c_str());
    if (!F->Dpy)
        return;
    // Only one client may redirect the root's children: refused when
    // another window manager runs.
    RedirectRefused = false;
    XErrorHandler Old = XSetErrorHandler(NoteRefusal);
    XSelectInput(F->Dpy, DefaultRootWindow(F->Dpy), SubstructureRedirectMask | SubstructureNotifyMask);
    // Brings the BadAccess back while NoteRefusal is still installed; without the sync the error
    // could reach the old handler later.
    XSync(F->Dpy, False);
    XSetErrorHandler(Old);
    F->Ok = !RedirectRefused;
}

TStandInWindowManager::~TStandInWindowManager()
{
    if (F->Dpy)
        XCloseDisplay(F->Dpy);
    delete F;
}

bool TStandInWindowManager::Ok() const
{
    return F->Ok;
}

int TStandInWindowManager::Serve()
{
    XSync(F->Dpy, False);
    const Atom State = XInternAtom(F->Dpy, "_NET_WM_STATE", False);
    while (XPending(F->Dpy) > 0) {
        XEvent E;
        XNextEvent(F->Dpy, &E);
        if (E.type == MapRequest) {
            // Mapped as asked, with no frame of its own.
            XMapWindow(F->Dpy, E.xmaprequest.window);
        } else if (E.type == ConfigureRequest) {
            XWindowChanges C {};
            const auto Framed = F->Frames.find(E.xconfigurerequest.window);
            const bool HasFrame = Framed != F->Frames.end();
            // Shifted by the frame's left and top. With Frame(W, 4, 4, 20, 4), a request for (100,
            // 50) puts W at (104, 70), so the frame's corner lands on (100, 50).
            C.x = E.xconfigurerequest.x + int(HasFrame ? Framed->second[0] : 0);
            C.y = E.xconfigurerequest.y + int(HasFrame ? Framed->second[2] : 0);
            C.width = E.xconfigurerequest.width;
            C.height = E.xconfigurerequest.height;
            XConfigureWindow(F->Dpy, E.xconfigurerequest.window,
                unsigned(E.xconfigurerequest.value_mask & (CWX | CWY | CWWidth | CWHeight)), &C);
        } else if (E.type == ClientMessage && E.xclient.message_type == State) {
            // Only counted: the state is never applied here; Show does that when the test says so.
            ++F->Requests;
        }
    }
    XSync(F->Dpy, False);
    return F->Requests;
}

void TStandInWindowManager::Frame(unsigned long Window, long Left, long Right, long Top, long Bottom)
{
    F->Frames[Window] = { Left, Right, Top, Bottom };
    const long Extents[] = { Left, Right, Top, Bottom };
    // Format 32 data is passed as an array of long, as Xlib takes it.
    XChangeProperty(F->Dpy, Window, XInternAtom(F->Dpy, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(Extents), 4);
    XSync(F->Dpy, False);
}

void TStandInWindowManager::Resize(unsigned long Window, unsigned Width, unsigned Height)
{
    // Requests from the client that redirects are carried out, not sent back to it, so this and
    // Place act at once.
    XResizeWindow(F->Dpy, Window, Width, Height);
    XSync(F->Dpy, False);
}

void TStandInWindowManager::Place(unsigned long Window, int X, int Y, unsigned Width, unsigned Height)
{
    XMoveResizeWindow(F->Dpy, Window, X, Y, Width, Height);
    XSync(F->Dpy, False);
}

void TStandInWindowManager::Show(unsigned long Window, TShown Shown)
{
    std::vector<Atom> States;
    // VerticalOnly adds the vertical atom alone; NotMaximised leaves the list empty and so writes
    // an empty property.
    if (Shown != NotMaximised)
        States.push_back(XInternAtom(F->Dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    if (Shown == Maximised)
        States.push_back(XInternAtom(F->Dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    XChangeProperty(F->Dpy, Window, XInternAtom(F->Dpy, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(States.data()), int(States.size()));
    XSync(F->Dpy, False);
}

void TStandInWindowManager::TakeIn(unsigned long Window, int Left, int Top)
{
    XWindowAttributes A {};
    if (!XGetWindowAttributes(F->Dpy, Window, &A))
        return;
    // The frame is made as wide and high as the window plus Left and Top: no room right or below.
    const ::Window Frame = XCreateSimpleWindow(F->Dpy, DefaultRootWindow(F->Dpy), 0, 0, unsigned(A.width + Left),
        unsigned(A.height + Top), 0, 0, 0);
    // Back on the root when this connection closes, as with any window
    // manager that ends.
    XAddToSaveSet(F->Dpy, Window);
    // A window that is mapped is unmapped by the reparent and mapped again inside the frame.
    XReparentWindow(F->Dpy, Window, Frame, Left, Top);
    XMapWindow(F->Dpy, Frame);
    F->TakenIn[Window] = { Frame, Left, Top };
    XSync(F->Dpy, False);
}

void TStandInWindowManager::PlaceFrame(unsigned long Window, int X, int Y)
{
    const auto It = F->TakenIn.find(Window);
    XWindowAttributes A {};
    if (It == F->TakenIn.end() || !XGetWindowAttributes(F->Dpy, Window, &A))
        return;
    // The frame goes up and left by the window's place in it: with TakeIn(W, 5, 22), PlaceFrame(W,
    // 100, 200) moves the frame to (95, 178).
    XMoveWindow(F->Dpy, It->second.Frame, X - It->second.Left, Y - It->second.Top);
    XEvent E {};
    E.xconfigure.type = ConfigureNotify;
    E.xconfigure.event = Window;
    E.xconfigure.window = Window;
    E.xconfigure.x = X;
    E.xconfigure.y = Y;
    E.xconfigure.width = A.width;
    E.xconfigure.height = A.height;
    // Moving the frame gives the window no real ConfigureNotify, and one after a reparent would
    // hold coordinates inside the frame; this synthetic one holds screen coordinates and the
    // current size.
    XSendEvent(F->Dpy, Window, False, StructureNotifyMask, &E);
    XSync(F->Dpy, False);
}
