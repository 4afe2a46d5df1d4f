/*
 * Edits one colour through two linked controls. A slider shows one channel of a pixel as a
 * gradient track with a triangular knob; the picker holds a swatch, a lightness-ramp image field,
 * six sliders and six edits (the RGB rows and the HSL rows, three shown at a time) and a button
 * that flips the model. Every change runs one way: a slider's OnChange, an edit's OnChange or a
 * field click reaches SetPickerColor, and ShowColor then pushes the colour back to the swatch, the
 * edits and the shown sliders. FUpdating is set while the picker writes to its own controls, so
 * those writes are not read back as new input.
 */
#include "framework/graphics/XGraphicCtrls.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/core/XSpark.App.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Colors.h"
#include "platform/gdi/Picture.h"
#include "framework/graphics/XControls.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "framework/graphics/XMedia.Pixels.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/win/Painting.h"
#include <algorithm>
#include <cmath>

X_REGISTER_CLASS(TXColorSlider)
X_REGISTER_CLASS(TXColorBox)
X_REGISTER_CLASS(TXColorPicker)

X_PUBLISHED(TXColorSlider)
{
    // The default matches the channel SetChannel falls back to for a value that is no slider
    // channel.
    X_PROP(Channel, Channel, SetChannel).Default(ccRed);
}

X_PUBLISHED(TXColorPicker)
{
    // By default the RGB rows are shown.
    X_PROP(ShowHSL, ShowHSL, SetShowHSL).Default(false);
    X_PROP(Color, Color, SetColor);
}

namespace {

// The knob's half width and the track's margin on either side.
Integer SliderMargin()
{
    return ScaleToDPI(5);
}

Integer RoundHalfEven(double V)
{
    // Under the default rounding mode, ties go to the even integer: 2.5 gives 2 and 3.5 gives 4.
    return Integer(std::nearbyint(V));
}

TXFotoPixel Converted(const TXFotoPixel& Pixel, Byte From, Byte To)
{
    // Only two models are handled: any target other than cmHSL converts from HSL to RGB.
    if (From == To)
        return Pixel;
    return To == cmHSL ? RGBToHSL(Pixel) : HSLToRGB(Pixel);
}

} // namespace

// --- slider ------------------------------------------------------------------

void TXColorSlider::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Not opaque: the platform erases with the control's colour, which is
    // the parent's.
    FControlStyle.Exclude(csOpaque).Include(csParentBackground);
    SetParentColor(true);
}

bool TXColorSlider::IsSliderChannel(TXColorChannel Value)
{
    // Relies on the enum's order: the blue-to-red span and the hue-to-light span are the only
    // slider channels.
    return (Value >= ccBlue && Value <= ccRed) || (Value >= ccHue && Value <= ccLight);
}

float& TXColorSlider::ChannelOf(TXFotoPixel& Pixel) const
{
    // One pixel layout serves both models: blue and hue share C1, green and saturation C2, and red
    // and lightness C3, which is also the fallback for any other channel.
    switch (FChannel) {
    case ccBlue:
    case ccHue: return Pixel.C1;
    case ccGreen:
    case ccSaturation: return Pixel.C2;
    default: return Pixel.C3;
    }
}

float TXColorSlider::ChannelValue(TXFotoPixel Pixel) const
{
    return ChannelOf(Pixel);
}

void TXColorSlider::SetChannel(TXColorChannel Value)
{
    // An unknown channel falls back to red with a default colour; a known one keeps its colour,
    // converted into Model().
    if (!IsSliderChannel(Value)) {
        FChannel = ccRed;
        FModelColor = TXModelColor {};
    } else {
        FChannel = Value;
        FModelColor.ConvertTo(Model());
    }
    Invalidate();
}

TXFotoPixel TXColorSlider::RGB() const
{
    return Converted(Pixel(), Model(), cmRGB);
}

