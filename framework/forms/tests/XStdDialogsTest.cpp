// The picture dialog and its clipboard copy, the tab-page dialog and the
// caption bars with system glyphs, with their gallery.
#include "framework/forms/tests/FormsTestSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/core/XSpark.App.h"
#include "framework/forms/XCapToolAFr.h"
#include "framework/forms/XStdD.h"
#include "framework/forms/XStdImageD.h"
#include "framework/graphics/XSkin.h"
#include "framework/graphics/XSpark.Skin.Data.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Clipboard.h"
#include <cmath>

using namespace FormsTests;

namespace {

// A page: a frame of one colour with a caption of its own.
class TColourFrame : public TFrame {
    X_CLASS(TColourFrame, TFrame)
public:
    void Create(TComponent* AOwner) override
    {
        inherited::Create(AOwner);
        // A fixed 200 x 100 start size; in a tab sheet the frame is later stretched to the sheet's
        // client rect, as the tab-page test expects.
        SetBounds(0, 0, 200, 100);
    }
};
X_REGISTER_CLASS(TColourFrame)

class TPageDialog : public TXCustomDialog {
    // A page dialog of the tab tests: its caption comes from Title and it records each close that
    // happens while its frame exists.
    X_CLASS_TEMPLATE(TPageDialog, TXCustomDialog, u"TPageDialog")
public:
    void InitDialog() override { SetFrameClass(TColourFrame::StaticClass()); }
    void LoadFormData() override
    {
        if (ContentFrame())
            ContentFrame()->SetColor(Colour);
    }
    void LanguageChanged() override
    {
        // Title becomes the default caption before the base class handles the language change,
        // which is how a renamed page reaches its tab after NotifyLanguageListeners.
        SetDefaultCaption(Title);
        inherited::LanguageChanged();
    }
    bool CloseDialog(Integer ModalResult) override
    {
        // Only closes while the frame exists are recorded, so a close after the page was already
        // taken down leaves Closes unchanged; the tests expect one entry per shown run.
        if (ContentFrame())
            Closes.push_back(ModalResult);
        return inherited::CloseDialog(ModalResult);
    }
    String Title;
    // clWhite until MakeTabs gives each page its own colour.
    TColor Colour = clWhite;
    std::vector<Integer> Closes;
};

// A picture dialog of the gallery: the picture in a frame.
class TPictureDialog : public TXCustomImageDialog {
    X_CLASS_TEMPLATE(TPictureDialog, TXCustomImageDialog, u"TPictureDialog")
public:
    // The base setup runs first, then the picture dialog gets a plain frame, the TXCmdClose
    // command frame, the TXCapCloseA caption bar and the test skin style.
    void InitDialog() override
    {
        inherited::InitDialog();
        SetFrameClass(TFrame::StaticClass());
        SetCommandFrameClass(TXCmdClose::StaticClass());
        XStyle()->SetCaptionFrameClass(TXCapCloseA::StaticClass());
        XStyle()->SetSkinStyle(u"FormsTest");
    }
};

// A 40 x 20 picture: the left half red, the right half blue, its top
// five rows clear.
TOwnedPtr<TPngImage> TwoColourPicture()
{
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetSize(40, 20);
    Bmp->FillRect(Rect(0, 0, 20, 20), 0x0000FF);
    Bmp->FillRect(Rect(20, 0, 40, 20), 0xFF0000);
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->Assign(Bmp.get());
    // Alpha is added after the colours are assigned; rows 0 to 4 are fully transparent and the
    // rest opaque, so a copy laid on a background shows the background in its top rows.
    Png->CreateAlpha();
    for (Integer Y = 0; Y < 20; ++Y)
        for (Integer X = 0; X < 40; ++X)
            Png->AlphaScanline(Y)[X] = Y < 5 ? 0 : 255;
    return Png;
}

// The picture the clipboard holds, null when none.
TOwnedPtr<TBitmap> ClipboardPicture()
{
    // The CF_BITMAP bytes are decoded as a PNG stream; with no such data the result is null.
    const std::optional<std::string> Bytes = GetClipboardData(CF_BITMAP);
    if (!Bytes)
        return nullptr;
    TOwnedPtr<TMemoryStream> Stream(MakeOwned<TMemoryStream>());
    Stream->WriteBuffer(Bytes->data(), Int64(Bytes->size()));
    // WriteBuffer leaves the position at the end, so it is rewound before the PNG reads from it.
    Stream->SetPosition(0);
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->LoadFromStream(Stream.get());
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->Assign(Png.get());
    return Bmp;
}

void SetClipboardText(const std::string& Text)
{
    // Text is put on an emptied clipboard so later checks can tell a replaced clipboard from a
    // kept one.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, Text);
    CloseClipboard();
}

class StdDialogs : public TSkinnedFixture {
protected:
    void TearDown() override
    {
        // The tab dialog is freed before the page dialogs it lists, then the application title set
        // by MakeTabs is cleared for later tests.
        FreeAndNil(Tabs);
        for (TPageDialog*& Page : Pages)
            FreeAndNil(Page);
        Application->SetTitle(u"");
        TSkinnedFixture::TearDown();
    }
    // A tab-page dialog of three page dialogs "General", "Print", "Sounds".
    void MakeTabs()
    {
        // The tab dialog's form caption is expected to show this application title.
        Application->SetTitle(u"Lumeno");
        Tabs = New<TXTabPageDialog>(nullptr);
        Tabs->SetoptSilentError(true);
        Tabs->SetDlgWidth(400);
        Tabs->SetDlgHeight(300);
        const std::pair<const char16_t*, TColor> Made[] = { { u"General", 0x00E0F0FF }, { u"Print", 0x00FFF0E0 },
            { u"Sounds", 0x00E0FFE0 } };
        // Pages is cleared, not freed: callers free the previous dialogs first, as the tests do
        // with FreeAndNil before calling again.
        Pages.clear();
        for (const auto& [Title, Colour] : Made) {
            auto* Page = New<TPageDialog>(nullptr);
            Page->Title = Title;
            Page->Colour = Colour;
            // LanguageChanged is called by hand so each page has its caption before it is added to
            // the tabs.
            Page->LanguageChanged();
            Pages.push_back(Page);
            Tabs->PageDialogs()->Add(Page);
        }
    }
    std::vector<String> TabTexts()
    {
        std::vector<String> Texts;
        for (Integer I = 0; I < Tabs->PageControl()->PageCount(); ++I)
            Texts.push_back(Tabs->PageControl()->Pages(I)->Caption());
        return Texts;
    }
    // A click on the tab of page Index, as the user gives it.
    void ClickTab(Integer Index)
    {
        // Aims at the centre of the tab's rectangle in screen coordinates: a tab rect of (2,
        // 2)-(62, 22) gives client point (32, 12). Press and release are posted as real input, and
        // Pump lets the page control handle them before the test reads its state.
        TPageControl* Control = Tabs->PageControl();
        const TRect R = Control->TabRect(Index);
        const TPoint P = Control->ClientToScreen({ (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2 });
        PostInput(TInputEvent::ButtonEvent({ P.X, P.Y }, mbiLeft, true));
        PostInput(TInputEvent::ButtonEvent({ P.X, P.Y }, mbiLeft, false));
        Pump();
    }

    TXTabPageDialog* Tabs = nullptr;
    std::vector<TPageDialog*> Pages;
};

}

// ---- picture dialog ----

TEST_F(StdDialogs, APictureGoesToTheClipboardAtItsOwnSizeOrStretchedOnItsBackground)
{
    // One picture dialog serves every case; each copy replaces the clipboard contents.
    TOwnedPtr<TXCustomImageGroupDialog> Dialog(New<TXCustomImageGroupDialog>(nullptr));
    ASSERT_TRUE(Dialog->Image()->LoadFromObject(TwoColourPicture().get()));
    // In these cases a size is used only when both sides are positive; a zero or negative side
    // copies the picture at its own 40 x 20. Otherwise the picture is stretched, as in 20 x 60,
    // where column 1 stays red and column 18 blue.
    const struct {
        Integer Width, Height;
        Integer WantWidth, WantHeight;
    } Cases[] = {
        { 0, 0, 40, 20 },
        { 0, 50, 40, 20 },
        { 80, -1, 40, 20 },
        { 80, 40, 80, 40 },
        { 20, 60, 20, 60 },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.Width) + " x " + std::to_string(Case.Height));
        SetClipboardText("before");
        // The last argument is the background colour laid under the picture's transparent rows.
        ASSERT_TRUE(Dialog->CopyImageToClipboard(Case.Width, Case.Height, 0x00F0E0D0));
        EXPECT_FALSE(GetClipboardData(CF_UNICODETEXT)) << "the clipboard holds the picture alone";
        TOwnedPtr<TBitmap> Copy = ClipboardPicture();
        ASSERT_TRUE(Copy);
        ASSERT_EQ(Copy->Width(), Case.WantWidth);
        ASSERT_EQ(Copy->Height(), Case.WantHeight);
        // The clear rows show the background; the halves keep their colours.
        EXPECT_EQ(Copy->Pixel(Case.WantWidth / 2, 0), TColor(0x00F0E0D0));
        EXPECT_EQ(Copy->Pixel(1, Case.WantHeight - 2), TColor(0x0000FF));
        EXPECT_EQ(Copy->Pixel(Case.WantWidth - 2, Case.WantHeight - 2), TColor(0xFF0000));
    }

    // Nothing to copy, or a size beyond the picture cap: the clipboard keeps
    // what it held.
    SetClipboardText("kept");
    EXPECT_FALSE(Dialog->CopyImageToClipboard(100000, 100000, clWhite));
    // A dialog that never loaded a picture has nothing to copy, whatever the size.
    TOwnedPtr<TXCustomImageDialog> Empty(New<TXCustomImageDialog>(nullptr));
    EXPECT_FALSE(Empty->CopyImageToClipboard(0, 0, clWhite));
    EXPECT_FALSE(Empty->CopyImageToClipboard(10, 10, clWhite));
    // The text set before the three failed copies must still be there.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT).value_or(""), "kept");
}

