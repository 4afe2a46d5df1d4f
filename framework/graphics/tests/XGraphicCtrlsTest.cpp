// The colour slider and the colour picker: geometry at the channels'
// limits, drags past both ends, the edits' limits and their guard, the
// colour field's edges and the round trip of colours through HSL.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "framework/core/XPlatform.Utils.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Colors.h"
#include "platform/gdi/Picture.h"
#include "framework/graphics/XGraphicCtrls.h"
#include "framework/graphics/XMedia.Pixels.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include <cmath>

using namespace ControlTests;

namespace {

class ColorPicker : public TFormFixture {
protected:
    // P in Control's client coordinates as the form's.
    TPoint At(TControl* Control, TPoint P) { return Form->ScreenToClient(Control->ClientToScreen(P)); }
    TXColorSlider* NewSlider(TXColorChannel Channel, Integer Width = 266)
    {
        auto* Slider = New<TXColorSlider>(Form);
        Slider->SetParent(Form);
        Slider->SetBounds(10, 10, Width, 14);
        Slider->SetChannel(Channel);
        return Slider;
    }
    TXColorPicker* NewPicker()
    {
        auto* Picker = New<TXColorPicker>(Form);
        Picker->SetParent(Form);
        Picker->SetLeft(20);
        Picker->SetTop(20);
        Form->Show();
        Pump();
        return Picker;
    }
};

Integer ChannelDistance(TColor A, TColor B)
{
    return std::max({ std::abs(Integer(GetRValue(A)) - Integer(GetRValue(B))),
        std::abs(Integer(GetGValue(A)) - Integer(GetGValue(B))),
        std::abs(Integer(GetBValue(A)) - Integer(GetBValue(B))) });
}

}

// The track is 256 pixels wide (266 - 2 × 5): every value has a pixel.
TEST_F(ColorPicker, SliderGeometryAtTheChannelsLimits)
{
    struct TCase {
        TXColorChannel Channel;
        float Value; // in the channel's model
        Integer Knob;
        Integer X; // a mouse x ...
        float FromX; // ... and the value it gives
    } const Cases[] = {
        { ccRed, 0, 5, 5, 0 },
        { ccRed, 255, 260, 260, 255 },
        { ccRed, 128, 133, -40, 0 }, // left of the track
        { ccGreen, 255, 260, 900, 255 }, // far right
        { ccBlue, 1, 6, 6, 1 },
        { ccHue, 0, 5, 5, 0 },
        { ccHue, 360, 260, 2000, 360 },
        { ccHue, 180, 133, -1, 0 },
        { ccSaturation, 1, 258, 300, 1 },
        { ccSaturation, 0.5f, 132, 133, 0.5f },
        { ccLight, 0, 5, -5, 0 },
        { ccLight, 1, 258, 266, 1 },
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Channel << " " << Case.Value);
        auto* Slider = NewSlider(Case.Channel);
        TXFotoPixel P;
        const bool First = Case.Channel == ccBlue || Case.Channel == ccHue;
        const bool Second = Case.Channel == ccGreen || Case.Channel == ccSaturation;
        (First ? P.C1 : Second ? P.C2 : P.C3) = Case.Value;
        if (Case.Channel >= ccHue)
            Slider->SetHSL(P);
        else
            Slider->SetRGB(P);
        EXPECT_EQ(Slider->KnobX(), Case.Knob);
        EXPECT_FLOAT_EQ(Slider->ValueAtX(Case.X), Case.FromX);
        Slider->Free();
    }
    // A slider too narrow for a track reads its channel's start, and paints.
    auto* Narrow = NewSlider(ccHue, 6);
    EXPECT_EQ(Narrow->ValueAtX(100), 0.0f);
    Form->Show();
    Pump();
}

TEST_F(ColorPicker, SliderKeepsItsModelAndRefusesAChannelThatIsNone)
{
    auto* Slider = NewSlider(ccRed);
    Slider->SetRGB({ 0, 0, 255 }); // blue, green, red: red
    EXPECT_EQ(Slider->ModelColor().Model, cmRGB);
    Slider->SetChannel(ccHue);
    EXPECT_EQ(Slider->ModelColor().Model, cmHSL);
    EXPECT_NEAR(Slider->HSL().C2, 1, 1e-6);
    EXPECT_NEAR(Slider->HSL().C3, 0.5, 1e-6);
    // An HSL value set on an RGB slider is kept as RGB, and read back.
    Slider->SetChannel(ccGreen);
    Slider->SetHSL({ 120, 1, 0.5f });
    EXPECT_EQ(Slider->ModelColor().Model, cmRGB);
    EXPECT_EQ(FotoPixelToColor(Slider->RGB()), 0x00FF00u);
    EXPECT_NEAR(Slider->HSL().C1, 120, 1e-3);
    for (TXColorChannel Other : { ccMaster, ccAlpha, ccCyan, ccb }) {
        Slider->SetRGB({ 1, 2, 3 });
        Slider->SetChannel(Other);
        EXPECT_EQ(Slider->Channel(), ccRed);
        EXPECT_EQ(FotoPixelToColor(Slider->RGB()), 0u);
    }
}

