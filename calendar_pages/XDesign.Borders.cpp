/*
 * Design items for a calendar page: a group that gathers every page item carrying its group ID, a
 * hidden spacer, a shadowed item, and a bordered item that also works with the shadow's offsets.
 * The published properties map names to numbered int and colour slots, and the SetIntProp and
 * SetColorProp overrides handle their own numbers and pass the rest to the base. Scale turns
 * stored sizes into pixel fields, and ResetSize builds the pixel size from them by adding the
 * shadow offsets and twice the border width. The border item keeps a decoded picture between
 * paints, keyed on the image bytes, and drops it after a render that does not keep layers.
 */
#include "calendar_pages/XDesign.Borders.h"
#include "calendar_pages/XDesign.Page.h"
#include "framework/core/XCore.Types.h"
#include "platform/gdi/JpegImage.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "framework/graphics/XMedia.Pixels.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

X_REGISTER_CLASS(TXDGroupItem)
X_REGISTER_CLASS(TXDSpaceItem)
X_REGISTER_CLASS(TXDShadowItem)
X_REGISTER_CLASS(TXDBorderItem)

X_PUBLISHED(TXDGroupItem)
{
    X_PROP(GID, GID, SetGID).Default(0);
}

X_PUBLISHED(TXDSpaceItem)
{ }

X_PUBLISHED(TXDShadowItem)
{
    using namespace XDesignProps;
    X_PROP(ShadowStyle, ShadowStyle, SetShadowStyle).Default(ssFlat);
    // Colour and int slots are numbered separately: colour 50 is ShadowColor while int 50 is
    // ShadowDX, and each override matches only numbers of its own kind.
    Color(D, u"ShadowColor", 50).Default(0);
    X_PROP_READONLY(ShadowGradient, ShadowGradient);
    Int(D, u"ShadowDX", 50).Default(0);
    Int(D, u"ShadowDY", 51).Default(0);
}

X_PUBLISHED(TXDBorderItem)
{
    using namespace XDesignProps;
    X_PROP(BorderStyle, BorderStyle, SetBorderStyle).Default(bsFlat);
    // Border slots start at 100, away from the shadow's 50 and 51, so the border item's overrides
    // pass 50 and 51 down to the shadow's.
    Color(D, u"BgColor", 100).Default(0);
    X_PROP_READONLY(BgGradient, BgGradient);
    X_PROP(ImagePosition, ImagePosition, SetImagePosition).Default(ipColorOnly);
    X_PROP_READONLY(Image, Image);
    Color(D, u"BorderColor", 101).Default(0);
    X_PROP_READONLY(BorderGradient, BorderGradient);
    Int(D, u"BorderWidth", 100).Default(0);
}

// ---- TXDGroupItem ----

void TXDGroupItem::Init()
{
    inherited::Init();
    // Members are added only by RebuildMembers, and BeforeDestruction unlinks them from this list.
    FMembers = MakeOwned<TXDesignList>(false);
}

void TXDGroupItem::BeforeDestruction()
{
    // Before the group goes, each member loses its back-pointer and its stored group ID, so
    // members left on the page point at no group and carry ID 0.
    for (Integer I = 0; I < FMembers->Count(); ++I) {
        TXDesignItem* Member = FMembers->Items(I);
        Member->SetGroup(nullptr);
        Member->SetIntProp(dipGroupID, 0);
    }
    FMembers->Clear();
    inherited::BeforeDestruction();
}

void TXDGroupItem::RebuildMembers()
{
    // Clearing first makes a rebuild replace the old membership; with no page the group ends up
    // empty.
    FMembers->Clear();
    if (!FPage)
        return;
    TXDesignList* All = FPage->AllItems();
    for (Integer I = 0; I < All->Count(); ++I)
        if (TXDesignItem* Item = All->Items(I); Item->GroupID() == FGID && Item != this) {
            FMembers->AddUnique(Item);
            Item->SetGroup(this);
        }
}

