/*
 * Implements the calendar object tree. Data objects (quick notes, journals, events, holidays) load
 * and save themselves through per-kind filer classes. Folder objects (volume, notebook, tab) are
 * each bound to a folder whose path joins the parent's folder path and the object's own folder
 * name. State flags for blank, loaded, partly loaded, modified, load failed and folder unavailable
 * control reading and writing: ReadFile sets them after each read, and SaveFile writes only
 * modified objects that are loaded or blank. Tabs own their items and report each removal to the
 * watchers before the item leaves the list.
 */
#include "calendar_model/XVData.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/win/Time.h"
#include "framework/core/XCore.DateTime.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.Locale.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XSpark.Lg.h"
#include "calendar_model/XVData.Filers.h"
#include "platform/rtl/Format.h"
#include <cmath>
#include <filesystem>

namespace {

// A day as the user's locale writes it short, as the date pickers beside
// the trees show it.
String ShortDateText(TDateTime Date)
{
    // A zero date gives empty text, so the display texts of undated objects start with " - ".
    return Date == 0 ? String() : DateToStr(Date);
}

}

X_REGISTER_CLASS(TXCustomVDataObject)
X_REGISTER_CLASS(TXVDataObject)
X_REGISTER_CLASS(TXCustomVNoteObject)
X_REGISTER_CLASS(TXVQuickNoteObject)
X_REGISTER_CLASS(TXVJournalObject)
X_REGISTER_CLASS(TXCustomVEventObject)
X_REGISTER_CLASS(TXVEventObject)
X_REGISTER_CLASS(TXVHolidayObject)
X_REGISTER_CLASS(TXVDataList)
X_REGISTER_CLASS(TXVTabList)
X_REGISTER_CLASS(TXVNotebookList)
X_REGISTER_CLASS(TXVVolumeList)
X_REGISTER_CLASS(TXCustomVFolderObject)
X_REGISTER_CLASS(TXVTabObject)
X_REGISTER_CLASS(TXVQuickNoteTabObject)
X_REGISTER_CLASS(TXVJournalTabObject)
X_REGISTER_CLASS(TXVEventTabObject)
X_REGISTER_CLASS(TXVHolidayTabObject)
X_REGISTER_CLASS(TXVNotebookObject)
X_REGISTER_CLASS(TXVVolumeObject)

X_PUBLISHED(TXCustomVDataObject)
{
    // These published properties are what AssignPublishedProperties copies between data objects.
    X_PROP(UID, UID, SetUID);
    X_PROP(ParentUID, ParentUID, SetParentUID);
    X_PROP_DATETIME(Created, Created, SetCreated);
    X_PROP_DATETIME(LastModified, LastModified, SetLastModified);
}

X_PUBLISHED(TXVDataObject)
{
    X_PROP(SensitivityType, SensitivityType, SetSensitivityType);
}

X_PUBLISHED(TXCustomVNoteObject)
{
    X_PROP(Priority, Priority, SetPriority);
    X_PROP(Summary, Summary, SetSummary);
    X_PROP(DescriptionTitle, DescriptionTitle, SetDescriptionTitle);
    // Description and Image are read-only, so copies go through their own Assign.
    X_PROP_READONLY(Description, Description);
    X_PROP_READONLY(Image, Image);
    X_PROP(ShowSummary, ShowSummary, SetShowSummary);
    X_PROP(ShowDescription, ShowDescription, SetShowDescription);
}

X_PUBLISHED(TXVJournalObject)
{
    X_PROP_READONLY(DTStart, DTStart);
}

X_PUBLISHED(TXCustomVEventObject)
{
    X_PROP(Enabled, Enabled, SetEnabled);
    X_PROP(Category, Category, SetCategory);
    X_PROP_READONLY(DTStart, DTStart);
    X_PROP_READONLY(DTEnd, DTEnd);
    X_PROP_READONLY(RRule, RRule);
    X_PROP(ColorType, ColorType, SetColorType);
    X_PROP(TextColor, TextColor, SetTextColor);
    X_PROP(BgColor, BgColor, SetBgColor);
}

