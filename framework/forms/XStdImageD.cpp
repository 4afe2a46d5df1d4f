#include "forms/XStdImageD.h"
#include "core/XCore.Errors.h"
#include "core/XSpark.Lg.h"
#include "gdi/PngImage.h"
#include "graphics/XMedia.Converters.h"
#include "graphics/XMedia.Drawing.h"
#include "win/Clipboard.h"

X_REGISTER_CLASS(TXCustomImageDialog)
X_REGISTER_CLASS(TXCustomImageGroupDialog)
X_REGISTER_CLASS(TXCustomColorDialog)
X_REGISTER_CLASS(TXCustomDoubleColorDialog)

namespace {

// The caption of picture dialogs.
constexpr Cardinal wPicture = 0x8100E324;

String PictureCaption()
{
    return Lg() ? Lg()->GetWord(wPicture) : String();
}

// The bitmap's PNG bytes: what the clipboard holds as CF_BITMAP.
std::string PngBytes(TBitmap* Bitmap)
{
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->Assign(Bitmap);
    TOwnedPtr<TMemoryStream> Stream(MakeOwned<TMemoryStream>());
    Png->SaveToStream(Stream.get());
    return std::string(static_cast<const char*>(Stream->Memory()), size_t(Stream->Size()));
}

}

void TXCustomImageDialog::Create(TComponent* AOwner)
{
    // Before the inherited creation: InitDialog may fill it already.
    FImage.reset(New<TXImageObject>());
    inherited::Create(AOwner);
}

void TXCustomImageDialog::InitDialog()
{
    inherited::InitDialog();
    SetDefaultCaption(PictureCaption());
}

void TXCustomImageDialog::LanguageChanged()
{
    // The new word first: the inherited handling captions the form.
    SetDefaultCaption(PictureCaption());
    inherited::LanguageChanged();
}

bool TXCustomImageDialog::CopyImageToClipboard(Integer Width, Integer Height, TColor BgColor)
{
    std::string Bytes;
    const bool Made = XGuarded(xecReadFailed, false, [&] {
        TOwnedPtr<TGraphic> Picture(FImage->ToGraphic());
        if (!Picture)
            return;
        const bool OwnSize = Width < 1 || Height < 1;
        const Integer W = OwnSize ? Picture->Width() : Width;
        const Integer H = OwnSize ? Picture->Height() : Height;
        if (!StoredSizeUsable(W, H))
            return;
        TOwnedPtr<TBitmap> Bitmap(MakeOwned<TBitmap>());
        Bitmap->SetPixelFormat(pf24bit);
        Bitmap->SetSize(W, H);
        Bitmap->Canvas()->Brush()->SetColor(BgColor);
        Bitmap->Canvas()->FillRect(Rect(0, 0, W, H));
        StretchDrawResampled(Bitmap->Canvas(), Rect(0, 0, W, H), Picture.get(), OwnSize ? nullptr : XLanczosKernel());
        Bytes = PngBytes(Bitmap.get());
    });
    if (!Made || Bytes.empty())
        return false;
    if (!OpenClipboard(Form() && Form()->HandleAllocated() ? Form()->Handle() : nullptr))
        return false;
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, std::move(Bytes));
    CloseClipboard();
    return true;
}

void TXCustomColorDialog::StoreColor(TXModelColor& Target, TColor Value)
{
    if (Value == clNone) {
        Target = TXModelColor { 0, 0, {} };
        return;
    }
    Target = TXModelColor::FromColor(Value);
}

TColor TXCustomColorDialog::ReadColor(const TXModelColor& Source)
{
    return Source.Alpha != 0 ? Source.ToColor() : clNone;
}
