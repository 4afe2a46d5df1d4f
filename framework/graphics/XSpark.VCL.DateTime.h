// Date controls: a skinned date-time picker that tells its observers every
// change (TXDateTimeChangedAspect) and can follow another one's; a month
// calendar with a change event; a drop-down list of the twelve month names in the current
// language, refilled (keeping the chosen month) whenever the language
// changes.
//
//     auto* Months = New<TXMonthComboBox>(Form);
//     Months->SetParent(Form);
//     Months->SetItemIndex(1);  // February
#pragma once
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XCore.Interfaces.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include <vector>

class TXDateTimePicker : public TXControlOf<TDateTimePicker>,
                         public IXObserver,
                         public IXDataReader<TDateTime*>,
                         public IXDataWriter<TDateTime*> {
    X_CLASS(TXDateTimePicker, TXControlOf<TDateTimePicker>)
    X_INTERFACES(TXDateTimePicker, IXObserver, IXDataReader<TDateTime*>, IXDataWriter<TDateTime*>)
    X_NOT_COUNTED
    X_DECLARE_MESSAGES(TXDateTimePicker)
public:
    // Ends the picker's subscriptions on the observables it follows.
    void BeforeDestruction() override;
    void WndProc(TMessage& Message) override;
    // From 96 pixels per inch to the screen's.
    void ScaleToScreen() override { ScaleBy(Screen->PixelsPerInch(), 96); }
    void SetDateTimeValue(TDateTime Value) { SetDateTime(Value); }

    // IXObserver: only TXDateTimeChangedAspect is followed.
    void ObserveTopic(IXObservable* Observable, const String& Topic, TClass AspectClass) override;
    void Observe(IXObservable* Observable, TClass AspectClass) override;
    // IXDataReader: the dialog's value becomes the picker's.
    void ReadData(TDateTime* Data) override;
    // IXDataWriter: the picker's value goes back.
    void WriteData(TDateTime* Data) override;

protected:
    // The platform's change handling, then the value told to those who
    // listen for it.
    void Change() override;
    void KeyPress(Char& Key) override;
    // A closed drop-down and a key on a field count as changes too.
    void CNNotify(TMessage& Message);

private:
    void DateTimeChanged(IXNotification* Notification);

    std::vector<IPtr<IXObserverKeeper>> FKeepers;
};

// A month calendar whose OnChange runs on every selection change, pick and
// key press.
class TXMonthCalendar : public TMonthCalendar {
    X_CLASS(TXMonthCalendar, TMonthCalendar)
    X_DECLARE_MESSAGES(TXMonthCalendar)
public:
    TNotifyEvent OnChange;

protected:
    void KeyPress(Char& Key) override;
    void CNNotify(TMessage& Message);
};

// The word ids of the month names, January to December.
extern const Cardinal XMonthWordIds[12];

class TXMonthComboBox : public TXCustomComboBox {
    X_CLASS(TXMonthComboBox, TXCustomComboBox)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;
    void Loaded() override;
    void SetParent(TWinControl* AParent) override;

    Integer AutoCompleteDelay() const { return FAutoCompleteDelay; }
    void SetAutoCompleteDelay(Integer Value) { FAutoCompleteDelay = Value; }

private:
    // Refills the names when the box has a parent, keeping the selection.
    void LanguageChanged();

    Integer FAutoCompleteDelay = 500;
};
