// The application wizard under temporary XDG folders and program folder:
// the data folder in every mode, the start sequence on the manual clock,
// the settings binding, language files made by TXLgFiler (and damaged
// copies of them), and the language menu and combo box.
#include "framework/core/XClasses.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.Locale.h"
#include "framework/core/XCore.Qi.CRC.h"
#include "framework/core/XCore.QStream.h"
#include "framework/core/XIni.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.AppWizard.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/core/XSpark.Lg.Filers.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/RegistryKeys.h"
#include "platform/win/SystemFolders.h"
#include "platform/win/Time.h"
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Testing::TScopedEnv;
using Testing::TTempFolder;
using Testing::U8;

namespace {

// Registry key shared by every wizard and every registry read and write in these tests.
const String WizardKey = u"Quorvale\\Lumeno";
constexpr Cardinal TestAppID = 6001;
constexpr Cardinal TestAppVer = 600;
// A word every test language has: its own greeting.
constexpr Cardinal GreetingWord = 0x80000100u;

// The program's published handlers.
class TWizardSink : public TComponent {
    X_CLASS(TWizardSink, TComponent)
public:
    // Handler names in call order, so a test compares the sequence of raised events.
    std::vector<std::string> Log;

    void StartApp(TObject*) { Log.push_back("start"); }
    void InitApp(TObject*) { Log.push_back("init"); }
    void LoadIni(TObject*) { Log.push_back("load ini"); }
    void SaveIni(TObject*) { Log.push_back("save ini"); }
    void LoadData(TObject*) { Log.push_back("load data"); }
    // Logs the lgID that is current when the event is raised.
    void LanguageChanged(TObject*) { Log.push_back("language " + std::to_string(GetCurrentLgID())); }
    void SaveFailed(TObject* Sender)
    {
        // Casts Sender to the wizard, so bind it only to a wizard's OnSaveFailed.
        Log.push_back("failed: " + U8(static_cast<TXAppWizard*>(Sender)->SaveFailure()));
    }

    // Looks the method up by name among the published methods, so Name must be one of the X_METHOD
    // entries below.
    void Bind(TXNotifyEvent& Event, const char16_t* Name)
    {
        Event.SetMethod({ MethodAddress(StaticClass(), Name), this });
    }
};

// Counts how often the windows would re-caption.
struct TRecaptions {
    Integer Count = 0;
    void Recaption() { ++Count; }
    TXAnyProcedure Proc() { return TXAnyProcedure::Method<&TRecaptions::Recaption>(this); }
};

// A language file of the test identity with its greeting and a help text.
TOwnedPtr<TMemoryStream> LanguageStream(const String& Name, Cardinal LgID, Cardinal AppID = TestAppID)
{
    // Builds a language project of the test identity: word 1 holds the lgID as text, GreetingWord
    // holds "Hello <Name>", and one "Help" stream holds "Help of <Name>". It is saved through
    // TXLgFiler. Passing another AppID gives a file that the wizard refuses.
    TOwnedPtr<TXLgProject> Project(New<TXLgProject>());
    Project->SetName(Name);
    Project->SetLgID(LgID);
    Project->SetAppID(AppID);
    Project->SetAppVer(TestAppVer);
    const UTF8String Words = MakeWordTableText({ { 1, IntToStr(Integer(LgID)) }, { GreetingWord, u"Hello " + Name } });
    Project->Words()->WriteBuffer(Words.data(), Int64(Words.size()));
    TXBI* Help = Project->Streams()->Add();
    Help->SetDisplayName(u"Help");
    const std::string HelpText = "Help of " + U8(Name);
    TOwnedPtr<TBytesStream> Source(New<TBytesStream>(std::vector<Byte>(HelpText.begin(), HelpText.end())));
    EXPECT_TRUE(Help->Data()->LoadFromStream(u".txt", Source.get()));
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    EXPECT_TRUE(FilerSaveToStream(Stream.get(), TXLgFiler::StaticClass(), Project.get(), false, nullptr));
    return Stream;
}

String HelpText()
{
    // Reads the current language's "Help" stream as UTF-8, so a language with that stream must be
    // loaded.
    TMemoryStream* Help = Lg()->GetStream(u"Help");
    return UTF8ToString(std::string_view(static_cast<const char*>(Help->Memory()), size_t(Help->Size())));
}

class AppWizardTest : public testing::Test {
protected:
    // A manual clock, so the wizard's delayed LoadData fires only when a test advances it.
    TManualClock Clock;
    TTempFolder Temp;
    // Registry file and data base both live under the temporary folder, away from the user's.
    TScopedEnv ConfigHome { "XDG_CONFIG_HOME", (Temp.Path() / "config").string() };
    TScopedEnv DataHome { "XDG_DATA_HOME", (Temp.Path() / "data").string() };
    // Taken at construction, before SetUp, so TearDown can restore the program folder and drop
    // every switch that a test appended.
    const String SavedProgramFolder = QVApp()->ProgramFolder();
    const Integer ParamCount = QVParams()->Params()->Count();
    String ProgramFolder = Temp.File("program") + u"/";
    String DefaultRoot = IncludePathDelimiter(GetAppDataDirectory()) + u"Quorvale/Desktop";
    TOwnedPtr<TWizardSink> Sink { New<TWizardSink>(nullptr) };

