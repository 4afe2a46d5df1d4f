/*
 * Passes TXDRActionFrm to X_REGISTER_CLASS. An update-data notification and a click on the action
 * button both go through SendSelectedAction; SelectedAction returns 0.
 */
#include "sorvane/XDR.Dlgs.Action.h"
#include "graphics/XSpark.VCL.Images.h"
#include "graphics/XSpark.VCL.Panels.h"

X_REGISTER_CLASS(TXDRActionFrm)

void TXDRActionFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
}

void TXDRActionFrm::FrameShown() { inherited::FrameShown(); }
void TXDRActionFrm::ProcessUpdateDataNotification(IXNotification*) { SendSelectedAction(); }
void TXDRActionFrm::ActionBtnClick(TObject*) { SendSelectedAction(); }
Byte TXDRActionFrm::SelectedAction() const { return 0; }
void TXDRActionFrm::SendSelectedAction() { }
