/*
 * Implements the dialog gears. TXCustomWinDialog makes its form from a class when it is needed;
 * the form is owned by Application and watched through a free notification. The dialog runs that
 * form modally (Execute, RunModal) or modelessly (ShowForm), and CloseDialog sets the result,
 * saves the data and, for a dynamic dialog, lets the form go. TXCustomDialog adds a content frame
 * and a command frame that it owns, mounts them into its form or a host control before each show,
 * sizes the form around them and places it by the dpf flags. Each step that runs handlers is
 * followed by a TLifeWatch check, so a dialog that a handler freed is not touched again and the
 * run answers 2.
 */
#include "framework/forms/XDlg.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XEngine.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XCaptionFr.h"
#include "framework/forms/XForms.MessageBox.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Verify.h"
#include "platform/win/Painting.h"
#include <algorithm>

X_REGISTER_CLASS(TXCustomWinDialog)
X_REGISTER_CLASS(TXCustomCancelDialog)
X_REGISTER_CLASS(TXCustomDialog)

X_PUBLISHED(TXCustomWinDialog)
{
    X_PROP(optSilentError, optSilentError, SetoptSilentError).Default(false);
    X_PROP(optAlwaysRearrange, optAlwaysRearrange, SetoptAlwaysRearrange).Default(false);
    X_PROP(Caption, Caption, SetCaption);
    X_PROP(CustomTag, CustomTag, SetCustomTag).Default(0);
}

X_PUBLISHED(TXCustomDialog)
{
    X_PROP(DlgWidth, DlgWidth, SetDlgWidth).Default(0);
    X_PROP(DlgHeight, DlgHeight, SetDlgHeight).Default(0);
    X_METHOD(DoCmdClick);
}

namespace {

// The text of a run that failed.
constexpr Cardinal wDialogFailed = 0x8600E993;

// A dialog's button bar. Where it offers a choice, its Tag 1 button (OK,
// Next, Download) is the default, so Enter answers a dialog as it answers
// a message box; a bar of one button is also the Esc key's and stays
// without one, so Enter in a field does not close the window.
TXCommandFrame* MakeCommandFrame(TClass FrameClass, TComponent* Owner)
{
    TXCommandFrame* Frame = TXCommandFrame::CreateScaled(FrameClass, Owner, true);
    if (Frame && Frame->ControlCount() > 1)
        SetDefaultCommandButton(Frame, 1);
    return Frame;
}

}

void TXCustomWinDialog::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FStyle = MakeOwned<TXFormStyle>();
    FStyle->SetTarget(this);
    FStyle->SetBorderStyle(bsDialog);
    FStyle->SetPosition(poScreenCenter);
    // InitDialog runs before the DynamicDlg test, so a dialog can choose its form class and switch
    // DynamicDlg off there and still get its form at once.
    InitDialog();
    RegisterLanguageListener(TXAnyProcedure::Method<&TXCustomWinDialog::LanguageChanged>(this));
    if (!FDynamicDlg)
        CreateForm();
}

void TXCustomWinDialog::BeforeDestruction()
{
    UnregisterLanguageListener(TXAnyProcedure::Method<&TXCustomWinDialog::LanguageChanged>(this));
    // Closing with 2 ends a modal run or hides a modeless form before the form is let go.
    CloseDialog(2);
    FreeForm();
    inherited::BeforeDestruction();
}

void TXCustomWinDialog::SetCaption(const String& Value)
{
    FCaption = Value;
    UpdateCaption();
}

void TXCustomWinDialog::UpdateCaption()
{
    if (FForm && !ComponentState().Contains(csDesigning))
        FForm->SetCaption(ShownCaption());
}

void TXCustomWinDialog::SetDynamicDlg(bool Value)
{
    if (FDynamicDlg == Value)
        return;
    FDynamicDlg = Value;
    // Turning DynamicDlg on frees only a hidden form; a shown one is kept until its next close
    // frees it.
    if (Value && FForm && !FForm->Visible())
        FreeForm();
    else if (!Value && !FForm)
        CreateForm();
}

void TXCustomWinDialog::LoadFormDataIfNeeded()
{
    if (!FLoadData)
        return;
    // A load that raised is tried again at the next show.
    LoadFormData();
    FLoadData = false;
}

