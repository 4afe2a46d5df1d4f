/*
 * Draws one line of text as a page item, plus a month item that shows a month's name and year. The
 * item keeps a font, text colour, alignment, style, blend contrast, text and two scale factors,
 * reached through indexed property accessors bound to the published names above. Each setter marks
 * either a look change or a geometry change. Scale fits the box to the measured text when
 * auto-sizing, then runs the base scaling. PaintContent draws the text into a metafile and either
 * paints it flat with an optional shadow or turns it into a blurred relief that is subtracted from
 * and added to the layer. The month item builds its text from DisplayMonth, DisplayYear and
 * FormatSettings in Scale, before the text item scales.
 */
#include "calendar_pages/XDesign.Text.h"
#include "calendar_model/XDesign.DateText.h"
#include "calendar_pages/XDesign.Defaults.h"
#include "calendar_pages/XDesign.Page.h"
#include "framework/core/XCore.DateTime.h"
#include "framework/core/XCore.Types.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "framework/graphics/XMedia.Pixels.h"

X_REGISTER_CLASS(TXDTextItem)
X_REGISTER_CLASS(TXDMonthTextItem)

X_PUBLISHED(TXDTextItem)
{
    using namespace XDesignProps;
    X_PROP(AutoSize, AutoSize, SetAutoSize).Default(false);
    // The two scales are published through float indices 100 and 101, so stored text reads and
    // writes them via GetFloatProp and SetFloatProp.
    D.Prop(
        u"XTScale", [](TXDTextItem* S) { return S->GetFloatProp(100); },
        [](TXDTextItem* S, double V) { S->SetFloatProp(100, V); });
    D.Prop(
        u"YTScale", [](TXDTextItem* S) { return S->GetFloatProp(101); },
        [](TXDTextItem* S, double V) { S->SetFloatProp(101, V); });
    X_PROP(Font, Font, SetFont);
    // Colour, byte and string properties each have their own index space, so index 100 is the text
    // colour, the blend contrast and the text.
    Color(D, u"TextColor", 100).Default(0);
    X_PROP(Alignment, Alignment, SetAlignment).Default(taLeftJustify);
    X_PROP(TextStyle, TextStyle, SetTextStyle).Default(tsFlat);
    Byte_(D, u"BlendContrast", 100).Default(0);
    Str(D, u"Text", 100);
}

X_PUBLISHED(TXDMonthTextItem)
{
    using namespace XDesignProps;
    Int(D, u"Month", 150).Default(0);
    Int(D, u"Year", 151).Default(0);
}

// ---- TXDTextItem ----

void TXDTextItem::Init()
{
    inherited::Init();
    // The item owns its font, and SetFont copies into it with Assign rather than keeping the
    // caller's pointer.
    FFont = MakeOwned<TFont>();
    FFont->SetName(u"Arial");
}

void TXDTextItem::SetFont(TFont* Value)
{
    // A null Value leaves the font as it is but still reports a look change.
    if (Value)
        FFont->Assign(Value);
    LookChanged();
}

void TXDTextItem::SetAutoSize(bool Value)
{
    const bool Was = FAutoSize;
    FAutoSize = Value;
    // Only switching auto size on asks for a new geometry; switching it off keeps the current box.
    if (Value && !Was)
        GeometryChanged(true);
}

void TXDTextItem::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    LookChanged();
}

void TXDTextItem::SetTextStyle(TXDTextStyle Value)
{
    if (FTextStyle == Value)
        return;
    FTextStyle = Value;
    LookChanged();
}

void TXDTextItem::SetByteProp(Integer Index, Byte Value)
{
    if (Index != 100)
        return inherited::SetByteProp(Index, Value);
    if (FBlendContrast == Value)
        return;
    FBlendContrast = Value;
    LookChanged();
}

Byte TXDTextItem::GetByteProp(Integer Index) const
{
    return Index == 100 ? FBlendContrast : inherited::GetByteProp(Index);
}

void TXDTextItem::SetColorProp(Integer Index, TColor Value)
{
    if (Index != 100)
        return inherited::SetColorProp(Index, Value);
    if (FTextColor == Value)
        return;
    FTextColor = Value;
    LookChanged();
}

TColor TXDTextItem::GetColorProp(Integer Index) const
{
    return Index == 100 ? FTextColor : inherited::GetColorProp(Index);
}

void TXDTextItem::SetStrProp(Integer Index, const String& Value)
{
    if (Index != 100)
        return inherited::SetStrProp(Index, Value);
    // Stored even when equal: a new text is fitted again.
    FText = Value;
    // A geometry change rather than a look change, because auto size fits the box to the measured
    // text.
    GeometryChanged(true);
}

String TXDTextItem::GetStrProp(Integer Index) const
{
    return Index == 100 ? FText : inherited::GetStrProp(Index);
}

void TXDTextItem::SetFloatProp(Integer Index, double Value)
{
    // Pointing at the matching field lets one compare-and-set path serve both scales.
    double* Field = Index == 100 ? &FXTScale : Index == 101 ? &FYTScale : nullptr;
    if (!Field)
        return inherited::SetFloatProp(Index, Value);
    if (*Field == Value)
        return;
    *Field = Value;
    LookChanged();
}

