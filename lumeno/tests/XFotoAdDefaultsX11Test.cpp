// The built-in ads on the desktop of an X server: a layout with ad items,
// the demo pack with the program's ads allowed; the root window, read
// with xwd, shows the picture the engine saved, ads included.
#include "DeskEngineFixture.h"
#include "gdi/PngImage.h"
#include "lumeno/XFoto.Pack.Filer.h"
#include "online/XAdv.Files.h"
#include "online/XAdv.h"
#include "online/defaults/XAdv.DefaultAds.h"
#include "vcl/tests/X11Session.h"
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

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
    TOwnedPtr<TXAdv> Adv(New<TXAdv>(static_cast<TComponent*>(nullptr)));
    TOwnedPtr<TMemoryStream> Defaults(NewDefaultAdsStream());
    SetVarAdvFilerIdentity(6001, 601);
    ASSERT_TRUE(LoadAdvFile(Defaults.get(), u"/nonexistent/lumeno.adv", Adv->AdvData(), nullptr, nullptr));
    ResetVarAdvFilerIdentity();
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

    const TToolResult Xwd = RunTool({ "xwd", "-root", "-silent" });
    ASSERT_EQ(Xwd.ExitCode, 0);
    const TXwdPicture Root = ParseXwd(Xwd.Output);
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->LoadFromFile(Engine->WallpaperPngFile());
    TOwnedPtr<TBitmap> Saved(MakeOwned<TBitmap>());
    Saved->Assign(Png.get());
    ASSERT_EQ(Root.Width, Saved->Width());
    ASSERT_EQ(Root.Height, Saved->Height());
    Integer Differ = 0;
    for (Integer Y = 0; Y < Root.Height; Y += 3)
        for (Integer X = 0; X < Root.Width; X += 3) {
            const TColor C = Saved->Pixel(X, Y);
            const Cardinal Rgb = Cardinal(GetRValue(C)) << 16 | Cardinal(GetGValue(C)) << 8 | GetBValue(C);
            Differ += Root.At(X, Y) != Rgb;
        }
    EXPECT_EQ(Differ, 0);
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
