// The tray form's ads: the clients of "clients.adv" and a delivered
// "clients.tmp", the ads of "lumeno.adv" or the built-in ones, the show
// state saved with the settings, the packs' publishers as clients, and the
// minute's ads check against the loopback server.
#include "lumeno/dialogs/XFoto.Dlgs.Thumbnails.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.English.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "online/XAdv.Content.h"
#include "online/tests/AdvTestSupport.h"
#include "online/tests/NetTestSupport.h"
#include "online/XAdv.Files.h"
#include "online/XAdv.h"
#include "online/XClients.h"
#include "online/XNet.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/tests/PumpUntil.h"
#include "platform/win/Painting.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <utility>

using namespace Testing;
namespace fs = std::filesystem;

namespace {

class TrayFormAds : public ControlTests::TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        ::LoadEnglishWords();
        OldData = QVApp()->DataFolder();
        OldProgram = QVApp()->ProgramFolder();
        fs::create_directories(Folder / "data");
        fs::create_directories(Folder / "program");
        QVApp()->SetDataFolder(S((Folder / "data").string()) + u"/");
        QVApp()->SetProgramFolder(S((Folder / "program").string()) + u"/");
        Tray = New<TTrayForm>(nullptr);
        Data = New<TData>(nullptr);
        Tray->SetData(Data);
        Tray->RegisterClientService();
    }
    void TearDown() override
    {
        FreeAndNil(Tray);
        FreeAndNil(Data);
        QVApp()->SetDataFolder(OldData);
        QVApp()->SetProgramFolder(OldProgram);
        ResetVarAdvFilerIdentity();
        TFormFixture::TearDown();
    }
    // An ads file of Names' clients, as Filer and the identity given write it.
    void WriteClients(const fs::path& File, TClass Filer, Integer Version, std::vector<const char16_t*> Names)
    {
        TOwnedPtr<TXAdvData> Clients(New<TXAdvData>());
        for (const char16_t* N : Names)
            Clients->Clients()->Add()->SetName(N);
        SetVarAdvFilerIdentity(6001, Version);
        ASSERT_TRUE(SaveAdvDataToFile(S(File.string()), Filer, Clients.get()));
    }
    static std::vector<std::string> Names(TXClientCollection* C)
    {
        std::vector<std::string> Out;
        for (Integer I = 0; I < C->Count(); ++I)
            Out.push_back(U8(C->Items(I)->DisplayName()));
        return Out;
    }

    TTempFolder Folder { "lumeno-ads" };
    String OldData, OldProgram;
    TTrayForm* Tray = nullptr;
    TData* Data = nullptr;
};

} // namespace

// The strip of a monitor's pictures is drawn in the program's second
// skin, which the data module names "Skin": dark around the pictures,
// which keep their own colours.
TEST_F(TrayFormAds, TheDataModuleDrawsTheStripInTheProgramsSkin)
{
    TXFotoThnDialog* Strip = Data->WEngine()->ThnDialog();
    ASSERT_NE(Strip, nullptr);
    EXPECT_EQ(Strip->XStyle()->SkinStyle(), u"Skin");
    const TColor Colours[] = { 0x2040C0, 0x20A040, 0xC08020, 0x8020A0 };
    for (const TColor C : Colours) {
        TOwnedPtr<TBitmap> Picture(MakeOwned<TBitmap>());
        Picture->SetPixelFormat(pf24bit);
        Picture->SetSize(96, 64);
        Picture->Fill(C);
        TXImageItem* Item = Strip->Images()->Add();
        Item->SetName(u"picture" + IntToStr(Integer(C)));
        ASSERT_TRUE(Item->ImageData()->LoadFromObject(Picture.get()));
    }
    Strip->InvalidateFormData();
    ASSERT_TRUE(Strip->ShowForm());
    Application->ProcessMessages();
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    ASSERT_TRUE(GetWindowBitmap(Strip->Form()->Handle(), Bmp.get()));
    const Integer W = Bmp->Width(), H = Bmp->Height();
    // The caption band and the frame are the skin's dark ground (the close
    // glyph aside).
    for (const Integer Y : { 2, 10, H - 1 }) {
        Integer Dark = 0;
        for (Integer X = 0; X < W; ++X)
            Dark += (Bmp->Pixel(X, Y) & 0xFFFFFF) == 0x282828;
        EXPECT_GT(Dark, W * 9 / 10) << "row " << Y;
    }
    for (const Integer X : { 0, W - 1 })
        EXPECT_EQ(Bmp->Pixel(X, H / 2) & 0xFFFFFF, 0x282828u) << "column " << X;
    // Across the middle, every picture in its colour.
    std::set<TColor> Middle;
    for (Integer X = 0; X < W; ++X)
        Middle.insert(Bmp->Pixel(X, H / 2) & 0xFFFFFF);
    for (const TColor C : Colours)
        EXPECT_TRUE(Middle.count(ColorToRGB(C))) << std::hex << C;
    Strip->CloseDialog(2);
    Strip->Images()->Clear();
}

