/*
 * Implements the command frame, a bottom bar of buttons whose clicks close the owning dialog or
 * form with the button's result, and the preset button sets built on it. Create reads the one-shot
 * scaling flag, finds the dialog content to consult, lets a subclass add buttons, scales them and
 * registers LanguageChanged as a language listener. The sets fill in captions, Tags and the cancel
 * flag in LanguageChanged, and ArrangeButtons then widens the buttons and packs them to the right.
 * A click asks the attached control for the result, then posts that result to the dialog gear or
 * closes, ends or hides the parent form.
 */
#include "framework/forms/XCommandFr.h"
#include "framework/core/XEngine.Gears.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XDlg.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Verify.h"
#include "platform/win/Input.h"
#include <algorithm>

X_REGISTER_CLASS(TXCommandFrame)
X_REGISTER_CLASS(TXCmdOK)
X_REGISTER_CLASS(TXCmdClose)
X_REGISTER_CLASS(TXCmd2ButtonFrame)
X_REGISTER_CLASS(TXCmd3ButtonFrame)
X_REGISTER_CLASS(TXCmd4ButtonFrame)
X_REGISTER_CLASS(TXCmdOKCancel)
X_REGISTER_CLASS(TXCmdNextCancel)
X_REGISTER_CLASS(TXCmdCheckNowNoThanks)
X_REGISTER_CLASS(TXCmdDeleteCancel)
X_REGISTER_CLASS(TXCmdDownloadCancel)
X_REGISTER_CLASS(TXCmdRunOpenFolderCancel)
X_REGISTER_CLASS(TXCmdOpenOpenFolderCancel)
X_REGISTER_CLASS(TXCmdOpenSaveOKCancel)
X_REGISTER_CLASS(TXCmdContinue)
X_REGISTER_CLASS(TXCmdYesNo)
X_REGISTER_CLASS(TXCmdStopContinue)
X_REGISTER_CLASS(TXCmdBackExit)

X_PUBLISHED(TXCommandFrame)
{
    // Read by the region builder of skinned forms.
    X_PROP(FullRgn, FullRgn, SetFullRgn).Default(false);
}

X_MESSAGES(TXCommandFrame)
{
    X_MESSAGE(XM_CMDSHOWBUTTON, XMShowButton);
    X_MESSAGE(XM_CMDENABLEBUTTON, XMEnableButton);
    X_MESSAGE(XM_CMDSETBUTTONTAG, XMSetButtonTag);
}

X_MESSAGES(TXCmdDownloadCancel)
{
    X_MESSAGE(CM_DIALOGKEY, CMDialogKey);
}

namespace {

// The caption words of the button sets.
constexpr Cardinal wOK = 0x81004792;
constexpr Cardinal wClose = 0x8100CAD2;
constexpr Cardinal wCancel = 0x8100BEF5;
constexpr Cardinal wNext = 0x81002000;
constexpr Cardinal wCheckNow = 0x8200D24D;
constexpr Cardinal wNoThanks = 0x810023E3;
constexpr Cardinal wDelete = 0x8100589C;
constexpr Cardinal wDownload = 0x8100BA12;
constexpr Cardinal wRun = 0x81003288;
constexpr Cardinal wOpenFolder = 0x81000F42;
constexpr Cardinal wOpen = 0x810016B8;
constexpr Cardinal wSave = 0x81000980;
constexpr Cardinal wContinue = 0x81005034;
constexpr Cardinal wYes = 0x8100AF97;
constexpr Cardinal wNo = 0x8100B6D6;
constexpr Cardinal wStop = 0x81002A49;
constexpr Cardinal wBack = 0x8100257F;
constexpr Cardinal wExit = 0x81008C1F;

// The frame's gap to the bevel under it, at 96 DPI.
constexpr Integer BevelMargin = 6;

}

