/*
 * Loads the calendar's shared pictures and its favourite icons from tables generated at build
 * time, replacing whatever the box or group held before.
 */
#include "lumeno/skins/XFoto.CalendarImages.h"
#include "lumeno/skins/XFoto.BuiltInPictures.h"
#include "CalendarPictures.inc"

void LoadCalendarImages(TXImagesBox* Box)
{
    Box->Images()->Clear();
    AddBuiltInPngs(Box->Images(), CalendarPictureTable);
}

std::vector<String> FavIconNames()
{
    return BuiltInPictureNames(FavIconPictureTable);
}

void LoadFavIcons(TXImageGroupObject* Group)
{
    Group->Groups()->Clear();
    AddBuiltInPngs(Group->Groups()->Add()->Images(), FavIconPictureTable);
}
