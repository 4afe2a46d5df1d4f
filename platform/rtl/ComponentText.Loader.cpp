// The loader of the text form: a parsed tree applied to components, and
// the filer that hands a defined property its value.
#include "platform/rtl/ComponentText.h"
#include "platform/rtl/Collection.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include <algorithm>
#include <cmath>
#include <new>

namespace {
// A read error already reported with its place; passes outer handlers.
class EPlacedReadError : public EReadError {
public:
    using EReadError::EReadError;
};

// Appends the line to the message and throws the distinct EPlacedReadError type, so ReadProp can
// pass it through without wrapping it in a second property name and line.
[[noreturn]] void Fail(const String& Message, Integer Line)
{
    throw EPlacedReadError(Message + u" on line " + IntToStr(Line));
}

// Applies one parsed tree to a root component. ReadInto and ReadChild walk the objects, creating
// or reusing children, and ReadProp, SetProp and ApplyValue set each property. Read then calls
// Loaded on the components in the order they were reached. FLoaded records every component touched
// and FCreated those made here, so Abort can undo a failed read.
class TLoader {
public:
    // MethodRoot falls back to Root and ChildBase to TComponent. FOptions is held by reference, so
    // the options must outlive the loader, as they do for the single call in
    // ReadComponentFromText.
    TLoader(const TComponentReadOptions& Options, TComponent* Root)
        : FOptions(Options)
        , FMethodRoot(Options.MethodRoot ? Options.MethodRoot : Root)
        , FChildBase(Options.ChildBase ? Options.ChildBase : TComponent::StaticClass())
    { }

    // Loaded runs only after the whole tree has been read, so each component's Loaded sees its
    // siblings and children already set. A Loaded that raises does not stop the others: only the
    // first exception is kept, and any later ones are dropped.
    void Read(const TTextObject& Tree, TComponent* Root)
    {
        try {
            ReadInto(Tree, Root);
        } catch (...) { // frees what this read made, then passes the exception on
            Abort();
            throw;
        }
        std::exception_ptr First;
        for (TComponent* C : FLoaded) {
            try {
                C->Loaded();
            } catch (...) { // kept and raised again once every component is loaded
                if (!First)
                    First = std::current_exception();
            }
            // Cleared after the call, so Loaded still sees csLoading, and cleared even when Loaded
            // raised.
            C->SetComponentStateItem(csLoading, false);
        }
        if (First)
            std::rethrow_exception(First);
    }

private:
    const TComponentReadOptions& FOptions;
    TObject* FMethodRoot;
    TClass FChildBase;
    std::vector<TComponent*> FLoaded;
    std::vector<TComponent*> FCreated;

    // Components that existed before the read (the root and reused children) only get their
    // loading flags cleared and are kept. Components made by this read are freed, so their flags
    // are not reset.
    void Abort()
    {
        for (TComponent* C : FLoaded)
            if (std::find(FCreated.begin(), FCreated.end(), C) == FCreated.end()) {
                C->SetComponentStateItem(csReading, false);
                C->SetComponentStateItem(csLoading, false);
            }
        // Children were created after their owners: freeing last first
        // never frees a component twice.
        for (auto It = FCreated.rbegin(); It != FCreated.rend(); ++It)
            (*It)->Free();
    }

    // FLoaded is filled in pre-order, an owner before its children, and Read calls Loaded in that
    // order. csReading ends once the children are read, while csLoading stays set until Read has
    // called Loaded.
    void ReadInto(const TTextObject& T, TComponent* C)
    {
        C->SetComponentStateItem(csLoading, true);
        C->SetComponentStateItem(csReading, true);
        FLoaded.push_back(C);
        for (const TTextProp& P : T.Props)
            ReadProp(C, P);
        for (const TTextObject& Child : T.Children)
            ReadChild(Child, C);
        C->SetComponentStateItem(csReading, false);
    }

