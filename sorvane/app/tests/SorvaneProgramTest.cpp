// The recovery program's start: a second instance, a language switch and
// the first start that writes the settings' key.
#include "framework/core/XCore.Filers.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.AppWizard.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/core/XSpark.Lg.Filers.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XSpark.VCL.Dlgs.Help.h"
#include "platform/rtl/testing/Testing.h"
#include "sorvane/wizard/XDR.Dlgs.Disk.h"
#include "sorvane/wizard/XDR.Dlgs.Finish.h"
#include "sorvane/XDR.Module.KXR.h"
#include "sorvane/wizard/XDR.Skin.h"
#include "sorvane/wizard/XDR.View.Pages.KXR.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "sorvane/wizard/XDR.Dlgs.KXR.h"
#include "sorvane/wizard/XDR.Frames.KXRShare.h"
#include "sorvane/app/Sorvane.DuzO.h"
#include "sorvane/app/Sorvane.Lg.h"
#include "sorvane/input/XCore.Streams.Buffered.h"
#include "framework/forms/XForms.MessageBox.h"
#include "platform/vcl/Forms.h"
#include "platform/win/InstanceLock.h"
#include "platform/win/RegistryKeys.h"
#include "framework/core/XCore.App.h"
#include "platform/gdi/PngImage.h"
#include "platform/win/Time.h"
#include "platform/win/tests/ModalScript.h"
#include "framework/forms/XSpark.Toc.Filer.h"
#include "online/XNetTocD.h"
#include "online/tests/NetTestSupport.h"
#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <pthread.h>
#include <unistd.h>
#include <thread>

namespace {

bool KeyExists(const String& Key)
{
    HKEY Opened = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, Key, 0, KEY_READ, &Opened) != 0)
        return false;
    RegCloseKey(Opened);
    return true;
}

// A language of the program's identity named Name whose licence caption
// is License, with the named rich texts Texts (name, text).
TMemoryStream* NewLanguage(const String& Name, Cardinal LgID, const String& License,
    const std::vector<std::pair<String, std::string>>& Texts = {})
{
    TOwnedPtr<TXLgProject> Project(New<TXLgProject>());
    Project->SetName(Name);
    Project->SetLgID(LgID);
    Project->SetAppID(SorvaneLanguageAppID);
    Project->SetAppVer(SorvaneLanguageAppVer);
    std::vector<std::pair<Cardinal, String>> Words;
    for (const TXEnglishWord& W : EnglishWords())
        Words.emplace_back(W.Id, W.Id == wLicenseAgreement ? License : UTF8ToString(W.Text));
    const UTF8String Text = MakeWordTableText(Words);
    Project->Words()->WriteBuffer(Text.data(), Int64(Text.size()));
    for (const auto& Named : Texts) {
        TXBI* Item = Project->Streams()->Add();
        Item->SetDisplayName(Named.first);
        TOwnedPtr<TBytesStream> Data(New<TBytesStream>(std::vector<Byte>(Named.second.begin(), Named.second.end())));
        if (!Item->Data()->LoadFromStream(u".rtf", Data.get()))
            return nullptr;
    }
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    if (!FilerSaveToStream(Stream.get(), TXLgFiler::StaticClass(), Project.get(), false, nullptr))
        return nullptr;
    Stream->SetPosition(0);
    return Stream.release();
}

// The bytes a stream object holds.
std::string Held(TXStreamObject* Data)
{
    TMemoryStream* Stream = Data->DataStream();
    return Stream ? std::string(static_cast<const char*>(Stream->Memory()), size_t(Stream->Size())) : std::string();
}

// The index of the shown language with LgID, -1 when none.
Integer ShownIndex(TXAppWizard* Wizard, Cardinal LgID)
{
    for (Integer I = 0; I < Wizard->ShownLanguages()->Count(); ++I)
        if (Wizard->ShownLanguages()->Items(I)->LgID() == LgID)
            return I;
    return -1;
}

