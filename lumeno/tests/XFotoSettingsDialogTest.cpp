// The settings dialog on the headless screen: opening stops the slide
// show and covers every monitor with its design window, the pages' commands
// refresh only the preview, and closing produces the wallpaper once with
// the edits taken over; the layouts show their pages and the thumbnails
// their buttons.
#include "lumeno/tests/DeskEngineFixture.h"
#include "lumeno/tests/MessageBoxRecorder.h"
#include "calendar_pages/XDesign.Borders.h"
#include "calendar_pages/XDesign.Gradients.h"
#include "calendar_pages/XDesign.Preview.h"
#include "calendar_windows/XVGears.h"
#include "calendar_windows/XVHolidayFrames.h"
#include "framework/core/XCore.Streams.Containers.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/forms/XSpark.VCL.Edits.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "framework/graphics/XImagePanels.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSpark.VCL.Colors.h"
#include "framework/graphics/XSpark.VCL.h"
#include "lumeno/dialogs/XCalendarColorsD.h"
#include "lumeno/dialogs/XFoto.Dlgs.Design.h"
#include "lumeno/dialogs/XFoto.Dlgs.Images.h"
#include "lumeno/dialogs/XFoto.Dlgs.Options.h"
#include "framework/forms/XSpark.VCL.Dlgs.Locale.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/rtl/testing/LayoutCheck.h"
#include "platform/win/Input.h"
#include "platform/win/tests/ModalScript.h"
#include <gtest/gtest.h>
#include <set>

using namespace Testing;
using namespace LumenoTesting;

namespace {

// Fixture that writes two packs before the engine starts, Sea with three pictures and Hills with
// two, so the first catalogue holds both and the Images page shows two groups. The tests address
// two monitors through Items(0) and Items(1).
class Settings : public DeskEngine {
protected:
    void SetUp() override
    {
        DeskEngine::SetUp();
        // The packs must exist before Start; a pack written later is not in the headers until a
        // rescan such as ScanAll.
        WritePack(Pictures("Sea.wfp"), Plan("Sea", { "Dawn", "Noon", "Dusk" }));
        WritePack(Pictures("Hills.wfp"), Plan("Hills", { "Oak", "Elm" }));
        // The slide layout is chosen before Start, so the monitors load it when the engine starts.
        UseSlideLayout();
        Start();
        // Work that the start posted runs here, so each test begins with the catalogue read and
        // the first render done.
        Pump();
    }
    void TearDown() override
    {
        // The base teardown runs first. The pump after it lets anything the teardown posted run
        // now instead of inside the next test.
        DeskEngine::TearDown();
        Pump();
    }
    // Runs every message that is already waiting, then returns. Steps that queue work through the
    // loop call it before they check the result.
    static void Pump() { Application->ProcessMessages(); }
    // Opens the settings on Page and plays Steps inside the dialog; the
    // dialog closes after the last one.
    void Open(Integer Page, std::vector<TModalScript::TStep> Steps)
    {
        // The closing step goes last, so every given step runs while the modal dialog is up.
        // CloseDialog(1) ends the modal loop that ShowSettings is waiting in.
        Steps.push_back([this] { Engine->SettingsDialog()->CloseDialog(1); });
        // The player starts before ShowSettings because ShowSettings does not return until the
        // dialog closes. The steps run from inside its modal loop.
        Player.Start(std::move(Steps));
        EXPECT_EQ(Engine->ShowSettings(Page), 0);
        // Done is false if the dialog closed before every step had run. That catches a step that
        // never got its turn.
        EXPECT_TRUE(Player.Done());
    }
    TXPageObject* PreviewPage(Integer Index) const
    {
        // Reads the live preview of the monitor's design window, not the stored design.
        TXPagePreview* P = Engine->Monitors()->Items(Index)->DesignForm()->Preview();
        // Answers null when the design window has no preview, so callers can ASSERT_NE before they
        // touch the page.
        return P ? P->Page() : nullptr;
    }
    // Collects the items named "Control" in page order. Comparing two results compares the item
    // pointers themselves, so a rebuild that makes new items with the same count fails equality
    // but passes a size check.
    static std::vector<TXDesignItem*> Controls(TXPageObject* Page)
    {
        std::vector<TXDesignItem*> Result;
        for (Integer I = 0; I < Page->AllItems()->Count(); ++I)
            if (Page->AllItems()->Items(I)->Name() == u"Control")
                Result.push_back(Page->AllItems()->Items(I));
        return Result;
    }
    // The stored design of monitor Index in the ini. Edits made in the dialog reach it only when
    // the dialog closes.
    TXFotoDesignIniObject* Design(Integer Index) const { return Ini->Desktop()->Monitors()->Items(Index)->Design(); }
    void Command(const String& Name, Integer Monitor = 0, const String& Args = {})
    {
        // Sends Name as a custom command for Monitor, with Args as its argument. The first string
        // is empty.
        Engine->Command(nullptr, Monitor, xhtCustom, {}, Name, Args);
    }
    TPageControl* Pages() const { return Engine->SettingsDialog()->PageControl(); }

    // Shared by Open and by steps that call Post to let the next step run inside a nested modal
    // dialog.
    TModalScript Player;
};

// The same size and colours (the fourth byte aside).
bool SameBitmaps(TBitmap* A, TBitmap* B)
{
    // A size mismatch returns before any pixel is read, so Pixel is never asked for a point
    // outside either bitmap.
    if (A->Width() != B->Width() || A->Height() != B->Height())
        return false;
    // Each pixel is masked to its low three bytes. For example, 0xFF102030 and 0x00102030 both
    // become 0x102030 and count as equal.
    for (Integer Y = 0; Y < A->Height(); ++Y)
        for (Integer X = 0; X < A->Width(); ++X)
            if ((A->Pixel(X, Y) & 0xFFFFFF) != (B->Pixel(X, Y) & 0xFFFFFF))
                return false;
    return true;
}

} // namespace