    void SetUp() override
    {
        SetRegistryFolder({});
        fs::create_directories(Temp / "program");
        QVApp()->SetProgramFolder(ProgramFolder);
        // Each test starts from the default root and from neither portable nor demo mode.
        AppDataRoot = DefaultRoot;
        PortableMode = DemoMode = false;
    }
    void TearDown() override
    {
        QVApp()->SetProgramFolder(SavedProgramFolder);
        QVApp()->SetDataFolder({});
        // Deletes from the end back to the count seen at construction, which removes "/demo" added
        // by SetDemo.
        while (QVParams()->Params()->Count() > ParamCount)
            QVParams()->Params()->Delete(QVParams()->Params()->Count() - 1);
        AppDataRoot.clear();
        PortableMode = DemoMode = false;
        // Unloads the language so words of one test do not reach the next.
        Lg()->Clear();
        SetRegistryFolder({});
    }

    // Every wizard gets the same key and the language identity that LanguageStream writes, so
    // those files are accepted.
    TOwnedPtr<TXAppWizard> NewWizard()
    {
        TOwnedPtr<TXAppWizard> W(New<TXAppWizard>(nullptr));
        W->SetRegKey(WizardKey);
        W->LanguageAppID = TestAppID;
        W->LanguageAppVer = TestAppVer;
        return W;
    }
    void SetDemo(bool On)
    {
        // Adds or removes "/demo" only when needed, so repeated calls never list it twice.
        const Integer I = QVParams()->Params()->IndexOf(u"/demo");
        if (On && I < 0)
            QVParams()->Params()->Add(u"/demo");
        else if (!On && I >= 0)
            QVParams()->Params()->Delete(I);
    }
    void WriteCard(const char* Text)
    {
        // A null Text removes card.ini, so the case runs without a card.
        if (Text)
            std::ofstream(Temp / "program" / "card.ini") << Text;
        else
            fs::remove(Temp / "program" / "card.ini");
    }
    // The registry as it would be on a new machine.
    void ForgetRegistry()
    {
        fs::remove_all(Temp / "config");
        SetRegistryFolder({});
    }
    bool RegistryFileExists() const { return fs::exists(Temp / "config" / "quorvale" / "registry.txt"); }
};

}

X_PUBLISHED(TWizardSink)
{
    X_METHOD(StartApp);
    X_METHOD(InitApp);
    X_METHOD(LoadIni);
    X_METHOD(SaveIni);
    X_METHOD(LoadData);
    X_METHOD(LanguageChanged);
    X_METHOD(SaveFailed);
}
X_REGISTER_CLASS(TWizardSink)

TEST_F(AppWizardTest, TheDataFolderInEveryMode)
{
    const String Elsewhere = Temp.File("elsewhere") + u"/";
    struct TCase {
        const char* Name;
        const char* Card; // card.ini beside the program; null: none
        bool Demo;
        String Stored; // "DataFolder" before the start
        String Root;
        bool AllowReadOnly;
        // What the start gives:
        bool Ok;
        bool Portable;
        bool DemoMode;
        String Folder;
        String StoredAfter;
        bool ReadOnly;
    };
    const String Root = DefaultRoot + u"/";
    // CardMode 0, a non-number or no CardMode at all gives the default root, which is also stored.
    // CardMode 1 or a trimmed 2 gives portable mode in the program folder, even with /demo, and
    // stores nothing. Plain /demo gives the demo folder. A stored folder is read back, and it
    // fails when it cannot be made, is read-only without permission, or is relative. An empty or
    // relative root fails.
    const TCase Cases[] = {
        { "CardMode 0", "CardMode=0\n", false, {}, DefaultRoot, false, true, false, false, Root, Root, false },
        { "CardMode not a number", "CardMode=yes\n", false, {}, DefaultRoot, false, true, false, false, Root, Root,
            false },
        { "no CardMode", "[Card]\nOther=1\n", false, {}, DefaultRoot, false, true, false, false, Root, Root, false },
        { "CardMode 2 with blanks", "[Card]\nCardMode= 2 \n", false, {}, DefaultRoot, false, true, true, false,
            ProgramFolder, {}, false },
        { "portable with /demo", "CardMode=1\n", true, {}, DefaultRoot, false, true, true, false, ProgramFolder, {},
            false },
        { "demo", nullptr, true, {}, DefaultRoot, false, true, false, true, DefaultRoot + u"demo/", {}, false },
        { "stored folder read back", nullptr, false, Elsewhere, DefaultRoot, false, true, false, false, Elsewhere,
            Elsewhere, false },
        { "stored folder cannot be made", nullptr, false, u"/proc/quorvale-none/", DefaultRoot, false, false, false,
            false, {}, u"/proc/quorvale-none/", false },
        { "stored folder read-only, allowed", nullptr, false, u"/proc/self/", DefaultRoot, true, true, false, false,
            u"/proc/self/", u"/proc/self/", true },
        { "stored folder read-only", nullptr, false, u"/proc/self/", DefaultRoot, false, false, false, false, {},
            u"/proc/self/", false },
        { "stored relative folder", nullptr, false, u"data/", DefaultRoot, false, false, false, false, {}, u"data/",
            false },
        { "empty root", nullptr, false, {}, {}, false, false, false, false, {}, {}, false },
        { "relative root", nullptr, false, {}, u"Quorvale/Desktop", false, false, false, false, {}, {}, false },
        { "demo with an empty root", nullptr, true, {}, {}, false, false, false, true, {}, {}, false },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        ForgetRegistry();
        WriteCard(C.Card);
        SetDemo(C.Demo);
        AppDataRoot = C.Root;
        // Only cases with a stored folder write one; ForgetRegistry above left none.
        if (!C.Stored.empty())
            WriteRegistryDataFolder(WizardKey, C.Stored);
        auto Wizard = NewWizard();
        Wizard->SetAllowReadOnly(C.AllowReadOnly);
        // A stale folder first, so a failing start must be seen to clear it (those cases expect an
        // empty folder).
        QVApp()->SetDataFolder(u"/stale/");
        EXPECT_EQ(Wizard->SetupDataFolder(), C.Ok);
        EXPECT_EQ(PortableMode, C.Portable);
        EXPECT_EQ(DemoMode, C.DemoMode);
        EXPECT_EQ(U8(QVApp()->DataFolder()), U8(C.Folder));
        // A failing start leaves the stored value as it was, for example "/proc/self/" or "data/".
        EXPECT_EQ(U8(ReadRegistryDataFolder(WizardKey)), U8(C.StoredAfter));
        EXPECT_EQ(Wizard->ReadOnlyData(), C.ReadOnly);
        if (C.Ok)
            EXPECT_TRUE(fs::is_directory(U8(C.Folder)));
        // Neither portable nor demo mode goes near the registry.
        if (C.Portable || C.DemoMode)
            EXPECT_FALSE(RegistryFileExists());
    }
    // The demo folder was never made in the current folder.
    EXPECT_FALSE(fs::exists("demo"));
}

