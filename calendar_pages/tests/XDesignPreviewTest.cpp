// The page preview control: zoom bounds, the shown size against its
// parent, the resolution it renders the page at, drag scrolling, and the
// pictures it shows (saved for a person to look at).
#include "calendar_pages/tests/DesignCalendarFixture.h"
#include "calendar_pages/XDesign.Preview.h"
#include "calendar_pages/XDesign.Stored.h"
#include "calendar_pages/XDesign.Templates.h"
#include "framework/core/XPlatform.Utils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/tests/ControlTestSupport.h"

using namespace DesignTesting;

namespace {

class PagePreview : public ControlTests::TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 700, 560);
        Form->Show();
    }
    // A preview of a 1024 x 768 page in Parent, laid out at Zoom.
    TXPagePreview* NewPreview(TWinControl* Parent, TXZoomType Zoom, Integer Border = 1)
    {
        auto* P = New<TXPagePreview>(Form);
        P->SetBorderWidth(Border);
        P->SetParent(Parent);
        P->Page()->SetPageSize(1024, 768, 0, 0, 0, 0);
        P->SetZoom(Zoom);
        P->Relayout();
        P->Refresh();
        return P;
    }
    // A parent of its own size: a plain panel, or a scroll box whose bars
    // may show.
    TWinControl* NewParent(bool Scrolling, Integer W, Integer H)
    {
        TWinControl* Parent = nullptr;
        if (Scrolling) {
            auto* Box = New<TScrollBox>(Form);
            Box->SetBorderStyle(bsNone);
            Parent = Box;
        } else {
            auto* Panel = New<TPanel>(Form);
            Panel->SetBevelOuter(TBevelCut::bvNone);
            Parent = Panel;
        }
        Parent->SetBounds(0, 0, W, H);
        Parent->SetParent(Form);
        return Parent;
    }
};

}

TEST_F(PagePreview, ZoomSizeStaysWithinItsBounds)
{
    TOwnedPtr<TXCustomPreview> P(New<TXCustomPreview>(nullptr));
    EXPECT_EQ(P->ZoomSize(), 100);
    const struct {
        const char* Name;
        std::function<void(TXCustomPreview*)> Step;
        Integer Zoom;
    } Steps[] = {
        { "below the minimum", [](TXCustomPreview* C) { C->SetZoomSize(5); }, 10 },
        { "within", [](TXCustomPreview* C) { C->SetZoomSize(100); }, 100 },
        { "a lower maximum lowers it", [](TXCustomPreview* C) { C->SetMaxZoom(50); }, 50 },
        { "above the maximum", [](TXCustomPreview* C) { C->SetZoomSize(600); }, 50 },
        { "a higher minimum raises it", [](TXCustomPreview* C) { C->SetMinZoom(70); }, 70 },
        { "bounds that cross keep the minimum", [](TXCustomPreview* C) { C->SetZoomSize(60); }, 70 },
        { "a higher maximum leaves it", [](TXCustomPreview* C) { C->SetMaxZoom(500); }, 70 },
        { "a lower minimum leaves it", [](TXCustomPreview* C) { C->SetMinZoom(10); }, 70 },
    };
    for (const auto& S : Steps) {
        S.Step(P.get());
        EXPECT_EQ(P->ZoomSize(), S.Zoom) << S.Name;
    }
}