TEST_F(Settings, OpeningStopsTheSlideShowAndCoversEveryMonitor)
{
    Engine->StartSlideShow();
    // Checks that the slide show reached the second monitor, so the opening has something to stop
    // there.
    ASSERT_TRUE(Engine->Monitors()->Items(1)->SlideShown);
    // Later checks compare against this count. The test expects that neither opening nor closing
    // without edits draws the wallpaper.
    const Integer Renders = Engine->RenderCount;
    Open(0, { [&] {
        EXPECT_TRUE(Engine->SettingsOpen);
        EXPECT_FALSE(Engine->SettingsOpening);
        EXPECT_FALSE(Engine->SlideShowRunning);
        for (Integer I = 0; I < 2; ++I) {
            SCOPED_TRACE(I);
            // Every monitor gets its own design window at the monitor's bounds, a preview page
            // with items, and a preview bitmap as wide as the monitor.
            TXFotoDeskMonitor* M = Engine->Monitors()->Items(I);
            EXPECT_FALSE(M->InSlideShow);
            EXPECT_FALSE(M->SlideShown);
            TXWinForm* F = M->DesignForm()->Form();
            ASSERT_NE(F, nullptr);
            EXPECT_TRUE(F->Visible());
            EXPECT_EQ(F->BoundsRect(), M->Bounds);
            ASSERT_NE(PreviewPage(I), nullptr);
            EXPECT_GT(PreviewPage(I)->AllItems()->Count(), 1);
            EXPECT_EQ(M->DesignForm()->Preview()->PreviewBitmap()->Width(), M->Bounds.Width());
        }
        // A second opening while this one runs answers at once.
        EXPECT_EQ(Engine->ShowSettings(1), 0);
        // The nested ShowSettings(1) answered at once without switching page: the active page is
        // still 0.
        EXPECT_EQ(Pages()->ActivePageIndex(), 0);
        EXPECT_EQ(Engine->RenderCount, Renders);
    } });
    EXPECT_FALSE(Engine->SettingsOpen);
    // Nothing that shows changed: the wallpaper is not drawn again.
    EXPECT_EQ(Engine->RenderCount, Renders);
    // Closing frees each design window, the Images page form and all thumbnails.
    for (Integer I = 0; I < 2; ++I)
        EXPECT_EQ(Engine->Monitors()->Items(I)->DesignForm()->Form(), nullptr) << I;
    EXPECT_EQ(Engine->ImagesPage()->Form(), nullptr);
    EXPECT_EQ(Engine->Thumbnails()->Count(), 0);
}

TEST_F(Settings, APageBeyondTheThreeOpensTheFirst)
{
    // Page 2 opens as page 2, while 3 and 99 fall back to page 0.
    for (const auto& C : { std::pair<Integer, Integer> { 2, 2 }, { 3, 0 }, { 99, 0 } })
        Open(C.first, { [&] { EXPECT_EQ(Pages()->ActivePageIndex(), C.second) << C.first; } });
}

TEST_F(Settings, TheFirstDesignPageShowsCalendarAndNotesOnEveryMonitorOnce)
{
    for (Integer I = 0; I < 2; ++I) {
        // Hidden before the opening, so the test can see the design page's first showing turn
        // calendar and notes back on.
        Design(I)->ShowCalendar()->SetVisible(false);
        Design(I)->ShowNotes()->SetVisible(false);
    }
    Open(0, { [&] {
        // Page 0 is showing and the design page has not yet been shown, so monitor 1's calendar is
        // still hidden.
        EXPECT_FALSE(Design(1)->ShowCalendar()->Visible());
        // Moves to page 1, the design page. Its first showing in this opening makes calendar and
        // notes visible on every monitor and clears DesignPageFresh.
        Pages()->SelectNextPage(true);
        EXPECT_EQ(Engine->SettingsDialog()->ActivePageDialog(), static_cast<TXCustomDialog*>(Engine->DesignPage()));
        EXPECT_FALSE(Engine->DesignPageFresh);
        for (Integer I = 0; I < 2; ++I) {
            EXPECT_TRUE(Design(I)->ShowCalendar()->Visible()) << I;
            EXPECT_TRUE(Design(I)->ShowNotes()->Visible()) << I;
        }
        // A second showing changes nothing.
        Design(1)->ShowNotes()->SetVisible(false);
        Pages()->SelectNextPage(true);
        Pages()->SelectNextPage(false);
        EXPECT_FALSE(Design(1)->ShowNotes()->Visible());
        // Restored so the checks after the close expect every monitor visible.
        Design(1)->ShowNotes()->SetVisible(true);
    } });
    for (Integer I = 0; I < 2; ++I) {
        EXPECT_TRUE(Design(I)->ShowCalendar()->Visible()) << I;
        EXPECT_TRUE(Design(I)->ShowNotes()->Visible()) << I;
    }
    // Opened again: the first showing works again.
    Design(0)->ShowCalendar()->SetVisible(false);
    Open(1, { [&] {
        Pages()->SelectNextPage(true);
        Pages()->SelectNextPage(false);
        EXPECT_TRUE(Design(0)->ShowCalendar()->Visible());
    } });
}

TEST_F(Settings, ATrackBarChangesThePreviewNotTheWallpaperUntilClosed)
{
    // Live is the stored month design. The trackbar edits the dialog's edit set, whose fourth
    // entry the test reads as a TXDDefaultAlpha.
    auto* Live = Design(0)->MonthAlpha();
    const Byte Before = Live->BgAlpha();
    const Integer Renders = Engine->RenderCount;
    Byte Chosen = 0;
    Open(1, { [&] {
        TXFotoLEDesignFre* Page = Engine->DesignPage()->Frame();
        ASSERT_NE(Page, nullptr);
        TBitmap* Shown = Engine->Monitors()->Items(0)->DesignForm()->Preview()->PreviewBitmap();
        TOwnedPtr<TBitmap> Old(MakeOwned<TBitmap>());
        Old->Assign(Shown);
        TXTrackBar* Track = Page->TransparencyTrack();
        // Moves to 20 unless the position is 0, and otherwise to 0, so the position changes
        // whatever it started at.
        Track->SetPosition(Track->Position() == 0 ? 20 : 0);
        Chosen = static_cast<TXDDefaultAlpha*>(Design(0)->EditSet()[3])->BgAlpha();
        EXPECT_NE(Chosen, Before);
        // While the dialog is open the stored design keeps the old alpha and no render happens;
        // only the preview bitmap changes.
        EXPECT_EQ(Live->BgAlpha(), Before);
        EXPECT_EQ(Engine->RenderCount, Renders);
        bool Changed = false;
        for (Integer Y = 0; Y < Shown->Height() && !Changed; ++Y)
            for (Integer X = 0; X < Shown->Width() && !Changed; ++X)
                Changed = Shown->Pixel(X, Y) != Old->Pixel(X, Y);
        EXPECT_TRUE(Changed);
    } });
    // Closing with an edit renders exactly once and copies the chosen alpha into the stored
    // design.
    EXPECT_EQ(Engine->RenderCount, Renders + 1);
    EXPECT_EQ(Live->BgAlpha(), Chosen);
}

