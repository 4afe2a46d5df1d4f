// What the screen does to a top-level window reaches it as Windows sends
// it, and the window's answer goes back to the screen.
#include "platform/win/tests/WindowTestSupport.h"
#include "platform/win/ScreenRequests.h"
#include "platform/win/WindowDecor.h"

using namespace WindowTests;

namespace {

class ScreenRequests : public TWindowFixture {
protected:
    void Post(TInputEvent::TKind Kind, HWND Wnd, bool Down = false)
    {
        TInputEvent E = TInputEvent::WindowEvent(Kind, Wnd);
        E.Down = Down;
        PostInput(E);
        Pump();
    }
    void PostPlaced(HWND Wnd, RECT Bounds)
    {
        TInputEvent E = TInputEvent::WindowEvent(TInputEvent::Placed, Wnd);
        E.Bounds = Bounds;
        PostInput(E);
        Pump();
    }
};

}

TEST_F(ScreenRequests, TheScreensCloseIsTheSystemCommandAndMayBeRefused)
{
    TProbe Form;
    bool Refuse = true;
    Form.Handler = [&](HWND, UINT M, WPARAM W, LPARAM) -> std::optional<LRESULT> {
        if (M == WM_SYSCOMMAND && (W & 0xFFF0) == SC_CLOSE && Refuse)
            return 0;
        return std::nullopt;
    };
    HWND F = Make(Form, WS_VISIBLE | WS_OVERLAPPEDWINDOW, { 100, 100, 300, 300 });
    Post(TInputEvent::Close, F);
    ASSERT_TRUE(IsWindow(F));
    ASSERT_TRUE(Form.Last(WM_SYSCOMMAND));
    EXPECT_EQ(Form.Last(WM_SYSCOMMAND)->wParam, SC_CLOSE);
    EXPECT_FALSE(Form.Last(WM_CLOSE));

    Refuse = false;
    Post(TInputEvent::Close, F);
    EXPECT_TRUE(Form.Last(WM_CLOSE)); // DefWindowProc's answer to SC_CLOSE
    EXPECT_FALSE(IsWindow(F));
    Made.clear();
}

TEST_F(ScreenRequests, TheEdgeOfAResizeIsTheSideThatMoved)
{
    const RECT Old { 100, 100, 300, 200 };
    const struct {
        RECT New;
        WPARAM Edge;
    } Cases[] = {
        { { 90, 100, 300, 200 }, WMSZ_LEFT },
        { { 100, 100, 320, 200 }, WMSZ_RIGHT },
        { { 100, 80, 300, 200 }, WMSZ_TOP },
        { { 100, 100, 300, 230 }, WMSZ_BOTTOM },
        { { 90, 80, 300, 200 }, WMSZ_TOPLEFT },
        { { 100, 80, 310, 200 }, WMSZ_TOPRIGHT },
        { { 90, 100, 300, 230 }, WMSZ_BOTTOMLEFT },
        { { 100, 100, 310, 230 }, WMSZ_BOTTOMRIGHT },
        // Both sides of a pair moved (a move and a size at once).
        { { 50, 50, 260, 160 }, WMSZ_BOTTOMRIGHT },
    };
    for (const auto& C : Cases)
        EXPECT_EQ(WinDetail::SizingEdge(Old, C.New), C.Edge) << C.New.left << "," << C.New.top;
}

TEST_F(ScreenRequests, AResizeAsksWMSizingAndAChangedAnswerGoesBackToTheScreen)
{
    TProbe Form;
    std::optional<RECT> Answer;
    Form.Handler = [&](HWND, UINT M, WPARAM, LPARAM L) -> std::optional<LRESULT> {
        if (M == WM_SIZING && Answer) {
            *reinterpret_cast<RECT*>(L) = *Answer;
            return 1;
        }
        return std::nullopt;
    };
    HWND F = Make(Form, WS_VISIBLE | WS_OVERLAPPEDWINDOW, { 100, 100, 300, 300 });

    // Taken as the screen did it: the screen is not told again.
    PostPlaced(F, { 100, 100, 350, 300 });
    ASSERT_TRUE(Form.Last(WM_SIZING));
    EXPECT_EQ(Form.Last(WM_SIZING)->wParam, WMSZ_RIGHT);
    RECT R;
    GetWindowRect(F, &R);
    EXPECT_EQ(R, (RECT { 100, 100, 350, 300 }));
    EXPECT_EQ(Screen.Bounds(F), (RECT { 100, 100, 300, 300 }));

    // The window keeps its width: its answer is placed and sent back.
    Answer = RECT { 100, 100, 350, 400 };
    PostPlaced(F, { 100, 100, 500, 400 });
    GetWindowRect(F, &R);
    EXPECT_EQ(R, *Answer);
    EXPECT_EQ(Screen.Bounds(F), *Answer);

    // A move alone is no sizing.
    Form.Log.clear();
    PostPlaced(F, { 0, 0, 250, 300 });
    EXPECT_FALSE(Form.Last(WM_SIZING));
    GetWindowRect(F, &R);
    EXPECT_EQ(R, (RECT { 0, 0, 250, 300 }));
}

