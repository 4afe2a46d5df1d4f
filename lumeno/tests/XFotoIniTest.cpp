/*
 * Exercises the desktop settings model: when a picture change falls due for each frequency, the
 * values a fresh settings object starts with, and how a saved file reads back, including
 * hand-edited sizes and alphas that loading normalises. It also covers pack and group check keys,
 * the per-monitor hidden bits of a picture, edit sets that hold copies of the designs until
 * applied, hot-key atom names, and how the Images page's states are stored. The last test walks
 * every stored property through the runtime type information, moves each one to its declared
 * default, and checks that a save and a load return every value. Each test builds its own objects,
 * so no state is shared between tests.
 */
#include "lumeno/tests/LumenoTestSupport.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.XMLObjects.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ActnList.h"
#include <functional>
#include <gtest/gtest.h>

using namespace Testing;
using namespace LumenoTesting;

namespace {

// Builds a local time in 2025 whose weekday is given by the caller and not worked out from the
// date; the month defaults to 3.
TXLocalTime At(Word Day, Word DayOfWeek, Word Hour, Word Minute, Word Second = 0, Word Month = 3)
{
    TXLocalTime T;
    T.wYear = 2025;
    T.wMonth = Month;
    T.wDay = Day;
    T.wDayOfWeek = DayOfWeek;
    T.wHour = Hour;
    T.wMinute = Minute;
    T.wSecond = Second;
    return T;
}

// A settings object with SetDefaults already applied and owned by the caller; tests that read
// values back compare them against this baseline.
TOwnedPtr<TXFotoDeskIni> NewIni()
{
    TOwnedPtr<TXFotoDeskIni> Ini(New<TXFotoDeskIni>(static_cast<TComponent*>(nullptr)));
    Ini->SetDefaults();
    return Ini;
}

} // namespace

TEST(FotoIni, ChangeDue)
{
    // Monday is day 1 of the week; wDayOfWeek counts from Sunday = 0.
    const struct {
        const char* Name;
        TXFotoChangeFrequencies Frequency;
        // Last is the stamp stored at the previous change. Its unit follows the frequency, as the
        // cases show: the month, the day, the hour, the minute of the day (hour x 60 + minute) or
        // the second of the day.
        UInt64 Interval, Last;
        TXLocalTime Time;
        bool Due;
        // Stamp is the value IsChangeDue writes back, whether or not a change is due.
        UInt64 Stamp;
    } Cases[] = {
        { "monthly, same month", wfMonthly, 1, 3, At(9, 0, 10, 0), false, 3 },
        { "monthly, next month", wfMonthly, 1, 2, At(9, 0, 10, 0), true, 3 },
        { "weekly, new day, not the first day", wfWeekly, 1, 9, At(11, 2, 8, 0), false, 11 },
        { "weekly, the first day", wfWeekly, 1, 9, At(10, 1, 8, 0), true, 10 },
        { "weekly, the first day again", wfWeekly, 1, 10, At(10, 1, 9, 0), false, 10 },
        { "daily", wfDaily, 1, 9, At(10, 1, 0, 0), true, 10 },
        { "hourly, same hour", wfHourly, 1, 7, At(10, 1, 7, 59), false, 7 },
        { "30 min, 23:50 then 00:05", wf30min, 1, 1430, At(10, 1, 0, 5), true, 5 },
        { "30 min, 29 minutes on", wf30min, 1, 600, At(10, 1, 10, 29), false, 629 },
        { "30 min, 30 minutes on", wf30min, 1, 600, At(10, 1, 10, 30), true, 630 },
        { "15 min", wf15min, 1, 600, At(10, 1, 10, 15), true, 615 },
        { "10 min", wf10min, 1, 600, At(10, 1, 10, 9), false, 609 },
        { "5 min", wf5min, 1, 600, At(10, 1, 10, 5), true, 605 },
        { "custom, interval 0", wfCustom, 0, 36000, At(10, 1, 10, 0, 0), true, 36000 },
        { "custom, 90 s, 89 on", wfCustom, 90, 36000, At(10, 1, 10, 1, 29), false, 36089 },
        { "custom, 90 s, 90 on", wfCustom, 90, 36000, At(10, 1, 10, 1, 30), true, 36090 },
    };
    // One object serves every case; each case sets the frequency, the interval and the last
    // change, so nothing carries over from the case before.
    TOwnedPtr<TXFotoPackIniObject> P(New<TXFotoPackIniObject>());
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        P->SetFrequency(C.Frequency);
        P->SetInterval(C.Interval);
        P->SetLastChange(C.Last);
        // Seeded with 12345, which no case expects, so every case shows that the stamp is
        // overwritten; for example, the weekly Tuesday case is not due and still writes 11.
        UInt64 Stamp = 12345;
        // Worked example of the wrap case: at 23:50 the last stamp is 23 x 60 + 50 = 1430, and
        // 00:05 gives 5, which is due even though 5 is below 1430. For the custom cases, 10:01:29
        // is 36089, only 89 s after 36000, so with a 90 s interval it is not due.
        EXPECT_EQ(P->IsChangeDue(C.Time, 1, Stamp), C.Due);
        EXPECT_EQ(Stamp, C.Stamp);
    }
}

