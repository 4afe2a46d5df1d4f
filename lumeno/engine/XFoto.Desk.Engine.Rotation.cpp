// Picture rotation on the clock and the activation of dated packs.
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.IO.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Time.h"
#include "platform/win/WinApi.h"
#include <filesystem>

namespace {

// The clock's reading now, its day of the week 1 (Monday) to 7 (Sunday).
TXLocalTime ClockNow()
{
    // GetLocalTime fills the whole reading; only its day of the week is then replaced, worked out
    // from the date itself, so the 1 to 7 numbering comes from DayOfTheWeek rather than from the
    // system call.
    TXLocalTime Time;
    GetLocalTime(&Time);
    Time.wDayOfWeek = Word(DayOfTheWeek(SystemTimeToDateTime(Time)));
    return Time;
}

} // namespace

void TXCustomFotoDeskEngine::ClockMinute(TObject*)
{
    // Minutes that arrive while the check runs (it may pump messages) are
    // dropped.
    FClock->Enabled = false;
    // Any failure of the check is caught here, so the clock is always switched back on afterwards
    // and a single bad minute does not stop the rotation.
    XGuarded(xecUnspecified, false, [this] {
        CheckFotoChanges();
        return true;
    });
    ClearXError();
    // The clock is re-enabled only if it still exists once the check returns.
    if (FClock)
        FClock->Enabled = true;
}

void TXCustomFotoDeskEngine::ClockDay(TObject*)
{
    // What waits may end the program, and this engine with it.
    TLifeWatch Watch(FLife);
    // Messages already waiting are handled before the day's work.
    if (Application)
        Application->ProcessMessages();
    // If handling those messages freed the engine, every member is gone, so nothing more may be
    // touched.
    if (Watch.Freed())
        return;
    // Pictures are checked before dated packs are activated, so a render caused by the change uses
    // the packs as they were until the rescan finishes.
    CheckFotoChanges();
    ActivateDatedPacks();
}

void TXCustomFotoDeskEngine::CheckFotoChanges()
{
    // Every monitor is checked, even after one has changed, so each stores its own stamp; one
    // render then covers them all.
    bool Changed = false;
    for (Integer I = 0; I < FMonitors->Count(); ++I)
        if (CheckFotoChange(I))
            Changed = true;
    if (Changed)
        RenderWallpaper();
}

bool TXCustomFotoDeskEngine::CheckFotoChange(Integer Index)
{
    if (!FIni || Index < 0 || Index >= FIni->Desktop()->Monitors()->Count())
        return false;
    // A catalogue still being read is no reason to change the picture.
    if (Headers() && !Headers()->Catalogued())
        return false;
    TXFotoPackIniObject* S = FIni->Desktop()->Monitors()->Items(Index)->FotoPack();
    const TXLocalTime Now = ClockNow();
    UInt64 Stamp = 0;
    // Stamp is filled in by IsChangeDue and stored even when no change is due, so the next minute
    // compares against it.
    const bool Due = S->IsChangeDue(Now, FIni->CalendarFormat()->Settings.FirstDay, Stamp);
    // On a new day the active picture is checked again even though no change is due, so a picture
    // hidden or removed since then gives way to the next usable one.
    if (!Due && Now.wDay == FLastDay)
        return false;
    // Not due, so the current picture is kept if it is still usable; otherwise the search starts
    // from it.
    if (!Due)
        S->SetActiveImage(FindFoto(Index, S->ActiveImage(), true));
    else if (S->RandomImages())
        S->SetActiveImage(FindRandomFoto(Index, S->ActiveImage()));
    else
        S->SetActiveImage(FindFoto(Index, Headers() ? Headers()->NextAddress(S->ActiveImage()) : String(), true));
    S->SetLastChange(Stamp);
    FLastDay = Now.wDay;
    return true;
}

