/*
 * Checks the table-of-contents model and its panels: how TXTocCollection groups, sorts, deletes
 * and logs actions; how FillTocPanels turns a collection and its group descriptions into grouped
 * or flat panel lists on a TXITocPanels gear; how each panel lays itself out and when it renders
 * its description again; and how actions run, log and hide items, even when a handler refills or
 * frees the gear. TCountingRenderer swaps the global TocTextRenderer for a counting stub for one
 * test and puts RenderTocText back afterwards. The TocPanels fixture keeps a one-column,
 * full-width gear on the test form, FillTable builds the shared table most tests fill from, and
 * Shown reads the listed names without making any panel.
 */
#include "framework/forms/tests/MapsTestSupport.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "framework/core/XSpark.App.h"
#include "framework/forms/XITOCPanels.h"
#include "platform/gdi/Picture.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XSpark.VCL.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/tests/ControlTestSupport.h"

namespace {

// Counts the renders and draws each as a grey block of the asked width,
// three lines high.
struct TCountingRenderer {
    // Reset by each new TCountingRenderer, so a test counts only its own renders.
    static inline int Renders = 0;
    // Ignores the text and page height and always gives a Width x 45 bitmap; the 45 shows up again
    // in the action position that LayoutAndRendersOnlyOnChange expects.
    static bool Render(TWinControl*, TXRichEdit*&, const String& Text, TBitmap* Bitmap, Integer Width,
        Integer PageHeight)
    {
        ++Renders;
        Bitmap->SetPixelFormat(pf24bit);
        Bitmap->SetSize(Width, 45);
        Bitmap->Canvas()->Brush()->SetColor(clSilver);
        Bitmap->Canvas()->FillRect(Rect(0, 0, Width, 45));
        return true;
    }
    // Installing the stub in the constructor and restoring the real renderer in the destructor
    // limits the swap to the scope of one local TCountingRenderer.
    TCountingRenderer() { Renders = 0, TocTextRenderer = &Render; }
    ~TCountingRenderer() { TocTextRenderer = &RenderTocText; }
};

TXTocItem* AddItem(TXTocCollection* Toc, const String& Name, const String& Group, const String& Rtf = {})
{
    TXTocItem* Item = Toc->Add();
    Item->SetDisplayName(Name);
    Item->SetGroupName(Group);
    // The description is set only when one is given, so a group item has none.
    if (!Rtf.empty())
        Item->Rtf()->SetText(9, Rtf);
    return Item;
}

TXTocActionItem* AddAction(TXTocItem* Item, const String& Name, Integer ControlType, const String& Caption)
{
    TXTocActionItem* A = Item->Actions()->Add();
    A->SetDisplayName(Name);
    A->SetHit(xhtCustom);
    A->SetControlType(ControlType);
    A->Caption()->SetText(9, Caption);
    // Each action's argument is "arg-" plus its name, which the fixture's Log prints as
    // "item:action:arg-action".
    A->Argument()->SetText(9, u"arg-" + Name);
    return A;
}

class TocPanels : public ControlTests::TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Form->SetBounds(100, 100, 520, 480);
        Form->Show();
        Gear = NewGear();
        Toc.reset(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
        Groups.reset(New<TXTocGroupCollection>(static_cast<TPersistent*>(nullptr)));
    }
    void TearDown() override
    {
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
        // FreeAndNil nulls Gear, so a test that freed it itself and made a new one through NewGear
        // still ends cleanly here.
        FreeAndNil(Gear);
        Toc.reset();
        Groups.reset();
        TFormFixture::TearDown();
    }
    // One full-width column, as the panels box lays them out.
    TXITocPanels* NewGear()
    {
        auto* G = New<TXITocPanels>(Form);
        G->SetHost(Form);
        G->SetColumns(1);
        G->SetFullWidth(true);
        return G;
    }
    // What the box does when its width changes.
    void HostResized()
    {
        // The full width is updated before the relayout, so the panels are arranged at the host's
        // new width.
        Gear->UpdateFullWidth();
        Gear->Relayout();
        Pump();
    }
    // A table: two groups described by "group" items, an item in each, one
    // in a group nobody describes.
    void FillTable()
    {
        // Items in the "group" group describe groups; their captions become the group captions,
        // and CaptionBar shows "Picture packs" for the second group.
        AddItem(Toc.get(), u"zpacks", u"group")->Caption()->SetText(9, u"Picture packs");
        AddItem(Toc.get(), u"apps", u"group")->Caption()->SetText(9, u"Programs");
        // Winter's group "ZPacks" differs in case from the description "zpacks", yet
        // FillGroupedAndFlat expects it under "Picture packs".
        TXTocItem* Winter = AddItem(Toc.get(), u"winter", u"ZPacks", u"{\\rtf1 Winter {\\b pictures}.}");
        AddAction(Winter, u"download", 0, u"Download");
        AddAction(Winter, u"auto", 1, u"Every month");
        AddAction(Winter, u"hide", 0, u"Hide");
        TXTocItem* Tool = AddItem(Toc.get(), u"tool", u"apps", u"{\\rtf1 A tool.}");
        AddAction(Tool, u"get", 0, u"Get it");
        // Its group "nowhere" has no description, so a grouped fill leaves it out.
        AddItem(Toc.get(), u"stray", u"nowhere", u"{\\rtf1 Lost.}");
    }
    std::vector<std::string> Shown()
    {
        std::vector<std::string> Names;
        // Read from the model: no panel is made for it.
        for (Integer G = 0; G < Gear->Groups()->Count(); ++G) {
            const TXIPanelList* List = Gear->Groups()->GetItem(G);
            for (Integer I = 0; I < List->Count(); ++I) {
                // A row whose data is not a TXTocItem is listed with an empty name.
                auto* Item = DynamicCast<TXTocItem>(List->Data(I));
                Names.push_back(StringToUTF8(Item ? Item->DisplayName() : String()));
            }
        }
        return Names;
    }
    TXITocPanel* PanelOf(Integer G, Integer I)
    {
        // Unlike Shown, this goes through MakePanel to get the row's panel control.
        return static_cast<TXITocPanel*>(Gear->Groups()->GetItem(G)->MakePanel(I));
    }