TEST_F(PagePreview, TheShownSizeFollowsTheZoomAndTheParentsRoom)
{
    // A 1024 x 768 page, border 1: the parent's room less the border of 2,
    // less the bar a scroll box may show across that axis.
    const Integer Bar = GetSystemMetrics(SM_CXVSCROLL);
    ASSERT_EQ(Bar, GetSystemMetrics(SM_CYHSCROLL));
    const struct {
        TXZoomType Zoom;
        bool Scrolling;
        Integer Width, Height; // the control's, border included
    } Cases[] = {
        { zoPixels, false, 1026, 770 },
        { zoPixels, true, 1026, 770 },
        { zoWidth, false, 512, 384 }, // 510 x 382.5 (halves to even)
        { zoWidth, true, 512 - Bar, 2 + Integer(std::nearbyint(768.0 * (510 - Bar) / 1024)) },
        { zoHeight, false, 2 + Integer(std::nearbyint(1024.0 * 398 / 768)), 400 },
        { zoHeight, true, 2 + Integer(std::nearbyint(1024.0 * (398 - Bar) / 768)), 400 - Bar },
        { zoFit, false, 512, 384 }, // width-bound: 510 x 382.5
        { zoFit, true, 512 - Bar, 2 + Integer(std::nearbyint(768.0 * (510 - Bar) / 1024)) },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Zoom) + (C.Scrolling ? " in a scroll box" : " in a panel"));
        TWinControl* Parent = NewParent(C.Scrolling, 512, 400);
        TXPagePreview* P = NewPreview(Parent, C.Zoom);
        EXPECT_EQ(P->Width(), C.Width);
        EXPECT_EQ(P->Height(), C.Height);
        // Centred where it is smaller than the room, at the content's
        // origin where it is larger.
        EXPECT_EQ(P->Left(), std::max(0, (Parent->ClientWidth() - C.Width) / 2));
        Parent->Free();
    }
}

// A page that takes another's content and size stays its preview's: the
// preview fits the new size, and every size after it.
TEST_F(PagePreview, APageAssignedFromAnotherStillFitsItsPreview)
{
    TWinControl* Parent = NewParent(false, 512, 400);
    TXPagePreview* P = NewPreview(Parent, zoFit);
    TOwnedPtr<TXPageObject> Other(New<TXPageObject>());
    Other->SetPageSize(1000, 400, 0, 0, 0, 0);
    P->Page()->Assign(Other.get());
    EXPECT_EQ(P->Width(), 512);
    EXPECT_EQ(P->Height(), 2 + 204);
    P->Page()->SetPageSize(400, 400, 0, 0, 0, 0);
    EXPECT_EQ(P->Width(), 400);
    EXPECT_EQ(P->Height(), 400);
    Parent->Free();
}

TEST_F(PagePreview, ACustomZoomShowsHiMetricPagesAtTheirSizeOnScreen)
{
    TWinControl* Parent = NewParent(false, 600, 500);
    auto* P = New<TXPagePreview>(Form);
    P->SetParent(Parent);
    P->Page()->SetUnits(muHiMetric);
    P->Page()->SetPageSize(21000, 29700, 0, 0, 0, 0); // A4
    P->SetZoomSize(50);
    P->SetZoom(zoCustom);
    // 210 mm at 96 per inch and 50 %: 396.85; 297 mm: 561.26.
    EXPECT_EQ(P->Width(), 397 + 2);
    EXPECT_EQ(P->Height(), 561 + 2);
}

TEST_F(PagePreview, ThePageFillsTheControlAtTheResolutionItsWidthGives)
{
    // 512 wide with a border of 1: (512 x 2540 - 5080) / 1024 = 1265.04.
    TXPagePreview* Fit = NewPreview(NewParent(false, 512, 512), zoFit);
    ASSERT_EQ(Fit->Width(), 512);
    EXPECT_EQ(Fit->Page()->DPI(), 1265);
    EXPECT_EQ(Fit->PreviewBitmap()->Width(), 510);
    EXPECT_EQ(Fit->PreviewBitmap()->Height(), 382); // 382.49
    // Its own pixels at zoPixels.
    TXPagePreview* Pixels = NewPreview(NewParent(false, 300, 300), zoPixels);
    EXPECT_EQ(Pixels->Page()->DPI(), 0);
    EXPECT_EQ(Pixels->PreviewBitmap()->Width(), 1024);
    EXPECT_EQ(Pixels->PreviewBitmap()->Height(), 768);
}

