// The live page preview: the hit areas of a rendered page become clickable
// panels laid over the desktop (or a window), and their clicks come back
// as the engine's commands.
//
//     Preview->BuildHotPanels(Page, GetDesktopWindow());
//     // a click: 50 ms later PostCommand, whose command reaches DoCommand
//     // after 20 ms more and OnCommand after 50.
#pragma once
#include "calendar_pages/XDesign.Page.h"
#include "framework/core/XEngine.Gears.h"
#include "framework/graphics/XExtCtrls.h"

class TXLivePagePreview : public XEngine::TXEngine {
    X_CLASS(TXLivePagePreview, XEngine::TXEngine)
public:
    // The origin offset starts as the virtual screen's top-left corner.
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;

    // The skin style of the panels' pop-up forms.
    const String& SkinStyle() const { return FSkinStyle; }
    void SetSkinStyle(const String& Value) { FSkinStyle = Value; }
    // Where the page's (0, 0) lies on the desktop: panels on the desktop
    // window are moved by it.
    TPoint OriginOffset() const { return FOriginOffset; }
    void SetOriginOffset(TPoint Value) { FOriginOffset = Value; }
    TXComponentList<TXCustomHitDesktopPanel>* HotPanels() const { return FHotPanels.get(); }

    // The old panels go; every hit area of every visible item of Page, in
    // paint order, becomes a panel in Parent: one with sub-areas a hot
    // panel with their image strip, any other a panel whose click posts
    // its command to this engine.
    void BuildHotPanels(TXPageObject* Page, HWND Parent);
    // Every panel moves into Parent at its rectangle (null: off screen).
    void SetParentWindow(HWND Parent);

    // A panel's click, 50 ms after it: posted on as this engine's command
    // (DoCommand after 20 ms, OnCommand after 50), cancelled when the
    // engine goes first.
    void PanelCommand(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, const String& Command,
        const String& Args);

private:
    void FreeHotPanels();
    TXCustomHitDesktopPanel* NewPanel(TXHitAreaItem* Area, HWND Parent);
    void PlacePanel(TXCustomHitDesktopPanel* Panel, HWND Parent);

    String FSkinStyle;
    TPoint FOriginOffset {};
    TOwnedPtr<TXComponentList<TXCustomHitDesktopPanel>> FHotPanels;
};
