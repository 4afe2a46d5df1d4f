/*
 * Tests saving and loading persistent objects in two stored forms, an XML form and a text form,
 * both also read back when compressed. The cases cover every published property kind, nested
 * objects, string lists, collections, object lists, events and a binary defined property. The TPs
 * classes publish their properties through X_PUBLISHED. FullSample fills a TPsSample with values
 * at the edges of their types, and ExpectSame compares two samples field by field. StreamOf,
 * BytesOf and Compressed move bytes between strings and memory streams. The tests go from round
 * trips and exact layout, through hand-written input and ownership of objects made from data, to
 * damaged or hostile input that must fail with xecReadFailed and leave the target unchanged.
 */
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/StringList.h"
#include "framework/core/XCore.ComponentText.h"
#include "framework/core/XCore.Engine.Progress.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.XMLObjects.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>

namespace {

// X_ENUM_INFO gives the values their names, so Shade is stored as psDark and Shades as a bracketed
// list of names.
enum TPsShade { psLight, psMiddle, psDark };
X_ENUM_INFO(TPsShade, psLight, psMiddle, psDark)

class TPsChild : public TPersistent {
    X_CLASS(TPsChild, TPersistent)
public:
    const String& Label() const { return FLabel; }
    void SetLabel(const String& V) { FLabel = V; }
    Integer Level() const { return FLevel; }
    void SetLevel(Integer V) { FLevel = V; }
    // DynamicCast also accepts a TPsOtherChild, whose label and level are copied; any other source
    // goes to the base Assign.
    void Assign(TPersistent* Source) override
    {
        auto* From = DynamicCast<TPsChild>(Source);
        if (!From)
            return inherited::Assign(Source);
        FLabel = From->FLabel;
        FLevel = From->FLevel;
    }

private:
    String FLabel;
    Integer FLevel = 0;
};
X_REGISTER_CLASS(TPsChild)
X_PUBLISHED(TPsChild)
{
    X_PROP(Label, Label, SetLabel);
    // With Default(0) a level of 0 is left out when writing.
    X_PROP(Level, Level, SetLevel).Default(0);
}

// A second entry class for object lists of mixed classes.
class TPsOtherChild : public TPsChild {
    X_CLASS(TPsOtherChild, TPsChild)
public:
    double Weight() const { return FWeight; }
    void SetWeight(double V) { FWeight = V; }

private:
    double FWeight = 0;
};
X_REGISTER_CLASS(TPsOtherChild)
X_PUBLISHED(TPsOtherChild)
{
    X_PROP(Weight, Weight, SetWeight);
}

// Item whose display name lives in FName and is not published, so it is stored only where the form
// keeps item names.
class TPsItem : public TCollectionItem {
    X_CLASS(TPsItem, TCollectionItem)
public:
    String GetDisplayName() override { return FName; }
    void SetDisplayName(const String& V) override { FName = V; }
    Integer Value() const { return FValue; }
    void SetValue(Integer V) { FValue = V; }

private:
    String FName;
    Integer FValue = 0;
};
X_REGISTER_CLASS(TPsItem)
X_PUBLISHED(TPsItem)
{
    X_PROP(Value, Value, SetValue).Default(0);
}

// A persistent object with a property of every kind, a nested object, a
// string list, a collection, an object list, an event and a binary
// defined property.
class TPsSample : public TPersistent {
    X_CLASS(TPsSample, TPersistent)
public:
    // The owned objects are made in Create, so a sample built by class name while loading already
    // has them, and the read-only properties load into them.
    void Create() override
    {
        inherited::Create();
        FChild = MakeOwned<TPsChild>();
        FLines = MakeOwned<TStringList>();
        FItems = MakeOwned<TCollection>(TPsItem::StaticClass());
        FEntries = MakeOwned<TObjectList>();
    }

    Integer Width() const { return FWidth; }
    void SetWidth(Integer V) { FWidth = V; }
    Cardinal Mask() const { return FMask; }
    void SetMask(Cardinal V) { FMask = V; }
    Byte Small() const { return FSmall; }
    void SetSmall(Byte V) { FSmall = V; }
    TPsShade Shade() const { return FShade; }
    void SetShade(TPsShade V) { FShade = V; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool V) { FEnabled = V; }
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
    UInt64 Huge() const { return FHuge; }
    void SetHuge(UInt64 V) { FHuge = V; }
    TVariant Note() const { return FNote; }
    void SetNote(const TVariant& V) { FNote = V; }
    TPsChild* Child() const { return FChild.get(); }
    TStrings* Lines() const { return FLines.get(); }
    TCollection* Items() const { return FItems.get(); }
    TObjectList* Entries() const { return FEntries.get(); }
    TEvent<void(TObject*)> OnChange;
    void Touch(TObject*) { }