TEST_F(TrayFormAds, TheDataModuleRegistersTheProgramsBillboards)
{
    std::vector<std::string> Boards;
    for (Integer I = 0; I < Data->Adv()->AdvData()->Billboards()->Count(); ++I)
        Boards.push_back(U8(Data->Adv()->AdvData()->Billboards()->Items(I)->Name()));
    EXPECT_EQ(Boards,
        std::vector<std::string>(
            { "Desktop1", "Desktop2", "Desktop3", "Desktop4", "Float", "UpdatedFloat", "InfoFloat" }));
    EXPECT_FALSE(Data->Adv()->optSingleClient());
    // The engine's "UpdatedFloat" shows them.
    ASSERT_NE(Data->WEngine()->UpdatedFloat(), nullptr);
    EXPECT_EQ(Data->WEngine()->UpdatedFloat()->AdvContent()->AdvData(), Data->Adv()->AdvData());
    EXPECT_EQ(U8(Data->WEngine()->UpdatedFloat()->AdvContent()->BillboardName()), "UpdatedFloat");
    EXPECT_GT(Data->AdvStream()->Size(), 0);
}

TEST_F(TrayFormAds, ClientsAndAdsLoadWithTheSettings)
{
    WriteClients(Folder / "data" / "clients.adv", TXVarAdvFiler::StaticClass(), 600, { u"acme" });
    // Delivered clients join once; their file goes after the save.
    WriteClients(Folder / "program" / "clients.tmp", TXAdvFiler::StaticClass(), 0, { u"ACME", u"beta" });
    Tray->AppWizLoadIni(nullptr);
    EXPECT_EQ(Names(Data->ClientData()->Clients()), std::vector<std::string>({ "acme", "beta" }));
    EXPECT_FALSE(fs::exists(Folder / "program" / "clients.tmp"));
    ASSERT_NE(FindAppClientService(), nullptr);
    EXPECT_EQ(Names(FindAppClientService()->Clients()), std::vector<std::string>({ "acme", "beta" }));
    // No "lumeno.adv": the built-in ads, with the clients of the client data.
    TXAdvData* Ads = Data->Adv()->AdvData();
    ASSERT_NE(Ads->Billboards()->FindBillboard(u"Desktop0"), nullptr);
    EXPECT_GT(Ads->Billboards()->FindBillboard(u"Float")->Ads()->Count(), 0);
    EXPECT_EQ(Names(Ads->Clients()), std::vector<std::string>({ "acme", "beta" }));
    // The merged clients were saved.
    TOwnedPtr<TXAdvData> Saved(New<TXAdvData>());
    SetVarAdvFilerIdentity(6001, 600);
    ASSERT_TRUE(LoadAdvDataFromFile(S((Folder / "data" / "clients.adv").string()), TXVarAdvFiler::StaticClass(),
        Saved.get(), nullptr));
    EXPECT_EQ(Names(Saved->Clients()), std::vector<std::string>({ "acme", "beta" }));

    // The show state goes into the settings when they are saved.
    TXBillboardItem* Float = Ads->Billboards()->FindBillboard(u"Float");
    Float->Ads()->SetActiveName(Float->Ads()->Items(0)->Name());
    Tray->AppWizSaveIni(nullptr);
    TXBillboardIniItem* Stored =
        static_cast<TXBillboardIniItem*>(Data->Ini()->AdvIni()->Billboards()->FindByName(u"Float"));
    ASSERT_NE(Stored, nullptr);
    EXPECT_EQ(Stored->Ads()->ActiveName(), Float->Ads()->Items(0)->Name());
}

