// The keyboard: key symbols and virtual keys, modifiers, hot keys, and the
// input method that turns key presses into text.
#include "platform/win/X11PresenterState.h"
#include <algorithm>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <X11/keysym.h>

namespace {

struct TKeyName {
    UINT Vk;
    KeySym Sym;
};

// Keys whose symbol is not the character itself.
constexpr TKeyName KeyNames[] = {
    { VK_BACK, XK_BackSpace },
    { VK_TAB, XK_Tab },
    { VK_TAB, XK_ISO_Left_Tab },
    { VK_RETURN, XK_Return },
    { VK_RETURN, XK_KP_Enter },
    { VK_PAUSE, XK_Pause },
    { VK_CAPITAL, XK_Caps_Lock },
    { VK_ESCAPE, XK_Escape },
    { VK_SPACE, XK_space },
    { VK_PRIOR, XK_Prior },
    { VK_NEXT, XK_Next },
    { VK_END, XK_End },
    { VK_HOME, XK_Home },
    { VK_LEFT, XK_Left },
    { VK_UP, XK_Up },
    { VK_RIGHT, XK_Right },
    { VK_DOWN, XK_Down },
    { VK_INSERT, XK_Insert },
    { VK_DELETE, XK_Delete },
    { VK_SHIFT, XK_Shift_L },
    { VK_SHIFT, XK_Shift_R },
    { VK_CONTROL, XK_Control_L },
    { VK_CONTROL, XK_Control_R },
    { VK_MENU, XK_Alt_L },
    { VK_MENU, XK_Alt_R },
    { VK_MENU, XK_Meta_L },
    { VK_LWIN, XK_Super_L },
    { VK_RWIN, XK_Super_R },
    { VK_APPS, XK_Menu },
    { VK_MULTIPLY, XK_KP_Multiply },
    { VK_ADD, XK_KP_Add },
    { VK_SUBTRACT, XK_KP_Subtract },
    { VK_DECIMAL, XK_KP_Decimal },
    { VK_DIVIDE, XK_KP_Divide },
    { VK_NUMLOCK, XK_Num_Lock },
    { VK_SCROLL, XK_Scroll_Lock },
    { 0xBA, XK_semicolon },
    { 0xBB, XK_equal },
    { 0xBC, XK_comma },
    { 0xBD, XK_minus },
    { 0xBE, XK_period },
    { 0xBF, XK_slash },
    { 0xC0, XK_grave },
    { 0xDB, XK_bracketleft },
    { 0xDC, XK_backslash },
    { 0xDD, XK_bracketright },
    { 0xDE, XK_apostrophe },
};

// The X state bit of each modifier (MOD_*).
constexpr struct {
    unsigned State;
    UINT Modifier;
} ModifierBits[] = { { ShiftMask, MOD_SHIFT }, { ControlMask, MOD_CONTROL }, { Mod1Mask, MOD_ALT },
    { Mod4Mask, MOD_WIN } };

unsigned StateFromModifiers(UINT Mods)
{
    unsigned State = 0;
    for (const auto& Bit : ModifierBits)
        if (Mods & Bit.Modifier)
            State |= Bit.State;
    return State;
}

bool Utf8Locale()
{
    const char* Set = nl_langinfo(CODESET);
    return Set && (std::strcmp(Set, "UTF-8") == 0 || std::strcmp(Set, "utf8") == 0);
}

// Caps Lock and Num Lock must not stop a hot key: it is grabbed with each.
constexpr unsigned LockVariants[] = { 0, LockMask, Mod2Mask, LockMask | Mod2Mask };

// The text a key press types and its key symbol. Through the input
// context when there is one; else Xlib's plain lookup (Latin-1, or the
// character a Unicode key symbol names).
String TypedText(XKeyEvent& Key, XIC Ic, KeySym& Sym)
{
    Sym = 0;
    if (Ic) {
        std::string Text(64, '\0');
        Status Got = 0;
        int Length = Xutf8LookupString(Ic, &Key, Text.data(), int(Text.size()), &Sym, &Got);
        // An input method's commit is a few characters; one that claims
        // more than a page of text is dropped.
        if (Got == XBufferOverflow && Length > 0 && Length <= 65536) {
            Text.resize(size_t(Length));
            Length = Xutf8LookupString(Ic, &Key, Text.data(), int(Text.size()), &Sym, &Got);
        }
        if (Got != XLookupKeySym && Got != XLookupBoth)
            Sym = 0;
        if (Got != XLookupChars && Got != XLookupBoth)
            return {};
        Text.resize(size_t(std::clamp(Length, 0, int(Text.size()))));
        return UTF8ToString(Text);
    }
    char Latin[16] = {};
    const int Length = XLookupString(&Key, Latin, sizeof Latin, &Sym, nullptr);
    if (Sym >= 0x1000100 && Sym <= 0x110FFFF) {
        const char32_t C = char32_t(Sym - 0x1000000);
        if (C < 0x10000)
            return String(1, Char(C));
        return { Char(0xD800 + ((C - 0x10000) >> 10)), Char(0xDC00 + ((C - 0x10000) & 0x3FF)) };
    }
    String Text;
    for (int I = 0; I < std::clamp(Length, 0, int(sizeof Latin)); ++I)
        Text += Char(static_cast<unsigned char>(Latin[I]));
    return Text;
}

// One character of a text, 0 when it holds none or more than one.
char32_t SingleCharacter(const String& Text)
{
    if (Text.size() == 1 && (Text[0] < 0xD800 || Text[0] > 0xDFFF))
        return Text[0];
    if (Text.size() == 2 && Text[0] >= 0xD800 && Text[0] < 0xDC00 && Text[1] >= 0xDC00 && Text[1] <= 0xDFFF)
        return 0x10000 + ((char32_t(Text[0]) - 0xD800) << 10) + (char32_t(Text[1]) - 0xDC00);
    return 0;
}

}

