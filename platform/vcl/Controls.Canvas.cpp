// TControlCanvas draws with the picture layer's canvas on a bitmap that
// holds the box round the context's clip area, in the context's logical
// coordinates (the canvas's origin). A clip of one rectangle (a control
// that nothing covers) is its box: the bitmap views the store's rows there
// and the canvas draws in place. A clip of several pieces is drawn on a
// scratch copy of the box: what lies under it is copied in when a context
// is bound and copied back, cut to the clip area exactly, when it is let
// go. So every drawing call of the canvas (and whatever the picture layer
// adds) works on windows without knowing about origins or clip areas of
// several rectangles, and the scratch is never larger than what the window
// shows, however far its content reaches.
#include "platform/vcl/Controls.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/win/Painting.h"
#include "platform/win/Rects.h"
#include <algorithm>
#include <cstring>
#include <pixman.h>

X_REGISTER_CLASS(TControlCanvas)

namespace {

// Canvases that took a context of their own, given back after each message.
std::vector<TControlCanvas*>& OwnContexts()
{
    static std::vector<TControlCanvas*> List;
    return List;
}

// Scratch pixels between contexts. A canvas takes the thread's spare when
// bound and gives it back when let go, so a form's repaint draws all its
// controls in one buffer instead of making and freeing one per control,
// while a control that is not painting still holds no pixels (a box of
// thousands of panels costs what shows). Two spares cover a canvas bound
// while another is; a spare beyond SpareLimit (a window-sized box) is
// freed rather than kept.
class TScratchSpares {
public:
    static constexpr size_t SpareLimit = size_t(4) << 20;

    static TScratchSpares& OfThread()
    {
        thread_local TScratchSpares Spares;
        return Spares;
    }
    // Moves the largest spare's pixels into Scratch (which holds none).
    void Lend(TBitmap& Scratch)
    {
        TBitmap* Best = nullptr;
        for (TOwnedPtr<TBitmap>& Spare : FSpares)
            if (Spare && (!Best || Spare->PixelCapacity() > Best->PixelCapacity()))
                Best = Spare.get();
        if (Best && Best->PixelCapacity() > 0 && Scratch.PixelCapacity() == 0)
            Scratch.SwapPixels(*Best);
    }
    // Keeps Scratch's pixels as a spare, or frees them.
    void Return(TBitmap& Scratch)
    {
        const size_t Bytes = Scratch.PixelCapacity();
        if (Bytes > 0 && Bytes <= SpareLimit)
            for (TOwnedPtr<TBitmap>& Spare : FSpares) {
                if (!Spare)
                    Spare = MakeOwned<TBitmap>();
                if (Spare->PixelCapacity() == 0) {
                    Spare->SwapPixels(Scratch);
                    break;
                }
            }
        Scratch.SetSize(0, 0);
    }

private:
    TOwnedPtr<TBitmap> FSpares[2];
};

// Rows of Bytes bytes, found once and stepped through: a form's repaint
// copies thousands of short rows.
void CopyRows(Byte* To, size_t ToStride, const Byte* From, size_t FromStride, LONG Rows, size_t Bytes)
{
    for (LONG Row = 0; Row < Rows; ++Row, To += ToStride, From += FromStride)
        std::memcpy(To, From, Bytes);
}

void CopyToBitmap(const TPixelBuffer& From, const RECT& Source, TBitmap& To, LONG X, LONG Y)
{
    if (!RectEmpty(Source))
        CopyRows(To.ScanLine(Y) + size_t(X) * 4, size_t(To.BytesPerScanline()),
            From.ScanLine(Source.top) + size_t(Source.left) * 4, size_t(From.Width()) * 4, RectHeight(Source),
            size_t(RectWidth(Source)) * 4);
}

void CopyFromBitmap(const TBitmap& From, const RECT& Source, TPixelBuffer& To, LONG X, LONG Y)
{
    if (!RectEmpty(Source))
        CopyRows(To.ScanLine(Y) + size_t(X) * 4, size_t(To.Width()) * 4,
            From.ScanLine(Source.top) + size_t(Source.left) * 4, size_t(From.BytesPerScanline()), RectHeight(Source),
            size_t(RectWidth(Source)) * 4);
}

}

void TControlCanvas::Create()
{
    FScratch = MakeOwned<TBitmap>();
    FScratch->SetPixelFormat(pf32bit);
    inherited::Create(FScratch.get());
}

TControlCanvas::~TControlCanvas()
{
    FreeHandle();
}

void TControlCanvas::SetControl(TControl* Value)
{
    if (FControl == Value)
        return;
    FreeHandle();
    FControl = Value;
}

HDC TControlCanvas::Handle()
{
    if (FHandle || !FControl)
        return FHandle;
    HDC Dc = nullptr;
    HWND Wnd = nullptr;
    if (auto* Win = DynamicCast<TWinControl>(FControl)) {
        Wnd = Win->Handle();
        Dc = GetDC(Wnd);
    } else if (TWinControl* Parent = FControl->Parent()) {
        Wnd = Parent->Handle();
        Dc = GetDC(Wnd);
        SetWindowOrgEx(Dc, -FControl->Left(), -FControl->Top(), nullptr);
        IntersectClipRect(Dc, 0, 0, FControl->Width(), FControl->Height());
    }
    if (!Dc)
        return nullptr;
    Bind(Dc);
    FOwnDC = true;
    OwnContexts().push_back(this);
    return FHandle;
}

