/*
 * Reads and writes the published properties of objects, either by name or by a dotted path from a
 * root object, and mirrors an object tree into registry keys. ResolvePropertyPath walks a path to
 * the object that holds its last property, and GetPropertyText, SetPropertyText and
 * SetMethodProperty then act on that object. SaveObject writes each stored value through
 * SaveValues, then recurses into object properties and collection items, bounded by MaxDepth.
 * LoadObject reads the values back through SetPlainPropertyText and recurses into subkeys,
 * rebuilding collections from their numbered item keys. The work is wrapped in XGuarded, and a
 * failure comes back as False.
 */
#include "framework/core/XEngine.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Interfaces.h"
#include "platform/rtl/Collection.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/TypInfo.h"
#include "platform/win/Registry.h"
#include <algorithm>

namespace {

// Decides which property kinds are stored as registry values. Class, method and any kind not
// listed here never become values.
bool IsValueKind(TTypeKind Kind)
{
    switch (Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkFloat:
    case tkUString:
    case tkSet:
    case tkVariant:
    case tkInt64: return true;
    default: return false;
    }
}

// Makes sure a key ends in a backslash, so that subkey names can be appended directly: "A\\B"
// becomes "A\\B\\", and "A\\B\\" is returned unchanged.
String WithSlash(const String& Key)
{
    return !Key.empty() && Key.back() == u'\\' ? Key : Key + u"\\";
}

// Builds the key of collection item Index below Key. For example, "K\\Pages\\" with 3 gives
// "K\\Pages\\Item3\\".
String ItemKey(const String& Key, Integer Index)
{
    return Key + u"Item" + IntToStr(Index) + u"\\";
}

// The object a class property holds; a property that fails to read holds
// none.
TObject* ObjectOf(TObject* Object, const String& Name)
{
    // Stays null when the property is missing, is not readable as an object, or raises.
    TObject* Held = nullptr;
    XGuarded(xecNone, false, [&] {
        if (const TPropInfo* Prop = GetPropInfo(Object, Name))
            Held = GetObjectProp(Object, Prop);
    });
    return Held;
}

// The property Name of Object itself (no path) from Text; a Boolean also
// takes a number, as a variant's conversion does.
bool SetPlainPropertyText(TObject* Object, StringView Name, StringView Text)
{
    return XGuarded(xecNone, false, [&] {
        const TPropInfo* Prop = GetPropInfo(Object, Name);
        if (!Prop)
            return false;
        Int64 Number = 0;
        // Only a Boolean property whose trimmed text parses as an integer is rewritten. "0" gives
        // False, and "1" or "-3" give True. Text such as "True" parses as no number and is passed
        // on unchanged.
        if (Prop->PropType == TypeInfoOf<bool>() && TryStrToInt64(Trim(Text), Number))
            SetPropValueText(Object, Prop, Number != 0 ? u"True" : u"False");
        else
            SetPropValueText(Object, Prop, Text);
        // Reaching this point means the property existed and no conversion raised; XGuarded turns
        // a raise into False.
        return true;
    });
}

bool SaveValues(TObject* Object, const String& Key, TStrings* ObjectNames)
{
    // Opens the key with creation allowed, so that a first save makes its key. The leading
    // backslash makes Key absolute.
    auto Reg = MakeOwned<TRegistry>();
    if (!Reg->OpenKey(u"\\" + Key, true))
        return false;
    auto ValueNames = MakeOwned<TStringList>();
    // Also fills ObjectNames for the caller, SaveObject, which recurses into those names after the
    // values are written.
    ListPropertyNames(Object, ValueNames.get(), ObjectNames);
    for (Integer I = 0; I < ValueNames->Count(); ++I) {
        const String Name = ValueNames->Strings(I);
        // A value that fails to read or write is left out.
        XGuarded(xecNone, false, [&] { Reg->WriteString(Name, GetPropValueText(Object, GetPropInfo(Object, Name))); });
    }
    return true;
}

} // namespace

void ListPropertyNames(TObject* Object, TStrings* ValueNames, TStrings* ObjectNames)
{
    // Both lists are cleared even when Object is null, so a null object yields two empty lists.
    ValueNames->Clear();
    ObjectNames->Clear();
    if (!Object)
        return;
    XGuarded(xecNone, false, [&] {
        for (const TPropInfo* Prop : GetPropList(Object->ClassType())) {
            // A property that reports itself as not stored is left out of both lists, so it is
            // never saved.
            if (!IsStoredProp(Object, Prop))
                continue;
            if (IsValueKind(Prop->PropType->Kind))
                ValueNames->Add(Prop->Name);
            else if (Prop->PropType->Kind == tkClass)
                ObjectNames->Add(Prop->Name);
        }
    });
}

