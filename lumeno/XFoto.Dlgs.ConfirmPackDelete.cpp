#include "lumeno/XFoto.Dlgs.ConfirmPackDelete.h"
