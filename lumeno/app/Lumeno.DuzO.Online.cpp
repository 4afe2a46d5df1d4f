// The application data module's online members: the update check's
// table-of-contents dialog and network engine, and the updater's start.
#include "lumeno/app/Lumeno.DuzO.h"
#include "framework/core/XCore.App.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.ServiceManager.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XCore.System.h"
#include "framework/core/XSpark.App.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.VCL.Timers.h"
#include "online/XClients.h"
#include "online/XNet.h"
#include "online/XNetTocD.h"
#include "platform/rtl/LifeWatch.h"

namespace {

// The updater and its order file, beside the program.
const Char* const UpdaterName = u"cfg";
const Char* const UpdaterOrderName = u"cfg.0";

}

void TDuzO::CreateOnline()
{
    FTocDlg = New<TXNetTocDialog>(this);
    FTocDlg->SetName(u"TocDlg");
    FTocDlg->SetoptShowGroups(true);
    FTocDlg->SetoptSaveLog(false);
    FTocDlg->SetoptShowEmpty(false);
    FAutoCheckUpdates = New<TXTimedCheckUpdatesGear>(this);
    FAutoCheckUpdates->SetName(u"AutoCheckUpdates");
    FUpdatesNetEngine = New<TXNetEngine>(this);
    FUpdatesNetEngine->SetName(u"UpdatesNetEngine");
    FUpdatesNetEngine->OnDownloadComplete = [this](TObject* Sender, TXNetWrapper* W) {
        UpdatesNetEngineDownloadComplete(Sender, W);
    };
}

void TDuzO::CheckForUpdates()
{
    // As the recovery program's check: an empty table says so, unshown.
    FTocDlg->SetoptShowEmpty(false);
    FTocDlg->SetNetEngine(FUpdatesNetEngine);
    TXServiceManager* Services = AppServices();
    // The client service when the program registered one, else the plain
    // version service: the program's ids either way.
    FTocDlg->RequestToc(FindServerList(),
        Services ? DynamicCast<TXAppVersionService>(Services->GetService(TXAppVersionService::StaticClass())) : nullptr,
        String());
}

void TDuzO::UpdatesNetEngineDownloadComplete(TObject* Sender, TXNetWrapper* Wrapper)
{
    if (!Wrapper || Wrapper->ResultCode != 0 || Wrapper->RequestName != u"update")
        return;
    TXNetFileCollection* Files = Wrapper->Filer()->Files();
    String Reply;
    if (Files->Count() > 0 && Files->Items(0)->Content()) {
        TMemoryStream* Content = Files->Items(0)->Content();
        Reply = UTF8ToString(std::string(static_cast<const char*>(Content->Memory()), size_t(Content->Size())));
    }
    if (xStr::TagIntDef(u"update", Reply, 0) != 1)
        return;
    // Only an updater installed with the program runs: nothing downloaded
    // ever lands in the program folder.
    const String Folder = QVApp() ? IncludePathDelimiter(QVApp()->ProgramFolder()) : String();
    const String Updater = Folder + UpdaterName;
    const String Order = xStr::EnsureQuoted(Folder + UpdaterOrderName);
    if (!Folder.empty() && FileExistsCheck(Updater) && QVSystem() &&
        QVSystem()->ShellExecute(xsvOpen, Updater, u"/file:" + Order, String())) {
        TerminateApp();
        return;
    }
    MessageBoxProc(u"Update failed - Error: CFG01!\r\nNo files were changed. Contact support for assistance.",
        Application ? Application->Title() : String(), TXMessageIcon(IDI_EXCLAMATION), 0, TXCmdOK::StaticClass());
}
