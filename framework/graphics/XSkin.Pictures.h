// The pictures of the program skins' boxes, our own, drawn with cairo at
// build time (pictures/SkinPictures.cpp), by box:
//   "SqBtn"    the square buttons' backgrounds "Hot_SqBtn", "Off_SqBtn",
//              "On_SqBtn", "Mix_SqBtn", "HotOn_SqBtn", "HotMix_SqBtn",
//              "Mask_SqBtn" (48 x 48; "Off_SqBtn" 23 x 23, clear);
//   "Tool"     "options" (48 x 48) and "text" (20 x 20);
//   "Sys"      the caption's "close" and "mini" (48 x 48);
//   "Editor"   the 14 editor icons "cut" ... "icon" (46 x 46);
//   "TocBlue", "TocLBlue"  the edition list's buttons "download", "check",
//              "hide", "open", "info" in their normal and light look;
//   "ThnButtons", "ThnHotButtons"  the thumbnails' buttons "info",
//              "print", "delete" (20 x 20; the hot ones 24 x 24).
//
//     AddSkinBoxPictures(Box->Images(), u"Editor");
//     auto* Tools = NewSkinPicturesBox(Module, u"ToolImages", u"Tool");
#pragma once
#include "platform/rtl/Types.h"
#include <span>

class TComponent;
class TXImageCollection;
class TXSkinImagesBox;

// Adds the pictures drawn for Box to Images, in their order, by name;
// answers how many (0 for a box of no pictures).
Integer AddSkinBoxPictures(TXImageCollection* Images, const String& Box);
// A new skin images box of Owner named Name, holding Box's pictures.
TXSkinImagesBox* NewSkinPicturesBox(TComponent* Owner, const String& Name, const String& Box);
// The PNG bytes of picture Name of Box; empty when there is none.
std::span<const Byte> SkinBoxPicturePng(const String& Box, const String& Name);
