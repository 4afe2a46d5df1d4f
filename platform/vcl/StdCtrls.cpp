/*
 * Implements the drawn combo box and its drop-down list. The box keeps the items, the selected
 * index and the text. The list is a popup window, made as a child component of the box, that reads
 * the box's items and ItemHeight. Both the box and the list paint each item through PaintItem,
 * which sends CN_DRAWITEM to CNDrawItem and from there to DrawItem or OnDrawItem. SetDroppedDown
 * opens and closes the list. Choose, called from the list or from Enter, selects an item, closes
 * the list and then runs Click and Select.
 */
#include "platform/vcl/StdCtrls.h"
#include "platform/gdi/Colors.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/Monitors.h"
#include "platform/win/Painting.h"
#include <algorithm>

X_REGISTER_CLASS(TCustomComboBox)
X_REGISTER_CLASS(TComboBox)

X_MESSAGES(TCustomComboBox)
{
    X_MESSAGE(CN_DRAWITEM, CNDrawItem);
    X_MESSAGE(CM_ENABLEDCHANGED, CMEnabledChanged);
    X_MESSAGE(CM_TEXTCHANGED, CMTextChanged);
}

// Each ODS bit that is set adds its state item, and bits without an entry are ignored. For
// example, ODS_SELECTED|ODS_FOCUS gives {odSelected, odFocused}.
TOwnerDrawState OwnerDrawStateFromBits(UINT Bits)
{
    TOwnerDrawState S;
    const std::pair<UINT, TOwnerDrawStateItem> Map[] = {
        { ODS_SELECTED, odSelected },
        { ODS_GRAYED, odGrayed },
        { ODS_DISABLED, odDisabled },
        { ODS_CHECKED, odChecked },
        { ODS_FOCUS, odFocused },
        { ODS_DEFAULT, odDefault },
        { ODS_HOTLIGHT, odHotLight },
        { ODS_INACTIVE, odInactive },
        { ODS_NOACCEL, odNoAccel },
        { ODS_NOFOCUSRECT, odNoFocusRect },
        { ODS_COMBOBOXEDIT, odComboBoxEdit },
    };
    for (const auto& [Bit, Item] : Map)
        if (Bits & Bit)
            S.Include(Item);
    return S;
}

// The drop-down list: a window over the others that does not take the
// keyboard (the box keeps it) and holds the pointer while it is open.
class TComboListWindow : public TCustomControl {
    X_CLASS_TEMPLATE(TComboListWindow, TCustomControl, u"TComboListWindow")
public:
    // Combo is set directly after the list is made in the box's Create, before any Open. Hot -1
    // marks no row.
    TCustomComboBox* Combo = nullptr;
    Integer Hot = -1;
    TStripScrollBar Scroll;

    void Create(TComponent* AOwner) override
    {
        inherited::Create(AOwner);
        FVisible = false;
        // The list manages the capture itself; a press must not end it.
        FControlStyle.Exclude(csCaptureMouse);
        FControlStyle.Exclude(csDoubleClicks);
    }

    // Visible rows are the item count capped by DropDownCount, and 0 when there are no items.
    Integer Rows() const { return std::min(Combo->Items()->Count(), Combo->DropDownCount()); }
    // Inside the one-pixel frame: the rows, then the scroll bar when needed.
    TRect Inside()
    {
        const TRect C = ClientRect();
        return { C.Left + 1, C.Top + 1, C.Right - 1, C.Bottom - 1 };
    }
    TRect ScrollStrip()
    {
        const TRect I = Inside();
        return { I.Right - GetSystemMetrics(SM_CXVSCROLL), I.Top, I.Right, I.Bottom };
    }
    TRect RowsRect()
    {
        const TRect I = Inside();
        return { I.Left, I.Top, Scroll.Needed() ? ScrollStrip().Left : I.Right, I.Bottom };
    }
    // The item under a client point, -1 for none.
    Integer ItemAt(TPoint P)
    {
        const TRect R = RowsRect();
        if (P.X < R.Left || P.X >= R.Right || P.Y < R.Top || P.Y >= R.Bottom)
            return -1;
        // Rows count from the scroll position. With Position 3, ItemHeight 16 and a point 40
        // pixels below the top, the item is 3 + 2 = 5.
        const Integer Index = Scroll.Position() + (P.Y - R.Top) / Combo->ItemHeight();
        return Index < Combo->Items()->Count() ? Index : -1;
    }
    void MakeVisible(Integer Index)
    {
        if (Index < 0)
            return;
        // The list scrolls only as far as needed. With 8 rows, Position 0 and Index 10, the
        // position becomes 3, so item 10 is the last visible row.
        if (Index < Scroll.Position())
            Scroll.SetPosition(Index);
        else if (Index >= Scroll.Position() + Rows())
            Scroll.SetPosition(Index - Rows() + 1);
    }
    void SetHot(Integer Index)
    {
        if (Index == Hot)
            return;
        Hot = Index;
        MakeVisible(Index);
        Invalidate();
    }

