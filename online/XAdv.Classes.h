// The ad model: one ad (TXAdItem) with its parts (TXAdPart), the ads of
// one billboard (TXAdCollection) and the per-user show state of an ad
// (TXAdIniItem, TXAdIniCollection), with the rules that decide whether an
// ad may be shown now, which ad a billboard shows next and which ads a
// billboard keeps after loading:
//
//     TXAdItem* Ad = Billboard->ChooseAd(u"xx", 1 << adcStandard, 1 << adsNone);
//     if (Ad && Ad->ChosenPart())
//         Float->ShowContent(Ad->ChosenPart()->Content());
//
// Ads come from servers and packs: every value may be hostile. Dates are
// whole days; today comes from the application clock (AppNow).
#pragma once
#include "framework/core/XCore.DateTime.h"
#include "framework/core/XCore.Filers.h"
#include "framework/core/XCore.Locale.h"
#include "online/XAdv.Apps.h"
#include "online/XNet.Files.h"

// The capability level of this program: an ad that needs more is never shown.
inline constexpr Cardinal AdCapabilityLevel = 1;
// Bits of an ad's status word that the ads check uses.
inline constexpr Cardinal AdStatusOffered = Cardinal(1) << 20;
inline constexpr Cardinal AdStatusDownload = Cardinal(1) << 21;

enum TXAdCategory { adcUnknown, adcStandard, adcDefault, adcAlert, adcUpdate };
enum TXAdSubCategory { adsUnknown, adsNone, adsLive };
enum TXAdExpires { adeUnknown, adeNone, adeClick, adeXDays, adeXTimes };
enum TXAdExAction { adxUnknown, adxNone, adxOver, adxClick };

// Text forms: reading compares exactly, any text not listed is the
// Unknown value; writing gives the stored name or an empty text.
String AdCategoryToText(TXAdCategory Value);
TXAdCategory TextToAdCategory(StringView Text);
String AdSubCategoryToText(TXAdSubCategory Value);
TXAdSubCategory TextToAdSubCategory(StringView Text);
String AdExpiresToText(TXAdExpires Value);
TXAdExpires TextToAdExpires(StringView Text);
String AdExActionToText(TXAdExAction Value);
TXAdExAction TextToAdExAction(StringView Text);

// dd.mm.yyyy, empty for 0; reading gives 0 for a text that is not a valid
// date (a part beyond 32 bits is not valid).
String AdDateToText(TDateTime Value);
TDateTime TextToAdDate(StringView Text);

// A set of enumeration values: bit n stands for value n; values above 7
// are never in one.
using TXAdValueSet = Byte;
inline constexpr TXAdValueSet AdFallbackCategories = TXAdValueSet(1) << adcDefault;

// What an object offers about its state to the ads check.
struct IXDataStatus : IInterface {
    X_GUID("{7B0C8E43-52A1-4F0D-9E6B-1C3A5D2F8E71}")
    virtual Cardinal GetStatus() = 0;
};

// One piece of an ad's content: a format id, where it is downloaded from,
// and the content object the format registry makes for it (owned).
class TXAdPart : public TXCollectionItem {
    X_CLASS(TXAdPart, TXCollectionItem)
public:
    // Format, URL, then a content object of its own holding a copy of the
    // source's; then the name.
    bool AssignFrom(TPersistent* Source) override;
    // Format 0, no URL, no content.
    void Clear() override;

    // Frees the content; a new one of the registered class of Format's low
    // byte when the format has a content and a filer class.
    void CreateContent();
    // CreateContent, then the content read from Stream with the format's
    // filer; a part without a filer counts as loaded. A failed load
    // clears the part.
    bool LoadContent(TStream* Stream);
    // Empty for an empty URL; an "http://" URL as it is; else Base + URL.
    String GetFullURL(const String& Base) const;
    // The downloaded item of the part's full URL: loaded when its content
    // is there and done. No such item (an empty URL too): the part is
    // cleared and counts as loaded.
    bool LoadFromDownloads(const String& Base, TXNetFileCollection* Files);

    String Name() { return DisplayName(); }
    void SetName(const String& Value) { SetDisplayName(Value); }
    Cardinal Format() const { return FFormat; }
    void SetFormat(Cardinal Value) { FFormat = Value; }
    const String& URL() const { return FURL; }
    void SetURL(const String& Value) { FURL = Value; }
    TPersistent* Content() const { return FContent.get(); }
    TClass FilerClass() const { return FFilerClass; }

private:
    Cardinal FFormat = 0;
    String FURL;
    TOwnedPtr<TPersistent> FContent;
    TClass FFilerClass = nullptr;
};

class TXAdParts : public TXCollection<TXAdPart> {
    X_CLASS(TXAdParts, TXCollection<TXAdPart>)
public:
    using inherited::Create;
    // Deletes every item but Part.
    void KeepOnly(TXAdPart* Part);
};

