// The Design and Options pages: the track and box mappings both ways, the
// layout that replaces an unknown one, the font that resets the character
// set, the colour dialog's two endings, hot keys across a monitor switch.
#include "lumeno/tests/SettingsPagesFixture.h"
#include "framework/forms/XSpark.VCL.Edits.h"
#include "framework/graphics/XImagePanels.h"
#include "framework/graphics/XSpark.VCL.Buttons.h"
#include "framework/graphics/XGraphicCtrls.h"
#include "framework/graphics/XSpark.VCL.Fonts.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "lumeno/dialogs/XCalendarColorsD.h"
#include "lumeno/skins/XFoto.ControlImages.h"
#include "lumeno/dialogs/XFoto.Dlgs.Design.h"
#include "lumeno/dialogs/XFoto.Dlgs.Options.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/win/tests/ModalScript.h"

using namespace LumenoTesting;

namespace {

// Sets up the shared settings, then builds the design dialog and gives it the engine, the desktop
// settings and the layout templates before any test opens it; TearDown frees the dialog before the
// base tears down what it was given.
class DesignPage : public SettingsPages {
protected:
    void SetUp() override
    {
        SettingsPages::SetUp();
        Dialog.reset(New<TXFotoLEDesignDialog>(static_cast<TComponent*>(nullptr)));
        Dialog->SetDeskEngine(Engine.get());
        Dialog->SetDeskSettings(Ini->Desktop());
        Dialog->SetTemplates(Layouts.get());
    }
    void TearDown() override
    {
        Dialog.reset();
        SettingsPages::TearDown();
    }
    // Shows the dialog and pumps pending messages so the frame exists and its opening sends are
    // made, then returns the frame.
    TXFotoLEDesignFre* Open()
    {
        EXPECT_TRUE(Dialog->ShowForm());
        Pump();
        return Dialog->Frame();
    }
    TXFotoDesignIniObject* Design(Integer I) const { return MonitorItem(I)->Design(); }
    // The cast is unchecked, so the caller must name the type at that index; the tests use 0 month
    // colour, 1 month style, 2 font style, 3 alpha, 4 blend contrast, 5 notes alpha.
    template<class T>
    T* Edited(Integer Monitor, size_t Index) const
    {
        return static_cast<T*>(Design(Monitor)->EditSet()[Index]);
    }

    TOwnedPtr<TXFotoLEDesignDialog> Dialog;
};

// Same as the design fixture, but the options dialog also gets the control images and the calendar
// format.
class OptionsPage : public SettingsPages {
protected:
    void SetUp() override
    {
        SettingsPages::SetUp();
        Dialog.reset(New<TXFotoLEOptionsDialog>(static_cast<TComponent*>(nullptr)));
        Dialog->SetDeskEngine(Engine.get());
        Dialog->SetDeskSettings(Ini->Desktop());
        Dialog->SetControlImages(Images.get());
        Dialog->SetCalendarFormat(Ini->CalendarFormat());
    }
    void TearDown() override
    {
        Dialog.reset();
        SettingsPages::TearDown();
    }
    // Unlike the design page, Open discards what opening sent, so each later Sent check sees only
    // the test's own steps.
    TXFotoLEOptionsFre* Open()
    {
        EXPECT_TRUE(Dialog->ShowForm());
        Pump();
        Sent();
        return Dialog->Frame();
    }
    TXFotoDeskIconIniObject* Icons(Integer I) const { return MonitorItem(I)->DeskIcons(); }

    TOwnedPtr<TXFotoLEOptionsDialog> Dialog;
};

}

