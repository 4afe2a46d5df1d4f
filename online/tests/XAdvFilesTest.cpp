/*
 * Tests the ads file layer by filling a TXAdvData, saving it through a filer class and reading it
 * back through the stream, file and container-record loaders. Results are compared field by field
 * and byte by byte. The process-wide filer identity, flags and built-in bit decide which file
 * LoadAdvFile accepts, so TAdvIdentity scopes them to a block. The later tests write files the
 * normal save never would, using a raw filer and a billboard group that rewrites bytes. They check
 * that the normal load drops duplicate or malformed content within a bound on time and memory.
 */
#include "online/XAdv.Files.h"
#include "framework/core/XCore.ComponentText.h"
#include "framework/core/XCore.Errors.h"
#include "framework/forms/XSpark.Maps.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/win/Time.h"
#include <gtest/gtest.h>

using Testing::U8;

namespace {

// Noon on the given day, used for the manual clock and for show times so that comparisons are
// exact.
TDateTime Noon(Word Y, Word M, Word D)
{
    return EncodeDateTime(Y, M, D, 12, 0, 0, 0);
}

TOwnedPtr<TXAdvData> NewAdvData()
{
    return TOwnedPtr<TXAdvData>(New<TXAdvData>());
}

// The identity of "lumeno.adv" (or of the built-in ads) while it lives.
class TAdvIdentity {
public:
    // Resets before setting, so flags and the built-in bit of an earlier holder do not carry over
    // into this scope.
    TAdvIdentity(Integer AppVersion, bool BuiltIn)
    {
        ResetVarAdvFilerIdentity();
        SetVarAdvFilerIdentity(6001, AppVersion);
        SetVarAdvFilerBuiltIn(BuiltIn);
    }
    // Resetting on destruction ends the identity with the scope, also when an ASSERT returns
    // early.
    ~TAdvIdentity() { ResetVarAdvFilerIdentity(); }
};

// A simple image map whose picture bytes are Bytes.
void SetSimpleMap(TXAdPart* Part, const std::string& Bytes)
{
    // The ASSERT below returns from this helper only, so a caller goes on with a part that has no
    // picture and fails later on its bytes.
    Part->SetFormat(1);
    Part->CreateContent();
    auto* Map = DynamicCast<TXSimpleMapObject>(Part->Content());
    ASSERT_NE(Map, nullptr);
    Map->SetDataClass(u"TPngImage");
    // The bytes are stored as picture data without any image check, so short strings like "first"
    // act as markers that MapBytes reads back.
    Map->DataStream()->Write(Bytes.data(), Integer(Bytes.size()));
    Map->SetWidth(240);
    Map->SetHeight(65);
    Map->Hit()->SetHit(xhtWeb);
}

// Returns "(none)" when there is no part or its content is not a simple map, so a mismatch shows
// up in the comparison instead of crashing.
std::string MapBytes(TXAdPart* Part)
{
    auto* Map = Part ? DynamicCast<TXSimpleMapObject>(Part->Content()) : nullptr;
    if (!Map)
        return "(none)";
    const auto Bytes = Testing::StreamBytes(Map->DataStream());
    return std::string(Bytes.begin(), Bytes.end());
}

// Two billboards: "Float" with an ad whose parts are in Parts, "Desktop1"
// with one of a single Part.
void FillSample(TXAdvData* Data)
{
    Data->Clients()->Add()->SetName(u"pq");
    Data->Ping()->SetInterval(3);
    TXBillboardItem* Float = Data->AddBillboard(u"Float", true);
    Float->AdsData()->SetWidth(300);
    TXAdItem* Ad = Float->Ads()->Add();
    Ad->SetName(u"two parts");
    Ad->SetDateEnds(u"31.12.2030");
    Ad->SetShowSeconds(15);
    SetSimpleMap(Ad->Parts()->Add(), "first");
    SetSimpleMap(Ad->Parts()->Add(), "second");
    // Picks the part to show; after a plain read this has to be redone with ResolveAdParts.
    Ad->ChooseParts();
    TXBillboardItem* Desk = Data->AddBillboard(u"Desktop1", true);
    TXAdItem* Single = Desk->Ads()->Add();
    Single->SetName(u"single");
    Single->SetLgID(1031);
    // The single ad uses the item's own Part, not the Parts list, and is stored under the record
    // name "Part".
    SetSimpleMap(Single->Part(), "only");
    Single->ChooseParts();
}

// Rewound to 0 so the caller can load or compare at once; a failed save is reported with the error
// code but still returns the stream.
TOwnedPtr<TMemoryStream> Saved(TXAdvData* Data, TClass Filer)
{
    TOwnedPtr<TMemoryStream> Stream(MakeOwned<TMemoryStream>());
    EXPECT_TRUE(SaveAdvDataToStream(Stream.get(), Filer, Data)) << GetXErrorCode();
    Stream->SetPosition(0);
    return Stream;
}

// The record names of item Header of group Group.
std::string RecordNames(TMemoryStream* File, const String& Group, Integer Header)
{
    // Opens the file as a container for reading, loads the index of item Header in group Group,
    // and joins the entry names with commas.
    TOwnedPtr<TXQStream> C(MakeOwned<TXQStream>());
    File->SetPosition(0);
    // Both "(not opened)" and the empty result for a missing index differ from any expected list.
    if (!C->OpenStream(xroRead, File, false, nullptr, 0))
        return "(not opened)";
    TOwnedPtr<TMemoryStream> Index(MakeOwned<TMemoryStream>());
    std::string Names;
    if (C->ReadResource(Group, Header, false, nullptr, Index.get(), 2)) {
        Index->SetPosition(0);
        TOwnedPtr<TObject> Object(LoadObjectFromStream(Index.get(), false));
        if (auto* DataIndex = DynamicCast<TXDataIndex>(Object.get()))
            for (Integer I = 0; I < DataIndex->DataIndex()->Count(); ++I)
                Names += (Names.empty() ? "" : ",") + U8(DataIndex->DataIndex()->Items(I)->GetName());
    }
    C->Close();
    // Rewound so the caller's later load or byte comparison starts from the beginning.
    File->SetPosition(0);
    return Names;
}

} // namespace