TEST_F(ScreenRequests, ARefusedResizeOfAFramedWindowLeavesItWhereItIs)
{
    // A window manager's frame: 4 px borders under a 30 px title bar. It
    // places a window by its frame's corner and tells where the window
    // itself went.
    Screen.SetFrameExtents({ 4, 30, 4, 4 });
    const struct {
        const char* Name;
        bool Told; // the screen told where the window went
    } Cases[] = { { "placed by the screen", true }, { "not told yet", false } };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TProbe Form;
        Form.Handler = [&](HWND Wnd, UINT M, WPARAM, LPARAM L) -> std::optional<LRESULT> {
            if (M != WM_SIZING)
                return std::nullopt;
            GetWindowRect(Wnd, reinterpret_cast<RECT*>(L)); // the size it has
            return 1;
        };
        // Asked for its frame's corner at 100, 100.
        HWND F = Make(Form, WS_VISIBLE | WS_OVERLAPPEDWINDOW, { 100, 100, 300, 300 });
        RECT Place { 100, 100, 300, 300 };
        if (C.Told) {
            Place = { 104, 130, 304, 330 };
            PostPlaced(F, Place);
        }
        for (int Resize = 0; Resize < 2; ++Resize) {
            SCOPED_TRACE(Resize);
            // Grown from the bottom right corner.
            PostPlaced(F, { 104, 130, 424, 420 });
            RECT R;
            GetWindowRect(F, &R);
            EXPECT_EQ(R, Place);
            // The frame's corner goes back where it was: the window with it.
            EXPECT_EQ(Screen.Bounds(F), (RECT { 100, 100, 300, 300 }));
        }
    }
}

TEST_F(ScreenRequests, MinimisingMaximisingAndRestoringAreSystemCommandsARefusedOneIsUndone)
{
    struct TCase {
        const char* Name;
        TInputEvent::TKind Kind;
        bool Down;
        bool Refuse;
        bool Iconic; // the window afterwards
        bool Zoomed;
    };
    const TCase Cases[] = {
        { "minimise", TInputEvent::Minimized, true, false, true, false },
        { "minimise refused", TInputEvent::Minimized, true, true, false, false },
        { "maximise", TInputEvent::Maximized, true, false, false, true },
        { "maximise refused", TInputEvent::Maximized, true, true, false, false },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TProbe Form;
        Form.Handler = [&](HWND, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (M == WM_SYSCOMMAND && C.Refuse)
                return 0;
            return std::nullopt;
        };
        HWND F = Make(Form, WS_VISIBLE | WS_OVERLAPPEDWINDOW, { 100, 100, 300, 300 });
        Post(C.Kind, F, C.Down);
        ASSERT_TRUE(Form.Last(WM_SYSCOMMAND));
        EXPECT_EQ(Form.Last(WM_SYSCOMMAND)->wParam, C.Kind == TInputEvent::Minimized ? SC_MINIMIZE : SC_MAXIMIZE);
        EXPECT_EQ(IsIconic(F), C.Iconic);
        EXPECT_EQ(IsZoomed(F), C.Zoomed);
        // The screen shows what the window is: undone when refused.
        EXPECT_EQ(Screen.IsIconic(F), C.Iconic);
        EXPECT_EQ(Screen.IsZoomed(F), C.Zoomed);
        EXPECT_TRUE(Screen.IsShown(F));
        SetWindowLongPtr(F, GWLP_USERDATA, 0);
    }

    // Restoring from the screen, accepted and refused.
    for (const bool Refuse : { false, true }) {
        SCOPED_TRACE(Refuse ? "restore refused" : "restore");
        TProbe Form;
        HWND F = Make(Form, WS_VISIBLE | WS_OVERLAPPEDWINDOW, { 100, 100, 300, 300 });
        ShowWindow(F, SW_MINIMIZE);
        Form.Handler = [&](HWND, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (M == WM_SYSCOMMAND && Refuse)
                return 0;
            return std::nullopt;
        };
        Post(TInputEvent::Minimized, F, false);
        ASSERT_TRUE(Form.Last(WM_SYSCOMMAND));
        EXPECT_EQ(Form.Last(WM_SYSCOMMAND)->wParam, SC_RESTORE);
        EXPECT_EQ(IsIconic(F), Refuse);
        EXPECT_EQ(Screen.IsIconic(F), Refuse);
        SetWindowLongPtr(F, GWLP_USERDATA, 0);
    }
}

