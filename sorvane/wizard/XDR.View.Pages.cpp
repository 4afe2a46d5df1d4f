#include "sorvane/wizard/XDR.View.Pages.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XForms.MessageBox.h"
#include "sorvane/input/XCore.Streams.Buffered.h"
#include "sorvane/carving/XDR.Classes.h"
#include "sorvane/wizard/XDR.Dlgs.KXR.h"
#include "sorvane/work/XDR.Gears.Work.h"
#include "sorvane/wizard/XDR.View.h"
#include "platform/vcl/Forms.h"
#include <utility>
#include <vector>

X_REGISTER_CLASS(TXDRWizardPageState)
X_REGISTER_CLASS(TXDRWelcomeWizardPageState)
X_REGISTER_CLASS(TXDRActionWizardPageState)
X_REGISTER_CLASS(TXDRDiskWizardPageState)
X_REGISTER_CLASS(TXDRImageFileWizardPageState)
X_REGISTER_CLASS(TXDRImageFileFinishWizardPageState)
X_REGISTER_CLASS(TXDRFileTypesWizardPageState)
X_REGISTER_CLASS(TXDRScanningWizardPageState)
X_REGISTER_CLASS(TXDRImagesWizardPageState)
X_REGISTER_CLASS(TXDRImagesPreviewWizardPageState)
X_REGISTER_CLASS(TXDRRestoringWizardPageState)
X_REGISTER_CLASS(TXDRFinishWizardPageState)

// ---- TXDRWizardPageState ----

void TXDRWizardPageState::Create(IPtr<IInterface> AHost, IPtr<TFrame> AFrame)
{
    Engine = AHost ? DynamicCast<TXDREngine>(InterfaceToObject(AHost.Get())) : nullptr;
    inherited::Create(std::move(AHost), std::move(AFrame));
}

TXDRDataGear* TXDRWizardPageState::Data() const
{
    return Engine ? Engine->DataGear.get() : nullptr;
}

TCustomForm* TXDRWizardPageState::Window() const
{
    auto* Host = Pages ? Pages->Host() : nullptr;
    TWinControl* Control = Host ? Host->GetHostControl() : nullptr;
    return Control ? GetParentForm(Control) : nullptr;
}

void TXDRWizardPageState::HideMode()
{
    SetControl(u"Mode", String(), false, true);
}

void TXDRWizardPageState::NormalWindow()
{
    if (TCustomForm* Form = Window()) {
        // The designed size at the screen's resolution (640 × 480 pixels
        // would cut the command bar off above 96 dots per inch), as far as
        // the screen holds it.
        if (auto* Wizard = DynamicCast<TXKXRFrm>(Form))
            Wizard->ShowNormal(ScaleToDPI(640), ScaleToDPI(480));
        else {
            Form->SetWindowState(wsNormal);
            Form->SetBounds(Form->Left(), Form->Top(), ScaleToDPI(640), ScaleToDPI(480));
        }
    }
}

void TXDRWizardPageState::MaximizeWindow()
{
    if (auto* Wizard = DynamicCast<TXKXRFrm>(Window()))
        Wizard->Maximise();
    else if (TCustomForm* Form = Window())
        Form->SetWindowState(wsMaximized);
}

void TXDRWizardPageState::CloseWindow()
{
    if (TCustomForm* Form = Window())
        Form->Close();
}

void TXDRWizardPageState::CloseSource()
{
    auto* Gear = Engine ? DynamicCast<TXDRWorkerGear>(Engine->WorkerGear.get()) : nullptr;
    // A running operation keeps its source; it closes it when it ends.
    if (!Gear || Gear->Thread())
        return;
    TXDRData* Work = Gear->Data();
    Work->ImageIO()->Close();
    Work->DiskIO()->Close();
    Work->Source = nullptr;
}

Integer TXDRWizardPageState::Ask(const String& Text, Integer Icon, TClass Buttons, Integer DefaultTag)
{
    return MessageBoxProc ? MessageBoxProc(Text, String(), TXMessageIcon(Icon), DefaultTag, Buttons) : 2;
}

namespace {

// Stop questions showing now: one operation runs at a time, so at most one.
Integer StopQuestionsOpen = 0;
// What the end of the operation left for after its question's loop.
std::vector<std::function<void()>> AfterStopQuestion;

}

bool TXDRWizardPageState::AskStop(Cardinal TextId)
{
    Integer Answer = 0;
    {
        ++StopQuestionsOpen;
        struct TClosed {
            ~TClosed() { --StopQuestionsOpen; }
        } Closed;
        Answer = Ask(Word(TextId), IDI_QUESTION, TXCmdStopContinue::StaticClass(), 7);
    }
    // The question's loop has ended: what the operation's end holds back
    // (a page change, a box) runs now, before the caller reads the answer.
    for (auto Then = std::exchange(AfterStopQuestion, {}); auto& Step : Then)
        Step();
    return Answer == 6;
}

