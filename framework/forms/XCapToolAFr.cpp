/*
 * Adds two more glyph groups after the dialog bar's own: one for buttons with captions and one for
 * tool glyphs. Notification clears either pointer when its group is freed.
 */
#include "framework/forms/XCapToolAFr.h"

X_REGISTER_CLASS(TXCapToolA)

void TXCapToolA::CreateButtons()
{
    inherited::CreateButtons();
    FBtnGroup = AddGroup(u"BtnGroup", u"CapButtonGroup", 70, 20);
    FToolBtnGroup = AddGroup(u"ToolBtnGroup", u"CapToolGroup", 20, 20);
}

void TXCapToolA::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FBtnGroup)
        FBtnGroup = nullptr;
    if (AComponent == FToolBtnGroup)
        FToolBtnGroup = nullptr;
}
