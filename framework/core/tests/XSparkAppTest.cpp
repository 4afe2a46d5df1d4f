/*
 * Checks the application object: its program file and folder, path macros, switch lookup in the
 * command line, activation records sent by a second process, the state after termination, bringing
 * the application forward, the task bar form list and screen DPI scaling. TActivationLog gathers
 * two streams at once: aspects that the engine notifies to subscribers, and raw messages that
 * reach the application's OnMessage handler. The activation test pumps messages until a probe
 * message arrives and then compares both logs. Tests that change global state, such as the data
 * folder, the OnMessage handler, the engine subscription or pixels per inch, restore it before
 * they end.
 */
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.ServiceManager.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/tests/InstanceTestSupport.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Forms.h"
#include "platform/win/InstanceLock.h"
#include "platform/win/Presenter.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowPlacement.h"
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using CoreTests::RunInstanceHelper;
using Testing::TChildProcess;
using Testing::TScopedEnv;
using Testing::TTempFolder;

namespace {

// Records what activation produces, both as engine aspects and as raw window messages, so a test
// can check which records became aspects and which messages passed through.
class TActivationLog : public TObject {
public:
    // One entry per notified aspect: its class and its Param, or -1 for aspect kinds that carry
    // none.
    std::vector<std::pair<TClass, Integer>> Aspects;
    std::vector<UINT> Messages;
    // Registered id of the probe message; Finished turns true once a message with this id is seen,
    // which ends the pump loop.
    UINT Done = 0;
    bool Finished = false;

    void On(IXNotification* N)
    {
        TXCustomAspect* A = N->GetAspect();
        // -1 marks aspects without a Param; the terminate aspect is expected with it.
        Integer Param = -1;
        if (auto* C = DynamicCast<TXAppCustomActivateAspect>(A))
            Param = C->Param;
        else if (auto* O = DynamicCast<TXAppOpenAspect>(A))
            Param = O->Param;
        Aspects.emplace_back(A->ClassType(), Param);
    }
    void Message(MSG& Msg, bool& Handled)
    {
        Messages.push_back(Msg.message);
        // Once set, Finished stays true; later messages cannot clear it.
        Finished = Finished || Msg.message == Done;
    }
};

}

TEST(ApplicationObject, ProgramFolderFileAndDataAsMacros)
{
    TXQVApp* App = QVApp();
    ASSERT_NE(App, nullptr);
    // equivalent compares the files themselves, so a different spelling or a symlink of the
    // executable still matches.
    EXPECT_TRUE(fs::equivalent(StringToUTF8(App->ProgramFile()), "/proc/self/exe"));
    EXPECT_EQ(App->ProgramFolder(), ExtractFilePath(App->ProgramFile()));
    EXPECT_EQ(App->ProgramFolder().back(), u'/');

    // With no data folder set, <data> expands to nothing and only "x" is left.
    EXPECT_EQ(ExpandPathMacros(u"<data>x"), u"x");
    // <exen> gives the program file and <exe> the program folder with its trailing slash;
    // backslashes in the rest become slashes.
    EXPECT_EQ(ExpandPathMacros(u"<exen>|<exe>a\\b"), App->ProgramFile() + u"|" + App->ProgramFolder() + u"a/b");
    App->SetDataFolder(u"/data/");
    EXPECT_EQ(ExpandPathMacros(u"<data>Pictures\\"), u"/data/Pictures/");
    // Clears the data folder again so later tests start with none.
    App->SetDataFolder(u"");

    EXPECT_EQ(QVParams()->Params()->Strings(0), App->ProgramFile());
    EXPECT_EQ(AppServices()->GetService<TXAppVersionService>()->PublisherId, u"xx");
}