void TXDGroupItem::CopyFrom(TXDesignItem* Source)
{
    // Only a group source passes on its GID; any other source still goes to the base copy.
    if (auto* Other = DynamicCast<TXDGroupItem>(Source))
        FGID = Other->FGID;
    inherited::CopyFrom(Source);
}

// ---- TXDSpaceItem ----

void TXDSpaceItem::Init()
{
    inherited::Init();
    FVisible = false;
}

// ---- TXDShadowItem ----

void TXDShadowItem::Init()
{
    inherited::Init();
    FShadowGradient.reset(New<TXGradientObject>());
}

void TXDShadowItem::SetShadowStyle(TXDShadowStyle Value)
{
    if (FShadowStyle == Value)
        return;
    FShadowStyle = Value;
    // The style changes geometry because ResetSize widens blurred offsets.
    GeometryChanged(true);
}

void TXDShadowItem::SetIntProp(Integer Index, Integer Value)
{
    // Int slots 50 and 51 are the offsets, and any other index goes to the base. Offsets change
    // the item's size, so they call GeometryChanged rather than LookChanged.
    Integer* Field = Index == 50 ? &FShadowDX : Index == 51 ? &FShadowDY : nullptr;
    if (!Field)
        return inherited::SetIntProp(Index, Value);
    if (*Field == Value)
        return;
    *Field = Value;
    GeometryChanged(true);
}

Integer TXDShadowItem::GetIntProp(Integer Index) const
{
    return Index == 50 ? FShadowDX : Index == 51 ? FShadowDY : inherited::GetIntProp(Index);
}

void TXDShadowItem::SetColorProp(Integer Index, TColor Value)
{
    if (Index != 50)
        return inherited::SetColorProp(Index, Value);
    if (FShadowColor == Value)
        return;
    FShadowColor = Value;
    LookChanged();
}

TColor TXDShadowItem::GetColorProp(Integer Index) const
{
    return Index == 50 ? FShadowColor : inherited::GetColorProp(Index);
}

void TXDShadowItem::SetOuterWidth(Integer Value)
{
    // This reverses GetOuterWidth: it takes off |DX| and the frame on both sides and never goes
    // below 0. Example: outer 1000 with DX -50 and FrameExtent 10 gives a width of 930; outer 40
    // gives 0.
    SetIntProp(dipWidth, std::max<Int64>(Int64(Value) - std::abs(Int64(FShadowDX)) - 2 * Int64(FrameExtent()), 0));
}

Integer TXDShadowItem::GetOuterWidth() const
{
    // The sum is worked in 64 bits and then saturated, so a huge width plus offset cannot wrap.
    return SaturateToInteger(Int64(Width()) + std::abs(Int64(FShadowDX)) + 2 * Int64(FrameExtent()));
}

void TXDShadowItem::SetOuterHeight(Integer Value)
{
    SetIntProp(dipHeight, std::max<Int64>(Int64(Value) - std::abs(Int64(FShadowDY)) - 2 * Int64(FrameExtent()), 0));
}

Integer TXDShadowItem::GetOuterHeight() const
{
    return SaturateToInteger(Int64(Height()) + std::abs(Int64(FShadowDY)) + 2 * Int64(FrameExtent()));
}

Integer AtLeastOnePixel(Integer DPI, Integer Value)
{
    // DPI is clamped into a Word's range before conversion. A nonzero value that rounds to 0
    // pixels becomes 1, so a thin offset or border still shows; zero stays zero.
    const Integer P = HiMetricToPixels(Word(std::clamp(DPI, 0, 65535)), Value);
    return P == 0 && Value != 0 ? 1 : P;
}

namespace {

Integer AwayFromZero(Integer Value, Integer By)
{
    // Positive values grow upward, and zero or negative ones grow downward: 5 with By 4 gives 9,
    // and -5 gives -9. The result saturates instead of wrapping.
    return SaturateToInteger(Value > 0 ? Int64(Value) + By : Int64(Value) - By);
}

}

