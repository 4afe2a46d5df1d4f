// TFindDialog as the rich-text control's find events name it: the text
// sought, the search options and the find and close events. There is no
// find window of the system here: Execute answers false, and a program
// that wants one shows its own and sets FindText and Options from it.
#pragma once
#include "rtl/Component.h"
#include "rtl/StringList.h"
#include "vcl/UITypes.h"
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
