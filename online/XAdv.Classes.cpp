/*
 * Registers ad parts, ads and per-ad show states, converts ad enums and dates to and from text,
 * and chooses which ad to show. Each ad holds a single main part and a single extra part, plus a
 * list of alternatives for each. ChooseParts picks the first one with a showable format, and parts
 * fill their content from downloaded files through content and filer classes looked up by format
 * id. IsShowable combines capability level, date range, category, chosen part, expiry rule and the
 * ShowApps and HideApps ranges. The collection walks ads round robin from the active name, or from
 * a random point, and updates first show and show count on the ad it returns.
 */
#include "online/XAdv.Classes.h"
#include "framework/core/XCore.App.h"
#include "online/XAdv.Formats.h"
#include "online/XClients.h"
#include "online/XNetClasses.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

X_REGISTER_CLASS(TXAdPart)
X_REGISTER_CLASS(TXAdParts)
X_REGISTER_CLASS(TXAdItem)
X_REGISTER_CLASS(TXAdIniItem)
X_REGISTER_CLASS(TXAdCollection)
X_REGISTER_CLASS(TXAdIniCollection)

X_PUBLISHED(TXAdPart)
{
    X_PROP(Name, Name, SetName);
    X_PROP(Format, Format, SetFormat);
    X_PROP(URL, URL, SetURL);
}

X_PUBLISHED(TXAdItem)
{
    X_PROP(Name, Name, SetName);
    X_PROP(ClientID, ClientID, SetClientID);
    X_PROP(Capabilities, Capabilities, SetCapabilities);
    X_PROP(Update, Update, SetUpdate);
    X_PROP(Category, CategoryText, SetCategoryText);
    X_PROP(SubCategory, SubCategoryText, SetSubCategoryText);
    X_PROP(DateStart, DateStart, SetDateStart);
    X_PROP(DateEnds, DateEnds, SetDateEnds);
    X_PROP(Expires, ExpiresText, SetExpiresText);
    X_PROP(XDays, XDays, SetXDays);
    X_PROP(XTimes, XTimes, SetXTimes);
    X_PROP(ShowSeconds, ShowSeconds, SetShowSeconds);
    X_PROP_READONLY(ShowApps, ShowApps);
    X_PROP_READONLY(HideApps, HideApps);
    X_PROP(ExAction, ExActionText, SetExActionText);
    X_PROP_READONLY(Part, Part);
    X_PROP_READONLY(ExPart, ExPart);
    X_PROP_READONLY(Parts, Parts);
    X_PROP_READONLY(ExParts, ExParts);
}

X_PUBLISHED(TXAdIniItem)
{
    X_PROP(Name, Name, SetName);
    X_PROP_DATETIME(FirstShow, FirstShow, SetFirstShow);
    X_PROP(ShowCount, ShowCount, SetShowCount);
}

X_PUBLISHED(TXAdIniCollection)
{
    X_PROP(ActiveName, ActiveName, SetActiveName);
}

namespace {

struct TTextForm {
    const char16_t* Text;
    Integer Value;
};

// The first listed value whose text equals Text exactly; 0 (Unknown) else.
Integer ReadForm(std::initializer_list<TTextForm> Forms, StringView Text)
{
    for (const TTextForm& F : Forms)
        if (Text == F.Text)
            return F.Value;
    return 0;
}

std::mt19937& AdRandom()
{
    // One generator for the process, seeded from random_device on first use; SetAdRandomSeed
    // reseeds it so that draws repeat.
    static std::mt19937 Generator(std::random_device {}());
    return Generator;
}

// Whole days of a date-time; what is not a number counts as day 0.
double DayNumber(TDateTime Value)
{
    // Example: 45000.75 gives 45000; NaN or infinity gives 0.
    return std::isfinite(Value) ? std::floor(Value) : 0;
}

TDateTime Today()
{
    return DayNumber(AppNow());
}

bool InSet(TXAdValueSet Set, Integer Value)
{
    // Set is a bit mask indexed by value, and values outside 0 to 7 never match. Example: a mask
    // of binary 0101 holds values 0 and 2.
    return Value >= 0 && Value <= 7 && (Set >> Value) & 1;
}

bool PartIsShowable(const TXAdPart* Part)
{
    return Part && TXAdItem::IsFormatShowable(Part->Format());
}

TXAdPart* ChooseFrom(TXAdParts* Parts, TXAdPart* Single)
{
    // List entries win over the single part, which is used only when no entry of the list is
    // showable.
    for (Integer I = 0; I < Parts->Count(); ++I)
        if (PartIsShowable(Parts->Items(I)))
            return Parts->Items(I);
    return PartIsShowable(Single) ? Single : nullptr;
}

void KeepChosen(TXAdPart* Single, TXAdParts* Parts, TXAdPart* Chosen)
{
    // If the single part was chosen, the alternatives are dropped. Otherwise the single part is
    // cleared and the list keeps only the chosen entry; with Chosen null, both end up empty.
    if (Chosen && Chosen == Single) {
        Parts->Clear();
        return;
    }
    Single->Clear();
    Parts->KeepOnly(Chosen);
}

} // namespace

