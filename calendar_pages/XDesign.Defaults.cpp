/*
 * Implements the design defaults: it registers each default class, publishes the properties that
 * are streamed, and gives each default its copy, write and read steps. AssignFrom takes either
 * another default or a design item. From another default it copies the fields of the kinds both
 * share, then the base fields. From a design item it lands in the base AssignFrom, which calls the
 * virtual ReadFrom. AssignTo a design item calls WriteInto. Defaults that extend another (image
 * over fill, live image over image, month colour over border colour, month style over border
 * style) handle their own values first, then call inherited so the base values apply too.
 */
#include "calendar_pages/XDesign.Defaults.h"
#include "calendar_pages/XDesign.Schedule.h"
#include "calendar_pages/XDesign.Text.h"
#include "platform/rtl/DateTime.h"

X_REGISTER_CLASS(TXDDefaultItem)
X_REGISTER_CLASS(TXDDefaultDate)
X_REGISTER_CLASS(TXDDefaultFormat)
X_REGISTER_CLASS(TXDDefaultVCalendar)
X_REGISTER_CLASS(TXDDefaultVisible)
X_REGISTER_CLASS(TXDDefaultAlpha)
X_REGISTER_CLASS(TXDDefaultNotesAlpha)
X_REGISTER_CLASS(TXDDefaultBg)
X_REGISTER_CLASS(TXDDefaultImage)
X_REGISTER_CLASS(TXDDefaultLiveImage)
X_REGISTER_CLASS(TXDDefaultBorderColor)
X_REGISTER_CLASS(TXDDefaultMonthColor)
X_REGISTER_CLASS(TXDDefaultBorderStyle)
X_REGISTER_CLASS(TXDDefaultMonthStyle)
X_REGISTER_CLASS(TXDDefaultFontStyle)
X_REGISTER_CLASS(TXDDefaultBlendContrast)
X_REGISTER_CLASS(TXDDefaultList)

X_PUBLISHED(TXDDefaultItem)
{
    // The Default values given here and below match the field initialisers in the header, for
    // example 255 for both alphas and 2 for DaySpace.
    X_PROP(Name, GetName, SetName);
    X_PROP(EqualClasses, EqualClasses, SetEqualClasses).Default(false);
    X_PROP_READONLY(DefaultNames, DefaultNames);
}

// Date, Format and VCalendar publish nothing of their own; their values come from Init, AssignFrom
// or the list's setters.
X_PUBLISHED(TXDDefaultDate)
{ }
X_PUBLISHED(TXDDefaultFormat)
{ }
X_PUBLISHED(TXDDefaultVCalendar)
{ }

X_PUBLISHED(TXDDefaultVisible)
{
    X_PROP(Visible, Visible, SetVisible).Default(false);
}

X_PUBLISHED(TXDDefaultAlpha)
{
    X_PROP(Alpha, Alpha, SetAlpha).Default(255);
    X_PROP(BgAlpha, BgAlpha, SetBgAlpha).Default(255);
    X_PROP(UseBgAlpha, UseBgAlpha, SetUseBgAlpha).Default(false);
    X_PROP(TransparentColor, TransparentColor, SetTransparentColor).Type(ColorTypeInfo()).Default(clNone);
}

X_PUBLISHED(TXDDefaultNotesAlpha)
{
    X_PROP(NotesAlpha, NotesAlpha, SetNotesAlpha).Default(255);
}

X_PUBLISHED(TXDDefaultBg)
{
    X_PROP(ImagePosition, ImagePosition, SetImagePosition).Default(ipDefault);
    X_PROP(BgColor, BgColor, SetBgColor).Type(ColorTypeInfo()).Default(0);
    X_PROP_READONLY(BgGradient, BgGradient);
    X_PROP_READONLY(Image, Image);
}

X_PUBLISHED(TXDDefaultImage)
{
    X_PROP(Visible, Visible, SetVisible).Default(true);
    X_PROP(ImageStyle, ImageStyle, SetImageStyle).Default(isFlat);
    X_PROP(TransparentColor, TransparentColor, SetTransparentColor).Type(ColorTypeInfo()).Default(clNone);
    X_PROP(Alpha, Alpha, SetAlpha).Default(255);
    X_PROP(BlendContrast, BlendContrast, SetBlendContrast).Default(0);
    X_PROP(Copyright, Copyright, SetCopyright);
}

