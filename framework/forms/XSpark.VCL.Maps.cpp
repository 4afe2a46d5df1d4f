/*
 * Implements image maps: a control whose picture changes per paint state, with areas whose state
 * bits follow the mouse. TXCustomMap passes its mouse events to the current state object of its
 * TXAreasHandler, and ChooseState picks that object from whether every state index points at the
 * normal picture. Area 0 is the background: hit tests skip it, and it takes hot, pressed and on
 * when no other area holds the point. Pictures are decoded on first use and cached until
 * ImagesChanged. Setting a bit can run handlers that free the map or replace the state, so mouse
 * code checks a TLifeWatch after such calls.
 */
#include "framework/forms/XSpark.VCL.Maps.h"
#include "framework/core/XCore.Errors.h"
#include "framework/graphics/XMedia.Converters.h"
#include "framework/graphics/XMedia.Resample.h"
#include "framework/graphics/XMedia.Types.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageMap.h"
#include "platform/win/Painting.h"
#include <cmath>
#include <limits>

using XSpark::Actions::Hit::TXAreaCollection;

X_REGISTER_CLASS(TXAreasHandlerState)
X_REGISTER_CLASS(TXImageAreasHandlerState)
X_REGISTER_CLASS(TXImagesAreasHandlerState)
X_REGISTER_CLASS(TXAreasHandler)
X_REGISTER_CLASS(TXCustomMap)
X_REGISTER_CLASS(TXMap)
X_REGISTER_CLASS(TXContainedMap)

X_MESSAGES(TXCustomMap)
{
    X_MESSAGE(CM_MOUSEENTER, CMMouseEnter);
    X_MESSAGE(CM_MOUSELEAVE, CMMouseLeave);
    // Outside design time the background erase is skipped; Paint covers the clip, so nothing is
    // cleared before it draws.
    X_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd);
}

X_PUBLISHED(TXCustomMap)
{
    X_EVENT(OnAreaSelected, OnAreaSelected);
    X_EVENT(OnAreaDeselected, OnAreaDeselected);
    X_EVENT(OnHitCommand, OnHitCommand);
}

X_PUBLISHED(TXMap)
{
    X_PROP(AutoSize, AutoSize, SetAutoSize).Default(false);
}

X_PUBLISHED(TXContainedMap)
{
    X_PROP(Areas, Areas, SetAreas);
    X_PROP(Images, Images, SetImages);
    X_METHOD(AreasHit);
    X_METHOD(AreasSelected);
    X_METHOD(AreasDeselected);
}

namespace {

// Bit numbers, not masks: HasBit shifts them, so BitHot tests mask 1 << 2 = 4.
constexpr Integer BitHot = 2;
constexpr Integer BitOn = 4;
constexpr Integer BitPressed = 6;

bool Holds(TXHitAreaItem* Item, Integer X, Integer Y)
{
    return IsPointInRect(TPoint { X, Y }, Item->Rect());
}

bool HasBit(TXHitAreaItem* Item, Integer Bit)
{
    return (Item->State() & (1 << Bit)) != 0;
}

// Value x Num / Den rounded, in 64 bits, kept within 32 bits.
Integer ScaledCoord(Integer Value, Integer Num, Integer Den)
{
    // The product is taken in 64 bits so it cannot overflow before the division. For example,
    // Value 50, Num 300, Den 200 gives 15000 / 200 = 75. The result is clamped to plus or minus
    // the Integer maximum. ScaleMapData returns before any call with a zero Den.
    const double R = std::nearbyint(double(Int64(Value) * Num) / double(Den));
    const double Lim = double(std::numeric_limits<Integer>::max());
    return Integer(std::clamp(R, -Lim, Lim));
}

} // namespace

// ---- states ----

void TXAreasHandlerState::Create(TXAreasHandler* AHandler)
{
    inherited::Create();
    FHandler = AHandler;
}

// One picture serves every state, so hot is cleared on all areas, area 0 included, without any
// repaint.
void TXImageAreasHandlerState::MouseLeave()
{
    for (Integer I = 0; I < FHandler->Areas()->Count(); ++I)
        FHandler->Area(I)->ExcludeState(BitHot);
}