TEST_F(TrayFormAds, APacksPublisherBecomesAClientOnce)
{
    TOwnedPtr<TXClientCollection> Clients(New<TXClientCollection>(static_cast<TPersistent*>(nullptr)));
    Clients->Add()->SetName(u"Acme");
    TXFotoPackHeaders* Headers = Data->Titles();
    Headers->Clear();
    const struct {
        const char16_t* Publisher;
        TXFotoPackUseAdv Use;
    } Packs[] = { { u"acme", fpaClient }, { u"beta", fpaForceClientXX }, { u"gamma", fpaFotoPack }, { u"", fpaClient },
        { u"delta", fpaClientXX } };
    for (const auto& P : Packs) {
        auto* H = New<TXFotoPackHeader>();
        H->SetPublisherID(P.Publisher);
        H->SetUseAdv(P.Use);
        Headers->List()->Add(H);
    }
    Headers->AddPackClients(Clients.get());
    EXPECT_EQ(Names(Clients.get()), std::vector<std::string>({ "Acme", "beta", "delta" }));
}

namespace {

// The minute's ads check against the loopback server: the ads servers
// stored in the settings answer the time-stamp check, the list and the
// parts of the ads it names.
class TrayFormAdsCheck : public TrayFormAds {
protected:
    void SetUp() override
    {
        TrayFormAds::SetUp();
        // The client service is the process's: clients of other tests go.
        FindAppClientService()->Clients()->Clear();
        Tray->ConnectionCheck = [this] { return Online; };
        Tray->WireAds();
        // The engine can start and stop within one pump: whether the icon
        // animated is seen as it starts, not sampled between pumps.
        TNotifyEvent Started = Tray->NetEngine()->OnActivate;
        Tray->NetEngine()->OnActivate = [this, Started](TObject* Sender) {
            if (Started)
                Started(Sender);
            AnimatedOnStart = AnimatedOnStart || Tray->Tray()->Animate();
        };
        Data->Ini()->AdvIni()->Servers()->AddServer(u"ads.invalid");
        Hosts.On("ads.invalid", [this](const NetTest::THttpRequest& R, NetTest::THttpConnection& C) {
            if (R.Method == "POST") {
                C.Send(NetTest::CgiReply(1,
                    R.Body.find("timestamp=timestamp") != std::string::npos ? "2099.01.01 00:00" : Reply));
                return;
            }
            auto It = Parts.find(R.Target);
            C.Send(It == Parts.end() ? NetTest::TLoopbackHttpServer::Reply(404, "gone")
                                     : NetTest::TLoopbackHttpServer::Reply(200, It->second));
        });
    }
    // The engine's "UpdatedFloat" moves on to its next ad; its name, empty
    // when the billboard has none to show.
    std::string NextOnTheFloat()
    {
        TXAdvContent* Content = Data->WEngine()->UpdatedFloat()->AdvContent();
        Content->NextAd(false);
        Pump();
        return Content->CurrentAd() ? U8(Content->CurrentAd()->DisplayName()) : std::string();
    }
    // The bodies of the requests the ads servers got.
    std::vector<std::string> Posts() const
    {
        std::vector<std::string> Out;
        for (const auto& R : Hosts.To("ads.invalid"))
            if (R.Method == "POST")
                Out.push_back(R.Body);
        return Out;
    }
    // Pumps until the check ended; whether the tray icon animated meanwhile.
    bool WaitForTheCheck()
    {
        EXPECT_TRUE(ControlTests::PumpUntil([&] { return !Data->Adv()->Busy(); }, 20000, false));
        return std::exchange(AnimatedOnStart, false);
    }

    NetTest::THostServer Hosts;
    bool AnimatedOnStart = false;
    bool Online = true;
    std::string Reply;
    std::map<std::string, std::string> Parts;
};

std::string MapBytes(TColor Colour)
{
    TOwnedPtr<TXAdItem> Sample(New<TXAdItem>(static_cast<TCollection*>(nullptr)));
    AdvTest::FillMapAd(Sample.get(), u"sample", Colour);
    return AdvTest::PartBytes(Sample->Part());
}

} // namespace

