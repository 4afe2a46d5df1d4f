/*
 * Tests the ad model without windows or network. It covers which app versions an ad's ranges
 * match, the text forms of the ad enumerations and of dates, and when an ad may be shown. It also
 * covers how showings are counted, how ads are picked in turn or at random, which languages are
 * kept, how parts are chosen, copied and loaded, and the registry of part formats. Most tests
 * build an owner-less ad collection and add ads through AddAd, whose single format-1 part makes
 * them showable, then change one setting at a time. Time rules run on a manual clock set to noon
 * of a fixed day. TProgramVersion swaps the program's version in and out around the range test.
 */
#include "online/XAdv.Classes.h"
#include "online/XAdv.Formats.h"
#include "framework/forms/XSpark.Maps.Filers.h"
#include "framework/forms/XSpark.VCL.MapContent.h"
#include "framework/core/XCore.Version.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/win/Time.h"
#include <gtest/gtest.h>

using Testing::U8;

namespace {

// Noon by default, so a date compared with the clock's day lies well inside it; the XDays cases
// pass 23 to test a day's last hour.
TDateTime Day(Word Y, Word M, Word D, Word H = 12)
{
    return EncodeDateTime(Y, M, D, H, 0, 0, 0);
}

// The collection has no owner; the TOwnedPtr frees it together with its ads.
TOwnedPtr<TXAdCollection> NewAds()
{
    return TOwnedPtr<TXAdCollection>(New<TXAdCollection>(static_cast<TPersistent*>(nullptr)));
}

// A showable ad of format 1 (the simple image map).
TXAdItem* AddAd(TXAdCollection* Ads, const String& Name, Cardinal LgID = 0)
{
    TXAdItem* Ad = Ads->Add();
    Ad->SetName(Name);
    Ad->SetLgID(LgID);
    Ad->Part()->SetFormat(1);
    // Parts are chosen only after the format is set; the bare ad in ShowRules shows that an ad
    // with no chosen part is not showable.
    Ad->ChooseParts();
    return Ad;
}

// Joins the names with commas in collection order, giving "" for an empty collection; LanguageTidy
// compares this with the ids expected to survive.
std::string Names(TXAdCollection* Ads)
{
    std::string Text;
    for (Integer I = 0; I < Ads->Count(); ++I)
        Text += (I ? "," : "") + U8(Ads->Items(I)->Name());
    return Text;
}

// This program's version for the range tests, put back afterwards.
class TProgramVersion {
public:
    // The saved version is read before the new one is set, and InitAppInfo is rerun so that
    // OwnAppInfo reports the new version.
    explicit TProgramVersion(const char16_t* Version)
        : FSaved(QVVersion()->ProgramVersion())
    {
        QVVersion()->SetProgramVersion(TXVersionRec::Parse(Version));
        InitAppInfo();
    }
    // Puts the saved version back and reruns InitAppInfo, so tests that run later see the
    // program's own version again.
    ~TProgramVersion()
    {
        QVVersion()->SetProgramVersion(FSaved);
        InitAppInfo();
    }

private:
    TXVersionRec FSaved;
};

} // namespace

