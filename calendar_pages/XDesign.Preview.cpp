/*
 * Implements a preview control that shows a bitmap sized by a zoom mode, a page preview that
 * renders a design page into it, and a preview that owns its page. Zoom and border setters
 * recompute the view size. That resizes and recentres the control in its parent and keeps each
 * scroll bar at the same fraction of its range. A resize recentres, relays out the page and
 * requests a refresh, which a THeldRenders scope defers until the outermost holder ends. The page
 * preview hooks the page's change and size events and unhooks them when the page is replaced or
 * the preview is destroyed.
 */
#include "calendar_pages/XDesign.Preview.h"
#include "calendar_pages/XDesign.Printing.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/graphics/XMedia.Types.h"
#include "platform/win/Messages.h"
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

X_REGISTER_CLASS(TXCustomPreview)
X_REGISTER_CLASS(TXCustomPagePreview)
X_REGISTER_CLASS(TXPagePreview)

X_PUBLISHED(TXCustomPreview)
{
    X_PROP(AutoCenter, AutoCenter, SetAutoCenter).Default(true);
    X_PROP(DragScroll, DragScroll, SetDragScroll).Default(false);
    X_PROP(Zoom, Zoom, SetZoom).Default(zoFit);
    X_PROP(MinZoom, MinZoom, SetMinZoom).Default(10);
    X_PROP(MaxZoom, MaxZoom, SetMaxZoom).Default(500);
    X_PROP(ZoomSize, ZoomSize, SetZoomSize).Default(100);
    X_PROP(BorderWidth, BorderWidth, SetBorderWidth).Default(1);
}

X_PUBLISHED(TXCustomPagePreview)
{
    D.Event(u"OnChanged", &TXCustomPagePreview::OnChanged);
    D.Event(u"OnPageSizeChanged", &TXCustomPagePreview::OnPageSizeChanged);
}

X_MESSAGES(TXCustomPreview)
{
    X_MESSAGE(WM_ERASEBKGND, WMEraseBkgnd);
}

// ---- preview ----

void TXCustomPreview::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FPreviewBitmap = MakeOwned<TBitmap>();
    FPreviewBitmap->SetPixelFormat(pf32bit);
}

void TXCustomPreview::SetAutoCenter(bool Value)
{
    FAutoCenter = Value;
    CenterInParent();
}

void TXCustomPreview::SetDragScroll(bool Value)
{
    FDragScroll = Value;
    ApplyDragCursor();
}

void TXCustomPreview::ApplyDragCursor()
{
    // The drag cursor shows only when drag scrolling is on and the zoom is not Fit.
    SetCursor(FDragScroll && FZoom != zoFit ? crXHMove : crDefault);
}

void TXCustomPreview::SetZoom(TXZoomType Value)
{
    if (FZoom != Value)
        FZoom = Value;
    // The cursor and view size are recomputed even when the zoom is unchanged.
    ApplyDragCursor();
    UpdateViewSize();
}

void TXCustomPreview::SetMinZoom(Integer Value)
{
    FMinZoom = Value;
    // Raising the minimum above the current zoom size pulls the zoom size up with it.
    if (FZoomSize < Value)
        FZoomSize = Value;
    UpdateViewSize();
}

void TXCustomPreview::SetMaxZoom(Integer Value)
{
    FMaxZoom = Value;
    if (FZoomSize > Value)
        FZoomSize = Value;
    UpdateViewSize();
}

void TXCustomPreview::SetZoomSize(Integer Value)
{
    // The upper bound first: bounds that cross keep the lower one.
    Value = std::max(std::min(Value, FMaxZoom), FMinZoom);
    // Example: with bounds 10 and 500, 700 becomes 500 and 5 becomes 10. With min 300 and max 200
    // every value becomes 300. An unchanged result skips the relayout.
    if (Value == FZoomSize)
        return;
    FZoomSize = Value;
    UpdateViewSize();
}

void TXCustomPreview::SetBorderWidth(Integer Value)
{
    FBorderWidth = Value;
    UpdateViewSize();
    // A border change alters both the view size and what Paint draws, so the control is also
    // repainted.
    Refresh();
}

TScrollingWinControl* TXCustomPreview::ScrollingParent() const
{
    return DynamicCast<TScrollingWinControl>(Parent());
}

void TXCustomPreview::CenterInParent()
{
    if (!FAutoCenter || !Parent())
        return;
    const Integer PW = Parent()->ClientWidth(), PH = Parent()->ClientHeight();
    // Each axis is centred only when the control is smaller than the parent's client area;
    // otherwise it sits at 0.
    SetBounds(Width() < PW ? (PW - Width()) / 2 : 0, Height() < PH ? (PH - Height()) / 2 : 0, Width(), Height());
}

