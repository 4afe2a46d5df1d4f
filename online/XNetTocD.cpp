/*
 * Asks the servers for a table of contents through the network engine and shows the reply in a TOC
 * dialog, with a variant that downloads the entries the user checks. RequestToc builds a CGI
 * request whose filer parses tags into a fresh TXTocCollection; when it ends, TocLoaded moves that
 * table into the dialog with TakeToc and runs the dialog modally. The dialog watches both its
 * engine and its running request through free notifications, so either may be freed first.
 * SetNetEngine has to come before RequestToc, which starts nothing without an engine.
 */
#include "online/XNetTocD.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/forms/XSpark.Toc.Filer.h"
#include "online/XClients.h"
#include "online/XNetD.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/LifeWatch.h"

X_REGISTER_CLASS(TXNetTocFre)
X_REGISTER_CLASS(TXCustomNetTocDialog)
X_REGISTER_CLASS(TXNetTocDialog)
X_REGISTER_CLASS(TXMultipleNetTocFre)
X_REGISTER_CLASS(TXMultipleNetTocDialog)

namespace {

// "/cgi-bin/toc.cgi", coded as the stored form wants (octal groups).
const char* const TocPath = "0057014301470151005501420151015600570164015701430056014301470151";

// Language texts of the dialogs.
constexpr Cardinal wTocCaption = 2164308498u;
constexpr Cardinal wTocEmpty = 2248210301u;
constexpr Cardinal wMarkAll = 2164286604u;
constexpr Cardinal wUnmarkAll = 2164266875u;
constexpr Cardinal wShowHidden = 2164309345u;
constexpr Cardinal wHiddenItems = 2181051769u;

} // namespace

// Decodes TocPath on every call: DecodeOctal turns the octal groups back into bytes, which are
// then read as UTF-8.
String NetTocPath()
{
    return UTF8ToString(xStr::DecodeOctal(TCodePageString { TocPath, CP_UTF8 }).Bytes);
}

// ---- frames ----

TXITocPanelsBox* TXNetTocFre::NewTocBox()
{
    // Create calls this factory, so this frame builds the network panels box instead of the plain
    // one.
    return New<TXINetTocPanelsBox>(this);
}

void TXMultipleNetTocFre::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    auto* Bar = New<TPanel>(this);
    Bar->SetBevelOuter(bvNone);
    Bar->SetHeight(36);
    Bar->SetAlign(alTop);
    Bar->SetParent(this);
    // The buttons go left to right with a 6-pixel gap: MarkAll at 8, UnMarkAll at 114, ShowHidden
    // at 220. That leaves X at 336, so the label starts at 342.
    Integer X = 8;
    auto Button = [&](TButton*& B, Integer Width) {
        B = New<TButton>(this);
        B->SetBounds(X, 6, Width, 24);
        B->SetParent(Bar);
        X += Width + 6;
    };
    Button(MarkAllBtn, 100);
    Button(UnMarkAllBtn, 100);
    Button(ShowHiddenBtn, 110);
    HiddenLabel = New<TLabel>(this);
    HiddenLabel->SetBounds(X + 6, 11, 160, 16);
    HiddenLabel->SetParent(Bar);
    MarkAllBtn->OnClick = [this](TObject*) { MarkAll(true); };
    UnMarkAllBtn->OnClick = [this](TObject*) { MarkAll(false); };
    // The handler runs through a copy because the dialog's handler calls LoadFormData, which
    // assigns OnShowHidden again and would otherwise destroy the function while it runs.
    ShowHiddenBtn->OnClick = [this](TObject* Sender) {
        if (OnShowHidden) {
            const TNotifyEvent Call = OnShowHidden;
            Call(Sender);
        }
    };
    // This runs last because it captions the buttons made above; FToc is still null here, so the
    // label shows a count of 0.
    LanguageChanged();
}

void TXMultipleNetTocFre::LanguageChanged()
{
    MarkAllBtn->SetCaption(LgWord(wMarkAll));
    UnMarkAllBtn->SetCaption(LgWord(wUnmarkAll));
    ShowHiddenBtn->SetCaption(LgWord(wShowHidden));
    TocShown(FToc);
}

// Walks every group's panel list and skips entries whose data is not a TXTocItem; with no panels,
// nothing happens.
void TXMultipleNetTocFre::MarkAll(bool Checked)
{
    TXITocPanels* P = Panels();
    if (!P)
        return;
    for (Integer G = 0; G < P->Groups()->Count(); ++G) {
        TXIPanelList* List = P->Groups()->GetItem(G);
        for (Integer I = 0; I < List->Count(); ++I) {
            auto* Item = DynamicCast<TXTocItem>(List->Data(I));
            if (!Item)
                continue;
            Item->Actions()->SetChecked(u"download", Checked);
            // A panel made later shows the item's checks as it is made.
            if (auto* Panel = DynamicCast<TXITocPanel>(List->Panel(I)))
                UpdateTocPanelChecks(Panel);
        }
    }
}

