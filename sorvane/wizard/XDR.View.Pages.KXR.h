// The recovery program's wizard: its page states, its page gear and the
// view gear that builds the window, the page frames and the states and
// wires them to the engine:
//
//     TOwnedPtr<TXKXREngine> Engine(CreateKXREngine(Settings, Skin, true));
//     // the window shows the Welcome page; the pages drive the engine
//
// Both graphs: Typical Welcome → Disk → Scanning → Images → Restoring →
// Finish; Advanced Welcome → Action → (0) Disk → FileTypes → Scanning ...,
// (1) ImageFileDisk → ImageFile → ImageFileFinish, (2) FileTypes →
// Scanning ... from a card image.
#pragma once
#include "sorvane/engine/XDR.Engine.h"
#include "sorvane/wizard/XDR.View.VCL.h"
#include "sorvane/wizard/XDR.View.Pages.h"
#include <functional>
#include <memory>
#include <vector>

class TXKXRFrm;
class TXKXRDialog;
class TXCustomFrame;

class TXKXRWelcomeWizardPageState : public TXDRWelcomeWizardPageState {
    X_CLASS(TXKXRWelcomeWizardPageState, TXDRWelcomeWizardPageState)
};

class TXKXRActionWizardPageState : public TXDRActionWizardPageState {
    X_CLASS(TXKXRActionWizardPageState, TXDRActionWizardPageState)
};

class TXKXRDiskWizardPageState : public TXDRDiskWizardPageState {
    X_CLASS(TXKXRDiskWizardPageState, TXDRDiskWizardPageState)
public:
    // Advanced: FileTypes; Typical: straight to the scan.
    TXKXRPageID GetNextPage() override;
    // Advanced: Action; Typical: Welcome.
    TXKXRPageID GetPreviousPage() override;

protected:
    // Typical mode names its Next button as the Welcome page does.
    String NextCaption() override;
};

class TXKXRImageFileDiskWizardPageState : public TXDRDiskWizardPageState {
    X_CLASS(TXKXRImageFileDiskWizardPageState, TXDRDiskWizardPageState)
public:
    // A drive that could not be opened is refused with a message.
    TXKXRPageID GetNextPage() override;
};

class TXKXRImageFileWizardPageState : public TXDRImageFileWizardPageState {
    X_CLASS(TXKXRImageFileWizardPageState, TXDRImageFileWizardPageState)
};

class TXKXRImageFileFinishWizardPageState : public TXDRImageFileFinishWizardPageState {
    X_CLASS(TXKXRImageFileFinishWizardPageState, TXDRImageFileFinishWizardPageState)
};

class TXKXRFileTypesWizardPageState : public TXDRFileTypesWizardPageState {
    X_CLASS(TXKXRFileTypesWizardPageState, TXDRFileTypesWizardPageState)
};

class TXKXRScanningWizardPageState : public TXDRScanningWizardPageState {
    X_CLASS(TXKXRScanningWizardPageState, TXDRScanningWizardPageState)
};

class TXKXRImagesWizardPageState : public TXDRImagesPreviewWizardPageState {
    X_CLASS(TXKXRImagesWizardPageState, TXDRImagesPreviewWizardPageState)
protected:
    String NothingCheckedText() override { return u"Please select at least one file to restore!"; }
};

class TXKXRRestoringWizardPageState : public TXDRRestoringWizardPageState {
    X_CLASS(TXKXRRestoringWizardPageState, TXDRRestoringWizardPageState)
};

class TXKXRFinishWizardPageState : public TXDRFinishWizardPageState {
    X_CLASS(TXKXRFinishWizardPageState, TXDRFinishWizardPageState)
};

class TXKXRWizardPageGear : public TXDRPageGearBase {
    X_CLASS(TXKXRWizardPageGear, TXDRPageGearBase)
public:
    // Adds State (owned from here on) and lets it reach the window.
    void AddState(TXDRWizardPageState* State);
    // The window's Next and Back buttons.
    void NextReceived(IXNotification*) { Next(); }
    void PreviousReceived(IXNotification*) { Previous(); }
    // The window's requests. A cancel or a close asks the page shown; a
    // page whose close only stops its work (the scan) keeps the window. A
    // question is modal, and the work it asks about may end while it
    // shows and move the wizard on: the end closes the question, and a
    // close asks the page shown by then.
    void RequestAction(IXNotification* Notification);

private:
    TLifeMark FLife;
};

// The view gear of the recovery program: with a user interface it builds
// the window, frames and states when the engine is assembled, and moves
// the wizard on when an operation ends.
class TXKXRViewGear : public TXDRVCLViewGear {
    X_CLASS(TXKXRViewGear, TXDRVCLViewGear)
public:
    ~TXKXRViewGear() override;
    void BeforeDestruction() override;

    // Set before the engine is assembled: build the window and pages.
    bool WithUserInterface = false;
    // The frame class of each page frame by its class name (GetClass
    // when empty); a class that is no frame gives an empty frame.
    std::function<TClass(const String& ClassName)> FrameClassOf;

    void Assemble(IXNotification* Notification) override;

    TXKXRWizardPageGear* PageGear() const { return FPageGear.get(); }
    TXKXRFrm* Window() const { return FWindow; }
    // The dialog object of the window (MainDialog answers it too).
    TXKXRDialog* Dialog() const { return FDialog; }
    // The frame of a page, or null.
    TXCustomFrame* FrameOf(TXKXRPageID Page) const;

    // Moves the wizard when an operation ends (TXOperationThreadTerminatedAspect).
    void OperationFinished(IXNotification* Notification);

private:
    // The page after the operation, and why it ended when it failed.
    void MoveOn(const String& Operation, const TXErrorData& Error);
    // Expires with the gear: a move held back for a question's end is
    // dropped when the gear has gone meanwhile.
    std::shared_ptr<const void> FAlive = std::make_shared<int>(0);
    TOwnedPtr<TXKXRWizardPageGear> FPageGear;
    TXKXRFrm* FWindow = nullptr;
    IPtr<IXObserverKeeper> FWindowKeeper;
    TXKXRDialog* FDialog = nullptr; // owned by the application, freed here
    IPtr<IXObserverKeeper> FDialogKeeper;
    void DialogGone(IXNotification*);
    std::vector<TXCustomFrame*> FFrames; // owned
    std::vector<std::pair<TXKXRPageID, TXCustomFrame*>> FPageFrames;
    bool FInterfaceBuilt = false;

    void AssembleUserInterface();
    TXCustomFrame* NewFrame(const char16_t* ClassName);
    void AddState(TXDRWizardPageState* State, TXKXRPageID Page, TXKXRPageID Previous, TXKXRPageID Next,
        TXCustomFrame* Frame);
    // The log of the card-image page and the list of the found-file page
    // follow the engine.
    void LinkFrames(TXCustomFrame* ImageFile, TXCustomFrame* Images);
    void Pass(IXNotification* Notification);
    void FreeInterface();
};