class TXAdIniItem;

// One ad. Its show state (FirstShow, ShowCount) is kept in the settings
// through TXAdIniItem; its status word serves the ads check.
class TXAdItem : public TXFilerableItem, public IXDataStatus {
    X_CLASS(TXAdItem, TXFilerableItem)
    X_INTERFACES(TXAdItem, IXDataStatus)
    X_FORWARD_IINTERFACE(TXFilerableItem)
public:
    void Init() override;
    void Clear() override;
    // From an ad: everything but the name and language, then ChooseParts;
    // from a TXAdIniItem: FirstShow and ShowCount. Then the language id
    // and the name.
    bool AssignFrom(TPersistent* Source) override;

    Cardinal GetStatus() override { return FStatus; }
    Cardinal Status() const { return FStatus; }
    void SetStatus(Cardinal Value) { FStatus = Value; }

    // At most 255 and in the showable set of the format registry.
    static bool IsFormatShowable(Cardinal Format);
    // The first showable item of Parts, else Part when showable; only then
    // the ex-part the same way from ExParts and ExPart.
    void ChooseParts();
    // Keeps only the chosen part (and ex-part) of the content.
    void KeepChosenParts();
    // No parts at all.
    void DropContent();
    // Part, ExPart, Parts, ExParts from the downloads, stopping at the
    // first failure.
    bool LoadPartsFromDownloads(const String& Base, TXNetFileCollection* Files);
    // The full URLs of the parts that have one, in that order.
    void CollectPartURLs(const String& Base, TStrings* List);
    // May be shown now (capabilities, dates, category, a chosen part,
    // expiry, programs).
    bool IsShowable() const;
    // Client names this ad's client; "xx" and the empty name stand for
    // each other.
    bool MatchesClient(const String& Client) const;
    // 0 keep with the chosen parts, 1 keep without content, 2 delete.
    Integer GetKeepState() const;

    String Name() { return DisplayName(); }
    const String& ClientID() const { return FClientID; }
    void SetClientID(const String& Value) { FClientID = Value; }
    Cardinal Capabilities() const { return FCapabilities; }
    void SetCapabilities(Cardinal Value) { FCapabilities = Value; }
    Cardinal Update() const { return FUpdate; }
    void SetUpdate(Cardinal Value) { FUpdate = Value; }
    TXAdCategory Category() const { return FCategory; }
    void SetCategory(TXAdCategory Value) { FCategory = Value; }
    String CategoryText() const { return AdCategoryToText(FCategory); }
    void SetCategoryText(const String& Value) { FCategory = TextToAdCategory(Value); }
    TXAdSubCategory SubCategory() const { return FSubCategory; }
    void SetSubCategory(TXAdSubCategory Value) { FSubCategory = Value; }
    String SubCategoryText() const { return AdSubCategoryToText(FSubCategory); }
    void SetSubCategoryText(const String& Value) { FSubCategory = TextToAdSubCategory(Value); }
    const TXDateRangeRec& DateRange() const { return FDateRange; }
    void SetDateRange(const TXDateRangeRec& Value) { FDateRange = Value; }
    String DateStart() const { return AdDateToText(FDateRange.From.Value); }
    void SetDateStart(const String& Value) { FDateRange.From.Value = TextToAdDate(Value); }
    String DateEnds() const { return AdDateToText(FDateRange.To.Value); }
    void SetDateEnds(const String& Value) { FDateRange.To.Value = TextToAdDate(Value); }
    TXAdExpires Expires() const { return FExpires; }
    void SetExpires(TXAdExpires Value) { FExpires = Value; }
    String ExpiresText() const { return AdExpiresToText(FExpires); }
    void SetExpiresText(const String& Value) { FExpires = TextToAdExpires(Value); }
    Cardinal XDays() const { return FXDays; }
    void SetXDays(Cardinal Value) { FXDays = Value; }
    Cardinal XTimes() const { return FXTimes; }
    void SetXTimes(Cardinal Value) { FXTimes = Value; }
    // 0: the display uses its own default.
    Cardinal ShowSeconds() const { return FShowSeconds; }
    void SetShowSeconds(Cardinal Value) { FShowSeconds = Value; }
    // ShowSeconds in milliseconds (a 64-bit product), at most what a timer
    // takes (2^32 - 1).
    Cardinal ShowMilliseconds() const;
    TXAppVersionsCollection* ShowApps() const { return FShowApps.get(); }
    TXAppVersionsCollection* HideApps() const { return FHideApps.get(); }
    TXAdExAction ExAction() const { return FExAction; }
    void SetExAction(TXAdExAction Value) { FExAction = Value; }
    String ExActionText() const { return AdExActionToText(FExAction); }
    void SetExActionText(const String& Value) { FExAction = TextToAdExAction(Value); }
    TXAdPart* Part() const { return FPart.get(); }
    TXAdPart* ExPart() const { return FExPart.get(); }
    TXAdParts* Parts() const { return FParts.get(); }
    TXAdParts* ExParts() const { return FExParts.get(); }

