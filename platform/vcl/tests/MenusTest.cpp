#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/win/Metrics.h"
#include <gtest/gtest.h>

TEST(MenuItems, RadioGroupsCheckOneAndSubItemsGoWithTheirParent)
{
    TOwnedPtr<TComponent> Owner(MakeOwned<TComponent>(nullptr));
    auto* Root = New<TMenuItem>(Owner.get());
    TMenuItem* Items[4];
    for (int I = 0; I < 4; ++I) {
        Items[I] = New<TMenuItem>(Owner.get());
        Items[I]->SetRadioItem(I < 3);
        Items[I]->SetGroupIndex(I < 2 ? 1 : 2);
        Root->Add(Items[I]);
    }
    Items[0]->SetChecked(true);
    Items[2]->SetChecked(true);
    Items[3]->SetChecked(true);
    Items[1]->SetChecked(true);
    EXPECT_FALSE(Items[0]->Checked()); // same group
    EXPECT_TRUE(Items[2]->Checked()); // another group
    EXPECT_TRUE(Items[3]->Checked()); // no radio item
    EXPECT_EQ(Items[2]->MenuIndex(), 2);

    EXPECT_THROW(Root->Add(Items[1]), EMenuError);
    EXPECT_THROW(Items[1]->Add(Root), EMenuError);
    EXPECT_THROW(Root->Insert(9, New<TMenuItem>(Owner.get())), EMenuError);

    // Clicking a disabled item does nothing; a handler may free its item.
    int Clicks = 0;
    Items[0]->OnClick = [&](TObject* Sender) {
        ++Clicks;
        static_cast<TMenuItem*>(Sender)->Free();
    };
    Items[0]->SetEnabled(false);
    Items[0]->Click();
    Items[0]->SetEnabled(true);
    Items[0]->Click();
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Root->Count(), 3);

    // One default item per level: a new one takes the mark from the others.
    Items[1]->SetDefault(true);
    Items[2]->SetDefault(true);
    EXPECT_FALSE(Items[1]->Default());
    EXPECT_TRUE(Items[2]->Default());
    Items[2]->SetDefault(false);
    EXPECT_FALSE(Items[2]->Default());

    const Integer Before = Owner->ComponentCount();
    Root->Clear();
    EXPECT_EQ(Root->Count(), 0);
    EXPECT_EQ(Owner->ComponentCount(), Before - 3);
}

// ---- pop-up menus ----

namespace {

using namespace ControlTests;

// Alpha, Beta (disabled), a separator, Colours (Red, Green), Delta (radio,
// checked). Every click is logged with whether the menu was still open.
class PopupMenus : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Form->Show();
        Form->SetFocus();
        Pump();
        Menu = New<TPopupMenu>(Form);
        Alpha = Add(Menu->Items(), u"Alpha");
        Add(Menu->Items(), u"Beta")->SetEnabled(false);
        Add(Menu->Items(), u"-");
        Colours = Add(Menu->Items(), u"Colours");
        Add(Colours, u"Red");
        Add(Colours, u"Green");
        TMenuItem* Delta = Add(Menu->Items(), u"Delta");
        Delta->SetRadioItem(true);
        Delta->SetChecked(true);
    }
    TMenuItem* Add(TMenuItem* Parent, const String& Caption)
    {
        auto* Item = New<TMenuItem>(Form);
        Item->SetCaption(Caption);
        Item->OnClick = [this](TObject* Sender) {
            Clicked.push_back(static_cast<TMenuItem*>(Sender)->Caption());
            OpenAtClick = Menu->IsOpen() || Menu->LevelCount() > 0 || Presenter.InputGrab();
        };
        Parent->Add(Item);
        return Item;
    }
    static void Keys(std::initializer_list<UINT> Vks)
    {
        for (UINT Vk : Vks) {
            PostInput(TInputEvent::KeyEvent(Vk, true));
            PostInput(TInputEvent::KeyEvent(Vk, false));
        }
    }
    // Inside the menu's loop: false, and the menu closed (no test waits
    // on a menu left open), when not N levels are open.
    bool HasLevels(Integer N)
    {
        if (Menu->LevelCount() == N)
            return true;
        ADD_FAILURE() << Menu->LevelCount() << " levels open, not " << N;
        Menu->CloseMenu();
        return false;
    }
    static TPoint Middle(const TRect& R) { return { (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2 }; }
    static void PointerAt(TPoint P, std::initializer_list<bool> Presses = {})
    {
        PostInput(TInputEvent::Move({ P.X, P.Y }));
        for (bool Down : Presses)
            PostInput(TInputEvent::ButtonEvent({ P.X, P.Y }, mbiLeft, Down));
    }

    TPopupMenu* Menu = nullptr;
    TMenuItem* Alpha = nullptr;
    TMenuItem* Colours = nullptr;
    std::vector<String> Clicked;
    bool OpenAtClick = false;
    Testing::TModalScript Script;
};

}

