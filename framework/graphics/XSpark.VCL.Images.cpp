/*
 * Shows one stored picture inside a graphic control. Paint draws the optional outer bevel, clips
 * to the rectangle inside it and hands that rectangle to DrawPicture, which chooses a drawing
 * helper by placement. Pictures arrive through SetImageObject, which AssignImage wraps with
 * resizing and a repaint; AssignBestImage picks one entry of a collection by width, and observer
 * subscriptions feed change notifications back into AssignImage. AdjustSize sizes the control to
 * the picture plus its frames. TXContainedImage creates its own picture object before the
 * inherited Create and copies incoming pictures into it instead of pointing at them.
 */
#include "framework/graphics/XSpark.VCL.Images.h"
#include "platform/gdi/Icon.h"
#include "platform/gdi/Region.h"
#include "framework/graphics/XMedia.Drawing.h"
#include "platform/vcl/Themes.h"
#include <optional>

X_REGISTER_CLASS(TXImage)
X_REGISTER_CLASS(TXContainedImage)

X_MESSAGES(TXImage)
{
    X_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd);
}

namespace {

// A picture to draw: an object with bytes of a picture class.
bool HasPicture(TXImageObject* Object)
{
    // All four checks must hold: a null object, no stream, an empty stream or an empty class name
    // each count as no picture, so painting, erasing and sizing leave it alone.
    return Object && Object->DataStream() && Object->DataStream()->Size() > 0 && !Object->DataClass().empty();
}

// The size of the icon entry nearest Size x Size; false for bytes that are
// no icon directory.
bool NearestIconSize(TXImageObject* Object, Integer Size, TXSize& Result)
{
    TMemoryStream* Data = Object->DataStream();
    TIconFile File;
    if (!ReadIconFile({ static_cast<const Byte*>(Data->Memory()), size_t(Data->Size()) }, File))
        return false;
    // The same Size is passed as both width and height; the chosen entry may be of another size,
    // and its actual width and height are what is returned.
    const TIconEntry& Entry = File.Entries[SelectIconEntry(File, Size, Size, 32)];
    Result = { Entry.Width, Entry.Height };
    return true;
}

// Left and top in the first colour, right and bottom in the second.
struct TBevelColors {
    TColor TopLeft;
    TColor BottomRight;
};

// Lowered puts the shadow top-left and the highlight bottom-right, raised swaps them, and any
// other cut draws both sides in the shadow colour.
TBevelColors BevelColors(TBevelCut Cut, TColor Shadow, TColor Highlight)
{
    switch (Cut) {
    case bvLowered: return { Shadow, Highlight };
    case bvRaised: return { Highlight, Shadow };
    default: return { Shadow, Shadow };
    }
}

// Gives the canvas back the clip it had, whatever the drawing does.
class TClipHolder {
public:
    explicit TClipHolder(TCanvas* Canvas)
        : FCanvas(Canvas)
    {
        // The clip is copied only when the canvas has one; without one the destructor resets the
        // clip instead of restoring a region.
        if (const TRegion* Clip = Canvas->ClipRegion())
            FSaved = *Clip;
    }
    ~TClipHolder()
    {
        if (FSaved)
            FCanvas->SetClipRegion(*FSaved);
        else
            FCanvas->ResetClip();
    }
    // Copying is deleted so that exactly one holder restores the clip, exactly once.
    TClipHolder(const TClipHolder&) = delete;
    TClipHolder& operator=(const TClipHolder&) = delete;

private:
    TCanvas* FCanvas;
    std::optional<TRegion> FSaved;
};

// A system colour as the active style paints it.
TColor StyledSystemColor(TColor Color)
{
    TCustomStyleServices* Style = ::StyleServices();
    // With no style services or a disabled style, the colour passes through unchanged.
    return Style && Style->Enabled() ? Style->GetSystemColor(Color) : Color;
}

TColor ShadowColor()
{
    return StyledSystemColor(clBtnShadow);
}

TColor HighlightColor()
{
    return StyledSystemColor(clBtnHighlight);
}

} // namespace

// ---- TXImage ----

void TXImage::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FBgColor = clBtnFace;
}

