/*
 * Keeps the print page settings and the unit arithmetic behind the rich-text print path.
 * TXPrintIniObject owns a TXPageMargins and holds sizes in hundredths of a millimetre. The locale
 * flag is read once when the unit starts, and it picks both the dialog's default unit and whether
 * ToDialogUnits and FromDialogUnits convert at all. Conversions scale through per-100-inch
 * factors. BeginRichTextPrint starts the printer job, reads the printer's metrics and turns the
 * margins into a twips rectangle counted from the printable corner.
 */
#include "calendar_pages/XDesign.PrintPage.h"
#include "platform/rtl/Units.h"
#include "platform/win/LocaleInfo.h"
#include "platform/win/Metrics.h"
#include <algorithm>
#include <cstdint>

X_REGISTER_CLASS(TXPageMargins)
X_REGISTER_CLASS(TXPrintIniObject)

X_PUBLISHED(TXPageMargins)
{
    D.Prop(
        u"Left", [](TXPageMargins* S) { return S->Left; }, [](TXPageMargins* S, Integer V) { S->Left = V; });
    D.Prop(
        u"Top", [](TXPageMargins* S) { return S->Top; }, [](TXPageMargins* S, Integer V) { S->Top = V; });
    D.Prop(
        u"Right", [](TXPageMargins* S) { return S->Right; }, [](TXPageMargins* S, Integer V) { S->Right = V; });
    D.Prop(
        u"Bottom", [](TXPageMargins* S) { return S->Bottom; }, [](TXPageMargins* S, Integer V) { S->Bottom = V; });
}

X_PUBLISHED(TXPrintIniObject)
{
    X_PROP(Units, Units, SetUnits);
    X_PROP(PageWidth, PageWidth, SetPageWidth);
    X_PROP(PageHeight, PageHeight, SetPageHeight);
    X_PROP_READONLY(Margins, Margins);
}

namespace {

bool TheInchLocale = false;

void InitPrintPage()
{
    TheInchLocale = LocaleMeasurement() == 1;
}

// Units per 100 inches; 0 for the units without a fixed size.
Int64 UnitFactor(TXUnits Unit)
{
    switch (Unit) {
    case muHiMetric: return 254000;
    case muHiEnglish: return 100000;
    case muMilimeters: return 2540;
    case muCenimeters: return 254;
    case muInches: return 100;
    case muTwips: return 144000;
    case muPoints: return 7200;
    default: return 0;
    }
}

Int64 CheckedFactor(TXUnits Unit)
{
    const Int64 F = UnitFactor(Unit);
    // Pixels and screen units have no size in inches, so a zero factor is refused rather than used
    // as a divisor.
    if (F == 0)
        throw EConvertError(u"Pixels have no fixed size to convert");
    return F;
}

// Thousandths of an inch to twips (x 1.44), rounded half to even.
Integer MilsToTwips(Int64 Mils)
{
    const Int64 N = Mils * 144;
    Int64 Q = N / 100, R = N % 100;
    // C++ division truncates toward zero, so a negative product is moved to floor division first;
    // rounding then works the same on both signs. For example, -1 mil gives N = -144, then Q = -2
    // and R = 56, which rounds up to -1.
    if (R < 0) {
        --Q;
        R += 100;
    }
    if (R > 50 || (R == 50 && (Q & 1)))
        ++Q;
    return Integer(Q);
}

}

X_UNIT(XDesign_PrintPage, "XDesign.PrintPage", {}, &InitPrintPage, nullptr)

bool InchLocale()
{
    return TheInchLocale;
}

void SetInchLocale(bool Value)
{
    TheInchLocale = Value;
}

// ---- TXPageMargins ----

bool TXPageMargins::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXPageMargins>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    Left = Other->Left;
    Top = Other->Top;
    Right = Other->Right;
    Bottom = Other->Bottom;
    return true;
}

// ---- TXPrintIniObject ----

void TXPrintIniObject::Init()
{
    inherited::Init();
    // Clear writes through FMargins, so the margins object must exist before Clear runs.
    FMargins.reset(New<TXPageMargins>());
    Clear();
}

void TXPrintIniObject::Clear()
{
    FUnits = InchLocale() ? muHiEnglish : muHiMetric;
    FPageWidth = 21000;
    FPageHeight = 29700;
    FMargins->Left = FMargins->Top = FMargins->Right = FMargins->Bottom = 2500;
}