TEST_F(PopupMenus, KeysMoveOpenCloseAndChoose)
{
    const struct {
        std::vector<UINT> Keys;
        const char16_t* Chosen; // null: none
    } Cases[] = {
        { { VK_DOWN, VK_RETURN }, u"Alpha" }, { { VK_DOWN, VK_DOWN, VK_RETURN }, nullptr }, // Beta is disabled
        { { VK_UP, VK_RETURN }, u"Delta" }, // from nothing upwards: the last
        { { VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN }, nullptr }, // the separator is passed: Colours opens
        { { VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN }, u"Green" },
        { { VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_RETURN }, u"Red" },
        { { VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN }, u"Delta" },
        { { VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_RETURN }, nullptr }, // Esc: back to Colours
        { { VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN }, u"Alpha" }, // round again
        { { VK_RIGHT, VK_LEFT, VK_RETURN }, nullptr }, // nothing highlighted
    };
    for (const auto& C : Cases) {
        Clicked.clear();
        for (UINT Vk : C.Keys)
            Keys({ Vk });
        // Whatever stays open goes with Esc (one level at a time).
        Keys({ VK_ESCAPE, VK_ESCAPE, VK_ESCAPE });
        Menu->Popup(150, 150);
        Pump();
        EXPECT_FALSE(Menu->IsOpen());
        EXPECT_EQ(Menu->LevelCount(), 0);
        EXPECT_EQ(Presenter.InputGrab(), nullptr);
        EXPECT_EQ(GetCapture(), nullptr);
        ASSERT_EQ(Clicked.size(), C.Chosen ? 1u : 0u) << C.Keys.size() << " keys";
        if (C.Chosen) {
            EXPECT_EQ(Clicked[0], String(C.Chosen));
            EXPECT_FALSE(OpenAtClick) << "the click comes after the menu closed";
        }
    }
}

// A tray program opens its menu with no window active and none focused:
// the keys still reach the menu while it is open, each opening anew, and
// go nowhere once it closed.
TEST_F(PopupMenus, WithNoWindowActiveTheKeysReachTheMenuEachTimeItOpens)
{
    Form->Hide();
    Pump();
    ASSERT_EQ(GetActiveWindow(), nullptr);
    ASSERT_EQ(GetFocus(), nullptr);
    for (int Round = 1; Round <= 2; ++Round) {
        Keys({ VK_ESCAPE });
        Menu->Popup(150, 150);
        Pump();
        EXPECT_FALSE(Menu->IsOpen()) << Round;
        EXPECT_EQ(Presenter.InputGrab(), nullptr) << Round;
        EXPECT_TRUE(Clicked.empty()) << Round;
    }
    Keys({ VK_DOWN, VK_RETURN });
    Menu->Popup(150, 150);
    Pump();
    EXPECT_EQ(Clicked, std::vector<String> { u"Alpha" });
    // Closed, the menu takes no more keys: a key now is nobody's.
    Clicked.clear();
    Keys({ VK_DOWN, VK_RETURN });
    Pump();
    EXPECT_TRUE(Clicked.empty());
}

