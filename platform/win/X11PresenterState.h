// What the X11 presenter's parts share: the state of the connection and
// its windows, and the helpers of one part another calls. Only the
// presenter's own sources include it.
#pragma once
#include "platform/win/Input.h"
#include "platform/win/X11Clipboard.h"
#include "platform/win/X11Presenter.h"
#include "platform/win/X11Tray.h"
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
// Xlib last: its macros (None, Bool, Status...) must not reach our headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Xlib's default error handler ends the process. Ours counts the errors
// and goes on; a call that must know (a hot key) syncs and looks.
inline std::atomic<int> XErrors { 0 };

struct TErrorTrap {
    Display* Dpy;
    explicit TErrorTrap(Display* D)
        : Dpy(D)
    {
        XSync(Dpy, False);
        XErrors = 0;
    }
    bool Failed()
    {
        XSync(Dpy, False);
        return XErrors.load() != 0;
    }
};

// A connection that breaks (the server ends) sets Lost and tells the
// program (ReportDisplayLost) instead of ending it where it stands; Xlib's
// calls on it return at once from then on.
void WatchConnectionLoss(Display* Dpy, std::atomic<bool>* Lost);

// What a surface asks of the server; an input context adds its own.
constexpr long SurfaceEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
    KeyReleaseMask | FocusChangeMask | StructureNotifyMask | EnterWindowMask | LeaveWindowMask | PropertyChangeMask;

// Keyboard and input method (X11Keyboard.cpp).
UINT ModifiersFromState(unsigned State);
// The modifiers held on the keyboard now (MOD_*), whichever window had
// them pressed: a window that gets the keyboard back takes them from here,
// so a release that went to another window (the window manager's, after
// it closed ours on Alt+F4) leaves no key held.
UINT ModifiersOnKeyboard(Display* Dpy);
// The display's input method (XMODIFIERS chooses it; without one, Xlib's
// own with the compose tables). Its locale is fixed when it opens: a UTF-8
// one, the user's when it is, so that dead keys and compose sequences know
// every character. The program's own locale is left as it was.
XIM OpenInputMethod(Display* Dpy);
// The input style for contexts of our windows: the method shows nothing
// of its own in them (composing happens out of sight or in its window).
XIMStyle ChooseInputStyle(XIM Im);

struct TX11Presenter::TState {
    Display* Dpy = nullptr;
    int ScreenNo = 0;
    Window Root = 0;
    Visual* Vis = nullptr;
    int Depth = 0;
    GC Gc = nullptr;
    bool DirectPixels = false; // the visual holds our BGRA words as they are
    std::recursive_mutex Lock;
    std::thread::id Owner; // the thread whose loop reads the connection
    // The connection broke (the server ended): Xlib's calls on it do
    // nothing from then on, and nothing waits on it any more.
    std::atomic<bool> Lost { false };
    std::string DisplayName;
    // The input method opens at the first focus a surface of ours takes:
    // reading the compose tables costs a start as much as decoding its
    // photos, and a program that never takes a key never needs them.
    bool ImAsked = false;
    XIM Im = nullptr;
    XIMStyle InputStyle = 0;

