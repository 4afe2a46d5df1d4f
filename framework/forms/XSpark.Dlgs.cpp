/*
 * Runs one form per dialog. Execute or ShowForm makes the form when there is none, adopts it only
 * as an IXForm, and subscribes to its request and hidden notifications. Each show applies the
 * options, the data and the position, then shows the form. A request of 1 to 10 closes the form
 * through CloseDialog. The hidden notification reads the data back and frees the form when
 * auto-free is on. TLifeWatch lets each step see whether a handler freed the dialog, and a free
 * notification clears the form pointers when the form goes elsewhere.
 */
#include "framework/forms/XSpark.Dlgs.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XForms.h"

namespace XSpark::Dlgs {

X_REGISTER_CLASS(TXDialogData)

void TXDialog<>::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The options exist before InitDialog, so that InitDialog can fill them.
    FOptions = MakeOwned<TXFormOptions>();
    FAutoFree = true;
    InitDialog();
    RegisterLanguageListener(TXAnyProcedure::Method<&TXDialog<>::LanguageChanged>(this));
    // Only an InitDialog that switched auto-free off gets a form at creation.
    if (!FAutoFree)
        CreateAndObserveForm();
}

void TXDialog<>::BeforeDestruction()
{
    UnregisterLanguageListener(TXAnyProcedure::Method<&TXDialog<>::LanguageChanged>(this));
    if (TXContainedObservable* Observers = Observable())
        XGuarded(xecUnspecified, false,
            [&] { Observers->Broadcast(NewNotification(New<TXDestroyingAspect>(), this).Get()); });
    // The form closes with 2 before it is unobserved and freed.
    CloseDialog(2);
    UnobserveAndFreeForm();
    inherited::BeforeDestruction();
}

void TXDialog<>::SetAutoFree(bool Value)
{
    if (FAutoFree == Value)
        return;
    FAutoFree = Value;
    // A visible form is kept until it hides, when FormHidden frees it.
    if (Value && FForm && !FForm->IsVisible())
        UnobserveAndFreeForm();
    else if (!Value && !FForm)
        CreateAndObserveForm();
}

void TXDialog<>::CreateForm()
{
    if (FForm || !FFormClass || !FFormClass->InheritsFrom(TComponent::StaticClass()))
        return;
    // The form has no owner: the dialog frees it.
    if (!AdoptForm(Construct(static_cast<TComponent*>(FFormClass->NewInstance()), static_cast<TComponent*>(nullptr))))
        return;
    IXFormOptions* To = FForm->GetOptions();
    const TXFormOptions* From = FOptions.get();
    To->SetCaption(From->Caption());
    To->SetBorderStyle(From->BorderStyle());
    To->SetPosition(From->Position());
    // Left and top matter only for these two positions.
    if (From->Position() == poDesigned || From->Position() == poDefaultSizeOnly) {
        To->SetLeft(From->Left());
        To->SetTop(From->Top());
    }
    if (From->Width() > 0)
        To->SetClientWidth(From->Width());
    if (From->Height() > 0)
        To->SetClientHeight(From->Height());
    // A non-empty bounds rectangle comes after the client sizes, so it wins over them.
    if (!From->BoundsRect().IsEmpty())
        To->SetBoundsRect(From->BoundsRect());
    To->SetWindowState(From->WindowState());
}

bool TXDialog<>::AdoptForm(TComponent* Made)
{
    IPtr<IXForm> Form = Made ? Supports<IXForm>(Made) : IPtr<IXForm>();
    if (!Form) {
        // Only an IXForm can be driven; another class gives no form.
        if (Made)
            Made->Free();
        return false;
    }
    FFormObject = Made;
    FForm = Form.Get();
    // If the form is destroyed elsewhere, Notification then clears both pointers.
    Made->FreeNotification(this);
    return true;
}

void TXDialog<>::CreateAndObserveForm()
{
    CreateForm();
    if (!FForm)
        return;
    // The texts are set for the language before the form is observed.
    LanguageChanged();
    ObserveForm();
}

void TXDialog<>::ObserveForm()
{
    IXObservable* Events = FForm ? FForm->GetObservable() : nullptr;
    if (!Events)
        return;
    Events->Subscribe(TXRequestActionAspect::StaticClass(), TXNotificationHandler::Of<&TXDialog<>::FormRequest>(this));
    Events->Subscribe(TXHiddenAspect::StaticClass(), TXNotificationHandler::Of<&TXDialog<>::FormHidden>(this));
}

void TXDialog<>::UnobserveForm()
{
    if (!FForm)
        return;
    if (IXObservable* Events = FForm->GetObservable())
        Events->UnsubscribeComponent(this);
    if (TXContainedObservable* Own = Observable())
        Own->UnsubscribeComponent(FFormObject);
}

