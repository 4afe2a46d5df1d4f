// Pictures of the design items for a person to look at, and the text,
// month and schedule items against reference renderings.
#include "calendar_pages/tests/DesignCalendarFixture.h"
#include "calendar_pages/XDesign.Schedule.h"
#include "calendar_pages/XDesign.Stored.h"
#include "calendar_pages/XDesign.Templates.h"
#include "calendar_pages/XDesign.Text.h"
#include "framework/core/XSpark.Lg.English.h"
#include <cstdlib>
#include <gtest/gtest.h>

using namespace DesignTesting;
using CalendarTesting::D;

namespace {

// Every area of every item outlined on a copy of the picture.
void SaveAreas(TXPageObject* Page, TBitmap* Picture, const std::string& Name)
{
    // Works on a copy so the saved picture itself carries no outlines.
    TOwnedPtr<TBitmap> Copy(MakeOwned<TBitmap>());
    Copy->Assign(Picture);
    TCanvas* C = Copy->Canvas();
    // A clear brush draws each rectangle as a 2-pixel outline only, leaving the picture inside
    // visible.
    C->Brush()->SetStyle(bsClear);
    C->Pen()->SetWidth(2);
    auto Areas = NewAreas();
    for (Integer I = 0; I < Page->AllItems()->Count(); ++I) {
        Page->AllItems()->Items(I)->CollectHitAreas(Areas.get());
        for (Integer A = 0; A < Areas->Count(); ++A) {
            const String Command = Areas->Items(A)->Command();
            // 0x0000FF, red in this byte order, for calendar_day, 0x00C000 green for quick_note,
            // and 0xFF00C0 for any other command.
            C->Pen()->SetColor(Command == u"calendar_day" ? 0x0000FF : Command == u"quick_note" ? 0x00C000 : 0xFF00C0);
            // Rect is reached through TXHitAreaItem, so each entry is cast to it.
            C->Rectangle(static_cast<TXHitAreaItem*>(Areas->Items(A))->Rect());
        }
    }
    SaveDesignPicture(Copy.get(), Name);
}

bool IsPrintTemplate(TXPageObject* Page)
{
    // Print templates are measured in units other than pixels; the gallery renders them at a
    // resolution rather than rescaling them to a screen.
    return Page->Units() != muPixels;
}

// Our picture against a checked-in reference: at most Budget pixels may
// differ by more than 3 %. A failure keeps our picture and the difference.
void ExpectLikeReference(TBitmap* Ours, const std::string& Name, Integer Budget)
{
    // References live in the references folder of the tests directory, one PNG per name; ours is
    // saved first so that compare and the update below both read it from disk.
    const std::filesystem::path Ref = std::filesystem::path(X_CALENDAR_TESTS_DIR) / "references" / (Name + ".png");
    SaveDesignPicture(Ours, "reference-" + Name + "-ours.png");
    const std::filesystem::path Mine = DesignPicturePath("reference-" + Name + "-ours.png");
    // With X_UPDATE_DESIGN_REFERENCES set, our picture overwrites the reference before the
    // comparison, which then compares a file with its own copy.
    if (std::getenv("X_UPDATE_DESIGN_REFERENCES")) {
        std::filesystem::create_directories(Ref.parent_path());
        std::filesystem::copy_file(Mine, Ref, std::filesystem::copy_options::overwrite_existing);
    }
    ASSERT_TRUE(std::filesystem::exists(Ref)) << Ref;
    // The paths reach the shell as $0 to $2 rather than being spliced into the command, so spaces
    // in them pass as they are. -fuzz 3% counts only pixels more than 3 % apart.
    const std::filesystem::path Diff = DesignPicturePath("reference-" + Name + "-diff.png");
    // compare writes the count on standard error.
    const Testing::TToolResult R = Testing::RunTool({ "sh", "-c",
        "compare -metric AE -fuzz 3% \"$0\" \"$1\" \"$2\" 2>&1", Mine.string(), Ref.string(), Diff.string() });
    // 127 is the shell's exit code for a command it cannot find; without this check an absent
    // compare would read as zero differing pixels.
    ASSERT_NE(R.ExitCode, 127);
    // atoi reads only the leading number of the output, and output that starts with no digit
    // counts as 0.
    const Integer Differing = std::atoi(R.Output.c_str());
    EXPECT_LE(Differing, Budget) << Name << ": see " << Mine << " and " << Diff << " (" << R.Output << ")";
    // The files are removed only when the budget holds, so a failure leaves both for looking at.
    if (Differing <= Budget) {
        std::filesystem::remove(Mine);
        std::filesystem::remove(Diff);
    }
}

}

