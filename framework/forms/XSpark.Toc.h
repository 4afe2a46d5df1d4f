// Tables of contents of downloadable content: items with a picture, a
// group, a description per language, free data with tagged values and
// actions; group items; the hidden names and the action logs of a table;
// the settings kept of a table between sessions and the two filters a
// received table goes through. Their files are in XSpark.Toc.Filer.
//
//     TXTocItem* Item = Toc->Add();
//     Item->SetGroupName(u"Packs");
//     Item->Rtf()->SetText(9, u"{\\rtf1 A pack of {\\b winter} pictures.}");
//     TXTocActionItem* Get = Item->Actions()->Add();
//     Get->SetDisplayName(u"download");
#pragma once
#include "platform/rtl/StringList.h"
#include "framework/core/XCore.Strings.Containers.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSpark.Actions.Hit.h"

class TXTocActionIniItem;
class TXTocIniItem;
class TXTocGroupItem;

// The value of "<Tag>value</Tag>" in Text: between the first opening tag
// and the next closing one; empty when either is missing.
String TocTagValue(StringView Tag, StringView Text);

// An action of an item: a check box (ControlType 1) or a link. Its texts
// are per language; the checked state is not stored.
class TXTocActionItem : public TXHitItem {
    X_CLASS(TXTocActionItem, TXHitItem)
public:
    void Init() override;
    bool AssignFrom(TPersistent* Source) override;

    Integer ControlType() const { return FControlType; }
    void SetControlType(Integer Value) { FControlType = Value; }
    bool Log() const { return FLog; }
    void SetLog(bool Value) { FLog = Value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool Value) { FDefault = Value; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value) { FChecked = Value; }
    // Per language; they stand for the hit item's plain texts.
    TXStringCollection<>* Caption() const { return FCaption.get(); }
    TXStringCollection<>* Hint() const { return FHint.get(); }
    TXStringCollection<>* Argument() const { return FArgument.get(); }
    // Tagged values the filters read ("scr", "scrr").
    TXStringCollection<>* ActionData() const { return FActionData.get(); }

private:
    Integer FControlType = 0;
    bool FLog = false;
    bool FDefault = false;
    bool FChecked = true;
    TOwnedPtr<TXStringCollection<>> FCaption;
    TOwnedPtr<TXStringCollection<>> FHint;
    TOwnedPtr<TXStringCollection<>> FArgument;
    TOwnedPtr<TXStringCollection<>> FActionData;
};

class TXTocActionCollection : public TXHitCollectionOf<TXTocActionItem> {
    X_CLASS(TXTocActionCollection, TXHitCollectionOf<TXTocActionItem>)
public:
    using inherited::Create;
    // By name without regard to case; null when there is none.
    TXTocActionItem* Find(const String& Name) const;
    void SetChecked(const String& Name, bool Value);
    // Text as the neutral language's caption of the action Name, when its
    // caption holds no text yet.
    void SetDefaultCaption(const String& Name, const String& Text);
};

class TXTocCollection;

class TXTocItem : public TXImageItem {
    X_CLASS(TXTocItem, TXImageItem)
public:
    void Init() override;
    bool AssignFrom(TPersistent* Source) override;

    TDateTime TocDate() const { return FTocDate; }
    void SetTocDate(TDateTime Value) { FTocDate = Value; }
    const String& GroupName() const { return FGroupName; }
    void SetGroupName(const String& Value) { FGroupName = Value; }
    // The action a click on the item runs, by name.
    const String& Action() const { return FAction; }
    void SetAction(const String& Value) { FAction = Value; }
    // The action a click on the picture runs, by name.
    const String& ImageAction() const { return FImageAction; }
    void SetImageAction(const String& Value) { FImageAction = Value; }
    // Free data with tagged values ("version", "fversion", "tversion",
    // "edition").
    const String& TocData() const { return FTocData; }
    void SetTocData(const String& Value) { FTocData = Value; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value) { FChecked = Value; }
    TXStringCollection<>* Caption() const { return FCaption.get(); }
    // The description per language, as rich text.
    TXStringCollection<>* Rtf() const { return FRtf.get(); }
    TXTocActionCollection* Actions() const { return FActions.get(); }
    // The table that holds the item; null outside one.
    TXTocCollection* Toc() const;

private:
    TDateTime FTocDate = 0;
    String FGroupName;
    String FAction;
    String FImageAction;
    String FTocData;
    bool FChecked = true;
    TOwnedPtr<TXStringCollection<>> FCaption;
    TOwnedPtr<TXStringCollection<>> FRtf;
    TOwnedPtr<TXTocActionCollection> FActions;

    void AssignIni(TXTocIniItem* Ini);
};

class TXTocCollection : public TXStreamCollection<TXTocItem> {
    X_CLASS(TXTocCollection, TXStreamCollection<TXTocItem>)
public:
    void Init() override;

