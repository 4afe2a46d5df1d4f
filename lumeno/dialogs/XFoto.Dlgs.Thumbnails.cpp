/*
 * Three picture dialogs, each a dialog that names its frame class in InitDialog and hands its
 * owned data to that frame in LoadFormData: the credits frame, the thumbnail strip and the
 * favourite icon picker. The credits frame sets the thumbnail and the texts, then sizes its boxes
 * to fit what shows. The strip frees and rebuilds its thumbnails on every load, five to a row, and
 * adds a scroll bar past 25 pictures; a click posts the picture's address to the engine. The icon
 * picker copies the selected icon into the dialog's image only when the run ends with result 1.
 */
#include "lumeno/dialogs/XFoto.Dlgs.Thumbnails.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XSpark.VCL.Dlgs.Help.h"
#include "framework/graphics/XImageCtrls.h"
#include "framework/graphics/XSkin.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/dialogs/XFoto.Dlgs.Layout.h"
#include "lumeno/dialogs/XFoto.Dlgs.Words.h"
#include "lumeno/packs/XFoto.Pack.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Monitors.h"

X_REGISTER_CLASS(TXFotoInfoFre)
X_REGISTER_CLASS(TXFotoInfoDialog)
X_REGISTER_CLASS(TXFotoThnFre)
X_REGISTER_CLASS(TXFotoThnDialog)

X_REGISTER_CLASS(TXFavIconFre)
X_REGISTER_CLASS(TXFavIconDialog)

X_MESSAGES(TXFavIconFre)
{
    X_MESSAGE(XM_SKINCHANGED, XMSkinChanged);
}

X_MESSAGES(TXFotoInfoFre)
{
    X_MESSAGE(XM_SKINCHANGED, XMSkinChanged);
}

namespace FW = FotoDlgWords;
using FotoDlgLayout::Place;

namespace {

// The credits at 96 dpi: the thumbnail at the left, the texts beside it.
constexpr Integer InfoFrameWidth = 460, InfoThnWidth = 192, InfoMargin = 8, InfoGap = 4, InfoLicenseHeight = 40;

// The strip, in pixels as they are.
constexpr Integer StripThnWidth = 92, StripThnHeight = 62, StripStepX = 98, StripStepY = 68, StripEdge = 6;
constexpr Integer StripWideWidth = 496, StripScrollHeight = 346, StripNarrowWidth = 300, StripOneRowHeight = 74;

// The icon picker's icons at 96 dpi.
constexpr Integer FavIconSide = 32;

// A missing text object gives an empty string, so callers can test the result with empty() alone.
String LgTextOf(TXColorTexts* Texts)
{
    return Texts ? Texts->GetText(GetCurrentLgID(), true) : String();
}

}

// ---- credits ----