void TXCommandFrame::Create(TComponent* AOwner)
{
    // NextScaled is a one-shot flag set by CreateScaled. Reading and clearing it before the
    // inherited Create keeps any later construction from picking it up.
    FScale = NextScaled;
    NextScaled = false;
    inherited::Create(AOwner);
    FControlStyle.Include(csAcceptsControls);
    SetBounds(0, 0, 451, 35);
    SetAlign(alBottom);
    // A dialog's frame asks the dialog's content about its clicks.
    auto* Dialog = DynamicCast<TXCustomDialog>(AOwner);
    if (!Dialog)
        if (auto* Form = DynamicCast<TXWinForm>(AOwner))
            Dialog = DynamicCast<TXCustomDialog>(Form->OwningDialog());
    // Stored only: a frame without a parent has no window to tell yet.
    if (Dialog && Dialog->ContentFrame())
        WatchAttached(Dialog->ContentFrame());
    // Buttons are added at design size and scaled with the frame in the pass below, so
    // CreateButtons works in 96-dpi coordinates.
    CreateButtons();
    if (FScale && Screen && Screen->PixelsPerInch() != 96)
        ScaleBy(Screen->PixelsPerInch(), 96);
    // Registered after the buttons exist, since LanguageChanged fills in their captions and Tags.
    RegisterLanguageListener(TXAnyProcedure::Method<&TXCommandFrame::LanguageChanged>(this));
    FrameCreated();
}

void TXCommandFrame::BeforeDestruction()
{
    UnregisterLanguageListener(TXAnyProcedure::Method<&TXCommandFrame::LanguageChanged>(this));
    inherited::BeforeDestruction();
}

TXCommandFrame* TXCommandFrame::CreateScaled(TClass FrameClass, TComponent* AOwner, bool Scale)
{
    X_VERIFY(FrameClass && FrameClass->InheritsFrom(StaticClass()), "not a command frame class");
    NextScaled = Scale;
    TXCommandFrame* Frame;
    try {
        Frame = Construct(static_cast<TXCommandFrame*>(FrameClass->NewInstance()), AOwner);
    } catch (...) { // the flag belongs to this construction only
        NextScaled = false;
        throw;
    }
    // A bottom frame loses the bevel margin, leaving it 35 - 6 = 29 high at 96 dpi;
    // CreateCommandForm adds the margin back.
    if (Frame->Align() == alBottom)
        Frame->SetHeight(Frame->Height() - ScaleToDPI(BevelMargin));
    return Frame;
}

void TXCommandFrame::WatchAttached(TWinControl* Control)
{
    // Only one control is watched at a time; the old one's free notification is dropped before the
    // new one is taken.
    if (FAttached)
        FAttached->RemoveFreeNotification(this);
    FAttached = Control;
    if (Control)
        Control->FreeNotification(this);
}

void TXCommandFrame::AttachControl(TWinControl* Control)
{
    WatchAttached(Control);
    // The attached control learns the frame's window handle through XM_CMDFRAMEATTACHED;
    // WatchAttached alone tells it nothing.
    if (Control)
        Control->Perform(XM_CMDFRAMEATTACHED, WPARAM(Handle()), 0);
}

void TXCommandFrame::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FAttached)
        FAttached = nullptr;
    if (AComponent == FParentForm)
        FParentForm = nullptr;
    // Drops the freed component from FButtons if it is there, so Button and SetButton never hand
    // out a freed button.
    std::erase(FButtons, AComponent);
}

void TXCommandFrame::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    if (FParentForm)
        FParentForm->RemoveFreeNotification(this);
    FParentForm = GetParentForm(this);
    if (FParentForm)
        FParentForm->FreeNotification(this);
}

TXButton* TXCommandFrame::AddButton(Integer ALeft, Integer ATag)
{
    auto* B = New<TXButton>(this);
    // Placed 6 down, 75 × 23 at design size, and anchored right and bottom so the buttons follow
    // the frame's right edge when the frame is resized or scaled.
    B->SetBounds(ALeft, 6, 75, 23);
    B->SetTag(ATag);
    B->SetAnchors({ akRight, akBottom });
    B->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
    B->SetParent(this);
    B->FreeNotification(this);
    FButtons.push_back(B);
    return B;
}

