// Print page settings and design pages printed to PDF, checked with
// poppler's tools.
#include "calendar_pages/tests/DesignCalendarFixture.h"
#include "calendar_pages/XDesign.Preview.h"
#include "calendar_pages/XDesign.PrintPage.h"
#include "calendar_pages/XDesign.Printing.h"
#include "calendar_pages/XDesign.Stored.h"
#include "calendar_pages/XDesign.Templates.h"
#include "framework/core/XCore.Engine.Progress.h"
#include "platform/win/Metrics.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

using namespace DesignTesting;

namespace {

// The overall positions a progress display is told.
class TProgressWatch : public TObject {
public:
    explicit TProgressWatch(std::vector<Integer>& Into)
        : Positions(Into)
    { }
    void On(IXNotification* N)
    {
        if (auto* P = DynamicCast<TXProgressChangedAspect>(N->GetAspect()))
            Positions.push_back(P->Position);
    }
    TXNotificationHandler Handler() { return TXNotificationHandler::Of<&TProgressWatch::On>(this); }
    std::vector<Integer>& Positions;
};

// The inch flag as a locale would set it, for one scope.
class TInchLocale {
public:
    explicit TInchLocale(bool Value)
        : FOld(InchLocale())
    {
        SetInchLocale(Value);
    }
    ~TInchLocale() { SetInchLocale(FOld); }
    TInchLocale(const TInchLocale&) = delete;
    TInchLocale& operator=(const TInchLocale&) = delete;

private:
    bool FOld;
};

TEST(DesignPrintSettings, DefaultsConversionsAndThePrintRectangle)
{
    for (const bool Inches : { false, true }) {
        SCOPED_TRACE(Inches ? "U.S. locale" : "metric locale");
        TInchLocale Locale(Inches);
        TOwnedPtr<TXPrintIniObject> Ini(New<TXPrintIniObject>());
        EXPECT_EQ(Ini->Units(), Inches ? muHiEnglish : muHiMetric);
        EXPECT_EQ(Ini->PageWidth(), 21000);
        EXPECT_EQ(Ini->PageHeight(), 29700);
        for (Integer M : { Ini->Margins()->Left, Ini->Margins()->Top, Ini->Margins()->Right, Ini->Margins()->Bottom })
            EXPECT_EQ(M, 2500);
        EXPECT_EQ(ToDialogUnits(2500), Inches ? 984 : 2500);
        EXPECT_EQ(FromDialogUnits(984), Inches ? 2499 : 984);
        TOwnedPtr<TXPrintIniObject> Copy(New<TXPrintIniObject>());
        Ini->Margins()->Left = 1234;
        Ini->SetPageWidth(1);
        Copy->Assign(Ini.get());
        EXPECT_EQ(Copy->Margins()->Left, 1234);
        EXPECT_EQ(Copy->PageWidth(), 1);
    }

    struct TCase {
        Int64 Value;
        TXUnits From, To;
        Int64 Expected;
    };
    const TCase Cases[] = {
        { 2500, muHiMetric, muHiEnglish, 984 }, { -2500, muHiMetric, muHiEnglish, -984 }, // toward zero
        { 1000, muInches, muTwips, 1440000 }, { 72, muPoints, muInches, 1 }, { 254, muMilimeters, muCenimeters, 25 },
        { Int64(1) << 62, muInches, muHiMetric, INT64_MAX }, // held within 64 bits
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(ConvertUnits(C.Value, C.From, C.To), C.Expected) << C.Value;
    EXPECT_THROW(ConvertUnits(1, muPixels, muInches), EConvertError);
    EXPECT_THROW(ConvertUnits(1, muInches, muScreen), EConvertError);
    EXPECT_FLOAT_EQ(ConvertUnitsFloat(muHiMetric, muInches, 21000), 8.267717f);

    // A printer with a quarter inch it cannot reach, and margins of 25 mm.
    TOwnedPtr<TPrinter> Mine(New<TPrinter>());
    TOwnedPtr<TPrinter> Old(SetPrinter(Mine.release()));
    Testing::TTempFolder Folder;
    TPrinterMedia Media;
    Media.Left = Media.Top = Media.Right = Media.Bottom = 18;
    Printer()->SetMedia(Media);
    Printer()->SetResolution(600);
    Printer()->SetFileName(Folder.File("rich.pdf"));
    const TXPrinterMetrics M = GetPrinterMetrics(Printer());
    EXPECT_EQ(M, (TXPrinterMetrics { 4961 - 300, 7016 - 300, 600, 600, 4961, 7016, 150, 150 }));
    EXPECT_EQ(GetPrinterMetrics(nullptr), TXPrinterMetrics {});
    const FORMATRANGE F = BeginRichTextPrint(u"Notes", 2, 2500, 2500, 2500, 2500, false);
    EXPECT_TRUE(Printer()->Printing());
    EXPECT_EQ(Printer()->Copies(), 2);
    EXPECT_EQ(Printer()->Title(), u"Notes");
    EXPECT_EQ(F.hdc, Printer()->Canvas());
    EXPECT_EQ(F.rc.left, 1057); // 984 x 1.44 = 1416.96 -> 1417, less 360
    EXPECT_EQ(F.rc.top, 1057);
    EXPECT_EQ(F.rc.right, 4961 * 1440 / 600 - (1417 + 360));
    EXPECT_EQ(F.rcPage.bottom, F.rc.bottom);
    Printer()->Abort();
    TOwnedPtr<TPrinter>(SetPrinter(Old.release()));
}

class DesignPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Testing::HaveTool("pdfinfo") || !Testing::HaveTool("pdftocairo"))
            GTEST_SKIP() << "poppler-utils missing";
        Saved.reset(SetPrinter(New<TPrinter>()));
        Printer()->SetFileName(Folder.File("page.pdf"));
    }
    void TearDown() override
    {
        if (Saved)
            TOwnedPtr<TPrinter>(SetPrinter(Saved.release()));
    }
    std::string Pdf() const { return (Folder / "page.pdf").string(); }
    // The PDF's page at Dpi, as poppler's cairo renderer draws it: its
    // other renderer (pdftoppm) smooths page pictures placed a hair off
    // whole pixels, as 75 dpi pixels are in points.
    TOwnedPtr<TBitmap> Rendered(int Dpi)
    {
        Testing::RunTool(
            { "pdftocairo", "-png", "-r", std::to_string(Dpi), "-singlefile", Pdf(), (Folder / "page").string() });
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->LoadFromFile(Folder.File("page.png"));
        TOwnedPtr<TBitmap> B(MakeOwned<TBitmap>());
        B->Assign(Png.get());
        return B;
    }
    TOwnedPtr<TXPageObject> LoadTemplate(const char* Name)
    {
        TOwnedPtr<TXStoredPage> Stored(New<TXStoredPage>(static_cast<TComponent*>(nullptr)));
        TOwnedPtr<TXPageObject> Page(New<TXPageObject>());
        EXPECT_TRUE(Stored->LoadInto(DesignTemplateText(S(Name)), Page.get(), false));
        return Page;
    }

    Testing::TTempFolder Folder;
    TOwnedPtr<TPrinter> Saved;
};

