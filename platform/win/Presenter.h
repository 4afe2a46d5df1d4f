// The presenter: the one road from this layer to a screen. The window tree
// (children, painting, composition, input routing) lives in this layer for
// every window; a presenter only shows the pictures of top-level windows,
// places and raises them, shows the pointer's cursor, grabs hot keys, runs
// interactive moves, sets the desktop picture and answers the monitors.
// What happens on the screen (pointer, keys, focus, closing, the window
// manager moving a window) comes back as input records (platform/win/Input.h).
//
// Without a display the headless presenter serves: it remembers what it is
// asked and has a fixed list of monitors that tests may set:
//
//     THeadlessPresenter Screen;              // installs itself
//     Screen.SetMonitors({ { {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, 96, true } });
//     MonitorFromPoint({ 10, 10 }, MONITOR_DEFAULTTONULL);
//
// Presenters are called on the thread that owns the windows (the main
// thread); only the headless one may be asked from others.
#pragma once
#include "platform/win/Messages.h"
#include "platform/win/PixelBuffer.h"
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TMonitorDesc {
    RECT Bounds;
    RECT WorkArea;
    UINT DpiX = 96;
    UINT DpiY = 96;
    bool Primary = false;
    String Name = u"Monitor"; // the monitor's description
    Integer Adapter = 0; // monitors with one number share an adapter
    String AdapterName = u"Display adapter";
};

// What a presenter learns of a top-level window when it first shows it.
struct TSurfaceDesc {
    RECT Bounds; // screen coordinates
    DWORD Style = 0;
    DWORD ExStyle = 0;
    String Title;
    HWND Owner = nullptr; // the top-level window it belongs to, if any
};

// A top-level window that lets paint through and never takes activation
// is a spot on the desktop: below every ordinary window (above the
// desktop's own), drawing nothing, taking the pointer where nothing covers
// it, never focused.
inline bool IsDesktopSpot(DWORD ExStyle)
{
    return (ExStyle & (WS_EX_TRANSPARENT | WS_EX_NOACTIVATE)) == (WS_EX_TRANSPARENT | WS_EX_NOACTIVATE);
}

// A background window (a slide show, a design shown over the desktop):
// it never takes activation and asks neither for the task bar nor to be
// a spot, a tool (drop-down lists, hints, companions) or on top. It lies
// above the desktop and below every ordinary window, off the task bar and
// the pager, undecorated. Not the desktop's own window type: that belongs
// to the file manager's desktop, window managers treat such windows as
// the desktop itself, and two of them have no order between them.
inline bool IsBackgroundWindow(DWORD ExStyle)
{
    return (ExStyle & WS_EX_NOACTIVATE) &&
        !(ExStyle & (WS_EX_APPWINDOW | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_TOPMOST));
}

// What the screen makes of a top-level window's extended styles:
// - WS_EX_TOPMOST stays above the ordinary windows;
// - it is listed on the task bar when it asks for it (WS_EX_APPWINDOW), or
//   when it is neither a tool window, nor owned by a window on the screen,
//   nor a background window;
// - a translucent layered window that never takes activation is a shade
//   (a form's companion): without a compositing manager it would show as
//   an opaque block, so it stays out of sight there.
inline bool StaysOnTop(DWORD ExStyle)
{
    return (ExStyle & WS_EX_TOPMOST) != 0;
}
inline bool SkipsTaskBar(DWORD ExStyle, bool OwnerShown)
{
    if (ExStyle & WS_EX_APPWINDOW)
        return false;
    return (ExStyle & WS_EX_TOOLWINDOW) || OwnerShown || IsBackgroundWindow(ExStyle);
}
inline bool IsShade(DWORD ExStyle, Byte Alpha)
{
    return (ExStyle & (WS_EX_LAYERED | WS_EX_NOACTIVATE)) == (WS_EX_LAYERED | WS_EX_NOACTIVATE) && Alpha < 255;
}

class TPresenter {
public:
    virtual ~TPresenter() = default;

    // In the system's order; one of them is flagged primary.
    virtual std::vector<TMonitorDesc> Monitors() = 0;

