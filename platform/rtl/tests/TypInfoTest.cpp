/*
 * Exercises the published type information of the rtl. TProbe publishes one property of each
 * accessor type, plus two events and two methods; TProbeChild adds one more property. The tests
 * look these up with GetPropList and GetPropInfo, and check the type kinds the accessors yield.
 * They then write and read values through the ordinal, string, object, variant and text routines,
 * and check Default and Stored. Last, they bind events to published methods by name and sort
 * objects into storing kinds.
 */
#include "platform/rtl/Collection.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TypInfo.h"
#include <gtest/gtest.h>

namespace {

// The three values are 0 to 2, so the tests treat 3 as out of range for Tint, and bit 3 (value 8)
// as out of range for the Tints set.
enum TTint { tiRed, tiGreen, tiBlue };
X_ENUM_INFO(TTint, tiRed, tiGreen, tiBlue)

// Every kind of published property, with setters that count their calls.
class TProbe : public TPersistent {
    X_CLASS(TProbe, TPersistent)
public:
    // Only SetWidth counts; the check after SetOrdProp shows the property routines call the setter
    // rather than writing the field.
    Integer SetCalls = 0;
    Integer Width() const { return FWidth; }
    void SetWidth(Integer V)
    {
        FWidth = V;
        ++SetCalls;
    }
    int8_t Small() const { return FSmall; }
    void SetSmall(int8_t V) { FSmall = V; }
    Byte Level() const { return FLevel; }
    void SetLevel(Byte V) { FLevel = V; }
    Word Wide() const { return FWide; }
    void SetWide(Word V) { FWide = V; }
    Cardinal Big() const { return FBig; }
    void SetBig(Cardinal V) { FBig = V; }
    Char Letter() const { return FLetter; }
    void SetLetter(Char V) { FLetter = V; }
    TTint Tint() const { return FTint; }
    void SetTint(TTint V) { FTint = V; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool V) { FVisible = V; }
    // Holds a set of TTint as bits: with three members only bits 0 to 2 are valid, e.g.
    // [tiRed,tiBlue] is 1 | 4 = 5.
    UInt64 Tints() const { return FTints; }
    void SetTints(UInt64 V) { FTints = V; }
    double Ratio() const { return FRatio; }
    void SetRatio(double V) { FRatio = V; }
    // Same type as Ratio; only its registration through X_PROP_DATETIME makes IsDateTime true.
    double When() const { return FWhen; }
    void SetWhen(double V) { FWhen = V; }
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& V) { FCaption = V; }
    Int64 Huge() const { return FHuge; }
    void SetHuge(Int64 V) { FHuge = V; }
    UInt64 Unsigned() const { return FUnsigned; }
    void SetUnsigned(UInt64 V) { FUnsigned = V; }
    TVariant Data() const { return FData; }
    void SetData(const TVariant& V) { FData = V; }
    // The list is owned by FLines and published read-only, so it can be read as an object but
    // never replaced.
    TStrings* Lines() const { return FLines.get(); }
    TEvent<void(TObject*)> OnPing;
    TEvent<Integer(Integer)> OnTwice;

    // Records the sender when an OnPing bound by name to Ping fires, so the test can see which
    // object's method ran.
    TObject* Pinged = nullptr;
    void Ping(TObject* Sender) { Pinged = Sender; }
    Integer Twice(Integer V) { return 2 * V; }

private:
    // The Stored predicate of Caption: a caption equal to "secret" is reported as not stored.
    bool IsCaptionStored() const { return FCaption != u"secret"; }
    // Starts at 100 to match Default(100), so a fresh probe counts as holding its default Width.
    Integer FWidth = 100;
    int8_t FSmall = 0;
    Byte FLevel = 0;
    Word FWide = 0;
    Cardinal FBig = 0;
    Char FLetter = u'a';
    TTint FTint = tiRed;
    // Starts true to match Default(true).
    bool FVisible = true;
    UInt64 FTints = 0;
    double FRatio = 0;
    double FWhen = 0;
    String FCaption;
    Int64 FHuge = 0;
    UInt64 FUnsigned = 0;
    TVariant FData;
    TOwnedPtr<TStringList> FLines { New<TStringList>() };
};
X_REGISTER_CLASS(TProbe)
X_PUBLISHED(TProbe)
{
    X_PROP(Width, Width, SetWidth).Default(100);
    X_PROP(Small, Small, SetSmall);
    X_PROP(Level, Level, SetLevel);
    X_PROP(Wide, Wide, SetWide);
    X_PROP(Big, Big, SetBig);
    X_PROP(Letter, Letter, SetLetter);
    X_PROP(Tint, Tint, SetTint).Default(tiRed);
    X_PROP(Visible, Visible, SetVisible).Default(true);
    // X_PROP_SET names TTint as the element type, so the set's CompType is Tint's type info and
    // its text uses the enum's names.
    X_PROP_SET(Tints, TTint, Tints, SetTints).Default(0);
    X_PROP(Ratio, Ratio, SetRatio);
    X_PROP_DATETIME(When, When, SetWhen);
    // Stored takes a member predicate that is called on the instance each time IsStoredProp asks.
    X_PROP(Caption, Caption, SetCaption).Stored(&TProbe::IsCaptionStored);
    X_PROP(Huge, Huge, SetHuge);
    X_PROP(Unsigned, Unsigned, SetUnsigned);
    X_PROP(Data, Data, SetData);
    // No setter is registered, so SetObjectProp on Lines throws EPropertyError while GetObjectProp
    // works.
    X_PROP_READONLY(Lines, Lines);
    X_EVENT(OnPing, OnPing);
    X_EVENT(OnTwice, OnTwice);
    // Published methods are what MethodAddress finds and what event text binds to.
    X_METHOD(Ping);
    X_METHOD(Twice);
}