    void Open()
    {
        const Integer Count = Combo->Items()->Count();
        // The list shows at least one row even when empty, plus 2 for the frame. For example, 20
        // items, DropDownCount 8 and ItemHeight 16 give a height of 130.
        const Integer H = std::max(Rows(), 1) * Combo->ItemHeight() + 2;
        TPoint Below = Combo->ClientToScreen({ 0, Combo->Height() });
        Integer W = std::max(Combo->Width(), Combo->DroppedWidth());
        // Above the box when the list would leave the monitor; a wide list
        // stays on it.
        MONITORINFOEX Info;
        if (GetMonitorInfo(MonitorFromPoint({ Below.X, Below.Y }, MONITOR_DEFAULTTONEAREST), &Info)) {
            if (Below.Y + H > Info.rcWork.bottom)
                Below.Y = Combo->ClientToScreen({ 0, 0 }).Y - H;
            // The width is capped at the work area but never narrower than the box, and the list
            // shifts left when it would pass the right edge.
            W = std::max(std::min<Integer>(W, Info.rcWork.right - Info.rcWork.left), Combo->Width());
            if (Below.X + W > Info.rcWork.right)
                Below.X = std::max<Integer>(Info.rcWork.right - W, Info.rcWork.left);
        }
        SetBounds(Below.X, Below.Y, W, H);
        // The range is set before the position, then the view resets to the top and scrolls to the
        // selected item.
        Scroll.SetRange(Count, Rows());
        Hot = Combo->ItemIndex();
        Scroll.SetPosition(0);
        MakeVisible(Hot);
        // A release chooses only after the pointer has moved over a row or pressed in the list, so
        // a release before either of these picks nothing.
        Tracking = false;
        SetVisible(true);
        SetCaptureControl(this);
    }
    void Close()
    {
        if (MouseCapture())
            SetCaptureControl(nullptr);
        SetVisible(false);
    }

protected:
    bool Tracking = false;

    void CreateParams(TCreateParams& Params) override
    {
        inherited::CreateParams(Params);
        Params.Style = WS_POPUP | WS_CLIPSIBLINGS;
        // A tool window that is not activated leaves the activation where it is. Its owner is the
        // box's top parent window when that has a handle.
        Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
        TWinControl* Top = ControlsDetail::TopParent(Combo);
        Params.WndParent = Top && Top->HandleAllocated() ? Top->Handle() : nullptr;
    }
    // Showing follows FVisible alone.
    bool Showing() const override { return FVisible; }

    void PaintWindow(HDC Dc) override
    {
        const TRect C = ClientRect();
        FillDCRect(Dc, { C.Left, C.Top, C.Right, C.Top + 1 }, clWindowFrame);
        FillDCRect(Dc, { C.Left, C.Bottom - 1, C.Right, C.Bottom }, clWindowFrame);
        FillDCRect(Dc, { C.Left, C.Top, C.Left + 1, C.Bottom }, clWindowFrame);
        FillDCRect(Dc, { C.Right - 1, C.Top, C.Right, C.Bottom }, clWindowFrame);
        const TRect R = RowsRect();
        const Integer Height = Combo->ItemHeight();
        Integer Y = R.Top;
        // Painting starts at the scroll position and cuts the last row at the bottom. The space
        // below the last item is filled with the window colour.
        for (Integer I = Scroll.Position(); I < Combo->Items()->Count() && Y < R.Bottom; ++I, Y += Height)
            Combo->PaintItem(Dc, I, { R.Left, Y, R.Right, std::min(Y + Height, R.Bottom) },
                I == Hot ? ODS_SELECTED : 0);
        if (Y < R.Bottom)
            FillDCRect(Dc, { R.Left, Y, R.Right, R.Bottom }, clWindow);
        if (Scroll.Needed()) {
            // The canvas borrows Dc only while the scroll bar paints, and it is cleared
            // afterwards.
            static_cast<TControlCanvas*>(Canvas())->SetHandle(Dc);
            Scroll.Paint(Canvas(), ScrollStrip());
            static_cast<TControlCanvas*>(Canvas())->SetHandle(nullptr);
        }
    }

