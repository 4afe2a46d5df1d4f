// Settings files: the XML form written indented (compressed or plain), the
// text form of other components, safe replacement of the file, and the
// update counter that makes one save of many edits.
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XIni.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using namespace Testing;

class TIniFont : public TPersistent {
    X_CLASS(TIniFont, TPersistent)
public:
    Integer Size() const { return FSize; }
    void SetSize(Integer V) { FSize = V; }

private:
    Integer FSize = 0;
};

class TFileIni : public TXRIni {
    X_CLASS(TFileIni, TXRIni)
public:
    using inherited::Create;
    // FFont is made before the base Create runs, so it is already set for anything that runs
    // during construction; SetDefaults and the published Font property use it without a null
    // check.
    void Create(TComponent* AOwner) override
    {
        FFont = MakeOwned<TIniFont>();
        inherited::Create(AOwner);
    }
    // Width 640 and font size 9 are the defaults the failed-load test expects to survive. The lgID
    // of 9 checked there is never set in this class, so it comes from the base defaults.
    void SetDefaults() override
    {
        inherited::SetDefaults();
        FWidth = 640;
        FFont->SetSize(9);
    }
    // Counts every call. The missing-file test shows this runs once even when the load fails. With
    // RaiseInSteps set, it throws so the tests can see that the exception never reaches the caller
    // of LoadFromFile or LoadFromRegistry.
    void AfterLoad() override
    {
        ++Loads;
        if (RaiseInSteps)
            throw Exception(u"after load");
    }
    // Saves counts the saves actually attempted, so the update-counter test can prove several
    // edits led to one save. Throwing here must make the save answer false and leave the stored
    // settings untouched.
    void BeforeSave() override
    {
        ++Saves;
        if (RaiseInSteps)
            throw Exception(u"before save");
    }

    Integer Width() const { return FWidth; }
    void SetWidth(Integer V) { FWidth = V; }
    TIniFont* Font() const { return FFont.get(); }

    // Public counters and switch, read and set directly by the tests.
    Integer Loads = 0, Saves = 0;
    bool RaiseInSteps = false;

private:
    Integer FWidth = 0;
    TOwnedPtr<TIniFont> FFont;
};

} // namespace

// Size is published so the filers can write and read it by name, as the child element in XML or as
// Font.Size in the text form.
X_PUBLISHED(TIniFont)
{
    X_PROP(Size, Size, SetSize);
}
X_PUBLISHED(TFileIni)
{
    X_PROP(Width, Width, SetWidth);
    // Read-only, so loading fills the existing TIniFont instead of replacing the pointer.
    X_PROP_READONLY(Font, Font);
}
X_REGISTER_CLASS(TIniFont)
X_REGISTER_CLASS(TFileIni)

namespace {

// Each test gets its own temporary folder; File is the full path of lumeno.ini inside it.
class SettingsFiles : public testing::Test {
protected:
    TTempFolder Folder { "settings-files" };
    const String File = Folder.File("lumeno.ini");

    // The owner is null, so the TOwnedPtr is the only owner. SetDefaults is called here
    // explicitly, so every instance starts at Width 640 and font size 9. The default name is the
    // one the plain XML writes as the object's name attribute.
    static TOwnedPtr<TFileIni> NewIni(const String& Name = u"Settings")
    {
        TOwnedPtr<TFileIni> Ini(New<TFileIni>(static_cast<TComponent*>(nullptr)));
        Ini->SetName(Name);
        Ini->SetDefaults();
        return Ini;
    }
    static Bytes BytesOf(const std::string& Text) { return Bytes(Text.begin(), Text.end()); }
    // Sorted, so comparisons do not depend on directory order. Used to prove no temporary file is
    // left behind.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> Out;
        for (const auto& Entry : fs::directory_iterator(Folder.Path()))
            Out.push_back(Entry.path().filename().string());
        std::sort(Out.begin(), Out.end());
        return Out;
    }
};

} // namespace

