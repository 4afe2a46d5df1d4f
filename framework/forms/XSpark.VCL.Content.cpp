/*
 * Hosts content in controls. A registry of frame classes is tried in order to make a control for a
 * content object, and a placement calculation sizes that control within a box. A content frame
 * claims erasing itself and passes mouse enter and leave on to its parent, and a borderless form
 * paints a border ring. A float owns such a form and swaps the content control inside it:
 * ShowContent creates the new control before freeing the old one, and Notification clears the
 * float's pointers when the form or control is freed elsewhere.
 */
#include "framework/forms/XSpark.VCL.Content.h"
#include "framework/forms/XForms.h"
#include "framework/graphics/XMedia.Types.h"
#include "platform/rtl/Exceptions.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

X_REGISTER_CLASS(TXContentPlacement)
X_REGISTER_CLASS(TXContentFrame)
X_REGISTER_CLASS(TXContentForm)
X_REGISTER_CLASS(TXCustomContentFloat)
X_REGISTER_CLASS(TXContentFloat)

X_PUBLISHED(TXContentPlacement)
{
    X_PROP(AutoSize, AutoSize, SetAutoSize).Default(false);
    X_PROP(Position, Position, SetPosition).Default(cpAutoSize);
    X_PROP(Width, Width, SetWidth).Default(0);
    X_PROP(Height, Height, SetHeight).Default(0);
}

X_PUBLISHED(TXContentFloat)
{
    X_PROP_READONLY(ContentPlacement, ContentPlacement);
    X_PROP(Color, Color, SetColor);
    X_PROP(BorderColor, BorderColor, SetBorderColor).Default(clBtnText);
    X_PROP(BorderWidth, BorderWidth, SetBorderWidth).Default(0);
}

X_MESSAGES(TXContentFrame)
{
    X_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd);
    X_MESSAGE(CM_MOUSEENTER, CMMouseEnterLeave);
    X_MESSAGE(CM_MOUSELEAVE, CMMouseEnterLeave);
}

X_MESSAGES(TXContentForm)
{
    X_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd);
}

namespace {

// The factory: the frame classes in the order they registered.
std::vector<TXContentFrameEntry>& Factory()
{
    // A function-local static is built on first use, so registration from other units' static
    // initializers does not depend on their order.
    static std::vector<TXContentFrameEntry> Entries;
    return Entries;
}

// A product of sides scaled by a ratio: in 64 bits, rounded half to even,
// kept inside the Integer range.
Integer ScaledSide(Integer Side, Integer Numerator, Integer Denominator)
{
    // The product is taken in 64 bits so it cannot overflow Integer; e.g. side 300, box 1000,
    // natural 400 gives 300*1000/400 = 750.
    const double Value = std::nearbyint(double(Int64(Side) * Int64(Numerator)) / double(Denominator));
    return Integer(
        std::clamp(Value, double(std::numeric_limits<Integer>::min()), double(std::numeric_limits<Integer>::max())));
}

}

// ---- factory ----

Integer RegisterContentFrameClass(const TXContentFrameEntry& Entry)
{
    auto& Entries = Factory();
    // Registering a class already present returns its existing index and adds no duplicate.
    for (size_t I = 0; I < Entries.size(); ++I)
        if (Entries[I].FrameClass == Entry.FrameClass)
            return Integer(I);
    Entries.push_back(Entry);
    return Integer(Entries.size() - 1);
}

Integer ContentFrameClassCount()
{
    return Integer(Factory().size());
}

const TXContentFrameEntry& ContentFrameClass(Integer Index)
{
    // Both ends are checked before the size_t cast, which would turn a negative Index into a huge
    // one.
    if (Index < 0 || size_t(Index) >= Factory().size())
        throw EArgumentOutOfRangeException(u"Argument out of range");
    return Factory()[size_t(Index)];
}

