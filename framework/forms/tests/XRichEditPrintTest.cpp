/*
 * Prints rich text through a printer that writes a PDF on a small sheet, then reads the PDF back
 * with the poppler tools. The checks cover the page count and title, the entry numbers in print
 * order, the embedded fonts, and a page saved as a picture. SetUp swaps this printer in and
 * TearDown puts the old one back. Entries builds RTF whose lines all have the same height, so the
 * page counts follow from the line counts.
 */
#include "framework/forms/XSpark.VCL.RichEdit.h"
#include "platform/print/Printers.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include <regex>

using namespace ControlTests;

namespace {

// A rich edit printing to a PDF file on a small sheet (4 by 3 inches at
// 600 dpi), so page breaks come often.
class RichEditPrint : public TFormFixture {
protected:
    void SetUp() override
    {
        // The poppler tools read the PDF back. The skip comes before the form fixture's setup, so
        // Edit stays null, and TearDown takes that to mean there is nothing to undo.
        if (!Testing::HaveTool("pdfinfo") || !Testing::HaveTool("pdftotext") || !Testing::HaveTool("pdffonts") ||
            !Testing::HaveTool("pdftoppm"))
            GTEST_SKIP() << "poppler-utils missing";
        TFormFixture::SetUp();
        Edit = Add<TXRichEdit>(Form, Rect(0, 0, 300, 200), 0xFFFFFF);
        auto* P = New<TPrinter>();
        P->SetFileName(Folder.File("doc.pdf"));
        // In points: 288 by 216.
        P->SetPaperSize(4 * 72, 3 * 72);
        // The page rectangles below are in pixels of 600 dpi.
        P->SetResolution(600);
        // SetPrinter answers the printer it replaces. TearDown hands that one back and deletes
        // what SetPrinter returns then, which is the printer made here.
        Old = SetPrinter(P);
    }
    void TearDown() override
    {
        if (!Edit)
            return;
        delete SetPrinter(Old);
        TFormFixture::TearDown();
    }
    // A failing exit is recorded as a failure, but the output still comes back, so the test goes
    // on to its other checks.
    std::string Run(const std::vector<std::string>& Argv)
    {
        const Testing::TToolResult R = Testing::RunTool(Argv);
        EXPECT_EQ(R.ExitCode, 0) << Argv[0];
        return R.Output;
    }
    std::string Pdf() { return (Folder / "doc.pdf").string(); }
    // Runs pdfinfo on every call and answers the rest of the line after the field name, colon and
    // spaces, or an empty string when the field is missing: "Pages:     3" gives "3".
    std::string Info(const std::string& Field)
    {
        std::smatch M;
        const std::string Out = Run({ "pdfinfo", Pdf() });
        return std::regex_search(Out, M, std::regex(Field + ": +([^\n]*)")) ? std::string(M[1]) : std::string();
    }
    // Lines of 24 points exactly: nine fill a page of three inches.
    static String Entries(Integer Count)
    {
        // \sl-480 with \slmult0 gives lines of exactly 480 twips, which is 24 points; 216 / 24
        // gives the nine lines a page.
        String Rtf = u"{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20\\sl-480\\slmult0 ";
        for (Integer I = 0; I < Count; ++I)
            Rtf += (I % 3 == 0 ? u"{\\b Entry " : u"{Entry ") + IntToStr(1000 + I) + u"} ends\\par ";
        return Rtf + u"}";
    }
    // Page of the PDF as a picture to look at.
    void SavePage(Integer Page, const std::string& Name)
    {
        // -singlefile names the picture page.png with no page number, which is the name copied
        // below.
        Run({ "pdftoppm", "-png", "-r", "96", "-f", std::to_string(Page), "-l", std::to_string(Page), "-singlefile",
            Pdf(), (Folder / "page").string() });
        std::filesystem::copy_file(Folder / "page.png", Testing::TestPicturePath(Name),
            std::filesystem::copy_options::overwrite_existing);
    }
    // Answers the indices in the order the text comes out, so a lost line shows as a gap and a
    // doubled one as a repeat.
    std::vector<int> PrintedEntries()
    {
        const std::string Text = Run({ "pdftotext", Pdf(), "-" });
        std::vector<int> Seen;
        const std::regex Entry("Entry ([0-9]{4}) ends");
        for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Entry); It != std::sregex_iterator(); ++It)
            Seen.push_back(std::stoi((*It)[1]) - 1000);
        return Seen;
    }

    Testing::TTempFolder Folder;
    TXRichEdit* Edit = nullptr;
    TPrinter* Old = nullptr;
};

}

TEST_F(RichEditPrint, PagesFollowTheTextAndThePageRectangleWithNoLineLostOrDoubled)
{
    struct TCase {
        const char* Name;
        Integer Count;
        TRect PageRect; // printer pixels; empty: the whole sheet
        const char* Pages;
    };
    // 27 lines at nine a page fill three pages, and a 28th starts a fourth. The rectangle is 1080
    // pixels high at 600 dpi, which is 1.8 inches or 129.6 points: room for five 24-point lines,
    // so 27 lines take six pages. No text still prints one page.
    const TCase Cases[] = {
        { "three pages", 27, TRect(), "3" },
        { "one line more", 28, TRect(), "4" },
        { "five lines a page", 27, Rect(300, 300, 2100, 1380), "6" },
        { "empty", 0, TRect(), "1" },
    };
    for (const TCase& C : Cases) {
        Edit->SetRichText(Entries(C.Count));
        Edit->SetPageRect(C.PageRect);
        // Each print writes doc.pdf again, so the checks below read this case's output.
        Edit->Print(u"Entries");
        EXPECT_EQ(Info("Pages"), C.Pages) << C.Name;
        EXPECT_EQ(Info("Title"), "Entries") << C.Name;
        std::vector<int> Expected(size_t(C.Count));
        for (int I = 0; I < C.Count; ++I)
            Expected[size_t(I)] = I;
        EXPECT_EQ(PrintedEntries(), Expected) << C.Name;
    }
    // The fonts go in the PDF: regular and bold, embedded.
    Edit->SetRichText(Entries(4));
    Edit->Print(u"Fonts");
    const std::string Fonts = Run({ "pdffonts", Pdf() });
    EXPECT_NE(Fonts.find("DejaVuSans-Bold"), std::string::npos) << Fonts;
    EXPECT_NE(Fonts.find("DejaVuSans "), std::string::npos) << Fonts;
    // Any " no " in the pdffonts table fails this, including a "no" in its embedded column.
    EXPECT_EQ(Fonts.find(" no "), std::string::npos) << "every font embedded:\n" << Fonts;
    SavePage(1, "richedit-printed.png");
}

TEST_F(RichEditPrint, ALineTallerThanThePageIsPrintedCutAndPrintingEnds)
{
    Edit->SetRichText(
        u"{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0 Entry 1000 ends\\par{\\fs800 X\\par}Entry 1001 ends}");
    Edit->Print(u"Tall");
    // The 400-point line (\fs800) is taller than the 216-point sheet. The test expects three
    // pages, the cut line on page 2 (saved as a picture), and each entry printed once.
    EXPECT_EQ(Info("Pages"), "3");
    EXPECT_EQ(PrintedEntries(), (std::vector<int> { 0, 1 }));
    SavePage(2, "richedit-printed-tall-line.png");
}