TEST(FotoIni, FreshSettings)
{
    TOwnedPtr<TXFotoDeskIni> Ini = NewIni();
    EXPECT_TRUE(Ini->RunAtStartup());
    EXPECT_EQ(Ini->lgID(), 9u);
    TXFotoDeskMonitorIniItem* M = Ini->Desktop()->Monitors()->Add();
    TXFotoDesignIniObject* D = M->Design();
    // ipCustom is the starting position, and the Images page shows it as its first entry.
    EXPECT_EQ(D->ImagePosition(), ipCustom);
    EXPECT_EQ(D->LayoutID(), u"1_s");
    EXPECT_TRUE(D->ShowCalendar()->Visible());
    EXPECT_EQ(D->ShowCalendar()->GetName(), u"DefaultCalendar");
    EXPECT_FALSE(D->ShowNotes()->Visible());
    EXPECT_EQ(D->MonthColors()->CalendarColors()->BgColor(), TColor(0x333333));
    EXPECT_EQ(D->MonthColors()->CalendarColors()->TodayColor(), TColor(0x00FFFF));
    // 63 is the desktop's background alpha; the print design below starts fully opaque at 255.
    EXPECT_EQ(D->MonthAlpha()->BgAlpha(), 63);
    EXPECT_EQ(D->MonthContrast()->GetName(), u"DefaultMonthText");
    EXPECT_EQ(D->MonthFontStyle()->Font()->Name(), D->MonthStyle()->Font()->Name());
    EXPECT_EQ(M->FotoPack()->Frequency(), wfDaily);
    EXPECT_EQ(M->FotoPack()->ThnSize(), thnMedium);
    TXFotoPrintDesignIniObject* Print = Ini->PrintDesign();
    EXPECT_EQ(Print->prnMonthColors()->CalendarColors()->BgColor(), TColor(0x7BA578));
    EXPECT_EQ(Print->prnMonthStyle()->BorderStyle(), bsBlendRaised);
    EXPECT_EQ(Print->prnMonthStyle()->BorderWidth(), 4);
    EXPECT_EQ(Print->prnMonthAlpha()->BgAlpha(), 255);
    // The default control size steps from 24 to 32 between arguments 1024 and 1025; a new
    // monitor's controls start with an alpha of 128.
    EXPECT_EQ(DefaultIconSize(1024), 24);
    EXPECT_EQ(DefaultIconSize(1025), 32);
    EXPECT_EQ(M->DeskIcons()->IconAlpha(), 128);
}

