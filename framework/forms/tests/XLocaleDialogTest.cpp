// The locale dialog: which pages and columns its options leave, the names
// that travel to the edits and back, restore defaults, Cancel, and the
// pages' gallery.
#include "framework/forms/tests/FormsTestSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "framework/forms/XActFrm.h"
#include "framework/forms/XSpark.VCL.Dlgs.Locale.h"
#include "framework/forms/XSpark.VCL.Edits.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"

using namespace FormsTests;

namespace {

// A record whose every name says where it belongs ("LM1", "SD7"...).
TXFormatSettings Marked(Integer FirstDay)
{
    // Every name carries the name of its array and its 1-based position, so any name that lands in
    // the wrong place shows where it came from.
    TXFormatSettings S;
    S.FirstDay = FirstDay;
    for (Integer I = 0; I < 12; ++I) {
        S.LongMonthNames[size_t(I)] = u"LM" + IntToStr(I + 1);
        S.ShortMonthNames[size_t(I)] = u"SM" + IntToStr(I + 1);
    }
    for (Integer I = 0; I < 7; ++I) {
        S.LongDayNames[size_t(I)] = u"LD" + IntToStr(I + 1);
        S.ShortDayNames[size_t(I)] = u"SD" + IntToStr(I + 1);
        // First-letter names use the prefix "F".
        S.UltraShortDayNames[size_t(I)] = u"F" + IntToStr(I + 1);
    }
    return S;
}

class LocaleDialog : public TSkinnedFixture {
protected:
    void TearDown() override
    {
        // The dialog and frame are freed, then any messages they posted are drained before the
        // fixture ends.
        FreeAndNil(Dialog);
        FreeAndNil(Frame);
        Application->ProcessMessages();
        TSkinnedFixture::TearDown();
    }
    // A frame on the fixture's form with these options applied.
    TXLocaleFrm* FrameWith(const std::function<void(TXLocaleDialogOptions*)>& Set)
    {
        // Each call replaces the last frame; the options object lives only until the frame has
        // applied it.
        FreeAndNil(Frame);
        Frame = New<TXLocaleFrm>(nullptr);
        Frame->SetParent(Form);
        TOwnedPtr<TXLocaleDialogOptions> Options(New<TXLocaleDialogOptions>(nullptr));
        Set(Options.get());
        Frame->ApplyOptions(Options.get());
        return Frame;
    }
    TXLocaleFrm* Content() { return static_cast<TXLocaleFrm*>(Dialog->ContentFrame()); }
    TXButton* Button(bool Left, size_t Index)
    {
        auto* Bar = static_cast<TXActFrm*>(Dialog->ActionFrame());
        // The bar's buttons on the chosen side, in order; at throws if there are fewer than Index
        // + 1.
        return Bar->Buttons(Left ? Bar->LeftPanel() : Bar->RightPanel()).at(Index);
    }
    // Cancel is the second button on the right and OK the first.
    void Cancel() { Button(false, 1)->Click(); }
    void OK() { Button(false, 0)->Click(); }

    // Runs the given steps while Execute keeps the dialog modal.
    Testing::TModalScript Player;
    TXLocaleDialog* Dialog = nullptr;
    TXLocaleFrm* Frame = nullptr;
};

}