TEST(XAdvApps, VersionRangesMatchThisProgramOnly)
{
    TProgramVersion Version(u"6.1.0.0");
    EXPECT_FALSE(OwnAppInfo()->Path().empty());
    EXPECT_EQ(U8(OwnAppInfo()->VersionText()), "6.1.0.0");
    EXPECT_EQ(InstalledApps()->Count(), 0);
    const struct {
        Cardinal GroupID, AppID;
        const char16_t *Start, *Ends;
        bool Matches;
    } Cases[] = {
        { 0, 0, u"6.0.0.0", u"", true }, // open end
        { 0, 0, u"7.0.0.0", u"", false },
        { 0, 0, u"", u"6.0.0.0", false },
        { 0, 0, u"5.0.0.0", u"6.2.0.0", true }, // closed
        { 0, 0, u"", u"", true }, // both open
        { 0, 0, u"1.0.0.1", u"", false }, // the build is compared first
        { 0, 5, u"", u"", false }, // AppID 5 is never this program
        { 3, 0, u"", u"", false },
        { 3, 5, u"", u"", false },
    };
    for (const auto& C : Cases) {
        TOwnedPtr<TXAppVersionsCollection> List(New<TXAppVersionsCollection>(static_cast<TPersistent*>(nullptr)));
        TXAppVersionsItem* Range = List->Add();
        Range->SetGroupID(C.GroupID);
        Range->SetAppID(C.AppID);
        Range->SetVersionStart(C.Start);
        Range->SetVersionEnds(C.Ends);
        EXPECT_EQ(List->Matches(), C.Matches) << C.GroupID << "/" << C.AppID << " " << U8(C.Start) << "-" << U8(C.Ends);
        // A copy matches the same way.
        TOwnedPtr<TXAppVersionsCollection> Copy(New<TXAppVersionsCollection>(static_cast<TPersistent*>(nullptr)));
        // Assign has to carry all four fields, or the copy would match differently from its source
        // in some row.
        Copy->Assign(List.get());
        EXPECT_EQ(Copy->Matches(), C.Matches);
    }
    TOwnedPtr<TXAppVersionsCollection> Empty(New<TXAppVersionsCollection>(static_cast<TPersistent*>(nullptr)));
    // An empty list matches nothing, yet the ads AddAd makes, with empty ShowApps and HideApps,
    // are showable.
    EXPECT_FALSE(Empty->Matches());

    // ShowApps and HideApps of an ad.
    auto Ads = NewAds();
    TXAdItem* Ad = AddAd(Ads.get(), u"a");
    Ad->ShowApps()->Add()->SetVersionStart(u"7.0.0.0");
    EXPECT_FALSE(Ad->IsShowable());
    Ad->ShowApps()->Items(0)->SetVersionStart(u"6.0.0.0");
    EXPECT_TRUE(Ad->IsShowable());
    Ad->HideApps()->Add()->SetAppID(5);
    EXPECT_TRUE(Ad->IsShowable());
    Ad->HideApps()->Add()->SetVersionEnds(u"6.1.0.0");
    EXPECT_FALSE(Ad->IsShowable());
}

TEST(XAdvModel, EnumerationTextsBothWays)
{
    // Each text is read by all four parsers. An empty text and "None" give the none value where an
    // enumeration has one. "0" and "1" read as numbers for the category, and "0" also as no
    // expiry. "adxNone" reads only for the action. Reading is case-sensitive, so "standard" is
    // unknown everywhere.
    const struct {
        const char16_t* Text;
        TXAdCategory Category;
        TXAdSubCategory Sub;
        TXAdExpires Expires;
        TXAdExAction Action;
    } Reads[] = {
        { u"", adcUnknown, adsNone, adeNone, adxNone },
        { u"0", adcStandard, adsUnknown, adeNone, adxUnknown },
        { u"1", adcDefault, adsUnknown, adeUnknown, adxUnknown },
        { u"None", adcUnknown, adsNone, adeNone, adxNone },
        { u"adxNone", adcUnknown, adsUnknown, adeUnknown, adxNone },
        { u"Standard", adcStandard, adsUnknown, adeUnknown, adxUnknown },
        { u"Alert", adcAlert, adsUnknown, adeUnknown, adxUnknown },
        { u"Update", adcUpdate, adsUnknown, adeUnknown, adxUnknown },
        { u"Live", adcUnknown, adsLive, adeUnknown, adxUnknown },
        { u"Click", adcUnknown, adsUnknown, adeClick, adxClick },
        { u"XDays", adcUnknown, adsUnknown, adeXDays, adxUnknown },
        { u"XTimes", adcUnknown, adsUnknown, adeXTimes, adxUnknown },
        { u"Over", adcUnknown, adsUnknown, adeUnknown, adxOver },
        { u"Unknown", adcUnknown, adsUnknown, adeUnknown, adxUnknown },
        { u"standard", adcUnknown, adsUnknown, adeUnknown, adxUnknown },
    };
    for (const auto& R : Reads) {
        EXPECT_EQ(TextToAdCategory(R.Text), R.Category) << U8(R.Text);
        EXPECT_EQ(TextToAdSubCategory(R.Text), R.Sub) << U8(R.Text);
        EXPECT_EQ(TextToAdExpires(R.Text), R.Expires) << U8(R.Text);
        EXPECT_EQ(TextToAdExAction(R.Text), R.Action) << U8(R.Text);
    }
    // Written back, the unknown and none values give empty text rather than a name.
    EXPECT_EQ(U8(AdCategoryToText(adcDefault)), "Default");
    EXPECT_EQ(U8(AdCategoryToText(adcUnknown)), "");
    EXPECT_EQ(U8(AdSubCategoryToText(adsNone)), "");
    EXPECT_EQ(U8(AdSubCategoryToText(adsLive)), "Live");
    EXPECT_EQ(U8(AdExpiresToText(adeNone)), "");
    EXPECT_EQ(U8(AdExpiresToText(adeXTimes)), "XTimes");
    EXPECT_EQ(U8(AdExActionToText(adxNone)), "");
    EXPECT_EQ(U8(AdExActionToText(adxOver)), "Over");

    // An ad of an unknown category is never shown.
    auto Ads = NewAds();
    TXAdItem* Ad = AddAd(Ads.get(), u"a");
    EXPECT_TRUE(Ad->IsShowable());
    // The text "Unknown" sets adcUnknown, a category that IsShowable rejects.
    Ad->SetCategoryText(u"Unknown");
    EXPECT_FALSE(Ad->IsShowable());
}