// A stored file is read back normalised: sizes outside 24/32/48 are 32,
// alphas below 50 are 50, and the design defaults get their names back.
TEST(FotoIni, StoredAndNormalised)
{
    TTempFolder Temp("lumeno-ini");
    const String File = Temp.File("lumeno.ini");
    {
        TOwnedPtr<TXFotoDeskIni> Ini = NewIni();
        TXFotoDeskMonitorIniItem* M = Ini->Desktop()->Monitors()->Add();
        M->FotoPack()->SetActiveImage(u"<exe>Pictures/Demo.wfp!May");
        M->FotoPack()->UnCheckedGroups()->Add(u"Sea");
        M->FotoPack()->SetFrequency(wf15min);
        // 2^40 does not fit in 32 bits, so reading it back shows that the stamp is stored at its
        // full 64-bit width.
        M->FotoPack()->SetLastChange(UInt64(1) << 40);
        TXFotoDeskIconItem* Control = M->DeskIcons()->Controls()->Add();
        Control->SetName(u"next");
        Control->SetHotKey(scCtrl | 'N');
        TXFotoDeskIniItem* Foto = Ini->Desktop()->Fotos()->Add();
        Foto->SetName(u"<exe>Pictures/Demo.wfp!May");
        // Hidden on monitor 2 only; after loading, monitor 1 must still read as not hidden.
        Foto->SetHiddenOn(2, true);
        ASSERT_TRUE(Ini->SaveToFile(File, false));
    }
    // Values a hand-edited file could hold (a save would normalise them).
    std::string Text;
    {
        const Bytes Saved = ReadFileBytes(Temp / "lumeno.ini");
        Text.assign(Saved.begin(), Saved.end());
    }
    // The value of the stored property Name becomes Value.
    auto Replace = [&Text](const std::string& Name, const std::string& Value) {
        const std::string Open = "<p name=\"" + Name + "\">";
        // Only the first opening tag with this name is changed. If the name is missing, the
        // assertion returns from the lambda alone and the text stays as it was.
        const size_t At = Text.find(Open);
        ASSERT_NE(At, std::string::npos) << Name;
        const size_t From = At + Open.size();
        // Everything from the end of the opening tag up to the next closing tag is replaced, so
        // the new value does not need the old value's length.
        Text.replace(From, Text.find("</p>", From) - From, Value);
    };
    // 40 is not an allowed size and 10 is below the alpha floor; loading must turn them into 32
    // and 50.
    Replace("IconSize", "40");
    Replace("IconAlpha", "10");
    WriteFileBytes(Temp / "hand.ini", Bytes(Text.begin(), Text.end()));
    // Both files go through the same checks; only the control alpha differs, 128 as saved against
    // 50 once the hand edit is normalised.
    for (const char* Name : { "lumeno.ini", "hand.ini" }) {
        SCOPED_TRACE(Name);
        TOwnedPtr<TXFotoDeskIni> Ini = NewIni();
        ASSERT_TRUE(Ini->LoadFromFile(Temp.File(Name))) << GetXErrorCode();
        ASSERT_EQ(Ini->Desktop()->Monitors()->Count(), 1);
        TXFotoDeskMonitorIniItem* M = Ini->Desktop()->Monitors()->Items(0);
        EXPECT_EQ(M->FotoPack()->ActiveImage(), u"<exe>Pictures/Demo.wfp!May");
        EXPECT_EQ(M->FotoPack()->UnCheckedGroups()->Count(), 1);
        EXPECT_EQ(M->FotoPack()->Frequency(), wf15min);
        EXPECT_EQ(M->FotoPack()->LastChange(), UInt64(1) << 40);
        EXPECT_EQ(M->DeskIcons()->IconSize(), 32);
        EXPECT_EQ(M->DeskIcons()->IconAlpha(), std::string(Name) == "hand.ini" ? 50 : 128);
        EXPECT_EQ(M->Design()->MonthColors()->GetName(), u"DefaultMonth");
        ASSERT_EQ(M->DeskIcons()->Controls()->Count(), 1);
        EXPECT_EQ(M->DeskIcons()->Controls()->Items(0)->HotKey(), scCtrl | 'N');
        ASSERT_EQ(Ini->Desktop()->Fotos()->Count(), 1);
        EXPECT_TRUE(Ini->Desktop()->Fotos()->Items(0)->IsHiddenOn(2));
        EXPECT_FALSE(Ini->Desktop()->Fotos()->Items(0)->IsHiddenOn(1));
    }
}

