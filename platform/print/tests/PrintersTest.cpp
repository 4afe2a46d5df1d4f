/*
 * Tests TPrinter, which turns canvas drawing into a PDF written to a file or sent to a CUPS queue,
 * by reading the result back with the poppler command-line tools. The Printing fixture skips a
 * test when pdfinfo, pdftotext or pdftoppm is missing. It gives each test a new printer aimed at
 * job.pdf in a temporary folder of its own. It offers Tool to run a program and Rendered to
 * rasterise one page of the job into a bitmap. The tests cover device caps, text and fonts, where
 * shapes land, the order of job calls, refused destinations, a failing write, margins, a live
 * queue, the global printer and the destination list.
 */
#include "platform/gdi/PngImage.h"
#include "platform/gdi/tests/GdiTestSupport.h"
#include "platform/print/Printers.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/win/Metrics.h"
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <regex>
#include <sstream>

namespace {

using namespace GdiTest;
using Testing::RunTool;
using Testing::TTempFolder;

class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Testing::HaveTool("pdfinfo") || !Testing::HaveTool("pdftotext") || !Testing::HaveTool("pdftoppm"))
            GTEST_SKIP() << "poppler-utils missing";
        // A new printer for each test, with its file name set before any BeginDoc, so a job lands
        // in the test's own folder unless a test points it elsewhere.
        P = MakeOwned<TPrinter>();
        P->SetFileName(Folder.File("job.pdf"));
        P->SetTitle(u"Test job");
    }
    std::string Tool(const std::vector<std::string>& Argv)
    {
        const Testing::TToolResult R = RunTool(Argv);
        // EXPECT rather than ASSERT: a failing tool is reported under its program name and its
        // output still goes back to the caller.
        EXPECT_EQ(R.ExitCode, 0) << Argv[0];
        return R.Output;
    }
    std::string Pdf() const { return (Folder / "job.pdf").string(); }
    // The page rendered by pdftoppm at Dpi.
    TOwnedPtr<TBitmap> Rendered(int Page, int Dpi)
    {
        // -singlefile makes pdftoppm write page.png with no page-number suffix, the name
        // LoadFromFile reads next; -f and -l both set to Page render only that page, at Dpi.
        Tool({ "pdftoppm", "-png", "-r", std::to_string(Dpi), "-f", std::to_string(Page), "-l", std::to_string(Page),
            "-singlefile", Pdf(), (Folder / "page").string() });
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->LoadFromFile(Folder.File("page.png"));
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        Bmp->Assign(Png.get());
        return Bmp;
    }

    TTempFolder Folder;
    TOwnedPtr<TPrinter> P;
};

TEST_F(Printing, DeviceCapsDescribeTheSheetInPrinterPixels)
{
    struct TCase {
        double W, H;
        Integer Dpi;
        Integer Index, Expected;
    };
    // Expected values are the sheet's points scaled to printer pixels and rounded: 595.2756 / 72 *
    // 600 = 4960.6 gives 4961, and 841.8898 gives 7015.7, so 7016. HORZSIZE is in millimetres:
    // 595.2756 / 72 * 25.4 = 210. With no margins HORZRES equals PHYSICALWIDTH and the offset is
    // 0. Letter at 300 dpi is 612 / 72 * 300 = 2550 by 3300. An index GetDeviceCaps does not know
    // answers 0.
    const TCase Cases[] = {
        { 595.2756, 841.8898, 600, LOGPIXELSX, 600 },
        { 595.2756, 841.8898, 600, LOGPIXELSY, 600 },
        { 595.2756, 841.8898, 600, PHYSICALWIDTH, 4961 },
        { 595.2756, 841.8898, 600, PHYSICALHEIGHT, 7016 },
        { 595.2756, 841.8898, 600, HORZRES, 4961 },
        { 595.2756, 841.8898, 600, VERTRES, 7016 },
        { 595.2756, 841.8898, 600, HORZSIZE, 210 },
        { 595.2756, 841.8898, 600, VERTSIZE, 297 },
        { 595.2756, 841.8898, 600, PHYSICALOFFSETX, 0 },
        { 612, 792, 300, PHYSICALWIDTH, 2550 }, // US letter
        { 612, 792, 300, VERTRES, 3300 },
        { 612, 792, 300, 12345, 0 },
    };
    for (const TCase& C : Cases) {
        P->SetPaperSize(C.W, C.H);
        P->SetResolution(C.Dpi);
        EXPECT_EQ(P->GetDeviceCaps(C.Index), C.Expected) << C.Index << " at " << C.Dpi;
    }
    // The last case left US letter at 300 dpi in place, hence 2550.
    EXPECT_EQ(P->PageWidth(), 2550);
    // A 10 dpi resolution and a zero-width sheet are both refused with EPrinter.
    EXPECT_THROW(P->SetResolution(10), EPrinter);
    EXPECT_THROW(P->SetPaperSize(0, 100), EPrinter);
}

