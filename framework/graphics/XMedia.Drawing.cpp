/*
 * Draws pictures and stored pictures into rectangles on a canvas: stretched, best fit, fit to
 * width or height, covering and tiled. It also draws icons, text, bevel frames, divider lines,
 * wrapped bitmaps and strip-corner triangles. Each fitting mode works out a target size in 64-bit
 * arithmetic and centres it in the rectangle. It then hands the result to StretchDrawResampled,
 * which either stretches plainly or resamples with the kernel only the part the canvas shows.
 * Stored pictures are decoded through TXImageObjectToPictureConverter into a graphic of their own
 * class, while icons are drawn straight from their raw bytes. Most modes first fill the rectangle
 * with the canvas brush so the margins show it.
 */
#include "framework/graphics/XMedia.Drawing.h"
#include "platform/gdi/Icon.h"
#include "platform/gdi/JpegImage.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Picture.h"
#include "framework/graphics/XMedia.Converters.h"
#include "framework/graphics/XMedia.Pixels.h"
#include "platform/rtl/Streams.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Folds an Int64 result into the Integer range; for example 3,000,000,000 becomes INT32_MAX.
Integer Clamp32(Int64 V)
{
    return Integer(std::clamp<Int64>(V, INT32_MIN, INT32_MAX));
}

// N / D rounded, halves to the even neighbour; D > 0, N >= 0.
Int64 RoundDiv(Int64 N, Int64 D)
{
    // 5 / 2 gives Q 2, R 1, an exact half with Q even, so 2; 7 / 2 gives 4; 8 / 3 gives Q 2, R 2,
    // and 4 > 3 rounds up to 3.
    const Int64 Q = N / D, R = N % D;
    if (2 * R > D || (2 * R == D && (Q & 1)))
        return Q + 1;
    return Q;
}

Int64 Width64(const TRect& R)
{
    // The subtraction is done in Int64 so that very wide rectangles do not overflow, and an
    // inverted rectangle gives 0.
    return std::max<Int64>(0, Int64(R.Right) - R.Left);
}
Int64 Height64(const TRect& R)
{
    return std::max<Int64>(0, Int64(R.Bottom) - R.Top);
}

// The rectangle of W x H centred in R (offsets truncated towards zero).
TRect Centred(const TRect& R, Int64 W, Int64 H)
{
    // Centring 60 in 0..100 gives X = 20. A picture wider than R gets a negative offset: 150 in
    // 0..100 gives X = -25, so it overhangs equally on both sides.
    const Int64 X = R.Left + (Width64(R) - W) / 2, Y = R.Top + (Height64(R) - H) / 2;
    return Rect(Clamp32(X), Clamp32(Y), Clamp32(X + W), Clamp32(Y + H));
}

// What the canvas may show of R: R met with the clip and the bitmap.
TRect Visible(TCanvas* Canvas, const TRect& R)
{
    const TRect B = Canvas->Bounds();
    const TRect V = Rect(std::max(B.Left, R.Left), std::max(B.Top, R.Top), std::min(B.Right, R.Right),
        std::min(B.Bottom, R.Bottom));
    // A disjoint or empty meeting comes back as the default TRect, which callers test with
    // IsEmpty.
    return V.IsEmpty() ? TRect {} : V;
}

bool Drawable(TGraphic* Graphic)
{
    // Pictures with no pixels along either side are treated like a null graphic by every drawing
    // mode.
    return Graphic && !Graphic->Empty() && Graphic->Width() > 0 && Graphic->Height() > 0;
}

// Resampling targets beyond this side use the plain stretch: a weight
// table as wide as the target would cost more than the pixels shown.
constexpr Int64 MaxResampleSide = 4 * Int64(MaxGraphicSide);

// The picture's pixels as a bitmap the resampler reads directly: a bitmap
// itself, a JPEG's decoded pixels, else the picture drawn at its own size.
const TBitmap* PixelsOf(TGraphic* Graphic, TOwnedPtr<TBitmap>& Made)
{
    // A bitmap is read in place, with no copy made.
    if (auto* Bmp = DynamicCast<TBitmap>(Graphic))
        return Bmp;
    // A JPEG is read through its decoded bitmap only when it already has one; otherwise it falls
    // through and is drawn.
    if (auto* Jpeg = DynamicCast<TJPEGImage>(Graphic))
        if (const TBitmap* Decoded = Jpeg->Bitmap())
            return Decoded;
    // Made owns this copy, so the caller must keep Made alive for as long as it uses the returned
    // pointer.
    Made = MakeOwned<TBitmap>();
    Made->SetPixelFormat(pf32bit);
    Made->SetSize(Graphic->Width(), Graphic->Height());
    Graphic->Draw(Made.get(), Rect(0, 0, Graphic->Width(), Graphic->Height()));
    return Made.get();
}

