/*
 * Wraps a window of the rich-text engine's class. TCustomEdit creates the window, forwards every
 * message it does not paint itself to RichEditWindowProc, and reads and writes text and selection
 * through the standard edit messages. Text set while no window exists is held in FKeptText;
 * CreateWnd hands it to the new window and DestroyWnd takes it back. Mouse presses and releases
 * reach the engine after the inherited handlers, behind a life watch, because those handlers may
 * free the control. TCustomMemo adds the multi-line styles, draws its own vertical bar over the
 * engine's picture and scrolls through EM_SETSCROLLPOS.
 */
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/richedit/RichEditWindow.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/Painting.h"
#include <algorithm>

X_REGISTER_CLASS(TCustomEdit)
X_REGISTER_CLASS(TCustomMemo)
X_REGISTER_CLASS(TMemo)

void TCustomEdit::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Text is typed on the window ground, not on the face of the buttons.
    FColor = clWindow;
    FEditCanvas = MakeOwned<TControlCanvas>();
    FEditCanvas->SetControl(this);
    SetTabStop(true);
    // The default size is 121 by 23; the position stays as it is.
    SetBounds(Left(), Top(), 121, 23);
}

TCustomEdit::~TCustomEdit() = default;

String TCustomEdit::EditClassName() const
{
    // The window class takes this object's class name.
    return ClassName();
}

void TCustomEdit::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    // ES_READONLY only counts at creation; later changes go through EM_SETREADONLY in SetReadOnly.
    Params.Style |= WS_BORDER | (FReadOnly ? ES_READONLY : 0);
    Params.WinClassName = EditClassName();
}

void TCustomEdit::CreateWnd()
{
    inherited::CreateWnd();
    // The engine's state is made by the first message it sees.
    Perform(EM_EXLIMITTEXT, 0, FMaxLength > 0 ? FMaxLength : MaxRichTextLimit);
    // Before changes are told: the text set before the window is no change.
    if (!FKeptText.empty())
        Perform(WM_SETTEXT, 0, LPARAM(FKeptText.c_str()));
    // Cleared so that Text() reads the window from now on and a later DestroyWnd saves the
    // window's current text.
    FKeptText.clear();
    // ENM_CHANGE is added to the events already on, so the engine reports edits, which reach
    // Change through the hook below.
    Perform(EM_SETEVENTMASK, 0, Perform(EM_GETEVENTMASK, 0, 0) | ENM_CHANGE);
    if (TRichEditWindow* W = RichEditWindowOf(FHandle)) {
        W->OnChange = [this] { Change(); };
        // As the system's edit control: a right click asks for PopupMenu.
        W->ContextMenuOnRightUp = true;
        // The desktop toolkits' entries keep their text a few pixels off
        // the border.
        W->TextInset = Point(3, 2);
    }
    // Sent after the hook setup as well as the style bit, so the engine's state agrees with
    // FReadOnly.
    Perform(EM_SETREADONLY, FReadOnly, 0);
}

void TCustomEdit::DestroyWnd()
{
    // Read before the inherited call destroys the window; afterwards Text() would only return the
    // old FKeptText.
    if (HandleAllocated())
        FKeptText = Text();
    inherited::DestroyWnd();
}

void TCustomEdit::DefaultHandler(TMessage& Message)
{
    // Before CreateWnd there is no engine to pass messages to.
    if (!FHandle) {
        inherited::DefaultHandler(Message);
        return;
    }
    // Painting and background erase go the inherited way so that PaintWindow draws through the
    // canvas; every other message goes to the engine, and its result is handed back.
    if (Message.Msg == WM_PAINT || Message.Msg == WM_ERASEBKGND) {
        inherited::DefaultHandler(Message);
        return;
    }
    Message.Result = RichEditWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

void TCustomEdit::PaintWindow(HDC Dc)
{
    FEditCanvas->SetHandle(Dc);
    FEditCanvas->SetFont(Font());
    // The engine draws into the canvas bound to this paint's DC, and it is told whether the
    // control has focus.
    PaintRichEdit(FHandle, FEditCanvas.get(), ClientRect(), Focused());
    FEditCanvas->SetHandle(nullptr);
}

TRect TCustomEdit::TextRect()
{
    // Falls back to the whole client area while there is no engine window.
    TRichEditWindow* W = FHandle ? RichEditWindowOf(FHandle) : nullptr;
    return W ? W->TextRect() : ClientRect();
}

namespace {

LPARAM PointParam(Integer X, Integer Y)
{
    // Packs client coordinates the way mouse messages do, with X in the low word and Y in the high
    // word. Each is cut to 16 bits, so an X of -1 becomes 0xFFFF.
    return LPARAM((UINT_PTR(Word(Y)) << 16) | Word(X));
}

}

void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    // The focus is taken before the press reaches the engine, so DoEnter runs before the caret is
    // placed.
    if (Button == mbLeft && CanFocus() && !Focused())
        SetFocus();
    TLifeWatch Watch(FLife);
    inherited::MouseDown(Button, Shift, X, Y);
    // The engine places the caret and tells of links; a handler there may
    // free this edit.
    if (!Watch.Freed() && Button == mbLeft && FHandle)
        PlaceClick(X, Y);
}

