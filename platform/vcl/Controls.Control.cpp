/*
 * The base control keeps its bounds, anchors, size minimums, colour, font, text and press state,
 * and turns window messages into its events. Messages reach it through Perform or the window's
 * handler, pass through FWindowProc (WndProc by default) and the class's message table, and end in
 * the X_MESSAGE handlers below, which call overridable methods such as MouseDown that fire the
 * On... handlers. Setters store the new value and then Perform a CM_ message, so a subclass reacts
 * by handling that message instead of overriding the setter. Two globals name the control holding
 * the mouse capture and the one under the pointer; ControlGone clears both before a control goes.
 */
#include "platform/gdi/Colors.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowTree.h"

X_REGISTER_CLASS(TControl)

// Reachable by name for the routines that set a property on a group of
// controls.
X_PUBLISHED(TControl)
{
    X_PROP(ParentColor, ParentColor, SetParentColor).Default(false);
    X_PROP(ParentFont, ParentFont, SetParentFont).Default(true);
    X_PROP(ShowHint, ShowHint, SetShowHint).Default(false);
}

// WM_CAPTURECHANGED shares WMCancelMode with WM_CANCELMODE; the handler tells them apart by Msg
// and LParam.
X_MESSAGES(TControl)
{
    X_MESSAGE(WM_LBUTTONDOWN, WMLButtonDown);
    X_MESSAGE(WM_LBUTTONUP, WMLButtonUp);
    X_MESSAGE(WM_LBUTTONDBLCLK, WMLButtonDblClk);
    X_MESSAGE(WM_RBUTTONDOWN, WMRButtonDown);
    X_MESSAGE(WM_RBUTTONUP, WMRButtonUp);
    X_MESSAGE(WM_MBUTTONDOWN, WMMButtonDown);
    X_MESSAGE(WM_MBUTTONUP, WMMButtonUp);
    X_MESSAGE(WM_MOUSEMOVE, WMMouseMove);
    X_MESSAGE(WM_MOUSEWHEEL, WMMouseWheel);
    X_MESSAGE(CM_MOUSEENTER, CMMouseEnter);
    X_MESSAGE(CM_MOUSELEAVE, CMMouseLeave);
    X_MESSAGE(CM_VISIBLECHANGED, CMVisibleChanged);
    X_MESSAGE(CM_ENABLEDCHANGED, CMEnabledChanged);
    X_MESSAGE(CM_COLORCHANGED, CMColorChanged);
    X_MESSAGE(CM_PARENTCOLORCHANGED, CMParentColorChanged);
    X_MESSAGE(CM_FONTCHANGED, CMFontChanged);
    X_MESSAGE(CM_PARENTFONTCHANGED, CMParentFontChanged);
    X_MESSAGE(CM_HITTEST, CMHitTest);
    X_MESSAGE(WM_CONTEXTMENU, WMContextMenu);
    X_MESSAGE(WM_CANCELMODE, WMCancelMode);
    X_MESSAGE(WM_CAPTURECHANGED, WMCancelMode);
}

namespace {

// The control that asked for the mouse. The window that really holds the capture is its own or,
// for a control without a window, its parent's, so this can name a graphic control that captures
// through its parent.
TControl* CaptureControl = nullptr;
// Changed only through SetMouseControl, and cleared by ControlGone.
TControl* PointerControl = nullptr;

}

