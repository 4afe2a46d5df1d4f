// The pack delete confirmation, the slide-show options, the thumbnail strip
// and the picture credits: their layouts by count and their answers.
#include "lumeno/tests/SettingsPagesFixture.h"
#include "lumeno/tests/SmallDialogsSupport.h"
#include "framework/forms/XActFrm.h"
#include "framework/graphics/XExtCtrls.FlowPanel.h"
#include "framework/graphics/XSpark.VCL.Images.h"
#include "framework/graphics/XSpark.VCL.Labels.h"
#include "framework/graphics/XMedia.VCL.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "framework/graphics/XSpark.VCL.h"
#include "lumeno/dialogs/XFoto.Dlgs.ConfirmPackDelete.h"
#include "lumeno/dialogs/XFoto.Dlgs.Thumbnails.h"
#include "lumeno/dialogs/XSlideShowOptionsD.h"
#include "framework/graphics/XImageCtrls.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.Edit.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/tests/ModalScript.h"
#include "framework/graphics/tests/ScopedDpi.h"

using namespace LumenoTesting;

namespace {

// SmallDialogs adds a modal script player to the settings fixture, and it pumps pending messages
// before the base TearDown runs.
class SmallDialogs : public SettingsPages {
protected:
    void TearDown() override
    {
        Pump();
        SettingsPages::TearDown();
    }
    Testing::TModalScript Player;
};

// ButtonOf looks only at the direct children of Parent and returns the first TButton whose caption
// matches exactly, or nullptr when there is none.
TButton* ButtonOf(TWinControl* Parent, const String& Caption)
{
    for (Integer I = 0; I < Parent->ControlCount(); ++I)
        if (auto* B = DynamicCast<TButton>(Parent->Controls(I)); B && B->Caption() == Caption)
            return B;
    return nullptr;
}

}

TEST_F(SmallDialogs, TheDeleteConfirmationLaysOutOneToElevenPictures)
{
    // One picture gives a width of 320 and every larger count gives 504; a spacer appears only for
    // 1 and 4 pictures.
    struct {
        Integer Count;
        bool Spacer;
        Integer Rows, Width;
        const char16_t* Message;
    } const Cases[] = {
        { 1, true, 1, 320, u"Do you want to delete this picture?" },
        { 4, true, 1, 504, u"Do you want to delete this pack of pictures?" },
        { 6, false, 2, 504, u"Do you want to delete this pack of pictures?" },
        { 11, false, 3, 504, u"Do you want to delete this pack of pictures?" },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Count);
        TOwnedPtr<TXFotoConfirmPackDeleteDialog> Dialog(
            New<TXFotoConfirmPackDeleteDialog>(static_cast<TComponent*>(nullptr)));
        AddDemoThumbnails(Dialog->Options()->Images(), C.Count);
        ASSERT_TRUE(Dialog->ShowForm());
        Pump();
        auto* F = DynamicCast<TXFotoConfirmPackDeleteFrm>(Dialog->ContentFrame());
        ASSERT_NE(F, nullptr);
        EXPECT_EQ(F->MsgLabel()->Caption(), C.Message);
        EXPECT_EQ(F->Spacer() != nullptr, C.Spacer);
        EXPECT_EQ(F->ThnPanel()->Height(), C.Rows * 68);
        EXPECT_EQ(F->Width(), C.Width);
        // The height is 48 plus 68 for each row plus 12, so 11 pictures in 3 rows give 48 + 204 +
        // 12 = 264.
        EXPECT_EQ(F->Height(), 48 + C.Rows * 68 + 12);
        ASSERT_EQ(Integer(F->Thumbnails().size()), C.Count);
        // Five to a row; with a spacer the pictures follow it in its row.
        for (Integer I = 0; I < C.Count; ++I) {
            TXImage* T = F->Thumbnails()[size_t(I)];
            EXPECT_EQ(T->Width(), 92);
            // The row is Top / 68; without a spacer, picture 7 falls in row 7 / 5 = 1.
            EXPECT_EQ(T->Top() / 68, C.Spacer ? 0 : I / 5) << I;
        }
        if (C.Spacer) {
            // The spacer is two pixels wider than the message label's left offset, and the first
            // picture begins to its right.
            EXPECT_EQ(F->Spacer()->Width(), F->MsgLabel()->Left() + 2);
            EXPECT_GT(F->Thumbnails()[0]->Left(), F->Spacer()->Left() + F->Spacer()->Width());
        }
        Dialog->CloseDialog(2);
    }
}

