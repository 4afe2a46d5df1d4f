#include "calendar_pages/XDesign.Pictures.h"
#include "calendar_pages/XDesign.Page.h"
#include "framework/core/XCore.Types.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "framework/graphics/XMedia.Pixels.h"
#include <cmath>
#include <numbers>
#include <vector>

X_REGISTER_CLASS(TXDImageItem)
X_REGISTER_CLASS(TXDBgItem)
X_REGISTER_CLASS(TXDLiveImageItem)
X_REGISTER_CLASS(TXDShapeItem)

X_PUBLISHED(TXDImageItem)
{
    using namespace XDesignProps;
    X_PROP(AutoSize, AutoSize, SetAutoSize).Default(false);
    X_PROP(ImageStyle, ImageStyle, SetImageStyle).Default(isFlat);
    Byte_(D, u"BlendContrast", 150).Default(0);
    Str(D, u"Copyright", 150);
}

X_PUBLISHED(TXDBgItem)
{ }

X_PUBLISHED(TXDLiveImageItem)
{
    X_PROP_READONLY(Hit, Hit);
}

X_PUBLISHED(TXDShapeItem)
{
    X_PROP(ShapeType, ShapeType, SetShapeType).Default(stRectangle);
}

// ---- TXDImageItem ----

void TXDImageItem::Init()
{
    inherited::Init();
    // Picture items stretch their picture to the box by default; the background item replaces this
    // with colour-only.
    FImagePosition = ipStretch;
}

void TXDImageItem::SetAutoSize(bool Value)
{
    // Turning the flag off only records it and the size stays. Turning it on copies the picture's
    // stored size, with negatives clamped to 0, and reports a geometry change.
    FAutoSize = Value;
    if (!Value)
        return;
    FInt[dipWidth] = std::max(FImage->Width(), 0);
    FInt[dipHeight] = std::max(FImage->Height(), 0);
    GeometryChanged(true);
}

void TXDImageItem::SetImageStyle(TXDImageStyle Value)
{
    if (FImageStyle == Value)
        return;
    FImageStyle = Value;
    LookChanged();
}

void TXDImageItem::SetByteProp(Integer Index, Byte Value)
{
    if (Index != 150)
        return inherited::SetByteProp(Index, Value);
    // An unchanged value returns before LookChanged, so setting the same contrast again triggers
    // no redraw.
    if (FBlendContrast == Value)
        return;
    FBlendContrast = Value;
    LookChanged();
}

Byte TXDImageItem::GetByteProp(Integer Index) const
{
    return Index == 150 ? FBlendContrast : inherited::GetByteProp(Index);
}

void TXDImageItem::SetStrProp(Integer Index, const String& Value)
{
    if (Index != 150)
        return inherited::SetStrProp(Index, Value);
    if (FCopyright == Value)
        return;
    FCopyright = Value;
    LookChanged();
}

String TXDImageItem::GetStrProp(Integer Index) const
{
    return Index == 150 ? FCopyright : inherited::GetStrProp(Index);
}

void TXDImageItem::Scale(Integer DPI, Integer ImageDPI)
{
    inherited::Scale(DPI, ImageDPI);
    // Example: a 700 by 420 picture at DPI 300 gets a base size of 1500 by 900 (700 * 300 / 140).
    // The product is taken in double so it cannot overflow Integer, and SaturateToInteger clamps
    // the result. DPI 0 keeps the size the base Scale gave.
    if (FAutoSize && DPI != 0) {
        // The stored picture size counts as 140 dots per inch.
        BaseWidth = SaturateToInteger(double(FImage->Width()) * DPI / 140);
        BaseHeight = SaturateToInteger(double(FImage->Height()) * DPI / 140);
        ResetSize();
    }
    // The shifted relief copy lands BlendDepth right and down of the picture, so the box grows by
    // BlendDepth both ways. BlendDepth is HiMetricToPixels of 7 at the DPI, clamped into a Word
    // first, and never below 1. A flat item with no fill colour (clNone) also paints its underlay
    // in the layer.
    if (FImageStyle != isFlat) {
        FUnderlayInLayer = true;
        BlendDepth = DPI == 0 ? 1 : std::max(HiMetricToPixels(Word(std::clamp(DPI, 0, 65535)), 7), 1);
        PixWidth = SaturateToInteger(Int64(PixWidth) + BlendDepth);
        PixHeight = SaturateToInteger(Int64(PixHeight) + BlendDepth);
    } else if (FBgColor == clNone)
        FUnderlayInLayer = true;
    // HiMetricToPixels of 25 at the DPI, or 12 when DPI is 0.
    CreditFontHeight = DPI == 0 ? 12 : HiMetricToPixels(Word(std::clamp(DPI, 0, 65535)), 25);
}

