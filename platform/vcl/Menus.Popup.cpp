/*
 * Shows a popup menu and runs its own message loop until an item is chosen or the menu closes.
 * Each open level is a TMenuWindow held in FLevels, outermost first. The first level takes the
 * capture, the menu keys and the presenter's input grab. Pointer and key messages go through
 * MenuMessage to PointerMessage or KeyDown, which move the highlight, open or close sub-levels,
 * scroll levels taller than the work area, or store the chosen item in FChosen. Popup clicks that
 * item only after every level is freed and the input is released. While a level shows, its items
 * are free-notified, so freeing any menu item closes the whole menu.
 */
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Input.h"
#include "platform/win/Metrics.h"
#include "platform/win/Monitors.h"
#include "platform/win/Presenter.h"
#include <algorithm>
#include <array>

X_REGISTER_CLASS(TPopupMenu)

namespace {

// Scales a length given at DefaultScreenDPI to the screen's vertical DPI. For example, on a screen
// at one and a half times DefaultScreenDPI, Px(22) gives 33.
Integer Px(Integer N)
{
    return MulDiv(N, GetScreenDeviceCaps(LOGPIXELSY), DefaultScreenDPI);
}

// Metrics of a level at the screen's DPI.
struct TMenuMetrics {
    // Each member is computed when a TMenuMetrics is constructed, so a method that declares one
    // reads the DPI as it is at that moment.
    Integer Border = Px(3);
    Integer Row = Px(22);
    Integer Separator = Px(9);
    Integer Check = Px(24); // the column of check marks
    Integer Arrow = Px(20); // the column of sub-menu arrows
    Integer Scroller = Px(16); // the band of a scrolling level's arrow
};

// The timer id that OpenLevel's windows use on their own handles. WndProc matches it and
// PointerMessage starts it.
constexpr UINT_PTR ScrollTimer = 1;
constexpr UINT ScrollInterval = 60; // ms a row while the pointer rests on an arrow

// Covers both client and non-client pointer messages. WndProc treats the wheel message in the
// client range and the non-client ones as already carrying screen points.
bool IsPointerMessage(UINT Msg)
{
    return (Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST) || (Msg >= WM_NCMOUSEMOVE && Msg <= WM_NCMBUTTONDBLCLK);
}

bool IsKeyMessage(UINT Msg)
{
    return Msg >= WM_KEYFIRST && Msg <= WM_KEYLAST;
}

// Walks the whole tree depth first and adds each action once, even when several items share it.
void CollectActions(const TMenuItem* Parent, std::vector<TBasicAction*>& Actions)
{
    for (Integer I = 0; I < Parent->Count(); ++I) {
        const TMenuItem* Item = Parent->Items(I);
        if (Item->Action() && std::find(Actions.begin(), Actions.end(), Item->Action()) == Actions.end())
            Actions.push_back(Item->Action());
        CollectActions(Item, Actions);
    }
}

// Hidden sub-items still count here. OpenLevel frees a level that ends up with no visible rows, so
// such an item opens nothing.
bool CanOpen(const TMenuItem* Item)
{
    return Item->Enabled() && Item->Count() > 0;
}

} // namespace

// A separator row gets Separator height. It is skipped by keyboard stepping and is never chosen.
bool IsMenuSeparator(const TMenuItem* Item)
{
    return Item->Caption() == u"-";
}

// One level of an open menu: the visible sub-items of Parent as rows. It
// only paints; the menu's loop takes the pointer and the keys.
class TMenuWindow : public TCustomControl {
    X_CLASS_TEMPLATE(TMenuWindow, TCustomControl, u"TMenuWindow")
public:
    // The window stays hidden until OpenLevel positions and shows it. The desktop parent makes it
    // a top-level popup.
    void Create(TComponent* AOwner) override
    {
        inherited::Create(AOwner);
        FVisible = false;
        FColor = clMenu;
        FFont->SetColor(clMenuText);
        FParentWindow = GetDesktopWindow();
    }

