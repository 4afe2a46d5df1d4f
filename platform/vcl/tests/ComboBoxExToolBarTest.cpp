// The extended combo box's pictures and the tool bar's layout, styles,
// actions and pictures.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ComCtrls.ComboBoxEx.h"
#include "platform/vcl/ComCtrls.ToolBar.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Metrics.h"

using namespace ControlTests;

namespace {

// Tests for TComboBoxEx and TToolBar built on the ControlTests form fixture. Each fixture creates
// its controls on the form in SetUp, shows the form and pumps messages. Each test then drives the
// controls with synthetic clicks, keys, pointer moves and clock steps, and checks positions,
// states and sampled pixels. Pictures come from ColourImages lists of solid squares, so a sampled
// colour tells which image index was drawn. TDropdownProbe takes the place of a drop-down menu,
// and the gallery test repeats one layout at two screen DPIs and saves the pictures.
constexpr TColor Yellow = 0x00FFFF, Green = 0x008000, Teal = 0x808000, Aqua = 0xFFFF00;

// Square pictures of one colour each, with a one-pixel clear border so
// that blending over the face shows.
TImageList* ColourImages(TComponent* Owner, Integer Size, std::initializer_list<TColor> Colors)
{
    // The list is created with Owner as its owner. Each colour becomes the next index, so the
    // order of Colors is the order of the indices.
    auto* List = New<TImageList>(Owner);
    List->SetSize(Size, Size);
    for (TColor C : Colors) {
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        Bmp->SetSize(Size, Size);
        Bmp->Fill(C);
        List->Add(Bmp.get(), nullptr);
    }
    return List;
}

// Records where it was asked to open instead of running the menu's loop.
class TDropdownProbe : public TPopupMenu {
    X_CLASS_TEMPLATE(TDropdownProbe, TPopupMenu, u"TDropdownProbe")
public:
    // Each call appends the requested point without showing anything. Opened.size() therefore
    // counts how often a drop-down asked for the menu, and Opened[0] is the first position asked
    // for.
    void Popup(Integer X, Integer Y) override { Opened.push_back({ X, Y }); }
    std::vector<TPoint> Opened;
};

class ComboBoxesEx : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Images = ColourImages(Form, 16, { clRed, clLime, clBlue });
        // The height passed is 0, so the test reads Box->Height() later instead of assuming a
        // value.
        Box = New<TComboBoxEx>(Form);
        Box->SetParent(Form);
        Box->SetBounds(10, 10, 200, 0);
        Box->SetImages(Images);
        // Item 0 uses image 0 with no separate selected image. Item 1 uses image 1, selected image
        // 2, one level of indent and &Marker as its data.
        Box->ItemsEx()->AddItem(u"Fixed disk", 0, -1, -1, 0, nullptr);
        Box->ItemsEx()->AddItem(u"Card", 1, 2, -1, 1, &Marker);
        Form->Show();
        Pump();
    }
    // A pixel of the box's window at its client point.
    TColor BoxPixel(TPoint P)
    {
        // A fresh window grab is taken on each call, so it shows the latest paint only after Pump.
        // P is in the box's own window coordinates, not the form's.
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        GetWindowBitmap(Box->Handle(), Bmp.get());
        return Bmp->Pixel(P.X, P.Y);
    }
    TImageList* Images = nullptr;
    TComboBoxEx* Box = nullptr;
    int Marker = 0;
};

class ToolBars : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Bar = New<TToolBar>(Form);
        Bar->SetParent(Form);
        // With alNone the bar keeps the bounds each test sets, and those widths are what the
        // wrapping cases vary.
        Bar->SetAlign(alNone);
        Bar->SetImages(ColourImages(Form, 16, { clRed, clLime, clBlue }));
        Form->Show();
        Pump();
    }
    TToolButton* AddButton(TToolButtonStyle Style, Integer Image = -1)
    {
        // Each call appends a button at the end of the bar. The layout cases rely on the bar's
        // order being call order.
        auto* B = New<TToolButton>(Form);
        B->SetStyle(Style);
        B->SetImageIndex(Image);
        B->SetParent(Bar);
        return B;
    }
    // The middle of a button in the form's client area.
    TPoint Middle(TToolButton* B) { return { Bar->Left() + B->Left() + 6, Bar->Top() + B->Top() + B->Height() / 2 }; }
    TToolBar* Bar = nullptr;
};

}