TEST(ApplicationObject, SwitchesByPrefixOrWhole)
{
    TOwnedPtr<TXQVParams> Params(New<TXQVParams>());
    // Lines and their indexes: 0 the program, 1 "/DATA:/tmp/x", 2 "/demox", 3 "/Demo", 4 "/a".
    Params->Params()->SetText(u"/usr/bin/prog\n/DATA:/tmp/x\n/demox\n/Demo\n/a");
    struct {
        String Switch;
        Integer Index;
    } Cases[] = {
        { u"/data:", 1 },
        { u"/demo", 3 },
        { u"/DEMO", 3 },
        { u"/a", 4 },
        { u"/b", -1 },
        { u"/usr/bin/prog", 0 },
        { u"/dem", -1 },
        { u"/demox:", -1 },
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Params->IndexOf(C.Switch), C.Index) << StringToUTF8(C.Switch);
    EXPECT_TRUE(Params->HasSwitch(u"/demo"));
}

TEST(ApplicationObject, ActivationRecordsOfASecondProcessBecomeAspects)
{
    TTempFolder Runtime;
    // Points the runtime folder at a temporary one, so lock files of this test meet no others.
    TScopedEnv RuntimeVar("XDG_RUNTIME_DIR", Runtime.Path().string());
    const std::string Name = "Activation probe";
    // This process holds the name, so the helper's own attempt to acquire it exits with 1.
    ASSERT_TRUE(AcquireSingleInstance(UTF8ToString(Name)));
    EXPECT_EQ(RunInstanceHelper({ "acquire", Name }), 1);

    TActivationLog Log;
    Log.Done = RegisterWindowMessage(u"QVMProbeDone");
    // The subscription and the chained OnMessage together let the log see both aspects and the raw
    // messages.
    GetAppEngine()->SubscribeAll(TXNotificationHandler::Of<&TActivationLog::On>(&Log));
    QVApp()->SetOnMessage(TMessageEvent::Of<&TActivationLog::Message>(&Log));

    // Sends four activation records with wParam 0 to 3 and lParam 10 to 13. Only 0, 1 and 2 are
    // expected to become aspects: a custom activate with 10, an open with 11, and a terminate
    // without a Param.
    for (const char* W : { "0", "1", "2", "3" })
        EXPECT_EQ(RunInstanceHelper({ "send", Name, "QVMActivateApplication", W, std::string("1") + W }), 0);
    EXPECT_EQ(RunInstanceHelper({ "garbage", Name }), 0);
    // Sent last; the loop below pumps messages until this probe is seen.
    EXPECT_EQ(RunInstanceHelper({ "send", Name, "QVMProbeDone", "0", "0" }), 0);
    while (!Log.Finished)
        Application->HandleMessage();

    // Handler and subscription are removed before Log goes out of scope.
    QVApp()->SetOnMessage({});
    GetAppEngine()->UnsubscribeMethod(TXNotificationHandler::Of<&TActivationLog::On>(&Log));
    const std::vector<std::pair<TClass, Integer>> Expected = { { TXAppCustomActivateAspect::StaticClass(), 10 },
        { TXAppOpenAspect::StaticClass(), 11 }, { TXAppTerminateAspect::StaticClass(), -1 } };
    EXPECT_EQ(Log.Aspects, Expected);
    // The activation message never reaches the chained handler.
    EXPECT_EQ(std::count(Log.Messages.begin(), Log.Messages.end(), WM_QVMACTIVATEAPPLICATION), 0);
}

