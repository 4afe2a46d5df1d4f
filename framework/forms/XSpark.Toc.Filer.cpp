/*
 * Implements the three stored forms of a table of contents. The item filer writes one item with
 * its picture as a container. The tag filer wraps each item's container bytes in a "bin" element,
 * and on load feeds them back through the item filer into each new item. SaveTocFolder runs the
 * item filer for each item into a replacement file set and commits all the files together, keeping
 * the first failure as the final error record.
 */
#include "framework/forms/XSpark.Toc.Filer.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "platform/rtl/SafeSave.h"
#include "platform/rtl/StrUtils.h"

X_REGISTER_CLASS(TXTocItemFiler)
X_REGISTER_CLASS(TXTocItemFilerGroup)
X_REGISTER_CLASS(TXTocItemTagFiler)
X_REGISTER_CLASS(TXTocItemTagFilerGroup)

namespace {
constexpr Integer TocItemIdentity = 250;
}

void TXTocItemFiler::Create()
{
    inherited::Create();
    SetFilerIdentity(Identity, TocItemIdentity, 0, 0, 0, 0, u"TocItem");
    // Version is set explicitly after SetFilerIdentity, so it always equals TocItemIdentity.
    Identity.Version = TocItemIdentity;
}

void TXTocItemFiler::DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts)
{
    inherited::DefineGroups(AData, AMode, PartsOrMode(AParts, AMode));
    // Only a TXTocItem gets the named "TocItem" group; any other data leaves the base groups
    // alone.
    if (auto* Item = DynamicCast<TXTocItem>(AData))
        Groups()->AddNamedGroup(this, TXTocItemFilerGroup::StaticClass(), nullptr, Item, u"TocItem");
}

bool TXTocItemTagFiler::LoadFromText(const UTF8String& Text, TXProgress* Progress, bool RaiseErrors)
{
    // The budget object lives until this function returns, so every nested item load started by
    // the base load draws on this one limit, which is worked out from the text size and
    // TocLoadAllowance.
    TXLoadBudget Budget(LoadLimit(Int64(Text.size()), TocLoadAllowance));
    return inherited::LoadFromText(Text, Progress, RaiseErrors);
}

void TXTocItemFilerGroup::Create()
{
    inherited::Create();
    DefaultName = u"TocItem";
    // Item headers share TocItemIdentity with the filer identity, so the two numbers stay in step.
    ItemHeaderKind = TocItemIdentity;
}

// ---- the tag document ----

void TXTocItemTagFiler::DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts)
{
    // Unlike the item filer, the parts are passed through unchanged.
    inherited::DefineGroups(AData, AMode, AParts);
    if (auto* Toc = DynamicCast<TXTocCollection>(AData))
        Groups()->AddNamedGroup(this, TXTocItemTagFilerGroup::StaticClass(), Toc, nullptr, u"toc");
}

void TXTocItemTagFilerGroup::Create()
{
    inherited::Create();
    ItemTag = "toc_item";
}

TObject* TXTocItemTagFilerGroup::ReadItemText(TObject* Item, const UTF8String& Text, TXProgress* Progress)
{
    auto* TocItem = DynamicCast<TXTocItem>(Item);
    bool Read = false;
    const size_t Open = Text.find("<bin>");
    // Worked example: for "x<bin>AB</bin>", Open is 1, Start is 6 and End is 8, so the two bytes
    // "AB" are read. An npos from either find carries through and skips the read.
    const size_t Start = Open == UTF8String::npos ? Open : Open + 5;
    const size_t End = Start == UTF8String::npos ? Start : Text.find("</bin>", Start);
    // End > Start rejects an empty "<bin></bin>".
    if (TocItem && End != UTF8String::npos && End > Start) {
        // A failed element is the document's loss alone: its code does not
        // stay in the record.
        const TXErrorData Before = GetXErrorData();
        Read = FilerLoadFromString(RawBytes(Text.substr(Start, End - Start)), TXTocItemFiler::StaticClass(), TocItem,
            false, nullptr);
        if (!Read) {
            ClearXError();
            // A zero code means nothing was recorded before this element, so the cleared record
            // stays clear.
            if (Before.Code != 0)
                SetXError(Before.Code, Before.SubCode, Before.Text, false);
        }
    }
    // A missing tag, a non-item or a failed read all drop the element, yet the same Item pointer
    // is still returned.
    if (!Read)
        LeaveItemOut();
    return Item;
}

