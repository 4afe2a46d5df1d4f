/*
 * Checks the wizard's top band and the shadowed label through their setters and read-backs.
 * BandPixel reads back the bitmap the band composes on its sub-image, and three distinct colours
 * tell whether a pixel came from the tile picture, the right-edge picture or the band colour.
 * Expected sizes scale from 96 dpi with MulDiv; the gallery test renders the band at 96 and 144
 * dpi and saves each as a PNG without asserting.
 */
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/forms/XSpark.VCL.Wiz.h"
#include "platform/gdi/Bitmap.h"
#include "framework/graphics/tests/ScopedDpi.h"

using namespace FormsTests;

namespace {

// A picture of one colour, or a vertical gradient from Top to Bottom.
TOwnedPtr<TBitmap> Plain(Integer W, Integer H, TColor Top, TColor Bottom = clNone)
{
    TOwnedPtr<TBitmap> B(New<TBitmap>());
    B->SetPixelFormat(pf32bit);
    B->SetSize(W, H);
    for (Integer Y = 0; Y < H; ++Y) {
        TColor C = Top;
        if (Bottom != clNone) {
            // Mix moves one channel linearly from Top's value at row 0 to Bottom's at row H - 1:
            // for the gallery tile's low byte, 0x20 to 0x08 over 60 rows, row 30 gives 32 + (-24 *
            // 30) / 59 = 32 - 12 = 20.
            auto Mix = [&](Integer Shift) {
                const Integer A = (Top >> Shift) & 0xFF, Z = (Bottom >> Shift) & 0xFF;
                // The divisor is at least 1, so a one-row picture takes Top instead of dividing by
                // zero.
                return TColor((A + (Z - A) * Y / std::max(1, H - 1)) << Shift);
            };
            C = Mix(0) | Mix(8) | Mix(16);
        }
        B->Canvas()->Brush()->SetColor(C);
        B->Canvas()->FillRect(Rect(0, Y, W, Y + 1));
    }
    return B;
}

// The colour of the band's background at (X, Y), 0x00BBGGRR.
TColor BandPixel(TXWizTopPanel* Band, Integer X, Integer Y)
{
    // Without a bitmap background the cast gives null and clNone comes back, as it does for a
    // point past the bitmap's right or bottom edge.
    auto* Bmp = DynamicCast<TBitmap>(Band->SubImage()->Picture()->Graphic());
    if (!Bmp || X >= Bmp->Width() || Y >= Bmp->Height())
        return clNone;
    const Byte* P = Bmp->ScanLine(Y) + X * 4;
    // The row holds blue, green, red in memory; they are swapped so red lands in TColor's low byte
    // and results compare directly with colour constants.
    return TColor(P[2] | P[1] << 8 | P[0] << 16);
}

class WizardBand : public TSkinnedFixture { };

}

TEST_F(WizardBand, TheRightEdgePictureStaysRightAndTheTileFillsTheRest)
{
    struct TCase {
        const char* Name;
        Integer Dpi;
        bool Tile, Edge;
        Integer Width;
    };
    const TCase Cases[] = {
        { "both at 96 dpi", 96, true, true, 300 },
        { "both at 144 dpi, wider", 144, true, true, 500 },
        { "only the tile", 96, true, false, 300 },
        { "only the right edge", 96, false, true, 300 },
    };
    TOwnedPtr<TBitmap> Tile = Plain(10, 60, 0x0000C0);
    TOwnedPtr<TBitmap> Edge = Plain(40, 60, 0xC00000);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TScopedDpi Dpi(C.Dpi);
        // A fresh band per case, freed at the loop's end, so no pictures or progress state carry
        // over to the next case.
        auto* Band = New<TXWizTopPanel>(Form);
        Band->SetParent(Form);
        Band->SetColor(0x00FF00);
        Band->SetBandPictures(C.Tile ? Tile.get() : nullptr, C.Edge ? Edge.get() : nullptr);
        Form->SetClientSize(C.Width, 200); // the band is as wide as its form
        ASSERT_EQ(Band->Width(), C.Width);
        // At 144 dpi the 40-pixel edge picture is MulDiv(40, 144, 96) = 60 wide, so in the
        // 500-wide case pixel 442 must be edge and pixel 438 tile.
        const Integer EdgeWidth = C.Edge ? MulDiv(40, C.Dpi, 96) : 0;
        EXPECT_EQ(BandPixel(Band, C.Width - 1, 30), C.Edge ? TColor(0xC00000) : TColor(0x0000C0));
        if (C.Edge)
            EXPECT_EQ(BandPixel(Band, C.Width - EdgeWidth + 2, 30), TColor(0xC00000));
        EXPECT_EQ(BandPixel(Band, C.Width - EdgeWidth - 2, 30), C.Tile ? TColor(0x0000C0) : TColor(0x00FF00));
        EXPECT_EQ(BandPixel(Band, 0, 30), C.Tile ? TColor(0x0000C0) : TColor(0x00FF00));
        // The progress bar reaches to a margin before the band's right edge
        // (over the right-edge picture, as designed); while it shows, the
        // band is its tile alone, so the picture is not cut by it.
        EXPECT_EQ(Band->SubProgress()->Left() + Band->SubProgress()->Width(), C.Width - MulDiv(8, C.Dpi, 96));
        Band->SetShowProgress(true);
        // Progress hides the edge picture only when a tile can take its place; in the "only the
        // right edge" case the edge picture stays.
        EXPECT_EQ(BandPixel(Band, C.Width - 1, 30), C.Tile ? TColor(0x0000C0) : TColor(0xC00000));
        Band->SetShowProgress(false);
        EXPECT_EQ(BandPixel(Band, C.Width - 1, 30), C.Edge ? TColor(0xC00000) : TColor(0x0000C0));
        Band->Free();
    }
}

