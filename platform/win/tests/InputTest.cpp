/*
 * Tests of input routing in the window layer. Each test builds windows with the fixture's Make,
 * gives each a TProbe whose Log records the messages it receives, and queues synthetic screen
 * events with PostInput. Pump then delivers those events, and the test checks the logs and the
 * Win32 state queries. Several expectations depend on the events posted before one Pump arriving
 * in posting order, so that, for example, a leave comes before the next move. The tests cover hit
 * testing, activation, double clicks, capture, leave tracking, focus, key translation, hot keys,
 * owned popups, wheels, move and size requests, resyncing modifier state, and a hit test during
 * which the asked window destroys its own tree.
 */
#include "platform/win/tests/WindowTestSupport.h"
#include "platform/win/Cursors.h"

using namespace WindowTests;

namespace {

// Helpers that post a whole gesture and pump it at once, so one click or key stroke is fully
// delivered before the test posts the next one.
class Input : public TWindowFixture {
protected:
    // The press and the release use the same screen point, so both land on the same window unless
    // a handler changes capture in between.
    void Click(POINT P, Integer Button = mbiLeft)
    {
        PostInput(TInputEvent::ButtonEvent(P, Button, true));
        PostInput(TInputEvent::ButtonEvent(P, Button, false));
        Pump();
    }
    // Only the key-down event carries the typed character; the release is posted without one.
    void Key(UINT Vk, char32_t Char = 0)
    {
        PostInput(TInputEvent::KeyEvent(Vk, true, Char));
        PostInput(TInputEvent::KeyEvent(Vk, false));
        Pump();
    }
};

// GET_X_LPARAM and GET_Y_LPARAM sign-extend. Points left of or above a client origin therefore
// come out negative, which the capture test depends on.
POINT PointOf(LPARAM L)
{
    return { GET_X_LPARAM(L), GET_Y_LPARAM(L) };
}

}

TEST_F(Input, AClickHitTestsTheTopmostWindowActivatesAndArrivesInClientCoordinates)
{
    TProbe Form, Panel, Button;
    HWND F = Make(Form, WS_VISIBLE, { 100, 100, 300, 250 });
    HWND P = Make(Panel, WS_VISIBLE | WS_CHILD | WS_BORDER, { 10, 10, 110, 110 }, F);
    HWND B = Make(Button, WS_VISIBLE | WS_CHILD, { 20, 20, 60, 40 }, P);
    // The hit test is checked before any click, to show that the button is the topmost window at
    // that screen point.
    EXPECT_EQ(WindowFromPoint({ 131, 131 }), B);
    // Activation is cleared and pumped first, so the WM_ACTIVATE checked below can only come from
    // the click.
    SetActiveWindow(nullptr);
    Pump();
    Form.Log.clear();
    Button.Log.clear();

    // The button's client (0, 0) is at 100 + 10 + 1 (border) + 20.
    Click({ 131 + 5, 131 + 6 });
    // The filter keeps only the listed messages. WM_NCHITTEST appears twice because the release is
    // hit-tested again before WM_LBUTTONUP.
    EXPECT_EQ(Button.Messages({ WM_NCHITTEST, WM_MOUSEACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN, WM_LBUTTONUP }),
        (std::vector<UINT> { WM_NCHITTEST, WM_MOUSEACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN, WM_NCHITTEST,
            WM_LBUTTONUP }));
    const MSG* Down = Button.Last(WM_LBUTTONDOWN);
    ASSERT_TRUE(Down);
    // The click is at screen 136 and 137 and the client origin is at 131, so the client point is
    // (5, 6).
    EXPECT_EQ(PointOf(Down->lParam).x, 5);
    EXPECT_EQ(PointOf(Down->lParam).y, 6);
    // On the press the left button is already down, so MK_LBUTTON is the only key-state flag.
    EXPECT_EQ(Down->wParam, MK_LBUTTON);
    // WM_MOUSEACTIVATE went up the parents, then the form was activated.
    EXPECT_EQ(GetActiveWindow(), F);
    // WA_CLICKACTIVE in the low word marks activation by a mouse click rather than by keyboard or
    // by a call.
    EXPECT_EQ(LOWORD(Form.Last(WM_ACTIVATE)->wParam), WA_CLICKACTIVE);
    // Focus goes to the activated form, not to the clicked child, because no handler moves it
    // there.
    EXPECT_EQ(GetFocus(), F);

    // The panel's border is not client area: WM_NCLBUTTONDOWN with the code.
    Panel.Log.clear();
    // The panel's left edge is at screen x 100 + 10 = 110, so this point falls on its one-pixel
    // border, outside the client area.
    Click({ 110, 140 });
    const MSG* NcDown = Panel.Last(WM_NCLBUTTONDOWN);
    ASSERT_TRUE(NcDown);
    EXPECT_EQ(LRESULT(NcDown->wParam), HTBORDER);
    // Non-client mouse messages keep screen coordinates, so x stays 110.
    EXPECT_EQ(PointOf(NcDown->lParam).x, 110);
}

