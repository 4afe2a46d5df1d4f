/*
 * Registers the program and version-range classes with their published properties, and keeps two
 * process-wide objects: this program's description and the list of installed programs. Both are
 * made when the unit starts and freed when it stops. A range matches a program when its nonzero
 * ids agree and the program's version lies in the range; when both ids are zero, it matches only
 * this program's own description. A collection of ranges matches when any of its ranges matches
 * this program or an installed one.
 */
#include "online/XAdv.Apps.h"
#include "framework/core/XCore.Errors.h"
#include "platform/rtl/Units.h"
#include <filesystem>

X_REGISTER_CLASS(TXAppInfoItem)
X_REGISTER_CLASS(TXAppInfoCollection)
X_REGISTER_CLASS(TXAppVersionsItem)
X_REGISTER_CLASS(TXAppVersionsCollection)

X_PUBLISHED(TXAppInfoItem)
{
    X_PROP(GroupID, GroupID, SetGroupID);
    X_PROP(AppID, AppID, SetAppID);
    X_PROP(Version, VersionText, SetVersionText);
    X_PROP(Path, Path, SetPath);
}

X_PUBLISHED(TXAppVersionsItem)
{
    X_PROP(GroupID, GroupID, SetGroupID);
    X_PROP(AppID, AppID, SetAppID);
    X_PROP(VersionStart, VersionStart, SetVersionStart);
    X_PROP(VersionEnds, VersionEnds, SetVersionEnds);
}

namespace {

TXAppInfoItem* OwnInfo = nullptr;
TXAppInfoCollection* Installed = nullptr;

void InitApps()
{
    // The description belongs to no collection. It is made before InitAppInfo because InitAppInfo
    // returns at once while OwnInfo is null.
    OwnInfo = New<TXAppInfoItem>(static_cast<TCollection*>(nullptr));
    Installed = New<TXAppInfoCollection>(static_cast<TPersistent*>(nullptr));
    InitAppInfo();
}

void DoneApps()
{
    // Freed in reverse order of creation; after this both accessors return null.
    FreeAndNil(Installed);
    FreeAndNil(OwnInfo);
}

} // namespace

X_UNIT(XAdv_Apps, "XAdv.Apps", ({ "XCore.Classes", "XCore.Version" }), &InitApps, &DoneApps)

// ---- programs ----

bool TXAppInfoItem::AssignFrom(TPersistent* Source)
{
    // When Source is no program description, nothing is copied here and only the base class acts.
    if (auto* Other = DynamicCast<TXAppInfoItem>(Source)) {
        FGroupID = Other->FGroupID;
        FAppID = Other->FAppID;
        FPath = Other->FPath;
        FVersion = Other->FVersion;
    }
    return inherited::AssignFrom(Source);
}

void TXAppInfoItem::Clear()
{
    inherited::Clear();
    FGroupID = 0;
    FAppID = 0;
    FVersion.Clear();
    FPath.clear();
}

// ---- version ranges ----

bool TXAppVersionsItem::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXAppVersionsItem>(Source)) {
        FGroupID = Other->FGroupID;
        FAppID = Other->FAppID;
        FRange = Other->FRange;
    }
    return inherited::AssignFrom(Source);
}

void TXAppVersionsItem::Clear()
{
    inherited::Clear();
    FGroupID = 0;
    FAppID = 0;
    FRange.Clear();
}

bool TXAppVersionsItem::Matches(const TXAppInfoItem* Info) const
{
    if (!Info)
        return false;
    bool Ids;
    // With both ids 0 the test is pointer identity with OwnAppInfo, so even a copy with equal data
    // does not match. Example: GroupID 5 and AppID 0 match any program of group 5.
    if (FGroupID == 0 && FAppID == 0)
        Ids = Info == OwnAppInfo();
    else
        Ids = (FGroupID == 0 || Info->GroupID() == FGroupID) && (FAppID == 0 || Info->AppID() == FAppID);
    return Ids && FRange.Contains(Info->Version());
}

bool TXAppVersionsItem::MatchesAny(const TXAppInfoCollection* List) const
{
    if (List)
        for (Integer I = 0; I < List->Count(); ++I)
            if (Matches(List->Items(I)))
                return true;
    return false;
}

bool TXAppVersionsCollection::Matches() const
{
    // Own is null outside the unit's lifetime, and Matches returns false for null, as MatchesAny
    // does for a null list.
    TXAppInfoItem* Own = OwnAppInfo();
    for (Integer I = 0; I < Count(); ++I)
        if (Items(I)->Matches(Own) || Items(I)->MatchesAny(InstalledApps()))
            return true;
    return false;
}

// ---- process-wide ----

TXAppInfoItem* OwnAppInfo()
{
    // The program hands its version over after the units started: read
    // it once it is there.
    if (OwnInfo && OwnInfo->Version().IsEmpty() && QVVersion() && !QVVersion()->ProgramVersion().IsEmpty())
        InitAppInfo();
    return OwnInfo;
}

TXAppInfoCollection* InstalledApps()
{
    return Installed;
}

void InitAppInfo()
{
    if (!OwnInfo)
        return;
    // Ids 0 are what the both-ids-zero rule in Matches ties to this program.
    OwnInfo->SetGroupID(0);
    OwnInfo->SetAppID(0);
    std::error_code Error;
    // The error_code overload does not throw; on failure the unresolved link path is stored
    // instead.
    const auto Path = std::filesystem::read_symlink("/proc/self/exe", Error);
    OwnInfo->SetPath(Error ? String(u"/proc/self/exe") : UTF8ToString(Path.string()));
    // Left as constructed when there is no version object, and GetFileVersion is not called.
    TXVersionRec Version;
    if (QVVersion())
        QVVersion()->GetFileVersion(OwnInfo->Path(), Version);
    OwnInfo->SetVersion(Version);
}
