/*
 * Implements the design item: its published properties, the indexed setters that turn each change
 * into a relayout or a repaint, scaling from design units to pixels, anchor resolution against the
 * page's edge references, copying of defaults, and layered painting. Setters go through
 * GeometryChanged or LookChanged, which set FDirty and the page's LayoutNeeded flag before
 * Changed. Scale must come before ResolveAnchors, and Paint draws from the resolved pixel box.
 * Paint builds layers through PrepareLayers, composites them with the key colour and alpha, and
 * drops layers that would be rebuilt anyway. Free helpers clamp 64-bit and floating arithmetic
 * into Integer and map page points to layer pixels.
 */
#include "calendar_pages/XDesign.Items.h"
#include "calendar_pages/XDesign.Borders.h"
#include "calendar_pages/XDesign.Defaults.h"
#include "calendar_pages/XDesign.Page.h"
#include "framework/core/XCore.Types.h"
#include "framework/graphics/XMedia.Pixels.h"
#include <algorithm>
#include <cmath>
#include <limits>

X_REGISTER_CLASS(TXDesignList)
X_REGISTER_CLASS(TXDesignItem)

X_PUBLISHED(TXDesignItem)
{
    using namespace XDesignProps;
    // Both names are backed by string lists, so a multi-line value becomes several names, each
    // looked up on its own in ApplyDefaultsFrom and ApplyDataDefaults.
    X_PROP(DefaultName, DefaultName, SetDefaultName);
    X_PROP(DataName, DataName, SetDataName);
    // The number is the index the indexed accessors switch on: 0 to 3 must stay in the order of
    // the arrays in SetBoolProp and GetBoolProp (Visible, Locked, UseBgAlpha, FullPage).
    Bool(D, u"Visible", 0).Default(true);
    Bool(D, u"Locked", 1).Default(false);
    Bool(D, u"UseBgAlpha", 2).Default(false);
    Bool(D, u"FullPage", 3).Default(false);
    X_PROP(Scaled, Scaled, SetScaled).Default(true);
    X_PROP(ProportionalScale, ProportionalScale, SetProportionalScale).Default(false);
    Int(D, u"Width", dipWidth).Default(0);
    Int(D, u"Height", dipHeight).Default(0);
    Int(D, u"Left", dipLeft).Default(0);
    Int(D, u"Top", dipTop).Default(0);
    Int(D, u"GroupID", dipGroupID).Default(0);
    // The value -1 means not anchored. Init writes the same -1 values, so a fresh item agrees with
    // these published defaults.
    Int(D, u"AXIdx", dipAXIdx).Default(-1);
    Int(D, u"AYIdx", dipAYIdx).Default(-1);
    Int(D, u"AlL", dipAlL).Default(0);
    Int(D, u"AlT", dipAlT).Default(0);
    Int(D, u"AlR", dipAlR).Default(0);
    Int(D, u"AlB", dipAlB).Default(0);
    Int(D, u"AlLTo", dipAlLTo).Default(-1);
    Int(D, u"AlTTo", dipAlTTo).Default(-1);
    Int(D, u"AlRTo", dipAlRTo).Default(-1);
    Int(D, u"AlBTo", dipAlBTo).Default(-1);
    Int(D, u"MinW", dipMinW).Default(0);
    Int(D, u"MinH", dipMinH).Default(0);
    Int(D, u"MaxW", dipMaxW).Default(0);
    Int(D, u"MaxH", dipMaxH).Default(0);
    Color(D, u"TransparentColor", 0).Default(clNone);
    // Byte index 0 is FAlpha and 1 is FBgAlpha. Colour index 0 above is FTransparentColor.
    Byte_(D, u"Alpha", 0).Default(255);
    Byte_(D, u"BgAlpha", 1).Default(255);
}

