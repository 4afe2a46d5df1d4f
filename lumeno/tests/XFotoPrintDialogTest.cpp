// The calendar print dialog: the month and year it opens on and changes
// to, the transparency bar, the default-colours switch, the colours
// dialog's endings, printing cancelled, and a page printed to a PDF file
// that poppler's tools read back.
#include "lumeno/tests/LumenoTestSupport.h"
#include "calendar_pages/XDesign.Month.h"
#include "calendar_pages/XDesign.Preview.h"
#include "calendar_pages/XDesign.Stored.h"
#include "calendar_pages/XDesign.Templates.h"
#include "calendar_pages/tests/DesignCalendarFixture.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/graphics/XImagePanels.h"
#include "framework/graphics/XSpark.VCL.DateTime.h"
#include "framework/forms/XSpark.VCL.Edits.h"
#include "framework/graphics/XGraphicCtrls.h"
#include "framework/graphics/XMedia.Resample.h"
#include "framework/graphics/XSpark.VCL.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "lumeno/dialogs/XCalendarColorsD.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/dialogs/XFoto.Dlgs.Print.h"
#include "platform/print/Printers.h"
#include "platform/rtl/testing/LayoutCheck.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Presenter.h"
#include "platform/win/Time.h"
#include "platform/win/WinApi.h"
#include "platform/win/tests/ModalScript.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

using namespace DesignTesting;