void TXImageAreasHandlerState::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    if (Button != mbLeft || !FHandler->Map()->Enabled())
        return;
    // AreaAt never returns 0, so Target > 0 means a real area. Anything else falls to the
    // background, which is pressed only when it has a hit type. A disabled area under the point
    // takes nothing, and the background does not take the press in its place.
    const Integer Target = FHandler->AreaAt(X, Y);
    if (Target > 0) {
        if (FHandler->Area(Target)->IsEnabled())
            FHandler->Area(Target)->IncludeState(BitPressed);
    } else if (TXHitAreaItem* Back = FHandler->Area(0); Back && Back->Hit() != xhtNone)
        Back->IncludeState(BitPressed);
}

void TXImageAreasHandlerState::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    if (Button != mbLeft || !FHandler->Map()->Enabled())
        return;
    const Integer Target = FHandler->AreaAt(X, Y);
    // Item is the area under the point, else area 0. It is null only when the collection is empty.
    // A disabled area under the point gets no "on".
    TXHitAreaItem* Item = Target > 0 ? FHandler->Area(Target) : FHandler->Area(0);
    if (Item && (Target <= 0 || Item->IsEnabled())) {
        // Setting "on" runs the area's action and the map's handlers.
        TLifeWatch Watch(LifeMark());
        Item->IncludeState(BitOn);
        if (Watch.Freed())
            return;
    }
    // Pressed is cleared on every area, area 0 included, wherever the button was released.
    for (Integer I = 0; I < FHandler->Areas()->Count(); ++I)
        FHandler->Area(I)->ExcludeState(BitPressed);
}

void TXImageAreasHandlerState::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    if (!FHandler->Map()->Enabled())
        return;
    TXHitAreaItem* Target = nullptr;
    // The last area from 1 that holds the point becomes the target. Areas that do not hold it lose
    // hot.
    for (Integer I = 1; I < FHandler->Areas()->Count(); ++I) {
        TXHitAreaItem* A = FHandler->Area(I);
        if (Holds(A, X, Y))
            Target = A;
        else
            A->ExcludeState(BitHot);
    }
    TXHitAreaItem* Back = FHandler->Area(0);
    if (!Target) {
        if (Back) {
            Back->IncludeState(BitHot);
            // CancelAlways is true here, so the hint is reset and any shown hint is cancelled even
            // when the text is the same.
            FHandler->TakeCursorAndHint(Back, true);
        }
        return;
    }
    if (Back)
        Back->ExcludeState(BitHot);
    Target->IncludeState(BitHot);
    // CancelAlways is false, so while the mouse stays in one area the hint is left as it is.
    FHandler->TakeCursorAndHint(Target, false);
}

bool TXImagesAreasHandlerState::StateImageDiffers(TXPaintState StateA, TXPaintState StateB) const
{
    // Compares the picture indexes the two states resolve to. For example, if hot and off map to
    // the same index, a change of hot needs no repaint.
    return StateImageIndex(FHandler->Indexes(), StateA) != StateImageIndex(FHandler->Indexes(), StateB);
}

void TXImagesAreasHandlerState::MouseLeave()
{
    TXHitAreaItem* Back = FHandler->Area(0);
    // The background's state is drawn under every area. So if it was hot, the whole map repaints
    // once and the areas are not invalidated one by one.
    const bool BackWasHot = Back && HasBit(Back, BitHot);
    if (Back)
        Back->ExcludeState(BitHot);
    bool Any = false;
    for (Integer I = 1; I < FHandler->Areas()->Count(); ++I) {
        TXHitAreaItem* A = FHandler->Area(I);
        const TXPaintState Old = A->PaintState();
        A->ExcludeState(BitHot);
        if (!BackWasHot && StateImageDiffers(Old, A->PaintState())) {
            FHandler->InvalidateArea(A);
            Any = true;
        }
    }
    if (BackWasHot)
        FHandler->RepaintMap();
    else if (Any)
        FHandler->UpdateMap();
}