// Path is rewritten only on success. On any failure it keeps the caller's text and null is
// returned.
TObject* ResolvePropertyPath(TObject* Root, String& Path)
{
    TObject* Object = nullptr;
    String Rest = Path;
    const bool Resolved = Root && XGuarded(xecNone, false, [&] {
        Object = Root;
        // A component prefix is resolved through FindComponent. A Root that is not a TComponent
        // makes Object null, so the whole path fails.
        if (const size_t Colon = Rest.find(u':'); Colon != String::npos) {
            auto* Owner = DynamicCast<TComponent>(Root);
            Object = Owner ? Owner->FindComponent(StringView(Rest).substr(0, Colon)) : nullptr;
            Rest.erase(0, Colon + 1);
        }
        // Each pass consumes one dotted segment; the text after the last dot is the property name.
        // For "Frame1:Pages[1].Font.Size": Frame1 is found, "Pages[1]" becomes item 1 of Pages,
        // "Font" becomes the Font object, and Path ends as "Size".
        for (size_t Dot; Object && (Dot = Rest.find(u'.')) != String::npos; Rest.erase(0, Dot + 1)) {
            const StringView Segment = StringView(Rest).substr(0, Dot);
            const size_t Open = Segment.find(u'[');
            TObject* Held = ObjectOf(Object, String(Segment.substr(0, Open)));
            if (Open == StringView::npos) {
                Object = Held;
                continue;
            }
            const size_t Close = Segment.find(u']', Open);
            // A missing "]" leaves Number empty, and an unparsable number defaults to 0, so
            // "Pages[" and "Pages[x]" both select item 0.
            const StringView Number =
                Close == StringView::npos ? StringView() : Segment.substr(Open + 1, Close - Open - 1);
            const Integer Index = StrToIntDef(Trim(Number), 0);
            auto* Items = DynamicCast<TCollection>(Held);
            // A held object that is not a TCollection, or an index outside 0..Count-1, ends the
            // walk with null.
            Object = Items && Index >= 0 && Index < Items->Count() ? Items->Items(Index) : nullptr;
        }
    });
    if (!Resolved || !Object)
        return nullptr;
    Path = Rest;
    return Object;
}

bool GetPropertyText(TObject* Root, StringView Path, String& Text)
{
    // Text is cleared first, so every failure leaves it empty.
    Text.clear();
    String Name(Path);
    TObject* Object = ResolvePropertyPath(Root, Name);
    return Object && XGuarded(xecNone, false, [&] {
        const TPropInfo* Prop = GetPropInfo(Object, Name);
        if (!Prop)
            return false;
        Text = GetPropValueText(Object, Prop);
        return true;
    });
}

bool SetPropertyText(TObject* Root, StringView Path, StringView Text)
{
    String Name(Path);
    TObject* Object = ResolvePropertyPath(Root, Name);
    return Object && SetPlainPropertyText(Object, Name, Text);
}

bool SetMethodProperty(TObject* Root, StringView Path, const TMethod& Method)
{
    String Name(Path);
    TObject* Object = ResolvePropertyPath(Root, Name);
    return Object && XGuarded(xecNone, false, [&] {
        const TPropInfo* Prop = GetPropInfo(Object, Name);
        // Only an event (method) property is accepted; binding a method to any other kind fails.
        if (!Prop || Prop->PropType->Kind != tkMethod)
            return false;
        SetMethodProp(Object, Prop, Method);
        return true;
    });
}

