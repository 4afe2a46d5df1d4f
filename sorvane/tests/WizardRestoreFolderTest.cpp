// The restore folder chosen on the found files' page that cannot take the
// files: a folder there on a read-only disk, one to make there (also on a
// disk that reports no free space), a name the disk does not allow, a disk
// without room. The wizard stays on the page and says the reason that
// stops the restore first; a folder that can take them leads on to the
// Restoring page.
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include "framework/forms/tests/FormsTestSupport.h"
#include "platform/rtl/testing/Testing.h"
#include "sorvane/XDR.Module.KXR.h"
#include "sorvane/carving/XDR.Classes.h"
#include "sorvane/wizard/XDR.Dlgs.KXR.h"
#include "sorvane/wizard/XDR.View.h"
#include <gtest/gtest.h>
#include <optional>

using namespace FormsTests;
namespace fs = std::filesystem;

// Named: the test sources share unity compiles.
namespace RestoreFolderTest {

// Keeps the actions the pages send instead of running them.
class TFolderCheckEngine : public TXKXREngine {
    X_CLASS(TFolderCheckEngine, TXKXREngine)
public:
    std::vector<std::string> Sent;
    void DoAction(TXDRAction* Action) override { Sent.push_back(StringToUTF8(Action->ClassName())); }
};

std::vector<std::string> Told;
String Chosen;

Integer RecordBox(const String& Text, const String&, const TXMessageIcon&, Integer, TClass)
{
    Told.push_back(StringToUTF8(Text));
    return 1;
}

bool ChooseFolder(const String&, const String&, String& Folder)
{
    Folder = Chosen;
    return !Folder.empty();
}

class WizardRestoreFolder : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        Told.clear();
        Settings.reset(New<TXKXRIni>(static_cast<TComponent*>(nullptr)));
        Settings->SetDefaults();
    }
    void TearDown() override
    {
        Engine.reset();
        Pump();
        TSkinnedFixture::TearDown();
    }
    // The wizard as the program assembles it, on the found files' page
    // with one file checked (the drive and action frames stand-ins).
    void ToTheFoundFiles()
    {
        TOwnedPtr<TFolderCheckEngine> E(New<TFolderCheckEngine>());
        E->DataGear->Settings = IPtr<IInterface>(static_cast<IXIni*>(Settings.get()));
        auto* Gear = static_cast<TXKXRViewGear*>(E->ViewGear.get());
        Gear->WithUserInterface = true;
        Gear->FrameClassOf = [](const String& Name) -> TClass {
            return Name == u"TXDRDiskFrm" || Name == u"TXDRActionFrm" ? TXCustomFrame::StaticClass() : GetClass(Name);
        };
        E->Broadcast(NewNotification(New<TXAssembleAspect>()).Get());
        Engine.reset(E.release());
        Next();
        View()->FrameOf(wpDisk)->GetObservable()->Broadcast(
            NewNotification(New<TXDiskAspect>(u"/dev/fakecard", 0, Int64(1) << 20)).Get());
        Next();
        TXDRFileItem* Item = Engine->DataGear->FoundFiles()->Add();
        Item->Name = u"000001.jpg";
        Item->Extension = u".jpg";
        Item->Selected = true;
        // Room asked for: a disk without any is refused for it.
        Item->Blocks()->Add(0, 4096);
        Engine->ViewGear->Broadcast(NewNotification(New<TXDRAddFileAspect>(Item)).Get());
        Engine->WorkerGear->Broadcast(
            NewNotification(New<TXOperationThreadTerminatedAspect>(u"DeepScan", TXErrorData::Create(0, 0, String())))
                .Get());
        Pump();
    }
    TXKXRViewGear* View() const { return static_cast<TXKXRViewGear*>(Engine->ViewGear.get()); }
    TXKXRPageID Page() const { return View()->PageGear()->Current()->PageID; }
    void Next()
    {
        View()->Window()->NextBtn()->Click();
        Pump();
    }

    Testing::TTempFolder Temp { "restore-folder" };
    TOwnedPtr<TXKXRIni> Settings;
    TOwnedPtr<TFolderCheckEngine> Engine;
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc, RecordBox };
    Testing::TScopedSwap<TXSelectFolderProc> FolderProc { SelectFolderProc, ChooseFolder };
};

}