bool TXPrintIniObject::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXPrintIniObject>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    FUnits = Other->FUnits;
    FPageWidth = Other->FPageWidth;
    FPageHeight = Other->FPageHeight;
    // The margins are copied into this object's own TXPageMargins, so the two objects never share
    // one.
    FMargins->Assign(Other->FMargins.get());
    return true;
}

// ---- conversions ----

Int64 ConvertUnits(Int64 Value, TXUnits FromUnit, TXUnits ToUnit)
{
    const Int64 From = CheckedFactor(FromUnit), To = CheckedFactor(ToUnit);
    // Any 64-bit value: the product in 128 bits, the result held to 64.
    const __int128 R = __int128(Value) * To / From;
    // A result beyond 64 bits is clamped to the nearest Int64 limit instead of wrapping.
    return R > INT64_MAX ? INT64_MAX : R < INT64_MIN ? INT64_MIN : Int64(R);
}

float ConvertUnitsFloat(TXUnits FromUnit, TXUnits ToUnit, float Value)
{
    return float(double(Value) * double(CheckedFactor(ToUnit)) / double(CheckedFactor(FromUnit)));
}

Int64 ToDialogUnits(Int64 Value)
{
    return InchLocale() ? ConvertUnits(Value, muHiMetric, muHiEnglish) : Value;
}

Int64 FromDialogUnits(Int64 Value)
{
    return InchLocale() ? ConvertUnits(Value, muHiEnglish, muHiMetric) : Value;
}

TXPrinterMetrics GetPrinterMetrics(const TPrinter* Printer)
{
    TXPrinterMetrics M {};
    if (!Printer)
        return M;
    const Integer Caps[] = { HORZRES, VERTRES, LOGPIXELSX, LOGPIXELSY, PHYSICALWIDTH, PHYSICALHEIGHT, PHYSICALOFFSETX,
        PHYSICALOFFSETY };
    // Caps lists the metrics in the order TXPrinterMetrics indexes them: M[2] and M[3] are dots
    // per inch, M[4] and M[5] are the paper size, and M[6] and M[7] are the offsets.
    for (size_t I = 0; I < M.size(); ++I)
        M[I] = Printer->GetDeviceCaps(Caps[I]);
    return M;
}

FORMATRANGE BeginRichTextPrint(const String& Title, Integer Copies, Integer Left, Integer Top, Integer Right,
    Integer Bottom, bool MarginsInHiEnglish)
{
    FORMATRANGE F {};
    TPrinter* P = Printer();
    P->SetTitle(Title);
    P->SetCopies(Copies);
    P->BeginDoc();
    F.hdc = F.hdcTarget = P->Canvas();
    const TXPrinterMetrics M = GetPrinterMetrics(P);
    // A printer that reports 0 dots per inch is taken as 1, so the twips divisions below never
    // divide by zero.
    const Int64 DpiX = std::max(M[2], 1), DpiY = std::max(M[3], 1);
    F.DpiX = Integer(DpiX);
    F.DpiY = Integer(DpiY);
    // Device pixels become twips as pixels x 1440 / dpi. For example, 4960 pixels at 600 dpi gives
    // 11904 twips.
    const Int64 PaperW = M[4] * Int64(1440) / DpiX, PaperH = M[5] * Int64(1440) / DpiY;
    const Int64 OffX = M[6] * Int64(1440) / DpiX, OffY = M[7] * Int64(1440) / DpiY;
    Int64 Margins[] = { Left, Top, Right, Bottom };
    if (!MarginsInHiEnglish)
        for (Int64& V : Margins)
            V = ConvertUnits(V, muHiMetric, muHiEnglish);
    const Integer L = MilsToTwips(Margins[0]), T = MilsToTwips(Margins[1]), R = MilsToTwips(Margins[2]),
                  B = MilsToTwips(Margins[3]);
    // The canvas counts from the printable corner, so each offset is subtracted. For example, a
    // 1417-twip left margin with a 360-twip offset starts the rectangle at 1057.
    F.rc = { Integer(L - OffX), Integer(T - OffY), Integer(PaperW - (R + OffX)), Integer(PaperH - (B + OffY)) };
    F.rcPage = F.rc;
    F.chrg = { 0, 0 };
    return F;
}
