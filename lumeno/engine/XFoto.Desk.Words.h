// The words of the desktop controls' commands, by id (read through
// LgWord). Their built-in English texts are in EnglishWords
// (framework/core/XSpark.Lg.English.cpp).
#pragma once
#include "framework/core/XSpark.Lg.h"

namespace DeskWords {

// "image" for a picture the monitor cannot show, and the two buttons of
// the offer of the companion program.
constexpr Cardinal wFotoNotShown = 0x87007C01u;
// "image" for a picture that is damaged or too large to show.
constexpr Cardinal wFotoCannotBeShown = 0x87007C06u;
constexpr Cardinal wOpenMyLumeno = 0x87007C02u;
constexpr Cardinal wNotNow = 0x87007C03u;
// "delete" on a picture of a folder or list pack.
constexpr Cardinal wFolderPackKept = 0x87007C04u;
// The window of the pictures of packs new on the computer, after the
// program's title.
constexpr Cardinal wNewFotos = 0x87007C05u;

}
