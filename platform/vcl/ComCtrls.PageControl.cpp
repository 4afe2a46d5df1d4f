/*
 * A tabbed container: TPageControl keeps an ordered FPages list of TTabSheet children, draws a tab
 * strip for those whose tab is visible, and shows only FActivePage, sized to DisplayRect. A sheet
 * joins or leaves the list through its own SetParent, which calls InsertPage and RemovePage, while
 * PageIndex, SetPageIndex and TabIndex read or reorder the control's list. SetActivePage switches
 * pages without events; clicks, arrow keys and dialog keys go through ChangeActivePageByUser,
 * which asks OnChanging first and fires OnChange after. TLifeWatch guards stop work wherever a
 * handler or a focus change could free the control mid-call.
 */
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ControlsDetail.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win/Input.h"
#include <algorithm>

X_REGISTER_CLASS(TTabSheet)
X_REGISTER_CLASS(TPageControl)

X_MESSAGES(TPageControl)
{
    // Routes dialog keys to CMDialogKey, which can turn them into page switches.
    X_MESSAGE(CM_DIALOGKEY, CMDialogKey);
}

namespace {

// TabPadding pads each tab caption on both sides and adds to the text height; Border is the margin
// around the tab strip and the page frame.
constexpr Integer TabPadding = 6, Border = 2;

}

// ---- TTabSheet ----

void TTabSheet::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FControlStyle.Include(csAcceptsControls);
    // Sheets start hidden; the page control shows only its active one.
    FVisible = false;
}

void TTabSheet::BeforeDestruction()
{
    // Leaving the control first lets it hand the active page on and drop this sheet from FPages
    // before the sheet goes.
    SetPageControl(nullptr);
    inherited::BeforeDestruction();
}

void TTabSheet::SetPageControl(TPageControl* Value)
{
    SetParent(Value);
}

void TTabSheet::SetParent(TWinControl* AParent)
{
    // Reparenting to the same control is a no-op, so the sheet keeps its place in FPages.
    if (AParent == FParent)
        return;
    if (FPageControl) {
        // Unlinked before the reparent, while the sheet is still in the list, so RemovePage can
        // find the next page from its position.
        FPageControl->RemovePage(this);
        FPageControl = nullptr;
    }
    inherited::SetParent(AParent);
    // Only a TPageControl parent makes the sheet a page; any other parent leaves FPageControl
    // null.
    if (auto* Pages = dynamic_cast<TPageControl*>(AParent)) {
        FPageControl = Pages;
        Pages->InsertPage(this);
    }
}

Integer TTabSheet::PageIndex() const
{
    if (!FPageControl)
        return -1;
    const auto& Pages = FPageControl->FPages;
    // The position counts sheets with hidden tabs too.
    return Integer(std::ranges::find(Pages, this) - Pages.begin());
}

void TTabSheet::SetPageIndex(Integer Value)
{
    if (FPageControl)
        FPageControl->MovePage(this, Value);
}

void TTabSheet::SetTabVisible(bool Value)
{
    if (FTabVisible == Value)
        return;
    FTabVisible = Value;
    if (FPageControl)
        FPageControl->PageTabChanged(this);
}

Integer TTabSheet::TabIndex() const
{
    if (!FPageControl || !FTabVisible)
        return -1;
    const auto Visible = FPageControl->VisiblePages();
    // Counts visible tabs only, so it is smaller than PageIndex when earlier sheets hide their
    // tabs.
    return Integer(std::ranges::find(Visible, this) - Visible.begin());
}

void TTabSheet::SetText(const String& Value)
{
    inherited::SetText(Value);
    // Captions set tab widths, so the whole strip is repainted.
    if (FPageControl)
        FPageControl->Invalidate();
}

void TTabSheet::Paint()
{
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->Brush()->SetColor(FColor);
    Canvas()->FillRect(ClientRect());
}

// ---- TPageControl ----

