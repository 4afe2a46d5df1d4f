// The newer dialogs' edit and track bar.
//
// TXEdit tells its text (TXStringChangedAspect) to whoever subscribed to
// exactly that aspect, and follows a text others tell: two edits that
// observe each other stay equal without echoing each other forever.
//
//     Edit->Observe(Other, TXStringChangedAspect::StaticClass());   // Edit follows Other
//     Other->Observe(Edit, TXStringChangedAspect::StaticClass());   // and the other way
//
// With a style that styles controls, the edit's messages go to the style
// engine first.
//
// TXTrackBar keeps its thumb inside MinPosition..MaxPosition once the
// mouse lets go or the bar loses the focus; with a style it draws its own
// narrow channel over the parent's background.
#pragma once
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XCore.Interfaces.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include <vector>

class TXCustomEdit : public TXControlOf<TCustomButtonedEdit>,
                     public IXObserver,
                     public IXDataReader<String*>,
                     public IXDataWriter<String*> {
    X_CLASS(TXCustomEdit, TXControlOf<TCustomButtonedEdit>)
    X_INTERFACES(TXCustomEdit, IXObserver, IXDataReader<String*>, IXDataWriter<String*>)
    X_NOT_COUNTED
public:
    // Ends the edit's subscriptions on the observables it follows.
    void BeforeDestruction() override;
    void WndProc(TMessage& Message) override;
    // From 96 pixels per inch to the screen's.
    void ScaleToScreen() override { ScaleBy(Screen->PixelsPerInch(), 96); }

    // IXObserver: only TXStringChangedAspect is followed.
    void ObserveTopic(IXObservable* Observable, const String& Topic, TClass AspectClass) override;
    void Observe(IXObservable* Observable, TClass AspectClass) override;
    // IXDataReader: the dialog's text becomes the edit's.
    void ReadData(String* Data) override;
    // IXDataWriter: the edit's text goes back.
    void WriteData(String* Data) override;

protected:
    // The platform's change handling, then the text told.
    void Change() override;

private:
    void TextChanged(IXNotification* Notification);

    // One token per subscription made: dropping it ends the subscription.
    std::vector<IPtr<IXObserverKeeper>> FKeepers;
};

class TXEdit : public TXCustomEdit {
    X_CLASS(TXEdit, TXCustomEdit)
};

class TXTrackBar : public TTrackBar {
    X_CLASS(TXTrackBar, TTrackBar)
    X_DECLARE_MESSAGES(TXTrackBar)
public:
    void Create(TComponent* AOwner) override;

    Integer MinPosition() const { return FMinPosition; }
    // Raised to Min.
    void SetMinPosition(Integer Value);
    Integer MaxPosition() const { return FMaxPosition; }
    // Lowered to Max.
    void SetMaxPosition(Integer Value);

protected:
    void WMLButtonUp(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void CNNotify(TMessage& Message);

private:
    // The position brought into MinPosition..MaxPosition.
    void KeepInRange();
    // The channel item of the styled drawing.
    void DrawStyledChannel(const TRect& Channel, bool Focused);
    void DrawParentBackground(const TRect& R);

    Integer FMinPosition = 0;
    Integer FMaxPosition = 10;
};
