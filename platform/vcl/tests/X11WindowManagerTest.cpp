// Forms under a real window manager (openbox) and compositing manager
// (xcompmgr) on an Xvfb of the tests' own: what the window manager is told
// (xprop, xwininfo), what it does back (closing, maximising, minimising,
// moving), and what the screen shows (import).
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/gdi/Region.h"
#include "platform/win/WindowDecor.h"
#include "platform/win/X11Presenter.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/vcl/tests/X11TestClient.h"
#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace ControlTests;

namespace {

bool Has(const std::string& Text, const std::string& Part)
{
    return Text.find(Part) != std::string::npos;
}

// A form that logs its system commands and may refuse them.
class TCommandForm : public TForm {
    X_CLASS_TEMPLATE(TCommandForm, TForm, u"TWmCommandForm")
public:
    std::vector<WPARAM> Commands;
    bool Refuse = false;
    // Refuses the window manager's resizes (WM_SIZING answered with the
    // form's own rectangle), counting them.
    bool RefuseSizing = false;
    Integer Sizings = 0;
    DWORD ExtraExStyle = 0;
    bool CaptionPressed = false, CaptionReleased = false;
    std::vector<TPoint> Sizes; // after each WM_WINDOWPOSCHANGED
    std::vector<TPoint> Places; // the same, of the place
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == WM_SIZING && RefuseSizing) {
            ++Sizings;
            *reinterpret_cast<RECT*>(Message.LParam) = { Left(), Top(), Left() + Width(), Top() + Height() };
            Message.Result = 1;
            return;
        }
        if (Message.Msg == WM_SYSCOMMAND) {
            Commands.push_back(Message.WParam & 0xFFF0);
            if (Refuse)
                return;
        }
        CaptionPressed = CaptionPressed || Message.Msg == WM_NCLBUTTONDOWN;
        CaptionReleased = CaptionReleased || Message.Msg == WM_NCLBUTTONUP;
        inherited::WndProc(Message);
        if (Message.Msg == WM_WINDOWPOSCHANGED) {
            Sizes.push_back({ Width(), Height() });
            Places.push_back({ Left(), Top() });
        }
        // The top 20 rows are a caption.
        if (Message.Msg == WM_NCHITTEST && Message.Result == HTCLIENT) {
            POINT P { GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam) };
            ::ScreenToClient(Handle(), &P);
            if (P.y < 20)
                Message.Result = HTCAPTION;
        }
    }

protected:
    void CreateParams(TCreateParams& Params) override
    {
        inherited::CreateParams(Params);
        Params.ExStyle |= ExtraExStyle;
    }
};

class X11WindowManager : public TX11Suite {
protected:
    void SetUp() override
    {
        StartSession({ "xdotool", "xprop", "xwininfo" });
        if (!Session)
            return;
        X = &Session->X();
    }
    void TearDown() override
    {
        for (auto It = Forms.rbegin(); It != Forms.rend(); ++It)
            FreeAndNil(*It);
        Forms.clear();
        Session.reset();
        Compositor.reset();
        WindowManager.reset();
    }

    // openbox manages the windows from here on; false when it is missing.
    bool StartWindowManager()
    {
        WindowManager = Testing::StartWindowManager();
        return WindowManager != nullptr;
    }
    bool StartCompositor()
    {
        Compositor = std::make_unique<Testing::TBesideProgram>(std::vector<std::string> { "xcompmgr", "-n" },
            [this] { return X->CompositorRunning(); });
        return Compositor->Ready();
    }

    TCommandForm* MakeForm(TRect Bounds, TBorderStyle Border = bsNone, DWORD ExStyle = 0)
    {
        auto* F = New<TCommandForm>(nullptr);
        F->ExtraExStyle = ExStyle;
        F->SetBorderStyle(Border);
        F->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
        F->SetColor(0xFFFFFF);
        Forms.push_back(F);
        return F;
    }

    // A frameless form at 100, 100 (where the window manager lets it
    // be), 400 x 300, shown; null when it does not show.
    TCommandForm* ShowCaptionForm()
    {
        TCommandForm* Form = MakeForm({ 100, 100, 400, 300 });
        Form->Show();
        Settle();
        return PumpUntil([&] { return Has(Info(Form), "IsViewable"); }) ? Form : nullptr;
    }
    bool PumpUntil(const std::function<bool()>& Done) { return Session->PumpUntil(Done); }
    void Settle() { Session->Settle(); }
    std::string Run(const std::vector<std::string>& Argv)
    {
        Testing::TToolResult R = Testing::RunTool(Argv);
        EXPECT_EQ(R.ExitCode, 0) << Argv[0];
        return R.Output;
    }
    std::string Id(TForm* F) { return Hex(X->XWindowOf(F->Handle())); }
    std::string Prop(TForm* F, const std::string& Name) { return Run({ "xprop", "-id", Id(F), Name }); }
    std::string Info(TForm* F) { return Run({ "xwininfo", "-id", Id(F) }); }
    std::string Focus() { return Run({ "xdotool", "getwindowfocus" }); }
    // Waits until the window manager has handed the focus to F.
    bool FocusReaches(TForm* F)
    {
        const std::string Window = std::to_string(X->XWindowOf(F->Handle())) + "\n";
        return PumpUntil([&] { return Focus() == Window; });
    }
    // The window manager handles what reaches it in order: once it has
    // answered a request sent after an input event, it has dealt with the
    // event too (a window it was to focus has the focus). The request adds
    // a desktop and takes it away again.
    void WindowManagerCaughtUp()
    {
        auto Desktops = [&] {
            const std::string Line = Run({ "xprop", "-root", "_NET_NUMBER_OF_DESKTOPS" });
            const size_t At = Line.find("= ");
            return At == std::string::npos ? 0 : std::atoi(Line.c_str() + At + 2);
        };
        const int Count = Desktops();
        ASSERT_GT(Count, 0);
        for (const int Wanted : { Count + 1, Count }) {
            Run({ "xdotool", "set_num_desktops", std::to_string(Wanted) });
            ASSERT_TRUE(PumpUntil([&] { return Desktops() == Wanted; }));
        }
        Settle();
    }