TEST_F(ScreenRequests, TopLevelSizesStayWithinTheTrackingSizes)
{
    TMonitorDesc Left { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 }, 96, 96, true };
    TMonitorDesc Right { { 1920, 0, 3200, 1024 }, { 1920, 0, 3200, 1024 }, 96, 96, false };
    Screen.SetMonitors({ Left, Right });
    TProbe Sizable, Popup, Small;
    Small.Handler = [](HWND, UINT M, WPARAM, LPARAM L) -> std::optional<LRESULT> {
        if (M == WM_GETMINMAXINFO) {
            auto* Info = reinterpret_cast<MINMAXINFO*>(L);
            // The defaults arrive filled in.
            EXPECT_EQ(Info->ptMaxTrackSize.x, 3200);
            EXPECT_EQ(Info->ptMaxTrackSize.y, 1080);
            Info->ptMaxTrackSize = { 640, 480 };
            Info->ptMinTrackSize = { 200, 100 };
        }
        return std::nullopt;
    };
    struct TCase {
        const char* Name;
        TProbe* Probe;
        DWORD Style;
        RECT Asked;
        SIZE Got;
    } Cases[] = {
        { "huge sizable", &Sizable, WS_OVERLAPPEDWINDOW, { -50000, -50000, 50000, 50000 }, { 3200, 1080 } },
        { "huge overlapped", &Sizable, WS_CAPTION, { 0, 0, 100000, 200 }, { 3200, 200 } },
        { "within", &Sizable, WS_OVERLAPPEDWINDOW, { 10, 10, 810, 610 }, { 800, 600 } },
        { "its own maximum", &Small, WS_OVERLAPPEDWINDOW, { 0, 0, 1000, 1000 }, { 640, 480 } },
        { "its own minimum", &Small, WS_OVERLAPPEDWINDOW, { 0, 0, 20, 20 }, { 200, 100 } },
        // A pop-up is placed as asked, as on Windows.
        { "pop-up", &Popup, WS_POPUP, { 0, 0, 5000, 300 }, { 5000, 300 } },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        HWND F = Make(*C.Probe, C.Style, { 0, 0, 100, 100 });
        SetWindowPos(F, nullptr, C.Asked.left, C.Asked.top, RectWidth(C.Asked), RectHeight(C.Asked),
            SWP_NOZORDER | SWP_NOACTIVATE);
        RECT R;
        GetWindowRect(F, &R);
        EXPECT_EQ(RectWidth(R), C.Got.cx);
        EXPECT_EQ(RectHeight(R), C.Got.cy);
        EXPECT_EQ(R.left, C.Asked.left);
    }
    // The screen sizing the window is held to the same sizes, and told.
    HWND F = Make(Small, WS_VISIBLE | WS_OVERLAPPEDWINDOW, { 0, 0, 300, 300 });
    PostPlaced(F, { 0, 0, 900, 300 });
    RECT R;
    GetWindowRect(F, &R);
    EXPECT_EQ(R, (RECT { 0, 0, 640, 300 }));
    EXPECT_EQ(Screen.Bounds(F), R);
}

