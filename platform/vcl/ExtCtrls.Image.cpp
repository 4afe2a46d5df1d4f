/*
 * Shows a picture owned by the control, drawn at the top left, centred, or stretched to the
 * control's size. With AutoSize on, the control takes the picture's size whenever the picture or
 * the flag changes.
 */
#include "platform/gdi/Picture.h"
#include "platform/vcl/ExtCtrls.h"

X_REGISTER_CLASS(TImage)

X_PUBLISHED(TImage)
{
    X_PROP(AutoSize, AutoSize, SetAutoSize).Default(false);
    X_PROP(Stretch, Stretch, SetStretch).Default(false);
    X_PROP(Center, Center, SetCenter).Default(false);
}

void TImage::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FPicture = MakeOwned<TPicture>();
    FControlStyle.Include(csReplicatable);
    FWidth = 105;
    FHeight = 105;
}

TImage::~TImage() = default;

void TImage::SetPicture(TPersistent* Value)
{
    // The control keeps its own picture object; Value's content is assigned into it.
    FPicture->Assign(Value);
    PictureChanged();
}

void TImage::PictureChanged()
{
    // An empty picture leaves the size as it is, instead of shrinking the control to nothing.
    if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
        SetBounds(FLeft, FTop, FPicture->Width(), FPicture->Height());
    Invalidate();
}

void TImage::SetAutoSize(bool Value)
{
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    PictureChanged();
}

void TImage::SetStretch(bool Value)
{
    if (FStretch == Value)
        return;
    FStretch = Value;
    Invalidate();
}

void TImage::SetCenter(bool Value)
{
    if (FCenter == Value)
        return;
    FCenter = Value;
    Invalidate();
}

void TImage::Paint()
{
    TGraphic* G = FPicture->Graphic();
    if (!G || G->Empty())
        return;
    if (FStretch) {
        Canvas()->StretchDraw({ 0, 0, FWidth, FHeight }, G);
        return;
    }
    // Centring can give a negative offset. A 200-pixel image in a 105-pixel control starts at (105
    // - 200) / 2 = -47, so both sides are cropped.
    const Integer X = FCenter ? (FWidth - G->Width()) / 2 : 0;
    const Integer Y = FCenter ? (FHeight - G->Height()) / 2 : 0;
    Canvas()->Draw(X, Y, G);
}
