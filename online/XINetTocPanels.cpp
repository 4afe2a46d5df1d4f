/*
 * Turns table-of-contents download actions into requests of the network engine and decides where a
 * download may be written. TXINetTocPanels starts unhandled download links through its watched
 * engine; TXTocDownloadArgs reads an action's tagged arguments and derives dialog flags and a POST
 * body from them. IsTocDownloadTarget accepts only names inside the data folder or the download
 * folder, and other targets make the user pick the file. AddTocDownload queues a checked download
 * action as a file item instead of starting it.
 */
#include "online/XINetTocPanels.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XCore.Strings.Utils.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "online/XNetD.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/SystemFolders.h"
#include <filesystem>

X_REGISTER_CLASS(TXINetTocPanels)
X_REGISTER_CLASS(TXINetTocPanelsBox)

namespace {

String ArgumentText(TXTocActionItem* Action)
{
    return Action->Argument()->GetText(GetCurrentLgID(), true);
}

// Path lies in Folder: both made absolute and normal, existing links
// resolved, compared by whole components.
bool Inside(const std::filesystem::path& Path, const String& Folder)
{
    namespace fs = std::filesystem;
    if (Folder.empty())
        return false;
    std::error_code Ec;
    // Errors from either call leave Ec set and refuse the folder.
    const fs::path Base = fs::weakly_canonical(fs::absolute(fs::path(StringToUTF8(Folder)), Ec), Ec);
    if (Ec || Base.empty())
        return false;
    auto P = Path.begin();
    for (auto B = Base.begin(); B != Base.end(); ++B, ++P) {
        // A folder named with a trailing separator ends in an empty component, which matches
        // anything below it.
        if (B->empty() && std::next(B) == Base.end())
            break; // the trailing "/" of a folder
        if (P == Path.end() || *P != *B)
            return false;
    }
    // Path must lie strictly below Folder: with Folder "C:/data", "C:/data/x.wft" passes and
    // "C:/data" itself does not.
    return P != Path.end();
}

} // namespace

// ---- panels ----

void TXINetTocPanels::SetNetEngine(TXNetEngine* Value)
{
    if (FNetEngine == Value)
        return;
    if (FNetEngine)
        FNetEngine->RemoveFreeNotification(this);
    FNetEngine = Value;
    // The free notification lets Notification clear FNetEngine when the engine is destroyed first.
    if (FNetEngine)
        FNetEngine->FreeNotification(this);
}

void TXINetTocPanels::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FNetEngine)
        FNetEngine = nullptr;
}

void TXINetTocPanels::DoTocAction(TXITocPanel* Panel, TXTocItem* Item, bool& Handled, TXTocActionItem* Action)
{
    // The inherited handling may free the panels; nothing is touched after that.
    TLifeWatch Watch(LifeMark());
    inherited::DoTocAction(Panel, Item, Handled, Action);
    // Only actions the inherited handling left unhandled and of control type 0 go on to the
    // engine.
    if (Watch.Freed() || Handled || !FNetEngine || Action->ControlType() != 0)
        return;
    if (Action->Hit() != xhtDownload && Action->Hit() != xhtCgiDownload)
        return;
    StartTocDownload(FNetEngine, Item, Action);
    Handled = true;
}

// ---- box ----

void TXINetTocPanelsBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    SetColor(clWhite);
    if (TXITocPanels* P = Groups())
        P->SetBackgroundColors(clWhite, clWhite);
}

TXITocPanels* TXINetTocPanelsBox::NewGroups()
{
    return New<TXINetTocPanels>(this);
}

// ---- the arguments ----

TXTocDownloadArgs TXTocDownloadArgs::Read(const String& Args)
{
    TXTocDownloadArgs A;
    A.URL = Trim(xStr::TagText(u"url", Args));
    const String File = Trim(xStr::TagText(u"file", Args));
    // An empty file name stays empty, which later selects an in-memory download.
    A.File = File.empty() ? File : ExpandPathMacros(File);
    A.Param = xStr::TagText(u"param", Args);
    A.Rename = TextToBool(Trim(xStr::TagText(u"rename", Args)));
    A.Open = TextToBool(Trim(xStr::TagText(u"open", Args)));
    return A;
}

Byte TXTocDownloadArgs::DialogFlags() const
{
    Byte Flags = xndHasDialog | xndShowFileName;
    // A file name outside the allowed folders asks for a name just as Rename does.
    if (Rename || (!File.empty() && !IsTocDownloadTarget(File)))
        Flags |= xndAskFileName;
    // Open offers to open the file; otherwise the dialog closes by itself when done.
    Flags |= Open ? xndOfferOpen : xndCloseWhenDone;
    return Flags;
}

String TXTocDownloadArgs::PostText() const
{
    // Without "param" the request has no POST body.
    if (Param.empty())
        return {};
    return GetHTTPParamsService()->CreatePostWriterWith(Param)->AddLanguageAndScreen()->GetText();
}

bool IsTocDownloadTarget(const String& File)
{
    namespace fs = std::filesystem;
    // The engine expands the name once more: a name that would change
    // there is not the one checked here.
    if (File.empty() || ExpandPathMacros(File) != File)
        return false;
    std::error_code Ec;
    const fs::path Path = fs::weakly_canonical(fs::absolute(fs::path(StringToUTF8(File)), Ec), Ec);
    // A name with no file part, such as a folder ending in a separator, is refused.
    if (Ec || !Path.has_filename())
        return false;
    // Without an application object the data folder is empty, which Inside refuses.
    const String Data = QVApp() ? QVApp()->DataFolder() : String();
    return Inside(Path, Data) || Inside(Path, GetDownloadDirectory());
}

TXNetWrapper* StartTocDownload(TXNetEngine* Engine, TXTocItem* Item, TXTocActionItem* Action)
{
    if (!Engine || !Item || !Action)
        return nullptr;
    const TXTocDownloadArgs A = TXTocDownloadArgs::Read(Action->Args());
    const String File = A.File;
    const TXNetWrapperEvent Done = Engine->OnDownloadComplete;
    // An empty file name downloads into memory; otherwise no options are set.
    const TXNetOptions Options = File.empty() ? XNetOption(xnoMemory) : TXNetOptions(0);
    if (Action->Hit() == xhtCgiDownload)
        return Engine->CgiDownload(Item->DisplayName(), Item->TocData(), A.DialogFlags(), Options, A.PostText(), File,
            A.URL, Done);
    return Engine->Download(Item->DisplayName(), Item->TocData(), A.DialogFlags(), Options, A.PostText(), File, A.URL,
        Done);
}

bool AddTocDownload(TXTocItem* Entry, TXNetFileCollection* Files)
{
    TXTocActionItem* Action = Entry ? Entry->Actions()->Find(u"download") : nullptr;
    if (!Action || !Files)
        return false;
    // The action's arguments are replaced by the argument text in the current language before they
    // are read.
    Action->SetArgs(ArgumentText(Action));
    if (!Action->Checked() || Action->Hit() != xhtDownload)
        return false;
    const TXTocDownloadArgs A = TXTocDownloadArgs::Read(Action->Args());
    TXNetFileItem* File = Files->AddFile(A.URL, A.File, A.PostText());
    const String& Args = Action->Args();
    // A target outside the allowed folders asks for a name, as with "rename".
    File->AskFileName = xStr::TagInt(u"rename", Args) == 1 || (!A.File.empty() && !IsTocDownloadTarget(A.File));
    File->Report = xStr::TagInt(u"open", Args) == 1;
    return true;
}
