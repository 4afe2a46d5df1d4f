/*
 * Places one TXColorCell per case on a form of a known colour, then reads pixels back to check
 * each cell's fill, the colours at its bevel corners and its centred text.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/gdi/Colors.h"
#include "framework/graphics/XSpark.VCL.Colors.h"

using namespace ControlTests;

TEST_F(TFormFixture, AColorCellFillsItsInsideOrLeavesItClearAndDrawsItsBevel)
{
    // This is the colour a clNone cell and the bvNone border pixels are expected to show.
    Form->SetColor(0x00A000);
    const TColor Shadow = ColorToRGB(clBtnShadow), Light = ColorToRGB(clBtnHighlight);
    struct TCase {
        TColor Bg;
        TBevelCut Bevel;
        TColor Inside, TopLeft, BottomRight;
    } const Cases[] = {
        { clNone, bvRaised, 0x00A000, Light, Shadow }, // what lies behind shows through
        { 0xFF0000, bvLowered, 0xFF0000, Shadow, Light }, { 0x0000FF, bvSpace, 0x0000FF, Shadow, Shadow },
        { 0x0000FF, bvNone, 0x0000FF, 0x00A000, 0x00A000 }, // the fill stays inset
    };
    std::vector<TXColorCell*> Cells;
    for (size_t I = 0; I < std::size(Cases); ++I) {
        auto* Cell = New<TXColorCell>(Form);
        Cell->SetParent(Form);
        Cell->SetBounds(10 + 60 * Integer(I), 10, 50, 30);
        Cell->SetBgColor(Cases[I].Bg);
        Cell->SetBevelStyle(Cases[I].Bevel);
        Cells.push_back(Cell);
    }
    Form->Show();
    Pump();
    for (size_t I = 0; I < std::size(Cases); ++I) {
        SCOPED_TRACE(I);
        const Integer X = 10 + 60 * Integer(I);
        EXPECT_EQ(PixelAt({ X + 5, 15 }), Cases[I].Inside);
        // (X, 10) is the top-left pixel and (X + 49, 39) is the bottom-right pixel of the 50 by 30
        // cell.
        EXPECT_EQ(PixelAt({ X, 10 }), Cases[I].TopLeft);
        EXPECT_EQ(PixelAt({ X + 49, 39 }), Cases[I].BottomRight);
    }
    // A text is drawn centred in Color (white at creation); the corners stay clear.
    Cells[1]->SetText(u"MMMM");
    Pump();
    bool White = false;
    // Cell 1 spans X 70 to 119; its middle is searched for white text pixels.
    for (Integer X = 80; X < 110 && !White; ++X)
        for (Integer Y = 15; Y < 35 && !White; ++Y)
            White = PixelAt({ X, Y }) == 0xFFFFFF;
    EXPECT_TRUE(White);
    // Three pixels in from the cell's corner, the background still shows.
    EXPECT_EQ(PixelAt({ 73, 13 }), 0xFF0000u);
    SavePicture(Form->Handle(), "color-cells.png");
}