void TXDImageItem::PaintBackground(TBitmap* Bitmap, const TRect&, Cardinal Flags, TColor Key)
{
    const TRect R = Rect(0, 0, PixWidth, PixHeight);
    // In placeholder mode the crossed box goes under the shadow and border; PaintContent draws it
    // again on top.
    if (Flags & dpfPlaceholders)
        DrawCrossedBox(Bitmap->Canvas(), R);
    PaintShadow(Bitmap, R);
    PaintBorder(Bitmap, R, Flags, Key);
}

void TXDImageItem::PaintEmbossed(TBitmap* Bitmap, Cardinal Flags)
{
    // W and H are the picture area without the BlendDepth margin Scale added. An empty picture
    // paints nothing, and so does a box no larger than that margin.
    const Integer W = PixWidth - BlendDepth, H = PixHeight - BlendDepth;
    if (W <= 0 || H <= 0 || FImage->IsEmpty())
        return;
    // The relief of the part the layer holds: that part and BlendDepth
    // before it, where the shifted copy comes from.
    const TRect Held = Bitmap->Canvas()->BitmapRect();
    TRect Part;
    // Part is the picture area clipped to the held rectangle extended BlendDepth up and left.
    // Example: held (100,100)-(300,300), BlendDepth 3, picture 500 by 400 gives Part
    // (97,97)-(300,300); no overlap paints nothing.
    if (!RectIntersect(Rect(SaturateToInteger(Int64(Held.Left) - BlendDepth),
                           SaturateToInteger(Int64(Held.Top) - BlendDepth), Held.Right, Held.Bottom),
            Rect(0, 0, W, H), Part))
        return;
    TOwnedPtr<TBitmap> Grey = MakeOwned<TBitmap>();
    SizeWindow(Grey.get(), Flags & dpf24Bit ? pf24bit : pf32bit, Part);
    // Filled black, so pixels the picture does not reach add and subtract nothing.
    Grey->Fill(0);
    try {
        // A picture already W wide is drawn unscaled. Otherwise it is stretched to W by H with the
        // page's kernel, or with none when the item has no page.
        if (FImage->Width() == W)
            DrawImageObjectAt(Grey->Canvas(), 0, 0, FImage.get());
        else
            DrawImageObjectStretch(Grey->Canvas(), Rect(0, 0, W, H), FImage.get(), FPage ? FPage->Kernel() : nullptr);
    } catch (const Exception&) {
        return; // a picture that does not decode embosses nothing
    }
    // The argument is 255 minus (contrast + 50), capped: contrast 0 gives 205, contrast 150 gives
    // 55, and any contrast of 205 or more gives 0.
    DarkenGreyBitmap(Grey.get(), Byte(255 - std::min(50 + FBlendContrast, 255)));
    const TPoint P = LayerPixel(Bitmap, Part.Left, Part.Top);
    const TPoint Q = LayerPixel(Bitmap, SaturateToInteger(Int64(Part.Left) + BlendDepth),
        SaturateToInteger(Int64(Part.Top) + BlendDepth));
    // Lowered subtracts the grey at Part's own corner and adds it BlendDepth down and right.
    // Raised swaps the two offsets, so the dark and light edges trade sides.
    if (FImageStyle == isBlendLowered) {
        SubtractBitmapSaturated(Bitmap, Grey.get(), P.X, P.Y);
        AddBitmapSaturated(Bitmap, Grey.get(), Q.X, Q.Y);
    } else {
        SubtractBitmapSaturated(Bitmap, Grey.get(), Q.X, Q.Y);
        AddBitmapSaturated(Bitmap, Grey.get(), P.X, P.Y);
    }
}

