/*
 * Wires the two image map types to container filers. A simple map gets a plain stream-object group
 * holding the map itself. A full map gets a map group whose items are the map's picture
 * collection. That group binds each picture's data stream under "Data" when items are loaded and
 * registers the same entry when they are written.
 */
#include "framework/forms/XSpark.Maps.Filers.h"

X_REGISTER_CLASS(TXRSimpleMapObjectFiler)
X_REGISTER_CLASS(TXRMapObjectFiler)
X_REGISTER_CLASS(TXRMapObjectFilerGroup)

void TXRSimpleMapObjectFiler::Create()
{
    inherited::Create();
    SetFilerIdentity(Identity, 3000, 0, 0, 0, 0, TXSimpleMapObject::StaticClass()->ClassName());
}

void TXRSimpleMapObjectFiler::DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts)
{
    inherited::DefineGroups(AData, AMode, PartsOrMode(AParts, AMode));
    // The base groups are defined first. The map group is then added only when AData really is the
    // expected map type.
    if (auto* Map = DynamicCast<TXSimpleMapObject>(AData))
        Groups()->AddGroup(this, TXRStreamObjectFilerGroup::StaticClass(), nullptr, Map);
}

void TXRMapObjectFiler::Create()
{
    inherited::Create();
    SetFilerIdentity(Identity, 3000, 0, 0, 0, 0, TXMapObject::StaticClass()->ClassName());
}

void TXRMapObjectFiler::DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts)
{
    inherited::DefineGroups(AData, AMode, PartsOrMode(AParts, AMode));
    if (auto* Map = DynamicCast<TXMapObject>(AData))
        Groups()->AddGroup(this, TXRMapObjectFilerGroup::StaticClass(), Map->Images(), Map);
}

void TXRMapObjectFilerGroup::Create()
{
    inherited::Create();
    // Each picture item is written under its own header of this kind.
    ItemHeaderKind = 1000;
}

void TXRMapObjectFilerGroup::ItemDataLoaded(TObject* Item)
{
    // Items that are not pictures, or that have no ImageData, are skipped, so they neither read
    // nor bind a "Data" entry.
    if (auto* Image = DynamicCast<TXImageItem>(Item); Image && Image->ImageData())
        BindEntry(u"Data", Image->ImageData()->DataStream(), true);
}

void TXRMapObjectFilerGroup::RegisterItemData(TObject* Item)
{
    // This must use the same entry name and the same check as ItemDataLoaded, so whatever is
    // written here is found again on load.
    if (auto* Image = DynamicCast<TXImageItem>(Item); Image && Image->ImageData())
        RegisterEntry(u"Data", Image->ImageData()->DataStream());
}
