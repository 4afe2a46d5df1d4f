// Whose ads a pack shows: the pack headers' advertising clients (the
// publishers whose packs carry their own ads) and the choice between the
// program's ads and the pack's own, for the wallpaper and the information
// float.
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "lumeno/packs/XFoto.Pack.h"
#include "online/XAdv.Data.h"
#include "online/XClients.h"

namespace {

// The modes that show the publisher's ads.
bool IsClientMode(TXFotoPackUseAdv Use)
{
    return Use == fpaClient || Use == fpaForceClient || Use == fpaClientXX || Use == fpaForceClientXX;
}

} // namespace

void TXFotoPackHeaders::AddPackClients(TXClientCollection* Clients) const
{
    if (!Clients)
        return;
    for (Integer I = 0; I < Count(); ++I) {
        TXFotoPackHeader* Header = Items(I);
        const String& Publisher = Header->PublisherID();
        if (!IsClientMode(Header->UseAdv()) || Publisher.empty() || Clients->IndexOfName(Publisher) >= 0)
            continue;
        Clients->Add()->SetName(Publisher);
    }
}

namespace {

// The pack's own ads for the wallpaper: the loaded picture's display
// ads, or the pack display's when the picture says it has none (or has no
// display object).
TXAdvData* PackDisplayAdvData(TXFotoPack* Pack)
{
    TXFotoItem* Current = Pack->CurrentFoto();
    TXFotoDisplayObject* Display = Current ? Current->Display() : nullptr;
    return Display && !Display->AdvEmpty() ? Display->AdvData() : Pack->Display()->AdvData();
}

// The same for the information float, from the information objects.
TXAdvData* PackInfoAdvData(TXFotoPack* Pack)
{
    TXFotoItem* Current = Pack->CurrentFoto();
    TXFotoInfoObject* Info = Current ? Current->Info() : nullptr;
    return Info && !Info->AdvEmpty() ? Info->AdvData() : Pack->Info()->AdvData();
}

// The choice by the pack's advertising mode, with the pack's own ads from
// PackOwn.
void ChooseFotoPackAdvData(TXFotoPackAdvRec& Rec, TXFotoPack* Pack, TXAdvData* AdvData,
    TXAdvData* (*PackOwn)(TXFotoPack*))
{
    Rec = TXFotoPackAdvRec();
    if (!Pack || !CanUseAds(Pack, AdvData))
        return;
    const TXFotoPackUseAdv Use = Pack->EffectiveUseAdv();
    if (Use == fpaNone)
        return;
    if (Use == fpaFotoPack || Use == fpaForceFotoPack) {
        Rec.AdvData = PackOwn(Pack);
    } else if (IsClientMode(Use)) {
        Rec.Client = Pack->Header()->PublisherID();
        Rec.AdvData = PackOwn(Pack);
        Rec.PackAdvData = Rec.AdvData;
        if (AdvData && AdvData->HasClientAd(Rec.Client))
            Rec.AdvData = AdvData;
    } else
        Rec.AdvData = AdvData;
}

} // namespace

bool CanUseAds(TXFotoPack* Pack, TXAdvData* AdvData)
{
    if (AdvData)
        return true;
    switch (Pack ? Pack->EffectiveUseAdv() : fpaNone) {
    case fpaNone:
    case fpaDefault:
    case fpaFotoPack:
    case fpaClient:
    case fpaClientXX: return false;
    default: return true;
    }
}

void GetFotoPackDisplayAdvData(TXFotoPackAdvRec& Rec, TXFotoPack* Pack, TXAdvData* AdvData)
{
    ChooseFotoPackAdvData(Rec, Pack, AdvData, PackDisplayAdvData);
}

void GetFotoPackInfoAdvData(TXFotoPackAdvRec& Rec, TXFotoPack* Pack, TXAdvData* AdvData)
{
    ChooseFotoPackAdvData(Rec, Pack, AdvData, PackInfoAdvData);
}