TEST_F(ComboBoxesEx, ItemsShowTheirPicturesAndTheBoxTheChosenItemsSelectedPicture)
{
    // Items() follows ItemsEx: captions and data in order.
    ASSERT_EQ(Box->Items()->Count(), 2);
    // Items() mirrors ItemsEx: Strings(1) is the second caption added, and Objects(1) returns the
    // data pointer given with it.
    EXPECT_EQ(Box->Items()->Strings(1), u"Card");
    EXPECT_EQ(static_cast<void*>(Box->Items()->Objects(1)), &Marker);
    // The item height follows the pictures.
    EXPECT_GE(Box->ItemHeight(), 18);

    // The x value 1 + 2 + 8 lands 8 pixels into a 16-pixel picture that starts 3 pixels in. The y
    // value is the vertical middle of the box.
    const TPoint Picture { 1 + 2 + 8, Box->Height() / 2 };
    struct TCase {
        Integer Index;
        TColor Expected;
    };
    // Item 1 has its own selected picture (blue); the box shows it.
    for (const TCase& C : { TCase { 0, clRed }, TCase { 1, clBlue }, TCase { -1, clWindow } }) {
        SCOPED_TRACE(C.Index);
        Box->SetItemIndex(C.Index);
        Pump();
        EXPECT_EQ(BoxPixel(Picture), ColorToRGB(C.Expected));
    }

    // A changed item keeps the selection and shows at once.
    Box->SetItemIndex(0);
    // Item 0 now uses image 1 (lime), and the box must repaint without SetItemIndex being called
    // again.
    Box->ItemsEx()->Items(0)->SetImageIndex(1);
    Pump();
    EXPECT_EQ(Box->ItemIndex(), 0);
    EXPECT_EQ(BoxPixel(Picture), ColorToRGB(clLime));

    // The drop-down list indents item 1 by one level.
    Box->SetDroppedDown(true);
    Pump();
    ASSERT_NE(Box->ListHandle(), nullptr);
    TOwnedPtr<TBitmap> List(MakeOwned<TBitmap>());
    ASSERT_TRUE(GetWindowBitmap(Box->ListHandle(), List.get()));
    // Row is the item height, so Row + Row / 2 is the middle of the second list row. At x = 7 that
    // row still shows background, while at x = 1 + 2 + 10 + 8 = 21 it shows lime, so one indent
    // level is taken to be 10 pixels.
    const Integer Row = Box->ItemHeight();
    EXPECT_EQ(List->Pixel(1 + 2 + 4, Row + Row / 2), ColorToRGB(clWindow));
    EXPECT_EQ(List->Pixel(1 + 2 + 10 + 8, Row + Row / 2), ColorToRGB(clLime));
    Box->SetDroppedDown(false);

    // A freed image list is forgotten; items paint without pictures.
    Images->Free();
    EXPECT_EQ(Box->Images(), nullptr);
    Box->Repaint();
    Pump();
    // Only lime is ruled out; the test does not pin down what paints in the picture's place.
    EXPECT_NE(BoxPixel(Picture), ColorToRGB(clLime));
    // Deleting the chosen item leaves nothing chosen.
    Box->ItemsEx()->Items(0)->Free();
    EXPECT_EQ(Box->Items()->Count(), 1);
    EXPECT_EQ(Box->Items()->Strings(0), u"Card");
}