String TXCustomFotoDeskEngine::FindFoto(Integer Index, const String& Address, bool Forward)
{
    // Until the catalogue is in, the picture chosen before stays.
    if (Headers() && !Headers()->Catalogued())
        return Address;
    if (!Headers() || Headers()->Count() == 0)
        return {};
    // The address is turned into a position first. The picture at that position is returned if it
    // is usable; otherwise the search steps once, remembers where it started, and walks until it
    // comes back there. With pictures A, B and C, asked for A, where A and B are unusable and C is
    // usable, the result is C. A full circle with nothing usable gives an empty string.
    TXFotoPosition P;
    Headers()->AddressToPosition(TextToFotoName(Address), P);
    String Found;
    if (IsFotoUsable(Index, P, Found))
        return Found;
    if (!(Forward ? Headers()->NextPosition(P) : Headers()->PrevPosition(P)))
        return {};
    const TXFotoPosition Start = P;
    do {
        if (IsFotoUsable(Index, P, Found))
            return Found;
        if (!(Forward ? Headers()->NextPosition(P) : Headers()->PrevPosition(P)))
            return {};
    } while (!SameFotoPosition(P, Start));
    return {};
}

bool TXCustomFotoDeskEngine::IsFotoUsable(Integer Index, const TXFotoPosition& Position, String& Address)
{
    TXFotoName Name;
    Headers()->PositionToName(Position, Name);
    // The checks run from cheapest to dearest: hidden on this monitor, pack index in range, pack
    // file present, pack checked for this monitor, the picture's own file for folder and list
    // packs, and finally the unshowable mark. Address is written only when every check passes.
    if (IsFotoNameEmpty(Name) || Name.Foto.empty())
        return false;
    const String Text = FotoNameToText(Name);
    if (FIni) {
        TXFotoDeskIniCollection* Fotos = FIni->Desktop()->Fotos();
        for (Integer I = 0; I < Fotos->Count(); ++I)
            if (SameText(Fotos->Items(I)->GetName(), Text)) {
                if (Fotos->Items(I)->IsHiddenOn(Index))
                    return false;
                break;
            }
    }
    if (Position.PackIndex < 0 || Position.PackIndex >= Headers()->Count())
        return false;
    TXFotoPackHeader* H = Headers()->Items(Position.PackIndex);
    if (!FileExistsCheck(H->FoundFileName))
        return false;
    if (FIni && Index >= 0 && Index < FIni->Desktop()->Monitors()->Count() &&
        !IsPackChecked(FIni->Desktop()->Monitors()->Items(Index)->FotoPack(), H))
        return false;
    switch (H->FotoPackType()) {
    case fpNone: return false;
    case fpFolder:
    case fpList:
        if (!FileExistsCheck(Name.Foto))
            return false;
        break;
    default: break;
    }
    if (IsFotoUnshowable(Text))
        return false;
    Address = Text;
    return true;
}

std::string TXCustomFotoDeskEngine::FotoFilesStamp(const String& Address)
{
    // The pack file, and the picture's own file in a pack of files: their
    // sizes and times.
    std::string Stamp;
    auto Add = [&Stamp](const String& File) {
        std::error_code Ec;
        const std::filesystem::path P = StringToUTF8(File);
        const auto Size = std::filesystem::file_size(P, Ec);
        const auto Time = std::filesystem::last_write_time(P, Ec);
        // Each file adds "size:time;". A size that could not be read counts as 0, so a missing
        // file still yields a stamp that differs from the one it had when present.
        Stamp += std::to_string(Ec ? 0 : Size) + ":" + std::to_string(Time.time_since_epoch().count()) + ";";
    };
    const TXFotoName Name = TextToFotoName(Address);
    TXFotoPosition P;
    // With no catalogue, or a position outside it, the stamp is empty.
    if (!Headers())
        return Stamp;
    Headers()->AddressToPosition(Name, P);
    if (P.PackIndex < 0 || P.PackIndex >= Headers()->Count())
        return Stamp;
    TXFotoPackHeader* H = Headers()->Items(P.PackIndex);
    Add(H->FoundFileName);
    if (IsFileListPack(H->FotoPackType()))
        Add(Name.Foto);
    return Stamp;
}

void TXCustomFotoDeskEngine::MarkFotoUnshowable(const String& Address)
{
    // The mark remembers the files as they were, so IsFotoUnshowable can tell when they have been
    // replaced.
    if (!Address.empty())
        FUnshowable[Address] = FotoFilesStamp(Address);
}

