/*
 * Reads and writes components in a text form, and in an XML form through installed hooks, and
 * carries any persistent object through a TXObjectComponent that holds it as its Obj property. A
 * load reads the whole stream under a TXLoadBudget and then looks at the first significant byte to
 * pick the text reader, the XML hook, or, in ReadStreamText, inflation. For a carrier it first
 * finds ObjClassName by plain search, so the object can be made before parsing, and sets Loading
 * so the stored name cannot replace that object. Errors are caught by XGuarded, kept in the X
 * error state, and raised only when Raise is set. TXObjectItem keeps an owned or borrowed object
 * inside a collection item.
 */
#include "framework/core/XCore.ComponentText.h"
#include "platform/rtl/StrUtils.h"
#include "framework/core/XCore.Engine.Progress.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.Factory.h"
#include "framework/core/XCore.Strings.h"

// Each hook is null until installed; every use checks it and raises a read or write error when it
// is missing.
TXObjectXMLHooks XMLObjectHooks;

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// The whole stream from its beginning; it counts against the load's budget
// like inflated data.
RawBytes ReadWholeStream(TStream* Stream)
{
    Int64 Size = Stream->Size();
    // A negative size is refused along with an oversized one, and the budget is charged before the
    // buffer is allocated.
    if (Size < 0 || Size > xzMaxInflatedSize)
        throw EReadError(u"The stream is too large for an object text");
    TXLoadBudget::Charge(Size);
    // Reading starts at 0 whatever the current position and leaves the stream at its end.
    Stream->SetPosition(0);
    RawBytes Data(size_t(Size), '\0');
    if (Size > 0)
        Stream->ReadBuffer(Data.data(), Size);
    return Data;
}

// UTF-8, a byte-order mark dropped. A broken sequence becomes U+FFFD
// alone: the rest of the text keeps its characters, where reading the
// whole text in another code page would change every one of them and the
// next save would keep the change.
String BytesToText(std::string_view Bytes)
{
    if (Bytes.starts_with(Utf8Bom))
        Bytes.remove_prefix(Utf8Bom.size());
    return UTF8ToString(Bytes);
}

// What a stored object starts with, past a byte-order mark and blanks.
enum TObjectForm { ofText, ofXML, ofOther, ofEmpty };

// Serves both byte data and UTF-16 text: bytes skip the three-byte mark, UTF-16 skips a single
// 0xFEFF unit. A text that is only blanks is ofEmpty; one whose first non-blank is '<' is ofXML.
template<class C>
TObjectForm FormOf(std::basic_string_view<C> S)
{
    size_t I = 0;
    if constexpr (sizeof(C) == 1) {
        if (S.starts_with(Utf8Bom))
            I = Utf8Bom.size();
    } else if (!S.empty() && S[0] == 0xFEFF)
        I = 1;
    // Only space, tab, CR and LF count as blanks here.
    while (I < S.size() && (S[I] == ' ' || S[I] == '\t' || S[I] == '\r' || S[I] == '\n'))
        ++I;
    if (I == S.size())
        return ofEmpty;
    // No zlib stream starts with these: its first byte is 0x?8.
    switch (S[I]) {
    case 'o':
    case 'O':
    case 'i':
    case 'I': return ofText;
    case '<': return ofXML;
    default: return ofOther;
    }
}

void Finish(TXProgress* Progress)
{
    if (Progress)
        Progress->Finish();
}

// The class name a stored TXObjectComponent gives, found by plain search
// before anything is parsed.
String FindObjClassName(StringView Text)
{
    // In the text form a match must be followed by optional spaces or tabs and '=' to count;
    // otherwise the search goes on one character later, so the word inside another value is passed
    // over.
    if (FormOf(Text) == ofText) {
        size_t From = 0;
        for (;;) {
            size_t At = Text.find(u"ObjClassName", From);
            if (At == StringView::npos)
                return {};
            size_t I = At + 12;
            while (I < Text.size() && (Text[I] == u' ' || Text[I] == u'\t'))
                ++I;
            if (I < Text.size() && Text[I] == u'=') {
                // The value runs to the line's end, is trimmed and has single quotes removed:
                // "ObjClassName = 'TFoo'" gives TFoo.
                size_t End = Text.find_first_of(u"\r\n", I + 1);
                StringView Value = Text.substr(I + 1, End == StringView::npos ? StringView::npos : End - I - 1);
                return xStr::Dequoted(Trim(Value), u'\'');
            }
            From = At + 1;
        }
    }
    // Every form other than the text form is searched for this exact opener; the text up to the
    // next closing tag is trimmed but not unescaped.
    constexpr StringView Opener = u"<p name=\"ObjClassName\">";
    size_t At = Text.find(Opener);
    if (At == StringView::npos)
        return {};
    size_t Start = At + Opener.size();
    size_t End = Text.find(u"</p>", Start);
    if (End == StringView::npos)
        return {};
    return Trim(Text.substr(Start, End - Start));
}