void TXDShadowItem::ScaleShadowOffsets(Integer DPI)
{
    PixShadowDX = AtLeastOnePixel(DPI, FShadowDX);
    PixShadowDY = AtLeastOnePixel(DPI, FShadowDY);
}

void TXDShadowItem::Scale(Integer DPI, Integer ImageDPI)
{
    ScaleShadowOffsets(DPI);
    // This marks that the fresh pixel offsets may be widened once by ResetSize.
    FBlurPending = true;
    inherited::Scale(DPI, ImageDPI);
}

void TXDShadowItem::ResetSize()
{
    // For a blurred shadow with both offsets nonzero, each pixel offset moves 4 further from zero
    // to make room for the blur: 3 becomes 7, and -2 becomes -6.
    if (FBlurPending && FShadowStyle == ssBlur && PixShadowDX != 0 && PixShadowDY != 0) {
        PixShadowDX = AwayFromZero(PixShadowDX, 4);
        PixShadowDY = AwayFromZero(PixShadowDY, 4);
    }
    // The flag is cleared every time, so a second ResetSize without a new Scale does not widen
    // again.
    FBlurPending = false;
    // The offset's size is added whatever its sign.
    PixWidth = SaturateToInteger(Int64(BaseWidth) + std::abs(Int64(PixShadowDX)));
    PixHeight = SaturateToInteger(Int64(BaseHeight) + std::abs(Int64(PixShadowDY)));
}

void TXDShadowItem::CopyFrom(TXDesignItem* Source)
{
    if (auto* Other = DynamicCast<TXDShadowItem>(Source)) {
        FShadowStyle = Other->FShadowStyle;
        FShadowColor = Other->FShadowColor;
        FShadowDX = Other->FShadowDX;
        FShadowDY = Other->FShadowDY;
        // The gradient's contents are copied into this item's own object rather than shared.
        FShadowGradient->Assign(Other->FShadowGradient.get());
        PixShadowDX = Other->PixShadowDX;
        PixShadowDY = Other->PixShadowDY;
    }
    inherited::CopyFrom(Source);
}

// ---- TXDBorderItem ----

void TXDBorderItem::Init()
{
    inherited::Init();
    FBgGradient.reset(New<TXGradientObject>());
    FImage.reset(New<TXImageObject>());
    FBorderGradient.reset(New<TXGradientObject>());
}

void TXDBorderItem::SetBorderStyle(TXDBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    LookChanged();
}

void TXDBorderItem::SetImagePosition(TXImagePosition Value)
{
    if (FImagePosition == Value)
        return;
    FImagePosition = Value;
    LookChanged();
}

void TXDBorderItem::SetBgGradient(TXGradientObject* Value)
{
    // The values are copied into this item's own gradient, and only the look changes.
    FBgGradient->Assign(Value);
    LookChanged();
}

void TXDBorderItem::SetBorderGradient(TXGradientObject* Value)
{
    FBorderGradient->Assign(Value);
    LookChanged();
}

void TXDBorderItem::SetImage(TXImageObject* Value)
{
    FImage->Assign(Value);
    // A new image can change the picture's size, so this calls GeometryChanged rather than
    // LookChanged.
    GeometryChanged(true);
}

void TXDBorderItem::SetIntProp(Integer Index, Integer Value)
{
    if (Index != 100)
        return inherited::SetIntProp(Index, Value);
    if (FBorderWidth == Value)
        return;
    FBorderWidth = Value;
    GeometryChanged(true);
}

Integer TXDBorderItem::GetIntProp(Integer Index) const
{
    return Index == 100 ? FBorderWidth : inherited::GetIntProp(Index);
}

void TXDBorderItem::SetColorProp(Integer Index, TColor Value)
{
    TColor* Field = Index == 100 ? &FBgColor : Index == 101 ? &FBorderColor : nullptr;
    if (!Field)
        return inherited::SetColorProp(Index, Value);
    if (*Field == Value)
        return;
    *Field = Value;
    LookChanged();
}

