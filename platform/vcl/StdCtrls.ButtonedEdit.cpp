/*
 * Gives the single-line edit its options by filtering messages before the rich-text engine sees
 * them and by painting over the engine's picture. DefaultHandler recases typed and set text. It
 * drops non-digit characters while NumbersOnly is on, and it swallows copy and cut while a mask
 * character is set. PaintWindow leaves the picture to the inherited paint unless a mask or a hint
 * must show; in that case it fills the client area and draws the stars or the hint at TextRect.
 * PlaceClick and MaskedCharAt measure the same run of mask characters that PaintMasked draws, so
 * the caret lands between the stars the user sees. MouseDown holds FClicking set across the
 * inherited press so that DoEnter can tell a click from focus that comes by key.
 */
#include "platform/richedit/RichEditWindow.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include <algorithm>
#include <cwctype>

X_REGISTER_CLASS(TCustomButtonedEdit)
X_REGISTER_CLASS(TEdit)

namespace {

// Maps one code unit through the C library's wide-character case functions; ecNormal and any other
// value give C back unchanged.
Char CasedChar(Char C, TEditCharCase Case)
{
    switch (Case) {
    case ecUpperCase: return Char(std::towupper(wint_t(C)));
    case ecLowerCase: return Char(std::towlower(wint_t(C)));
    default: return C;
    }
}

bool IsDigit(Char C)
{
    // Only the ASCII digits 0 to 9 count, so digits of other scripts are refused under
    // NumbersOnly.
    return C >= u'0' && C <= u'9';
}

}

// S is taken by value so the transform rewrites the copy in place; under ecNormal the text comes
// back untouched.
String TCustomButtonedEdit::Cased(String S) const
{
    if (FCharCase != ecNormal)
        std::transform(S.begin(), S.end(), S.begin(), [this](Char C) { return CasedChar(C, FCharCase); });
    return S;
}

void TCustomButtonedEdit::SetCharCase(TEditCharCase Value)
{
    if (FCharCase == Value)
        return;
    FCharCase = Value;
    // Without a window the kept text is left as it is. With one, the text is set again only when
    // casing would change it, and that goes through DefaultHandler's WM_SETTEXT path, which
    // applies the new case. For example, "Ab" under ecUpperCase is set again and becomes "AB",
    // while "AB" is not set at all.
    if (HandleAllocated()) {
        const String Now = Text();
        if (Cased(Now) != Now)
            SetText(Now);
    }
}

void TCustomButtonedEdit::SetPasswordChar(Char Value)
{
    if (FPasswordChar == Value)
        return;
    FPasswordChar = Value;
    // The repaint picks PaintMasked or the engine's own picture by the new value.
    Invalidate();
}

void TCustomButtonedEdit::SetTextHint(const String& Value)
{
    if (FTextHint == Value)
        return;
    FTextHint = Value;
    Invalidate();
}

bool TCustomButtonedEdit::CopiesOut(const TMessage& Message) const
{
    // Counts the clipboard messages and the keys that copy or cut: Ctrl+C, Ctrl+X, Ctrl+Insert,
    // and Shift+Delete without Ctrl. GetKeyState is negative while a key is held.
    if (Message.Msg == WM_COPY || Message.Msg == WM_CUT)
        return true;
    if (Message.Msg != WM_KEYDOWN)
        return false;
    const Word Key = Word(Message.WParam);
    const bool Ctrl = GetKeyState(VK_CONTROL) < 0, Shift = GetKeyState(VK_SHIFT) < 0;
    return (Ctrl && (Key == 'C' || Key == 'X' || Key == VK_INSERT)) || (Shift && !Ctrl && Key == VK_DELETE);
}

void TCustomButtonedEdit::DefaultHandler(TMessage& Message)
{
    // Without a window there is no engine to filter for.
    if (!HandleAllocated()) {
        inherited::DefaultHandler(Message);
        return;
    }
    // A masked text stays where it is: nothing of it reaches the clipboard.
    if (FPasswordChar && CopiesOut(Message)) {
        Message.Result = 0;
        return;
    }
    if (Message.Msg == WM_CHAR) {
        const Char C = Char(Message.WParam);
        // Characters below 0x20, such as backspace, still pass so editing works under NumbersOnly;
        // any other non-digit is dropped by returning without forwarding it.
        if (FNumbersOnly && C >= 0x20 && !IsDigit(C)) {
            Message.Result = 0;
            return;
        }
        // A typed character is recased before the engine inserts it.
        Message.WParam = WPARAM(CasedChar(C, FCharCase));
    }
    // The caller's string is left as it is: a cased copy goes to the engine in a copied message,
    // and only the result comes back. S lives until the inherited call returns, so the pointer in
    // Copy stays valid for that call.
    if (Message.Msg == WM_SETTEXT && FCharCase != ecNormal && Message.LParam) {
        const String S = Cased(String(reinterpret_cast<const Char*>(Message.LParam)));
        TMessage Copy = Message;
        Copy.LParam = LPARAM(S.c_str());
        inherited::DefaultHandler(Copy);
        Message.Result = Copy.Result;
        return;
    }
    inherited::DefaultHandler(Message);
}

void TCustomButtonedEdit::DoEnter()
{
    // A click places the caret itself; the focus coming by key selects all.
    if (FAutoSelect && !FClicking && HandleAllocated())
        SelectAll();
    inherited::DoEnter();
}

void TCustomButtonedEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    // The inherited press may focus the edit, which runs DoEnter while FClicking is set. Its
    // handlers may also free the edit, so the flag is cleared only while the watch reports the
    // edit alive.
    TLifeWatch Watch(FLife);
    FClicking = true;
    inherited::MouseDown(Button, Shift, X, Y);
    if (!Watch.Freed())
        FClicking = false;
}

void TCustomButtonedEdit::PaintWindow(HDC Dc)
{
    // The hint shows only when there is no text and no focus; the length is asked of the engine,
    // so no text is copied out.
    const bool Hint = !FTextHint.empty() && !Focused() && Perform(WM_GETTEXTLENGTH, 0, 0) == 0;
    if (!FPasswordChar && !Hint) {
        inherited::PaintWindow(Dc);
        return;
    }
    TControlCanvas* Canvas = EditCanvas();
    Canvas->SetHandle(Dc);
    Canvas->SetFont(Font());
    Canvas->Brush()->SetStyle(bsSolid);
    // A clBtnFace colour is filled as clWindow.
    Canvas->Brush()->SetColor(FColor == clBtnFace ? clWindow : FColor);
    Canvas->FillRect(ClientRect());
    // Where the engine would draw the text.
    const TRect R = TextRect();
    if (Hint)
        PaintHint(Canvas, R);
    else
        PaintMasked(Canvas, R);
    // Detached so the canvas keeps no device context after the paint.
    Canvas->SetHandle(nullptr);
}

void TCustomButtonedEdit::PaintHint(TCanvas* Canvas, const TRect& R)
{
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->Font()->SetColor(clGrayText);
    Canvas->TextOut(R.Left, R.Top, FTextHint);
}

void TCustomButtonedEdit::PlaceClick(Integer X, Integer Y)
{
    if (!FPasswordChar) {
        inherited::PlaceClick(X, Y);
        return;
    }
    // A click lands where the stars show, not where the text's own glyphs
    // would stand: those widths would move the caret and tell the text.
    const Integer Pos = MaskedCharAt(X);
    // With Shift held, the selection start that EM_GETSEL writes to Anchor stays fixed and the
    // selection runs to Pos; without Shift, both ends go to Pos.
    DWORD Anchor = 0;
    Perform(EM_GETSEL, WPARAM(&Anchor), 0);
    const bool Shift = GetKeyState(VK_SHIFT) < 0;
    Perform(EM_SETSEL, WPARAM(Shift ? Integer(Anchor) : Pos), LPARAM(Pos));
}

Integer TCustomButtonedEdit::MaskedCharAt(Integer X)
{
    const Integer Length = Integer(Perform(WM_GETTEXTLENGTH, 0, 0));
    const TRect R = TextRect();
    // An empty text, or a click at or left of the text's left edge, gives 0; a click past the last
    // star gives Length.
    if (Length == 0 || X <= R.Left)
        return 0;
    // Measured as PaintMasked draws the stars.
    const String Mask(size_t(Length), FPasswordChar);
    const HDC Dc = GetDC(Handle());
    TControlCanvas* Canvas = EditCanvas();
    Canvas->SetHandle(Dc);
    Canvas->SetFont(Font());
    auto XOf = [&](Integer N) { return R.Left + Canvas->TextWidth(Mask.substr(0, size_t(N))); };
    // The first boundary at or past X, or the one before when nearer.
    Integer Low = 0, High = Length;
    while (Low < High) {
        const Integer Mid = (Low + High) / 2;
        if (XOf(Mid) < X)
            Low = Mid + 1;
        else
            High = Mid;
    }
    if (Low > 0 && X - XOf(Low - 1) < XOf(Low) - X)
        --Low;
    // The canvas is detached before the DC is released, so it never holds a released DC.
    Canvas->SetHandle(nullptr);
    ReleaseDC(Handle(), Dc);
    return Low;
}

void TCustomButtonedEdit::PaintMasked(TCanvas* Canvas, const TRect& R)
{
    const Integer Length = Integer(Perform(WM_GETTEXTLENGTH, 0, 0));
    const String Mask(size_t(Length), FPasswordChar);
    // Clamped so that a selection out of step with the text length cannot index past the mask; End
    // never falls below Start.
    const Integer Start = std::clamp(SelStart(), 0, Length);
    const Integer End = std::clamp(Start + SelLength(), Start, Length);
    const Integer X0 = R.Left, Y0 = R.Top;
    auto XOf = [&](Integer N) { return X0 + Canvas->TextWidth(Mask.substr(0, size_t(N))); };
    Canvas->Brush()->SetStyle(bsClear);
    // The whole mask is drawn first, and then the selected part is drawn over it in highlight
    // colours.
    Canvas->TextOut(X0, Y0, Mask);
    const Integer LineHeight = Canvas->TextHeight(u"X");
    if (End > Start && Focused()) {
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(clHighlight);
        Canvas->Font()->SetColor(clHighlightText);
        Canvas->TextOut(XOf(Start), Y0, Mask.substr(size_t(Start), size_t(End - Start)));
    } else if (Focused()) {
        // With focus and no selection, a caret line one text height tall (the height of "X") is
        // drawn at the start boundary.
        const Integer X = XOf(Start);
        Canvas->Pen()->SetColor(clBlack);
        Canvas->MoveTo(X, Y0);
        Canvas->LineTo(X, Y0 + LineHeight);
    }
}
