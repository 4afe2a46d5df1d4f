/*
 * Reads arbitrary bytes through one of three filers into a fresh object: a string list through the
 * strings filer, a TFuzzNotes through the tag filer defined here, or a TFuzzRecord through the XML
 * filer. DataFor and FilerFor must agree kind by kind. TFuzzNotesFiler defines two TFuzzNotesGroup
 * groups, which turn the title and every item into tagged text and back. FuzzSeeds saves one
 * sample per kind with the same filers, placed after the kind byte that every input begins with.
 */
#include "platform/rtl/testing/FuzzTarget.h"
#include "platform/rtl/StringList.h"
#include "framework/core/XClasses.h"
#include "framework/core/XCore.Filers.h"
#include "framework/core/XCore.Strings.Containers.h"
#include "framework/core/XCore.XMLObjects.Filer.h"

namespace {

class TFuzzNote : public TXNamedPersistent {
    X_CLASS(TFuzzNote, TXNamedPersistent)
public:
    String Text;
};
X_REGISTER_CLASS(TFuzzNote)

// What the tag filer stores: a title, a collection of texts and a list of notes.
class TFuzzNotes : public TPersistent {
    X_CLASS(TFuzzNotes, TPersistent)
public:
    // Notes gets TFuzzNote as its ItemClass, the item class that ReadItemText handles besides
    // string items.
    void Create() override
    {
        inherited::Create();
        Texts = New<TXStringCollection<>>(static_cast<TPersistent*>(this));
        Notes = New<TXTypedObjectList>();
        Notes->ItemClass = TFuzzNote::StaticClass();
    }
    ~TFuzzNotes() override
    {
        FreeAndNil(Texts);
        FreeAndNil(Notes);
    }
    String Title;
    TXStringCollection<>* Texts = nullptr;
    TXTypedObjectList* Notes = nullptr;
};
X_REGISTER_CLASS(TFuzzNotes)

UTF8String Between(const UTF8String& Text, const UTF8String& Tag)
{
    // The text between the first "<Tag>" and the first "</Tag>". It is empty when either tag is
    // missing or when the close tag begins before the open tag ends. With "<text>ab</text>" and
    // Tag "text", From is 0 and To is 8, so the substring starts at 6 and is 8 - 0 - 4 - 2 = 2
    // bytes long: "ab".
    const size_t From = Text.find("<" + Tag + ">");
    const size_t To = Text.find("</" + Tag + ">");
    if (From == UTF8String::npos || To == UTF8String::npos || To < From + Tag.size() + 2)
        return {};
    return Text.substr(From + Tag.size() + 2, To - From - Tag.size() - 2);
}

class TFuzzNotesGroup : public TXTagFilerGroup {
    X_CLASS(TFuzzNotesGroup, TXTagFilerGroup)
public:
    void Create() override
    {
        inherited::Create();
        ObjectTag = "head";
        ItemTag = "item";
    }
    // Both groups reach the title and the items through the object the filer works on, which is
    // cast to TFuzzNotes without a check.
    TFuzzNotes* Owner() const { return static_cast<TFuzzNotes*>(Filer->Data()); }
    void ObjectToText(Integer Flag, UTF8String& Text) override { Text = StringToUTF8(Owner()->Title); }
    bool ReadObjectText(const UTF8String& Text, TXProgress* Progress) override
    {
        Owner()->Title = UTF8ToString(Text);
        return true;
    }
    void ItemToText(TObject* Item, Integer Flag, UTF8String& Text) override
    {
        // A string item or a note becomes "<text>...</text>". A note's Name is not in this text,
        // and an item of any other class leaves Text as it was.
        if (auto* S = DynamicCast<TXStringItem>(Item))
            Text = "<text>" + StringToUTF8(S->s()) + "</text>";
        else if (auto* N = DynamicCast<TFuzzNote>(Item))
            Text = "<text>" + StringToUTF8(N->Text) + "</text>";
    }
    TObject* ReadItemText(TObject* Item, const UTF8String& Text, TXProgress* Progress) override
    {
        // Reads back the form that ItemToText writes, so a text missing either tag becomes empty;
        // an item of any other class answers null.
        if (auto* S = DynamicCast<TXStringItem>(Item))
            S->SetS(UTF8ToString(Between(Text, "text")));
        else if (auto* N = DynamicCast<TFuzzNote>(Item))
            N->Text = UTF8ToString(Between(Text, "text"));
        else
            return nullptr;
        return Item;
    }
};
X_REGISTER_CLASS(TFuzzNotesGroup)

class TFuzzNotesFiler : public TXTagFiler {
    X_CLASS(TFuzzNotesFiler, TXTagFiler)
public:
    void DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts) override
    {
        // RootTag is set after the inherited call. The data is taken as a TFuzzNotes, which is
        // what DataFor gives for fkTags.
        inherited::DefineGroups(AData, AMode, AParts);
        RootTag = "notes";
        auto* D = As<TFuzzNotes>(AData);
        Groups()->AddNamedGroup(this, TFuzzNotesGroup::StaticClass(), D->Texts, D, u"Texts");
        Groups()->AddNamedGroup(this, TFuzzNotesGroup::StaticClass(), D->Notes, nullptr, u"Notes");
    }
};
X_REGISTER_CLASS(TFuzzNotesFiler)

