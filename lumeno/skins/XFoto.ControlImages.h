// The pictures of the wallpaper's desktop controls, one per control name
// ("menu", "next", "prev", ...), built into the program: the images box
// the desktop engine draws its control row from.
#pragma once
#include "framework/graphics/XMedia.Images.h"

// The names of the built-in control pictures, in drawing order.
std::vector<String> ControlImageNames();
// Fills Box with one PNG image item per control, named after it (the
// box's pictures are replaced).
void LoadControlImages(TXImagesBox* Box);
