// The wizard page framework: one page state per page decides the page's
// neighbours, header and buttons and what its Next, Previous and Cancel do;
// the page gear keeps the states, switches the current page and answers the
// window's action requests. States, gear, window and page frames talk only
// through notifications, so the same classes serve any wizard window:
//
//     auto* Gear = New<TXWizardPageGear<TMyPage, TWinControl>>(nullptr, u"Pages");
//     Gear->SetHost(Window);                 // IXWizardHost<TWinControl>
//     Gear->AddPage(New<TMyWelcomeState>(nullptr, Frame));
//     Window->Subscribe(TXRequestActionAspect::StaticClass(), ...RequestAction);
//     Gear->First();
//
// Page ids are the values of an enumeration whose first value means "no
// page": a Next or Previous that answers it leaves the wizard where it is.
#pragma once
#include "framework/core/XCore.Engine.h"
#include "framework/core/XCore.Interfaces.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XSpark.Dlgs.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/rtl/TypInfo.h"
#include <functional>
#include <vector>

// Language texts of the wizard's buttons.
inline constexpr Cardinal wWizardBack = 0x8100257Fu;
inline constexpr Cardinal wWizardNext = 0x81002000u;
inline constexpr Cardinal wWizardCancel = 0x8100BEF5u;

// Action codes of the window's requests the page gear answers.
inline constexpr Integer xacCloseRequest = -21;
inline constexpr Integer xacSizeRequest = -23;
inline constexpr Integer xacMaximizeRequest = -24;

// ---- Aspects ----

class TXWizardPageChangedAspect : public TXChangedAspect {
    X_CLASS(TXWizardPageChangedAspect, TXChangedAspect)
};

// The page that became current.
template<class TPageID>
class TXWizardPageChangedAspectOf : public TXWizardPageChangedAspect {
    X_CLASS_TEMPLATE(TXWizardPageChangedAspectOf, TXWizardPageChangedAspect, u"TXWizardPageChangedAspect<TPageID>")
public:
    using inherited::Create;
    virtual void Create(TPageID APageID)
    {
        inherited::Create();
        PageID = APageID;
    }
    TPageID PageID {};
};

class TXWizardHeaderShowAspect : public TXChangedAspect {
    X_CLASS(TXWizardHeaderShowAspect, TXChangedAspect)
};

class TXWizardHeaderHideAspect : public TXChangedAspect {
    X_CLASS(TXWizardHeaderHideAspect, TXChangedAspect)
};

class TXWizardHeaderChangedAspect : public TXChangedAspect {
    X_CLASS(TXWizardHeaderChangedAspect, TXChangedAspect)
public:
    using inherited::Create;
    virtual void Create(const String& ACaption, Integer AShowProgress);
    String Caption;
    Integer ShowProgress = 0; // non-zero shows the header's progress bar
};

// The window applies Visible and Enabled to its control of that name.
class TXWizardControlChangedAspect : public TXChangedAspect {
    X_CLASS(TXWizardControlChangedAspect, TXChangedAspect)
public:
    using inherited::Create;
    virtual void Create(const String& AControlName, const String& AText, bool AVisible, bool AEnabled);
    String ControlName;
    String Text;
    bool Visible = false;
    bool Enabled = false;
};

class TXWizardButtonChangedAspect : public TXWizardControlChangedAspect {
    X_CLASS(TXWizardButtonChangedAspect, TXWizardControlChangedAspect)
};

class TXWizardPreviousButtonChangedAspect : public TXWizardButtonChangedAspect {
    X_CLASS(TXWizardPreviousButtonChangedAspect, TXWizardButtonChangedAspect)
public:
    using inherited::Create;
    virtual void Create(const String& AText, bool AVisible, bool AEnabled)
    {
        inherited::Create(u"Prev", AText, AVisible, AEnabled);
    }
};

class TXWizardNextButtonChangedAspect : public TXWizardButtonChangedAspect {
    X_CLASS(TXWizardNextButtonChangedAspect, TXWizardButtonChangedAspect)
public:
    using inherited::Create;
    virtual void Create(const String& AText, bool AVisible, bool AEnabled)
    {
        inherited::Create(u"Next", AText, AVisible, AEnabled);
    }
};

