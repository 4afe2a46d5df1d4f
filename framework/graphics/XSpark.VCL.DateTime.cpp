/*
 * Implements three date controls. The picker routes messages through its control skin, tells its
 * value after every change, key press, closed drop-down or field key, and follows other
 * observables' date aspects through keepers it releases before destruction. The calendar fires
 * OnChange on selection notices and keys. The month box fills its items from the language's words
 * whenever it gets a parent, is loaded or the language changes.
 */
#include "framework/graphics/XSpark.VCL.DateTime.h"
#include "framework/core/XCore.Types.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XSpark.VCL.Follow.h"
#include "platform/vcl/ControlsDetail.h"

X_REGISTER_CLASS(TXDateTimePicker)
X_REGISTER_CLASS(TXMonthCalendar)
X_REGISTER_CLASS(TXMonthComboBox)

X_MESSAGES(TXDateTimePicker)
{
    X_MESSAGE(CN_NOTIFY, CNNotify);
}

X_MESSAGES(TXMonthCalendar)
{
    X_MESSAGE(CN_NOTIFY, CNNotify);
}

X_PUBLISHED(TXMonthComboBox)
{
    X_PROP(AutoCompleteDelay, AutoCompleteDelay, SetAutoCompleteDelay).Default(500);
}

// LanguageChanged reads these in order, so item 0 comes from the first id.
const Cardinal XMonthWordIds[12] = { 0x8100CCBF, 0x81001B94, 0x8100913E, 0x81008C06, 0x81008233, 0x81002ACE, 0x81009FEF,
    0x81008BF8, 0x8100A324, 0x81004957, 0x8100BC78, 0x81005BB9 };

void TXMonthComboBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetStyle(csDropDownList);
    // Twenty visible lines show all twelve months without scrolling.
    SetDropDownCount(20);
    RegisterLanguageListener(TXAnyProcedure::Method<&TXMonthComboBox::LanguageChanged>(this));
}

void TXMonthComboBox::BeforeDestruction()
{
    // The same method as in Create, so the language service stops calling a box that is about to
    // be freed.
    UnregisterLanguageListener(TXAnyProcedure::Method<&TXMonthComboBox::LanguageChanged>(this));
    inherited::BeforeDestruction();
}

void TXMonthComboBox::Loaded()
{
    inherited::Loaded();
    LanguageChanged();
}

void TXMonthComboBox::SetParent(TWinControl* AParent)
{
    inherited::SetParent(AParent);
    LanguageChanged();
}

void TXMonthComboBox::LanguageChanged()
{
    // Before it has a parent the box is not filled; SetParent and Loaded call this again.
    if (!Parent())
        return;
    const Integer Index = ItemIndex();
    Items()->BeginUpdate();
    Items()->Clear();
    for (Cardinal Id : XMonthWordIds)
        Items()->Add(Lg()->GetWord(Id));
    Items()->EndUpdate();
    // The index, not the text, is restored, so the second month stays chosen when its name changes
    // language.
    SetItemIndex(Index);
}

// ---- TXDateTimePicker ----

void TXDateTimePicker::BeforeDestruction()
{
    FKeepers.clear();
    inherited::BeforeDestruction();
}

void TXDateTimePicker::WndProc(TMessage& Message)
{
    // At design time, or with csOverrideStylePaint set, only the platform handles the message.
    if (!ComponentState().Contains(csDesigning) && !ControlStyle().Contains(csOverrideStylePaint) &&
        OfferStyleMessage(this, ControlSkin(), Message))
        return;
    inherited::WndProc(Message);
}

void TXDateTimePicker::ObserveTopic(IXObservable* Observable, const String& Topic, TClass AspectClass)
{
    if (Observable && AspectClass == TXDateTimeChangedAspect::StaticClass())
        FollowAspect(Observable, &Topic, AspectClass,
            TXNotificationHandler::Of<&TXDateTimePicker::DateTimeChanged>(this), FKeepers);
}

void TXDateTimePicker::Observe(IXObservable* Observable, TClass AspectClass)
{
    if (Observable && AspectClass == TXDateTimeChangedAspect::StaticClass())
        FollowAspect(Observable, nullptr, AspectClass,
            TXNotificationHandler::Of<&TXDateTimePicker::DateTimeChanged>(this), FKeepers);
}

void TXDateTimePicker::DateTimeChanged(IXNotification* Notification)
{
    // The picker's own broadcast coming back round: the value is its own.
    if (ControlSkin()->Observers()->IsNotifying())
        return;
    if (auto* Aspect = DynamicCast<TXDateTimeChangedAspect>(Notification->GetAspect()))
        SetDateTime(Aspect->Value);
}

void TXDateTimePicker::ReadData(TDateTime* Data)
{
    if (Data)
        SetDateTime(*Data);
}

void TXDateTimePicker::WriteData(TDateTime* Data)
{
    if (Data)
        *Data = DateTime();
}

void TXDateTimePicker::Change()
{
    // Inherited Change runs OnChange, which may free the picker; the value is told only if it
    // still lives.
    TLifeWatch Watch(LifeMark());
    inherited::Change();
    if (!Watch.Freed())
        TellValue<TXDateTimeChangedAspect>(this, DateTime());
}

void TXDateTimePicker::KeyPress(Char& Key)
{
    TLifeWatch Watch(LifeMark());
    inherited::KeyPress(Key);
    if (!Watch.Freed())
        Change();
}

void TXDateTimePicker::CNNotify(TMessage& Message)
{
    const UINT Code = reinterpret_cast<const NMHDR*>(Message.LParam)->code;
    TLifeWatch Watch(LifeMark());
    inherited::CNNotify(Message);
    // A closed drop-down or a key on a field counts as a change; other codes get only the
    // platform's handling.
    if (!Watch.Freed() && (Code == DTN_CLOSEUP || Code == DTN_WMKEYDOWN))
        Change();
}

// ---- TXMonthCalendar ----

void TXMonthCalendar::KeyPress(Char& Key)
{
    TLifeWatch Watch(LifeMark());
    inherited::KeyPress(Key);
    if (!Watch.Freed())
        Fire(OnChange);
}

void TXMonthCalendar::CNNotify(TMessage& Message)
{
    const UINT Code = reinterpret_cast<const NMHDR*>(Message.LParam)->code;
    // A selection change or a pick fires OnChange; KeyPress fires it too, for each key, when the
    // calendar survives.
    if (Code == MCN_SELCHANGE || Code == MCN_SELECT)
        Fire(OnChange);
}
