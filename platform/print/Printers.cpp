/*
 * Renders print jobs as PDF through cairo, delivers them to a file or a CUPS queue, and lists CUPS
 * destinations with their sheets. BeginDoc picks the sheet, creates a cairo PDF surface and scales
 * its context so the canvas draws in printer pixels from the printable corner. For a CUPS job the
 * sheet is the destination's default media. The surface's bytes pass through TPrinterPdfWriter
 * into FFile or into the FPdf buffer. EndDoc and Abort both call Finish to flush and free the
 * cairo objects; EndDoc then commits the replacement file or submits the buffered PDF to CUPS.
 * Printing() is true only while FCanvas exists, and the media, orientation and resolution setters
 * refuse to run during that time.
 */
#include "platform/print/Printers.h"
#include "platform/rtl/SafeSave.h"
#include "platform/win/Metrics.h"
#include <cairo-pdf.h>
#include <algorithm>
#include <cmath>
#include <cups/cups.h>

X_REGISTER_CLASS(TPrinter)

namespace {

// Points to printer pixels at Dpi.
Integer PointsToPixels(double Points, Integer Dpi)
{
    // The result is rounded, not truncated: 595.2756 points at 300 dpi gives 2480.315, so 2480
    // pixels.
    return Integer(std::lround(Points * Dpi / 72.0));
}

TOwnedPtr<TPrinter> ThePrinter;

} // namespace

TPrinter::~TPrinter()
{
    // A running job is aborted, which frees the cairo objects and drops the file stream without
    // Commit.
    if (Printing())
        Abort();
}

void TPrinter::SetPaperSize(double WidthPoints, double HeightPoints)
{
    TPrinterMedia M;
    M.Width = WidthPoints;
    M.Height = HeightPoints;
    SetMedia(M);
}

void TPrinter::SetMedia(const TPrinterMedia& Media)
{
    if (Printing())
        throw EPrinter(u"Cannot change the paper while printing");
    const TPrinterMedia& M = Media;
    // The condition is written as a negated conjunction, so a NaN side fails every comparison and
    // is rejected too.
    if (!(M.Width >= 1 && M.Width <= 14400 && M.Height >= 1 && M.Height <= 14400))
        throw EPrinter(u"Paper size out of range");
    // Margins must be non-negative, and opposite margins together must be strictly less than their
    // side. For example, width 595 with left and right margins of 300 each is rejected.
    if (!(M.Left >= 0 && M.Top >= 0 && M.Right >= 0 && M.Bottom >= 0 && M.Left + M.Right < M.Width &&
            M.Top + M.Bottom < M.Height))
        throw EPrinter(u"Paper margins out of range");
    // FMedia is assigned only after both checks pass, so a rejected call leaves the previous media
    // in place.
    FMedia = Media;
}

void TPrinter::SetOrientation(TPrinterOrientation Value)
{
    if (Printing())
        throw EPrinter(u"Cannot change the orientation while printing");
    FOrientation = Value;
}

TPrinterMedia TPrinter::Sheet() const
{
    // The media is kept unchanged for poMedia, or when it already lies as asked: landscape with
    // width above height, or portrait otherwise. A square sheet counts as portrait. For example,
    // A4 with poLandscape becomes 841.89 wide by 595.28 high.
    if (FOrientation == poMedia || (FOrientation == poLandscape) == (FMedia.Width > FMedia.Height))
        return FMedia;
    // A quarter turn: the sheet's left edge becomes its bottom.
    TPrinterMedia M;
    M.Width = FMedia.Height;
    M.Height = FMedia.Width;
    M.Left = FMedia.Top;
    M.Top = FMedia.Right;
    M.Right = FMedia.Bottom;
    M.Bottom = FMedia.Left;
    return M;
}

void TPrinter::SetCopies(Integer Value)
{
    // Zero and negative counts become 1.
    FCopies = std::max(Value, 1);
}

void TPrinter::SetResolution(Integer Dpi)
{
    if (Printing())
        throw EPrinter(u"Cannot change the resolution while printing");
    if (Dpi < 72 || Dpi > 2400)
        throw EPrinter(u"Resolution out of range");
    FResolution = Dpi;
}

