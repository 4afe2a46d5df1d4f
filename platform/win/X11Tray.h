// The system tray of an X display (XEmbed): a window asked to dock is not
// shown on its own but handed to the tray that owns _NET_SYSTEM_TRAY_S<n>
// with SYSTEM_TRAY_REQUEST_DOCK. Its X window is made in the tray's visual
// (_NET_SYSTEM_TRAY_VISUAL: 32-bit, so the icon's opacity shows) and tells
// its XEmbed version in _XEMBED_INFO. The tray reparents and sizes it. A
// tray that comes later, or again after it ended (MANAGER on the root),
// makes the program hear "TaskbarCreated" (TInputEvent::TrayCreated), on
// which its icons ask to dock again: Adopt of a shown icon gives the new
// tray the window anew. The presenter holds one and hands it the events.
#pragma once
#include "platform/win/Messages.h"
#include "platform/win/PixelBuffer.h"
#include <memory>

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

class TX11Tray {
public:
    // Dpy is borrowed; the tray listens for MANAGER on the screen's root.
    TX11Tray(Display* Dpy, int ScreenNo);
    ~TX11Tray();
    TX11Tray(const TX11Tray&) = delete;
    TX11Tray& operator=(const TX11Tray&) = delete;

    // Wnd docks in the tray from now on; asked again for a shown icon, it
    // docks in the tray that runs now when that one does not hold it.
    void Adopt(HWND Wnd);
    bool Holds(HWND Wnd) const;
    // A tray holds Wnd's X window now.
    bool IsDocked(HWND Wnd) const;
    unsigned long XWindowOf(HWND Wnd) const;

    // The surface's life as the presenter is asked for it.
    void Create(HWND Wnd, const RECT& Bounds);
    void Destroy(HWND Wnd);
    // Shown: docked (when a tray runs); hidden: taken out of the tray.
    void Show(HWND Wnd, bool Shown);
    void Resize(HWND Wnd, const RECT& Bounds);
    void SetIcon(HWND Wnd, const TPixelBuffer& Picture);
    void Update(HWND Wnd, const RECT& Changed, const TPixelBuffer& Picture);
    // Takes the events of docked windows and of the tray's coming and
    // going; true when E needs nothing else.
    bool Handle(XEvent& E);

private:
    struct TState;
    std::unique_ptr<TState> F;
};
