/*
 * Turns an object's published properties into XML and back under an "objects" root holding one "o"
 * element. Simple values become "p" text elements, nested objects named "o" children, and
 * collection items or list entries "i" children; binary data of TPersistent objects goes through
 * TXMLWriter as hex lines. The reader mirrors this path, refilling collections and creating list
 * entries from their "type" attribute. The loaders charge a load budget, parse and read, returning
 * false on failure; the unit installs the component hooks at start and clears them at end.
 */
#include "framework/core/XCore.XMLObjects.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Units.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Factory.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XCore.ZLib.h"
#include <algorithm>
#include <charconv>
#include <new>

namespace {

// Element names of the format: root, object, property and item.
constexpr StringView ObjectsTag = u"objects";
constexpr StringView ObjectTag = u"o";
constexpr StringView PropTag = u"p";
constexpr StringView ItemTag = u"i";
constexpr size_t HexBytesPerLine = 32;
// The deepest object element the writer makes: its "p" children must stay
// within what the reader accepts.
constexpr Integer MaxObjectDepth = XmlMaxDepth - 2;

// Damaged or unexpected data: fails the whole read instead of one property.
class EXMLObjectDataError : public EReadError {
public:
    using EReadError::EReadError;
};

bool IsElement(TXmlNode Node, StringView Name)
{
    return Node.NodeType() == TXmlNodeType::Element && Node.NodeName() == Name;
}

// An interface property yields the object behind the interface; other kinds have no object.
TObject* ObjectOf(TObject* Instance, const TPropInfo* P)
{
    if (P->PropType->Kind == tkClass)
        return GetObjectProp(Instance, P);
    if (P->PropType->Kind == tkInterface)
        return InterfaceToObject(GetInterfaceProp(Instance, P).Get());
    return nullptr;
}

// Accepts trimmed ASCII decimal text with an optional '+', and '-' only when signed; the whole
// text must be consumed and fit the type. In unsigned mode the result keeps its bit pattern, so
// "18446744073709551615" gives -1.
bool ParseDecimal(StringView Text, bool Unsigned, Int64& Value)
{
    String T = Trim(Text);
    std::string A;
    for (Char C : T) {
        if (C > 127)
            return false;
        A += char(C);
    }
    const char* First = A.data();
    const char* Last = A.data() + A.size();
    if (First != Last && *First == '+')
        ++First;
    if (First == Last)
        return false;
    if (Unsigned) {
        UInt64 U = 0;
        auto Res = std::from_chars(First, Last, U);
        if (Res.ec != std::errc() || Res.ptr != Last)
            return false;
        Value = Int64(U);
        return true;
    }
    auto Res = std::from_chars(First, Last, Value);
    return Res.ec == std::errc() && Res.ptr == Last;
}

// Every line ends in CR LF, the last one too: lines "a" and "b" give "a\r\nb\r\n".
String StringsText(TStrings* Strings)
{
    String Text;
    for (Integer I = 0; I < Strings->Count(); ++I) {
        Text += Strings->Strings(I);
        Text += u"\r\n";
    }
    return Text;
}

// Splits at CR LF, a lone CR or a lone LF; a trailing break adds no empty line, so "a\r\nb\r\n"
// reads back as two lines.
void SetStringsText(TStrings* Strings, StringView Text)
{
    Strings->BeginUpdate();
    try {
        Strings->Clear();
        size_t I = 0;
        while (I < Text.size()) {
            size_t End = Text.find_first_of(u"\r\n", I);
            if (End == StringView::npos) {
                Strings->Add(String(Text.substr(I)));
                break;
            }
            Strings->Add(String(Text.substr(I, End - I)));
            I = End + (Text[End] == u'\r' && End + 1 < Text.size() && Text[End + 1] == u'\n' ? 2 : 1);
        }
    } catch (...) { // ends the update, then the failure passes on
        Strings->EndUpdate();
        throw;
    }
    Strings->EndUpdate();
}

// ---- writing ---------------------------------------------------------------

// Ref, when given, is an object of Obj's class in the state a reader starts
// from (walked alongside: its nested objects, its collections' new items).
// A value equal to its declared default is still written when Ref holds
// another, since a reader starting from Ref would not get it back.
class TObjectWriter {
public:
    void WriteObject(TObject* Obj, TObject* Ref, TXmlNode E, Integer Depth)
    {
        // Depth counts element levels: the root is 1, the top "o" is 2, and each nested object or
        // item adds one.
        if (Depth > MaxObjectDepth)
            throw EWriteError(u"Objects nested too deep for the XML form");
        // The property list comes from Obj's class, so a reference of another class cannot be
        // walked alongside and is dropped.
        if (Ref && Ref->ClassType() != Obj->ClassType())
            Ref = nullptr;
        // Obj stays on FPath while its children are written, so any property or entry pointing
        // back to it is skipped.
        FPath.push_back(Obj);
        try {
            for (const TPropInfo* P : GetPropList(Obj->ClassType()))
                WriteProp(Obj, Ref, P, E, Depth);
            WriteContent(Obj, Ref, E, Depth);
        } catch (...) { // leaves the path, then the failure passes on
            FPath.pop_back();
            throw;
        }
        FPath.pop_back();
    }

private:
    std::vector<TObject*> FPath; // objects being written, to stop at cycles