void TXDialog<>::FreeForm()
{
    IXForm* Form = FForm;
    TComponent* Object = FFormObject;
    // Both pointers are cleared before the release, so code that runs meanwhile finds no form.
    FForm = nullptr;
    FFormObject = nullptr;
    if (!Object)
        return;
    Object->RemoveFreeNotification(this);
    // A form already being destroyed is not released a second time.
    if (!Object->ComponentState().Contains(csDestroying))
        Form->Release();
}

void TXDialog<>::UnobserveAndFreeForm()
{
    if (!FForm)
        return;
    const bool Done = XGuarded(xecUnspecified, false, [&] {
        UnobserveForm();
        FreeForm();
    });
    if (!Done) {
        // A failed release drops the form all the same.
        if (FFormObject)
            FFormObject->RemoveFreeNotification(this);
        FForm = nullptr;
        FFormObject = nullptr;
    }
}

void TXDialog<>::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFormObject) {
        FForm = nullptr;
        FFormObject = nullptr;
    }
}

void TXDialog<>::UpdateFormPosition()
{
    if (!FForm)
        return;
    if (FOptions->Position() == poDesigned || FOptions->Position() == poDefaultSizeOnly) {
        FForm->GetOptions()->SetLeft(FOptions->Left());
        FForm->GetOptions()->SetTop(FOptions->Top());
    }
}

Integer TXDialog<>::ShowModalForm()
{
    FResult = 0;
    if (!FForm)
        return 0;
    TLifeWatch Watch(FLife);
    ApplyOptions();
    ApplyData();
    UpdateFormPosition();
    // A freed dialog answers 2; a form lost during the applies answers 0.
    if (Watch.Freed() || !FForm)
        return Watch.Freed() ? 2 : 0;
    const Integer Result = FForm->ShowModal();
    if (Watch.Freed())
        return 2;
    FResult = Result;
    return Result;
}

Integer TXDialog<>::Execute()
{
    FResult = 0;
    // A run while the form is already modal does nothing and answers 0.
    if (IsModal())
        return 0;
    TLifeWatch Watch(FLife);
    Integer Result = 0;
    bool Ran = XGuarded(xecUnspecified, false, [&] {
        if (!FForm)
            CreateAndObserveForm();
    });
    if (Watch.Freed())
        return 2;
    if (Ran)
        Ran = XGuarded(xecUnspecified, false, [&] { Result = ShowModalForm(); });
    // Freed meanwhile (a handler, its owner): nothing of it is touched.
    if (Watch.Freed())
        return 2;
    // An exception while making or showing the form gives 2. A form class that yields no IXForm
    // makes ShowModalForm answer 0.
    if (!Ran)
        Result = 2;
    FResult = Result;
    RefreshTaskBarForms();
    return Result;
}

bool TXDialog<>::ShowForm()
{
    FResult = 0;
    if (!FForm)
        CreateAndObserveForm();
    if (!FForm)
        return false;
    TLifeWatch Watch(FLife);
    ApplyOptions();
    ApplyData();
    UpdateFormPosition();
    if (Watch.Freed() || !FForm)
        return false;
    FForm->Show();
    return true;
}

bool TXDialog<>::CloseDialog(Integer ModalResult)
{
    if (!FForm)
        return false;
    FResult = ModalResult;
    // A form being destroyed only records the result.
    if (FFormObject->ComponentState().Contains(csDestroying))
        return true;
    // A modal form ends its run with the result; a non-modal one is only hidden.
    if (FForm->IsModal())
        FForm->SetModalResult(ModalResult);
    else
        FForm->Hide();
    return true;
}

void TXDialog<>::FormRequest(IXNotification* Notification)
{
    Integer Action = 0;
    if (auto* Request = DynamicCast<TXRequestActionAspect>(Notification->GetAspect()))
        Action = Request->Action;
    else if (auto* Done = DynamicCast<TXActionAspect>(Notification->GetAspect()))
        Action = Done->ActionID;
    // Other actions, and notifications of neither aspect (Action 0), leave the dialog open.
    if (Action >= 1 && Action <= 10)
        CloseDialog(Action);
}

void TXDialog<>::FormHidden(IXNotification* Notification)
{
    // A modal form closed another way (its system menu: 2) ends the run
    // with its own result, so a cancelled run keeps the dialog's data.
    if (auto* Modal = DynamicCast<TCustomForm>(FFormObject); Modal && Modal->ModalResult() != 0)
        FResult = Modal->ModalResult();
    TLifeWatch Watch(FLife);
    // ReadBackData may free the dialog, so the watch is checked before the form is freed.
    XGuarded(xecUnspecified, false, [&] { ReadBackData(); });
    if (!Watch.Freed() && FAutoFree)
        UnobserveAndFreeForm();
}

}

// The aspect classes are registered by name, like the dialog data above.
X_REGISTER_CLASS(TXDialogInitDataAspect)
X_REGISTER_CLASS(TXDialogInitPageDataAspect)
X_REGISTER_CLASS(TXDialogInitFolderAspect)
X_REGISTER_CLASS(TXDialogUpdateDataAspect)
X_REGISTER_CLASS(TXDialogUpdatePageDataAspect)
