// The colour picker of the colour dialogs and the one-channel slider it is
// made of. The picker shows a swatch, three sliders with number edits for
// red, green and blue or for hue, saturation and lightness, a button that
// switches the model, and a colour field to pick from:
//
//     auto* Picker = New<TXColorPicker>(Form);
//     Picker->SetParent(Form);
//     Picker->SetColor(clTeal);
//     Picker->OnChange = [Picker](TObject*) { Use(Picker->Color()); };
#pragma once
#include "framework/graphics/XMedia.Types.h"
#include "framework/graphics/XSpark.VCL.Colors.h"
#include "platform/vcl/Controls.h"

class TEdit;
class TImage;
class TSpeedButton;

// One channel of a colour as a gradient over the other channels' values,
// with a knob under it that the mouse drags. The colour is kept in the
// channel's model: blue, green, red (0..255) or hue (0..360), saturation
// and lightness (0..1).
class TXColorSlider : public TCustomControl {
    X_CLASS(TXColorSlider, TCustomControl)
public:
    void Create(TComponent* AOwner) override;

    TXColorChannel Channel() const { return FChannel; }
    // Converts the colour to the channel's model; a channel other than
    // blue, green, red, hue, saturation and lightness gives ccRed and black.
    void SetChannel(TXColorChannel Value);
    // The colour as RGB or as HSL, converted when the slider's model is
    // the other one.
    TXFotoPixel RGB() const;
    void SetRGB(const TXFotoPixel& Value);
    TXFotoPixel HSL() const;
    void SetHSL(const TXFotoPixel& Value);
    // The colour in the slider's own model.
    const TXModelColor& ModelColor() const { return FModelColor; }
    bool Dragging() const { return FDragging; }

    // Where the knob of the channel's value stands, and the value a mouse
    // x gives (limited to the channel's range).
    Integer KnobX() const;
    float ValueAtX(Integer X) const;

    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

private:
    TXColorChannel FChannel = ccRed;
    TXModelColor FModelColor;
    bool FDragging = false;

    Byte Model() const { return FChannel >= ccHue ? cmHSL : cmRGB; }
    static bool IsSliderChannel(TXColorChannel Value);
    float& ChannelOf(TXFotoPixel& Pixel) const;
    float ChannelValue(TXFotoPixel Pixel) const;
    // A copy: the model colour is packed, so its floats are not aligned
    // for references.
    TXFotoPixel Pixel() const { return FModelColor.FotoPixel; }
    void Store(const TXFotoPixel& Value, Byte ValueModel);
    // The value from x, OnChange, the knob band again; false when the
    // handler freed the slider.
    bool Drag(Integer X);
    void InvalidateKnob();
    void PaintGradient();
};

// The picker's swatch.
class TXColorBox : public TXColorCell {
    X_CLASS(TXColorBox, TXColorCell)
};

class TXColorPicker : public TCustomControl {
    X_CLASS(TXColorPicker, TCustomControl)
public:
    void Create(TComponent* AOwner) override;
    ~TXColorPicker() override;

    bool ShowHSL() const { return FShowHSL; }
    // Converts the colour to the other model and shows that model's
    // sliders and edits with it.
    void SetShowHSL(bool Value);
    // Hides the control's background colour, as the picker's colour.
    TColor Color() const { return FPickerColor.ToColor(); }
    void SetColor(TColor Value);
    // The colour in the model shown.
    const TXModelColor& PickerColor() const { return FPickerColor; }
    // Pixel in the model shown: the swatch, the edits (only those whose
    // number differs) and the sliders show it, then OnChange. Nothing
    // when it is the colour already.
    void SetPickerColor(const TXFotoPixel& Pixel);

    // The parts, for layouts and tests: index 0..2 of the model shown
    // (red, green, blue or hue, saturation, lightness).
    TXColorSlider* Slider(Integer Index) const;
    TEdit* Edit(Integer Index) const;
    TXColorBox* Swatch() const { return FSwatch; }
    TImage* ColorField() const { return FField; }
    TSpeedButton* ModelButton() const { return FModelButton; }

    TNotifyEvent OnChange;

    // Its parts are placed at the screen's scale whatever the factor: they
    // are placed again after the scaling.
    void ChangeScale(Integer M, Integer D) override;

protected:
    void Paint() override;
    void Resize() override;
    // The edits show their numbers once they have windows.
    void CreateHandle() override;

private:
    TXModelColor FPickerColor;
    bool FShowHSL = false;
    bool FUpdating = false; // the edits and sliders are being written
    TXColorBox* FSwatch = nullptr;
    TImage* FField = nullptr;
    TSpeedButton* FModelButton = nullptr;
    // Red, green, blue, then hue, saturation, lightness.
    TXColorSlider* FSliders[6] {};
    TEdit* FEdits[6] {};

    void ArrangeControls();
    void UpdateVisibility();
    void ShowColor();
    void WriteEdits();
    // A copy of the packed colour's channels.
    TXFotoPixel CurrentPixel() const { return FPickerColor.FotoPixel; }
    void EditOrSliderChanged(TObject* Sender);
    void ModelButtonClick(TObject* Sender);
    void FieldMouse(TShiftState Shift, Integer X, Integer Y);
};