TXFotoPixel TXColorSlider::HSL() const
{
    return Converted(Pixel(), Model(), cmHSL);
}

void TXColorSlider::SetRGB(const TXFotoPixel& Value)
{
    Store(Value, cmRGB);
}

void TXColorSlider::SetHSL(const TXFotoPixel& Value)
{
    Store(Value, cmHSL);
}

void TXColorSlider::Store(const TXFotoPixel& Value, Byte ValueModel)
{
    const bool Conversion = ValueModel != Model();
    const TXFotoPixel New = Converted(Value, ValueModel, Model());
    const TXFotoPixel Old = Pixel();
    // The knob moves only when this slider's channel changes or the model is converted.
    const bool Own = Conversion || ChannelValue(New) != ChannelValue(Old);
    TXFotoPixel OldOthers = Old, NewOthers = New;
    // With the own channel zeroed in both copies, the comparison sees only the other two channels.
    // They shape the gradient, so a red slider given a new green repaints its track but not its
    // knob.
    ChannelOf(OldOthers) = ChannelOf(NewOthers) = 0;
    const bool Others = Conversion || !(OldOthers == NewOthers);
    FModelColor.FotoPixel = New;
    // Without a window the value is stored and nothing is invalidated.
    if (!HandleAllocated())
        return;
    const Integer M = SliderMargin();
    if (Own)
        InvalidateKnob();
    if (Others) {
        // The track lies between row 2 and the knob band. Erase is off because the gradient covers
        // the whole rectangle.
        const RECT Gradient { M, 2, Width() - M, Height() - ScaleToDPI(6) };
        InvalidateRect(Handle(), &Gradient, false);
    }
    // Painting now lets a drag show each step at once.
    UpdateWindow(Handle());
}

void TXColorSlider::InvalidateKnob()
{
    if (!HandleAllocated())
        return;
    // The knob band is the bottom six scaled pixels across the full width. It is erased because
    // the knob moves over the background.
    const RECT Band { 0, Height() - ScaleToDPI(6), Width(), Height() };
    InvalidateRect(Handle(), &Band, true);
}

Integer TXColorSlider::KnobX() const
{
    const Integer M = SliderMargin();
    const double T = Width() - 2 * M;
    const double V = ChannelValue(Pixel());
    switch (FChannel) {
    // Hue runs 0 to 360 over 361 steps. With a track of 100 and a hue of 180: 100*180/361 = 49.86,
    // so the knob sits at 50 + M.
    case ccHue: return RoundHalfEven(T * V / 361) + M;
    case ccSaturation:
    // Saturation and lightness are 0 to 1, spread over 101 steps of 0.01.
    case ccLight: return RoundHalfEven(T * V * 100 / 101) + M;
    default: return RoundHalfEven(T * V / 256) + M;
    }
}

float TXColorSlider::ValueAtX(Integer X) const
{
    const Integer M = SliderMargin();
    const Integer T = Width() - 2 * M;
    // A slider too narrow for a track has only the channel's start.
    const double Share = T > 0 ? double(X - M) / T : 0;
    switch (FChannel) {
    // This is the inverse of KnobX. With a track of 100 and X = M + 50: Share is 0.5, 0.5*361 =
    // 180.5, and it rounds to the even 180.
    case ccHue: return float(std::clamp(RoundHalfEven(Share * 361), 0, 360));
    case ccSaturation:
    // A share of 0.5 gives 50.5, which rounds to 50 and is stored as 0.5.
    case ccLight: return float(std::clamp(RoundHalfEven(Share * 101), 0, 100)) / 100;
    default: return float(std::clamp(RoundHalfEven(Share * 256), 0, 255));
    }
}