bool TXCustomFotoDeskEngine::IsFotoUnshowable(const String& Address)
{
    const auto It = FUnshowable.find(Address);
    if (It == FUnshowable.end())
        return false;
    // Once the files differ from the marked stamp, the mark is dropped and the picture may be
    // tried again.
    if (It->second == FotoFilesStamp(Address))
        return true;
    FUnshowable.erase(It);
    return false;
}

String TXCustomFotoDeskEngine::FindRandomFoto(Integer Index, const String& Current)
{
    if (Headers() && !Headers()->Catalogued())
        return Current;
    if (!Headers() || Headers()->Count() == 0)
        return {};
    TXFotoPosition P;
    Headers()->RandomPosition(P);
    TXFotoName Name;
    Headers()->PositionToName(P, Name);
    String Found = FindFoto(Index, FotoNameToText(Name), true);
    // Only one retry is made, so the result may still be the current picture.
    if (SameText(Found, Current)) {
        Headers()->RandomPosition(P);
        Headers()->PositionToName(P, Name);
        Found = FindFoto(Index, FotoNameToText(Name), true);
    }
    return Found;
}

void TXCustomFotoDeskEngine::EnsureFotoPackChecked(Integer Index, const String& Address)
{
    if (!FIni || !Headers() || Headers()->Count() == 0 || Index < 0 || Index >= FIni->Desktop()->Monitors()->Count())
        return;
    TXFotoPosition P;
    Headers()->AddressToPosition(TextToFotoName(Address), P);
    TXFotoName Name;
    Headers()->PositionToName(P, Name);
    if (IsFotoNameEmpty(Name))
        return;
    const String Text = FotoNameToText(Name);
    TXFotoDeskIniCollection* Fotos = FIni->Desktop()->Fotos();
    for (Integer I = 0; I < Fotos->Count(); ++I)
        if (SameText(Fotos->Items(I)->GetName(), Text) && Fotos->Items(I)->IsHiddenOn(Index))
            return;
    // A picture hidden on this monitor, or whose pack file is missing, does not check its pack.
    TXFotoPackHeader* H = Headers()->Items(P.PackIndex);
    if (!FileExistsCheck(H->FoundFileName))
        return;
    TXFotoPackIniObject* S = FIni->Desktop()->Monitors()->Items(Index)->FotoPack();
    if (!IsPackChecked(S, H))
        SetPackChecked(S, H);
}

void TXCustomFotoDeskEngine::ActivateDatedPacks()
{
    TOwnedPtr<TStringList> Activated(MakeOwned<TStringList>());
    ::ActivateDatedPacks(ExpandPathMacros(u"<data>Pictures/"), Date(), Activated.get());
    // Each activated pack is queued under the <data>Pictures/ prefix for the window of new
    // pictures.
    for (Integer I = 0; I < Activated->Count(); ++I) {
        PacksAdded = true;
        FNewPacks->Add(u"<data>Pictures/" + Activated->Strings(I));
    }
    // While settings are open the rescan waits; PacksAdded keeps it owed until then.
    if (!SettingsOpen)
        RefreshNewPacks();
}

void TXCustomFotoDeskEngine::RefreshNewPacks()
{
    if (!PacksAdded)
        return;
    // The flag is cleared before the scan, so a pack added during the scan sets it again and is
    // picked up by the next refresh.
    PacksAdded = false;
    if (Headers())
        Headers()->ScanAllInBackground(FAlive, [this] { PacksRescanned(); });
    else
        PacksRescanned();
}

void TXCustomFotoDeskEngine::PacksRescanned()
{
    if (FNewPacks->Count() > 0)
        ShowNewFotos();
}

void TXCustomFotoDeskEngine::PacksRefreshed(TObject*)
{
    // A download may have replaced a pack under its old name: the packs
    // are read again, so their list (titles too) follows the files.
    PacksAdded = true;
    // The rescan follows the activation when settings are closed.
    ActivateDatedPacks();
}

void TXCustomFotoDeskEngine::ShowNewFotos()
{
    // The window of new pictures comes with the settings dialog; NewPacks
    // keeps the packs until it is closed (HideNewFotos).
}

void TXCustomFotoDeskEngine::HideNewFotos()
{
    // The queued packs are kept while a rescan is still owed, so packs found by that rescan are
    // still shown.
    if (!PacksAdded)
        FNewPacks->Clear();
}