class SorvaneProgram : public testing::Test {
protected:
    void SetUp() override { SetRegistryFolder(UTF8ToString(Registry.Path().string())); }
    void TearDown() override
    {
        if (DuzO)
            DuzO->Free();
        if (Languages)
            Languages->Free();
        Application->ProcessMessages();
        SetRegistryFolder(String());
    }
    void Start()
    {
        Languages = New<TlgData>(static_cast<TComponent*>(nullptr));
        DuzO = New<TDuzO>(static_cast<TComponent*>(Languages));
    }
    void Stop()
    {
        DuzO->Free();
        DuzO = nullptr;
        Languages->Free();
        Languages = nullptr;
    }

    Testing::TTempFolder Registry { "sorvane-registry" };
    TlgData* Languages = nullptr;
    TDuzO* DuzO = nullptr;
};

}

TEST_F(SorvaneProgram, TheFirstStartUsesTheDefaultsAndWritesTheKeyAtTheEnd)
{
    const String Key = u"Software\\Quorvale\\KXR7";
    ASSERT_FALSE(KeyExists(Key));
    Start();
    // The wizard window is there, on its first page.
    auto* View = DynamicCast<TXKXRViewGear>(DuzO->Engine()->ViewGear.get());
    ASSERT_TRUE(View && View->Window());
    EXPECT_EQ(View->PageGear()->Current()->PageID, wpWelcome);
    EXPECT_EQ(DuzO->Engine()->DataGear->Settings.Get(), static_cast<IXIni*>(DuzO->Ini()));
    // The skin's "Main" method composed the share bar into the command bar.
    TXPanel* Composed = View->Window()->ComposerPanel();
    ASSERT_EQ(Composed->ControlCount(), 1);
    EXPECT_TRUE(DynamicCast<TXKXRShareFrm>(Composed->Controls(0)));
    EXPECT_TRUE(SkinComposeMethod(DuzO->Engine()->ViewGear->Skin, MainComposeMethod));
    EXPECT_FALSE(KeyExists(Key));
    Stop();
    EXPECT_TRUE(KeyExists(Key));
    std::vector<String> Values;
    HKEY Opened = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, Key, 0, KEY_READ, &Opened), 0);
    RegValueNames(Opened, Values);
    RegCloseKey(Opened);
    EXPECT_FALSE(Values.empty());

    // The next start reads what the first one wrote.
    Start();
    EXPECT_TRUE(DuzO->Engine() != nullptr);
}

namespace {

std::vector<std::string>* ShownTexts = nullptr;

Integer RecordBox(const String& Text, const String&, const TXMessageIcon&, Integer, TClass)
{
    ShownTexts->push_back(StringToUTF8(Text));
    return 1;
}

}

// The program's box over a search that found nothing says how far the card
// could be read when the search could not read it to its end.
TEST_F(SorvaneProgram, NothingFoundTellsHowFarTheCardCouldBeRead)
{
    Start();
    std::vector<std::string> Texts;
    ShownTexts = &Texts;
    const TXMessageBoxProc Old = std::exchange(MessageBoxProc, &RecordBox);
    TXDRDataGear* Data = DuzO->Engine()->DataGear.get();
    Data->ScanResult = TXErrorData {};
    DuzO->Engine()->NoFilesHook();
    Data->ScanResult = SourceEndedError(Int64(2900) << 20);
    DuzO->Engine()->NoFilesHook();
    MessageBoxProc = Old;
    ShownTexts = nullptr;
    EXPECT_EQ(Texts,
        (std::vector<std::string> { "No photos or videos were found on this card.",
            "No photos or videos were found in the first 2.83 GB of this card. The rest of the card could not be "
            "read." }));
}