TEST(XAdvFiles, AnAdsFileReadsBackEqual)
{
    TManualClock Clock(Noon(2024, 3, 1));
    TAdvIdentity Identity(601, false);
    auto Data = NewAdvData();
    FillSample(Data.get());
    auto File = Saved(Data.get(), TXVarAdvFiler::StaticClass());
    // Float's ad has two parts in its list; its own Part stays at format 0 and so gets no record.
    EXPECT_EQ(RecordNames(File.get(), u"Float", 1), "Part0,Part1") << "Part has format 0: no record of its own";
    EXPECT_EQ(RecordNames(File.get(), u"Desktop1", 1), "Part");

    auto Read = NewAdvData();
    ASSERT_TRUE(LoadAdvDataFromStream(File.get(), TXVarAdvFiler::StaticClass(), Read.get())) << GetXErrorCode();
    EXPECT_EQ(GetXErrorCode(), 0);
    EXPECT_EQ(U8(Read->Clients()->GetClientIDs()), "pq");
    EXPECT_EQ(Read->Ping()->GetInterval(), 3);
    // The names come back sorted, not in the order the billboards were added.
    EXPECT_EQ(U8(Read->BillboardNames()->CommaText()), "Desktop1,Float");
    ASSERT_EQ(Read->Billboards()->Count(), 2);
    // The lookup ignores case: "float" finds "Float".
    TXBillboardItem* Float = Read->Billboards()->FindBillboard(u"float");
    ASSERT_NE(Float, nullptr);
    EXPECT_EQ(Float->AdsData()->Width(), 300);
    // Only the width was set on the billboard; 65 is the height that SetSimpleMap gives every map.
    EXPECT_EQ(Float->AdsData()->Height(), 65);
    ASSERT_EQ(Float->Ads()->Count(), 1);
    TXAdItem* Ad = Float->Ads()->Items(0);
    EXPECT_EQ(U8(Ad->DateEnds()), "31.12.2030");
    EXPECT_EQ(Ad->ShowSeconds(), 15u);
    ASSERT_EQ(Ad->Parts()->Count(), 2);
    EXPECT_EQ(MapBytes(Ad->Parts()->Items(0)), "first");
    EXPECT_EQ(MapBytes(Ad->Parts()->Items(1)), "second");
    EXPECT_EQ(DynamicCast<TXSimpleMapObject>(Ad->Parts()->Items(1)->Content())->Hit()->Hit(), xhtWeb);
    // The stream loader fills the parts but leaves ChosenPart unset.
    EXPECT_EQ(Ad->ChosenPart(), nullptr) << "a plain read chooses nothing";
    // ResolveAdParts sets ChosenPart after a plain read; the first of the two parts is chosen.
    Read->ResolveAdParts();
    EXPECT_EQ(Ad->ChosenPart(), Ad->Parts()->Items(0));
    TXAdItem* Single = Read->Billboards()->FindBillboard(u"Desktop1")->Ads()->Items(0);
    EXPECT_EQ(Single->LgID(), 1031u);
    EXPECT_EQ(MapBytes(Single->Part()), "only");

    // Saved again, the same bytes.
    auto Again = Saved(Read.get(), TXVarAdvFiler::StaticClass());
    // Saving the read data again gives identical bytes, so a read loses or reorders nothing.
    EXPECT_EQ(Testing::StreamBytes(Again.get()), Testing::StreamBytes(File.get()));

    // A file on disk goes through a temporary file.
    Testing::TTempFolder Folder;
    // Saved from the original Data, so the file must match the stream that was saved first.
    ASSERT_TRUE(SaveAdvDataToFile(Folder.File("lumeno.adv"), TXVarAdvFiler::StaticClass(), Data.get()));
    EXPECT_EQ(Testing::ReadFileBytes(Folder / "lumeno.adv"), Testing::StreamBytes(File.get()));
    auto FromFile = NewAdvData();
    EXPECT_TRUE(LoadAdvDataFromFile(Folder.File("lumeno.adv"), TXVarAdvFiler::StaticClass(), FromFile.get(), nullptr));
    EXPECT_EQ(FromFile->Billboards()->Count(), 2);
    // A missing file makes the load fail.
    EXPECT_FALSE(LoadAdvDataFromFile(Folder.File("none.adv"), TXVarAdvFiler::StaticClass(), FromFile.get(), nullptr));
}