void TXFotoInfoFre::InitFrame()
{
    inherited::InitFrame();
    SetBounds(0, 0, InfoFrameWidth, 260);
    FAboutBox = Place<TPanel>(this, this, 0, 0, InfoFrameWidth, 200);
    FAboutBox->SetBevelOuter(bvNone);
    FAboutBox->SetAnchors({ akLeft, akTop, akRight });
    FThnImage = Place<TXImage>(this, FAboutBox, InfoMargin, InfoMargin, InfoThnWidth + 2, 130);
    FThnImage->SetAutoSize(false);
    FThnImage->SetPosition(ipStretch);
    FThnImage->SetResample(true);
    // At 96 dpi the texts start at 8 + 192 + 2 + 16 = 218 and are 460 - 218 - 8 = 234 wide.
    // ShowPicture repeats this sum scaled, so both places must change together.
    const Integer TextLeft = InfoMargin + InfoThnWidth + 2 + 2 * InfoMargin;
    const Integer TextWidth = InfoFrameWidth - TextLeft - InfoMargin;
    FNameLabel = Place<TXLabel>(this, FAboutBox, TextLeft, InfoMargin, TextWidth, 20);
    FNameLabel->SetAutoSize(false);
    FNameLabel->SetVerticalAutoSize(true);
    FNameLabel->SetWordWrap(true);
    FNameLabel->SetFont(SharedFonts(5));
    FLabel1 = Place<TLabel>(this, FAboutBox, TextLeft, 60, 60, 15);
    FAuthorLabel = Place<TXLabel>(this, FAboutBox, TextLeft + 64, 60, TextWidth - 64, 15);
    FAuthorLabel->SetAutoSize(false);
    FAuthorLabel->SetVerticalAutoSize(true);
    FAuthorLabel->SetWordWrap(true);
    FAuthorLinkLabel = Place<TXLinkLabel>(this, FAboutBox, TextLeft, 80, TextWidth, 15);
    FCopyLabel = Place<TXLabel>(this, FAboutBox, TextLeft, 100, TextWidth, 15);
    FCopyLabel->SetAutoSize(false);
    FCopyLabel->SetVerticalAutoSize(true);
    FCopyLabel->SetWordWrap(true);
    FCopyLinkLabel = Place<TXLinkLabel>(this, FAboutBox, TextLeft, 120, TextWidth, 15);
    FLicenseBox = Place<TPanel>(this, this, 0, 200, InfoFrameWidth, InfoLicenseHeight);
    FLicenseBox->SetBevelOuter(bvNone);
    FLicenseBox->SetAnchors({ akLeft, akTop, akRight });
    FTermsLabel = Place<TLabel>(this, FLicenseBox, InfoMargin, 12, 240, 15);
    FReadLicenseBtn = Place<TXButton>(this, FLicenseBox, InfoFrameWidth - InfoMargin - 150, 7, 150, 25);
    FReadLicenseBtn->OnClick = [this](TObject* Sender) { ReadLicenseBtnClick(Sender); };
    // The licence dialog is made once here and refilled by each ShowPicture.
    FLicenseDlg = New<TXHelpDialog>(this);
}

void TXFotoInfoFre::LanguageChanged()
{
    inherited::LanguageChanged();
    // Controls exist only after InitFrame, and this can run before it.
    if (!FTermsLabel)
        return;
    FTermsLabel->SetCaption(LgWord(FW::wTerms));
    FReadLicenseBtn->SetCaption(LgWord(FW::wReadLicense));
}

void TXFotoInfoFre::XMSkinChanged(TMessage& Message)
{
    // Repaints at once for the new skin, then passes the message on.
    Invalidate();
    X_INHERITED_MESSAGE(Message);
}

