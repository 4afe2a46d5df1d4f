// The wallpaper calendar's start as the program block makes it, with only
// the program's own units and no language loaded before the wizard loads
// one: a settings file that cannot be read is told in a box that says so
// and has a captioned button.
#include "framework/core/XSpark.AppWizard.h"
#include "framework/forms/XForms.h"
#include "lumeno/app/Lumeno.Program.h"
#include "lumeno/app/Lumeno.Units.h"
#include "platform/gdi/PngImage.h"
#include "platform/rtl/Units.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/LayoutCheck.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/tests/PumpUntil.h"
#include "platform/win/tests/ModalScript.h"
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The captions of the push buttons on Control.
void ButtonCaptions(TWinControl* Control, std::vector<std::string>& Captions)
{
    for (Integer I = 0; I < Control->ControlCount(); ++I) {
        TControl* Child = Control->Controls(I);
        if (DynamicCast<TCustomButton>(Child) && Child->Visible())
            Captions.push_back(Testing::U8(Child->Caption()));
        if (auto* Windowed = DynamicCast<TWinControl>(Child))
            ButtonCaptions(Windowed, Captions);
    }
}

// The message box on the screen: the form with the message label.
TCustomForm* ShownMessageBox()
{
    for (Integer I = ::Screen->FormCount() - 1; I >= 0; --I)
        if (TCustomForm* Form = ::Screen->Forms(I); Form->FindComponent(MessageLabelName))
            return Form;
    return nullptr;
}

}

TEST(LumenoStart, ADamagedSettingsFileIsToldInWordsWithACaptionedButton)
{
    if (UnitsInitialized()) {
        const Testing::TToolResult Child = Testing::RunThisTestWithoutUnits();
        EXPECT_EQ(Child.ExitCode, 0) << Child.Output;
        return;
    }
    Testing::TTempFolder Home("lumeno-start");
    Testing::TScopedEnv DataHome("XDG_DATA_HOME", (Home / "data").string());
    Testing::TScopedEnv ConfigHome("XDG_CONFIG_HOME", (Home / "config").string());
    const std::filesystem::path Data = Home / "data" / "Quorvale" / "Desktop";
    std::filesystem::create_directories(Data);
    std::ofstream(Data / "lumeno.ini") << "neither the settings' XML nor their text form";

    InitializeUnits(LumenoUnits());
    {
        std::string Text;
        std::vector<std::string> Buttons;
        bool Told = false;
        Testing::TModalScript Player;
        // Looked for at every turn of whichever loop runs (a timer's, so
        // the wizard's own timers come too); looked at from the box's own
        // loop, then closed.
        std::function<void()> Look = [&] {
            TCustomForm* Box = ShownMessageBox();
            if (!Box || !Box->Visible()) {
                Player.StartAfterInput({ Look });
                return;
            }
            Application->ProcessMessages();
            // For a person to look at: the box as the user sees it.
            TOwnedPtr<TBitmap> Picture(MakeOwned<TBitmap>());
            if (GetWindowBitmap(Box->Handle(), Picture.get())) {
                TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
                Png->Assign(Picture.get());
                Png->SaveToFile(S(Testing::TestPicturePath("lumeno-damaged-settings.png").string()));
            }
            Text = Testing::U8(static_cast<TControl*>(Box->FindComponent(MessageLabelName))->Caption());
            ButtonCaptions(Box, Buttons);
            for (const TLayoutFinding& F : CheckLayout(Box))
                ADD_FAILURE() << F.Control << ": " << F.Problem;
            Told = true;
            Box->Close();
        };
        Player.StartAfterInput({ Look });
        TLumenoModules Modules;
        TXAppWizard* Wizard = PrepareLumeno(Modules);
        ASSERT_TRUE(Wizard->Start());
        EXPECT_TRUE(ControlTests::PumpUntil([&] { return Told; })) << "no box told of the damaged file";
        EXPECT_NE(Text.find("could not be read"), std::string::npos) << Text;
        EXPECT_NE(Text.find((Data / "lumeno.ini.bad").string()), std::string::npos) << Text;
        EXPECT_EQ(Buttons, std::vector<std::string> { "OK" });
        EXPECT_TRUE(std::filesystem::exists(Data / "lumeno.ini.bad"));
        Modules.Free();
        Application->ProcessMessages();
    }
    FinalizeUnits();
}