    // An unknown class skips the whole subtree under IgnoreErrors. A class that is found but lies
    // outside ChildBase, or is not a TComponent, fails even under IgnoreErrors.
    void ReadChild(const TTextObject& T, TComponent* Owner)
    {
        TClass Class = GetClass(T.ClassName);
        if (!Class) {
            if (FOptions.IgnoreErrors)
                return;
            Fail(u"Class " + T.ClassName + u" not found", T.Line);
        }
        // Data decides which class is made: only classes meant for this place.
        if (!Class->InheritsFrom(FChildBase) || !Class->InheritsFrom(TComponent::StaticClass()))
            Fail(u"Class " + T.ClassName + u" is not a " + FChildBase->Name, T.Line);
        // Empty names never match, so unnamed children are always made new. A named child the
        // owner already holds is reused, and its properties are overwritten, when it is of Class
        // or a descendant of it.
        TComponent* C = T.Name.empty() ? nullptr : Owner->FindComponent(T.Name);
        if (C && !C->InheritsFrom(Class)) {
            if (FOptions.IgnoreErrors)
                return;
            Fail(u"A component named " + T.Name + u" already exists", T.Line);
        }
        if (!C) {
            try {
                TObject* Bare = Class->NewInstance();
                C = Construct(static_cast<TComponent*>(Bare), Owner);
            } catch (const Exception& E) {
                if (FOptions.IgnoreErrors)
                    return;
                Fail(E.Message(), T.Line);
            }
            // Recorded only once construction has succeeded, so Abort never frees an object that
            // failed to build.
            FCreated.push_back(C);
            // SetName can raise for an invalid or duplicate name. The new component then leaves
            // FCreated before it is freed, so Abort does not free it a second time.
            try {
                C->SetName(T.Name);
            } catch (const Exception& E) {
                FCreated.pop_back();
                C->Free();
                if (FOptions.IgnoreErrors)
                    return;
                Fail(E.Message(), T.Line);
            }
        }
        ReadInto(T, C);
    }

    // Errors already placed and out-of-memory errors pass through unchanged. Any other library or
    // standard exception gains the property name and line, or is dropped under IgnoreErrors, so
    // the read goes on with the next property.
    void ReadProp(TObject* Instance, const TTextProp& P)
    {
        try {
            SetProp(Instance, P.Name, P.Value);
        } catch (const EPlacedReadError&) {
            throw;
        } catch (const EOutOfMemory&) {
            throw; // no value is skipped for want of memory: the read fails
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const Exception& E) {
            if (!FOptions.IgnoreErrors)
                Fail(u"Error reading " + P.Name + u": " + E.Message(), P.Line);
        } catch (const std::exception& E) {
            if (!FOptions.IgnoreErrors)
                Fail(u"Error reading " + P.Name + u": " + S(E.what()), P.Line);
        }
    }

    // Used to step through dotted paths. A kind that is neither class nor interface gives nullptr,
    // which SetProp reports as holding no object.
    static TObject* ObjectOf(TObject* Instance, const TPropInfo* P)
    {
        if (P->PropType->Kind == tkClass)
            return GetObjectProp(Instance, P);
        if (P->PropType->Kind == tkInterface)
            return InterfaceToObject(GetInterfaceProp(Instance, P).Get());
        return nullptr;
    }

    // Example: for "Font.Size", Font is looked up on Instance and its object becomes Obj, then
    // Size is set on that object. The last part is tried, in order, as a published property, as
    // "Strings" of a TStrings, and then as a property the object defines through DefineProperties.
    void SetProp(TObject* Instance, StringView Path, const TTextValue& V)
    {
        TObject* Obj = Instance;
        size_t Dot;
        while ((Dot = Path.find(u'.')) != StringView::npos) {
            StringView Part = Path.substr(0, Dot);
            const TPropInfo* P = GetPropInfo(Obj, Part);
            if (!P)
                throw EReadError(u"Property " + String(Part) + u" does not exist");
            Obj = ObjectOf(Obj, P);
            if (!Obj)
                throw EReadError(u"Property " + String(Part) + u" holds no object");
            Path = Path.substr(Dot + 1);
        }
        String Name(Path);
        if (const TPropInfo* P = GetPropInfo(Obj, Name)) {
            ApplyValue(Obj, P, V);
            return;
        }
        if (auto* Strings = DynamicCast<TStrings>(Obj); Strings && SameText(Name, u"Strings")) {
            ReadStrings(Strings, V);
            return;
        }
        if (auto* Persistent = DynamicCast<TPersistent>(Obj)) {
            // A new TReader is made for each lookup. ReadDefined is true only when a
            // DefineProperty or DefineBinaryProperty call matched the name.
            TOwnedPtr<TReader> Reader(New<TReader>());
            if (Reader->ReadDefined(Persistent, Name, V))
                return;
        }
        throw EReadError(u"Property " + Name + u" does not exist");
    }

