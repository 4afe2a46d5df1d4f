/*
 * Each test builds skinned forms, stacks of command frames, a frame dialog, an alpha-style form
 * composed over a drawn wallpaper, a content float, or progress bars, once at 96 and once at 144
 * dpi. For each it checks a few measured facts and saves a picture. Every pass follows the same
 * order: a TScopedDpi, then Begin, which sets the screen's pixels per inch, rebuilds the shared
 * fonts and writes the gallery's skin data, then the controls, then End, which returns to 96 dpi.
 * Sizes are written in 96-dpi pixels and scaled with MulDiv(value, Dpi, 96); for example, 320
 * becomes 480 at 144 dpi.
 */
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/forms/XDlg.h"
#include "framework/forms/XSpark.VCL.Content.h"
#include "framework/forms/XSpark.VCL.Indicators.h"
#include "platform/vcl/StdCtrls.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "framework/graphics/XSpark.VCL.h"
#include "platform/win/Metrics.h"
#include "platform/win/WindowTree.h"

using namespace FormsTests;

namespace {

void SetPx(TBitmap* Bmp, Integer X, Integer Y, TColor C)
{
    // The 1 x 1 rectangle at (X, Y) changes that one pixel.
    Bmp->FillRect({ X, Y, X + 1, Y + 1 }, C);
}

// A frame dialog of the gallery: a plain content frame of 320 x 120 and
// OK / Cancel under it, in a skinned form with a caption frame.
class TGalleryDialog : public TXCustomDialog {
    X_CLASS_TEMPLATE(TGalleryDialog, TXCustomDialog, u"TGalleryDialog")
public:
    // Sets the content and command frame classes, the default caption, the caption-frame class,
    // the skin style, and a 320 x 120 dialog size. AFrameDialog checks the client width and height
    // against these numbers, scaled.
    void InitDialog() override
    {
        SetFrameClass(TFrame::StaticClass());
        SetCommandFrameClass(TXCmdOKCancel::StaticClass());
        SetDefaultCaption(u"Pack details");
        XStyle()->SetCaptionFrameClass(TXCaptionFrame::StaticClass());
        XStyle()->SetSkinStyle(u"FormsTest");
        SetDlgWidth(320);
        SetDlgHeight(120);
    }
};

// Content of the gallery's float: a card with a headline.
class TGalleryCard : public TInterfacedObject { };

// The content-frame class for TGalleryCard. CanShow accepts only content whose object is a
// TGalleryCard.
class TGalleryCardFrame : public TXContentFrame {
    X_CLASS_TEMPLATE(TGalleryCardFrame, TXContentFrame, u"TGalleryCardFrame")
public:
    static bool CanShow(IInterface* Content) { return dynamic_cast<TGalleryCard*>(Content) != nullptr; }
    // Builds a frame of 240 x 90 scaled to the screen's DPI, which is 360 x 135 at 144 dpi, on the
    // host's content form. It writes that same size to Size, fills the frame with a client-aligned
    // panel, and puts a headline label on the panel.
    static TControl* CreateFrame(IInterface* Content, IXContentHost* Host, TSize& Size)
    {
        const Integer Dpi = ::Screen->PixelsPerInch();
        auto* Frame = New<TGalleryCardFrame>(Host->GetContentForm());
        Size = { MulDiv(240, Dpi, 96), MulDiv(90, Dpi, 96) };
        Frame->SetBounds(0, 0, Size.cx, Size.cy);
        auto* Back = New<ControlTests::TProbePanel>(Frame);
        Back->SetColor(0x00D8F0FF);
        Back->SetAlign(alClient);
        Back->SetParent(Frame);
        auto* Headline = New<TLabel>(Frame);
        Headline->SetCaption(u"Spring calendars are here");
        Headline->SetLeft(MulDiv(12, Dpi, 96));
        Headline->SetTop(MulDiv(34, Dpi, 96));
        // A negative font height gives the character height in pixels, scaled here with the DPI.
        Headline->Font()->SetHeight(-MulDiv(13, Dpi, 96));
        // The label takes the panel's colour; AContentFloat samples that colour inside the ring.
        Headline->SetColor(0x00D8F0FF);
        Headline->SetParent(Back);
        return Frame;
    }
};

class FormsGallery : public TSkinnedFixture {
protected:
    // The shared fonts again once the metrics are back at 96 dpi.
    void TearDown() override
    {
        TSkinnedFixture::TearDown();
        InitSharedFonts();
    }
    // Skin data of the gallery: a thin dark-blue frame, white captions.
    void Frame(Integer Dpi)
    {
        for (Integer I = 0; I < 4; ++I)
            Data->Border()->SetWidth(I, Word(MulDiv(3, Dpi, 96)));
        Data->Color()->SetcolOn(0x00804020);
        Data->Color()->SetcolOff(0x00A09080);
        Data->CaptionColor()->SetcolOn(clWhite);
        Data->CaptionColor()->SetcolOff(0x00E0E0E0);
    }
    // The shared fonts are rebuilt only after the new pixels per inch is set, and the skin data is
    // written last.
    void Begin(Integer Dpi)
    {
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        Frame(Dpi);
    }
    // Undoes Begin's DPI. The skin data stays as written.
    void End()
    {
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
    }
    // For example, Name("frame-dialog", 144) gives "frame-dialog-144.png".
    static std::string Name(const char* What, Integer Dpi)
    {
        return std::string(What) + "-" + std::to_string(Dpi) + ".png";
    }
};

}