TEST_F(LocaleDialog, TheOptionsLeaveOutPagesAndColumns)
{
    struct TCase {
        const char* Name;
        // The six flags map, in order, to the six Show options set below.
        bool LM, SM, LD, SD, FL, WD;
        bool MonthShown, DayShown;
        // Where the shown columns stand; -1: hidden.
        Integer LongMonth, ShortMonth, LongDay, ShortDay, Letter;
        bool FirstDay;
    };
    // Shown columns move left to fill gaps: month columns start at 104 and day columns at 88, so
    // with no long day the short days move to 88 and the letters to 208.
    const TCase Cases[] = {
        { "all", true, true, true, true, true, true, true, true, 104, 252, 88, 208, 328, true },
        { "none", false, false, false, false, false, false, false, false, -1, -1, -1, -1, -1, false },
        { "short columns only", false, true, false, true, false, false, true, true, -1, 104, -1, 88, -1, false },
        { "long month only", true, false, true, true, true, true, true, true, 104, -1, 88, 208, 328, true },
        { "no long day", true, true, false, true, true, true, true, true, 104, 252, -1, 88, 208, true },
        { "no short day", true, true, true, false, true, true, true, true, 104, 252, 88, -1, 208, true },
        { "letters alone", true, true, false, false, true, false, true, true, 104, 252, -1, -1, 88, false },
        { "week day alone", false, false, false, false, false, true, false, true, -1, -1, -1, -1, -1, true },
    };
    // Gives the caption's left when the caption and the first and last edits are all shown at that
    // left; -1 when all are hidden, -2 when edits show without their caption, -3 when they are out
    // of line or an edit is hidden.
    const auto Column = [](TLabel* Caption, TXEdit* First, TXEdit* Last) -> Integer {
        if (!Caption->Visible())
            return First->Visible() || Last->Visible() ? -2 : -1;
        return First->Left() == Caption->Left() && Last->Left() == Caption->Left() && First->Visible() &&
                Last->Visible()
            ? Caption->Left()
            : -3;
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TXLocaleFrm* F = FrameWith([&](TXLocaleDialogOptions* O) {
            O->SetShowLongMonth(C.LM);
            O->SetShowShortMonth(C.SM);
            O->SetShowLongDay(C.LD);
            O->SetShowShortDay(C.SD);
            O->SetShowLetterDay(C.FL);
            O->SetShowWeekDay(C.WD);
        });
        // A page with nothing left to show moves to PageControl2, which stays hidden.
        EXPECT_EQ(F->MonthTab()->PageControl(), C.MonthShown ? F->PageControl1() : F->PageControl2());
        EXPECT_EQ(F->DayTab()->PageControl(), C.DayShown ? F->PageControl1() : F->PageControl2());
        EXPECT_FALSE(F->PageControl2()->Visible());
        // The frame keeps its size, the page control too.
        EXPECT_EQ(F->BoundsRect(), Rect(0, 0, 416, 381));
        EXPECT_EQ(F->PageControl1()->BoundsRect(), Rect(6, 6, 410, 375));
        if (C.MonthShown) {
            EXPECT_EQ(Column(F->LongMonthLabel(), F->LMEdit(0), F->LMEdit(11)), C.LongMonth);
            EXPECT_EQ(Column(F->ShortMonthLabel(), F->SMEdit(0), F->SMEdit(11)), C.ShortMonth);
        }
        if (C.DayShown) {
            EXPECT_EQ(Column(F->LongDayLabel(), F->LDEdit(0), F->LDEdit(6)), C.LongDay);
            EXPECT_EQ(Column(F->ShortDayLabel(), F->SDEdit(0), F->SDEdit(6)), C.ShortDay);
            EXPECT_EQ(Column(F->LetterLabel(), F->FLEdit(0), F->FLEdit(6)), C.Letter);
            EXPECT_EQ(F->FirstDayBox()->Visible(), C.FirstDay);
            EXPECT_EQ(F->WDayLabel()->Visible(), C.FirstDay);
        }
        // The month page is active if it is shown, otherwise the day page; if neither is shown,
        // the visible control has no pages.
        if (C.MonthShown || C.DayShown)
            EXPECT_EQ(F->PageControl1()->ActivePage(), C.MonthShown ? F->MonthTab() : F->DayTab());
        else
            EXPECT_EQ(F->PageControl1()->PageCount(), 0);
    }
}

TEST_F(LocaleDialog, CaptionsComeFromTheLanguageTable)
{
    TXLocaleFrm* F = FrameWith([](TXLocaleDialogOptions*) {});
    EXPECT_EQ(F->MonthTab()->Caption(), u"Month Names");
    EXPECT_EQ(F->DayTab()->Caption(), u"Day Names");
    EXPECT_EQ(F->LongMonthLabel()->Caption(), u"Long Month Names");
    EXPECT_EQ(F->LetterLabel()->Caption(), u"First Letter");
    EXPECT_EQ(F->WDayLabel()->Caption(), u"First day of the week");
    EXPECT_EQ(F->MonthRowLabel(0)->Caption(), u"1. January");
    EXPECT_EQ(F->MonthRowLabel(11)->Caption(), u"12. December");
    // Row 6 is Sunday, so the day rows start with Monday, like the first-day box.
    EXPECT_EQ(F->DayRowLabel(6)->Caption(), u"Sunday");
    ASSERT_EQ(F->FirstDayBox()->Items()->Count(), 7);
    EXPECT_EQ(F->FirstDayBox()->Items()->Strings(0), u"Monday");
    // A language change keeps the chosen day.
    F->FirstDayBox()->SetItemIndex(3);
    // Rebuilding the captions for a language change must keep both the chosen index and the seven
    // items.
    NotifyLanguageListeners();
    EXPECT_EQ(F->FirstDayBox()->ItemIndex(), 3);
    EXPECT_EQ(F->FirstDayBox()->Items()->Count(), 7);
}

