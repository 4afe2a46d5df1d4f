// The print, page-setup and font dialogs: their forms answered through the
// choosers' hook, their pictures, and a print to a PDF file chosen by keys
// typed on a real X server.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/gdi/Font.h"
#include "platform/print/Printers.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Metrics.h"
#include "platform/win/tests/ModalScript.h"
#include <filesystem>
#include <regex>

using namespace ControlTests;

namespace {

// Two destinations of a print server, the second the default.
class TTwoPrintersDialog : public TPrintDialog {
    X_CLASS_TEMPLATE(TTwoPrintersDialog, TPrintDialog, u"TTwoPrintersDialog")
public:
    // When set, Destinations() answers an empty list; the last steps of the first test and the X11
    // test use this to make the form open on the file entry with its name field focused.
    bool NoDestinations = false;

protected:
    // Office comes first and lab second with the default flag, so the form is expected to select
    // index 1. The destination box then holds three items, and the third (index 2) is what the
    // tests pick to print to a file.
    std::vector<TPrinterDestination> Destinations() const override
    {
        if (NoDestinations)
            return {};
        TPrinterDestination Office, Lab;
        Office.Name = u"office";
        Lab.Name = u"lab";
        Lab.IsDefault = true;
        return { Office, Lab };
    }
};

// Gives the page-setup form the standard paper list. The tests rely on index 0 being A4 (21000 by
// 29700 in hundredths of a millimetre) and index 2 being Letter (width 21590).
class TStandardPaperDialog : public TPageSetupDialog {
    X_CLASS_TEMPLATE(TStandardPaperDialog, TPageSetupDialog, u"TStandardPaperDialog")
protected:
    std::vector<TPrinterMediaChoice> Papers() const override { return StandardPaperSizes(); }
};

// Looks a control up on the shown form by component name. A missing or differently typed control
// records a non-fatal failure naming it, and the null pointer is still returned.
template<class T>
T* Find(TForm& Form, const char16_t* Name)
{
    T* C = dynamic_cast<T*>(Form.FindComponent(Name));
    EXPECT_NE(C, nullptr) << Testing::U8(Name);
    return C;
}

class PrintDialogs : public testing::Test {
protected:
    // Each test gets a new printer object, and whatever SetPrinter hands back is deleted.
    void SetUp() override { delete SetPrinter(New<TPrinter>()); }
    void TearDown() override
    {
        // The hook lambdas capture this fixture, so the hook is cleared before the fixture goes.
        // The printer is then dropped and pending messages are processed.
        TCommonChooser::OnFallbackShow() = nullptr;
        delete SetPrinter(nullptr);
        Application->ProcessMessages();
    }
    // Answers the form as the user would: Fill sets its fields, then OK;
    // a form shown again (its values refused) is cancelled.
    void Answer(std::function<void(TForm&, TEdit&)> Fill)
    {
        // The counts restart for every Execute, so each case checks only its own run.
        Shown = Stayed = 0;
        TCommonChooser::OnFallbackShow() = [this, Fill](TForm& Form, TEdit& Edit) {
            // A second showing within one Execute means the dialog refused the values given with
            // OK and reopened the form; cancelling it makes Execute answer false. For "no copies":
            // the form is shown once, gets 0 copies and OK, is shown again and cancelled, so Shown
            // is 2 and Stayed is 1.
            if (++Shown > 1) {
                ++Stayed;
                Form.SetModalResult(mrCancel);
                return;
            }
            Fill(Form, Edit);
            Form.SetModalResult(mrOk);
        };
    }
    // Takes a picture of the form once painted, then cancels.
    void Picture(const std::string& Name)
    {
        TCommonChooser::OnFallbackShow() = [this, Name](TForm& Form, TEdit&) {
            TForm* F = &Form;
            // The form is not yet painted when the hook runs, so the shot is scheduled through the
            // script, which the manual clock drives after input settles. The form is captured by
            // pointer because the step runs later.
            Script.StartAfterInput({ [F, Name] {
                TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
                ASSERT_TRUE(GetWindowBitmap(F->Handle(), Shot.get()));
                TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
                Png->Assign(Shot.get());
                Png->SaveToFile(S(Testing::TestPicturePath(Name).string()));
                // Cancelling ends Execute with false, which the gallery test expects for every
                // dialog.
                F->SetModalResult(mrCancel);
            } },
                &Clock);
        };
    }

