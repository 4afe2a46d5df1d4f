/*
 * Implements the recovery wizard's page states, its page gear and the view gear. On the first
 * Assemble that has a user interface and an engine, the view gear makes the page gear, the dialog
 * and its window, wires the window's events to both gears, then makes the frames and registers
 * each state with its page, its neighbours and its frame. States broadcast through the view gear.
 * When an operation ends, the move to the next page waits until the stop question is withdrawn.
 * FreeInterface undoes all of this and is run before destruction.
 */
#include "sorvane/wizard/XDR.View.Pages.KXR.h"
#include "framework/core/XCode.Trek.h"
#include "framework/core/XSpark.App.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.VCL.Frames.h"
#include "sorvane/wizard/XDR.Dlgs.ImageFile.h"
#include "sorvane/wizard/XDR.Dlgs.Images.h"
#include "sorvane/wizard/XDR.Frames.h"
#include "sorvane/input/XCore.Streams.Buffered.h"
#include "sorvane/carving/XDR.Classes.h"
#include "sorvane/wizard/XDR.Dlgs.KXR.h"
#include "sorvane/wizard/XDR.View.h"
#include "sorvane/carving/XDR.Work.P.h"
#include "sorvane/work/XDR.Gears.Work.h"
#include "platform/vcl/Forms.h"

X_REGISTER_CLASS(TXKXRWelcomeWizardPageState)
X_REGISTER_CLASS(TXKXRActionWizardPageState)
X_REGISTER_CLASS(TXKXRDiskWizardPageState)
X_REGISTER_CLASS(TXKXRImageFileDiskWizardPageState)
X_REGISTER_CLASS(TXKXRImageFileWizardPageState)
X_REGISTER_CLASS(TXKXRImageFileFinishWizardPageState)
X_REGISTER_CLASS(TXKXRFileTypesWizardPageState)
X_REGISTER_CLASS(TXKXRScanningWizardPageState)
X_REGISTER_CLASS(TXKXRImagesWizardPageState)
X_REGISTER_CLASS(TXKXRRestoringWizardPageState)
X_REGISTER_CLASS(TXKXRFinishWizardPageState)
X_REGISTER_CLASS(TXKXRWizardPageGear)
X_REGISTER_CLASS(TXKXRViewGear)

// ---- states ----

String TXKXRDiskWizardPageState::NextCaption()
{
    // Only Typical mode with data present gets the wPageNextStep caption; without data the
    // inherited caption is kept.
    return Data() && !Data()->Advanced ? Word(wPageNextStep) : inherited::NextCaption();
}

TXKXRPageID TXKXRDiskWizardPageState::GetNextPage()
{
    // The inherited answer equal to PageID means the page refused to go on, and that refusal is
    // passed on unchanged. Without data the scan comes next.
    if (inherited::GetNextPage() == PageID)
        return PageID;
    return Data() && Data()->Advanced ? wpFileTypes : wpScanning;
}

TXKXRPageID TXKXRDiskWizardPageState::GetPreviousPage()
{
    return Data() && Data()->Advanced ? wpAction : wpWelcome;
}

TXKXRPageID TXKXRImageFileDiskWizardPageState::GetNextPage()
{
    if (inherited::GetNextPage() == PageID)
        return PageID;
    if (DiskRefused) {
        // A modal message with one OK button; the wizard stays on this page.
        Ask(Word(wPageDriveRefused), IDI_EXCLAMATION, TXCmdOK::StaticClass(), 1);
        return PageID;
    }
    return NextPage;
}

// ---- the page gear ----

void TXKXRWizardPageGear::AddState(TXDRWizardPageState* State)
{
    // Set before AddPage, so the state already has its gear when it becomes a page.
    State->Pages = this;
    AddPage(State);
}

