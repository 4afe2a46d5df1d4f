// The recovery wizard's flow on the headless presenter and a manual clock:
// both page graphs, Cancel on every page, the ends of the operations by
// code, and whole runs over a fake card and a card image whose restored
// files must equal the originals.
#include "sorvane/tests/WorkSupport.h"
#include "framework/core/XCore.Engine.h"
#include "framework/core/XCore.Strings.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "platform/rtl/testing/LayoutCheck.h"
#include "sorvane/wizard/XDR.Skin.h"
#include "sorvane/carving/XDR.Classes.h"
#include "sorvane/wizard/XDR.Dlgs.Action.h"
#include "sorvane/wizard/XDR.Dlgs.Disk.h"
#include "framework/forms/XShellCtrls.h"
#include "sorvane/wizard/XDR.Dlgs.FileTypes.h"
#include "sorvane/wizard/XDR.Dlgs.Finish.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "sorvane/wizard/XDR.Dlgs.Images.h"
#include "sorvane/wizard/XDR.Dlgs.Restoring.h"
#include "sorvane/wizard/XDR.Dlgs.KXR.h"
#include "sorvane/XDR.Module.KXR.h"
#include "sorvane/wizard/XDR.View.h"
#include "sorvane/carving/XDR.Work.P.h"
#include "sorvane/work/XDR.Work.R.Files.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "platform/vcl/tests/PumpUntil.h"
#include "platform/win/tests/FakeSysfsSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "platform/rtl/testing/Testing.h"
#include "sorvane/tests/CutSources.h"
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <fstream>
#include <optional>
#include <set>

using namespace FormsTests;
using Testing::Bytes;
using Testing::ReadFileBytes;
namespace fs = std::filesystem;

namespace {

// The screen, its fonts and the scaled forms at Dpi for a scope; the fonts
// follow the screen back to 96 dpi after it ends (else the next test drew
// with the fonts of 144 dpi).
class TScreenAtDpi {
public:
    explicit TScreenAtDpi(Integer Dpi)
    {
        FScoped.emplace(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
    }
    ~TScreenAtDpi()
    {
        FScoped.reset();
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
    }
    TScreenAtDpi(const TScreenAtDpi&) = delete;
    TScreenAtDpi& operator=(const TScreenAtDpi&) = delete;

private:
    std::optional<TScopedDpi> FScoped;
};

// Keeps the actions the pages send instead of running them.
class TWizardFlowEngine : public TXKXREngine {
    X_CLASS(TWizardFlowEngine, TXKXREngine)
public:
    std::vector<std::string> Sent;
    void DoAction(TXDRAction* Action) override { Sent.push_back(StringToUTF8(Action->ClassName())); }
};

struct TAsked {
    std::string Text;
    Integer Icon = 0;
    std::string Buttons;
};

std::vector<TAsked> Asked;
std::deque<Integer> Answers; // next answers of the message boxes (empty: 1)
bool CheckAnswer = false;
String FolderAnswer;

Integer NextAnswer()
{
    if (Answers.empty())
        return 1;
    const Integer A = Answers.front();
    Answers.pop_front();
    return A;
}

// Runs while a question shows, before it is answered (as the program's
// loop runs under a modal box): once, then it is cleared.
std::function<void()> WhileAsked;

void RunWhileAsked()
{
    if (auto Run = std::move(WhileAsked)) {
        WhileAsked = nullptr;
        Run();
    }
}

Integer RecordBox(const String& Text, const String&, const TXMessageIcon& Icon, Integer, TClass Buttons)
{
    Asked.push_back({ StringToUTF8(Text), Icon.Id, Buttons ? StringToUTF8(Buttons->ClassName()) : "" });
    RunWhileAsked();
    return NextAnswer();
}

Integer RecordCheckBox(const String& Text, const String&, const String&, const TXMessageIcon& Icon, Integer, Integer,
    TClass Buttons, bool& Checked)
{
    Asked.push_back({ StringToUTF8(Text), Icon.Id, Buttons ? StringToUTF8(Buttons->ClassName()) : "" });
    RunWhileAsked();
    Checked = CheckAnswer;
    return NextAnswer();
}

bool ChooseFolder(const String&, const String&, String& Folder)
{
    Folder = FolderAnswer;
    return !Folder.empty();
}

struct TCancels : TObject {
    int Count = 0;
    void Seen(IXNotification*) { ++Count; }
};

class WizardFlow : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        TCommonChooser::ForceFallback() = true;
        Asked.clear();
        Answers.clear();
        CheckAnswer = false;
        WhileAsked = nullptr;
        FolderAnswer = UTF8ToString((Temp.Path() / "out").string()) + u"/";
        Settings.reset(New<TXKXRIni>(static_cast<TComponent*>(nullptr)));
        Settings->SetDefaults();
    }
    void TearDown() override
    {
        if (Engine)
            Engine->ViewGear->UnsubscribeComponent(&Cancels);
        Engine.reset();
        Pump();
        TCommonChooser::ForceFallback() = false;
        TCommonChooser::OnFallbackShow() = nullptr;
        // An engine assembled at 144 dpi left the scan's thumbnails at 108.
        ThumbnailSize = TXSize { DRThumbnailSize, DRThumbnailSize };
        TSkinnedFixture::TearDown();
    }

    // The engine as the program assembles it, with stand-ins for the
    // frames whose choices the tests make (drive and action).
    template<class TEngine = TXKXREngine>
    void Build(bool StandIns = true)
    {
        TOwnedPtr<TEngine> E(New<TEngine>());
        E->DataGear->Settings = IPtr<IInterface>(static_cast<IXIni*>(Settings.get()));
        auto* Gear = static_cast<TXKXRViewGear*>(E->ViewGear.get());
        Gear->WithUserInterface = true;
        if (StandIns)
            Gear->FrameClassOf = [](const String& Name) -> TClass {
                return Name == u"TXDRDiskFrm" || Name == u"TXDRActionFrm" ? TXCustomFrame::StaticClass()
                                                                          : GetClass(Name);
            };
        E->Broadcast(NewNotification(New<TXAssembleAspect>()).Get());
        Engine.reset(E.release());
        Engine->ViewGear->Subscribe(TXActionCancelAspect::StaticClass(),
            TXNotificationHandler::Of<&TCancels::Seen>(&Cancels));
        // The stand-in drive page has a drive chosen, as the card the user
        // put in would be.
        if (StandIns)
            ChooseDisk(u"/dev/fakecard", 1 << 20);
    }
    TXKXRViewGear* View() const { return static_cast<TXKXRViewGear*>(Engine->ViewGear.get()); }
    TXKXRFrm* Window() const { return View()->Window(); }
    TXDRDataGear* Data() const { return Engine->DataGear.get(); }
    TXKXRPageID Page() const { return View()->PageGear()->Current()->PageID; }
    std::vector<std::string> Sent() const { return static_cast<TWizardFlowEngine*>(Engine.get())->Sent; }

    void Press(TXButton* Button)
    {
        ASSERT_TRUE(Button->Visible());
        ASSERT_TRUE(Button->Enabled());
        Button->Click();
        Pump();
    }
    void Next() { Press(Window()->NextBtn()); }
    void Back() { Press(Window()->BackBtn()); }
    void Cancel() { Press(Window()->CancelBtn()); }
    void Advanced(bool On)
    {
        Window()->ModeComboBox()->SetItemIndex(On ? 1 : 0);
        Window()->ModeComboBoxChange(nullptr);
    }
    // What the stand-in frames would send.
    void ChooseAction(Byte Action)
    {
        // The real frame: its button, as the user picks it.
        if (auto* Frame = DynamicCast<TXDRActionFrm>(View()->FrameOf(wpAction))) {
            Frame->RecoverDiskBtn()->SetChecked(Action == 0);
            Frame->CreateDiskImageBtn()->SetChecked(Action == 1);
            Frame->RecoverDiskImageBtn()->SetChecked(Action == 2);
            Frame->SendSelectedAction();
            return;
        }
        View()->FrameOf(wpAction)->GetObservable()->Broadcast(
            NewNotification(New<TXDRSelectedActionAspect>(Action)).Get());
    }
    void ChooseDisk(const String& Node, Int64 Size, Byte Refused = 0)
    {
        View()->FrameOf(wpDisk)->GetObservable()->Broadcast(
            NewNotification(New<TXDiskAspect>(Node, Refused, Size)).Get());
    }
    // The end of an operation as the worker gear reports it.
    void End(const char16_t* Name, Integer Code, Integer SubCode = 0, const String& Text = String())
    {
        Engine->WorkerGear->Broadcast(
            NewNotification(New<TXOperationThreadTerminatedAspect>(Name, TXErrorData::Create(Code, SubCode, Text)))
                .Get());
        Pump();
    }
    void AddFoundFile()
    {
        TXDRFileItem* Item = Data()->FoundFiles()->Add();
        Item->Name = u"000001.jpg";
        Item->Extension = u".jpg";
        Engine->ViewGear->Broadcast(NewNotification(New<TXDRAddFileAspect>(Item)).Get());
    }
    // One step of a flow table's walk: N Next, P Back, A the advanced mode,
    // 0-2 the action chosen, S a search that found a file, R a restore and
    // I an image copy that ended.
    void Step(char Key)
    {
        switch (Key) {
        case 'N': Next(); break;
        case 'P': Back(); break;
        case 'A': Advanced(true); break;
        case '0':
        case '1':
        case '2': ChooseAction(Byte(Key - '0')); break;
        case 'S':
            AddFoundFile();
            End(u"DeepScan", 0);
            break;
        case 'R': End(u"Restore", 0); break;
        case 'I': End(u"ImageFile", 0); break;
        default: FAIL() << "no step '" << Key << "'";
        }
    }
    // The answers of the desktop's file chooser fallback.
    void ChooseFile(const std::string& Path)
    {
        TCommonChooser::OnFallbackShow() = [Path](TForm& Form, TEdit& Edit) {
            Edit.SetText(UTF8ToString(Path));
            Form.SetModalResult(Path.empty() ? mrCancel : mrOk);
        };
    }

    Testing::TTempFolder Temp { "wizard-flow" };
    TOwnedPtr<TXKXRIni> Settings;
    TOwnedPtr<TXKXREngine> Engine;
    TCancels Cancels;
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc, RecordBox };
    Testing::TScopedSwap<TXMessageBoxCheckProc> CheckBoxProc { MessageBoxCheckProc, RecordCheckBox };
    Testing::TScopedSwap<TXSelectFolderProc> FolderProc { SelectFolderProc, ChooseFolder };
};

}

X_REGISTER_CLASS(TWizardFlowEngine)

