/*
 * Passes TXDRFinishFrm to X_REGISTER_CLASS. Create, AfterConstruction and InitFrame defer to the
 * base class; the language, notification and click handlers have empty bodies.
 */
#include "sorvane/XDR.Dlgs.Finish.h"
#include "graphics/XSpark.VCL.Images.h"
#include "graphics/XSpark.VCL.Panels.h"

X_REGISTER_CLASS(TXDRFinishFrm)

void TXDRFinishFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
}

void TXDRFinishFrm::AfterConstruction() { inherited::AfterConstruction(); }
void TXDRFinishFrm::InitFrame() { inherited::InitFrame(); }
void TXDRFinishFrm::LanguageChanged() { }
void TXDRFinishFrm::ProcessInitDataNotification(IXNotification*) { }
void TXDRFinishFrm::OpenFolderBtnClick(TObject*) { }
void TXDRFinishFrm::XContainedImage1Click(TObject*) { }