namespace ControlsDetail {

TControl* MouseControl()
{
    return PointerControl;
}

void SetMouseControl(TControl* Control)
{
    if (PointerControl == Control)
        return;
    TControl* Old = PointerControl;
    PointerControl = Control;
    // Either control may go in the other's handler; ControlGone clears
    // PointerControl then, so it is looked at again after each call.
    if (Old)
        Old->Perform(CM_MOUSELEAVE);
    if (Control && PointerControl == Control)
        Control->Perform(CM_MOUSEENTER);
}

// Called before a control is freed so neither global keeps a dangling pointer; if it held the
// capture, the window's capture is released too.
void ControlGone(TControl* Control)
{
    if (PointerControl == Control)
        PointerControl = nullptr;
    if (CaptureControl == Control) {
        CaptureControl = nullptr;
        ReleaseCapture();
    }
}

// Walks up to the outermost parent. A control with no parent comes back as itself only if it is a
// TWinControl, else as null.
TWinControl* TopParent(TControl* Control)
{
    TWinControl* Top = DynamicCast<TWinControl>(Control);
    for (TWinControl* P = Control ? Control->Parent() : nullptr; P; P = P->Parent())
        Top = P;
    return Top;
}

}

// Mouse messages carry no Alt flag in WParam, so Alt is read from the keyboard state; GetKeyState
// is negative while the key is down.
TShiftState KeysToShiftState(WPARAM Keys)
{
    TShiftState S;
    if (Keys & MK_SHIFT)
        S.Include(ssShift);
    if (Keys & MK_CONTROL)
        S.Include(ssCtrl);
    if (Keys & MK_LBUTTON)
        S.Include(ssLeft);
    if (Keys & MK_RBUTTON)
        S.Include(ssRight);
    if (Keys & MK_MBUTTON)
        S.Include(ssMiddle);
    if (GetKeyState(VK_MENU) < 0)
        S.Include(ssAlt);
    return S;
}

TShiftState KeyboardStateToShiftState()
{
    TShiftState S;
    if (GetKeyState(VK_SHIFT) < 0)
        S.Include(ssShift);
    if (GetKeyState(VK_CONTROL) < 0)
        S.Include(ssCtrl);
    if (GetKeyState(VK_MENU) < 0)
        S.Include(ssAlt);
    if (GetKeyState(VK_LBUTTON) < 0)
        S.Include(ssLeft);
    if (GetKeyState(VK_RBUTTON) < 0)
        S.Include(ssRight);
    if (GetKeyState(VK_MBUTTON) < 0)
        S.Include(ssMiddle);
    return S;
}

// Checked lazily: if the holder has no handle or the system capture went to another window,
// CaptureControl is cleared here and null is returned.
TControl* GetCaptureControl()
{
    if (CaptureControl) {
        // The window holding the capture may have lost it meanwhile.
        TWinControl* Holder = DynamicCast<TWinControl>(CaptureControl);
        if (!Holder)
            Holder = CaptureControl->Parent();
        if (!Holder || !Holder->HandleAllocated() || GetCapture() != Holder->Handle())
            CaptureControl = nullptr;
    }
    return CaptureControl;
}

// Any existing capture is released first, so the call also serves to clear it. A control that has
// neither a window nor a parent ends with no capture and CaptureControl null.
void SetCaptureControl(TControl* Control)
{
    ReleaseCapture();
    CaptureControl = nullptr;
    if (!Control)
        return;
    TWinControl* Holder = DynamicCast<TWinControl>(Control);
    if (!Holder)
        Holder = Control->Parent();
    if (!Holder)
        return;
    SetCapture(Holder->Handle());
    CaptureControl = Control;
}

void TControl::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Perform and message dispatch go through FWindowProc, so replacing it intercepts every
    // message sent to the control.
    FWindowProc = TWindowMethod::Of<&TControl::WndProc>(this);
    FColor = clBtnFace;
    FFont = MakeOwned<TFont>();
    FConstraints = MakeOwned<TSizeConstraints>();
    // A changed minimum is applied at once through ConstraintsChanged.
    FConstraints->OnChange = [this](TObject*) { ConstraintsChanged(); };
}

void TControl::BeforeDestruction()
{
    // Done before leaving the parent, while the control is still whole, so the capture and pointer
    // globals never outlive it.
    ControlsDetail::ControlGone(this);
    if (FParent)
        FParent->RemoveControl(this);
    inherited::BeforeDestruction();
}

TControl::~TControl() = default;