TEST_F(WizardFlow, BothGraphsLeadThroughTheirPagesAndBackButtonsReturnWhereTheyCameFrom)
{
    // Steps: N next, P previous, A Advanced mode, 0/1/2 the chosen action,
    // S a scan that found a file ends, R a restore ends, I a copy ends.
    struct TRow {
        const char* Name;
        const char* Steps;
        std::vector<TXKXRPageID> Pages; // after each step
    } Rows[] = {
        { "typical", "NPNNSNR", { wpDisk, wpWelcome, wpDisk, wpScanning, wpImages, wpRestoring, wpFinish } },
        { "advanced, action 0", "AN0NPNNPNNSNR",
            { wpWelcome, wpAction, wpAction, wpDisk, wpAction, wpDisk, wpFileTypes, wpDisk, wpFileTypes, wpScanning,
                wpImages, wpRestoring, wpFinish } },
        { "advanced, action 1", "AN1NPNNI",
            { wpWelcome, wpAction, wpAction, wpImageFileDisk, wpAction, wpImageFileDisk, wpImageFile,
                wpImageFileFinish } },
        { "advanced, action 2", "AN2NPNNSNR",
            { wpWelcome, wpAction, wpAction, wpFileTypes, wpAction, wpFileTypes, wpScanning, wpImages, wpRestoring,
                wpFinish } },
    };
    std::filesystem::create_directories(Temp.Path() / "in");
    const std::string Image = (Temp.Path() / "in" / "card.bin").string();
    std::ofstream(Image) << "card";
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        Build<TWizardFlowEngine>();
        ChooseFile(Image);
        ASSERT_EQ(Page(), wpWelcome);
        EXPECT_TRUE(Window()->ModeComboBox()->Visible());
        ChooseDisk(u"/dev/fakecard", 1 << 20);
        for (size_t I = 0; Row.Steps[I]; ++I) {
            SCOPED_TRACE(testing::Message() << "step " << I << " '" << Row.Steps[I] << "'");
            Step(Row.Steps[I]);
            ASSERT_EQ(Page(), Row.Pages[I]);
            // Only the Welcome page shows the mode choice.
            EXPECT_EQ(Window()->ModeComboBox()->Visible(), Page() == wpWelcome);
        }
        const std::string Last =
            Row.Steps[std::strlen(Row.Steps) - 1] == 'I' ? "TXDRActionImageFile" : "TXDRActionRestoreFiles";
        ASSERT_FALSE(Sent().empty());
        EXPECT_EQ(Sent().back(), Last);
        if (Last == "TXDRActionRestoreFiles") {
            EXPECT_EQ(Sent().front(), "TXDRActionDeepScan");
            EXPECT_EQ(Data()->RestoreFolder, FolderAnswer);
        }
        if (Row.Name[std::strlen(Row.Name) - 1] == '1' || Row.Name[std::strlen(Row.Name) - 1] == '2')
            EXPECT_EQ(StringToUTF8(Data()->ImageFileName), Image);
        EXPECT_TRUE(Asked.empty()) << Asked.front().Text;
        Engine.reset();
    }
}

TEST_F(WizardFlow, TheWindowIsNormalOnTheChoicePagesAndMaximisedWhileScanning)
{
    Build<TWizardFlowEngine>();
    // The Welcome page shows at the size it has when the user comes back.
    Window()->Show();
    Pump();
    EXPECT_EQ(Window()->ClientWidth(), 640);
    EXPECT_EQ(Window()->ClientHeight(), 480);
    const TRect Bar = Window()->NextBtn()->BoundsRect();
    Next();
    Cancel();
    ASSERT_EQ(Page(), wpWelcome);
    EXPECT_EQ(Window()->ClientWidth(), 640);
    EXPECT_EQ(Window()->ClientHeight(), 480);
    EXPECT_EQ(Window()->NextBtn()->BoundsRect(), Bar);
    Next();
    EXPECT_EQ(Window()->WindowState(), wsNormal);
    EXPECT_EQ(Window()->Width(), 640);
    EXPECT_EQ(Window()->Height(), 480);
    Next();
    ASSERT_EQ(Page(), wpScanning);
    EXPECT_EQ(Window()->WindowState(), wsMaximized);
    EXPECT_TRUE(Window()->TopPanel()->ShowProgress());
    EXPECT_FALSE(Window()->NextBtn()->Visible());
    EXPECT_FALSE(Window()->BackBtn()->Visible());
    EXPECT_EQ(Window()->CancelBtn()->Caption(), u"Stop");
}

// Back from the maximised pages (found files, restoring) the window stands
// where the user left it, not at the maximised corner.
TEST_F(WizardFlow, TheWindowComesBackFromTheMaximisedPagesWhereItStood)
{
    Build<TWizardFlowEngine>();
    Window()->Show();
    Next();
    Window()->SetBounds(120, 90, Window()->Width(), Window()->Height());
    Pump();
    const TRect Before = Window()->BoundsRect();
    Next();
    ASSERT_EQ(Window()->WindowState(), wsMaximized);
    AddFoundFile();
    End(u"DeepScan", 0);
    Next();
    ASSERT_EQ(Page(), wpRestoring);
    End(u"Restore", 0);
    ASSERT_EQ(Page(), wpFinish);
    EXPECT_EQ(Window()->WindowState(), wsNormal);
    EXPECT_EQ(Window()->BoundsRect(), Before);
}

TEST_F(WizardFlow, NothingFoundCallsTheHookAndReturnsToTheActionPageEvenInTypicalMode)
{
    Build<TWizardFlowEngine>();
    int Hooked = 0;
    Engine->NoFilesHook = [&] { ++Hooked; };
    Next();
    Next();
    End(u"DeepScan", 0);
    EXPECT_EQ(Hooked, 1);
    EXPECT_EQ(Page(), wpAction);
}

TEST_F(WizardFlow, CancelOnEveryPage)
{
    // Where each page's Cancel leads; a granted cancel goes on to the
    // engine. The stop questions answered with Continue (7) stay and send
    // nothing; Stop (6) sends the cancel and the page waits for the end.
    struct TRow {
        const char* Name;
        const char* Steps; // to reach the page
        TXKXRPageID Page;
        std::vector<Integer> Answers;
        TXKXRPageID After;
        int CancelsSent;
        const char* Buttons; // the question's buttons, "" for none
    } Rows[] = {
        { "action", "AN", wpAction, {}, wpWelcome, 1, "" },
        { "disk", "N", wpDisk, {}, wpWelcome, 1, "" },
        { "image file disk", "AN1N", wpImageFileDisk, {}, wpWelcome, 1, "" },
        { "file types", "AN0NN", wpFileTypes, {}, wpWelcome, 1, "" },
        { "image file finish", "AN1NNI", wpImageFileFinish, {}, wpWelcome, 1, "" },
        { "finish", "NNSNR", wpFinish, {}, wpWelcome, 1, "" },
        { "copy, continue", "AN1NN", wpImageFile, { 7 }, wpImageFile, 0, "TXCmdStopContinue" },
        { "copy, stop", "AN1NN", wpImageFile, { 6 }, wpImageFile, 1, "TXCmdStopContinue" },
        { "scan, continue", "NN", wpScanning, { 7 }, wpScanning, 0, "TXCmdStopContinue" },
        { "scan, stop", "NN", wpScanning, { 6 }, wpScanning, 1, "TXCmdStopContinue" },
        { "restore, continue", "NNSN", wpRestoring, { 7 }, wpRestoring, 0, "TXCmdStopContinue" },
        { "restore, stop", "NNSN", wpRestoring, { 6 }, wpRestoring, 1, "TXCmdStopContinue" },
        { "images, back", "NNS", wpImages, { 1 }, wpImages, 0, "TXCmdBackExit" },
        { "images, exit unchecked", "NNS", wpImages, { 2 }, wpImages, 0, "TXCmdBackExit" },
    };
    const std::string Image = (Temp.Path() / "card.bin").string();
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        Build<TWizardFlowEngine>();
        ChooseFile(Image);
        for (size_t I = 0; Row.Steps[I]; ++I)
            Step(Row.Steps[I]);
        ASSERT_EQ(Page(), Row.Page);
        Asked.clear();
        Answers.assign(Row.Answers.begin(), Row.Answers.end());
        Cancels.Count = 0;
        Cancel();
        EXPECT_EQ(Page(), Row.After);
        EXPECT_EQ(Cancels.Count > 0, Row.CancelsSent > 0);
        ASSERT_EQ(Asked.size(), std::string(Row.Buttons).empty() ? 0u : 1u);
        if (!Asked.empty())
            EXPECT_EQ(Asked[0].Buttons, Row.Buttons);
        Engine->ViewGear->UnsubscribeComponent(&Cancels);
        Engine.reset();
    }
}

