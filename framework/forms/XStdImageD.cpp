/*
 * Provides picture and colour dialogs. A picture dialog keeps its own image object, made before
 * the inherited creation. It can render that image onto a filled 24-bit bitmap, at the image's own
 * size or resampled, then encode the bitmap as PNG and put it on the clipboard. The colour dialogs
 * store a TColor in a model colour whose alpha 0 stands for clNone. The standard colour dialog has
 * no form of its own: it hands its colour to a picker dialog, whose fallback is a small form built
 * here, and takes the colour back only on OK.
 */
#include "framework/forms/XStdImageD.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "platform/gdi/PngImage.h"
#include "framework/graphics/XGraphicCtrls.h"
#include "framework/graphics/XMedia.Converters.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Clipboard.h"

X_REGISTER_CLASS(TXCustomImageDialog)
X_REGISTER_CLASS(TXCustomImageGroupDialog)
X_REGISTER_CLASS(TXCustomColorDialog)
X_REGISTER_CLASS(TXCustomDoubleColorDialog)
X_REGISTER_CLASS(TXPickerColorDialog)
X_REGISTER_CLASS(TXStdColorDialog)

namespace {

constexpr Cardinal wStdColorCaption = 0x810008E1;
constexpr Cardinal wStdColorOK = 0x81004792;
constexpr Cardinal wStdColorCancel = 0x8100BEF5;

// The default text is used both when there is no language object and when the word comes back
// empty.
String DialogWord(Cardinal Id, const char16_t* Default)
{
    const String Text = Lg() ? Lg()->GetWord(Id) : String();
    return Text.empty() ? String(Default) : Text;
}

} // namespace

namespace {

// The caption of picture dialogs.
constexpr Cardinal wPicture = 0x8100E324;

// Unlike DialogWord there is no default: without a language object the caption is empty.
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
    // Copies Size bytes out of the stream's memory, so the string outlives the stream freed at
    // return.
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

std::string TXCustomImageDialog::ImagePng(Integer Width, Integer Height, TColor BgColor)
{
    std::string Bytes;
    // Whatever fails inside is caught with the read-failed code, and Made is then false, so the
    // caller gets an empty string.
    const bool Made = XGuarded(xecReadFailed, false, [&] {
        TOwnedPtr<TGraphic> Picture(FImage->ToGraphic());
        // No graphic means there is no picture to render, and the result is empty.
        if (!Picture)
            return;
        // Both sizes must be at least 1 to resample: Width 640 with Height 0 still renders at the
        // picture's own width and height.
        const bool OwnSize = Width < 1 || Height < 1;
        const Integer W = OwnSize ? Picture->Width() : Width;
        const Integer H = OwnSize ? Picture->Height() : Height;
        // Checked before any bitmap of that size is allocated.
        if (!StoredSizeUsable(W, H))
            return;
        TOwnedPtr<TBitmap> Bitmap(MakeOwned<TBitmap>());
        Bitmap->SetPixelFormat(pf24bit);
        Bitmap->SetSize(W, H);
        Bitmap->Canvas()->Brush()->SetColor(BgColor);
        // Filled first, so areas the picture leaves uncovered show BgColor.
        Bitmap->Canvas()->FillRect(Rect(0, 0, W, H));
        // At its own size no kernel is passed; only a requested size is resampled with Lanczos.
        StretchDrawResampled(Bitmap->Canvas(), Rect(0, 0, W, H), Picture.get(), OwnSize ? nullptr : XLanczosKernel());
        Bytes = PngBytes(Bitmap.get());
    });
    return Made ? Bytes : std::string();
}

bool TXCustomImageDialog::CopyImageToClipboard(Integer Width, Integer Height, TColor BgColor)
{
    std::string Bytes = ImagePng(Width, Height, BgColor);
    if (Bytes.empty())
        return false;
    // The form's window owns the clipboard only when its handle already exists; otherwise no
    // window is passed.
    if (!OpenClipboard(Form() && Form()->HandleAllocated() ? Form()->Handle() : nullptr))
        return false;
    // Emptying first is what lets the data set below replace the clipboard's contents.
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, std::move(Bytes));
    CloseClipboard();
    return true;
}

void TXCustomColorDialog::StoreColor(TXModelColor& Target, TColor Value)
{
    if (Value == clNone) {
        // clNone becomes a colour with alpha 0, which ReadColor turns back into clNone.
        Target = TXModelColor { 0, 0, {} };
        return;
    }
    Target = TXModelColor::FromColor(Value);
}

