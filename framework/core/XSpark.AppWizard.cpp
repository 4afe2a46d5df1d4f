/*
 * Runs the program's start: Start fires OnStartApp, then RunWizard chooses and checks the data
 * folder, loads the settings file and the remembered language, and delays OnLoadData until the
 * message loop. The data folder comes from one of three sources: a portable card beside the
 * program, the demo switch, or the folder stored under the registry key. That stored folder is
 * written relative to the XDG data folder or the home folder when it lies below one. Settings are
 * saved on every change notification, and the language id is mirrored to the registry outside
 * portable and demo mode. Language streams are collected into header lists and shown in menus and
 * combo boxes whose handlers load the chosen language.
 */
#include "framework/core/XSpark.AppWizard.h"
#include "framework/core/XClasses.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.Locale.h"
#include "framework/core/XIni.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.Filers.h"
#include "framework/core/XCore.ZLib.h"
#include "platform/rtl/SafeSave.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Units.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Registry.h"
#include "platform/win/SystemFolders.h"
#include <vector>

X_REGISTER_CLASS(TXAppWizard)

X_PUBLISHED(TXAppWizard)
{
    X_PROP(RegKey, RegKey, SetRegKey);
    X_PROP(DataExt, DataExt, SetDataExt);
    X_PROP(AllowReadOnly, AllowReadOnly, SetAllowReadOnly).Default(false);
    X_PROP(FolderDlg, FolderDlg, SetFolderDlg);
    X_EVENT(OnInitApp, OnInitApp);
    X_EVENT(OnStartApp, OnStartApp);
    X_EVENT(OnLoadIni, OnLoadIni);
    X_EVENT(OnSaveIni, OnSaveIni);
    X_EVENT(OnLoadData, OnLoadData);
    X_EVENT(OnSaveData, OnSaveData);
    X_EVENT(OnLanguageChanged, OnLanguageChanged);
}

// The root under which new data folders are made when none is stored. It must be absolute, or
// choosing the folder fails in demo mode and on the first run.
String AppDataRoot;

namespace {

// Set by Create and returned by AppWizard().
TXAppWizard* GWizard = nullptr;

void DoneAppWizard()
{
    AppDataRoot.clear();
}

const char16_t* const LgIDValue = u"LgID";
const char16_t* const DataFolderValue = u"DataFolder";

// For example "MyApp" becomes "\Software\MyApp" under the root the caller sets.
String SoftwareKey(const String& Key)
{
    return u"\\Software\\" + Key;
}

// A data folder is used only as an absolute path: a relative one would
// name a folder of wherever the program happens to run.
bool IsAbsoluteFolder(const String& Path)
{
    // Only a leading "/" counts as absolute.
    return !Path.empty() && Path.front() == u'/';
}

// "CardMode" of a "card.ini" in Folder above 0.
bool PortableCard(const String& Folder)
{
    // A missing card, a failing read, or a missing or non-numeric CardMode leaves the mode off:
    // "CardMode=1" is portable, while "CardMode=0" and "CardMode=x" are not.
    bool Portable = false;
    XGuarded(xecNone, false, [&] {
        const String Name = IncludePathDelimiter(Folder) + u"card.ini";
        if (!FileExistsCheck(Name))
            return;
        auto Lines = MakeOwned<TStringList>();
        Lines->LoadFromStream(OpenDataFile(Name, xzSettingsAllowance).get());
        Portable = StrToIntDef(Trim(Lines->Values(u"CardMode")), 0) > 0;
    });
    return Portable;
}

}

X_UNIT(XSpark_AppWizard, "XSpark.AppWizard", ({ "XSpark.App", "XSpark.Lg", "XClasses" }), nullptr, &DoneAppWizard)

// ---- registry functions ----

Cardinal ReadRegistryLgID(const String& Key)
{
    // An empty key reads nothing and answers 0, which LoadIni takes as no remembered language.
    if (Key.empty())
        return 0;
    Cardinal Id = 0;
    XGuarded(xecNone, false, [&] {
        auto Reg = MakeOwned<TRegistry>(KEY_READ);
        Reg->SetRootKey(HKEY_CURRENT_USER);
        // A missing value leaves 0 instead of raising an error from ReadInteger.
        if (Reg->OpenKeyReadOnly(SoftwareKey(Key)) && Reg->ValueExists(LgIDValue))
            Id = Cardinal(Reg->ReadInteger(LgIDValue));
    });
    return Id;
}

