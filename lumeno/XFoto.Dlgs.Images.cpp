#include "lumeno/XFoto.Dlgs.Images.h"
