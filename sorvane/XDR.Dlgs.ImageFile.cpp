/*
 * Passes TXDRImageFileFrm to X_REGISTER_CLASS, and Create defers to the base class. The log
 * methods have empty bodies, and SaveLog returns false for any file name.
 */
#include "sorvane/XDR.Dlgs.ImageFile.h"
#include "graphics/XSpark.VCL.Images.h"
#include "graphics/XSpark.VCL.Panels.h"

X_REGISTER_CLASS(TXDRImageFileFrm)

void TXDRImageFileFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
}

void TXDRImageFileFrm::LanguageChanged() { }
void TXDRImageFileFrm::ProcessInitDataNotification(IXNotification*) { }
void TXDRImageFileFrm::ClearLog(IXNotification*) { }
void TXDRImageFileFrm::AddLogLine(IXNotification*) { }
void TXDRImageFileFrm::SaveLogBtnClick(TObject*) { }
bool TXDRImageFileFrm::SaveLog(const String&) const { return false; }
