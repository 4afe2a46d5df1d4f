/*
 * Loads stored pictures from graphics, streams and files, decodes them back into graphics, and
 * builds the owned members of picture items and the components that carry them. The loads clear
 * the object first, except a copy from another image object, and clear it again on failure, so
 * their false answer leaves it empty. Decoding during a load runs under XGuarded, whose false
 * answer makes the load fail; ToGraphic lets errors through. Each Init creates a member only when
 * it is missing, and the item AssignFrom methods copy their own members before handing the rest to
 * the base class.
 */
#include "framework/graphics/XMedia.Images.h"
#include "framework/core/XCore.Errors.h"
#include "platform/gdi/JpegImage.h"
#include "platform/gdi/Picture.h"
#include "framework/graphics/XMedia.Converters.h"
#include "platform/rtl/Streams.h"

X_REGISTER_CLASS(TXImageObject)
X_REGISTER_CLASS(TXImageItem)
X_REGISTER_CLASS(TXThnImageItem)
X_REGISTER_CLASS(TXImageGroupItem)
X_REGISTER_CLASS(TXTemplateItem)
X_REGISTER_CLASS(TXImageCollection)
X_REGISTER_CLASS(TXThnImageCollection)
X_REGISTER_CLASS(TXImageGroupCollection)
X_REGISTER_CLASS(TXTemplateCollection)
X_REGISTER_CLASS(TXImageGroupObject)
X_REGISTER_CLASS(TXImagesBox)
X_REGISTER_CLASS(TXTemplatesBox)
X_REGISTER_CLASS(TXCustomImagesGroupBox)
X_REGISTER_CLASS(TXImagesGroupBox)
X_REGISTER_CLASS(TXImagesBoxList)
X_REGISTER_CLASS(TXImageObjectChangedAspect)

X_PUBLISHED(TXImageItem)
{
    // Each published property is read-only: the member object is exposed for its contents and has
    // no setter.
    X_PROP_READONLY(Data, ImageData);
}

X_PUBLISHED(TXThnImageItem)
{
    X_PROP_READONLY(Thn, Thn);
}

X_PUBLISHED(TXImageGroupItem)
{
    X_PROP_READONLY(Images, Images);
}

X_PUBLISHED(TXTemplateItem)
{
    X_PROP_READONLY(TemplateData, TemplateData);
    X_PROP_READONLY(Caption, Caption);
    X_PROP_READONLY(Description, Description);
}

X_PUBLISHED(TXImageGroupObject)
{
    X_PROP_READONLY(Groups, Groups);
}

X_PUBLISHED(TXImagesBox)
{
    X_PROP_READONLY(Images, Images);
}

X_PUBLISHED(TXTemplatesBox)
{
    X_PROP_READONLY(Items, Items);
}

X_PUBLISHED(TXImagesGroupBox)
{
    X_PROP_READONLY(Images, Images);
}

// ---- TXImageObject ----

bool TXImageObject::LoadFromObject(TObject* Source)
{
    // An image object goes to the base class's copy; this path does not clear first.
    if (DynamicCast<TXImageObject>(Source))
        return inherited::LoadFromObject(Source);
    if (auto* Item = DynamicCast<TXImageItem>(Source))
        return LoadFromObject(Item->ImageData());
    Clear();
    auto* Graphic = DynamicCast<TGraphic>(Source);
    if (!Graphic)
        return false;
    const bool Ok = XGuarded(xecReadFailed, false, [&] {
        // InheritsFrom sends every JPEG subclass, TXJPEGImage among them, to the "TJPEGImage"
        // name; other graphics keep their own class name. The stream is rewound for the next
        // reader.
        Graphic->SaveToStream(DataStream());
        DataStream()->SetPosition(0);
        SetDataClass(Graphic->InheritsFrom(TJPEGImage::StaticClass()) ? String(u"TJPEGImage") : Graphic->ClassName());
        SetWidth(Graphic->Width());
        SetHeight(Graphic->Height());
    });
    // A failure after some bytes were written must not leave a half-filled object.
    if (!Ok)
        Clear();
    return Ok;
}

TXImageItem* TXImageCollection::AddImage(TObject* Source, const String& Name)
{
    auto* Item = static_cast<TXImageItem*>(Add());
    Item->SetDisplayName(Name);
    if (!Item->ImageData()->LoadFromObject(Source)) {
        // The item is already in the collection when loading fails, so it is deleted by its index
        // to drop it again.
        Delete(Item->Index());
        return nullptr;
    }
    return Item;
}

bool TXImageObject::LoadFromStream(const String& ADataClass, TStream* Source)
{
    Clear();
    // The picture is decoded only to check the bytes and read their size; it is freed on return,
    // and the bytes are kept by the base load.
    TOwnedPtr<TPicture> Picture(MakeOwned<TPicture>());
    const TGraphicClass Class = StoredGraphicClass(ADataClass);
    // Class and Source are checked first, so an unknown class name or a null stream answers false
    // without decoding.
    const bool Decoded = Class && Source && XGuarded(xecReadFailed, false, [&] {
        ForcePictureType(Picture.get(), Class);
        Source->SetPosition(0);
        Picture->Graphic()->LoadFromStream(Source);
    });
    // The size is taken from Picture only after both the decode and the base load succeed.
    if (!Decoded || !inherited::LoadFromStream(ADataClass, Source)) {
        Clear();
        return false;
    }
    SetWidth(Picture->Width());
    SetHeight(Picture->Height());
    return true;
}