TEST_F(WizardFlow, CancelOnTheWelcomePageClosesTheWindowAndExitFromTheFoundFilesEndsTheProgram)
{
    Build<TWizardFlowEngine>();
    Window()->Show();
    Pump();
    Cancel();
    EXPECT_FALSE(Window()->Visible());
    EXPECT_GE(Cancels.Count, 1);
    Engine->ViewGear->UnsubscribeComponent(&Cancels);
    Engine.reset();

    Build<TWizardFlowEngine>();
    int Exits = 0;
    Engine->ExitHook = [&] { ++Exits; };
    Next();
    Next();
    AddFoundFile();
    End(u"DeepScan", 0);
    ASSERT_EQ(Page(), wpImages);
    Answers = { 2 };
    CheckAnswer = true;
    // Not pumped: the quit message is taken here, before the application
    // would see it.
    Window()->CancelBtn()->Click();
    EXPECT_EQ(Exits, 1);
    MSG Quit;
    EXPECT_TRUE(PeekMessage(&Quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(WizardFlow, TheEndOfAnOperationMovesTheWizardAndTellsWhyByItsCode)
{
    struct TRow {
        const char16_t* Operation;
        Integer Code;
        TXKXRPageID After;
        const char* Message; // part of the message shown, "" for none
    } Rows[] = {
        { u"DeepScan", 0, wpImages, "" },
        { u"DeepScan", 1, wpImages, "" },
        // The card could be read only up to a point: what was found shows.
        { u"DeepScan", xecSourceEnded, wpImages, "" },
        { u"DeepScan", 10, wpDisk, "/dev/null cannot be read by this user" },
        { u"DeepScan", 11, wpDisk, "" },
        { u"DeepScan", 45, wpDisk, "could not be written" },
        { u"Restore", 0, wpFinish, "" },
        { u"Restore", 1, wpFinish, "" },
        { u"Restore", xecSourceEnded, wpFinish, "" },
        { u"Restore", 10, wpImages, "the group root" },
        { u"Restore", 11, wpImages, "" },
        { u"Restore", 45, wpImages, "could not be written" },
    };
    const std::string Disconnected = StringToUTF8(OperationFailureText(11, 0, u"/dev/null"));
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(testing::Message() << StringToUTF8(Row.Operation) << " " << Row.Code);
        Build<TWizardFlowEngine>();
        ChooseDisk(u"/dev/null", 1 << 20);
        Next();
        Next();
        AddFoundFile();
        if (std::u16string_view(Row.Operation) == u"Restore") {
            End(u"DeepScan", 0);
            Next();
            ASSERT_EQ(Page(), wpRestoring);
        }
        Asked.clear();
        const bool CardEnded = Row.Code == xecSourceEnded;
        End(Row.Operation, Row.Code, 0, CardEnded ? u"3145728" : String());
        EXPECT_EQ(Page(), Row.After);
        if (Row.Code <= 1 || CardEnded) {
            EXPECT_TRUE(Asked.empty());
        } else {
            ASSERT_EQ(Asked.size(), 1u);
            EXPECT_EQ(Asked[0].Icon, IDI_HAND);
            const std::string Expected = *Row.Message ? Row.Message : Disconnected;
            EXPECT_NE(Asked[0].Text.find(Expected), std::string::npos) << Asked[0].Text;
        }
        // The found files show as large as while the scan ran.
        if (Row.After == wpImages)
            EXPECT_EQ(Window()->WindowState(), wsMaximized);
        // The found-file page says whether the scan was stopped; the finish
        // page whether the restore was.
        if (Row.After == wpImages && std::u16string_view(Row.Operation) == u"DeepScan")
            EXPECT_EQ(Window()->TopPanel()->PageCaption(),
                Row.Code == 0   ? u"Found Files"
                    : CardEnded ? u"Only the first 3.00 MB of the card could be read"
                                : u"The search was stopped");
        if (Row.After == wpFinish) {
            EXPECT_EQ(Window()->TopPanel()->PageCaption(),
                Row.Code == 0   ? u"The files were restored!"
                    : CardEnded ? u"Not every file could be restored!"
                                : u"Restoring was stopped!");
            // The picture of photos that are back only after a whole restore.
            auto* Finish = DynamicCast<TXDRFinishFrm>(View()->FrameOf(wpFinish));
            ASSERT_TRUE(Finish);
            EXPECT_EQ(Finish->ComposablePanel()->Visible(), Row.Code == 0);
            // A restore that met the card's end says how far it was read.
            const std::string Report = StringToUTF8(Finish->ReportLabel()->Caption());
            EXPECT_EQ(Report.find("Only the first 3.00 MB of the card could be read") != std::string::npos, CardEnded)
                << Report;
        }
        Engine.reset();
    }
    // A copy moves on whatever its end, and the header says how it ended.
    for (Integer Code : { 0, 1, 44, Integer(xecSourceEnded) }) {
        Build<TWizardFlowEngine>();
        Advanced(true);
        Next();
        ChooseAction(1);
        ChooseFile((Temp.Path() / "copy.bin").string());
        Next();
        Next();
        ASSERT_EQ(Page(), wpImageFile);
        End(u"ImageFile", Code);
        EXPECT_EQ(Page(), wpImageFileFinish);
        EXPECT_EQ(StringToUTF8(Window()->TopPanel()->PageCaption()).back(), '!');
        if (Code == xecSourceEnded)
            EXPECT_EQ(Window()->TopPanel()->PageCaption(), u"The image file is incomplete!");
        Engine.reset();
    }
}

TEST_F(WizardFlow, ARefusedDriveAndAMissingChoiceKeepThePage)
{
    Build<TWizardFlowEngine>();
    Advanced(true);
    Next();
    ChooseAction(1);
    ChooseFile("");
    Next(); // the save dialog cancelled
    EXPECT_EQ(Page(), wpAction);
    ChooseFile((Temp.Path() / "copy.bin").string());
    Next();
    ASSERT_EQ(Page(), wpImageFileDisk);
    ChooseDisk(u"/dev/fakecard", 1 << 20, 1);
    Next();
    EXPECT_EQ(Page(), wpImageFileDisk);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Icon, IDI_EXCLAMATION);
    ChooseDisk(u"/dev/fakecard", 1 << 20, 0);
    Next();
    EXPECT_EQ(Page(), wpImageFile);
    Engine.reset();

    // The found files: none checked, then no folder chosen.
    Build<TWizardFlowEngine>();
    Next();
    Next();
    AddFoundFile();
    End(u"DeepScan", 0);
    Data()->FoundFiles()->Items(0)->Selected = false;
    Asked.clear();
    Next();
    EXPECT_EQ(Page(), wpImages);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, "Please select at least one file to restore!");
    Data()->FoundFiles()->Items(0)->Selected = true;
    FolderAnswer.clear();
    Next();
    EXPECT_EQ(Page(), wpImages);
}

// A machine without a card: the real drive page chooses nothing, and its
// Next waits for the user's choice in both modes (a Next asked for all the
// same, as a default button's Enter would, keeps the page and asks
// nothing); the chosen drive lets the wizard on.
TEST_F(WizardFlow, NextWaitsForADriveInBothModes)
{
    const struct TRow {
        const char* Name;
        const char* Steps; // to the drive page
        TXKXRPageID Page;
        const char* Next; // its caption
        TXKXRPageID After;
        const char* Header; // of the page after it
    } Rows[] = {
        { "typical", "N", wpDisk, "&Next >", wpScanning, "Please wait..." },
        { "advanced, from the card", "AN0N", wpDisk, "&Next >", wpFileTypes, "Select File Types" },
        { "advanced, the card copied", "AN1N", wpImageFileDisk, "&Next >", wpImageFile, "Please wait..." },
    };
    Testing::TTempFolder Machine;
    DriveTests::MakeFakeSysfs(Machine / "sys");
    // Only fixed disks are left, none of them the user's card.
    for (const char* Card : { "sdb", "mmcblk0" })
        std::filesystem::remove(Machine / "sys" / "block" / Card);
    TSysfsRootScope Fake(Machine / "sys");
    // The drive the user then chooses opens.
    TOwnedPtr<TFakeDevice> Card(New<TFakeDevice>(RawBytes(size_t(1) << 20, char(0))));
    TFakeDeviceRegistration Registered(u"/dev/loop0", Card.get());
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        Build<TWizardFlowEngine>(false);
        ChooseFile((Temp.Path() / "copy.bin").string());
        Window()->Show();
        for (size_t I = 0; Row.Steps[I]; ++I)
            Step(Row.Steps[I]);
        ASSERT_EQ(Page(), Row.Page);
        auto* Disk = DynamicCast<TXDRDiskFrm>(View()->FrameOf(Row.Page));
        ASSERT_TRUE(Disk);
        TXDriveComboBox* Box = Disk->DriveBox();
        ASSERT_EQ(Box->ItemIndex(), -1);
        EXPECT_EQ(StringToUTF8(Window()->TopPanel()->PageCaption()), "Select Memory Card");
        EXPECT_TRUE(Window()->NextBtn()->Visible());
        EXPECT_FALSE(Window()->NextBtn()->Enabled());
        EXPECT_EQ(StringToUTF8(Window()->NextBtn()->Caption()), Row.Next);
        View()->PageGear()->Next();
        Pump();
        EXPECT_EQ(Page(), Row.Page);
        EXPECT_TRUE(Asked.empty()) << Asked.front().Text;
        EXPECT_TRUE(Sent().empty()) << Sent().front();

        // The user chooses a drive of the list.
        Integer Loop = -1;
        for (size_t I = 0; I < Box->ShownDrives().size(); ++I)
            if (Box->ShownDrives()[I].Root == u"/dev/loop0")
                Loop = Integer(I);
        ASSERT_GE(Loop, 0);
        Box->SetItemIndex(Loop);
        Box->OnChange(Box);
        Pump();
        EXPECT_TRUE(Window()->NextBtn()->Enabled());
        EXPECT_EQ(StringToUTF8(Window()->NextBtn()->Caption()), Row.Next);
        EXPECT_EQ(Disk->NoDisk, false);
        Next();
        EXPECT_EQ(Page(), Row.After);
        EXPECT_EQ(StringToUTF8(Window()->TopPanel()->PageCaption()), Row.Header);
        EXPECT_EQ(Data()->DiskName(), u"/dev/loop0");
        EXPECT_TRUE(Asked.empty()) << Asked.front().Text;
        Engine->ViewGear->UnsubscribeComponent(&Cancels);
        Engine.reset();
        Pump();
    }
}

// The keyboard alone: a page shown gives the focus to its first control
// that takes it (the chosen radio button), else to Next, else on a page
// without Next to its last button; never to Cancel because the page
// disabled the Next that had it. Enter right after a page shows presses
// Next (never Cancel, which goes back to the start), also on a drive page
// still waiting for its drive, where it keeps the page.
TEST_F(WizardFlow, EnterOnEveryPageThatShowsNextGoesOnWithTheFocusOnThePage)
{
    Testing::TTempFolder Machine;
    DriveTests::MakeFakeSysfs(Machine / "sys");
    for (const char* Card : { "sdb", "mmcblk0" })
        std::filesystem::remove(Machine / "sys" / "block" / Card);
    TSysfsRootScope Fake(Machine / "sys");
    TOwnedPtr<TFakeDevice> Card(New<TFakeDevice>(RawBytes(size_t(1) << 20, char(0))));
    TFakeDeviceRegistration Registered(u"/dev/loop0", Card.get());
    auto Key = [](UINT Vk) {
        PostInput(TInputEvent::KeyEvent(Vk, true));
        PostInput(TInputEvent::KeyEvent(Vk, false));
        Pump();
    };
    auto Focus = [] { return DynamicCast<TWinControl>(FindControl(GetFocus())); };
    auto Named = [](TWinControl* C) {
        return C ? StringToUTF8(C->Name()) + " " + StringToUTF8(C->ClassName()) : "none";
    };
    for (const bool Advanced : { false, true }) {
        SCOPED_TRACE(Advanced ? "advanced" : "typical");
        Build<TWizardFlowEngine>(false);
        Window()->Show();
        Pump();
        ASSERT_EQ(Page(), wpWelcome);
        EXPECT_EQ(Focus(), Window()->NextBtn()) << Named(Focus());
        this->Advanced(Advanced);
        Key(VK_RETURN);
        if (Advanced) {
            ASSERT_EQ(Page(), wpAction);
            auto* Action = DynamicCast<TXDRActionFrm>(View()->FrameOf(wpAction));
            ASSERT_TRUE(Action);
            EXPECT_EQ(Focus(), Action->RecoverDiskBtn()) << Named(Focus());
            Key(VK_RETURN);
        }
        // No drive yet: Next is disabled, the drive list has the focus and
        // Enter keeps the page.
        ASSERT_EQ(Page(), wpDisk);
        auto* Disk = DynamicCast<TXDRDiskFrm>(View()->FrameOf(wpDisk));
        ASSERT_TRUE(Disk);
        ASSERT_FALSE(Window()->NextBtn()->Enabled());
        EXPECT_EQ(Focus(), Disk->DriveBox()) << Named(Focus());
        SavePicture(Window()->Handle(),
            std::string("wizard-keys-disk-") + (Advanced ? "advanced" : "typical") + ".png");
        Key(VK_RETURN);
        EXPECT_EQ(Page(), wpDisk);
        EXPECT_EQ(Focus(), Disk->DriveBox()) << Named(Focus());
        TXDriveComboBox* Box = Disk->DriveBox();
        for (size_t I = 0; I < Box->ShownDrives().size(); ++I)
            if (Box->ShownDrives()[I].Root == u"/dev/loop0")
                Box->SetItemIndex(Integer(I));
        Box->OnChange(Box);
        Pump();
        ASSERT_TRUE(Window()->NextBtn()->Enabled());
        Key(VK_RETURN);
        if (Advanced) {
            ASSERT_EQ(Page(), wpFileTypes);
            auto* Types = DynamicCast<TXDRFileTypesFrm>(View()->FrameOf(wpFileTypes));
            ASSERT_TRUE(Types);
            EXPECT_EQ(Focus(), Types->ImagesChk()) << Named(Focus());
            Key(VK_RETURN);
        }
        ASSERT_EQ(Page(), wpScanning);
        AddFoundFile();
        Data()->FoundFiles()->Items(0)->Selected = true;
        End(u"DeepScan", 0);
        ASSERT_EQ(Page(), wpImages);
        auto* Images = DynamicCast<TXDRImagesFrm>(View()->FrameOf(wpImages));
        ASSERT_TRUE(Images);
        EXPECT_EQ(Focus(), Images->SortComboBox()) << Named(Focus());
        Key(VK_RETURN);
        // The page without Next: its Cancel.
        ASSERT_EQ(Page(), wpRestoring);
        EXPECT_EQ(Focus(), Window()->CancelBtn()) << Named(Focus());
        End(u"Restore", 0);
        ASSERT_EQ(Page(), wpFinish);
        auto* Finish = DynamicCast<TXDRFinishFrm>(View()->FrameOf(wpFinish));
        ASSERT_TRUE(Finish);
        EXPECT_EQ(Focus(), Finish->OpenFolderBtn()) << Named(Focus());
        // Finished: back at the start, the focus on its Next, not on Exit.
        Key(VK_ESCAPE);
        ASSERT_EQ(Page(), wpWelcome);
        EXPECT_EQ(Focus(), Window()->NextBtn()) << Named(Focus());
        EXPECT_TRUE(Asked.empty()) << Asked.front().Text;
        Engine->ViewGear->UnsubscribeComponent(&Cancels);
        Engine.reset();
        Pump();
    }
}

