// The icon views of the list view: check boxes, groups and their order.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Themes.h"
#include "platform/win/Metrics.h"

using namespace ControlTests;

namespace {

// Builds an image list owned by Owner with one solid Size×Size square per colour, in the order
// given, so image index N is the Nth colour.
TImageList* SquareImages(TComponent* Owner, Integer Size, std::initializer_list<TColor> Colors)
{
    auto* List = New<TImageList>(Owner);
    List->SetSize(Size, Size);
    for (TColor C : Colors) {
        // The bitmap is freed at the end of each pass, after Add has been called with it.
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        Bmp->SetSize(Size, Size);
        Bmp->Fill(C);
        List->Add(Bmp.get(), nullptr);
    }
    return List;
}

// The fixture places a 300×200 list view at (10,10) holding nine items, f0 to f8. Their images
// alternate red and blue, and each reported check change is logged by item index in Checks.
class ListViewIcons : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        List = New<TListView>(Form);
        List->SetParent(Form);
        List->SetBounds(10, 10, 300, 200);
        List->SetLargeImages(SquareImages(Form, 32, { clRed, clBlue }));
        List->SetSmallImages(SquareImages(Form, 16, { clRed, clBlue }));
        // Icon cells are 60×60 pixels. FirstCheckBox and the x positions in the scrolling test (30
        // + column × 60) depend on this width.
        List->Perform(LVM_SETICONSPACING, 0, MAKELPARAM(60, 60));
        // Each checked-state report appends the item's index, so the tests can expect exactly one
        // entry per toggle.
        List->OnItemChecked = [this](TObject*, TListItem* Item) { Checks.push_back(Item->Index()); };
        for (Integer I = 0; I < 9; ++I) {
            TListItem* Item = List->Items()->Add();
            Item->SetCaption(u"f" + IntToStr(I));
            // I % 2 alternates image 0 (red) and image 1 (blue).
            Item->SetImageIndex(I % 2);
        }
        // The form is shown and pumped so that the list has a handle and a layout before any test
        // clicks on it.
        Form->Show();
        Pump();
    }
    // Client points of the list in the form: the list's edge is 2 pixels.
    static TPoint At(Integer X, Integer Y) { return { 10 + 2 + X, 10 + 2 + Y }; }
    // The width of the themed unchecked check box from the current style services; the box
    // positions below are derived from it.
    static Integer CheckSize()
    {
        return StyleServices()->GetElementSize(StyleServices()->GetElementDetails(teCheckBoxUnchecked)).X;
    }
    // The middle of the first item's check box.
    TPoint FirstCheckBox()
    {
        const Integer S = CheckSize();
        switch (List->ViewStyle()) {
        // In icon view the box sits left of the 32-pixel icon, which is centred in its 60-pixel
        // cell, and its bottom lines up with the icon's. Example with S = 13: (60 - 32) / 2 - 13 -
        // 2 = -1, which std::max raises to 2, so x = 2 + 6 = 8 and y = 2 + 32 - 13 + 6 = 27.
        case vsIcon: return At(std::max(2, (60 - 32) / 2 - S - 2) + S / 2, 2 + 32 - S + S / 2);
        // In small icon view the box is at the left edge of the first row, centred vertically.
        case vsSmallIcon: return At(2 + S / 2, List->RowHeight() / 2);
        // In report view the first row lies below the header.
        default: return At(2 + S / 2, List->HeaderHeight() + List->RowHeight() / 2);
        }
    }
    // The items in the order the arrow keys walk them from Home.
    std::vector<Integer> WalkOrder()
    {
        // Starts at Home and presses Right at most Count times, stopping once Right no longer
        // moves the selection. Each reachable item therefore appears once, in display order. The
        // result is shorter than Count when items are hidden, for example in a folded group.
        List->SetFocus();
        Key(VK_HOME);
        std::vector<Integer> Order { List->ItemIndex() };
        for (Integer I = 0; I < List->Items()->Count(); ++I) {
            Key(VK_RIGHT);
            // An unchanged index means the end has been reached.
            if (List->ItemIndex() == Order.back())
                break;
            Order.push_back(List->ItemIndex());
        }
        return Order;
    }

    TListView* List = nullptr;
    std::vector<Integer> Checks;
};

}