TEST_F(SorvaneProgram, ALanguageSwitchRecaptionsAndReloadsTheTexts)
{
    Start();
    EXPECT_EQ(DuzO->LicenseDlg()->Options()->Caption, u"License Agreement");
    EXPECT_EQ(Held(DuzO->HelpDlg()->Data()),
        Held(Lg()->Streams()->Items(Lg()->Streams()->IndexOfName(u"kxrhelp"))->Data()));
    EXPECT_NE(Held(DuzO->LicenseDlg()->Data()).find("License Agreement"), std::string::npos);
    // Another language brings its own caption and texts.
    const std::string Lizenz = "{\\rtf1 Lizenzvertrag\\par}", Hilfe = "{\\rtf1 Hilfe\\par}";
    TOwnedPtr<TMemoryStream> Other(
        NewLanguage(u"Pseudo", 7, u"Lizenz", { { u"kxrlicense", Lizenz }, { u"KXRHELP", Hilfe } }));
    ASSERT_TRUE(Other);
    TXAppWizard* Wizard = DuzO->AppWiz();
    Wizard->AddLanguageStream(Other.get());
    ASSERT_TRUE(Wizard->LoadLanguage(ShownIndex(Wizard, 7)));
    EXPECT_EQ(DuzO->LicenseDlg()->Options()->Caption, u"Lizenz");
    EXPECT_EQ(Held(DuzO->LicenseDlg()->Data()), Lizenz);
    EXPECT_EQ(Held(DuzO->HelpDlg()->Data()), Hilfe); // names without regard to case
}

