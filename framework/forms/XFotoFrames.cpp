/*
 * Registers the picture-pack dialog classes; on initialisation a dialog keeps its owner as engine
 * when that owner's class matches the registered name, and its form leaves the task bar.
 */
#include "framework/forms/XFotoFrames.h"
#include "framework/forms/XForms.h"

X_REGISTER_CLASS(TXCustomFotoDialog)
X_REGISTER_CLASS(TXCustomFotoImagesDialog)
X_REGISTER_CLASS(TXCustomFotoDesignDialog)
X_REGISTER_CLASS(TXCustomFotoOptionsDialog)

bool IsFotoPackEngine(TComponent* Owner)
{
    const TClass EngineClass = GetClass(FotoPackEngineClassName);
    return Owner && EngineClass && Owner->InheritsFrom(EngineClass);
}

void TXCustomFotoDialog::InitDialog()
{
    inherited::InitDialog();
    if (IsFotoPackEngine(Owner()))
        FEngine = Owner();
    XStyle()->SetoptShowTaskBar(false);
}
