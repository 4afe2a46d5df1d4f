// The share bar of the wizard window's command bar: four tool buttons
// that open the maker's share pages in the browser. The window composes
// it through the skin's "Main" compose method:
//
//     IPtr<IXComposableControlFactory> Bar(New<TXComposableFrame>(TXKXRShareFrm::StaticClass()));
//     Composer->Add(Bar.Get());
#pragma once
#include "framework/forms/XSpark.VCL.Frames.h"

class TAction;
class TActionList;
class TImageList;
class TToolBar;

// The maker's web site ("https://.../"); pages are paths below it.
String MakerWebSite();

class TXKXRShareFrm : public TXCustomFrame {
    X_CLASS(TXKXRShareFrm, TXCustomFrame)
public:
    // 37 high, top-aligned; buttons 32 × 29 with 23 × 23 pictures (at the
    // screen's DPI).
    void Create(TComponent* AOwner) override;
    // The room above the bar: the scaled 1-pixel spacing.
    void AfterConstruction() override;

    TToolBar* ToolBar() const { return FToolBar; }
    TImageList* Images() const { return FImages; }
    TImageList* HotImages() const { return FHotImages; }
    TActionList* ActionList() const { return FActionList; }
    TAction* actShareFacebook() const { return FActions[0]; }
    TAction* actShareGooglePlus() const { return FActions[1]; }
    TAction* actShareTwitter() const { return FActions[2]; }
    TAction* actSharePinterest() const { return FActions[3]; }
    Integer PaddingTop() const { return FPaddingTop; }

    // The page each action opens (a path on the maker's web site).
    static String SharePage(Integer Index);

protected:
    void AlignControls(TControl* AControl, TRect& Rect) override;

private:
    TToolBar* FToolBar = nullptr;
    TImageList* FImages = nullptr;
    TImageList* FHotImages = nullptr;
    TActionList* FActionList = nullptr;
    TAction* FActions[4] {};
    Integer FPaddingTop = 1;
};