void TXFotoInfoFre::ShowPicture(TXFotoItem* Picture)
{
    if (!Picture)
        return;
    const auto S = [](Integer V) { return ScaleToDPI(V); };
    TXFotoInfoObject* Info = Picture->Info();
    TXFotoDisplayObject* Display = Picture->Display();
    TXImageObject* Image = Picture->ImageData();

    // 1. The thumbnail keeps the picture's proportions; a picture without
    // width gets none (nothing to divide by).
    const Integer ThnWidth = S(InfoThnWidth);
    // Without image data both sizes are 0, and the branch below hides the thumbnail.
    const Integer PicWidth = Image ? Image->Width() : 0, PicHeight = Image ? Image->Height() : 0;
    Integer ThnHeight = 0;
    if (PicWidth > 0 && PicHeight > 0) {
        // Rounded division done in 64 bits. A 1920 x 1080 picture at 96 dpi gives (192 * 1080 +
        // 960) / 1920 = 108, plus 2 for the image's edge, so the height is 110.
        ThnHeight = Integer((Int64(ThnWidth) * PicHeight + PicWidth / 2) / PicWidth) + 2;
        FThnImage->SetBounds(S(InfoMargin), S(InfoMargin), ThnWidth + 2, ThnHeight);
        FThnImage->AssignImage(Image);
        FThnImage->SetVisible(true);
    } else {
        FThnImage->AssignImage(nullptr);
        FThnImage->SetVisible(false);
    }
    // The word-wrapped labels take their widths before their texts: they
    // measure their height at the width they have when the text comes.
    const Integer Margin = S(InfoMargin), Gap = S(InfoGap);
    const Integer TextLeft = S(InfoMargin + InfoThnWidth + 2 + 2 * InfoMargin);
    // Uses the frame's current width rather than the designed 460, so the labels follow a resized
    // frame.
    const Integer TextWidth = Width() - TextLeft - Margin;
    FNameLabel->SetBounds(TextLeft, Margin, TextWidth, FNameLabel->Height());
    FAuthorLabel->SetBounds(TextLeft + S(64), FAuthorLabel->Top(), TextWidth - S(64), FAuthorLabel->Height());
    FCopyLabel->SetBounds(TextLeft, FCopyLabel->Top(), TextWidth, FCopyLabel->Height());
    // 2-4. The texts in the current language.
    String Name = Info ? LgTextOf(Info->ImageName()) : String();
    FNameLabel->SetCaption(Name.empty() ? LgWord(FW::wNoName) : Name);
    FAuthorLabel->SetCaption(Info ? LgTextOf(Info->Author()) : String());
    FLabel1->SetCaption(LgWord(FW::wAuthor) + u": ");
    // The "Author:" caption shows only beside an author name.
    FLabel1->SetVisible(!FAuthorLabel->Caption().empty());
    FAuthorLabel->SetVisible(!FAuthorLabel->Caption().empty());
    FCopyLabel->SetCaption(Display ? LgTextOf(Display->Copyright()) : String());
    FCopyLabel->SetVisible(!FCopyLabel->Caption().empty());
    // 6. A link shows its address when it has no caption, and only when
    // there is an address.
    const auto Link = [](TXLinkLabel* Label, const String& Caption, const String& Address) {
        Label->SetLink(Address);
        Label->SetCaption(Caption.empty() ? Address : Caption);
        Label->SetVisible(!Address.empty());
        Label->SetCursor(crHandPoint);
    };
    Link(FAuthorLinkLabel, Info ? LgTextOf(Info->AuthorWebCaption()) : String(),
        Info ? LgTextOf(Info->AuthorWeb()) : String());
    Link(FCopyLinkLabel, Info ? LgTextOf(Info->WebCaption()) : String(), Info ? LgTextOf(Info->Web()) : String());

    // 5. The box holds the thumbnail with a margin above and below.
    Integer BoxHeight = std::max(ThnHeight, S(96)) + 2 * Margin;
    // 7. The visible labels stacked upwards from the box's bottom; the
    // name stays at the top.
    FAuthorLinkLabel->SetLeft(TextLeft);
    FCopyLinkLabel->SetLeft(TextLeft);
    FLabel1->SetLeft(TextLeft);
    // Needed adds one margin at the top and one at the bottom, each visible label's height plus a
    // gap, and the name label. The box takes the larger of this and the thumbnail height.
    Integer Needed = Margin;
    TCustomLabel* Stack[] = { FCopyLinkLabel, FCopyLabel, FAuthorLinkLabel, FAuthorLabel };
    for (TCustomLabel* Label : Stack)
        if (Label->Visible()) {
            // The author label keeps its 64-pixel indent for the "Author:" caption. Its height is
            // read only after its width is set.
            Label->SetWidth(Label == FAuthorLabel ? TextWidth - S(64) : TextWidth);
            Needed += Label->Height() + Gap;
        }
    Needed += FNameLabel->Height() + Gap + Margin;
    BoxHeight = std::max(BoxHeight, Needed);
    FAboutBox->SetHeight(BoxHeight);
    Integer Bottom = BoxHeight - Margin;
    // Each visible label's top is placed above the previous one's top less a gap. Hidden labels
    // leave no space.
    for (TCustomLabel* Label : Stack) {
        if (!Label->Visible())
            continue;
        Label->SetTop(Bottom - Label->Height());
        Bottom = Label->Top() - Gap;
    }
    FLabel1->SetTop(FAuthorLabel->Top());
    FLicenseBox->SetTop(FAboutBox->Top() + BoxHeight);
    // 9. The licence text.
    String License;
    if (Info && Info->License())
        License = Info->License()->GetText(GetCurrentLgID(), true);
    // The licence goes in as UTF-8 bytes from stream position 0. An empty licence leaves the
    // stream empty, and the button below is disabled.
    const UTF8String Bytes = StringToUTF8(License);
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    if (!Bytes.empty())
        Stream->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
    Stream->SetPosition(0);
    FLicenseDlg->Data()->LoadFromStream(u"", Stream.get());
    FLicenseDlg->Options()->Caption = LgWord(FW::wLicenseCaption);
    FReadLicenseBtn->SetEnabled(!License.empty());
    // 10. The frame ends right below the licence box.
    const Integer Height = FLicenseBox->Top() + FLicenseBox->Height();
    SetHeight(Height);
    // When the frame is its parent's only control, the parent's client area is made to match, so
    // the dialog shrinks with it.
    if (Parent() && Parent()->ControlCount() == 1)
        Parent()->SetClientHeight(Height);
}