    // The host takes the message font of the DPI, as the program's forms
    // do (framework forms start with the first shared font).
    void HostAtDpi(Integer Dpi)
    {
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        Form->SetFont(SharedFonts(0));
    }

    TXITocPanels* Gear = nullptr;
    TOwnedPtr<TXTocCollection> Toc;
    TOwnedPtr<TXTocGroupCollection> Groups;
    std::vector<std::string> Actions;
    // Records each action that reaches the handler as "item:action:args".
    TXTocActionEvent Log = [this](TObject*, TXTocItem* Item, TXTocActionItem* A) {
        Actions.push_back(StringToUTF8(Item->DisplayName() + u":" + A->DisplayName() + u":" + A->Args()));
    };
};

} // namespace

TEST(TocModel, GroupsLogsAndSorting)
{
    TOwnedPtr<TXTocCollection> Toc(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    // Only "b" gets a date, so the second group after sorting must be "b".
    AddItem(Toc.get(), u"b", u"group")->SetTocDate(45000);
    AddItem(Toc.get(), u"x", u"Group");
    AddItem(Toc.get(), u"a", u"group");
    TOwnedPtr<TXTocGroupCollection> Groups(New<TXTocGroupCollection>(static_cast<TPersistent*>(nullptr)));
    // Only items whose group is exactly "group" are taken: "b" and "a", not "x"; sorting then puts
    // "a" first.
    Groups->FillFromGroup(Toc.get(), u"group");
    Groups->SortByName();
    ASSERT_EQ(Groups->Count(), 2);
    EXPECT_EQ(Groups->Items(0)->DisplayName(), u"a");
    EXPECT_EQ(Groups->Items(1)->GroupDate(), 45000);
    // Case-sensitive: "Group" stays.
    Toc->DeleteGroup(u"group");
    ASSERT_EQ(Toc->Count(), 1);
    EXPECT_EQ(Toc->Items(0)->DisplayName(), u"x");

    struct TCase {
        bool Logging, Log, Default;
        int DefaultLines, OtherLines;
    };
    // Logging off, or the action's log flag off, writes nothing; with both on, a default action
    // goes to the default log and any other to the other log, one "item=action" line each.
    for (const TCase& C : { TCase { false, true, true, 0, 0 }, TCase { true, false, true, 0, 0 },
             TCase { true, true, true, 1, 0 }, TCase { true, true, false, 0, 1 } }) {
        Toc->DefaultActionLog()->Clear();
        Toc->OtherActionLog()->Clear();
        Toc->SetLogActions(C.Logging);
        // A new "get" action is added to "x" on every round, and only the one just added is
        // logged.
        TXTocActionItem* A = AddAction(Toc->Items(0), u"get", 0, u"Get");
        A->SetLog(C.Log);
        A->SetDefault(C.Default);
        Toc->LogAction(Toc->Items(0), A);
        EXPECT_EQ(Toc->DefaultActionLog()->Count(), C.DefaultLines);
        EXPECT_EQ(Toc->OtherActionLog()->Count(), C.OtherLines);
        if (C.DefaultLines + C.OtherLines > 0) {
            EXPECT_EQ((C.Default ? Toc->DefaultActionLog() : Toc->OtherActionLog())->Strings(0), u"x=get");
        }
    }
    TOwnedPtr<TXTocCollection> Empty(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    // Sorting an empty collection is only expected not to fail.
    Empty->SortByName();
}

TEST_F(TocPanels, FillGroupedAndFlat)
{
    TCountingRenderer Renderer;
    FillTable();
    // A hidden name that matches no item leaves the fill unchanged.
    Toc->HiddenNames()->Add(u"nothing");
    // The last argument asks for a grouped fill; with false the fill is flat.
    FillTocPanels(Gear, Toc.get(), Groups.get(), Log, nullptr, true);
    // The "group" items became the groups (sorted) and are no panels; the
    // stray item has no group and is not shown.
    ASSERT_EQ(Groups->Count(), 2);
    EXPECT_EQ(Groups->Items(0)->DisplayName(), u"apps");
    EXPECT_EQ(Shown(), std::vector<std::string>({ "tool", "winter" }));
    EXPECT_EQ(Gear->Groups()->GetItem(1)->MakeGroupPanel()->CaptionBar()->Caption(), u"Picture packs");
    // Five items went in and three remain: the two group descriptions were taken out of the
    // collection.
    EXPECT_EQ(Toc->Count(), 3);

    // A hidden item is skipped; filled again, the groups stay.
    Toc->HiddenNames()->Add(u"tool");
    FillTocPanels(Gear, Toc.get(), Groups.get(), Log, nullptr, true);
    EXPECT_EQ(Shown(), std::vector<std::string>({ "winter" }));
    // The flat fill shows all three items by name, the stray and the hidden "tool" among them.
    FillTocPanels(Gear, Toc.get(), Groups.get(), Log, nullptr, false);
    EXPECT_EQ(Shown(), std::vector<std::string>({ "stray", "tool", "winter" }));

    // Groups made from the items' group names when none are described.
    TOwnedPtr<TXTocCollection> Plain(New<TXTocCollection>(static_cast<TPersistent*>(nullptr)));
    AddItem(Plain.get(), u"one", u"Tools");
    AddItem(Plain.get(), u"two", u"tools");
    TOwnedPtr<TXTocGroupCollection> None(New<TXTocGroupCollection>(static_cast<TPersistent*>(nullptr)));
    // "Tools" and "tools" end up in a single group.
    FillTocPanels(Gear, Plain.get(), None.get(), Log, nullptr, true);
    ASSERT_EQ(None->Count(), 1);
    EXPECT_EQ(Shown(), std::vector<std::string>({ "one", "two" }));
}

TEST_F(TocPanels, LayoutAndRendersOnlyOnChange)
{
    TCountingRenderer Renderer;
    FillTable();
    FillTocPanels(Gear, Toc.get(), Groups.get(), Log, nullptr, false);
    // In the flat fill, winter is the third row after stray and tool.
    TXITocPanel* Winter = PanelOf(0, 2);
    ASSERT_EQ(static_cast<TXTocItem*>(Winter->Data())->DisplayName(), u"winter");
    const int AfterFill = TCountingRenderer::Renders;
    // At least one render for each of the three described items.
    EXPECT_GE(AfterFill, 3);
    // No picture: the text column starts at the margin, the actions below
    // the text (link align "image": the larger bottom).
    EXPECT_FALSE(Winter->Picture()->Visible());
    EXPECT_EQ(Winter->TextRect().Left, 10);
    // A margin of 10 on the left and 12 on the right.
    EXPECT_EQ(Winter->TextRect().Width(), Winter->Width() - 10 - 12);
    ASSERT_EQ(Winter->ActionControls().size(), 3u);
    EXPECT_NE(DynamicCast<TXCheckBox>(Winter->ActionControls()[1]), nullptr);
    EXPECT_NE(DynamicCast<TXLinkLabel>(Winter->ActionControls()[0]), nullptr);
    // The first action sits below the text: margin 10 above and below the 45-pixel text, so 2 * 10
    // + 45 = 65.
    EXPECT_EQ(Winter->ActionControls()[0]->Top(), 2 * 10 + 45);

    // Arranged again at the same width: nothing rendered; a new width: each
    // panel once more.
    for (Integer G = 0; G < Gear->Groups()->GetItem(0)->Count(); ++G)
        PanelOf(0, G)->Arrange();
    // Arranging again at an unchanged width renders nothing.
    EXPECT_EQ(TCountingRenderer::Renders, AfterFill);
    Form->SetWidth(Form->Width() - 60);
    HostResized();
    // Sixty pixels narrower: each of the three panels renders exactly once more.
    EXPECT_EQ(TCountingRenderer::Renders, AfterFill + 3);
    // A full-width panel follows the form's new client width.
    EXPECT_EQ(PanelOf(0, 2)->Width(), Form->ClientWidth());
}

TEST_F(TocPanels, ActionsRunLogHideAndSurviveRefills)
{
    FillTable();
    Toc->SetLogActions(true);
    FillTocPanels(Gear, Toc.get(), Groups.get(), Log, nullptr, false);
    TXITocPanel* Winter = PanelOf(0, 2);

    // A check box copies its state first; an action nobody handles goes
    // to OnTocAction with its argument.
    auto* Check = static_cast<TXCheckBox*>(Winter->ActionControls()[1]);
    // Winter's "auto" action has control type 1, which was shown as a check box.
    Check->SetChecked(false);
    EXPECT_FALSE(static_cast<TXTocItem*>(Winter->Data())->Actions()->Items(1)->Checked());
    EXPECT_EQ(Actions, std::vector<std::string>({ "winter:auto:arg-auto" }));

    // "hide": the handler runs, the name is hidden, the panel goes once the
    // posted removal arrives.
    Actions.clear();
    // Action 2 is "hide".
    Winter->RunAction(2, Winter->ActionControls()[2]);
    EXPECT_EQ(Actions, std::vector<std::string>({ "winter:hide:arg-hide" }));
    EXPECT_GE(Toc->HiddenNames()->IndexOf(u"winter"), 0);
    // The panel is only removed by a posted message, so it still exists until this pump.
    Pump();
    EXPECT_EQ(Shown(), std::vector<std::string>({ "stray", "tool" }));

    // A handler that refills (or frees) the panels: the clicked panel is
    // gone, nothing of it is touched and "hide" is not done.
    for (bool FreeAll : { false, true }) {
        Toc->HiddenNames()->Clear();
        FillTocPanels(Gear, Toc.get(), Groups.get(), Log, nullptr, false);
        TXITocPanel* P = PanelOf(0, 2);
        // This handler replaces the one FillTocPanels set, and either refills the gear or frees it
        // while the action is still running.
        Gear->OnTocAction = [&](TObject*, TXTocItem*, TXTocActionItem*) {
            if (FreeAll)
                FreeAndNil(Gear);
            else
                FillTocPanels(Gear, Toc.get(), Groups.get(), Log, nullptr, false);
        };
        P->RunAction(2, P->ActionControls()[2]);
        // Winter was not hidden, since "hide" must not go on after the handler took the panel
        // away.
        EXPECT_EQ(Toc->HiddenNames()->IndexOf(u"winter"), -1);
        Pump();
        // After the free round a new gear is made, so TearDown and any later round have one.
        if (!Gear)
            Gear = NewGear();
    }
}

TEST_F(TocPanels, GalleryTocBox)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        HostAtDpi(Dpi);
        Toc->Clear();
        Groups->Clear();
        FillTable();
        TXTocItem* Winter = Toc->Items(2);
        // Ties the item's picture to its "download" action.
        Winter->SetImageAction(u"download");
        // A 100 x 75 solid bitmap, saved as a PNG, becomes winter's picture.
        TOwnedPtr<TBitmap> Bmp(GdiTest::SolidBitmap(pf24bit, 100, 75, RGB(70, 120, 190)));
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->Assign(Bmp.get());
        ASSERT_TRUE(Winter->ImageData()->LoadFromObject(Png.get()));
        FillTocPanels(Gear, Toc.get(), Groups.get(), Log, nullptr, true);
        Pump();
        // In the grouped fill, winter is row 0 of the second group.
        TXITocPanel* P = PanelOf(1, 0);
        EXPECT_TRUE(P->Picture()->Visible());
        // The text starts after the wider of a scaled 120 and the picture plus a scaled 20; a
        // 100-pixel-wide picture at 96 DPI would give max(120, 120) = 120.
        EXPECT_EQ(P->TextRect().Left, std::max(ScaleToDPI(120), P->Picture()->Width() + ScaleToDPI(20)));
        EXPECT_GT(P->TextRect().Height(), 0);
        // One screenshot for each DPI.
        SavePicture(Form->Handle(), "toc-box-" + std::to_string(Dpi) + ".png");
    }
}

