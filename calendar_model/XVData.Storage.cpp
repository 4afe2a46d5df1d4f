// The storage components of the unit XVData: opening a calendar tree,
// discovering its tabs and loading their objects.
#include "calendar_model/XVData.h"
#include "platform/rtl/StrUtils.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XSpark.Lg.h"
#include "calendar_model/XVData.Filers.h"
#include <algorithm>
#include <filesystem>
#include <unordered_set>

X_REGISTER_CLASS(TXVTabClassItem)
X_REGISTER_CLASS(TXVTabClassCollection)
X_REGISTER_CLASS(TXVNotebooks)
X_REGISTER_CLASS(TXVCalendars)

namespace {

// The error_code overload makes a missing or unreadable path give false instead of throwing.
bool IsRegularTabFile(const String& FileName)
{
    std::error_code Error;
    return std::filesystem::is_regular_file(StringToUTF8(FileName), Error);
}

// The class a tab folder's own file names; empty when it has none or it
// cannot be read.
String StoredTabClass(const String& TabFile)
{
    // Checked before opening so the filer reads only a regular file.
    if (!IsRegularTabFile(TabFile))
        return {};
    TOwnedPtr<TXL> L(New<TXL>());
    // The generic TXRLStreamFiler is used because only the header's Class value is wanted. A load
    // that reports success but leaves an error code is still treated as unreadable.
    if (!FilerLoadFromFile(TabFile, TXRLStreamFiler::StaticClass(), L.get(), false, nullptr) || GetXErrorCode() != 0)
        return {};
    return L->Info()->GetValue(u"Class");
}

bool HoldsFileWithExtension(const String& Folder, const String& Extension)
{
    TOwnedPtr<TStringList> Files(New<TStringList>());
    // For the extension ".xjournal" the pattern is "*.xjournal". One match is enough to return
    // true.
    ListFiles(Folder, u"*" + Extension, Files.get(), true);
    return Files->Count() > 0;
}

} // namespace

TClass TXVTabClassCollection::FindTabClass(const String& Name)
{
    for (Integer I = 0; I < Count(); ++I) {
        // Entries without a class are skipped. Names are compared case-insensitively, and the
        // first registered match wins.
        TClass Class = static_cast<TXClassItem*>(Items(I))->ItemClass;
        if (Class && SameText(Class->ClassName(), Name))
            return Class;
    }
    return nullptr;
}

void TXVNotebooks::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Each tab-class entry is created as a TXVTabClassItem.
    FVolumes.reset(New<TXVVolumeList>());
    FTabClasses.reset(New<TXVTabClassCollection>(static_cast<TPersistent*>(nullptr), TXVTabClassItem::StaticClass()));
}

void TXVNotebooks::BeforeDestruction()
{
    inherited::BeforeDestruction();
    // The watchers hear of the free through the component's notification.
    FWatchers.clear();
    // Watchers are dropped before the volumes are freed, so no watcher is called while the tree
    // goes away.
    FVolumes.reset();
}

void TXVNotebooks::RegisterTabClass(TClass TabClass)
{
    // Only classes derived from TXVTabObject are accepted. FindOrAdd adds no second entry for a
    // class that is already registered.
    if (!TabClass || !TabClass->InheritsFrom(TXVTabObject::StaticClass()))
        return;
    FTabClasses->FindOrAdd(TabClass);
}

void TXVNotebooks::AddWatcher(IXVDataObjectWatcher* Watcher)
{
    // Null and already registered watchers are ignored, so each watcher is called at most once per
    // notification.
    if (Watcher && std::find(FWatchers.begin(), FWatchers.end(), Watcher) == FWatchers.end())
        FWatchers.push_back(Watcher);
}

void TXVNotebooks::RemoveWatcher(IXVDataObjectWatcher* Watcher)
{
    // Removing a watcher that was never added does nothing.
    std::erase(FWatchers, Watcher);
}