TEST(XAdvModel, DateTextsNeverOverflow)
{
    const struct {
        const char16_t* Text;
        const char* Written;
    } Cases[] = {
        { u"05.03.2018", "05.03.2018" },
        { u"5.3.2018", "05.03.2018" },
        { u"30.12.1899", "" }, // the date 0
        { u"", "" },
        { u"99999999999.13.40", "" }, // a part beyond 32 bits
        { u"1.1.4294967297", "" },
        { u"31.02.2020", "" },
        { u"1.1", "" },
        { u"-1.-1.-1", "" },
    };
    // Each text is read and written back, with day and month written as two digits. The zero date,
    // and every text that does not form a valid date, write back as empty text. That covers a part
    // too large for 32 bits, a day past the month's end, only two parts, and negative parts.
    for (const auto& C : Cases)
        EXPECT_EQ(U8(AdDateToText(TextToAdDate(C.Text))), C.Written) << U8(C.Text);
    // Values far outside the range of dates, and NaN, also write as empty text instead of
    // overflowing.
    EXPECT_EQ(U8(AdDateToText(1e300)), "");
    EXPECT_EQ(U8(AdDateToText(-1e300)), "");
    EXPECT_EQ(U8(AdDateToText(std::numeric_limits<double>::quiet_NaN())), "");
}