TEST_F(Printing, PagesHoldTheirTextAsTextInOrderWithTheFontsEmbedded)
{
    P->BeginDoc();
    EXPECT_EQ(P->PageNumber(), 1);
    const Integer Dpi = P->GetDeviceCaps(LOGPIXELSY);
    P->Canvas()->Font()->SetName(u"DejaVu Sans");
    // The fixture's printer starts at 300 dpi, as MediaMarginsMoveTheCanvasOrigin checks, so 12 pt
    // is MulDiv(12, 300, 72) = 50 pixels, passed as a negative height.
    P->Canvas()->Font()->SetHeight(-MulDiv(12, Dpi, 72));
    for (int Page = 1; Page <= 3; ++Page) {
        if (Page > 1)
            P->NewPage();
        // Three lines a third of an inch apart, an inch in from the left and top edges.
        for (int Line = 0; Line < 3; ++Line)
            P->Canvas()->TextOut(Dpi, Dpi + Line * Dpi / 3,
                UTF8ToString("Page " + std::to_string(Page) + " line " + std::to_string(Line)));
    }
    // The bold line goes on page 3, after the loop. The PDF must then carry a bold face and
    // non-Latin text, which the Bold check on pdffonts and the last wanted string confirm.
    P->Canvas()->Font()->SetStyle(StyleBit(fsBold));
    P->Canvas()->TextOut(Dpi, 2 * Dpi, u"Жирный шрифт");
    // Two NewPage calls after the first page that BeginDoc opens make 3.
    EXPECT_EQ(P->PageNumber(), 3);
    P->EndDoc();
    // After EndDoc the job is over and the canvas is gone, so all drawing has to come before it.
    EXPECT_FALSE(P->Printing());
    EXPECT_EQ(P->Canvas(), nullptr);

    const std::string Info = Tool({ "pdfinfo", Pdf() });
    EXPECT_TRUE(std::regex_search(Info, std::regex("Pages: +3\n"))) << Info;
    // No paper size was set, so the default sheet, A4 in points, is expected.
    EXPECT_TRUE(std::regex_search(Info, std::regex("Page size: +595\\.2[0-9]* x 841\\.8[0-9]* pts"))) << Info;
    EXPECT_TRUE(std::regex_search(Info, std::regex("Title: +Test job"))) << Info;

    const std::string Text = Tool({ "pdftotext", "-layout", Pdf(), "-" });
    // Each search starts where the previous string was found, so the strings must come out of
    // pdftotext in this order, across the pages.
    size_t At = 0;
    for (const char* Want : { "Page 1 line 0", "Page 1 line 1", "Page 1 line 2", "Page 2 line 0", "Page 2 line 2",
             "Page 3 line 0", "Page 3 line 2", "Жирный шрифт" }) {
        const size_t Found = Text.find(Want, At);
        ASSERT_NE(Found, std::string::npos) << Want << " in\n" << Text;
        At = Found;
    }

    // Every font is embedded (the "emb" column says yes).
    const std::string Fonts = Tool({ "pdffonts", Pdf() });
    std::istringstream Rows(Fonts);
    std::string Row;
    int Listed = 0;
    while (std::getline(Rows, Row)) {
        // Skips the pdffonts header line, its dashed rule and blank lines; every other row is one
        // font.
        if (Row.rfind("name", 0) == 0 || Row.rfind("----", 0) == 0 || Row.empty())
            continue;
        ++Listed;
        // After the encoding come the emb, sub and uni columns, then the object number and
        // generation; emb must read yes.
        EXPECT_TRUE(std::regex_search(Row, std::regex(" yes +(yes|no) +(yes|no) +[0-9]+ +[0-9]+$"))) << Row;
    }
    EXPECT_GT(Listed, 0) << Fonts;
    EXPECT_NE(Fonts.find("Bold"), std::string::npos) << Fonts;
}