// The track shows the channel from its start at the left to its end at
// the right, where the knob of each value stands, at the other channels'
// values; a change of another channel paints the track again.
TEST_F(ColorPicker, TheTrackRunsUnderTheKnobAndFollowsTheOtherChannels)
{
    auto* Red = NewSlider(ccRed);
    Red->SetRGB({ 64, 32, 100 }); // blue, green, red
    auto* Hue = NewSlider(ccHue);
    Hue->SetTop(40);
    Hue->SetHSL({ 90, 1, 0.5f });
    Form->Show();
    Pump();
    auto Track = [&](TXColorSlider* S, Integer X) { return PixelAt(At(S, { X, 3 })); };
    EXPECT_LE(ChannelDistance(Track(Red, 5), RGB(0, 32, 64)), 2);
    EXPECT_LE(ChannelDistance(Track(Red, 260), RGB(255, 32, 64)), 2);
    EXPECT_LE(ChannelDistance(Track(Hue, 5), 0x0000FF), 2); // hue 0: red
    EXPECT_LE(ChannelDistance(Track(Hue, 133), 0xFFFF00), 8); // hue 180: cyan
    // The knob's point and its frame are black.
    EXPECT_EQ(PixelAt(At(Red, { Red->KnobX(), 12 })), 0u);
    EXPECT_EQ(PixelAt(At(Red, { 4, 1 })), 0u);
    Red->SetRGB({ 64, 200, 100 });
    Hue->SetHSL({ 90, 0, 0.5f });
    Pump();
    EXPECT_LE(ChannelDistance(Track(Red, 5), RGB(0, 200, 64)), 2);
    EXPECT_LE(ChannelDistance(Track(Hue, 133), 0x808080), 2); // no saturation: grey
}

// A drag starts on the knob and follows the mouse past both ends; every
// move raises OnChange and the value stays at the channel's limit.
TEST_F(ColorPicker, DraggingAKnobPastEitherEndKeepsTheChannelsLimit)
{
    for (TXColorChannel Channel : { ccRed, ccHue, ccLight }) {
        SCOPED_TRACE(Channel);
        auto* Slider = NewSlider(Channel);
        TXFotoPixel Mid { 100, 0.5f, 0.5f };
        if (Channel == ccRed)
            Slider->SetRGB({ 20, 40, 128 });
        else
            Slider->SetHSL(Mid);
        Integer Changes = 0;
        Slider->OnChange = [&](TObject*) { ++Changes; };
        Form->Show();
        Pump();
        const float Limit = Channel == ccRed ? 255 : Channel == ccHue ? 360 : 1;
        auto Value = [&] {
            const TXFotoPixel P = Slider->ModelColor().FotoPixel;
            return Channel == ccRed ? P.C3 : Channel == ccHue ? P.C1 : P.C3;
        };
        // A press beside the knob starts nothing.
        Press(At(Slider, { Slider->KnobX() + 40, 12 }), true);
        Move(At(Slider, { -300, 12 }));
        Press(At(Slider, { -300, 12 }), false);
        EXPECT_FALSE(Slider->Dragging());
        EXPECT_EQ(Changes, 0);
        // On the knob's left half: the drag starts.
        Press(At(Slider, { Slider->KnobX() - 3, 12 }), true);
        EXPECT_TRUE(Slider->Dragging());
        Move(At(Slider, { 600, 5 }));
        EXPECT_FLOAT_EQ(Value(), Limit);
        Move(At(Slider, { 2000, -50 }));
        EXPECT_FLOAT_EQ(Value(), Limit);
        Move(At(Slider, { -600, 40 }));
        EXPECT_FLOAT_EQ(Value(), 0);
        Press(At(Slider, { -5, 40 }), false);
        EXPECT_FLOAT_EQ(Value(), 0);
        EXPECT_FALSE(Slider->Dragging());
        EXPECT_EQ(Changes, 4);
        // The other channels stay.
        if (Channel == ccRed)
            EXPECT_EQ(float(Slider->ModelColor().FotoPixel.C2), 40);
        else
            EXPECT_EQ(float(Slider->ModelColor().FotoPixel.C2), 0.5f);
        Form->Hide();
        Slider->Free();
    }
}

