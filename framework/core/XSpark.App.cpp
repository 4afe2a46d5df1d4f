/*
 * Creates the service manager, the application object, the version service and the command-line
 * holder when the unit starts, after registering the two window messages, and frees the objects in
 * reverse order when it ends. The application object installs its hook as the application's
 * OnMessage in Init, answers the activation message itself and passes every other message to its
 * own OnMessage handler. Initialize takes the program file and folder from /proc and registers the
 * macro expander, which BeforeDestruction removes again. Free routines hand out the globals, and
 * the DPI helpers scale sizes by the screen's vertical DPI.
 */
#include "framework/core/XSpark.App.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.ScreenMetrics.h"
#include "framework/core/XCore.ServiceManager.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XCore.Version.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SyncObjs.h"
#include "platform/rtl/Units.h"
#include "platform/win/InstanceLock.h"
#include "platform/win/Metrics.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowPlacement.h"
#include <cmath>
#include <fstream>
#include <iterator>
#include <unistd.h>

X_REGISTER_CLASS(TXQVApp)
X_REGISTER_CLASS(TXQVParams)
X_REGISTER_CLASS(TXAppVersionService)

UINT WM_TASKBARCREATED = 0;
UINT WM_QVMACTIVATEAPPLICATION = 0;

namespace {

TXServiceManager* GServices = nullptr;
TXQVApp* GApp = nullptr;
TXQVParams* GParams = nullptr;

// The messages are registered before any object exists, so AppMessage compares against ids that
// are already set. The version service is registered after GApp is made; its GetVersionText
// answers empty whenever GApp is null.
void InitApp()
{
    WM_TASKBARCREATED = RegisterWindowMessage(u"TaskbarCreated");
    WM_QVMACTIVATEAPPLICATION = RegisterWindowMessage(u"QVMActivateApplication");
    GServices = New<TXServiceManager>();
    GApp = New<TXQVApp>();
    RegisterAppVersionService(GServices, New<TXAppVersionService>());
    GParams = New<TXQVParams>();
}

// Reverse of InitApp: the services go last, and the manager owns the version service.
void DoneApp()
{
    FreeAndNil(GParams);
    FreeAndNil(GApp);
    FreeAndNil(GServices);
}

// The running program's file, as the system knows it.
String ProgramPath()
{
    // At most 4096 bytes of path are read. readlink appends no NUL, so its returned length sizes
    // the string.
    std::string Path(4096, '\0');
    const ssize_t N = ::readlink("/proc/self/exe", Path.data(), Path.size());
    // An error (-1), an empty link or a result that fills the whole buffer gives an empty path.
    if (N <= 0 || size_t(N) >= Path.size())
        return {};
    Path.resize(size_t(N));
    return UTF8ToString(Path);
}

// The arguments after the program's, NUL-separated in /proc.
std::vector<String> CommandLineArguments()
{
    // The file holds every argument, the program's own first, each followed by a NUL. A trailing
    // NUL ends the loop without adding an empty argument: "prog\0-x\0" gives {"prog", "-x"}, while
    // "a\0\0b\0" keeps an empty middle argument.
    std::ifstream In("/proc/self/cmdline", std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::vector<String> Args;
    size_t Start = 0;
    while (Start < Bytes.size()) {
        size_t End = Bytes.find('\0', Start);
        if (End == std::string::npos)
            End = Bytes.size();
        Args.push_back(UTF8ToString(std::string_view(Bytes).substr(Start, End - Start)));
        Start = End + 1;
    }
    return Args;
}

}

X_UNIT(XSpark_App, "XSpark.App",
    ({ "XCore.App", "XCore.IO", "XCore.ScreenMetrics", "XCore.System", "XCore.Version", "Forms" }), &InitApp, &DoneApp)

// ---- TXQVApp ----

void TXQVApp::Init()
{
    inherited::Init();
    FMutexes.reset(New<TXObjectList<TMutex>>());
    FTaskBarForms.reset(New<TXComponentList<TComponent>>(false));
    // The hook replaces whatever OnMessage the application had. From then on every message other
    // than the activation message reaches FOnMessage.
    if (Application)
        Application->SetOnMessage(Hook());
}

void TXQVApp::Initialize()
{
    inherited::Initialize();
    // ExpandMacros reads the fields at each call, so it sees the program file and folder that are
    // set below.
    RegisterPathExpander(TXPathExpander::Of<&TXQVApp::ExpandMacros>(this));
    // Recorded so that BeforeDestruction unregisters only an expander that was registered.
    FRegistered = true;
    FProgramFile = ProgramPath();
    FProgramFolder = ExtractFilePath(FProgramFile);
    // Until SetupDataFolder sets it, "<data>" expands to nothing.
    FDataFolder.clear();
}

void TXQVApp::BeforeDestruction()
{
    // OnMessage is cleared only while it still holds this object's hook, so a handler installed
    // later by other code stays.
    if (Application && Application->OnMessage() == Hook())
        Application->SetOnMessage({});
    if (FRegistered)
        UnregisterPathExpander(TXPathExpander::Of<&TXQVApp::ExpandMacros>(this));
    inherited::BeforeDestruction();
}

TXQVApp::~TXQVApp() = default;

bool TXQVApp::AcquireSingleInstance(const String& Name)
{
    // A missing or terminated core application answers False without trying the lock.
    if (TXQVCoreApp* Core = QVCoreApp(); !Core || Core->Terminated())
        return false;
    return XGuarded(xecNone, false, [&] {
        // WM_COPYDATA of other instances goes to the application engine's
        // window, whose hooks hand it to the message windows.
        HWND Target = GetAppEngine() ? GetAppEngine()->GetHandle() : nullptr;
        if (!Target && Application)
            Target = Application->Handle();
        // The lock is taken for the engine's window when there is one, else for the application
        // window; with neither, Target is null.
        auto Lock = TInstanceLock::Acquire(Name, Target);
        if (!Lock)
            return false;
        // A later successful call replaces the held lock, and moving into the unique_ptr destroys
        // the one before.
        FSingleInstance = std::move(Lock);
        return true;
    });
}

bool TXQVApp::BringToFront()
{
    if (!Application)
        return false;
    HWND AppWnd = Application->Handle();
    // A minimised application is only restored; no popup is brought forward in that case.
    if (IsIconic(AppWnd)) {
        SendMessage(AppWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        return true;
    }
    // Otherwise the last active popup comes forward, but only when it is not the application
    // window itself and is visible and enabled. When none qualifies, the answer is False.
    HWND Popup = GetLastActivePopup(AppWnd);
    if (Popup && Popup != AppWnd && IsWindowVisible(Popup) && IsWindowEnabled(Popup)) {
        SetForegroundWindow(Popup);
        return true;
    }
    return false;
}

void TXQVApp::AddTaskBarForm(TComponent* Form)
{
    FTaskBarForms->AddUnique(Form);
    // TaskBarFormsChanged runs even when the form was already listed; AddUnique keeps it from
    // appearing twice.
    TaskBarFormsChanged();
}

void TXQVApp::RemoveTaskBarForm(TComponent* Form)
{
    FTaskBarForms->Remove(Form);
    // Runs even when the form was not in the list.
    TaskBarFormsChanged();
}

String TXQVApp::GetVersionText()
{
    // Empty when no version object is available.
    return QVVersion() ? QVVersion()->GetFileVersionText(FProgramFile) : String();
}

String TXQVApp::ExpandMacros(const String& Text)
{
    // The order matters: "<exe>" is replaced first, and "<exen>" does not contain "<exe>" as a
    // substring, so it survives that step. With folder "/opt/app/", "<exe>skins" becomes
    // "/opt/app/skins".
    String S = xStr::ReplaceAll(u"<exe>", FProgramFolder, Text);
    S = xStr::ReplaceAll(u"<exen>", FProgramFile, S);
    return xStr::ReplaceAll(u"<data>", FDataFolder, S);
}

void TXQVApp::AppMessage(MSG& Msg, bool& Handled)
{
    // A zero id means the registration failed. In that case no message is taken as activation, and
    // every message goes to FOnMessage.
    if (Msg.message != WM_QVMACTIVATEAPPLICATION || WM_QVMACTIVATEAPPLICATION == 0) {
        if (FOnMessage)
            FOnMessage(Msg, Handled);
        return;
    }
    // Handled stays False, so the application still dispatches the message in its usual way.
    Handled = false;
    TXAppEngine* Engine = GetAppEngine();
    if (!Engine)
        return;
    // lParam is truncated to Integer for the aspects. Any other wParam broadcasts nothing, but the
    // message is still forwarded below.
    const Integer Param = Integer(Msg.lParam);
    switch (Msg.wParam) {
    case 0: Engine->Broadcast(NewNotification(New<TXAppCustomActivateAspect>(Param)).Get()); break;
    case 1: Engine->Broadcast(NewNotification(New<TXAppOpenAspect>(Param)).Get()); break;
    case 2: Engine->Broadcast(NewNotification(New<TXAppTerminateAspect>()).Get()); break;
    default: break;
    }
    // Where other systems broadcast it to every top-level window, it goes to
    // the engine's window here, whose hooks hand it to the message windows.
    if (HWND Wnd = Engine->GetHandle())
        SendMessage(Wnd, Msg.message, Msg.wParam, Msg.lParam);
}

// ---- TXQVParams ----

void TXQVParams::Init()
{
    inherited::Init();
    FParams.reset(New<TStringList>());
}

void TXQVParams::Initialize()
{
    inherited::Initialize();
    std::vector<String> Args = CommandLineArguments();
    // Clearing first keeps a repeated Initialize from adding the arguments twice.
    FParams->Clear();
    // Index 0 is the resolved program path from /proc/self/exe rather than the first argument as
    // typed. Arguments from index 1 follow in order.
    FParams->Add(ProgramPath());
    for (size_t I = 1; I < Args.size(); ++I)
        FParams->Add(Args[I]);
}

Integer TXQVParams::IndexOf(const String& Switch) const
{
    // A colon anywhere in Switch turns on prefix matching: "/lang:" matches "/lang:de". Index 0,
    // the program path, is checked as well.
    const bool Prefix = Switch.find(u':') != String::npos;
    for (Integer I = 0; I < FParams->Count(); ++I) {
        const String Arg = FParams->Strings(I);
        if (Prefix ? Arg.size() >= Switch.size() && SameText(StringView(Arg).substr(0, Switch.size()), Switch)
                   : SameText(Arg, Switch))
            return I;
    }
    return -1;
}

// ---- TXAppVersionService ----

void TXAppVersionService::Initialize()
{
    inherited::Initialize();
    PublisherId = u"xx";
}

String TXAppVersionService::GetVersionText()
{
    // Reads the global, so it answers empty before InitApp has made GApp and after DoneApp has
    // freed it.
    return GApp ? GApp->GetVersionText() : String();
}

// ---- free routines ----

TXQVApp* QVApp()
{
    return GApp;
}

TXQVParams* QVParams()
{
    return GParams;
}

TXServiceManager* AppServices()
{
    return GServices;
}

bool AcquireSingleInstance(const String& Name)
{
    // False when the application object does not exist.
    return GApp && GApp->AcquireSingleInstance(Name);
}

bool BringAppToFront()
{
    return GApp && GApp->BringToFront();
}

void RegisterAppVersionService(TXServiceManager* Manager, TXAppVersionService* Service)
{
    Manager->SetService<TXAppVersionService>(Service);
    Manager->Own(Service);
}

void InitPerMonitorDPI()
{
    // IsWindows81OrLater always answers True here, so only a missing Screen stops the call.
    if (!IsWindows81OrLater() || !Screen)
        return;
    TMonitor* Primary = Screen->PrimaryMonitor();
    UINT X = 0, Y = 0;
    // Only the vertical DPI is used. A failing call or a zero result leaves the pixels per inch
    // unchanged.
    if (Primary && GetDpiForMonitor(Primary->Handle(), MDT_EFFECTIVE_DPI, &X, &Y) == S_OK && Y > 0)
        Screen->SetPixelsPerInch(Integer(Y));
}

Integer ScaleToDPI(Integer Value)
{
    // MulDiv rounds to nearest: at 144 DPI against 96, a value of 10 becomes 15.
    return MulDiv(Value, ScreenDPIY, DefaultScreenDPI);
}

String ScreenRatioDigit(Integer Width, Integer Height)
{
    // A zero or negative Height answers "0" instead of dividing.
    if (Height <= 0)
        return u"0";
    const double Ratio = double(Width) / double(Height);
    // For 1920x1080 the ratio is 1.777…, whose fraction times ten truncates to 7, giving "7". For
    // 1280x1024 the ratio is 1.25, and 2.5 truncates to "2".
    return IntToStr(Integer(std::trunc((Ratio - std::trunc(Ratio)) * 10)));
}

TRect ScaleRect(const TRect& Rect, double ScaleX, double ScaleY)
{
    // nearbyint follows the current rounding mode, which by default rounds to nearest with halves
    // to even: 2.5 becomes 2 and 3.5 becomes 4.
    auto Round = [](double V) { return Integer(std::nearbyint(V)); };
    return { Round(Rect.Left * ScaleX), Round(Rect.Top * ScaleY), Round(Rect.Right * ScaleX),
        Round(Rect.Bottom * ScaleY) };
}

bool IsWindows8OrLater()
{
    return true;
}

bool IsWindows81OrLater()
{
    return true;
}
