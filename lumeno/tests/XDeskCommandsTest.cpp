// The desktop controls' commands on the headless screen with a manual
// clock: every row of the command tables, picture steps that come round,
// the credits, the strip of a monitor's pictures, deleting packs and the
// companion program.
#include "lumeno/tests/DeskEngineFixture.h"
#include "lumeno/tests/MessageBoxRecorder.h"
#include "lumeno/tests/PackAdsSupport.h"
#include "calendar_pages/XDesign.Gradients.h"
#include "calendar_model/XVActive.Calendar.h"
#include "calendar_model/XVData.h"
#include "calendar_windows/XVEventFrames.h"
#include "calendar_windows/XVGears.h"
#include "calendar_windows/XVHolidayFrames.h"
#include "calendar_windows/XVJournalD.h"
#include "framework/core/XCore.Streams.Containers.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/core/XSpark.Lg.h"
#include "lumeno/engine/XFoto.Desk.CmdFrames.h"
#include "lumeno/engine/XFoto.Desk.Words.h"
#include "lumeno/dialogs/XFoto.Dlgs.ConfirmPackDelete.h"
#include "lumeno/dialogs/XFoto.Dlgs.Images.h"
#include "framework/graphics/XImagePanels.h"
#include "lumeno/dialogs/XFoto.Dlgs.Thumbnails.h"
#include "online/XAdv.Content.h"
#include "framework/graphics/XSpark.VCL.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "platform/rtl/testing/LayoutCheck.h"
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/ShellExecute.h"
#include "platform/win/tests/ModalScript.h"
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

using namespace Testing;
using namespace LumenoTesting;

namespace {

const String Dawn = u"<data>Pictures/Sea.wfp!Dawn";
const String Dusk = u"<data>Pictures/Sea.wfp!Dusk";
const String Oak = u"<data>Pictures/Hills.wfp!Oak";
const String Elm = u"<data>Pictures/Hills.wfp!Elm";

class DeskCommands : public DeskEngine {
protected:
    void SetUp() override
    {
        DeskEngine::SetUp();
        if (Dpi != 96) {
            // One wide monitor of that resolution; the windows are made at it.
            TMonitorDesc Wide = Monitor({ 0, 0, 1280, 900 }, true);
            Wide.DpiX = Wide.DpiY = UINT(Dpi);
            Screen.SetMonitors({ Wide });
            ScopedDpi = std::make_unique<TScopedDpi>(Dpi);
            ::Screen->SetPixelsPerInch(Dpi);
            InitSharedFonts();
        }
        WritePack(Pictures("Sea.wfp"), Plan("Sea", { "Dawn", "Noon", "Dusk" }));
        WritePack(Pictures("Hills.wfp"), Plan("Hills", { "Oak", "Elm" }));
        SlideBox.reset(New<TXStreamBox>(static_cast<TComponent*>(nullptr)));
        LoadSlideLayoutTemplate(SlideBox.get());
        Engine->SetSlideLayout(SlideBox.get());
        Calendars.reset(New<TXVCalendars>(static_cast<TComponent*>(nullptr)));
        Calendars->OpenStorage(Temp.File("data/Calendars") + u"/");
        CalendarEngine.reset(New<TXVActiveCalendarEngine>(static_cast<TComponent*>(nullptr)));
        CalendarEngine->SetCalendars(Calendars.get());
        Engine->SetCalendarEngine(CalendarEngine.get());
        Engine->JournalDialog()->DataGear()->SetpEngine(CalendarEngine.get());
        Engine->QNoteDialog()->DataGear()->SetpEngine(CalendarEngine.get());
        Start();
        Pump();
    }
    void TearDown() override
    {
        DeskEngine::TearDown();
        CalendarEngine.reset();
        Calendars.reset();
        Pump();
    }
    // The holiday window closed by its Close button as soon as it runs.
    void CloseHolidaysWhenShown(Integer Answer = 1)
    {
        Player.Start({ [this, Answer] { Engine->HolidayDialog()->CloseDialog(Answer); } });
    }
    static void Pump() { Application->ProcessMessages(); }
    // Two monitors of a desktop's size instead of the small ones, the
    // controls' places taken from a new wallpaper.
    void LargeMonitors()
    {
        Screen.SetMonitors({ Monitor({ 0, 0, 1280, 900 }, true), Monitor({ 1280, 0, 2560, 1024 }, false) });
        Engine->UpdateMonitors();
        Engine->RenderWallpaper();
    }
    // As a desktop control sends it (its name as the hit name) unless a
    // hit name is given; "image" comes from the pages with none.
    void Command(const String& Name, Integer Monitor = 0, const String& Args = {}, const String& HitName = {},
        TXHitType Hit = xhtCustom)
    {
        const String Hit1 = !HitName.empty() || Name == u"image" ? HitName : Name;
        Engine->Command(nullptr, Monitor, Hit, Hit1, Name, Args);
    }
    TXFotoInfoDialog* Info(Integer Monitor = 0) const { return Engine->Monitors()->Items(Monitor)->InfoDialog(); }
    bool CalendarShown(Integer Monitor = 0) const
    {
        return Ini->Desktop()->Monitors()->Items(Monitor)->Design()->ShowCalendar()->Visible();
    }
    bool NotesShown(Integer Monitor = 0) const
    {
        return Ini->Desktop()->Monitors()->Items(Monitor)->Design()->ShowNotes()->Visible();
    }

    TOwnedPtr<TXStreamBox> SlideBox;
    TOwnedPtr<TXVCalendars> Calendars;
    TOwnedPtr<TXVActiveCalendarEngine> CalendarEngine;
    TModalScript Player;
    // A box nobody expects is answered, never waited for.
    TMessageBoxRecorder Unexpected;
    // The screen's resolution the next SetUp makes the engine at.
    Integer Dpi = 96;
    std::unique_ptr<TScopedDpi> ScopedDpi;
};

// The visible form's button with Tag under a frame of class Frame, clicked.
bool ClickButton(TClass Frame, Integer Tag)
{
    for (Integer F = 0; F < Screen->FormCount(); ++F) {
        TCustomForm* Form = Screen->Forms(F);
        if (!Form->Visible())
            continue;
        std::vector<TControl*> Todo { Form };
        bool InFrame = false;
        TButtonControl* Found = nullptr;
        while (!Todo.empty()) {
            TControl* C = Todo.back();
            Todo.pop_back();
            if (C->ClassType()->InheritsFrom(Frame))
                InFrame = true;
            if (C->Tag() == Tag && DynamicCast<TButtonControl>(C))
                Found = static_cast<TButtonControl*>(C);
            if (auto* W = DynamicCast<TWinControl>(C))
                for (Integer I = 0; I < W->ControlCount(); ++I)
                    Todo.push_back(W->Controls(I));
        }
        if (InFrame && Found) {
            Found->Click();
            return true;
        }
    }
    return false;
}

} // namespace