void WriteRegistryLgID(const String& Key, Cardinal Id)
{
    // An empty key writes nothing; the caller is told nothing either way.
    if (Key.empty())
        return;
    XGuarded(xecNone, false, [&] {
        auto Reg = MakeOwned<TRegistry>();
        Reg->SetRootKey(HKEY_CURRENT_USER);
        // OpenKey with True creates the key when it is missing.
        if (Reg->OpenKey(SoftwareKey(Key), true))
            Reg->WriteInteger(LgIDValue, Integer(Id));
    });
}

namespace {

// The bases a stored data folder may be relative to, deepest first: the
// user's XDG data folder, then the home folder.
std::vector<std::pair<String, String>> DataFolderBases()
{
    std::vector<std::pair<String, String>> Bases;
    for (auto [Macro, Folder] :
        { std::pair { u"<appdata>", GetAppDataDirectory() }, { u"<home>", GetHomeDirectory() } })
        if (IsAbsoluteFolder(Folder))
            Bases.emplace_back(Macro, IncludePathDelimiter(Folder));
    return Bases;
}

}

String StoredDataFolder(const String& Folder)
{
    // The first matching base wins, and the data folder comes before home. The folder must be
    // strictly longer than the base, so the base itself is stored as it is. With home "/home/u/",
    // "/home/u/Docs/X/" is stored as "<home>Docs/X/".
    for (const auto& [Macro, Base] : DataFolderBases())
        if (Folder.size() > Base.size() && Folder.compare(0, Base.size(), Base) == 0)
            return Macro + Folder.substr(Base.size());
    return Folder;
}

String ResolvedDataFolder(const String& Stored)
{
    // Only the two bases: a stored value never expands any other macro.
    for (const auto& [Macro, Base] : DataFolderBases())
        if (Stored.compare(0, Macro.size(), Macro) == 0)
            return Base + Stored.substr(Macro.size());
    return Stored;
}

String ReadRegistryDataFolder(const String& Key)
{
    if (Key.empty())
        return {};
    String Folder;
    XGuarded(xecNone, false, [&] {
        auto Reg = MakeOwned<TRegistry>(KEY_READ);
        Reg->SetRootKey(HKEY_CURRENT_USER);
        if (Reg->OpenKeyReadOnly(SoftwareKey(Key)))
            Folder = Reg->ReadString(DataFolderValue);
    });
    // A missing key or value gives an empty string, which ChooseDataFolder takes as "none stored".
    return ResolvedDataFolder(Folder);
}

void WriteRegistryDataFolder(const String& Key, const String& Folder)
{
    if (Key.empty())
        return;
    XGuarded(xecNone, false, [&] {
        auto Reg = MakeOwned<TRegistry>();
        Reg->SetRootKey(HKEY_CURRENT_USER);
        if (Reg->OpenKey(SoftwareKey(Key), true))
            Reg->WriteString(DataFolderValue, StoredDataFolder(Folder));
    });
}

// ---- TXAppWizard ----

// The click and change handler the wizard gives its language controls; it
// names the wizard, so the wizard finds its own handlers when it goes.
struct TXAppWizard::TLanguageClick {
    // The wizard pointer lets ReleaseLanguageControl tell this wizard's handlers apart from others
    // by their target.
    TXAppWizard* Wizard = nullptr;
    void operator()(TObject* Sender) const { Wizard->LanguageControlClick(Sender); }
};

TXAppWizard* AppWizard()
{
    return GWizard;
}

void TXAppWizard::Create(TComponent* AOwner)
{
    FLanguages.reset(New<TXLgHeaderList>());
    // The shown-languages and control lists do not own their items (false): shown entries point
    // into FLanguages, and the controls belong to their forms.
    FShownLanguages.reset(New<TXLgHeaderList>(false));
    FPreferredLanguages.reset(New<TXLocaleIDStringList>());
    FLanguageControls.reset(New<TXComponentList<TComponent>>(false));
    inherited::Create(AOwner);
    // Passed to SaveToFile by SaveIni.
    Compressed = true;
    RememberedLgID = DefaultLgID;
    // The wizard created last becomes the global.
    GWizard = this;
}

