// The program's About box, reached as the tray's About runs it: through
// the application engine's action, answered by the data module.
#include "core/XCore.App.h"
#include "forms/tests/FormsTestSupport.h"
#include "graphics/XSpark.VCL.h"
#include "graphics/XSpark.VCL.Labels.h"
#include "graphics/tests/ScopedDpi.h"
#include "lumeno/app/Lumeno.DuzO.h"
#include "lumeno/app/Lumeno.Program.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "win/tests/ModalScript.h"

using namespace FormsTests;

namespace {

class AboutBox : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        Tray = New<TTrayForm>(nullptr);
        DuzO = New<TDuzO>(nullptr);
        DuzO->SetTrayForm(Tray);
    }
    void TearDown() override
    {
        // DuzO goes first because it was handed Tray in SetUp, so Tray outlives everything that
        // refers to it.
        FreeAndNil(DuzO);
        FreeAndNil(Tray);
        // The title, the pixels per inch and the shared fonts that the test changes go back to
        // 96-dpi defaults, so later tests start from the same state.
        Application->SetTitle(u"");
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
        TSkinnedFixture::TearDown();
    }
    TTrayForm* Tray = nullptr;
    TDuzO* DuzO = nullptr;
    Testing::TModalScript Player;
};

// The captions of the controls on Control, in their order.
void CollectTexts(TWinControl* Control, std::vector<std::string>& Texts)
{
    for (Integer I = 0; I < Control->ControlCount(); ++I) {
        TControl* Child = Control->Controls(I);
        std::string Text = Testing::U8(Child->Caption());
        // An all-space caption gives npos from find_last_not_of, and npos + 1 wraps to 0, so the
        // whole text is erased and the caption is skipped.
        Text.erase(Text.find_last_not_of(' ') + 1); // composed labels end in a space
        if (!Text.empty())
            Texts.push_back(Text);
        // Windowed children are walked depth-first, so a panel's labels follow the panel in Texts.
        if (auto* Windowed = DynamicCast<TWinControl>(Child))
            CollectTexts(Windowed, Texts);
    }
}

}

TEST_F(AboutBox, TheTraysAboutShowsTheProgramsTextGallery)
{
    // The box is checked and photographed once at each scale, 96 and 144 dpi.
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        Application->SetTitle(LumenoTitle);
        bool Shown = false;
        // The script runs while the About box is modal, so Shown is set inside it and tested only
        // after Execute returns.
        Player.Start({ [&] {
            auto* Form = DynamicCast<TXAboutFrm>(DuzO->AboutDlg()->FormObject());
            ASSERT_NE(Form, nullptr);
            Shown = true;
            // Pending messages are handled first, so the labels hold their final captions before
            // they are read.
            Application->ProcessMessages();
            std::vector<std::string> Texts;
            CollectTexts(Form, Texts);
            for (const char* Expected :
                { "Lumenova - Wallpaper Calendar", "Made by Quorvale.", "License", "Picture credits" })
                EXPECT_NE(std::find(Texts.begin(), Texts.end(), std::string(Expected)), Texts.end()) << Expected;
            SavePicture(Form->Handle(), "lumeno-about-" + std::to_string(Dpi) + ".png");
            Form->CloseBtn()->Click();
        } });
        Tray->actAbout->Execute();
        EXPECT_TRUE(Shown) << Dpi;
    }
}