// What the XML filer stores.
class TFuzzRecord : public TPersistent {
    X_CLASS(TFuzzRecord, TPersistent)
public:
    void Create() override
    {
        inherited::Create();
        FLines = New<TStringList>();
    }
    ~TFuzzRecord() override { FreeAndNil(FLines); }
    const String& Name() const { return FName; }
    void SetName(const String& V) { FName = V; }
    Integer Count() const { return FCount; }
    void SetCount(Integer V) { FCount = V; }
    TStrings* Lines() const { return FLines; }

private:
    String FName;
    Integer FCount = 0;
    TStringList* FLines = nullptr;
};
X_REGISTER_CLASS(TFuzzRecord)
X_PUBLISHED(TFuzzRecord)
{
    X_PROP(Name, Name, SetName);
    X_PROP(Count, Count, SetCount).Default(0);
    X_PROP_READONLY(Lines, Lines);
}

enum TFuzzFilerKind : Byte { fkStrings, fkTags, fkXml, fkCount };

TOwnedPtr<TObject> DataFor(TFuzzFilerKind Kind)
{
    // Any kind past fkTags gives a TFuzzRecord, just as FilerFor gives the XML filer.
    if (Kind == fkStrings)
        return TOwnedPtr<TObject>(New<TStringList>());
    if (Kind == fkTags)
        return TOwnedPtr<TObject>(New<TFuzzNotes>());
    return TOwnedPtr<TObject>(New<TFuzzRecord>());
}

TClass FilerFor(TFuzzFilerKind Kind)
{
    if (Kind == fkStrings)
        return TXStringsFiler::StaticClass();
    if (Kind == fkTags)
        return TFuzzNotesFiler::StaticClass();
    return TXMLFiler::StaticClass();
}

} // namespace

// The first byte picks the filer (and its read mode); the rest is the stored form.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0)
        return 0;
    // Byte 0 gives the kind as byte % 3 and the read mode as (byte / 3) % 3. For example, 7 gives
    // kind 1 (tags) with mode 2, and 255 gives kind 0 (strings) with mode 1. The stored form is
    // the Size - 1 bytes after it, and the load's result is ignored.
    const auto Kind = TFuzzFilerKind(Data[0] % fkCount);
    TOwnedPtr<TObject> Target(DataFor(Kind));
    TOwnedPtr<TBytesStream> Stream(FuzzStream(Data + 1, Size - 1));
    FilerLoadFromStream(Stream.get(), FilerFor(Kind), Target.get(), false, nullptr, {}, (Data[0] / fkCount) % 3);
    return 0;
}

void FuzzSeeds(TFuzzSeeds& Seeds)
{
    for (Byte Kind = 0; Kind < fkCount; ++Kind) {
        TOwnedPtr<TObject> Source(DataFor(TFuzzFilerKind(Kind)));
        if (auto* Lines = DynamicCast<TStringList>(Source.get())) {
            Lines->Add(u"first line");
            Lines->Add(u"Grüße");
        } else if (auto* Notes = DynamicCast<TFuzzNotes>(Source.get())) {
            Notes->Title = u"Week 12";
            Notes->Texts->SetText(1031, u"Grüße aus Köln");
            Notes->Texts->SetText(9, u"plain");
            auto* N = New<TFuzzNote>();
            N->SetName(u"first");
            N->Text = u"buy milk";
            Notes->Notes->Add(N);
        } else if (auto* Record = DynamicCast<TFuzzRecord>(Source.get())) {
            Record->SetName(u"record <1>");
            Record->SetCount(3);
            Record->Lines()->Add(u"a line");
        }
        TOwnedPtr<TMemoryStream> Out(MakeOwned<TMemoryStream>());
        FilerSaveToStream(Out.get(), FilerFor(TFuzzFilerKind(Kind)), Source.get(), false, nullptr);
        TOwnedPtr<TMemoryStream> Seed(MakeOwned<TMemoryStream>());
        // The kind byte is 0, 1 or 2, so the harness reads each seed with that same kind and with
        // read mode 0.
        Seed->WriteBuffer(&Kind, 1);
        Seed->CopyFrom(Out.get(), 0);
        Seeds.Add("filer" + std::to_string(Kind), Seed.get());
    }
}