// Its published list is appended after TProbe's, so lookups through the child also find every
// TProbe property.
class TProbeChild : public TProbe {
    X_CLASS(TProbeChild, TProbe)
public:
    Integer Extra() const { return FExtra; }
    void SetExtra(Integer V) { FExtra = V; }

private:
    Integer FExtra = 0;
};
X_REGISTER_CLASS(TProbeChild)
X_PUBLISHED(TProbeChild)
{
    X_PROP(Extra, Extra, SetExtra);
}

TEST(TypInfo, PropertiesComeAncestorsFirstInDeclarationOrder)
{
    std::vector<String> Names;
    for (const TPropInfo* P : GetPropList(TProbeChild::StaticClass()))
        Names.push_back(P->Name);
    // TProbe publishes 18 properties (its two events count, its two methods do not) and the child
    // adds Extra, giving 19.
    ASSERT_EQ(Names.size(), 19u);
    EXPECT_EQ(Names.front(), u"Width");
    EXPECT_EQ(Names[1], u"Small");
    EXPECT_EQ(Names.back(), u"Extra");
    // Lookup ignores case and walks to the ancestors.
    const TPropInfo* P = GetPropInfo(TProbeChild::StaticClass(), u"wIDTH");
    ASSERT_NE(P, nullptr);
    // Owner is the class that declared the property, not the class the lookup started from.
    EXPECT_EQ(P->Owner, TProbe::StaticClass());
    // Lookup walks only to ancestors, never to descendants.
    EXPECT_EQ(GetPropInfo(TProbe::StaticClass(), u"Extra"), nullptr);
    EXPECT_EQ(GetPropInfo(TProbe::StaticClass(), u"Nothing"), nullptr);
    // TComponent publishes its name and tag.
    EXPECT_NE(GetPropInfo(TComponent::StaticClass(), u"Name"), nullptr);
    EXPECT_NE(GetPropInfo(TComponent::StaticClass(), u"Tag"), nullptr);
}

