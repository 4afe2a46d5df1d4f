/*
 * Passes TXDRImagesFrm to X_REGISTER_CLASS. Create, InitFrame, AfterConstruction and Resize defer
 * to the base class. The list, check, sort and group handlers have empty bodies; FileOf returns
 * nullptr and GroupOfExtension returns 0 for every extension.
 */
#include "sorvane/XDR.Dlgs.Images.h"
#include "graphics/XSpark.VCL.Images.h"
#include "graphics/XSpark.VCL.Panels.h"

X_REGISTER_CLASS(TXDRImagesFrm)

void TXDRImagesFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
}

void TXDRImagesFrm::InitFrame() { inherited::InitFrame(); }
void TXDRImagesFrm::AfterConstruction() { inherited::AfterConstruction(); }
void TXDRImagesFrm::LanguageChanged() { }
void TXDRImagesFrm::ProcessInitDataNotification(IXNotification*) { }
// The flag is only stored in UseGroups; nothing here regroups the list.
void TXDRImagesFrm::EnableGroups(bool Value) { UseGroups = Value; }
void TXDRImagesFrm::AddFoundFile(IXNotification*) { }
void TXDRImagesFrm::RefreshChecks(IXNotification*) { }
void TXDRImagesFrm::CheckAllBtnClick(TObject*) { }
void TXDRImagesFrm::UncheckAllBtnClick(TObject*) { }
void TXDRImagesFrm::CheckGroup(Integer, bool) { }
void TXDRImagesFrm::ShowThnClick(TObject*) { }
void TXDRImagesFrm::SortComboBoxChange(TObject*) { }
void TXDRImagesFrm::RecoveredListColumnClick(TObject*, TListColumn*) { }
void TXDRImagesFrm::RecoveredListSelectItem(TObject*, TListItem*, bool) { }
void TXDRImagesFrm::FilesPanelResize(TObject*) { }
TXDRFileItem* TXDRImagesFrm::FileOf(TListItem*) { return nullptr; }
Integer TXDRImagesFrm::GroupOfExtension(const String&) { return 0; }
void TXDRImagesFrm::Resize() { inherited::Resize(); }
