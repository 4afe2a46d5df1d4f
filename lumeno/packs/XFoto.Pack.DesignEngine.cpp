/*
 * Fills a page's default list from a foto pack: the current picture as "DefaultFoto", ad pictures
 * as "DefaultAd" entries, and the month colors as "DefaultMonth". BuildPageDefaults clears the
 * list and adds the picture first, then ads from the program's or the pack's billboards, or hidden
 * ad places when there is no ad data. BuildMonthColorDefault replaces or adds its single entry
 * without clearing the list.
 */
#include "lumeno/packs/XFoto.Pack.DesignEngine.h"
#include "platform/rtl/StrUtils.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XSpark.Maps.h"
#include "lumeno/packs/XFoto.Pack.Headers.h"
#include "online/XAdv.Content.h"
#include "online/XAdv.Data.h"

namespace {

// The ad a billboard "Desktop" + Index of Data chooses; null without one.
TXAdItem* ChooseDesktopAd(TXAdvData* Data, Integer Index, const String& Client, TXAdValueSet SubCategories)
{
    if (!Data)
        return nullptr;
    // Index 2 looks for the billboard "Desktop2"; ChooseAd picks among its ads for Client and the
    // given sub-categories.
    TXBillboardItem* Board = Data->Billboards()->FindBillboard(u"Desktop" + IntToStr(Index));
    return Board ? Board->Ads()->ChooseAd(Client, AdvContentCategories, SubCategories) : nullptr;
}

// "DefaultAd0" to "DefaultAd4": the program's (or the client's) ads, else
// the pack's own.
void AddAdDefaults(const TXFotoPackAdvRec& Rec, TXAdValueSet SubCategories, TXDDefaultList* List)
{
    for (Integer I = 0; I <= 4; ++I) {
        TXAdItem* Ad = ChooseDesktopAd(Rec.AdvData, I, Rec.Client, SubCategories);
        if (!Ad)
            Ad = ChooseDesktopAd(Rec.PackAdvData, I, Rec.Client, SubCategories);
        TOwnedPtr<TXDDefaultLiveImage> Default(New<TXDDefaultLiveImage>());
        Default->SetName(u"DefaultAd" + IntToStr(I));
        TXAdPart* Part = Ad ? Ad->ChosenPart() : nullptr;
        // An ad without a chosen part, or whose content is not a simple map picture, leaves its
        // place hidden.
        if (auto* Picture = Part ? DynamicCast<TXSimpleMapObject>(Part->Content()) : nullptr)
            ApplyAdImage(Default.get(), Picture);
        else
            Default->SetVisible(false);
        List->Add(Default.release());
    }
}

} // namespace

void ApplyAdImage(TXDDefaultLiveImage* Default, TXSimpleMapObject* AdPicture)
{
    Default->SetImagePosition(ipStretch);
    Default->Image()->Assign(AdPicture);
    Default->Hit()->Assign(AdPicture->Hit());
    MakeAdHitSafe(Default->Hit());
    // Blended ads show raised at full alpha with the ad's contrast; flat ones keep the ad's own
    // alpha.
    if (AdPicture->Blend()) {
        Default->SetImageStyle(isBlendRaised);
        Default->SetBlendContrast(AdPicture->BlendContrast());
        Default->SetAlpha(255);
    } else {
        Default->SetImageStyle(isFlat);
        Default->SetAlpha(AdPicture->Alpha());
    }
}

void BuildPageDefaults(TXFotoPack* Pack, TXDDefaultList* List, TXImagePosition ImagePosition, TColor BgColor)
{
    // Passes no program ad data and the desktop sub-categories.
    BuildPageDefaults(Pack, nullptr, AdDesktopSubCategories, List, ImagePosition, BgColor);
}

void BuildPageDefaults(TXFotoPack* Pack, TXAdvData* AdvData, TXAdValueSet SubCategories, TXDDefaultList* List,
    TXImagePosition ImagePosition, TColor BgColor)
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
    // Cleared only after the picture default is built, so "DefaultFoto" is the list's first entry.
    List->Clear();
    List->Add(Foto.release());
    TXFotoPackAdvRec Rec;
    GetFotoPackDisplayAdvData(Rec, Pack, AdvData);
    // With program or pack ad data, AddAdDefaults fills DefaultAd0 to DefaultAd4 and hides any
    // place that no ad fills.
    if (Rec.AdvData) {
        AddAdDefaults(Rec, SubCategories, List);
        return;
    }
    // No ads for this pack: the four ad places stay hidden.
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
    // Picture colors are used when asked for, and for packs without a type or file-list packs; a
    // picture without colors of its own falls back to the pack's display colors. Otherwise Colors
    // is copied when given.
    if (UsePictureColors || Type == fpNone || IsFileListPack(Type)) {
        TXFotoDisplayObject* Display = Pack->CurrentFoto()->Display();
        const bool PictureHasColors = Display && !Display->Colors()->IsEmpty();
        Month->CalendarColors()->Assign(PictureHasColors ? Display->Colors() : Pack->Display()->Colors());
    } else if (Colors)
        Month->CalendarColors()->Assign(Colors);
    // The border takes the first entry of the colors.
    Month->SetBorderColor(Month->CalendarColors()->ColorByIndex(0));
    // An existing entry is overwritten in place and keeps its list position; Month is then freed
    // by its owner.
    if (TXDDefaultItem* Existing = List->FindByName(u"DefaultMonth"))
        Existing->Assign(Month.get());
    else
        List->Add(Month.release());
}