void TXImage::Loaded()
{
    inherited::Loaded();
    // AdjustSize returns early while loading, so it has to run again here once the streamed
    // properties are all in place.
    if (FAutoSize)
        AdjustSize();
}

void TXImage::SetImageObject(TXNamedPersistent* Value)
{
    // A value of another class leaves FImageObject null, and the control then shows nothing.
    FImageObject = DynamicCast<TXImageObject>(Value);
}

void TXImage::AssignImage(TXNamedPersistent* Value)
{
    SetImageObject(Value);
    if (FAutoSize)
        AdjustSize();
    Repaint();
}

void TXImage::AssignImageItem(TXImageItem* Item)
{
    AssignImage(Item ? Item->ImageData() : nullptr);
}

void TXImage::AssignBestImage(TXImageCollection* Collection)
{
    if (!Collection || Collection->Count() == 0) {
        AssignImage(nullptr);
        return;
    }
    TXImageObject* Best = Collection->Items(0)->ImageData();
    // Example: ImageSize 32 and widths 64, 48, 16 in that order; 64 is above 32 and 48 is at least
    // 32, so 48 replaces it; 16 is below 32, so 48 stays. A candidate narrower than ImageSize
    // never replaces the pick, and once the pick is at most ImageSize nothing does.
    if (FImageSize > 0)
        for (Integer I = 1; I < Collection->Count(); ++I) {
            TXImageObject* Candidate = Collection->Items(I)->ImageData();
            if (Best && Candidate && Best->Width() > FImageSize && Candidate->Width() >= FImageSize)
                Best = Candidate;
        }
    AssignImage(Best);
}

void TXImage::SetAutoSize(bool Value)
{
    // Only switching on resizes; switching off keeps the current bounds.
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    if (FAutoSize)
        AdjustSize();
}

void TXImage::SetPosition(TXImagePosition Value)
{
    FPosition = Value;
    Invalidate();
}

void TXImage::SetResample(bool Value)
{
    FResample = Value;
    Invalidate();
}

void TXImage::SetBevelStyle(TBevelCut Value)
{
    FBevelStyle = Value;
    if (FAutoSize)
        AdjustSize();
    Invalidate();
}

void TXImage::SetImageBevelStyle(TBevelCut Value)
{
    FImageBevelStyle = Value;
    if (FAutoSize)
        AdjustSize();
    Invalidate();
}

void TXImage::SetBgColor(TColor Value)
{
    FBgColor = Value;
    Invalidate();
}

void TXImage::SetImageSize(Integer Value)
{
    if (FImageSize == Value)
        return;
    FImageSize = Value;
    // AdjustSize does nothing unless AutoSize is on, so with it off a new preferred size only
    // affects the next AssignBestImage.
    AdjustSize();
}

void TXImage::ObserveTopic(IXObservable* Observable, const String& Topic, TClass AspectClass)
{
    // Other aspect classes and a null observable are ignored without subscribing.
    if (!Observable || AspectClass != TXImageObjectChangedAspect::StaticClass())
        return;
    // The keeper ends the subscription when the control goes first; the
    // observable going first detaches it.
    IPtr<IXObserverKeeper> Keeper;
    const auto Handler = TXNotificationHandler::Of<&TXImage::ImageObjectChanged>(this);
    // An empty topic subscribes to every notification of the aspect class; otherwise only to that
    // topic.
    if (Topic.empty())
        Observable->SubscribeKeeper(AspectClass, Keeper, nullptr, Handler);
    else
        Observable->SubscribeTopicKeeper(Topic, AspectClass, Keeper, nullptr, Handler);
    // Only a keeper actually handed back is stored; holding it in FSubscriptions ties its lifetime
    // to the control's.
    if (Keeper)
        FSubscriptions.push_back(std::move(Keeper));
}

void TXImage::Observe(IXObservable* Observable, TClass AspectClass)
{
    ObserveTopic(Observable, String(), AspectClass);
}

void TXImage::ImageObjectChanged(IXNotification* Notification)
{
    // Notifications carrying another aspect are ignored; the aspect's Value still goes through
    // SetImageObject, which filters out non-picture objects.
    if (auto* Aspect = DynamicCast<TXImageObjectChangedAspect>(Notification->GetAspect()))
        AssignImage(Aspect->Value);
}