void TXKXRWizardPageGear::RequestAction(IXNotification* Notification)
{
    auto* Request = DynamicCast<TXRequestActionAspect>(Notification ? Notification->GetAspect() : nullptr);
    // Only a cancel or a close while a page is shown is handled here; every other request, or one
    // with no page, goes to the base.
    if (!Request || !Current() || (Request->Action != xacCancel && Request->Action != xacCloseRequest)) {
        inherited::RequestAction(Notification);
        return;
    }
    const bool Close = Request->Action == xacCloseRequest;
    // Held keeps the notification alive through modal questions, and Watch tells whether the gear
    // was freed during one.
    IPtr<IXNotification> Held(Notification);
    TLifeWatch Watch(FLife);
    auto CancelWork = [this] { Broadcast(NewNotification(New<TXActionCancelAspect>(0)).Get()); };
    // Each round asks another page, so the pages bound the rounds.
    for (size_t Round = 0; Round <= Pages().size(); ++Round) {
        auto* Asking = static_cast<TXDRWizardPageState*>(Current());
        if (!Asking)
            break;
        // A page that may close needs no question: the work is cancelled and the request is left
        // unhandled, so the close goes ahead.
        if (Close && Asking->CanClose()) {
            CancelWork();
            return;
        }
        TXKXRPageID Page = wpNone;
        // For a cancel, the page may name the page to go to; wpNone means none.
        const bool Agreed = Asking->CanCancel(Page);
        // The gear is gone, so nothing of it may be touched.
        if (Watch.Freed())
            return;
        // The question's cause went while it showed (its answer, if any,
        // no longer applies): a close asks the page shown now.
        if (Current() != Asking) {
            if (!Close)
                break;
            continue;
        }
        // A refusal leaves the loop, so the request is marked handled and the window stays.
        if (!Agreed)
            break;
        if (!Close) {
            if (Page != wpNone)
                GoToPage(Page);
            return;
        }
        CancelWork();
        // A page whose close only stops its work breaks out instead, so the request is marked
        // handled and the window stays open.
        if (!Asking->CloseStopsWork() || Watch.Freed())
            return;
        break;
    }
    if (!Watch.Freed())
        Request->SetHandled();
}

// ---- the view gear ----

TXKXRViewGear::~TXKXRViewGear() = default;

void TXKXRViewGear::BeforeDestruction()
{
    // Runs before the inherited teardown, so subscriptions, frames, window and dialog go while the
    // gear is still whole.
    FreeInterface();
    inherited::BeforeDestruction();
}

void TXKXRViewGear::Assemble(IXNotification* Notification)
{
    inherited::Assemble(Notification);
    // FInterfaceBuilt keeps this to one build; without an engine the build waits for a later
    // Assemble.
    if (WithUserInterface && !FInterfaceBuilt && Engine) {
        FInterfaceBuilt = true;
        AssembleUserInterface();
    }
}

TXCustomFrame* TXKXRViewGear::FrameOf(TXKXRPageID Page) const
{
    // First match wins. Pages share frames, so wpDisk and wpImageFileDisk both return the Disk
    // frame.
    for (const auto& [Id, Frame] : FPageFrames)
        if (Id == Page)
            return Frame;
    return nullptr;
}

TXCustomFrame* TXKXRViewGear::NewFrame(const char16_t* ClassName)
{
    // A page whose frame class is not linked in shows an empty frame.
    TClass Class = FrameClassOf ? FrameClassOf(ClassName) : GetClass(ClassName);
    if (!Class || !Class->InheritsFrom(TXCustomFrame::StaticClass()))
        Class = TXCustomFrame::StaticClass();
    // The frame's hooks find the engine while it is made.
    TXDRFrameEngineScope Scope(Engine);
    // Made with no owner: FFrames holds each frame and FreeInterface frees it.
    auto* Frame = Construct(static_cast<TXCustomFrame*>(Class->NewInstance()), static_cast<TComponent*>(nullptr));
    FFrames.push_back(Frame);
    return Frame;
}

void TXKXRViewGear::AddState(TXDRWizardPageState* State, TXKXRPageID Page, TXKXRPageID Previous, TXKXRPageID Next,
    TXCustomFrame* Frame)
{
    State->PageID = Page;
    State->PreviousPage = Previous;
    State->NextPage = Next;
    FPageGear->AddState(State);
    // Every notification of the state goes through Pass to the view gear's own subscribers.
    State->SubscribeAll(TXNotificationHandler::Of<&TXKXRViewGear::Pass>(this));
    // Kept in the order of the AddState calls, which FrameOf searches.
    FPageFrames.emplace_back(Page, Frame);
}