void TXMultipleNetTocFre::TocShown(TXTocCollection* Toc)
{
    FToc = Toc;
    const Integer Hidden = Toc ? Toc->HiddenNames()->Count() : 0;
    HiddenLabel->SetCaption(LgWord(wHiddenItems) + Format(u": %s", { IntToStr(Hidden) }));
}

// The table is unchecked first so that entries without a panel are covered too; MarkAll then
// unchecks the panels so that their shown checks agree.
void TXMultipleNetTocFre::TocLoaded(TXTocCollection* Toc)
{
    // Nothing is fetched that the user did not mark.
    for (Integer I = 0; Toc && I < Toc->Count(); ++I)
        Toc->Items(I)->Actions()->SetChecked(u"download", false);
    MarkAll(false);
    TocShown(Toc);
}

// ---- the network dialog ----

void TXCustomNetTocDialog::BeforeDestruction()
{
    // If OnDone stayed hooked, a request ending after the dialog is gone would call TocLoaded on a
    // freed object.
    if (FRequest) {
        FRequest->OnDone = nullptr;
        FRequest->RemoveFreeNotification(this);
        FRequest = nullptr;
    }
    SetNetEngine(nullptr);
    inherited::BeforeDestruction();
}

// The free notification moves from the old engine to the new one, so Notification can clear
// FNetEngine when the engine is freed. The frame's panels get the engine now if they exist, and
// LoadFormData hands it over again for panels made later.
void TXCustomNetTocDialog::SetNetEngine(TXNetEngine* Value)
{
    if (FNetEngine == Value)
        return;
    if (FNetEngine)
        FNetEngine->RemoveFreeNotification(this);
    FNetEngine = Value;
    if (FNetEngine)
        FNetEngine->FreeNotification(this);
    if (auto* Frame = DynamicCast<TXNetTocFre>(TocFrame()); Frame && Frame->NetPanels())
        Frame->NetPanels()->SetNetEngine(FNetEngine);
}

void TXCustomNetTocDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    // Only removals matter here. A freed engine or request leaves a null pointer, so RequestToc
    // then sees no engine or no running request.
    if (Operation != opRemove)
        return;
    if (AComponent == FNetEngine)
        FNetEngine = nullptr;
    if (AComponent == FRequest)
        FRequest = nullptr;
}

void TXCustomNetTocDialog::LoadFormData()
{
    // The engine reaches the panels before the base class fills them.
    if (auto* Frame = DynamicCast<TXNetTocFre>(TocFrame()); Frame && Frame->NetPanels())
        Frame->NetPanels()->SetNetEngine(FNetEngine);
    inherited::LoadFormData();
}

