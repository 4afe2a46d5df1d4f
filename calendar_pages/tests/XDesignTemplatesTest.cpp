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
#include "platform/win/Time.h"
#include "platform/win/WinApi.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

using namespace DesignTesting;

namespace {

TOwnedPtr<TXTemplatesBox> Templates(const char* Name)
{
    TOwnedPtr<TXTemplatesBox> Box(New<TXTemplatesBox>(static_cast<TComponent*>(nullptr)));
    LoadDesignTemplates(Box.get(), [Name](const char* Each) { return std::strcmp(Each, Name) == 0; });
    return Box;
}

// A clock that moves on 25 ms at each reading: a part of 40 ms takes two
// pictures. (It moves without waking the message queues, which read it
// under their locks.)
class TSlowDrawing : public TManualClock {
public:
    UInt64 TickCount() override { return TManualClock::TickCount() + 25 * FReads++; }

private:
    std::atomic<UInt64> FReads { 0 };
};

void Pump()
{
    MSG Msg;
    while (PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&Msg);
}

// Every picture of Box drawn, as a dialog's drawer draws them.
void DrawAll(TXTemplatesBox* Box, Integer MaxWidth, Integer MaxHeight)
{
    TXTemplateThumbnailsInParts Drawer;
    Drawer.Start(Box, MaxWidth, MaxHeight, {});
    Pump();
}

Integer Drawn(TXTemplatesBox* Box)
{
    Integer N = 0;
    for (Integer I = 0; I < Box->Items()->Count(); ++I)
        N += !Box->Items()->Items(I)->ImageData()->IsEmpty();
    return N;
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
    DrawAll(Box.get(), 124, 93);
    TXTemplateItem* Layout = Box->Items()->Items(0);
    EXPECT_EQ(Layout->ImageData()->ImageSize(), (TXSize { 124, 93 }));
    EXPECT_TRUE(Bad->ImageData()->IsEmpty());
    EXPECT_EQ(GetXErrorCode(), 0);
    // A picture there stays: the next showing draws nothing again.
    const Int64 Bytes = Layout->ImageData()->DataStream()->Size();
    DrawAll(Box.get(), 62, 47);
    EXPECT_EQ(Layout->ImageData()->ImageSize(), (TXSize { 124, 93 }));
    EXPECT_EQ(Layout->ImageData()->DataStream()->Size(), Bytes);
}

TEST(DesignTemplates, PicturesComeFromTheLoopInPartsAndAHandlerMayStopRestartOrFreeTheDrawer)
{
    TSlowDrawing Clock;
    enum TAfterFirstPart { Nothing, Stop, StartAgain, Free };
    struct {
        const char* Name;
        TAfterFirstPart Then;
        Integer Pictures;
    } const Rows[] = {
        { "left alone", Nothing, 5 },
        { "stopped", Stop, 2 },
        // What the first part drew is seen again and left as it is.
        { "started again", StartAgain, 5 },
        { "freed", Free, 2 },
    };
    for (const auto& R : Rows) {
        SCOPED_TRACE(R.Name);
        TOwnedPtr<TXTemplatesBox> Box(New<TXTemplatesBox>(static_cast<TComponent*>(nullptr)));
        LoadDesignTemplates(Box.get(), [](const char* Name) {
            return std::strcmp(Name, "1") == 0 || std::strcmp(Name, "2") == 0 || std::strcmp(Name, "3") == 0 ||
                std::strcmp(Name, "1 month - landscape") == 0 || std::strcmp(Name, "1_s") == 0;
        });
        ASSERT_EQ(Box->Items()->Count(), 5);
        auto Drawer = std::make_unique<TXTemplateThumbnailsInParts>();
        std::vector<std::pair<Integer, Integer>> Parts;
        TXTemplateThumbnailsInParts::TDone Done = [&](Integer From, Integer To) {
            Parts.emplace_back(From, To);
            if (Parts.size() > 1)
                return;
            switch (R.Then) {
            case Nothing: break;
            case Stop: Drawer->Stop(); break;
            case StartAgain: Drawer->Start(Box.get(), 124, 93, Done); break;
            case Free: Drawer.reset(); break;
            }
        };
        Drawer->Start(Box.get(), 124, 93, Done);
        // The caller goes on at once: nothing is drawn before the loop runs.
        EXPECT_EQ(Drawn(Box.get()), 0);
        Pump();
        EXPECT_EQ(Drawn(Box.get()), R.Pictures);
        // Each part follows the one before (from the first item after a
        // new start) and takes two pictures at most; only a drawer left
        // alone or started again goes on to the last item.
        ASSERT_FALSE(Parts.empty());
        EXPECT_EQ(Parts.front().first, 0);
        for (size_t I = 0; I < Parts.size(); ++I) {
            EXPECT_LE(Parts[I].second - Parts[I].first, 2);
            if (I > 0)
                EXPECT_EQ(Parts[I].first, I == 1 && R.Then == StartAgain ? 0 : Parts[I - 1].second);
        }
        EXPECT_EQ(Parts.size() == 1, R.Then == Stop || R.Then == Free);
        if (Parts.size() > 1)
            EXPECT_EQ(Parts.back().second, 5);
        if (Drawer)
            EXPECT_FALSE(Drawer->Drawing());
    }
}