TEST_F(Settings, ALayoutLeavesOneControlRowAndStylesKeepIt)
{
    Open(1, { [&] {
        TXPageObject* P = PreviewPage(0);
        const std::vector<TXDesignItem*> Row = Controls(P);
        ASSERT_FALSE(Row.empty());
        Command(u"style");
        Command(u"color");
        // Style, colour and the integer command -50 keep the very same control items, which the
        // pointer comparison below checks.
        Engine->IntCommand(nullptr, 0, xhtCustom, {}, -50, {});
        EXPECT_EQ(Controls(P), Row);
        // Image style and layout may rebuild the row, so only its length is checked after them.
        Command(u"image_style");
        EXPECT_EQ(Controls(P).size(), Row.size());
        // With layout ID "1_s" set, layout runs twice; each time the row keeps its length.
        Design(0)->SetLayoutID(u"1_s");
        Command(u"layout");
        EXPECT_EQ(Controls(P).size(), Row.size());
        Command(u"layout");
        EXPECT_EQ(Controls(P).size(), Row.size());
        // The other monitor was left alone.
        EXPECT_FALSE(Controls(PreviewPage(1)).empty());
    } });
    // The layout chosen is the monitor's design from now on.
    TOwnedPtr<TXPageObject> Expected(New<TXPageObject>());
    // After the close, monitor 0's layout holds as many items as a fresh load of its stored
    // layout, so the layout chosen in the dialog was stored.
    Engine->LoadMonitorLayout(0, Expected.get());
    EXPECT_EQ(Engine->Monitors()->Items(0)->Layout()->AllItems()->Count(), Expected->AllItems()->Count());
}

// The preview keeps its photo decoded across changes of style: a style
// decodes nothing, another photo is decoded, and what shows is each time
// what the page renders from scratch. (The packs' photos differ in their
// bytes, not their pixels: the design page tests show a kept photo never
// shows for another.)
TEST_F(Settings, AStyleChangeDrawsTheKeptPhotoAnotherPhotoIsDecoded)
{
    Open(0, { [&] {
        TXPageObject* P = PreviewPage(0);
        ASSERT_NE(P, nullptr);
        TBitmap* Shown = Engine->Monitors()->Items(0)->DesignForm()->Preview()->PreviewBitmap();
        // The photo is the first border item that holds an image and does not draw colour only. It
        // answers null if the page has none.
        auto Photo = [&]() -> TXDBorderItem* {
            for (Integer I = 0; I < P->AllItems()->Count(); ++I)
                if (auto* B = DynamicCast<TXDBorderItem>(P->AllItems()->Items(I)))
                    if (!B->Image()->IsEmpty() && B->ImagePosition() != ipColorOnly)
                        return B;
            return nullptr;
        };
        // Copies the preview page, renders the copy from scratch, and compares it with what the
        // preview shows, ignoring the fourth byte.
        auto ShowsAFreshRender = [&] {
            TOwnedPtr<TXPageObject> Fresh(New<TXPageObject>());
            Fresh->Assign(P);
            TOwnedPtr<TBitmap> Expected(MakeOwned<TBitmap>());
            EXPECT_TRUE(Fresh->RenderPage(Expected.get(), true));
            EXPECT_TRUE(SameBitmaps(Shown, Expected.get()));
        };
        ASSERT_NE(Photo(), nullptr);
        TXDBorderItem* Before = Photo();
        const Integer Decodes = Before->PictureDecodes();
        // The photo was decoded exactly once when the dialog opened.
        EXPECT_EQ(Decodes, 1);
        Command(u"style");
        Command(u"color");
        EXPECT_EQ(Photo(), Before);
        // Style and colour keep the same item and decode nothing more.
        EXPECT_EQ(Before->PictureDecodes(), Decodes);
        ShowsAFreshRender();
        const String Shows = FotoSettings(0)->ActiveImage();
        // Asks for Dusk when Noon shows and for Noon otherwise, so the request always names a
        // picture other than the one shown.
        Command(u"image", 0,
            Shows == u"<data>Pictures/Sea.wfp!Noon" ? u"<data>Pictures/Sea.wfp!Dusk" : u"<data>Pictures/Sea.wfp!Noon");
        EXPECT_NE(FotoSettings(0)->ActiveImage(), Shows);
        ASSERT_NE(Photo(), nullptr);
        // If the same item was kept it has decoded once more. If a new item replaced it, the new
        // item has decoded once.
        EXPECT_EQ(Photo()->PictureDecodes(), Photo() == Before ? Decodes + 1 : 1);
        ShowsAFreshRender();
    } });
}

TEST_F(Settings, ImageShowsThePictureOnTheMonitorOnly)
{
    const String Elm = u"<data>Pictures/Hills.wfp!Elm";
    const String Other = FotoSettings(1)->ActiveImage();
    TMessageBoxRecorder Boxes;
    Open(0, { [&] {
        // Only monitor 0 changes; monitor 1 keeps the picture it showed before the dialog opened.
        Command(u"image", 0, Elm);
        EXPECT_EQ(FotoSettings(0)->ActiveImage(), Elm);
        EXPECT_EQ(FotoSettings(1)->ActiveImage(), Other);
        // An address of nothing changes nothing.
        Command(u"image", 0, u"<data>Pictures/Hills.wfp!Ash");
        EXPECT_EQ(FotoSettings(0)->ActiveImage(), Elm);
        EXPECT_EQ(Boxes.Boxes.size(), 1u);
    } });
    EXPECT_EQ(FotoSettings(0)->ActiveImage(), Elm);
}