X_PUBLISHED(TXVTabObject)
{
    X_PROP(Caption, Caption, SetCaption);
    X_PROP_READONLY(Order, Order);
}

X_PUBLISHED(TXVNotebookObject)
{
    X_PROP(Caption, Caption, SetCaption);
}

namespace {

// A folder object's own file is this name plus its extension, inside its folder.
constexpr const char16_t* FolderFileName = u"Folder";

TDateTime UTCNow()
{
    // GetSystemTime gives UTC, unlike the local Now() used by date items.
    SYSTEMTIME St;
    GetSystemTime(&St);
    return SystemTimeToDateTime(St);
}

// A regular file (links followed): the only thing a load opens, so a
// FIFO or device of a stored name never blocks or feeds a read.
bool IsRegularFile(const String& FileName)
{
    std::error_code Error;
    return !FileName.empty() && std::filesystem::is_regular_file(StringToUTF8(FileName), Error);
}

// Caption made one folder-name component; a caption that cannot be one
// gives way to Fallback.
String FolderNameOf(const String& Caption, const String& Fallback)
{
    // " a/b " becomes "a_b". Empty or all-space text, "." and ".." give Fallback instead.
    String Name = Trim(Caption);
    for (Char& C : Name)
        if (C == u'/' || C == u'\\' || C == 0)
            C = u'_';
    return Name.empty() || Name == u"." || Name == u".." ? Fallback : Name;
}

template<class T>
T* NewOfClass(TClass Class)
{
    // A null class, or one outside T's hierarchy, falls back to T itself, so the result is always
    // a T.
    if (!Class || !Class->InheritsFrom(T::StaticClass()))
        Class = T::StaticClass();
    return Construct(static_cast<T*>(Class->NewInstance()));
}

Integer CompareAlpha(TXCustomVDataObject* A, TXCustomVDataObject* B)
{
    return CompareText(A->GetDisplayText(), B->GetDisplayText());
}

Integer CompareAlphaDesc(TXCustomVDataObject* A, TXCustomVDataObject* B)
{
    // Descending order is the ascending result negated.
    return -CompareAlpha(A, B);
}

Integer CompareEqual(TXCustomVDataObject*, TXCustomVDataObject*)
{
    // Custom order and the date orders all get this comparer, which reports every pair as equal.
    return 0;
}

// Day of a journal's or event's start; false when there is none.
bool StartDay(TXCustomVDataObject* Object, TDateTime& Day)
{
    TXVDateTimeItem* Start = nullptr;
    // Only journals and events have a start; other kinds give false.
    if (auto* J = DynamicCast<TXVJournalObject>(Object))
        Start = J->DTStart();
    else if (auto* E = DynamicCast<TXCustomVEventObject>(Object))
        Start = E->DTStart();
    // A missing start, or a date outside the calendar range, gives false before DateOf sees it.
    if (!Start || !IsCalendarDate(Start->DDate()))
        return false;
    Day = DateOf(Start->DDate());
    return true;
}

} // namespace

bool IsCalendarDate(TDateTime Value)
{
    // 1 January of the year 1 .. the end of 31 December 9999.
    return std::isfinite(Value) && Value > -693594.0 && Value < 2958466.0;
}

String JournalFileName(const String& JournalsFolder, TDateTime Date)
{
    // An out-of-range date gives an empty name, which JournalOfDate treats as no journal.
    if (!IsCalendarDate(Date))
        return {};
    Word Y, M, D;
    DecodeDate(Date, Y, M, D);
    const String Year = IntToStr(Integer(Y));
    // Month and day are padded to two digits but the year is not. Y 812, M 3, D 5 under "/c/J"
    // gives "/c/J/812/8120305.xjournal".
    auto Two = [](Word V) { return (V < 10 ? String(u"0") : String()) + IntToStr(Integer(V)); };
    return IncludePathDelimiter(JournalsFolder) + Year + u"/" + Year + Two(M) + Two(D) + u".xjournal";
}