void TXAppWizard::BeforeDestruction()
{
    // The global is cleared only while it still names this wizard, so a wizard created later stays
    // reachable.
    if (GWizard == this)
        GWizard = nullptr;
    // Releasing the settings ends their subscription; releasing the dialog removes its free
    // notification.
    SetIni(nullptr);
    SetFolderDlg(nullptr);
    // Each control that outlives the wizard loses the handlers that would call back into it.
    for (Integer I = 0; I < FLanguageControls->Count(); ++I)
        ReleaseLanguageControl(FLanguageControls->Items(I));
    FLanguageControls->Clear();
    inherited::BeforeDestruction();
}

TXAppWizard::~TXAppWizard() = default;

void TXAppWizard::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // When the folder dialog is freed elsewhere, the pointer is dropped, so it is neither used nor
    // unsubscribed later.
    if (Operation == opRemove && AComponent && AComponent == FFolderDlg)
        FFolderDlg = nullptr;
}

void TXAppWizard::SetFolderDlg(TComponent* Value)
{
    if (FFolderDlg == Value)
        return;
    // The old dialog is unsubscribed before the new one is watched, so only the current one can
    // clear FFolderDlg.
    if (FFolderDlg)
        FFolderDlg->RemoveFreeNotification(this);
    FFolderDlg = Value;
    if (FFolderDlg)
        FFolderDlg->FreeNotification(this);
}

// ---- start ----

bool TXAppWizard::Start()
{
    TLifeWatch Watch(FLife);
    // The handler is copied first, so it stays alive even if it reassigns OnStartApp. The watch
    // tells whether the handler freed the wizard, in which case nothing more runs.
    if (const TXNotifyEvent Handler = OnStartApp)
        Handler(this);
    return !Watch.Freed() && RunWizard();
}

bool TXAppWizard::InitApp()
{
    if (const TXNotifyEvent Handler = OnInitApp)
        Handler(this);
    return true;
}

bool TXAppWizard::RunWizard()
{
    TLifeWatch Watch(FLife);
    // Any failing step, or a handler that frees the wizard, stops the start with False. InitApp as
    // shown always answers True.
    if (!InitApp() || Watch.Freed() || !SetupDataFolder())
        return false;
    LoadIni();
    if (Watch.Freed())
        return false;
    LoadSavedLanguage();
    if (Watch.Freed())
        return false;
    // From the message loop, once the program has entered it; cancelled
    // when the wizard goes first.
    DelayCall(
        100, [this](TObject*) { LoadData(); }, this);
    return true;
}

void TXAppWizard::LoadData()
{
    if (const TXNotifyEvent Handler = OnLoadData)
        Handler(this);
}

bool TXAppWizard::SetupDataFolder()
{
    TXQVApp* App = QVApp();
    // The old data folder is cleared while choosing; when choosing fails, the data folder stays
    // empty.
    if (App)
        App->SetDataFolder(String());
    String Folder;
    bool Ok = false;
    XGuarded(xecNone, false, [&] { Ok = ChooseDataFolder(Folder); });
    if (App)
        App->SetDataFolder(Ok ? Folder : String());
    return Ok;
}