void TXDImageItem::PaintCredit(TBitmap* Bitmap)
{
    // The band is two font heights tall at the bottom of the picture inside the border. Example:
    // border 2, base height 900 and h 25 give a band from y 852 to 902, with text starting at 864.
    // The negative height sets the character height without internal leading.
    const Integer B = PixBorderWidth, h = CreditFontHeight;
    const Integer c = B + BaseHeight - 2 * h;
    TCanvas* C = Bitmap->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(0);
    C->FillRect(Rect(B, c, B + BaseWidth, c + 2 * h));
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetName(u"Arial");
    C->Font()->SetHeight(-h);
    C->Font()->SetColor(0xFFFFFF);
    TRect Out;
    DrawTextInRect(C, Rect(B, c + h / 2, B + BaseWidth, c + 2 * h), FCopyright, Out, false, fqAntialiased, xepNone,
        false, taCenter, 0);
}

void TXDImageItem::PaintContent(TBitmap* Bitmap, const TRect&, Cardinal Flags, TColor Key)
{
    const TRect R = Rect(0, 0, PixWidth, PixHeight);
    // Placeholders draw only the crossed box: no picture, blend border or credit.
    if (Flags & dpfPlaceholders) {
        DrawCrossedBox(Bitmap->Canvas(), R);
        return;
    }
    if (FImageStyle == isFlat)
        PaintFillAndPicture(Bitmap, R, Flags, Key);
    else
        PaintEmbossed(Bitmap, Flags);
    // PaintBackground already drew the border under the content; the two blend styles are painted
    // a second time over the picture.
    if (FBorderStyle == bsBlendLowered || FBorderStyle == bsBlendRaised)
        PaintBorder(Bitmap, R, Flags, Key);
    if (!FCopyright.empty())
        PaintCredit(Bitmap);
}

void TXDImageItem::CopyFrom(TXDesignItem* Source)
{
    // Image fields are copied only from another image item, and the base copy runs after them. An
    // auto-sized item then resizes to its picture; otherwise Changed reports the copy.
    if (auto* Other = DynamicCast<TXDImageItem>(Source)) {
        FImageStyle = Other->FImageStyle;
        FBlendContrast = Other->FBlendContrast;
        FCopyright = Other->FCopyright;
    }
    inherited::CopyFrom(Source);
    if (FAutoSize)
        SetAutoSize(true);
    else
        Changed();
}

// ---- TXDBgItem ----

void TXDBgItem::Init()
{
    inherited::Init();
    // A background covers the whole page and shows only its colour until a picture position is
    // set.
    FFullPage = true;
    FImagePosition = ipColorOnly;
}

void TXDBgItem::Scale(Integer DPI, Integer ImageDPI)
{
    inherited::Scale(DPI, ImageDPI);
    // Whatever its base size, the background takes the page's pixel size; without a page it keeps
    // the size the base Scale gave.
    if (FPage) {
        PixWidth = FPage->PixPageWidth;
        PixHeight = FPage->PixPageHeight;
    }
}

TRect TXDBgItem::GetBoundsRect() const
{
    // With FullPage off, the bounds are the item's own size less the page's pixel margins; Scale
    // makes that size the page's.
    if (FFullPage || !FPage)
        return Rect(0, 0, PixWidth, PixHeight);
    return Rect(FPage->PixLeftMargin, FPage->PixTopMargin, PixWidth - FPage->PixRightMargin,
        PixHeight - FPage->PixBottomMargin);
}

void TXDBgItem::Paint(TBitmap* Target, const TRect& PageRect, Cardinal Flags)
{
    PaintContent(Target, PageRect, Flags, KeyColor());
}