namespace {

// SetUp loads English words, gives the headless presenter one 1024 x 768 monitor with a 1024 x 740
// work area at 96 dpi, loads the print templates, and clears the design. It also sets English
// format settings, adds a stretched 64 x 48 default picture, swaps in a fresh printer, and titles
// the application. TearDown undoes this, freeing the form before it clears the chooser hook whose
// lambda captures this.
class PrintDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        ::LoadEnglishWords();
        Presenter.SetMonitors({ { { 0, 0, 1024, 768 }, { 0, 0, 1024, 740 }, 96, 96, true } });
        Templates.reset(New<TXTemplatesBox>(static_cast<TComponent*>(nullptr)));
        LoadPrintTemplates(Templates.get());
        Design->Clear();
        Format->Settings = EnglishSettings();
        TOwnedPtr<TXDDefaultImage> Foto(New<TXDDefaultImage>());
        Foto->SetName(u"DefaultFoto");
        Foto->SetImagePosition(ipStretch);
        FillPicture(Foto->Image(), 64, 48, 0x30A050);
        // After release, the default list holds the picture. Tests later find it by the name
        // "DefaultFoto".
        Defaults->Add(Foto.release());
        // SetPrinter hands back the printer it replaces. TearDown puts that printer back.
        SavedPrinter.reset(SetPrinter(New<TPrinter>()));
        SavedTitle = Application->Title();
        Application->SetTitle(u"Wallpaper Calendar");
    }
    void TearDown() override
    {
        Form.reset();
        TCommonChooser::OnFallbackShow() = nullptr;
        Application->SetTitle(SavedTitle);
        // The temporary TOwnedPtr takes the test's printer that SetPrinter returns and frees it at
        // the end of the statement.
        TOwnedPtr<TPrinter>(SetPrinter(SavedPrinter.release()));
        Pump();
    }
    static void Pump() { Application->ProcessMessages(); }
    // Linear search by name. On a miss it records a failure and returns 0, so the test carries on
    // with the first template.
    Integer TemplateIndex(const String& Name) const
    {
        for (Integer I = 0; I < Templates->Items()->Count(); ++I)
            if (Templates->Items()->Items(I)->GetName() == Name)
                return I;
        ADD_FAILURE() << "no template " << Testing::U8(Name);
        return 0;
    }
    // Freeing any earlier form, it sets up a new dialog with the templates, the named template's
    // index and the design's four print defaults. It also passes the default colours switch, the
    // default list, the format settings and the calendar engine. Showing the dialog and pumping
    // messages lets the preview render before checks run.
    TXFotoPrintDlg* Open(const String& Template = u"Image top - 1 month - portrait", bool UseDefault = true)
    {
        Form.reset(New<TXFotoPrintDlg>(static_cast<TComponent*>(nullptr)));
        Form->Setup(Templates.get(), TemplateIndex(Template), Design->prnMonthFontStyle(), Design->prnMonthAlpha(),
            Design->prnMonthColors(), Design->prnMonthStyle(), UseDefault, Defaults.get(), Format.get(),
            Cal.Engine.get());
        Form->Show();
        Pump();
        return Form.get();
    }
    // Gives the preview page's "Month" item as a month item. Tests read its date, colours, alpha
    // and font through it.
    TXDMonthItem* Month() const { return DynamicCast<TXDMonthItem>(Form->Preview()->Page()->FindItem(u"Month")); }
    // The template as the preview should show it: loaded alone, with the
    // same defaults, the date and the looks the dialog applies.
    TOwnedPtr<TXPageObject> Expected(const String& Template, Word MonthNo, Integer Year, bool WithMonthColor)
    {
        // The page is loaded alone, apart from the dialog, and is then given the same defaults and
        // looks the dialog gives, so its rendering can be compared pixel for pixel.
        TOwnedPtr<TXPageObject> Page(New<TXPageObject>());
        TOwnedPtr<TXStoredPage> Stored(New<TXStoredPage>(static_cast<TComponent*>(nullptr)));
        EXPECT_TRUE(Stored->LoadInto(DesignTemplateText(Template), Page.get(), false));
        Page->ApplyDefaults(Defaults.get());
        Page->DefaultList()->SetDate(1, MonthNo, Year);
        Page->DefaultList()->SetFormatSettings(Format->Settings);
        Page->DefaultList()->SetCalendarEngine(Cal.Engine.get());
        Page->ApplyDefaults(Defaults.get());
        if (TXDesignItem* Text = Page->FindItem(u"MonthText"))
            Text->SetByteProp(100, 150);
        // The month colour default is applied only on request. With the default colours switch on,
        // the template's own colours show.
        if (WithMonthColor)
            Page->ApplyDefault(Design->prnMonthColors());
        Page->ApplyDefault(Design->prnMonthStyle());
        Page->ApplyDefault(Design->prnMonthAlpha());
        Page->ApplyDefault(Design->prnMonthFontStyle());
        return Page;
    }
    // The sizes are compared first. The pixels are then compared one by one, and the first
    // mismatch gives false.
    static bool SamePixels(TBitmap* A, TBitmap* B)
    {
        if (A->Width() != B->Width() || A->Height() != B->Height())
            return false;
        for (Integer Y = 0; Y < A->Height(); ++Y)
            for (Integer X = 0; X < A->Width(); ++X)
                if (DesignTesting::At(A, X, Y) != DesignTesting::At(B, X, Y))
                    return false;
        return true;
    }
    // The preview and the expected page are both rendered at 75 x 75 dpi, so their bitmaps match
    // in size.
    TOwnedPtr<TBitmap> PreviewAt75() const
    {
        TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
        EXPECT_TRUE(Form->Preview()->RenderToBitmap(B.get(), 75, 75));
        return B;
    }
    static TOwnedPtr<TBitmap> ExpectedAt75(TXPageObject* Page)
    {
        TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
        EXPECT_TRUE(Page->RenderToBitmap(B.get(), 75, 75));
        return B;
    }
    // The print dialog's form answers through the choosers' seam: Result
    // 1 prints to File, 2 cancels.
    void AnswerPrintDialog(Integer Result, const std::string& File = {})
    {
        // The dialog is set to print to a file, and the given name goes into its file name.
        Form->PrintDlg()->SetPrintToFile(true);
        Form->PrintDlg()->SetFileName(S(File));
        TCommonChooser::OnFallbackShow() = [this, Result](TForm& Chooser, TEdit& Edit) {
            // The counter lets tests check that the print dialog was shown exactly once.
            ++PrintDialogShown;
            // For printing, the dialog's file name is typed into the chooser's edit before it
            // closes.
            if (Result == 1)
                Edit.SetText(Form->PrintDlg()->FileName());
            Chooser.SetModalResult(Result);
        };
    }

    THeadlessPresenter Presenter;
    // The manual clock stands at 20 March 2024, the month and year the dialog opens on.
    TManualClock Clock { EncodeDateTime(2024, 3, 20, 10, 0, 0, 0) };
    TDesignCalendar Cal;
    Testing::TTempFolder Temp { "lumeno-print" };
    TOwnedPtr<TXTemplatesBox> Templates;
    TOwnedPtr<TXFotoPrintDesignIniObject> Design { New<TXFotoPrintDesignIniObject>() };
    TOwnedPtr<TXDDefaultList> Defaults { New<TXDDefaultList>() };
    TOwnedPtr<TXFormatSettingsObject> Format { New<TXFormatSettingsObject>() };
    TOwnedPtr<TPrinter> SavedPrinter;
    String SavedTitle;
    TOwnedPtr<TXFotoPrintDlg> Form;
    // Counts how many times the print chooser's hook ran.
    Integer PrintDialogShown = 0;
};

}