TEST(XAdvFiles, TheBuiltInAdsStandInForAFileOfAnotherIdentity)
{
    TManualClock Clock(Noon(2024, 3, 1));
    Testing::TTempFolder Folder;
    auto Defaults = NewAdvData();
    // Float is added before FillSample adds Float again; the second one shows up as "Float1" in
    // the expected lists.
    Defaults->AddBillboard(u"Float", true);
    FillSample(Defaults.get());
    TOwnedPtr<TMemoryStream> BuiltIn;
    {
        // Saved with the built-in bit set, so these bytes carry the built-in identity; the block
        // ends that identity before the cases run.
        TAdvIdentity Identity(601, true);
        BuiltIn = Saved(Defaults.get(), TXVarAdvFiler::StaticClass());
    }
    auto Mine = NewAdvData();
    Mine->AddBillboard(u"Mine", true)->Ads()->Add()->SetName(u"x");
    SetSimpleMap(Mine->Billboards()->Items(0)->Ads()->Items(0)->Part(), "mine");
    // Each case writes "lumeno.adv" from Mine under one app version and flag set, then loads at
    // version 601 with BuiltIn as the fallback. Only the file written at 601 with no flags is
    // taken; every other row falls back to the built-in billboards.
    const struct {
        Integer AppVersion;
        UInt64 Flags;
        const char* Billboards;
    } Cases[] = {
        { 601, 0, "Mine" }, // "lumeno.adv" itself
        { 600, 0, "Desktop1,Float,Float1" }, // "clients.adv"
        { 601, 2, "Desktop1,Float,Float1" }, // the built-in ads read as a file
        { 601, UInt64(1) << 40, "Desktop1,Float,Float1" },
    };
    for (const auto& C : Cases) {
        {
            TAdvIdentity Identity(C.AppVersion, false);
            SetVarAdvFilerFlags(C.Flags);
            ASSERT_TRUE(SaveAdvDataToFile(Folder.File("lumeno.adv"), TXVarAdvFiler::StaticClass(), Mine.get()));
        }
        TAdvIdentity Identity(601, false);
        auto Loaded = NewAdvData();
        // No progress object is passed here, unlike the default-ads test.
        EXPECT_TRUE(LoadAdvFile(BuiltIn.get(), Folder.File("lumeno.adv"), Loaded.get(), nullptr, nullptr));
        std::string Names;
        for (Integer I = 0; I < Loaded->Billboards()->Count(); ++I)
            Names += (I ? "," : "") + U8(Loaded->Billboards()->Items(I)->Name());
        EXPECT_EQ(Names, C.Billboards) << C.AppVersion << " flags " << C.Flags;
        // Checked after every load, whatever flags were set when the file was written.
        EXPECT_EQ(VarAdvFilerFlags(), 0u) << "the built-in bit is cleared after the load";
    }
    // Neither: the ads are emptied.
    TAdvIdentity Identity(601, false);
    auto Nothing = NewAdvData();
    Nothing->AddBillboard(u"Float", false)->Ads()->Add();
    TOwnedPtr<TMemoryStream> Junk(MakeOwned<TMemoryStream>());
    Junk->Write("junk", 4);
    // Junk as the fallback and a missing file: neither source loads, the call fails, and the
    // billboard's existing ad is removed rather than kept.
    EXPECT_FALSE(LoadAdvFile(Junk.get(), Folder.File("none.adv"), Nothing.get(), nullptr, nullptr));
    EXPECT_EQ(Nothing->Billboards()->Items(0)->Ads()->Count(), 0);
}

