// Radio buttons: one checked per parent, by click, Space or code.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Metrics.h"

using namespace ControlTests;

namespace {

class RadioButtons : public TFormFixture {
protected:
    // Each button is owned by the form and is 150 by 20 at x 10, so a click at (15, Top + 10)
    // lands on it. OnClick appends the button to Clicked.
    TRadioButton* AddRadio(TWinControl* Parent, Integer Top, const char16_t* Caption)
    {
        auto* R = New<TRadioButton>(Form);
        R->SetParent(Parent);
        R->SetBounds(10, Top, 150, 20);
        R->SetCaption(Caption);
        R->OnClick = [this, R](TObject*) { Clicked.push_back(R); };
        return R;
    }
    std::vector<TRadioButton*> Clicked;
};

}

TEST_F(RadioButtons, OneIsCheckedPerParentAndCheckingClicksOnce)
{
    TRadioButton* A = AddRadio(Form, 10, u"Recover files");
    TRadioButton* B = AddRadio(Form, 40, u"Create an image");
    auto* Other = New<TPanel>(Form);
    Other->SetParent(Form);
    Other->SetBounds(200, 0, 150, 100);
    TRadioButton* Apart = AddRadio(Other, 10, u"Elsewhere");
    Form->Show();
    Pump();

    // Checking by code fires OnClick too, which is why Apart heads the expected list.
    Apart->SetChecked(true);
    Click({ 15, 20 });
    EXPECT_TRUE(A->Checked());
    Click({ 15, 50 });
    EXPECT_TRUE(B->Checked());
    EXPECT_FALSE(A->Checked());
    EXPECT_TRUE(Apart->Checked()); // another parent, another group
    // A click on the checked one changes nothing and tells nobody.
    Click({ 15, 50 });
    B->SetFocus();
    Pump();
    // Space checks the focused one; code checks as a click does.
    A->SetFocus();
    Key(VK_SPACE, u' ');
    EXPECT_TRUE(A->Checked());
    B->SetChecked(true);
    EXPECT_FALSE(A->Checked());
    // The order is Apart by code, A by click, B by click, A by Space, B by code; the repeated
    // click on B adds nothing.
    const std::vector<TRadioButton*> Expected { Apart, A, B, A, B };
    EXPECT_EQ(Clicked, Expected);
    // A press outside the button checks nothing.
    Press({ 15, 20 }, true);
    Press({ 300, 250 }, false);
    EXPECT_TRUE(B->Checked());
}

TEST_F(RadioButtons, GalleryOfRadioButtonsAt96And144Dpi)
{
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        // Scales a 96 DPI size: at 144 DPI, 20 becomes 30.
        auto Px = [Dpi](Integer N) { return MulDiv(N, Dpi, 96); };
        TOwnedPtr<TForm> Host = GalleryHost(Dpi, 220, 110);
        const char16_t* Captions[] = { u"Recover files from the card", u"Create a card image file",
            u"Recover from an image file", u"Disabled" };
        for (Integer I = 0; I < 4; ++I) {
            auto* R = New<TRadioButton>(Host.get());
            R->SetParent(Host.get());
            R->SetBounds(Px(10), Px(8 + 24 * I), Px(200), Px(20));
            R->SetCaption(Captions[I]);
            // Only the second button is checked, and only the fourth is disabled.
            R->SetChecked(I == 1);
            R->SetEnabled(I != 3);
        }
        Host->Show();
        Pump();
        SavePicture(Host->Handle(), "vcl-radio-buttons-" + std::to_string(Dpi) + ".png");
    }
    SetScreenDPI(96, 96);
}
