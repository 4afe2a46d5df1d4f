/*
 * Fills image collections with PNG pictures that are compiled into the program as row tables. Each
 * row's bytes are wrapped in a stream and loaded as one named item. The calendar pictures go into
 * a box's list, and the fav icons go into a single new group.
 */
#include "lumeno/XFoto.CalendarImages.h"
#include "rtl/Streams.h"
#include "CalendarPictures.inc"

namespace {

template<class TRow, size_t N>
void AddPngs(TXImageCollection* Images, const TRow (&Table)[N])
{
    for (const TRow& Row : Table) {
        TOwnedPtr<TBytesStream> Png(New<TBytesStream>(std::vector<Byte>(Row.Png, Row.Png + Row.Size)));
        TXImageItem* Item = Images->Add();
        Item->SetName(Row.Name);
        Item->ImageData()->LoadFromStream(u"TPngImage", Png.get());
    }
}

}

void LoadCalendarImages(TXImagesBox* Box)
{
    Box->Images()->Clear();
    AddPngs(Box->Images(), CalendarPictureTable);
}

std::vector<String> FavIconNames()
{
    std::vector<String> Names;
    for (const TFavIconPicture& P : FavIconPictureTable)
        Names.emplace_back(P.Name);
    return Names;
}

void LoadFavIcons(TXImageGroupObject* Group)
{
    // Clearing first leaves exactly one group, and it holds every fav icon in table order.
    Group->Groups()->Clear();
    AddPngs(Group->Groups()->Add()->Images(), FavIconPictureTable);
}
