/*
 * Registers and publishes the picture settings and implements them. A monitor's pack object holds
 * its change frequency, the stamp of the last change, and two sorted key lists (unchecked and
 * closed packs) that FotoPackKey's keys are looked up in. IsChangeDue compares the current time
 * with LastChange and also answers the new stamp through Stamp. Single pictures carry an 8-bit
 * mask of the monitors they are hidden on, and desk items add calendar colours and a started flag.
 */
#include "lumeno/engine/XFoto.Ini.h"

X_REGISTER_CLASS(TXFotoPackIniObject)
X_REGISTER_CLASS(TXCustomFotoIniItem)
X_REGISTER_CLASS(TXFotoDeskIniItem)
X_REGISTER_CLASS(TXFotoDeskIniCollection)

X_PUBLISHED(TXFotoPackIniObject)
{
    X_PROP(ThnSize, ThnSize, SetThnSize);
    X_PROP(RandomImages, RandomImages, SetRandomImages);
    X_PROP(LastChange, LastChange, SetLastChange);
    X_PROP(Frequency, Frequency, SetFrequency);
    X_PROP(Interval, Interval, SetInterval);
    X_PROP(ActiveImage, ActiveImage, SetActiveImage);
    X_PROP(UnCheckedGroups, UnCheckedGroups, SetUnCheckedGroups);
    X_PROP(ClosedGroups, ClosedGroups, SetClosedGroups);
}

X_PUBLISHED(TXCustomFotoIniItem)
{
    X_PROP(Name, GetName, SetName);
    X_PROP_SET(Hidden, TXMonitor8, Hidden, SetHidden);
}

X_PUBLISHED(TXFotoDeskIniItem)
{
    X_PROP_READONLY(Colors, Colors);
    X_PROP(Started, Started, SetStarted);
}

namespace {

TOwnedPtr<TStringList> NewKeyList()
{
    // Sorted with dupIgnore, so a key added twice is stored once and IndexOf finds it wherever it
    // was inserted.
    TOwnedPtr<TStringList> List = MakeOwned<TStringList>();
    List->SetSorted(true);
    List->SetDuplicates(dupIgnore);
    return List;
}

} // namespace

// ---- a monitor's pictures ----

void TXFotoPackIniObject::Init()
{
    inherited::Init();
    FUnCheckedGroups = NewKeyList();
    FClosedGroups = NewKeyList();
}

void TXFotoPackIniObject::Clear()
{
    inherited::Clear();
    FThnSize = thnMedium;
    FRandomImages = false;
    FLastChange = 0;
    FFrequency = wfDaily;
    FInterval = 1;
    FActiveImage.clear();
    // The lists exist only after Init. Init makes both together, so testing one covers the other.
    if (FUnCheckedGroups) {
        FUnCheckedGroups->Clear();
        FClosedGroups->Clear();
    }
}

bool TXFotoPackIniObject::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXFotoPackIniObject>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    FThnSize = Other->FThnSize;
    FRandomImages = Other->FRandomImages;
    FLastChange = Other->FLastChange;
    FFrequency = Other->FFrequency;
    FInterval = Other->FInterval;
    FActiveImage = Other->FActiveImage;
    FUnCheckedGroups->Assign(Other->FUnCheckedGroups.get());
    FClosedGroups->Assign(Other->FClosedGroups.get());
    return true;
}