double TXDTextItem::GetFloatProp(Integer Index) const
{
    return Index == 100 ? FXTScale : Index == 101 ? FYTScale : inherited::GetFloatProp(Index);
}

TSize TXDTextItem::MeasureText() const
{
    if (FText.empty())
        return {};
    // The 10 x 10 bitmap only supplies a canvas carrying the item's font; the size comes from the
    // rectangle DrawTextInRect writes into Out.
    TOwnedPtr<TBitmap> Probe(MakeOwned<TBitmap>());
    Probe->SetSize(10, 10);
    TCanvas* C = Probe->Canvas();
    C->Font()->Assign(FFont.get());
    TRect Out {};
    DrawTextInRect(C, Rect(0, 0, 10, 10), FText, Out, true, fqAntialiased, xepNone, false, FAlignment, 0);
    // Negative extents become 0, which FitToText and TextMetafile take as nothing to draw.
    return { std::max(Out.Width(), 0), std::max(Out.Height(), 0) };
}

void TXDTextItem::FitToText(double Factor)
{
    const TSize S = MeasureText();
    if (S.cx == 0 || S.cy == 0)
        return;
    // For example, a 200 x 40 text with Factor 30 gives a box of 6000 x 1200. Saturation keeps
    // very large products inside Integer.
    SetIntProp(dipWidth, SaturateToInteger(S.cx * Factor));
    SetIntProp(dipHeight, SaturateToInteger(S.cy * Factor));
    // The scales are set directly, with no look change. Each is the box less its shadow offset per
    // measured pixel: (6000 - 30) / 200 = 29.85.
    FXTScale = double(Width() - FShadowDX) / S.cx;
    FYTScale = double(Height() - FShadowDY) / S.cy;
}

void TXDTextItem::Scale(Integer DPI, Integer ImageDPI)
{
    // At DPI 254 the factor is 7620 / 254 = 30, and a DPI of 0 falls back to 1. Fitting comes
    // first, so inherited::Scale sees the fitted box.
    if (FAutoSize)
        FitToText(DPI != 0 ? 7620.0 / DPI : 1.0);
    inherited::Scale(DPI, ImageDPI);
    ScaleShadowOffsets(DPI);
    // Set only for the two blend styles, whose painting subtracts from and adds to pixels already
    // in the bitmap.
    FUnderlayInLayer = FTextStyle != tsFlat;
}

void TXDTextItem::Rescale(double XFactor, double YFactor)
{
    inherited::Rescale(XFactor, YFactor);
    if (FScaled && XFactor != 0 && YFactor != 0)
        FFont->SetHeight(SaturateToInteger(FFont->Height() * YFactor));
}

TOwnedPtr<TMetafile> TXDTextItem::TextMetafile(TColor Color) const
{
    const TSize S = MeasureText();
    if (S.cx == 0 || S.cy == 0)
        return nullptr;
    TOwnedPtr<TMetafile> Mf(MakeOwned<TMetafile>());
    Mf->SetSize(S.cx, S.cy);
    TOwnedPtr<TMetafileCanvas> C(MakeOwned<TMetafileCanvas>(Mf.get()));
    C->Brush()->SetStyle(bsClear);
    C->Font()->Assign(FFont.get());
    C->Font()->SetColor(Color);
    TRect Out {};
    // The text is drawn into a metafile of exactly the measured size. At paint time the target
    // rectangle decides where it lands.
    DrawTextInRect(C.get(), Rect(0, 0, S.cx, S.cy), FText, Out, false, fqAntialiased, xepNone, false, FAlignment, 0);
    return Mf;
}

