// The settings pages and the small dialogs at 96 and 144 dpi, for a
// person to look at (PNGs under test-pictures/lumeno/).
#include "lumeno/tests/SettingsPagesFixture.h"
#include "lumeno/tests/SmallDialogsSupport.h"
#include "framework/graphics/XSpark.VCL.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "lumeno/dialogs/XCalendarColorsD.h"
#include "lumeno/dialogs/XFoto.Dlgs.ConfirmPackDelete.h"
#include "lumeno/dialogs/XFoto.Dlgs.Design.h"
#include "lumeno/dialogs/XFoto.Dlgs.Images.h"
#include "lumeno/dialogs/XFoto.Dlgs.Options.h"
#include "lumeno/dialogs/XFoto.Dlgs.Thumbnails.h"
#include "lumeno/dialogs/XSlideShowOptionsD.h"
#include "framework/graphics/XExtCtrls.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/rtl/testing/LayoutCheck.h"
#include "platform/vcl/Controls.h"
#include <cstdlib>

using namespace LumenoTesting;

namespace {

// Adds resolution switching and picture saving to the settings-page fixture; each test sets a
// resolution with Begin before building any dialog, and TearDown puts the screen back afterwards.
class DialogsGallery : public SettingsPages {
protected:
    // Puts the screen back to 96 dpi and rebuilds the shared fonts before the base teardown, so a
    // test that ends at 144 dpi does not leave scaled fonts behind for the next test.
    void TearDown() override
    {
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
        SettingsPages::TearDown();
    }
    // Called right after TScopedDpi on each pass, before any dialog is created, so the shared
    // fonts and every form built afterwards are measured at this resolution.
    void Begin(Integer Dpi)
    {
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
    }
    void Save(TWinControl* Window, const std::string& What, Integer Dpi)
    {
        // Handles pending messages first, so the window is painted and laid out before it is
        // captured; without this the bitmap could show a half-drawn form.
        Pump();
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Window->Handle(), Bmp.get()));
        // The file name joins the subject and the resolution: "credits" at 144 dpi becomes
        // "gallery-credits-144.png".
        SaveLumenoPicture(Bmp.get(), "gallery-" + What + "-" + std::to_string(Dpi) + ".png");
        // Nothing cut or overlapping at this resolution.
        Testing::ExpectSoundLayout(Window, What + " at " + std::to_string(Dpi) + " dpi");
    }
    // Two monitors' settings that differ.
    void TwoMonitors()
    {
        // Monitor 1 gets values that differ from monitor 0, so switching monitors on a page
        // visibly changes the controls that are pictured.
        MonitorItem(1)->FotoPack()->SetFrequency(wfHourly);
        MonitorItem(1)->FotoPack()->SetRandomImages(true);
        MonitorItem(1)->Design()->SetImagePosition(ipTile);
        MonitorItem(1)->DeskIcons()->SetIconSize(24);
        MonitorItem(1)->DeskIcons()->SetIconAlpha(200);
        MonitorItem(1)->Design()->SetLayoutID(Layouts->Items()->Items(2)->GetName());
        static_cast<TXDDefaultAlpha*>(MonitorItem(1)->Design()->EditSet()[3])->SetBgAlpha(120);
        // Each monitor gets the same four controls. On monitor 0 all four are visible. On monitor
        // 1 only "menu" and "next" are visible, because "prev" and "photo" start with 'p'.
        for (Integer M = 0; M < 2; ++M)
            for (const char16_t* Name : { u"menu", u"next", u"prev", u"photo" }) {
                TXFotoDeskIconItem* Item = MonitorItem(M)->DeskIcons()->Controls()->Add();
                Item->SetName(Name);
                Item->Hint = String(u"The ") + Name + u" control";
                Item->SetVisible(M == 0 || Name[0] != u'p');
            }
        MonitorItem(0)->DeskIcons()->Controls()->Items(1)->SetHotKey(ShortCut('N', { ssCtrl, ssAlt }));
    }
    // Works with any dialog that offers ShowForm, Frame with a monitors box and its change
    // handler, Form and CloseDialog. It saves one picture per monitor, named like
    // "design-page-monitor1", and closes with result 2.
    template<class D>
    void ShowMonitors(D* Dialog, const std::string& What, Integer Dpi)
    {
        ASSERT_TRUE(Dialog->ShowForm());
        for (Integer M = 0; M < 2; ++M) {
            auto* F = Dialog->Frame();
            // Setting the index alone is not relied on to reload the page, so the change handler
            // is called by hand to show that monitor's settings before the picture is taken.
            F->MonitorsBox()->SetItemIndex(M);
            F->MonitorsBoxChange(nullptr);
            Save(Dialog->Form(), What + "-monitor" + std::to_string(M), Dpi);
        }
        Dialog->CloseDialog(2);
    }
};

}