TEST_F(ToolBars, ButtonsFlowInRowsByWrapAndRoom)
{
    // Plain buttons are 32 wide and rows are 29 tall, which the expected points are built from.
    Bar->SetButtonSize(32, 29);
    struct TCase {
        const char* Name;
        Integer BarWidth;
        bool Wrapable;
        Integer WrapAfter; // -1 none
        std::vector<TPoint> Expected;
        Integer Rows;
    };
    // Buttons: plain, separator (8), drop-down (32 + 14), plain.
    const Integer D = 32 + 14;
    // At width 400 the x values run 0, 32, 32 + 8 = 40, 40 + 46 = 86. At width 80 the drop-down
    // would end at 86, so it starts row two at y 29, and the last button follows at x 46. Without
    // Wrapable, width 100 keeps one row. A wrap flag on button 0 breaks the row after it.
    const TCase Cases[] = {
        { "one row", 400, true, -1, { { 0, 0 }, { 32, 0 }, { 40, 0 }, { 40 + D, 0 } }, 1 },
        { "room ends", 80, true, -1, { { 0, 0 }, { 32, 0 }, { 0, 29 }, { D, 29 } }, 2 },
        { "no wrapping", 100, false, -1, { { 0, 0 }, { 32, 0 }, { 40, 0 }, { 40 + D, 0 } }, 1 },
        { "wrap flag", 400, true, 0, { { 0, 0 }, { 0, 29 }, { 8, 29 }, { 8 + D, 29 } }, 2 },
    };
    std::vector<TToolButton*> Buttons { AddButton(tbsButton, 0), AddButton(tbsSeparator), AddButton(tbsDropDown, 1),
        AddButton(tbsButton, 2) };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Bar->SetWrapable(C.Wrapable);
        for (Integer I = 0; I < 4; ++I)
            Buttons[size_t(I)]->SetWrap(I == C.WrapAfter);
        Bar->SetBounds(0, 0, C.BarWidth, 100);
        for (size_t I = 0; I < Buttons.size(); ++I)
            EXPECT_EQ((TPoint { Buttons[I]->Left(), Buttons[I]->Top() }), C.Expected[I]) << I;
        EXPECT_EQ(Bar->RowCount(), C.Rows);
    }
    EXPECT_EQ(Buttons[1]->Width(), 8);
    EXPECT_EQ(Buttons[2]->Width(), D);
    // A hidden or freed button leaves its place.
    Bar->SetBounds(0, 0, 400, 100);
    // Button 0 still carries Wrap from the last case. Hiding the separator pulls the drop-down
    // from 40 to 32, and freeing button 0 then moves it to 0.
    Buttons[0]->SetWrap(false);
    Buttons[1]->Hide();
    EXPECT_EQ(Buttons[2]->Left(), 32);
    Buttons[0]->Free();
    EXPECT_EQ(Bar->ButtonCount(), 3);
    EXPECT_EQ(Buttons[2]->Left(), 0);
}