X_PUBLISHED(TXDDefaultLiveImage)
{
    X_PROP_READONLY(Hit, Hit);
}

X_PUBLISHED(TXDDefaultBorderColor)
{
    X_PROP(BorderColor, BorderColor, SetBorderColor).Type(ColorTypeInfo()).Default(0);
    X_PROP_READONLY(BorderGradient, BorderGradient);
}

X_PUBLISHED(TXDDefaultMonthColor)
{
    X_PROP_READONLY(CalendarColors, CalendarColors);
}

X_PUBLISHED(TXDDefaultBorderStyle)
{
    X_PROP(BorderStyle, BorderStyle, SetBorderStyle).Default(bsFlat);
    X_PROP(BorderWidth, BorderWidth, SetBorderWidth).Default(0);
}

X_PUBLISHED(TXDDefaultMonthStyle)
{
    X_PROP(Font, Font, SetFont);
    X_PROP(DayShadow, DayShadow, SetDayShadow).Default(0);
    X_PROP(DaySpace, DaySpace, SetDaySpace).Default(2);
}

X_PUBLISHED(TXDDefaultFontStyle)
{
    X_PROP(Font, Font, SetFont);
}

X_PUBLISHED(TXDDefaultBlendContrast)
{
    X_PROP(BlendContrast, BlendContrast, SetBlendContrast).Default(0);
}

namespace {

// The font of the items that have one: text, month and schedule items.
TFont* ItemFont(TXDesignItem* Item)
{
    // Returns null for every other kind. WriteFontFace then does nothing, and the font-style
    // default's ReadFrom returns false.
    if (auto* Text = DynamicCast<TXDTextItem>(Item))
        return Text->Font();
    if (auto* Month = DynamicCast<TXDWeekMonthItem>(Item))
        return Month->Font();
    return nullptr;
}

// The face of Font (name, character set and style) into the item's font;
// its size and colour stay.
void WriteFontFace(TXDesignItem* Item, TFont* Font)
{
    // Starts from a copy of the item's current font so that its size and colour carry over; only
    // the name, character set and style are replaced.
    TFont* Current = ItemFont(Item);
    if (!Current)
        return;
    TOwnedPtr<TFont> Face(MakeOwned<TFont>());
    Face->Assign(Current);
    Face->SetName(Font->Name());
    Face->SetCharset(Font->Charset());
    Face->SetStyle(Font->Style());
    // The else branch's static_cast holds because ItemFont returned non-null, and it does that
    // only for text and week/month items.
    if (auto* Text = DynamicCast<TXDTextItem>(Item))
        Text->SetFont(Face.get());
    else
        static_cast<TXDWeekMonthItem*>(Item)->SetFont(Face.get());
}

}

// ---- TXDDefaultItem ----

void TXDDefaultItem::Init()
{
    inherited::Init();
    FDefaultNames = MakeOwned<TStringList>();
}

bool TXDDefaultItem::AssignFrom(TPersistent* Source)
{
    // A design item goes to the virtual ReadFrom, so its result (false for kinds the default does
    // not serve) becomes AssignFrom's result.
    if (auto* Item = DynamicCast<TXDesignItem>(Source))
        return ReadFrom(Item);
    auto* Other = DynamicCast<TXDDefaultItem>(Source);
    // Any other kind of object is refused with false.
    if (!Other)
        return false;
    // Other may be a default of a different subclass. Only these base fields are copied then,
    // because each subclass copies its own fields only when Source casts to its own type.
    inherited::AssignFrom(Source);
    FEqualClasses = Other->FEqualClasses;
    FDefaultNames->Assign(Other->FDefaultNames.get());
    return true;
}

void TXDDefaultItem::AssignTo(TPersistent* Dest)
{
    // Anything that is not a design item goes to the base class, which raises the usual assign
    // error.
    if (auto* Item = DynamicCast<TXDesignItem>(Dest))
        WriteInto(Item);
    else
        inherited::AssignTo(Dest);
}

// ---- TXDDefaultDate ----

void TXDDefaultDate::Init()
{
    inherited::Init();
    // DecodeDate fills Words, so the year passes through a Word before landing in the Integer
    // field.
    Word Y = 0, M = 0, D = 0;
    // Starts on today's date, so a new list shows the current month until SetDate stores another
    // one.
    DecodeDate(Date(), Y, M, D);
    Day = D;
    Month = M;
    Year = Y;
}

