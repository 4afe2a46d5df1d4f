// The rows of a picture table our build-time generators write (a name, PNG
// bytes and their size) as image items, and their names.
#pragma once
#include "framework/graphics/XMedia.Images.h"
#include "platform/rtl/Streams.h"
#include <cstddef>
#include <vector>

template<class TRow, size_t N>
void AddBuiltInPngs(TXImageCollection* Images, const TRow (&Table)[N])
{
    for (const TRow& Row : Table) {
        TOwnedPtr<TBytesStream> Png(New<TBytesStream>(std::vector<Byte>(Row.Png, Row.Png + Row.Size)));
        TXImageItem* Item = Images->Add();
        Item->SetName(Row.Name);
        Item->ImageData()->LoadFromStream(u"TPngImage", Png.get());
    }
}

template<class TRow, size_t N>
std::vector<String> BuiltInPictureNames(const TRow (&Table)[N])
{
    std::vector<String> Names;
    for (const TRow& Row : Table)
        Names.emplace_back(Row.Name);
    return Names;
}
