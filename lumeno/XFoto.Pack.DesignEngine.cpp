/*
 * Turns a loaded pack into design defaults. BuildPageDefaults clears its whole list before filling
 * it. BuildMonthColorDefault touches only its own entry, so a month default sharing a list with
 * the page defaults survives only if it is built after them.
 */
#include "lumeno/XFoto.Pack.DesignEngine.h"
#include "rtl/StrUtils.h"
#include "core/XSpark.Lg.h"

void BuildPageDefaults(TXFotoPack* Pack, TXDDefaultList* List, TXImagePosition ImagePosition, TColor BgColor)
{
    if (!Pack || !List)
        return;
    TOwnedPtr<TXDDefaultImage> Foto(New<TXDDefaultImage>());
    Foto->SetName(u"DefaultFoto");
    Foto->SetImageStyle(isFlat);
    Foto->SetBlendContrast(0);
    Foto->SetAlpha(255);
    Foto->SetBgColor(BgColor);
    TXFotoItem* Current = Pack->CurrentFoto();
    if (TXFotoDisplayObject* Display = Current->Display(); Display && Display->ImageCopyright())
        Foto->SetCopyright(Display->Copyright()->GetText(GetCurrentLgID(), true));
    Foto->SetImagePosition(ImagePosition);
    Foto->Image()->Assign(Current->ImageData());
    List->Clear();
    // Ownership passes to the list only after the item is fully set up; if an earlier step throws,
    // TOwnedPtr frees it.
    List->Add(Foto.release());
    // No ad data yet: the four ad places stay hidden.
    for (Integer I = 1; I <= 4; ++I) {
        TOwnedPtr<TXDDefaultLiveImage> Ad(New<TXDDefaultLiveImage>());
        Ad->SetName(u"DefaultAd" + IntToStr(I));
        Ad->SetVisible(false);
        List->Add(Ad.release());
    }
}

void BuildMonthColorDefault(TXFotoPack* Pack, bool UsePictureColors, TXDDefaultList* List, TXCalendarColors* Colors)
{
    if (!Pack || !List)
        return;
    TOwnedPtr<TXDDefaultMonthColor> Month(New<TXDDefaultMonthColor>());
    Month->SetName(u"DefaultMonth");
    const TXFotoPackType Type = Pack->Header()->FotoPackType();
    // Example: a pack that is not a file-list pack, with UsePictureColors false and Colors null,
    // keeps the new month's own colours, and the border takes the first of those.
    if (UsePictureColors || Type == fpNone || IsFileListPack(Type)) {
        TXFotoDisplayObject* Display = Pack->CurrentFoto()->Display();
        const bool PictureHasColors = Display && !Display->Colors()->IsEmpty();
        Month->CalendarColors()->Assign(PictureHasColors ? Display->Colors() : Pack->Display()->Colors());
    } else if (Colors)
        Month->CalendarColors()->Assign(Colors);
    Month->SetBorderColor(Month->CalendarColors()->ColorByIndex(0));
    // Assigning into an existing entry keeps its place in the list; the new object is then freed
    // by TOwnedPtr.
    if (TXDDefaultItem* Existing = List->FindByName(u"DefaultMonth"))
        Existing->Assign(Month.get());
    else
        List->Add(Month.release());
}
