/*
 * Checks that the built-in ads stream, given to LoadAdvFile as its fallback, fills a TXAdvData
 * completely. Every listed billboard must get at least one showable ad. Each ad's chosen part must
 * be a picture of the billboard's own size, linking under the expected prefix, and each picture is
 * written out as a PNG for viewing. The same bytes, written to disk as "lumeno.adv", must then be
 * refused. The filer identity is process-wide state, so it is reset before it is set here and
 * reset again at the end.
 */
#include "online/defaults/XAdv.DefaultAds.h"
#include "online/XAdv.Files.h"
#include "framework/forms/XSpark.Maps.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/win/Time.h"
#include <gtest/gtest.h>

using Testing::U8;

TEST(XAdvDefaultAds, TheBuiltInAdsFillEveryBillboard)
{
    // Pins the time that the load and the showability checks see, so the result does not depend on
    // when the test runs.
    TManualClock Clock(EncodeDateTime(2026, 12, 12, 12, 0, 0, 0));
    // Reset first, so identity or flags left behind by another test cannot change how the built-in
    // stream is judged.
    ResetVarAdvFilerIdentity();
    SetVarAdvFilerIdentity(6001, 601);
    TOwnedPtr<TMemoryStream> Defaults(NewDefaultAdsStream());
    TOwnedPtr<TXAdvData> Data(New<TXAdvData>());
    Testing::TTempFolder Folder;
    TOwnedPtr<TXProgress> Progress(New<TXProgress>(static_cast<TXProgress*>(nullptr)));
    // The temp folder is new and "lumeno.adv" is not written until the end of the test, so
    // everything loaded here comes from Defaults.
    ASSERT_TRUE(LoadAdvFile(Defaults.get(), Folder.File("lumeno.adv"), Data.get(), Progress.get(), nullptr));
    EXPECT_EQ(Progress->Position(), Progress->Max()) << "the progress is finished";
    EXPECT_EQ(U8(Data->BillboardNames()->CommaText()),
        "Desktop0,Desktop1,Desktop2,Desktop3,Desktop4,Float,InfoFloat,UpdatedFloat");
    for (Integer B = 0; B < Data->Billboards()->Count(); ++B) {
        TXBillboardItem* Billboard = Data->Billboards()->Items(B);
        SCOPED_TRACE(U8(Billboard->Name()));
        ASSERT_GE(Billboard->Ads()->Count(), 1);
        for (Integer I = 0; I < Billboard->Ads()->Count(); ++I) {
            TXAdItem* Ad = Billboard->Ads()->Items(I);
            EXPECT_TRUE(Ad->IsShowable()) << U8(Ad->Name());
            ASSERT_NE(Ad->ChosenPart(), nullptr);
            // Only custom-size stream objects carry a width and height to compare with the
            // billboard's size; any other content fails the check below.
            auto* Picture = DynamicCast<TXCustomSizeStreamObject>(Ad->ChosenPart()->Content());
            ASSERT_NE(Picture, nullptr);
            EXPECT_EQ(Picture->Width(), Billboard->AdsData()->Width());
            EXPECT_EQ(Picture->Height(), Billboard->AdsData()->Height());
            // Every link goes to our own hosts, which never resolve.
            String Link;
            // A simple map carries one hit, a map a list of areas; any other picture kind leaves
            // Link empty and so fails the prefix check.
            if (auto* Simple = DynamicCast<TXSimpleMapObject>(Picture))
                Link = Simple->Hit()->Args();
            else if (auto* Map = DynamicCast<TXMapObject>(Picture)) {
                // The first area is the background; the buttons follow.
                ASSERT_GE(Map->Areas()->Count(), 2);
                EXPECT_EQ(Map->Areas()->Items(0)->Hit(), xhtClient);
                Link = Map->Areas()->Items(1)->Args();
                // The frame draws the "off" picture of the map's suffix.
                EXPECT_EQ(Map->ImagesSuffix(), u"ad");
                EXPECT_EQ(Map->Images()->Count(), 1);
            }
            // rfind from position 0 can only match at the start of the string, so this is a prefix
            // test on the link.
            EXPECT_EQ(U8(Link).rfind("http://a.content.lumeno.invalid/ads/", 0), 0u) << U8(Link);
            // The picture, for a person to look at.
            auto* Map = DynamicCast<TXMapObject>(Picture);
            // For a map the PNG is its first image, otherwise the picture's own data stream.
            const auto Bytes =
                Testing::StreamBytes(Map ? Map->Images()->Items(0)->ImageData()->DataStream() : Picture->DataStream());
            Testing::WriteFileBytes(Testing::TestPicturePath(
                                        "default-ad-" + U8(Billboard->Name()) + "-" + std::to_string(I) + ".png"),
                Bytes);
        }
    }
    // Loading the built-in ads must leave no filer flags set behind.
    EXPECT_EQ(VarAdvFilerFlags(), 0u);

    // The built-in bytes are never taken for "lumeno.adv" itself.
    Testing::WriteFileBytes(Folder / "lumeno.adv", Testing::StreamBytes(Defaults.get()));
    TOwnedPtr<TXAdvData> AsFile(New<TXAdvData>());
    // The same bytes, now offered as the file itself rather than as the fallback, must fail to
    // load.
    EXPECT_FALSE(LoadAdvDataFromFile(Folder.File("lumeno.adv"), TXVarAdvFiler::StaticClass(), AsFile.get(), nullptr));
    // Also reached only when no ASSERT above has returned early, which is why the identity is
    // reset at the start as well.
    ResetVarAdvFilerIdentity();
}
