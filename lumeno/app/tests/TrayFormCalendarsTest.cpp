// The calendar windows as the tray form and the data module set them up:
// the pickers and the calendar engine reach every calendar window, the
// icon picker offers the favourite icons with OK and Cancel once the data
// loads and a chosen icon reaches the journal and the holiday, the
// calendar's shared pictures come from the module (the mark of a note cut
// short, the icon of new journals), the journal action opens the journal
// on the clock's day, and "my pictures" shows only when the companion
// program lies beside the program. The gallery shows the three windows as
// the program does: its skin modules, its data module and its English
// words.
#include "calendar_pages/XDesign.Live.h"
#include "calendar_pages/XDesign.Schedule.h"
#include "calendar_model/XVData.h"
#include "calendar_model/XVKeptNotes.h"
#include "calendar_windows/XVEventFrames.h"
#include "calendar_windows/XVFrames.h"
#include "calendar_windows/XVGears.h"
#include "calendar_windows/XVHolidayFrames.h"
#include "calendar_windows/XVJournalD.h"
#include "calendar_model/tests/CalendarTestSupport.h"
#include "calendar_pages/tests/DesignTestSupport.h"
#include "framework/core/XClasses.h"
#include "framework/core/XSpark.App.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/forms/XCommandFr.h"
#include "framework/forms/XSpark.VCL.RichEdit.Frames.h"
#include "framework/forms/XStdImageD.h"
#include "framework/graphics/XImageCtrls.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSpark.VCL.Fonts.h"
#include "framework/graphics/XSpark.VCL.DateTime.h"
#include "framework/graphics/XSpark.VCL.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "lumeno/dialogs/XCalendarColorsD.h"
#include "lumeno/skins/XFoto.CalendarImages.h"
#include "lumeno/engine/XFoto.Desk.Engine.h"
#include "lumeno/engine/XFoto.Desk.Ini.h"
#include "lumeno/dialogs/XFoto.Dlgs.Thumbnails.h"
#include "lumeno/app/Lumeno.Data.h"
#include "lumeno/app/Lumeno.TrayForm.h"
#include "lumeno/tests/LumenoTestSupport.h"
#include "lumeno/tests/MessageBoxRecorder.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/testing/Testing.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/vcl/tests/PumpUntil.h"
#include "platform/win/tests/ModalScript.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <unistd.h>
#include <utility>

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
        if (Data)
            Data->WEngine()->StopSlideShow();
        FreeAndNil(Tray);
        FreeAndNil(Data);
        Folders.reset();
        TFormFixture::TearDown();
    }
    // The data loaded as the wizard loads it, in folders of the test's own
    // and on a desktop whose icons the program leaves alone.
    void LoadData()
    {
        Folders = std::make_unique<LumenoTesting::TScopedAppFolders>(S(Program.Path().string()) + u"/",
            S(DataFolder.Path().string()) + u"/");
        Data->Ini()->SetDefaults();
        Tray->AppWizLoadData(nullptr);
        // The packs are catalogued in the background; the rest follows.
        ASSERT_TRUE(
            ControlTests::PumpUntil([&] { return !Data->Titles()->Scanning(); }, Testing::EventWaitLimit, false));
        Pump();
    }
    // The data loaded, the quick note shown and Text typed into it; its
    // frame, or none when the note did not show.
    TXVQNoteEditorFre* QuickNoteTyped(const String& Text)
    {
        LoadData();
        TXVQuickNoteDialog* Note = Data->WEngine()->QNoteDialog();
        if (!Note->ShowForm())
            return nullptr;
        Pump();
        auto* Frame = DynamicCast<TXVQNoteEditorFre>(Note->ContentFrame());
        if (Frame)
            Frame->Edit()->SetText(Text);
        Pump();
        return Frame;
    }
    TXFavIconFre* PickerFrame() const { return Data->FavIconDlg()->Frame(); }
    // In the picker's modal run: picks icon Index (-1: none) and presses
    // the button of result Tag.
    void Pick(Integer Index, Integer Tag)
    {
        TEndRun End { Data->FavIconDlg() };
        TXFavIconFre* Frame = PickerFrame();
        ASSERT_NE(Frame, nullptr);
        Frame->ImagesView()->SetItemIndex(Index);
        if (TButtonControl* Button = ButtonOf(Tag)) {
            Button->Click();
            End.Dialog = nullptr; // the button's posted command ends the run
            Clock.Advance(50);
        }
    }
    // A step that failed before its button still ends the picker's run.
    struct TEndRun {
        TXFavIconDialog* Dialog;
        ~TEndRun()
        {
            if (Dialog && Dialog->IsModal())
                Dialog->CloseDialog(2);
        }
    };
    TButtonControl* ButtonOf(Integer Tag) const
    {
        TXCommandFrame* Bar = Data->FavIconDlg()->CommandFrame();
        for (Integer I = 0; Bar && I < Bar->ControlCount(); ++I)
            if (auto* B = DynamicCast<TButtonControl>(Bar->Controls(I)); B && B->Tag() == Tag)
                return B;
        ADD_FAILURE() << "no button of result " << Tag;
        return nullptr;
    }
    // The PNG bytes of a picture.
    static std::string Bytes(TXImageObject* Image)
    {
        TStream* S = Image->DataStream();
        std::string Out(size_t(S->Size()), '\0');
        S->SetPosition(0);
        if (!Out.empty())
            S->ReadBuffer(Out.data(), Integer(Out.size()));
        return Out;
    }
    TXImageObject* Shared(const char16_t* Name) const
    {
        for (Integer I = 0; I < Data->XImg()->Images()->Count(); ++I)
            if (Data->XImg()->Images()->Items(I)->GetName() == Name)
                return Data->XImg()->Images()->Items(I)->ImageData();
        ADD_FAILURE() << "no shared picture " << U8(Name);
        return nullptr;
    }
    TXImageObject* FavIcon(Integer Index) const
    {
        return Data->FavIcons()->Images()->Groups()->Items(0)->Images()->Items(Index)->ImageData();
    }

    TTempFolder Program { "lumeno-calendars-program" }, DataFolder { "lumeno-calendars-data" };
    std::unique_ptr<LumenoTesting::TScopedAppFolders> Folders;
    TScopedEnv NoDesktop { "XDG_CURRENT_DESKTOP", std::nullopt };
    TModalScript Player;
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