    // A top-level window gets a surface before it is first shown and
    // loses it when it is destroyed.
    virtual void CreateSurface(HWND Wnd, const TSurfaceDesc& Desc) = 0;
    virtual void DestroySurface(HWND Wnd) = 0;
    // SW_HIDE, SW_SHOWNORMAL, SW_SHOWNA, SW_MINIMIZE, SW_RESTORE, SW_MAXIMIZE.
    // A window that never takes activation (WS_EX_NOACTIVATE) is shown
    // without taking the keyboard.
    virtual void ShowWindow(HWND Wnd, Integer Cmd) = 0;
    virtual void SetBounds(HWND Wnd, const RECT& Bounds) = 0;
    virtual void SetTitle(HWND Wnd, const String& Title) = 0;
    // A layered window's opacity, 0 (clear) to 255 (opaque).
    virtual void SetOpacity(HWND Wnd, Byte Alpha) = 0;
    // The window's region: disjoint rectangles in window coordinates
    // outside which it shows nothing and takes no pointer; null: all of it.
    virtual void SetShape(HWND Wnd, const std::vector<RECT>* Rects) = 0;
    // The extended styles changed (stay on top, task bar, activation).
    virtual void SetExStyle(HWND Wnd, DWORD ExStyle) = 0;
    // The picture the desktop shows for the window (its fourth byte is
    // opacity); an empty one takes it away.
    virtual void SetIcon(HWND Wnd, const TPixelBuffer& Picture) = 0;
    // The smallest size the screen's own sizing of a sizable window may
    // give it (0 on a side: none).
    virtual void SetMinSize(HWND Wnd, SIZE Size) { }
    // The widths of the frame the screen draws around a shown top-level
    // window, outside it (left, top, right, bottom); zeros where it draws
    // none or has not said.
    virtual RECT FrameExtents(HWND Wnd) { return {}; }
    // The same for a window not shown yet: the frame it will get when it
    // shows (the window manager's estimate), so that it can be sized and
    // placed to fit the screen, frame and all, before it appears.
    virtual RECT ExpectedFrameExtents(HWND Wnd) { return FrameExtents(Wnd); }
    // Raises the window and gives it the keyboard; false when refused.
    virtual bool SetForeground(HWND Wnd) = 0;
    // Raises (Top) or lowers the window within its layer (ordinary,
    // background or desktop spot), leaving the keyboard where it is.
    virtual void Restack(HWND Wnd, bool Top) = 0;
    // Puts the window directly below Upper, within its layer.
    virtual void RestackBelow(HWND Wnd, HWND Upper) = 0;
    virtual HWND Foreground() = 0;
    // Changed is a rectangle of Picture (the window's composed picture,
    // the size of its window rectangle) to bring to the screen.
    virtual void Update(HWND Wnd, const RECT& Changed, const TPixelBuffer& Picture) = 0;

    // The pointer's cursor, an X cursor-font shape number.
    virtual void SetCursorShape(Integer Shape) = 0;

    // Keys the whole desktop sends to this program (MOD_* and a virtual
    // key); false when the key cannot be had (another program holds it).
    virtual bool GrabHotKey(UINT Modifiers, UINT VirtualKey) = 0;
    virtual void ReleaseHotKey(UINT Modifiers, UINT VirtualKey) = 0;

    // The user moves (HTCAPTION) or sizes (HTLEFT..HTBOTTOMRIGHT) a
    // top-level window with the pointer, starting at Point (screen).
    virtual void BeginMoveSize(HWND Wnd, LRESULT HitCode, POINT Point) = 0;

    // While a menu is open, the pointer and the keys go to Wnd's surface
    // wherever they happen (a press on another program's window closes
    // the menu); false when the screen refuses. Null lets them go.
    virtual bool GrabInput(HWND Wnd) { return true; }

    // The desktop's background picture (its fourth bytes as given); false
    // when it cannot be set.
    virtual bool SetDesktopPicture(const TPixelRows& Picture) = 0;
    // The desktop's background picture as it is now (whoever set it);
    // false when there is none or it cannot be read.
    virtual bool ReadDesktopPicture(TPixelBuffer& Picture) { return false; }