TEST_F(StdDialogs, APictureDialogIsCaptionedPictureUnlessGivenACaption)
{
    TOwnedPtr<TPictureDialog> Dialog(New<TPictureDialog>(nullptr));
    // The caption is read from the shown form, so ShowForm must succeed first.
    ASSERT_TRUE(Dialog->ShowForm());
    EXPECT_EQ(Dialog->Form()->Caption(), u"Picture");
    // A language notification keeps the default caption.
    NotifyLanguageListeners();
    EXPECT_EQ(Dialog->Form()->Caption(), u"Picture");
    Dialog->SetCaption(u"Lake at dawn");
    EXPECT_EQ(Dialog->Form()->Caption(), u"Lake at dawn");
    Dialog->CloseDialog(2);
}

// ---- tab-page dialog ----

TEST_F(StdDialogs, TheTabPageDialogShowsEachPageDialogOnItsTabAndOpensTheRememberedPage)
{
    // Indices 0 to 2 open the remembered page; any other value, 3 and beyond or negative, opens
    // page 0.
    const struct {
        Integer Remembered, Opened;
    } Cases[] = { { 0, 0 }, { 2, 2 }, { 1, 1 }, { 3, 0 }, { 99, 0 }, { -1, 0 }, { -7, 0 } };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Remembered);
        // Each case builds a new tab dialog and page dialogs, freed again at the end of the loop.
        MakeTabs();
        Tabs->SetPageIndex(Case.Remembered);
        ASSERT_TRUE(Tabs->ShowForm());
        Pump();
        TXWinForm* Form = Tabs->Form();
        ASSERT_TRUE(Form);
        EXPECT_EQ(Form->Caption(), u"Lumeno");
        EXPECT_EQ(Form->ClientWidth(), 400);
        EXPECT_EQ(Form->ClientHeight(), 300);
        ASSERT_TRUE(Tabs->PageControl());
        EXPECT_EQ(Tabs->PageControl()->Parent(), Form);
        EXPECT_EQ(Tabs->PageControl()->Align(), alClient);
        EXPECT_EQ(TabTexts(), (std::vector<String> { u"General", u"Print", u"Sounds" }));
        EXPECT_EQ(Tabs->PageControl()->ActivePageIndex(), Case.Opened);
        EXPECT_EQ(Tabs->ActivePageDialog(), Pages[size_t(Case.Opened)]);
        for (Integer I = 0; I < 3; ++I) {
            TPageDialog* Page = Pages[size_t(I)];
            TTabSheet* Sheet = Tabs->PageControl()->Pages(I);
            // Each page dialog is hosted on its own tab sheet, in the order the dialogs were
            // added.
            EXPECT_EQ(Page->HostControl(), Sheet);
            ASSERT_TRUE(Page->ContentFrame());
            EXPECT_EQ(Page->ContentFrame()->Parent(), Sheet);
            // Only the open page shows; each frame fills its sheet.
            EXPECT_EQ(Sheet->Visible(), I == Case.Opened) << I;
            EXPECT_EQ(Page->ContentFrame()->BoundsRect(), Sheet->ClientRect()) << I;
        }
        // Closing closes every page with 1 and takes their sheets away.
        Tabs->CloseDialog(2);
        EXPECT_EQ(Tabs->LastResult(), 2);
        EXPECT_EQ(Tabs->PageControl(), nullptr);
        for (TPageDialog* Page : Pages) {
            EXPECT_EQ(Page->Closes, std::vector<Integer> { 1 });
            EXPECT_EQ(Page->HostControl(), nullptr);
            EXPECT_EQ(Page->ContentFrame(), nullptr);
        }
        // Freed here so the next MakeTabs starts from nothing; TearDown's FreeAndNil then sees
        // nulls.
        FreeAndNil(Tabs);
        for (TPageDialog*& Page : Pages)
            FreeAndNil(Page);
    }
}

