// The recovery program's own skin pictures, drawn at build time: the
// boxes "ImagesBox" (start, smiley, arrow, tile, top, image, video, audio,
// simage, svideo, saudio), "SmallExtImagesBox" (22 × 16: ascend, descend
// and one badge per extension, ".jpg"...) and "LargeExtImagesBox" (the
// badges at 144 × 144), made and listed in the skin:
//
//     AddRecoverySkinBoxes(Application);   // owned by Application
//     SkinImagesBox(u"LargeExtImagesBox")->Images()->FindByName(u".jpg");
#pragma once
#include "rtl/Types.h"
#include <span>

class TComponent;
class TXImagesBox;

// The three boxes, owned by Owner and listed in the skin. The pictures of
// a box already there (by name) are replaced.
void AddRecoverySkinBoxes(TComponent* Owner);

// The PNG bytes of picture Name of Box; empty when there is none.
std::span<const Byte> RecoveryPicturePng(const String& Box, const String& Name);

// The English language's "Finish" picture (PNG).
std::span<const Byte> FinishPicturePng();