TColor SafeColor(TColor Color)
{
    // Only a colour exactly equal to DesignKeyColor is changed, so it no longer matches the
    // default key and is not keyed out. Every other colour passes through unchanged.
    return Color == DesignKeyColor ? TColor(0xFE00FF) : Color;
}

bool DesignBitmapFits(Int64 Width, Int64 Height)
{
    // Zero and negative sides are rejected along with sides or areas over the caps.
    return Width > 0 && Height > 0 && Width <= MaxGraphicSide && Height <= MaxGraphicSide &&
        Width * Height <= MaxGraphicPixels;
}

void SizeWindow(TBitmap* Bitmap, TPixelFormat Format, const TRect& Area)
{
    Bitmap->SetPixelFormat(Format);
    Bitmap->SetSize(Area.Width(), Area.Height());
    // With the origin at Area's top-left, drawing at (Area.Left, Area.Top) in the larger drawing's
    // coordinates lands on pixel (0, 0).
    Bitmap->Canvas()->SetOrigin(Point(Area.Left, Area.Top));
}

TPoint LayerPixel(TBitmap* Layer, Integer X, Integer Y)
{
    const TPoint O = Layer->Canvas()->Origin();
    // The origin is subtracted in 64 bits and then saturated. For example, origin (100, 50) and
    // point (130, 70) give pixel (30, 20).
    return Point(SaturateToInteger(Int64(X) - O.X), SaturateToInteger(Int64(Y) - O.Y));
}

TRect LayerPixels(TBitmap* Layer, const TRect& R)
{
    const TPoint A = LayerPixel(Layer, R.Left, R.Top), B = LayerPixel(Layer, R.Right, R.Bottom);
    return Rect(A.X, A.Y, B.X, B.Y);
}

Integer SaturateToInteger(double Value)
{
    // NaN is the only value unequal to itself, so NaN yields 0.
    if (!(Value == Value))
        return 0;
    // Under the default rounding mode this rounds half to even: 2.5 gives 2 and 3.5 gives 4.
    const double R = std::nearbyint(Value);
    // Anything at or beyond the limits clamps, so 3e9 gives the Integer maximum.
    if (R >= double(std::numeric_limits<Integer>::max()))
        return std::numeric_limits<Integer>::max();
    if (R <= double(std::numeric_limits<Integer>::min()))
        return std::numeric_limits<Integer>::min();
    return Integer(R);
}

