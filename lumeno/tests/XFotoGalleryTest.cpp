// The shipped wallpaper layouts filled from the demo pack through the pack
// engine's page defaults, and the control pictures at the three sizes of
// the control row, for a person to look at.
#include "lumeno/tests/LumenoTestSupport.h"
#include "calendar_pages/XDesign.Month.h"
#include "calendar_pages/XDesign.Stored.h"
#include "calendar_pages/XDesign.Templates.h"
#include "calendar_pages/tests/DesignCalendarFixture.h"
#include "platform/gdi/PngImage.h"
#include "lumeno/skins/XFoto.ControlImages.h"
#include "lumeno/packs/XFoto.Pack.DesignEngine.h"
#include "lumeno/packs/XFotoPackE.h"
#include <gtest/gtest.h>
#include <algorithm>

using namespace Testing;
using namespace LumenoTesting;

TEST(LumenoGallery, LayoutsWithTheDemoPack)
{
    const std::filesystem::path Bin = std::filesystem::path(X_DEMO_PACK).parent_path().parent_path();
    TScopedAppFolders Folders(S(Bin.string()) + u"/", S(Bin.string()) + u"/");
    DesignTesting::TClockAt Clock(EncodeDate(2024, 3, 20));
    DesignTesting::TDesignCalendar Cal;
    TOwnedPtr<TXFotoPackHeaders> Headers(New<TXFotoPackHeaders>(static_cast<TComponent*>(nullptr)));
    Headers->Folders()->Clear();
    Headers->Folders()->Add(u"<exe>Pictures/");
    Headers->ScanAll(nullptr);
    ASSERT_EQ(Headers->Count(), 1);
    TOwnedPtr<TXCustomFotoPacksEngine> Engine(New<TXCustomFotoPacksEngine>(static_cast<TComponent*>(nullptr)));
    Engine->SetHeaders(Headers.get());
    ASSERT_TRUE(Engine->LoadFoto(u"<exe>Pictures/Demo.wfp!March", fpPartDisplay)) << GetXErrorCode();
    // Six layouts of different kinds: month only, with notes, with the
    // journal, and the larger pages.
    const std::vector<std::string> Chosen = { "1_s", "2", "3_q_j", "101_s", "183", "334_s" };
    Integer Shown = 0;
    for (const TXDesignTemplate& T : DesignTemplates()) {
        if (std::find(Chosen.begin(), Chosen.end(), T.Name) == Chosen.end())
            continue;
        SCOPED_TRACE(T.Name);
        TOwnedPtr<TXStoredPage> Stored(New<TXStoredPage>(static_cast<TComponent*>(nullptr)));
        TOwnedPtr<TXPageObject> Page(New<TXPageObject>());
        ASSERT_TRUE(Stored->LoadInto(DesignTemplateText(S(T.Name)), Page.get(), false));
        ASSERT_TRUE(Page->FindItem(u"Month"));
        DesignTesting::ShowMarch2024(Page.get(), Cal);
        BuildPageDefaults(Engine->LoadedPack(), Engine->DefaultsA(), ipBestFit, TColor(0x202020));
        BuildMonthColorDefault(Engine->LoadedPack(), true, Engine->DefaultsB(), nullptr);
        Page->ApplyDefaults(Engine->DefaultsA());
        Page->ApplyDefaults(Engine->DefaultsB());
        Page->CalendarUnderlay = true;
        Page->RescaleTo(1920, 1080, 0, 0, 0, 0);
        TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
        ASSERT_TRUE(Page->RenderPage(B.get(), true));
        SaveLumenoPicture(B.get(), std::string("gallery-layout-") + T.Name + ".png");
        ++Shown;
    }
    EXPECT_EQ(Shown, 6);
}

TEST(LumenoGallery, ControlRows)
{
    TOwnedPtr<TXImagesBox> Box(New<TXImagesBox>(static_cast<TComponent*>(nullptr)));
    LoadControlImages(Box.get());
    const Integer Count = Box->Images()->Count();
    TOwnedPtr<TBitmap> Rows(MakeOwned<TBitmap>());
    Rows->SetSize(8 + Count * (48 + 6), 8 + 3 * (48 + 8));
    Rows->FillRect(Rect(0, 0, Rows->Width(), Rows->Height()), TColor(0x6A5040));
    Integer Y = 8;
    for (Integer Size : { 24, 32, 48 }) {
        for (Integer I = 0; I < Count; ++I) {
            TOwnedPtr<TGraphic> Control(Box->Images()->Items(I)->ImageData()->ToGraphic());
            const Integer X = 8 + I * (Size + 6);
            Control->Draw(Rows.get(), Rect(X, Y, X + Size, Y + Size));
        }
        Y += Size + 16;
    }
    SaveLumenoPicture(Rows.get(), "gallery-control-rows.png");

    // Each control stays in its own square: the gaps between the pictures
    // of a row and between the rows keep the background (nothing drawn
    // outside its place, no two controls touching).
    auto Background = [&](Integer X, Integer Y) {
        const Byte* P = Rows->ScanLine(Y) + size_t(X) * size_t(Rows->BytesPerPixel());
        return P[0] == 0x6A && P[1] == 0x50 && P[2] == 0x40;
    };
    Y = 8;
    for (Integer Size : { 24, 32, 48 }) {
        for (Integer I = 0; I < Count; ++I) {
            const Integer Right = 8 + I * (Size + 6) + Size;
            Integer Outside = 0;
            for (Integer Row = Y - 4; Row < Y + Size + 4; ++Row)
                for (Integer X = Right; X < Right + 6; ++X)
                    Outside += !Background(X, Row);
            for (Integer Row : { Y - 4, Y + Size + 3 })
                for (Integer X = Right - Size; X < Right; ++X)
                    Outside += !Background(X, Row);
            EXPECT_EQ(Outside, 0) << "control " << I << " at size " << Size << " draws outside its square";
        }
        Y += Size + 16;
    }
}