TEST_F(DialogsGallery, TheThreeSettingsPagesForTwoMonitors)
{
    TwoMonitors();
    // Each dialog sits in its own block, so it is freed before the next one is built at the same
    // resolution.
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        Begin(Dpi);
        {
            TOwnedPtr<TXFotoImagesDialog> Images(New<TXFotoImagesDialog>(static_cast<TComponent*>(nullptr)));
            Images->SetDeskEngine(Engine.get());
            Images->SetDeskSettings(Ini->Desktop());
            ASSERT_TRUE(Images->ShowForm());
            Images->ApplyThumbnailSize();
            // The demo pack's header: its panels read their thumbnails from it.
            TOwnedPtr<TXFotoPack> Demo = NewPack();
            // Only the header part of the demo pack is read. The pack's panels take their
            // thumbnails from that header, and its file name and title are set by hand before it
            // is added.
            ASSERT_TRUE(LoadFotoPackFile(S(X_DEMO_PACK), TXFotoPackFiler::StaticClass(), Demo.get(), fpPartHeader));
            TXFotoPackHeader* Header = Demo->Header();
            Header->FileName = S(X_DEMO_PACK);
            Header->TitleText = u"Demo landscapes";
            Images->AddPack(Header);
            // Unchecks the panel at index 3 of the first group, so the picture shows checked and
            // unchecked thumbnails side by side.
            Images->Frame()->ImagesView()->Groups()->Groups()->GetItem(0)->MakePanel(3)->SetChecked(false);
            ShowMonitors(Images.get(), "images-page", Dpi);
        }
        {
            TOwnedPtr<TXFotoLEDesignDialog> Design(New<TXFotoLEDesignDialog>(static_cast<TComponent*>(nullptr)));
            Design->SetDeskEngine(Engine.get());
            Design->SetDeskSettings(Ini->Desktop());
            Design->SetTemplates(Layouts.get());
            ShowMonitors(Design.get(), "design-page", Dpi);
        }
        {
            TOwnedPtr<TXFotoLEOptionsDialog> Options(New<TXFotoLEOptionsDialog>(static_cast<TComponent*>(nullptr)));
            Options->SetDeskEngine(Engine.get());
            Options->SetDeskSettings(Ini->Desktop());
            Options->SetControlImages(Images.get());
            Options->SetCalendarFormat(Ini->CalendarFormat());
            ShowMonitors(Options.get(), "options-page", Dpi);
        }
    }
}

TEST_F(DialogsGallery, TheColourDialogs)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        Begin(Dpi);
        TOwnedPtr<TXCalendarColorsDialog> Colors(New<TXCalendarColorsDialog>(static_cast<TComponent*>(nullptr)));
        Colors->SetoptDefaultColors(true);
        Colors->SetoptAllowFiles(true);
        // One entry for each colour index, cciCount in all.
        const TColor Palette[cciCount] = { 0xF0F0F0, 0xE0E8FF, 0xD0D8FF, 0xC8E8C8, 0x202020, 0x802000, 0x0000C0,
            0x008000, 0x0080FF, 0x808080, 0xC0C0C0 };
        for (Integer I = 0; I < cciCount; ++I)
            Colors->CalendarColors()->SetColorByIndex(I, Palette[I]);
        // This entry is then set to clNone, so the picture also shows a colour left empty.
        Colors->CalendarColors()->SetColorByIndex(cciDayShadow, clNone);
        ASSERT_TRUE(Colors->ShowForm());
        // Selecting an entry makes the frame show a selected row in the picture.
        Colors->Frame()->Select(cciSunday);
        Save(Colors->Form(), "calendar-colors", Dpi);
        Colors->CloseDialog(2);
        TOwnedPtr<TXDoubleColorDialog> Two(New<TXDoubleColorDialog>(static_cast<TComponent*>(nullptr)));
        Two->SetBgColor(0x00D0E8FF);
        Two->SetColor(0x00003080);
        ASSERT_TRUE(Two->ShowForm());
        Save(Two->Form(), "double-color", Dpi);
        Two->CloseDialog(2);
    }
}