TEST_F(StdDialogs, TheTabPageDialogAsksBeforeAPageChangesAndTellsAfter)
{
    MakeTabs();
    std::vector<std::pair<std::string, TXCustomDialog*>> Heard;
    bool Allow = false;
    // The change handler hears the page control as sender and the page dialog being left;
    // AllowChange decides whether the tab moves.
    Tabs->OnPageChange = [&](TObject* Sender, TXCustomDialog* Dialog, bool& AllowChange) {
        EXPECT_EQ(Sender, Tabs->PageControl());
        Heard.push_back({ "change", Dialog });
        AllowChange = Allow;
    };
    // The changed handler hears the page dialog now shown.
    Tabs->OnPageChanged = [&](TObject* Sender, TXCustomDialog* Dialog) { Heard.push_back({ "changed", Dialog }); };
    ASSERT_TRUE(Tabs->ShowForm());
    Pump();
    // Opening the page is no change.
    EXPECT_TRUE(Heard.empty());
    // With Allow false the first click is refused and page 0 stays open; the second click, now
    // allowed, asks again about page 0 and then reports page 2.
    ClickTab(2);
    EXPECT_EQ(Tabs->PageControl()->ActivePageIndex(), 0);
    Allow = true;
    ClickTab(2);
    EXPECT_EQ(Tabs->PageControl()->ActivePageIndex(), 2);
    using THeard = std::vector<std::pair<std::string, TXCustomDialog*>>;
    EXPECT_EQ(Heard, (THeard { { "change", Pages[0] }, { "change", Pages[0] }, { "changed", Pages[2] } }));

    // A language change captions the tabs anew, from the page dialogs.
    Pages[1]->Title = u"Printing";
    // The new application title and the new Title of the second page reach the form and the tab
    // only through NotifyLanguageListeners.
    Application->SetTitle(u"Lumeno 2");
    NotifyLanguageListeners();
    EXPECT_EQ(TabTexts(), (std::vector<String> { u"General", u"Printing", u"Sounds" }));
    EXPECT_EQ(Tabs->Form()->Caption(), u"Lumeno 2");

    // A page dialog freed while shown leaves the list; the rest close as
    // before.
    FreeAndNil(Pages[1]);
    EXPECT_EQ(Tabs->PageDialogs()->Count(), 2);
    Tabs->CloseDialog(1);
    EXPECT_EQ(Pages[0]->Closes, std::vector<Integer> { 1 });
    EXPECT_EQ(Pages[2]->Closes, std::vector<Integer> { 1 });
}

