// The base of the program's picture-pack dialogs. The picture-pack engine
// lives in the wallpaper program, above the framework, so the dialog knows
// it only by its registered class name: an owner of that class, or of a
// class derived from it, is kept as the dialog's engine.
#pragma once
#include "framework/forms/XDlg.h"

// The registered name of the picture-pack engine's class.
inline constexpr char16_t FotoPackEngineClassName[] = u"TXCustomFotoPackEngine";

// Owner is a picture-pack engine: its class is registered under that name,
// or derives from the class that is. False while none is registered.
bool IsFotoPackEngine(TComponent* Owner);

class TXCustomFotoDialog : public TXCustomDialog {
    X_CLASS(TXCustomFotoDialog, TXCustomDialog)
public:
    // Keeps the owner when it is an engine; off the task bar.
    void InitDialog() override;
    // The owning engine, null when the owner is none.
    TComponent* Engine() const { return FEngine; }

private:
    TComponent* FEngine = nullptr; // the owner
};

class TXCustomFotoImagesDialog : public TXCustomFotoDialog {
    X_CLASS(TXCustomFotoImagesDialog, TXCustomFotoDialog)
};

class TXCustomFotoDesignDialog : public TXCustomFotoDialog {
    X_CLASS(TXCustomFotoDesignDialog, TXCustomFotoDialog)
};

class TXCustomFotoOptionsDialog : public TXCustomFotoDialog {
    X_CLASS(TXCustomFotoOptionsDialog, TXCustomFotoDialog)
};
