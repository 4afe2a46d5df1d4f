/*
 * Works directly on the scan-line bytes of 24-bit and 32-bit bitmaps, whose pixels are stored
 * blue, green, red with an optional fourth byte. Every blit follows one path. It rejects empty
 * bitmaps, copies the source when it is also the destination, and cuts the placement with
 * ClipBlitRect. It then walks the clipped rows with ForEachBlitRow, bringing each source row to
 * the destination's pixel size with RowAs before the XPixelRows row kernels run at the level
 * XSimdLevel reports. Gradient fills go through a canvas, while the HSL fills and the ramp write
 * 3-byte rows themselves. The metafile painter renders into a white 32-bit scratch bitmap and
 * reads it back as coverage.
 */
#include "framework/graphics/XMedia.Pixels.h"
#include "framework/graphics/XMedia.Pixels.Rows.h"
#include "platform/gdi/Colors.h"
#include "platform/rtl/Units.h"
#include "platform/rtl/Verify.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace XPixelRows;

// --- colours and bytes -------------------------------------------------------

TColor PackColor(Integer R, Integer G, Integer B)
{
    // Each channel is clamped before the byte cast, so PackColor(300, -5, 128) gives red 255,
    // green 0 and blue 128 instead of wrapped values.
    return RGB(Byte(std::clamp(R, 0, 255)), Byte(std::clamp(G, 0, 255)), Byte(std::clamp(B, 0, 255)));
}

TXRGBColor ColorToBGR(TColor Color)
{
    return ColorToRGBColor(Color);
}

Cardinal SwapRedBlue(Cardinal Value)
{
    // Green stays where it is, the low byte moves up to bits 16..23 and bits 16..23 move down, so
    // 0x123456 becomes 0x563412; bits 24..31 are dropped.
    return (Value & 0x00FF00) | (Value & 0xFF) << 16 | (Value >> 16 & 0xFF);
}

Cardinal ColorToPixel(TColor Color)
{
    // A TColor built by RGB holds red in its low byte, so swapping after ColorToRGB gives the
    // blue-green-red byte order of pixel memory, the same order DrawBitmapKeyed uses to assemble a
    // source pixel.
    return SwapRedBlue(Cardinal(ColorToRGB(Color)));
}

TColor BlendColors(TColor Color1, TColor Color2, Byte Alpha)
{
    // Color2 is BlendByte's source, so Alpha weighs Color2. With a white Color1 over a black
    // Color2 at Alpha 0, each channel is 255 x 255 shr 8 = 254, not 255.
    const TColor A = ColorToRGB(Color1), B = ColorToRGB(Color2);
    return RGB(BlendByte(GetRValue(B), GetRValue(A), Alpha), BlendByte(GetGValue(B), GetGValue(A), Alpha),
        BlendByte(GetBValue(B), GetBValue(A), Alpha));
}

TXFotoPixel ColorToFotoPixel(TColor Color)
{
    const TXRGBColor C = ColorToRGBColor(Color);
    // C1 is blue and C3 red, the order FotoPixelToColor reads back.
    return { float(C.Blue), float(C.Green), float(C.Red) };
}

TColor FotoPixelToColor(const TXFotoPixel& Pixel)
{
    return PackColor(RoundChannel(Pixel.C3), RoundChannel(Pixel.C2), RoundChannel(Pixel.C1));
}

// --- blits -----------------------------------------------------------------