bool TXFotoPackIniObject::IsChangeDue(const TXLocalTime& Time, Integer FirstDay, UInt64& Stamp) const
{
    // Minute of the day, e.g. 13:45 gives 825.
    const UInt64 Minute = UInt64(Time.wHour) * 60 + Time.wMinute;
    // From a minute (or second) stamp: due once the step has passed, and
    // on a new day, when the stamp starts again below the last one.
    auto Stepped = [this, &Stamp](UInt64 Value, UInt64 Step) {
        Stamp = Value;
        // E.g. every 15 minutes with FLastChange 820: at 825 it is not due, at 835 it is due, and
        // at 00:05 the next day it is due because 5 < 820.
        return Value < FLastChange || Value >= FLastChange + Step;
    };
    switch (FFrequency) {
    // Monthly, daily and hourly compare only the field itself, so any different month, day or hour
    // counts as due.
    case wfMonthly: Stamp = Time.wMonth; return Stamp != FLastChange;
    case wfWeekly: {
        Stamp = Time.wDay;
        // wDayOfWeek is 0 on Sunday. Sunday maps to 7, so FirstDay is compared on a 1 to 7 scale.
        const Integer Today = Time.wDayOfWeek == 0 ? 7 : Time.wDayOfWeek;
        // Stamp is the day of the month, so a change happens at most once on each first day of the
        // week.
        return Stamp != FLastChange && Today == FirstDay;
    }
    case wfDaily: Stamp = Time.wDay; return Stamp != FLastChange;
    case wfHourly: Stamp = Time.wHour; return Stamp != FLastChange;
    case wf30min: return Stepped(Minute, 30);
    case wf15min: return Stepped(Minute, 15);
    case wf10min: return Stepped(Minute, 10);
    case wf5min: return Stepped(Minute, 5);
    // Seconds of the day, stepped by FInterval seconds.
    case wfCustom: return Stepped(Minute * 60 + Time.wSecond, FInterval);
    }
    // An unknown frequency keeps the old stamp and is never due.
    Stamp = FLastChange;
    return false;
}

String FotoPackKey(const TXFotoPackHeader* Header)
{
    // Packs in a group share the group's key, and an ungrouped pack is keyed by its file name.
    return Header->GroupName().empty() ? Header->FileName : Header->GroupName();
}

void SetPackChecked(TXFotoPackIniObject* Settings, const TXFotoPackHeader* Header)
{
    const Integer I = Settings->UnCheckedGroups()->IndexOf(FotoPackKey(Header));
    if (I >= 0)
        Settings->UnCheckedGroups()->Delete(I);
}

bool IsPackChecked(const TXFotoPackIniObject* Settings, const TXFotoPackHeader* Header)
{
    // Checked means absent from the unchecked list, so a pack never seen counts as checked.
    return Settings->UnCheckedGroups()->IndexOf(FotoPackKey(Header)) < 0;
}

bool IsPackClosed(const TXFotoPackIniObject* Settings, const TXFotoPackHeader* Header)
{
    return Settings->ClosedGroups()->IndexOf(FotoPackKey(Header)) >= 0;
}

// ---- single pictures ----

void TXCustomFotoIniItem::Clear()
{
    inherited::Clear();
    FHidden = 0;
}

bool TXCustomFotoIniItem::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXCustomFotoIniItem>(Source))
        FHidden = Other->FHidden;
    return inherited::AssignFrom(Source);
}

bool TXCustomFotoIniItem::IsHiddenOn(Integer Monitor) const
{
    // Bit n is monitor n. Monitor 3 tests 8 (1 << 3), and an index outside 0 to 7 is never hidden.
    return Monitor >= 0 && Monitor <= 7 && (FHidden & (1u << Monitor)) != 0;
}

void TXCustomFotoIniItem::SetHiddenOn(Integer Monitor, bool Value)
{
    // An index outside the mask's 8 bits is ignored.
    if (Monitor < 0 || Monitor > 7)
        return;
    if (Value)
        FHidden |= 1u << Monitor;
    else
        FHidden &= ~(1u << Monitor);
}

void TXFotoDeskIniItem::Init()
{
    inherited::Init();
    FColors.reset(New<TXCalendarColors>());
}

void TXFotoDeskIniItem::Clear()
{
    inherited::Clear();
    if (FColors)
        FColors->SetDefaults();
    FStarted = false;
}

bool TXFotoDeskIniItem::AssignFrom(TPersistent* Source)
{
    // Assigning an item to itself skips the copy but still reaches the inherited assignment.
    if (auto* Other = DynamicCast<TXFotoDeskIniItem>(Source); Other && Other != this) {
        FColors->Assign(Other->FColors.get());
        FStarted = Other->FStarted;
    }
    return inherited::AssignFrom(Source);
}