void TXCustomWinDialog::CreateForm()
{
    // Set before the early returns: every call marks the data for a fresh load, even one that
    // makes no form because one exists already.
    FLoadData = true;
    if (ComponentState().Contains(csDesigning) || !FFormClass || FForm)
        return;
    X_VERIFY(FFormClass->InheritsFrom(TXWinForm::StaticClass()), "a dialog's form is a TXWinForm");
    auto* Form = static_cast<TXWinForm*>(FFormClass->NewInstance());
    // Owned by Application, not by the dialog; the free notification lets Notification clear FForm
    // if the form goes some other way.
    FForm = Construct(Form, static_cast<TComponent*>(Application));
    FForm->FreeNotification(this);
    if (auto* Skinned = DynamicCast<TXForm>(FForm)) {
        Skinned->SetOwningDialog(this);
        Skinned->Style()->Assign(FStyle.get());
        Skinned->OnMove = [this](TObject* Sender) {
            if (OnMove)
                OnMove(Sender);
        };
    } else {
        FForm->SetOwningDialog(this);
        // A plain TXWinForm has the style pushed into it; a skinned TXForm copies it into its own
        // style and forwards its moves to OnMove.
        FStyle->AssignTo(FForm);
    }
}

void TXCustomWinDialog::FreeForm()
{
    TXWinForm* Form = FForm;
    // Cleared before the form goes, so a nested call or a notification arriving meanwhile finds no
    // form.
    FForm = nullptr;
    if (!Form)
        return;
    // The form's own removal will not reach Notification any more; FForm is cleared already.
    Form->RemoveFreeNotification(this);
    // The form goes at the loop's next turn; a move the window manager
    // reports meanwhile must not reach a dialog freed already.
    if (auto* Skinned = DynamicCast<TXForm>(Form))
        Skinned->OnMove = nullptr;
    Form->SetOwningDialog(nullptr);
    XGuarded(xecUnspecified, false, [&] { Form->Release(); });
}

void TXCustomWinDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FForm)
        FForm = nullptr;
}

void TXCustomWinDialog::DoExecute()
{
    if (OnExecute)
        OnExecute(FForm);
}

void TXCustomWinDialog::DoExecuted()
{
    if (OnExecuted)
        OnExecuted(FForm);
}

bool TXCustomWinDialog::IsModal()
{
    if (!FForm || !FForm->FormState().Contains(fsModal))
        return false;
    // Besides answering, an already modal form is brought to the front, so a second Execute shows
    // the running one and returns 0.
    XGuarded(xecUnspecified, false, [&] { FForm->BringToFront(); });
    return true;
}

Integer TXCustomWinDialog::ShowModalForm()
{
    FResult = 0;
    if (!FForm)
        return 0;
    return RunModal([this]() -> TCustomForm* { return FForm; }, nullptr);
}

Integer TXCustomWinDialog::RunModal(const std::function<TCustomForm*()>& ModalForm, const std::function<void()>& Mount)
{
    FResult = 0;
    TLifeWatch Watch(FLife);
    // The content is mounted first so that LoadFormData finds it in place.
    if (Mount)
        Mount();
    LoadFormDataIfNeeded();
    UpdateCaption();
    DoExecute();
    DoShow();
    // DoExecute and DoShow run handlers that may free the dialog.
    if (Watch.Freed())
        return 2;
    TCustomForm* Modal = ModalForm();
    Integer Result = Modal ? Modal->ShowModal() : 0;
    // Freed meanwhile (a handler, its owner): nothing of it is touched.
    if (Watch.Freed())
        return 2;
    DoExecuted();
    if (Watch.Freed())
        return 2;
    // Saves the data and, for a dynamic dialog, lets the form go; a handler in there may free the
    // dialog, hence the last check.
    CloseDialog(Result);
    return Watch.Freed() ? 2 : Result;
}