TEST(XAdvModel, ShowRules)
{
    // Every rule below is judged against this fixed local time.
    TManualClock Clock(Day(2024, 3, 1));
    auto Ads = NewAds();

    TXAdItem* Greedy = AddAd(Ads.get(), u"greedy");
    // An ad asking capabilities 2 is refused, while 1 is accepted.
    Greedy->SetCapabilities(2);
    EXPECT_FALSE(Greedy->IsShowable()) << "needs more than this program has";
    Greedy->SetCapabilities(1);
    EXPECT_TRUE(Greedy->IsShowable());

    TXAdItem* Click = AddAd(Ads.get(), u"click");
    Click->SetExpires(adeClick);
    EXPECT_TRUE(Click->IsShowable());
    // For a click-expiring ad, a FirstShow stored as a negative date marks it as clicked, which
    // hides it.
    Click->SetFirstShow(-Day(2024, 2, 1));
    EXPECT_FALSE(Click->IsShowable()) << "clicked away";

    TXAdItem* Dated = AddAd(Ads.get(), u"dated");
    // A start date one day after the clock hides the ad. Start and end both on the clock's day
    // show it, so both bounds include their whole day.
    Dated->SetDateStart(u"02.03.2024");
    EXPECT_FALSE(Dated->IsShowable());
    Dated->SetDateStart(u"01.03.2024");
    Dated->SetDateEnds(u"01.03.2024");
    EXPECT_TRUE(Dated->IsShowable());

    TXAdItem* Bare = Ads->Add();
    Bare->SetName(u"bare");
    EXPECT_FALSE(Bare->IsShowable()) << "no part chosen";
    // A chosen part of format 3 has no content class (see the format registry test), and 257 is
    // above 255, past any id the format sets hold; neither makes the ad showable.
    Bare->Part()->SetFormat(3);
    Bare->ChooseParts();
    EXPECT_FALSE(Bare->IsShowable()) << "format 3 shows nothing";
    Bare->Part()->SetFormat(257);
    Bare->ChooseParts();
    EXPECT_FALSE(Bare->IsShowable()) << "ids above 255 never show";

    // The largest counts from data neither wrap nor stop the ad.
    TXAdItem* Long = AddAd(Ads.get(), u"long");
    // With the largest 32-bit counts, 4294967295 seconds times 1000 would wrap, so
    // ShowMilliseconds stops at 4294967295 instead; 15 seconds give 15000. A FirstShow of 1e300
    // does not end the XDays span either.
    Long->SetExpires(adeXDays);
    Long->SetXDays(4294967295u);
    Long->SetFirstShow(Day(2024, 2, 1));
    Long->SetShowSeconds(4294967295u);
    EXPECT_TRUE(Long->IsShowable());
    EXPECT_EQ(Long->ShowMilliseconds(), 4294967295u) << "capped, not wrapped";
    Long->SetShowSeconds(15);
    EXPECT_EQ(Long->ShowMilliseconds(), 15000u);
    Long->SetFirstShow(1e300);
    EXPECT_TRUE(Long->IsShowable());
}

TEST(XAdvModel, XTimesAndXDaysCountShows)
{
    TManualClock Clock(Day(2024, 3, 1));
    auto Ads = NewAds();
    TXAdItem* Ad = AddAd(Ads.get(), u"thrice");
    Ad->SetExpires(adeXTimes);
    Ad->SetXTimes(3);
    for (Cardinal Shown = 1; Shown <= 3; ++Shown) {
        // Each FindNextAd that returns the ad counts one show, so the third call brings ShowCount
        // to 3 and the fourth finds nothing.
        EXPECT_EQ(Ads->FindNextAd(u"xx", 0xFF, 0xFF), Ad);
        EXPECT_EQ(Ad->ShowCount(), Shown);
    }
    EXPECT_EQ(Ads->FindNextAd(u"xx", 0xFF, 0xFF), nullptr);
    // Keep state 1 keeps the expired ad listed without its content; state 2, further down, removes
    // it.
    EXPECT_EQ(Ad->GetKeepState(), 1) << "an expired ad keeps its place without content";
    // At the top count, XTimes 0 does not stop the ad, and the count stays at 4294967295 instead
    // of wrapping to 0.
    Ad->SetShowCount(4294967295u);
    Ad->SetXTimes(0);
    EXPECT_EQ(Ads->FindNextAd(u"xx", 0xFF, 0xFF), Ad);
    EXPECT_EQ(Ad->ShowCount(), 4294967295u) << "the count stops at its top";

    auto DayAds = NewAds();
    TXAdItem* Days = AddAd(DayAds.get(), u"two days");
    Days->SetExpires(adeXDays);
    Days->SetXDays(2);
    // The first find sets FirstShow to the clock's time.
    EXPECT_EQ(DayAds->FindNextAd(u"xx", 0xFF, 0xFF), Days);
    EXPECT_EQ(Days->FirstShow(), Day(2024, 3, 1));
    const struct {
        Word D;
        bool Showable;
    } Cases[] = { { 2, true }, { 3, true }, { 4, false }, { 5, false } };
    // XDays 2 counts whole days from FirstShow's day. At 23:00 the ad still shows one and two days
    // later, and it stops from the third day on.
    for (const auto& C : Cases) {
        Clock.SetLocalTime(Day(2024, 3, C.D, 23));
        EXPECT_EQ(Days->IsShowable(), C.Showable) << "March " << C.D;
    }
    EXPECT_EQ(Days->GetKeepState(), 1);
    // With an end date two days before the clock, keep state 2 drops the ad.
    Days->SetDateEnds(u"03.03.2024");
    EXPECT_EQ(Days->GetKeepState(), 2) << "past its dates it goes";
}

