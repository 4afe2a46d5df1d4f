// TFindDialog as the rich-text control's find events name it: the text
// sought, the search options and the find and close events. There is no
// find window of the system here: Execute answers false, and a program
// that wants one shows its own and sets FindText and Options from it.
#pragma once
#include "platform/rtl/Component.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/UITypes.h"
#include <functional>
#include <string>
#include <vector>

enum TFindOption {
    frDown,
    frFindNext,
    frHideMatchCase,
    frHideWholeWord,
    frHideUpDown,
    frMatchCase,
    frDisableMatchCase,
    frDisableUpDown,
    frDisableWholeWord,
    frReplace,
    frReplaceAll,
    frWholeWord,
    frShowHelp
};
using TFindOptions = TSet<TFindOption>;

class TFindDialog : public TComponent {
    X_CLASS(TFindDialog, TComponent)
public:
    const String& FindText() const { return FFindText; }
    void SetFindText(const String& Value) { FFindText = Value; }
    // frDown unless set.
    TFindOptions Options() const { return FOptions; }
    void SetOptions(TFindOptions Value) { FOptions = Value; }

    // Shows no window (there is none to show); false.
    virtual bool Execute() { return false; }
    // Runs OnClose, as closing a shown dialog does.
    virtual void CloseDialog();
    // Runs OnFind, as the dialog's find button does.
    void Find();

    TNotifyEvent OnFind;
    TNotifyEvent OnClose;

private:
    String FFindText;
    TFindOptions FOptions { frDown };
};

// The desktop's file and colour choosers. Execute runs `zenity` with an
// argument vector (no shell), attached to the active window, which stays
// disabled while the loop keeps pumping messages; zenity's exit code 1 is
// Cancel. Without zenity or a display, a small form of ours asks for the
// path or the colour instead:
//
//     Save->SetFilter(u"Text files (*.txt)|*.txt|All files|*");
//     Save->SetOptions({ ofOverwritePrompt });
//     if (Save->Execute()) Write(Save->FileName());
class TForm;
class TEdit;

// How a chooser run ended.
enum class TChooserResult { Ok, Cancel, Unavailable };

class TCommonChooser : public TComponent {
    X_CLASS(TCommonChooser, TComponent)
public:
    // Shows the chooser; true when the user picked something.
    bool Execute();

    // The argument vector for zenity, program name first.
    virtual std::vector<std::string> ZenityArguments() const = 0;
    // The text the fallback form's edit starts with.
    virtual String FallbackText() const = 0;
    // Takes the chooser's answer (zenity's output or the fallback's
    // edit); false when it is not one.
    virtual bool Accept(const String& Answer) = 0;

    // Runs the program of Args, waits pumping messages with the active
    // window disabled, and gives what it printed.
    static TChooserResult RunChooser(const std::vector<std::string>& Args, std::string& Output);
    // The program started instead of "zenity" (tests point it at a stub).
    static std::string& ChooserProgram();
    // Seen by tests whenever the fallback form shows: they fill the edit
    // and close the form through its ModalResult.
    static std::function<void(TForm& Form, TEdit& Edit)>& OnFallbackShow();
    // The fallback is used even when a display is there (tests).
    static bool& ForceFallback();

    const String& Title() const { return FTitle; }
    void SetTitle(const String& Value) { FTitle = Value; }

protected:
    // Our own form when the desktop's chooser cannot run: an edit of the
    // answer's text. A chooser with a better form of its own shows that.
    virtual bool ExecuteFallback();

private:
    String FTitle;
};

enum TOpenOption { ofOverwritePrompt, ofHideReadOnly, ofEnableSizing, ofFileMustExist };
using TOpenOptions = TSet<TOpenOption>;