TEST_F(SmallDialogs, CancelInTheDeleteConfirmationAnswers7)
{
    TOwnedPtr<TXFotoConfirmPackDeleteDialog> Dialog(
        New<TXFotoConfirmPackDeleteDialog>(static_cast<TComponent*>(nullptr)));
    AddDemoThumbnails(Dialog->Options()->Images(), 2);
    // Each answer is the Tag of the button that was clicked, so the tag-7 button makes Execute
    // return 7 and the tag-6 button makes it return 6.
    for (const auto& [Tag, Answer] : { std::pair { 7, 7 }, { 6, 6 } }) {
        // The script runs while Execute is modal; Tag is copied into the lambda so each run looks
        // for its own button.
        Player.Start({ [&, Tag = Tag] {
            auto* Bar = DynamicCast<TWinControl>(Dialog->ActionFrame());
            ASSERT_NE(Bar, nullptr);
            std::vector<TControl*> Todo { Bar };
            TControl* Found = nullptr;
            // This is a depth-first walk with an explicit stack that stops at the first match; Bar
            // itself is skipped, and a match must be a button control.
            while (!Todo.empty() && !Found) {
                TControl* C = Todo.back();
                Todo.pop_back();
                if (C != Bar && C->Tag() == Tag && DynamicCast<TButtonControl>(C))
                    Found = C;
                if (auto* W = DynamicCast<TWinControl>(C))
                    for (Integer I = 0; I < W->ControlCount(); ++I)
                        Todo.push_back(W->Controls(I));
            }
            ASSERT_NE(Found, nullptr);
            static_cast<TButtonControl*>(Found)->Click();
            Clock.Advance(50);
        } });
        EXPECT_EQ(Dialog->Execute(), Answer);
    }
}

TEST_F(SmallDialogs, TheSlideShowSecondsAndItsThreeEndings)
{
    TOwnedPtr<TXSlideShowOptionsDialog> Dialog(New<TXSlideShowOptionsDialog>(static_cast<TComponent*>(nullptr)));
    struct {
        const char* Name;
        const char16_t* Typed;
        const char16_t* Button;
        // Cancel keeps the preset 5 and returns 2, Save returns 1, and Save & Start returns 6; a
        // typed 0 is stored as 1, and 9999 is kept.
        Integer Result, Stored;
    } const Cases[] = {
        { "Cancel", u"25", u"Cancel", 2, 5 },
        { "Save", u"25", u"Save", 1, 25 },
        { "Save and start", u"40", u"Save & Start Slide Show ", 6, 40 },
        { "below the range", u"0", u"Save", 1, 1 },
        { "the most", u"9999", u"Save", 1, 9999 },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The interval is reset to 5 before each case, so the script can expect "5" in the edit
        // box and Cancel can be checked against 5.
        Dialog->SetSlideInterval(5);
        Player.Start({ [&] {
            auto* Form = DynamicCast<TXSlideShowOptionsDlg>(Dialog->Form());
            ASSERT_NE(Form, nullptr);
            EXPECT_EQ(Form->SecEdit()->Text(), u"5");
            EXPECT_EQ(Form->SecEdit()->MaxLength(), 4);
            EXPECT_EQ(Form->SecUpDown()->Max(), 9999);
            EXPECT_TRUE(Form->SecUpDown()->HandleAllocated());
            Form->SecEdit()->SetText(C.Typed);
            // For a caption containing '&', the button is looked up by StartBtn's own caption
            // instead of by the literal text.
            TButton* B = ButtonOf(Form,
                String(C.Button).find(u'&') != String::npos ? Form->StartBtn()->Caption() : String(C.Button));
            ASSERT_NE(B, nullptr);
            B->Click();
        } });
        EXPECT_EQ(Dialog->Execute(), C.Result);
        EXPECT_EQ(Dialog->SlideInterval(), C.Stored);
    }
}