TEST_F(ColorPicker, AHandlerMayFreeTheSliderItDrags)
{
    auto* Slider = NewSlider(ccRed);
    Slider->OnChange = [](TObject* Sender) { static_cast<TXColorSlider*>(Sender)->Free(); };
    Form->Show();
    Pump();
    Press(At(Slider, { Slider->KnobX(), 12 }), true);
    const TPoint Beyond = At(Slider, { 100, 12 });
    Move(Beyond);
    Press(Beyond, false);
    EXPECT_EQ(Form->ControlCount(), 0);
}

// Typing into an edit: beyond the limit shows the limit, letters give 0;
// the edit being typed is not rewritten while its number stands; its
// slider and the swatch follow.
TEST_F(ColorPicker, EditsAreLimitedAndTheirSliderAndSwatchFollow)
{
    auto* Picker = NewPicker();
    Integer Changes = 0;
    Picker->OnChange = [&](TObject*) { ++Changes; };
    struct TCase {
        bool HSL;
        Integer Edit;
        const char16_t* Typed;
        const char16_t* Shown;
        float TXFotoPixel::*Channel;
        float Value;
    } const Cases[] = {
        { false, 0, u"300", u"255", &TXFotoPixel::C3, 255 },
        { false, 0, u"abc", u"0", &TXFotoPixel::C3, 0 },
        { false, 1, u"12", u"12", &TXFotoPixel::C2, 12 },
        { false, 2, u"-7", u"0", &TXFotoPixel::C1, 0 },
        { false, 2, u"999", u"255", &TXFotoPixel::C1, 255 },
        { true, 0, u"400", u"360", &TXFotoPixel::C1, 360 },
        { true, 1, u"150", u"100", &TXFotoPixel::C2, 1 },
        { true, 2, u"lo", u"0", &TXFotoPixel::C3, 0 },
        { true, 2, u"25", u"25", &TXFotoPixel::C3, 0.25f },
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.HSL << " " << Case.Edit << " " << StringToUTF8(Case.Typed));
        Picker->SetShowHSL(Case.HSL);
        TEdit* Edit = Picker->Edit(Case.Edit);
        ASSERT_TRUE(Edit->Visible());
        const Integer Before = Changes;
        Edit->SetText(Case.Typed);
        EXPECT_EQ(Edit->Text(), Case.Shown);
        const TXFotoPixel Now = Picker->PickerColor().FotoPixel; // a copy: the colour is packed
        EXPECT_FLOAT_EQ(Now.*Case.Channel, Case.Value);
        const TXFotoPixel Slider = Case.HSL ? Picker->Slider(Case.Edit)->HSL() : Picker->Slider(Case.Edit)->RGB();
        EXPECT_NEAR(Slider.*Case.Channel, Case.Value, 1e-3);
        EXPECT_EQ(Picker->Swatch()->BgColor(), Picker->Color());
        EXPECT_LE(Changes, Before + 1);
    }
    // Typed keys in the red edit: "1", "2" stay as typed, the colour follows.
    Picker->SetShowHSL(false);
    Picker->SetColor(0x000000);
    TEdit* Red = Picker->Edit(0);
    Red->SetFocus();
    Red->SelectAll();
    Key('1', U'1');
    Key('2', U'2');
    EXPECT_EQ(Red->Text(), u"12");
    EXPECT_EQ(Picker->Color(), 0x00000Cu);
    Key('9', U'9');
    EXPECT_EQ(Red->Text(), u"129");
    EXPECT_EQ(Picker->Color(), 0x000081u);
}

// Setting a colour while HSL shows: the edits show hue, saturation and
// lightness in whole numbers, and the colour reads back the same.
TEST_F(ColorPicker, EveryTwelveBitColourGoesThroughHSLAndBackWithinOne)
{
    auto* Picker = NewPicker();
    Picker->SetShowHSL(true);
    Integer Worst = 0;
    for (Integer R = 0; R < 16; ++R)
        for (Integer G = 0; G < 16; ++G)
            for (Integer B = 0; B < 16; ++B) {
                const TColor C = RGB(Byte(R * 17), Byte(G * 17), Byte(B * 17));
                Picker->SetColor(C);
                EXPECT_EQ(Picker->PickerColor().Model, cmHSL);
                Worst = std::max(Worst, ChannelDistance(Picker->Color(), C));
            }
    EXPECT_LE(Worst, 1);
    Picker->SetColor(0x00336699); // red 0x99, green 0x66, blue 0x33
    EXPECT_EQ(Picker->Edit(0)->Text(), u"30");
    EXPECT_EQ(Picker->Edit(1)->Text(), u"50");
    EXPECT_EQ(Picker->Edit(2)->Text(), u"40");
    // Back to RGB: the colour in numbers again.
    Picker->SetShowHSL(false);
    EXPECT_EQ(Picker->Edit(0)->Text(), u"153");
    EXPECT_EQ(Picker->Edit(1)->Text(), u"102");
    EXPECT_EQ(Picker->Edit(2)->Text(), u"51");
    EXPECT_EQ(Picker->Color(), 0x00336699u);
}