void TXTocItemTagFilerGroup::ItemToText(TObject* Item, Integer Flag, UTF8String& Text)
{
    // Text is cleared first, so a non-item or a failed save gives empty text instead of an earlier
    // value.
    Text.clear();
    auto* TocItem = DynamicCast<TXTocItem>(Item);
    if (!TocItem)
        return;
    TOwnedPtr<TMemoryStream> Bytes(New<TMemoryStream>());
    if (!FilerSaveToStream(Bytes.get(), TXTocItemFiler::StaticClass(), TocItem, false, nullptr))
        return;
    // The container bytes go between the tags as they are; the reader takes everything from the
    // first "<bin>" to the next "</bin>".
    Text = "<bin>" + UTF8String(static_cast<const char*>(Bytes->Memory()), size_t(Bytes->Size())) + "</bin>";
}

// ---- the folder ----

bool IsTocItemFileName(const String& Name)
{
    // Names are checked character by character. Example: "a.b" passes, while "", "..", "x/y" and
    // "x\y" fail.
    if (Name.empty() || Name == u"." || Name == u"..")
        return false;
    for (Char C : Name)
        if (C == u'/' || C == u'\\' || C == 0)
            return false;
    return true;
}

bool SaveTocFolder(const String& Folder, TXTocCollection* Toc)
{
    if (!Toc)
        return false;
    String Path = IncludeTrailingPathDelimiter(Folder);
    // A table with too many items fails before the folder is even created, so nothing on disk
    // changes.
    if (Toc->Count() > MaxReplyFiles) {
        SetXError(xecReadFailed, 0, Path, false);
        return false;
    }
    if (!SafeForceDirectories(Path)) {
        SetXErrorOnce(xecWriteFailed, 0, Path, false);
        return false;
    }
    // The first failure is what the record holds at the end: every save
    // after it starts with a clear record.
    TXErrorData First;
    // Failed keeps only the first error passed to it and ignores later ones.
    auto Failed = [&First](const TXErrorData& E) {
        if (First.Code == 0)
            First = E;
    };
    TReplacementFileSet Files { size_t(MaxReplyFiles) };
    std::vector<String> Names;
    for (Integer I = 0; I < Toc->Count(); ++I) {
        TXTocItem* Item = Toc->Items(I);
        const String Name = Item->DisplayName();
        if (!IsTocItemFileName(Name)) {
            // A bad name is recorded and skipped, but the remaining items are still written.
            Failed(TXErrorData::Create(xecReadFailed, 0, Name)); // a name from the data
            continue;
        }
        TOwnedPtr<TBytesStream> Bytes(New<TBytesStream>());
        // The record is cleared before each item, so after a failure GetXErrorCode reflects this
        // item alone.
        ClearXError();
        const bool Written = XGuarded(xecWriteFailed, false, [&] {
            if (!FilerSaveToStream(Bytes.get(), TXTocItemFiler::StaticClass(), Item, false, nullptr))
                return false;
            try {
                Files.Add(Path + Name + u".toc",
                    std::string_view(static_cast<const char*>(Bytes->Memory()), size_t(Bytes->Size())));
            } catch (const EFileStreamError& E) {
                SetXErrorOnce(xecOpenFailed, E.ErrorCode, E.Message(), false);
                return false;
            }
            Names.push_back(Path + Name + u".toc");
            return true;
        });
        if (!Written)
            Failed(GetXErrorCode() ? GetXErrorData() : TXErrorData::Create(xecWriteFailed, 0, Path + Name));
    }
    // A non-zero Commit code marks every file that was not placed as failed, with that code as its
    // sub-code.
    if (const int Code = Files.Commit())
        for (size_t I = 0; I < Names.size(); ++I)
            if (!Files.Placed(I))
                Failed(TXErrorData::Create(xecWriteFailed, Code, Names[I]));
    // Success clears the record; otherwise the first failure is written back, replacing whatever
    // later saves left there.
    if (First.Code == 0) {
        ClearXError();
        return true;
    }
    SetXError(First.Code, First.SubCode, First.Text, false);
    return false;
}

bool LoadTocItemFile(const String& FileName, TXTocItem* Item)
{
    // A null Item gives false without opening the file.
    return Item && FilerLoadFromFile(FileName, TXTocItemFiler::StaticClass(), Item, false, nullptr);
}