TColor TXDBorderItem::GetColorProp(Integer Index) const
{
    return Index == 100 ? FBgColor : Index == 101 ? FBorderColor : inherited::GetColorProp(Index);
}

void TXDBorderItem::Scale(Integer DPI, Integer ImageDPI)
{
    // The fill counts as see-through when there is no background colour or the image is
    // transparent.
    FUnderlayInLayer = FBgColor == clNone || FImage->IsTransparent();
    // A positive width gets at least one pixel; zero or negative widths convert plainly.
    PixBorderWidth = FBorderWidth > 0 ? AtLeastOnePixel(DPI, FBorderWidth)
                                      : HiMetricToPixels(Word(std::clamp(DPI, 0, 65535)), FBorderWidth);
    // The image size follows the DPI ratio: 300 pixels at ImageDPI 300 drawn at DPI 96 gives 96.
    // With ImageDPI 0 the image keeps its own pixel size and no division is done.
    if (ImageDPI != 0) {
        PixImageWidth = SaturateToInteger(double(FImage->Width()) * DPI / ImageDPI);
        PixImageHeight = SaturateToInteger(double(FImage->Height()) * DPI / ImageDPI);
    } else {
        PixImageWidth = FImage->Width();
        PixImageHeight = FImage->Height();
    }
    inherited::Scale(DPI, ImageDPI);
}

void TXDBorderItem::ResetSize()
{
    inherited::ResetSize();
    // The border wraps the shadowed size on both sides: a 100 by 50 result with border 3 becomes
    // 106 by 56.
    PixWidth = SaturateToInteger(Int64(PixWidth) + 2 * Int64(PixBorderWidth));
    PixHeight = SaturateToInteger(Int64(PixHeight) + 2 * Int64(PixBorderWidth));
}

void TXDBorderItem::Rescale(double XFactor, double YFactor)
{
    // A zero factor leaves these fields untouched, but it is still passed to the base.
    if (XFactor != 0 && YFactor != 0) {
        // The border width and both shadow offsets are scaled by XFactor, and FDirty marks the
        // change.
        FBorderWidth = SaturateToInteger(FBorderWidth * XFactor);
        FShadowDX = SaturateToInteger(FShadowDX * XFactor);
        FShadowDY = SaturateToInteger(FShadowDY * XFactor);
        FDirty = true;
    }
    inherited::Rescale(XFactor, YFactor);
}

void TXDBorderItem::CopyFrom(TXDesignItem* Source)
{
    if (auto* Other = DynamicCast<TXDBorderItem>(Source)) {
        FBgColor = Other->FBgColor;
        FBorderColor = Other->FBorderColor;
        FImagePosition = Other->FImagePosition;
        FBorderStyle = Other->FBorderStyle;
        FBorderWidth = Other->FBorderWidth;
        FBgGradient->Assign(Other->FBgGradient.get());
        FBorderGradient->Assign(Other->FBorderGradient.get());
        FImage->Assign(Other->FImage.get());
        PixBorderWidth = Other->PixBorderWidth;
        PixImageWidth = Other->PixImageWidth;
        PixImageHeight = Other->PixImageHeight;
    }
    inherited::CopyFrom(Source);
}

TRect TXDBorderItem::PictureBody(const TRect& R) const
{
    // Blend borders are drawn half-transparent over the picture, so the picture runs under them;
    // other styles inset it by the border width.
    const Integer I = FBorderStyle == bsBlendLowered || FBorderStyle == bsBlendRaised ? 0 : PixBorderWidth;
    // The shadow offsets come off the right and bottom. Example: R 0,0,200,100 with border 3 and
    // offsets 5,5 gives 3,3,192,92.
    return Rect(R.Left + I, R.Top + I, R.Right - I - PixShadowDX, R.Bottom - I - PixShadowDY);
}