    // The frame's outer edges, as the window manager tells them.
    RECT OuterFrame(TForm* Form)
    {
        const std::string Text = Info(Form);
        auto Field = [&](const std::string& Name) {
            const size_t At = Text.find(Name);
            return At == std::string::npos ? -100000 : std::stoi(Text.substr(At + Name.size()));
        };
        const std::string Extents = Prop(Form, "_NET_FRAME_EXTENTS");
        int L = 0, R = 0, T = 0, B = 0;
        if (const size_t At = Extents.find("= "); At != std::string::npos)
            std::sscanf(Extents.c_str() + At + 2, "%d, %d, %d, %d", &L, &R, &T, &B);
        const Integer X = Field("Absolute upper-left X:"), Y = Field("Absolute upper-left Y:");
        return RECT { LONG(X - L), LONG(Y - T), LONG(X + Field("Width:") + R), LONG(Y + Field("Height:") + B) };
    }
    // Waits until Form's frame lies within Work; Turn (a stand-in window
    // manager's service) runs at each look.
    testing::AssertionResult FrameReachesWithin(
        TForm* Form, const RECT& Work, const std::function<void()>& Turn = [] {})
    {
        RECT Shown {};
        if (PumpUntil([&] {
                Turn();
                Shown = OuterFrame(Form);
                return Shown.left >= Work.left && Shown.top >= Work.top && Shown.right <= Work.right &&
                    Shown.bottom <= Work.bottom;
            }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
            << "the frame reaches " << Shown.left << "," << Shown.top << " - " << Shown.right << "," << Shown.bottom;
    }

    TX11Presenter* X = nullptr;
    std::unique_ptr<Testing::TBesideProgram> WindowManager, Compositor;
    std::vector<TForm*> Forms;
};

}

TEST_F(X11WindowManager, StylesBecomeWindowManagerStatesAndHints)
{
    if (!StartWindowManager())
        GTEST_SKIP() << "openbox is missing";
    TCommandForm* Main = MakeForm({ 40, 40, 340, 240 }, bsSingle);
    Main->SetFormStyle(fsStayOnTop);
    Main->Show();
    TCommandForm* Owned = MakeForm({ 100, 100, 300, 200 }, bsDialog);
    Owned->HandleNeeded();
    SetWindowLongPtr(Owned->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Main->Handle()));
    Owned->Show();
    TCommandForm* Tool = MakeForm({ 400, 40, 600, 140 }, bsToolWindow);
    Tool->Show();
    TCommandForm* Quiet = MakeForm({ 400, 300, 600, 400 }, bsNone, WS_EX_NOACTIVATE);
    Quiet->Show();
    Settle();