// ---- whole runs on the real engine ----

namespace {

// A FAT16 card with three photos, one of them deleted, as a fake device.
class WizardRun : public WizardFlow {
protected:
    void SetUp() override
    {
        WizardFlow::SetUp();
        Card = std::make_unique<Testing::TFatImage>(Temp.Path() / "card.bin", 16, 4096, 1);
        Card->MakeFolder("DCIM");
        for (int I = 0; I < 3; ++I) {
            Originals.push_back(WorkTest::MakeJpeg(Temp, 40 + I, I == 1 ? "320x240" : "160x120"));
            Card->PutFile("DCIM/PIC" + std::to_string(I) + ".JPG", Originals.back());
        }
        Card->Delete("DCIM/PIC1.JPG");
        CardBytes = ReadFileBytes(Card->Path());
        Device.reset(New<TFakeDevice>(RawBytes(CardBytes.begin(), CardBytes.end())));
        Registered = std::make_unique<TFakeDeviceRegistration>(u"/dev/fakecard", Device.get());
    }
    void TearDown() override
    {
        WizardFlow::TearDown();
        Registered.reset();
        Device.reset();
    }
    // Runs the main loop until the wizard shows Target.
    void WaitForPage(TXKXRPageID Target)
    {
        MSG Msg;
        while (Page() != Target) {
            GetMessage(&Msg, nullptr, 0, 0);
            DispatchMessage(&Msg);
            CheckSynchronize();
        }
        Pump();
    }
    // Every original has a restored file with its bytes.
    void ExpectRestored()
    {
        std::vector<Bytes> Restored;
        for (const auto& Entry : std::filesystem::recursive_directory_iterator(Temp.Path() / "out"))
            if (Entry.is_regular_file())
                Restored.push_back(ReadFileBytes(Entry.path()));
        for (size_t I = 0; I < Originals.size(); ++I)
            EXPECT_NE(std::find(Restored.begin(), Restored.end(), Originals[I]), Restored.end())
                << "original " << I << (I == 1 ? " (deleted)" : "");
    }

    std::unique_ptr<Testing::TFatImage> Card;
    std::vector<Bytes> Originals;
    Bytes CardBytes;
    TOwnedPtr<TFakeDevice> Device;
    std::unique_ptr<TFakeDeviceRegistration> Registered;
};

}

TEST_F(WizardRun, TypicalAndAdvancedRecoveriesRestoreEveryPhotoDeletedOnesToo)
{
    enum TMode { Typical, Advanced0, Advanced2 };
    for (TMode Mode : { Typical, Advanced0, Advanced2 }) {
        SCOPED_TRACE(testing::Message() << "mode " << int(Mode));
        std::filesystem::remove_all(Temp.Path() / "out");
        Build();
        ChooseDisk(u"/dev/fakecard", Int64(CardBytes.size()));
        if (Mode != Typical) {
            Advanced(true);
            Next();
            ChooseAction(Mode == Advanced2 ? 2 : 0);
            ChooseFile(Card->Path().string());
        }
        Next(); // Disk, or FileTypes from a card image
        Next(); // Scanning, or FileTypes
        if (Mode == Advanced0)
            Next();
        // The scan may have ended already inside the last Next's pumping.
        ASSERT_TRUE(Page() == wpScanning || Page() == wpImages) << Page();
        WaitForPage(wpImages);
        EXPECT_EQ(Data()->ScanResult.Code, 0);
        EXPECT_GE(Data()->FoundFiles()->Count(), 3);
        Next();
        ASSERT_TRUE(Page() == wpRestoring || Page() == wpFinish) << Page();
        WaitForPage(wpFinish);
        EXPECT_EQ(Data()->RestoreResult.Code, 0);
        EXPECT_TRUE(Asked.empty()) << Asked.front().Text;
        ExpectRestored();
        // The finish page counts what was written.
        Integer Written = 0;
        for (const auto& Entry : std::filesystem::recursive_directory_iterator(Temp.Path() / "out"))
            Written += Entry.is_regular_file() ? 1 : 0;
        auto* Finish = DynamicCast<TXDRFinishFrm>(View()->FrameOf(wpFinish));
        ASSERT_TRUE(Finish);
        EXPECT_EQ(StringToUTF8(Finish->CountLabel()->Caption()),
            "Files written: " + std::to_string(Written) + ". Files that could not be written: 0.");
        Engine.reset();
    }
}

// The Restoring page's bar follows the files on disk under their names:
// empty while nothing is written (the restore held at its first read of
// the card), never ahead of the files in the folder, full at the end.
TEST_F(WizardRun, TheRestoringBarFollowsTheFilesOnDisk)
{
    Build();
    ChooseDisk(u"/dev/fakecard", Int64(CardBytes.size()));
    Next();
    Next();
    WaitForPage(wpImages);
    const Integer Count = Data()->FoundFiles()->Count();
    ASSERT_GE(Count, 3);
    const std::filesystem::path Out = Temp.Path() / "out";
    auto OnDisk = [&] {
        Integer N = 0;
        std::error_code Ec;
        for (const auto& Entry : std::filesystem::directory_iterator(Out, Ec))
            N += Entry.is_regular_file() && !TXDRNewFiles::IsTemporaryName(Entry.path().filename().string());
        return N;
    };
    WorkTest::TReadGate Gate(Device.get());
    Gate.Arm();
    Next();
    MSG Msg;
    while (!Gate.Held() && Page() != wpFinish) {
        GetMessage(&Msg, nullptr, 0, 0);
        DispatchMessage(&Msg);
        CheckSynchronize();
    }
    ASSERT_TRUE(Gate.Held()) << "the restore ended before it was held";
    ASSERT_EQ(Page(), wpRestoring);
    EXPECT_TRUE(Window()->TopPanel()->ShowProgress());
    EXPECT_EQ(OnDisk(), 0);
    EXPECT_EQ(Window()->TopPanel()->Progress(), 0) << "the bar shows files that are not written";
    // The page's body: what goes where, and its own bar, empty.
    auto* Restoring = DynamicCast<TXDRRestoringFrm>(View()->FrameOf(wpRestoring));
    ASSERT_TRUE(Restoring);
    EXPECT_EQ(StringToUTF8(Restoring->RestoringGroupBox()->Caption()),
        "Restoring " + std::to_string(Count) + " files (" +
            StringToUTF8(xStr::ByteSizeText(double(TXDRFileItemsSelectedSize(Data()->FoundFiles())))) + ") to:");
    EXPECT_EQ(Restoring->FolderLabel()->Caption(), FolderAnswer);
    EXPECT_EQ(Restoring->ProgressBar()->Position(), 0);
    Window()->Show();
    Pump();
    SavePicture(Window()->Handle(), "wizard-restoring-held.png");
    Testing::ExpectSoundLayout(Window(), "wizard-restoring-held");
    Gate.Release();
    while (Page() == wpRestoring) {
        GetMessage(&Msg, nullptr, 0, 0);
        DispatchMessage(&Msg);
        CheckSynchronize();
        const Integer Written = (OnDisk() * 1000 + Count / 2) / Count;
        ASSERT_LE(Window()->TopPanel()->Progress(), Written) << "the bar runs ahead of the files on disk";
        ASSERT_LE(Restoring->ProgressBar()->Position(), Written) << "the page's bar runs ahead of the files";
    }
    WaitForPage(wpFinish);
    EXPECT_EQ(Data()->RestoreResult.Code, 0);
    EXPECT_EQ(OnDisk(), Count);
}