bool TXAppWizard::ChooseDataFolder(String& Folder)
{
    const String ProgramFolder = QVApp() ? QVApp()->ProgramFolder() : String();
    // A card beside the program takes precedence over the demo switch. Data then lives beside the
    // program: folder "/opt/app/" with DataExt "Data" gives "/opt/app/Data/".
    PortableMode = !ProgramFolder.empty() && PortableCard(ProgramFolder);
    DemoMode = false;
    if (PortableMode) {
        Folder = IncludePathDelimiter(IncludePathDelimiter(ProgramFolder) + FDataExt);
    } else {
        // The demo switch is matched exactly and without regard to case.
        DemoMode = QVParams() && QVParams()->HasSwitch(u"/demo");
        if (DemoMode) {
            if (!IsAbsoluteFolder(AppDataRoot))
                return false;
            // Appended as it is: a root ".../Desktop" gives ".../Desktopdemo/".
            Folder = IncludePathDelimiter(IncludePathDelimiter(AppDataRoot + u"demo") + FDataExt);
        } else {
            // Otherwise the stored folder is used. When none is stored, a folder under AppDataRoot
            // is made and stored at once.
            Folder = ReadRegistryDataFolder(FRegKey);
            if (Folder.empty()) {
                if (!IsAbsoluteFolder(AppDataRoot))
                    return false;
                Folder = IncludePathDelimiter(IncludePathDelimiter(AppDataRoot) + FDataExt);
                WriteRegistryDataFolder(FRegKey, Folder);
            }
        }
    }
    // Every branch arrives here, and a stored relative path fails.
    if (!IsAbsoluteFolder(Folder))
        return false;
    // Missing folders are created first, so writability is tested on the real folder.
    SafeForceDirectories(Folder);
    if (IsFolderWritable(Folder)) {
        FReadOnlyData = false;
        return true;
    }
    // Read-only use needs AllowReadOnly and an existing folder; FReadOnlyData records it.
    if (FAllowReadOnly && FolderExists(Folder)) {
        FReadOnlyData = true;
        return true;
    }
    // Kept for the program to tell the user which folder and why.
    FDataFolderTried = Folder;
    FDataFolderFailure = FolderWriteFailure(Folder);
    return false;
}

// ---- settings ----

void TXAppWizard::SetIni(TXIni* Settings)
{
    // Releasing the keeper ends the subscription to the settings before.
    FSettingsKeeper = nullptr;
    FSettings = Settings;
    if (!Settings)
        return;
    // The keeper holds the subscription. When the settings object goes, the first callback clears
    // FSettings; each changed aspect runs SettingsChanged.
    Settings->SubscribeKeeper(
        TXChangedAspect::StaticClass(), FSettingsKeeper, [this](TObject*) { FSettings = nullptr; },
        TXNotificationHandler::Of<&TXAppWizard::SettingsChanged>(this));
}

void TXAppWizard::SettingsChanged(IXNotification* Notification)
{
    // Every change is saved at once, which also writes the language id to the registry.
    SaveIni();
}

void TXAppWizard::LoadIni()
{
    if (FSettings && !FSettings->FileName.empty()) {
        // Defaults come first, so a file missing some values leaves those values at their
        // defaults. A nonzero registry language id is applied before the file is read.
        FSettings->SetDefaults();
        if (const Cardinal Id = ReadRegistryLgID(FRegKey))
            FSettings->SetlgID(Id);
        const String Name = ExpandPathMacros(FSettings->FileName);
        FDamagedSettingsCopy.clear();
        // The absence of a file marks the first run.
        if (!FileExistsCheck(Name))
            FFirstRun = true;
        else if (!FSettings->LoadFromFile(Name)) {
            // A file that cannot be read is kept before the defaults ever
            // take its place.
            KeepDamagedSettings(Name);
            // The defaults and the registry id are applied again, replacing whatever values the
            // failed load left behind.
            FSettings->SetDefaults();
            if (const Cardinal Id = ReadRegistryLgID(FRegKey))
                FSettings->SetlgID(Id);
        }
        // A zero id leaves RememberedLgID at DefaultLgID or its earlier value.
        if (FSettings && FSettings->lgID() != 0)
            RememberedLgID = FSettings->lgID();
    } else if (DemoMode) {
        // Demo mode without a settings file still counts as a first run.
        FFirstRun = true;
    }
    // OnLoadIni fires in every case, even without settings.
    if (const TXNotifyEvent Handler = OnLoadIni)
        Handler(this);
}

void TXAppWizard::SaveIni()
{
    TLifeWatch Watch(FLife);
    // Neither mode leaves anything in the registry.
    if (!DemoMode && !PortableMode)
        WriteRegistryLgID(FRegKey, GetCurrentLgID());
    if (const TXNotifyEvent Handler = OnSaveIni)
        Handler(this);
    // OnSaveIni may free the wizard or clear the settings; in either case nothing is written.
    if (Watch.Freed() || !FSettings || FSettings->FileName.empty())
        return;
    FSettings->SetlgID(GetCurrentLgID());
    // Cleared so that the text given to DataSaveFailed comes from this save only.
    ClearXError();
    if (FSettings->SaveToFile(ExpandPathMacros(FSettings->FileName), Compressed))
        DataSaved();
    else
        DataSaveFailed(GetXErrorText());
}

