/*
 * Implements the table-of-contents model. Items carry localized texts and actions, groups are
 * built from items, and settings records (ini items) keep only names, checked states and data.
 * Items, actions and groups create their owned collections in Init, so Init must come before any
 * copy. AssignFrom converts between model and settings in both directions: settings taken from an
 * item can later be assigned back, and only actions whose names match take a state. The remaining
 * functions are filters run on a loaded table: sorting newest first, dropping update items that do
 * not apply to a program version, and keeping one screen-size action per item.
 */
#include "framework/forms/XSpark.Toc.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XCore.Version.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"
#include <cmath>

X_REGISTER_CLASS(TXTocActionItem)
X_REGISTER_CLASS(TXTocActionCollection)
X_REGISTER_CLASS(TXTocItem)
X_REGISTER_CLASS(TXTocCollection)
X_REGISTER_CLASS(TXTocGroupItem)
X_REGISTER_CLASS(TXTocGroupCollection)
X_REGISTER_CLASS(TXTocActionIniItem)
X_REGISTER_CLASS(TXTocActionIniCollection)
X_REGISTER_CLASS(TXTocIniItem)
X_REGISTER_CLASS(TXTocIniCollection)

X_PUBLISHED(TXTocActionItem)
{
    X_PROP(ControlType, ControlType, SetControlType).Default(0);
    X_PROP(Log, Log, SetLog).Default(false);
    X_PROP(Default, Default, SetDefault).Default(false);
    X_PROP_READONLY(Caption, Caption);
    X_PROP_READONLY(Argument, Argument);
    X_PROP_READONLY(Hint, Hint);
    X_PROP_READONLY(ActionData, ActionData);
}

X_PUBLISHED(TXTocItem)
{
    X_PROP_DATETIME(TocDate, TocDate, SetTocDate);
    X_PROP(GroupName, GroupName, SetGroupName);
    X_PROP(Action, Action, SetAction);
    X_PROP(ImageAction, ImageAction, SetImageAction);
    X_PROP(TocData, TocData, SetTocData);
    X_PROP_READONLY(Caption, Caption);
    X_PROP_READONLY(Rtf, Rtf);
    X_PROP_READONLY(Actions, Actions);
}

X_PUBLISHED(TXTocActionIniItem)
{
    // The settings records publish their display name under "Name".
    X_PROP(Name, DisplayName, SetDisplayName);
    X_PROP(Checked, Checked, SetChecked).Default(false);
}

X_PUBLISHED(TXTocIniItem)
{
    X_PROP(Name, DisplayName, SetDisplayName);
    X_PROP(TocData, TocData, SetTocData);
    X_PROP_READONLY(Actions, Actions);
}

X_PUBLISHED(TXTocGroupItem)
{
    X_PROP(Name, DisplayName, SetDisplayName);
    X_PROP_DATETIME(GroupDate, GroupDate, SetGroupDate);
}

namespace {

TOwnedPtr<TXStringCollection<>> NewTexts(TPersistent* Owner)
{
    return TOwnedPtr<TXStringCollection<>>(New<TXStringCollection<>>(Owner));
}

} // namespace

String TocTagValue(StringView Tag, StringView Text)
{
    return xStr::TagText(Tag, Text);
}

void TXTocActionItem::Init()
{
    inherited::Init();
    // A single guard covers all four collections because they are only ever created together.
    if (!FCaption) {
        FCaption = NewTexts(this);
        FHint = NewTexts(this);
        FArgument = NewTexts(this);
        FActionData = NewTexts(this);
    }
}

bool TXTocActionItem::AssignFrom(TPersistent* Source)
{
    // A settings action carries only the checked state, so that alone is taken and the base class
    // is not consulted.
    if (auto* Ini = DynamicCast<TXTocActionIniItem>(Source)) {
        FChecked = Ini->Checked();
        return true;
    }
    // A self-assignment skips the field copy but still reaches the base class.
    if (auto* Other = DynamicCast<TXTocActionItem>(Source); Other && Other != this) {
        FControlType = Other->FControlType;
        FLog = Other->FLog;
        FDefault = Other->FDefault;
        FChecked = Other->FChecked;
        FCaption->Assign(Other->FCaption.get());
        FHint->Assign(Other->FHint.get());
        FArgument->Assign(Other->FArgument.get());
        FActionData->Assign(Other->FActionData.get());
    }
    return inherited::AssignFrom(Source);
}

TXTocActionItem* TXTocActionCollection::Find(const String& Name) const
{
    // The lookup uses SameText and returns the first match, so among duplicate names the earliest
    // action wins.
    for (Integer I = 0; I < Count(); ++I)
        if (SameText(Items(I)->DisplayName(), Name))
            return Items(I);
    return nullptr;
}

