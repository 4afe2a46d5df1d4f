// The units the wallpaper calendar initialises at start, before its
// program block runs: InitializeUnits(LumenoUnits()). The units they use
// follow; the process clock (XCore.Clock) is among them, as the minute
// and day work of the wallpaper runs on it.
#pragma once
#include <string>
#include <vector>

const std::vector<std::string>& LumenoUnits();
