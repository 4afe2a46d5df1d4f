// The pack headers' advertising clients: the publishers whose packs carry
// their own ads.
#include "lumeno/XFoto.Pack.Headers.h"
#include "online/XClients.h"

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