void TXImagesAreasHandlerState::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    if (Button != mbLeft || !FHandler->Map()->Enabled())
        return;
    const Integer Target = FHandler->AreaAt(X, Y);
    if (Target > 0) {
        TXHitAreaItem* A = FHandler->Area(Target);
        const TXPaintState Old = A->PaintState();
        // The result of IncludeState gates the repaint, together with whether the pressed picture
        // differs from the old one.
        if (A->IsEnabled() && A->IncludeState(BitPressed) && StateImageDiffers(Old, A->PaintState())) {
            FHandler->InvalidateArea(A);
            FHandler->UpdateMap();
        }
    } else if (TXHitAreaItem* Back = FHandler->Area(0); Back && Back->Hit() != xhtNone) {
        // A pressed background changes what lies under all areas, so the whole map repaints.
        if (Back->IncludeState(BitPressed))
            FHandler->RepaintMap();
    }
}

void TXImagesAreasHandlerState::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    if (Button != mbLeft || !FHandler->Map()->Enabled())
        return;
    const Integer Target = FHandler->AreaAt(X, Y);
    TXHitAreaItem* Back = FHandler->Area(0);
    bool Changed = false;
    {
        // Setting "on" runs the area's action and the map's handlers.
        TLifeWatch Watch(LifeMark());
        if (Target > 0) {
            TXHitAreaItem* A = FHandler->Area(Target);
            if (A->IsEnabled()) {
                const TXPaintState Old = A->PaintState();
                // Pressed is dropped before "on" is set, so the area paints as on and not as
                // pressed.
                A->ExcludeState(BitPressed);
                Changed = A->IncludeState(BitOn);
                if (Watch.Freed())
                    return;
                // The handler may have replaced the areas, so the area is fetched again by index
                // and may now be null.
                A = FHandler->Area(Target);
                if (A && StateImageDiffers(Old, A->PaintState()))
                    FHandler->InvalidateArea(A);
            }
        } else if (Back) {
            Changed = Back->IncludeState(BitOn);
            if (Watch.Freed())
                return;
        }
    }
    // Area 0 is fetched again after the watch for the same reason.
    Back = FHandler->Area(0);
    const bool BackLost = Back && Back->ExcludeState(BitPressed);
    // A new "on" or a background that lost pressed triggers a full repaint, which also covers the
    // areas whose pressed bit is cleared here.
    if (Changed || BackLost) {
        for (Integer I = 1; I < FHandler->Areas()->Count(); ++I)
            FHandler->Area(I)->ExcludeState(BitPressed);
        FHandler->RepaintMap();
        return;
    }
    bool Any = false;
    for (Integer I = 1; I < FHandler->Areas()->Count(); ++I) {
        TXHitAreaItem* A = FHandler->Area(I);
        const TXPaintState Old = A->PaintState();
        if (A->ExcludeState(BitPressed) || StateImageDiffers(Old, A->PaintState())) {
            FHandler->InvalidateArea(A);
            Any = true;
        }
    }
    if (Any)
        FHandler->UpdateMap();
}

void TXImagesAreasHandlerState::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    if (!FHandler->Map()->Enabled())
        return;
    TXHitAreaItem* Target = nullptr;
    bool Any = false;
    // The first pass clears hot on the areas the mouse left and invalidates those whose picture
    // changed, before hot moves to the target.
    for (Integer I = 1; I < FHandler->Areas()->Count(); ++I) {
        TXHitAreaItem* A = FHandler->Area(I);
        if (Holds(A, X, Y)) {
            Target = A;
            continue;
        }
        const TXPaintState Old = A->PaintState();
        if (A->ExcludeState(BitHot) && StateImageDiffers(Old, A->PaintState())) {
            FHandler->InvalidateArea(A);
            Any = true;
        }
    }
    if (Any)
        FHandler->UpdateMap();
    TXHitAreaItem* Back = FHandler->Area(0);
    if (!Target) {
        if (Back) {
            if (Back->IncludeState(BitHot))
                FHandler->RepaintMap();
            FHandler->TakeCursorAndHint(Back, true);
        }
        return;
    }
    // If the background loses hot, a full repaint is needed, and it also draws the target's new
    // state.
    const bool LeftBack = Back && Back->ExcludeState(BitHot);
    const TXPaintState Old = Target->PaintState();
    Target->IncludeState(BitHot);
    if (LeftBack)
        FHandler->RepaintMap();
    else if (StateImageDiffers(Old, Target->PaintState())) {
        FHandler->InvalidateArea(Target);
        FHandler->UpdateMap();
    }
    FHandler->TakeCursorAndHint(Target, false);
}

