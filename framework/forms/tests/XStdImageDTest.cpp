// Colour dialog bases: the colour and the background colour through
// TColor, "no colour" among them.
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/forms/XStdImageD.h"
#include "framework/graphics/XGraphicCtrls.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/win/tests/ModalScript.h"
#include <filesystem>
#include <fstream>

using namespace FormsTests;

TEST_F(TSkinnedFixture, ColorDialogsKeepAColourOrNone)
{
    TOwnedPtr<TXCustomDoubleColorDialog> Dialog(New<TXCustomDoubleColorDialog>(nullptr));
    EXPECT_EQ(Dialog->GetColor(), 0x000000);
    EXPECT_EQ(Dialog->GetBgColor(), 0x000000);
    EXPECT_EQ(Dialog->Color().Alpha, 255);
    const struct {
        TColor Set;
        TColor Read;
        Byte Alpha;
    } Cases[] = {
        { clNone, clNone, 0 },
        { 0x00336699, 0x00336699, 255 },
        { 0x00FFFFFF, 0x00FFFFFF, 255 },
        { 0, 0, 255 },
    };
    for (const auto& Case : Cases) {
        Dialog->SetColor(Case.Set);
        EXPECT_EQ(Dialog->GetColor(), Case.Read) << Case.Set;
        EXPECT_EQ(Dialog->Color().Alpha, Case.Alpha);
        EXPECT_EQ(Dialog->Color().Model, cmRGB);
        // The second colour is its own.
        Dialog->SetBgColor(0x00102030);
        Dialog->SetBgColor(Case.Set);
        EXPECT_EQ(Dialog->GetBgColor(), Case.Read) << Case.Set;
        EXPECT_EQ(Dialog->GetColor(), Case.Read);
    }
    Dialog->SetColor(clNone);
    EXPECT_EQ(Dialog->Color().FotoPixel, TXFotoPixel());
}

namespace {

// The standard colour dialog against a stand-in for zenity that prints
// STUB_ANSWER and exits with STUB_CODE; or against the picker's form.
class StdColorDialog : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        const auto Stub = Temp / "zenity";
        std::ofstream(Stub) << "#!/bin/sh\nprintf '%s\\n' \"$STUB_ANSWER\"\nexit \"$STUB_CODE\"\n";
        std::filesystem::permissions(Stub, std::filesystem::perms::owner_all);
        TCommonChooser::ChooserProgram() = Stub.string();
    }
    void TearDown() override
    {
        TCommonChooser::ChooserProgram() = "zenity";
        TCommonChooser::ForceFallback() = false;
        TXPickerColorDialog::OnPickerShow() = nullptr;
        TSkinnedFixture::TearDown();
    }
    Integer Run(TXStdColorDialog* Dialog, const std::string& Answer, int Code)
    {
        Testing::TScopedEnv A("STUB_ANSWER", Answer), C("STUB_CODE", std::to_string(Code));
        return Dialog->Execute();
    }

    Testing::TTempFolder Temp;
    Testing::TScopedEnv Display { "DISPLAY", ":stub" };
};

} // namespace

TEST_F(StdColorDialog, TheChoosersAnswerIsTakenAndCancelKeepsTheColour)
{
    TOwnedPtr<TXStdColorDialog> Dialog(New<TXStdColorDialog>(nullptr));
    EXPECT_EQ(Dialog->GetColor(), 0x000000);
    EXPECT_EQ(Dialog->Caption(), u"Color");
    Dialog->SetCaption(u"Pick");
    NotifyLanguageListeners(); // the caption is the word again
    EXPECT_EQ(Dialog->Caption(), u"Color");
    EXPECT_TRUE(Dialog->HasForm());
    Dialog->SetColor(0x00123456);
    EXPECT_EQ(Run(Dialog.get(), "rgb(1,2,3)", 0), 1);
    EXPECT_EQ(Dialog->GetColor(), 0x00030201);
    EXPECT_EQ(Run(Dialog.get(), "", 1), 2);
    EXPECT_EQ(Dialog->GetColor(), 0x00030201);
    // No colour: the chooser starts at black. A chooser that cannot show
    // (no display for GTK) leaves it to our form, whose Cancel keeps "no
    // colour".
    Dialog->SetColor(clNone);
    Integer Shown = 0;
    TXPickerColorDialog::OnPickerShow() = [&](TForm& Form, TXColorPicker& Picker) {
        ++Shown;
        EXPECT_EQ(Picker.Color(), 0x000000u);
        Form.SetModalResult(mrCancel);
    };
    EXPECT_EQ(Run(Dialog.get(), "", 255), 2);
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(Dialog->GetColor(), clNone);
}

