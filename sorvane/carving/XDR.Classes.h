// The recovery program's shared data: found files with their ranges,
// status and thumbnail, the found-file collection, the file-type choice,
// and the payloads of the notifications between workers, engine and pages.
#pragma once
#include "platform/rtl/DateTime.h"
#include "framework/core/XCore.Collections.h"
#include "framework/core/XCore.Engine.Aspects.h"
#include "framework/core/XCore.Streams.Containers.h"
#include "framework/forms/XSpark.Dlgs.h"
#include "framework/graphics/XMedia.Images.h"
#include <initializer_list>

class TStringList;

// Each value is a bit position in TXDRFileStatusSet, so all seven fit in one Byte; StatusText's
// name table follows this order.
enum TXDRFileStatusValue : Byte {
    drValidated,
    drThnValidated,
    drThnError,
    drEntry,
    drDeletedEntry,
    drScanValid,
    drScanError
};
using TXDRFileStatusSet = Byte;

// Maps a value to its mask. For example, drEntry (3) gives 8, and the largest, drScanError (6),
// gives 64.
constexpr TXDRFileStatusSet DRStatusBit(TXDRFileStatusValue V)
{
    return TXDRFileStatusSet(1u << V);
}
inline bool HasStatus(TXDRFileStatusSet S, TXDRFileStatusValue V)
{
    return (S & DRStatusBit(V)) != 0;
}
// Each setter removes the value's partner.
void SetThumbnailResult(TXDRFileStatusSet& S, bool Success);
void SetEntryStatus(TXDRFileStatusSet& S);
void SetDeletedEntryStatus(TXDRFileStatusSet& S);
void SetScanValidStatus(TXDRFileStatusSet& S);
inline bool IsDeletedEntry(TXDRFileStatusSet S)
{
    return HasStatus(S, drDeletedEntry);
}
// "[drThnValidated, drScanValid]"
String StatusText(TXDRFileStatusSet S);

// Blocks() and Size(), which the collection helpers call, are not declared here and so come from
// TXSplitItem.
class TXDRFileItem : public TXSplitItem {
    X_CLASS(TXDRFileItem, TXSplitItem)
public:
    void Init() override;
    bool AssignFrom(TPersistent* Source) override;

    bool HasExtension(const String& Text) const;
    bool HasAnyExtension(std::initializer_list<String> Texts) const;
    bool HasAnyExtension(const std::vector<String>& Texts) const;

    // Bit set of TXDRFileStatusValue; change it through the setters so that partner bits stay
    // exclusive.
    TXDRFileStatusSet Status = 0;
    // The helpers in the implementation file count, sum and match only items with this flag set;
    // TXDRFileItemsSetSelected changes it by extension.
    bool Selected = true;
    String Name;
    // Matched by HasExtension, exactly or ignoring case.
    String Extension;
    TDateTime Created = 0;
    TDateTime Modified = 0;
    TDateTime Accessed = 0;
    TXSize ImageSize;
    TXImageObject* Thumbnail() const { return FThumbnail.get(); }

private:
    // Created in Init; Thumbnail() returns a borrowed pointer that stays valid as long as the item
    // does.
    TOwnedPtr<TXImageObject> FThumbnail;
};

class TXDRFileCollection : public TXCollection<TXDRFileItem> {
    X_CLASS(TXDRFileCollection, TXCollection<TXDRFileItem>)
};

bool TXDRFileItemsAnySelected(TXDRFileCollection* Items);
bool TXDRFileItemsAnySelectedOf(TXDRFileCollection* Items, const std::vector<String>& Extensions);
void TXDRFileItemsSetSelected(TXDRFileCollection* Items, const std::vector<String>& Extensions, bool Value);
Int64 TXDRFileItemsSelectedSize(TXDRFileCollection* Items);
Integer TXDRFileItemsIndexOfBlocks(TXDRFileCollection* Items, TXBlocks* Blocks);

// Three category flags plus 46 image, 17 video and 10 audio extensions. This count must match the
// X_FLAG list and the counts in FlagName and GetExtensions.
constexpr Integer DRFileTypeFlagCount = 76;

class TXDRFileTypes : public TXPersistent {
    X_CLASS(TXDRFileTypes, TXPersistent)
public:
    void Clear() override;
    void Assign(TPersistent* Source) override;
    void SelectAll();
    void SelectDefaults();
    // Sorted, without duplicates: the extensions chosen (each category only
    // when its own flag is set).
    void GetExtensions(TStringList* List);
    void AllExtensions(TStringList* List);

    template<Integer I>
    bool GetFlag() const
    {
        return FFlags[I];
    }
    template<Integer I>
    void SetFlag(bool Value)
    {
        FFlags[I] = Value;
    }
    // The published name of flag I: "Images", "Video", "Audio", "_jpg" ...
    static String FlagName(Integer I);

private:
    // All flags are false at construction until Clear, SelectAll or SelectDefaults runs; Clear
    // turns every flag on.
    bool FFlags[DRFileTypeFlagCount] = {};
};

class TXDRFoundFileAspect : public TXCustomAspect {
    X_CLASS(TXDRFoundFileAspect, TXCustomAspect)
public:
    void Create() override;
    TXDRFileItem* Item() const { return FItem.get(); }

private:
    // Owned by the aspect and created in Create.
    TOwnedPtr<TXDRFileItem> FItem;
};

class TXDRAddFileAspect : public TXCustomAspect {
    X_CLASS(TXDRAddFileAspect, TXCustomAspect)
public:
    using inherited::Create;
    // The using-declaration above keeps the base Create callable beside this overload.
    void Create(TXDRFileItem* AItem)
    {
        inherited::Create();
        Item = AItem;
    }
    TXDRFileItem* Item = nullptr; // not owned
};

class TXDRRefreshSelectedFilesAspect : public TXCustomAspect {
    X_CLASS(TXDRRefreshSelectedFilesAspect, TXCustomAspect)
};

class TXDRSelectedActionAspect : public TXCustomAspect {
    X_CLASS(TXDRSelectedActionAspect, TXCustomAspect)
public:
    using inherited::Create;
    void Create(Byte AAction)
    {
        inherited::Create();
        Action = AAction;
    }
    bool AssignFrom(TXObject* Source) override;
    // Copied by AssignFrom, which then skips the base copy.
    Byte Action = 0;
};

// The page data of the found-file page: Value 1 shows the preview.
class TXDRDialogInitPageDataPreviewAspect : public TXDialogInitPageDataAspect {
    X_CLASS(TXDRDialogInitPageDataPreviewAspect, TXDialogInitPageDataAspect)
public:
    // Set by whoever builds the page data; no code here reads it.
    Byte Value = 0;
};

// The page data of the card-image log page: Value 1 enables saving it.
class TXDRDialogInitPageDataSaveAspect : public TXDialogInitPageDataAspect {
    X_CLASS(TXDRDialogInitPageDataSaveAspect, TXDialogInitPageDataAspect)
public:
    Byte Value = 0;
};

// Carries no fields of its own, so the subclass type alone distinguishes the actions.
class TXDRAction : public TXCustomAspect {
    X_CLASS(TXDRAction, TXCustomAspect)
};
class TXDRActionImageFile : public TXDRAction {
    X_CLASS(TXDRActionImageFile, TXDRAction)
};
class TXDRActionDeepScan : public TXDRAction {
    X_CLASS(TXDRActionDeepScan, TXDRAction)
};
class TXDRActionRestoreFiles : public TXDRAction {
    X_CLASS(TXDRActionRestoreFiles, TXDRAction)
};