void TXVNotebooks::NotifyRemoving(TXCustomVDataObject* Object)
{
    // A watcher may leave during the round.
    const std::vector<IXVDataObjectWatcher*> Round = FWatchers;
    // The copy is iterated, and each watcher is checked again against the live list. A watcher
    // removed by an earlier callback is skipped, and one added during the round is first called in
    // the next round.
    for (IXVDataObjectWatcher* W : Round)
        if (std::find(FWatchers.begin(), FWatchers.end(), W) != FWatchers.end())
            W->DataObjectRemoving(Object);
}

TXVVolumeObject* TXVNotebooks::AddVolume(const String& RootFolder)
{
    auto* Volume = New<TXVVolumeObject>();
    Volume->SetNotebooks(this);
    // The trailing delimiter lets child folder names be appended directly, for example "/root/" +
    // "Default/".
    Volume->SetFolder(IncludePathDelimiter(RootFolder));
    FVolumes->Add(Volume);
    // The volume is listed before Attach. As a folder object, Attach then creates the folder and
    // names its own file inside it.
    Volume->Attach(nullptr, {});
    return Volume;
}

TXVNotebookObject* TXVNotebooks::AddNotebook(const String& FolderName, TXVVolumeObject* Volume)
{
    auto* Notebook = New<TXVNotebookObject>();
    Notebook->SetNotebooks(this);
    Notebook->SetFolder(IncludePathDelimiter(FolderName));
    // The notebook joins the volume's list and gets the volume as parent before Attach. Attach
    // needs that parent, because the notebook's folder path is built from the volume's path.
    Volume->NotebookList()->Add(Notebook);
    Notebook->Attach(Volume, {});
    return Notebook;
}

TXVTabObject* TXVNotebooks::CreateTab(const String& FolderName, const String& TabClassName, TXVNotebookObject* Notebook)
{
    TClass Class = FTabClasses->FindTabClass(TabClassName);
    // An unregistered name gives nullptr and leaves the notebook unchanged.
    if (!Class)
        return nullptr;
    auto* Tab = Construct(static_cast<TXVTabObject*>(Class->NewInstance()));
    Tab->SetNotebooks(this);
    Tab->SetFolder(IncludePathDelimiter(FolderName));
    Notebook->Tabs()->Add(Tab);
    Tab->Attach(Notebook, {});
    // Load comes after Attach because Attach sets the file name inside the tab's folder.
    Tab->Load();
    return Tab;
}

bool TXVNotebooks::OpenFolderObject(TXCustomVFolderObject* Object)
{
    // Load runs only when the folder exists or could be made. The result is the loaded flag, so an
    // object loaded earlier still counts as loaded even if the folder cannot be opened now.
    if (Object->OpenFolder())
        Object->Load();
    return Object->HasState(vsfLoaded);
}

bool TXVNotebooks::LoadVolume(TXVVolumeObject* Volume)
{
    if (!OpenFolderObject(Volume))
        return false;
    TOwnedPtr<TStringList> Folders(New<TStringList>());
    ListSubFolders(Volume->GetFolderPath(), Folders.get());
    // Each subfolder not yet claimed by a notebook becomes one. FindNotebook adds the trailing
    // delimiter, so "Default" matches the existing "Default/". Then every notebook, old or new, is
    // opened and loaded.
    for (Integer I = 0; I < Folders->Count(); ++I)
        if (!FindNotebook(Folders->Strings(I), Volume))
            AddNotebook(Folders->Strings(I), Volume);
    for (Integer I = 0; I < Volume->NotebookList()->Count(); ++I)
        OpenFolderObject(Volume->NotebookList()->Items(I));
    return true;
}

bool TXVNotebooks::LoadNotebook(TXVNotebookObject* Notebook)
{
    if (!OpenFolderObject(Notebook))
        return false;
    TOwnedPtr<TStringList> Folders(New<TStringList>());
    ListSubFolders(Notebook->GetFolderPath(), Folders.get());
    // Unknown subfolders go to DiscoverTab. A folder whose tab class cannot be found gets no tab.
    for (Integer I = 0; I < Folders->Count(); ++I)
        if (!FindTab(Folders->Strings(I), Notebook))
            DiscoverTab(Folders->Strings(I), Notebook);
    return true;
}

