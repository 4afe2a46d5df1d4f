// The live page preview on the headless presenter and the manual clock:
// the panels a rendered page gives, where they lie on the desktop, and the
// road of a click to the preview's OnCommand.
#include "calendar_pages/tests/DesignCalendarFixture.h"
#include "calendar_pages/XDesign.LivePreview.h"
#include "calendar_pages/XDesign.Stored.h"
#include "calendar_pages/XDesign.Templates.h"
#include "platform/vcl/tests/ControlTestSupport.h"

using namespace DesignTesting;

namespace {

class TCommandLog : public TComponent {
    X_CLASS(TCommandLog, TComponent)
public:
    void Cmd(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, const String& Command,
        const String& Args)
    {
        Commands.push_back(Command + u"|" + Args);
        if (OnEach)
            OnEach();
    }
    std::vector<String> Commands;
    std::function<void()> OnEach;
};
X_REGISTER_CLASS(TCommandLog)
X_PUBLISHED(TCommandLog)
{
    X_METHOD(Cmd);
}

class LivePreview : public ControlTests::TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        TOwnedPtr<TXStoredPage> Stored(New<TXStoredPage>(static_cast<TComponent*>(nullptr)));
        ASSERT_TRUE(Stored->LoadInto(DesignTemplateText(u"101_s"), Page.get(), false));
        ShowMarch2024(Page.get(), Cal);
        Page->RescaleTo(1280, 720, 0, 0, 0, 0);
        TOwnedPtr<TBitmap> B(Render(Page.get()));
        Log.reset(New<TCommandLog>(nullptr));
    }
    void TearDown() override
    {
        Preview.reset();
        TFormFixture::TearDown();
    }
    void NewPreview()
    {
        Preview.reset(New<TXLivePagePreview>(nullptr));
        Preview->OnCommand.SetMethod({ MethodAddress(TCommandLog::StaticClass(), u"Cmd"), Log.get() });
    }
    // Every area of the visible items, in paint order.
    std::vector<TRect> VisibleAreas()
    {
        std::vector<TRect> Rects;
        auto Areas = NewAreas();
        for (Integer I = 0; I < Page->AllItems()->Count(); ++I) {
            if (!Page->AllItems()->Items(I)->Visible())
                continue;
            Page->AllItems()->Items(I)->CollectHitAreas(Areas.get());
            for (Integer A = 0; A < Areas->Count(); ++A)
                Rects.push_back(static_cast<TXHitAreaItem*>(Areas->Items(A))->Rect());
        }
        return Rects;
    }
    void ClickAt(TPoint P)
    {
        PostInput(TInputEvent::ButtonEvent({ P.X, P.Y }, mbiLeft, true));
        PostInput(TInputEvent::ButtonEvent({ P.X, P.Y }, mbiLeft, false));
        Pump();
    }
    void Pass(Cardinal Ms)
    {
        Clock.Advance(Ms);
        Pump();
    }
    // A panel whose click posts a command.
    TXHitDesktopPanel* CommandPanel()
    {
        for (Integer I = 0; I < Preview->HotPanels()->Count(); ++I)
            if (auto* P = DynamicCast<TXHitDesktopPanel>(Preview->HotPanels()->Items(I)))
                if (!P->HitItem()->Command().empty())
                    return P;
        return nullptr;
    }

    TClockAt Day { CalendarTesting::D(2024, 3, 20) };
    TDesignCalendar Cal;
    TOwnedPtr<TXPageObject> Page { New<TXPageObject>() };
    TOwnedPtr<TCommandLog> Log;
    TOwnedPtr<TXLivePagePreview> Preview;
};

}

TEST_F(LivePreview, EachHitAreaOfAVisibleItemBecomesAPanelAtItsRectangle)
{
    NewPreview();
    EXPECT_EQ(Preview->OriginOffset(), Point(0, 0));
    Preview->BuildHotPanels(Page.get(), GetDesktopWindow());
    const std::vector<TRect> Areas = VisibleAreas();
    ASSERT_GT(Areas.size(), 20u) << "the month's days at least";
    ASSERT_EQ(Preview->HotPanels()->Count(), Integer(Areas.size()));
    for (size_t I = 0; I < Areas.size(); ++I) {
        TXCustomHitDesktopPanel* P = Preview->HotPanels()->Items(Integer(I));
        EXPECT_EQ(P->BoundsRect(), Areas[I]) << I;
    }
    EXPECT_TRUE(Presenter.IsSpot(Preview->HotPanels()->Items(0)->Handle()));

    // An invisible item gives none; a rebuild frees the old panels.
    TXDesignItem* Month = nullptr;
    auto Probe = NewAreas();
    for (Integer I = 0; I < Page->AllItems()->Count() && !Month; ++I) {
        Page->AllItems()->Items(I)->CollectHitAreas(Probe.get());
        if (Probe->Count() > 0)
            Month = Page->AllItems()->Items(I);
    }
    ASSERT_TRUE(Month);
    Month->SetBoolProp(0, false);
    Preview->BuildHotPanels(Page.get(), GetDesktopWindow());
    EXPECT_EQ(Preview->HotPanels()->Count(), Integer(VisibleAreas().size()));
    EXPECT_LT(Preview->HotPanels()->Count(), Integer(Areas.size()));
    Month->SetBoolProp(0, true);

    // Onto a window: inside it at the areas' own places; back on the
    // desktop at theirs again.
    Form->SetBounds(0, 0, 1280, 720);
    Form->Show();
    Preview->BuildHotPanels(Page.get(), GetDesktopWindow());
    Preview->SetParentWindow(Form->Handle());
    TXCustomHitDesktopPanel* First = Preview->HotPanels()->Items(0);
    EXPECT_EQ(GetParent(First->Handle()), Form->Handle());
    EXPECT_EQ(First->BoundsRect(), Areas[0]);
    Preview->SetParentWindow(GetDesktopWindow());
    EXPECT_TRUE(Presenter.IsSpot(First->Handle()));
}