void TXDBorderItem::DropKeptPicture()
{
    FKeptPicture.reset();
    FKeptCorner.reset();
    FKeptBytes.clear();
    FKeptMade = false;
}

TGraphic* TXDBorderItem::PictureFor(const TRect& Body, bool Keep)
{
    // These positions or an empty image get no picture, and any kept picture is released.
    if (FImagePosition == ipDefault || FImagePosition == ipColorOnly || FImage->IsEmpty()) {
        DropKeptPicture();
        return nullptr;
    }
    // The bytes are compared, not trusted to be unchanged: the image
    // object's stream is written by whoever holds it.
    TMemoryStream* Data = FImage->DataStream();
    const Byte* Bytes = static_cast<const Byte*>(Data->Memory());
    // A negative stream size is treated as empty.
    const size_t Size = size_t(std::max<Int64>(Data->Size(), 0));
    // The cache is reused only when it has been made, the data class matches and the bytes are
    // identical; memcmp is skipped for zero bytes.
    const bool Same = FKeptMade && FKeptClass == FImage->DataClass() && FKeptBytes.size() == Size &&
        (Size == 0 || std::memcmp(FKeptBytes.data(), Bytes, Size) == 0);
    if (!Same) {
        FKeptPicture.reset();
        FKeptCorner.reset();
        // The new bytes are kept before decoding, so a picture that fails to decode is not tried
        // again until its bytes change.
        FKeptBytes.assign(Bytes, Bytes + Size);
        FKeptClass = FImage->DataClass();
        FKeptMade = true;
        try {
            FKeptPicture.reset(FImage->ToGraphic());
        } catch (const Exception&) {
            // A picture that does not decode leaves the fill alone.
            FKeptPicture.reset();
        }
        // Made, a picture has its full size.
        FKeptWidth = FKeptPicture ? FKeptPicture->Width() : 0;
        FKeptHeight = FKeptPicture ? FKeptPicture->Height() : 0;
        // A non-JPEG picture counts as decoded here; a JPEG is counted below, when its pixels are
        // decoded.
        if (FKeptPicture && !DynamicCast<TJPEGImage>(FKeptPicture.get()))
            ++FPictureDecodes;
    }
    TGraphic* Picture = FKeptPicture.get();
    auto* Jpeg = DynamicCast<TJPEGImage>(Picture);
    if (!Jpeg)
        return Picture;
    // A photo larger than its place is decoded at the smallest DCT scale
    // that still covers it where it is resampled down anyway: a camera's
    // photo costs a fraction of its full decode, and one beyond the
    // picture cap at full size still shows.
    if (FImagePosition != ipTile) {
        // The scale is chosen against the body, since every position other than tile resamples the
        // picture to its place.
        Jpeg->SetScale(CoveringJpegScale(FKeptWidth, FKeptHeight, Body.Width(), Body.Height()));
    } else if (PixImageWidth != FKeptWidth || PixImageHeight != FKeptHeight) {
        // Each tile is the whole photo at its layout size.
        Jpeg->SetScale(CoveringJpegScale(FKeptWidth, FKeptHeight, PixImageWidth, PixImageHeight));
    } else {
        // Tiled at its own size: of a photo larger than its place only the
        // top-left part ever shows, and only that part is decoded.
        Jpeg->SetScale(jsFullSize);
        // This is the part that fits the body; a corner is decoded only when the photo overflows
        // it.
        const Integer W = std::min(FKeptWidth, Body.Width()), H = std::min(FKeptHeight, Body.Height());
        if (W < FKeptWidth || H < FKeptHeight) {
            // The kept corner is decoded again only when the part's size changes.
            if (!FKeptCorner || FKeptCorner->Width() != W || FKeptCorner->Height() != H) {
                FKeptCorner = DecodeJpegTopLeft(Jpeg, W, H);
                ++FPictureDecodes;
            }
            return FKeptCorner.get();
        }
    }
    // Kept, the pixels are decoded whole once; otherwise a resampled photo
    // is read row by row as it is drawn, and never held.
    if (!Jpeg->Decoded()) {
        // Each decode is counted once. With Keep false the pixels are left to the draw.
        ++FPictureDecodes;
        if (Keep)
            Jpeg->Bitmap();
    }
    return Picture;
}

