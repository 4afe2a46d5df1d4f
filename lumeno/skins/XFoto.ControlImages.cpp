/*
 * Exposes the generated control picture table as a list of names and as PNG items in an images
 * box.
 */
#include "lumeno/skins/XFoto.ControlImages.h"
#include "lumeno/skins/XFoto.BuiltInPictures.h"
#include "ControlPictures.inc"

std::vector<String> ControlImageNames()
{
    return BuiltInPictureNames(ControlPictureTable);
}

void LoadControlImages(TXImagesBox* Box)
{
    Box->Images()->Clear();
    AddBuiltInPngs(Box->Images(), ControlPictureTable);
}