TEST_F(LivePreview, OnAVirtualScreenLeftOfThePrimaryThePanelsMoveByItsOrigin)
{
    Presenter.SetMonitors({ { { 0, 0, 1280, 720 }, { 0, 0, 1280, 700 }, 96, 96, true },
        { { -1280, -200, 0, 824 }, { -1280, -200, 0, 824 }, 96, 96, false } });
    NewPreview();
    EXPECT_EQ(Preview->OriginOffset(), Point(-1280, -200));
    Preview->BuildHotPanels(Page.get(), GetDesktopWindow());
    const std::vector<TRect> Areas = VisibleAreas();
    ASSERT_FALSE(Areas.empty());
    TXCustomHitDesktopPanel* First = Preview->HotPanels()->Items(0);
    EXPECT_EQ(First->BoundsRect(),
        Rect(Areas[0].Left - 1280, Areas[0].Top - 200, Areas[0].Right - 1280, Areas[0].Bottom - 200));
    EXPECT_EQ(First->HitRect(), Areas[0]);
    // Inside a window the page's own places hold.
    Form->Show();
    Preview->SetParentWindow(Form->Handle());
    EXPECT_EQ(First->BoundsRect(), Areas[0]);
}

TEST_F(LivePreview, AClickReachesOnCommandAHundredMillisecondsLater)
{
    NewPreview();
    Preview->BuildHotPanels(Page.get(), GetDesktopWindow());
    TXHitDesktopPanel* P = CommandPanel();
    ASSERT_TRUE(P);
    const String Expected = P->HitItem()->Command() + u"|" + P->HitItem()->Args();
    const TRect R = P->BoundsRect();
    ClickAt({ R.Left + R.Width() / 2, R.Top + R.Height() / 2 });
    // The panel's 50 ms, then the engine's 50 ms to OnCommand.
    Pass(50);
    Pass(49);
    EXPECT_TRUE(Log->Commands.empty());
    Pass(1);
    ASSERT_EQ(Log->Commands.size(), 1u);
    EXPECT_EQ(Log->Commands[0], Expected);
}

TEST_F(LivePreview, RebuildingThePanelsInsideTheClickIsSafe)
{
    NewPreview();
    Preview->BuildHotPanels(Page.get(), GetDesktopWindow());
    // The command's handler renders the page again: every panel goes,
    // the one clicked too; the command keeps its own values.
    Log->OnEach = [&] { Preview->BuildHotPanels(Page.get(), GetDesktopWindow()); };
    TXHitDesktopPanel* P = CommandPanel();
    ASSERT_TRUE(P);
    const String Expected = P->HitItem()->Command() + u"|" + P->HitItem()->Args();
    TRect R = P->BoundsRect();
    ClickAt({ R.Left + R.Width() / 2, R.Top + R.Height() / 2 });
    Pass(50);
    Pass(50);
    ASSERT_EQ(Log->Commands.size(), 1u);
    EXPECT_EQ(Log->Commands[0], Expected);

    // The panel's own click handler rebuilds them, freeing the panel in
    // its click.
    P = CommandPanel();
    ASSERT_TRUE(P);
    P->OnClick = [&](TObject*) { Preview->BuildHotPanels(Page.get(), GetDesktopWindow()); };
    R = P->BoundsRect();
    ClickAt({ R.Left + R.Width() / 2, R.Top + R.Height() / 2 });
    Pass(50);
    Pass(50);
    EXPECT_GT(Preview->HotPanels()->Count(), 0);

    // A preview freed before its commands come takes them with it.
    P = CommandPanel();
    R = P->BoundsRect();
    ClickAt({ R.Left + R.Width() / 2, R.Top + R.Height() / 2 });
    Pass(60); // the engine's command is posted
    Preview.reset();
    Pass(50);
    Pass(50);
    EXPECT_EQ(Log->Commands.size(), 1u);
}