TControl* CreateContentFrame(IInterface* Content, IXContentHost* Host, TSize& Size)
{
    // A copy: a frame class may register another while it is asked.
    const std::vector<TXContentFrameEntry> Entries = Factory();
    // The first entry that can show the content and returns a control wins; an entry whose
    // CreateFrame yields null lets later entries try, and null comes back when none does.
    for (const TXContentFrameEntry& E : Entries)
        if (E.CanShow(Content))
            if (TControl* Control = E.CreateFrame(Content, Host, Size))
                return Control;
    return nullptr;
}

void CalcContentPlacement(IXContentHost* Host, TSize Natural, TSize& Size, TSize& Box)
{
    TXContentPlacement* P = Host->GetContentPlacement();
    // Box starts as the placement's set width and height; only the fit modes and the default case
    // replace it.
    Box = { P->Width(), P->Height() };
    const Integer W = Natural.cx, H = Natural.cy;
    switch (P->Position()) {
    case cpCenter:
        // Centred content is shrunk only when it overflows the box in either direction; smaller
        // content keeps its natural size.
        if (Box.cx < W || Box.cy < H)
            CalcDownScaledBestFitSize(Size.cx, Size.cy, W, H, Box.cx, Box.cy);
        else
            Size = Natural;
        break;
    case cpBestFit: CalcBestFitSize(Size.cx, Size.cy, W, H, Box.cx, Box.cy); break;
    case cpStretch: Size = Box; break;
    case cpFitWidth:
        // The width fills the box and the height keeps the aspect ratio. A zero natural width
        // gives a zero size instead of dividing by zero, and the box shrinks to the result.
        Size = W != 0 ? TSize { Box.cx, ScaledSide(H, Box.cx, W) } : TSize {};
        Box = Size;
        break;
    case cpFitHeight:
        Size = H != 0 ? TSize { ScaledSide(W, Box.cy, H), Box.cy } : TSize {};
        Box = Size;
        break;
    default:
        // cpAutoSize and any other value show the content at its natural size in a box of the same
        // size.
        Size = Natural;
        Box = Natural;
        break;
    }
}

// ---- content frame ----

void TXContentFrame::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // Opaque and without the parent's background, which fits WMEraseBkgnd claiming the erase
    // without painting.
    FControlStyle.Exclude(csParentBackground);
    FControlStyle.Include(csOpaque);
    SetAutoScroll(false);
}

void TXContentFrame::WMEraseBkgnd(TMessage& Message)
{
    // Reports the background as erased without drawing, leaving the painting to the frame's
    // contents.
    Message.Result = 1;
}

void TXContentFrame::CMMouseEnterLeave(TMessage& Message)
{
    // The inherited handler may free the frame; the watch tells whether it did, so Parent() is
    // never read on a freed object.
    TLifeWatch Watch(LifeMark());
    X_INHERITED_MESSAGE(Message);
    if (!Watch.Freed() && Parent())
        Parent()->Perform(Message.Msg, Message.WParam, Message.LParam);
}

// ---- content form ----

void TXContentForm::SetBorderColor(TColor Value)
{
    FBorderColor = Value;
    Invalidate();
}

void TXContentForm::SetBorderWidth(Integer Value)
{
    FBorderWidth = Value;
    Invalidate();
}

void TXContentForm::WMEraseBkgnd(TMessage& Message)
{
    X_INHERITED_MESSAGE(Message);
    // Without a border, the inherited erase is all that happens.
    if (FBorderWidth <= 0)
        return;
    TOwnedPtr<TControlCanvas> Canvas(MakeOwned<TControlCanvas>());
    Canvas->SetControl(this);
    Canvas->SetHandle(HDC(Message.WParam));
    const TRect R = ClientRect();
    const Integer B = FBorderWidth;
    Canvas->Brush()->SetColor(FBorderColor);
    // Only the ring: the inside stays as the erase left it.
    for (const TRect& Strip :
        { TRect { R.Left, R.Top, R.Right, R.Top + B }, TRect { R.Left, R.Bottom - B, R.Right, R.Bottom },
            TRect { R.Left, R.Top, R.Left + B, R.Bottom }, TRect { R.Right - B, R.Top, R.Right, R.Bottom } })
        Canvas->FillRect(Strip);
    // The DC came with the message, so it is detached before the canvas is freed.
    Canvas->SetHandle(nullptr);
    Message.Result = 1;
}