TXNetWrapper* TXCustomNetTocDialog::RequestToc(TXServers* Servers, TXAppVersionService* ClientService, const String& Id)
{
    // One check at a time: a second click while one runs starts nothing;
    // one the user cancelled (its end report still on its way) gives way.
    const bool Left = FRequest && FRequest->Dialog() && FRequest->Dialog()->Canceled();
    // For example, a request that is still running and not cancelled makes this return nullptr,
    // while one whose download dialog reports cancelled gets replaced. A visible dialog, a missing
    // engine or a missing client service also starts nothing.
    if (IsVisible() || (FRequest && !Left) || !FNetEngine || !ClientService)
        return nullptr;
    auto* Client = DynamicCast<TXAppClientService>(ClientService);
    const String App = ClientService->ProgramId;
    // Release is the client service's non-empty DefaultClient if it has one, otherwise its
    // PublisherId. Ids falls back to DefaultClientID when the service is not a TXAppClientService.
    const String Release =
        Client && !Client->DefaultClient.empty() ? Client->DefaultClient : ClientService->PublisherId;
    const String Ids = Client ? Client->Clients()->GetClientIDs() : String(DefaultClientID);
    TXNetWrapper* W =
        FNetEngine->CreateRequest<TXSimpleTagCgiNetFilerThread>(XNetOption(xnoMemory) | XNetOption(xnoCgi),
            ShownCaption(), u"toc", [this](TObject* Sender, TXNetWrapper* Wrapper) { TocLoaded(Sender, Wrapper); });
    TXInternetDataFiler* F = W->Filer();
    F->ServerListTarget = Servers;
    F->CgiPath = NetTocPath();
    IPtr<IXHTTPParamsWriter> Params = GetHTTPParamsService()->CreateListWriter(F->Params());
    // The query carries app, release, ids, screen, language and version, plus idw only when Id is
    // non-empty. The refresh list gets just the app, its release and "toc".
    Params->Add(u"app", App)->Add(u"release", Release)->Add(u"ids", Ids)->AddScreen()->AddLanguage()->AddVersion();
    if (!Id.empty())
        Params->Add(u"idw", Id);
    GetHTTPParamsService()->CreateListWriter(F->RefreshParams())->AddApp(App, Release, u"toc");
    // The tag reader fills a fresh TXTocCollection target, and TocLoaded reads it back through
    // Filer()->Target().
    F->SetReader(New<TXTocItemTagFiler>());
    F->SetTarget(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    // This is reached only for a cancelled request; it is unhooked so that its late end report
    // never reaches TocLoaded.
    if (FRequest) {
        FRequest->OnDone = nullptr; // the one left reports to nobody
        FRequest->RemoveFreeNotification(this);
    }
    FRequest = W;
    W->FreeNotification(this);
    return FNetEngine->StartWithDialog(W, xndHasDialog | xndCloseWhenDone);
}

void TXCustomNetTocDialog::TocLoaded(TObject* Sender, TXNetWrapper* Wrapper)
{
    if (Wrapper == FRequest) {
        FRequest->RemoveFreeNotification(this);
        FRequest = nullptr;
    }
    auto* Received = Wrapper ? DynamicCast<TXTocCollection>(Wrapper->Filer()->Target()) : nullptr;
    if (!Received || Wrapper->ResultCode != 0)
        return; // the end report and the download dialog told the user
    TakeToc(Received);
    Execute();
}

void TXCustomNetTocDialog::TakeToc(TXTocCollection* Received)
{
    Groups()->Clear();
    Toc()->Clear();
    RemoveInapplicableUpdateItems(Received);
    Toc()->TakeItems(Received);
    // With optShowEmpty off, a table that yields no group shows the empty-list message instead of
    // an empty form. InvalidateFormData makes the panels refill on the next show.
    SetoptShowEmpty(false);
    InvalidateFormData();
}

void TXNetTocDialog::InitDialog()
{
    inherited::InitDialog();
    // Uses the network frame and a close-only command frame; LanguageChanged then sets the caption
    // and the empty-list message.
    SetFrameClass(TXNetTocFre::StaticClass());
    SetCommandFrameClass(TXCmdClose::StaticClass());
    LanguageChanged();
}

void TXNetTocDialog::LanguageChanged()
{
    SetDefaultCaption(LgWord(wTocCaption));
    SetEmptyMessage(LgWord(wTocEmpty));
    inherited::LanguageChanged();
}

// ---- downloading many ----

void TXMultipleNetTocDialog::InitDialog()
{
    inherited::InitDialog();
    SetFrameClass(TXMultipleNetTocFre::StaticClass());
    SetCommandFrameClass(TXCmdDownloadCancel::StaticClass());
}

void TXMultipleNetTocDialog::LoadFormData()
{
    inherited::LoadFormData();
    if (auto* Frame = DynamicCast<TXMultipleNetTocFre>(TocFrame())) {
        // Every download is unchecked after each fill, including the refill that Show hidden
        // causes, so marks made before that refill are cleared.
        Frame->TocLoaded(Toc());
        Frame->OnShowHidden = [this](TObject*) {
            Toc()->HiddenNames()->Clear();
            LoadFormData();
        };
    }
}

Integer TXMultipleNetTocDialog::ShowModalForm()
{
    // The modal run can free the dialog. The watch then keeps StartDownloads from touching it, and
    // downloads start only for result 1.
    TLifeWatch Watch(FLife);
    const Integer Result = inherited::ShowModalForm();
    if (!Watch.Freed() && Result == 1)
        StartDownloads();
    return Result;
}

void TXMultipleNetTocDialog::CollectDownloads(TXNetFileCollection* Files)
{
    for (Integer I = 0; I < Toc()->Count(); ++I) {
        TXTocItem* Item = Toc()->Items(I);
        // An entry is skipped when its DisplayName is in HiddenNames; every other entry goes to
        // AddTocDownload.
        if (Toc()->HiddenNames()->IndexOf(Item->DisplayName()) < 0)
            AddTocDownload(Item, Files);
    }
}

TXNetWrapper* TXMultipleNetTocDialog::StartDownloads()
{
    if (!NetEngine())
        return nullptr;
    TOwnedPtr<TXNetFileCollection> Files(New<TXNetFileCollection>(static_cast<TPersistent*>(nullptr)));
    CollectDownloads(Files.get());
    if (Files->Count() == 0)
        return nullptr;
    // For example, no file that asks for a name and none that reports gives xndHasDialog |
    // xndCloseWhenDone; a file that reports swaps xndCloseWhenDone for xndOfferOpen.
    Byte Flags = Files->AnyAskFileName() ? Byte(xndHasDialog | xndAskFileName) : xndHasDialog;
    Flags |= Files->AnyReport() ? xndOfferOpen : xndCloseWhenDone;
    return NetEngine()->DownloadFiles(u"files", ShownCaption(), Flags, 0, Files.get(), NetEngine()->OnDownloadComplete);
}