bool TXDBorderItem::PictureCoversBody(const TRect& Body)
{
    // An empty body is never covered.
    if (Body.Right <= Body.Left || Body.Bottom <= Body.Top)
        return false;
    // A JPEG has no transparent pixels; centred it is scaled to cover its
    // place, stretched it fills it.
    switch (FImagePosition) {
    // Only these positions fill the whole body with the picture; the others may leave the fill
    // showing.
    case ipCustom:
    case ipCenter:
    case ipStretch: break;
    default: return false;
    }
    try {
        // Keep is true here, so the JPEG is decoded and held for the paint that follows. A
        // non-JPEG picture gives false.
        auto* Jpeg = DynamicCast<TJPEGImage>(PictureFor(Body, true));
        return Jpeg && Jpeg->Decoded() && Jpeg->Width() > 0 && Jpeg->Height() > 0;
    } catch (const Exception&) {
        // Its paint meets the fault again and fills its place.
        return false;
    }
}

void TXDBorderItem::PaintFillAndPicture(TBitmap* Bitmap, const TRect& R, Cardinal, TColor Key)
{
    TCanvas* C = Bitmap->Canvas();
    // With no background colour the brush is clear, so FillRect leaves the pixels as they are.
    C->Brush()->SetStyle(FBgColor == clNone ? bsClear : bsSolid);
    // When the item has a transparent colour, the fill uses the key colour instead.
    C->Brush()->SetColor(FTransparentColor == clNone ? SafeColor(FBgColor) : Key);
    const TRect Body = PictureBody(R);
    // A body that the border and shadow leave empty gets neither fill nor picture.
    if (Body.Right <= Body.Left || Body.Bottom <= Body.Top)
        return;
    const TXFilterKernel* Kernel = FPage ? FPage->Kernel() : nullptr;
    // A print render keeps nothing of its pictures once drawn.
    const bool Keep = !FPage || FPage->CacheLayers;
    // This drops the kept picture on leaving the function, whether by return or throw, when the
    // render does not keep layers.
    struct TDrop {
        TXDBorderItem* Item;
        bool Keep;
        ~TDrop()
        {
            if (!Keep)
                Item->DropKeptPicture();
        }
    } Drop { this, Keep };
    TGraphic* Picture = nullptr;
    try {
        Picture = PictureFor(Body, Keep);
    } catch (const Exception&) {
        // The place shows its fill, as when the draw itself failed.
        if (FBgColor != clNone)
            C->FillRect(Body);
        // The body is filled before rethrowing, so the caller sees the error with the fill already
        // in place.
        throw;
    }
    if (!Picture) {
        if (FBgColor != clNone)
            C->FillRect(Body);
        return;
    }
    switch (FImagePosition) {
    case ipCustom:
    case ipCenter: DrawGraphicCenter(C, Body, Picture, Kernel); break;
    case ipBestFit: DrawGraphicBestFit(C, Body, Picture, Kernel); break;
    case ipStretch:
        // Icons are stretched through the image object rather than the decoded graphic.
        if (FImage->IsIcon())
            DrawImageObjectStretch(C, Body, FImage.get(), Kernel);
        else
            StretchDrawResampled(C, Body, Picture, Kernel);
        break;
    case ipFitWidth: DrawGraphicFitWidth(C, Body, Picture, Kernel); break;
    case ipFitHeight: DrawGraphicFitHeight(C, Body, Picture, Kernel); break;
    case ipTile:
        // At its own size the picture tiles as it is. At another layout size each tile is drawn at
        // the layout size, and a zero layout size draws nothing.
        if (PixImageWidth == FImage->Width() && PixImageHeight == FImage->Height())
            DrawGraphicTile(C, Body, Picture);
        else if (PixImageWidth > 0 && PixImageHeight > 0)
            DrawGraphicTileSized(C, Body, Picture, PixImageHeight, PixImageWidth);
        break;
    case ipDownScaledBestFit: DrawGraphicDownScaledBestFit(C, Body, Picture, Kernel); break;
    case ipDownScaledCenter: DrawGraphicDownScaledCenter(C, Body, Picture, Kernel); break;
    default: break;
    }
}