void TXColorSlider::PaintGradient()
{
    const Integer M = SliderMargin();
    const Integer W = Width() - 2 * M, H = Height() - M - 5;
    if (W <= 0 || H <= 0)
        return;
    const TXFotoPixel P = Pixel();
    if (FChannel != ccHue && FChannel != ccSaturation && FChannel != ccLight) {
        // From 0 at the left to 255 at the right, where the knob of each
        // value stands (the channel fills run the other way): a two-colour
        // gradient, filled straight on the canvas.
        TXFotoPixel Start = P, End = P;
        ChannelOf(Start) = 0;
        ChannelOf(End) = 255;
        FillRectGradient(Canvas(), Rect(M, 2, M + W, 2 + H), FotoPixelToColor(Start), 0, FotoPixelToColor(End));
        return;
    }
    // The HSL tracks pass through more than two colours.
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    // The bitmap is the track's size. The fill gets P, so the other channels colour the ramp.
    Bmp->SetPixelFormat(pf24bit);
    Bmp->SetSize(W, H);
    switch (FChannel) {
    case ccHue: FillHueGradient(Bmp.get(), P, 0); break;
    case ccSaturation: FillSaturationGradient(Bmp.get(), P, 0); break;
    default: FillLightnessGradient(Bmp.get(), P, 0); break;
    }
    Canvas()->Draw(M, 2, Bmp.get());
}

void TXColorSlider::Paint()
{
    if (!Visible())
        return;
    PaintGradient();
    TCanvas* C = Canvas();
    const Integer M = SliderMargin(), W = Width(), H = Height();
    // The track's black frame, one pixel wide, as fills.
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBlack);
    // The frame encloses the gradient one pixel outside it on each side: the gradient spans M to
    // W-M and rows 2 to H-M-4. The bevel then goes one pixel further out.
    const TRect Frame = Rect(M - 1, 1, W - M + 1, H - M - 2);
    C->FillRect(Rect(Frame.Left, Frame.Top, Frame.Right, Frame.Top + 1));
    C->FillRect(Rect(Frame.Left, Frame.Bottom - 1, Frame.Right, Frame.Bottom));
    C->FillRect(Rect(Frame.Left, Frame.Top + 1, Frame.Left + 1, Frame.Bottom - 1));
    C->FillRect(Rect(Frame.Right - 1, Frame.Top + 1, Frame.Right, Frame.Bottom - 1));
    DrawBevelFrame(C, Rect(M - 2, 0, W - M + 2, H - M - 1), clBtnShadow, clBtnHighlight);
    const Integer X = KnobX();
    // The knob's apex sits just below the frame and its base on the bottom row, M to either side
    // of X.
    const TPoint Knob[] = { { X, H - M - 1 }, { X - M, H - 1 }, { X + M, H - 1 } };
    C->Pen()->SetWidth(ScaleToDPI(1));
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBlack);
    C->Polygon(Knob);
}

void TXColorSlider::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    // The inherited handler can run user events that free the slider; the watch stops any further
    // use of it.
    TLifeWatch Watch(FLife);
    inherited::MouseDown(Button, Shift, X, Y);
    if (Watch.Freed() || Button != mbLeft)
        return;
    // The knob's own width round its point.
    const Integer Left = KnobX() - SliderMargin();
    // The hit area is 11 scaled pixels from the knob's left end, in the knob band plus two pixels
    // above it.
    if (X >= Left && X < Left + ScaleToDPI(11) && Y >= Height() - ScaleToDPI(6) - 2 && Y < Height()) {
        SetMouseCapture(true);
        FDragging = true;
    }
}

void TXColorSlider::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    inherited::MouseMove(Shift, X, Y);
    if (!Watch.Freed() && FDragging)
        Drag(X);
}

void TXColorSlider::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    // Capture is released before the last Drag, so the release point is applied. A false Drag
    // returns here, skipping the inherited MouseUp.
    if (FDragging && Button == mbLeft) {
        FDragging = false;
        SetMouseCapture(false);
        if (!Drag(X))
            return;
    }
    inherited::MouseUp(Button, Shift, X, Y);
}