TEST_F(PrintDialogs, TheTemplatesAreThePrintPagesOnly)
{
    // Exactly ten templates. Each must load, and none may use pixel units.
    ASSERT_EQ(Templates->Items()->Count(), 10);
    for (Integer I = 0; I < Templates->Items()->Count(); ++I) {
        const String Name = Templates->Items()->Items(I)->GetName();
        TOwnedPtr<TXPageObject> Page(New<TXPageObject>());
        TOwnedPtr<TXStoredPage> Stored(New<TXStoredPage>(static_cast<TComponent*>(nullptr)));
        ASSERT_TRUE(Stored->LoadInto(DesignTemplateText(Name), Page.get(), false)) << Testing::U8(Name);
        EXPECT_NE(Page->Units(), muPixels) << Testing::U8(Name);
    }
}

TEST_F(PrintDialogs, ItOpensOnTheClocksMonthAndShowsDayOneOfTheChosenMonth)
{
    TXFotoPrintDlg* F = Open();
    // Month item index 2 is March, counting from 0, taken from the manual clock.
    EXPECT_EQ(F->MonthEdit()->ItemIndex(), 2);
    EXPECT_EQ(F->YearUpDown()->Position(), 2024);
    EXPECT_EQ(F->SelectedTemplate(), TemplateIndex(u"Image top - 1 month - portrait"));
    ASSERT_NE(Month(), nullptr);
    EXPECT_EQ(Month()->DisplayMonth, 3);
    EXPECT_EQ(Month()->DisplayYear, 2024);
    EXPECT_FALSE(F->Preview()->PreviewBitmap()->Empty());
    EXPECT_TRUE(SamePixels(PreviewAt75().get(),
        ExpectedAt75(Expected(u"Image top - 1 month - portrait", 3, 2024, false).get()).get()));

    // Another month: the calendar of day 1 of that month.
    TOwnedPtr<TBitmap> March(MakeOwned<TBitmap>());
    // The March bitmap is copied before the change, so the new preview can be compared with it.
    March->Assign(F->Preview()->PreviewBitmap());
    // Index 6 gives month 7. The change handler is then called by hand.
    F->MonthEdit()->SetItemIndex(6);
    F->MonthEditChange(F->MonthEdit());
    EXPECT_EQ(Month()->DisplayMonth, 7);
    EXPECT_FALSE(SamePixels(March.get(), F->Preview()->PreviewBitmap()));
    EXPECT_TRUE(SamePixels(PreviewAt75().get(),
        ExpectedAt75(Expected(u"Image top - 1 month - portrait", 7, 2024, false).get()).get()));

    // Another template keeps the chosen month.
    F->TemplateBox()->Groups()->Groups()->GetItem(0)->SetSelectedIndex(TemplateIndex(u"1 month - landscape"));
    // Selecting another panel in the template group switches the template, and the month stays at
    // 7.
    EXPECT_EQ(Month()->DisplayMonth, 7);
    EXPECT_TRUE(
        SamePixels(PreviewAt75().get(), ExpectedAt75(Expected(u"1 month - landscape", 7, 2024, false).get()).get()));
}

