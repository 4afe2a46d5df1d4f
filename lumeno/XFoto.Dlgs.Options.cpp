#include "lumeno/XFoto.Dlgs.Options.h"
