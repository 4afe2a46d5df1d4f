// The editor's print command: the page set up in the user's units, then the
// text page by page through the rich edit's page formatter onto the printer.
#include "calendar_windows/XVEditors.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XForms.MessageBox.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr Cardinal wPrintFailed = 0x86004E07u;

// Hundredths of a millimetre in points.
double HiMetricToPoints(Integer Value)
{
    return double(Value) * 72.0 / 2540.0;
}

}

bool TXVCustomEditorFre::PrintText()
{
    TOwnedPtr<TXPrintIniObject> OwnSettings;
    TXPrintIniObject* Settings = Gear() ? Gear()->PrintSettings : nullptr;
    if (!Settings) {
        OwnSettings.reset(New<TXPrintIniObject>());
        Settings = OwnSettings.get();
    }
    const bool Inches = InchLocale();
    TPageSetupDialog* Setup = FPageSetupDlg;
    Setup->SetUnits(Inches ? pmInches : pmMillimeters);
    Setup->SetPageWidth(Integer(ToDialogUnits(Settings->PageWidth())));
    Setup->SetPageHeight(Integer(ToDialogUnits(Settings->PageHeight())));
    TXPageMargins* M = Settings->Margins();
    Setup->SetMarginLeft(Integer(ToDialogUnits(M->Left)));
    Setup->SetMarginTop(Integer(ToDialogUnits(M->Top)));
    Setup->SetMarginRight(Integer(ToDialogUnits(M->Right)));
    Setup->SetMarginBottom(Integer(ToDialogUnits(M->Bottom)));

    TLifeWatch Watch(LifeMark());
    if (!Setup->Execute() || Watch.Freed())
        return false;
    if (!FPrintDlg->Execute() || Watch.Freed())
        return false;
    Settings->SetUnits(Inches ? muHiEnglish : muHiMetric);
    Settings->SetPageWidth(Integer(FromDialogUnits(Setup->PageWidth())));
    Settings->SetPageHeight(Integer(FromDialogUnits(Setup->PageHeight())));
    M->Left = Integer(FromDialogUnits(Setup->MarginLeft()));
    M->Top = Integer(FromDialogUnits(Setup->MarginTop()));
    M->Right = Integer(FromDialogUnits(Setup->MarginRight()));
    M->Bottom = Integer(FromDialogUnits(Setup->MarginBottom()));

    // A file job's sheet is the page set up; a printer takes its own.
    if (!Printer()->Printing())
        XGuarded(xecWriteFailed, false, [&] {
            Printer()->SetPaperSize(HiMetricToPoints(Settings->PageWidth()), HiMetricToPoints(Settings->PageHeight()));
        });
    return PrintDocument(ApplicationTitle(), FPrintDlg->Copies(), *M);
}

bool TXVCustomEditorFre::PrintDocument(const String& Title, Integer Copies, const TXPageMargins& Margins)
{
    TLifeWatch Watch(LifeMark());
    const bool Printed = XGuarded(xecWriteFailed, false, [&] {
        if (!PrintPages(Title, Copies, Margins))
            throw EPrinter(u"a page took nothing");
    });
    if (Watch.Freed())
        return false;
    if (!Printed && MessageBoxProc)
        MessageBoxProc(LgWord(wPrintFailed), ApplicationTitle(), TXMessageIcon(IDI_EXCLAMATION), 1,
            TXCmdOK::StaticClass());
    return Printed;
}

bool TXVCustomEditorFre::PrintPages(const String& Title, Integer Copies, const TXPageMargins& Margins)
{
    TXCustomRichEdit* E = Edit();
    E->HandleNeeded();
    TPrinter* P = Printer();
    FORMATRANGE F;
    try {
        F = BeginRichTextPrint(Title, Copies, Margins.Left, Margins.Top, Margins.Right, Margins.Bottom, false);
    } catch (...) {
        if (P->Printing())
            P->Abort();
        throw;
    }
    const RECT Area = F.rc, Page = F.rcPage;
    GETTEXTLENGTHEX Ask;
    Ask.flags = 0; // the default count
    bool Done = false;
    try {
        E->Perform(EM_FORMATRANGE, 0, 0);
        const LRESULT Length = E->Perform(EM_GETTEXTLENGTHEX, WPARAM(&Ask), 0);
        // Margins that leave no room would let no character onto a page.
        Done = Area.right > Area.left && Area.bottom > Area.top;
        LONG First = 0;
        while (Done) {
            F.rc = Area;
            F.rcPage = Page;
            F.chrg = { First, -1 };
            const LRESULT Next = E->Perform(EM_FORMATRANGE, 1, LPARAM(&F));
            if (Next == -1 || Next >= Length)
                break;
            // A page that did not move past its first character would be
            // followed by the same page without end.
            if (Next <= First) {
                Done = false;
                break;
            }
            First = LONG(Next);
            P->NewPage();
        }
    } catch (...) {
        E->Perform(EM_FORMATRANGE, 0, 0);
        P->Abort();
        throw;
    }
    E->Perform(EM_FORMATRANGE, 0, 0);
    if (!Done) {
        P->Abort();
        return false;
    }
    P->EndDoc();
    return true;
}