TEST(ApplicationObjectDeathTest, NoInstanceAfterTheApplicationTerminated)
{
    TTempFolder Runtime;
    TScopedEnv RuntimeVar("XDG_RUNTIME_DIR", Runtime.Path().string());
    // EXPECT_EXIT runs the block in a child process, so TerminateApp does not end the test
    // program. Exit code 0 means the acquire was refused.
    EXPECT_EXIT(
        {
            TerminateApp();
            std::_Exit(AcquireSingleInstance(u"After the end") ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    // Nothing was made for the name.
    EXPECT_FALSE(fs::exists(Runtime / "quorvale" / (InstanceFileName(u"After the end") + ".lock")));
}

TEST(ApplicationObject, BringToFrontRestoresAMinimisedApplication)
{
    THeadlessPresenter Presenter;
    Application->Minimize();
    ASSERT_TRUE(IsIconic(Application->Handle()));
    // True for the restore; the second call has nothing to restore and no form to bring, so it
    // answers False.
    EXPECT_TRUE(BringAppToFront());
    EXPECT_FALSE(IsIconic(Application->Handle()));
    EXPECT_FALSE(BringAppToFront());
}

// Not minimised, the application brings its last active form forward when
// that form can take the input, else it answers False.
TEST(ApplicationObject, BringToFrontBringsTheLastActiveFormWhenItIsVisibleAndEnabled)
{
    THeadlessPresenter Presenter;
    EXPECT_FALSE(BringAppToFront()); // no form at all
    TOwnedPtr<TForm> Form(New<TForm>(nullptr));
    Form->Show();
    // The shown form becomes the last active popup of the application window, which
    // BringAppToFront looks at.
    ASSERT_EQ(GetLastActivePopup(Application->Handle()), Form->Handle());

    struct TCase {
        const char* Name;
        bool Visible, Enabled, Result;
    };
    for (const TCase& C : { TCase { "visible and enabled", true, true, true }, TCase { "hidden", false, true, false },
             TCase { "disabled", true, false, false } }) {
        SCOPED_TRACE(C.Name);
        Form->SetVisible(C.Visible);
        EnableWindow(Form->Handle(), C.Enabled);
        EXPECT_EQ(BringAppToFront(), C.Result);
        if (C.Result)
            EXPECT_EQ(GetForegroundWindow(), Form->Handle());
        // Each case restores a visible, enabled form so the next case starts from the same state.
        Form->SetVisible(true);
        EnableWindow(Form->Handle(), true);
    }
}

TEST(ApplicationObject, TaskBarFormsAreListedOnceAndLeaveWhenFreed)
{
    TXQVApp* App = QVApp();
    TOwnedPtr<TComponent> Form(New<TComponent>(nullptr));
    // The second add of the same component does not list it twice. Freeing the component removes
    // it from the list.
    App->AddTaskBarForm(Form.get());
    App->AddTaskBarForm(Form.get());
    EXPECT_EQ(App->TaskBarForms()->Count(), 1);
    Form.reset();
    EXPECT_EQ(App->TaskBarForms()->Count(), 0);
}

TEST(ScreenScaling, PerMonitorDpiAndRectangles)
{
    THeadlessPresenter Presenter;
    const Integer Before = Screen->PixelsPerInch();
    TMonitorDesc Side { { -1920, 0, 0, 1080 }, { -1920, 0, 0, 1080 }, 96, 96, false };
    TMonitorDesc Main { { 0, 0, 2880, 1620 }, { 0, 0, 2880, 1580 }, 144, 144, true };
    // Only the main monitor runs at 144 DPI, and that is the value the screen takes.
    Presenter.SetMonitors({ Side, Main });
    InitPerMonitorDPI();
    EXPECT_EQ(Screen->PixelsPerInch(), 144);
    Presenter.SetMonitors({});
    // With no monitors at all, the earlier 144 stays.
    InitPerMonitorDPI();
    EXPECT_EQ(Screen->PixelsPerInch(), 144);
    // Restores the DPI seen at the start for later tests.
    Screen->SetPixelsPerInch(Before);

    // Halves round to even. (1,1,3,3) scaled by 1.5 and 2 gives 1.5, 2, 4.5, 6, rounded to 2, 2,
    // 4, 6. (-1,0,5,7) scaled by 0.5 gives -0.5, 0, 2.5, 3.5, rounded to 0, 0, 2, 4.
    EXPECT_EQ(ScaleRect(Rect(1, 1, 3, 3), 1.5, 2), Rect(2, 2, 4, 6));
    EXPECT_EQ(ScaleRect(Rect(-1, 0, 5, 7), 0.5, 0.5), Rect(0, 0, 2, 4));
    EXPECT_EQ(ScaleToDPI(100), 100); // the test programs' screen is 96 DPI
    EXPECT_TRUE(IsWindows81OrLater());
}
