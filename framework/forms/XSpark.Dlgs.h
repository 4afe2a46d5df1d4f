// The newer dialog framework: a dialog component makes a form that it only
// knows through IXForm, hands it options and data through the reader
// interfaces, and learns of the end of a run from the form's notifications
// (a request action 1-10 closes it, the hidden form gives its data back):
//
//     auto* Dialog = New<TXDialog<TMyOptions, TMyData>>(Owner);
//     if (Dialog->ExecuteOK())                       // result 1
//         Use(Dialog->Data());
//
// TXDialog<> is the base; TXDialog<TOptions, TData> adds an options and a
// data object that travel to and from the form's content;
// TXFrameDialog<TOptions, TData, TControl> builds its form from a plain
// form class, a content frame and an action frame.
//
// The generic pair TXCustomDialog<TOptions, TData> / TXDialog<TOptions,
// TData, TForm> makes a form of one known class that keeps its own design
// (no form options are handed to it) and ends through its modal result:
//
//     class TMyDialog : public TXDialog<TMyOptions, TXDialogData, TMyFrm> {
//         void InitDialog() override { SetOptions(New<TMyOptions>(nullptr)); }
//     };
//
// The older, non-generic ::TXCustomDialog of framework/forms/XDlg.h is another
// class: this unit's generics live in namespace XSpark::Dlgs.
#pragma once
#include "framework/core/XCore.Interfaces.h"
#include "framework/core/XSpark.Classes.h"
#include "framework/forms/XSpark.VCL.Forms.h"
#include "framework/graphics/XSpark.Forms.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/rtl/LifeWatch.h"

namespace XSpark::Dlgs {

template<class... T>
class TXDialog;

template<>
class TXDialog<> : public TXObservableComponent, public IXLazy {
    X_CLASS_TEMPLATE(TXDialog, TXObservableComponent, u"XSpark.Dlgs.TXDialog")
    X_INTERFACES(TXDialog, IXLazy)
    X_FORWARD_IINTERFACE(TXObservableComponent)
public:
    // Auto-free on, the options, InitDialog, the language hook; a form at
    // once when InitDialog switched auto-free off.
    void Create(TComponent* AOwner) override;
    // Observers are told, the form closes with 2 and goes.
    void BeforeDestruction() override;

    TXFormOptions* FormOptions() const { return FOptions.get(); }
    TClass FormClass() const { return FFormClass; }
    IXForm* Form() const { return FForm; }
    // The form as the component it is.
    TComponent* FormObject() const { return FFormObject; }
    Integer LastResult() const { return FResult; }

    // IXLazy
    bool IsCreated() override { return HasForm(); }
    bool GetAutoFree() override { return FAutoFree; }
    void SetAutoFree(bool Value) override;

    virtual void InitDialog() { }
    virtual void CreateForm();
    virtual void ObserveForm();
    virtual void UnobserveForm();
    virtual void FreeForm();
    virtual void UpdateFormPosition();
    virtual void ApplyOptions() { }
    virtual void ApplyData() { }
    virtual void ReadBackData() { }
    virtual Integer ShowModalForm();
    virtual void LanguageChanged() { }
    // The modal result; 2 when the run failed; 0 when the form is modal
    // already. Silent: no box on failure.
    virtual Integer Execute();
    virtual bool ExecuteOK() { return Execute() == 1; }
    virtual bool ShowForm();
    virtual bool CloseDialog(Integer ModalResult);
    virtual bool HasForm() { return FForm != nullptr; }
    virtual bool IsVisible() { return FForm && FForm->IsVisible(); }
    virtual bool IsModal() { return FForm && FForm->IsModal(); }

protected:
    void SetFormClass(TClass Value) { FFormClass = Value; }
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Options and data to and from Content (the form or a frame of it)
    // when it takes them; nothing is written back after a result of 2.
    template<class T>
    static void PassOptions(TObject* Content, T* Options)
    {
        if (auto Reader = Content ? Supports<IXOptionsReader<T*>>(Content) : IPtr<IXOptionsReader<T*>>())
            Reader->ReadOptions(Options);
    }
    template<class T>
    static void PassData(TObject* Content, T* Data)
    {
        if (auto Reader = Content ? Supports<IXDataReader<T*>>(Content) : IPtr<IXDataReader<T*>>())
            Reader->ReadData(Data);
    }
    template<class T>
    void TakeData(TObject* Content, T* Data) const
    {
        if (FResult == 2 || !Data || !Content)
            return;
        if (auto Writer = Supports<IXDataWriter<T*>>(Content))
            Writer->WriteData(Data);
    }
    // Made constructs a form; it becomes this dialog's form when it
    // answers IXForm, else it is freed. Answers whether it was taken.
    bool AdoptForm(TComponent* Made);
    // A TXRequestActionAspect or TXActionAspect of 1-10 closes the dialog.
    void FormRequest(IXNotification* Notification);
    void FormHidden(IXNotification* Notification);
    void CreateAndObserveForm();
    void UnobserveAndFreeForm();

