// Action frames: a bar of buttons at the bottom of a dialog form. A click
// on a button posts a TXActionAspect with the button's Tag as the action
// through the frame's observable, where the dialog and the content frame
// hear it.
//
//     auto* Bar = New<TXActRestoreDefaultsOKCancelFrm>(Form);
//     Bar->PlaceInto(Form, alBottom);
//     Bar->Subscribe(TXActionAspect::StaticClass(), Handler);   // 1 OK, 2 Cancel, -35 defaults
#pragma once
#include "framework/forms/XSpark.VCL.Frames.h"
#include "framework/graphics/XExtCtrls.FlowPanel.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"

class TXActFrm : public TXCustomFrame {
    X_CLASS(TXActFrm, TXCustomFrame)
public:
    // 451 × 29, at the bottom; the left panel takes what the right one
    // leaves, 6 pixels in from the left, right and bottom.
    void InitFrame() override;
    void AlignControls(TControl* AControl, TRect& Rect) override;

    TXFlowPanel* LeftPanel() const { return FLeftPanel; }
    TXFlowPanel* RightPanel() const { return FRightPanel; }
    // The buttons of a panel, left to right.
    std::vector<TXButton*> Buttons(TXFlowPanel* Panel) const;

protected:
    // A 75 × 23 button at the end of Panel.
    TXButton* AddButton(TXFlowPanel* Panel, Integer Tag, bool Cancel);
    void ButtonClick(TObject* Sender);

private:
    TXFlowPanel* FLeftPanel = nullptr;
    TXFlowPanel* FRightPanel = nullptr;
};

// Two buttons on the right: Tag 1 and Tag 2 (Cancel).
class TXAct2ButtonFrm : public TXActFrm {
    X_CLASS(TXAct2ButtonFrm, TXActFrm)
public:
    void InitFrame() override;
};

// "Delete" (Tag 6) and "Cancel" (Tag 7).
class TXActDeleteCancelFrm : public TXAct2ButtonFrm {
    X_CLASS(TXActDeleteCancelFrm, TXAct2ButtonFrm)
public:
    void LanguageChanged() override;
};

// One button on the left (Tag -1), two on the right (Tag 1, Tag 2 Cancel).
class TXAct1_2ButtonFrm : public TXActFrm {
    X_CLASS(TXAct1_2ButtonFrm, TXActFrm)
public:
    void InitFrame() override;
};

// "Restore Defaults" (160 wide, Tag -35), "OK", "Cancel".
class TXActRestoreDefaultsOKCancelFrm : public TXAct1_2ButtonFrm {
    X_CLASS(TXActRestoreDefaultsOKCancelFrm, TXAct1_2ButtonFrm)
public:
    void LanguageChanged() override;
};