TEST_F(WizardBand, WithoutPicturesNoBackgroundIsMade)
{
    auto* Band = New<TXWizTopPanel>(Form);
    Band->SetParent(Form);
    EXPECT_EQ(Band->SubImage()->Picture()->Graphic(), nullptr);
    EXPECT_EQ(Band->Height(), 60);
    EXPECT_EQ(Band->Align(), alTop);
    EXPECT_FALSE(Band->ShowProgress());
    Band->SetPageCaption(u"Choose the card");
    EXPECT_EQ(Band->SubLabel()->Caption(), u"Choose the card");
    Band->SetShowProgress(true);
    // Progress above 1000 is expected to read back as 1000.
    Band->SetProgress(1500);
    EXPECT_EQ(Band->Progress(), 1000);
}

TEST_F(WizardBand, AShadowedLabelGrowsByItsShadow)
{
    auto* Plainly = New<TXEffectLabel>(Form);
    auto* Shadowed = New<TXEffectLabel>(Form);
    for (TXEffectLabel* L : { Plainly, Shadowed }) {
        L->SetParent(Form);
        L->SetCaption(u"Scanning...");
    }
    Shadowed->SetShadowDistance(3);
    EXPECT_EQ(Shadowed->Width(), Plainly->Width() + 3);
    EXPECT_EQ(Shadowed->Height(), Plainly->Height() + 3);
    Shadowed->SetShadowDistance(0);
    EXPECT_EQ(Shadowed->Width(), Plainly->Width());
}

TEST_F(WizardBand, Gallery)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        auto* Host = New<TForm>(nullptr);
        Host->SetBounds(20, 20, MulDiv(624, Dpi, 96), 10);
        Host->SetClientSize(MulDiv(624, Dpi, 96), MulDiv(60, Dpi, 96));
        Host->HandleNeeded();
        auto* Band = New<TXWizTopPanel>(Host);
        Band->ScaleBy(Dpi, 96);
        Band->SetParent(Host);
        TOwnedPtr<TBitmap> Tile = Plain(12, 60, 0xB06020, 0x602808);
        TOwnedPtr<TBitmap> Edge = Plain(120, 60, 0xE09040, 0x803010);
        Edge->Canvas()->Brush()->SetColor(0x40C0F0);
        Edge->Canvas()->FillRect(Rect(76, 14, 108, 46));
        Band->SetBandPictures(Tile.get(), Edge.get());
        Band->SetPageCaption(u"Scanning...");
        Band->SetShowProgress(true);
        Band->SetProgress(400);
        Host->Show();
        Pump();
        SavePicture(Host->Handle(), "wizard-band-" + std::to_string(Dpi) + ".png");
        // The host is freed and messages pumped before the screen goes back to 96 dpi for the next
        // pass and later tests.
        Host->Free();
        Pump();
        ::Screen->SetPixelsPerInch(96);
    }
}
