/*
 * Creates the editions engine and skins the buttons of its two table-of-contents dialogs when a
 * skin exists. SetData points the engine at the data module's pack headers and editions settings.
 */
#include "lumeno/app/Lumeno.Editions.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/editions/XFoto.Editions.Dialog.h"
#include "lumeno/editions/XFoto.Editions.Engine.h"
#include "lumeno/app/Lumeno.Data.h"
#include "framework/graphics/XImageCtrls.h"
#include "lumeno/skins/xskTocD.h"
#include "online/XNetTocD.h"

X_REGISTER_CLASS(TEditionsModule)

void TEditionsModule::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetName(u"EditionsModule");
    FEngine = New<TXFotoEditionsEngine>(this);
    FEngine->SetName(u"EEngine");
    // Both table-of-contents dialogs paint the edition list's buttons.
    if (TxskToc* Skin = xskToc()) {
        FEngine->TocDialog()->SetGlyphSkinData(Skin->TocGlyphGroup());
        FEngine->EditionsDialog()->SetGlyphSkinData(Skin->TocGlyphGroup());
    }
}

void TEditionsModule::SetData(TData* Data)
{
    // A null Data, or Data without settings, clears the links instead of keeping the old ones.
    FEngine->SetHeaders(Data ? Data->Titles() : nullptr);
    FEngine->SetIni(Data && Data->Ini() ? Data->Ini()->Editions() : nullptr);
}