    // Binary content declared in DefineProperties rather than published; DataRead records whether
    // the reader ever ran.
    RawBytes Data;
    bool DataRead = false;
    void DefineProperties(TFiler* Filer) override
    {
        inherited::DefineProperties(Filer);
        // The last argument tells the filer whether there is data to write; an empty Data is left
        // out, as the layout test's default sample shows.
        Filer->DefineBinaryProperty(
            u"Data",
            [this](TStream* S) {
                DataRead = true;
                // The reader is handed a stream holding just the property's bytes, so its size is
                // the length of Data.
                Data.resize(size_t(S->Size()));
                S->ReadBuffer(Data.data(), S->Size());
            },
            [this](TStream* S) { S->WriteBuffer(Data.data(), Int64(Data.size())); }, !Data.empty());
    }

private:
    // Starts at 100 to match Default(100); the hostile-input test relies on it to see that a
    // failed load changed nothing.
    Integer FWidth = 100;
    Cardinal FMask = 0;
    Byte FSmall = 0;
    TPsShade FShade = psLight;
    bool FEnabled = true;
    UInt64 FShades = 0;
    double FRatio = 0;
    double FWhen = 0;
    String FTitle;
    Int64 FBig = 0;
    UInt64 FHuge = 0;
    TVariant FNote;
    TOwnedPtr<TPsChild> FChild;
    TOwnedPtr<TStringList> FLines;
    TOwnedPtr<TCollection> FItems;
    TOwnedPtr<TObjectList> FEntries;
};
X_REGISTER_CLASS(TPsSample)
X_PUBLISHED(TPsSample)
{
    X_PROP(Width, Width, SetWidth).Default(100);
    X_PROP(Mask, Mask, SetMask).Default(0);
    // Small declares no default, so it is written even at 0.
    X_PROP(Small, Small, SetSmall);
    X_PROP(Shade, Shade, SetShade).Default(psLight);
    X_PROP(Enabled, Enabled, SetEnabled).Default(true);
    // A set of TPsShade stored as bits indexed by the enum value.
    X_PROP_SET(Shades, TPsShade, Shades, SetShades).Default(0);
    X_PROP(Ratio, Ratio, SetRatio);
    X_PROP_DATETIME(When, When, SetWhen);
    X_PROP(Title, Title, SetTitle);
    X_PROP(Big, Big, SetBig);
    X_PROP(Huge, Huge, SetHuge);
    X_PROP(Note, Note, SetNote);
    // Read-only object properties are written as nested elements and loaded into the existing
    // objects.
    X_PROP_READONLY(Child, Child);
    X_PROP_READONLY(Lines, Lines);
    X_PROP_READONLY(Items, Items);
    X_PROP_READONLY(Entries, Entries);
    X_EVENT(OnChange, OnChange);
    // Publishes Touch, the name the hand-written inputs give OnChange; the tests expect the event
    // to stay unbound all the same.
    X_METHOD(Touch);
}

// A persistent object counted while it lives.
class TPsCounted : public TPersistent {
    X_CLASS(TPsCounted, TPersistent)
public:
    static inline int Live = 0;
    void Create() override
    {
        inherited::Create();
        ++Live;
    }
    ~TPsCounted() override { --Live; }
};
X_REGISTER_CLASS(TPsCounted)

class TPsCountedToo : public TPsCounted {
    X_CLASS(TPsCountedToo, TPsCounted)
};
X_REGISTER_CLASS(TPsCountedToo)

// Holds mixed objects in an object collection.
class TPsBox : public TPersistent {
    // The object collection is made with the box as its owner.
    X_CLASS(TPsBox, TPersistent)
public:
    void Create() override
    {
        inherited::Create();
        FObjects = MakeOwned<TXObjectCollection>(static_cast<TPersistent*>(this));
    }
    TXObjectCollection* Objects() const { return FObjects.get(); }

private:
    TOwnedPtr<TXObjectCollection> FObjects;
};
X_REGISTER_CLASS(TPsBox)
X_PUBLISHED(TPsBox)
{
    X_PROP_READONLY(Objects, Objects);
}

// A component, so its name is written on the root element.
class TPsPanel : public TComponent {
    X_CLASS(TPsPanel, TComponent)
public:
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& V) { FCaption = V; }

private:
    String FCaption;
};
X_REGISTER_CLASS(TPsPanel)
X_PUBLISHED(TPsPanel)
{
    X_PROP(Caption, Caption, SetCaption);
}

// Values chosen to stress each kind: a negative width, a mask with its top bit set, a byte above
// 127, a sum that is not exact in binary, a title with tabs, quotes, markup characters, non-ASCII
// text and CRLF, a 64-bit value below the 32-bit range and an unsigned one above the signed range.
TOwnedPtr<TPsSample> FullSample(bool WithEntries)
{
    TOwnedPtr<TPsSample> S(New<TPsSample>());
    S->SetWidth(-7);
    // Read as a signed 32-bit value this is -16, which is how the XML layout test expects Mask
    // written.
    S->SetMask(0xFFFFFFF0u);
    S->SetSmall(200);
    S->SetShade(psDark);
    S->SetEnabled(false);
    // Bits 0 and 2, so Shades is 5 and is written as [psLight,psDark].
    S->SetShades((1 << psLight) | (1 << psDark));
    S->SetRatio(0.1 + 0.2);
    S->SetWhen(45292.75);
    S->SetTitle(u"Tab\there, quote ' \" <&> \u00e9\u4e2d and\r\nnext line");
    S->SetBig(-9000000000LL);
    S->SetHuge(0xFFFFFFFFFFFFFFF0ULL);
    S->SetNote(TVariant(String(u"note")));
    S->Child()->SetLabel(u"inner");
    S->Child()->SetLevel(3);
    S->Lines()->Add(u"first");
    // An empty line in the middle that must survive the round trip.
    S->Lines()->Add(u"");
    S->Lines()->Add(u"third");
    auto* A = static_cast<TPsItem*>(S->Items()->Add());
    A->SetDisplayName(u"a");
    A->SetValue(1);
    // The second item gets no display name, so it appears as an item with an empty name.
    static_cast<TPsItem*>(S->Items()->Add())->SetValue(2);
    // Object-list entries of two classes, left out for the text form.
    if (WithEntries) {
        auto* E1 = New<TPsChild>();
        E1->SetLabel(u"e1");
        S->Entries()->Add(E1);
        auto* E2 = New<TPsOtherChild>();
        E2->SetWeight(2.5);
        S->Entries()->Add(E2);
    }
    // 70 bytes, so the hex form spans three lines: 32, 32 and 6 bytes.
    for (Integer I = 0; I < 70; ++I)
        S->Data += char(I * 37);
    return S;
}

// The text form stores no display names of items that do not publish them.
void ExpectSame(TPsSample* A, TPsSample* B, bool WithEntries, bool ItemNames = true)
{
    EXPECT_EQ(A->Width(), B->Width());
    EXPECT_EQ(A->Mask(), B->Mask());
    EXPECT_EQ(A->Small(), B->Small());
    EXPECT_EQ(A->Shade(), B->Shade());
    EXPECT_EQ(A->Enabled(), B->Enabled());
    EXPECT_EQ(A->Shades(), B->Shades());
    // Exact equality of doubles, so the writer must keep every digit; 0.1 + 0.2 would fail after
    // any rounding.
    EXPECT_EQ(A->Ratio(), B->Ratio());
    EXPECT_EQ(A->When(), B->When());
    EXPECT_EQ(A->Title(), B->Title());
    EXPECT_EQ(A->Big(), B->Big());
    EXPECT_EQ(A->Huge(), B->Huge());
    EXPECT_EQ(VarToStr(A->Note()), VarToStr(B->Note()));
    EXPECT_EQ(A->Child()->Label(), B->Child()->Label());
    EXPECT_EQ(A->Child()->Level(), B->Child()->Level());
    EXPECT_EQ(A->Lines()->Text(), B->Lines()->Text());
    ASSERT_EQ(A->Items()->Count(), B->Items()->Count());
    for (Integer I = 0; I < A->Items()->Count(); ++I) {
        if (ItemNames)
            EXPECT_EQ(A->Items()->Items(I)->DisplayName(), B->Items()->Items(I)->DisplayName());
        EXPECT_EQ(static_cast<TPsItem*>(A->Items()->Items(I))->Value(),
            static_cast<TPsItem*>(B->Items()->Items(I))->Value());
    }
    if (WithEntries) {
        ASSERT_EQ(B->Entries()->Count(), 2);
        EXPECT_EQ(B->Entries()->Items(0)->ClassType(), TPsChild::StaticClass());
        EXPECT_EQ(static_cast<TPsChild*>(B->Entries()->Items(0))->Label(), u"e1");
        ASSERT_EQ(B->Entries()->Items(1)->ClassType(), TPsOtherChild::StaticClass());
        EXPECT_EQ(static_cast<TPsOtherChild*>(B->Entries()->Items(1))->Weight(), 2.5);
    }
    EXPECT_EQ(A->Data, B->Data);
}