TEST(DesignTracks, TransparencyAndVisibilityBothWays)
{
    // Track to stored value: transparency falls by 10 from 255 and contrast rises by 10, except
    // that position 25 stores 0 and 255 (25 × 10 would give 5 and 250).
    struct {
        Integer Position;
        Integer Transparency, Contrast;
    } const Stores[] = { { 0, 255, 0 }, { 1, 245, 10 }, { 19, 65, 190 }, { 24, 15, 240 }, { 25, 0, 255 } };
    for (const auto& S : Stores) {
        SCOPED_TRACE(S.Position);
        EXPECT_EQ(TransparencyOfTrack(S.Position), S.Transparency);
        EXPECT_EQ(ContrastOfTrack(S.Position), S.Contrast);
    }
    // Stored value to track, rounding down: 63 gives (255 − 63) / 10 = 19 and 63 / 10 = 6; 250 and
    // 251 already count as full.
    struct {
        Integer Value;
        Integer Transparency, Contrast;
    } const Shows[] = { { 63, 19, 6 }, { 0, 25, 0 }, { 255, 0, 25 }, { 250, 0, 25 }, { 251, 0, 25 }, { 5, 25, 0 } };
    for (const auto& S : Shows) {
        SCOPED_TRACE(S.Value);
        EXPECT_EQ(TrackOfTransparency(S.Value), S.Transparency);
        EXPECT_EQ(TrackOfContrast(S.Value), S.Contrast);
    }
}

// Icon alpha is track × 10 except at 25, which stores 255, so 128 shows as 12 and comes back as
// 120; 48, 32 and 24 are entries 0 to 2, and 40 falls into entry 1.
TEST(OptionsValues, IconTransparencyAndSizeBothWays)
{
    EXPECT_EQ(TrackOfIconAlpha(128), 12);
    EXPECT_EQ(IconAlphaOfTrack(12), 120);
    EXPECT_EQ(IconAlphaOfTrack(25), 255);
    EXPECT_EQ(IconAlphaOfTrack(5), 50);
    EXPECT_EQ(TrackOfIconAlpha(255), 25);
    const Integer Sizes[][2] = { { 48, 0 }, { 32, 1 }, { 24, 2 }, { 40, 1 } };
    for (const auto& S : Sizes)
        EXPECT_EQ(EntryOfIconSize(S[0]), S[1]) << S[0];
    EXPECT_EQ(IconSizeOfEntry(0), 48);
    EXPECT_EQ(IconSizeOfEntry(1), 32);
    EXPECT_EQ(IconSizeOfEntry(2), 24);
}

TEST_F(DesignPage, AnUnknownLayoutIsReplacedAndTheEditSetShows)
{
    ASSERT_GT(Layouts->Items()->Count(), 1);
    // An ID no template has: opening replaces it with the first template's name and sends a layout
    // change for monitor 0.
    Design(0)->SetLayoutID(u"no such layout");
    Design(1)->SetLayoutID(Layouts->Items()->Items(1)->GetName());
    // By the mappings above, 63 shows as transparency 19, contrast 255 as 25, and notes alpha 255
    // as 0.
    Edited<TXDDefaultAlpha>(0, 3)->SetBgAlpha(63);
    Edited<TXDDefaultBlendContrast>(0, 4)->SetBlendContrast(255);
    Edited<TXDDefaultNotesAlpha>(0, 5)->SetNotesAlpha(255);
    TXFotoLEDesignFre* F = Open();
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(Design(0)->LayoutID(), Layouts->Items()->Items(0)->GetName());
    EXPECT_EQ(Sent(), (TSentList { { 0, u"layout" } }));
    EXPECT_EQ(F->TransparencyTrack()->Position(), 19);
    EXPECT_EQ(F->MonthContrastTrack()->Position(), 25);
    EXPECT_EQ(F->NotesTransparencyTrack()->Position(), 0);
    // A track move stores into the edit set and restyles the monitor.
    for (const auto& [Position, Alpha] : { std::pair { 25, 0 }, { 19, 65 }, { 0, 255 } }) {
        F->TransparencyTrack()->SetPosition(Position);
        EXPECT_EQ(Edited<TXDDefaultAlpha>(0, 3)->BgAlpha(), Alpha);
        // Leaving the bar keeps the thumb anywhere in 0..25.
        F->TransparencyTrack()->Perform(WM_KILLFOCUS, 0, 0);
        EXPECT_EQ(F->TransparencyTrack()->Position(), Position);
    }
    F->MonthContrastTrack()->SetPosition(24);
    EXPECT_EQ(Edited<TXDDefaultBlendContrast>(0, 4)->BlendContrast(), 240);
    // Three transparency moves and one contrast move, each sending one style change for monitor 0.
    EXPECT_EQ(Sent(), (TSentList(4, { 0, u"style" })));
    // The second monitor's own layout is kept and sent for it.
    F->MonitorsBox()->SetItemIndex(1);
    F->MonitorsBoxChange(nullptr);
    EXPECT_EQ(Design(1)->LayoutID(), Layouts->Items()->Items(1)->GetName());
    EXPECT_EQ(Sent(), (TSentList { { 1, u"layout" } }));
    // The live design was not touched.
    EXPECT_NE(Design(0)->MonthAlpha()->BgAlpha(), 255);
}