TClass ClassForData(const String& Name)
{
    // A missing class name fails here with its own message instead of reaching FindClass.
    if (Name.empty())
        throw EClassNotFound(u"The data names no class");
    return FindClass(Name);
}

}

// ---- the text layer ---------------------------------------------------------

String ComponentToText(TComponent* Component)
{
    return WriteComponentToText(Component);
}

void TextToComponent(StringView Text, TComponent* Root)
{
    TXLoadBudget Budget;
    TComponentReadOptions Options;
    Options.IgnoreErrors = true;
    // Data read here never binds code: event names stay unassigned.
    Options.BindEvents = false;
    // The parsed tree counts against the load like inflated data: a short
    // text of many small values would otherwise grow a tree a hundred
    // times its size.
    Options.MaxTreeBytes = TXLoadBudget::Remaining();
    ReadComponentFromText(Text, Root, Options);
}

void LoadComponentFromText(StringView Text, TComponent* Root)
{
    TXLoadBudget Budget;
    // Only the text form goes to the text reader; XML, blank and any other data all go to the XML
    // hook, which decides.
    if (FormOf(Text) == ofText) {
        TextToComponent(Text, Root);
        return;
    }
    if (!XMLObjectHooks.XMLTextToComponent)
        throw EReadError(u"The XML form cannot be read: no reader installed");
    if (!XMLObjectHooks.XMLTextToComponent(Text, Root))
        throw EReadError(u"The text is neither the text form nor the XML form of an object");
}

TComponent* LoadComponentFromStream(TStream* Stream, TComponent* Root)
{
    TXLoadBudget Budget;
    // An empty stream leaves Root untouched and is not read or charged.
    if (Stream->Size() == 0)
        return Root;
    RawBytes Data = ReadWholeStream(Stream);
    if (FormOf(std::string_view(Data)) == ofText) {
        TextToComponent(BytesToText(Data), Root);
        return Root;
    }
    if (!XMLObjectHooks.XMLStreamToComponent)
        throw EReadError(u"The XML form cannot be read: no reader installed");
    // The XML reader gets the stream itself, rewound, since ReadWholeStream left it at its end.
    Stream->SetPosition(0);
    if (!XMLObjectHooks.XMLStreamToComponent(Stream, Root))
        throw EReadError(u"The stream is neither the text form nor the XML form of an object");
    return Root;
}

String ReadStreamText(TStream* Stream)
{
    TXLoadBudget Budget;
    RawBytes Data = ReadWholeStream(Stream);
    TObjectForm Form = FormOf(std::string_view(Data));
    // Any other form, blank data included, is taken as compressed.
    if (Form == ofText || Form == ofXML)
        return BytesToText(Data);
    TOwnedPtr<TMemoryStream> Source(New<TMemoryStream>());
    Source->WriteBuffer(Data.data(), Int64(Data.size()));
    Source->SetPosition(0);
    TOwnedPtr<TMemoryStream> Plain(New<TMemoryStream>());
    TOwnedPtr<TXZDecompressionStream> Inflater(New<TXZDecompressionStream>(Source.get()));
    // Inflation stops at xzMaxInflatedSize, and a stream that ends before the compressed data is
    // complete is refused.
    Inflater->DecompressToStream(Plain.get(), nullptr, Source->Size(), xzMaxInflatedSize);
    if (!Inflater->Finished())
        throw EZDecompressionError(u"The compressed object text ends early");
    return BytesToText(std::string_view(static_cast<const char*>(Plain->Memory()), size_t(Plain->Size())));
}

bool CopyCompressed(TStream* Source, TStream* Dest, bool Compressed)
{
    // Answers false, with the write error recorded, when copying or compressing throws.
    return XGuarded(xecWriteFailed, false, [&] {
        if (!Compressed) {
            Source->SetPosition(0);
            Dest->CopyFrom(Source, 0);
            return;
        }
        TOwnedPtr<TXZCompressionStream> Deflater(New<TXZCompressionStream>(Dest, xzlDefault));
        Deflater->CompressStream(Source, 0, nullptr);
        // Finish completes the compressed data before the deflater is destroyed.
        Deflater->Finish();
    });
}

