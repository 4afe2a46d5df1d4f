// The tray form's ads: the clients of "clients.adv" and a delivered
// "clients.tmp", the ads of "lumeno.adv" or the built-in ones, the show
// state saved with the settings, and the packs' publishers as clients.
#include "core/XSpark.App.h"
#include "core/XSpark.Lg.English.h"
#include "lumeno/XFoto.Desk.Ini.h"
#include "lumeno/XFoto.Pack.Headers.h"
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "online/XAdv.Files.h"
#include "online/XAdv.h"
#include "online/XClients.h"
#include "rtl/testing/Testing.h"
#include "vcl/tests/ControlTestSupport.h"
#include <filesystem>
#include <gtest/gtest.h>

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

TEST_F(TrayFormAds, TheDataModuleRegistersTheProgramsBillboards)
{
    std::vector<std::string> Boards;
    for (Integer I = 0; I < Data->Adv()->AdvData()->Billboards()->Count(); ++I)
        Boards.push_back(U8(Data->Adv()->AdvData()->Billboards()->Items(I)->Name()));
    EXPECT_EQ(Boards, std::vector<std::string>({ "Desktop1", "Desktop2", "Desktop3", "Desktop4", "Float",
                          "UpdatedFloat", "InfoFloat" }));
    EXPECT_FALSE(Data->Adv()->optSingleClient());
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
