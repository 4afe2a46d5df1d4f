// The two dialogs of objects in the rich-text control: Paste Special
// (which of the clipboard's formats to paste, as an object, a link or
// data, shown as content or as an icon) and Object Properties (what the
// selected object is, how it is shown, and for a link its source).
//
//     TXPasteSpecialData Data;                  // the entries the clipboard offers
//     if (ExecutePasteSpecial(Edit, Data))
//         Paste(Data.Entries[Data.Selected], Data.AsIcon);
//
// A test (or a program that answers for the user) sets the hook: it gets
// the data in place of a shown dialog and answers as the user's OK.
#pragma once
#include "framework/forms/XDlg.h"
#include "framework/forms/XSpark.VCL.RichEdit.Ole.h"
#include <functional>

// One row of the Paste Special table.
struct TXPasteSpecialEntry {
    Integer Index = 0; // 0 to 5: embedded object, link, RTF, RTF without objects, text, bitmap
    UINT Format = 0;
    DWORD Flags = 0;
    String FormatName;
    String ResultText;
};

// The entry flags of the table.
constexpr DWORD OLEUIPASTE_PASTEONLY = 0x000;
constexpr DWORD OLEUIPASTE_LINKTYPE1 = 0x001;
constexpr DWORD OLEUIPASTE_PASTE = 0x200;
constexpr DWORD OLEUIPASTE_ENABLEICON = 0x800;

struct TXPasteSpecialData {
    // The entries the clipboard can give, in the table's order.
    std::vector<TXPasteSpecialEntry> Entries;
    // What the user chose: a place in Entries, and the icon choice.
    Integer Selected = 0;
    bool AsIcon = false;
};

struct TXObjectPropertiesData {
    String Caption;
    IPtr<IOleUIObjInfo> ObjInfo;
    // Null for an object that is no link.
    IPtr<IOleUILinkInfo> LinkInfo;
    // What the pages show; the user's choices go back in Aspect and
    // LinkSource.
    String Type, ShortType, Location;
    DWORD Aspect = DVASPECT_CONTENT;
    String LinkSource;
};

using TXPasteSpecialHook = std::function<bool(TXPasteSpecialData& Data)>;
using TXObjectPropertiesHook = std::function<bool(TXObjectPropertiesData& Data)>;
extern TXPasteSpecialHook PasteSpecialHook;
extern TXObjectPropertiesHook ObjectPropertiesHook;

// The dialog over Owner (or the hook's answer); true on OK.
bool ExecutePasteSpecial(TWinControl* Owner, TXPasteSpecialData& Data);
// Shows the pages from the data's interfaces; on OK a changed aspect goes
// to the object information and a changed source to the link information.
bool ExecuteObjectProperties(TWinControl* Owner, TXObjectPropertiesData& Data);

// The dialogs themselves, for a program's own use and pictures of them.
class TXPasteSpecialDialog : public TXCustomDialog {
    X_CLASS(TXPasteSpecialDialog, TXCustomDialog)
public:
    TXPasteSpecialData& Data() { return FData; }
    void InitDialog() override;
    void LoadFormData() override;
    void SaveFormData() override;

private:
    void ShowResult();
    TXPasteSpecialData FData;
    class TListView* FList = nullptr;
    class TCheckBox* FAsIcon = nullptr;
    class TLabel* FResult = nullptr;
};

class TXObjectPropertiesDialog : public TXCustomDialog {
    X_CLASS(TXObjectPropertiesDialog, TXCustomDialog)
public:
    TXObjectPropertiesData& Data() { return FData; }
    void InitDialog() override;
    void LoadFormData() override;
    void SaveFormData() override;

private:
    TXObjectPropertiesData FData;
    class TCheckBox* FAsIcon = nullptr;
    class TCustomEdit* FSource = nullptr;
};
