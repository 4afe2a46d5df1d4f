// The root picture on Xorg with the dummy driver and two 3840 x 2160
// monitors: set by a program that then ends, it stays on the screen, and
// _XROOTPMAP_ID names a live pixmap of the whole screen.
#include "lumeno/tests/RootPixmapProbe.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/rtl/testing/XorgDummy.h"
#include "platform/vcl/tests/X11Session.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using namespace Testing;
using namespace LumenoTesting;

namespace {

constexpr const char* ChildDisplayVariable = "X_TEST_ROOT_PICTURE_DISPLAY";

// A picture that tells where each pixel lies: red across, green down,
// blue per monitor.
Cardinal PatternPixel(Integer X, Integer Y, Integer Width, Integer Height)
{
    const Cardinal R = Cardinal(X * 255 / (Width - 1)), G = Cardinal(Y * 255 / (Height - 1));
    const Cardinal B = X < Width / 2 ? 0x40 : 0xC0;
    return 0xFF000000u | R << 16 | G << 8 | B;
}

}

TEST(RootPicture, OnTwoMonitorsItStaysAfterTheProgramEnds)
{
    constexpr Integer Width = 7680, Height = 2160;
    if (const char* Display = std::getenv(ChildDisplayVariable)) {
        // The program: sets the picture and ends.
        ControlTests::TX11Session Session(Display);
        ASSERT_TRUE(Session.Ok());
        TPixelBuffer Picture(Width, Height);
        for (Integer Y = 0; Y < Height; ++Y)
            for (Integer X = 0; X < Width; ++X)
                Picture.SetPixel(X, Y, PatternPixel(X, Y, Width, Height));
        ASSERT_TRUE(Session.X().SetDesktopPicture(Picture));
        Session.Settle();
        return;
    }
    TXorgDummy Server;
    if (!Server.Started())
        GTEST_SKIP() << Server.Failure();
    if (!HaveTool("xwd"))
        GTEST_SKIP() << "xwd is missing";
    ASSERT_TRUE(Server.SetMonitors(TXorgDummy::SideBySide(3840, 2160)));
    const TToolResult Child = RunThisTestWith({ std::string(ChildDisplayVariable) + "=" + Server.Display() });
    ASSERT_EQ(Child.ExitCode, 0) << Child.Output;

    const TRootPixmaps Now = ReadRootPixmaps(Server.Display());
    ASSERT_NE(Now.RootPixmap, 0ul);
    EXPECT_EQ(Now.SetRootPixmap, Now.RootPixmap);
    unsigned W = 0, H = 0;
    EXPECT_TRUE(PixmapLive(Server.Display(), Now.RootPixmap, W, H));
    EXPECT_EQ(W, unsigned(Width));
    EXPECT_EQ(H, unsigned(Height));

    // Both monitors show it, from the root's origin.
    const TXwdPicture Shown = Server.Screen();
    ASSERT_EQ(Shown.Width, Width);
    ASSERT_EQ(Shown.Height, Height);
    Integer Wrong = 0;
    for (Integer Y = 0; Y < Height; ++Y)
        for (Integer X = 0; X < Width; ++X)
            if (Shown.At(X, Y) != (PatternPixel(X, Y, Width, Height) & 0xFFFFFF))
                ++Wrong;
    EXPECT_EQ(Wrong, 0);
}