TColor TXCustomColorDialog::ReadColor(const TXModelColor& Source)
{
    // Any non-zero alpha counts as a set colour.
    return Source.Alpha != 0 ? Source.ToColor() : clNone;
}

std::function<void(TForm&, TXColorPicker&)>& TXPickerColorDialog::OnPickerShow()
{
    // One hook shared by every picker dialog; while it is empty, the form's OnShow does nothing.
    static std::function<void(TForm&, TXColorPicker&)> Hook;
    return Hook;
}

bool TXPickerColorDialog::ExecuteFallback()
{
    auto Px = [](Integer V) { return ScaleToDPI(V); };
    TOwnedPtr<TForm> Form = MakeOwned<TForm>(nullptr);
    Form->SetCaption(Title());
    Form->SetPosition(poScreenCenter);
    Form->SetBorderStyle(bsDialog);
    // The letters and captions at the screen's density, as the edits are.
    Form->Font()->SetHeight(-Px(12));
    auto* Picker = New<TXColorPicker>(Form.get());
    Picker->SetParent(Form.get());
    Picker->SetLeft(Px(8));
    Picker->SetTop(Px(8));
    Picker->SetColor(TColor(Color()));
    const Integer ButtonTop = Picker->Top() + Picker->Height() + Px(10);
    // The picker gets an 8-pixel margin on each side; the buttons sit 10 below it, are 23 high,
    // and have 8 below them.
    Form->SetClientSize(Picker->Width() + Px(16), ButtonTop + Px(23) + Px(8));
    auto* Ok = New<TButton>(Form.get());
    Ok->SetParent(Form.get());
    // The right edge leaves room for Cancel, the gap and the margin. At 96 dpi with a client width
    // of 300, OK starts at 300 - 164 = 136 and Cancel at 300 - 83 = 217.
    Ok->SetBounds(Form->ClientWidth() - Px(8 + 75 + 6 + 75), ButtonTop, Px(75), Px(23));
    Ok->SetCaption(DialogWord(wStdColorOK, u"OK"));
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    auto* Cancel = New<TButton>(Form.get());
    Cancel->SetParent(Form.get());
    Cancel->SetBounds(Form->ClientWidth() - Px(8 + 75), ButtonTop, Px(75), Px(23));
    Cancel->SetCaption(DialogWord(wStdColorCancel, u"Cancel"));
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
    TForm* Shown = Form.get();
    // The raw form pointer is used only while ShowModal runs, during which the owned form is
    // alive.
    Form->OnShow = [Shown, Picker](TObject*) {
        if (auto Hook = OnPickerShow())
            Hook(*Shown, *Picker);
    };
    // Closing the form any way but OK leaves the colour as it was.
    if (Form->ShowModal() != mrOk)
        return false;
    SetColor(Integer(Picker->Color()));
    return true;
}

void TXStdColorDialog::InitDialog()
{
    inherited::InitDialog();
    // Clearing both classes means no frame and no form of ours are built; ShowModalForm supplies
    // the chooser.
    SetFrameClass(nullptr);
    SetFormClass(nullptr);
    SetCaption(DialogWord(wStdColorCaption, u"Color"));
}

void TXStdColorDialog::LanguageChanged()
{
    // Captioned before the inherited handling, so that handling sees the new word.
    SetCaption(DialogWord(wStdColorCaption, u"Color"));
    inherited::LanguageChanged();
}

Integer TXStdColorDialog::ShowModalForm()
{
    // Made without an owner and freed by the owned pointer when the method returns.
    TOwnedPtr<TXPickerColorDialog> Chooser(New<TXPickerColorDialog>(nullptr));
    Chooser->SetTitle(Caption());
    // A cleared colour (alpha 0) starts the chooser on black.
    Chooser->SetColor(Integer(Color().Alpha != 0 ? GetColor() : clBlack));
    // The chooser pumps messages: a handler may free the dialog meanwhile.
    TLifeWatch Watch(FLife);
    const bool Chosen = Chooser->Execute();
    // Once the dialog is freed, its members must not be touched, so SetColor is skipped and the
    // answer is the cancel value 2.
    if (Watch.Freed() || !Chosen)
        return 2;
    SetColor(TColor(Chooser->Color()));
    return 1;
}