// Shows a skinned form with a caption frame and OK/Cancel. It checks the caption label, then
// paints the form active and inactive, checking the colours and saving a picture of each state.
TEST_F(FormsGallery, SkinnedFormWithCaptionFrameActiveAndInactive)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        Begin(Dpi);
        TXForm* F = NewForm();
        F->SetCaption(u"Wallpaper settings");
        F->Style()->SetCaptionFrameClass(TXCaptionFrame::StaticClass());
        Skinned(F);
        TXCommandFrame* Cmd = TXCommandFrame::CreateScaled(TXCmdOKCancel::StaticClass(), F, true);
        Cmd->SetParent(F);
        // The button with Tag 1 becomes the default.
        SetDefaultCommandButton(Cmd, 1);
        // Only the width is set, 360 scaled; the height is kept.
        F->SetClientSize(MulDiv(360, Dpi, 96), F->ClientHeight());
        F->Show();
        Pump();
        ASSERT_NE(F->CaptionFrame(), nullptr);
        // The caption label holds the caption with a trailing space appended.
        EXPECT_EQ(F->CaptionFrame()->CaptionLabel()->Caption(), u"Wallpaper settings ");
        for (bool Active : { true, false }) {
            // WM_NCACTIVATE with wParam 1 puts the form in its active state and 0 in its inactive
            // one. The colours expected are the colOn and colOff values written by Frame.
            F->Perform(WM_NCACTIVATE, Active ? 1 : 0, 0);
            EXPECT_EQ(F->Color(), Active ? TColor(0x00804020) : TColor(0x00A09080));
            EXPECT_EQ(F->CaptionFrame()->CaptionLabel()->Font()->Color(), Active ? clWhite : TColor(0x00E0E0E0));
            // The form is repainted in its new state before the picture is taken.
            F->Invalidate();
            Pump();
            SavePicture(F->Handle(), Name(Active ? "skinned-form-active" : "skinned-form-inactive", Dpi));
        }
        End();
    }
}