bool ClipBlitRect(Integer DestW, Integer DestH, Integer SourceW, Integer SourceH, const TRect& SourceRect, Integer X,
    Integer Y, TXBlitClip& Clip)
{
    // Any empty dimension means there is nothing to draw.
    if (DestW < 1 || DestH < 1 || SourceW < 1 || SourceH < 1)
        return false;
    // The work is done in 64 bits so that a position plus a width near the Integer limit cannot
    // wrap before the cut.
    Int64 SL = SourceRect.Left, ST = SourceRect.Top, SR = SourceRect.Right, SB = SourceRect.Bottom;
    Int64 DX = X, DY = Y;
    // A source rectangle that starts left of or above the source moves the placement by the same
    // amount, so the visible part still lands where it would have: a left of -2 with X 5 becomes a
    // left of 0 with X 7.
    if (SL < 0) {
        DX -= SL;
        SL = 0;
    }
    if (ST < 0) {
        DY -= ST;
        ST = 0;
    }
    // A negative placement skips source columns or rows instead: X -3 with a left of 0 starts the
    // source at column 3 and the destination at column 0.
    if (DX < 0) {
        SL -= DX;
        DX = 0;
    }
    if (DY < 0) {
        ST -= DY;
        DY = 0;
    }
    SR = std::min<Int64>(SR, SourceW);
    SB = std::min<Int64>(SB, SourceH);
    // Cutting at the source's right and bottom edges leaves nothing when the rectangle starts at
    // or past them.
    if (SL >= SR || ST >= SB || SL >= SourceW || ST >= SourceH)
        return false;
    // The end column is the start plus the remaining source width, cut to the destination: an
    // 8-wide source placed at 7 in a 20-wide bitmap gives X2 15.
    const Int64 X2 = std::min<Int64>(DX + (SR - SL), DestW), Y2 = std::min<Int64>(DY + (SB - ST), DestH);
    if (DX >= X2 || DY >= Y2)
        return false;
    Clip.SourceRect = Rect(Integer(SL), Integer(ST), Integer(SR), Integer(SB));
    Clip.X = Integer(DX);
    Clip.Y = Integer(DY);
    Clip.X2 = Integer(X2);
    Clip.Y2 = Integer(Y2);
    return true;
}

namespace {

// Count pixels of a source row at the destination's pixel size: the row
// itself, or a copy widened (fourth byte 0) or narrowed.
const Byte* RowAs(const Byte* S, Integer SB, Integer DB, Integer Count, std::vector<Byte>& Scratch)
{
    // When the sizes match, the row is used as it is and nothing is copied.
    if (SB == DB)
        return S;
    // The caller reuses Scratch across rows, so it grows once, and the returned pointer is valid
    // only until the next call.
    Scratch.resize(size_t(Count) * DB);
    if (DB == 4) {
        Widen24(XSimdLevel(), S, Scratch.data(), Count);
        return Scratch.data();
    }
    // The only other case is 4 bytes to 3, which drops the fourth byte.
    Byte* D = Scratch.data();
    for (Integer X = 0; X < Count; ++X, S += SB, D += DB) {
        D[0] = S[0];
        D[1] = S[1];
        D[2] = S[2];
    }
    return Scratch.data();
}

// Drawing a bitmap onto itself reads from a copy.
TBitmap* Distinct(TBitmap* Dest, TBitmap* Source, TOwnedPtr<TBitmap>& Copy)
{
    if (Source != Dest)
        return Source;
    // The copy keeps the reads apart from the writes when the two areas overlap; the caller's Copy
    // owns it until the blit returns.
    Copy = MakeOwned<TBitmap>();
    Copy->Assign(Source);
    return Copy.get();
}

bool Usable(const TBitmap* B)
{
    return B && !B->Empty();
}

template<class F>
void ForEachBlitRow(TBitmap* Dest, TBitmap* Source, const TXBlitClip& C, F&& Row)
{
    const Integer SB = Source->BytesPerPixel(), DB = Dest->BytesPerPixel();
    // Destination row Y takes the source row at SourceRect.Top plus its distance from Clip.Y. Both
    // pointers start at the first clipped column, so the callback handles exactly N pixels.
    for (Integer Y = C.Y; Y < C.Y2; ++Y)
        Row(Source->ScanLine(C.SourceRect.Top + (Y - C.Y)) + size_t(C.SourceRect.Left) * SB,
            Dest->ScanLine(Y) + size_t(C.X) * DB);
}

void SaturatedBitmap(TBitmap* Dest, TBitmap* Source, Integer X, Integer Y, bool Subtract)
{
    if (!Usable(Dest) || !Usable(Source))
        return;
    TOwnedPtr<TBitmap> Copy;
    Source = Distinct(Dest, Source, Copy);
    TXBlitClip C;
    if (!ClipBlitRect(Dest->Width(), Dest->Height(), Source->Width(), Source->Height(),
            Rect(0, 0, Source->Width(), Source->Height()), X, Y, C))
        return;
    const Integer SB = Source->BytesPerPixel(), DB = Dest->BytesPerPixel(), N = C.X2 - C.X;
    // A 32-bit destination gets fourth bytes of 0; otherwise the mode follows the destination's
    // size.
    const TFourth Fourth = DB == 4 ? fbZero : fbCompute;
    const TXSimdLevel Level = XSimdLevel();
    std::vector<Byte> Scratch;
    ForEachBlitRow(Dest, Source, C, [&](const Byte* S, Byte* D) {
        // Once the source row has the destination's pixel size, the kernels treat both rows as N x
        // DB plain bytes.
        const Byte* Row = RowAs(S, SB, DB, N, Scratch);
        if (Subtract)
            XPixelRows::SubtractFloored(Level, Row, D, size_t(N) * DB, Fourth);
        else
            XPixelRows::AddSaturated(Level, Row, D, size_t(N) * DB, Fourth);
    });
}

} // namespace