// The stored picture as a graphic of its class; null when it has no data,
// no class or does not decode.
TOwnedPtr<TGraphic> GraphicOf(TXImageObject* Object)
{
    // The same data checks as the converter's, made here so a stored picture without data never
    // builds a picture.
    if (!Object || !Object->DataStream() || Object->DataStream()->Size() <= 0 || Object->DataClass().empty())
        return {};
    TOwnedPtr<TPicture> Picture(MakeOwned<TPicture>());
    // Picture starts with no graphic of its own, and the converter changes it only on success, so
    // a null graphic below means the bytes did not decode.
    IPtr<IXObjectConverter<TPicture*>>(New<TXImageObjectToPictureConverter>(Object))->Convert(Picture.get());
    if (!Picture->Graphic())
        return {};
    // A new graphic of the decoded class takes over the content, so the result outlives Picture,
    // which is freed on return.
    TOwnedPtr<TGraphic> G(NewGraphic(Picture->Graphic()->ClassType()));
    G->Assign(Picture->Graphic());
    return G;
}

void DrawIconBytes(TCanvas* Canvas, const TRect& R, TXImageObject* Object)
{
    DrawIconStream(Canvas, R, Object->DataStream());
}

} // namespace

void StretchDrawResampled(TCanvas* Canvas, const TRect& R, TGraphic* Graphic, const TXFilterKernel* Kernel)
{
    // Int64 sizes, 0 for an inverted R.
    const Int64 W = Width64(R), H = Height64(R);
    if (!Canvas || !Drawable(Graphic) || W == 0 || H == 0)
        return;
    // A metafile replays its calls at any size: drawn at its frame's size to
    // be resampled, 24 bytes declaring 10000 x 10000 took 400 MB for a
    // thumbnail.
    if (!Kernel || (W == Graphic->Width() && H == Graphic->Height()) || W > MaxResampleSide || H > MaxResampleSide ||
        DynamicCast<TMetafile>(Graphic)) {
        // Nothing is resampled when there is no kernel, when the target equals the picture's own
        // size, when a side exceeds MaxResampleSide, or for metafiles.
        Canvas->StretchDraw(R, Graphic);
        return;
    }
    // Only what the clip shows is resampled.
    const TRect V = Visible(Canvas, R);
    if (V.IsEmpty())
        return;
    // The visible part in coordinates relative to R's origin. For example, R at (100, 50) sized
    // 400 x 300 with canvas bounds ending at x = 300 gives Window columns 0..200.
    const TRect Window = Rect(V.Left - R.Left, V.Top - R.Top, V.Right - R.Left, V.Bottom - R.Top);
    auto* Png = DynamicCast<TPngImage>(Graphic);
    // A PNG with transparency is resampled into a PNG so its alpha survives; Part holds only the
    // window, hence the draw at V's top-left.
    if (Png && Png->TransparencyMode() != ptmNone) {
        TOwnedPtr<TPngImage> Part(MakeOwned<TPngImage>());
        LanczosResamplePngWindow(Png, Part.get(), Integer(W), Integer(H), Kernel, Window);
        Canvas->Draw(V.Left, V.Top, Part.get());
        return;
    }
    TOwnedPtr<TBitmap> Part(MakeOwned<TBitmap>());
    // A JPEG picture not yet decoded is read row by row as it is resampled.
    auto* Jpeg = DynamicCast<TJPEGImage>(Graphic);
    // An already decoded JPEG goes through PixelsOf and reads its decoded bitmap.
    if (Jpeg && !Jpeg->Decoded()) {
        ResampleJPEGWindow(Jpeg, Part.get(), Integer(W), Integer(H), Window);
    } else {
        // Made holds the drawn copy for pictures that are neither bitmaps nor decoded JPEGs, and
        // lives until the resample is done.
        TOwnedPtr<TBitmap> Made;
        ResampleBitmapWindow(PixelsOf(Graphic, Made), Part.get(), Integer(W), Integer(H), Window);
    }
    Canvas->Draw(V.Left, V.Top, Part.get());
}

void DrawGraphicBestFit(TCanvas* Canvas, const TRect& R, TGraphic* Graphic, const TXFilterKernel* Kernel)
{
    // Filled with the canvas brush before the picture, so the margins left by the fit show the
    // brush; a picture that cannot be drawn leaves only the fill.
    Canvas->FillRect(R);
    if (!Drawable(Graphic))
        return;
    Integer W = 0, H = 0;
    // Clamp32 folds the 64-bit sides into the Integer arguments CalcBestFitSize takes.
    CalcBestFitSize(W, H, Graphic->Width(), Graphic->Height(), Clamp32(Width64(R)), Clamp32(Height64(R)));
    StretchDrawResampled(Canvas, Centred(R, W, H), Graphic, Kernel);
}

