// Items partly or mostly off their page: what shows is what the same item
// shows on a page that holds all of it, and an item far larger than its page
// costs about what the page does.
#include "calendar_pages/tests/DesignCalendarFixture.h"
#include "calendar_pages/XDesign.Schedule.h"
#include "calendar_pages/XDesign.Text.h"
#include <functional>
#include <gtest/gtest.h>

using namespace DesignTesting;
using CalendarTesting::D;

namespace {

// Every item kind that draws something depending on its whole box: a
// stretched photo, embossing, mitred border strips, text laid out in the
// box, a calendar grid.
TEST(DesignPaint, AnItemPartlyOffThePageShowsWhatAWholePageShows)
{
    TClockAt Clock(D(2024, 3, 20));
    TDesignCalendar Cal;
    const String Photo = S(GalleryPhoto().string());
    using TAdd = std::function<void(TXPageObject * Page, Integer X, Integer Y)>;
    auto Place = [](TXDesignItem* I, Integer X, Integer Y, Integer W, Integer H) {
        I->SetIntProp(dipLeft, X);
        I->SetIntProp(dipTop, Y);
        I->SetIntProp(dipWidth, W);
        I->SetIntProp(dipHeight, H);
    };
    struct TCase {
        const char* Name;
        Integer W, H; // the item's box on the page
        TAdd Add;
    };
    const TCase Cases[] = {
        { "photo", 300, 200,
            [&](TXPageObject* Page, Integer X, Integer Y) {
                Page->ResampleKernel = 1;
                AddItem<TXDBorderItem>(Page, [&](TXDBorderItem* I) {
                    Place(I, X, Y, 288, 188);
                    ASSERT_TRUE(I->Image()->LoadFromFile(Photo, false));
                    I->SetImagePosition(ipStretch);
                    I->SetBorderStyle(bsBlendRaised);
                    I->SetColorProp(101, 0x3070C0);
                    I->SetIntProp(100, 6);
                    I->SetIntProp(50, 5);
                    I->SetIntProp(51, 5);
                });
            } },
        { "embossed", 300, 200,
            [&](TXPageObject* Page, Integer X, Integer Y) {
                AddItem<TXDImageItem>(Page, [&](TXDImageItem* I) {
                    Place(I, X, Y, 300, 200);
                    ASSERT_TRUE(I->Image()->LoadFromFile(Photo, false));
                    I->SetImageStyle(isBlendLowered);
                });
            } },
        { "text", 320, 120,
            [&](TXPageObject* Page, Integer X, Integer Y) {
                for (TXDTextStyle Style : { tsFlat, tsBlendRaised })
                    AddItem<TXDTextItem>(Page, [&](TXDTextItem* I) {
                        I->Font()->SetHeight(-44);
                        I->SetStrProp(100, u"Spring day");
                        I->SetAutoSize(true);
                        I->SetIntProp(dipLeft, X);
                        I->SetIntProp(dipTop, Style == tsFlat ? Y : Y + 60);
                        I->SetTextStyle(Style);
                        I->SetByteProp(100, 150); // a relief strong enough to see
                        I->SetColorProp(100, 0x3050A0);
                        I->SetColorProp(50, 0xA0A0A0);
                        I->SetIntProp(50, 3);
                        I->SetIntProp(51, 3);
                    });
            } },
        { "stretched-text", 300, 90,
            [&](TXPageObject* Page, Integer X, Integer Y) {
                AddItem<TXDTextItem>(Page, [&](TXDTextItem* I) {
                    Place(I, X, Y, 300, 90);
                    I->Font()->SetHeight(-30);
                    I->SetStrProp(100, u"Spring day");
                    I->SetColorProp(100, 0x3050A0);
                });
            } },
        { "shapes", 300, 160,
            [&](TXPageObject* Page, Integer X, Integer Y) {
                const TXDShapeType Types[] = { stEllipse, stRoundRect };
                for (Integer K = 0; K < 2; ++K)
                    AddItem<TXDShapeItem>(Page, [&](TXDShapeItem* I) {
                        Place(I, X + 150 * K, Y, 140, 160);
                        I->SetShapeType(Types[K]);
                        I->SetColorProp(100, 0x40E0FF);
                        I->SetColorProp(101, 0x2020A0);
                        I->SetIntProp(100, 3);
                        I->SetIntProp(50, 6);
                        I->SetIntProp(51, 6);
                    });
            } },
        { "month", 310, 280,
            [&](TXPageObject* Page, Integer X, Integer Y) {
                AddItem<TXDMonthItem>(Page, [&](TXDMonthItem* I) {
                    Place(I, X, Y, 310, 280);
                    I->SetMonthType(mtBox);
                    I->CalendarColors()->SetColorByIndex(cciBg, 0xF8F0E8);
                    I->CalendarColors()->SetColorByIndex(cciToday, 0x0000D0);
                });
            } },
        { "schedule", 260, 400,
            [&](TXPageObject* Page, Integer X, Integer Y) {
                AddItem<TXDVScheduleItem>(Page, [&](TXDVScheduleItem* I) {
                    Place(I, X, Y, 260, 400);
                    I->CalendarColors()->SetColorByIndex(cciBg, 0xF0E0D0);
                    I->CalendarColors()->SetColorByIndex(cciDay, 0x202020);
                });
            } },
        { "rich-text", 220, 150,
            [&](TXPageObject* Page, Integer X, Integer Y) {
                AddItem<TXDRichTextItem>(Page, [&](TXDRichTextItem* I) {
                    Place(I, X, Y, 220, 150);
                    I->SetColorProp(100, 0xE0FFFF);
                    I->SetStrProp(150, u"{\\rtf1 One {\\b bold} line\\par and a second one that wraps in the box.}");
                });
            } },
    };
    // Windows of the whole page: the item cut at its top left, at its
    // bottom right, and on all four sides.
    struct TWindow {
        const char* Name;
        Integer Left, Top, Right, Bottom; // of the item's box, in 12ths
    };
    const TWindow Windows[] = {
        { "top-left", 5, 4, 16, 16 },
        { "bottom-right", -4, -4, 7, 6 },
        { "inside", 3, 2, 9, 8 },
    };
    const Integer M = 40; // the margin round the item on the whole page
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Whole = NewPage(C.W + 2 * M, C.H + 2 * M);
        ShowMarch2024(Whole.get(), Cal);
        Whole->GetBgItem()->SetColorProp(100, 0x807060);
        C.Add(Whole.get(), M, M);
        auto All = Render(Whole.get());
        SaveDesignPicture(All.get(), std::string("clip-") + C.Name + "-whole.png");
        for (const TWindow& W : Windows) {
            SCOPED_TRACE(W.Name);
            const TRect Win = Rect(std::max(M + C.W * W.Left / 12, 0), std::max(M + C.H * W.Top / 12, 0),
                std::min(M + C.W * W.Right / 12, All->Width()), std::min(M + C.H * W.Bottom / 12, All->Height()));
            auto Cut = NewPage(Win.Width(), Win.Height());
            ShowMarch2024(Cut.get(), Cal);
            Cut->GetBgItem()->SetColorProp(100, 0x807060);
            C.Add(Cut.get(), M - Win.Left, M - Win.Top);
            auto Part = Render(Cut.get());
            SaveDesignPicture(Part.get(), std::string("clip-") + C.Name + "-" + W.Name + ".png");
            ASSERT_EQ(Part->Width(), Win.Width());
            ASSERT_EQ(Part->Height(), Win.Height());
            Integer Differing = 0;
            for (Integer Y = 0; Y < Part->Height(); ++Y)
                for (Integer X = 0; X < Part->Width(); ++X)
                    Differing += At(Part.get(), X, Y) != At(All.get(), X + Win.Left, Y + Win.Top);
            EXPECT_EQ(Differing, 0);
        }
    }
}