    const std::string MainState = Prop(Main, "_NET_WM_STATE");
    EXPECT_TRUE(Has(MainState, "_NET_WM_STATE_ABOVE")) << MainState;
    EXPECT_FALSE(Has(MainState, "_NET_WM_STATE_SKIP_TASKBAR")) << MainState;
    const std::string OwnedState = Prop(Owned, "_NET_WM_STATE");
    EXPECT_TRUE(Has(OwnedState, "_NET_WM_STATE_SKIP_TASKBAR")) << OwnedState;
    EXPECT_FALSE(Has(OwnedState, "_NET_WM_STATE_ABOVE")) << OwnedState;
    const std::string Transient = Prop(Owned, "WM_TRANSIENT_FOR");
    EXPECT_TRUE(Has(Transient, "window id # " + Id(Main))) << Transient;
    EXPECT_TRUE(Has(Prop(Tool, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
    const std::string Hints = Prop(Quiet, "WM_HINTS");
    EXPECT_TRUE(Has(Hints, "Client accepts input or input focus: False")) << Hints;

    // Staying on top ends with the style; the window manager is asked.
    Main->SetFormStyle(fsNormal);
    Main->Show();
    Settle();
    EXPECT_TRUE(PumpUntil([&] { return !Has(Prop(Main, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"); }));

    // A click on the window that takes no activation leaves the focus.
    // The window manager hands the focus on in its own time: the main form
    // holds it before the click.
    Main->SetFocus();
    ASSERT_TRUE(FocusReaches(Main));
    const std::string Before = Focus();
    Run({ "xdotool", "mousemove", "--sync", "450", "350", "click", "1" });
    WindowManagerCaughtUp();
    EXPECT_EQ(Focus(), Before);
}

TEST_F(X11WindowManager, ARegionCutsTheWindowAndAClickInACutOutReachesTheWindowBelow)
{
    TCommandForm* Below = MakeForm({ 20, 20, 420, 320 });
    Below->Show();
    TCommandForm* Cut = MakeForm({ 50, 50, 350, 250 });
    Cut->Show();
    // A frame 30 pixels wide round a hole, 10 pixels in from the edges.
    HRGN Outer = CreateRectRgn(10, 10, 290, 190);
    HRGN Hole = CreateRectRgn(40, 40, 260, 160);
    CombineRgn(Outer, Outer, Hole, RGN_DIFF);
    DeleteObject(Hole);
    ASSERT_NE(SetWindowRgn(Cut->Handle(), Outer, true), 0);
    Settle();

    const std::string Shape = Run({ "xwininfo", "-shape", "-id", Id(Cut) });
    EXPECT_TRUE(Has(Shape, "Window shape extents:  280x180+10+10")) << Shape;
    // The X server sends the pointer where the region lets it: the window
    // below through the hole, the cut window on its frame.
    const std::string InHole = Run({ "xdotool", "mousemove", "--sync", "200", "150", "getmouselocation" });
    EXPECT_TRUE(Has(InHole, "window:" + std::to_string(X->XWindowOf(Below->Handle())))) << InHole;
    const std::string OnFrame = Run({ "xdotool", "mousemove", "--sync", "65", "65", "getmouselocation" });
    EXPECT_TRUE(Has(OnFrame, "window:" + std::to_string(X->XWindowOf(Cut->Handle())))) << OnFrame;

    // The whole window again.
    ASSERT_NE(SetWindowRgn(Cut->Handle(), nullptr, true), 0);
    Settle();
    const std::string Whole = Run({ "xdotool", "mousemove", "--sync", "200", "150", "getmouselocation" });
    EXPECT_TRUE(Has(Whole, "window:" + std::to_string(X->XWindowOf(Cut->Handle())))) << Whole;
}

TEST_F(X11WindowManager, TheWindowManagersRequestsArriveAsSystemCommands)
{
    if (!StartWindowManager())
        GTEST_SKIP() << "openbox is missing";
    TCommandForm* Form = MakeForm({ 100, 100, 400, 300 }, bsSizeable);
    Form->Show();
    Settle();
    ASSERT_TRUE(PumpUntil([&] { return Has(Info(Form), "IsViewable"); }));

    // Maximised by the window manager, then restored.
    ASSERT_TRUE(SendMaximize(Server->Display(), X->XWindowOf(Form->Handle()), true));
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(Form->Handle()); })) << Prop(Form, "_NET_WM_STATE");
    EXPECT_EQ(Form->Commands.back(), SC_MAXIMIZE);
    ASSERT_TRUE(SendMaximize(Server->Display(), X->XWindowOf(Form->Handle()), false));
    ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(Form->Handle()); }));
    EXPECT_EQ(Form->Commands.back(), SC_RESTORE);

    // A refused maximise is undone on the screen.
    Form->Refuse = true;
    ASSERT_TRUE(SendMaximize(Server->Display(), X->XWindowOf(Form->Handle()), true));
    ASSERT_TRUE(PumpUntil([&] { return !Form->Commands.empty() && Form->Commands.back() == SC_MAXIMIZE; }));
    EXPECT_FALSE(IsZoomed(Form->Handle()));
    EXPECT_TRUE(PumpUntil([&] { return !Has(Prop(Form, "_NET_WM_STATE"), "MAXIMIZED"); }));

    // Minimised by the window manager.
    Form->Refuse = false;
    Run({ "xdotool", "windowminimize", Id(Form) });
    ASSERT_TRUE(PumpUntil([&] { return IsIconic(Form->Handle()); }));
    EXPECT_EQ(Form->Commands.back(), SC_MINIMIZE);

    // Closed: SC_CLOSE, refused, then let through.
    ShowWindow(Form->Handle(), SW_RESTORE);
    Settle();
    Form->Refuse = true;
    Form->Commands.clear();
    ASSERT_TRUE(SendDeleteWindow(Server->Display(), X->XWindowOf(Form->Handle())));
    ASSERT_TRUE(PumpUntil([&] { return !Form->Commands.empty(); }));
    EXPECT_EQ(Form->Commands.back(), SC_CLOSE);
    EXPECT_TRUE(Form->Visible());
    Form->Refuse = false;
    ASSERT_TRUE(SendDeleteWindow(Server->Display(), X->XWindowOf(Form->Handle())));
    EXPECT_TRUE(PumpUntil([&] { return !Form->Visible(); }));
}

// A window as large as the screen that first showed maximised: the window
// manager's restore gives back that size below its title bar, and the
// form keeps itself within the work area, frame and all, as at a show.
TEST_F(X11WindowManager, AWindowRestoredFromMaximisedKeepsWithinTheWorkArea)
{
    if (!StartWindowManager())
        GTEST_SKIP() << "openbox is missing";
    MONITORINFOEX Monitor;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint({ 0, 0 }, MONITOR_DEFAULTTOPRIMARY), &Monitor));
    const RECT Screen = Monitor.rcMonitor;
    TCommandForm* Form = MakeForm({ 0, 20, Screen.right - Screen.left, Screen.bottom - Screen.top }, bsSizeable);
    Form->SetWindowState(wsMaximized);
    Form->Show();
    ASSERT_TRUE(PumpUntil([&] { return Has(Info(Form), "IsViewable") && IsZoomed(Form->Handle()); }));
    ASSERT_TRUE(SendMaximize(Server->Display(), X->XWindowOf(Form->Handle()), false));
    ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(Form->Handle()); }));
    EXPECT_EQ(Form->WindowState(), wsNormal);
    EXPECT_TRUE(FrameReachesWithin(Form, Monitor.rcWork));
    // Once the restore is over, a fit takes the frame the window manager
    // shows now (not the maximised one, nor none), and nothing moves the
    // window off the work area later.
    WindowManagerCaughtUp();
    const std::string Extents = Prop(Form, "_NET_FRAME_EXTENTS");
    int L = 0, R = 0, T = 0, B = 0;
    ASSERT_EQ(std::sscanf(Extents.c_str() + Extents.find("= ") + 2, "%d, %d, %d, %d", &L, &R, &T, &B), 4) << Extents;
    const RECT Used = GetWindowFrameExtents(Form->Handle());
    EXPECT_TRUE(Used.left == L && Used.right == R && Used.top == T && Used.bottom == B)
        << "a fit takes the frame " << Used.left << ", " << Used.right << ", " << Used.top << ", " << Used.bottom
        << "; the window manager shows " << Extents;
    EXPECT_TRUE(FrameReachesWithin(Form, Monitor.rcWork));
}