void DrawGraphicDownScaledBestFit(TCanvas* Canvas, const TRect& R, TGraphic* Graphic, const TXFilterKernel* Kernel)
{
    Canvas->FillRect(R);
    if (!Drawable(Graphic))
        return;
    Integer W = 0, H = 0;
    CalcDownScaledBestFitSize(W, H, Graphic->Width(), Graphic->Height(), Clamp32(Width64(R)), Clamp32(Height64(R)));
    StretchDrawResampled(Canvas, Centred(R, W, H), Graphic, Kernel);
}

void DrawGraphicFitWidth(TCanvas* Canvas, const TRect& R, TGraphic* Graphic, const TXFilterKernel* Kernel)
{
    Canvas->FillRect(R);
    if (!Drawable(Graphic))
        return;
    const Int64 W = Width64(R);
    // The height keeps the aspect ratio: W 200 with a 300 x 150 picture gives 200 * 150 / 300 =
    // 100. A taller result overhangs R evenly above and below.
    StretchDrawResampled(Canvas, Centred(R, W, RoundDiv(W * Graphic->Height(), Graphic->Width())), Graphic, Kernel);
}

void DrawGraphicFitHeight(TCanvas* Canvas, const TRect& R, TGraphic* Graphic, const TXFilterKernel* Kernel)
{
    Canvas->FillRect(R);
    if (!Drawable(Graphic))
        return;
    const Int64 H = Height64(R);
    // The width keeps the aspect ratio, the mirror of DrawGraphicFitWidth; a wider result
    // overhangs evenly left and right.
    StretchDrawResampled(Canvas, Centred(R, RoundDiv(H * Graphic->Width(), Graphic->Height()), H), Graphic, Kernel);
}

namespace {

// The covering size of a SW x SH picture for R; DownScaled keeps the
// natural size along the deciding side where the picture is smaller.
// Empty rectangles and pictures give false.
bool CoverSize(const TRect& R, Int64 SW, Int64 SH, bool DownScaled, Int64& W, Int64& H)
{
    // The products below stay within Int64 because each factor is at most an Integer.
    const Int64 RW = Width64(R), RH = Height64(R);
    if (RW <= 0 || RH <= 0 || SW <= 0 || SH <= 0)
        return false;
    // RW / RH >= SW / SH, by cross products.
    if (RW * SH >= SW * RH) {
        // R 200 x 100 with a 400 x 400 picture gives W 200 and H 200, overhanging vertically. With
        // DownScaled, a 100 x 100 picture in the same R keeps 100 x 100.
        if (DownScaled && SW < RW) {
            W = SW;
            H = SH;
        } else {
            W = RW;
            H = RoundDiv(RW * SH, SW);
        }
    } else if (DownScaled && SH < RH) {
        // The picture is narrower in ratio than R, so the height decides, unless DownScaled and
        // the picture is already shorter than R.
        W = SW;
        H = SH;
    } else {
        H = RH;
        W = RoundDiv(RH * SW, SH);
    }
    return true;
}

} // namespace

void DrawGraphicCenter(TCanvas* Canvas, const TRect& R, TGraphic* Graphic, const TXFilterKernel* Kernel)
{
    Int64 W = 0, H = 0;
    // Covers is false for a picture that cannot be drawn or for an empty R, and then only the fill
    // happens.
    const bool Covers = Drawable(Graphic) && CoverSize(R, Graphic->Width(), Graphic->Height(), false, W, H);
    // Scaled to cover R, a JPEG (opaque) leaves nothing of the fill.
    if (!Covers || !DynamicCast<TJPEGImage>(Graphic))
        Canvas->FillRect(R);
    // The covering size is centred, so the overhang is split evenly on both sides of R.
    if (Covers)
        StretchDrawResampled(Canvas, Centred(R, W, H), Graphic, Kernel);
}

void DrawGraphicDownScaledCenter(TCanvas* Canvas, const TRect& R, TGraphic* Graphic, const TXFilterKernel* Kernel)
{
    Canvas->FillRect(R);
    Int64 W = 0, H = 0;
    // Here R is always filled, because a downscaled picture may not cover it.
    if (Drawable(Graphic) && CoverSize(R, Graphic->Width(), Graphic->Height(), true, W, H))
        StretchDrawResampled(Canvas, Centred(R, W, H), Graphic, Kernel);
}