TEST_F(PrintDialogs, ATypedYearIsKeptBetween1900And9999)
{
    // The typed text is clamped to 1900..9999: "0", "12" and "1899" become 1900, and "99999"
    // becomes 9999, while the bounds themselves stay. The month stays March throughout.
    TXFotoPrintDlg* F = Open();
    const struct {
        const char16_t* Typed;
        Integer Year;
    } Cases[] = { { u"2031", 2031 }, { u"0", 1900 }, { u"12", 1900 }, { u"1899", 1900 }, { u"99999", 9999 },
        { u"9999", 9999 }, { u"1900", 1900 } };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Testing::U8(Case.Typed));
        F->YearEdit()->SetText(Case.Typed);
        F->YearEditChange(F->YearEdit());
        EXPECT_EQ(F->ShownYear(), Case.Year);
        EXPECT_EQ(Month()->DisplayYear, Case.Year);
        EXPECT_EQ(Month()->DisplayMonth, 3);
    }
}

TEST_F(PrintDialogs, TheTransparencyBarSetsTheCalendarsAlpha)
{
    TXFotoPrintDlg* F = Open();
    // At position 0 the bar starts fully opaque.
    EXPECT_EQ(F->TransparencyTrack()->Position(), 0);
    const struct {
        Integer Position;
        Byte Alpha;
    } Cases[] = { { 25, 0 }, { 24, 15 }, { 1, 245 }, { 0, 255 } };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Position);
        F->TransparencyTrack()->SetPosition(Case.Position);
        F->TransparencyTrackChange(F->TransparencyTrack());
        EXPECT_EQ(Design->prnMonthAlpha()->Alpha(), Case.Alpha);
        EXPECT_EQ(Month()->Alpha(), Case.Alpha);
    }
    // Opened again, the bar shows the alpha it was given.
    Design->prnMonthAlpha()->SetAlpha(15);
    EXPECT_EQ(Open()->TransparencyTrack()->Position(), 24);
}

