// The page shown while files are restored: how many files of what size go
// to which folder, and a bar that follows the files written (the header
// band's bar beside the band's picture is short on a normal window).
#pragma once
#include "framework/core/XCore.Engine.Interfaces.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "sorvane/wizard/XDR.Frames.h"

class TXProgressBar;

inline constexpr Cardinal wRestoringTo = 0x8600F111u;

class TXDRRestoringFrm : public TXCustomDRFrame {
    X_CLASS(TXDRRestoringFrm, TXCustomDRFrame)
public:
    void Create(TComponent* AOwner) override;
    // Follows the progress the engine's view gear tells.
    void InitFrame() override;
    // A folder aspect starts the page: the chosen files, the folder, an
    // empty bar.
    void ProcessInitDataNotification(IXNotification* Msg) override;

    TXGroupBox* RestoringGroupBox() const { return FRestoringGroupBox; }
    TXLabel* FolderLabel() const { return FFolderLabel; }
    TXProgressBar* ProgressBar() const { return FProgressBar; }

private:
    void ProgressChanged(IXNotification* Notification);

    TXGroupBox* FRestoringGroupBox = nullptr;
    TXLabel* FFolderLabel = nullptr;
    TXProgressBar* FProgressBar = nullptr;
    IPtr<IXObserverKeeper> FProgressKeeper;
};
