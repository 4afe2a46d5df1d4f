// The program's About box, reached as the tray's About runs it (through
// the application engine's action, answered by the data module), and the
// message of a missing recovery program.
#include "framework/core/XCore.App.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/graphics/XSpark.VCL.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "lumeno/app/Lumeno.DuzO.h"
#include "lumeno/app/Lumeno.Program.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "platform/rtl/testing/LayoutCheck.h"
#include "platform/win/tests/ModalScript.h"

using namespace FormsTests;

namespace {

// SetUp links the data module to a fresh tray form. TearDown frees the data module before the tray
// form it points at, then restores the title, 96 dpi and the shared fonts, so each test starts
// from the defaults.
class ProgramDialogs : public TSkinnedFixture {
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
        FreeAndNil(DuzO);
        FreeAndNil(Tray);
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
        // A caption of only spaces makes find_last_not_of return npos; npos + 1 wraps to 0, so the
        // whole text is erased and then skipped below. "Picture credits " becomes "Picture
        // credits".
        Text.erase(Text.find_last_not_of(' ') + 1); // composed labels end in a space
        if (!Text.empty())
            Texts.push_back(Text);
        if (auto* Windowed = DynamicCast<TWinControl>(Child))
            CollectTexts(Windowed, Texts);
    }
}

}

// Runs four passes: without and with the license, each at 96 and 144 dpi.
TEST_F(ProgramDialogs, TheTraysAboutShowsTheProgramsTextGallery)
{
    // The license link only when the language carries the text: the
    // built-in one does not (no empty window behind the link).
    for (const bool WithLicense : { false, true })
        for (Integer Dpi : { 96, 144 }) {
            SCOPED_TRACE(WithLicense);
            // Sets the scaled dpi before the fonts are rebuilt, so the form is built at the size
            // being checked.
            TScopedDpi Scoped(Dpi);
            ::Screen->SetPixelsPerInch(Dpi);
            InitSharedFonts();
            Application->SetTitle(LumenoTitle);
            // The stream is added only once; the second licensed pass reuses it, and the clear at
            // the end removes it for later tests.
            if (WithLicense && Lg()->Streams()->IndexOfName(u"license") < 0) {
                TOwnedPtr<TMemoryStream> Rtf(MakeOwned<TMemoryStream>());
                const std::string Text = "{\\rtf1\\ansi Terms of use.\\par}";
                Rtf->WriteBuffer(Text.data(), Int64(Text.size()));
                Rtf->SetPosition(0);
                ASSERT_NE(Lg()->AddStream(u".rtf", Rtf.get(), u"license"), nullptr);
            }
            bool Shown = false;
            // The script runs while the About dialog is modal; clicking its close button ends that
            // loop, so Execute below can return.
            Player.Start({ [&] {
                auto* Form = DynamicCast<TXAboutFrm>(DuzO->AboutDlg()->FormObject());
                ASSERT_NE(Form, nullptr);
                Shown = true;
                Application->ProcessMessages();
                std::vector<std::string> Texts;
                CollectTexts(Form, Texts);
                for (const char* Expected : { "Lumenova - Wallpaper Calendar", "Made by Quorvale.", "Picture credits" })
                    EXPECT_NE(std::find(Texts.begin(), Texts.end(), std::string(Expected)), Texts.end()) << Expected;
                // The License link must appear exactly when the language carries the license text.
                EXPECT_EQ(std::find(Texts.begin(), Texts.end(), std::string("License")) != Texts.end(), WithLicense);
                SavePicture(Form->Handle(),
                    std::string("lumeno-about-") + (WithLicense ? "license-" : "") + std::to_string(Dpi) + ".png");
                Testing::ExpectSoundLayout(Form, "the about box at " + std::to_string(Dpi) + " dpi");
                Form->CloseBtn()->Click();
            } });
            Tray->actAbout->Execute();
            EXPECT_TRUE(Shown) << Dpi;
        }
    Lg()->Streams()->Clear();
}

TEST_F(ProgramDialogs, TheMissingRecoveryProgramsMessageLeadsToThePluginsGallery)
{
    Testing::TTempFolder Empty;
    // With the program folder pointed at an empty temporary folder, the recovery program cannot be
    // found, so its action shows the message box.
    const String Before = QVApp()->ProgramFolder();
    QVApp()->SetProgramFolder(S(Empty.Path().string()) + u"/");
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        Application->SetTitle(LumenoTitle);
        bool Shown = false;
        Player.Start({ [&] {
            TXWinForm* Box = nullptr;
            // Searches the screen's forms from last to first and stops at the first one holding a
            // message label.
            for (Integer I = ::Screen->FormCount() - 1; I >= 0 && !Box; --I)
                if (auto* F = DynamicCast<TXWinForm>(::Screen->Forms(I)); F && F->FindComponent(u"MessageLabel"))
                    Box = F;
            ASSERT_NE(Box, nullptr);
            Shown = true;
            Application->ProcessMessages();
            std::vector<std::string> Texts;
            CollectTexts(Box, Texts);
            EXPECT_NE(std::find(Texts.begin(), Texts.end(), std::string("Get It")), Texts.end());
            SavePicture(Box->Handle(), "lumeno-recovery-missing-" + std::to_string(Dpi) + ".png");
            Box->Close(); // not the button: it would open the plug-ins page
        } });
        Tray->actKXR->Execute();
        EXPECT_TRUE(Shown) << Dpi;
    }
    // Puts the real program folder back for the following tests.
    QVApp()->SetProgramFolder(Before);
}