    TPopupMenu* Menu = nullptr;
    TMenuItem* Parent = nullptr;
    std::vector<TMenuItem*> Rows;
    std::vector<Integer> RowTops; // one more than Rows: the bottom
    // The highlighted row as an index into Rows, or -1 for none. The pointer can make a separator
    // hot, but Paint draws separators without a highlight.
    Integer Hot = -1;
    // Taller than the work area: rows from First show between two arrows.
    bool Scrolls = false;
    // The index of the row shown at ViewTop. It stays 0 unless Scrolls, and ScrollBy keeps it
    // within 0 to LastFirst.
    Integer First = 0;
    Integer Resting = 0; // the arrow the pointer rests on: -1 up, 1 down

    // Rows and size from the items, at the screen's DPI.
    TPoint Measure()
    {
        const TMenuMetrics M;
        // As with GDI fonts, a negative height asks for a character height rather than a cell
        // height.
        FFont->SetHeight(-Px(12));
        Canvas()->SetFont(FFont.get());
        Rows.clear();
        RowTops.clear();
        Integer TextWidth = 0, KeysWidth = 0, Y = M.Border;
        for (Integer I = 0; I < Parent->Count(); ++I) {
            TMenuItem* Item = Parent->Items(I);
            if (!Item->Visible())
                continue;
            Rows.push_back(Item);
            RowTops.push_back(Y);
            if (IsMenuSeparator(Item)) {
                Y += M.Separator;
                continue;
            }
            Y += M.Row;
            TRect R { 0, 0, 0, 0 };
            FFont->SetStyle(Item->Default() ? StyleBit(fsBold) : 0);
            Canvas()->SetFont(FFont.get());
            // DT_CALCRECT only measures. R starts empty, so its width becomes the caption's
            // single-line width in the row's own style.
            Canvas()->DrawText(Item->Caption(), R, DT_SINGLELINE | DT_CALCRECT);
            TextWidth = std::max(TextWidth, R.Width());
            if (const String Keys = ShortCutToText(Item->ShortCut()); !Keys.empty())
                KeysWidth = std::max(KeysWidth, Canvas()->TextWidth(Keys) + Px(24));
        }
        RowTops.push_back(Y);
        return { 2 * M.Border + M.Check + TextWidth + KeysWidth + M.Arrow + Px(8), Y + M.Border };
    }

    // Where the rows show: below the upper arrow, above the lower one.
    Integer ViewTop() const
    {
        const TMenuMetrics M;
        return M.Border + (Scrolls ? M.Scroller : 0);
    }
    Integer ViewBottom()
    {
        const TMenuMetrics M;
        return ClientHeight() - M.Border - (Scrolls ? M.Scroller : 0);
    }
    // The last First that still fills the view.
    Integer LastFirst()
    {
        Integer F = 0;
        while (F + 1 < Integer(Rows.size()) && RowTops.back() - RowTops[size_t(F)] > ViewBottom() - ViewTop())
            ++F;
        return F;
    }
    bool ScrollBy(Integer Delta)
    {
        // When the level does not scroll, To is 0, which equals First, so nothing happens and
        // false is returned.
        const Integer To = Scrolls ? std::clamp(First + Delta, 0, LastFirst()) : 0;
        if (To == First)
            return false;
        First = To;
        Invalidate();
        return true;
    }
    // The row wholly in view.
    void ScrollTo(Integer Row)
    {
        if (!Scrolls || Row < 0)
            return;
        // Rows above the view are reached in one jump. Rows below are reached one step at a time
        // until the row's bottom fits or First reaches LastFirst.
        if (Row < First)
            ScrollBy(Row - First);
        while (RowRect(Row).Bottom > ViewBottom() && ScrollBy(1)) { }
    }
    // The arrow at a client point: -1 the upper, 1 the lower, 0 none.
    Integer ArrowAt(TPoint P)
    {
        if (!Scrolls || P.X < 0 || P.X >= ClientWidth())
            return 0;
        // The bands include the border, so a point in the top border of a scrolling level counts
        // as the upper arrow.
        return P.Y < ViewTop() ? -1 : P.Y >= ViewBottom() ? 1 : 0;
    }