    static void AddProp(TXmlNode E, const String& Name, StringView Value)
    {
        TXmlNode P = E.AddChild(PropTag);
        P.SetAttribute(u"name", Name);
        P.SetText(Value);
    }

    static String ValueText(TObject* Obj, const TPropInfo* P)
    {
        const TTypeInfo* T = P->PropType;
        switch (T->Kind) {
        case tkInteger:
            // Unsigned values above the signed range keep their bit pattern.
            return IntToStr(Integer(Cardinal(UInt64(GetOrdProp(Obj, P)))));
        case tkEnumeration: {
            String Name = GetEnumName(T, GetOrdProp(Obj, P));
            // An ordinal with no enum name raises, and WriteProp then leaves the property out.
            if (Name.empty())
                throw EWriteError(u"Property " + P->Name + u" is out of its range");
            return Name;
        }
        case tkFloat:
            // The shortest text that reads back as the same value.
            return FloatToText(GetFloatProp(Obj, P));
        case tkUString: return GetStrProp(Obj, P);
        case tkSet: return SetToString(T, UInt64(GetOrdProp(Obj, P)));
        case tkVariant: return VarToStr(GetVariantProp(Obj, P));
        case tkInt64: {
            Int64 V = GetInt64Prop(Obj, P);
            // Unsigned 64-bit values are printed unsigned and read back by ParseDecimal in
            // unsigned mode.
            return T->OrdType == otUQWord ? UIntToStr(UInt64(V)) : IntToStr(V);
        }
        default: return {};
        }
    }

    // True when Ref reads back another text for P than Obj holds (a value
    // Ref cannot give counts as another).
    static bool DiffersFromRef(TObject* Obj, TObject* Ref, const TPropInfo* P)
    {
        if (!Ref)
            return false;
        try {
            // Values are compared as their written text, so two values that print alike count as
            // equal.
            return ValueText(Ref, P) != ValueText(Obj, P);
        } catch (const std::exception&) {
            return true;
        }
    }

    void WriteProp(TObject* Obj, TObject* Ref, const TPropInfo* P, TXmlNode E, Integer Depth)
    {
        TXmlNode Added;
        try {
            if (!IsStoredProp(Obj, P))
                return;
            switch (P->PropType->Kind) {
            case tkInteger:
            case tkEnumeration:
            case tkFloat:
            case tkUString:
            case tkSet:
            case tkVariant:
            case tkInt64:
                // A value at its declared default is skipped unless the reference holds something
                // else.
                if (!IsDefaultPropValue(Obj, P) || DiffersFromRef(Obj, Ref, P))
                    AddProp(E, P->Name, ValueText(Obj, P));
                return;
            case tkClass:
            case tkInterface: {
                TObject* Value = ObjectOf(Obj, P);
                // Null objects, streams and objects already on the path are not written.
                if (!Value || Value->Is<TStream>() || std::find(FPath.begin(), FPath.end(), Value) != FPath.end())
                    return;
                if (auto* Strings = DynamicCast<TStrings>(Value)) {
                    // String lists are written as one text value only through class properties;
                    // SetValue likewise refills them only through class properties.
                    if (P->PropType->Kind == tkClass)
                        AddProp(E, P->Name, StringsText(Strings));
                    return;
                }
                // The "o" child is kept in Added so that a failure inside the nested object
                // removes it whole.
                Added = E.AddChild(ObjectTag);
                Added.SetAttribute(u"name", P->Name);
                WriteObject(Value, Ref ? ObjectOf(Ref, P) : nullptr, Added, Depth + 1);
                return;
            }
            default: return;
            }
        } catch (const std::exception&) {
            // A property that cannot be written is left out, and only it.
            if (Added)
                E.RemoveChild(Added);
        }
    }

