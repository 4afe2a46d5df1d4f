/*
 * Registers TXFotoPackRefreshHeadersAspect through X_REGISTER_CLASS.
 */
#include "lumeno/XFoto.Pack.Aspects.h"

X_REGISTER_CLASS(TXFotoPackRefreshHeadersAspect)
