/*
 * Holds the check list's items and draws, scrolls and drives them. TCheckListBoxItems keeps each
 * text with its object and tick, and edits the owner's FItemIndex directly so the selection stays
 * on its item. Every change outside BeginUpdate/EndUpdate calls ItemsChanged, which refits the
 * scroll range and repaints. Geometry, hit tests and painting all start from UpdateScroll, so they
 * see the current range and position. Clicks on the tick box and Space go through ToggleByUser,
 * which reports whether the handler freed the control.
 */
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/Themes.h"
#include "platform/win/Input.h"
#include <algorithm>

X_REGISTER_CLASS(TCheckListBox)

// The texts with their objects and ticks, side by side, so that a tick
// moves with its text.
class TCheckListBoxItems : public TStrings {
    X_CLASS(TCheckListBoxItems, TStrings)
public:
    void Create(TCheckListBox* Owner) { FOwner = Owner; }

    Integer Count() const override { return Integer(FItems.size()); }
    void Insert(Integer Index, const String& S) override { InsertObject(Index, S, nullptr); }
    // Index may equal Count, which appends. The new item starts unticked.
    void InsertObject(Integer Index, const String& S, TObject* AObject) override
    {
        if (Index < 0 || Index > Count())
            Error(u"List index out of bounds (%d)", Index);
        FItems.insert(FItems.begin() + Index, { S, AObject, false });
        // A selection at or after the insert point moves down one; for example, selection 2 with
        // an insert at 2 becomes 3, still on its item.
        if (FOwner->FItemIndex >= Index)
            ++FOwner->FItemIndex;
        Changed();
    }
    void Delete(Integer Index) override
    {
        CheckIndex(Index);
        FItems.erase(FItems.begin() + Index);
        // Deleting the selected item leaves nothing selected.
        if (FOwner->FItemIndex == Index)
            FOwner->FItemIndex = -1;
        else if (FOwner->FItemIndex > Index)
            --FOwner->FItemIndex;
        Changed();
    }
    void Clear() override
    {
        FItems.clear();
        FOwner->FItemIndex = -1;
        Changed();
    }
    void Exchange(Integer Index1, Integer Index2) override
    {
        CheckIndex(Index1);
        CheckIndex(Index2);
        // Ticks and objects travel with their texts, while FItemIndex stays on its position.
        std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
        Changed();
    }
    // An out-of-range index reads as unticked instead of raising an error.
    bool Checked(Integer Index) const { return Index >= 0 && Index < Count() && FItems[size_t(Index)].Checked; }
    // The result tells the owner whether a repaint is needed. A tick does not change the scroll
    // range, so ItemsChanged is not called.
    bool SetChecked(Integer Index, bool Value)
    {
        if (Index < 0 || Index >= Count() || FItems[size_t(Index)].Checked == Value)
            return false;
        FItems[size_t(Index)].Checked = Value;
        return true;
    }

protected:
    String Get(Integer Index) const override
    {
        CheckIndex(Index);
        return FItems[size_t(Index)].Text;
    }
    void Put(Integer Index, const String& S) override
    {
        CheckIndex(Index);
        FItems[size_t(Index)].Text = S;
        Changed();
    }
    TObject* GetObject(Integer Index) const override
    {
        CheckIndex(Index);
        return FItems[size_t(Index)].Object;
    }
    void PutObject(Integer Index, TObject* AObject) override
    {
        CheckIndex(Index);
        // An object is never drawn, so replacing it triggers no refresh.
        FItems[size_t(Index)].Object = AObject;
    }
    void SetUpdateState(bool Updating) override
    {
        // When an update batch ends, the owner refreshes once for all its changes.
        if (!Updating)
            FOwner->ItemsChanged();
    }

private:
    struct TItem {
        String Text;
        TObject* Object;
        bool Checked;
    };
    void CheckIndex(Integer Index) const
    {
        if (Index < 0 || Index >= Count())
            Error(u"List index out of bounds (%d)", Index);
    }
    void Changed()
    {
        // Inside a BeginUpdate batch, refreshes are held until SetUpdateState.
        if (UpdateCount() == 0)
            FOwner->ItemsChanged();
    }
    TCheckListBox* FOwner = nullptr;
    std::vector<TItem> FItems;
};

X_REGISTER_CLASS(TCheckListBoxItems)

void TCheckListBox::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FItems.reset(New<TCheckListBoxItems>(this));
    FColor = clWindow;
    FTabStop = true;
    FWidth = 121;
    FHeight = 97;
    FControlStyle.Include(csOpaque);
}

