/*
 * Makes one skin engine for the process at unit start and frees it at unit end; FindStyleSkin and
 * QVSkinEngine reach it through a file-level pointer. Setting a skin's style or skin name resolves
 * its style and then broadcasts a TXSkinChangedAspect. A control skin takes its skin from the
 * engine by name. Setting that name tells its observers, restyles and recreates a form's window,
 * and invalidates the control, stopping as soon as it has been freed.
 */
#include "framework/graphics/XSpark.VCL.Skins.h"
#include "framework/core/XCore.App.h"
#include "platform/rtl/Units.h"
#include "platform/vcl/Forms.h"

using XSpark::VCL::Skins::TXSkin;

X_REGISTER_CLASS(TXSkinAspect)
X_REGISTER_CLASS(TXSkinChangedAspect)
X_REGISTER_CLASS(TXSkin)
X_REGISTER_CLASS(TXStyleSkin)
X_REGISTER_CLASS(TXSkins)
X_REGISTER_CLASS(TXQVSkinEngine)
X_REGISTER_CLASS(TXControlObservable)
X_REGISTER_CLASS(TXControlSkin)

namespace {

// Non-null only between InitSkins and DoneSkins.
TXQVSkinEngine* TheEngine = nullptr;

void InitSkins()
{
    TheEngine = New<TXQVSkinEngine>();
}

void DoneSkins()
{
    FreeAndNil(TheEngine);
}

}

X_UNIT(XSpark_VCL_Skins, "XSpark.VCL.Skins", ({ "XSpark.Skin.Data.Win", "XSpark.Classes", "Themes" }), &InitSkins,
    &DoneSkins)

namespace XSpark::VCL::Skins {

void TXSkin::SetStyleName(const String& Value)
{
    FStyleName = Value;
    Changed();
}

void TXSkin::SetSkinName(const String& Value)
{
    FSkinName = Value;
    Changed();
}

// The style is resolved before the broadcast, so observers already see the new one.
void TXSkin::Changed()
{
    ResolveStyle();
    Broadcast(NewNotification(New<TXSkinChangedAspect>(), this).Get());
}

}

void TXStyleSkin::ResolveStyle()
{
    // A null answer is kept, and StyleServices then falls back to the active style.
    FStyleServices = TStyleManager::Style(StyleName());
}

// Each setter calls Changed, so the default skin resolves and broadcasts twice. FDefaultSkin alone
// owns it, and FSkins only lists it.
void TXQVSkinEngine::Create()
{
    inherited::Create();
    FSkins.reset(New<TXSkins>(false));
    FOwnedSkins.reset(New<TXSkins>(true));
    FDefaultSkin.reset(New<TXStyleSkin>(nullptr));
    FDefaultSkin->SetStyleName(u"Windows");
    FDefaultSkin->SetSkinName(u"Windows");
    FSkins->Add(FDefaultSkin.get());
    FCurrentSkin = FDefaultSkin.get();
}

// The lists go first, so none still points at the default skin when its owner frees it after this
// body.
TXQVSkinEngine::~TXQVSkinEngine()
{
    FSkins.reset();
    FOwnedSkins.reset();
    FCurrentSkin = nullptr;
}

// For example, "" answers the current skin, "Windows" the default skin, and an unregistered name
// also the current skin. Null items are passed over.
TXSkin* TXQVSkinEngine::FindSkin(const String& Name) const
{
    if (!Name.empty())
        for (Integer I = 0; I < FSkins->Count(); ++I)
            if (TXStyleSkin* Skin = FSkins->Items(I); Skin && Skin->SkinName() == Name)
                return Skin;
    return FCurrentSkin;
}

TXQVSkinEngine* QVSkinEngine()
{
    return TheEngine;
}

TXSkin* FindStyleSkin(const String& Name)
{
    return TheEngine ? TheEngine->FindSkin(Name) : nullptr;
}

void TXControlObservable::Create(TControl* AControl)
{
    IPtr<IInterface> Host;
    TComponent* Owner = AControl ? AControl->Owner() : nullptr;
    if (IPtr<IXEngine> Engine = Supports<IXEngine>(Owner))
        Host = IPtr<IInterface>(static_cast<IInterface*>(Engine.Get()));
    else
        Host = AppEngineHost();
    inherited::Create(std::move(Host), AControl);
}

void TXControlSkin::Create(TControl* AControl)
{
    inherited::Create(AControl);
    FSkin = FindStyleSkin({});
}

void TXControlSkin::SetSkinName(const String& Value)
{
    FSkinName = Value;
    FSkin = FindStyleSkin(Value);
    // A subscriber, or the form's restyle and recreate, can free this skin, so each later step
    // checks first.
    TLifeWatch Watch(FLife);
    Broadcast(NewNotification(New<TXSkinChangedAspect>(), Control()).Get());
    if (Watch.Freed())
        return;
    TControl* Target = Control();
    if (!Target)
        return;
    // Only a form is restyled and made again; any other control is just invalidated.
    if (auto* Form = DynamicCast<TCustomForm>(Target)) {
        SendMessage(Form->Handle(), CM_STYLECHANGED, 0, 0);
        if (Watch.Freed())
            return;
        Form->Perform(CM_RECREATEWND);
        if (Watch.Freed())
            return;
    }
    Target->Invalidate();
}

// A null or non-style skin gives the active style.
TCustomStyleServices* TXControlSkin::StyleServices() const
{
    if (auto* Style = DynamicCast<TXStyleSkin>(FSkin))
        return Style->StyleServices();
    return ::StyleServices();
}