TEST_F(TocPanels, TheBoxHostsItsGearInStyleColoursAndFollowsItsWidth)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        HostAtDpi(Dpi);
        Toc->Clear();
        Groups->Clear();
        FillTable();
        auto* Box = New<TXITocPanelsBox>(Form);
        Box->SetParent(Form);
        Box->SetBounds(0, 0, ScaleToDPI(340), ScaleToDPI(300));
        TXITocPanels* Panels = Box->Groups();
        ASSERT_NE(Panels, nullptr);
        // The box makes its own gear and hosts it itself.
        EXPECT_EQ(Panels->Host(), Box);
        // The style's colours go to the groups; the items keep their own
        // (the selected item's tint among them).
        EXPECT_EQ(Panels->Colors(picGroup), StyleServices()->GetStyleColor(scPanel));
        EXPECT_EQ(Panels->Colors(picSelectedGroup), StyleServices()->GetStyleColor(scButtonHot));
        EXPECT_EQ(Panels->Colors(picItem), TColor(clBtnFace));
        EXPECT_EQ(Panels->Colors(picSelectedItem), TColor(0xF5EFE3));
        EXPECT_EQ(Panels->Colors(picSelectedCaption), StyleServices()->GetStyleFontColor(sfButtonTextHot));
        Panels->SetColumns(1);
        Panels->SetFullWidth(true);
        // No action handler and no item callback are needed to lay the box out.
        FillTocPanels(Panels, Toc.get(), Groups.get(), nullptr, nullptr, true);
        Box->UpdateLayout();
        Pump();
        TXITocPanel* P = DynamicCast<TXITocPanel>(Panels->Groups()->GetItem(1)->MakePanel(0));
        ASSERT_NE(P, nullptr);
        EXPECT_TRUE(P->TextImage()->Visible());
        // The text image is cut to exactly the text rectangle's height.
        EXPECT_EQ(P->TextImage()->Picture()->Height(), P->TextRect().Height());
        const Integer Before = P->TextRect().Width();
        // The box narrows from a scaled 340 to a scaled 260, so the description must wrap again.
        Box->SetWidth(ScaleToDPI(260));
        Box->UpdateLayout();
        Pump();
        EXPECT_LT(P->TextRect().Width(), Before) << "the description is laid out again, narrower";
        SavePicture(Form->Handle(), "toc-panels-box-" + std::to_string(Dpi) + ".png");
        // The box is freed on each round so the next DPI starts with a new one.
        Box->Free();
    }
}

