/*
 * Helper routines for a desktop program: measuring text, converting coordinates, pumping a form's
 * messages, finding the program registered for a file type or protocol, managing the run-at-logon
 * entry, and listing windows and monitors. InitUtils registers XM_Progress, reads the caption
 * button width, creates the shared MeasuringBitmap and sets the cursor shapes; DoneUtils frees the
 * bitmap. Text measurement therefore depends on InitUtils having run first. The logon routines
 * share RunAtLogonLocked, which blocks changes in portable and demo mode, and IsEntryOf, which
 * recognises this program's autostart entries.
 */
#include "framework/core/XPlatform.Utils.h"
#include "framework/core/XClasses.h"
#include "framework/core/XCore.Errors.h"
#include "platform/gdi/Bitmap.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Units.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Autostart.h"
#include "platform/win/Cursors.h"
#include "platform/win/Environment.h"
#include "platform/win/Metrics.h"
#include "platform/win/Monitors.h"
#include "platform/win/Presenter.h"
#include "platform/win/ShellExecute.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowTree.h"
#include <algorithm>

// Stays 0 until InitUtils registers the message.
UINT XM_Progress = 0;
// Keeps 16 until InitUtils runs, and again whenever the metrics query fails.
Integer XCaptionButtonWidth = 16;

namespace {

// Class names and titles are read with room for 300 characters.
constexpr size_t WindowTextRoom = 299;
// Environment expansion in a buffer of 261 characters.
constexpr size_t ExpandRoom = 260;

// Shared by every measurement and dereferenced without a check, so it must exist before
// GetTextWidth or GetTextExtent is called.
TBitmap* MeasuringBitmap = nullptr;

void InitUtils()
{
    XM_Progress = RegisterWindowMessage(u"XM_Progress");
    MeasuringBitmap = New<TBitmap>();
    NONCLIENTMETRICS Metrics;
    XCaptionButtonWidth =
        SystemParametersInfo(SPI_GETNONCLIENTMETRICS, Metrics.cbSize, &Metrics, 0) ? Metrics.iCaptionWidth : 16;
    // The program's cursors are shapes of the cursor font here.
    if (Screen) {
        Screen->SetCursors(crXHMove, CreateFontCursor(XC_fleur));
        Screen->SetCursors(crXHPoint, CreateFontCursor(XC_hand2));
        Screen->SetCursors(crXPick, CreateFontCursor(XC_crosshair));
    }
}

bool RunAtLogonLocked()
{
    // Either mode blocks changes. SetRunAtLogon and SyncRunAtLogon then return false, while
    // RemoveRunAtLogon returns true.
    return PortableMode || DemoMode;
}

std::vector<String> RunCommand(const String& ProgramPath, const String& Parameters)
{
    // The command is the program path, then "/a", then each argument CommandLineToArgv splits out
    // of Parameters.
    std::vector<String> Command { ProgramPath, u"/a" };
    for (String& Arg : CommandLineToArgv(Parameters))
        Command.push_back(std::move(Arg));
    return Command;
}

bool IsEntryOf(const TAutostartEntry& Entry, const String& ProgramPath)
{
    // Only the first word of the command is compared, by exact string equality. An empty path or
    // an empty command never matches.
    return !ProgramPath.empty() && !Entry.Command.empty() && Entry.Command[0] == ProgramPath;
}

// Placeholders ("%1", "%L") go: each "%" with what follows it up to the
// next blank.
String DropPlaceholders(const String& S)
{
    // Worked example: "-open %1 -x" becomes "-open  -x". The "%1" is skipped, but the blank after
    // it is kept, so a double blank remains for the caller to handle.
    String Out;
    for (size_t I = 0; I < S.size(); ++I) {
        if (S[I] == u'%') {
            while (I + 1 < S.size() && S[I + 1] != u' ')
                ++I;
            continue;
        }
        Out += S[I];
    }
    return Out;
}

void DoneUtils()
{
    FreeAndNil(MeasuringBitmap);
}

TSize Measure(const String& Text, TFont* Font)
{
    // Sizing the bitmap gives its canvas something to measure on. A null Font measures with
    // whatever font the canvas last received.
    MeasuringBitmap->SetSize(100, 100);
    TCanvas* C = MeasuringBitmap->Canvas();
    if (Font)
        C->SetFont(Font);
    return C->TextExtent(Text);
}

}