TXImageObject* DefaultJournalImage()
{
    // A function-local static: it is created on the first call and shared by every caller.
    static TOwnedPtr<TXImageObject> Picture(New<TXImageObject>());
    return Picture.get();
}

// ---- data objects ----

void TXCustomVDataObject::Init()
{
    inherited::Init();
    // The header's info is refilled by FillHeaderInfo before each save.
    FHeader.reset(New<TXL>());
}

bool TXCustomVDataObject::AssignFrom(TPersistent* Source)
{
    if (!DynamicCast<TXCustomVDataObject>(Source))
        return inherited::AssignFrom(Source);
    AssignPublishedProperties(this, Source);
    // A copied object counts as edited, so the next SaveFile writes it.
    SetState(vsfBlank, false);
    SetState(vsfModified, true);
    return true;
}

void TXCustomVDataObject::InitNew(TXCustomVDataObject* AParent)
{
    // The state is replaced as a whole. Note that modified is not set, so SaveFile writes nothing
    // until something marks the object as modified.
    FState = vsfBlank | vsfLoaded;
    FParent = AParent;
    FUID = xStr::NewGUIDText();
    // Creation stamp, Created and LastModified all share one UTC reading.
    FCreationStamp = FCreated = FLastModified = UTCNow();
    // A file name is given only when a tab lies up the parent chain. It is the tab folder plus the
    // UID and the extension, made unique.
    if (TXVTabObject* Tab = GetTab())
        SetFileName(UniqueFileName(Tab->GetFolderPath() + FUID + GetExtension()));
}

void TXCustomVDataObject::Attach(TXCustomVDataObject* AParent, const String& AFileName)
{
    // Only the parent and the name are set. The state is untouched, so the object is not loaded
    // yet.
    FParent = AParent;
    SetFileName(AFileName);
}

TXVDataCompare TXCustomVDataObject::GetCompare(TXVOrderType OrderType)
{
    switch (OrderType) {
    // Only the alphabetical orders have a real comparer.
    case vorAlphaAsc: return &CompareAlpha;
    case vorAlphaDesc: return &CompareAlphaDesc;
    default: return &CompareEqual;
    }
}

TClass TXCustomVDataObject::GetFilerClass() const
{
    return TXVDataObjectFiler::StaticClass();
}

void TXCustomVDataObject::FillHeaderInfo()
{
    TXNameValueCollection* Info = FHeader->Info();
    // Clearing first means only these three keys are written; StoredTabClass reads Class back from
    // them.
    Info->Clear();
    Info->SetValue(u"Class", ClassName());
    Info->SetValue(u"UID", FUID);
    Info->SetValue(u"ParentUID", FParentUID);
}

bool TXCustomVDataObject::ReadFile(const String& AFileName, const TXFilerParts& Parts, Integer Id, Cardinal SuccessFlag)
{
    // These flags are cleared on any success and describe no outcome of the read itself.
    const Cardinal Others = vsfLoadFailed | vsfModified | vsfFolderUnavailable;
    // A missing file counts as a loaded empty object: loaded is set, the other flags are cleared,
    // and true is returned.
    if (!FileOrFolderExists(AFileName)) {
        SetState(vsfLoaded, true);
        SetState(vsfPartlyLoaded | Others, false);
        return true;
    }
    bool Ok;
    if (IsRegularFile(AFileName)) {
        Ok = FilerLoadFromFile(AFileName, GetFilerClass(), this, false, nullptr, Parts, Id);
        // A group that failed leaves its code while the filer goes on.
        Ok = Ok && GetXErrorCode() == 0;
    } else {
        SetXError(xecReadFailed, 0, AFileName, false);
        Ok = false;
    }
    if (Ok) {
        // Success swaps between the two load flags. A partial load clears loaded and sets partly
        // loaded, and a full load does the reverse.
        SetState((vsfLoaded | vsfPartlyLoaded) & ~SuccessFlag, false);
        SetState(SuccessFlag, true);
        SetState(Others, false);
    } else {
        // After a failure, SaveFile refuses to write, so a file that could not be read is never
        // overwritten from an empty object.
        SetState(vsfLoadFailed, true);
        SetState(vsfLoaded | vsfPartlyLoaded | vsfModified, false);
    }
    return Ok;
}

