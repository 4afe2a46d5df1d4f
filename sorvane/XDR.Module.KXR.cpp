/*
 * Registers the engine and its data gear with the class registry, turns each wizard action into a
 * work command for the worker gear, and builds a ready engine. DoAction picks the command by the
 * action's class. For deep scan and restore it also checks whether the data gear's Action is 2,
 * which selects the commands that read ImageFileName instead of the disk. CreateKXREngine stores
 * the settings and skin before it broadcasts the assemble aspect, so both are in place when the
 * gears receive it.
 */
#include "sorvane/XDR.Module.KXR.h"
#include "sorvane/carving/XDR.Classes.h"
#include "sorvane/work/XDR.Gears.Work.I.h"
#include "sorvane/work/XDR.Gears.Work.R.h"

X_REGISTER_CLASS(TXKXRDataGear)
X_REGISTER_CLASS(TXKXREngine)

void TXKXREngine::DoAction(TXDRAction* Action)
{
    // Only a TXDRWorkerGear can queue the command; with any other worker gear, or a null action,
    // nothing happens.
    auto* Gear = DynamicCast<TXDRWorkerGear>(WorkerGear.get());
    if (!Gear || !Action)
        return;
    TXDRDataGear* D = DataGear.get();
    const bool FromImage = D->Action == 2;
    // Stays null for any other action class, and the check below then ends the call.
    TXDRWorkCommand* Command = nullptr;
    // Imaging ignores FromImage: it always takes the disk's name and size together with
    // ImageFileName.
    if (DynamicCast<TXDRActionImageFile>(Action))
        Command =
            New<XDR::Gears::Work::I::TXDRDiskImageWorkCommand>(Gear, D->DiskName(), D->DiskSize(), D->ImageFileName);
    else if (DynamicCast<TXDRActionDeepScan>(Action))
        Command = FromImage
            ? static_cast<TXDRWorkCommand*>(New<TXDRDiskImageDeepScanWorkCommand>(Gear, D->ImageFileName))
            : New<TXDRDiskDeepScanWorkCommand>(Gear, D->DiskName(), D->DiskSize());
    else if (DynamicCast<TXDRActionRestoreFiles>(Action))
        Command = FromImage
            ? static_cast<TXDRWorkCommand*>(New<TXDRDiskImageRestoreFilesWorkCommand>(Gear, D->RestoreFolder))
            : New<TXDRDiskRestoreFilesWorkCommand>(Gear, D->DiskName(), D->DiskSize(), D->RestoreFolder);
    if (!Command)
        return;
    // Run from the engine's queue: the action comes inside the view gear's
    // broadcast, and the command takes the worker's observer list, which
    // is never taken after the view gear's.
    IPtr<IXCommand> Held(Command);
    Gear->PostGearMessage(Held.Get());
}

TXKXREngine* CreateKXREngine(TXKXRIni* Settings, IPtr<IInterface> Skin, bool WithUserInterface)
{
    // The owning pointer frees the engine if a step below throws; release hands it to the caller.
    TOwnedPtr<TXKXREngine> Engine(New<TXKXREngine>());
    // Without Settings the data gear keeps the Settings it already had.
    if (Settings)
        Engine->DataGear->Settings = IPtr<IInterface>(static_cast<IXIni*>(Settings));
    Engine->ViewGear->Skin = std::move(Skin);
    // WithUserInterface is set only when the view gear really is a TXKXRViewGear.
    if (auto* View = DynamicCast<TXKXRViewGear>(Engine->ViewGear.get()))
        View->WithUserInterface = WithUserInterface;
    Engine->Broadcast(NewNotification(New<TXAssembleAspect>()).Get());
    return Engine.release();
}