X_UNIT(XPlatform_Utils, "XPlatform.Utils", ({ "Forms", "WinApi" }), &InitUtils, &DoneUtils)

// ---- text and coordinates ----

Integer GetTextWidth(const String& Text, TFont* Font)
{
    return Measure(Text, Font).cx;
}

void GetTextExtent(const String& Text, TFont* Font, Integer& Width, Integer& Height)
{
    const TSize S = Measure(Text, Font);
    Width = S.cx;
    Height = S.cy;
}

TPoint GetClientOriginInParent(TControl* Control)
{
    const TPoint Origin = Control->ClientOrigin();
    // Gives the client origin relative to the parent's client area. A control without a parent
    // gets screen coordinates.
    return Control->Parent() ? Control->Parent()->ScreenToClient(Origin) : Origin;
}

TPoint ClientToWindowPoint(TCustomForm* Form, TPoint Point)
{
    RECT Window;
    GetWindowRect(Form->Handle(), &Window);
    POINT Corner { Window.left, Window.top };
    ScreenToClient(Form->Handle(), &Corner);
    // The client's top-left in window coordinates is the negative of Corner. With the window at
    // screen (100,50) and the client at (108,80), Corner is (-8,-30), so client point (10,10)
    // becomes window point (18,40).
    return { Point.X - Corner.x, Point.Y - Corner.y };
}

// ---- messages ----

bool PumpWindowMessage(TCustomForm* Form, MSG& Msg)
{
    // PM_REMOVE takes the message off the queue. Only messages for the form's window are fetched.
    if (!PeekMessage(&Msg, Form->Handle(), 0, 0, PM_REMOVE))
        return false;
    // WM_QUIT ends the application, and true is still returned, so ProcessWindowMessages keeps
    // draining the queue.
    if (Msg.message == WM_QUIT) {
        Application->Terminate();
        return true;
    }
    if (!IsDialogKeyMessage(Msg)) {
        TranslateMessage(&Msg);
        DispatchMessage(&Msg);
    }
    return true;
}

void ProcessWindowMessages(TCustomForm* Form)
{
    MSG Msg;
    // Returns once no message for the form is waiting. It never blocks waiting for more.
    while (PumpWindowMessage(Form, Msg)) { }
}

// ---- file types and protocols ----

void SplitOpenCommand(const String& Command, String& Program, String& Parameters)
{
    String S = Command;
    Parameters.clear();
    // The last ".exe", ".bat" or ".com" ends the program.
    size_t Cut = String::npos;
    // Scans from the end, so the last such ending wins. For "\"C:\\App\\app.exe\" \"%1\"", Cut
    // lands just after "exe".
    for (size_t A = S.size(); A >= 4 && Cut == String::npos; --A) {
        const String Ext = UpperCase(StringView(S).substr(A - 4, 4));
        if (Ext == u".EXE" || Ext == u".BAT" || Ext == u".COM")
            Cut = A;
    }
    if (Cut == String::npos) {
        // No such ending (the usual case here): the first argument is the
        // program; a closing quote goes with the parameters and is dropped.
        if (!S.empty() && S[0] == u'"') {
            const size_t Close = S.find(u'"', 1);
            Cut = Close == String::npos ? S.size() : Close;
        } else {
            const size_t Blank = S.find(u' ');
            Cut = Blank == String::npos ? S.size() : Blank;
        }
    }
    if (Cut < S.size()) {
        // Continuing the example, Rest is "\" \"%1\"". Removing the quotes leaves " %1",
        // DropPlaceholders leaves " ", and Trim leaves empty Parameters; the program becomes
        // C:\App\app.exe.
        String Rest = Trim(StringView(S).substr(Cut));
        Rest.erase(std::remove(Rest.begin(), Rest.end(), u'"'), Rest.end());
        Parameters = Trim(DropPlaceholders(Rest));
        S.resize(Cut);
    }
    if (!S.empty() && S[0] == u'"')
        S.erase(0, 1);
    Program = S;
    String Expanded;
    // Expansion is tried only when a "%" remains in the program text. A failed expansion keeps the
    // unexpanded text.
    if (Program.find(u'%') != String::npos && ExpandEnvironmentStrings(Program, Expanded, ExpandRoom))
        Program = Expanded;
}