bool TXCustomVDataObject::LoadFile(const String& AFileName)
{
    // A loaded object is not read again. The full read passes part bit 0 and Id 0.
    if (HasState(vsfLoaded))
        return true;
    TXFilerParts Parts;
    Parts.set(0);
    return ReadFile(AFileName, Parts, 0, vsfLoaded);
}

bool TXCustomVDataObject::LoadPartial()
{
    // Either load flag stops this. The partial read passes empty parts and Id 1.
    if (HasState(vsfLoaded | vsfPartlyLoaded))
        return true;
    return ReadFile(FileName(), {}, 1, vsfPartlyLoaded);
}

bool TXCustomVDataObject::SaveFile(const String& AFileName)
{
    // Nothing is written unless the object has a name, is modified, is loaded or blank, and has no
    // failed load. A partly loaded object is neither loaded nor blank, so it is never written. All
    // these cases return true.
    if (AFileName.empty() || !HasState(vsfModified) || !HasState(vsfLoaded | vsfBlank) || HasState(vsfLoadFailed))
        return true;
    // Missing directories are made first, and the header is refilled so it carries the current
    // class and UIDs.
    SafeForceDirectories(FilePathOf(AFileName));
    FillHeaderInfo();
    if (!FilerSaveToFileViaTemp(AFileName, GetFilerClass(), this, false, nullptr, {}, 0)) {
        // The filer names a file it could not make as not opened; for the
        // editors every failed store is a failed write. The system's reason
        // (read-only, no space, permission) stays in the text.
        const String Reason = GetXErrorText();
        SetXError(xecWriteFailed, 0, Reason.empty() ? AFileName : Reason, false);
        return false;
    }
    // Clearing blank and modified stops the next SaveFile from writing again.
    SetState(vsfBlank | vsfModified, false);
    return true;
}

bool TXCustomVDataObject::TouchAndSave()
{
    SetState(vsfBlank, false);
    SetState(vsfModified, true);
    return Save();
}

TXVTabObject* TXCustomVDataObject::GetTab()
{
    // Parent chains come from our own tree; the bound only guards a cycle.
    TXCustomVDataObject* P = FParent;
    // A chain longer than 64 parents gives nullptr, as does a chain without a tab.
    for (Integer Depth = 0; P && Depth < 64; ++Depth, P = P->Parent())
        if (auto* Tab = DynamicCast<TXVTabObject>(P))
            return Tab;
    return nullptr;
}

void TXCustomVNoteObject::Init()
{
    inherited::Init();
    // Both are owned by the note and made for every note kind.
    FDescription.reset(New<TXStreamObject>());
    FImage.reset(New<TXImageObject>());
    // Their bytes go in data records of their own.
    FDescription->SetStoreData(false);
    FImage->SetStoreData(false);
}

String TXCustomVNoteObject::GetDisplayText()
{
    // A summary of only spaces gives way to DescriptionTitle; a non-blank summary is returned
    // untrimmed.
    return Trim(FSummary).empty() ? FDescriptionTitle : FSummary;
}

TClass TXVQuickNoteObject::GetFilerClass() const
{
    return TXVQuickNoteFiler::StaticClass();
}

