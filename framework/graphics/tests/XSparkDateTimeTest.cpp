#include "vcl/tests/ControlTestSupport.h"
#include "core/XCore.Strings.h"
#include "core/XSpark.Lg.h"
#include "graphics/XSpark.VCL.DateTime.h"
#include "rtl/Streams.h"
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