TCheckListBox::TCheckListBox() = default;
TCheckListBox::~TCheckListBox() = default;

void TCheckListBox::CreateParams(TCreateParams& Params)
{
    inherited::CreateParams(Params);
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

TStrings* TCheckListBox::Items() const
{
    return FItems.get();
}

void TCheckListBox::SetItems(TStrings* Value)
{
    // Assigning the list to itself would clear the source before copying, so it is skipped.
    if (Value == FItems.get())
        return;
    FItems->BeginUpdate();
    FItems->Clear();
    // A null Value just clears the list. Copied items come in unticked.
    for (Integer I = 0; Value && I < Value->Count(); ++I)
        FItems->AddObject(Value->Strings(I), Value->Objects(I));
    FItems->EndUpdate();
}

bool TCheckListBox::Checked(Integer Index) const
{
    return FItems->Checked(Index);
}

void TCheckListBox::SetChecked(Integer Index, bool Value)
{
    if (FItems->SetChecked(Index, Value))
        Invalidate();
}

void TCheckListBox::SetItemIndex(Integer Value)
{
    if (Value < 0 || Value >= FItems->Count())
        Value = -1;
    if (Value == FItemIndex)
        return;
    FItemIndex = Value;
    // The item is scrolled just into view. For example, at position 5 with 4 rows showing items 5
    // to 8, selecting 10 moves the position to 7.
    if (Value >= 0) {
        UpdateScroll();
        if (Value < FScroll.Position())
            FScroll.SetPosition(Value);
        else if (Value >= FScroll.Position() + VisibleCount())
            FScroll.SetPosition(Value - VisibleCount() + 1);
    }
    Invalidate();
}

void TCheckListBox::SetTopIndex(Integer Value)
{
    // The range is refreshed first so the new position is taken against the current item count.
    // The list repaints only when SetPosition reports a move.
    UpdateScroll();
    if (FScroll.SetPosition(Value))
        Invalidate();
}

Integer TCheckListBox::CheckSize()
{
    TCustomStyleServices* Style = StyleServices();
    // The box width comes from the current style's unchecked check box.
    return Style->GetElementSize(Style->GetElementDetails(teCheckBoxUnchecked)).X;
}

Integer TCheckListBox::ItemHeight()
{
    // The row fits both a line of text and the tick box, plus 3 pixels.
    return std::max(MeasureText(FFont.get(), u"Wg").cy, CheckSize()) + 3;
}

Integer TCheckListBox::VisibleCount()
{
    // At least one row counts as visible, so paging and scrolling never use zero.
    return std::max<Integer>(ClientRect().Height() / ItemHeight(), 1);
}

void TCheckListBox::UpdateScroll()
{
    FScroll.SetRange(FItems->Count(), VisibleCount());
    // The position is re-applied after the range changes, so it is taken against the new range.
    FScroll.SetPosition(FScroll.Position());
}

TRect TCheckListBox::ItemRect(Integer Index)
{
    UpdateScroll();
    const Integer H = ItemHeight();
    // Rows above the top item get negative tops.
    const Integer Top = (Index - FScroll.Position()) * H;
    // Rows stop at the scroll strip when a bar is shown.
    const Integer Right = FScroll.Needed() ? ScrollStrip().Left : ClientRect().Right;
    return { 0, Top, Right, Top + H };
}

TRect TCheckListBox::CheckRect(Integer Index)
{
    const TRect Item = ItemRect(Index);
    const Integer S = CheckSize();
    const Integer Top = Item.Top + (Item.Height() - S) / 2;
    return { Item.Left + 2, Top, Item.Left + 2 + S, Top + S };
}

Integer TCheckListBox::ItemAtPos(TPoint P)
{
    UpdateScroll();
    const TRect C = ClientRect();
    if (P.X < C.Left || P.Y < C.Top || P.Y >= C.Bottom || P.X >= (FScroll.Needed() ? ScrollStrip().Left : C.Right))
        return -1;
    // For example, with 18-pixel rows at position 3, Y 40 is row 2 on screen, so item 5.
    const Integer Index = FScroll.Position() + P.Y / ItemHeight();
    return Index < FItems->Count() ? Index : -1;
}

void TCheckListBox::ItemsChanged()
{
    UpdateScroll();
    Invalidate();
}

void TCheckListBox::Resize()
{
    UpdateScroll();
    inherited::Resize();
}

void TCheckListBox::ClickCheck()
{
    // The handler is copied first, so it still runs even if it reassigns OnClickCheck.
    if (TNotifyEvent Handler = OnClickCheck)
        Handler(this);
}

bool TCheckListBox::ToggleByUser(Integer Index)
{
    // The tick changes before OnClickCheck runs. The watch then tells whether the handler freed
    // the list.
    TLifeWatch Watch(FLife);
    SetChecked(Index, !Checked(Index));
    ClickCheck();
    return !Watch.Freed();
}

void TCheckListBox::Paint()
{
    TCanvas* C = Canvas();
    const TRect Client = ClientRect();
    UpdateScroll();
    C->Brush()->SetColor(FColor);
    C->FillRect(Client);
    TCustomStyleServices* Style = StyleServices();
    for (Integer I = FScroll.Position(); I < FItems->Count(); ++I) {
        const TRect Item = ItemRect(I);
        // Drawing stops at the first row below the client area.
        if (Item.Top >= Client.Bottom)
            break;
        const TRect Box = CheckRect(I);
        const bool Ticked = Checked(I);
        Style->DrawElement(C, Style->GetElementDetails(Ticked ? teCheckBoxChecked : teCheckBoxUnchecked), Box);
        const TRect Text { Box.Right + 3, Item.Top, Item.Right, Item.Bottom };
        const bool Sel = I == FItemIndex;
        if (Sel) {
            C->Brush()->SetColor(Focused() ? clHighlight : clBtnFace);
            C->FillRect(Text);
        }
        DrawControlText(C, FItems->Strings(I), { Text.Left + 2, Text.Top, Text.Right - 2, Text.Bottom },
            !FEnabled              ? clGrayText
                : Sel && Focused() ? clHighlightText
                                   : clWindowText);
        if (Sel && Focused())
            DrawFocusFrame(C, Text);
    }
    if (FScroll.Needed())
        FScroll.Paint(C, ScrollStrip());
}

void TCheckListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    inherited::MouseDown(Button, Shift, X, Y);
    // Mouse handlers reached through the inherited call may free the control, so nothing is
    // touched after that.
    if (Watch.Freed() || Button != mbLeft)
        return;
    UpdateScroll();
    // Clicks on the strip go to the scroll bar only.
    if (FScroll.Needed() && X >= ScrollStrip().Left) {
        if (FScroll.MouseDown({ X, Y }, ScrollStrip()))
            Invalidate();
        return;
    }
    const Integer Index = ItemAtPos({ X, Y });
    if (Index < 0)
        return;
    // The item is selected before its tick toggles, so OnClickCheck sees it selected.
    SetItemIndex(Index);
    // The tick toggles from the box and the space before the text.
    const TRect Box = CheckRect(Index);
    // The strip to the left of the box and 2 pixels past it toggle the tick; a disabled list only
    // selects.
    if (X < Box.Right + 2 && FEnabled)
        ToggleByUser(Index);
}