TEST_F(SorvaneProgram, TheFinishPictureAndTheCardHelpComeFromTheLanguage)
{
    Start();
    auto* View = DynamicCast<TXKXRViewGear>(DuzO->Engine()->ViewGear.get());
    ASSERT_TRUE(View);
    // The built-in language carries the Finish page's picture and the
    // card help, and the pages show them.
    auto* Finish = DynamicCast<TXDRFinishFrm>(View->FrameOf(wpFinish));
    auto* Disk = DynamicCast<TXDRDiskFrm>(View->FrameOf(wpDisk));
    ASSERT_TRUE(Finish && Disk);
    TXImageObject* Picture = Finish->XContainedImage1()->ImageObject();
    ASSERT_NE(Picture, nullptr);
    TOwnedPtr<TBytesStream> Png(
        New<TBytesStream>(std::vector<Byte>(FinishPicturePng().begin(), FinishPicturePng().end())));
    TOwnedPtr<TPngImage> Expected(New<TPngImage>());
    Expected->LoadFromStream(Png.get());
    EXPECT_EQ(Picture->Width(), Expected->Width());
    EXPECT_EQ(Picture->Height(), Expected->Height());
    EXPECT_EQ(Finish->XContainedImage1()->Cursor(), crHandPoint);
    const std::string CardHelp = Held(Disk->HelpDlg()->Data());
    EXPECT_EQ(CardHelp.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(CardHelp.find("setfacl"), std::string::npos);

    // A language without them: the card help, help and licence are empty
    // and a Finish page made in it shows no picture.
    TOwnedPtr<TMemoryStream> Bare(NewLanguage(u"Bare", 8, u"License"));
    ASSERT_TRUE(Bare);
    TXAppWizard* Wizard = DuzO->AppWiz();
    Wizard->AddLanguageStream(Bare.get());
    ASSERT_TRUE(Wizard->LoadLanguage(ShownIndex(Wizard, 8)));
    EXPECT_EQ(Disk->HelpDlg()->Data()->Size(), 0);
    EXPECT_EQ(DuzO->HelpDlg()->Data()->Size(), 0);
    EXPECT_EQ(DuzO->LicenseDlg()->Data()->Size(), 0);
    TOwnedPtr<TXDRFinishFrm> Plain(New<TXDRFinishFrm>(static_cast<TComponent*>(nullptr)));
    EXPECT_TRUE(!Plain->XContainedImage1()->ImageObject() || Plain->XContainedImage1()->ImageObject()->IsEmpty());
    // Back in English the card help comes back.
    ASSERT_TRUE(Wizard->LoadLanguage(ShownIndex(Wizard, 9)));
    EXPECT_EQ(Held(Disk->HelpDlg()->Data()), CardHelp);
}

TEST_F(SorvaneProgram, ASecondInstanceEndsAtOnceWithoutAWindowOrSettings)
{
    // This process holds the program's instance.
    ASSERT_TRUE(AcquireSingleInstance(SorvaneTitle()));
    Testing::TScopedEnv Config("XDG_CONFIG_HOME", Registry.Path().string());
    const Testing::TToolResult Second = Testing::RunTool({ "timeout", "60", X_SORVANE_PROGRAM });
    EXPECT_EQ(Second.ExitCode, 0);
    // No data module was made: nothing was stored.
    EXPECT_TRUE(std::filesystem::is_empty(Registry.Path()));
}

TEST_F(SorvaneProgram, GalleryOfTheCardHelp)
{
    Start();
    auto* View = DynamicCast<TXKXRViewGear>(DuzO->Engine()->ViewGear.get());
    auto* Disk = View ? DynamicCast<TXDRDiskFrm>(View->FrameOf(wpDisk)) : nullptr;
    ASSERT_TRUE(Disk);
    TXHelpDialog* Help = Disk->HelpDlg();
    ASSERT_TRUE(Help->ShowForm());
    Application->ProcessMessages();
    TOwnedPtr<TBitmap> Shot(New<TBitmap>());
    ASSERT_TRUE(GetWindowBitmap(Help->Form()->Handle(), Shot.get()));
    TOwnedPtr<TPngImage> Png(New<TPngImage>());
    Png->Assign(Shot.get());
    Png->SaveToFile(UTF8ToString(Testing::TestPicturePath("sorvane-card-help.png").string()));
    Help->CloseDialog(1);
    Application->ProcessMessages();
}

TEST_F(SorvaneProgram, AnotherProgramsTerminateRequestClosesTheWizardAndSavesTheSettings)
{
    Testing::TXvfb Display;
    if (!Display.Started())
        GTEST_SKIP() << "no Xvfb";
    Testing::TTempFolder Home("sorvane-home"), Runtime("sorvane-runtime");
    ::chmod(Runtime.Path().c_str(), 0700);
    Testing::TScopedEnv DisplayEnv("DISPLAY", Display.Display());
    Testing::TScopedEnv HomeEnv("HOME", Home.Path().string());
    Testing::TScopedEnv Cache("XDG_CACHE_HOME", (Home / "cache").string());
    Testing::TScopedEnv Config("XDG_CONFIG_HOME", Registry.Path().string());
    Testing::TScopedEnv RuntimeEnv("XDG_RUNTIME_DIR", Runtime.Path().string());
    Testing::TChildProcess Program({ "timeout", "60", X_SORVANE_PROGRAM });
    ASSERT_TRUE(Program.Started());
    // Once it holds its instance, the request reaches its wizard.
    TInstanceRecord Terminate;
    Terminate.MessageName = u"QVMActivateApplication";
    Terminate.WParam = 2;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool Sent = false;
    while (!Sent && std::chrono::steady_clock::now() < Deadline)
        Sent = SendInstanceRecord(SorvaneTitle(), Terminate);
    ASSERT_TRUE(Sent);
    // It ends as its close box ends it: the settings are saved on the way.
    EXPECT_EQ(Program.Wait(), 0);
    std::ifstream Stored(Registry.Path() / "quorvale" / "registry.txt");
    const std::string Text((std::istreambuf_iterator<char>(Stored)), std::istreambuf_iterator<char>());
    EXPECT_NE(Text.find("KXR7"), std::string::npos) << Text;
}

// The desktop ends the session under the wizard (each of the signals it
// may send): the wizard closes as its close box closes it, saving the
// settings, and the program ends with 0.
namespace {

// The program as a desktop starts it: on an Xvfb of its own, with its
// own home, runtime and configuration (the registry) folders.
class TSorvaneDesktop {
public:
    explicit TSorvaneDesktop(const Testing::TTempFolder& Registry)
        : RegistryFolder(Registry)
    {
        ::chmod(Runtime.Path().c_str(), 0700);
    }
    bool Started() const { return Display.Started(); }
    std::filesystem::path Stored() const { return RegistryFolder.Path() / "quorvale" / "registry.txt"; }
    // The file its instance listens on, there once it holds the instance.
    std::filesystem::path InstanceSocket() const
    {
        return Runtime.Path() / "quorvale" / (InstanceFileName(SorvaneTitle()) + ".sock");
    }
    // Its window is on the screen.
    static bool WindowMapped()
    {
        const std::string Title = "^" + StringToUTF8(SorvaneTitle()) + "$";
        return !Testing::RunTool({ "xdotool", "search", "--onlyvisible", "--name", Title }).Output.empty();
    }
    // Its window is up once its instance answers (a request that asks for
    // nothing).
    static bool Up()
    {
        TInstanceRecord Nothing;
        Nothing.MessageName = u"QVMActivateApplication";
        Nothing.WParam = 3;
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Testing::EventWaitLimit);
        while (std::chrono::steady_clock::now() < Deadline)
            if (SendInstanceRecord(SorvaneTitle(), Nothing))
                return true;
        return false;
    }

private:
    const Testing::TTempFolder& RegistryFolder;
    Testing::TXvfb Display;
    Testing::TTempFolder Home { "sorvane-home" }, Runtime { "sorvane-runtime" };
    Testing::TScopedEnv DisplayEnv { "DISPLAY", Display.Display() };
    Testing::TScopedEnv HomeEnv { "HOME", Home.Path().string() };
    Testing::TScopedEnv Cache { "XDG_CACHE_HOME", (Home / "cache").string() };
    Testing::TScopedEnv Config { "XDG_CONFIG_HOME", RegistryFolder.Path().string() };
    Testing::TScopedEnv RuntimeEnv { "XDG_RUNTIME_DIR", Runtime.Path().string() };
    // On that display, not headless as the test main leaves the programs
    // it starts.
    Testing::TScopedEnv OnScreen { "X_PRESENTER", std::nullopt };
};

// The names of every value under Key and its keys, with their paths.
void ValueNames(HKEY Root, const String& Key, std::vector<std::string>& Names)
{
    HKEY Opened = nullptr;
    if (RegOpenKeyEx(Root, Key, 0, KEY_READ, &Opened) != 0)
        return;
    String Name;
    for (DWORD I = 0; RegEnumValue(Opened, I, Name) == 0; ++I)
        Names.push_back(StringToUTF8(Key + u"\\" + Name));
    std::vector<String> Keys;
    for (DWORD I = 0; RegEnumKeyEx(Opened, I, Name) == 0; ++I)
        Keys.push_back(Name);
    RegCloseKey(Opened);
    for (const String& Sub : Keys)
        ValueNames(Root, Key + u"\\" + Sub, Names);
}

// What the program wrote, read from its registry file (the configuration
// folder's "quorvale").
std::vector<std::string> SettingsValueNames(const std::filesystem::path& Stored)
{
    SetRegistryFolder(UTF8ToString(Stored.parent_path().string()));
    std::vector<std::string> Names;
    ValueNames(HKEY_CURRENT_USER, u"Software\\Quorvale\\KXR7", Names);
    return Names;
}

}