TEST(TypInfo, KindsFollowTheAccessorTypes)
{
    struct TCase {
        const char16_t* Name;
        TTypeKind Kind;
        TOrdType Ord;
    };
    // Each accessor type maps to a kind and an ordinal width with its sign: Char becomes tkChar on
    // an unsigned word, bool an enumeration of one byte, and the 64-bit set an unsigned quad word.
    const TCase Cases[] = {
        { u"Width", tkInteger, otSLong },
        { u"Small", tkInteger, otSByte },
        { u"Level", tkInteger, otUByte },
        { u"Wide", tkInteger, otUWord },
        { u"Big", tkInteger, otULong },
        { u"Letter", tkChar, otUWord },
        { u"Tint", tkEnumeration, otUByte },
        { u"Visible", tkEnumeration, otUByte },
        { u"Tints", tkSet, otUQWord },
        { u"Huge", tkInt64, otSQWord },
        { u"Unsigned", tkInt64, otUQWord },
    };
    for (const TCase& C : Cases) {
        const TPropInfo* P = GetPropInfo(TProbe::StaticClass(), C.Name);
        ASSERT_NE(P, nullptr) << StringToUTF8(C.Name);
        EXPECT_EQ(P->PropType->Kind, C.Kind) << StringToUTF8(C.Name);
        EXPECT_EQ(P->PropType->OrdType, C.Ord) << StringToUTF8(C.Name);
    }
    // No null check: it is only called with names that exist.
    auto Kind = [](const char16_t* Name) { return GetPropInfo(TProbe::StaticClass(), Name)->PropType; };
    EXPECT_EQ(Kind(u"Ratio")->Kind, tkFloat);
    EXPECT_FALSE(Kind(u"Ratio")->IsDateTime());
    EXPECT_TRUE(Kind(u"When")->IsDateTime());
    EXPECT_EQ(Kind(u"Caption")->Kind, tkUString);
    EXPECT_EQ(Kind(u"Data")->Kind, tkVariant);
    EXPECT_EQ(Kind(u"Lines")->Kind, tkClass);
    EXPECT_EQ(Kind(u"Lines")->ClassType, TStrings::StaticClass());
    EXPECT_EQ(Kind(u"OnPing")->Kind, tkMethod);
    EXPECT_EQ(Kind(u"Tints")->CompType, Kind(u"Tint"));
    EXPECT_EQ(GetEnumName(Kind(u"Tint"), 2), u"tiBlue");
    // An index past the last value gives an empty name rather than throwing.
    EXPECT_EQ(GetEnumName(Kind(u"Tint"), 3), u"");
    // Name lookup ignores case; an unknown name gives -1.
    EXPECT_EQ(GetEnumValue(Kind(u"Tint"), u"TIGREEN"), 1);
    EXPECT_EQ(GetEnumValue(Kind(u"Tint"), u"tiPink"), -1);
    // bool is treated as an enumeration whose value 1 is named True.
    EXPECT_EQ(GetEnumName(Kind(u"Visible"), 1), u"True");
}

TEST(TypInfo, SettersRunAndOrdinalsAreRangeChecked)
{
    TOwnedPtr<TProbe> Probe(New<TProbe>());
    const TPropInfo* Width = GetPropInfo(Probe.get(), u"Width");
    SetOrdProp(Probe.get(), Width, 7);
    EXPECT_EQ(Probe->Width(), 7);
    EXPECT_EQ(Probe->SetCalls, 1);
    struct TCase {
        const char16_t* Name;
        Int64 Value;
    };
    // Each value lies just outside its type: Level is 0 to 255, Small is -128 to 127, Tint is 0 to
    // 2, Visible is 0 to 1, Tints has bits 0 to 2, and Big stops below 2^32.
    const TCase OutOfRange[] = { { u"Level", 256 }, { u"Level", -1 }, { u"Small", 128 }, { u"Tint", 3 },
        { u"Visible", 2 }, { u"Tints", 8 }, { u"Big", Int64(1) << 32 } };
    for (const TCase& C : OutOfRange)
        EXPECT_THROW(SetOrdProp(Probe.get(), GetPropInfo(Probe.get(), C.Name), C.Value), EPropertyError)
            << StringToUTF8(C.Name) << " " << C.Value;
    // Using the routine of the wrong kind, or writing a read-only property, throws EPropertyError
    // rather than converting.
    EXPECT_THROW(SetOrdProp(Probe.get(), GetPropInfo(Probe.get(), u"Caption"), 1), EPropertyError);
    EXPECT_THROW(SetStrProp(Probe.get(), Width, u"x"), EPropertyError);
    EXPECT_THROW(SetObjectProp(Probe.get(), GetPropInfo(Probe.get(), u"Lines"), nullptr), EPropertyError);
    EXPECT_EQ(GetObjectProp(Probe.get(), GetPropInfo(Probe.get(), u"Lines")), Probe->Lines());
}

