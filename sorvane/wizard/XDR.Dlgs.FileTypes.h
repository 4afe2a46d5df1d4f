// The choice of file types: three lists (image, video, audio) of every
// extension with a check box each, "Common" ones first, and a check box
// per kind. Init data fills them from the settings' file types, update
// data writes all of them back.
#pragma once
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "framework/forms/XSpark.Dlgs.h"
#include "sorvane/wizard/XDR.Frames.h"

class TXDRFileTypes;

inline constexpr Cardinal wSelectFileTypes = 2164321929u;

class TXDRFileTypesFrm : public TXCustomDRFrame {
    X_CLASS(TXDRFileTypesFrm, TXCustomDRFrame)
public:
    void Create(TComponent* AOwner) override;
    void ProcessInitDataNotification(IXNotification* Msg) override;
    void ProcessUpdateDataNotification(IXNotification* Msg) override;

    // The settings' file types shown; null without an engine.
    TXDRFileTypes* FileTypes() const;
    void ShowFileTypes(TXDRFileTypes* Types);
    void TakeFileTypes(TXDRFileTypes* Types);
    // The three columns share the room the group has.
    void ArrangeColumns();

    TXCheckBox* ImagesChk() const { return FChecks[0]; }
    TXCheckBox* VideoChk() const { return FChecks[1]; }
    TXCheckBox* AudioChk() const { return FChecks[2]; }
    TXListView* ImageTypesView() const { return FViews[0]; }
    TXListView* VideoTypesView() const { return FViews[1]; }
    TXListView* AudioTypesView() const { return FViews[2]; }

private:
    TXGroupBox* FFileTypesGroupBox = nullptr;
    TXCheckBox* FChecks[3] {};
    TXListView* FViews[3] {};
};