    void WriteContent(TObject* Obj, TObject* Ref, TXmlNode E, Integer Depth)
    {
        if (auto* Collection = DynamicCast<TCollection>(Obj)) {
            // The reader empties a collection and adds an item per element:
            // the reference does the same with its own (throw-away) items.
            auto* RefItems = DynamicCast<TCollection>(Ref);
            // This empties the caller's reference collection and refills it below: Ref is changed
            // by writing.
            if (RefItems)
                RefItems->Clear();
            for (Integer I = 0; I < Collection->Count(); ++I) {
                TCollectionItem* Item = Collection->Items(I);
                TXmlNode Child = E.AddChild(ItemTag);
                Child.SetAttribute(u"name", Item->DisplayName());
                WriteObject(Item, RefItems ? RefItems->Add() : nullptr, Child, Depth + 1);
            }
        } else if (auto* List = DynamicCast<TObjectList>(Obj)) {
            for (Integer I = 0; I < List->Count(); ++I) {
                TObject* Entry = List->Items(I);
                // Null entries and entries already on the path are skipped and leave no "i"
                // element.
                if (!Entry || std::find(FPath.begin(), FPath.end(), Entry) != FPath.end())
                    continue;
                TXmlNode Child = E.AddChild(ItemTag);
                Child.SetAttribute(u"type", Entry->ClassName());
                // The reader makes each entry fresh from its class.
                TOwnedPtr<TObject> Fresh(Ref ? CreateInstanceOf(Entry->ClassType()) : nullptr);
                // The fresh object is freed once its entry has been written.
                WriteObject(Entry, Fresh.get(), Child, Depth + 1);
            }
        } else if (auto* Persistent = DynamicCast<TPersistent>(Obj)) {
            // Binary properties the object defines become "p" children of E through the
            // TXMLWriter.
            TOwnedPtr<TXMLWriter> Writer(New<TXMLWriter>());
            Writer->Element = E;
            Persistent->DefineProperties(Writer.get());
        }
    }
};

// ---- reading ---------------------------------------------------------------

class TObjectReader {
public:
    void ReadObject(TObject* Obj, TXmlNode E)
    {
        // Properties are read first, then collection items or list entries, then binary
        // properties.
        for (TXmlNode Child = E.FirstChild(); Child; Child = Child.NextSibling())
            if (IsElement(Child, PropTag) || IsElement(Child, ObjectTag))
                ReadProp(Obj, Child);
        if (auto* Collection = DynamicCast<TCollection>(Obj))
            ReadCollection(Collection, E);
        else if (auto* List = DynamicCast<TObjectList>(Obj))
            ReadObjectList(List, E);
        else if (auto* Persistent = DynamicCast<TPersistent>(Obj)) {
            TOwnedPtr<TXMLReader> Reader(New<TXMLReader>());
            Reader->Element = E;
            Persistent->DefineProperties(Reader.get());
        }
    }

private:
    void ReadProp(TObject* Obj, TXmlNode Child)
    {
        try {
            String Name = Child.GetAttribute(u"name");
            const TPropInfo* P = GetPropInfo(Obj, Name);
            // The found property must carry exactly the name in the data, letter case included;
            // otherwise the element is skipped.
            if (!P || P->Name != Name)
                return;
            if (IsElement(Child, ObjectTag)) {
                // A nested object is read into the object the property already holds; when that is
                // null the element is skipped and nothing is created.
                if (TObject* Target = ObjectOf(Obj, P))
                    ReadObject(Target, Child);
                return;
            }
            SetValue(Obj, P, Child.Text());
        } catch (const EXMLObjectDataError&) {
            throw;
        } catch (const ELoadBudgetError&) {
            throw; // the load as a whole is too large
        } catch (const EOutOfMemory&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // A value that cannot be used is skipped, and only it.
        }
    }