void DrawBitmapAlpha(TBitmap* Dest, TBitmap* Source, Integer X, Integer Y, const TRect& SourceRect, Byte Alpha)
{
    // Alpha 0 would leave every pixel unchanged, so the work is skipped.
    if (Alpha == 0 || !Usable(Dest) || !Usable(Source))
        return;
    TOwnedPtr<TBitmap> Copy;
    Source = Distinct(Dest, Source, Copy);
    TXBlitClip C;
    if (!ClipBlitRect(Dest->Width(), Dest->Height(), Source->Width(), Source->Height(), SourceRect, X, Y, C))
        return;
    const Integer SB = Source->BytesPerPixel(), DB = Dest->BytesPerPixel(), N = C.X2 - C.X;
    const TXSimdLevel Level = XSimdLevel();
    std::vector<Byte> Scratch;
    ForEachBlitRow(Dest, Source, C, [&](const Byte* S, Byte* D) {
        const Byte* Row = RowAs(S, SB, DB, N, Scratch);
        // A full copy is a memcpy, so a 32-bit destination takes the source's fourth byte, or 0
        // from a widened 24-bit row, whereas the blend keeps the destination's own fourth byte.
        if (Alpha == 255)
            std::memcpy(D, Row, size_t(N) * DB);
        else
            XPixelRows::Blend(Level, Row, D, size_t(N) * DB, Alpha, DB == 4 ? fbKeep : fbCompute);
    });
}

void DrawBitmapKeyed(TBitmap* Dest, TBitmap* Source, Integer X, Integer Y, TColor KeyColor, Byte Alpha)
{
    if (Alpha == 0 || !Usable(Dest) || !Usable(Source))
        return;
    TOwnedPtr<TBitmap> Copy;
    Source = Distinct(Dest, Source, Copy);
    TXBlitClip C;
    if (!ClipBlitRect(Dest->Width(), Dest->Height(), Source->Width(), Source->Height(),
            Rect(0, 0, Source->Width(), Source->Height()), X, Y, C))
        return;
    const Integer SB = Source->BytesPerPixel(), DB = Dest->BytesPerPixel(), N = C.X2 - C.X;
    const Cardinal Key = ColorToPixel(KeyColor);
    const TXSimdLevel Level = XSimdLevel();
    ForEachBlitRow(Dest, Source, C, [&](const Byte* S, Byte* D) {
        // When both bitmaps are 32-bit, the whole row goes to the vector kernel, which compares
        // all four bytes against Key.
        if (SB == 4 && DB == 4) {
            Keyed32(Level, S, D, N, Key, Alpha);
            return;
        }
        for (Integer I = 0; I < N; ++I, S += SB, D += DB) {
            // A source pixel is compared at its own size.
            Cardinal V = Cardinal(S[0]) | Cardinal(S[1]) << 8 | Cardinal(S[2]) << 16;
            if (SB == 4)
                V |= Cardinal(S[3]) << 24;
            // Key comes from ColorToPixel with a top byte of 0, so a 24-bit source pixel is
            // compared by its colour alone.
            if (V == Key)
                continue;
            // At 255 the pixel is copied, and a 24-bit source gives a 32-bit destination a fourth
            // byte of 0.
            if (Alpha == 255) {
                D[0] = S[0];
                D[1] = S[1];
                D[2] = S[2];
                if (DB == 4)
                    D[3] = SB == 4 ? S[3] : 0;
            } else {
                // Partial opacity blends only the three colour bytes; a fourth destination byte is
                // left as it was.
                for (int Ch = 0; Ch < 3; ++Ch)
                    D[Ch] = BlendByte(S[Ch], D[Ch], Alpha);
            }
        }
    });
}