bool TXColorSlider::Drag(Integer X)
{
    // The value is stored before OnChange fires, so the picker reads it through RGB() or HSL().
    TXFotoPixel P = Pixel();
    ChannelOf(P) = ValueAtX(X);
    FModelColor.FotoPixel = P;
    if (!Fire(OnChange))
        return false;
    InvalidateKnob();
    if (HandleAllocated())
        UpdateWindow(Handle());
    return true;
}

// --- picker ------------------------------------------------------------------

void TXColorPicker::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetParentColor(true);
    SetBounds(Left(), Top(), ScaleToDPI(240), ScaleToDPI(105));
    FSwatch = New<TXColorBox>(this);
    FSwatch->SetParent(this);
    FField = New<TImage>(this);
    FField->SetStretch(true);
    FField->SetCursor(crXPick);
    // A left-button drag and the left button's release pick a colour; a press alone does not.
    FField->OnMouseMove = [this](TObject*, TShiftState Shift, Integer X, Integer Y) {
        if (Shift.Contains(ssLeft))
            FieldMouse(Shift, X, Y);
    };
    FField->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
        if (Button == mbLeft)
            FieldMouse(Shift, X, Y);
    };
    FField->SetParent(this);
    // Indices 0 to 2 are the RGB rows and 3 to 5 the HSL rows, as Slider, Edit and
    // UpdateVisibility expect.
    const TXColorChannel Channels[6] = { ccRed, ccGreen, ccBlue, ccHue, ccSaturation, ccLight };
    for (Integer I = 0; I < 6; ++I) {
        FSliders[I] = New<TXColorSlider>(this);
        FSliders[I]->SetChannel(Channels[I]);
        FSliders[I]->OnChange = [this](TObject* Sender) { EditOrSliderChanged(Sender); };
        FSliders[I]->SetParent(this);
        FEdits[I] = New<TEdit>(this);
        // Three digits hold the largest values: 255, 360 and 100.
        FEdits[I]->SetMaxLength(3);
        FEdits[I]->OnChange = [this](TObject* Sender) { EditOrSliderChanged(Sender); };
        FEdits[I]->OnClick = [](TObject* Sender) { static_cast<TEdit*>(Sender)->SetFocus(); };
        FEdits[I]->SetParent(this);
    }
    FModelButton = New<TSpeedButton>(this);
    FModelButton->SetCaption(u"HSL");
    FModelButton->OnClick = [this](TObject* Sender) { ModelButtonClick(Sender); };
    FModelButton->SetParent(this);
    ArrangeControls();
    UpdateVisibility();
}

TXColorPicker::~TXColorPicker() = default;

TXColorSlider* TXColorPicker::Slider(Integer Index) const
{
    // The index counts rows of the model shown. Slider(0) with ShowHSL is the hue slider,
    // FSliders[3]; an index outside 0 to 2 gives null.
    return Index >= 0 && Index < 3 ? FSliders[Index + (FShowHSL ? 3 : 0)] : nullptr;
}

TEdit* TXColorPicker::Edit(Integer Index) const
{
    return Index >= 0 && Index < 3 ? FEdits[Index + (FShowHSL ? 3 : 0)] : nullptr;
}

void TXColorPicker::Resize()
{
    ArrangeControls();
    inherited::Resize();
}

void TXColorPicker::ChangeScale(Integer M, Integer D)
{
    inherited::ChangeScale(M, D);
    ArrangeControls();
}