// The position is reset to 0 so a reader starts at the first byte.
TOwnedPtr<TMemoryStream> StreamOf(std::string_view Bytes)
{
    TOwnedPtr<TMemoryStream> S(New<TMemoryStream>());
    S->WriteBuffer(Bytes.data(), Int64(Bytes.size()));
    S->SetPosition(0);
    return S;
}

// Copies the stream's whole content, whatever its position.
RawBytes BytesOf(TMemoryStream* S)
{
    return RawBytes(static_cast<const char*>(S->Memory()), size_t(S->Size()));
}

RawBytes Compressed(std::string_view Bytes)
{
    auto Plain = StreamOf(Bytes);
    TOwnedPtr<TMemoryStream> Packed(New<TMemoryStream>());
    // A failed compression is recorded as a test failure, but the bytes are returned anyway.
    EXPECT_TRUE(CopyCompressed(Plain.get(), Packed.get(), true));
    return BytesOf(Packed.get());
}

// xmllint's verdict on a document, read from its standard input.
bool XmllintAccepts(const RawBytes& Xml)
{
    // An exit code of 0 means xmllint found the document well formed; --nonet keeps it from
    // fetching anything over the network.
    return Testing::RunTool({ "xmllint", "--noout", "--nonet", "-" }, {}, Xml).ExitCode == 0;
}

// ---- round trips -------------------------------------------------------------

TEST(ObjectPersistence, RoundTripsEveryPropertyKind)
{
    struct TCase {
        const char* Name;
        bool AsText;
        bool Compress;
    };
    const TCase Cases[] = {
        { "xml", false, false },
        { "xml compressed", false, true },
        { "text form", true, false },
        { "text form compressed", true, true },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The text form has no place for object-list entries.
        bool WithEntries = !C.AsText;
        auto Source = FullSample(WithEntries);
        TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
        ASSERT_TRUE(SaveObjectToStream(Source.get(), Stream.get(), C.AsText, false));
        RawBytes Bytes = BytesOf(Stream.get());
        // Compressed input goes to the same loader, which must recognise it without being told.
        auto In = StreamOf(C.Compress ? Compressed(Bytes) : Bytes);
        // With Raise false a failure returns null, and the error text is available for the
        // message.
        TOwnedPtr<TObject> Loaded(LoadObjectFromStream(In.get(), false));
        ASSERT_TRUE(Loaded) << StringToUTF8(GetXErrorText());
        auto* Copy = DynamicCast<TPsSample>(Loaded.get());
        ASSERT_TRUE(Copy);
        ExpectSame(Source.get(), Copy, WithEntries, !C.AsText);
    }
}

TEST(ObjectPersistence, XmlLayoutIsTheOneReadersSearch)
{
    TOwnedPtr<TPsSample> Plain(New<TPsSample>());
    String Text;
    // The default sample goes through the text save with the XML form, giving the exact bytes
    // readers expect.
    ASSERT_TRUE(SaveObjectToText(Plain.get(), Text, false, false, nullptr));
    // Defaults are left out (an ordinal without a declared default is
    // always written); objects held by properties still appear.
    EXPECT_EQ(Text,
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><objects><o name=\"\">"
        u"<p name=\"ObjClassName\">TPsSample</p><o name=\"Obj\"><p name=\"Small\">0</p><o name=\"Child\"/>"
        u"<p name=\"Lines\"/><o name=\"Items\"/><o name=\"Entries\"/></o></o></objects>");

    auto S = FullSample(false);
    String Xml = ObjectToXMLText(S.get(), false);
    EXPECT_NE(Xml.find(u"<p name=\"Mask\">-16</p>"), String::npos);
    EXPECT_NE(Xml.find(u"<p name=\"Shades\">[psLight,psDark]</p>"), String::npos);
    // Each line ends in CR and LF, with CR written as a character reference and LF left literal.
    EXPECT_NE(Xml.find(u"<p name=\"Lines\">first&#13;\n&#13;\nthird&#13;\n</p>"), String::npos);
    // Items are written as i elements carrying their display name, empty for the unnamed second
    // item.
    EXPECT_NE(Xml.find(u"<i name=\"a\"><p name=\"Value\">1</p></i><i name=\"\"><p name=\"Value\">2</p></i>"),
        String::npos);
    // OnChange is unset and leaves no trace in the output.
    EXPECT_EQ(Xml.find(u"OnChange"), String::npos);
    EXPECT_EQ(Xml.find(u"<o name=\""), Xml.find(u"<o name=\"Child\">")); // not a component: no name on the root
}

