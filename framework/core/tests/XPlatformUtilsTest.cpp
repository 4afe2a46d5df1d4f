#include "framework/core/XClasses.h"
#include "framework/core/XPlatform.Utils.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/gdi/Bitmap.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Autostart.h"
#include "platform/win/Presenter.h"
#include "platform/win/ShellExecute.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowPlacement.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Testing::TScopedEnv;
using Testing::TTempFolder;

namespace {

std::string ReadText(const fs::path& Path)
{
    const Testing::Bytes B = Testing::ReadFileBytes(Path);
    return std::string(B.begin(), B.end());
}

void WriteText(const fs::path& Path, const std::string& Text)
{
    Testing::WriteFileBytes(Path, Testing::Bytes(Text.begin(), Text.end()));
}

class RunAtLogon : public testing::Test {
protected:
    // PortableMode and DemoMode are globals; resetting them here covers tests that fail before
    // restoring them.
    void TearDown() override
    {
        PortableMode = false;
        DemoMode = false;
    }
    // Sorted names of the entries in the autostart folder; empty when the folder has not been made
    // yet.
    std::vector<std::string> Files()
    {
        std::vector<std::string> Names;
        if (fs::exists(Autostart))
            for (const auto& E : fs::directory_iterator(Autostart))
                Names.push_back(E.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }
    // Finds the entry by its file name among all parsed entries and returns its command words, or
    // nothing if there is no such entry.
    std::vector<String> CommandOf(const std::string& File)
    {
        bool Readable = true;
        for (const TAutostartEntry& E : ReadAutostartEntries(Readable))
            if (fs::path(StringToUTF8(E.FileName)).filename() == File)
                return E.Command;
        return {};
    }

    TTempFolder Config;
    // Members are built in declaration order, so Config exists before this variable and Autostart
    // use its path.
    TScopedEnv ConfigVar { "XDG_CONFIG_HOME", Config.Path().string() };
    fs::path Autostart = Config / "autostart";
    // The path holds a space, so entries must quote it and parsing must join it back.
    const String Program = u"/opt/lumeno dir/lumeno";
};

}

TEST(OpenCommands, SplitIntoProgramAndParameters)
{
    // Gives the %X_TEST_ROOT% case a value, so /srv is expanded into its program path.
    TScopedEnv Root("X_TEST_ROOT", "/srv");
    // Placeholders such as %1, %u and %U are dropped. Quotes around a program or argument are
    // removed. A dot in a folder name such as a.com does not end the program. An unknown variable
    // stays as written. For example, c:\x\viewer.exe %1 /view gives program c:\x\viewer.exe and
    // parameters /view.
    struct {
        String Command, Program, Parameters;
    } Cases[] = {
        { u"\"C:\\Program Files\\App\\app.exe\" \"%1\"", u"C:\\Program Files\\App\\app.exe", u"" },
        { u"C:\\Windows\\system32\\rundll32.exe \"C:\\Windows\\lib.dll\",ImageView_Fullscreen %1",
            u"C:\\Windows\\system32\\rundll32.exe", u"C:\\Windows\\lib.dll,ImageView_Fullscreen" },
        { u"c:\\x\\viewer.exe %1 /view", u"c:\\x\\viewer.exe", u"/view" },
        { u"c:\\a.com\\run.BAT", u"c:\\a.com\\run.BAT", u"" },
        { u"firefox %u", u"firefox", u"" },
        { u"\"/opt/my app/run\" --new \"%U\"", u"/opt/my app/run", u"--new" },
        { u"%X_TEST_ROOT%/bin/open.exe -q", u"/srv/bin/open.exe", u"-q" },
        { u"%NO_SUCH_VARIABLE_HERE%/x", u"%NO_SUCH_VARIABLE_HERE%/x", u"" },
    };
    for (const auto& C : Cases) {
        String Program, Parameters;
        SplitOpenCommand(C.Command, Program, Parameters);
        EXPECT_EQ(StringToUTF8(Program), StringToUTF8(C.Program)) << StringToUTF8(C.Command);
        EXPECT_EQ(StringToUTF8(Parameters), StringToUTF8(C.Parameters)) << StringToUTF8(C.Command);
    }
}

TEST(OpenCommands, ComeFromTheRegistry)
{
    TTempFolder Folder;
    // Registry calls go to the temporary folder until it is reset at the end of the test.
    SetRegistryFolder(UTF8ToString(Folder.Path().string()));
    {
        // The key is closed at the end of this block, before anything reads it back.
        TOwnedPtr<TRegistry> Reg(New<TRegistry>());
        ASSERT_TRUE(Reg->OpenKey(u"\\Software\\Classes\\http\\shell\\open\\command", true));
        Reg->WriteString(u"", u"\"/usr/bin/browser\" --url \"%1\"");
        ASSERT_TRUE(Reg->OpenKey(u"\\Software\\Classes\\.empty\\shell\\open\\command", true));
        // A command of only spaces counts as none, so the lookup below answers false.
        Reg->WriteString(u"", u"  ");
    }
    // Non-empty starting values show that a failed read clears both outputs.
    String Program = u"x", Parameters = u"y";
    EXPECT_TRUE(GetRegisteredProgram(u"http", Program, Parameters));
    EXPECT_EQ(Program, u"/usr/bin/browser");
    EXPECT_EQ(Parameters, u"--url");
    EXPECT_FALSE(GetRegisteredProgram(u".empty", Program, Parameters));
    EXPECT_FALSE(ReadOpenCommand(HKEY_CURRENT_USER, u"Software\\Classes\\mailto", Program, Parameters));
    EXPECT_EQ(Program, u"");
    EXPECT_EQ(Parameters, u"");
    SetRegistryFolder({});
}

TEST_F(RunAtLogon, EntriesAreValidAndTheirCommandParsesBack)
{
    // Quotes, a percent sign, shell substitution characters and backslashes must come back as
    // plain words, not be run or lost.
    const String Parameters = u"--x \"two words\" 100% $(touch\\ x) `id` back\\slash \"q\\\"uote\"";
    ASSERT_TRUE(SetRunAtLogon(true, u"Lumeno Wallpaper", Program, Parameters));
    // The space in the name becomes an underscore in the file name.
    ASSERT_EQ(Files(), std::vector<std::string> { "Lumeno_Wallpaper.desktop" });
    // The program comes first, then /a, then the given parameters. Quoted words join, \" inside
    // quotes gives a quote, and a backslash outside quotes stays and does not join words.
    const std::vector<String> Expected = { Program, u"/a", u"--x", u"two words", u"100%", u"$(touch\\", u"x)", u"`id`",
        u"back\\slash", u"q\"uote" };
    EXPECT_EQ(CommandOf("Lumeno_Wallpaper.desktop"), Expected);
    // Only checked where desktop-file-validate is installed.
    if (Testing::HaveTool("desktop-file-validate")) {
        const auto Result =
            Testing::RunTool({ "desktop-file-validate", (Autostart / "Lumeno_Wallpaper.desktop").string() });
        EXPECT_EQ(Result.ExitCode, 0) << Result.Output << ReadText(Autostart / "Lumeno_Wallpaper.desktop");
    }

    // A hostile name stays one file in the folder; control characters are
    // refused.
    EXPECT_TRUE(SetRunAtLogon(true, u"../../evil", u"/bin/evil", u""));
    EXPECT_TRUE(fs::exists(Autostart / "_._.._evil.desktop"));
    // A newline in the parameters makes the call answer false.
    EXPECT_FALSE(SetRunAtLogon(true, u"Line", u"/bin/x", u"a\nb"));
}

TEST_F(RunAtLogon, RemovingTakesOnlyTheProgramsOwnEntries)
{
    fs::create_directories(Autostart);
    // Neighbours that must survive: another program, the program's path with a suffix, the same
    // path in upper case, and an entry without Exec.
    WriteText(Autostart / "other.desktop", "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other /a\n");
    WriteText(Autostart / "prefix.desktop",
        "[Desktop Entry]\nType=Application\nName=P\nExec=\"/opt/lumeno dir/lumeno2\" /a\n");
    WriteText(Autostart / "upper.desktop",
        "[Desktop Entry]\nType=Application\nName=U\nExec=\"/OPT/LUMENO DIR/LUMENO\" /a\n");
    WriteText(Autostart / "noexec.desktop", "[Desktop Entry]\nType=Application\nName=N\n");
    ASSERT_TRUE(SetRunAtLogon(true, u"Lumeno Wallpaper", Program, u""));
    ASSERT_TRUE(SetRunAtLogon(true, u"Second Name", Program, u"/b"));

    // An empty program matches nothing; the call still answers true and all six files stay.
    EXPECT_TRUE(RemoveRunAtLogon(u""));
    EXPECT_EQ(Files().size(), 6u);
    // Both entries of this exact path go, whatever their names; the lookalikes stay because
    // matching is exact and case-sensitive.
    EXPECT_TRUE(RemoveRunAtLogon(Program));
    EXPECT_EQ(Files(),
        (std::vector<std::string> { "noexec.desktop", "other.desktop", "prefix.desktop", "upper.desktop" }));

    // An entry that cannot be read makes the answer False; the others are
    // still looked at.
    ASSERT_TRUE(SetRunAtLogon(true, u"Lumeno Wallpaper", Program, u""));
    // A pipe named like an entry cannot be read, so the call answers false but still removes the
    // program's own entry.
    ASSERT_EQ(::mkfifo((Autostart / "pipe.desktop").c_str(), 0600), 0);
    EXPECT_FALSE(RemoveRunAtLogon(Program));
    EXPECT_FALSE(fs::exists(Autostart / "Lumeno_Wallpaper.desktop"));
}

TEST_F(RunAtLogon, SyncGoesByProgramAndModesTouchNothing)
{
    ASSERT_TRUE(SetRunAtLogon(true, u"Old Name", Program, u""));
    // An entry for the program already exists under another name, so syncing on keeps it and makes
    // no new file.
    EXPECT_TRUE(SyncRunAtLogon(true, u"Lumeno Wallpaper", Program, u""));
    EXPECT_EQ(Files(), std::vector<std::string> { "Old_Name.desktop" });
    EXPECT_TRUE(SyncRunAtLogon(false, u"Lumeno Wallpaper", Program, u""));
    EXPECT_TRUE(Files().empty());
    // With no entry left, syncing on creates one under the given name.
    EXPECT_TRUE(SyncRunAtLogon(true, u"Lumeno Wallpaper", Program, u"/x"));
    EXPECT_EQ(Files(), std::vector<std::string> { "Lumeno_Wallpaper.desktop" });

    // In portable or demo mode: setting is refused, removing answers true and syncing off answers
    // false, but neither touches the existing entry.
    for (bool* Mode : { &PortableMode, &DemoMode }) {
        *Mode = true;
        EXPECT_FALSE(SetRunAtLogon(true, u"New", u"/bin/new", u""));
        EXPECT_TRUE(RemoveRunAtLogon(Program));
        EXPECT_FALSE(SyncRunAtLogon(false, u"Lumeno Wallpaper", Program, u""));
        EXPECT_EQ(Files(), std::vector<std::string> { "Lumeno_Wallpaper.desktop" });
        *Mode = false;
    }

    // Toggling inverts the flag and applies it: true becomes false and the entry is removed.
    bool Flag = true;
    EXPECT_TRUE(ToggleRunAtLogon(Flag, u"Lumeno Wallpaper", Program, u""));
    EXPECT_FALSE(Flag);
    EXPECT_TRUE(Files().empty());
}

TEST(ShellUtilities, CursorsShellAndWindows)
{
    // The headless presenter stands in for the display; the shapes compared are X cursor-font
    // constants.
    THeadlessPresenter Presenter;
    EXPECT_EQ(CursorFontShape(Screen->Cursors(crXHMove)), XC_fleur);
    EXPECT_EQ(CursorFontShape(Screen->Cursors(crXHPoint)), XC_hand2);
    EXPECT_EQ(CursorFontShape(Screen->Cursors(crXPick)), XC_crosshair);
    SetHourGlassCursor();
    EXPECT_EQ(Presenter.CursorShape(), XC_watch);
    SetDefaultCursor();
    EXPECT_EQ(Presenter.CursorShape(), XC_left_ptr);
    EXPECT_NE(XM_Progress, 0u);
    EXPECT_GT(XCaptionButtonWidth, 0);

    TTempFolder Bin;
    Testing::TRecorder Opener(Bin / "xdg-open", Bin / "record");
    TScopedEnv Path("PATH", Bin.Path().string() + ":" + std::getenv("PATH"));
    // The open verb goes to xdg-open with the file as its only argument; print is refused.
    EXPECT_TRUE(ShellExecuteFile(u"open", u"/etc/hosts", u"", u""));
    EXPECT_FALSE(ShellExecuteFile(u"print", u"/etc/hosts", u"", u""));
    // Waits for the started process to finish before its recorded runs are read.
    WaitForStartedPrograms();
    EXPECT_EQ(Opener.Runs(), std::vector<Testing::TRecorder::TArgs> { { "/etc/hosts" } });

    WNDCLASS Class;
    Class.lpfnWndProc = &DefWindowProc;
    Class.lpszClassName = u"XProbeFinder";
    ASSERT_NE(RegisterClass(Class), 0);
    HWND A = CreateWindowEx(0, u"XProbeFinder", u"Windows Sidebar", 0);
    HWND B = CreateWindowEx(0, u"XProbeFinder", u"Other", 0);
    TXHWndArray Found;
    // An exact title finds only A. An empty title matches every title of the class. Each call
    // refills Found instead of appending.
    FindWindowsByClassAndTitle(u"XProbeFinder", u"Windows Sidebar", Found);
    EXPECT_EQ(Found, TXHWndArray { A });
    FindWindowsByClassAndTitle(u"XProbeFinder", u"", Found);
    EXPECT_EQ(Found, (TXHWndArray { A, B }));
    // With class and title both empty, every window is listed except the application's own handle.
    FindWindowsByClassAndTitle(u"", u"", Found);
    EXPECT_NE(std::find(Found.begin(), Found.end(), B), Found.end());
    EXPECT_EQ(std::find(Found.begin(), Found.end(), Application->Handle()), Found.end());
    DestroyWindow(A);
    DestroyWindow(B);
    UnregisterClass(u"XProbeFinder");
}

TEST(ShellUtilities, DisplaysAndMonitorIndexes)
{
    THeadlessPresenter Presenter;
    // Right is the one marked primary. Its bounds from 1920 to 4800 across and 0 to 1620 down give
    // the 2880x1620 of the list below.
    TMonitorDesc Left { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 }, 96, 96, false, u"Left panel", 0, u"Card A" };
    TMonitorDesc Right { { 1920, 0, 4800, 1620 }, { 1920, 0, 4800, 1620 }, 144, 144, true, u"Right panel", 0,
        u"Card A" };
    TMonitorDesc Far { { 4800, 0, 6720, 1080 }, { 4800, 0, 6720, 1080 }, 96, 96, false, u"Far panel", 1, u"Card B" };
    Presenter.SetMonitors({ Left, Right });
    TOwnedPtr<TStringList> Lines(New<TStringList>());
    // Every monitor has its line, those of one adapter too, in the order
    // of the screen's list.
    ListDisplayDevices(Lines.get());
    // Lines are numbered from 1 and show name, width x height and origin from the bounds.
    EXPECT_EQ(Lines->Text(), u"1. Left panel, 1920x1080 at 0,0\r\n2. Right panel, 2880x1620 at 1920,0\r\n");
    Presenter.SetMonitors({ Left, Right, Far });
    ListDisplayDevices(Lines.get());
    EXPECT_EQ(Lines->Text(),
        u"1. Left panel, 1920x1080 at 0,0\r\n2. Right panel, 2880x1620 at 1920,0\r\n3. Far panel, 1920x1080 at "
        u"4800,0\r\n");