// ---- text forms ----

String AdCategoryToText(TXAdCategory Value)
{
    switch (Value) {
    case adcStandard: return u"Standard";
    case adcDefault: return u"Default";
    case adcAlert: return u"Alert";
    case adcUpdate: return u"Update";
    default: return {};
    }
}

TXAdCategory TextToAdCategory(StringView Text)
{
    // Besides the names, "0" and "1" are read as Standard and Default; any other text gives 0.
    return TXAdCategory(ReadForm({ { u"Standard", adcStandard }, { u"0", adcStandard }, { u"Default", adcDefault },
                                     { u"1", adcDefault }, { u"Alert", adcAlert }, { u"Update", adcUpdate } },
        Text));
}

String AdSubCategoryToText(TXAdSubCategory Value)
{
    return Value == adsLive ? String(u"Live") : String();
}

TXAdSubCategory TextToAdSubCategory(StringView Text)
{
    // Empty text reads as adsNone, which AdSubCategoryToText writes as empty text, so the round
    // trip holds.
    return TXAdSubCategory(ReadForm({ { u"", adsNone }, { u"None", adsNone }, { u"Live", adsLive } }, Text));
}

String AdExpiresToText(TXAdExpires Value)
{
    switch (Value) {
    case adeClick: return u"Click";
    case adeXDays: return u"XDays";
    case adeXTimes: return u"XTimes";
    default: return {};
    }
}

TXAdExpires TextToAdExpires(StringView Text)
{
    return TXAdExpires(ReadForm({ { u"", adeNone }, { u"0", adeNone }, { u"None", adeNone }, { u"Click", adeClick },
                                    { u"XDays", adeXDays }, { u"XTimes", adeXTimes } },
        Text));
}

String AdExActionToText(TXAdExAction Value)
{
    switch (Value) {
    case adxOver: return u"Over";
    case adxClick: return u"Click";
    default: return {};
    }
}

TXAdExAction TextToAdExAction(StringView Text)
{
    return TXAdExAction(ReadForm({ { u"", adxNone }, { u"None", adxNone }, { u"adxNone", adxNone },
                                     { u"Over", adxOver }, { u"Click", adxClick } },
        Text));
}

String AdDateToText(TDateTime Value)
{
    // Only dates of the years 1 to 9999 have a text.
    constexpr TDateTime First = -693593, Last = 2958465;
    // The test against Last + 1 keeps the whole last day, fraction included: Last + 0.5 still has
    // a text.
    if (!std::isfinite(Value) || Value < First || Value >= Last + 1)
        return {};
    return DateToText(Value);
}

TDateTime TextToAdDate(StringView Text)
{
    return TextToDate(Text);
}

void SetAdRandomSeed(Cardinal Seed)
{
    AdRandom().seed(Seed);
}

// ---- parts ----