TEST_F(PopupMenus, ThePointerOpensSubMenusAndChoosesAPressOutsideCloses)
{
    // Open: it grabs the pointer and the keys, and its levels are shown
    // where asked (a sub-menu beside its row).
    std::vector<TRect> Rows;
    Script.Start({ [&] {
                      EXPECT_TRUE(Menu->IsOpen());
                      EXPECT_EQ(Presenter.InputGrab(), Menu->LevelHandle(0));
                      EXPECT_TRUE(Presenter.IsShown(Menu->LevelHandle(0)));
                      RECT B;
                      GetWindowRect(Menu->LevelHandle(0), &B);
                      EXPECT_EQ(B.left, 150);
                      EXPECT_EQ(B.top, 160);
                      Rows = { Menu->ItemRect(0, 0), Menu->ItemRect(0, 2), Menu->ItemRect(0, 3) };
                      PointerAt(Middle(Rows[2]));
                      Script.PostAfterInput(&Clock);
                  },
        [&] {
            if (!HasLevels(2))
                return;
            EXPECT_EQ(Menu->HotIndex(0), 3);
            RECT B;
            GetWindowRect(Menu->LevelHandle(1), &B);
            EXPECT_LT(B.left, Rows[2].Right);
            EXPECT_GT(B.left, Rows[2].Left);
            EXPECT_EQ(B.top, Rows[2].Top - MulDiv(3, GetScreenDeviceCaps(LOGPIXELSY), 96));
            // A release on the separator chooses nothing; moving back to
            // Alpha closes the sub-menu.
            PointerAt(Middle(Rows[1]), { true, false });
            PointerAt(Middle(Rows[0]));
            Script.PostAfterInput(&Clock);
        },
        [&] {
            EXPECT_TRUE(Menu->IsOpen());
            EXPECT_EQ(Menu->LevelCount(), 1);
            EXPECT_EQ(Menu->HotIndex(0), 0);
            PointerAt(Middle(Rows[2]));
            Script.PostAfterInput(&Clock);
        },
        [&] {
            if (HasLevels(2))
                PointerAt(Middle(Menu->ItemRect(1, 1)), { true, false });
        } });
    Menu->Popup(150, 160);
    EXPECT_EQ(Clicked, std::vector<String> { u"Green" });
    EXPECT_FALSE(OpenAtClick);

    // A press outside every level closes it without a choice and goes no
    // further.
    Clicked.clear();
    Integer FormPresses = 0;
    Form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++FormPresses; };
    const TPoint Outside = Form->ClientToScreen({ 20, 20 });
    PointerAt(Outside, { true, false });
    Menu->Popup(250, 200);
    EXPECT_FALSE(Menu->IsOpen());
    EXPECT_TRUE(Clicked.empty());
    EXPECT_EQ(FormPresses, 0);
}

// A handler that pumps while the menu is open (a timer's, say) hands the
// menu's pointer to its windows: the press and release still choose, and
// the menu closes whole, not from under a window in its message.
TEST_F(PopupMenus, APressTakenByAnotherLoopStillChooses)
{
    Script.Start({ [&] {
        PointerAt(Middle(Menu->ItemRect(0, 0)), { true, false });
        Application->ProcessMessages();
    } });
    Menu->Popup(100, 100);
    EXPECT_EQ(Clicked, std::vector<String> { u"Alpha" });
    EXPECT_FALSE(OpenAtClick);
    EXPECT_FALSE(Menu->IsOpen());
}