TEST_F(DesignPrinting, EveryPrintTemplateMatchesItsRender)
{
    using CalendarTesting::D;
    TClockAt Clock(D(2024, 3, 20));
    TDesignCalendar Cal;
    // Printed at the comparison's own resolution, the picture maps one to
    // one onto poppler's pixels and no resampling lightens thin lines.
    Printer()->SetResolution(75);
    Integer Printed = 0;
    for (const TXDesignTemplate& T : DesignTemplates()) {
        TOwnedPtr<TXPageObject> Page = LoadTemplate(T.Name);
        if (Page->Units() == muPixels)
            continue;
        SCOPED_TRACE(T.Name);
        ShowMarch2024(Page.get(), Cal);
        PrintDesignPage(Page.get(), u"Calendar " + S(T.Name), 75, nullptr, false);
        ++Printed;
        const std::string Info = Testing::RunTool({ "pdfinfo", Pdf() }).Output;
        EXPECT_NE(Info.find("Pages:           1"), std::string::npos) << Info;
        EXPECT_NE(Info.find("Title:           Calendar " + std::string(T.Name)), std::string::npos) << Info;
        std::smatch Size;
        ASSERT_TRUE(std::regex_search(Info, Size, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts")));
        // The sheet lies as the page does: a landscape page keeps its
        // last columns.
        const bool Landscape = Page->Width() > Page->Height();
        EXPECT_NEAR(std::stod(Size[1]), Landscape ? 842 : 595, 1);
        EXPECT_NEAR(std::stod(Size[2]), Landscape ? 595 : 842, 1);
        auto Ours = MakeOwned<TBitmap>();
        ASSERT_TRUE(Page->RenderToBitmap(Ours.get(), 75, 75));
        auto Theirs = Rendered(75);
        EXPECT_NEAR(Theirs->Width(), Ours->Width(), 1);
        EXPECT_NEAR(Theirs->Height(), Ours->Height(), 1);
        const double Share = PrintedPixelsDiffering(Ours.get(), Theirs.get());
        SaveDesignPicture(Ours.get(), std::string("print-") + T.Name + "-ours.png");
        SaveDesignPicture(Theirs.get(), std::string("print-") + T.Name + "-pdf.png");
        std::printf("%s: %.1f %% of the pixels differ\n", T.Name, Share * 100);
        EXPECT_LE(Share, 0.02);
    }
    EXPECT_GT(Printed, 0);
}

TEST_F(DesignPrinting, APagePreviewPrintsItsPage)
{
    using CalendarTesting::D;
    TClockAt Clock(D(2024, 3, 20));
    TDesignCalendar Cal;
    TOwnedPtr<TXPageObject> Page = LoadTemplate("Image top - 1 month - portrait");
    ShowMarch2024(Page.get(), Cal);
    TOwnedPtr<TXCustomPagePreview> Preview(New<TXCustomPagePreview>(static_cast<TComponent*>(nullptr)));
    TOwnedPtr<TXProgress> Progress(New<TXProgress>(static_cast<TXProgress*>(nullptr)));

    // Without a page there is nothing to print: no job, no file.
    Preview->Print(u"Nothing", 75, Progress.get(), false);
    EXPECT_FALSE(std::filesystem::exists(Pdf()));

    Preview->SetPage(Page.get());
    Printer()->SetResolution(75);
    const Integer Items = Page->AllItems()->Count();
    Preview->Print(u"From the preview", 75, Progress.get(), false);
    const std::string Info = Testing::RunTool({ "pdfinfo", Pdf() }).Output;
    EXPECT_NE(Info.find("Title:           From the preview"), std::string::npos) << Info;
    EXPECT_EQ(Progress->Max(), Cardinal(Items + 4));
    EXPECT_EQ(Progress->Position(), Progress->Max());
    // The print render alone takes a progress of its own: the bitmap, the
    // layout, the background and each item a step, shown as they are
    // done, not only at the end.
    std::vector<Integer> Shown;
    TProgressWatch Watch(Shown);
    TOwnedPtr<TXProgressGear> Gear(New<TXProgressGear>(IPtr<IInterface>(), String(u"render")));
    Gear->Subscribe(TXProgressAspect::StaticClass(), Watch.Handler());
    TXProgress* Render = Gear->Manager()->Start(u"render");
    auto Ours = MakeOwned<TBitmap>();
    ASSERT_TRUE(Preview->RenderToBitmap(Ours.get(), 75, 75, Render));
    const Integer Steps = Items + 3;
    EXPECT_EQ(Render->Max(), Cardinal(Steps));
    EXPECT_EQ(Render->Position(), Render->Max());
    ASSERT_EQ(Integer(Shown.size()), Steps);
    for (Integer K = 1; K <= Steps; ++K)
        EXPECT_NEAR(Shown[size_t(K - 1)], 1000 * K / Steps, 1) << "step " << K;
    EXPECT_LE(PrintedPixelsDiffering(Ours.get(), Rendered(75).get()), 0.02);

    // A page too large for a print bitmap fails the print, as the page's
    // own print does.
    EXPECT_THROW(Preview->Print(u"Huge", 60000, nullptr, false), EPrinter);
}

TEST_F(DesignPrinting, QuickPrintsPlainBackgroundsAndOffsets)
{
    // A portrait A4 page: a picture item and a text-free box over a plain
    // coloured background.
    auto Page = NewPage(21000, 29700);
    Page->SetUnits(muHiMetric);
    Page->GetBgItem()->SetColorProp(100, 0xE0F0FF);
    auto* Picture = AddItem<TXDImageItem>(Page.get(), [](TXDImageItem* I) {
        I->SetIntProp(dipLeft, 2000);
        I->SetIntProp(dipTop, 2000);
        I->SetIntProp(dipWidth, 8000);
        I->SetIntProp(dipHeight, 6000);
        FillPicture(I->Image(), 40, 30, 0x3050C0);
    });
    AddItem<TXDBorderItem>(Page.get(), [](TXDBorderItem* I) {
        I->SetIntProp(dipLeft, 12000);
        I->SetIntProp(dipTop, 20000);
        I->SetIntProp(dipWidth, 6000);
        I->SetIntProp(dipHeight, 4000);
        I->SetColorProp(100, 0x208020);
    });
    const auto Mm = [](double V) { return Integer(V / 25.4 * 75); }; // millimetres at 75 dpi

    PrintDesignPage(Page.get(), u"Plain", 150, nullptr, false);
    auto Plain = Rendered(75);
    SaveDesignPicture(Plain.get(), "print-plain-background.png");
    EXPECT_EQ(At(Plain.get(), Mm(5), Mm(5)), 0xE0F0FF); // the fill
    EXPECT_EQ(At(Plain.get(), Mm(60), Mm(50)), 0x3050C0); // the picture's part
    EXPECT_EQ(At(Plain.get(), Mm(150), Mm(220)), 0x208020); // the box's part
    EXPECT_TRUE(Page->CacheLayers);
    EXPECT_TRUE(Page->LayoutNeeded);

    // A quick print crosses the picture's box instead.
    PrintDesignPage(Page.get(), u"Quick", 150, nullptr, true);
    auto Quick = Rendered(75);
    SaveDesignPicture(Quick.get(), "print-quick.png");
    EXPECT_NE(At(Quick.get(), Mm(60), Mm(50)), 0x3050C0);
    Integer Dark = 0; // the cross's lines through the box
    for (Integer X = Mm(21); X < Mm(99); ++X)
        Dark += (At(Quick.get(), X, Mm(20) + (X - Mm(20)) * 60 / 80) & 0xFF) < 0x80;
    EXPECT_GT(Dark, Mm(40));

    // Media a quarter inch the printer cannot reach: the device origin
    // moves by the offset, the page stays where it is on the sheet.
    TPrinterMedia Media;
    Media.Left = Media.Top = Media.Right = Media.Bottom = 18;
    Printer()->SetMedia(Media);
    PrintDesignPage(Page.get(), u"Offset", 150, nullptr, false);
    auto Offset = Rendered(75);
    EXPECT_LE(PrintedPixelsDiffering(Plain.get(), Offset.get()), 0.001);
    EXPECT_EQ(GetPrinterMetrics(Printer())[6], 75);

    // A print bitmap beyond the picture cap fails before it is made.
    EXPECT_THROW(PrintDesignPage(Page.get(), u"Huge", 20000, nullptr, false), EPrinter);
    EXPECT_FALSE(Printer()->Printing());
    (void)Picture;
}


TEST_F(DesignPrinting, ALandscapePageLiesAcrossTheSheetAndAPageLargerThanTheSheetIsFitted)
{
    // Boxes in the far corners of an A4 landscape page: what a cut page
    // loses first.
    auto Page = NewPage(29700, 21000);
    Page->SetUnits(muHiMetric);
    for (const TPoint& Corner : { Point(0, 0), Point(27700, 19000) })
        AddItem<TXDBorderItem>(Page.get(), [&](TXDBorderItem* I) {
            I->SetIntProp(dipLeft, Corner.X);
            I->SetIntProp(dipTop, Corner.Y);
            I->SetIntProp(dipWidth, 2000);
            I->SetIntProp(dipHeight, 2000);
            I->SetColorProp(100, 0x208020);
        });
    const struct {
        const char* Name;
        TPrinterMedia Media;
        double Width, Height; // the PDF's page in points
    } Cases[] = {
        { "A4", TPrinterMedia(), 842, 595 },
        { "Letter with margins", TPrinterMedia { 612, 792, 18, 18, 18, 36 }, 792, 612 },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Printer()->SetMedia(Case.Media);
        Printer()->SetOrientation(poPortrait);
        PrintDesignPage(Page.get(), u"Landscape", 75, nullptr, false);
        // The printer lies as it did for whatever prints next.
        EXPECT_EQ(Printer()->Orientation(), poPortrait);
        const std::string Info = Testing::RunTool({ "pdfinfo", Pdf() }).Output;
        std::smatch Size;
        ASSERT_TRUE(std::regex_search(Info, Size, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts")));
        EXPECT_NEAR(std::stod(Size[1]), Case.Width, 1);
        EXPECT_NEAR(std::stod(Size[2]), Case.Height, 1);
        auto Sheet = Rendered(72);
        SaveDesignPicture(Sheet.get(), std::string("print-landscape-") + Case.Name + ".png");
        // Both boxes are on the sheet, whole: their far corners too.
        Integer Green[2] = { 0, 0 };
        for (Integer Y = 0; Y < Sheet->Height(); ++Y)
            for (Integer X = 0; X < Sheet->Width(); ++X)
                if (At(Sheet.get(), X, Y) == 0x208020)
                    ++Green[X > Sheet->Width() / 2];
        const double Box = 20 / 25.4 * 72; // 20 mm at 72 dpi
        for (Integer Side : { 0, 1 }) {
            EXPECT_GT(Green[Side], Box * Box * 0.6) << Side;
            EXPECT_LT(Green[Side], Box * Box * 1.2) << Side;
        }
    }
}


TEST_F(DesignPrinting, APrintLeavesThePagesPreviewAsItWasAndPrintsItsColour)
{
    using CalendarTesting::D;
    TClockAt Clock(D(2024, 3, 20));
    TDesignCalendar Cal;
    Printer()->SetResolution(75);
    // The first is stored with a page colour and no background item.
    for (const char* Name : { "1 month - landscape", "Image top - 1 month portrait - white" }) {
        SCOPED_TRACE(Name);
        TOwnedPtr<TXPageObject> Page = LoadTemplate(Name);
        ShowMarch2024(Page.get(), Cal);
        const Integer Items = Page->AllItems()->Count();
        const bool HadBackground = Page->FindBgItem() != nullptr;
        // The preview's render, as the print dialog shows the page.
        auto Before = MakeOwned<TBitmap>();
        ASSERT_TRUE(Page->RenderPage(Before.get(), true));
        PrintDesignPage(Page.get(), u"Once", 75, nullptr, false);
        EXPECT_EQ(Page->AllItems()->Count(), Items);
        EXPECT_EQ(Page->FindBgItem() != nullptr, HadBackground);
        auto After = MakeOwned<TBitmap>();
        ASSERT_TRUE(Page->RenderPage(After.get(), true));
        ASSERT_EQ(After->Width(), Before->Width());
        Integer Differing = 0;
        for (Integer Y = 0; Y < Before->Height(); Y += 16)
            for (Integer X = 0; X < Before->Width(); X += 16)
                Differing += At(After.get(), X, Y) != At(Before.get(), X, Y);
        EXPECT_EQ(Differing, 0);
        // The sheet's corner has the page's colour, as the preview's.
        auto Sheet = Rendered(75);
        SaveDesignPicture(Sheet.get(), std::string("print-colour-") + Name + ".png");
        const TColor Corner = At(Before.get(), 2, 2), Printed = At(Sheet.get(), 2, 2);
        for (Integer Shift : { 0, 8, 16 })
            EXPECT_NEAR(Integer((Corner >> Shift) & 0xFF), Integer((Printed >> Shift) & 0xFF), 8) << Shift;
    }
}

}
