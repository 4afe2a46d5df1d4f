// Ads on the desktop of an X server: a layout with ad items, the demo
// pack with the program's ads allowed, or carrying its publisher's ads of
// its own; the root window, read with xwd, shows the picture the engine
// saved, ads included.
#include "lumeno/tests/DeskEngineFixture.h"
#include "lumeno/tests/PackAdsSupport.h"
#include "platform/gdi/PngImage.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "platform/vcl/tests/X11Session.h"
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

namespace {

// The root window as xwd reads it, checked equal to the picture the engine
// saved (Width 0 when it could not be read).
TXwdPicture RootEqualToTheSavedWallpaper(TXFotoDeskEngine* Engine)
{
    const TToolResult Xwd = RunTool({ "xwd", "-root", "-silent" });
    EXPECT_EQ(Xwd.ExitCode, 0);
    TXwdPicture Root = ParseXwd(Xwd.Output);
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->LoadFromFile(Engine->WallpaperPngFile());
    TOwnedPtr<TBitmap> Saved(MakeOwned<TBitmap>());
    Saved->Assign(Png.get());
    EXPECT_EQ(Root.Width, Saved->Width());
    EXPECT_EQ(Root.Height, Saved->Height());
    if (Root.Width != Saved->Width() || Root.Height != Saved->Height())
        return TXwdPicture();
    Integer Differ = 0;
    for (Integer Y = 0; Y < Root.Height; Y += 3)
        for (Integer X = 0; X < Root.Width; X += 3) {
            const TColor C = Saved->Pixel(X, Y);
            const Cardinal Rgb = Cardinal(GetRValue(C)) << 16 | Cardinal(GetGValue(C)) << 8 | GetBValue(C);
            Differ += Root.At(X, Y) != Rgb;
        }
    EXPECT_EQ(Differ, 0);
    return Root;
}

} // namespace

TEST_F(DeskEngine, TheRootShowsTheAdsOfALayoutWithAdItems)
{
    TXvfb Server(1024, 640);
    if (!Server.Started() || !HaveTool("xwd"))
        GTEST_SKIP() << "Xvfb or xwd is missing";
    ControlTests::TX11Session Session(Server.Display());
    ASSERT_TRUE(Session.Ok());
    TOwnedPtr<TXFotoPack> Demo = NewPack();
    ASSERT_TRUE(LoadFotoPackFile(S(X_DEMO_PACK), TXFotoPackFiler::StaticClass(), Demo.get(), fpPartAll));
    Demo->Header()->SetUseAdv(fpaDefault);
    ASSERT_TRUE(SaveFotoPackFile(S(Pictures("Demo.wfp")), Demo.get()));
    Demo.reset();
    TOwnedPtr<TXAdv> Adv = BuiltInAds();
    Engine->SetAdv(Adv.get());
    Prepare();
    Ini->Desktop()->Monitors()->Items(0)->Design()->SetLayoutID(u"1");
    Fire();
    Engine->RenderWallpaper();
    Session.Settle();
    // The ad defaults the page was given: five, each with an ad (the
    // layout places 1 to 4).
    Integer Shown = 0;
    for (Integer I = 0; I <= 4; ++I)
        if (auto* Ad = DynamicCast<TXDDefaultImage>(Engine->DefaultsA()->FindByName(u"DefaultAd" + IntToStr(I))))
            Shown += Ad->Visible();
    EXPECT_EQ(Shown, 5);

    const TXwdPicture Root = RootEqualToTheSavedWallpaper(Engine.get());
    ASSERT_EQ(Root.Width, 1024);
    // The ad row at the bottom left is the ads' (their saturated colours),
    // not the snowy picture.
    Integer Saturated = 0;
    for (Integer X = 16; X < 540; X += 4) {
        const Cardinal P = Root.At(X, 590);
        const Integer R = Integer(P >> 16 & 255), G = Integer(P >> 8 & 255), B = Integer(P & 255);
        Saturated += std::max({ R, G, B }) - std::min({ R, G, B }) > 80;
    }
    EXPECT_GT(Saturated, 40);
}