Integer TXCustomWinDialog::Execute()
{
    FResult = 0;
    if (IsModal())
        return 0;
    TLifeWatch Watch(FLife);
    Integer Result = 0;
    // Ran is false when the block raised; the result then becomes 2.
    const bool Ran = XGuarded(xecUnspecified, false, [&] {
        if (!FForm)
            CreateForm();
        Result = ShowModalForm();
        if (Watch.Freed())
            return;
        // A dynamic dialog keeps no form between runs.
        if (FDynamicDlg)
            FreeForm();
        RefreshTaskBarForms();
    });
    if (Watch.Freed())
        return 2;
    if (!Ran) {
        Result = 2;
        if (!FSilentError && MessageBoxProc)
            MessageBoxProc(Lg() ? Lg()->GetWord(wDialogFailed) : String(), u"", IDI_EXCLAMATION, 1,
                TXCmdOK::StaticClass());
    }
    return Result;
}

bool TXCustomWinDialog::ShowForm()
{
    FResult = 0;
    if (!FForm)
        CreateForm();
    if (!FForm)
        return false;
    LoadFormDataIfNeeded();
    UpdateCaption();
    // Sizing and placing run only when the form first shows, unless optAlwaysRearrange; showing a
    // visible form again leaves it where the user moved it.
    if (FAlwaysRearrange || !FForm->Visible())
        DoShow();
    // DoShow handlers may have let the form go.
    if (!FForm)
        return false;
    FForm->Show();
    if (FForm)
        XGuarded(xecUnspecified, false, [&] { FForm->BringToFront(); });
    return true;
}

bool TXCustomWinDialog::CloseAllowed(Integer ModalResult)
{
    // Only a shown dialog is kept open; one being freed closes regardless.
    if (!FForm || !FForm->Visible() || ComponentState().Contains(csDestroying))
        return true;
    TLifeWatch Watch(FLife);
    // CanCloseDialog may free the dialog; then the close is refused, as nothing of the dialog may
    // be touched.
    return CanCloseDialog(ModalResult) && !Watch.Freed();
}

bool TXCustomWinDialog::CloseDialog(Integer ModalResult)
{
    if (!FForm || !CloseAllowed(ModalResult))
        return false;
    // Set before SaveFormData so that LastResult tells it which button closed the dialog; the data
    // is saved whatever the result, 2 included.
    FResult = ModalResult;
    if (FForm->FormState().Contains(fsModal))
        FForm->SetModalResult(ModalResult);
    else if (FForm->Visible())
        FForm->Hide();
    TLifeWatch Watch(FLife);
    SaveFormData();
    if (Watch.Freed())
        return true;
    DoHide();
    if (!Watch.Freed() && FDynamicDlg)
        FreeForm();
    return true;
}

void TXCustomWinDialog::DoIntCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName,
    Integer Command, const String& Args)
{
    if (Command == XCMD_CLOSEDIALOG)
        CloseDialog(StrToIntDef(Args, 2));
    else
        inherited::DoIntCommand(Sender, Monitor, Hit, HitName, Command, Args);
}

void TXCustomDialog::Create(TComponent* AOwner)
{
    // Before the inherited creation: InitDialog may choose another class.
    SetFormClass(TXForm::StaticClass());
    inherited::Create(AOwner);
}

void TXCustomDialog::Watch(TComponent* Old, TComponent* New)
{
    // With Old equal to New the notification is only asked for again, not removed.
    if (Old && Old != New)
        Old->RemoveFreeNotification(this);
    if (New)
        New->FreeNotification(this);
}

void TXCustomDialog::SetHostControl(TWinControl* Control)
{
    Watch(FHost, Control);
    FHost = Control;
}

void TXCustomDialog::SetAnchorControl(TControl* Value)
{
    Watch(FAnchorControl, Value);
    FAnchorControl = Value;
}

void TXCustomDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FFrame)
        FFrame = nullptr;
    if (AComponent == FCommandFrame)
        FCommandFrame = nullptr;
    if (AComponent == FHost)
        FHost = nullptr;
    if (AComponent == FAnchorControl)
        FAnchorControl = nullptr;
}

void TXCustomDialog::DoCmdClick(TMessage& Msg)
{
    if (OnCmdClick)
        OnCmdClick(Msg);
}