void TXAppWizard::DataSaveFailed(const String& Text)
{
    const String Folder = QVApp() ? QVApp()->DataFolder() : String();
    // The data folder's own write failure, when it has one, is reported in place of the save's
    // error text.
    String Cause = Folder.empty() ? String() : FolderWriteFailure(Folder);
    if (Cause.empty())
        Cause = Text;
    // A cause equal to the one last reported fires OnSaveFailed only once.
    if (Cause == FSaveFailure)
        return;
    FSaveFailure = Cause;
    if (const TXNotifyEvent Handler = OnSaveFailed)
        Handler(this);
}

void TXAppWizard::KeepDamagedSettings(const String& Name)
{
    // The copy goes to "<name>.bad". FDamagedSettingsCopy is set only after SaveBytesToFileSafely
    // returns, and LoadIni cleared it beforehand.
    XGuarded(xecWriteFailed, false, [&] {
        // Read whole, bounded as a settings file's read is.
        const TOwnedPtr<TFileStream> File = OpenDataFile(Name, xzSettingsAllowance);
        std::string Bytes(size_t(File->Size()), '\0');
        File->ReadBuffer(Bytes.data(), Int64(Bytes.size()));
        SaveBytesToFileSafely(Name + u".bad", Bytes);
        FDamagedSettingsCopy = Name + u".bad";
        return true;
    });
}

void TXAppWizard::SaveData()
{
    if (const TXNotifyEvent Handler = OnSaveData)
        Handler(this);
}

void TXAppWizard::SaveAll()
{
    // Data is saved first, then settings, then the data folder's registry entry; each step stops
    // when a handler freed the wizard.
    TLifeWatch Watch(FLife);
    SaveData();
    if (Watch.Freed())
        return;
    SaveIni();
    if (Watch.Freed())
        return;
    // As in SaveIni, portable and demo modes leave the registry alone.
    if (!PortableMode && !DemoMode && QVApp())
        WriteRegistryDataFolder(FRegKey, QVApp()->DataFolder());
}

// ---- languages ----

void TXAppWizard::AddLanguageStream(TStream* Stream)
{
    // A null or empty stream is ignored without setting an error.
    if (!Stream || Stream->Size() == 0)
        return;
    TOwnedPtr<TXLgHeader> Header(New<TXLgHeader>());
    Header->SetAppID(LanguageAppID);
    Header->SetAppVer(LanguageAppVer);
    Stream->SetPosition(0);
    ClearXError();
    const bool Loaded =
        FilerLoadFromStream(Stream, TXLgFiler::StaticClass(), Header.get(), false, nullptr) && GetXErrorCode() == 0;
    if (!Loaded) {
        SetXError(xecReadFailed, 0, {}, false);
        return;
    }
    // A duplicate id is dropped, and the owned pointer frees its header, so the first stream added
    // for an id wins.
    if (FLanguages->IndexOfLgID(Header->LgID()) >= 0)
        return;
    // The header keeps the stream pointer, and ReadLanguage reads it again from the start each
    // time the language is chosen, so the stream must stay valid.
    Header->Stream = Stream;
    FShownLanguages->Add(Header.get());
    // Both lists hold the header, but only FLanguages owns it; ownership is released from the
    // pointer last.
    FLanguages->Add(Header.release());
    RefreshLanguageList();
}

void TXAppWizard::AddLanguageControl(TComponent* Control)
{
    if (!Control)
        return;
    FLanguageControls->AddUnique(Control);
    FillLanguageControl(Control);
}

