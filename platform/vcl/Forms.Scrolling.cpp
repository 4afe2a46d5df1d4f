/*
 * Gives a windowed control scroll bars of its own, painted and hit-tested in its non-client area,
 * and builds the scroll box and frame on it. Each TControlScrollBar keeps a range and a
 * TStripScrollBar that holds position, page and step; a change of position scrolls the children by
 * the difference and repaints the bars. UpdateScrollBars decides which bars show from the ranges,
 * which are set by hand or, with AutoScroll, measured from the children. It then has the frame
 * recalculated, realigns, and gives each strip its range and page. The non-client handlers shrink
 * the client by the shown bars and turn clicks and thumb drags into scroll codes.
 */
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowTree.h"
#include <algorithm>

X_REGISTER_CLASS(TControlScrollBar)
X_REGISTER_CLASS(TScrollingWinControl)
X_REGISTER_CLASS(TScrollBox)
X_REGISTER_CLASS(TCustomFrame)
X_REGISTER_CLASS(TFrame)

X_MESSAGES(TScrollingWinControl)
{
    // A double click on a bar goes to the same handler, so a fast second click steps again like a
    // single one.
    X_MESSAGE(WM_NCCALCSIZE, WMNCCalcSize);
    X_MESSAGE(WM_NCPAINT, WMNCPaint);
    X_MESSAGE(WM_NCHITTEST, WMNCHitTest);
    X_MESSAGE(WM_NCLBUTTONDOWN, WMNCLButtonDown);
    X_MESSAGE(WM_NCLBUTTONDBLCLK, WMNCLButtonDown);
    X_MESSAGE(WM_MOUSEMOVE, WMMouseMove);
    X_MESSAGE(WM_LBUTTONUP, WMLButtonUp);
    X_MESSAGE(WM_HSCROLL, WMHScroll);
    X_MESSAGE(WM_VSCROLL, WMVScroll);
    X_MESSAGE(WM_SIZE, WMSize);
}

namespace {

// Holds a window's whole-window context while a canvas draws on it.
struct TWindowDC {
    HWND Wnd;
    HDC Dc;
    explicit TWindowDC(HWND W)
        : Wnd(W)
        , Dc(GetWindowDC(W))
    { }
    ~TWindowDC()
    {
        // A failed GetWindowDC leaves Dc null, so there is nothing to release, and PaintScrollBars
        // draws nothing.
        if (Dc)
            ReleaseDC(Wnd, Dc);
    }
};

}

// ---- TControlScrollBar ----

void TControlScrollBar::Create(TScrollingWinControl* AControl, TScrollBarKind AKind)
{
    FControl = AControl;
    FKind = AKind;
    FBar = TStripScrollBar(AKind == sbHorizontal);
    FBar.SetLineStep(FIncrement);
}

Integer TControlScrollBar::Size() const
{
    // This is the system's bar thickness: the width for a vertical bar, the height for a
    // horizontal one.
    return GetSystemMetrics(FKind == sbVertical ? SM_CXVSCROLL : SM_CYHSCROLL);
}

Integer TControlScrollBar::Increment() const
{
    // This is read from the strip, so with Smooth on it is the page-based step, not FIncrement.
    return FBar.LineStep();
}

void TControlScrollBar::SetIncrement(Integer Value)
{
    // The increment is at least 1. With Smooth on, it is only stored; UpdateScrollBars gives the
    // strip a tenth of the page instead.
    FIncrement = std::max(Value, 1);
    if (!FSmooth)
        FBar.SetLineStep(FIncrement);
}

void TControlScrollBar::SetSmooth(bool Value)
{
    FSmooth = Value;
    FControl->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    FControl->UpdateScrollBars();
}

void TControlScrollBar::SetRange(Integer Value)
{
    // A range set by hand turns AutoScroll off, else the next update would replace it with the
    // measured content. A negative value becomes 0.
    FControl->FAutoScroll = false;
    FRange = std::max(Value, 0);
    FControl->UpdateScrollBars();
}

void TControlScrollBar::SetPosition(Integer Value)
{
    const Integer Old = FBar.Position();
    // The strip may clamp Value, so Delta uses the position it really took: moving from 0 to 50
    // scrolls the children by -50, up or left.
    if (!FBar.SetPosition(Value))
        return;
    const Integer Delta = Old - FBar.Position();
    if (FKind == sbHorizontal)
        FControl->ScrollBy(Delta, 0);
    else
        FControl->ScrollBy(0, Delta);
    FControl->PaintScrollBars();
    FControl->Scrolled();
}