TEST_F(DesignPage, AFontResetsTheCharacterSetOfBothFonts)
{
    TXFotoLEDesignFre* F = Open();
    ASSERT_GT(F->CalFontBox()->Items()->Count(), 0);
    // Both fonts get a charset other than 1 first, so the reset below can be seen.
    for (TFont* Font : { Edited<TXDDefaultFontStyle>(0, 2)->Font(), Edited<TXDDefaultMonthStyle>(0, 1)->Font() })
        Font->SetCharset(204);
    // Discards what came before, so only the font change and the bold click are counted below.
    Sent();
    const String Face = F->CalFontBox()->Items()->Strings(0);
    F->CalFontBox()->SetFontName(Face);
    F->CalFontBoxChange(nullptr);
    for (TFont* Font : { Edited<TXDDefaultFontStyle>(0, 2)->Font(), Edited<TXDDefaultMonthStyle>(0, 1)->Font() }) {
        EXPECT_EQ(Font->Name(), Face);
        EXPECT_EQ(Font->Charset(), 1);
    }
    EXPECT_EQ(F->CalFontCharsetBox()->ItemIndex(), 0);
    // Bold as a check-style button.
    F->CalBoldBtn()->SetDown(true);
    F->CalBoldBtnClick(nullptr);
    EXPECT_TRUE(Edited<TXDDefaultFontStyle>(0, 2)->Font()->Style() & StyleBit(fsBold));
    EXPECT_EQ(Sent(), (TSentList(2, { 0, u"style" })));
}

TEST_F(DesignPage, TheColourDialogChangesNothingUnlessItEndsWithOK)
{
    TXFotoLEDesignFre* F = Open();
    Sent();
    // The live colours change before the dialog opens, so a non-OK ending can be seen to leave
    // them alone.
    TXCalendarColors* Live = Design(0)->MonthColors()->CalendarColors();
    Live->SetColorByIndex(cciBg, clRed);
    Design(0)->SetUseDefaultColors(false);
    Testing::TModalScript Player;
    // The script closes the modal dialog with result 2; the live colours stay red and nothing is
    // sent.
    Player.Start({ [&] { F->CalColorsDlg()->CloseDialog(2); } });
    F->ColorsBtnClick(nullptr);
    EXPECT_EQ(Live->ColorByIndex(cciBg), clRed);
    EXPECT_TRUE(Sent().empty());
    // OK: the live colours, the switch and the edit set take the dialog's.
    Player.Start({ [&] {
        TXCalendarColorsFre* Colors = F->CalColorsDlg()->Frame();
        Colors->ColorPicker()->SetColor(clBlue);
        Colors->SetUseDefault(true);
        F->CalColorsDlg()->CloseDialog(1);
    } });
    F->ColorsBtnClick(nullptr);
    EXPECT_EQ(Live->ColorByIndex(cciBg), clBlue);
    EXPECT_TRUE(Design(0)->UseDefaultColors());
    EXPECT_EQ(Edited<TXDDefaultMonthColor>(0, 0)->CalendarColors()->ColorByIndex(cciBg), clBlue);
    EXPECT_EQ(Sent(), (TSentList { { 0, u"image_style" } }));
}

