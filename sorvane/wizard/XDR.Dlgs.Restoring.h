// The page shown while files are restored: empty, the header band's
// progress says it all.
#pragma once
#include "sorvane/wizard/XDR.Frames.h"

class TXDRRestoringFrm : public TXCustomDRFrame {
    X_CLASS(TXDRRestoringFrm, TXCustomDRFrame)
};
