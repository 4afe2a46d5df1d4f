// Picture and colour dialog bases. A picture dialog owns the picture it
// shows and can put it on the clipboard, at its own size or resampled:
//
//     Dialog->Image()->LoadFromFile(u"/photos/lake.jpg", false);
//     Dialog->CopyImageToClipboard(640, 480, clWhite);
//
// The colour dialogs keep a colour (and a second, background colour) in a
// colour model, read and set as TColor. The value clNone clears it.
#pragma once
#include "forms/XDlg.h"
#include "gdi/Colors.h"
#include "graphics/XMedia.Images.h"
#include "graphics/XMedia.Types.h"

class TXCustomImageDialog : public TXCustomDialog {
    X_CLASS(TXCustomImageDialog, TXCustomDialog)
public:
    void Create(TComponent* AOwner) override;
    void InitDialog() override;
    // The picture caption in the current language.
    void LanguageChanged() override;

    TXImageObject* Image() const { return FImage.get(); }
    // A 24-bit picture on BgColor: the picture at its own size when Width
    // or Height is below 1, else stretched (Lanczos) to Width x Height. The
    // clipboard gets it as CF_BITMAP. False when there is no picture, it
    // does not decode, the size is beyond the picture cap or the clipboard
    // is busy; the clipboard then keeps what it held.
    bool CopyImageToClipboard(Integer Width, Integer Height, TColor BgColor);

private:
    TOwnedPtr<TXImageObject> FImage;
};

class TXCustomImageGroupDialog : public TXCustomImageDialog {
    X_CLASS(TXCustomImageGroupDialog, TXCustomImageDialog)
};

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