// The program started in a user's locale (the variables in the started
// process's environment, read as the units start): the trees of the
// holidays and the journals and the date pickers write the day as the
// locale does, the time pickers the time with or without AM and PM.
TEST_F(TrayCalendars, DatesAndTimesFollowTheLocaleTheProgramStartsIn)
{
    const struct {
        const char* Locale;
        const char16_t* Day;
        const char16_t* Time;
    } Cases[] = {
        { "de_DE.UTF-8", u"21.06.2024", u"14:05:09" },
        { "fr_FR.UTF-8", u"21/06/2024", u"14:05:09" },
        { "ja_JP.UTF-8", u"2024/06/21", u"14時05分09秒" },
        { "en_US.UTF-8", u"6/21/2024", u"2:05:09 PM" },
    };
    std::vector<std::string> Locales;
    for (const auto& Case : Cases)
        Locales.push_back(Case.Locale);
    const Testing::TLocaleRuns Runs = Testing::RunThisTestInEachLocale(Locales, LC_TIME_MASK);
    if (!Runs.Missing.empty())
        GTEST_SKIP() << Runs.Missing << " is not generated here (scripts/setup makes it)";
    if (!Runs.Row)
        return;
    const auto& C = Cases[*Runs.Row];
    LoadData();
    const TDateTime Afternoon = EncodeDateTime(2024, 6, 21, 14, 5, 9, 0);
    Clock.SetLocalTime(Afternoon);
    TXFotoDeskEngine* Engine = Data->WEngine();

    // A new holiday of the day, in the holidays window's tree and picker.
    TXFotoHolidayDialog* Holidays = Engine->HolidayDialog();
    ASSERT_TRUE(Holidays->ShowForm());
    Pump();
    auto* HolidaysFrame = DynamicCast<TXVHolidaysFre>(Holidays->ContentFrame());
    ASSERT_NE(HolidaysFrame, nullptr);
    HolidaysFrame->NewBtn()->Click();
    Pump();
    TTreeNode* Node = HolidaysFrame->TreeFrame()->View()->Selected();
    ASSERT_NE(Node, nullptr);
    EXPECT_EQ(U8(Node->Text()), U8(C.Day) + " - Holiday");
    TXDateTimePicker* Picker = HolidaysFrame->HolidayFrame()->StartFrame()->StartDatePicker();
    EXPECT_EQ(U8(Picker->DisplayText()), U8(C.Day));
    Holidays->CloseDialog(1);

    // The day's journal in the journals window's tree.
    TXVJournalObject* Journal = Data->Calendars()->JournalsTab()->JournalOfDate(EncodeDate(2024, 6, 21));
    ASSERT_NE(Journal, nullptr);
    Journal->SetDescriptionTitle(u"Picnic");
    ASSERT_TRUE(Journal->TouchAndSave());
    Tray->actJournals->Execute();
    Pump();
    auto* JournalFrame = DynamicCast<TXVSimpleJournalFre>(Engine->JournalDialog()->ContentFrame());
    ASSERT_NE(JournalFrame, nullptr);
    bool Found = false;
    for (TTreeNode* N = JournalFrame->TreeFrame()->View()->Items()->GetFirstNode(); N; N = N->GetNext())
        Found |= N->Text() == String(C.Day) + u" - Picnic";
    EXPECT_TRUE(Found);
    Engine->JournalDialog()->CloseDialog(1);

    // The time pickers of the event windows.
    auto* Time = New<TXDateTimePicker>(Form);
    Time->SetParent(Form);
    Time->SetKind(dtkTime);
    Time->SetDateTime(Afternoon);
    EXPECT_EQ(U8(Time->DisplayText()), U8(C.Time));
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

TEST_F(TrayCalendars, TheIconPickerHasOKAndCancelAndTheFavouriteIconsOnceTheDataLoads)
{
    TXFavIconDialog* Picker = Data->FavIconDlg();
    EXPECT_EQ(Picker->CommandFrameClass(), TXCmdOKCancel::StaticClass());
    const Integer Icons = Integer(FavIconNames().size());
    ASSERT_GT(Icons, 0);
    EXPECT_EQ(Data->FavIcons()->Images()->Groups()->Count(), 1);
    EXPECT_EQ(Picker->ImageGroup()->Groups()->Count(), 0) << "given when the data loads";
    LoadData();
    ASSERT_EQ(Picker->ImageGroup()->Groups()->Count(), 1);
    ASSERT_EQ(Picker->ImageGroup()->Groups()->Items(0)->Images()->Count(), Icons);
    EXPECT_TRUE(Bytes(Picker->ImageGroup()->Groups()->Items(0)->Images()->Items(Icons - 1)->ImageData()) ==
        Bytes(FavIcon(Icons - 1)));

    for (Integer Dpi : { 96, 144 }) {
        SCOPED_TRACE(Dpi);
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        bool Shown = false;
        Player.Start({ [&] {
            TEndRun End { Picker };
            ASSERT_NE(PickerFrame(), nullptr);
            Shown = true;
            EXPECT_EQ(PickerFrame()->ImagesView()->Items()->Count(), Icons);
            ASSERT_NE(ButtonOf(1), nullptr);
            ASSERT_NE(ButtonOf(2), nullptr);
            EXPECT_EQ(ButtonOf(1)->Caption(), u"OK");
            EXPECT_EQ(ButtonOf(2)->Caption(), u"Cancel");
            PickerFrame()->ImagesView()->SetItemIndex(2);
            Pump();
            SavePicture(Picker->Form()->Handle(), "lumeno-favicons-" + std::to_string(Dpi) + ".png");
            ButtonOf(2)->Click();
            End.Dialog = nullptr;
            Clock.Advance(50);
        } });
        EXPECT_EQ(Picker->Execute(), 2);
        EXPECT_TRUE(Shown);
    }
    ::Screen->SetPixelsPerInch(96);
    InitSharedFonts();
}

TEST_F(TrayCalendars, AnIconChosenInThePickerReachesTheJournalAndTheHoliday)
{
    LoadData();
    Clock.SetLocalTime(EncodeDateTime(2024, 7, 9, 10, 0, 0, 0));
    TXFotoDeskEngine* Engine = Data->WEngine();
    // The journal of the day (written, so the window opens on it), through
    // its tree's change-icon action.
    TXVJournalObject* Written = Data->Calendars()->JournalsTab()->JournalOfDate(EncodeDate(2024, 7, 9));
    ASSERT_NE(Written, nullptr);
    Written->SetDescriptionTitle(u"Picnic");
    ASSERT_TRUE(Written->TouchAndSave());
    Tray->actJournals->Execute();
    Pump();
    TXVSimpleJournalDialog* Journals = Engine->JournalDialog();
    ASSERT_TRUE(Journals->IsVisible());
    auto* JournalFrame = DynamicCast<TXVSimpleJournalFre>(Journals->ContentFrame());
    ASSERT_NE(JournalFrame, nullptr);
    TXVJournalObject* Journal = Journals->DataGear()->CurrentJournal;
    ASSERT_EQ(Journal, Written);
    // A new holiday, through the picture beside its summary (the program's
    // holidays window, shown without its modal run).
    TXFotoHolidayDialog* Holidays = Engine->HolidayDialog();
    ASSERT_TRUE(Holidays->ShowForm());
    Pump();
    auto* HolidaysFrame = DynamicCast<TXVHolidaysFre>(Holidays->ContentFrame());
    ASSERT_NE(HolidaysFrame, nullptr);
    HolidaysFrame->NewBtn()->Click();
    Pump();
    auto* Holiday = DynamicCast<TXVHolidayObject>(Holidays->DataGear()->CurrentEvent);
    ASSERT_NE(Holiday, nullptr);
    TXVEventSummaryFre* Summary = HolidaysFrame->HolidayFrame()->SummaryFrame();

    const struct {
        const char* Name;
        std::function<void()> Ask; // runs the picker
        std::function<TXImageObject*()> Picture; // where the icon goes
    } Targets[] = {
        { "journal", [&] { JournalFrame->TreeFrame()->actChangeIcon()->Execute(); }, [&] { return Journal->Image(); } },
        { "holiday", [&] { Summary->EventImageClick(Summary->EventImage()); }, [&] { return Summary->WorkImage(); } },
    };
    const struct {
        const char* Name;
        Integer Index, Tag;
        Integer Expected; // the favourite icon the picture then is; -1: as before
    } Cases[] = { { "OK", 5, 1, 5 }, { "Cancel", 7, 2, -1 }, { "another", 9, 1, 9 } };
    for (const auto& T : Targets) {
        SCOPED_TRACE(T.Name);
        for (const auto& C : Cases) {
            SCOPED_TRACE(C.Name);
            const std::string Before = Bytes(T.Picture());
            Player.Start({ [&] { Pick(C.Index, C.Tag); } });
            T.Ask();
            EXPECT_TRUE(Player.Done());
            EXPECT_TRUE(Bytes(T.Picture()) == (C.Expected < 0 ? Before : Bytes(FavIcon(C.Expected))));
        }
    }
    // Both kept with their objects.
    Journals->CloseDialog(1);
    Holidays->DataGear()->StoreCurrent();
    Holidays->CloseDialog(1);
    Pump();
    TOwnedPtr<TXVJournalObject> StoredJournal(New<TXVJournalObject>());
    ASSERT_TRUE(StoredJournal->LoadFile(Journal->FileName()));
    EXPECT_TRUE(Bytes(StoredJournal->Image()) == Bytes(FavIcon(9)));
    TOwnedPtr<TXVHolidayObject> StoredHoliday(New<TXVHolidayObject>());
    ASSERT_TRUE(StoredHoliday->LoadFile(Holiday->FileName()));
    EXPECT_TRUE(Bytes(StoredHoliday->Image()) == Bytes(FavIcon(9)));
}

TEST_F(TrayCalendars, TheSharedPicturesComeFromTheModuleAndGoWithIt)
{
    const struct {
        const char* Name;
        TXImageObject* (*Picture)();
        const char16_t* From;
    } Cases[] = {
        { "a day's hot mark", HotPicture, u"hot_ex" },
        { "the mark of a note cut short", MoreNotePicture, u"note_ex" },
        { "the icon of new journals", DefaultJournalImage, u"JournalIcon" },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_FALSE(C.Picture()->IsEmpty());
        EXPECT_TRUE(Bytes(C.Picture()) == Bytes(Shared(C.From)));
    }
    EXPECT_EQ(Data->XImg()->Images()->Items(2)->GetName(), u"radio");
    EXPECT_EQ(Data->XImg()->Images()->Items(3)->GetName(), u"photo");

    // A new journal starts with the icon; the days of a month take the
    // hot mark.
    TTempFolder Temp("lumeno-shared-pictures");
    Data->Calendars()->OpenStorage(Temp.File("Calendars") + u"/");
    TXVJournalObject* Fresh = Data->Calendars()->JournalsTab()->JournalOfDate(EncodeDate(2024, 7, 10));
    ASSERT_NE(Fresh, nullptr);
    EXPECT_TRUE(Bytes(Fresh->Image()) == Bytes(Shared(u"JournalIcon")));
    TOwnedPtr<TXDMonthLive> Month(New<TXDMonthLive>());
    Month->Clear();
    EXPECT_TRUE(Bytes(Month->Days(1)->HotItem()->Image()) == Bytes(Shared(u"hot_ex")));

    // The module gone, nothing made later draws its pictures.
    FreeAndNil(Tray);
    FreeAndNil(Data);
    for (const auto& C : Cases)
        EXPECT_TRUE(C.Picture()->IsEmpty()) << C.Name;
}

TEST_F(TrayCalendars, ANoteCutShortShowsTheMoreMark)
{
    using namespace DesignTesting;
    TTempFolder Temp("lumeno-more-mark");
    Data->Calendars()->OpenStorage(Temp.File("Calendars") + u"/");
    TXVQuickNoteObject* Note = Data->Calendars()->QNotesTab()->DefaultQuickNote();
    // The mark's blue: far from the texts, the ground and the frame.
    auto Marked = [](TBitmap* B, TRect R) {
        Integer Count = 0;
        for (Integer Y = std::max(0, R.Top); Y < std::min(B->Height(), R.Bottom); ++Y)
            for (Integer X = std::max(0, R.Left); X < std::min(B->Width(), R.Right); ++X) {
                const TColor P = At(B, X, Y);
                const Integer Red = P & 0xFF, Blue = (P >> 16) & 0xFF;
                Count += Blue > 150 && Red < 90;
            }
        return Count;
    };
    const struct {
        const char* Name;
        Integer Lines;
        bool Mark;
    } Cases[] = { { "fits", 2, false }, { "cut short", 40, true } };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        String Text;
        for (Integer I = 1; I <= C.Lines; ++I)
            Text += u"Line " + IntToStr(I) + u" of the note\r\n";
        TOwnedPtr<TStringStream> Stream(MakeOwned<TStringStream>(Text));
        Note->Description()->LoadFromStream(u"txt", Stream.get());
        auto Page = NewPage(300, 260);
        Page->DefaultList()->SetCalendarEngine(Data->CalendarEngine());
        auto* Schedule = AddItem<TXDVScheduleItem>(Page.get(), [](TXDVScheduleItem* I) {
            I->SetIntProp(dipWidth, 260);
            I->SetIntProp(dipHeight, 200);
            I->SetIntProp(dipLeft, 20);
            I->SetIntProp(dipTop, 20);
            I->SetVScheduleParts(SchedulePart(vspQNote));
            I->CalendarColors()->SetColorByIndex(cciBg, 0xD0E0F0);
            I->CalendarColors()->SetColorByIndex(cciToday, 0x0000C0);
        });
        auto B = Render(Page.get());
        if (C.Mark)
            SaveDesignPicture(B.get(), "lumeno-note-more-mark.png");
        TBitmap* Rendered = Schedule->NoteBitmap();
        ASSERT_GT(Rendered->Width(), 0);
        const TXSize Size = MoreNotePicture()->ImageSize();
        // At the note's bottom right, 2 pixels in.
        const TRect Corner = Rect(Rendered->Width() - 2 - Size.Width, Rendered->Height() - 2 - Size.Height,
            Rendered->Width() - 2, Rendered->Height() - 2);
        EXPECT_EQ(Marked(Rendered, Corner) > Size.Width * Size.Height / 3, C.Mark);
        // And on the page, inside the item.
        const TRect Item = Rect(Schedule->PixLeft, Schedule->PixTop, Schedule->PixLeft + Schedule->PixWidth,
            Schedule->PixTop + Schedule->PixHeight);
        EXPECT_EQ(Marked(B.get(), Item) > Size.Width * Size.Height / 3, C.Mark);
        EXPECT_EQ(Marked(B.get(), Rect(0, 0, B->Width(), B->Height())), Marked(B.get(), Item));
    }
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

// Exit with a quick note that cannot be written: the failure, then the
// question; "No" keeps the program and the note's window with its text.
TEST_F(TrayCalendars, ExitWithANoteThatCannotBeWrittenAsksFirst)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system of its own is mounted by root only";
    TXVQNoteEditorFre* Frame = QuickNoteTyped(u"Call the framer");
    ASSERT_NE(Frame, nullptr);
    TXVQuickNoteDialog* Note = Data->WEngine()->QNoteDialog();
    ASSERT_TRUE(Note->DataGear()->Dirty);
    Testing::TSmallFileSystem Disk(DataFolder.Path() / "Calendars", size_t(1) << 20);
    ASSERT_TRUE(Disk.Mounted());
    ASSERT_TRUE(Disk.SetReadOnly(true));
    {
        LumenoTesting::TMessageBoxRecorder Boxes(2);
        Tray->actExit->Execute();
        ASSERT_EQ(Boxes.Boxes.size(), 2u);
        EXPECT_NE(Boxes.Boxes[0].Text.find(u"error 45"), String::npos) << U8(Boxes.Boxes[0].Text);
        EXPECT_EQ(Boxes.Boxes[1].Text, u"A note could not be saved. Exit anyway and lose it?");
        EXPECT_EQ(Boxes.Boxes[1].Frame, TXCmdYesNo::StaticClass());
    }
    EXPECT_TRUE(Note->IsVisible());
    EXPECT_EQ(Frame->Edit()->Text(), u"Call the framer");
    // Writable again: the window closes and the note is kept.
    Disk.SetReadOnly(false);
    EXPECT_TRUE(Note->CloseDialog(1));
    TOwnedPtr<TXVQuickNoteObject> Stored(New<TXVQuickNoteObject>());
    ASSERT_TRUE(Stored->LoadFile(Note->DataGear()->Calendars()->QNotesTab()->DefaultQuickNote()->FileName()));
    EXPECT_EQ(Stored->DescriptionTitle(), u"Call the framer");
}