void TXFotoInfoFre::ReadLicenseBtnClick(TObject*)
{
    FLicenseDlg->Execute();
}

void TXFotoInfoDialog::InitDialog()
{
    inherited::InitDialog();
    // The picture exists before any load, outside any collection, and is owned by the dialog.
    FPicture.reset(New<TXFotoItem>(static_cast<TCollection*>(nullptr)));
    SetFrameClass(TXFotoInfoFre::StaticClass());
}

TXFotoInfoFre* TXFotoInfoDialog::Frame() const
{
    return DynamicCast<TXFotoInfoFre>(ContentFrame());
}

void TXFotoInfoDialog::LoadFormData()
{
    // Fills the frame from the picture before the inherited load runs.
    if (TXFotoInfoFre* F = Frame())
        F->ShowPicture(FPicture.get());
    inherited::LoadFormData();
}

void TXFotoInfoDialog::LanguageChanged()
{
    SetDefaultCaption(LgWord(FW::wCreditsCaption));
}

// ---- thumbnail strip ----

void TXFotoThnFre::InitFrame()
{
    inherited::InitFrame();
    // The designed size holds until LayoutStrip resizes the frame for its pictures.
    SetBounds(0, 0, StripNarrowWidth, StripOneRowHeight);
    // The strip scrolls with its own bar only.
    SetAutoScroll(false);
    FThnPanel = Place<TXSkinPanel>(this, this, 0, 0, StripNarrowWidth - StripEdge, StripOneRowHeight - StripEdge);
    FThnScroll = New<TXScrollBar>(this);
    FThnScroll->SetKind(sbVertical);
    // The hidden bar stands just past the narrow width. LayoutStrip moves it to the frame's right
    // edge when it is needed.
    FThnScroll->SetBounds(StripNarrowWidth, 0, 17, StripOneRowHeight);
    FThnScroll->SetParent(this);
    FThnScroll->SetLargeChange(StripStepY);
    FThnScroll->SetSmallChange(10);
    FThnScroll->SetVisible(false);
    FThnScroll->OnChange = [this](TObject* Sender) { ThnScrollScroll(Sender); };
}