void TXCustomDialog::CreateForm()
{
    const bool Made = !Form();
    inherited::CreateForm();
    if (Made && Form()) {
        FDesignedClient = Point(Form()->ClientWidth(), Form()->ClientHeight());
        if (auto* Skinned = DynamicCast<TXForm>(Form()); Skinned && Skinned->CaptionFrame())
            FDesignedClient.Y = std::max(0, FDesignedClient.Y - Skinned->CaptionFrame()->Height());
    }
    if (Designing(this))
        return;
    // A dialog without content (the tab-page dialog) may still have its
    // buttons.
    if (!FFrameClass) {
        // Without content the command frame is made only when there is a form to hold it.
        if (!FCommandFrame && FCommandFrameClass && Form())
            FCommandFrame = MakeCommandFrame(FCommandFrameClass, this);
        return;
    }
    if (!FFrame) {
        X_VERIFY(FFrameClass->InheritsFrom(TFrame::StaticClass()), "a dialog's content is a TFrame");
        FFrame = Construct(static_cast<TFrame*>(FFrameClass->NewInstance()), static_cast<TComponent*>(this));
        if (Screen && Screen->PixelsPerInch() != 96)
            FFrame->ScaleBy(Screen->PixelsPerInch(), 96);
        // Frames without the event simply stay unbound.
        SetMethodProperty(FFrame, u"OnCmdClick", TMethod { MethodAddress(ClassType(), u"DoCmdClick"), this });
    }
    if (!FCommandFrame && FCommandFrameClass)
        FCommandFrame = MakeCommandFrame(FCommandFrameClass, this);
    if (auto* Skinned = DynamicCast<TXForm>(Form()))
        if (TXCaptionFrame* Caption = Skinned->CaptionFrame(); Caption && !Caption->AttachedControl())
            Caption->AttachControl(FFrame);
}

void TXCustomDialog::FreeForm()
{
    // The command frame goes first, then the content frame; each pointer is cleared before its
    // Free, and each Free is guarded, so a failing one does not stop the other or the form's
    // release.
    for (TComponent** Frame :
        { reinterpret_cast<TComponent**>(&FCommandFrame), reinterpret_cast<TComponent**>(&FFrame) }) {
        TComponent* Gone = *Frame;
        *Frame = nullptr;
        if (Gone)
            XGuarded(xecUnspecified, false, [&] { Gone->Free(); });
    }
    inherited::FreeForm();
}

void TXCustomDialog::MountFrames(TWinControl* Parent)
{
    if (FFrame) {
        FFrame->SetParent(Parent);
        // Tab order 0 only in the dialog's own form; in a host control the content keeps the place
        // it gets there.
        if (Parent == Form())
            FFrame->SetTabOrder(0);
        FFrame->SetVisible(true);
    }
    if (FCommandFrame)
        FCommandFrame->SetParent(Parent);
}

Integer TXCustomDialog::ShowModalForm()
{
    if (!FFrame)
        return inherited::ShowModalForm();
    if (!FHost && !Form())
        return 0;
    // A host that is not a form makes ModalForm answer null: the frames are mounted, nothing runs
    // modally and the result is 0.
    return RunModal([this]() -> TCustomForm* { return FHost ? DynamicCast<TCustomForm>(FHost) : Form(); },
        [this] { MountFrames(FHost ? FHost : Form()); });
}

bool TXCustomDialog::ShowForm()
{
    if (!FFrameClass)
        return inherited::ShowForm();
    if (!Form())
        CreateForm();
    TWinControl* Parent = FHost ? FHost : Form();
    if (!Parent)
        return false;
    TLifeWatch Life(FLife);
    MountFrames(Parent);
    LoadFormDataIfNeeded();
    UpdateCaption();
    if (Life.Freed())
        return false;
    // As in the base class, sizing and placing run when the parent first shows, unless
    // optAlwaysRearrange.
    if (optAlwaysRearrange() || !Parent->Visible())
        DoShow();
    if (Life.Freed())
        return false;
    // Taken again: DoShow handlers may have changed the host or let the form go.
    Parent = FHost ? FHost : Form();
    if (!Parent)
        return false;
    Parent->Show();
    XGuarded(xecUnspecified, false, [&] { Parent->BringToFront(); });
    return true;
}

