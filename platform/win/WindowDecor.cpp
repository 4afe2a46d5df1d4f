/*
 * Keeps a top-level window's layered opacity, minimum tracking size and icon picture on the window
 * object. Each setter resolves the handle through OwnTopLevel, so child windows fail. It records
 * the value first and passes it to the presenter only while the window has a surface.
 */
#include "platform/win/WindowDecor.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Presenter.h"
#include <algorithm>
#include <memory>

using namespace WinDetail;

namespace {

// A top-level window of the calling thread; null otherwise.
TWindowRef OwnTopLevel(HWND Wnd)
{
    TWindowRef Window = OwnWindow(Wnd);
    return Window && !Window->Child() ? Window : nullptr;
}

}

bool SetLayeredWindowAttributes(HWND Wnd, Cardinal, Byte Alpha, DWORD Flags)
{
    TWindowRef Window = OwnTopLevel(Wnd);
    if (!Window || !(DWORD(Window->ExStyle.load()) & WS_EX_LAYERED) || (Flags & LWA_COLORKEY))
        return false;
    // Without LWA_ALPHA the window becomes opaque: Flags 0 with Alpha 128 stores 255.
    if (!(Flags & LWA_ALPHA))
        Alpha = 255;
    Window->Alpha = Alpha;
    if (Window->HasSurface)
        Presenter().SetOpacity(Wnd, Alpha);
    return true;
}

bool GetLayeredWindowAttributes(HWND Wnd, Cardinal* Key, Byte* Alpha, DWORD* Flags)
{
    TWindowRef Window = OwnTopLevel(Wnd);
    if (!Window || !(DWORD(Window->ExStyle.load()) & WS_EX_LAYERED))
        return false;
    // Colour keys are refused when set, so the key reads 0 and the flags read LWA_ALPHA alone.
    if (Key)
        *Key = 0;
    if (Alpha)
        *Alpha = Window->Alpha;
    if (Flags)
        *Flags = LWA_ALPHA;
    return true;
}

bool SetWindowMinTrackSize(HWND Wnd, SIZE Size)
{
    TWindowRef Window = OwnTopLevel(Wnd);
    if (!Window)
        return false;
    // Negative sides count as 0; an unchanged size returns true without calling the presenter.
    Size = { std::max<LONG>(Size.cx, 0), std::max<LONG>(Size.cy, 0) };
    if (Size.cx == Window->MinTrack.cx && Size.cy == Window->MinTrack.cy)
        return true;
    Window->MinTrack = Size;
    if (Window->HasSurface)
        Presenter().SetMinSize(Wnd, Size);
    return true;
}

bool SetWindowIconPicture(HWND Wnd, const TPixelBuffer& Picture)
{
    TWindowRef Window = OwnTopLevel(Wnd);
    if (!Window)
        return false;
    // An empty picture clears the stored copy, but the presenter still receives it.
    Window->IconPicture =
        Picture.Width() > 0 && Picture.Height() > 0 ? std::make_shared<const TPixelBuffer>(Picture) : nullptr;
    if (Window->HasSurface)
        Presenter().SetIcon(Wnd, Picture);
    return true;
}