class TXWizardCancelButtonChangedAspect : public TXWizardButtonChangedAspect {
    X_CLASS(TXWizardCancelButtonChangedAspect, TXWizardButtonChangedAspect)
public:
    using inherited::Create;
    virtual void Create(const String& AText, bool AVisible, bool AEnabled)
    {
        inherited::Create(u"Cancel", AText, AVisible, AEnabled);
    }
};

// The wizard window as the page gear sees it: the control the page frames
// fill, and the observable that tells of its destruction (a window is not
// counted: the gear lets go of it then); null when it tells nothing.
template<class TControl>
struct IXWizardHost : IInterface {
    static inline const TGUID IID =
        XDetail::InstanceGuid(TGUID::Parse("{3D9A61E4-52C7-4B0E-8F1A-96C2E07B4D25}"), typeid(TControl).name());
    virtual TControl* GetHostControl() = 0;
    virtual IXObservable* GetHostObservable() = 0;
};

// ---- Page states ----

template<class TPageID, class TControl>
class TXWizardPageState : public TXObservable {
    X_CLASS_TEMPLATE(TXWizardPageState, TXObservable, u"TXWizardPageState<TPageID,TControl>")
public:
    using TFrame = IXControl<TControl>;
    static constexpr TPageID NoPage = TPageID {};

    using inherited::Create;
    // The frame is hidden at once; what it sends reaches AspectReceived, and
    // its published ProcessInitDataNotification and
    // ProcessUpdateDataNotification take the state's data notifications.
    virtual void Create(IPtr<IInterface> AHost, IPtr<TFrame> AFrame)
    {
        inherited::Create(std::move(AHost));
        Frame = std::move(AFrame);
        if (!Frame)
            return;
        Frame->SetVisible(false);
        if (IXObservable* Source = Frame->GetObservable())
            Source->SubscribeAllKeeper(
                FFrameKeeper, [this](TObject*) { FrameGone(); },
                TXNotificationHandler::Of<&TXWizardPageState::FrameAspect>(this));
        TObject* FrameObject = InterfaceToObject(Frame.Get());
        BindFrameMethod(FrameObject, u"ProcessInitDataNotification", FInitHandler);
        BindFrameMethod(FrameObject, u"ProcessUpdateDataNotification", FUpdateHandler);
        if (FInitHandler)
            Subscribe(TXDialogInitDataAspect::StaticClass(),
                TXNotificationHandler::Of<&TXWizardPageState::FrameInitData>(this));
        if (FUpdateHandler)
            Subscribe(TXDialogUpdateDataAspect::StaticClass(),
                TXNotificationHandler::Of<&TXWizardPageState::FrameUpdateData>(this));
    }
    ~TXWizardPageState() override { FFrameKeeper = nullptr; }

    bool Active = false;
    TPageID PageID = NoPage;
    TPageID PreviousPage = NoPage;
    TPageID NextPage = NoPage;
    IPtr<TFrame> Frame;

    virtual void Enter(TPageID FromPage) { }
    virtual void Entered() { }
    virtual void Left() { }
    virtual void InitPageData(IXNotification* Notification) { Broadcast(Notification); }
    virtual void UpdatePageData(IXNotification* Notification) { Broadcast(Notification); }
    virtual TPageID GetPreviousPage() { return PreviousPage; }
    virtual TPageID GetNextPage() { return NextPage; }
    // Page: where a granted cancel goes (no page: stay).
    virtual bool CanCancel(TPageID& Page) { return true; }
    virtual bool CanClose() { return false; }
    virtual bool CanResize() { return false; }
    virtual void AspectReceived(IXNotification* Notification) { Broadcast(Notification); }