// The same question answered Yes (its first button): the program closes,
// the note dropped as the user chose.
TEST_F(TrayCalendars, ExitAnsweredYesClosesWithoutTheNote)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system of its own is mounted by root only";
    TXVQNoteEditorFre* Frame = QuickNoteTyped(u"Call the framer");
    ASSERT_NE(Frame, nullptr);
    Testing::TSmallFileSystem Disk(DataFolder.Path() / "Calendars", size_t(1) << 20);
    ASSERT_TRUE(Disk.Mounted());
    ASSERT_TRUE(Disk.SetReadOnly(true));
    bool Closed = false;
    // Told, not done: the test's application goes on.
    Tray->OnClose = [&](TObject*, TCloseAction& Action) {
        Closed = true;
        Action = caNone;
    };
    {
        LumenoTesting::TMessageBoxRecorder Boxes(mrYes);
        Tray->actExit->Execute();
        ASSERT_EQ(Boxes.Boxes.size(), 2u);
    }
    Tray->OnClose = nullptr;
    EXPECT_TRUE(Closed);
    Disk.SetReadOnly(false);
}

// Notes kept at an earlier end, found as the data loads: only a whole
// kept file is offered back (and, taken, put back and gone); files cut
// short (a program ended while it wrote them, or an older version's,
// which ended without the end line) are never put back nor asked about:
// each stays as it was, named on stderr.
TEST_F(TrayCalendars, OnlyAWholeKeptFileIsOfferedBackAndACutOneIsNamedOnStderr)
{
    const std::filesystem::path Calendars = DataFolder / "Calendars";
    const String CalendarsFolder = S(Calendars.string()) + u"/";
    const TXKeptNotesPlace State = KeptNotesPlaces(u"lumeno").front();
    // The quick note's text as a kept file has it.
    auto Kept = [&](const std::string& Text) {
        auto C = CalendarTesting::OpenAt(Calendars);
        TXVQuickNoteObject* Note = C->QNotesTab()->DefaultQuickNote();
        TOwnedPtr<TStringStream> Stream(MakeOwned<TStringStream>(S(Text)));
        Note->Description()->LoadFromStream(u"txt", Stream.get());
        Note->SetDescriptionTitle(S(Text));
        Note->SetState(vsfModified, true);
        String Failure;
        const String File = KeepNotes(u"lumeno", CalendarsFolder, { Note }, Failure, { State }).Name;
        EXPECT_FALSE(File.empty()) << U8(Failure);
        const std::filesystem::path Path = U8(File);
        const Testing::Bytes Stored = ReadFileBytes(Path);
        std::filesystem::remove(Path);
        return std::string(Stored.begin(), Stored.end());
    };
    const std::string Older = Kept("Older text, cut short");
    const std::string Whole = Kept("Kept at the end");
    const size_t Stored = Older.find("stored ");
    const size_t StoredEnd = Older.find('\n', Stored);
    const size_t EndLine = Older.rfind('\n', Older.size() - 2) + 1;
    const struct {
        const char* Name;
        std::string Text;
    } Cut[] = {
        { "after its stored line", Older.substr(0, StoredEnd + 1) },
        { "at an even place of its stored line", Older.substr(0, StoredEnd - 10) },
        { "inside its reader's part", Older.substr(0, EndLine - 20) },
        { "an older version's, without the end line", Older.substr(0, EndLine) },
    };
    std::vector<std::filesystem::path> CutFiles;
    for (size_t I = 0; I < std::size(Cut); ++I) {
        // Older than the whole one: a cut file's note is not the newest.
        CutFiles.push_back(U8(State.Folder) + "lumeno-unsaved-notes-20000101-00000" + std::to_string(I) + "-1.txt");
        WriteFileBytes(CutFiles.back(), Testing::Bytes(Cut[I].Text.begin(), Cut[I].Text.end()));
    }
    const std::filesystem::path WholeFile = U8(State.Folder) + "lumeno-unsaved-notes-20261201-080000-1.txt";
    WriteFileBytes(WholeFile, Testing::Bytes(Whole.begin(), Whole.end()));

    LumenoTesting::TMessageBoxRecorder Boxes(mrYes);
    testing::internal::CaptureStderr();
    LoadData();
    const std::string Said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(Boxes.Boxes.size(), 1u) << "only the whole file is offered";
    EXPECT_NE(Boxes.Boxes[0].Text.find(S(WholeFile.string())), String::npos) << U8(Boxes.Boxes[0].Text);
    EXPECT_FALSE(std::filesystem::exists(WholeFile)) << "the whole file stayed after its notes were put back";
    EXPECT_EQ(Data->Calendars()->QNotesTab()->DefaultQuickNote()->DescriptionTitle(), u"Kept at the end");
    for (size_t I = 0; I < std::size(Cut); ++I) {
        SCOPED_TRACE(Cut[I].Name);
        EXPECT_EQ(ReadFileBytes(CutFiles[I]), Testing::Bytes(Cut[I].Text.begin(), Cut[I].Text.end()))
            << "the cut file did not stay as it was";
        EXPECT_NE(Said.find("lumeno: the kept notes in " + CutFiles[I].string() + " are not put back"),
            std::string::npos)
            << Said;
        std::filesystem::remove(CutFiles[I]);
    }
}

