/*
 * Registers the calendar value classes and publishes their properties, then gives each class a
 * copy step built on AssignPublishedProperties. A type check decides whether the property copy
 * runs. The base AssignFrom still runs after it for date, weekday and recurrence items, but
 * TXVOrder stops once its own properties are copied. Recurrence items and orders create their
 * owned sub-collections in Init, so copying a read-only object property always finds an existing
 * target to Assign into.
 */
#include "calendar_model/XVData.Items.h"
#include "platform/rtl/TypInfo.h"

X_REGISTER_CLASS(TXVDateTimeItem)
X_REGISTER_CLASS(TXVWeekDayItem)
X_REGISTER_CLASS(TXVWeekDayCollection)
X_REGISTER_CLASS(TXVRecurrenceItem)
X_REGISTER_CLASS(TXVRecurrenceCollection)
X_REGISTER_CLASS(TXVOrder)

X_PUBLISHED(TXVDateTimeItem)
{
    // The declared default matches FDateOnly's initial false.
    X_PROP(DateOnly, DateOnly, SetDateOnly).Default(false);
    X_PROP_DATETIME(DDate, DDate, SetDDate);
}

X_PUBLISHED(TXVWeekDayItem)
{
    X_PROP(Value, Value, SetValue);
    X_PROP(WeekDay, WeekDay, SetWeekDay);
}

X_PUBLISHED(TXVRecurrenceItem)
{
    X_PROP(EndType, EndType, SetEndType);
    X_PROP(Instances, Instances, SetInstances);
    X_PROP_DATETIME(EndDate, EndDate, SetEndDate);
    X_PROP(FirstDayOfWeek, FirstDayOfWeek, SetFirstDayOfWeek);
    X_PROP(Frequency, Frequency, SetFrequency);
    X_PROP(Interval, Interval, SetInterval);
    // These collection properties have no setter, so AssignPublishedProperties copies them by
    // calling Assign on the target's own collection rather than replacing it.
    X_PROP_READONLY(ByMonth, ByMonth);
    X_PROP_READONLY(ByWeek, ByWeek);
    X_PROP_READONLY(ByYearDay, ByYearDay);
    X_PROP_READONLY(ByMonthDay, ByMonthDay);
    X_PROP_READONLY(ByWeekDay, ByWeekDay);
    X_PROP_READONLY(ByDay, ByDay);
    X_PROP_READONLY(ByHour, ByHour);
    X_PROP_READONLY(ByMin, ByMin);
    X_PROP_READONLY(BySec, BySec);
    X_PROP_READONLY(ByPosition, ByPosition);
}

X_PUBLISHED(TXVOrder)
{
    X_PROP(OrderType, OrderType, SetOrderType).Default(vorCustom);
    X_PROP_READONLY(List, List);
}

// Walks Source's published property list. A property is skipped when Target's class does not
// inherit from the class that declares it, or when it has no getter. A null side, or copying an
// object onto itself, returns at once.
void AssignPublishedProperties(TPersistent* Target, TPersistent* Source)
{
    if (!Target || !Source || Target == Source)
        return;
    for (const TPropInfo* Prop : GetPropList(Source->ClassType())) {
        if (!Target->InheritsFrom(Prop->Owner) || !Prop->Get)
            continue;
        // Properties with a setter are copied by value from the getter's result. For a recurrence
        // item, EndType goes through SetEndType.
        if (Prop->Set) {
            Prop->Set(Target, Prop->Get(Source));
            continue;
        }
        // An object property is read from both sides. If either side is null or not a TPersistent,
        // nothing is copied. For a recurrence item, ByMonth arrives here and is copied through
        // ByMonth()->Assign.
        auto* To = DynamicCast<TPersistent>(GetObjectProp(Target, Prop));
        auto* From = DynamicCast<TPersistent>(GetObjectProp(Source, Prop));
        if (To && From)
            To->Assign(From);
    }
}

void TXVDateTimeItem::Init()
{
    inherited::Init();
    // This runs before any assignment, so an item that is never given a date holds the time of its
    // creation rather than the field's 0.
    FDDate = Now();
}

bool TXVDateTimeItem::AssignFrom(TPersistent* Source)
{
    if (DynamicCast<TXVDateTimeItem>(Source))
        AssignPublishedProperties(this, Source);
    // The inherited AssignFrom runs whether or not the type matched, and its result is what
    // callers get.
    return inherited::AssignFrom(Source);
}

bool TXVWeekDayItem::AssignFrom(TPersistent* Source)
{
    if (DynamicCast<TXVWeekDayItem>(Source))
        AssignPublishedProperties(this, Source);
    return inherited::AssignFrom(Source);
}

TXVWeekDayItem* TXVWeekDayCollection::AddWeekDay(Integer Value, Word WeekDay)
{
    // Add puts the item in the collection before its values are set. Duplicates are not checked,
    // so callers can test with HasValue or HasWeekDay first.
    TXVWeekDayItem* Item = Add();
    Item->SetValue(Value);
    Item->SetWeekDay(WeekDay);
    return Item;
}

bool TXVWeekDayCollection::HasValue(Integer Value) const
{
    // A linear scan that stops at the first match; an empty collection gives false.
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I)->Value() == Value)
            return true;
    return false;
}

bool TXVWeekDayCollection::HasWeekDay(Word WeekDay) const
{
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I)->WeekDay() == WeekDay)
            return true;
    return false;
}

void TXVRecurrenceItem::Init()
{
    inherited::Init();
    // Every list is made with a null owner and is held by a TOwnedPtr, so the item frees them.
    auto NewList = [] { return New<TXIntegerCollection>(static_cast<TPersistent*>(nullptr)); };
    FByMonth.reset(NewList());
    FByWeek.reset(NewList());
    FByYearDay.reset(NewList());
    FByMonthDay.reset(NewList());
    // Only ByWeekDay uses the weekday collection, so it holds weekday and position pairs rather
    // than plain integers.
    FByWeekDay.reset(New<TXVWeekDayCollection>(static_cast<TPersistent*>(nullptr)));
    FByDay.reset(NewList());
    FByHour.reset(NewList());
    FByMin.reset(NewList());
    FBySec.reset(NewList());
    FByPosition.reset(NewList());
}

bool TXVRecurrenceItem::AssignFrom(TPersistent* Source)
{
    if (DynamicCast<TXVRecurrenceItem>(Source))
        AssignPublishedProperties(this, Source);
    return inherited::AssignFrom(Source);
}

void TXVOrder::Init()
{
    inherited::Init();
    FList.reset(New<TStringList>());
}

bool TXVOrder::AssignFrom(TPersistent* Source)
{
    // A non-order source is handed to the base class. An order source returns true straight after
    // OrderType and List are copied, without the base step.
    if (!DynamicCast<TXVOrder>(Source))
        return inherited::AssignFrom(Source);
    AssignPublishedProperties(this, Source);
    return true;
}