void TControlScrollBar::ScrollMessage(Integer Code, Integer Pos)
{
    switch (Code) {
    case SB_THUMBTRACK:
        // With FTracking off, the content does not follow the thumb and moves only at
        // SB_THUMBPOSITION, when the thumb is let go.
        if (FTracking)
            SetPosition(Pos);
        break;
    case SB_THUMBPOSITION: SetPosition(Pos); break;
    case SB_ENDSCROLL: break;
    // Line and page codes become a position through the strip's own step and page.
    default: SetPosition(FBar.StepPosition(Code));
    }
}

// ---- TScrollingWinControl ----

void TScrollingWinControl::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FHorzScrollBar.reset(New<TControlScrollBar>(this, sbHorizontal));
    FVertScrollBar.reset(New<TControlScrollBar>(this, sbVertical));
    FControlStyle.Include(csAcceptsControls);
}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool Value)
{
    if (FAutoScroll == Value)
        return;
    FAutoScroll = Value;
    if (!Value) {
        // Turning AutoScroll off also drops the measured ranges, so no bar stays for content that
        // is no longer measured.
        FHorzScrollBar->FRange = 0;
        FVertScrollBar->FRange = 0;
    }
    UpdateScrollBars();
}

void TScrollingWinControl::AlignControls(TControl* AControl, TRect& Rect)
{
    // Aligned children lie in the scrolled content, not in the window:
    // aligning again must not bring them back to the top.
    Rect = { Rect.Left - FHorzScrollBar->Position(), Rect.Top - FVertScrollBar->Position(),
        Rect.Right - FHorzScrollBar->Position(), Rect.Bottom - FVertScrollBar->Position() };
    inherited::AlignControls(AControl, Rect);
    // Alignment may have moved children, so the bars are decided again.
    UpdateScrollBars();
}

void TScrollingWinControl::ChildBoundsChanged(TControl* Child)
{
    // Moves made by UpdateScrollBars' own realign don't start another update.
    if (!FUpdating)
        UpdateScrollBars();
}

Integer TScrollingWinControl::ContentExtent(TScrollBarKind Kind)
{
    // Children lie at scrolled coordinates, so the position is added back. At position 100, a
    // child at Top -60 with Height 200 reaches 240. Hidden children don't count, and content that
    // ends above 0 gives 0.
    const Integer Scrolled = Bar(Kind)->Position();
    Integer Extent = 0;
    for (Integer I = 0; I < ControlCount(); ++I) {
        TControl* C = Controls(I);
        if (!C->Visible())
            continue;
        const Integer Far = Kind == sbHorizontal ? C->Left() + C->Width() : C->Top() + C->Height();
        Extent = std::max(Extent, Far + Scrolled);
    }
    return Extent;
}

bool TScrollingWinControl::DecideScrollBars()
{
    if (FAutoScroll) {
        FHorzScrollBar->FRange = ContentExtent(sbHorizontal);
        FVertScrollBar->FRange = ContentExtent(sbVertical);
    }
    // The client area without bars decides which are needed; a bar that
    // comes takes room from the other way, so that one is asked again.
    const TRect Client = ClientRect();
    // This is the full size as if no bar showed: a client 400 wide beside a shown 17-wide vertical
    // bar gives 417.
    const Integer Width = Client.Width() + (FVertScrollBar->FShown ? FVertScrollBar->Size() : 0);
    const Integer Height = Client.Height() + (FHorzScrollBar->FShown ? FHorzScrollBar->Size() : 0);
    TControlScrollBar* H = FHorzScrollBar.get();
    TControlScrollBar* V = FVertScrollBar.get();
    // With Height 300, Width 400, bars 17 thick, vertical range 290 and horizontal range 450: V is
    // first not needed (290 ≤ 300), H is (450 > 400), and then V is (290 > 283).
    bool ShowV = V->FVisible && V->FRange > Height;
    const bool ShowH = H->FVisible && H->FRange > Width - (ShowV ? V->Size() : 0);
    ShowV = V->FVisible && V->FRange > Height - (ShowH ? H->Size() : 0);
    // A change tells UpdateScrollBars that the frame and alignment must be redone.
    const bool Changed = ShowH != H->FShown || ShowV != V->FShown;
    H->FShown = ShowH;
    V->FShown = ShowV;
    return Changed;
}

