// The recovery program's engine: its gears, its action dispatch and the
// factory the program's data module calls.
//
//     TOwnedPtr<TXKXREngine> Engine(CreateKXREngine(Settings, Skin));
#pragma once
#include "sorvane/work/XDR.Gears.Work.h"
#include "sorvane/engine/XDR.Ini.h"
#include "sorvane/wizard/XDR.View.Pages.KXR.h"

class TXKXRDataGear : public TXDRDataGear {
    X_CLASS(TXKXRDataGear, TXDRDataGear)
};

using TXKXREngineBase = TXDREngineOf<TXKXRDataGear, TXKXRViewGear, TXDRWorkerGear>;

class TXKXREngine : public TXKXREngineBase {
    X_CLASS(TXKXREngine, TXKXREngineBase)
public:
    // Hands the work command for Action, filled from the data gear, to
    // the worker gear at once.
    void DoAction(TXDRAction* Action) override;
};

// A new engine with its settings and skin stored and its gears
// assembled; with WithUserInterface the view gear builds the wizard
// window and its pages too. The caller frees it.
TXKXREngine* CreateKXREngine(TXKXRIni* Settings, IPtr<IInterface> Skin, bool WithUserInterface = false);
