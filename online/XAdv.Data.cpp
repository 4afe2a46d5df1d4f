/*
 * Implements the ads containers: billboards, each with its ads and size data, and the ads data,
 * which holds clients, ping, sorted billboard names and billboards. It also implements their
 * per-user mirror in the settings: billboard show states, the checked date and the servers. After
 * loading, ResolveAdParts chooses each ad's parts and CleanUpAds prunes languages, content and
 * ads. AssignBillboards snapshots every billboard's ad show states into the settings, and
 * ApplyToAdvData merges them back into billboards of the same name. Init creates the owned
 * children, and Clear tests them for null before using them.
 */
#include "online/XAdv.Data.h"

X_REGISTER_CLASS(TXAdsData)
X_REGISTER_CLASS(TXBillboardItem)
X_REGISTER_CLASS(TXBillboardCollection)
X_REGISTER_CLASS(TXAdvData)
X_REGISTER_CLASS(TXBillboardIniItem)
X_REGISTER_CLASS(TXBillboardIniCollection)
X_REGISTER_CLASS(TXAdvIni)

X_PUBLISHED(TXAdsData)
{
    X_PROP(Width, Width, SetWidth);
    X_PROP(Height, Height, SetHeight);
}

X_PUBLISHED(TXBillboardItem)
{
    X_PROP(Name, Name, SetName);
    X_PROP_READONLY(Ads, Ads);
}

X_PUBLISHED(TXAdvData)
{
    X_PROP_READONLY(Clients, Clients);
    X_PROP_READONLY(Ping, Ping);
    X_PROP_READONLY(BillboardNames, BillboardNames);
}

X_PUBLISHED(TXBillboardIniItem)
{
    X_PROP(Name, Name, SetName);
    X_PROP_READONLY(Ads, Ads);
}

X_PUBLISHED(TXAdvIni)
{
    X_PROP_DATETIME(CheckedDate, CheckedDate, SetCheckedDate);
    X_PROP_READONLY(Billboards, Billboards);
    X_PROP_READONLY(Servers, Servers);
}

// ---- billboards ----

void TXAdsData::Clear()
{
    // The default billboard size is 240 by 65.
    FWidth = 240;
    FHeight = 65;
}

bool TXAdsData::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXAdsData>(Source)) {
        FWidth = Other->FWidth;
        FHeight = Other->FHeight;
        return true;
    }
    return inherited::AssignFrom(Source);
}

void TXBillboardItem::Init()
{
    inherited::Init();
    // The ads collection is owned by the billboard and created with it as its owner; the size data
    // has no owner.
    FAds.reset(New<TXAdCollection>(static_cast<TPersistent*>(this)));
    FAdsData.reset(New<TXAdsData>());
}

void TXBillboardItem::Clear()
{
    inherited::Clear();
    // FAds is null until Init has run.
    if (FAds)
        FAds->Clear();
}

bool TXBillboardItem::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXBillboardItem>(Source)) {
        // Assigning a billboard to itself copies nothing.
        if (Other != this) {
            FAds->Assign(Other->FAds.get());
            // The active ad name is copied explicitly alongside the items.
            FAds->SetActiveName(Other->FAds->ActiveName());
            FAdsData->Assign(Other->FAdsData.get());
        }
    } else if (auto* State = DynamicCast<TXBillboardIniItem>(Source))
        FAds->Merge(State->Ads(), mmUpdateOnly);
    return inherited::AssignFrom(Source);
}

// ---- ads data ----

void TXAdvData::Init()
{
    inherited::Init();
    FClients.reset(New<TXClientCollection>(static_cast<TPersistent*>(this)));
    FPing.reset(New<TXPing>());
    FBillboardNames.reset(New<TStringList>());
    // The list is sorted with dupIgnore, so adding a name twice keeps one entry.
    FBillboardNames->SetSorted(true);
    FBillboardNames->SetDuplicates(dupIgnore);
    FBillboards.reset(New<TXBillboardCollection>(static_cast<TPersistent*>(this)));
}

void TXAdvData::Clear()
{
    inherited::Clear();
    // All children are made together in Init, so a null FClients means none exist yet.
    if (!FClients)
        return;
    FClients->Clear();
    FPing->Clear();
    FBillboardNames->Clear();
    FBillboards->Clear();
}

bool TXAdvData::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXAdvData>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    if (Other != this) {
        FClients->Assign(Other->FClients.get());
        FPing->Assign(Other->FPing.get());
        FBillboardNames->Assign(Other->FBillboardNames.get());
        FBillboards->Assign(Other->FBillboards.get());
        Product = Other->Product;
    }
    // Returns true even for an assignment to itself.
    return true;
}

TXBillboardItem* TXAdvData::AddBillboard(const String& Name, bool Unique)
{
    String Candidate = Name;
    // Example: with "ads" and "ads1" taken, the tries are "ads1" and then "ads12". Without Unique,
    // any clash returns null.
    if (FBillboards->FindBillboard(Candidate)) {
        if (!Unique)
            return nullptr;
        // Each try appends the next number to the last candidate. A data
        // file holds at most as many billboards as it has bytes, so this
        // ends after at most Count + 1 tries.
        for (Integer Counter = 1; FBillboards->FindBillboard(Candidate); ++Counter)
            Candidate += IntToStr(Counter);
    }
    TXBillboardItem* Billboard = FBillboards->Add();
    Billboard->SetName(Candidate);
    return Billboard;
}

