// The tray form's online minute work: the table-of-contents question once
// a month (declined, it comes back ten days later) and the weekly editions
// test, each skipped while the servers cannot be reached.
#include "core/XSpark.Lg.English.h"
#include "forms/XForms.MessageBox.h"
#include "lumeno/XFoto.Desk.Ini.h"
#include "lumeno/XFoto.Editions.Engine.h"
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/app/Lumeno.Editions.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "online/tests/NetTestSupport.h"
#include "vcl/tests/ControlTestSupport.h"
#include <gtest/gtest.h>

namespace {

std::vector<std::string> GAsked;
Integer GAnswer = 2;

Integer Answer(const String& Text, const String&, const TXMessageIcon&, Integer, TClass)
{
    GAsked.push_back(Testing::U8(Text));
    return GAnswer;
}

class TrayFormOnline : public ControlTests::TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        ::LoadEnglishWords();
        FOld = MessageBoxProc;
        MessageBoxProc = &Answer;
        GAsked.clear();
        Tray = New<TTrayForm>(nullptr);
        Data = New<TData>(nullptr);
        Tray->SetData(Data);
        Editions = New<TEditionsModule>(nullptr);
        Editions->SetData(Data);
        Tray->SetEditions(Editions);
        Tray->WireEditions();
        Tray->ConnectionCheck = [this] { return Online; };
        Settings()->SetLastUpdatesDate(Date());
        Settings()->SetLastUpdateEditionsDate(Date());
    }
    void TearDown() override
    {
        FreeAndNil(Editions);
        FreeAndNil(Tray);
        FreeAndNil(Data);
        MessageBoxProc = FOld;
        TFormFixture::TearDown();
    }
    TXFotoEditionsIniObject* Settings() const { return Data->Ini()->Editions(); }
    // The minute notifications up to the first pass.
    void FirstPass()
    {
        for (Integer I = 0; I < 4; ++I)
            Tray->ClockMinute(nullptr);
    }

    NetTest::THostServer Hosts;
    TTrayForm* Tray = nullptr;
    TData* Data = nullptr;
    TEditionsModule* Editions = nullptr;
    bool Online = true;

private:
    TXMessageBoxProc FOld = nullptr;
};

}

TEST_F(TrayFormOnline, TheTableOfContentsQuestionComesMonthly)
{
    struct Case {
        const char* Name;
        bool Online;
        TDateTime LastUpdates; // days before today
        Integer Answer;
        size_t Asked;
        TDateTime After; // days before today
        bool StillWorking;
    };
    const Case Cases[] = {
        { "not due", true, 29, 2, 0, 29, false },
        { "due, declined", true, 30, 2, 1, 20, false },
        { "due, offline", false, 45, 2, 0, 45, true },
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        GAsked.clear();
        GAnswer = C.Answer;
        Online = C.Online;
        Tray->MinuteCountdown = 3;
        Tray->OnlineWork = true;
        Settings()->SetLastUpdatesDate(DateOf(Date()) - C.LastUpdates);
        FirstPass();
        EXPECT_EQ(GAsked.size(), C.Asked);
        EXPECT_EQ(DateOf(Date()) - DateOf(Settings()->LastUpdatesDate()), C.After);
        EXPECT_EQ(Tray->OnlineWork, C.StillWorking);
        if (C.Asked)
            EXPECT_EQ(Tray->MinuteCountdown, 6);
    }
}

TEST_F(TrayFormOnline, TheWeeklyEditionsTestGoesToTheEditionsServers)
{
    Hosts.On("a.editions.lumeno.invalid", NetTest::Send(NetTest::CgiReply(1, "")));
    Settings()->SetLastUpdateEditionsDate(DateOf(Date()) - 6);
    FirstPass();
    EXPECT_FALSE(Tray->OnlineWork); // nothing due
    EXPECT_EQ(Tray->NetEngine()->WrapperCount(), 0);

    Tray->MinuteCountdown = 3;
    Tray->OnlineWork = true;
    Settings()->SetLastUpdateEditionsDate(DateOf(Date()) - 7);
    FirstPass();
    EXPECT_FALSE(Tray->OnlineWork);
    EXPECT_EQ(Tray->MinuteCountdown, 6);
    EXPECT_EQ(Tray->NetEngine()->WrapperCount(), 1);
    EXPECT_TRUE(GAsked.empty());
}