TEST_F(ListViewIcons, TheCheckBoxTogglesByAClickOnItOrBySpaceInEveryView)
{
    // A column of 120 pixels gives the report view a column to show the items in.
    List->SetCheckboxes(true);
    List->Columns()->Add()->SetWidth(120);
    for (TViewStyle Style : { vsIcon, vsSmallIcon, vsReport }) {
        SCOPED_TRACE(int(Style));
        List->SetViewStyle(Style);
        // Selection and checks are reset so each view's round starts with nothing selected and
        // nothing checked.
        List->SetSelected(nullptr);
        for (Integer I = 0; I < List->Items()->Count(); ++I)
            List->Items()->Item(I)->SetChecked(false);
        Pump();
        Checks.clear();
        // The box: checked, selected, told once; again: unchecked.
        Click(FirstCheckBox());
        EXPECT_TRUE(List->Items()->Item(0)->Checked());
        EXPECT_EQ(List->ItemIndex(), 0);
        Click(FirstCheckBox());
        EXPECT_FALSE(List->Items()->Item(0)->Checked());
        // Two reports for item 0, one per click.
        EXPECT_EQ(Checks, (std::vector<Integer> { 0, 0 }));
        // Space toggles the selected item; a click beside the box only selects.
        List->SetFocus();
        Key(VK_SPACE, U' ');
        EXPECT_TRUE(List->Items()->Item(0)->Checked());
        // Together, Right and Down move the selection off item 0, which EXPECT_NE confirms in each
        // view.
        Key(VK_RIGHT);
        Key(VK_DOWN);
        const Integer Moved = List->ItemIndex();
        EXPECT_NE(Moved, 0);
        Key(VK_SPACE, U' ');
        EXPECT_TRUE(List->Items()->Item(Moved)->Checked());
        Checks.clear();
        // 30 pixels right of and 6 pixels below the box's middle; this must select item 0 but
        // leave its check unchanged.
        Click({ FirstCheckBox().X + 30, FirstCheckBox().Y + 6 });
        EXPECT_EQ(List->ItemIndex(), 0);
        EXPECT_TRUE(Checks.empty());
    }
    // Without check boxes neither the click nor space checks anything.
    List->SetCheckboxes(false);
    List->SetViewStyle(vsSmallIcon);
    Pump();
    Checks.clear();
    Click(FirstCheckBox());
    Key(VK_SPACE, U' ');
    EXPECT_TRUE(Checks.empty());
}

// A list that takes the focus shows its current row focused, the first
// where none is (a frame on that row alone); Down goes to the row after it.
TEST_F(ListViewIcons, TheFocusShowsTheCurrentRowAndDownGoesOnFromIt)
{
    List->Columns()->Add()->SetWidth(120);
    // The panel to the right of the list takes the focus first, so that Tab moves the focus into
    // the list.
    auto* Other = Add<TProbePanel>(Form, { 320, 10, 380, 60 }, clWhite);
    for (TViewStyle Style : { vsIcon, vsSmallIcon, vsReport }) {
        SCOPED_TRACE(int(Style));
        List->SetViewStyle(Style);
        // With no selection and no focused item there is no current row, so the first row should
        // be the one drawn focused.
        List->SetSelected(nullptr);
        List->SetItemFocused(nullptr);
        Other->SetFocus();
        Pump();
        TOwnedPtr<TBitmap> Before(MakeOwned<TBitmap>()), After(MakeOwned<TBitmap>());
        // The pixels that differ between the pictures taken before and after Tab are the focus
        // drawing.
        GetWindowBitmap(List->Handle(), Before.get());
        Key(VK_TAB);
        ASSERT_TRUE(List->Focused());
        GetWindowBitmap(List->Handle(), After.get());
        // The first row's band: below the header in the report view.
        const Integer Top = Style == vsReport ? List->HeaderHeight() : 0;
        const Integer Bottom = Top + List->RowHeight();
        Integer Changed = 0, Outside = 0;
        for (Integer Y = 0; Y < Before->Height(); ++Y)
            for (Integer X = 0; X < Before->Width(); ++X)
                if (Before->Pixel(X, Y) != After->Pixel(X, Y)) {
                    ++Changed;
                    // The window bitmap includes the list's 2-pixel edge, so the band is shifted
                    // down by 2. Any changed pixel outside it counts as Outside.
                    Outside += Y < Top + 2 || Y >= Bottom + 2;
                }
        EXPECT_GT(Changed, 0) << "no row shown focused";
        EXPECT_EQ(Outside, 0);
        if (Style == vsIcon)
            SavePicture(Form->Handle(), "vcl-list-view-icons-focused.png");
        Key(VK_DOWN);
        // Down from the first item goes to index 1 in report view; in the icon views it goes to
        // the first item of the next row, index ItemsPerRow.
        EXPECT_EQ(List->ItemIndex(), Style == vsReport ? 1 : List->ItemsPerRow());
    }
}