    // Every item is checked before Clear, so a list holding a non-string leaves the strings as
    // they were.
    static void ReadStrings(TStrings* Strings, const TTextValue& V)
    {
        if (V.Kind != vkList)
            throw EReadError(u"Invalid property value");
        for (const TTextValue& Item : V.List)
            if (Item.Kind != vkString)
                throw EReadError(u"String expected");
        Strings->BeginUpdate();
        try {
            Strings->Clear();
            for (const TTextValue& Item : V.List)
                Strings->Add(Item.Text);
        } catch (...) { // ends the update, then passes the exception on
            Strings->EndUpdate();
            throw;
        }
        Strings->EndUpdate();
    }

    // Clear runs first, so items added before a failing property stay in the collection. Each
    // item's properties go through ReadProp, so IgnoreErrors and line numbers apply per property.
    void ReadCollection(TCollection* Collection, const TTextValue& V)
    {
        Collection->BeginUpdate();
        try {
            Collection->Clear();
            for (const TTextItem& Item : V.Items) {
                TCollectionItem* Target = Collection->Add();
                for (const TTextProp& P : Item.Props)
                    ReadProp(Target, P);
            }
        } catch (...) { // ends the update, then passes the exception on
            Collection->EndUpdate();
            throw;
        }
        Collection->EndUpdate();
    }

    // Big marks a value above INT64_MAX kept in Int as its bit pattern, and only otUQWord accepts
    // it. Example: $FFFFFFFFFFFFFFFF arrives as Int -1 with Big set and is taken for a UQWord,
    // while a written -1 (Big clear) is refused for one. A set [a, c] whose members have ordinals
    // 0 and 2 gives 5.
    static Int64 OrdinalOf(const TPropInfo* P, const TTextValue& V)
    {
        const TTypeInfo* T = P->PropType;
        if (V.Kind == vkInteger) {
            if (V.Big && T->OrdType != otUQWord)
                throw EReadError(u"Value out of range");
            if (T->OrdType == otUQWord && V.Int < 0 && !V.Big)
                throw EReadError(u"Value out of range");
            return V.Int;
        }
        if (V.Kind == vkIdent) {
            Int64 Result = 0;
            // GetEnumValue is negative for an unknown name. The type's IdentToInt is then tried
            // before the value is rejected.
            if (T->Kind == tkEnumeration && (Result = GetEnumValue(T, V.Text)) >= 0)
                return Result;
            if (T->IdentToInt && T->IdentToInt(V.Text, Result))
                return Result;
        }
        // A one-unit string gives its code unit as the ordinal of a char property.
        if (V.Kind == vkString && T->Kind == tkChar && V.Text.size() == 1)
            return Int64(V.Text[0]);
        if (V.Kind == vkSet && T->Kind == tkSet) {
            UInt64 Bits = 0;
            for (const String& Name : V.Names) {
                Int64 Member = GetEnumValue(T->CompType, Name);
                if (Member < 0)
                    throw EReadError(u"Invalid set member " + Name);
                Bits |= UInt64(1) << Member;
            }
            return Int64(Bits);
        }
        throw EReadError(u"Invalid property value");
    }