void TXTocActionCollection::SetChecked(const String& Name, bool Value)
{
    // An unknown name is ignored.
    if (TXTocActionItem* Action = Find(Name))
        Action->SetChecked(Value);
}

void TXTocActionCollection::SetDefaultCaption(const String& Name, const String& Text)
{
    TXTocActionItem* Action = Find(Name);
    // A caption that already has text is kept; only an empty caption receives Text, as entry 0.
    if (Action && Action->Caption()->IsEmpty())
        Action->Caption()->SetText(0, Text);
}

void TXTocItem::Init()
{
    inherited::Init();
    // FActions guards all three members, since they are created together.
    if (!FActions) {
        FCaption = NewTexts(this);
        FRtf = NewTexts(this);
        FActions.reset(New<TXTocActionCollection>(static_cast<TPersistent*>(this)));
    }
}

bool TXTocItem::AssignFrom(TPersistent* Source)
{
    // A group supplies only the caption and date; name, actions and data stay as they were.
    if (auto* Group = DynamicCast<TXTocGroupItem>(Source)) {
        FCaption->Assign(Group->Caption());
        FTocDate = Group->GroupDate();
        return true;
    }
    if (auto* Ini = DynamicCast<TXTocIniItem>(Source)) {
        AssignIni(Ini);
        return true;
    }
    // Actions are cleared before appending, so the copy replaces the list rather than extending
    // it.
    if (auto* Other = DynamicCast<TXTocItem>(Source); Other && Other != this) {
        FTocDate = Other->FTocDate;
        FGroupName = Other->FGroupName;
        FAction = Other->FAction;
        FImageAction = Other->FImageAction;
        FTocData = Other->FTocData;
        FCaption->Assign(Other->FCaption.get());
        FRtf->Assign(Other->FRtf.get());
        FActions->Clear();
        FActions->AppendFrom(Other->FActions.get());
    }
    return inherited::AssignFrom(Source);
}

void TXTocItem::AssignIni(TXTocIniItem* Ini)
{
    FChecked = Ini->Checked();
    // Merged by name: only actions the item has take a state.
    TXTocActionIniCollection* Saved = Ini->Actions();
    // Saved actions the item lacks are dropped, and item actions absent from the settings keep
    // their current state.
    for (Integer I = 0; I < Saved->Count(); ++I)
        if (TXTocActionItem* Action = FActions->Find(Saved->Items(I)->DisplayName()))
            Action->Assign(Saved->Items(I));
}

TXTocCollection* TXTocItem::Toc() const
{
    // The result is null when the owning collection is not a TXTocCollection.
    return DynamicCast<TXTocCollection>(Collection());
}

void TXTocCollection::Init()
{
    inherited::Init();
    // Hidden names stay sorted and a duplicate add is ignored, so a name added twice leaves one
    // entry.
    FHidden = MakeOwned<TStringList>();
    FHidden->SetSorted(true);
    FHidden->SetDuplicates(dupIgnore);
    FDefaultLog = MakeOwned<TStringList>();
    FOtherLog = MakeOwned<TStringList>();
}

void TXTocCollection::DeleteGroup(const String& Name)
{
    // Deleting from the end keeps the indexes of the items not yet visited valid.
    for (Integer I = Count() - 1; I >= 0; --I)
        if (Items(I)->GroupName() == Name)
            Delete(I);
}

void TXTocCollection::LogAction(TXTocItem* Item, TXTocActionItem* Action)
{
    // Logging needs the collection switch, both objects and the action's own Log flag. Entries
    // read "item=action", for example "news=open". They go to the default log when the action is
    // marked Default, and to the other log otherwise.
    if (!FLogActions || !Item || !Action || !Action->Log())
        return;
    (Action->Default() ? FDefaultLog : FOtherLog)->Add(Item->DisplayName() + u"=" + Action->DisplayName());
}

void TXTocCollection::SortByDate()
{
    // With fewer than two items there is nothing to sort.
    if (Count() > 1)
        Sort(IPtr<IComparer<TCollectionItem*>>(New<TXTocDateDescComparer>()));
}

void TXTocGroupItem::Init()
{
    inherited::Init();
    if (!FCaption)
        FCaption = NewTexts(this);
}

bool TXTocGroupItem::AssignFrom(TPersistent* Source)
{
    // Copying another group takes date, caption and name, and skips self-assignment.
    if (auto* Other = DynamicCast<TXTocGroupItem>(Source); Other && Other != this) {
        FGroupDate = Other->FGroupDate;
        FCaption->Assign(Other->FCaption.get());
        SetDisplayName(Other->DisplayName());
        return true;
    }
    // From an item, a group takes its date, caption and name, so a group list mirrors the matching
    // items.
    if (auto* Item = DynamicCast<TXTocItem>(Source)) {
        FGroupDate = Item->TocDate();
        FCaption->Assign(Item->Caption());
        SetDisplayName(Item->DisplayName());
        return true;
    }
    return inherited::AssignFrom(Source);
}