// A form that fills the work area, frame and all, maximised by the window
// manager and then either given back (a restore) or taken back at once (a
// form of a fixed size refuses the maximise and the resize that comes
// with it): its frame ends where it stood, within the work area, though
// the window manager tells of the frame of the maximised window (no side
// borders) until the normal one is back.
TEST_F(X11WindowManager, AWindowFillingTheWorkAreaComesBackFromAMaximiseWhereItWas)
{
    if (!StartWindowManager())
        GTEST_SKIP() << "openbox is missing";
    MONITORINFOEX Monitor;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint({ 0, 0 }, MONITOR_DEFAULTTOPRIMARY), &Monitor));
    const RECT Work = Monitor.rcWork;
    for (const bool Refused : { false, true }) {
        SCOPED_TRACE(Refused ? "a maximise refused" : "a maximise restored");
        TCommandForm* Form = MakeForm({ Work.left, Work.top, Work.right, Work.bottom }, bsSizeable);
        Form->Show();
        ASSERT_TRUE(
            PumpUntil([&] { return Has(Info(Form), "IsViewable") && Has(Prop(Form, "_NET_FRAME_EXTENTS"), "= "); }));
        ASSERT_TRUE(FrameReachesWithin(Form, Work));
        WindowManagerCaughtUp();
        const RECT Before = OuterFrame(Form);
        const unsigned long Win = X->XWindowOf(Form->Handle());
        Form->Refuse = Refused;
        Form->RefuseSizing = Refused;
        ASSERT_TRUE(SendMaximize(Server->Display(), Win, true));
        if (Refused) {
            ASSERT_TRUE(PumpUntil([&] { return !Form->Commands.empty(); }));
        } else {
            ASSERT_TRUE(PumpUntil([&] { return IsZoomed(Form->Handle()); }));
            ASSERT_TRUE(SendMaximize(Server->Display(), Win, false));
            ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(Form->Handle()); }));
        }
        RECT Shown {};
        EXPECT_TRUE(PumpUntil([&] {
            Shown = OuterFrame(Form);
            return Shown == Before && !Has(Prop(Form, "_NET_WM_STATE"), "MAXIMIZED");
        })) << "the frame at "
            << Shown.left << "," << Shown.top << " - " << Shown.right << "," << Shown.bottom << ", before at "
            << Before.left << "," << Before.top << " - " << Before.right << "," << Before.bottom;
        // Nothing moves it later.
        WindowManagerCaughtUp();
        Shown = OuterFrame(Form);
        EXPECT_TRUE(Shown == Before) << "the frame moved on to " << Shown.left << "," << Shown.top << " - "
                                     << Shown.right << "," << Shown.bottom;
        EXPECT_EQ(Form->WindowState(), wsNormal);
        Form->Hide();
    }
}

// A form whose least size is larger than the work area leaves room for its
// frame: the work area wins over the least size, and the window shows
// whole on its monitor.
TEST_F(X11WindowManager, ALeastSizeLargerThanTheWorkAreaGivesWayToIt)
{
    if (!StartWindowManager())
        GTEST_SKIP() << "openbox is missing";
    MONITORINFOEX Monitor;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint({ 0, 0 }, MONITOR_DEFAULTTOPRIMARY), &Monitor));
    const Integer Width = Monitor.rcMonitor.right - Monitor.rcMonitor.left;
    const Integer Height = Monitor.rcMonitor.bottom - Monitor.rcMonitor.top;
    TCommandForm* Form = MakeForm({ 0, 0, Width, Height }, bsSizeable);
    Form->Constraints()->SetMinWidth(Width);
    Form->Constraints()->SetMinHeight(Height);
    Form->SetPosition(poScreenCenter);
    Form->Show();
    ASSERT_TRUE(PumpUntil([&] { return Has(Info(Form), "IsViewable"); }));
    EXPECT_TRUE(FrameReachesWithin(Form, Monitor.rcWork));
}