TEST_F(StdDialogs, TheTabPageDialogRunsModallyAndAHandlerMayFreeIt)
{
    MakeTabs();
    // TModalScript runs its steps while Execute's modal loop is running; the first step checks the
    // pages and ends the loop with modal result 1.
    Testing::TModalScript Player;
    Player.Start({ [&] {
        ASSERT_TRUE(Tabs->PageControl());
        EXPECT_EQ(Tabs->PageControl()->PageCount(), 3);
        Tabs->Form()->SetModalResult(1);
    } });
    // Execute is expected to return the modal result, after every page dialog was closed once with
    // 1.
    EXPECT_EQ(Tabs->Execute(), 1);
    for (TPageDialog* Page : Pages)
        EXPECT_EQ(Page->Closes, std::vector<Integer> { 1 });
    // The form of a dynamic dialog went with its page control.
    EXPECT_EQ(Tabs->Form(), nullptr);
    EXPECT_EQ(Tabs->PageControl(), nullptr);

    // A second run opens the pages again; a page change frees the dialog.
    Tabs->OnPageChanged = [&](TObject*, TXCustomDialog*) { FreeAndNil(Tabs); };
    // The click on tab 1 fires OnPageChanged, which frees Tabs from inside the modal run; Execute
    // is expected to return 2 and leave the pointer null.
    Player.Start({ [&] { ClickTab(1); } });
    EXPECT_EQ(Tabs->Execute(), 2);
    EXPECT_EQ(Tabs, nullptr);
    for (TPageDialog* Page : Pages) {
        EXPECT_EQ(Page->HostControl(), nullptr);
        // Each page has now been closed twice, once per run, and none keeps a host.
        EXPECT_EQ(Page->Closes.size(), 2u);
    }

    // A page dialog that frees itself as it is shown leaves the tabs.
    for (TPageDialog*& Page : Pages)
        FreeAndNil(Page);
    MakeTabs();
    // This page frees itself from its OnShow, during ShowForm; the tab dialog carries on with the
    // other two and opens page 0.
    Pages[1]->OnShow = [&](TObject*) { FreeAndNil(Pages[1]); };
    ASSERT_TRUE(Tabs->ShowForm());
    EXPECT_EQ(Pages[1], nullptr);
    EXPECT_EQ(Tabs->PageDialogs()->Count(), 2);
    EXPECT_EQ(Tabs->ActivePageDialog(), Pages[0]);
    Tabs->CloseDialog(1);
    EXPECT_EQ(Pages[2]->Closes, std::vector<Integer> { 1 });
}

// ---- caption bars ----

