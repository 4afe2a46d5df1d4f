// The command frame of the desktop's message that a picture cannot be
// shown on a monitor: it offers the companion picture program.
//
//     if (MessageBoxProc(Text, u"", IDI_HAND, 1, TXCmdOpenMyLumeno::StaticClass()) == 1)
//         ... open the companion program ...
#pragma once
#include "framework/forms/XCommandFr.h"

// First button (answer 1): the companion program; second (answer 2, the
// cancel button): not now.
class TXCmdOpenMyLumeno : public TXCmdOKCancel {
    X_CLASS(TXCmdOpenMyLumeno, TXCmdOKCancel)
public:
    void LanguageChanged() override;
};