void TCustomEdit::PlaceClick(Integer X, Integer Y)
{
    // Calls the engine's procedure directly with a left-button press at X, Y.
    RichEditWindowProc(FHandle, WM_LBUTTONDOWN, 0, PointParam(X, Y));
}

void TCustomEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    inherited::MouseUp(Button, Shift, X, Y);
    // Only the left release reaches the engine, pairing with the press PlaceClick sent.
    if (!Watch.Freed() && Button == mbLeft && FHandle)
        RichEditWindowProc(FHandle, WM_LBUTTONUP, 0, PointParam(X, Y));
}

void TCustomEdit::Change()
{
    // Reached from the engine's OnChange hook that CreateWnd sets.
    Fire(OnChange);
}

String TCustomEdit::Text()
{
    if (!HandleAllocated())
        return FKeptText;
    const Integer N = Integer(Perform(WM_GETTEXTLENGTH, 0, 0));
    // One unit more than the length, for the terminator; WM_GETTEXT returns the units copied,
    // which trims the string. For example, a length of 5 allocates 6 units, copies 5 and ends at
    // size 5.
    String S(size_t(N) + 1, u'\0');
    S.resize(size_t(Perform(WM_GETTEXT, WPARAM(N + 1), LPARAM(S.data()))));
    return S;
}

void TCustomEdit::SetText(const String& Value)
{
    // The text is kept only while no window can be made: no handle and no parent of either kind.
    // Otherwise HandleNeeded creates the window, and the text is then set on it.
    if (!HandleAllocated() && !Parent() && !ParentWindow()) {
        FKeptText = Value;
        return;
    }
    HandleNeeded();
    Perform(WM_SETTEXT, 0, LPARAM(Value.c_str()));
}

Integer TCustomEdit::SelStart()
{
    CHARRANGE R {}; // no window: nothing selected
    Perform(EM_EXGETSEL, 0, LPARAM(&R));
    return R.cpMin;
}

void TCustomEdit::SetSelStart(Integer Value)
{
    CHARRANGE R { LONG(Value), LONG(Value) };
    Perform(EM_EXSETSEL, 0, LPARAM(&R));
}

Integer TCustomEdit::SelLength()
{
    CHARRANGE R {}; // no window: nothing selected
    Perform(EM_EXGETSEL, 0, LPARAM(&R));
    return R.cpMax - R.cpMin;
}

void TCustomEdit::SetSelLength(Integer Value)
{
    CHARRANGE R {}; // no window: nothing selected
    Perform(EM_EXGETSEL, 0, LPARAM(&R));
    // The start is kept and the end is set from it, with a negative length counting as 0. For
    // example, a start of 4 and a value of 3 give the range 4 to 7. The caret is then scrolled
    // into view.
    R.cpMax = R.cpMin + std::max(Value, 0);
    Perform(EM_EXSETSEL, 0, LPARAM(&R));
    Perform(EM_SCROLLCARET, 0, 0);
}

String TCustomEdit::SelText()
{
    // Room for the selection plus a terminator. cb counts bytes, hence the factor sizeof(Char),
    // and EM_GETTEXTEX returns the units copied.
    String S(size_t(SelLength()) + 1, u'\0');
    GETTEXTEX G;
    G.cb = DWORD(S.size() * sizeof(Char));
    G.flags = GT_SELECTION;
    S.resize(size_t(Perform(EM_GETTEXTEX, WPARAM(&G), LPARAM(S.data()))));
    return S;
}

void TCustomEdit::SetSelText(const String& Value)
{
    // WParam 1 makes the replacement undoable.
    Perform(EM_REPLACESEL, 1, LPARAM(Value.c_str()));
}

void TCustomEdit::SelectAll()
{
    // The range 0 to -1 selects all the text.
    Perform(EM_SETSEL, 0, -1);
}

void TCustomEdit::ClearSelection()
{
    // Replacing the selection with nothing deletes it, undoably.
    SetSelText(String());
}

void TCustomEdit::Clear()
{
    SetText(String());
}

bool TCustomEdit::Modified()
{
    return Perform(EM_GETMODIFY, 0, 0) != 0;
}

void TCustomEdit::SetModified(bool Value)
{
    Perform(EM_SETMODIFY, Value, 0);
}

void TCustomEdit::SetReadOnly(bool Value)
{
    // The value is stored even without a window; CreateWnd sends it when the window is made.
    FReadOnly = Value;
    if (FHandle)
        Perform(EM_SETREADONLY, Value, 0);
}

void TCustomEdit::SetMaxLength(Integer Value)
{
    // A negative value counts as 0, which means no limit of the edit's own; the engine then gets
    // MaxRichTextLimit.
    FMaxLength = std::max(Value, 0);
    if (FHandle)
        Perform(EM_EXLIMITTEXT, 0, FMaxLength > 0 ? FMaxLength : MaxRichTextLimit);
}

bool TCustomEdit::CanUndo()
{
    return Perform(EM_CANUNDO, 0, 0) != 0;
}

void TCustomEdit::Undo()
{
    Perform(WM_UNDO, 0, 0);
}

