/*
 * Drives a date-time picker and a month calendar on a test form with simulated keys and clicks,
 * checking the dates they hold, the text they show and the order of their notifications.
 * TLoggingPicker and TLoggingCalendar copy each CN_NOTIFY code, by name, into the vector GLog
 * points at. The DateControls fixture points GLog at its own Log and appends "change" from the
 * picker's OnChange, so one list shows notifications and events interleaved. GLog must be cleared
 * before Log goes away. The last tests read the C library's locale data and save pictures at two
 * screen densities.
 */
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/rtl/Format.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/win/LocaleInfo.h"
#include "platform/win/Metrics.h"
#include <cstdlib>

using namespace ControlTests;

namespace {

// The notifications a picker or calendar sends itself, in order, with the
// change events among them.
std::vector<std::string>* GLog = nullptr;

// Turns a notification code into the short name the expected logs use; a code without a name is
// logged as its decimal number, so an unexpected one still shows in a failed comparison.
std::string CodeName(UINT Code)
{
    switch (Code) {
    case DTN_DATETIMECHANGE: return "datetimechange";
    case DTN_DROPDOWN: return "dropdown";
    case DTN_CLOSEUP: return "closeup";
    case DTN_WMKEYDOWN: return "wmkeydown";
    case MCN_SELCHANGE: return "selchange";
    case MCN_SELECT: return "select";
    default: return std::to_string(Code);
    }
}

class TLoggingPicker : public TDateTimePicker {
    X_CLASS_TEMPLATE(TLoggingPicker, TDateTimePicker, u"TLoggingPicker")
public:
    // A key handler's answer: the value it puts in place (0: none).
    TDateTime KeyAnswer = 0;

protected:
    // Logs the code before the inherited handler runs, so the log holds notifications in arrival
    // order, ahead of any OnChange they cause. On DTN_WMKEYDOWN with a nonzero KeyAnswer, the
    // answer is written into the notification's st before the inherited handler reads it.
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == CN_NOTIFY) {
            auto* Header = reinterpret_cast<NMHDR*>(Message.LParam);
            if (GLog)
                GLog->push_back(CodeName(Header->code));
            if (Header->code == DTN_WMKEYDOWN && KeyAnswer != 0)
                reinterpret_cast<NMDATETIMEWMKEYDOWN*>(Header)->st = KeyAnswer;
        }
        inherited::WndProc(Message);
    }
};

class TLoggingCalendar : public TMonthCalendar {
    X_CLASS_TEMPLATE(TLoggingCalendar, TMonthCalendar, u"TLoggingCalendar")
protected:
    // Logs only; all handling is left to the inherited WndProc.
    void WndProc(TMessage& Message) override
    {
        if (Message.Msg == CN_NOTIFY && GLog)
            GLog->push_back(CodeName(reinterpret_cast<NMHDR*>(Message.LParam)->code));
        inherited::WndProc(Message);
    }
};

// Sources for the user's first weekday. Going by the calendar cases, 0 stands for Monday (a week
// starting 2024-01-01) and 6 for Sunday (2023-12-31), the numbering LocaleFirstDayOfWeek returns
// too.
Integer IsoFirstDay()
{
    return 0;
}
Integer SundayFirst()
{
    return 6;
}

class DateControls : public TFormFixture {
protected:
    // FormatSettings is saved and reset to defaults so shown text such as 2/29/2024 does not hang
    // on the machine's settings. GLog is set before the picker exists so nothing it sends is
    // missed, and the picker takes focus last so keys reach it.
    void SetUp() override
    {
        TFormFixture::SetUp();
        Saved = FormatSettings;
        FormatSettings = TFormatSettings {};
        GLog = &Log;
        Picker = Add<TLoggingPicker>(Form, Rect(10, 10, 200, 33), clWindow);
        Picker->OnChange = [this](TObject*) { Log.push_back("change"); };
        Form->Show();
        Pump();
        Picker->SetFocus();
    }
    void TearDown() override
    {
        // Cleared first because GLog points into this fixture's Log, which dies with the fixture;
        // the first-day source is global and is reset too.
        GLog = nullptr;
        SetUserFirstDayOfWeekSource(nullptr);
        FormatSettings = Saved;
        TFormFixture::TearDown();
    }
    // Keys as letters: U up, D down, L left, R right, digits and others as
    // typed.
    void Keys(const char* Text)
    {
        for (const char* P = Text; *P; ++P)
            switch (*P) {
            case 'U': Key(VK_UP); break;
            case 'D': Key(VK_DOWN); break;
            case 'L': Key(VK_LEFT); break;
            case 'R': Key(VK_RIGHT); break;
            // Any other character goes as the virtual key of its capital plus the character
            // itself: 'p' (112) is sent as key 80 with character 'p'. Capitals U, D, L and R never
            // reach this line, so AM and PM are typed as 'a' and 'p'.
            default: Key(*P >= 'a' && *P <= 'z' ? *P - 32 : *P, char32_t(*P)); break;
            }
    }
    // Formats a date as YYYY-MM-DD so failures read as dates: EncodeDate(2024, 2, 29) gives
    // 2024-02-29.
    static std::string Ymd(TDateTime D)
    {
        Word Y, M, Dd;
        DecodeDate(D, Y, M, Dd);
        char Buf[32];
        std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02d", Y, M, Dd);
        return Buf;
    }

