/*
 * Registers the map classes, publishes their streamed properties and implements initialising,
 * resetting and copying them. Each class creates its owned hit item or collections in Init, so
 * Init must run before AssignFrom or the accessors dereference them. Copying goes through
 * AssignFrom: a class copies its own fields, then usually hands the source on to its base class.
 * CopyMapContent replaces areas and pictures for both the custom map and the map data object.
 */
#include "framework/forms/XSpark.Maps.h"
#include "platform/rtl/TypInfo.h"

using XSpark::Actions::Hit::TXAreaCollection;

X_REGISTER_CLASS(TXSimpleMapObject)
X_REGISTER_CLASS(TXCustomMapObject)
X_REGISTER_CLASS(TXMapObject)
X_REGISTER_CLASS(TXMapDataObject)

X_PUBLISHED(TXSimpleMapObject)
{
    // These defaults match the field initialisers and ResetMapValues (255, 50, false).
    X_PROP(Alpha, Alpha, SetAlpha).Default(255);
    X_PROP(BlendContrast, BlendContrast, SetBlendContrast).Default(50);
    X_PROP(Blend, Blend, SetBlend).Default(false);
    X_PROP_READONLY(Hit, Hit);
}

X_PUBLISHED(TXCustomMapObject)
{
    X_PROP(ImagesSuffix, ImagesSuffix, SetImagesSuffix);
}

X_PUBLISHED(TXMapObject)
{
    X_PROP_READONLY(Areas, Areas);
    // Stored ties the picture list to StoreData, so it is streamed as a property only when that
    // predicate holds.
    X_PROP_READONLY(Images, Images).Stored(&TXMapObject::StoreData);
}

X_PUBLISHED(TXMapDataObject)
{
    X_PROP_READONLY(Areas, Areas);
    X_PROP_READONLY(Images, Images);
}

void CopyMapContent(TXAreaCollection* TargetAreas, TXImageCollection* TargetImages, TXAreaCollection* Areas,
    TXImageCollection* Images)
{
    // A map given its own collections keeps them.
    if (Areas != TargetAreas) {
        // Clearing before appending makes the target an exact copy rather than a union; a null
        // source leaves the target empty.
        TargetAreas->Clear();
        if (Areas)
            TargetAreas->AppendFrom(Areas);
    }
    if (Images != TargetImages) {
        TargetImages->Clear();
        if (Images)
            TargetImages->AppendFrom(Images);
    }
}

// ---- TXSimpleMapObject ----

void TXSimpleMapObject::Init()
{
    inherited::Init();
    // The guard keeps an existing hit item if Init runs again.
    if (!FHit)
        FHit.reset(New<TXHitItem>(nullptr));
}

void TXSimpleMapObject::ResetMapValues()
{
    FAlpha = 255;
    FBlendContrast = 50;
    FBlend = false;
    // Without a hit item only the plain values are reset.
    if (!FHit)
        return;
    FHit->SetHit(xhtNone);
    FHit->SetCursor(0);
    FHit->SetCaption({});
    FHit->SetCommand({});
    FHit->SetArgs({});
    FHit->SetHint({});
}

void TXSimpleMapObject::Clear()
{
    inherited::Clear();
    ResetMapValues();
}

bool TXSimpleMapObject::AssignFrom(TPersistent* Source)
{
    // A self-assignment skips the field copy, so the hit item is never assigned onto itself; the
    // base class still gets the source.
    if (auto* Other = DynamicCast<TXSimpleMapObject>(Source); Other && Other != this) {
        FAlpha = Other->FAlpha;
        FBlendContrast = Other->FBlendContrast;
        FBlend = Other->FBlend;
        FHit->Assign(Other->FHit.get());
    }
    return inherited::AssignFrom(Source);
}

// ---- TXCustomMapObject ----

void TXCustomMapObject::Init()
{
    inherited::Init();
    // Both collections are created only if missing, so a second Init keeps their contents.
    if (!FAreas)
        FAreas.reset(New<TXAreaCollection>(static_cast<TPersistent*>(this)));
    if (!FImages)
        FImages.reset(New<TXImageCollection>(static_cast<TPersistent*>(this)));
}

bool TXCustomMapObject::AssignFrom(TPersistent* Source)
{
    // No self check is needed here: CopyMapContent leaves a target alone when it is also the
    // source.
    if (auto* Other = DynamicCast<TXCustomMapObject>(Source)) {
        FImagesSuffix = Other->FImagesSuffix;
        CopyMapContent(FAreas.get(), FImages.get(), Other->Areas(), Other->Images());
    }
    return inherited::AssignFrom(Source);
}

// ---- TXMapDataObject ----

void TXMapDataObject::Init()
{
    inherited::Init();
    if (!FAreas)
        FAreas.reset(New<TXAreaCollection>(static_cast<TPersistent*>(this)));
    if (!FImages)
        FImages.reset(New<TXImageCollection>(static_cast<TPersistent*>(this)));
}

bool TXMapDataObject::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXMapDataObject>(Source);
    // Only map data is copied here, and that path returns without calling the base class, so Owner
    // is never copied.
    if (!Other)
        return inherited::AssignFrom(Source);
    CopyMapContent(FAreas.get(), FImages.get(), Other->Areas(), Other->Images());
    return true;
}

Integer TXMapDataObject::Width() const
{
    // Only the first picture counts. Example: with pictures of 640x480 and 800x600, Width is 640
    // and Height 480.
    return FImages->Count() > 0 ? FImages->Items(0)->ImageData()->Width() : 0;
}

Integer TXMapDataObject::Height() const
{
    return FImages->Count() > 0 ? FImages->Items(0)->ImageData()->Height() : 0;
}