TEST(FotoIni, PackChecksAndPictureSwitches)
{
    TOwnedPtr<TXFotoPackIniObject> P(New<TXFotoPackIniObject>());
    TOwnedPtr<TXFotoPackHeader> Sea(New<TXFotoPackHeader>());
    Sea->FileName = u"<data>Pictures/Sea.wfp";
    TOwnedPtr<TXFotoPackHeader> Grouped(New<TXFotoPackHeader>());
    Grouped->FileName = u"<data>Pictures/G1.wfp";
    Grouped->SetGroupName(u"Mountains");
    P->UnCheckedGroups()->Add(u"<data>Pictures/Sea.wfp");
    P->UnCheckedGroups()->Add(u"Mountains");
    // Adding the same key twice keeps a single entry, which is why the count is 2.
    P->UnCheckedGroups()->Add(u"Mountains");
    P->ClosedGroups()->Add(u"Mountains");
    EXPECT_EQ(P->UnCheckedGroups()->Count(), 2);
    EXPECT_FALSE(IsPackChecked(P.get(), Sea.get()));
    // The grouped pack is unchecked through its group name, while Sea is unchecked through its
    // file name.
    EXPECT_FALSE(IsPackChecked(P.get(), Grouped.get()));
    EXPECT_TRUE(IsPackClosed(P.get(), Grouped.get()));
    EXPECT_FALSE(IsPackClosed(P.get(), Sea.get()));
    // Checking Sea removes only Sea's own key; the group key stays, so the grouped pack is still
    // unchecked.
    SetPackChecked(P.get(), Sea.get());
    EXPECT_TRUE(IsPackChecked(P.get(), Sea.get()));
    EXPECT_FALSE(IsPackChecked(P.get(), Grouped.get()));

    // Monitors above 7 cannot switch a picture off.
    TOwnedPtr<TXFotoDeskIniCollection> Fotos(New<TXFotoDeskIniCollection>(static_cast<TPersistent*>(nullptr)));
    TXFotoDeskIniItem* Foto = Fotos->Add();
    // Monitor 9 is past the bits the mask holds, so nothing is set. Monitor 7 is the highest
    // monitor that takes effect, and clearing it empties the mask again.
    Foto->SetHiddenOn(9, true);
    EXPECT_EQ(Foto->Hidden(), 0u);
    EXPECT_FALSE(Foto->IsHiddenOn(9));
    Foto->SetHiddenOn(7, true);
    EXPECT_TRUE(Foto->IsHiddenOn(7));
    Foto->SetHiddenOn(7, false);
    EXPECT_EQ(Foto->Hidden(), 0u);
}

TEST(FotoIni, DesignEditSets)
{
    TOwnedPtr<TXFotoDeskIni> Ini = NewIni();
    TXFotoDeskMonitorIniItem* M = Ini->Desktop()->Monitors()->Add();
    Ini->Desktop()->CopyDesignsToEditSets();
    // Slot 3 of the edit set holds the copy of the month alpha. Editing the copy leaves the design
    // at 63 until ApplyDesignEditSets writes it back, and the design object keeps its name
    // DefaultMonth.
    auto* EditAlpha = static_cast<TXDDefaultAlpha*>(M->Design()->EditSet()[3]);
    EXPECT_EQ(EditAlpha->BgAlpha(), 63);
    EditAlpha->SetBgAlpha(200);
    EXPECT_EQ(M->Design()->MonthAlpha()->BgAlpha(), 63);
    Ini->Desktop()->ApplyDesignEditSets();
    EXPECT_EQ(M->Design()->MonthAlpha()->BgAlpha(), 200);
    EXPECT_EQ(M->Design()->MonthAlpha()->GetName(), u"DefaultMonth");
}

TEST(FotoIni, HotKeyAtomName)
{
    TOwnedPtr<TXFotoDeskIconCollection> Controls(New<TXFotoDeskIconCollection>(static_cast<TPersistent*>(nullptr)));
    TXFotoDeskIconItem* Next = Controls->Add();
    Next->SetHotKey(scCtrl | 'N');
    // Only containment is checked: the atom name must include the shortcut's text followed by "
    // Hot Key", and other text may surround it.
    const String Name = Next->GetHotKeyAtomName();
    EXPECT_NE(Name.find(ShortCutToText(scCtrl | 'N') + u" Hot Key"), String::npos) << U8(Name);
}