TEST(TypInfo, ValuesTravelAsTextBothWays)
{
    struct TCase {
        const char16_t* Name;
        const char16_t* Text;
        const char16_t* Back; // null: as given
    };
    // Back is the text read again when it differs from what was written: "$10" is read as hex 16,
    // enum names are matched without case, and set text comes back in enum order without spaces,
    // e.g. [ tiBlue , tiGreen ] becomes [tiGreen,tiBlue].
    const TCase Cases[] = {
        { u"Width", u"-42", nullptr },
        { u"Width", u"$10", u"16" },
        { u"Big", u"4294967295", nullptr },
        { u"Letter", u"\u00e9", nullptr },
        { u"Tint", u"tiblue", u"tiBlue" },
        { u"Visible", u"False", nullptr },
        { u"Tints", u"[tiRed,tiBlue]", nullptr },
        { u"Tints", u"[ tiBlue , tiGreen ]", u"[tiGreen,tiBlue]" },
        { u"Tints", u"[]", nullptr },
        { u"Ratio", u"0.1", nullptr },
        { u"Ratio", u"-2.5E-300", nullptr },
        { u"Ratio", u"3", nullptr },
        { u"When", u"45000.75", nullptr },
        { u"Caption", u" it's ", nullptr },
        { u"Huge", u"-9223372036854775808", nullptr },
        { u"Unsigned", u"18446744073709551615", nullptr },
        { u"Data", u"text", nullptr },
    };
    // One probe is reused for every case, so each write overwrites the previous case's value.
    TOwnedPtr<TProbe> Probe(New<TProbe>());
    for (const TCase& C : Cases) {
        const TPropInfo* P = GetPropInfo(Probe.get(), C.Name);
        SetPropValueText(Probe.get(), P, C.Text);
        EXPECT_EQ(GetPropValueText(Probe.get(), P), C.Back ? C.Back : C.Text) << StringToUTF8(C.Text);
    }
    // Text that does not convert throws EConvertError: trailing characters, 2^31 for a 32-bit
    // signed Width, 300 for a byte, two letters for a Char, unknown or unclosed set members, a
    // comma decimal, empty text, and a negative or 2^64 value for Unsigned.
    const TCase Bad[] = {
        { u"Width", u"12x", nullptr },
        { u"Width", u"2147483648", nullptr },
        { u"Level", u"300", nullptr },
        { u"Letter", u"ab", nullptr },
        { u"Tint", u"tiPink", nullptr },
        { u"Tints", u"[tiRed,tiPink]", nullptr },
        { u"Tints", u"[tiRed", nullptr },
        { u"Ratio", u"1,5", nullptr },
        { u"Ratio", u"", nullptr },
        { u"Unsigned", u"-1", nullptr },
        { u"Unsigned", u"18446744073709551616", nullptr },
    };
    for (const TCase& C : Bad)
        EXPECT_THROW(SetPropValueText(Probe.get(), GetPropInfo(Probe.get(), C.Name), C.Text), EConvertError)
            << StringToUTF8(C.Name) << " " << StringToUTF8(C.Text);
    // A class property has no text form, so reading one as text throws.
    EXPECT_THROW(GetPropValueText(Probe.get(), GetPropInfo(Probe.get(), u"Lines")), EConvertError);
}

TEST(TypInfo, VariantsKeepTheirValues)
{
    TOwnedPtr<TProbe> Probe(New<TProbe>());
    const TPropInfo* Data = GetPropInfo(Probe.get(), u"Data");
    // Covers empty, Null, 32-bit, 64-bit, float, bool and string variants; each must compare equal
    // after the round trip.
    const TVariant Values[] = { TVariant(), TVariant::Null(), TVariant(Integer(5)), TVariant(Int64(1) << 40),
        TVariant(2.5), TVariant(true), TVariant(u"x") };
    for (const TVariant& V : Values) {
        SetVariantProp(Probe.get(), Data, V);
        EXPECT_EQ(GetVariantProp(Probe.get(), Data), V);
    }
    EXPECT_EQ(VarToStr(TVariant(true)), u"True");
    EXPECT_EQ(VarToStr(TVariant::Null()), u"");
    EXPECT_EQ(VarToStr(TVariant(Int64(1) << 40)), u"1099511627776");
}

TEST(TypInfo, StoredAndDefaultDecideWhatNeedsStoring)
{
    TOwnedPtr<TProbe> Probe(New<TProbe>());
    auto Prop = [&](const char16_t* Name) { return GetPropInfo(Probe.get(), Name); };
    EXPECT_TRUE(IsDefaultPropValue(Probe.get(), Prop(u"Width")));
    EXPECT_TRUE(IsDefaultPropValue(Probe.get(), Prop(u"Visible")));
    // Without a declared Default, an ordinal is never reported as default, even while it holds 0.
    EXPECT_FALSE(IsDefaultPropValue(Probe.get(), Prop(u"Level"))); // no default declared
    // Floats, strings, variants and events count as default when zero, empty or unassigned,
    // without any declared Default.
    EXPECT_TRUE(IsDefaultPropValue(Probe.get(), Prop(u"Ratio")));
    EXPECT_TRUE(IsDefaultPropValue(Probe.get(), Prop(u"Caption")));
    EXPECT_TRUE(IsDefaultPropValue(Probe.get(), Prop(u"Data")));
    EXPECT_TRUE(IsDefaultPropValue(Probe.get(), Prop(u"OnPing")));
    Probe->SetWidth(99);
    Probe->SetCaption(u"x");
    EXPECT_FALSE(IsDefaultPropValue(Probe.get(), Prop(u"Width")));
    EXPECT_FALSE(IsDefaultPropValue(Probe.get(), Prop(u"Caption")));
    EXPECT_TRUE(IsStoredProp(Probe.get(), Prop(u"Caption")));
    Probe->SetCaption(u"secret");
    // The Stored predicate alone decides here, whatever the value's relation to a default.
    EXPECT_FALSE(IsStoredProp(Probe.get(), Prop(u"Caption")));
    TOwnedPtr<TComponent> C(New<TComponent>(nullptr));
    // A fresh component with no owner reports its Name as not stored.
    EXPECT_FALSE(IsStoredProp(C.get(), GetPropInfo(C.get(), u"Name")));
}