    // Dispatches on the property's type kind. Each kind accepts only the value kinds listed, and
    // any other pairing raises "Invalid property value".
    void ApplyValue(TObject* Obj, const TPropInfo* P, const TTextValue& V)
    {
        switch (P->PropType->Kind) {
        case tkInteger:
        case tkInt64:
        case tkChar:
        case tkEnumeration:
        case tkSet: SetOrdProp(Obj, P, OrdinalOf(P, V)); return;
        // Integers are accepted for floats. A Big integer is converted as unsigned, so
        // $FFFFFFFFFFFFFFFF gives about 1.8e19, not -1.
        case tkFloat:
            if (V.Kind == vkFloat)
                SetFloatProp(Obj, P, V.Float);
            else if (V.Kind == vkInteger)
                SetFloatProp(Obj, P, V.Big ? double(UInt64(V.Int)) : double(V.Int));
            else if (V.Kind == vkIdent && (SameText(V.Text, u"INF") || SameText(V.Text, u"NAN")))
                SetFloatProp(Obj, P, SameText(V.Text, u"INF") ? HUGE_VAL : std::nan(""));
            else
                throw EReadError(u"Invalid property value");
            return;
        case tkUString:
            if (V.Kind != vkString)
                throw EReadError(u"Invalid property value");
            SetStrProp(Obj, P, V.Text);
            return;
        case tkVariant: SetVariantProp(Obj, P, VariantOf(V)); return;
        // The identifier is checked even when BindEvents is off and nothing is bound. When
        // binding, the method name is looked up against FMethodRoot.
        case tkMethod:
            if (V.Kind != vkIdent)
                throw EReadError(u"Invalid property value");
            // Names from outside data bind to code only when asked.
            if (FOptions.BindEvents)
                SetPropValueText(Obj, P, V.Text, FMethodRoot);
            return;
        // The object the property already holds is filled in place, and the property itself is
        // never reassigned. Only a TStrings from a list or a TCollection from a collection value
        // is accepted.
        case tkClass: {
            TObject* Target = GetObjectProp(Obj, P);
            if (auto* Strings = DynamicCast<TStrings>(Target); Strings && V.Kind == vkList) {
                ReadStrings(Strings, V);
                return;
            }
            if (auto* Collection = DynamicCast<TCollection>(Target); Collection && V.Kind == vkCollection) {
                ReadCollection(Collection, V);
                return;
            }
            throw EReadError(u"Invalid property value");
        }
        default: throw EReadError(u"Invalid property value");
        }
    }

    // Integers that fit 32 bits become Integer variants and larger ones Int64: 5 gives an Integer,
    // 3000000000 an Int64. Big integers are refused.
    static TVariant VariantOf(const TTextValue& V)
    {
        switch (V.Kind) {
        case vkInteger:
            if (V.Big)
                throw EReadError(u"Value out of range");
            if (V.Int >= INT32_MIN && V.Int <= INT32_MAX)
                return TVariant(Integer(V.Int));
            return TVariant(V.Int);
        case vkFloat: return TVariant(V.Float);
        case vkString: return TVariant(V.Text);
        case vkIdent:
            if (SameText(V.Text, u"True") || SameText(V.Text, u"False"))
                return TVariant(SameText(V.Text, u"True"));
            if (SameText(V.Text, u"Null"))
                return TVariant::Null();
            if (SameText(V.Text, u"Unassigned") || SameText(V.Text, u"nil"))
                return TVariant();
            break;
        default: break;
        }
        throw EReadError(u"Invalid property value");
    }
};
}

// The whole text is parsed, within the depth and size limits, before any component is touched, so
// a syntax error changes nothing. The temporary TLoader lives to the end of the statement, which
// keeps its reference to Options valid.
void ReadComponentFromText(StringView Text, TComponent* Root, const TComponentReadOptions& Options)
{
    TTextObject Tree = ParseComponentText(Text, Options.MaxDepth, Options.MaxTreeBytes);
    TLoader(Options, Root).Read(Tree, Root);
}

X_REGISTER_CLASS(TReader)

bool TReader::ReadDefined(TPersistent* Instance, const String& Name, const TTextValue& Value)
{
    // Resets the state of the previous lookup. DefineProperties then calls DefineProperty or
    // DefineBinaryProperty for each defined property, and the first one whose name matches takes
    // the value.
    FName = Name;
    FValue = &Value;
    FLists.clear();
    FTaken = false;
    FUsed = false;
    Instance->DefineProperties(this);
    // Cleared so that reads made after the lookup find no value.
    FValue = nullptr;
    return FTaken;
}

