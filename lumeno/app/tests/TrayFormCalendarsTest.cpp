// The calendar windows as the tray form and the data module set them up:
// the pickers and the calendar engine reach every calendar window, the
// journal action opens the journal on the clock's day, and "my pictures"
// shows only when the companion program lies beside the program. The
// gallery shows the three windows as the program does: its skin modules,
// its data module and its English words.
#include "calendar_designs/XVGears.h"
#include "calendar_designs/tests/CalendarTestSupport.h"
#include "calendar_designs/XVData.h"
#include "calendar_designs/XVHolidayFrames.h"
#include "calendar_designs/XVJournalD.h"
#include "core/XSpark.App.h"
#include "core/XSpark.Lg.English.h"
#include "forms/XCommandFr.h"
#include "forms/XStdImageD.h"
#include "forms/XSpark.VCL.RichEdit.Frames.h"
#include "graphics/XImageCtrls.h"
#include "graphics/XSpark.VCL.Fonts.h"
#include "graphics/XSpark.VCL.h"
#include "graphics/tests/ScopedDpi.h"
#include "lumeno/XCalendarColorsD.h"
#include "lumeno/XFoto.Desk.Engine.h"
#include "lumeno/XFoto.Dlgs.Thumbnails.h"
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "lumeno/tests/LumenoTestSupport.h"
#include "rtl/DateTime.h"
#include "rtl/Streams.h"
#include "rtl/testing/Testing.h"
#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcl/tests/ControlTestSupport.h"
#include "win/tests/ModalScript.h"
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

