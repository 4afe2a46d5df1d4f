// The wallpaper calendar.
#include "lumeno/app/Lumeno.Program.h"

int main()
{
    return RunLumeno();
}