TEST_F(Settings, RefreshEmptiesThePageAlsoWithNoPackLeft)
{
    Open(0, { [&] {
        TXFotoImagesFre* Page = Engine->ImagesPage()->Frame();
        ASSERT_NE(Page, nullptr);
        TXIThnPanelsBox* View = Page->ImagesView();
        const Integer Groups = View->Groups()->Groups()->Count();
        // One group per pack: Sea and Hills.
        EXPECT_EQ(Groups, 2);
        Command(u"refresh");
        EXPECT_EQ(View->Groups()->Groups()->Count(), Groups);
        // Every pack goes while the page shows them; the rescan frees the
        // headers the page was filled from.
        std::filesystem::remove(Pictures("Sea.wfp"));
        std::filesystem::remove(Pictures("Hills.wfp"));
        // Rescanning after both files are removed leaves no pack, and the refresh that follows
        // must empty the page instead of using headers that are gone.
        Headers->ScanAll(nullptr);
        Command(u"refresh");
        EXPECT_EQ(View->Groups()->Groups()->Count(), 0);
        // Lets the work queued by the refresh run while the dialog is still open.
        Pump();
    } });
    EXPECT_FALSE(Engine->SettingsOpen);
}

// The Images page fills in parts from the message loop. Its checks stored
// before it holds every pack (the dialog closed, or a new list of packs
// come in) keep the stored states of the packs it has not reached yet.
TEST_F(Settings, ChecksStoredWhileThePageFillsKeepThePacksNotYetShown)
{
    for (Integer I = 0; I < 6; ++I)
        WritePack(Pictures("P" + std::to_string(I) + ".wfp"), Plan("P" + std::to_string(I), { "a", "b" }));
    Headers->ScanAll(nullptr);
    const Integer Packs = Headers->Count();
    ASSERT_EQ(Packs, 8);
    // The page then fills three packs per part. The first step sees three groups, and the rest
    // arrive from the message loop.
    Engine->ImagesPagePart = 3;
    std::vector<String> Keys;
    for (Integer I = 0; I < Packs; ++I)
        Keys.push_back(FotoPackKey(Headers->Items(I)));
    // The stored states are reset at the start of each pass because the first pass changes them.
    for (const bool Refreshed : { false, true }) {
        SCOPED_TRACE(Refreshed ? "a new list of packs" : "closed");
        // Every pack stored unchecked, every other one rolled up.
        TXFotoPackIniObject* Stored = FotoSettings(0);
        Stored->UnCheckedGroups()->Clear();
        Stored->ClosedGroups()->Clear();
        for (Integer I = 0; I < Packs; ++I) {
            // Keys are taken in header order. The group checks below rely on the page listing
            // packs in that same order.
            Stored->UnCheckedGroups()->Add(Keys[size_t(I)]);
            if (I % 2 == 1)
                Stored->ClosedGroups()->Add(Keys[size_t(I)]);
        }
        Open(0, { [&] {
            TXIThnPanels* Gear = Engine->ImagesPage()->Frame()->ImagesView()->Groups();
            // The first part: the dialog shows, the rest comes after it.
            ASSERT_FALSE(Engine->ImagesPageFilled());
            ASSERT_EQ(Gear->Groups()->Count(), 3);
            EXPECT_FALSE(Gear->Groups()->GetItem(0)->GroupChecked());
            Gear->Groups()->GetItem(0)->SetGroupChecked(true);
            // In the closed pass the dialog closes while only three packs are on the page. The
            // five packs not shown must keep their stored states.
            if (!Refreshed)
                return;
            Command(u"refresh");
            // Pumps until every part is in, so all eight groups can be checked.
            ASSERT_TRUE(ControlTests::PumpUntil([&] { return Engine->ImagesPageFilled(); }, EventWaitLimit, false));
            ASSERT_EQ(Gear->Groups()->Count(), Packs);
            for (Integer I = 0; I < Packs; ++I) {
                // Only the pack checked in the dialog is checked, and odd packs stay rolled up as
                // stored.
                EXPECT_EQ(Gear->Groups()->GetItem(I)->GroupChecked(), I == 0) << I;
                EXPECT_EQ(Gear->Groups()->GetItem(I)->RolledUp(), I % 2 == 1) << I;
            }
        } });
        EXPECT_TRUE(Engine->ImagesPageFilled());
        for (Integer I = 0; I < Packs; ++I) {
            // After the close, every pack but the first is still stored unchecked, and the odd
            // packs still stored closed.
            EXPECT_EQ(Stored->UnCheckedGroups()->IndexOf(Keys[size_t(I)]) >= 0, I > 0) << I;
            EXPECT_EQ(Stored->ClosedGroups()->IndexOf(Keys[size_t(I)]) >= 0, I % 2 == 1) << I;
        }
    }
}

TEST_F(Settings, SettingsOfThreeMonitorsWithTwoConnected)
{
    // A third monitor in the ini, while the fixture connects two.
    Ini->Desktop()->Monitors()->Add()->SetDefaults();
    ASSERT_EQ(Ini->Desktop()->Monitors()->Count(), 3);
    for (Integer I = 0; I < 3; ++I)
        Design(I)->ShowCalendar()->SetVisible(false);
    Open(1, { [&] {
        Pages()->SelectNextPage(true);
        Pages()->SelectNextPage(false);
        EXPECT_TRUE(Design(0)->ShowCalendar()->Visible());
        EXPECT_TRUE(Design(1)->ShowCalendar()->Visible());
        // The first showing of the design page turns the calendar on only for the two connected
        // monitors.
        EXPECT_FALSE(Design(2)->ShowCalendar()->Visible());
        // Style for monitor 2, which has no design window, and layout for monitor 5, beyond the
        // stored three, must not stop the script, so Done still holds.
        Command(u"style", 2);
        Command(u"layout", 5);
    } });
}