// A window manager that answers late, as a busy one does: the program
// maximises, the window manager shows the vertical half first, and the
// program asks for the normal window again before the whole maximise
// shows. Neither the half nor the late whole is the user's restore or
// maximise: the window stays as the program asked.
TEST_F(X11WindowManager, MaximisedStatesShownLateAreNotTakenForTheUsers)
{
    TStandInWindowManager Manager(Server->Display());
    ASSERT_TRUE(Manager.Ok()) << "another window manager runs";
    TCommandForm* Form = MakeForm({ 100, 100, 400, 300 }, bsSizeable);
    Form->Show();
    ASSERT_TRUE(PumpUntil([&] {
        Manager.Serve();
        return Has(Info(Form), "IsViewable");
    }));
    const unsigned long Win = X->XWindowOf(Form->Handle());
    Form->SetWindowState(wsMaximized);
    ASSERT_TRUE(PumpUntil([&] { return Manager.Serve() > 0; }));
    Manager.Show(Win, TStandInWindowManager::VerticalOnly);
    Settle();
    EXPECT_EQ(Form->WindowState(), wsMaximized);

    const int Asked = Manager.Serve();
    Form->SetWindowState(wsNormal);
    ASSERT_TRUE(PumpUntil([&] { return Manager.Serve() > Asked; }));
    Manager.Show(Win, TStandInWindowManager::Maximised);
    Settle();
    EXPECT_EQ(Form->WindowState(), wsNormal);
    EXPECT_FALSE(IsZoomed(Form->Handle()));
    Manager.Show(Win, TStandInWindowManager::NotMaximised);
    Settle();
    EXPECT_EQ(Form->WindowState(), wsNormal);

    // Once the window manager showed what was asked, its next maximise is
    // the user's.
    Form->Commands.clear();
    Manager.Show(Win, TStandInWindowManager::Maximised);
    EXPECT_TRUE(PumpUntil([&] { return IsZoomed(Form->Handle()); }));
    ASSERT_FALSE(Form->Commands.empty());
    EXPECT_EQ(Form->Commands.back(), SC_MAXIMIZE);
}

// A busy window manager tells of the borders a window gets (back, after a
// restore from maximised) only after its moves: the window, which fitted
// the work area without them, keeps within it with them.
TEST_F(X11WindowManager, BordersToldLateKeepTheWindowWithinTheWorkArea)
{
    TStandInWindowManager Manager(Server->Display());
    ASSERT_TRUE(Manager.Ok()) << "another window manager runs";
    MONITORINFOEX Monitor;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint({ 0, 0 }, MONITOR_DEFAULTTOPRIMARY), &Monitor));
    const RECT Work = Monitor.rcWork;
    // A window that filled the work area without borders (a restore told
    // of its borders after its moves), and one shown past it before the
    // window manager told of any frame (it answered late).
    const TRect Shapes[] = { { Work.left, Work.top, Work.right, Work.bottom },
        { Work.left + 100, Work.top + 40, Work.right + 100, Work.bottom + 24 } };
    for (const TRect& Bounds : Shapes) {
        SCOPED_TRACE(testing::Message() << "shown at " << Bounds.Left << "," << Bounds.Top << " - " << Bounds.Right
                                        << "," << Bounds.Bottom);
        TCommandForm* Form = MakeForm(Bounds, bsSizeable);
        Form->Show();
        ASSERT_TRUE(PumpUntil([&] {
            Manager.Serve();
            return Has(Info(Form), "IsViewable");
        }));
        Manager.Frame(X->XWindowOf(Form->Handle()), 1, 1, 20, 5);
        EXPECT_TRUE(FrameReachesWithin(Form, Work, [&] { Manager.Serve(); }));
        Form->Hide();
    }
}

// A busy window manager's restore, read late: by the time the program
// reads the state told at the window's maximise, the restore shows
// already, with the maximised frame (a title bar only) still told, which
// the program takes for the window's own. The restore's moves are over
// before the normal frame comes, and the place they gave, off the work
// area with that frame, is no choice of the user's: the window keeps
// within the work area with the frame.
TEST_F(X11WindowManager, AFrameToldAfterARestoresMovesKeepsTheWindowWithinTheWorkArea)
{
    TStandInWindowManager Manager(Server->Display());
    ASSERT_TRUE(Manager.Ok()) << "another window manager runs";
    MONITORINFOEX Monitor;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint({ 0, 0 }, MONITOR_DEFAULTTOPRIMARY), &Monitor));
    const RECT Work = Monitor.rcWork;
    const unsigned Width = unsigned(Work.right - Work.left), Height = unsigned(Work.bottom - Work.top);
    TCommandForm* Form = MakeForm({ Work.left, Work.top, Work.right, Work.bottom }, bsSizeable);
    Form->SetWindowState(wsMaximized);
    Form->Show();
    ASSERT_TRUE(PumpUntil([&] {
        Manager.Serve();
        return Has(Info(Form), "IsViewable");
    }));
    const unsigned long Win = X->XWindowOf(Form->Handle());
    Manager.Show(Win, TStandInWindowManager::Maximised);
    Manager.Frame(Win, 0, 0, 19, 0);
    Manager.Place(Win, Work.left, Work.top + 19, Width, Height - 19);
    Manager.Show(Win, TStandInWindowManager::NotMaximised);
    Settle();
    EXPECT_EQ(Form->WindowState(), wsNormal);
    // More moves than a restored form keeps itself in for, each back to
    // the window manager's place.
    for (int Move = 0; Move < 4; ++Move) {
        Manager.Place(Win, Work.left + 1, Work.top + 20, Width, Height - 19);
        Manager.Serve();
        Settle();
    }
    Manager.Frame(Win, 1, 1, 20, 5);
    EXPECT_TRUE(FrameReachesWithin(Form, Work, [&] { Manager.Serve(); }));
}