TEST_F(AppWizardTest, AFirstStartStoresTheDefaultFolderAndALaterOneReadsItBack)
{
    auto Wizard = NewWizard();
    ASSERT_TRUE(Wizard->SetupDataFolder());
    const String First = QVApp()->DataFolder();
    EXPECT_EQ(First, DefaultRoot + u"/");
    // Moving the root after the first start changes nothing, because the later start reads the
    // stored folder.
    AppDataRoot = Temp.File("moved");
    auto Later = NewWizard();
    ASSERT_TRUE(Later->SetupDataFolder());
    EXPECT_EQ(QVApp()->DataFolder(), First);
    // SaveAll stores it again; portable mode would not.
    WriteRegistryDataFolder(WizardKey, u"/somewhere/");
    // SaveAll rewrites the stored folder from the current data folder, overwriting "/somewhere/";
    // in portable mode the stored value stays.
    Later->SaveAll();
    EXPECT_EQ(ReadRegistryDataFolder(WizardKey), First);
    PortableMode = true;
    WriteRegistryDataFolder(WizardKey, u"/somewhere/");
    Later->SaveAll();
    EXPECT_EQ(ReadRegistryDataFolder(WizardKey), u"/somewhere/");
}

// The data folder is stored relative to the XDG base it lies under: a
// copied home or another XDG_DATA_HOME finds it there; an absolute value
// from older files is read as it stands.
TEST_F(AppWizardTest, TheDataFolderIsStoredRelativeToItsBase)
{
    auto Wizard = NewWizard();
    ASSERT_TRUE(Wizard->SetupDataFolder());
    EXPECT_EQ(QVApp()->DataFolder(), DefaultRoot + u"/");
    const Testing::Bytes Bytes = Testing::ReadFileBytes(Temp / "config" / "quorvale" / "registry.txt");
    const std::string File(Bytes.begin(), Bytes.end());
    // The stored form names the base by the <appdata> macro, and the absolute path of the base
    // appears nowhere in the file.
    EXPECT_NE(File.find("<appdata>Quorvale/Desktop/"), std::string::npos) << File;
    EXPECT_EQ(File.find(U8(GetAppDataDirectory())), std::string::npos) << File;

    // The data moved with its base.
    TScopedEnv Moved { "XDG_DATA_HOME", (Temp.Path() / "moved-data").string() };
    auto Later = NewWizard();
    ASSERT_TRUE(Later->SetupDataFolder());
    // The same stored "<appdata>Quorvale/Desktop/" now resolves under the moved XDG_DATA_HOME.
    EXPECT_EQ(U8(QVApp()->DataFolder()), (Temp.Path() / "moved-data" / "Quorvale" / "Desktop").string() + "/");

    // A folder is made relative only when it lies below a base. The base itself and a path that
    // merely contains the base after "/x" stay absolute. Each stored value resolves back to its
    // folder.
    const struct {
        const char* Name;
        String Folder;
        String Stored;
    } Cases[] = {
        { "under the data base", GetAppDataDirectory() + u"x/", u"<appdata>x/" },
        { "under the home", GetHomeDirectory() + u"data/", u"<home>data/" },
        { "elsewhere", u"/srv/lumeno/", u"/srv/lumeno/" },
        { "the base itself", GetAppDataDirectory(), GetAppDataDirectory() },
        { "a name that only starts like the base", u"/x" + GetAppDataDirectory(), u"/x" + GetAppDataDirectory() },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(U8(StoredDataFolder(C.Folder)), U8(C.Stored));
        EXPECT_EQ(U8(ResolvedDataFolder(C.Stored)), U8(C.Folder));
    }
    // An older file's absolute value, and one naming another macro, as
    // they stand.
    WriteRegistryDataFolder(WizardKey, u"/srv/old/");
    EXPECT_EQ(ReadRegistryDataFolder(WizardKey), u"/srv/old/");
    // Macros other than the bases, such as <tmp>, are left as they are.
    EXPECT_EQ(ResolvedDataFolder(u"<tmp>x/"), u"<tmp>x/");
}