// ---- handler ----

void TXAreasHandler::Create(TXCustomMap* AMap)
{
    inherited::Create();
    FMap = AMap;
    // The map has no areas yet at this point, so the plain state, which does nothing, is chosen.
    ChooseState();
}

void TXAreasHandler::ChooseState()
{
    TClass Class = TXAreasHandlerState::StaticClass();
    if (FAreas) {
        const Integer Normal = StateImageIndex(FIndexes, cstOff);
        // For example, indexes that all equal the off picture's index give the one-picture state.
        // An index that differs for, say, the hot state gives the state that repaints areas.
        const bool OnePicture = std::all_of(FIndexes.begin(), FIndexes.end(), [&](Integer I) { return I == Normal; });
        Class = OnePicture ? TXImageAreasHandlerState::StaticClass() : TXImagesAreasHandlerState::StaticClass();
    }
    TOwnedPtr<TXAreasHandlerState> Next(Construct(static_cast<TXAreasHandlerState*>(Class->NewInstance()), this));
    // The old state may be running (a handler set new pictures): it sees
    // its mark go and touches nothing more.
    FState.swap(Next);
}

Integer TXAreasHandler::AreaAt(Integer X, Integer Y) const
{
    if (!FAreas)
        return -1;
    // Area 0 is skipped, so the background never counts as the area under the point.
    for (Integer I = 1; I < FAreas->Count(); ++I)
        if (Holds(FAreas->Items(I), X, Y))
            return I;
    return -1;
}

TXHitAreaItem* TXAreasHandler::Area(Integer Index) const
{
    // Returns null for an index out of range or when there are no areas, so Area(0) is null on an
    // empty collection.
    return FAreas && Index >= 0 && Index < FAreas->Count() ? FAreas->Items(Index) : nullptr;
}

void TXAreasHandler::TakeCursorAndHint(TXHitAreaItem* Item, bool CancelAlways)
{
    // The cursor is always taken; only the hint is compared.
    FMap->SetCursor(Item->Cursor());
    if (!CancelAlways && FMap->Hint() == Item->Hint())
        return;
    FMap->SetHint(Item->Hint());
    if (Application)
        Application->CancelHint();
}

void TXAreasHandler::InvalidateArea(TXHitAreaItem* Item)
{
    // There is nothing to invalidate before the window exists. bErase is false, so the background
    // is not erased first.
    if (!FMap->HandleAllocated())
        return;
    const TRect& R = Item->Rect();
    const RECT Area { R.Left, R.Top, R.Right, R.Bottom };
    InvalidateRect(FMap->Handle(), &Area, false);
}

void TXAreasHandler::UpdateMap()
{
    if (FMap->HandleAllocated())
        UpdateWindow(FMap->Handle());
}

void TXAreasHandler::RepaintMap()
{
    FMap->Repaint();
}

// ---- map ----

void TXCustomMap::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    TControlStyle Style = ControlStyle();
    // csAcceptsControls lets child controls sit on the map. csOpaque marks the control as painting
    // its whole rectangle, which WMEraseBkgnd relies on.
    Style.Include(csAcceptsControls);
    Style.Include(csOpaque);
    SetControlStyle(Style);
    FHandler.reset(New<TXAreasHandler>(this));
}

void TXCustomMap::BeforeDestruction()
{
    // The data is borrowed. Once it is null, Picture, SizeToPicture and Paint return early if they
    // are called during the inherited teardown.
    FMapData = nullptr;
    inherited::BeforeDestruction();
}

LRESULT TXCustomMap::HitTest(TPoint Point)
{
    TXAreaCollection* Areas = FHandler->Areas();
    if (!Areas || Areas->Count() == 0)
        return HitTypeToNCHitTest(xhtClient);
    Integer I = FHandler->AreaAt(Point.X, Point.Y);
    // A point outside every area takes area 0's hit type.
    if (I < 0)
        I = 0;
    return HitTypeToNCHitTest(Areas->Items(I)->Hit());
}

void TXCustomMap::SetMapData(TXMapDataObject* MapData)
{
    FMapData = MapData;
    ImagesChanged();
}