    // Announcements to the window.
    void SetHeader(const String& Caption, Integer ShowProgress)
    {
        Tell(New<TXWizardHeaderChangedAspect>(Caption, ShowProgress));
    }
    void SetControl(const String& Name, const String& Text, bool Visible, bool Enabled)
    {
        Tell(New<TXWizardControlChangedAspect>(Name, Text, Visible, Enabled));
    }
    void HidePrevious() { Tell(New<TXWizardPreviousButtonChangedAspect>(String(), false, false)); }
    void ShowPrevious() { Tell(New<TXWizardPreviousButtonChangedAspect>(u"< " + LgWord(wWizardBack), true, true)); }
    void HideNext() { Tell(New<TXWizardNextButtonChangedAspect>(String(), false, false)); }
    void ShowNext() { Tell(New<TXWizardNextButtonChangedAspect>(LgWord(wWizardNext) + u" >", true, true)); }
    void SetNext(const String& Text, bool Enabled) { Tell(New<TXWizardNextButtonChangedAspect>(Text, true, Enabled)); }
    void SetCancel(const String& Text) { Tell(New<TXWizardCancelButtonChangedAspect>(Text, true, true)); }
    void ShowCancel() { Tell(New<TXWizardCancelButtonChangedAspect>(LgWord(wWizardCancel), true, true)); }

    // The page gear's page change: the frame fills Host.
    void Show(TControl* Host, TPageID FromPage)
    {
        Active = true;
        Enter(FromPage);
        InitPageData(NewNotification(New<TXDialogInitPageDataAspect>()).Get());
        if (Frame)
            Frame->PlaceInto(Host, alClient);
        Entered();
    }
    void Hide()
    {
        Active = false;
        UpdatePageData(NewNotification(New<TXDialogUpdatePageDataAspect>()).Get());
        Left();
        if (Frame) {
            Frame->PlaceInto(nullptr, alNone);
            Frame->SetVisible(false);
        }
    }

protected:
    void Tell(TXCustomAspect* Aspect) { Broadcast(NewNotification(Aspect).Get()); }

private:
    IPtr<IXObserverKeeper> FFrameKeeper;
    TEvent<void(IXNotification*)> FInitHandler;
    TEvent<void(IXNotification*)> FUpdateHandler;

    static void BindFrameMethod(TObject* FrameObject, StringView Name, TEvent<void(IXNotification*)>& Event)
    {
        if (!FrameObject)
            return;
        if (const TMethodInfo* Code = MethodAddress(FrameObject->ClassType(), Name))
            Event.SetMethod(TMethod { Code, FrameObject });
    }
    void FrameAspect(IXNotification* Notification) { AspectReceived(Notification); }
    void FrameInitData(IXNotification* Notification) { FInitHandler(Notification); }
    void FrameUpdateData(IXNotification* Notification) { FUpdateHandler(Notification); }
    // The frame went first: nothing reaches it any more.
    void FrameGone()
    {
        FInitHandler.SetMethod({});
        FUpdateHandler.SetMethod({});
        Frame.Detach();
    }
};

// ---- The page gear ----

template<class TPageID, class TControl>
class TXWizardPageGear : public TXCustomGear {
    X_CLASS_TEMPLATE(TXWizardPageGear, TXCustomGear, u"TXWizardPageGear<TPageID,TControl>")
public:
    using TState = TXWizardPageState<TPageID, TControl>;
    using THost = IXWizardHost<TControl>;
    static constexpr TPageID NoPage = TState::NoPage;

    std::equal_to<TPageID> Comparer;

    void BeforeDestruction() override
    {
        for (const TOwnedPtr<TState>& State : FPages)
            UnsubscribeComponent(State.get());
        FCurrent = nullptr;
        FHostKeeper = nullptr;
        inherited::BeforeDestruction();
    }

    const std::vector<TOwnedPtr<TState>>& Pages() const { return FPages; }
    TState* Current() const { return FCurrent; }
    THost* Host() const { return FHost.Get(); }
    // A host that tells of its destruction is let go of then.
    void SetHost(IPtr<THost> Value)
    {
        FHostKeeper = nullptr;
        FHost = std::move(Value);
        if (IXObservable* Events = FHost ? FHost->GetHostObservable() : nullptr)
            Events->SubscribeKeeper(
                TXDestroyingAspect::StaticClass(), FHostKeeper, [this](TObject*) { FHost.Detach(); },
                TXNotificationHandler::Of<&TXWizardPageGear::HostDestroying>(this));
    }

