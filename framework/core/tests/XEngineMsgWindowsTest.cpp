// Message windows: WM_COPYDATA and the activation message, also from a
// second process through the single-instance socket; the application's
// events while a TXMsgWindow exists, and two of them.
#include "framework/core/tests/InstanceTestSupport.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XEngine.MsgWindows.h"
#include "framework/core/XSpark.App.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/win/Presenter.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowPlacement.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using CoreTests::RunInstanceHelper;
using Testing::TScopedEnv;
using Testing::TTempFolder;

// The published handlers a data module would have.
class TWindowSink : public TComponent {
    X_CLASS(TWindowSink, TComponent)
public:
    // One line per handled call, in the order the calls arrive; the tests compare the whole
    // vector, so any extra or missing call fails them.
    std::vector<std::string> Log;
    // Runs at the end of CopyData, while the WM_COPYDATA is still being handled, so it sees the
    // foreground window and the minimized state as they are at the moment of delivery.
    std::function<void()> OnCopy;

    template<class Sig>
    void Bind(TEvent<Sig>& Event, const char16_t* Name)
    {
        // The method is looked up by its published name, so Name must match one of the X_METHOD
        // entries below, and the handler's parameters must fit the event's signature.
        Event.SetMethod({ MethodAddress(StaticClass(), Name), this });
    }

    void Terminate(TObject* Sender) { Log.push_back("terminate " + Who(Sender)); }
    void Hint(TObject* Sender) { Log.push_back("hint " + Who(Sender)); }
    void XMessage(TMessage& Message, bool& Handled)
    {
        // Records both message parameters and marks the message handled.
        Log.push_back("xmessage " + std::to_string(Message.WParam) + " " + std::to_string(Message.LParam));
        Handled = true;
    }
    void CopyData(TObject* Sender, HWND SenderWindow, const String& Text, ULONG_PTR Kind)
    {
        // For example, "copy 0 77 5 2" means window 0, a sender window whose handle is 77, kind 5,
        // and a text of two UTF-16 units (size() counts units, not characters).
        Log.push_back("copy " + Who(Sender) + " " + std::to_string(reinterpret_cast<NativeUInt>(SenderWindow)) + " " +
            std::to_string(Kind) + " " + std::to_string(Text.size()));
        Texts.push_back(Text);
        if (OnCopy)
            OnCopy();
    }
    void Failed(TObject* Sender, Exception* E) { Log.push_back("exception " + StringToUTF8(E->Message())); }
    // Only WM_APP + 1 is logged, so the other messages that the loop dispatches do not enter the
    // log; Handled is left as it came.
    void Message(MSG& Msg, bool& Handled)
    {
        if (Msg.message == WM_APP + 1)
            Log.push_back("message " + std::to_string(Msg.wParam));
    }

    std::vector<String> Texts;
    // A window's index in this vector is the name it gets in the log.
    std::vector<TObject*> Windows; // names the senders in the log

private:
    // Gives "app" for the application, the window's index in Windows, or "?" for any other sender.
    std::string Who(TObject* Sender)
    {
        if (Sender == Application)
            return "app";
        for (size_t I = 0; I < Windows.size(); ++I)
            if (Windows[I] == Sender)
                return std::to_string(I);
        return "?";
    }
};

// The call is synchronous and returns what the window procedure returned; From goes out as WPARAM,
// which the handler receives as the sender window.
LRESULT SendCopyData(HWND Wnd, WPARAM From, ULONG_PTR Kind, const std::vector<Byte>& Bytes, bool NullData = false)
{
    // A buffer of exactly cbData bytes: reading past it is caught by the
    // sanitizer.
    std::unique_ptr<Byte[]> Buffer(new Byte[std::max<size_t>(Bytes.size(), 1)]);
    // The buffer has at least one byte, so new[] never gets a size of zero, while cbData below
    // still carries the real byte count.
    std::copy(Bytes.begin(), Bytes.end(), Buffer.get());
    // With NullData, lpData is null but cbData keeps the byte count; the "no data" case expects an
    // empty text from this.
    COPYDATASTRUCT Data { Kind, DWORD(Bytes.size()), NullData ? nullptr : Buffer.get() };
    return SendMessage(Wnd, WM_COPYDATA, From, reinterpret_cast<LPARAM>(&Data));
}

