/*
 * Checks how the design page lays out and paints several item kinds: border boxes with shadows and
 * frames, picture items, live image hit areas, shape items, copies of calendar colours and
 * gradients, and named defaults. Each test builds a page with NewPage and adds items through
 * AddItem, whose lambda sets their properties. It then either calls LayoutPage and reads the
 * item's pixel fields, or renders the page and samples single pixels with At. Some tests also save
 * the rendered bitmap with SaveDesignPicture.
 */
#include "calendar_pages/tests/DesignTestSupport.h"
#include <gtest/gtest.h>

using namespace DesignTesting;

namespace {

// The page background in the paint tests; reading Grey at a pixel means no item painted over the
// page there.
constexpr TColor Grey = 0x808080;

// Each case's expected pixel size comes from the width plus the offsets and frame. For example,
// "border and shadow" gives 40 + 2 + 2 * 4 = 50, and "negative offsets" gives 40 + 3 = 43 by 40 +
// 2 = 42, because the offsets count by their size.
TEST(DesignBorderItems, Boxes)
{
    struct TCase {
        const char* Name;
        Integer DPI, Width, ShadowDX, ShadowDY, BorderWidth;
        TXDShadowStyle Style;
        Integer PixWidth, PixHeight, PixBorder;
    };
    // With DPI 0, units equal pixels. With a DPI, 2540 units map to exactly DPI pixels (300 and
    // 96). A 10-unit border at 300 dpi and a 1-unit border at 96 dpi each expect a 1-pixel frame,
    // so the width is 2540 plus 2 * 1 pixels.
    const TCase Cases[] = {
        { "shadow 3", 0, 40, 3, 3, 0, ssFlat, 43, 43, 0 },
        { "blurred shadow 3", 0, 40, 3, 3, 0, ssBlur, 47, 47, 0 },
        { "blur needs both offsets", 0, 40, 3, 0, 0, ssBlur, 43, 40, 0 },
        { "negative offsets", 0, 40, -3, -2, 0, ssFlat, 43, 42, 0 },
        { "border 10 at 300 dpi", 300, 2540, 0, 0, 10, ssFlat, 302, 302, 1 },
        { "border 1 at 96 dpi", 96, 2540, 0, 0, 1, ssFlat, 98, 98, 1 },
        { "border and shadow", 0, 40, 2, 2, 4, ssFlat, 50, 50, 4 },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Page = NewPage(3000, 3000);
        // Page property 0 takes the case's DPI, and the same value is passed to LayoutPage below.
        Page->SetIntProp(0, C.DPI);
        auto* I = AddItem<TXDBorderItem>(Page.get(), [&](TXDBorderItem* I) {
            I->SetIntProp(dipWidth, C.Width);
            I->SetIntProp(dipHeight, C.Width);
            I->SetIntProp(50, C.ShadowDX);
            I->SetIntProp(51, C.ShadowDY);
            I->SetIntProp(100, C.BorderWidth);
            I->SetShadowStyle(C.Style);
        });
        Page->LayoutPage(C.DPI, C.DPI);
        EXPECT_EQ(I->PixWidth, C.PixWidth);
        EXPECT_EQ(I->PixHeight, C.PixHeight);
        EXPECT_EQ(I->PixBorderWidth, C.PixBorder);
        // The outer width ignores the blur. For "blurred shadow 3" it is 40 + 3 = 43, while
        // PixWidth is 47, four pixels more than the flat case.
        EXPECT_EQ(I->GetOuterWidth(), C.Width + std::abs(C.ShadowDX) + 2 * C.BorderWidth);
        // Laid out twice, the blur margin still counts once.
        Page->LayoutPage(C.DPI, C.DPI);
        EXPECT_EQ(I->PixWidth, C.PixWidth);
    }
}

TEST(DesignBorderItems, PaintedParts)
{
    auto Page = NewPage(100, 60);
    Page->GetBgItem()->SetColorProp(100, Grey);
    // No background: only the frame; the page shows through the body.
    AddItem<TXDBorderItem>(Page.get(), [](TXDBorderItem* I) {
        // Colour property 100 set to clNone leaves the body unpainted. The 2-pixel frame at 5..25
        // covers (5, 5) and (6, 20), and the centre (15, 15) stays Grey.
        I->SetColorProp(100, clNone);
        I->SetColorProp(101, 0x0000FF);
        I->SetIntProp(100, 2);
        I->SetIntProp(dipLeft, 5);
        I->SetIntProp(dipTop, 5);
        I->SetIntProp(dipWidth, 20);
        I->SetIntProp(dipHeight, 20);
    });
    // A key colour: the picture shows, the background colour does not.
    AddItem<TXDBorderItem>(Page.get(), [](TXDBorderItem* I) {
        I->SetColorProp(100, 0x00FF00);
        I->SetColorProp(0, 0x123456);
        // A 10 x 10 picture best-fitted into the 40 x 20 box is at most 20 wide. So x 60 (the
        // box's middle) lies on it, and x 42 lies beside it, where the green background would show
        // if it were painted.
        I->SetImagePosition(ipBestFit);
        FillPicture(I->Image(), 10, 10, 0xFF0000);
        I->SetIntProp(dipLeft, 40);
        I->SetIntProp(dipTop, 5);
        I->SetIntProp(dipWidth, 40);
        I->SetIntProp(dipHeight, 20);
    });
    // Negative shadow offsets: a bigger box but no shadow.
    AddItem<TXDBorderItem>(Page.get(), [](TXDBorderItem* I) {
        I->SetColorProp(100, 0x00FFFF);
        I->SetColorProp(50, 0);
        // As the Boxes test shows, negative offsets enlarge the box by their size: 20 + 4 = 24
        // square from (5, 35). Its last pixel is (28, 58), which the test reads below.
        I->SetIntProp(50, -4);
        I->SetIntProp(51, -4);
        I->SetIntProp(dipLeft, 5);
        I->SetIntProp(dipTop, 35);
        I->SetIntProp(dipWidth, 20);
        I->SetIntProp(dipHeight, 20);
    });
    auto B = Render(Page.get());
    SaveDesignPicture(B.get(), "border-parts.png");
    EXPECT_EQ(At(B.get(), 5, 5), 0x0000FF);
    EXPECT_EQ(At(B.get(), 6, 20), 0x0000FF);
    EXPECT_EQ(At(B.get(), 15, 15), Grey);
    EXPECT_EQ(At(B.get(), 60, 15), 0xFF0000);
    EXPECT_EQ(At(B.get(), 42, 15), Grey);
    EXPECT_EQ(At(B.get(), 7, 37), 0x00FFFF);
    // The body fills the whole enlarged box; no black shadow anywhere.
    EXPECT_EQ(At(B.get(), 5 + 23, 35 + 23), 0x00FFFF);
    // The space item is never painted.
    AddItem<TXDSpaceItem>(Page.get(), [](TXDSpaceItem* I) {
        I->SetIntProp(dipWidth, 100);
        I->SetIntProp(dipHeight, 60);
    });
    auto After = Render(Page.get());
    EXPECT_EQ(At(After.get(), 15, 15), Grey);
}

TEST(DesignPictureItems, Cases)
{
    {
        SCOPED_TRACE("auto size at 300 dpi counts the picture at 140 dpi");
        auto Page = NewPage(50000, 50000);
        Page->SetIntProp(0, 300);
        auto* I = AddItem<TXDImageItem>(Page.get(), [](TXDImageItem* I) {
            // With auto size on, the width reads 1400 before layout. At 300 dpi the picture counts
            // at 140 dpi, so the base width is 1400 * 300 / 140 = 3000 and the base height is 700
            // * 300 / 140 = 1500.
            I->Image()->SetWidth(1400);
            I->Image()->SetHeight(700);
            I->SetAutoSize(true);
        });
        EXPECT_EQ(I->Width(), 1400);
        Page->LayoutPage(300, 300);
        EXPECT_EQ(I->BaseWidth, 3000);
        EXPECT_EQ(I->BaseHeight, 1500);
        // A huge stored picture saturates instead of wrapping.
        I->Image()->SetWidth(2'000'000'000);
        Page->LayoutPage(300, 300);
        EXPECT_EQ(I->BaseWidth, std::numeric_limits<Integer>::max());
    }
    {
        SCOPED_TRACE("credit band");
        auto Page = NewPage(80, 60);
        AddItem<TXDImageItem>(Page.get(), [](TXDImageItem* I) {
            I->SetIntProp(dipWidth, 80);
            I->SetIntProp(dipHeight, 60);
            FillPicture(I->Image(), 80, 60, 0x00C000);
            // Setting string property 150 adds the band. Row 36 (60 - 24) reads black while row 35
            // is still the picture, so the band is 24 pixels tall at the bottom. Row 50 must have
            // at least one white text pixel.
            I->SetStrProp(150, u"Photo: Somebody");
        });
        auto B = Render(Page.get());
        SaveDesignPicture(B.get(), "image-credit.png");
        EXPECT_EQ(At(B.get(), 1, 60 - 24), 0);
        EXPECT_EQ(At(B.get(), 1, 60 - 25), 0x00C000);
        Integer White = 0;
        for (Integer X = 0; X < 80; ++X)
            White += At(B.get(), X, 60 - 10) == 0xFFFFFF;
        EXPECT_GT(White, 0);
    }
    {
        SCOPED_TRACE("the background item paints also when hidden");
        auto Page = NewPage(20, 20);
        Page->GetBgItem()->SetColorProp(100, 0x4080C0);
        // Bool property 0 is set false on the background item, and it still paints its colour.
        Page->GetBgItem()->SetBoolProp(0, false);
        EXPECT_EQ(At(Render(Page.get()).get(), 10, 10), 0x4080C0);
    }
    {
        SCOPED_TRACE("live image areas");
        auto Page = NewPage(200, 100);
        auto* I = AddItem<TXDLiveImageItem>(Page.get(), [](TXDLiveImageItem* I) {
            I->SetIntProp(dipLeft, 10);
            I->SetIntProp(dipTop, 20);
            I->SetIntProp(dipWidth, 30);
            I->SetIntProp(dipHeight, 40);
        });
        Page->LayoutPage(0, 0);
        TOwnedPtr<TXAreaCollection> Areas(
            New<TXAreaCollection>(static_cast<TPersistent*>(nullptr), TXHitAreaItem::StaticClass()));
        I->CollectHitAreas(Areas.get());
        EXPECT_EQ(Areas->Count(), 0);
        // A custom hit type with a command yields one area. Its rectangle is left/top plus
        // width/height: (10, 20) to (10 + 30, 20 + 40).
        I->Hit()->SetHit(xhtCustom);
        I->Hit()->SetCommand(u"next");
        I->CollectHitAreas(Areas.get());
        ASSERT_EQ(Areas->Count(), 1);
        auto* Area = static_cast<TXHitAreaItem*>(Areas->Items(0));
        EXPECT_EQ(Area->Command(), u"next");
        EXPECT_EQ(Area->Rect(), Rect(10, 20, 40, 60));
    }
    {
        SCOPED_TRACE("shapes");
        auto Page = NewPage(120, 60);
        Page->GetBgItem()->SetColorProp(100, Grey);
        const TXDShapeType Types[] = { stRectangle, stRoundRect, stEllipse };
        // K places the rectangle, the rounded rectangle and the ellipse at left 5, 45 and 85. Each
        // is 30 x 40 with a 4-pixel shadow.
        for (Integer K = 0; K < 3; ++K)
            AddItem<TXDShapeItem>(Page.get(), [&](TXDShapeItem* I) {
                I->SetShapeType(Types[K]);
                I->SetColorProp(100, 0xFFFF00);
                I->SetColorProp(101, 0xFF0000);
                I->SetIntProp(100, K == 0 ? 0 : 2);
                I->SetIntProp(50, 4);
                I->SetIntProp(51, 4);
                I->SetIntProp(dipLeft, 5 + 40 * K);
                I->SetIntProp(dipTop, 5);
                I->SetIntProp(dipWidth, 30);
                I->SetIntProp(dipHeight, 40);
            });
        auto B = Render(Page.get());
        SaveDesignPicture(B.get(), "shapes.png");
        EXPECT_EQ(At(B.get(), 5, 5), 0xFFFF00); // no pen: no outline
        // (36, 45) is past the 30 x 40 body at (5, 5) but inside the 4-pixel shadow offset.
        EXPECT_EQ(At(B.get(), 5 + 31, 5 + 40), 0); // the shadow
        // (100, 25) lies inside the ellipse, which spans 85..115 across.
        EXPECT_EQ(At(B.get(), 100, 25), 0xFFFF00);
        EXPECT_EQ(At(B.get(), 100, 6), 0xFF0000); // the ellipse's outline
        EXPECT_EQ(At(B.get(), 86, 6), Grey); // outside the ellipse
        // The rounded rectangle's corner (size 6: a quarter of its 25 x 35
        // body) is an arc of radius 3 from (46, 6): near its corner the
        // outline is there, and the corner's own pixel is not.
        EXPECT_EQ(At(B.get(), 47, 8), 0xFF0000);
        EXPECT_EQ(At(B.get(), 48, 7), 0xFF0000);
        EXPECT_EQ(At(B.get(), 46, 6), Grey);
    }
}

TEST(DesignColors, CalendarColorsAndDefaults)
{
    TOwnedPtr<TXCalendarColors> Colors(New<TXCalendarColors>());
    EXPECT_TRUE(Colors->IsEmpty());
    for (Integer I = 0; I < cciCount; ++I)
        Colors->SetColorByIndex(I, I == cciToday ? clNone : 0x10 * I);
    EXPECT_TRUE(Colors->IsEmpty());
    Colors->SetColorByIndex(cciToday, 0);
    EXPECT_FALSE(Colors->IsEmpty());
    TOwnedPtr<TXCalendarColors> Copy(New<TXCalendarColors>());
    Copy->Assign(Colors.get());
    EXPECT_EQ(Copy->ColorByIndex(cciGrid), 0xA0);

    TOwnedPtr<TXGradientObject> G(New<TXGradientObject>());
    auto* Stop = G->Stops()->Add();
    Stop->SetColor(0x123456);
    Stop->SetPosition(40);
    TOwnedPtr<TXGradientObject> G2(New<TXGradientObject>());
    // Assign copies the stop list, so the copy has one stop with the same colour and position.
    G2->Assign(G.get());
    ASSERT_EQ(G2->Stops()->Count(), 1);
    EXPECT_EQ(G2->Stops()->Items(0)->Color(), 0x123456);
    EXPECT_EQ(G2->Stops()->Items(0)->Position(), 40);

    TOwnedPtr<TXDDefaultList> List(MakeOwned<TXDDefaultList>(true));
    auto* NotADate = New<TXDDefaultVisible>();
    NotADate->SetName(u"Date");
    List->Add(NotADate);
    // SetDate on a list holding only a visible default named "Date" leaves Changed false. The
    // lookup by name then finds "Date" from "DATE", ignoring case.
    List->SetDate(1, 2, 2020);
    EXPECT_FALSE(List->Changed);
    EXPECT_EQ(List->FindByName(u"DATE"), NotADate);
    // A default written into something that is not an item raises.
    EXPECT_THROW(NotADate->AssignTo(Colors.get()), Exception);
}

TEST(DesignDefaults, ItemsTakeTheirNamedDefaults)
{
    auto Page = NewPage(100, 100);
    auto* Item = AddItem<TXDBorderItem>(Page.get(), [](TXDBorderItem* I) {
        // The CR-LF separated default name splits into two names, Hide and Half, as the count
        // check shows.
        I->SetDefaultName(u"Hide\r\nHalf");
        I->SetDataName(u"PageHalf");
    });
    ASSERT_EQ(Item->DefaultNames()->Count(), 2);
    TOwnedPtr<TXDDefaultList> Defaults(MakeOwned<TXDDefaultList>(true));
    auto* Hide = New<TXDDefaultVisible>();
    Hide->SetName(u"Hide");
    Defaults->Add(Hide);
    auto* Half = New<TXDDefaultAlpha>();
    Half->SetName(u"Half");
    Half->SetAlpha(128);
    Defaults->Add(Half);
    auto* Other = New<TXDDefaultAlpha>();
    Other->SetName(u"half"); // the list match is case-sensitive
    Other->SetAlpha(7);
    Defaults->Add(Other);
    // Hide makes the item invisible and Half sets alpha 128. "half" is added later but does not
    // match in the list pass, so alpha stays 128.
    Page->ApplyDefaults(Defaults.get());
    EXPECT_FALSE(Item->Visible());
    EXPECT_EQ(Item->Alpha(), 128);
    // One default by name matches without regard to case.
    Other->SetName(u"HALF");
    // ApplyDefault with a single default matches "HALF" to Half, so alpha becomes 7.
    Page->ApplyDefault(Other);
    EXPECT_EQ(Item->Alpha(), 7);
    // The page's own list serves DataName.
    auto* PageHalf = New<TXDDefaultAlpha>();
    PageHalf->SetName(u"PageHalf");
    PageHalf->SetBgAlpha(64);
    Page->DefaultList()->Add(PageHalf);
    // With Changed set, LayoutPage applies the page's own list to the item's DataName, giving a
    // background alpha of 64, and then clears Changed.
    Page->DefaultList()->Changed = true;
    Page->LayoutPage(0, 0);
    EXPECT_EQ(Item->BgAlpha(), 64);
    EXPECT_FALSE(Page->DefaultList()->Changed);
}

}