    // Every item whose group name is Name (case-sensitive), from the last.
    void DeleteGroup(const String& Name);
    // With logging on and the action's Log set: "item=action" into the
    // default or the other list by the action's Default.
    void LogAction(TXTocItem* Item, TXTocActionItem* Action);
    // Newest first; items without a date before every dated one.
    void SortByDate();

    bool LogActions() const { return FLogActions; }
    void SetLogActions(bool Value) { FLogActions = Value; }
    // Names the user hid: sorted, each once.
    TStringList* HiddenNames() const { return FHidden.get(); }
    TStringList* DefaultActionLog() const { return FDefaultLog.get(); }
    TStringList* OtherActionLog() const { return FOtherLog.get(); }

private:
    bool FLogActions = false;
    TOwnedPtr<TStringList> FHidden;
    TOwnedPtr<TStringList> FDefaultLog;
    TOwnedPtr<TStringList> FOtherLog;
};

class TXTocGroupItem : public TXCollectionItem {
    X_CLASS(TXTocGroupItem, TXCollectionItem)
public:
    void Init() override;
    // From a group item: date and caption; from a table item: its date as
    // the group's and its caption; the name from either.
    bool AssignFrom(TPersistent* Source) override;

    TDateTime GroupDate() const { return FGroupDate; }
    void SetGroupDate(TDateTime Value) { FGroupDate = Value; }
    TXStringCollection<>* Caption() const { return FCaption.get(); }

private:
    TDateTime FGroupDate = 0;
    TOwnedPtr<TXStringCollection<>> FCaption;
};

class TXTocGroupCollection : public TXCollection<TXTocGroupItem> {
    X_CLASS(TXTocGroupCollection, TXCollection<TXTocGroupItem>)
public:
    using inherited::Create;
    // Emptied, then a copy of every item of Items in the group Name.
    void FillFromGroup(TXTocCollection* Items, const String& Name);
    // Newest first; groups without a date before every dated one.
    void SortByDate();
};

// Dates in descending order, the date 0 first: the order of both comparers.
Integer CompareTocDatesDesc(TDateTime Left, TDateTime Right);

class TXTocDateDescComparer : public TComparer<TCollectionItem*> {
public:
    Integer Compare(TCollectionItem* const& Left, TCollectionItem* const& Right) override;
};

class TXTocGroupDateDescComparer : public TComparer<TCollectionItem*> {
public:
    Integer Compare(TCollectionItem* const& Left, TCollectionItem* const& Right) override;
};

// ---- settings kept of a table between sessions ----

class TXTocActionIniItem : public TXCollectionItem {
    X_CLASS(TXTocActionIniItem, TXCollectionItem)
public:
    // From an action: its checked state (and its name).
    bool AssignFrom(TPersistent* Source) override;
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value) { FChecked = Value; }

private:
    bool FChecked = false;
};

class TXTocActionIniCollection : public TXCollection<TXTocActionIniItem> {
    X_CLASS(TXTocActionIniCollection, TXCollection<TXTocActionIniItem>)
public:
    using inherited::Create;
    // By name without regard to case; false when there is none.
    bool GetChecked(const String& Key);
    // Only an item that exists.
    void SetChecked(const String& Key, bool Value);
};

class TXTocIniItem : public TXCollectionItem {
    X_CLASS(TXTocIniItem, TXCollectionItem)
public:
    void Init() override;
    // From a table item: its name, checked state, data and the checked
    // states of its actions.
    bool AssignFrom(TPersistent* Source) override;

    const String& TocData() const { return FTocData; }
    void SetTocData(const String& Value) { FTocData = Value; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value) { FChecked = Value; }
    TXTocActionIniCollection* Actions() const { return FActions.get(); }

private:
    String FTocData;
    bool FChecked = true;
    TOwnedPtr<TXTocActionIniCollection> FActions;
};

class TXTocIniCollection : public TXCollection<TXTocIniItem> {
    X_CLASS(TXTocIniCollection, TXCollection<TXTocIniItem>)
public:
    using inherited::Create;
    // Emptied, then one item for every item of Toc outside the group
    // "group".
    void LoadFrom(TXTocCollection* Toc);
};

// ---- filters of a received table ----

// Deletes every "update" item meant for another version of the program
// (Version: the program's own; the running program's when left out).
void RemoveInapplicableUpdateItems(TXTocCollection* Toc);
void RemoveInapplicableUpdateItems(TXTocCollection* Toc, const String& ProgramVersion);
// Keeps of each item's actions noted with a screen size ("scrr" above 0)
// only the one that fits the screen best (Width x Height; the screen's
// own when left out).
void SelectTocScreenSizeAction(TXTocCollection* Toc);
void SelectTocScreenSizeAction(TXTocCollection* Toc, Integer Width, Integer Height);