// The Images page's checks: pack keys replaced, pictures switched off per
// monitor, never deleted; monitor 9 cannot switch a picture off.
TEST(FotoIni, StoringThePagesChecks)
{
    TOwnedPtr<TXFotoDeskIni> Ini = NewIni();
    TXFotoDeskIniObject* Desk = Ini->Desktop();
    // Ten monitors, numbered 0 to 9, so monitor 9 exists but has no bit in a picture's hidden
    // mask.
    for (int I = 0; I < 10; ++I)
        Desk->Monitors()->Add();
    // A stale key on monitor 1 that storing must replace rather than keep.
    Desk->Monitors()->Items(1)->FotoPack()->UnCheckedGroups()->Add(u"Old");
    // From what the checks read back: Sea is stored unchecked and closed, with picture a off and b
    // on; Hills is stored checked and open, with picture c off.
    const std::vector<TXPackPanelState> Page = {
        { u"Sea", false, true, { { u"Sea.wfp!a", false }, { u"Sea.wfp!b", true } } },
        { u"Hills", true, false, { { u"Hills.wfp!c", false } } },
    };
    // Stored for monitor 1 only. Its lists become exactly "Sea", monitor 0 keeps none, and items
    // are created only for the pictures switched off, a and c; a's mask is 2, bit 1 for monitor 1.
    StorePackPanelStates(Desk, 1, Page);
    TXFotoPackIniObject* One = Desk->Monitors()->Items(1)->FotoPack();
    EXPECT_EQ(One->UnCheckedGroups()->Text(), u"Sea\r\n");
    EXPECT_EQ(One->ClosedGroups()->Text(), u"Sea\r\n");
    EXPECT_EQ(Desk->Monitors()->Items(0)->FotoPack()->UnCheckedGroups()->Count(), 0);
    ASSERT_EQ(Desk->Fotos()->Count(), 2);
    EXPECT_TRUE(Desk->Fotos()->Items(0)->IsHiddenOn(1));
    EXPECT_EQ(Desk->Fotos()->Items(0)->Hidden(), 2u);

    // Every monitor; picture b unchecked on monitor 9 only makes its item.
    StorePackPanelStates(Desk, -1, { { u"Sea", true, false, { { u"Sea.wfp!a", true } } } });
    // Monitor -1 applies the states to every monitor. Checking a clears its whole mask to 0, but
    // its item stays, so the count remains 2.
    EXPECT_EQ(Desk->Fotos()->Items(0)->Hidden(), 0u);
    EXPECT_EQ(Desk->Fotos()->Count(), 2);
    // Switching b off on monitor 9 creates b's item as the third one, but sets no bit, so its mask
    // stays 0.
    StorePackPanelStates(Desk, 9, { { u"Sea", true, false, { { u"Sea.wfp!b", false } } } });
    ASSERT_EQ(Desk->Fotos()->Count(), 3);
    EXPECT_EQ(Desk->Fotos()->Items(2)->GetName(), u"Sea.wfp!b");
    EXPECT_EQ(Desk->Fotos()->Items(2)->Hidden(), 0u);
    // A monitor number past the last monitor, with no states to store; nothing is checked
    // afterwards, so the call only has to return.
    StorePackPanelStates(Desk, 12, {});
}

TEST(FotoIni, ControlSizesAndAlphasNormalised)
{
    const struct {
        Integer Size, NormalSize;
        Byte Alpha, NormalAlpha;
    } Cases[] = { { 16, 32, 0, 50 }, { 24, 24, 49, 50 }, { 32, 32, 50, 50 }, { 40, 32, 128, 128 }, { 48, 48, 255, 255 },
        { -1, 32, 10, 50 } };
    // One object is reused for every case. Sizes other than 24, 32 or 48 become 32 (16, 40 and -1
    // here), alphas below 50 rise to 50 (0, 49 and 10), and alphas of 50 or more are kept.
    TOwnedPtr<TXFotoDeskIconIniObject> Icons(New<TXFotoDeskIconIniObject>());
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Size);
        Icons->SetIconSize(C.Size);
        Icons->SetIconAlpha(C.Alpha);
        Icons->Normalize();
        EXPECT_EQ(Icons->IconSize(), C.NormalSize);
        EXPECT_EQ(Icons->IconAlpha(), C.NormalAlpha);
    }
}