TEST_F(ColorPicker, TheModelButtonSwitchesSlidersEditsAndItsCaption)
{
    auto* Picker = NewPicker();
    Picker->SetColor(0x0000FF);
    Integer Changes = 0;
    Picker->OnChange = [&](TObject*) { ++Changes; };
    TSpeedButton* Button = Picker->ModelButton();
    EXPECT_EQ(Button->Caption(), u"HSL");
    Click(At(Button, { 5, 5 }));
    EXPECT_TRUE(Picker->ShowHSL());
    EXPECT_EQ(Button->Caption(), u"RGB");
    EXPECT_TRUE(Picker->Slider(0)->Visible());
    EXPECT_EQ(Picker->Slider(0)->Channel(), ccHue);
    EXPECT_EQ(Picker->Edit(1)->Text(), u"100");
    EXPECT_EQ(Picker->Edit(2)->Text(), u"50");
    EXPECT_EQ(Picker->Color(), 0x0000FFu);
    EXPECT_EQ(Changes, 0); // the same colour
    Click(At(Button, { 5, 5 }));
    EXPECT_FALSE(Picker->ShowHSL());
    EXPECT_EQ(Picker->Edit(0)->Text(), u"255");
}

// The field picks the pixel under the mouse while the left button is down
// and on release; beyond the field, the nearest edge pixel.
TEST_F(ColorPicker, TheColourFieldPicksTheNearestPixelEvenBeyondItsEdges)
{
    Form->SetBounds(100, 100, 600, 400);
    auto* Picker = NewPicker();
    TImage* Field = Picker->ColorField();
    auto* Ramp = static_cast<TBitmap*>(Field->Picture()->Graphic());
    ASSERT_TRUE(Ramp);
    ASSERT_EQ(Ramp->Width(), Field->Width());
    ASSERT_EQ(Ramp->Height(), Field->Height());
    const Integer W = Field->Width(), H = Field->Height();
    EXPECT_EQ(Field->Cursor(), crXPick);
    struct TCase {
        TPoint At; // in the field
        TPoint Pixel;
    } const Cases[] = {
        { { 10, 10 }, { 10, 10 } },
        { { 50, H + 200 }, { 50, H - 1 } }, // below: the bottom row
        { { -90, -300 }, { 0, 0 } }, // above and left: the corner
        { { W + 500, 3 }, { W - 1, 3 } },
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.At.X << "," << Case.At.Y);
        Picker->SetColor(0x123456);
        Press(At(Field, { 5, 5 }), true);
        Move(At(Field, Case.At));
        EXPECT_EQ(Picker->Color(), Ramp->Pixel(Case.Pixel.X, Case.Pixel.Y));
        Picker->SetColor(0x123456);
        Press(At(Field, Case.At), false);
        EXPECT_EQ(Picker->Color(), Ramp->Pixel(Case.Pixel.X, Case.Pixel.Y));
    }
    // White at the top, black towards the bottom; with HSL, as HSL.
    EXPECT_EQ(Ramp->Pixel(0, 0), 0xFFFFFFu);
    Picker->SetShowHSL(true);
    Press(At(Field, { 5, 5 }), true);
    Press(At(Field, { 5, H / 2 }), false);
    EXPECT_EQ(Picker->PickerColor().Model, cmHSL);
    EXPECT_LE(ChannelDistance(Picker->Color(), Ramp->Pixel(5, H / 2)), 1);
    // Moving without the button picks nothing.
    Picker->SetColor(0x123456);
    Move(At(Field, { 7, 7 }));
    EXPECT_EQ(Picker->Color(), 0x123456u);
}

TEST_F(ColorPicker, GalleryOfThePickerInRGBAndHSLAt96And144Dpi)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scaled(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        TOwnedPtr<TForm> Host = GalleryHost(Dpi, 520, 125);
        std::vector<TXColorPicker*> Pickers;
        for (bool HSL : { false, true }) {
            auto* Picker = New<TXColorPicker>(Host.get());
            Picker->SetParent(Host.get());
            Picker->SetLeft(MulDiv(10 + 260 * Integer(HSL), Dpi, 96));
            Picker->SetTop(MulDiv(10, Dpi, 96));
            Picker->SetShowHSL(HSL);
            Picker->SetColor(HSL ? 0x0030A0E0 : 0x00C07020);
            Pickers.push_back(Picker);
        }
        Host->Show();
        Pump();
        EXPECT_EQ(Pickers[0]->Width(), MulDiv(240, Dpi, 96));
        EXPECT_EQ(Pickers[0]->Height(), MulDiv(105, Dpi, 96));
        SavePicture(Host->Handle(), "color-picker-" + std::to_string(Dpi) + ".png");
    }
    ::Screen->SetPixelsPerInch(96);
}