TEST_F(Printing, ShapesAndPicturesLandWhereTheCanvasPutsThem)
{
    // 96 dpi on a small sheet, so printer pixels and rendered pixels match.
    P->SetResolution(96);
    P->SetPaperSize(300, 225); // 400 x 300 pixels
    P->BeginDoc();
    TCanvas* C = P->Canvas();
    C->Brush()->SetColor(clWhite);
    C->FillRect(Rect(0, 0, 400, 300));
    C->Brush()->SetColor(TColor(0x0000FF)); // red
    C->FillRect(Rect(20, 20, 120, 80));
    C->Brush()->SetColor(TColor(0xFF0000)); // blue
    C->Pen()->SetColor(clBlack);
    C->Pen()->SetWidth(3);
    // Rectangle fills with the blue brush and frames with the 3-pixel black pen, so the probe at x
    // 151 hits the frame and the one at 200 the inside.
    C->Rectangle(Rect(150, 20, 250, 80));
    const TPoint Tri[] = { Point(280, 80), Point(330, 20), Point(380, 80) };
    C->Brush()->SetColor(TColor(0x00A000));
    C->Polygon(Tri);
    C->Pen()->SetWidth(1);
    C->MoveTo(20, 100);
    C->LineTo(380, 100);
    auto Pic = SolidBitmap(pf24bit, 4, 4, TColor(0x00FFFF)); // yellow
    // Zeroing the first three bytes of row 0 blacks out the top-left pixel of the 24-bit picture.
    // Stretched from 4 to 100 pixels, each source pixel covers 25, so that one spans 20..45 by
    // 120..145 on the page.
    std::fill_n(Pic->ScanLine(0), 3, Byte(0));
    C->StretchDraw(Rect(20, 120, 120, 220), Pic.get());
    // A clear brush keeps the text from painting a background box over the shapes under it.
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetName(u"DejaVu Sans");
    C->Font()->SetHeight(-20);
    C->Font()->SetStyle(StyleBit(fsUnderline) | StyleBit(fsStrikeOut));
    C->TextOut(150, 140, u"Printed text");
    TRect R = Rect(150, 200, 380, 290);
    C->Font()->SetStyle(0);
    // DT_WORDBREAK wraps inside R and DT_CENTER centres each line; the text check later looks only
    // for the word "wrapped".
    C->DrawText(u"A &wrapped DrawText line that breaks", R, DT_WORDBREAK | DT_CENTER);
    // Clipped away: the clip region holds.
    C->SetClipRect(Rect(0, 0, 10, 10));
    // The clip is the top-left 10 x 10, so this black fill at 300..390 must leave white there. The
    // clip's own corner at 5,5 must stay white too, since nothing was drawn in it.
    C->Brush()->SetColor(clBlack);
    C->FillRect(Rect(300, 150, 390, 190));
    P->EndDoc();

    auto Page = Rendered(1, 96);
    SavePicture(Page.get(), "print-shapes-page.png");
    const TBitmap* B = Page.get();
    ASSERT_EQ(B->Width(), 400);
    ASSERT_EQ(B->Height(), 300);
    struct TProbe {
        Integer X, Y;
        int R, G, Bl;
    };
    const TProbe Probes[] = {
        { 70, 50, 255, 0, 0 }, // the red fill
        { 200, 50, 0, 0, 255 }, // the blue rectangle's inside
        { 151, 50, 0, 0, 0 }, // its frame
        { 330, 70, 0, 160, 0 }, // the triangle
        { 200, 100, 0, 0, 0 }, // the line
        { 100, 200, 255, 255, 0 }, // the picture's yellow
        { 30, 130, 0, 0, 0 }, // its black top-left pixel, stretched
        { 350, 170, 255, 255, 255 }, // the clipped fill left nothing
        { 5, 5, 255, 255, 255 },
    };
    // Colours are compared through Near with a tolerance of 40.
    for (const TProbe& Pr : Probes)
        EXPECT_TRUE(Near(PixelAt(B, Pr.X, Pr.Y), Pr.R, Pr.G, Pr.Bl, 40)) << Pr.X << "," << Pr.Y;
    const std::string Text = Tool({ "pdftotext", Pdf(), "-" });
    EXPECT_NE(Text.find("Printed text"), std::string::npos) << Text;
    EXPECT_NE(Text.find("wrapped"), std::string::npos) << Text;
}