void TXCustomPreview::SetViewSize(Integer AWidth, Integer AHeight)
{
    TScrollingWinControl* Scroller = ScrollingParent();
    // Each bar's position is saved as a fraction of its range, and the bar is set to 0 so
    // SetBounds works in unscrolled coordinates. The same fraction of the new range is restored
    // afterwards. Example: position 300 of range 1200 is 0.25, so a new range of 2000 gives 500.
    double Fraction[2] = { 0, 0 };
    TControlScrollBar* Bars[2] = { nullptr, nullptr };
    if (Scroller) {
        Bars[0] = Scroller->HorzScrollBar();
        Bars[1] = Scroller->VertScrollBar();
        for (int I = 0; I < 2; ++I) {
            if (Bars[I]->Range() > 0)
                Fraction[I] = double(Bars[I]->Position()) / Bars[I]->Range();
            Bars[I]->SetPosition(0);
        }
    }
    Integer L = 0, T = 0;
    // The same centring as CenterInParent, but from the new size rather than the current one.
    if (FAutoCenter && Parent()) {
        const Integer PW = Parent()->ClientWidth(), PH = Parent()->ClientHeight();
        if (AWidth < PW)
            L = (PW - AWidth) / 2;
        if (AHeight < PH)
            T = (PH - AHeight) / 2;
    }
    SetBounds(L, T, AWidth, AHeight);
    for (int I = 0; I < 2; ++I)
        if (Bars[I])
            Bars[I]->SetPosition(Integer(std::nearbyint(Fraction[I] * Bars[I]->Range())));
}

void TXCustomPreview::Paint()
{
    TCanvas* C = Canvas();
    const TRect Client = ClientRect();
    // The margin round the bitmap, then the bitmap: nothing is painted
    // twice, so the background needs no erasing.
    const TRect Inner = Rect(FBorderWidth, FBorderWidth, FBorderWidth + FPreviewBitmap->Width(),
        FBorderWidth + FPreviewBitmap->Height());
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    // The four fills cover the strips above, below, left and right of the bitmap. The max with 0
    // turns a negative border into empty strips instead of inverted ones.
    C->FillRect(Rect(0, 0, Client.Right, std::max(Inner.Top, 0)));
    C->FillRect(Rect(0, Inner.Bottom, Client.Right, Client.Bottom));
    C->FillRect(Rect(0, Inner.Top, std::max(Inner.Left, 0), Inner.Bottom));
    C->FillRect(Rect(Inner.Right, Inner.Top, Client.Right, Inner.Bottom));
    if (!FPreviewBitmap->Empty())
        C->Draw(FBorderWidth, FBorderWidth, FPreviewBitmap.get());
    // A border of one pixel or more gets a one-pixel black frame round the whole client area,
    // drawn over the margin.
    if (FBorderWidth >= 1) {
        C->Brush()->SetStyle(bsClear);
        C->Pen()->SetStyle(psSolid);
        C->Pen()->SetWidth(1);
        C->Pen()->SetColor(clBlack);
        C->Rectangle(Client);
    }
}

void TXCustomPreview::Resize()
{
    inherited::Resize();
    // FResizing stops re-entry while Relayout and the refresh resize the control again. Loading
    // and design time skip the work.
    if (FResizing || ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning))
        return;
    FResizing = true;
    // Relayout or the refresh may free the control, so the watch is checked before the flag is
    // touched.
    TLifeWatch Watch(LifeMark());
    CenterInParent();
    Relayout();
    RequestRefresh();
    if (!Watch.Freed())
        FResizing = false;
}

void TXCustomPreview::RequestRefresh()
{
    // While renders are held, the refresh is only recorded; the outermost THeldRenders performs it
    // once.
    if (FRendersHeld > 0)
        FRefreshOwed = true;
    else
        Refresh();
}

TXCustomPreview::THeldRenders::THeldRenders(TXCustomPreview* Preview)
    : FPreview(Preview)
    , FWatch(Preview->LifeMark())
    , FUnwinding(std::uncaught_exceptions())
{
    ++FPreview->FRendersHeld;
}

