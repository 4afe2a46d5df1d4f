/*
 * Runs the program. RunLumeno needs an X display, then sets up units, session-end handling,
 * version, DPI and title, and only a first instance goes on. PrepareLumeno makes the modules
 * through TLumenoModules, gives the wizard the built-in English stream and the language menu, and
 * sets the data root. The wizard's Start then leads either to the message loop or to a data-folder
 * message. The exit code is 0 for a normal run or a second start, and 1 for no display, an
 * unusable data folder or a loss at session end.
 */
#include "lumeno/app/Lumeno.Program.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.System.h"
#include "framework/core/XCore.Version.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.AppWizard.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XForms.MessageBox.h"
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/app/Lumeno.DuzO.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "lumeno/app/Lumeno.Editions.h"
#include "lumeno/app/Lumeno.Units.h"
#include "lumeno/app/Lumeno.Words.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Units.h"
#include "platform/win/SessionEnd.h"
#include "platform/win/X11Presenter.h"
#include <cstdio>
#include <cstdlib>
#include <memory>

const Char* const LumenoTitle = u"Lumenova - Wallpaper Calendar";
const Char* const LumenoTitleWindowTitle = u"Quorvale Lumeno - Wallpaper Calendar";
const Char* const LumenoDataSubFolder = u"Quorvale/Desktop";
const Char* const LumenoRegKey = u"Quorvale\\Lumeno";
const Char* const LumenoIniFile = u"lumeno.ini";
const Char* const LumenoProgramName = u"lumeno";

X_REGISTER_CLASS(TlgData)

void TlgData::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetName(u"lgData");
    // Built with the same language id and version that PrepareLumeno gives the wizard.
    FEnglish.reset(NewEnglishLanguageStream(LumenoLanguageAppID, LumenoLanguageAppVer));
}

TlgData::~TlgData() = default;

namespace {

// The program's screen: the X display $DISPLAY names, while the program
// runs.
class TScreenPresenter {
public:
    // Leaves FX empty, so Ok() is false, when DISPLAY is unset or empty or the presenter is not
    // Ok. Only a working presenter is installed.
    TScreenPresenter()
    {
        const char* Display = std::getenv("DISPLAY");
        if (!Display || !*Display)
            return;
        FX = std::make_unique<TX11Presenter>();
        if (FX->Ok())
            SetPresenter(FX.get());
        else
            FX.reset();
    }
    // Removes the presenter only if the constructor installed one.
    ~TScreenPresenter()
    {
        if (FX)
            SetPresenter(nullptr);
    }
    TScreenPresenter(const TScreenPresenter&) = delete;
    TScreenPresenter& operator=(const TScreenPresenter&) = delete;

    bool Ok() const { return FX != nullptr; }

private:
    std::unique_ptr<TX11Presenter> FX;
};

}

// Order matters: the tray form becomes the main form first, Data exists before TrayForm and
// Editions take it, and DuzO comes last and gets the tray form it forwards to.
void TLumenoModules::Create()
{
    TrayForm = New<TTrayForm>(Application);
    Application->SetMainForm(TrayForm);
    Data = New<TData>(Application);
    TrayForm->SetData(Data);
    Editions = New<TEditionsModule>(Application);
    Editions->SetData(Data);
    TrayForm->SetEditions(Editions);
    Languages = New<TlgData>(Application);
    DuzO = New<TDuzO>(Application);
    DuzO->SetTrayForm(TrayForm);
}

void TLumenoModules::Free()
{
    // Frees in reverse creation order and skips null entries. The pointers are cleared afterwards,
    // so a second Free does nothing.
    for (TComponent* Module : std::initializer_list<TComponent*> { DuzO, Languages, Editions, Data, TrayForm })
        if (Module)
            Module->Free();
    DuzO = nullptr;
    Languages = nullptr;
    Editions = nullptr;
    Data = nullptr;
    TrayForm = nullptr;
}

TXAppWizard* PrepareLumeno(TLumenoModules& Modules)
{
    // Listeners registered during Create, such as DuzO's InitializeLg, are added while listening
    // is suspended. Listening resumes only after the wizard holds the English stream.
    SuspendLanguageListeners();
    Modules.Create();
    TXAppWizard* Wizard = Modules.DuzO->AppWiz();
    Wizard->LanguageAppID = LumenoLanguageAppID;
    Wizard->LanguageAppVer = LumenoLanguageAppVer;
    Wizard->AddLanguageStream(Modules.Languages->English());
    ResumeLanguageListeners(false);
    Wizard->AddLanguageControl(Modules.TrayForm->LanguagesItem());
    AppDataRoot = QVSystem()->Folder(TXQVSystem::sfAppData) + LumenoDataSubFolder;
    return Wizard;
}

int RunLumeno()
{
    // Declared first so the presenter outlives everything below and is removed on every return
    // path.
    TScreenPresenter Screen;
    // A wallpaper program without a screen would sit unseen.
    if (!Screen.Ok()) {
        std::fputs("lumeno: no X display to show the wallpaper on (is DISPLAY set?)\n", stderr);
        return 1;
    }
    InitializeUnits(LumenoUnits());
    // The desktop's end of the session closes as Exit does, also when it
    // comes while the program starts (its loop takes it then).
    CatchSessionEnd();
    QVVersion()->SetProgramVersion(BuildVersion());
    InitPerMonitorDPI();
    Application->SetTitle(LumenoTitle);
    int Code = 0;
    // A second start ends at once, without a window.
    if (AcquireSingleInstance(LumenoTitle)) {
        TLumenoModules Modules;
        TXAppWizard* Wizard = PrepareLumeno(Modules);
        // A false Start means no usable data folder; the modules are still freed below.
        if (Wizard->Start()) {
            Application->Run();
            // What the session's end could not store was named on stderr.
            if (Modules.TrayForm && Modules.TrayForm->SessionEndLoss())
                Code = 1;
        } else {
            Code = 1; // no usable data folder
            // Named with the system's reason, not ended without a word.
            if (!Wizard->DataFolderTried().empty()) {
                // No language is loaded before the data folder: English.
                if (LgWord(LumenoWords::wDataFolderUnusable).empty())
                    LoadEnglishWords();
                MessageBoxProc(Format(LgWord(LumenoWords::wDataFolderUnusable),
                                   { Wizard->DataFolderTried(), Wizard->DataFolderFailure() }),
                    LumenoTitle, IDI_HAND, 0, TXCmdOK::StaticClass());
            }
        }
        // Freed before session-end watching stops and the units finalise.
        Modules.Free();
    }
    StopWatchingSessionEnd();
    FinalizeUnits();
    return Code;
}