TEST_F(PagePreview, AControlWithoutRoomInsideItsBorderShowsAnEmptyBitmap)
{
    // Border 10: a control of 20 pixels or less has no room for the page,
    // and the resolution its width gives is 0 or below.
    for (const Integer Room : { 0, 15, 20 }) {
        SCOPED_TRACE(Room);
        TXPagePreview* P = NewPreview(NewParent(false, Room, 200), zoWidth, 10);
        EXPECT_LE(P->Width(), 20);
        EXPECT_TRUE(P->ShowsNothing());
        EXPECT_TRUE(P->PreviewBitmap()->Empty());
        EXPECT_GE(P->PreviewBitmap()->Width(), 0);
        EXPECT_GE(P->PreviewBitmap()->Height(), 0);
        Pump();
    }
    // One more pixel of room shows the page again.
    TXPagePreview* P = NewPreview(NewParent(false, 40, 200), zoWidth, 10);
    EXPECT_FALSE(P->ShowsNothing());
    EXPECT_EQ(P->PreviewBitmap()->Width(), 20);
}

TEST_F(PagePreview, DragScrollingMovesTheScrollBoxUnderTheGrabbingCursor)
{
    TWinControl* Box = NewParent(true, 300, 200);
    TXPagePreview* P = NewPreview(Box, zoPixels);
    // The drag cursor is the program's cursor 4 (the cursor font's fleur)
    // when the zoom can scroll.
    EXPECT_EQ(P->Cursor(), crDefault);
    P->SetDragScroll(true);
    EXPECT_EQ(P->Cursor(), crXHMove);
    EXPECT_EQ(crXHMove, 4);
    P->SetZoom(zoFit);
    EXPECT_EQ(P->Cursor(), crDefault);
    P->SetZoom(zoPixels);
    EXPECT_EQ(P->Cursor(), crXHMove);
    Pump();

    auto* Scroller = static_cast<TScrollBox*>(Box);
    ASSERT_EQ(Scroller->HorzScrollBar()->Position(), 0);
    Press({ 200, 150 }, true);
    Move({ 160, 120 });
    Press({ 150, 110 }, false);
    EXPECT_EQ(Scroller->HorzScrollBar()->Position(), 50);
    EXPECT_EQ(Scroller->VertScrollBar()->Position(), 40);
    // A new layout keeps the share of the range scrolled.
    const double Share = double(Scroller->HorzScrollBar()->Position()) / Scroller->HorzScrollBar()->Range();
    P->SetBorderWidth(4);
    EXPECT_NEAR(double(Scroller->HorzScrollBar()->Position()) / Scroller->HorzScrollBar()->Range(), Share, 0.01);
}

TEST_F(PagePreview, GalleryOfTheZoomTypes)
{
    if (!Testing::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is missing";
    TClockAt Clock(CalendarTesting::D(2024, 3, 20));
    TDesignCalendar Cal;
    // A shipped wallpaper layout with a photo, as each zoom shows it in a
    // scroll box.
    const char* Names[] = { "pixels", "custom", "width", "height", "fit" };
    for (const TXZoomType Zoom : { zoPixels, zoCustom, zoWidth, zoHeight, zoFit }) {
        TWinControl* Box = NewParent(true, 520, 400);
        auto* P = New<TXPagePreview>(Form);
        P->SetParent(Box);
        TOwnedPtr<TXStoredPage> Stored(New<TXStoredPage>(static_cast<TComponent*>(nullptr)));
        ASSERT_TRUE(Stored->LoadInto(DesignTemplateText(u"101_s"), P->Page(), false));
        ShowMarch2024(P->Page(), Cal);
        if (auto* Picture = DynamicCast<TXDBorderItem>(P->Page()->FindItem(u"Background")))
            ASSERT_TRUE(Picture->Image()->LoadFromFile(S(GalleryPhoto().string()), false));
        P->Page()->RescaleTo(960, 540, 0, 0, 0, 0);
        P->SetZoom(Zoom);
        P->Relayout();
        P->Refresh();
        Pump();
        EXPECT_FALSE(P->PreviewBitmap()->Empty());
        SavePicture(Form->Handle(), std::string("designs/preview-zoom-") + Names[Zoom] + ".png");
        Box->Free();
    }
}