    TFormatSettings Saved;
    TLoggingPicker* Picker = nullptr;
    std::vector<std::string> Log;
};

}

TEST_F(DateControls, KeysStepAndTypeTheDateFieldsKeepingTheDayInItsMonth)
{
    struct {
        TDateTime Start;
        const char* Keys;
        const char* Expected;
    } const Cases[] = {
        { EncodeDate(2024, 1, 31), "U", "2024-02-29" }, // 31 Jan + 1 month, leap year
        { EncodeDate(2023, 1, 31), "U", "2023-02-28" }, { EncodeDate(2024, 3, 31), "D", "2024-02-29" },
        { EncodeDate(2024, 12, 15), "U", "2024-01-15" }, // the month wraps, the year stays
        { EncodeDate(2024, 2, 29), "RRU", "2025-02-28" }, // 29 Feb, a year on
        { EncodeDate(2024, 2, 29), "RRD", "2023-02-28" },
        { EncodeDate(2024, 2, 29), "RU", "2024-02-01" }, // the day wraps inside its month
        { EncodeDate(2024, 1, 5), "RD", "2024-01-04" },
        { EncodeDate(2024, 1, 5), "1231", "2024-12-31" }, // typed: month, then day
        { EncodeDate(2024, 1, 5), "R29", "2024-01-29" },
        { EncodeDate(2023, 2, 5), "R3", "2023-02-03" }, // no day 30 in February: 3 stands alone
        { EncodeDate(2024, 1, 5), "RR2031", "2031-01-05" }, { EncodeDate(2024, 2, 29), "RR2023", "2023-02-28" },
        { EncodeDate(2024, 1, 5), "1/9", "2024-01-09" }, // a separator moves on
        { EncodeDate(2024, 1, 5), "RRRLLLU", "2024-02-05" }, // left and right stop at the ends
    };
    // Each case starts on the first field, the month in the short format, so "RRU" moves to the
    // year and steps it: 29 Feb 2024 a year on lands on 28 Feb 2025, the last day that exists.
    for (const auto& C : Cases) {
        Picker->SetActiveField(0);
        Picker->SetDateTime(C.Start);
        Keys(C.Keys);
        EXPECT_EQ(Ymd(Picker->Date()), C.Expected) << Ymd(C.Start) << " " << C.Keys;
    }
    // The short format shows month/day/year unpadded; the long format adds the weekday name but
    // still counts only month, day and year as fields.
    Picker->SetDateTime(EncodeDate(2024, 2, 29));
    EXPECT_EQ(Picker->DisplayText(), u"2/29/2024");
    Picker->SetDateFormat(dfLong);
    EXPECT_EQ(Picker->DisplayText(), u"Thursday, February 29, 2024");
    EXPECT_EQ(Picker->FieldCount(), 3) << "the day's name is no field";
}

