// The tests' layout check on a small form with known faults, at 96 and 144
// dpi: it names the clipped texts, the overlapping siblings, a button
// without a caption and an empty message, and only those.
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/rtl/testing/LayoutCheck.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/LayoutCheck.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Metrics.h"
#include "platform/win/WinApi.h"
#include "platform/win/WindowPlacement.h"
#include <algorithm>

using namespace ControlTests;

namespace {

class LayoutCheck : public TFormFixture { };

}

TEST_F(LayoutCheck, NamesClippedTextsAndOverlappingSiblingsAt96And144Dpi)
{
    for (Integer Dpi : { 96, 144 }) {
        SCOPED_TRACE(Dpi);
        SetScreenDPI(Dpi, Dpi);
        auto Px = [Dpi](Integer N) { return MulDiv(N, Dpi, 96); };
        TOwnedPtr<TForm> Host = GalleryHost(Dpi, 420, 260);
        Host->SetName(u"Host");
        auto Make = [&](auto* C, const char16_t* Name, const char16_t* Caption, TRect R, TWinControl* Parent) {
            C->SetName(Name);
            C->SetParent(Parent);
            C->SetBounds(Px(R.Left), Px(R.Top), Px(R.Width()), Px(R.Height()));
            C->SetCaption(Caption);
            return C;
        };
        auto Label = [&](const char16_t* Name, const char16_t* Caption, TRect R, TEllipsisPosition Ellipsis = epNone,
                         bool Wrap = false) {
            auto* L = Make(New<TLabel>(Host.get()), Name, Caption, R, Host.get());
            L->SetAutoSize(false);
            L->SetWordWrap(Wrap);
            L->SetEllipsisPosition(Ellipsis);
            L->SetBounds(Px(R.Left), Px(R.Top), Px(R.Width()), Px(R.Height()));
            return L;
        };
        Label(u"Clipped", u"LIMITED SIZE QUICK PREVIEW", { 10, 10, 70, 30 });
        Label(u"Cut", u"A path cut in its middle by design", { 10, 40, 70, 60 }, epPathEllipsis);
        Label(u"Fits", u"Fits", { 100, 10, 200, 30 });
        Label(u"Wrapped", u"Three words wrapped", { 100, 40, 160, 56 }, epNone, true);
        Make(New<TButton>(Host.get()), u"Left", u"OK", { 10, 200, 100, 225 }, Host.get());
        Make(New<TButton>(Host.get()), u"Right", u"Cancel", { 90, 200, 180, 225 }, Host.get());
        Make(New<TButton>(Host.get()), u"Narrow", u"Check for Updates", { 200, 200, 250, 225 }, Host.get());
        Make(New<TCheckBox>(Host.get()), u"Box", u"Remember me", { 10, 100, 80, 117 }, Host.get());
        // A button that says nothing, and a message box's text that is
        // empty (sized to nothing, as the box sizes it to its text).
        Make(New<TButton>(Host.get()), u"Blank", u"", { 300, 220, 380, 245 }, Host.get());
        Label(MessageLabelName, u"", { 10, 240, 10, 240 });
        // A drop-down list is measured by the item it shows, beside its arrow.
        auto Combo = [&](const char16_t* Name, const char16_t* Shown, TRect R) {
            auto* C = Make(New<TComboBox>(Host.get()), Name, u"", R, Host.get());
            C->SetStyle(csDropDownList);
            C->Items()->Add(Shown);
            C->SetItemIndex(0);
        };
        Combo(u"Mode", u"Typical (easy recovery)", { 10, 140, 90, 161 });
        Combo(u"Roomy", u"Advanced", { 100, 140, 240, 161 });
        // Cut in the box, whole in its wider open list.
        Combo(u"Listed", u"Generic Card Reader (64.0 MB) /dev/sdb", { 250, 190, 300, 211 });
        static_cast<TComboBox*>(Host->FindComponent(u"Listed"))->SetDroppedWidth(Px(300));
        // A panel's children are siblings of each other only.
        auto* Panel = Make(New<TPanel>(Host.get()), u"Panel", u"", { 260, 10, 410, 180 }, Host.get());
        Make(New<TButton>(Host.get()), u"Inner", u"Go", { 10, 10, 80, 35 }, Panel);
        Make(New<TButton>(Host.get()), u"Outside", u"Far", { 100, 10, 170, 35 }, Panel);
        auto* List = Make(New<TListView>(Host.get()), u"List", u"", { 5, 50, 145, 160 }, Panel);
        List->SetViewStyle(vsReport);
        List->Columns()->Add()->SetCaption(u"Name");
        List->Columns()->Items(0)->SetWidth(Px(80));
        List->Columns()->Add()->SetCaption(u"Created");
        List->Columns()->Items(1)->SetWidth(Px(30));
        Host->Show();
        Pump();
        SavePicture(Host->Handle(), "layout-check-" + std::to_string(Dpi) + ".png");

        const std::vector<Testing::TLayoutFinding> Found = Testing::CheckLayout(Host.get());
        const std::string Report = Testing::LayoutReport(Found);
        std::vector<std::string> Names;
        for (const Testing::TLayoutFinding& F : Found)
            Names.push_back(F.Control);
        std::sort(Names.begin(), Names.end());
        const std::vector<std::string> Expected = { "Host/Blank (TButton)", "Host/Box (TCheckBox)",
            "Host/Clipped (TLabel)", "Host/Left (TButton)", "Host/MessageLabel (TLabel)", "Host/Mode (TComboBox)",
            "Host/Narrow (TButton)", "Host/Panel/List (TListView)", "Host/Panel/Outside (TButton)",
            "Host/Wrapped (TLabel)" };
        EXPECT_EQ(Names, Expected) << Report;
        EXPECT_NE(Report.find("\"LIMITED SIZE QUICK PREVIEW\" needs"), std::string::npos) << Report;
        EXPECT_NE(Report.find("overlaps Host/Right (TButton)"), std::string::npos) << Report;
        EXPECT_NE(Report.find("column 1 \"Created\""), std::string::npos) << Report;
        EXPECT_NE(Report.find("\"Typical (easy recovery)\" needs"), std::string::npos) << Report;
        EXPECT_NE(Report.find("\"Far\" reaches out of its parent's client area"), std::string::npos) << Report;
        EXPECT_NE(Report.find("a button without a caption"), std::string::npos) << Report;
        EXPECT_NE(Report.find("the message has no text"), std::string::npos) << Report;
        EXPECT_EQ(Report.find("Cut"), std::string::npos) << Report;
        EXPECT_EQ(Report.find("Name\""), std::string::npos) << Report;
    }
    SetScreenDPI(96, 96);
}