    // Indexes count from 0 in the order given, so the primary Right is 1 and Far is 2.
    EXPECT_EQ(GetPrimaryMonitorIndex(), 1);
    EXPECT_EQ(GetPointMonitorIndex({ 5000, 10 }, MONITOR_DEFAULTTONULL), 2);
    // The point lies off every monitor: DEFAULTTONULL gives 0, DEFAULTTOPRIMARY gives the
    // primary's 1.
    EXPECT_EQ(GetPointMonitorIndex({ 10, 5000 }, MONITOR_DEFAULTTONULL), 0);
    EXPECT_EQ(GetPointMonitorIndex({ 10, 5000 }, MONITOR_DEFAULTTOPRIMARY), 1);
    HWND Wnd = CreateHiddenWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    // The window spans 1800 to 2600 across, overlapping Left by 120 and Right by 680, so the
    // nearest is Right, index 1.
    MoveWindow(Wnd, 1800, 100, 800, 600, false);
    EXPECT_EQ(GetWindowMonitorIndex(Wnd, MONITOR_DEFAULTTONEAREST), 1);
    DestroyWindow(Wnd);
}

TEST(ShellUtilities, TextIsMeasuredInTheFontAsTheCanvasMeasuresIt)
{
    TOwnedPtr<TFont> Font(MakeOwned<TFont>());
    Font->SetName(u"Arial");
    // A negative height asks for a character height of 16 pixels.
    Font->SetHeight(-16);
    const Integer Short = GetTextWidth(u"Hello", Font.get());
    EXPECT_GT(Short, 20);
    EXPECT_GT(GetTextWidth(u"Hello, world", Font.get()), Short);
    Integer W = 0, H = 0;
    GetTextExtent(u"Hello", Font.get(), W, H);
    EXPECT_EQ(W, Short);
    // The height is the font's line height from its metrics, not the height of the glyphs drawn.
    EXPECT_EQ(H, Font->Metrics().Height());
    // The same text as a canvas measures it, however long.
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->Canvas()->SetFont(Font.get());
    const String Long(400, u'W');
    EXPECT_EQ(GetTextWidth(Long, Font.get()), Bmp->Canvas()->TextWidth(Long));
    Font->SetHeight(-32);
    EXPECT_GT(GetTextWidth(u"Hello", Font.get()), Short);
}

