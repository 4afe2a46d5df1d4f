// The calendar's built-in pictures: the shared pictures the data module
// hands to the calendar, and the favourite icons of the icon picker.
//
//     LoadCalendarImages(XImg);                 // "hot_ex", "note_ex", ...
//     LoadFavIcons(FavIcons->Images());         // one group of icons
#pragma once
#include "framework/graphics/XMedia.Images.h"

// The shared pictures by their index in the box.
enum TXCalendarImageIndex : Integer {
    ciHotEx = 0, // a day's hot mark
    ciNoteEx = 1, // the mark of a note cut short
    ciRadio = 2,
    ciPhoto = 3,
    ciJournalIcon = 4, // the picture new journals start with
};

// Fills Box with the shared pictures, one PNG item each, named "hot_ex",
// "note_ex", "radio", "photo" and "JournalIcon" in the order of
// TXCalendarImageIndex (the box's pictures are replaced).
void LoadCalendarImages(TXImagesBox* Box);
// The names of the favourite icons, in the picker's order.
std::vector<String> FavIconNames();
// Group's groups become one group holding the favourite icons, one PNG
// item each, named after the icon.
void LoadFavIcons(TXImageGroupObject* Group);
