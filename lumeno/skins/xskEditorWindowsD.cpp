/*
 * Creates the editor skin module when the unit starts and frees it when the unit ends.
 * InitEditorWindows copies the module's tool pictures into the application skin's tool images, so
 * this unit names xskWindowsD in its unit declaration. The module's own box is made by Create
 * before that copy.
 */
#include "lumeno/skins/xskEditorWindowsD.h"
#include "framework/graphics/XControls.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSkin.Pictures.h"
#include "lumeno/skins/xskWindowsD.h"
#include "platform/rtl/Units.h"

X_REGISTER_CLASS(TxskEditorWindows)

namespace {

TxskEditorWindows* GEditor = nullptr;

void InitEditorWindows()
{
    GEditor = New<TxskEditorWindows>(nullptr);
    xskWindows()->ToolImages()->Images()->AppendFrom(GEditor->ToolImages()->Images());
}

void DoneEditorWindows()
{
    FreeAndNil(GEditor);
}

}

X_UNIT(xskEditorWindowsD, "xskEditorWindowsD", ({ "xskWindowsD" }), &InitEditorWindows, &DoneEditorWindows)

void TxskEditorWindows::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetName(u"xskEditorWindows");
    FToolImages = NewSkinPicturesBox(this, u"ToolImages", u"Editor");
}

TxskEditorWindows* xskEditorWindows()
{
    return GEditor;
}