TEST_F(SorvaneProgram, TheSessionsEndClosesTheWizardAndSavesTheSettings)
{
    TSorvaneDesktop Desktop(Registry);
    if (!Desktop.Started())
        GTEST_SKIP() << "no Xvfb";
    for (const int Signal : { SIGTERM, SIGHUP, SIGINT }) {
        SCOPED_TRACE(strsignal(Signal));
        std::filesystem::remove(Desktop.Stored());
        Testing::TChildProcess Program({ X_SORVANE_PROGRAM });
        ASSERT_TRUE(Program.Started());
        ASSERT_TRUE(Desktop.Up());
        Program.Kill(Signal);
        EXPECT_EQ(Program.Wait(), 0);
        std::ifstream In(Desktop.Stored());
        const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        EXPECT_NE(Text.find("KXR7"), std::string::npos) << Text;
    }
}

// SIGTERM while the wizard starts, sent once it has reached a step of its
// start, each step found by what the program shows of itself: at its
// launch (blocked across exec, left pending until the program's first line
// of main catches the session's signals and lets it through), once it
// catches it (before its display and unit list), once it holds its
// instance (the socket file: before its first window), once its window is
// mapped (before its message loop), and twice 1 ms apart once its loop
// answers. Each time it ends by itself with 0 and writes every setting a
// whole run writes. No row sends it earlier: before main installs the
// handler (while the loader, the sanitizer's start and the static
// constructors run) the signal takes its default action, which no program
// can keep it from.
TEST_F(SorvaneProgram, ASignalWhileItStartsOrTwoAtOnceEndItWithTheSettingsWhole)
{
    TSorvaneDesktop Desktop(Registry);
    if (!Desktop.Started())
        GTEST_SKIP() << "no Xvfb";
    if (!Testing::HaveTool("xdotool"))
        GTEST_SKIP() << "no xdotool";
    std::vector<std::string> Whole;
    {
        Testing::TChildProcess Program({ X_SORVANE_PROGRAM });
        ASSERT_TRUE(Program.Started() && Desktop.Up());
        Program.Kill(SIGTERM);
        ASSERT_EQ(Program.Wait(), 0);
        Whole = SettingsValueNames(Desktop.Stored());
        ASSERT_FALSE(Whole.empty());
    }
    enum class TStep { Launch, Caught, Instance, Window, UpTwice };
    const struct {
        const char* Name;
        TStep Step;
    } Rows[] = { { "at the launch", TStep::Launch }, { "once caught", TStep::Caught },
        { "once it holds its instance", TStep::Instance }, { "once its window is mapped", TStep::Window },
        { "twice, 1 ms apart, once up", TStep::UpTwice } };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        std::filesystem::remove(Desktop.Stored());
        // One left by a program killed in a row before.
        std::filesystem::remove(Desktop.InstanceSocket());
        sigset_t Ends, Before;
        sigemptyset(&Ends);
        for (const int Signal : { SIGTERM, SIGHUP, SIGINT })
            sigaddset(&Ends, Signal);
        if (Row.Step == TStep::Launch)
            ::pthread_sigmask(SIG_BLOCK, &Ends, &Before);
        Testing::TChildProcess Program({ X_SORVANE_PROGRAM });
        if (Row.Step == TStep::Launch)
            ::pthread_sigmask(SIG_SETMASK, &Before, nullptr);
        ASSERT_TRUE(Program.Started());
        switch (Row.Step) {
        case TStep::Launch: break;
        case TStep::Caught: ASSERT_TRUE(Testing::WaitUntil([&] { return Program.Catches(SIGTERM); })); break;
        case TStep::Instance:
            ASSERT_TRUE(Testing::WaitUntil([&] { return std::filesystem::exists(Desktop.InstanceSocket()); }));
            break;
        case TStep::Window: ASSERT_TRUE(Testing::WaitUntil(TSorvaneDesktop::WindowMapped)); break;
        case TStep::UpTwice:
            ASSERT_TRUE(Desktop.Up());
            Program.Kill(SIGTERM);
            // The second signal 1 ms after the first: the case, not a wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            break;
        }
        Program.Kill(SIGTERM);
        if (!Program.EndsInTime()) {
            ADD_FAILURE() << "the program did not end";
            continue;
        }
        EXPECT_EQ(Program.Wait(), 0);
        EXPECT_EQ(SettingsValueNames(Desktop.Stored()), Whole);
    }
}