    static void SetValue(TObject* Obj, const TPropInfo* P, const String& Text)
    {
        const TTypeInfo* T = P->PropType;
        switch (T->Kind) {
        case tkInteger: {
            Int64 V = 0;
            // Text that does not parse as a signed 64-bit decimal sets 0.
            if (!ParseDecimal(Text, false, V))
                V = 0;
            // The writer keeps unsigned values above the signed range as
            // negative numbers: take them back as their bit pattern.
            if (T->OrdType == otULong && V < 0 && V >= INT32_MIN)
                V += Int64(1) << 32;
            // Only -2147483648 to -1 are shifted: "-1" on a Cardinal becomes 4294967295, while
            // other values are set as parsed.
            SetOrdProp(Obj, P, V);
            return;
        }
        case tkEnumeration: {
            Int64 V = GetEnumValue(T, Trim(Text));
            // An unknown name raises here; ReadProp catches it, so only this property is skipped.
            if (V < 0)
                throw EReadError(u"Invalid value for " + P->Name);
            SetOrdProp(Obj, P, V);
            return;
        }
        case tkFloat: {
            double V = 0;
            // Unreadable float text sets 0.
            if (!TryTextToFloat(Text, V))
                V = 0;
            SetFloatProp(Obj, P, V);
            return;
        }
        case tkUString: SetStrProp(Obj, P, Text); return;
        case tkSet: SetOrdProp(Obj, P, Int64(StringToSet(T, Text))); return;
        case tkVariant: SetVariantProp(Obj, P, TVariant(Text)); return;
        case tkInt64: {
            Int64 V = 0;
            // For an unsigned type, a minus sign or a value above 2^64-1 fails to parse and sets
            // 0.
            if (!ParseDecimal(Text, T->OrdType == otUQWord, V))
                V = 0;
            SetInt64Prop(Obj, P, V);
            return;
        }
        case tkClass:
            // String lists are refilled from the text; other class properties given as "p" are
            // ignored.
            if (auto* Strings = DynamicCast<TStrings>(GetObjectProp(Obj, P)))
                SetStringsText(Strings, Text);
            return;
        default: return;
        }
    }

    void ReadCollection(TCollection* Collection, TXmlNode E)
    {
        // The collection is emptied first, so the data replaces its items rather than adding to
        // them; the update is ended on both paths.
        Collection->BeginUpdate();
        try {
            Collection->Clear();
            for (TXmlNode Child = E.FirstChild(); Child; Child = Child.NextSibling()) {
                if (!IsElement(Child, ItemTag))
                    continue;
                TCollectionItem* Item = Collection->Add();
                // The name is set before the item's own properties are read.
                Item->SetDisplayName(Child.GetAttribute(u"name"));
                ReadObject(Item, Child);
            }
        } catch (...) { // ends the update, then the failure passes on
            Collection->EndUpdate();
            throw;
        }
        Collection->EndUpdate();
    }

    static TClass EntryBase(TObjectList* List)
    {
        // Entries must inherit from the typed list's ItemClass, or from TPersistent when there is
        // none.
        if (auto* Typed = DynamicCast<TXTypedObjectList>(List); Typed && Typed->ItemClass)
            return Typed->ItemClass;
        return TPersistent::StaticClass();
    }

    void ReadObjectList(TObjectList* List, TXmlNode E)
    {
        TClass Base = EntryBase(List);
        // Entries are appended to whatever the list already holds; the list is not cleared.
        for (TXmlNode Child = E.FirstChild(); Child; Child = Child.NextSibling()) {
            if (!IsElement(Child, ItemTag))
                continue;
            String Type = Child.GetAttribute(u"type");
            TClass Class = FindClassSafe(Type);
            // An unknown type name skips the entry.
            if (!Class)
                continue;
            // The data chooses the class: only classes meant for this list.
            if (!Class->InheritsFrom(Base))
                throw EXMLObjectDataError(u"Class " + Type + u" is not a " + Base->Name);
            TObject* Entry = CreateInstanceOf(Class);
            // A null instance skips the entry as well.
            if (!Entry)
                continue;
            // The entry is added before it is read, so a failure while reading leaves it in the
            // list.
            List->Add(Entry);
            ReadObject(Entry, Child);
        }
    }
};

std::unique_ptr<TXmlDocument, TObjectFree> BuildDocument(TObject* Object, bool Indented, TObject* Reference = nullptr)
{
    std::unique_ptr<TXmlDocument, TObjectFree> Doc(New<TXmlDocument>());
    Doc->SetIndented(Indented);
    TXmlNode Root = Doc->CreateRoot(ObjectsTag);
    TXmlNode O = Root.AddChild(ObjectTag);
    // Only components get a name attribute on the top object.
    if (auto* Component = DynamicCast<TComponent>(Object))
        O.SetAttribute(u"name", Component->Name());
    // Writing starts at depth 2, the level of this "o" element.
    TObjectWriter().WriteObject(Object, Reference, O, 2);
    return Doc;
}

bool ReadDocument(TObject* Object, TXmlDocument* Doc)
{
    TXmlNode Root = Doc->DocumentElement();
    // A root other than "objects", or one with no "o" child, gives false and leaves the object
    // untouched.
    if (!Root || Root.NodeName() != ObjectsTag)
        return false;
    TXmlNode O = Root.FindChild(ObjectTag);
    return O && ReadObjectFromXML(Object, O);
}

}