void TXVJournalObject::Init()
{
    inherited::Init();
    FDTStart.reset(New<TXVDateTimeItem>(static_cast<TCollection*>(nullptr)));
    // A journal's start is an all-day value. It keeps the item's initial Now() until NewJournal
    // sets the day.
    FDTStart->SetDateOnly(true);
    // Journals show their description and events show their summary.
    SetShowSummary(false);
    SetShowDescription(true);
}

String TXVJournalObject::GetDisplayText()
{
    return ShortDateText(FDTStart->DDate()) + u" - " + DescriptionTitle();
}

TClass TXVJournalObject::GetFilerClass() const
{
    return TXVJournalFiler::StaticClass();
}

void TXCustomVEventObject::Init()
{
    inherited::Init();
    FDTStart.reset(New<TXVDateTimeItem>(static_cast<TCollection*>(nullptr)));
    FDTEnd.reset(New<TXVDateTimeItem>(static_cast<TCollection*>(nullptr)));
    FRRule.reset(New<TXVRecurrenceCollection>(static_cast<TPersistent*>(nullptr)));
    SetShowSummary(true);
    SetShowDescription(false);
}

TClass TXVEventObject::GetFilerClass() const
{
    return TXVEventFiler::StaticClass();
}

String TXVHolidayObject::GetDisplayText()
{
    return ShortDateText(DTStart()->DDate()) + u" - " + Summary();
}

TClass TXVHolidayObject::GetFilerClass() const
{
    return TXVHolidayFiler::StaticClass();
}

Integer TXVDataList::IndexOfDate(TDateTime Date) const
{
    if (!IsCalendarDate(Date))
        return -1;
    // Only the day part is compared, so any time on that day matches, and the first match is
    // returned.
    const TDateTime Day = DateOf(Date);
    for (Integer I = 0; I < Count(); ++I) {
        TDateTime Start;
        if (StartDay(Items(I), Start) && Start == Day)
            return I;
    }
    return -1;
}

Integer TXVDataList::IndexOfFileName(const String& FileName) const
{
    // IsSameFileName decides equality, and the first match wins.
    for (Integer I = 0; I < Count(); ++I)
        if (IsSameFileName(Items(I)->FileName(), FileName))
            return I;
    return -1;
}

// ---- folder objects ----

void TXCustomVFolderObject::InitNew(TXCustomVDataObject* AParent)
{
    inherited::InitNew(AParent);
    // Only a folder parent gives a path. Without one, or when the folder cannot be made, the
    // object is flagged folder unavailable and gets no file and no save.
    auto* Holder = DynamicCast<TXCustomVFolderObject>(AParent);
    const String Parent = Holder ? Holder->GetFolderPath() : String();
    // An unusable caption falls back to the class name.
    const String Name = FolderNameOf(FolderCaption(), ClassName());
    const String Made = Parent.empty() ? String() : CreateUniqueFolder(Parent, Name);
    if (Made.empty()) {
        SetState(vsfFolderUnavailable, true);
        return;
    }
    // Only the last component of the created path is kept, with a trailing delimiter, because
    // GetFolderPath prepends the parent's path.
    FFolder = IncludePathDelimiter(ExtractFileName(ExcludeTrailingPathDelimiter(Made)));
    SetFileName(GetFolderPath() + FolderFileName + GetExtension());
    // The new folder's file is written at once.
    TouchAndSave();
}

void TXCustomVFolderObject::Attach(TXCustomVDataObject* AParent, const String& AFileName)
{
    inherited::Attach(AParent, AFileName);
    // The given file name is always replaced by the folder's own file. A failed OpenFolder only
    // sets the unavailable flag.
    OpenFolder();
    SetFileName(GetFolderPath() + FolderFileName + GetExtension());
}

bool TXCustomVFolderObject::OpenFolder()
{
    const bool Ok = SafeForceDirectories(GetFolderPath());
    // The flag follows each attempt, so a later success clears it.
    SetState(vsfFolderUnavailable, !Ok);
    return Ok;
}

