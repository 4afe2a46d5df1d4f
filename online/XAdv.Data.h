// The ads data: named billboards with their ads, the clients this
// installation knows and the check interval (TXAdvData, what the ads
// files store), and the per-user show state kept in the settings file
// (TXAdvIni). The ads component and its check build on these.
//
//     TXBillboardItem* Float = AdvData->AddBillboard(u"Float", true);
//     Float->Ads()->Add()->SetName(u"Welcome");
//     AdvData->CleanUpAds();                 // tidy languages, keep what may show
#pragma once
#include "platform/rtl/StringList.h"
#include "online/XAdv.Classes.h"
#include "online/XClients.h"
#include "online/XNet.h"
#include "online/XNetClasses.h"

// The size of a billboard's place: 240 x 65 unless stored otherwise.
class TXAdsData : public TXPersistent {
    X_CLASS(TXAdsData, TXPersistent)
public:
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;

    Integer Width() const { return FWidth; }
    void SetWidth(Integer Value) { FWidth = Value; }
    Integer Height() const { return FHeight; }
    void SetHeight(Integer Value) { FHeight = Value; }

private:
    Integer FWidth = 240;
    Integer FHeight = 65;
};

class TXBillboardIniItem;

// One named place for ads.
class TXBillboardItem : public TXCollectionItem {
    X_CLASS(TXBillboardItem, TXCollectionItem)
public:
    void Init() override;
    // Empties the ads.
    void Clear() override;
    // From a billboard: its ads and size; from a TXBillboardIniItem: the
    // stored show states into the ads of the same names. Then the name.
    bool AssignFrom(TPersistent* Source) override;

    String Name() { return DisplayName(); }
    void SetName(const String& Value) { SetDisplayName(Value); }
    TXAdCollection* Ads() const { return FAds.get(); }
    TXAdsData* AdsData() const { return FAdsData.get(); }

private:
    TOwnedPtr<TXAdCollection> FAds;
    TOwnedPtr<TXAdsData> FAdsData;
};

// Billboards are found by name without regard to case.
class TXBillboardCollection : public TXCollection<TXBillboardItem> {
    X_CLASS(TXBillboardCollection, TXCollection<TXBillboardItem>)
public:
    using inherited::Create;
    TXBillboardItem* FindBillboard(const String& Name) { return static_cast<TXBillboardItem*>(FindByName(Name)); }
};

class TXAdvData : public TXPersistent {
    X_CLASS(TXAdvData, TXPersistent)
public:
    void Init() override;
    // Clients, Ping, BillboardNames and the billboards; the product stays.
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;

    // Without Unique: null when the name is taken, else a new billboard.
    // With Unique: the counter 1, 2, 3 ... is appended to the candidate as
    // it stands until the name is free (Desktop1, Desktop11, Desktop112).
    TXBillboardItem* AddBillboard(const String& Name, bool Unique);
    // ChooseParts of every ad.
    void ResolveAdParts();
    // Every billboard's ads go; the billboards stay.
    void ClearAds();
    // Per billboard: the language tidy, then each ad kept with its chosen
    // parts, kept without content or deleted by its keep state.
    void CleanUpAds();
    // Clears the offered and download bits of every ad.
    void ResetAdStatusBits();
    // A copy of every client not yet in Clients (ignoring case).
    void MergeClients(TXClientCollection* Source);
    // A billboard holds a showable ad of exactly that client.
    bool HasClientAd(const String& Client) const;

    TXClientCollection* Clients() const { return FClients.get(); }
    TXPing* Ping() const { return FPing.get(); }
    // Sorted, duplicates ignored: the names the ads file stores.
    TStringList* BillboardNames() const { return FBillboardNames.get(); }
    TXBillboardCollection* Billboards() const { return FBillboards.get(); }
    // Sent as "app" with the ads request.
    String Product;

private:
    TOwnedPtr<TXClientCollection> FClients;
    TOwnedPtr<TXPing> FPing;
    TOwnedPtr<TStringList> FBillboardNames;
    TOwnedPtr<TXBillboardCollection> FBillboards;
};

// The show state of one billboard's ads.
class TXBillboardIniItem : public TXCollectionItem {
    X_CLASS(TXBillboardIniItem, TXCollectionItem)
public:
    void Init() override;
    void Clear() override;
    // From a billboard or another state: every ad as a TXAdIniItem (name,
    // language, FirstShow, ShowCount) and the active name; then the name.
    bool AssignFrom(TPersistent* Source) override;

    String Name() { return DisplayName(); }
    void SetName(const String& Value) { SetDisplayName(Value); }
    TXAdIniCollection* Ads() const { return FAds.get(); }

private:
    TOwnedPtr<TXAdIniCollection> FAds;
};

class TXBillboardIniCollection : public TXCollection<TXBillboardIniItem> {
    X_CLASS(TXBillboardIniCollection, TXCollection<TXBillboardIniItem>)
public:
    using inherited::Create;
};

// The ads state in the settings file.
class TXAdvIni : public TXPersistent {
    X_CLASS(TXAdvIni, TXPersistent)
public:
    void Init() override;
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;

    // Billboards := AdvData's billboards (names, active names, show
    // states); false when that raised.
    bool AssignBillboards(TXAdvData* AdvData);
    // Every stored billboard that AdvData has gives its ads the active name
    // and the show state of the ads of the same names; false when that
    // raised.
    bool ApplyToAdvData(TXAdvData* AdvData);

    TDateTime CheckedDate() const { return FCheckedDate; }
    void SetCheckedDate(TDateTime Value) { FCheckedDate = Value; }
    TXBillboardIniCollection* Billboards() const { return FBillboards.get(); }
    TXServers* Servers() const { return FServers.get(); }

private:
    TDateTime FCheckedDate = 0;
    TOwnedPtr<TXBillboardIniCollection> FBillboards;
    TOwnedPtr<TXServers> FServers;
};
