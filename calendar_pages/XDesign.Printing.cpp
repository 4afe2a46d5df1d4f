#include "calendar_pages/XDesign.Printing.h"
#include "calendar_pages/XDesign.Pictures.h"
#include "calendar_pages/XDesign.PrintPage.h"
#include "framework/graphics/XMedia.Pixels.h"
#include "platform/print/Printers.h"
#include "platform/win/Metrics.h"
#include <algorithm>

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
    return Bg->ImagePosition() != ipColorOnly || Bg->BorderWidth() != 0 || Bg->ShadowDX() != 0 || Bg->ShadowDY() != 0;
}

// A job left running by a failure is dropped, so nothing half-made is
// delivered; the printer lies as it did before the page.
struct TJobGuard {
    TPrinter* Printer;
    TPrinterOrientation Orientation;
    ~TJobGuard()
    {
        if (Printer->Printing())
            Printer->Abort();
        Printer->SetOrientation(Orientation);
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
    TJobGuard Guard { P, P->Orientation() };
    // The sheet lies as the page does, so a landscape page is not cut.
    P->SetOrientation(Page->Width() > Page->Height() ? poLandscape : poPortrait);
    P->SetTitle(Title);
    P->BeginDoc();
    TOwnedPtr<TBitmap> Work(MakeOwned<TBitmap>());
    const TXPrinterMetrics M = GetPrinterMetrics(P);
    const Integer OffX = M[6], OffY = M[7];
    // The picture goes onto the sheet at exactly its own size in printer
    // pixels, from the sheet's corner (minus the offsets: the canvas counts
    // from the printable corner). A frame one pixel wider, or sized from
    // the page's truncated size in inches, would stretch it by a fraction
    // of a pixel and blur every line of the page.
    Integer PaperW = Integer(Int64(W) * M[2] / std::max(DPI, 1));
    Integer PaperH = Integer(Int64(H) * M[3] / std::max(DPI, 1));
    TRect Target = Rect(-OffX, -OffY, PaperW - OffX, PaperH - OffY);
    // A page larger than the sheet (A4 on Letter) is made smaller to fit
    // the printable area, centred in it, rather than cut.
    if (PaperW > M[4] + 2 || PaperH > M[5] + 2) { // beyond rounding
        const double Scale = std::min(double(M[0]) / PaperW, double(M[1]) / PaperH);
        PaperW = std::max(Integer(PaperW * Scale), 1);
        PaperH = std::max(Integer(PaperH * Scale), 1);
        const Integer Left = (M[0] - PaperW) / 2, Top = (M[1] - PaperH) / 2;
        Target = Rect(Left, Top, Left + PaperW, Top + PaperH);
    }
    Step(Progress);
    // The render steps for the layout pass, the background and every item.
    if (!Page->RenderToBitmap(Work.get(), DPI, DPI, Quick ? dpfPlaceholders : 0, Progress))
        throw EPrinter(u"The page could not be rendered for printing");
    const TRect Source = Rect(0, 0, Work->Width(), Work->Height());
    TCanvas* C = P->Canvas();
    TXDBgItem* Bg = Page->FindBgItem();
    if (Bg && BackgroundNeedsPicture(Bg))
        C->CopyRect(Target, Work->Canvas(), Source);
    else {
        if (Bg && Bg->BgColor() != 0xFFFFFF && Bg->BgColor() != clNone) {
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(Bg->Alpha() < 255 ? BlendColors(0xFFFFFF, Bg->BgColor(), Bg->Alpha()) : Bg->BgColor());
            C->FillRect(Bg->FullPage() ? Target : MapRect(Source, Target, Bg->GetBoundsRect()));
        } else if (!Bg && Page->BgColor() != 0xFFFFFF && Page->BgColor() != clNone) {
            // Without a background item the page's own colour is the
            // background, as on the screen.
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(Page->BgColor());
            C->FillRect(Target);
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