bool ReadOpenCommand(HKEY Root, const String& Key, String& Program, String& Parameters)
{
    Program.clear();
    Parameters.clear();
    String Command;
    const bool Read = XGuarded(xecNone, false, [&] {
        TOwnedPtr<TRegistry> Reg(New<TRegistry>(KEY_READ));
        Reg->SetRootKey(Root);
        // Reads the default value of the key's shell\open\command subkey. Any raise while opening
        // or reading counts as no command.
        if (!Reg->OpenKeyReadOnly(u"\\" + Key + u"\\shell\\open\\command"))
            return false;
        Command = Reg->ReadString(u"");
        return true;
    });
    if (!Read || Trim(Command).empty())
        return false;
    SplitOpenCommand(Command, Program, Parameters);
    // A command that splits into an empty program is not treated as a registration.
    return !Program.empty();
}

bool GetRegisteredProgram(const String& TypeOrProtocol, String& Program, String& Parameters)
{
    // The per-user registration is tried first, then the machine-wide class. The second lookup
    // clears what the first left behind.
    return ReadOpenCommand(HKEY_CURRENT_USER, u"Software\\Classes\\" + TypeOrProtocol, Program, Parameters) ||
        ReadOpenCommand(HKEY_CLASSES_ROOT, TypeOrProtocol, Program, Parameters);
}

// ---- start at logon ----

bool SetRunAtLogon(bool On, const String& ValueName, const String& ProgramPath, const String& Parameters)
{
    if (RunAtLogonLocked())
        return false;
    // Turning the entry off is a removal by program path; ValueName and Parameters are then
    // unused.
    if (!On)
        return RemoveRunAtLogon(ProgramPath);
    if (ProgramPath.empty())
        return false;
    return XGuarded(xecNone, false,
        [&] { return WriteAutostartEntry(ValueName, RunCommand(ProgramPath, Parameters)); });
}

bool RemoveRunAtLogon(const String& ProgramPath)
{
    // Returns true when nothing can be removed, either because changes are locked or because there
    // is no path to match.
    if (RunAtLogonLocked() || ProgramPath.empty())
        return true;
    return XGuarded(xecNone, false, [&] {
        bool Readable = true;
        const std::vector<TAutostartEntry> Entries = ReadAutostartEntries(Readable);
        // Starts false if the entry list could not be read whole, and turns false for each
        // unreadable entry or failed delete. The loop still goes on deleting the other matches.
        bool Result = Readable;
        for (const TAutostartEntry& Entry : Entries) {
            if (!Entry.Readable)
                Result = false;
            else if (IsEntryOf(Entry, ProgramPath) && !DeleteAutostartEntry(Entry))
                Result = false;
        }
        return Result;
    });
}

bool SyncRunAtLogon(bool On, const String& ValueName, const String& ProgramPath, const String& Parameters)
{
    if (RunAtLogonLocked())
        return false;
    return XGuarded(xecNone, false, [&] {
        bool Readable = true;
        const std::vector<TAutostartEntry> Entries = ReadAutostartEntries(Readable);
        // An unreadable list stops the sync before any change, so an entry is never added twice on
        // a guess.
        if (!Readable)
            return false;
        const bool Found = std::any_of(Entries.begin(), Entries.end(),
            [&](const TAutostartEntry& E) { return IsEntryOf(E, ProgramPath); });
        // Acts only when the wanted state and the found state differ. The result of SetRunAtLogon
        // or RemoveRunAtLogon is not part of the true returned below.
        if (On && !Found)
            SetRunAtLogon(true, ValueName, ProgramPath, Parameters);
        else if (!On && Found)
            RemoveRunAtLogon(ProgramPath);
        return true;
    });
}

