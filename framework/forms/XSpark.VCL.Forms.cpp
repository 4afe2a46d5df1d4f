/*
 * Gives the newer form base its behaviour. Life events of the window (shown, hidden, sized,
 * moving, destroyed) are broadcast as notifications on the form's control skin. Size, move,
 * maximise, minimise and close are first sent there as TXRequestActionAspect requests, which any
 * observer may mark handled to refuse. RequestAction and the WM_SYSCOMMAND handler share one
 * pattern: broadcast the request, stop if the form was freed or the request handled, else let the
 * action run and report it with TXActionAspect. Each broadcast sits under a TLifeWatch, so nothing
 * touches the form after an observer frees it.
 */
#include "framework/forms/XSpark.VCL.Forms.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Interfaces.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/core/XCore.Errors.h"
#include "framework/forms/XForms.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSpark.Skin.h"
#include "platform/rtl/Units.h"
#include "platform/vcl/Themes.h"

X_REGISTER_CLASS(TXCustomForm)
X_REGISTER_CLASS(TXFormStyleHook)

X_MESSAGES(TXCustomForm)
{
    X_MESSAGE(WM_SIZE, WMSize);
    X_MESSAGE(WM_MOVING, WMMoving);
    X_MESSAGE(WM_SIZING, WMSizing);
    X_MESSAGE(WM_SYSCOMMAND, WMSysCommand);
    X_MESSAGE(CM_SHOWINGCHANGED, CMShowingChanged);
}

namespace {

void InitForms()
{
    TStyleManager::Engine()->RegisterStyleHook(TXCustomForm::StaticClass(), TXFormStyleHook::StaticClass());
}

void DoneForms()
{
    if (TCustomStyleEngine* Engine = TStyleManager::Engine())
        Engine->UnRegisterStyleHook(TXCustomForm::StaticClass(), TXFormStyleHook::StaticClass());
}

// The action id of a system command the form asks about; 0 for others.
Integer SysCommandAction(WPARAM Command)
{
    // The low four bits of a system command are masked off: 0xF012 masks to 0xF010, SC_MOVE, and
    // gives xaMove. SC_CLOSE falls to 0, since closing is asked through CloseQuery instead.
    switch (Command & 0xFFF0) {
    case SC_SIZE: return xaSize;
    case SC_MOVE: return xaMove;
    case SC_MAXIMIZE: return xaMaximize;
    case SC_MINIMIZE: return xaMinimize;
    default: return 0;
    }
}

}

X_UNIT(XSpark_VCL_Forms, "XSpark.VCL.Forms", ({ "XSpark.VCL", "Themes" }), &InitForms, &DoneForms)

void TXCustomForm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    TForm::SetCaption(u"XCustomForm");
    TForm::SetClientSize(320, 240);
    SetColor(clBtnFace);
    FShowTaskBar = true;
}

void TXCustomForm::AfterConstruction()
{
    inherited::AfterConstruction();
    SetFont(SharedFonts(0));
    RegisterLanguageListener(TXAnyProcedure::Method<&TXCustomForm::LanguageChanged>(this));
    // Applies the stored flag: a form not yet visible is kept off the task bar here and is listed
    // later by DoShow.
    SetShowTaskBar(FShowTaskBar);
    // Forms built in code never load: they take the icon here.
    TakeApplicationIcon();
    // InitForm runs last, once the font, language listener, task bar state and icon are set.
    InitForm();
}

void TXCustomForm::BeforeDestruction()
{
    // Unregistered before anything else, so LanguageChanged is not called during the teardown
    // below.
    UnregisterLanguageListener(TXAnyProcedure::Method<&TXCustomForm::LanguageChanged>(this));
    if (!Designing(this))
        ControlSkin()->Broadcast(NewNotification(New<TXDestroyingAspect>(), this).Get());
    DoneForm();
    ListOnTaskBar(this, false);
    inherited::BeforeDestruction();
}

