// The calendar windows as the tray form and the data module set them up:
// the pickers and the calendar engine reach every calendar window, the
// journal action opens the journal on the clock's day, and "my pictures"
// shows only when the companion program lies beside the program.
#include "calendar_designs/XVGears.h"
#include "calendar_designs/XVData.h"
#include "calendar_designs/XVHolidayFrames.h"
#include "calendar_designs/XVJournalD.h"
#include "core/XSpark.App.h"
#include "core/XSpark.Lg.English.h"
#include "forms/XStdImageD.h"
#include "lumeno/XCalendarColorsD.h"
#include "lumeno/XFoto.Desk.Engine.h"
#include "lumeno/XFoto.Dlgs.Thumbnails.h"
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "lumeno/tests/LumenoTestSupport.h"
#include "rtl/DateTime.h"
#include "rtl/testing/Testing.h"
#include "vcl/tests/ControlTestSupport.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace Testing;

namespace {

class TrayCalendars : public ControlTests::TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        ::LoadEnglishWords();
        Tray = New<TTrayForm>(nullptr);
        Data = New<TData>(nullptr);
        Tray->SetData(Data);
    }
    void TearDown() override
    {
        FreeAndNil(Tray);
        FreeAndNil(Data);
        TFormFixture::TearDown();
    }
    TTrayForm* Tray = nullptr;
    TData* Data = nullptr;
};

}

TEST_F(TrayCalendars, EveryCalendarWindowGetsTheEngineAndThePickers)
{
    TXFotoDeskEngine* Engine = Data->WEngine();
    ASSERT_NE(Data->FavIconDlg(), nullptr);
    for (TXCustomVCalendarsDialog* Dialog : { static_cast<TXCustomVCalendarsDialog*>(Engine->HolidayDialog()),
             static_cast<TXCustomVCalendarsDialog*>(Engine->JournalDialog()),
             static_cast<TXCustomVCalendarsDialog*>(Engine->QNoteDialog()) }) {
        ASSERT_NE(Dialog, nullptr);
        TXVTreeGear* Gear = Dialog->DataGear();
        EXPECT_EQ(Gear->pEngine(), Data->CalendarEngine());
        EXPECT_EQ(Gear->pImageDlg(), Data->FavIconDlg());
        EXPECT_EQ(Gear->pColorDlg(), Data->ColorDlg());
        EXPECT_EQ(Gear->pDoubleColorDlg(), Data->DoubleColorDlg());
    }
    EXPECT_TRUE(Tray->actHolidays->Visible());
    EXPECT_TRUE(Tray->actJournals->Visible());
    EXPECT_TRUE(Tray->actQuickNote->Visible());
}

TEST_F(TrayCalendars, TheJournalActionOpensTheClocksDay)
{
    // Before the loaded data opens the calendars' folder nothing opens.
    Tray->actJournals->Execute();
    TXVSimpleJournalDialog* Journal = Data->WEngine()->JournalDialog();
    EXPECT_FALSE(Journal->IsVisible());
    Testing::TTempFolder Temp("lumeno-tray-journal");
    Data->Calendars()->OpenStorage(Temp.File("Calendars") + u"/");
    Clock.SetLocalTime(EncodeDateTime(2024, 7, 9, 10, 0, 0, 0));
    Tray->actJournals->Execute();
    EXPECT_TRUE(Journal->IsVisible());
    EXPECT_EQ(Journal->Date(), EncodeDate(2024, 7, 9));
    Journal->CloseDialog(1);
}

TEST_F(TrayCalendars, MyPicturesShowsOnlyBesideTheCompanionProgram)
{
    Testing::TTempFolder Temp("lumeno-tray-calendars");
    const String Program = QVApp()->ProgramFolder();
    QVApp()->SetProgramFolder(Temp.File("program") + u"/");
    std::filesystem::create_directories(Temp / "program");
    Tray->AppWizInitApp(nullptr);
    EXPECT_FALSE(Tray->actMyImages->Visible());
    EXPECT_FALSE(Data->WEngine()->MyImagesPresent);
    std::ofstream(Temp / "program" / "mylumeno") << "#!/bin/sh\n";
    Tray->AppWizInitApp(nullptr);
    EXPECT_TRUE(Tray->actMyImages->Visible());
    EXPECT_TRUE(Data->WEngine()->MyImagesPresent);
    QVApp()->SetProgramFolder(Program);
}