TEST_F(SettingsFiles, CompressedAndPlainFilesLoadAlike)
{
    // The same round trip runs once compressed and once as plain XML; the loader must recognise
    // either form on its own.
    for (bool Compressed : { true, false }) {
        SCOPED_TRACE(Compressed ? "compressed" : "plain");
        auto Saved = NewIni();
        Saved->SetWidth(1280);
        Saved->SetlgID(1031);
        // Angle brackets, an ampersand, quotes and a non-ASCII letter check XML escaping and UTF-8
        // on the way out and back.
        Saved->SetDocType(u"Kalender <&> \"Ü\"");
        Saved->Font()->SetSize(14);
        ASSERT_TRUE(Saved->SaveToFile(File, Compressed));
        EXPECT_EQ(Saved->Saves, 1);
        const Bytes Data = ReadFileBytes(Folder / "lumeno.ini");
        ASSERT_GT(Data.size(), 2u);
        if (Compressed) {
            // A zlib stream.
            EXPECT_EQ(Data[0], 0x78);
        } else {
            const std::string Xml(Data.begin(), Data.end());
            // rfind with position 0 only matches at the start, so this checks that the file begins
            // with the XML declaration.
            EXPECT_EQ(Xml.rfind("<?xml", 0), 0u) << Xml;
            // The Settings object starts on its own line after a two-space indent, which is the
            // indented form.
            EXPECT_NE(Xml.find("\n  <o name=\"Settings\">"), std::string::npos) << Xml;
            EXPECT_NE(Xml.find("<o name=\"Font\">"), std::string::npos) << Xml;
            // Validation only runs where xmllint is installed; --nonet keeps it from fetching
            // anything.
            if (HaveTool("xmllint"))
                EXPECT_EQ(RunTool({ "xmllint", "--noout", "--nonet", (Folder / "lumeno.ini").string() }).ExitCode, 0);
        }
        // A different name shows that loading takes the values but keeps the component's own name,
        // as checked last.
        auto Loaded = NewIni(u"Other");
        EXPECT_TRUE(Loaded->LoadFromFile(File));
        EXPECT_EQ(Loaded->Loads, 1);
        EXPECT_EQ(Loaded->Width(), 1280);
        EXPECT_EQ(Loaded->lgID(), 1031u);
        EXPECT_EQ(Loaded->DocType(), u"Kalender <&> \"Ü\"");
        EXPECT_EQ(Loaded->Font()->Size(), 14);
        EXPECT_EQ(Loaded->Name(), u"Other");
    }
}

// The class library's text form, written by another component under
// another name (or by one without a name), reads into this one.
TEST_F(SettingsFiles, TheTextFormOfAnotherClassAndName)
{
    // Three first lines of the text form: a name with a class, a class alone, and a named one
    // behind a UTF-8 byte order mark. Line ends are CRLF or LF.
    const std::string Bodies[] = {
        "object OldSettings: TOldIni\r\n",
        "object TOldIni\n",
        "\xEF\xBB\xBFobject OldSettings: TOldIni\r\n",
    };
    for (const std::string& First : Bodies) {
        SCOPED_TRACE(First);
        WriteFileBytes(Folder / "lumeno.ini",
            BytesOf(First + "  Width = 1024\r\n  lgID = 7\r\n  DocType = 'old'\r\n  Font.Size = 11\r\nend\r\n"));
        // Both a named and an unnamed component must read the same values and keep their own name.
        for (const String& Name : { String(u"Settings"), String() }) {
            auto Ini = NewIni(Name);
            EXPECT_TRUE(Ini->LoadFromFile(File));
            EXPECT_EQ(Ini->Width(), 1024);
            EXPECT_EQ(Ini->lgID(), 7u);
            EXPECT_EQ(Ini->DocType(), u"old");
            EXPECT_EQ(Ini->Font()->Size(), 11);
            EXPECT_EQ(Ini->Name(), Name);
        }
    }
}

TEST_F(SettingsFiles, MissingDamagedOrUnusableFilesLeaveTheDefaults)
{
    // A named pipe exists but is no regular file, so opening or reading it must fail rather than
    // block.
    ASSERT_EQ(::mkfifo((Folder / "pipe.ini").c_str(), 0600), 0);
    // The first two bytes look like a zlib header, so the compressed reader is tried on a body it
    // cannot inflate.
    WriteFileBytes(Folder / "damaged.ini", BytesOf("\x78\x9C garbage that is no zlib stream"));
    // A relative name would be a file of whatever folder the program runs in.
    const String Names[] = { Folder.File("missing.ini"), Folder.File("damaged.ini"), Folder.File("pipe.ini"),
        Folder.File(""), u"lumeno.ini", u"" };
    for (const String& Name : Names) {
        SCOPED_TRACE(StringToUTF8(Name));
        auto Ini = NewIni();
        // Every name fails, yet AfterLoad still runs once and the defaults from NewIni stay.
        EXPECT_FALSE(Ini->LoadFromFile(Name));
        EXPECT_EQ(Ini->Loads, 1);
        EXPECT_EQ(Ini->Width(), 640);
        EXPECT_EQ(Ini->lgID(), 9u);
    }
    auto Ini = NewIni();
    // A relative name is refused when saving too, and nothing appears in the current folder.
    EXPECT_FALSE(Ini->SaveToFile(u"lumeno.ini", false));
    EXPECT_FALSE(fs::exists(fs::current_path() / "lumeno.ini"));
}