// Every row of DoCommand and DoIntCommand with the settings closed: what
// renders, what changes and what shows.
TEST_F(DeskCommands, EveryCommandRow)
{
    struct TCase {
        const char16_t* Command;
        String Args;
        Integer Renders;
        std::function<void()> Check;
    };
    const auto Nothing = [] {};
    const std::vector<TCase> Cases = {
        { u"color", {}, 0, Nothing },
        { u"style", {}, 0, Nothing },
        { u"image_style", {}, 0, Nothing },
        { u"layout", {}, 0, Nothing },
        { u"image", Elm, 1, [this] { EXPECT_EQ(this->FotoSettings(0)->ActiveImage(), Elm); } },
        { u"image", {}, 1, Nothing },
        { u"refresh", {}, 0, Nothing },
        { u"copyright", {}, 0,
            [this] {
                EXPECT_TRUE(this->Info()->IsVisible());
                EXPECT_EQ(this->Engine->LoadedPack(), nullptr);
            } },
        { u"photo", {}, 0,
            [this] {
                EXPECT_TRUE(this->Engine->ThnDialog()->IsVisible());
                EXPECT_EQ(this->Engine->ThnDialog()->Images()->Count(), 5);
            } },
        { u"calendar_day", u"20240301", 0,
            [this] {
                EXPECT_TRUE(Engine->JournalDialog()->IsVisible());
                EXPECT_EQ(Engine->JournalDialog()->Date(), EncodeDate(2024, 3, 1));
            } },
        { u"quick_note", {}, 0, [this] { EXPECT_TRUE(Engine->QNoteDialog()->IsVisible()); } },
        // Closed by its button (answer 1): the wallpaper follows.
        { u"calendar_holiday", {}, 1, Nothing },
        { u"video", {}, 0, Nothing },
        { u"featured", {}, 0, Nothing },
        { u"next", {}, 1, [this] { EXPECT_EQ(this->FotoSettings(0)->ActiveImage(), Elm); } },
        { u"prev", {}, 1, [this] { EXPECT_EQ(this->FotoSettings(0)->ActiveImage(), Dusk); } },
        { u"toggle_calendar", {}, 1, [this] { EXPECT_FALSE(this->CalendarShown()); } },
        { u"toggle_notes", {}, 1, [this] { EXPECT_FALSE(this->NotesShown()); } },
        { u"toggle_icons", {}, 0, Nothing },
        { u"radio", {}, 0, Nothing },
        { u"no_such_command", {}, 0, Nothing },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(StringToUTF8(C.Command));
        TearDown();
        SetUp();
        // Hills sorts first: Oak, Elm, then Sea's Dawn, Noon, Dusk.
        FotoSettings(0)->SetActiveImage(Oak);
        Ini->Desktop()->Monitors()->Items(0)->Design()->ShowCalendar()->SetVisible(true);
        Ini->Desktop()->Monitors()->Items(0)->Design()->ShowNotes()->SetVisible(true);
        const Integer Before = Engine->RenderCount;
        if (String(C.Command) == u"calendar_holiday")
            CloseHolidaysWhenShown();
        Command(C.Command, 0, C.Args);
        Pump();
        EXPECT_EQ(Engine->RenderCount - Before, C.Renders);
        C.Check();
        // Nothing else changed on the other monitor.
        EXPECT_FALSE(Info(1)->IsVisible());
    }
}

// The integer commands: -50 refreshes the preview, 105 lets the new
// pictures go, others do nothing.
TEST_F(DeskCommands, EveryIntCommandRow)
{
    Engine->NewPacks()->Add(u"<data>Pictures/Sea.wfp");
    const Integer Before = Engine->RenderCount;
    for (Integer Command : { -50, 7, 0 })
        Engine->IntCommand(nullptr, 0, xhtCustom, {}, Command, {});
    EXPECT_EQ(Engine->NewPacks()->Count(), 1);
    Engine->IntCommand(nullptr, 0, xhtWeb, {}, 105, {});
    EXPECT_EQ(Engine->NewPacks()->Count(), 1);
    Engine->IntCommand(nullptr, 0, xhtCustom, {}, 105, {});
    EXPECT_EQ(Engine->NewPacks()->Count(), 0);
    EXPECT_EQ(Engine->RenderCount, Before);
}

// The window of new pictures: the new packs' pictures by the primary
// monitor's control, captioned, with the float of new-picture ads 8 pixels
// above it, left edges in line; its hide command empties it and takes the
// float away.
TEST_F(DeskCommands, TheWindowOfNewPicturesIsCaptionedAndEmptiedByItsHideCommand)
{
    ::LoadEnglishWords();
    LargeMonitors();
    const Integer Sea = Headers->IndexOfFile(u"<data>Pictures/Sea.wfp");
    ASSERT_GE(Sea, 0);
    Engine->NewPacks()->Add(Headers->Items(Sea)->FileName);
    ASSERT_NE(Engine->UpdatedFloat(), nullptr);
    TXContentForm* Float = Engine->UpdatedFloat()->GetContentForm();
    ASSERT_NE(Float, nullptr);
    Float->SetBounds(0, 0, 301, 61);
    Float->Show();
    Engine->ShowNewFotos();
    TXFotoThnDialog* Strip = Engine->ThnDialog();
    ASSERT_TRUE(Strip->IsVisible());
    EXPECT_EQ(Strip->Caption(), Application->Title() + u": New pictures");
    ASSERT_EQ(Strip->Images()->Count(), 3);
    EXPECT_EQ(Strip->Images()->Items(0)->GetName(), Dawn);
    TXFotoDeskMonitor* M = Engine->Monitors()->Items(GetPrimaryMonitorIndex());
    EXPECT_EQ(Strip->Form()->Top() + Strip->Form()->Height(), M->AnchorPoint.Y);
    EXPECT_EQ(Float->Left(), Strip->Form()->Left());
    EXPECT_EQ(Float->Top(), Strip->Form()->Top() - MulDiv(8, ::Screen->PixelsPerInch(), 96) - 61);
    EXPECT_EQ(Float->Width(), 301);
    Engine->IntCommand(nullptr, 0, xhtCustom, {}, 105, {});
    EXPECT_EQ(Strip->Images()->Count(), 0);
    EXPECT_EQ(Engine->NewPacks()->Count(), 0);
    TXContentForm* After = Engine->UpdatedFloat()->GetContentForm();
    EXPECT_TRUE(!After || !After->Visible()) << "the hide command takes the float away";
    Strip->CloseDialog(1);
    Lg()->Words()->Clear();
}