TEST_F(Input, TransparentDisabledAndHiddenChildrenLetThePointerThrough)
{
    TProbe Form, Glass, Off, Gone;
    HWND F = Make(Form, WS_VISIBLE, { 0, 0, 200, 200 });
    // HTTRANSPARENT makes the hit test skip this window and try the one beneath it, here the form.
    Glass.Handler = [](HWND, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (M == WM_NCHITTEST)
            return HTTRANSPARENT;
        return std::nullopt;
    };
    HWND G = Make(Glass, WS_VISIBLE | WS_CHILD, { 0, 0, 50, 50 }, F);
    HWND O = Make(Off, WS_VISIBLE | WS_CHILD | WS_DISABLED, { 50, 0, 100, 50 }, F);
    Make(Gone, WS_CHILD, { 100, 0, 150, 50 }, F);
    // Each point lies over a child, but the form is found every time: the glass is transparent,
    // Off is disabled, and Gone has no WS_VISIBLE.
    EXPECT_EQ(WindowFromPoint({ 10, 10 }), F);
    EXPECT_EQ(WindowFromPoint({ 60, 10 }), F);
    EXPECT_EQ(WindowFromPoint({ 110, 10 }), F);
    EnableWindow(O, true);
    // Once enabled, the same point resolves to O, so its disabled state alone had hidden it.
    EXPECT_EQ(WindowFromPoint({ 60, 10 }), O);
    // ChildWindowFromPoint does not honour HTTRANSPARENT, so it returns the glass child that
    // WindowFromPoint passed over.
    EXPECT_EQ(ChildWindowFromPoint(F, { 10, 10 }), G);
    // A point outside every window yields null.
    EXPECT_EQ(WindowFromPoint({ 500, 10 }), nullptr);
}

TEST_F(Input, DoubleClicksNeedTheClassStyleTheTimeAndThePlace)
{
    TProbe P;
    Make(P, WS_VISIBLE, { 0, 0, 100, 100 });
    // Creation and activation are settled before the clicks, so the first press counts as a single
    // click.
    Pump();
    Click({ 10, 10 });
    // A gap of exactly the double-click time still pairs the clicks, and (11, 11) is within the
    // allowed distance of (10, 10), so this click is a WM_LBUTTONDBLCLK.
    Clock.Advance(GetDoubleClickTime());
    Click({ 11, 11 });
    // One millisecond more than the double-click time breaks the pairing, so this click arrives as
    // a plain press.
    Clock.Advance(GetDoubleClickTime() + 1);
    Click({ 11, 11 });
    Click({ 30, 30 }); // too far from the one before
    EXPECT_EQ(P.Messages({ WM_LBUTTONDOWN, WM_LBUTTONDBLCLK }),
        (std::vector<UINT> { WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONDOWN }));

    // A window of a class without CS_DBLCLKS only ever sees presses.
    std::vector<UINT> Seen;
    WNDCLASS Plain;
    Plain.lpszClassName = u"WinTestPlain";
    // A static pointer is used because lpfnWndProc needs a plain function pointer, and only a
    // lambda without captures converts to one.
    static std::vector<UINT>* Log;
    Log = &Seen;
    Plain.lpfnWndProc = [](HWND W, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
        if (M == WM_LBUTTONDOWN || M == WM_LBUTTONDBLCLK)
            Log->push_back(M);
        return DefWindowProc(W, M, WP, LP);
    };
    RegisterClass(Plain);
    HWND W = CreateWindowEx(0, u"WinTestPlain", u"", WS_VISIBLE, 200, 0, 50, 50);
    Made.push_back(W);
    // Two clicks at the same place with no clock advance would make a double click for a
    // CS_DBLCLKS class; this class gets two presses.
    Click({ 210, 10 });
    Click({ 210, 10 });
    EXPECT_EQ(Seen, (std::vector<UINT> { WM_LBUTTONDOWN, WM_LBUTTONDOWN }));
}

