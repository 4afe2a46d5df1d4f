/*
 * Builds the about dialog. TXAboutDialog's InitDialog supplies the options and data objects, and
 * its form TXAboutFrm lays out a product frame over a bottom row of two buttons. Create builds the
 * button row at design size, and InitForm adds the product frame and scales both to the screen's
 * DPI. ReadOptions then fills the product frame's composer, either through the caller's
 * IXAboutComposer or with the application title and version, and resizes the form to fit.
 * LanguageChanged swaps in translated captions, and the updates button posts a check-for-updates
 * action to the application engine.
 */
#include "framework/forms/XSpark.VCL.Dlgs.About.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSpark.Skin.h"
#include "framework/graphics/XSpark.VCL.Labels.h"

X_REGISTER_CLASS(TXCustomAboutProductOptions)
X_REGISTER_CLASS(TXAboutProductOptions)
X_REGISTER_CLASS(TXAboutDialogOptions)
X_REGISTER_CLASS(TXAboutProductFrm)
X_REGISTER_CLASS(TXAboutFrm)
X_REGISTER_CLASS(TXAboutDialog)

namespace {

// Keys of language texts. LanguageChanged keeps the built-in English caption wherever a lookup
// answers empty.
constexpr Cardinal AboutCaptionWord = 0x8100A80D;
constexpr Cardinal AboutUpdatesWord = 0x81005C1E;
constexpr Cardinal AboutCloseWord = 0x8100CAD2;
constexpr Cardinal AboutVersionWord = 0x8100F17A;

// Converts a length designed at 96 dpi to the screen's DPI, with MulDiv rounding. For example, at
// 144 dpi Scaled(6) is MulDiv(6, 144, 96) = 9.
Integer Scaled(Integer Value)
{
    return MulDiv(Value, Screen->PixelsPerInch(), 96);
}

}

TXImageObject* TXAboutProductOptions::GetIcon()
{
    TXImageCollection* Images = SkinAppImages();
    // Having no skin images, or an empty collection, means no icon, so Items(0) below is never
    // asked of an empty list.
    if (!Images || Images->Count() == 0)
        return nullptr;
    TXImageItem* Item = nullptr;
    // The 48-pixel image is looked for only above 96 dpi. At 96 dpi, or when the skin lacks it,
    // the first image stands in.
    if (Screen->PixelsPerInch() > 96)
        Item = static_cast<TXImageItem*>(Images->FindByName(u"Application48"));
    if (!Item)
        Item = static_cast<TXImageItem*>(Images->Items(0));
    return Item ? Item->ImageData() : nullptr;
}

void TXAboutDialogOptions::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // These options own the product options, which ProductOptions() hands out as a plain pointer.
    FProductOptions.reset(New<TXAboutProductOptions>(nullptr));
}

void TXAboutProductFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetBounds(0, 0, 360, 80);
}

// The frame's design comes with InitFrame, which its creation runs.
void TXAboutProductFrm::InitFrame()
{
    inherited::InitFrame();
    // Set again because the design is applied here. The group box's anchors below keep their
    // distances from these 360 x 80 edges as the frame is resized.
    SetBounds(0, 0, 360, 80);
    Constraints()->SetMinHeight(80);
    FGroupBox = New<TXGroupBox>(this);
    FGroupBox->SetFrameStyle(xfsGroupBox);
    // Inside the frame's padding: 6 left, top and right, 3 below.
    FGroupBox->SetBounds(6, 6, 348, 71);
    FGroupBox->SetAnchors({ akLeft, akTop, akRight, akBottom });
    FGroupBox->SetParent(this);
    FProgramIcon = New<TXContainedImage>(this);
    // This is the design-size icon. InitForm enlarges it to 48 pixels above 96 dpi.
    FProgramIcon->SetBounds(12, 20, 32, 32);
    FProgramIcon->SetParent(FGroupBox);
    FComposer = New<TXComposer>(this);
    // Text starts right of the icon, at the scaled point (66, 15) inside the group box.
    // ReadOptions adds the lines.
    FComposer->BeginCompose(FGroupBox, { Scaled(66), Scaled(15) }, 0);
}

void TXAboutFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    // Design size at 96 dpi. InitForm replaces it with the scaled width and the product frame's
    // height.
    TForm::SetClientSize(360, 300);
    FActionPanel = New<TXPanel>(this);
    FActionPanel->SetHeight(32);
    FActionPanel->SetAlign(alBottom);
    FActionPanel->SetParent(this);
    FUpdatesBtn = New<TXButton>(this);
    FUpdatesBtn->SetCaption(u"Check for Updates");
    FUpdatesBtn->OnClick = [this](TObject* Sender) { UpdatesBtnClick(Sender); };
    FUpdatesBtn->SetParent(FActionPanel);
    FCloseBtn = New<TXButton>(this);
    FCloseBtn->SetCaption(u"Close");
    // Cancel together with mrOk means both Escape and a click end a modal run with mrOk.
    FCloseBtn->SetCancel(true);
    FCloseBtn->SetModalResult(mrOk);
    FCloseBtn->SetParent(FActionPanel);
    // InitForm calls this again once the panel has its scaled height.
    PlaceButtons();
}

void TXAboutFrm::PlaceButtons()
{
    // Example with a 360 x 32 panel at 96 dpi: Close is 75 wide at x = 360 - 6 - 75 = 279. The
    // updates button runs from x 6 for 360 - 18 - 75 = 267, ending at 273 and leaving a 6-pixel
    // gap. Both buttons are 26 high.
    const Integer W = FActionPanel->ClientWidth(), H = FActionPanel->ClientHeight();
    const Integer Gap = Scaled(6), Close = Scaled(75);
    FCloseBtn->SetBounds(W - Gap - Close, 0, Close, H - Gap);
    FCloseBtn->SetAnchors({ akTop, akRight });
    // std::max keeps the width from going negative on a panel narrower than three gaps plus Close.
    FUpdatesBtn->SetBounds(Gap, 0, std::max(W - 3 * Gap - Close, 0), H - Gap);
    FUpdatesBtn->SetAnchors({ akLeft, akTop, akRight });
}