namespace {

// Skin data "CapSysGroup" of the form skin: white glyphs drawn at twice
// their size, so they stay sharp at 144 dpi.
class CaptionBars : public StdDialogs {
protected:
    void SetUp() override
    {
        StdDialogs::SetUp();
        // The images box takes the off-state prefix before CapSys, while the glyph group below
        // refers to its images as CapSys.
        auto* Box = New<TXSkinImagesBox>(Holder);
        Box->SetImagesName(StateImagePrefix(cstOff) + u"CapSys");
        AppSkin()->ImagesList()->Add(Box);
        // The app badge is 42 x 48, twice the 21 x 24 the system glyph is expected to have.
        AddGlyph(Box, u"app", 42, 48, 0x0040A0FF, [](TCanvas* C) {
            // A round badge: a polygon of 24 corners.
            std::vector<TPoint> Round;
            // Corners every 15 degrees on a circle of radius 15 around (21, 24): I = 0 gives (36,
            // 24) and I = 6 gives (21, 39).
            for (Integer I = 0; I < 24; ++I)
                Round.push_back({ 21 + Integer(std::lround(15 * std::cos(I * 3.14159265 / 12))),
                    24 + Integer(std::lround(15 * std::sin(I * 3.14159265 / 12))) });
            C->Polygon(Round);
        });
        AddGlyph(Box, u"help", 40, 40, clWhite, [](TCanvas* C) {
            // A negative height sets the character height, here 30 pixels.
            C->Font()->SetHeight(-30);
            C->Font()->SetStyle(StyleBit(fsBold));
            C->Brush()->SetStyle(bsClear);
            C->TextOut(12, 3, u"?");
        });
        AddGlyph(Box, u"mini", 40, 40, clWhite, [](TCanvas* C) { C->FillRect(Rect(10, 26, 30, 30)); });
        AddGlyph(Box, u"maxi", 40, 40, clWhite, [](TCanvas* C) {
            C->FillRect(Rect(10, 10, 30, 14));
            C->Pen()->SetWidth(2);
            C->Brush()->SetStyle(bsClear);
            C->Rectangle(Rect(10, 10, 30, 30));
        });
        AddGlyph(Box, u"close", 40, 40, clWhite, [](TCanvas* C) {
            C->MoveTo(11, 11);
            C->LineTo(29, 29);
            C->MoveTo(29, 11);
            C->LineTo(11, 29);
        });
        auto* Glyphs = New<TXGlyphGroupSkinData>(Holder);
        Glyphs->SetName(u"CapSysGroup");
        Glyphs->ImageData()->SetImagesName(u"CapSys");
        // The glyph group is added to the form skin, where the bars are expected to find
        // CapSysGroup.
        Skin->AddSkinData(Glyphs);
    }
    // A glyph picture in Color, its opacity the white Draw paints on black.
    static void AddGlyph(TXSkinImagesBox* Box, const String& Name, Integer Width, Integer Height, TColor Color,
        const std::function<void(TCanvas*)>& Draw)
    {
        // Draw paints white on black in Mask; each pixel's low byte becomes the alpha of a picture
        // filled wholly with Color, so white strokes are opaque, black is clear and grey pixels
        // partly opaque.
        TOwnedPtr<TBitmap> Mask(MakeOwned<TBitmap>());
        Mask->SetSize(Width, Height);
        Mask->FillRect(Rect(0, 0, Width, Height), clBlack);
        TCanvas* C = Mask->Canvas();
        C->Pen()->SetColor(clWhite);
        // The close glyph's lines are drawn with this 4-pixel pen; the maxi glyph narrows it to 2.
        C->Pen()->SetWidth(4);
        C->Brush()->SetColor(clWhite);
        C->Font()->SetColor(clWhite);
        Draw(C);
        TOwnedPtr<TBitmap> Fill(MakeOwned<TBitmap>());
        Fill->SetSize(Width, Height);
        Fill->FillRect(Rect(0, 0, Width, Height), Color);
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->Assign(Fill.get());
        Png->CreateAlpha();
        for (Integer Y = 0; Y < Height; ++Y)
            for (Integer X = 0; X < Width; ++X)
                Png->AlphaScanline(Y)[X] = Byte(Mask->Pixel(X, Y) & 0xFF);
        TXImageItem* Item = Box->Images()->Add();
        // The display name is the image name each glyph is expected to report, such as close.
        Item->SetDisplayName(Name);
        EXPECT_TRUE(Item->ImageData()->LoadFromObject(Png.get()));
    }
    // A shown skinned form with the bar of Class.
    TXCapDialogA* Bar(TClass Class, const String& Caption = u"Wallpaper settings")
    {
        // Each call makes and shows a new form; the result is null when the caption frame's class
        // does not derive from TXCapDialogA.
        TXForm* F = NewForm();
        F->SetCaption(Caption);
        F->Style()->SetCaptionFrameClass(Class);
        Skinned(F);
        F->Show();
        Pump();
        return DynamicCast<TXCapDialogA>(F->CaptionFrame());
    }
};

// A frame dialog with a caption bar of the class the test names.
class TCaptionedDialog : public TXCustomDialog {
    X_CLASS_TEMPLATE(TCaptionedDialog, TXCustomDialog, u"TCaptionedDialog")
public:
    // Read by InitDialog, so it must be set before each dialog is created; the close-glyph test
    // clears it when done.
    static inline TClass NextBar = nullptr;
    void InitDialog() override
    {
        SetFrameClass(TColourFrame::StaticClass());
        SetCommandFrameClass(TXCmdOKCancel::StaticClass());
        XStyle()->SetCaptionFrameClass(NextBar);
        XStyle()->SetSkinStyle(u"FormsTest");
    }
};

}

TEST_F(CaptionBars, EveryBarIsStreamedByNameAndGivesItsGlyphsTagsAndCursors)
{
    const struct {
        const char16_t* Name;
        Integer CloseTag;
        bool MoveCursor, Tool;
    } Cases[] = {
        { u"TXCapDialogA", 2, false, false },
        { u"TXCapCloseA", 1, false, false },
        { u"TXCapDialogAM", 2, true, false },
        { u"TXCapCloseAM", 1, true, false },
        { u"TXCapToolA", 2, false, true },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(StringToUTF8(Case.Name));
        // The class is found from its name alone, so each bar must be registered under that name.
        const TClass Class = GetClass(Case.Name);
        ASSERT_TRUE(Class);
        TXCapDialogA* B = Bar(Class);
        ASSERT_TRUE(B);
        EXPECT_EQ(B->Height(), 22);
        EXPECT_EQ(B->Align(), alTop);
        ASSERT_TRUE(B->SysBtnGroup());
        EXPECT_EQ(B->SysBtnGroup()->SkinDataName(), u"CapSysGroup");
        EXPECT_NE(B->SysBtnGroup()->SkinData(), nullptr) << "found in the form's skin";
        // Every bar gets the same glyphs and tags; only the close glyph's tag depends on the bar
        // class, and only the close glyph is shown by default.
        const struct {
            TXGlyph* Glyph;
            Integer Tag;
            const char16_t* Image;
            bool Shown;
        } Glyphs[] = {
            { B->SysBtn(), -2, u"app", false },
            { B->HelpBtn(), -6, u"help", false },
            { B->MiniBtn(), -5, u"mini", false },
            { B->MaxiBtn(), -4, u"maxi", false },
            { B->CloseBtn(), Case.CloseTag, u"close", true },
        };
        for (const auto& G : Glyphs) {
            ASSERT_TRUE(G.Glyph);
            EXPECT_EQ(G.Glyph->Tag(), G.Tag) << StringToUTF8(G.Image);
            EXPECT_EQ(G.Glyph->ImageName(), G.Image);
            EXPECT_EQ(G.Glyph->Visible(), G.Shown);
            EXPECT_EQ(G.Glyph->Cursor(), crHandPoint);
            EXPECT_EQ(G.Glyph->Group(), B->SysBtnGroup());
        }
        // 21 x 24 is half the app picture's 42 x 48.
        EXPECT_EQ(B->SysBtn()->Width(), 21);
        EXPECT_EQ(B->SysBtn()->Height(), 24);
        // TXCapDialogAM and TXCapCloseAM show crXHMove over the bar and its caption; the other
        // bars keep the default cursor.
        const TCursor BarCursor = Case.MoveCursor ? crXHMove : crDefault;
        EXPECT_EQ(B->Cursor(), BarCursor);
        EXPECT_EQ(B->CaptionLabel()->Cursor(), BarCursor);
        // Only the tool bar has the two extra groups, each with its own skin data name.
        auto* Tool = DynamicCast<TXCapToolA>(B);
        EXPECT_EQ(Tool != nullptr, Case.Tool);
        if (Tool) {
            EXPECT_EQ(Tool->BtnGroup()->SkinDataName(), u"CapButtonGroup");
            EXPECT_EQ(Tool->BtnGroup()->Width(), 70);
            EXPECT_EQ(Tool->ToolBtnGroup()->SkinDataName(), u"CapToolGroup");
            EXPECT_EQ(Tool->ToolBtnGroup()->Height(), 20);
        }
    }
}