Integer SaturateToInteger(Int64 Value)
{
    // The value is clamped in 64 bits before narrowing, so 2^32 + 5 gives the maximum rather than
    // wrapping to 5.
    return Integer(std::clamp<Int64>(Value, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
}

// ---- TXDesignList ----

void TXDesignList::Notify(TObject* const& Item, TCollectionNotification Action)
{
    // The base notification runs first, so the list already reflects the insertion or removal when
    // OnListChanged runs.
    inherited::Notify(Item, Action);
    if (OnListChanged)
        OnListChanged(this);
}

// ---- TXDesignItem ----

void TXDesignItem::Init()
{
    inherited::Init();
    FInt.fill(0);
    // These six start at -1, meaning no axis and no anchor target; all other integer properties
    // start at 0.
    for (Integer I : { dipAXIdx, dipAYIdx, dipAlLTo, dipAlTTo, dipAlRTo, dipAlBTo })
        FInt[size_t(I)] = -1;
    // The lists and layers are created here and dereferenced unchecked by the getters and setters,
    // so Init must precede any property access.
    FDefaultNames = MakeOwned<TStringList>();
    FDataNames = MakeOwned<TStringList>();
    FLayerBitmap = MakeOwned<TBitmap>();
    FLayerBitmap->SetPixelFormat(pf32bit);
    FBgLayerBitmap = MakeOwned<TBitmap>();
    FBgLayerBitmap->SetPixelFormat(pf32bit);
}

void TXDesignItem::BeforeDestruction()
{
    // The page drops the item from its anchor lists, and the group from its members, so neither
    // keeps the item after destruction.
    if (FPage)
        FPage->RemoveFromAnchorLists(this);
    if (FGroup)
        FGroup->Members()->Extract(this);
    FGroup = nullptr;
    inherited::BeforeDestruction();
}

String TXDesignItem::DefaultName() const
{
    return FDefaultNames->Text();
}

void TXDesignItem::SetDefaultName(const String& Value)
{
    FDefaultNames->SetText(Value);
}

String TXDesignItem::DataName() const
{
    return FDataNames->Text();
}

void TXDesignItem::SetDataName(const String& Value)
{
    FDataNames->SetText(Value);
}

TColor TXDesignItem::KeyColor() const
{
    // clNone means no key was chosen, so the default magenta is used.
    return FTransparentColor == clNone ? DesignKeyColor : FTransparentColor;
}

void TXDesignItem::GeometryChanged(bool NewLook)
{
    // Only changes that alter the drawn look (size, FullPage) force new layers; position-only
    // changes just relayout.
    if (NewLook)
        FDirty = true;
    // LayoutNeeded is set before Changed, so whatever Changed triggers through OnChange already
    // sees it.
    if (FPage)
        FPage->LayoutNeeded = true;
    Changed();
}

void TXDesignItem::LookChanged()
{
    FDirty = true;
    Changed();
}

void TXDesignItem::SetIntProp(Integer Index, Integer Value)
{
    // An index outside this base range, such as one a kind passed on unhandled, is dropped.
    if (Index < 0 || Index >= dipCount)
        return;
    Integer& Field = FInt[size_t(Index)];
    switch (Index) {
    case dipWidth:
    case dipHeight:
        // Negative sizes clamp to 0 before the comparison, so setting -5 on a width of 0 does
        // nothing.
        Value = std::max(Value, 0);
        if (Field == Value)
            return;
        Field = Value;
        GeometryChanged(true);
        return;
    case dipAlL:
    case dipAlT:
    case dipAlR:
    case dipAlB:
        // The distances are processed even when unchanged.
        Field = Value;
        // Distances move the item without changing its drawn look, so relayout without repaint.
        GeometryChanged(false);
        return;
    // The group id goes through SetGroupID, which also moves the item between group member lists.
    case dipGroupID: SetGroupID(Value); return;
    default: break;
    }
    // For every remaining index, an unchanged value stops here without any notification.
    if (Field == Value)
        return;
    Field = Value;
    switch (Index) {
    case dipAXIdx:
        // Changing an axis index re-sorts the item in the page's chain and fires only Changed, not
        // GeometryChanged.
        if (FPage)
            FPage->PlaceOnXAxis(this);
        Changed();
        return;
    case dipAYIdx:
        if (FPage)
            FPage->PlaceOnYAxis(this);
        Changed();
        return;
    case dipAlLTo:
    case dipAlRTo:
        // A new horizontal target re-places the item only when its X index is above 0. Both cases
        // then fall through to GeometryChanged.
        if (FPage && AXIdx() > 0)
            FPage->PlaceOnXAxis(this);
        break;
    case dipAlTTo:
    case dipAlBTo:
        if (FPage && AYIdx() > 0)
            FPage->PlaceOnYAxis(this);
        break;
    default: break;
    }
    // Left, Top, the min and max sizes and the anchor targets all end here, as a relayout without
    // a repaint.
    GeometryChanged(false);
}

Integer TXDesignItem::GetIntProp(Integer Index) const
{
    return Index >= 0 && Index < dipCount ? FInt[size_t(Index)] : 0;
}

void TXDesignItem::SetGroupID(Integer Value)
{
    // An unchanged id returns at once, so no group lookup is made.
    if (GroupID() == Value)
        return;
    if (FGroup)
        FGroup->Members()->Extract(this);
    FGroup = nullptr;
    FInt[dipGroupID] = Value;
    // An id of 0 means no group. If the page has no group with that id, the id is stored but
    // FGroup stays null. AddUnique keeps the member list free of duplicates.
    if (Value != 0 && FPage)
        if ((FGroup = FPage->FindGroup(Value)))
            FGroup->Members()->AddUnique(this);
    Changed();
}

void TXDesignItem::SetByteProp(Integer Index, Byte Value)
{
    // Only indexes 0 and 1 exist at this level; any other index is ignored on write and reads as
    // 0.
    Byte* Field = Index == 0 ? &FAlpha : Index == 1 ? &FBgAlpha : nullptr;
    if (!Field || *Field == Value)
        return;
    *Field = Value;
    LookChanged();
}

Byte TXDesignItem::GetByteProp(Integer Index) const
{
    return Index == 0 ? FAlpha : Index == 1 ? FBgAlpha : 0;
}

void TXDesignItem::SetBoolProp(Integer Index, bool Value)
{
    bool* Fields[] = { &FVisible, &FLocked, &FUseBgAlpha, &FFullPage };
    // The index is checked before the array is touched.
    if (Index < 0 || Index > 3 || *Fields[Index] == Value)
        return;
    *Fields[Index] = Value;
    // UseBgAlpha changes how the layers are built, so they are repainted. FullPage changes the
    // edge references passed to the page, so it needs a relayout and new layers. Visible and
    // Locked only notify.
    if (Index == 2)
        LookChanged();
    else if (Index == 3)
        GeometryChanged(true);
    else
        Changed();
}

bool TXDesignItem::GetBoolProp(Integer Index) const
{
    const bool Fields[] = { FVisible, FLocked, FUseBgAlpha, FFullPage };
    return Index >= 0 && Index <= 3 && Fields[Index];
}

void TXDesignItem::SetColorProp(Integer Index, TColor Value)
{
    // Only index 0 exists here.
    if (Index != 0 || FTransparentColor == Value)
        return;
    FTransparentColor = Value;
    LookChanged();
}

TColor TXDesignItem::GetColorProp(Integer Index) const
{
    return Index == 0 ? FTransparentColor : clNone;
}

// The base item has no string or float properties; item kinds override these.
void TXDesignItem::SetStrProp(Integer, const String&)
{ }

String TXDesignItem::GetStrProp(Integer) const
{
    return {};
}

void TXDesignItem::SetFloatProp(Integer, double)
{ }

double TXDesignItem::GetFloatProp(Integer) const
{
    return 0;
}

void TXDesignItem::ResetSize()
{
    // Scale sets the Base sizes, and ResolveAnchors may change both Pix and Base sizes afterward.
    PixWidth = BaseWidth;
    PixHeight = BaseHeight;
}

void TXDesignItem::Scale(Integer DPI, Integer)
{
    // The DPI is clamped into the Word range, so a negative DPI becomes 0 and a huge one becomes
    // 65535.
    const Word D = Word(std::clamp(DPI, 0, 65535));
    BaseWidth = HiMetricToPixels(D, Width());
    BaseHeight = HiMetricToPixels(D, Height());
    PixLeft = HiMetricToPixels(D, Left());
    PixTop = HiMetricToPixels(D, Top());
    PixAlL = HiMetricToPixels(D, FInt[dipAlL]);
    PixAlT = HiMetricToPixels(D, FInt[dipAlT]);
    PixAlR = HiMetricToPixels(D, FInt[dipAlR]);
    PixAlB = HiMetricToPixels(D, FInt[dipAlB]);
    // ResetSize runs last, so the Pix sizes start from the fresh base and any earlier anchor
    // stretch is discarded until ResolveAnchors runs again.
    ResetSize();
}

namespace {

// One axis of the resolution: the position, and the size when both edges
// are anchored (crossing references give 0, not a negative size).
void ResolveAxis(Integer NearTo, Integer FarTo, Integer NearRef, Integer FarRef, Integer PixNear, Integer PixFar,
    Integer& Pos, Integer& Size, Integer& Base)
{
    // Worked example with NearRef 10, PixNear 5, FarRef 200 and PixFar 20: Pos is 15 and NewSize
    // is 200 - (20 + 15) = 165. Base moves by the same amount as Size, so Base 120 with Size 100
    // becomes 185.
    if (NearTo >= 0 && FarTo >= 0) {
        Pos = SaturateToInteger(Int64(NearRef) + PixNear);
        const Int64 NewSize = std::max<Int64>(Int64(FarRef) - (Int64(PixFar) + Pos), 0);
        Base = SaturateToInteger(std::max<Int64>(NewSize + Base - Size, 0));
        Size = SaturateToInteger(NewSize);
    } else if (NearTo >= 0)
        Pos = SaturateToInteger(Int64(NearRef) + PixNear);
    else if (FarTo >= 0)
        Pos = SaturateToInteger(Int64(FarRef) - PixFar - Size);
}

}

void TXDesignItem::ResolveAnchors()
{
    // Without a page there are no references, and the box stays as Scale left it.
    if (!FPage)
        return;
    // References are fetched even for a -1 target; ResolveAxis uses them only for targets of 0 or
    // more.
    const Integer L = FPage->EdgeReference(aeLeft, FInt[dipAlLTo], FFullPage);
    const Integer R = FPage->EdgeReference(aeRight, FInt[dipAlRTo], FFullPage);
    ResolveAxis(FInt[dipAlLTo], FInt[dipAlRTo], L, R, PixAlL, PixAlR, PixLeft, PixWidth, BaseWidth);
    const Integer T = FPage->EdgeReference(aeTop, FInt[dipAlTTo], FFullPage);
    const Integer B = FPage->EdgeReference(aeBottom, FInt[dipAlBTo], FFullPage);
    ResolveAxis(FInt[dipAlTTo], FInt[dipAlBTo], T, B, PixAlT, PixAlB, PixTop, PixHeight, BaseHeight);
}

void TXDesignItem::AttachToPage(TXPageObject* APage)
{
    // A null page only clears the link and returns.
    FPage = APage;
    if (!FPage)
        return;
    FPage->AllItems()->Add(this);
    // InRemaining keeps a repeated attach from adding the item to the remaining list twice.
    if (!InRemaining) {
        FPage->RemainingItems()->Add(this);
        InRemaining = true;
    }
    // The page pointer is captured by value, so every change of the item notifies this page.
    OnChange = [P = FPage](TObject*) { P->Changed(); };
    FPage->PlaceOnXAxis(this);
    FPage->PlaceOnYAxis(this);
    // The item is marked dirty so the first paint builds its layers.
    FDirty = true;
    Changed();
}

void TXDesignItem::AttachToPageOnly(TXPageObject* APage)
{
    FPage = APage;
    // Unlike AttachToPage, this adds the item to no page list and places it on no axis.
    OnChange = [P = FPage](TObject*) { P->Changed(); };
    FDirty = true;
}

void TXDesignItem::ApplyDataDefaults()
{
    if (!FPage)
        return;
    // Matches are applied in line order, so where two defaults write the same property, the later
    // line wins.
    for (Integer I = 0; I < FDataNames->Count(); ++I)
        if (TXDDefaultItem* Default = FPage->DefaultList()->FindByName(FDataNames->Strings(I)))
            Assign(Default);
}

// Names missing from the page's list are skipped.
void TXDesignItem::TakePageDefaults(std::initializer_list<const char16_t*> Names)
{
    if (FPage)
        for (const char16_t* Name : Names)
            if (TXDDefaultItem* Default = FPage->DefaultList()->FindByName(Name))
                Assign(Default);
}

void TXDesignItem::ApplyDefaultsFrom(TObjectList* List)
{
    // Every line is matched against every list entry, and entries that are not defaults are
    // skipped. A name present twice in List is applied twice.
    for (Integer I = 0; I < FDefaultNames->Count(); ++I) {
        const String& Line = FDefaultNames->Strings(I);
        for (Integer J = 0; J < List->Count(); ++J)
            if (auto* Default = DynamicCast<TXDDefaultItem>(List->Items(J)); Default && Default->Name() == Line)
                Assign(Default);
    }
}

void TXDesignItem::ApplyDefault(TXDDefaultItem* Default)
{
    if (Default && FDefaultNames->IndexOf(Default->Name()) >= 0)
        Assign(Default);
}

void TXDesignItem::CollectHitAreas(TXAreaCollection* Areas)
{
    // The base item has no hit areas, so the caller gets an empty collection.
    Areas->Clear();
}

void TXDesignItem::Assign(TPersistent* Source)
{
    // Sources other than defaults go straight through the base, including their name.
    if (!DynamicCast<TXDDefaultItem>(Source))
        return inherited::Assign(Source);
    const String Own = GetName();
    inherited::Assign(Source);
    SetName(Own);
}

bool TXDesignItem::AssignFrom(TPersistent* Source)
{
    // If AssignTo throws, the item is still marked dirty and EndUpdate still runs before the
    // rethrow, so the update count stays balanced.
    if (auto* Default = DynamicCast<TXDDefaultItem>(Source)) {
        BeginUpdate();
        try {
            Default->AssignTo(this);
        } catch (...) {
            FDirty = true;
            EndUpdate();
            throw;
        }
        FDirty = true;
        EndUpdate();
        return true;
    }
    if (auto* Item = DynamicCast<TXDesignItem>(Source)) {
        // The base part is copied first; CopyFrom then copies the item fields.
        inherited::AssignFrom(Source);
        CopyFrom(Item);
        return true;
    }
    return false;
}

void TXDesignItem::CopyFrom(TXDesignItem* Source)
{
    FDefaultNames->Assign(Source->FDefaultNames.get());
    FDataNames->Assign(Source->FDataNames.get());
    // The group id is written directly, not through SetGroupID, so the item joins no group here
    // and Changed is not called.
    if (FGroup)
        FGroup->Members()->Extract(this);
    FGroup = nullptr;
    FInt[dipGroupID] = Source->GroupID();
    // The axis indexes are set before the anchor targets, so when a target changes, the AXIdx or
    // AYIdx test already sees the copied value.
    for (Integer I : { dipAXIdx, dipAYIdx, dipAlLTo, dipAlTTo, dipAlRTo, dipAlBTo })
        SetIntProp(I, Source->FInt[size_t(I)]);
    // Distances, sizes and limits are copied raw without notifications; the layout is requested
    // once at the end.
    for (Integer I :
        { dipAlL, dipAlT, dipAlR, dipAlB, dipMinW, dipMinH, dipMaxW, dipMaxH, dipWidth, dipHeight, dipLeft, dipTop })
        FInt[size_t(I)] = Source->FInt[size_t(I)];
    FScaled = Source->FScaled;
    FProportionalScale = Source->FProportionalScale;
    FAutoSize = Source->FAutoSize;
    FFullPage = Source->FFullPage;
    FVisible = Source->FVisible;
    FUseBgAlpha = Source->FUseBgAlpha;
    FTransparentColor = Source->FTransparentColor;
    FAlpha = Source->FAlpha;
    FBgAlpha = Source->FBgAlpha;
    FUnderlayInLayer = Source->FUnderlayInLayer;
    FDirty = true;
    if (FPage) {
        OnChange = [P = FPage](TObject*) { P->Changed(); };
        FPage->LayoutNeeded = true;
    }
}

void TXDesignItem::Rescale(double XFactor, double YFactor)
{
    // Unscaled items and zero factors leave the item untouched.
    if (!FScaled || XFactor == 0 || YFactor == 0)
        return;
    // Min and max sizes are not scaled. For example, a width of 1000 with factor 0.5 gives 500,
    // and 3 with factor 0.5 gives 2 by half-to-even rounding.
    for (Integer I : { dipWidth, dipLeft, dipAlL, dipAlR })
        FInt[size_t(I)] = SaturateToInteger(FInt[size_t(I)] * XFactor);
    for (Integer I : { dipHeight, dipTop, dipAlT, dipAlB })
        FInt[size_t(I)] = SaturateToInteger(FInt[size_t(I)] * YFactor);
    // A negative factor would give a negative size; sizes clamp to 0.
    FInt[dipWidth] = std::max(FInt[dipWidth], 0);
    FInt[dipHeight] = std::max(FInt[dipHeight], 0);
    FDirty = true;
    if (FPage)
        FPage->LayoutNeeded = true;
}

TRect TXDesignItem::GetBoundsRect() const
{
    // Right and bottom are summed in 64 bits and saturated.
    return Rect(PixLeft, PixTop, SaturateToInteger(Int64(PixLeft) + PixWidth),
        SaturateToInteger(Int64(PixTop) + PixHeight));
}

namespace {

// The area of Target under the layer at (X, Y) copied into Layer; parts
// outside Target keep what Layer held.
void CopyTargetArea(TBitmap* Layer, TBitmap* Target, Integer X, Integer Y)
{
    DrawBitmapAlpha(Layer, Target, 0, 0,
        Rect(X, Y, SaturateToInteger(Int64(X) + Layer->Width()), SaturateToInteger(Int64(Y) + Layer->Height())), 255);
}

// Written once, with the key: a layer sized white first and then keyed
// would be written twice before its content covers it.
void SizeLayer(TBitmap* Layer, TPixelFormat Format, const TRect& Area, TColor Key)
{
    // Every pixel starts as the key, so any area the item does not paint is keyed out when
    // composited.
    Layer->SetSizeForOverwrite(Format, Area.Width(), Area.Height());
    Layer->Canvas()->SetOrigin(Point(Area.Left, Area.Top));
    Layer->Fill(Key);
}

}

TPoint TXDesignItem::LayerPlace() const
{
    // The origin is the item point shown by the layer's top-left pixel. With PixLeft -40 and
    // origin (40, 0), the layer starts at page x 0.
    const TPoint O = FLayerBitmap->Canvas()->Origin();
    return Point(SaturateToInteger(Int64(PixLeft) + O.X), SaturateToInteger(Int64(PixTop) + O.Y));
}

bool TXDesignItem::PrepareLayers(TBitmap* Target, Cardinal Flags, TColor Key, bool NoBackground)
{
    // Only the part of the item on the page gets a layer: one far larger
    // than its page costs what the page does, one wholly off it nothing.
    TRect Shown;
    // An item wholly off the page gets no layer, and Paint draws nothing from it.
    if (!RectIntersect(GetBoundsRect(), Rect(0, 0, Target->Width(), Target->Height()), Shown))
        return false;
    // Area is the visible part in item coordinates. For an item at PixLeft -40, 200 wide, on a
    // 100-wide page, Shown spans 0 to 100 and Area spans 40 to 140.
    const TRect Area =
        Rect(SaturateToInteger(Int64(Shown.Left) - PixLeft), SaturateToInteger(Int64(Shown.Top) - PixTop),
            SaturateToInteger(Int64(Shown.Right) - PixLeft), SaturateToInteger(Int64(Shown.Bottom) - PixTop));
    // A cached layer of another part (a layout without a look change) is
    // painted again rather than drawn at the wrong place.
    if (!(FDirty || FUnderlayInLayer || NoBackground) && FLayerBitmap->Canvas()->BitmapRect() == Area)
        return true;
    FDirty = false;
    SizeLayer(FLayerBitmap.get(), pf32bit, Area, Key);
    // Items drawn over what lies under them start from the target's pixels instead of the bare
    // key.
    if (NoBackground || FUnderlayInLayer)
        CopyTargetArea(FLayerBitmap.get(), Target, Shown.Left, Shown.Top);
    const TRect PageRect = Rect(0, 0, Target->Width(), Target->Height());
    if (FUseBgAlpha) {
        // The background layer matches a 24-bit target when dpf24Bit is set.
        SizeLayer(FBgLayerBitmap.get(), Flags & dpf24Bit ? pf24bit : pf32bit, Area, Key);
        if (FUnderlayInLayer)
            DrawBitmapAlpha(FBgLayerBitmap.get(), FLayerBitmap.get(), 0, 0,
                Rect(0, 0, FLayerBitmap->Width(), FLayerBitmap->Height()), 255);
        // A separate background layer lets Paint composite the background at BgAlpha, apart from
        // the content at Alpha.
        PaintBackground(FBgLayerBitmap.get(), PageRect, Flags, Key);
    } else {
        // Otherwise the background layer is emptied and the background goes into the main layer.
        FBgLayerBitmap->SetSize(0, 0);
        PaintBackground(FLayerBitmap.get(), PageRect, Flags, Key);
    }
    // Items without a background paint their content later in Paint, over the target as it then
    // is.
    if (!NoBackground)
        PaintContent(FLayerBitmap.get(), PageRect, Flags, Key);
    return true;
}

void TXDesignItem::Paint(TBitmap* Target, const TRect& PageRect, Cardinal Flags)
{
    if (!FVisible)
        return;
    const TColor Key = KeyColor();
    const bool NoBackground = HasNoBackground();
    if (PrepareLayers(Target, Flags, Key, NoBackground)) {
        const TPoint At = LayerPlace();
        const Integer W = FLayerBitmap->Width(), H = FLayerBitmap->Height();
        // The background is drawn at BgAlpha before the content layer, so the content lies on top.
        if (FUseBgAlpha)
            DrawBitmapKeyed(Target, FBgLayerBitmap.get(), At.X, At.Y, Key, FBgAlpha);
        const TRect Whole = Rect(0, 0, W, H);
        // The layer is refreshed from the target after the background is drawn, so the content
        // lands on the real underlay. It is then copied back at full opacity, and FAlpha is not
        // applied on this path.
        if (NoBackground) {
            if (FUseBgAlpha)
                CopyTargetArea(FLayerBitmap.get(), Target, At.X, At.Y);
            PaintContent(FLayerBitmap.get(), PageRect, Flags, Key);
            DrawBitmapAlpha(Target, FLayerBitmap.get(), At.X, At.Y, Whole, 255);
        } else if (Flags & dpf24Bit) {
            TOwnedPtr<TBitmap> Temp = MakeOwned<TBitmap>();
            Temp->SetPixelFormat(pf32bit);
            Temp->SetSize(W, H);
            CopyTargetArea(Temp.get(), Target, At.X, At.Y);
            DrawLayerBitmapKeyed(Temp.get(), FLayerBitmap.get(), 0, 0, Key, FAlpha);
            DrawBitmapAlpha(Target, Temp.get(), At.X, At.Y, Whole, 255);
        } else
            DrawLayerBitmapKeyed(Target, FLayerBitmap.get(), At.X, At.Y, Key, FAlpha);
    }
    // A layer made again at every render (an item drawn over what lies
    // under it: no background of its own, or its underlay in the layer)
    // is of no use once drawn. Kept, the 4K preview's calendar and
    // schedule held some 13 MB between renders while the settings were
    // open. A print render keeps no layer at all.
    const bool Uncached = FPage && !FPage->CacheLayers;
    // Released layers are rebuilt on the next call, because PrepareLayers then finds that
    // BitmapRect no longer matches the area.
    if (Uncached || NoBackground || FUnderlayInLayer) {
        FLayerBitmap->SetSize(0, 0);
        FBgLayerBitmap->SetSize(0, 0);
    }
    // Keeping the item dirty forces a full rebuild on the next uncached render.
    if (Uncached)
        FDirty = true;
}
