#include "lumeno/XFoto.Dlgs.Thumbnails.h"
