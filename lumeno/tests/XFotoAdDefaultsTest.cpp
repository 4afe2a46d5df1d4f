// The page's ad defaults: which ads a pack shows by its advertising mode
// (the program's built-in ads, a client's), their click actions made safe,
// and the wallpaper of a layout with ad items drawn with them.
#include "DeskEngineFixture.h"
#include "forms/XSpark.Maps.h"
#include "gdi/Bitmap.h"
#include "lumeno/XFoto.Pack.DesignEngine.h"
#include "lumeno/XFoto.Pack.Filer.h"
#include "lumeno/XFoto.Pack.Headers.h"
#include "online/XAdv.Files.h"
#include "online/XAdv.h"
#include "online/defaults/XAdv.DefaultAds.h"
#include <cstring>
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

namespace {

// The program's ads as the data module loads them: the built-in ones.
TOwnedPtr<TXAdv> BuiltInAds()
{
    TOwnedPtr<TXAdv> Adv(New<TXAdv>(static_cast<TComponent*>(nullptr)));
    TOwnedPtr<TMemoryStream> Defaults(NewDefaultAdsStream());
    SetVarAdvFilerIdentity(6001, 601);
    EXPECT_TRUE(LoadAdvFile(Defaults.get(), u"/nonexistent/lumeno.adv", Adv->AdvData(), nullptr, nullptr));
    ResetVarAdvFilerIdentity();
    return Adv;
}

// A simple-map ad of Client on Desktop2 whose click names a program.
void AddClientAd(TXAdvData* Data, const String& Client)
{
    TXAdItem* Ad = Data->Billboards()->FindBillboard(u"Desktop2")->Ads()->Add();
    Ad->SetName(u"Client ad");
    Ad->SetClientID(Client);
    Ad->Part()->SetFormat(1);
    Ad->Part()->CreateContent();
    auto* Picture = DynamicCast<TXSimpleMapObject>(Ad->Part()->Content());
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetPixelFormat(pf24bit);
    Bmp->SetSize(24, 8);
    Bmp->FillRect({ 0, 0, 24, 8 }, clRed);
    Picture->LoadFromObject(Bmp.get());
    Picture->Hit()->SetHit(xhtExe);
    Picture->Hit()->SetCommand(u"/bin/sh");
    Ad->ChooseParts();
}

// "name:visible" of each ad default, in order.
std::vector<std::string> AdDefaults(TXDDefaultList* List)
{
    std::vector<std::string> Out;
    for (Integer I = 0; I < List->Count(); ++I)
        if (auto* Ad = DynamicCast<TXDDefaultLiveImage>(List->Items(I)))
            Out.push_back(U8(Ad->Name()) + (Ad->Visible() ? ":shown" : ":hidden"));
    return Out;
}

} // namespace

