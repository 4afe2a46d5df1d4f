// The recovery program's block:
//
//     int main() { return RunSorvane(); }
//
// RunSorvane initialises the program's units, shows its window on the X
// display of $DISPLAY (none: nothing shows, as in tests), holds the
// single instance, creates the data modules (the wizard window with
// them) and runs the message loop until the window closes. A second start
// ends at once with 0, without a window and without a word to the first.
#pragma once

int RunSorvane();