// ---- filers ----------------------------------------------------------------

X_REGISTER_CLASS(TXMLReader)
X_REGISTER_CLASS(TXMLWriter)

void TXMLReader::DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc, bool)
{
    if (!ReadData || !Element)
        return;
    for (TXmlNode Child = Element.FirstChild(); Child; Child = Child.NextSibling()) {
        // The first element child whose name attribute matches Name, ignoring case, is used; later
        // matches are ignored.
        if (Child.NodeType() != TXmlNodeType::Element || !SameText(Child.GetAttribute(u"name"), Name))
            continue;
        RawBytes Bytes;
        try {
            Bytes = HexLinesToBytes(Child.Text());
        } catch (const EReadError& E) {
            // Bad hex becomes a data error, which ends the whole read instead of only this
            // property.
            throw EXMLObjectDataError(u"Property " + Name + u": " + E.Message());
        }
        TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
        Stream->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
        // ReadData gets the decoded bytes from their start.
        Stream->SetPosition(0);
        ReadData(Stream.get());
        return;
    }
}

void TXMLWriter::DefineBinaryProperty(const String& Name, TStreamProc, TStreamProc WriteData, bool HasData)
{
    // Nothing is written when the object reports no data.
    if (!HasData || !WriteData || !Element)
        return;
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    WriteData(Stream.get());
    TXmlNode P = Element.AddChild(PropTag);
    P.SetAttribute(u"name", Name);
    P.SetText(BytesToHexLines(std::string_view(static_cast<const char*>(Stream->Memory()), size_t(Stream->Size()))));
}

String BytesToHexLines(std::string_view Bytes)
{
    static const char16_t Hex[] = u"0123456789ABCDEF";
    String Out;
    // Two digits per byte plus CR LF between lines of 32 bytes, none after the last: 70 bytes give
    // 140 digits in lines of 32, 32 and 6 bytes with 2 breaks.
    Out.reserve(Bytes.size() * 2 + Bytes.size() / HexBytesPerLine * 2);
    for (size_t I = 0; I < Bytes.size(); ++I) {
        if (I > 0 && I % HexBytesPerLine == 0)
            Out += u"\r\n";
        auto B = static_cast<Byte>(Bytes[I]);
        Out += Hex[B >> 4];
        Out += Hex[B & 15];
    }
    return Out;
}

RawBytes HexLinesToBytes(StringView Text)
{
    // Checked here so that damaged data fails instead of decoding to
    // wrong bytes; the digits then go through the framework's decoder.
    RawBytes Digits;
    Digits.reserve(Text.size());
    for (Char C : Text) {
        // Line breaks, spaces and backspace characters are skipped so wrapped lines read back;
        // lower-case digits are raised to upper case.
        if (C == u'\b' || C == u'\n' || C == u'\r' || C == u' ')
            continue;
        if (C >= u'0' && C <= u'9')
            Digits += char(C);
        else if (C >= u'A' && C <= u'F')
            Digits += char(C);
        else if (C >= u'a' && C <= u'f')
            Digits += char(C - u'a' + u'A');
        else
            throw EReadError(u"Invalid hexadecimal data");
    }
    // Example: "0a\r\nFF" gives the digits "0AFF" and the bytes 0x0A and 0xFF; an odd digit count
    // raises.
    if (Digits.size() % 2 != 0)
        throw EReadError(u"Hexadecimal data ends in half a byte");
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    xStr::DecodeDigitsToStream({ std::move(Digits), CP_UTF8 }, Stream.get(), 16);
    return RawBytes(static_cast<const char*>(Stream->Memory()), size_t(Stream->Size()));
}

// ---- documents ---------------------------------------------------------------

void WriteObjectToXML(TObject* Object, TXmlNode Element)
{
    // Starts at depth 2 as a top-level object, whatever the element's real place in its document.
    TObjectWriter().WriteObject(Object, nullptr, Element, 2);
}