TEST(ShellUtilities, ClientOriginsAndWindowMessagesOfAForm)
{
    THeadlessPresenter Presenter;
    // No owner, so the form is freed explicitly at the end.
    auto* Form = New<TForm>(nullptr);
    Form->SetBounds(50, 60, 300, 200);
    auto* Child = New<TCustomControl>(Form);
    Child->SetParent(Form);
    Child->SetBounds(10, 20, 100, 50);
    Form->Show();
    // The child's origin in its parent equals the offset given in SetBounds.
    EXPECT_EQ(GetClientOriginInParent(Child), (TPoint { 10, 20 }));
    // Forms have no frame of their own here: client and window points agree.
    EXPECT_EQ(ClientToWindowPoint(Form, { 5, 7 }), (TPoint { 5, 7 }));

    Integer Seen = 0;
    // Counts only WM_USER messages reaching the other window.
    HWND Other = CreateHiddenWindow([&](HWND, UINT M, WPARAM, LPARAM) -> LRESULT {
        Seen += M == WM_USER;
        return 0;
    });
    PostMessage(Other, WM_USER, 0, 0);
    PostMessage(Form->Handle(), WM_NULL, 0, 0);
    // Handles only the form's queued messages, so the WM_NULL is consumed and the other window's
    // message stays.
    ProcessWindowMessages(Form);
    EXPECT_EQ(Seen, 0); // another window's message waits
    MSG Msg;
    // The form's queue is already empty, so there is nothing to pump.
    EXPECT_FALSE(PumpWindowMessage(Form, Msg));
    // The application loop delivers every window's messages, so the waiting WM_USER arrives now.
    Application->ProcessMessages();
    EXPECT_EQ(Seen, 1);
    DestroyWindow(Other);
    Form->Free();
}