TEST(AdDefaults, WhoseAdsAPackShows)
{
    TOwnedPtr<TXAdv> Adv = BuiltInAds();
    AddClientAd(Adv->AdvData(), u"acme");
    const std::vector<std::string> AllShown { "DefaultAd0:shown", "DefaultAd1:shown", "DefaultAd2:shown",
        "DefaultAd3:shown", "DefaultAd4:shown" };
    const std::vector<std::string> NoAds { "DefaultAd1:hidden", "DefaultAd2:hidden", "DefaultAd3:hidden",
        "DefaultAd4:hidden" };
    const struct {
        const char* Name;
        TXFotoPackUseAdv Use;
        const char16_t* Publisher;
        bool WithAds;
        std::vector<std::string> Expected;
    } Cases[] = {
        { "the program's ads", fpaDefault, u"", true, AllShown },
        { "no mode: the display's sponsor (the pack's own ads)", fpaUnknown, u"", true, NoAds },
        { "no ads at all", fpaNone, u"", true, NoAds },
        { "the pack's own ads, which packs do not carry here", fpaFotoPack, u"", true, NoAds },
        { "a client with an ad of its own: only its ad", fpaClient, u"acme", true,
            { "DefaultAd0:hidden", "DefaultAd1:hidden", "DefaultAd2:shown", "DefaultAd3:hidden",
                "DefaultAd4:hidden" } },
        { "a client without ads", fpaClient, u"zeta", true, NoAds },
        { "no ads data: nothing", fpaDefault, u"", false, NoAds },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TOwnedPtr<TXFotoPack> Pack = MakePack(Plan("Ads", { "a" }));
        Pack->Header()->SetUseAdv(C.Use);
        Pack->Header()->SetPublisherID(C.Publisher);
        Pack->CurrentFoto()->Assign(Pack->Fotos()->Items(0));
        TOwnedPtr<TXDDefaultList> List(New<TXDDefaultList>());
        BuildPageDefaults(Pack.get(), C.WithAds ? Adv->AdvData() : nullptr, AdDesktopSubCategories, List.get(),
            ipBestFit, clBlack);
        EXPECT_EQ(AdDefaults(List.get()), C.Expected);
        if (C.Use == fpaClient && C.Expected[2] == "DefaultAd2:shown") {
            // The client's ad names a program: its action is made inert.
            auto* Ad = DynamicCast<TXDDefaultLiveImage>(List->FindByName(u"DefaultAd2"));
            ASSERT_NE(Ad, nullptr);
            EXPECT_EQ(Ad->Hit()->Hit(), xhtNone);
            EXPECT_EQ(Ad->ImagePosition(), ipStretch);
        }
    }
    // A showable ad of the client is found in any billboard.
    EXPECT_TRUE(Adv->AdvData()->HasClientAd(u"acme"));
    EXPECT_FALSE(Adv->AdvData()->HasClientAd(u"zeta"));
}

TEST_F(DeskEngine, GalleryAWallpaperWithTheBuiltInAds)
{
    // The demo pack, saved again with the program's ads allowed.
    TOwnedPtr<TXFotoPack> Demo = NewPack();
    ASSERT_TRUE(LoadFotoPackFile(S(X_DEMO_PACK), TXFotoPackFiler::StaticClass(), Demo.get(), fpPartAll));
    Demo->Header()->SetUseAdv(fpaDefault);
    ASSERT_TRUE(SaveFotoPackFile(S(Pictures("Demo.wfp")), Demo.get()));
    Demo.reset();
    Screen.SetMonitors({ Monitor({ 0, 0, 1024, 640 }, true) });
    TOwnedPtr<TXAdv> Adv = BuiltInAds();
    Prepare();
    Fire();
    Ini->Desktop()->Monitors()->Items(0)->Design()->SetLayoutID(u"1");
    Engine->UpdateMonitors();
    auto Render = [&] {
        Engine->RenderWallpaper();
        const TPixelBuffer Desk = Screen.DesktopPicture();
        TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
        B->SetPixelFormat(pf32bit);
        B->SetSize(Desk.Width(), Desk.Height());
        for (Integer Y = 0; Y < Desk.Height(); ++Y)
            std::memcpy(B->ScanLine(Y), Desk.ScanLine(Y), size_t(Desk.Width()) * 4);
        return B;
    };
    TOwnedPtr<TBitmap> Without = Render();
    Engine->SetAdv(Adv.get());
    TOwnedPtr<TBitmap> With = Render();
    SaveLumenoPicture(With.get(), "gallery-desktop-ads.png");
    // The ad places show pictures now: some pixels changed.
    Integer Changed = 0;
    for (Integer Y = 0; Y < With->Height(); Y += 2)
        for (Integer X = 0; X < With->Width(); X += 2)
            Changed += With->Pixel(X, Y) != Without->Pixel(X, Y);
    EXPECT_GT(Changed, 500);
    // The component going lets the engine go of it.
    Adv.reset();
    EXPECT_EQ(Engine->Adv(), nullptr);
    Engine->RenderWallpaper();
}
