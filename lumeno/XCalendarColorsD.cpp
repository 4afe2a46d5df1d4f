#include "lumeno/XCalendarColorsD.h"
