/*
 * Registers the wizard aspect classes and fills in the two aspects that carry data: a header's
 * caption and progress flag, and a named control's text, visibility and enabled state.
 */
#include "framework/forms/XSpark.Wiz.Pages.h"
#include "framework/core/XSpark.Lg.h"

X_REGISTER_CLASS(TXWizardPageChangedAspect)
X_REGISTER_CLASS(TXWizardHeaderShowAspect)
X_REGISTER_CLASS(TXWizardHeaderHideAspect)
X_REGISTER_CLASS(TXWizardHeaderChangedAspect)
X_REGISTER_CLASS(TXWizardControlChangedAspect)
X_REGISTER_CLASS(TXWizardButtonChangedAspect)
X_REGISTER_CLASS(TXWizardPreviousButtonChangedAspect)
X_REGISTER_CLASS(TXWizardNextButtonChangedAspect)
X_REGISTER_CLASS(TXWizardCancelButtonChangedAspect)

void TXWizardHeaderChangedAspect::Create(const String& ACaption, Integer AShowProgress)
{
    inherited::Create();
    Caption = ACaption;
    ShowProgress = AShowProgress;
}

void TXWizardControlChangedAspect::Create(const String& AControlName, const String& AText, bool AVisible, bool AEnabled)
{
    inherited::Create();
    // The window finds the control to change by this name; the button aspects pass "Prev", "Next"
    // or "Cancel".
    ControlName = AControlName;
    Text = AText;
    Visible = AVisible;
    Enabled = AEnabled;
}