TEST(ObjectPersistence, BinaryPropertiesAreHexLinesOf32Bytes)
{
    struct TCase {
        size_t Size;
        String Expected;
    };
    // 64 hex digits, one full line of 32 bytes of 0xAA.
    const String Line(64, u'A');
    const TCase Cases[] = {
        { 0, u"" },
        { 1, u"AA" },
        { 32, Line },
        { 33, Line + u"\r\nAA" },
        { 64, Line + u"\r\n" + Line },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Size);
        // Each case checks both directions; for 33 bytes that is a full line, CRLF, then "AA",
        // with no line break at the end.
        RawBytes Bytes(C.Size, '\xAA');
        EXPECT_EQ(BytesToHexLines(Bytes), C.Expected);
        EXPECT_EQ(HexLinesToBytes(C.Expected), Bytes);
    }
    // The spaces, line breaks and backspace in this input are passed over, and digits are read in
    // either case.
    EXPECT_EQ(HexLinesToBytes(u" 0a\r\n1B\b ff\n"), RawBytes("\x0A\x1B\xFF"));

    struct TBad {
        const char16_t* Text;
    };
    // A non-hex digit, an odd digit count, a tab, and non-ASCII letters each raise EReadError.
    for (const TBad& B :
        { TBad { u"0G" }, TBad { u"ABC" }, TBad { u"AB\tCD" }, TBad { u"A B" }, TBad { u"\u00c4\u00c4" } }) {
        SCOPED_TRACE(StringToUTF8(B.Text));
        if (String(B.Text) == u"A B")
            EXPECT_EQ(HexLinesToBytes(B.Text), RawBytes("\xAB")); // blanks between digits are passed over
        else
            EXPECT_THROW(HexLinesToBytes(B.Text), EReadError);
    }
}

TEST(ObjectPersistence, XmlWriterOutputIsAcceptedByXmllint)
{
    // The test is skipped on machines without xmllint.
    if (!Testing::HaveTool("xmllint"))
        GTEST_SKIP() << "xmllint is not installed";
    auto S = FullSample(true);
    // Characters XML 1.0 cannot hold are left out; CR survives.
    S->SetTitle(String(u"bell\x07 nul") + Char(0) + u" esc\x1b cr\r end \xFFFE");
    for (bool Indented : { false, true }) {
        SCOPED_TRACE(Indented);
        TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
        SaveObjectToXMLStream(S.get(), Stream.get(), Indented);
        EXPECT_TRUE(XmllintAccepts(BytesOf(Stream.get())));
        TOwnedPtr<TPsSample> Copy(New<TPsSample>());
        ASSERT_TRUE(LoadObjectFromXMLStream(Copy.get(), Stream.get()));
        // The bell, NUL, ESC and U+FFFE characters are gone after the round trip, while CR is
        // kept.
        EXPECT_EQ(Copy->Title(), u"bell nul esc cr\r end ");
        EXPECT_EQ(Copy->Data, S->Data);
    }
}

TEST(ObjectPersistence, ObjectFilersWriteCompactAndIndented)
{
    auto S = FullSample(false);
    TOwnedPtr<TMemoryStream> Compact(New<TMemoryStream>());
    TOwnedPtr<TMemoryStream> Indented(New<TMemoryStream>());
    TOwnedPtr<TXCustomObjectFiler> C(New<xCompactXMLObjectFiler>());
    TOwnedPtr<TXCustomObjectFiler> I(New<xXMLObjectFiler>());
    ASSERT_TRUE(C->WriteObject(S.get(), Compact.get()));
    ASSERT_TRUE(I->WriteObject(S.get(), Indented.get()));
    // The compact filer puts no newline and indentation before a nested o element, while the
    // indented one indents each level by two spaces.
    EXPECT_EQ(BytesOf(Compact.get()).find("\n  <o"), RawBytes::npos);
    EXPECT_NE(BytesOf(Indented.get()).find("\n  <o>\n    <p name=\"Width\">-7</p>"), RawBytes::npos);
    TOwnedPtr<TPsSample> Copy(New<TPsSample>());
    // The indented output reads back to the same values.
    ASSERT_TRUE(I->ReadObject(Copy.get(), Indented.get()));
    ExpectSame(S.get(), Copy.get(), false);
}

// ---- reading what people and other writers produce ---------------------------

TEST(ObjectPersistence, ReadsHandWrittenTextForm)
{
    // LF line ends, a byte-order mark, odd spacing and case, $hex, #codes
    // and joins, an unknown property and a bad value that are skipped.
    const RawBytes Text = "\xEF\xBB\xBF\n"
                          "  object TXObjectComponent\n"
                          "    ObjClassName='TPsSample'\n"
                          "    obj.width = $10\n"
                          "    Obj.Mask = 4294967295\n"
                          "    Obj.Shade = psMiddle\n"
                          "    Obj.Shades = [psMiddle, psDark]\n"
                          "    Obj.Ratio = 5E-1\n"
                          "    Obj.Title = 'caf'#233' ' +\n      'au lait'#13#10'x'\n"
                          "    Obj.NoSuchThing = 5\n"
                          "    Obj.Small = 'not a number'\n"
                          "    Obj.Child.Label = 'kid'\n"
                          "    Obj.Lines.Strings = (\n      'one'\n      'two')\n"
                          "    Obj.Items = <\n      item\n        Value = 9\n      end>\n"
                          "    Obj.Data = {0102\n      0304}\n"
                          "    Obj.OnChange = Touch\n"
                          "  end\n";
    auto In = StreamOf(Text);
    TOwnedPtr<TObject> Loaded(LoadObjectFromStream(In.get(), false));
    ASSERT_TRUE(Loaded) << StringToUTF8(GetXErrorText());
    // As is used here where DynamicCast appears elsewhere; the checks below only need the object
    // to be a TPsSample.
    auto* S = As<TPsSample>(Loaded.get());
    // $10 is hexadecimal, so Width reads 16.
    EXPECT_EQ(S->Width(), 16);
    EXPECT_EQ(S->Mask(), 0xFFFFFFFFu);
    EXPECT_EQ(S->Shade(), psMiddle);
    EXPECT_EQ(S->Shades(), UInt64((1 << psMiddle) | (1 << psDark)));
    EXPECT_EQ(S->Ratio(), 0.5);
    EXPECT_EQ(S->Title(), u"caf\u00e9 au lait\r\nx");
    // The bad value for Small is skipped and leaves it at 0.
    EXPECT_EQ(S->Small(), 0);
    EXPECT_EQ(S->Child()->Label(), u"kid");
    EXPECT_EQ(S->Lines()->Text(), u"one\r\ntwo\r\n");
    ASSERT_EQ(S->Items()->Count(), 1);
    EXPECT_EQ(static_cast<TPsItem*>(S->Items()->Items(0))->Value(), 9);
    // The two braced hex lines join into four bytes.
    EXPECT_EQ(S->Data, RawBytes("\x01\x02\x03\x04"));
    // Names from data never bind code.
    EXPECT_FALSE(S->OnChange);
}