class TOpenDialog : public TCommonChooser {
    X_CLASS(TOpenDialog, TCommonChooser)
public:
    const String& FileName() const { return FFileName; }
    void SetFileName(const String& Value) { FFileName = Value; }
    // "Name|*.a;*.b|Name|*.c": pairs of a name and its patterns.
    const String& Filter() const { return FFilter; }
    void SetFilter(const String& Value) { FFilter = Value; }
    // 1-based, the filter chosen first.
    Integer FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(Integer Value) { FFilterIndex = Value; }
    // Without the dot; added to a name picked without an extension.
    const String& DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const String& Value) { FDefaultExt = Value; }
    // Where the chooser starts; empty: the folder of FileName, else the
    // documents folder.
    const String& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const String& Value) { FInitialDir = Value; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions Value) { FOptions = Value; }

    std::vector<std::string> ZenityArguments() const override;
    String FallbackText() const override;
    bool Accept(const String& Answer) override;

protected:
    virtual bool Saving() const { return false; }

private:
    String StartPath() const;
    String FFileName, FFilter, FDefaultExt, FInitialDir;
    Integer FFilterIndex = 1;
    TOpenOptions FOptions { ofHideReadOnly, ofEnableSizing };
};

class TSaveDialog : public TOpenDialog {
    X_CLASS(TSaveDialog, TOpenDialog)
protected:
    bool Saving() const override { return true; }
};

class TColorDialog : public TCommonChooser {
    X_CLASS(TColorDialog, TCommonChooser)
public:
    // 0x00BBGGRR.
    Integer Color() const { return FColor; }
    void SetColor(Integer Value) { FColor = Value & 0xFFFFFF; }

    std::vector<std::string> ZenityArguments() const override;
    // "#RRGGBB".
    String FallbackText() const override;
    // "#RRGGBB", "rgb(r,g,b)" or "rgba(r,g,b,a)".
    bool Accept(const String& Answer) override;

private:
    Integer FColor = 0;
};

// The print, page-setup and font dialogs: forms of ours (the desktop has
// no such choosers to call), run through TCommonChooser::Execute, so the
// fallback hook sees them as it sees every chooser's form: its edit is the
// form's first text field (the file name, the left margin, the size), the
// other controls are found by name (FindComponent). Execute answers true
// when the form was closed with OK and its values were sound; after OK with
// a value that is not, the form shows again.
class TPrinter;
class TFont;
struct TPrinterDestination;
struct TPrinterMediaChoice;

// Lists the CUPS destinations and "Print to file (PDF)" with a file name,
// and the number of copies. Accepted, it sets Printer()'s destination (or
// file) and copies.
//
//     if (PrintDlg->Execute()) PrintJournal(PrintDlg->Copies());
class TPrintDialog : public TCommonChooser {
    X_CLASS(TPrintDialog, TCommonChooser)
public:
    // 1..9999; 1 unless set.
    Integer Copies() const { return FCopies; }
    void SetCopies(Integer Value);
    // The destination chosen (empty: CUPS's default), or the file when
    // PrintToFile. A form without destinations starts on the file.
    const String& PrinterName() const { return FPrinterName; }
    void SetPrinterName(const String& Value) { FPrinterName = Value; }
    bool PrintToFile() const { return FPrintToFile; }
    void SetPrintToFile(bool Value) { FPrintToFile = Value; }
    const String& FileName() const { return FFileName; }
    void SetFileName(const String& Value) { FFileName = Value; }

    // None: no desktop chooser; the form shows.
    std::vector<std::string> ZenityArguments() const override { return {}; }
    String FallbackText() const override { return FFileName; }
    // A file name to print to: an absolute or relative path whose folder
    // exists, not a folder itself.
    bool Accept(const String& Answer) override;

protected:
    bool ExecuteFallback() override;
    // The destinations offered; CUPS's unless a descendant says otherwise.
    virtual std::vector<TPrinterDestination> Destinations() const;

private:
    Integer FCopies = 1;
    String FPrinterName;
    String FFileName;
    bool FPrintToFile = false;
};

// Units of the page-setup dialog's values: hundredths of a millimetre or
// thousandths of an inch; pmDefault is millimetres here.
enum TPageMeasureUnits { pmDefault, pmMillimeters, pmInches };