void TXKXRViewGear::LinkFrames(TXCustomFrame* ImageFile, TXCustomFrame* Images)
{
    // A fallback empty frame fails these casts and stays unlinked.
    if (auto* Log = DynamicCast<TXDRImageFileFrm>(ImageFile)) {
        Subscribe(TXLogClearAspect::StaticClass(), TXNotificationHandler::Of<&TXDRImageFileFrm::ClearLog>(Log));
        Subscribe(TXLogStringAspect::StaticClass(), TXNotificationHandler::Of<&TXDRImageFileFrm::AddLogLine>(Log));
    }
    if (auto* List = DynamicCast<TXDRImagesFrm>(Images)) {
        List->EnableGroups(true);
        Subscribe(TXDRAddFileAspect::StaticClass(), TXNotificationHandler::Of<&TXDRImagesFrm::AddFoundFile>(List));
        Subscribe(TXDRRefreshSelectedFilesAspect::StaticClass(),
            TXNotificationHandler::Of<&TXDRImagesFrm::RefreshChecks>(List));
    }
}

void TXKXRViewGear::Pass(IXNotification* Notification)
{
    Broadcast(Notification);
}

void TXKXRViewGear::AssembleUserInterface()
{
    // Thumbnails and the extension pictures at the screen's resolution.
    const Integer Thumb = ScaleToDPI(72);
    ThumbnailSize = TXSize { Thumb, Thumb };
    // The small extension pictures stay at 22 × 16; the large ones follow the scaled thumbnail
    // size.
    BuildSmallExtImages(22, 16);
    BuildLargeExtImages(Thumb, Thumb);

    IPtr<IInterface> EngineHost(static_cast<IXEngine*>(Engine));
    FPageGear.reset(New<TXKXRWizardPageGear>(EngineHost, u"Pages"));
    // The main dialog makes the program's window on the engine; the window
    // is held here as long as both live.
    FDialog = New<TXKXRDialog>(Application, Engine);
    // When the dialog is destroyed elsewhere, DialogGone clears the pointers, so FreeInterface
    // does not free it again.
    FDialog->GetObservable()->SubscribeKeeper(TXDestroyingAspect::StaticClass(), FDialogKeeper, TXKeeperCallback(),
        TXNotificationHandler::Of<&TXKXRViewGear::DialogGone>(this));
    MainDialog = IPtr<IInterface>(static_cast<IXLazy*>(FDialog));
    FWindow = FDialog->Form();
    // The window's destruction nulls FWindow for the same reason.
    FWindow->GetObservable()->SubscribeKeeper(
        TXDestroyingAspect::StaticClass(), FWindowKeeper, [this](TObject*) { FWindow = nullptr; },
        TXNotificationHandler::Of<&TXKXRViewGear::Pass>(this));
    FWindow->LoadBandImages();
    FWindow->SubscribeWizardAspects(FPageGear.get());
    FPageGear->SetHost(IPtr<IXWizardHost<TWinControl>>(FWindow));

    IXObservable* Events = FWindow->GetObservable();
    TXKXRWizardPageGear* Gear = FPageGear.get();
    const TXNotificationHandler Passed = TXNotificationHandler::Of<&TXKXRViewGear::Pass>(this);
    // TXActionAspect is subscribed twice: once passed on through the view gear and once relayed to
    // the page gear.
    Events->Subscribe(TXActionAspect::StaticClass(), Passed);
    Events->Subscribe(TXRequestActionAspect::StaticClass(),
        TXNotificationHandler::Of<&TXKXRWizardPageGear::RequestAction>(Gear));
    Events->Subscribe(TXActionAspect::StaticClass(), TXNotificationHandler::Of<&TXKXRWizardPageGear::Relay>(Gear));
    Events->Subscribe(TXActionNextAspect::StaticClass(),
        TXNotificationHandler::Of<&TXKXRWizardPageGear::NextReceived>(Gear));
    Events->Subscribe(TXActionPreviousAspect::StaticClass(),
        TXNotificationHandler::Of<&TXKXRWizardPageGear::PreviousReceived>(Gear));
    // The cancel broadcast by the page gear's CancelWork reaches the view gear's subscribers.
    Gear->Subscribe(TXActionCancelAspect::StaticClass(), Passed);
    Subscribe(TXOperationThreadTerminatedAspect::StaticClass(),
        TXNotificationHandler::Of<&TXKXRViewGear::OperationFinished>(this));
    // Found files go to the page gear as well as to the images frame linked in LinkFrames.
    Subscribe(TXDRAddFileAspect::StaticClass(), TXNotificationHandler::Of<&TXKXRWizardPageGear::Relay>(Gear));

    auto FrameIntf = [](TXCustomFrame* Frame) { return IPtr<IXControl<TWinControl>>(Frame); };

    TXCustomFrame* Welcome = NewFrame(u"TXDRWelcomeFrm");
    AddState(New<TXKXRWelcomeWizardPageState>(EngineHost, FrameIntf(Welcome)), wpWelcome, wpNone, wpAction, Welcome);
    TXCustomFrame* Action = NewFrame(u"TXDRActionFrm");
    AddState(New<TXKXRActionWizardPageState>(EngineHost, FrameIntf(Action)), wpAction, wpWelcome, wpDisk, Action);
    TXCustomFrame* Disk = NewFrame(u"TXDRDiskFrm");
    AddState(New<TXKXRDiskWizardPageState>(EngineHost, FrameIntf(Disk)), wpDisk, wpAction, wpFileTypes, Disk);
    // Shares the Disk frame with wpDisk, but leads on to the card-image pages.
    AddState(New<TXKXRImageFileDiskWizardPageState>(EngineHost, FrameIntf(Disk)), wpImageFileDisk, wpAction,
        wpImageFile, Disk);
    TXCustomFrame* ImageFile = NewFrame(u"TXDRImageFileFrm");
    AddState(New<TXKXRImageFileWizardPageState>(EngineHost, FrameIntf(ImageFile)), wpImageFile, wpNone,
        wpImageFileFinish, ImageFile);
    AddState(New<TXKXRImageFileFinishWizardPageState>(EngineHost, FrameIntf(ImageFile)), wpImageFileFinish, wpNone,
        wpNone, ImageFile);
    TXCustomFrame* FileTypes = NewFrame(u"TXDRFileTypesFrm");
    AddState(New<TXKXRFileTypesWizardPageState>(EngineHost, FrameIntf(FileTypes)), wpFileTypes, wpNone, wpScanning,
        FileTypes);
    TXCustomFrame* Images = NewFrame(u"TXDRImagesFrm");
    // Must follow the making of both frames it links.
    LinkFrames(ImageFile, Images);
    AddState(New<TXKXRScanningWizardPageState>(EngineHost, FrameIntf(Images)), wpScanning, wpNone, wpImages, Images);
    AddState(New<TXKXRImagesWizardPageState>(EngineHost, FrameIntf(Images)), wpImages, wpAction, wpRestoring, Images);
    TXCustomFrame* Restoring = NewFrame(u"TXDRRestoringFrm");
    AddState(New<TXKXRRestoringWizardPageState>(EngineHost, FrameIntf(Restoring)), wpRestoring, wpNone, wpFinish,
        Restoring);
    TXCustomFrame* Finish = NewFrame(u"TXDRFinishFrm");
    AddState(New<TXKXRFinishWizardPageState>(EngineHost, FrameIntf(Finish)), wpFinish, wpNone, wpNone, Finish);

    // Shows the first state added, Welcome.
    FPageGear->First();
    // Broadcast after every state exists, so each one gets the initial data.
    FPageGear->Broadcast(NewNotification(New<TXDialogInitDataAspect>()).Get());
}

