/*
 * Provides the fallback forms for the print and page setup dialogs, together with the checks
 * behind them. The print dialog lists the printer destinations plus a print-to-file entry, checks
 * the copy count and file name, and writes the result to the global printer. The page setup dialog
 * stores page size and margins in hundredths of a millimetre or thousandths of an inch. SetUnits
 * converts between the two, and FormatValue and ParseValue turn them into text and back. Its form
 * offers the current printer's papers, or standard sizes, and checks that the margins leave room
 * to print.
 */
#include "platform/print/Printers.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/DialogsDetail.h"
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>

using namespace DialogsDetail;

X_REGISTER_CLASS(TPrintDialog)
X_REGISTER_CLASS(TPageSetupDialog)

namespace {

// This bounds SetCopies, the copies arrows and the OK check alike; the copies edit also holds at
// most four characters.
constexpr Integer MaxCopies = 9999;

// Returns false when stat fails or the path is missing, as well as for anything that is not a
// directory.
bool IsFolder(const std::string& Path)
{
    struct stat St { };
    return ::stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// A whole number typed into a field: digits only, within Low..High.
bool ParseCount(const String& Text, Integer Low, Integer High, Integer& Value)
{
    // Allowing at most nine digits keeps the value within range for strtol; for example, 999999999
    // parses before the range check.
    const std::string T = StringToUTF8(Text);
    if (T.empty() || T.size() > 9 || T.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long V = std::strtol(T.c_str(), nullptr, 10);
    if (V < Low || V > High)
        return false;
    Value = Integer(V);
    return true;
}

String PrintToFileText()
{
    return u"Print to file (PDF)";
}

} // namespace

// Out-of-range counts are pulled in rather than refused: 0 becomes 1 and 10000 becomes 9999.
void TPrintDialog::SetCopies(Integer Value)
{
    FCopies = std::clamp<Integer>(Value, 1, MaxCopies);
}

// Refuses an empty name, a trailing slash, a newline or an existing folder, and requires the
// folder part to exist. "out.pdf" checks ".", "/out.pdf" checks "/", and "docs/out.pdf" checks
// "docs". The file itself need not exist.
bool TPrintDialog::Accept(const String& Answer)
{
    const std::string Name = StringToUTF8(Answer);
    if (Name.empty() || Name.back() == '/' || Name.find('\n') != std::string::npos || IsFolder(Name))
        return false;
    const size_t Slash = Name.rfind('/');
    const std::string Folder = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Name.substr(0, Slash);
    if (!IsFolder(Folder))
        return false;
    FFileName = Answer;
    return true;
}

std::vector<TPrinterDestination> TPrintDialog::Destinations() const
{
    return PrinterDestinations();
}

bool TPrintDialog::ExecuteFallback()
{
    const std::vector<TPrinterDestination> Dests = Destinations();
    TDialogForm Dialog(Title().empty() ? String(u"Print") : Title(), 380, 150);
    Dialog.AddLabel(u"Printer:", 12, 14);
    TComboBox* Printer = Dialog.AddList(u"Destination", 100, 10, 268);
    Dialog.AddLabel(u"File name:", 12, 46);
    TEdit* File = Dialog.AddEdit(u"FileName", 100, 42, 268);
    Dialog.AddLabel(u"Copies:", 12, 78);
    TEdit* Copies = Dialog.AddEdit(u"Copies", 100, 74, 60);
    Copies->SetNumbersOnly(true);
    Copies->SetMaxLength(4);

    // A destination named FPrinterName is chosen. When no name is stored, the first destination
    // marked default is chosen.
    Integer Chosen = -1;
    for (const TPrinterDestination& D : Dests) {
        const Integer Index = Printer->Items()->Add(D.Name);
        if (D.Name == FPrinterName || (Chosen < 0 && FPrinterName.empty() && D.IsDefault))
            Chosen = Index;
    }
    // The file entry is always appended last, so its index equals the number of destinations.
    const Integer FileIndex = Printer->Items()->Add(PrintToFileText());
    // When printing to file or when nothing matched, the file entry is chosen if there are no
    // printers or if file output was already set. Otherwise the first printer is chosen, as when a
    // stored printer name has disappeared.
    if (FPrintToFile || Chosen < 0)
        Chosen = Dests.empty() || FPrintToFile ? FileIndex : 0;
    Printer->SetItemIndex(Chosen);
    File->SetText(FFileName);
    Copies->SetText(IntToStr(FCopies));
    Dialog.AddArrows(Copies, 1, MaxCopies);
    auto ToFile = [Printer, FileIndex] { return Printer->ItemIndex() == FileIndex; };
    File->SetEnabled(ToFile());
    // The file name can be edited only while the file entry is chosen.
    Printer->OnChange = [File, ToFile](TObject*) { File->SetEnabled(ToFile()); };
    Dialog.Form()->SetActiveControl(ToFile() ? static_cast<TWinControl*>(File) : Printer);

    // ParseCount writes into NewCopies from inside Valid; FCopies changes only after OK succeeds.
    Integer NewCopies = FCopies;
    Dialog.AddButtons();
    auto Valid = [&] {
        if (!ParseCount(Copies->Text(), 1, MaxCopies, NewCopies)) {
            Dialog.Form()->SetActiveControl(Copies);
            return false;
        }
        // The file name is checked only for file output, so a bad name in the disabled edit does
        // not block printing to a printer.
        if (ToFile() && !Accept(File->Text())) {
            Dialog.Form()->SetActiveControl(File);
            return false;
        }
        return true;
    };
    if (!Dialog.Run(File, Valid))
        return false;
    FCopies = NewCopies;
    FPrintToFile = ToFile();
    ::TPrinter* Target = ::Printer();
    Target->SetCopies(FCopies);
    if (FPrintToFile)
        Target->SetFileName(FFileName);
    else {
        // The file name is cleared so the printer, not a file, receives the output.
        FPrinterName = Printer->Items()->Strings(Printer->ItemIndex());
        Target->SetFileName(String());
        Target->SetPrinterName(FPrinterName);
    }
    return true;
}

// Page setup ----------------------------------------------------------------

namespace {

// Hundredths of a millimetre in a point.
constexpr double MmHundredthsPerPoint = 2540.0 / 72.0;

} // namespace

double TPageSetupDialog::UnitScale() const
{
    return FUnits == pmInches ? 2.54 : 1.0;
}

// Stored values are converted only when the unit switches into or out of inches. For example,
// 21000 (210 mm) becomes 8268 thousandths of an inch, and 8268 goes back to 21001, because each
// step rounds.
void TPageSetupDialog::SetUnits(TPageMeasureUnits Value)
{
    const bool WasInches = FUnits == pmInches, Inches = Value == pmInches;
    FUnits = Value;
    if (WasInches == Inches)
        return;
    // Thousandths of an inch are 2.54 hundredths of a millimetre.
    auto Convert = [Inches](Integer& V) { V = Integer(std::lround(Inches ? V / 2.54 : V * 2.54)); };
    Convert(FPageWidth);
    Convert(FPageHeight);
    for (Integer& V : FMargin)
        Convert(V);
    for (Integer& V : FMinMargin)
        Convert(V);
}

// Examples: 21000 in millimetres gives "210", 2540 gives "25.4", and 8268 in inches gives "8.27".
// Zero gives "0".
String TPageSetupDialog::FormatValue(Integer Value) const
{
    // Millimetres with one decimal or inches with two; no trailing zeros.
    const double Shown = FUnits == pmInches ? Value / 1000.0 : Value / 100.0;
    char Text[32];
    std::snprintf(Text, sizeof Text, FUnits == pmInches ? "%.2f" : "%.1f", Shown);
    std::string T = Text;
    while (T.find('.') != std::string::npos && (T.back() == '0' || T.back() == '.'))
        T.pop_back();
    return UTF8ToString(T);
}

// Accepts digits with at most one point, so ".5" and "5." pass. A sign, an exponent or inner
// spaces are refused. "25,4" in millimetres gives 2540. Values above 1e7 stored units are refused.
bool TPageSetupDialog::ParseValue(const String& Text, Integer& Value) const
{
    std::string T = StringToUTF8(Text);
    // A comma is a decimal point typed on many keyboards.
    std::replace(T.begin(), T.end(), ',', '.');
    while (!T.empty() && T.back() == ' ')
        T.pop_back();
    while (!T.empty() && T.front() == ' ')
        T.erase(T.begin());
    if (T.empty() || T.size() > 12 || T.find_first_not_of("0123456789.") != std::string::npos ||
        std::count(T.begin(), T.end(), '.') > 1 || T == ".")
        return false;
    const double V = std::strtod(T.c_str(), nullptr) * (FUnits == pmInches ? 1000.0 : 100.0);
    if (!(V >= 0 && V <= 1e7))
        return false;
    Value = Integer(std::lround(V));
    return true;
}

String TPageSetupDialog::FallbackText() const
{
    // Only the left margin is exchanged as text.
    return FormatValue(FMargin[0]);
}

// The left margin must be at least its minimum and leave some width beside the right margin. With
// a width of 21000 and a right margin of 2000, the left margin must be below 19000.
bool TPageSetupDialog::Accept(const String& Answer)
{
    Integer V = 0;
    if (!ParseValue(Answer, V) || V < FMinMargin[0] || V + FMargin[2] >= FPageWidth)
        return false;
    FMargin[0] = V;
    return true;
}

// Uses the media of the printer set on the global printer, or of the default printer when no name
// is set. When printing to file, or when that printer lists no media, the standard sizes are used.
std::vector<TPrinterMediaChoice> TPageSetupDialog::Papers() const
{
    const String Wanted = ::Printer()->FileName().empty() ? ::Printer()->PrinterName() : String();
    if (::Printer()->FileName().empty())
        for (TPrinterDestination& D : PrinterDestinations())
            if ((Wanted.empty() ? D.IsDefault : D.Name == Wanted) && !D.Media.empty())
                return std::move(D.Media);
    return StandardPaperSizes();
}

bool TPageSetupDialog::ExecuteFallback()
{
    const std::vector<TPrinterMediaChoice> Sheets = Papers();
    TDialogForm Dialog(Title().empty() ? String(u"Page Setup") : Title(), 360, 190);
    Dialog.AddLabel(u"Paper:", 12, 14);
    TComboBox* Paper = Dialog.AddList(u"Paper", 100, 10, 248);
    Dialog.AddLabel(u"Margins", 12, 40);
    const String Unit = FUnits == pmInches ? u"in" : u"mm";
    static const char16_t* const Names[] = { u"Left:", u"Top:", u"Right:", u"Bottom:" };
    static const char16_t* const Fields[] = { u"MarginLeft", u"MarginTop", u"MarginRight", u"MarginBottom" };
    TEdit* Edits[4];
    for (Integer I = 0; I < 4; ++I) {
        const Integer X = 24 + (I % 2) * 170, Y = 62 + (I / 2) * 34;
        Dialog.AddLabel(Names[I], X, Y + 4);
        Edits[I] = Dialog.AddEdit(Fields[I], X + 58, Y, 70);
        Edits[I]->SetText(FormatValue(FMargin[I]));
        Dialog.AddLabel(Unit, X + 132, Y + 4);
    }

    // The sheet in the dialog's units; the one that matches what is set is
    // chosen, else the sizes set are kept as a sheet of their own.
    auto Width = [this](const TPrinterMediaChoice& C) {
        // Media sizes are in points; they are turned into hundredths of a millimetre and then into
        // the dialog's units.
        return Integer(std::lround(C.Media.Width * MmHundredthsPerPoint / UnitScale()));
    };
    auto Height = [this](const TPrinterMediaChoice& C) {
        return Integer(std::lround(C.Media.Height * MmHundredthsPerPoint / UnitScale()));
    };
    // Sizes runs parallel to the paper items, including a Custom entry appended last, so an item
    // index picks its size.
    std::vector<std::pair<Integer, Integer>> Sizes;
    Integer Chosen = -1;
    const Integer Near = FUnits == pmInches ? 20 : 50; // half a millimetre
    for (const TPrinterMediaChoice& C : Sheets) {
        Sizes.emplace_back(Width(C), Height(C));
        Paper->Items()->Add(
            C.Name + u" (" + FormatValue(Width(C)) + u" \u00D7 " + FormatValue(Height(C)) + u" " + Unit + u")");
        // The first sheet within Near on both sides is chosen.
        if (Chosen < 0 && std::abs(Width(C) - FPageWidth) <= Near && std::abs(Height(C) - FPageHeight) <= Near)
            Chosen = Integer(Sizes.size()) - 1;
    }
    if (Chosen < 0) {
        Sizes.emplace_back(FPageWidth, FPageHeight);
        Chosen = Paper->Items()->Add(
            u"Custom (" + FormatValue(FPageWidth) + u" \u00D7 " + FormatValue(FPageHeight) + u" " + Unit + u")");
    }
    Paper->SetItemIndex(Chosen);
    Dialog.Form()->SetActiveControl(Edits[0]);

    Integer Margins[4] {};
    Dialog.AddButtons();
    auto Valid = [&] {
        // With no item selected, the first sheet's size is used.
        const auto& Size = Sizes[size_t(std::max<Integer>(Paper->ItemIndex(), 0))];
        for (Integer I = 0; I < 4; ++I)
            if (!ParseValue(Edits[I]->Text(), Margins[I]) || Margins[I] < FMinMargin[I]) {
                Dialog.Form()->SetActiveControl(Edits[I]);
                return false;
            }
        // Some of the sheet is left to print on.
        if (Margins[0] + Margins[2] >= Size.first) {
            Dialog.Form()->SetActiveControl(Edits[2]);
            return false;
        }
        if (Margins[1] + Margins[3] >= Size.second) {
            Dialog.Form()->SetActiveControl(Edits[3]);
            return false;
        }
        return true;
    };
    if (!Dialog.Run(Edits[0], Valid))
        return false;
    // The page size comes from the sheet chosen on OK. A Custom entry keeps the sizes that were
    // already set.
    const auto& Size = Sizes[size_t(std::max<Integer>(Paper->ItemIndex(), 0))];
    FPageWidth = Size.first;
    FPageHeight = Size.second;
    for (Integer I = 0; I < 4; ++I)
        FMargin[I] = Margins[I];
    return true;
}
