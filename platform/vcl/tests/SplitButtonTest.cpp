// Split buttons: the arrow part opens the drop-down menu, the rest clicks.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Metrics.h"

using namespace ControlTests;

namespace {

// Records where it was asked to open instead of running the menu's loop.
class TRecordingMenu : public TPopupMenu {
    X_CLASS_TEMPLATE(TRecordingMenu, TPopupMenu, u"TRecordingMenu")
public:
    // Records the screen point instead of showing a menu, so each case can count openings and
    // check where the menu would appear.
    void Popup(Integer X, Integer Y) override { Opened.push_back({ X, Y }); }
    std::vector<TPoint> Opened;
};

// Gives each test a shown form holding a 96 by 23 button at (20, 30) and an unassigned recording
// menu owned by the form. Pump lets the show finish before any click.
class SplitButtons : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Button = New<TButton>(Form);
        Button->SetParent(Form);
        Button->SetBounds(20, 30, 96, 23);
        Button->SetCaption(u"Check All");
        // The handlers only increment; the test resets both counters before each case.
        Button->OnClick = [this](TObject*) { ++Clicks; };
        Button->OnDropDownClick = [this](TObject*) { ++DropDowns; };
        Menu = New<TRecordingMenu>(Form);
        Form->Show();
        Pump();
    }
    TButton* Button = nullptr;
    TRecordingMenu* Menu = nullptr;
    Integer Clicks = 0;
    Integer DropDowns = 0;
};

}

TEST_F(SplitButtons, TheArrowPartOpensTheMenuUnderTheButtonAndTheRestClicks)
{
    // Both points lie at mid-height (30 + 11). Caption is 30 pixels into the button. Arrow is 5
    // pixels before the right edge at 20 + 96 = 116, so x = 111, inside the arrow part.
    const TPoint Caption { 20 + 30, 30 + 11 }, Arrow { 20 + 96 - 5, 30 + 11 };
    struct TCase {
        TButtonStyle Style;
        bool WithMenu;
        TPoint At;
        Integer Clicks, DropDowns, Opened;
    };
    // Each row gives the style, whether a menu is assigned, the click point, and the expected
    // clicks, drop-down events and openings. Row three shows OnDropDownClick fires even without a
    // menu; row four shows a push button treats the arrow area as an ordinary click.
    const TCase Cases[] = {
        { bsSplitButton, true, Caption, 1, 0, 0 },
        { bsSplitButton, true, Arrow, 0, 1, 1 },
        { bsSplitButton, false, Arrow, 0, 1, 0 },
        { bsPushButton, true, Arrow, 1, 0, 0 },
    };
    for (const TCase& C : Cases) {
        // Tags failures with style, menu flag and x, so a failing row can be told apart.
        SCOPED_TRACE(testing::Message() << int(C.Style) << C.WithMenu << C.At.X);
        Button->SetStyle(C.Style);
        Button->SetDropDownMenu(C.WithMenu ? Menu : nullptr);
        Clicks = DropDowns = 0;
        Menu->Opened.clear();
        Click(C.At);
        EXPECT_EQ(Clicks, C.Clicks);
        EXPECT_EQ(DropDowns, C.DropDowns);
        // ASSERT rather than EXPECT, so Opened[0] below is never read from an empty vector.
        ASSERT_EQ(Integer(Menu->Opened.size()), C.Opened);
        if (C.Opened) {
            // The menu opens at the button's bottom-left corner, converted to screen coordinates.
            EXPECT_EQ(Menu->Opened[0], Button->ClientToScreen({ 0, Button->Height() }));
            EXPECT_EQ(Menu->PopupComponent(), Button);
        }
    }
    // A freed menu is forgotten.
    Button->SetStyle(bsSplitButton);
    Button->SetDropDownMenu(Menu);
    // Freeing the menu must clear the button's reference; the arrow click that follows still
    // raises OnDropDownClick.
    Menu->Free();
    EXPECT_EQ(Button->DropDownMenu(), nullptr);
    Clicks = DropDowns = 0;
    Click(Arrow);
    EXPECT_EQ(Clicks, 0);
    EXPECT_EQ(DropDowns, 1);
}

TEST_F(SplitButtons, GalleryOfSplitButtonsAt96And144Dpi)
{
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        // Px scales a 96-dpi length to the current dpi; for example Px(96) at 144 dpi is 96 * 144
        // / 96 = 144.
        auto Px = [Dpi](Integer N) { return MulDiv(N, Dpi, 96); };
        TOwnedPtr<TForm> Host = GalleryHost(Dpi, 330, 50);
        const char16_t* Captions[] = { u"Check All", u"Uncheck All", u"Plain" };
        for (Integer I = 0; I < 3; ++I) {
            auto* B = New<TButton>(Host.get());
            B->SetParent(Host.get());
            // Buttons start 106 logical pixels apart, leaving a 10-pixel gap between the 96-wide
            // buttons.
            B->SetBounds(Px(10 + 106 * I), Px(12), Px(96), Px(23));
            B->SetCaption(Captions[I]);
            // Two split buttons, the second one disabled, and a plain push button for comparison.
            B->SetStyle(I < 2 ? bsSplitButton : bsPushButton);
            B->SetEnabled(I != 1);
        }
        Host->Show();
        Pump();
        SavePicture(Host->Handle(), "vcl-split-buttons-" + std::to_string(Dpi) + ".png");
    }
    // Restores 96 dpi so the screen setting does not leak into later tests.
    SetScreenDPI(96, 96);
}
