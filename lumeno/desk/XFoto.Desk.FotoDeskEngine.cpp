// The desk engine's own lifecycle: the settings dialog, its three pages,
// the window of new pictures and the calendar windows are made with the
// engine, wired to it as it starts and freed before it goes.
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/dialogs/XFoto.Dlgs.Design.h"
#include "lumeno/dialogs/XFoto.Dlgs.Images.h"
#include "lumeno/dialogs/XFoto.Dlgs.Options.h"
#include "lumeno/dialogs/XFoto.Dlgs.Settings.h"
#include "lumeno/dialogs/XFoto.Dlgs.Thumbnails.h"

// The pages' command events call these by their published names.
X_PUBLISHED(TXFotoDeskEngine)
{
    using TPost = void (TXFotoDeskEngine::*)(TObject*, Integer, TXHitType, const String&, const String&, const String&);
    using TPostInt = void (TXFotoDeskEngine::*)(TObject*, Integer, TXHitType, const String&, Integer, const String&);
    D.Method(u"PostCommand", static_cast<TPost>(&TXFotoDeskEngine::PostCommand));
    D.Method(u"PostIntCommand", static_cast<TPostInt>(&TXFotoDeskEngine::PostIntCommand));
}

void TXFotoDeskEngine::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    if (Designing(this))
        return;
    FSettingsDialog = New<TXFotoSettingsDialog>(this);
    FSettingsDialog->SetDlgWidth(633);
    FSettingsDialog->SetDlgHeight(480);
    FSettingsDialog->OnPageChange = [this](TObject* Sender, TXCustomDialog* Dialog, bool& AllowChange) {
        SettingsPageChange(Sender, Dialog, AllowChange);
    };
    FSettingsDialog->OnPageChanged = [this](TObject* Sender, TXCustomDialog* Dialog) {
        SettingsPageChanged(Sender, Dialog);
    };
    FImagesPage = New<TXFotoImagesDialog>(this);
    FDesignPage = New<TXFotoLEDesignDialog>(this);
    FOptionsPage = New<TXFotoLEOptionsDialog>(this);
    FThnDialog = New<TXFotoThnDialog>(this);
    CreateCalendarDialogs();
}

void TXFotoDeskEngine::BeforeDestruction()
{
    // A catalogue step that comes while the dialogs close finds no engine.
    FAlive.reset();
    // The window of new pictures tells the engine when it closes, the
    // pages store into the settings: both while the engine is whole.
    auto FreeDialog = [](auto*& Dialog) {
        auto* Old = Dialog;
        Dialog = nullptr;
        if (Old)
            Old->Free();
    };
    FreeDialog(FThnDialog);
    FreeCalendarDialogs();
    FreeDialog(FSettingsDialog);
    FreeDialog(FOptionsPage);
    FreeDialog(FDesignPage);
    FreeDialog(FImagesPage);
    inherited::BeforeDestruction();
}

void TXFotoDeskEngine::InitEngine()
{
    inherited::InitEngine();
    // The pages' commands reach the engine from the message loop.
    auto Wire = [this](TXCustomWinDialog* Page) {
        Page->OnCommand.SetMethod({ MethodAddress(StaticClass(), u"PostCommand"), this });
        Page->OnIntCommand.SetMethod({ MethodAddress(StaticClass(), u"PostIntCommand"), this });
    };
    if (FImagesPage) {
        Wire(FImagesPage);
        FImagesPage->SetDeskSettings(Ini() ? Ini()->Desktop() : nullptr);
        FImagesPage->SetDeskEngine(this);
    }
    if (FDesignPage) {
        Wire(FDesignPage);
        FDesignPage->SetDeskEngine(this);
        FDesignPage->SetDeskSettings(Ini() ? Ini()->Desktop() : nullptr);
        FDesignPage->SetTemplates(Layouts());
    }
    if (FOptionsPage) {
        Wire(FOptionsPage);
        FOptionsPage->SetDeskEngine(this);
        FOptionsPage->SetDeskSettings(Ini() ? Ini()->Desktop() : nullptr);
        FOptionsPage->SetCalendarFormat(Ini() ? Ini()->CalendarFormat() : nullptr);
        FOptionsPage->SetControlImages(ControlImages());
    }
    InitCalendarDialogs();
}