void TXDTextItem::PaintContent(TBitmap* Bitmap, const TRect&, Cardinal, TColor)
{
    if (FTextStyle == tsFlat) {
        TOwnedPtr<TMetafile> Mf = TextMetafile(0);
        if (!Mf)
            return;
        // The shadow copy is drawn only for a positive offset, shifted by it. The text then takes
        // the box shortened by the same offsets, so the two never spill past the item.
        if (PixShadowDX > 0 || PixShadowDY > 0)
            DrawMetafileInColor(Bitmap, LayerPixels(Bitmap, Rect(PixShadowDX, PixShadowDY, PixWidth, PixHeight)),
                SafeColor(FShadowColor), Mf.get());
        DrawMetafileInColor(Bitmap, LayerPixels(Bitmap, Rect(0, 0, PixWidth - PixShadowDX, PixHeight - PixShadowDY)),
            SafeColor(FTextColor), Mf.get());
        return;
    }
    // The relief draws the text in one fixed colour, because only its grey shape is used.
    TOwnedPtr<TMetafile> Mf = TextMetafile(0x0000FF);
    // W and H are one less than the item, so the two copies drawn one pixel apart both fit.
    const Integer W = PixWidth - 1, H = PixHeight - 1;
    if (!Mf || W <= 0 || H <= 0)
        return;
    // The relief of the part the layer holds: that part and the pixel
    // before it (the two copies lie one pixel apart), with the blur's reach
    // round it so the blur sees what it sees on the whole text.
    constexpr Integer BlurReach = 100;
    const TRect Held = Bitmap->Canvas()->BitmapRect();
    TRect Part;
    // Widening in Int64 and saturating avoids overflow for huge items. For example, Held
    // (0,0,50,30) widens to (-101,-101,150,130) before it is cut to (0,0,W,H).
    if (!RectIntersect(Rect(SaturateToInteger(Int64(Held.Left) - 1 - BlurReach),
                           SaturateToInteger(Int64(Held.Top) - 1 - BlurReach),
                           SaturateToInteger(Int64(Held.Right) + BlurReach),
                           SaturateToInteger(Int64(Held.Bottom) + BlurReach)),
            Rect(0, 0, W, H), Part))
        return;
    TOwnedPtr<TBitmap> Grey(MakeOwned<TBitmap>());
    // The grey bitmap covers only Part, so its cost follows the held part of the item rather than
    // the whole item.
    SizeWindow(Grey.get(), pf24bit, Part);
    Grey->Fill(0);
    DrawMetafileInColor(Grey.get(), LayerPixels(Grey.get(), Rect(0, 0, W, H)), 0x0000FF, Mf.get());
    GaussianBlur(Grey.get(), 1.2);
    // The amount passed is 255 - min(50 + contrast, 255): contrast 0 gives 205, 150 gives 55, and
    // 205 or more gives 0.
    DarkenGreyBitmap(Grey.get(), Byte(255 - std::min(50 + FBlendContrast, 255)));
    Grey->SetPixelFormat(pf32bit);
    const bool Lowered = FTextStyle == tsBlendLowered;
    const TPoint P = LayerPixel(Bitmap, Part.Left, Part.Top);
    // For lowered text the grey is subtracted at P and added one pixel down and right; for raised
    // text the two are swapped.
    SubtractBitmapSaturated(Bitmap, Grey.get(), P.X + (Lowered ? 0 : 1), P.Y + (Lowered ? 0 : 1));
    AddBitmapSaturated(Bitmap, Grey.get(), P.X + (Lowered ? 1 : 0), P.Y + (Lowered ? 1 : 0));
}

void TXDTextItem::CopyFrom(TXDesignItem* Source)
{
    // Text fields are copied only from another text item; the base class then copies its own
    // fields from any source.
    if (auto* Other = DynamicCast<TXDTextItem>(Source)) {
        FFont->Assign(Other->FFont.get());
        FTextColor = Other->FTextColor;
        FXTScale = Other->FXTScale;
        FYTScale = Other->FYTScale;
        FAlignment = Other->FAlignment;
        FTextStyle = Other->FTextStyle;
        FBlendContrast = Other->FBlendContrast;
        FText = Other->FText;
    }
    inherited::CopyFrom(Source);
}

// ---- TXDMonthTextItem ----

void TXDMonthTextItem::Init()
{
    inherited::Init();
    // User locale settings stay in use until TakeFormatSettings replaces them.
    QVLocale()->GetUserFormatSettings(FormatSettings);
}

void TXDMonthTextItem::SetIntProp(Integer Index, Integer Value)
{
    if (Index != 150 && Index != 151)
        return inherited::SetIntProp(Index, Value);
    (Index == 150 ? FMonth : FYear) = Value;
    LookChanged();
}

Integer TXDMonthTextItem::GetIntProp(Integer Index) const
{
    return Index == 150 ? FMonth : Index == 151 ? FYear : inherited::GetIntProp(Index);
}

void TXDMonthTextItem::TakeDate(Word, Word Month, Integer Year)
{
    // Day is ignored. The item's own Month and Year are combined with the date's month and year to
    // set DisplayYear and DisplayMonth.
    ResolveItemMonth(FMonth, FYear, Month, Year, DisplayYear, DisplayMonth);
}

void TXDMonthTextItem::TakeFormatSettings(const TXFormatSettings& Settings)
{
    FormatSettings = Settings;
}

void TXDMonthTextItem::ApplyDataDefaults()
{
    TakePageDefaults({ u"Date", u"Format" });
    inherited::ApplyDataDefaults();
}

void TXDMonthTextItem::Scale(Integer DPI, Integer ImageDPI)
{
    // The clamp keeps the index within the 12 names, so a DisplayMonth of 13 shows December. Month
    // 3 and year 2024 give "March 2024" with English names. FText is written before
    // inherited::Scale, so auto size fits the new text.
    const Integer M = std::clamp(DisplayMonth, 1, 12);
    FText = FormatSettings.LongMonthNames[size_t(M - 1)] + u" " + IntToStr(DisplayYear);
    inherited::Scale(DPI, ImageDPI);
}

void TXDMonthTextItem::CopyFrom(TXDesignItem* Source)
{
    if (auto* Other = DynamicCast<TXDMonthTextItem>(Source)) {
        FMonth = Other->FMonth;
        FYear = Other->FYear;
    }
    inherited::CopyFrom(Source);
}