void TXAdvData::ResolveAdParts()
{
    for (Integer B = 0; B < FBillboards->Count(); ++B) {
        TXAdCollection* Ads = FBillboards->Items(B)->Ads();
        for (Integer I = 0; I < Ads->Count(); ++I)
            Ads->Items(I)->ChooseParts();
    }
}

void TXAdvData::ClearAds()
{
    for (Integer B = 0; B < FBillboards->Count(); ++B)
        FBillboards->Items(B)->Ads()->Clear();
}

void TXAdvData::CleanUpAds()
{
    for (Integer B = 0; B < FBillboards->Count(); ++B) {
        TXAdCollection* Ads = FBillboards->Items(B)->Ads();
        // Languages are tidied first, so only the ads that remain are kept, stripped or deleted.
        Ads->TidyLanguages();
        // The loop runs backwards, so Delete(I) never shifts an index still to be visited.
        for (Integer I = Ads->Count() - 1; I >= 0; --I) {
            TXAdItem* Ad = Ads->Items(I);
            switch (Ad->GetKeepState()) {
            case 0: Ad->KeepChosenParts(); break;
            case 1: Ad->DropContent(); break;
            default: Ads->Delete(I); break;
            }
        }
    }
}

void TXAdvData::ResetAdStatusBits()
{
    for (Integer B = 0; B < FBillboards->Count(); ++B) {
        TXAdCollection* Ads = FBillboards->Items(B)->Ads();
        for (Integer I = 0; I < Ads->Count(); ++I)
            Ads->Items(I)->SetStatus(Ads->Items(I)->Status() & ~(AdStatusOffered | AdStatusDownload));
    }
}

void TXAdvData::MergeClients(TXClientCollection* Source)
{
    // Merging the collection into itself is skipped; mmAddMissing is the merge mode used for the
    // other clients.
    if (Source && Source != FClients.get())
        FClients->Merge(Source, mmAddMissing);
}

bool TXAdvData::HasClientAd(const String& Client) const
{
    for (Integer B = 0; B < FBillboards->Count(); ++B)
        if (FBillboards->Items(B)->Ads()->HasShowableClientAd(Client))
            return true;
    return false;
}

// ---- show state ----

void TXBillboardIniItem::Init()
{
    inherited::Init();
    FAds.reset(New<TXAdIniCollection>(static_cast<TPersistent*>(this)));
}

void TXBillboardIniItem::Clear()
{
    inherited::Clear();
    if (FAds) {
        FAds->Clear();
        // The active ad name is reset together with the states.
        FAds->SetActiveName({});
    }
}

bool TXBillboardIniItem::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXBillboardIniItem>(Source)) {
        if (Other != this) {
            FAds->Assign(Other->FAds.get());
            FAds->SetActiveName(Other->FAds->ActiveName());
        }
    } else if (auto* Billboard = DynamicCast<TXBillboardItem>(Source)) {
        // Each ad becomes a state through TXAdIniItem::AssignFrom, which takes FirstShow,
        // ShowCount, the language id and the name.
        FAds->Clear();
        for (Integer I = 0; I < Billboard->Ads()->Count(); ++I)
            FAds->Add()->Assign(Billboard->Ads()->Items(I));
        FAds->SetActiveName(Billboard->Ads()->ActiveName());
    }
    return inherited::AssignFrom(Source);
}

void TXAdvIni::Init()
{
    inherited::Init();
    FBillboards.reset(New<TXBillboardIniCollection>(static_cast<TPersistent*>(this)));
    FServers.reset(New<TXServers>(static_cast<TPersistent*>(this)));
}

void TXAdvIni::Clear()
{
    inherited::Clear();
    FCheckedDate = 0;
    if (FBillboards) {
        FBillboards->Clear();
        FServers->Clear();
    }
}

bool TXAdvIni::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXAdvIni>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    if (Other != this) {
        FCheckedDate = Other->FCheckedDate;
        FBillboards->Assign(Other->FBillboards.get());
        FServers->Assign(Other->FServers.get());
    }
    return true;
}

bool TXAdvIni::AssignBillboards(TXAdvData* AdvData)
{
    return XGuarded(xecNone, false, [&] {
        // The list is rebuilt from scratch, so billboards missing from the data lose their stored
        // state.
        FBillboards->Clear();
        for (Integer B = 0; B < AdvData->Billboards()->Count(); ++B)
            FBillboards->Add()->Assign(AdvData->Billboards()->Items(B));
        return true;
    });
}

bool TXAdvIni::ApplyToAdvData(TXAdvData* AdvData)
{
    return XGuarded(xecNone, false, [&] {
        for (Integer B = 0; B < FBillboards->Count(); ++B) {
            TXBillboardIniItem* Stored = FBillboards->Items(B);
            TXBillboardItem* Billboard = AdvData->Billboards()->FindBillboard(Stored->Name());
            // Stored billboards that have no billboard of the same name in the data are skipped.
            if (!Billboard)
                continue;
            // The stored active name is set before the show states are merged into the ads.
            Billboard->Ads()->SetActiveName(Stored->Ads()->ActiveName());
            Billboard->Ads()->Merge(Stored->Ads(), mmUpdateOnly);
        }
        return true;
    });
}
