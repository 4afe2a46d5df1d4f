// A colour swatch: a background, a one-pixel bevel and an optional centred
// text. A background of clNone leaves what lies behind visible:
//
//     auto* Cell = New<TXColorCell>(Form);
//     Cell->SetBgColor(clRed);
//     Cell->SetText(u"Red");
#pragma once
#include "framework/graphics/XSpark.VCL.h"
#include "platform/vcl/ExtCtrls.h"

// The cell's Color is its text colour.
class TXCustomColorCell : public TXGraphicControl {
    X_CLASS(TXCustomColorCell, TXGraphicControl)
public:
    void Create(TComponent* AOwner) override;

    // clNone: no fill.
    TColor BgColor() const { return FBgColor; }
    void SetBgColor(TColor Value);
    TBevelCut BevelStyle() const { return FBevelStyle; }
    void SetBevelStyle(TBevelCut Value);
    const String& Text() const { return FText; }
    void SetText(const String& Value) override;

protected:
    void Paint() override;

private:
    TColor FBgColor = clBlack;
    TBevelCut FBevelStyle = bvRaised;
    String FText;
};

class TXColorCell : public TXCustomColorCell {
    X_CLASS(TXColorCell, TXCustomColorCell)
};
