#include "lumeno/packs/XFoto.Pack.NetFiler.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "platform/rtl/SafeSave.h"

X_REGISTER_CLASS(TXWfpItem)
X_REGISTER_CLASS(TXWfpItemCollection)
X_REGISTER_CLASS(TXWfpItemTagFilerGroup)
X_REGISTER_CLASS(TXWfpItemTagFiler)

X_PUBLISHED(TXWfpItem)
{
    X_PROP(Name, Name, SetName);
    X_PROP(FileName, FileName, SetFileName);
}

void TXWfpItem::Init()
{
    inherited::Init();
    FStream.reset(New<TMemoryStream>());
}

bool TXWfpItem::AssignFrom(TPersistent* Source)
{
    auto* Other = DynamicCast<TXWfpItem>(Source);
    if (!Other)
        return inherited::AssignFrom(Source);
    FName = Other->FName;
    FFileName = Other->FFileName;
    FStream->Clear();
    FStream->CopyFrom(Other->FStream.get(), 0);
    return inherited::AssignFrom(Source);
}

namespace {

constexpr std::string_view BinOpen = "<bin>";
constexpr std::string_view BinClose = "</bin>";

// The bytes of the element's "bin" tag: from its opening to the last
// closing tag, since pack bytes may hold anything. False without one.
bool FindBin(const UTF8String& Text, size_t& Start, size_t& End)
{
    const size_t Open = Text.find(BinOpen);
    if (Open == UTF8String::npos)
        return false;
    const size_t Close = Text.rfind(BinClose);
    if (Close == UTF8String::npos || Close < Open + BinOpen.size())
        return false;
    Start = Open + BinOpen.size();
    End = Close;
    return true;
}

// The "<file>" text outside the pack bytes.
UTF8String FileTag(const UTF8String& Text, bool HasBin, size_t BinStart, size_t BinEnd)
{
    const UTF8String Outside =
        HasBin ? Text.substr(0, BinStart - BinOpen.size()) + Text.substr(BinEnd + BinClose.size()) : Text;
    const size_t Open = Outside.find("<file>");
    if (Open == UTF8String::npos)
        return UTF8String();
    const size_t From = Open + 6;
    const size_t Close = Outside.find("</file>", From);
    if (Close == UTF8String::npos)
        return UTF8String();
    return Outside.substr(From, Close - From);
}

}

String WfpPacksFolder()
{
    return IncludePathDelimiter(ExpandPathMacros(u"<data>Pictures\\"));
}

String WfpPackFileName(const String& Folder, const String& File)
{
    // The name is put beside the folder as it stands: its macros are not
    // expanded, so it can name nothing but a file of that folder.
    if (!IsOnePathComponent(File) || Folder.empty() || Folder[0] != u'/')
        return String();
    return IncludePathDelimiter(Folder) + File + u".wft";
}

void TXWfpItemTagFilerGroup::Create()
{
    inherited::Create();
    ItemTag = "wfp_item";
}

void TXWfpItemTagFilerGroup::ItemToText(TObject* Item, Integer Flag, UTF8String& Text)
{
    Text.clear();
    auto* Wfp = DynamicCast<TXWfpItem>(Item);
    if (!Wfp)
        return;
    TMemoryStream* S = Wfp->Stream();
    Text = "<file>" + StringToUTF8(Wfp->Name()) + "</file><bin>";
    Text.append(static_cast<const char*>(S->Memory()), size_t(S->Size()));
    Text += "</bin>";
}

TObject* TXWfpItemTagFilerGroup::ReadItemText(TObject* Item, const UTF8String& Text, TXProgress* Progress)
{
    auto* Wfp = DynamicCast<TXWfpItem>(Item);
    if (!Wfp)
        return Item;
    // A pack that cannot be written is skipped; the others still come,
    // and the request's own error record stays as it was.
    const TXErrorData Before = GetXErrorData();
    const bool Written = XGuarded(xecNone, false, [&] {
        size_t Start = 0, End = 0;
        const bool HasBin = FindBin(Text, Start, End);
        const String File = UTF8ToString(FileTag(Text, HasBin, Start, End));
        Wfp->SetName(File);
        const String FileName = WfpPackFileName(WfpPacksFolder(), File);
        if (FileName.empty() || !HasBin || End == Start || !SafeForceDirectories(FilePathOf(FileName)) ||
            !FFiles.Add(FileName, std::string_view(Text).substr(Start, End - Start)))
            return false;
        // Named now; the name goes again if the file cannot take it.
        FWritten.push_back(Wfp);
        Wfp->SetFileName(FileName);
        return true;
    });
    if (!Written) {
        if (Before.Code == 0)
            ClearXError();
        else
            SetXError(Before.Code, Before.SubCode, Before.Text, false);
    }
    return Item;
}

bool TXWfpItemTagFilerGroup::AfterRead(Integer Flag)
{
    // A pack that cannot take its name is skipped like one that cannot be
    // written.
    FFiles.Commit();
    for (size_t I = 0; I < FWritten.size(); ++I)
        if (!FFiles.Placed(I))
            FWritten[I]->SetFileName(String());
    FWritten.clear();
    return inherited::AfterRead(Flag);
}

TXWfpItemTagFilerGroup::~TXWfpItemTagFilerGroup()
{
    // A reply cut off after whole elements: their packs still come. The
    // items may be gone with the failed load, so only the files are seen to.
    if (FFiles.Count() > 0)
        FFiles.Commit();
}

void TXWfpItemTagFiler::DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts)
{
    inherited::DefineGroups(AData, AMode, AParts);
    Groups()->AddNamedGroup(this, TXWfpItemTagFilerGroup::StaticClass(), AData, nullptr, u"wfp");
}