Integer TPrinter::GetDeviceCaps(Integer Index) const
{
    // Sheet() is recomputed on every call, so all answers follow the current orientation and
    // media.
    const TPrinterMedia Media = Sheet();
    switch (Index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return FResolution;
    case HORZRES: return PointsToPixels(Media.Width - Media.Left - Media.Right, FResolution);
    case VERTRES: return PointsToPixels(Media.Height - Media.Top - Media.Bottom, FResolution);
    case PHYSICALWIDTH: return PointsToPixels(Media.Width, FResolution);
    case PHYSICALHEIGHT: return PointsToPixels(Media.Height, FResolution);
    // The sizes are in millimetres: 595.2756 points times 25.4 / 72 is 210.0, so A4 without
    // margins answers 210.
    case HORZSIZE: return Integer(std::lround((Media.Width - Media.Left - Media.Right) * 25.4 / 72.0));
    case VERTSIZE: return Integer(std::lround((Media.Height - Media.Top - Media.Bottom) * 25.4 / 72.0));
    case PHYSICALOFFSETX: return PointsToPixels(Media.Left, FResolution);
    case PHYSICALOFFSETY: return PointsToPixels(Media.Top, FResolution);
    default: return 0;
    }
}

void TPrinter::TakeDestinationMedia()
{
    const std::string Name = StringToUTF8(FPrinterName);
    // An empty name passes null, which asks CUPS for its default destination.
    cups_dest_t* Dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, Name.empty() ? nullptr : Name.c_str(), nullptr);
    if (!Dest)
        throw EPrinter(Name.empty() ? String(u"There is no default printer currently selected")
                                    : u"Printer \"" + FPrinterName + u"\" not found");
    // Hundredths of a millimetre to points.
    auto Points = [](int V) { return V * 72.0 / 2540.0; };
    cups_dinfo_t* Info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, Dest);
    cups_size_t Size {};
    // Size starts zeroed, and only a default size with positive width and length is used.
    if (Info && cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, Dest, Info, 0, &Size) && Size.width > 0 && Size.length > 0) {
        TPrinterMedia M;
        M.Width = Points(Size.width);
        M.Height = Points(Size.length);
        M.Left = Points(Size.left);
        M.Top = Points(Size.top);
        M.Right = Points(Size.right);
        M.Bottom = Points(Size.bottom);
        try {
            // BeginDoc calls this before FCanvas exists, so SetMedia's printing check passes and
            // only its range checks can reject the media.
            SetMedia(M);
        } catch (const EPrinter&) { // a destination's nonsense media: A4
            FMedia = TPrinterMedia();
        }
    } else
        FMedia = TPrinterMedia();
    // Info and Dest are both released whichever media was chosen.
    if (Info)
        cupsFreeDestInfo(Info);
    cupsFreeDests(1, Dest);
}

// Closure is the TPrinter passed at surface creation. Without a file, bytes accumulate in FPdf.
// With a file, after the first write error every later write fails without touching the file, and
// that first message is kept. Exceptions are converted into a cairo status here instead of passing
// through cairo.
struct TPrinterPdfWriter {
    static cairo_status_t Write(void* Closure, const unsigned char* Data, unsigned int Length);
};

cairo_status_t TPrinterPdfWriter::Write(void* Closure, const unsigned char* Data, unsigned int Length)
{
    auto* Self = static_cast<TPrinter*>(Closure);
    if (!Self->FFile) {
        Self->FPdf.append(reinterpret_cast<const char*>(Data), Length);
        return CAIRO_STATUS_SUCCESS;
    }
    if (!Self->FWriteError.empty())
        return CAIRO_STATUS_WRITE_ERROR;
    try {
        Self->FFile->WriteBuffer(Data, Int64(Length));
        return CAIRO_STATUS_SUCCESS;
    } catch (const Exception& E) { // kept for EndDoc, which reports it
        Self->FWriteError = E.Message();
        return CAIRO_STATUS_WRITE_ERROR;
    }
}

void TPrinter::BeginDoc()
{
    if (Printing())
        throw EPrinter(u"Printing in progress");
    // Leftovers from a previous job are cleared here.
    FPdf.clear();
    FWriteError.clear();
    // For a CUPS job, TakeDestinationMedia may throw before any cairo object exists, so there is
    // nothing to release. For a file job, a creation error is rethrown as EPrinter.
    if (FFileName.empty())
        TakeDestinationMedia();
    else
        try {
            FFile.reset(New<TReplacementFileStream>(FFileName));
        } catch (const EFCreateError& E) {
            throw EPrinter(u"Cannot write the print file: " + E.Message());
        }
    const TPrinterMedia Media = Sheet();
    // The surface is sized in points to the oriented sheet.
    FSurface = cairo_pdf_surface_create_for_stream(TPrinterPdfWriter::Write, this, Media.Width, Media.Height);
    cairo_pdf_surface_set_metadata(FSurface, CAIRO_PDF_METADATA_TITLE, StringToUTF8(FTitle).c_str());
    FCr = cairo_create(FSurface);
    // A failed surface also leaves the context in error, so this one check covers both. FFile is
    // dropped without Commit, which leaves the old file alone.
    if (cairo_status(FCr) != CAIRO_STATUS_SUCCESS) {
        Finish();
        FFile.reset();
        throw EPrinter(u"Cannot start the print job");
    }
    // Printer pixels from the printable area's corner.
    cairo_translate(FCr, Media.Left, Media.Top);
    // The translation comes first, so a canvas pixel x lands at Left + x * 72 / Resolution points.
    // At 300 dpi, pixel 600 is 144 points, two inches past the margin.
    cairo_scale(FCr, 72.0 / FResolution, 72.0 / FResolution);
    // Printing() turns true only here, so any throw earlier in BeginDoc leaves the printer not
    // printing.
    FCanvas = MakeOwned<TCairoCanvas>(FCr, Rect(0, 0, PageWidth(), PageHeight()));
    FAborted = false;
    FPageNumber = 1;
}