TEST_F(PopupMenus, HandlersMayFreeTheMenuOrItsItems)
{
    // The chosen item's handler frees the menu.
    Alpha->OnClick = [&](TObject*) { FreeAndNil(Menu); };
    Keys({ VK_DOWN, VK_RETURN });
    Menu->Popup(100, 100);
    EXPECT_EQ(Menu, nullptr);

    // Something the loop serves frees the menu while it is open, or an
    // item of an open level: the menu closes, nothing is chosen, the grab
    // goes.
    for (bool WholeMenu : { true, false }) {
        Menu = New<TPopupMenu>(Form);
        TMenuItem* Sub = Add(Menu->Items(), u"Sub");
        TMenuItem* Leaf = Add(Sub, u"Leaf");
        Keys({ VK_DOWN, VK_RIGHT });
        Script.StartAfterInput({ [&] {
            if (!HasLevels(2))
                return;
            if (WholeMenu)
                FreeAndNil(Menu);
            else
                Leaf->Free();
        } },
            &Clock);
        if (Menu)
            Menu->Popup(100, 100);
        else
            FAIL();
        Pump();
        EXPECT_TRUE(Script.Done());
        EXPECT_EQ(Presenter.InputGrab(), nullptr);
        EXPECT_TRUE(Clicked.empty());
        if (Menu) {
            EXPECT_FALSE(Menu->IsOpen());
            EXPECT_EQ(Menu->Items()->Items(0)->Count(), 0);
        }
        FreeAndNil(Menu);
    }
}

// A window the menu's loop serves raises (an engine's window passes its
// failures on): the failure reaches the caller, and the menu is closed,
// without its grab, and opens again at the next request.
TEST_F(PopupMenus, ARaiseThroughTheLoopClosesTheMenuAndItOpensAgain)
{
    const HWND Failing = CreateHiddenWindow([](HWND, UINT M, WPARAM, LPARAM) -> LRESULT {
        if (M == WM_APP)
            throw EInvalidOperation(u"a handler failed");
        return 0;
    });
    Script.Start({ [&] {
        if (HasLevels(1))
            PostMessage(Failing, WM_APP, 0, 0);
    } });
    EXPECT_THROW(Menu->Popup(100, 100), EInvalidOperation);
    EXPECT_FALSE(Menu->IsOpen());
    EXPECT_EQ(Menu->LevelCount(), 0);
    EXPECT_EQ(Presenter.InputGrab(), nullptr);
    Keys({ VK_DOWN, VK_RETURN });
    Menu->Popup(100, 100);
    EXPECT_EQ(Clicked, std::vector<String> { u"Alpha" });
    DestroyWindow(Failing);
}

TEST_F(PopupMenus, ARightClickShowsTheMenuOfTheControlOrOfItsParents)
{
    auto* Panel = TFormFixture::Add<TProbePanel>(Form, Rect(10, 10, 250, 200), 0xE0E0E0);
    auto* Shape = TFormFixture::Add<TProbeShape>(Panel, Rect(10, 10, 60, 60), 0x00C000);
    auto* Edit = TFormFixture::Add<TEdit>(Panel, Rect(80, 10, 200, 40), clWindow);
    auto* Own = New<TPopupMenu>(Form);
    Add(Own->Items(), u"Own");
    Panel->SetPopupMenu(Menu);
    Pump();
    auto Name = [&](TComponent* C) -> std::string {
        return C == Menu ? "menu"
            : C == Own   ? "own"
            : C == Panel ? "panel"
            : C == Shape ? "shape"
            : C == Edit  ? "edit"
                         : "?";
    };
    // What opened (the menu and what it was shown for), closed at once.
    std::string Seen;
    TRect Level;
    auto Look = [&] {
        Seen = "nothing";
        for (TPopupMenu* M : { Menu, Own })
            if (M && M->IsOpen()) {
                Seen = Name(M) + " for " + Name(M->PopupComponent());
                RECT B;
                GetWindowRect(M->LevelHandle(0), &B);
                Level = Rect(B.left, B.top, B.right, B.bottom);
                M->CloseMenu();
            }
    };
    auto RightClick = [&](TPoint P) {
        const TPoint At = Screen(P);
        PostInput(TInputEvent::ButtonEvent({ At.X, At.Y }, mbiRight, true));
        PostInput(TInputEvent::ButtonEvent({ At.X, At.Y }, mbiRight, false));
        Script.StartAfterInput({ Look }, &Clock);
        Pump();
        EXPECT_TRUE(Script.Done());
        return Seen;
    };
    const TPoint OnPanel { 150, 150 }, OnShape { 30, 30 }, OnEdit { 140, 30 };
    EXPECT_EQ(RightClick(OnPanel), "menu for panel");
    EXPECT_EQ(Level.Left, Screen(OnPanel).X);
    // A graphic and a windowed child without a menu leave it to the parent.
    EXPECT_EQ(RightClick(OnShape), "menu for panel");
    EXPECT_EQ(RightClick(OnEdit), "menu for panel");
    Shape->SetPopupMenu(Own);
    Edit->SetPopupMenu(Own);
    EXPECT_EQ(RightClick(OnShape), "own for shape");
    EXPECT_EQ(RightClick(OnEdit), "own for edit");

    // From the keys (no point): at the client area's corner.
    Script.Start({ Look });
    SendMessage(Panel->Handle(), WM_CONTEXTMENU, WPARAM(Panel->Handle()), MAKELPARAM(0xFFFF, 0xFFFF));
    EXPECT_EQ(Seen, "menu for panel");
    EXPECT_EQ(Level.Left, Panel->ClientToScreen(Point(0, 0)).X);
    EXPECT_EQ(Level.Top, Panel->ClientToScreen(Point(0, 0)).Y);

    // A menu freed is forgotten; without menus a right click opens nothing.
    FreeAndNil(Own);
    EXPECT_EQ(Shape->PopupMenu(), nullptr);
    EXPECT_EQ(Edit->PopupMenu(), nullptr);
    EXPECT_EQ(RightClick(OnShape), "menu for panel");
    Panel->SetPopupMenu(nullptr);
    EXPECT_EQ(RightClick(OnEdit), "nothing");
}