// Filled before its window exists: rendering the first description makes
// the box's window, whose edge narrows the rows while that panel arranges.
TEST_F(TocPanels, APanelWhoseWidthChangesWhileItRendersIsArrangedAgainAtTheNewWidth)
{
    FillTable();
    TOwnedPtr<TForm> Host(MakeOwned<TForm>(nullptr));
    Host->SetBounds(0, 0, 400, 300);
    auto* Box = New<TXITocPanelsBox>(Host.get());
    Box->SetBounds(0, 0, 340, 260);
    Box->SetParent(Host.get());
    // Precondition of the case: the box has no window yet when it is filled.
    ASSERT_FALSE(Box->HandleAllocated());
    TXITocPanels* Panels = Box->Groups();
    Panels->SetColumns(1);
    Panels->SetFullWidth(true);
    FillTocPanels(Panels, Toc.get(), Groups.get(), nullptr, nullptr, true);
    Pump();
    for (Integer G = 0; G < Panels->Groups()->Count(); ++G)
        for (Integer I = 0; I < Panels->Groups()->GetItem(G)->Count(); ++I) {
            auto* P = DynamicCast<TXITocPanel>(Panels->Groups()->GetItem(G)->MakePanel(I));
            ASSERT_NE(P, nullptr);
            // Every panel has to match the box's client width, including the one that was
            // arranging while the window appeared.
            EXPECT_EQ(P->Width(), Box->ClientWidth()) << G << "/" << I;
            // Panels without description text have no text rectangle to check.
            if (P->TextRect().IsEmpty())
                continue;
            // The text ends a scaled 12 pixels before the panel's right edge, at the final width.
            EXPECT_EQ(P->TextRect().Right, P->Width() - ScaleToDPI(12)) << G << "/" << I;
        }
}

