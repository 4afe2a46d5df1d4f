// The desktop engine on an X server: the root window shows what the engine
// saved as "wallpaper.png", and a new work area set on the root lays the
// page out in it.
#include "lumeno/tests/DeskEngineFixture.h"
#include "platform/gdi/PngImage.h"
#include "platform/vcl/tests/X11Session.h"
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

TEST_F(DeskEngine, TheRootShowsTheSavedPictureAndFollowsTheWorkArea)
{
    TXvfb Server(640, 480);
    if (!Server.Started() || !HaveTool("xprop"))
        GTEST_SKIP() << "Xvfb or xprop is missing";
    ControlTests::TX11Session Session(Server.Display());
    ASSERT_TRUE(Session.Ok());
    Start();
    ASSERT_EQ(Engine->Monitors()->Count(), 1);
    EXPECT_EQ(Engine->Monitors()->Items(0)->Bounds, Rect(0, 0, 640, 480));
    ASSERT_EQ(Engine->RenderCount, 1);

    auto RootMatchesPng = [&] {
        TPixelBuffer Root;
        if (!Session.X().ReadDesktopPicture(Root))
            return false;
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->LoadFromFile(Engine->WallpaperPngFile());
        TOwnedPtr<TBitmap> Saved(MakeOwned<TBitmap>());
        Saved->Assign(Png.get());
        if (Root.Width() != Saved->Width() || Root.Height() != Saved->Height())
            return false;
        for (Integer Y = 0; Y < Root.Height(); Y += 5)
            for (Integer X = 0; X < Root.Width(); X += 5) {
                const TColor C = Saved->Pixel(X, Y);
                const Cardinal Rgb = Cardinal(GetRValue(C)) << 16 | Cardinal(GetGValue(C)) << 8 | GetBValue(C);
                if ((Root.Pixel(X, Y) & 0xFFFFFF) != Rgb)
                    return false;
            }
        return true;
    };
    EXPECT_TRUE(RootMatchesPng());

    // A panel takes 30 pixels at the bottom: half a second after the new
    // work area arrives, the page is laid out again above it.
    Session.Settle();
    const Integer Before = Engine->RenderCount;
    ASSERT_EQ(RunTool({ "xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "0,0,640,450" })
                  .ExitCode,
        0);
    EXPECT_TRUE(Session.SettleUntil([&] {
        Clock.Advance(250);
        Application->ProcessMessages();
        return Engine->RenderCount > Before;
    }));
    EXPECT_EQ(Engine->RenderCount, Before + 1);
    EXPECT_EQ(Engine->Monitors()->Items(0)->PageArea, Rect(0, 0, 640, 450));
    EXPECT_TRUE(RootMatchesPng());
}