TEST_F(Settings, LeavingOrClosingOnTheOptionsPageStoresItsRows)
{
    Open(2, { [&] {
        EXPECT_EQ(Engine->SettingsDialog()->ActivePageDialog(), static_cast<TXCustomDialog*>(Engine->OptionsPage()));
        Pages()->SelectNextPage(false);
        Pages()->SelectNextPage(true);
        // Leaving the options page and coming back sets SaveFlag. After the close it is clear
        // again.
        EXPECT_TRUE(Engine->OptionsPage()->SaveFlag);
    } });
    EXPECT_FALSE(Engine->OptionsPage()->SaveFlag);
}

TEST_F(Settings, GalleryOfTheDialogAt96And144Dpi)
{
    ::LoadEnglishWords();
    // The demo pack's pictures, as a user sees them first.
    const std::filesystem::path Bin = std::filesystem::path(X_DEMO_PACK).parent_path().parent_path();
    QVApp()->SetProgramFolder(S(Bin.string()) + u"/");
    // The test packs are removed so that the demo pack is the only one shown.
    std::filesystem::remove(Pictures("Sea.wfp"));
    std::filesystem::remove(Pictures("Hills.wfp"));
    Headers->ScanAll(nullptr);
    ASSERT_GE(Headers->IndexOfFile(u"<exe>Pictures/Demo.wfp"), 0);
    Engine->RenderWallpaper();
    // Each dialog takes up the English words loaded just above.
    for (TXCustomWinDialog* Dialog : { static_cast<TXCustomWinDialog*>(Engine->SettingsDialog()),
             static_cast<TXCustomWinDialog*>(Engine->ImagesPage()),
             static_cast<TXCustomWinDialog*>(Engine->DesignPage()),
             static_cast<TXCustomWinDialog*>(Engine->OptionsPage()) })
        Dialog->LanguageChanged();
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scaled(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        const char* Names[] = { "images", "design", "options" };
        for (Integer Page = 0; Page < 3; ++Page)
            Open(Page, { [&] {
                Pump();
                TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
                ASSERT_TRUE(GetWindowBitmap(Engine->SettingsDialog()->Form()->Handle(), Shot.get()));
                // The dialog is at least 633 pixels wide, scaled: 633 at 96 dpi and MulDiv(633,
                // 144, 96) = 950 at 144 dpi.
                EXPECT_EQ(Shot->Width() >= MulDiv(633, Dpi, 96), true);
                if (Page == 2) {
                    // The rows of the controls list end where its scroll bar starts.
                    TXIDeskIconPanelsBox* List = Engine->OptionsPage()->Frame()->HotView();
                    TXIPanelList* Rows = Engine->OptionsPage()->Frame()->Rows();
                    ASSERT_NE(Rows, nullptr);
                    EXPECT_TRUE(List->VertScrollBar()->IsScrollBarVisible());
                    for (Integer I = 0; I < Rows->Count(); ++I) {
                        auto* Row = static_cast<TXIDeskIconPanel*>(Rows->MakePanel(I));
                        // A row spans the list's client width, which excludes the visible scroll
                        // bar, and its hot-key edit ends inside the row.
                        EXPECT_EQ(Row->Width(), List->ClientWidth()) << Dpi << " row " << I;
                        EXPECT_LE(Row->HotKeyEdit()->Left() + Row->HotKeyEdit()->Width(), Row->Width()) << Dpi;
                    }
                }
                SaveLumenoPicture(Shot.get(),
                    std::string("settings-") + Names[Page] + "-" + std::to_string(Dpi) + ".png");
                // The design windows are saved only once, at 96 dpi on the design page.
                if (Dpi == 96 && Page == 1)
                    for (Integer I = 0; I < 2; ++I) {
                        TOwnedPtr<TBitmap> Design(MakeOwned<TBitmap>());
                        ASSERT_TRUE(GetWindowBitmap(Engine->Monitors()->Items(I)->DesignForm()->Form()->Handle(),
                            Design.get()));
                        SaveLumenoPicture(Design.get(), "settings-design-window-" + std::to_string(I) + ".png");
                    }
            } });
    }
    ::Screen->SetPixelsPerInch(96);
}

