// The skin modules: their skin data found by name (case-sensitive) in the
// application skin and the dialog skin, the dark translucent "Skin" dialog
// with its caption bar, and the gallery of the dark skin and the editor's
// tool bar at 96 and 144 dpi.
#include "lumeno/tests/LumenoTestSupport.h"
#include "lumeno/tests/SmallDialogsSupport.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/forms/XCapDialogAFr.h"
#include "framework/forms/XForms.h"
#include "framework/forms/XSpark.VCL.RichEdit.Frames.h"
#include "framework/graphics/XImageCtrls.h"
#include "framework/graphics/XSkin.h"
#include "framework/graphics/XSpark.VCL.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "lumeno/dialogs/XFoto.Dlgs.Thumbnails.h"
#include "lumeno/packs/XFoto.Pack.Filer.h"
#include "lumeno/skins/xskEditorWindowsD.h"
#include "lumeno/skins/xskFormObsidianD.h"
#include "lumeno/skins/xskTocD.h"
#include "lumeno/skins/xskWindowsD.h"
#include "platform/win/Painting.h"
#include "platform/win/Presenter.h"
#include "platform/win/WinApi.h"

using namespace LumenoTesting;

namespace {

// Fixture for the skin tests. SetUp gives a headless screen one 96-dpi monitor, registers the
// dialog skin as "Skin" and loads the English words. TearDown puts back the registration, the dpi
// and the shared fonts.
class SkinModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A single fixed 1024 x 768 monitor at 96 dpi both ways, so form sizes and captured
        // pictures do not depend on the machine running the test.
        Screen.SetMonitors({ { { 0, 0, 1024, 768 }, { 0, 0, 1024, 740 }, 96, 96, true } });
        // Registered as the data module does; the name goes again after
        // the test, so other tests keep the application skin for "Skin".
        XSkin::TXSkin::RegisterAs(DialogSkin(), u"Skin");
        LoadEnglishWords();
    }
    void TearDown() override
    {
        // The dpi and shared fonts are reset here too, because the gallery test changes both and
        // later tests expect 96 dpi.
        XSkin::TXSkin::RegisterAs(DialogSkin(), u"xskFormObsidian");
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
        Pump();
    }
    // Runs the queued messages, so shown forms have laid out and painted before their pixels are
    // read.
    static void Pump() { Application->ProcessMessages(); }
    // Captures the window into a bitmap and stores it under Name. A failed capture stops this
    // helper, and the failure is recorded on the test.
    static void Save(HWND Window, const std::string& Name)
    {
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Window, Bmp.get()));
        SaveLumenoPicture(Bmp.get(), Name);
    }
    // The information dialog of the demo pack's first picture, in the
    // dialog skin.
    TOwnedPtr<TXFotoInfoDialog> DarkDialog()
    {
        TOwnedPtr<TXFotoInfoDialog> Dialog(New<TXFotoInfoDialog>(static_cast<TComponent*>(nullptr)));
        // "Skin" resolves to the dialog skin only while the fixture's registration holds.
        Dialog->XStyle()->SetSkinStyle(u"Skin");
        TOwnedPtr<TXtmpFotoCollection> Fotos(New<TXtmpFotoCollection>(static_cast<TPersistent*>(nullptr)));
        // The load is only expected to succeed, so on failure the dialog is still returned; with
        // an empty collection no picture is assigned.
        EXPECT_TRUE(LoadFotoPackFile(S(X_DEMO_PACK), TXFotoPackImageFiler::StaticClass(), Fotos.get(), 3));
        if (Fotos->Count() > 0)
            Dialog->Picture()->Assign(Fotos->Items(0));
        Dialog->Picture()->Info()->Author()->SetText(9, u"The demo painter");
        return Dialog;
    }

    THeadlessPresenter Screen;
    TManualClock Clock;
};

}