    TRect RowRect(Integer Row)
    {
        const TMenuMetrics M;
        // Moves content coordinates so that row First's top lands at ViewTop. For example, at the
        // default DPI with First 2 and RowTops[2] 47, ViewTop is 19 and Shift is 28. Rows before
        // First get rectangles above the view.
        const Integer Shift = Scrolls ? RowTops[size_t(First)] - ViewTop() : 0;
        return { M.Border, RowTops[size_t(Row)] - Shift, ClientWidth() - M.Border, RowTops[size_t(Row) + 1] - Shift };
    }
    Integer RowAt(TPoint P)
    {
        // Returns -1 on an arrow band, outside the width, or in the border gaps before the first
        // row or after the last.
        if (P.X < 0 || P.X >= ClientWidth() || ArrowAt(P))
            return -1;
        const Integer Shift = Scrolls ? RowTops[size_t(First)] - ViewTop() : 0;
        P.Y += Shift;
        for (size_t I = 0; I < Rows.size(); ++I)
            if (P.Y >= RowTops[I] && P.Y < RowTops[I + 1])
                return Integer(I);
        return -1;
    }

protected:
    void CreateParams(TCreateParams& Params) override
    {
        inherited::CreateParams(Params);
        Params.Style = WS_POPUP;
        // Never activated: the focused window keeps the focus; the screen
        // shows it unframed where it is put.
        Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    }
    void WndProc(TMessage& Message) override
    {
        // Someone else took the pointer (an error shown, a modal loop):
        // the menu goes.
        if ((Message.Msg == WM_CANCELMODE || Message.Msg == WM_CAPTURECHANGED) && Menu && Menu->FOpen &&
            !Menu->FLevels.empty() && Menu->FLevels.front() == this) {
            Menu->CloseMenu();
            return;
        }
        // Pointer and keys that reach the window through a loop other than
        // the menu's own (a handler that pumps while the menu is open) are
        // the menu's all the same. The control's own handling would take
        // the capture from the menu, which closes it and frees this window
        // in the middle of its message.
        if (Menu && Menu->FOpen && (IsPointerMessage(Message.Msg) || IsKeyMessage(Message.Msg))) {
            MSG Msg;
            Msg.hwnd = Handle();
            Msg.message = Message.Msg;
            Msg.wParam = Message.WParam;
            Msg.lParam = Message.LParam;
            // Client pointer messages carry client coordinates; the wheel and non-client messages
            // carry screen ones. MenuMessage needs pt on the screen. For key messages the point is
            // not used.
            const TPoint At { GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam) };
            const bool OnScreen =
                Message.Msg == WM_MOUSEWHEEL || (Message.Msg >= WM_NCMOUSEMOVE && Message.Msg <= WM_NCMBUTTONDBLCLK);
            const TPoint P = OnScreen ? At : ClientToScreen(At);
            Msg.pt = { P.X, P.Y };
            Menu->MenuMessage(Msg);
            return;
        }
        // Scrolls one row each interval while the pointer rests on an arrow. The timer stops once
        // the pointer leaves the arrow, the window is no longer a level, or the level can scroll
        // no further.
        if (Message.Msg == WM_TIMER && Message.WParam == ScrollTimer) {
            const auto Level = std::find(Menu->FLevels.begin(), Menu->FLevels.end(), this);
            if (!Resting || Level == Menu->FLevels.end() ||
                !Menu->ScrollLevel(Integer(Level - Menu->FLevels.begin()), Resting))
                KillTimer(Handle(), ScrollTimer);
            return;
        }
        inherited::WndProc(Message);
    }
    void Paint() override
    {
        const TMenuMetrics M;
        TCanvas* C = Canvas();
        TRect R = ClientRect();
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(clMenu);
        C->FillRect(R);
        C->Pen()->SetColor(clBtnShadow);
        C->Pen()->SetWidth(1);
        C->SetFont(FFont.get());
        for (size_t I = 0; I < Rows.size(); ++I) {
            const TMenuItem* Item = Rows[I];
            const TRect Row = RowRect(Integer(I));
            // Rows wholly outside the view are skipped. Rows cut at the view's edges are drawn and
            // then covered by the arrow bands below.
            if (Row.Bottom <= ViewTop() || Row.Top >= ViewBottom())
                continue;
            if (IsMenuSeparator(Item)) {
                const Integer Y = (Row.Top + Row.Bottom) / 2;
                C->Brush()->SetStyle(bsSolid);
                C->Brush()->SetColor(clBtnShadow);
                // The max keeps the line at least one pixel thick.
                C->FillRect({ Row.Left + Px(2), Y, Row.Right - Px(2), Y + std::max(Px(1), 1) });
                continue;
            }
            const bool IsHot = Integer(I) == Hot;
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(IsHot ? clHighlight : clMenu);
            C->FillRect(Row);
            const TColor Ink = !Item->Enabled() ? clGrayText : IsHot ? clHighlightText : clMenuText;
            C->Font()->SetColor(Ink);
            C->Font()->SetStyle(Item->Default() ? StyleBit(fsBold) : 0);
            C->Brush()->SetStyle(bsClear);
            // The caption and the right-aligned shortcut share the space between the check and
            // arrow columns. Only the shortcut uses DT_NOPREFIX, so an ampersand in a caption is
            // treated as a prefix while the shortcut's text is drawn as it is.
            TRect Text { Row.Left + M.Check, Row.Top, Row.Right - M.Arrow, Row.Bottom };
            C->DrawText(Item->Caption(), Text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
            if (const String Keys = ShortCutToText(Item->ShortCut()); !Keys.empty())
                C->DrawText(Keys, Text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(Ink);
            C->Pen()->SetColor(Ink);
            const Integer Mid = (Row.Top + Row.Bottom) / 2;
            if (Item->Checked()) {
                const Integer X = Row.Left + M.Check / 2;
                if (Item->RadioItem()) {
                    // An octagon of half-width D stands in for the radio dot.
                    const Integer D = Px(3), E = Px(1);
                    const std::array<TPoint, 8> Dot { TPoint { X - E, Mid - D }, TPoint { X + E, Mid - D },
                        TPoint { X + D, Mid - E }, TPoint { X + D, Mid + E }, TPoint { X + E, Mid + D },
                        TPoint { X - E, Mid + D }, TPoint { X - D, Mid + E }, TPoint { X - D, Mid - E } };
                    C->Polygon(Dot);
                } else {
                    C->Pen()->SetWidth(std::max(Px(2), 1));
                    const std::array<TPoint, 3> Tick { TPoint { X - Px(4), Mid }, TPoint { X - Px(1), Mid + Px(3) },
                        TPoint { X + Px(4), Mid - Px(4) } };
                    C->Polyline(Tick);
                    C->Pen()->SetWidth(1);
                }
            }
            if (Item->Count() > 0) {
                const Integer X = Row.Right - M.Arrow / 2 - Px(2), D = Px(4);
                const std::array<TPoint, 3> Arrow { TPoint { X, Mid - D }, TPoint { X + D, Mid },
                    TPoint { X, Mid + D } };
                C->Polygon(Arrow);
            }
        }
        if (Scrolls) {
            // Over the rows cut at the view's edges; an arrow at its end
            // greyed.
            const Integer X = R.Width() / 2, D = Px(4);
            for (const Integer Way : { -1, 1 }) {
                const TRect Band =
                    Way < 0 ? TRect { 0, 0, R.Right, ViewTop() } : TRect { 0, ViewBottom(), R.Right, R.Bottom };
                C->Brush()->SetStyle(bsSolid);
                C->Brush()->SetColor(clMenu);
                C->FillRect(Band);
                // The upper arrow is greyed when First is 0, and the lower one when First has
                // reached LastFirst.
                const bool AtEnd = Way < 0 ? First == 0 : First >= LastFirst();
                const TColor Ink = AtEnd ? clGrayText : clMenuText;
                C->Brush()->SetColor(Ink);
                C->Pen()->SetColor(Ink);
                const Integer Mid = (Band.Top + Band.Bottom) / 2;
                // The base lies at Mid - Way*D/2 and the tip at Mid + Way*D/2, so the arrow points
                // up for -1 and down for 1.
                const std::array<TPoint, 3> Arrow { TPoint { X - D, Mid - Way * D / 2 },
                    TPoint { X + D, Mid - Way * D / 2 }, TPoint { X, Mid + Way * D / 2 } };
                C->Polygon(Arrow);
            }
        }
        C->Pen()->SetColor(clBtnShadow);
        C->Brush()->SetStyle(bsClear);
        // The frame is drawn last, over the arrow bands and any row drawn up to the edge.
        C->Rectangle(R);
        C->Brush()->SetStyle(bsSolid);
    }
};

void TPopupMenu::Create(TComponent* AOwner)
{
    inherited::Create(AOwner);
    // The root item holds the top level's items and is owned by the menu.
    FItems = New<TMenuItem>(this);
}

void TPopupMenu::BeforeDestruction()
{
    // Levels are freed and the input released while the menu is still whole.
    CloseMenu();
    inherited::BeforeDestruction();
}

TPopupMenu::~TPopupMenu() = default;

// The free notification lets Notification clear FPopupComponent when that component is freed.
void TPopupMenu::SetPopupComponent(TComponent* Value)
{
    if (FPopupComponent == Value)
        return;
    if (FPopupComponent)
        FPopupComponent->RemoveFreeNotification(this);
    FPopupComponent = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FPopupComponent)
        FPopupComponent = nullptr;
    // An item of an open level is going: the rows would point at it.
    if (FOpen && DynamicCast<TMenuItem>(AComponent))
        CloseMenu();
}