void TXCustomMap::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    SizeToPicture();
}

void TXCustomMap::ImagesChanged()
{
    FPictures.clear();
    FDecoded.clear();
    SizeToPicture();
    Invalidate();
}

void TXCustomMap::SizeToPicture()
{
    if (!FAutoSize || !FMapData || ComponentState().Contains(csDesigning))
        return;
    // A disabled map sizes itself to the disabled picture. A side of 0 leaves the bounds
    // unchanged.
    const TXSize S = PictureSize(StateImageIndex(FHandler->Indexes(), Enabled() ? cstOff : cstDis));
    if (S.Width > 0 && S.Height > 0)
        SetBounds(Left(), Top(), S.Width, S.Height);
}

TBitmap* TXCustomMap::Picture(Integer Index)
{
    if (!FMapData || Index < 0 || Index >= FMapData->Images()->Count())
        return nullptr;
    // A change in the image count drops the whole cache and its decoded flags.
    if (FPictures.size() != size_t(FMapData->Images()->Count())) {
        FPictures.clear();
        FPictures.resize(size_t(FMapData->Images()->Count()));
        FDecoded.assign(FPictures.size(), false);
    }
    if (!FDecoded[size_t(Index)]) {
        // Decoded once; one that fails stays empty.
        FDecoded[size_t(Index)] = true;
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        IPtr<IXObjectConverter<TBitmap*>>(
            New<TXImageObjectToBitmapConverter>(FMapData->Images()->Items(Index)->ImageData()))
            ->Convert(Bmp.get());
        if (!Bmp->Empty())
            FPictures[size_t(Index)] = std::move(Bmp);
    }
    return FPictures[size_t(Index)].get();
}

TXSize TXCustomMap::PictureSize(Integer Index)
{
    if (!FMapData || Index < 0 || Index >= FMapData->Images()->Count())
        return {};
    TXImageObject* Object = FMapData->Images()->Items(Index)->ImageData();
    // The stored size is used when StoredSizeUsable accepts it. Otherwise the picture is decoded
    // to measure it.
    if (StoredSizeUsable(Object->Width(), Object->Height()))
        return Object->ImageSize();
    TBitmap* Bmp = Picture(Index);
    return Bmp ? TXSize { Bmp->Width(), Bmp->Height() } : TXSize {};
}

void TXCustomMap::Paint()
{
    inherited::Paint();
    if (!FMapData || FMapData->Images()->Count() == 0)
        return;
    TCanvas* C = Canvas();
    const TRect Clip = C->ClipRect();
    // Each part from the same place of the picture of its state.
    auto DrawPart = [&](TXPaintState State, const TRect& Part) {
        TBitmap* Bmp = Picture(StateImageIndex(FHandler->Indexes(), State));
        TRect Inside;
        // Source and destination share coordinates, so picture pixel (x, y) lands at client (x,
        // y). Parts outside the picture keep what inherited Paint drew.
        if (Bmp && RectIntersect(Part, Rect(0, 0, Bmp->Width(), Bmp->Height()), Inside))
            C->CopyRect(Inside, Bmp->Canvas(), Inside);
    };
    // The background uses the map's enabled state, not area 0's paint state. Areas are then drawn
    // from 1.
    DrawPart(Enabled() ? cstOff : cstDis, Clip);
    if (TXAreaCollection* Areas = FHandler->Areas())
        for (Integer I = 1; I < Areas->Count(); ++I) {
            TRect Part;
            if (RectIntersect(Clip, Areas->Items(I)->Rect(), Part))
                DrawPart(Areas->Items(I)->PaintState(), Part);
        }
}

void TXCustomMap::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    // The inherited call fires OnMouseDown, which may free the map. If that happens, FHandler is
    // not touched.
    TLifeWatch Watch(LifeMark());
    inherited::MouseDown(Button, Shift, X, Y);
    if (!Watch.Freed())
        FHandler->State()->MouseDown(Button, Shift, X, Y);
}

void TXCustomMap::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(LifeMark());
    inherited::MouseUp(Button, Shift, X, Y);
    if (!Watch.Freed())
        FHandler->State()->MouseUp(Button, Shift, X, Y);
}

