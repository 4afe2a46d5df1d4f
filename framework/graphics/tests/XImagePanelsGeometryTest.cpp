/*
 * Tests of the thumbnail geometry functions, run without any window. ThnGeometry turns the
 * settings and the button picture sizes into a cell size and the thumbnail, title and button
 * rectangles, under the DPI set by TScopedDpi. ButtonSizes reads the sizes from a skin images box.
 * ThnButtonImage picks a button's picture from the plain, hot or disabled box.
 */
#include "framework/graphics/XImagePanels.Geometry.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include <gtest/gtest.h>

namespace {

// Rectangles are compared as text, so a failure prints all four sides at once.
std::string Text(const TRect& R)
{
    return "(" + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," + std::to_string(R.Right) + "," +
        std::to_string(R.Bottom) + ")";
}

// A box of pictures of the given sizes (sizes only: the pictures stay
// empty, as the geometry reads only their stored sizes).
TOwnedPtr<TXSkinImagesBox> SizedBox(const std::vector<TXSize>& Sizes)
{
    // The box has no owner; the returned pointer owns it, and only width and height are set on
    // each item.
    TOwnedPtr<TXSkinImagesBox> Box(New<TXSkinImagesBox>(nullptr));
    for (const TXSize& S : Sizes) {
        TXImageItem* Item = Box->Images()->Add();
        Item->ImageData()->SetWidth(S.Width);
        Item->ImageData()->SetHeight(S.Height);
    }
    return Box;
}

}

TEST(ThumbnailGeometry, PerTitlePositionCheckBoxButtonsAndDpi)
{
    struct TCase {
        const char* Name;
        Integer Dpi;
        TXThnSettings Settings;
        std::vector<TXSize> Buttons;
        Integer CellWidth, CellHeight;
        TRect Thumb, Title;
        std::vector<TRect> ButtonRects;
    } const Cases[] = {
        { "below: title under the thumbnail", 96, { 4, 128, 96, tpBottom, false, -13 }, {}, 136, 121,
            { 4, 4, 132, 100 }, { 0, 104, 136, 121 }, {} },
        { "top puts it below as well", 96, { 4, 128, 96, tpTop, false, -13 }, {}, 136, 121, { 4, 4, 132, 100 },
            { 0, 104, 136, 121 }, {} },
        { "a positive font height counts the same", 96, { 4, 128, 96, tpTop, false, 13 }, {}, 136, 121,
            { 4, 4, 132, 100 }, { 0, 104, 136, 121 }, {} },
        { "inside the thumbnail", 96, { 4, 128, 96, tpThn, false, -13 }, {}, 136, 104, { 4, 4, 132, 100 },
            { 8, 7, 128, 97 }, {} },
        { "inside, clear of the check box", 96, { 4, 128, 96, tpThn, true, -13 }, {}, 136, 104, { 4, 4, 132, 100 },
            { 25, 7, 128, 97 }, {} },
        { "buttons right to left; the title stops at the first", 96, { 4, 128, 96, tpThn, false, -13 },
            { { 16, 16 }, { 20, 18 } }, 136, 104, { 4, 4, 132, 100 }, { 8, 7, 88, 97 },
            { { 88, 8, 104, 24 }, { 108, 8, 128, 26 } } },
        { "buttons leave a title below alone", 96, { 4, 128, 96, tpBottom, false, -13 }, { { 16, 16 } }, 136, 121,
            { 4, 4, 132, 100 }, { 0, 104, 136, 121 }, { { 112, 8, 128, 24 } } },
        { "no border", 96, { 0, 64, 48, tpBottom, false, -11 }, {}, 64, 59, { 0, 0, 64, 48 }, { 0, 48, 64, 59 }, {} },
        { "144 DPI: margins scale, rounding halves up", 144, { 6, 192, 144, tpThn, true, -20 }, { { 24, 24 } }, 204,
            156, { 6, 6, 198, 150 }, { 38, 11, 168, 145 }, { { 168, 12, 192, 36 } } },
    };
    // For example, in "below" the cell is 128 + 2 * 4 = 136 wide, and the title band is 104..121
    // under a thumbnail that ends at 100. Inside, the cell is 96 + 8 = 104 high. The buttons run
    // right to left: 20 wide at 108..128, then a 4-pixel gap, then 16 wide at 88..104, and the
    // title stops at 88.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The scoped DPI is set before ThnGeometry runs, which reads it.
        TScopedDpi Dpi(C.Dpi);
        const TXThnGeometry G = ThnGeometry(C.Settings, C.Buttons);
        EXPECT_EQ(G.CellWidth, C.CellWidth);
        EXPECT_EQ(G.CellHeight, C.CellHeight);
        EXPECT_EQ(Text(G.ThumbRect), Text(C.Thumb));
        EXPECT_EQ(Text(G.TitleRect), Text(C.Title));
        // An assertion, so the indexing below stays within both vectors.
        ASSERT_EQ(G.ButtonRects.size(), C.ButtonRects.size());
        for (size_t I = 0; I < C.ButtonRects.size(); ++I)
            EXPECT_EQ(Text(G.ButtonRects[I]), Text(C.ButtonRects[I])) << I;
    }
}