void TCustomMemo::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The memo's default size is 185 by 89.
    SetBounds(Left(), Top(), 185, 89);
}

void TCustomMemo::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    Params.Style |= ES_MULTILINE;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        Params.Style |= WS_VSCROLL;
    // With word wrap on, no horizontal bar is asked for, even under ssHorizontal or ssBoth.
    if ((FScrollBars == ssHorizontal || FScrollBars == ssBoth) && !FWordWrap)
        Params.Style |= WS_HSCROLL;
}

void TCustomMemo::SetScrollBars(TScrollStyle Value)
{
    if (FScrollBars == Value)
        return;
    FScrollBars = Value;
    // Styles are only read in CreateParams, so the window is made again; DestroyWnd and CreateWnd
    // carry the text across.
    RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool Value)
{
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    RecreateWnd();
}

bool TCustomMemo::WantsKey(Word Key)
{
    // Arrow and page keys always stay in the memo; Return and Tab stay only when WantReturns or
    // WantTabs is set.
    return (Key == VK_RETURN && FWantReturns) || (Key == VK_TAB && FWantTabs) || Key == VK_LEFT || Key == VK_RIGHT ||
        Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT || inherited::WantsKey(Key);
}

TRect TCustomMemo::ScrollStrip()
{
    TRichEditWindow* W = FHandle ? RichEditWindowOf(FHandle) : nullptr;
    if (!W)
        return TRect();
    const TRichEditWindow::TScrollState S = W->VertScroll();
    if (!S.Bar)
        return TRect();
    // Each call copies the engine's range and position into FVScroll, so painting and mouse
    // handling work from current values.
    FVScroll.SetRange(S.Total, S.Page);
    FVScroll.SetPosition(S.Position);
    const TRect C = ClientRect();
    // A strip one system scroll-bar width wide at the right edge, the full client height.
    return { C.Right - GetSystemMetrics(SM_CXVSCROLL), C.Top, C.Right, C.Bottom };
}

void TCustomMemo::ScrollTo(Integer Position)
{
    // Only the vertical position changes; the horizontal one is set to 0.
    POINT P { 0, LONG(Position) };
    Perform(EM_SETSCROLLPOS, 0, LPARAM(&P));
}

void TCustomMemo::PaintWindow(HDC Dc)
{
    TLifeWatch Watch(FLife);
    inherited::PaintWindow(Dc);
    // Inherited painting may free the control.
    if (Watch.Freed())
        return;
    if (const TRect Strip = ScrollStrip(); !Strip.IsEmpty()) {
        EditCanvas()->SetHandle(Dc);
        FVScroll.Paint(EditCanvas(), Strip);
        EditCanvas()->SetHandle(nullptr);
    }
}

void TCustomMemo::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    const TRect Strip = Button == mbLeft ? ScrollStrip() : TRect();
    // Any press that is not left, or is outside the strip, goes to normal editing. Inside the
    // strip FVScroll takes it, and the text scrolls when the bar returns true.
    if (Strip.IsEmpty() || X < Strip.Left || X >= Strip.Right || Y < Strip.Top || Y >= Strip.Bottom) {
        inherited::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (FVScroll.MouseDown(Point(X, Y), Strip))
        ScrollTo(FVScroll.Position());
}

void TCustomMemo::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    inherited::MouseMove(Shift, X, Y);
    if (Watch.Freed() || !FVScroll.Dragging())
        return;
    if (const TRect Strip = ScrollStrip(); !Strip.IsEmpty() && FVScroll.MouseMove(Point(X, Y), Strip))
        ScrollTo(FVScroll.Position());
}

void TCustomMemo::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    // A release that ends a bar drag stops here; its press never went to the engine, so the engine
    // gets no release either.
    if (FVScroll.Dragging()) {
        FVScroll.MouseUp();
        return;
    }
    inherited::MouseUp(Button, Shift, X, Y);
}

bool TCustomMemo::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos)
{
    TLifeWatch Watch(FLife);
    if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos) || Watch.Freed())
        return true;
    POINT P;
    Perform(EM_GETSCROLLPOS, 0, LPARAM(&P));
    // Three lines a notch.
    ScrollTo(Integer(P.y) - WheelDelta * 3 * 16 / WHEEL_DELTA);
    return true;
}

TPoint TCustomMemo::CaretPos()
{
    CHARRANGE R {}; // no window: nothing selected
    Perform(EM_EXGETSEL, 0, LPARAM(&R));
    const Integer Line = Integer(Perform(EM_EXLINEFROMCHAR, 0, R.cpMax));
    return Point(R.cpMax - Integer(Perform(EM_LINEINDEX, WPARAM(Line), 0)), Line);
}

void TCustomMemo::SetCaretPos(TPoint Value)
{
    // A negative line or column counts as 0. EM_LINEINDEX returns a negative value for a line past
    // the last, and then the caret stays; the column is not limited to the line's length.
    const LRESULT Start = Perform(EM_LINEINDEX, WPARAM(std::max(Value.Y, 0)), 0);
    if (Start >= 0)
        SetSelStart(Integer(Start) + std::max(Value.X, 0));
}