    THeadlessPresenter Presenter;
    // Shared with the picture script; being manual, nothing timed advances on its own.
    TManualClock Clock;
    Testing::TModalScript Script;
    Testing::TTempFolder Temp;
    Integer Shown = 0;
    Integer Stayed = 0; // the form came back after OK
};

} // namespace

TEST_F(PrintDialogs, ThePrintDialogSetsThePrintersDestinationOrFileAndCopies)
{
    TOwnedPtr<TTwoPrintersDialog> Dialog(MakeOwned<TTwoPrintersDialog>(nullptr));
    const String Pdf = Temp.File("out.pdf");
    struct TCase {
        const char* What;
        std::function<void(TForm&, TEdit&)> Fill;
        bool Accepted;
        const char16_t* Printer; // Printer()'s after the run
        bool ToFile;
        Integer Copies;
    };
    // The cases run in order on one dialog and one printer, so each starts from what the last
    // accepted case left. The refused cases expect exactly those values: lab, to a file, 3 copies.
    const TCase Cases[] = {
        { "the default destination first",
            [](TForm& F, TEdit& File) {
                // Lab is the default, hence index 1; while a printer is chosen the file name field
                // stays disabled.
                EXPECT_EQ(Find<TComboBox>(F, u"Destination")->ItemIndex(), 1);
                EXPECT_EQ(Find<TComboBox>(F, u"Destination")->Items()->Count(), 3);
                EXPECT_FALSE(File.Enabled());
            },
            true, u"lab", false, 1 },
        { "to a file, three copies",
            [&](TForm& F, TEdit& File) {
                // Index 2 is the file entry, which follows the two destinations.
                Find<TComboBox>(F, u"Destination")->SetItemIndex(2);
                File.SetText(Pdf);
                Find<TEdit>(F, u"Copies")->SetText(u"3");
            },
            true, u"lab", true, 3 },
        { "no copies", [](TForm& F, TEdit&) { Find<TEdit>(F, u"Copies")->SetText(u"0"); }, false, u"lab", true, 3 },
        { "a file in no folder", [&](TForm& F, TEdit& File) { File.SetText(Temp.File("none/out.pdf")); }, false, u"lab",
            true, 3 },
        { "a folder", [&](TForm& F, TEdit& File) { File.SetText(Temp.File("")); }, false, u"lab", true, 3 },
        { "back to a printer",
            [](TForm& F, TEdit& File) {
                // The previous accepted case chose the file, and the form reopens on it.
                EXPECT_EQ(Find<TComboBox>(F, u"Destination")->ItemIndex(), 2) << "the file stays chosen";
                Find<TComboBox>(F, u"Destination")->SetItemIndex(0);
            },
            true, u"office", false, 3 },
    };
    for (const TCase& C : Cases) {
        Answer(C.Fill);
        EXPECT_EQ(Dialog->Execute(), C.Accepted) << C.What;
        // An accepted run shows the form once; a refused run shows it twice, and Answer cancels
        // the second showing.
        EXPECT_EQ(Shown, C.Accepted ? 1 : 2) << C.What;
        EXPECT_EQ(Stayed, C.Accepted ? 0 : 1) << C.What;
        EXPECT_EQ(Dialog->PrintToFile(), C.ToFile) << C.What;
        // The file name is set only while printing to a file, so returning to a printer leaves it
        // empty.
        EXPECT_EQ(Printer()->FileName(), C.ToFile ? Pdf : String()) << C.What;
        if (!C.ToFile) {
            EXPECT_EQ(Printer()->PrinterName(), C.Printer) << C.What;
        }
        EXPECT_EQ(Printer()->Copies(), C.Copies) << C.What;
    }

    // Without destinations the form starts on the file, its name focused.
    Dialog->NoDestinations = true;
    // Clearing the file choice first means the form's start on the file comes from the empty
    // destination list alone.
    Dialog->SetPrintToFile(false);
    Answer([](TForm& F, TEdit& File) {
        EXPECT_EQ(F.ActiveControl(), &File);
        // Without destinations only the file entry is left.
        EXPECT_EQ(Find<TComboBox>(F, u"Destination")->Items()->Count(), 1);
    });
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_TRUE(Dialog->PrintToFile());
}