// The sheet and the four margins. Sheets come from the printer's
// destination (Printer()->PrinterName(), else CUPS's default), or the
// standard sizes without one; the margins are typed in millimetres or
// inches. Accepted, PageWidth/PageHeight and the margins hold the choice
// in Units; margins stay at least the minimum margins and leave some of
// the sheet.
class TPageSetupDialog : public TCommonChooser {
    X_CLASS(TPageSetupDialog, TCommonChooser)
public:
    TPageMeasureUnits Units() const { return FUnits; }
    // Converts the values held to the new units.
    void SetUnits(TPageMeasureUnits Value);
    Integer PageWidth() const { return FPageWidth; }
    void SetPageWidth(Integer Value) { FPageWidth = Value; }
    Integer PageHeight() const { return FPageHeight; }
    void SetPageHeight(Integer Value) { FPageHeight = Value; }
    Integer MarginLeft() const { return FMargin[0]; }
    void SetMarginLeft(Integer Value) { FMargin[0] = Value; }
    Integer MarginTop() const { return FMargin[1]; }
    void SetMarginTop(Integer Value) { FMargin[1] = Value; }
    Integer MarginRight() const { return FMargin[2]; }
    void SetMarginRight(Integer Value) { FMargin[2] = Value; }
    Integer MarginBottom() const { return FMargin[3]; }
    void SetMarginBottom(Integer Value) { FMargin[3] = Value; }
    Integer MinMarginLeft() const { return FMinMargin[0]; }
    void SetMinMarginLeft(Integer Value) { FMinMargin[0] = Value; }
    Integer MinMarginTop() const { return FMinMargin[1]; }
    void SetMinMarginTop(Integer Value) { FMinMargin[1] = Value; }
    Integer MinMarginRight() const { return FMinMargin[2]; }
    void SetMinMarginRight(Integer Value) { FMinMargin[2] = Value; }
    Integer MinMarginBottom() const { return FMinMargin[3]; }
    void SetMinMarginBottom(Integer Value) { FMinMargin[3] = Value; }

    std::vector<std::string> ZenityArguments() const override { return {}; }
    // The left margin as typed: "25" or "25.4" (millimetres or inches).
    String FallbackText() const override;
    // A left margin as typed.
    bool Accept(const String& Answer) override;

protected:
    bool ExecuteFallback() override;
    // The sheets offered: the destination's, else the standard sizes.
    virtual std::vector<TPrinterMediaChoice> Papers() const;

private:
    // One unit of the dialog's values in hundredths of a millimetre.
    double UnitScale() const;
    String FormatValue(Integer Value) const;
    // A typed length in the dialog's units; false when it is none.
    bool ParseValue(const String& Text, Integer& Value) const;

    TPageMeasureUnits FUnits = pmDefault;
    Integer FPageWidth = 21000;
    Integer FPageHeight = 29700;
    Integer FMargin[4] { 2500, 2500, 2500, 2500 };
    Integer FMinMargin[4] { 0, 0, 0, 0 };
};

// The font's family (fontconfig's families), size in points, style (bold,
// italic, underline, strike-out) and colour. Font holds what the dialog
// starts with and, accepted, what was chosen.
class TFontDialog : public TCommonChooser {
    X_CLASS(TFontDialog, TCommonChooser)
public:
    TFontDialog();
    void Create(TComponent* AOwner) override;
    ~TFontDialog() override;

    TFont* Font() const { return FFont.get(); }
    // Copies Value.
    void SetFont(TFont* Value);
    // The sizes a user may choose; 0: no limit (1..1638 points).
    Integer MinFontSize() const { return FMinFontSize; }
    void SetMinFontSize(Integer Value) { FMinFontSize = Value; }
    Integer MaxFontSize() const { return FMaxFontSize; }
    void SetMaxFontSize(Integer Value) { FMaxFontSize = Value; }

    std::vector<std::string> ZenityArguments() const override { return {}; }
    // The size in points.
    String FallbackText() const override;
    // A size in points within the limits.
    bool Accept(const String& Answer) override;
    // The families offered: fontconfig's, sorted, each once.
    static std::vector<String> Families();

protected:
    bool ExecuteFallback() override;

private:
    TOwnedPtr<TFont> FFont;
    Integer FMinFontSize = 0;
    Integer FMaxFontSize = 0;
};
