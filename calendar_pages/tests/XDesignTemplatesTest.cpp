// The shipped templates' pictures: drawn from their pages to fit the
// thumbnail box, a page in lengths at the small resolution, a page in
// pixels resampled from its own size; nothing drawn twice, nothing left of
// a page that does not read.
#include "calendar_pages/tests/DesignTestSupport.h"
#include "calendar_pages/XDesign.Stored.h"
#include "calendar_pages/XDesign.Templates.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Types.h"
#include "platform/gdi/PngImage.h"
#include "framework/graphics/XMedia.Images.h"
#include <gtest/gtest.h>
#include <cstring>

using namespace DesignTesting;

namespace {

TOwnedPtr<TXTemplatesBox> Templates(const char* Name)
{
    TOwnedPtr<TXTemplatesBox> Box(New<TXTemplatesBox>(static_cast<TComponent*>(nullptr)));
    LoadDesignTemplates(Box.get(), [Name](const char* Each) { return std::strcmp(Each, Name) == 0; });
    return Box;
}

// The size of the page Name at the thumbnails' resolution (its own for a
// page in pixels).
TXSize PageSize(const char* Name)
{
    TOwnedPtr<TXPageObject> Page(New<TXPageObject>());
    TOwnedPtr<TXStoredPage> Stored(New<TXStoredPage>(static_cast<TComponent*>(nullptr)));
    EXPECT_TRUE(Stored->LoadInto(DesignTemplateText(S(Name)), Page.get(), false));
    const Word Dpi = Page->Units() == muPixels ? 0 : TemplateThumbnailDPI;
    return { HiMetricToPixels(Dpi, Page->Width()), HiMetricToPixels(Dpi, Page->Height()) };
}

}

TEST(DesignTemplates, PicturesFitTheirBox)
{
    // A4 across at 12 dpi is 140 x 99; a wallpaper layout is 1024 x 768.
    ASSERT_EQ(PageSize("1 month - landscape"), (TXSize { 140, 99 }));
    ASSERT_EQ(PageSize("1"), (TXSize { 1024, 768 }));
    struct {
        const char* Name;
        Integer MaxWidth, MaxHeight;
        TXSize Picture;
    } const Rows[] = {
        // Down-scaled to the box, proportions kept.
        { "1 month - landscape", 80, 100, { 80, 57 } },
        { "1", 124, 93, { 124, 93 } },
        { "1", 62, 93, { 62, 46 } }, // 46.5, halves to even
        // Never enlarged.
        { "1 month - landscape", 1000, 1000, { 140, 99 } },
        // No box, no picture.
        { "1", 0, 93, { 0, 0 } },
    };
    for (const auto& R : Rows) {
        SCOPED_TRACE(std::string(R.Name) + " " + std::to_string(R.MaxWidth) + "x" + std::to_string(R.MaxHeight));
        auto Box = Templates(R.Name);
        ASSERT_EQ(Box->Items()->Count(), 1);
        TXTemplateItem* Item = Box->Items()->Items(0);
        DrawTemplateThumbnail(Item, R.MaxWidth, R.MaxHeight);
        EXPECT_EQ(Item->ImageData()->ImageSize(), R.Picture);
        EXPECT_EQ(Item->ImageData()->IsEmpty(), R.Picture.Width == 0);
        EXPECT_EQ(GetXErrorCode(), 0);
    }
}

TEST(DesignTemplates, APictureIsDrawnOnceAndABadPageLeavesNone)
{
    auto Box = Templates("1");
    TXTemplateItem* Bad = Box->Items()->Add();
    const std::string Broken = "object TXStoredPage\n  Page.Width = \n";
    TStream* Data = Bad->TemplateData()->DataStream();
    Data->WriteBuffer(Broken.data(), Int64(Broken.size()));
    Data->SetPosition(0);
    DrawTemplateThumbnails(Box.get(), 124, 93);
    TXTemplateItem* Layout = Box->Items()->Items(0);
    EXPECT_EQ(Layout->ImageData()->ImageSize(), (TXSize { 124, 93 }));
    EXPECT_TRUE(Bad->ImageData()->IsEmpty());
    EXPECT_EQ(GetXErrorCode(), 0);
    // A picture there stays: the next showing draws nothing again.
    const Int64 Bytes = Layout->ImageData()->DataStream()->Size();
    DrawTemplateThumbnails(Box.get(), 62, 47);
    EXPECT_EQ(Layout->ImageData()->ImageSize(), (TXSize { 124, 93 }));
    EXPECT_EQ(Layout->ImageData()->DataStream()->Size(), Bytes);
}
