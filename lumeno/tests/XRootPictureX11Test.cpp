/*
 * Checks, on a 320 x 200 Xvfb screen, that a desktop picture set through a session outlives that
 * session and can be read back pixel for pixel. Each test skips when Xvfb cannot start. The root
 * pixmap ids are read with the probe helpers, which open the display by name rather than going
 * through the session.
 */
#include "lumeno/tests/RootPixmapProbe.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/win/X11Presenter.h"
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

// The root picture stays when the program that set it ends (its
// connection closes); the next setter frees the one before.
TEST(RootPicture, OutlivesItsSetter)
{
    TXvfb Server(320, 200);
    if (!Server.Started())
        GTEST_SKIP() << "Xvfb is missing";
    unsigned long Before = 0;
    // Two passes with different colours, so the second set must leave a new live pixmap and free
    // the one the first pass left.
    for (TColor Colour : { TColor(0x336699), TColor(0x00AA00) }) {
        SCOPED_TRACE(Colour);
        {
            ControlTests::TX11Session Session(Server.Display());
            ASSERT_TRUE(Session.Ok());
            TPixelBuffer Picture(320, 200);
            for (Integer Y = 0; Y < 200; ++Y)
                for (Integer X = 0; X < 320; ++X)
                    Picture.SetPixel(X, Y, Colour);
            ASSERT_TRUE(Session.X().SetDesktopPicture(Picture));
            Session.Settle();
        }
        const TRootPixmaps Now = ReadRootPixmaps(Server.Display());
        EXPECT_NE(Now.RootPixmap, 0ul);
        // The two pixmap ids read from the root must agree, and the pixmap they name must be live
        // at the full screen size.
        EXPECT_EQ(Now.SetRootPixmap, Now.RootPixmap);
        unsigned W = 0, H = 0;
        EXPECT_TRUE(PixmapLive(Server.Display(), Now.RootPixmap, W, H));
        EXPECT_EQ(W, 320u);
        EXPECT_EQ(H, 200u);
        // Before is still 0 on the first pass, so only the second pass checks that the earlier
        // pixmap is gone.
        if (Before)
            EXPECT_FALSE(PixmapLive(Server.Display(), Before, W, H));
        Before = Now.RootPixmap;
    }
}

// What another program left on the root can be read back, so that a demo
// run puts it back at its end.
TEST(RootPicture, TheRootPictureReadsBack)
{
    TXvfb Server(320, 200);
    if (!Server.Started())
        GTEST_SKIP() << "Xvfb is missing";
    ControlTests::TX11Session Session(Server.Display());
    ASSERT_TRUE(Session.Ok());
    TPixelBuffer Read;
    // A fresh server holds no desktop picture yet, so reading one fails.
    EXPECT_FALSE(Session.X().ReadDesktopPicture(Read));
    TPixelBuffer Picture(320, 200);
    for (Integer Y = 0; Y < 200; ++Y)
        for (Integer X = 0; X < 320; ++X)
            Picture.SetPixel(X, Y, Cardinal(X << 16 | Y << 8 | 0x40));
    ASSERT_TRUE(Session.X().SetDesktopPicture(Picture));
    ASSERT_TRUE(Session.X().ReadDesktopPicture(Read));
    ASSERT_EQ(Read.Width(), 320);
    ASSERT_EQ(Read.Height(), 200);
    // Each pixel holds X in red, Y in green and 0x40 in blue, so (17, 93) gives 0x115D40. The
    // chosen points keep X at most 255 so it fits its byte, and only the low 24 bits are compared.
    for (POINT P : { POINT { 0, 0 }, POINT { 255, 199 }, POINT { 17, 93 } })
        EXPECT_EQ(Read.Pixel(P.x, P.y) & 0xFFFFFF, Picture.Pixel(P.x, P.y) & 0xFFFFFF) << P.x << "," << P.y;
}