TEST_F(ToolBars, CheckGroupsDropDownsAndActions)
{
    TToolButton* A = AddButton(tbsCheck, 0);
    TToolButton* B = AddButton(tbsCheck, 1);
    TToolButton* Loose = AddButton(tbsCheck, 2);
    TToolButton* Menu = AddButton(tbsDropDown, 0);
    TToolButton* Plain = AddButton(tbsButton, 1);
    A->SetGrouped(true);
    B->SetGrouped(true);
    Pump();

    // A group has one down; a click on it keeps it down, unless AllowAllUp.
    Click(Middle(A));
    EXPECT_TRUE(A->Down());
    Click(Middle(B));
    EXPECT_TRUE(B->Down());
    EXPECT_FALSE(A->Down());
    // With AllowAllUp false, a second click on B leaves it down. After AllowAllUp is set on both,
    // the same click lifts B and no button in the group is down.
    Click(Middle(B));
    EXPECT_TRUE(B->Down());
    A->SetAllowAllUp(true);
    B->SetAllowAllUp(true);
    Click(Middle(B));
    EXPECT_FALSE(B->Down());
    // Outside the group a check button toggles alone.
    Click(Middle(Loose));
    Click(Middle(A));
    EXPECT_TRUE(Loose->Down());
    EXPECT_TRUE(A->Down());

    // The drop-down arrow opens the menu under the button; the rest clicks.
    auto* Probe = New<TDropdownProbe>(Form);
    Menu->SetDropdownMenu(Probe);
    Integer MenuClicks = 0;
    Menu->OnClick = [&](TObject*) { ++MenuClicks; };
    // The point lies 4 pixels from the button's right edge, inside the extra width a drop-down
    // button has over a plain one. A click there opens the menu and does not fire OnClick.
    const TPoint ArrowAt { Bar->Left() + Menu->Left() + Menu->Width() - 4, Bar->Top() + Menu->Top() + 5 };
    Click(ArrowAt);
    ASSERT_EQ(Probe->Opened.size(), 1u);
    // The menu is asked to open at the button's bottom-left corner in screen coordinates.
    EXPECT_EQ(Probe->Opened[0], Menu->ClientToScreen({ 0, Menu->Height() }));
    EXPECT_EQ(Probe->PopupComponent(), Menu);
    EXPECT_EQ(MenuClicks, 0);
    Click(Middle(Menu));
    EXPECT_EQ(MenuClicks, 1);
    EXPECT_EQ(Probe->Opened.size(), 1u);
    // Freeing the probe clears DropdownMenu, and the following arrow click must then run with no
    // menu set.
    Probe->Free();
    EXPECT_EQ(Menu->DropdownMenu(), nullptr);
    Click(ArrowAt);

    // An action gives the button its state and runs on a click; a handler
    // that frees the button is safe.
    auto* Share = New<TAction>(Form);
    Share->SetCaption(u"Share on FaceBook");
    Share->SetHint(u"Share on FaceBook");
    Share->SetImageIndex(2);
    Integer Runs = 0;
    Share->OnExecute = [&](TObject*) { ++Runs; };
    Plain->SetAction(Share);
    EXPECT_EQ(Plain->ImageIndex(), 2);
    EXPECT_EQ(Plain->Hint(), u"Share on FaceBook");
    // Its hint shows after the pause under the pointer.
    Move(Middle(Plain));
    // Advancing Clock by HintPause and pumping stands for the pointer resting over the button.
    Clock.Advance(Application->HintPause());
    Pump();
    ASSERT_NE(Application->HintWindow(), nullptr);
    EXPECT_EQ(Application->HintWindow()->Caption(), u"Share on FaceBook");
    Application->CancelHint();
    Click(Middle(Plain));
    EXPECT_EQ(Runs, 1);
    // A disabled action disables the button, so the click does not run OnExecute and Runs stays 1.
    Share->SetEnabled(false);
    EXPECT_FALSE(Plain->Enabled());
    Click(Middle(Plain));
    EXPECT_EQ(Runs, 1);
    Share->SetEnabled(true);
    // This handler frees the very button that started it. The click must return cleanly, and the
    // bar drops from 5 buttons to 4.
    Share->OnExecute = [&](TObject*) {
        ++Runs;
        Plain->Free();
    };
    Click(Middle(Plain));
    EXPECT_EQ(Runs, 2);
    EXPECT_EQ(Bar->ButtonCount(), 4);
    Share->Free();
}

TEST_F(ToolBars, HotAndDisabledPicturesAndTheDividerLine)
{
    TToolButton* B = AddButton(tbsButton, 0);
    AddButton(tbsDivider);
    TToolButton* Off = AddButton(tbsButton, 0);
    // The hot and disabled lists hold one picture each at index 0, which is the index both B and
    // Off use.
    Bar->SetHotImages(ColourImages(Form, 16, { Yellow }));
    Bar->SetDisabledImages(ColourImages(Form, 16, { clFuchsia }));
    Off->SetEnabled(false);
    Pump();
    auto ImageMiddle = [&](TToolButton* Button) {
        return TPoint { Bar->Left() + Button->Left() + 11, Bar->Top() + Button->Top() + 11 };
    };
    EXPECT_EQ(PixelAt(ImageMiddle(B)), ColorToRGB(clRed));
    EXPECT_EQ(PixelAt(ImageMiddle(Off)), ColorToRGB(clFuchsia));
    Move(ImageMiddle(B));
    EXPECT_TRUE(B->Hot());
    EXPECT_EQ(PixelAt(ImageMiddle(B)), ColorToRGB(Yellow));
    // The raised frame under the pointer.
    EXPECT_EQ(PixelAt({ Bar->Left() + B->Left(), Bar->Top() + B->Top() + 5 }), ColorToRGB(clBtnHighlight));
    // Without disabled pictures, a disabled button greys its own.
    Bar->SetDisabledImages(nullptr);
    Pump();
    // Without a disabled list the picture is greyed from the normal one: red is gone and the red
    // and green channels match.
    const TColor Grey = PixelAt(ImageMiddle(Off));
    EXPECT_NE(Grey, ColorToRGB(clRed));
    EXPECT_EQ(GetRValue(Grey), GetGValue(Grey));
}

