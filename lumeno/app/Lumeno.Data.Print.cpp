/*
 * Creates the print dialog with the print templates loaded and hands it to the desktop engine, so
 * FWEngine must already exist when this runs.
 */
#include "framework/graphics/XMedia.Images.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/dialogs/XFoto.Dlgs.Print.h"
#include "lumeno/app/Lumeno.Data.h"

void TData::CreatePrintDialog()
{
    LoadPrintTemplates(FPrintTemplates);
    FFotoPrintDlg = New<TXFotoPrintDialog>(this);
    FFotoPrintDlg->SetName(u"FotoPrintDlg");
    FFotoPrintDlg->SetTemplates(FPrintTemplates);
    FWEngine->SetPrintDialog(FFotoPrintDlg);
}