void TXFotoThnFre::LayoutStrip(TXImageCollection* Images, const TNotifyEvent& OnClick)
{
    // 1. A fresh strip.
    FThnScroll->SetPosition(0);
    FThnScroll->SetVisible(false);
    FThnPanel->SetTop(0);
    // The old thumbnails are freed before new ones are made, so each load starts empty. A null
    // collection counts as 0 pictures.
    for (TXImage* Old : FThumbnails)
        Old->Free();
    FThumbnails.clear();
    const Integer N = Images ? Images->Count() : 0;
    // Rounds up: 12 pictures make 3 rows.
    const Integer Rows = (N + 4) / 5;
    // 2. The frame's size by the count.
    Integer Width = 0, Height = 0;
    if (N <= 5) {
        Height = StripOneRowHeight;
        // Three to five pictures make one row exactly N steps wide, so five give 5 * 98 + 6 = 496,
        // the wide width. One or two pictures keep the narrow 300.
        Width = N > 2 ? N * StripStepX + StripEdge : StripNarrowWidth;
    } else {
        Width = StripWideWidth;
        // Six to 25 pictures fit without a bar: 12 pictures give 3 * 68 + 6 = 210. More than 25
        // are capped at 346.
        Height = N > 25 ? StripScrollHeight : Rows * StripStepY + StripEdge;
    }
    const bool Scrolls = N > 25;
    // 3. The bar widens the frame and stands at its right edge.
    const Integer BarWidth = Scrolls ? FThnScroll->Width() : 0;
    SetBounds(Left(), Top(), Width + BarWidth, Height);
    if (Scrolls) {
        FThnScroll->SetBounds(Width, 0, BarWidth, Height);
        FThnScroll->SetVisible(true);
    }
    // 4. The panel holds every row; the bar scrolls it.
    FThnPanel->SetBounds(0, 0, Width - StripEdge, Scrolls ? Rows * StripStepY : Height - StripEdge);
    if (Scrolls) {
        const Integer Content = Rows * StripStepY;
        // With 30 pictures at 96 dpi there are 6 rows, the content is 408, the overflow is 408 + 6
        // + 4 - 346 = 72, and the page is MulDiv(72, 346, 408) = 61. The third argument to
        // SetParams is therefore 72 + 61 - 1 = 132.
        Integer Overflow = Content + StripEdge + ScaleToDPI(4) - Height;
        if (Overflow <= 0)
            Overflow = Content - 56;
        // The bar's position runs to its maximum less the page: the page
        // is added so that the last row can be reached.
        const Integer Page = std::max(ScaleToDPI(10), MulDiv(Overflow, Height, Content));
        FThnScroll->SetParams(0, 0, Overflow + Page - 1);
        FThnScroll->SetPageSize(Page);
    }
    // 5. The thumbnails, five to a row at the wide width.
    Integer X = StripEdge, Y = StripEdge;
    for (Integer I = 0; I < N; ++I) {
        TXImageItem* Item = Images->Items(I);
        auto* Thumb = New<TXImage>(this);
        Thumb->SetAutoSize(false);
        Thumb->SetBevelStyle(bvLowered);
        Thumb->SetPosition(ipStretch);
        Thumb->SetBounds(X, Y, StripThnWidth, StripThnHeight);
        Thumb->SetHint(Item->GetName());
        Thumb->SetShowHint(true);
        Thumb->SetCursor(crHandPoint);
        Thumb->AssignImageItem(Item);
        Thumb->OnClick = OnClick;
        Thumb->SetParent(FThnPanel);
        FThumbnails.push_back(Thumb);
        // The row wraps once no full step fits before the width. At 496, X runs 6, 104, 202, 300,
        // 398, and 398 + 190 >= 496 wraps after the fifth. At 300 (three pictures), 202 + 190
        // wraps after the third.
        if (X + 190 >= Width) {
            X = StripEdge;
            Y += StripStepY;
        } else
            X += StripStepX;
    }
}

void TXFotoThnFre::ThnScrollScroll(TObject*)
{
    // The panel moves up by the bar's position, so position 0 shows the first row.
    FThnPanel->SetTop(-FThnScroll->Position());
}

void TXFotoThnDialog::Create(TComponent* AOwner)
{
    // The collection exists before the inherited Create runs, so Images() is never null
    // afterwards.
    FImages.reset(New<TXImageCollection>(static_cast<TPersistent*>(nullptr)));
    inherited::Create(AOwner);
}

void TXFotoThnDialog::InitDialog()
{
    inherited::InitDialog();
    SetFrameClass(TXFotoThnFre::StaticClass());
    // The form keeps the position it is given and is not centred.
    XStyle()->SetPosition(poDesigned);
}

TXFotoThnFre* TXFotoThnDialog::Frame() const
{
    return DynamicCast<TXFotoThnFre>(ContentFrame());
}

Integer TXFotoThnDialog::StripMonitor() const
{
    // Without a form or window handle there is no window to measure, so monitor 0 is used.
    return Form() && Form()->HandleAllocated() ? GetWindowMonitorIndex(Form()->Handle(), MONITOR_DEFAULTTONEAREST) : 0;
}