void TXColorPicker::ArrangeControls()
{
    // SetBounds in Create reaches Resize before the children exist; this guard skips that call.
    if (!FModelButton)
        return; // still being made
    auto Px = [](Integer V) { return ScaleToDPI(V); };
    // The swatch ends above the model button (at 56), which would cover
    // its foot.
    FSwatch->SetBounds(0, Px(8), Px(31), Px(55) - Px(8));
    const Integer EditLeft = Width() - Px(32) - 1;
    const Integer SliderWidth = std::max(0, EditLeft - Px(2) - Px(42));
    for (Integer I = 0; I < 6; ++I) {
        const Integer Row = I % 3;
        // Both models share the three rows, 24 pixels apart, so the hidden set lies under the
        // shown one.
        FEdits[I]->SetBounds(EditLeft, Px(2 + 24 * Row), Px(32), FEdits[I]->Height());
        FSliders[I]->SetBounds(Px(42), Px(8 + 24 * Row), SliderWidth, Px(14));
    }
    FModelButton->SetBounds(0, Px(56), Px(31), Px(18));
    const Integer FieldTop = Px(75);
    const Integer FieldHeight = std::max(0, Height() - FieldTop);
    FField->SetBounds(0, FieldTop, Width(), FieldHeight);
    // This makes the picture hold a bitmap, which the cast below and FieldMouse rely on. The ramp
    // is redrawn at the field's size on every arrange.
    FField->Picture()->ForceGraphicClass(TBitmap::StaticClass());
    auto* Ramp = static_cast<TBitmap*>(FField->Picture()->Graphic());
    DrawLightnessRamp(Ramp, Width(), FieldHeight);
    FField->PictureChanged();
}

void TXColorPicker::UpdateVisibility()
{
    for (Integer I = 0; I < 6; ++I) {
        const bool Shown = (I >= 3) == FShowHSL;
        FSliders[I]->SetVisible(Shown);
        FEdits[I]->SetVisible(Shown);
    }
    FModelButton->SetCaption(FShowHSL ? u"RGB" : u"HSL");
}

void TXColorPicker::SetShowHSL(bool Value)
{
    if (FShowHSL == Value)
        return;
    // The stored colour is converted into the new model before the flag changes, so ShowColor
    // reads it in that model.
    FPickerColor.ConvertTo(Value ? cmHSL : cmRGB);
    FShowHSL = Value;
    UpdateVisibility();
    // The model now shown shows the colour too.
    ShowColor();
}

void TXColorPicker::SetColor(TColor Value)
{
    const TXFotoPixel Rgb = ColorToFotoPixel(Value);
    // The picker keeps its colour in the model shown; a TColor is RGB and is converted when HSL is
    // shown.
    SetPickerColor(FShowHSL ? RGBToHSL(Rgb) : Rgb);
}

void TXColorPicker::SetPickerColor(const TXFotoPixel& Pixel)
{
    // An equal pixel neither repaints nor fires OnChange. This ends the loop when sliders echo the
    // colour back.
    if (CurrentPixel() == Pixel)
        return;
    FPickerColor.FotoPixel = Pixel;
    ShowColor();
    Fire(OnChange);
}

void TXColorPicker::CreateHandle()
{
    inherited::CreateHandle();
    const bool Was = FUpdating;
    // Setting the texts fires the edits' OnChange, which EditOrSliderChanged ignores while
    // FUpdating is set. Restoring the old value lets this nest inside another update.
    FUpdating = true;
    for (TEdit* E : FEdits)
        if (E->Text().empty())
            E->SetText(u"0");
    FUpdating = Was;
    WriteEdits();
}

void TXColorPicker::ShowColor()
{
    FSwatch->SetBgColor(FPickerColor.ToColor());
    WriteEdits();
    const TXFotoPixel P = CurrentPixel();
    // Each shown slider gets the whole pixel, because its gradient depends on the other two
    // channels.
    for (Integer I = 0; I < 3; ++I)
        if (FShowHSL)
            FSliders[3 + I]->SetHSL(P);
        else
            FSliders[I]->SetRGB(P);
}