// Stacks all fourteen command-frame classes on one host form, one below the next. It checks that
// each frame's buttons stay within its width, then sizes the host to the stack and saves a
// picture.
TEST_F(FormsGallery, EveryCommandFrameSet)
{
    const TClass Sets[] = { TXCmdOK::StaticClass(), TXCmdClose::StaticClass(), TXCmdOKCancel::StaticClass(),
        TXCmdNextCancel::StaticClass(), TXCmdCheckNowNoThanks::StaticClass(), TXCmdDeleteCancel::StaticClass(),
        TXCmdDownloadCancel::StaticClass(), TXCmdRunOpenFolderCancel::StaticClass(),
        TXCmdOpenOpenFolderCancel::StaticClass(), TXCmdOpenSaveOKCancel::StaticClass(), TXCmdContinue::StaticClass(),
        TXCmdYesNo::StaticClass(), TXCmdStopContinue::StaticClass(), TXCmdBackExit::StaticClass() };
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        Begin(Dpi);
        // The host has no owner, so the test frees it itself after the picture.
        auto* Host = New<TForm>(nullptr);
        Host->SetColor(clBtnFace);
        // The height of 10 is replaced once the frames are stacked, when the client height becomes
        // their total.
        Host->SetBounds(20, 20, MulDiv(460, Dpi, 96), 10);
        // The host gets its window handle before any frame is created on it.
        Host->HandleNeeded();
        Integer Y = 0;
        for (TClass Set : Sets) {
            TXCommandFrame* Cmd = TXCommandFrame::CreateScaled(Set, Host, true);
            // With alNone the frame keeps the bounds set next, instead of aligning itself in the
            // host.
            Cmd->SetAlign(alNone);
            Cmd->SetBounds(0, Y, Host->ClientWidth(), Cmd->Height());
            Cmd->SetParent(Host);
            Cmd->ArrangeButtons();
            // Y carries the running total of the frame heights, which is both the next frame's top
            // and, at the end, the host's client height.
            Y += Cmd->Height();
            // Every button lies inside its frame.
            for (Integer I = 0; I < Cmd->ControlCount(); ++I) {
                EXPECT_GE(Cmd->Controls(I)->Left(), 0);
                EXPECT_LE(Cmd->Controls(I)->Left() + Cmd->Controls(I)->Width(), Cmd->Width());
            }
        }
        Host->SetClientSize(Host->ClientWidth(), Y);
        Host->Show();
        Pump();
        SavePicture(Host->Handle(), Name("command-frames", Dpi));
        Host->Free();
        Pump();
        End();
    }
}

TEST_F(FormsGallery, AFrameDialog)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        Begin(Dpi);
        // The dialog has no owner; TOwnedPtr frees it at reset.
        TOwnedPtr<TGalleryDialog> Dialog(New<TGalleryDialog>(nullptr));
        // ShowForm must succeed before ContentFrame, CommandFrame and Form are used.
        ASSERT_TRUE(Dialog->ShowForm());
        auto* Text = New<TLabel>(Dialog->ContentFrame());
        Text->SetBounds(MulDiv(12, Dpi, 96), MulDiv(12, Dpi, 96), MulDiv(290, Dpi, 96), MulDiv(40, Dpi, 96));
        Text->SetAutoSize(false);
        Text->SetWordWrap(true);
        Text->SetCaption(u"The pack \"Autumn\" holds 12 wallpapers and 3 print templates.");
        Text->SetParent(Dialog->ContentFrame());
        SetDefaultCommandButton(Dialog->CommandFrame(), 1);
        TXWinForm* Form = Dialog->Form();
        // The dialog width of 320 becomes 480 at 144 dpi.
        EXPECT_EQ(Form->ClientWidth(), MulDiv(320, Dpi, 96));
        // The content, the buttons and the caption frame all fit the client.
        auto* Skinned = static_cast<TXForm*>(Form);
        // The content height is 120 scaled, which is 180 at 144 dpi, plus the heights of the
        // command frame and the caption frame.
        EXPECT_EQ(Form->ClientHeight(),
            MulDiv(120, Dpi, 96) + Dialog->CommandFrame()->Height() + Skinned->CaptionFrame()->Height());
        Pump();
        SavePicture(Form->Handle(), Name("frame-dialog", Dpi));
        // The dialog is closed with result 2 before it is freed.
        Dialog->CloseDialog(2);
        Dialog.reset();
        Pump();
        End();
    }
}