// An out-of-range level gives nullptr, and HotIndex and FirstShown give -1 and 0 in the same case.
HWND TPopupMenu::LevelHandle(Integer Level) const
{
    return Level >= 0 && Level < LevelCount() ? FLevels[size_t(Level)]->Handle() : nullptr;
}

Integer TPopupMenu::HotIndex(Integer Level) const
{
    return Level >= 0 && Level < LevelCount() ? FLevels[size_t(Level)]->Hot : -1;
}

Integer TPopupMenu::FirstShown(Integer Level) const
{
    return Level >= 0 && Level < LevelCount() ? FLevels[size_t(Level)]->First : 0;
}

// Returns the row in screen coordinates, or an empty rectangle for a bad level or index. OpenLevel
// uses it as a sub-level's anchor.
TRect TPopupMenu::ItemRect(Integer Level, Integer Index) const
{
    if (Level < 0 || Level >= LevelCount())
        return {};
    TMenuWindow* W = FLevels[size_t(Level)];
    if (Index < 0 || size_t(Index) >= W->Rows.size())
        return {};
    const TRect R = W->RowRect(Index);
    const TPoint O = W->ClientOrigin();
    return { R.Left + O.X, R.Top + O.Y, R.Right + O.X, R.Bottom + O.Y };
}