TEST_F(ScreenRequests, RegionsAndExtendedStylesReachTheScreen)
{
    TProbe Main, Dialog, Tool, Listed, Shade, Cut;
    HWND M = Make(Main, WS_VISIBLE | WS_OVERLAPPEDWINDOW, { 0, 0, 400, 300 });
    EXPECT_FALSE(Screen.IsSkippingTaskBar(M));
    EXPECT_FALSE(Screen.IsAbove(M));

    // Owned by a window on the screen: transient for it, off the task bar
    // unless it asks to be listed.
    HWND D = CreateWindowEx(0, u"WinTestProbe", u"dialog", WS_POPUP | WS_CAPTION, 10, 10, 100, 100, nullptr);
    SetWindowLongPtr(D, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(M));
    SetWindowLongPtr(D, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&Dialog));
    Made.push_back(D);
    ShowWindow(D, SW_SHOWNORMAL);
    EXPECT_EQ(Screen.Owner(D), M);
    EXPECT_TRUE(Screen.IsSkippingTaskBar(D));
    HWND L =
        Make(Listed, WS_VISIBLE | WS_OVERLAPPEDWINDOW, { 0, 0, 100, 100 }, nullptr, WS_EX_APPWINDOW | WS_EX_TOOLWINDOW);
    EXPECT_FALSE(Screen.IsSkippingTaskBar(L));
    HWND T = Make(Tool, WS_VISIBLE | WS_POPUP | WS_CAPTION, { 0, 0, 100, 100 }, nullptr, WS_EX_TOOLWINDOW);
    EXPECT_TRUE(Screen.IsSkippingTaskBar(T));
    // The task-bar flag set later.
    SetWindowLongPtr(T, GWL_EXSTYLE, GetWindowLongPtr(T, GWL_EXSTYLE) | WS_EX_APPWINDOW);
    EXPECT_FALSE(Screen.IsSkippingTaskBar(T));

    // Staying on top follows HWND_TOPMOST and HWND_NOTOPMOST.
    SetWindowPos(M, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(Screen.IsAbove(M));
    EXPECT_TRUE(GetWindowLongPtr(M, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(M, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_FALSE(Screen.IsAbove(M));

    // A region set before the window shows reaches it with its surface;
    // later ones follow; none gives the whole window back.
    HWND C = Make(Cut, WS_POPUP, { 500, 500, 600, 600 });
    const std::vector<RECT> Ring { { 0, 0, 100, 10 }, { 0, 10, 10, 90 }, { 90, 10, 100, 90 }, { 0, 90, 100, 100 } };
    SetWindowShape(C, &Ring, false);
    EXPECT_FALSE(Screen.HasSurface(C));
    ShowWindow(C, SW_SHOWNA);
    ASSERT_TRUE(Screen.Shape(C));
    EXPECT_EQ(*Screen.Shape(C), Ring);
    const std::vector<RECT> Half { { 0, 0, 50, 100 } };
    SetWindowShape(C, &Half, false);
    EXPECT_EQ(*Screen.Shape(C), Half);
    SetWindowShape(C, nullptr, false);
    EXPECT_FALSE(Screen.Shape(C));

    // A translucent window that never activates is kept out of sight
    // without a compositing manager, and is never focused.
    Screen.SetCompositing(false);
    HWND S = Make(Shade, WS_POPUP, { 0, 0, 400, 300 }, nullptr, WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
    SetLayeredWindowAttributes(S, 0, 128, LWA_ALPHA);
    ShowWindow(S, SW_SHOWNA);
    EXPECT_TRUE(Screen.IsShown(S));
    EXPECT_TRUE(Screen.IsHeldBack(S));
    EXPECT_FALSE(Screen.IsHeldBack(M));
    SetLayeredWindowAttributes(S, 0, 255, LWA_ALPHA);
    EXPECT_FALSE(Screen.IsHeldBack(S)); // opaque: nothing to compose
    SetLayeredWindowAttributes(S, 0, 128, LWA_ALPHA);
    Screen.SetCompositing(true);
    EXPECT_FALSE(Screen.IsHeldBack(S));
    SetForegroundWindow(S);
    EXPECT_NE(Screen.Foreground(), S);
}

TEST_F(ScreenRequests, BackgroundWindowsLieBelowTheOrdinaryOnesOffTheTaskBarAndThePager)
{
    // Which top-level windows are background windows.
    const struct {
        const char* Name;
        DWORD ExStyle;
        bool Background;
    } Cases[] = {
        { "never activates", WS_EX_NOACTIVATE, true },
        { "ordinary", 0, false },
        { "asks for the task bar", WS_EX_NOACTIVATE | WS_EX_APPWINDOW, false },
        { "a spot on the desktop", WS_EX_NOACTIVATE | WS_EX_TRANSPARENT, false },
        { "a drop-down list", WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, false },
        { "a hint", WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, false },
        { "on top", WS_EX_NOACTIVATE | WS_EX_TOPMOST, false },
    };
    std::vector<TProbe> Probes(std::size(Cases));
    for (size_t I = 0; I < std::size(Cases); ++I) {
        SCOPED_TRACE(Cases[I].Name);
        HWND W = Make(Probes[I], WS_POPUP, { 1500, 900, 1600, 1000 }, nullptr, Cases[I].ExStyle);
        ShowWindow(W, SW_SHOWNA);
        EXPECT_EQ(Screen.IsBelow(W), Cases[I].Background);
        EXPECT_EQ(Screen.IsSkippingPager(W), Cases[I].Background);
        if (Cases[I].Background)
            EXPECT_TRUE(Screen.IsSkippingTaskBar(W));
    }

    // Shown after an ordinary window, shown as activating: it stays below
    // it (the window tree lists the top first) and the focus stays.
    TProbe Main, Bg, Later, Front;
    HWND M = Make(Main, WS_VISIBLE | WS_OVERLAPPEDWINDOW, { 0, 0, 400, 300 });
    ASSERT_EQ(GetActiveWindow(), M);
    HWND B = Make(Bg, WS_VISIBLE | WS_POPUP, { 0, 0, 1920, 1080 }, nullptr, WS_EX_NOACTIVATE);
    EXPECT_EQ(GetActiveWindow(), M);
    EXPECT_EQ(Screen.Foreground(), M);
    // Places in the screen's order, the top first.
    auto Order = [](HWND W) {
        Integer Place = 0;
        for (HWND Up = GetWindow(W, GW_HWNDPREV); Up; Up = GetWindow(Up, GW_HWNDPREV))
            ++Place;
        return Place;
    };
    EXPECT_LT(Order(M), Order(B));
    HWND L = Make(Later, WS_VISIBLE | WS_OVERLAPPEDWINDOW, { 100, 100, 300, 300 });
    EXPECT_LT(Order(L), Order(B));
    // Raising a window (a background form's front control) goes to the
    // screen; raising the background window keeps it in its layer.
    HWND F = Make(Front, WS_VISIBLE | WS_POPUP, { 10, 10, 60, 60 });
    SetWindowPos(M, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(F, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(B, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const auto Restacks = Screen.Restacks();
    ASSERT_GE(Restacks.size(), 3u);
    EXPECT_EQ(Restacks[Restacks.size() - 3].Wnd, M);
    EXPECT_EQ(Restacks[Restacks.size() - 2].Wnd, F);
    EXPECT_EQ(Restacks.back().Wnd, B);
    EXPECT_TRUE(Restacks.back().Top);
    EXPECT_LT(Order(F), Order(B));
    EXPECT_LT(Order(L), Order(B));
}

// A handler of a posted message (a modal loop's first step) sees the window
// where the screen put it, though the placement came as input after the
// post; a press waiting before a later placement keeps the place it was
// made in.
TEST_F(ScreenRequests, PlacementsOvertakePostedMessagesButNoPress)
{
    TProbe Form;
    std::optional<RECT> SeenByPost;
    Form.Handler = [&](HWND Wnd, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (M == WM_APP) {
            RECT R;
            GetWindowRect(Wnd, &R);
            SeenByPost = R;
        }
        return std::nullopt;
    };
    HWND F = Make(Form, WS_VISIBLE | WS_OVERLAPPEDWINDOW, { 100, 100, 300, 300 });
    Pump();
    Form.Log.clear();
    PostMessage(F, WM_APP, 0, 0);
    PostInput(TInputEvent::Move({ 150, 150 }));
    TInputEvent Placed = TInputEvent::WindowEvent(TInputEvent::Placed, F);
    Placed.Bounds = { 101, 120, 301, 320 };
    PostInput(Placed);
    PostInput(TInputEvent::ButtonEvent({ 151, 170 }, mbiLeft, true));
    PostInput(TInputEvent::ButtonEvent({ 151, 170 }, mbiLeft, false));
    Placed.Bounds = { 0, 0, 200, 200 };
    PostInput(Placed);
    Pump();
    ASSERT_TRUE(SeenByPost);
    EXPECT_EQ(*SeenByPost, (RECT { 101, 120, 301, 320 }));
    const MSG* Press = Form.Last(WM_LBUTTONDOWN);
    ASSERT_TRUE(Press);
    RECT Now;
    GetWindowRect(F, &Now);
    EXPECT_EQ(Now, (RECT { 0, 0, 200, 200 }));
    // The press's spot in the window placed at (101, 120), the window now
    // lying at the origin.
    POINT Client { 151 - 101, 170 - 120 };
    ScreenToClient(F, &Client);
    EXPECT_EQ(Press->lParam, PointToLParam(Client));
}