// A command of another hit kind, and an unknown one, go to nobody but the
// default action, which only a program may assign.
TEST_F(DeskCommands, UnknownCommandsRunTheDefaultActionOnly)
{
    Integer Runs = 0;
    TOwnedPtr<TAction> Action(New<TAction>(static_cast<TComponent*>(nullptr)));
    Action->OnExecute = [&](TObject*) { ++Runs; };
    Engine->SetDefaultAction(Action.get());
    FotoSettings(0)->SetActiveImage(Oak);
    Command(u"next", 0, {}, {}, xhtWeb);
    EXPECT_EQ(FotoSettings(0)->ActiveImage(), Oak);
    EXPECT_EQ(Runs, 0);
    Command(u"Next");
    EXPECT_EQ(FotoSettings(0)->ActiveImage(), Oak);
    EXPECT_EQ(Runs, 1);
    Engine->SetDefaultAction(nullptr);
}

// "menu" opens the settings on the Images page.
TEST_F(DeskCommands, MenuOpensTheSettings)
{
    bool Seen = false;
    Player.Start({ [&] {
        Seen = Engine->SettingsOpen;
        Engine->SettingsDialog()->CloseDialog(1);
    } });
    Command(u"menu");
    EXPECT_TRUE(Seen);
    EXPECT_FALSE(Engine->SettingsOpen);
}

// "next" on the last picture of the last pack comes round to the first
// usable picture of the first pack with pictures; "prev" goes back.
TEST_F(DeskCommands, NextAtTheLastPictureComesRound)
{
    // A pack without pictures sorts first; Hills' Oak is hidden here.
    WritePack(Pictures("Empty.wfp"), Plan("Aaa"));
    Headers->ScanAll(nullptr);
    TXFotoDeskIniItem* Hidden = Ini->Desktop()->Fotos()->Add();
    Hidden->SetName(Oak);
    Hidden->SetHiddenOn(0, true);
    FotoSettings(0)->SetActiveImage(Dusk);
    Command(u"next");
    EXPECT_EQ(FotoSettings(0)->ActiveImage(), Elm);
    Command(u"prev");
    EXPECT_EQ(FotoSettings(0)->ActiveImage(), Dusk);
    // Monitor 1 is not hidden from Oak.
    FotoSettings(1)->SetActiveImage(Dusk);
    Command(u"next", 1);
    EXPECT_EQ(FotoSettings(1)->ActiveImage(), Oak);
}

// "next", "prev", "photo" and "copyright" for a monitor that is not
// connected do nothing; the switches still act on its settings.
TEST_F(DeskCommands, AMonitorThatIsNotConnected)
{
    Ini->Desktop()->Monitors()->Add()->SetDefaults();
    FotoSettings(2)->SetActiveImage(Oak);
    const Integer Before = Engine->RenderCount;
    for (const char16_t* Name : { u"next", u"prev", u"photo", u"copyright" })
        Command(Name, 2);
    Command(u"next", 7);
    Command(u"next", -1);
    EXPECT_EQ(FotoSettings(2)->ActiveImage(), Oak);
    EXPECT_FALSE(Engine->ThnDialog()->IsVisible());
    EXPECT_EQ(Engine->RenderCount, Before);
    Command(u"toggle_calendar", 2);
    EXPECT_FALSE(CalendarShown(2));
}

// "copyright" of a picture without credits shows nothing and lets the
// loaded pack go; with credits the dialog shows the picture, and "next"
// takes the dialog along.
TEST_F(DeskCommands, CopyrightShowsCreditsOnlyWhereThePictureHasThem)
{
    TPackPlan Plain = Plan("Plain", { "Bare" });
    std::filesystem::path File = Pictures("Plain.wfp");
    {
        TOwnedPtr<TXFotoPack> Pack = MakePack(Plain);
        Pack->Fotos()->Items(0)->SetUseInfo(false);
        ASSERT_TRUE(SaveFotoPackFile(S(File.string()), Pack.get()));
    }
    Headers->ScanAll(nullptr);
    Command(u"copyright", 0, u"<data>Pictures/Plain.wfp!Bare");
    EXPECT_FALSE(Info()->IsVisible());
    EXPECT_EQ(Engine->LoadedPack(), nullptr);

    // The Images page sends the address as the hit name.
    Command(u"copyright", 0, {}, Elm);
    ASSERT_TRUE(Info()->IsVisible());
    EXPECT_EQ(Info()->Picture()->GetName(), u"Elm");
    Command(u"next");
    EXPECT_EQ(Info()->Picture()->GetName(), u"Elm");
    Command(u"next");
    EXPECT_TRUE(Info()->IsVisible());
    EXPECT_EQ(Info()->Picture()->GetName(), u"Dawn");
    Info()->CloseDialog(1);
    EXPECT_FALSE(Info()->IsVisible());
}

// The credits sit centred on their monitor's work area.
TEST_F(DeskCommands, TheCreditsAreCentredOnTheirMonitor)
{
    Screen.SetMonitors(
        { Monitor({ 0, 0, 1024, 768 }, true, { 0, 0, 1024, 740 }), Monitor({ 1024, 0, 2304, 1024 }, false) });
    Engine->InitEngine();
    Command(u"copyright", 1, Elm);
    TXWinForm* Form = Info(1)->Form();
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Form->Left(), 1024 + (1280 - Form->Width()) / 2);
    // No float shows: the gap of 8 stays above the dialog.
    EXPECT_EQ(Form->Top(), (1024 - (Form->Height() + 8)) / 2 + 8);
    // A float of 61 lies above the dialog, 8 apart, both centred.
    TXContentForm* Float = Engine->Monitors()->Items(1)->InfoFloat()->GetContentForm();
    ASSERT_NE(Float, nullptr);
    Float->SetBounds(0, 0, 301, 61);
    Float->Show();
    Integer Left = 0, Top = 0;
    Engine->PlaceInfo(1, Left, Top);
    const Integer FloatTop = (1024 - (Form->Height() + 61 + 8)) / 2;
    EXPECT_EQ(Float->Top(), FloatTop);
    EXPECT_EQ(Float->Left(), 1024 + (1280 - 301) / 2);
    EXPECT_EQ(Top, FloatTop + 61 + 8);
    EXPECT_EQ(Left, 1024 + (1280 - Form->Width()) / 2);
    // The float goes with the dialog.
    Info(1)->CloseDialog(1);
    EXPECT_FALSE(Float->Visible());
}