TEST_F(LocaleDialog, NamesTravelBothWaysAndTheFirstDayFollowsTheBox)
{
    // A stored day of 1 to 7 selects index Stored - 1 and a chosen index i writes i + 1 (chosen 2
    // writes 3); 0 or out of range selects nothing and keeps the stored value unless a day is
    // chosen.
    const struct {
        Integer Stored; // the record's first day
        Integer Selected; // the box's index after ApplyData
        Integer Chosen; // the box's index before WriteData (-2: leave)
        Integer Written;
    } Cases[] = {
        { 1, 0, -2, 1 }, // Monday
        { 7, 6, -2, 7 }, // Sunday
        { 7, 6, 2, 3 }, // chosen Wednesday
        { 0, -1, -2, 0 }, // no day: nothing selected, the record keeps 0
        { 9, -1, -2, 9 }, // out of range: kept, never 0
        { 8, -1, 4, 5 }, // out of range, then a choice
    };
    TXLocaleFrm* F = FrameWith([](TXLocaleDialogOptions*) {});
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Stored);
        TXFormatSettings In = Marked(Case.Stored);
        // ReadData fills every edit and the first-day box from the record.
        F->ReadData(&In);
        EXPECT_EQ(F->FirstDayBox()->ItemIndex(), Case.Selected);
        EXPECT_EQ(F->LMEdit(11)->Text(), u"LM12");
        EXPECT_EQ(F->SMEdit(0)->Text(), u"SM1");
        EXPECT_EQ(F->LDEdit(6)->Text(), u"LD7");
        EXPECT_EQ(F->SDEdit(2)->Text(), u"SD3");
        EXPECT_EQ(F->FLEdit(4)->Text(), u"F5");
        if (Case.Chosen != -2)
            F->FirstDayBox()->SetItemIndex(Case.Chosen);
        // Empty names stay as typed.
        F->SDEdit(2)->SetText(u"");
        F->LMEdit(0)->SetText(u"Janvier");
        // Out starts as the stored record with an extra field set, to show that WriteData leaves
        // alone everything but the names and the first day.
        TXFormatSettings Out = Marked(Case.Stored);
        Out.CurrencyString = u"untouched";
        F->WriteData(&Out);
        TXFormatSettings Expected = Marked(Case.Written);
        Expected.CurrencyString = u"untouched";
        Expected.ShortDayNames[2] = u"";
        Expected.LongMonthNames[0] = u"Janvier";
        // The whole record is compared, so a name written to the wrong slot fails.
        EXPECT_EQ(Out, Expected);
    }
}

TEST_F(LocaleDialog, StartsWithTheUsersNamesAndOKWritesTheEdits)
{
    TXFormatSettings User;
    GetUserLocaleSettings(User);
    Dialog = New<TXLocaleDialog>(nullptr);
    // A new dialog starts from the user's own locale names.
    EXPECT_EQ(Dialog->Data()->Settings, User);
    EXPECT_EQ(Dialog->FormOptions()->Caption(), u"Month and Day Names");
    const TXLocaleDialogOptions* O = Dialog->Options();
    // Every Show option is on by default.
    EXPECT_TRUE(O->ShowLongMonth() && O->ShowShortMonth() && O->ShowLongDay() && O->ShowShortDay() &&
        O->ShowLetterDay() && O->ShowWeekDay());

    Dialog->Data()->Settings = Marked(7);
    Player.Start({ [&] {
        // Stored day 7 selects index 6.
        EXPECT_EQ(Content()->FirstDayBox()->ItemIndex(), 6);
        EXPECT_EQ(Content()->LMEdit(0)->Text(), u"LM1");
        Content()->LMEdit(0)->SetText(u"Enero");
        // Index 0 is written back as first day 1.
        Content()->FirstDayBox()->SetItemIndex(0);
        OK();
    } });
    // Execute gives 1 after OK; Cancel gives 2.
    EXPECT_EQ(Dialog->Execute(), 1);
    TXFormatSettings Expected = Marked(1);
    Expected.LongMonthNames[0] = u"Enero";
    EXPECT_EQ(Dialog->Data()->Settings, Expected);
}

