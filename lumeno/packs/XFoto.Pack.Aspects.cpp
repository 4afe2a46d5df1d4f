/*
 * Registers the pack folder refresh notification class by name.
 */
#include "lumeno/packs/XFoto.Pack.Aspects.h"

X_REGISTER_CLASS(TXFotoPackRefreshHeadersAspect)