TEST_F(TocPanels, TheFilterStopsActionsAndTheItemCallbackSeesEachItemFirst)
{
    FillTable();
    Toc->SetLogActions(true);
    std::vector<std::string> Seen;
    Gear->OnItem = [&](TXTocItem* Item) { Seen.push_back(StringToUTF8(Item->DisplayName())); };
    // Refuses only the "download" action.
    Gear->OnActionFilter = [](TXTocItem*, TXTocActionItem* A) { return A->DisplayName() != u"download"; };
    FillTocPanels(Gear, Toc.get(), Groups.get(), Log, nullptr, false);
    // The callback sees every item, in name order, before any panel runs an action.
    EXPECT_EQ(Seen, (std::vector<std::string> { "stray", "tool", "winter" }));
    TXITocPanel* Winter = PanelOf(0, 2);
    Actions.clear();
    // Action 0 is "download": refused, so it counts as handled and nothing reaches Log.
    Winter->RunAction(0, Winter->ActionControls()[0]);
    EXPECT_TRUE(Actions.empty()) << "refused: handled, nothing run";
    Winter->RunAction(2, Winter->ActionControls()[2]);
    EXPECT_EQ(Actions, std::vector<std::string>({ "winter:hide:arg-hide" }));

    // A callback that frees the panels ends the filling there.
    Seen.clear();
    Gear->OnItem = [&](TXTocItem* Item) {
        Seen.push_back(StringToUTF8(Item->DisplayName()));
        // Frees the gear from inside the callback on the first item.
        FreeAndNil(Gear);
    };
    Toc->HiddenNames()->Clear();
    FillTocPanels(Gear, Toc.get(), Groups.get(), Log, nullptr, true);
    // The fill stopped after the first item and noticed that Gear had been freed.
    EXPECT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Gear, nullptr);
    // A new gear for TearDown.
    Gear = NewGear();
}
