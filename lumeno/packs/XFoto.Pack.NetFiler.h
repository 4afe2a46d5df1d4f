// The reply of a pack request: a "wfp" tag document whose "wfp_item"
// elements each carry a pack file, "<file>" its name and "<bin>" its
// bytes. Reading it writes every pack into the pictures folder of the data
// folder as "<file>.wft" (a pack that waits for its activation date); it
// runs on the network thread that received the reply.
//
//     TOwnedPtr<TXWfpItemCollection> Packs(New<TXWfpItemCollection>(static_cast<TPersistent*>(nullptr)));
//     FilerLoadFromString(Payload, TXWfpItemTagFiler::StaticClass(), Packs.get(), false, nullptr);
//
// A "<file>" must be one plain name (no "/", "\", NUL, not empty, not "."
// or ".."), else its element is skipped; each file goes in through a
// temporary file beside it and one rename, so a failed write leaves the
// file that was there.
#pragma once
#include "framework/core/XCore.Collections.h"
#include "framework/core/XCore.Filers.h"
#include "platform/rtl/SafeSave.h"
#include "platform/rtl/Streams.h"
#include <vector>

class TXWfpItem : public TXCollectionItem {
    X_CLASS(TXWfpItem, TXCollectionItem)
public:
    void Init() override;
    bool AssignFrom(TPersistent* Source) override;

    // The "<file>" text of the element.
    const String& Name() const { return FName; }
    void SetName(const String& Value) { FName = Value; }
    String GetDisplayName() override { return FName; }
    void SetDisplayName(const String& Value) override { FName = Value; }
    // Where the pack went (empty when the element was skipped).
    const String& FileName() const { return FFileName; }
    void SetFileName(const String& Value) { FFileName = Value; }
    // The pack's bytes when the document is written; reading does not
    // keep them.
    TMemoryStream* Stream() const { return FStream.get(); }

private:
    String FName;
    String FFileName;
    TOwnedPtr<TMemoryStream> FStream;
};

class TXWfpItemCollection : public TXCollection<TXWfpItem> {
    X_CLASS(TXWfpItemCollection, TXCollection<TXWfpItem>)
public:
    using inherited::Create;
};

// The packs of one reply are written as one set of files (at most
// MaxReplyFiles; the rest are skipped), synced once and renamed into place
// when the group's reading ends, or, for a reply cut off after some whole
// elements, when the group is freed.
class TXWfpItemTagFilerGroup : public TXTagFilerGroup {
    X_CLASS(TXWfpItemTagFilerGroup, TXTagFilerGroup)
public:
    void Create() override;
    ~TXWfpItemTagFilerGroup() override;
    void ItemToText(TObject* Item, Integer Flag, UTF8String& Text) override;
    TObject* ReadItemText(TObject* Item, const UTF8String& Text, TXProgress* Progress) override;
    bool AfterRead(Integer Flag) override;

private:
    TReplacementFileSet FFiles { size_t(MaxReplyFiles) };
    std::vector<TXWfpItem*> FWritten; // in the order of FFiles
};

class TXWfpItemTagFiler : public TXTagFiler {
    X_CLASS(TXWfpItemTagFiler, TXTagFiler)
public:
    void DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts) override;
};

// The folder the packs of a reply go to: the data folder's "Pictures/".
String WfpPacksFolder();
// The ".wft" file for File in Folder; empty when File is not one plain
// name.
String WfpPackFileName(const String& Folder, const String& File);