void TXCustomMap::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(LifeMark());
    inherited::MouseMove(Shift, X, Y);
    if (!Watch.Freed())
        FHandler->State()->MouseMove(Shift, X, Y);
}

void TXCustomMap::CMMouseEnter(TMessage& Message)
{
    TLifeWatch Watch(LifeMark());
    X_INHERITED_MESSAGE(Message);
    if (!Watch.Freed())
        FHandler->State()->MouseEnter();
}

void TXCustomMap::CMMouseLeave(TMessage& Message)
{
    TLifeWatch Watch(LifeMark());
    X_INHERITED_MESSAGE(Message);
    if (!Watch.Freed())
        FHandler->State()->MouseLeave();
}

void TXCustomMap::WMEraseBkgnd(TMessage& Message)
{
    if (ComponentState().Contains(csDesigning))
        X_INHERITED_MESSAGE(Message);
    else
        Message.Result = 1;
}

// The first picture sets the reference size. For example, with a reference of 200 x 100 and a
// target of 400 x 300, area (10, 20, 50, 40) becomes (20, 60, 100, 120). Every area is scaled,
// area 0 included.
void TXCustomMap::ScaleMapData(TXMapDataObject* MapData, Integer Width, Integer Height)
{
    if (!MapData || MapData->Images()->Count() == 0)
        return;
    TXImageObject* First = MapData->Images()->Items(0)->ImageData();
    TXSize Own = First->ImageSize();
    if (Own.Width == 0 || Own.Height == 0)
        return;
    // If the stored size is not usable, the first picture is decoded to measure it; an empty
    // result ends the scaling at the next check.
    if (!StoredSizeUsable(Own.Width, Own.Height)) {
        // A size from the data beyond the cap gives way to the picture's.
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        IPtr<IXObjectConverter<TBitmap*>>(New<TXImageObjectToBitmapConverter>(First))->Convert(Bmp.get());
        Own = { Bmp->Width(), Bmp->Height() };
    }
    if (Own.Width == 0 || Own.Height == 0)
        return;
    TXAreaCollection* Areas = MapData->Areas();
    for (Integer I = 0; I < Areas->Count(); ++I) {
        const TRect& R = Areas->Items(I)->Rect();
        Areas->Items(I)->SetRect(Rect(ScaledCoord(R.Left, Width, Own.Width), ScaledCoord(R.Top, Height, Own.Height),
            ScaledCoord(R.Right, Width, Own.Width), ScaledCoord(R.Bottom, Height, Own.Height)));
    }
    for (Integer I = 0; I < MapData->Images()->Count(); ++I) {
        TXImageObject* Object = MapData->Images()->Items(I)->ImageData();
        // Each picture is scaled by the same ratio from its own size, so pictures of different
        // sizes keep their proportions to the reference.
        const Integer W = ScaledCoord(Object->Width(), Width, Own.Width);
        const Integer H = ScaledCoord(Object->Height(), Height, Own.Height);
        // An icon only gets its new size; its data is not resampled.
        if (Object->IsIcon()) {
            Object->SetWidth(W);
            Object->SetHeight(H);
            continue;
        }
        if (Object->DataStream()->Size() == 0)
            continue;
        // Each picture is guarded on its own. CheckGraphicSize rejects an unworkable W x H before
        // any decoding.
        XGuarded(xecReadFailed, false, [&] {
            CheckGraphicSize(W, H);
            TOwnedPtr<TBitmap> Source(MakeOwned<TBitmap>());
            IPtr<IXObjectConverter<TBitmap*>>(New<TXImageObjectToBitmapConverter>(Object))->Convert(Source.get());
            if (Source->Empty())
                return;
            // The source is made 32-bit before it is resampled.
            Source->SetPixelFormat(pf32bit);
            TOwnedPtr<TBitmap> Scaled(MakeOwned<TBitmap>());
            ResampleBitmap(Source.get(), Scaled.get(), W, H);
            Object->LoadFromObject(Scaled.get());
        });
    }
}

// ---- contained map ----