namespace {

// Tiles of TW x TH from R's top-left, each drawn by Cell, over the part of
// R the canvas shows: one strip of tiles is made, then copied down.
template<class F>
void Tile(TCanvas* Canvas, const TRect& R, Int64 TW, Int64 TH, F&& Cell)
{
    const TRect V = Visible(Canvas, R);
    if (V.IsEmpty())
        return;
    // The strip starts at the first tile column the visible part touches.
    const Int64 Left = R.Left + (Int64(V.Left) - R.Left) / TW * TW;
    // A rectangle shorter than a tile gets a strip only as tall as R.
    const Int64 StripH = std::min<Int64>(TH, Height64(R));
    TOwnedPtr<TBitmap> Strip(MakeOwned<TBitmap>());
    Strip->SetSize(Integer(V.Right - Left), Integer(StripH));
    // The strip takes the canvas brush, so anything a tile leaves unpainted shows the same fill as
    // the rest of the canvas.
    Strip->Canvas()->Brush()->Assign(Canvas->Brush());
    Strip->Canvas()->FillRect(Rect(0, 0, Strip->Width(), Strip->Height()));
    // The last tile may run past the strip's width and is cut by the strip's edge.
    for (Int64 X = 0; X < Strip->Width(); X += TW)
        Cell(Strip->Canvas(), Rect(Integer(X), 0, Clamp32(X + TW), Clamp32(TH)));
    // Copied down every tile height, rows outside the visible part skipped.
    const Int64 FirstRow = R.Top + (Int64(V.Top) - R.Top) / TH * TH;
    for (Int64 Y = FirstRow; Y < V.Bottom; Y += TH) {
        // The last row of tiles is cut at R.Bottom, not at a whole tile height.
        const Int64 Rows = std::min<Int64>(StripH, Int64(R.Bottom) - Y);
        const TRect D = Rect(Integer(Left), Integer(Y), Integer(V.Right), Integer(Y + Rows));
        Canvas->CopyRect(D, Strip->Canvas(), Rect(0, 0, Strip->Width(), Integer(Rows)));
    }
}

} // namespace

void DrawGraphicTile(TCanvas* Canvas, const TRect& R, TGraphic* Graphic)
{
    if (!Drawable(Graphic))
        return;
    // Each cell gets the picture at its own size.
    Tile(Canvas, R, Graphic->Width(), Graphic->Height(),
        [&](TCanvas* Strip, const TRect& Cell) { Strip->Draw(Cell.Left, Cell.Top, Graphic); });
}

void DrawGraphicTileSized(TCanvas* Canvas, const TRect& R, TGraphic* Graphic, Integer TileHeight, Integer TileWidth)
{
    // A tile side of 0 or less would never end the tiling.
    if (!Drawable(Graphic) || TileHeight <= 0 || TileWidth <= 0) {
        // Unlike DrawGraphicTile, a graphic that cannot be drawn or a bad tile size still leaves R
        // filled.
        Canvas->FillRect(R);
        return;
    }
    Tile(Canvas, R, TileWidth, TileHeight,
        [&](TCanvas* Strip, const TRect& Cell) { Strip->StretchDraw(Cell, Graphic); });
}

void DrawImageObjectStretch(TCanvas* Canvas, const TRect& R, TXImageObject* Object, const TXFilterKernel* Kernel)
{
    // Icons are drawn from their raw bytes and never pass through GraphicOf.
    if (Object && Object->IsIcon()) {
        DrawIconBytes(Canvas, R, Object);
        return;
    }
    // Bytes that do not decode draw nothing, not even a fill.
    if (TOwnedPtr<TGraphic> G = GraphicOf(Object))
        StretchDrawResampled(Canvas, R, G.get(), Kernel);
}

void DrawImageObjectDownScaledBestFit(TCanvas* Canvas, const TRect& R, TXImageObject* Object,
    const TXFilterKernel* Kernel)
{
    TOwnedPtr<TGraphic> G = GraphicOf(Object);
    // A null G reaches DrawGraphicDownScaledBestFit, which then only fills R.
    DrawGraphicDownScaledBestFit(Canvas, R, G.get(), Kernel);
}

void DrawImageObjectCenter(TCanvas* Canvas, const TRect& R, TXImageObject* Object, const TXFilterKernel* Kernel)
{
    Canvas->FillRect(R);
    Int64 W = 0, H = 0;
    // The cover size comes from the stored size, not the decoded one; a stored side of 0 or less
    // leaves just the fill, without decoding.
    if (!Object || !CoverSize(R, Object->Width(), Object->Height(), false, W, H))
        return;
    if (TOwnedPtr<TGraphic> G = GraphicOf(Object))
        StretchDrawResampled(Canvas, Centred(R, W, H), G.get(), Kernel);
}