TEST_F(SorvaneProgram, TheSupportActionOnTheApplicationEngineOpensTheSupportPage)
{
    // A stand-in opener that hands its argument to the test through a
    // named pipe (reading it waits for the opener).
    Testing::TTempFolder Bin("sorvane-opener");
    const std::filesystem::path Pipe = Bin.Path() / "opened";
    ASSERT_EQ(::mkfifo(Pipe.c_str(), 0600), 0);
    {
        std::ofstream Stub(Bin.Path() / "xdg-open");
        Stub << "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" << Pipe.string() << "\"\n";
    }
    std::filesystem::permissions(Bin.Path() / "xdg-open", std::filesystem::perms::owner_all);
    const char* OldPath = std::getenv("PATH");
    Testing::TScopedEnv Path("PATH", Bin.Path().string() + ":" + (OldPath ? OldPath : "/usr/bin:/bin"));
    Start();
    GetAppEngine()->Broadcast(NewNotification(New<TXActionAspect>(xacSupport)).Get());
    std::ifstream Opened(Pipe);
    std::string Line;
    std::getline(Opened, Line);
    EXPECT_EQ(Line, StringToUTF8(TDuzO::SupportPage()));
    // Codes the data module does not serve change nothing.
    GetAppEngine()->Broadcast(NewNotification(New<TXActionAspect>(-999)).Get());
}