    // The notification area (the desktop's system tray): Wnd, a top-level
    // window, shows as an icon docked there instead of on its own, its
    // icon picture (SetIcon) scaled to the tray's slot when it has one.
    // The tray places and sizes it (Placed input records). A tray that
    // comes later, or comes back, makes every top-level window hear
    // "TaskbarCreated" (TInputEvent::TrayCreated); asked again then, the
    // shown window docks there. Asked first before the window is shown.
    virtual void DockInTray(HWND Wnd) { }
    // A tray holds Wnd now.
    virtual bool IsInTray(HWND Wnd) { return false; }

    // A descriptor the message loop's wait watches (-1: none), and the
    // turning of whatever arrived on it into input records. Never blocks.
    virtual int FileDescriptor() { return -1; }
    virtual void Dispatch() { }

    // The clipboard (platform/win/Clipboard.h). Offer: the program owns the
    // clipboard with Items from now on (none: it gives it up). Foreign:
    // another program owns it; its formats and one format's bytes are
    // read, within a size and a time bound. Without a screen the clipboard
    // is the process's own.
    virtual void OfferClipboard(const std::vector<std::pair<UINT, std::string>>& Items) { }
    virtual bool ClipboardIsForeign() { return false; }
    virtual std::vector<UINT> ClipboardFormats() { return {}; }
    virtual std::optional<std::string> ReadClipboard(UINT Format) { return std::nullopt; }
};

// The installed presenter; a headless one until another is installed.
TPresenter& Presenter();
// Installs Presenter (null: the default headless one again) and answers
// the one installed before, null for the default.
TPresenter* SetPresenter(TPresenter* Presenter);

class THeadlessPresenter : public TPresenter {
public:
    // One 1920 x 1080 monitor at 96 DPI. Install: becomes the presenter
    // until it goes (the one before comes back).
    explicit THeadlessPresenter(bool Install = true);
    ~THeadlessPresenter() override;
    THeadlessPresenter(const THeadlessPresenter&) = delete;
    THeadlessPresenter& operator=(const THeadlessPresenter&) = delete;

    void SetMonitors(std::vector<TMonitorDesc> Monitors);
    // Hot keys that "another program" holds: grabbing them fails.
    void SetTakenHotKeys(std::vector<std::pair<UINT, UINT>> Keys);

    // What was asked, for tests.
    Integer CursorShape();
    bool HasSurface(HWND Wnd);
    bool IsShown(HWND Wnd);
    bool IsIconic(HWND Wnd);
    bool IsZoomed(HWND Wnd);
    // Whether a compositing manager runs (it does unless told otherwise);
    // without one a shade (IsShade) is kept out of sight.
    void SetCompositing(bool Running);
    // Shown as asked but kept out of sight: a shade without compositing.
    bool IsHeldBack(HWND Wnd);
    // The region last set; empty without one (all of the window).
    std::optional<std::vector<RECT>> Shape(HWND Wnd);
    DWORD ExStyle(HWND Wnd);
    // The window's owner's surface, as the screen's transient-for.
    HWND Owner(HWND Wnd);
    bool IsAbove(HWND Wnd);
    bool IsSkippingTaskBar(HWND Wnd);
    // Kept below the ordinary windows and off the pager (IsBackgroundWindow).
    bool IsBelow(HWND Wnd);
    bool IsSkippingPager(HWND Wnd);
    struct TRestack {
        HWND Wnd = nullptr;
        bool Top = true;
        HWND Below = nullptr; // RestackBelow's window above
    };
    // Every restack asked, in order.
    std::vector<TRestack> Restacks();
    RECT Bounds(HWND Wnd);
    String Title(HWND Wnd);
    Byte Opacity(HWND Wnd);
    // The window's icon as last set; empty for none.
    TPixelBuffer Icon(HWND Wnd);
    // The smallest size last asked for; zeros for none.
    SIZE MinSize(HWND Wnd);
    Integer UpdateCount(HWND Wnd);
    RECT LastUpdate(HWND Wnd);
    std::vector<std::pair<UINT, UINT>> GrabbedHotKeys();
    struct TMoveSize {
        HWND Wnd = nullptr;
        LRESULT HitCode = 0;
        POINT Point;
    };
    std::vector<TMoveSize> MoveSizeRequests();
    // The desktop picture last set; empty before.
    TPixelBuffer DesktopPicture();
    // The window was made as a spot on the desktop.
    bool IsSpot(HWND Wnd);
    // The notification area: none until a test puts one up. A tray that
    // comes docks the icons asked for, each in a slot of Slot's size left
    // of the one before (Placed input records, as a tray sizes what it
    // docks), and is news to the program as on a screen (TrayCreated);
    // one that goes leaves them undocked.
    void SetTray(bool Present, RECT Slot = { 1880, 1050, 1902, 1072 });
    // Asked to dock (DockInTray), whether a tray holds it or not.
    bool IsTrayIcon(HWND Wnd);
    // The window that holds the pointer and the keys; null for none.
    HWND InputGrab();
    // The frame a window manager would draw around every top-level window
    // (FrameExtents); none until a test sets one.
    void SetFrameExtents(RECT Extents);

