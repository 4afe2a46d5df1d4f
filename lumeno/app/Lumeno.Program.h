// The wallpaper calendar's program block and its program-wide values.
//
//     int main() { return RunLumeno(); }
//
// RunLumeno shows the program's windows on the X display of $DISPLAY
// (without one it says so and ends with 1), initialises the program's
// units, holds the single instance, creates the forms and data modules and
// runs the message loop until Exit. A second start ends at once with 0.
#pragma once
#include "framework/core/XCore.Version.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"

// The program's one name: the application title, so every window's, the
// single instance's name, the tray's hint, the about box's title and the
// name of the start at logon; the desktop entry (install/) carries it too.
extern const Char* const LumenoTitle;
// The title window's title, which other programs find the program by.
extern const Char* const LumenoTitleWindowTitle;
// Below the user's data folder: the data root of the wizard.
extern const Char* const LumenoDataSubFolder;
// The wizard's registry key (below HKEY_CURRENT_USER\Software).
extern const Char* const LumenoRegKey;
// The settings file in the data folder.
extern const Char* const LumenoIniFile;
// The program file's name: its own folder in the user's state folder and
// the start of the names of its files outside the data folder.
extern const Char* const LumenoProgramName;
// The program's version, as the About box shows it.
// The identity of the program's language files.
constexpr Cardinal LumenoLanguageAppID = 6001;
constexpr Cardinal LumenoLanguageAppVer = 600;

// The program block; answers the process's exit code.
int RunLumeno();

class TTrayForm;
class TData;
class TEditionsModule;
class TlgData;
class TDuzO;
class TXAppWizard;

// The forms and data modules in the order they are made (the tray form is
// the application's main form); freed the other way round while the
// framework's objects still exist.
struct TLumenoModules {
    TTrayForm* TrayForm = nullptr;
    TData* Data = nullptr;
    TEditionsModule* Editions = nullptr;
    TlgData* Languages = nullptr;
    TDuzO* DuzO = nullptr;

    void Create();
    void Free();
};

// What the program block does between its single instance and the
// wizard's start: the modules made, the wizard given the built-in
// language, the language menu and the data root. Answers the wizard, not
// started yet.
TXAppWizard* PrepareLumeno(TLumenoModules& Modules);

// The built-in languages: English, made for the program's identity.
class TlgData : public TComponent {
    X_CLASS(TlgData, TComponent)
public:
    void Create(TComponent* AOwner) override;
    ~TlgData() override;
    TMemoryStream* English() const { return FEnglish.get(); }

private:
    TOwnedPtr<TMemoryStream> FEnglish;
};