TEST_F(PrintDialogs, TheDefaultColoursSwitchKeepsTheTemplatesColours)
{
    // Each month colour is set to 0x0000F0 plus its index, so every colour is distinct.
    for (Integer I = 0; I < cciCount; ++I)
        Design->prnMonthColors()->CalendarColors()->SetColorByIndex(I, TColor(0x0000F0 + I));
    TOwnedPtr<TXPageObject> Plain = Expected(u"Image top - 1 month - portrait", 3, 2024, false);
    auto* PlainMonth = DynamicCast<TXDMonthItem>(Plain->FindItem(u"Month"));
    ASSERT_NE(PlainMonth, nullptr);
    // The template's own background must differ from the month colour, or the checks below could
    // not tell the two apart.
    ASSERT_NE(PlainMonth->CalendarColors()->BgColor(), TColor(0x0000F0));

    // On: the template's own colours show.
    Open(u"Image top - 1 month - portrait", true);
    // Opened with UseDefault true, the colours dialog reports the switch on.
    EXPECT_TRUE(Form->CalColorsDlg()->UseDefaultColors());
    EXPECT_EQ(Month()->CalendarColors()->BgColor(), PlainMonth->CalendarColors()->BgColor());
    EXPECT_EQ(Month()->CalendarColors()->TodayColor(), PlainMonth->CalendarColors()->TodayColor());
    // Switched off in the colours dialog: the month colour shows.
    TXCalendarColors Picked;
    Picked.Assign(Design->prnMonthColors()->CalendarColors());
    Picked.SetColorByIndex(cciBg, 0x102030);
    // The last argument false means the switch is off. The picked colours go to the preview's
    // month and are stored in the design.
    Form->CalColorsDlgColorChanged(nullptr, &Picked, false);
    EXPECT_EQ(Month()->CalendarColors()->BgColor(), TColor(0x102030));
    EXPECT_EQ(Design->prnMonthColors()->CalendarColors()->BgColor(), TColor(0x102030));
    // The default colours the switch stands for: the caller's month colour
    // default, which the template shows.
    TOwnedPtr<TXDDefaultMonthColor> PictureColors(New<TXDDefaultMonthColor>());
    // A month colour default named "DefaultMonth" with background 0x40C0E0 becomes what the switch
    // stands for once the dialog is opened again.
    PictureColors->SetName(u"DefaultMonth");
    PictureColors->CalendarColors()->Assign(Design->prnMonthColors()->CalendarColors());
    PictureColors->CalendarColors()->SetColorByIndex(cciBg, 0x40C0E0);
    Defaults->Add(PictureColors.release());
    Open(u"Image top - 1 month - portrait", true);
    EXPECT_EQ(Form->CalColorsDlg()->DefaultColors()->BgColor(), TColor(0x40C0E0));
    EXPECT_EQ(Month()->CalendarColors()->BgColor(), TColor(0x40C0E0));
    // Off and on again: the month colour, then the default colours.
    Form->CalColorsDlgColorChanged(nullptr, &Picked, false);
    EXPECT_EQ(Month()->CalendarColors()->BgColor(), TColor(0x102030));
    // Turning the switch back on shows the default colours again. The design keeps 0x102030, the
    // month colour last picked with the switch off.
    Form->CalColorsDlgColorChanged(nullptr, Form->CalColorsDlg()->DefaultColors(), true);
    EXPECT_EQ(Month()->CalendarColors()->BgColor(), TColor(0x40C0E0));
    EXPECT_EQ(Design->prnMonthColors()->CalendarColors()->BgColor(), TColor(0x102030));
}

TEST_F(PrintDialogs, TheColoursDialogsCancelKeepsTheMonthColourAndOKTakesIt)
{
    // As the Kept value below expects, the month background starts at 0x202020.
    for (Integer I = 0; I < cciCount; ++I)
        Design->prnMonthColors()->CalendarColors()->SetColorByIndex(I, TColor(0x202020 + I));
    // Opened with the switch off. The script checks that the default checkbox is still visible in
    // the colours frame.
    TXFotoPrintDlg* F = Open(u"Image top - 1 month - portrait", false);
    Testing::TModalScript Script;
    // Cancel (2) runs before OK (1). The cancel must leave 0x202020 in place, and the OK round
    // then starts from that colour.
    for (Integer Result : { 2, 1 }) {
        SCOPED_TRACE(Result);
        TColor Seen = clNone;
        // The script step runs while the modal colours dialog opened by ColorsBtnClick is showing.
        // It picks lime for the background, reads the preview, and closes the dialog with Result.
        Script.Start({ [&] {
            TXCalendarColorsFre* Colors = F->CalColorsDlg()->Frame();
            ASSERT_NE(Colors, nullptr);
            EXPECT_TRUE(Colors->DefaultChk()->Visible());
            Colors->Button(cciBg)->SetChecked(true);
            Colors->ColorPicker()->SetColor(clLime);
            // The change shows at once.
            Seen = Month()->CalendarColors()->BgColor();
            F->CalColorsDlg()->CloseDialog(Result);
        } });
        F->ColorsBtnClick(F->ColorsBtn());
        // Done confirms that the scripted step actually ran.
        EXPECT_TRUE(Script.Done());
        EXPECT_EQ(Seen, clLime);
        const TColor Kept = Result == 1 ? clLime : TColor(0x202020);
        EXPECT_EQ(Design->prnMonthColors()->CalendarColors()->BgColor(), Kept);
        EXPECT_EQ(Month()->CalendarColors()->BgColor(), Kept);
    }
}