namespace {

// The program's own boxes, each answered from inside its own loop, as a
// user answers it, by the next of BoxSteps (given the box).
std::deque<std::function<void(TXWinForm* Box)>> BoxSteps;
Testing::TModalScript* BoxPlayer = nullptr;

TXWinForm* ShownBox()
{
    for (Integer I = ::Screen->FormCount() - 1; I >= 0; --I)
        if (auto* F = DynamicCast<TXWinForm>(::Screen->Forms(I));
            F && F->FormState().Contains(fsModal) && F->FindComponent(u"MessageLabel"))
            return F;
    return nullptr;
}

void PlayBoxStep()
{
    if (!BoxPlayer || BoxSteps.empty())
        return;
    auto Step = std::move(BoxSteps.front());
    BoxSteps.pop_front();
    BoxPlayer->Start({ [Step] { Step(ShownBox()); } });
}

Integer RealBox(const String& Text, const String& Caption, const TXMessageIcon& Icon, Integer Default, TClass Buttons)
{
    Asked.push_back({ StringToUTF8(Text), Icon.Id, Buttons ? StringToUTF8(Buttons->ClassName()) : "" });
    PlayBoxStep();
    return XMessageBox(Text, Caption, Icon, Default, Buttons);
}

Integer RealCheckBox(const String& Text, const String& Caption, const String& CheckCaption, const TXMessageIcon& Icon,
    Integer Default, Integer Enable, TClass Buttons, bool& Checked)
{
    Asked.push_back({ StringToUTF8(Text), Icon.Id, Buttons ? StringToUTF8(Buttons->ClassName()) : "" });
    PlayBoxStep();
    return XMessageBoxCheck(Text, Caption, CheckCaption, Icon, Default, Enable, Buttons, Checked);
}

// The control of Box that Pick finds, depth first.
TControl* FindInBox(TWinControl* Parent, const std::function<bool(TControl*)>& Pick)
{
    for (Integer I = 0; Parent && I < Parent->ControlCount(); ++I) {
        TControl* C = Parent->Controls(I);
        if (Pick(C))
            return C;
        if (TControl* Found = FindInBox(DynamicCast<TWinControl>(C), Pick))
            return Found;
    }
    return nullptr;
}

// Clicks the box's button whose answer is Tag (checking its box first when
// Check), as the user does.
void Answer(TXWinForm* Box, Integer Tag, bool Check = false)
{
    ASSERT_TRUE(Box);
    if (Check) {
        auto* C = DynamicCast<TCheckBox>(FindInBox(Box, [](TControl* C) { return DynamicCast<TCheckBox>(C); }));
        ASSERT_TRUE(C);
        C->SetChecked(true);
    }
    auto* B = DynamicCast<TXButton>(
        FindInBox(Box, [Tag](TControl* C) { return DynamicCast<TXButton>(C) && C->Tag() == Tag; }));
    ASSERT_TRUE(B) << "no button " << Tag;
    ASSERT_TRUE(B->Enabled() && B->Visible());
    B->Click();
}

std::string BoxText(TXWinForm* Box)
{
    auto* Label = Box ? DynamicCast<TLabel>(Box->FindComponent(u"MessageLabel")) : nullptr;
    return Label ? StringToUTF8(Label->Caption()) : std::string();
}

}

// The window closed while the wizard scans, as the search ends and after
// it, by the window's own close road (the window manager's close), the
// program's own boxes answered as a user answers them: the search's
// question promises the files found so far, so Stop stops the search and
// they show. A search that ends beneath the question closes it, and what
// follows the end (the found files' page with its own question, the box
// that says nothing was found, the one that says the card could not be
// read) comes once the question's loop has ended: each box is the only one
// up. Only the found files' Exit, or a page left with nothing to lose,
// ends.
TEST_F(WizardRun, ClosingDuringAsAndAfterTheSearchKeepsTheFoundFiles)
{
    enum TMoment { During, AsItEnds, After };
    // The photos' card; one with nothing on it; the photos' card gone
    // after the close.
    enum TCard { Photos, Blank, Gone };
    const std::string StopQuestion = "Do you want to stop the search? The files found so far will be shown.";
    const std::string ExitQuestion = "The found files have not been restored yet. Do you really want to exit?";
    const std::string NothingFound = "No photos or videos were found on this card.";
    const std::string NotRead = StringToUTF8(OperationFailureText(11, 0, u"/dev/fakecard"));
    const struct TRow {
        const char* Name;
        TMoment Moment;
        TCard Card;
        std::vector<Integer> Answers; // 6 Stop, 7 Continue; 1 Back or OK, 2 Exit (checked); 0 none: the end closes it
        std::vector<std::string> Questions;
        bool Runs;
        bool AllFound; // the whole scan's files, else those found before the close
    } Rows[] = {
        { "during, Stop", During, Photos, { 6 }, { StopQuestion }, true, false },
        { "during, Continue", During, Photos, { 7 }, { StopQuestion }, true, true },
        { "as it ends, Back", AsItEnds, Photos, { 0, 1 }, { StopQuestion, ExitQuestion }, true, true },
        { "as it ends, Exit", AsItEnds, Photos, { 0, 2 }, { StopQuestion, ExitQuestion }, false, true },
        { "as it ends, nothing found", AsItEnds, Blank, { 0, 1 }, { StopQuestion, NothingFound }, false, true },
        { "as it ends, a read failure", AsItEnds, Gone, { 0, 1 }, { StopQuestion, NotRead }, false, true },
        { "after, Back", After, Photos, { 1 }, { ExitQuestion }, true, true },
        { "after, Exit", After, Photos, { 2 }, { ExitQuestion }, false, true },
    };
    MessageBoxProc = RealBox;
    MessageBoxCheckProc = RealCheckBox;
    Testing::TModalScript Player;
    BoxPlayer = &Player;
    struct TUnplay {
        ~TUnplay()
        {
            BoxPlayer = nullptr;
            BoxSteps.clear();
        }
    } Unplay;
    TOwnedPtr<TFakeDevice> BlankDevice(New<TFakeDevice>(RawBytes(CardBytes.size(), char(0))));
    TFakeDeviceRegistration BlankRegistered(u"/dev/fakeblank", BlankDevice.get());
    // The program's boxes up now.
    auto BoxesUp = [] {
        Integer N = 0;
        for (Integer I = 0; I < ::Screen->FormCount(); ++I)
            if (auto* F = DynamicCast<TXWinForm>(::Screen->Forms(I));
                F && F->FormState().Contains(fsModal) && F->FindComponent(u"MessageLabel"))
                ++N;
        return N;
    };
    Integer Whole = 0;
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Name);
        TFakeDevice* Card = Row.Card == Blank ? BlankDevice.get() : Device.get();
        WorkTest::TReadGate Gate(Card);
        // The scan is held at its first read after a file was found (on the
        // blank card, at its first read).
        std::atomic<bool> Armed { false };
        Gate.OnSlow = [&](Cardinal) {
            if (Armed || Row.Moment == After)
                return;
            TMonitorLock Lock(Data()->FoundFiles());
            if ((Row.Card == Blank || Data()->FoundFiles()->Count() > 0) && !Armed.exchange(true))
                Gate.Arm();
        };
        Build();
        int Exits = 0;
        Engine->ExitHook = [&] { ++Exits; };
        // The program's own: a box over the page that found nothing.
        Engine->NoFilesHook = [&] {
            MessageBoxProc(UTF8ToString(NothingFound), String(), TXMessageIcon(IDI_EXCLAMATION), 1,
                TXCmdOK::StaticClass());
        };
        ChooseDisk(Row.Card == Blank ? u"/dev/fakeblank" : u"/dev/fakecard", Int64(CardBytes.size()));
        Window()->Show();
        Asked.clear();
        Next();
        Next();
        MSG Msg;
        if (Row.Moment != After) {
            while (!Gate.Held()) {
                GetMessage(&Msg, nullptr, 0, 0);
                DispatchMessage(&Msg);
                CheckSynchronize();
            }
            ASSERT_EQ(Page(), wpScanning);
        } else
            WaitForPage(wpImages);
        // Until the running search's end is stored.
        const Integer Unended = -1;
        if (Row.Moment != After)
            Data()->ScanResult.Code = Unended;
        Integer FoundAtClose = 0;
        {
            TMonitorLock Lock(Data()->FoundFiles());
            FoundAtClose = Data()->FoundFiles()->Count();
        }
        ASSERT_EQ(FoundAtClose > 0, Row.Card != Blank);
        // What each box says, what shows beneath it and how many boxes are up.
        std::vector<std::string> Texts, Beneath;
        std::vector<Integer> Up;
        BoxSteps.clear();
        for (Integer Tag : Row.Answers)
            BoxSteps.push_back([&, Tag](TXWinForm* Box) {
                Texts.push_back(BoxText(Box));
                Beneath.push_back(StringToUTF8(Window()->TopPanel()->PageCaption()));
                Up.push_back(BoxesUp());
                if (Tag != 0) {
                    Answer(Box, Tag, Tag == 2);
                    return;
                }
                // The search ends beneath the question, which goes with it;
                // the card is gone from there on when the row says so.
                if (Row.Card == Gone)
                    Device->VanishAfter(0);
                Gate.Release();
                while (Box->ModalResult() == mrNone && Data()->ScanResult.Code == Unended) {
                    GetMessage(&Msg, nullptr, 0, 0);
                    DispatchMessage(&Msg);
                    CheckSynchronize();
                }
                if (Box->ModalResult() == mrNone) {
                    ADD_FAILURE() << "the stop question outlived the search";
                    Answer(Box, 6);
                }
            });
        Window()->Close();
        EXPECT_TRUE(BoxSteps.empty()) << "a box was not shown";
        std::vector<std::string> Questions;
        for (const TAsked& A : Asked)
            Questions.push_back(A.Text);
        EXPECT_EQ(Questions, Row.Questions);
        EXPECT_EQ(Texts, Row.Questions);
        EXPECT_EQ(Up, std::vector<Integer>(Texts.size(), 1)) << "a box opened over another";
        // The found files' question is asked over the found files, the
        // card's over the search that could not read it.
        for (size_t I = 0; I < Texts.size(); ++I)
            EXPECT_EQ(Beneath[I],
                Texts[I] == ExitQuestion || Texts[I] == NothingFound ? "Found Files" : "Please wait...")
                << Texts[I];
        const bool Quit = PeekMessage(&Msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        EXPECT_EQ(Window()->Visible() && !Quit && Exits == 0, Row.Runs);
        // The stop reaches the search before it reads on.
        Pump();
        if (Row.Runs) {
            Gate.Release();
            WaitForPage(wpImages);
            EXPECT_EQ(Data()->ScanResult.Code, Row.AllFound ? 0 : 1);
            // The found files are there, and the page lists them all.
            const Integer Found = Data()->FoundFiles()->Count();
            if (Row.AllFound) {
                if (Whole == 0)
                    Whole = Found;
                EXPECT_EQ(Found, Whole);
            } else
                EXPECT_GE(Found, FoundAtClose);
            EXPECT_EQ(StringToUTF8(Window()->TopPanel()->PageCaption()),
                Row.AllFound ? "Found Files" : "The search was stopped");
            auto* Images = DynamicCast<TXDRImagesFrm>(View()->FrameOf(wpImages));
            ASSERT_TRUE(Images);
            EXPECT_EQ(Images->RecoveredList()->Items()->Count(), Found);
            EXPECT_EQ(StringToUTF8(Images->FoundGroupBox()->Caption()), "Found Files: " + std::to_string(Found));
        }
        EXPECT_EQ(ShownBox(), nullptr);
        Gate.Release();
        Engine->ViewGear->UnsubscribeComponent(&Cancels);
        Engine.reset();
        Pump();
        Device->VanishAfter(-1);
    }
}