// The file is replaced whole: an older temporary file of that name stays
// as it is, a read-only file is replaced (keeping its permissions), and
// nothing else is left behind.
TEST_F(SettingsFiles, SavesReplaceTheFileWhole)
{
    // An existing lumeno.tmp must neither be used nor overwritten by the save.
    WriteFileBytes(Folder / "lumeno.tmp", BytesOf("older temporary file"));
    WriteFileBytes(Folder / "lumeno.ini", BytesOf("previous settings"));
    // The old file has no write permission; the save must still replace it and give the new file
    // the same mode.
    fs::permissions(Folder / "lumeno.ini", fs::perms::owner_read | fs::perms::group_read);
    auto Ini = NewIni();
    Ini->SetWidth(800);
    ASSERT_TRUE(Ini->SaveToFile(File, true));
    EXPECT_EQ(ReadFileBytes(Folder / "lumeno.tmp"), BytesOf("older temporary file"));
    // Only the new file and the untouched older temporary file remain.
    EXPECT_EQ(Names(), (std::vector<std::string> { "lumeno.ini", "lumeno.tmp" }));
    EXPECT_EQ(fs::status(Folder / "lumeno.ini").permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::group_read);
    auto Loaded = NewIni();
    EXPECT_TRUE(Loaded->LoadFromFile(File));
    EXPECT_EQ(Loaded->Width(), 800);

    // A missing folder is made.
    EXPECT_TRUE(Ini->SaveToFile(Folder.File("new/deeper/lumeno.ini"), false));
    EXPECT_TRUE(Loaded->LoadFromFile(Folder.File("new/deeper/lumeno.ini")));
}

// A save that runs out of room (here the file size limit, in a process of
// its own) answers False and keeps the old file.
TEST_F(SettingsFiles, ASaveCutShortKeepsTheOldFile)
{
    // When the variable is set, this run is the child process started below. It saves to the named
    // file under a size limit and returns before the parent's part.
    if (const char* Target = std::getenv("X_TEST_CUT_SAVE")) {
        // Without ignoring SIGXFSZ, exceeding the limit would kill the child instead of making the
        // write fail.
        std::signal(SIGXFSZ, SIG_IGN);
        // The 200-byte limit is far below the 4000-character DocType, so the write has to be cut
        // short.
        const rlimit Limit { 200, 200 };
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Limit), 0);
        auto Ini = NewIni();
        Ini->SetDocType(String(4000, u'x'));
        // Cleared first, so the code checked next comes from this save alone.
        ClearXError();
        EXPECT_FALSE(Ini->SaveToFile(UTF8ToString(Target), false));
        EXPECT_EQ(GetXErrorCode(), xecWriteFailed);
        return;
    }
    auto Old = NewIni();
    Old->SetWidth(1111);
    ASSERT_TRUE(Old->SaveToFile(File, true));
    const Bytes Before = ReadFileBytes(Folder / "lumeno.ini");
    // Runs this same test in a new process with the variable naming the real file. The child's
    // exit code reports its own expectations.
    const TToolResult Child = RunThisTestWith({ "X_TEST_CUT_SAVE=" + (Folder / "lumeno.ini").string() });
    EXPECT_EQ(Child.ExitCode, 0) << Child.Output;
    // The file is byte for byte what the earlier save wrote, and no temporary file is left.
    EXPECT_EQ(ReadFileBytes(Folder / "lumeno.ini"), Before);
    EXPECT_EQ(Names(), std::vector<std::string> { "lumeno.ini" });
}