TEST_F(CaptionBars, TheVisibleGlyphsPackToTheRightAndTheCaptionFollowsTheSystemGlyph)
{
    // Lefts from the right edge (0: hidden); the label's left.
    const struct {
        // At 96 dpi each glyph is 20 wide with 2 between, so shown glyphs sit 20, 42, 64 and 86
        // from the right edge in the fixed order close, maxi, mini, help, skipping hidden ones;
        // the label starts at 4, or at 25 after the 21-wide system glyph.
        bool Sys, Help, Mini, Maxi, Close;
        Integer CloseAt, MaxiAt, MiniAt, HelpAt, LabelAt;
    } Cases[] = {
        { false, false, false, false, true, 20, 0, 0, 0, 4 },
        { true, true, false, false, true, 20, 0, 0, 42, 25 },
        { true, true, true, true, true, 20, 42, 64, 86, 25 },
        { false, false, true, true, true, 20, 42, 64, 0, 4 },
        { false, true, false, false, false, 0, 0, 0, 20, 4 },
        { false, true, true, false, false, 0, 0, 20, 42, 4 },
    };
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        for (const auto& Case : Cases) {
            SCOPED_TRACE(std::to_string(Dpi) + " dpi, close at " + std::to_string(Case.CloseAt) + ", help at " +
                std::to_string(Case.HelpAt));
            TXCapDialogA* B = Bar(TXCapDialogA::StaticClass());
            ASSERT_TRUE(B);
            EXPECT_EQ(B->Height(), MulDiv(22, Dpi, 96));
            // Visibility is set by hand and ArrangeButtons called to lay the glyphs out again.
            B->SysBtn()->SetVisible(Case.Sys);
            B->HelpBtn()->SetVisible(Case.Help);
            B->MiniBtn()->SetVisible(Case.Mini);
            B->MaxiBtn()->SetVisible(Case.Maxi);
            B->CloseBtn()->SetVisible(Case.Close);
            B->ArrangeButtons();
            const Integer W = B->ClientWidth();
            // Offsets scale with dpi: at 144 dpi 42 becomes MulDiv(42, 144, 96) = 63, so with all
            // glyphs shown the maxi glyph's left is W - 63.
            const auto At = [&](Integer FromRight) { return W - MulDiv(FromRight, Dpi, 96); };
            const std::pair<TXGlyph*, Integer> Places[] = { { B->CloseBtn(), Case.CloseAt },
                { B->MaxiBtn(), Case.MaxiAt }, { B->MiniBtn(), Case.MiniAt }, { B->HelpBtn(), Case.HelpAt } };
            for (const auto& [Glyph, FromRight] : Places) {
                // The push-button pass leaves the glyphs their size.
                EXPECT_EQ(Glyph->Width(), MulDiv(20, Dpi, 96));
                // Hidden glyphs, marked 0, have no position to check.
                if (FromRight) {
                    EXPECT_EQ(Glyph->Left(), At(FromRight)) << StringToUTF8(Glyph->Name());
                }
            }
            // At 144 dpi the system glyph is 21 scaled, whichever way it rounds.
            const Integer LabelAt = Dpi == 96 ? Case.LabelAt : (Case.Sys ? B->SysBtn()->Width() : 0) + 6;
            EXPECT_EQ(B->CaptionLabel()->Left(), LabelAt);
            // A wider form keeps the glyphs at its right edge.
            auto* F = static_cast<TXForm*>(B->Parent());
            // Growing the form by 100 pixels must move the close glyph along with the bar's right
            // edge.
            F->SetClientSize(F->ClientWidth() + 100, F->ClientHeight());
            Pump();
            if (Case.Close) {
                EXPECT_EQ(B->CloseBtn()->Left() + B->CloseBtn()->Width(), B->ClientWidth());
            }
        }
        ::Screen->SetPixelsPerInch(96);
    }
}