// Gives the skin a thick border and an alpha style with a black companion at alpha 128. It then
// composes its own screenshot: a drawn wallpaper, the form's rectangle dimmed by the companion's
// alpha, and the form's pixels copied in only inside its window region. It checks the brightness
// at one point and saves the result as a PNG.
TEST_F(FormsGallery, AlphaStyleFormOverItsCompanionOnAWallpaper)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        Begin(Dpi);
        for (Integer I = 0; I < 4; ++I)
            Data->Border()->SetWidth(I, Word(MulDiv(8, Dpi, 96)));
        Data->SetAlphaStyle(true);
        Data->AlphaColor()->SetcolOn(clBlack);
        Data->AlphaColor()->SetcolOff(clBlack);
        Data->AlphaColor()->SetAlpha(128);
        TXForm* F = NewForm();
        F->SetCaption(u"Quick note");
        F->Style()->SetCaptionFrameClass(TXCaptionFrame::StaticClass());
        Skinned(F);
        auto* Note = Add<ControlTests::TProbePanel>(F, { 20, 50, 200, 150 }, 0x00C0F0FF);
        // The 96-dpi bounds given to Add, left 20 top 50 right 200 bottom 150, become here left
        // 20, top 50, width 180 and height 100, scaled.
        Note->SetBounds(MulDiv(20, Dpi, 96), MulDiv(50, Dpi, 96), MulDiv(180, Dpi, 96), MulDiv(100, Dpi, 96));
        Note->SetParent(F);
        // The window region is updated after the child is added and before the form is shown, so
        // GetWindowShape reads that region.
        F->UpdateWindowRegion();
        F->Show();
        Pump();
        ASSERT_NE(F->Companion(), nullptr);
        // The screen as a compositor makes it: a known wallpaper, the
        // companion's black at its opacity, the form's region over it.
        const TRect Area { F->Left() - 20, F->Top() - 20, F->Left() + F->Width() + 20, F->Top() + F->Height() + 20 };
        TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
        Shot->SetPixelFormat(pf24bit);
        Shot->SetSize(Area.Width(), Area.Height());
        // The wallpaper gradient has red rising from 40 to at most 239 across the width, green
        // fixed at 120, and blue falling from 200 to just above 50 down the height.
        for (Integer Y = 0; Y < Area.Height(); ++Y)
            for (Integer X = 0; X < Area.Width(); ++X)
                SetPx(Shot.get(), X, Y,
                    RGB(Byte(40 + X * 200 / Area.Width()), Byte(120), Byte(200 - Y * 150 / Area.Height())));
        const Byte Alpha = F->Companion()->AlphaBlendValue();
        for (Integer Y = 20; Y < 20 + F->Height(); ++Y)
            for (Integer X = 20; X < 20 + F->Width(); ++X) {
                const TColor C = Shot->Pixel(X, Y);
                // Each channel is scaled by (255 - Alpha) / 255. With alpha 128, green 120 becomes
                // 120 * 127 / 255 = 59 in integer arithmetic, which lies within 2 of the 60
                // expected below.
                auto Dim = [&](Integer V) { return Byte(V * (255 - Alpha) / 255); };
                SetPx(Shot.get(), X, Y, RGB(Dim(GetRValue(C)), Dim(GetGValue(C)), Dim(GetBValue(C))));
            }
        TOwnedPtr<TBitmap> Form(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(F->Handle(), Form.get()));
        std::vector<RECT> Shape;
        // Shape lists the window region as rectangles in the window's coordinates. Only pixels
        // inside them are copied over the dimmed wallpaper, offset by 20.
        ASSERT_TRUE(GetWindowShape(F->Handle(), Shape));
        for (const RECT& R : Shape)
            for (Integer Y = R.top; Y < R.bottom; ++Y)
                for (Integer X = R.left; X < R.right; ++X)
                    SetPx(Shot.get(), X + 20, Y + 20, Form->Pixel(X, Y));
        // The middle of the form, outside its children, shows the dimmed
        // wallpaper: about half as bright.
        const TColor Seen = Shot->Pixel(20 + F->Width() - MulDiv(30, Dpi, 96), 20 + F->Height() - MulDiv(20, Dpi, 96));
        EXPECT_NEAR(GetGValue(Seen), 120 / 2, 2);
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->Assign(Shot.get());
        // The shot is a composed bitmap rather than a window, so it is saved through TPngImage
        // instead of SavePicture.
        Png->SaveToFile(S(Testing::TestPicturePath(Name("alpha-form", Dpi)).string()));
        End();
    }
}