TEST_F(PrintDialogs, PageSetupOffersTheSheetsAndKeepsTheMarginsSound)
{
    // As the journal editor sets it up.
    TOwnedPtr<TStandardPaperDialog> Dialog(MakeOwned<TStandardPaperDialog>(nullptr));
    // In millimetre units the values are hundredths of a millimetre: 2500 shows as "25", and 21000
    // by 29700 is A4.
    Dialog->SetUnits(pmMillimeters);
    Dialog->SetMinMarginLeft(0);
    Dialog->SetMarginLeft(2500);
    Dialog->SetMarginTop(2500);
    Dialog->SetMarginRight(2500);
    Dialog->SetMarginBottom(2500);
    Dialog->SetPageWidth(21000);
    Dialog->SetPageHeight(29700);
    struct TCase {
        const char* What;
        std::function<void(TForm&, TEdit&)> Fill;
        bool Accepted;
        Integer Width, Left, Bottom;
    };
    // Each refused case expects the values of the last accepted one, Letter with 12.5 and 7.5 mm.
    // Letter's 215.9 mm gives the width 21590, and the comma in "7,5" is read as a decimal
    // separator, giving 750. In the last case, 150 + 100 mm of margin is more than 215.9 mm.
    const TCase Cases[] = {
        { "A4 and 25 mm chosen; unchanged",
            [](TForm& F, TEdit& Left) {
                EXPECT_EQ(Find<TComboBox>(F, u"Paper")->ItemIndex(), 0);
                EXPECT_EQ(Left.Text(), u"25");
                EXPECT_EQ(Find<TEdit>(F, u"MarginBottom")->Text(), u"25");
            },
            true, 21000, 2500, 2500 },
        { "Letter, 12.5 mm and 7,5 mm",
            [](TForm& F, TEdit& Left) {
                Find<TComboBox>(F, u"Paper")->SetItemIndex(2);
                Left.SetText(u"12.5");
                Find<TEdit>(F, u"MarginBottom")->SetText(u"7,5");
            },
            true, 21590, 1250, 750 },
        { "no number", [](TForm&, TEdit& Left) { Left.SetText(u"wide"); }, false, 21590, 1250, 750 },
        { "a negative margin", [](TForm&, TEdit& Left) { Left.SetText(u"-1"); }, false, 21590, 1250, 750 },
        { "margins wider than the sheet",
            [](TForm& F, TEdit& Left) {
                Left.SetText(u"150");
                Find<TEdit>(F, u"MarginRight")->SetText(u"100");
            },
            false, 21590, 1250, 750 },
    };
    for (const TCase& C : Cases) {
        Answer(C.Fill);
        EXPECT_EQ(Dialog->Execute(), C.Accepted) << C.What;
        EXPECT_EQ(Stayed, C.Accepted ? 0 : 1) << C.What;
        EXPECT_EQ(Dialog->PageWidth(), C.Width) << C.What;
        EXPECT_EQ(Dialog->MarginLeft(), C.Left) << C.What;
        EXPECT_EQ(Dialog->MarginBottom(), C.Bottom) << C.What;
    }

    // Below the minimum margin; then thousandths of an inch.
    Dialog->SetMinMarginLeft(1000);
    Answer([](TForm&, TEdit& Left) { Left.SetText(u"5"); });
    EXPECT_FALSE(Dialog->Execute());
    // Switching units converts the stored values to thousandths of an inch: 215.9 mm / 25.4 = 8.5
    // in gives 8500, and 12.5 mm / 25.4 ≈ 0.492 in gives 492, shown as "0.49".
    Dialog->SetUnits(pmInches);
    EXPECT_EQ(Dialog->PageWidth(), 8500);
    EXPECT_EQ(Dialog->MarginLeft(), 492);
    Answer([](TForm& F, TEdit& Left) {
        EXPECT_EQ(Left.Text(), u"0.49");
        EXPECT_NE(Find<TComboBox>(F, u"Paper")->Text().find(u"8.5"), String::npos);
        // One inch is 25.4 mm, above the 10 mm minimum, and is stored as 1000.
        Left.SetText(u"1");
    });
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_EQ(Dialog->MarginLeft(), 1000);
    EXPECT_EQ(Dialog->PageWidth(), 8500);
}

