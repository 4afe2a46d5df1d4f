#include "sorvane/wizard/XDR.Frames.KXRShare.h"
#include "framework/core/XCore.ScreenMetrics.h"
#include "framework/core/XCore.System.h"
#include "framework/core/XSpark.App.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/PngImage.h"
#include "framework/graphics/XMedia.Resample.h"
#include "platform/rtl/Streams.h"
#include "sorvane/wizard/XDR.Skin.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ComCtrls.ToolBar.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"

X_REGISTER_CLASS(TXKXRShareFrm)

namespace {

// Caption is used for the hint as well; Picture is the base name of the normal picture, and the
// hot one adds "-hot". The table's order fixes the image indexes, the FActions slots and the
// button order.
const struct {
    const Char* Name;
    const Char* Caption;
    const Char* Picture;
    const Char* Page;
} ShareActions[] = {
    { u"actShareFacebook", u"Share on FaceBook", u"facebook", u"share-kxr-fb" },
    { u"actShareGooglePlus", u"Share on Google+", u"googleplus", u"share-kxr-gplus" },
    { u"actShareTwitter", u"Tweet on Twitter!", u"twitter", u"share-kxr-twitt" },
    { u"actSharePinterest", u"Pin to Pinterest!", u"pinterest", u"share-kxr-pinto" },
};

// The share picture Name drawn at build time, resampled to Size × Size;
// a picture that is missing or does not decode leaves an empty cell, so
// the indexes stay.
void AddSharePicture(TImageList* List, const String& Name, Integer Size)
{
    // The cell is made before any decoding, so a failed picture still adds a blank cell of the
    // full size.
    TOwnedPtr<TBitmap> Cell(New<TBitmap>());
    Cell->SetPixelFormat(pf32bit);
    Cell->SetSize(Size, Size);
    const std::span<const Byte> Bytes = RecoveryPicturePng(u"Share", Name);
    try {
        TOwnedPtr<TBytesStream> Stream(New<TBytesStream>(std::vector<Byte>(Bytes.begin(), Bytes.end())));
        TOwnedPtr<TPngImage> Png(New<TPngImage>());
        Png->LoadFromStream(Stream.get());
        TOwnedPtr<TPngImage> Small(New<TPngImage>());
        // The picture is resampled to exactly Size × Size, whatever its own proportions.
        LanczosResamplePng(Png.get(), Small.get(), Size, Size, XLanczosKernel());
        Cell->Assign(Small.get());
    } catch (const Exception&) { // an empty cell
    }
    // One cell is added per call whether decoding succeeded or not, so the positions of the
    // following pictures do not shift.
    List->Add(Cell.get(), nullptr);
}

}

String MakerWebSite()
{
    return u"https://www.quorvale.example/";
}

String TXKXRShareFrm::SharePage(Integer Index)
{
    // An out-of-range index, such as -1 or 4, gives an empty string.
    return Index >= 0 && Index < Integer(std::size(ShareActions)) ? String(ShareActions[Index].Page) : String();
}

void TXKXRShareFrm::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetName(u"KXRShareFrm");
    SetHeight(ScaleToDPI(37));
    SetAlign(alTop);
    const Integer PictureSize = ScaleToDPI(23);
    FImages = New<TImageList>(this);
    FImages->SetName(u"Images");
    FImages->SetColorDepth(cd32Bit);
    FImages->SetSize(PictureSize, PictureSize);
    FHotImages = New<TImageList>(this);
    FHotImages->SetName(u"HotImages");
    FHotImages->SetColorDepth(cd32Bit);
    FHotImages->SetSize(PictureSize, PictureSize);
    FActionList = New<TActionList>(this);
    FActionList->SetName(u"ActionList1");

    FToolBar = New<TToolBar>(this);
    FToolBar->SetName(u"ToolBar1");
    FToolBar->SetAlign(alTop);
    // 28 wide (the pictures are 23): at 32 the command bar had no room
    // left for the whole of the mode choice beside the bar.
    FToolBar->SetButtonSize(ScaleToDPI(28), ScaleToDPI(29));
    FToolBar->SetHeight(ScaleToDPI(29));
    FToolBar->SetShowHint(true);
    FToolBar->SetImages(FImages);
    FToolBar->SetHotImages(FHotImages);
    FToolBar->SetParent(this);

    for (Integer I = 0; I < Integer(std::size(ShareActions)); ++I) {
        const auto& A = ShareActions[I];
        AddSharePicture(FImages, A.Picture, PictureSize);
        AddSharePicture(FHotImages, String(A.Picture) + u"-hot", PictureSize);
        auto* Action = New<TAction>(this);
        Action->SetName(A.Name);
        Action->SetCaption(A.Caption);
        Action->SetHint(A.Caption);
        Action->SetImageIndex(I);
        Action->SetActionList(FActionList);
        // The page is copied into a local so the handler captures its own value rather than
        // referring to the table entry through the loop variable.
        const String Page = A.Page;
        // What the shell answers is not used.
        Action->OnExecute = [Page](TObject*) { QVSystem()->ShellOpen(MakerWebSite() + Page); };
        FActions[I] = Action;
    }
    // The buttons in the order of the actions, left to right.
    for (TAction* Action : FActions) {
        auto* Button = New<TToolButton>(this);
        Button->SetParent(FToolBar);
        Button->SetAction(Action);
    }
}

void TXKXRShareFrm::AfterConstruction()
{
    inherited::AfterConstruction();
    // At 96 DPI the padding keeps its initial value; otherwise Realign makes the new padding take
    // effect at once.
    if (Screen && Screen->PixelsPerInch() != 96) {
        FPaddingTop = ScaledSizes[1];
        Realign();
    }
}

void TXKXRShareFrm::AlignControls(TControl* AControl, TRect& Rect)
{
    // The rectangle is shrunk from the top before the base class aligns the children, so the alTop
    // toolbar starts FPaddingTop pixels lower.
    Rect.Top += FPaddingTop;
    inherited::AlignControls(AControl, Rect);
}
