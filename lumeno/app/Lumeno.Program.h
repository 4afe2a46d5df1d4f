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

// The application title, also the single instance's name.
extern const Char* const LumenoTitle;
// The title window's title, which other programs find the program by.
extern const Char* const LumenoTitleWindowTitle;
// Below the user's data folder: the data root of the wizard.
extern const Char* const LumenoDataSubFolder;
// The wizard's registry key (below HKEY_CURRENT_USER\Software).
extern const Char* const LumenoRegKey;
// The settings file in the data folder.
extern const Char* const LumenoIniFile;
// The program's version, as the About box shows it.
// The identity of the program's language files.
constexpr Cardinal LumenoLanguageAppID = 6001;
constexpr Cardinal LumenoLanguageAppVer = 600;

// The program block; answers the process's exit code.
int RunLumeno();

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
