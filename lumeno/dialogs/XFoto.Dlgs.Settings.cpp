#include "lumeno/dialogs/XFoto.Dlgs.Settings.h"
#include "framework/forms/XCommandFr.h"

X_REGISTER_CLASS(TXFotoSettingsDialog)

void TXFotoSettingsDialog::InitDialog()
{
    inherited::InitDialog();
    SetCommandFrameClass(TXCmdClose::StaticClass());
}