TEST_F(AppWizardTest, TheStartRaisesItsEventsInOrderAndLoadsDataFromTheLoop)
{
    TOwnedPtr<TMemoryStream> English(NewEnglishLanguageStream(TestAppID, TestAppVer));
    auto Wizard = NewWizard();
    Wizard->AddLanguageStream(English.get());
    Sink->Bind(Wizard->OnStartApp, u"StartApp");
    Sink->Bind(Wizard->OnInitApp, u"InitApp");
    Sink->Bind(Wizard->OnLoadIni, u"LoadIni");
    Sink->Bind(Wizard->OnLoadData, u"LoadData");
    Sink->Bind(Wizard->OnLanguageChanged, u"LanguageChanged");
    ASSERT_TRUE(Wizard->Start());
    // Start raises these four in order before it returns; 9 is the lgID of the built-in English.
    EXPECT_EQ(Sink->Log, (std::vector<std::string> { "start", "init", "load ini", "language 9" }));
    EXPECT_EQ(Lg()->GetWord(2164265694u), u"Error");
    // LoadData waits 100 ms on the clock: 99 ms leave the log at four entries, and one more
    // millisecond adds "load data".
    Clock.Advance(99);
    Application->ProcessMessages();
    EXPECT_EQ(Sink->Log.size(), 4u);
    Clock.Advance(1);
    Application->ProcessMessages();
    EXPECT_EQ(Sink->Log.back(), "load data");

    // A wizard freed before its 100 ms takes its LoadData with it.
    Sink->Log.clear();
    auto Short = NewWizard();
    Sink->Bind(Short->OnLoadData, u"LoadData");
    ASSERT_TRUE(Short->Start());
    // Freeing the wizard cancels its pending LoadData, so 200 ms later nothing arrives.
    Short.reset();
    Clock.Advance(200);
    Application->ProcessMessages();
    EXPECT_TRUE(Sink->Log.empty());

    // A start that finds no data folder raises nothing after OnInitApp.
    AppDataRoot.clear();
    ForgetRegistry();
    auto Failing = NewWizard();
    Sink->Bind(Failing->OnInitApp, u"InitApp");
    Sink->Bind(Failing->OnLoadIni, u"LoadIni");
    Sink->Bind(Failing->OnLoadData, u"LoadData");
    EXPECT_FALSE(Failing->Start());
    Clock.Advance(200);
    Application->ProcessMessages();
    EXPECT_EQ(Sink->Log, std::vector<std::string> { "init" });
    EXPECT_EQ(QVApp()->DataFolder(), u"");
}

TEST_F(AppWizardTest, SettingsLanguageAndFirstRun)
{
    const String FileName = u"<data>lumeno.ini";
    // Each call makes a new wizard bound to Settings, sets up the data folder and loads the file.
    // The returned wizard replaces the previous one, which is freed.
    const auto Start = [&](TXIni* Settings) {
        auto Wizard = NewWizard();
        Wizard->SetIni(Settings);
        EXPECT_TRUE(Wizard->SetupDataFolder());
        Wizard->LoadIni();
        return Wizard;
    };
    TOwnedPtr<TXRIni> Settings(New<TXRIni>(nullptr));
    Settings->FileName = FileName;
    WriteRegistryLgID(WizardKey, 9);
    auto Wizard = Start(Settings.get());
    // No file yet: a first run, with the lgID taken from the registry.
    EXPECT_TRUE(Wizard->FirstRun());
    EXPECT_EQ(Wizard->RememberedLgID, 9u);

    // The file's lgID wins over the registry's.
    Settings->SetlgID(7);
    ASSERT_TRUE(Settings->SaveToFile(ExpandPathMacros(FileName), false));
    Wizard = Start(Settings.get());
    EXPECT_FALSE(Wizard->FirstRun());
    EXPECT_EQ(Wizard->RememberedLgID, 7u);

    // A file without lgID keeps the registry's.
    WriteRegistryLgID(WizardKey, 12);
    // A handwritten file that holds only DocVer, without lgID.
    std::ofstream(U8(ExpandPathMacros(FileName))) << "object Settings: TXRIni\n  DocVer = 3\nend\n";
    Wizard = Start(Settings.get());
    EXPECT_EQ(Settings->DocVer(), 3);
    EXPECT_EQ(Wizard->RememberedLgID, 12u);

    // Demo mode: its own folder, a first run there, no registry.
    SetDemo(true);
    ForgetRegistry();
    Wizard = Start(Settings.get());
    EXPECT_TRUE(DemoMode);
    EXPECT_TRUE(Wizard->FirstRun());
    EXPECT_EQ(QVApp()->DataFolder(), DefaultRoot + u"demo/");
    // Even without settings a demo start counts as a first run and writes no registry.
    Wizard = Start(nullptr);
    EXPECT_TRUE(Wizard->FirstRun());
    EXPECT_FALSE(RegistryFileExists());
}

TEST_F(AppWizardTest, ChangedSettingsAreSavedWhileBoundWhicheverSideGoesFirst)
{
    TOwnedPtr<TMemoryStream> English(NewEnglishLanguageStream(TestAppID, TestAppVer));
    TOwnedPtr<TXRIni> Settings(New<TXRIni>(nullptr));
    Settings->FileName = u"<data>lumeno.ini";
    auto Wizard = NewWizard();
    Wizard->AddLanguageStream(English.get());
    Sink->Bind(Wizard->OnSaveIni, u"SaveIni");
    Wizard->SetIni(Settings.get());
    ASSERT_TRUE(Wizard->SetupDataFolder());
    Wizard->LoadSavedLanguage();
    // Sets the stored lgID to 0 so that the write made by the save can be seen.
    WriteRegistryLgID(WizardKey, 0);

    // A change of the bound settings saves through the wizard: OnSaveIni is raised, the file is
    // written, and the current lgID, English 9, is stored.
    Settings->Changed();
    EXPECT_EQ(Sink->Log, std::vector<std::string> { "save ini" });
    const String Saved = ExpandPathMacros(Settings->FileName);
    EXPECT_TRUE(FileExistsCheck(Saved));
    EXPECT_EQ(ReadRegistryLgID(WizardKey), 9u);

    // Portable mode writes no "LgID" either.
    WriteRegistryLgID(WizardKey, 0);
    PortableMode = true;
    // The portable save still raises OnSaveIni, which makes the second log entry counted below.
    Settings->Changed();
    EXPECT_EQ(ReadRegistryLgID(WizardKey), 0u);
    PortableMode = false;

    // The wizard goes first: nothing reaches it any more.
    Wizard.reset();
    // After the wizard is freed, a change raises nothing; the log stays at two entries.
    Settings->Changed();
    EXPECT_EQ(Sink->Log.size(), 2u);

    // The settings go first: the wizard forgets them.
    auto Other = NewWizard();
    Other->SetIni(Settings.get());
    Settings.reset();
    // Freeing the settings clears the wizard's link, and SaveIni then runs with no settings.
    EXPECT_EQ(Other->Settings(), nullptr);
    Other->SaveIni();
}

