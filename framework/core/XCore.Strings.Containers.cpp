/*
 * Registers the string item classes and publishes Name, s and Color for streaming; s is written
 * only when StoreData allows it. AssignFrom copies the text before the base class copies the rest,
 * and Clear also empties the text.
 */
#include "framework/core/XCore.Strings.Containers.h"

X_REGISTER_CLASS(TXStringItem)
X_REGISTER_CLASS(TXColorStringItem)
X_REGISTER_CLASS(TXStorableColorStringItem)

X_PUBLISHED(TXStringItem)
{
    X_PROP(Name, GetName, SetName);
    X_PROP(s, s, SetS).Stored(&TXStringItem::StoreData);
}

X_PUBLISHED(TXColorStringItem)
{
    X_PROP(Color, Color, SetColor);
}

bool TXStringItem::AssignFrom(TPersistent* Source)
{
    if (auto* Item = DynamicCast<TXStringItem>(Source))
        Fs = Item->Fs;
    return inherited::AssignFrom(Source);
}

void TXStringItem::Clear()
{
    inherited::Clear();
    Fs.clear();
}

void TXColorStringItem::SetDefaults()
{
    inherited::SetDefaults();
    FColor = clNone;
}
