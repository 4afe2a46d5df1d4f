/*
 * Gives access to the control pictures compiled into the program: their names in table order, and
 * a box reloaded with one named PNG item per table row.
 */
#include "lumeno/XFoto.ControlImages.h"
#include "rtl/Streams.h"
#include "ControlPictures.inc"

std::vector<String> ControlImageNames()
{
    std::vector<String> Names;
    for (const TControlPicture& P : ControlPictureTable)
        Names.emplace_back(P.Name);
    return Names;
}

void LoadControlImages(TXImagesBox* Box)
{
    // Cleared first, so reloading never duplicates items.
    Box->Images()->Clear();
    for (const TControlPicture& P : ControlPictureTable) {
        TOwnedPtr<TBytesStream> Png(New<TBytesStream>(std::vector<Byte>(P.Png, P.Png + P.Size)));
        TXImageItem* Item = Box->Images()->Add();
        Item->SetName(P.Name);
        Item->ImageData()->LoadFromStream(u"TPngImage", Png.get());
    }
}
