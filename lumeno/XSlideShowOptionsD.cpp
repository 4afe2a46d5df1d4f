#include "lumeno/XSlideShowOptionsD.h"