// A pack that forces its credits shows them at the render until the
// picture is marked as started.
TEST_F(DeskCommands, ForcedCreditsShowOncePerPicture)
{
    {
        TOwnedPtr<TXFotoPack> Pack = MakePack(Plan("Aaa", { "Fir" }));
        Pack->Header()->SetForceCopyright(true);
        ASSERT_TRUE(SaveFotoPackFile(S(Pictures("Forced.wfp")), Pack.get()));
    }
    Headers->ScanAll(nullptr);
    const String Fir = u"<data>Pictures/Forced.wfp!Fir";
    Command(u"image", 0, Fir);
    EXPECT_TRUE(Info()->IsVisible());
    const Integer Seen = Ini->Desktop()->Fotos()->IndexOfName(Fir);
    ASSERT_GE(Seen, 0);
    EXPECT_TRUE(Ini->Desktop()->Fotos()->Items(Seen)->Started());
    Info()->CloseDialog(1);
    Engine->RenderWallpaper();
    EXPECT_FALSE(Info()->IsVisible());
}

// "image" of a picture the monitor cannot show offers the companion
// program; its button posts "my_images".
TEST_F(DeskCommands, APictureTheMonitorCannotShowOffersMyLumeno)
{
    TXFotoDeskIniItem* Hidden = Ini->Desktop()->Fotos()->Add();
    Hidden->SetName(Dawn);
    Hidden->SetHiddenOn(0, true);
    FotoSettings(0)->SetActiveImage(Oak);
    TMessageBoxRecorder Boxes(1);
    Command(u"image", 0, Dawn);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].Icon, 32513);
    EXPECT_EQ(Boxes.Boxes[0].Frame, TXCmdOpenMyLumeno::StaticClass());
    EXPECT_EQ(FotoSettings(0)->ActiveImage(), Oak);
    // The posted "my_images" finds no program and does nothing.
    Clock.Advance(20);
    Pump();
}

// "my_images" starts the companion program beside the program, as a
// program with no arguments.
TEST_F(DeskCommands, MyImagesStartsTheCompanionProgram)
{
    const std::filesystem::path Folder = Temp / "program";
    const std::filesystem::path Marker = Temp / "started";
    std::filesystem::create_directories(Folder);
    Command(u"my_images");
    WaitForStartedPrograms();
    EXPECT_FALSE(std::filesystem::exists(Marker));
    {
        std::ofstream Script(Folder / "mylumeno");
        Script << "#!/bin/sh\necho \"$#\" > '" << Marker.string() << "'\n";
    }
    std::filesystem::permissions(Folder / "mylumeno", std::filesystem::perms::owner_all);
    Command(u"my_images");
    WaitForStartedPrograms();
    std::ifstream In(Marker);
    std::string Count;
    In >> Count;
    EXPECT_EQ(Count, "0");
}

// The strip holds the monitor's pictures: packs unchecked and pictures
// hidden there stay out.
TEST_F(DeskCommands, TheStripHoldsWhatTheMonitorMayShow)
{
    FotoSettings(1)->UnCheckedGroups()->Add(FotoPackKey(Headers->Items(0)));
    TXFotoDeskIniItem* Hidden = Ini->Desktop()->Fotos()->Add();
    Hidden->SetName(Dawn);
    Hidden->SetHiddenOn(1, true);
    Command(u"photo", 1);
    TXImageCollection* Images = Engine->ThnDialog()->Images();
    ASSERT_EQ(Images->Count(), 2);
    EXPECT_EQ(Images->Items(0)->GetName(), u"<data>Pictures/Sea.wfp!Noon");
    EXPECT_EQ(Images->Items(1)->GetName(), Dusk);
    // Again: the strip closes and opens with the same pictures.
    Command(u"photo", 1);
    EXPECT_EQ(Images->Count(), 2);
    EXPECT_TRUE(Engine->ThnDialog()->IsVisible());
    EXPECT_EQ(Engine->ThnDialog()->Caption(), Application->Title() + u" ");
    // It stands by the monitor's control, above its anchor.
    // On monitors of a desktop's size, with room above the controls.
    Engine->ThnDialog()->CloseDialog(1);
    LargeMonitors();
    Command(u"photo", 1);
    ASSERT_TRUE(Engine->ThnDialog()->IsVisible());
    TXFotoDeskMonitor* M = Engine->Monitors()->Items(1);
    TXWinForm* Strip = Engine->ThnDialog()->Form();
    ASSERT_NE(Strip, nullptr);
    EXPECT_EQ(Strip->Top() + Strip->Height(), M->AnchorPoint.Y);
    EXPECT_EQ(M->RowLeft ? Strip->Left() : Strip->Left() + Strip->Width(), M->AnchorPoint.X);
    // A click on a thumbnail shows that picture on the strip's monitor.
    TXFotoThnFre* Frame = Engine->ThnDialog()->Frame();
    ASSERT_NE(Frame, nullptr);
    ASSERT_EQ(Frame->Thumbnails().size(), 2u);
    TXImage* Thumb = Frame->Thumbnails()[1];
    ASSERT_TRUE(Thumb->OnClick);
    Thumb->OnClick(Thumb);
    // The command is posted: it runs on the clock's next turn.
    Clock.Advance(100);
    Pump();
    EXPECT_EQ(FotoSettings(1)->ActiveImage(), Dusk);
    EXPECT_TRUE(Unexpected.Boxes.empty());
}