TEST(ObjectPersistence, ReadsHandWrittenXml)
{
    // A comment, a second root object, duplicate and unnamed p elements, and an i element in a
    // property's place test what the XML reader ignores.
    const RawBytes Xml = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<objects>\n"
                         "  <!-- kept by hand -->\n"
                         "  <o name=\"\">\n"
                         "    <p name=\"ObjClassName\">TPsSample</p>\n"
                         "    <o name=\"Obj\">\n"
                         "      <p name=\"Ratio\">0.5</p>\n"
                         "      <p name=\"ratio\">7</p>\n"
                         "      <p name=\"Width\">wide</p>\n"
                         "      <p name=\"Mask\">-1</p>\n"
                         "      <p name=\"Shade\">psNowhere</p>\n"
                         "      <p name=\"Enabled\">false</p>\n"
                         "      <p name=\"OnChange\">Touch</p>\n"
                         "      <p>no name</p>\n"
                         "      <i name=\"Width\">an item here is not a property</i>\n"
                         "      <o name=\"Child\"><p name=\"Label\">&lt;kid&gt;</p></o>\n"
                         "      <p name=\"DATA\">0a0b\n 0c</p>\n"
                         "    </o>\n"
                         "  </o>\n"
                         "  <o name=\"ignored\"/>\n"
                         "</objects>\n";
    auto In = StreamOf(Xml);
    TOwnedPtr<TObject> Loaded(LoadObjectFromStream(In.get(), false));
    ASSERT_TRUE(Loaded) << StringToUTF8(GetXErrorText());
    auto* S = As<TPsSample>(Loaded.get());
    EXPECT_EQ(S->Ratio(), 0.5); // names are exact: "ratio" is not Ratio
    EXPECT_EQ(S->Width(), 0); // invalid integers read as 0
    // -1 read into the unsigned Mask gives 0xFFFFFFFF.
    EXPECT_EQ(S->Mask(), 0xFFFFFFFFu);
    // An unknown enum name leaves Shade at psLight.
    EXPECT_EQ(S->Shade(), psLight);
    EXPECT_FALSE(S->Enabled());
    EXPECT_FALSE(S->OnChange);
    EXPECT_EQ(S->Child()->Label(), u"<kid>");
    // The binary property is found under "DATA", while the published properties above needed their
    // exact names.
    EXPECT_EQ(S->Data, RawBytes("\x0A\x0B\x0C"));
}

TEST(ObjectPersistence, CollectionsAreClearedAndStringListsReplaced)
{
    auto S = FullSample(false);
    // Loading into a filled sample: the empty Items element empties the collection, the Lines
    // element replaces all lines, and no Data element appears.
    ASSERT_TRUE(LoadObjectFromXMLText(S.get(),
        u"<objects><o><p name=\"Lines\">only&#13;\nthis</p><o name=\"Items\"/></o></objects>"));
    EXPECT_EQ(S->Items()->Count(), 0);
    EXPECT_EQ(S->Lines()->Count(), 2);
    EXPECT_EQ(S->Lines()->Strings(1), u"this");
    EXPECT_FALSE(S->DataRead); // a missing binary element leaves the property unread
}

TEST(ObjectPersistence, ObjectCollectionHoldsMixedClasses)
{
    TOwnedPtr<TPsBox> Box(New<TPsBox>());
    auto* A = New<TPsChild>();
    A->SetLabel(u"plain");
    // The box is given objects it did not make; the end of the test detaches and frees them
    // itself.
    Box->Objects()->Add()->SetObj(A);
    auto* B = New<TPsOtherChild>();
    B->SetWeight(0.25);
    Box->Objects()->Add()->SetObj(B);
    for (bool AsText : { true, false }) {
        SCOPED_TRACE(AsText);
        TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
        ASSERT_TRUE(SaveObjectToStream(Box.get(), Stream.get(), AsText, false));
        TOwnedPtr<TObject> Loaded(LoadObjectFromStream(Stream.get(), false));
        ASSERT_TRUE(Loaded) << StringToUTF8(GetXErrorText());
        auto* Copy = As<TPsBox>(Loaded.get());
        TOwnedPtr<TObjectList> Objects(New<TObjectList>());
        Objects->Add(New<TPsChild>());
        // The list held one object before; afterwards it holds exactly the copy's two, taken out
        // of the collection.
        Copy->Objects()->ExtractObjects(Objects.get());
        EXPECT_EQ(Copy->Objects()->Count(), 0);
        ASSERT_EQ(Objects->Count(), 2);
        EXPECT_EQ(As<TPsChild>(Objects->Items(0))->Label(), u"plain");
        EXPECT_EQ(As<TPsOtherChild>(Objects->Items(1))->Weight(), 0.25);
    }
    // The items are emptied before the given objects are freed, so the box is not left pointing at
    // freed objects.
    Box->Objects()->Items(0)->SetObj(nullptr);
    Box->Objects()->Items(1)->SetObj(nullptr);
    A->Free();
    B->Free();
}

TEST(ObjectPersistence, ComponentsKeepTheirNameAndEmptyStreamsChangeNothing)
{
    TOwnedPtr<TPsPanel> Panel(New<TPsPanel>(nullptr));
    Panel->SetName(u"Mine");
    Panel->SetCaption(u"before");
    TOwnedPtr<TMemoryStream> Empty(New<TMemoryStream>());
    // An empty stream loads nothing, and the call still returns the panel.
    EXPECT_EQ(LoadComponentFromStream(Empty.get(), Panel.get()), Panel.get());
    EXPECT_EQ(Panel->Caption(), u"before");

    struct TCase {
        const char* Name;
        RawBytes Data;
    };
    const TCase Cases[] = {
        { "text", "object Theirs: TPsPanel\r\n  Caption = 'after'\r\nend\r\n" },
        { "xml", "<objects><o name=\"Theirs\"><p name=\"Caption\">after</p></o></objects>" },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Panel->SetCaption(u"before");
        auto In = StreamOf(C.Data);
        LoadComponentFromStream(In.get(), Panel.get());
        EXPECT_EQ(Panel->Caption(), u"after");
        // The stored name Theirs is not applied; the panel keeps Mine in both forms.
        EXPECT_EQ(Panel->Name(), u"Mine");
    }
    // The panel's own name is written on the root element.
    EXPECT_NE(ObjectToXMLText(Panel.get(), false).find(u"<objects><o name=\"Mine\">"), String::npos);
}