// FreeNotification makes the menu report its destruction to Notification, which then clears
// FPopupMenu.
void TControl::SetPopupMenu(TPopupMenu* Value)
{
    if (Value == FPopupMenu)
        return;
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TControl::SetBiDiMode(TBiDiMode Value)
{
    if (Value == FBiDiMode)
        return;
    FBiDiMode = Value;
    Perform(CM_BIDIMODECHANGED);
}

TPopupMenu* TControl::GetPopupMenu()
{
    return FPopupMenu;
}

void TControl::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupMenu)
        FPopupMenu = nullptr;
}

void TControl::WMContextMenu(TMessage& Message)
{
    // A nonzero result means a child already showed its menu for this click.
    if (Message.Result)
        return;
    TPoint At = Point(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
    // A position of (-1, -1) means the menu was asked for from the keyboard; the menu then opens
    // at the client origin. A click outside the client area (on a frame, say) shows no menu and
    // falls to default handling.
    const bool FromKeys = At.X == -1 && At.Y == -1;
    TPopupMenu* Menu = nullptr;
    if (FromKeys || InRect(ClientRect(), ScreenToClient(At)))
        Menu = GetPopupMenu();
    if (!Menu || Menu->Items()->Count() == 0) {
        DefaultHandler(Message);
        return;
    }
    if (FromKeys)
        At = ClientToScreen(Point(0, 0));
    Menu->SetPopupComponent(this);
    Message.Result = 1;
    // The menu's loop may see this control freed: nothing of it is touched after.
    Menu->Popup(At.X, At.Y);
}

void TControl::SetParent(TWinControl* AParent)
{
    if (FParent == AParent)
        return;
    // The walk from the new parent upward throws before anything changes if it reaches this
    // control, so the tree never gets a cycle.
    for (TWinControl* P = AParent; P; P = P->Parent())
        if (P == this)
            throw EInvalidOperation(u"A control cannot have itself or one of its children as its parent");
    if (FParent)
        FParent->RemoveControl(this);
    if (AParent) {
        AParent->InsertControl(this);
        // Anchors are measured against the new parent's client area from the bounds the control
        // has now.
        UpdateAnchorRules();
    }
}

void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight)
{
    // Minimums are applied first and negatives then clamp to 0, so an equal request after
    // constraining does nothing.
    ConstrainSize(AWidth, AHeight);
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    const bool Sized = AWidth != FWidth || AHeight != FHeight;
    // Invalidating both before and after the change repaints the old area and the new one.
    Invalidate();
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    BoundsWritten();
    BoundsChanged();
    Invalidate();
    // While the parent aligns its children it sets these bounds itself; recording anchors or
    // realigning then would recurse into the pass that is running.
    if (FParent && !FParent->ControlState().Contains(csAligning)) {
        UpdateAnchorRules();
        if (FAlign != alNone)
            FParent->Realign();
    }
    if (FParent)
        FParent->ChildBoundsChanged(this);
    // OnResize fires for size changes only, not for moves.
    if (Sized)
        Resize();
}

void TControl::BoundsWritten()
{
    if (FParent)
        FParent->MovedControl(this);
}

// Only raises the size; a request already above the minimums passes unchanged.
void TControl::ConstrainSize(Integer& AWidth, Integer& AHeight)
{
    AWidth = std::max(AWidth, FConstraints->MinWidth());
    AHeight = std::max(AHeight, FConstraints->MinHeight());
}

void TControl::ConstraintsChanged()
{
    TLifeWatch Watch(FLife);
    // Re-setting the same bounds pushes them through ConstrainSize with the new minimums.
    SetBounds(FLeft, FTop, FWidth, FHeight);
    if (Watch.Freed())
        return;
    // The outermost container (a form) measures again what its controls
    // need, though this one kept its size.
    TWinControl* Top = FParent;
    while (Top && Top->Parent())
        Top = Top->Parent();
    if (Top)
        Top->Realign();
}

TRect TControl::ClientRect()
{
    return { 0, 0, FWidth, FHeight };
}