// A publisher's pack carrying ads of its own, one colour per place: they
// show on the wallpaper; a global ad of that publisher takes its place,
// the pack's ads stay in the others.
TEST_F(DeskEngine, APackWithItsOwnAdsWithAndWithoutItsPublishersGlobalAd)
{
    TXvfb Server(1024, 640);
    if (!Server.Started() || !HaveTool("xwd"))
        GTEST_SKIP() << "Xvfb or xwd is missing";
    ControlTests::TX11Session Session(Server.Display());
    ASSERT_TRUE(Session.Ok());
    const Cardinal PackColors[] = { 0x00C800, 0x0000C8, 0xC8C800, 0x00C8C8 }; // places 1 to 4
    const Cardinal GlobalColor = 0xC800C8;
    auto ToColor = [](Cardinal Rgb) { return TColor(RGB(Rgb >> 16 & 255, Rgb >> 8 & 255, Rgb & 255)); };
    {
        TOwnedPtr<TXFotoPack> Demo = NewPack();
        ASSERT_TRUE(LoadFotoPackFile(S(X_DEMO_PACK), TXFotoPackFiler::StaticClass(), Demo.get(), fpPartAll));
        Demo->Header()->SetUseAdv(fpaClient);
        Demo->Header()->SetPublisherID(u"acme");
        for (Integer I = 1; I <= 4; ++I)
            AddClientAd(Demo->Display()->AdvData(), u"acme", u"Desktop" + IntToStr(I), u"Pack ad " + IntToStr(I),
                ToColor(PackColors[I - 1]));
        // Every picture takes the pack's ads.
        for (Integer I = 0; I < Demo->Fotos()->Count(); ++I)
            Demo->Fotos()->Items(I)->Display()->SetAdvEmpty(true);
        ASSERT_TRUE(SaveFotoPackFile(S(Pictures("Demo.wfp")), Demo.get()));
    }
    TOwnedPtr<TXAdv> Without = BuiltInAds();
    TOwnedPtr<TXAdv> With = BuiltInAds();
    AddClientAd(With->AdvData(), u"acme", u"Desktop2", u"Global ad", ToColor(GlobalColor));
    Prepare();
    Ini->Desktop()->Monitors()->Items(0)->Design()->SetLayoutID(u"1");
    Fire();
    // Pixels of exactly that colour on the root.
    auto Count = [](const TXwdPicture& Root, Cardinal Rgb) {
        Integer N = 0;
        for (Integer Y = 0; Y < Root.Height; Y += 2)
            for (Integer X = 0; X < Root.Width; X += 2)
                N += Root.At(X, Y) == Rgb;
        return N;
    };
    const struct {
        const char* Name;
        TXAdv* Adv;
        bool Global;
    } Cases[] = { { "the pack's own ads", Without.get(), false }, { "the publisher's global ad", With.get(), true } };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Engine->SetAdv(C.Adv);
        Engine->RenderWallpaper();
        Session.Settle();
        const TXwdPicture Root = RootEqualToTheSavedWallpaper(Engine.get());
        ASSERT_EQ(Root.Width, 1024);
        for (Integer I = 1; I <= 4; ++I) {
            SCOPED_TRACE(I);
            if (C.Global && I == 2)
                EXPECT_EQ(Count(Root, PackColors[I - 1]), 0);
            else
                EXPECT_GT(Count(Root, PackColors[I - 1]), 100);
        }
        if (C.Global)
            EXPECT_GT(Count(Root, GlobalColor), 100);
        else
            EXPECT_EQ(Count(Root, GlobalColor), 0);
        // Every place shows an ad, from the pack or the global one.
        Integer Shown = 0;
        for (Integer I = 1; I <= 4; ++I)
            if (auto* Ad = DynamicCast<TXDDefaultImage>(Engine->DefaultsA()->FindByName(u"DefaultAd" + IntToStr(I))))
                Shown += Ad->Visible();
        EXPECT_EQ(Shown, 4);
        TOwnedPtr<TBitmap> Picture(MakeOwned<TBitmap>());
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->LoadFromFile(Engine->WallpaperPngFile());
        Picture->Assign(Png.get());
        SaveLumenoPicture(Picture.get(), C.Global ? "gallery-pack-ads-global.png" : "gallery-pack-ads-own.png");
    }
    Engine->SetAdv(nullptr);
}
