#include "calendar_designs/XDesign.Printing.h"
#include "calendar_designs/XDesign.Pictures.h"
#include "calendar_designs/XDesign.PrintPage.h"
#include "graphics/XMedia.Pixels.h"
#include "print/Printers.h"
#include "win/Metrics.h"

namespace {

void Step(TXProgress* Progress)
{
    if (Progress)
        Progress->StepIt();
}

// Whether the background shows more than a colour: then the whole picture
// goes to the sheet.
bool BackgroundNeedsPicture(TXDBgItem* Bg)
{
    return Bg->ImagePosition() != ipColorOnly || Bg->BorderWidth() != 0 || Bg->ShadowDX() != 0
        || Bg->ShadowDY() != 0;
}

// A job left running by a failure is dropped, so nothing half-made is
// delivered.
struct TJobGuard {
    TPrinter* Printer;
    ~TJobGuard()
    {
        if (Printer->Printing())
            Printer->Abort();
    }
};

}

void PrintDesignPage(TXPageObject* Page, const String& Title, Integer DPI, TXProgress* Progress, bool Quick)
{
    const Word D = Word(std::clamp(DPI, 0, 65535));
    const Integer W = HiMetricToPixels(D, Page->Width()), H = HiMetricToPixels(D, Page->Height());
    if (W <= 0 || H <= 0 || !DesignBitmapFits(W, H))
        throw EPrinter(u"The page is too large to print at " + IntToStr(DPI) + u" dpi");
    // Counted once: the layout pass may add items.
    const Integer Items = Page->AllItems()->Count();
    if (Progress)
        Progress->SetMax(Cardinal(Items + 4));
    TPrinter* P = Printer();
    P->SetTitle(Title);
    P->BeginDoc();
    TJobGuard Guard { P };
    TOwnedPtr<TBitmap> Work(MakeOwned<TBitmap>());
    const TXPrinterMetrics M = GetPrinterMetrics(P);
    const Integer OffX = M[6], OffY = M[7];
    // The picture goes onto the sheet at exactly its own size in printer
    // pixels, from the sheet's corner (minus the offsets: the canvas counts
    // from the printable corner). A frame one pixel wider, or sized from
    // the page's truncated size in inches, would stretch it by a fraction
    // of a pixel and blur every line of the page.
    const Integer PaperW = Integer(Int64(W) * M[2] / std::max(DPI, 1));
    const Integer PaperH = Integer(Int64(H) * M[3] / std::max(DPI, 1));
    const TRect Target = Rect(-OffX, -OffY, PaperW - OffX, PaperH - OffY);
    Step(Progress);
    if (!Page->RenderToBitmap(Work.get(), DPI, DPI, Quick ? dpfPlaceholders : 0))
        throw EPrinter(u"The page could not be rendered for printing");
    // The render's steps: the layout pass, the background, every item.
    for (Integer I = 0; I < Items + 2; ++I)
        Step(Progress);
    const TRect Source = Rect(0, 0, Work->Width(), Work->Height());
    TCanvas* C = P->Canvas();
    TXDBgItem* Bg = Page->GetBgItem();
    if (BackgroundNeedsPicture(Bg))
        C->CopyRect(Target, Work->Canvas(), Source);
    else {
        if (Bg->BgColor() != 0xFFFFFF && Bg->BgColor() != clNone) {
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(Bg->Alpha() < 255 ? BlendColors(0xFFFFFF, Bg->BgColor(), Bg->Alpha()) : Bg->BgColor());
            C->FillRect(Bg->FullPage() ? Target : MapRect(Source, Target, Bg->GetBoundsRect()));
        }
        // The background is the fill: only what the visible items cover
        // is copied.
        for (Integer I = 0; I < Page->AllItems()->Count(); ++I) {
            TXDesignItem* Item = Page->AllItems()->Items(I);
            if (Item == Bg || !Item->Visible())
                continue;
            TRect Clipped = Item->GetBoundsRect(), Mapped;
            MapRectClipped(Source, Target, Item->GetBoundsRect(), Clipped, Mapped);
            if (Clipped.Right > Clipped.Left && Clipped.Bottom > Clipped.Top)
                C->CopyRect(Mapped, Work->Canvas(), Clipped);
        }
    }
    Step(Progress);
    P->EndDoc();
}