TEST_F(SorvaneProgram, GalleryOfTheAboutBox)
{
    Start();
    Application->SetTitle(SorvaneTitle());
    Testing::TModalScript Player;
    Player.Start({ [&] {
        Application->ProcessMessages();
        TOwnedPtr<TBitmap> Shot(New<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(DuzO->AboutDlg()->Form()->Handle(), Shot.get()));
        TOwnedPtr<TPngImage> Png(New<TPngImage>());
        Png->Assign(Shot.get());
        Png->SaveToFile(UTF8ToString(Testing::TestPicturePath("sorvane-about.png").string()));
        DuzO->AboutDlg()->Form()->CloseBtn()->Click();
    } });
    DuzO->AboutDlg()->Execute();
    Application->SetTitle(String());
    Stop();
    // What the closed box posted (its release) is delivered.
    Application->ProcessMessages();
}

TEST_F(SorvaneProgram, TheUpdatesActionShowsTheTableOfTheProgramsServers)
{
    // The first of the program's servers is down, the second answers with
    // a table of one entry; the rest are never asked.
    TOwnedPtr<TXTocCollection> Sent(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    TXTocItem* Entry = Sent->Add();
    Entry->SetDisplayName(u"kxr-8");
    Entry->SetGroupName(u"Updates");
    Entry->Rtf()->SetText(9, u"{\\rtf1 A newer version.}");
    TOwnedPtr<TMemoryStream> Document(New<TMemoryStream>());
    ASSERT_TRUE(FilerSaveToStream(Document.get(), TXTocItemTagFiler::StaticClass(), Sent.get(), false, nullptr));
    const Testing::Bytes B = Testing::StreamBytes(Document.get());
    NetTest::THostServer Hosts;
    Hosts.Closed("a.content.sorvane.invalid");
    Hosts.On("b.content.sorvane.invalid", NetTest::Send(NetTest::CgiReply(1, std::string(B.begin(), B.end()))));
    for (const char* Host : { "c", "d", "e", "f" })
        Hosts.On(std::string(Host) + ".content.sorvane.invalid", NetTest::Send(NetTest::CgiReply(3)));
    TManualClock Clock;
    Start();
    TXNetTocDialog* Toc = DuzO->TocDlg();
    EXPECT_TRUE(DuzO->AboutDlg()->Options()->ShowUpdates);
    std::vector<std::string> Shown;
    Testing::TModalScript Player;
    Toc->OnShow = [&](TObject*) {
        Player.Start({ [&] {
            for (Integer I = 0; I < Toc->Toc()->Count(); ++I)
                Shown.push_back(StringToUTF8(Toc->Toc()->Items(I)->DisplayName()));
            Toc->CloseDialog(2);
        } });
    };
    // As the About box's button sends it.
    GetAppEngine()->PostNotification(NewNotification(New<TXActionAspect>(xacUpdates)).Get());
    MSG Msg;
    while (Shown.empty() || !Player.Done()) {
        GetMessage(&Msg, nullptr, 0, 0);
        DispatchMessage(&Msg);
    }
    EXPECT_EQ(Shown, std::vector<std::string> { "kxr-8" });
    const auto Asked = Hosts.To("b.content.sorvane.invalid");
    ASSERT_EQ(Asked.size(), 1u);
    for (const char* Field : { "app=kxr", "release=qv", "ids=xx" })
        EXPECT_NE(Asked[0].Body.find(Field), std::string::npos) << Field << " in " << Asked[0].Body;
    EXPECT_TRUE(Hosts.To("c.content.sorvane.invalid").empty());
    Stop();
}