TEST_F(PrintDialogs, ACancelledPrintDialogPrintsNothing)
{
    TXFotoPrintDlg* F = Open();
    const std::string Pdf = (Temp / "never.pdf").string();
    // The chooser is answered with cancel even though a file name is given.
    AnswerPrintDialog(2, Pdf);
    F->PrintBtnClick(F->PrintBtn());
    // After a cancel no file is made and no job is running, and the button and cursor are back to
    // normal.
    EXPECT_EQ(PrintDialogShown, 1);
    EXPECT_FALSE(std::filesystem::exists(Pdf));
    EXPECT_FALSE(Printer()->Printing());
    EXPECT_TRUE(F->PrintBtn()->Enabled());
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(PrintDialogs, APrintedPageIsOneA4PageTitledWithTheProgramAndMatchesThePreview)
{
    // The test needs poppler's pdfinfo and pdftoppm to read the PDF back.
    if (!Testing::HaveTool("pdfinfo") || !Testing::HaveTool("pdftoppm"))
        GTEST_SKIP() << "poppler-utils missing";
    TXFotoPrintDlg* F = Open();
    const std::string Pdf = (Temp / "calendar.pdf").string();
    // Months March (index 2) and October (index 9) print to the same path, so the second job
    // writes over the first.
    for (Integer MonthIndex : { 2, 9 }) {
        SCOPED_TRACE(MonthIndex);
        F->MonthEdit()->SetItemIndex(MonthIndex);
        F->MonthEditChange(F->MonthEdit());
        AnswerPrintDialog(1, Pdf);
        F->PrintBtnClick(F->PrintBtn());
        EXPECT_TRUE(F->PrintBtn()->Enabled());
        EXPECT_EQ(Screen->Cursor(), crDefault);
        const std::string Info = Testing::RunTool({ "pdfinfo", Pdf }).Output;
        // The patterns include pdfinfo's column padding.
        EXPECT_NE(Info.find("Pages:           1\n"), std::string::npos) << Info;
        EXPECT_NE(Info.find("Title:           Wallpaper Calendar\n"), std::string::npos) << Info;
        std::smatch Size;
        // The page size is read in points. A4 is about 595 x 842 points, and the checks allow one
        // point either way.
        ASSERT_TRUE(std::regex_search(Info, Size, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts")));
        EXPECT_NEAR(std::stod(Size[1]), 595, 1);
        EXPECT_NEAR(std::stod(Size[2]), 842, 1);
        // pdftoppm renders the page at 75 dpi, and -singlefile names the output page.png with no
        // page number.
        Testing::RunTool({ "pdftoppm", "-png", "-r", "75", "-singlefile", Pdf, (Temp / "page").string() });
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->LoadFromFile(Temp.File("page.png"));
        TOwnedPtr<TBitmap> Printed(MakeOwned<TBitmap>());
        Printed->Assign(Png.get());
        // The sheet is the preview's page at the print resolution, which
        // poppler draws smaller: the same page made smaller by ours.
        TOwnedPtr<TBitmap> Sheet(MakeOwned<TBitmap>());
        ASSERT_TRUE(F->Preview()->RenderToBitmap(Sheet.get(), PrintPageDPI, PrintPageDPI));
        TOwnedPtr<TBitmap> Shown(MakeOwned<TBitmap>());
        // The sheet is resampled to the exact size poppler produced, so the pixel comparison lines
        // up.
        ResampleBitmap(Sheet.get(), Shown.get(), Printed->Width(), Printed->Height());
        const double Share = PrintedPixelsDiffering(Shown.get(), Printed.get());
        std::printf("month %d: %.2f %% of the pixels differ\n", int(MonthIndex + 1), Share * 100);
        // At most 2% of the pixels may differ.
        EXPECT_LE(Share, 0.02);
        LumenoTesting::SaveLumenoPicture(Printed.get(), "print-dialog-page-" + std::to_string(MonthIndex + 1) + ".png");
    }
}

TEST_F(PrintDialogs, Gallery)
{
    // The gallery uses a 1920 x 1080 monitor with a 1920 x 1040 work area, and a real photo in the
    // default picture.
    Presenter.SetMonitors({ { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 }, 96, 96, true } });
    auto* Foto = static_cast<TXDDefaultImage*>(Defaults->FindByName(u"DefaultFoto"));
    ASSERT_TRUE(Foto->Image()->LoadFromFile(S(GalleryPhoto().string()), false));
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        TXFotoPrintDlg* F = Open();
        F->LanguageChanged();
        F->TransparencyTrack()->SetPosition(5);
        F->TransparencyTrackChange(F->TransparencyTrack());
        Pump();
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(F->Handle(), Bmp.get()));
        // The width is the designed 782 scaled to the dpi plus the frame: at 144 dpi that is 782 *
        // 144 / 96 = 1173.
        EXPECT_EQ(Bmp->Width(), MulDiv(782, Dpi, 96) + (F->Width() - F->ClientWidth()));
        LumenoTesting::SaveLumenoPicture(Bmp.get(), "gallery-print-dialog-" + std::to_string(Dpi) + ".png");
        Testing::ExpectSoundLayout(F, "the print dialog at " + std::to_string(Dpi) + " dpi");
        // The form is freed inside the loop, while the scoped dpi is still in force.
        Form.reset();
    }
    ::Screen->SetPixelsPerInch(96);
    // After the screen returns to 96 dpi, the fonts are built again so later tests see the default
    // sizes.
    InitSharedFonts();
}