TEST(XAdvFiles, TheNormalLoadAppliesTheShowStateAndCleansUp)
{
    TManualClock Clock(Noon(2024, 3, 1));
    TAdvIdentity Identity(601, false);
    auto Data = NewAdvData();
    TXBillboardItem* Float = Data->AddBillboard(u"Float", true);
    // Each ad gets two list parts, so an ad that is kept but shown out can be recognised by its
    // part count dropping to 0.
    auto AddAd = [&](const char16_t* Name, Cardinal LgID, TXAdExpires Expires) {
        TXAdItem* Ad = Float->Ads()->Add();
        Ad->SetName(Name);
        Ad->SetLgID(LgID);
        Ad->SetExpires(Expires);
        SetSimpleMap(Ad->Parts()->Add(), "x");
        SetSimpleMap(Ad->Parts()->Add(), "y");
        return Ad;
    };
    // Limited to two showings; the stored state below already counts two, so this ad is shown out.
    AddAd(u"times", 0, adeXTimes)->SetXTimes(2);
    // Ends before the clock's 1 March 2024, so the load drops it.
    AddAd(u"old", 0, adeNone)->SetDateEnds(u"01.01.2020");
    AddAd(u"french", 1036, adeNone);
    auto File = Saved(Data.get(), TXVarAdvFiler::StaticClass());

    TOwnedPtr<TXAdvIni> Ini(New<TXAdvIni>());
    TXBillboardIniItem* Stored = Ini->Billboards()->Add();
    // Upper-case billboard name and capitalised ad name: the load still matches this state to
    // "Float" and "times", since the counts below come through.
    Stored->SetName(u"FLOAT");
    Stored->Ads()->SetActiveName(u"times");
    TXAdIniItem* State = Stored->Ads()->Add();
    State->SetName(u"Times");
    State->SetShowCount(2);
    State->SetFirstShow(Noon(2024, 2, 1));

    // An English user: the neutral ads stay, the French one goes.
    Testing::TScopedEnv All("LC_ALL", "en_US.UTF-8");
    // The locale is read again after LC_ALL changes, so the load sees an English user.
    QVLocale()->Initialize();
    auto Read = NewAdvData();
    ASSERT_TRUE(
        LoadAdvDataFromStreamWithState(File.get(), TXVarAdvFiler::StaticClass(), Read.get(), nullptr, Ini.get()));
    TXAdCollection* Ads = Read->Billboards()->Items(0)->Ads();
    EXPECT_EQ(U8(Ads->ActiveName()), "times");
    ASSERT_EQ(Ads->Count(), 1) << "the French ad and the ad past its dates went";
    TXAdItem* Times = Ads->Items(0);
    EXPECT_EQ(Times->ShowCount(), 2u);
    EXPECT_EQ(Times->FirstShow(), Noon(2024, 2, 1));
    EXPECT_EQ(Times->Parts()->Count(), 0) << "shown out: kept without content";

    // The show state goes back into the settings object.
    TOwnedPtr<TXAdvIni> Back(New<TXAdvIni>());
    // Copies the show state from the loaded data back into a fresh settings object.
    ASSERT_TRUE(Back->AssignBillboards(Read.get()));
    ASSERT_EQ(Back->Billboards()->Count(), 1);
    EXPECT_EQ(U8(Back->Billboards()->Items(0)->Ads()->ActiveName()), "times");
    EXPECT_EQ(Back->Billboards()->Items(0)->Ads()->Items(0)->ShowCount(), 2u);

    // As the settings file stores it: the active name with the states.
    TOwnedPtr<TMemoryStream> SettingsBytes(MakeOwned<TMemoryStream>());
    // Saved and read back as a generic object, so the check covers what the settings format
    // actually keeps.
    ASSERT_TRUE(SaveObjectToStream(Back.get(), SettingsBytes.get(), false, false));
    SettingsBytes->SetPosition(0);
    TOwnedPtr<TObject> Reread(LoadObjectFromStream(SettingsBytes.get(), false));
    auto* Settings = DynamicCast<TXAdvIni>(Reread.get());
    ASSERT_NE(Settings, nullptr);
    ASSERT_EQ(Settings->Billboards()->Count(), 1);
    TXAdIniCollection* States = Settings->Billboards()->Items(0)->Ads();
    EXPECT_EQ(U8(States->ActiveName()), "times");
    ASSERT_EQ(States->Count(), 1);
    EXPECT_EQ(States->Items(0)->ShowCount(), 2u);
    EXPECT_EQ(States->Items(0)->FirstShow(), Noon(2024, 2, 1));
    QVLocale()->Initialize();
}