void TXTocGroupCollection::FillFromGroup(TXTocCollection* Items, const String& Name)
{
    // The list is cleared first, so a null Items or a Name that matches nothing leaves it empty.
    Clear();
    if (!Items)
        return;
    // Group names are compared with == here, unlike the SameText lookup used for actions.
    for (Integer I = 0; I < Items->Count(); ++I)
        if (Items->Items(I)->GroupName() == Name)
            Add()->Assign(Items->Items(I));
}

void TXTocGroupCollection::SortByDate()
{
    if (Count() > 1)
        Sort(IPtr<IComparer<TCollectionItem*>>(New<TXTocGroupDateDescComparer>()));
}

Integer CompareTocDatesDesc(TDateTime Left, TDateTime Right)
{
    // Equal dates, including two zero dates, compare as 0.
    if (Left == Right)
        return 0;
    // A zero date sorts ahead of any real date. Otherwise later dates come first: Left 2.0 against
    // Right 1.0 gives -1.
    if (Left == 0)
        return -1;
    if (Right == 0)
        return 1;
    return Left > Right ? -1 : 1;
}

Integer TXTocDateDescComparer::Compare(TCollectionItem* const& Left, TCollectionItem* const& Right)
{
    // The static_cast relies on the collection holding only TXTocItem entries.
    return CompareTocDatesDesc(static_cast<TXTocItem*>(Left)->TocDate(), static_cast<TXTocItem*>(Right)->TocDate());
}

Integer TXTocGroupDateDescComparer::Compare(TCollectionItem* const& Left, TCollectionItem* const& Right)
{
    return CompareTocDatesDesc(static_cast<TXTocGroupItem*>(Left)->GroupDate(),
        static_cast<TXTocGroupItem*>(Right)->GroupDate());
}

// ---- settings ----

bool TXTocActionIniItem::AssignFrom(TPersistent* Source)
{
    // From a live action, only its name and checked state are taken.
    if (auto* Action = DynamicCast<TXTocActionItem>(Source)) {
        SetDisplayName(Action->DisplayName());
        FChecked = Action->Checked();
        return true;
    }
    if (auto* Other = DynamicCast<TXTocActionIniItem>(Source)) {
        SetDisplayName(Other->DisplayName());
        FChecked = Other->FChecked;
        return true;
    }
    return inherited::AssignFrom(Source);
}

bool TXTocActionIniCollection::GetChecked(const String& Key)
{
    const Integer I = IndexOfName(Key);
    // A missing key reads as unchecked.
    return I >= 0 && Items(I)->Checked();
}

void TXTocActionIniCollection::SetChecked(const String& Key, bool Value)
{
    // A missing key is ignored.
    if (const Integer I = IndexOfName(Key); I >= 0)
        Items(I)->SetChecked(Value);
}

void TXTocIniItem::Init()
{
    inherited::Init();
    // Created only if missing, so a second Init keeps the saved actions.
    if (!FActions)
        FActions.reset(New<TXTocActionIniCollection>(static_cast<TPersistent*>(this)));
}

bool TXTocIniItem::AssignFrom(TPersistent* Source)
{
    if (auto* Item = DynamicCast<TXTocItem>(Source)) {
        SetDisplayName(Item->DisplayName());
        FChecked = Item->Checked();
        FTocData = Item->TocData();
        FActions->Clear();
        // Actions are rebuilt in the item's order, each through the action branch of
        // TXTocActionIniItem::AssignFrom.
        for (Integer I = 0; I < Item->Actions()->Count(); ++I)
            FActions->Add()->Assign(Item->Actions()->Items(I));
        return true;
    }
    if (auto* Other = DynamicCast<TXTocIniItem>(Source); Other && Other != this) {
        SetDisplayName(Other->DisplayName());
        FChecked = Other->FChecked;
        FTocData = Other->FTocData;
        // Between settings records, the whole action list is assigned at once.
        FActions->Assign(Other->FActions.get());
        return true;
    }
    return inherited::AssignFrom(Source);
}

void TXTocIniCollection::LoadFrom(TXTocCollection* Toc)
{
    // Clearing first means a null Toc leaves the settings empty.
    Clear();
    if (!Toc)
        return;
    for (Integer I = 0; I < Toc->Count(); ++I)
        if (Toc->Items(I)->GroupName() != u"group")
            Add()->Assign(Toc->Items(I));
}

// ---- filters ----

