/*
 * Three filer groups tie the encoded bytes of stored pictures to named entries. The item hooks run
 * once per collection item, and the object hooks run once for the group's single Data object. Each
 * hook acts only when the object is an image item that has a picture object, and passes anything
 * else over. The thumbnail group runs the base hooks first, so "Data" is handled before "ThnData"
 * for every item.
 */
#include "framework/graphics/XMedia.Images.Filers.h"

X_REGISTER_CLASS(TXRImageFilerGroup)
X_REGISTER_CLASS(TXRThnImageFilerGroup)
X_REGISTER_CLASS(TXRImageItemFilerGroup)

void TXRImageFilerGroup::Create()
{
    inherited::Create();
    DefaultName = u"Images";
    ItemHeaderKind = 1000;
}

void TXRImageFilerGroup::ItemDataLoaded(TObject* Item)
{
    if (auto* Image = DynamicCast<TXImageItem>(Item); Image && Image->ImageData())
        BindEntry(u"Data", Image->ImageData()->DataStream(), false);
}

void TXRImageFilerGroup::RegisterItemData(TObject* Item)
{
    if (auto* Image = DynamicCast<TXImageItem>(Item); Image && Image->ImageData())
        RegisterEntry(u"Data", Image->ImageData()->DataStream());
}

void TXRThnImageFilerGroup::ItemDataLoaded(TObject* Item)
{
    inherited::ItemDataLoaded(Item);
    // A thumbnail item with no thumbnail object still has its "Data" handled by the base call
    // above; only the "ThnData" step is skipped.
    if (auto* Thn = DynamicCast<TXThnImageItem>(Item); Thn && Thn->Thn())
        BindEntry(u"ThnData", Thn->Thn()->DataStream(), false);
}

void TXRThnImageFilerGroup::RegisterItemData(TObject* Item)
{
    inherited::RegisterItemData(Item);
    if (auto* Thn = DynamicCast<TXThnImageItem>(Item); Thn && Thn->Thn())
        RegisterEntry(u"ThnData", Thn->Thn()->DataStream());
}

void TXRImageItemFilerGroup::Create()
{
    inherited::Create();
    DefaultName = u"Data";
    ItemHeaderKind = 3;
}

void TXRImageItemFilerGroup::ObjectDataLoaded()
{
    // Data is the group's one object, not a collection item; an object that is not an image item
    // binds nothing.
    if (auto* Image = DynamicCast<TXImageItem>(Data); Image && Image->ImageData())
        BindEntry(u"Data", Image->ImageData()->DataStream(), false);
}

void TXRImageItemFilerGroup::RegisterObjectData()
{
    if (auto* Image = DynamicCast<TXImageItem>(Data); Image && Image->ImageData())
        RegisterEntry(u"Data", Image->ImageData()->DataStream());
}
