// The desktop controls' global hot keys: every control entry of every
// monitor has an atom named after its shortcut, so entries with the same
// shortcut share one atom and one key, and a press acts on each monitor
// that set it.
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/ActnList.h"
#include "platform/win/Atoms.h"
#include "platform/win/Input.h"

namespace {

UINT HotKeyModifiers(TShiftState Shift)
{
    UINT Result = 0;
    if (Shift.Contains(ssAlt))
        Result |= MOD_ALT;
    if (Shift.Contains(ssCtrl))
        Result |= MOD_CONTROL;
    if (Shift.Contains(ssShift))
        Result |= MOD_SHIFT;
    return Result;
}

// A key the whole desktop may give up: one with Ctrl or Alt, as the
// Options page's editor allows. A settings file may hold any word; a bare
// key or Shift+key grabbed on the root would take it from every program.
bool IsDesktopHotKey(Word Key, TShiftState Shift)
{
    return Key != 0 && (Shift.Contains(ssCtrl) || Shift.Contains(ssAlt));
}

// The commands that need a connected monitor's windows and geometry.
bool NeedsConnectedMonitor(const String& Command)
{
    for (const Char* Name : { u"next", u"prev", u"photo", u"copyright" })
        if (Command == Name)
            return true;
    return false;
}

} // namespace

void TXCustomFotoDeskEngine::Run()
{
    inherited::Run();
    ReleaseHotKeys();
    if (!FIni)
        return;
    TXFotoDeskMonitorIniCollection* Settings = FIni->Desktop()->Monitors();
    for (Integer M = 0; M < Settings->Count(); ++M) {
        TXFotoDeskIconCollection* Controls = Settings->Items(M)->DeskIcons()->Controls();
        Controls->SyncByNames(FHitItems.get());
        for (Integer I = 0; I < Controls->Count(); ++I) {
            TXFotoDeskIconItem* Entry = Controls->Items(I);
            Entry->Atom = GlobalAddAtomW(Entry->GetHotKeyAtomName());
            if (Entry->Atom)
                FHotKeyAtoms.push_back(Entry->Atom);
        }
    }
    for (Integer M = 0; M < Settings->Count(); ++M) {
        TXFotoDeskIconCollection* Controls = Settings->Items(M)->DeskIcons()->Controls();
        for (Integer I = 0; I < Controls->Count(); ++I) {
            TXFotoDeskIconItem* Entry = Controls->Items(I);
            if (!Entry->HotKey() || !Entry->Atom)
                continue;
            Word Key = 0;
            TShiftState Shift;
            ShortCutToKey(Entry->HotKey(), Key, Shift);
            if (!IsDesktopHotKey(Key, Shift))
                continue;
            // A key taken by another program (or set on an earlier
            // monitor under the same atom) stays as it is; the control
            // still works by click.
            if (RegisterHotKey(Window(), Entry->Atom, HotKeyModifiers(Shift), Key))
                FHotKeyIds.push_back(Entry->Atom);
        }
    }
}

void TXCustomFotoDeskEngine::Stop()
{
    inherited::Stop();
    ReleaseHotKeys();
}

void TXCustomFotoDeskEngine::ReleaseHotKeys()
{
    for (Integer Id : FHotKeyIds)
        UnregisterHotKey(Window(), Id);
    FHotKeyIds.clear();
    for (Word Atom : FHotKeyAtoms)
        GlobalDeleteAtom(Atom);
    FHotKeyAtoms.clear();
    if (!FIni)
        return;
    TXFotoDeskMonitorIniCollection* Settings = FIni->Desktop()->Monitors();
    for (Integer M = 0; M < Settings->Count(); ++M) {
        TXFotoDeskIconCollection* Controls = Settings->Items(M)->DeskIcons()->Controls();
        for (Integer I = 0; I < Controls->Count(); ++I)
            Controls->Items(I)->Atom = 0;
    }
}

bool TXCustomFotoDeskEngine::HotKeyPressed(Integer Id)
{
    if (!FIni || Id == 0)
        return false;
    bool Found = false;
    TXFotoDeskMonitorIniCollection* Settings = FIni->Desktop()->Monitors();
    for (Integer M = 0; M < Settings->Count(); ++M) {
        TXFotoDeskIconCollection* Controls = Settings->Items(M)->DeskIcons()->Controls();
        for (Integer I = 0; I < Controls->Count(); ++I) {
            TXFotoDeskIconItem* Entry = Controls->Items(I);
            if (Entry->Atom != Id)
                continue;
            Found = true;
            auto* Hit = static_cast<TXHitItem*>(FHitItems->FindByName(Entry->GetName()));
            // A monitor no longer connected keeps its entries; what needs
            // its windows does nothing there.
            if (Hit && !(M >= FMonitors->Count() && NeedsConnectedMonitor(Hit->Command())))
                PostCommand(nullptr, M, Hit->Hit(), Hit->DisplayName(), Hit->Command(), String());
            break;
        }
    }
    return Found;
}