TEST(ThumbnailGeometry, ButtonsFollowTheirBox)
{
    TOwnedPtr<TXSkinImagesBox> Box = SizedBox({ { 16, 16 } });
    const TXThnSettings S { 4, 128, 96, tpThn, false, -13 };
    EXPECT_EQ(ThnGeometry(S, ButtonSizes(Box.get())).ButtonRects.size(), 1u);
    // A picture added: a rectangle more, and the title stops at the new first.
    TXImageItem* More = Box->Images()->Add();
    More->ImageData()->SetWidth(20);
    More->ImageData()->SetHeight(20);
    // Sizes are read again from the box, so the added picture yields a second rectangle without
    // any notice to the geometry.
    const TXThnGeometry G = ThnGeometry(S, ButtonSizes(Box.get()));
    ASSERT_EQ(G.ButtonRects.size(), 2u);
    EXPECT_EQ(G.TitleRect.Right, G.ButtonRects[0].Left);
    EXPECT_TRUE(ButtonSizes(nullptr).empty());
}

TEST(ThumbnailGeometry, AButtonPictureFallsBackToThePlainBoxPerIndex)
{
    TOwnedPtr<TXSkinImagesBox> Plain = SizedBox({ { 16, 16 }, { 16, 16 }, { 16, 16 } });
    // Hot has only index 0, so any other index falls back to the plain box.
    TOwnedPtr<TXSkinImagesBox> Hot = SizedBox({ { 17, 17 } }); // fewer than the plain box
    TOwnedPtr<TXSkinImagesBox> Disabled = SizedBox({ { 18, 18 }, { 18, 18 } });
    // P returns the exact picture object expected, since ThnButtonImage is checked by pointer
    // identity.
    auto P = [&](TXSkinImagesBox* Box, Integer I) { return Box->Images()->Items(I)->ImageData(); };
    struct TCase {
        const char* Name;
        TXThnButtonBoxes Boxes;
        Integer Index;
        bool Enabled, IsHot;
        TXImageObject* Expected;
    } const Cases[] = {
        { "plain", { Plain.get(), Hot.get(), Disabled.get() }, 2, true, false, P(Plain.get(), 2) },
        { "hot has it", { Plain.get(), Hot.get(), Disabled.get() }, 0, true, true, P(Hot.get(), 0) },
        { "hot lacks it", { Plain.get(), Hot.get(), Disabled.get() }, 2, true, true, P(Plain.get(), 2) },
        { "disabled has it", { Plain.get(), Hot.get(), Disabled.get() }, 1, false, true, P(Disabled.get(), 1) },
        { "disabled lacks it", { Plain.get(), Hot.get(), Disabled.get() }, 2, false, false, P(Plain.get(), 2) },
        { "no hot box", { Plain.get(), nullptr, nullptr }, 1, true, true, P(Plain.get(), 1) },
        { "no disabled box", { Plain.get(), nullptr, nullptr }, 1, false, false, P(Plain.get(), 1) },
        { "past every box", { Plain.get(), Hot.get(), Disabled.get() }, 3, true, true, nullptr },
        { "negative", { Plain.get(), Hot.get(), Disabled.get() }, -1, true, false, nullptr },
        { "no plain box", { nullptr, Hot.get(), nullptr }, 0, true, false, nullptr },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The table shows the order: disabled wins over hot when the button is not enabled. A box
        // lacking the index falls back to the plain one. A negative index, one past the plain box,
        // or a missing plain box gives nullptr.
        EXPECT_EQ(ThnButtonImage(C.Boxes, C.Index, C.Enabled, C.IsHot), C.Expected);
    }
}