    Integer IndexOf(TPageID PageID) const
    {
        for (size_t I = 0; I < FPages.size(); ++I)
            if (Comparer(FPages[I]->PageID, PageID))
                return Integer(I);
        return -1;
    }

    // The gear owns the state from here on.
    void AddPage(TState* State)
    {
        FPages.emplace_back(State);
        const TXNotificationHandler Relayed = TXNotificationHandler::Of<&TXWizardPageGear::Relay>(this);
        State->Subscribe(TXWizardHeaderShowAspect::StaticClass(), Relayed);
        State->Subscribe(TXWizardHeaderHideAspect::StaticClass(), Relayed);
        State->Subscribe(TXWizardHeaderChangedAspect::StaticClass(), Relayed);
        State->Subscribe(TXWizardControlChangedAspect::StaticClass(), Relayed);
        State->Subscribe(TXActionNextAspect::StaticClass(),
            TXNotificationHandler::Of<&TXWizardPageGear::NextAction>(this));
        State->Subscribe(TXActionPreviousAspect::StaticClass(),
            TXNotificationHandler::Of<&TXWizardPageGear::PreviousAction>(this));
        Subscribe(TXDialogInitDataAspect::StaticClass(), TXNotificationHandler::Of<&TState::InitPageData>(State));
        Subscribe(TXDialogUpdateDataAspect::StaticClass(), TXNotificationHandler::Of<&TState::UpdatePageData>(State));
    }

    void GoToPage(TPageID PageID)
    {
        const Integer Index = IndexOf(PageID);
        if (Index < 0)
            return;
        TState* Target = FPages[size_t(Index)].get();
        TPageID FromPage = NoPage;
        TLifeWatch Watch(FLife);
        if (FCurrent) {
            if (Comparer(FCurrent->PageID, PageID))
                return;
            FromPage = FCurrent->PageID;
            FCurrent->Hide();
            if (Watch.Freed())
                return;
        }
        FCurrent = Target;
        Target->Show(FHost ? FHost->GetHostControl() : nullptr, FromPage);
        if (Watch.Freed())
            return;
        Broadcast(NewNotification(New<TXWizardPageChangedAspectOf<TPageID>>(PageID)).Get());
    }
    void First()
    {
        if (!FPages.empty())
            GoToPage(FPages.front()->PageID);
    }
    void Next()
    {
        if (FCurrent)
            GoToPage(FCurrent->GetNextPage());
    }
    void Previous()
    {
        if (FCurrent)
            GoToPage(FCurrent->GetPreviousPage());
    }

    // The window's TXRequestActionAspect: a refusal sets its handled flag.
    void RequestAction(IXNotification* Notification)
    {
        auto* Request = DynamicCast<TXRequestActionAspect>(Notification ? Notification->GetAspect() : nullptr);
        if (!Request || !FCurrent)
            return;
        TPageID Page = NoPage;
        switch (Request->Action) {
        case xacCancel:
            if (!FCurrent->CanCancel(Page))
                Request->SetHandled();
            else if (!Comparer(Page, NoPage))
                GoToPage(Page);
            break;
        case xacSizeRequest:
        case xacMaximizeRequest:
            if (!FCurrent->CanResize())
                Request->SetHandled();
            break;
        case xacCloseRequest:
            if (FCurrent->CanClose() || FCurrent->CanCancel(Page))
                Broadcast(NewNotification(New<TXActionCancelAspect>(0)).Get());
            else
                Request->SetHandled();
            break;
        default: Broadcast(Notification);
        }
    }

    // Passes any notification on to the gear's subscribers.
    void Relay(IXNotification* Notification) { Broadcast(Notification); }

private:
    std::vector<TOwnedPtr<TState>> FPages;
    TState* FCurrent = nullptr;
    IPtr<THost> FHost;
    IPtr<IXObserverKeeper> FHostKeeper;
    TLifeMark FLife;

    void HostDestroying(IXNotification*) { FHost.Detach(); }

    void NextAction(IXNotification*) { Next(); }
    void PreviousAction(IXNotification*) { Previous(); }
};