UINT ModifiersFromState(unsigned State)
{
    UINT Mods = 0;
    for (const auto& Bit : ModifierBits)
        if (State & Bit.State)
            Mods |= Bit.Modifier;
    return Mods;
}

UINT ModifiersOnKeyboard(Display* Dpy)
{
    char Keys[32] {};
    XQueryKeymap(Dpy, Keys);
    UINT Mods = 0;
    for (const TKeyName& Key : KeyNames) {
        const UINT Vk = Key.Vk;
        const UINT Mod = Vk == VK_SHIFT      ? MOD_SHIFT
            : Vk == VK_CONTROL               ? MOD_CONTROL
            : Vk == VK_MENU                  ? MOD_ALT
            : Vk == VK_LWIN || Vk == VK_RWIN ? MOD_WIN
                                             : 0;
        const KeyCode Code = Mod ? XKeysymToKeycode(Dpy, Key.Sym) : 0;
        if (Code && (Keys[Code / 8] & (1 << (Code % 8))))
            Mods |= Mod;
    }
    return Mods;
}

XIM OpenInputMethod(Display* Dpy)
{
    const char* Current = std::setlocale(LC_CTYPE, nullptr);
    const std::string Saved = Current ? Current : "C";
    if (!std::setlocale(LC_CTYPE, "") || !Utf8Locale())
        std::setlocale(LC_CTYPE, "C.UTF-8");
    XIM Im = nullptr;
    if (Utf8Locale() && XSupportsLocale()) {
        if (XSetLocaleModifiers(""))
            Im = XOpenIM(Dpy, nullptr, nullptr, nullptr);
        // The method XMODIFIERS names is not running: Xlib's own.
        if (!Im && XSetLocaleModifiers("@im=none"))
            Im = XOpenIM(Dpy, nullptr, nullptr, nullptr);
    }
    std::setlocale(LC_CTYPE, Saved.c_str());
    return Im;
}

XIMStyle ChooseInputStyle(XIM Im)
{
    XIMStyles* Styles = nullptr;
    if (XGetIMValues(Im, XNQueryInputStyle, &Styles, nullptr) || !Styles)
        return 0;
    XIMStyle Chosen = 0;
    for (const XIMStyle Wanted :
        { XIMStyle(XIMPreeditNothing | XIMStatusNothing), XIMStyle(XIMPreeditNone | XIMStatusNone) })
        for (unsigned short I = 0; I < Styles->count_styles && !Chosen; ++I)
            if (Styles->supported_styles[I] == Wanted)
                Chosen = Wanted;
    XFree(Styles);
    return Chosen;
}

UINT VirtualKeyFromKeySym(unsigned long Sym)
{
    if (Sym >= XK_a && Sym <= XK_z)
        return UINT('A' + (Sym - XK_a));
    if (Sym >= XK_A && Sym <= XK_Z)
        return UINT(Sym);
    if (Sym >= XK_0 && Sym <= XK_9)
        return UINT(Sym);
    if (Sym >= XK_F1 && Sym <= XK_F24)
        return UINT(VK_F1 + (Sym - XK_F1));
    if (Sym >= XK_KP_0 && Sym <= XK_KP_9)
        return UINT(VK_NUMPAD0 + (Sym - XK_KP_0));
    for (const TKeyName& K : KeyNames)
        if (K.Sym == Sym)
            return K.Vk;
    return 0;
}