void DrawLayerBitmapKeyed(TBitmap* Dest, TBitmap* Source, Integer X, Integer Y, TColor KeyColor, Byte Alpha)
{
    // Behaves exactly like DrawBitmapKeyed.
    DrawBitmapKeyed(Dest, Source, X, Y, KeyColor, Alpha);
}

void BlendColorRect(TBitmap* Bitmap, TColor Color, const TRect& R, Byte Alpha)
{
    if (Alpha == 0 || !Usable(Bitmap))
        return;
    TRect Box;
    // R is cut to the bitmap, and with no overlap the call ends.
    if (!RectIntersect(R, Rect(0, 0, Bitmap->Width(), Bitmap->Height()), Box))
        return;
    const Integer DB = Bitmap->BytesPerPixel(), N = Box.Width();
    const TXRGBColor Bgr = ColorToBGR(Color);
    // A single pattern row in the colour, zero-filled so any fourth bytes start at 0, serves as
    // the source for every row of the box.
    std::vector<Byte> Pattern(size_t(N) * DB, 0);
    for (Integer X = 0; X < N; ++X)
        std::memcpy(&Pattern[size_t(X) * DB], &Bgr, 3);
    const TXSimdLevel Level = XSimdLevel();
    // fbKeep leaves a 32-bit bitmap's fourth bytes as they were, so only the colour changes.
    for (Integer Y = Box.Top; Y < Box.Bottom; ++Y)
        XPixelRows::Blend(Level, Pattern.data(), Bitmap->ScanLine(Y) + size_t(Box.Left) * DB, Pattern.size(), Alpha,
            DB == 4 ? fbKeep : fbCompute);
}

void BlendColorBitmap(TBitmap* Bitmap, TColor Color, Byte Alpha)
{
    if (Bitmap)
        BlendColorRect(Bitmap, Color, Rect(0, 0, Bitmap->Width(), Bitmap->Height()), Alpha);
}

void AddBitmapSaturated(TBitmap* Dest, TBitmap* Source, Integer X, Integer Y)
{
    SaturatedBitmap(Dest, Source, X, Y, false);
}

void SubtractBitmapSaturated(TBitmap* Dest, TBitmap* Source, Integer X, Integer Y)
{
    SaturatedBitmap(Dest, Source, X, Y, true);
}

void DarkenGreyBitmap(TBitmap* Bitmap, Byte Amount)
{
    if (!Usable(Bitmap))
        return;
    const Integer Bpp = Bitmap->BytesPerPixel();
    for (Integer Y = 0; Y < Bitmap->Height(); ++Y) {
        Byte* P = Bitmap->ScanLine(Y);
        // P[2] is red in blue-green-red order. Its darkened value goes to all three bytes, so a
        // pixel with red 100 becomes grey 70 with Amount 30 and 0 with Amount 120; a fourth byte
        // is not touched.
        for (Integer X = 0; X < Bitmap->Width(); ++X, P += Bpp)
            P[0] = P[1] = P[2] = SubtractFloored(P[2], Amount);
    }
}

// --- fills -------------------------------------------------------------------

void FillRectGradient(TBitmap* Bitmap, const TRect& R, TColor Color1, Integer Direction, TColor Color2)
{
    if (!Usable(Bitmap))
        return;
    TRect Box;
    // Clipping first makes the gradient's two ends fall on the visible part, unlike the canvas
    // overload, which spreads the colours over all of R.
    if (!RectIntersect(R, Rect(0, 0, Bitmap->Width(), Bitmap->Height()), Box))
        return;
    TOwnedPtr<TCanvas> Canvas(MakeOwned<TCanvas>(Bitmap));
    FillRectGradient(Canvas.get(), Box, Color1, Direction, Color2);
}