// Every page lays itself out at the size the dialog gets: fitted to a
// small screen at 144 dpi (the window openbox leaves it on 800 x 600) the
// pages need no sideways scroll, and the Options page narrows its control
// list so the column beside it shows whole; where the design fits, it
// stands as designed.
TEST_F(Settings, EveryPageFitsTheDialogsWidthWithTheOptionsColumnInView)
{
    ::LoadEnglishWords();
    for (TXCustomWinDialog* Dialog : { static_cast<TXCustomWinDialog*>(Engine->SettingsDialog()),
             static_cast<TXCustomWinDialog*>(Engine->ImagesPage()),
             static_cast<TXCustomWinDialog*>(Engine->DesignPage()),
             static_cast<TXCustomWinDialog*>(Engine->OptionsPage()) })
        Dialog->LanguageChanged();
    struct TCase {
        Integer Dpi, Width, Height;
        bool Designed;
        const char* Name;
    };
    // 798 x 579 at 144 dpi is too small for the designed layout (Designed false). 950 x 747 at 144
    // dpi and 633 x 480 at 96 dpi both fit.
    for (const TCase& Case : { TCase { 144, 798, 579, false, "800x600-144" },
             TCase { 144, 950, 747, true, "1024x768-144" }, TCase { 96, 633, 480, true, "96" } }) {
        SCOPED_TRACE(Case.Name);
        TScopedDpi Scaled(Case.Dpi);
        // The fonts at the resolution too, as a start there makes them.
        ::Screen->SetPixelsPerInch(Case.Dpi);
        // Fonts are made again after the pixels per inch change, so they have the sizes a start at
        // that resolution would give.
        InitSharedFonts();
        for (Integer Page = 0; Page < 3; ++Page)
            Open(Page, { [&] {
                TXWinForm* Form = Engine->SettingsDialog()->Form();
                // Sets the client size, then pumps so the pages lay themselves out at that size
                // before the checks.
                Form->SetClientSize(Case.Width, Case.Height);
                Pump();
                auto* Frame =
                    DynamicCast<TScrollingWinControl>(Engine->SettingsDialog()->ActivePageDialog()->ContentFrame());
                ASSERT_NE(Frame, nullptr);
                EXPECT_FALSE(Frame->HorzScrollBar()->IsScrollBarVisible()) << "page " << Page;
                Testing::ExpectSoundLayout(Form, std::string(Case.Name) + " page " + std::to_string(Page));
                if (Page != 2)
                    return;
                TXFotoLEOptionsFre* Options = Engine->OptionsPage()->Frame();
                // The frame's visible client area in screen coordinates. Each control's top-left
                // corner is mapped the same way, so the two compare directly.
                const TPoint Origin = Frame->ClientToScreen({ 0, 0 });
                const TRect Visible { Origin.X, Origin.Y, Origin.X + Frame->ClientWidth(),
                    Origin.Y + Frame->ClientHeight() };
                for (TControl* Control : { static_cast<TControl*>(Options->IconTransparencyTrack()->Parent()),
                         static_cast<TControl*>(Options->IconSizeBox()->Parent()),
                         static_cast<TControl*>(Options->OtherBtn()) }) {
                    const TPoint At = Control->Parent()->ClientToScreen({ Control->Left(), Control->Top() });
                    EXPECT_GE(At.X, Visible.Left) << Testing::U8(Control->Caption());
                    EXPECT_GE(At.Y, Visible.Top) << Testing::U8(Control->Caption());
                    EXPECT_LE(At.X + Control->Width(), Visible.Right) << Testing::U8(Control->Caption());
                    EXPECT_LE(At.Y + Control->Height(), Visible.Bottom) << Testing::U8(Control->Caption());
                }
                // The designed list where it fits.
                EXPECT_EQ(Options->HotView()->Parent()->Width() == MulDiv(410, Case.Dpi, 96), Case.Designed);
                TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
                ASSERT_TRUE(GetWindowBitmap(Form->Handle(), Shot.get()));
                SaveLumenoPicture(Shot.get(), std::string("settings-options-") + Case.Name + ".png");
            } });
    }
    ::Screen->SetPixelsPerInch(96);
    // Fonts are made again at 96 dpi for the tests that follow.
    InitSharedFonts();
}

// The layouts show their pages, drawn from the loop once the dialog first
// opens (not at the program's start), to fit the thumbnails; a page with
// items on its ground shows more than that ground.
TEST_F(Settings, TheLayoutsShowTheirPagesDrawnAtTheFirstOpening)
{
    TXTemplateCollection* Items = Layouts->Items();
    ASSERT_GT(Items->Count(), 1);
    // At the start no layout holds a stored page picture. They are drawn only after the dialog
    // first opens.
    for (Integer I = 0; I < Items->Count(); ++I)
        EXPECT_TRUE(Items->Items(I)->ImageData()->IsEmpty()) << I;
    Open(1, { [&] {
        Pump();
        TXIThnPanels* Gear = Engine->DesignPage()->Frame()->LayoutView()->Groups();
        // One group that holds every layout.
        ASSERT_EQ(Gear->Groups()->Count(), 1);
        EXPECT_EQ(Gear->Groups()->GetItem(0)->Count(), Items->Count());
        for (Integer I = 0; I < Items->Count(); ++I) {
            TXTemplateItem* Item = Items->Items(I);
            SCOPED_TRACE(Testing::U8(Item->GetName()));
            TOwnedPtr<TGraphic> Graphic(Item->ImageData()->ToGraphic());
            ASSERT_NE(Graphic, nullptr);
            TOwnedPtr<TBitmap> Picture(MakeOwned<TBitmap>());
            Picture->Assign(Graphic.get());
            // The stored pages are 4 : 3, as the thumbnails.
            EXPECT_EQ(Picture->Width(), Gear->ThnWidth());
            EXPECT_EQ(Picture->Height(), Gear->ThnHeight());
            std::set<TColor> Colours;
            // Samples every second pixel in each direction. A page that drew only its ground would
            // give a single colour.
            for (Integer Y = 0; Y < Picture->Height(); Y += 2)
                for (Integer X = 0; X < Picture->Width(); X += 2)
                    Colours.insert(Picture->Pixel(X, Y));
            EXPECT_GT(Colours.size(), 1u);
        }
    } });
}

