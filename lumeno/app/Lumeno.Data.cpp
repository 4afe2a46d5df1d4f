/*
 * Builds the data module: the settings object, pack headers that accept every pack type, the
 * template, image and stream boxes, the calendars and the desktop engine, and then wires them
 * together. Create's order matters. The engine must exist before the print dialog, the ads and the
 * calendar dialogs, because they reach into it. The skin is registered before the picture strip
 * asks for it. BeforeDestruction releases the shared calendar pictures and then the objects the
 * module holds outside component ownership.
 */
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/dialogs/XFoto.Dlgs.Thumbnails.h"
#include "calendar_model/XVActive.Calendar.h"
#include "calendar_model/XVData.h"
#include "framework/core/XCore.Streams.Containers.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSkin.h"
#include "lumeno/skins/XFoto.ControlImages.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "lumeno/packs/XFotoPackE.h"
#include "lumeno/dialogs/XSlideShowOptionsD.h"
#include "lumeno/skins/xskFormObsidianD.h"

X_REGISTER_CLASS(TData)

Cardinal AllFotoPackTypes()
{
    // Sets one bit per type from fpFolder to fpCustomLumenoP inclusive; types outside that range
    // are never included.
    Cardinal Types = 0;
    for (Integer T = fpFolder; T <= fpCustomLumenoP; ++T)
        Types |= FotoPackTypeBit(TXFotoPackType(T));
    return Types;
}

void TData::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Held by the module with a null component owner, so it goes only when BeforeDestruction
    // resets it.
    FIni.reset(New<TXFotoDeskIni>(static_cast<TComponent*>(nullptr)));
    FTitles = New<TXFotoPackHeaders>(this);
    FTitles->SetName(u"Titles");
    FTitles->SetTypes(AllFotoPackTypes());
    FInitPacks = New<TXWInitFotoPacks>(this);
    FInitPacks->SetName(u"InitPacks");
    FPrintTemplates = New<TXTemplatesBox>(this);
    FPrintTemplates->SetName(u"PrintTemplates");
    FLayouts = New<TXTemplatesBox>(this);
    FLayouts->SetName(u"Layouts");
    LoadLayoutTemplates(FLayouts);
    FWEImages = New<TXImagesBox>(this);
    FWEImages->SetName(u"WEImages");
    LoadControlImages(FWEImages);
    FSlideLayout = New<TXStreamBox>(this);
    FSlideLayout->SetName(u"SlideLayout");
    LoadSlideLayoutTemplate(FSlideLayout);
    FSlideShowOptionsDlg = New<TXSlideShowOptionsDialog>(this);
    FSlideShowOptionsDlg->SetName(u"SlideShowOptionsDlg");
    FCalendars = New<TXVCalendars>(this);
    FCalendars->SetName(u"Calendars");
    FCalendarEngine = New<TXVActiveCalendarEngine>(this);
    FCalendarEngine->SetName(u"CalendarEngine");
    FWEngine = New<TXFotoDeskEngine>(this);
    FWEngine->SetName(u"WEngine");
    FWEngine->SetHeaders(FTitles);
    FWEngine->SetInitFotoPacks(FInitPacks);
    FWEngine->SetPrintTemplates(FPrintTemplates);
    CreatePrintDialog();

    FCalendarEngine->SetCalendars(FCalendars);
    FWEngine->SetCalendarEngine(FCalendarEngine);
    CreateAdv();
    // The dark dialog skin of the skin modules becomes "Skin".
    if (XSkin::TXSkin* Dialogs = DialogSkin())
        XSkin::TXSkin::RegisterAs(Dialogs, u"Skin");
    // The strip of a monitor's pictures is drawn in it.
    if (TXFotoThnDialog* Strip = FWEngine->ThnDialog())
        Strip->XStyle()->SetSkinStyle(u"Skin");
    // Runs last because it wires the engine's calendar windows to FCalendarEngine and loads XImg.
    CreateCalendarDialogs();
}

void TData::BeforeDestruction()
{
    // The engine reads the settings until it goes: the settings go last.
    inherited::BeforeDestruction();
    ReleaseSharedPictures();
    FIni.reset();
    FClientData.reset();
}

TData::~TData() = default;