TEST(XAdvFiles, AdvDataInAContainerRecord)
{
    TManualClock Clock(Noon(2024, 3, 1));
    auto Data = NewAdvData();
    FillSample(Data.get());
    TOwnedPtr<TMemoryStream> Pack(MakeOwned<TMemoryStream>());
    {
        TOwnedPtr<TXQStream> C(MakeOwned<TXQStream>());
        // Builds a container with one named group and a header record holding the ads data, the
        // way another file would embed it.
        ASSERT_TRUE(C->OpenStream(xroCreate | xroWrite, Pack.get(), false, nullptr, 0));
        ASSERT_TRUE(C->AddNamedGroupText(u"Lumeno", {}, false, nullptr));
        ASSERT_TRUE(C->BeginNamedHeader(u"Lumeno", 3, false, nullptr, 1));
        // Written with TXAdvFiler here, not TXVarAdvFiler.
        ASSERT_TRUE(SaveAdvDataToRStream(C.get(), TXAdvFiler::StaticClass(), Data.get()));
        ASSERT_TRUE(C->EndNamedHeader(false));
        ASSERT_TRUE(C->Close());
    }
    Pack->SetPosition(0);
    TOwnedPtr<TXQStream> C(MakeOwned<TXQStream>());
    ASSERT_TRUE(C->OpenStream(xroRead, Pack.get(), false, nullptr, 0));
    auto Read = NewAdvData();
    // Unlike the plain stream load, this loader also chooses the parts, as the next check shows.
    EXPECT_TRUE(LoadAdvDataFromRStream(C.get(), u"Lumeno", 0, 0, Read.get(), TXAdvFiler::StaticClass()));
    ASSERT_NE(Read->Billboards()->FindBillboard(u"Float"), nullptr);
    TXAdItem* Ad = Read->Billboards()->FindBillboard(u"Float")->Ads()->Items(0);
    EXPECT_EQ(Ad->ChosenPart(), Ad->Parts()->Items(0)) << "the parts are chosen";
    // With 5 instead of 0 as the fourth argument, or with a group name not in the container, the
    // load fails.
    EXPECT_FALSE(LoadAdvDataFromRStream(C.get(), u"Lumeno", 0, 5, Read.get(), TXAdvFiler::StaticClass()));
    EXPECT_FALSE(LoadAdvDataFromRStream(C.get(), u"None", 0, 0, Read.get(), TXAdvFiler::StaticClass()));
    C->Close();
}