// A step of a descendant that raises reaches no caller, on the file and on
// the registry paths alike: the save fails, the load keeps its own answer.
TEST_F(SettingsFiles, RaisingLoadAndSaveStepsStayInside)
{
    const String Key = u"Software\\Quorvale\\SettingsSteps\\";
    // Both stores first get a good save with Width 1024, which every later load must find again.
    auto Good = NewIni();
    Good->SetWidth(1024);
    ASSERT_TRUE(Good->SaveToFile(File, false));
    ASSERT_TRUE(Good->SaveToRegistry(Key));

    // Pairs a load and a save call, so one loop checks the file and the registry alike.
    struct TPath {
        const char* Name;
        std::function<bool(TFileIni*)> Load, Save;
    };
    const TPath Paths[] = {
        { "file", [&](TFileIni* I) { return I->LoadFromFile(File); },
            [&](TFileIni* I) { return I->SaveToFile(File, false); } },
        { "registry", [&](TFileIni* I) { return I->LoadFromRegistry(Key); },
            [&](TFileIni* I) { return I->SaveToRegistry(Key); } },
    };
    for (const TPath& P : Paths) {
        SCOPED_TRACE(P.Name);
        auto Ini = NewIni();
        Ini->RaiseInSteps = true;
        // Start values opposite to the expected answers, so the checks fail if a call throws
        // before assigning.
        bool Loaded = false, Saved = true;
        // AfterLoad throws, yet the load answers true and the values are already in place.
        EXPECT_NO_THROW(Loaded = P.Load(Ini.get()));
        EXPECT_TRUE(Loaded);
        EXPECT_EQ(Ini->Width(), 1024);
        EXPECT_EQ(Ini->Loads, 1);
        // The changed width must not reach the store, because BeforeSave throws and the save
        // answers false.
        Ini->SetWidth(1);
        EXPECT_NO_THROW(Saved = P.Save(Ini.get()));
        EXPECT_FALSE(Saved);
        EXPECT_EQ(Ini->Saves, 1);
        // A fresh component still reads 1024, so the failed save left the store as it was.
        auto Back = NewIni();
        EXPECT_TRUE(P.Load(Back.get()));
        EXPECT_EQ(Back->Width(), 1024);
    }
}

namespace {
// Saves the settings whenever they announce a change, as the application
// wizard does.
struct TSaver : TObject {
    // Not owned; points at the component the test keeps alive.
    TFileIni* Ini = nullptr;
    String File;
    // Saves compressed on every change notification.
    void Changed(IXNotification*) { Ini->SaveToFile(File, true); }
};
}

TEST_F(SettingsFiles, NestedUpdatesSaveOnce)
{
    auto Ini = NewIni();
    TSaver Saver;
    Saver.Ini = Ini.get();
    Saver.File = File;
    // Subscribed to the changed aspect, so Changed runs when the component reports a change.
    const auto Handler = TXNotificationHandler::Of<&TSaver::Changed>(&Saver);
    Ini->Subscribe(TXChangedAspect::StaticClass(), Handler);
    Ini->BeginUpdate();
    Ini->SetWidth(1000);
    // The nested pair brings the counter from 2 back to 1, which fires nothing; the test then sees
    // no file.
    Ini->BeginUpdate();
    Ini->SetlgID(1036);
    Ini->EndUpdate();
    EXPECT_FALSE(fs::exists(Folder / "lumeno.ini"));
    // Only this outer EndUpdate brings the counter to 0, giving one notification and one save for
    // both edits.
    Ini->EndUpdate();
    EXPECT_EQ(Ini->Saves, 1);
    auto Loaded = NewIni();
    ASSERT_TRUE(Loaded->LoadFromFile(File));
    EXPECT_EQ(Loaded->Width(), 1000);
    EXPECT_EQ(Loaded->lgID(), 1036u);

    // An EndUpdate too many changes nothing, and later updates still save.
    Ini->EndUpdate();
    EXPECT_EQ(Ini->UpdateCount(), 0);
    EXPECT_EQ(Ini->Saves, 1);
    // An empty Begin/End pair still notifies at 0, so a second save happens.
    Ini->BeginUpdate();
    Ini->EndUpdate();
    EXPECT_EQ(Ini->Saves, 2);
    // Saver is destroyed before Ini, so the handler has to be removed first to keep Ini from
    // calling a dead object.
    Ini->UnsubscribeMethod(Handler);
}
