#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/tests/ModalScript.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/Presenter.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowPlacement.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/testing/Testing.h"
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

class TMessageLog : public TObject {
public:
    std::vector<UINT> Seen;
    UINT Swallow = 0;
    void OnMessage(MSG& Msg, bool& Handled)
    {
        Seen.push_back(Msg.message);
        Handled = Msg.message == Swallow;
    }
};

constexpr UINT WM_PROBE = WM_APP + 11;

}

TEST(ApplicationObject, TheLoopHandsEveryMessageToOnMessageUntilQuit)
{
    TMessageLog Log;
    Log.Swallow = WM_PROBE + 1;
    Integer Dispatched = 0;
    HWND Wnd = CreateHiddenWindow([&](HWND, UINT M, WPARAM, LPARAM) -> LRESULT {
        Dispatched += M == WM_PROBE || M == WM_PROBE + 1;
        return 0;
    });
    Application->SetOnMessage(TMessageEvent::Of<&TMessageLog::OnMessage>(&Log));
    PostMessage(Wnd, WM_PROBE, 0, 0);
    PostMessage(Wnd, WM_PROBE + 1, 0, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_PROBE + 2, 0, 0);
    PostQuitMessage(7);
    Application->Run();
    Application->SetOnMessage({});
    DestroyWindow(Wnd);

    EXPECT_EQ(Log.Seen, (std::vector<UINT> { WM_PROBE, WM_PROBE + 1, WM_PROBE + 2 }));
    EXPECT_EQ(Dispatched, 1);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Application->QuitMessage().wParam, 7u);
}

// A worker hands a method over while the main loop looks for messages: the
// look that runs it finds no message, and the wait after it must not sleep
// on, or a loop waiting for what the method changed never looks again.
TEST(ApplicationObject, AWaitAfterALookThatRanAWorkersMethodReturnsAtOnce)
{
    bool Ran = false;
    std::thread([&] { TThread::Queue(nullptr, [&] { Ran = true; }); }).join();

    std::mutex Lock;
    std::condition_variable Changed;
    bool Done = false;
    bool Slept = false;
    const TThreadID Main = GetCurrentThreadId();
    // Wakes a loop that slept on, so the test fails instead of hanging.
    std::thread Watch([&] {
        std::unique_lock Guard(Lock);
        if (!Changed.wait_for(Guard, std::chrono::milliseconds(Testing::EventWaitLimit), [&] { return Done; })) {
            Slept = true;
            PostThreadMessage(Main, WM_NULL, 0, 0);
        }
    });
    Application->HandleMessage();
    {
        std::lock_guard Guard(Lock);
        Done = true;
    }
    Changed.notify_all();
    Watch.join();
    EXPECT_TRUE(Ran);
    EXPECT_FALSE(Slept);
}

TEST(ApplicationObject, MinimiseAndRestoreByCommand)
{
    THeadlessPresenter Presenter;
    Application->SetTitle(u"Probe title");
    EXPECT_EQ(GetWindowText(Application->Handle()), u"Probe title");
    SendMessage(Application->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(Application->Handle()));
    SendMessage(Application->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(Application->Handle()));
}

TEST(ScreenObject, CursorsMonitorsAndFonts)
{
    THeadlessPresenter Presenter;
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(Presenter.CursorShape(), XC_watch);
    Screen->SetCursors(5, CreateFontCursor(XC_hand2));
    Screen->SetCursor(5);
    EXPECT_EQ(Presenter.CursorShape(), XC_hand2);
    // Out of the table: the default cursor shows.
    Screen->SetCursors(5, nullptr);
    Screen->SetCursor(5);
    EXPECT_EQ(Presenter.CursorShape(), XC_left_ptr);
    Screen->SetCursor(crDefault);

    TMonitorDesc A { { 0, 0, 1280, 1024 }, { 0, 0, 1280, 1000 }, 96, 96, false, u"A", 0, u"Card" };
    TMonitorDesc B { { 1280, 0, 4160, 1620 }, { 1280, 0, 4160, 1620 }, 144, 144, true, u"B", 0, u"Card" };
    Presenter.SetMonitors({ A, B });
    ASSERT_EQ(Screen->MonitorCount(), 2);
    EXPECT_EQ(Screen->PrimaryMonitor()->MonitorNum(), 1);
    EXPECT_EQ(Screen->PrimaryMonitor()->PixelsPerInch(), 144);
    EXPECT_EQ(Screen->Width(), 2880);
    EXPECT_EQ(Screen->Height(), 1620);
    EXPECT_EQ(Screen->MonitorFromPoint({ 10, 10 })->MonitorNum(), 0);
    EXPECT_EQ(Screen->MonitorFromPoint({ 10, 5000 }, mdNull), nullptr);
    EXPECT_EQ(Screen->Monitors(0)->WorkareaRect().Bottom, 1000);

    TStrings* Fonts = Screen->Fonts();
    ASSERT_GT(Fonts->Count(), 0);
    EXPECT_GE(Fonts->IndexOf(u"DejaVu Sans"), 0);
    for (Integer I = 1; I < Fonts->Count(); ++I)
        EXPECT_LT(AnsiCompareText(Fonts->Strings(I - 1), Fonts->Strings(I)), 0);
}

