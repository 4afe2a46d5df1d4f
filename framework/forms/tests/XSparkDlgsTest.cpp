// Generic dialogs: the form they make and drive through IXForm, the
// requests that close them, and the options and data that travel.
#include "framework/forms/tests/FormsTestSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "framework/forms/XDlg.h"
#include "framework/forms/XSpark.Dlgs.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include <type_traits>

using namespace FormsTests;
using namespace XSpark::Dlgs;

namespace {

class TProbeOptions : public TXComponent {
    X_CLASS_TEMPLATE(TProbeOptions, TXComponent, u"TProbeOptions")
public:
    // Forms that read these options take Title for their caption.
    String Title = u"probe";
};

class TProbeData : public TXComponent {
    X_CLASS_TEMPLATE(TProbeData, TXComponent, u"TProbeData")
public:
    String Text = u"stored";
};

// A form whose content reads the options and the data and writes the data.
class TProbeForm : public TXCustomForm,
                   public IXOptionsReader<TProbeOptions*>,
                   public IXDataReader<TProbeData*>,
                   public IXDataWriter<TProbeData*> {
    X_CLASS_TEMPLATE(TProbeForm, TXCustomForm, u"TProbeForm")
    X_INTERFACES(TProbeForm, IXOptionsReader<TProbeOptions*>, IXDataReader<TProbeData*>, IXDataWriter<TProbeData*>)
    X_FORWARD_IINTERFACE(TXCustomForm)
public:
    // Counters shared by every probe form: Reads counts ReadData calls and Made counts forms made.
    // The fixture resets both for each test.
    static inline Integer Reads = 0;
    static inline Integer Made = 0;
    void Create(TComponent* AOwner) override
    {
        inherited::Create(AOwner);
        ++Made;
    }
    void ReadOptions(TProbeOptions* Options) override { TForm::SetCaption(Options->Title); }
    void ReadData(TProbeData* Data) override
    {
        ++Reads;
        Edited = Data->Text;
    }
    // The dialog calls this for results other than 2 only, which is why Cancel keeps "stored".
    void WriteData(TProbeData* Data) override { Data->Text = Edited; }
    String Edited;
};

using TProbeDlgBase = TXDialog<TProbeOptions, TProbeData>;

class TProbeDlg : public TProbeDlgBase {
    X_CLASS_TEMPLATE(TProbeDlg, TProbeDlgBase, u"TProbeDlg")
public:
    // Make sets these before New because InitDialog reads them while the dialog is being made.
    static inline TClass NextForm = nullptr;
    static inline bool NextAutoFree = true;
    void InitDialog() override
    {
        SetFormClass(NextForm);
        SetAutoFree(NextAutoFree);
        // Only the width 260 reaches the probe form; its caption comes from the options object
        // instead.
        FormOptions()->SetCaption(u"Generic");
        FormOptions()->SetWidth(260);
    }
};

class GenericDialogs : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        TProbeForm::Reads = TProbeForm::Made = 0;
    }
    void TearDown() override
    {
        // Statics go back to their defaults so a later test does not inherit a form class or
        // auto-free setting.
        FreeAndNil(Dialog);
        TProbeDlg::NextForm = nullptr;
        TProbeDlg::NextAutoFree = true;
        Application->ProcessMessages();
        TSkinnedFixture::TearDown();
    }
    TProbeDlg* Make(TClass FormClass, bool AutoFree = true)
    {
        TProbeDlg::NextForm = FormClass;
        TProbeDlg::NextAutoFree = AutoFree;
        Dialog = New<TProbeDlg>(nullptr);
        return Dialog;
    }
    // A plain cast down to the probe form, so it holds only while the dialog was made with
    // TProbeForm.
    TProbeForm* Form() { return static_cast<TProbeForm*>(static_cast<TXCustomForm*>(Dialog->Form())); }
    // What the content of the running form asks for.
    void Request(Integer Action) { Form()->RequestAction(Form(), Action, 0); }

    Testing::TModalScript Player;
    TProbeDlg* Dialog = nullptr;
};

}