TEST_F(DateControls, TimeFieldsWrapWithinTheDayAndAmPmFollowsTheLetters)
{
    // In time mode the fields run hour, minute, second, then AM/PM, and no key moves the date:
    // 23:59:30 stepped up gives 0:59:30, shown 12:59:30 AM, on the same day.
    Picker->SetKind(dtkTime);
    const TDateTime Day = EncodeDate(2024, 5, 6);
    struct {
        TDateTime Start;
        const char* Keys;
        const char16_t* Shown;
    } const Cases[] = {
        { Day + EncodeTime(23, 59, 30, 0), "U", u"12:59:30 AM" },
        { Day + EncodeTime(0, 0, 0, 0), "RD", u"12:59:00 AM" }, { Day + EncodeTime(9, 5, 0, 0), "RRRp", u"9:05:00 PM" },
        { Day + EncodeTime(21, 5, 0, 0), "RRRa", u"9:05:00 AM" },
        { Day + EncodeTime(9, 5, 0, 0), "11", u"11:05:00 AM" },
        { Day + EncodeTime(21, 5, 0, 0), "345", u"3:45:00 PM" }, // no hour 30: on to the minutes
    };
    // Typed digits keep the half of the day: at 21:05, typing 3 then 45 gives 15:45, shown 3:45:00
    // PM.
    for (const auto& C : Cases) {
        Picker->SetActiveField(0);
        Picker->SetDateTime(C.Start);
        Keys(C.Keys);
        EXPECT_EQ(Picker->DisplayText(), String(C.Shown)) << C.Keys;
        EXPECT_EQ(Ymd(Picker->Date()), "2024-05-06") << "the date stays";
    }
}