void TXColorPicker::WriteEdits()
{
    // An edit holds its text in its window.
    if (!HandleAllocated())
        return;
    const TXFotoPixel P = CurrentPixel();
    const bool Was = FUpdating;
    FUpdating = true;
    // HSL saturation and lightness are held from 0 to 1 and shown scaled by 100. The RGB edits
    // read red from C3 and blue from C1, matching the sliders' channels.
    if (FShowHSL) {
        SetEditNumber(FEdits[3], 0, P.C1);
        SetEditScaled(FEdits[4], 0, P.C2, 100);
        SetEditScaled(FEdits[5], 0, P.C3, 100);
    } else {
        SetEditNumber(FEdits[0], 0, P.C3);
        SetEditNumber(FEdits[1], 0, P.C2);
        SetEditNumber(FEdits[2], 0, P.C1);
    }
    FUpdating = Was;
}

void TXColorPicker::EditOrSliderChanged(TObject* Sender)
{
    // This also drops the OnChange calls that ShowColor triggers through WriteEdits and the
    // sliders while the flag is set.
    if (FUpdating)
        return;
    FUpdating = true;
    if (auto* Slider = DynamicCast<TXColorSlider>(Sender)) {
        SetPickerColor(FShowHSL ? Slider->HSL() : Slider->RGB());
    } else if (auto* Changed = DynamicCast<TEdit>(Sender)) {
        TXFotoPixel P = CurrentPixel();
        // An edit not in FEdits gives index 6 and falls to the default, which leaves the pixel as
        // it is.
        const Integer Index = Integer(std::find(std::begin(FEdits), std::end(FEdits), Changed) - std::begin(FEdits));
        switch (Index) {
        // Each edit is read as an integer within its channel's range. Saturation and lightness are
        // divided by 100 to return to 0 to 1.
        case 0: P.C3 = float(ReadEditInt(Changed, 0, 0, 255)); break;
        case 1: P.C2 = float(ReadEditInt(Changed, 0, 0, 255)); break;
        case 2: P.C1 = float(ReadEditInt(Changed, 0, 0, 255)); break;
        case 3: P.C1 = float(ReadEditInt(Changed, 0, 0, 360)); break;
        case 4: P.C2 = float(ReadEditInt(Changed, 0, 0, 100)) / 100; break;
        case 5: P.C3 = float(ReadEditInt(Changed, 0, 0, 100)) / 100; break;
        default: break;
        }
        SetPickerColor(P);
    }
    FUpdating = false;
}

void TXColorPicker::ModelButtonClick(TObject*)
{
    SetShowHSL(!FShowHSL);
    // The channel letters change.
    const RECT Letters { ScaleToDPI(31), 0, ScaleToDPI(42), ScaleToDPI(75) };
    if (HandleAllocated())
        InvalidateRect(Handle(), &Letters, true);
}

void TXColorPicker::FieldMouse(TShiftState, Integer X, Integer Y)
{
    auto* Ramp = static_cast<TBitmap*>(FField->Picture()->Graphic());
    if (!Ramp || Ramp->Empty() || FField->Width() <= 0 || FField->Height() <= 0)
        return;
    // The field is stretched: its point in the bitmap, and the nearest edge
    // pixel for a point beyond it (the mouse is held while it drags).
    const Integer PX = std::clamp(Integer(Int64(X) * Ramp->Width() / FField->Width()), 0, Ramp->Width() - 1);
    const Integer PY = std::clamp(Integer(Int64(Y) * Ramp->Height() / FField->Height()), 0, Ramp->Height() - 1);
    const TXFotoPixel Rgb = ColorToFotoPixel(Ramp->Pixel(PX, PY));
    SetPickerColor(FShowHSL ? RGBToHSL(Rgb) : Rgb);
}

void TXColorPicker::Paint()
{
    TCanvas* C = Canvas();
    C->Font()->Assign(Font());
    C->Brush()->SetStyle(bsClear);
    const char16_t* Letters = FShowHSL ? u"HSL" : u"RGB";
    for (Integer I = 0; I < 3; ++I)
        C->TextOut(ScaleToDPI(31 + 3), ScaleToDPI(5 + 24 * I), String(1, Letters[I]));
}
