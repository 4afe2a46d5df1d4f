// Previews of design pages. TXCustomPreview shows a bitmap inside a border
// and sizes itself to a zoom inside its parent (a scroll box scrolls it);
// TXCustomPagePreview renders a page into that bitmap at the resolution
// that makes the page fill the control; TXPagePreview owns its page.
//
//     auto* Preview = New<TXPagePreview>(Form);
//     Preview->SetParent(ScrollBox);
//     Preview->Page()->RescaleTo(1920, 1080, 0, 0, 0, 0);
//     Preview->SetZoom(zoWidth);              // sizes, lays out and renders
#pragma once
#include "calendar_pages/XDesign.Page.h"
#include "framework/core/XCore.Engine.Progress.h"
#include "framework/core/XEngine.MsgWindows.h"
#include "framework/graphics/XMedia.Types.h"
#include "framework/graphics/XSkin.h"
#include "platform/gdi/Bitmap.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/vcl/Forms.h"

// How the shown size follows the page and the parent (TXZoomType): the
// page's own pixels, ZoomSize percent, the parent's width, its height, or
// the largest size of the page's proportions that fits both.
X_ENUM_INFO(TXZoomType, zoPixels, zoCustom, zoWidth, zoHeight, zoFit)

class TXCustomPreview : public TXSkinCustomControl {
    X_CLASS(TXCustomPreview, TXSkinCustomControl)
    X_DECLARE_MESSAGES(TXCustomPreview)
public:
    void Create(TComponent* AOwner) override;

    bool AutoCenter() const { return FAutoCenter; }
    void SetAutoCenter(bool Value);
    bool DragScroll() const { return FDragScroll; }
    void SetDragScroll(bool Value);
    TXZoomType Zoom() const { return FZoom; }
    void SetZoom(TXZoomType Value);
    Integer MinZoom() const { return FMinZoom; }
    void SetMinZoom(Integer Value);
    Integer MaxZoom() const { return FMaxZoom; }
    void SetMaxZoom(Integer Value);
    Integer ZoomSize() const { return FZoomSize; }
    void SetZoomSize(Integer Value);
    Integer BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(Integer Value);

    TBitmap* PreviewBitmap() const { return FPreviewBitmap.get(); }

    virtual void CenterInParent();
    virtual void UpdateViewSize() { }
    virtual void Relayout() { }
    virtual void Refresh() { }
    // Refresh now, or, while renders are held (THeldRenders), once the
    // last holder lets them go.
    void RequestRefresh();
    // Prints what the control shows as a job titled Title at DPI; nothing
    // here.
    virtual void Print(const String& Title, Integer DPI, TXProgress* Progress, bool Quick) { }

    // Holds back the renders the control is asked for while it lives (its
    // own resizes, RequestRefresh); the last holder to go renders once
    // when any was asked for meanwhile. A caller that changes the page in
    // several steps (its layout, its size, its defaults, then the window
    // it shows in) renders once at the end, not at each size the page
    // passes through on the way: a 4K page rendered three times held the
    // settings' opening for a tenth of a second. Refresh itself is never
    // held. Nothing renders while an error unwinds the holder.
    //
    //     {
    //         TXCustomPreview::THeldRenders Held(Preview);
    //         Preview->Page()->Assign(Layout);       // resizes: no render
    //         Preview->Page()->RescaleTo(W, H, 0, 0, 0, 0);
    //         Preview->RequestRefresh();
    //     }                                          // the one render
    class THeldRenders {
    public:
        explicit THeldRenders(TXCustomPreview* Preview);
        ~THeldRenders();
        THeldRenders(const THeldRenders&) = delete;
        THeldRenders& operator=(const THeldRenders&) = delete;

    private:
        TXCustomPreview* FPreview;
        TLifeWatch FWatch;
        int FUnwinding;
    };

protected:
    void Paint() override;
    void Resize() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

    // The control takes Width x Height at the content's origin, centred
    // where it is smaller than the parent when AutoCenter; a scrolling
    // parent keeps its scroll positions as fractions of its ranges.
    void SetViewSize(Integer Width, Integer Height);
    // The parent when it scrolls its children, else null.
    TScrollingWinControl* ScrollingParent() const;

    void WMEraseBkgnd(TMessage& Message);

private:
    void ApplyDragCursor();
    void DragTo(Integer X, Integer Y);

    bool FAutoCenter = true;
    bool FDragScroll = false;
    TXZoomType FZoom = zoFit;
    Integer FMinZoom = 10;
    Integer FMaxZoom = 500;
    Integer FZoomSize = 100;
    Integer FBorderWidth = 1;
    TOwnedPtr<TBitmap> FPreviewBitmap;
    bool FDragging = false;
    TPoint FDragStart {};
    bool FResizing = false;
    Integer FRendersHeld = 0;
    bool FRefreshOwed = false;
};

class TXCustomPagePreview : public TXCustomPreview {
    X_CLASS(TXCustomPagePreview, TXCustomPreview)
public:
    void Loaded() override;

    TXPageObject* Page() const { return FPage; }
    // Shows Page (not owned): its changes raise OnChanged, its size
    // changes lay the preview out again.
    void SetPage(TXPageObject* Value);

    // The shown size: the page's size at the zoom, plus the border.
    void UpdateViewSize() override;
    // UpdateViewSize, then the page's DPI that makes its width fill the
    // control (0, its own pixels, for zoPixels). A control too narrow for
    // its border shows nothing.
    void Relayout() override;
    // The screen render into Bitmap (32-bit, the page's size at its DPI).
    virtual bool RenderPage(TBitmap* Bitmap, bool SetLayoutNeeded, bool DoRelayout);
    // The print render into Bitmap (24-bit) at DPI; Progress, when given,
    // gets the items and three steps and ends at its maximum.
    virtual bool RenderToBitmap(TBitmap* Bitmap, Integer DPI, Integer ImageDPI, TXProgress* Progress = nullptr);
    // Prints the page (PrintDesignPage); nothing without a page. A failed
    // job raises EPrinter.
    void Print(const String& Title, Integer DPI, TXProgress* Progress, bool Quick) override;
    // Nothing shows: the control is narrower than its border.
    bool ShowsNothing() const { return FShowsNothing; }

    TXNotifyEvent OnChanged;
    TXNotifyEvent OnPageSizeChanged;

    void BeforeDestruction() override;

private:
    void BindPage();
    void PageChanged(TObject* Sender);
    void PageSizeChanged(TObject* Sender);

    TXPageObject* FPage = nullptr;
    bool FShowsNothing = false;
};

class TXPagePreview : public TXCustomPagePreview {
    X_CLASS(TXPagePreview, TXCustomPagePreview)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;

    // Renders the page into PreviewBitmap (layout asked and done) and
    // repaints; an empty bitmap when nothing shows.
    void Refresh() override;

private:
    TOwnedPtr<TXPageObject> FOwnedPage;
};