TEST_F(Printing, AJobEndsOnceAndAnAbortedOneDeliversNothing)
{
    // Seeding job.pdf with three bytes shows whether anything writes it later: an aborted job and
    // a dropped one must both leave them unchanged.
    Testing::WriteFileBytes(Folder / "job.pdf", { 'o', 'l', 'd' });
    // NewPage and EndDoc outside a job throw. So do a second BeginDoc and a resolution change
    // inside a job.
    EXPECT_THROW(P->NewPage(), EPrinter);
    EXPECT_THROW(P->EndDoc(), EPrinter);
    P->BeginDoc();
    EXPECT_THROW(P->BeginDoc(), EPrinter);
    EXPECT_THROW(P->SetResolution(300), EPrinter);
    P->Canvas()->TextOut(100, 100, u"never printed");
    // Abort ends the job without writing what was drawn so far.
    P->Abort();
    EXPECT_TRUE(P->Aborted());
    EXPECT_FALSE(P->Printing());
    EXPECT_EQ(Testing::ReadFileBytes(Folder / "job.pdf"), (Testing::Bytes { 'o', 'l', 'd' }));
    // A printer freed in the middle of a job drops it too.
    P->BeginDoc();
    // Destroying the printer while its job is open must not deliver the job.
    P.reset();
    EXPECT_EQ(Testing::ReadFileBytes(Folder / "job.pdf"), (Testing::Bytes { 'o', 'l', 'd' }));
}

TEST_F(Printing, ADestinationThatCannotTakeTheJobIsAnError)
{
    // A file in a folder that does not exist: the job does not start.
    P->SetFileName(Folder.File("no/such/folder/job.pdf"));
    // BeginDoc fails at once when the file cannot be created, and the printer stays idle.
    EXPECT_THROW(P->BeginDoc(), EPrinter);
    EXPECT_FALSE(P->Printing());
    // No file and CUPS with no scheduler listening: there is no printer to
    // start a job on, and the error says so.
    P->SetFileName(u"");
    // Points CUPS at port 9 on the loopback address, where no scheduler is expected to answer.
    // cupsSetServer(nullptr) afterwards returns to the default server for the tests that follow.
    cupsSetServer("127.0.0.1:9");
    // An empty name asks for the default printer, and "nowhere" names a queue; each must fail with
    // its own message.
    for (const String& Name : { String(), String(u"nowhere") }) {
        P->SetPrinterName(Name);
        try {
            P->BeginDoc();
            ADD_FAILURE() << "a job started with nowhere to go";
        } catch (const EPrinter& E) {
            EXPECT_NE(E.Message().find(Name.empty() ? u"no default printer" : u"not found"), String::npos)
                << StringToUTF8(E.Message());
        }
        EXPECT_FALSE(P->Printing());
    }
    cupsSetServer(nullptr);
}

