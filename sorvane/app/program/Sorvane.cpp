// The photo recovery wizard.
#include "sorvane/app/Sorvane.Program.h"
#include "platform/win/SessionEnd.h"

int main()
{
    // The session may end while the program starts: taken from here on.
    CatchSessionEndSignals();
    return RunSorvane();
}
