// Menus: a tree of items with captions, check marks (radio items uncheck
// the others of their group), enabling, visibility and a click event; a
// pop-up menu shows such a tree on the screen.
//
//     auto* Languages = New<TMenuItem>(Form);
//     auto* English = New<TMenuItem>(Form);
//     English->SetCaption(u"English");
//     English->SetRadioItem(true);
//     Languages->Add(English);
//     English->Click();                       // runs OnClick
#pragma once
#include "platform/rtl/Component.h"
#include "platform/rtl/LifeWatch.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Controls.h"
#include <vector>

class TMenuItem : public TComponent {
    X_CLASS(TMenuItem, TComponent)
public:
    void BeforeDestruction() override;

    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value) { FCaption = Value; }
    bool Checked() const { return FChecked; }
    // Checking a radio item unchecks the other radio items of its group
    // among its siblings.
    void SetChecked(bool Value);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool Value);
    Byte GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(Byte Value) { FGroupIndex = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    // The item the menu's owner would take without asking (an object's
    // primary verb): shown bold. One per level: making an item the default
    // makes its siblings not.
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    const String& Hint() const { return FHint; }
    void SetHint(const String& Value) { FHint = Value; }
    // Shown beside the caption.
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value) { FShortCut = Value; }
    // An item of an action shows the action's caption, hint, shortcut and
    // states, and follows their changes; clicked without an OnClick of its
    // own, it executes the action.
    TBasicAction* Action() const { return FAction; }
    void SetAction(TBasicAction* Value);

    // Sub-items, which this item frees with itself.
    Integer Count() const { return Integer(FItems.size()); }
    TMenuItem* Items(Integer Index) const;
    TMenuItem* Parent() const { return FParent; }
    // The place among the parent's items; -1 without a parent.
    Integer MenuIndex() const;
    Integer IndexOf(TMenuItem* Item) const;
    // Raises EMenuError for an item that has a parent already or is this
    // item or one of its parents, and for an index out of range.
    void Add(TMenuItem* Item);
    void Insert(Integer Index, TMenuItem* Item);
    // Takes the item out (it is not freed).
    void Remove(TMenuItem* Item);
    // Frees the item at Index.
    void Delete(Integer Index);
    // Frees every sub-item.
    void Clear();

    // Runs OnClick (else the action) when enabled; the handler may free
    // the item.
    virtual void Click();
    TNotifyEvent OnClick;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TBasicAction* FAction = nullptr;
    TShortCut FShortCut = 0;
    void ActionChanged();

    String FCaption;
    String FHint;
    bool FChecked = false;
    bool FRadioItem = false;
    Byte FGroupIndex = 0;
    bool FEnabled = true;
    bool FVisible = true;
    bool FDefault = false;
    TMenuItem* FParent = nullptr;
    std::vector<TMenuItem*> FItems;

    void TurnSiblingsOff();
};

X_EXCEPTION(EMenuError, Exception)

// A caption of a single "-" makes an item a separator line.
bool IsMenuSeparator(const TMenuItem* Item);

class TMenuWindow;

// A menu shown at a point of the screen, above every window:
//
//     auto* Menu = New<TPopupMenu>(Form);
//     Menu->Items()->Add(Item);
//     Menu->Popup(X, Y);                     // returns when it closed
//
// Popup runs the menu's own message loop (other messages go on being
// served) until the menu closes: an item chosen with the pointer or Enter,
// Esc on the menu itself, a press outside every level of it, WM_QUIT (which
// goes on to the loop outside) or CloseMenu. The pointer and the keys
// belong to the menu meanwhile (a grab on the screen). An item with
// sub-items opens them beside itself when the pointer rests on it or
// with Right or Enter; Left and Esc close the innermost sub-menu. The
// chosen item's OnClick runs after every window of the menu is gone.
// Handlers (OnPopup, the item's OnClick, anything the loop serves) may
// free the menu or its items: an open menu then closes without a choice.
// Keys reach the menu through the program's focused or active window, as
// the screen routes them.
class TPopupMenu : public TComponent {
    X_CLASS(TPopupMenu, TComponent)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;
    ~TPopupMenu() override;

    // The root item; its sub-items are the menu.
    TMenuItem* Items() const { return FItems; }
    // The component the menu was shown for (kept until it is freed).
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* Value);

    // X, Y: the menu's top-left corner on the screen; a menu that would
    // leave the monitor's work area opens to the left or upwards there. A
    // level taller than the work area fills its height and scrolls: arrows
    // at its top and bottom scroll while the pointer rests on them or
    // presses them, and the keys scroll to the row they highlight.
    virtual void Popup(Integer X, Integer Y);
    // Closes every level without a choice; Popup then returns.
    void CloseMenu();

    // While Popup runs: the levels shown (the menu, then each open
    // sub-menu), their windows and the highlighted row of each (-1 none).
    bool IsOpen() const { return FOpen; }
    Integer LevelCount() const { return Integer(FLevels.size()); }
    HWND LevelHandle(Integer Level) const;
    Integer HotIndex(Integer Level) const;
    // The screen rectangle of row Index of a level (items hidden are no
    // rows), where it lies as the level is scrolled now; empty when there
    // is no such row.
    TRect ItemRect(Integer Level, Integer Index) const;
    // The first row a scrolling level shows (0 for one that does not).
    Integer FirstShown(Integer Level) const;

    // Whether the icon or control it belongs to opens it on a right
    // click (on by default).
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool Value) { FAutoPopup = Value; }

    TNotifyEvent OnPopup;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool FAutoPopup = true;
    friend class TMenuWindow;
    TMenuItem* FItems = nullptr; // a sub-component
    TComponent* FPopupComponent = nullptr;
    std::vector<TMenuWindow*> FLevels; // owned while open
    TMenuItem* FChosen = nullptr;
    bool FOpen = false;
    TLifeMark FLife;

    // The menu loop's share of a message: true when it took it.
    bool MenuMessage(const MSG& Msg);
    void PointerMessage(const MSG& Msg);
    void KeyDown(UINT Key);
    // Shows Parent's sub-items as the next level, beside Anchor (screen).
    void OpenLevel(TMenuItem* Parent, TRect Anchor, bool Beside);
    // Closes the levels after Level (-1: every one).
    void CloseLevelsAfter(Integer Level);
    void Choose(TMenuItem* Item);
    // Where the screen point is: a level and its row, or -1.
    bool LevelAt(TPoint P, Integer& Level, Integer& Row) const;
    void SetHot(Integer Level, Integer Row);
    // Scrolls a level by Delta rows, its sub-menus closed; false at its end.
    bool ScrollLevel(Integer Level, Integer Delta);
};