void TXDRWizardPageState::WithdrawStopQuestion(std::function<void()> Then)
{
    if (StopQuestionsOpen == 0) {
        Then();
        return;
    }
    AfterStopQuestion.push_back(std::move(Then));
    if (!Screen)
        return;
    // The question is the innermost modal window: the last made modal.
    for (Integer I = Screen->FormCount() - 1; I >= 0; --I)
        if (TCustomForm* Form = Screen->Forms(I); Form->FormState().Contains(fsModal)) {
            Form->SetModalResult(mrCancel);
            return;
        }
}

String TXDRWizardPageState::Word(Cardinal Id)
{
    return LgWord(Id);
}

// ---- Welcome ----

void TXDRWelcomeWizardPageState::Enter(TXKXRPageID FromPage)
{
    SetHeader(Application ? Application->Title() : String(), 0);
    HidePrevious();
    SetNext(Word(wPageNextStep), true);
    SetCancel(Word(wPageExit));
    SetControl(u"Mode", String(), true, true);
    // The window first shows at the size the other pages give it (and
    // leave it at when they lead back here), so the command bar's buttons
    // stay where they are when the user comes back.
    if (FromPage == wpNone)
        NormalWindow();
}

TXKXRPageID TXDRWelcomeWizardPageState::GetNextPage()
{
    TXDRDataGear* D = Data();
    if (D && D->Advanced)
        return wpAction;
    if (D)
        D->Action = 0;
    return wpDisk;
}

bool TXDRWelcomeWizardPageState::CanCancel(TXKXRPageID&)
{
    CloseWindow();
    return true;
}

// ---- Action ----

void TXDRActionWizardPageState::Create(IPtr<IInterface> AHost, IPtr<TFrame> AFrame)
{
    inherited::Create(std::move(AHost), std::move(AFrame));
    PreviousPage = wpWelcome;
    NextPage = wpDisk;
}

void TXDRActionWizardPageState::Enter(TXKXRPageID)
{
    SetHeader(Word(wPageSelectAction), 0);
    HideMode();
    ShowPrevious();
    ShowNext();
    ShowCancel();
    NormalWindow();
    CloseSource();
}

void TXDRActionWizardPageState::AspectReceived(IXNotification* Notification)
{
    if (auto* Chosen = DynamicCast<TXDRSelectedActionAspect>(Notification ? Notification->GetAspect() : nullptr)) {
        Action = Chosen->Action;
        if (TXDRDataGear* D = Data())
            D->Action = Action;
        NextPage = Action == 1 ? wpImageFileDisk : Action == 2 ? wpFileTypes : wpDisk;
    }
    inherited::AspectReceived(Notification);
}

TXKXRPageID TXDRActionWizardPageState::GetNextPage()
{
    TXDRDataGear* D = Data();
    if (!D || (Action != 1 && Action != 2))
        return NextPage;
    try {
        TXDRImageFileCommand* Command = Action == 1
            ? static_cast<TXDRImageFileCommand*>(New<TXDRSaveImageFileCommand>(D->ImageFileName))
            : New<TXDROpenImageFileCommand>(D->ImageFileName);
        IPtr<IXCommand> Held(Command);
        Command->Execute();
        if (!Command->Done)
            return PageID;
        D->ImageFileName = Command->FileName;
        return NextPage;
    } catch (const std::exception&) {
        return PageID;
    }
}

bool TXDRActionWizardPageState::CanCancel(TXKXRPageID& Page)
{
    Page = wpWelcome;
    return true;
}

// ---- Disk ----

void TXDRDiskWizardPageState::Enter(TXKXRPageID)
{
    SetHeader(Word(wPageSelectDrive), 0);
    HideMode();
    ShowPrevious();
    ShowNextFor(Data() ? Data()->DiskName() : String());
    ShowCancel();
    NormalWindow();
    CloseSource();
}

String TXDRDiskWizardPageState::NextCaption()
{
    return Word(wWizardNext) + u" >";
}

void TXDRDiskWizardPageState::ShowNextFor(const String& Disk)
{
    SetNext(NextCaption(), !Disk.empty());
}

TXKXRPageID TXDRDiskWizardPageState::GetNextPage()
{
    // Nothing to read: the scan would only report a card that is gone.
    return Data() && Data()->DiskName().empty() ? PageID : inherited::GetNextPage();
}

bool TXDRDiskWizardPageState::CanCancel(TXKXRPageID& Page)
{
    Page = wpWelcome;
    return true;
}