// A demo's session ends with a quick note its data folder cannot take:
// the demo keeps no file of it (its folder goes with it, and the user's
// next start would offer the demo's note among their own), and stderr
// says so with the note's text, never that a start offers it back.
TEST_F(TrayCalendars, ADemosUnsavedNoteIsSaidOnStderrAndKeptNowhere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system of its own is mounted by root only";
    struct TDemo {
        bool Was = std::exchange(DemoMode, true);
        ~TDemo() { DemoMode = Was; }
    } Demo;
    TXVQNoteEditorFre* Frame = QuickNoteTyped(u"Call the framer");
    ASSERT_NE(Frame, nullptr);
    Testing::TSmallFileSystem Disk(DataFolder.Path() / "Calendars", size_t(1) << 20);
    ASSERT_TRUE(Disk.Mounted());
    ASSERT_TRUE(Disk.SetReadOnly(true));
    const std::vector<String> KeptBefore = FindKeptNotes(u"lumeno");
    std::string Said;
    {
        LumenoTesting::TMessageBoxRecorder Boxes(mrOk);
        testing::internal::CaptureStderr();
        SendMessage(Tray->Handle(), WM_ENDSESSION, 1, 0);
        Said = testing::internal::GetCapturedStderr();
    }
    Disk.SetReadOnly(false);
    EXPECT_NE(Said.find("lumeno: the demo's notes could not be saved; here they are:"), std::string::npos) << Said;
    EXPECT_NE(Said.find("Call the framer"), std::string::npos) << Said;
    EXPECT_NE(Said.find("no start offers them back"), std::string::npos) << Said;
    EXPECT_EQ(Said.find("offers to put them back"), std::string::npos) << Said;
    EXPECT_EQ(FindKeptNotes(u"lumeno"), KeptBefore) << "the demo kept a file of its note";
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