void TXKXRViewGear::OperationFinished(IXNotification* Notification)
{
    auto* Ended = Notification ? DynamicCast<TXOperationThreadTerminatedAspect>(Notification->GetAspect()) : nullptr;
    // Ignored when the interface was never built or the engine is gone.
    if (!Ended || !FPageGear || !Engine)
        return;
    const bool Scan = Ended->Name == u"Scan" || Ended->Name == u"DeepScan";
    if (CodeTrekEnabled()) {
        // Only scans, restores and card-image operations are logged; any other name adds nothing.
        const String What = Scan          ? u"Scan finished: "
            : Ended->Name == u"Restore"   ? u"Restore finished: "
            : Ended->Name == u"ImageFile" ? u"Image file finished: "
                                          : String();
        if (!What.empty())
            CodeTrek()->Add(What + Ended->ErrorData.ToText());
    }
    // Nothing is left to stop: the page after the operation asks its own
    // question, if any, once the stop question has gone.
    TXDRWizardPageState::WithdrawStopQuestion(
        [this, Alive = std::weak_ptr<const void>(FAlive), Name = Ended->Name, Error = Ended->ErrorData] {
            if (!Alive.expired())
                MoveOn(Name, Error);
        });
}

void TXKXRViewGear::MoveOn(const String& Operation, const TXErrorData& Error)
{
    if (!FPageGear || !Engine)
        return;
    TXDRDataGear* D = Engine->DataGear.get();
    // For action 2 (the card image), the node named in a failure is the image file, not the disk.
    const String Node = D->Action == 2 ? D->ImageFileName : D->DiskName();
    auto Failed = [&] {
        // Held keeps the command alive while it executes.
        IPtr<IXCommand> Held(New<TXDRDiskDisconnectedCommand>(Error.Code, Error.SubCode, Node));
        static_cast<TXCommand*>(InterfaceToObject(Held.Get()))->Execute();
    };
    // A card read only up to some point: what was found, or written, is
    // shown with how far the card could be read.
    const bool CardEnded = Error.Code == xecSourceEnded;
    if (Operation == u"Scan" || Operation == u"DeepScan") {
        // Codes 0 and 1 are no failure, and neither is xecSourceEnded: a scan ending at the card's
        // end still moves on to the found files.
        if (Error.Code > 1 && !CardEnded) {
            Failed();
            // A failed scan returns to the disk page.
            FPageGear->GoToPage(wpDisk);
        } else
            FPageGear->Next();
    } else if (Operation == u"Restore") {
        // Files that could not be written beside others that were: the
        // finish page tells which, and where the others are.
        auto* Worker = DynamicCast<TXDRWorkerGear>(Engine->WorkerGear.get());
        const bool SomeWritten = Worker && Worker->Data() && Worker->Data()->RestoreCounts.Written > 0;
        // For example, xecWriteFailed with 3 files written still moves on to the finish page; with
        // none written the wizard goes back to the file list.
        if (Error.Code > 1 && !CardEnded && !(Error.Code == xecWriteFailed && SomeWritten)) {
            Failed();
            FPageGear->GoToPage(wpImages);
        } else
            FPageGear->Next();
    } else if (Operation == u"ImageFile")
        FPageGear->Next();
}