TEST_F(Input, CaptureTakesThePointerAnywhereUntilReleased)
{
    TProbe Form, Child;
    HWND F = Make(Form, WS_VISIBLE, { 100, 100, 300, 300 });
    HWND C = Make(Child, WS_VISIBLE | WS_CHILD, { 10, 10, 50, 50 }, F);
    // The child captures the pointer on its press and releases it on the release, as a drag does.
    Child.Handler = [](HWND W, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (M == WM_LBUTTONDOWN)
            SetCapture(W);
        if (M == WM_LBUTTONUP)
            ReleaseCapture();
        return std::nullopt;
    };
    // Screen (120, 120) lies inside the child, which spans 110 to 150 on both axes.
    PostInput(TInputEvent::ButtonEvent({ 120, 120 }, mbiLeft, true));
    // This move is outside every window but still reaches the child, which holds the capture.
    PostInput(TInputEvent::Move({ 90, 400 })); // outside every window
    PostInput(TInputEvent::ButtonEvent({ 90, 400 }, mbiLeft, false));
    PostInput(TInputEvent::Move({ 250, 250 }));
    Pump();
    const MSG* Drag = Child.Last(WM_MOUSEMOVE);
    ASSERT_TRUE(Drag);
    // Client coordinates are relative to the child's origin at (110, 110), giving (-20, 290),
    // which works only because PointOf sign-extends.
    EXPECT_EQ(PointOf(Drag->lParam).x, 90 - 110);
    EXPECT_EQ(PointOf(Drag->lParam).y, 400 - 110);
    ASSERT_TRUE(Child.Last(WM_LBUTTONUP));
    // ReleaseCapture sends WM_CAPTURECHANGED to the window losing the capture.
    EXPECT_TRUE(Child.Last(WM_CAPTURECHANGED));
    EXPECT_EQ(GetCapture(), nullptr);
    // After the release the pointer is the form's again.
    ASSERT_TRUE(Form.Last(WM_MOUSEMOVE));
    // The move to (250, 250) comes after the release, so it reaches the form at client x 250 - 100
    // = 150.
    EXPECT_EQ(PointOf(Form.Last(WM_MOUSEMOVE)->lParam).x, 150);
    EXPECT_EQ(Child.Messages({ WM_SETCURSOR }).size(), 1u); // none while captured
    (void)C;
}

TEST_F(Input, LeavingATrackedWindowComesBeforeTheMoveIntoTheNext)
{
    TProbe Form, Child;
    HWND F = Make(Form, WS_VISIBLE, { 0, 0, 200, 200 });
    HWND C = Make(Child, WS_VISIBLE | WS_CHILD, { 50, 50, 100, 100 }, F);
    std::vector<std::pair<HWND, UINT>> Order;
    // Each move re-arms TME_LEAVE for the receiving window, so every window that has seen the
    // pointer is told when it leaves.
    auto Track = [&Order](HWND W, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (M == WM_MOUSEMOVE) {
            TRACKMOUSEEVENT T;
            T.dwFlags = TME_LEAVE;
            T.hwndTrack = W;
            TrackMouseEvent(&T);
        }
        if (M == WM_MOUSEMOVE || M == WM_MOUSELEAVE)
            Order.emplace_back(W, M);
        return std::nullopt;
    };
    Form.Handler = Track;
    Child.Handler = Track;
    // The pointer moves from the form at (10, 10) into the child at (60, 60): the form's
    // WM_MOUSELEAVE must come before the child's first move. The PointerLeft event with no window
    // then ends tracking for the child.
    PostInput(TInputEvent::Move({ 10, 10 }));
    PostInput(TInputEvent::Move({ 60, 60 }));
    PostInput(TInputEvent::Move({ 61, 61 }));
    PostInput(TInputEvent::WindowEvent(TInputEvent::PointerLeft, nullptr));
    Pump();
    EXPECT_EQ(Order,
        (std::vector<std::pair<HWND, UINT>> { { F, WM_MOUSEMOVE }, { F, WM_MOUSELEAVE }, { C, WM_MOUSEMOVE },
            { C, WM_MOUSEMOVE }, { C, WM_MOUSELEAVE } }));
}