namespace {

// Billboard groups that store an ad's bytes changed by a text replacement,
// for values the ad itself would never write.
class TRewritingBillboardGroup : public TXBillboardFilerGroup {
    X_CLASS(TRewritingBillboardGroup, TXBillboardFilerGroup)
public:
    // Static so that RawAdsFile can set them around one save; an empty From turns the rewriting
    // off.
    static inline std::string From, To;
    // Replaces each occurrence of From in the item's stored bytes; the search resumes after the
    // inserted To, so a To that contains From is not rewritten again.
    bool BeforeStoreItemData(TStream* Stream, Integer Flag) override
    {
        if (!From.empty()) {
            const auto Bytes = Testing::StreamBytes(Stream);
            std::string Text(Bytes.begin(), Bytes.end());
            for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
                Text.replace(At, From.size(), To);
            // Truncated first, so no tail of a longer original text survives behind a shorter
            // replacement.
            Stream->SetSize(0);
            Stream->Write(Text.data(), Integer(Text.size()));
        }
        return inherited::BeforeStoreItemData(Stream, Flag);
    }
};

// Writes the ads data as it stands: its names as given (not made from
// the billboards) and a group for each billboard.
class TRawAdvFiler : public TXRStreamFiler {
    X_CLASS(TRawAdvFiler, TXRStreamFiler)
public:
    void Create() override
    {
        inherited::Create();
        // Uses the same identity and file version as real ads files, so the normal loader accepts
        // what this filer writes.
        SetFilerIdentity(Identity, AdvFileVersion, AdvFileVersion, 0, 0, 0, u"Ads");
    }
    void DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts) override
    {
        // A group for the whole data, including the names list as the caller left it, then one
        // rewriting group per billboard holding its ads and ads data under its name.
        inherited::DefineGroups(AData, AMode, AParts);
        auto* Data = DynamicCast<TXAdvData>(AData);
        Groups()->AddNamedGroup(this, TXRStreamFilerGroup::StaticClass(), nullptr, Data, u"Data");
        for (Integer I = 0; I < Data->Billboards()->Count(); ++I) {
            TXBillboardItem* B = Data->Billboards()->Items(I);
            Groups()->AddNamedGroup(this, TRewritingBillboardGroup::StaticClass(), B->Ads(), B->AdsData(), B->Name());
        }
    }
};