TXVTabObject* TXVNotebooks::DiscoverTab(const String& FolderName, TXVNotebookObject* Notebook)
{
    // For the notebook path "/root/Default/" and the folder "Events", this gives
    // "/root/Default/Events/Folder.xtab".
    const String Folder = Notebook->GetFolderPath() + IncludePathDelimiter(FolderName);
    const String TabFile = Folder + u"Folder.xtab";
    String ClassName;
    // An existing tab file decides the class on its own. If that file cannot be read, the name
    // stays empty, no tab is made and no class is probed.
    if (FileOrFolderExists(TabFile)) {
        ClassName = StoredTabClass(TabFile);
    } else {
        // Without a tab file, each registered class is tried in order. A temporary tab gives its
        // item class and a temporary item gives the extension. The first class with a matching
        // file in the folder wins, and TOwnedPtr frees both probes.
        for (Integer I = 0; I < FTabClasses->Count() && ClassName.empty(); ++I) {
            TClass Class = static_cast<TXClassItem*>(FTabClasses->Items(I))->ItemClass;
            TOwnedPtr<TXVTabObject> Probe(Construct(static_cast<TXVTabObject*>(Class->NewInstance())));
            TClass ItemClass = Probe->GetItemClass();
            TOwnedPtr<TXCustomVDataObject> Item(Construct(static_cast<TXCustomVDataObject*>(ItemClass->NewInstance())));
            if (HoldsFileWithExtension(Folder, Item->GetExtension()))
                ClassName = Class->ClassName();
        }
    }
    return ClassName.empty() ? nullptr : CreateTab(FolderName, ClassName, Notebook);
}

void TXVNotebooks::LoadTabObjects(TXVTabObject* Tab)
{
    Tab->Load();
    // The sample object is made only to learn the file extension and is freed on return.
    TOwnedPtr<TXCustomVDataObject> Sample(
        Construct(static_cast<TXCustomVDataObject*>(Tab->GetItemClass()->NewInstance())));
    TOwnedPtr<TStringList> Files(New<TStringList>());
    ListFiles(Tab->GetFolderPath(), u"*" + Sample->GetExtension(), Files.get(), true);
    // Objects the tab holds already keep their place; a set keeps a large
    // folder's scan linear.
    std::unordered_set<String> Known;
    for (Integer I = 0; I < Tab->Items()->Count(); ++I)
        Known.insert(Tab->Items()->Items(I)->FileName());
    for (Integer I = 0; I < Files->Count(); ++I) {
        // insert also fails for a name listed twice, so no file gets two objects.
        if (!Known.insert(Files->Strings(I)).second)
            continue;
        TXCustomVDataObject* Object = Construct(static_cast<TXCustomVDataObject*>(Tab->GetItemClass()->NewInstance()));
        // The object is listed before it is named and partly loaded. A read that fails leaves it
        // in the list, flagged as failed to load.
        Tab->Items()->Add(Object);
        Object->SetFileName(Files->Strings(I));
        Object->LoadPartial();
    }
}

TXVNotebookObject* TXVNotebooks::FindNotebook(const String& FolderName, TXVVolumeObject* Volume)
{
    const String Name = IncludePathDelimiter(FolderName);
    for (Integer I = 0; I < Volume->NotebookList()->Count(); ++I)
        if (IsSameFileName(Volume->NotebookList()->Items(I)->Folder(), Name))
            return Volume->NotebookList()->Items(I);
    return nullptr;
}

TXVTabObject* TXVNotebooks::FindTab(const String& FolderName, TXVNotebookObject* Notebook)
{
    const String Name = IncludePathDelimiter(FolderName);
    for (Integer I = 0; I < Notebook->Tabs()->Count(); ++I)
        if (IsSameFileName(Notebook->Tabs()->Items(I)->Folder(), Name))
            return Notebook->Tabs()->Items(I);
    return nullptr;
}

// ---- the program's calendars ----