// A long restore folder is shortened on the finish page in its middle, as
// paths are: the folder's own name stays in view at the link's end.
TEST_F(WizardFlow, TheFinishPageKeepsALongFoldersOwnNameInView)
{
    const struct {
        const char* What;
        fs::path Folder; // under the temporary folder
        String End; // what the link ends in
    } Rows[] = {
        { "long folders before its name",
            fs::path("a folder with a long name for the photos of the summer holidays") /
                "and another long one for those of the first weeks" / "restored-holiday-photos",
            u"/restored-holiday-photos/" },
        // Shortened inside the name: its end shows.
        { "its own name wider than the link",
            "photos restored from the card of the summer holidays in the mountains of the north and of the first "
            "weeks-2024",
            u"weeks-2024/" },
    };
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.What);
        FolderAnswer = UTF8ToString((Temp.Path() / Row.Folder).string()) + u"/";
        Build<TWizardFlowEngine>();
        for (char Key : std::string("NNSNR"))
            Step(Key);
        ASSERT_EQ(Page(), wpFinish);
        auto* Finish = DynamicCast<TXDRFinishFrm>(View()->FrameOf(wpFinish));
        ASSERT_TRUE(Finish);
        TXLinkLabel* Link = Finish->FolderLink();
        ASSERT_EQ(Link->Caption(), FolderAnswer);
        Window()->Show();
        Pump();
        SavePicture(Window()->Handle(),
            std::string("wizard-finish-long-folder") + (&Row == Rows ? "" : "-name") + ".png");
        // The link's pixels with the whole folder, then with its end alone.
        const TRect R = Link->BoundsRect();
        auto Shot = [&] {
            Pump();
            TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
            EXPECT_TRUE(GetWindowBitmap(Link->Parent()->Handle(), Bmp.get()));
            return Bmp;
        };
        // The first and last columns of the link's ink.
        auto InkColumns = [&](TBitmap* Bmp) {
            const TColor Ground = Bmp->Pixel(R.Right - 1, R.Top);
            Integer First = R.Right, Last = R.Left - 1;
            for (Integer Y = R.Top; Y < R.Bottom; ++Y)
                for (Integer X = R.Left; X < R.Right; ++X)
                    if (Bmp->Pixel(X, Y) != Ground) {
                        First = std::min(First, X);
                        Last = std::max(Last, X);
                    }
            return std::pair(First, Last);
        };
        TOwnedPtr<TBitmap> Whole = Shot();
        Link->SetCaption(Row.End);
        TOwnedPtr<TBitmap> Own = Shot();
        const auto [WholeFirst, WholeLast] = InkColumns(Whole.get());
        const auto [OwnFirst, OwnLast] = InkColumns(Own.get());
        ASSERT_LT(WholeFirst, WholeLast);
        ASSERT_LT(OwnFirst, OwnLast);
        const Integer Width = OwnLast - OwnFirst + 1;
        ASSERT_LE(Width, WholeLast - WholeFirst + 1);
        Integer Differ = 0;
        for (Integer Y = R.Top; Y < R.Bottom; ++Y)
            for (Integer X = 0; X < Width; ++X)
                Differ += Whole->Pixel(WholeLast - Width + 1 + X, Y) != Own->Pixel(OwnFirst + X, Y);
        EXPECT_EQ(Differ, 0) << "the link does not end in the folder's own name";
        Engine->ViewGear->UnsubscribeComponent(&Cancels);
        Engine.reset();
        Pump();
    }
}

// The finish page after a whole restore, a stopped search, a stopped
// restore, a disk that fills during the restore and a card image cut
// short: each text says what happened, as the files on disk show it.
TEST_F(WizardRun, TheFinishPageTellsWhatHappened)
{
    enum TCase { Complete, SearchStopped, RestoreStopped, DiskFull, ShortImage };
    AddRecoverySkinBoxes(Holder);
    const fs::path Out = Temp.Path() / "out";
    // The card image cut at the start of the photo that lies last on it.
    size_t Cut = 0;
    for (const Bytes& O : Originals)
        Cut = std::max(Cut,
            size_t(std::search(CardBytes.begin(), CardBytes.end(), O.begin(), O.end()) - CardBytes.begin()));
    ASSERT_LT(Cut, CardBytes.size());
    const fs::path Short = Temp.Path() / "short.bin";
    std::ofstream(Short, std::ios::binary).write(reinterpret_cast<const char*>(CardBytes.data()), std::streamsize(Cut));

    for (TCase Case : { Complete, SearchStopped, RestoreStopped, DiskFull, ShortImage }) {
        SCOPED_TRACE(testing::Message() << "case " << int(Case));
        std::filesystem::remove_all(Out);
        std::optional<Testing::TSmallFileSystem> Disk;
        if (Case == DiskFull) {
            Disk.emplace(Out, size_t(1) << 20);
            if (!Disk->Mounted())
                continue; // mounting needs root
        }
        WorkTest::TReadGate Gate(Device.get());
        std::atomic<bool> Armed { false }, FillOnRead { false };
        Gate.OnSlow = [&](Cardinal) {
            // The search is held once it found a file.
            if (Case == SearchStopped && !Armed) {
                TMonitorLock Lock(Data()->FoundFiles());
                if (Data()->FoundFiles()->Count() > 0 && !Armed.exchange(true))
                    Gate.Arm();
            }
            // The disk fills as the restore starts, leaving room for one
            // photo.
            if (FillOnRead.exchange(false)) {
                ASSERT_TRUE(Disk->Fill());
                const fs::path Filler = Out / ".filler";
                fs::resize_file(Filler, fs::file_size(Filler) - (Originals[0].size() + 4095) / 4096 * 4096);
            }
        };
        Build();
        if (Case == ShortImage) {
            Advanced(true);
            Next();
            ChooseAction(2);
            ChooseFile(Short.string());
            Next();
        } else {
            ChooseDisk(u"/dev/fakecard", Int64(CardBytes.size()));
            Next();
        }
        Next();
        if (Case == SearchStopped) {
            MSG Msg;
            while (!Gate.Held()) {
                GetMessage(&Msg, nullptr, 0, 0);
                DispatchMessage(&Msg);
                CheckSynchronize();
            }
            Answers = { 6 };
            Cancel();
            Gate.Release();
        }
        WaitForPage(wpImages);
        const Integer Found = Data()->FoundFiles()->Count();
        ASSERT_GT(Found, 0);
        if (Case == RestoreStopped)
            Gate.Arm();
        FillOnRead = Case == DiskFull;
        Next();
        if (Case == RestoreStopped) {
            MSG Msg;
            while (!Gate.Held() && Page() != wpFinish) {
                GetMessage(&Msg, nullptr, 0, 0);
                DispatchMessage(&Msg);
                CheckSynchronize();
            }
            ASSERT_TRUE(Gate.Held());
            Answers = { 6 };
            Cancel();
            Gate.Release();
        }
        for (MSG Msg; Page() == wpRestoring;) {
            GetMessage(&Msg, nullptr, 0, 0);
            DispatchMessage(&Msg);
            CheckSynchronize();
        }
        Pump();
        ASSERT_EQ(Page(), wpFinish);

        // What the disk holds.
        std::set<std::string> OnDisk;
        for (const auto& E : fs::directory_iterator(Out))
            if (E.is_regular_file() && E.path().filename() != ".filler")
                OnDisk.insert(E.path().filename().string());
        const std::string Written = std::to_string(OnDisk.size());
        const std::string Chosen = std::to_string(Found);
        std::string NotWritten;
        Integer Failed = 0;
        for (Integer I = 0; I < Found; ++I) {
            const std::string Name = StringToUTF8(Data()->FoundFiles()->Items(I)->Name);
            if (Case == DiskFull && !OnDisk.count(Name)) {
                NotWritten += (NotWritten.empty() ? "" : ", ") + Name;
                ++Failed;
            }
        }
        std::string Header = "The files were restored!", Report;
        switch (Case) {
        case Complete: EXPECT_EQ(Integer(OnDisk.size()), Found); break;
        case SearchStopped:
            EXPECT_EQ(Integer(OnDisk.size()), Found);
            Report = "The search was stopped before it reached the end of the card: more files may be on it.";
            break;
        case RestoreStopped:
            EXPECT_LT(Integer(OnDisk.size()), Found);
            Header = "Restoring was stopped!";
            Report = "The restore was stopped: " + Written + " of the " + Chosen + " chosen files were written.";
            break;
        case DiskFull:
            EXPECT_GE(OnDisk.size(), 1u);
            EXPECT_GE(Failed, 1);
            Header = "Not every file could be restored!";
            Report = "The disk is full: " + Written + " of the " + Chosen + " chosen files were written to " +
                Out.string() + "/. Not written: " + NotWritten + ".";
            break;
        case ShortImage:
            EXPECT_EQ(Integer(OnDisk.size()), Found);
            EXPECT_LT(Found, Integer(Originals.size()));
            Report = "The card image ends " + StringToUTF8(xStr::ByteSizeText(double(CardBytes.size() - Cut))) +
                " before its file system does: files in the missing part could not be found.";
            break;
        }
        auto* Finish = DynamicCast<TXDRFinishFrm>(View()->FrameOf(wpFinish));
        ASSERT_TRUE(Finish);
        EXPECT_EQ(StringToUTF8(Window()->TopPanel()->PageCaption()), Header);
        EXPECT_EQ(Testing::ReadText(Finish->ReportLabel()->Caption()), Report);
        EXPECT_EQ(Finish->ReportLabel()->Visible(), !Report.empty());
        EXPECT_EQ(StringToUTF8(Finish->CountLabel()->Caption()),
            "Files written: " + Written + ". Files that could not be written: " + std::to_string(Failed) + ".");
        // The picture of photos that are back only when nothing else is said.
        EXPECT_EQ(Finish->ComposablePanel()->Visible(), Report.empty());
        const std::string Shot = "wizard-finish-" + std::to_string(int(Case));
        Window()->Show();
        Pump();
        SavePicture(Window()->Handle(), Shot + ".png");
        Testing::ExpectSoundLayout(Window(), Shot);
        // What was not restored can still go elsewhere: Back leads to it.
        EXPECT_EQ(Window()->BackBtn()->Visible(), Case == RestoreStopped || Case == DiskFull);
        if (Case == RestoreStopped || Case == DiskFull) {
            Back();
            EXPECT_EQ(Page(), wpImages);
            EXPECT_EQ(Data()->FoundFiles()->Count(), Found);
        }
        Gate.Release();
        Engine->ViewGear->UnsubscribeComponent(&Cancels);
        Engine.reset();
        Pump();
    }
}

