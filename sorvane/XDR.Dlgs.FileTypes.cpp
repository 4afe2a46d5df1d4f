/*
 * Passes TXDRFileTypesFrm to X_REGISTER_CLASS, and Create defers to the base class. The
 * notification, show and take methods have empty bodies, and FileTypes returns nullptr.
 */
#include "sorvane/XDR.Dlgs.FileTypes.h"
#include "graphics/XSpark.VCL.Images.h"
#include "graphics/XSpark.VCL.Panels.h"

X_REGISTER_CLASS(TXDRFileTypesFrm)

void TXDRFileTypesFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
}

void TXDRFileTypesFrm::ProcessInitDataNotification(IXNotification*) { }
void TXDRFileTypesFrm::ProcessUpdateDataNotification(IXNotification*) { }
TXDRFileTypes* TXDRFileTypesFrm::FileTypes() const { return nullptr; }
void TXDRFileTypesFrm::ShowFileTypes(TXDRFileTypes*) { }
void TXDRFileTypesFrm::TakeFileTypes(TXDRFileTypes*) { }