namespace {

// A tagged version with the program's Release part.
bool TaggedVersion(const String& Data, StringView Tag, Integer Release, TXVersionRec& Version)
{
    // A PosFrom result of 0 is treated as the opening tag being absent.
    if (xStr::PosFrom(xStr::OpenTag(Tag), Data) == 0)
        return false;
    Version = TXVersionRec::Parse(TocTagValue(Tag, Data));
    // Release is overwritten with the program's own, so the tagged version always matches the
    // program in that part.
    Version.Release = Release;
    return true;
}

bool UpdateApplies(const String& Data, const TXVersionRec& Program)
{
    TXVersionRangeRec Range;
    const bool From = TaggedVersion(Data, u"fversion", Program.Release, Range.Start);
    const bool To = TaggedVersion(Data, u"tversion", Program.Release, Range.Ends);
    // Either range tag switches to a range check, and the plain "version" tag is then ignored.
    if (From || To)
        return Range.Contains(Program);
    TXVersionRec Version;
    // With only "version", an update applies while the program is older. Example: program 1.2 with
    // version 1.3 keeps the item, while 1.3 or later removes it.
    if (TaggedVersion(Data, u"version", Program.Release, Version))
        return !Program.IsAtLeast(Version);
    // Data with no version tag always applies.
    return true;
}

String RunningProgramVersion()
{
    // Without a version object the program counts as 0.0.0.0.
    return QVVersion() ? QVVersion()->ProgramVersion().ToString() : String(u"0.0.0.0");
}

} // namespace

void RemoveInapplicableUpdateItems(TXTocCollection* Toc)
{
    RemoveInapplicableUpdateItems(Toc, RunningProgramVersion());
}

void RemoveInapplicableUpdateItems(TXTocCollection* Toc, const String& ProgramVersion)
{
    if (!Toc)
        return;
    const TXVersionRec Program = TXVersionRec::Parse(ProgramVersion);
    Toc->DeleteItems([&](TCollectionItem* I) {
        auto* Item = static_cast<TXTocItem*>(I);
        // Only items named exactly "update" can be removed.
        return Item->DisplayName() == u"update" && !UpdateApplies(Item->TocData(), Program);
    });
}

void SelectTocScreenSizeAction(TXTocCollection* Toc)
{
    // Without a Screen both sizes are 0, which the overload treats as nothing to do.
    SelectTocScreenSizeAction(Toc, Screen ? Screen->Width() : 0, Screen ? Screen->Height() : 0);
}

void SelectTocScreenSizeAction(TXTocCollection* Toc, Integer Width, Integer Height)
{
    if (!Toc || Width <= 0 || Height <= 0)
        return;
    // ScreenCode is the screen's ratio digit read as a number, or 0 when it does not parse.
    const Integer ScreenCode = StrToIntDef(ScreenRatioDigit(Width, Height), 0);
    struct TNoted {
        Integer Index, Width, Height, Code;
    };
    for (Integer I = 0; I < Toc->Count(); ++I) {
        TXTocActionCollection* Actions = Toc->Items(I)->Actions();
        std::vector<TNoted> Noted;
        for (Integer A = 0; A < Actions->Count(); ++A) {
            const String Data = Actions->Items(A)->ActionData()->GetText(GetCurrentLgID(), true);
            const Integer Code = xStr::TagInt(u"scrr", Data);
            // Actions without a positive "scrr" tag are not candidates.
            if (Code <= 0)
                continue;
            String W, H;
            // A "scr" value such as "1920x1080" is split at the first "x"; a part that does not
            // parse becomes 0.
            xStr::SplitAtFirst(TocTagValue(u"scr", Data), W, H, u"x");
            Noted.push_back({ A, StrToIntDef(W, 0), StrToIntDef(H, 0), Code });
        }
        // Items with no screen-size actions keep all their actions.
        if (Noted.empty())
            continue;
        // An action fits when its size is at least the screen's in both dimensions.
        auto Fits = [&](const TNoted& N) { return N.Width >= Width && N.Height >= Height; };
        Integer Chosen = -1;
        // The first pass takes the last listed action that both has the screen's ratio code and
        // fits. The second pass takes the last one that fits at all.
        for (auto It = Noted.rbegin(); Chosen < 0 && It != Noted.rend(); ++It)
            if (It->Code == ScreenCode && Fits(*It))
                Chosen = It->Index;
        for (auto It = Noted.rbegin(); Chosen < 0 && It != Noted.rend(); ++It)
            if (Fits(*It))
                Chosen = It->Index;
        // With no fit, index 0 is kept: the item's first action, which need not be a noted one.
        // Example: on a 1366x768 screen with noted actions 1 (1280x720) and 2 (1920x1080) and no
        // code match, only 2 fits, so 2 is kept.
        if (Chosen < 0)
            Chosen = 0;
        // Deleting from the end keeps Chosen's index valid; every other action, noted or not, is
        // removed.
        for (Integer A = Actions->Count() - 1; A >= 0; --A)
            if (A != Chosen)
                Actions->Delete(A);
    }
}