void TXCustomForm::SetName(const String& NewName)
{
    inherited::SetName(AcceptedComponentName(this, NewName));
}

void TXCustomForm::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    if (AParent)
        LanguageChanged();
}

void TXCustomForm::ScaleToScreen()
{
    // At 144 pixels per inch every size grows by 144/96 = 1.5, so a 320-pixel width becomes 480.
    ScaleBy(Screen->PixelsPerInch(), 96);
}

void TXCustomForm::Loaded()
{
    inherited::Loaded();
    // Loaded follows the streaming of properties, so a streamed font is replaced by the shared
    // one.
    SetFont(SharedFonts(0));
    TakeApplicationIcon();
}

void TXCustomForm::TakeApplicationIcon()
{
    if (Designing(this) || !Icon()->Empty())
        return;
    TXImageCollection* Pictures = SkinAppImages();
    auto* Item = Pictures ? static_cast<TXImageItem*>(Pictures->FindByName(u"Application16")) : nullptr;
    if (!Item || !Item->Data() || !Item->Data()->DataStream())
        return;
    TMemoryStream* Stream = Item->Data()->DataStream();
    // Rewound each time, since every form that takes the icon reads the same item's stream.
    Stream->SetPosition(0);
    // A picture that is no icon leaves the form without one.
    XGuarded(xecUnspecified, false, [&] {
        TOwnedPtr<TIcon> Picture(MakeOwned<TIcon>());
        Picture->LoadFromStream(Stream);
        SetIcon(Picture.get());
    });
}

void TXCustomForm::WndProc(TMessage& Message)
{
    if (!OfferStyleMessage(this, ControlSkin(), Message))
        inherited::WndProc(Message);
}

void TXCustomForm::SetShowTaskBar(bool Value)
{
    FShowTaskBar = Value;
    // At design time only the flag is kept. At run time a hidden form stays off the task bar even
    // when Value is true.
    if (!Designing(this))
        ListOnTaskBar(this, Value && Visible());
}

bool TXCustomForm::Tell(TXCustomAspect* Aspect)
{
    if (Designing(this)) {
        Aspect->Free();
        return true;
    }
    // An observer may free the form while it handles the notification; the watch reports that
    // afterwards.
    TLifeWatch Watch(LifeMark());
    ControlSkin()->Broadcast(NewNotification(Aspect, this).Get());
    return !Watch.Freed();
}

bool TXCustomForm::RequestAction(TObject* Sender, Integer Action, Integer Param)
{
    auto* Request = New<TXRequestActionAspect>(Action, Param);
    IPtr<IXNotification> Asked = NewNotification(Request, Sender);
    TLifeWatch Watch(LifeMark());
    ControlSkin()->Broadcast(Asked.Get());
    // A freed form or a refusal answers false and sends no TXActionAspect. Otherwise the answer is
    // whether the form survives the report.
    if (Watch.Freed() || Request->Handled)
        return false;
    return Tell(New<TXActionAspect>(Action, Param));
}

bool TXCustomForm::CloseQuery()
{
    TLifeWatch Watch(LifeMark());
    // The inherited answer, OnCloseQuery included, comes first; observers are asked only if the
    // form agreed and still exists.
    if (!inherited::CloseQuery() || Watch.Freed())
        return false;
    if (!RequestAction(this, xaClose, 0))
        return false;
    if (Application && Application->MainForm() == this)
        TerminateApp();
    return true;
}

void TXCustomForm::DoShow()
{
    if (FShowTaskBar && !Designing(this))
        ListOnTaskBar(this, true);
    TLifeWatch Watch(LifeMark());
    FormShown();
    // Each step is skipped once the form is freed: FormShown, then the inherited DoShow, then the
    // shown report.
    if (Watch.Freed())
        return;
    inherited::DoShow();
    if (!Watch.Freed())
        Tell(New<TXShownAspect>());
}

