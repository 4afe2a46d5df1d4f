/*
 * Turns CheckLayout findings into gtest failures with a readable report, and normalises text to
 * what a reader sees. It also checks that a window's captured picture matches a complete repaint
 * of the same window.
 */
#include "platform/rtl/testing/LayoutCheck.h"
#include "platform/win/Painting.h"
#include "platform/win/PixelBuffer.h"
#include <gtest/gtest.h>

namespace Testing {

std::string LayoutReport(const std::vector<TLayoutFinding>& Findings)
{
    std::string Report;
    for (const TLayoutFinding& F : Findings)
        Report += F.Control + ": " + F.Problem + "\n";
    return Report;
}

std::string ReadText(const String& Text)
{
    String Read;
    for (const Char C : Text)
        if (C != u'\u2060' && C != u'\u200B')
            Read += C == u'\u00A0' ? u' ' : C;
    return StringToUTF8(Read);
}

void ExpectSoundLayout(TControl* Root, const std::string& Where, bool OnScreen)
{
    const std::vector<TLayoutFinding> Findings = CheckLayout(Root, OnScreen);
    EXPECT_TRUE(Findings.empty()) << Where << ": " << Findings.size() << " layout findings\n" << LayoutReport(Findings);
}

void ExpectPaintedAfresh(HWND Wnd, const std::string& Where)
{
    TPixelBuffer Before, After;
    ASSERT_TRUE(GetWindowPicture(Wnd, Before)) << Where;
    // The whole store, children and frames too, whatever clips a context.
    constexpr Cardinal Marker = 0x00FE01FD;
    HDC Dc = GetWindowDC(Wnd);
    TDCSurface Surface;
    ASSERT_TRUE(GetDCSurface(Dc, Surface)) << Where;
    for (Integer Y = 0; Y < Before.Height(); ++Y)
        for (Integer X = 0; X < Before.Width(); ++X) {
            const Integer SX = X + Surface.Offset.x, SY = Y + Surface.Offset.y;
            // Only pixels that fall inside the surface's bitmap, after shifting by Surface.Offset,
            // are painted with the marker.
            if (SX >= 0 && SY >= 0 && SX < Surface.Bitmap->Width() && SY < Surface.Bitmap->Height())
                Surface.Bitmap->SetPixel(SX, SY, Marker);
        }
    ReleaseDC(Wnd, Dc);
    // RDW_UPDATENOW finishes the repaint before the second capture. RDW_FRAME and RDW_ALLCHILDREN
    // make it cover the frame and every child window too.
    RedrawWindow(Wnd, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ASSERT_TRUE(GetWindowPicture(Wnd, After)) << Where;
    // The sizes must match before pixels are compared, so that both pictures can be read at the
    // same X and Y.
    ASSERT_EQ(Before.Width(), After.Width()) << Where;
    ASSERT_EQ(Before.Height(), After.Height()) << Where;
    Integer Differ = 0, FirstX = -1, FirstY = -1;
    // Only the low 24 bits are compared, so the top byte is ignored. Differ counts every pixel
    // that differs, and the first one's position is kept for the message.
    for (Integer Y = 0; Y < Before.Height(); ++Y)
        for (Integer X = 0; X < Before.Width(); ++X)
            if ((Before.Pixel(X, Y) & 0xFFFFFF) != (After.Pixel(X, Y) & 0xFFFFFF) && Differ++ == 0) {
                FirstX = X;
                FirstY = Y;
            }
    EXPECT_EQ(Differ, 0) << Where << ": " << Differ << " pixels differ from the window drawn afresh, the first at ("
                         << FirstX << ", " << FirstY << ")";
}

}