// Low byte first, with no closing null: u"ab" gives 61 00 62 00.
std::vector<Byte> Utf16Bytes(const String& Text)
{
    std::vector<Byte> Bytes;
    for (Char C : Text) {
        Bytes.push_back(Byte(C & 0xFF));
        Bytes.push_back(Byte(C >> 8));
    }
    return Bytes;
}

class MessageWindows : public testing::Test {
protected:
    THeadlessPresenter Presenter;
    // The sink has no owner; TOwnedPtr frees it when the test ends.
    TOwnedPtr<TWindowSink> Sink { New<TWindowSink>(nullptr) };

    template<class T>
    T* NewWindow()
    {
        // The window is created without an owner and is named in the log by its index; the caller
        // owns it.
        auto* W = New<T>(nullptr);
        Sink->Windows.push_back(W);
        return W;
    }
};

}

X_PUBLISHED(TWindowSink)
{
    X_METHOD(Terminate);
    X_METHOD(Hint);
    X_METHOD(XMessage);
    X_METHOD(CopyData);
    X_METHOD(Failed);
    X_METHOD(Message);
}
X_REGISTER_CLASS(TWindowSink)

TEST_F(MessageWindows, CopyDataTextIsReadWithinItsBytes)
{
    // Case name, the bytes sent, whether lpData is null, and the text the handler must receive.
    struct {
        const char* Case;
        std::vector<Byte> Bytes;
        bool NullData;
        String Text;
    } Cases[] = {
        { "no data", Utf16Bytes(u"ab"), true, u"" },
        { "size 0", {}, false, u"" },
        { "closing null dropped", Utf16Bytes(String(u"ab\0", 3)), false, u"ab" },
        { "no closing null", Utf16Bytes(u"ab"), false, u"ab" },
        { "odd byte ignored", { 'a', 0, 'b', 0, 'X' }, false, u"ab" },
        { "odd byte after the null", { 'a', 0, 0, 0, 'X' }, false, u"a" },
        { "one null dropped only", Utf16Bytes(String(u"a\0\0", 3)), false, String(u"a\0", 2) },
        { "one byte", { 'X' }, false, u"" },
        { "beyond the basic plane", Utf16Bytes(u"\U0001F600"), false, u"\U0001F600" },
    };
    TOwnedPtr<TXCoreMsgWindow> Window(NewWindow<TXCoreMsgWindow>());
    Sink->Bind(Window->OnWMCopyData, u"CopyData");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Case);
        Sink->Texts.clear();
        // Every case, including an empty or null buffer, must answer 1.
        EXPECT_EQ(SendCopyData(Window->Window(), 77, 5, C.Bytes, C.NullData), 1);
        ASSERT_EQ(Sink->Texts.size(), 1u);
        EXPECT_EQ(Sink->Texts[0], C.Text);
    }
    // The last case sent U+1F600, a surrogate pair, so the size is 2 units; window 0, From 77,
    // kind 5.
    EXPECT_EQ(Sink->Log.back(), "copy 0 77 5 2");
}