void TXDBorderItem::PaintShadow(TBitmap* Bitmap, const TRect& R)
{
    // Nothing is drawn here when neither offset is positive or when the shadow has gradient stops.
    if ((PixShadowDX <= 0 && PixShadowDY <= 0) || FShadowGradient->Stops()->Count() > 0)
        return;
    // R's Right and Bottom are used as end coordinates, not as sizes.
    const Integer W = R.Right, H = R.Bottom, X0 = R.Left, Y0 = R.Top;
    TCanvas* C = Bitmap->Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(SafeColor(FShadowColor));
    const TRect Body = Rect(X0, Y0, W - PixShadowDX, H - PixShadowDY);
    const TRect Shadow = Rect(X0 + PixShadowDX, Y0 + PixShadowDY, W, H);
    TRect Overlap;
    // Where the item and its shifted copy overlap, only the uncovered L-shaped edge is filled, so
    // the body's fill is not painted over. Example: R 0,0,100,80 with offsets 5,5 fills
    // 5,75,100,80 and 95,5,100,80.
    if (RectIntersect(Body, Shadow, Overlap)) {
        C->FillRect(Rect(X0 + PixShadowDX, H - PixShadowDY, W, H));
        C->FillRect(Rect(W - PixShadowDX, Y0 + PixShadowDY, W, H));
    } else
        C->FillRect(Shadow);
}

namespace {

// One strip of a blended border: a two-colour gradient mitred at both ends
// with the key colour, drawn at half opacity. Only the part of the strip
// the layer holds is made.
void DrawBlendStrip(TBitmap* Layer, Cardinal Flags, Integer X, Integer Y, Integer W, Integer H, TColor From, TColor To,
    bool Horizontal, bool TopOrLeft, TColor Key)
{
    if (W <= 0 || H <= 0)
        return;
    // The layer's held area is moved into the strip's own coordinates and cut to the strip, and
    // nothing is drawn when they miss. Example: a strip at X 10 on a layer holding columns 0 to 50
    // keeps strip columns 0 to 40.
    const TRect Held = Layer->Canvas()->BitmapRect();
    TRect Part;
    if (!RectIntersect(Rect(SaturateToInteger(Int64(Held.Left) - X), SaturateToInteger(Int64(Held.Top) - Y),
                           SaturateToInteger(Int64(Held.Right) - X), SaturateToInteger(Int64(Held.Bottom) - Y)),
            Rect(0, 0, W, H), Part))
        return;
    TOwnedPtr<TBitmap> Strip = MakeOwned<TBitmap>();
    // The strip bitmap is sized to that part only, 24-bit or 32-bit as the flags ask.
    SizeWindow(Strip.get(), Flags & dpf24Bit ? pf24bit : pf32bit, Part);
    // The gradient spans the whole strip size, so a partial strip shows the same colours it would
    // show whole.
    FillRectGradient(Strip->Canvas(), Rect(0, 0, W, H), From, Horizontal ? 1 : 0, To);
    const TSize Size { W, H };
    // Each strip keys out the two corners on its inner side, so the four strips meet along
    // diagonals.
    if (Horizontal && TopOrLeft) {
        FillHStripCornerBottomLeft(Strip.get(), Key, Size);
        FillHStripCornerBottomRight(Strip.get(), Key, Size);
    } else if (Horizontal) {
        FillHStripCornerTopLeft(Strip.get(), Key, Size);
        FillHStripCornerTopRight(Strip.get(), Key, Size);
    } else if (TopOrLeft) {
        FillVStripCornerTopRight(Strip.get(), Key, Size);
        FillVStripCornerBottomRight(Strip.get(), Key, Size);
    } else {
        FillVStripCornerTopLeft(Strip.get(), Key, Size);
        FillVStripCornerBottomLeft(Strip.get(), Key, Size);
    }
    const TPoint P = LayerPixel(Layer, SaturateToInteger(Int64(X) + Part.Left), SaturateToInteger(Int64(Y) + Part.Top));
    // Key-coloured pixels are skipped and the rest are blended at 127, about half opacity.
    DrawBitmapKeyed(Layer, Strip.get(), P.X, P.Y, Key, 127);
}

}