    std::vector<TMonitorDesc> Monitors() override;
    void CreateSurface(HWND Wnd, const TSurfaceDesc& Desc) override;
    void DestroySurface(HWND Wnd) override;
    void ShowWindow(HWND Wnd, Integer Cmd) override;
    void SetBounds(HWND Wnd, const RECT& Bounds) override;
    void SetTitle(HWND Wnd, const String& Title) override;
    void SetOpacity(HWND Wnd, Byte Alpha) override;
    void SetShape(HWND Wnd, const std::vector<RECT>* Rects) override;
    void SetExStyle(HWND Wnd, DWORD ExStyle) override;
    void SetIcon(HWND Wnd, const TPixelBuffer& Picture) override;
    void SetMinSize(HWND Wnd, SIZE Size) override;
    RECT FrameExtents(HWND Wnd) override;
    RECT ExpectedFrameExtents(HWND Wnd) override;
    bool SetForeground(HWND Wnd) override;
    HWND Foreground() override;
    void Restack(HWND Wnd, bool Top) override;
    void RestackBelow(HWND Wnd, HWND Upper) override;
    void Update(HWND Wnd, const RECT& Changed, const TPixelBuffer& Picture) override;
    void SetCursorShape(Integer Shape) override;
    bool GrabHotKey(UINT Modifiers, UINT VirtualKey) override;
    void ReleaseHotKey(UINT Modifiers, UINT VirtualKey) override;
    void BeginMoveSize(HWND Wnd, LRESULT HitCode, POINT Point) override;
    bool GrabInput(HWND Wnd) override;
    bool SetDesktopPicture(const TPixelRows& Picture) override;
    bool ReadDesktopPicture(TPixelBuffer& Picture) override;
    void DockInTray(HWND Wnd) override;
    bool IsInTray(HWND Wnd) override;

private:
    struct TSurface {
        RECT Bounds;
        String Title;
        Byte Opacity = 255;
        TPixelBuffer Icon;
        SIZE MinSize {};
        bool Shown = false;
        bool Iconic = false;
        bool Zoomed = false;
        Integer Updates = 0;
        RECT LastUpdate;
        bool Spot = false;
        DWORD ExStyle = 0;
        HWND Owner = nullptr;
        std::optional<std::vector<RECT>> Shape;
    };
    TSurface* Find(HWND Wnd);
    bool HeldBack(const TSurface& S) const;
    bool FCompositing = true;
    std::mutex FLock;
    std::vector<TMonitorDesc> FMonitors;
    RECT FFrame {};
    std::map<HWND, TSurface> FSurfaces;
    HWND FForeground = nullptr;
    Integer FCursorShape = 68; // the arrow
    std::vector<std::pair<UINT, UINT>> FTaken;
    std::vector<std::pair<UINT, UINT>> FGrabbed;
    std::vector<TMoveSize> FMoveSize;
    std::vector<TRestack> FRestacks;
    HWND FInputGrab = nullptr;
    TPixelBuffer FDesktop;
    bool FTray = false;
    RECT FTraySlot {};
    std::vector<HWND> FTrayIcons;
    void PlaceTrayIcons();
    bool FInstalled = false;
    TPresenter* FPrevious = nullptr;
};

// Makes the presenter a program starts with: the X11 one when DISPLAY is
// set and X_PRESENTER is not "headless", else none (the default headless
// one stays). Answers the presenter made (the caller installs and frees
// it), null when there is none.
TPresenter* MakeDisplayPresenter();