// The program's Images page: every thumbnail carries the credits, print
// and delete buttons, each in its colour and hinting what it does, at 96
// and 144 dpi.
TEST_F(Settings, TheThumbnailsShowTheirThreeButtonsWithTheirHints)
{
    ::LoadEnglishWords();
    Engine->ImagesPage()->LanguageChanged();
    // Hint of each button in order, checked after a hit test at the button's centre.
    const char* Hints[] = { "Picture credits", "Print", "Delete the pack" };
    // A pixel low in each badge, below its white sign, and the channel
    // that leads there: blue, green, red.
    const Integer Leads[] = { 0, 1, 2 };
    for (Integer Dpi : { 96, 144 }) {
        SCOPED_TRACE(Dpi);
        TScopedDpi Scaled(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        Open(0, { [&] {
            Pump();
            TXIThnPanels* Gear = Engine->ImagesPage()->Frame()->ImagesView()->Groups();
            ASSERT_GT(Gear->Groups()->Count(), 0);
            ASSERT_GT(Gear->Groups()->GetItem(0)->Count(), 0);
            auto* Panel = DynamicCast<TXIThnPanel>(Gear->Groups()->GetItem(0)->MakePanel(0));
            ASSERT_NE(Panel, nullptr);
            const std::vector<TRect> Buttons = Gear->Geometry().ButtonRects;
            ASSERT_EQ(Buttons.size(), 3u);
            for (size_t I = 0; I < Buttons.size(); ++I) {
                SCOPED_TRACE(I);
                const TRect& B = Buttons[I];
                // The test expects 20 x 20 buttons at both resolutions.
                EXPECT_EQ(B.Width(), 20);
                EXPECT_EQ(B.Height(), 20);
                // The hit codes are 30, 31 and 32 for the three buttons in order. The hit test
                // also sets the panel's hint.
                EXPECT_EQ(Panel->GetHotHit((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2), Integer(30 + I));
                EXPECT_EQ(U8(Panel->Hint()), Hints[I]);
                Pump();
                TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
                ASSERT_TRUE(GetWindowBitmap(Panel->Handle(), Shot.get()));
                // Under the pointer (hot) and not: the same colour leads.
                for (size_t J = 0; J < Buttons.size(); ++J) {
                    const TRect& P = Buttons[J];
                    // The pixel sits 17/20 of the button's height from its top, which is row 17 of
                    // a 20-pixel button.
                    const TColor C = Shot->Pixel((P.Left + P.Right) / 2, P.Top + P.Height() * 17 / 20);
                    const Integer Channels[3] = { GetBValue(C), GetGValue(C), GetRValue(C) };
                    const Integer Lead = Channels[Leads[J]];
                    for (Integer K = 0; K < 3; ++K)
                        if (K != Leads[J])
                            EXPECT_GT(Lead, Channels[K] + 40) << "button " << J << " colour " << std::hex << C;
                }
                if (I == 2)
                    SaveLumenoPicture(Shot.get(), "settings-thumbnail-buttons-" + std::to_string(Dpi) + ".png");
            }
        } });
    }
    ::Screen->SetPixelsPerInch(96);
}

TEST_F(Settings, APackDatedTodayThatComesWhileOpenIsTakenInAtTheClose)
{
    Open(0, { [&] {
        WritePack(Pictures("Spring.wft"), Plan("Spring", { "Bud" }).Dated(EncodeDate(2024, 3, 1)));
        // While the dialog is open the dated pack is renamed to .wfp at once and PacksAdded is
        // set, but the headers are not reread.
        Engine->PacksRefreshed(nullptr);
        EXPECT_TRUE(std::filesystem::exists(Pictures("Spring.wfp")));
        EXPECT_TRUE(Engine->PacksAdded);
        // The page keeps what it shows while it is open.
        EXPECT_LT(Headers->IndexOfFile(u"<data>Pictures/Spring.wfp"), 0);
    } });
    // The close takes the pack in: PacksAdded clears, the catalogue is read again, and the pack is
    // listed among the new packs.
    EXPECT_FALSE(Engine->PacksAdded);
    WaitForCatalogue();
    EXPECT_GE(Headers->IndexOfFile(u"<data>Pictures/Spring.wfp"), 0);
    EXPECT_EQ(Engine->NewPacks()->IndexOf(u"<data>Pictures/Spring.wfp") >= 0, true);
    // The next opening shows it.
    Open(0, { [&] { EXPECT_EQ(Engine->ImagesPage()->Frame()->ImagesView()->Groups()->Groups()->Count(), 3); } });
}

// The calendar colours and the month and day names lay themselves out at
// the size they get: shortened to the work area of 800 x 600 at 144 dpi as
// a window manager leaves them, they scroll down to their last row and
// never sideways.
TEST_F(Settings, TheColourAndNameDialogsFitAShortenedWindow)
{
    ::LoadEnglishWords();
    {
        TScopedDpi Scaled(144);
        ::Screen->SetPixelsPerInch(144);
        InitSharedFonts();
        const auto Shortened = [](TCustomForm* Form, const std::string& Name) {
            // Keeps the width and sets the client height to 520. It then pumps so the dialog lays
            // itself out before the shot and the layout check.
            Form->SetClientSize(Form->ClientWidth(), 520);
            Pump();
            TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
            ASSERT_TRUE(GetWindowBitmap(Form->Handle(), Shot.get()));
            SaveLumenoPicture(Shot.get(), Name + ".png");
            Testing::ExpectSoundLayout(Form, Name);
        };
        const auto Scrolls = [](TScrollingWinControl* Box, TControl* Last, const char* What) {
            EXPECT_FALSE(Box->HorzScrollBar()->IsScrollBarVisible()) << What;
            EXPECT_TRUE(Box->VertScrollBar()->IsScrollBarVisible()) << What;
            // The scroll range reaches the last control's bottom. Top is measured from the
            // scrolled position, so the current position is added back.
            EXPECT_GE(Box->VertScrollBar()->Range(), Last->Top() + Last->Height() + Box->VertScrollBar()->Position())
                << What;
        };
        Open(1,
            { [&] {
                 // Click opens a nested modal dialog and does not return while it is up. Posting
                 // first lets the next step run inside that dialog.
                 Player.Post();
                 Engine->DesignPage()->Frame()->ColorsBtn()->Click();
             },
                [&] {
                    TXCalendarColorsDialog* Dialog = Engine->DesignPage()->Frame()->CalColorsDlg();
                    Shortened(dynamic_cast<TCustomForm*>(Dialog->Form()), "calendar-colors-800x600-144");
                    auto* Frame = DynamicCast<TXCalendarColorsFre>(Dialog->ContentFrame());
                    ASSERT_NE(Frame, nullptr);
                    Scrolls(Frame, Frame->Cell(cciGrid), "calendar colours");
                    // Closes the nested dialog. The step Open appended then closes the settings.
                    Dialog->CloseDialog(2);
                } });
        Open(2,
            { [&] {
                 Player.Post();
                 Engine->OptionsPage()->Frame()->OtherBtn()->Click();
             },
                [&] {
                    TXLocaleDialog* Dialog = Engine->OptionsPage()->Frame()->LocaleDlg();
                    Shortened(dynamic_cast<TCustomForm*>(Dialog->Form()), "month-and-day-names-800x600-144");
                    auto* Frame = DynamicCast<TXLocaleFrm>(static_cast<TObject*>(Dialog->ContentFrame()));
                    ASSERT_NE(Frame, nullptr);
                    // SMEdit(11) is the last row, which must be reachable by scrolling down.
                    Scrolls(Frame->MonthBox(), Frame->SMEdit(11), "month names");
                    Dialog->CloseDialog(2);
                } });
    }
    ::Screen->SetPixelsPerInch(96);
    InitSharedFonts();
}

// The keyboard alone on the Images page: Tab goes from the first control to
// Close, and each stop shows its focus (the control is drawn otherwise
// focused than after the focus left it); the thumbnails are one stop,
// whose arrows move the framed cell and whose Space checks it, and nothing
// else changes.
TEST_F(Settings, TabReachesCloseShowingTheFocusAtEachStopAndTheThumbnailsKeysMoveTheFramedCell)
{
    ::LoadEnglishWords();
    Engine->ImagesPage()->LanguageChanged();
    // The control that holds the window focus, or null if it is not a TWinControl.
    auto Focused = [] { return DynamicCast<TWinControl>(FindControl(GetFocus())); };
    // Posts a key press and its release, then pumps so the key is handled before the next check.
    auto Key = [](UINT Vk) {
        PostInput(TInputEvent::KeyEvent(Vk, true));
        PostInput(TInputEvent::KeyEvent(Vk, false));
        Pump();
    };
    // Pumps first so the control has painted its current state before the capture.
    auto Shot = [](TWinControl* C) {
        Pump();
        TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
        EXPECT_TRUE(GetWindowBitmap(C->Handle(), B.get()));
        return B;
    };
    Open(0, { [&] {
        Pump();
        TForm* Form = Engine->SettingsDialog()->Form();
        TXIThnPanelsBox* View = Engine->ImagesPage()->Frame()->ImagesView();
        TXIThnPanels* Gear = View->Groups();
        ASSERT_GT(Gear->Groups()->Count(), 0);
        TWinControl* First = Focused();
        ASSERT_NE(First, nullptr);
        std::vector<std::string> Stops;
        std::set<TWinControl*> Seen;
        Integer ViewStops = 0;
        // A limit of 60 stops ends the walk if Close is never reached.
        for (Integer Stop = 0; Stop < 60; ++Stop) {
            TWinControl* C = Focused();
            ASSERT_NE(C, nullptr) << Stop;
            // Coming back to a control before Close means the Tab order loops. The message lists
            // every stop seen so far.
            if (!Seen.insert(C).second) {
                std::string All;
                for (const std::string& S : Stops)
                    All += S + "; ";
                FAIL() << "came back to " << Testing::U8(C->ClassName()) << " before Close: " << All;
            }
            Stops.push_back(Testing::U8(C->ClassName()) + " " + Testing::U8(C->Caption()));
            // No stop inside a thumbnail: the box is the thumbnails' one.
            for (TWinControl* P = C->Parent(); P; P = P->Parent())
                EXPECT_EQ(DynamicCast<TXIPanel>(P), nullptr) << Stops.back();
            ViewStops += C == View;
            const TOwnedPtr<TBitmap> On = Shot(C);
            if (C == View)
                SaveLumenoPicture(Shot(Form).get(), "settings-images-thumbnails-focus.png");
            else if (DynamicCast<TXCheckBox>(C) && C->Caption().empty())
                SaveLumenoPicture(Shot(Form).get(), "settings-images-pack-focus.png");
            Key(VK_TAB);
            ASSERT_NE(Focused(), C) << Stops.back();
            // The control must look different after the focus leaves it, which shows that it drew
            // its focus.
            EXPECT_FALSE(SameBitmaps(On.get(), Shot(C).get())) << "no focus seen on " << Stops.back();
            if (DynamicCast<TCustomButton>(C) && C->Caption() == u"Close")
                break;
        }
        ASSERT_FALSE(Stops.empty());
        EXPECT_EQ(Stops.back(), "TXButton Close");
        EXPECT_EQ(ViewStops, 1);
        // The thumbnails: the focus comes to their first cell; Right, Down
        // and Space move it and check the cell shown; the picture on the
        // monitor and the other checks stay.
        TXIPanelList* Pack = Gear->Groups()->GetItem(0);
        ASSERT_GE(Pack->Count(), 2);
        std::vector<bool> Checks;
        for (Integer I = 0; I < Pack->Count(); ++I)
            Checks.push_back(Pack->ItemChecked(I));
        const String Shows = FotoSettings(0)->ActiveImage();
        View->SetFocus();
        Pump();
        ASSERT_EQ(Focused(), View);
        EXPECT_EQ(Gear->CurrentGroup(), Pack);
        EXPECT_EQ(Gear->CurrentItem(), 0);
        Key(VK_RIGHT);
        EXPECT_EQ(Gear->CurrentItem(), 1);
        Key(VK_DOWN);
        // Down moves one row: item 1 plus the number of columns, capped at the last item. With 4
        // columns and 3 items this is min(5, 2) = 2. Down may also move into the next group.
        const Integer Below = std::min(1 + Gear->WorkColumns(), Pack->Count() - 1);
        TXIPanelList* Now = Gear->CurrentGroup();
        const Integer At = Gear->CurrentItem();
        EXPECT_TRUE((Now == Pack && At == Below) || (Now != Pack && At >= 0)) << At;
        const TOwnedPtr<TBitmap> Before = Shot(Now->MakePanel(At));
        const bool Was = Now->ItemChecked(At);
        // Space toggles the check of the framed cell. The cell is drawn differently and its check
        // box follows.
        Key(VK_SPACE);
        EXPECT_NE(Now->ItemChecked(At), Was);
        EXPECT_FALSE(SameBitmaps(Before.get(), Shot(Now->MakePanel(At)).get()));
        EXPECT_EQ(static_cast<TXIThnPanel*>(Now->MakePanel(At))->CheckBox()->Checked(), Now->ItemChecked(At));
        // Every other cell of the first pack keeps its check, and the picture on monitor 0 stays.
        for (Integer I = 0; I < Pack->Count(); ++I)
            if (!(Now == Pack && I == At))
                EXPECT_EQ(Pack->ItemChecked(I), Checks[size_t(I)]) << I;
        EXPECT_EQ(FotoSettings(0)->ActiveImage(), Shows);
        SaveLumenoPicture(Shot(Form).get(), "settings-images-thumbnail-keys.png");
    } });
}