void TPopupMenu::Popup(Integer X, Integer Y)
{
    // A nested request while the menu is open does nothing.
    if (FOpen)
        return;
    // After each call into outside code, Watch.Freed tells whether the menu itself was destroyed;
    // if so, no member is touched again.
    TLifeWatch Watch(FLife);
    if (const TNotifyEvent Handler = OnPopup) {
        Handler(this);
        if (Watch.Freed())
            return;
    }
    // Items of actions show their actions' states as they are now.
    std::vector<TBasicAction*> Actions;
    CollectActions(FItems, Actions);
    for (TBasicAction* A : Actions) {
        A->Update();
        if (Watch.Freed())
            return;
    }
    FChosen = nullptr;
    FOpen = true;
    try {
        // The anchor is the zero-size rectangle at the point, so the first level opens to the
        // right of it and below, flipping left or up where it does not fit.
        OpenLevel(FItems, { X, Y, X, Y }, false);
        // No visible item gives no level, and the loop never runs.
        if (FLevels.empty()) {
            FOpen = false;
            return;
        }
        while (!Watch.Freed() && FOpen) {
            MSG Msg;
            // A null window takes messages for every window of the thread. WaitMessage blocks
            // until a new one arrives.
            if (!PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE)) {
                WaitMessage();
                continue;
            }
            if (Msg.message == WM_QUIT) {
                // The loop outside ends too.
                PostQuitMessage(Integer(Msg.wParam));
                CloseMenu();
                break;
            }
            // Pointer and key messages are consumed by the menu and never dispatched. Everything
            // else, paints and timers included, is dispatched as usual.
            if (MenuMessage(Msg))
                continue;
            TranslateMessage(&Msg);
            DispatchMessage(&Msg);
            FreeDeviceContexts();
        }
    } catch (...) {
        // A handler raised through the loop: the menu closes, lets go of
        // the pointer and the keys, and opens again at the next request
        // (left open, every later Popup returned at once).
        if (!Watch.Freed()) {
            FChosen = nullptr;
            CloseMenu();
        }
        throw;
    }
    if (Watch.Freed())
        return;
    TMenuItem* Chosen = FChosen;
    FChosen = nullptr;
    // The click runs with no level open and the input released, so its handler may open the menu
    // again.
    if (Chosen)
        Chosen->Click();
}