void TScrollingWinControl::UpdateScrollBars()
{
    // The counter stops re-entry from the realign and resize below, and nothing is decided for a
    // control being destroyed.
    if (FUpdating || ComponentState().Contains(csDestroying))
        return;
    ++FUpdating;
    // SetWindowPos and Realign can free this control; once Freed, no member may be touched.
    TLifeWatch Watch(FLife);
    // A bar that comes or goes changes the room of the aligned children,
    // which aligned again may want other bars: asked a few times at most,
    // so bars that would come and go for ever stay as last decided.
    for (Integer Pass = 0; Pass < 3 && DecideScrollBars() && HandleAllocated(); ++Pass) {
        // SWP_FRAMECHANGED makes the window recalculate its frame through WMNCCalcSize, so the
        // client grows or shrinks by the shown bars.
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
            SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        if (Watch.Freed())
            return;
        Realign();
        if (Watch.Freed())
            return;
    }
    TControlScrollBar* H = FHorzScrollBar.get();
    TControlScrollBar* V = FVertScrollBar.get();
    const TRect Inner = ClientRect();
    for (TControlScrollBar* B : { H, V }) {
        // The page is the client's extent that way, at least 1.
        const Integer Page = std::max(B->FKind == sbHorizontal ? Inner.Width() : Inner.Height(), 1);
        const Integer Old = B->FBar.Position();
        // A hidden bar gets range 0, so whatever was scrolled that way has to come back.
        B->FBar.SetRange(B->FShown ? B->FRange : 0, Page);
        if (B->FSmooth)
            B->FBar.SetLineStep(std::max(Page / 10, 1));
        // A range that shrank (or a bar that went) brings the content back.
        if (const Integer Delta = Old - B->FBar.Position()) {
            // If the position was 200 and the smaller range leaves it at 120, Delta is 80, and the
            // children move down or right by 80.
            ScrollBy(B->FKind == sbHorizontal ? Delta : 0, B->FKind == sbVertical ? Delta : 0);
            Scrolled();
        }
    }
    // The counter drops before painting and FrameChanged, which may realign and so rightly call
    // this again.
    --FUpdating;
    PaintScrollBars();
    FrameChanged();
}

TRect TScrollingWinControl::ClientRect()
{
    if (HandleAllocated())
        return inherited::ClientRect();
    // The window's frame (WMNCCalcSize) does the same once it exists.
    const TPoint Frame = FrameSize();
    // Without a window, the client is the size less the bars decided to show: 185×41 with a
    // 17-wide vertical bar gives 168×41.
    return { 0, 0, std::max(Width() - Frame.X, 0), std::max(Height() - Frame.Y, 0) };
}

TPoint TScrollingWinControl::FrameSize()
{
    if (!FHorzScrollBar || !FVertScrollBar)
        return {}; // still being made
    if (!HandleAllocated())
        return { FVertScrollBar->FShown ? FVertScrollBar->Size() : 0,
            FHorzScrollBar->FShown ? FHorzScrollBar->Size() : 0 };
    RECT Window {}, Client {};
    GetWindowRect(Handle(), &Window);
    GetClientRect(Handle(), &Client);
    // The frame is the window size less the client, so it holds any border as well as the bars.
    return { (Window.right - Window.left) - Client.right, (Window.bottom - Window.top) - Client.bottom };
}

void TScrollingWinControl::FrameChanged()
{
    // Amid an alignment the change waits for its end (AlignControls asks
    // again), else the rest of it would use the old client.
    if (ControlState().Contains(csAligning) || ComponentState().Contains(csDestroying))
        return;
    const TPoint Frame = FrameSize();
    // Only a frame that really changed size leads to a realign.
    if (Frame == FFrame)
        return;
    FFrame = Frame;
    // A content that brings a bar for every width it gets could make this
    // go on forever: once more from within, no further.
    if (FFrameChanging > 1)
        return;
    ++FFrameChanging;
    TLifeWatch Watch(FLife);
    Realign();
    if (!Watch.Freed() && !ComponentState().Contains(csLoading))
        Resize();
    if (!Watch.Freed())
        --FFrameChanging;
}

void TScrollingWinControl::ScrollInView(TControl* AControl)
{
    if (!AControl || AControl == this || !ContainsControl(AControl))
        return;
    // This is the child's top-left in this control's client coordinates, so negative means
    // scrolled out above or left.
    const TPoint TopLeft = ScreenToClient(AControl->ClientToScreen({ 0, 0 }));
    const TRect Client = ClientRect();
    // A child cut off before the start scrolls back by Near. One cut off past the end scrolls on
    // by its overhang, but never more than Near. With a page of 300, Near 250 and Size 100 it
    // scrolls by 50; with Near 100 and Size 400, by 100, so the child's top shows.
    auto Bring = [](TControlScrollBar* B, Integer Near, Integer Size, Integer Page) {
        if (Near < 0)
            B->SetPosition(B->Position() + Near);
        else if (Near + Size > Page)
            B->SetPosition(B->Position() + std::min(Near, Near + Size - Page));
    };
    Bring(FHorzScrollBar.get(), TopLeft.X, AControl->Width(), Client.Width());
    Bring(FVertScrollBar.get(), TopLeft.Y, AControl->Height(), Client.Height());
}