// A write that fails part-way (the file size limit, in a process of its
// own) is an error of EndDoc; no half PDF is left and the old file stays.
TEST_F(Printing, AWriteFailureKeepsTheOldFile)
{
    // The child branch. The parent sets X_TEST_CUT_PRINT to the target path and runs this same
    // test in a new process, so the file size limit set here never applies to the parent.
    if (const char* Target = std::getenv("X_TEST_CUT_PRINT")) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        std::signal(SIGXFSZ, SIG_IGN);
        // 2000 bytes is both the soft and the hard limit. The 200 lines below are expected to need
        // more than that, so EndDoc's write stops part-way.
        const rlimit Limit { 2000, 2000 };
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Limit), 0);
        P->SetFileName(UTF8ToString(Target));
        P->BeginDoc();
        for (int I = 0; I < 200; ++I)
            P->Canvas()->TextOut(100, 100 + 20 * I,
                u"A line of text that fills the page " + UTF8ToString(std::to_string(I)));
        EXPECT_THROW(P->EndDoc(), EPrinter);
        EXPECT_FALSE(P->Printing());
        return;
    }
    Testing::WriteFileBytes(Folder / "job.pdf", { 'o', 'l', 'd' });
    // Runs this test again in a child with the variable set; its exit code is 0 only if the
    // child's own expectations held.
    const Testing::TToolResult Child = Testing::RunThisTestWith({ "X_TEST_CUT_PRINT=" + Pdf() });
    EXPECT_EQ(Child.ExitCode, 0) << Child.Output;
    EXPECT_EQ(Testing::ReadFileBytes(Folder / "job.pdf"), (Testing::Bytes { 'o', 'l', 'd' }));
    size_t Files = 0;
    // A count of one means the folder holds job.pdf and nothing beside it.
    for ([[maybe_unused]] const auto& E : std::filesystem::directory_iterator(Folder.Path()))
        ++Files;
    EXPECT_EQ(Files, 1u);
}

// Media with unprintable margins: the canvas starts at the printable
// corner, so what is drawn at (0, 0) lands a quarter inch in.
TEST_F(Printing, MediaMarginsMoveTheCanvasOrigin)
{
    // The fixture's printer starts at 300 dpi on A4, which the sizes below rely on.
    EXPECT_EQ(P->Resolution(), 300);
    TPrinterMedia Media;
    Media.Left = Media.Top = Media.Right = Media.Bottom = 18; // 0.25 in
    P->SetMedia(Media);
    // 18 pt at 300 dpi is 18 / 72 * 300 = 75 pixels. PHYSICALWIDTH stays the whole sheet, 595.2756
    // / 72 * 300 = 2480, while HORZRES drops the two 75-pixel margins.
    EXPECT_EQ(P->GetDeviceCaps(PHYSICALOFFSETX), 75);
    EXPECT_EQ(P->GetDeviceCaps(PHYSICALOFFSETY), 75);
    EXPECT_EQ(P->GetDeviceCaps(PHYSICALWIDTH), 2480);
    EXPECT_EQ(P->GetDeviceCaps(HORZRES), 2480 - 150);
    P->BeginDoc();
    P->Canvas()->Brush()->SetColor(0x000000);
    P->Canvas()->FillRect(Rect(0, 0, 75, 75));
    P->EndDoc();
    // At 72 dpi one rendered pixel is one point: pixel 10 lies in the margin, 27 inside the
    // square, 40 beyond it.
    auto B = Rendered(1, 72);
    // 75 px at 300 dpi from a corner 18 pt in: 18 .. 36 pt.
    EXPECT_TRUE(Near(PixelAt(B.get(), 10, 10), 255, 255, 255, 2));
    EXPECT_TRUE(Near(PixelAt(B.get(), 27, 27), 0, 0, 0, 2));
    EXPECT_TRUE(Near(PixelAt(B.get(), 40, 40), 255, 255, 255, 2));
    // 580 pt plus the 18 pt right margin exceeds the 595.28 pt width, so no printable width
    // remains.
    Media.Left = 580; // no room left between the margins
    EXPECT_THROW(P->SetMedia(Media), EPrinter);
}