TEST_F(Input, KeysGoToTheFocusAndTranslateIntoCharacters)
{
    TProbe Form, Edit;
    HWND F = Make(Form, WS_VISIBLE, { 0, 0, 200, 200 });
    HWND E = Make(Edit, WS_VISIBLE | WS_CHILD, { 10, 10, 100, 30 }, F);
    Pump();
    EXPECT_EQ(GetFocus(), F); // the activated window took it
    Form.Log.clear();
    // SetFocus returns the window that had the focus before.
    EXPECT_EQ(SetFocus(E), F);
    EXPECT_EQ(Form.Messages({ WM_KILLFOCUS }).size(), 1u);
    // The wParam of WM_SETFOCUS names the window that lost the focus.
    EXPECT_EQ(reinterpret_cast<HWND>(Edit.Last(WM_SETFOCUS)->wParam), F);

    Key('A', U'a');
    // A character above U+FFFF is sent as two WM_CHAR messages, the UTF-16 high and low
    // surrogates.
    Key(0xC0, U'\U0001F600'); // a key typing a character beyond the BMP
    EXPECT_EQ(Edit.Messages({ WM_KEYDOWN, WM_CHAR, WM_KEYUP }),
        (std::vector<UINT> { WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_CHAR, WM_CHAR, WM_KEYUP }));
    std::vector<WPARAM> Chars;
    for (const MSG& M : Edit.Log)
        if (M.message == WM_CHAR)
            Chars.push_back(M.wParam);
    EXPECT_EQ(Chars, (std::vector<WPARAM> { u'a', 0xD83D, 0xDE00 }));
    // Bit 31 of the lParam is the transition state, which is set on a key release.
    EXPECT_TRUE(Edit.Last(WM_KEYUP)->lParam & (LPARAM(1) << 31));

    // Shift held: GetKeyState tells; Alt makes system keys.
    PostInput(TInputEvent::KeyEvent(VK_SHIFT, true));
    Pump();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    PostInput(TInputEvent::KeyEvent(VK_SHIFT, false));
    // With Alt held, the F press becomes WM_SYSKEYDOWN instead of WM_KEYDOWN.
    PostInput(TInputEvent::KeyEvent(VK_MENU, true));
    PostInput(TInputEvent::KeyEvent('F', true));
    PostInput(TInputEvent::KeyEvent('F', false));
    PostInput(TInputEvent::KeyEvent(VK_MENU, false));
    Pump();
    // After the release Shift reads 0, with neither the down bit nor the toggle bit set.
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(Edit.Last(WM_SYSKEYDOWN)->wParam, WPARAM('F'));

    // Without a focus the active window gets them as system keys.
    SetFocus(nullptr);
    Form.Log.clear();
    // Without a focus the active form receives even an unmodified key as WM_SYSKEYDOWN, and never
    // as WM_KEYDOWN.
    Key('B', U'b');
    EXPECT_EQ(Form.Messages({ WM_SYSKEYDOWN, WM_KEYDOWN }), (std::vector<UINT> { WM_SYSKEYDOWN }));
}