// Calling this repeatedly is harmless. Clearing FOpen is what ends Popup's loop.
void TPopupMenu::CloseMenu()
{
    if (!FOpen && FLevels.empty())
        return;
    FOpen = false;
    if (!FLevels.empty()) {
        Presenter().GrabInput(nullptr);
        SetMenuKeyTarget(nullptr);
        if (GetCapture() == FLevels.front()->Handle())
            ReleaseCapture();
    }
    CloseLevelsAfter(-1);
}

void TPopupMenu::OpenLevel(TMenuItem* Parent, TRect Anchor, bool Beside)
{
    auto* W = New<TMenuWindow>(this);
    W->Menu = this;
    W->Parent = Parent;
    // Measure needs Parent and the DPI, and it fills Rows before the empty check.
    TPoint Size = W->Measure();
    if (W->Rows.empty()) {
        W->Free();
        return;
    }
    // Watched while shown: a freed item closes the menu.
    Parent->FreeNotification(this);
    for (TMenuItem* Item : W->Rows)
        Item->FreeNotification(this);
    MONITORINFOEX Info;
    // This very large rectangle is used only when the monitor's information cannot be read.
    RECT Work { 0, 0, 1 << 20, 1 << 20 };
    if (GetMonitorInfo(MonitorFromPoint({ Anchor.Left, Anchor.Top }, MONITOR_DEFAULTTONEAREST), &Info))
        Work = Info.rcWork;
    // A sub-menu overlaps its row's level a little, as the system's do.
    // Its first row lies level with the row it came from.
    const TMenuMetrics M;
    // A level taller than the work area is cut to the work area's height and scrolls.
    if (Size.Y > Work.bottom - Work.top) {
        W->Scrolls = true;
        Size.Y = Work.bottom - Work.top;
    }
    const Integer Overlap = Beside ? M.Border : 0;
    // For a sub-level, the Border offsets put its first row, which sits M.Border down, level with
    // the anchor row. For example, an anchor row with right edge 300 and top 200, with Border 3,
    // gives Left 297 and Top 197. Without room on the right, the level goes to the left of the
    // anchor instead.
    Integer Left = Anchor.Right - Overlap, Top = Anchor.Top - Overlap;
    if (Left + Size.X > Work.right)
        Left = Beside ? Anchor.Left - Size.X + Overlap : Anchor.Left - Size.X;
    if (Top + Size.Y > Work.bottom)
        Top = Beside ? Work.bottom - Size.Y : Anchor.Top - Size.Y;
    // The final clamp keeps the level on the work area. Left and top win over right and bottom
    // when the level is wider or taller than the area.
    Left = std::max<Integer>(std::min<Integer>(Left, Work.right - Size.X), Work.left);
    Top = std::max<Integer>(std::min<Integer>(Top, Work.bottom - Size.Y), Work.top);
    W->SetBounds(Left, Top, Size.X, Size.Y);
    FLevels.push_back(W);
    W->SetVisible(true);
    // The first level takes the pointer and the keys as soon as the screen
    // shows it, before it paints: a key pressed once it shows is its own.
    if (FLevels.size() == 1) {
        const HWND Root = W->Handle();
        SetCapture(Root);
        SetMenuKeyTarget(Root);
        Presenter().GrabInput(Root);
    }
    // Update paints at once instead of waiting for the message loop.
    W->Update();
}