void FillRectGradient(TCanvas* Canvas, const TRect& R, TColor Color1, Integer Direction, TColor Color2)
{
    if (!Canvas || RectIsEmpty(R))
        return;
    // Colours are resolved first so that a system colour and the plain value it stands for compare
    // equal.
    const TColor C1 = ColorToRGB(Color1), C2 = ColorToRGB(Color2);
    // Two equal colours give a solid fill with no gradient call.
    if (C1 == C2) {
        Canvas->Brush()->SetColor(C1);
        Canvas->FillRect(R);
        return;
    }
    auto Vertex = [](Integer X, Integer Y, TColor C) {
        // TRIVERTEX channels are 16 bits wide, and shifting by 8 puts the byte in the high half:
        // 0xAB becomes 0xAB00.
        return TRIVERTEX { X, Y, Word(GetRValue(C) << 8), Word(GetGValue(C) << 8), Word(GetBValue(C) << 8), 0 };
    };
    // The top-left vertex carries Color1 and the bottom-right Color2; the single mesh entry joins
    // them.
    const TRIVERTEX V[2] = { Vertex(R.Left, R.Top, C1), Vertex(R.Right, R.Bottom, C2) };
    const GRADIENT_RECT Mesh[1] = { { 0, 1 } };
    GradientFill(Canvas, V, Mesh,
        Direction == 1 ? GRADIENT_FILL_RECT_V : (Direction == 0 ? GRADIENT_FILL_RECT_H : ~0u));
}

void FillBitmapGradient(TBitmap* Bitmap, TColor Color1, TColor Color2, Integer Direction)
{
    if (Bitmap)
        FillRectGradient(Bitmap, Rect(0, 0, Bitmap->Width(), Bitmap->Height()), Color1, Direction, Color2);
}

namespace {

void ChannelGradient(TBitmap* Bitmap, TXFotoPixel Pixel, float TXFotoPixel::*Channel, Integer Direction)
{
    // Only the chosen channel changes. The others keep Pixel's values, which FotoPixelToColor
    // rounds and clamps, so 300 in another channel paints as 255.
    TXFotoPixel Start = Pixel, End = Pixel;
    Start.*Channel = 255;
    End.*Channel = 0;
    FillBitmapGradient(Bitmap, FotoPixelToColor(Start), FotoPixelToColor(End), Direction);
}

// Row is read as 3-byte pixels, and callers pass only 24-bit scan lines or their own 3-byte
// buffer.
void FillRow(Byte* Row, Integer From, Integer To, TColor Color)
{
    for (Integer X = From; X < To; ++X) {
        Row[size_t(X) * 3] = GetBValue(Color);
        Row[size_t(X) * 3 + 1] = GetGValue(Color);
        Row[size_t(X) * 3 + 2] = GetRValue(Color);
    }
}

void HslGradient(TBitmap* Bitmap, TXFotoPixel Pixel, float TXFotoPixel::*Channel, float Range, Integer Vertical)
{
    // FillRow writes 3 bytes a pixel, so a 32-bit bitmap is left alone.
    if (!Usable(Bitmap) || Bitmap->PixelFormat() == pf32bit)
        return;
    const Integer W = Bitmap->Width(), H = Bitmap->Height();
    auto ColorAt = [&](Integer K, Integer N) {
        TXFotoPixel Hsl = Pixel;
        // The first pixel gets 0 and the last exactly Range: for a width of 5 and a hue Range of
        // 360, the hues are 0, 90, 180, 270 and 360.
        Hsl.*Channel = float(K) * (Range / float(N - 1));
        return FotoPixelToColor(HSLToRGB(Hsl));
    };
    if (Vertical) {
        // With a single row N - 1 is 0 and the step would divide by zero, so nothing is painted.
        if (H - 1 == 0)
            return;
        for (Integer Y = 0; Y < H; ++Y)
            FillRow(Bitmap->ScanLine(Y), 0, W, ColorAt(Y, H));
        return;
    }
    // The same guard applies to a single column.
    if (W - 1 == 0)
        return;
    // One row computed once, copied into every row.
    std::vector<Byte> Row(size_t(W) * 3);
    for (Integer X = 0; X < W; ++X)
        FillRow(Row.data(), X, X + 1, ColorAt(X, W));
    for (Integer Y = 0; Y < H; ++Y)
        std::memcpy(Bitmap->ScanLine(Y), Row.data(), Row.size());
}

} // namespace

void FillRedGradient(TBitmap* Bitmap, const TXFotoPixel& Pixel, Integer Direction)
{
    ChannelGradient(Bitmap, Pixel, &TXFotoPixel::C3, Direction);
}

void FillGreenGradient(TBitmap* Bitmap, const TXFotoPixel& Pixel, Integer Direction)
{
    ChannelGradient(Bitmap, Pixel, &TXFotoPixel::C2, Direction);
}

