/*
 * Settings of the recovery program: thumbnails, sort order, sort column and the chosen file types,
 * all published so that GetPropInfo can find FileTypes. Defaults select every file type, and
 * TXKXRIni narrows them to the defaults of TXDRFileTypes.
 */
#include "sorvane/engine/XDR.Ini.h"
#include "platform/rtl/TypInfo.h"
#include "sorvane/carving/XDR.Classes.h"

X_REGISTER_CLASS(TXCustomDRIni)
X_REGISTER_CLASS(TXKXRIni)

X_PUBLISHED(TXCustomDRIni)
{
    X_PROP(ShowThumbnails, ShowThumbnails, SetShowThumbnails);
    X_PROP(Sort, Sort, SetSort);
    X_PROP(SortColumn, SortColumn, SetSortColumn);
    X_PROP(FileTypes, FileTypes, SetFileTypes);
}

void TXCustomDRIni::Create(TComponent* AOwner)
{
    // The file types exist before the inherited Create runs.
    FFileTypes.reset(New<TXDRFileTypes>());
    inherited::Create(AOwner);
}

TXCustomDRIni::~TXCustomDRIni() = default;

void TXCustomDRIni::SetFileTypes(TXDRFileTypes* Value)
{
    // Assign copies into the owned object, so the settings keep their own instance.
    FFileTypes->Assign(Value);
}

void TXCustomDRIni::SetDefaults()
{
    inherited::SetDefaults();
    FShowThumbnails = true;
    FSort = 0;
    FSortColumn = 0;
    FFileTypes->SelectAll();
}

void TXKXRIni::SetDefaults()
{
    inherited::SetDefaults();
    // Runs after the base has selected every type.
    FileTypes()->SelectDefaults();
}
