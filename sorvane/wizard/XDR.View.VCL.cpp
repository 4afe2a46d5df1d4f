/*
 * Builds the view gear's two image lists of file kinds and extensions, drawn from the skin's
 * picture boxes. Each list starts with two entries (the small list's ascend and descend pictures,
 * the large list's two blank bitmaps). Then come the first kind's plain picture and, for image,
 * video and audio in turn, one entry per extension with its badge drawn over the kind's picture.
 * With, say, three image, two video and one audio extensions, each list ends with 2 + 1 + 6 = 9
 * entries, at the same indices in both. The trailing functions wrap aspects in notifications.
 */
#include "sorvane/wizard/XDR.View.VCL.h"
#include "framework/forms/XSpark.Dlgs.h"
#include "platform/gdi/Bitmap.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "framework/graphics/XSpark.Skin.h"
#include "sorvane/carving/XDR.Work.P.h"
#include "platform/vcl/Themes.h"

namespace {

// The picture Name of the skin's box BoxName; null when it has none.
TXImageObject* BoxPicture(const String& BoxName, const String& Name)
{
    TXImagesBox* Box = SkinImagesBox(BoxName);
    auto* Item = Box ? static_cast<TXImageItem*>(Box->Images()->FindByName(Name)) : nullptr;
    // Missing box, item or image data, or empty data, all give null, which the draw functions
    // skip.
    return Item && Item->ImageData() && !Item->ImageData()->IsEmpty() ? Item->ImageData() : nullptr;
}

// A 32-bit bitmap of the given size; the caller owns it.
TOwnedPtr<TBitmap> NewWorkBitmap(Integer Width, Integer Height)
{
    TOwnedPtr<TBitmap> B(New<TBitmap>());
    B->SetPixelFormat(pf32bit);
    B->SetSize(Width, Height);
    return B;
}

void AddCopy(TXImageCollection* Images, TBitmap* Bitmap)
{
    auto* Item = static_cast<TXImageItem*>(Images->Add());
    Item->ImageData()->LoadFromObject(Bitmap);
}

// A kind's picture name paired with the extensions whose badges go over it.
struct TKindRun {
    const char16_t* Picture;
    std::span<const char16_t* const> Extensions;
};

// The kinds in the order of the extension list: image, video, audio.
std::array<TKindRun, 3> KindRuns(bool Small)
{
    // The small list's pictures carry an "s" before the kind's name.
    return { { { Small ? u"simage" : u"image", ImageExtensions }, { Small ? u"svideo" : u"video", VideoExtensions },
        { Small ? u"saudio" : u"audio", AudioExtensions } } };
}

// Fills Back with the background and draws the kind's picture on it.
using TDrawPicture = void (*)(TBitmap* Target, TXImageObject* Picture);

// Adds, per kind, its picture on the background (only the first kind is
// added by itself) and every extension's badge over it.
void AddKinds(TXImageCollection* Images, bool Small, Integer Width, Integer Height, TColor Background,
    TDrawPicture Draw)
{
    TOwnedPtr<TBitmap> Back = NewWorkBitmap(Width, Height);
    // Back holds the kind's picture. Work is redrawn from Back for each extension, so each badge
    // lies on the bare kind picture and not over the previous badge.
    TOwnedPtr<TBitmap> Work = NewWorkBitmap(Width, Height);
    Back->Canvas()->Brush()->SetColor(Background);
    const String BadgeBox = Small ? u"SmallExtImagesBox" : u"LargeExtImagesBox";
    bool First = true;
    for (const TKindRun& Run : KindRuns(Small)) {
        Back->Canvas()->FillRect(Rect(0, 0, Width, Height));
        Draw(Back.get(), BoxPicture(u"ImagesBox", Run.Picture));
        // Only the first kind gets an entry without a badge.
        if (First)
            AddCopy(Images, Back.get());
        First = false;
        for (const char16_t* Extension : Run.Extensions) {
            Work->Canvas()->Draw(0, 0, Back.get());
            // A missing badge picture still adds an entry, so the indices of later entries do not
            // shift.
            Draw(Work.get(), BoxPicture(BadgeBox, Extension));
            AddCopy(Images, Work.get());
        }
    }
}

// Draws at the top-left corner at the picture's own size; null leaves the target as it is.
void DrawAtOwnSize(TBitmap* Target, TXImageObject* Picture)
{
    if (Picture)
        DrawImageObjectAt(Target->Canvas(), 0, 0, Picture);
}

void DrawScaledToFit(TBitmap* Target, TXImageObject* Picture)
{
    if (!Picture)
        return;
    // The fit leaves the margins alone: a clear brush.
    Target->Canvas()->Brush()->SetStyle(bsClear);
    // Scales down to fit the whole bitmap, using a Lanczos kernel.
    DrawImageObjectDownScaledBestFit(Target->Canvas(), Rect(0, 0, Target->Width(), Target->Height()), Picture,
        XLanczosKernel());
}

}