bool TCheckListBox::WantsKey(Word Key)
{
    return Key == VK_SPACE || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_HOME || Key == VK_END ||
        inherited::WantsKey(Key);
}

void TCheckListBox::KeyDown(Word& Key, TShiftState Shift)
{
    TLifeWatch Watch(FLife);
    inherited::KeyDown(Key, Shift);
    // A Key of 0 means an earlier handler took the key.
    if (Watch.Freed() || Key == 0 || FItems->Count() == 0)
        return;
    if (Key == VK_SPACE) {
        Key = 0;
        if (FItemIndex >= 0)
            ToggleByUser(FItemIndex);
        return;
    }
    const Integer Page = VisibleCount();
    Integer Next;
    switch (Key) {
    case VK_UP:
    // With nothing selected (-1), Up gives -2, which the clamp turns into 0; Down gives 0.
    case VK_LEFT: Next = FItemIndex - 1; break;
    case VK_DOWN:
    case VK_RIGHT: Next = FItemIndex + 1; break;
    case VK_PRIOR: Next = FItemIndex - Page; break;
    case VK_NEXT: Next = FItemIndex + Page; break;
    case VK_HOME: Next = 0; break;
    case VK_END: Next = FItems->Count() - 1; break;
    default: return;
    }
    Key = 0;
    // Page, Home and End are all clamped into the list, so paging past either end stops on the
    // first or last item.
    SetItemIndex(std::clamp(Next, 0, FItems->Count() - 1));
}