TXButton* TXCommandFrame::Button(Integer Index) const
{
    // The cast turns a negative Index into a huge one, so Button(-1) yields nullptr, just like an
    // index past the end.
    return size_t(Index) < FButtons.size() ? FButtons[size_t(Index)] : nullptr;
}

void TXCommandFrame::SetButton(Integer Index, Cardinal WordId, Integer ATag, bool ACancel, const String& Suffix)
{
    TXButton* B = Button(Index);
    if (!B)
        return;
    B->SetCaption(LgWord(WordId) + Suffix);
    B->SetTag(ATag);
    B->SetCancel(ACancel);
}

void TXCommandFrame::ArrangeButtons()
{
    if (ControlCount() == 0)
        return;
    // W is the widest caption plus 20, never less than 75, at the screen's dpi. Every child
    // control gets this width, not only the buttons in FButtons.
    TOwnedPtr<TCanvas> Measure(MakeOwned<TCanvas>());
    Measure->SetFont(SharedFonts(0));
    Integer W = ScaleToDPI(75);
    for (Integer I = 0; I < ControlCount(); ++I)
        W = std::max(W, Measure->TextWidth(Controls(I)->Caption()) + ScaleToDPI(20));
    // If the first control already has width W, the pass stops and positions are left as they are.
    if (W == Controls(0)->Width())
        return;
    // Packs right to left from 8 in, 7 apart. With W 90 on a 451-wide frame, the last button goes
    // to 443 - 90 = 353 and the one before it to 346 - 90 = 256.
    Integer X = Width() - ScaleToDPI(8);
    for (Integer I = ControlCount() - 1; I >= 0; --I) {
        TControl* C = Controls(I);
        C->SetBounds(X - W, C->Top(), W, C->Height());
        X -= W + ScaleToDPI(7);
    }
}

Integer TXCommandFrame::ButtonResult(TControl* Button)
{
    Integer Result = Integer(Button->Tag());
    // A nonzero answer from the attached control overrides the Tag; an answer of zero keeps the
    // Tag.
    if (FAttached)
        if (const LRESULT Answer = FAttached->Perform(XM_CMDBUTTONRESULT, WPARAM(Button->Tag()), 0))
            Result = Integer(Answer);
    // Negative results become 0, which ButtonClick treats as no action: a button tagged -10 with
    // no attached answer closes nothing, and neither does Tag 0.
    return std::max(Result, 0);
}

void TXCommandFrame::ButtonClick(TObject* Sender)
{
    auto* B = DynamicCast<TControl>(Sender);
    if (!B)
        return;
    // The attached control's handler may free the frame, so the watch is checked before any member
    // is read again.
    TLifeWatch Watch(LifeMark());
    const Integer Result = ButtonResult(B);
    if (Watch.Freed() || !FParentForm || Result == 0)
        return;
    const Integer Monitor = [this] {
        TMonitor* M = Screen && HandleAllocated() ? Screen->MonitorFromWindow(Handle()) : nullptr;
        return M ? M->MonitorNum() : 0;
    }();
    // Dialogs are the gears that own command frames.
    XEngine::TXGear* Dialog = DynamicCast<XEngine::TXGear>(Owner());
    if (!Dialog)
        if (auto* Form = DynamicCast<TXWinForm>(FParentForm))
            Dialog = Form->OwningDialog();
    if (Dialog) {
        // The result goes as text in an XCMD_CLOSEDIALOG command posted to the gear, along with
        // the number of the monitor showing the frame.
        Dialog->PostIntCommand(this, Monitor, xhtCustom, u"", XCMD_CLOSEDIALOG, IntToStr(Result));
        return;
    }
    TCustomForm* Form = FParentForm;
    // With no gear, the main form closes, a modal form ends with Result as its modal result, and
    // any other form is hidden.
    if (Application && Form == Application->MainForm())
        Form->Close();
    else if (Form->FormState().Contains(fsModal))
        Form->SetModalResult(Result);
    else
        Form->Hide();
}

template<class F>
void TXCommandFrame::ForMatching(WPARAM Tag, F&& Fn)
{
    const NativeInt Wanted = NativeInt(Tag);
    // Negative Tags never match, so these messages cannot reach buttons tagged below zero.
    if (Wanted < 0)
        return;
    for (Integer I = 0; I < ControlCount(); ++I)
        if (Controls(I)->Tag() == Wanted)
            Fn(Controls(I));
}