    struct TSurface {
        Window Win = 0;
        RECT Bounds;
        bool Mapped = false; // we asked for it to show
        bool Iconic = false;
        int PendingMaps = 0; // maps we asked for whose MapNotify has not come
        XIC Ic = nullptr;
        bool Spot = false; // an input-only spot on the desktop
        DWORD ExStyle = 0;
        bool Owned = false; // transient for another surface
        Byte Opacity = 255;
        bool HeldBack = false; // shown as asked, but left unmapped (a shade)
        bool Zoomed = false; // maximised, as asked or as the window manager says
        // A maximise or restore asked of the window manager that its
        // property does not show yet: what it shows until then is from
        // before the request, not the user's choice.
        bool ZoomAsked = false;
        bool Sizable = false; // the window manager may size it (else its size hints are fixed)
        // The frame the window manager last told while the window was not
        // maximised: left, top, right, bottom.
        RECT NormalFrame {};
        // A maximise or restore under way: the window manager tells of its
        // state first and of the frame that goes with it later, and until
        // then the frame it tells is the other state's. Awaited until a
        // notice of the frame sent from FrameSerial on, once the state
        // asked for shows.
        bool FrameAwaited = false;
        unsigned long FrameSerial = 0;
        // A place asked for while the window was not shown, sent with its
        // map: a window manager answers each move or size it was asked for,
        // and a late answer to one of the several a window is placed with
        // before it shows would be taken for the window manager's own.
        bool BoundsUnsent = false;
        // The first request of its latest show: a notice of its place the
        // server sent before that tells of the window before it showed (a
        // window manager sizing it as it looks at it for its frame), not
        // of a place the window manager gave it.
        unsigned long ShownSerial = 0;
        // Taken into a window manager's frame: as of the last notice read,
        // so a notice tells what the window's parent was when it was sent.
        bool Framed = false;
        // A background window's picture kept on the server as its
        // background (KeepPicture), and that pixmap's size; KeepRefused
        // when the server could not make one (its picture is then put on
        // the window alone).
        Pixmap Kept = 0;
        SIZE KeptSize {};
        bool KeepRefused = false;
    };
    std::map<HWND, TSurface> Surfaces;
    std::map<Window, HWND> Handles;
    Integer ShownCursor = 68;
    std::map<Integer, Cursor> Cursors;
    std::unique_ptr<TX11Clipboard> Clip;
    std::unique_ptr<TX11Tray> Tray;
    // A window docked in the system tray has no surface of its own.
    bool InTray(HWND Wnd) const { return Tray && Tray->Holds(Wnd); }

    struct TMoveSize {
        HWND Wnd = nullptr;
        LRESULT Hit = 0;
        POINT Start;
        RECT Bounds;
    } Moving;
    // A window whose move or size the window manager was asked for while
    // the first button was down, until that button's next press or release
    // reaches the program: a release that does came before the window
    // manager took the request, and the request is cancelled.
    Window MoveAsked = 0;
    static constexpr long MoveResizeCancel = 11; // _NET_WM_MOVERESIZE_CANCEL
    void SendMoveResize(Window Win, long X, long Y, long Direction);
    bool FirstButtonDown();
    void SeeButton(const XButtonEvent& Button);

    Atom WmProtocols = 0, WmDeleteWindow = 0, NetWmName = 0, Utf8String = 0, NetWmWindowType = 0, TypeNormal = 0,
         TypeDialog = 0, TypeUtility = 0, TypePopup = 0, NetSupported = 0, NetMoveResize = 0, NetActiveWindow = 0,
         RootPixmap = 0, SetRootPixmap = 0, MotifHints = 0, NetWmState = 0, MaxVert = 0, MaxHorz = 0, TypeDesktop = 0,
         NetClientList = 0;
    Atom TypeTooltip = 0;
    Atom StateAbove = 0, StateSkipTaskbar = 0, CompositorSelection = 0, WmState = 0;
    Atom StateBelow = 0, StateSkipPager = 0, SupportingWmCheck = 0;
    Atom NetWorkArea = 0, NetFrameExtents = 0;
    // The RandR event base; 0 without the extension.
    int RandrEvent = 0;
    bool HasShape = false;

    // A compositing manager owns the screen's _NET_WM_CM_S<n> selection.
    bool Compositing() { return XGetSelectionOwner(Dpy, CompositorSelection) != 0; }

    // The window manager states the extended styles ask for.
    std::vector<Atom> StatesOf(const TSurface& S);
    // Before the window is mapped the property is the request; a mapped
    // window asks the window manager, one state at a time, but for the two
    // of maximising, which go in one request.
    void PublishStates(TSurface& S, const std::vector<Atom>& Before);
    // A 32-bit property of another program's making: at most Max values,
    // none when its type or format is not the one asked for.
    std::vector<long> ReadLongs(Window Win, Atom Property, Atom Wanted, long Max);
    // The maximised state the window manager keeps in _NET_WM_STATE.
    bool ReadZoomed(Window Win);
    // The window manager made a shown window iconic.
    void NoteIconic(TSurface& S, HWND Wnd);
    // A shown window that became or stopped being a shade.
    void Reconsider(TSurface& S);
    // Maps a surface that is to show, unless it is a shade without a
    // compositing manager to blend it: it would cover the desktop with an
    // opaque block.
    void MapShown(TSurface& S, bool Raise);