bool TXDBgItem::HidesPage(const TRect& PageRect)
{
    // Partial alpha or an icon picture can leave page pixels showing, so either answers false at
    // once.
    if (FAlpha != 255 || FImage->IsIcon())
        return false;
    const TRect Body = PictureBody(GetBoundsRect());
    return Body.Left <= PageRect.Left && Body.Top <= PageRect.Top && Body.Right >= PageRect.Right &&
        Body.Bottom >= PageRect.Bottom && PictureCoversBody(Body);
}

void TXDBgItem::PaintContent(TBitmap* Bitmap, const TRect&, Cardinal Flags, TColor Key)
{
    const TRect R = GetBoundsRect();
    const Integer B = PixBorderWidth;
    // P is the rectangle the alpha blends are limited to. For a full page it is the base size
    // inside the border; otherwise it is the bounds inside the border and shadow.
    const TRect P = FFullPage ? Rect(B, B, B + BaseWidth, B + BaseHeight)
                              : Rect(R.Left + B, R.Top + B, R.Right - B - PixShadowDX, R.Bottom - B - PixShadowDY);
    PaintShadow(Bitmap, R);
    PaintBorder(Bitmap, R, Flags, Key);
    // When a picture is shown with partial alpha and a non-white colour, the whole bitmap is first
    // blended toward white by 255 minus alpha, for example 55 at alpha 200.
    if (FImagePosition != ipColorOnly && FAlpha != 255 && FBgColor != 0xFFFFFF)
        BlendColorBitmap(Bitmap, 0xFFFFFF, Byte(255 - FAlpha));
    if (!(Flags & dpfPlaceholders))
        PaintFillAndPicture(Bitmap, R, Flags, Key);
    if (FAlpha == 255)
        return;
    // A colour-only background blends the whole bitmap toward white. Otherwise, outside
    // placeholder mode, P is blended toward the fill colour and, if that is not white, toward
    // white too, each by 255 minus alpha.
    if (FImagePosition == ipColorOnly)
        BlendColorBitmap(Bitmap, 0xFFFFFF, Byte(255 - FAlpha));
    else if (!(Flags & dpfPlaceholders)) {
        BlendColorRect(Bitmap, FBgColor, P, Byte(255 - FAlpha));
        if (FBgColor != 0xFFFFFF)
            BlendColorRect(Bitmap, 0xFFFFFF, P, Byte(255 - FAlpha));
    }
}

// ---- TXDLiveImageItem ----

void TXDLiveImageItem::Init()
{
    inherited::Init();
    // The collection owns the hit item; FHit points into it and stays valid while FHitHolder
    // lives.
    FHitHolder.reset(New<TXHitCollection>(static_cast<TPersistent*>(this), TXHitItem::StaticClass()));
    FHit = FHitHolder->Add();
}

void TXDLiveImageItem::CollectHitAreas(TXAreaCollection* Areas)
{
    inherited::CollectHitAreas(Areas);
    // A hit of xhtNone adds no area; otherwise the new area copies the hit settings and covers the
    // item's bounds.
    if (FHit->Hit() == xhtNone)
        return;
    auto* Area = static_cast<TXHitAreaItem*>(Areas->Add());
    Area->Assign(FHit);
    Area->SetRect(GetBoundsRect());
}

void TXDLiveImageItem::CopyFrom(TXDesignItem* Source)
{
    // Hit settings are copied only from another live image item.
    if (auto* Other = DynamicCast<TXDLiveImageItem>(Source))
        FHit->Assign(Other->FHit);
    inherited::CopyFrom(Source);
}

// ---- TXDShapeItem ----

void TXDShapeItem::SetShapeType(TXDShapeType Value)
{
    if (FShapeType == Value)
        return;
    FShapeType = Value;
    LookChanged();
}

void TXDShapeItem::CopyFrom(TXDesignItem* Source)
{
    if (auto* Other = DynamicCast<TXDShapeItem>(Source))
        FShapeType = Other->FShapeType;
    inherited::CopyFrom(Source);
}

