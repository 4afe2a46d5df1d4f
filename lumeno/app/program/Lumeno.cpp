// The wallpaper calendar.
#include "lumeno/app/Lumeno.Program.h"
#include "platform/win/SessionEnd.h"

int main()
{
    // The session may end while the program starts: taken from here on.
    CatchSessionEndSignals();
    return RunLumeno();
}