bool TXAdPart::AssignFrom(TPersistent* Source)
{
    // Self-assignment is skipped because CreateContent would destroy the very content that is to
    // be copied.
    if (auto* Other = DynamicCast<TXAdPart>(Source); Other && Other != this) {
        FFormat = Other->FFormat;
        FURL = Other->FURL;
        // Fresh content of the class registered for the new format is made first, then the other
        // part's content is copied into it.
        CreateContent();
        if (Other->FContent && FContent)
            FContent->Assign(Other->FContent.get());
    }
    return inherited::AssignFrom(Source);
}

void TXAdPart::Clear()
{
    inherited::Clear();
    FFormat = 0;
    FURL.clear();
    FContent.reset();
    FFilerClass = nullptr;
}

void TXAdPart::CreateContent()
{
    FContent.reset();
    // Only the low byte of the format selects the content and filer classes.
    const Byte Id = Byte(FFormat & 0xFF);
    const TClass ContentClass = GetAdPartContentClass(Id);
    const TClass FilerClass = GetAdPartFilerClass(Id);
    // Both classes are needed and the content class must be persistent; otherwise the part has no
    // filer and loads nothing.
    if (ContentClass && FilerClass && ContentClass->InheritsFrom(TPersistent::StaticClass())) {
        FContent.reset(Construct(static_cast<TPersistent*>(ContentClass->NewInstance())));
        FFilerClass = FilerClass;
    } else
        FFilerClass = nullptr;
}

bool TXAdPart::LoadContent(TStream* Stream)
{
    CreateContent();
    // Without a filer, loading counts as done, with no content.
    if (!FFilerClass)
        return true;
    const bool Loaded = FilerLoadFromStream(Stream, FFilerClass, FContent.get(), false, nullptr);
    // A failed load clears the whole part, format and URL included.
    if (!Loaded)
        Clear();
    return Loaded;
}

String TXAdPart::GetFullURL(const String& Base) const
{
    if (FURL.empty())
        return {};
    return IsHttpURL(FURL) ? FURL : Base + FURL;
}

bool TXAdPart::LoadFromDownloads(const String& Base, TXNetFileCollection* Files)
{
    TXNetFileItem* File = Files ? Files->FindByURL(GetFullURL(Base)) : nullptr;
    // A part whose file is not among the downloads is cleared and counts as loaded. A file that is
    // found but not done, or empty, returns false.
    if (!File) {
        Clear();
        return true;
    }
    if (!File->Done || !File->Content() || File->Content()->Size() == 0)
        return false;
    // Rewound because the stream's position may be at its end after the download.
    File->Content()->SetPosition(0);
    return LoadContent(File->Content());
}

void TXAdParts::KeepOnly(TXAdPart* Part)
{
    // Runs back to front so that Delete does not shift entries still to be visited.
    for (Integer I = Count() - 1; I >= 0; --I)
        if (Items(I) != Part)
            Delete(I);
}

// ---- ads ----

void TXAdItem::Init()
{
    inherited::Init();
    // The app lists and part lists are owned by this ad; the two single parts belong to no
    // collection.
    FShowApps.reset(New<TXAppVersionsCollection>(static_cast<TPersistent*>(this)));
    FHideApps.reset(New<TXAppVersionsCollection>(static_cast<TPersistent*>(this)));
    FPart.reset(New<TXAdPart>(static_cast<TCollection*>(nullptr)));
    FExPart.reset(New<TXAdPart>(static_cast<TCollection*>(nullptr)));
    FParts.reset(New<TXAdParts>(static_cast<TPersistent*>(this)));
    FExParts.reset(New<TXAdParts>(static_cast<TPersistent*>(this)));
}

void TXAdItem::Clear()
{
    inherited::Clear();
    FClientID.clear();
    FCapabilities = 0;
    FUpdate = 0;
    FCategory = adcStandard;
    FSubCategory = adsNone;
    FDateRange.Clear();
    FExpires = adeNone;
    FXDays = 0;
    FXTimes = 0;
    FShowSeconds = 0;
    FExAction = adxNone;
    FChosenPart = nullptr;
    FChosenExPart = nullptr;
    // All six sub-objects are made together in Init, so testing one guards them all.
    if (FShowApps) {
        FShowApps->Clear();
        FHideApps->Clear();
        FPart->Clear();
        FExPart->Clear();
        FParts->Clear();
        FExParts->Clear();
    }
    FFirstShow = 0;
    FShowCount = 0;
}

