// The recovery wizard's page states: what each page announces (header and
// buttons), what it sends to the engine, what it checks before the user
// may go on and where Cancel leads. The states are the same for any
// recovery program; XDR.View.Pages.KXR builds the program's wizard from
// them:
//
//     auto* Disk = New<TXDRDiskWizardPageState>(EngineHost, DiskFrame);
//     Disk->PageID = wpDisk;
//     Pages->AddState(Disk);
//
// A state reaches its engine through its host; the window through the
// page gear's host (normal size, maximised, closed).
#pragma once
#include "framework/forms/XSpark.Wiz.Pages.h"
#include "platform/vcl/Controls.h"
#include <functional>

class TXDREngine;
class TXDRDataGear;
class TCustomForm;

// The wizard's pages; wpNone is no page.
enum TXKXRPageID {
    wpNone,
    wpWelcome,
    wpAction,
    wpImageFileDisk,
    wpImageFile,
    wpImageFileFinish,
    wpDisk,
    wpFileTypes,
    wpScanning,
    wpImages,
    wpRestoring,
    wpFinish
};

using TXDRPageStateBase = TXWizardPageState<TXKXRPageID, TWinControl>;
using TXDRPageGearBase = TXWizardPageGear<TXKXRPageID, TWinControl>;

// Language texts of the pages.
inline constexpr Cardinal wPageNextStep = 0x81005E3Fu;
inline constexpr Cardinal wPageExit = 0x81008C1Fu;
inline constexpr Cardinal wPageSelectAction = 0x81003AF5u;
inline constexpr Cardinal wPageSelectDrive = 0x81004BE2u;
inline constexpr Cardinal wPageDriveRefused = 0x8600EA2Fu;
inline constexpr Cardinal wPagePleaseWait = 0x8100503Au;
inline constexpr Cardinal wPageStop = 0x81002A49u;
inline constexpr Cardinal wPageStopCopy = 0x86004670u;
inline constexpr Cardinal wPageImageDone = 0x8100D967u;
inline constexpr Cardinal wPageImageCancelled = 0x81009D8Eu;
inline constexpr Cardinal wPageImageFailed = 0x810077C6u;
inline constexpr Cardinal wPageImageIncomplete = 0x8600F123u;
inline constexpr Cardinal wPageFinishButton = 0x810048F4u;
inline constexpr Cardinal wPageFileTypes = 0x8100EE89u;
inline constexpr Cardinal wPageStopScan = 0x860069E4u;
inline constexpr Cardinal wPageScanStopped = 0x8100C3DAu;
inline constexpr Cardinal wPageScanDone = 0x810067CCu;
inline constexpr Cardinal wPageScanCardEnded = 0x8600F120u;
inline constexpr Cardinal wPageRecoverButton = 0x8100BF5Cu;
inline constexpr Cardinal wPageLeaveFiles = 0x8600E1DAu;
inline constexpr Cardinal wPageLeaveCheck = 0x82004822u;
inline constexpr Cardinal wPageRestoring = 0x8100D382u;
inline constexpr Cardinal wPageRestoreStopped = 0x810094F2u;
inline constexpr Cardinal wPageRestoreDone = 0x81006FF9u;
inline constexpr Cardinal wPageRestoreIncomplete = 0x8600F110u;
inline constexpr Cardinal wPageSelectFiles = 0x8600C238u;

// A page of the recovery wizard, hosted by its engine.
class TXDRWizardPageState : public TXDRPageStateBase {
    X_CLASS(TXDRWizardPageState, TXDRPageStateBase)
public:
    using inherited::Create;
    void Create(IPtr<IInterface> AHost, IPtr<TFrame> AFrame) override;

    TXDREngine* Engine = nullptr; // the host; not owned
    // The page gear that shows the state (set when it is added); borrowed.
    TXDRPageGearBase* Pages = nullptr;

    TXDRDataGear* Data() const;
    // The form the page gear's host control sits on; null without one.
    TCustomForm* Window() const;

    // A close asked on this page stops its work (after the page's own
    // question) and keeps the window, instead of closing it.
    virtual bool CloseStopsWork() const { return false; }

protected:
    // Common entry steps.
    void HideMode();
    void NormalWindow();
    void MaximizeWindow();
    void CloseWindow();
    // Closes the source of the last operation (the card or image file).
    void CloseSource();
    // To the view gear and, through it, the engine.
    void Send(TXCustomAspect* Aspect) { Tell(Aspect); }
    // The global message box; answers the pressed button's tag.
    static Integer Ask(const String& Text, Integer Icon, TClass Buttons, Integer DefaultTag);
    // Asks whether the running operation stops: True on Stop (6).
    static bool AskStop(Cardinal TextId);

public:
    // The end of the operation answers its stop question: the question
    // open, if any, closes as if Continue was pressed (its answer is not
    // used; the page that follows the operation asks its own). Then (what
    // follows the end: a page change, a box) runs once the question's
    // modal loop has ended, so a box it opens does not open inside that
    // loop, over the question; without a question, at once.
    static void WithdrawStopQuestion(std::function<void()> Then);
    static String Word(Cardinal Id);
};

