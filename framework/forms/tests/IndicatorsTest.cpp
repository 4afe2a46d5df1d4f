// The progress bar's marquee hook under a custom style (a stub that
// records what it is asked to draw), and the drag-and-copy cursor.
#include "framework/forms/XSpark.VCL.DragCursor.h"
#include "framework/forms/XSpark.VCL.Indicators.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Presenter.h"
#include "platform/win/Time.h"
#include <gtest/gtest.h>

namespace {

// A custom style that is there and draws nothing, but remembers the
// elements it was asked for.
class TStubStyle : public TSystemStyleServices {
    X_CLASS_TEMPLATE(TStubStyle, TSystemStyleServices, u"TStubStyle")
public:
    // Enabled() returns this; tests set it to false to make the style report itself as switched
    // off.
    bool On = true;
    std::vector<std::pair<TThemedElement, TRect>> Drawn;
    String Name() const override { return u"Stub"; }
    bool Enabled() const override { return On; }
    bool IsSystemStyle() const override { return false; }
    // DrawElement is const, hence the const_cast to record the call. Returning true reports the
    // element as drawn.
    bool DrawElement(TCanvas*, const TThemedElementDetails& Details, const TRect& R) const override
    {
        const_cast<TStubStyle*>(this)->Drawn.push_back({ Details.Element, R });
        return true;
    }
};

class MarqueeHook : public testing::Test {
protected:
    void SetUp() override
    {
        Form = New<TForm>(nullptr);
        Form->SetBounds(100, 100, 300, 200);
        Form->Show();
        Bar = New<TXProgressBar>(Form);
        Bar->SetBounds(10, 10, 102, 22); // inside the frame: 100 x 20
        Bar->SetParent(Form);
        // The style reaches a hook only through SetStyle, with one fresh stub per test.
        Style = MakeOwned<TStubStyle>();
    }
    void TearDown() override
    {
        // The hook goes before the form, because the form frees the bar the hook was made for.
        Hook.reset();
        FreeAndNil(Form);
        Application->ProcessMessages();
    }
    void MakeHook()
    {
        // This replaces any earlier hook. The bar's style at this moment decides whether the new
        // hook animates.
        Hook = MakeOwned<TXProgressBarStyleHook>(Bar);
        Hook->SetStyle(Style.get());
    }
    void Tick()
    {
        // Each tick is 200 ms, and the first test sees exactly one chunk drawn per call.
        Clock.Advance(200);
        Application->ProcessMessages();
    }

    THeadlessPresenter Presenter;
    TManualClock Clock;
    TForm* Form = nullptr;
    TXProgressBar* Bar = nullptr;
    TOwnedPtr<TStubStyle> Style;
    TOwnedPtr<TXProgressBarStyleHook> Hook;
};

}

TEST_F(MarqueeHook, TheChunkWalksAcrossInTenStepsOfATenth)
{
    Bar->SetStyle(pbstMarquee);
    MakeHook();
    ASSERT_TRUE(Hook->Animating());
    std::vector<TRect> Want;
    for (Integer I = 0; I < 11; ++I) {
        Tick();
        const Integer Step = I % 10;
        // The step wraps after ten. I = 0 gives {11, 11, 21, 31} in form coordinates: the bar's
        // left of 10 plus its one-pixel frame, and a width of a tenth of 100. I = 10 gives the
        // same rectangle again.
        Want.push_back({ 11 + Step * 10, 11, 21 + Step * 10, 31 });
    }
    std::vector<TRect> Got;
    for (const auto& [Element, R] : Style->Drawn) {
        EXPECT_EQ(Element, teProgressChunk);
        Got.push_back(R);
    }
    // Bar coordinates: the client area less one pixel all round.
    for (TRect& R : Want)
        R = { R.Left - 10, R.Top - 10, R.Right - 10, R.Bottom - 10 };
    EXPECT_EQ(Got, Want);
    // Counter is 1 after the eleventh tick brought the chunk back to step 0.
    EXPECT_EQ(Hook->Counter(), 1);

    // Upright: a tenth of the height, climbing from the bottom.
    Style->Drawn.clear();
    // The walk goes on from the last step. Step 0 was just drawn, so this tick draws step 1: the
    // inner bottom at 1 + 50 = 51, less two chunks of 5, gives a top of 41.
    Bar->SetBounds(10, 10, 22, 52); // inside: 20 x 50, chunk round(5)
    Bar->SetOrientation(pbVertical);
    Tick();
    ASSERT_EQ(Style->Drawn.size(), 1u);
    EXPECT_EQ(Style->Drawn[0].first, teProgressChunkVert);
    EXPECT_EQ(Style->Drawn[0].second, Rect(1, 41, 21, 46));
}