    // The window manager's desktop window (_NET_WM_WINDOW_TYPE_DESKTOP
    // among its clients), or 0.
    Window DesktopWindow();
    bool HasWindowType(Window Win, Atom Wanted);
    // The root's child that holds Win: a window manager restacks the frame
    // it put a client in, not the client. 0 when Win is gone.
    Window FrameOf(Window Win);
    // A spot goes just above the desktop window, else to the bottom of the
    // stack: ordinary windows cover it.
    void Sink(Window Win);

    // A window manager runs: the root's _NET_SUPPORTING_WM_CHECK names a
    // window that names itself (a manager that ended leaves the root's
    // property behind, naming a window that is gone).
    bool WindowManagerRunning();
    // A background window without a window manager to keep it below: the
    // presenter puts it under the others itself.
    void KeepBelow(const TSurface& S);

    Atom Intern(const char* Name) { return XInternAtom(Dpy, Name, False); }

    TSurface* Find(HWND Wnd)
    {
        auto It = Surfaces.find(Wnd);
        return It == Surfaces.end() ? nullptr : &It->second;
    }

    // A window's surface, with the lock held while this lives; empty for a
    // window without one.
    class TOpened {
    public:
        explicit TOpened(std::recursive_mutex& Lock)
            : FGuard(Lock)
        { }
        explicit operator bool() const { return Surface; }
        TSurface* operator->() const { return Surface; }
        TSurface& operator*() const { return *Surface; }

        TSurface* Surface = nullptr;

    private:
        std::unique_lock<std::recursive_mutex> FGuard;
    };

    TOpened Open(HWND Wnd)
    {
        TOpened Opened(Lock);
        Opened.Surface = Find(Wnd);
        return Opened;
    }

    // The same, but a window docked in the tray goes to the tray (OnTray)
    // and opens empty.
    template<class TOnTray>
    TOpened Open(HWND Wnd, TOnTray&& OnTray)
    {
        TOpened Opened(Lock);
        if (InTray(Wnd))
            OnTray(*Tray);
        else
            Opened.Surface = Find(Wnd);
        return Opened;
    }

    // Lets go of Wnd's surface S: its input context, its grab and both
    // look-ups; the X window itself is the caller's to destroy (or gone).
    void Forget(HWND Wnd, TSurface& S)
    {
        if (Moving.Wnd == Wnd) {
            XUngrabPointer(Dpy, CurrentTime);
            Moving = {};
        }
        if (MoveAsked == S.Win)
            MoveAsked = 0;
        if (S.Ic)
            XDestroyIC(S.Ic);
        if (S.Kept)
            XFreePixmap(Dpy, S.Kept);
        Handles.erase(S.Win);
        Surfaces.erase(Wnd);
    }

    HWND HandleOf(Window Win)
    {
        auto It = Handles.find(Win);
        return It == Handles.end() ? nullptr : It->second;
    }

    Cursor CursorFor(Integer Shape)
    {
        auto It = Cursors.find(Shape);
        if (It != Cursors.end())
            return It->second;
        Cursor C = XCreateFontCursor(Dpy, unsigned(Shape));
        Cursors[Shape] = C;
        return C;
    }

    bool Supports(Atom What);

    // Puts a part of a picture on a drawable, converting when the visual
    // is not 32-bit BGRA.
    void PutPicture(Drawable Target, const TPixelRows& Picture, const RECT& R);
    // Puts the part R of a background window's picture on it through the
    // pixmap its background is: what the server uncovers of it (a dialog
    // closing above) shows its picture at once, whether or not the program
    // reads the exposure soon. False when no pixmap could be made.
    bool KeepPicture(TSurface& S, const TPixelRows& Picture, RECT R);
    // The surface's kept picture goes, its background white again.
    void DropKeptPicture(TSurface& S);

    void Translate(XEvent& E);
    void TranslateKey(XKeyEvent& Key, HWND Wnd);
    static void InputMethodEnded(XIM, XPointer Client, XPointer);
    void MoveSizeStep(int RootX, int RootY);

    // An input context for a surface's window, and the events it needs;
    // the input method is opened first when it was not yet.
    XIC MakeInputContext(Window Win);
};