// The slide options make room for their texts at every scale: the row does
// not overlap, the first button holds its caption, nothing leaves the form,
// and the font is the screen's (scaled once).
TEST_F(SmallDialogs, TheSlideOptionsHoldTheirTextsAt96And144Dpi)
{
    for (const Integer Dpi : { 96, 144 }) {
        SCOPED_TRACE(Dpi);
        TScopedDpi Scoped(Dpi);
        TOwnedPtr<TXSlideShowOptionsDlg> Form(New<TXSlideShowOptionsDlg>(static_cast<TComponent*>(nullptr)));
        Form->LanguageChanged();
        // The form's font height must equal the height of shared font 0 at the current DPI.
        EXPECT_EQ(Form->Font()->Height(), SharedFonts(0)->Height());
        EXPECT_LE(Form->Label1()->Left() + Form->Label1()->Width(), Form->SecEdit()->Left());
        EXPECT_LE(Form->SecUpDown()->Left() + Form->SecUpDown()->Width(), Form->Label2()->Left());
        // Label2's position is relative to the group box, so the group box's Left is added before
        // comparing with its right edge.
        EXPECT_LE(Form->GroupBox1()->Left() + Form->Label2()->Left() + Form->Label2()->Width(),
            Form->GroupBox1()->Left() + Form->GroupBox1()->Width());
        TButton* Start = Form->StartBtn();
        EXPECT_GE(Start->Width(), MeasureTextWidth(Start->Caption(), Start->Font()));
        EXPECT_LE(Start->Left() + Start->Width(), Form->OKBtn()->Left());
        EXPECT_LE(Form->OKBtn()->Left() + Form->OKBtn()->Width(), Form->CancelBtn()->Left());
        EXPECT_LE(Form->CancelBtn()->Left() + Form->CancelBtn()->Width(), Form->ClientWidth());
        EXPECT_LE(Form->GroupBox1()->Left() + Form->GroupBox1()->Width(), Form->ClientWidth());
    }
}

TEST_F(SmallDialogs, TheStripsSizeByItsCount)
{
    struct {
        Integer Count, Width, Height;
        bool Bar;
    } const Cases[] = {
        { 1, 300, 74, false },
        { 2, 300, 74, false },
        { 3, 300, 74, false },
        { 5, 496, 74, false },
        { 6, 496, 142, false },
        { 25, 496, 346, false },
        { 26, 496, 346, true },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Count);
        TOwnedPtr<TXFotoThnDialog> Strip(New<TXFotoThnDialog>(Engine.get()));
        AddDemoThumbnails(Strip->Images(), C.Count);
        ASSERT_TRUE(Strip->ShowForm());
        TXFotoThnFre* F = Strip->Frame();
        const Integer Bar = C.Bar ? F->ThnScroll()->Width() : 0;
        // When the scroll bar is shown, its width is added to the frame's width.
        EXPECT_EQ(F->Width(), C.Width + Bar);
        EXPECT_EQ(F->Height(), C.Height);
        EXPECT_EQ(F->ThnScroll()->Visible(), C.Bar);
        ASSERT_EQ(Integer(F->Thumbnails().size()), C.Count);
        EXPECT_EQ(F->Thumbnails()[0]->Left(), 6);
        if (C.Count >= 6) {
            // Five to a row at the wide width.
            EXPECT_EQ(F->Thumbnails()[5]->Left(), 6);
            EXPECT_EQ(F->Thumbnails()[5]->Top(), 6 + 68);
            // The margin is 6 and the column step is 98, so picture 4 sits at 6 + 392 = 398 and
            // picture 5 wraps to the next row.
            EXPECT_EQ(F->Thumbnails()[4]->Left(), 6 + 4 * 98);
        } else
            EXPECT_EQ(F->Thumbnails().back()->Top(), 6);
        if (C.Bar) {
            EXPECT_EQ(F->ThnScroll()->Left(), C.Width);
            // The last row can be reached.
            F->ThnScroll()->SetPosition(1000);
            // At position 1000 the panel moves up by six rows of 68, plus 6 + 4, minus the 346 of
            // visible height: -(408 + 10 - 346) = -72.
            EXPECT_EQ(F->ThnPanel()->Top(), -(6 * 68 + 6 + 4 - 346));
        }
        // Sent is called first with its result dropped; each of the two checks below then expects
        // exactly one entry.
        Sent();
        // A click shows the picture on the strip's monitor; closing tells 105.
        F->Thumbnails()[0]->Click();
        // The clock moves 20 ms and messages are pumped before the image request is checked.
        Clock.Advance(20);
        Pump();
        EXPECT_EQ(Sent(), (TSentList { { 0, u"image " + Strip->Images()->Items(0)->GetName() } }));
        Strip->CloseDialog(1);
        EXPECT_EQ(Sent(), (TSentList { { 0, u"#105" } }));
    }
}

