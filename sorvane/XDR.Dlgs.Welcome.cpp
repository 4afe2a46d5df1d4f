/*
 * Passes TXDRWelcomeFrm to X_REGISTER_CLASS. Create and AfterConstruction defer to the base class,
 * and LanguageChanged has an empty body.
 */
#include "sorvane/XDR.Dlgs.Welcome.h"
#include "graphics/XSpark.VCL.Images.h"
#include "graphics/XSpark.VCL.Panels.h"

X_REGISTER_CLASS(TXDRWelcomeFrm)

void TXDRWelcomeFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
}

void TXDRWelcomeFrm::AfterConstruction()
{
    inherited::AfterConstruction();
}

void TXDRWelcomeFrm::LanguageChanged() { }
