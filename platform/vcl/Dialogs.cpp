/*
 * Runs an external chooser program, zenity by default, for file and colour dialogs, and falls back
 * to a form when it cannot. Execute gets the subclass's arguments, and RunChooser runs them with
 * the active window disabled and messages pumped. Exit code 0 passes the printed line to Accept, 1
 * means cancel, and anything else falls back to ExecuteFallback. The open and save dialogs build
 * file-selection arguments from the start path and filter string. The colour dialog passes the
 * colour as "#RRGGBB" and parses what comes back. TFindDialog only forwards its events to the
 * handlers.
 */
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Input.h"
#include "platform/win/RunProgram.h"
#include "platform/win/WinApi.h"
#include "platform/win/SystemFolders.h"
#include "platform/win/WindowTree.h"
#include "platform/win/X11Presenter.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>


X_REGISTER_CLASS(TFindDialog)

void TFindDialog::CloseDialog()
{
    // A copy: the handler may free the dialog and with it the event.
    if (TNotifyEvent Handler = OnClose)
        Handler(this);
}

// As in CloseDialog, the handler is copied before it is called.
void TFindDialog::Find()
{
    if (TNotifyEvent Handler = OnFind)
        Handler(this);
}

X_REGISTER_CLASS(TCommonChooser)
X_REGISTER_CLASS(TOpenDialog)
X_REGISTER_CLASS(TSaveDialog)
X_REGISTER_CLASS(TColorDialog)