    void MouseMove(TShiftState Shift, Integer X, Integer Y) override
    {
        // While the thumb is dragged, moves go to the scroll bar only and no row turns hot.
        if (Scroll.Dragging()) {
            if (Scroll.MouseMove({ X, Y }, ScrollStrip()))
                Invalidate();
            return;
        }
        const Integer Index = ItemAt({ X, Y });
        if (Index >= 0) {
            Tracking = true;
            SetHot(Index);
        }
    }
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override
    {
        const TRect C = ClientRect();
        // The list holds the pointer while open, so presses outside it arrive here with
        // coordinates outside the client area.
        if (X < 0 || Y < 0 || X >= C.Width() || Y >= C.Height()) {
            // A press anywhere else closes the list without a choice.
            Combo->SetDroppedDown(false);
            return;
        }
        if (Scroll.Needed() && X >= ScrollStrip().Left) {
            if (Scroll.MouseDown({ X, Y }, ScrollStrip()))
                Invalidate();
            return;
        }
        Tracking = true;
    }
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override
    {
        if (Scroll.Dragging()) {
            Scroll.MouseUp();
            return;
        }
        const Integer Index = ItemAt({ X, Y });
        if (Index >= 0 && Tracking)
            Combo->Choose(Index);
    }
    bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override
    {
        // The integer division counts whole notches: a delta of 120 scrolls 3 rows up, and a delta
        // below 120 scrolls none. Returning true marks the wheel handled even when the list did
        // not move.
        if (Scroll.SetPosition(Scroll.Position() - WheelDelta / WHEEL_DELTA * 3))
            Invalidate();
        return true;
    }
};

void TCustomComboBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FItems = MakeOwned<TStringList>();
    // Every change to the items goes through ItemsChanged.
    FItems->OnChange = [this](TObject* Sender) { ItemsChanged(Sender); };
    FCanvas = MakeOwned<TControlCanvas>();
    FCanvas->SetControl(this);
    FColor = clWindow;
    FTabStop = true;
    FWidth = 145;
    // The box is an item high plus 6 for its frame, so 16 gives 22.
    FHeight = FItemHeight + 6;
    FList = New<TComboListWindow>(this);
    FList->Combo = this;
}

void TCustomComboBox::BeforeDestruction()
{
    // The list is closed first so it hides and gives up the pointer while it still exists. FList
    // is nulled after the inherited call, so DroppedDown and SetDroppedDown then see no list.
    if (FList)
        FList->Close();
    inherited::BeforeDestruction();
    FList = nullptr;
}

TCustomComboBox::~TCustomComboBox() = default;

void TCustomComboBox::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    Params.Style |= WS_TABSTOP;
}

void TCustomComboBox::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight)
{
    // A box is as high as an item and its frame, as the system's are.
    if (FStyle != csSimple)
        AHeight = FItemHeight + 6;
    inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TCustomComboBox::ItemsChanged(TObject*)
{
    // A selection past the new end is dropped: with 3 items and index 2, deleting one item sets
    // the index to -1.
    if (FItemIndex >= FItems->Count())
        FItemIndex = -1;
    Invalidate();
    if (DroppedDown()) {
        // The rows of an open list may change with the count, so its scroll range is set again.
        FList->Scroll.SetRange(FItems->Count(), FList->Rows());
        FList->Invalidate();
    }
}

void TCustomComboBox::SetItemIndex(Integer Value)
{
    // Any index outside -1 to count less one selects nothing. The text follows the selected item,
    // or becomes empty when none is selected.
    if (Value < -1 || Value >= FItems->Count())
        Value = -1;
    if (FItemIndex == Value)
        return;
    FItemIndex = Value;
    FText = Value >= 0 ? FItems->Strings(Value) : String();
    Invalidate();
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    // SetBounds applies the height rule again for the new style.
    SetBounds(FLeft, FTop, FWidth, FHeight);
    RecreateWnd();
}

void TCustomComboBox::SetItemHeight(Integer Value)
{
    // Heights below 1 are ignored.
    if (Value < 1 || Value == FItemHeight)
        return;
    FItemHeight = Value;
    SetBounds(FLeft, FTop, FWidth, FHeight);
    Invalidate();
}

void TCustomComboBox::SetSorted(bool Value)
{
    FSorted = Value;
    FItems->SetSorted(Value);
}

bool TCustomComboBox::DroppedDown() const
{
    return FList && FList->Visible();
}

HWND TCustomComboBox::ListHandle() const
{
    return DroppedDown() && FList->HandleAllocated() ? FList->Handle() : nullptr;
}

void TCustomComboBox::SetDroppedDown(bool Value)
{
    if (Value == DroppedDown() || !FList)
        return;
    TLifeWatch Watch(FLife);
    if (Value) {
        // OnDropDown runs before Open, so items added by the handler are measured when the list
        // opens. The box stops here if the handler freed it.
        DropDown();
        if (Watch.Freed())
            return;
        FList->Open();
    } else {
        // The list is hidden before OnCloseUp runs.
        FList->Close();
        CloseUp();
    }
    if (!Watch.Freed())
        Invalidate();
}

void TCustomComboBox::Choose(Integer Index)
{
    TLifeWatch Watch(FLife);
    // Changed is taken before the index is set, so choosing the item already selected only closes
    // the list and runs no events.
    const bool Changed = Index != FItemIndex;
    SetItemIndex(Index);
    SetDroppedDown(false);
    if (Watch.Freed() || !Changed)
        return;
    Click();
    if (!Watch.Freed())
        Select();
}

void TCustomComboBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State)
{
    // A handler replaces the default drawing entirely.
    if (const TDrawItemEvent Handler = OnDrawItem) {
        Handler(this, Index, Rect, State);
        return;
    }
    FCanvas->FillRect(Rect);
    if (Index >= 0 && Index < FItems->Count())
        DrawControlText(FCanvas.get(), FItems->Strings(Index), { Rect.Left + 2, Rect.Top, Rect.Right, Rect.Bottom },
            State.Contains(odSelected) ? clHighlightText : clWindowText);
}

