/*
 * Tests the window tree through TWindowFixture, whose Make creates WinTestProbe windows tied to a
 * TProbe that logs each message and may answer through its Handler. The tests cover client areas
 * under each border style, point mapping through parents, SetWindowPos messages and sibling
 * z-order. They also cover WindowFromPoint after each kind of change, owner rules and
 * EnableWindow's messages. TearDown unhooks the probes before destroying the windows, since the
 * probes live only in the test body. A last test checks LastRectHolding against PtInRect.
 */
#include "platform/win/tests/WindowTestSupport.h"
#include <climits>
#include <cstdint>
#include <vector>

using namespace WindowTests;

namespace {

// An empty subclass that gives these tests their own suite name.
class WindowTree : public TWindowFixture { };

}

TEST_F(WindowTree, BordersMakeTheClientAreaAndPointsMapThroughEveryParent)
{
    TProbe P;
    HWND Top = Make(P, WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, { 100, 50, 400, 350 });
    struct {
        DWORD Style, Ex;
        LONG Inset;
    } Borders[] = {
        { 0, 0, 0 },
        { WS_BORDER, 0, 1 },
        { 0, WS_EX_CLIENTEDGE, 2 },
        { WS_BORDER, WS_EX_CLIENTEDGE, 3 },
        { 0, WS_EX_STATICEDGE, 1 },
        { WS_THICKFRAME, 0, 4 },
    };
    // Each border insets every side; with WS_BORDER and WS_EX_CLIENTEDGE the inset is 3, so the 50
    // by 30 window has a 44 by 24 client area whose origin is at 113, 73 on screen.
    for (const auto& B : Borders) {
        HWND C = Make(P, WS_VISIBLE | WS_CHILD | B.Style, { 10, 20, 60, 50 }, Top, B.Ex);
        RECT Client;
        GetClientRect(C, &Client);
        EXPECT_EQ(Client, (RECT { 0, 0, 50 - 2 * B.Inset, 30 - 2 * B.Inset })) << B.Style << " " << B.Ex;
        POINT Pt { 0, 0 };
        ClientToScreen(C, &Pt);
        EXPECT_EQ(Pt.x, 100 + 10 + B.Inset); // the top-level window has no frame of its own
        EXPECT_EQ(Pt.y, 50 + 20 + B.Inset);
        DestroyWindow(C);
    }

    // B's screen origin adds Top's 100, 50, A's 10, 10, A's one-pixel border and B's own 5, 5,
    // giving 116, 66; B's 45-pixel size puts the far corner at 161, 111.
    HWND A = Make(P, WS_VISIBLE | WS_CHILD | WS_BORDER, { 10, 10, 110, 110 }, Top);
    HWND B = Make(P, WS_VISIBLE | WS_CHILD, { 5, 5, 50, 50 }, A);
    POINT Pts[] = { { 0, 0 }, { 3, 4 } };
    MapWindowPoints(B, Top, Pts, 2);
    EXPECT_EQ(Pts[1].x, 10 + 1 + 5 + 3);
    RECT Screen;
    GetWindowRect(B, &Screen);
    EXPECT_EQ(Screen, (RECT { 116, 66, 161, 111 }));
    POINT Back { 116, 66 };
    ScreenToClient(B, &Back);
    EXPECT_EQ(Back.x, 0);
}