void TXContainedMap::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The map owns this data, and its areas, pictures and indexes live here.
    FOwnData.reset(New<TXMapDataObject>());
    FOwnData->SetOwner(this);
    GetStateImageIndexesOfCollection(FOwnData->Images(), AreasHandler()->Indexes());
    TXAreaCollection* A = FOwnData->Areas();
    // MethodAddress finds these handlers by name, which is why they are published with X_METHOD.
    A->OnHit.SetMethod({ MethodAddress(StaticClass(), u"AreasHit"), this });
    A->OnAreaSelected.SetMethod({ MethodAddress(StaticClass(), u"AreasSelected"), this });
    A->OnAreaDeselected.SetMethod({ MethodAddress(StaticClass(), u"AreasDeselected"), this });
    AreasHandler()->SetAreas(A);
    AreasHandler()->ChooseState();
    // inherited:: is called directly to skip the override, which would copy the data into itself
    // and work out the indexes again.
    inherited::SetMapData(FOwnData.get());
}

void TXContainedMap::AreasHit(TObject* Owner, TXHitItem* Item)
{
    // The event is copied before the call, so a handler that replaces OnHitCommand does not change
    // the call already running.
    const TXHitCommandEvent Call = OnHitCommand;
    Call(this, 0, Item->Hit(), Item->DisplayName(), Item->Command(), Item->Args());
}

void TXContainedMap::AreasSelected(TObject* Owner, TXHitAreaItem* Item)
{
    const TXAreaEvent Call = OnAreaSelected;
    Call(this, Item);
}

void TXContainedMap::AreasDeselected(TObject* Owner, TXHitAreaItem* Item)
{
    const TXAreaEvent Call = OnAreaDeselected;
    Call(this, Item);
}

void TXContainedMap::SetMapData(TXMapDataObject* MapData)
{
    // A null argument or the own data copies nothing; the indexes and state are still refreshed.
    if (MapData && MapData != FOwnData.get())
        FOwnData->Assign(MapData);
    GetStateImageIndexesOfCollection(FOwnData->Images(), AreasHandler()->Indexes());
    AreasHandler()->ChooseState();
    inherited::SetMapData(FOwnData.get());
}

void TXContainedMap::SetAreas(TXAreaCollection* Value)
{
    // The new areas are copied with the current pictures kept. The cached bitmaps stay valid, so
    // an Invalidate is enough.
    CopyMapContent(FOwnData->Areas(), FOwnData->Images(), Value, FOwnData->Images());
    AreasHandler()->ChooseState();
    Invalidate();
}

void TXContainedMap::SetImages(TXImageCollection* Value)
{
    // The pictures change, so the indexes are worked out again and ImagesChanged drops the decoded
    // bitmaps.
    CopyMapContent(FOwnData->Areas(), FOwnData->Images(), FOwnData->Areas(), Value);
    GetStateImageIndexesOfCollection(FOwnData->Images(), AreasHandler()->Indexes());
    AreasHandler()->ChooseState();
    ImagesChanged();
}

void TXContainedMap::LoadMap(TXMapObject* MapObject)
{
    XGuarded(xecReadFailed, false, [&] {
        if (!MapObject)
            return;
        CopyMapContent(FOwnData->Areas(), FOwnData->Images(), MapObject->Areas(), MapObject->Images());
        // An object without areas gets one area covering the control at its current size; as area
        // 0, it is the background.
        if (FOwnData->Areas()->Count() == 0) {
            TXHitAreaItem* All = FOwnData->Areas()->Add();
            All->SetRect(Rect(0, 0, Width(), Height()));
        }
        GetStateImageIndexes(FOwnData->Images(), MapObject->ImagesSuffix(), AreasHandler()->Indexes());
        AreasHandler()->ChooseState();
        ImagesChanged();
        // Each side is applied only when it is positive, so a side of 0 keeps the control's
        // current value.
        Integer W = MapObject->Width(), H = MapObject->Height();
        if (W > 0 && H > 0 && !StoredSizeUsable(W, H)) {
            // A size from the data beyond the cap gives way to the picture's.
            const TXSize S = PictureSize(StateImageIndex(AreasHandler()->Indexes(), cstOff));
            W = S.Width;
            H = S.Height;
        }
        if (W > 0)
            SetWidth(W);
        if (H > 0)
            SetHeight(H);
    });
    // Invalidate runs even for a null object or a failed load.
    Invalidate();
}