TEST_F(AppWizardTest, ADamagedSettingsFileIsKeptBesideItselfAndTheDefaultsApply)
{
    TOwnedPtr<TXRIni> Settings(New<TXRIni>(nullptr));
    Settings->FileName = u"<data>lumeno.ini";
    const struct {
        const char* Name;
        std::string Bytes;
    } Cases[] = {
        { "noise", std::string("\x89PNG\0\1\2 no settings at all", 26) },
        { "cut off", "object Settings: TXRIni\n  DocVer = 7\n  lgID = " },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Wizard = NewWizard();
        Wizard->SetIni(Settings.get());
        ASSERT_TRUE(Wizard->SetupDataFolder());
        const fs::path File = U8(ExpandPathMacros(Settings->FileName));
        // An older copy gives way to the newest.
        std::ofstream(File.string() + ".bad") << "older";
        Testing::WriteFileBytes(File, Testing::Bytes(C.Bytes.begin(), C.Bytes.end()));
        WriteRegistryLgID(WizardKey, 12);
        // DocVer is set before the load and is expected to survive it, which shows that nothing of
        // the damaged file was applied.
        Settings->SetDocVer(40);
        Wizard->LoadIni();
        // Nothing of the damaged file: the language from the registry, the
        // rest as it was before the load.
        EXPECT_EQ(Settings->lgID(), 12u);
        EXPECT_EQ(Settings->DocVer(), 40);
        EXPECT_EQ(Wizard->DamagedSettingsCopy(), S(File.string() + ".bad"));
        EXPECT_EQ(Testing::ReadFileBytes(File.string() + ".bad"), Testing::Bytes(C.Bytes.begin(), C.Bytes.end()));
        // A file existed, so this is not a first run even though it could not be read.
        EXPECT_FALSE(Wizard->FirstRun());

        // The defaults written, the next start reads them and has nothing
        // to say; the copy stays.
        Wizard->SaveIni();
        auto Next = NewWizard();
        Next->SetIni(Settings.get());
        ASSERT_TRUE(Next->SetupDataFolder());
        Next->LoadIni();
        EXPECT_EQ(Next->DamagedSettingsCopy(), u"");
        EXPECT_EQ(Testing::ReadFileBytes(File.string() + ".bad"), Testing::Bytes(C.Bytes.begin(), C.Bytes.end()));
    }
}

TEST_F(AppWizardTest, AnUnwritableDataFolderIsNamedWithItsReasonAndAFailedSaveIsToldOncePerCause)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system of its own is mounted by root only";
    TOwnedPtr<TXRIni> Settings(New<TXRIni>(nullptr));
    Settings->FileName = u"<data>lumeno.ini";
    auto Wizard = NewWizard();
    Wizard->SetIni(Settings.get());
    Sink->Bind(Wizard->OnSaveFailed, u"SaveFailed");
    ASSERT_TRUE(Wizard->SetupDataFolder());
    const String Folder = QVApp()->DataFolder();
    // Mounts a 1 MiB file system of its own over the data folder, so read-only and full states can
    // be switched.
    Testing::TSmallFileSystem Disk(U8(Folder), size_t(1) << 20);
    ASSERT_TRUE(Disk.Mounted());

    // Read-only, told once however often the settings change.
    ASSERT_TRUE(Disk.SetReadOnly(true));
    Settings->Changed();
    // Two changes while read-only, yet only one failure is logged; filling the disk is a new cause
    // and is logged once more.
    Settings->Changed();
    // Another cause is told again.
    ASSERT_TRUE(Disk.SetReadOnly(false));
    ASSERT_TRUE(Disk.Fill());
    Settings->Changed();
    Settings->Changed();
    EXPECT_EQ(Sink->Log,
        (std::vector<std::string> { "failed: Read-only file system", "failed: No space left on device" }));
    // Room again: saved; a later failure is told again.
    Disk.Drain();
    Settings->SetDocVer(11);
    Settings->Changed();
    // A successful save clears the failure text; the stored file shows DocVer 11.
    EXPECT_EQ(Wizard->SaveFailure(), u"");
    TOwnedPtr<TXRIni> Stored(New<TXRIni>(nullptr));
    ASSERT_TRUE(Stored->LoadFromFile(ExpandPathMacros(Settings->FileName)));
    EXPECT_EQ(Stored->DocVer(), 11);
    ASSERT_TRUE(Disk.SetReadOnly(true));
    Settings->Changed();
    // The failure after a success is logged again, making three entries.
    EXPECT_EQ(Sink->Log.size(), 3u);

    // A start on the read-only folder names it and the reason.
    auto Later = NewWizard();
    EXPECT_FALSE(Later->SetupDataFolder());
    // A failed setup reports both the folder it tried and the system's reason.
    EXPECT_EQ(Later->DataFolderTried(), Folder);
    EXPECT_EQ(Later->DataFolderFailure(), u"Read-only file system");
    Disk.SetReadOnly(false);
}