namespace {

// A picture of one colour for a calendar object's icon.
void FillIcon(TXImageObject* Image, TColor Color)
{
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetSize(16, 16);
    Bmp->FillRect(Rect(0, 0, 16, 16), Color);
    Image->LoadFromObject(Bmp.get());
}

void SetNoteText(TXCustomVNoteObject* Note, const String& Text)
{
    TOwnedPtr<TStringStream> S(MakeOwned<TStringStream>(Text));
    Note->Description()->LoadFromStream(u"txt", S.get());
}

// The whole window painted again, as a window manager's expose would.
void Repaint(TCustomForm* Window)
{
    Application->ProcessMessages();
    RedrawWindow(Window->Handle(), nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
    Application->ProcessMessages();
}

// The caption of the first control on Window's command frame.
String CommandCaption(TCustomForm* Window)
{
    for (Integer I = 0; I < Window->ControlCount(); ++I)
        if (auto* Commands = DynamicCast<TXCommandFrame>(Window->Controls(I)))
            return Commands->ControlCount() > 0 ? Commands->Controls(0)->Caption() : String();
    return {};
}

// The buttons of the editor's tool row that have a picture to show.
Integer GlyphsWithPictures(TXEditorFormatFre* Bar)
{
    Integer Count = 0;
    for (TXGlyph* B : { Bar->CutBtn(), Bar->CopyBtn(), Bar->PasteBtn(), Bar->PrintBtn(), Bar->BBtn(), Bar->IBtn(),
             Bar->UBtn(), Bar->SBtn(), Bar->ColorBtn(), Bar->AlignLeftBtn(), Bar->AlignCenterBtn(),
             Bar->AlignRightBtn(), Bar->BulletBtn(), Bar->IcoBtn() })
        Count += B->Group() && B->Group()->SkinData() && B->ImageIndex() >= 0;
    return Count;
}

}

TEST_F(TrayCalendars, GalleryOfTheCalendarWindowsAsTheProgramShowsThem)
{
    using CalendarTesting::D;
    Testing::TTempFolder Temp("lumeno-calendar-gallery");
    Clock.SetLocalTime(EncodeDateTime(2024, 3, 27, 9, 0, 0, 0));
    for (Integer Dpi : { 96, 144 }) {
        SCOPED_TRACE(Dpi);
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        // The data module and its windows made at this resolution, as the
        // program makes them at start.
        FreeAndNil(Tray);
        FreeAndNil(Data);
        Tray = New<TTrayForm>(nullptr);
        Data = New<TData>(nullptr);
        Tray->SetData(Data);
        TXVCalendars* Calendars = Data->Calendars();
        Calendars->OpenStorage(Temp.File("Calendars-" + std::to_string(Dpi)) + u"/");
        SetNoteText(Calendars->QNotesTab()->DefaultQuickNote(), u"Buy flowers\r\nCall the garden centre");
        Calendars->QNotesTab()->DefaultQuickNote()->TouchAndSave();
        TXVJournalObject* Journal = Calendars->JournalsTab()->JournalOfDate(D(2024, 3, 21));
        Journal->SetDescriptionTitle(u"Dentist at ten");
        SetNoteText(Journal, u"Dentist at ten\r\nBring the card");
        FillIcon(Journal->Image(), 0x8040C0);
        Journal->TouchAndSave();
        auto* Holiday = DynamicCast<TXVHolidayObject>(Calendars->HolidaysTab()->NewObject());
        CalendarTesting::TEventSpec Spec;
        Spec.Start = Spec.End = D(2024, 3, 20);
        Spec.AllDay = true;
        Spec.HasRule = true;
        Spec.Frequency = vfqYearly;
        CalendarTesting::FillEvent(Holiday, Spec);
        Holiday->SetSummary(u"Spring day");
        Holiday->SetColorType(vdcHoliday);
        FillIcon(Holiday->Image(), 0x2080F0);
        Holiday->TouchAndSave();

        // The journal of the day with text, and the quick note: the tool
        // row has the skin's pictures, the font boxes show the text's font
        // and the close button its word.
        TXFotoDeskEngine* Engine = Data->WEngine();
        Engine->ShowJournal(u"20240321");
        TXVSimpleJournalDialog* JournalDialog = Engine->JournalDialog();
        ASSERT_TRUE(JournalDialog->IsVisible());
        Pump();
        auto* JournalFrame = DynamicCast<TXVSimpleJournalFre>(JournalDialog->ContentFrame());
        ASSERT_NE(JournalFrame, nullptr);
        Repaint(JournalDialog->Form());
        TXEditorFormatFre* Bar = JournalFrame->EditorFrame()->FormatFrame();
        EXPECT_EQ(GlyphsWithPictures(Bar), 14);
        EXPECT_EQ(Bar->FontBox()->Text(), u"Liberation Sans"); // what the text's Arial is drawn with
        EXPECT_EQ(Bar->FontSizeBox()->Text(), u"10");
        EXPECT_EQ(Bar->FontCharsetBox()->Text(), u"(Default)");
        EXPECT_EQ(CommandCaption(JournalDialog->Form()), u"Close");
        SavePicture(JournalDialog->Form()->Handle(), "lumeno-journal-window-" + std::to_string(Dpi) + ".png");
        JournalDialog->CloseDialog(1);
        Pump();

        Engine->ShowQuickNote();
        TXVQuickNoteDialog* NoteDialog = Engine->QNoteDialog();
        ASSERT_TRUE(NoteDialog->IsVisible());
        Pump();
        auto* NoteFrame = DynamicCast<TXVQNoteEditorFre>(NoteDialog->ContentFrame());
        ASSERT_NE(NoteFrame, nullptr);
        EXPECT_FALSE(NoteFrame->FormatFrame()->FontBox()->Text().empty());
        Repaint(NoteDialog->Form());
        EXPECT_EQ(CommandCaption(NoteDialog->Form()), u"Close");
        SavePicture(NoteDialog->Form()->Handle(), "lumeno-quick-note-window-" + std::to_string(Dpi) + ".png");
        NoteDialog->CloseDialog(1);
        Pump();

        // The holidays window runs modally, with the holiday chosen.
        Testing::TModalScript Script;
        Script.Start({ [&] {
            TXFotoHolidayDialog* Dialog = Engine->HolidayDialog();
            auto* Frame = DynamicCast<TXVHolidaysFre>(Dialog->ContentFrame());
            ASSERT_NE(Frame, nullptr);
            TTreeNode* Node = nullptr;
            for (TTreeNode* N = Frame->TreeFrame()->View()->Items()->GetFirstNode(); N && !Node; N = N->GetNext())
                if (N->Data() == Holiday)
                    Node = N;
            if (Node)
                Frame->TreeFrame()->View()->SetSelected(Node);
            Repaint(Dialog->Form());
            EXPECT_EQ(CommandCaption(Dialog->Form()), u"Close");
            SavePicture(Dialog->Form()->Handle(), "lumeno-holidays-window-" + std::to_string(Dpi) + ".png");
            Dialog->CloseDialog(2);
        } });
        Engine->ShowHolidays();
        EXPECT_TRUE(Script.Done());
    }
    ::Screen->SetPixelsPerInch(96);
    InitSharedFonts();
}