// A picture of the strip that cannot be shown (its header claims 65000 x
// 65000): picked, the user is told that it cannot be shown (not the offer
// meant for a picture this monitor may not show) and the wallpaper keeps
// its picture; picked again, the same; the strip keeps working: a good
// picture picked next shows, and the close box closes the strip.
TEST_F(DeskCommands, AnUnshowablePickLeavesTheStripWorking)
{
    ::LoadEnglishWords();
    TOwnedPtr<TXFotoPack> Pack = MakePack(Plan("Sea", { "Dawn", "Noon", "Dusk" }));
    std::string Bomb = FotoData("Noon");
    for (size_t I = 2; I + 9 < Bomb.size(); ++I)
        if (Byte(Bomb[I]) == 0xFF && (Byte(Bomb[I + 1]) == 0xC0 || Byte(Bomb[I + 1]) == 0xC2)) {
            for (size_t K : { 5, 7 }) {
                Bomb[I + K] = char(0xFD); // 65000 high and wide
                Bomb[I + K + 1] = char(0xE8);
            }
            break;
        }
    PutText(Pack->Fotos()->Items(1)->ImageData()->DataStream(), Bomb);
    ASSERT_TRUE(SaveFotoPackFile(S(Pictures("Sea.wfp")), Pack.get()));
    Engine->PacksRefreshed(nullptr);
    WaitForCatalogue();
    const String Noon = u"<data>Pictures/Sea.wfp!Noon";
    // The wallpaper shows Oak: the picture a refused pick keeps.
    FotoSettings(0)->SetActiveImage(Oak);
    Engine->RenderWallpaper();
    Command(u"photo", 0);
    TXFotoThnDialog* Strip = Engine->ThnDialog();
    ASSERT_TRUE(Strip->IsVisible());
    const auto Pick = [&](const String& Address) {
        for (TXImage* Thumb : Strip->Frame()->Thumbnails())
            if (Thumb->Hint() == Address) {
                Thumb->OnClick(Thumb);
                Clock.Advance(100);
                Pump();
                return true;
            }
        return false;
    };
    for (Integer Time = 0; Time < 2; ++Time) {
        Unexpected.Boxes.clear();
        ASSERT_TRUE(Pick(Noon));
        ASSERT_EQ(Unexpected.Boxes.size(), 1u) << Time;
        EXPECT_EQ(Unexpected.Boxes[0].Text, LgWord(DeskWords::wFotoCannotBeShown)) << Time;
        EXPECT_EQ(FotoSettings(0)->ActiveImage(), Oak) << Time;
        EXPECT_TRUE(Strip->IsVisible()) << Time;
    }
    Unexpected.Boxes.clear();
    ASSERT_TRUE(Pick(Dusk));
    EXPECT_EQ(FotoSettings(0)->ActiveImage(), Dusk);
    EXPECT_TRUE(Unexpected.Boxes.empty());
    SendMessage(Strip->Form()->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
    EXPECT_FALSE(Strip->IsVisible());
    Lg()->Words()->Clear();
}

// A pack fetched again over its file (the same name, a new title): the
// refresh a download ends with reads the packs again, so their list
// follows the file without a restart.
TEST_F(DeskCommands, APackFetchedAgainOverItsFileShowsItsNewTitle)
{
    const auto Titles = [&] {
        std::vector<String> Out;
        for (Integer I = 0; I < Headers->Count(); ++I)
            Out.push_back(Headers->Items(I)->TitleText);
        std::sort(Out.begin(), Out.end());
        return Out;
    };
    ASSERT_EQ(Titles(), (std::vector<String> { u"Hills", u"Sea" }));
    WritePack(Pictures("Sea.wfp"), Plan("Ocean", { "Dawn", "Noon", "Dusk" }));
    Engine->PacksRefreshed(nullptr);
    WaitForCatalogue();
    EXPECT_EQ(Titles(), (std::vector<String> { u"Hills", u"Ocean" }));
    EXPECT_TRUE(Unexpected.Boxes.empty());
}

// "delete" of a picture of a folder or list pack shows the message and
// deletes nothing: not the pack file, not its folder or picture files,
// not its place in the catalogue. A picture pack goes only when the user
// agrees.
TEST_F(DeskCommands, DeletingPacks)
{
    // The picture files of the kept packs, outside the packs' folder.
    const std::filesystem::path Photos = Temp / "photos";
    std::filesystem::create_directories(Photos);
    std::vector<std::string> Files;
    for (const char* Name : { "a.jpg", "b.jpg" }) {
        Files.push_back((Photos / Name).string());
        std::ofstream(Files.back()) << "picture " << Name;
    }
    struct TKept {
        TXFotoPackType Type;
        const char* File;
    };
    for (const TKept& Kept : { TKept { fpList, "List.wfl" }, TKept { fpFolder, "Trip.wfp" } }) {
        SCOPED_TRACE(Kept.File);
        {
            TOwnedPtr<TXFotoPack> Pack = MakePack(Plan(Kept.File, Files).WithType(Kept.Type));
            if (Kept.Type == fpFolder)
                Pack->Header()->SetFolder(S(Photos.string()));
            ASSERT_TRUE(SaveFotoPackFile(S(Pictures(Kept.File)), Pack.get()));
        }
        Headers->ScanAll(nullptr);
        const Integer Packs = Headers->Count();
        ASSERT_GE(Headers->IndexOfFoundFile(S(Pictures(Kept.File))), 0);
        TMessageBoxRecorder Boxes;
        Command(u"delete", 0, u"<data>Pictures/" + S(Kept.File) + u"!" + S(Files[1]));
        ASSERT_EQ(Boxes.Boxes.size(), 1u);
        EXPECT_EQ(Boxes.Boxes[0].Icon, 32515);
        EXPECT_EQ(Boxes.Boxes[0].Frame, TXCmdOK::StaticClass());
        EXPECT_TRUE(std::filesystem::exists(Pictures(Kept.File)));
        for (const std::string& File : Files) {
            std::ifstream In(File);
            const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
            EXPECT_EQ(Text, "picture " + std::filesystem::path(File).filename().string()) << File;
        }
        EXPECT_EQ(Headers->Count(), Packs);
        EXPECT_GE(Headers->IndexOfFoundFile(S(Pictures(Kept.File))), 0);
        EXPECT_TRUE(std::filesystem::exists(Pictures("Sea.wfp")));
        EXPECT_TRUE(std::filesystem::exists(Pictures("Hills.wfp")));
    }
    {
        // Nothing installed there: no question at all.
        TMessageBoxRecorder Boxes;
        Command(u"delete", 0, u"<data>Pictures/None.wfp!Oak");
        Command(u"delete");
        EXPECT_TRUE(Boxes.Boxes.empty());
    }
    for (const Integer Answer : { 7, 6 }) {
        SCOPED_TRACE(Answer);
        bool Clicked = false;
        Player.Start({ [&] {
            Clicked = ClickButton(TXFotoConfirmPackDeleteFrm::StaticClass(), Answer);
            Clock.Advance(50);
        } });
        Command(u"delete", 0, {}, Elm);
        EXPECT_TRUE(Clicked);
        EXPECT_EQ(std::filesystem::exists(Pictures("Hills.wfp")), Answer == 7);
    }
    // The packs are read again on the scan thread: the old list stays
    // whole until the new one is in.
    EXPECT_TRUE(Headers->Scanning());
    EXPECT_GE(Headers->IndexOfFoundFile(S(Pictures("Hills.wfp"))), 0);
    WaitForCatalogue();
    EXPECT_LT(Headers->IndexOfFoundFile(S(Pictures("Hills.wfp"))), 0);

    // An engine freed before the list is in is not called back (clean
    // under ASan); the catalogue still takes the new list.
    Player.Start({ [&] {
        ClickButton(TXFotoConfirmPackDeleteFrm::StaticClass(), 6);
        Clock.Advance(50);
    } });
    Command(u"delete", 0, u"<data>Pictures/Sea.wfp!Dawn");
    EXPECT_FALSE(std::filesystem::exists(Pictures("Sea.wfp")));
    Engine.reset();
    WaitForCatalogue();
    EXPECT_LT(Headers->IndexOfFoundFile(S(Pictures("Sea.wfp"))), 0);
}

// "calendar_day" arguments that are no day open nothing and make no
// journal; a real day opens on that day.
TEST_F(DeskCommands, CalendarDayArgumentsThatAreNoDay)
{
    for (const char16_t* Args : { u"", u"2024030", u"202403011", u"20240230", u"20241301", u"2024-3-1", u"00000101",
             u"２０２４０３０１", u"abcdefgh", u"20240301T1200" }) {
        SCOPED_TRACE(StringToUTF8(Args));
        Command(u"calendar_day", 0, Args);
        Pump();
        EXPECT_FALSE(Engine->JournalDialog()->IsVisible());
    }
    const std::filesystem::path Journals(StringToUTF8(Calendars->JournalsTab()->GetFolderPath()));
    const auto Files = [&] {
        return std::filesystem::exists(Journals)
            ? std::distance(std::filesystem::directory_iterator(Journals), std::filesystem::directory_iterator())
            : 0;
    };
    const auto Made = Files();
    Command(u"calendar_day", 0, u"20240229");
    EXPECT_TRUE(Engine->JournalDialog()->IsVisible());
    EXPECT_EQ(Engine->JournalDialog()->Date(), EncodeDate(2024, 2, 29));
    Engine->JournalDialog()->CloseDialog(1);
    EXPECT_EQ(Files(), Made) << "an untouched day leaves no file";
}

// The journal keeps the split of its window: the left panel's width and
// the tree's height come back when it opens again.
TEST_F(DeskCommands, TheJournalKeepsItsSplit)
{
    auto Frame = [&] { return DynamicCast<TXVSimpleJournalFre>(Engine->JournalDialog()->ContentFrame()); };
    Command(u"calendar_day", 0, u"20240301");
    ASSERT_TRUE(Engine->JournalDialog()->IsVisible());
    ASSERT_NE(Frame(), nullptr);
    const Integer Width = Frame()->LeftPanel()->Width() + 40, Height = Frame()->TreeFrame()->Height() - 30;
    ASSERT_GT(Height, 0);
    Frame()->LeftPanel()->SetWidth(Width);
    Frame()->TreeFrame()->SetHeight(Height);
    Engine->JournalDialog()->CloseDialog(1);
    Pump();
    EXPECT_EQ(Ini->Desktop()->JournalState()->MainSplitter(), Width);
    EXPECT_EQ(Ini->Desktop()->JournalState()->TreeSplitter(), Height);
    Command(u"calendar_day", 0, u"20240302");
    ASSERT_TRUE(Engine->JournalDialog()->IsVisible());
    ASSERT_NE(Frame(), nullptr);
    EXPECT_EQ(Frame()->LeftPanel()->Width(), Width);
    EXPECT_EQ(Frame()->TreeFrame()->Height(), Height);
    Engine->JournalDialog()->CloseDialog(1);
}

// The holiday window renders only when it answers OK; the journal and the
// quick note render as they hide when the calendar changed, and keep
// their places.
TEST_F(DeskCommands, CalendarWindowsRenderWhenTheCalendarChanged)
{
    Integer Before = Engine->RenderCount;
    CloseHolidaysWhenShown(2);
    Command(u"calendar_holiday");
    EXPECT_EQ(Engine->RenderCount, Before);

    Command(u"calendar_day", 0, u"20240301");
    ASSERT_TRUE(Engine->JournalDialog()->IsVisible());
    Engine->JournalDialog()->Form()->SetBounds(40, 30, 500, 400);
    Before = Engine->RenderCount;
    Engine->JournalDialog()->CloseDialog(1);
    EXPECT_EQ(Engine->RenderCount, Before);
    EXPECT_EQ(Ini->Desktop()->JournalState()->Left(), 40);
    Command(u"quick_note");
    CalendarEngine->Changed = true;
    Engine->QNoteDialog()->CloseDialog(1);
    EXPECT_EQ(Engine->RenderCount, Before + 1);
    EXPECT_FALSE(CalendarEngine->Changed);
}


// A wallpaper drawn gives the holidays window its samples: before the
// settings were ever opened they showed nothing.
TEST_F(DeskCommands, TheHolidaysWindowHasTheFirstMonitorsColoursBeforeTheSettingsOpen)
{
    for (Integer Monitor : { 0, 1 }) {
        TXFotoDesignIniObject* Design = Ini->Desktop()->Monitors()->Items(Monitor)->Design();
        Design->SetUseDefaultColors(false);
        for (Integer I = 0; I < cciCount; ++I)
            Design->MonthColors()->CalendarColors()->SetColorByIndex(I, TColor((Monitor + 4) * 0x100000 + I));
    }
    Engine->RenderWallpaper();
    TXCalendarColors* Samples = Engine->HolidayDialog()->DataGear()->Colors();
    EXPECT_EQ(Samples->ColorByIndex(cciHolidayBg), TColor(0x400000 + cciHolidayBg));
    EXPECT_EQ(Samples->ColorByIndex(cciHoliday), TColor(0x400000 + cciHoliday));
}

// The holidays window's samples of the "Day" and "Holiday" colour types
// are the month colours the first monitor's wallpaper shows, or while the
// settings are open, as their preview made them last: a refresh that makes
// no new month colours leaves them, and the second monitor's never reach
// them.
TEST_F(DeskCommands, TheHolidaysWindowShowsTheFirstMonitorsMonthColours)
{
    const auto SetMonthColors = [&](Integer Monitor, TColor Base) {
        TXFotoDesignIniObject* Design = Ini->Desktop()->Monitors()->Items(Monitor)->Design();
        Design->SetUseDefaultColors(false);
        for (Integer I = 0; I < cciCount; ++I)
            Design->MonthColors()->CalendarColors()->SetColorByIndex(I, TColor(Base + I));
    };
    SetMonthColors(0, 0x100000);
    SetMonthColors(1, 0x200000);
    TXCalendarColors* Samples = Engine->HolidayDialog()->DataGear()->Colors();
    const auto Day = [&] { return Samples->ColorByIndex(cciDay); };
    Player.Start({ [&] {
        // Opening refreshed both monitors, the second one last.
        EXPECT_EQ(Day(), TColor(0x100000 + cciDay));
        SetMonthColors(0, 0x300000);
        Command(u"color", 0);
        EXPECT_EQ(Day(), TColor(0x100000 + cciDay)) << "the colours alone make no new month colours";
        Command(u"image_style", 1);
        EXPECT_EQ(Day(), TColor(0x100000 + cciDay)) << "the second monitor";
        Command(u"image_style", 0);
        EXPECT_EQ(Day(), TColor(0x300000 + cciDay));
        Engine->SettingsDialog()->CloseDialog(1);
    } });
    Engine->ShowSettings(0);
    ASSERT_TRUE(Player.Done());

    struct TSample {
        TXVDayColorType Type;
        Integer Bg, Text;
    };
    const TSample Rows[] = { { vdcDay, cciBg, cciDay }, { vdcHoliday, cciHolidayBg, cciHoliday } };
    // OK drew the wallpaper again with the first monitor's stored colours.
    TXCalendarColors* Shown = Ini->Desktop()->Monitors()->Items(0)->Design()->MonthColors()->CalendarColors();
    Player.Start({ [&] {
        auto* Frame = DynamicCast<TXVHolidaysFre>(Engine->HolidayDialog()->ContentFrame());
        ASSERT_NE(Frame, nullptr);
        Frame->NewBtnClick(nullptr);
        TXVHolidayDetailsFre* Details = Frame->HolidayFrame()->DetailsFrame();
        for (const TSample& Row : Rows) {
            SCOPED_TRACE(Row.Type);
            Details->ColorBox()->SetItemIndex(Row.Type);
            Details->ColorBoxChange(Details->ColorBox());
            EXPECT_EQ(Details->CellColor(0), Shown->ColorByIndex(Row.Bg));
            EXPECT_EQ(Details->CellColor(1), Shown->ColorByIndex(Row.Text));
        }
        Engine->HolidayDialog()->CloseDialog(2);
    } });
    Command(u"calendar_holiday");
    EXPECT_TRUE(Player.Done());
}

// A close of the settings that draws nothing gives the holidays window the
// first monitor's month colours also where they are its picture's own,
// though the preview of the other monitors loaded their packs after it.
TEST_F(DeskCommands, ACloseThatDrawsNothingGivesTheHolidaysTheFirstMonitorsPictureColours)
{
    ASSERT_GE(Engine->Monitors()->Count(), 2);
    // The packs' own colours apart: the first monitor's Sea, the others' Hills.
    TOwnedPtr<TXFotoPack> Hills = MakePack(Plan("Hills", { "Oak", "Elm" }));
    Hills->Display()->Colors()->SetColorByIndex(0, 0x654321);
    ASSERT_TRUE(SaveFotoPackFile(S(Pictures("Hills.wfp")), Hills.get()));
    for (Integer Monitor = 0; Monitor < Engine->Monitors()->Count(); ++Monitor) {
        Ini->Desktop()->Monitors()->Items(Monitor)->Design()->SetUseDefaultColors(true);
        FotoSettings(Monitor)->SetActiveImage(Monitor == 0 ? Dawn : Oak);
    }
    Engine->RenderWallpaper();
    TXCalendarColors* Samples = Engine->HolidayDialog()->DataGear()->Colors();
    ASSERT_EQ(Samples->ColorByIndex(0), TColor(0x123456));
    const Integer Before = Engine->RenderCount;
    Player.Start({ [&] { Engine->SettingsDialog()->CloseDialog(1); } });
    Engine->ShowSettings(0);
    ASSERT_TRUE(Player.Done());
    ASSERT_EQ(Engine->RenderCount, Before) << "nothing changed, nothing drawn";
    EXPECT_EQ(Samples->ColorByIndex(0), TColor(0x123456));
}

// The credits and the strip as the desktop's commands show them, with the
// demo pack's pictures, at 96 and 144 dpi, for a person to look at.
TEST_F(DeskCommands, GalleryOfTheCreditsAndTheStrip)
{
    const auto Save = [](TWinControl* Window, const std::string& Name) {
        Pump();
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Window->Handle(), Bmp.get()));
        SaveLumenoPicture(Bmp.get(), Name);
        Testing::ExpectSoundLayout(Window, Name);
    };
    ::LoadEnglishWords();
    for (const Integer Resolution : { 96, 144 }) {
        SCOPED_TRACE(Resolution);
        // A fresh engine: its windows are made at this resolution.
        Dpi = Resolution;
        TearDown();
        SetUp();
        std::filesystem::copy_file(X_DEMO_PACK, Pictures("Demo.wfp"),
            std::filesystem::copy_options::overwrite_existing);
        Headers->ScanAll(nullptr);
        const Integer Demo = Headers->IndexOfFoundFile(S(Pictures("Demo.wfp")));
        ASSERT_GE(Demo, 0);
        const String First = Headers->Items(Demo)->FotoAddress(0);
        // Only the demo pack on monitor 0, so the strip shows its pictures.
        for (Integer I = 0; I < Headers->Count(); ++I)
            if (I != Demo)
                FotoSettings(0)->UnCheckedGroups()->Add(FotoPackKey(Headers->Items(I)));
        Command(u"copyright", 0, First);
        ASSERT_TRUE(Info()->IsVisible());
        Save(Info()->Form(), "desk-credits-" + std::to_string(Resolution) + ".png");
        Info()->CloseDialog(1);
        Command(u"photo");
        ASSERT_TRUE(Engine->ThnDialog()->IsVisible());
        EXPECT_EQ(Engine->ThnDialog()->Images()->Count(), Headers->Items(Demo)->FotoCount());
        Save(Engine->ThnDialog()->Form(), "desk-strip-" + std::to_string(Resolution) + ".png");
        Engine->ThnDialog()->CloseDialog(1);
    }
    Dpi = 96;
    ScopedDpi.reset();
    ::Screen->SetPixelsPerInch(96);
    InitSharedFonts();
    // The other tests of the program draw without a word table.
    Lg()->Words()->Clear();
}