void FillBlueGradient(TBitmap* Bitmap, const TXFotoPixel& Pixel, Integer Direction)
{
    ChannelGradient(Bitmap, Pixel, &TXFotoPixel::C1, Direction);
}

void FillHueGradient(TBitmap* Bitmap, const TXFotoPixel& Pixel, Integer Vertical)
{
    HslGradient(Bitmap, Pixel, &TXFotoPixel::C1, 360, Vertical);
}

void FillSaturationGradient(TBitmap* Bitmap, const TXFotoPixel& Pixel, Integer Vertical)
{
    HslGradient(Bitmap, Pixel, &TXFotoPixel::C2, 1, Vertical);
}

void FillLightnessGradient(TBitmap* Bitmap, const TXFotoPixel& Pixel, Integer Vertical)
{
    HslGradient(Bitmap, Pixel, &TXFotoPixel::C3, 1, Vertical);
}

void DrawLightnessRamp(TBitmap* Bitmap, Integer Width, Integer Height)
{
    if (!Bitmap)
        return;
    // The format is tested before it is changed, so a bitmap that was 32-bit becomes 24-bit and is
    // sized but not painted.
    const bool Paint = Bitmap->PixelFormat() != pf32bit;
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(std::max(Width, 0), std::max(Height, 0));
    // Negative sizes were raised to 0, and an empty bitmap has no rows to fill.
    if (!Paint || Bitmap->Empty())
        return;
    for (Integer Y = 0; Y < Height; ++Y) {
        // Lightness runs from 1 at row 0 down to 1/Height at the last row and never reaches 0. For
        // a Height of 4 the rows get 1, 0.75, 0.5 and 0.25.
        const TXFotoPixel Hsl { 0, 1.0f, float(Height - Y) / float(Height) };
        FillRow(Bitmap->ScanLine(Y), 0, Width, FotoPixelToColor(HSLToRGB(Hsl)));
    }
}

// --- metafiles -----------------------------------------------------------------

namespace {

inline Byte Channel(Cardinal V, int Shift)
{
    return Byte(V >> Shift);
}

// 255 - the ink's mean grey: the share of the pixel the ink covers.
Integer Coverage(Cardinal Ink)
{
    // Black ink gives 255 and white ink 0. Ink (0, 0, 255) sums to 255, a third of that rounds to
    // 85, and the coverage is 170.
    const Integer Sum = Channel(Ink, 0) + Channel(Ink, 8) + Channel(Ink, 16);
    return 255 - Integer(std::nearbyint(float(Sum) * 0.33333334f));
}

} // namespace

Byte InkAlpha(Cardinal Ink)
{
    const Byte B = Channel(Ink, 0), G = Channel(Ink, 8), R = Channel(Ink, 16);
    // A grey ink uses its level directly, with no float mean: 100, 100, 100 gives 155.
    if (B == G && G == R)
        return Byte(255 - B);
    return Byte(Coverage(Ink));
}

Cardinal CoverageBlend(Cardinal Ink, Cardinal Dest, Cardinal Color)
{
    const Integer Cov = Coverage(Ink);
    // A fourth byte of 0 counts as fully opaque. This covers 24-bit pixels, which reach here with
    // a top byte of 0.
    Integer A = Channel(Dest, 24);
    if (A == 0)
        A = 255;
    Integer Weight, Alpha;
    // Over an opaque destination, the coverage is the colour's share and the result stays opaque.
    if (A == 255) {
        Weight = Cov;
        Alpha = 255;
    } else if (A == Cov) {
        Weight = 127;
        Alpha = A;
    } else if (A > Cov) {
        Weight = Integer(std::nearbyint(double(Cov) * 127 / A));
        Alpha = A;
    } else {
        Weight = 255 - Integer(std::nearbyint(double(A) * 127 / Cov));
        Alpha = Cov;
    }
    Cardinal Out = Cardinal(Alpha) << 24;
    // Weight is the colour's share in BlendByte and the rest is the destination's.
    for (int Shift : { 0, 8, 16 })
        Out |= Cardinal(BlendByte(Channel(Color, Shift), Channel(Dest, Shift), Byte(Weight))) << Shift;
    return Out;
}