TEST_F(MessageWindows, CopyDataOfKindOneBringsTheApplicationForwardFirst)
{
    TOwnedPtr<TForm> Form(New<TForm>(Application));
    Form->Show();
    // Another program's window has the foreground.
    const HWND Foreign =
        CreateHiddenWindow([](HWND W, UINT M, WPARAM WP, LPARAM LP) -> LRESULT { return DefWindowProc(W, M, WP, LP); });
    ShowWindow(Foreign, SW_SHOW);
    // The test needs a foreground that is not the application's, so that bringing the application
    // forward can be seen.
    SetForegroundWindow(Foreign);
    ASSERT_EQ(GetForegroundWindow(), Foreign);

    TOwnedPtr<TXCoreMsgWindow> Window(NewWindow<TXCoreMsgWindow>());
    Sink->Bind(Window->OnWMCopyData, u"CopyData");
    std::vector<HWND> Foreground;
    std::vector<bool> Iconic;
    Sink->OnCopy = [&] {
        Foreground.push_back(GetForegroundWindow());
        Iconic.push_back(IsIconic(Application->Handle()));
    };
    // Kind 0 leaves the foreground as it was, and kind 1 brings the form forward before the
    // handler runs; Foreground[0] and Foreground[1] show this.
    SendCopyData(Window->Window(), 0, 0, Utf16Bytes(u"x"));
    SendCopyData(Window->Window(), 0, 1, Utf16Bytes(u"x"));
    // After minimizing, kind 2 leaves the application iconic (third entry true), while kind 1
    // restores it before the handler (fourth entry false).
    Application->Minimize();
    SendCopyData(Window->Window(), 0, 2, Utf16Bytes(u"x"));
    SendCopyData(Window->Window(), 0, 1, Utf16Bytes(u"x"));
    EXPECT_EQ(Foreground[0], Foreign);
    EXPECT_EQ(Foreground[1], Form->Handle());
    EXPECT_EQ(Iconic, (std::vector<bool> { false, false, true, false }));
    DestroyWindow(Foreign);
}

TEST_F(MessageWindows, WhatASecondProcessSendsReachesEveryMessageWindow)
{
    TTempFolder Runtime;
    TScopedEnv RuntimeVar("XDG_RUNTIME_DIR", Runtime.Path().string());
    const std::string Name = "Message window probe";
    // Runtime and RuntimeVar must outlive this call and the helper runs, so they are declared
    // before it.
    ASSERT_TRUE(AcquireSingleInstance(UTF8ToString(Name)));

    // First is freed by hand further down; Second is freed by its TOwnedPtr.
    auto* First = NewWindow<TXCoreMsgWindow>();
    TOwnedPtr<TXTitleMsgWindow> Second(NewWindow<TXTitleMsgWindow>());
    // Both windows get the same three handlers, so each record shows up twice in the log, once as
    // 0 and once as 1, in the order the windows were created.
    for (TXCoreMsgWindow* W : { First, static_cast<TXCoreMsgWindow*>(Second.get()) }) {
        Sink->Bind(W->OnTerminate, u"Terminate");
        Sink->Bind(W->OnXMessage, u"XMessage");
        Sink->Bind(W->OnWMCopyData, u"CopyData");
    }
    // Records arrive on the listener's thread; a copy is handed to the
    // main thread as a method, which no message follows.
    const auto WaitFor = [&](size_t Lines) {
        for (;;) {
            // Processing comes before the check, so a call that is already queued runs before
            // WaitMessage could block.
            Application->ProcessMessages();
            if (Sink->Log.size() >= Lines)
                return;
            WaitMessage();
        }
    };
    // By the expected log, WParam 2 reaches OnTerminate, and WParam 1 with LParam 5 reaches
    // OnXMessage as "1 5".
    EXPECT_EQ(RunInstanceHelper({ "send", Name, "QVMActivateApplication", "2", "0" }), 0);
    WaitFor(2);
    EXPECT_EQ(RunInstanceHelper({ "send", Name, "QVMActivateApplication", "1", "5" }), 0);
    WaitFor(4);
    // "abcd" as bytes is two UTF-16 units; the sender window is none.
    EXPECT_EQ(RunInstanceHelper({ "copy", Name, "7", "abcd" }), 0);
    WaitFor(6);
    EXPECT_EQ(Sink->Log,
        (std::vector<std::string> { "terminate 0", "terminate 1", "xmessage 1 5", "xmessage 1 5", "copy 0 0 7 2",
            "copy 1 0 7 2" }));
    // The four bytes are read as two little-endian units: 'a' low and 'b' high, then 'c' and 'd'.
    EXPECT_EQ(Sink->Texts[0], (String { Char('a' | 'b' << 8), Char('c' | 'd' << 8) }));

    // The one left still hears.
    First->Free();
    // After First is freed, only window 1 logs.
    Sink->Log.clear();
    EXPECT_EQ(RunInstanceHelper({ "send", Name, "QVMActivateApplication", "2", "0" }), 0);
    WaitFor(1);
    EXPECT_EQ(Sink->Log, std::vector<std::string> { "terminate 1" });
}