TEST(XAdvModel, ClientsAndTheRotation)
{
    TManualClock Clock(Day(2024, 3, 1));
    // An ad client of "xx" or empty and a program client of "xx" or empty all match each other.
    // Any other client must match exactly, case included, and does not match the empty or "xx"
    // side.
    const struct {
        const char16_t *Client, *AdClient;
        bool Matches;
    } Clients[] = {
        { u"xx", u"", true },
        { u"xx", u"xx", true },
        { u"", u"xx", true },
        { u"", u"", true },
        { u"pq", u"pq", true },
        { u"pq", u"PQ", false },
        { u"pq", u"", false },
        { u"", u"pq", false },
    };
    auto One = NewAds();
    TXAdItem* Ad = AddAd(One.get(), u"a");
    for (const auto& C : Clients) {
        Ad->SetClientID(C.AdClient);
        EXPECT_EQ(Ad->MatchesClient(C.Client), C.Matches) << U8(C.Client) << " / " << U8(C.AdClient);
    }

    auto Ads = NewAds();
    for (const char16_t* N : { u"a", u"b", u"c" })
        AddAd(Ads.get(), N);
    Ads->SetActiveName(u"C");
    // Searching after c wraps to a, and an active name that names no ad also restarts at the first
    // ad.
    EXPECT_EQ(U8(Ads->FindNextAd(u"xx", 0xFF, 0xFF)->Name()), "a") << "a wrap from the last ad";
    EXPECT_EQ(U8(Ads->FindNextAd(u"xx", 0xFF, 0xFF)->Name()), "b");
    Ads->SetActiveName(u"gone");
    EXPECT_EQ(U8(Ads->FindNextAd(u"xx", 0xFF, 0xFF)->Name()), "a");
    Ads->Items(1)->SetCategory(adcDefault);
    Ads->SetActiveName(u"a");
    // The masks hold one bit per enum value, and 0xFF takes all. With b made a default ad, the
    // standard mask skips it, going from a to c and back to a.
    EXPECT_EQ(U8(Ads->FindNextAd(u"xx", 1 << adcStandard, 0xFF)->Name()), "c");
    EXPECT_EQ(U8(Ads->FindNextAd(u"xx", 1 << adcStandard, 0xFF)->Name()), "a");
    // ChooseNextAd falls back to the default ads when no ad has the asked category, while
    // FindNextAd returns nullptr. A client or sub-category that no ad has finds nothing either.
    EXPECT_EQ(U8(Ads->ChooseNextAd(u"xx", 1 << adcAlert, 0xFF)->Name()), "b") << "the default ads stand in";
    EXPECT_EQ(Ads->FindNextAd(u"xx", 1 << adcAlert, 0xFF), nullptr);
    EXPECT_EQ(Ads->FindNextAd(u"pq", 0xFF, 0xFF), nullptr);
    EXPECT_EQ(Ads->FindNextAd(u"xx", 0xFF, 1 << adsLive), nullptr);

    // A random pick never offers the current ad again.
    SetAdRandomSeed(7);
    Ads->Items(1)->SetCategory(adcStandard);
    // The fixed seed keeps the 60 random rounds repeatable; every round must offer an ad other
    // than the one active before it.
    for (Integer Round = 0; Round < 60; ++Round) {
        const String Before = Ads->ActiveName();
        TXAdItem* Next = Ads->ChooseAd(u"xx", 0xFF, 0xFF);
        ASSERT_NE(Next, nullptr);
        EXPECT_NE(U8(Next->Name()), U8(Before));
    }
    auto Empty = NewAds();
    // With no ads there is nothing to choose.
    EXPECT_EQ(Empty->ChooseAd(u"xx", 0xFF, 0xFF), nullptr);
}