TEST_F(Input, HotKeysAreMatchedBeforeTheFocusAndHeldExclusively)
{
    TProbe Form, Other;
    HWND F = Make(Form, WS_VISIBLE, { 0, 0, 100, 100 });
    // O is hidden, having no WS_VISIBLE, and still owns the hot key.
    HWND O = Make(Other, 0, { 0, 0, 10, 10 });
    ASSERT_TRUE(RegisterHotKey(O, 7, MOD_CONTROL | MOD_NOREPEAT, VK_F12));
    // MOD_NOREPEAT is not part of the key combination, so Ctrl+F12 is already taken by O.
    EXPECT_FALSE(RegisterHotKey(F, 8, MOD_CONTROL, VK_F12)); // taken by this program
    Screen.SetTakenHotKeys({ { MOD_ALT, 'Q' } });
    EXPECT_FALSE(RegisterHotKey(F, 9, MOD_ALT, 'Q')); // taken by another one
    // Only the successful registration is grabbed from the screen, with MOD_NOREPEAT left out.
    EXPECT_EQ(Screen.GrabbedHotKeys(), (std::vector<std::pair<UINT, UINT>> { { MOD_CONTROL, VK_F12 } }));
    Pump();
    Form.Log.clear();

    PostInput(TInputEvent::KeyEvent(VK_CONTROL, true));
    PostInput(TInputEvent::KeyEvent(VK_F12, true));
    PostInput(TInputEvent::KeyEvent(VK_F12, false));
    PostInput(TInputEvent::KeyEvent(VK_CONTROL, false));
    // Pressed while another program had the keyboard: the screen says Ctrl.
    TInputEvent Remote = TInputEvent::KeyEvent(VK_F12, true);
    Remote.Modifiers = MOD_CONTROL;
    PostInput(Remote);
    Pump();
    // Two hot keys arrive, one from the local Ctrl+F12 and one from the remote press.
    ASSERT_EQ(Other.Messages({ WM_HOTKEY }).size(), 2u);
    EXPECT_EQ(Other.Last(WM_HOTKEY)->wParam, 7u);
    // The lParam holds the modifiers in the low word and the virtual key in the high word, without
    // MOD_NOREPEAT.
    EXPECT_EQ(Other.Last(WM_HOTKEY)->lParam, MAKELPARAM(MOD_CONTROL, VK_F12));
    // The F12 press goes to the hot key and never reaches the focused form.
    EXPECT_TRUE(Form.Messages({ WM_KEYDOWN }) == (std::vector<UINT> { WM_KEYDOWN })); // only Ctrl itself

    // Destroying the owner frees its hot keys and the screen grab, so F can register the same
    // combination.
    DestroyWindow(O);
    EXPECT_TRUE(Screen.GrabbedHotKeys().empty());
    EXPECT_TRUE(RegisterHotKey(F, 8, MOD_CONTROL, VK_F12));
    EXPECT_TRUE(UnregisterHotKey(F, 8));
    // The id is already gone, so a second unregister fails.
    EXPECT_FALSE(UnregisterHotKey(F, 8));
}

TEST_F(Input, APressOnADisabledOwnerBringsItsActivePopup)
{
    TProbe Owner, Dialog;
    HWND O = Make(Owner, WS_VISIBLE, { 0, 0, 300, 300 });
    // A WS_POPUP made with a parent is owned by it. GetParent reports that owner as well.
    HWND D = Make(Dialog, WS_VISIBLE | WS_POPUP, { 50, 50, 150, 150 }, O);
    EXPECT_EQ(GetParent(D), O);
    EXPECT_EQ(GetWindow(D, GW_OWNER), O);
    // Disabling the owner reproduces the state while a modal dialog is open.
    EnableWindow(O, false);
    SetActiveWindow(nullptr);
    Pump();
    Owner.Log.clear();
    // (250, 250) is on the owner and outside the dialog, which spans 50 to 150.
    Click({ 250, 250 });
    EXPECT_TRUE(Owner.Messages({ WM_LBUTTONDOWN }).empty());
    // The press is not delivered to the disabled owner; its last active popup is activated
    // instead.
    EXPECT_EQ(GetActiveWindow(), D);
    EXPECT_EQ(GetLastActivePopup(O), D);
    // The owned window stays above its owner.
    SetForegroundWindow(O);
    // GW_HWNDNEXT gives the window just below in z-order, so even after the owner is brought
    // forward the dialog stays directly above it.
    EXPECT_EQ(GetWindow(D, GW_HWNDNEXT), O);
    // Destroying the owner takes the owned window with it.
    DestroyWindow(O);
    EXPECT_FALSE(IsWindow(D));
}

// The desktop gives the keyboard to a window while it is disabled (another
// program's chooser that kept it so closed): the window becomes active
// when it is enabled, not before; one the desktop took the keyboard from
// meanwhile stays inactive.
TEST_F(Input, AWindowTheDesktopFocusedWhileDisabledBecomesActiveWhenEnabled)
{
    TProbe Form;
    HWND F = Make(Form, WS_VISIBLE, { 0, 0, 200, 200 });
    // The two passes differ only in whether a Deactivate follows the Activate; SCOPED_TRACE labels
    // any failure with the pass.
    for (const bool TakenAway : { false, true }) {
        SCOPED_TRACE(TakenAway);
        SetActiveWindow(nullptr);
        EnableWindow(F, false);
        PostInput(TInputEvent::WindowEvent(TInputEvent::Activate, F));
        if (TakenAway)
            PostInput(TInputEvent::WindowEvent(TInputEvent::Deactivate, F));
        Pump();
        EXPECT_EQ(GetActiveWindow(), nullptr);
        EnableWindow(F, true);
        EXPECT_EQ(GetActiveWindow(), TakenAway ? nullptr : F);
    }
}