bool TXDDefaultDate::AssignFrom(TPersistent* Source)
{
    // A design item fails this cast. It then reaches the base AssignFrom, which calls ReadFrom;
    // this class does not override ReadFrom, so that call returns false.
    if (auto* Other = DynamicCast<TXDDefaultDate>(Source)) {
        Day = Other->Day;
        Month = Other->Month;
        Year = Other->Year;
    }
    return inherited::AssignFrom(Source);
}

void TXDDefaultDate::WriteInto(TXDesignItem* Item)
{
    Item->TakeDate(Day, Month, Year);
}

// ---- TXDDefaultFormat ----

void TXDDefaultFormat::Init()
{
    inherited::Init();
    // Takes the user's locale formats as the starting settings.
    QVLocale()->GetUserFormatSettings(FormatSettings);
}

bool TXDDefaultFormat::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXDDefaultFormat>(Source))
        FormatSettings = Other->FormatSettings;
    return inherited::AssignFrom(Source);
}

void TXDDefaultFormat::WriteInto(TXDesignItem* Item)
{
    Item->TakeFormatSettings(FormatSettings);
}

// ---- TXDDefaultVCalendar ----

bool TXDDefaultVCalendar::AssignFrom(TPersistent* Source)
{
    // Only the pointer is copied; both defaults then refer to the same engine, which neither owns.
    if (auto* Other = DynamicCast<TXDDefaultVCalendar>(Source))
        Engine = Other->Engine;
    return inherited::AssignFrom(Source);
}

void TXDDefaultVCalendar::WriteInto(TXDesignItem* Item)
{
    Item->TakeCalendarEngine(Engine);
}

// ---- TXDDefaultVisible ----

bool TXDDefaultVisible::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXDDefaultVisible>(Source))
        FVisible = Other->FVisible;
    return inherited::AssignFrom(Source);
}

void TXDDefaultVisible::WriteInto(TXDesignItem* Item)
{
    // ReadFrom reads the same value through the named Visible getter.
    Item->SetBoolProp(0, FVisible);
}

bool TXDDefaultVisible::ReadFrom(TXDesignItem* Item)
{
    FVisible = Item->Visible();
    return true;
}

// ---- TXDDefaultAlpha ----

bool TXDDefaultAlpha::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXDDefaultAlpha>(Source)) {
        FAlpha = Other->FAlpha;
        FBgAlpha = Other->FBgAlpha;
        FUseBgAlpha = Other->FUseBgAlpha;
        FTransparentColor = Other->FTransparentColor;
    }
    return inherited::AssignFrom(Source);
}

void TXDDefaultAlpha::WriteInto(TXDesignItem* Item)
{
    // ReadFrom takes these four values back through the named getters UseBgAlpha,
    // TransparentColor, Alpha and BgAlpha.
    Item->SetBoolProp(2, FUseBgAlpha);
    Item->SetColorProp(0, FTransparentColor);
    Item->SetByteProp(0, FAlpha);
    Item->SetByteProp(1, FBgAlpha);
}

bool TXDDefaultAlpha::ReadFrom(TXDesignItem* Item)
{
    FUseBgAlpha = Item->UseBgAlpha();
    FTransparentColor = Item->TransparentColor();
    FAlpha = Item->Alpha();
    FBgAlpha = Item->BgAlpha();
    return true;
}

// ---- TXDDefaultNotesAlpha ----

bool TXDDefaultNotesAlpha::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXDDefaultNotesAlpha>(Source))
        FNotesAlpha = Other->FNotesAlpha;
    return inherited::AssignFrom(Source);
}

void TXDDefaultNotesAlpha::WriteInto(TXDesignItem* Item)
{
    // Only schedule items take the notes alpha; any other item is left unchanged.
    if (DynamicCast<TXDCustomVScheduleItem>(Item))
        Item->SetByteProp(200, FNotesAlpha);
}

bool TXDDefaultNotesAlpha::ReadFrom(TXDesignItem* Item)
{
    // For other items this returns false, so assigning this default from a text item fails and
    // leaves FNotesAlpha as it was.
    if (!DynamicCast<TXDCustomVScheduleItem>(Item))
        return false;
    FNotesAlpha = Item->GetByteProp(200);
    return true;
}

// ---- TXDDefaultBg ----

void TXDDefaultBg::Init()
{
    inherited::Init();
    FBgGradient.reset(New<TXGradientObject>());
    FImage.reset(New<TXImageObject>());
}

