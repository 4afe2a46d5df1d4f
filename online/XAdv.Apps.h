// Programs and program version ranges: what an ad's ShowApps and HideApps
// lists name, and the match of a range against this program.
//
// The process keeps one description of the running program (its path and
// file version; group and program id 0) and a list of installed programs,
// which stays empty on this system:
//
//     TXAppVersionsItem* Range = Ad->ShowApps()->Add();
//     Range->SetVersionStart(u"6.0.0.0");          // open end: 6.0.0.0 and later
//     Ad->ShowApps()->Matches();                     // this program, 6.x or later?
#pragma once
#include "framework/core/XClasses.h"
#include "framework/core/XCore.Collections.h"
#include "framework/core/XCore.Version.h"

// One program: its group and program id, file version and path.
class TXAppInfoItem : public TXPersistentItem {
    X_CLASS(TXAppInfoItem, TXPersistentItem)
public:
    // GroupID, AppID, Path and Version.
    bool AssignFrom(TPersistent* Source) override;
    void Clear() override;

    Cardinal GroupID() const { return FGroupID; }
    void SetGroupID(Cardinal Value) { FGroupID = Value; }
    Cardinal AppID() const { return FAppID; }
    void SetAppID(Cardinal Value) { FAppID = Value; }
    // a.b.c.d
    String VersionText() const { return FVersion.ToString(); }
    void SetVersionText(const String& Value) { FVersion = TXVersionRec::Parse(Value); }
    const TXVersionRec& Version() const { return FVersion; }
    void SetVersion(const TXVersionRec& Value) { FVersion = Value; }
    const String& Path() const { return FPath; }
    void SetPath(const String& Value) { FPath = Value; }

private:
    Cardinal FGroupID = 0;
    Cardinal FAppID = 0;
    TXVersionRec FVersion;
    String FPath;
};

class TXAppInfoCollection : public TXCollection<TXAppInfoItem> {
    X_CLASS(TXAppInfoCollection, TXCollection<TXAppInfoItem>)
public:
    using inherited::Create;
};

// One range of versions of a program or a group of programs; an end that
// is all zero is open.
class TXAppVersionsItem : public TXPersistentItem {
    X_CLASS(TXAppVersionsItem, TXPersistentItem)
public:
    // GroupID, AppID and the range.
    bool AssignFrom(TPersistent* Source) override;
    // Ids 0, both ends open.
    void Clear() override;

    // The ids first (both 0: Info is this program's own description; else
    // the ids that are not 0 must be Info's), then Info's version lies in
    // the range.
    bool Matches(const TXAppInfoItem* Info) const;
    // Some program of List matches.
    bool MatchesAny(const TXAppInfoCollection* List) const;

    Cardinal GroupID() const { return FGroupID; }
    void SetGroupID(Cardinal Value) { FGroupID = Value; }
    Cardinal AppID() const { return FAppID; }
    void SetAppID(Cardinal Value) { FAppID = Value; }
    String VersionStart() const { return FRange.Start.ToString(); }
    void SetVersionStart(const String& Value) { FRange.Start = TXVersionRec::Parse(Value); }
    String VersionEnds() const { return FRange.Ends.ToString(); }
    void SetVersionEnds(const String& Value) { FRange.Ends = TXVersionRec::Parse(Value); }
    const TXVersionRangeRec& Range() const { return FRange; }
    void SetRange(const TXVersionRangeRec& Value) { FRange = Value; }

private:
    Cardinal FGroupID = 0;
    Cardinal FAppID = 0;
    TXVersionRangeRec FRange;
};

class TXAppVersionsCollection : public TXCollection<TXAppVersionsItem> {
    X_CLASS(TXAppVersionsCollection, TXCollection<TXAppVersionsItem>)
public:
    using inherited::Create;

    // Some item matches this program or an installed program; false for
    // an empty collection.
    bool Matches() const;
};

// This program: path /proc/self/exe resolved, the version compiled into
// it (all zero when it cannot be read), ids 0. Made by the unit's
// initialisation; null outside it.
TXAppInfoItem* OwnAppInfo();
// The installed programs of the group; empty here (nothing adds to it).
TXAppInfoCollection* InstalledApps();
// Reads this program's path and version into OwnAppInfo again.
void InitAppInfo();