// A form is placed more than once before it shows (centred, then with its
// frame, then kept within the work area). A window manager answers every
// move and size it was asked for, a busy one late, and may size the window
// as it looks at it for its frame: none of these is taken for a place of
// its own, and the form never takes such a size once it shows.
TEST_F(X11WindowManager, PlacesBeforeShowingAreNotTakenLate)
{
    TStandInWindowManager Manager(Server->Display());
    ASSERT_TRUE(Manager.Ok()) << "another window manager runs";
    TCommandForm* Form = MakeForm({ 40, 40, 680, 480 }, bsSizeable);
    // Made on the screen, as a form asking for its frame makes it.
    GetExpectedWindowFrameExtents(Form->Handle());
    Manager.Resize(X->XWindowOf(Form->Handle()), 680, 400);
    Form->SetBounds(20, 30, 700, 500);
    Form->SetBounds(50, 60, 300, 200);
    Form->Sizes.clear();
    Form->Show();
    ASSERT_TRUE(PumpUntil([&] {
        Manager.Serve();
        return Has(Info(Form), "IsViewable");
    }));
    Settle();
    for (const TPoint& Size : Form->Sizes)
        EXPECT_TRUE(Size.X == 300 && Size.Y == 200)
            << "the form took " << Size.X << " x " << Size.Y << ", a size it had before it showed";
    EXPECT_EQ(Form->BoundsRect(), Rect(50, 60, 350, 260));
}

// A framing window manager takes a shown window into a frame at the
// screen's corner and places the frame after. The place the server told
// while the window was still the root's (the one the form asked for) is
// where the window is, though by the time the form reads it the window
// lies in the frame, which is not placed yet: the form never takes the
// frame's first place for its own.
TEST_F(X11WindowManager, APlaceToldBeforeTheFrameIsNotTakenFromTheFrame)
{
    TStandInWindowManager Manager(Server->Display());
    ASSERT_TRUE(Manager.Ok()) << "another window manager runs";
    TCommandForm* Form = MakeForm({ 40, 40, 389, 137 }, bsDialog);
    // Made on the screen, then placed: the place goes with the map.
    GetExpectedWindowFrameExtents(Form->Handle());
    Form->SetBounds(224, 257, 349, 97);
    Form->Places.clear();
    Form->Show();
    const unsigned long Window = X->XWindowOf(Form->Handle());
    // Moved and mapped as asked, then taken in, before the form reads a
    // word of it.
    Manager.Serve();
    Manager.TakeIn(Window, 1, 20);
    Settle();
    Manager.PlaceFrame(Window, 224, 257);
    Settle();
    for (const TPoint& Place : Form->Places)
        EXPECT_TRUE(Place.X == 224 && Place.Y == 257) << "the form took " << Place.X << "," << Place.Y;
    EXPECT_EQ(Form->BoundsRect(), Rect(224, 257, 573, 354));
    Form->Hide();
}

// The window manager places a framed window by its frame's corner: a
// refused resize that asked for the window's own place again moved it
// down and right by the frame, at every resize.
TEST_F(X11WindowManager, AResizeTheWindowRefusesLeavesItWhereItWas)
{
    if (!StartWindowManager())
        GTEST_SKIP() << "openbox is missing";
    TCommandForm* Form = MakeForm({ 100, 100, 400, 300 }, bsSizeable);
    Form->RefuseSizing = true;
    Form->Show();
    ASSERT_TRUE(
        PumpUntil([&] { return Has(Info(Form), "IsViewable") && Has(Prop(Form, "_NET_FRAME_EXTENTS"), "= "); }));
    Settle();
    const RECT Before = OuterFrame(Form);
    for (int Resize = 0; Resize < 2; ++Resize) {
        SCOPED_TRACE(Resize);
        Form->Sizings = 0;
        Run({ "xdotool", "windowsize", Id(Form), "420", "340" });
        ASSERT_TRUE(PumpUntil([&] { return Form->Sizings > 0; }));
        RECT Shown {};
        EXPECT_TRUE(PumpUntil([&] {
            Shown = OuterFrame(Form);
            return Shown == Before;
        })) << "the frame at "
            << Shown.left << "," << Shown.top << " - " << Shown.right << "," << Shown.bottom << ", before at "
            << Before.left << "," << Before.top << " - " << Before.right << "," << Before.bottom;
    }
}