bool TXDDefaultBg::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXDDefaultBg>(Source)) {
        FImagePosition = Other->FImagePosition;
        FBgColor = Other->FBgColor;
        FBgGradient->Assign(Other->FBgGradient.get());
        FImage->Assign(Other->FImage.get());
    }
    return inherited::AssignFrom(Source);
}

void TXDDefaultBg::WriteInto(TXDesignItem* Item)
{
    // Only border items have a fill and picture. SetBgGradient and SetImage store copies, so later
    // changes to this default do not reach the item.
    auto* Border = DynamicCast<TXDBorderItem>(Item);
    if (!Border)
        return;
    Border->SetImagePosition(FImagePosition);
    Border->SetColorProp(100, FBgColor);
    Border->SetBgGradient(FBgGradient.get());
    Border->SetImage(FImage.get());
}

bool TXDDefaultBg::ReadFrom(TXDesignItem* Item)
{
    auto* Border = DynamicCast<TXDBorderItem>(Item);
    if (!Border)
        return false;
    FImagePosition = Border->ImagePosition();
    FBgColor = Border->BgColor();
    // Assign copies the item's gradient and image into this default's own objects, which Init
    // created. The default never shares the item's objects.
    FBgGradient->Assign(Border->BgGradient());
    FImage->Assign(Border->Image());
    return true;
}

// ---- TXDDefaultImage ----

bool TXDDefaultImage::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXDDefaultImage>(Source)) {
        FVisible = Other->FVisible;
        FImageStyle = Other->FImageStyle;
        FTransparentColor = Other->FTransparentColor;
        FAlpha = Other->FAlpha;
        FBlendContrast = Other->FBlendContrast;
        FCopyright = Other->FCopyright;
    }
    return inherited::AssignFrom(Source);
}

void TXDDefaultImage::WriteInto(TXDesignItem* Item)
{
    auto* Image = DynamicCast<TXDImageItem>(Item);
    if (!Image)
        return;
    // The image item's own looks come first. The inherited call then writes the fill and picture
    // through the fill default's WriteInto.
    Image->SetBoolProp(0, FVisible);
    Image->SetImageStyle(FImageStyle);
    Image->SetColorProp(0, FTransparentColor);
    Image->SetByteProp(150, FBlendContrast);
    Image->SetByteProp(0, FAlpha);
    Image->SetStrProp(150, FCopyright);
    // This must come before the SetAutoSize call below, because the picture is set here.
    inherited::WriteInto(Item);
    // A new picture sizes an auto-sized item again.
    Image->SetAutoSize(Image->AutoSize());
}

bool TXDDefaultImage::ReadFrom(TXDesignItem* Item)
{
    auto* Image = DynamicCast<TXDImageItem>(Item);
    if (!Image)
        return false;
    FVisible = Image->Visible();
    FImageStyle = Image->ImageStyle();
    FTransparentColor = Image->TransparentColor();
    FAlpha = Image->Alpha();
    FBlendContrast = Image->BlendContrast();
    FCopyright = Image->Copyright();
    // The result is the fill default's ReadFrom, which is false when the item is not a border
    // item, even though the looks above were already read.
    return inherited::ReadFrom(Item);
}

// ---- TXDDefaultLiveImage ----

void TXDDefaultLiveImage::Init()
{
    inherited::Init();
    // The collection, held in FHitHolder, owns the one hit item it creates. FHit only points at
    // that item and is valid while FHitHolder lives.
    FHitHolder.reset(New<TXHitCollection>(static_cast<TPersistent*>(this), TXHitItem::StaticClass()));
    FHit = FHitHolder->Add();
}

bool TXDDefaultLiveImage::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXDDefaultLiveImage>(Source))
        FHit->Assign(Other->FHit);
    return inherited::AssignFrom(Source);
}

void TXDDefaultLiveImage::WriteInto(TXDesignItem* Item)
{
    auto* Live = DynamicCast<TXDLiveImageItem>(Item);
    if (!Live)
        return;
    // The hit is written into the live item's own hit object, not shared with it; the inherited
    // call then writes the image values.
    Live->Hit()->Assign(FHit);
    inherited::WriteInto(Item);
}

bool TXDDefaultLiveImage::ReadFrom(TXDesignItem* Item)
{
    auto* Live = DynamicCast<TXDLiveImageItem>(Item);
    if (!Live)
        return false;
    FHit->Assign(Live->Hit());
    return inherited::ReadFrom(Item);
}