class TXDRWelcomeWizardPageState : public TXDRWizardPageState {
    X_CLASS(TXDRWelcomeWizardPageState, TXDRWizardPageState)
public:
    void Enter(TXKXRPageID FromPage) override;
    // Advanced: the Action page; Typical: the Disk page, recovering from it.
    TXKXRPageID GetNextPage() override;
    // Closes the main window.
    bool CanCancel(TXKXRPageID& Page) override;
    bool CanClose() override { return true; }
};

class TXDRActionWizardPageState : public TXDRWizardPageState {
    X_CLASS(TXDRActionWizardPageState, TXDRWizardPageState)
public:
    void Create(IPtr<IInterface> AHost, IPtr<TFrame> AFrame) override;
    void Enter(TXKXRPageID FromPage) override;
    // Action 1 asks for the image file to write, 2 for the one to read;
    // no file chosen stays.
    TXKXRPageID GetNextPage() override;
    bool CanCancel(TXKXRPageID& Page) override;
    bool CanClose() override { return true; }
    // The frame's chosen action sets the next page.
    void AspectReceived(IXNotification* Notification) override;

    Byte Action = 0;
};

class TXDRDiskWizardPageState : public TXDRWizardPageState {
    X_CLASS(TXDRDiskWizardPageState, TXDRWizardPageState)
public:
    void Enter(TXKXRPageID FromPage) override;
    // No drive chosen: the page stays (its Next is disabled until one is).
    TXKXRPageID GetNextPage() override;
    bool CanCancel(TXKXRPageID& Page) override;
    bool CanClose() override { return true; }
    // Keeps the flag of the drive the frame reports; Next follows the choice.
    void AspectReceived(IXNotification* Notification) override;

    Byte DiskRefused = 0;

protected:
    // The Next button's caption on this page.
    virtual String NextCaption();
    // Next is enabled exactly while a drive is chosen.
    void ShowNextFor(const String& Disk);
};

class TXDRImageFileWizardPageState : public TXDRWizardPageState {
    X_CLASS(TXDRImageFileWizardPageState, TXDRWizardPageState)
public:
    void Enter(TXKXRPageID FromPage) override;
    // The copy starts.
    void Entered() override;
    // The page's frame shows the copy log.
    void InitPageData(IXNotification* Notification) override;
    bool CanCancel(TXKXRPageID& Page) override;
};

class TXDRImageFileFinishWizardPageState : public TXDRWizardPageState {
    X_CLASS(TXDRImageFileFinishWizardPageState, TXDRWizardPageState)
public:
    void Enter(TXKXRPageID FromPage) override;
    void InitPageData(IXNotification* Notification) override;
    bool CanCancel(TXKXRPageID& Page) override;
};

class TXDRFileTypesWizardPageState : public TXDRWizardPageState {
    X_CLASS(TXDRFileTypesWizardPageState, TXDRWizardPageState)
public:
    // Previous leads back to the page it was entered from.
    void Enter(TXKXRPageID FromPage) override;
    bool CanCancel(TXKXRPageID& Page) override;
};

class TXDRScanningWizardPageState : public TXDRWizardPageState {
    X_CLASS(TXDRScanningWizardPageState, TXDRWizardPageState)
public:
    void Enter(TXKXRPageID FromPage) override;
    // The window is maximised, then the scan starts.
    void Entered() override;
    void InitPageData(IXNotification* Notification) override;
    bool CanCancel(TXKXRPageID& Page) override;
    bool CanResize() override { return true; }
    // The stop question promises the files found so far: a close stops
    // the search and they show.
    bool CloseStopsWork() const override { return true; }
};

class TXDRImagesWizardPageState : public TXDRWizardPageState {
    X_CLASS(TXDRImagesWizardPageState, TXDRWizardPageState)
public:
    void Enter(TXKXRPageID FromPage) override;
    // Nothing found: the engine's NoFilesHook, then back to Action.
    void Entered() override;
    // Checked files, a restore folder and its check; otherwise stays.
    TXKXRPageID GetNextPage() override;
    // Leaving the found files: only "Exit" with the box checked ends the
    // program.
    bool CanCancel(TXKXRPageID& Page) override;
    // Nothing found (the page is on its way back to Action): a close has
    // nothing to lose and asks nothing.
    bool CanClose() override;
    bool CanResize() override { return true; }

protected:
    // The text shown when no found file is checked.
    virtual String NothingCheckedText() { return Word(wPageSelectFiles); }
};

class TXDRImagesPreviewWizardPageState : public TXDRImagesWizardPageState {
    X_CLASS(TXDRImagesPreviewWizardPageState, TXDRImagesWizardPageState)
public:
    void InitPageData(IXNotification* Notification) override;
};

class TXDRRestoringWizardPageState : public TXDRWizardPageState {
    X_CLASS(TXDRRestoringWizardPageState, TXDRWizardPageState)
public:
    void Enter(TXKXRPageID FromPage) override;
    // The restore starts.
    void Entered() override;
    bool CanCancel(TXKXRPageID& Page) override;
};

class TXDRFinishWizardPageState : public TXDRWizardPageState {
    X_CLASS(TXDRFinishWizardPageState, TXDRWizardPageState)
public:
    void Enter(TXKXRPageID FromPage) override;
    bool CanCancel(TXKXRPageID& Page) override;
};
