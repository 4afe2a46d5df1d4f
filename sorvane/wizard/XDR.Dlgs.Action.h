// The Advanced mode's choice of what to do: restore from the card, copy
// the card into an image file, or restore from such a file. The choice
// goes out as a TXDRSelectedActionAspect on the frame's observable:
//
//     0 restore from the card, 1 create an image file, 2 read an image file
#pragma once
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "sorvane/wizard/XDR.Frames.h"

class TXDRActionFrm : public TXCustomDRFrame {
    X_CLASS(TXDRActionFrm, TXCustomDRFrame)
public:
    void Create(TComponent* AOwner) override;
    void FrameShown() override;
    void ProcessUpdateDataNotification(IXNotification* Msg) override;

    void ActionBtnClick(TObject* Sender);
    // The value of the checked button; 0 when none is.
    Byte SelectedAction() const;
    void SendSelectedAction();

    TXGroupBox* SelectActionGroupBox() const { return FSelectActionGroupBox; }
    TXRadioButton* RecoverDiskBtn() const { return FRecoverDiskBtn; }
    TXRadioButton* CreateDiskImageBtn() const { return FCreateDiskImageBtn; }
    TXRadioButton* RecoverDiskImageBtn() const { return FRecoverDiskImageBtn; }
    TXLabel* Label1() const { return FLabel1; }

private:
    TXGroupBox* FSelectActionGroupBox = nullptr;
    TXRadioButton* FRecoverDiskBtn = nullptr;
    TXRadioButton* FCreateDiskImageBtn = nullptr;
    TXRadioButton* FRecoverDiskImageBtn = nullptr;
    TXLabel* FLabel1 = nullptr;
    TXLabel* FLabel2 = nullptr;
    TXLabel* FLabel3 = nullptr;
    TXLabel* FLabel4 = nullptr;
    TXImage* FInfoImages[3] {};
};