// ---- TXDDefaultBorderColor ----

void TXDDefaultBorderColor::Init()
{
    inherited::Init();
    // The default owns this gradient; AssignFrom and ReadFrom copy into it and never replace it.
    FBorderGradient.reset(New<TXGradientObject>());
}

bool TXDDefaultBorderColor::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXDDefaultBorderColor>(Source)) {
        FBorderColor = Other->FBorderColor;
        FBorderGradient->Assign(Other->FBorderGradient.get());
    }
    return inherited::AssignFrom(Source);
}

void TXDDefaultBorderColor::WriteInto(TXDesignItem* Item)
{
    auto* Border = DynamicCast<TXDBorderItem>(Item);
    if (!Border)
        return;
    // The border colour goes through indexed colour property 101; ReadFrom reads it back through
    // the named BorderColor getter.
    Border->SetColorProp(101, FBorderColor);
    Border->SetBorderGradient(FBorderGradient.get());
}

bool TXDDefaultBorderColor::ReadFrom(TXDesignItem* Item)
{
    auto* Border = DynamicCast<TXDBorderItem>(Item);
    if (!Border)
        return false;
    FBorderColor = Border->BorderColor();
    FBorderGradient->Assign(Border->BorderGradient());
    return true;
}

// ---- TXDDefaultMonthColor ----

void TXDDefaultMonthColor::Init()
{
    inherited::Init();
    FCalendarColors.reset(New<TXCalendarColors>());
}

bool TXDDefaultMonthColor::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXDDefaultMonthColor>(Source))
        FCalendarColors->Assign(Other->FCalendarColors.get());
    return inherited::AssignFrom(Source);
}

void TXDDefaultMonthColor::WriteInto(TXDesignItem* Item)
{
    auto* Month = DynamicCast<TXDWeekMonthItem>(Item);
    if (!Month)
        return;
    // The calendar colours go first. The inherited call then writes the border colour, which
    // happens only if the item also casts to a border item.
    Month->SetCalendarColors(FCalendarColors.get());
    inherited::WriteInto(Item);
}

bool TXDDefaultMonthColor::ReadFrom(TXDesignItem* Item)
{
    auto* Month = DynamicCast<TXDWeekMonthItem>(Item);
    if (!Month)
        return false;
    FCalendarColors->Assign(Month->CalendarColors());
    return inherited::ReadFrom(Item);
}

// ---- TXDDefaultBorderStyle ----

bool TXDDefaultBorderStyle::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXDDefaultBorderStyle>(Source)) {
        FBorderStyle = Other->FBorderStyle;
        FBorderWidth = Other->FBorderWidth;
    }
    return inherited::AssignFrom(Source);
}

void TXDDefaultBorderStyle::WriteInto(TXDesignItem* Item)
{
    auto* Border = DynamicCast<TXDBorderItem>(Item);
    if (!Border)
        return;
    Border->SetBorderStyle(FBorderStyle);
    // The width goes through integer property 100; ReadFrom reads it back through the named
    // BorderWidth getter.
    Border->SetIntProp(100, FBorderWidth);
}

bool TXDDefaultBorderStyle::ReadFrom(TXDesignItem* Item)
{
    auto* Border = DynamicCast<TXDBorderItem>(Item);
    if (!Border)
        return false;
    FBorderStyle = Border->BorderStyle();
    FBorderWidth = Border->BorderWidth();
    return true;
}

// ---- TXDDefaultMonthStyle ----

void TXDDefaultMonthStyle::Init()
{
    inherited::Init();
    FFont = MakeOwned<TFont>();
}

bool TXDDefaultMonthStyle::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXDDefaultMonthStyle>(Source)) {
        FFont->Assign(Other->FFont.get());
        FDayShadow = Other->FDayShadow;
        FDaySpace = Other->FDaySpace;
    }
    return inherited::AssignFrom(Source);
}

void TXDDefaultMonthStyle::WriteInto(TXDesignItem* Item)
{
    if (!DynamicCast<TXDWeekMonthItem>(Item))
        return;
    // Every week/month item takes the day shadow, but only month items take the spacing. When
    // reading, both are read only from month items. So reading from another week/month item keeps
    // this default's earlier shadow and spacing.
    Item->SetIntProp(150, FDayShadow);
    if (DynamicCast<TXDMonthItem>(Item))
        Item->SetIntProp(203, FDaySpace);
    // Only the face is written; the item keeps its own font size and colour.
    WriteFontFace(Item, FFont.get());
    // The inherited call writes the border style and width, which happens only if the item is also
    // a border item.
    inherited::WriteInto(Item);
}