TEST(ObjectPersistence, CollectionItemsLoadOrAreDeletedAgain)
{
    TOwnedPtr<TCollection> Items(New<TCollection>(TPsItem::StaticClass()));
    auto Good = StreamOf("<objects><o><o name=\"Obj\"><p name=\"Value\">4</p></o></o></objects>");
    // A good stream adds one item and fills it from the Obj element.
    ASSERT_TRUE(LoadCollectionItem(Items.get(), Good.get(), false));
    ASSERT_EQ(Items->Count(), 1);
    EXPECT_EQ(static_cast<TPsItem*>(Items->Items(0))->Value(), 4);
    auto Bad = StreamOf("<objects><o>");
    // A stream that breaks off fails with xecReadFailed, and the item it added is removed again,
    // so Count stays 1.
    EXPECT_FALSE(LoadCollectionItem(Items.get(), Bad.get(), false));
    EXPECT_EQ(GetXErrorCode(), xecReadFailed);
    EXPECT_EQ(Items->Count(), 1);
}

TEST(ObjectPersistence, TextTwinsFinishTheProgressEitherWay)
{
    TOwnedPtr<TPsChild> Source(New<TPsChild>());
    Source->SetLabel(u"colours");
    Source->SetLevel(2);
    for (bool AsText : { true, false })
        for (bool Good : { true, false }) {
            SCOPED_TRACE(testing::Message() << AsText << Good);
            TOwnedPtr<TXProgress> Progress(New<TXProgress>(static_cast<TXProgress*>(nullptr)));
            // With Max at 10, both save and load must leave Position at 10, whether the load
            // succeeds or fails.
            Progress->SetMax(10);
            String Text;
            ASSERT_TRUE(SaveObjectToText(Source.get(), Text, AsText, false, Progress.get()));
            EXPECT_EQ(Progress->Position(), 10u);
            if (!Good)
                Text.resize(Text.size() - 12);
            Progress->SetPosition(0);
            TOwnedPtr<TPsChild> Target(New<TPsChild>());
            Target->SetLabel(u"before");
            EXPECT_EQ(LoadObjectFromText(Target.get(), Text, Progress.get(), false), Good);
            EXPECT_EQ(Progress->Position(), 10u);
            // A failed load leaves the target as it was.
            EXPECT_EQ(Target->Label(), Good ? u"colours" : u"before");
            EXPECT_EQ(GetXErrorCode(), Good ? xecNone : xecReadFailed);
        }
}

TEST(ObjectPersistence, CompressedStreamsAndSniffing)
{
    auto S = FullSample(false);
    String Text = ObjectToXMLText(S.get(), true);
    RawBytes Xml = StringToUTF8(Text);
    auto Packed = StreamOf(Compressed(Xml));
    // The reader unpacks compressed bytes and skips the byte-order mark, giving the same text both
    // ways.
    EXPECT_EQ(ReadStreamText(Packed.get()), Text);
    auto WithBom = StreamOf("\xEF\xBB\xBF" + Xml);
    EXPECT_EQ(ReadStreamText(WithBom.get()), Text);
    // One broken byte costs its own character only: the valid UTF-8 around
    // it is not read in another code page.
    auto Broken = StreamOf("object X\r\n  Obj.Title = 'caf\xE9 \xC3\xBC\xE2\x82\xAC'\r\nend");
    EXPECT_EQ(ReadStreamText(Broken.get()), u"object X\r\n  Obj.Title = 'caf\uFFFD \u00fc\u20ac'\r\nend");
    TOwnedPtr<TMemoryStream> Copy(New<TMemoryStream>());
    auto Source = StreamOf("plain");
    // The copy is expected to hold all of "plain" even though the source was left at position 3.
    Source->SetPosition(3);
    ASSERT_TRUE(CopyCompressed(Source.get(), Copy.get(), false));
    EXPECT_EQ(BytesOf(Copy.get()), "plain");
}

// ---- hostile and damaged input --------------------------------------------------

namespace {
// A stream whose writes fail the way a full disk does.
class TRefusingWrites : public TMemoryStream {
public:
    // Every write throws, so any save into this stream fails at its first write.
    Int64 Write(const void*, Int64) override { throw EWriteError(u"disk full"); }
};
}

// A save whose stream refuses what it is given answers false with the
// save's code, or raises that code when asked to.
TEST(ObjectPersistence, SavesIntoAStreamThatRefusesWritesFailWithTheSaveCode)
{
    TOwnedPtr<TPsChild> Source(New<TPsChild>());
    Source->SetLabel(u"colours");
    TOwnedPtr<TMemoryStream> Plain(New<TMemoryStream>());
    // Six bytes for the copy cases to read.
    Plain->WriteBuffer("object", 6);
    struct TCase {
        const char* Name;
        std::function<bool(TStream* Target, bool Raise)> Save;
    };
    const TCase Cases[] = {
        { "text form", [&](TStream* T, bool Raise) { return SaveObjectToStream(Source.get(), T, true, Raise); } },
        { "XML form", [&](TStream* T, bool Raise) { return SaveObjectToStream(Source.get(), T, false, Raise); } },
        { "copied", [&](TStream* T, bool) { return CopyCompressed(Plain.get(), T, false); } },
        { "compressed", [&](TStream* T, bool) { return CopyCompressed(Plain.get(), T, true); } },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TOwnedPtr<TRefusingWrites> Target(New<TRefusingWrites>());
        // The error is cleared so the code checked next comes from this save.
        ClearXError();
        EXPECT_FALSE(C.Save(Target.get(), false));
        EXPECT_EQ(GetXErrorCode(), xecWriteFailed);
    }
    TOwnedPtr<TRefusingWrites> Target(New<TRefusingWrites>());
    // With Raise true the save throws instead, carrying xecWriteFailed.
    EXPECT_EQ(Testing::RaisedCode([&] { SaveObjectToStream(Source.get(), Target.get(), true, true); }), xecWriteFailed);
}