// ---- TXObjectComponent ------------------------------------------------------

X_REGISTER_CLASS(TXObjectComponent)

X_PUBLISHED(TXObjectComponent)
{
    // The class first: readers find it before the object is made.
    X_PROP(ObjClassName, ObjClassName, SetObjClassName);
    X_PROP(Obj, Obj, SetObj);
}

void TXObjectComponent::SetObjClassName(const String& Value)
{
    // While loading, the stored name is ignored so it cannot replace the object already made; the
    // same name keeps the current object.
    if (Loading || Value == FObjClassName)
        return;
    // Only the class is recorded; the object is made later by CreateObj.
    TClass Class = Value.empty() ? nullptr : FindClass(Value);
    FObj = nullptr;
    FObjClass = Class;
    FObjClassName = Value;
}

void TXObjectComponent::SetObjClass(TClass Value)
{
    if (Loading)
        return;
    FObj = nullptr;
    FObjClass = Value;
    FObjClassName = Value ? Value->Name : String();
}

void TXObjectComponent::SetObj(TObject* Value)
{
    // Not blocked by Loading; the class and name always follow the object, and null clears both.
    FObj = Value;
    FObjClass = Value ? Value->ClassType() : nullptr;
    FObjClassName = Value ? Value->ClassName() : String();
}

bool TXObjectComponent::CreateObj(TClass Class)
{
    // In ItemMode the caller has set the object already, so nothing is made and Class is not
    // checked.
    if (ItemMode)
        return true;
    TClass Expected = ExpectedClass ? ExpectedClass : TPersistent::StaticClass();
    // The class must descend from TPersistent and from ExpectedClass; with ExpectedClass TFoo, a
    // stored TBar that does not descend from it gives false.
    if (!Class || !Class->InheritsFrom(TPersistent::StaticClass()) || !Class->InheritsFrom(Expected))
        return false;
    TObject* Made = CreateInstanceOf(Class);
    if (!Made)
        return false;
    SetObj(Made);
    return true;
}

String TXObjectComponent::ToText(bool AsText)
{
    String Result;
    bool Ok = XGuarded(xecWriteFailed, false, [&] {
        if (AsText)
            Result = ComponentToText(this);
        else if (!XMLObjectHooks.ComponentToXMLText)
            throw EWriteError(u"The XML form cannot be written: no writer installed");
        else
            Result = XMLObjectHooks.ComponentToXMLText(this);
    });
    // A failure answers an empty string; callers tell it apart by the error code.
    return Ok ? Result : String();
}

bool TXObjectComponent::ToStream(TStream* Stream, bool AsText)
{
    return XGuarded(xecWriteFailed, false, [&] {
        if (AsText) {
            // The text form is written as UTF-8.
            UTF8String Text = StringToUTF8(ComponentToText(this));
            Stream->WriteBuffer(Text.data(), Int64(Text.size()));
        } else if (!XMLObjectHooks.ComponentToXMLStream)
            throw EWriteError(u"The XML form cannot be written: no writer installed");
        else
            XMLObjectHooks.ComponentToXMLStream(this, Stream);
    });
}

bool TXObjectComponent::SaveToStream(TStream* Stream, bool AsText, bool Raise)
{
    bool Ok = XGuarded(xecWriteFailed, false, [&] {
        // Truncating first keeps a shorter save from leaving the old tail behind; if this fails,
        // nothing is written.
        Stream->SetSize(0);
        Stream->SetPosition(0);
    });
    Ok = Ok && ToStream(Stream, AsText);
    if (!Ok && Raise)
        RaiseXError();
    return Ok;
}

bool TXObjectComponent::LoadFromText(StringView Text, bool Raise)
{
    TXLoadBudget Budget;
    TObject* Made = nullptr;
    // Loading is saved and restored so the caller's state survives.
    bool WasLoading = Loading;
    bool Ok = XGuarded(xecReadFailed, false, [&] {
        if (!ItemMode) {
            // The class comes from the text before any parsing; a refused class also clears FObj.
            TClass Class = ClassForData(FindObjClassName(Text));
            if (!CreateObj(Class)) {
                FObj = nullptr;
                throw EReadError(u"An object of class " + Class->Name + u" cannot be loaded here");
            }
            Made = FObj;
        }
        // The stored ObjClassName line must not re-type the object made above.
        Loading = true;
        LoadComponentFromText(Text, this);
    });
    Loading = WasLoading;
    // Only an object made by this call is freed, and it is unset first only when it is still the
    // current one.
    if (!Ok && Made) {
        if (FObj == Made)
            SetObj(nullptr);
        Made->Free();
    }
    if (!Ok && Raise)
        RaiseXError();
    return Ok;
}