void TPrinter::NewPage()
{
    if (!Printing())
        throw EPrinter(u"Printer is not currently printing");
    // This ends the current page and starts the next one on the same surface and context, so the
    // canvas keeps drawing.
    cairo_show_page(FCr);
    ++FPageNumber;
}

void TPrinter::Finish()
{
    // The order matters: the canvas is released before the context it draws through, and finishing
    // the surface flushes its remaining PDF bytes through Write before the surface is destroyed.
    FCanvas.reset();
    if (FCr)
        cairo_destroy(FCr);
    FCr = nullptr;
    if (FSurface) {
        cairo_surface_finish(FSurface);
        cairo_surface_destroy(FSurface);
    }
    FSurface = nullptr;
    FPageNumber = 0;
}

void TPrinter::EndDoc()
{
    if (!Printing())
        throw EPrinter(u"Printer is not currently printing");
    // The status is read before Finish destroys the context.
    const bool Failed = cairo_status(FCr) != CAIRO_STATUS_SUCCESS;
    Finish();
    // Freed without Commit, the file stream leaves the old file alone.
    TOwnedPtr<TReplacementFileStream> File = std::move(FFile);
    std::string Pdf = std::move(FPdf);
    // A moved-from std::string is valid but unspecified, so it is cleared explicitly.
    FPdf.clear();
    // A write error is reported ahead of the generic failure.
    if (!FWriteError.empty())
        throw EPrinter(u"Cannot write the print file: " + FWriteError);
    // Empty output counts as failure, whether it is a zero-size file or an empty buffer.
    if (Failed || (File ? File->Size() == 0 : Pdf.empty()))
        throw EPrinter(u"The print job could not be made");
    if (File) {
        try {
            File->Commit();
        } catch (const EFCreateError& E) {
            throw EPrinter(u"Cannot write the print file: " + E.Message());
        }
        return;
    }
    // Printing() is already false here, so a CUPS refusal still leaves no running job.
    Send(Pdf);
}

void TPrinter::Abort()
{
    // Outside a job this does nothing, which also leaves Aborted() unchanged.
    if (!Printing())
        return;
    Finish();
    FFile.reset();
    FPdf.clear();
    FAborted = true;
}

void TPrinter::Send(const std::string& Pdf)
{
    const std::string Name = StringToUTF8(FPrinterName), Title = StringToUTF8(FTitle);
    cups_dest_t* Dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, Name.empty() ? nullptr : Name.c_str(), nullptr);
    if (!Dest)
        throw EPrinter(Name.empty() ? String(u"There is no default printer currently selected")
                                    : u"Printer \"" + FPrinterName + u"\" not found");
    // The queue name is copied out because Dest->name belongs to Dest, which is freed on the next
    // line.
    const std::string Queue = Dest->name;
    cupsFreeDests(1, Dest);
    cups_option_t* Options = nullptr;
    // The copy count is the only option the job is created with.
    const int Count = cupsAddOption("copies", std::to_string(FCopies).c_str(), 0, &Options);
    const int Job = cupsCreateJob(CUPS_HTTP_DEFAULT, Queue.c_str(), Title.c_str(), Count, Options);
    cupsFreeOptions(Count, Options);
    // The job is created, the document started, the data written and the document finished, in
    // that order. Each step runs only if the previous ones succeeded, except the finish, which
    // runs for any created job. Sent stays true only if every step succeeded.
    bool Sent = Job > 0 &&
        cupsStartDocument(CUPS_HTTP_DEFAULT, Queue.c_str(), Job, Title.c_str(), CUPS_FORMAT_PDF, 1) ==
            HTTP_STATUS_CONTINUE;
    if (Sent)
        Sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, Pdf.data(), Pdf.size()) == HTTP_STATUS_CONTINUE;
    if (Job > 0)
        Sent = cupsFinishDocument(CUPS_HTTP_DEFAULT, Queue.c_str()) == IPP_STATUS_OK && Sent;
    if (!Sent) {
        // A job that was created but not fully sent is cancelled before the error is raised.
        if (Job > 0)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, Queue.c_str(), Job, 0);
        throw EPrinter(u"Printing failed: " + UTF8ToString(cupsLastErrorString()));
    }
}