TEST_F(Input, WheelsGoUnderThePointerAndUpToTheParents)
{
    TProbe Form, Child;
    HWND F = Make(Form, WS_VISIBLE, { 0, 0, 200, 200 });
    Make(Child, WS_VISIBLE | WS_CHILD, { 50, 50, 100, 100 }, F);
    // (60, 70) lies inside the child, which spans 50 to 100 in the form, and the form is at the
    // screen origin.
    PostInput(TInputEvent::WheelEvent({ 60, 70 }, -WHEEL_DELTA));
    Pump();
    ASSERT_TRUE(Child.Last(WM_MOUSEWHEEL));
    // The wheel delta is the signed high word of the wParam.
    EXPECT_EQ(std::int16_t(HIWORD(Child.Last(WM_MOUSEWHEEL)->wParam)), -WHEEL_DELTA);
    // Wheel messages carry screen coordinates, so the child sees y 70 and not its client y of 20.
    EXPECT_EQ(PointOf(Child.Last(WM_MOUSEWHEEL)->lParam).y, 70); // screen coordinates
    // The form also receives the wheel, which passes up from the child to its parent.
    ASSERT_TRUE(Form.Last(WM_MOUSEWHEEL));
}

TEST_F(Input, CaptionAndSizeCodesAskThePresenterToMoveOrSize)
{
    TProbe Form;
    // Points above y 120 are caption, points right of x 290 are the right edge, and the rest is
    // client area.
    Form.Handler = [](HWND, UINT M, WPARAM, LPARAM L) -> std::optional<LRESULT> {
        if (M == WM_NCHITTEST)
            return GET_Y_LPARAM(L) < 120 ? HTCAPTION : GET_X_LPARAM(L) > 290 ? HTRIGHT : HTCLIENT;
        return std::nullopt;
    };
    HWND F = Make(Form, WS_VISIBLE | WS_POPUP, { 100, 100, 300, 300 });
    // (150, 110) is above y 120, so it hits the caption. (295, 200) in the next click is right of
    // x 290, so it hits the edge.
    Click({ 150, 110 });
    Click({ 295, 200 });
    // The window is not moved locally; each non-client press on the caption or the edge becomes
    // one request to the screen.
    const auto Requests = Screen.MoveSizeRequests();
    ASSERT_EQ(Requests.size(), 2u);
    EXPECT_EQ(Requests[0].Wnd, F);
    EXPECT_EQ(Requests[0].HitCode, HTCAPTION);
    EXPECT_EQ(Requests[1].HitCode, HTRIGHT);
    // The size cursor showed over the edge.
    EXPECT_EQ(Screen.CursorShape(), XC_sb_h_double_arrow);

    // What the screen did comes back as input.
    TInputEvent Placed = TInputEvent::WindowEvent(TInputEvent::Placed, F);
    Placed.Bounds = { 10, 20, 410, 320 };
    PostInput(Placed);
    Pump();
    RECT R;
    GetWindowRect(F, &R);
    EXPECT_EQ(R, Placed.Bounds);
    EXPECT_TRUE(Form.Last(WM_SIZE));
    // The placement reported by the screen is applied locally and not sent back to it, so the
    // screen still holds the original bounds.
    EXPECT_EQ(Screen.Bounds(F), (RECT { 100, 100, 300, 300 })); // not told back
    PostInput(TInputEvent::WindowEvent(TInputEvent::Close, F));
    Pump();
    // The Close event reaches DefWindowProc, which destroys the window.
    EXPECT_FALSE(IsWindow(F)); // DefWindowProc closed it
}