// After ReadData the value must have been taken and every ReadListBegin closed. A proc that opens
// a list and never calls ReadListEnd leaves FLists non-empty, and the property is reported as not
// read whole.
void TReader::DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc, bool)
{
    if (FTaken || !FValue || !ReadData || !SameText(Name, FName))
        return;
    FTaken = true;
    ReadData(this);
    if (!FUsed || !FLists.empty())
        throw EReadError(u"Property " + Name + u" was not read whole");
}

void TReader::DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc, bool)
{
    if (FTaken || !FValue || !ReadData || !SameText(Name, FName))
        return;
    // The name is marked taken before the kind check, so a non-binary value for a matching name
    // raises instead of falling through to other definitions.
    FTaken = true;
    if (FValue->Kind != vkBinary)
        throw EReadError(u"Invalid binary value for " + Name);
    // The bytes are copied into a memory stream rewound to 0 before ReadData gets it.
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    Stream->WriteBuffer(FValue->Bytes.data(), Int64(FValue->Bytes.size()));
    Stream->SetPosition(0);
    ReadData(Stream.get());
}

// Outside a list, the single value is handed out once. Inside a list, elements come in order.
// Example for (1, 2): ReadListBegin takes the list and pushes (list, 0), two ReadInteger calls
// give 1 and 2, EndOfList is then true, and ReadListEnd pops the list.
const TTextValue& TReader::Next()
{
    if (FLists.empty()) {
        if (!FValue || FUsed)
            throw EReadError(u"No value to read");
        FUsed = true;
        return *FValue;
    }
    auto& [List, Index] = FLists.back();
    if (Index >= List->List.size())
        throw EReadError(u"Read past the end of a list");
    return List->List[Index++];
}

// Narrows to 32 bits: 3000000000 is read as an Int64 and then refused here.
Integer TReader::ReadInteger()
{
    Int64 V = ReadInt64();
    if (V < INT32_MIN || V > INT32_MAX)
        throw EReadError(u"Integer out of range");
    return Integer(V);
}

Int64 TReader::ReadInt64()
{
    const TTextValue& V = Next();
    if (V.Kind != vkInteger || V.Big)
        throw EReadError(u"Integer expected");
    return V.Int;
}

// Takes a float or a non-Big integer. Unlike ApplyValue, no identifier is accepted.
double TReader::ReadFloat()
{
    const TTextValue& V = Next();
    if (V.Kind == vkFloat)
        return V.Float;
    if (V.Kind == vkInteger && !V.Big)
        return double(V.Int);
    throw EReadError(u"Float expected");
}

String TReader::ReadString()
{
    const TTextValue& V = Next();
    if (V.Kind != vkString)
        throw EReadError(u"String expected");
    return V.Text;
}

bool TReader::ReadBoolean()
{
    const TTextValue& V = Next();
    if (V.Kind == vkIdent && (SameText(V.Text, u"True") || SameText(V.Text, u"False")))
        return SameText(V.Text, u"True");
    throw EReadError(u"Boolean expected");
}

// Exactly one UTF-16 code unit.
Char TReader::ReadChar()
{
    const TTextValue& V = Next();
    if (V.Kind != vkString || V.Text.size() != 1)
        throw EReadError(u"Character expected");
    return V.Text[0];
}

String TReader::ReadIdent()
{
    const TTextValue& V = Next();
    if (V.Kind != vkIdent)
        throw EReadError(u"Identifier expected");
    return V.Text;
}

void TReader::ReadListBegin()
{
    const TTextValue& V = Next();
    if (V.Kind != vkList)
        throw EReadError(u"List expected");
    FLists.emplace_back(&V, 0);
}

// True when no list is open, as well as past the last element of the innermost list.
bool TReader::EndOfList() const
{
    return FLists.empty() || FLists.back().second >= FLists.back().first->List.size();
}

// Raises unless a list is open and all of its elements were read.
void TReader::ReadListEnd()
{
    if (FLists.empty() || !EndOfList())
        throw EReadError(u"End of list expected");
    FLists.pop_back();
}