bool TScrollingWinControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos)
{
    TLifeWatch Watch(FLife);
    if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos) || Watch.Freed())
        return true;
    // Three steps a notch, down the vertical bar, else along the horizontal.
    TControlScrollBar* B = FVertScrollBar->FShown ? FVertScrollBar.get() : FHorzScrollBar.get();
    // With neither bar shown, the wheel is left unhandled.
    if (!B->FShown)
        return false;
    // One notch is WHEEL_DELTA, 120. With an increment of 8, that gives 120·3·8/120 = 24, so the
    // position drops by 24; a negative delta moves it down.
    B->SetPosition(B->Position() - WheelDelta * 3 * B->Increment() / WHEEL_DELTA);
    return true;
}

TPoint TScrollingWinControl::ScreenToWindow(TPoint P)
{
    RECT W {};
    GetWindowRect(Handle(), &W);
    // These coordinates are relative to the window's top-left corner, as the non-client painting
    // and hit tests use.
    return { P.X - W.left, P.Y - W.top };
}

TRect TScrollingWinControl::ScrollBarRect(TScrollBarKind Kind)
{
    TControlScrollBar* B = Bar(Kind);
    // An empty rectangle means the bar is not there, for painting and hit tests alike.
    if (!HandleAllocated() || !B->FShown)
        return {};
    // The client area's place in the window; the bars lie right of and
    // below it.
    const TPoint Origin = ScreenToWindow(ClientOrigin());
    const TRect C = ClientRect();
    const TRect Client { Origin.X, Origin.Y, Origin.X + C.Width(), Origin.Y + C.Height() };
    // The vertical bar spans only the client's height and the horizontal one only its width, so
    // their corner square lies in neither and is filled separately.
    if (Kind == sbVertical)
        return { Client.Right, Client.Top, Client.Right + B->Size(), Client.Bottom };
    return { Client.Left, Client.Bottom, Client.Right, Client.Bottom + B->Size() };
}

void TScrollingWinControl::WMNCCalcSize(TMessage& Message)
{
    X_INHERITED_MESSAGE(Message);
    // With WParam set, the first rectangle comes in as the proposed window and leaves as the
    // client; otherwise LParam is a single rectangle.
    RECT* R = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                             : reinterpret_cast<RECT*>(Message.LParam);
    if (!R)
        return;
    if (FVertScrollBar->FShown)
        R->right = std::max(R->left, R->right - FVertScrollBar->Size());
    if (FHorzScrollBar->FShown)
        R->bottom = std::max(R->top, R->bottom - FHorzScrollBar->Size());
}

void TScrollingWinControl::WMNCPaint(TMessage& Message)
{
    X_INHERITED_MESSAGE(Message);
    PaintScrollBars();
}

void TScrollingWinControl::PaintScrollBars()
{
    if (!HandleAllocated() || (!FHorzScrollBar->FShown && !FVertScrollBar->FShown))
        return;
    TWindowDC Holder(Handle());
    if (!Holder.Dc)
        return;
    TOwnedPtr<TControlCanvas> Canvas(MakeOwned<TControlCanvas>());
    Canvas->SetHandle(Holder.Dc);
    const TRect H = ScrollBarRect(sbHorizontal), V = ScrollBarRect(sbVertical);
    if (!H.IsEmpty())
        FHorzScrollBar->FBar.Paint(Canvas.get(), H);
    if (!V.IsEmpty())
        FVertScrollBar->FBar.Paint(Canvas.get(), V);
    if (!H.IsEmpty() && !V.IsEmpty()) {
        // The square where the two bars meet.
        Canvas->Brush()->SetColor(clBtnFace);
        Canvas->FillRect({ V.Left, H.Top, V.Right, H.Bottom });
    }
    // The canvas lets go of the window DC here, before Holder releases it at the end of the scope.
    Canvas->SetHandle(nullptr);
}