    TLifeMark FLife;

private:
    bool FAutoFree = true;
    TOwnedPtr<TXFormOptions> FOptions;
    TClass FFormClass = nullptr;
    IXForm* FForm = nullptr;
    TComponent* FFormObject = nullptr; // the form as the component it is
    Integer FResult = 0;
};

// A dialog without data of its own.
class TXDialogData : public TXComponent {
    X_CLASS(TXDialogData, TXComponent)
};

// A dialog with an options object and a data object (both its own):
// before every show the form's content reads both; unless the run ended
// with 2 the content writes the data back.
template<class TOptions, class TData>
class TXDialog<TOptions, TData> : public TXDialog<> {
    X_CLASS_TEMPLATE(TXDialog, TXDialog<>, u"XSpark.Dlgs.TXDialog<TOptions,TData>")
public:
    void Create(TComponent* AOwner) override
    {
        // Before the inherited creation: InitDialog may fill them.
        FOptionsObject.reset(New<TOptions>(nullptr));
        FData.reset(New<TData>(nullptr));
        inherited::Create(AOwner);
    }
    TOptions* Options() const { return FOptionsObject.get(); }
    TData* Data() const { return FData.get(); }

    void ApplyOptions() override { this->PassOptions(FormObject(), Options()); }
    void ApplyData() override { this->PassData(FormObject(), Data()); }
    void ReadBackData() override { this->TakeData(FormObject(), Data()); }

private:
    TOwnedPtr<TOptions> FOptionsObject;
    TOwnedPtr<TData> FData;
};

// A dialog whose form (of the form class) holds a content frame and, below
// it, an action frame (a button bar): the frames are made with the form and
// owned by it, the form's client area is the content's width and the two
// heights, the content frame hears the action frame's actions and the form
// relays the content's; an action of 1-10 closes the dialog. The content
// frame takes the options and the data as the form does.
template<class TOptions, class TData, class TControl>
class TXFrameDialog : public TXDialog<TOptions, TData> {
    using TBase = TXDialog<TOptions, TData>;
    X_CLASS_TEMPLATE(TXFrameDialog, TBase, u"XSpark.Dlgs.TXFrameDialog<TOptions,TData,TControl>")
public:
    TClass ContentFrameClass() const { return FContentClass; }
    TClass ActionFrameClass() const { return FActionClass; }
    TComponent* ContentFrame() const { return FContent; }
    TComponent* ActionFrame() const { return FAction; }