// Without the desktop's chooser our form shows the picker at the colour;
// OK takes what was picked, Cancel keeps the colour.
TEST_F(StdColorDialog, WithoutTheDesktopsChooserThePickerAsks)
{
    TCommonChooser::ForceFallback() = true;
    TOwnedPtr<TXStdColorDialog> Dialog(New<TXStdColorDialog>(nullptr));
    Dialog->SetColor(0x00336699);
    struct TCase {
        TModalResult Close;
        Integer Result;
        TColor After;
    } const Cases[] = { { mrOk, 1, 0x00808000 }, { mrCancel, 2, 0x00808000 }, { mrOk, 1, 0x0000FF00 } };
    TColor Pick = 0x00808000;
    for (const TCase& Case : Cases) {
        TColor Seen = clNone;
        String Title;
        TXPickerColorDialog::OnPickerShow() = [&](TForm& Form, TXColorPicker& Picker) {
            Seen = Picker.Color();
            Title = Form.Caption();
            Picker.SetShowHSL(true);
            Picker.SetColor(Pick);
            Form.SetModalResult(Case.Close);
        };
        const TColor Before = Dialog->GetColor();
        EXPECT_EQ(Dialog->Execute(), Case.Result);
        EXPECT_EQ(Seen, Before);
        EXPECT_EQ(Title, u"Color");
        EXPECT_EQ(Dialog->GetColor(), Case.After);
        EXPECT_EQ(Dialog->Color().Model, cmRGB);
        Pick = 0x0000FF00;
    }
}

// The dialog freed while its chooser asks (its owner went): nothing of it
// is touched, the run answers 2.
TEST_F(StdColorDialog, ADialogFreedWhileThePickerAsksIsTouchedNoMore)
{
    TCommonChooser::ForceFallback() = true;
    auto* Dialog = New<TXStdColorDialog>(nullptr);
    TXPickerColorDialog::OnPickerShow() = [&](TForm& Form, TXColorPicker& Picker) {
        Dialog->Free();
        Picker.SetColor(0x00FF00);
        Form.SetModalResult(mrOk);
    };
    EXPECT_EQ(Dialog->Execute(), 2);
}

TEST_F(StdColorDialog, GalleryOfTheStandardColourDialogAt96And144Dpi)
{
    TCommonChooser::ForceFallback() = true;
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scaled(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        TOwnedPtr<TXStdColorDialog> Dialog(New<TXStdColorDialog>(nullptr));
        Dialog->SetColor(0x004080E0);
        // The picture is taken inside the form's modal loop, once it shows.
        TForm* Shown = nullptr;
        TXPickerColorDialog::OnPickerShow() = [&](TForm& Form, TXColorPicker& Picker) {
            EXPECT_EQ(Picker.Width(), MulDiv(240, Dpi, 96));
            Shown = &Form;
        };
        Testing::TModalScript Player;
        Player.Start({ [&] {
            ASSERT_TRUE(Shown);
            Application->ProcessMessages();
            SavePicture(Shown->Handle(), "std-color-dialog-" + std::to_string(Dpi) + ".png");
            Shown->SetModalResult(mrCancel);
        } });
        EXPECT_EQ(Dialog->Execute(), 2);
    }
    ::Screen->SetPixelsPerInch(96);
}