TEST_F(CaptionBars, TheCloseGlyphEndsTheDialogAsCancelOrAsOK)
{
    // Clicked, or pressed by an Esc that nothing in the dialog takes.
    for (const bool ByEscape : { false, true })
        for (const auto& [Class, Result] :
            { std::pair { TXCapDialogA::StaticClass(), 2 }, std::pair { TXCapCloseAM::StaticClass(), 1 } }) {
            SCOPED_TRACE(StringToUTF8(Class->Name) + (ByEscape ? " by Esc" : " by a click"));
            TCaptionedDialog::NextBar = Class;
            TOwnedPtr<TCaptionedDialog> Dialog(New<TCaptionedDialog>(nullptr));
            Testing::TModalScript Player;
            Player.Start({ [&] {
                              auto* Form = static_cast<TXForm*>(Dialog->Form());
                              auto* B = DynamicCast<TXCapDialogA>(Form->CaptionFrame());
                              ASSERT_TRUE(B);
                              if (ByEscape) {
                                  // Cancel would take Esc first: the glyph
                                  // answers for a dialog without one.
                                  TXCommandFrame* Buttons = Dialog->CommandFrame();
                                  // Buttons may be null, so the loop checks it before counting
                                  // controls.
                                  for (Integer I = 0; Buttons && I < Buttons->ControlCount(); ++I)
                                      if (auto* Button = DynamicCast<TCustomButton>(Buttons->Controls(I)))
                                          Button->SetCancel(false);
                                  PostInput(TInputEvent::KeyEvent(VK_ESCAPE, true));
                                  PostInput(TInputEvent::KeyEvent(VK_ESCAPE, false));
                              } else {
                                  // The click goes to the centre of the close glyph, converted
                                  // from the bar's client coordinates to the screen.
                                  const TPoint P =
                                      B->ClientToScreen({ B->CloseBtn()->Left() + B->CloseBtn()->Width() / 2,
                                          B->CloseBtn()->Top() + B->CloseBtn()->Height() / 2 });
                                  PostInput(TInputEvent::ButtonEvent({ P.X, P.Y }, mbiLeft, true));
                                  PostInput(TInputEvent::ButtonEvent({ P.X, P.Y }, mbiLeft, false));
                              }
                              // Player runs its next step after the posted input, moving the
                              // fixture's clock on by 50 so the delayed command reaches the
                              // dialog.
                              Player.PostAfterInput(&Clock);
                          },
                // The dialog hears the command a moment after the click.
                [&] { Clock.Advance(50); } });
            // TXCapDialogA's close glyph ends the dialog with 2 and TXCapCloseAM's with 1, whether
            // clicked or reached by Esc.
            EXPECT_EQ(Dialog->Execute(), Result);
        }
    // Cleared so dialogs made later get no bar class left over from this test.
    TCaptionedDialog::NextBar = nullptr;
}

// ---- gallery ----

namespace {

class StdDialogsGallery : public CaptionBars {
protected:
    void TearDown() override
    {
        ::Screen->SetPixelsPerInch(96);
        // Fonts are set up again after the screen returns to 96 dpi, matching the call in At after
        // raising it.
        InitSharedFonts();
        CaptionBars::TearDown();
    }
    // The screen at Dpi, the form skin's thin dark-blue frame and white
    // captions.
    void At(Integer Dpi)
    {
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        // All four border sides get 3 pixels scaled: 3 at 96 dpi, and MulDiv of 4.5 at 144.
        for (Integer I = 0; I < 4; ++I)
            Data->Border()->SetWidth(I, Word(MulDiv(3, Dpi, 96)));
        Data->Color()->SetcolOn(0x00804020);
        Data->Color()->SetcolOff(0x00A09080);
        Data->CaptionColor()->SetcolOn(clWhite);
        Data->CaptionColor()->SetcolOff(0x00E0E0E0);
    }
    static std::string Name(const char* What, Integer Dpi)
    {
        // For example, Name("picture-dialog", 144) gives picture-dialog-144.png.
        return std::string(What) + "-" + std::to_string(Dpi) + ".png";
    }
    // A label on Parent at (X, Y) in 96-dpi pixels.
    static void Text(TWinControl* Parent, Integer X, Integer Y, const String& Caption)
    {
        const Integer Dpi = ::Screen->PixelsPerInch();
        auto* L = New<TLabel>(Parent);
        L->SetCaption(Caption);
        // Positions are given at 96 dpi and scaled: X = 12 becomes 18 at 144 dpi.
        L->SetLeft(MulDiv(X, Dpi, 96));
        L->SetTop(MulDiv(Y, Dpi, 96));
        // A negative height is the character height: 12 pixels at 96 dpi, 18 at 144.
        L->Font()->SetHeight(-MulDiv(12, Dpi, 96));
        L->SetTransparent(true);
        L->SetParent(Parent);
    }
};

// A lake at dawn, 640 x 400: a sky fading to orange, a sun, dark hills
// and water (larger than the dialog at 144 dpi, so it is shown scaled).
TOwnedPtr<TPngImage> LakePicture()
{
    constexpr Integer W = 640, H = 400;
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetSize(W, H);
    for (Integer Y = 0; Y < H; ++Y) {
        // T runs from 0 at the top to 254 at row 399; the red low byte climbs from 60 to 250 while
        // the high byte falls from 200 to 73, so the top row is 0x00C8783C and the bottom row
        // 0x0049CCFA.
        const Integer T = Y * 255 / H;
        Bmp->FillRect(Rect(0, Y, W, Y + 1), TColor((200 - T / 2) << 16 | (120 + T / 3) << 8 | (60 + T * 3 / 4)));
    }
    for (Integer Y = 0; Y < H; ++Y)
        for (Integer X = 0; X < W; ++X) {
            // A disk of radius 44 around (440, 180) is the sun; the hill and water fills later in
            // the same pass paint over it wherever they reach it.
            const Integer Dx = X - 440, Dy = Y - 180;
            if (Dx * Dx + Dy * Dy < 44 * 44)
                Bmp->FillRect(Rect(X, Y, X + 1, Y + 1), 0x0060D0FF);
            // The hill line follows a sine of X / 80 and moves X / 12 rows up across the width,
            // from 240 at X = 0 to 144 at X = 600; land lies below it down to row 280.
            const Integer Hill = 240 - Integer(50 * std::sin(X / 80.0)) - X / 12;
            if (Y > Hill && Y < 280)
                Bmp->FillRect(Rect(X, Y, X + 1, Y + 1), 0x00304020);
            // Water from row 280 down, lighter by 0x202020 wherever X + Y is a multiple of 9,
            // which gives diagonal streaks.
            if (Y >= 280)
                Bmp->FillRect(Rect(X, Y, X + 1, Y + 1), TColor(0x00805030 + ((X + Y) % 9 == 0 ? 0x00202020 : 0)));
        }
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->Assign(Bmp.get());
    return Png;
}

}