X_REGISTER_CLASS(TRewritingBillboardGroup)
X_REGISTER_CLASS(TRawAdvFiler)

// A file of one billboard "Float" holding Ads (filled by Fill), its names
// list Names.
RawBytes RawAdsFile(const std::vector<String>& Names, const std::function<void(TXAdCollection*)>& Fill,
    const std::string& From = {}, const std::string& To = {}, const String& Billboard = u"Float")
{
    auto Data = NewAdvData();
    Fill(Data->AddBillboard(Billboard, false)->Ads());
    // Unsorted and accepting duplicates, so the names list is stored exactly as given, repeats and
    // names without a billboard included.
    Data->BillboardNames()->SetSorted(false);
    Data->BillboardNames()->SetDuplicates(dupAccept);
    Data->BillboardNames()->Clear();
    for (const String& N : Names)
        Data->BillboardNames()->Add(N);
    TRewritingBillboardGroup::From = From;
    TRewritingBillboardGroup::To = To;
    TOwnedPtr<TMemoryStream> Stream(MakeOwned<TMemoryStream>());
    EXPECT_TRUE(FilerSaveToStream(Stream.get(), TRawAdvFiler::StaticClass(), Data.get(), false, nullptr));
    // Cleared so that later saves in the process are not rewritten.
    TRewritingBillboardGroup::From.clear();
    const auto Bytes = Testing::StreamBytes(Stream.get());
    return RawBytes(Bytes.begin(), Bytes.end());
}

TXAdItem* AddMapAd(TXAdCollection* Ads, const String& Name)
{
    TXAdItem* Ad = Ads->Add();
    Ad->SetName(Name);
    SetSimpleMap(Ad->Part(), "picture");
    return Ad;
}

// Loads File the normal way: "billboards N ads M parts P" of the first
// billboard, or the failure's code.
std::string LoadSummary(const RawBytes& File)
{
    TOwnedPtr<TMemoryStream> Stream(MakeOwned<TMemoryStream>());
    Stream->Write(File.data(), Integer(File.size()));
    Stream->SetPosition(0);
    auto Data = NewAdvData();
    // TXAdvFiler with no settings object: the normal load rules without any stored show state.
    if (!LoadAdvDataFromStreamWithState(Stream.get(), TXAdvFiler::StaticClass(), Data.get(), nullptr, nullptr))
        return "failed " + std::to_string(GetXErrorCode());
    std::string Text = "billboards " + std::to_string(Data->Billboards()->Count());
    if (Data->Billboards()->Count() > 0) {
        TXAdCollection* Ads = Data->Billboards()->Items(0)->Ads();
        Text += " ads " + std::to_string(Ads->Count());
        if (Ads->Count() > 0) {
            TXAdItem* Ad = Ads->Items(0);
            // Counts the list parts plus the item's own part when its format is nonzero; DateStart
            // shows whether a bad date was read as empty.
            Text += " parts " + std::to_string(Ad->Parts()->Count() + (Ad->Part()->Format() ? 1 : 0));
            Text += " dates '" + U8(Ad->DateStart()) + "'";
        }
    }
    return Text;
}

} // namespace

TEST(XAdvFiles, ADuplicateBillboardNameMakesOneBillboard)
{
    TManualClock Clock(Noon(2024, 3, 1));
    const RawBytes File = RawAdsFile({ u"Float", u"Float" }, [](TXAdCollection* Ads) { AddMapAd(Ads, u"a"); });
    // Two names for the same billboard still load as one billboard.
    EXPECT_EQ(LoadSummary(File), "billboards 1 ads 1 parts 1 dates ''");
}