TEST_F(PopupMenus, TheDefaultItemIsDrawnBold)
{
    // The ink of Alpha's row, as the menu shows it.
    auto Ink = [&] {
        Integer Dark = -1;
        Script.Start({ [&] {
            RECT B;
            GetWindowRect(Menu->LevelHandle(0), &B);
            const TRect Row = Menu->ItemRect(0, 0);
            TOwnedPtr<TBitmap> Level(MakeOwned<TBitmap>());
            ASSERT_TRUE(GetWindowBitmap(Menu->LevelHandle(0), Level.get()));
            Dark = 0;
            for (Integer Y = Row.Top - B.top; Y < Row.Bottom - B.top; ++Y)
                for (Integer X = Row.Left - B.left; X < Row.Right - B.left; ++X)
                    Dark += (Level->Pixel(X, Y) & 0xFF) < 0x80;
            Menu->CloseMenu();
        } });
        Menu->Popup(100, 100);
        EXPECT_TRUE(Script.Done());
        return Dark;
    };
    const Integer Plain = Ink();
    Alpha->SetDefault(true);
    const Integer Bold = Ink();
    EXPECT_GT(Plain, 0);
    EXPECT_GT(Bold, Plain + Plain / 5);
}

TEST_F(PopupMenus, GalleryOfAMenuWithItsSubMenuOpenAt96And144Dpi)
{
    Add(Colours, u"Blue")->SetChecked(true);
    Alpha->SetDefault(true);
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        Keys({ VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN });
        Script.StartAfterInput({ [&] {
            if (!HasLevels(2))
                return;
            // The levels as the screen shows them, on a plain desktop.
            TRect All { 1 << 20, 1 << 20, 0, 0 };
            for (Integer L = 0; L < 2; ++L) {
                RECT B;
                GetWindowRect(Menu->LevelHandle(L), &B);
                All = { std::min<Integer>(All.Left, B.left), std::min<Integer>(All.Top, B.top),
                    std::max<Integer>(All.Right, B.right), std::max<Integer>(All.Bottom, B.bottom) };
            }
            const Integer Margin = MulDiv(12, Dpi, 96);
            TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
            Shot->SetPixelFormat(pf24bit);
            Shot->SetSize(All.Width() + 2 * Margin, All.Height() + 2 * Margin);
            Shot->Canvas()->Brush()->SetColor(0xA08060);
            Shot->Canvas()->FillRect({ 0, 0, Shot->Width(), Shot->Height() });
            for (Integer L = 0; L < 2; ++L) {
                RECT B;
                GetWindowRect(Menu->LevelHandle(L), &B);
                TOwnedPtr<TBitmap> Level(MakeOwned<TBitmap>());
                ASSERT_TRUE(GetWindowBitmap(Menu->LevelHandle(L), Level.get()));
                Shot->Canvas()->Draw(B.left - All.Left + Margin, B.top - All.Top + Margin, Level.get());
            }
            TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
            Png->Assign(Shot.get());
            Png->SaveToFile(S(Testing::TestPicturePath("vcl-popup-menu-" + std::to_string(Dpi) + ".png").string()));
            Menu->CloseMenu();
        } },
            &Clock);
        Menu->Popup(100, 100);
        EXPECT_TRUE(Script.Done());
    }
    SetScreenDPI(96, 96);
}

