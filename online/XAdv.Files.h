// The ads files: container files whose group "Data" holds the ads data
// (clients, ping, billboard names) and one group per billboard holds its
// size and its ads, each part's content as an item data record of its own
// ("Part", "ExPart", "Part0", "ExPart0", ...). Identities:
//
//     "lumeno.adv"          TXVarAdvFiler  900, 6001, 601, flags 0, "Ads"
//     built-in default ads  TXVarAdvFiler  900, 6001, 601, flags 2, "Ads"
//     "clients.adv"         TXVarAdvFiler  900, 6001, 600, flags 0, "Ads"
//     "clients.tmp"         TXAdvFiler     900,  900,   0, flags 0, "Ads"
//
// The variable identity is process-wide: set it before a load or save.
//
//     SetVarAdvFilerIdentity(6001, 601);
//     LoadAdvFile(DefaultAds.get(), AdsFile, AdvData, nullptr, AdvIni);
#pragma once
#include "framework/core/XCore.RStream.Filers.h"
#include "online/XAdv.Data.h"
#include <vector>

// The identity of the ads files, flags bit 1 marking the built-in ads.
inline constexpr Integer AdvFileVersion = 900;
inline constexpr UInt64 AdvFlagBuiltIn = 2;

class TXAdvFiler : public TXRStreamFiler {
    X_CLASS(TXAdvFiler, TXRStreamFiler)
public:
    // Identity 900, 900, 0, flags 0, "Ads".
    void Create() override;
    // The group "Data" on a TXAdvData.
    void DefineGroups(TObject* AData, Integer AMode, const TXFilerParts& AParts) override;
    // AdvLoadAllowance: ads come from servers and packs.
    Int64 LoadAllowance() const override;
};

// Takes the process-wide ads file identity when it is made.
class TXVarAdvFiler : public TXAdvFiler {
    X_CLASS(TXVarAdvFiler, TXAdvFiler)
public:
    void Create() override;
};

// The process-wide identity of TXVarAdvFiler; (900, 900, 0, 0, "Ads")
// after ResetVarAdvFilerIdentity (also at the unit's start). The 64-bit
// flags are values 4 (low half) and 5 (high half) of the identity.
TXRIdentity VarAdvFilerIdentity();
void ResetVarAdvFilerIdentity();
void SetVarAdvFilerIdentity(Integer AppID, Integer AppVersion);
UInt64 VarAdvFilerFlags();
void SetVarAdvFilerFlags(UInt64 Flags);
// Sets or clears bit 1 (the built-in ads).
void SetVarAdvFilerBuiltIn(bool Value);

// What a load of an ads file may build beyond 8 times its bytes (the
// load rule of XCore.ZLib): the pictures of ads hardly deflate, so their
// bytes are covered by the multiple.
inline constexpr Int64 AdvLoadAllowance = Int64(16) << 20;

// A file listing more billboards than this is refused (the program uses
// seven; every name costs a search of the others).
inline constexpr Integer MaxAdvBillboards = 1024;

// "Data": the TXAdvData; reading it adds a billboard group for each of its
// billboard names, writing it lists every billboard and adds its group.
class TXAdvDataFilerGroup : public TXRStreamFilerGroup {
    X_CLASS(TXAdvDataFilerGroup, TXRStreamFilerGroup)
public:
    void Create() override;
    bool Prepare(Integer Flag) override;
    bool BeforeWriteObject(Integer Flag) override;

private:
    void AddBillboardGroup(TXBillboardItem* Billboard);
};

// One billboard: its size as the object, its ads as the items, the
// content of every part that has one as a record of the ad.
class TXBillboardFilerGroup : public TXRStreamFilerGroup {
    X_CLASS(TXBillboardFilerGroup, TXRStreamFilerGroup)
public:
    void Create() override;
    // The inherited read, then every part's content from its record; a
    // part that fails clears its ad.
    bool ReadItemData(TObject* Item, TXRStream* Stream, TXProgress* Progress, Integer HeaderIndex) override;
    // One record per part with content, written with the part's filer
    // (a content that cannot be written fails the save).
    void RegisterItemData(TObject* Item) override;

private:
    // The records of the item being written.
    std::vector<TOwnedPtr<TMemoryStream>> FRecords;
};

// The record name of a part: "Part", "ExPart", "Part" + i, "ExPart" + i.
String AdPartRecordName(bool Ex, Integer Index);

// Loads and saves; each answers success (an exception is false) and
// finishes Progress when given.
bool LoadAdvDataFromStream(TStream* Stream, TClass FilerClass, TXAdvData* AdvData);
// Read, parts chosen, the show state applied (when AdvIni is given; its
// answer is the result), the ads cleaned up. A failure empties the ads.
bool LoadAdvDataFromStreamWithState(TStream* Stream, TClass FilerClass, TXAdvData* AdvData, TXProgress* Progress,
    TXAdvIni* AdvIni);
// As above from a file; a missing file empties the ads and fails.
bool LoadAdvDataFromFileWithState(const String& FileName, TClass FilerClass, TXAdvData* AdvData, TXProgress* Progress,
    TXAdvIni* AdvIni);
// A plain read of a file that exists.
bool LoadAdvDataFromFile(const String& FileName, TClass FilerClass, TXAdvData* AdvData, TXProgress* Progress);
// The normal load: the file with TXVarAdvFiler, else the built-in
// DefaultStream (flags bit 1 set while it is read).
bool LoadAdvFile(TStream* DefaultStream, const String& FileName, TXAdvData* AdvData, TXProgress* Progress,
    TXAdvIni* AdvIni);
bool SaveAdvDataToStream(TStream* Stream, TClass FilerClass, TObject* Object);
// Through a temporary file and a rename; 45 on failure.
bool SaveAdvDataToFile(const String& FileName, TClass FilerClass, TObject* Object);
// Resource ResourceIndex of header HeaderIndex of group GroupName of a
// container open for reading, read as an ads file; the parts are chosen
// in any case.
bool LoadAdvDataFromRStream(TXRStream* Container, const String& GroupName, Integer HeaderIndex, Integer ResourceIndex,
    TXAdvData* AdvData, TClass FilerClass);
// The ads file made in memory, added as a resource of the header the
// container is writing.
bool SaveAdvDataToRStream(TXRStream* Container, TClass FilerClass, TXAdvData* AdvData);