TEST_F(ToolBars, GalleryOfToolBarsAndExtendedComboBoxesAt96And144Dpi)
{
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        // Px scales a 96-DPI length: at 144 DPI, Px(16) = 16 * 144 / 96 = 24.
        auto Px = [Dpi](Integer N) { return MulDiv(N, Dpi, 96); };
        // Host is released at the end of each pass together with the controls it owns, so each DPI
        // starts fresh.
        TOwnedPtr<TForm> Host = GalleryHost(Dpi, 300, 210);
        const Integer Icon = Px(16);
        TImageList* Icons = ColourImages(Host.get(), Icon, { clRed, Green, clBlue, Teal });
        TImageList* Hot = ColourImages(Host.get(), Icon, { Yellow, clLime, Aqua, clFuchsia });

        auto* Tools = New<TToolBar>(Host.get());
        Tools->SetParent(Host.get());
        Tools->SetImages(Icons);
        Tools->SetHotImages(Hot);
        Tools->SetButtonSize(Px(32), Px(29));
        Tools->SetHeight(Px(29));
        struct TSpec {
            TToolButtonStyle Style;
            Integer Image;
            bool Down, Enabled;
        };
        const TSpec Specs[] = { { tbsButton, 0, false, true }, { tbsButton, 1, false, true },
            { tbsDivider, -1, false, true }, { tbsCheck, 2, true, true }, { tbsCheck, 3, false, true },
            { tbsSeparator, -1, false, true }, { tbsDropDown, 0, false, true }, { tbsButton, 1, false, false } };
        for (const TSpec& S : Specs) {
            auto* B = New<TToolButton>(Host.get());
            B->SetStyle(S.Style);
            B->SetImageIndex(S.Image);
            B->SetGrouped(S.Style == tbsCheck);
            B->SetParent(Tools);
            B->SetDown(S.Down);
            B->SetEnabled(S.Enabled);
        }
        auto* Captions = New<TToolBar>(Host.get());
        Captions->SetParent(Host.get());
        Captions->SetTop(Px(40));
        Captions->SetImages(Icons);
        Captions->SetShowCaptions(true);
        Captions->SetList(true);
        Captions->SetButtonSize(Px(32), Px(26));
        Captions->SetHeight(Px(26));
        for (const char16_t* Text : { u"Share", u"Tweet", u"Pin" }) {
            auto* B = New<TToolButton>(Host.get());
            // Each caption button takes the button count before it is added as its image index: 0,
            // 1, 2.
            B->SetImageIndex(Captions->ButtonCount());
            B->SetCaption(Text);
            B->SetParent(Captions);
        }

        auto* Drives = New<TComboBoxEx>(Host.get());
        Drives->SetParent(Host.get());
        Drives->SetBounds(Px(10), Px(80), Px(220), 0);
        Drives->SetImages(Icons);
        Drives->ItemsEx()->AddItem(u"Disk 476.9 GiB (/dev/sda)", 0, -1, -1, 0, nullptr);
        Drives->ItemsEx()->AddItem(u"Card reader 29.7 GiB (/dev/sdb1) [CARD]", 1, 2, -1, 1, nullptr);
        Drives->ItemsEx()->AddItem(u"card.img (/dev/loop0)", 3, -1, -1, 1, nullptr);
        Drives->SetItemIndex(1);
        Host->Show();
        Pump();
        // One button shows its hot look, the drop-down list is open.
        TToolButton* HotButton = Tools->Buttons(1);
        const TPoint OverHot = HotButton->ClientToScreen({ 4, 4 });
        PostInput(TInputEvent::Move({ OverHot.X, OverHot.Y }));
        Pump();
        Drives->SetDroppedDown(true);
        Pump();
        const std::string Suffix = std::to_string(Dpi) + ".png";
        SavePicture(Host->Handle(), "vcl-toolbars-comboboxex-" + Suffix);
        ASSERT_NE(Drives->ListHandle(), nullptr);
        SavePicture(Drives->ListHandle(), "vcl-comboboxex-list-" + Suffix);
        Drives->SetDroppedDown(false);
    }
    // The DPI is restored so that later tests start at 96.
    SetScreenDPI(96, 96);
}