void TXDBorderItem::PaintBorder(TBitmap* Bitmap, const TRect& R, Cardinal Flags, TColor Key)
{
    const Integer B = PixBorderWidth;
    // A zero or negative pixel width draws no border.
    if (B <= 0)
        return;
    const Integer X0 = R.Left, Y0 = R.Top, W = R.Right, H = R.Bottom, Sx = PixShadowDX, Sy = PixShadowDY;
    if (FBorderStyle == bsFlat) {
        TCanvas* C = Bitmap->Canvas();
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(SafeColor(FBorderColor));
        // These are the top, left, bottom and right bands, all inside the area above and left of
        // the shadow.
        C->FillRect(Rect(X0, Y0, W - Sx, Y0 + B));
        C->FillRect(Rect(X0, Y0, X0 + B, H - Sy));
        C->FillRect(Rect(X0, H - B - Sy, W - Sx, H - Sy));
        C->FillRect(Rect(W - B - Sx, Y0, W - Sx, H - Sy));
        return;
    }
    // Other border styles draw nothing here.
    if (FBorderStyle != bsBlendLowered && FBorderStyle != bsBlendRaised)
        return;
    // The lowered and raised styles swap the two end colours. The top and left strips fade from
    // one end colour into the border colour, and the bottom and right strips fade from the border
    // colour to the other end.
    const TColor Dark = FBorderStyle == bsBlendLowered ? TColor(0) : TColor(0xFFFFFF);
    const TColor Light = FBorderStyle == bsBlendLowered ? TColor(0xFFFFFF) : TColor(0);
    // The strip lengths leave out the shadow offsets, and X0 and Y0 are subtracted because W and H
    // are end coordinates.
    const Integer SW = W - X0 - Sx, SH = H - Y0 - Sy;
    DrawBlendStrip(Bitmap, Flags, X0, Y0, SW, B, Dark, FBorderColor, true, true, Key);
    DrawBlendStrip(Bitmap, Flags, X0, Y0, B, SH, Dark, FBorderColor, false, true, Key);
    DrawBlendStrip(Bitmap, Flags, X0, H - B - Sy, SW, B, FBorderColor, Light, true, false, Key);
    DrawBlendStrip(Bitmap, Flags, W - B - Sx, Y0, B, SH, FBorderColor, Light, false, false, Key);
}

void TXDBorderItem::PaintBackground(TBitmap* Bitmap, const TRect&, Cardinal Flags, TColor Key)
{
    // Painting happens in the item's own pixel space from 0,0, and the rectangle passed in is not
    // used.
    const TRect R = Rect(0, 0, PixWidth, PixHeight);
    if (Flags & dpfPlaceholders)
        DrawCrossedBox(Bitmap->Canvas(), R);
    else
        PaintFillAndPicture(Bitmap, R, Flags, Key);
    // The shadow and border come after the fill so they are drawn over it, and placeholders still
    // get both.
    PaintShadow(Bitmap, R);
    PaintBorder(Bitmap, R, Flags, Key);
}
