// The editions dialog: the offered editions as table-of-contents panels,
// each with its check box, and a button that asks the servers for an
// updated list. The dialog passes that request on to its observers (the
// editions engine) as an action notification named "editions".
//
//     Dialog->SetEditions(Editions);  Dialog->SetSettings(Settings);
//     Dialog->Toc()->Assign(Editions->Items());
//     Dialog->Execute();     // OK: the settings' Editions take the checks
#pragma once
#include "framework/core/XCore.Engine.Observers.h"
#include "online/XTocFrD.h"
#include "platform/vcl/StdCtrls.h"

class TXFotoEditions;
class TXFotoEditionsIniObject;

// Language texts of the dialog.
inline constexpr Cardinal wEditionsUpdateList = 2164317016u;
inline constexpr Cardinal wEditionsCaption = 2164326228u;
// Said instead of an empty window when no edition is known yet.
inline constexpr Cardinal wEditionsNone = 0x87004C62u;

// 624 x 416: the button on the left, the editions to its right.
class TXFotoEditionsFre : public TXTocFre {
    X_CLASS(TXFotoEditionsFre, TXTocFre)
public:
    void Create(TComponent* AOwner) override;
    void LanguageChanged();

    TButton* UpdateBtn = nullptr;
    // The button's request, the action "editions" (value 0, -10).
    std::function<void(TXActionAspect* Aspect)> OnAction;
    void UpdateBtnClick(TObject* Sender);
};

class TXFotoEditionsDialog : public TXCustomTocDialog {
    X_CLASS(TXFotoEditionsDialog, TXCustomTocDialog)
public:
    void InitDialog() override;
    void BeforeDestruction() override;
    ~TXFotoEditionsDialog() override;
    void LanguageChanged() override;

    // The dialog's requests go out here.
    IXObservable* Observable() const { return FObservable.get(); }
    // Neither owned.
    TXFotoEditions* Editions() const { return FEditions; }
    void SetEditions(TXFotoEditions* Value) { FEditions = Value; }
    TXFotoEditionsIniObject* Settings() const { return FSettings; }
    void SetSettings(TXFotoEditionsIniObject* Value) { FSettings = Value; }

    // The wanted editions as they are, the panels from the table; the data
    // loads again before the next showing.
    void LoadFormData() override;
    // With a form: the settings' Editions from the table; a changed choice
    // sets LastEditionsDate to 0, so the next automatic check sends it the
    // same day.
    void SaveFormData() override;
    void CreateForm() override;
    // Without an edition to offer, the user is told so instead.
    Integer ShowModalForm() override;

private:
    void FrameAction(TXActionAspect* Aspect);
    TOwnedPtr<TXObservable> FObservable;
    TXFotoEditions* FEditions = nullptr;
    TXFotoEditionsIniObject* FSettings = nullptr;
    String FWantedAtLoad;
};