    void CreateForm() override
    {
        TBase::CreateForm();
        auto* Parent = DynamicCast<TControl>(this->FormObject());
        if (!Parent)
            return;
        FAction = MakeFrame(FActionClass);
        FContent = MakeFrame(FContentClass);
        SizeForm();
        // The content comes first in the tab order, so the form's focus
        // starts in it rather than on the bar's first button (Restore
        // Defaults, Delete).
        if (auto Content = ControlOf(FContent))
            Content->PlaceInto(Parent, alClient);
        if (auto Action = ControlOf(FAction))
            Action->PlaceInto(Parent, alBottom);
    }
    void UpdateFormPosition() override
    {
        SizeForm();
        TBase::UpdateFormPosition();
    }
    void ObserveForm() override
    {
        TBase::ObserveForm();
        IXForm* Form = this->Form();
        if (!Form)
            return;
        if (IXObservable* Events = Form->GetObservable())
            Events->Subscribe(TXActionAspect::StaticClass(),
                TXNotificationHandler::Of<&TXFrameDialog::FormRequest>(this));
        auto Content = ControlOf(FContent);
        if (auto Action = ControlOf(FAction); Action && Content)
            if (auto Observer = Supports<IXObserver>(FContent))
                Observer->Observe(Action->GetObservable(), TXActionAspect::StaticClass());
        if (Content)
            if (IXObserver* Observer = Form->GetObserver())
                Observer->Observe(Content->GetObservable(), TXActionAspect::StaticClass());
    }
    void UnobserveForm() override
    {
        TBase::UnobserveForm();
        auto Content = ControlOf(FContent);
        if (auto Action = ControlOf(FAction); Action && FContent)
            Action->GetObservable()->UnsubscribeComponent(FContent);
        if (Content && this->FormObject())
            Content->GetObservable()->UnsubscribeComponent(this->FormObject());
    }
    void FreeForm() override
    {
        Forget(FContent);
        Forget(FAction);
        TBase::FreeForm();
    }
    void ApplyOptions() override
    {
        TBase::ApplyOptions();
        this->PassOptions(FContent, this->Options());
    }
    void ApplyData() override
    {
        TBase::ApplyData();
        this->PassData(FContent, this->Data());
    }
    void ReadBackData() override
    {
        TBase::ReadBackData();
        this->TakeData(FContent, this->Data());
    }

protected:
    void SetContentFrameClass(TClass Value) { FContentClass = Value; }
    void SetActionFrameClass(TClass Value) { FActionClass = Value; }
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TBase::Notification(AComponent, Operation);
        if (Operation != opRemove)
            return;
        if (AComponent == FContent)
            FContent = nullptr;
        if (AComponent == FAction)
            FAction = nullptr;
    }

private:
    TClass FContentClass = nullptr;
    TClass FActionClass = nullptr;
    TComponent* FContent = nullptr; // owned by the form
    TComponent* FAction = nullptr; // owned by the form

    static IPtr<IXControl<TControl>> ControlOf(TComponent* Frame)
    {
        return Frame ? Supports<IXControl<TControl>>(Frame) : IPtr<IXControl<TControl>>();
    }
    // A frame of Class owned by the form and scaled to the screen; none
    // when the class is no control that a dialog can place.
    TComponent* MakeFrame(TClass Class)
    {
        if (!Class || !Class->InheritsFrom(TComponent::StaticClass()))
            return nullptr;
        auto* Made = Construct(static_cast<TComponent*>(Class->NewInstance()), this->FormObject());
        auto Control = ControlOf(Made);
        if (!Control) {
            Made->Free();
            return nullptr;
        }
        Made->FreeNotification(this);
        Control->ScaleToScreen();
        return Made;
    }
    void Forget(TComponent*& Frame)
    {
        if (Frame)
            Frame->RemoveFreeNotification(this);
        Frame = nullptr;
    }
    // The form's client area: the content's width, the content's and the
    // action bar's heights; the options keep the size for the next form.
    void SizeForm()
    {
        auto Content = ControlOf(FContent);
        IXForm* Form = this->Form();
        if (!Content || !Form)
            return;
        const TRect Box = Content->GetControlBounds();
        Integer Height = Box.Height();
        if (auto Action = ControlOf(FAction))
            Height += Action->GetControlBounds().Height();
        this->FormOptions()->SetWidth(Box.Width());
        this->FormOptions()->SetHeight(Height);
        Form->GetOptions()->SetClientWidth(Box.Width());
        Form->GetOptions()->SetClientHeight(Height);
    }
};

// The dialog side of the generic pair, as its users hold it.
template<class T>
struct IXDialog : IInterface {
    static inline const TGUID IID =
        XDetail::InstanceGuid(TGUID::Parse("{0F0C55A6-CA04-47DD-8A4A-AF3A3B66EC9D}"), typeid(T).name());
    virtual IXObservable* GetObservable() = 0;
    virtual bool ExecuteOK() = 0;
    virtual Integer Execute() = 0;
    virtual bool ShowForm() = 0;
    virtual bool CloseDialog(Integer Result) = 0;
    virtual T GetData() = 0;
};