void TPageControl::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    FControlStyle.Include(csAcceptsControls);
    FControlStyle.Exclude(csDoubleClicks);
    FWidth = 289;
    FHeight = 193;
    SetTabStop(true);
}

void TPageControl::BeforeDestruction()
{
    // The sheets go with the control (freed as its children) without
    // handing the active page from one to the next.
    FActivePage = nullptr;
    // With FPageControl cleared, a sheet's own BeforeDestruction reparents without calling
    // RemovePage, so no page is activated during teardown.
    for (TTabSheet* Page : FPages)
        Page->FPageControl = nullptr;
    FPages.clear();
    inherited::BeforeDestruction();
}

void TPageControl::InsertPage(TTabSheet* Page)
{
    // New pages go at the end of the list.
    FPages.push_back(Page);
    Page->SetVisible(false);
    // Only the first sheet with a visible tab becomes active; later ones stay hidden.
    if (!FActivePage && Page->TabVisible())
        SetActivePage(Page);
    // Realign runs AlignControls, which sizes the new sheet to DisplayRect.
    Realign();
    Invalidate();
}

void TPageControl::RemovePage(TTabSheet* Page)
{
    if (FActivePage == Page) {
        // If this is the only visible tab, FindNextPage comes back round to the page itself, which
        // clears the active page instead.
        TTabSheet* Next = FindNextPage(Page, true);
        SetActivePage(Next != Page ? Next : nullptr);
    }
    // Erased only after the handover, because FindNextPage needs the page's position.
    std::erase(FPages, Page);
    Invalidate();
}

void TPageControl::MovePage(TTabSheet* Page, Integer Index)
{
    std::erase(FPages, Page);
    // Clamped after the erase, so an index of PageCount means the end; with three pages, moving
    // one to 10 puts it at index 2.
    Index = std::clamp(Index, 0, PageCount());
    FPages.insert(FPages.begin() + Index, Page);
    Invalidate();
}

void TPageControl::PageTabChanged(TTabSheet* Page)
{
    // Hiding the active tab hands over to the next visible one, or to none; showing a tab while
    // none is active makes its page active.
    if (!Page->TabVisible() && FActivePage == Page) {
        TTabSheet* Next = FindNextPage(Page, true);
        SetActivePage(Next && Next != Page ? Next : nullptr);
    } else if (Page->TabVisible() && !FActivePage)
        SetActivePage(Page);
    Invalidate();
}

std::vector<TTabSheet*> TPageControl::VisiblePages() const
{
    std::vector<TTabSheet*> Result;
    for (TTabSheet* Page : FPages)
        if (Page->TabVisible())
            Result.push_back(Page);
    return Result;
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward) const
{
    const Integer N = PageCount();
    if (N == 0)
        return nullptr;
    auto It = std::ranges::find(FPages, CurPage);
    // Without CurPage in the list, Start is placed so the first step lands on index 0 going
    // forward or N - 1 going back.
    Integer Start = It == FPages.end() ? (GoForward ? N - 1 : 0) : Integer(It - FPages.begin());
    for (Integer Step = 1; Step <= N; ++Step) {
        // Wraps in both directions; with N = 3, going back from 0 gives (-1 % 3 + 3) % 3 = 2. Step
        // N reaches CurPage itself.
        TTabSheet* Page = FPages[size_t(((Start + (GoForward ? Step : -Step)) % N + N) % N)];
        if (Page->TabVisible())
            return Page;
    }
    return nullptr;
}

void TPageControl::SetActivePage(TTabSheet* Page)
{
    // Pages of other controls and pages with hidden tabs are refused without notice.
    if (Page && Page->PageControl() != this)
        return;
    if (Page && !Page->TabVisible())
        return;
    if (Page == FActivePage)
        return;
    TTabSheet* Old = FActivePage;
    // Set before the old page hides, so handlers run by SetVisible see the new value; the check
    // below notices if one switched pages again.
    FActivePage = Page;
    TLifeWatch Watch(FLife);
    // The old page goes first: a focus on it passes to the new page's
    // first control as the new one shows.
    if (Old) {
        Old->SetVisible(false);
        if (Watch.Freed())
            return;
    }
    if (Page && FActivePage == Page) {
        // Sized before it shows, so it never appears at a stale size.
        Page->SetBoundsRect(DisplayRect());
        Page->SetVisible(true);
        if (Watch.Freed())
            return;
        Page->BringToFront();
    }
    Invalidate();
}