void TXFotoThnDialog::LoadFormData()
{
    if (TXFotoThnFre* F = Frame()) {
        // Each load rebuilds the strip. SizeForm then fits the form to the frame's new size.
        F->LayoutStrip(FImages.get(), [this](TObject* Sender) { PictureClick(Sender); });
        // The form fits the strip's new size.
        if (Form())
            SizeForm();
    }
    inherited::LoadFormData();
}

void TXFotoThnDialog::SaveFormData()
{
    inherited::SaveFormData();
    // Only a TXGear engine receives the command; any other engine gets nothing.
    if (auto* Engine = DynamicCast<XEngine::TXGear>(this->Engine()))
        Engine->IntCommand(this, StripMonitor(), xhtCustom, {}, 105, {});
}

void TXFotoThnDialog::PictureClick(TObject* Sender)
{
    auto* Thumb = DynamicCast<TControl>(Sender);
    auto* Engine = DynamicCast<XEngine::TXGear>(this->Engine());
    // A sender that is not a control, or an engine that is not a TXGear, posts nothing.
    if (!Thumb || !Engine)
        return;
    // The address goes as the hit name alone: an argument would be taken
    // for the address.
    Engine->PostCommand(this, StripMonitor(), xhtCustom, Thumb->Hint(), u"image", {});
}

// ---- favourite icons ----

void TXFavIconFre::InitFrame()
{
    inherited::InitFrame();
    SetBounds(0, 0, 360, 240);
    FImagesView = Place<TXImageListView>(this, this, 6, 6, 348, 228);
    FImagesView->SetAnchors({ akLeft, akTop, akRight, akBottom });
    // A 4-pixel border on each of the four sides of every icon.
    for (Integer Side = 0; Side < 4; ++Side)
        FImagesView->ImageBorder()->SetWidth(Side, Word(4));
}

void TXFavIconFre::XMSkinChanged(TMessage& Message)
{
    Invalidate();
    X_INHERITED_MESSAGE(Message);
}

void TXFavIconFre::SetImageGroup(TXImageGroupObject* Group)
{
    if (!Group)
        return;
    // Makes sure the first group exists, so that Items(0) below has something to return.
    if (Group->Groups()->Count() == 0)
        Group->Groups()->Add();
    // The icons grow with the screen's resolution, as the frame did.
    const Integer Side = ScaleToDPI(FavIconSide);
    // The image size is set only when it changes.
    if (FImagesView->ImageWidth() != Side)
        FImagesView->SetImageSize(Side, Side);
    FImagesView->SetImages(Group->Groups()->Items(0)->Images());
}

TXImageItem* TXFavIconFre::SelectedImage() const
{
    TListItem* Item = FImagesView->Selected();
    // Each list item's Data holds its image item; no selection gives null.
    return Item ? static_cast<TXImageItem*>(Item->Data()) : nullptr;
}

void TXFavIconDialog::InitDialog()
{
    inherited::InitDialog();
    // The icon group is owned by the dialog and made once per dialog.
    FImageGroup.reset(New<TXImageGroupObject>());
    SetFrameClass(TXFavIconFre::StaticClass());
}

TXFavIconFre* TXFavIconDialog::Frame() const
{
    return DynamicCast<TXFavIconFre>(ContentFrame());
}

void TXFavIconDialog::LoadFormData()
{
    if (TXFavIconFre* F = Frame())
        F->SetImageGroup(FImageGroup.get());
    inherited::LoadFormData();
}

void TXFavIconDialog::SaveFormData()
{
    inherited::SaveFormData();
    TXFavIconFre* F = Frame();
    // Only result 1 (OK) writes the image; any other result leaves Image() as it was.
    if (!F || LastResult() != 1)
        return;
    // A missing selection clears the result instead of keeping an older picture.
    if (TXImageItem* Chosen = F->SelectedImage())
        Image()->Assign(Chosen->ImageData());
    else
        Image()->Clear();
    // The view lets go of the pictures before the form goes.
    F->ImagesView()->SetImages(nullptr);
}