// Looks up skin data by name and class in both skins, then checks image lists, counts and state
// images of the skin modules.
TEST_F(SkinModules, SkinDataAreFoundByTheirExactNamesInTheirSkins)
{
    // All five skin modules must exist before their data can be compared with what the lookups
    // return.
    ASSERT_TRUE(xskToc() && xskFormObsidian() && xskWindows() && xskEditorWindows() && DialogSkin());
    const TClass Glyphs = TXCustomGlyphGroupSkinData::StaticClass();
    const TClass Forms = TXCustomFormSkinData::StaticClass();
    // Each case gives the skin searched, the name, the class wanted and the data expected. nullptr
    // marks a lookup that must fail: lowercase spellings, "Form" in the application skin, and
    // "TocGlyphGroup" in the dialog skin.
    const struct {
        XSkin::TXSkin* Skin;
        const char16_t* Name;
        TClass Class;
        TXSkinData* Expected;
    } Cases[] = {
        { AppSkin(), u"GlyphGroup", Glyphs, xskWindows()->GlyphGroup() },
        { AppSkin(), u"TocGlyphGroup", Glyphs, xskToc()->TocGlyphGroup() },
        { AppSkin(), u"glyphgroup", Glyphs, nullptr },
        { AppSkin(), u"Form", Forms, nullptr },
        { DialogSkin(), u"GlyphGroup", Glyphs, xskFormObsidian()->GlyphGroup() },
        { DialogSkin(), u"Form", Forms, xskFormObsidian()->Form() },
        { DialogSkin(), u"PopForm", Forms, xskFormObsidian()->PopForm() },
        { DialogSkin(), u"CapSysGroup", Glyphs, xskFormObsidian()->CapSysGroup() },
        { DialogSkin(), u"CapToolGroup", Glyphs, xskFormObsidian()->CapToolGroup() },
        { DialogSkin(), u"CapButtonGroup", Glyphs, xskFormObsidian()->CapButtonGroup() },
        { DialogSkin(), u"TocGlyphGroup", Glyphs, nullptr },
        { DialogSkin(), u"form", Forms, nullptr },
    };
    for (const auto& C : Cases)
        EXPECT_EQ(C.Skin->FindSkinData(C.Name, C.Class), C.Expected) << Testing::U8(C.Name);
    // Finds the dialog skin only because SetUp registered it under that exact name.
    EXPECT_EQ(FindSkinExact(u"Skin"), DialogSkin());

    // The dialog skin lists its data in the order the unit added them.
    const char16_t* Order[] = { u"Form", u"PopForm", u"CapSysGroup", u"CapToolGroup", u"CapButtonGroup",
        u"GlyphGroup" };
    // The loop below reads by index, so this count is what catches an added or dropped entry.
    ASSERT_EQ(DialogSkin()->SkinDataList()->Count(), 6);
    for (Integer I = 0; I < 6; ++I)
        EXPECT_EQ(DialogSkin()->SkinDataList()->Items(I)->Name(), Order[I]);

    // The application skin's glyph group offers its own pictures and the
    // editor's; the dialog skin's only its own.
    auto* App = DynamicCast<TXCustomGlyphGroupSkinData>(AppSkin()->FindSkinData(u"GlyphGroup", Glyphs));
    auto* Dialog = DynamicCast<TXCustomGlyphGroupSkinData>(DialogSkin()->FindSkinData(u"GlyphGroup", Glyphs));
    auto* Toc = DynamicCast<TXCustomGlyphGroupSkinData>(AppSkin()->FindSkinData(u"TocGlyphGroup", Glyphs));
    ASSERT_TRUE(App && Dialog && Toc);
    for (const char16_t* Name : { u"options", u"text", u"cut", u"bold", u"print", u"icon" })
        EXPECT_GE(App->IndexOfImage(Name), 0) << Testing::U8(Name);
    // "options" leads both glyph groups. In the application group the editor's pictures follow the
    // module's own, with "cut" at index 2, while "bold" is absent from the dialog group.
    EXPECT_EQ(App->IndexOfImage(u"options"), 0);
    EXPECT_EQ(App->IndexOfImage(u"cut"), 2) << "appended after the module's own";
    EXPECT_EQ(Dialog->IndexOfImage(u"options"), 0);
    EXPECT_EQ(Dialog->IndexOfImage(u"bold"), -1);
    EXPECT_GE(Toc->IndexOfImage(u"download"), 0);
    // Fixed image counts of the two tool image lists; adding or removing an image changes them.
    EXPECT_EQ(xskEditorWindows()->ToolImages()->Images()->Count(), 14);
    EXPECT_EQ(xskWindows()->ToolImages()->Images()->Count(), 16);

    // The square buttons: 48 pixels, "Off" 23; the hot look for the
    // toc buttons under the pointer.
    TXImageCollection* Squares = xskFormObsidian()->GroupImages()->Images();
    // Seven square images in a fixed order, which the loop checks by index against Square.
    ASSERT_EQ(Squares->Count(), 7);
    const char16_t* Square[] = { u"Hot_SqBtn", u"Off_SqBtn", u"On_SqBtn", u"Mix_SqBtn", u"HotOn_SqBtn", u"HotMix_SqBtn",
        u"Mask_SqBtn" };
    for (Integer I = 0; I < 7; ++I) {
        EXPECT_EQ(Squares->Items(I)->GetName(), Square[I]);
        // Index 1 is Off_SqBtn, the only one 23 pixels wide; the other six are 48.
        EXPECT_EQ(Squares->Items(I)->ImageData()->Width(), I == 1 ? 23 : 48) << Testing::U8(Square[I]);
    }
    auto* TocData = xskToc()->TocGlyphGroup();
    // The toc group paints in Windows style; its hot and pressed states share the light blue
    // images, and hot-on uses the blue ones.
    EXPECT_EQ(TocData->PaintType(), ptWindows);
    EXPECT_EQ(TocData->ImageData()->Images(cstHot), xskToc()->LBlueImages());
    EXPECT_EQ(TocData->ImageData()->Images(cstPress), xskToc()->LBlueImages());
    EXPECT_EQ(TocData->ImageData()->Images(cstHotOn), xskToc()->BlueImages());
    EXPECT_EQ(xskFormObsidian()->CapToolGroup()->ImageData()->ImageIndex(cstHotOn), 4);
    EXPECT_EQ(xskFormObsidian()->CapToolGroup()->ImageData()->imgRgn(), 6);
    EXPECT_EQ(xskFormObsidian()->GlyphGroup()->ImageData()->imgRgn(), -1);
}