void TXAppWizard::RefreshLanguageList()
{
    // Skipped while LoadLanguage has suspended the listeners.
    if (LanguageListenersSuspended())
        return;
    FShownLanguages->Clear();
    // Known languages among the preferred ones are shown, each once. When none of them matches,
    // every known language is shown.
    for (Integer I = 0; I < FPreferredLanguages->Count(); ++I) {
        const Integer Known = FLanguages->IndexOfLgID(FPreferredLanguages->LgIDAt(I));
        if (Known >= 0)
            FShownLanguages->AddUnique(FLanguages->Items(Known));
    }
    if (FShownLanguages->Count() == 0)
        for (Integer I = 0; I < FLanguages->Count(); ++I)
            FShownLanguages->Add(FLanguages->Items(I));
    FShownLanguages->SortLanguages();
    // The controls are copied first and each one is checked before it is filled, so a control
    // removed while another is filled is skipped.
    std::vector<TComponent*> Controls;
    for (Integer I = 0; I < FLanguageControls->Count(); ++I)
        Controls.push_back(FLanguageControls->Items(I));
    for (TComponent* Control : Controls)
        if (FLanguageControls->IndexOf(Control) >= 0)
            FillLanguageControl(Control);
}

void TXAppWizard::FillLanguageControl(TComponent* Control)
{
    FillLanguages(Control, true);
}

void TXAppWizard::FillLanguageList(TComponent* Control)
{
    FillLanguages(Control, false);
}

void TXAppWizard::FillLanguages(TComponent* Control, bool ByLanguageID)
{
    if (LanguageListenersSuspended())
        return;
    const Cardinal Current = GetCurrentLgID();
    if (auto* Menu = DynamicCast<TMenuItem>(Control)) {
        Menu->Clear();
        for (Integer I = 0; I < FShownLanguages->Count(); ++I) {
            TXLgHeader* Language = FShownLanguages->Items(I);
            auto* Item = New<TMenuItem>(Menu);
            Item->SetCaption(Language->Name());
            Item->SetRadioItem(true);
            // Every item gets this wizard's handler, which ReleaseLanguageControl later
            // recognises.
            Item->OnClick = TLanguageClick { this };
            Menu->Add(Item);
            if (Language->LgID() == Current)
                Item->SetChecked(true);
        }
    } else if (auto* Combo = DynamicCast<TCustomComboBox>(Control)) {
        // OnChange is detached while the items and index change, so refilling is not taken as a
        // user's choice.
        Combo->OnChange = nullptr;
        Combo->Items()->Clear();
        // Only FillLanguageControl adds by id through IXLanguageList; FillLanguageList always adds
        // names.
        const IPtr<IXLanguageList> ById = ByLanguageID ? Supports<IXLanguageList>(Combo) : IPtr<IXLanguageList>();
        Integer Selected = -1;
        for (Integer I = 0; I < FShownLanguages->Count(); ++I) {
            TXLgHeader* Language = FShownLanguages->Items(I);
            if (ById)
                ById->AddLanguage(Language->LgID());
            else
                Combo->Items()->Add(Language->Name());
            if (Selected < 0 && Language->LgID() == Current)
                Selected = I;
        }
        // When the current language is not shown, the first entry is selected without loading it.
        if (Selected < 0 && Combo->Items()->Count() > 0)
            Selected = 0;
        Combo->SetItemIndex(Selected);
        Combo->OnChange = TLanguageClick { this };
    }
}

void TXAppWizard::ReleaseLanguageControl(TComponent* Control)
{
    const auto Release = [this](TNotifyEvent& Event) {
        // Only handlers whose target is a TLanguageClick naming this wizard are cleared.
        if (const auto* Click = Event.target<TLanguageClick>(); Click && Click->Wizard == this)
            Event = nullptr;
    };
    if (auto* Menu = DynamicCast<TMenuItem>(Control)) {
        for (Integer I = 0; I < Menu->Count(); ++I)
            Release(Menu->Items(I)->OnClick);
    } else if (auto* Combo = DynamicCast<TCustomComboBox>(Control)) {
        Release(Combo->OnChange);
    }
}

void TXAppWizard::LanguageControlClick(TObject* Sender)
{
    if (LanguageListenersSuspended())
        return;
    Integer Index = -1;
    // The position in the menu or combo equals the index in FShownLanguages, because both were
    // filled in that order.
    if (auto* Item = DynamicCast<TMenuItem>(Sender))
        Index = Item->MenuIndex();
    else if (auto* Combo = DynamicCast<TCustomComboBox>(Sender))
        Index = Combo->ItemIndex();
    if (Index >= 0)
        LoadLanguage(Index);
}