TXCustomPreview::THeldRenders::~THeldRenders()
{
    // The refresh runs only if the control still exists, this is the outermost holder, a refresh
    // was owed and no newer exception is unwinding. The owed flag is cleared before that last
    // test, so a refresh owed during unwinding is dropped.
    if (FWatch.Freed() || --FPreview->FRendersHeld > 0 || !std::exchange(FPreview->FRefreshOwed, false) ||
        std::uncaught_exceptions() > FUnwinding)
        return;
    // A destructor lets nothing through: a render that fails is recorded
    // as any failed step is.
    XGuarded(xecUnspecified, false, [&] { FPreview->Refresh(); });
}

void TXCustomPreview::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    // Dragging starts only with the left button, drag scrolling on and a scrolling parent.
    if (Button == mbLeft && FDragScroll && ScrollingParent()) {
        FDragging = true;
        FDragStart = Point(X, Y);
    }
    inherited::MouseDown(Button, Shift, X, Y);
}

void TXCustomPreview::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
    if (FDragging)
        DragTo(X, Y);
    inherited::MouseMove(Shift, X, Y);
}

void TXCustomPreview::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    if (FDragging && Button == mbLeft) {
        DragTo(X, Y);
        FDragging = false;
    }
    inherited::MouseUp(Button, Shift, X, Y);
}

void TXCustomPreview::DragTo(Integer X, Integer Y)
{
    // The content moves with the pointer: the control follows the scroll,
    // so the press point stays under the pointer.
    TScrollingWinControl* Scroller = ScrollingParent();
    if (!Scroller)
        return;
    TControlScrollBar* H = Scroller->HorzScrollBar();
    TControlScrollBar* V = Scroller->VertScrollBar();
    // Example: pressing at x 100 and moving to 140 moves the bar back 40, and the control moves 40
    // right with it.
    H->SetPosition(H->Position() - (X - FDragStart.X));
    V->SetPosition(V->Position() - (Y - FDragStart.Y));
}

void TXCustomPreview::WMEraseBkgnd(TMessage& Message)
{
    // A result of 1 reports the background as erased, so nothing clears it before Paint, which
    // sets every pixel itself.
    Message.Result = 1;
}

// ---- page preview ----

void TXCustomPagePreview::Loaded()
{
    inherited::Loaded();
    BindPage();
}

void TXCustomPagePreview::BeforeDestruction()
{
    // Detaching clears the page's event hooks, whose lambdas capture this preview, before it goes.
    SetPage(nullptr);
    inherited::BeforeDestruction();
}

void TXCustomPagePreview::SetPage(TXPageObject* Value)
{
    if (FPage == Value)
        return;
    if (FPage) {
        // Both hooks are set to null, replacing whatever handlers the old page held.
        FPage->OnChange = nullptr;
        FPage->OnSizeChanged = nullptr;
    }
    FPage = Value;
    BindPage();
}

void TXCustomPagePreview::BindPage()
{
    if (!FPage)
        return;
    // The lambdas capture this, so SetPage with another page or null must run before the preview
    // is destroyed.
    FPage->OnChange = [this](TObject* Sender) { PageChanged(Sender); };
    FPage->OnSizeChanged = [this](TObject* Sender) { PageSizeChanged(Sender); };
}

void TXCustomPagePreview::PageChanged(TObject* Sender)
{
    if (OnChanged)
        OnChanged(this);
}

void TXCustomPagePreview::PageSizeChanged(TObject* Sender)
{
    Relayout();
}

