/*
 * Keeps one process-wide skin and one default images box, both made when the unit initialises and
 * freed in reverse order. The skin holds one box per image kind and a list of named boxes. A kind
 * set to null gets the default box, and when a box it watches is freed, that kind drops back to
 * the default. The free functions reach the skin's boxes and answer null or the default box once
 * the skin is gone.
 */
#include "framework/graphics/XSpark.Skin.h"
#include "platform/rtl/Units.h"

X_REGISTER_CLASS(TXQVSkin)

namespace {

TXImagesBox* TheDefaultBox = nullptr;
TXQVSkin* TheSkin = nullptr;

void InitSkin()
{
    TheDefaultBox = New<TXImagesBox>(nullptr);
    TheSkin = New<TXQVSkin>(nullptr);
}

void DoneSkin()
{
    FreeAndNil(TheSkin);
    FreeAndNil(TheDefaultBox);
}

TXImageCollection* ImagesOf(TXSkinImagesKind Kind)
{
    // Null when the skin is gone or the kind has no box.
    TXImagesBox* Box = TheSkin ? TheSkin->Images(Kind) : nullptr;
    return Box ? Box->Images() : nullptr;
}

}

X_UNIT(XSpark_Skin, "XSpark.Skin", ({ "XCore.Classes" }), &InitSkin, &DoneSkin)

void TXQVSkin::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FImagesBoxes.reset(New<TXImagesBoxList>());
    // Every kind starts on the default box.
    for (size_t I = 0; I < FBoxes.size(); ++I)
        SetImages(TXSkinImagesKind(I), nullptr);
}

void TXQVSkin::SetImages(TXSkinImagesKind Kind, TXImagesBox* Value)
{
    if (!Value)
        Value = TheDefaultBox;
    FBoxes[Kind] = Value;
    // FreeNotification makes Notification run when the box is freed; Value is null only once the
    // default box itself is gone.
    if (Value)
        Value->FreeNotification(this);
}

void TXQVSkin::AddImagesBox(TXImagesBox* Box)
{
    if (Box)
        FImagesBoxes->AddUnique(Box);
}

TXImagesBox* TXQVSkin::GetImagesBox(const String& Name) const
{
    TXImagesBox* Box = FImagesBoxes->FindByName(Name);
    // An unknown name answers the default box, not null.
    return Box ? Box : TheDefaultBox;
}

void TXQVSkin::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Every kind that held the freed box moves to the default box; when the freed box is the
    // default itself, the kind becomes null, so nothing keeps pointing at it.
    for (TXImagesBox*& Box : FBoxes)
        if (Box == AComponent)
            Box = AComponent == TheDefaultBox ? nullptr : TheDefaultBox;
}

TXImagesBox* DefaultImagesBox()
{
    return TheDefaultBox;
}

TXQVSkin* QVSkin()
{
    return TheSkin;
}

TXImageCollection* SkinAppImages()
{
    return ImagesOf(sikApp);
}

TXImageCollection* SkinErrorImages()
{
    return ImagesOf(sikError);
}

TXImageCollection* SkinInfoImages()
{
    return ImagesOf(sikInfo);
}

TXImageCollection* SkinQuestionImages()
{
    return ImagesOf(sikQuestion);
}

TXImageCollection* SkinWarningImages()
{
    return ImagesOf(sikWarning);
}

TXImagesBox* SkinImagesBox(const String& Name)
{
    return TheSkin ? TheSkin->GetImagesBox(Name) : TheDefaultBox;
}

void RegisterSkinImagesBox(TXImagesBox* Box)
{
    if (!Box || !QVSkin())
        return;
    TXImagesBoxList* Boxes = QVSkin()->ImagesBoxes();
    // While the first box found under Box's name is a different box, that box is extracted and the
    // search runs again. The loop stops once the first match is Box itself or no match remains,
    // and only then is Box added.
    for (Integer I = Boxes->IndexOfName(Box->Name()); I >= 0 && Boxes->Items(I) != Box;
         I = Boxes->IndexOfName(Box->Name()))
        Boxes->Extract(Boxes->Items(I));
    QVSkin()->AddImagesBox(Box);
}

TXImageCollection* SkinImagesByName(const String& Name)
{
    TXImagesBox* Box = SkinImagesBox(Name);
    // Null only when no box is found at all, which means the default box is gone too.
    return Box ? Box->Images() : nullptr;
}
