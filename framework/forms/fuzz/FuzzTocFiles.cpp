// A ".toc" item file and a table-of-contents tag document as the servers
// send them; what a tag document yields is written as a cache folder into a
// temporary folder, and nothing may appear outside it.
#include "platform/rtl/testing/FuzzTarget.h"
#include "framework/core/XCore.Errors.h"
#include "framework/forms/XSpark.Toc.Filer.h"
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The folder's entries, not following links.
std::size_t Entries(const fs::path& Path)
{
    std::error_code Ec;
    std::size_t N = 0;
    // The error-code overloads stop the count on an error instead of throwing; by default this
    // iterator does not descend into directory links.
    for (auto It = fs::recursive_directory_iterator(Path, Ec); !Ec && It != fs::recursive_directory_iterator();
         It.increment(Ec))
        ++N;
    return N;
}

void WriteCache(TXTocCollection* Toc)
{
    // One temporary folder is reused by every run; the cache inside it is removed at the end of
    // each run, so the next run starts empty.
    static Testing::TTempFolder Outer("fuzz-toc");
    const fs::path Cache = Outer / "cache";
    SaveTocFolder(Outer.File("cache"), Toc);
    // Only "cache" and the files in it.
    std::error_code Ec;
    // Any entry beside "cache", such as a file written under a name with a parent step, stops the
    // run.
    for (auto It = fs::directory_iterator(Outer.Path(), Ec); !Ec && It != fs::directory_iterator(); It.increment(Ec))
        if (It->path() != Cache)
            __builtin_trap();
    // Inside the cache, only regular ".toc" files may appear; a subfolder, for example from a name
    // with a slash, stops the run.
    for (auto It = fs::directory_iterator(Cache, Ec); !Ec && It != fs::directory_iterator(); It.increment(Ec))
        if (!It->is_regular_file() || It->path().extension() != ".toc")
            __builtin_trap();
    // Counted recursively: more entries than items in the collection stops the run.
    if (Entries(Cache) > std::size_t(Toc->Count()))
        __builtin_trap();
    // The error-code form, so a failed removal does not throw.
    fs::remove_all(Cache, Ec);
}

} // namespace

// The first byte picks the form; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0)
        return 0;
    TOwnedPtr<TXTocCollection> Toc(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    // An even selector loads one binary item into a new item; an odd one reads a tag document as
    // raw bytes into the whole collection.
    if (Data[0] % 2 == 0) {
        TOwnedPtr<TBytesStream> Stream(FuzzStream(Data + 1, Size - 1));
        FilerLoadFromStream(Stream.get(), TXTocItemFiler::StaticClass(), Toc->Add(), false, nullptr);
    } else {
        const RawBytes Document(reinterpret_cast<const char*>(Data + 1), Size - 1);
        FilerLoadFromString(Document, TXTocItemTagFiler::StaticClass(), Toc.get(), false, nullptr);
    }
    // The same steps follow every load, with a fixed version and screen size, so each input is
    // processed alike.
    RemoveInapplicableUpdateItems(Toc.get(), u"1.2.3.4");
    SelectTocScreenSizeAction(Toc.get(), 1920, 1080);
    WriteCache(Toc.get());
    // Error state left by a failed load is cleared before the next run.
    ClearXError();
    return 0;
}

void FuzzSeeds(TFuzzSeeds& Seeds)
{
    TOwnedPtr<TXTocCollection> Toc(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    // Names with a parent step and a slash, so the seeds reach the folder checks in WriteCache.
    for (const char16_t* Name : { u"update", u"winter", u"../x", u"a/b" }) {
        TXTocItem* Item = Toc->Add();
        Item->SetDisplayName(Name);
        Item->SetTocData(u"<version>1.2.0.5</version><fversion>1.0</fversion>");
        Item->Caption()->SetText(9, u"Caption");
        Item->Rtf()->SetText(9, u"{\\rtf1 text}");
        TXTocActionItem* A = Item->Actions()->Add();
        A->SetDisplayName(u"download");
        A->SetHit(xhtDownload);
        A->Argument()->SetText(9, u"<url>http://a.invalid/x</url><file><data>x.wft</file>");
        A->ActionData()->SetText(0, u"<scrr>7</scrr><scr>1920x1200</scr>");
    }
    TOwnedPtr<TMemoryStream> File(New<TMemoryStream>());
    // The item seed is the second item, "winter".
    FilerSaveToStream(File.get(), TXTocItemFiler::StaticClass(), Toc->Items(1), false, nullptr);
    // A selector byte of 0 routes the item seed to the binary item branch; 1 routes the document
    // seed to the tag branch.
    Seeds.Add("item", RawBytes("\0", 1) + RawBytes(static_cast<const char*>(File->Memory()), size_t(File->Size())));
    TOwnedPtr<TMemoryStream> Document(New<TMemoryStream>());
    FilerSaveToStream(Document.get(), TXTocItemTagFiler::StaticClass(), Toc.get(), false, nullptr);
    Seeds.Add("document",
        RawBytes("\1", 1) + RawBytes(static_cast<const char*>(Document->Memory()), size_t(Document->Size())));
}
