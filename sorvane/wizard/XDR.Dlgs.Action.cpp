#include "sorvane/wizard/XDR.Dlgs.Action.h"
#include "framework/core/XSpark.App.h"
#include "framework/graphics/XSpark.Skin.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "sorvane/carving/XDR.Classes.h"

X_REGISTER_CLASS(TXDRActionFrm)

namespace {

TXLabel* NewExplanation(TComponent* Owner, TWinControl* Parent, const String& Name, Integer Left, Integer Top,
    Integer Height, const String& Caption)
{
    auto* L = New<TXLabel>(Owner);
    L->SetName(Name);
    L->SetAutoSize(false);
    L->SetWordWrap(true);
    L->SetBounds(Left, Top, 596 - Left, Height);
    L->SetAnchors({ akLeft, akTop, akRight });
    L->SetCaption(Caption);
    L->SetParent(Parent);
    return L;
}

}

void TXDRActionFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FSelectActionGroupBox = New<TXGroupBox>(this);
    FSelectActionGroupBox->SetName(u"SelectActionGroupBox");
    FSelectActionGroupBox->SetFrameStyle(xfsGroupBox);
    FSelectActionGroupBox->SetCaption(u"Select Action");
    FSelectActionGroupBox->SetAlign(alClient);
    FSelectActionGroupBox->SetParent(this);
    constexpr Integer InfoLeft = 296;
    struct TChoice {
        TXRadioButton** Button;
        const char16_t* Name;
        Integer Top;
        const char16_t* Caption;
    };
    const TChoice Choices[] = {
        { &FRecoverDiskBtn, u"RecoverDiskBtn", 28, u"Restore photos directly from memory card" },
        { &FCreateDiskImageBtn, u"CreateDiskImageBtn", 136, u"Create memory card image file" },
        { &FRecoverDiskImageBtn, u"RecoverDiskImageBtn", 252, u"Parse existing memory card image file" },
    };
    Integer I = 0;
    for (const TChoice& C : Choices) {
        auto* B = New<TXRadioButton>(this);
        B->SetName(C.Name);
        // Wide enough for the captions in this system's fonts: the
        // pictures and explanations stand further right than designed.
        B->SetBounds(12, C.Top, InfoLeft - 20, 17);
        B->SetCaption(C.Caption);
        B->SetParent(FSelectActionGroupBox);
        B->OnClick = [this](TObject* Sender) { ActionBtnClick(Sender); };
        *C.Button = B;
        auto* Info = New<TXImage>(this);
        Info->SetName(u"Info" + IntToStr(I + 1) + u"Image");
        Info->SetBounds(InfoLeft, C.Top, 32, 32);
        Info->SetPosition(ipStretch);
        Info->SetParent(FSelectActionGroupBox);
        FInfoImages[I++] = Info;
    }
    FRecoverDiskBtn->SetChecked(true);
    FLabel1 = NewExplanation(this, FSelectActionGroupBox, u"Label1", InfoLeft + 44, 28, 100,
        u"This is the default option that should be sufficient in most cases. If you are unsure what to do, simply "
        u"use this option.");
    FLabel2 = NewExplanation(this, FSelectActionGroupBox, u"Label2", InfoLeft + 44, 136, 114,
        u"You can select this option if you think your card is damaged or access to the card is slow (if you are "
        u"using older USB or slow card reader). This will create memory card image file (*.bin). To actually "
        u"recover images you will later have to \"Parse memory card image file\" (see below).");
    FLabel3 = NewExplanation(this, FSelectActionGroupBox, u"Label3", InfoLeft + 44, 252, 76,
        u"If you already created memory card image file (*.bin) use this option to extract images from this file.");
    FLabel4 = New<TXLabel>(this);
    FLabel4->SetName(u"Label4");
    FLabel4->SetBounds(28, 156, 220, 17);
    FLabel4->SetCaption(u"(for damaged or very large cards)");
    FLabel4->SetParent(FSelectActionGroupBox);
}

void TXDRActionFrm::FrameShown()
{
    inherited::FrameShown();
    FLabel1->Font()->SetStyle(FLabel1->Font()->Style() | StyleBit(fsBold));
    const Integer Size = ScaleToDPI(32);
    for (TXImage* Info : FInfoImages) {
        Info->SetWidth(Size);
        Info->SetHeight(Size);
        Info->SetImageSize(Size);
        Info->AssignBestImage(SkinInfoImages());
    }
}

void TXDRActionFrm::ProcessUpdateDataNotification(IXNotification* Msg)
{
    inherited::ProcessUpdateDataNotification(Msg);
    SendSelectedAction();
}

void TXDRActionFrm::ActionBtnClick(TObject* Sender)
{
    // The button a choice unchecked tells nothing.
    if (auto* Button = dynamic_cast<TXRadioButton*>(Sender); Button && !Button->Checked())
        return;
    SendSelectedAction();
}

Byte TXDRActionFrm::SelectedAction() const
{
    if (FCreateDiskImageBtn->Checked())
        return 1;
    if (FRecoverDiskImageBtn->Checked())
        return 2;
    return 0;
}

void TXDRActionFrm::SendSelectedAction()
{
    Broadcast(NewNotification(New<TXDRSelectedActionAspect>(SelectedAction()), this).Get());
}
