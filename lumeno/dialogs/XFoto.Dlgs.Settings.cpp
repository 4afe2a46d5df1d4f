#include "lumeno/dialogs/XFoto.Dlgs.Settings.h"
#include "framework/forms/XCommandFr.h"

X_REGISTER_CLASS(TXFotoSettingsDialog)

void TXFotoSettingsDialog::InitDialog()
{
    inherited::InitDialog();
    SetCommandFrameClass(TXCmdClose::StaticClass());
}

void TXFotoSettingsDialog::CreateForm()
{
    inherited::CreateForm();
    // Close is the settings' only way out and keeps what was changed, so
    // it is the default, as a dialog's OK is.
    if (TXCommandFrame* Bar = CommandFrame())
        SetDefaultCommandButton(Bar, 1);
}
