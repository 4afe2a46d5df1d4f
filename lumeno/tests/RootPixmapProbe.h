// Looks at the root picture on an X server through a connection of its
// own (kept apart: Xlib's global names clash with the program's).
#pragma once
#include <string>

namespace LumenoTesting {

struct TRootPixmaps {
    unsigned long RootPixmap = 0; // _XROOTPMAP_ID, 0 when unset
    unsigned long SetRootPixmap = 0; // ESETROOT_PMAP_ID
};

TRootPixmaps ReadRootPixmaps(const std::string& Display);
// Whether the pixmap exists on the server, and its size.
bool PixmapLive(const std::string& Display, unsigned long Pixmap, unsigned& Width, unsigned& Height);

}