TEST_F(PrintDialogs, TheFontDialogGivesTheFamilySizeStyleAndColourChosen)
{
    TOwnedPtr<TFontDialog> Dialog(MakeOwned<TFontDialog>(nullptr));
    TOwnedPtr<TFont> Start(MakeOwned<TFont>());
    Start->SetName(u"Liberation Serif");
    Start->SetSize(14);
    Start->SetStyle(StyleBit(fsBold));
    // Colours keep red in the low byte: 0x0000FF is listed as "Red", and "Blue" comes back as
    // 0xFF0000.
    Start->SetColor(0x0000FF);
    // Set before Execute so the form opens on these values.
    Dialog->SetFont(Start.get());
    const std::vector<String> Families = TFontDialog::Families();
    // The families must be non-empty and in case-insensitive order as CompareText judges it.
    ASSERT_FALSE(Families.empty());
    EXPECT_TRUE(std::is_sorted(Families.begin(), Families.end(),
        [](const String& A, const String& B) { return CompareText(A, B) < 0; }));

    Answer([&](TForm& F, TEdit& Size) {
        auto* Family = Find<TComboBox>(F, u"Family");
        EXPECT_EQ(Family->Text(), u"Liberation Serif");
        EXPECT_EQ(Size.Text(), u"14");
        EXPECT_TRUE(Find<TCheckBox>(F, u"Bold")->Checked());
        EXPECT_FALSE(Find<TCheckBox>(F, u"Italic")->Checked());
        EXPECT_EQ(Find<TComboBox>(F, u"Color")->Text(), u"Red");
        // The first family in that order is chosen so the result can be compared with
        // Families.front().
        Family->SetItemIndex(Family->Items()->IndexOf(Families.front()));
        Size.SetText(u"20");
        Find<TCheckBox>(F, u"Bold")->SetChecked(false);
        Find<TCheckBox>(F, u"Italic")->SetChecked(true);
        Find<TCheckBox>(F, u"StrikeOut")->SetChecked(true);
        Find<TComboBox>(F, u"Color")->SetItemIndex(Find<TComboBox>(F, u"Color")->Items()->IndexOf(u"Blue"));
    });
    EXPECT_TRUE(Dialog->Execute());
    EXPECT_EQ(Dialog->Font()->Name(), Families.front());
    EXPECT_EQ(Dialog->Font()->Size(), 20);
    // Bold was cleared and italic and strikeout were set, so exactly those two bits remain.
    EXPECT_EQ(Dialog->Font()->Style(), StyleBit(fsItalic) | StyleBit(fsStrikeOut));
    EXPECT_EQ(Dialog->Font()->Color(), 0xFF0000);

    // Sizes outside the limits keep the form; Cancel keeps the font.
    Dialog->SetMaxFontSize(72);
    // 0 and an empty field are refused, and so is 80, which is over the 72 limit. Each refused run
    // is cancelled on its second showing, and the font keeps the values from the accepted run.
    for (const char16_t* Bad : { u"0", u"80", u"" }) {
        Answer([Bad](TForm&, TEdit& Size) { Size.SetText(Bad); });
        EXPECT_FALSE(Dialog->Execute()) << Testing::U8(Bad);
        EXPECT_EQ(Stayed, 1);
    }
    EXPECT_EQ(Dialog->Font()->Size(), 20);
    EXPECT_EQ(Dialog->Font()->Style(), StyleBit(fsItalic) | StyleBit(fsStrikeOut));
}