void TXKXRViewGear::FreeInterface()
{
    FWindowKeeper = nullptr;
    if (FWindow)
        FWindow->GetObservable()->UnsubscribeComponent(this);
    if (FPageGear) {
        if (FWindow)
            FWindow->GetObservable()->UnsubscribeComponent(FPageGear.get());
        FPageGear->UnsubscribeComponent(this);
        UnsubscribeComponent(FPageGear.get());
    }
    // The page gear and its states go before the frames they show.
    FPageGear.reset();
    // Drops the subscriptions made in LinkFrames before the frames are freed.
    for (TXCustomFrame* Frame : FFrames)
        UnsubscribeComponent(Frame);
    FPageFrames.clear();
    for (TXCustomFrame* Frame : FFrames) {
        // Each frame is taken out of its parent before it is freed.
        Frame->SetParent(nullptr);
        Frame->Free();
    }
    FFrames.clear();
    if (TXKXRFrm* Window = FWindow) {
        // FWindow is cleared before Free, so the window's destroying callback and any re-entry
        // find it already null.
        FWindow = nullptr;
        Window->Free();
    }
    // After the window: its free notification leaves the dialog without one.
    FDialogKeeper = nullptr;
    MainDialog = nullptr;
    if (TXKXRDialog* Dialog = FDialog) {
        FDialog = nullptr;
        Dialog->Free();
    }
}

void TXKXRViewGear::DialogGone(IXNotification*)
{
    // The dialog was destroyed elsewhere; with FDialog null, FreeInterface skips it.
    FDialog = nullptr;
    MainDialog = nullptr;
}