// The Delete button of a thumbnail on the Images page: the pack goes when
// the user agrees, and the page is filled again without the group whose
// button was pressed (its panels are freed under nobody's feet).
TEST_F(DeskCommands, DeleteFromAThumbnailButton)
{
    Integer GroupsAfter = -1;
    bool Clicked = false;
    Player.Start({
        [&] {
            TXFotoImagesFre* Page = Engine->ImagesPage()->Frame();
            ASSERT_NE(Page, nullptr);
            ASSERT_EQ(Page->ImagesView()->Groups()->Groups()->Count(), 2);
            // Hills sorts first; its second picture's Delete button.
            TXIPanelList* Group = Page->ImagesView()->Groups()->Groups()->GetItem(0);
            Page->ImagesViewGroupsItemMouseBtnLeft(Group->MakePanel(1), 32, 0, 0);
            // The question comes up inside the command 20 ms later; the next
            // step after it.
            Clock.Advance(20);
            Player.PostAfterInput(&Clock);
        },
        [&] {
            Clicked = ClickButton(TXFotoConfirmPackDeleteFrm::StaticClass(), 6);
            Clock.Advance(50);
            Player.PostAfterInput(&Clock);
        },
        [&] {
            // The page is filled again once the packs are read again.
            WaitForCatalogue();
            GroupsAfter = Engine->ImagesPage()->Frame()->ImagesView()->Groups()->Groups()->Count();
            Engine->SettingsDialog()->CloseDialog(1);
        },
    });
    Engine->ShowSettings(0);
    EXPECT_TRUE(Player.Done());
    EXPECT_TRUE(Clicked);
    EXPECT_FALSE(std::filesystem::exists(Pictures("Hills.wfp")));
    EXPECT_TRUE(std::filesystem::exists(Pictures("Sea.wfp")));
    EXPECT_EQ(GroupsAfter, 1);
}