// Keeps the frame around the client area: Width 100 with a client width of 96 and AWidth 200 gives
// a Width of 204.
void TControl::SetClientSize(Integer AWidth, Integer AHeight)
{
    const TRect Client = ClientRect();
    SetBounds(FLeft, FTop, FWidth - Client.Width() + AWidth, FHeight - Client.Height() + AHeight);
}

TPoint TControl::ClientOrigin()
{
    // With no parent, the control's own Left and Top are taken as its origin; otherwise they are
    // added to the parent's client origin, recursively.
    if (!FParent)
        return { FLeft, FTop };
    const TPoint P = FParent->ClientOrigin();
    return { P.X + FLeft, P.Y + FTop };
}

TPoint TControl::ClientToParent(TPoint P, TWinControl* AParent)
{
    if (!AParent)
        AParent = FParent;
    const TPoint Screen = ClientToScreen(P);
    return AParent ? AParent->ScreenToClient(Screen) : Screen;
}

void TControl::SetAlign(TAlign Value)
{
    if (FAlign == Value)
        return;
    FAlign = Value;
    UpdateAnchorRules();
    if (FParent)
        FParent->Realign();
}

void TControl::SetAnchors(TAnchors Value)
{
    FAnchors = Value;
    UpdateAnchorRules();
}

// A snapshot of the bounds and the parent's client size. ApplyAnchors always works from it and not
// from the current bounds, so repeated resizes do not pile up rounding.
void TControl::UpdateAnchorRules()
{
    if (!FParent)
        return;
    const TRect Client = FParent->ClientRect();
    FAnchorOrigin = BoundsRect();
    FAnchorParentSize = { Client.Width(), Client.Height() };
}

namespace {

// One axis of an anchored control: its new start and length in a parent
// whose length went from OldParent to NewParent.
void AnchorAxis(bool Near, bool Far, Integer& Start, Integer& Length, Integer OldParent, Integer NewParent)
{
    // Near and far anchors stretch the length by the change, clamped at 0; far alone moves the
    // start; near alone keeps both. With neither, the centre keeps its proportion: start 40,
    // length 20, parent 100 to 200 gives (80+20)*200/200 - 10 = 90, the centre going from 50 to
    // 100. Int64 keeps the product from overflowing, and a parent that was 0 long leaves the
    // control in place.
    const Integer Delta = NewParent - OldParent;
    if (Near && Far)
        Length = std::max(Length + Delta, 0);
    else if (Far)
        Start += Delta;
    else if (!Near && OldParent > 0)
        Start = Integer(Int64(2 * Start + Length) * NewParent / (2 * Int64(OldParent))) - Length / 2;
}

}

void TControl::ApplyAnchors(TPoint ParentSize)
{
    // Aligned controls are placed by the parent's alignment, and the default left/top anchors keep
    // the control where it is.
    if (FAlign != alNone || FAnchors == TAnchors { akLeft, akTop } || !FParent)
        return;
    Integer L = FAnchorOrigin.Left, T = FAnchorOrigin.Top;
    Integer W = FAnchorOrigin.Width(), H = FAnchorOrigin.Height();
    AnchorAxis(FAnchors.Contains(akLeft), FAnchors.Contains(akRight), L, W, FAnchorParentSize.X, ParentSize.X);
    AnchorAxis(FAnchors.Contains(akTop), FAnchors.Contains(akBottom), T, H, FAnchorParentSize.Y, ParentSize.Y);
    SetBounds(L, T, W, H);
}

void TControl::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    // VisibleChanging runs while the old value is still in place.
    VisibleChanging();
    FVisible = Value;
    // A control shown or hidden may be freed by what that sets off.
    TLifeWatch Watch(FLife);
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0);
    if (Watch.Freed())
        return;
    // Only aligned controls change the layout of their siblings.
    if (FParent && FAlign != alNone)
        FParent->Realign();
    if (FParent)
        FParent->ChildBoundsChanged(this);
}