bool TXAdItem::AssignFrom(TPersistent* Source)
{
    // From an ad, everything is copied. From a show state, only first show and show count are
    // taken, so a stored state can be laid over an ad.
    if (auto* Ad = DynamicCast<TXAdItem>(Source)) {
        if (Ad != this)
            CopyAd(Ad);
    } else if (auto* State = DynamicCast<TXAdIniItem>(Source)) {
        FFirstShow = State->FirstShow();
        FShowCount = State->ShowCount();
    }
    return inherited::AssignFrom(Source);
}

void TXAdItem::CopyAd(TXAdItem* Source)
{
    FClientID = Source->FClientID;
    FCapabilities = Source->FCapabilities;
    FUpdate = Source->FUpdate;
    FCategory = Source->FCategory;
    FSubCategory = Source->FSubCategory;
    FDateRange = Source->FDateRange;
    FExpires = Source->FExpires;
    FXDays = Source->FXDays;
    FXTimes = Source->FXTimes;
    FShowSeconds = Source->FShowSeconds;
    FShowApps->Assign(Source->FShowApps.get());
    FHideApps->Assign(Source->FHideApps.get());
    FExAction = Source->FExAction;
    // The chosen parts point into what is replaced now.
    FChosenPart = nullptr;
    FChosenExPart = nullptr;
    FPart->Assign(Source->FPart.get());
    FExPart->Assign(Source->FExPart.get());
    FParts->Assign(Source->FParts.get());
    FExParts->Assign(Source->FExParts.get());
    FFirstShow = Source->FFirstShow;
    FShowCount = Source->FShowCount;
    // Points the chosen parts at this ad's own copies.
    ChooseParts();
}

bool TXAdItem::IsFormatShowable(Cardinal Format)
{
    // Formats above 255 lie outside the bitset and are never showable.
    return Format <= 255 && ShowableAdPartFormats().test(Format);
}

void TXAdItem::ChooseParts()
{
    FChosenPart = ChooseFrom(FParts.get(), FPart.get());
    // An extra part is chosen only when a main part was; otherwise it stays null.
    FChosenExPart = FChosenPart ? ChooseFrom(FExParts.get(), FExPart.get()) : nullptr;
}

void TXAdItem::KeepChosenParts()
{
    // Afterwards each group holds at most its chosen part.
    KeepChosen(FPart.get(), FParts.get(), FChosenPart);
    KeepChosen(FExPart.get(), FExParts.get(), FChosenExPart);
}

void TXAdItem::DropContent()
{
    FChosenPart = nullptr;
    FChosenExPart = nullptr;
    FPart->Clear();
    FExPart->Clear();
    FParts->Clear();
    FExParts->Clear();
}

bool TXAdItem::LoadPartsFromDownloads(const String& Base, TXNetFileCollection* Files)
{
    // Stops at the first part that is not ready; parts loaded before it keep their content.
    if (!FPart->LoadFromDownloads(Base, Files) || !FExPart->LoadFromDownloads(Base, Files))
        return false;
    for (TXAdParts* List : { FParts.get(), FExParts.get() })
        for (Integer I = 0; I < List->Count(); ++I)
            if (!List->Items(I)->LoadFromDownloads(Base, Files))
                return false;
    return true;
}

void TXAdItem::CollectPartURLs(const String& Base, TStrings* List)
{
    auto Collect = [&](TXAdPart* Part) {
        if (!Part->URL().empty())
            List->Add(Part->GetFullURL(Base));
    };
    Collect(FPart.get());
    Collect(FExPart.get());
    for (TXAdParts* Parts : { FParts.get(), FExParts.get() })
        for (Integer I = 0; I < Parts->Count(); ++I)
            Collect(Parts->Items(I));
}