// The fourth minute notification starts the ads check through the tray's
// network engine; the reply withdraws the built-in ads and brings a new
// one, which is saved to "lumeno.adv", loaded again and shown by the
// engine's float. The next check is due a ping interval later.
TEST_F(TrayFormAdsCheck, TheMinutesAdsCheckBringsANewAdOnShow)
{
    const TColor Yellow = RGB(250, 200, 40);
    TOwnedPtr<TXMLAdvData> Offer(New<TXMLAdvData>());
    AdvTest::AddReplyAd(Offer.get(), u"UpdatedFloat", u"Fresh", 1, u"/p/fresh.map");
    Reply = AdvTest::ReplyXml(Offer.get());
    Parts["/p/fresh.map"] = MapBytes(Yellow);
    // A pack's publisher is sent as a client.
    auto* Pack = New<TXFotoPackHeader>();
    Pack->SetPublisherID(u"acme");
    Pack->SetUseAdv(fpaClient);
    Data->Titles()->List()->Add(Pack);
    Tray->AppWizLoadIni(nullptr);
    // Before the check the float shows a built-in ad.
    const std::string Before = NextOnTheFloat();
    EXPECT_FALSE(Before.empty());
    EXPECT_NE(Before, "Fresh");
    Data->WEngine()->UpdatedFloat()->AdvContent()->Stop();
    const fs::path AdsFile = Folder / "data" / "lumeno.adv";

    // Offline: nothing is asked, and the due check is asked again seven
    // minutes later rather than given up for the run.
    Online = false;
    for (Integer I = 0; I < 4; ++I)
        Tray->ClockMinute(nullptr);
    EXPECT_FALSE(Data->Adv()->Busy());
    EXPECT_TRUE(Posts().empty());
    EXPECT_TRUE(Tray->OnlineWork);
    EXPECT_EQ(Tray->MinuteCountdown, 6);

    Online = true;
    for (Integer I = 0; I < 6; ++I)
        Tray->ClockMinute(nullptr);
    EXPECT_FALSE(Data->Adv()->Busy());
    Tray->ClockMinute(nullptr);
    EXPECT_EQ(Tray->MinuteCountdown, 6);
    ASSERT_TRUE(Data->Adv()->Busy());
    EXPECT_TRUE(WaitForTheCheck()); // on the tray's engine
    EXPECT_FALSE(Tray->Tray()->Animate());
    ASSERT_EQ(Posts().size(), 2u); // the time-stamp check, then the list
    EXPECT_EQ(Posts()[1].rfind("capabilities=1&app=lumeno&ids=acme&", 0), 0u) << Posts()[1];
    ASSERT_TRUE(fs::exists(AdsFile));
    TOwnedPtr<TXAdvData> Saved(New<TXAdvData>());
    SetVarAdvFilerIdentity(6001, 601);
    ASSERT_TRUE(LoadAdvDataFromFile(S(AdsFile.string()), TXVarAdvFiler::StaticClass(), Saved.get(), nullptr));
    EXPECT_EQ(AdvTest::AdList(Saved.get()), std::vector<std::string>({ "UpdatedFloat/Fresh/1/2+" }));

    // Loaded again: the float shows the new ad, in its colour.
    EXPECT_EQ(NextOnTheFloat(), "Fresh");
    TXAdvFloat* Float = Data->WEngine()->UpdatedFloat();
    ASSERT_NE(Float->GetContentForm(), nullptr);
    TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
    ASSERT_TRUE(GetWindowBitmap(Float->GetContentForm()->Handle(), Shot.get()));
    SavePicture(Float->GetContentForm()->Handle(), "lumeno-updated-float-after-check.png");
    EXPECT_EQ(Shot->Pixel(Shot->Width() / 2, Shot->Height() * 3 / 4), Yellow);
    Float->AdvContent()->Stop();

    // Done for today; due again a ping interval later.
    EXPECT_FALSE(Tray->AdvertisingRefresh());
    EXPECT_EQ(Posts().size(), 2u);
    Clock.Advance(UInt64(Data->Adv()->AdvData()->Ping()->Interval) * MSecsPerDay);
    EXPECT_TRUE(Tray->AdvertisingRefresh());
    EXPECT_TRUE(WaitForTheCheck());
    EXPECT_EQ(Posts().size(), 4u);
    EXPECT_EQ(NextOnTheFloat(), "Fresh");
    Data->WEngine()->UpdatedFloat()->AdvContent()->Stop();
}
