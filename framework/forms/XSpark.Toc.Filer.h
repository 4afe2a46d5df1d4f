// The stored forms of a table of contents: the container file of one item
// ("name.toc": its properties and its picture), the tag document the
// servers send a table in (a "toc" group of "toc_item" elements, each a
// "bin" tag holding the bytes of an item file) and a folder of item files.
//
//     FilerLoadFromString(Payload, TXTocItemTagFiler::StaticClass(), Toc, false, nullptr);
//     SaveTocFolder(ExpandPathMacros(u"<data>Editions/"), Toc);
//
// Names come from the servers: an item is written only when its name is
// one path component, so nothing lands outside the folder.
#pragma once
#include "framework/core/XCore.RStream.Filers.h"
#include "framework/core/XCore.ZLib.h"
#include "framework/graphics/XMedia.Images.Filers.h"
#include "framework/forms/XSpark.Toc.h"
#include <vector>

// What an item file, and a whole tag document, may build beyond 8 times
// its bytes (the load rule of XCore.ZLib): a table's pictures are small.
inline constexpr Int64 TocLoadAllowance = Int64(16) << 20;

class TXTocItemFiler : public TXRStreamObjectFiler {
    X_CLASS(TXTocItemFiler, TXRStreamObjectFiler)
public:
    // Identity 250, version 250, "TocItem".
    void Create() override;
    Int64 LoadAllowance() const override { return TocLoadAllowance; }
    // A group only for a TXTocItem.
    void DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts) override;
};

// The item as the group's object, its picture as "Data".
class TXTocItemFilerGroup : public TXRImageItemFilerGroup {
    X_CLASS(TXTocItemFilerGroup, TXRImageItemFilerGroup)
public:
    void Create() override;
};

// The panels' unit names the same pair.
namespace XITOCPanels {
using TXTocItemFiler = ::TXTocItemFiler;
using TXTocItemFilerGroup = ::TXTocItemFilerGroup;
}

class TXTocItemTagFiler : public TXTagFiler {
    X_CLASS(TXTocItemTagFiler, TXTagFiler)
public:
    // Every element's item file charged to one budget of the document's.
    bool LoadFromText(const UTF8String& Text, TXProgress* Progress, bool RaiseErrors) override;
    // The group "toc" of "toc_item" elements, for a TXTocCollection.
    void DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts) override;
};

// Each element's "bin" bytes read as an item file into a new item; an
// element without them, or with bytes that do not read, is left out.
class TXTocItemTagFilerGroup : public TXTagFilerGroup {
    X_CLASS(TXTocItemTagFilerGroup, TXTagFilerGroup)
public:
    void Create() override;
    // An item that does not read is left out at once.
    TObject* ReadItemText(TObject* Item, const UTF8String& Text, TXProgress* Progress) override;
    void ItemToText(TObject* Item, Integer Flag, UTF8String& Text) override;
};

// An item's file name in Folder: Name + ".toc". False when Name is not one
// path component (empty, ".", "..", holding "/", "\" or NUL).
bool IsTocItemFileName(const String& Name);
// Creates Folder when needed and writes every item of Toc as Folder + name
// + ".toc", each through a new file renamed over the old, all synced to
// disk in one pass before the renames. True only when every item was
// written; an item whose name is not one path component is skipped (44
// recorded), and a table of more than MaxReplyFiles items writes nothing
// (44 as well).
bool SaveTocFolder(const String& Folder, TXTocCollection* Toc);
// One item file into Item; false on any failure.
bool LoadTocItemFile(const String& FileName, TXTocItem* Item);