bool ToggleRunAtLogon(bool& Flag, const String& ValueName, const String& ProgramPath, const String& Parameters)
{
    // The flag is flipped before the attempt and stays flipped when the attempt fails.
    Flag = !Flag;
    return SetRunAtLogon(Flag, ValueName, ProgramPath, Parameters);
}

// ---- shell and cursors ----

bool IsWindowsVistaOrLater()
{
    return false;
}

bool ShellExecuteFile(const String& Verb, const String& FileName, const String& Parameters, const String& Directory)
{
    // ShellExecute reports success with a value above 32. The owner window is the application's,
    // or none before Application exists.
    return ShellExecute(Application ? Application->Handle() : nullptr, Verb, FileName, Parameters, Directory,
               SW_SHOWNORMAL) > 32;
}

void SetHourGlassCursor()
{
    if (Screen)
        Screen->SetCursor(crHourGlass);
}

void SetDefaultCursor()
{
    if (Screen)
        Screen->SetCursor(crDefault);
}

// ---- windows and displays ----

void FindWindowsByClassAndTitle(const String& ClassName, const String& Title, TXHWndArray& Handles)
{
    Handles.clear();
    // The program's own application window is never listed.
    const HWND Own = Application ? Application->Handle() : nullptr;
    for (HWND Wnd : EnumWindows()) {
        if (Wnd == Own)
            continue;
        // An empty ClassName or Title matches any window. Names are compared on their first 299
        // characters.
        if (!ClassName.empty() && GetClassName(Wnd).substr(0, WindowTextRoom) != ClassName)
            continue;
        if (!Title.empty() && GetWindowText(Wnd).substr(0, WindowTextRoom) != Title)
            continue;
        Handles.push_back(Wnd);
    }
}

String MonitorDescription(Integer Index, const TMonitorDesc& Monitor)
{
    const RECT& B = Monitor.Bounds;
    // Numbering starts at 1. For example, index 0 with bounds left 1920, top 0, right 3840, bottom
    // 1080 gives "1. <name>, 1920x1080 at 1920,0".
    return IntToStr(Index + 1) + u". " + Monitor.Name + u", " + IntToStr(B.right - B.left) + u"x" +
        IntToStr(B.bottom - B.top) + u" at " + IntToStr(B.left) + u"," + IntToStr(B.top);
}

void ListDisplayDevices(TStrings* Lines)
{
    // One line per monitor of the screen's list, in its order, so a line's
    // index is the monitor's everywhere (the engine's pages, the settings):
    // one adapter here drives every monitor of the X screen.
    Lines->Clear();
    const std::vector<TMonitorDesc> Monitors = Presenter().Monitors();
    for (size_t I = 0; I < Monitors.size(); ++I)
        Lines->Add(MonitorDescription(Integer(I), Monitors[I]));
}

Integer GetPrimaryMonitorIndex()
{
    if (!Screen)
        return 0;
    // Returns the first monitor marked primary, or 0 when there is none or no Screen.
    for (Integer I = 0; I < Screen->MonitorCount(); ++I)
        if (Screen->Monitors(I)->Primary())
            return I;
    return 0;
}

namespace {
Integer IndexOfMonitor(HMONITOR Monitor)
{
    // An unknown or null monitor also reads as index 0, the same as the first monitor.
    if (!Screen || !Monitor)
        return 0;
    for (Integer I = 0; I < Screen->MonitorCount(); ++I)
        if (Screen->Monitors(I)->Handle() == Monitor)
            return I;
    return 0;
}
}

Integer GetWindowMonitorIndex(HWND Window, DWORD DefaultTo)
{
    return IndexOfMonitor(MonitorFromWindow(Window, DefaultTo & 0x7F));
}

Integer GetPointMonitorIndex(POINT Point, DWORD DefaultTo)
{
    return IndexOfMonitor(MonitorFromPoint(Point, DefaultTo & 0x7F));
}
