#include "sorvane/wizard/XDR.Dlgs.Restoring.h"

X_REGISTER_CLASS(TXDRRestoringFrm)