void TScrollingWinControl::WMNCHitTest(TMessage& Message)
{
    X_INHERITED_MESSAGE(Message);
    // Only points the inherited handling put outside the client are checked against the bars;
    // HTVSCROLL and HTHSCROLL then come back to WMNCLButtonDown.
    if (Message.Result == HTCLIENT || !HandleAllocated())
        return;
    const TPoint P = ScreenToWindow({ GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam) });
    if (InRect(ScrollBarRect(sbVertical), P))
        Message.Result = HTVSCROLL;
    else if (InRect(ScrollBarRect(sbHorizontal), P))
        Message.Result = HTHSCROLL;
}

void TScrollingWinControl::WMNCLButtonDown(TMessage& Message)
{
    // WParam holds the hit code that WMNCHitTest gave.
    const LRESULT Hit = LRESULT(Message.WParam);
    if (Hit != HTVSCROLL && Hit != HTHSCROLL) {
        X_INHERITED_MESSAGE(Message);
        return;
    }
    const TScrollBarKind Kind = Hit == HTVSCROLL ? sbVertical : sbHorizontal;
    TControlScrollBar* B = Bar(Kind);
    const TPoint P = ScreenToWindow({ GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam) });
    const TRect Strip = ScrollBarRect(Kind);
    const Integer Code = B->FBar.HitCode(P, Strip);
    // A negative code is a point on the strip that does nothing.
    if (Code < 0)
        return;
    if (Code == SB_THUMBTRACK) {
        // The mouse is captured, so moves and the release reach WMMouseMove and WMLButtonUp even
        // outside the window.
        B->FBar.BeginDrag(P, Strip);
        FDragging = B;
        SetCapture(Handle());
        return;
    }
    // Other codes go through WM_VSCROLL or WM_HSCROLL, as a system bar would send them, and on to
    // ScrollMessage.
    Perform(Kind == sbVertical ? WM_VSCROLL : WM_HSCROLL, WPARAM(Code));
}

void TScrollingWinControl::WMMouseMove(TMessage& Message)
{
    if (!FDragging) {
        X_INHERITED_MESSAGE(Message);
        return;
    }
    // The message point is relative to the client; it is turned into window coordinates to match
    // ScrollBarRect.
    const TPoint P = ScreenToWindow(ClientToScreen(ControlsDetail::MessagePoint(Message)));
    const TScrollBarKind Kind = FDragging->FKind;
    // Straight to the bar: a message's 16 bits would cut a tall content.
    FDragging->ScrollMessage(SB_THUMBTRACK, FDragging->FBar.DragPosition(P, ScrollBarRect(Kind)));
}

void TScrollingWinControl::WMLButtonUp(TMessage& Message)
{
    if (!FDragging) {
        X_INHERITED_MESSAGE(Message);
        return;
    }
    // FDragging is cleared first, so later moves go to the inherited handling.
    TControlScrollBar* B = std::exchange(FDragging, nullptr);
    B->FBar.MouseUp();
    ReleaseCapture();
    const TPoint P = ScreenToWindow(ClientToScreen(ControlsDetail::MessagePoint(Message)));
    // SB_THUMBPOSITION always sets the final place, even when tracking was off.
    B->ScrollMessage(SB_THUMBPOSITION, B->FBar.DragPosition(P, ScrollBarRect(B->FKind)));
}

void TScrollingWinControl::WMHScroll(TMessage& Message)
{
    // The low word is the code and the high word the thumb position, which only thumb codes use.
    FHorzScrollBar->ScrollMessage(Integer(LOWORD(Message.WParam)), Integer(HIWORD(Message.WParam)));
}

void TScrollingWinControl::WMVScroll(TMessage& Message)
{
    FVertScrollBar->ScrollMessage(Integer(LOWORD(Message.WParam)), Integer(HIWORD(Message.WParam)));
}

void TScrollingWinControl::WMSize(TMessage& Message)
{
    TLifeWatch Watch(FLife);
    X_INHERITED_MESSAGE(Message);
    // The inherited handling may free the control; otherwise a new size decides the bars again.
    if (!Watch.Freed())
        UpdateScrollBars();
}

// ---- TScrollBox ----

void TScrollBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FWidth = 185;
    FHeight = 41;
    SetTabStop(false);
}

void TScrollBox::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    // The border is a window style, so a change takes effect only when the window is recreated.
    if (HandleAllocated())
        RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    if (FBorderStyle == bsSingle)
        Params.ExStyle |= WS_EX_CLIENTEDGE;
}

// ---- TCustomFrame ----

void TCustomFrame::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FWidth = 320;
    FHeight = 240;
}
