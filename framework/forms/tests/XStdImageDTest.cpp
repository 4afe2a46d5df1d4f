// Colour dialog bases: the colour and the background colour through
// TColor, "no colour" among them.
#include "FormsTestSupport.h"
#include "forms/XStdImageD.h"

using namespace FormsTests;

TEST_F(TSkinnedFixture, ColorDialogsKeepAColourOrNone)
{
    TOwnedPtr<TXCustomDoubleColorDialog> Dialog(New<TXCustomDoubleColorDialog>(nullptr));
    EXPECT_EQ(Dialog->GetColor(), 0x000000);
    EXPECT_EQ(Dialog->GetBgColor(), 0x000000);
    EXPECT_EQ(Dialog->Color().Alpha, 255);
    const struct {
        TColor Set;
        TColor Read;
        Byte Alpha;
    } Cases[] = {
        { clNone, clNone, 0 },
        { 0x00336699, 0x00336699, 255 },
        { 0x00FFFFFF, 0x00FFFFFF, 255 },
        { 0, 0, 255 },
    };
    for (const auto& Case : Cases) {
        Dialog->SetColor(Case.Set);
        EXPECT_EQ(Dialog->GetColor(), Case.Read) << Case.Set;
        EXPECT_EQ(Dialog->Color().Alpha, Case.Alpha);
        EXPECT_EQ(Dialog->Color().Model, cmRGB);
        // The second colour is its own.
        Dialog->SetBgColor(0x00102030);
        Dialog->SetBgColor(Case.Set);
        EXPECT_EQ(Dialog->GetBgColor(), Case.Read) << Case.Set;
        EXPECT_EQ(Dialog->GetColor(), Case.Read);
    }
    Dialog->SetColor(clNone);
    EXPECT_EQ(Dialog->Color().FotoPixel, TXFotoPixel());
}