void TXCustomForm::DoHide()
{
    TLifeWatch Watch(LifeMark());
    FormHidden();
    if (Watch.Freed())
        return;
    inherited::DoHide();
    if (Watch.Freed())
        return;
    ListOnTaskBar(this, false);
    Tell(New<TXHiddenAspect>());
}

void TXCustomForm::WMSize(TMessage& Message)
{
    TLifeWatch Watch(LifeMark());
    X_INHERITED_MESSAGE(Message);
    if (!Watch.Freed())
        Tell(New<TXSizeChangedAspect>());
}

void TXCustomForm::WMMoving(TMessage& Message)
{
    TLifeWatch Watch(LifeMark());
    X_INHERITED_MESSAGE(Message);
    if (!Watch.Freed())
        Tell(New<TXMovingAspect>());
}

void TXCustomForm::WMSizing(TMessage& Message)
{
    // Every sizing step is asked about; an allowed one is not reported with TXActionAspect.
    auto* Request = New<TXRequestActionAspect>(xaSize, 0);
    IPtr<IXNotification> Asked = NewNotification(Request, this);
    TLifeWatch Watch(LifeMark());
    ControlSkin()->Broadcast(Asked.Get());
    if (Watch.Freed())
        return;
    if (!Request->Handled) {
        X_INHERITED_MESSAGE(Message);
        return;
    }
    // Refused: the rectangle the size would have taken is the form's own.
    if (auto* R = reinterpret_cast<RECT*>(Message.LParam))
        *R = { Left(), Top(), Left() + Width(), Top() + Height() };
    // Result 1 marks the message processed, so the rectangle written back holds.
    Message.Result = 1;
}

void TXCustomForm::WMSysCommand(TMessage& Message)
{
    const Integer Action = SysCommandAction(Message.WParam);
    if (!Action) {
        X_INHERITED_MESSAGE(Message);
        return;
    }
    auto* Request = New<TXRequestActionAspect>(Action, 0);
    IPtr<IXNotification> Asked = NewNotification(Request, this);
    TLifeWatch Watch(LifeMark());
    ControlSkin()->Broadcast(Asked.Get());
    // A refused command is dropped: the inherited handling never sees it.
    if (Watch.Freed() || Request->Handled)
        return;
    X_INHERITED_MESSAGE(Message);
    if (!Watch.Freed())
        Tell(New<TXActionAspect>(Action, 0));
}

void TXCustomForm::CMShowingChanged(TMessage& Message)
{
    if (TXQVApp* App = QVApp())
        App->TaskBarFormsChanged();
    X_INHERITED_MESSAGE(Message);
}

void TXCustomForm::ObserveTopic(IXObservable* Observable, const String& Topic, TClass AspectClass)
{
    Observable->SubscribeTopic(Topic, AspectClass, TXNotificationHandler::Of<&TXCustomForm::ProcessNotification>(this));
}

void TXCustomForm::Observe(IXObservable* Observable, TClass AspectClass)
{
    Observable->Subscribe(AspectClass, TXNotificationHandler::Of<&TXCustomForm::ProcessNotification>(this));
}

void TXCustomForm::ProcessNotification(IXNotification* Notification)
{
    // Notifications of observed objects are re-broadcast on the form's skin, so the form's own
    // observers receive them.
    ControlSkin()->Broadcast(Notification);
}

// ---- style hook ----

void TXFormStyleHook::Create(TWinControl* AControl)
{
    inherited::Create(AControl);
    // Any other control leaves FControlSkin null, so HandleMessage answers false for it.
    if (auto* Form = DynamicCast<TXCustomForm>(AControl))
        FControlSkin = Form->ControlSkin();
}

bool TXFormStyleHook::HandleMessage(TMessage& Message)
{
    TCustomStyleServices* Style = FControlSkin ? FControlSkin->StyleServices() : nullptr;
    return Style && Style->Enabled() && inherited::HandleMessage(Message);
}