void TCustomComboBox::CNDrawItem(TMessage& Message)
{
    auto* Item = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
    if (!Item)
        return;
    const TOwnerDrawState State = OwnerDrawStateFromBits(Item->itemState);
    const TRect R { Item->rcItem.left, Item->rcItem.top, Item->rcItem.right, Item->rcItem.bottom };
    FCanvas->SetHandle(Item->hDC);
    // The watch lets the box skip clearing the canvas handle when drawing freed it.
    TLifeWatch Watch(FLife);
    // Items are drawn in the box's font, as its size and the screen's
    // resolution have it.
    FCanvas->Font()->Assign(Font());
    // Selected items get the highlight brush and others the box colour. Item -1 only fills its
    // rectangle.
    FCanvas->Brush()->SetColor(Item->itemID >= 0 && State.Contains(odSelected) ? clHighlight : FColor);
    if (Item->itemID >= 0)
        DrawItem(Item->itemID, R, State);
    else
        FCanvas->FillRect(R);
    if (!Watch.Freed())
        FCanvas->SetHandle(nullptr);
    // Result 1 marks the item as drawn.
    Message.Result = 1;
}

void TCustomComboBox::PaintItem(HDC Dc, Integer Index, const TRect& R, UINT State)
{
    DRAWITEMSTRUCT Item;
    Item.itemID = Index;
    // The disabled bit follows the box. The item's object, or 0 when Index is out of range, goes
    // in itemData.
    Item.itemState = State | (FEnabled ? 0 : ODS_DISABLED);
    Item.hwndItem = HandleAllocated() ? Handle() : nullptr;
    Item.hDC = Dc;
    Item.rcItem = { R.Left, R.Top, R.Right, R.Bottom };
    Item.itemData = Index >= 0 && Index < FItems->Count() ? ULONG_PTR(FItems->Objects(Index)) : 0;
    Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&Item));
}

TRect TCustomComboBox::ButtonRect()
{
    const TRect C = ClientRect();
    // The button sits inside the one-pixel frame and is as wide as a system vertical scroll bar.
    return { C.Right - 1 - GetSystemMetrics(SM_CXVSCROLL), C.Top + 1, C.Right - 1, C.Bottom - 1 };
}