void TXImage::AdjustSize()
{
    if (ComponentState().Contains(csLoading) || !FAutoSize || !HasPicture(FImageObject))
        return;
    // Each active bevel adds 2 pixels, one on each side: both bevels around a 48x32 picture give a
    // 52x36 control.
    Integer A = 0;
    if (FBevelStyle != bvNone)
        A += 2;
    if (FImageBevelStyle != bvNone)
        A += 2;
    TXSize Icon;
    // For an icon with a preferred size, the picture object's own width and height are overwritten
    // with those of the nearest entry; if the bytes are no icon directory they stay as they were.
    if (FImageSize > 0 && FImageObject->IsIcon() && NearestIconSize(FImageObject, FImageSize, Icon)) {
        FImageObject->SetWidth(Icon.Width);
        FImageObject->SetHeight(Icon.Height);
    }
    // Left and top are kept; only width and height change.
    SetBounds(Left(), Top(), FImageObject->Width() + A, FImageObject->Height() + A);
}

void TXImage::WMEraseBkgnd(TMessage& Message)
{
    // An opaque picture covers what the background would show.
    if (HasPicture(FImageObject) && !FImageObject->IsTransparent()) {
        Message.Result = 1;
        return;
    }
    // Transparent pictures and the no-picture case fall through to the inherited background erase.
    X_INHERITED_MESSAGE(Message);
}

void TXImage::Paint()
{
    inherited::Paint();
    TCanvas* C = Canvas();
    C->Brush()->SetColor(FBgColor);
    const TRect Client = ClientRect();
    if (FBevelStyle != bvNone) {
        const TBevelColors Frame = BevelColors(FBevelStyle, ShadowColor(), HighlightColor());
        DrawBevelFrame(C, Client, Frame.TopLeft, Frame.BottomRight);
    }
    if (!HasPicture(FImageObject))
        return;
    TRect R = Client;
    if (FBevelStyle != bvNone)
        R = { R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1 };
    // A covering placement draws past its rectangle; the frame stays.
    TClipHolder Clip(C);
    // This narrows whatever clip was already set; the holder puts it back when Paint returns.
    IntersectClipRect(C, R.Left, R.Top, R.Right, R.Bottom);
    DrawPicture(R);
}

void TXImage::DrawPicture(const TRect& R)
{
    TCanvas* C = Canvas();
    // Without Resample the helpers receive a null kernel.
    const TXFilterKernel* Kernel = FResample ? XLanczosKernel() : nullptr;
    switch (FPosition) {
    // ipDefault places the picture at R's top-left corner and uses neither the kernel nor
    // ImageBevelStyle.
    case ipDefault: DrawImageObjectAt(C, R.Left, R.Top, FImageObject); break;
    case ipBestFit:
        if (FImageBevelStyle == bvNone)
            DrawImageObjectDownScaledBestFit(C, R, FImageObject, Kernel);
        else {
            const TBevelColors Frame = BevelColors(FImageBevelStyle, ShadowColor(), HighlightColor());
            // The frame colours are passed bottom-right first, then top-left.
            DrawImageObjectDownScaledFramed(C, R, FImageObject, Kernel, Frame.BottomRight, Frame.TopLeft);
        }
        break;
    case ipCenter: DrawImageObjectCenter(C, R, FImageObject, Kernel); break;
    // Any other placement stretches the picture to R.
    default: DrawImageObjectStretch(C, R, FImageObject, Kernel); break;
    }
}

// ---- TXContainedImage ----

void TXContainedImage::Create(TComponent* AOwner)
{
    // FOwnImage exists before the inherited Create runs, so the overridden SetImageObject finds an
    // object to copy into should it be reached then; afterwards FImageObject points at it for
    // good, since the override never reassigns it.
    FOwnImage.reset(New<TXImageObject>());
    inherited::Create(AOwner);
    FImageObject = FOwnImage.get();
}

void TXContainedImage::SetImageObject(TXNamedPersistent* Value)
{
    // Handing the control its own object back does nothing, so the object is never assigned onto
    // itself.
    if (Value == FOwnImage.get())
        return;
    if (Value)
        FOwnImage->Assign(Value);
    else
        FOwnImage->Clear();
}