bool TXCustomDialog::CloseDialog(Integer ModalResult)
{
    if (!CloseAllowed(ModalResult))
        return false;
    // A host form runs the modal loop when the content shows in it.
    auto* HostForm = DynamicCast<TCustomForm>(FHost);
    // Read before the inherited close, which runs SaveFormData and DoHide and may change the host.
    const bool HostModal = FFrame && HostForm && HostForm->FormState().Contains(fsModal);
    // A modeless own form is hidden here already, so the inherited CloseAllowed finds it invisible
    // and does not ask CanCloseDialog a second time.
    if (FFrame && Form() && !Form()->FormState().Contains(fsModal))
        Form()->Hide();
    TLifeWatch Life(FLife);
    const bool Closed = inherited::CloseDialog(ModalResult);
    if (Life.Freed())
        return Closed;
    // The host form's modal loop ends with the same result, unless a handler set another host
    // meanwhile.
    if (HostModal && FHost == HostForm)
        HostForm->SetModalResult(ModalResult);
    // The frames leave their parent but stay owned by the dialog, ready to be mounted again at the
    // next show.
    if (FFrame)
        FFrame->SetParent(nullptr);
    if (FCommandFrame)
        FCommandFrame->SetParent(nullptr);
    return Closed;
}

void TXCustomDialog::DoShow()
{
    SizeForm();
    PlaceForm();
    // Children made while the form was hidden paint as it shows, not only
    // once something passes over them.
    if (TXWinForm* F = Form(); F && F->HandleAllocated())
        RedrawWindow(F->Handle(), nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
    if (OnShow)
        OnShow(Form());
}

void TXCustomDialog::DoHide()
{
    if (OnHide)
        OnHide(Form());
}

void TXCustomDialog::SetDlgSize(Integer Index, Integer Value)
{
    // Index 0 is the width and 1 the height; any other index is ignored.
    if (Index < 0 || Index > 1)
        return;
    FDlgSize[Index] = Value;
    SizeForm();
}

void TXCustomDialog::PlaceAt(TPoint Point, Byte Flags)
{
    FAnchor = Point;
    FPlaceFlags = Flags;
    PlaceForm();
}

void TXCustomDialog::SizeForm()
{
    TXWinForm* F = Form();
    // A host control gives the content its size; the form is left alone.
    if (FHost || !F)
        return;
    Integer W = ScaleToDPI(FDlgSize[0]);
    Integer H = ScaleToDPI(FDlgSize[1]);
    // Example: dialog size 0 x 0, a 420 x 260 frame, a 35 high command frame and a 30 high caption
    // frame give a client of 420 x 325.
    if (FFrame && FFrameSize) {
        if (W == 0)
            W = FFrame->Width();
        if (H == 0)
            H = FFrame->Height();
    }
    // The designed size, not the client the last sizing left (that one
    // already holds the frames, and would grow at every show).
    if (W == 0)
        W = FDesignedClient.X;
    if (H == 0)
        H = FDesignedClient.Y;
    // OnResize sees the content size only; the command and caption frames are added after it.
    if (OnResize)
        OnResize(this, W, H);
    if (FCommandFrame)
        H += FCommandFrame->Height();
    if (auto* Skinned = DynamicCast<TXForm>(F))
        if (Skinned->CaptionFrame())
            H += Skinned->CaptionFrame()->Height();
    F->SetClientSize(W, H);
    // alClient after the client is set makes the content fill what the other frames leave.
    if (FFrame)
        FFrame->SetAlign(alClient);
    if (F->Visible())
        KeepFormOnMonitor(F, nullptr);
}

namespace {

// A control's bounds on the screen.
TRect ScreenBounds(TControl* Control)
{
    const TRect R = Control->BoundsRect();
    if (!Control->Parent())
        return R;
    // The parent's client coordinates are turned into screen ones; a control without a parent
    // keeps its bounds as they are.
    const TPoint P = Control->Parent()->ClientToScreen({ R.Left, R.Top });
    return { P.X, P.Y, P.X + R.Width(), P.Y + R.Height() };
}

}

void TXCustomDialog::PlaceForm()
{
    TXWinForm* F = Form();
    if (!F)
        return;
    const TRect Desktop = VirtualDesktopRect();
    const Byte Flags = FPlaceFlags;
    Integer L = F->Left();
    Integer T = F->Top();
    // dpfCenter wins over every other flag; 0 also centres.
    if (Flags == 0 || (Flags & dpfCenter)) {
        const bool OnDesktop = XStyle()->DefaultMonitor() == dmDesktop;
        // On the desktop the monitor under the anchor point is used, otherwise the first monitor;
        // without Screen or monitors the whole virtual desktop.
        TMonitor* M = !Screen            ? nullptr
            : OnDesktop                  ? Screen->MonitorFromPoint(POINT { FAnchor.X, FAnchor.Y })
            : Screen->MonitorCount() > 0 ? Screen->Monitors(0)
                                         : nullptr;
        const TRect Work = M ? M->WorkareaRect() : Desktop;
        // Example: a work area of 0, 0, 1920, 1040 and a 500 x 300 form give L 710 and T 370.
        L = Work.Left + (Work.Width() - F->Width()) / 2;
        T = Work.Top + (Work.Height() - F->Height()) / 2;
        if (!OnDesktop) {
            // A form larger than the work area would get negative coordinates; they are raised to
            // 0.
            L = std::max(L, 0);
            T = std::max(T, 0);
        }
    } else if (Flags & dpfParkBelow) {
        // Only the top moves, and OnRealign is not called.
        F->SetTop(Desktop.Height() + 20);
        return;
    } else {
        const Integer X = FAnchor.X;
        const Integer Y = FAnchor.Y;
        POINT Anchor { X, Y };
        if ((Flags & dpfRelative) && FAnchorControl) {
            const TRect C = ScreenBounds(FAnchorControl);
            // With dpfLeft X is the distance from the control's left edge to the form's left,
            // otherwise from the control's right edge; e.g. a control spanning 100 to 180, X 4 and
            // no dpfLeft give L 184.
            L = (Flags & dpfLeft) ? C.Left - X : C.Right + X;
            // With dpfTop the form's bottom lies Y above the control's top; otherwise its top lies
            // Y below the control's bottom.
            T = (Flags & dpfTop) ? C.Top - Y - F->Height() : C.Bottom + Y;
            Anchor = { (C.Left + C.Right) / 2, (C.Top + C.Bottom) / 2 };
        } else {
            // dpfRight wins over dpfLeft and dpfBottom over dpfTop; with neither flag of a pair
            // the form keeps its current coordinate.
            if (Flags & dpfRight)
                L = X - F->Width();
            else if (Flags & dpfLeft)
                L = X;
            if (Flags & dpfBottom)
                T = Y - F->Height();
            else if (Flags & dpfTop)
                T = Y;
        }
        // Whole on the work area of the anchor's monitor: a panel lies
        // over the rest, and beyond it the window would be cut.
        TMonitor* M = Screen ? Screen->MonitorFromPoint(Anchor) : nullptr;
        const TRect Work = M ? M->WorkareaRect() : Desktop;
        // min first, then max: a form at L 1800, 500 wide, on a work area ending at 1920 moves to
        // 1420, and a form wider than the work area starts at its left edge.
        L = std::max(std::min(L, Work.Right - F->Width()), Work.Left);
        T = std::max(std::min(T, Work.Bottom - F->Height()), Work.Top);
    }
    // OnRealign runs after the clamping, so what it sets is used as it is.
    if (OnRealign)
        OnRealign(this, L, T);
    F->SetBounds(L, T, F->Width(), F->Height());
}

void TXCustomCancelDialog::SetCanceled(bool Value)
{
    if (FCanceled == Value)
        return;
    FCanceled = Value;
    // Setting false only clears the flag; setting true again is needed to cancel.
    if (!Value)
        return;
    TLifeWatch Watch(FLife);
    Cancel();
    // Cancel closes the dialog, and its handlers may free it.
    if (!Watch.Freed())
        DoCanceled();
}

void TXCustomCancelDialog::DoCanceled()
{
    if (OnCanceled)
        OnCanceled(this);
}

void TXCustomCancelDialog::ProcessMessages()
{
    // Without a form there is nothing to process.
    if (Form())
        ProcessWindowMessages(Form());
}
