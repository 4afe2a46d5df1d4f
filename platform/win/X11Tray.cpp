#include "platform/win/X11Tray.h"
#include "platform/win/Input.h"
#include "platform/win/X11Visual.h"
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
// Xlib last: its macros (None, Bool, Status...) must not reach our headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr long SystemTrayRequestDock = 0;
constexpr long XEmbedMapped = 1;

constexpr long IconEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
    LeaveWindowMask | StructureNotifyMask;

// The picture's pixels are 0xAARRGGBB words; the area of the source that
// falls on each target pixel is averaged, so an icon made for 32 pixels
// still reads at 16.
TPixelBuffer ScaledPicture(const TPixelBuffer& Source, Integer Width, Integer Height)
{
    TPixelBuffer Target(Width, Height);
    const Integer SW = Source.Width(), SH = Source.Height();
    for (Integer Y = 0; Y < Height; ++Y) {
        const Integer Y0 = Y * SH / Height, Y1 = std::max(Y0 + 1, (Y + 1) * SH / Height);
        for (Integer X = 0; X < Width; ++X) {
            const Integer X0 = X * SW / Width, X1 = std::max(X0 + 1, (X + 1) * SW / Width);
            // Colours weighed by their opacity: a clear pixel adds none.
            unsigned long Sum[4] = {};
            for (Integer SY = Y0; SY < Y1; ++SY)
                for (Integer SX = X0; SX < X1; ++SX) {
                    const Cardinal P = Source.Pixel(SX, SY);
                    const Cardinal A = P >> 24;
                    Sum[0] += (P & 0xFF) * A;
                    Sum[1] += ((P >> 8) & 0xFF) * A;
                    Sum[2] += ((P >> 16) & 0xFF) * A;
                    Sum[3] += A;
                }
            const auto Count = static_cast<unsigned long>((Y1 - Y0) * (X1 - X0));
            Cardinal Out = 0;
            if (Sum[3]) {
                Out = Cardinal(Sum[0] / Sum[3]) | Cardinal(Sum[1] / Sum[3]) << 8 | Cardinal(Sum[2] / Sum[3]) << 16 |
                    Cardinal(Sum[3] / Count) << 24;
            }
            Target.SetPixel(X, Y, Out);
        }
    }
    return Target;
}

}

struct TX11Tray::TState {
    Display* Dpy = nullptr;
    int ScreenNo = 0;
    Window Root = 0;
    Atom Selection = 0, Manager = 0, Opcode = 0, XEmbedInfo = 0, TrayVisual = 0;
    Window TrayOwner = 0;

    struct TIcon {
        Window Win = 0;
        Window Tray = 0; // the tray it asked to dock in
        RECT Bounds {};
        bool Shown = false;
        bool Docked = false;
        Visual* Vis = nullptr;
        int Depth = 0;
        Colormap Map = 0;
        bool Alpha = false; // a 32-bit visual: the icon's opacity shows
        TPixelBuffer Composed; // the window's picture as last sent
        TPixelBuffer Picture; // the icon picture, when it has one
    };
    std::map<HWND, TIcon> Icons;
    std::map<Window, HWND> Handles;

    TIcon* Find(HWND Wnd)
    {
        auto It = Icons.find(Wnd);
        return It == Icons.end() ? nullptr : &It->second;
    }

    Window CurrentOwner()
    {
        // Its end is seen as the window's destruction. Asked each time: a
        // tray that comes after another may get the same window number.
        const Window Owner = XGetSelectionOwner(Dpy, Selection);
        if (Owner)
            XSelectInput(Dpy, Owner, StructureNotifyMask);
        TrayOwner = Owner;
        return Owner;
    }