void TXDRDiskWizardPageState::AspectReceived(IXNotification* Notification)
{
    if (auto* Chosen = DynamicCast<TXDiskAspect>(Notification ? Notification->GetAspect() : nullptr)) {
        DiskRefused = Chosen->Flag;
        if (Active)
            ShowNextFor(Chosen->Disk);
    }
    inherited::AspectReceived(Notification);
}

// ---- ImageFile ----

namespace {

// The frame's page data with a flag: Kind's aspect replaces the plain
// page-data aspect; any other notification passes as it is.
template<class TFlagAspect>
IPtr<IXNotification> FlaggedPageData(IXNotification* Notification, Byte Flag)
{
    TXCustomAspect* Aspect = Notification ? Notification->GetAspect() : nullptr;
    if (!Aspect || Aspect->ClassType() != TXDialogInitPageDataAspect::StaticClass())
        return IPtr<IXNotification>(Notification);
    auto* Flagged = New<TFlagAspect>();
    Flagged->Value = Flag;
    return NewNotification(Flagged);
}

}

void TXDRImageFileWizardPageState::Enter(TXKXRPageID)
{
    SetHeader(Word(wPagePleaseWait) + u"...", 1);
    HideMode();
    HidePrevious();
    HideNext();
    SetCancel(Word(wPageStop));
}

void TXDRImageFileWizardPageState::InitPageData(IXNotification* Notification)
{
    inherited::InitPageData(FlaggedPageData<TXDRDialogInitPageDataSaveAspect>(Notification, 0).Get());
}

void TXDRImageFileWizardPageState::Entered()
{
    // The log is cleared once the frame is on the window: its text
    // control needs its window.
    Tell(New<TXLogClearAspect>());
    Send(New<TXDRActionImageFile>());
}

bool TXDRImageFileWizardPageState::CanCancel(TXKXRPageID&)
{
    return AskStop(wPageStopCopy);
}

// ---- ImageFileFinish ----

void TXDRImageFileFinishWizardPageState::Enter(TXKXRPageID)
{
    const Integer Code = Data() ? Data()->ImageResult.Code : 0;
    // A card read only up to a point leaves an image of that part; the
    // log says how far.
    const Cardinal Header = Code == 0 ? wPageImageDone
        : Code == 1                   ? wPageImageCancelled
        : Code == xecSourceEnded      ? wPageImageIncomplete
                                      : wPageImageFailed;
    SetHeader(Word(Header) + u"!", 0);
    HideMode();
    HidePrevious();
    HideNext();
    SetCancel(Word(wPageFinishButton));
}

void TXDRImageFileFinishWizardPageState::InitPageData(IXNotification* Notification)
{
    inherited::InitPageData(FlaggedPageData<TXDRDialogInitPageDataSaveAspect>(Notification, 1).Get());
}

bool TXDRImageFileFinishWizardPageState::CanCancel(TXKXRPageID& Page)
{
    Page = wpWelcome;
    return true;
}

// ---- FileTypes ----

void TXDRFileTypesWizardPageState::Enter(TXKXRPageID FromPage)
{
    PreviousPage = FromPage;
    SetHeader(Word(wPageFileTypes), 0);
    HideMode();
    ShowPrevious();
    SetNext(Word(wPageNextStep), true);
    SetCancel(Word(wWizardCancel));
}

bool TXDRFileTypesWizardPageState::CanCancel(TXKXRPageID& Page)
{
    Page = wpWelcome;
    return true;
}

// ---- Scanning ----

void TXDRScanningWizardPageState::Enter(TXKXRPageID)
{
    SetHeader(Word(wPagePleaseWait) + u"...", 1);
    HideMode();
    HidePrevious();
    HideNext();
    SetCancel(Word(wPageStop));
    // The frame empties its list for the new scan.
    Tell(New<TXDialogInitDataAspect>());
}

void TXDRScanningWizardPageState::InitPageData(IXNotification* Notification)
{
    inherited::InitPageData(FlaggedPageData<TXDRDialogInitPageDataPreviewAspect>(Notification, 0).Get());
}

void TXDRScanningWizardPageState::Entered()
{
    MaximizeWindow();
    Send(New<TXDRActionDeepScan>());
}

bool TXDRScanningWizardPageState::CanCancel(TXKXRPageID&)
{
    return AskStop(wPageStopScan);
}

// ---- Images ----

