#include "lumeno/XFoto.Dlgs.Design.h"