TEST(ObjectPersistence, HostileOrDamagedInputFailsWithItsCode)
{
    // Well-formed XML of a full sample, cut in half below for the broken-XML case.
    const RawBytes Good = StringToUTF8(ObjectToXMLText(FullSample(true).get(), false));
    TOwnedPtr<TPsSample> Holder(New<TPsSample>());
    TOwnedPtr<TXObjectComponent> Carrier(New<TXObjectComponent>(nullptr));
    // The carrier is given the sample to produce the text form; the sample is freed and the
    // carrier emptied straight after, so the carrier never points at a freed object.
    Carrier->SetObj(FullSample(false).release());
    const RawBytes GoodText = StringToUTF8(Carrier->ToText(true));
    Carrier->Obj()->Free();
    Carrier->SetObj(nullptr);

    struct TCase {
        const char* Name;
        RawBytes Data;
    };
    const TCase Cases[] = {
        { "empty", "" },
        { "doctype with entities",
            "<?xml version=\"1.0\"?><!DOCTYPE objects [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
            "<objects><o><p name=\"ObjClassName\">TPsSample</p><o name=\"Obj\"><p "
            "name=\"Title\">&b;</p></o></o></objects>" },
        { "unknown class", "object TXObjectComponent\r\n  ObjClassName = 'TNoSuchClass'\r\nend\r\n" },
        { "no class", "object TXObjectComponent\r\nend\r\n" },
        { "class not persistent", "object TXObjectComponent\r\n  ObjClassName = 'TMemoryStream'\r\nend\r\n" },
        { "class not persistent, xml", "<objects><o><p name=\"ObjClassName\">TXmlDocument</p></o></objects>" },
        { "list entry of a foreign class",
            "<objects><o><p name=\"ObjClassName\">TPsSample</p><o name=\"Obj\"><o name=\"Entries\">"
            "<i type=\"TMemoryStream\"/></o></o></o></objects>" },
        { "nested component of a foreign class",
            "object TXObjectComponent\r\n  ObjClassName = 'TPsSample'\r\n  object X: TMemoryStream\r\n  "
            "end\r\nend\r\n" },
        { "cut-off xml", Good.substr(0, Good.size() / 2) },
        { "cut-off text", GoodText.substr(0, GoodText.size() / 2) },
        { "bad hex",
            "<objects><o><p name=\"ObjClassName\">TPsSample</p><o name=\"Obj\">"
            "<p name=\"Data\">0G</p></o></o></objects>" },
        { "odd hex",
            "<objects><o><p name=\"ObjClassName\">TPsSample</p><o name=\"Obj\">"
            "<p name=\"Data\">ABC</p></o></o></objects>" },
        { "bad hex nested in a list entry",
            "<objects><o><p name=\"ObjClassName\">TPsSample</p><o name=\"Obj\">"
            "<o name=\"Entries\"><i type=\"TPsSample\"><p name=\"Data\">zz</p></i></o></o></o></objects>" },
        { "text form bad binary",
            "object TXObjectComponent\r\n  ObjClassName = 'TPsSample'\r\n  Obj.Data = {0G}\r\nend\r\n" },
        { "neither form", "hello world" },
        { "byte-order mark and anything else", "\xEF\xBB\xBFhello" },
        { "damaged zlib", "\x78\x9C\x01\x02\x03\x04garbage" },
        { "cut-off zlib", Compressed(Good).substr(0, 40) },
        { "two roots", "<objects/><objects/>" },
        { "not the object form", "<?xml version=\"1.0\"?><other><o/></other>" },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto In = StreamOf(C.Data);
        // An error is set before each case, so the checks below see the code written by each load.
        SetXError(3, 0, {}, false);
        TObject* Loaded = LoadObjectFromStream(In.get(), false);
        EXPECT_EQ(Loaded, nullptr);
        // A load that wrongly succeeded is freed so the failure does not also leak.
        if (Loaded)
            Loaded->Free();
        EXPECT_EQ(GetXErrorCode(), xecReadFailed);
        In->SetPosition(0);
        // The same bytes through LoadAssignFromStream must also fail and leave Holder at its
        // default width of 100.
        EXPECT_FALSE(LoadAssignFromStream(Holder.get(), In.get(), false));
        EXPECT_EQ(GetXErrorCode(), xecReadFailed);
        EXPECT_EQ(Holder->Width(), 100);
        In->SetPosition(0);
        // With Raise true the failure is thrown as EXError.
        EXPECT_THROW(LoadObjectFromStream(In.get(), true), EXError);
    }
}

TEST(ObjectPersistence, OnlyTheTargetsClassIsMadeForIt)
{
    // A stored child is a persistent, but not what a sample is loaded from.
    TOwnedPtr<TPsChild> Child(New<TPsChild>());
    Child->SetLabel(u"x");
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    ASSERT_TRUE(SaveObjectToStream(Child.get(), Stream.get(), false, false));
    TOwnedPtr<TPsSample> Target(New<TPsSample>());
    // The stored TPsChild is refused for a TPsSample target with xecReadFailed.
    EXPECT_FALSE(LoadAssignFromStream(Target.get(), Stream.get(), false));
    EXPECT_EQ(GetXErrorCode(), xecReadFailed);

    // A descendant of the target's class is fine.
    TOwnedPtr<TPsOtherChild> Other(New<TPsOtherChild>());
    Other->SetLabel(u"other");
    ASSERT_TRUE(SaveObjectToStream(Other.get(), Stream.get(), true, false));
    // A TPsOtherChild read into a TPsChild target is accepted and sets the label.
    ASSERT_TRUE(LoadAssignFromStream(Child.get(), Stream.get(), false));
    EXPECT_EQ(Child->Label(), u"other");
}

TEST(ObjectPersistence, ObjectItemsRefuseClassesThatAreNotPersistent)
{
    TOwnedPtr<TXObjectCollection> Objects(New<TXObjectCollection>(static_cast<TPersistent*>(nullptr)));
    TXObjectItem* Item = Objects->Add();
    // A class that is not persistent raises EReadError and makes no object; an unknown class
    // raises EClassNotFound.
    EXPECT_THROW(Item->SetObjClassName(u"TMemoryStream"), EReadError);
    EXPECT_EQ(Item->Obj(), nullptr);
    EXPECT_THROW(Item->SetObjClassName(u"TNoSuchClass"), EClassNotFound);
    Item->SetObjClassName(u"TPsChild");
    // ReleaseObj hands the made object to the caller and leaves the item empty.
    TOwnedPtr<TPersistent> Made(Item->ReleaseObj());
    EXPECT_EQ(Made->ClassType(), TPsChild::StaticClass());
    EXPECT_EQ(Item->Obj(), nullptr);
}

