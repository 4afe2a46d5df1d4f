/*
 * Reads arbitrary bytes with the framework's object readers: as a stored object of whatever class
 * the bytes name, assigned into a TFuzzSample, loaded through an object component with TFuzzSample
 * as its class, and as XML. TFuzzSample carries published properties of many kinds, nested
 * objects, three list kinds, a stored blob and a binary defined property. Whatever XML reads into
 * a fresh sample must save, load into another sample and save again unchanged; otherwise the
 * process traps.
 */
#include "platform/rtl/testing/FuzzTarget.h"
#include "platform/rtl/StringList.h"
#include "framework/core/XCore.ComponentText.h"
#include "framework/core/XCore.Streams.Containers.h"
#include "framework/core/XCore.XMLObjects.h"

namespace {

enum TFuzzShade { fsLight, fsMiddle, fsDark };
X_ENUM_INFO(TFuzzShade, fsLight, fsMiddle, fsDark)

class TFuzzItem : public TCollectionItem {
    X_CLASS(TFuzzItem, TCollectionItem)
public:
    Integer Value() const { return FValue; }
    void SetValue(Integer V) { FValue = V; }

private:
    Integer FValue = 0;
};
X_REGISTER_CLASS(TFuzzItem)
X_PUBLISHED(TFuzzItem)
{
    X_PROP(Value, Value, SetValue).Default(0);
}

// A property of every kind the readers know, nested objects, the three
// list kinds, a stored blob ("Data" or compressed "CData") and a binary
// defined property.
class TFuzzSample : public TPersistent {
    X_CLASS(TFuzzSample, TPersistent)
public:
    void Create() override
    {
        inherited::Create();
        FLines = New<TStringList>();
        FItems = New<TCollection>(TFuzzItem::StaticClass());
        FEntries = New<TObjectList>();
        FObjects = New<TXObjectCollection>(static_cast<TPersistent*>(this));
        FBlob = New<TXStreamObject>();
    }
    ~TFuzzSample() override
    {
        // The collection's items do not own their objects; their holder does.
        TOwnedPtr<TObjectList> Held(New<TObjectList>());
        // ExtractObjects moves the collection's objects into Held. Held is destroyed only at the
        // end of the destructor, after FObjects and the other members are gone.
        FObjects->ExtractObjects(Held.get());
        FreeAndNil(FBlob);
        FreeAndNil(FObjects);
        FreeAndNil(FEntries);
        FreeAndNil(FItems);
        FreeAndNil(FLines);
    }
    void Assign(TPersistent* Source) override
    {
        // Assigning from another sample changes nothing; any other source goes to the inherited
        // Assign.
        if (!DynamicCast<TFuzzSample>(Source))
            inherited::Assign(Source);
    }

    Integer Width() const { return FWidth; }
    void SetWidth(Integer V) { FWidth = V; }
    TFuzzShade Shade() const { return FShade; }
    void SetShade(TFuzzShade V) { FShade = V; }
    UInt64 Shades() const { return FShades; }
    void SetShades(UInt64 V) { FShades = V; }
    double Ratio() const { return FRatio; }
    void SetRatio(double V) { FRatio = V; }
    double When() const { return FWhen; }
    void SetWhen(double V) { FWhen = V; }
    const String& Title() const { return FTitle; }
    void SetTitle(const String& V) { FTitle = V; }
    Int64 Big() const { return FBig; }
    void SetBig(Int64 V) { FBig = V; }
    TVariant Note() const { return FNote; }
    void SetNote(const TVariant& V) { FNote = V; }
    TStrings* Lines() const { return FLines; }
    TCollection* Items() const { return FItems; }
    TObjectList* Entries() const { return FEntries; }
    TXObjectCollection* Objects() const { return FObjects; }
    TXStreamObject* Blob() const { return FBlob; }
    TEvent<void(TObject*)> OnChange;

