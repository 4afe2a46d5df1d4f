// Gallery: the floating ad window with each built-in default ad, at 96 and
// 144 dpi, each ad placed at its billboard's size.
#include "online/tests/AdvTestSupport.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "online/defaults/XAdv.DefaultAds.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/win/WindowTree.h"

using namespace AdvTest;

namespace {

// Loads the built-in default ads from their stream under filer identity 6001/601, restoring the
// identity right after, then shows every ad of every billboard in a fresh floating window, first
// at 96 and then at 144 dpi. Border width and content size scale by dpi/96: at 144 dpi the 2-pixel
// border becomes MulDiv(2, 144, 96) = 3, and a 200-wide billboard gets 300-wide content. The form
// must then be 300 + 2 * 3 = 306 wide, and its top-left pixel must be the border colour. Each shot
// is saved as a picture, and the ad is stopped and the window freed, with a pump, before the next.
// Both passes show the same ads, so Shown >= 28 means each pass shows at least 14.
class AdvGallery : public ControlTests::TFormFixture { };

// "Calendar designs 0" -> "calendar-designs-0".
std::string FileWord(const String& Name)
{
    std::string Out;
    // Each byte is mapped on its own: letters and digits stay, lowered, and any other byte becomes
    // '-', so the name gives a plain file word.
    for (char C : Testing::U8(Name))
        Out += std::isalnum(static_cast<unsigned char>(C)) ? char(std::tolower(static_cast<unsigned char>(C))) : '-';
    return Out;
}

} // namespace

TEST_F(AdvGallery, TheFloatWithEachDefaultAd)
{
    TOwnedPtr<TMemoryStream> Defaults(NewDefaultAdsStream());
    TOwnedPtr<TXAdv> Adv(New<TXAdv>(static_cast<TComponent*>(nullptr)));
    SetVarAdvFilerIdentity(6001, 601);
    ASSERT_TRUE(LoadAdvFile(Defaults.get(), u"/nonexistent/lumeno.adv", Adv->AdvData(), nullptr, nullptr));
    ResetVarAdvFilerIdentity();
    TXBillboardCollection* Boards = Adv->AdvData()->Billboards();
    Integer Shown = 0;
    for (const Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        for (Integer B = 0; B < Boards->Count(); ++B) {
            TXBillboardItem* Board = Boards->Items(B);
            for (Integer I = 0; I < Board->Ads()->Count(); ++I) {
                TXAdItem* Ad = Board->Ads()->Items(I);
                SCOPED_TRACE(Testing::U8(Board->Name()) + "/" + Testing::U8(Ad->Name()));
                TOwnedPtr<TXAdvFloat> Float(New<TXAdvFloat>(static_cast<TComponent*>(nullptr)));
                Float->SetBorderWidth(MulDiv(2, Dpi, 96));
                Float->SetBorderColor(0x00503010);
                Float->ContentPlacement()->SetPosition(cpStretch);
                Float->ContentPlacement()->SetWidth(MulDiv(Board->AdsData()->Width(), Dpi, 96));
                Float->ContentPlacement()->SetHeight(MulDiv(Board->AdsData()->Height(), Dpi, 96));
                Float->AdvContent()->ShowAd(Ad);
                Pump();
                TXContentForm* Form = Float->GetContentForm();
                ASSERT_NE(Float->ContentControl(), nullptr);
                EXPECT_EQ(Form->Width(), MulDiv(Board->AdsData()->Width(), Dpi, 96) + 2 * MulDiv(2, Dpi, 96));
                TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
                ASSERT_TRUE(GetWindowBitmap(Form->Handle(), Shot.get()));
                EXPECT_EQ(Shot->Pixel(0, 0), TColor(0x00503010)); // the ring
                SavePicture(Form->Handle(),
                    "adv-float-" + FileWord(Board->Name()) + "-" + FileWord(Ad->Name()) + "-" + std::to_string(Dpi) +
                        ".png");
                Float->AdvContent()->Stop();
                Float.reset();
                Pump();
                ++Shown;
            }
        }
    }
    EXPECT_GE(Shown, 2 * 14);
}