X_REGISTER_CLASS(TXDRVCLViewGear)

void TXDRVCLViewGear::Create(IPtr<IInterface> AHost, const String& AName)
{
    inherited::Create(AHost, AName);
    // Both collections start empty with no owner; the gear holds them.
    FSmallExtImages.reset(New<TXImageCollection>(static_cast<TPersistent*>(nullptr)));
    FLargeExtImages.reset(New<TXImageCollection>(static_cast<TPersistent*>(nullptr)));
}

TXDRVCLViewGear::~TXDRVCLViewGear() = default;

void TXDRVCLViewGear::BuildSmallExtImages(Integer Width, Integer Height)
{
    TXImageCollection* Images = FSmallExtImages.get();
    // Cleared first, so a rebuild, for example at a new size, replaces the old entries.
    Images->Clear();
    // A failed build keeps what was added so far.
    try {
        TOwnedPtr<TBitmap> Work = NewWorkBitmap(Width, Height);
        for (const char16_t* Name : { u"ascend", u"descend" }) {
            // Each of the two pictures is drawn on a freshly filled background, so the descend
            // picture does not land on the ascend one.
            Work->Canvas()->Brush()->SetColor(ExtImagesBackground());
            Work->Canvas()->FillRect(Rect(0, 0, Width, Height));
            DrawAtOwnSize(Work.get(), BoxPicture(u"SmallExtImagesBox", Name));
            AddCopy(Images, Work.get());
        }
        AddKinds(Images, true, Width, Height, ExtImagesBackground(), DrawAtOwnSize);
    } catch (const Exception&) { }
}

void TXDRVCLViewGear::BuildLargeExtImages(Integer Width, Integer Height)
{
    TXImageCollection* Images = FLargeExtImages.get();
    Images->Clear();
    try {
        TOwnedPtr<TBitmap> Blank = NewWorkBitmap(Width, Height);
        // The two blank entries stand where the small list has its ascend and descend pictures.
        AddCopy(Images, Blank.get());
        AddCopy(Images, Blank.get());
        AddKinds(Images, false, Width, Height, ExtImagesBackground(), DrawScaledToFit);
    } catch (const Exception&) { }
}

TColor ExtImagesBackground()
{
    // Under a custom style, the style's list-view colour; otherwise the system window colour.
    if (TStyleManager::IsCustomStyleActive())
        return StyleServices()->GetStyleColor(scListView);
    return clWindow;
}

// Each of these wraps a new aspect, or the one passed in, in a notification.
IPtr<IXNotification> MakeLogClearNotification()
{
    return NewNotification(New<TXLogClearAspect>());
}
IPtr<IXNotification> MakeActionImageFileNotification()
{
    return NewNotification(New<TXDRActionImageFile>());
}
IPtr<IXNotification> MakeInitPageDataSaveNotification(TXDRDialogInitPageDataSaveAspect* Aspect)
{
    return NewNotification(Aspect);
}
IPtr<IXNotification> MakeInitDataNotification()
{
    return NewNotification(New<TXDialogInitDataAspect>());
}
IPtr<IXNotification> MakeInitPageDataPreviewNotification(TXDRDialogInitPageDataPreviewAspect* Aspect)
{
    return NewNotification(Aspect);
}
IPtr<IXNotification> MakeActionRestoreFilesNotification()
{
    return NewNotification(New<TXDRActionRestoreFiles>());
}
IPtr<IXNotification> MakeInitFolderNotification(TXDialogInitFolderAspect* Aspect)
{
    return NewNotification(Aspect);
}