TEST_F(FormsGallery, AContentFloat)
{
    // The card's frame class is registered once, before the DPI passes.
    RegisterContentFrameClass<TGalleryCardFrame>();
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        Begin(Dpi);
        TOwnedPtr<TXContentFloat> Float(New<TXContentFloat>(nullptr));
        Float->SetBorderWidth(MulDiv(3, Dpi, 96));
        Float->SetBorderColor(0x00804020);
        // The area the card is centred in: the whole form, ring included.
        Float->SetContentArea(
            { MulDiv(240, Dpi, 96) + 2 * MulDiv(3, Dpi, 96), MulDiv(90, Dpi, 96) + 2 * MulDiv(3, Dpi, 96) });
        // Built as New builds it: the last reference frees it.
        auto* NewCard = new TGalleryCard;
        NewCard->AfterConstruction();
        IPtr<IInterface> Card(NewCard);
        Float->ShowContent(Card.Get());
        Pump();
        TXContentForm* Form = Float->GetContentForm();
        ASSERT_NE(Form, nullptr);
        // The form's width is the card width plus two ring widths; at 96 dpi that is 240 + 6 =
        // 246.
        EXPECT_EQ(Form->Width(), MulDiv(240, Dpi, 96) + 2 * MulDiv(3, Dpi, 96));
        // The ring in the border colour, the card inside it.
        TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Form->Handle(), Shot.get()));
        // Pixel (1, 1) lies inside the ring at both DPIs, since the ring is at least 3 pixels
        // wide.
        EXPECT_EQ(Shot->Pixel(1, 1), TColor(0x00804020));
        // A point 6 scaled pixels in from the right and the top lies past the ring, on the card
        // panel's colour.
        EXPECT_EQ(Shot->Pixel(Form->Width() - MulDiv(6, Dpi, 96), MulDiv(6, Dpi, 96)), TColor(0x00D8F0FF));
        SavePicture(Form->Handle(), Name("content-float", Dpi));
        // The content is hidden before the float is released.
        Float->HideContent(true);
        Float.reset();
        Pump();
        End();
    }
}

TEST_F(FormsGallery, ProgressBarsNormalAndMarquee)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        Begin(Dpi);
        TXForm* F = NewForm();
        F->SetClientSize(MulDiv(260, Dpi, 96), MulDiv(150, Dpi, 96));
        F->SetColor(clBtnFace);
        // Positions and sizes are given in 96-dpi units. Each bar gets its position before its
        // style.
        auto Bar = [&](Integer Top, TProgressBarStyle Style, Integer Position) {
            auto* B = New<TXProgressBar>(F);
            B->SetBounds(MulDiv(12, Dpi, 96), MulDiv(Top, Dpi, 96), MulDiv(200, Dpi, 96), MulDiv(18, Dpi, 96));
            B->SetPosition(Position);
            B->SetStyle(Style);
            B->SetParent(F);
            return B;
        };
        // Three normal bars at positions 0, 40 and 100; below them comes the marquee, and beside
        // them a vertical bar at 60.
        Bar(12, pbstNormal, 0);
        Bar(40, pbstNormal, 40);
        Bar(68, pbstNormal, 100);
        TXProgressBar* Marquee = Bar(96, pbstMarquee, 0);
        auto* Upright = New<TXProgressBar>(F);
        Upright->SetOrientation(pbVertical);
        Upright->SetBounds(MulDiv(228, Dpi, 96), MulDiv(12, Dpi, 96), MulDiv(18, Dpi, 96), MulDiv(102, Dpi, 96));
        Upright->SetPosition(60);
        Upright->SetParent(F);
        F->Show();
        Pump();
        // The marquee block walks a pixel a tick; sixty ticks on the clock.
        for (int Tick = 0; Tick < 60; ++Tick) {
            // Each tick advances the test clock by the marquee's own interval and handles
            // messages. After 60 such steps the offset is expected to be 60.
            Clock.Advance(Marquee->MarqueeInterval());
            Pump();
        }
        EXPECT_EQ(Marquee->MarqueeOffset(), 60);
        SavePicture(F->Handle(), Name("progress-bars", Dpi));
        F->Free();
        Made.clear();
        End();
    }
}