namespace {

class ModalForms : public ControlTests::TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Form->Show();
        Dialog = New<TForm>(Form);
        Dialog->SetBorderStyle(bsDialog);
        Dialog->SetBounds(150, 150, 200, 100);
        Button = Add<ControlTests::TProbePanel>(Dialog, { 10, 10, 110, 50 }, 0x808080);
        Application->OnModalBegin = [this](TObject*) { Log.push_back("begin"); };
        Application->OnModalEnd = [this](TObject*) { Log.push_back("end"); };
    }
    void TearDown() override
    {
        Application->OnModalBegin = nullptr;
        Application->OnModalEnd = nullptr;
        TFormFixture::TearDown();
    }
    void ClickScreen(TPoint P)
    {
        PostInput(TInputEvent::ButtonEvent({ P.X, P.Y }, mbiLeft, true));
        PostInput(TInputEvent::ButtonEvent({ P.X, P.Y }, mbiLeft, false));
    }

    TForm* Dialog = nullptr;
    ControlTests::TProbePanel* Button = nullptr;
    std::vector<std::string> Log;
};

}

TEST_F(ModalForms, AModalFormRunsUntilItsResultIsSetWithTheOthersDisabled)
{
    bool OwnerDisabled = false;
    Dialog->OnShow = [&](TObject*) { OwnerDisabled = !IsWindowEnabled(Form->Handle()); };
    Button->OnClick = [this](TObject*) { Dialog->SetModalResult(mrOk); };
    // A click on the disabled form first: it brings the dialog, nothing else.
    Integer FormClicks = 0;
    Form->OnClick = [&](TObject*) { ++FormClicks; };
    ClickScreen({ 110, 110 });
    ClickScreen({ 170, 170 });
    EXPECT_EQ(Dialog->ShowModal(), mrOk);
    EXPECT_TRUE(OwnerDisabled);
    EXPECT_EQ(FormClicks, 0);
    EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
    EXPECT_FALSE(Dialog->Visible());
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    EXPECT_EQ(Log, (std::vector<std::string> { "begin", "end" }));
    EXPECT_THROW((Dialog->Show(), Dialog->ShowModal()), EInvalidOperation);
}

TEST_F(ModalForms, CloseQueryCanKeepAModalFormOpen)
{
    Integer Asked = 0;
    Dialog->OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = ++Asked > 1; };
    TCloseAction Seen = caNone;
    Dialog->OnClose = [&](TObject*, TCloseAction& Action) { Seen = Action; };
    Button->OnClick = [this](TObject*) { Dialog->SetModalResult(mrYes); };
    ClickScreen({ 170, 170 });
    ClickScreen({ 180, 180 }); // too far off to be a double click
    EXPECT_EQ(Dialog->ShowModal(), mrYes);
    EXPECT_EQ(Asked, 2);
    EXPECT_EQ(Seen, caHide);
}

TEST_F(ModalForms, QuitEndsTheModalLoopAndStillEndsTheLoopOutside)
{
    PostQuitMessage(5);
    EXPECT_EQ(Dialog->ShowModal(), mrCancel);
    EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
    Application->Run(); // sees the quit again and ends
    EXPECT_EQ(Application->QuitMessage().wParam, 5u);
}