TEST(TypInfo, EventsBindToPublishedMethodsByName)
{
    TOwnedPtr<TProbeChild> Root(New<TProbeChild>());
    TOwnedPtr<TProbe> Probe(New<TProbe>());
    // Method lookup ignores case and finds methods inherited from ancestors.
    EXPECT_EQ(MethodAddress(TProbeChild::StaticClass(), u"PING"), MethodAddress(TProbe::StaticClass(), u"Ping"));
    EXPECT_EQ(MethodAddress(TProbe::StaticClass(), u"Pong"), nullptr);
    const TMethodInfo* Ping = MethodAddress(TProbe::StaticClass(), u"Ping");
    EXPECT_EQ(MethodName(TProbeChild::StaticClass(), Ping), u"Ping");
    // MethodName gives a name only when the class, or one of its ancestors, publishes that method;
    // otherwise empty.
    EXPECT_EQ(MethodName(TComponent::StaticClass(), Ping), u"");

    const TPropInfo* OnPing = GetPropInfo(Probe.get(), u"OnPing");
    // The method is looked up on Root and bound to Root, so the handler runs on Root even though
    // the event belongs to Probe.
    SetPropValueText(Probe.get(), OnPing, u"ping", Root.get());
    // Reading back gives the method's published spelling, not the text that was written.
    EXPECT_EQ(GetPropValueText(Probe.get(), OnPing), u"Ping");
    Probe->OnPing(Probe.get());
    EXPECT_EQ(Root->Pinged, Probe.get());

    const TPropInfo* OnTwice = GetPropInfo(Probe.get(), u"OnTwice");
    SetPropValueText(Probe.get(), OnTwice, u"Twice", Root.get());
    // Twice bound on Root doubles its argument: 21 gives 42.
    EXPECT_EQ(Probe->OnTwice(21), 42);
    // A method of another signature, an unknown name or no root to look in.
    EXPECT_THROW(SetPropValueText(Probe.get(), OnTwice, u"Ping", Root.get()), EConvertError);
    EXPECT_THROW(SetPropValueText(Probe.get(), OnPing, u"Pong", Root.get()), EConvertError);
    EXPECT_THROW(SetPropValueText(Probe.get(), OnPing, u"Ping"), EConvertError);
    // Empty text unassigns the event.
    SetPropValueText(Probe.get(), OnPing, u"");
    EXPECT_FALSE(Probe->OnPing);
    Probe->OnPing(nullptr); // unassigned: nothing happens
}

TEST(TypInfo, ObjectKindsForStoring)
{
    TOwnedPtr<TStringList> Strings(New<TStringList>());
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    TOwnedPtr<TCollection> Collection(New<TCollection>(TCollectionItem::StaticClass()));
    TOwnedPtr<TObjectList> Objects(New<TObjectList>());
    TOwnedPtr<TComponentList> Components(New<TComponentList>());
    TOwnedPtr<TComponent> Component(New<TComponent>(nullptr));
    TOwnedPtr<TProbe> Probe(New<TProbe>());
    TOwnedPtr<TObject> Plain(New<TObject>());
    // Null gives okNone. A component is reported as okComponent rather than okPersistent, and a
    // TProbe, which is persistent but not a component, as okPersistent.
    EXPECT_EQ(PropObjectKind(nullptr), okNone);
    EXPECT_EQ(PropObjectKind(Strings.get()), okStrings);
    EXPECT_EQ(PropObjectKind(Stream.get()), okStream);
    EXPECT_EQ(PropObjectKind(Collection.get()), okCollection);
    EXPECT_EQ(PropObjectKind(Objects.get()), okObjectList);
    EXPECT_EQ(PropObjectKind(Components.get()), okComponentList);
    EXPECT_EQ(PropObjectKind(Component.get()), okComponent);
    EXPECT_EQ(PropObjectKind(Probe.get()), okPersistent);
    EXPECT_EQ(PropObjectKind(Plain.get()), okObject);
}

}