TEST_F(DateControls, NotificationsComeInTheirOrder)
{
    Picker->SetDateTime(EncodeDate(2024, 1, 31) + EncodeTime(8, 30, 0, 0));
    struct {
        const char* Name;
        std::function<void()> Act;
        std::vector<std::string> Expected;
        const char* Date;
    } const Cases[] = {
        { "a key on a field", [&] { Key(VK_UP); }, { "wmkeydown", "datetimechange", "change" }, "2024-02-29" },
        { "a key that changes nothing", [&] { Key(VK_RIGHT); }, { "wmkeydown" }, "2024-02-29" },
        { "F4 drops down", [&] { Key(VK_F4); }, { "dropdown" }, "2024-02-29" },
        { "keys move the month's day",
            [&] {
                // With the drop-down open these keys go to its calendar, whose notifications are
                // not the picker's, so nothing is logged and the picker's date stays until Return.
                Key(VK_RIGHT);
                Key(VK_NEXT);
            },
            {}, "2024-02-29" },
        { "Return takes it", [&] { Key(VK_RETURN); }, { "datetimechange", "change", "closeup" }, "2024-04-01" },
        { "Escape takes nothing",
            [&] {
                Key(VK_F4);
                // Down moves the calendar a week, but Escape closes without taking it, so the date
                // stays 1 April.
                Key(VK_DOWN);
                Key(VK_ESCAPE);
            },
            { "dropdown", "closeup" }, "2024-04-01" },
        { "a press elsewhere takes nothing",
            [&] {
                Key(VK_F4);
                // (300, 250) lies outside the drop-down; the press closes it without a change.
                Click({ 300, 250 });
            },
            { "dropdown", "closeup" }, "2024-04-01" },
    };
    // Log is cleared per case but the picker is not reset: each case starts from the date and
    // drop-down state the one before left. Up moves 31 Jan to 29 Feb, F4 opens the drop-down,
    // Right and PageDown move its calendar to 1 Mar and then 1 Apr, and Return takes 1 Apr.
    for (const auto& C : Cases) {
        Log.clear();
        C.Act();
        EXPECT_EQ(Log, C.Expected) << C.Name;
        EXPECT_EQ(Ymd(Picker->Date()), C.Date) << C.Name;
        // Only the F4 case and the one after it leave the drop-down open; every other case must
        // end closed.
        EXPECT_FALSE(Picker->DroppedDown() && std::string(C.Name) != "F4 drops down" &&
            std::string(C.Name) != "keys move the month's day")
            << C.Name;
    }
    // None of the date changes above touch the 8:30 time part.
    EXPECT_EQ(Picker->Time(), EncodeTime(8, 30, 0, 0)) << "the time of day stays";

    // A day clicked in the drop-down: the month's own notifications are its
    // own; the picker tells the change, then the close.
    Picker->SetDroppedDown(true);
    TMonthCalendar* Month = Picker->DropDownCalendar();
    ASSERT_NE(Month, nullptr);
    const TRect Cell = Month->DayRect(EncodeDate(2024, 4, 12));
    Log.clear();
    // DayRect is in the calendar's client coordinates; it goes to screen and then to form
    // coordinates because Click takes points on the form.
    const TPoint At = Month->ClientToScreen({ (Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2 });
    Click(Form->ScreenToClient(At));
    EXPECT_EQ(Log, (std::vector<std::string> { "datetimechange", "change", "closeup" }));
    EXPECT_EQ(Ymd(Picker->Date()), "2024-04-12");
    EXPECT_FALSE(Picker->DroppedDown());

    // A key handler's value is taken as the user's change.
    Picker->KeyAnswer = EncodeDate(2030, 6, 1);
    Log.clear();
    // Left alone only moves the field, so the logged change can come only from the KeyAnswer put
    // into the notification.
    Key(VK_LEFT);
    EXPECT_EQ(Ymd(Picker->Date()), "2030-06-01");
    EXPECT_EQ(Log, (std::vector<std::string> { "wmkeydown", "datetimechange", "change" }));
}

TEST_F(DateControls, AChangeHandlerMayFreeThePickerItTalksAbout)
{
    Picker->SetDateTime(EncodeDate(2024, 1, 10));
    // The handler frees the picker through the fixture's own pointer, so FreeAndNil leaves Picker
    // null for the check below. Right then Return in the open drop-down picks 11 January and fires
    // the change from inside the picker's handling of Return.
    Picker->OnChange = [this](TObject*) { FreeAndNil(Picker); };
    Picker->SetDroppedDown(true);
    Key(VK_RIGHT);
    Key(VK_RETURN);
    EXPECT_EQ(Picker, nullptr);
    // Runs whatever messages were still queued for the freed picker.
    Pump();
}

TEST_F(DateControls, TheCalendarStartsItsWeeksOnTheLocalesDayAndTellsSelections)
{
    auto* Month = Add<TLoggingCalendar>(Form, Rect(10, 50, 260, 250), clWindow);
    Month->SetDate(EncodeDate(2024, 1, 31));
    // 1 January 2024 was a Monday.
    struct {
        TCalDayOfWeek Day;
        TFirstDayOfWeekSource Source;
        const char* FirstShown;
    } const Cases[] = {
        { dowMonday, nullptr, "2024-01-01" },
        { dowSunday, nullptr, "2023-12-31" },
        { dowWednesday, nullptr, "2023-12-27" },
        { dowLocaleDefault, IsoFirstDay, "2024-01-01" },
        { dowLocaleDefault, SundayFirst, "2023-12-31" },
    };
    // The source is set before the first day so a dowLocaleDefault calendar works its week out
    // from it; for the fixed weekdays the source is null. With January shown, the first cell is
    // the chosen weekday on or before 1 Jan: Wednesday gives 27 Dec 2023.
    for (const auto& C : Cases) {
        SetUserFirstDayOfWeekSource(C.Source);
        Month->SetFirstDayOfWeek(C.Day);
        EXPECT_EQ(Ymd(Month->FirstShownDay()), C.FirstShown) << C.Day;
    }
    SetUserFirstDayOfWeekSource(nullptr);

    Month->SetFocus();
    struct {
        UINT Key;
        const char* Date;
    } const Steps[] = { { VK_NEXT, "2024-02-29" }, { VK_DOWN, "2024-03-07" }, { VK_PRIOR, "2024-02-07" },
        { VK_LEFT, "2024-02-06" } };
    // Steps run on from 31 Jan: PageDown gives 29 Feb (there is no 31 Feb), Down adds a week to 7
    // Mar, PageUp gives 7 Feb and Left 6 Feb; each move sends only selchange.
    for (const auto& S : Steps) {
        Log.clear();
        Key(S.Key);
        EXPECT_EQ(Ymd(Month->Date()), S.Date);
        EXPECT_EQ(Log, (std::vector<std::string> { "selchange" }));
    }
    // DayRect is relative to the calendar, so the calendar's Left and Top turn it into form
    // coordinates.
    auto ClickDay = [&](TDateTime Day) {
        const TRect R = Month->DayRect(Day);
        Click({ Month->Left() + (R.Left + R.Right) / 2, Month->Top() + (R.Top + R.Bottom) / 2 });
    };
    Log.clear();
    ClickDay(EncodeDate(2024, 2, 20));
    EXPECT_EQ(Log, (std::vector<std::string> { "selchange", "select" }));
    Log.clear();
    ClickDay(EncodeDate(2024, 2, 20));
    EXPECT_EQ(Log, (std::vector<std::string> { "select" })) << "the same day again: picked, not moved";
    // A press just inside the next-month button moves 20 Feb to 20 Mar, keeping the day.
    const TRect Next = Month->NextRect();
    Click({ Month->Left() + Next.Left + 2, Month->Top() + Next.Top + 2 });
    EXPECT_EQ(Ymd(Month->Date()), "2024-03-20");
}

TEST_F(DateControls, TheCLibrarysTimeLocaleNamesTheFirstDay)
{
    // A German time locale made with the system's own tool: Monday; the C
    // locale: Sunday.
    Testing::TTempFolder Locales;
    // localedef compiles the de_DE locale into the temporary folder; LOCPATH then makes the C
    // library look there, so no installed locale is needed. The path is quoted in case it holds
    // spaces.
    const std::string Command =
        "localedef -i de_DE -f UTF-8 '" + (Locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(Command.c_str()), 0) << "localedef (locales) is needed";
    Testing::TScopedEnv Path("LOCPATH", Locales.Path().string());
    EXPECT_EQ(LocaleFirstDayOfWeek("de_DE.UTF-8"), 0);
    EXPECT_EQ(LocaleFirstDayOfWeek("C"), 6);
    // An unknown locale name gives -1 rather than a day.
    EXPECT_EQ(LocaleFirstDayOfWeek("xx_NOWHERE"), -1);
    {
        // This LC_ALL is undone at the end of its block, before the C locale is set.
        Testing::TScopedEnv All("LC_ALL", "de_DE.UTF-8");
        EXPECT_EQ(UserFirstDayOfWeek(), 0);
    }
    Testing::TScopedEnv All("LC_ALL", "C");
    EXPECT_EQ(UserFirstDayOfWeek(), 6);
}

TEST_F(DateControls, GalleryOfThePickerDroppedDownAndACalendarAt96And144Dpi)
{
    for (Integer Dpi : { 96, 144 }) {
        SetScreenDPI(Dpi, Dpi);
        // Scales a length given at 96 dpi: at 144 dpi, Px(10) is 15. The calendar's MinimumSize is
        // used as it comes, unscaled.
        auto Px = [Dpi](Integer N) { return MulDiv(N, Dpi, 96); };
        TOwnedPtr<TForm> Host = GalleryHost(Dpi, 540, 240);
        auto* P = New<TDateTimePicker>(Host.get());
        P->SetParent(Host.get());
        P->SetBounds(Px(10), Px(10), Px(190), Px(24));
        P->SetDateTime(EncodeDate(2024, 2, 29));
        auto* T = New<TDateTimePicker>(Host.get());
        T->SetParent(Host.get());
        T->SetKind(dtkTime);
        T->SetBounds(Px(10), Px(200), Px(190), Px(24));
        T->SetDateTime(EncodeDateTime(2024, 2, 29, 14, 5, 9, 0));
        auto* M = New<TMonthCalendar>(Host.get());
        M->SetParent(Host.get());
        M->SetFirstDayOfWeek(dowMonday);
        M->SetDate(EncodeDate(2024, 1, 31));
        const TSize Size = M->MinimumSize();
        M->SetBounds(Px(280), Px(10), Size.cx, Size.cy);
        Host->Show();
        P->SetFocus();
        P->SetDroppedDown(true);
        Pump();
        // The form with the drop-down over it, as the screen shows them.
        TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Host->Handle(), Shot.get()));
        // The drop-down calendar is a window of its own and is not in the host's bitmap, so its
        // picture is drawn onto the host's at its offset from the host's client origin.
        TOwnedPtr<TBitmap> Drop(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(P->DropDownCalendar()->Handle(), Drop.get()));
        const TPoint At = Host->ScreenToClient(P->DropDownCalendar()->ClientToScreen({ 0, 0 }));
        Shot->Canvas()->Draw(At.X, At.Y, Drop.get());
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->Assign(Shot.get());
        Png->SaveToFile(S(Testing::TestPicturePath("datepicker-dropped-" + std::to_string(Dpi) + ".png").string()));
        P->SetDroppedDown(false);
    }
    // The screen density is global and is set back for the tests that follow.
    SetScreenDPI(96, 96);
}