void TXCommandFrame::XMShowButton(TMessage& Message)
{
    ForMatching(Message.WParam, [&](TControl* C) { C->SetVisible(Message.LParam != 0); });
}

void TXCommandFrame::XMEnableButton(TMessage& Message)
{
    ForMatching(Message.WParam, [&](TControl* C) { C->SetEnabled(Message.LParam != 0); });
}

void TXCommandFrame::XMSetButtonTag(TMessage& Message)
{
    std::vector<TControl*> Matching;
    // Matches are collected first, so retagging and ButtonTagChanged cannot alter the scan that
    // finds them.
    ForMatching(Message.WParam, [&](TControl* C) { Matching.push_back(C); });
    for (TControl* C : Matching) {
        C->SetTag(NativeInt(Message.LParam));
        if (auto* B = DynamicCast<TCustomButton>(C))
            ButtonTagChanged(B);
    }
}

void SetDefaultCommandButton(TXCommandFrame* Frame, Integer Tag)
{
    std::vector<TCustomButton*> Buttons;
    for (Integer I = 0; I < Frame->ControlCount(); ++I)
        if (auto* B = DynamicCast<TCustomButton>(Frame->Controls(I)))
            Buttons.push_back(B);
    // The first button with the wanted Tag becomes default, and the tab order starts there and
    // wraps. For example, Tags 1, 2, 6 with default 6 give 6 → 0, 1 → 1, 2 → 2. With no match, no
    // default is set and the order stays as created.
    size_t Start = 0;
    for (size_t I = 0; I < Buttons.size(); ++I)
        if (Buttons[I]->Tag() == Tag) {
            Buttons[I]->SetDefault(true);
            Start = I;
            break;
        }
    Integer Order = 0;
    for (size_t I = Start; I < Buttons.size(); ++I)
        Buttons[I]->SetTabOrder(Order++);
    for (size_t I = 0; I < Start; ++I)
        Buttons[I]->SetTabOrder(Order++);
}

// ---- the sets ----

void TXCmdOK::CreateButtons()
{
    // The one button is also the Esc key's: a box that can only be
    // acknowledged closes on Esc as this button closes it.
    AddButton(Width() - 81, 1)->SetCancel(true);
}

void TXCmdOK::LanguageChanged()
{
    if (TXButton* B = Button(0))
        B->SetCaption(LgWord(wOK));
    ArrangeButtons();
}

void TXCmdClose::LanguageChanged()
{
    if (TXButton* B = Button(0))
        B->SetCaption(LgWord(wClose));
    ArrangeButtons();
}

void TXCmd2ButtonFrame::CreateButtons()
{
    // Buttons sit 81 apart from the right edge. Their Tags stay 0 until a subclass's
    // LanguageChanged sets them, and until then a click closes nothing.
    AddButton(ClientWidth() - 162, 0);
    AddButton(ClientWidth() - 81, 0);
}

void TXCmd3ButtonFrame::CreateButtons()
{
    AddButton(ClientWidth() - 243, 0);
    AddButton(ClientWidth() - 162, 0);
    AddButton(ClientWidth() - 81, 0);
}

void TXCmd4ButtonFrame::CreateButtons()
{
    AddButton(ClientWidth() - 324, 0);
    AddButton(ClientWidth() - 243, 0);
    AddButton(ClientWidth() - 162, 0);
    AddButton(ClientWidth() - 81, 0);
}

void TXCmdOKCancel::LanguageChanged()
{
    SetButton(0, wOK, 1, false);
    SetButton(1, wCancel, 2, true);
    ArrangeButtons();
}

void TXCmdNextCancel::LanguageChanged()
{
    SetButton(0, wNext, 1, false);
    SetButton(1, wCancel, 2, true);
    ArrangeButtons();
}

void TXCmdCheckNowNoThanks::LanguageChanged()
{
    SetButton(0, wCheckNow, 1, false);
    SetButton(1, wNoThanks, 2, true);
    ArrangeButtons();
}