bool TXImageObject::LoadFromFile(const String& AFileName, bool Flag)
{
    Clear();
    TOwnedPtr<TPicture> Picture(MakeOwned<TPicture>());
    // TPicture picks the class; a load that leaves no Graphic also counts as a failure.
    const bool Decoded = XGuarded(xecReadFailed, false, [&] { Picture->LoadFromFile(AFileName); });
    if (!Decoded || !Picture->Graphic() || !inherited::LoadFromFile(AFileName, Flag)) {
        Clear();
        return false;
    }
    // The name here is the graphic's own ClassName, with no JPEG mapping as in LoadFromObject.
    SetDataClass(Picture->Graphic()->ClassName());
    SetWidth(Picture->Width());
    SetHeight(Picture->Height());
    return true;
}

TGraphic* TXImageObject::ToGraphic() const
{
    TMemoryStream* Data = DataStream();
    // An object with no stream or no bytes yields null rather than raising, so callers must check
    // it.
    if (!Data || Data->Size() == 0)
        return nullptr;
    const TGraphicClass Class = StoredGraphicClass(DataClass());
    if (!Class)
        throw EInvalidGraphic(u"Not a picture class: " + DataClass());
    // The owned pointer frees the graphic if LoadFromStream throws; on success the caller takes
    // ownership through release.
    TOwnedPtr<TGraphic> Graphic(NewGraphic(Class));
    Data->SetPosition(0);
    Graphic->LoadFromStream(Data);
    return Graphic.release();
}

// ---- items ----

void TXImageItem::Init()
{
    inherited::Init();
    if (!FData)
        FData.reset(New<TXImageObject>()); // counting off: the item frees it
}

void TXThnImageItem::Init()
{
    inherited::Init();
    if (!FThn)
        FThn.reset(New<TXImageObject>());
}

void TXThnImageItem::SetStoreData(bool Value)
{
    inherited::SetStoreData(Value);
    // The thumbnail gets the same flag as the base call received.
    if (FThn)
        FThn->SetStoreData(Value);
}

bool TXThnImageItem::AssignFrom(TPersistent* Source)
{
    // Self-assignment and a missing thumbnail are skipped; a source that is a plain image item
    // leaves this thumbnail untouched.
    if (auto* Other = DynamicCast<TXThnImageItem>(Source); Other && Other != this && FThn)
        FThn->Assign(Other->FThn.get());
    return inherited::AssignFrom(Source);
}

void TXImageGroupItem::Init()
{
    inherited::Init();
    if (!FImages)
        FImages.reset(New<TXImageCollection>(this));
}

void TXTemplateItem::Init()
{
    inherited::Init();
    if (!FTemplateData)
        FTemplateData.reset(New<TXStreamObject>());
    if (!FCaption)
        FCaption.reset(New<TXStringCollection<>>(this));
    if (!FDescription)
        FDescription.reset(New<TXStringCollection<>>(this));
}

void TXTemplateItem::SetStoreData(bool Value)
{
    inherited::SetStoreData(Value);
    if (FTemplateData)
        FTemplateData->SetStoreData(Value);
}

bool TXTemplateItem::AssignFrom(TPersistent* Source)
{
    // The members are used without a null check, so Init must have created all three on both
    // sides.
    if (auto* Other = DynamicCast<TXTemplateItem>(Source); Other && Other != this) {
        FTemplateData->Assign(Other->FTemplateData.get());
        FCaption->Assign(Other->FCaption.get());
        FDescription->Assign(Other->FDescription.get());
    }
    return inherited::AssignFrom(Source);
}

void TXImageGroupObject::Init()
{
    inherited::Init();
    if (!FGroups)
        FGroups.reset(New<TXImageGroupCollection>(this));
}

// ---- components ----

void TXImagesBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FImages.reset(New<TXImageCollection>(this));
}

bool TXImagesBox::AssignFrom(TPersistent* Source)
{
    // Any other source goes to the base class; a box source is handled wholly here and the base is
    // never called.
    auto* Other = DynamicCast<TXImagesBox>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    // Cleared first, a box given itself would lose its pictures.
    if (Other != this) {
        FImages->Clear();
        // Clear before AppendFrom makes this a copy of the other box's items, not a merge.
        FImages->AppendFrom(Other->FImages.get());
    }
    return true;
}

void TXTemplatesBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FItems.reset(New<TXTemplateCollection>(this));
}

bool TXTemplatesBox::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXTemplatesBox>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    // Self is skipped for the same reason as in TXImagesBox: clearing first would empty both
    // sides.
    if (Other != this) {
        FItems->Clear();
        FItems->AppendFrom(Other->FItems.get());
    }
    return true;
}

void TXCustomImagesGroupBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The group object is held by FImages alone; unlike the collections above, no owner is passed.
    FImages.reset(New<TXImageGroupObject>());
}
