/*
 * Holds the per-pass data that calendar items paint from and click through: a month keeps 31 day
 * objects, and each day keeps its colours, holiday flag, hint and a collection of pictured hit
 * areas filled by AddArea. Clear resets this data between passes, and AppendAreas copies areas
 * into a caller's collection, so paint-time rectangles stored in the day areas reach hit testing.
 * HotPicture and MoreNotePicture each build one image on their first call and keep it in a
 * function-local static for the rest of the program.
 */
#include "calendar_pages/XDesign.Live.h"

X_REGISTER_CLASS(TXDesignLiveObject)
X_REGISTER_CLASS(TXDDayLiveObject)
X_REGISTER_CLASS(TXDMonthLive)
X_REGISTER_CLASS(TXVCalendarLive)

X_PUBLISHED(TXDesignLiveObject)
{ }
X_PUBLISHED(TXDDayLiveObject)
{ }
X_PUBLISHED(TXDMonthLive)
{ }
X_PUBLISHED(TXVCalendarLive)
{ }

TXImageObject* HotPicture()
{
    // Created on the first call only; later calls return the same object, and the static owns it.
    static TOwnedPtr<TXImageObject> Picture(New<TXImageObject>());
    return Picture.get();
}

TXImageObject* MoreNotePicture()
{
    static TOwnedPtr<TXImageObject> Picture(New<TXImageObject>());
    return Picture.get();
}

// ---- TXDDayLiveObject ----

void TXDDayLiveObject::Init()
{
    inherited::Init();
    // The areas collection has no owner. The hot item is a separate area and never joins FAreas,
    // so AppendAreas does not copy it.
    FAreas.reset(New<TXImageAreaCollection>(static_cast<TPersistent*>(nullptr)));
    FHotItem.reset(New<TXHitImageAreaItem>(nullptr));
}

void TXDDayLiveObject::Clear()
{
    FAreas->Clear();
    Flagged = false;
    DayTextColor = clNone;
    DayBgColor = clNone;
}

void TXDDayLiveObject::AppendAreas(Integer Count, TXAreaCollection* Areas)
{
    // Count caps the copy: 2 with 5 areas copies the first 2, 9 with 5 copies all 5, and zero or a
    // negative Count copies none.
    const Integer N = std::min(Count, FAreas->Count());
    for (Integer I = 0; I < N; ++I)
        Areas->Add()->Assign(FAreas->GetItem(I));
}

void TXDDayLiveObject::AddArea(const String& AHint, const String& Command, TXImageObject* Picture, const String& Args)
{
    // The cast relies on FAreas being the image-area collection built in Init.
    auto* Item = static_cast<TXHitImageAreaItem*>(FAreas->Add());
    Item->SetHit(xhtCustom);
    Item->SetHint(AHint);
    Item->SetCommand(Command);
    Item->SetArgs(Args);
    // A null picture leaves the new item's image as the collection made it.
    if (Picture)
        Item->Image()->Assign(Picture);
}

// ---- TXDMonthLive ----

void TXDMonthLive::Init()
{
    inherited::Init();
    // Every one of the 31 slots is filled here, so Days(1) to Days(31) are non-null after Init.
    for (auto& Day : FDays)
        Day.reset(New<TXDDayLiveObject>());
}

void TXDMonthLive::Clear()
{
    for (auto& Day : FDays) {
        Day->Clear();
        // Re-assigned on every Clear, so a picture loaded into HotPicture after Init reaches the
        // days on the next pass.
        Day->HotItem()->Image()->Assign(HotPicture());
    }
}

void TXDMonthLive::AppendAreas(Integer Count, TXAreaCollection* Areas)
{
    // The cap applies to each day separately, in day order 1 to 31: Count 2 gives up to 2 areas
    // per day.
    for (auto& Day : FDays)
        Day->AppendAreas(Count, Areas);
}

Integer TXDMonthLive::MaxAreas() const
{
    // 0 when no day has any area.
    Integer Most = 0;
    for (const auto& Day : FDays)
        Most = std::max(Most, Day->Areas()->Count());
    return Most;
}

// ---- TXVCalendarLive ----

void TXVCalendarLive::Init()
{
    inherited::Init();
    FAreas.reset(New<TXAreaCollection>(static_cast<TPersistent*>(nullptr), TXHitAreaItem::StaticClass()));
}

void TXVCalendarLive::Clear()
{
    FAreas->Clear();
    // Only the month pointers are dropped; QuickNote keeps its value.
    ActiveMonth = nullptr;
    NextActiveMonth = nullptr;
}

void TXVCalendarLive::AppendAreas(Integer, TXAreaCollection* Areas)
{
    // Copies every area; the Count argument is ignored here.
    for (Integer I = 0; I < FAreas->Count(); ++I)
        Areas->Add()->Assign(FAreas->Items(I));
}