// The credits' float takes the pack's information ads while the pack is
// loaded and lets go of them when the pack is released.
TEST_F(DeskCommands, TheCreditsFloatLetsGoOfThePacksAds)
{
    {
        TOwnedPtr<TXFotoPack> Pack = MakePack(Plan("Aaa", { "Fir" }));
        Pack->Header()->SetUseAdv(fpaForceFotoPack);
        Pack->Header()->SetPublisherID(u"acme");
        ASSERT_TRUE(SaveFotoPackFile(S(Pictures("Ads.wfp")), Pack.get()));
    }
    Headers->ScanAll(nullptr);
    TXAdvContent* Content = Engine->Monitors()->Items(0)->InfoFloat()->AdvContent();
    TXAdvData* Seen = nullptr;
    Content->OnShowAd = [&](TObject*) { Seen = Content->AdvData(); };
    Command(u"copyright", 0, u"<data>Pictures/Ads.wfp!Fir");
    EXPECT_TRUE(Info()->IsVisible());
    // Released with the pack (the settings are closed).
    EXPECT_EQ(Engine->LoadedPack(), nullptr);
    EXPECT_EQ(Content->AdvData(), nullptr);
    EXPECT_EQ(Seen, nullptr) << "the pack has no ad to show";
    Content->OnShowAd = nullptr;
}