    // Into Part/Parts and ExPart/ExParts; null when none.
    TXAdPart* ChosenPart() const { return FChosenPart; }
    TXAdPart* ChosenExPart() const { return FChosenExPart; }
    // Show state: the first show (0 never; negative: clicked away) and the
    // number of shows.
    TDateTime FirstShow() const { return FFirstShow; }
    void SetFirstShow(TDateTime Value) { FFirstShow = Value; }
    Cardinal ShowCount() const { return FShowCount; }
    void SetShowCount(Cardinal Value) { FShowCount = Value; }

private:
    void CopyAd(TXAdItem* Source);

    String FClientID;
    Cardinal FCapabilities = 0;
    Cardinal FUpdate = 0;
    TXAdCategory FCategory = adcStandard;
    TXAdSubCategory FSubCategory = adsNone;
    TXDateRangeRec FDateRange;
    TXAdExpires FExpires = adeNone;
    Cardinal FXDays = 0;
    Cardinal FXTimes = 0;
    Cardinal FShowSeconds = 0;
    TXAdExAction FExAction = adxNone;
    TOwnedPtr<TXAppVersionsCollection> FShowApps;
    TOwnedPtr<TXAppVersionsCollection> FHideApps;
    TOwnedPtr<TXAdPart> FPart;
    TOwnedPtr<TXAdPart> FExPart;
    TOwnedPtr<TXAdParts> FParts;
    TOwnedPtr<TXAdParts> FExParts;
    TXAdPart* FChosenPart = nullptr;
    TXAdPart* FChosenExPart = nullptr;
    TDateTime FFirstShow = 0;
    Cardinal FShowCount = 0;
    Cardinal FStatus = 0;
};

// The per-user show state of one ad, kept in the settings file.
class TXAdIniItem : public TXLocalizedCollectionItem {
    X_CLASS(TXAdIniItem, TXLocalizedCollectionItem)
public:
    void Clear() override;
    // FirstShow and ShowCount of an ad or another state; then the language
    // id and the name.
    bool AssignFrom(TPersistent* Source) override;

    String Name() { return DisplayName(); }
    TDateTime FirstShow() const { return FFirstShow; }
    void SetFirstShow(TDateTime Value) { FFirstShow = Value; }
    Cardinal ShowCount() const { return FShowCount; }
    void SetShowCount(Cardinal Value) { FShowCount = Value; }

private:
    TDateTime FFirstShow = 0;
    Cardinal FShowCount = 0;
};

// Ads, or their show states, of one billboard with the name of the one
// shown last.
template<class T>
class TXCustomAdCollection : public TXLocalizedCollection<T> {
    X_CLASS_TEMPLATE(TXCustomAdCollection, TXLocalizedCollection<T>, u"TXCustomAdCollection<T>")
public:
    using inherited::Create;

    const String& ActiveName() const { return FActiveName; }
    void SetActiveName(const String& Value) { FActiveName = Value; }

private:
    String FActiveName;
};

class TXAdCollection : public TXCustomAdCollection<TXAdItem> {
    X_CLASS(TXAdCollection, TXCustomAdCollection<TXAdItem>)
public:
    using inherited::Create;

    // The first ad with language LgID whose name is Name (exact); -1.
    Integer IndexOfLgName(const String& Name, Cardinal LgID) const;
    // Some ad of exactly that client is showable.
    bool HasShowableClientAd(const String& Client) const;
    // Keeps the ads of the user's language; without them the neutral ads,
    // and the English ones only when there are no neutral ones.
    void TidyLanguages();
    void TidyLanguages(Cardinal UserLgID);
    // The next showable ad of Client in the sets after the active one
    // (wrapping round once); it becomes the active one and its show state
    // moves on. Null when none.
    TXAdItem* FindNextAd(const String& Client, TXAdValueSet Categories, TXAdValueSet SubCategories);
    // FindNextAd, then with the fallback category.
    TXAdItem* ChooseNextAd(const String& Client, TXAdValueSet Categories, TXAdValueSet SubCategories);
    // From a drawn place (never the ad before the active one), then
    // ChooseNextAd.
    TXAdItem* ChooseRandomAd(const String& Client, TXAdValueSet Categories, TXAdValueSet SubCategories);
    // ChooseRandomAd, then FindNextAd with the fallback category.
    TXAdItem* ChooseAd(const String& Client, TXAdValueSet Categories, TXAdValueSet SubCategories);
};

class TXAdIniCollection : public TXCustomAdCollection<TXAdIniItem> {
    X_CLASS(TXAdIniCollection, TXCustomAdCollection<TXAdIniItem>)
public:
    using inherited::Create;
};

// The generator ChooseRandomAd draws from; tests seed it.
void SetAdRandomSeed(Cardinal Seed);
