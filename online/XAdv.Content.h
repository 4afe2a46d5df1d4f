// Ads shown in turn in a content window: TXAdvContent picks the next ad of
// one billboard by the ad model's rules, hands its part content to the
// window that hosts it and moves on after the ad's own time (60 s when it
// names none). TXAdvFloat is a borderless floating window with such a
// content inside.
//
//     auto* Float = New<TXAdvFloat>(Owner);
//     Float->AdvContent()->SetBillboardName(u"UpdatedFloat");
//     Float->AdvContent()->SetAdvData(Adv->AdvData(), Adv);
//     Float->AdvContent()->SetAutoRotate(true);
//     Float->AdvContent()->NextAd(false);
//
// Ad content comes from servers and packs: before it is shown, its click
// actions are made safe (a program is never started; a document opens
// through xdg-open; web and mail links only as http, https and mailto).
// The frames that show content keep copies of their own, so replacing the
// current ad never leaves the window pointing into freed data. Handlers
// (OnNextAd, OnShowAd, a click, the timer) may free the content, the float
// or the ads component.
#pragma once
#include "framework/forms/XSpark.VCL.Content.h"
#include "framework/graphics/XSpark.Actions.Hit.h"
#include "online/XAdv.Data.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/vcl/ExtCtrls.h"

using TXAdClickEvent = std::function<void(TObject* Sender, TXAdItem* AdItem)>;

// The categories and sub-categories a content rotates through.
inline constexpr TXAdValueSet AdvContentCategories = 0x1A; // standard, alert, update
inline constexpr TXAdValueSet AdvContentSubCategories = 0x06; // none, live
// The rotation time of an ad that names none.
inline constexpr Cardinal AdvDefaultShowMilliseconds = 60000;

// Makes the click actions of ad content safe: an exe action opens a
// document through xdg-open (as a file URL) or nothing; a web action keeps
// only http, https and mailto addresses; a mail action only mail addresses.
void MakeAdHitSafe(TXHitItem* Item);
void MakeAdContentSafe(TPersistent* Content);

class TXAdvContent : public TComponent {
    X_CLASS(TXAdvContent, TComponent)
public:
    void Create(TComponent* AOwner) override;
    // Stops (outside design time).
    void BeforeDestruction() override;
    ~TXAdvContent() override;

    const String& BillboardName() const { return FBillboardName; }
    void SetBillboardName(const String& Value) { FBillboardName = Value; }
    bool AutoRotate() const { return FAutoRotate; }
    void SetAutoRotate(bool Value) { FAutoRotate = Value; }
    Integer AdvWidth() const { return FAdvSize[0]; }
    Integer AdvHeight() const { return FAdvSize[1]; }
    Integer GetAdvSize(Integer Index) const { return FAdvSize[Index & 1]; }
    void SetAdvSize(Integer Index, Integer Value) { FAdvSize[Index & 1] = Value; }
    void SetAdvWidth(Integer Value) { SetAdvSize(0, Value); }
    void SetAdvHeight(Integer Value) { SetAdvSize(1, Value); }

    TXAdClickEvent OnNextAd;
    TNotifyEvent OnShowAd;

    IXContentHost* Host() const { return FHost; }
    TXAdvData* AdvData() const { return FAdvData; }
    // Binds the ads data (no other effect). When Holder (the component that
    // owns the data) goes, the content lets go of the data.
    void SetAdvData(TXAdvData* Value, TComponent* Holder = nullptr);
    const String& ClientName() const { return FClientName; }
    void SetClientName(const String& Value) { FClientName = Value; }
    // A copy of the ad on show (empty when none).
    TXAdItem* CurrentAd() const { return FCurrentAd.get(); }
    TPersistent* PartContent() const { return FPartContent; }
    TPersistent* ExPartContent() const { return FExPartContent; }
    TTimer* Timer() const { return FTimer; }

    // A copy of Ad (its parts chosen, its click actions made safe) becomes
    // the current ad; nil clears it.
    void SetCurrentAd(TXAdItem* Ad);
    // SetCurrentAd; an ad with a part content goes to the host, then
    // OnShowAd.
    void ShowAd(TXAdItem* Ad);
    // Moves on to the next ad of the billboard (drawn at random when
    // Random), restarting the timer with its time when AutoRotate is set.
    void NextAd(bool Random);
    // Timer off, no current ad, the host's content hidden and closed.
    void Stop();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    String FBillboardName = u"ads";
    bool FAutoRotate = false;
    Integer FAdvSize[2] = { 100, 50 };
    IXContentHost* FHost = nullptr;
    TXAdvData* FAdvData = nullptr;
    TComponent* FAdvHolder = nullptr;
    String FClientName;
    TOwnedPtr<TXAdItem> FCurrentAd;
    TPersistent* FPartContent = nullptr;
    TPersistent* FExPartContent = nullptr;
    TTimer* FTimer = nullptr; // owned as a component
    TLifeMark FLife;
};

class TXAdvFloat : public TXContentFloat {
    X_CLASS(TXAdvFloat, TXContentFloat)
public:
    void Create(TComponent* AOwner) override;
    // Named "SubAdv", owned by the float, which hosts it.
    TXAdvContent* AdvContent() const { return FAdvContent; }
    // The form is a tool window (no task-bar button under a window
    // manager); the content sits inside the border ring.
    void ShowContent(IInterface* Content) override;

private:
    TXAdvContent* FAdvContent = nullptr;
};
