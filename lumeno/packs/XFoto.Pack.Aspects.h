// The notification that the packs of a pack folder changed (downloads were
// stored there): the desktop engine activates dated packs and scans again.
#pragma once
#include "framework/core/XCore.Engine.Aspects.h"

class TXFotoPackRefreshHeadersAspect : public TXCustomAspect {
    X_CLASS(TXFotoPackRefreshHeadersAspect, TXCustomAspect)
public:
    // The pack folder, as a macro text.
    String Folder;
};