void DrawMetafileInColor(TBitmap* Dest, const TRect& R, TColor Color, TMetafile* Metafile)
{
    if (!Usable(Dest) || !Metafile || RectIsEmpty(R))
        return;
    // Only the part of Rect inside Dest is rendered.
    TRect Box;
    if (!RectIntersect(R, Rect(0, 0, Dest->Width(), Dest->Height()), Box))
        return;
    TOwnedPtr<TBitmap> Ink(MakeOwned<TBitmap>());
    // A 32-bit ink bitmap is read four bytes a pixel below, and its white fill marks the pixels
    // the metafile leaves untouched.
    Ink->SetPixelFormat(pf32bit);
    Ink->SetSize(Box.Width(), Box.Height());
    Ink->Fill(clWhite);
    // The target is R moved into the ink bitmap's space. Parts of R outside Dest fall off the ink
    // bitmap, while the metafile stays scaled over all of R.
    Metafile->Draw(Ink.get(), Rect(R.Left - Box.Left, R.Top - Box.Top, R.Right - Box.Left, R.Bottom - Box.Top));
    // Both values come from ColorToPixel and so have a top byte of 0.
    const Cardinal Key = ColorToPixel(clFuchsia), C = ColorToPixel(Color);
    const Integer DB = Dest->BytesPerPixel();
    for (Integer Y = Box.Top; Y < Box.Bottom; ++Y) {
        const Byte* I = Ink->ScanLine(Y - Box.Top);
        Byte* D = Dest->ScanLine(Y) + size_t(Box.Left) * DB;
        for (Integer X = Box.Left; X < Box.Right; ++X, I += 4, D += DB) {
            const Cardinal IV = Cardinal(I[0]) | Cardinal(I[1]) << 8 | Cardinal(I[2]) << 16;
            // White ink leaves the destination pixel as it is.
            if (IV == 0xFFFFFF)
                continue;
            Cardinal DV = Cardinal(D[0]) | Cardinal(D[1]) << 8 | Cardinal(D[2]) << 16;
            if (DB == 4)
                DV |= Cardinal(D[3]) << 24;
            Cardinal Out;
            // Fully black ink paints the colour itself, with a top byte of 0. On a magenta pixel
            // (for 32-bit, magenta with a fourth byte of 0) the colour takes the ink's alpha.
            // Anywhere else CoverageBlend mixes it in.
            if (IV == 0)
                Out = C;
            else if (DV == Key)
                Out = (C & 0xFFFFFF) | Cardinal(InkAlpha(IV)) << 24;
            else
                Out = CoverageBlend(IV, DV, C);
            D[0] = Channel(Out, 0);
            D[1] = Channel(Out, 8);
            D[2] = Channel(Out, 16);
            // A 24-bit destination gets the three colour bytes and no alpha.
            if (DB == 4)
                D[3] = Channel(Out, 24);
        }
    }
}

// --- rectangles and brushes ----------------------------------------------------