TEST(XAdvModel, LanguageTidy)
{
    // Each row gives the ads' language ids, the user's id and the ids left after tidying. An exact
    // match keeps only that ad. Failing that, an ad of the user's primary language is kept: 1031
    // is 0x407, whose low ten bits give 7, and 1033 gives 9. Next comes the ad of language 0, and
    // after that the ad of language 9.
    const struct {
        std::vector<Cardinal> Ads;
        Cardinal User;
        const char* Kept;
    } Cases[] = {
        { { 0, 9, 1031 }, 1031, "1031" }, { { 0, 9, 1031 }, 1036, "0" }, { { 9, 1031 }, 1036, "9" },
        { { 0, 9, 7 }, 1031, "7" }, // the primary language counts as the user's
        { { 0, 9 }, 1033, "9" }, // an English user keeps the English ads
    };
    for (const auto& C : Cases) {
        auto Ads = NewAds();
        for (Cardinal Id : C.Ads)
            AddAd(Ads.get(), UTF8ToString(std::to_string(Id)), Id);
        Ads->TidyLanguages(C.User);
        EXPECT_EQ(Names(Ads.get()), C.Kept) << C.User;
    }
}

TEST(XAdvModel, PartsAreChosenKeptAndLoaded)
{
    TManualClock Clock(Day(2024, 3, 1));
    auto Ads = NewAds();
    TXAdItem* Ad = Ads->Add();
    Ad->SetName(u"parts");
    Ad->Part()->SetFormat(2);
    Ad->Part()->SetURL(u"part.map");
    // Part has format 2 and Parts holds formats 0, 3, 1 and 2. ChooseParts passes over 0 and 3 and
    // picks the format-1 item of Parts in preference to Part itself. With no ExParts items, it
    // takes ExPart.
    for (Cardinal Format : { 0u, 3u, 1u, 2u })
        Ad->Parts()->Add()->SetFormat(Format);
    Ad->ExPart()->SetFormat(1);
    Ad->ExPart()->SetURL(u"http://www.a.invalid/ex.map");
    Ad->ChooseParts();
    EXPECT_EQ(Ad->ChosenPart(), Ad->Parts()->Items(2)) << "the first showable of Parts";
    EXPECT_EQ(Ad->ChosenExPart(), Ad->ExPart());

    TOwnedPtr<TStringList> URLs(New<TStringList>());
    // A relative URL is joined to the base and an absolute one is kept; the Parts items, which
    // have no URL, add nothing.
    Ad->CollectPartURLs(u"http://c.invalid/ads/", URLs.get());
    EXPECT_EQ(U8(URLs->Text()), "http://c.invalid/ads/part.map\r\nhttp://www.a.invalid/ex.map\r\n");

    // A copy chooses its own parts.
    TXAdItem* Copy = Ads->Add();
    // The copy's chosen part is its own item and not the source ad's, so the copy chose parts of
    // its own.
    Copy->Assign(Ad);
    EXPECT_EQ(U8(Copy->Name()), "parts");
    EXPECT_EQ(Copy->ChosenPart(), Copy->Parts()->Items(2));

    // KeepChosenParts leaves one item in Parts, Part at format 0, ExParts empty and ExPart at its
    // format 1. DropContent then clears the chosen part and all of Parts.
    Ad->KeepChosenParts();
    EXPECT_EQ(Ad->Parts()->Count(), 1);
    EXPECT_EQ(Ad->Part()->Format(), 0u);
    EXPECT_EQ(Ad->ExParts()->Count(), 0);
    EXPECT_EQ(Ad->ExPart()->Format(), 1u);
    Ad->DropContent();
    EXPECT_EQ(Ad->ChosenPart(), nullptr);
    EXPECT_EQ(Ad->Parts()->Count(), 0);

    // Downloads: an empty URL counts as loaded; a listed part needs its
    // bytes and the done flag.
    TOwnedPtr<TXNetFileCollection> Files(New<TXNetFileCollection>(static_cast<TPersistent*>(nullptr)));
    // The copy's Parts item has no URL, so it counts as loaded without any file.
    TXAdPart* Empty = Copy->Parts()->Items(0);
    EXPECT_TRUE(Empty->LoadFromDownloads(u"http://c.invalid/", Files.get()));
    TXNetFileItem* File = Files->AddURL(u"http://c.invalid/ads/part.map", {});
    // A listed file with no bytes that is not done does not load. Bytes that do not read as a map
    // fail too, and they reset the part's format to 0.
    EXPECT_FALSE(Copy->Part()->LoadFromDownloads(u"http://c.invalid/ads/", Files.get()));
    File->Content()->Write("not a map", 9);
    File->Done = true;
    EXPECT_FALSE(Copy->Part()->LoadFromDownloads(u"http://c.invalid/ads/", Files.get())) << "bytes that do not read";
    EXPECT_EQ(Copy->Part()->Format(), 0u) << "a failed load clears the part";
    // The ex-part's file is listed but not done, so loading all the parts fails.
    Files->AddURL(u"http://www.a.invalid/ex.map", {});
    EXPECT_FALSE(Copy->LoadPartsFromDownloads(u"http://c.invalid/ads/", Files.get())) << "the ex-part is not done";
}