TEST_F(ListViewIcons, GroupsArrangeTheirItemsInGroupOrderAndFoldByAClickOnTheHeader)
{
    // Groups listed 2, 0; items of group 1 belong to none listed.
    const Integer GroupOf[] = { 0, 2, 1, 0, 2, 0, 1, 2, 0 };
    for (Integer I = 0; I < 9; ++I)
        List->Items()->Item(I)->SetGroupID(GroupOf[I]);
    for (Integer Id : { 2, 0 }) {
        TListGroup* G = List->Groups()->Add();
        G->SetGroupID(Id);
        G->SetHeader(u"Group " + IntToStr(Id));
        G->SetCollapsible(true);
    }
    struct TCase {
        TViewStyle Style;
        bool GroupView;
        bool FoldFirst;
        std::vector<Integer> Order;
    };
    // With group view on, the expected order is group 2's items (1, 4, 7), then group 0's (0, 3,
    // 5, 8), then the unlisted group's (2, 6). Folding group 2 drops its items from the walk.
    const TCase Cases[] = {
        { vsIcon, false, false, { 0, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { vsIcon, true, false, { 1, 4, 7, 0, 3, 5, 8, 2, 6 } },
        { vsSmallIcon, true, false, { 1, 4, 7, 0, 3, 5, 8, 2, 6 } },
        { vsIcon, true, true, { 0, 3, 5, 8, 2, 6 } },
        { vsSmallIcon, true, true, { 0, 3, 5, 8, 2, 6 } },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << int(C.Style) << C.GroupView << C.FoldFirst);
        List->SetViewStyle(C.Style);
        List->SetGroupView(C.GroupView);
        // The fold is reset in every case, so only the FoldFirst cases start folded.
        List->Groups()->Items(0)->SetCollapsed(false);
        Pump();
        if (C.FoldFirst)
            Click(At(40, 4)); // the first line: group 2's header
        EXPECT_EQ(List->Groups()->Items(0)->Collapsed(), C.FoldFirst);
        EXPECT_EQ(WalkOrder(), C.Order);
        // Home must scroll the first walked item to the top.
        Key(VK_HOME);
        EXPECT_EQ(List->TopItem(), List->Items()->Item(C.Order[0]));
    }
    // Unfolded by a click, then sorted: the items stand anew in their groups.
    Click(At(40, 4));
    List->OnCompare = [](TObject*, TListItem* A, TListItem* B, Integer, Integer& Compare) {
        // Descending index reverses the items, so new index k holds caption f(8 - k). Walked by
        // group, this gives 7, 4, 1 for group 2, then 8, 5, 3, 0 for group 0, then 6, 2.
        Compare = B->Index() - A->Index();
    };
    List->AlphaSort();
    Pump();
    std::vector<Integer> Captions;
    for (Integer I : WalkOrder())
        Captions.push_back(StrToInt(List->Items()->Item(I)->Caption().substr(1)));
    EXPECT_EQ(Captions, (std::vector<Integer> { 7, 4, 1, 8, 5, 3, 0, 6, 2 }));
    EXPECT_FALSE(List->Groups()->Items(0)->Collapsed()) << "unfolded by the click above";
    // A group that may not fold stays open, whatever it stored.
    List->Groups()->Items(0)->SetCollapsible(false);
    // The stored collapsed flag is set while the group is not collapsible, and the header click
    // follows it.
    List->Groups()->Items(0)->SetCollapsed(true);
    Click(At(40, 4));
    EXPECT_FALSE(List->Groups()->Items(0)->Collapsed());
    EXPECT_EQ(WalkOrder().size(), 9u);
    // A header is no item.
    EXPECT_EQ(List->GetItemAt(40, 4), nullptr);
    // A group taken away leaves its items after the rest.
    List->Groups()->Delete(0);
    Pump();
    EXPECT_EQ(WalkOrder().size(), 9u);
}

TEST_F(ListViewIcons, ThousandsOfItemsScrollToTheLastAndBackInGroups)
{
    List->SetViewStyle(vsIcon);
    List->SetGroupView(true);
    for (Integer Id : { 0, 1 })
        List->Groups()->Add()->SetGroupID(Id);
    List->Items()->Clear();
    // Alternating group IDs put every odd index in group 1, so the last item of group 1, item
    // 2999, is that group's 1500th, at position 1499.
    for (Integer I = 0; I < 3000; ++I)
        List->Items()->Add()->SetGroupID(I % 2);
    Pump();
    List->SetFocus();
    Key(VK_END);
    // The last of group 1: the last item with an odd index.
    EXPECT_EQ(List->ItemIndex(), 2999);
    // x is the middle of the 60-pixel cell in column 1499 mod ItemsPerRow; for example, 4 per row
    // gives column 3 and x = 210. y = 150 lies in the lower part of the 200-pixel list.
    EXPECT_EQ(List->GetItemAt(30 + (1499 % List->ItemsPerRow()) * 60, 150), List->Items()->Item(2999))
        << "the last line shows at the bottom";
    Key(VK_HOME);
    EXPECT_EQ(List->TopItem(), List->Items()->Item(0));
    EXPECT_EQ(List->GetItemAt(30, 4), nullptr) << "the first group's header shows above it";
}

TEST_F(ListViewIcons, GalleryOfIconAndSmallIconViewsWithGroupsAndCheckBoxesAt96And144Dpi)
{
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        // Px scales 96-DPI pixels to Dpi; at 144, 72 becomes 108.
        auto Px = [Dpi](Integer N) { return MulDiv(N, Dpi, 96); };
        TOwnedPtr<TForm> Host = GalleryHost(Dpi, 620, 300);
        // Thumbnails in a one-pixel frame, as the found files show them.
        auto* Large = New<TImageList>(Host.get());
        Large->SetSize(Px(72), Px(72));
        for (TColor C : { TColor(0x3080E0), TColor(0x40A040), TColor(0xC06030), TColor(0x808080) }) {
            TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
            Bmp->SetSize(Px(72), Px(72));
            Bmp->Fill(clWindow);
            Bmp->Canvas()->Brush()->SetColor(clBtnShadow);
            // A band of shadow colour from 12 to 60, then the colour inset by one pixel, leaves a
            // one-pixel frame around each thumbnail.
            Bmp->Canvas()->FillRect({ 0, Px(12), Px(72), Px(60) });
            Bmp->Canvas()->Brush()->SetColor(C);
            Bmp->Canvas()->FillRect({ 1, Px(12) + 1, Px(72) - 1, Px(60) - 1 });
            Large->Add(Bmp.get(), nullptr);
        }
        auto* Small = New<TImageList>(Host.get());
        Small->SetSize(Px(22), Px(16));
        for (TColor C : { TColor(0x3080E0), TColor(0x40A040), TColor(0xC06030) }) {
            TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
            Bmp->SetSize(Px(22), Px(16));
            Bmp->Fill(C);
            Small->Add(Bmp.get(), nullptr);
        }
        const char16_t* Kinds[] = { u"Image file types", u"Video file types", u"Audio file types" };
        auto MakeList = [&](TViewStyle Style, const TRect& Bounds) {
            auto* View = New<TListView>(Host.get());
            View->SetParent(Host.get());
            View->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
            View->SetLargeImages(Large);
            View->SetSmallImages(Small);
            // MAKELPARAM packs two 16-bit halves, hence the Word casts.
            View->Perform(LVM_SETICONSPACING, 0, MAKELPARAM(Word(Px(96)), Word(Px(112))));
            View->SetViewStyle(Style);
            View->SetCheckboxes(true);
            View->SetGroupView(true);
            for (Integer G = 0; G < 3; ++G) {
                TListGroup* Group = View->Groups()->Add();
                Group->SetGroupID(G);
                Group->SetHeader(Kinds[G]);
                Group->SetCollapsible(true);
            }
            const char16_t* Names[] = { u"f0000128.jpg", u"f0000512.jpg", u"f0001024.mov", u"f0002048.png",
                u"f0004096.mp3", u"f0008192.jpg", u"f0016384.avi" };
            const Integer Groups[] = { 0, 0, 1, 0, 2, 0, 1 };
            for (Integer I = 0; I < 7; ++I) {
                TListItem* Item = View->Items()->Add();
                Item->SetCaption(Names[I]);
                Item->SetGroupID(Groups[I]);
                // In icon view, group 0's items alternate images 0 and 1 while groups 1 and 2 use
                // images 2 and 3; in the small view the image index is the group, matching the
                // three small images.
                Item->SetImageIndex(Style == vsIcon ? (Groups[I] == 0 ? I % 2 : Groups[I] + 1) : Groups[I]);
                // Every item except item 3 is checked.
                Item->SetChecked(I != 3);
            }
            View->SetItemIndex(1);
            return View;
        };
        MakeList(vsIcon, { Px(8), Px(8), Px(408), Px(292) });
        TListView* Smalls = MakeList(vsSmallIcon, { Px(416), Px(8), Px(612), Px(292) });
        // The video group is folded in the small icon view only.
        Smalls->Groups()->Items(1)->SetCollapsed(true);
        Host->Show();
        Pump();
        SavePicture(Host->Handle(), "vcl-list-view-icon-groups-" + std::to_string(Dpi) + ".png");
    }
    // Memo tests that type into a memo and check its text, change count, caret, read-only and
    // length limits, undo, a change handler that frees the memo, and scrolling. The Memos fixture
    // places one memo on the form, counts its OnChange calls and clicks into it, so every test
    // starts with the memo focused. Type turns text into key presses, so the edits pass through
    // the same key handling as real input.
    SetScreenDPI(96, 96);
}
