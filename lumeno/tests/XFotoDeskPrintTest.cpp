// The desktop engine's "print" and "active_print": the dialog on the
// picture, the print design written back whatever the dialog answers, and
// commands that open nothing.
#include "lumeno/tests/DeskEngineFixture.h"
#include "calendar_pages/XDesign.Month.h"
#include "calendar_pages/XDesign.Preview.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/graphics/XImagePanels.h"
#include "framework/graphics/XSpark.VCL.DateTime.h"
#include "framework/forms/XSpark.VCL.Edits.h"
#include "lumeno/dialogs/XFoto.Dlgs.Design.h"
#include "lumeno/dialogs/XFoto.Dlgs.Print.h"
#include "platform/vcl/Forms.h"
#include "platform/win/tests/ModalScript.h"
#include <filesystem>

using namespace LumenoTesting;

namespace {

class DeskPrinting : public DeskEngine {
protected:
    void SetUp() override
    {
        DeskEngine::SetUp();
        ::LoadEnglishWords();
        std::filesystem::copy_file(X_DEMO_PACK, Pictures("Demo.wfp"));
        PrintTemplates.reset(New<TXTemplatesBox>(static_cast<TComponent*>(nullptr)));
        LoadPrintTemplates(PrintTemplates.get());
        Engine->SetPrintTemplates(PrintTemplates.get());
        Start();
        const Integer Pack = Headers->IndexOfFile(u"<data>Pictures/Demo.wfp");
        ASSERT_GE(Pack, 0);
        TStringList* Names = Headers->Items(Pack)->FotoNames();
        ASSERT_GE(Names->Count(), 3);
        for (Integer I = 0; I < 3; ++I)
            Addresses.push_back(u"<data>Pictures/Demo.wfp!" + Names->Strings(I));
        FotoSettings(1)->SetActiveImage(Addresses[2]);
    }
    void TearDown() override
    {
        Engine.reset();
        PrintTemplates.reset();
        DeskEngine::TearDown();
    }
    // Runs the command; inside the dialog Step acts, then the dialog closes
    // with Close.
    void RunPrint(const String& HitName, const String& Command, const String& Args,
        const std::function<void(TXFotoPrintDlg*)>& Step, Integer Result = 1)
    {
        Opened = 0;
        Script.Start({ [&] {
            ++Opened;
            TXFotoPrintDlg* F = Engine->PrintDialog()->PrintForm();
            ASSERT_NE(F, nullptr);
            Shown = Engine->LoadedPack() ? Engine->LoadedPack()->CurrentFoto()->GetName() : String();
            Step(F);
            Engine->PrintDialog()->CloseDialog(Result);
        } });
        Engine->DoCommand(nullptr, 1, xhtCustom, HitName, Command, Args);
        if (!Opened)
            Pump();
    }

    TOwnedPtr<TXTemplatesBox> PrintTemplates;
    std::vector<String> Addresses;
    Testing::TModalScript Script;
    Integer Opened = 0;
    String Shown;
};

}

