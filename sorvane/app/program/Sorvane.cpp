// The photo recovery wizard.
#include "sorvane/app/Sorvane.Program.h"

int main()
{
    return RunSorvane();
}