TEST_F(X11WindowManager, ACaptionDragMovesTheFormThroughTheWindowManager)
{
    if (!StartWindowManager())
        GTEST_SKIP() << "openbox is missing";
    TCommandForm* Form = ShowCaptionForm();
    ASSERT_TRUE(Form);
    const Integer Dx = Form->Left() - 100, Dy = Form->Top() - 100;
    Run({ "xdotool", "mousemove", "--sync", std::to_string(200 + Dx), std::to_string(110 + Dy), "mousedown", "1" });
    ASSERT_TRUE(PumpUntil([&] { return Form->CaptionPressed; }));
    // The window manager follows the pointer from when it takes the
    // request (it grabs pointer and keyboard then): moves and a release
    // that come before would reach the program instead.
    ASSERT_TRUE(PumpUntil([&] { return KeyboardGrabbedByAnother(Server->Display()); }));
    Run({ "xdotool", "mousemove", "--sync", "230", "150" });
    Run({ "xdotool", "mousemove", "--sync", "260", "190" });
    Run({ "xdotool", "mouseup", "1" });
    EXPECT_TRUE(PumpUntil([&] { return Form->Left() == 160 && Form->Top() == 180; }))
        << Form->Left() << "," << Form->Top();
    EXPECT_TRUE(PumpUntil([&] { return Has(Info(Form), "Absolute upper-left X:  160"); }));
}

// A press let go of before the move starts leaves no move running (the
// window manager would follow the pointer with no button held until the
// next click): a quick click, both events there before the program reads
// the press (a touchpad's tap), and a release that reaches the program
// after it asked for the move but before the window manager took the
// request.
TEST_F(X11WindowManager, APressLetGoOfBeforeTheMoveStartsLeavesNoMoveRunning)
{
    if (!StartWindowManager())
        GTEST_SKIP() << "openbox is missing";
    TCommandForm* Form = ShowCaptionForm();
    ASSERT_TRUE(Form);
    const std::string CaptionX = std::to_string(Form->Left() + 100), CaptionY = std::to_string(Form->Top() + 10);
    // openbox has dealt with what came before: its answer to a request
    // sent after it, waited for without a turn of the program's loop.
    auto WindowManagerAnswered = [&] {
        for (const std::string Wanted : { "2", "1" }) {
            Run({ "xdotool", "set_num_desktops", Wanted });
            ASSERT_TRUE(Testing::WaitUntil([&] {
                return Has(Run({ "xprop", "-root", "_NET_NUMBER_OF_DESKTOPS" }), "= " + Wanted);
            }));
        }
    };
    for (const bool Tap : { true, false }) {
        SCOPED_TRACE(Tap ? "a tap" : "let go of before the window manager took the request");
        Form->CaptionPressed = Form->CaptionReleased = false;
        const TPoint Before { Form->Left(), Form->Top() };
        if (Tap)
            Run({ "xdotool", "mousemove", "--sync", CaptionX, CaptionY, "click", "1" });
        else {
            Run({ "xdotool", "mousemove", "--sync", CaptionX, CaptionY, "mousedown", "1" });
            // The press has passed openbox (it looks at presses on its
            // clients first); held from here on, it takes the request only
            // after the release.
            WindowManagerAnswered();
            WindowManager->Signal(SIGSTOP);
            ASSERT_TRUE(PumpUntil([&] { return Form->CaptionPressed; }));
            Run({ "xdotool", "mouseup", "1" });
        }
        ASSERT_TRUE(PumpUntil([&] { return Form->CaptionPressed && Form->CaptionReleased; }));
        WindowManager->Signal(SIGCONT);
        WindowManagerCaughtUp();
        // No move holds the pointer and keyboard, and the form stays where
        // it was while the pointer goes on.
        EXPECT_FALSE(KeyboardGrabbedByAnother(Server->Display()));
        Run({ "xdotool", "mousemove", "--sync", std::to_string(Before.X + 180), std::to_string(Before.Y + 150) });
        WindowManagerCaughtUp();
        EXPECT_EQ(Form->Left(), Before.X);
        EXPECT_EQ(Form->Top(), Before.Y);
        EXPECT_TRUE(Has(Info(Form), "Absolute upper-left X:  " + std::to_string(Before.X)));
        // A move left running would end at this click.
        Run({ "xdotool", "click", "1" });
        WindowManagerCaughtUp();
    }
}

