// The picture settings of one monitor (how often the picture changes, the
// picture on show, the packs switched off or rolled up) and the settings
// of single pictures (the monitors they are switched off on).
//
//     UInt64 Stamp;
//     if (Monitor->FotoPack()->IsChangeDue(Clock->LocalTime(), FirstDay, Stamp))
//         ... show the next picture, then SetLastChange(Stamp) ...
#pragma once
#include "platform/rtl/StringList.h"
#include "framework/core/XCore.Clock.h"
#include "framework/core/XCore.Classes.h"
#include "framework/core/XCore.Collections.h"
#include "framework/graphics/XMedia.Types.h"
#include "calendar_pages/XDesign.Gradients.h"
#include "lumeno/packs/XFoto.Pack.h"

enum TXFotoChangeFrequencies { wfMonthly, wfWeekly, wfDaily, wfHourly, wf30min, wf15min, wf10min, wf5min, wfCustom };
X_ENUM_INFO(TXFotoChangeFrequencies, wfMonthly, wfWeekly, wfDaily, wfHourly, wf30min, wf15min, wf10min, wf5min,
    wfCustom)

// Monitors 0 to 7; bit n is monitor n.
enum TXMonitor8 { m0, m1, m2, m3, m4, m5, m6, m7 };
X_ENUM_INFO(TXMonitor8, m0, m1, m2, m3, m4, m5, m6, m7)
using TXMonitor8Set = Cardinal;

class TXFotoPackIniObject : public TXPersistent {
    X_CLASS(TXFotoPackIniObject, TXPersistent)
public:
    void Init() override;
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;

    // Whether a picture change is due at Time (wDayOfWeek 0 = Sunday);
    // FirstDay is the week's first day, 1 = Monday to 7 = Sunday. Stamp is
    // the new stamp, due or not.
    bool IsChangeDue(const TXLocalTime& Time, Integer FirstDay, UInt64& Stamp) const;

    TXThnSize ThnSize() const { return FThnSize; }
    void SetThnSize(TXThnSize Value) { FThnSize = Value; }
    bool RandomImages() const { return FRandomImages; }
    void SetRandomImages(bool Value) { FRandomImages = Value; }
    UInt64 LastChange() const { return FLastChange; }
    void SetLastChange(UInt64 Value) { FLastChange = Value; }
    TXFotoChangeFrequencies Frequency() const { return FFrequency; }
    void SetFrequency(TXFotoChangeFrequencies Value) { FFrequency = Value; }
    UInt64 Interval() const { return FInterval; }
    void SetInterval(UInt64 Value) { FInterval = Value; }
    const String& ActiveImage() const { return FActiveImage; }
    void SetActiveImage(const String& Value) { FActiveImage = Value; }
    // Pack keys switched off on this monitor; assigning copies.
    TStringList* UnCheckedGroups() const { return FUnCheckedGroups.get(); }
    void SetUnCheckedGroups(TStringList* Value) { FUnCheckedGroups->Assign(Value); }
    // Pack keys rolled up on the Images page.
    TStringList* ClosedGroups() const { return FClosedGroups.get(); }
    void SetClosedGroups(TStringList* Value) { FClosedGroups->Assign(Value); }

private:
    TXThnSize FThnSize = thnMedium;
    bool FRandomImages = false;
    UInt64 FLastChange = 0;
    TXFotoChangeFrequencies FFrequency = wfDaily;
    UInt64 FInterval = 1;
    String FActiveImage;
    TOwnedPtr<TStringList> FUnCheckedGroups;
    TOwnedPtr<TStringList> FClosedGroups;
};

// A pack's key on the check lists: its group name, else its file name.
String FotoPackKey(const TXFotoPackHeader* Header);
void SetPackChecked(TXFotoPackIniObject* Settings, const TXFotoPackHeader* Header);
bool IsPackChecked(const TXFotoPackIniObject* Settings, const TXFotoPackHeader* Header);
bool IsPackClosed(const TXFotoPackIniObject* Settings, const TXFotoPackHeader* Header);

class TXCustomFotoIniItem : public TXManagedCollectionItem {
    X_CLASS(TXCustomFotoIniItem, TXManagedCollectionItem)
public:
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;

    String GetName() override { return TXManagedCollectionItem::GetName(); }
    void SetName(const String& Value) override { TXManagedCollectionItem::SetName(Value); }
    TXMonitor8Set Hidden() const { return FHidden; }
    void SetHidden(TXMonitor8Set Value) { FHidden = Value; }
    // Monitors above 7 cannot switch a picture off: it is shown there.
    bool IsHiddenOn(Integer Monitor) const;
    // Nothing for monitors outside 0 to 7.
    void SetHiddenOn(Integer Monitor, bool Value);

private:
    TXMonitor8Set FHidden = 0;
};

// One picture's settings, named by its address.
class TXFotoDeskIniItem : public TXCustomFotoIniItem {
    X_CLASS(TXFotoDeskIniItem, TXCustomFotoIniItem)
public:
    void Init() override;
    void Clear() override;
    bool AssignFrom(TPersistent* Source) override;

    TXCalendarColors* Colors() const { return FColors.get(); }
    bool Started() const { return FStarted; }
    void SetStarted(bool Value) { FStarted = Value; }

private:
    TOwnedPtr<TXCalendarColors> FColors;
    bool FStarted = false;
};

class TXFotoDeskIniCollection : public TXCollection<TXFotoDeskIniItem> {
    X_CLASS(TXFotoDeskIniCollection, TXCollection<TXFotoDeskIniItem>)
public:
    using inherited::Create;
};