// A page costs what its size allows, whatever its items claim: each item
// takes a layer of its part on the page only, and makes its stretched
// photo, relief and border strips only there. Three 10,000-pixel items on
// a 320 x 200 page took 1.17 GB when every layer was its item's size.
TEST(DesignPaint, ItemsFarLargerThanThePageCostWhatThePageAllows)
{
    const String Photo = S(GalleryPhoto().string());
    struct TCase {
        const char* Name;
        Integer Side; // of each of three square items
        bool Beyond; // the items lie past the page's bottom right
        const char* Result;
    };
    // The photo and its border end at (300, 190), a mitred corner on the
    // page; the relief of the same photo has its sun's right edge at
    // (160, 100); the red box and its border end at (126, 86). Samples at
    // (250, 150), (160, 100) and (50, 30).
    const TCase Cases[] = {
        { "1,500-pixel items over the page", 1500, false, "320x200 photo relief 0000FF" },
        { "10,000-pixel items over the page", 10000, false, "320x200 photo relief 0000FF" },
        { "2,000,000,000-pixel items over the page", 2'000'000'000, false, "320x200 photo relief 0000FF" },
        { "10,000-pixel items beyond the page", 10000, true, "320x200 FFFFFF FFFFFF FFFFFF" },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Testing::TBoundedRun Run = Testing::RunBounded(
            [&] {
                auto Page = NewPage(320, 200);
                Page->ResampleKernel = 1;
                // At (X, Y) less the share Num / Den of its side.
                auto Place = [&](TXDesignItem* I, Integer X, Integer Y, Int64 XNum, Int64 YNum, Int64 Den) {
                    I->SetIntProp(dipLeft, C.Beyond ? 400 : SaturateToInteger(X - C.Side * XNum / Den));
                    I->SetIntProp(dipTop, C.Beyond ? 300 : SaturateToInteger(Y - C.Side * YNum / Den));
                    I->SetIntProp(dipWidth, C.Side);
                    I->SetIntProp(dipHeight, C.Side);
                };
                AddItem<TXDBorderItem>(Page.get(), [&](TXDBorderItem* I) {
                    Place(I, 276, 166, 1, 1, 1);
                    I->Image()->LoadFromFile(Photo, false);
                    I->SetImagePosition(ipStretch);
                    I->SetBorderStyle(bsBlendRaised);
                    I->SetColorProp(101, 0x3070C0);
                    I->SetIntProp(100, 12);
                });
                // The sun: centre (1250, 250) and radius 80 of 1600 x 1000.
                AddItem<TXDImageItem>(Page.get(), [&](TXDImageItem* I) {
                    Place(I, 160, 100, 1330, 400, 1600);
                    I->Image()->LoadFromFile(Photo, false);
                    I->SetImageStyle(isBlendRaised);
                });
                AddItem<TXDBorderItem>(Page.get(), [&](TXDBorderItem* I) {
                    Place(I, 110, 70, 1, 1, 1);
                    I->SetColorProp(100, 0x0000FF);
                    I->SetColorProp(101, 0x00C000);
                    I->SetBorderStyle(bsBlendLowered);
                    I->SetIntProp(100, 8);
                });
                TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
                if (!Page->RenderPage(B.get(), true) || !Page->RenderPage(B.get(), false))
                    return std::string("failed");
                SaveDesignPicture(B.get(),
                    "huge-items-" + std::to_string(C.Side) + (C.Beyond ? "-beyond" : "") + ".png");
                // The photo and the relief are told apart from the page.
                auto Sample = [&](Integer X, Integer Y, const char* Shown) {
                    char Hex[8];
                    std::snprintf(Hex, sizeof Hex, "%06X", unsigned(At(B.get(), X, Y)));
                    return At(B.get(), X, Y) == 0xFFFFFF || !*Shown ? std::string(Hex) : std::string(Shown);
                };
                return std::to_string(B->Width()) + "x" + std::to_string(B->Height()) + " " +
                    Sample(250, 150, "photo") + " " + Sample(160, 100, "relief") + " " + Sample(50, 30, "");
            },
            2048);
        Testing::PrintBoundedRun(C.Name, 3, Run);
        ASSERT_TRUE(Run.Exited);
        EXPECT_EQ(Run.Result, C.Result);
        // Two of the items decode the 1600 x 1000 photo: some 14 MB with
        // the page, up to 23 MB where the system gives the decodes huge
        // pages (each rounded up to 2 MB pages, touched whole). The
        // sanitizers keep freed blocks in quarantine and pad each one.
        // Either allowance is far below one item-sized layer.
        EXPECT_LT(Run.PeakKiB, (Testing::SanitizedBuild ? 64 : 32) * 1024);
    }
}

}