TEST_F(OptionsPage, TheMonitorsIconsShowAndAHotKeySurvivesAMonitorSwitch)
{
    // Alpha 128 shows as track 12; Normalize turns size 40 into 32 before the page opens.
    Icons(0)->SetIconAlpha(128);
    Icons(1)->SetIconSize(40);
    Ini->Desktop()->Normalize();
    // Three controls on each monitor, the second without a picture (in
    // place of those the engine's start listed).
    for (Integer M = 0; M < 2; ++M) {
        Icons(M)->Controls()->Clear();
        for (const char16_t* Name : { u"menu", u"no picture", u"next" }) {
            TXFotoDeskIconItem* Item = Icons(M)->Controls()->Add();
            Item->SetName(Name);
            Item->Hint = Name;
        }
    }
    TXFotoLEOptionsFre* F = Open();
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->IconTransparencyTrack()->Position(), 12);
    TXIPanelList* Rows = F->Rows();
    ASSERT_EQ(Rows->Count(), Icons(0)->Controls()->Count());
    // MakePanel builds the row panels; the row whose name has no picture gets a null image object.
    auto* Row0 = static_cast<TXIDeskIconPanel*>(Rows->MakePanel(0));
    auto* Row1 = static_cast<TXIDeskIconPanel*>(Rows->MakePanel(1));
    EXPECT_NE(Row0->Image()->ImageObject(), nullptr);
    EXPECT_EQ(Row1->Image()->ImageObject(), nullptr);
    EXPECT_EQ(Row0->CheckBox()->Checked(), Icons(0)->Controls()->Items(0)->Visible());
    // 12 stores 120.
    F->IconTransparencyTrack()->SetPosition(13);
    F->IconTransparencyTrack()->SetPosition(12);
    EXPECT_EQ(Icons(0)->IconAlpha(), 120);
    F->IconTransparencyTrack()->Perform(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(F->IconTransparencyTrack()->Position(), 12);
    // A hot key typed into the first row stays with the first monitor.
    const TShortCut Key = ShortCut('K', { ssCtrl, ssAlt });
    Row0->HotKeyEdit()->SetHotKey(Key);
    // The change handler is called by hand, as a typed key would call it.
    Row0->HotKeyEdit()->OnChange(Row0->HotKeyEdit());
    Row1->CheckBox()->SetChecked(!Row1->CheckBox()->Checked());
    const bool Shown = Row1->CheckBox()->Checked();
    EXPECT_EQ(Sent(), (TSentList { { 0, u"image_style" }, { 0, u"image_style" }, { 0, u"image_style" } }));
    // Switching to monitor 1 must leave the first row's hot key and visibility with monitor 0, not
    // monitor 1.
    F->MonitorsBox()->SetItemIndex(1);
    F->MonitorsBoxChange(nullptr);
    EXPECT_EQ(Icons(0)->Controls()->Items(0)->HotKey(), Key);
    EXPECT_EQ(Icons(0)->Controls()->Items(1)->Visible(), Shown);
    EXPECT_NE(Icons(1)->Controls()->Items(0)->HotKey(), Key);
    // The second monitor: 40 became 32, shown as medium.
    EXPECT_EQ(F->IconSizeBox()->ItemIndex(), 1);
    // Entry 2 stores 24 and sends once, for monitor 1.
    F->IconSizeBox()->SetItemIndex(2);
    F->IconSizeBoxChange(nullptr);
    EXPECT_EQ(Icons(1)->IconSize(), 24);
    EXPECT_EQ(Sent(), (TSentList { { 1, u"image_style" } }));
    // A save with the flag writes the rows once, then clears the flag.
    Dialog->SaveFlag = true;
    Dialog->CloseDialog(1);
    EXPECT_FALSE(Dialog->SaveFlag);
}
