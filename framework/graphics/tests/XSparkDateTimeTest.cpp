#include "platform/vcl/tests/ControlTestSupport.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XSpark.Lg.h"
#include "framework/graphics/XSpark.VCL.DateTime.h"
#include "platform/rtl/Streams.h"
#include <cstdio>

using namespace ControlTests;

namespace {

// Loads a word table naming every month "<Prefix> <number>".
void LoadMonthWords(const std::string& Prefix)
{
    std::string Text;
    for (Integer I = 0; I < 12; ++I) {
        const std::string Name = Prefix + " " + std::to_string(I + 1);
        const TCodePageString D = xStr::EncodeDigits({ RawBytes(Name), CP_UTF8 }, 36);
        char Id[16];
        std::snprintf(Id, sizeof Id, "%X", XMonthWordIds[I]);
        Text += Id + std::string("=") + std::string(D.Bytes.begin(), D.Bytes.end()) + "\r\n";
    }
    TOwnedPtr<TBytesStream> Stream(New<TBytesStream>(std::vector<Byte>(Text.begin(), Text.end())));
    Lg()->Words()->Clear();
    ASSERT_TRUE(LoadWords(Lg()->Words(), Stream.get()));
}

}

TEST_F(TFormFixture, AMonthBoxRefillsOnALanguageChangeAndKeepsTheMonth)
{
    LoadMonthWords("Month");
    auto* Box = New<TXMonthComboBox>(Form);
    EXPECT_EQ(Box->Items()->Count(), 0); // no parent, no names yet
    Box->SetParent(Form);
    ASSERT_EQ(Box->Items()->Count(), 12);
    EXPECT_EQ(Box->Items()->Strings(0), u"Month 1");
    EXPECT_EQ(Box->Items()->Strings(11), u"Month 12");
    EXPECT_EQ(Box->Style(), csDropDownList);
    EXPECT_EQ(Box->DropDownCount(), 20);
    Box->SetItemIndex(1);

    LoadMonthWords("Monat");
    NotifyLanguageListeners();
    ASSERT_EQ(Box->Items()->Count(), 12);
    EXPECT_EQ(Box->Items()->Strings(1), u"Monat 2");
    EXPECT_EQ(Box->ItemIndex(), 1);

    // A freed box hears no more changes.
    Box->Free();
    NotifyLanguageListeners();
    Lg()->Words()->Clear();
}

// Two pickers following each other: a key on one sets the other, once,
// and the echo goes no further.
TEST_F(TFormFixture, PickersFollowingEachOtherAgreeWithOneBroadcastPerKey)
{
    auto* A = New<TXDateTimePicker>(Form);
    auto* B = New<TXDateTimePicker>(Form);
    for (auto* P : { A, B }) {
        P->SetParent(Form);
        P->SetDateTime(EncodeDate(2024, 1, 31));
    }
    A->SetBounds(10, 10, 150, 24);
    B->SetBounds(10, 50, 150, 24);
    B->Observe(A, TXDateTimeChangedAspect::StaticClass());
    A->Observe(B, TXDateTimeChangedAspect::StaticClass());
    Integer ChangesA = 0, ChangesB = 0;
    A->OnChange = [&](TObject*) { ++ChangesA; };
    B->OnChange = [&](TObject*) { ++ChangesB; };
    Form->Show();
    Pump();
    A->SetFocus();
    Pump();
    Key(VK_UP);
    EXPECT_NE(A->DateTime(), EncodeDate(2024, 1, 31));
    EXPECT_EQ(B->DateTime(), A->DateTime());
    EXPECT_EQ(ChangesB, 0); // set from outside: B tells nobody
    const Integer PerKey = ChangesA;
    EXPECT_GE(PerKey, 1);
    Key(VK_UP);
    EXPECT_EQ(B->DateTime(), A->DateTime());
    EXPECT_EQ(ChangesA, 2 * PerKey);

    // A dialog's value in and out.
    TDateTime Value = EncodeDate(2024, 2, 29);
    B->ReadData(&Value);
    TDateTime Out = 0;
    B->WriteData(&Out);
    EXPECT_EQ(Out, EncodeDate(2024, 2, 29));
}

TEST_F(TFormFixture, AMonthCalendarRaisesItsChangeOnSelectionAndKeys)
{
    auto* Cal = New<TXMonthCalendar>(Form);
    Cal->SetParent(Form);
    Cal->SetBounds(10, 10, 250, 200);
    Cal->SetDate(EncodeDate(2024, 1, 31));
    std::vector<TDateTime> Seen;
    Cal->OnChange = [&](TObject*) { Seen.push_back(Cal->Date()); };
    Form->Show();
    Pump();
    Cal->SetFocus();
    Pump();
    Key(VK_NEXT); // a month on: the 31st becomes the month's last day
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen.back(), EncodeDate(2024, 2, 29));
    const size_t AfterMove = Seen.size();
    Key('7', U'7'); // a key press alone counts as a change too
    EXPECT_GT(Seen.size(), AfterMove);
    // A handler may free the calendar.
    Cal->OnChange = [&](TObject*) {
        Cal->Free();
        Cal = nullptr;
    };
    Key(VK_NEXT);
    EXPECT_EQ(Cal, nullptr);
}