void TPopupMenu::CloseLevelsAfter(Integer Level)
{
    // Frees every level above Level, and Level -1 frees them all. The items' free notifications
    // are dropped before each window is freed.
    while (Integer(FLevels.size()) > Level + 1) {
        TMenuWindow* W = FLevels.back();
        FLevels.pop_back();
        W->Parent->RemoveFreeNotification(this);
        for (TMenuItem* Item : W->Rows)
            Item->RemoveFreeNotification(this);
        W->Free();
    }
    // The level left innermost repaints.
    if (Level >= 0 && Level < LevelCount())
        FLevels[size_t(Level)]->Invalidate();
}

bool TPopupMenu::LevelAt(TPoint P, Integer& Level, Integer& Row) const
{
    // The innermost level first: sub-menus lie over their parents.
    for (Integer L = LevelCount() - 1; L >= 0; --L) {
        TMenuWindow* W = FLevels[size_t(L)];
        const TRect B = W->BoundsRect();
        if (P.X < B.Left || P.X >= B.Right || P.Y < B.Top || P.Y >= B.Bottom)
            continue;
        Level = L;
        // Row is -1 when the point lies on the level but on no row, for example in the border or
        // on an arrow.
        Row = W->RowAt(W->ScreenToClient(P));
        return true;
    }
    return false;
}

void TPopupMenu::SetHot(Integer Level, Integer Row)
{
    TMenuWindow* W = FLevels[size_t(Level)];
    // The row is scrolled into view even when it is already hot, so keys that land on it reveal
    // it.
    W->ScrollTo(Row);
    if (W->Hot == Row)
        return;
    W->Hot = Row;
    W->Invalidate();
}

bool TPopupMenu::ScrollLevel(Integer Level, Integer Delta)
{
    TMenuWindow* W = FLevels[size_t(Level)];
    if (!W->ScrollBy(Delta))
        return false;
    // Sub-levels close because the rows they were anchored to have moved.
    CloseLevelsAfter(Level);
    return true;
}

// Popup's loop sees FOpen cleared and clicks the stored item after it exits.
void TPopupMenu::Choose(TMenuItem* Item)
{
    FChosen = Item;
    CloseMenu();
}

// Returns true when the menu consumed the message. Key-up and character messages are consumed
// without any effect.
bool TPopupMenu::MenuMessage(const MSG& Msg)
{
    if (IsPointerMessage(Msg.message)) {
        PointerMessage(Msg);
        return true;
    }
    if (IsKeyMessage(Msg.message)) {
        if (Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN)
            KeyDown(UINT(Msg.wParam));
        return true;
    }
    return false;
}