    // The visual the tray offers for its icons, when it is a 32-bit one.
    bool OfferedVisual(Window Owner, XVisualInfo& Info)
    {
        Atom Type = 0;
        int Format = 0;
        unsigned long Count = 0, After = 0;
        unsigned char* Data = nullptr;
        if (XGetWindowProperty(Dpy, Owner, TrayVisual, 0, 1, False, XA_VISUALID, &Type, &Format, &Count, &After,
                &Data) != Success ||
            !Data)
            return false;
        const bool Valid = Type == XA_VISUALID && Format == 32 && Count == 1;
        const VisualID Id = Valid ? VisualID(*reinterpret_cast<const long*>(Data)) : 0;
        XFree(Data);
        if (!Valid)
            return false;
        XVisualInfo Wanted {};
        Wanted.visualid = Id;
        Wanted.screen = ScreenNo;
        int Found = 0;
        XVisualInfo* List = XGetVisualInfo(Dpy, VisualIDMask | VisualScreenMask, &Wanted, &Found);
        const bool Usable = List && Found > 0 && List[0].depth == 32 && List[0].c_class == TrueColor;
        if (Usable)
            Info = List[0];
        if (List)
            XFree(List);
        return Usable;
    }

    void Dock(HWND Wnd, TIcon& I)
    {
        const Window Owner = CurrentOwner();
        if (!Owner || I.Win)
            return;
        XVisualInfo Info {};
        I.Alpha = OfferedVisual(Owner, Info);
        I.Vis = I.Alpha ? Info.visual : DefaultVisual(Dpy, ScreenNo);
        I.Depth = I.Alpha ? Info.depth : DefaultDepth(Dpy, ScreenNo);
        XSetWindowAttributes A {};
        unsigned long Mask = CWEventMask | CWBackPixel | CWBorderPixel;
        A.event_mask = IconEvents;
        A.background_pixel = 0;
        A.border_pixel = 0;
        if (I.Alpha) {
            I.Map = XCreateColormap(Dpy, Root, I.Vis, AllocNone);
            A.colormap = I.Map;
            Mask |= CWColormap;
        }
        const int W = std::max<int>(I.Bounds.right - I.Bounds.left, 1);
        const int H = std::max<int>(I.Bounds.bottom - I.Bounds.top, 1);
        I.Win = XCreateWindow(Dpy, Root, 0, 0, unsigned(W), unsigned(H), 0, I.Depth, InputOutput, I.Vis, Mask, &A);
        Handles[I.Win] = Wnd;
        XClassHint Class;
        char Name[] = "quorvale";
        Class.res_name = Name;
        Class.res_class = Name;
        XSetClassHint(Dpy, I.Win, &Class);
        // Trays that size a slot by what the icon asks for read these.
        XSizeHints Hints {};
        Hints.flags = PSize | PMinSize | PBaseSize;
        Hints.width = Hints.min_width = Hints.base_width = W;
        Hints.height = Hints.min_height = Hints.base_height = H;
        XSetWMNormalHints(Dpy, I.Win, &Hints);
        // XEmbed version 0, to be mapped by the tray.
        long Info2[2] = { 0, XEmbedMapped };
        XChangeProperty(Dpy, I.Win, XEmbedInfo, XEmbedInfo, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(Info2), 2);
        XEvent E {};
        E.xclient.type = ClientMessage;
        E.xclient.window = Owner;
        E.xclient.message_type = Opcode;
        E.xclient.format = 32;
        E.xclient.data.l[0] = CurrentTime;
        E.xclient.data.l[1] = SystemTrayRequestDock;
        E.xclient.data.l[2] = long(I.Win);
        XSendEvent(Dpy, Owner, False, NoEventMask, &E);
        I.Tray = Owner;
        XFlush(Dpy);
    }

    void Undock(TIcon& I)
    {
        if (!I.Win)
            return;
        Handles.erase(I.Win);
        XDestroyWindow(Dpy, I.Win);
        if (I.Map)
            XFreeColormap(Dpy, I.Map);
        I.Win = 0;
        I.Map = 0;
        I.Docked = false;
        XFlush(Dpy);
    }