void TXCmdDeleteCancel::LanguageChanged()
{
    SetButton(0, wDelete, 6, false);
    SetButton(1, wCancel, 7, true);
    ArrangeButtons();
}

void TXCmdDownloadCancel::LanguageChanged()
{
    // Esc must not cancel a download by accident.
    SetButton(0, wDownload, 1, false);
    // With no button marked cancel, no button takes Esc, and CMDialogKey swallows Esc as well.
    SetButton(1, wCancel, 2, false);
    ArrangeButtons();
}

void TXCmdDownloadCancel::CMDialogKey(TMessage& Message)
{
    if (Word(Message.WParam) == VK_ESCAPE) {
        Message.Result = 1;
        return;
    }
    X_INHERITED_MESSAGE(Message);
}

void TXCmdRunOpenFolderCancel::LanguageChanged()
{
    SetButton(0, wRun, 1, false);
    SetButton(1, wOpenFolder, 6, false);
    SetButton(2, wCancel, 2, true);
    ArrangeButtons();
}

void TXCmdOpenOpenFolderCancel::LanguageChanged()
{
    SetButton(0, wOpen, 1, false);
    SetButton(1, wOpenFolder, 6, false);
    SetButton(2, wCancel, 2, true);
    ArrangeButtons();
}

void TXCmdOpenSaveOKCancel::LanguageChanged()
{
    // These two have negative Tags, so they close the dialog only through an attached control's
    // answer.
    SetButton(0, wOpen, -10, false, u"...");
    SetButton(1, wSave, -13, false, u"...");
    SetButton(2, wOK, 1, false);
    SetButton(3, wCancel, 2, true);
    ArrangeButtons();
}

// ---- command forms ----

TXForm* CreateCommandForm(Integer ClientWidth, Integer ClientHeight, const String& Caption, TClass FrameClass,
    Integer DefaultTag)
{
    auto* Form = New<TXForm>(Application);
    Form->SetBorderStyle(bsDialog);
    Form->SetPosition(poScreenCenter);
    // An empty Caption falls back to the application title.
    Form->SetCaption(Caption.empty() && Application ? Application->Title() : Caption);
    Form->HandleNeeded();
    if (!FrameClass) {
        Form->SetClientSize(ClientWidth, ClientHeight);
        return Form;
    }
    const Integer Margin = ScaleToDPI(BevelMargin);
    // Leaves room for the button row: 2 × 6 + 23 = 35 more at 96 dpi.
    ClientHeight += 2 * Margin + ScaleToDPI(23);
    TXCommandFrame* Frame = TXCommandFrame::CreateScaled(FrameClass, Form, true);
    // Gives back the margin CreateScaled took, so the frame is 29 + 6 = 35 high at 96 dpi.
    Frame->SetHeight(Frame->Height() + Margin);
    SetDefaultCommandButton(Frame, DefaultTag);
    if (Frame->ControlCount() > 0)
        ClientWidth = std::max(ClientWidth, Frame->Width() + Margin - Frame->Controls(0)->Left());
    Form->SetClientSize(ClientWidth, ClientHeight);
    Frame->SetParent(Form);
    return Form;
}

void TXCmdContinue::LanguageChanged()
{
    if (TXButton* B = Button(0))
        B->SetCaption(LgWord(wContinue));
    ArrangeButtons();
}

void TXCmdYesNo::LanguageChanged()
{
    // Tags 6 and 7, as on the Delete and Cancel set, with No taking Esc.
    SetButton(0, wYes, 6, false);
    SetButton(1, wNo, 7, true);
    ArrangeButtons();
}

void TXCmdStopContinue::LanguageChanged()
{
    SetButton(0, wStop, 6, false);
    SetButton(1, wContinue, 7, true);
    ArrangeButtons();
}

void TXCmdBackExit::LanguageChanged()
{
    // Back yields 1, and Exit yields 2 and takes Esc.
    SetButton(0, wBack, 1, false);
    SetButton(1, wExit, 2, true);
    ArrangeButtons();
}