bool TXObjectComponent::LoadFromStream(TStream* Stream, bool Raise)
{
    // Reading the text and the objects it holds are one load.
    TXLoadBudget Budget;
    ClearXError();
    String Text;
    // Reading errors use Raise directly, so an unreadable stream can raise before any parsing.
    if (!XGuarded(xecReadFailed, Raise, [&] { Text = ReadStreamText(Stream); }))
        return false;
    return LoadFromText(Text, Raise);
}

bool TXObjectComponent::LoadWithClass(TStream* Stream, TClass Class, bool Raise)
{
    TXLoadBudget Budget;
    TObject* Made = nullptr;
    bool WasLoading = Loading;
    // Set before any object is made: the class comes from the caller, and any name stored in the
    // stream is ignored.
    Loading = true;
    bool Ok = XGuarded(xecReadFailed, false, [&] {
        if (!ItemMode) {
            if (!CreateObj(Class)) {
                FObj = nullptr;
                throw EReadError(u"An object of class " + (Class ? Class->Name : String(u"nil")) + u" cannot be made");
            }
            Made = FObj;
        }
        LoadComponentFromStream(Stream, this);
    });
    Loading = WasLoading;
    if (!Ok && Made) {
        if (FObj == Made)
            SetObj(nullptr);
        Made->Free();
    }
    if (!Ok && Raise)
        RaiseXError();
    return Ok;
}

// ---- routines through a carrier -------------------------------------------

bool LoadCollectionItem(TCollection* Collection, TStream* Stream, bool Raise)
{
    ClearXError();
    TCollectionItem* Item = nullptr;
    bool Ok = false;
    if (XGuarded(xecReadFailed, false, [&] { Item = Collection->Add(); })) {
        TOwnedPtr<TXObjectComponent> Carrier(New<TXObjectComponent>(nullptr));
        Carrier->ItemMode = true;
        // The carrier works in ItemMode on the new item, so the loaded properties go straight into
        // it.
        Carrier->SetObj(Item);
        Ok = Carrier->LoadWithClass(Stream, Collection->ItemClass(), false);
        // A failed load frees the new item so no blank item stays behind.
        if (!Ok)
            Item->Free();
    }
    if (!Ok && Raise)
        RaiseXError();
    return Ok;
}

namespace {
// Loads through a carrier; the object made, or null.
TObject* LoadCarried(TClass Expected, const std::function<bool(TXObjectComponent*)>& Load)
{
    TOwnedPtr<TXObjectComponent> Carrier(New<TXObjectComponent>(nullptr));
    Carrier->ExpectedClass = Expected;
    // The carrier is destroyed on return either way.
    return Load(Carrier.get()) ? Carrier->Obj() : nullptr;
}

bool AssignLoaded(TPersistent* Target, TObject* Loaded)
{
    // The holder frees the loaded object after Assign; the target keeps only the copied state, and
    // a non-persistent result answers false.
    TOwnedPtr<TObject> Holder(Loaded);
    auto* Source = DynamicCast<TPersistent>(Loaded);
    if (!Source)
        return false;
    return XGuarded(xecReadFailed, false, [&] { Target->Assign(Source); });
}
}

TObject* LoadObjectFromStream(TStream* Stream, bool Raise)
{
    // The load itself never raises; the error is raised once, here.
    TObject* Result = LoadCarried(nullptr, [&](TXObjectComponent* C) { return C->LoadFromStream(Stream, false); });
    if (!Result && Raise)
        RaiseXError();
    return Result;
}

bool LoadAssignFromStream(TPersistent* Target, TStream* Stream, bool Raise)
{
    ClearXError();
    bool Ok = false;
    if (!Target)
        SetXErrorOnce(xecReadFailed, 0, u"No object to load into", false);
    else
        Ok = AssignLoaded(Target,
            LoadCarried(Target->ClassType(), [&](TXObjectComponent* C) { return C->LoadFromStream(Stream, false); }));
    // Marks the failure as a read error through SetXErrorOnce, with no message of its own.
    if (!Ok)
        SetXErrorOnce(xecReadFailed, 0, {}, false);
    if (!Ok && Raise)
        RaiseXError();
    return Ok;
}