TEST_F(MarqueeHook, TheAnimationStartsOnlyForAMarqueeAndStopsForGood)
{
    struct TCase {
        const char* Name;
        TProgressBarStyle AtCreation;
        std::function<void(TXProgressBar*, TStubStyle*)> Then;
        bool Animates;
    };
    const TCase Cases[] = {
        { "normal, then marquee", pbstNormal, [](TXProgressBar* B, TStubStyle*) { B->SetStyle(pbstMarquee); }, false },
        { "hidden at a tick", pbstMarquee, [](TXProgressBar* B, TStubStyle*) { B->Hide(); }, false },
        { "style gone at a tick", pbstMarquee, [](TXProgressBar*, TStubStyle* S) { S->On = false; }, false },
        { "back to normal", pbstMarquee, [](TXProgressBar* B, TStubStyle*) { B->SetStyle(pbstNormal); }, false },
        { "left alone", pbstMarquee, [](TXProgressBar*, TStubStyle*) {}, true },
    };
    // One bar and one style serve every case. Each pass resets them, and MakeHook replaces the
    // previous case's hook.
    for (const TCase& C : Cases) {
        Bar->SetStyle(C.AtCreation);
        Bar->Show();
        Style->On = true;
        MakeHook();
        C.Then(Bar, Style.get());
        Tick();
        // Whatever comes back, a stopped hook stays stopped.
        Bar->Show();
        Bar->SetStyle(pbstMarquee);
        Style->On = true;
        // Cleared just before the second Tick, so only what that tick draws is counted.
        Style->Drawn.clear();
        Tick();
        EXPECT_EQ(Hook->Animating(), C.Animates) << C.Name;
        EXPECT_EQ(Style->Drawn.empty(), !C.Animates) << C.Name;
    }
}

TEST_F(MarqueeHook, WithoutAStyleOrAMarqueeTheBarPaintsItself)
{
    MakeHook();
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    // A canvas the size of the whole bar, frame included.
    Bmp->SetSize(102, 22);
    Bar->SetPosition(50);
    // A normal bar under the custom style: the bar's own painting.
    Hook->PaintBar(Bmp->Canvas());
    EXPECT_TRUE(Style->Drawn.empty());
    EXPECT_EQ(Hook->Counter(), 0);
    // A marquee without the style: the same.
    Bar->SetStyle(pbstMarquee);
    Style->On = false;
    Hook->PaintBar(Bmp->Canvas());
    EXPECT_TRUE(Style->Drawn.empty());
    EXPECT_EQ(Hook->Counter(), 0);
}

TEST(Indicators, TheUnitRegistersTheHookAndTheDragCursor)
{
    // The test makes no registration call itself, and the hook is expected at the front of the
    // list for the bar class.
    const std::vector<TClass> Hooks = TStyleManager::Engine()->StyleHooks(TXProgressBar::StaticClass());
    ASSERT_FALSE(Hooks.empty());
    EXPECT_EQ(Hooks.front(), TXProgressBarStyleHook::StaticClass());
    // The drag-copy cursor is checked by the shape of its cursor font, the plus.
    EXPECT_EQ(CursorFontShape(Screen->Cursors(crDragCopy)), XC_plus);
}
