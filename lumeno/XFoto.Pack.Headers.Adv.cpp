// The pack headers' advertising clients: the publishers whose packs carry
// their own ads.
#include "lumeno/XFoto.Pack.Headers.h"
#include "lumeno/XFoto.Pack.h"
#include "online/XAdv.Data.h"
#include "online/XClients.h"

// Adds each distinct non-empty publisher whose header is in one of the four client modes, in
// header order. Names already in Clients are skipped, including ones added earlier in this loop,
// so repeating the call adds nothing.
void TXFotoPackHeaders::AddPackClients(TXClientCollection* Clients) const
{
    if (!Clients)
        return;
    for (Integer I = 0; I < Count(); ++I) {
        TXFotoPackHeader* Header = Items(I);
        const TXFotoPackUseAdv Use = Header->UseAdv();
        const bool ClientAds = Use == fpaClient || Use == fpaForceClient || Use == fpaClientXX
            || Use == fpaForceClientXX;
        if (!ClientAds || Header->PublisherID().empty() || Clients->IndexOfName(Header->PublisherID()) >= 0)
            continue;
        Clients->Add()->SetName(Header->PublisherID());
    }
}

namespace {

bool IsClientMode(TXFotoPackUseAdv Use)
{
    return Use == fpaClient || Use == fpaForceClient || Use == fpaClientXX || Use == fpaForceClientXX;
}

// The pack's own ads: the loaded picture's, or the pack's when the picture
// says it has none (or has no display object).
TXAdvData* PackOwnAdvData(TXFotoPack* Pack)
{
    TXFotoItem* Current = Pack->CurrentFoto();
    TXFotoDisplayObject* Display = Current ? Current->Display() : nullptr;
    return Display && !Display->AdvEmpty() ? Display->AdvData() : Pack->Display()->AdvData();
}

} // namespace

// Supplied AdvData always allows ads. Without it, only the modes not listed here allow them, for
// example fpaForceClient or fpaForceFotoPack. A null pack counts as fpaNone.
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
    // Reset first, so every early return leaves an empty record.
    Rec = TXFotoPackAdvRec();
    if (!Pack || !CanUseAds(Pack, AdvData))
        return;
    const TXFotoPackUseAdv Use = Pack->EffectiveUseAdv();
    if (Use == fpaNone)
        return;
    // Pack modes take the pack's own ads whatever AdvData holds.
    if (Use == fpaFotoPack || Use == fpaForceFotoPack) {
        Rec.AdvData = PackOwnAdvData(Pack);
    } else if (IsClientMode(Use)) {
        Rec.Client = Pack->Header()->PublisherID();
        Rec.AdvData = PackOwnAdvData(Pack);
        Rec.PackAdvData = Rec.AdvData;
        if (AdvData && AdvData->HasClientAd(Rec.Client))
            Rec.AdvData = AdvData;
    } else
        Rec.AdvData = AdvData;
}