// "my_images" from the open settings (the Images page's button) starts the
// companion program and closes the settings.
TEST_F(DeskCommands, MyImagesClosesTheSettings)
{
    const std::filesystem::path Folder = Temp / "program";
    std::filesystem::create_directories(Folder);
    std::ofstream(Folder / "mylumeno") << "#!/bin/sh\n";
    std::filesystem::permissions(Folder / "mylumeno", std::filesystem::perms::owner_all);
    bool Open = false;
    Player.Start({ [&] {
        Open = Engine->SettingsOpen;
        Command(u"my_images");
    } });
    Engine->ShowSettings(0);
    WaitForStartedPrograms();
    EXPECT_TRUE(Open);
    EXPECT_TRUE(Player.Done());
    EXPECT_FALSE(Engine->SettingsOpen);
}

// With the program's ads the credits' float shows an ad of its billboard
// above the dialog.
TEST_F(DeskCommands, TheCreditsShowTheProgramsAdAbove)
{
    TOwnedPtr<TXAdv> Ads = BuiltInAds();
    AddClientAd(Ads->AdvData(), u"", u"InfoFloat", u"Info ad", clBlue);
    Engine->SetAdv(Ads.get());
    {
        TOwnedPtr<TXFotoPack> Pack = MakePack(Plan("Aaa", { "Fir" }));
        Pack->Header()->SetUseAdv(fpaDefault);
        ASSERT_TRUE(SaveFotoPackFile(S(Pictures("Ads.wfp")), Pack.get()));
    }
    Headers->ScanAll(nullptr);
    Command(u"copyright", 0, u"<data>Pictures/Ads.wfp!Fir");
    ASSERT_TRUE(Info()->IsVisible());
    TXAdvFloat* Float = Engine->Monitors()->Items(0)->InfoFloat();
    TXContentForm* F = Float->GetContentForm();
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(Float->AdvContent()->AdvData(), Ads->AdvData());
    EXPECT_TRUE(F->Visible());
    EXPECT_NE(Float->ContentControl(), nullptr);
    EXPECT_FALSE(Float->AdvContent()->CurrentAd()->DisplayName().empty());
    // The dialog lies right below the float (8 apart).
    EXPECT_EQ(Info()->Form()->Top(), F->Top() + F->Height() + 8);
    Info()->CloseDialog(1);
    EXPECT_FALSE(F->Visible());
    Engine->SetAdv(nullptr);
}
