// The calendar colour dialogs: the default switch and where the colours
// sit without it, greyed and reported defaults, the two endings, colour
// files written and read back, and colour files that must not load.
#include "framework/core/XCore.Errors.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/graphics/XGraphicCtrls.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Colors.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "lumeno/dialogs/XCalendarColorsD.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Presenter.h"
#include "platform/win/Time.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Texts of every box shown while a fixture is alive; SetUp clears them, and each box is answered
// with 1.
std::vector<String> Boxes;
Integer RecordBox(const String& Text, const String&, const TXMessageIcon&, Integer, TClass)
{
    Boxes.push_back(Text);
    return 1;
}

class CalendarColors : public testing::Test {
protected:
    void SetUp() override
    {
        ::LoadEnglishWords();
        // One monitor with bounds 1024 x 768 and a work area 740 high, at 96 dpi.
        Presenter.SetMonitors({ { { 0, 0, 1024, 768 }, { 0, 0, 1024, 740 }, 96, 96, true } });
        const auto Stub = Temp / "chooser";
        // The chooser becomes a shell script that prints STUB_ANSWER and exits 0, so a test picks
        // the file a save or open returns by setting that variable.
        std::ofstream(Stub) << "#!/bin/sh\nprintf '%s\\n' \"$STUB_ANSWER\"\nexit 0\n";
        // owner_all makes the script executable; without it the chooser could not run.
        std::filesystem::permissions(Stub, std::filesystem::perms::owner_all);
        TCommonChooser::ChooserProgram() = Stub.string();
        Boxes.clear();
        for (Integer I = 0; I < cciCount; ++I) {
            // Defaults and Work differ at every index, e.g. index 2 gives 0x303030 against
            // 0x000306, so SameColors tells which set a result came from.
            Defaults.SetColorByIndex(I, TColor(0x101010 * (I + 1)));
            Work.SetColorByIndex(I, TColor(0x000102 * (I + 1)));
        }
    }
    void TearDown() override
    {
        Dialog.reset();
        // ChooserProgram is shared by the whole process, so it goes back to zenity for later
        // tests.
        TCommonChooser::ChooserProgram() = "zenity";
        Pump();
    }
    static void Pump() { Application->ProcessMessages(); }
    // Replaces any open dialog and loads it with Work as the colours and Defaults as the defaults.
    // Each reported change is recorded as the background colour and the default flag. DefaultBox
    // shows the default switch, and Files allows saving and opening.
    TXCalendarColorsFre* Open(bool DefaultBox, bool Files = false)
    {
        Dialog.reset(New<TXCalendarColorsDialog>(static_cast<TComponent*>(nullptr)));
        Dialog->SetoptDefaultColors(DefaultBox);
        Dialog->SetoptAllowFiles(Files);
        Dialog->DefaultColors()->Assign(&Defaults);
        Dialog->CalendarColors()->Assign(&Work);
        Dialog->OnColorChanged = [this](TObject*, TXCalendarColors* Colors, bool Default) {
            Reported.push_back({ Colors->ColorByIndex(cciBg), Default });
        };
        EXPECT_TRUE(Dialog->ShowForm());
        Pump();
        return Dialog->Frame();
    }
    static bool SameColors(TXCalendarColors* A, const TXCalendarColors& B)
    {
        for (Integer I = 0; I < cciCount; ++I)
            if (A->ColorByIndex(I) != B.ColorByIndex(I))
                return false;
        return true;
    }
    std::string Write(const std::string& Name, const std::string& Text)
    {
        std::ofstream(Temp / Name, std::ios::binary) << Text;
        return (Temp / Name).string();
    }

    THeadlessPresenter Presenter;
    TManualClock Clock;
    Testing::TTempFolder Temp { "lumeno-colours" };
    // The chooser runs only where there is a display; ours is the stub.
    Testing::TScopedEnv Display { "DISPLAY", ":stub" };
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc, RecordBox };
    TXCalendarColors Defaults, Work;
    TOwnedPtr<TXCalendarColorsDialog> Dialog;
    std::vector<std::pair<TColor, bool>> Reported;
};

}

