// The page's ad defaults: which ads a pack shows by its advertising mode
// (the program's built-in ads, a client's), their click actions made safe,
// and the wallpaper of a layout with ad items drawn with them.
#include "lumeno/tests/DeskEngineFixture.h"
#include "lumeno/tests/PackAdsSupport.h"
#include "platform/gdi/Bitmap.h"
#include "lumeno/packs/XFoto.Pack.DesignEngine.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include <cstring>
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

namespace {

// "name:visible" of each ad default, in order.
std::vector<std::string> AdDefaults(TXDDefaultList* List)
{
    // Builds one "name:shown" or "name:hidden" string per live-image item, in list order, so whole
    // lists can be compared with a single EXPECT_EQ.
    std::vector<std::string> Out;
    // Items that are not TXDDefaultLiveImage are skipped, so the result can be shorter than
    // List->Count().
    for (Integer I = 0; I < List->Count(); ++I)
        if (auto* Ad = DynamicCast<TXDDefaultLiveImage>(List->Items(I)))
            Out.push_back(U8(Ad->Name()) + (Ad->Visible() ? ":shown" : ":hidden"));
    return Out;
}

} // namespace

// Each case builds a fresh pack, so one case's mode and publisher cannot carry over into the next;
// only the ads data in Adv is shared.
TEST(AdDefaults, WhoseAdsAPackShows)
{
    TOwnedPtr<TXAdv> Adv = BuiltInAds();
    // The "acme" ad is added once to the built-in ads, so fpaClient with publisher "acme" finds a
    // global ad and "zeta" does not.
    AddClientAd(Adv->AdvData(), u"acme");
    const std::vector<std::string> AllShown { "DefaultAd0:shown", "DefaultAd1:shown", "DefaultAd2:shown",
        "DefaultAd3:shown", "DefaultAd4:shown" };
    // This list has no DefaultAd0 entry, so the cases that expect it (fpaNone, and no ads data at
    // all) require that no DefaultAd0 item is built.
    const std::vector<std::string> NoAds { "DefaultAd1:hidden", "DefaultAd2:hidden", "DefaultAd3:hidden",
        "DefaultAd4:hidden" };
    // Ads data without a showable ad: five places, all hidden.
    const std::vector<std::string> NoneShown { "DefaultAd0:hidden", "DefaultAd1:hidden", "DefaultAd2:hidden",
        "DefaultAd3:hidden", "DefaultAd4:hidden" };
    // A null Publisher is never passed: the cases without a publisher give u"". WithAds false
    // passes nullptr to BuildPageDefaults instead of Adv's data.
    const struct {
        const char* Name;
        TXFotoPackUseAdv Use;
        const char16_t* Publisher;
        bool WithAds;
        std::vector<std::string> Expected;
    } Cases[] = {
        { "the program's ads", fpaDefault, u"", true, AllShown },
        { "no mode: the display's sponsor (the pack's own ads)", fpaUnknown, u"", true, NoneShown },
        { "no ads at all", fpaNone, u"", true, NoAds },
        { "the pack's own ads, here none", fpaFotoPack, u"", true, NoneShown },
        { "a client with an ad of its own: only its ad", fpaClient, u"acme", true,
            { "DefaultAd0:hidden", "DefaultAd1:hidden", "DefaultAd2:shown", "DefaultAd3:hidden",
                "DefaultAd4:hidden" } },
        { "a client without ads", fpaClient, u"zeta", true, NoneShown },
        { "no ads data: nothing", fpaDefault, u"", false, NoAds },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // MakePack with one picture "a", so the Items(0) call below always has a picture to use.
        TOwnedPtr<TXFotoPack> Pack = MakePack(Plan("Ads", { "a" }));
        Pack->Header()->SetUseAdv(C.Use);
        Pack->Header()->SetPublisherID(C.Publisher);
        // The current picture is set before building because the choice of ads can depend on it,
        // as the test of the pack's own ads shows for picture b.
        Pack->CurrentFoto()->Assign(Pack->Fotos()->Items(0));
        TOwnedPtr<TXDDefaultList> List(New<TXDDefaultList>());
        // The last two arguments are the image position (ipBestFit) and the background colour
        // (clBlack) for the items built into List.
        BuildPageDefaults(Pack.get(), C.WithAds ? Adv->AdvData() : nullptr, AdDesktopSubCategories, List.get(),
            ipBestFit, clBlack);
        EXPECT_EQ(AdDefaults(List.get()), C.Expected);
        // Every Expected list in the table has at least three entries, so index 2 exists. Only the
        // case where the client's ad shows at place 2 is checked further.
        if (C.Use == fpaClient && C.Expected[2] == "DefaultAd2:shown") {
            // The client's ad names a program: its action is made inert.
            auto* Ad = DynamicCast<TXDDefaultLiveImage>(List->FindByName(u"DefaultAd2"));
            ASSERT_NE(Ad, nullptr);
            // The item is built with ipBestFit, but the client's ad is expected stretched, and its
            // hit action is expected to be xhtNone.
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
    // The demo pack is reloaded and saved under Pictures with mode fpaDefault, so the engine's
    // wallpaper comes from a pack that allows the program's ads.
    ASSERT_TRUE(LoadFotoPackFile(S(X_DEMO_PACK), TXFotoPackFiler::StaticClass(), Demo.get(), fpPartAll));
    Demo->Header()->SetUseAdv(fpaDefault);
    ASSERT_TRUE(SaveFotoPackFile(S(Pictures("Demo.wfp")), Demo.get()));
    // The local pack object is released before the engine is prepared.
    Demo.reset();
    // A single 1024 by 640 monitor at the origin.
    Screen.SetMonitors({ Monitor({ 0, 0, 1024, 640 }, true) });
    TOwnedPtr<TXAdv> Adv = BuiltInAds();
    Prepare();
    Fire();
    // Layout "1" contains the ad places. UpdateMonitors is needed for the engine to pick up the
    // changed design.
    Ini->Desktop()->Monitors()->Items(0)->Design()->SetLayoutID(u"1");
    Engine->UpdateMonitors();
    // Each render copies the desktop picture row by row into a new 32-bit bitmap, so a first
    // result survives the next render and the two can be compared.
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
    // The first render happens before SetAdv, so it has no ads. The second has the built-in ads.
    TOwnedPtr<TBitmap> Without = Render();
    Engine->SetAdv(Adv.get());
    TOwnedPtr<TBitmap> With = Render();
    SaveLumenoPicture(With.get(), "gallery-desktop-ads.png");
    // The ad places show pictures now: some pixels changed.
    Integer Changed = 0;
    // Every second pixel in each direction is sampled. On 1024 by 640 that is 512 × 320 = 163840
    // samples, of which more than 500 must differ.
    for (Integer Y = 0; Y < With->Height(); Y += 2)
        for (Integer X = 0; X < With->Width(); X += 2)
            Changed += With->Pixel(X, Y) != Without->Pixel(X, Y);
    EXPECT_GT(Changed, 500);
    // The component going lets the engine go of it.
    Adv.reset();
    EXPECT_EQ(Engine->Adv(), nullptr);
    Engine->RenderWallpaper();
}

TEST(AdDefaults, APacksOwnAdsTravelInItsFileAndStandInForTheProgramsAds)
{
    // The temporary folder holds the saved file for the rest of the test.
    Testing::TTempFolder Folder("lumeno-pack-ads");
    {
        TOwnedPtr<TXFotoPack> Pack = MakePack(Plan("Sponsored", { "a", "b" }));
        // Two ads go on the pack's Desktop1 billboard, one with an empty publisher and one for
        // "acme". After reloading, both must be there.
        AddClientAd(Pack->Display()->AdvData(), u"", u"Desktop1", u"Pack ad");
        AddClientAd(Pack->Display()->AdvData(), u"acme", u"Desktop1", u"Publisher's pack ad");
        // Picture a uses the pack's ads, picture b its own.
        Pack->Fotos()->Items(0)->Display()->SetAdvEmpty(true);
        Pack->Fotos()->Items(1)->Display()->SetAdvEmpty(false);
        AddClientAd(Pack->Fotos()->Items(1)->Display()->AdvData(), u"", u"Desktop3", u"Picture ad");
        ASSERT_TRUE(SaveFotoPackFile(Folder.File("sponsored.wfp"), Pack.get()));
    }
    TOwnedPtr<TXFotoPack> Pack = NewPack();
    ASSERT_TRUE(LoadFotoPackFile(Folder.File("sponsored.wfp"), TXFotoPackFiler::StaticClass(), Pack.get(), fpPartAll));
    TXBillboardItem* Own = Pack->Display()->AdvData()->Billboards()->FindBillboard(u"Desktop1");
    ASSERT_NE(Own, nullptr);
    ASSERT_EQ(Own->Ads()->Count(), 2);
    // The first ad must still have a chosen part with content after the round trip, not just its
    // name.
    ASSERT_NE(Own->Ads()->Items(0)->ChosenPart(), nullptr);
    EXPECT_NE(Own->Ads()->Items(0)->ChosenPart()->Content(), nullptr);
    ASSERT_NE(Pack->Fotos()->Items(1)->Display()->AdvData()->Billboards()->FindBillboard(u"Desktop3"), nullptr);

    // Two separate built-in ad sets: only WithPublisher carries a global "acme" ad.
    TOwnedPtr<TXAdv> Program = BuiltInAds();
    TOwnedPtr<TXAdv> WithPublisher = BuiltInAds();
    AddClientAd(WithPublisher->AdvData(), u"acme");
    const struct {
        const char* Name;
        TXFotoPackUseAdv Use;
        Integer Foto;
        TXAdv* Adv;
        std::vector<std::string> Shown;
    } Cases[] = {
        { "the pack's ads", fpaFotoPack, 0, Program.get(), { "DefaultAd1" } },
        { "the picture's own ads", fpaFotoPack, 1, Program.get(), { "DefaultAd3" } },
        { "the publisher without a global ad: the pack's", fpaClient, 0, Program.get(), { "DefaultAd1" } },
        { "the publisher's global ad, the pack's where it has none", fpaClient, 0, WithPublisher.get(),
            { "DefaultAd1", "DefaultAd2" } },
        { "the program's ads", fpaDefault, 0, Program.get(),
            { "DefaultAd0", "DefaultAd1", "DefaultAd2", "DefaultAd3", "DefaultAd4" } },
    };
    // The loaded pack is reused across cases. Mode, publisher and current picture are set again
    // each time, so no case depends on the one before.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Pack->Header()->SetUseAdv(C.Use);
        Pack->Header()->SetPublisherID(u"acme");
        Pack->CurrentFoto()->Assign(Pack->Fotos()->Items(C.Foto));
        TOwnedPtr<TXDDefaultList> List(New<TXDDefaultList>());
        BuildPageDefaults(Pack.get(), C.Adv->AdvData(), AdDesktopSubCategories, List.get(), ipBestFit, clBlack);
        std::vector<std::string> Shown;
        // Keeps only entries ending in ":shown" and strips that six-character suffix, e.g.
        // "DefaultAd1:shown" becomes "DefaultAd1". The size check comes before substr.
        for (const std::string& D : AdDefaults(List.get()))
            if (D.size() > 6 && D.substr(D.size() - 6) == ":shown")
                Shown.push_back(D.substr(0, D.size() - 6));
        EXPECT_EQ(Shown, C.Shown);
    }
}

namespace {

// Where a choice of ads came from.
enum TAdSource { asNone, asProgram, asPack, asPicture };

// Classifies a chosen ads pointer by identity against the three candidates. Null is asNone,
// whatever the candidates are.
TAdSource SourceOf(TXAdvData* Data, TXAdvData* Program, TXAdvData* PackOwn, TXAdvData* PictureOwn)
{
    if (!Data)
        return asNone;
    if (Data == Program)
        return asProgram;
    if (Data == PackOwn)
        return asPack;
    // A pointer that matches none of the three gives TAdSource(-1), which equals no expected
    // value, so an unexpected source fails the check.
    return Data == PictureOwn ? asPicture : TAdSource(-1);
}

} // namespace

TEST(AdDefaults, TheChoiceOfAdsForTheWallpaperAndTheInformationFloat)
{
    TOwnedPtr<TXAdv> Program = BuiltInAds();
    TOwnedPtr<TXAdv> WithPublisher = BuiltInAds();
    AddClientAd(WithPublisher->AdvData(), u"acme");
    const struct {
        const char* Name;
        TXFotoPackUseAdv Use;
        // Rows with a null Adv exercise the choice when the program has no ads, for each mode.
        TXAdv* Adv; // the program's ads; null: none
        bool PictureEmpty; // the picture's object says "use the pack's"
        TAdSource Ads;
        TAdSource PackAds;
        bool Client;
    } Cases[] = {
        { "no ads", fpaNone, Program.get(), false, asNone, asNone, false },
        { "the program's", fpaDefault, Program.get(), false, asProgram, asNone, false },
        { "the program's, none given", fpaDefault, nullptr, false, asNone, asNone, false },
        { "forced program's, none given", fpaForceDefault, nullptr, false, asNone, asNone, false },
        { "the pack's, the picture has own", fpaFotoPack, Program.get(), false, asPicture, asNone, false },
        { "the pack's, the picture has none", fpaFotoPack, Program.get(), true, asPack, asNone, false },
        { "the pack's, no program ads", fpaFotoPack, nullptr, true, asNone, asNone, false },
        { "forced pack's, no program ads", fpaForceFotoPack, nullptr, true, asPack, asNone, false },
        { "publisher without a global ad", fpaClient, Program.get(), true, asPack, asPack, true },
        { "publisher with a global ad", fpaClient, WithPublisher.get(), false, asProgram, asPicture, true },
        { "publisher, no program ads", fpaClientXX, nullptr, true, asNone, asNone, false },
        { "forced publisher, no program ads", fpaForceClientXX, nullptr, false, asPicture, asPicture, true },
        { "forced publisher with a global ad", fpaForceClient, WithPublisher.get(), true, asProgram, asPack, true },
    };
    using TChoice = void (*)(TXFotoPackAdvRec&, TXFotoPack*, TXAdvData*);
    // Both choice functions share one signature, so each case runs once for the wallpaper and once
    // for the information float. Info selects which object the case's PictureEmpty applies to.
    const struct {
        const char* Name;
        TChoice Choose;
        bool Info;
    } Kinds[] = { { "wallpaper", GetFotoPackDisplayAdvData, false }, { "information", GetFotoPackInfoAdvData, true } };
    for (const auto& K : Kinds)
        for (const auto& C : Cases) {
            SCOPED_TRACE(std::string(K.Name) + ": " + C.Name);
            TOwnedPtr<TXFotoPack> Pack = MakePack(Plan("Ads", { "a" }));
            Pack->Header()->SetUseAdv(C.Use);
            Pack->Header()->SetPublisherID(u"acme");
            // For the wallpaper, Display follows PictureEmpty and Info is always empty. For
            // information it is the other way round, so only the object under test can hold the
            // picture's own ads.
            Pack->Fotos()->Items(0)->Display()->SetAdvEmpty(K.Info || C.PictureEmpty);
            Pack->Fotos()->Items(0)->Info()->SetAdvEmpty(!K.Info || C.PictureEmpty);
            Pack->CurrentFoto()->Assign(Pack->Fotos()->Items(0));
            TXFotoItem* Foto = Pack->CurrentFoto();
            // The pack's and the picture's candidates are taken from the same kind of object as
            // the choice, so SourceOf compares against the right pointers.
            TXAdvData* PackOwn = K.Info ? Pack->Info()->AdvData() : Pack->Display()->AdvData();
            TXAdvData* PictureOwn = K.Info ? Foto->Info()->AdvData() : Foto->Display()->AdvData();
            TXAdvData* Given = C.Adv ? C.Adv->AdvData() : nullptr;
            TXFotoPackAdvRec Rec;
            // Client is preset to "stale", so the check below shows the choice always overwrites
            // it: "acme" or empty.
            Rec.Client = u"stale";
            K.Choose(Rec, Pack.get(), Given);
            EXPECT_EQ(SourceOf(Rec.AdvData, Given, PackOwn, PictureOwn), C.Ads);
            EXPECT_EQ(SourceOf(Rec.PackAdvData, Given, PackOwn, PictureOwn), C.PackAds);
            EXPECT_EQ(Rec.Client, C.Client ? u"acme" : u"");
        }
    // A picture without an information object takes the pack's.
    TOwnedPtr<TXFotoPack> Pack = MakePack(Plan("Ads", { "a" }));
    Pack->Header()->SetUseAdv(fpaForceFotoPack);
    TXFotoPackAdvRec Rec;
    GetFotoPackInfoAdvData(Rec, Pack.get(), nullptr);
    EXPECT_EQ(Rec.AdvData, Pack->Info()->AdvData());
    // With a null pack the result is null even though program ads are given. Rec is reused, so
    // AdvData must be overwritten from the previous call.
    GetFotoPackInfoAdvData(Rec, nullptr, Program->AdvData());
    EXPECT_EQ(Rec.AdvData, nullptr);
}

TEST(AdDefaults, InformationAndLumenoAdsTravelInThePackFile)
{
    Testing::TTempFolder Folder("lumeno-pack-info-ads");
    const String File = Folder.File("info.wfp");
    {
        TOwnedPtr<TXFotoPack> Pack = MakePack(Plan("Informed", { "a", "b" }));
        // The pack gets one information ad (InfoFloat) and one Lumeno ad (Float). Picture b gets
        // its own of each, with its information AdvEmpty turned off.
        AddClientAd(Pack->Info()->AdvData(), u"", u"InfoFloat", u"Pack info ad");
        AddClientAd(Pack->Lumeno()->AdvData(), u"", u"Float", u"Pack Lumeno ad");
        TXFotoItem* B = Pack->Fotos()->Items(1);
        B->Info()->SetAdvEmpty(false);
        AddClientAd(B->Info()->AdvData(), u"", u"InfoFloat", u"Picture info ad");
        AddClientAd(B->Lumeno()->AdvData(), u"", u"Float", u"Picture Lumeno ad");
        ASSERT_TRUE(SaveFotoPackFile(File, Pack.get()));
    }
    // Returns "-" for null data, a missing board, or any count other than one. It appends " (no
    // part)" when the ad has no chosen part, so the plain names expected also prove the parts were
    // read.
    auto AdName = [](TXAdvData* Data, const Char* Board) -> std::string {
        TXBillboardItem* B = Data ? Data->Billboards()->FindBillboard(Board) : nullptr;
        if (!B || B->Ads()->Count() != 1)
            return "-";
        return U8(B->Ads()->Items(0)->Name()) + (B->Ads()->Items(0)->ChosenPart() ? "" : " (no part)");
    };
    // Each part reads the groups it names, ads included.
    const struct {
        Integer Part;
        const char* PackInfo;
        const char* PackLumeno;
    } Parts[] = {
        { fpPartAll, "Pack info ad", "Pack Lumeno ad" },
        { fpPartAllRaw, "Pack info ad", "Pack Lumeno ad" },
        { fpPartDisplay, "-", "-" },
        { fpPartInfo, "Pack info ad", "-" },
        { fpPartLumeno, "Pack info ad", "Pack Lumeno ad" },
    };
    for (const auto& P : Parts) {
        SCOPED_TRACE(P.Part);
        TOwnedPtr<TXFotoPack> Pack = NewPack();
        ASSERT_TRUE(LoadFotoPackFile(File, TXFotoPackFiler::StaticClass(), Pack.get(), P.Part));
        EXPECT_EQ(AdName(Pack->Info()->AdvData(), u"InfoFloat"), P.PackInfo);
        EXPECT_EQ(AdName(Pack->Lumeno()->AdvData(), u"Float"), P.PackLumeno);
        // Per-picture ads are only checked on the full read. Picture a never had an information
        // ad, hence "-".
        if (P.Part == fpPartAll) {
            TXFotoItem* B = Pack->Fotos()->Items(1);
            EXPECT_EQ(AdName(B->Info()->AdvData(), u"InfoFloat"), "Picture info ad");
            EXPECT_EQ(AdName(B->Lumeno()->AdvData(), u"Float"), "Picture Lumeno ad");
            EXPECT_EQ(AdName(Pack->Fotos()->Items(0)->Info()->AdvData(), u"InfoFloat"), "-");
        }
    }
    // One picture: the full read has its information and Lumeno ads, the
    // display read has no information object at all.
    TOwnedPtr<TXtmpFotoCollection> One(New<TXtmpFotoCollection>(static_cast<TPersistent*>(nullptr)));
    // With the argument 1 a single picture is read, and its ads are picture b's, so the argument
    // selects b.
    ASSERT_TRUE(LoadFotoPackFile(File, TXFotoPackImageFiler::StaticClass(), One.get(), 1));
    ASSERT_EQ(One->Count(), 1);
    EXPECT_EQ(AdName(One->Items(0)->Info()->AdvData(), u"InfoFloat"), "Picture info ad");
    EXPECT_EQ(AdName(One->Items(0)->Lumeno()->AdvData(), u"Float"), "Picture Lumeno ad");
    // The same collection is reloaded with the display filer. It still holds one picture, but
    // without an information object.
    ASSERT_TRUE(LoadFotoPackFile(File, TXFotoPackDisplayImageFiler::StaticClass(), One.get(), 1));
    ASSERT_EQ(One->Count(), 1);
    EXPECT_EQ(One->Items(0)->Info(), nullptr);

    // The information float's choice for picture b of a publisher's pack:
    // the picture's own information ads; picture a: the pack's.
    TOwnedPtr<TXFotoPack> Pack = NewPack();
    // A full reload with fpaForceFotoPack and no program ads gives the information float's choice
    // from the file alone.
    ASSERT_TRUE(LoadFotoPackFile(File, TXFotoPackFiler::StaticClass(), Pack.get(), fpPartAll));
    Pack->Header()->SetUseAdv(fpaForceFotoPack);
    TXFotoPackAdvRec Rec;
    // Rec is reused across both pictures, so the second result must replace the first.
    for (Integer I : { 0, 1 }) {
        Pack->CurrentFoto()->Assign(Pack->Fotos()->Items(I));
        GetFotoPackInfoAdvData(Rec, Pack.get(), nullptr);
        EXPECT_EQ(AdName(Rec.AdvData, u"InfoFloat"), I == 0 ? "Pack info ad" : "Picture info ad");
    }
}

// The design page's live preview and the slide show carry the ads the
// wallpaper carries.
TEST_F(DeskEngine, ThePreviewAndTheSlidesCarryTheWallpapersAds)
{
    // As in the gallery test, the demo pack is saved under Pictures with the program's ads
    // allowed.
    TOwnedPtr<TXFotoPack> Demo = NewPack();
    ASSERT_TRUE(LoadFotoPackFile(S(X_DEMO_PACK), TXFotoPackFiler::StaticClass(), Demo.get(), fpPartAll));
    Demo->Header()->SetUseAdv(fpaDefault);
    ASSERT_TRUE(SaveFotoPackFile(S(Pictures("Demo.wfp")), Demo.get()));
    Demo.reset();
    Screen.SetMonitors({ Monitor({ 0, 0, 1024, 640 }, true) });
    TOwnedPtr<TXAdv> Adv = BuiltInAds();
    // The slide layout is chosen before Prepare and Fire, so the engine starts with it.
    UseSlideLayout();
    Prepare();
    Fire();
    Engine->SetAdv(Adv.get());
    Engine->RenderWallpaper();
    // The wallpaper's list is captured and must show DefaultAd1. Otherwise the slide and preview
    // comparisons could pass on a list without ads.
    const std::vector<std::string> Wallpaper = AdDefaults(Engine->DefaultsA());
    ASSERT_NE(std::find(Wallpaper.begin(), Wallpaper.end(), "DefaultAd1:shown"), Wallpaper.end());

    // The slide show reuses DefaultsA, which must then equal the wallpaper's list.
    Engine->StartSlideShow();
    EXPECT_EQ(AdDefaults(Engine->DefaultsA()), Wallpaper) << "the slide";
    Engine->StopSlideShow();

    TXFotoDeskMonitor* M = Engine->Monitors()->Items(0);
    // The design form is shown non-dynamically and must have a preview before the preview can be
    // updated.
    M->DesignForm()->SetDynamicDlg(false);
    M->DesignForm()->ShowForm();
    ASSERT_NE(M->DesignForm()->Preview(), nullptr);
    // DefaultsA is cleared first, so equality afterwards proves UpdatePreview rebuilt the ad items
    // rather than leaving the wallpaper's.
    Engine->DefaultsA()->Clear();
    Engine->UpdatePreview(0, TXPreviewFlags::All());
    EXPECT_EQ(AdDefaults(Engine->DefaultsA()), Wallpaper) << "the preview";
    // The dialog is closed with result 1.
    M->DesignForm()->CloseDialog(1);
}