// A menu taller than its monitor's work area is kept within it and
// scrolls: the keys bring the row they highlight into view, a press on an
// arrow scrolls a row, the pointer resting on one scrolls on.
TEST_F(PopupMenus, AMenuTallerThanTheWorkAreaStaysOnItAndScrolls)
{
    Presenter.SetMonitors({ { { 0, 0, 640, 300 }, { 0, 20, 640, 280 }, 96, 96, true, u"A", 0, u"Card" } });
    for (int I = 0; I < 20; ++I)
        Add(Menu->Items(), u"Row " + S(std::to_string(I)));
    // Rows 0-4 are the fixture's (2 the separator), 5-24 the new ones.
    auto View = [&] {
        RECT B;
        GetWindowRect(Menu->LevelHandle(0), &B);
        return TRect { B.left, B.top, B.right, B.bottom };
    };
    auto Shown = [&](Integer Row) {
        const TRect R = Menu->ItemRect(0, Row), B = View();
        return R.Top >= B.Top && R.Bottom <= B.Bottom;
    };
    Keys({ VK_UP });
    TRect Last;
    Script.StartAfterInput({ [&] {
                                if (!HasLevels(1))
                                    return;
                                EXPECT_EQ(View(), Rect(100, 20, View().Right, 280));
                                EXPECT_EQ(Menu->HotIndex(0), 24);
                                EXPECT_TRUE(Shown(24));
                                EXPECT_FALSE(Shown(0));
                                Last = Menu->ItemRect(0, 24);
                                TOwnedPtr<TBitmap> Level(MakeOwned<TBitmap>());
                                ASSERT_TRUE(GetWindowBitmap(Menu->LevelHandle(0), Level.get()));
                                TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
                                Png->Assign(Level.get());
                                Png->SaveToFile(S(Testing::TestPicturePath("vcl-popup-menu-scrolled.png").string()));
                                // A press on the upper arrow: one row back.
                                const TRect B = View();
                                PointerAt({ (B.Left + B.Right) / 2, B.Top + 4 }, { true, false });
                                Script.PostAfterInput(&Clock);
                            },
                               [&] {
                                   EXPECT_EQ(Menu->ItemRect(0, 24).Top, Last.Bottom);
                                   // Resting on it scrolls on, a row a tick of the clock.
                                   const TRect B = View();
                                   PointerAt({ (B.Left + B.Right) / 2, B.Top + 4 });
                                   Script.PostAfterInput(&Clock);
                               },
                               [&] {
                                   Clock.Advance(60);
                                   Script.PostAfterInput(&Clock);
                               },
                               [&] {
                                   EXPECT_EQ(Menu->ItemRect(0, 24).Top, Last.Bottom + (Last.Bottom - Last.Top));
                                   // Off the menu it rests; Down from the last row goes round to
                                   // the first, in view.
                                   PointerAt({ 20, 150 });
                                   Keys({ VK_DOWN });
                                   Script.PostAfterInput(&Clock);
                               },
                               [&] {
                                   EXPECT_EQ(Menu->HotIndex(0), 0);
                                   EXPECT_EQ(Menu->FirstShown(0), 0);
                                   EXPECT_TRUE(Shown(0));
                                   Menu->CloseMenu();
                               } },
        &Clock);
    Menu->Popup(100, 200);
    EXPECT_TRUE(Script.Done());
}
