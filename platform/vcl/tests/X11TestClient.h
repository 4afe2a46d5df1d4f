// A second X client for the tests, kept apart: Xlib's names clash with the
// class library's (Screen, Time).
#pragma once
#include <functional>
#include <string>

// An X window's id as the X tools take it (0x...).
std::string Hex(unsigned long Window);
// Asks a window to close as a window manager does (WM_DELETE_WINDOW).
bool SendDeleteWindow(const std::string& DisplayName, unsigned long Window);
// Asks the window manager to add (or remove) both maximised states of a
// window, as its title-bar button does.
bool SendMaximize(const std::string& DisplayName, unsigned long Window, bool Maximize);
// Whether another client holds the keyboard: a window manager grabs it,
// with the pointer, while it moves or sizes a window with the pointer. The
// probe asks for a grab on a window of its own that is never mapped, which
// the server refuses as already grabbed before it looks at the window: it
// never takes the keyboard itself.
bool KeyboardGrabbedByAnother(const std::string& DisplayName);
// Whether the clients that read the keymap through XKB hear of a new one
// while PressKeys runs (it sends keys from another client, as xdotool does).
bool KeysChangeTheKeymap(const std::string& DisplayName, const std::function<void()>& PressKeys);

// A window manager the test plays, on a connection of its own: it maps and
// configures the windows as they ask at once, but answers their requests
// for states (_NET_WM_STATE) only when the test says so, as a busy window
// manager answers late. One lives at a time, on a display without another.
class TStandInWindowManager {
public:
    explicit TStandInWindowManager(const std::string& DisplayName);
    ~TStandInWindowManager();
    TStandInWindowManager(const TStandInWindowManager&) = delete;
    TStandInWindowManager& operator=(const TStandInWindowManager&) = delete;

    bool Ok() const;
    // Takes what reached it; answers the state requests kept so far.
    int Serve();
    // Window's maximised states as the window manager shows them: both
    // ways, the vertical one only (half way through), or none.
    enum TShown { Maximised, VerticalOnly, NotMaximised };
    void Show(unsigned long Window, TShown Shown);
    // Window's frame as the window manager tells it (_NET_FRAME_EXTENTS:
    // left, right, top, bottom); from then on a window asked to a place
    // shows there with its frame's corner, as a framing window manager
    // puts it.
    void Frame(unsigned long Window, long Left, long Right, long Top, long Bottom);
    // Sizes Window itself, as a window manager may while it looks at a
    // window that has not shown yet (for its frame).
    void Resize(unsigned long Window, unsigned Width, unsigned Height);
    // Moves and sizes Window itself, as a window manager does at a
    // maximise or restore.
    void Place(unsigned long Window, int X, int Y, unsigned Width, unsigned Height);
    // Takes Window into a frame of its own made at the screen's corner,
    // the window at (Left, Top) in it: a framing window manager takes a
    // window in first and places the frame after.
    void TakeIn(unsigned long Window, int Left, int Top);
    // Moves Window's frame so that the window lies at (X, Y) on the
    // screen, and tells the window (a synthetic ConfigureNotify).
    void PlaceFrame(unsigned long Window, int X, int Y);

private:
    struct TState;
    TState* F;
};
