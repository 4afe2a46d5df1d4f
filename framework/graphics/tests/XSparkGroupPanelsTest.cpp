/*
 * Tests the group panel and its caption bar: layout scaled to the screen DPI, rolling up and down,
 * selection and check events, panels freed by their own handlers, the opaque and headerless kinds,
 * and saved pictures at two DPIs. The fixture builds one panel on the form and wires all four
 * events into a shared log. Each test then drives the panel by code or by simulated clicks and
 * compares that log with the exact event order expected. Clicks are aimed at points computed from
 * the bar's children, and the fixture clock is advanced between clicks that must not pair into a
 * double click.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "framework/core/XSpark.App.h"
#include "framework/graphics/XExtCtrls.GroupPanels.h"
#include "platform/win/Metrics.h"

using namespace ControlTests;

namespace {

// Form fixture holding one shown group panel; every event it raises is appended by name to Log, so
// tests can assert both which events fired and their order.
class GroupPanels : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        // MakeGroup is separate from SetUp so a test can rebuild the panel after freeing it.
        MakeGroup();
    }
    void MakeGroup()
    {
        Group = New<TXGroupPanel>(Form);
        Group->SetBounds(10, 10, 200, 100);
        Group->SetParent(Form);
        Group->ToolPanel()->SetCaption(u"Holidays");
        // One handler per event, each recording a fixed name; the name is copied into the lambda
        // because the loop's pointer does not outlive the loop.
        for (auto [Event, Name] : { std::pair { &Group->OnSelect, "select" }, { &Group->OnDeselect, "deselect" },
                 { &Group->OnCheckChanged, "check" }, { &Group->OnRollUpChanged, "roll" } })
            *Event = [this, Name = std::string(Name)](TObject* Sender) {
                // A handler that fires for some other sender would fail here, which pins each
                // event to this panel.
                EXPECT_EQ(Sender, Group);
                Log.push_back(Name);
            };
        // The form must be shown and its messages pumped before clicks can land on the panel.
        Form->Show();
        Pump();
    }
    // A point of the caption bar, in the form's client coordinates.
    TPoint OnBar(Integer X) { return { 10 + X, 10 + 5 }; }
    // The panel sits at (10, 10) in the form and the bar at (0, 0) in the panel, so adding 10
    // turns the button's bar coordinates into form coordinates; the result is the button's centre.
    TPoint OnButton()
    {
        TSpeedButton* B = Group->ToolPanel()->RollUpButton();
        return { 10 + B->Left() + B->Width() / 2, 10 + B->Top() + B->Height() / 2 };
    }
    TPoint OnCheckBox()
    {
        TXCheckBox* B = Group->ToolPanel()->CheckBox();
        return { 10 + B->Left() + B->Width() / 2, 10 + B->Top() + B->Height() / 2 };
    }

    // Set to nullptr by handlers that free the panel, so later code can tell the panel is gone.
    TXGroupPanel* Group = nullptr;
    std::vector<std::string> Log;
};

} // namespace

TEST_F(GroupPanels, TheCaptionBarIsLaidOutByTheScreensDpi)
{
    TXGroupToolPanel* Bar = Group->ToolPanel();
    EXPECT_EQ(Bar->Owner(), Group);
    EXPECT_EQ(Bar->Name(), u"SubPanel");
    // At 96 dpi the bar is 200 x 21 at the panel's top-left, and the roll-up button is Rect(181,
    // 2, 198, 19): a 17-pixel square kept 2 pixels from the top and right edges.
    EXPECT_EQ(Bar->BoundsRect(), Rect(0, 0, 200, ScaleToDPI(21)));
    const Integer Side = ScaleToDPI(17), Top = ScaleToDPI(2);
    EXPECT_EQ(Bar->RollUpButton()->BoundsRect(), Rect(200 - Side - Top, Top, 200 - Top, Top + Side));
    EXPECT_TRUE(Bar->RollUpButton()->Flat());
    TXCheckBox* Box = Bar->CheckBox();
    EXPECT_EQ(Box->Left(), ScaleToDPI(4));
    EXPECT_EQ(Box->Width(), Box->Height());
    // The caption's border starts one scaled 4-pixel gap after the check box, which itself sits 4
    // pixels in and is square.
    EXPECT_EQ(Bar->TitleBorder()->Left(), Box->Left() + Box->Width() + ScaleToDPI(4));
    // The bar follows the group's width; the button keeps to the right.
    Group->SetWidth(300);
    EXPECT_EQ(Bar->Width(), 300);
    EXPECT_EQ(Bar->RollUpButton()->Left(), 300 - Side - Top);
    // The group shows its state from the start: no check box, the up arrow.
    EXPECT_FALSE(Box->Visible());
    // Only widths are compared, so this confirms the glyph size rather than its pixels.
    EXPECT_EQ(Bar->RollUpButton()->Glyph()->Width(), RollUpArrowGlyph(false)->Width());
}

TEST_F(GroupPanels, TheRollGlyphAndTheCheckBoxGrowWithTheScreensDpi)
{
    // Each DPI builds its own panel under a scoped DPI and frees it again, so the three sizes do
    // not affect one another.
    for (Integer Dpi : { 96, 120, 144 }) {
        TScopedDpi Scaled(Dpi);
        auto* G = New<TXGroupPanel>(Form);
        G->SetBounds(10, 120, 200, 60);
        G->SetParent(Form);
        for (bool RolledUp : { false, true }) {
            G->SetRollUpState(RolledUp);
            TBitmap* Glyph = G->ToolPanel()->RollUpButton()->Glyph();
            // The 9-pixel glyph is scaled with MulDiv: 9 at 96 dpi, 11 at 120 (9 * 120 / 96 =
            // 11.25).
            EXPECT_EQ(Glyph->Width(), MulDiv(9, Dpi, 96)) << Dpi;
            EXPECT_EQ(Glyph->Height(), MulDiv(9, Dpi, 96)) << Dpi;
            // The see-through corner stays exactly the see-through colour.
            EXPECT_EQ(Glyph->Pixel(0, Glyph->Height() - 1), TColor(0xFF00FF)) << Dpi;
        }
        // The check box scales the same way from 17 pixels: 21 at 120 dpi.
        EXPECT_EQ(G->ToolPanel()->CheckBox()->Height(), MulDiv(17, Dpi, 96)) << Dpi;
        G->Free();
    }
}

TEST_F(GroupPanels, RollingUpAndDownKeepsTheFullHeight)
{
    // Bar height, read once; every rolled-up or minimum height below is expressed through it.
    const Integer Bar = Group->ToolPanel()->Height();
    // Each step acts and then states the expected height, full height and roll state. Steps run in
    // order, so each starts from the state the previous one left.
    struct TStep {
        const char* What;
        std::function<void()> Act;
        Integer Height, FullHeight;
        bool RolledUp;
    } const Steps[] = {
        { "sized", [&] { Group->SetHeight(120); }, 120, 120, false },
        { "content", [&] { Group->SetContentHeight(50); }, 50 + Bar, 50 + Bar, false },
        { "rolled up", [&] { Group->SetRollUpState(true); }, Bar, 50 + Bar, true },
        { "full height while rolled up", [&] { Group->SetFullHeight(90); }, Bar, 90, true },
        { "rolled down", [&] { Group->SetRollUpState(false); }, 90, 90, false },
        { "never below the bar", [&] { Group->SetHeight(3); }, Bar, Bar, false },
        { "full height", [&] { Group->SetFullHeight(70); }, 70, 70, false },
    };
    for (const TStep& S : Steps) {
        SCOPED_TRACE(S.What);
        S.Act();
        EXPECT_EQ(Group->Height(), S.Height);
        EXPECT_EQ(Group->FullHeight(), S.FullHeight);
        EXPECT_EQ(Group->RollUpState(), S.RolledUp);
        // Ties the button's glyph to the current state after every step, whether the state changed
        // by code or not.
        EXPECT_EQ(Group->ToolPanel()->RollUpButton()->Glyph()->Height(), RollUpArrowGlyph(S.RolledUp)->Height());
    }
    // Only the two SetRollUpState calls that change the state log events; sizing and full-height
    // changes raise none.
    EXPECT_EQ(Log, (std::vector<std::string> { "roll", "roll" }));
    // The glyphs differ: the arrow points down when rolled up.
    EXPECT_EQ(RollUpArrowGlyph(false)->Pixel(1, 5), TColor(0x404040));
    // The same pixel is drawn in the up glyph and see-through in the down glyph, while pixel (1,
    // 3) is drawn in the down glyph, so the two arrows cannot be the same bitmap.
    EXPECT_EQ(RollUpArrowGlyph(true)->Pixel(1, 5), TColor(0xFF00FF));
    EXPECT_EQ(RollUpArrowGlyph(true)->Pixel(1, 3), TColor(0x404040));
}

TEST_F(GroupPanels, ClicksSelectCheckAndRoll)
{
    Group->SetShowCheckBox(true);
    ASSERT_TRUE(Group->ToolPanel()->CheckBox()->Visible());
    // The first bar click logs "select"; the later bar clicks leave the panel selected without
    // logging it again.
    Click(OnBar(100)); // a click selects
    EXPECT_TRUE(Group->Selected());
    // Advancing the clock one second keeps the next click from pairing with the last one into a
    // double click.
    Clock.Advance(1000);
    Click(OnButton()); // the button rolls up; a button click does not select again
    EXPECT_TRUE(Group->RollUpState());
    Clock.Advance(1000);
    // These two clicks have no clock advance between them, so they form a double click, which
    // rolls the panel down.
    Click(OnBar(100));
    Click(OnBar(100)); // a double click rolls down
    EXPECT_FALSE(Group->RollUpState());
    Clock.Advance(1000);
    Click(OnCheckBox());
    EXPECT_TRUE(Group->Checked());
    // Setting Checked from code updates the box and logs a single "check", just as the click
    // before it did.
    Group->SetChecked(false); // from code: the box follows, one event
    EXPECT_FALSE(Group->ToolPanel()->CheckBox()->Checked());
    Group->SetSelected(false);
    EXPECT_EQ(Log, (std::vector<std::string> { "select", "roll", "roll", "check", "check", "deselect" }));
    Group->SetShowCheckBox(false);
    EXPECT_FALSE(Group->ToolPanel()->CheckBox()->Visible());
}

// Each case replaces one event's logging handler with one that frees the panel, then checks that
// the click path survives the panel being destroyed from inside its own handler.
TEST_F(GroupPanels, AHandlerMayFreeItsGroup)
{
    struct TCase {
        const char* What;
        // Pointer to member, so one loop can assign to whichever event the case names.
        TNotifyEvent TXCustomGroupPanel::*Event;
        std::function<void()> Act;
    } const Cases[] = {
        { "select by a click", &TXCustomGroupPanel::OnSelect, [this] { Click(OnBar(100)); } },
        { "roll by the button", &TXCustomGroupPanel::OnRollUpChanged, [this] { Click(OnButton()); } },
        { "roll by a double click", &TXCustomGroupPanel::OnRollUpChanged,
            [this] {
                Click(OnBar(100));
                Click(OnBar(100));
            } },
        { "check by the box", &TXCustomGroupPanel::OnCheckChanged, [this] { Click(OnCheckBox()); } },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        Group->SetShowCheckBox(true);
        bool Freed = false;
        Group->*C.Event = [this, &Freed](TObject*) {
            Group->Free();
            Group = nullptr;
            Freed = true;
        };
        // For the double-click case the first click runs only the logging OnSelect handler; the
        // freeing handler runs on the second click.
        C.Act();
        EXPECT_TRUE(Freed);
        // Pumping clears messages queued for the freed panel, and the clock advance keeps the next
        // case's first click from counting as a double click with this one.
        Pump();
        Clock.Advance(1000);
        MakeGroup(); // for the next case
    }
}

// TXIGroupPanel and TXISingleGroupPanel both paint themselves opaquely with no bevels; the single
// kind differs by having a zero-height bar.
TEST_F(GroupPanels, TheOpaqueKindsAndTheSingleGroupWithoutAHeader)
{
    auto* Plain = New<TXIGroupPanel>(Form);
    auto* Single = New<TXISingleGroupPanel>(Form);
    for (TXGroupPanel* G : { static_cast<TXGroupPanel*>(Plain), static_cast<TXGroupPanel*>(Single) }) {
        EXPECT_TRUE(G->ControlStyle().Contains(csOpaque));
        EXPECT_FALSE(G->ControlStyle().Contains(csParentBackground));
        EXPECT_EQ(G->BevelInner(), bvNone);
        EXPECT_EQ(G->BevelOuter(), bvNone);
        EXPECT_FALSE(G->ToolPanel()->Transparent());
    }
    EXPECT_EQ(Plain->ToolPanel()->Height(), ScaleToDPI(21));
    // With no bar, the content alone sets the height (40), and rolling up leaves a height of 0,
    // the bar's height.
    EXPECT_EQ(Single->ToolPanel()->Height(), 0);
    Single->SetParent(Form);
    Single->SetContentHeight(40);
    EXPECT_EQ(Single->Height(), 40);
    Single->SetRollUpState(true);
    EXPECT_EQ(Single->Height(), 0);
}

TEST_F(GroupPanels, GalleryOfGroupPanelsAt96And144Dpi)
{
    // The fixture's panel is freed so only the gallery's three panels appear in the saved
    // pictures.
    Group->Free();
    Group = nullptr;
    for (Integer Dpi : { 96, 144 }) {
        // Both the scoped DPI and the screen's PixelsPerInch are set, so controls that read either
        // one scale alike; the screen value is reset to 96 after the loop.
        TScopedDpi Scaled(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        Form->SetBounds(100, 100, MulDiv(240, Dpi, 96), MulDiv(230, Dpi, 96));
        Form->SetColor(clWindow);
        struct TSection {
            const char16_t* Caption;
            bool Opaque, Checked, RolledUp;
        } const Sections[] = {
            { u"Holidays", false, true, false },
            { u"Birthdays", false, false, true },
            { u"Pictures", true, false, false },
        };
        std::vector<TXGroupPanel*> Groups;
        for (const TSection& S : Sections) {
            TXGroupPanel* G = S.Opaque ? New<TXIGroupPanel>(Form) : New<TXGroupPanel>(Form);
            G->SetParent(Form);
            G->SetAlign(alTop);
            // With alTop, panels stack by their Top, so a large Top puts each new panel after the
            // ones already placed.
            G->SetTop(10000); // below the others
            G->ToolPanel()->SetCaption(S.Caption);
            G->ToolPanel()->SetColors(S.Opaque ? TColor(0xE0C8A0) : clBtnFace, clWindowText);
            G->SetShowCheckBox(true);
            G->SetChecked(S.Checked);
            G->SetContentHeight(MulDiv(40, Dpi, 96));
            auto* Content = New<TProbeShape>(Form);
            Content->SetColor(0x60B060);
            // The content sits 4 pixels below the bar, so it is hidden when the panel is rolled
            // up.
            Content->SetBounds(MulDiv(8, Dpi, 96), G->ToolPanel()->Height() + 4, MulDiv(120, Dpi, 96),
                MulDiv(30, Dpi, 96));
            Content->SetParent(G);
            // The roll state is set last, after the content height, so the rolled-up panel still
            // keeps its full height for rolling down.
            G->SetRollUpState(S.RolledUp);
            Groups.push_back(G);
        }
        Form->Show();
        Pump();
        SavePicture(Form->Handle(), "group-panels-" + std::to_string(Dpi) + ".png");
        // The rolled-up group shows only its bar; the next one follows it.
        EXPECT_EQ(Groups[1]->Height(), Groups[1]->ToolPanel()->Height());
        // alTop packs the third panel directly under the shrunken second one, with no gap left by
        // its full height.
        EXPECT_EQ(Groups[2]->Top(), Groups[1]->Top() + Groups[1]->Height());
        for (TXGroupPanel* G : Groups)
            G->Free();
    }
    ::Screen->SetPixelsPerInch(96);
}