TEST(DesignGallery, ShippedLayoutsWithPhotoAndCalendar)
{
    if (!Testing::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is missing";
    // The clock is fixed at 20 March 2024, so the month shown, the mark for today and the day
    // count are the same on every run.
    TClockAt Clock(D(2024, 3, 20));
    TDesignCalendar Cal;
    const std::filesystem::path Photo = GalleryPhoto();
    for (const TXDesignTemplate& T : DesignTemplates()) {
        SCOPED_TRACE(T.Name);
        // The stored page is made with no owner; its text is loaded into a separate page object.
        TOwnedPtr<TXStoredPage> Stored(New<TXStoredPage>(static_cast<TComponent*>(nullptr)));
        TOwnedPtr<TXPageObject> Page(New<TXPageObject>());
        ASSERT_TRUE(Stored->LoadInto(DesignTemplateText(S(T.Name)), Page.get(), false));
        ShowMarch2024(Page.get(), Cal);
        // Only items named Background or Foto that are border items get the photo; templates
        // without such items render as they come.
        for (const char16_t* Name : { u"Background", u"Foto" })
            if (auto* Picture = DynamicCast<TXDBorderItem>(Page->FindItem(Name)))
                ASSERT_TRUE(Picture->Image()->LoadFromFile(S(Photo.string()), false));
        // Ad1 to Ad4, where present, get colours stepping down by 0x102010: 0x4080D0 for Ad1 down
        // to 0x1020A0 for Ad4.
        for (Integer I = 1; I <= 4; ++I)
            if (TXDesignItem* Ad = Page->FindItem(u"Ad" + IntToStr(I)))
                Ad->SetColorProp(100, 0x50A0E0 - 0x102010 * I);
        TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
        // Print templates are checked by width only, portrait 620 and landscape 877 at 75 by 75,
        // then saved; the screen-only steps below are skipped for them.
        if (IsPrintTemplate(Page.get())) {
            ASSERT_TRUE(Page->RenderToBitmap(B.get(), 75, 75));
            EXPECT_EQ(B->Width(), Page->Width() < Page->Height() ? 620 : 877);
            SaveDesignPicture(B.get(), std::string("gallery-print-") + T.Name + ".png");
            continue;
        }
        // Screen layouts render with the calendar underlay on and are rescaled to 1920 by 1080
        // first.
        Page->CalendarUnderlay = true;
        Page->RescaleTo(1920, 1080, 0, 0, 0, 0);
        ASSERT_TRUE(Page->RenderPage(B.get(), true));
        ASSERT_EQ(B->Width(), 1920);
        SaveDesignPicture(B.get(), std::string("gallery-") + T.Name + ".png");
        SaveAreas(Page.get(), B.get(), std::string("gallery-") + T.Name + "-areas.png");
        // Every wallpaper layout but the slide show shows this month.
        auto* Month = DynamicCast<TXDMonthItem>(Page->FindItem(u"Month"));
        // A layout without a month item passes only when it is SlideShow.
        if (!Month) {
            EXPECT_EQ(std::string(T.Name), "SlideShow");
            continue;
        }
        // March comes from the fixed clock, with its 31 days.
        EXPECT_EQ(Month->DisplayMonth, 3);
        EXPECT_EQ(Month->DayCount(), 31);
    }
}

TEST(DesignGallery, VariantSheets)
{
    TClockAt Clock(D(2024, 3, 20));
    TDesignCalendar Cal;
    {
        // Month types down, DatePos 1, 5, 9 and 0 across.
        auto Page = NewPage(4 * 330 + 20, 3 * 300 + 2 * 120 + 20);
        // Page of 1340 by 1160: four 330-wide columns and three 300-high rows of boxes, then two
        // 120-high line rows, with 10 pixels at the edges.
        ShowMarch2024(Page.get(), Cal);
        const Integer Positions[] = { 1, 5, 9, 0 };
        for (Integer Col = 0; Col < 4; ++Col)
            for (Integer Row = 0; Row < 3; ++Row)
                AddItem<TXDMonthItem>(Page.get(), [&](TXDMonthItem* I) {
                    // Row 0 is a plain box, row 1 a clear box with 150 set to 1, and row 2 a box
                    // again with 151 set to 2.
                    const TXDMonthType Types[] = { mtBox, mtClearBox, mtBox };
                    I->SetMonthType(Types[Row]);
                    I->SetIntProp(dipLeft, 10 + Col * 330);
                    I->SetIntProp(dipTop, 10 + Row * 300);
                    I->SetIntProp(dipWidth, 310);
                    I->SetIntProp(dipHeight, 280);
                    I->SetIntProp(202, Positions[Col]);
                    I->SetIntProp(151, Row == 2 ? 2 : 0);
                    I->SetIntProp(150, Row == 1 ? 1 : 0);
                    TXCalendarColors* C = I->CalendarColors();
                    for (Integer K = 0; K < cciCount; ++K)
                        C->SetColorByIndex(K, TColor(0x303030 + 0x0F0A05 * K));
                    C->SetColorByIndex(cciBg, 0xF8F0E8);
                    C->SetColorByIndex(cciToday, 0x0000D0);
                });
        const TXDMonthType Lines[] = { mtHorzLine, mtClearHorzLine };
        for (Integer Row = 0; Row < 2; ++Row)
            AddItem<TXDMonthItem>(Page.get(), [&](TXDMonthItem* I) {
                I->SetMonthType(Lines[Row]);
                I->SetIntProp(dipLeft, 10);
                // The two line rows start at y 920 and 1040, below the last box row, which ends at
                // y 889.
                I->SetIntProp(dipTop, 920 + Row * 120);
                I->SetIntProp(dipWidth, 1300);
                I->SetIntProp(dipHeight, 100);
                I->CalendarColors()->SetColorByIndex(cciBg, 0xF8F0E8);
                I->CalendarColors()->SetColorByIndex(cciSaturdayBg, 0xE0D0C0);
                I->CalendarColors()->SetColorByIndex(cciSundayBg, 0xC0C0F0);
                I->CalendarColors()->SetColorByIndex(cciDay, 0x202020);
                I->CalendarColors()->SetColorByIndex(cciToday, 0x0000D0);
            });
        Page->GetBgItem()->SetColorProp(100, 0x807060);
        SaveDesignPicture(Render(Page.get()).get(), "variants-month.png");
    }
    {
        // Schedule parts across: note and days, note alone, days alone,
        // one day (Wednesday), a clear box.
        auto Page = NewPage(5 * 250 + 20, 520);
        ShowMarch2024(Page.get(), Cal);
        // One part set per column, in the order the comment above lists.
        const TXDVScheduleParts Parts[] = { SchedulePart(vspQNote) | SchedulePart(vspJournals), SchedulePart(vspQNote),
            SchedulePart(vspJournals), SchedulePart(vspJournal), SchedulePart(vspJournals) };
        for (Integer Col = 0; Col < 5; ++Col)
            AddItem<TXDVScheduleItem>(Page.get(), [&](TXDVScheduleItem* I) {
                I->SetIntProp(dipLeft, 10 + Col * 250);
                I->SetIntProp(dipTop, 10);
                I->SetIntProp(dipWidth, 230);
                I->SetIntProp(dipHeight, 480);
                I->SetVScheduleParts(Parts[Col]);
                I->SetIntProp(200, 3);
                // Only the last column is a clear box, with the same days-only parts as the third
                // column.
                I->SetVScheduleType(Col == 4 ? vstClearBox : vstBox);
                I->CalendarColors()->SetColorByIndex(cciBg, 0xF0E0D0);
                I->CalendarColors()->SetColorByIndex(cciDay, 0x202020);
                I->CalendarColors()->SetColorByIndex(cciToday, 0x0000C0);
                I->CalendarColors()->SetColorByIndex(cciDayShadow, 0x808080);
                I->SetIntProp(150, 1);
            });
        Page->GetBgItem()->SetColorProp(100, 0x607080);
        SaveDesignPicture(Render(Page.get()).get(), "variants-schedule.png");
    }
}

TEST(DesignGallery, AgainstReferenceRenderings)
{
    if (!Testing::HaveTool("compare"))
        GTEST_SKIP() << "ImageMagick is missing";
    // The schedule's quick-note caption is a word of the table: load it
    // here, so the picture doesn't depend on which tests ran before.
    ::LoadEnglishWords();
    TClockAt Clock(D(2024, 3, 20));
    TDesignCalendar Cal;
    // Up to 40 pixels per picture may differ by more than 3 %.
    const Integer Budget = 40;
    {
        // Two auto-sized texts: the second sits 50 pixels lower and is drawn in the lowered blend
        // style.
        auto Page = NewPage(240, 100);
        AddItem<TXDTextItem>(Page.get(), [](TXDTextItem* I) {
            I->Font()->SetHeight(-28);
            I->SetStrProp(100, u"Calendar");
            I->SetAutoSize(true);
            I->SetColorProp(100, 0x3050A0);
            I->SetColorProp(50, 0xA0A0A0);
            I->SetIntProp(50, 2);
            I->SetIntProp(51, 2);
        });
        AddItem<TXDTextItem>(Page.get(), [](TXDTextItem* I) {
            I->Font()->SetHeight(-28);
            I->SetStrProp(100, u"Pressed");
            I->SetAutoSize(true);
            I->SetIntProp(dipTop, 50);
            I->SetTextStyle(tsBlendLowered);
            I->SetByteProp(100, 60);
        });
        Page->GetBgItem()->SetColorProp(100, 0xC0D0E0);
        ExpectLikeReference(Render(Page.get()).get(), "text", Budget);
    }
    // Each month item sits 10 pixels in on a page 20 larger than the item, in the box, strip and
    // list types at sizes fitted to their shape.
    const struct {
        const char* Name;
        TXDMonthType Type;
        Integer W, H;
    } Months[] = { { "month-box", mtBox, 280, 240 }, { "month-strip", mtHorzLine, 620, 60 },
        { "month-list", mtVertLine, 120, 600 } };
    for (const auto& M : Months) {
        auto Page = NewPage(M.W + 20, M.H + 20);
        ShowMarch2024(Page.get(), Cal);
        AddItem<TXDMonthItem>(Page.get(), [&](TXDMonthItem* I) {
            I->SetMonthType(M.Type);
            I->SetIntProp(dipLeft, 10);
            I->SetIntProp(dipTop, 10);
            I->SetIntProp(dipWidth, M.W);
            I->SetIntProp(dipHeight, M.H);
            TXCalendarColors* C = I->CalendarColors();
            C->SetColorByIndex(cciBg, 0xFBF6F0);
            C->SetColorByIndex(cciSaturdayBg, 0xF0E4DA);
            C->SetColorByIndex(cciSundayBg, 0xE6D2C2);
            C->SetColorByIndex(cciHolidayBg, 0xC8E6FF);
            C->SetColorByIndex(cciDay, 0x302820);
            C->SetColorByIndex(cciSunday, 0xA04010);
            C->SetColorByIndex(cciToday, 0x0000D0);
        });
        // The reference is looked up under the case's name, e.g. references/month-box.png.
        ExpectLikeReference(Render(Page.get()).get(), M.Name, Budget);
    }
    {
        // A schedule item with no parts set here, 260 by 400 on a 280 by 420 page.
        auto Page = NewPage(280, 420);
        ShowMarch2024(Page.get(), Cal);
        AddItem<TXDVScheduleItem>(Page.get(), [](TXDVScheduleItem* I) {
            I->SetIntProp(dipLeft, 10);
            I->SetIntProp(dipTop, 10);
            I->SetIntProp(dipWidth, 260);
            I->SetIntProp(dipHeight, 400);
            I->CalendarColors()->SetColorByIndex(cciBg, 0xF0E0D0);
            I->CalendarColors()->SetColorByIndex(cciDay, 0x202020);
            I->CalendarColors()->SetColorByIndex(cciToday, 0x0000C0);
        });
        ExpectLikeReference(Render(Page.get()).get(), "schedule", Budget);
    }
}