TEST(XAdvFormats, RegisteringAnIdAgainReplacesItsClasses)
{
    // Format 1 is the simple map, 2 has the map filer and 3 has no content class. Formats 1 and 2
    // are showable, 0 is not, and 255 is not registered.
    const Integer Count = AdPartFormatCount();
    EXPECT_EQ(GetAdPartContentClass(1), TXSimpleMapObject::StaticClass());
    EXPECT_EQ(GetAdPartFilerClass(2), TXRMapObjectFiler::StaticClass());
    EXPECT_EQ(GetAdPartContentClass(3), nullptr);
    EXPECT_TRUE(ShowableAdPartFormats().test(1));
    EXPECT_TRUE(ShowableAdPartFormats().test(2));
    EXPECT_FALSE(ShowableAdPartFormats().test(0));
    EXPECT_FALSE(RegisteredAdPartFormats().test(255));

    // Registering id 1 again swaps its content and filer classes without adding an entry. The
    // registry belongs to no object here, so later tests see whatever id 1 last got; the second
    // call puts the simple map classes back.
    RegisterAdPartFormat<TXMapContentFrame>(1, TXMapObject::StaticClass(), TXRMapObjectFiler::StaticClass());
    EXPECT_EQ(GetAdPartContentClass(1), TXMapObject::StaticClass());
    EXPECT_EQ(GetAdPartFilerClass(1), TXRMapObjectFiler::StaticClass());
    EXPECT_EQ(AdPartFormatCount(), Count) << "one entry per id";
    RegisterAdPartFormat<TXSimpleMapContentFrame>(1, TXSimpleMapObject::StaticClass(),
        TXRSimpleMapObjectFiler::StaticClass());
    EXPECT_EQ(GetAdPartContentClass(1), TXSimpleMapObject::StaticClass());

    // The simple map frame comes first in the content factory.
    Integer Simple = -1, Map = -1;
    // Both frames have to be found, since a map frame that is not found leaves Map at -1 and fails
    // the order check.
    for (Integer I = 0; I < ContentFrameClassCount(); ++I) {
        if (ContentFrameClass(I).FrameClass == TXSimpleMapContentFrame::StaticClass())
            Simple = I;
        if (ContentFrameClass(I).FrameClass == TXMapContentFrame::StaticClass())
            Map = I;
    }
    EXPECT_GE(Simple, 0);
    EXPECT_LT(Simple, Map);
}