void TPopupMenu::PointerMessage(const MSG& Msg)
{
    const TPoint P { Msg.pt.x, Msg.pt.y };
    Integer Level = -1, Row = -1;
    const bool Inside = LevelAt(P, Level, Row);
    // The arrow of a scrolling level the pointer is on (0 none).
    Integer Arrow = 0;
    if (Inside)
        Arrow = FLevels[size_t(Level)]->ArrowAt(FLevels[size_t(Level)]->ScreenToClient(P));
    switch (Msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: {
        // Only the level under the pointer can rest on an arrow. The timer starts when a level
        // goes from not resting to resting.
        for (Integer L = 0; L < LevelCount(); ++L) {
            TMenuWindow* W = FLevels[size_t(L)];
            const Integer Resting = L == Level ? Arrow : 0;
            if (Resting && !W->Resting)
                SetTimer(W->Handle(), ScrollTimer, ScrollInterval, nullptr);
            W->Resting = Resting;
        }
        if (!Inside || Row < 0)
            return;
        SetHot(Level, Row);
        TMenuWindow* W = FLevels[size_t(Level)];
        TMenuItem* Item = W->Rows[size_t(Row)];
        // Staying on a row whose sub-level is already open keeps that sub-level.
        if (Level + 1 < LevelCount() && FLevels[size_t(Level) + 1]->Parent == Item)
            return;
        // Moving onto another row closes deeper levels and opens the row's own sub-level at once.
        CloseLevelsAfter(Level);
        if (CanOpen(Item))
            OpenLevel(Item, ItemRect(Level, Row), true);
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        // A press anywhere else closes the menu; the press is spent.
        if (!Inside)
            CloseMenu();
        else if (Arrow)
            ScrollLevel(Level, Arrow);
        return;
    // A middle-button release falls to the default case and never chooses.
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP: {
        if (!Inside || Row < 0)
            return;
        TMenuItem* Item = FLevels[size_t(Level)]->Rows[size_t(Row)];
        // Items with sub-items open on hover and are never chosen by a release.
        if (!IsMenuSeparator(Item) && Item->Enabled() && Item->Count() == 0)
            Choose(Item);
        return;
    }
    default: return;
    }
}

// Keys act on the innermost level.
void TPopupMenu::KeyDown(UINT Key)
{
    const Integer Level = LevelCount() - 1;
    TMenuWindow* W = FLevels[size_t(Level)];
    auto Step = [this](Integer L, Integer Delta) {
        TMenuWindow* In = FLevels[size_t(L)];
        const Integer Count = Integer(In->Rows.size());
        Integer Row = In->Hot;
        for (Integer I = 0; I < Count; ++I) {
            // Steps around with wrapping and skips separators, but not disabled items. From no
            // highlight it starts at the first or last row, and it gives up after Count tries. For
            // example, with Count 4, Hot 3 and Delta 1 the next row is 0; from Hot 0 with Delta -1
            // it is 3.
            Row = Row < 0 ? (Delta > 0 ? 0 : Count - 1) : (Row + Delta + Count) % Count;
            if (!IsMenuSeparator(In->Rows[size_t(Row)])) {
                SetHot(L, Row);
                return;
            }
        }
    };
    TMenuItem* Hot = W->Hot >= 0 ? W->Rows[size_t(W->Hot)] : nullptr;
    // Opens the hot item's sub-level and highlights its first non-separator row, provided a level
    // actually opened.
    auto OpenHot = [&] {
        OpenLevel(Hot, ItemRect(Level, W->Hot), true);
        if (LevelCount() > Level + 1)
            Step(Level + 1, 1);
    };
    switch (Key) {
    case VK_DOWN: Step(Level, 1); return;
    case VK_UP: Step(Level, -1); return;
    case VK_RIGHT:
        if (Hot && CanOpen(Hot))
            OpenHot();
        return;
    case VK_LEFT:
        if (Level > 0)
            CloseLevelsAfter(Level - 1);
        return;
    case VK_RETURN:
    case VK_SPACE:
        if (!Hot || IsMenuSeparator(Hot) || !Hot->Enabled())
            return;
        if (Hot->Count() > 0)
            OpenHot();
        else
            Choose(Hot);
        return;
    case VK_ESCAPE:
        // Escape closes only the innermost sub-level, or the whole menu at the top level. Alt
        // always closes everything.
        if (Level > 0)
            CloseLevelsAfter(Level - 1);
        else
            CloseMenu();
        return;
    case VK_MENU: CloseMenu(); return;
    default: return;
    }
}