TEST_F(PrintDialogs, AFailedJobGivesTheButtonBackAndPassesTheFailureOn)
{
    TXFotoPrintDlg* F = Open();
    // A folder where no file can be made, whoever runs the test.
    AnswerPrintDialog(1, "/proc/calendar.pdf");
    // EPrinter escapes PrintBtnClick, yet the checks below show that the busy state was undone:
    // the job is not printing, the button is enabled and the cursor is the default.
    EXPECT_THROW(F->PrintBtnClick(F->PrintBtn()), EPrinter);
    EXPECT_EQ(PrintDialogShown, 1);
    EXPECT_FALSE(Printer()->Printing());
    EXPECT_TRUE(F->PrintBtn()->Enabled());
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_FALSE(std::filesystem::exists("/proc/calendar.pdf"));
}

TEST_F(PrintDialogs, TheFontDialogsChoiceReachesTheCalendarOnlyWhenAccepted)
{
    TXFotoPrintDlg* F = Open();
    // Bold must be off at the start, or the cancel round would prove nothing.
    ASSERT_EQ(Design->prnMonthFontStyle()->Font()->Style() & StyleBit(fsBold), 0u);
    for (Integer Result : { 2, 1 }) {
        SCOPED_TRACE(Result);
        // The hook finds the chooser's "Bold" checkbox by name, ticks it, and closes with Result.
        // Cancel runs first, then OK.
        TCommonChooser::OnFallbackShow() = [Result](TForm& Chooser, TEdit&) {
            auto* Bold = DynamicCast<TCheckBox>(Chooser.FindComponent(u"Bold"));
            ASSERT_NE(Bold, nullptr);
            Bold->SetChecked(true);
            Chooser.SetModalResult(Result);
        };
        F->FontBtnClick(F->FontBtn());
        // Bold reaches both the design and the preview's month only when the result is 1.
        EXPECT_EQ((Design->prnMonthFontStyle()->Font()->Style() & StyleBit(fsBold)) != 0, Result == 1);
        EXPECT_EQ((Month()->Font()->Style() & StyleBit(fsBold)) != 0, Result == 1);
    }
}