void TXAboutFrm::InitForm()
{
    inherited::InitForm();
    SetPosition(poScreenCenter);
    // The panel height is scaled here, so PlaceButtons must run afterwards to fit the buttons to
    // it.
    FActionPanel->SetHeight(Scaled(32));
    FProduct = New<TXAboutProductFrm>(this);
    FProduct->ScaleToScreen();
    FProduct->SetParent(this);
    if (Screen->PixelsPerInch() > 96)
        FProduct->ProgramIcon()->SetBounds(Scaled(12), Scaled(20), 48, 48);
    // Client height is the product frame plus the button row. ReadOptions recomputes it after the
    // composition may have grown the frame.
    TForm::SetClientSize(Scaled(360), FProduct->Height() + FActionPanel->Height());
    PlaceButtons();
}

void TXAboutFrm::LanguageChanged()
{
    inherited::LanguageChanged();
    if (const String Text = Lg()->GetWord(AboutCaptionWord); !Text.empty())
        TForm::SetCaption(Text);
    if (const String Text = Lg()->GetWord(AboutUpdatesWord); !Text.empty())
        FUpdatesBtn->SetCaption(Text);
    if (const String Text = Lg()->GetWord(AboutCloseWord); !Text.empty())
        FCloseBtn->SetCaption(Text);
}

void TXAboutFrm::ReadOptions(TXAboutDialogOptions* Options)
{
    SetClientWidth(Scaled(360));
    // Without options, the icon is cleared.
    FProduct->ProgramIcon()->SetImageObject(Options ? Options->ProductOptions()->GetIcon() : nullptr);
    TXComposer* Composer = FProduct->ProductComposer();
    // A caller's composer replaces the default title and version lines entirely.
    if (Options && Options->Composer) {
        Options->Composer->Compose(Composer);
    } else {
        IPtr<IXComposableControlFactory> Title(New<TXComposableLabel>(Application->Title(), SharedFonts(4)));
        // Without the app object, the line is the looked-up word and ": " alone.
        const String Version =
            Lg()->GetWord(AboutVersionWord) + u": " + (QVApp() ? QVApp()->GetVersionText() : String());
        IPtr<IXComposableControlFactory> VersionLine(New<TXComposableLabel>(Version, SharedFonts(1)));
        Composer->BeginCompose()->Add(Title.Get())->NewLine()->NewLineTiny()->Add(VersionLine.Get());
        // The title's larger font may be taller than a line: the version
        // moves below it, and the lines after it with it.
        TComponentList* Composed = Composer->ComposedControls();
        // Only the default layout of exactly two composed controls is checked. Any other count
        // skips the overlap correction.
        auto* Upper = Composed->Count() == 2 ? DynamicCast<TControl>(Composed->Items(0)) : nullptr;
        auto* Lower = Composed->Count() == 2 ? DynamicCast<TControl>(Composed->Items(1)) : nullptr;
        if (Upper && Lower && Upper->BoundsRect().Bottom > Lower->Top()) {
            // Example: the title's bottom is at 40 and the version's top is at 34. The version
            // moves to 40, and NewLineBy(6) shifts the following lines by the same 6.
            const Integer Overlap = Upper->BoundsRect().Bottom - Lower->Top();
            Lower->SetTop(Lower->Top() + Overlap);
            Composer->NewLineBy(Overlap);
        }
        Composer->NewLineLarge()->NewLineLarge()->EndCompose();
    }
    // A composition taller than the designed group box (the composer made
    // the box as tall as its lines) grows the product frame around it.
    TXGroupBox* Box = FProduct->GroupBox1();
    // This is the group box's bottom plus the 3-pixel bottom padding. At 96 dpi that is 6 + 71 + 3
    // = 80, exactly the designed frame height, so only a taller composition grows the frame.
    const Integer Needed = Box->Top() + Box->Height() + Scaled(3);
    if (Needed > FProduct->Height()) {
        // The bottom anchor is dropped while the frame grows, so the group box keeps the height
        // the composer gave it instead of stretching too. The anchor is then restored.
        Box->SetAnchors({ akLeft, akTop, akRight });
        FProduct->SetHeight(Needed);
        Box->SetAnchors({ akLeft, akTop, akRight, akBottom });
    }
    FProduct->SetAlign(alTop);
    const Integer Wanted = FProduct->Height() + FActionPanel->Height();
    TForm::SetClientHeight(Wanted);
    // A window that did not take the client height is corrected outside.
    if (ClientHeight() != Wanted)
        SetHeight(Height() + Wanted - ClientHeight());
    // The button is shown only when options exist and ask for it.
    FUpdatesBtn->SetVisible(Options && Options->ShowUpdates);
}

void TXAboutFrm::UpdatesBtnClick(TObject* Sender)
{
    if (TXAppEngine* Engine = GetAppEngine())
        Engine->PostNotification(NewNotification(New<TXActionAspect>(xaCheckForUpdates), this).Get());
}

void TXAboutDialog::InitDialog()
{
    inherited::InitDialog();
    // The dialog makes its own options and a plain data object; callers change Options() before
    // Execute.
    SetOptions(New<TXAboutDialogOptions>(nullptr));
    SetData(New<XSpark::Dlgs::TXDialogData>(nullptr));
}