TEST_F(AppWizardTest, LanguagesAreShownEnglishFirstThenByName)
{
    TOwnedPtr<TMemoryStream> English(NewEnglishLanguageStream(TestAppID, TestAppVer));
    auto German = LanguageStream(u"German", 7);
    auto French = LanguageStream(u"French", 12);
    auto SecondGerman = LanguageStream(u"Swiss German", 7);
    auto Foreign = LanguageStream(u"Svenska", 29, 7000);
    TOwnedPtr<TMemoryStream> Empty(New<TMemoryStream>());
    auto Wizard = NewWizard();
    for (TStream* S : { static_cast<TStream*>(English.get()), static_cast<TStream*>(German.get()),
             static_cast<TStream*>(French.get()) })
        Wizard->AddLanguageStream(S);
    // The same language again, another program's and nothing are left out.
    Wizard->AddLanguageStream(SecondGerman.get());
    Wizard->AddLanguageStream(Empty.get());
    ClearXError();
    Wizard->AddLanguageStream(Foreign.get());
    // A file of another AppID is refused with xecReadFailed; ClearXError beforehand makes sure
    // that code comes from this add.
    EXPECT_EQ(GetXErrorCode(), xecReadFailed);
    ASSERT_EQ(Wizard->Languages()->Count(), 3);
    std::vector<std::string> Names;
    for (Integer I = 0; I < Wizard->ShownLanguages()->Count(); ++I)
        Names.push_back(U8(Wizard->ShownLanguages()->Items(I)->Name()));
    // English comes first, then the other languages sorted by name.
    EXPECT_EQ(Names, (std::vector<std::string> { "English", "French", "German" }));

    // A saved German loads German, with its words and streams.
    Wizard->RememberedLgID = 7;
    EXPECT_TRUE(Wizard->LoadSavedLanguage());
    EXPECT_EQ(GetCurrentLgID(), 7u);
    EXPECT_EQ(Lg()->GetWord(GreetingWord), u"Hello German");
    EXPECT_EQ(HelpText(), u"Help of German");
    // The caller's stream stays as it was.
    EXPECT_EQ(Testing::StreamBytes(German.get()), Testing::StreamBytes(LanguageStream(u"German", 7).get()));

    // Preferred languages narrow the list.
    Wizard->PreferredLanguages()->Add(u"12");
    Wizard->PreferredLanguages()->Add(u"9999");
    Wizard->RefreshLanguageList();
    ASSERT_EQ(Wizard->ShownLanguages()->Count(), 1);
    EXPECT_EQ(Wizard->ShownLanguages()->Items(0)->LgID(), 12u);
    // Index 1 is past the single shown language, and -1 is below the range; both answer false.
    EXPECT_FALSE(Wizard->LoadLanguage(1));
    EXPECT_FALSE(Wizard->LoadLanguage(-1));
}

TEST_F(AppWizardTest, DamagedLanguageFilesFallBackToTheBuiltInLanguage)
{
    const Testing::Bytes Good = Testing::StreamBytes(LanguageStream(u"German", 7).get());
    // Where the first stream item's header lies in the file.
    Int64 ItemHeader = 0;
    {
        // Opens the good file as a TXQStream to find the "Language" group and the offset of its
        // second header, the first stream item.
        auto Source = MakeOwned<TBytesStream>(Good);
        auto C = MakeOwned<TXQStream>();
        ASSERT_TRUE(C->OpenStream(xroRead, Source.get(), false, nullptr, 0));
        TXRGroupObject* Group = C->Groups()->SelectGroup(u"Language");
        ASSERT_TRUE(Group && Group->Headers->Count() == 2);
        ItemHeader = Group->Headers->Items(1)->Offset;
    }
    struct TCase {
        const char* Name;
        std::function<Testing::Bytes()> Make;
    };
    const TCase Cases[] = {
        { "other identity", [] { return Testing::StreamBytes(LanguageStream(u"German", 7, TestAppID + 1).get()); } },
        { "truncated", [&] { return Testing::Bytes(Good.begin(), Good.begin() + Good.size() * 2 / 3); } },
        { "item counts past the end",
            [&] {
                // The item header claims 65535 resources; its CRC is made
                // right, so only the count is wrong.
                Testing::Bytes B = Good;
                // The count sits at bytes 26 and 27 of the header. The CRC covers 28 bytes from
                // offset 8 and is stored at offset 4, so recomputing it keeps the header check
                // passing.
                const size_t At = size_t(ItemHeader);
                B[At + 26] = 0xFF;
                B[At + 27] = 0xFF;
                Cardinal CRC = 0;
                CRC32OfBuffer(CRC, B.data() + At + 8, 28);
                std::memcpy(B.data() + At + 4, &CRC, 4);
                return B;
            } },
        { "missing", [] { return Testing::Bytes(); } },
    };
    TOwnedPtr<TMemoryStream> English(NewEnglishLanguageStream(TestAppID, TestAppVer));
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const fs::path File = Temp / "German.lng";
        fs::remove(File);
        if (const Testing::Bytes B = C.Make(); !B.empty())
            Testing::WriteFileBytes(File, B);
        // Each case registers English from its stream and German by a hand-made header that points
        // at the case's file.
        auto Wizard = NewWizard();
        TOwnedPtr<TMenuItem> Menu(New<TMenuItem>(nullptr));
        Wizard->AddLanguageStream(English.get());
        auto* German = New<TXLgHeader>();
        German->SetName(u"German");
        German->SetLgID(7);
        German->FileName = String(File.u16string());
        Wizard->Languages()->Add(German);
        Wizard->RefreshLanguageList();
        Wizard->AddLanguageControl(Menu.get());
        ASSERT_EQ(U8(Wizard->ShownLanguages()->Items(1)->Name()), "German");
        // The built-in language read whole.
        EXPECT_TRUE(Wizard->LoadLanguage(1));
        EXPECT_EQ(GetCurrentLgID(), 9u);
        EXPECT_EQ(Lg()->GetWord(2164265694u), u"Error");
        EXPECT_TRUE(Menu->Items(0)->Checked());
        EXPECT_FALSE(Menu->Items(1)->Checked());
    }
    // The good file itself loads.
    Testing::WriteFileBytes(Temp / "German.lng", Good);
    auto Wizard = NewWizard();
    auto* German = New<TXLgHeader>();
    German->SetLgID(7);
    // A header with no name still loads a good file.
    German->FileName = Temp.File("German.lng");
    Wizard->Languages()->Add(German);
    Wizard->RefreshLanguageList();
    EXPECT_TRUE(Wizard->LoadLanguage(0));
    EXPECT_EQ(Lg()->GetWord(GreetingWord), u"Hello German");
}