// A handler inside a modal loop paints what waits and nothing else: a
// click and a posted message wait for the loop, and a quit met on the way
// still ends the modal loop and the one outside.
TEST_F(ModalForms, APaintOnlyPumpLeavesInputAndTakesAQuitAsTheLoopDoes)
{
    Integer Probes = 0, Clicks = 0;
    const HWND Wnd = CreateHiddenWindow([&](HWND, UINT M, WPARAM, LPARAM) -> LRESULT {
        Probes += M == WM_PROBE;
        return 0;
    });
    Button->OnClick = [&](TObject*) { ++Clicks; };
    bool Painted = false;
    Testing::TModalScript Player;
    Player.Start({ [&] {
        InvalidateRect(Dialog->Handle(), nullptr, true);
        ClickScreen({ 170, 170 });
        PostMessage(Wnd, WM_PROBE, 0, 0);
        Application->ProcessPaintMessages();
        RECT Update;
        Painted = !GetUpdateRect(Dialog->Handle(), &Update, false);
        EXPECT_EQ(Probes, 0);
        EXPECT_EQ(Clicks, 0);
        PostQuitMessage(6);
        Application->ProcessPaintMessages();
    } });
    EXPECT_EQ(Dialog->ShowModal(), mrCancel);
    EXPECT_TRUE(Player.Done());
    EXPECT_TRUE(Painted);
    Application->Run();
    EXPECT_EQ(Application->QuitMessage().wParam, 6u);
    EXPECT_EQ(Probes, 1);
    DestroyWindow(Wnd);
}

// A window the modal loop serves raises (an engine's window passes its
// failures on): the failure reaches the caller, and the run ends as a run
// does, so the form shows modally again and the others take clicks.
TEST_F(ModalForms, ARaiseThroughTheLoopEndsTheRunAsItsEndDoes)
{
    const HWND Failing = CreateHiddenWindow([](HWND, UINT M, WPARAM, LPARAM) -> LRESULT {
        if (M == WM_PROBE)
            throw EInvalidOperation(u"a handler failed");
        return 0;
    });
    PostMessage(Failing, WM_PROBE, 0, 0);
    EXPECT_THROW(Dialog->ShowModal(), EInvalidOperation);
    EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
    EXPECT_FALSE(Dialog->Visible());
    EXPECT_FALSE(Dialog->FormState().Contains(fsModal));
    EXPECT_EQ(Log, (std::vector<std::string> { "begin", "end" }));
    Button->OnClick = [this](TObject*) { Dialog->SetModalResult(mrOk); };
    ClickScreen({ 170, 170 });
    EXPECT_EQ(Dialog->ShowModal(), mrOk);
    DestroyWindow(Failing);
}

TEST_F(ModalForms, AModalFormFreedInItsOwnHandlerEndsTheLoop)
{
    Button->OnClick = [this](TObject*) { FreeAndNil(Dialog); };
    ClickScreen({ 170, 170 });
    EXPECT_EQ(Dialog->ShowModal(), mrCancel);
    EXPECT_EQ(Dialog, nullptr);
    EXPECT_TRUE(IsWindowEnabled(Form->Handle()));
}

// A dialog answers the keys from its show on: the focus starts at its
// first control in tab order; Enter presses the default button unless
// another button has the focus, Space the focused one; Esc the cancel
// button, else it closes the window as its close box does (a borderless
// window has none).
TEST_F(ModalForms, DialogKeysWorkFromTheShowOn)
{
    struct TCase {
        const char* Name;
        bool WithEdit; // an edit before the buttons
        bool CancelFirst; // the cancel button first in tab order
        bool WithCancelKey;
        TFormBorderStyle Border;
        UINT Key;
        const char* FocusAtShow;
        TModalResult Result; // mrIgnore: the key left the form open
    };
    const TCase Cases[] = {
        { "Enter in an edit", true, false, true, bsDialog, VK_RETURN, "Edit", mrOk },
        { "Enter on the default", false, false, true, bsDialog, VK_RETURN, "OK", mrOk },
        { "Enter on another button", false, true, true, bsDialog, VK_RETURN, "Cancel", mrAbort },
        { "Space on the focused button", false, true, true, bsDialog, VK_SPACE, "Cancel", mrAbort },
        { "Esc with a cancel button", true, false, true, bsDialog, VK_ESCAPE, "Edit", mrAbort },
        { "Esc without one", true, false, false, bsDialog, VK_ESCAPE, "Edit", mrCancel },
        { "Esc on a borderless window", true, false, false, bsNone, VK_ESCAPE, "Edit", mrIgnore },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TOwnedPtr<TForm> Box(MakeOwned<TForm>(Form));
        Box->SetBorderStyle(C.Border);
        Box->SetBounds(150, 150, 300, 120);
        if (C.WithEdit) {
            auto* Edit = New<TEdit>(Box.get());
            Edit->SetName(u"Edit");
            Edit->SetBounds(10, 10, 200, 24);
            Edit->SetParent(Box.get());
        }
        auto AddButton = [&](const String& Name, Integer Left, TModalResult Result) {
            auto* B = New<TButton>(Box.get());
            B->SetName(Name);
            B->SetBounds(Left, 60, 75, 25);
            B->SetModalResult(Result);
            B->SetParent(Box.get());
            return B;
        };
        AddButton(u"OK", 120, mrOk)->SetDefault(true);
        TButton* Cancel = AddButton(u"Cancel", 200, mrAbort);
        Cancel->SetCancel(C.WithCancelKey);
        if (C.CancelFirst)
            Cancel->SetTabOrder(0);
        String Focus;
        Testing::TModalScript Player;
        Player.Start({ [&] {
                          TControl* Focused = FindControl(GetFocus());
                          Focus = Focused ? Focused->Name() : u"none";
                          PostInput(TInputEvent::KeyEvent(C.Key, true));
                          PostInput(TInputEvent::KeyEvent(C.Key, false));
                          Player.PostAfterInput(&Clock);
                      },
            [&] {
                if (Box->ModalResult() == mrNone)
                    Box->SetModalResult(mrIgnore);
            } });
        EXPECT_EQ(Box->ShowModal(), C.Result);
        EXPECT_EQ(StringToUTF8(Focus), C.FocusAtShow);
    }
}