TEST_F(MessageWindows, ExceptionsWithoutOnExceptionAreDroppedUnshown)
{
    TManualClock Clock;
    const auto Raise = [&](bool Abort) {
        // The call is due after 10 clock units, so it runs only once Raise advances the clock and
        // processes messages.
        DelayCall(10, [Abort](TObject*) {
            if (Abort)
                throw EAbort(u"quiet");
            throw Exception(u"loud");
        });
        // Standard error is captured to see whether the application printed the exception.
        testing::internal::CaptureStderr();
        Clock.Advance(10);
        Application->ProcessMessages();
        return testing::internal::GetCapturedStderr();
    };
    // Without a message window the application reports it.
    EXPECT_NE(Raise(false).find("loud"), std::string::npos);

    TOwnedPtr<TXMsgWindow> Window(NewWindow<TXMsgWindow>());
    // With a TXMsgWindow present, neither kind of exception prints anything, and with no
    // OnException bound nothing is logged.
    EXPECT_EQ(Raise(false), "");
    EXPECT_EQ(Raise(true), "");
    EXPECT_TRUE(Sink->Log.empty());
    Sink->Bind(Window->OnException, u"Failed");
    // Even with a handler, the EAbort does not reach it; only "loud" is logged.
    EXPECT_EQ(Raise(true), "");
    EXPECT_EQ(Raise(false), "");
    EXPECT_EQ(Sink->Log, std::vector<std::string> { "exception loud" });
    // Help without OnHelp answers False.
    EXPECT_FALSE(Application->HelpCommand(0, 0));
}

TEST_F(MessageWindows, FreeingOneOfTwoLeavesTheOtherWithTheApplicationsEvents)
{
    auto* Older = NewWindow<TXMsgWindow>();
    auto* Newer = NewWindow<TXMsgWindow>();
    Sink->Bind(Older->OnHint, u"Hint");
    Sink->Bind(Newer->OnHint, u"Hint");
    Sink->Bind(Newer->OnMessage, u"Message");
    // The window's text is the application's title.
    EXPECT_EQ(GetWindowText(Newer->Window()), Application->Title());

    // Older's Message handler is bound just before Older is freed, so the single "message 42"
    // below must come from Newer.
    Sink->Bind(Older->OnMessage, u"Message");
    Older->Free();
    // The newer one alone has the application's events.
    Application->SetHint(u"one");
    PostMessage(nullptr, WM_APP + 1, 42, 0);
    Application->ProcessMessages();
    // "hint app" means the hint event's sender is the application itself.
    EXPECT_EQ(Sink->Log, (std::vector<std::string> { "hint app", "message 42" }));

    // Once the last window is freed, the application's events are unbound, and the hint "two" adds
    // nothing to the log.
    Newer->Free();
    EXPECT_FALSE(Application->OnHint);
    EXPECT_FALSE(Application->OnException);
    EXPECT_FALSE(QVApp()->OnMessage());
    Application->SetHint(u"two");
    EXPECT_EQ(Sink->Log.size(), 2u);
}

TEST_F(MessageWindows, ATitledWindowShowsItsTitleAndAFormOwnerIsItsOwnerForm)
{
    TOwnedPtr<TForm> Form(New<TForm>(Application));
    // Created with the form as its owner; OwnerForm returns that form.
    auto* Titled = New<TXTitleMsgWindow>(Form.get());
    EXPECT_EQ(Titled->OwnerForm(), Form.get());
    Titled->SetTitle(u"Quorvale Lumeno - Wallpaper Calendar");
    EXPECT_EQ(GetWindowText(Titled->Window()), u"Quorvale Lumeno - Wallpaper Calendar");
    // The titled window carries the tool-window extended style.
    EXPECT_TRUE(GetWindowLongPtr(Titled->Window(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    Titled->ShowOwnerForm();
    EXPECT_TRUE(Form->Visible());
}
