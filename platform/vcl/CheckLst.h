// TCheckListBox: a list of texts, each with a tick box in front. A click on
// the box, or Space on the selected item, toggles its tick and runs
// ClickCheck (OnClickCheck); a click elsewhere on an item selects it. The
// arrow keys, Page Up/Down, Home and End move the selection; a list longer
// than the box scrolls with its own bar.
//
//     auto* Days = New<TCheckListBox>(Frame);
//     Days->SetParent(Frame);
//     Days->Items()->Add(u"Monday");
//     Days->SetChecked(0, true);
//     Days->OnClickCheck = [](TObject*) { ... };
//
// Ticks belong to their items: inserting or deleting items moves them
// along with their texts.
#pragma once
#include "platform/rtl/StringList.h"
#include "platform/vcl/ComCtrls.h"

class TCheckListBoxItems;

class TCheckListBox : public TStripScrolledControl {
    X_CLASS(TCheckListBox, TStripScrolledControl)
public:
    TCheckListBox();
    void Create(TComponent* AOwner) override;
    ~TCheckListBox() override;

    TStrings* Items() const;
    // Copies the texts; every tick is cleared.
    void SetItems(TStrings* Value);
    // False for an index out of range; setting one there does nothing.
    bool Checked(Integer Index) const;
    void SetChecked(Integer Index, bool Value);
    // -1: none selected. Setting scrolls the item into view; an index out
    // of range selects nothing.
    Integer ItemIndex() const { return FItemIndex; }
    void SetItemIndex(Integer Value);
    // The first item shown.
    Integer TopIndex() const { return FScroll.Position(); }
    void SetTopIndex(Integer Value);
    Integer ItemHeight();
    // Where item Index is in the client area (above or below it while
    // scrolled away).
    TRect ItemRect(Integer Index);
    // The item under a client point; -1 for none.
    Integer ItemAtPos(TPoint P);
    // The tick box of item Index.
    TRect CheckRect(Integer Index);

    // A tick toggled by the user.
    TNotifyEvent OnClickCheck;

protected:
    virtual void ClickCheck();
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    bool WantsKey(Word Key) override;
    void Resize() override;

private:
    friend class TCheckListBoxItems;
    // The items changed: the selection stays on its item, the bar fits.
    void ItemsChanged();
    void UpdateScroll();
    Integer VisibleCount();
    Integer CheckSize();
    // The user toggles item Index: false when that freed the list.
    bool ToggleByUser(Integer Index);

    TOwnedPtr<TCheckListBoxItems> FItems;
    Integer FItemIndex = -1;
};