String TXCustomVFolderObject::GetDisplayText()
{
    const String Caption = FolderCaption();
    // Without a caption the folder name is shown without its trailing delimiter.
    return Caption.empty() ? ExcludeTrailingPathDelimiter(FFolder) : Caption;
}

void TXVTabObject::Init()
{
    inherited::Init();
    FOrder.reset(New<TXVOrder>());
    FItems.reset(New<TXVDataList>());
}

TClass TXVTabObject::GetFilerClass() const
{
    return TXVTabFiler::StaticClass();
}

String TXVTabObject::FolderCaption()
{
    return FCaption;
}

String TXVTabObject::GetFolderPath() const
{
    // Paths chain upward: "/root/" + "Default/" + "Events/".
    if (auto* Notebook = DynamicCast<TXVNotebookObject>(Parent()))
        return Notebook->GetFolderPath() + Folder();
    return Folder();
}

TXCustomVDataObject* TXVTabObject::AddItem()
{
    TXCustomVDataObject* Object = NewOfClass<TXCustomVDataObject>(GetItemClass());
    // The tab takes the object into its list before InitNew or Attach runs.
    FItems->Add(Object);
    return Object;
}

TXCustomVDataObject* TXVTabObject::NewObject()
{
    TXCustomVDataObject* Object = AddItem();
    // Passing this tab as parent lets GetTab find it, so the new file is named inside the tab's
    // folder.
    Object->InitNew(this);
    return Object;
}

TXCustomVDataObject* TXVTabObject::AttachObject(const String& AFileName)
{
    TXCustomVDataObject* Object = AddItem();
    Object->Attach(this, AFileName);
    return Object;
}

void TXVTabObject::ObjectRemoving(TXCustomVDataObject* Object)
{
    // A tab with no notebooks set removes its objects without telling anyone.
    if (Notebooks())
        Notebooks()->NotifyRemoving(Object);
}

void TXVTabObject::RemoveObject(TXCustomVDataObject* Object)
{
    // Watchers hear of the object while it is still in the list.
    ObjectRemoving(Object);
    FItems->Remove(Object);
}

bool TXVTabObject::DeleteObject(TXCustomVDataObject* Object)
{
    if (!Object || FItems->IndexOf(Object) < 0)
        return false;
    // The file goes first. If it cannot be deleted, the object stays listed and a write error is
    // set.
    if (!Object->FileName().empty() && !DeleteFileForced(Object->FileName())) {
        SetXError(xecWriteFailed, 0, Object->FileName(), false);
        return false;
    }
    RemoveObject(Object);
    return true;
}

void TXVTabObject::PurgeFlaggedObjects()
{
    // Iterates backwards, and checks the index again because a removal callback may shrink the
    // list.
    for (Integer I = FItems->Count() - 1; I >= 0; --I)
        if (I < FItems->Count() && FItems->Items(I)->HasState(vsfBlank))
            RemoveObject(FItems->Items(I));
}

String TXVQuickNoteTabObject::GetLocalizedCaption() const
{
    return Lg()->GetWord(2164311660u);
}

TXVQuickNoteObject* TXVQuickNoteTabObject::DefaultQuickNote()
{
    // The cached note is cleared in ObjectRemoving, so a removed note is looked up again.
    if (FDefaultQuickNote)
        return FDefaultQuickNote;
    const String Default = u"default.xqnote";
    // Only the file-name part is compared, case-insensitively.
    for (Integer I = 0; I < Items()->Count() && !FDefaultQuickNote; ++I)
        if (SameText(ExtractFileName(Items()->Items(I)->FileName()), Default))
            FDefaultQuickNote = DynamicCast<TXVQuickNoteObject>(Items()->Items(I));
    if (!FDefaultQuickNote)
        FDefaultQuickNote = DynamicCast<TXVQuickNoteObject>(AttachObject(GetFolderPath() + Default));
    return FDefaultQuickNote;
}