// On the small screen of the tours (1280 x 800) with a window manager's
// frame: at 96 dpi the designed 782 x 532; at 144 dpi 1173 x 798 is higher
// than the work area holds with the frame, and the form shows lower, the
// preview taking the loss, the bar with Print and Close whole.
// Without a window manager (no frame) on a screen of 1024 x 740, the form
// is as large as the work area at the most; at 144 dpi narrower than the
// designed bar, whose buttons then take a second row, whole. A template
// name the panel cuts is its hint.
TEST_F(PrintDialogs, TheFormScalesToTheScreenAndStaysInsideItsWorkArea)
{
    struct TCase {
        Integer Width, Height;
        RECT Frame;
    };
    // The frame extents give left, top, right and bottom. The first screen has a window manager
    // frame of 1, 19, 1, 4, and the second has none.
    for (const TCase& C : { TCase { 1280, 800, { 1, 19, 1, 4 } }, TCase { 1024, 740, {} } })
        for (Integer Dpi : { 96, 144 }) {
            SCOPED_TRACE(std::to_string(C.Width) + " x " + std::to_string(C.Height) + ", " + std::to_string(Dpi));
            Presenter.SetMonitors({ { { 0, 0, C.Width, C.Height }, { 0, 0, C.Width, C.Height }, 96, 96, true } });
            const RECT Frame = C.Frame;
            Presenter.SetFrameExtents(Frame);
            TScopedDpi Scoped(Dpi);
            ::Screen->SetPixelsPerInch(Dpi);
            InitSharedFonts();
            TXFotoPrintDlg* F = Open();
            // At 1280 x 800 and 144 dpi, the width is min(1173, 1278) = 1173 and the height is
            // min(798, 800 - 23) = 777. At 1024 and 144 dpi, the width is min(1173, 1024) = 1024,
            // narrower than designed.
            EXPECT_EQ(F->ClientWidth(), std::min(MulDiv(782, Dpi, 96), C.Width - Frame.left - Frame.right));
            EXPECT_EQ(F->ClientHeight(), std::min(MulDiv(532, Dpi, 96), C.Height - Frame.top - Frame.bottom));
            const TRect R = F->BoundsRect();
            EXPECT_TRUE(R.Left >= 0 && R.Top >= 0 && R.Right + Frame.left + Frame.right <= C.Width &&
                R.Bottom + Frame.top + Frame.bottom <= C.Height);
            // A form narrower than designed puts the bar's buttons in a second row, which doubles
            // the top panel to 60 scaled: 90 at 144 dpi.
            const bool OneRow = F->ClientWidth() == MulDiv(782, Dpi, 96);
            EXPECT_EQ(F->TopPanel()->Height(), MulDiv(OneRow ? 30 : 60, Dpi, 96));
            // The preview panel reaches the client bottom, so it takes whatever height was lost.
            EXPECT_EQ(F->PreviewPanel()->Top() + F->PreviewPanel()->Height(), F->ClientHeight());
            TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
            ASSERT_TRUE(GetWindowBitmap(F->Handle(), Bmp.get()));
            const std::string Name = "print-dialog-fitted-" + std::to_string(C.Width) + "-" + std::to_string(Dpi);
            LumenoTesting::SaveLumenoPicture(Bmp.get(), Name + ".png");
            Testing::ExpectSoundLayout(F, Name, true);
            TXIPanelList* Templates = F->TemplateBox()->Groups()->Groups()->GetItem(0);
            Integer Hinted = 0;
            // Every template panel's hint is either empty or the template's whole display name. At
            // least one panel must be cut short and so carry the hint.
            for (Integer I = 0; I < Templates->Count(); ++I) {
                TXIPanel* Panel = Templates->MakePanel(I);
                const String Whole = DynamicCast<TXTemplateItem>(Panel->Data())->DisplayName();
                EXPECT_TRUE(Panel->Hint().empty() || Panel->Hint() == Whole) << StringToUTF8(Panel->Hint());
                Hinted += Panel->Hint() == Whole;
            }
            // "1 month - landscape" and its like are cut.
            EXPECT_GT(Hinted, 0);
            Form.reset();
        }
    // The frame extents and 96 dpi are restored, with the fonts built again, so later tests start
    // from the fixture's screen.
    Presenter.SetFrameExtents({});
    ::Screen->SetPixelsPerInch(96);
    InitSharedFonts();
}