    // Where the tray put the window, on the screen; the window tree is
    // told when it changed, so the pointer finds it there.
    void Follow(HWND Wnd, TIcon& I)
    {
        XWindowAttributes A {};
        int X = 0, Y = 0;
        Window Child = 0;
        if (!XGetWindowAttributes(Dpy, I.Win, &A) || !XTranslateCoordinates(Dpy, I.Win, Root, 0, 0, &X, &Y, &Child))
            return;
        const RECT R { X, Y, X + A.width, Y + A.height };
        if (R == I.Bounds)
            return;
        I.Bounds = R;
        TInputEvent Placed = TInputEvent::WindowEvent(TInputEvent::Placed, Wnd);
        Placed.Bounds = R;
        PostInput(Placed);
    }

    // The picture the tray shows: the icon over clear pixels where the
    // visual keeps opacity, else over the window's own picture.
    void Draw(TIcon& I)
    {
        if (!I.Win || !I.Docked)
            return;
        XWindowAttributes A {};
        if (!XGetWindowAttributes(Dpy, I.Win, &A) || A.width <= 0 || A.height <= 0)
            return;
        const Integer W = A.width, H = A.height;
        TPixelBuffer Shown(W, H);
        for (Integer Y = 0; Y < H; ++Y)
            for (Integer X = 0; X < W; ++X) {
                const bool Inside = X < I.Composed.Width() && Y < I.Composed.Height();
                const Cardinal Under = Inside ? I.Composed.Pixel(X, Y) | 0xFF000000u : 0xFFFFFFFFu;
                Shown.SetPixel(X, Y, I.Picture.Width() > 0 && I.Alpha ? 0 : Under);
            }
        if (I.Picture.Width() > 0) {
            // Square, in the middle of a slot that may not be.
            const Integer Side = std::min(W, H), Left = (W - Side) / 2, Top = (H - Side) / 2;
            const TPixelBuffer Icon = ScaledPicture(I.Picture, Side, Side);
            for (Integer Y = Top; Y < Top + Side; ++Y)
                for (Integer X = Left; X < Left + Side; ++X) {
                    const Cardinal P = Icon.Pixel(X - Left, Y - Top), Q = Shown.Pixel(X, Y);
                    const Cardinal Alpha = P >> 24;
                    Cardinal Out = 0;
                    // Premultiplied over what lies below (clear or the picture).
                    for (int Shift = 0; Shift < 24; Shift += 8) {
                        const Cardinal C = (P >> Shift) & 0xFF, B = (Q >> Shift) & 0xFF;
                        Out |= ((C * Alpha + B * (255 - Alpha) * (Q >> 24) / 255 + 127) / 255) << Shift;
                    }
                    const Cardinal OutAlpha = Alpha + (Q >> 24) * (255 - Alpha) / 255;
                    Shown.SetPixel(X, Y, Out | OutAlpha << 24);
                }
        }
        XImage* Img = XCreateImage(Dpy, I.Vis, unsigned(I.Depth), ZPixmap, 0, nullptr, unsigned(W), unsigned(H), 32, 0);
        if (!Img)
            return;
        Img->data = static_cast<char*>(std::malloc(size_t(Img->bytes_per_line) * size_t(H)));
        if (!Img->data) {
            XDestroyImage(Img);
            return;
        }
        for (Integer Y = 0; Y < H; ++Y)
            for (Integer X = 0; X < W; ++X) {
                const Cardinal P = Shown.Pixel(X, Y);
                unsigned long Pixel = ChannelInMask(I.Vis->red_mask, (P >> 16) & 0xFF) |
                    ChannelInMask(I.Vis->green_mask, (P >> 8) & 0xFF) | ChannelInMask(I.Vis->blue_mask, P & 0xFF);
                if (I.Alpha)
                    Pixel |= (unsigned long)(P >> 24) << 24;
                XPutPixel(Img, int(X), int(Y), Pixel);
            }
        GC Gc = XCreateGC(Dpy, I.Win, 0, nullptr);
        XPutImage(Dpy, I.Win, Gc, Img, 0, 0, 0, 0, unsigned(W), unsigned(H));
        XFreeGC(Dpy, Gc);
        XDestroyImage(Img);
        XFlush(Dpy);
    }

