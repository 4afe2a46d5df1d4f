/*
 * Holds only the X_REGISTER_CLASS entry for TMutex, whose methods are inline.
 */
#include "platform/rtl/SyncObjs.h"

X_REGISTER_CLASS(TMutex)