TEST_F(X11WindowManager, AShadeShowsOnlyWhereACompositingManagerBlendsIt)
{
    if (!Testing::HaveTool("import"))
        GTEST_SKIP() << "ImageMagick is missing";
    // A known wallpaper: white on the left half, blue on the right.
    TPixelBuffer Wallpaper(800, 600);
    for (Integer Y = 0; Y < 600; ++Y)
        for (Integer Xp = 0; Xp < 800; ++Xp)
            Wallpaper.SetPixel(Xp, Y, Xp < 400 ? 0x00FFFFFF : 0x002040C0);
    ASSERT_TRUE(X->SetDesktopPicture(Wallpaper));
    TCommandForm* Shade = MakeForm({ 300, 200, 500, 400 }, bsNone, WS_EX_LAYERED | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
    Shade->SetColor(0x000000);
    Shade->SetAlphaBlendValue(128);
    Shade->SetAlphaBlend(true);

    // No compositing manager: an opaque black block would show; it stays
    // unmapped.
    ASSERT_FALSE(X->CompositorRunning());
    Shade->Show();
    Settle();
    EXPECT_TRUE(IsWindowVisible(Shade->Handle()));
    EXPECT_TRUE(Has(Info(Shade), "IsUnMapped"));
    Shade->Hide();
    Settle();

    if (!StartCompositor())
        GTEST_SKIP() << "xcompmgr is missing";
    Shade->Show();
    Settle();
    ASSERT_TRUE(PumpUntil([&] { return Has(Info(Shade), "IsViewable"); }));
    // The compositing manager paints in its own time: the picture is taken
    // until it shows the shade, within the deadline.
    const std::filesystem::path Picture = Testing::TestPicturePath("x11-shade-over-wallpaper.png");
    auto PixelAt = [&](int Px, int Py) {
        const std::string Text =
            Testing::RunTool({ "convert", Picture.string(), "-format",
                                 "%[fx:int(255*p{" + std::to_string(Px) + "," + std::to_string(Py) +
                                     "}.r)],%[fx:int(255*p{" + std::to_string(Px) + "," + std::to_string(Py) + "}.b)]",
                                 "info:" })
                .Output;
        int R = -1, B = -1;
        std::sscanf(Text.c_str(), "%d,%d", &R, &B);
        return std::pair { R, B };
    };
    const bool Blended = PumpUntil([&] {
        Testing::RunTool({ "import", "-window", "root", Picture.string() });
        const auto [R, B] = PixelAt(350, 300);
        return R >= 110 && R <= 145;
    });
    EXPECT_TRUE(Blended);
    // Half black over white and over blue; the wallpaper round it as it is.
    const auto [WhiteR, WhiteB] = PixelAt(350, 300);
    EXPECT_NEAR(WhiteR, 127, 12);
    const auto [BlueR, BlueB] = PixelAt(450, 300);
    EXPECT_NEAR(BlueB, 0xC0 / 2, 12);
    const auto [OutR, OutB] = PixelAt(250, 300);
    EXPECT_EQ(OutR, 255);
}

TEST_F(X11WindowManager, ABackgroundWindowLiesBelowTheOthersWithoutTakingTheFocus)
{
    for (const bool Managed : { false, true }) {
        SCOPED_TRACE(Managed ? "openbox" : "bare server");
        if (Managed && !StartWindowManager())
            GTEST_SKIP() << "openbox is missing";
        TCommandForm* Main = MakeForm({ 40, 40, 340, 240 }, bsSingle);
        Main->Show();
        Settle();
        Main->SetFocus();
        Settle();
        // A window manager hands the focus on in its own time: the main
        // form holds it before the background window comes.
        EXPECT_TRUE(FocusReaches(Main));
        const std::string MainFocus = Focus();
        // Shown after the main form, over the whole screen.
        TCommandForm* Bg = MakeForm({ 0, 0, 800, 600 }, bsNone, WS_EX_NOACTIVATE);
        Bg->Show();
        Settle();
        ASSERT_TRUE(PumpUntil([&] { return Has(Info(Bg), "Map State: IsViewable"); }));
        if (Managed)
            WindowManagerCaughtUp();
        EXPECT_EQ(Focus(), MainFocus);

        const std::string State = Prop(Bg, "_NET_WM_STATE");
        EXPECT_TRUE(Has(State, "_NET_WM_STATE_BELOW")) << State;
        EXPECT_TRUE(Has(State, "_NET_WM_STATE_SKIP_TASKBAR")) << State;
        EXPECT_TRUE(Has(State, "_NET_WM_STATE_SKIP_PAGER")) << State;
        EXPECT_FALSE(Has(Prop(Bg, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DESKTOP"));
        const std::string Hints = Prop(Bg, "WM_HINTS");
        EXPECT_TRUE(Has(Hints, "Client accepts input or input focus: False")) << Hints;
        EXPECT_TRUE(Has(Prop(Bg, "_NET_WM_USER_TIME"), "= 0")) << Prop(Bg, "_NET_WM_USER_TIME");
        EXPECT_TRUE(Has(Info(Bg), "Override Redirect State: no"));

        TCommandForm* Later = MakeForm({ 400, 300, 600, 500 }, bsSingle);
        Later->Show();
        Settle();

        // The tree lists the top first; a framed client sits in its frame.
        auto Below = [&](TForm* Lower, TForm* Upper) {
            const std::string Tree = Run({ "xwininfo", "-root", "-tree" });
            const size_t L = Tree.find(Id(Lower) + " "), U = Tree.find(Id(Upper) + " ");
            return L != std::string::npos && U != std::string::npos && L > U;
        };
        EXPECT_TRUE(PumpUntil([&] { return Below(Bg, Main) && Below(Bg, Later); }))
            << Run({ "xwininfo", "-root", "-tree" });
        // Raising it keeps it in its layer; raising another goes above it.
        Bg->BringToFront();
        Main->BringToFront();
        Settle();
        EXPECT_TRUE(PumpUntil([&] { return Below(Bg, Main) && Below(Bg, Later); }))
            << Run({ "xwininfo", "-root", "-tree" });
        // A click on it leaves the focus where it was.
        if (Managed)
            WindowManagerCaughtUp();
        const std::string LaterFocus = Focus();
        // (--sync waits for a move: each round goes elsewhere.)
        Run({ "xdotool", "mousemove", "--sync", Managed ? "720" : "700", "100", "click", "1" });
        if (Managed)
            WindowManagerCaughtUp();
        Settle();
        EXPECT_EQ(Focus(), LaterFocus);

        for (auto It = Forms.rbegin(); It != Forms.rend(); ++It)
            FreeAndNil(*It);
        Forms.clear();
        Settle();
    }
}