bool SaveObjectToStream(TObject* Object, TStream* Stream, bool AsText, bool Raise)
{
    ClearXError();
    TOwnedPtr<TXObjectComponent> Carrier(New<TXObjectComponent>(nullptr));
    Carrier->SetObj(Object);
    bool Ok = Carrier->SaveToStream(Stream, AsText, false);
    // The caller's object is only borrowed, so the carrier lets go of it before the carrier is
    // destroyed.
    Carrier->SetObj(nullptr);
    if (!Ok && Raise)
        RaiseXError();
    return Ok;
}

bool LoadObjectFromText(TPersistent* Target, StringView Text, TXProgress* Progress, bool Raise)
{
    ClearXError();
    bool Ok = false;
    if (!Target)
        SetXErrorOnce(xecReadFailed, 0, u"No object to load into", false);
    else
        Ok = AssignLoaded(Target,
            LoadCarried(Target->ClassType(), [&](TXObjectComponent* C) { return C->LoadFromText(Text, false); }));
    if (!Ok)
        SetXErrorOnce(xecReadFailed, 0, {}, false);
    // Progress is finished on success and failure alike.
    Finish(Progress);
    if (!Ok && Raise)
        RaiseXError();
    return Ok;
}

bool SaveObjectToText(TObject* Object, String& Text, bool AsText, bool Raise, TXProgress* Progress)
{
    ClearXError();
    TOwnedPtr<TXObjectComponent> Carrier(New<TXObjectComponent>(nullptr));
    Carrier->SetObj(Object);
    String Result = Carrier->ToText(AsText);
    Carrier->SetObj(nullptr);
    // ToText answers a string, so success is read from the error code; on failure Text is left
    // unchanged.
    bool Ok = GetXErrorCode() == xecNone;
    if (Ok)
        Text = std::move(Result);
    Finish(Progress);
    if (!Ok && Raise)
        RaiseXError();
    return Ok;
}

// ---- TXObjectItem and TXObjectCollection ----------------------------------

X_REGISTER_CLASS(TXObjectItem)

X_PUBLISHED(TXObjectItem)
{
    X_PROP(ObjClassName, ObjClassName, SetObjClassName);
    X_PROP(Obj, Obj, SetObj);
}

void TXObjectItem::DropObj()
{
    // Resetting the owner frees an owned object only; a borrowed one is just forgotten.
    FObj = nullptr;
    FOwnedObj.reset();
}

void TXObjectItem::SetObjClassName(const String& Value)
{
    if (Value == FObjClassName)
        return;
    TClass Class = Value.empty() ? nullptr : FindClass(Value);
    DropObj();
    // The name is kept even when making the object then fails and throws.
    FObjClassName = Value;
    if (Class && !CreateObj(Class))
        throw EReadError(u"An object of class " + Class->Name + u" cannot be kept in an object item");
}

void TXObjectItem::SetObj(TPersistent* Value)
{
    // Setting the same object keeps its ownership; a different one is borrowed, not owned.
    if (Value != FObj)
        DropObj();
    FObj = Value;
    FObjClassName = Value ? Value->ClassName() : String();
}

TPersistent* TXObjectItem::ReleaseObj()
{
    TPersistent* Obj = FObj;
    FObj = nullptr;
    (void)FOwnedObj.release(); // the caller's from now on
    FObjClassName.clear();
    return Obj;
}

bool TXObjectItem::CreateObj(TClass Class)
{
    if (!Class || !Class->InheritsFrom(TPersistent::StaticClass()))
        return false;
    auto* Made = static_cast<TPersistent*>(CreateInstanceOf(Class));
    if (!Made)
        return false;
    // The old object is dropped only once the new one exists.
    DropObj();
    FOwnedObj.reset(Made);
    FObj = Made;
    return true;
}

X_REGISTER_CLASS(TXObjectCollection)

void TXObjectCollection::MoveObjectsTo(TObjectList* List)
{
    for (Integer I = 0; I < Count(); ++I)
        if (TPersistent* Obj = Items(I)->Obj()) {
            List->Add(Obj);
            // Releasing first means Clear no longer frees the moved object; items without an
            // object are skipped.
            Items(I)->ReleaseObj();
        }
    Clear();
}

void TXObjectCollection::ExtractObjects(TObjectList* List)
{
    List->Clear();
    MoveObjectsTo(List);
}