void DrawImageObjectDownScaledFramed(TCanvas* Canvas, const TRect& R, TXImageObject* Object,
    const TXFilterKernel* Kernel, TColor BottomRightColor, TColor TopLeftColor)
{
    Canvas->FillRect(R);
    TOwnedPtr<TGraphic> G = GraphicOf(Object);
    if (!G || !Drawable(G.get()))
        return;
    // The stored size is used where StoredSizeUsable accepts it, else the decoded size.
    const TXSize Stored = StoredDrawSize(Object, G.get());
    // The 2-pixel inset leaves room for the one-pixel frame around the picture. For example, R
    // 0..100 gives Inner 2..98.
    const TRect Inner = Rect(Clamp32(Int64(R.Left) + 2), Clamp32(Int64(R.Top) + 2), Clamp32(Int64(R.Right) - 2),
        Clamp32(Int64(R.Bottom) - 2));
    Integer W = 0, H = 0;
    CalcDownScaledBestFitSize(W, H, Stored.Width, Stored.Height, Clamp32(Width64(Inner)), Clamp32(Height64(Inner)));
    // An R too small for the inset, narrower than 4 pixels, gives nothing to draw beyond the fill.
    if (W <= 0 || H <= 0)
        return;
    const TRect P = Centred(Inner, W, H);
    // The frame lies one pixel outside P, inside the inset.
    DrawBevelFrame(Canvas, Rect(P.Left - 1, P.Top - 1, P.Right + 1, P.Bottom + 1), TopLeftColor, BottomRightColor);
    StretchDrawResampled(Canvas, P, G.get(), Kernel);
}

void DrawGraphicThumbnail(TBitmap* Bitmap, Integer Width, Integer Height, const TXFilterKernel* Kernel,
    TGraphic* Graphic)
{
    if (!Bitmap)
        return;
    // Negative sizes become 0.
    Bitmap->SetSize(std::max(Width, 0), std::max(Height, 0));
    DrawGraphicDownScaledBestFit(Bitmap->Canvas(), Rect(0, 0, Bitmap->Width(), Bitmap->Height()), Graphic, Kernel);
}

void DrawImageObjectAt(TCanvas* Canvas, Integer X, Integer Y, TXImageObject* Object)
{
    if (!Object)
        return;
    if (Object->IsIcon()) {
        // At the stored size; the icon's own when none is stored.
        const Int64 W = std::max(0, Object->Width()), H = std::max(0, Object->Height());
        // The width and height are clamped to at least 0, so a negative stored size gives an empty
        // rectangle rather than an inverted one.
        DrawIconBytes(Canvas, Rect(X, Y, Clamp32(X + W), Clamp32(Y + H)), Object);
        return;
    }
    if (TOwnedPtr<TGraphic> G = GraphicOf(Object))
        Canvas->Draw(X, Y, G.get());
}

void DrawImageObjectPart(TCanvas* Canvas, const TRect& DestRect, const TRect& SourceRect, TXImageObject* Object)
{
    if (!Object)
        return;
    if (Object->IsIcon()) {
        DrawIconBytes(Canvas, DestRect, Object);
        return;
    }
    if (!Object->DataStream() || Object->DataStream()->Size() <= 0 || Object->DataClass().empty())
        return;
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    // A failed decode leaves the bitmap 0 x 0, which the Empty test below catches.
    IPtr<IXObjectConverter<TBitmap*>>(New<TXImageObjectToBitmapConverter>(Object))->Convert(Bmp.get());
    if (Bmp->Empty() || SourceRect.IsEmpty() || DestRect.IsEmpty())
        return;
    Bmp->SetPixelFormat(pf32bit);
    // The source part cut to the picture, the target cut alike.
    const TRect Inside = Rect(std::max(SourceRect.Left, 0), std::max(SourceRect.Top, 0),
        std::min(SourceRect.Right, Bmp->Width()), std::min(SourceRect.Bottom, Bmp->Height()));
    // For example, SourceRect (-10, -10, 50, 50) on a 40 x 40 picture gives Inside (0, 0, 40, 40).
    if (Inside.IsEmpty())
        return;
    const TRect Dest = Inside == SourceRect ? DestRect : MapRect(SourceRect, DestRect, Inside);
    Canvas->CopyRect(Dest, Bmp->Canvas(), Inside);
}

void DrawImageObjectOpacity(TCanvas* Canvas, const TRect& R, Byte Opacity, const TXFilterKernel* Kernel,
    TXImageObject* Object)
{
    // Unlike the other stored-picture modes, the data is checked before the icon test, so an icon
    // without bytes draws nothing.
    if (!Object || !Object->DataStream() || Object->DataStream()->Size() <= 0 || Object->DataClass().empty())
        return;
    if (Object->IsIcon()) {
        DrawIconBytes(Canvas, R, Object);
        return;
    }
    TOwnedPtr<TGraphic> G = GraphicOf(Object);
    if (!G)
        return;
    // Opacity is applied to the graphic GraphicOf made, not to the stored bytes; pictures other
    // than PNGs are drawn without it.
    if (auto* Png = DynamicCast<TPngImage>(G.get()))
        ApplyPngOpacity(Png, Opacity);
    StretchDrawResampled(Canvas, R, G.get(), Kernel);
}

