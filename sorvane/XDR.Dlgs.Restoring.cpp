/*
 * Passes TXDRRestoringFrm to X_REGISTER_CLASS; this file defines none of its members.
 */
#include "sorvane/XDR.Dlgs.Restoring.h"

X_REGISTER_CLASS(TXDRRestoringFrm)
