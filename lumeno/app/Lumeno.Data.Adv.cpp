// The data module's ads: the ads component "Adv" (one data for every
// client), the built-in ads file "AdvStream" and the client data.
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "online/XAdv.Content.h"
#include "online/XAdv.h"
#include "online/defaults/XAdv.DefaultAds.h"

namespace {

// The billboards the program shows ads on ("Desktop0" is read by the page
// defaults but never registered).
const char16_t* const ProgramBillboards[] = { u"Desktop1", u"Desktop2", u"Desktop3", u"Desktop4", u"Float",
    u"UpdatedFloat", u"InfoFloat" };

} // namespace

void TData::CreateAdv()
{
    FClientData.reset(New<TXAdvData>());
    FAdvStream = NewDefaultAdsStream();
    FAdv = New<TXAdv>(this);
    FAdv->SetName(u"Adv");
    FAdv->SetoptSingleClient(false);
    FAdv->AdvData()->Product = u"lumeno";
    for (const char16_t* Name : ProgramBillboards)
        FAdv->AdvData()->AddBillboard(Name, true);
    // The engine's "UpdatedFloat" shows these ads.
    if (FWEngine && FWEngine->UpdatedFloat())
        FWEngine->UpdatedFloat()->AdvContent()->SetAdvData(FAdv->AdvData(), FAdv);
}