TEST_F(ModalForms, ClosingTheMainFormEndsTheProgram)
{
    Application->SetMainForm(Form);
    PostMessage(Form->Handle(), WM_CLOSE, 0, 0);
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    Application->SetMainForm(nullptr);
}

TEST(ApplicationObject, ExceptionsInHandlersGoToOnExceptionAndAbortIsSilent)
{
    THeadlessPresenter Presenter;
    std::vector<String> Seen;
    Application->OnException = [&](TObject*, Exception* E) { Seen.push_back(E->Message()); };
    auto* Form = New<TForm>(nullptr);
    Form->SetBounds(0, 0, 100, 100);
    Form->OnClick = [](TObject*) { throw EConvertError(u"bad"); };
    Form->OnDblClick = [](TObject*) { throw EAbort(u"quiet"); };
    Form->Show();
    Form->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessage(Form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    SendMessage(Form->Handle(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(Seen, (std::vector<String> { u"bad" }));
    Application->OnException = nullptr;
    Form->Free();
}

TEST(FormPlacement, PositionCentresAndBorderStyleChoosesTheFrameTheScreenDraws)
{
    THeadlessPresenter Presenter;
    TMonitorDesc M { { 0, 0, 1000, 800 }, { 0, 0, 1000, 760 }, 96, 96, true, u"M", 0, u"Card" };
    Presenter.SetMonitors({ M });
    auto* Form = New<TForm>(nullptr);
    Form->SetBounds(0, 0, 200, 100);
    Form->SetPosition(poScreenCenter);
    Form->SetCaption(u"Centred");
    Form->Show();
    EXPECT_EQ(Form->BoundsRect(), Rect(400, 330, 600, 430));
    EXPECT_EQ(Presenter.Bounds(Form->Handle()), (RECT { 400, 330, 600, 430 }));
    EXPECT_EQ(Presenter.Title(Form->Handle()), u"Centred");
    EXPECT_TRUE(Presenter.IsShown(Form->Handle()));
    EXPECT_EQ(GetWindowLongPtr(Form->Handle(), GWL_STYLE) & WS_THICKFRAME, LONG_PTR(WS_THICKFRAME));
    // A dialog centred on its owner form.
    auto* Dialog = New<TForm>(Form);
    Dialog->SetBorderStyle(bsDialog);
    Dialog->SetPosition(poOwnerFormCenter);
    Dialog->SetBounds(0, 0, 100, 50);
    Dialog->Show();
    EXPECT_EQ(Dialog->BoundsRect(), Rect(450, 355, 550, 405));
    EXPECT_EQ(GetWindowLongPtr(Dialog->Handle(), GWL_STYLE) & WS_THICKFRAME, 0);
    EXPECT_EQ(GetWindow(Dialog->Handle(), GW_OWNER), Application->Handle());
    // The screen moving the form reaches its bounds.
    TInputEvent Placed = TInputEvent::WindowEvent(TInputEvent::Placed, Form->Handle());
    Placed.Bounds = { 10, 20, 210, 120 };
    PostInput(Placed);
    Application->ProcessMessages();
    EXPECT_EQ(Form->Left(), 10);
    Form->Free();
}

// A framed form shown in the normal state lies within its monitor's work
// area with the window manager's frame around it (placed by the frame's
// corner, as a window manager places a framed window): made smaller where
// it would not fit, its client-aligned part taking the loss, and moved in.
// A form without a frame (a background, a pop-up, a skinned form) places
// itself.
TEST(FormPlacement, AFramedFormIsKeptWithinTheWorkAreaFrameAndAll)
{
    THeadlessPresenter Presenter;
    TMonitorDesc M { { 0, 0, 1280, 800 }, { 0, 24, 1280, 800 }, 144, 144, true, u"M", 0, u"Card" };
    Presenter.SetMonitors({ M });
    const RECT Frame { 1, 19, 1, 4 };
    Presenter.SetFrameExtents(Frame);
    const struct {
        const char* Name;
        TPosition Position;
        TFormBorderStyle Border;
        TRect Designed, Want;
        bool Unframed = false;
    } Cases[] = {
        { "centred, too high", poScreenCenter, bsDialog, { 0, 0, 1173, 798 }, { 52, 24, 52 + 1173, 24 + 753 } },
        { "centred, fits", poScreenCenter, bsSizeable, { 0, 0, 400, 300 }, { 439, 250, 439 + 400, 250 + 300 } },
        { "designed, off the corner", poDesigned, bsDialog, { 1100, 700, 1400, 900 },
            { 978, 577, 978 + 300, 577 + 200 } },
        { "designed, too wide and above", poDesigned, bsSizeable, { -50, 0, 1350, 300 }, { 0, 24, 1278, 324 } },
        { "unframed", poDesigned, bsNone, { 0, 0, 1280, 800 }, { 0, 0, 1280, 800 }, true },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto* Form = New<TForm>(nullptr);
        Form->SetBorderStyle(C.Border);
        Form->SetPosition(C.Position);
        Form->SetBounds(C.Designed.Left, C.Designed.Top, C.Designed.Width(), C.Designed.Height());
        auto* Bar = New<TPanel>(Form);
        Bar->SetHeight(45);
        Bar->SetAlign(alTop);
        Bar->SetParent(Form);
        auto* Preview = New<TPanel>(Form);
        Preview->SetAlign(alClient);
        Preview->SetParent(Form);
        Form->Show();
        Application->ProcessMessages();
        EXPECT_EQ(Form->BoundsRect(), C.Want);
        EXPECT_EQ(Presenter.Bounds(Form->Handle()), (RECT { C.Want.Left, C.Want.Top, C.Want.Right, C.Want.Bottom }));
        EXPECT_EQ(Bar->Height(), 45);
        EXPECT_EQ(Preview->Height(), Form->ClientHeight() - 45);
        if (!C.Unframed) {
            const TRect& W = C.Want;
            EXPECT_GE(W.Left, 0);
            EXPECT_GE(W.Top, 24);
            EXPECT_LE(W.Right + Frame.left + Frame.right, 1280);
            EXPECT_LE(W.Bottom + Frame.top + Frame.bottom, 800);
        }
        Form->Free();
    }
}

// The window manager tells of a restore while the window still has the
// maximised size: the form asks for the bounds it had before maximising,
// and again when the screen then places it at the maximised size; a size
// the user gives it afterwards stays.
TEST(FormPlacement, ARestoredFormGetsBackItsBoundsFromBeforeMaximising)
{
    THeadlessPresenter Presenter;
    Presenter.SetMonitors({ { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 }, 96, 96, true, u"M", 0, u"Card" } });
    Presenter.SetFrameExtents({ 1, 19, 1, 1 });
    auto* Form = New<TForm>(nullptr);
    Form->SetBounds(200, 150, 552, 452);
    Form->Show();
    Application->ProcessMessages();
    const TRect Normal = Form->BoundsRect();
    auto Screen = [&](TInputEvent::TKind Kind, bool Down, RECT Bounds = {}) {
        TInputEvent E = TInputEvent::WindowEvent(Kind, Form->Handle());
        E.Down = Down;
        E.Bounds = Bounds;
        PostInput(E);
        Application->ProcessMessages();
    };
    Screen(TInputEvent::Maximized, true);
    ASSERT_EQ(Form->WindowState(), wsMaximized);
    const TRect Maximised = Form->BoundsRect();
    ASSERT_NE(Maximised, Normal);
    Screen(TInputEvent::Maximized, false);
    EXPECT_EQ(Form->WindowState(), wsNormal);
    EXPECT_EQ(Form->BoundsRect(), Normal);
    Screen(TInputEvent::Placed, false, { 1, 20, 1 + Maximised.Width(), 20 + Maximised.Height() });
    EXPECT_EQ(Form->BoundsRect(), Normal);
    Screen(TInputEvent::Placed, false, { 300, 200, 300 + 672, 200 + 542 });
    EXPECT_EQ(Form->BoundsRect(), Rect(300, 200, 300 + 672, 200 + 542));
    Form->Free();
}
