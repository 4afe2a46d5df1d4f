/*
 * Prints rich documents to a PDF file through TPrinter and checks the output with the pdfinfo,
 * pdftotext and pdftoppm tools. PrintDocument runs the page loop, pairing FormatRange, which works
 * in twips, with DrawRange, which draws in device pixels. The RichPrint fixture writes into a
 * temporary folder on a small sheet and skips when the tools are absent. One test checks that
 * sixty numbered entries appear in order exactly once across page breaks and keeps page 2 as a
 * picture. The other checks that a line taller than the page still lets printing end.
 */
#include "platform/richedit/tests/RichTestSupport.h"
#include "platform/print/Printers.h"
#include "platform/richedit/RichLayout.h"
#include "platform/win/Metrics.h"
#include <regex>

using namespace RichTesting;

namespace {

// The printer's page loop: each pass formats one page from the first
// character not yet printed and must take a line, so printing ends.
// Answers the pages printed.
Integer PrintDocument(TPrinter* P, const TRichDocument& Doc)
{
    const Integer Dx = P->GetDeviceCaps(LOGPIXELSX), Dy = P->GetDeviceCaps(LOGPIXELSY);
    // The page is given to FormatRange in twips, converted from device pixels with the printer's
    // dots per inch. DrawRange gets those same Dx and Dy back so it can map the layout onto
    // pixels.
    const TRect Page { 0, 0, PixelsToTwips(P->PageWidth(), Dx), PixelsToTwips(P->PageHeight(), Dy) };
    P->BeginDoc();
    // Pages starts at 1 because the first page is drawn before any check.
    Integer Next = 0, Pages = 1;
    for (;;) {
        const TRichPage Laid = FormatRange(Doc, Next, Page, true);
        DrawRange(P->Canvas(), Doc, Laid, Dx, Dy, Rect(0, 0, P->PageWidth(), P->PageHeight()));
        // Stops when all text is laid out, or when a page made no progress. Without the second
        // test, a formatter stuck at Next would loop forever.
        if (Laid.Next >= Doc.Length() || Laid.Next <= Next)
            break;
        Next = Laid.Next;
        P->NewPage();
        ++Pages;
    }
    P->EndDoc();
    return Pages;
}

class RichPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Testing::HaveTool("pdfinfo") || !Testing::HaveTool("pdftotext") || !Testing::HaveTool("pdftoppm"))
            GTEST_SKIP() << "poppler-utils missing";
        P = MakeOwned<TPrinter>();
        P->SetFileName(Folder.File("doc.pdf"));
        // A small sheet, so page breaks come often.
        P->SetPaperSize(4 * 72, 3 * 72);
    }
    std::string Run(const std::vector<std::string>& Argv)
    {
        const Testing::TToolResult R = Testing::RunTool(Argv);
        EXPECT_EQ(R.ExitCode, 0) << Argv[0];
        return R.Output;
    }
    Integer PdfPages()
    {
        std::smatch M;
        const std::string Info = Run({ "pdfinfo", (Folder / "doc.pdf").string() });
        // Answers -1 when pdfinfo shows no Pages line, so a comparison with a real count fails.
        return std::regex_search(Info, M, std::regex("Pages: +([0-9]+)")) ? std::stoi(M[1]) : -1;
    }

    Testing::TTempFolder Folder;
    TOwnedPtr<TPrinter> P;
};

TEST_F(RichPrint, NoLineIsLostOrDoubledAtPageBreaks)
{
    TRichDocument Doc;
    TRichCharFormat F;
    F.Effects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;
    const Integer Count = 60;
    for (Integer I = 0; I < Count; ++I) {
        // Heights cycle through 200, 280, 360 and 440. Bold falls on every third entry and
        // underline on every fifth, while the auto colors are kept. Mixed line heights move where
        // the page breaks fall.
        F.Height = 200 + (I % 4) * 80;
        F.Effects =
            (F.Effects & ~(CFE_BOLD | CFE_UNDERLINE)) | (I % 3 == 0 ? CFE_BOLD : 0) | (I % 5 == 0 ? CFE_UNDERLINE : 0);
        Doc.Append(u"Entry " + S(std::to_string(1000 + I)) + u" ends here", F);
        // Separators go only between entries, so no empty paragraph trails the last one.
        if (I + 1 < Count)
            Doc.Append(u"\r", F);
    }
    const Integer Pages = PrintDocument(P.get(), Doc);
    EXPECT_GT(Pages, 3);
    EXPECT_EQ(PdfPages(), Pages);

    const std::string Text = Run({ "pdftotext", (Folder / "doc.pdf").string(), "-" });
    std::vector<int> Seen;
    const std::regex Entry("Entry ([0-9]{4}) ends here");
    // Numbers are collected in the PDF's text order. Matching 0 to 59 exactly means no entry was
    // lost, doubled or reordered.
    for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Entry); It != std::sregex_iterator(); ++It)
        Seen.push_back(std::stoi((*It)[1]) - 1000);
    std::vector<int> Expected(Count);
    for (int I = 0; I < Count; ++I)
        Expected[size_t(I)] = I;
    EXPECT_EQ(Seen, Expected) << Text;

    // Renders only page 2, at 96 dpi, into page.png, which is then copied out as a test picture.
    Run({ "pdftoppm", "-png", "-r", "96", "-f", "2", "-l", "2", "-singlefile", (Folder / "doc.pdf").string(),
        (Folder / "page").string() });
    std::filesystem::copy_file(Folder / "page.png", Testing::TestPicturePath("richedit-printed-page-2.png"),
        std::filesystem::copy_options::overwrite_existing);
}

TEST_F(RichPrint, ALineTallerThanThePageIsPrintedCutAndPrintingEnds)
{
    TRichDocument Doc;
    TRichCharFormat Huge;
    Huge.Height = 400 * 20; // 400 points on a sheet 3 inches high
    TRichCharFormat Small;
    Doc.Append(u"before\r", Small);
    Doc.Append(u"X\r", Huge);
    Doc.Append(u"after", Small);
    // Three pages are expected: before, then the tall line cut to one page, then after. This shows
    // the loop moved past the line that cannot fit.
    const Integer Pages = PrintDocument(P.get(), Doc);
    EXPECT_EQ(Pages, 3);
    EXPECT_EQ(PdfPages(), 3);
    const std::string Text = Run({ "pdftotext", (Folder / "doc.pdf").string(), "-" });
    EXPECT_LT(Text.find("before"), Text.find("after")) << Text;
}

} // namespace