TEST_F(AppWizardTest, WithoutABuiltInLanguageAFailedLoadLeavesTheLanguageEmpty)
{
    auto Wizard = NewWizard();
    TOwnedPtr<TMenuItem> Menu(New<TMenuItem>(nullptr));
    TOwnedPtr<TComboBox> Combo(New<TComboBox>(nullptr));
    auto* Missing = New<TXLgHeader>();
    Missing->SetName(u"Nowhere");
    Missing->SetLgID(7);
    Missing->FileName = Temp.File("none.lng");
    Wizard->Languages()->Add(Missing);
    Wizard->RefreshLanguageList();
    Wizard->AddLanguageControl(Menu.get());
    Wizard->AddLanguageControl(Combo.get());
    // Words of another language are loaded first, so the test can see that the failed load clears
    // them.
    Lg()->LoadWordsFromStream(LanguageStream(u"x", 5).get(), true);
    EXPECT_FALSE(Wizard->LoadLanguage(0));
    EXPECT_EQ(Lg()->Words()->Count(), 0);
    EXPECT_EQ(Lg()->GetWord(GreetingWord), u"");
    EXPECT_FALSE(Menu->Items(0)->Checked());
    // With no built-in language the load fails: no words remain, no menu item is checked, and the
    // combo box shows index 0.
    EXPECT_EQ(Combo->ItemIndex(), 0);
}

TEST_F(AppWizardTest, TheMenuAndComboAreFilledAndAClickLoadsAndRecaptionsOnce)
{
    TOwnedPtr<TMemoryStream> English(NewEnglishLanguageStream(TestAppID, TestAppVer));
    auto German = LanguageStream(u"German", 7);
    auto French = LanguageStream(u"French", 12);
    auto Wizard = NewWizard();
    Sink->Bind(Wizard->OnLanguageChanged, u"LanguageChanged");
    TOwnedPtr<TMenuItem> Menu(New<TMenuItem>(nullptr));
    TOwnedPtr<TComboBox> Combo(New<TComboBox>(nullptr));
    Wizard->AddLanguageControl(Menu.get());
    Wizard->AddLanguageControl(Combo.get());
    for (TStream* S : { static_cast<TStream*>(English.get()), static_cast<TStream*>(German.get()),
             static_cast<TStream*>(French.get()) })
        Wizard->AddLanguageStream(S);
    ASSERT_TRUE(Wizard->LoadSavedLanguage());

    // The menu lists the shown languages as radio items, English first and then by name; the combo
    // box gets the same names.
    ASSERT_EQ(Menu->Count(), 3);
    std::vector<std::string> Captions;
    for (Integer I = 0; I < Menu->Count(); ++I) {
        Captions.push_back(U8(Menu->Items(I)->Caption()));
        EXPECT_TRUE(Menu->Items(I)->RadioItem());
    }
    EXPECT_EQ(Captions, (std::vector<std::string> { "English", "French", "German" }));
    EXPECT_EQ(Combo->Items()->CommaText(), u"English,French,German");
    EXPECT_TRUE(Menu->Items(0)->Checked());
    EXPECT_EQ(Combo->ItemIndex(), 0);

    TRecaptions Recaptions;
    RegisterLanguageListener(Recaptions.Proc());
    Recaptions.Count = 0;
    Sink->Log.clear();
    // Item 2 is German (7). One click loads it, re-captions once, raises OnLanguageChanged once,
    // and moves the check in the menu and the combo box.
    Menu->Items(2)->Click();
    EXPECT_EQ(GetCurrentLgID(), 7u);
    EXPECT_EQ(Recaptions.Count, 1);
    EXPECT_EQ(Sink->Log, std::vector<std::string> { "language 7" });
    EXPECT_TRUE(Menu->Items(2)->Checked());
    EXPECT_FALSE(Menu->Items(0)->Checked());
    EXPECT_EQ(Combo->ItemIndex(), 2);

    // The combo box: its change loads what it shows.
    Combo->SetItemIndex(1);
    // Index 1 is French (12); OnChange loads it and re-captions a second time.
    Combo->OnChange(Combo.get());
    EXPECT_EQ(GetCurrentLgID(), 12u);
    EXPECT_EQ(Recaptions.Count, 2);
    EXPECT_TRUE(Menu->Items(1)->Checked());

    // Once the wizard is gone its controls call nothing.
    Wizard.reset();
    // Freeing the wizard clears the combo box's OnChange, and a menu click no longer loads
    // anything.
    EXPECT_FALSE(Combo->OnChange);
    Menu->Items(0)->Click();
    EXPECT_EQ(GetCurrentLgID(), 12u);
    UnregisterLanguageListener(Recaptions.Proc());
}