void TControl::SetEnabled(bool Value)
{
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    // An explicit colour stops following the parent.
    FParentColor = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool Value)
{
    if (FParentColor == Value)
        return;
    FParentColor = Value;
    // Only turning it on takes the parent's colour at once; turning it off keeps the current one.
    if (FParent && Value)
        Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetFont(TFont* Value)
{
    // A null Value keeps the font but still clears ParentFont and sends CM_FONTCHANGED.
    if (Value)
        FFont->Assign(Value);
    FParentFont = false;
    Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool Value)
{
    if (FParentFont == Value)
        return;
    FParentFont = Value;
    if (Value && FParent)
        Perform(CM_PARENTFONTCHANGED);
}

void TControl::CMFontChanged(TMessage& Message)
{
    Invalidate();
}

void TControl::CMParentFontChanged(TMessage& Message)
{
    if (!FParentFont || !FParent)
        return;
    FFont->Assign(FParent->Font());
    Perform(CM_FONTCHANGED);
    // SetFont would have cleared it: the font still follows the parent.
    FParentFont = true;
}

void TControl::SetCursor(TCursor Value)
{
    FCursor = Value;
}

void TControl::SetText(const String& Value)
{
    if (FText == Value)
        return;
    FText = Value;
    Perform(CM_TEXTCHANGED);
}

bool TControl::Showing() const
{
    return FVisible && FParent && FParent->Showing();
}

void TControl::Invalidate()
{
    // A control without a window paints into its parent, so the area is in the parent's client
    // coordinates. An invisible control is skipped except while csCreating is set, and the
    // background is erased unless the control is csOpaque.
    if (!FParent || !FParent->HandleAllocated() || (!FVisible && !ControlState().Contains(csCreating)))
        return;
    const RECT R { FLeft, FTop, FLeft + FWidth, FTop + FHeight };
    InvalidateRect(FParent->Handle(), &R, !FControlStyle.Contains(csOpaque));
}

void TControl::Update()
{
    if (FParent && FParent->HandleAllocated())
        FParent->Update();
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

void TControl::BringToFront()
{
    if (!FParent) {
        // A top-level window goes to the top of its layer on the screen.
        if (auto* Win = dynamic_cast<TWinControl*>(this); Win && Win->HandleAllocated())
            SetWindowPos(Win->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
    // The order of the parent's list is the drawing order, the last drawn on top. std::erase
    // returns 0 when the control is not in the list, and then nothing is put back.
    auto& List = FParent->FControls;
    if (std::erase(List, this))
        List.push_back(this);
    FParent->RepackControls();
    Invalidate();
}

void TControl::SendToBack()
{
    if (!FParent)
        return;
    auto& List = FParent->FControls;
    if (std::erase(List, this))
        List.insert(List.begin(), this);
    FParent->RepackControls();
    Invalidate();
}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    TMessage Message { Msg, WParam, LParam, 0 };
    // A copy, so a handler that replaces FWindowProc does not disturb the call that is running.
    // With no method, the result stays 0.
    const TWindowMethod Method = FWindowProc;
    if (Method)
        Method(Message);
    return Message.Result;
}

void TControl::WndProc(TMessage& Message)
{
    Dispatch(Message);
}

void TControl::DispatchFrom(TClass Start, TMessage& Message)
{
    // The search starts at class Start, so a handler can pass a message on to the one its base
    // class has; with none found, DefaultHandler runs, which does nothing at this level.
    if (TMessageThunk Method = FindMessageMethod(Start, Message.Msg))
        Method(this, Message);
    else
        DefaultHandler(Message);
}

void TControl::DefaultHandler(TMessage& Message)
{ }

void TControl::ChangeScale(Integer M, Integer D)
{
    if (M == D || D == 0)
        return;
    // A font that follows the parent is left alone; it gets the parent's scaled font instead.
    if (!FParentFont || !FParent) {
        FFont->SetHeight(MulDiv(FFont->Height(), M, D));
        Perform(CM_FONTCHANGED);
    }
    FConstraints->ScaleBy(M, D);
    // Edges are scaled rather than the width, so touching neighbours stay touching: Left 10, Width
    // 15 at 3/2 gives a left of 15 and a right of MulDiv(25, 3, 2) = 38, so a width of 23, while a
    // neighbour at 25 also starts at 38.
    SetBounds(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), MulDiv(FLeft + FWidth, M, D) - MulDiv(FLeft, M, D),
        MulDiv(FTop + FHeight, M, D) - MulDiv(FTop, M, D));
}

void TControl::ScaleBy(Integer M, Integer D)
{
    ChangeScale(M, D);
}

// Returns true with no handler and false if the control was freed during the call, so callers stop
// touching it. The handler is copied first so it stays alive even if it reassigns itself.
bool TControl::Fire(const TNotifyEvent& Handler)
{
    if (!Handler)
        return true;
    TLifeWatch Watch(FLife);
    const TNotifyEvent Call = Handler;
    Call(this);
    return !Watch.Freed();
}

void TControl::Click()
{
    Fire(OnClick);
}

void TControl::DblClick()
{
    Fire(OnDblClick);
}

bool TControl::MouseCapture() const
{
    return GetCaptureControl() == this;
}

void TControl::SetMouseCapture(bool Value)
{
    if (MouseCapture() == Value)
        return;
    SetCaptureControl(Value ? this : nullptr);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    if (const TMouseEvent Handler = OnMouseDown)
        Handler(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    if (const TMouseEvent Handler = OnMouseUp)
        Handler(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    if (const TMouseMoveEvent Handler = OnMouseMove)
        Handler(this, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos)
{
    bool Handled = false;
    if (const TMouseWheelEvent Handler = OnMouseWheel)
        Handler(this, Shift, WheelDelta, MousePos, Handled);
    return Handled;
}

void TControl::Resize()
{
    Fire(OnResize);
}

void TControl::DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Extra)
{
    const TPoint P = ControlsDetail::MessagePoint(Message);
    MouseDown(Button, KeysToShiftState(Message.WParam) + Extra, P.X, P.Y);
}

void TControl::DoMouseUp(TMessage& Message, TMouseButton Button)
{
    const TPoint P = ControlsDetail::MessagePoint(Message);
    MouseUp(Button, KeysToShiftState(Message.WParam), P.X, P.Y);
}

void TControl::WMLButtonDown(TMessage& Message)
{
    // Capturing first makes the button-up reach this control even when the pointer is released
    // outside it.
    if (FControlStyle.Contains(csCaptureMouse))
        SetMouseCapture(true);
    // The press only starts on an enabled control with click events; HitButton decides whether it
    // began over the button.
    if (FControlStyle.Contains(csClickEvents) && FEnabled)
        PressChanged(FPress.Press(HitButton(ControlsDetail::MessagePoint(Message))));
    DoMouseDown(Message, mbLeft, {});
}

void TControl::WMLButtonDblClk(TMessage& Message)
{
    // A graphic control without double clicks on a parent with them: the
    // second press is a press.
    if (!FControlStyle.Contains(csDoubleClicks)) {
        WMLButtonDown(Message);
        return;
    }
    if (FControlStyle.Contains(csCaptureMouse))
        SetMouseCapture(true);
    TLifeWatch Watch(FLife);
    if (FControlStyle.Contains(csClickEvents))
        DblClick();
    if (Watch.Freed())
        return;
    DoMouseDown(Message, mbLeft, { ssDouble });
}

void TControl::WMLButtonUp(TMessage& Message)
{
    if (FControlStyle.Contains(csCaptureMouse))
        SetMouseCapture(false);
    TLifeWatch Watch(FLife);
    // Released runs only when the press step reports a click, that is, a release over the button
    // of a press that began there.
    if (PressChanged(FPress.Release(HitButton(ControlsDetail::MessagePoint(Message))))) {
        Released();
        if (Watch.Freed())
            return;
    }
    DoMouseUp(Message, mbLeft);
}

bool TControl::HitButton(TPoint P)
{
    return InRect(ClientRect(), P);
}

bool TControl::PressChanged(TPressStep Step)
{
    if (Step.Changed)
        PressLookChanged();
    return Step.Click;
}

void TControl::WMCancelMode(TMessage& Message)
{
    // The capture let go to no window is a press's own end, not a loss.
    if (Message.Msg == WM_CANCELMODE || Message.LParam != 0) {
        // While the message is sent, CaptureControl still names the
        // control the window held the pointer for.
        TControl* Held = CaptureControl && CaptureControl->Parent() == this ? CaptureControl : this;
        Held->PressChanged(Held->FPress.Cancel());
    }
    X_INHERITED_MESSAGE(Message);
}

void TControl::WMRButtonDown(TMessage& Message)
{
    DoMouseDown(Message, mbRight, {});
}

void TControl::WMRButtonUp(TMessage& Message)
{
    TLifeWatch Watch(FLife);
    DoMouseUp(Message, mbRight);
    // The window's own handling asks for the context menu.
    if (!Watch.Freed())
        X_INHERITED_MESSAGE(Message);
}

void TControl::WMMButtonDown(TMessage& Message)
{
    DoMouseDown(Message, mbMiddle, {});
}

void TControl::WMMButtonUp(TMessage& Message)
{
    DoMouseUp(Message, mbMiddle);
}

void TControl::WMMouseMove(TMessage& Message)
{
    const TPoint P = ControlsDetail::MessagePoint(Message);
    // Moving in and out of the button during a press updates its look through the press state.
    PressChanged(FPress.Move(HitButton(P)));
    MouseMove(KeysToShiftState(Message.WParam), P.X, P.Y);
}

void TControl::WMMouseWheel(TMessage& Message)
{
    // The wheel position is in screen coordinates. The high word of WParam is read as signed 16
    // bits, so scrolling down gives a negative delta such as -120, and the low word holds the key
    // flags.
    const TPoint P { GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam) };
    TLifeWatch Watch(FLife);
    const bool Handled =
        DoMouseWheel(KeysToShiftState(LOWORD(Message.WParam)), std::int16_t(HIWORD(Message.WParam)), P);
    if (Watch.Freed())
        return;
    // A result of 1 tells the sender the wheel was used; otherwise the inherited handling may pass
    // it on.
    if (Handled)
        Message.Result = 1;
    else
        X_INHERITED_MESSAGE(Message);
}

void TControl::CMMouseEnter(TMessage& Message)
{
    // The pointer coming back over a pressed control shows it pressed again.
    PressChanged(FPress.Hover(true));
    Fire(OnMouseEnter);
}

void TControl::CMMouseLeave(TMessage& Message)
{
    PressChanged(FPress.Hover(false));
    Fire(OnMouseLeave);
}

void TControl::CMVisibleChanged(TMessage& Message)
{
    // A graphic control shows or goes from its parent's picture.
    if (FParent && FParent->HandleAllocated()) {
        const RECT R { FLeft, FTop, FLeft + FWidth, FTop + FHeight };
        InvalidateRect(FParent->Handle(), &R, true);
    }
}

void TControl::CMEnabledChanged(TMessage& Message)
{
    // A control that goes disabled while pressed is let go unclicked.
    if (!FEnabled)
        FPress.Cancel();
    Invalidate();
}

void TControl::CMColorChanged(TMessage& Message)
{
    Invalidate();
}

void TControl::CMParentColorChanged(TMessage& Message)
{
    if (FParentColor && FParent) {
        FColor = FParent->Color();
        FParentColor = true;
        Invalidate();
    }
}

void TControl::CMHitTest(TMessage& Message)
{
    // Every point of the control counts as client area.
    Message.Result = HTCLIENT;
}
