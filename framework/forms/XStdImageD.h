// Colour dialog bases: a colour (and a second, background colour) kept in
// a colour model, read and set as TColor. The value clNone clears it.
#pragma once
#include "forms/XDlg.h"
#include "gdi/Colors.h"
#include "graphics/XMedia.Types.h"

class TXCustomColorDialog : public TXCustomDialog {
    X_CLASS(TXCustomColorDialog, TXCustomDialog)
public:
    // clNone clears the colour (alpha 0); any other: RGB, alpha 255.
    void SetColor(TColor Value) { StoreColor(FColor, Value); }
    // clNone while the colour's alpha is 0.
    TColor GetColor() const { return ReadColor(FColor); }
    TXModelColor& Color() { return FColor; }

protected:
    static void StoreColor(TXModelColor& Target, TColor Value);
    static TColor ReadColor(const TXModelColor& Source);

private:
    TXModelColor FColor; // RGB, alpha 255, black
};

class TXCustomDoubleColorDialog : public TXCustomColorDialog {
    X_CLASS(TXCustomDoubleColorDialog, TXCustomColorDialog)
public:
    void SetBgColor(TColor Value) { StoreColor(FBgColor, Value); }
    TColor GetBgColor() const { return ReadColor(FBgColor); }
    TXModelColor& BgColor() { return FBgColor; }

private:
    TXModelColor FBgColor;
};