namespace {

// Every stored value property of Obj and the objects it holds (items of
// collections included), in a fixed order, so two trees of the same
// shape pair up.
void StoredValues(TObject* Obj, std::vector<std::pair<TObject*, const TPropInfo*>>& Out, Integer Depth = 0)
{
    // Caps the recursion at 16 levels, so an object tree that points back into itself fails the
    // test instead of recursing without end.
    ASSERT_LT(Depth, 16);
    for (const TPropInfo* P : GetPropList(Obj->ClassType())) {
        if (!IsStoredProp(Obj, P))
            continue;
        // A non-object property is collected only if it has a setter and is not a method or an
        // interface, because its value must be settable and comparable.
        if (P->PropType->Kind != tkClass) {
            if (P->Set && P->PropType->Kind != tkMethod && P->PropType->Kind != tkInterface)
                Out.emplace_back(Obj, P);
            continue;
        }
        TObject* Held = GetObjectProp(Obj, P);
        // String lists and streams are treated as leaves and not walked; any other held object is
        // descended into, one level deeper.
        if (Held && !DynamicCast<TStrings>(Held) && !DynamicCast<TStream>(Held))
            StoredValues(Held, Out, Depth + 1);
    }
    // Collection items come after the object's own properties, in index order, so two equal trees
    // list their values in the same sequence.
    if (auto* Items = DynamicCast<TCollection>(Obj))
        for (Integer I = 0; I < Items->Count(); ++I)
            StoredValues(Items->Items(I), Out, Depth + 1);
}

TOwnedPtr<TXFotoDeskIni> SavedAndLoaded(TXFotoDeskIni* Ini, const String& File)
{
    // A failed save or load is reported, but the loaded copy is still returned, so the caller's
    // comparisons show what differs.
    EXPECT_TRUE(Ini->SaveToFile(File, false)) << GetXErrorCode();
    TOwnedPtr<TXFotoDeskIni> Loaded = NewIni();
    EXPECT_TRUE(Loaded->LoadFromFile(File)) << GetXErrorCode();
    return Loaded;
}

} // namespace

