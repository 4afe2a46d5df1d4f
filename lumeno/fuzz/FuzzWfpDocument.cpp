/*
 * Fuzzes the tag filer of pack replies: each input is loaded into a reply item collection while
 * the app's data folder points into a temporary folder. The run aborts when anything other than
 * "data" appears in that folder, and the stored "Pictures" are then removed before the next input.
 */
#include "platform/rtl/testing/FuzzTarget.h"
#include "framework/core/XCore.Filers.h"
#include "framework/core/XSpark.App.h"
#include "lumeno/packs/XFoto.Pack.NetFiler.h"
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Packs of a reply land in a temporary data folder of the run, emptied
// after every input; nothing may ever appear beside that folder.
const Testing::TTempFolder& Root()
{
    static const Testing::TTempFolder Folder("fuzz-wfp");
    return Folder;
}

void PointDataFolder()
{
    // The static's initialiser runs once per process, so the folder is created and set on the
    // first input only.
    static const bool Done = [] {
        fs::create_directories(Root() / "data");
        QVApp()->SetDataFolder(UTF8ToString((Root() / "data").string() + "/"));
        return true;
    }();
    (void)Done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    PointDataFolder();
    TOwnedPtr<TXWfpItemCollection> Items(New<TXWfpItemCollection>(static_cast<TPersistent*>(nullptr)));
    FilerLoadFromString(RawBytes(reinterpret_cast<const char*>(Data), Size), TXWfpItemTagFiler::StaticClass(),
        Items.get(), false, nullptr);
    for (const auto& Entry : fs::directory_iterator(Root().Path()))
        if (Entry.path().filename() != "data")
            std::abort();
    fs::remove_all(Root() / "data" / "Pictures");
    return 0;
}

void FuzzSeeds(TFuzzSeeds& Seeds)
{
    TOwnedPtr<TXWfpItemCollection> Items(New<TXWfpItemCollection>(static_cast<TPersistent*>(nullptr)));
    for (const char* Name : { "p1", "..", "a/b", "" }) {
        TXWfpItem* Item = Items->Add();
        Item->SetName(UTF8ToString(Name));
        // The names include some that would leave the folder or nest inside it if used as paths,
        // plus an empty one; each item carries the same 14 bytes, an embedded zero included.
        Item->Stream()->WriteBuffer("WFP\0</bin>pack", 14);
    }
    TOwnedPtr<TMemoryStream> Out(MakeOwned<TMemoryStream>());
    FilerSaveToStream(Out.get(), TXWfpItemTagFiler::StaticClass(), Items.get(), false, nullptr);
    Seeds.Add("four-packs", Out.get());
}