TXImageObject* ItemPicture(TXImageItem* Item)
{
    if (!Item)
        return nullptr;
    // A thumbnail item's thumbnail is preferred when it has one that is not empty; otherwise the
    // full image data is used.
    if (auto* Thn = DynamicCast<TXThnImageItem>(Item); Thn && Thn->Thn() && !Thn->Thn()->IsEmpty())
        return Thn->Thn();
    return Item->ImageData();
}

void DrawImageItemDownScaled(TCanvas* Canvas, const TRect& R, TXImageItem* Item, const TXFilterKernel* Kernel)
{
    DrawImageObjectDownScaledBestFit(Canvas, R, ItemPicture(Item), Kernel);
}

void DrawImageItemStretch(TCanvas* Canvas, const TRect& R, TXImageItem* Item, const TXFilterKernel* Kernel)
{
    DrawImageObjectStretch(Canvas, R, ItemPicture(Item), Kernel);
}

void DrawIconStream(TCanvas* Canvas, const TRect& R, TStream* Stream)
{
    // As much as an icon file may hold; anything larger is no icon here.
    constexpr Int64 MaxIconBytes = 64 << 20;
    if (!Canvas || !Stream)
        return;
    const Int64 Size = Stream->Size();
    if (Size <= 0 || Size > MaxIconBytes)
        return;
    std::vector<Byte> Bytes(static_cast<size_t>(Size));
    Stream->SetPosition(0);
    // Trimmed to what Read returned, so a short read hands on only the bytes actually read.
    Bytes.resize(size_t(Stream->Read(Bytes.data(), Size)));
    DrawIconData(Canvas, R, Bytes);
}

void ApplyPngOpacity(TPngImage* Png, Byte Opacity)
{
    if (!Png || Png->Empty())
        return;
    // a x (Opacity + 1) / 256, halves to the even neighbour.
    auto Scale = [Opacity](unsigned A) { return Byte(RoundDiv(Int64(A) * (Opacity + 1), 256)); };
    const Integer W = Png->Width(), H = Png->Height();
    const Byte Type = Png->ColorType();
    // Grayscale and palette images are rebuilt as RGBA.
    if (Type == COLOR_GRAYSCALE || Type == COLOR_PALETTE) {
        // Rebuilt with an alpha channel. A pixel the transparency made see-
        // through, wholly or in part, keeps that share, scaled.
        TOwnedPtr<TPngImage> Rgba(MakeOwned<TPngImage>());
        Rgba->CreateBlank(COLOR_RGBALPHA, 8, W, H);
        for (Integer Y = 0; Y < H; ++Y) {
            std::memcpy(Rgba->Scanline(Y), Png->Scanline(Y), size_t(W) * 3);
            const Byte* Old = Png->AlphaScanline(Y);
            Byte* A = Rgba->AlphaScanline(Y);
            for (Integer X = 0; X < W; ++X)
                A[X] = Old && Old[X] < 255 ? Scale(Old[X]) : Opacity;
        }
        Png->Assign(Rgba.get());
        return;
    }
    // Other colour types have an alpha channel added if they lack one, then every alpha value is
    // scaled.
    if (!Png->HasAlpha())
        Png->CreateAlpha();
    for (Integer Y = 0; Y < H; ++Y) {
        Byte* A = Png->AlphaScanline(Y);
        if (!A)
            continue;
        for (Integer X = 0; X < W; ++X)
            A[X] = Scale(A[X]);
    }
}

void FillBitmap(TBitmap* Bitmap, TColor Color)
{
    if (Bitmap)
        Bitmap->Fill(Color);
}

void CopyBitmap(TBitmap* Dest, TBitmap* Source)
{
    // Assigning a bitmap to itself is skipped.
    if (Dest && Source && Dest != Source)
        Dest->Assign(Source);
}

