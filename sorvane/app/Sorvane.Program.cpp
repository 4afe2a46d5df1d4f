#include "sorvane/app/Sorvane.Program.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Version.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "platform/rtl/Units.h"
#include "sorvane/Sorvane.Units.h"
#include "sorvane/app/Sorvane.DuzO.h"
#include "sorvane/app/Sorvane.Lg.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Presenter.h"
#include "platform/win/SessionEnd.h"
#include <memory>

namespace {

// The program's screen while it runs: the X display, when there is one.
class TDisplayScope {
public:
    TDisplayScope()
        : FPresenter(MakeDisplayPresenter())
    {
        if (FPresenter)
            SetPresenter(FPresenter.get());
    }
    ~TDisplayScope()
    {
        if (FPresenter)
            SetPresenter(nullptr);
    }
    TDisplayScope(const TDisplayScope&) = delete;
    TDisplayScope& operator=(const TDisplayScope&) = delete;

private:
    std::unique_ptr<TPresenter> FPresenter;
};

}

int RunSorvane()
{
    TDisplayScope Display;
    InitializeUnits(SorvaneUnits());
    QVVersion()->SetProgramVersion(BuildVersion());
    // The desktop's end of the session closes the window as far as a
    // session's end lets it ask (the operation stops, the settings are
    // saved), also when it comes while the program starts.
    CatchSessionEnd();
    InitPerMonitorDPI();
    Application->SetTitle(SorvaneTitle());
    if (AcquireSingleInstance(SorvaneTitle())) {
        TlgData* Languages = New<TlgData>(Application);
        TDuzO* DuzO = New<TDuzO>(Application);
        if (TCustomForm* Main = Application->MainForm())
            Main->Show();
        Application->Run();
        // The settings are saved and the engine freed while the
        // framework's objects still exist.
        DuzO->Free();
        Languages->Free();
    }
    StopWatchingSessionEnd();
    FinalizeUnits();
    return 0;
}
