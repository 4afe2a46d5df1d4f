/*
 * Tests of the design's text items: an auto-sized text measured and fitted on layout, a fixed box
 * that stretches its text when rendered, flat, shadowed and embossed styles on a grey page, and a
 * month text that follows the page's default date. Each test builds its own page with NewPage and
 * AddItem and reads the rendered pixels through At.
 */
#include "calendar_pages/tests/DesignTestSupport.h"
#include "calendar_pages/XDesign.Text.h"
#include <gtest/gtest.h>

using namespace DesignTesting;

namespace {

// The box of every pixel other than the page's white.
TRect InkBox(TBitmap* B)
{
    // The box starts inside out (left at the width, right at -1), so the first inked pixel sets
    // all four sides; Right and Bottom are the last inked column and row, not one past them.
    TRect R = Rect(B->Width(), B->Height(), -1, -1);
    for (Integer Y = 0; Y < B->Height(); ++Y)
        for (Integer X = 0; X < B->Width(); ++X)
            if (At(B, X, Y) != 0xFFFFFF)
                R = Rect(std::min(R.Left, X), std::min(R.Top, Y), std::max(R.Right, X), std::max(R.Bottom, Y));
    return R;
}

TXDTextItem* AddText(TXPageObject* Page, const String& Text)
{
    return AddItem<TXDTextItem>(Page, [&](TXDTextItem* I) {
        I->Font()->SetHeight(-20);
        I->SetStrProp(100, Text);
        I->SetAutoSize(true);
    });
}

TEST(DesignText, MeasuresFitsAndStretches)
{
    // The page is 400 x 100; with auto-size on, one layout pass gives the item exactly the
    // measured width and height.
    auto Page = NewPage(400, 100);
    TXDTextItem* T = AddText(Page.get(), u"Calendar");
    Page->LayoutPage(0, 0);
    const TSize S = T->MeasureText();
    EXPECT_GT(S.cx, 40);
    EXPECT_EQ(T->Width(), S.cx);
    EXPECT_EQ(T->Height(), S.cy);
    // A text fitted to its own size keeps float property 100 at 1.0.
    EXPECT_DOUBLE_EQ(T->GetFloatProp(100), 1.0);

    // A new text is fitted on the next layout pass.
    T->SetStrProp(100, u"Calendar Calendar");
    // The flag makes the next LayoutPage lay the page out again; the new text has 17 characters
    // against 8, so it must come out more than one and a half times the first width.
    Page->LayoutNeeded = true;
    Page->LayoutPage(0, 0);
    EXPECT_GT(T->Width(), S.cx * 3 / 2);

    // An empty text measures 0 x 0 and leaves the size alone.
    T->SetStrProp(100, u"");
    EXPECT_EQ(T->MeasureText(), TSize {});
    const Integer Before = T->Width();
    // An empty text keeps the width it had rather than shrinking to 0.
    T->FitToText(1);
    EXPECT_EQ(T->Width(), Before);

    // A line break is still one line.
    T->SetStrProp(100, u"Ab\r\nCd");
    const TSize Broken = T->MeasureText();
    T->SetStrProp(100, u"AbCd");
    // The text with CR LF must measure as high as the same four letters without it.
    EXPECT_EQ(Broken.cy, T->MeasureText().cy);

    // Not auto-sized, the text is stretched to its box: a box twice as
    // wide draws it twice as wide and as high as before; twice as large
    // on both sides, twice as large.
    T->SetStrProp(100, u"Calendar");
    // With auto-size off, the box is set by hand to the measured size, so this first render is the
    // baseline Small.
    T->SetAutoSize(false);
    T->SetIntProp(dipWidth, S.cx);
    T->SetIntProp(dipHeight, S.cy);
    TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
    Page->RenderPage(B.get(), true);
    const TRect Small = InkBox(B.get());
    T->SetIntProp(dipWidth, S.cx * 2);
    Page->RenderPage(B.get(), true);
    SaveDesignPicture(B.get(), "text-twice-as-wide.png");
    const TRect Wide = InkBox(B.get());
    // Only the width doubled: the ink is twice as wide within 6 pixels, and as high as before
    // within 2.
    EXPECT_NEAR(double(Wide.Width()), 2.0 * Small.Width(), 6.0);
    EXPECT_NEAR(double(Wide.Height()), double(Small.Height()), 2.0);
    T->SetIntProp(dipHeight, S.cy * 2);
    Page->RenderPage(B.get(), true);
    SaveDesignPicture(B.get(), "text-twice.png");
    const TRect Large = InkBox(B.get());
    EXPECT_NEAR(double(Large.Width()), 2.0 * Small.Width(), 6.0);
    EXPECT_NEAR(double(Large.Height()), 2.0 * Small.Height(), 4.0);
}

TEST(DesignText, ShadowsAndEmbossing)
{
    auto Page = NewPage(300, 120);
    // A mid-grey page lets the emboss show both lighter and darker pixels against it.
    Page->GetBgItem()->SetColorProp(100, 0x808080);
    const TXDTextStyle Styles[] = { tsFlat, tsFlat, tsBlendRaised, tsBlendLowered };
    TXDTextItem* Items[4];
    for (Integer K = 0; K < 4; ++K)
        Items[K] = AddItem<TXDTextItem>(Page.get(), [&](TXDTextItem* I) {
            I->Font()->SetHeight(-24);
            I->Font()->SetStyle(StyleBit(fsBold));
            I->SetStrProp(100, u"Mar 2019");
            I->SetAutoSize(true);
            I->SetTextStyle(Styles[K]);
            I->SetColorProp(100, 0xFFFFFF);
            I->SetByteProp(100, 100);
            I->SetColorProp(50, 0);
            // Only item 1 gets offsets of 2 in properties 50 and 51 with black in colour 50; K % 2
            // picks the column (left 10 or 150), K / 2 the row (top 10 or 65).
            I->SetIntProp(50, K == 1 ? 2 : 0);
            I->SetIntProp(51, K == 1 ? 2 : 0);
            I->SetIntProp(dipLeft, 10 + (K % 2) * 140);
            I->SetIntProp(dipTop, 10 + (K / 2) * 55);
        });
    TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
    Page->RenderPage(B.get(), true);
    SaveDesignPicture(B.get(), "text-styles.png");
    // Pixels of exactly colour C inside item K's bounds; a near colour does not count.
    auto Count = [&](Integer K, TColor C) {
        Integer N = 0;
        const TRect R = Items[K]->GetBoundsRect();
        for (Integer Y = R.Top; Y < R.Bottom; ++Y)
            for (Integer X = R.Left; X < R.Right; ++X)
                N += At(B.get(), X, Y) == C;
        return N;
    };
    EXPECT_EQ(Count(0, 0), 0); // no offsets, no shadow
    EXPECT_GT(Count(0, 0xFFFFFF), 20);
    EXPECT_GT(Count(1, 0), 20);
    // Embossed text lifts and sinks the grey page.
    for (Integer K : { 2, 3 }) {
        Integer Lighter = 0, Darker = 0;
        const TRect R = Items[K]->GetBoundsRect();
        for (Integer Y = R.Top; Y < R.Bottom; ++Y)
            for (Integer X = R.Left; X < R.Right; ++X) {
                // The page's low byte is 0x80; 0x90 and 0x70 leave a band of 0x10 either side, so
                // only pixels the emboss clearly moved are counted.
                const Integer G = At(B.get(), X, Y) & 0xFF;
                Lighter += G > 0x90;
                Darker += G < 0x70;
            }
        EXPECT_GT(Lighter, 20);
        EXPECT_GT(Darker, 20);
    }
}

TEST(DesignText, MonthTextFollowsTheDateDefault)
{
    auto Page = NewPage(400, 100);
    auto* M = AddItem<TXDMonthTextItem>(Page.get(), [](TXDMonthTextItem* I) { I->SetAutoSize(true); });
    // 15 March 2019 gives index 2 of the zero-based month names.
    Page->DefaultList()->SetDate(15, 3, 2019);
    Page->LayoutPage(0, 0);
    const TXFormatSettings& F = M->FormatSettings;
    EXPECT_EQ(M->Text(), F.LongMonthNames[2] + u" 2019");
    EXPECT_FALSE(F.LongMonthNames[2].empty());
    // By the expected texts, 101 moves one month on from March to April, and 110 moves ten months,
    // past the year's end into January 2020.
    M->SetIntProp(150, 101);
    Page->DefaultList()->Changed = true;
    Page->LayoutPage(0, 0);
    EXPECT_EQ(M->Text(), F.LongMonthNames[3] + u" 2019");
    M->SetIntProp(150, 110);
    Page->DefaultList()->Changed = true;
    Page->LayoutPage(0, 0);
    EXPECT_EQ(M->Text(), F.LongMonthNames[0] + u" 2020");
}

}