// The generic pair's base: options and data objects that InitDialog of a
// descendant makes (the dialog owns them), a form that keeps its own
// design, and a run that ends through the form's modal result. Only the
// hidden form is heard (through a keeper): it gives its data back unless
// the run ended with 2.
template<class TOptions, class TData>
class TXCustomDialog : public TXDialog<>, public IXDialog<TData*> {
    X_CLASS_TEMPLATE(TXCustomDialog, TXDialog<>, u"XSpark.Dlgs.TXCustomDialog<TOptions,TData>")
    X_INTERFACES(TXCustomDialog, IXDialog<TData*>)
    X_FORWARD_IINTERFACE(TXDialog<>)
public:
    TOptions* Options() const { return FOptionsObject.get(); }
    TData* Data() const { return FDataObject.get(); }

    // IXDialog
    IXObservable* GetObservable() override { return this; }
    bool ExecuteOK() override { return inherited::ExecuteOK(); }
    Integer Execute() override { return inherited::Execute(); }
    bool ShowForm() override { return inherited::ShowForm(); }
    bool CloseDialog(Integer Result) override { return inherited::CloseDialog(Result); }
    TData* GetData() override { return Data(); }

    virtual void ApplyOptionsAndData()
    {
        PassOptions(FormObject(), Options());
        PassData(FormObject(), Data());
    }
    void ApplyOptions() override { ApplyOptionsAndData(); }
    void ReadBackData() override { TakeData(FormObject(), Data()); }
    // The form places itself.
    void UpdateFormPosition() override { }
    void ObserveForm() override
    {
        if (IXObservable* Events = Form() ? Form()->GetObservable() : nullptr)
            Events->SubscribeKeeper(TXHiddenAspect::StaticClass(), FKeeper, TXKeeperCallback(),
                TXNotificationHandler::Of<&TXCustomDialog::FormHidden>(this));
    }
    void UnobserveForm() override
    {
        FKeeper = nullptr;
        inherited::UnobserveForm();
    }

protected:
    // For InitDialog: the dialog owns what it is given.
    void SetOptions(TOptions* Value) { FOptionsObject.reset(Value); }
    void SetData(TData* Value) { FDataObject.reset(Value); }

private:
    TOwnedPtr<TOptions> FOptionsObject;
    TOwnedPtr<TData> FDataObject;
    IPtr<IXObserverKeeper> FKeeper;
};

// The generic pair's dialog of one form class, made without owner.
template<class TOptions, class TData, class TForm>
class TXDialog<TOptions, TData, TForm> : public TXCustomDialog<TOptions, TData> {
    using TBase = TXCustomDialog<TOptions, TData>;
    X_CLASS_TEMPLATE(TXDialog, TBase, u"XSpark.Dlgs.TXDialog<TOptions,TData,TForm>")
public:
    TForm* Form() const { return DynamicCast<TForm>(this->FormObject()); }
    void CreateForm() override
    {
        if (!this->FormObject())
            this->AdoptForm(New<TForm>(nullptr));
    }
};

}

// The payloads with which a dialog or a wizard page state fills a page from
// its data and asks it for the user's choice; the page takes them in its
// init-data and update-data hooks.
class TXDialogInitDataAspect : public TXCustomAspect {
    X_CLASS(TXDialogInitDataAspect, TXCustomAspect)
};

class TXDialogInitPageDataAspect : public TXDialogInitDataAspect {
    X_CLASS(TXDialogInitPageDataAspect, TXDialogInitDataAspect)
};

class TXDialogInitFolderAspect : public TXDialogInitDataAspect {
    X_CLASS(TXDialogInitFolderAspect, TXDialogInitDataAspect)
public:
    using inherited::Create;
    virtual void Create(const String& AFolder)
    {
        inherited::Create();
        Folder = AFolder;
    }
    String Folder;
};

class TXDialogUpdateDataAspect : public TXCustomAspect {
    X_CLASS(TXDialogUpdateDataAspect, TXCustomAspect)
};

class TXDialogUpdatePageDataAspect : public TXDialogUpdateDataAspect {
    X_CLASS(TXDialogUpdatePageDataAspect, TXDialogUpdateDataAspect)
};
