// The tool bar: a row of tool buttons showing pictures of its image lists,
// laid out left to right in the order they were put on it, each
// ButtonWidth x ButtonHeight; a button with Wrap ends its row, and a
// Wrapable bar starts a new row where the next button would not fit.
//
//     auto* Bar = New<TToolBar>(Form);
//     Bar->SetParent(Form);
//     Bar->SetAlign(alTop);
//     Bar->SetImages(Icons);
//     Bar->SetHotImages(HotIcons);            // under the pointer
//     Bar->SetButtonSize(32, 29);
//     auto* Share = New<TToolButton>(Bar);
//     Share->SetParent(Bar);
//     Share->SetAction(ShareAction);          // caption, hint, image, enabled
//
// Styles: a plain button clicks; a check button stays down until clicked
// again (Grouped neighbours of that style form a group with one down,
// none with AllowAllUp); a drop-down button opens its DropdownMenu under
// it from the arrow at its right; separators are gaps, dividers gaps with
// an etched line. Buttons are flat: the frame shows under the pointer
// and while down.
#pragma once
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"
#include <vector>

class TBasicAction;
class TPopupMenu;
class TToolBar;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolButton : public TGraphicControl {
    X_CLASS(TToolButton, TGraphicControl)
    X_DECLARE_MESSAGES(TToolButton)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;

    TToolButtonStyle Style() const { return FStyle; }
    void SetStyle(TToolButtonStyle Value);
    // A picture of the bar's lists; -1 for none.
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer Value);
    // A check button's state; a button of a group that goes down puts the
    // others of its group up.
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    bool Grouped() const { return FGrouped; }
    void SetGrouped(bool Value) { FGrouped = Value; }
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
    // The next button starts a new row.
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value);
    TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(TPopupMenu* Value);
    // The action gives caption, hint, enabled, checked (as Down), visible
    // and its image; a click executes it.
    TBasicAction* Action() const { return FAction; }
    void SetAction(TBasicAction* Value);

    // The bar the button stands on, null for none.
    TToolBar* ToolBar() const;
    // Under the pointer now.
    bool Hot() const { return FPress.Hovered(); }
    // The drop-down arrow's part of the button, empty for other styles.
    TRect ArrowRect();

    void Click() override;
    // The arrow part of a drop-down button opens the menu, and a separator
    // is no button: neither is a button part.
    bool HitButton(TPoint P) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    void Paint() override;
    // A press on the arrow part opens the drop-down menu.
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void PressLookChanged() override { Invalidate(); }

    void CMTextChanged(TMessage& Message);

private:
    void ActionChanged();
    // The grouped check buttons next to this one, this one included.
    std::vector<TToolButton*> Group();
    void OpenDropdownMenu();
    void Rearrange();

    TToolButtonStyle FStyle = tbsButton;
    Integer FImageIndex = -1;
    bool FDown = false;
    bool FGrouped = false;
    bool FAllowAllUp = false;
    bool FWrap = false;
    // Its drop-down menu runs.
    bool FMenuOpen = false;
    TPopupMenu* FDropdownMenu = nullptr;
    TBasicAction* FAction = nullptr;
};

class TToolBar : public TCustomControl {
    X_CLASS(TToolBar, TCustomControl)
public:
    void Create(TComponent* AOwner) override;
    void BeforeDestruction() override;

    // The buttons in bar order.
    Integer ButtonCount() const { return Integer(FButtons.size()); }
    TToolButton* Buttons(Integer Index) const { return FButtons[size_t(Index)]; }
    // Rows in use after the last arrangement.
    Integer RowCount() const { return FRowCount; }

    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    // Pictures under the pointer; without them Images.
    TCustomImageList* HotImages() const { return FHotImages; }
    void SetHotImages(TCustomImageList* Value);
    // Pictures of disabled buttons; without them Images greyed.
    TCustomImageList* DisabledImages() const { return FDisabledImages; }
    void SetDisabledImages(TCustomImageList* Value);
    Integer ButtonWidth() const { return FButtonWidth; }
    Integer ButtonHeight() const { return FButtonHeight; }
    void SetButtonSize(Integer AWidth, Integer AHeight);
    void SetButtonWidth(Integer Value) { SetButtonSize(Value, FButtonHeight); }
    void SetButtonHeight(Integer Value) { SetButtonSize(FButtonWidth, Value); }
    // Captions under the pictures (beside them with List); buttons widen
    // to their caption.
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool Value);
    bool List() const { return FList; }
    void SetList(bool Value);
    bool Wrapable() const { return FWrapable; }
    void SetWrapable(bool Value);
    // Room before the first button of each row.
    Integer Indent() const { return FIndent; }
    void SetIndent(Integer Value);
    // The width of the drop-down arrow part at the screen's DPI.
    static Integer DropDownWidth();

    // Lays the buttons out again.
    void ArrangeButtons();
    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    void Paint() override;
    void Resize() override;
    void ChildBoundsChanged(TControl* Child) override;

private:
    void AssignImages(TCustomImageList*& Field, TCustomImageList* Value);
    // The width a button takes in its row.
    Integer ButtonExtent(TToolButton* Button);

    std::vector<TToolButton*> FButtons;
    TCustomImageList* FImages = nullptr;
    TCustomImageList* FHotImages = nullptr;
    TCustomImageList* FDisabledImages = nullptr;
    Integer FButtonWidth = 23;
    Integer FButtonHeight = 22;
    Integer FIndent = 0;
    Integer FRowCount = 0;
    bool FShowCaptions = false;
    bool FList = false;
    bool FWrapable = true;
    bool FArranging = false;
};