TEST_F(WindowTree, SetWindowPosAsksFirstAndReportsMovesAndSizes)
{
    TProbe P;
    HWND Top = Make(P, WS_VISIBLE, { 0, 0, 300, 300 });
    TProbe C;
    HWND W = Make(C, WS_VISIBLE | WS_CHILD, { 0, 0, 20, 20 }, Top);
    // The window keeps itself at least 40 wide.
    C.Handler = [](HWND, UINT M, WPARAM, LPARAM L) -> std::optional<LRESULT> {
        if (M == WM_WINDOWPOSCHANGING) {
            auto* Pos = reinterpret_cast<WINDOWPOS*>(L);
            Pos->cx = std::max<LONG>(Pos->cx, 40);
        }
        return std::nullopt;
    };
    // Clearing the log drops the creation messages, so only the next call's messages are checked.
    C.Log.clear();
    // The handler raises the requested width of 10 to 40 before the change is made, so WM_SIZE
    // reports 40 by 30; the five messages must also come in this order.
    SetWindowPos(W, nullptr, 7, 8, 10, 30, SWP_NOZORDER);
    EXPECT_EQ(C.Messages({ WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE }),
        (std::vector<UINT> { WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE }));
    EXPECT_EQ(C.Last(WM_SIZE)->lParam, MAKELPARAM(40, 30));
    EXPECT_EQ(C.Last(WM_MOVE)->lParam, MAKELPARAM(7, 8));

    // A move alone: no size message.
    C.Log.clear();
    SetWindowPos(W, nullptr, 9, 8, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    EXPECT_EQ(C.Messages({ WM_MOVE, WM_SIZE }), (std::vector<UINT> { WM_MOVE }));
}

TEST_F(WindowTree, SiblingsKeepAZOrderThatSetWindowPosChanges)
{
    TProbe P;
    HWND Top = Make(P, WS_VISIBLE, { 0, 0, 300, 300 });
    HWND A = Make(P, WS_VISIBLE | WS_CHILD, { 0, 0, 10, 10 }, Top);
    HWND B = Make(P, WS_VISIBLE | WS_CHILD, { 0, 0, 10, 10 }, Top);
    HWND C = Make(P, WS_VISIBLE | WS_CHILD, { 0, 0, 10, 10 }, Top);
    // Lists the children from the top of the z-order down, starting at GW_CHILD and following
    // GW_HWNDNEXT.
    auto Order = [&] {
        std::vector<HWND> R;
        for (HWND W = GetWindow(Top, GW_CHILD); W; W = GetWindow(W, GW_HWNDNEXT))
            R.push_back(W);
        return R;
    };
    EXPECT_EQ(Order(), (std::vector<HWND> { C, B, A })); // the newest on top
    EXPECT_EQ(WindowFromPoint({ 5, 5 }), C);
    SetWindowPos(C, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(Order(), (std::vector<HWND> { B, A, C }));
    SetWindowPos(C, B, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); // just below B
    EXPECT_EQ(Order(), (std::vector<HWND> { B, C, A }));
    EXPECT_EQ(GetWindow(C, GW_HWNDPREV), B);
    EXPECT_EQ(GetAncestor(C, GA_ROOT), Top);
    EXPECT_TRUE(IsChild(Top, C));

    // A child moved to another parent keeps its place numbers.
    HWND Other = Make(P, WS_VISIBLE | WS_CHILD, { 100, 100, 200, 200 }, Top);
    // SetParent returns the old parent. A keeps its 0, 0 place, now inside Other at 100, 100, and
    // Other was made last, so A is on top at 105, 105.
    EXPECT_EQ(SetParent(A, Other), Top);
    EXPECT_EQ(WindowFromPoint({ 105, 105 }), A);
    // A is now Other's child, so parenting Other to A is refused.
    EXPECT_EQ(SetParent(Other, A), nullptr); // no cycles
}

TEST_F(WindowTree, HitTestsFollowTheChildrenThroughEveryChange)
{
    // Two overlapping children and a third elsewhere; after each step the
    // window under each of the three points is checked.
    TProbe P;
    HWND Top = Make(P, WS_VISIBLE, { 0, 0, 300, 300 });
    HWND A = Make(P, WS_VISIBLE | WS_CHILD, { 0, 0, 50, 50 }, Top);
    HWND B = Make(P, WS_VISIBLE | WS_CHILD, { 25, 25, 75, 75 }, Top);
    HWND C = Make(P, WS_VISIBLE | WS_CHILD, { 200, 200, 250, 250 }, Top);
    HWND Made = nullptr;
    const POINT Shared { 30, 30 }, Far { 210, 210 }, Free { 150, 150 };
    struct {
        const char* Step;
        std::function<void()> Do;
        HWND AtShared, AtFar, AtFree;
    } Steps[] = {
        { "made", [] {}, B, C, Top },
        { "restacked to the bottom", [&] { SetWindowPos(B, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, A, C,
            Top },
        { "moved", [&] { SetWindowPos(C, nullptr, 140, 140, 50, 50, SWP_NOZORDER); }, A, Top, C },
        { "sized", [&] { SetWindowPos(A, nullptr, 0, 0, 20, 20, SWP_NOZORDER | SWP_NOMOVE); }, B, Top, C },
        { "scrolled with the children",
            [&] { ScrollWindowEx(Top, 60, 60, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN); }, Top, C, Top },
        { "given to another parent", [&] { SetParent(C, A); }, Top, Top, Top },
        { "a child added",
            [&] {
                // Made is set only when this step runs, after the table was filled, so this step's
                // expected window is written as nullptr and read from Made when checked.
                Made = Make(P, WS_VISIBLE | WS_CHILD, { 140, 140, 160, 160 }, Top);
            },
            Top, Top, nullptr },
        { "destroyed", [&] { DestroyWindow(Made); }, Top, Top, Top },
        { "hidden and shown",
            [&] {
                ShowWindow(A, SW_HIDE);
                // A is moved while hidden; once shown at 25 to 45, it lies above B, which went to
                // the bottom, and holds Shared.
                SetWindowPos(A, nullptr, 25, 25, 20, 20, SWP_NOZORDER);
                ShowWindow(A, SW_SHOW);
            },
            A, Top, Top },
    };
    // Steps build on one another. Scrolling Top by 60 moves A to 60..80, B to 85..135 and C to
    // 200..250, so only Far lands in a child. After SetParent(C, A), C sits 200 pixels into A,
    // away from every point.
    for (auto& S : Steps) {
        S.Do();
        EXPECT_EQ(WindowFromPoint(Shared), S.AtShared) << S.Step;
        EXPECT_EQ(WindowFromPoint(Far), S.AtFar) << S.Step;
        EXPECT_EQ(WindowFromPoint(Free), S.AtFree ? S.AtFree : Made) << S.Step;
    }
}

// HWND_TOP raises Away and then High above Low. A minimised or hidden window holds no points, and
// 120, 120 lies outside Low, so with High hidden nothing holds it.
TEST_F(WindowTree, HitTestsPassTopLevelWindowsHiddenMinimisedOrElsewhere)
{
    TProbe P;
    HWND Low = Make(P, WS_VISIBLE, { 0, 0, 100, 100 });
    HWND High = Make(P, WS_VISIBLE, { 50, 50, 150, 150 });
    HWND Away = Make(P, WS_VISIBLE, { 300, 300, 400, 400 });
    SetWindowPos(Away, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(High, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint({ 60, 60 }), High);
    EXPECT_EQ(WindowFromPoint({ 310, 310 }), Away);
    ShowWindow(High, SW_MINIMIZE);
    EXPECT_EQ(WindowFromPoint({ 60, 60 }), Low);
    ShowWindow(High, SW_RESTORE);
    EXPECT_EQ(WindowFromPoint({ 60, 60 }), High);
    ShowWindow(High, SW_HIDE);
    EXPECT_EQ(WindowFromPoint({ 60, 60 }), Low);
    EXPECT_EQ(WindowFromPoint({ 120, 120 }), nullptr);
}

TEST_F(WindowTree, TheDesktopAsParentMakesATopLevelWindowAndOwnersCanChange)
{
    TProbe P, A, B, C;
    // A desktop parent makes the window top-level: it gets no parent, loses WS_CHILD and is listed
    // by EnumWindows; the desktop handle itself is not a window.
    HWND Top = Make(P, WS_CHILD | WS_VISIBLE, { 10, 10, 60, 60 }, GetDesktopWindow());
    ASSERT_TRUE(Top);
    EXPECT_EQ(GetParent(Top), nullptr);
    EXPECT_EQ(GetWindowLongPtr(Top, GWL_STYLE) & WS_CHILD, 0);
    const std::vector<HWND> Tops = EnumWindows();
    EXPECT_NE(std::find(Tops.begin(), Tops.end(), Top), Tops.end());
    EXPECT_FALSE(IsWindow(GetDesktopWindow()));

    HWND WA = Make(A, WS_POPUP, { 0, 0, 10, 10 });
    HWND WB = Make(B, WS_POPUP, { 0, 0, 10, 10 }, WA);
    HWND Child = Make(C, WS_CHILD, { 0, 0, 5, 5 }, WB);
    HWND Dead = Make(C, WS_POPUP, { 0, 0, 5, 5 });
    DestroyWindow(Dead);
    struct TCase {
        const char* Name;
        HWND Wnd, NewOwner, Expected;
    };
    // The cases run in order on shared windows, so each Before is the owner the case above left.
    // Setting GWLP_HWNDPARENT returns the old owner, and a refused change leaves the owner as it
    // was. For example, WB, owned by WA, cannot become WA's owner.
    const TCase Cases[] = {
        { "owned by a top-level window", Top, WA, WA },
        { "a child names its top-level window", Top, Child, WB },
        { "no owner", Top, nullptr, nullptr },
        { "the desktop is no owner", Top, GetDesktopWindow(), nullptr },
        { "not its own owner", WA, WA, nullptr },
        { "not owned by what it owns", WA, WB, nullptr },
        { "a dead owner changes nothing", WB, Dead, WA },
        { "a child keeps its parent", Child, WA, WB },
    };
    for (const TCase& T : Cases) {
        SCOPED_TRACE(T.Name);
        const HWND Before = HWND(GetWindowLongPtr(T.Wnd, GWLP_HWNDPARENT));
        EXPECT_EQ(HWND(SetWindowLongPtr(T.Wnd, GWLP_HWNDPARENT, LONG_PTR(T.NewOwner))), Before);
        EXPECT_EQ(HWND(GetWindowLongPtr(T.Wnd, GWLP_HWNDPARENT)), T.Expected);
    }
    // An owner given later takes what it owns along when destroyed, as one
    // given at creation does.
    SetWindowLongPtr(Top, GWLP_HWNDPARENT, LONG_PTR(WB));
    // Destroying WB takes Top, which it now owns, but not WA, which owns WB.
    DestroyWindow(WB);
    EXPECT_FALSE(IsWindow(Top));
    EXPECT_TRUE(IsWindow(WA));
}

TEST_F(WindowTree, DisablingAWindowCancelsItsModeFirst)
{
    TProbe P;
    HWND W = Make(P, WS_VISIBLE, { 0, 0, 50, 50 });
    // With the capture held, disabling sends WM_CANCELMODE before WM_ENABLE and releases the
    // capture.
    SetCapture(W);
    P.Log.clear();
    EnableWindow(W, false);
    EXPECT_EQ(P.Messages({ WM_CANCELMODE, WM_ENABLE }), (std::vector<UINT> { WM_CANCELMODE, WM_ENABLE }));
    EXPECT_EQ(GetCapture(), nullptr);
    P.Log.clear();
    EnableWindow(W, false); // no change, no messages
    EnableWindow(W, true);
    EXPECT_EQ(P.Messages({ WM_CANCELMODE, WM_ENABLE }), (std::vector<UINT> { WM_ENABLE }));

    // A window that goes while it cancels is not touched after.
    P.Handler = [&](HWND Wnd, UINT Msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (Msg == WM_CANCELMODE)
            DestroyWindow(Wnd);
        return std::nullopt;
    };
    // The handler destroys W during WM_CANCELMODE, and EnableWindow then returns false.
    EXPECT_FALSE(EnableWindow(W, false));
    EXPECT_FALSE(IsWindow(W));
}

TEST(Rects, TheHitTestsScanFindsWhatPtInRectFindsAtEveryEdge)
{
    // Rectangles at the edges of the scan's signed compares: negative
    // sides, empty ones (width or height zero or less), one pixel, and
    // overlaps (the last listed is the topmost). Every point around them
    // is asked of the scan and of PtInRect, the top one first.
    const std::vector<RECT> Rects { { -20, -20, -10, -10 }, { 0, 0, 10, 10 }, { 5, 5, 15, 15 }, { 3, 3, 3, 9 },
        { 7, 7, 8, 8 }, { 12, 2, 11, 4 }, { -5, 6, 2, 7 }, { INT32_MAX - 2, 0, INT32_MAX, 2 } };
    // The X values sit on each rectangle's edges, one either side, and at the top of the LONG
    // range; rights and bottoms are exclusive, so X = INT32_MAX lies in no rectangle.
    for (const LONG X : { LONG(-21), LONG(-20), LONG(-11), LONG(-10), LONG(-6), LONG(-5), LONG(0), LONG(1), LONG(2),
             LONG(3), LONG(4), LONG(5), LONG(7), LONG(8), LONG(9), LONG(10), LONG(11), LONG(12), LONG(14), LONG(15),
             LONG(INT32_MAX - 3), LONG(INT32_MAX - 2), LONG(INT32_MAX - 1), LONG(INT32_MAX) })
        for (LONG Y = -21; Y <= 16; ++Y) {
            // Expected is the 1-based index of the topmost rectangle holding the point, found from
            // the end of the list, or 0 for none; empty rectangles such as { 3, 3, 3, 9 } hold no
            // point.
            size_t Expected = 0;
            for (size_t I = Rects.size(); I > 0 && !Expected; --I)
                if (PtInRect(&Rects[I - 1], { X, Y }))
                    Expected = I;
            EXPECT_EQ(LastRectHolding(Rects.data(), Rects.size(), X, Y), Expected) << X << "," << Y;
            // Scanning below a found one goes on down.
            if (Expected > 1) {
                size_t Below = 0;
                for (size_t I = Expected - 1; I > 0 && !Below; --I)
                    if (PtInRect(&Rects[I - 1], { X, Y }))
                        Below = I;
                // Cutting the count to Expected - 1 must find the next holding rectangle down.
                EXPECT_EQ(LastRectHolding(Rects.data(), Expected - 1, X, Y), Below) << X << "," << Y;
            }
        }
    // A count of zero finds nothing.
    EXPECT_EQ(LastRectHolding(Rects.data(), 0, 1, 1), 0u);
}