unsigned long KeySymFromVirtualKey(UINT Vk)
{
    if ((Vk >= 'A' && Vk <= 'Z'))
        return XK_a + (Vk - 'A');
    if (Vk >= '0' && Vk <= '9')
        return Vk;
    if (Vk >= VK_F1 && Vk <= VK_F24)
        return XK_F1 + (Vk - VK_F1);
    if (Vk >= VK_NUMPAD0 && Vk <= VK_NUMPAD0 + 9)
        return XK_KP_0 + (Vk - VK_NUMPAD0);
    for (const TKeyName& K : KeyNames)
        if (K.Vk == Vk)
            return K.Sym;
    return 0;
}

void TX11Presenter::TState::InputMethodEnded(XIM, XPointer Client, XPointer)
{
    auto* State = reinterpret_cast<TState*>(Client);
    State->Im = nullptr;
    for (auto& [Wnd, S] : State->Surfaces)
        S.Ic = nullptr;
}

XIC TX11Presenter::TState::MakeInputContext(Window Win)
{
    if (!ImAsked) {
        ImAsked = true;
        Im = OpenInputMethod(Dpy);
        if (Im) {
            InputStyle = ChooseInputStyle(Im);
            // An input method server that ends takes its contexts with it:
            // keys are looked up without one from then on.
            XIMCallback Destroyed { reinterpret_cast<XPointer>(this), &TState::InputMethodEnded };
            XSetIMValues(Im, XNDestroyCallback, &Destroyed, nullptr);
        }
    }
    if (!Im || !InputStyle)
        return nullptr;
    XIC Ic = XCreateIC(Im, XNInputStyle, InputStyle, XNClientWindow, Win, XNFocusWindow, Win, nullptr);
    long Wanted = 0;
    if (Ic && !XGetICValues(Ic, XNFilterEvents, &Wanted, nullptr) && (Wanted & ~SurfaceEvents))
        XSelectInput(Dpy, Win, SurfaceEvents | Wanted);
    return Ic;
}

bool TX11Presenter::GrabHotKey(UINT Modifiers, UINT VirtualKey)
{
    std::lock_guard Guard(F->Lock);
    if (!F->Dpy)
        return false;
    const KeySym Sym = KeySymFromVirtualKey(VirtualKey);
    const KeyCode Code = Sym ? XKeysymToKeycode(F->Dpy, Sym) : 0;
    if (!Code)
        return false;
    const unsigned State = StateFromModifiers(Modifiers);
    TErrorTrap Trap(F->Dpy);
    for (unsigned Lock : LockVariants)
        XGrabKey(F->Dpy, Code, State | Lock, F->Root, True, GrabModeAsync, GrabModeAsync);
    if (!Trap.Failed())
        return true;
    // Another client holds it: let go of the variants that were had.
    for (unsigned Lock : LockVariants)
        XUngrabKey(F->Dpy, Code, State | Lock, F->Root);
    XSync(F->Dpy, False);
    return false;
}

void TX11Presenter::ReleaseHotKey(UINT Modifiers, UINT VirtualKey)
{
    std::lock_guard Guard(F->Lock);
    const KeySym Sym = KeySymFromVirtualKey(VirtualKey);
    const KeyCode Code = Sym && F->Dpy ? XKeysymToKeycode(F->Dpy, Sym) : 0;
    if (!Code)
        return;
    for (unsigned Lock : LockVariants)
        XUngrabKey(F->Dpy, Code, StateFromModifiers(Modifiers) | Lock, F->Root);
    XFlush(F->Dpy);
}

void TX11Presenter::TState::TranslateKey(XKeyEvent& Key, HWND Wnd)
{
    const auto* S = Wnd ? Find(Wnd) : nullptr;
    const bool Press = Key.type == KeyPress;
    KeySym Sym = 0;
    String Text;
    if (Press)
        Text = TypedText(Key, S ? S->Ic : nullptr, Sym);
    else
        XLookupString(&Key, nullptr, 0, &Sym, nullptr);
    // What an input method sends back (composed characters) comes on no
    // key of the keyboard (key code 0): text alone, no key to hold down.
    UINT Vk = 0;
    if (Key.keycode != 0) {
        // The key itself, whatever level Shift chose.
        Vk = VirtualKeyFromKeySym(XLookupKeysym(&Key, 0));
        if (!Vk)
            Vk = VirtualKeyFromKeySym(Sym);
    }
    const Integer Modifiers = Integer(ModifiersFromState(Key.state));
    if (Vk) {
        const char32_t Character = SingleCharacter(Text);
        TInputEvent Ev = TInputEvent::KeyEvent(Vk, Press, Character);
        Ev.Modifiers = Modifiers;
        PostInput(Ev);
        if (Character || Text.empty())
            return;
    }
    // Keys this layer names no virtual key for (letters of other scripts,
    // a key the keyboard map gives one character of its own) and texts of
    // several characters.
    if (!Text.empty())
        PostInput(TInputEvent::TextEvent(std::move(Text)));
}