// An object an item made from data is the item's until it is handed out;
// one given to it stays the giver's.
TEST(ObjectPersistence, ObjectItemsOwnTheObjectsTheyMake)
{
    TOwnedPtr<TPsBox> Box(New<TPsBox>());
    const String Twice =
        u"<objects><o><o name=\"Objects\">"
        u"<i name=\"a\"><p name=\"ObjClassName\">TPsCounted</p><p name=\"ObjClassName\">TPsCountedToo</p></i>"
        u"<i name=\"b\"><p name=\"ObjClassName\">TPsCounted</p></i>"
        u"</o></o></objects>";
    ASSERT_TRUE(LoadObjectFromXMLText(Box.get(), Twice));
    ASSERT_EQ(Box->Objects()->Count(), 2);
    EXPECT_EQ(Box->Objects()->Items(0)->Obj()->ClassType(), TPsCountedToo::StaticClass());
    EXPECT_EQ(TPsCounted::Live, 2);
    // Read again into the filled collection.
    ASSERT_TRUE(LoadObjectFromXMLText(Box.get(), Twice));
    EXPECT_EQ(TPsCounted::Live, 2);
    // A copy through the text form holds objects of its own, and frees them.
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    ASSERT_TRUE(SaveObjectToStream(Box.get(), Stream.get(), true, false));
    {
        TOwnedPtr<TObject> Copy(LoadObjectFromStream(Stream.get(), false));
        ASSERT_TRUE(Copy);
        // The copy made through the text form adds two objects of its own, and its end brings Live
        // back to 2.
        EXPECT_EQ(TPsCounted::Live, 4);
    }
    EXPECT_EQ(TPsCounted::Live, 2);

    // Handed out, the objects outlive the collection.
    TOwnedPtr<TObjectList> List(New<TObjectList>());
    // MoveObjectsTo hands the objects to the list; clearing the list frees them, bringing Live to
    // 0.
    Box->Objects()->MoveObjectsTo(List.get());
    EXPECT_EQ(Box->Objects()->Count(), 0);
    EXPECT_EQ(TPsCounted::Live, 2);
    List->Clear();
    EXPECT_EQ(TPsCounted::Live, 0);

    // Given objects stay the giver's, also when the item makes another.
    TOwnedPtr<TPsCounted> Given(New<TPsCounted>());
    TXObjectItem* Item = Box->Objects()->Add();
    Item->SetObj(Given.get());
    // Making an object by class name while a given object is set adds one, so Live is 2: Given and
    // the new one.
    Item->SetObjClassName(u"TPsCountedToo");
    EXPECT_EQ(TPsCounted::Live, 2);
    Item->SetObj(Given.get()); // drops the one it made
    EXPECT_EQ(TPsCounted::Live, 1);
    Box.reset();
    // The box's end leaves Given alive; its own pointer frees it at the end of the test.
    EXPECT_EQ(TPsCounted::Live, 1);
}

}

TEST(ObjectPersistence, CollectionsMadeByNameGetAnItemClass)
{
    struct TCase {
        const char* Name;
        RawBytes Data;
        TClass Made;
        TClass Item;
    };
    // A collection made by name gets its item class: TXObjectCollection holds TXObjectItem, and
    // TCollection and TOwnedCollection hold TCollectionItem.
    const TCase Cases[] = {
        { "object collection, xml",
            "<objects><o name=\"\"><p name=\"ObjClassName\">TXObjectCollection</p><o "
            "name=\"Obj\"><i/></o></o></objects>",
            TXObjectCollection::StaticClass(), TXObjectItem::StaticClass() },
        { "object collection, text form",
            "object TXObjectComponent\r\n  ObjClassName = 'TXObjectCollection'\r\n  Obj = <\r\n    item\r\n    "
            "end>\r\nend\r\n",
            TXObjectCollection::StaticClass(), TXObjectItem::StaticClass() },
        { "plain collection, xml",
            "<objects><o name=\"\"><p name=\"ObjClassName\">TCollection</p><o name=\"Obj\"><i/><i/></o></o></objects>",
            TCollection::StaticClass(), TCollectionItem::StaticClass() },
        { "owned collection, text form",
            "object TXObjectComponent\r\n  ObjClassName = 'TOwnedCollection'\r\n  Obj = <\r\n    item\r\n    "
            "end>\r\nend\r\n",
            TOwnedCollection::StaticClass(), TCollectionItem::StaticClass() },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto In = StreamOf(C.Data);
        TOwnedPtr<TObject> Loaded(LoadObjectFromStream(In.get(), false));
        ASSERT_TRUE(Loaded) << StringToUTF8(GetXErrorText());
        ASSERT_EQ(Loaded->ClassType(), C.Made);
        // The ClassType check above already confirmed the loaded object is a collection.
        auto* Collection = static_cast<TCollection*>(Loaded.get());
        EXPECT_EQ(Collection->ItemClass(), C.Item);
        ASSERT_GE(Collection->Count(), 1);
        EXPECT_EQ(Collection->Items(0)->ClassType(), C.Item);
    }

    // The same as the object of an object item and as an object-list entry.
    auto Boxed = StreamOf("<objects><o><p name=\"ObjClassName\">TPsBox</p><o name=\"Obj\"><o name=\"Objects\">"
                          "<i><p name=\"ObjClassName\">TXObjectCollection</p><o name=\"Obj\"><i/></o></i>"
                          "</o></o></o></objects>");
    TOwnedPtr<TObject> Box(LoadObjectFromStream(Boxed.get(), false));
    ASSERT_TRUE(Box) << StringToUTF8(GetXErrorText());
    TOwnedPtr<TObjectList> Held(New<TObjectList>());
    // The collection made inside an object item is taken out with MoveObjectsTo and still holds
    // its one item.
    As<TPsBox>(Box.get())->Objects()->MoveObjectsTo(Held.get());
    ASSERT_EQ(Held->Count(), 1);
    EXPECT_EQ(As<TXObjectCollection>(Held->Items(0))->Count(), 1);

    // The same collection class named in an object-list entry's type attribute holds its two
    // items.
    auto Listed = StreamOf("<objects><o><p name=\"ObjClassName\">TPsSample</p><o name=\"Obj\"><o name=\"Entries\">"
                           "<i type=\"TXObjectCollection\"><i/><i/></i></o></o></o></objects>");
    TOwnedPtr<TObject> Sample(LoadObjectFromStream(Listed.get(), false));
    ASSERT_TRUE(Sample) << StringToUTF8(GetXErrorText());
    ASSERT_EQ(As<TPsSample>(Sample.get())->Entries()->Count(), 1);
    EXPECT_EQ(As<TXObjectCollection>(As<TPsSample>(Sample.get())->Entries()->Items(0))->Count(), 2);
}