TPrinter* Printer()
{
    // The printer is created lazily on first use.
    if (!ThePrinter)
        ThePrinter.reset(New<TPrinter>());
    return ThePrinter.get();
}

TPrinter* SetPrinter(TPrinter* NewPrinter)
{
    // The old printer is released before the reset, so it is not destroyed and the caller takes
    // ownership of it.
    TPrinter* Old = ThePrinter.release();
    ThePrinter.reset(NewPrinter);
    return Old;
}

namespace {

// A CUPS size as a sheet: hundredths of a millimetre to points; false for
// a size no sheet can have.
bool MediaFromSize(cups_dest_t* Dest, cups_dinfo_t* Info, cups_size_t Size, TPrinterMediaChoice& Choice)
{
    // This applies the same conversion and range checks as SetMedia but returns false instead of
    // raising, and Choice is written only when the checks pass.
    auto Points = [](int V) { return V * 72.0 / 2540.0; };
    TPrinterMedia M;
    M.Width = Points(Size.width);
    M.Height = Points(Size.length);
    M.Left = Points(Size.left);
    M.Top = Points(Size.top);
    M.Right = Points(Size.right);
    M.Bottom = Points(Size.bottom);
    if (!(M.Width >= 1 && M.Width <= 14400 && M.Height >= 1 && M.Height <= 14400) || M.Left < 0 || M.Top < 0 ||
        M.Right < 0 || M.Bottom < 0 || M.Left + M.Right >= M.Width || M.Top + M.Bottom >= M.Height)
        return false;
    // The destination's own name for the sheet ("A4"), else CUPS's
    // ("iso_a4_210x297mm").
    const char* Shown = cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, Dest, Info, 0, &Size);
    Choice.Name = UTF8ToString(Shown && *Shown ? Shown : Size.media);
    Choice.Media = M;
    return true;
}

} // namespace

std::vector<TPrinterDestination> PrinterDestinations()
{
    // What a server answers is bounded before anything is kept of it.
    constexpr int MaxDestinations = 256, MaxMedia = 64;
    cups_dest_t* Dests = nullptr;
    const int Count = cupsGetDests2(CUPS_HTTP_DEFAULT, &Dests);
    std::vector<TPrinterDestination> Result;
    for (int I = 0; I < Count && I < MaxDestinations; ++I) {
        cups_dest_t* Dest = &Dests[I];
        // Destinations without a name are skipped.
        if (!Dest->name)
            continue;
        TPrinterDestination D;
        D.Name = UTF8ToString(Dest->name);
        // An instance is shown as "queue/instance".
        if (Dest->instance)
            D.Name += u"/" + UTF8ToString(Dest->instance);
        D.IsDefault = Dest->is_default != 0;
        if (cups_dinfo_t* Info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, Dest)) {
            cups_size_t Size {};
            TPrinterMediaChoice Choice;
            // The default size is tried first, so it comes first when valid.
            if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, Dest, Info, 0, &Size) &&
                MediaFromSize(Dest, Info, Size, Choice))
                D.Media.push_back(Choice);
            const int Sizes = std::min(cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, Dest, Info, 0), MaxMedia);
            // A listed size is compared only with the first entry, so only a repeat of that entry,
            // normally the default, is skipped.
            for (int S = 0; S < Sizes; ++S)
                if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, Dest, Info, S, 0, &Size) &&
                    MediaFromSize(Dest, Info, Size, Choice) && (D.Media.empty() || D.Media.front().Name != Choice.Name))
                    D.Media.push_back(Choice);
            cupsFreeDestInfo(Info);
        }
        Result.push_back(std::move(D));
    }
    // All Count destinations are freed, including any beyond MaxDestinations.
    cupsFreeDests(Count, Dests);
    return Result;
}

std::vector<TPrinterMediaChoice> StandardPaperSizes()
{
    auto Sheet = [](const char16_t* Name, double WidthMm, double HeightMm) {
        TPrinterMediaChoice C;
        C.Name = Name;
        // Millimetres become points through 72 / 25.4, so 210 mm is 595.28 points; the margins
        // keep their default of zero.
        C.Media.Width = WidthMm * 72 / 25.4;
        C.Media.Height = HeightMm * 72 / 25.4;
        return C;
    };
    return { Sheet(u"A4", 210, 297), Sheet(u"A5", 148, 210), Sheet(u"Letter", 215.9, 279.4),
        Sheet(u"Legal", 215.9, 355.6) };
}
