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
    // Lays the choices out in the room the page has: each explanation
    // beside its choice, at its designed place where it fits, else below
    // it across the group; each as high as its wrapped lines. A group
    // taller than the page scrolls with the page.
    void ArrangeChoices();

    TXGroupBox* SelectActionGroupBox() const { return FSelectActionGroupBox; }
    TXRadioButton* RecoverDiskBtn() const { return FRecoverDiskBtn; }
    TXRadioButton* CreateDiskImageBtn() const { return FCreateDiskImageBtn; }
    TXRadioButton* RecoverDiskImageBtn() const { return FRecoverDiskImageBtn; }
    TXLabel* Label1() const { return FLabel1; }
    TXLabel* Label2() const { return FLabel2; }
    TXLabel* Label3() const { return FLabel3; }
    TXLabel* Label4() const { return FLabel4; }

protected:
    void Resize() override;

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
    TXLabel* FExplanations[3] {};
    // Sizing the group resizes the page's scrolled area, which arranges
    // again.
    bool FArranging = false;
};