void DrawBitmapWrapped(TBitmap* Dest, TBitmap* Source, Integer X, Integer Y)
{
    if (!Dest || !Source || Dest->Empty() || Source->Empty())
        return;
    // Source is placed at (X, Y) on Dest; only negative offsets wrap, and parts beyond the right
    // or bottom edge are cut. For example, Dest 100 wide, Source 30 wide and X = -10 copy columns
    // 10..30 to 0..20, and columns 0..10 to 90..100.
    const Int64 DW = Dest->Width(), DH = Dest->Height(), SW = Source->Width(), SH = Source->Height();
    // Each piece: the source columns and rows that fall on one side of the
    // origin, shifted by the bitmap's width and/or height.
    for (int Across = 0; Across < 2; ++Across)
        for (int Down = 0; Down < 2; ++Down) {
            // A piece wraps along an axis only when the offset on that axis is negative.
            if ((Across && X >= 0) || (Down && Y >= 0))
                continue;
            // Source columns left of Dest's origin (-X of them) wrap; the
            // others stay.
            const Int64 SX1 = Across ? 0 : std::max<Int64>(0, -Int64(X)),
                        SX2 = Across ? std::min<Int64>(SW, -Int64(X)) : SW;
            const Int64 SY1 = Down ? 0 : std::max<Int64>(0, -Int64(Y)),
                        SY2 = Down ? std::min<Int64>(SH, -Int64(Y)) : SH;
            if (SX1 >= SX2 || SY1 >= SY2)
                continue;
            const Int64 DX = X + SX1 + (Across ? DW : 0), DY = Y + SY1 + (Down ? DH : 0);
            const Int64 W = std::min(SX2 - SX1, DW - DX), H = std::min(SY2 - SY1, DH - DY);
            // A piece that would start off Dest, or would have no area, is skipped.
            if (W <= 0 || H <= 0 || DX < 0 || DY < 0)
                continue;
            Dest->Canvas()->CopyRect(Rect(Integer(DX), Integer(DY), Integer(DX + W), Integer(DY + H)), Source->Canvas(),
                Rect(Integer(SX1), Integer(SY1), Integer(SX1 + W), Integer(SY1 + H)));
        }
}

void DrawTextAt(TCanvas* Canvas, Integer X, Integer Y, TFontQuality Quality, const String& Text)
{
    // The clear brush keeps the text background unpainted, and it stays clear after the call.
    Canvas->Brush()->SetStyle(bsClear);
    const TFontQuality Old = Canvas->Font()->Quality();
    Canvas->Font()->SetQuality(Quality);
    Canvas->TextOut(X, Y, Text);
    // Only the font quality is restored.
    Canvas->Font()->SetQuality(Old);
}

void DrawTextInRect(TCanvas* Canvas, const TRect& R, const String& Text, TRect& OutRect, bool CalcOnly,
    TFontQuality Quality, TXEllipsis Ellipsis, bool RightToLeft, TAlignment Alignment, Integer Layout)
{
    Canvas->Brush()->SetStyle(bsClear);
    OutRect = R;
    Cardinal Format = DT_NOPREFIX | DT_EXPANDTABS | DT_EXTERNALLEADING;
    // Layout 0, 1 and 2 are single lines at the top, bottom and vertical centre; any other value
    // wraps words from the top.
    switch (Layout) {
    case 0: Format |= DT_SINGLELINE | DT_TOP; break;
    case 1: Format |= DT_SINGLELINE | DT_BOTTOM; break;
    case 2: Format |= DT_SINGLELINE | DT_VCENTER; break;
    default: Format |= DT_WORDBREAK | DT_TOP; break;
    }
    switch (Ellipsis) {
    case xepPathEllipsis: Format |= DT_PATH_ELLIPSIS; break;
    case xepEndEllipsis: Format |= DT_END_ELLIPSIS; break;
    case xepWordEllipsis: Format |= DT_WORD_ELLIPSIS; break;
    default: break;
    }
    TAlignment A = Alignment;
    // Right-to-left swaps left and right alignment; centred text stays centred.
    if (RightToLeft) {
        if (A == taLeftJustify)
            A = taRightJustify;
        else if (A == taRightJustify)
            A = taLeftJustify;
        Format |= DT_RTLREADING;
    }
    Format |= A == taRightJustify ? DT_RIGHT : A == taCenter ? DT_CENTER : DT_LEFT;
    if (CalcOnly) {
        // Measuring only writes the needed rectangle into OutRect, using the font's current
        // quality, not Quality.
        Canvas->DrawText(Text, OutRect, Format | DT_CALCRECT);
        return;
    }
    const TFontQuality Old = Canvas->Font()->Quality();
    if (Old != Quality)
        Canvas->Font()->SetQuality(Quality);
    Canvas->DrawText(Text, OutRect, Format);
    if (Old != Quality)
        Canvas->Font()->SetQuality(Old);
}

void DrawBevelFrame(TCanvas* Canvas, const TRect& R, TColor TopLeftColor, TColor BottomRightColor)
{
    // The pixels of two one-pixel polylines (each line without its last
    // point), as four fills: the left and top edges, then the right and
    // bottom ones. The brush is the caller's again afterwards; the pen is
    // left as those lines left it, which callers draw on with.
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetColor(BottomRightColor);
    TBrush* Brush = Canvas->Brush();
    const TColor Color = Brush->Color();
    const TBrushStyle Style = Brush->Style();
    Brush->SetStyle(bsSolid);
    Brush->SetColor(TopLeftColor);
    // For example, in R (0, 0, 10, 10) the top-left and bottom-left corner pixels get
    // TopLeftColor, and the top-right and bottom-right ones get BottomRightColor.
    Canvas->FillRect(Rect(R.Left, R.Top + 1, R.Left + 1, R.Bottom));
    Canvas->FillRect(Rect(R.Left, R.Top, R.Right - 1, R.Top + 1));
    Brush->SetColor(BottomRightColor);
    Canvas->FillRect(Rect(R.Right - 1, R.Top, R.Right, R.Bottom - 1));
    Canvas->FillRect(Rect(R.Left + 1, R.Bottom - 1, R.Right, R.Bottom));
    Brush->SetColor(Color);
    Brush->SetStyle(Style);
}