TEST_F(DeskPrinting, PrintOpensTheDialogOnThePictureAndKeepsTheDesignWhateverItAnswers)
{
    // The address as the thumbnail buttons send it (hit name), as the
    // command table names it (argument), and the monitor's own picture;
    // closed with Close (1) or by the window manager (2).
    const struct {
        const char16_t* Command;
        String HitName, Args;
        String Expected;
        Integer Track, Result;
    } Cases[] = {
        { u"print", Addresses[0], u"", Addresses[0], 24, 2 },
        { u"print", u"", Addresses[1], Addresses[1], 25, 1 },
        { u"active_print", u"", u"", Addresses[2], 3, 2 },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Testing::U8(Case.Expected));
        RunPrint(
            Case.HitName, Case.Command, Case.Args,
            [&](TXFotoPrintDlg* F) {
                EXPECT_EQ(F->TemplateBox()->Groups()->Groups()->GetItem(0)->Count(), PrintTemplates->Items()->Count());
                EXPECT_EQ(F->SelectedTemplate(), 0);
                EXPECT_FALSE(F->Preview()->PreviewBitmap()->Empty());
                // The clock's month on the page, the picture in the defaults.
                auto* Month = DynamicCast<TXDMonthItem>(F->Preview()->Page()->FindItem(u"Month"));
                ASSERT_NE(Month, nullptr);
                EXPECT_EQ(Month->DisplayMonth, 3);
                EXPECT_NE(Engine->PrintDialog()->Defaults()->FindByName(u"DefaultFoto"), nullptr);
                EXPECT_NE(Engine->PrintDialog()->Defaults()->FindByName(u"DefaultMonth"), nullptr);
                F->TransparencyTrack()->SetPosition(Case.Track);
                F->TransparencyTrackChange(F->TransparencyTrack());
            },
            Case.Result);
        EXPECT_EQ(Opened, 1);
        EXPECT_EQ(Shown, Case.Expected.substr(Case.Expected.find(u'!') + 1));
        EXPECT_EQ(Ini->PrintDesign()->prnMonthAlpha()->Alpha(), TransparencyOfTrack(Case.Track));
        // The settings dialog is closed: the pack goes.
        EXPECT_EQ(Engine->LoadedPack(), nullptr);
    }
    // While the settings are open the pack stays for their preview.
    Engine->SettingsOpen = true;
    RunPrint(u"", u"active_print", u"", [](TXFotoPrintDlg*) {});
    EXPECT_EQ(Opened, 1);
    EXPECT_NE(Engine->LoadedPack(), nullptr);
    Engine->SettingsOpen = false;
    // The styles' names stay those the templates ask for.
    EXPECT_EQ(Ini->PrintDesign()->prnMonthAlpha()->GetName(), u"DefaultMonth");
    EXPECT_EQ(Ini->PrintDesign()->prnMonthStyle()->GetName(), u"DefaultCalendar");
}

TEST_F(DeskPrinting, APictureThatDoesNotLoadOpensNothing)
{
    Ini->PrintDesign()->prnMonthAlpha()->SetAlpha(200);
    const struct {
        const char16_t* Command;
        String Args;
        Integer Monitor;
    } Cases[] = {
        { u"print", u"<data>Pictures/Gone.wfp!Dawn", 1 },
        { u"print", u"", 1 },
        { u"active_print", u"", 7 },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Testing::U8(Case.Command));
        Opened = 0;
        // Run once the command is over: a dialog that opened would be
        // there to close.
        Script.Start({ [&] {
            Opened += Engine->PrintDialog()->Form() != nullptr;
            Engine->PrintDialog()->CloseDialog(1);
        } });
        Engine->DoCommand(nullptr, Case.Monitor, xhtCustom, u"", Case.Command, Case.Args);
        Pump();
        EXPECT_EQ(Opened, 0);
        EXPECT_EQ(GetXErrorCode(), 0);
    }
    EXPECT_EQ(Ini->PrintDesign()->prnMonthAlpha()->Alpha(), 200);
}

TEST_F(DeskPrinting, TheDataModulesDialogIsUsedUntilItGoes)
{
    TXFotoPrintDialog* Own = Engine->PrintDialog();
    ASSERT_NE(Own, nullptr);
    TOwnedPtr<TXFotoPrintDialog> Given(New<TXFotoPrintDialog>(static_cast<TComponent*>(nullptr)));
    Engine->SetPrintDialog(Given.get());
    EXPECT_EQ(Engine->PrintDialog(), Given.get());
    RunPrint(Addresses[0], u"print", u"", [&](TXFotoPrintDlg* F) { EXPECT_EQ(F->OwningDialog(), Given.get()); });
    EXPECT_EQ(Opened, 1);
    Given.reset();
    // Freed, it is forgotten: a new one comes at the next print.
    TXFotoPrintDialog* Next = Engine->PrintDialog();
    EXPECT_NE(Next, nullptr);
    RunPrint(Addresses[0], u"print", u"", [](TXFotoPrintDlg*) {});
    EXPECT_EQ(Opened, 1);
}