namespace {

// A combo box that would list languages by their ids.
class TIdComboBox : public TComboBox, public IXLanguageList {
    X_CLASS(TIdComboBox, TComboBox)
    X_INTERFACES(TIdComboBox, IXLanguageList)
    X_NOT_COUNTED
public:
    void AddLanguage(Cardinal LangID) override { Items()->Add(u"id " + IntToStr(Integer(LangID))); }
};

X_REGISTER_CLASS(TIdComboBox)

}

TEST_F(AppWizardTest, FillLanguageListNamesTheShownLanguagesAndSelectsTheCurrentOne)
{
    TOwnedPtr<TMemoryStream> English(NewEnglishLanguageStream(TestAppID, TestAppVer));
    auto German = LanguageStream(u"German", 7);
    auto French = LanguageStream(u"French", 12);
    auto Wizard = NewWizard();
    for (TStream* S : { static_cast<TStream*>(English.get()), static_cast<TStream*>(German.get()),
             static_cast<TStream*>(French.get()) })
        Wizard->AddLanguageStream(S);
    ASSERT_TRUE(Wizard->LoadSavedLanguage());
    TOwnedPtr<TIdComboBox> Combo(New<TIdComboBox>(nullptr));
    TOwnedPtr<TMenuItem> Menu(New<TMenuItem>(nullptr));
    TOwnedPtr<TButton> Other(New<TButton>(nullptr));

    // The framework's filling lists by id; this one always by name.
    Wizard->FillLanguageControl(Combo.get());
    // Ids follow the shown order: English 9, French 12, German 7.
    EXPECT_EQ(Combo->Items()->CommaText(), u"\"id 9\",\"id 12\",\"id 7\"");
    const struct {
        Integer Load; // the shown language loaded first
        Integer Selected;
    } Cases[] = { { 2, 2 }, { 1, 1 }, { 0, 0 } };
    for (const auto& C : Cases) {
        ASSERT_TRUE(Wizard->LoadLanguage(C.Load));
        Wizard->FillLanguageList(Combo.get());
        Wizard->FillLanguageList(Menu.get());
        // A button is neither kind of language list and is left unchanged.
        Wizard->FillLanguageList(Other.get()); // left alone
        EXPECT_EQ(Combo->Items()->CommaText(), u"English,French,German") << C.Load;
        EXPECT_EQ(Combo->ItemIndex(), C.Selected) << C.Load;
        ASSERT_EQ(Menu->Count(), 3);
        for (Integer I = 0; I < 3; ++I) {
            EXPECT_TRUE(Menu->Items(I)->RadioItem());
            EXPECT_EQ(Menu->Items(I)->Checked(), I == C.Selected) << C.Load << " " << I;
        }
    }
    // The combo's change and a menu click load what they show.
    Combo->SetItemIndex(2);
    // Index 2 is German (7), and menu item 1 is French (12).
    Combo->OnChange(Combo.get());
    EXPECT_EQ(GetCurrentLgID(), 7u);
    Menu->Items(1)->Click();
    EXPECT_EQ(GetCurrentLgID(), 12u);

    // While language notifications are suspended nothing is filled.
    Combo->Items()->Clear();
    SuspendLanguageListeners();
    // While listeners are suspended, the fill does nothing, so the cleared box stays empty.
    Wizard->FillLanguageList(Combo.get());
    ResumeLanguageListeners(false);
    EXPECT_EQ(Combo->Items()->Count(), 0);
}

TEST_F(AppWizardTest, TheBuiltInEnglishIsALanguageFileOfTheProgram)
{
    // The built-in English is written as a TXLgFiler file for the identity passed in, 7000 and
    // 500.
    TOwnedPtr<TMemoryStream> English(NewEnglishLanguageStream(7000, 500));
    ASSERT_TRUE(English);
    TOwnedPtr<TXLgProject> Project(New<TXLgProject>());
    Project->SetAppID(7000);
    Project->SetAppVer(500);
    ASSERT_TRUE(FilerLoadFromStream(English.get(), TXLgFiler::StaticClass(), Project.get(), false, nullptr));
    EXPECT_EQ(Project->Name(), u"English");
    EXPECT_EQ(Project->LgID(), 9u);
    TOwnedPtr<TXLg> Language(New<TXLg>());
    ASSERT_TRUE(Language->LoadWordsFromStream(Project->Words(), true));
    EXPECT_EQ(Language->GetLgID(), 9u);
    // Every entry of EnglishWords appears in the loaded words with its text.
    for (const TXEnglishWord& W : EnglishWords())
        EXPECT_EQ(U8(Language->GetWord(W.Id)), W.Text);
    // Another program's identity does not read it.
    Project->SetAppID(6001);
    // Reading with AppID 6001 either fails or leaves an error code.
    EXPECT_FALSE(FilerLoadFromStream(English.get(), TXLgFiler::StaticClass(), Project.get(), false, nullptr) &&
        GetXErrorCode() == 0);
}