void TXVCalendars::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FEventCategories.reset(New<TStringList>());
    FHolidayCategories.reset(New<TStringList>());
    for (TStringList* L : { FEventCategories.get(), FHolidayCategories.get() }) {
        // Both lists are sorted and ignore duplicates, so adding a word that is already present
        // adds nothing.
        L->SetSorted(true);
        L->SetDuplicates(dupIgnore);
    }
    // These registrations let CreateTab find the four tabs that OpenStorage names.
    for (TClass Class : { TXVQuickNoteTabObject::StaticClass(), TXVJournalTabObject::StaticClass(),
             TXVHolidayTabObject::StaticClass(), TXVEventTabObject::StaticClass() })
        RegisterTabClass(Class);
}

void TXVCalendars::BeforeDestruction()
{
    // The flag makes unregistration mirror the registration made in OpenStorage. The cached tab
    // pointers are cleared before the inherited teardown.
    if (FListening)
        UnregisterLanguageListener(TXAnyProcedure::Method<&TXVCalendars::UpdateCategories>(this));
    FListening = false;
    FDefaultNotebook = nullptr;
    FQNotesTab = nullptr;
    FJournalsTab = nullptr;
    FHolidaysTab = nullptr;
    FEventsTab = nullptr;
    inherited::BeforeDestruction();
}

void TXVCalendars::OpenStorage(const String& RootFolder)
{
    // The default notebook and the four tabs are created before the scans. LoadVolume and
    // LoadNotebook then find them through FindNotebook and FindTab instead of making them a second
    // time.
    TXVVolumeObject* Volume = AddVolume(RootFolder);
    FDefaultNotebook = AddNotebook(u"Default/", Volume);
    FQNotesTab = static_cast<TXVQuickNoteTabObject*>(CreateTab(u"QNotes/", u"TXVQuickNoteTabObject", FDefaultNotebook));
    FJournalsTab = static_cast<TXVJournalTabObject*>(CreateTab(u"Journals/", u"TXVJournalTabObject", FDefaultNotebook));
    FHolidaysTab = static_cast<TXVHolidayTabObject*>(CreateTab(u"Holidays/", u"TXVHolidayTabObject", FDefaultNotebook));
    FEventsTab = static_cast<TXVEventTabObject*>(CreateTab(u"Events/", u"TXVEventTabObject", FDefaultNotebook));
    LoadVolume(Volume);
    LoadNotebook(FDefaultNotebook);
    // Only quick notes, journals and holidays have their objects listed here; the events tab is
    // loaded by CreateTab but its objects are not scanned.
    for (TXVTabObject* Tab : std::initializer_list<TXVTabObject*> { FQNotesTab, FJournalsTab, FHolidaysTab })
        LoadTabObjects(Tab);
    // DefaultQuickNote looks among the scanned quick notes for default.xqnote, or attaches a new
    // object under that name; Load then reads it in full.
    FQNotesTab->DefaultQuickNote()->Load();
    // Repeated calls to OpenStorage register the listener only once.
    if (!FListening) {
        FListening = true;
        RegisterLanguageListener(TXAnyProcedure::Method<&TXVCalendars::UpdateCategories>(this));
    }
}

void TXVCalendars::UpdateCategories()
{
    // A language without these texts adds no empty category.
    auto AddWord = [](TStringList* List, Cardinal Id) {
        if (const String Word = Lg()->GetWord(Id); !Word.empty())
            List->Add(Word);
    };
    // Both lists are rebuilt from the current language on every call. The holiday list also gets
    // each holiday's own category, and sorting with dupIgnore merges repeats.
    FEventCategories->Clear();
    for (Cardinal Id : { 2181089780u, 2181082421u, 2181068503u, 2181083222u, 2181050720u, 2181100530u })
        AddWord(FEventCategories.get(), Id);
    FHolidayCategories->Clear();
    for (Cardinal Id : { 2181089780u, 2181068503u, 2181083222u, 2181050720u, 2181100530u })
        AddWord(FHolidayCategories.get(), Id);
    // Before OpenStorage there is no holidays tab, so only the word lists are rebuilt.
    if (!FHolidaysTab)
        return;
    for (Integer I = 0; I < FHolidaysTab->Items()->Count(); ++I)
        if (auto* E = DynamicCast<TXCustomVEventObject>(FHolidaysTab->Items()->Items(I)); E && !E->Category().empty())
            FHolidayCategories->Add(E->Category());
}
