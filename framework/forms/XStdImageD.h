// Picture and colour dialog bases. A picture dialog owns the picture it
// shows and can put it on the clipboard, at its own size or resampled:
//
//     Dialog->Image()->LoadFromFile(u"/photos/lake.jpg", false);
//     Dialog->CopyImageToClipboard(640, 480, clWhite);
//
// The colour dialogs keep a colour (and a second, background colour) in a
// colour model, read and set as TColor. The value clNone clears it. The
// standard colour dialog asks the desktop's colour chooser, or our colour
// picker where that cannot run:
//
//     auto* Dialog = New<TXStdColorDialog>(Owner);
//     Dialog->SetColor(clTeal);
//     if (Dialog->Execute() == 1)
//         Use(Dialog->GetColor());
#pragma once
#include "framework/forms/XDlg.h"
#include "platform/gdi/Colors.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XMedia.Types.h"
#include "platform/vcl/Dialogs.h"
#include <functional>
#include <string>

class TXColorPicker;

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
    // The same picture as PNG bytes; empty when it cannot be made.
    std::string ImagePng(Integer Width, Integer Height, TColor BgColor);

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

// The desktop's colour chooser; where it cannot run, a form of ours with
// the colour picker and OK / Cancel.
class TXPickerColorDialog : public TColorDialog {
    X_CLASS(TXPickerColorDialog, TColorDialog)
public:
    // Seen by tests whenever the picker's form shows: they set the picker
    // and close the form through its ModalResult.
    static std::function<void(TForm& Form, TXColorPicker& Picker)>& OnPickerShow();

protected:
    bool ExecuteFallback() override;
};

class TXStdColorDialog : public TXCustomColorDialog {
    X_CLASS(TXStdColorDialog, TXCustomColorDialog)
public:
    // No frame and no form of ours: the chooser is the form.
    void InitDialog() override;
    bool HasForm() override { return true; }
    // The chooser with the colour (black for none): OK takes its colour
    // and answers 1, Cancel keeps the colour and answers 2.
    Integer ShowModalForm() override;
    void LanguageChanged() override;
};