// Shows the information dialog in the "Skin" style and checks its form data, colours,
// translucency, caption bar and painted frame.
TEST_F(SkinModules, ASkinDialogIsDarkAndTranslucentWithTheDialogCaptionBar)
{
    TOwnedPtr<TXFotoInfoDialog> Dialog = DarkDialog();
    ASSERT_TRUE(Dialog->ShowForm());
    Pump();
    auto* Form = DynamicCast<TXForm>(Dialog->Form());
    ASSERT_TRUE(Form);
    EXPECT_EQ(Form->SkinData(), xskFormObsidian()->Form());
    // The form is 0x282828 at alpha 220, over a companion that is black at alpha 128.
    EXPECT_EQ(Form->Color(), TColor(0x282828));
    EXPECT_EQ(Form->AlphaBlendValue(), 220);
    ASSERT_TRUE(Form->Companion());
    EXPECT_EQ(Form->Companion()->Color(), clBlack);
    EXPECT_EQ(Form->Companion()->AlphaBlendValue(), 128);
    auto* Bar = DynamicCast<TXCapDialogA>(Form->CaptionFrame());
    ASSERT_TRUE(Bar);
    EXPECT_EQ(Bar->ClassName(), u"TXCapDialogA");
    EXPECT_EQ(Bar->SysBtnGroup()->SkinData(), xskFormObsidian()->CapSysGroup());
    // The frame around the content is the skin's colour.
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    ASSERT_TRUE(GetWindowBitmap(Form->Handle(), Bmp.get()));
    // The bottom-left pixel and the right edge at mid-height must both show the form colour,
    // comparing only the low 24 bits.
    EXPECT_EQ(Bmp->Pixel(0, Bmp->Height() - 1) & 0xFFFFFF, 0x282828u);
    EXPECT_EQ(Bmp->Pixel(Bmp->Width() - 1, Bmp->Height() / 2) & 0xFFFFFF, 0x282828u);
    Dialog->CloseDialog(1);
}