TEST_F(Input, AnActivationAndAKeyTakeTheModifiersTheKeyboardHolds)
{
    TProbe Form;
    HWND F = Make(Form, WS_VISIBLE, { 0, 0, 200, 200 });
    Pump();
    // Each case presses the keys in Held and loses their releases, then tells F the modifier
    // state, with -1 meaning it is unknown. Afterwards the keys in Down must read pressed and
    // those in Up released.
    const struct {
        std::vector<UINT> Held; // pressed before, their releases lost
        Integer Modifiers; // what the keyboard holds as F gets it
        std::vector<UINT> Down, Up;
        bool ByKey; // told with a key (Enter) rather than an activation
    } Cases[] = {
        { { VK_MENU }, 0, {}, { VK_MENU }, false },
        { { VK_MENU, VK_SHIFT, VK_RWIN }, MOD_SHIFT, { VK_SHIFT }, { VK_MENU, VK_RWIN, VK_LWIN }, false },
        { {}, MOD_CONTROL | MOD_WIN, { VK_CONTROL, VK_LWIN }, { VK_MENU, VK_SHIFT }, false },
        { { VK_CONTROL }, -1, { VK_CONTROL }, {}, false }, // nothing known: kept
        // The window manager kept Alt's release (its Alt+F4): Enter comes
        // as a plain key, not as Alt+Enter.
        { { VK_MENU }, 0, {}, { VK_MENU }, true },
        { {}, MOD_ALT, { VK_MENU }, {}, true },
    };
    for (const auto& Case : Cases) {
        // Every modifier is released first, so each case starts from a known state.
        for (UINT Vk : { VK_MENU, VK_CONTROL, VK_SHIFT, VK_LWIN, VK_RWIN })
            PostInput(TInputEvent::KeyEvent(Vk, false));
        for (UINT Vk : Case.Held)
            PostInput(TInputEvent::KeyEvent(Vk, true));
        Pump();
        Form.Log.clear();
        if (Case.ByKey) {
            SetFocus(F);
            TInputEvent Enter = TInputEvent::KeyEvent(VK_RETURN, true);
            // With ByKey the modifiers ride on the Enter press rather than on an activation.
            Enter.Modifiers = Case.Modifiers;
            PostInput(Enter);
        } else {
            TInputEvent Activate = TInputEvent::WindowEvent(TInputEvent::Activate, F);
            Activate.Modifiers = Case.Modifiers;
            PostInput(Activate);
        }
        Pump();
        for (UINT Vk : Case.Down)
            EXPECT_LT(GetKeyState(Vk), 0) << Case.Modifiers << " " << Vk;
        for (UINT Vk : Case.Up)
            EXPECT_EQ(GetKeyState(Vk), 0) << Case.Modifiers << " " << Vk;
        if (Case.ByKey) {
            // With Alt held the key is a system key.
            const bool Alt = (Case.Modifiers & MOD_ALT) != 0;
            EXPECT_EQ(Form.Messages({ WM_KEYDOWN }).size(), Alt ? 0u : 1u) << Case.Modifiers;
            EXPECT_EQ(Form.Messages({ WM_SYSKEYDOWN }).size(), Alt ? 1u : 0u) << Case.Modifiers;
            PostInput(TInputEvent::KeyEvent(VK_RETURN, false));
            Pump();
        } else {
            // Only the states follow: nothing is typed.
            EXPECT_TRUE(Form.Messages({ WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP }).empty());
        }
    }
    for (UINT Vk : { VK_MENU, VK_CONTROL, VK_SHIFT, VK_LWIN, VK_RWIN })
        PostInput(TInputEvent::KeyEvent(Vk, false));
    Pump();
}

TEST_F(Input, AHitTestGoesOnSafelyWhenAnAskedWindowDestroysItsOwnTree)
{
    // The hit test holds no reference to this thread's windows it passes:
    // a procedure asked that destroys its window, its parent and a
    // sibling still lets the test end on live records (the sanitizers'
    // pass reads every step).
    TProbe Below, Form, Asked, Sibling;
    // Below lies under the form at the tested point, so it is what remains once the form is gone.
    HWND B = Make(Below, WS_VISIBLE, { 0, 0, 200, 200 });
    HWND F = Make(Form, WS_VISIBLE, { 0, 0, 100, 100 });
    HWND S = Make(Sibling, WS_VISIBLE | WS_CHILD, { 0, 0, 60, 60 }, F);
    HWND A = nullptr;
    // Asked destroys its parent, and with it Asked and Sibling, while it is being hit-tested. It
    // then answers HTTRANSPARENT so that the hit test moves on.
    Asked.Handler = [&](HWND, UINT M, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (M != WM_NCHITTEST)
            return std::nullopt;
        DestroyWindow(F);
        return HTTRANSPARENT;
    };
    A = Make(Asked, WS_VISIBLE | WS_CHILD, { 0, 0, 50, 50 }, F);
    const HWND Found = WindowFromPoint({ 10, 10 });
    EXPECT_FALSE(IsWindow(F));
    EXPECT_FALSE(IsWindow(A));
    EXPECT_FALSE(IsWindow(S));
    // Either Below or no window is accepted from the interrupted hit test.
    EXPECT_TRUE(Found == B || Found == nullptr);
    // The next test finds the window below.
    EXPECT_EQ(WindowFromPoint({ 10, 10 }), B);
}
