#include "calendar_pages/XDesign.RichText.h"
#include "calendar_pages/XDesign.Items.h"
#include "framework/forms/XSpark.VCL.RichEdit.h"
#include "platform/win/WinApi.h"
#include <algorithm>

namespace {

// Whatever a height allows, no text is laid out taller than this (about
// 2.7 m of text at screen resolution): the layout's work stays bounded.
constexpr Integer MaxLayoutPixels = 100000;

// The hidden parent of a render's control: pages render where no main
// form exists, so the control hangs below the desktop, never shown.
TOwnedPtr<TWinControl> OffScreenHost()
{
    TOwnedPtr<TWinControl> Host(New<TWinControl>(static_cast<TComponent*>(nullptr)));
    Host->SetVisible(false);
    Host->SetParentWindow(GetDesktopWindow());
    return Host;
}

}

bool RenderDesignNote(TStream* Stream, TBitmap* Bitmap, const TXRichMargins& Margins, Integer MaxHeight, Integer Width)
{
    Bitmap->SetSize(0, 0);
    const Integer Height = std::min(MaxHeight, MaxLayoutPixels);
    if (Width <= 0 || Height <= 0 || !DesignBitmapFits(Width, Height))
        return true;
    TOwnedPtr<TWinControl> Host = OffScreenHost();
    const bool Fitted = RenderRichStreamToBitmap(Host.get(), Stream, Bitmap, Width, Height, Margins.Left, Margins.Top,
        Margins.Right, Margins.Bottom);
    if (Bitmap->Height() <= 0)
        Bitmap->SetSize(0, 0);
    return Fitted;
}

Integer RenderRichTextToMetafile(const String& Text, TMetafile* Metafile, Integer Width, const TXRichMargins& Margins)
{
    Metafile->Clear();
    if (Text.empty() || Width <= 0 || !DesignBitmapFits(Width, 1))
        return 0;
    TOwnedPtr<TWinControl> Host = OffScreenHost();
    TOwnedPtr<TXRichEdit> Edit(New<TXRichEdit>(Host.get()));
    Edit->SetVisible(false);
    Edit->SetParent(Host.get());
    Edit->SetBounds(0, 0, Width, 600);
    Edit->SetRichText(Text);
    // A metafile frame is at most the picture cap tall.
    Integer Height = 65535;
    Edit->RenderToMetafile(Metafile, Width, Height, Margins.Left, Margins.Top, Margins.Right, Margins.Bottom);
    return Height;
}