namespace {

// Returns false for missing paths and for anything that is not a regular file, such as a folder.
bool RegularFileExists(const String& Name)
{
    struct stat St { };
    return ::stat(StringToUTF8(Name).c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

// The chooser prints one line; anything longer is no path or colour.
constexpr size_t MaxChooserOutput = 64 * 1024;

// Gives "--attach=" with the X window of the active window when the presenter is X11 and a window
// is active; otherwise it gives an empty string, and no argument is added.
std::string Attachment()
{
    auto* X11 = dynamic_cast<TX11Presenter*>(&Presenter());
    const HWND Owner = GetActiveWindow();
    const unsigned long Xid = X11 && Owner ? X11->XWindowOf(Owner) : 0;
    return Xid ? "--attach=" + std::to_string(Xid) : std::string();
}

// The chooser's title: its own, else the program's (zenity names a window
// without one after itself).
std::string TitleArgument(const String& Title)
{
    // If both the dialog title and the application title are empty, the result is empty and no
    // title argument is passed.
    const String Text = !Title.empty() ? Title : Application ? Application->Title() : String();
    return Text.empty() ? std::string() : "--title=" + StringToUTF8(Text);
}

// Keeps the window disabled for the run, whatever becomes of it.
struct TDisabledOwner {
    HWND Wnd = GetActiveWindow();
    bool Was = Wnd && IsWindowEnabled(Wnd);
    TDisabledOwner()
    {
        if (Was)
            EnableWindow(Wnd, false);
    }
    ~TDisabledOwner()
    {
        if (Was && IsWindow(Wnd))
            EnableWindow(Wnd, true);
    }
};

void PumpMessages()
{
    if (Application)
        Application->ProcessMessages();
}

} // namespace

// Returned by reference so the program can be replaced; it is the first argument of every
// chooser's argument list.
std::string& TCommonChooser::ChooserProgram()
{
    static std::string Program = "zenity";
    return Program;
}

// A single hook shared by every fallback form, here and in TDialogForm::Run, that is called each
// time such a form is shown.
std::function<void(TForm&, TEdit&)>& TCommonChooser::OnFallbackShow()
{
    static std::function<void(TForm&, TEdit&)> Hook;
    return Hook;
}

// When set, Execute skips the chooser program and always shows the form.
bool& TCommonChooser::ForceFallback()
{
    static bool Force = false;
    return Force;
}

// Output is cleared first, so it stays empty when the program does not start or exit. Trailing
// newlines are stripped: "/home/a.txt\n" becomes "/home/a.txt".
TChooserResult TCommonChooser::RunChooser(const std::vector<std::string>& Args, std::string& Output)
{
    Output.clear();
    TProgramRun Run;
    {
        // The scope ends the disabling before the result is read.
        TDisabledOwner Disabled;
        // Every round pumps, the first too: a chooser that ends at once
        // still leaves the owner's posted messages to a loop that holds it
        // disabled, as a modal loop does.
        Run = RunProgramAndWait(Args, MaxChooserOutput, [] { PumpMessages(); });
    }
    if (!Run.Started || !Run.Exited)
        return TChooserResult::Unavailable;
    Output = std::move(Run.Output);
    while (!Output.empty() && (Output.back() == '\n' || Output.back() == '\r'))
        Output.pop_back();
    switch (Run.ExitCode) {
    case 0: return TChooserResult::Ok;
    case 1: return TChooserResult::Cancel;
    default: return TChooserResult::Unavailable; // no display, no GTK
    }
}

bool TCommonChooser::Execute()
{
    // A chooser without a desktop program (no arguments) shows its form.
    std::vector<std::string> Args = ZenityArguments();
    // The chooser is tried only with arguments, without a forced fallback, and with DISPLAY set;
    // otherwise the form is used.
    if (!Args.empty() && !ForceFallback() && std::getenv("DISPLAY")) {
        std::string Output;
        switch (RunChooser(Args, Output)) {
        // A refused answer returns false without showing the form.
        case TChooserResult::Ok: return Accept(UTF8ToString(Output));
        case TChooserResult::Cancel: return false;
        case TChooserResult::Unavailable: break;
        }
    }
    return ExecuteFallback();
}

// A generic form with one edit that starts with FallbackText. It is sized in raw pixels, unlike
// TDialogForm, and is shown again until Accept takes the text or the user cancels.
bool TCommonChooser::ExecuteFallback()
{
    TOwnedPtr<TForm> Form = MakeOwned<TForm>(nullptr);
    Form->SetCaption(FTitle);
    Form->SetBounds(0, 0, 360, 90);
    Form->SetPosition(poScreenCenter);
    auto* Edit = New<TEdit>(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(8, 8, 344, 21);
    Edit->SetText(FallbackText());
    auto* Ok = New<TButton>(Form.get());
    Ok->SetParent(Form.get());
    Ok->SetBounds(196, 56, 75, 23);
    Ok->SetCaption(u"OK");
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    auto* Cancel = New<TButton>(Form.get());
    Cancel->SetParent(Form.get());
    Cancel->SetBounds(277, 56, 75, 23);
    Cancel->SetCaption(u"Cancel");
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
    TForm* Shown = Form.get();
    Form->OnShow = [Shown, Edit](TObject*) {
        if (auto Hook = OnFallbackShow())
            Hook(*Shown, *Edit);
    };
    for (;;) {
        if (Form->ShowModal() != mrOk)
            return false;
        if (Accept(Edit->Text()))
            return true;
    }
}

// The documents folder, or home, is used only when there is no initial folder and the file name
// has no slash. For example, "/tmp" with "a.txt" gives "/tmp/a.txt", an absolute name is returned
// as is, and an empty name gives the folder with a trailing slash.
String TOpenDialog::StartPath() const
{
    String Dir = FInitialDir;
    // The documents folder when it is there, else home.
    if (Dir.empty() && FFileName.find(u'/') == String::npos && !SHGetSpecialFolderPath(CSIDL_PERSONAL, Dir, false))
        Dir = GetHomeDirectory();
    if (Dir.empty() || FFileName.starts_with(u"/"))
        return FFileName;
    if (!Dir.ends_with(u"/"))
        Dir += u'/';
    return Dir + FFileName;
}

std::vector<std::string> TOpenDialog::ZenityArguments() const
{
    std::vector<std::string> Args { ChooserProgram(), "--file-selection" };
    if (Saving()) {
        Args.push_back("--save");
        if (FOptions.Contains(ofOverwritePrompt))
            Args.push_back("--confirm-overwrite");
    }
    if (const std::string Named = TitleArgument(Title()); !Named.empty())
        Args.push_back(Named);
    if (const String Start = StartPath(); !Start.empty())
        Args.push_back("--filename=" + StringToUTF8(Start));
    // "Name|patterns|Name|patterns": the chosen pair first, as zenity
    // starts on its first filter.
    std::vector<std::string> Parts;
    std::string Text = StringToUTF8(FFilter);
    // Splits on every bar, so "Text|*.txt|All|*" gives four parts. An unpaired last part is
    // dropped. Semicolons become spaces, so "*.txt;*.log" is passed as "Text | *.txt *.log".
    for (size_t From = 0;;) {
        const size_t Bar = Text.find('|', From);
        Parts.push_back(Text.substr(From, Bar - From));
        if (Bar == std::string::npos)
            break;
        From = Bar + 1;
    }
    std::vector<std::string> Filters;
    for (size_t I = 0; I + 1 < Parts.size(); I += 2) {
        std::string Patterns = Parts[I + 1];
        std::replace(Patterns.begin(), Patterns.end(), ';', ' ');
        Filters.push_back("--file-filter=" + Parts[I] + " | " + Patterns);
    }
    // FFilterIndex counts from 1; out of range, the first filter is used. The rotate moves only
    // the chosen filter to the front, so choosing 3 of A, B, C, D gives C, A, B, D.
    const size_t First = FFilterIndex >= 1 && size_t(FFilterIndex) <= Filters.size() ? FFilterIndex - 1 : 0;
    if (First > 0)
        std::rotate(Filters.begin(), Filters.begin() + First, Filters.begin() + First + 1);
    Args.insert(Args.end(), Filters.begin(), Filters.end());
    if (const std::string Attach = Attachment(); !Attach.empty())
        Args.push_back(Attach);
    return Args;
}

String TOpenDialog::FallbackText() const
{
    return StartPath();
}

// The default extension is added when the last path part has no dot, so "notes" with "txt" becomes
// "notes.txt". The existence check then applies to the extended name.
bool TOpenDialog::Accept(const String& Answer)
{
    if (Answer.empty() || Answer.ends_with(u"/") || Answer.find(u'\n') != String::npos)
        return false;
    String Name = Answer;
    const size_t Slash = Name.rfind(u'/');
    const String Base = Slash == String::npos ? Name : Name.substr(Slash + 1);
    if (!FDefaultExt.empty() && Base.find(u'.') == String::npos)
        Name += u"." + FDefaultExt;
    // An open chooser that must name an existing file asks again.
    if (!Saving() && FOptions.Contains(ofFileMustExist) && !RegularFileExists(Name))
        return false;
    FFileName = Name;
    return true;
}

std::vector<std::string> TColorDialog::ZenityArguments() const
{
    std::vector<std::string> Args { ChooserProgram(), "--color-selection" };
    if (const std::string Named = TitleArgument(Title()); !Named.empty())
        Args.push_back(Named);
    // The chooser starts on the current colour, as FallbackText formats it.
    Args.push_back("--color=" + StringToUTF8(FallbackText()));
    if (const std::string Attach = Attachment(); !Attach.empty())
        Args.push_back(Attach);
    return Args;
}

// The colour is stored with red in the low byte, so 0x0000FF gives "#FF0000". Seven characters and
// the terminator fill the buffer.
String TColorDialog::FallbackText() const
{
    char Text[8];
    std::snprintf(Text, sizeof Text, "#%02X%02X%02X", FColor & 0xFF, (FColor >> 8) & 0xFF, (FColor >> 16) & 0xFF);
    return S(Text);
}

// Takes "#RRGGBB", "rgb(r,g,b)" or "rgba(r,g,b,a)"; alpha is read but dropped. %n makes trailing
// text fail the length check, and components above 255 are refused. For example, "rgb(255,0,0)"
// stores 0x0000FF.
bool TColorDialog::Accept(const String& Answer)
{
    const std::string Text = StringToUTF8(Answer);
    unsigned R = 0, G = 0, B = 0;
    int Used = 0;
    const bool Hex = Text.size() == 7 && Text[0] == '#' &&
        Text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos &&
        std::sscanf(Text.c_str(), "#%2x%2x%2x%n", &R, &G, &B, &Used) == 3;
    double A = 0;
    const bool Rgb = !Hex &&
        ((std::sscanf(Text.c_str(), "rgb(%u,%u,%u)%n", &R, &G, &B, &Used) == 3) ||
            (std::sscanf(Text.c_str(), "rgba(%u,%u,%u,%lf)%n", &R, &G, &B, &A, &Used) == 4));
    if ((!Hex && !Rgb) || size_t(Used) != Text.size() || R > 255 || G > 255 || B > 255)
        return false;
    FColor = Integer(R | (G << 8) | (B << 16));
    return true;
}