    RawBytes Data;
    void DefineProperties(TFiler* Filer) override
    {
        inherited::DefineProperties(Filer);
        // The reader sizes Data from the whole stream and reads that many bytes. The property is
        // written only while Data holds bytes, so a sample with empty Data stores none.
        Filer->DefineBinaryProperty(
            u"Data",
            [this](TStream* S) {
                Data.resize(size_t(S->Size()));
                S->ReadBuffer(Data.data(), S->Size());
            },
            [this](TStream* S) { S->WriteBuffer(Data.data(), Int64(Data.size())); }, !Data.empty());
    }

private:
    Integer FWidth = 100;
    TFuzzShade FShade = fsLight;
    UInt64 FShades = 0;
    double FRatio = 0;
    double FWhen = 0;
    String FTitle;
    Int64 FBig = 0;
    TVariant FNote;
    TStringList* FLines = nullptr;
    TCollection* FItems = nullptr;
    TObjectList* FEntries = nullptr;
    TXObjectCollection* FObjects = nullptr;
    TXStreamObject* FBlob = nullptr;
};
X_REGISTER_CLASS(TFuzzSample)
X_PUBLISHED(TFuzzSample)
{
    X_PROP(Width, Width, SetWidth).Default(100);
    X_PROP(Shade, Shade, SetShade).Default(fsLight);
    X_PROP_SET(Shades, TFuzzShade, Shades, SetShades).Default(0);
    X_PROP(Ratio, Ratio, SetRatio);
    X_PROP_DATETIME(When, When, SetWhen);
    X_PROP(Title, Title, SetTitle);
    X_PROP(Big, Big, SetBig);
    X_PROP(Note, Note, SetNote);
    X_PROP_READONLY(Lines, Lines);
    X_PROP_READONLY(Items, Items);
    X_PROP_READONLY(Entries, Entries);
    X_PROP_READONLY(Objects, Objects);
    X_PROP_READONLY(Blob, Blob);
    X_EVENT(OnChange, OnChange);
}

TOwnedPtr<TFuzzSample> FullSample(bool Compressed)
{
    TOwnedPtr<TFuzzSample> S(New<TFuzzSample>());
    // Width is negative and Big is below the 32-bit range, so both signed and 64-bit integer
    // values are exercised.
    S->SetWidth(-7);
    S->SetShade(fsDark);
    // The set is stored as bits indexed by TFuzzShade: fsLight and fsDark give 1 + 4 = 5.
    S->SetShades((1 << fsLight) | (1 << fsDark));
    S->SetRatio(0.25);
    S->SetWhen(45292.75);
    // The title mixes a tab, both quote marks, XML's special characters, non-ASCII letters and a
    // CRLF. A text or XML writer has to escape or keep each of these.
    S->SetTitle(u"Tab\there, quote ' \" <&> \u00e9\u4e2d and\r\nnext line");
    S->SetBig(-9000000000LL);
    S->SetNote(TVariant(String(u"note")));
    S->Lines()->Add(u"first");
    S->Lines()->Add(u"");
    static_cast<TFuzzItem*>(S->Items()->Add())->SetValue(2);
    S->Entries()->Add(New<TFuzzSample>());
    S->Objects()->Add()->SetObj(New<TFuzzSample>());
    TOwnedPtr<TBytesStream> Blob(New<TBytesStream>(std::vector<Byte>(40, Byte('b'))));
    // The blob holds 40 'b' bytes; Compressed decides whether it is stored as "Data" or as
    // compressed "CData".
    S->Blob()->LoadFromStream(u".txt", Blob.get());
    S->Blob()->SetCompressed(Compressed);
    // char(I * 37) keeps only the low byte, so I = 7 gives 259 - 256 = 3. The 40 bytes run through
    // varied values, control bytes included.
    for (Integer I = 0; I < 40; ++I)
        S->Data += char(I * 37);
    return S;
}

// The readers answer false or raise what their callers expect for damaged data.
template<class F>
void Expected(F&& Read)
{
    // Only Exception and its descendants are caught; any other exception leaves the harness.
    try {
        Read();
    } catch (const Exception&) { }
}

} // namespace

// The stream is read as a stored object of any class, into a sample, and
// into a component; each reader takes the text form, XML and either one
// compressed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TOwnedPtr<TBytesStream> Stream(FuzzStream(Data, Size));
    if (TObject* Loaded = LoadObjectFromStream(Stream.get(), false))
        Loaded->Free();
    // Each reader starts again at byte 0, whatever position the one before it left.
    Stream->SetPosition(0);
    TOwnedPtr<TFuzzSample> Sample(New<TFuzzSample>());
    LoadAssignFromStream(Sample.get(), Stream.get(), false);
    Stream->SetPosition(0);
    TOwnedPtr<TXObjectComponent> Carrier(New<TXObjectComponent>(nullptr));
    // LoadWithClass names TFuzzSample as the class to build, and the object it leaves in Obj is
    // freed here.
    Carrier->LoadWithClass(Stream.get(), TFuzzSample::StaticClass(), false);
    if (Carrier->Obj())
        Carrier->Obj()->Free();
    Stream->SetPosition(0);
    // XML is read into the same sample that the binary readers used, so it can meet non-default
    // starting values.
    Expected([&] { LoadObjectFromXMLStream(Sample.get(), Stream.get()); });
    // What XML gives a fresh sample, written and read into another, writes
    // the same again: load, save, load, equal.
    Stream->SetPosition(0);
    TOwnedPtr<TFuzzSample> Read(New<TFuzzSample>());
    bool Read1 = false;
    // Read1 stays false when the load raises, so only a load that answered true goes through the
    // round trip.
    Expected([&] { Read1 = LoadObjectFromXMLStream(Read.get(), Stream.get()); });
    if (Read1) {
        const String Saved = ObjectToXMLText(Read.get(), false);
        TOwnedPtr<TFuzzSample> Again(New<TFuzzSample>());
        // A failed second load, or a second save that differs from the first, traps and ends the
        // process as a crash.
        if (!LoadObjectFromXMLText(Again.get(), Saved) || ObjectToXMLText(Again.get(), false) != Saved)
            __builtin_trap();
    }
    return 0;
}

void FuzzSeeds(TFuzzSeeds& Seeds)
{
    // There are four combinations of form and blob compression. Each is seeded once plain and once
    // compressed whole with CopyCompressed, giving eight seeds such as "xml-cdata" and
    // "xml-cdata.z".
    for (bool AsText : { true, false })
        for (bool Compressed : { false, true }) {
            TOwnedPtr<TFuzzSample> S(FullSample(Compressed));
            TOwnedPtr<TMemoryStream> Plain(MakeOwned<TMemoryStream>());
            SaveObjectToStream(S.get(), Plain.get(), AsText, false);
            const std::string Name = std::string(AsText ? "text" : "xml") + (Compressed ? "-cdata" : "");
            Seeds.Add(Name, Plain.get());
            TOwnedPtr<TMemoryStream> Packed(MakeOwned<TMemoryStream>());
            CopyCompressed(Plain.get(), Packed.get(), true);
            Seeds.Add(Name + ".z", Packed.get());
        }
}