TEST_F(CalendarColors, WithoutTheDefaultBoxTheColoursSit24ScaledPixelsHigher)
{
    // At 96 dpi the shift is 24 pixels; at 144 dpi it is MulDiv(24, 144, 96) = 36.
    for (Integer Dpi : { 96, 144 }) {
        SCOPED_TRACE(Dpi);
        // The screen's pixels per inch follows the scoped DPI and is put back to 96 at the end of
        // each pass.
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        TXCalendarColorsFre* With = Open(true);
        const Integer CellTop = With->Cell(cciToday)->Top(), PickerTop = With->ColorPicker()->Top();
        const Integer Height = With->Height();
        EXPECT_TRUE(With->DefaultChk()->Visible());
        // Open frees the first dialog, so its positions and height were read beforehand.
        TXCalendarColorsFre* Without = Open(false);
        EXPECT_FALSE(Without->DefaultChk()->Visible());
        EXPECT_EQ(CellTop - Without->Cell(cciToday)->Top(), MulDiv(24, Dpi, 96));
        EXPECT_EQ(PickerTop - Without->ColorPicker()->Top(), MulDiv(24, Dpi, 96));
        EXPECT_EQ(Height - Without->Height(), MulDiv(24, Dpi, 96));
        Dialog.reset();
        ::Screen->SetPixelsPerInch(96);
    }
}

TEST_F(CalendarColors, DefaultsGreyTheCellsAndOnlyOKTakesTheColours)
{
    TXCalendarColorsFre* F = Open(true);
    // Unticked, the cells show the working colours.
    EXPECT_EQ(F->Cell(cciBg)->BgColor(), Work.ColorByIndex(cciBg));
    F->DefaultChk()->SetChecked(true);
    // With the switch ticked, every cell, every button and the picker are disabled.
    for (Integer I = 0; I < cciCount; ++I)
        EXPECT_FALSE(F->Cell(I)->Enabled() || F->Button(I)->Enabled()) << I;
    EXPECT_FALSE(F->ColorPicker()->Enabled());
    F->DefaultChk()->SetChecked(false);
    EXPECT_TRUE(F->ColorPicker()->Enabled());
    // A cell clicked: its button ticked, the picker shows its colour.
    F->ColorBoxClick(F->Cell(cciGrid));
    EXPECT_TRUE(F->Button(cciGrid)->Checked());
    EXPECT_EQ(F->ColorPicker()->Color(), Work.ColorByIndex(cciGrid));
    F->Button(cciBg)->SetChecked(true);
    F->ColorPicker()->SetColor(clLime);
    EXPECT_EQ(F->Cell(cciBg)->BgColor(), clLime);
    // The switch as loaded is told too, as ticking it does.
    EXPECT_EQ(Reported,
        (std::vector<std::pair<TColor, bool>> { { Work.ColorByIndex(cciBg), false },
            { Defaults.ColorByIndex(cciBg), true }, { Work.ColorByIndex(cciBg), false }, { clLime, false } }));
    // Cancel keeps both results.
    Dialog->CloseDialog(2);
    // Cancel (result 2) leaves Work and the switch off, though the background had turned lime.
    EXPECT_TRUE(SameColors(Dialog->CalendarColors(), Work));
    EXPECT_FALSE(Dialog->UseDefaultColors());
    // OK takes them.
    F = Open(true);
    F->Button(cciBg)->SetChecked(true);
    F->ColorPicker()->SetColor(clLime);
    F->DefaultChk()->SetChecked(true);
    // OK (result 1) keeps the lime background even though the switch was ticked last, and reports
    // the switch as on.
    Dialog->CloseDialog(1);
    EXPECT_EQ(Dialog->CalendarColors()->ColorByIndex(cciBg), clLime);
    EXPECT_TRUE(Dialog->UseDefaultColors());
}

