// The recovery program's start: a second instance, a language switch and
// the first start that writes the settings' key.
#include "core/XCore.Filers.h"
#include "core/XSpark.App.h"
#include "core/XSpark.AppWizard.h"
#include "core/XSpark.Lg.English.h"
#include "core/XSpark.Lg.Filers.h"
#include "core/XSpark.Lg.h"
#include "forms/XSpark.VCL.Dlgs.Help.h"
#include "rtl/testing/Testing.h"
#include "sorvane/XDR.Module.KXR.h"
#include "sorvane/app/Sorvane.DuzO.h"
#include "sorvane/app/Sorvane.Lg.h"
#include "vcl/Forms.h"
#include "win/RegistryKeys.h"
#include "core/XCore.App.h"
#include "gdi/PngImage.h"
#include "win/tests/ModalScript.h"
#include "forms/XSpark.Toc.Filer.h"
#include "online/XNetTocD.h"
#include "online/tests/NetTestSupport.h"
#include <gtest/gtest.h>
#include <fstream>
#include <sys/stat.h>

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
// is License.
TMemoryStream* NewLanguage(const String& Name, Cardinal LgID, const String& License)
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
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    if (!FilerSaveToStream(Stream.get(), TXLgFiler::StaticClass(), Project.get(), false, nullptr))
        return nullptr;
    Stream->SetPosition(0);
    return Stream.release();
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

TEST_F(SorvaneProgram, ALanguageSwitchRecaptionsAndReloadsTheTexts)
{
    Start();
    EXPECT_EQ(DuzO->LicenseDlg()->Options()->Caption, u"License Agreement");
    EXPECT_GT(DuzO->HelpDlg()->Data()->Size(), 0);
    EXPECT_GT(DuzO->LicenseDlg()->Data()->Size(), 0);
    TOwnedPtr<TMemoryStream> Other(NewLanguage(u"Pseudo", 7, u"Lizenz"));
    ASSERT_TRUE(Other);
    TXAppWizard* Wizard = DuzO->AppWiz();
    Wizard->AddLanguageStream(Other.get());
    Integer Index = -1;
    for (Integer I = 0; I < Wizard->ShownLanguages()->Count(); ++I)
        if (Wizard->ShownLanguages()->Items(I)->LgID() == 7)
            Index = I;
    ASSERT_GE(Index, 0);
    DuzO->LicenseDlg()->Data()->Clear();
    ASSERT_TRUE(Wizard->LoadLanguage(Index));
    EXPECT_EQ(DuzO->LicenseDlg()->Options()->Caption, u"Lizenz");
    EXPECT_GT(DuzO->LicenseDlg()->Data()->Size(), 0);
}

TEST_F(SorvaneProgram, ASecondInstanceEndsAtOnceWithoutAWindowOrSettings)
{
    // This process holds the program's instance.
    ASSERT_TRUE(AcquireSingleInstance(SorvaneTitle));
    Testing::TScopedEnv Config("XDG_CONFIG_HOME", Registry.Path().string());
    const Testing::TToolResult Second = Testing::RunTool({ "timeout", "60", X_SORVANE_PROGRAM });
    EXPECT_EQ(Second.ExitCode, 0);
    // No data module was made: nothing was stored.
    EXPECT_TRUE(std::filesystem::is_empty(Registry.Path()));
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
    Application->SetTitle(SorvaneTitle);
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