void TXCustomPagePreview::UpdateViewSize()
{
    if (!FPage)
        return;
    // The border on both sides, taken out of the room and added back to the view size at the end.
    const Integer B = 2 * BorderWidth();
    Integer W = FPage->Width(), H = FPage->Height();
    // The room the parent gives: its client area, less a bar it may show.
    auto Room = [&](TScrollBarKind Kind) -> Integer {
        if (!Parent())
            return 0;
        Integer Size = Kind == sbVertical ? Parent()->ClientWidth() : Parent()->ClientHeight();
        if (TScrollingWinControl* Scroller = ScrollingParent()) {
            // The bar that scrolls along the other axis takes room across this one.
            TControlScrollBar* Bar = Kind == sbVertical ? Scroller->VertScrollBar() : Scroller->HorzScrollBar();
            if (Bar->IsScrollBarVisible())
                Size += Bar->Size();
            if (Bar->Visible())
                Size -= Bar->Size();
        }
        return Size - B;
    };
    switch (Zoom()) {
    case zoCustom:
        // Only hi-metric pages are scaled: width times screen pixels per inch times the zoom
        // percent over 2540. Example: a page 21000 wide at 96 ppi and 100% gives 794 pixels. Pixel
        // pages keep their size.
        if (FPage->Units() == muHiMetric) {
            // Hundredths of a millimetre: 2540 to the inch.
            const double Scale = double(Screen ? Screen->PixelsPerInch() : 96) * ZoomSize() / 100.0 / 2540.0;
            W = Integer(std::nearbyint(W * Scale));
            H = Integer(std::nearbyint(H * Scale));
        }
        break;
    case zoWidth: {
        const Integer Width = Room(sbVertical);
        // The height follows the page's ratio. Example: a 2100 by 2970 page in 600 of room gives
        // 600 by 849; a zero-width page gives height 0.
        H = W > 0 ? Integer(std::nearbyint(double(H) * Width / W)) : 0;
        W = Width;
        break;
    }
    case zoHeight: {
        const Integer Height = Room(sbHorizontal);
        W = H > 0 ? Integer(std::nearbyint(double(W) * Height / H)) : 0;
        H = Height;
        break;
    }
    case zoFit: {
        const Integer PW = W, PH = H;
        CalcBestFitSize(W, H, PW, PH, Room(sbVertical), Room(sbHorizontal));
        break;
    }
    case zoPixels: break;
    }
    // Room less the border can be negative, so both sizes are floored at 0 before the border is
    // added.
    SetViewSize(std::max(W, 0) + B, std::max(H, 0) + B);
}

void TXCustomPagePreview::Relayout()
{
    if (!FPage)
        return;
    UpdateViewSize();
    FShowsNothing = false;
    // Pixels zoom sets the page's int property 0 to 0, and a zero-width page sets it to 128. Both
    // return before the division by the width.
    if (Zoom() == zoPixels) {
        FPage->SetIntProp(0, 0);
        return;
    }
    if (FPage->Width() == 0) {
        FPage->SetIntProp(0, 128);
        return;
    }
    // The control width less both borders, times 2540 over the page width, rounded. Example: width
    // 802, border 1, page width 21000 gives 96.76, so 97; the value is capped at 65535.
    const double Dpi = std::nearbyint((double(Width()) * 2540 - double(BorderWidth()) * 5080) / FPage->Width());
    // Narrower than its border: there is no room for the page at all.
    if (Dpi <= 0) {
        FShowsNothing = true;
        return;
    }
    FPage->SetIntProp(0, Integer(std::min(Dpi, 65535.0)));
}

bool TXCustomPagePreview::RenderPage(TBitmap* Bitmap, bool SetLayoutNeeded, bool DoRelayout)
{
    if (!FPage)
        return false;
    // SetLayoutNeeded forces a new layout at the next render; DoRelayout is passed on as the
    // page's ForceLayout.
    if (SetLayoutNeeded)
        FPage->LayoutNeeded = true;
    return FPage->RenderPage(Bitmap, DoRelayout);
}

bool TXCustomPagePreview::RenderToBitmap(TBitmap* Bitmap, Integer DPI, Integer ImageDPI, TXProgress* Progress)
{
    if (!FPage)
        return false;
    if (Progress) {
        // The maximum counts the bitmap step taken here, the page's layout and background steps,
        // and one step per item.
        Progress->SetMax(Cardinal(FPage->AllItems()->Count() + 3));
        Progress->StepIt(); // the bitmap
    }
    // The progress ends also when the render fails.
    struct TEnd {
        TXProgress* Progress;
        ~TEnd()
        {
            // Runs on return and on an exception alike, so the bar always ends full.
            if (Progress)
                Progress->SetPosition(Progress->Max());
        }
    } End { Progress };
    return FPage->RenderToBitmap(Bitmap, DPI, ImageDPI, dpf24Bit, Progress);
}

void TXCustomPagePreview::Print(const String& Title, Integer DPI, TXProgress* Progress, bool Quick)
{
    if (FPage)
        PrintDesignPage(FPage, Title, DPI, Progress, Quick);
}

// ---- owned page ----

void TXPagePreview::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The preview owns its page; BeforeDestruction detaches it before the owned pointer frees it.
    FOwnedPage.reset(New<TXPageObject>());
    SetPage(FOwnedPage.get());
}

void TXPagePreview::BeforeDestruction()
{
    SetPage(nullptr);
    inherited::BeforeDestruction();
}

void TXPagePreview::Refresh()
{
    // A preview with no room for the page, or a failed render, shows an empty bitmap. Either way
    // the control is invalidated so it repaints.
    if (ShowsNothing() || !RenderPage(PreviewBitmap(), true, true))
        PreviewBitmap()->SetSize(0, 0);
    Invalidate();
}