TEST(XAdvFiles, HostileAdsFilesCostWhatTheyHold)
{
    TManualClock Clock(Noon(2024, 3, 1));
    std::vector<String> ManyNames;
    for (Integer I = 0; I < 100000; ++I)
        ManyNames.push_back(u"Board" + IntToStr(I));
    const String Huge(1 << 20, u'n');
    struct TCase {
        const char* Name;
        RawBytes File;
        std::string Result;
    };
    const TCase Cases[] = {
        { "100,000 billboard names", RawAdsFile(ManyNames, [](TXAdCollection*) {}), "billboards 0" },
        { "an ad with 100,000 parts",
            RawAdsFile({ u"Float" },
                [](TXAdCollection* Ads) {
                    TXAdItem* Ad = Ads->Add();
                    Ad->SetName(u"many");
                    for (Integer I = 0; I < 100000; ++I)
                        Ad->Parts()->Add()->SetFormat(Cardinal(I % 3));
                }),
            "billboards 1 ads 0" }, // past the load budget of its bytes: the ad is left out
        { "formats 0, 3 and 255 with records",
            RawAdsFile({ u"Float" },
                [](TXAdCollection* Ads) {
                    TXAdItem* Ad = AddMapAd(Ads, u"odd");
                    Ad->Part()->SetFormat(3);
                    SetSimpleMap(Ad->Parts()->Add(), "p");
                    Ad->Parts()->Items(0)->SetFormat(255);
                    Ad->Parts()->Add()->SetFormat(0);
                }),
            "billboards 1 ads 0" },
        { "a map part claiming a huge picture",
            RawAdsFile({ u"Float" },
                [](TXAdCollection* Ads) {
                    TXAdItem* Ad = AddMapAd(Ads, u"huge");
                    auto* Map = DynamicCast<TXSimpleMapObject>(Ad->Part()->Content());
                    Map->SetWidth(2147483647);
                    Map->SetHeight(2147483647);
                    // Sizes far beyond the bytes actually stored; the load still keeps the ad with
                    // its one part.
                    Map->SetSize(Int64(1) << 62);
                }),
            "billboards 1 ads 1 parts 1 dates ''" },
        { "1 MB names",
            RawAdsFile(
                { Huge }, [&](TXAdCollection* Ads) { AddMapAd(Ads, Huge); }, {}, {}, Huge),
            "billboards 1 ads 1 parts 1 dates ''" },
        { "date 99999999999.13.40",
            RawAdsFile(
                { u"Float" }, [](TXAdCollection* Ads) { AddMapAd(Ads, u"d")->SetDateStart(u"01.01.2020"); },
                "01.01.2020", "99999999999.13.40"),
            "billboards 1 ads 1 parts 1 dates ''" },
        { "ShowSeconds and XDays 4294967295",
            RawAdsFile({ u"Float" },
                [](TXAdCollection* Ads) {
                    TXAdItem* Ad = AddMapAd(Ads, u"long");
                    Ad->SetShowSeconds(4294967295u);
                    Ad->SetXDays(4294967295u);
                    Ad->SetExpires(adeXDays);
                    Ad->SetFirstShow(Noon(2024, 2, 1));
                }),
            "billboards 1 ads 1 parts 1 dates ''" },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Runs the load under a bound of 1024 as given, recording whether it exited, its result
        // and its peak memory in KiB.
        const Testing::TBoundedRun Run = Testing::RunBounded([&C] { return LoadSummary(C.File); }, 1024);
        Testing::PrintBoundedRun(C.Name, Int64(C.File.size()), Run);
        ASSERT_TRUE(Run.Exited);
        EXPECT_EQ(Run.Result, C.Result);
        // The bytes as stored and what the load rule lets them inflate to
        // (the address sanitizer's red zones and quarantine come on top).
        const Int64 Multiple = Testing::SanitizedBuild ? 64 : 24;
        const Int64 Base = Testing::SanitizedBuild ? 96 : 32;
        EXPECT_LT(Run.PeakKiB, Int64(C.File.size()) * Multiple / 1024 + Base * 1024);
    }
}
