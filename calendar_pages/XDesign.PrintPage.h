// Page settings for printing rich text and the unit arithmetic around
// them: paper size and margins in hundredths of a millimetre, the
// conversion between metric and inch units for the page-setup dialog, and
// a printer job with the printable rectangle the rich-edit control's page
// formatter fills.
#pragma once
#include "framework/core/XCore.Classes.h"
#include "framework/core/XCore.Types.h"
#include "platform/print/Printers.h"
#include "platform/richedit/RichEditMessages.h"
#include <array>

class TXPageMargins : public TXPersistent {
    X_CLASS(TXPageMargins, TXPersistent)
public:
    bool AssignFrom(TPersistent* Source) override;

    // Hundredths of a millimetre.
    Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TXPrintIniObject : public TXPersistent {
    X_CLASS(TXPrintIniObject, TXPersistent)
public:
    void Init() override;
    bool AssignFrom(TPersistent* Source) override;
    // A4 with margins of 25 mm; the dialog's unit from the user's locale.
    void Clear() override;

    // The unit the page-setup dialog shows; sizes are always hundredths
    // of a millimetre.
    TXUnits Units() const { return FUnits; }
    void SetUnits(TXUnits Value) { FUnits = Value; }
    Integer PageWidth() const { return FPageWidth; }
    void SetPageWidth(Integer Value) { FPageWidth = Value; }
    Integer PageHeight() const { return FPageHeight; }
    void SetPageHeight(Integer Value) { FPageHeight = Value; }
    TXPageMargins* Margins() const { return FMargins.get(); }

private:
    TXUnits FUnits = muHiMetric;
    Integer FPageWidth = 21000, FPageHeight = 29700;
    TOwnedPtr<TXPageMargins> FMargins;
};

// True when the user's locale measures in inches; read once when the
// unit starts.
bool InchLocale();
// Sets the flag as the locale would (tests).
void SetInchLocale(bool Value);

// Value x factor(To) / factor(From) in 64 bits, truncated toward zero.
// Pixels and screen units have no fixed size and raise EConvertError.
Int64 ConvertUnits(Int64 Value, TXUnits FromUnit, TXUnits ToUnit);
float ConvertUnitsFloat(TXUnits FromUnit, TXUnits ToUnit, float Value);
// Hundredths of a millimetre to the dialog's thousandths of an inch on an
// inch locale and back; unchanged elsewhere.
Int64 ToDialogUnits(Int64 Value);
Int64 FromDialogUnits(Int64 Value);

// HORZRES, VERTRES, LOGPIXELSX, LOGPIXELSY, PHYSICALWIDTH, PHYSICALHEIGHT,
// PHYSICALOFFSETX, PHYSICALOFFSETY of a printer; all 0 without one.
using TXPrinterMetrics = std::array<Integer, 8>;
TXPrinterMetrics GetPrinterMetrics(const TPrinter* Printer);

// Starts a job on Printer() with Title and Copies and answers the page
// record for the rich-edit formatter: the sheet less the margins (given
// in hundredths of a millimetre unless MarginsInHiEnglish) and the
// printer's unprintable offsets, in twips.
FORMATRANGE BeginRichTextPrint(const String& Title, Integer Copies, Integer Left, Integer Top, Integer Right,
    Integer Bottom, bool MarginsInHiEnglish);