TEST_F(GenericDialogs, RequestActionsOneToTenCloseAndResultTwoKeepsTheData)
{
    Make(TProbeForm::StaticClass());
    for (const Integer Action : { 1, 2, 6, 10 }) {
        Dialog->Data()->Text = u"stored";
        // The scripted step runs while Execute's form is modal.
        Player.Start({ [&] {
            // The form options first, then the options object's reader.
            EXPECT_EQ(Form()->Caption(), u"probe");
            EXPECT_EQ(Form()->ClientWidth(), 260);
            EXPECT_EQ(Form()->Edited, u"stored");
            Form()->Edited = u"edited";
            // Neither 0 nor 11 is a dialog result: the form stays.
            Request(0);
            Request(11);
            EXPECT_TRUE(Dialog->IsModal());
            // Any of 1, 2, 6 and 10 ends the run, and Execute answers it.
            Request(Action);
        } });
        EXPECT_EQ(Dialog->Execute(), Action);
        EXPECT_EQ(Dialog->Data()->Text, Action == 2 ? u"stored" : u"edited") << Action;
        // Auto-free: the hidden form is let go.
        EXPECT_FALSE(Dialog->HasForm());
    }

    // Closed from its system menu: 2, and the data stays as it was.
    Dialog->Data()->Text = u"stored";
    Player.Start({ [&] {
        Form()->Edited = u"edited";
        PostMessage(Form()->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    } });
    // Closing from the system menu gives 2, so Edited is not written back.
    EXPECT_EQ(Dialog->Execute(), 2);
    EXPECT_EQ(Dialog->Data()->Text, u"stored");

    // Execute while the form is modal: 0, no second run.
    Integer Inner = -1;
    Player.Start({ [&] {
        // Execute called again inside the running one answers 0 at once; Request(1) then ends the
        // outer run with 1.
        Inner = Dialog->Execute();
        Request(1);
    } });
    EXPECT_EQ(Dialog->Execute(), 1);
    EXPECT_EQ(Inner, 0);
}

TEST_F(GenericDialogs, AKeptFormSurvivesHidingAndReadsAgainAtEveryShow)
{
    // With auto-free off, the form is made along with the dialog and kept between runs.
    Make(TProbeForm::StaticClass(), false);
    ASSERT_TRUE(Dialog->HasForm());
    EXPECT_TRUE(Dialog->IsCreated());
    for (int Run = 1; Run <= 2; ++Run) {
        Player.Start({ [&] { Request(1); } });
        EXPECT_TRUE(Dialog->ExecuteOK());
        EXPECT_TRUE(Dialog->HasForm());
        // ReadData runs once at each show, so Reads follows the number of runs.
        EXPECT_EQ(TProbeForm::Reads, Run);
    }
    EXPECT_TRUE(Dialog->ShowForm());
    EXPECT_TRUE(Dialog->IsVisible());
    // ShowForm reads the data too (a third read), while Made stays at one form for all shows.
    EXPECT_EQ(TProbeForm::Reads, 3);
    EXPECT_TRUE(Dialog->CloseDialog(1));
    EXPECT_FALSE(Dialog->IsVisible());
    EXPECT_EQ(TProbeForm::Made, 1);
    // Switched on again: the hidden form goes.
    Dialog->SetAutoFree(true);
    // Turning auto-free on frees the hidden form at once, and CloseDialog then has nothing to
    // close.
    EXPECT_FALSE(Dialog->HasForm());
    EXPECT_FALSE(Dialog->CloseDialog(1));
}

TEST_F(GenericDialogs, AFormClassWithoutIXFormGivesNoForm)
{
    // TForm answers no IXForm, TComponent is no form, and a null class names none. Each gives
    // Execute 0 and no form.
    for (TClass Class : { TForm::StaticClass(), TComponent::StaticClass(), TClass(nullptr) }) {
        Make(Class);
        EXPECT_EQ(Dialog->Execute(), 0);
        EXPECT_FALSE(Dialog->HasForm());
        EXPECT_FALSE(Dialog->ShowForm());
        FreeAndNil(Dialog);
    }
}

TEST_F(GenericDialogs, ObserversHearOfTheEndAndAFreedDialogIsNotTouched)
{
    Make(TProbeForm::StaticClass());
    struct TListener : TObject {
        Integer Destroying = 0;
        // Counts only the notifications whose aspect is TXDestroyingAspect.
        void Heard(IXNotification* N) { Destroying += DynamicCast<TXDestroyingAspect>(N->GetAspect()) != nullptr; }
    } Listener;
    Dialog->Subscribe(TXDestroyingAspect::StaticClass(), TXNotificationHandler::Of<&TListener::Heard>(&Listener));
    // The dialog is freed from inside its own run. Running keeps the pointer because FreeAndNil
    // nulls Dialog, and Execute still answers 2.
    Player.Start({ [&] { FreeAndNil(Dialog); } });
    TProbeDlg* Running = Dialog;
    EXPECT_EQ(Running->Execute(), 2);
    EXPECT_EQ(Dialog, nullptr);
    // The subscriber hears the destruction exactly once.
    EXPECT_EQ(Listener.Destroying, 1);
}

namespace {

// A content frame 200 x 100 that takes the dialog's options and data, and
// keeps every action it hears.
class TDialogContent : public TXCustomFrame,
                       public IXOptionsReader<TProbeOptions*>,
                       public IXDataReader<TProbeData*>,
                       public IXDataWriter<TProbeData*> {
    X_CLASS_TEMPLATE(TDialogContent, TXCustomFrame, u"TDialogContent")
    X_INTERFACES(TDialogContent, IXOptionsReader<TProbeOptions*>, IXDataReader<TProbeData*>, IXDataWriter<TProbeData*>)
    X_FORWARD_IINTERFACE(TXCustomFrame)
public:
    void Create(TComponent* AOwner) override
    {
        inherited::Create(AOwner);
        SetBounds(0, 0, 200, 100);
    }
    void ReadOptions(TProbeOptions* Options) override { Title = Options->Title; }
    void ReadData(TProbeData* Data) override { Edited = Data->Text; }
    void WriteData(TProbeData* Data) override { Data->Text = Edited; }
    void ProcessAction(IXNotification* Notification) override
    {
        // The aspect is taken as an action without a check. Passing it on lets the frame's own
        // handling run, and a dialog result there ends the run.
        Heard.push_back(DynamicCast<TXActionAspect>(Notification->GetAspect())->ActionID);
        inherited::ProcessAction(Notification);
    }
    String Title, Edited;
    std::vector<Integer> Heard;
};

// A button bar 32 high whose "buttons" report their tags as actions.
class TDialogActions : public TXCustomFrame {
    X_CLASS_TEMPLATE(TDialogActions, TXCustomFrame, u"TDialogActions")
public:
    void Create(TComponent* AOwner) override
    {
        inherited::Create(AOwner);
        SetBounds(0, 0, 120, 32);
    }
    // Broadcasts an action notification with Tag as its ID, sent by the bar.
    void Click(Integer Tag) { Broadcast(NewNotification(New<TXActionAspect>(Tag), this).Get()); }
};

using TProbeFrameDlgBase = TXFrameDialog<TProbeOptions, TProbeData, TWinControl>;

class TProbeFrameDlg : public TProbeFrameDlgBase {
    X_CLASS_TEMPLATE(TProbeFrameDlg, TProbeFrameDlgBase, u"TProbeFrameDlg")
public:
    static inline TClass NextContent = nullptr;
    static inline TClass NextActions = nullptr;
    void InitDialog() override
    {
        // The form is a plain TXCustomForm. The content and the bar come from the classes Make
        // stored.
        SetFormClass(TXCustomForm::StaticClass());
        SetContentFrameClass(NextContent);
        SetActionFrameClass(NextActions);
    }
};

class GenericFrameDialogs : public TSkinnedFixture {
protected:
    void TearDown() override
    {
        FreeAndNil(Dialog);
        Application->ProcessMessages();
        TSkinnedFixture::TearDown();
    }
    void Make(TClass Content, TClass Actions)
    {
        TProbeFrameDlg::NextContent = Content;
        TProbeFrameDlg::NextActions = Actions;
        Dialog = New<TProbeFrameDlg>(nullptr);
    }
    TXCustomForm* Form() { return static_cast<TXCustomForm*>(Dialog->Form()); }
    TDialogContent* Content() { return static_cast<TDialogContent*>(Dialog->ContentFrame()); }
    TDialogActions* Actions() { return static_cast<TDialogActions*>(Dialog->ActionFrame()); }

    Testing::TModalScript Player;
    TProbeFrameDlg* Dialog = nullptr;
};

}

TEST_F(GenericFrameDialogs, TheActionBarsButtonsReachTheContentAndCloseTheDialog)
{
    Make(TDialogContent::StaticClass(), TDialogActions::StaticClass());
    const struct {
        Integer Tag;
        Integer Result;
        const char16_t* Kept;
    } Cases[] = {
        { 1, 1, u"edited" }, // OK
        { 2, 2, u"stored" }, // Cancel keeps the data
        { 6, 6, u"edited" }, // any dialog result
    };
    for (const auto& Case : Cases) {
        Dialog->Data()->Text = u"stored";
        std::vector<Integer> Heard;
        Player.Start({ [&] {
            // The content's width, the content and the bar one above the other.
            EXPECT_EQ(Form()->ClientWidth(), 200);
            // The content's 100 plus the bar's 32 give 132.
            EXPECT_EQ(Form()->ClientHeight(), 132);
            EXPECT_EQ(Content()->Owner(), Form());
            EXPECT_EQ(Content()->Align(), alClient);
            EXPECT_EQ(Actions()->Align(), alBottom);
            EXPECT_EQ(Content()->BoundsRect(), Rect(0, 0, 200, 100));
            EXPECT_EQ(Content()->Title, u"probe");
            EXPECT_EQ(Content()->Edited, u"stored");
            Content()->Edited = u"edited";
            // No dialog result: the content hears it, the dialog stays.
            Actions()->Click(-35);
            Actions()->Click(11);
            EXPECT_TRUE(Dialog->IsModal());
            Actions()->Click(Case.Tag);
            // Copied inside the run because the content frame goes with the form afterwards, as
            // the null ContentFrame below shows.
            Heard = Content()->Heard;
        } });
        EXPECT_EQ(Dialog->Execute(), Case.Result);
        EXPECT_EQ(Heard, (std::vector<Integer> { -35, 11, Case.Tag }));
        EXPECT_EQ(Dialog->Data()->Text, Case.Kept) << Case.Tag;
        EXPECT_FALSE(Dialog->HasForm());
        EXPECT_EQ(Dialog->ContentFrame(), nullptr);
    }
}

TEST_F(GenericFrameDialogs, FramesThatAreNoControlsAreLeftOut)
{
    const struct {
        TClass Content, Actions;
        Integer Height;
    } Cases[] = {
        { TDialogContent::StaticClass(), nullptr, 100 }, // content alone
        { TDialogContent::StaticClass(), TComponent::StaticClass(), 100 }, // no control
        { TComponent::StaticClass(), TDialogActions::StaticClass(), 0 }, // the form's own size
    };
    // A TComponent in either role is no control and is left out. With no content the height is the
    // form's own, so Height 0 skips that check.
    for (const auto& Case : Cases) {
        Make(Case.Content, Case.Actions);
        ASSERT_TRUE(Dialog->ShowForm());
        EXPECT_EQ(Dialog->ContentFrame() != nullptr, Case.Content == TDialogContent::StaticClass());
        EXPECT_EQ(Dialog->ActionFrame() != nullptr, Case.Actions == TDialogActions::StaticClass());
        if (Case.Height)
            EXPECT_EQ(Form()->ClientHeight(), Case.Height);
        // The form is the frames' owner: a frame freed with it is forgotten.
        Dialog->SetAutoFree(false);
        Form()->Free();
        EXPECT_FALSE(Dialog->HasForm());
        EXPECT_EQ(Dialog->ContentFrame(), nullptr);
        EXPECT_EQ(Dialog->ActionFrame(), nullptr);
        FreeAndNil(Dialog);
    }
}

namespace {

// A form of the generic pair: its own design (caption, size) and the
// dialog's options and data through its content interfaces.
class TPairForm : public TProbeForm {
    X_CLASS_TEMPLATE(TPairForm, TProbeForm, u"TPairForm")
public:
    static inline bool Fail = false;
    void Create(TComponent* AOwner) override
    {
        // When Fail is set, the form throws before the base class makes anything; the dialog then
        // answers 2.
        if (Fail)
            throw Exception(u"no form");
        inherited::Create(AOwner);
        // The form's own design, which the dialog's form options do not override.
        SetClientSize(333, 111);
    }
};

using TPairBase = TXDialog<TProbeOptions, TProbeData, TPairForm>;

class TPairDlg : public TPairBase {
    X_CLASS_TEMPLATE(TPairDlg, TPairBase, u"TPairDlg")
public:
    static inline bool KeepForm = false;
    void InitDialog() override
    {
        // The dialog gets new options and data objects. The caption set through FormOptions does
        // not reach this form, whose caption comes from the options' Title.
        SetOptions(New<TProbeOptions>(nullptr));
        SetData(New<TProbeData>(nullptr));
        FormOptions()->SetCaption(u"not for this form");
        SetAutoFree(!KeepForm);
    }
};

// The class library's own form answers no IXForm.
using TPlainPairDlg = TXDialog<TProbeOptions, TProbeData, TForm>;

// The older dialog of the same name stays reachable beside the generic.
static_assert(std::is_base_of_v<TXCustomWinDialog, ::TXCustomDialog>);
// Compile-time checks only: the global TXCustomDialog derives from TXCustomWinDialog, and the
// namespace's TXCustomDialog template derives from TXDialog<>.
static_assert(std::is_base_of_v<TXDialog<>, XSpark::Dlgs::TXCustomDialog<TProbeOptions, TProbeData>>);

class GenericPair : public TSkinnedFixture {
protected:
    void TearDown() override
    {
        FreeAndNil(Dialog);
        TPairForm::Fail = false;
        TPairDlg::KeepForm = false;
        Application->ProcessMessages();
        TSkinnedFixture::TearDown();
    }
    TPairDlg* Make()
    {
        Dialog = New<TPairDlg>(nullptr);
        return Dialog;
    }
    Testing::TModalScript Player;
    TPairDlg* Dialog = nullptr;
};

}

TEST_F(GenericPair, TheFormKeepsItsDesignAndEndsThroughItsModalResult)
{
    Make();
    // The interface answers the same data object as Data(). No form exists before the first run,
    // because auto-free is on.
    IPtr<IXDialog<TProbeData*>> Held = Supports<IXDialog<TProbeData*>>(Dialog);
    ASSERT_TRUE(Held);
    EXPECT_EQ(Held->GetData(), Dialog->Data());
    EXPECT_FALSE(Dialog->HasForm());
    for (const Integer Result : { 1, 2, 7 }) {
        Dialog->Data()->Text = u"stored";
        Player.Start({ [&] {
            TPairForm* Form = Dialog->Form();
            ASSERT_NE(Form, nullptr);
            // Not the dialog's form options: the form's own design.
            EXPECT_EQ(Form->ClientWidth(), 333);
            EXPECT_EQ(Form->Caption(), u"probe"); // from the options object
            EXPECT_EQ(Form->Edited, u"stored");
            Form->Edited = u"edited";
            // A request is not how this form ends.
            Form->RequestAction(Form, 1, 0);
            EXPECT_TRUE(Dialog->IsModal());
            // The nested Execute answers 0 because a run is already going.
            EXPECT_EQ(Held->Execute(), 0); // modal already
            Form->SetModalResult(Result);
        } });
        EXPECT_EQ(Held->Execute(), Result);
        EXPECT_EQ(Dialog->Data()->Text, Result == 2 ? u"stored" : u"edited") << Result;
        EXPECT_FALSE(Dialog->HasForm());
    }
}

TEST_F(GenericPair, AKeptFormReadsAgainAndAFailedOrMissingFormIsAnswered)
{
    // With KeepForm set, the form is made with the dialog, and the same form serves both runs.
    TPairDlg::KeepForm = true;
    Make();
    ASSERT_TRUE(Dialog->HasForm());
    TPairForm* Kept = Dialog->Form();
    for (int Run = 1; Run <= 2; ++Run) {
        Dialog->Options()->Title = Run == 1 ? u"first" : u"second";
        Player.Start({ [&] { Dialog->CloseDialog(1); } });
        EXPECT_TRUE(Dialog->ExecuteOK());
        EXPECT_EQ(Dialog->Form(), Kept);
        // ReadOptions runs again at each run, so the caption follows the Title changed before it.
        EXPECT_EQ(Kept->Caption(), Run == 1 ? u"first" : u"second");
    }
    EXPECT_TRUE(Dialog->ShowForm());
    EXPECT_TRUE(Dialog->IsVisible());
    EXPECT_TRUE(Dialog->CloseDialog(1));
    EXPECT_FALSE(Dialog->IsVisible());
    FreeAndNil(Dialog);

    // A form that fails to be made: 2, nothing shown.
    TPairDlg::KeepForm = false;
    TPairForm::Fail = true;
    Make();
    // When making the form throws, Execute answers 2 and no form remains.
    EXPECT_EQ(Dialog->Execute(), 2);
    EXPECT_FALSE(Dialog->HasForm());
    FreeAndNil(Dialog);

    // A form class without IXForm: no form, 0.
    auto* Plain = New<TPlainPairDlg>(nullptr);
    // The plain TForm answers no IXForm, so Execute gives 0 and ShowForm false.
    EXPECT_EQ(Plain->Execute(), 0);
    EXPECT_FALSE(Plain->ShowForm());
    EXPECT_FALSE(Plain->HasForm());
    Plain->Free();
}

TEST_F(GenericPair, ADialogFreedDuringItsRunIsNotTouched)
{
    Make();
    Player.Start({ [&] { FreeAndNil(Dialog); } });
    TPairDlg* Running = Dialog;
    // Freed inside its run, the dialog still lets Execute answer 2, and FreeAndNil has nulled the
    // fixture's pointer, so TearDown frees nothing more.
    EXPECT_EQ(Running->Execute(), 2);
    EXPECT_EQ(Dialog, nullptr);
}
