/*
 * Checks that the registry text form is stable: any input that parses is serialized, and that text
 * must parse again and serialize to exactly the same text, or the fuzzer traps. The seeds give a
 * tree with each value type and nested keys, an empty tree, and an input in the older whole-path
 * form.
 */
#include "platform/rtl/testing/FuzzTarget.h"
#include "platform/win/RegistryStore.h"

using namespace XRegistryStore;

// A file that parses is written again; that text parses to the same file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    TKey Root;
    if (!Parse(std::string_view(reinterpret_cast<const char*>(Data), Size), Root))
        return 0;
    // Only the second serialization must equal the first; the input itself may differ from Text,
    // as an input in the older form does.
    const std::string Text = Serialize(Root);
    TKey Again;
    if (!Parse(Text, Again) || Serialize(Again) != Text)
        __builtin_trap();
    return 0;
}

namespace {

RawBytes Utf16(StringView Text)
{
    return RawBytes(reinterpret_cast<const char*>(Text.data()), Text.size() * 2);
}

void Put(TKey& Key, StringView Name, DWORD Type, RawBytes Data)
{
    // Values are keyed by the folded name while TValue keeps the name as given, so two names that
    // fold alike replace one another.
    Key.Values[FoldName(Name)] = TValue { String(Name), Type, std::move(Data) };
}

} // namespace

void FuzzSeeds(TFuzzSeeds& Seeds)
{
    TKey Root;
    TKey& App = Root.Keys[FoldName(u"Software")].Keys[FoldName(u"Quorvale")];
    // The entry was made by Keys[] above with no name; the map key is the folded form, so the
    // shown name is set here.
    Root.Keys[FoldName(u"Software")].Name = u"Software";
    App.Name = u"Quorvale";
    Put(App, u"", REG_SZ, Utf16(u"default"));
    Put(App, u"Title\ttab", REG_SZ, Utf16(u"Gr\u00fc\u00dfe \\ \r\n \xD800 end"));
    Put(App, u"Path", REG_EXPAND_SZ, Utf16(u"%HOME%/x"));
    Put(App, u"Count", REG_DWORD, RawBytes("\x2a\0\0\0", 4));
    Put(App, u"Big", REG_QWORD, RawBytes("\1\2\3\4\5\6\7\x08", 8));
    Put(App, u"Blob", REG_BINARY, RawBytes("\0\xff\x10", 3));
    // The explicit length keeps the embedded nulls: two strings, then the empty one that ends the
    // list.
    Put(App, u"List", REG_MULTI_SZ, Utf16(StringView(u"a\0bc\0\0", 6)));
    TKey& Deep = App.Keys[FoldName(u"Window")].Keys[FoldName(u"Main")];
    App.Keys[FoldName(u"Window")].Name = u"Window";
    Deep.Name = u"Main";
    Put(Deep, u"Left", REG_DWORD, RawBytes("\xff\xff\xff\xff", 4));
    Seeds.Add("registry.txt", Serialize(Root));
    Seeds.Add("empty.txt", Serialize(TKey()));
    // The older form, whose key lines give whole paths.
    Seeds.Add("paths.txt",
        "QuorvaleRegistry 1\nK\tHKEY_CURRENT_USER\nK\tHKEY_CURRENT_USER\tSoftware\tQuorvale\nV\t1\tA\t\"x\n"
        "K\tHKEY_CURRENT_USER\tsoftware\tWindow\nV\t4\tLeft\t=7\nEnd\n");
}