Integer TPageControl::ActivePageIndex() const
{
    return FActivePage ? FActivePage->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(Integer Value)
{
    // An index out of range clears the active page.
    SetActivePage(Value >= 0 && Value < PageCount() ? FPages[size_t(Value)] : nullptr);
}

bool TPageControl::CanChange()
{
    // Without a handler the change is allowed.
    bool Allow = true;
    if (const TTabChangingEvent Handler = OnChanging)
        Handler(this, Allow);
    return Allow;
}

void TPageControl::Change()
{
    Fire(OnChange);
}

void TPageControl::ChangeActivePageByUser(TTabSheet* Page)
{
    if (!Page || Page == FActivePage)
        return;
    TLifeWatch Watch(FLife);
    const bool Allowed = CanChange();
    // OnChanging may have freed the control or the page.
    if (Watch.Freed() || !Allowed || std::ranges::find(FPages, Page) == FPages.end())
        return;
    SetActivePage(Page);
    Change();
}

void TPageControl::SelectNextPage(bool GoForward)
{
    // With no active page, FindNextPage starts from the first tab going forward or the last going
    // back.
    ChangeActivePageByUser(FindNextPage(FActivePage, GoForward));
}

Integer TPageControl::TabHeight()
{
    // Text with an ascender and a descender, plus padding.
    return MeasureText(Font(), u"Xg").cy + TabPadding;
}

TRect TPageControl::DisplayRect()
{
    const TRect Client = ClientRect();
    // Inside the frame: Border plus 2 for the frame itself, below the tab strip, with right and
    // bottom clamped at 0 on a tiny control.
    return Rect(Client.Left + Border + 2, Client.Top + TabHeight() + Border + 2, std::max(Client.Right - Border - 2, 0),
        std::max(Client.Bottom - Border - 2, 0));
}

TRect TPageControl::TabRect(Integer TabIndex)
{
    const auto Visible = VisiblePages();
    if (TabIndex < 0 || TabIndex >= Integer(Visible.size()))
        return {};
    Integer X = Border;
    for (Integer I = 0;; ++I) {
        // Tabs run left to right, each caption width plus padding on both sides; captions 40 and
        // 60 wide give tab 1 from 54 to 126. The range check above ends the loop.
        const Integer W = MeasureText(Font(), Visible[size_t(I)]->Caption()).cx + 2 * TabPadding;
        if (I == TabIndex)
            return Rect(X, Border, X + W, Border + TabHeight());
        X += W;
    }
}

Integer TPageControl::IndexOfTabAt(Integer X, Integer Y)
{
    // The result indexes visible tabs, not FPages.
    const Integer N = Integer(VisiblePages().size());
    for (Integer I = 0; I < N; ++I)
        if (InRect(TabRect(I), { X, Y }))
            return I;
    return -1;
}

void TPageControl::AlignControls(TControl* AControl, TRect& Rect)
{
    // Every sheet, hidden or not, gets the display rect, which is also handed on as the area left
    // for other children.
    Rect = DisplayRect();
    for (TTabSheet* Page : FPages)
        Page->SetBoundsRect(Rect);
    inherited::AlignControls(AControl, Rect);
}

void TPageControl::Paint()
{
    TCanvas* C = Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FColor);
    C->FillRect(ClientRect());
    TRect Frame = DisplayRect();
    // The frame sits 2 pixels outside the display rect, matching the + 2 in DisplayRect.
    Frame = Rect(Frame.Left - 2, Frame.Top - 2, Frame.Right + 2, Frame.Bottom + 2);
    Frame3D(C, Frame, clBtnHighlight, clBtnShadow, 1);
    C->Font()->Assign(Font());
    const auto Visible = VisiblePages();
    for (Integer I = 0; I < Integer(Visible.size()); ++I) {
        TRect Tab = TabRect(I);
        const bool Active = Visible[size_t(I)] == FActivePage;
        if (Active)
            Tab = Rect(Tab.Left - 2, Tab.Top - 2, Tab.Right + 2, Tab.Bottom + 1);
        C->Brush()->SetColor(FColor);
        C->FillRect(Tab);
        TRect Edge = Rect(Tab.Left, Tab.Top, Tab.Right, Tab.Bottom + 1);
        Frame3D(C, Edge, clBtnHighlight, clBtnShadow, 1);
        if (Active) {
            // The active tab opens into its page.
            C->FillRect(Rect(Tab.Left + 1, Tab.Bottom - 1, Tab.Right - 1, Tab.Bottom + 1));
        }
        // Captions are left-aligned after the padding and grey while the control is disabled.
        DrawControlText(C, Visible[size_t(I)]->Caption(), Rect(Tab.Left + TabPadding, Tab.Top, Tab.Right, Tab.Bottom),
            Enabled() ? Font()->Color() : TColor(clGrayText));
        if (Active && Focused())
            DrawFocusFrame(C, Rect(Tab.Left + 2, Tab.Top + 2, Tab.Right - 2, Tab.Bottom - 1));
    }
}

void TPageControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
    TLifeWatch Watch(FLife);
    if (Button == mbLeft) {
        const Integer Tab = IndexOfTabAt(X, Y);
        if (Tab >= 0) {
            if (CanFocus() && !Focused())
                SetFocus();
            if (Watch.Freed())
                return;
            // IndexOfTabAt counts visible tabs, so the same list is indexed here.
            ChangeActivePageByUser(VisiblePages()[size_t(Tab)]);
        }
    }
    if (!Watch.Freed())
        inherited::MouseDown(Button, Shift, X, Y);
}

void TPageControl::CMDialogKey(TMessage& Message)
{
    const Word Key = Word(Message.WParam);
    const TShiftState Shift = KeyboardStateToShiftState();
    // Keys that are not page keys, or a control that cannot take focus, go to the inherited
    // handling.
    if (!IsPageKey(Key, Shift) || !CanFocus()) {
        X_INHERITED_MESSAGE(Message);
        return;
    }
    // The focus in another page control of the form leaves the key to it.
    for (TControl* C = FindControl(GetFocus()); C; C = C->Parent())
        if (auto* Pages = DynamicCast<TPageControl>(C); Pages && Pages != this)
            return;
    // A result of 1 marks the key as handled.
    Message.Result = 1;
    // Goes forward for VK_NEXT or an unshifted Tab, and back for any other page key.
    SelectNextPage(Key == VK_NEXT || (Key == VK_TAB && !Shift.Contains(ssShift)));
}

bool TPageControl::WantsKey(Word Key)
{
    // Left and right are claimed for page switching; up and down keep the inherited answer.
    return Key == VK_LEFT || Key == VK_RIGHT || inherited::WantsKey(Key);
}

void TPageControl::KeyDown(Word& Key, TShiftState Shift)
{
    TLifeWatch Watch(FLife);
    inherited::KeyDown(Key, Shift);
    if (Watch.Freed())
        return;
    if (Key == VK_LEFT || Key == VK_RIGHT) {
        // The arrows stop at the ends, as tabs do.
        const auto Visible = VisiblePages();
        // With no active page, Right picks the first tab and Left does nothing.
        const Integer At = FActivePage ? FActivePage->TabIndex() : -1;
        const Integer To = At + (Key == VK_RIGHT ? 1 : -1);
        if (To >= 0 && To < Integer(Visible.size()))
            ChangeActivePageByUser(Visible[size_t(To)]);
    }
}