TEST_F(CalendarColors, SaveWritesTheColoursInEffectAndOpenReadsThemBack)
{
    // Default switch shown and files allowed.
    TXCalendarColorsFre* F = Open(true, true);
    const std::string File = (Temp / "mine.dcl").string();
    {
        Testing::TScopedEnv Answer("STUB_ANSWER", File);
        // With the switch ticked, the saved file holds Defaults, not the colours in the cells.
        F->DefaultChk()->SetChecked(true);
        F->SaveColors();
    }
    TXCalendarColors Read;
    ASSERT_TRUE(LoadCalendarColorsFile(S(File), &Read));
    EXPECT_TRUE(SameColors(&Read, Defaults));
    // A colour of none is not written and reads back as none.
    F->DefaultChk()->SetChecked(false);
    F->Button(cciGrid)->SetChecked(true);
    // Only the grid colour is set to none.
    F->WorkColors()->SetColorByIndex(cciGrid, clNone);
    {
        Testing::TScopedEnv Answer("STUB_ANSWER", File);
        F->SaveColors();
    }
    std::ifstream In(File);
    const std::string Text((std::istreambuf_iterator<char>(In)), {});
    // Only the class name is checked in the written text.
    EXPECT_NE(Text.find("TXCalendarColors"), std::string::npos);
    // Opened through the frame: the cells follow.
    F->SetColors(&Defaults);
    {
        Testing::TScopedEnv Answer("STUB_ANSWER", File);
        F->OpenColors();
    }
    // Reading the file replaces the Defaults put in by SetColors: the background returns to
    // Work's, and the grid colour stays none.
    EXPECT_EQ(F->Cell(cciBg)->BgColor(), Work.ColorByIndex(cciBg));
    EXPECT_EQ(F->WorkColors()->ColorByIndex(cciGrid), clNone);
    // Neither saving nor opening showed a box.
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(CalendarColors, AFileThatIsNoColourObjectLeavesTheColoursAndSays44)
{
    // The object another class stores, a syntax error, a huge file, none.
    const std::string Big = (Temp / "big.dcl").string();
    std::ofstream(Big).close();
    // A file of 100 << 20 bytes, 100 MiB.
    std::filesystem::resize_file(Big, std::uintmax_t(100) << 20);
    // justover.dcl is blanks, one byte over MaxColorFileSize; missing.dcl is never written.
    const std::string Files[] = {
        Write("foreign.dcl", "object TXFotoDeskIni\n  RunAtStartup = False\nend\n"),
        Write("broken.dcl", "object TXCalendarColors\n  BgColor = (((\n"),
        Write("text.dcl", "not an object at all"),
        Write("justover.dcl", std::string(size_t(MaxColorFileSize) + 1, ' ')),
        Big,
        (Temp / "missing.dcl").string(),
    };
    for (const std::string& File : Files) {
        SCOPED_TRACE(File);
        TXCalendarColors Colors;
        Colors.Assign(&Work);
        // Cleared before each load, so 44 must come from that load.
        ClearXError();
        EXPECT_FALSE(LoadCalendarColorsFile(S(File), &Colors));
        EXPECT_EQ(GetXErrorCode(), 44);
        // Colours preloaded with Work stay unchanged after the failed load.
        EXPECT_TRUE(SameColors(&Colors, Work));
    }
    // Through the frame the user is told and the cells stay.
    TXCalendarColorsFre* F = Open(true, true);
    {
        Testing::TScopedEnv Answer("STUB_ANSWER", Files[0]);
        F->OpenColors();
    }
    // RecordBox answers that single box with 1.
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(SameColors(F->WorkColors(), Work));
}

TEST_F(CalendarColors, TheTwoColourDialogTakesItsColoursOnlyOnOK)
{
    TOwnedPtr<TXDoubleColorDialog> Two(New<TXDoubleColorDialog>(static_cast<TComponent*>(nullptr)));
    Two->SetBgColor(TColor(0x00FFFF));
    Two->SetColor(TColor(0x800000));
    ASSERT_TRUE(Two->ShowForm());
    TXDoubleColorFre* F = Two->Frame();
    // The background button starts checked, so the picker shows the background colour.
    EXPECT_TRUE(F->BgColBtn()->Checked());
    EXPECT_EQ(F->ColorPicker()->Color(), TColor(0x00FFFF));
    F->ColorBoxClick(F->TextColBox());
    EXPECT_EQ(F->ColorPicker()->Color(), TColor(0x800000));
    F->ColorPicker()->SetColor(TColor(0x000080));
    EXPECT_EQ(F->TextColBox()->BgColor(), TColor(0x000080));
    // Cancel drops the new text colour: it stays 0x800000.
    Two->CloseDialog(2);
    EXPECT_EQ(Two->GetColor(), TColor(0x800000));
    ASSERT_TRUE(Two->ShowForm());
    Two->Frame()->ColorBoxClick(Two->Frame()->TextColBox());
    Two->Frame()->ColorPicker()->SetColor(TColor(0x000080));
    Two->CloseDialog(1);
    EXPECT_EQ(Two->GetColor(), TColor(0x000080));
    // The same change closed with OK is taken, and the untouched background stays 0x00FFFF.
    EXPECT_EQ(Two->GetBgColor(), TColor(0x00FFFF));
}