void TXVQuickNoteTabObject::ObjectRemoving(TXCustomVDataObject* Object)
{
    if (Object == FDefaultQuickNote)
        FDefaultQuickNote = nullptr;
    inherited::ObjectRemoving(Object);
}

String TXVJournalTabObject::GetLocalizedCaption() const
{
    return Lg()->GetWord(2164295240u);
}

TXVJournalObject* TXVJournalTabObject::NewJournal(TDateTime Date)
{
    auto* Journal = DynamicCast<TXVJournalObject>(NewObject());
    if (Journal)
        Journal->DTStart()->SetDDate(Date);
    return Journal;
}

TXVJournalObject* TXVJournalTabObject::JournalOfDate(TDateTime Date)
{
    const String Name = JournalFileName(GetFolderPath(), Date);
    // An invalid date gives no journal.
    if (Name.empty())
        return nullptr;
    if (const Integer I = Items()->IndexOfDate(Date); I >= 0) {
        auto* Journal = DynamicCast<TXVJournalObject>(Items()->Items(I));
        // A journal found by its day is read in full before it is returned.
        Journal->Load();
        return Journal;
    }
    // A day whose file did not load keeps its object: a new one of the same
    // name would overwrite that file.
    if (const Integer I = Items()->IndexOfFileName(Name); I >= 0)
        return DynamicCast<TXVJournalObject>(Items()->Items(I));
    // NewJournal gives a name built from the UID, and the date name then replaces it. The default
    // image is copied only when it holds a picture.
    TXVJournalObject* Journal = NewJournal(Date);
    if (!DefaultJournalImage()->IsEmpty())
        Journal->Image()->Assign(DefaultJournalImage());
    Journal->SetFileName(Name);
    return Journal;
}

TXVJournalObject* TXVJournalTabObject::JournalOfDateText(const String& Text)
{
    const TDateTime Date = ParseVDateTime(Text);
    // ParseVDateTime gives 0 for an empty or invalid text, and here that means no journal.
    return Date == 0 ? nullptr : JournalOfDate(Date);
}

String TXVEventTabObject::GetLocalizedCaption() const
{
    return Lg()->GetWord(2164301992u);
}

String TXVHolidayTabObject::GetLocalizedCaption() const
{
    return Lg()->GetWord(2164320680u);
}

void TXVNotebookObject::Init()
{
    inherited::Init();
    FTabs.reset(New<TXVTabList>());
}

TClass TXVNotebookObject::GetFilerClass() const
{
    return TXVNotebookFiler::StaticClass();
}

String TXVNotebookObject::FolderCaption()
{
    return FCaption;
}

String TXVNotebookObject::GetFolderPath() const
{
    if (auto* Volume = DynamicCast<TXVVolumeObject>(Parent()))
        return Volume->GetFolderPath() + Folder();
    return Folder();
}

void TXVNotebookObject::DeleteObjectEverywhere(TXCustomVDataObject* Object)
{
    // DeleteObject returns false on tabs that do not hold the object, so only the tab that holds
    // it deletes its file.
    for (Integer I = 0; I < FTabs->Count(); ++I)
        FTabs->Items(I)->DeleteObject(Object);
}

void TXVVolumeObject::Init()
{
    inherited::Init();
    FNotebookList.reset(New<TXVNotebookList>());
}

void TXVVolumeObject::InitNew(TXCustomVDataObject* AParent)
{
    // The volume skips the folder InitNew, so it makes no subfolder under a parent. It names its
    // own file in its folder and writes it at once.
    TXCustomVDataObject::InitNew(AParent);
    SetFileName(GetFolderPath() + FolderFileName + GetExtension());
    TouchAndSave();
}

TClass TXVVolumeObject::GetFilerClass() const
{
    return TXVVolumeFiler::StaticClass();
}