bool TXAdItem::IsShowable() const
{
    const TDateTime Day = Today();
    // Hidden when the capabilities exceed AdCapabilityLevel or today lies outside the date range.
    if (FCapabilities > AdCapabilityLevel || !FDateRange.ContainsOpen(Day))
        return false;
    if (FCategory == adcUnknown || FExAction == adxUnknown || !FChosenPart)
        return false;
    switch (FExpires) {
    case adeUnknown: return false;
    case adeNone: break;
    case adeClick:
        // FindNextAd only sets FirstShow when it is 0, so a negative value here stays until
        // something else changes it.
        if (FFirstShow < 0)
            return false;
        break;
    // Example: first shown on day 45000 with XDays 3, the ad is shown through day 45003 and hidden
    // from 45004. XDays 0 or an unset first show means no limit.
    case adeXDays:
        // In days as doubles: no sum of a stored date and 2^32 days wraps.
        if (FXDays > 0 && FFirstShow > 0 && DayNumber(FFirstShow) + double(FXDays) < Day)
            return false;
        break;
    case adeXTimes:
        // Example: XTimes 3 hides the ad once ShowCount reaches 3; XTimes 0 means no limit.
        if (FXTimes > 0 && FShowCount >= FXTimes)
            return false;
        break;
    }
    // An empty ShowApps allows every program, and an empty HideApps hides from none.
    if (FShowApps->Count() > 0 && !FShowApps->Matches())
        return false;
    return FHideApps->Count() == 0 || !FHideApps->Matches();
}

Cardinal TXAdItem::ShowMilliseconds() const
{
    // Widened to 64 bits before multiplying: 5000000 seconds gives 5000000000 ms, clipped to
    // 4294967295.
    return Cardinal(std::min<UInt64>(UInt64(FShowSeconds) * 1000, std::numeric_limits<Cardinal>::max()));
}

bool TXAdItem::MatchesClient(const String& Client) const
{
    // An empty client id and DefaultClientID count as the same, on either side.
    return Client == FClientID || (Client == DefaultClientID && FClientID.empty()) ||
        (Client.empty() && FClientID == DefaultClientID);
}

Integer TXAdItem::GetKeepState() const
{
    // Returns 0 when showable. Alerts, updates, and expiring ads still inside their date range get
    // 1; every other ad gets 2.
    if (IsShowable())
        return 0;
    if (FCategory == adcAlert || FCategory == adcUpdate)
        return 1;
    const bool Expiring = FExpires == adeClick || FExpires == adeXDays || FExpires == adeXTimes;
    return Expiring && FDateRange.ContainsOpen(Today()) ? 1 : 2;
}

// ---- show states ----

void TXAdIniItem::Clear()
{
    inherited::Clear();
    FFirstShow = 0;
    FShowCount = 0;
}

bool TXAdIniItem::AssignFrom(TPersistent* Source)
{
    if (auto* State = DynamicCast<TXAdIniItem>(Source)) {
        FFirstShow = State->FFirstShow;
        FShowCount = State->FShowCount;
    } else if (auto* Ad = DynamicCast<TXAdItem>(Source)) {
        FFirstShow = Ad->FirstShow();
        FShowCount = Ad->ShowCount();
    }
    return inherited::AssignFrom(Source);
}

// ---- billboard ads ----

Integer TXAdCollection::IndexOfLgName(const String& Name, Cardinal LgID) const
{
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I)->LgID() == LgID && Items(I)->DisplayName() == Name)
            return I;
    return -1;
}

bool TXAdCollection::HasShowableClientAd(const String& Client) const
{
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I)->ClientID() == Client && Items(I)->IsShowable())
            return true;
    return false;
}

void TXAdCollection::TidyLanguages()
{
    TidyLanguages(GetUserLangID());
}