void TControlCanvas::SetHandle(HDC Value)
{
    if (Value == FHandle)
        return;
    FreeHandle();
    if (Value)
        Bind(Value);
}

void TControlCanvas::FreeHandle()
{
    Unbind();
}

void TControlCanvas::Bind(HDC Dc)
{
    TDCSurface& S = FSurface;
    if (!GetDCSurface(Dc, S))
        return;
    FHandle = Dc;
    FOwnDC = false;
    // The logical area the clip covers.
    RECT Box {};
    for (const RECT& R : S.Clip)
        UnionRect(&Box, &Box, &R);
    Box = RectOffset(Box, -S.Offset.x, -S.Offset.y);
    if (RectEmpty(Box)) {
        S.Keep.reset();
        FBox = {};
        SetClipRect({});
        return;
    }
    FBox = Box;
    SetOrigin({ Box.left, Box.top });
    SetClipRect({ Box.left, Box.top, Box.right, Box.bottom });
    if (S.Clip.size() == 1) {
        const RECT& InStore = S.Clip.front();
        FViewed = std::move(S.Keep);
        FScratch->ViewPixels(S.Bitmap->ScanLine(InStore.top) + size_t(InStore.left) * 4, RectWidth(InStore),
            RectHeight(InStore), S.Bitmap->Width() * 4);
        return;
    }
    // What the box holds is copied in whole just below: nothing to clear
    // first.
    TScratchSpares::OfThread().Lend(*FScratch);
    FScratch->ReuseForOverwrite(pf32bit, RectWidth(Box), RectHeight(Box));
    CopyToBitmap(*S.Bitmap, RectOffset(Box, S.Offset.x, S.Offset.y), *FScratch, 0, 0);
    S.Keep.reset();
}

void TControlCanvas::Unbind()
{
    if (!FHandle)
        return;
    TDCSurface& S = FSurface;
    // Drawn in place, unless the window took a new store meanwhile: then
    // copied over as a scratch is.
    if (GetDCSurface(FHandle, S) && !RectEmpty(FBox) && S.Bitmap != FViewed.get())
        for (const RECT& Clip : S.Clip) {
            const RECT Part = RectIntersection(RectOffset(Clip, -S.Offset.x, -S.Offset.y), FBox);
            if (!RectEmpty(Part))
                CopyFromBitmap(*FScratch, RectOffset(Part, -FBox.left, -FBox.top), *S.Bitmap, Part.left + S.Offset.x,
                    Part.top + S.Offset.y);
        }
    S.Keep.reset();
    const HDC Dc = FHandle;
    FHandle = nullptr;
    FBox = {};
    // What the control drew lives in its top-level window's store: between
    // paints a control keeps no pixels, so thousands of controls cost
    // nothing for what they once showed.
    TScratchSpares::OfThread().Return(*FScratch);
    FViewed.reset();
    ResetClip();
    SetOrigin({});
    if (FOwnDC) {
        FOwnDC = false;
        std::erase(OwnContexts(), this);
        ReleaseDC(WindowFromDC(Dc), Dc);
    }
}

void FreeDeviceContexts()
{
    while (!OwnContexts().empty())
        OwnContexts().back()->FreeHandle();
}

void FillDCRect(HDC Dc, const TRect& R, TColor Color)
{
    TDCSurface S;
    if (!GetDCSurface(Dc, S))
        return;
    const Cardinal Pixel = Cardinal(ColorToRGB(Color));
    // TColor is red in the low byte; the bitmap holds blue first.
    const Cardinal Bgr = ((Pixel & 0xFF) << 16) | (Pixel & 0xFF00) | ((Pixel >> 16) & 0xFF);
    const RECT Logical = RectOffset({ R.Left, R.Top, R.Right, R.Bottom }, S.Offset.x, S.Offset.y);
    for (const RECT& Clip : S.Clip) {
        const RECT Part = RectIntersection(Logical, Clip);
        if (RectEmpty(Part))
            continue;
        // pixman's fill: wide stores over the whole piece.
        auto* Bits = reinterpret_cast<uint32_t*>(S.Bitmap->ScanLine(0));
        if (!pixman_fill(Bits, S.Bitmap->Width(), 32, Part.left, Part.top, RectWidth(Part), RectHeight(Part), Bgr))
            for (LONG Y = Part.top; Y < Part.bottom; ++Y) {
                auto* Row = reinterpret_cast<Cardinal*>(S.Bitmap->ScanLine(Y));
                std::fill(Row + Part.left, Row + Part.right, Bgr);
            }
    }
}

bool GetWindowBitmap(HWND Wnd, TBitmap* Bitmap)
{
    TPixelBuffer Picture;
    if (!Bitmap || !GetWindowPicture(Wnd, Picture))
        return false;
    Bitmap->SetPixelFormat(pf32bit);
    Bitmap->SetSize(Picture.Width(), Picture.Height());
    for (Integer Y = 0; Y < Picture.Height(); ++Y)
        std::memcpy(Bitmap->ScanLine(Y), Picture.ScanLine(Y), size_t(Picture.Width()) * 4);
    Bitmap->SetPixelFormat(pf24bit);
    return true;
}