// Where a CUPS scheduler runs with a PDF queue, a job reaches it.
TEST_F(Printing, AJobReachesACupsPdfQueue)
{
    // Runs only where lpstat exists and reports the scheduler running.
    if (!Testing::HaveTool("lpstat") ||
        Testing::RunTool({ "lpstat", "-r" }).Output.find("is running") == std::string::npos)
        GTEST_SKIP() << "no CUPS scheduler runs here (lpstat -r)";
    const std::string Queues = Testing::RunTool({ "lpstat", "-v" }).Output;
    const std::smatch M = [&] {
        std::smatch R;
        // lpstat -v lines read "device for NAME: URI". The capture takes the first queue whose URI
        // starts with cups-pdf.
        std::regex_search(Queues, R, std::regex("device for ([^:]+): cups-pdf"));
        return R;
    }();
    if (M.empty())
        GTEST_SKIP() << "the scheduler has no cups-pdf queue";
    // With an empty file name the job goes to the named queue instead of a file.
    P->SetFileName(u"");
    P->SetPrinterName(UTF8ToString(M[1].str()));
    P->SetCopies(1);
    P->BeginDoc();
    P->Canvas()->TextOut(300, 300, u"To the queue");
    // Only delivery without an error is checked, not where the queue puts the PDF.
    EXPECT_NO_THROW(P->EndDoc());
}

TEST(PrinterGlobal, IsMadeOnceAndCanBeReplaced)
{
    // Printer() makes the global printer on first use and answers the same one afterwards.
    TPrinter* First = Printer();
    EXPECT_EQ(Printer(), First);
    TPrinter* Mine = New<TPrinter>();
    // SetPrinter hands back the printer it replaces, which TOwnedPtr then owns and frees.
    TOwnedPtr<TPrinter> Old(SetPrinter(Mine));
    EXPECT_EQ(Old.get(), First);
    EXPECT_EQ(Printer(), Mine);
    // Passing nullptr returns Mine, and Printer() afterwards still answers a printer.
    TOwnedPtr<TPrinter> Back(SetPrinter(nullptr));
    EXPECT_EQ(Back.get(), Mine);
    EXPECT_NE(Printer(), nullptr);
}

} // namespace

TEST(PrinterDestinationsList, NoSchedulerListsNoneAndTheStandardSheetsAreSound)
{
    cupsSetServer("127.0.0.1:9");
    // With no scheduler reachable the destination list is empty rather than an error.
    EXPECT_TRUE(PrinterDestinations().empty());
    cupsSetServer(nullptr);
    // Where a scheduler runs, every destination listed names its sheets
    // soundly (the default first when it has one).
    for (const TPrinterDestination& D : PrinterDestinations()) {
        // Each listed destination has a name and at most 64 sheets, and each sheet's side margins
        // leave some width to print on.
        EXPECT_FALSE(D.Name.empty());
        EXPECT_LE(D.Media.size(), 64u);
        for (const TPrinterMediaChoice& M : D.Media)
            EXPECT_LT(M.Media.Left + M.Media.Right, M.Media.Width) << StringToUTF8(M.Name);
    }
    const std::vector<TPrinterMediaChoice> Sheets = StandardPaperSizes();
    // Four standard sheets: A4 first, matching TPrinterMedia's default size, and Letter third.
    ASSERT_EQ(Sheets.size(), 4u);
    EXPECT_EQ(Sheets[0].Name, u"A4");
    EXPECT_NEAR(Sheets[0].Media.Width, TPrinterMedia().Width, 0.01);
    EXPECT_NEAR(Sheets[0].Media.Height, TPrinterMedia().Height, 0.01);
    EXPECT_NEAR(Sheets[2].Media.Width, 612, 0.01); // Letter: 8.5 in
}