using RestoreFolderTest::TFolderCheckEngine;
X_REGISTER_CLASS(TFolderCheckEngine)

namespace RestoreFolderTest {

TEST_F(WizardRestoreFolder, AFolderThatCannotTakeTheFilesSaysWhyAndKeepsThePage)
{
    const fs::path ReadOnly = Temp / "ro", Full = Temp / "full", FullReadOnly = Temp / "full-ro";
    std::optional<Testing::TSmallFileSystem> Disk, FullDisk, FullReadOnlyDisk;
    for (const fs::path& At : { ReadOnly, Full, FullReadOnly })
        fs::create_directories(At);
    Disk.emplace(ReadOnly, size_t(1) << 20);
    FullDisk.emplace(Full, size_t(1) << 20);
    FullReadOnlyDisk.emplace(FullReadOnly, size_t(1) << 20);
    // A full disk made read-only reports no free space, as /proc does.
    const bool Mounted = Disk->Mounted() && Disk->SetReadOnly(true) && FullDisk->Mounted() && FullDisk->Fill() &&
        FullReadOnlyDisk->Mounted() && FullReadOnlyDisk->Fill() && FullReadOnlyDisk->SetReadOnly(true);
    const std::string Choose = " Please choose another folder.";
    const std::string LongName(300, 'n');
    const struct {
        const char* What;
        fs::path Folder;
        bool NeedsMount;
        std::string Text; // empty: the restore starts
        fs::path Gone; // made for a refused folder: gone again
    } Cases[] = {
        { "an existing folder on a read-only disk", ReadOnly, true,
            "The recovered files cannot be written to the folder " + ReadOnly.string() +
                "/.\r\nThe disk is read-only." + Choose,
            ReadOnly / "x" },
        { "a folder to make on a read-only disk", ReadOnly / "x", true,
            "The folder " + (ReadOnly / "x").string() + "/ could not be created.\r\nThe disk is read-only." + Choose,
            ReadOnly / "x" },
        { "a folder to make on a read-only disk without free space", FullReadOnly / "x", true,
            "The folder " + (FullReadOnly / "x").string() + "/ could not be created.\r\nThe disk is read-only." +
                Choose,
            FullReadOnly / "x" },
        { "a folder made on a disk without free space", Full / "x" / "y", true,
            "There is not enough free space for the recovered files on " + (Full / "x" / "y").string() +
                "/.\r\nPlease choose a folder on another drive.",
            Full / "x" },
        { "a name the disk does not allow, in a folder made for it", Temp / "made" / LongName, false,
            "The folder " + (Temp / "made" / LongName).string() +
                "/ could not be created.\r\nThe disk does not allow this name." + Choose,
            Temp / "made" },
        { "a folder that takes them", Temp / "out", false, "", {} },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        if (C.NeedsMount && !Mounted) {
            std::printf("%s: skipped, no file system of our own here (needs root)\n", C.What);
            continue;
        }
        ToTheFoundFiles();
        ASSERT_EQ(Page(), wpImages);
        Told.clear();
        Chosen = UTF8ToString(C.Folder.string()) + u"/";
        Next();
        if (C.Text.empty()) {
            EXPECT_TRUE(Told.empty()) << Told.front();
            EXPECT_EQ(Page(), wpRestoring);
            EXPECT_TRUE(fs::is_directory(C.Folder));
        } else {
            EXPECT_EQ(Page(), wpImages);
            ASSERT_EQ(Told.size(), 1u);
            EXPECT_EQ(Told[0], C.Text);
            EXPECT_EQ(Engine->Sent, std::vector<std::string> { "TXDRActionDeepScan" }) << "a restore was started";
            // Nothing made for a refused folder stays behind.
            std::error_code Ec;
            EXPECT_FALSE(fs::exists(C.Gone, Ec));
        }
        Engine.reset();
        Pump();
    }
}

}
