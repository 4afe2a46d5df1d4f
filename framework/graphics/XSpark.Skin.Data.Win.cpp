/*
 * Builds the process-wide skin data module when the unit initialises and frees it when the unit
 * finalises. Building it fills five image boxes from the built-in picture data and hands them to
 * the image skin, if one exists. The helpers add a named item to a box and load its graphic from a
 * byte span through a memory stream. The application box gets the whole program icon plus
 * single-size copies cut out of it. Each message box gets its 64-pixel PNG and three
 * Lanczos-resampled sizes.
 */
#include "framework/graphics/XSpark.Skin.Data.Win.h"
#include "platform/gdi/Icon.h"
#include "platform/gdi/PngImage.h"
#include "framework/graphics/XMedia.Resample.h"
#include "framework/graphics/XSpark.Skin.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Units.h"

X_REGISTER_CLASS(TxskWinData)

#include "SkinPictures.inc"

namespace {

// Set by InitWinData, freed and nulled by DoneWinData, and answered by xskWinData.
TxskWinData* TheData = nullptr;

void InitWinData()
{
    TheData = New<TxskWinData>(nullptr);
}

void DoneWinData()
{
    FreeAndNil(TheData);
}

TXImagesBox* NewBox(TComponent* Owner, const String& Name)
{
    TXImagesBox* Box = New<TXImagesBox>(Owner);
    Box->SetName(Name);
    return Box;
}

TXImageItem* AddItem(TXImagesBox* Box, const String& Name)
{
    auto* Item = static_cast<TXImageItem*>(Box->Images()->Add());
    Item->SetDisplayName(Name);
    return Item;
}

void LoadGraphic(TXImageItem* Item, TGraphic* Graphic, std::span<const Byte> Data)
{
    // The bytes are copied into the stream's own vector, so the span only has to live for this
    // call; the caller owns Graphic.
    TOwnedPtr<TBytesStream> Stream(New<TBytesStream>(std::vector<Byte>(Data.begin(), Data.end())));
    Graphic->LoadFromStream(Stream.get());
    Item->ImageData()->LoadFromObject(Graphic);
}

// The icon file's entry of exactly Size x Size pixels as an icon file of
// its own; empty when the data holds no such entry that decodes.
std::vector<Byte> IconAtSize(std::span<const Byte> Data, Integer Size)
{
    TIconFile File;
    if (!ReadIconFile(Data, File))
        return {};
    // Asks for the entry that best fits Size x Size at 32 bits; it is used only when it is exactly
    // that size, so a file without a 48-pixel entry gives no Application48 item.
    const size_t Best = SelectIconEntry(File, Size, Size, 32);
    const TIconEntry& E = File.Entries[Best];
    TIconImage Image;
    if (E.Width != Size || E.Height != Size || !ReadIconImage(File, Best, Image))
        return {};
    // The picture data follows the 6-byte file header and the single 16-byte directory entry, so
    // it starts at offset 22. The entry's colour count, bit count and byte size are copied from
    // the source entry.
    const Cardinal Offset = 6 + 16;
    std::vector<Byte> Out { 0, 0, 1, 0, 1, 0, Byte(Size), Byte(Size), Byte(E.ColorCount), 0, 1, 0, Byte(E.BitCount),
        Byte(E.BitCount >> 8), Byte(E.Size), Byte(E.Size >> 8), Byte(E.Size >> 16), Byte(E.Size >> 24), Byte(Offset), 0,
        0, 0 };
    // Only this entry's own bytes are copied, so the result holds one picture.
    const auto Picture = Data.subspan(E.Offset, E.Size);
    Out.insert(Out.end(), Picture.begin(), Picture.end());
    return Out;
}

// Item 0's picture resampled to 48, 32 and 16 pixels into items 1 to 3.
void FillSizes(TXImagesBox* Box, std::span<const Byte> Png64)
{
    TOwnedPtr<TPngImage> Source(New<TPngImage>());
    // Source keeps the decoded 64-pixel picture for all three resamplings; the items come out in
    // the order 64, 48, 32, 16.
    LoadGraphic(AddItem(Box, u"64"), Source.get(), Png64);
    for (Integer Size : { 48, 32, 16 }) {
        TOwnedPtr<TPngImage> Small(New<TPngImage>());
        LanczosResamplePng(Source.get(), Small.get(), Size, Size, XLanczosKernel());
        AddItem(Box, IntToStr(Size))->ImageData()->LoadFromObject(Small.get());
    }
}

}

// Create relies on the skin's QVSkin and on LanczosResamplePng, which come from the two units
// listed here.
X_UNIT(XSpark_Skin_Data_Win, "XSpark.Skin.Data.Win", ({ "XSpark.Skin", "XMedia.Resample" }), &InitWinData, &DoneWinData)

void TxskWinData::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FAppImages = NewBox(this, u"AppImages");
    FInfoImages = NewBox(this, u"InfoImages");
    FQuestionImages = NewBox(this, u"QuestionImages");
    FErrorImages = NewBox(this, u"ErrorImages");
    FWarningImages = NewBox(this, u"WarningImages");

    // The application's icon is the program's main icon here.
    TOwnedPtr<TIcon> Icon(New<TIcon>());
    // The whole icon file, with all its sizes, goes into the item "Application".
    LoadGraphic(AddItem(FAppImages, u"Application"), Icon.get(), ProgramIconData());
    for (Integer Size : { 16, 48 }) {
        const std::vector<Byte> One = IconAtSize(ProgramIconData(), Size);
        // A size the icon file lacks is skipped, so the box may hold fewer than three items.
        if (One.empty())
            continue;
        TOwnedPtr<TIcon> Sized(New<TIcon>());
        LoadGraphic(AddItem(FAppImages, u"Application" + IntToStr(Size)), Sized.get(), One);
    }

    FillSizes(FInfoImages, InformationPng);
    FillSizes(FQuestionImages, QuestionPng);
    FillSizes(FErrorImages, ErrorPng);
    FillSizes(FWarningImages, WarningPng);

    // Without a skin the boxes still exist and stay reachable through xskWinData.
    if (TXQVSkin* Skin = QVSkin()) {
        Skin->SetAppImages(FAppImages);
        Skin->SetErrorImages(FErrorImages);
        Skin->SetInfoImages(FInfoImages);
        Skin->SetQuestionImages(FQuestionImages);
        Skin->SetWarningImages(FWarningImages);
    }
}

TxskWinData* xskWinData()
{
    return TheData;
}

std::span<const Byte> ProgramIconData()
{
    return ProgramIcon;
}