bool TXDDefaultMonthStyle::ReadFrom(TXDesignItem* Item)
{
    auto* Month = DynamicCast<TXDWeekMonthItem>(Item);
    if (!Month)
        return false;
    FFont->Assign(Month->Font());
    // Only a month item has the spacing; the shadow goes with it.
    if (DynamicCast<TXDMonthItem>(Item)) {
        FDayShadow = Item->GetIntProp(150);
        FDaySpace = Item->GetIntProp(203);
    }
    return inherited::ReadFrom(Item);
}

// ---- TXDDefaultFontStyle ----

void TXDDefaultFontStyle::Init()
{
    inherited::Init();
    FFont = MakeOwned<TFont>();
}

bool TXDDefaultFontStyle::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXDDefaultFontStyle>(Source))
        FFont->Assign(Other->FFont.get());
    return inherited::AssignFrom(Source);
}

void TXDDefaultFontStyle::WriteInto(TXDesignItem* Item)
{
    // There is no inherited call, because the base WriteInto does nothing. Items without a font
    // are skipped inside WriteFontFace.
    WriteFontFace(Item, FFont.get());
}

bool TXDDefaultFontStyle::ReadFrom(TXDesignItem* Item)
{
    TFont* Font = ItemFont(Item);
    if (!Font)
        return false;
    FFont->Assign(Font);
    return true;
}

// ---- TXDDefaultBlendContrast ----

bool TXDDefaultBlendContrast::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXDDefaultBlendContrast>(Source))
        FBlendContrast = Other->FBlendContrast;
    return inherited::AssignFrom(Source);
}

void TXDDefaultBlendContrast::WriteInto(TXDesignItem* Item)
{
    // Only text items take the blend contrast, through byte property 100; other items are left
    // unchanged.
    if (DynamicCast<TXDTextItem>(Item))
        Item->SetByteProp(100, FBlendContrast);
}

bool TXDDefaultBlendContrast::ReadFrom(TXDesignItem* Item)
{
    if (!DynamicCast<TXDTextItem>(Item))
        return false;
    FBlendContrast = Item->GetByteProp(100);
    return true;
}

// ---- TXDDefaultList ----

TXDDefaultItem* TXDDefaultList::FindByName(const String& Name) const
{
    // This is a linear scan. Entries that are not defaults are skipped, and when several share a
    // name the first one wins. For example, "date" finds a default named "Date".
    for (Integer I = 0; I < Count(); ++I)
        if (auto* Default = DynamicCast<TXDDefaultItem>(Items(I)); Default && SameText(Default->Name(), Name))
            return Default;
    return nullptr;
}

void TXDDefaultList::SetDate(Word Day, Word Month, Integer Year)
{
    // This does nothing when there is no "Date" default, or when it is of another kind; Changed is
    // raised only after a value is stored.
    auto* D = DynamicCast<TXDDefaultDate>(FindByName(u"Date"));
    if (!D)
        return;
    D->Day = Day;
    D->Month = Month;
    D->Year = Year;
    // Changed is only ever set here and in the other setters; nothing in this file clears it.
    Changed = true;
}

void TXDDefaultList::SetFormatSettings(const TXFormatSettings& Settings)
{
    // Like SetDate, this never creates a missing "Format" default.
    auto* F = DynamicCast<TXDDefaultFormat>(FindByName(u"Format"));
    if (!F)
        return;
    F->FormatSettings = Settings;
    Changed = true;
}

bool TXDDefaultList::SetCalendarEngine(TXVActiveCalendarEngine* Engine)
{
    TXDDefaultItem* Found = FindByName(u"VCalendar");
    // Unlike SetDate and SetFormatSettings, this adds a missing "VCalendar" default; the list owns
    // it from then on.
    if (!Found) {
        Found = New<TXDDefaultVCalendar>();
        Found->SetName(u"VCalendar");
        Add(Found);
    }
    auto* V = DynamicCast<TXDDefaultVCalendar>(Found);
    // A default of another kind found under that name is left in place, and the engine is not
    // stored.
    if (!V)
        return false;
    V->Engine = Engine;
    Changed = true;
    return true;
}