// Saves pictures of the dark dialog, the thumbnail strip and the editor's format bar at 96 and 144
// dpi, one file per dpi.
TEST_F(SkinModules, GalleryOfTheDarkSkinAndTheEditorToolBar)
{
    for (const Integer Dpi : { 96, 144 }) {
        // TScopedDpi ends with each pass, but the screen's dpi and shared fonts set below persist
        // until TearDown restores 96.
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        {
            // The dialog and the strip live only in this block, so both are gone before the
            // editor's bar is built.
            TOwnedPtr<TXFotoInfoDialog> Dialog = DarkDialog();
            ASSERT_TRUE(Dialog->ShowForm());
            Pump();
            Save(DynamicCast<TWinControl>(Dialog->Form())->Handle(),
                "gallery-dark-skin-" + std::to_string(Dpi) + ".png");
            Dialog->CloseDialog(1);
            // The thumbnail strip, whose pictures stand on the skin.
            TOwnedPtr<TXFotoThnDialog> Strip(New<TXFotoThnDialog>(static_cast<TComponent*>(nullptr)));
            Strip->XStyle()->SetSkinStyle(u"Skin");
            // Five demo thumbnails fill the strip before it is shown.
            AddDemoThumbnails(Strip->Images(), 5);
            ASSERT_TRUE(Strip->ShowForm());
            Pump();
            Save(Strip->Form()->Handle(), "gallery-dark-skin-strip-" + std::to_string(Dpi) + ".png");
            Strip->CloseDialog(2);
        }
        {
            // The editor's bar on a form of the application skin: its
            // groups find "GlyphGroup" there.
            TOwnedPtr<TXForm> Host(New<TXForm>(static_cast<TComponent*>(nullptr)));
            // Sizes are given at 96 dpi and scaled with MulDiv, e.g. at 144 dpi 380 x 90 becomes
            // 570 x 135 and the font height -12 becomes -18.
            Host->SetBounds(50, 50, MulDiv(380, Dpi, 96), MulDiv(90, Dpi, 96));
            Host->Font()->SetHeight(-MulDiv(12, Dpi, 96));
            // Owned by Host, so the bar is destroyed with the form at the end of the block.
            auto* Bar = New<TXEditorFormatFre>(Host.get());
            Bar->ScaleBy(Dpi, 96);
            Bar->SetAlign(alTop);
            Bar->SetParent(Host.get());
            Host->Show();
            Pump();
            // Sent after the form is shown, so the bar's groups look up their skin data again; the
            // following Pump lets them repaint.
            BroadcastSkinChanged(Host.get());
            Pump();
            // The bar must use the application skin's glyph group before its buttons' looks are
            // worth saving.
            ASSERT_EQ(Bar->BBtn()->Group()->SkinData(), xskWindows()->GlyphGroup());
            // Bold on, italic mixed, centred: the square buttons' looks.
            Bar->BBtn()->SetCheckState(cstOn);
            Bar->IBtn()->SetCheckState(cstMix);
            Bar->AlignCenterBtn()->SetCheckState(cstOn);
            Pump();
            Save(Host->Handle(), "gallery-editor-toolbar-" + std::to_string(Dpi) + ".png");
        }
    }
}