TEST_F(SmallDialogs, CreditsHideWhatThePictureLacks)
{
    TOwnedPtr<TXFotoInfoDialog> Credits(New<TXFotoInfoDialog>(static_cast<TComponent*>(nullptr)));
    TXFotoItem* P = Credits->Picture();
    P->SetUseInfo(true);
    P->CreateInfo();
    P->CreateDisplay();
    // No picture (width 0), no author, a link without caption.
    P->Info()->ImageName()->SetText(9, u"Harbour at dawn");
    P->Info()->Web()->SetText(9, u"https://example.org/harbour");
    ASSERT_TRUE(Credits->ShowForm());
    TXFotoInfoFre* F = Credits->Frame();
    // With no image, the thumbnail and the author line are hidden, the link shows its address as
    // its caption, and the frame ends at the license box.
    EXPECT_FALSE(F->ThnImage()->Visible());
    EXPECT_EQ(F->NameLabel()->Caption(), u"Harbour at dawn");
    EXPECT_FALSE(F->Label1()->Visible());
    EXPECT_FALSE(F->AuthorLinkLabel()->Visible());
    EXPECT_TRUE(F->CopyLinkLabel()->Visible());
    EXPECT_EQ(F->CopyLinkLabel()->Caption(), u"https://example.org/harbour");
    EXPECT_EQ(F->Height(), F->LicenseBox()->Top() + F->LicenseBox()->Height());
    Credits->CloseDialog(1);
    // A picture 400 x 300 with an author.
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetPixelFormat(pf24bit);
    Bmp->SetSize(400, 300);
    P->ImageData()->LoadFromObject(Bmp.get());
    P->Info()->Author()->SetText(9, u"R. Vell");
    ASSERT_TRUE(Credits->ShowForm());
    F = Credits->Frame();
    EXPECT_TRUE(F->ThnImage()->Visible());
    EXPECT_EQ(F->ThnImage()->Width(), 194);
    // A 400 x 300 picture scales to 192 wide and 192 * 300 / 400 = 144 high, and both sides gain
    // 2, giving 194 x 146.
    EXPECT_EQ(F->ThnImage()->Height(), 192 * 300 / 400 + 2);
    EXPECT_TRUE(F->Label1()->Visible());
    EXPECT_EQ(F->Label1()->Top(), F->AuthorLabel()->Top());
    Credits->CloseDialog(1);
}

TEST_F(SmallDialogs, TheIconPickerTakesTheSelectionOnlyOnOK)
{
    TOwnedPtr<TXFavIconDialog> Icons(New<TXFavIconDialog>(static_cast<TComponent*>(nullptr)));
    // No group yet: one is added.
    ASSERT_TRUE(Icons->ShowForm());
    // Showing the dialog with no group adds exactly one.
    EXPECT_EQ(Icons->ImageGroup()->Groups()->Count(), 1);
    Icons->CloseDialog(2);
    AddDemoThumbnails(Icons->ImageGroup()->Groups()->Items(0)->Images(), 3);
    TOwnedPtr<TBitmap> Old(MakeOwned<TBitmap>());
    Old->SetSize(8, 8);
    Icons->Image()->LoadFromObject(Old.get());
    struct {
        const char* Name;
        Integer Selected, Result;
        Integer Width; // of the result
    } const Cases[] = { { "Cancel", 1, 2, 8 }, { "OK", 1, 1, 256 }, { "OK without a selection", -1, 1, 0 } };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_TRUE(Icons->ShowForm());
        ASSERT_EQ(Icons->Frame()->ImagesView()->Items()->Count(), 3);
        Icons->Frame()->ImagesView()->SetItemIndex(C.Selected);
        Icons->CloseDialog(C.Result);
        EXPECT_EQ(Icons->Image()->Width(), C.Width);
    }
}