namespace {

// Objects that hold themselves, or a registry nested without end, stop
// here instead of exhausting the stack.
constexpr int MaxDepth = 64;

bool SaveObject(TObject* Object, const String& Key, int Depth)
{
    // Depths 0 through 64 are written, so at most 65 levels of keys are created.
    if (Depth > MaxDepth)
        return false;
    return XGuarded(xecNone, false, [&] {
        auto ObjectNames = MakeOwned<TStringList>();
        if (!SaveValues(Object, Key, ObjectNames.get()))
            return false;
        bool Done = true;
        // Nested objects are written only after SaveValues has created this key and written its
        // values.
        for (Integer I = 0; I < ObjectNames->Count(); ++I) {
            const String Name = ObjectNames->Strings(I);
            TObject* Held = ObjectOf(Object, Name);
            if (!Held)
                continue;
            const String Sub = Key + Name + u"\\";
            if (auto* Items = DynamicCast<TCollection>(Held)) {
                // The key holds only the items; those of a longer earlier
                // collection must not stay behind.
                MakeOwned<TRegistry>()->DeleteKey(u"\\" + Key + Name);
                for (Integer N = 0; N < Items->Count(); ++N)
                    Done = SaveObject(Items->Items(N), ItemKey(Sub, N), Depth + 1) && Done;
            } else {
                Done = SaveObject(Held, Sub, Depth + 1) && Done;
            }
        }
        return Done;
    });
}

// The subkeys "ItemN" of a collection in the order of N (compared as
// numbers of any length); other names are no items.
std::vector<String> ItemKeysInOrder(const std::vector<String>& SubKeys)
{
    struct TItemKey {
        StringView Digits; // without leading zeros
        const String* Name;
    };
    std::vector<TItemKey> Items;
    for (const String& Name : SubKeys) {
        // Names of four characters or fewer are skipped, so a bare "Item" is no item. The prefix
        // match ignores case.
        if (Name.size() <= 4 || !SameText(StringView(Name).substr(0, 4), u"Item"))
            continue;
        StringView Digits = StringView(Name).substr(4);
        if (!std::all_of(Digits.begin(), Digits.end(), [](char16_t C) { return C >= u'0' && C <= u'9'; }))
            continue;
        // Leading zeros are stripped, keeping one digit. "Item007" compares as "7", and "Item0"
        // keeps "0".
        while (Digits.size() > 1 && Digits[0] == u'0')
            Digits.remove_prefix(1);
        Items.push_back({ Digits, &Name });
    }
    // A shorter digit string is the smaller number, and equal lengths compare as text. "Item2",
    // "Item10" and "Item02" sort as Item2, Item02, Item10; the stable sort keeps Item2 before
    // Item02 as they came.
    std::stable_sort(Items.begin(), Items.end(), [](const TItemKey& A, const TItemKey& B) {
        return A.Digits.size() != B.Digits.size() ? A.Digits.size() < B.Digits.size() : A.Digits < B.Digits;
    });
    std::vector<String> Names;
    Names.reserve(Items.size());
    for (const TItemKey& Item : Items)
        Names.push_back(*Item.Name);
    return Names;
}

// The values of the open key into Object's properties: integers as their
// decimal text, texts as they are; other kinds, and names no property
// has, are passed over.
void LoadValues(TObject* Object, TRegistry* Reg)
{
    std::vector<String> Values;
    Reg->GetValueNames(Values);
    for (const String& Name : Values) {
        XGuarded(xecNone, false, [&] {
            String Text;
            // An integer value becomes decimal text, so 1 stored for a Boolean loads as True
            // through SetPlainPropertyText.
            switch (Reg->GetDataType(Name)) {
            case TRegDataType::rdInteger: Text = IntToStr(Reg->ReadInteger(Name)); break;
            case TRegDataType::rdString:
            case TRegDataType::rdExpandString: Text = Reg->ReadString(Name); break;
            default: return;
            }
            // A name with no matching property makes SetPlainPropertyText return false, and the
            // result is ignored here.
            SetPlainPropertyText(Object, Name, Text);
        });
    }
}

bool LoadObject(TObject* Object, const String& Key, int Depth)
{
    if (Depth > MaxDepth)
        return false;
    return XGuarded(xecNone, false, [&] {
        std::vector<String> SubKeys;
        {
            auto Reg = MakeOwned<TRegistry>();
            if (!Object || !Reg->OpenKeyReadOnly(u"\\" + Key))
                return false;
            LoadValues(Object, Reg.get());
            Reg->GetKeyNames(SubKeys);
        }
        if (auto* Items = DynamicCast<TCollection>(Object)) {
            // The saved items replace what the collection held (defaults
            // among them), in the order they were saved.
            Items->Clear();
            bool Done = true;
            // Items are added in numeric order of their keys, not in the order GetKeyNames
            // returned them.
            for (const String& Sub : ItemKeysInOrder(SubKeys))
                Done = LoadObject(Items->Add(), Key + Sub + u"\\", Depth + 1) && Done;
            return Done;
        }
        bool Done = true;
        for (const String& Sub : SubKeys) {
            const TPropInfo* Prop = GetPropInfo(Object, Sub);
            // One subkey that names no object property ends this level with False. Subkeys after
            // it are not loaded, while what was loaded before stays.
            if (!Prop || Prop->PropType->Kind != tkClass)
                return false;
            // A null object property is passed over without failing the load.
            if (TObject* Held = GetObjectProp(Object, Prop))
                Done = LoadObject(Held, Key + Sub + u"\\", Depth + 1) && Done;
        }
        return Done;
    });
}

} // namespace

bool SaveObjectToRegistry(TObject* Object, const String& Key)
{
    if (!Object)
        return false;
    // Batch groups the registry writes. End is evaluated first in the return, so the batch is
    // always ended even when the save failed.
    TRegistryBatch Batch;
    const bool Saved = SaveObject(Object, WithSlash(Key), 0);
    return Batch.End() && Saved;
}

bool LoadObjectFromRegistry(TObject* Object, const String& Key)
{
    // A null Object is refused before any key is opened.
    return Object && LoadObject(Object, WithSlash(Key), 0);
}