TEST_F(WizardRun, ACardImageIsTheDevicesBytesFollowedByItsTrailer)
{
    Build();
    ChooseDisk(u"/dev/fakecard", Int64(CardBytes.size()));
    Advanced(true);
    Next();
    ChooseAction(1);
    const std::filesystem::path Copy = Temp.Path() / "copy.bin";
    ChooseFile(Copy.string());
    Next();
    ASSERT_EQ(Page(), wpImageFileDisk);
    Next();
    ASSERT_TRUE(Page() == wpImageFile || Page() == wpImageFileFinish) << Page();
    WaitForPage(wpImageFileFinish);
    EXPECT_EQ(Data()->ImageResult.Code, 0);
    const Bytes Image = ReadFileBytes(Copy);
    ASSERT_GT(Image.size(), CardBytes.size());
    EXPECT_TRUE(std::equal(CardBytes.begin(), CardBytes.end(), Image.begin()));
    const std::string Trailer(Image.begin() + std::ptrdiff_t(CardBytes.size()), Image.end());
    EXPECT_NE(Trailer.find("<"), std::string::npos) << "an XML trailer";
}

namespace {

std::string PageName(TXKXRPageID Page)
{
    static const char* const Names[] = { "none", "welcome", "action", "image-file-disk", "image-file",
        "image-file-finish", "disk", "file-types", "scanning", "images", "restoring", "finish" };
    return Names[Page];
}

}

TEST_F(WizardFlow, Gallery)
{
    AddRecoverySkinBoxes(Holder);
    struct TShot {
        const char* Steps;
        const char* Name;
    } Shots[] = {
        { "", "welcome" },
        { "AN", "action" },
        { "N", "disk" },
        { "AN0NN", "file-types" },
        { "NN", "scanning" },
        { "NNS", "images" },
        { "NNSN", "restoring" },
        { "NNSNR", "finish" },
        { "AN1NN", "image-file" },
        { "AN1NNI", "image-file-finish" },
    };
    const std::string Image = (Temp.Path() / "card.bin").string();
    // The real drive page chooses the fake machine's card, a blank one.
    const std::filesystem::path Out = std::filesystem::path("/dev/shm") / Temp.Path().filename();
    FolderAnswer = UTF8ToString(Out.string()) + u"/";
    Testing::TTempFolder Machine;
    DriveTests::MakeFakeSysfs(Machine / "sys");
    TSysfsRootScope Fake(Machine / "sys");
    TOwnedPtr<TFakeDevice> Card(New<TFakeDevice>(RawBytes(size_t(1) << 20, char(0))));
    TFakeDeviceRegistration Registered(u"/dev/mmcblk0", Card.get());
    for (Integer Dpi : { 96, 144 }) {
        TScreenAtDpi AtDpi(Dpi);
        for (const TShot& Shot : Shots) {
            SCOPED_TRACE(Shot.Name);
            Build<TWizardFlowEngine>(false);
            ChooseFile(Image);
            Window()->Show();
            for (size_t I = 0; Shot.Steps[I]; ++I)
                Step(Shot.Steps[I]);
            Pump();
            EXPECT_TRUE(Asked.empty()) << Asked.front().Text;
            Asked.clear();
            ASSERT_EQ(std::string(Shot.Name), PageName(Page()));
            SavePicture(Window()->Handle(),
                "wizard-flow-" + std::string(Shot.Name) + "-" + std::to_string(Dpi) + ".png");
            Testing::ExpectSoundLayout(Window(), "wizard-flow-" + std::string(Shot.Name) + "-" + std::to_string(Dpi));
            // Nothing of the pages before shows through this one.
            Testing::ExpectPaintedAfresh(Window()->Handle(), Shot.Name + std::string(" at ") + std::to_string(Dpi));
            Engine->ViewGear->UnsubscribeComponent(&Cancels);
            Engine.reset();
            Pump();
        }
    }
    std::error_code Ignored;
    std::filesystem::remove_all(Out, Ignored);
}

// A card that delivers nothing past its first megabyte, scanned through the
// wizard: the found files' header says how far the card could be read; a
// card with nothing before that point hands the box that says nothing was
// found the scan's result, which says how far.
TEST_F(WizardRun, ACardReadOnlyToAPointTellsHowFarOnTheFoundFilesPage)
{
    constexpr Int64 CutAt = Int64(1) << 20;
    for (const bool Blank : { false, true }) {
        SCOPED_TRACE(Blank ? "nothing before the cut" : "photos before the cut");
        TOwnedPtr<CutSources::TCutDevice> Cut(New<CutSources::TCutDevice>(
            Blank ? RawBytes(CardBytes.size(), char(0)) : RawBytes(CardBytes.begin(), CardBytes.end())));
        Cut->CutAt = CutAt;
        TFakeDeviceRegistration Registered(u"/dev/fakecut", Cut.get());
        Build();
        Integer Hooked = 0;
        TXErrorData Told;
        Engine->NoFilesHook = [&] {
            ++Hooked;
            Told = Data()->ScanResult;
        };
        ChooseDisk(u"/dev/fakecut", Int64(CardBytes.size()));
        Next();
        Next();
        WaitForPage(Blank ? wpAction : wpImages);
        EXPECT_TRUE(Asked.empty()) << Asked.front().Text;
        EXPECT_EQ(SourceEndOf(Data()->ScanResult), CutAt);
        EXPECT_LE(Integer(Cut->ReadsPastCut), 4);
        if (Blank) {
            EXPECT_EQ(Hooked, 1);
            EXPECT_EQ(SourceEndOf(Told), CutAt);
        } else {
            EXPECT_EQ(Hooked, 0);
            EXPECT_GE(Data()->FoundFiles()->Count(), 3);
            EXPECT_EQ(StringToUTF8(Window()->TopPanel()->PageCaption()),
                "Only the first 1.00 MB of the card could be read");
            Window()->Show();
            Pump();
            SavePicture(Window()->Handle(), "wizard-card-read-to-a-point.png");
            Testing::ExpectSoundLayout(Window(), "wizard-card-read-to-a-point");
        }
        Engine.reset();
    }
}

TEST_F(WizardRun, ACardThisUserMayNotReadIsNamedWithItsGroupAndTheWizardReturnsToTheDrives)
{
    Device->FailOpen(TRawResult { RawError::AccessDenied, EACCES });
    Build();
    ChooseDisk(u"/dev/fakecard", Int64(CardBytes.size()));
    Next();
    Next();
    WaitForPage(wpDisk);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Icon, IDI_HAND);
    EXPECT_NE(Asked[0].Text.find("/dev/fakecard cannot be read by this user"), std::string::npos) << Asked[0].Text;
    EXPECT_EQ(Data()->ScanResult.Code, RawError::AccessDenied);
    EXPECT_EQ(Data()->FoundFiles()->Count(), 0);
}

namespace {

// What the found files' deliveries and the loop did while a scan ran: the
// deliveries so far when a posted probe was answered, and when a paint came.
struct TBurstWatch : TObject {
    Integer Delivered = 0;
    HWND Probe = nullptr;
    bool ProbeWaits = false;
    Integer ProbedAt = 0;
    std::vector<std::pair<Integer, Integer>> Answers; // posted at, answered at
    // Deliveries at which a part began while the window waited for paint.
    std::vector<Integer> Unpainted;
    bool Invalidated = false;
    TWinControl* Shown = nullptr;
    // Stop pressed by a message posted at delivery StopPostedAt, answered
    // (its question asked) at StopAnsweredAt.
    Integer StopPostedAt = -1, StopAnsweredAt = -1;

    void Added(IXNotification*)
    {
        if (Delivered == 3000 && StopPostedAt < 0 && PostMessage(Probe, WM_APP + 78, 0, 0))
            StopPostedAt = Delivered;
        // The first delivery after an answer begins a new part: the window
        // painted what the answer invalidated before it.
        if (Invalidated && GetUpdateRect(Shown->Handle(), nullptr, false))
            Unpainted.push_back(Delivered);
        Invalidated = false;
        ++Delivered;
        if (ProbeWaits)
            return;
        ProbeWaits = PostMessage(Probe, WM_APP + 77, 0, 0);
        ProbedAt = Delivered;
    }
    void Answered()
    {
        ProbeWaits = false;
        Answers.emplace_back(ProbedAt, Delivered);
        Shown->Invalidate();
        Invalidated = true;
    }
};

}

TEST_F(WizardRun, ThirtyThousandFoundFilesComeInPartsBetweenWhichTheWindowAnswersAndPaints)
{
    // 30 folders of 1,000 copies of a small photo on a FAT32 card; the
    // photos of three folders deleted.
    const Bytes Photo = WorkTest::MakeJpeg(Temp, 7, "16x16");
    std::vector<std::filesystem::path> Folders;
    for (int F = 0; F < 30; ++F) {
        char Name[8];
        std::snprintf(Name, sizeof Name, "D%02d", F);
        Folders.push_back(Temp.Path() / "many" / Name);
        std::filesystem::create_directories(Folders.back());
        for (int I = 0; I < 1000; ++I) {
            char File[16];
            std::snprintf(File, sizeof File, "F%03d.JPG", I);
            Testing::WriteFileBytes(Folders.back() / File, Photo);
        }
    }
    Testing::TFatImage Big(Temp.Path() / "many.bin", 32, 64 * 1024, 1);
    Big.CopyTree(Folders);
    for (const char* Gone : { "D00/*", "D01/*", "D02/*" })
        Big.Delete(Gone);
    const Bytes BigBytes = ReadFileBytes(Big.Path());
    TOwnedPtr<TFakeDevice> BigDevice(New<TFakeDevice>(RawBytes(BigBytes.begin(), BigBytes.end())));
    TFakeDeviceRegistration BigRegistered(u"/dev/fakebig", BigDevice.get());
    // The engine closes the card before the card goes.
    struct TEngineFirst {
        TOwnedPtr<TXKXREngine>* Owned;
        ~TEngineFirst() { Owned->reset(); }
    } EngineFirst { &Engine };

    Build();
    TBurstWatch Watch;
    Watch.Shown = Window();
    Watch.Probe = AllocateHWnd([&Watch, this](TMessage& M) {
        if (M.Msg == WM_APP + 77)
            Watch.Answered();
        if (M.Msg == WM_APP + 78) {
            Watch.StopAnsweredAt = Watch.Delivered;
            EXPECT_TRUE(Window()->CancelBtn()->Visible() && Window()->CancelBtn()->Enabled());
            Window()->CancelBtn()->Click(); // Stop, then Continue: the scan goes on
        }
    });
    Answers = { 7 };
    Engine->ViewGear->Subscribe(TXDRAddFileAspect::StaticClass(),
        TXNotificationHandler::Of<&TBurstWatch::Added>(&Watch));
    Window()->Show();
    ChooseDisk(u"/dev/fakebig", Int64(BigBytes.size()));
    Next(); // FileTypes
    Window()->NextBtn()->Click();
    MSG Msg;
    while (Page() != wpImages) {
        GetMessage(&Msg, nullptr, 0, 0);
        DispatchMessage(&Msg);
        CheckSynchronize();
    }
    Pump();
    Engine->ViewGear->UnsubscribeComponent(&Watch);
    DeallocateHWnd(Watch.Probe);

    EXPECT_EQ(Data()->ScanResult.Code, 0);
    ASSERT_GE(Watch.Delivered, 30000);
    auto* Images = DynamicCast<TXDRImagesFrm>(View()->FrameOf(wpImages));
    ASSERT_TRUE(Images);
    EXPECT_EQ(Images->RecoveredList()->Items()->Count(), Watch.Delivered);
    // Every probe was answered within a part, and the window painted
    // between that part and the next.
    const Integer Part = TXCustomEngine::PartLimit;
    ASSERT_GE(Integer(Watch.Answers.size()), Watch.Delivered / Part);
    for (const auto& [Posted, Answered] : Watch.Answers)
        EXPECT_LE(Answered - Posted, Part);
    EXPECT_TRUE(Watch.Unpainted.empty()) << Watch.Unpainted.size() << " parts began before a paint";
    // Stop, pressed amid the burst, was asked about within the part.
    ASSERT_GE(Watch.StopAnsweredAt, 0);
    EXPECT_LE(Watch.StopAnsweredAt - Watch.StopPostedAt, Part);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Buttons, "TXCmdStopContinue");
}