void TXAdCollection::TidyLanguages(Cardinal UserLgID)
{
    // L is the user's id and P its primary id. If ads exist for L or P, ads with id 0 are dropped,
    // and so are those with id 9 unless L or P is 9. Otherwise ads with id 9 are dropped when ads
    // with id 0 exist. Ads of any other id survive only if it equals L or P.
    const Cardinal L = UserLgID, P = GetPrimaryLangID(UserLgID);
    const bool Own = IndexOfLgID(L) >= 0 || IndexOfLgID(P) >= 0;
    const bool DropEnglish = Own ? !(L == 9 || P == 9) : IndexOfLgID(0) >= 0;
    for (Integer I = Count() - 1; I >= 0; --I) {
        const Cardinal Id = Items(I)->LgID();
        const bool Drop = Id == 0 ? Own : Id == 9 ? DropEnglish : Id != L && Id != P;
        if (Drop)
            Delete(I);
    }
}

TXAdItem* TXAdCollection::FindNextAd(const String& Client, TXAdValueSet Categories, TXAdValueSet SubCategories)
{
    // Active is -1 when no ad has the active name: the first loop then starts at 0 and the second
    // does not run.
    const Integer Active = IndexOfName(ActiveName());
    auto Fits = [&](TXAdItem* Ad) {
        return Ad->IsShowable() && Ad->MatchesClient(Client) && InSet(Categories, Ad->Category()) &&
            InSet(SubCategories, Ad->SubCategory());
    };
    TXAdItem* Found = nullptr;
    // Searches after the active ad to the end, then from the start up to the active ad itself.
    // Example: with 4 ads and active 2, the order is 3, 0, 1, 2.
    for (Integer I = Active + 1; I < Count() && !Found; ++I)
        if (Fits(Items(I)))
            Found = Items(I);
    for (Integer I = 0; Active >= 0 && I <= Active && !Found; ++I)
        if (Fits(Items(I)))
            Found = Items(I);
    if (!Found)
        return nullptr;
    SetActiveName(Found->DisplayName());
    // The first show is stamped only once, and the show count stops at the Cardinal maximum
    // instead of wrapping.
    if ((Found->Expires() == adeClick || Found->Expires() == adeXDays) && Found->FirstShow() == 0)
        Found->SetFirstShow(AppNow());
    if (Found->Expires() == adeXTimes && Found->ShowCount() < std::numeric_limits<Cardinal>::max())
        Found->SetShowCount(Found->ShowCount() + 1);
    return Found;
}

TXAdItem* TXAdCollection::ChooseNextAd(const String& Client, TXAdValueSet Categories, TXAdValueSet SubCategories)
{
    TXAdItem* Ad = FindNextAd(Client, Categories, SubCategories);
    // When nothing fits the asked categories, the search repeats with AdFallbackCategories.
    return Ad ? Ad : FindNextAd(Client, AdFallbackCategories, SubCategories);
}

TXAdItem* TXAdCollection::ChooseRandomAd(const String& Client, TXAdValueSet Categories, TXAdValueSet SubCategories)
{
    if (Count() == 0)
        return nullptr;
    // With a single ad the active name is kept and ChooseNextAd walks on from it.
    if (Count() > 1) {
        // FindNextAd starts after the drawn ad, so drawing the ad just before the active one,
        // which wraps to the last for index 0, would restart the search at the active ad. That
        // index is excluded. With no active name, Skip stays -1 and no index is excluded.
        Integer Skip = -1;
        if (!ActiveName().empty()) {
            Skip = IndexOfName(ActiveName()) - 1;
            if (Skip < 0)
                Skip = Count() - 1;
        }
        std::uniform_int_distribution<Integer> Draw(0, Count() - 1);
        Integer Drawn;
        do
            Drawn = Draw(AdRandom());
        while (Drawn == Skip);
        SetActiveName(Items(Drawn)->DisplayName());
    }
    return ChooseNextAd(Client, Categories, SubCategories);
}

TXAdItem* TXAdCollection::ChooseAd(const String& Client, TXAdValueSet Categories, TXAdValueSet SubCategories)
{
    TXAdItem* Ad = ChooseRandomAd(Client, Categories, SubCategories);
    // ChooseRandomAd already falls back through ChooseNextAd; this searches the fallback
    // categories once more from the active name it left.
    return Ad ? Ad : FindNextAd(Client, AdFallbackCategories, SubCategories);
}