TEST_F(LocaleDialog, RestoreDefaultsFillsTheEditsAndCancelKeepsTheRecord)
{
    TXFormatSettings User;
    GetUserLocaleSettings(User);
    // With empty user names, restoring the defaults could not be told apart from cleared edits.
    ASSERT_FALSE(User.LongMonthNames[0].empty()) << "no user locale names";
    Dialog = New<TXLocaleDialog>(nullptr);
    Dialog->Data()->Settings = Marked(3);
    Player.Start({ [&] {
        EXPECT_EQ(Button(true, 0)->Caption(), u"Restore Defaults");
        Button(true, 0)->Click();
        Application->ProcessMessages();
        // Still open, every edit the user's.
        EXPECT_TRUE(Dialog->IsModal());
        EXPECT_EQ(Content()->LMEdit(0)->Text(), User.LongMonthNames[0]);
        EXPECT_EQ(Content()->SMEdit(11)->Text(), User.ShortMonthNames[11]);
        EXPECT_EQ(Content()->LDEdit(6)->Text(), User.LongDayNames[6]);
        EXPECT_EQ(Content()->FLEdit(0)->Text(), User.UltraShortDayNames[0]);
        // The box index is the user's first day minus one.
        EXPECT_EQ(Content()->FirstDayBox()->ItemIndex(), User.FirstDay - 1);
        Cancel();
    } });
    EXPECT_EQ(Dialog->Execute(), 2);
    // Cancel leaves the record exactly as it was before Execute.
    EXPECT_EQ(Dialog->Data()->Settings, Marked(3));
}

TEST_F(LocaleDialog, WithEveryOptionOffAnEmptyPageControlStandsAboveTheBar)
{
    Dialog = New<TXLocaleDialog>(nullptr);
    TXLocaleDialogOptions* O = Dialog->Options();
    O->SetShowLongMonth(false);
    O->SetShowShortMonth(false);
    O->SetShowLongDay(false);
    O->SetShowShortDay(false);
    O->SetShowLetterDay(false);
    O->SetShowWeekDay(false);
    Dialog->Data()->Settings = Marked(2);
    Player.Start({ [&] {
        TXLocaleFrm* F = Content();
        auto* Form = static_cast<TXCustomForm*>(Dialog->FormObject());
        EXPECT_EQ(F->PageControl1()->PageCount(), 0);
        // With every option off, both tabs sit in the hidden PageControl2.
        EXPECT_EQ(F->PageControl2()->PageCount(), 2);
        EXPECT_EQ(Form->ClientWidth(), 416);
        // The form is the 381-pixel frame plus the action bar, so the empty page control still
        // keeps its full height.
        EXPECT_EQ(Form->ClientHeight(), 381 + static_cast<TControl*>(Dialog->ActionFrame())->Height());
        EXPECT_EQ(F->Height(), 381);
        OK();
    } });
    EXPECT_EQ(Dialog->Execute(), 1);
    // Hidden edits still write what they were given.
    EXPECT_EQ(Dialog->Data()->Settings, Marked(2));
}

TEST_F(LocaleDialog, Gallery)
{
    for (const Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        Dialog = New<TXLocaleDialog>(nullptr);
        TXFormatSettings English;
        GetUserLocaleSettings(English);
        Dialog->Data()->Settings = English;
        // First day 1 selects Monday in the screenshots whatever the user's own setting.
        Dialog->Data()->Settings.FirstDay = 1;
        Player.Start({ [&] {
            Application->ProcessMessages();
            HWND Wnd = static_cast<TWinControl*>(Dialog->FormObject())->Handle();
            SavePicture(Wnd, "locale-months-" + std::to_string(Dpi) + ".png");
            Content()->PageControl1()->SetActivePage(Content()->DayTab());
            Application->ProcessMessages();
            SavePicture(Wnd, "locale-days-" + std::to_string(Dpi) + ".png");
            Cancel();
        } });
        EXPECT_EQ(Dialog->Execute(), 2);
        // Each round's dialog is freed here; the last dialog is left for TearDown.
        FreeAndNil(Dialog);
    }
    ::Screen->SetPixelsPerInch(96);
    InitSharedFonts();
    // Only the short names: they stand where the long ones would.
    Dialog = New<TXLocaleDialog>(nullptr);
    // Only the short month and short day columns remain, along with the week-day box.
    Dialog->Options()->SetShowLongMonth(false);
    Dialog->Options()->SetShowLongDay(false);
    Dialog->Options()->SetShowLetterDay(false);
    Player.Start({ [&] {
        Content()->PageControl1()->SetActivePage(Content()->DayTab());
        Application->ProcessMessages();
        SavePicture(static_cast<TWinControl*>(Dialog->FormObject())->Handle(), "locale-short-days-96.png");
        Cancel();
    } });
    EXPECT_EQ(Dialog->Execute(), 2);
}