void TCustomComboBox::PaintWindow(HDC Dc)
{
    const TRect C = ClientRect();
    const TColor Frame = Focused() ? clHighlight : clBtnShadow;
    FillDCRect(Dc, { C.Left, C.Top, C.Right, C.Top + 1 }, Frame);
    FillDCRect(Dc, { C.Left, C.Bottom - 1, C.Right, C.Bottom }, Frame);
    FillDCRect(Dc, { C.Left, C.Top, C.Left + 1, C.Bottom }, Frame);
    FillDCRect(Dc, { C.Right - 1, C.Top, C.Right, C.Bottom }, Frame);
    const TRect Button = ButtonRect();
    const TRect Edit { C.Left + 1, C.Top + 1, Button.Left, C.Bottom - 1 };
    UINT State = ODS_COMBOBOXEDIT;
    // The selected look needs the focus, a closed list and a selected item.
    if (Focused() && !DroppedDown() && FItemIndex >= 0)
        State |= ODS_SELECTED | ODS_FOCUS;
    TLifeWatch Watch(FLife);
    PaintItem(Dc, FItemIndex, Edit, State);
    if (Watch.Freed())
        return;
    // A box with an edit part shows its text when it is no item's.
    if (FItemIndex < 0 && HasEditPart() && !FText.empty()) {
        FCanvas->SetHandle(Dc);
        FCanvas->Font()->Assign(Font());
        DrawControlText(FCanvas.get(), FText, { Edit.Left + 2, Edit.Top, Edit.Right, Edit.Bottom },
            FEnabled ? clWindowText : clGrayText);
        FCanvas->SetHandle(nullptr);
    }
    FillDCRect(Dc, Button, DroppedDown() ? clBtnShadow : clBtnFace);
    // The arrow: a small triangle pointing down.
    const Integer Cx = Button.Left + Button.Width() / 2, Cy = Button.Top + Button.Height() / 2;
    // Rows of 7, 5, 3 and 1 pixels: Row 0 spans Cx - 3 to Cx + 4, and Row 3 spans Cx to Cx + 1.
    for (Integer Row = 0; Row < 4; ++Row)
        FillDCRect(Dc, { Cx - 3 + Row, Cy - 2 + Row, Cx + 4 - Row, Cy - 1 + Row }, FEnabled ? clBtnText : clGrayText);
}

void TCustomComboBox::CMTextChanged(TMessage& Message)
{
    X_INHERITED_MESSAGE(Message);
    Invalidate();
}

void TCustomComboBox::CMEnabledChanged(TMessage& Message)
{
    // Disabling closes the list before the inherited handling.
    if (!FEnabled)
        SetDroppedDown(false);
    X_INHERITED_MESSAGE(Message);
}

void TCustomComboBox::Change()
{
    Fire(OnChange);
}

void TCustomComboBox::Select()
{
    // Without OnSelect, a selection runs OnChange instead.
    if (OnSelect)
        Fire(OnSelect);
    else
        Change();
}

void TCustomComboBox::DropDown()
{
    Fire(OnDropDown);
}

void TCustomComboBox::CloseUp()
{
    Fire(OnCloseUp);
}

bool TCustomComboBox::WantsKey(Word Key)
{
    // Enter and Escape are taken only while the list is open.
    return Key == VK_UP || Key == VK_DOWN || ((Key == VK_RETURN || Key == VK_ESCAPE) && DroppedDown());
}

void TCustomComboBox::KeyDown(Word& Key, TShiftState Shift)
{
    TLifeWatch Watch(FLife);
    inherited::KeyDown(Key, Shift);
    // A Key of 0 means the inherited handling already took the key.
    if (Watch.Freed() || Key == 0)
        return;
    if (DroppedDown()) {
        switch (Key) {
        // Up from no hot row gives 0. Down stops at the last item, and on an empty list it gives
        // -1.
        case VK_UP: FList->SetHot(std::max(FList->Hot - 1, 0)); break;
        case VK_DOWN: FList->SetHot(std::min(FList->Hot + 1, FItems->Count() - 1)); break;
        // Enter chooses the hot row, or the selected item when no row is hot.
        case VK_RETURN: Choose(FList->Hot >= 0 ? FList->Hot : FItemIndex); break;
        case VK_ESCAPE: SetDroppedDown(false); break;
        case VK_F4: SetDroppedDown(false); break;
        // Other keys keep their value and are left to others.
        default: return;
        }
        Key = 0;
        return;
    }
    if (Key == VK_F4 || (Key == VK_DOWN && Shift.Contains(ssAlt))) {
        SetDroppedDown(true);
        Key = 0;
        return;
    }
    Integer Next = FItemIndex;
    switch (Key) {
    // Up with no selection picks item 0. On an empty list, Down and End give -1, which the test
    // below ignores.
    case VK_UP: Next = std::max(FItemIndex - 1, 0); break;
    case VK_DOWN: Next = std::min(FItemIndex + 1, FItems->Count() - 1); break;
    case VK_HOME: Next = 0; break;
    case VK_END: Next = FItems->Count() - 1; break;
    default: return;
    }
    Key = 0;
    if (Next >= 0 && Next != FItemIndex) {
        SetItemIndex(Next);
        // Select is skipped when Click freed the box.
        Click();
        if (!Watch.Freed())
            Select();
    }
}

void TCustomComboBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    inherited::MouseDown(Button, Shift, X, Y);
    // Each left press toggles the list open or closed.
    if (!Watch.Freed() && Button == mbLeft)
        SetDroppedDown(!DroppedDown());
}