bool TXAppWizard::ReadLanguage(TXLgHeader* Header, TXLgProject* Project)
{
    ClearXError();
    bool Read = false;
    // A stream is read before a file name is tried; with neither, the answer is False.
    if (Header->Stream) {
        Header->Stream->SetPosition(0);
        Read = FilerLoadFromStream(Header->Stream, TXLgFiler::StaticClass(), Project, false, nullptr);
    } else if (!Header->FileName.empty()) {
        Read = FilerLoadFromFile(Header->FileName, TXLgFiler::StaticClass(), Project, false, nullptr);
    }
    // A group that failed leaves its code while the load answers True.
    return Read && GetXErrorCode() == 0;
}

void TXAppWizard::UseLanguage(TXLgProject* Project)
{
    TXLg* Language = Lg();
    Language->Clear();
    for (Integer I = 0; I < Project->Streams()->Count(); ++I) {
        TXBI* Item = Project->Streams()->Items(I);
        Language->AddStream(Item->Data()->DataClass(), Item->Data()->DataStream(), Item->DisplayName());
        // The project's copy of the stream data is cleared once it is handed over; the project is
        // freed soon after.
        Item->Data()->DataStream()->Clear();
    }
    Language->LoadWordsFromStream(Project->Words(), true);
    if (const TXNotifyEvent Handler = OnLanguageChanged)
        Handler(this);
}

void TXAppWizard::MarkLanguage(Integer Index)
{
    if (Index < 0)
        return;
    XGuarded(xecNone, false, [&] {
        for (Integer I = 0; I < FLanguageControls->Count(); ++I) {
            TComponent* Control = FLanguageControls->Items(I);
            if (auto* Menu = DynamicCast<TMenuItem>(Control)) {
                // An index past a menu's count is skipped; combos take it as it is.
                if (Index < Menu->Count())
                    Menu->Items(Index)->SetChecked(true);
            } else if (auto* Combo = DynamicCast<TCustomComboBox>(Control)) {
                Combo->SetItemIndex(Index);
            }
        }
    });
}

bool TXAppWizard::LoadLanguage(Integer Index)
{
    // An out-of-range index answers False and leaves the current language as it was.
    if (Index < 0 || Index >= FShownLanguages->Count())
        return false;
    // Every registered window re-captions once, at the end.
    SuspendLanguageListeners();
    // The destructor resumes the listeners on every exit from here on, exceptions included.
    struct TResume {
        ~TResume() { ResumeLanguageListeners(true); }
    } Resume;
    TLifeWatch Watch(FLife);
    TOwnedPtr<TXLgProject> Project(New<TXLgProject>());
    Project->SetAppID(LanguageAppID);
    Project->SetAppVer(LanguageAppVer);
    bool Read = false;
    XGuarded(xecNone, false, [&] {
        Read = ReadLanguage(FShownLanguages->Items(Index), Project.get());
        if (!Read) {
            // The failed read's partial content is cleared before the fallback is read.
            Project->Words()->Clear();
            Project->Streams()->Clear();
            // The first built-in language; with none the language stays
            // empty and no entry is marked.
            Index = FShownLanguages->IndexOfBuiltIn();
            if (Index >= 0)
                Read = ReadLanguage(FShownLanguages->Items(Index), Project.get());
        }
        // Runs even when both reads failed, replacing the language with whatever the project
        // holds.
        UseLanguage(Project.get());
    });
    Project.reset();
    // The fallback's index is marked when one was used; nothing is marked when the wizard was
    // freed.
    if (!Watch.Freed())
        MarkLanguage(Index);
    return Read;
}

bool TXAppWizard::LoadSavedLanguage()
{
    // A remembered id that is not shown falls back to the first shown language. With none shown,
    // LoadLanguage answers False.
    Integer Index = FShownLanguages->IndexOfLgID(RememberedLgID);
    if (Index < 0)
        Index = 0;
    return LoadLanguage(Index);
}