TEST_F(StdDialogsGallery, TabPageDialog)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        At(Dpi);
        MakeTabs();
        Tabs->XStyle()->SetCaptionFrameClass(TXCapDialogA::StaticClass());
        Tabs->XStyle()->SetSkinStyle(u"FormsTest");
        // Page 1 is remembered, so the saved picture shows the Print tab.
        Tabs->SetPageIndex(1);
        ASSERT_TRUE(Tabs->ShowForm());
        Text(Pages[0]->ContentFrame(), 12, 12, u"Start with the desktop");
        Text(Pages[1]->ContentFrame(), 12, 12, u"Printer: Office laser (A4)");
        Text(Pages[1]->ContentFrame(), 12, 36, u"Margins: 10 mm on every side");
        Text(Pages[2]->ContentFrame(), 12, 12, u"Play a sound at reminders");
        auto* Form = static_cast<TXForm*>(Tabs->Form());
        ASSERT_TRUE(Form->CaptionFrame());
        // The 400 client width set by MakeTabs is expected to scale to 600 at 144 dpi.
        EXPECT_EQ(Form->ClientWidth(), MulDiv(400, Dpi, 96));
        Pump();
        SavePicture(Form->Handle(), Name("tab-page-dialog", Dpi));
        // Freed inside the loop so the second pass builds fresh dialogs at the new dpi.
        FreeAndNil(Tabs);
        for (TPageDialog*& Page : Pages)
            FreeAndNil(Page);
        Pump();
    }
}

TEST_F(StdDialogsGallery, CaptionBars)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        At(Dpi);
        struct TPicture {
            const char* Name;
            TClass Class;
            bool All;
        };
        for (const TPicture P : { TPicture { "caption-bar-close", TXCapCloseA::StaticClass(), false },
                 TPicture { "caption-bar-all-glyphs", TXCapToolA::StaticClass(), true } }) {
            // Each picture gets a new form from Bar, with a scaled OK and Cancel command frame
            // added under the bar.
            TXCapDialogA* B = Bar(P.Class, u"Wallpaper settings");
            ASSERT_TRUE(B);
            auto* F = static_cast<TXForm*>(B->Parent());
            TXCommandFrame* Cmd = TXCommandFrame::CreateScaled(TXCmdOKCancel::StaticClass(), F, true);
            Cmd->SetParent(F);
            SetDefaultCommandButton(Cmd, 1);
            F->SetClientSize(MulDiv(360, Dpi, 96), MulDiv(90, Dpi, 96));
            // The tool bar picture also shows the four glyphs hidden by default; ArrangeButtons
            // then places them.
            if (P.All)
                for (TXGlyph* G : { B->SysBtn(), B->HelpBtn(), B->MiniBtn(), B->MaxiBtn() })
                    G->SetVisible(true);
            B->ArrangeButtons();
            // WM_NCACTIVATE with 1 makes the form draw itself as active before the capture.
            F->Perform(WM_NCACTIVATE, 1, 0);
            F->Invalidate();
            Pump();
            SavePicture(F->Handle(), Name(P.Name, Dpi));
        }
    }
}

TEST_F(StdDialogsGallery, PictureDialog)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        At(Dpi);
        TOwnedPtr<TPictureDialog> Dialog(New<TPictureDialog>(nullptr));
        ASSERT_TRUE(Dialog->Image()->LoadFromObject(LakePicture().get()));
        Dialog->SetDlgWidth(340);
        Dialog->SetDlgHeight(220);
        ASSERT_TRUE(Dialog->ShowForm());
        auto* View = New<TXImage>(Dialog->ContentFrame());
        View->SetAlign(alClient);
        // Best fit with resampling scales the lake to the content frame, the view showing the
        // dialog's own image.
        View->SetPosition(ipBestFit);
        View->SetResample(true);
        View->SetImageObject(Dialog->Image());
        View->SetParent(Dialog->ContentFrame());
        auto* Form = static_cast<TXForm*>(Dialog->Form());
        EXPECT_EQ(Form->Caption(), u"Picture");
        Pump();
        SavePicture(Form->Handle(), Name("picture-dialog", Dpi));
        // The view lets go of the dialog's image before the dialog closes and is freed.
        View->SetImageObject(nullptr);
        Dialog->CloseDialog(1);
        Dialog.reset();
        Pump();
    }
}