bool ReadObjectFromXML(TObject* Object, TXmlNode Element)
{
    // Any std::exception gives false; properties set before the failure keep their new values.
    try {
        TObjectReader().ReadObject(Object, Element);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void SaveObjectToXMLStream(TObject* Object, TStream* Stream, bool Indented, TObject* Reference)
{
    // The document is built whole before any byte reaches Stream, so a failure while building
    // writes nothing.
    RawBytes Bytes = BuildDocument(Object, Indented, Reference)->SaveToBytes();
    Stream->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
}

String ObjectToXMLText(TObject* Object, bool Indented)
{
    return UTF8ToString(BuildDocument(Object, Indented)->SaveToBytes());
}

bool LoadObjectFromXMLStream(TObject* Object, TStream* Stream)
{
    TXLoadBudget Budget;
    try {
        Int64 Size = Stream->Size();
        // An empty stream loads nothing and succeeds; a negative size or one above
        // xzMaxInflatedSize fails before anything is read.
        if (Size == 0)
            return true;
        if (Size < 0 || Size > xzMaxInflatedSize)
            return false;
        // The raw size and then the parse cost are charged before the document is built.
        TXLoadBudget::Charge(Size);
        RawBytes Bytes(size_t(Size), '\0');
        Stream->SetPosition(0);
        Stream->ReadBuffer(Bytes.data(), Size);
        TXLoadBudget::Charge(XmlParseCost(Bytes));
        TOwnedPtr<TXmlDocument> Doc(New<TXmlDocument>());
        Doc->LoadFromBytes(Bytes);
        return ReadDocument(Object, Doc.get());
    } catch (const std::exception&) {
        return false;
    }
}

bool LoadObjectFromXMLText(TObject* Object, StringView Text)
{
    TXLoadBudget Budget;
    try {
        // A leading byte order mark is dropped before parsing.
        if (!Text.empty() && Text[0] == 0xFEFF)
            Text.remove_prefix(1);
        TXLoadBudget::Charge(XmlParseCost(Text));
        TOwnedPtr<TXmlDocument> Doc(New<TXmlDocument>());
        Doc->LoadFromText(Text);
        return ReadDocument(Object, Doc.get());
    } catch (const std::exception&) {
        return false;
    }
}

X_REGISTER_CLASS(TXCustomObjectFiler)
X_REGISTER_CLASS(xCompactXMLObjectFiler)
X_REGISTER_CLASS(xXMLObjectFiler)

bool xCompactXMLObjectFiler::ReadObject(TObject* Object, TStream* Stream)
{
    return LoadObjectFromXMLStream(Object, Stream);
}

bool xCompactXMLObjectFiler::WriteObject(TObject* Object, TStream* Stream)
{
    try {
        // Compact output; any std::exception gives false.
        SaveObjectToXMLStream(Object, Stream, false);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool xXMLObjectFiler::WriteObject(TObject* Object, TStream* Stream)
{
    try {
        // Indented output; any std::exception gives false.
        SaveObjectToXMLStream(Object, Stream, true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- hooks of the text layer -------------------------------------------------

namespace {
String HookComponentToXMLText(TComponent* Component)
{
    return ObjectToXMLText(Component, false);
}
bool HookXMLTextToComponent(StringView Text, TComponent* Component)
{
    return LoadObjectFromXMLText(Component, Text);
}
void HookComponentToXMLStream(TComponent* Component, TStream* Stream)
{
    SaveObjectToXMLStream(Component, Stream, false);
}
bool HookXMLStreamToComponent(TStream* Stream, TComponent* Component)
{
    return LoadObjectFromXMLStream(Component, Stream);
}

void InitXMLObjects()
{
    // Installs the component hooks of the text layer; the text and stream writers both use the
    // compact form.
    XMLObjectHooks.ComponentToXMLText = &HookComponentToXMLText;
    XMLObjectHooks.XMLTextToComponent = &HookXMLTextToComponent;
    XMLObjectHooks.ComponentToXMLStream = &HookComponentToXMLStream;
    XMLObjectHooks.XMLStreamToComponent = &HookXMLStreamToComponent;
}

void DoneXMLObjects()
{
    // Resetting the table clears every hook when the unit ends.
    XMLObjectHooks = {};
}
}

X_UNIT(XCore_XMLObjects, "XCore.XMLObjects", {}, &InitXMLObjects, &DoneXMLObjects)