// Controls whose text lies beyond their window's client area or beyond the
// screen's work area (a window taller than a small screen): each named once,
// by the first that cuts it; a scrolling parent shows its part by scrolling.
// The screen counts only when asked for.
TEST_F(LayoutCheck, NamesControlsCutByTheirWindowOrByTheScreen)
{
    Presenter.SetMonitors({ { { 0, 0, 800, 600 }, { 0, 0, 800, 560 }, 96, 96, true } });
    TOwnedPtr<TForm> Host = GalleryHost(96, 400, 300);
    Host->SetName(u"Host");
    auto Make = [&](auto* C, const char16_t* Name, const char16_t* Caption, TRect R, TWinControl* Parent) {
        C->SetName(Name);
        C->SetParent(Parent);
        C->SetBoundsRect(R);
        C->SetCaption(Caption);
        return C;
    };
    // A bar below the window's bottom whose panel does not cut it.
    auto* Bar = Make(New<TPanel>(Host.get()), u"Bar", u"", { 0, 250, 400, 340 }, Host.get());
    Make(New<TButton>(Host.get()), u"Inside", u"Help", { 10, 5, 85, 28 }, Bar);
    Make(New<TButton>(Host.get()), u"Below", u"Back", { 100, 60, 175, 83 }, Bar);
    auto* Scroller = Make(New<TScrollBox>(Host.get()), u"Scroller", u"", { 200, 10, 390, 100 }, Host.get());
    Make(New<TButton>(Host.get()), u"Scrolled", u"Far", { 10, 150, 85, 173 }, Scroller);
    Make(New<TButton>(Host.get()), u"Next", u"Next >", { 10, 200, 85, 223 }, Host.get());
    Host->Show();
    Pump();
    auto Names = [&] {
        std::vector<std::string> Out;
        for (const Testing::TLayoutFinding& F : Testing::CheckLayout(Host.get(), true))
            Out.push_back(F.Control);
        std::sort(Out.begin(), Out.end());
        return Out;
    };
    EXPECT_EQ(Names(), (std::vector<std::string> { "Host/Bar/Below (TButton)" }))
        << Testing::LayoutReport(Testing::CheckLayout(Host.get(), true));
    EXPECT_NE(Testing::LayoutReport(Testing::CheckLayout(Host.get(), true))
                  .find("\"Back\" reaches out of its window's"),
        std::string::npos);

    // Lower on the screen: the window hangs off the work area's bottom, and
    // Next and Help with it.
    Host->SetBounds(50, 400, 400, 300);
    Pump();
    const std::string Report = Testing::LayoutReport(Testing::CheckLayout(Host.get(), true));
    EXPECT_EQ(Names(),
        (std::vector<std::string> { "Host (TForm)", "Host/Bar/Below (TButton)", "Host/Bar/Inside (TButton)",
            "Host/Next (TButton)" }))
        << Report;
    EXPECT_NE(Report.find("the window's client area (50,400)-(450,700) 400x300 reaches out of the screen's work area"),
        std::string::npos)
        << Report;
    EXPECT_NE(Report.find("\"Next >\" is cut by the screen's work area (0,0)-(800,560)"), std::string::npos) << Report;
    EXPECT_EQ(Testing::LayoutReport(Testing::CheckLayout(Host.get())).find("screen"), std::string::npos);

    // The desktop's parts (never activated: a background over the whole
    // monitor) and a window painted before it shows are not where the
    // user works: the screen leaves them out.
    const LONG_PTR ExStyle = GetWindowLongPtr(Host->Handle(), GWL_EXSTYLE);
    SetWindowLongPtr(Host->Handle(), GWL_EXSTYLE, ExStyle | WS_EX_NOACTIVATE);
    EXPECT_EQ(Testing::LayoutReport(Testing::CheckLayout(Host.get(), true)).find("screen"), std::string::npos);
    SetWindowLongPtr(Host->Handle(), GWL_EXSTYLE, ExStyle);
    ShowWindow(Host->Handle(), SW_HIDE);
    ASSERT_TRUE(Host->Visible());
    EXPECT_EQ(Testing::LayoutReport(Testing::CheckLayout(Host.get(), true)).find("screen"), std::string::npos);
}

