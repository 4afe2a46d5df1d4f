/*
 * Turns the hit areas of a rendered page into window panels and routes their clicks back as engine
 * commands. BuildHotPanels collects areas from each visible item, NewPanel picks a panel kind per
 * area, and PlacePanel parents and positions it, shifting by the origin offset when the parent is
 * the desktop window. SetParentWindow re-places the existing panels without rebuilding them.
 * Create must run before the other methods, since it makes the owning panel list, and
 * BeforeDestruction empties that list before the inherited teardown.
 */
#include "calendar_pages/XDesign.LivePreview.h"
#include "framework/forms/XHitImagesPopF.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"
#include "platform/win/WinApi.h"
#include <algorithm>

X_REGISTER_CLASS(TXLivePagePreview)

X_PUBLISHED(TXLivePagePreview)
{
    // PanelCommand is registered by name here, and NewPanel looks it up by that same name, so both
    // must change together.
    X_PROP(SkinStyle, SkinStyle, SetSkinStyle);
    X_METHOD(PanelCommand);
}

namespace {

// The top-left corner of all monitors together.
TPoint VirtualScreenOrigin()
{
    // With no screen object or no monitors the origin is (0, 0), so PlacePanel shifts nothing.
    if (!Screen || Screen->MonitorCount() == 0)
        return {};
    // Takes the smallest left and the smallest top over all monitors: monitors at (-1920, 0) and
    // (0, -200) give (-1920, -200).
    TPoint P { Screen->Monitors(0)->Left(), Screen->Monitors(0)->Top() };
    for (Integer I = 1; I < Screen->MonitorCount(); ++I) {
        P.X = std::min(P.X, Screen->Monitors(I)->Left());
        P.Y = std::min(P.Y, Screen->Monitors(I)->Top());
    }
    return P;
}

// The strip's images: 24 pixels at 96 per inch.
constexpr Integer HotImageSize = 24;

}

void TXLivePagePreview::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The list is made here, so FreeHotPanels and BuildHotPanels depend on Create having run.
    FHotPanels.reset(New<TXComponentList<TXCustomHitDesktopPanel>>(true));
    FOriginOffset = VirtualScreenOrigin();
}

void TXLivePagePreview::BeforeDestruction()
{
    // Panels are emptied out before the inherited teardown runs.
    FreeHotPanels();
    inherited::BeforeDestruction();
}

void TXLivePagePreview::FreeHotPanels()
{
    // The list frees what it lets go (a panel freed elsewhere has left it).
    FHotPanels->Clear();
}

void TXLivePagePreview::BuildHotPanels(TXPageObject* Page, HWND Parent)
{
    // Old panels go even when Page is null, which leaves the preview with none.
    FreeHotPanels();
    if (!Page)
        return;
    // One scratch collection serves every item; it is cleared per item and freed when this method
    // returns.
    TOwnedPtr<TXAreaCollection> Areas(
        New<TXAreaCollection>(static_cast<TPersistent*>(nullptr), TXHitAreaItem::StaticClass()));
    TXDesignList* Items = Page->AllItems();
    for (Integer I = 0; I < Items->Count(); ++I) {
        TXDesignItem* Item = Items->Items(I);
        // Hidden items contribute no panels.
        if (!Item->Visible())
            continue;
        Areas->Clear();
        Item->CollectHitAreas(Areas.get());
        for (Integer A = 0; A < Areas->Count(); ++A)
            FHotPanels->Add(NewPanel(static_cast<TXHitAreaItem*>(Areas->Items(A)), Parent));
    }
}

TXCustomHitDesktopPanel* TXLivePagePreview::NewPanel(TXHitAreaItem* Area, HWND Parent)
{
    TXCustomHitDesktopPanel* Panel = nullptr;
    // Only image-areas items with at least one sub-area get a hot panel with a pop-up; one with an
    // empty list falls through to a plain hit panel.
    auto* WithSubAreas = DynamicCast<TXHitImageAreasItem>(Area);
    if (WithSubAreas && WithSubAreas->Areas()->Count() > 0) {
        auto* Hot = New<TXHotDesktopPanel>(nullptr);
        // The pop-up form is created with the hot panel as its owner.
        auto* Pop = New<TXHitImagesPopForm>(Hot);
        Pop->Style()->SetSkinStyle(FSkinStyle);
        Pop->SetPreview(this);
        // Scales the 24-pixel strip image to the screen: at 144 pixels per inch MulDiv(24, 144,
        // 96) gives 36; with no screen it stays 24.
        const Integer Ppi = Screen ? Screen->PixelsPerInch() : 96;
        Pop->SetHitAreas(WithSubAreas->Areas(), true, MulDiv(HotImageSize, Ppi, 96));
        Hot->SetPopupControl(Pop);
        Panel = Hot;
    } else {
        auto* Hit = New<TXHitDesktopPanel>(nullptr);
        // The handler is found by its published name on this class.
        Hit->OnCommand.SetMethod({ MethodAddress(StaticClass(), u"PanelCommand"), this });
        Panel = Hit;
    }
    Panel->SetHit(Area, Area->Rect());
    PlacePanel(Panel, Parent);
    return Panel;
}

void TXLivePagePreview::PlacePanel(TXCustomHitDesktopPanel* Panel, HWND Parent)
{
    // Without a parent the panel has no window to be in: it hides first.
    if (!Parent)
        Panel->SetVisible(false);
    // Reparenting happens after the hide, so a panel sent nowhere is already invisible.
    Panel->SetParentWindow(Parent);
    TRect R = Panel->HitRect();
    // Only the desktop parent is shifted, and only by a non-zero offset: with offset (-1920, 0) an
    // area at (100, 50) lands at (-1820, 50).
    if (Parent == GetDesktopWindow() && (FOriginOffset.X != 0 || FOriginOffset.Y != 0))
        R = Rect(R.Left + FOriginOffset.X, R.Top + FOriginOffset.Y, R.Right + FOriginOffset.X,
            R.Bottom + FOriginOffset.Y);
    Panel->SetBoundsRect(R);
    // Shown again only when there is a parent.
    Panel->SetVisible(Parent != nullptr);
}

void TXLivePagePreview::SetParentWindow(HWND Parent)
{
    // Panels keep their hit rectangles; only their parent and position are redone.
    for (Integer I = 0; I < FHotPanels->Count(); ++I)
        PlacePanel(FHotPanels->Items(I), Parent);
}

void TXLivePagePreview::PanelCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName,
    const String& Command, const String& Args)
{
    // The values are the click's own copies: the panel may be gone.
    PostCommand(Sender, Monitor, Hit, HitName, Command, Args);
}