    bool IconEvent(XEvent& E, HWND Wnd, TIcon& I);
};

TX11Tray::TX11Tray(Display* Dpy, int ScreenNo)
    : F(std::make_unique<TState>())
{
    F->Dpy = Dpy;
    F->ScreenNo = ScreenNo;
    F->Root = RootWindow(Dpy, ScreenNo);
    F->Selection = XInternAtom(Dpy, ("_NET_SYSTEM_TRAY_S" + std::to_string(ScreenNo)).c_str(), False);
    F->Manager = XInternAtom(Dpy, "MANAGER", False);
    F->Opcode = XInternAtom(Dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
    F->XEmbedInfo = XInternAtom(Dpy, "_XEMBED_INFO", False);
    F->TrayVisual = XInternAtom(Dpy, "_NET_SYSTEM_TRAY_VISUAL", False);
    // A tray that starts announces itself with MANAGER on the root; what
    // the root already tells this connection stays.
    XWindowAttributes A {};
    XGetWindowAttributes(Dpy, F->Root, &A);
    XSelectInput(Dpy, F->Root, A.your_event_mask | StructureNotifyMask);
    F->CurrentOwner();
}

TX11Tray::~TX11Tray()
{
    for (auto& [Wnd, I] : F->Icons)
        F->Undock(I);
}

void TX11Tray::Adopt(HWND Wnd)
{
    auto [It, New] = F->Icons.try_emplace(Wnd);
    TState::TIcon& I = It->second;
    // Again for a shown icon: a place in the tray that runs now, unless
    // it holds it already.
    if (New || !I.Shown || (I.Win && I.Tray == F->CurrentOwner()))
        return;
    F->Undock(I);
    F->Dock(Wnd, I);
}

bool TX11Tray::Holds(HWND Wnd) const
{
    return F->Icons.count(Wnd) != 0;
}

bool TX11Tray::IsDocked(HWND Wnd) const
{
    auto* I = F->Find(Wnd);
    return I && I->Docked;
}

unsigned long TX11Tray::XWindowOf(HWND Wnd) const
{
    auto* I = F->Find(Wnd);
    return I ? I->Win : 0;
}

void TX11Tray::Create(HWND Wnd, const RECT& Bounds)
{
    if (auto* I = F->Find(Wnd))
        I->Bounds = Bounds;
}

void TX11Tray::Destroy(HWND Wnd)
{
    if (auto* I = F->Find(Wnd)) {
        F->Undock(*I);
        F->Icons.erase(Wnd);
    }
}

void TX11Tray::Show(HWND Wnd, bool Shown)
{
    auto* I = F->Find(Wnd);
    if (!I || I->Shown == Shown)
        return;
    I->Shown = Shown;
    // A hidden icon leaves the tray; shown again, it asks for a place anew.
    if (Shown)
        F->Dock(Wnd, *I);
    else
        F->Undock(*I);
}

void TX11Tray::Resize(HWND Wnd, const RECT& Bounds)
{
    // The tray decides where its icons go and how large they are.
    if (auto* I = F->Find(Wnd); I && !I->Win)
        I->Bounds = Bounds;
}

void TX11Tray::SetIcon(HWND Wnd, const TPixelBuffer& Picture)
{
    if (auto* I = F->Find(Wnd)) {
        I->Picture = Picture;
        F->Draw(*I);
    }
}

void TX11Tray::Update(HWND Wnd, const RECT&, const TPixelBuffer& Picture)
{
    if (auto* I = F->Find(Wnd)) {
        I->Composed = Picture;
        F->Draw(*I);
    }
}

bool TX11Tray::Handle(XEvent& E)
{
    if (E.type == ClientMessage && E.xclient.window == F->Root && E.xclient.message_type == F->Manager &&
        Atom(E.xclient.data.l[1]) == F->Selection) {
        // A tray came (late, or again): what an earlier one held is gone,
        // and the program hears "TaskbarCreated", on which its icons ask
        // the new one for a place (Adopt).
        const Window Owner = F->CurrentOwner();
        for (auto& [Wnd, I] : F->Icons)
            if (!(I.Win && I.Tray == Owner))
                F->Undock(I);
        TInputEvent Came;
        Came.Kind = TInputEvent::TrayCreated;
        PostInput(Came);
        return true;
    }
    if (E.type == DestroyNotify && F->TrayOwner && E.xdestroywindow.window == F->TrayOwner) {
        // Late news of an earlier tray whose number the running one has.
        if (XGetSelectionOwner(F->Dpy, F->Selection) == F->TrayOwner)
            return true;
        F->TrayOwner = 0;
        for (auto& [Wnd, I] : F->Icons)
            I.Tray = 0;
        return true;
    }
    auto It = F->Handles.find(E.xany.window);
    if (It == F->Handles.end())
        return false;
    const HWND Wnd = It->second;
    TState::TIcon* I = F->Find(Wnd);
    return !I || F->IconEvent(E, Wnd, *I);
}

bool TX11Tray::TState::IconEvent(XEvent& E, HWND Wnd, TIcon& I)
{
    switch (E.type) {
    case ReparentNotify:
        // A tray that ended hands its icons back to the root (its save
        // set maps them there): out of sight until the next tray.
        I.Docked = E.xreparent.parent != Root;
        if (!I.Docked) {
            XUnmapWindow(Dpy, I.Win);
            I.Tray = 0; // the next tray may come with the same number
        } else {
            Follow(Wnd, I);
        }
        break;
    case DestroyNotify:
        // A tray that ended took the window with it (no save set): a new
        // one is made for the next tray.
        if (E.xdestroywindow.window == I.Win) {
            Handles.erase(I.Win);
            if (I.Map)
                XFreeColormap(Dpy, I.Map);
            I.Win = 0;
            I.Map = 0;
            I.Tray = 0;
            I.Docked = false;
        }
        break;
    case ConfigureNotify:
    case MapNotify:
        if (I.Docked)
            Follow(Wnd, I);
        break;
    case Expose:
        if (E.xexpose.count == 0)
            Draw(I);
        break;
    case ButtonPress:
    case ButtonRelease: {
        // The tray's panel may have moved since: the window tree learns
        // the place before the press is routed by it.
        Follow(Wnd, I);
        const POINT P { E.xbutton.x_root, E.xbutton.y_root };
        const bool Down = E.type == ButtonPress;
        switch (E.xbutton.button) {
        case Button1: PostInput(TInputEvent::ButtonEvent(P, mbiLeft, Down)); break;
        case Button2: PostInput(TInputEvent::ButtonEvent(P, mbiMiddle, Down)); break;
        case Button3: PostInput(TInputEvent::ButtonEvent(P, mbiRight, Down)); break;
        case Button4:
            if (Down)
                PostInput(TInputEvent::WheelEvent(P, WHEEL_DELTA));
            break;
        case Button5:
            if (Down)
                PostInput(TInputEvent::WheelEvent(P, -WHEEL_DELTA));
            break;
        }
        break;
    }
    case MotionNotify:
        while (XCheckTypedWindowEvent(Dpy, E.xmotion.window, MotionNotify, &E)) { }
        PostInput(TInputEvent::Move({ E.xmotion.x_root, E.xmotion.y_root }));
        break;
    case EnterNotify:
        Follow(Wnd, I);
        PostInput(TInputEvent::Move({ E.xcrossing.x_root, E.xcrossing.y_root }));
        break;
    case LeaveNotify:
        if (E.xcrossing.mode == NotifyNormal && E.xcrossing.detail != NotifyInferior)
            PostInput(TInputEvent::WindowEvent(TInputEvent::PointerLeft, nullptr));
        break;
    default: break; // XEmbed messages and the rest: the tray's business
    }
    return true;
}