// A value equal to its property's declared default comes back although the
// settings' own defaults differ (BgAlpha 255 against the desktop's 63).
TEST(FotoIni, EdgeValuesComeBack)
{
    TTempFolder Temp("lumeno-ini");
    using TDesign = TXFotoDesignIniObject;
    const struct {
        const char* Name;
        std::function<void(TDesign*, Integer)> Set;
        std::function<Integer(TDesign*)> Get;
        std::vector<Integer> Values;
    } Cases[] = {
        { "BgAlpha", [](TDesign* D, Integer V) { D->MonthAlpha()->SetBgAlpha(Byte(V)); },
            [](TDesign* D) { return Integer(D->MonthAlpha()->BgAlpha()); }, { 0, 1, 19, 63, 254, 255 } },
        { "Alpha", [](TDesign* D, Integer V) { D->MonthAlpha()->SetAlpha(Byte(V)); },
            [](TDesign* D) { return Integer(D->MonthAlpha()->Alpha()); }, { 0, 128, 255 } },
        { "UseBgAlpha", [](TDesign* D, Integer V) { D->MonthAlpha()->SetUseBgAlpha(V != 0); },
            [](TDesign* D) { return Integer(D->MonthAlpha()->UseBgAlpha()); }, { 0, 1 } },
        { "BlendContrast", [](TDesign* D, Integer V) { D->MonthContrast()->SetBlendContrast(Byte(V)); },
            [](TDesign* D) { return Integer(D->MonthContrast()->BlendContrast()); }, { 0, 24, 25, 63, 240, 255 } },
        { "NotesAlpha", [](TDesign* D, Integer V) { D->NotesAlpha()->SetNotesAlpha(Byte(V)); },
            [](TDesign* D) { return Integer(D->NotesAlpha()->NotesAlpha()); }, { 0, 127, 255 } },
        { "ShowCalendar", [](TDesign* D, Integer V) { D->ShowCalendar()->SetVisible(V != 0); },
            [](TDesign* D) { return Integer(D->ShowCalendar()->Visible()); }, { 0, 1 } },
        { "ShowNotes", [](TDesign* D, Integer V) { D->ShowNotes()->SetVisible(V != 0); },
            [](TDesign* D) { return Integer(D->ShowNotes()->Visible()); }, { 0, 1 } },
    };
    for (const auto& C : Cases)
        for (const Integer Value : C.Values) {
            SCOPED_TRACE(std::string(C.Name) + " " + std::to_string(Value));
            TOwnedPtr<TXFotoDeskIni> Ini = NewIni();
            // Two monitors, of which only the second is changed; the first keeps NewIni's defaults
            // and serves as the comparison.
            for (int I = 0; I < 2; ++I)
                Ini->Desktop()->Monitors()->Add();
            C.Set(Ini->Desktop()->Monitors()->Items(1)->Design(), Value);
            TOwnedPtr<TXFotoDeskIni> Loaded = SavedAndLoaded(Ini.get(), Temp.File("lumeno.ini"));
            ASSERT_EQ(Loaded->Desktop()->Monitors()->Count(), 2);
            EXPECT_EQ(C.Get(Loaded->Desktop()->Monitors()->Items(1)->Design()), Value);
            // The untouched monitor keeps the desktop's own defaults.
            EXPECT_EQ(C.Get(Loaded->Desktop()->Monitors()->Items(0)->Design()),
                C.Get(Ini->Desktop()->Monitors()->Items(0)->Design()));
        }

    // Every stored value anywhere in the settings, set to its declared
    // default, reads back as saved; a file without such values keeps
    // its former text.
    TOwnedPtr<TXFotoDeskIni> Plain = NewIni();
    // One monitor with one named control, so the monitor, the control and their nested objects all
    // add stored properties to the walk.
    Plain->Desktop()->Monitors()->Add()->DeskIcons()->Controls()->Add()->SetName(u"next");
    ASSERT_TRUE(Plain->SaveToFile(Temp.File("plain.ini"), false));
    const std::string PlainText = [&] {
        const Bytes B = ReadFileBytes(Temp / "plain.ini");
        return std::string(B.begin(), B.end());
    }();
    // The saved file equals the XML text of the same object byte for byte.
    EXPECT_EQ(PlainText, U8(ObjectToXMLText(Plain.get(), true)));
    std::vector<std::pair<TObject*, const TPropInfo*>> Values;
    StoredValues(Plain.get(), Values);
    Integer Moved = 0;
    for (const auto& [Obj, P] : Values)
        if (P->HasDefault && GetOrdProp(Obj, P) != P->Default) {
            SetOrdProp(Obj, P, P->Default);
            ++Moved;
        }
    // More than five moves, so the round trip below checks real changes and not an empty set.
    EXPECT_GT(Moved, 5);
    TOwnedPtr<TXFotoDeskIni> Loaded = SavedAndLoaded(Plain.get(), Temp.File("edges.ini"));
    std::vector<std::pair<TObject*, const TPropInfo*>> Saved, Read;
    // Both trees are walked the same way; equal sizes let the pairs line up index by index, and
    // each mismatch names the class and the property.
    StoredValues(Plain.get(), Saved);
    StoredValues(Loaded.get(), Read);
    ASSERT_EQ(Saved.size(), Read.size());
    for (size_t I = 0; I < Saved.size(); ++I)
        EXPECT_EQ(GetPropValueText(Saved[I].first, Saved[I].second), GetPropValueText(Read[I].first, Read[I].second))
            << U8(Saved[I].first->ClassName()) << "." << U8(Saved[I].second->Name);
}