TEST_F(DialogsGallery, DeleteConfirmationsSlideOptionsCreditsAndStrips)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        Begin(Dpi);
        // The confirmation is pictured with one, four and six thumbnails.
        for (Integer Count : { 1, 4, 6 }) {
            TOwnedPtr<TXFotoConfirmPackDeleteDialog> Delete(
                New<TXFotoConfirmPackDeleteDialog>(static_cast<TComponent*>(nullptr)));
            AddDemoThumbnails(Delete->Options()->Images(), Count);
            ASSERT_TRUE(Delete->ShowForm());
            // The form object is cast to TWinControl because Save needs a window handle to capture
            // it.
            Save(DynamicCast<TWinControl>(Delete->FormObject()), "delete-" + std::to_string(Count), Dpi);
            Delete->CloseDialog(2);
        }
        TOwnedPtr<TXSlideShowOptionsDialog> Slides(New<TXSlideShowOptionsDialog>(static_cast<TComponent*>(nullptr)));
        Slides->SetSlideInterval(30);
        ASSERT_TRUE(Slides->ShowForm());
        Save(Slides->Form(), "slide-options", Dpi);
        Slides->CloseDialog(2);

        TOwnedPtr<TXFotoInfoDialog> Credits(New<TXFotoInfoDialog>(static_cast<TComponent*>(nullptr)));
        {
            TOwnedPtr<TXFotoPack> Pack = NewPack();
            TOwnedPtr<TXtmpFotoCollection> Fotos(New<TXtmpFotoCollection>(static_cast<TPersistent*>(nullptr)));
            ASSERT_TRUE(LoadFotoPackFile(S(X_DEMO_PACK), TXFotoPackImageFiler::StaticClass(), Fotos.get(), 3));
            Credits->Picture()->Assign(Fotos->Items(0));
        }
        Credits->Picture()->Info()->Author()->SetText(9, u"The demo painter");
        Credits->Picture()->Info()->AuthorWeb()->SetText(9, u"https://example.org/painter");
        ASSERT_TRUE(Credits->ShowForm());
        Save(Credits->Form(), "credits", Dpi);
        // Each wrapped text is one line at its width, so the box is the
        // thumbnail's with its margins: no empty band above the licence
        // row (measured at too narrow a width, a text took a line a word).
        TXFotoInfoFre* F = Credits->Frame();
        // A wrapped label may be at most twice its font's character height. The height is negative
        // when it is given as the character height, hence the abs. For example, a font height of
        // -12 allows at most 24 pixels.
        for (TXLabel* Label : { F->NameLabel(), F->AuthorLabel(), F->CopyLabel() })
            EXPECT_LE(Label->Height(), 2 * std::abs(Label->Font()->Height()))
                << Testing::U8(Label->Caption()) << " at " << Dpi;
        // The box must be the thumbnail plus an 8-pixel margin above and below, scaled to the
        // resolution. At 144 dpi, MulDiv(8, 144, 96) is 12, so 24 pixels are added to the
        // thumbnail's height.
        EXPECT_EQ(F->AboutBox()->Height(), F->ThnImage()->Height() + 2 * MulDiv(8, Dpi, 96)) << Dpi;
        Credits->CloseDialog(1);

        // The thumbnail strip is pictured with three and with twenty-six thumbnails, and the
        // Engine is passed as its owner.
        for (Integer Count : { 3, 26 }) {
            TOwnedPtr<TXFotoThnDialog> Strip(New<TXFotoThnDialog>(Engine.get()));
            AddDemoThumbnails(Strip->Images(), Count);
            ASSERT_TRUE(Strip->ShowForm());
            Save(Strip->Form(), "strip-" + std::to_string(Count), Dpi);
            Strip->CloseDialog(2);
        }
    }
}