// The copy of a card proposes a name beside the image opened last that
// nothing has.
TEST_F(WizardFlow, ACopyNeverProposesAnExistingFile)
{
    Build<TWizardFlowEngine>();
    Advanced(true);
    Next();
    const auto Last = Temp.Path() / "card.bin";
    std::ofstream(Last) << "opened last";
    std::ofstream(Temp.Path() / "card (2).bin") << "another";
    Data()->ImageFileName = UTF8ToString(Last.string());
    std::string Proposed;
    TCommonChooser::OnFallbackShow() = [&Proposed](TForm& Form, TEdit& Edit) {
        Proposed = StringToUTF8(Edit.Text());
        Form.SetModalResult(mrCancel);
    };
    ChooseAction(1);
    Next();
    EXPECT_EQ(Page(), wpAction);
    EXPECT_TRUE(Proposed.ends_with("card (3).bin")) << Proposed;
    EXPECT_EQ(ReadFileBytes(Last).size(), std::string("opened last").size());
}

// The found files with a landscape and a portrait photo in the preview,
// maximised on each screen and at the least size: each picture whole inside
// its panel; the list as wide as its view needs (every column of the
// details, a few thumbnails abreast) unless the preview would lose its
// caption, and then the details scroll sideways to their last column.
TEST_F(WizardRun, GalleryOfThePreview)
{
    Testing::TFatImage Photos(Temp.Path() / "photos.bin", 16, 4096, 1);
    Photos.MakeFolder("DCIM");
    Photos.PutFile("DCIM/WIDE.JPG", WorkTest::MakeJpeg(Temp, 3, "640x360"));
    Photos.PutFile("DCIM/TALL.JPG", WorkTest::MakeJpeg(Temp, 4, "300x600"));
    const Bytes PhotoBytes = ReadFileBytes(Photos.Path());
    TOwnedPtr<TFakeDevice> PhotoDevice(New<TFakeDevice>(RawBytes(PhotoBytes.begin(), PhotoBytes.end())));
    TFakeDeviceRegistration PhotoRegistered(u"/dev/fakephotos", PhotoDevice.get());
    struct TEngineFirst {
        TOwnedPtr<TXKXREngine>* Owned;
        ~TEngineFirst() { Owned->reset(); }
    } EngineFirst { &Engine };
    const struct {
        Integer Dpi, Width, Height;
    } Screens[] = { { 96, 1024, 768 }, { 144, 1024, 768 }, { 96, 800, 600 }, { 144, 800, 600 } };
    for (const auto& Screen : Screens) {
        const std::string At =
            "-" + std::to_string(Screen.Width) + "x" + std::to_string(Screen.Height) + "-" + std::to_string(Screen.Dpi);
        SCOPED_TRACE(At);
        Presenter.SetMonitors({ { { 0, 0, Screen.Width, Screen.Height }, { 0, 0, Screen.Width, Screen.Height - 28 },
            UINT(Screen.Dpi), UINT(Screen.Dpi), true } });
        TScreenAtDpi AtDpi(Screen.Dpi);
        Build();
        Window()->Show();
        ChooseDisk(u"/dev/fakephotos", Int64(PhotoBytes.size()));
        Next();
        Next();
        WaitForPage(wpImages);
        auto* Images = DynamicCast<TXDRImagesFrm>(View()->FrameOf(wpImages));
        ASSERT_TRUE(Images);
        TXDRFoundFilesList* List = Images->RecoveredList();
        TListItems* Items = List->Items();
        ASSERT_GE(Items->Count(), 2);
        // The list has what it needs, or the preview is down to its caption.
        auto ExpectListRoom = [&](const std::string& Size, Integer Needed) {
            const Integer Least =
                MeasureText(Images->Label2()->Font(), Images->Label2()->Caption()).cx + MulDiv(24, Screen.Dpi, 96);
            EXPECT_TRUE(List->Width() >= Needed || Images->ImagePanel()->Width() <= Least)
                << Size << ": list " << List->Width() << " of " << Needed << ", preview "
                << Images->ImagePanel()->Width();
        };
        const Integer Frame = 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL);
        for (const char* Size : { "maximised", "640x480" }) {
            if (std::string(Size) != "maximised") {
                Window()->SetWindowState(wsNormal);
                Window()->SetBounds(0, 0, MulDiv(624, Screen.Dpi, 96), MulDiv(448, Screen.Dpi, 96));
            }
            Pump();
            ExpectListRoom(Size, 4 * List->IconSpacing().cx + Frame);
            if (std::string(Size) == "maximised")
                EXPECT_GE(List->ItemsPerRow(), 2) << "the thumbnails stand in one column";
            for (Integer I = 0; I < Items->Count(); ++I) {
                Items->Item(I)->SetSelected(true);
                Pump();
                const TRect Panel = Images->ImagePanel()->BoundsRect();
                const TRect Preview = Images->PreviewImage()->BoundsRect();
                EXPECT_LE(Preview.Right, Panel.Width()) << Size;
                EXPECT_GT(Preview.Height(), 0) << Size;
                EXPECT_FALSE(Images->Preview()->IsEmpty()) << Size;
                // The panel stands inside its parent, the picture inside the panel.
                TWinControl* Files = Images->ImagePanel()->Parent();
                EXPECT_LE(Panel.Right, Files->ClientWidth()) << Size;
                EXPECT_EQ(List->BoundsRect().Right, Panel.Left) << Size;
                SavePicture(Window()->Handle(),
                    "wizard-images-preview-" + std::string(Size) + "-" +
                        StringToUTF8(LowerCase(Items->Item(I)->Caption())) + At + ".png");
                Testing::ExpectSoundLayout(Window(), "wizard-images-preview-" + std::string(Size) + At);
            }
            EXPECT_EQ(Images->FoundGroupBox()->Caption(), u"Found Files: " + IntToStr(Items->Count())) << Size;
            // The details: the creation date shows whole in its column.
            Images->ShowDetailsBtn()->SetChecked(true);
            Images->ShowThnClick(Images->ShowDetailsBtn());
            Pump();
            TListColumn* Created = List->Columns()->Items(4);
            for (Integer I = 0; I < Items->Count(); ++I)
                EXPECT_LE(MeasureText(List->Font(), Items->Item(I)->SubItems()->Strings(3)).cx + 8, Created->Width())
                    << StringToUTF8(Items->Item(I)->SubItems()->Strings(3));
            ExpectListRoom(Size, List->ColumnsWidth() + Frame);
            // Columns wider than the list scroll sideways to the last one.
            // (Two rows: no upright strip takes from the width.)
            const Integer Hidden = List->ColumnsWidth() - List->ClientWidth();
            EXPECT_EQ(List->HorzScrollNeeded(), Hidden > 0) << Size;
            SavePicture(Window()->Handle(), "wizard-images-details-" + std::string(Size) + At + ".png");
            Testing::ExpectSoundLayout(Window(), "wizard-images-details-" + std::string(Size) + At);
            if (Hidden > 0) {
                // The strip's right arrow (no upright strip beside it: two
                // rows), clicked as a user clicks until nothing moves.
                const TPoint Arrow = List->ClientToScreen(
                    { List->ClientWidth() - 4, List->ClientHeight() - GetSystemMetrics(SM_CYHSCROLL) / 2 });
                for (Integer Press = 0; Press < 200 && List->HorzScrollPosition() < Hidden; ++Press) {
                    PostInput(TInputEvent::ButtonEvent({ Arrow.X, Arrow.Y }, mbiLeft, true));
                    PostInput(TInputEvent::ButtonEvent({ Arrow.X, Arrow.Y }, mbiLeft, false));
                    Pump();
                }
                EXPECT_GE(List->HorzScrollPosition(), Hidden) << Size << ": the last column is out of reach";
                Pump();
                SavePicture(Window()->Handle(), "wizard-images-details-scrolled-" + std::string(Size) + At + ".png");
            }
            Images->ShowThnBtn()->SetChecked(true);
            Images->ShowThnClick(Images->ShowThnBtn());
        }
        Engine.reset();
        Pump();
    }
    Presenter.SetMonitors({ { { 0, 0, 1024, 768 }, { 0, 0, 1024, 740 }, 96, 96, true } });
}

TEST_F(WizardFlow, TheMainDialogOwnsTheWindowOnTheEngineAndGoesWithIt)
{
    Build();
    TXKXRDialog* Dialog = View()->Dialog();
    ASSERT_NE(Dialog, nullptr);
    EXPECT_EQ(Dialog->Form(), Window());
    EXPECT_EQ(InterfaceToObject(View()->MainDialog.Get()), Dialog);
    EXPECT_EQ(Dialog->Owner(), Application);
    EXPECT_EQ(Window()->Owner(), Application);
    EXPECT_EQ(Dialog->Engine(), Engine.get());
    EXPECT_EQ(Window()->Engine(), Engine.get());
    EXPECT_NE(Dialog->Options(), nullptr);
    EXPECT_NE(Dialog->Data(), nullptr);
    // Hidden, the window stays the dialog's.
    Window()->Hide();
    Pump();
    EXPECT_EQ(Dialog->Form(), Window());
    auto Dialogs = [] {
        Integer N = 0;
        for (Integer I = 0; I < Application->ComponentCount(); ++I)
            N += DynamicCast<TXKXRDialog>(Application->Components(I)) != nullptr;
        return N;
    };
    EXPECT_EQ(Dialogs(), 1);
    TLifeWatch WindowWatch(Window()->LifeMark());
    Engine->ViewGear->UnsubscribeComponent(&Cancels);
    Engine.reset();
    Pump();
    EXPECT_TRUE(WindowWatch.Freed());
    EXPECT_EQ(Dialogs(), 0);
}
