/*
 * Whenever the language changes, sets both buttons' captions and answers and then lays the buttons
 * out again.
 */
#include "lumeno/engine/XFoto.Desk.CmdFrames.h"
#include "lumeno/engine/XFoto.Desk.Words.h"

X_REGISTER_CLASS(TXCmdOpenMyLumeno)

void TXCmdOpenMyLumeno::LanguageChanged()
{
    SetButton(0, DeskWords::wOpenMyLumeno, 1, false);
    SetButton(1, DeskWords::wNotNow, 2, true);
    ArrangeButtons();
}