// A wrapped label's lines break at blanks or after a hyphen: a word that
// would fit a line whole but is broken inside (after the "!" that may not
// start a line) is named; one too long for any line may break.
TEST_F(LayoutCheck, NamesAWordBrokenAcrossLinesThoughItFitsALine)
{
    TOwnedPtr<TForm> Host = GalleryHost(96, 420, 260);
    Host->SetName(u"Host");
    auto Label = [&](const char16_t* Name, const String& Caption, Integer Left, Integer Top, Integer Width,
                     Integer Height = 80) {
        auto* L = New<TLabel>(Host.get());
        L->SetName(Name);
        L->SetParent(Host.get());
        L->SetAutoSize(false);
        L->SetWordWrap(true);
        L->SetCaption(Caption);
        L->SetBounds(Left, Top, Width, Height);
        return L;
    };
    TFont* Font = Host->Font();
    // Room for the first name and the "!" that may not start a line.
    const Integer Narrow = MeasureText(Font, u"_IC10000.JPG, !").cx + 2;
    ASSERT_LT(MeasureText(Font, u"!12600.JPG").cx, Narrow);
    Label(u"Broken", u"_IC10000.JPG, !12600.JPG", 10, 10, Narrow);
    Label(u"Whole", u"_IC1.JPG, read-only, B.JPG", 200, 10, MeasureText(Font, u"_IC1.JPG, read-").cx + 2);
    Label(u"TooLong", u"A" + String(60, u'W') + u".JPG", 10, 100, Narrow, 150);
    Host->Show();
    Pump();
    const std::string Report = Testing::LayoutReport(Testing::CheckLayout(Host.get()));
    EXPECT_NE(Report.find("Host/Broken (TLabel): \"!12600.JPG\" is broken across lines after \"!\""), std::string::npos)
        << Report;
    EXPECT_EQ(Report.find("Host/Whole"), std::string::npos) << Report;
    EXPECT_EQ(Report.find("Host/TooLong"), std::string::npos) << Report;
}