TEST_F(PrintDialogs, GalleryOfThePrintPageSetupAndFontDialogsAt96And144Dpi)
{
    // Each dialog's picture hook cancels it, so every Execute is false; the file names end in
    // "-96.png" or "-144.png".
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        const std::string At = "-" + std::to_string(Dpi) + ".png";
        TOwnedPtr<TTwoPrintersDialog> Print(MakeOwned<TTwoPrintersDialog>(nullptr));
        Print->SetCopies(2);
        Picture("print-dialog" + At);
        EXPECT_FALSE(Print->Execute());
        TOwnedPtr<TStandardPaperDialog> Page(MakeOwned<TStandardPaperDialog>(nullptr));
        Picture("page-setup-dialog" + At);
        EXPECT_FALSE(Page->Execute());
        TOwnedPtr<TFontDialog> Font(MakeOwned<TFontDialog>(nullptr));
        Font->Font()->SetName(u"Liberation Serif");
        Font->Font()->SetSize(16);
        Font->Font()->SetStyle(StyleBit(fsBold) | StyleBit(fsUnderline));
        Font->Font()->SetColor(0x800000);
        Picture("font-dialog" + At);
        EXPECT_FALSE(Font->Execute());
    }
    // Restores the default so later tests see 96 DPI.
    SetScreenDPI(96, 96);
}

// Under X, the file name typed and Return pressed in our print form print
// to that file: a one-page PDF.
TEST(X11PrintDialog, AFileNameTypedAndReturnPrintAPdf)
{
    Testing::TXvfb Server(800, 600);
    // If the server or either tool is missing, the test is skipped rather than failed.
    if (!Server.Started() || !Testing::HaveTool("xdotool") || !Testing::HaveTool("pdfinfo"))
        GTEST_SKIP() << "Xvfb, xdotool or pdfinfo is missing";
    TX11Session X(Server.Display());
    ASSERT_TRUE(X.Ok());
    Testing::TTempFolder Temp;
    const std::string Pdf = (Temp / "typed.pdf").string();
    // This test has no fixture, so it installs and later deletes its own printer.
    delete SetPrinter(New<TPrinter>());
    TOwnedPtr<TTwoPrintersDialog> Dialog(MakeOwned<TTwoPrintersDialog>(nullptr));
    // With no destinations the form opens with the file name field focused, as the first test
    // checks, so the typed keys go there.
    Dialog->NoDestinations = true;
    Testing::TModalScript Script;
    bool Typed = false;
    TCommonChooser::OnFallbackShow() = [&](TForm& Form, TEdit& File) {
        TForm* F = &Form;
        TEdit* E = &File;
        // Script.Start runs the step while the modal form's loop turns. An ASSERT failure inside
        // returns from the step early and leaves Typed false.
        Script.Start({ [&X, &Typed, &Pdf, F, E] {
            // Keys typed before the form is active and the field focused would land elsewhere.
            ASSERT_TRUE(X.SettleUntil([F, E] { return F->Active() && E->Focused(); }));
            EXPECT_EQ(Testing::RunTool({ "xdotool", "type", "--delay", "5", Pdf }).ExitCode, 0);
            // The keys are processed only as the loop turns, so Return waits until the field holds
            // the whole path.
            ASSERT_TRUE(X.SettleUntil([E, &Pdf] { return E->Text() == UTF8ToString(Pdf); }));
            EXPECT_EQ(Testing::RunTool({ "xdotool", "key", "Return" }).ExitCode, 0);
            Typed = true;
        } });
    };
    const bool Accepted = Dialog->Execute();
    // The hook captures this test's locals, so it is cleared as soon as Execute returns.
    TCommonChooser::OnFallbackShow() = nullptr;
    EXPECT_TRUE(Typed);
    ASSERT_TRUE(Accepted);
    EXPECT_EQ(Printer()->FileName(), UTF8ToString(Pdf));
    // pdfinfo is expected to report this title, along with a page count of one.
    Printer()->SetTitle(u"Typed");
    Printer()->BeginDoc();
    Printer()->Canvas()->TextOut(300, 300, u"Printed to the file typed");
    Printer()->EndDoc();
    const Testing::TToolResult Info = Testing::RunTool({ "pdfinfo", Pdf });
    EXPECT_EQ(Info.ExitCode, 0);
    EXPECT_TRUE(std::regex_search(Info.Output, std::regex("Pages: +1\n"))) << Info.Output;
    EXPECT_NE(Info.Output.find("Typed"), std::string::npos) << Info.Output;
    delete SetPrinter(nullptr);
}