void DrawDividerLine(TCanvas* Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2, TColor LowerColor,
    TColor UpperColor)
{
    // The upper line is drawn first, and the lower line one pixel below it only when the colours
    // differ.
    Canvas->Pen()->SetColor(UpperColor);
    Canvas->MoveTo(X1, Y1);
    Canvas->LineTo(X2, Y2);
    if (LowerColor != UpperColor) {
        Canvas->Pen()->SetColor(LowerColor);
        Canvas->MoveTo(X1, Y1 + 1);
        Canvas->LineTo(X2, Y2 + 1);
    }
}

namespace {

void FillTriangle(TBitmap* Bitmap, TColor Color, TPoint A, TPoint B, TPoint C)
{
    if (!Bitmap)
        return;
    TCanvas* Canvas = Bitmap->Canvas();
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetColor(Color);
    Canvas->Brush()->SetColor(Color);
    // Pen and brush share the colour, so the outline matches the fill.
    const TPoint P[3] = { A, B, C };
    Canvas->Polygon(P);
}

TSize StripSize(TBitmap* B, TSize Strip)
{
    // The strip size is used only when both sides are above 0; otherwise the bitmap's size, or 0 x
    // 0 for a null bitmap, which FillTriangle ignores.
    if (Strip.cx > 0 && Strip.cy > 0)
        return Strip;
    return B ? TSize { B->Width(), B->Height() } : TSize {};
}

} // namespace

void FillHStripCornerBottomLeft(TBitmap* B, TColor Color, TSize Strip)
{
    const Integer H = StripSize(B, Strip).cy;
    // With H 10 the triangle is (0, 0), (0, 9), (9, 9): the lower-left half of a 10 x 10 square at
    // the strip's left end.
    FillTriangle(B, Color, { 0, 0 }, { 0, H - 1 }, { H - 1, H - 1 });
}

void FillHStripCornerBottomRight(TBitmap* B, TColor Color, TSize Strip)
{
    const TSize Z = StripSize(B, Strip);
    const Integer W = Z.cx, H = Z.cy;
    // With W 100 and H 10: (99, 0), (99, 10), (89, 10), a right-angled corner against the strip's
    // right edge.
    FillTriangle(B, Color, { W - 1, 0 }, { W - 1, H }, { W - H - 1, H });
}

void FillHStripCornerTopLeft(TBitmap* B, TColor Color, TSize Strip)
{
    const Integer H = StripSize(B, Strip).cy;
    FillTriangle(B, Color, { 0, 0 }, { H - 1, 0 }, { 0, H - 1 });
}

void FillHStripCornerTopRight(TBitmap* B, TColor Color, TSize Strip)
{
    const TSize Z = StripSize(B, Strip);
    const Integer W = Z.cx, H = Z.cy;
    FillTriangle(B, Color, { W - H, 0 }, { W, 0 }, { W, H });
}

void FillVStripCornerTopRight(TBitmap* B, TColor Color, TSize Strip)
{
    const Integer W = StripSize(B, Strip).cx;
    // With W 10: (1, 0), (9, 0), (9, 8).
    FillTriangle(B, Color, { 1, 0 }, { W - 1, 0 }, { W - 1, W - 2 });
}

void FillVStripCornerTopLeft(TBitmap* B, TColor Color, TSize Strip)
{
    const Integer W = StripSize(B, Strip).cx;
    FillTriangle(B, Color, { 0, 0 }, { W - 2, 0 }, { 0, W - 2 });
}

void FillVStripCornerBottomRight(TBitmap* B, TColor Color, TSize Strip)
{
    const TSize Z = StripSize(B, Strip);
    const Integer W = Z.cx, H = Z.cy;
    // With W 10 and H 100: (10, 90), (10, 100), (0, 100), a corner along the strip's bottom edge.
    FillTriangle(B, Color, { W, H - W }, { W, H }, { 0, H });
}

void FillVStripCornerBottomLeft(TBitmap* B, TColor Color, TSize Strip)
{
    const TSize Z = StripSize(B, Strip);
    const Integer W = Z.cx, H = Z.cy;
    FillTriangle(B, Color, { 0, H - W + 1 }, { W - 1, H }, { 0, H });
}