// ---- content float ----

void TXCustomContentFloat::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FPlacement = MakeOwned<TXContentPlacement>();
    FBorderColor = clBtnText;
    FBorderWidth = 0;
    // At design time no form is made, so the setters and ShowContent check FForm for null.
    if (Designing(this))
        return;
    FForm = New<TXContentForm>(this);
    // Lets Notification learn when the form is freed elsewhere so it can drop FForm.
    FForm->FreeNotification(this);
    FForm->SetShowTaskBar(false);
    FForm->SetBorderColor(FBorderColor);
    FForm->SetBorderWidth(FBorderWidth);
    // The qualified calls run TForm's own setters, not any override in TXContentForm.
    FForm->TForm::SetBorderStyle(bsNone);
    FForm->SetFormStyle(fsNormal);
    if (Application)
        FForm->TForm::SetCaption(Application->Title());
}

void TXCustomContentFloat::BeforeDestruction()
{
    HideContent(false);
    inherited::BeforeDestruction();
}

void TXCustomContentFloat::SetColor(TColor Value)
{
    FColor = Value;
    if (FForm)
        FForm->SetColor(Value);
}

void TXCustomContentFloat::SetBorderColor(TColor Value)
{
    FBorderColor = Value;
    if (FForm)
        FForm->SetBorderColor(Value);
}

void TXCustomContentFloat::SetBorderWidth(Integer Value)
{
    // An unchanged width returns early, so the form is not invalidated for nothing.
    if (Value == FBorderWidth)
        return;
    FBorderWidth = Value;
    if (FForm)
        FForm->SetBorderWidth(Value);
}

void TXCustomContentFloat::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FForm) {
        FForm = nullptr;
        // Losing the form also drops the content that was shown in it.
        HideContent(false);
    }
    if (AComponent == FContent)
        FContent = nullptr;
}

void TXCustomContentFloat::ShowContent(IInterface* Content)
{
    TSize Size;
    TControl* Control = CreateContentFrame(Content, this, Size);
    // The old content goes even when no new control was made, so content nobody can show leaves
    // the float empty.
    if (FContent) {
        TControl* Old = FContent;
        // FContent is cleared before Free, so the removal notification from Old finds nothing left
        // to clear.
        FContent = nullptr;
        Old->Hide();
        Old->SetParent(nullptr);
        Old->Free();
    }
    // Without a form, as at design time, the new control is freed instead of being left without a
    // parent.
    if (!Control || !FForm) {
        if (Control)
            Control->Free();
        return;
    }
    FContent = Control;
    Control->FreeNotification(this);
    Control->SetParent(FForm);
    // The form keeps its position and is sized to the content plus the border on each side; e.g.
    // 300x200 with border 2 gives 304x204.
    FForm->SetBounds(FForm->Left(), FForm->Top(), Size.cx + 2 * FBorderWidth, Size.cy + 2 * FBorderWidth);
    CenterControlInArea(Control, FContentArea.cx, FContentArea.cy);
    Control->Show();
    FForm->Show();
}

void TXCustomContentFloat::HideContent(bool CloseForm)
{
    if (CloseForm && FForm)
        FForm->Close();
    if (!FContent)
        return;
    FContent->Hide();
    FContent->SetParent(nullptr);
    // While the float is being destroyed, the control is only unparented here, not freed.
    if (ComponentState().Contains(csDestroying))
        return;
    TControl* Old = FContent;
    FContent = nullptr;
    Old->Free();
}
