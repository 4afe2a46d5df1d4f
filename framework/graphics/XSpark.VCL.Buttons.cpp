/*
 * Registers the framework push button, check box and radio button and routes each control's
 * messages through its own control skin before the platform sees them. The unit's initialisation
 * binds the three hook classes to the control classes on the style engine, and its finalisation
 * unbinds them. Each hook finds its control's skin through ButtonSkinOf when it is created.
 */
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "platform/rtl/Units.h"
#include "platform/vcl/Themes.h"

X_REGISTER_CLASS(TXCustomButton)
X_REGISTER_CLASS(TXButton)
X_REGISTER_CLASS(TXCheckBox)
X_REGISTER_CLASS(TXButtonStyleHook)
X_REGISTER_CLASS(TXCheckBoxStyleHook)
X_REGISTER_CLASS(TXRadioButton)
X_REGISTER_CLASS(TXRadioButtonStyleHook)

namespace {

void InitButtons()
{
    TCustomStyleEngine* Engine = TStyleManager::Engine();
    // Unregistering first keeps a second initialisation from leaving the same hook registered
    // twice.
    Engine->UnRegisterStyleHook(TXCustomButton::StaticClass(), TXButtonStyleHook::StaticClass());
    Engine->RegisterStyleHook(TXCustomButton::StaticClass(), TXButtonStyleHook::StaticClass());
    Engine->UnRegisterStyleHook(TXCheckBox::StaticClass(), TXCheckBoxStyleHook::StaticClass());
    Engine->RegisterStyleHook(TXCheckBox::StaticClass(), TXCheckBoxStyleHook::StaticClass());
    Engine->UnRegisterStyleHook(TXRadioButton::StaticClass(), TXRadioButtonStyleHook::StaticClass());
    Engine->RegisterStyleHook(TXRadioButton::StaticClass(), TXRadioButtonStyleHook::StaticClass());
}

void DoneButtons()
{
    // The engine may already be gone at finalisation; then there is nothing to unregister.
    if (TCustomStyleEngine* Engine = TStyleManager::Engine()) {
        Engine->UnRegisterStyleHook(TXCustomButton::StaticClass(), TXButtonStyleHook::StaticClass());
        Engine->UnRegisterStyleHook(TXCheckBox::StaticClass(), TXCheckBoxStyleHook::StaticClass());
        Engine->UnRegisterStyleHook(TXRadioButton::StaticClass(), TXRadioButtonStyleHook::StaticClass());
    }
}

}

X_UNIT(XSpark_VCL_Buttons, "XSpark.VCL.Buttons", ({ "XSpark.VCL", "Themes" }), &InitButtons, &DoneButtons)

void TXCustomButton::WndProc(TMessage& Message)
{
    // The style engine gets the message first; only a message it does not take reaches the
    // platform's handling.
    if (!OfferStyleMessage(this, ControlSkin(), Message))
        inherited::WndProc(Message);
}

void TXCustomButton::ScaleToScreen()
{
    // Sizes are designed at 96 pixels per inch, so at 144 the control grows by half.
    ScaleBy(Screen->PixelsPerInch(), 96);
}

void TXCustomButton::DoExit()
{
    // The inherited exit handler may free the button; the focus news goes out only if it still
    // lives.
    TLifeWatch Watch(FLife);
    inherited::DoExit();
    if (!Watch.Freed())
        TellFocusChanged(this, this);
}

void TXCheckBox::WndProc(TMessage& Message)
{
    if (!OfferStyleMessage(this, ControlSkin(), Message))
        inherited::WndProc(Message);
}

void TXCheckBox::ScaleToScreen()
{
    ScaleBy(Screen->PixelsPerInch(), 96);
}

TXControlSkin* ButtonSkinOf(TWinControl* Control)
{
    // The hooks call this from Create; any other control gets no skin, so its hook takes no
    // messages.
    if (auto* Button = dynamic_cast<TXCustomButton*>(Control))
        return Button->ControlSkin();
    if (auto* Check = dynamic_cast<TXCheckBox*>(Control))
        return Check->ControlSkin();
    if (auto* Radio = dynamic_cast<TXRadioButton*>(Control))
        return Radio->ControlSkin();
    return nullptr;
}

void TXRadioButton::WndProc(TMessage& Message)
{
    if (!OfferStyleMessage(this, ControlSkin(), Message))
        inherited::WndProc(Message);
}

void TXRadioButton::ScaleToScreen()
{
    ScaleBy(Screen->PixelsPerInch(), 96);
}

void TXRadioButtonStyleHook::Create(TWinControl* AControl)
{
    inherited::Create(AControl);
    SetOverrideEraseBkgnd(true);
}

Integer TXRadioButtonStyleHook::DrawState() const
{
    auto* Radio = DynamicCast<TRadioButton>(FControl);
    if (!Radio)
        return 0;
    // Disabled wins over every other state, and pressed counts only with the pointer over the
    // button: enabled, pointer over, not pressed and checked gives 9 + 4 = 13.
    const Integer State = !Radio->Enabled()           ? 11
        : Radio->Pressed() && Radio->MouseInControl() ? 10
        : Radio->MouseInControl()                     ? 9
                                                      : 8;
    return Radio->Checked() ? State + 4 : State;
}
