// The wallpaper settings: a tab dialog of the Images, Design and Options
// pages with a Close button, the default: Enter closes them from any
// control that does not take Enter itself. The desk engine makes it and
// shows the pages in it.
#pragma once
#include "framework/forms/XStdD.h"

class TXFotoSettingsDialog : public TXTabPageDialog {
    X_CLASS(TXFotoSettingsDialog, TXTabPageDialog)
public:
    void InitDialog() override;
    void CreateForm() override;
};