void TXDRImagesWizardPageState::Enter(TXKXRPageID)
{
    const TXErrorData Result = Data() ? Data()->ScanResult : TXErrorData {};
    // A card that could not be read to its end: the header says how far.
    if (const Int64 Read = SourceEndOf(Result); Read >= 0)
        SetHeader(xStr::FormatSafe(Word(wPageScanCardEnded), { xStr::ByteSizeText(double(Read)) }), 0);
    else
        SetHeader(Word(Result.Code != 0 ? wPageScanStopped : wPageScanDone), 0);
    // As large as while the scan ran, also when a restore that failed
    // comes back here from the smaller restoring window.
    MaximizeWindow();
    HideMode();
    HidePrevious();
    SetNext(Word(wPageRecoverButton), true);
    SetCancel(Word(wPageExit));
}

void TXDRImagesWizardPageState::Entered()
{
    TXDRDataGear* D = Data();
    if (!D || D->FoundFiles()->Count() > 0)
        return;
    if (Engine->NoFilesHook)
        Engine->NoFilesHook();
    // Posted: the page gear is still inside the change to this page.
    PostNotification(NewNotification(New<TXActionPreviousAspect>()).Get());
}

TXKXRPageID TXDRImagesWizardPageState::GetNextPage()
{
    TXDRDataGear* D = Data();
    if (!D)
        return PageID;
    if (!TXDRFileItemsAnySelected(D->FoundFiles())) {
        Ask(NothingCheckedText(), IDI_EXCLAMATION, TXCmdOK::StaticClass(), 1);
        return PageID;
    }
    auto* Select = New<TXDRSelectRestoreFolderCommand>();
    IPtr<IXCommand> HeldSelect(Select);
    Select->Execute();
    if (Select->Folder.empty())
        return PageID;
    const String Source = D->Action == 2 ? String() : D->DiskName();
    auto* Check =
        New<TXDRCheckDiskAndRestoreFolderCommand>(Source, Select->Folder, TXDRFileItemsSelectedSize(D->FoundFiles()));
    IPtr<IXCommand> HeldCheck(Check);
    Check->Execute();
    if (!Check->Done)
        return PageID;
    D->RestoreFolder = Select->Folder;
    return NextPage;
}

bool TXDRImagesWizardPageState::CanClose()
{
    TXDRDataGear* D = Data();
    return D && D->FoundFiles()->Count() == 0;
}

bool TXDRImagesWizardPageState::CanCancel(TXKXRPageID&)
{
    bool Checked = false;
    const Integer Answer = MessageBoxCheckProc
        ? MessageBoxCheckProc(Word(wPageLeaveFiles), String(), Word(wPageLeaveCheck), TXMessageIcon(IDI_EXCLAMATION), 1,
              2, TXCmdBackExit::StaticClass(), Checked)
        : 1;
    if (Answer != 2 || !Checked)
        return false;
    if (Engine && Engine->ExitHook)
        Engine->ExitHook();
    if (Application)
        Application->Terminate();
    return true;
}

void TXDRImagesPreviewWizardPageState::InitPageData(IXNotification* Notification)
{
    inherited::InitPageData(FlaggedPageData<TXDRDialogInitPageDataPreviewAspect>(Notification, 1).Get());
}

// ---- Restoring ----

void TXDRRestoringWizardPageState::Enter(TXKXRPageID)
{
    SetHeader(Word(wPageRestoring) + u"...", 1);
    HideMode();
    HidePrevious();
    HideNext();
    ShowCancel();
    NormalWindow();
    // The page tells what goes where before the first file is written.
    if (TXDRDataGear* D = Data())
        Tell(New<TXDialogInitFolderAspect>(D->RestoreFolder));
}

void TXDRRestoringWizardPageState::Entered()
{
    Send(New<TXDRActionRestoreFiles>());
}

bool TXDRRestoringWizardPageState::CanCancel(TXKXRPageID&)
{
    return AskStop(wPageStopCopy);
}

// ---- Finish ----

void TXDRFinishWizardPageState::Enter(TXKXRPageID)
{
    TXDRDataGear* D = Data();
    const Integer Code = D ? D->RestoreResult.Code : 0;
    SetHeader(Word(Code == 0 ? wPageRestoreDone : Code == 1 ? wPageRestoreStopped : wPageRestoreIncomplete) + u"!", 0);
    HideMode();
    // A restore that did not write every chosen file leads back to the
    // found files, so the rest can go to another folder.
    PreviousPage = Code != 0 ? wpImages : wpNone;
    if (Code != 0)
        ShowPrevious();
    else
        HidePrevious();
    HideNext();
    SetCancel(Word(wPageFinishButton));
    if (D)
        Tell(New<TXDialogInitFolderAspect>(D->RestoreFolder));
}

bool TXDRFinishWizardPageState::CanCancel(TXKXRPageID& Page)
{
    Page = wpWelcome;
    return true;
}
