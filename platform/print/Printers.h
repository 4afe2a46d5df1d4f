// TPrinter: print jobs as PDF pages, sent to a CUPS destination or written
// to a file.
//
//     TPrinter* P = Printer();
//     P->SetTitle(u"Report");
//     P->BeginDoc();
//     P->Canvas()->TextOut(600, 600, u"Page one");   // printer pixels
//     P->NewPage();
//     ...
//     P->EndDoc();                                     // the job leaves here
//
// A page is a cairo PDF page drawn through a TCairoCanvas, so whatever a
// window bitmap or a metafile is painted with prints the same way, and text
// stays text (its fonts embedded). Canvas coordinates are printer pixels
// at Resolution() dots per inch over the whole sheet. The job is kept in
// memory until EndDoc for a CUPS destination, which then gets one PDF
// document; a file destination is written as the pages are made into a
// temporary file that takes the file's place at EndDoc (an aborted or
// failed job leaves the old file as it was). The sheet and its printable
// area come from the destination's default media, else A4 without margins.
#pragma once
#include "platform/gdi/CairoCanvas.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SafeSave.h"
#include <optional>
#include <string>
#include <vector>

X_EXCEPTION(EPrinter, Exception)

// Indexes of TPrinter::GetDeviceCaps besides LOGPIXELSX and LOGPIXELSY
// (platform/win/Metrics.h): millimetres, printer pixels of the printable area and
// of the sheet, and where the printable area starts on the sheet.
constexpr Integer HORZSIZE = 4;
constexpr Integer VERTSIZE = 6;
constexpr Integer HORZRES = 8;
constexpr Integer VERTRES = 10;
constexpr Integer PHYSICALWIDTH = 110;
constexpr Integer PHYSICALHEIGHT = 111;
constexpr Integer PHYSICALOFFSETX = 112;
constexpr Integer PHYSICALOFFSETY = 113;

// A sheet and the margins a printer cannot reach, in points.
struct TPrinterMedia {
    double Width = 595.2756, Height = 841.8898; // A4: 210 x 297 mm
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// How the sheet lies: as the media is given (poMedia), or turned a quarter
// turn, margins with it, where the media lies the other way.
enum TPrinterOrientation { poMedia, poPortrait, poLandscape };

class TPrinter : public TObject {
    X_CLASS(TPrinter, TObject)
public:
    void Create() override { }
    ~TPrinter() override;

    // The job's name in the queue and the PDF's title.
    String Title() const { return FTitle; }
    void SetTitle(const String& Value) { FTitle = Value; }
    // Where jobs go: with a file name, a PDF file there; else the CUPS
    // destination PrinterName (empty: the default destination).
    String FileName() const { return FFileName; }
    void SetFileName(const String& Value) { FFileName = Value; }
    String PrinterName() const { return FPrinterName; }
    void SetPrinterName(const String& Value) { FPrinterName = Value; }
    // The sheet in points (1/72 inch); A4 unless set. Raises EPrinter while
    // printing or for a side outside 1..14400.
    void SetPaperSize(double WidthPoints, double HeightPoints);
    // The sheet with its unprintable margins; the same checks as
    // SetPaperSize, and the margins must leave room on the sheet. A CUPS
    // job takes its destination's default media instead.
    void SetMedia(const TPrinterMedia& Media);
    const TPrinterMedia& Media() const { return FMedia; }
    // poMedia unless set; raises EPrinter while printing.
    TPrinterOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TPrinterOrientation Value);
    // The media as the job lies on it: turned for the orientation.
    TPrinterMedia Sheet() const;
    // Copies of the job, 1 unless set (at least 1).
    Integer Copies() const { return FCopies; }
    void SetCopies(Integer Value);
    // Dots per inch, 300 unless set; raises EPrinter while printing or
    // outside 72..2400.
    Integer Resolution() const { return FResolution; }
    void SetResolution(Integer Dpi);

    // Raises EPrinter when a job is already running, when there is neither
    // a file nor a printer to print to, or when the file cannot be made.
    void BeginDoc();
    // Raises EPrinter when no job is running.
    void NewPage();
    // Ends the job and delivers it; raises EPrinter when no job is running
    // or the destination refuses it (the job is gone either way).
    void EndDoc();
    // Drops the running job; nothing is delivered and a file destination
    // keeps what it had.
    void Abort();
    bool Printing() const { return FCanvas != nullptr; }
    bool Aborted() const { return FAborted; }
    // 1 on the first page; 0 outside a job.
    Integer PageNumber() const { return FPageNumber; }
    // The page's canvas while printing; null otherwise. Its origin is the
    // printable area's corner (PHYSICALOFFSETX/Y on the sheet).
    TCairoCanvas* Canvas() const { return FCanvas.get(); }
    Integer PageWidth() const { return GetDeviceCaps(HORZRES); }
    Integer PageHeight() const { return GetDeviceCaps(VERTRES); }
    // What the printer's device context answers for Index; 0 for an index
    // it does not know.
    Integer GetDeviceCaps(Integer Index) const;

private:
    // Takes the PDF's bytes as cairo makes them.
    friend struct TPrinterPdfWriter;
    void Finish();
    void Send(const std::string& Pdf);
    // The destination's default media; raises EPrinter when there is no
    // such destination.
    void TakeDestinationMedia();

    String FTitle;
    String FFileName;
    String FPrinterName;
    TPrinterMedia FMedia;
    TPrinterOrientation FOrientation = poMedia;
    Integer FCopies = 1;
    Integer FResolution = 300;
    TOwnedPtr<TReplacementFileStream> FFile;
    String FWriteError;
    bool FAborted = false;
    Integer FPageNumber = 0;
    std::string FPdf;
    struct _cairo_surface* FSurface = nullptr;
    cairo_t* FCr = nullptr;
    TOwnedPtr<TCairoCanvas> FCanvas;
};

// The process's printer, made on first use.
TPrinter* Printer();
// Puts NewPrinter (owned from then on) in the old one's place and answers
// the old one, which the caller then owns; null makes a fresh one on the
// next use.
TPrinter* SetPrinter(TPrinter* NewPrinter);

// A CUPS destination as a print dialog lists it: its name, whether it is
// the default, and the sheets it takes (its default first).
struct TPrinterMediaChoice {
    String Name;
    TPrinterMedia Media;
};
struct TPrinterDestination {
    String Name;
    bool IsDefault = false;
    std::vector<TPrinterMediaChoice> Media;
};
// The destinations CUPS knows (none when there is no CUPS), in its order;
// at most 256 of them with at most 64 sheets each.
std::vector<TPrinterDestination> PrinterDestinations();
// The sheets offered without a destination's list: A4, A5, Letter, Legal.
std::vector<TPrinterMediaChoice> StandardPaperSizes();