namespace {

// The outline of a shape in (X1, Y1)-(X2, Y2); rounded corners and the
// ellipse as polygons fine enough for their size.
std::vector<TPoint> ShapeOutline(TXDShapeType Type, Integer X1, Integer Y1, Integer X2, Integer Y2, Integer Corner)
{
    // Each Arc adds Steps + 1 points over a quarter turn from From. Steps is the larger radius
    // clamped to 2..64: a radius of 10 gives 11 points, a radius of 100 gives 65.
    std::vector<TPoint> P;
    const double W = X2 - X1, H = Y2 - Y1;
    auto Arc = [&](double CX, double CY, double RX, double RY, double From) {
        const Integer Steps = std::clamp(Integer(std::max(RX, RY)), 2, 64);
        for (Integer I = 0; I <= Steps; ++I) {
            const double A = From + std::numbers::pi / 2 * I / Steps;
            P.push_back({ Integer(std::lround(CX + RX * std::cos(A))), Integer(std::lround(CY + RY * std::sin(A))) });
        }
    };
    if (Type == stEllipse) {
        for (Integer Q = 0; Q < 4; ++Q)
            Arc(X1 + W / 2, Y1 + H / 2, W / 2, H / 2, std::numbers::pi / 2 * Q);
    } else if (Type == stRoundRect && Corner > 0) {
        // The corner size is the corner ellipse's width and height, as a
        // round rectangle's is: its radius is half that.
        const double R = Corner / 2.0;
        // With y growing downward, the arcs run clockwise from the bottom-right corner. The
        // straight sides join each arc's end to the next arc's start, and the polygon closes from
        // top-right back to the first point. Example: Corner 20 gives R 10 and 11 points per
        // corner.
        Arc(X2 - R, Y2 - R, R, R, 0);
        Arc(X1 + R, Y2 - R, R, R, std::numbers::pi / 2);
        Arc(X1 + R, Y1 + R, R, R, std::numbers::pi);
        Arc(X2 - R, Y1 + R, R, R, std::numbers::pi * 1.5);
    } else
        P = { { X1, Y1 }, { X2, Y1 }, { X2, Y2 }, { X1, Y2 } };
    return P;
}

}

void TXDShapeItem::PaintContent(TBitmap* Bitmap, const TRect&, Cardinal, TColor)
{
    TCanvas* C = Bitmap->Canvas();
    const bool HasPen = PixBorderWidth > 0;
    C->Pen()->SetStyle(HasPen ? psSolid : psClear);
    C->Pen()->SetWidth(PixBorderWidth);
    // The outline is inset by half the pen width so the pen stays inside the box. Example: box 100
    // by 60, border 4, shadow 3 by 3 gives a 2, g 94, h 54, and a round corner size of 13.
    const Integer a = PixBorderWidth / 2;
    const Integer g = PixWidth - PixBorderWidth - PixShadowDX + (HasPen ? 1 : 0);
    const Integer h = PixHeight - PixBorderWidth - PixShadowDY + (HasPen ? 1 : 0);
    const Integer o = FShapeType == stRoundRect ? std::min(g, h) / 4 : 0;
    // A box no larger than its border and shadow draws nothing.
    if (g <= 0 || h <= 0)
        return;
    C->Brush()->SetStyle(FBgColor == clNone ? bsClear : bsSolid);
    // The shadow is the same outline shifted by the shadow offset, with pen and brush in the
    // shadow colour, and drawn first so the shape covers all but its offset edge. With no fill
    // colour the brush stays clear here too, so only the shadow's outline shows.
    if (PixShadowDX > 0 || PixShadowDY > 0) {
        C->Pen()->SetColor(SafeColor(FShadowColor));
        C->Brush()->SetColor(SafeColor(FShadowColor));
        const auto P =
            ShapeOutline(FShapeType, a + PixShadowDX, a + PixShadowDY, a + g + PixShadowDX, a + h + PixShadowDY, o);
        C->Polygon(P);
    }
    C->Pen()->SetColor(SafeColor(FBorderColor));
    C->Brush()->SetColor(SafeColor(FBgColor));
    C->Polygon(ShapeOutline(FShapeType, a, a, a + g, a + h, o));
}