namespace {

Integer RoundToInteger(double V)
{
    // Clamping before the cast keeps very large products inside the Integer range, where
    // converting an out-of-range double would not be defined.
    return Integer(std::clamp(std::nearbyint(V), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

TRect MapRect(const TRect& SourceFrame, const TRect& DestFrame, const TRect& R)
{
    // Identical frames return R unchanged, with no rounding.
    if (SourceFrame == DestFrame)
        return R;
    TRect Out;
    const double SW = double(SourceFrame.Right) - SourceFrame.Left, SH = double(SourceFrame.Bottom) - SourceFrame.Top;
    // A zero-width source frame has no scale, so a default TRect is returned.
    if (SW == 0)
        return Out;
    const double SX = (double(DestFrame.Right) - DestFrame.Left) / SW;
    // Position and size are scaled separately, and the right edge is the rounded left plus the
    // rounded width. With a source frame of 0,0,100,100, a destination frame of 0,0,200,50 and R
    // 10,10,20,30, this gives left 20, width 20, top 5, height 10, so 20,5,40,15.
    const Integer Left = RoundToInteger(SX * (double(R.Left) - SourceFrame.Left) + DestFrame.Left);
    const Integer Width = std::max(0, RoundToInteger(SX * (double(R.Right) - R.Left)));
    // A zero-height source frame also returns the default TRect, after the horizontal values were
    // computed.
    if (SH == 0)
        return Out;
    const double SY = (double(DestFrame.Bottom) - DestFrame.Top) / SH;
    const Integer Top = RoundToInteger((double(R.Top) - SourceFrame.Top) * SY + DestFrame.Top);
    const Integer Height = std::max(0, RoundToInteger(SY * (double(R.Bottom) - R.Top)));
    return Rect(Left, Top, RoundToInteger(double(Left) + Width), RoundToInteger(double(Top) + Height));
}

void MapRectClipped(const TRect& SourceFrame, const TRect& DestFrame, const TRect& R, TRect& Clipped, TRect& Mapped)
{
    // Mapped is cleared first, so every early return leaves it empty.
    Mapped = {};
    if (SourceFrame.Right < R.Left || SourceFrame.Bottom < R.Top)
        return;
    TRect Cut = R;
    // Only the right and bottom edges are cut to the frame here; the left and top are handled
    // after mapping.
    Cut.Right = std::min(Cut.Right, SourceFrame.Right);
    Cut.Bottom = std::min(Cut.Bottom, SourceFrame.Bottom);
    Clipped = Cut;
    const double DW = double(DestFrame.Right) - DestFrame.Left, DH = double(DestFrame.Bottom) - DestFrame.Top;
    TRect M = MapRect(SourceFrame, DestFrame, Cut);
    if (RectIsEmpty(M) || DW == 0 || DH == 0)
        return;
    const double SW = double(SourceFrame.Right) - SourceFrame.Left, SH = double(SourceFrame.Bottom) - SourceFrame.Top;
    // A mapped edge before destination 0 is pinned at 0, and Clipped.Left becomes the source
    // position that maps there. Solving SX x (x - SourceFrame.Left) + DestFrame.Left = 0 gives
    // SourceFrame.Left - DestFrame.Left x SW / DW.
    if (M.Left < 0) {
        M.Left = 0;
        Clipped.Left = RoundToInteger(SourceFrame.Left - std::nearbyint(DestFrame.Left * SW / DW));
    }
    // The top edge is handled the same way, with heights.
    if (M.Top < 0) {
        M.Top = 0;
        Clipped.Top = RoundToInteger(SourceFrame.Top - std::nearbyint(DestFrame.Top * SH / DH));
    }
    Mapped = M;
}

namespace {

// The unit's init and done routines create and destroy this brush, and XCheckerBrush checks that
// it exists.
TOwnedPtr<TBrush> GChecker;

void InitPixels()
{
    // The brush must exist before InitCheckerBrush runs, because that function reaches it through
    // XCheckerBrush and would fail the check.
    GChecker = MakeOwned<TBrush>();
    InitCheckerBrush(clSilver, clGray);
}

void DonePixels()
{
    GChecker.reset();
}

X_UNIT(XMedia_Pixels, "XMedia.Pixels", { "XMedia.Resample" }, &InitPixels, &DonePixels)

} // namespace

TBrush* XCheckerBrush()
{
    // Any call before the unit's init or after its done fails here.
    X_VERIFY(GChecker, "the pixel unit is not initialised");
    return GChecker.get();
}

void InitCheckerBrush(TColor Color1, TColor Color2)
{
    TOwnedPtr<TBitmap> Pattern(MakeOwned<TBitmap>());
    // Builds an 8 x 8 tile: Color1 fills it, then the top-right and bottom-left 4 x 4 quarters
    // take Color2, giving 4-pixel squares when the brush repeats.
    Pattern->SetSize(8, 8);
    Pattern->Fill(ColorToRGB(Color1));
    Pattern->FillRect(Rect(4, 0, 8, 4), ColorToRGB(Color2));
    Pattern->FillRect(Rect(0, 4, 4, 8), ColorToRGB(Color2));
    XCheckerBrush()->SetBitmap(Pattern.get());
}

void DrawCrossedBox(TCanvas* Canvas, const TRect& R)
{
    if (!Canvas)
        return;
    // The white brush fills the box, and the 10-pixel black pen draws both its frame and the two
    // corner-to-corner diagonals.
    Canvas->Brush()->SetColor(clWhite);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetColor(clBlack);
    Canvas->Pen()->SetWidth(10);
    Canvas->Rectangle(R);
    Canvas->MoveTo(R.Left, R.Top);
    Canvas->LineTo(R.Right, R.Bottom);
    Canvas->MoveTo(R.Left, R.Bottom);
    Canvas->LineTo(R.Right, R.Top);
}
