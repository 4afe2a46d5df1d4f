// The table-of-contents dialogs on an X server of the tests' own: the
// network dialog and the multiple-download dialog with pictures, rich-text
// descriptions and their actions, saved at 96 and 144 dpi.
#include "online/tests/NetTestSupport.h"
#include "framework/core/XSpark.App.h"
#include "framework/forms/XForms.MessageBox.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/PngImage.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "framework/graphics/XSpark.VCL.h"
#include "online/XNetTocD.h"
#include "platform/vcl/tests/X11Session.h"
#include "platform/win/tests/ModalScript.h"

using namespace NetTest;

namespace {

// A picture of a pack: a sky over a field.
void LoadPackPicture(TXImageObject* Into, TColor Sky, TColor Field)
{
    // A 96 × 64 bitmap of 24 bits per pixel: rows 0–39 are the sky and rows 40–63 the field. It is
    // turned into a PNG and loaded into the image object.
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetPixelFormat(pf24bit);
    Bmp->SetSize(96, 64);
    Bmp->FillRect(Rect(0, 0, 96, 40), Sky);
    Bmp->FillRect(Rect(0, 40, 96, 64), Field);
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->Assign(Bmp.get());
    Into->LoadFromObject(Png.get());
}

// Three entries in two groups, two picture packs and one program update, hence the two panel
// groups checked later. Each entry has a download action and a custom "hide" action, so every
// panel shows two controls.
void FillTable(TXTocCollection* Toc)
{
    struct TEntry {
        const char16_t* Name;
        const char16_t* Group;
        const char16_t* Rtf;
        TColor Sky, Field;
    };
    const TEntry Entries[] = {
        { u"winter", u"Picture packs",
            u"{\\rtf1 {\\b Winter lakes} \\endash  twelve calm pictures of frozen lakes, one for every month.}",
            0x00E0B070, 0x00FFFFFF },
        { u"coast", u"Picture packs",
            u"{\\rtf1 {\\b Northern coast} \\endash  cliffs, lighthouses and the sea in all weathers.}", 0x00D09050,
            0x00306080 },
        { u"update", u"Program updates", u"{\\rtf1 {\\b Version 8.1} fixes the preview of long months.}", 0x00C0C0C0,
            0x00808080 },
    };
    for (const TEntry& E : Entries) {
        TXTocItem* Item = Toc->Add();
        Item->SetDisplayName(E.Name);
        Item->SetGroupName(E.Group);
        Item->Rtf()->SetText(9, E.Rtf);
        LoadPackPicture(Item->ImageData(), E.Sky, E.Field);
        TXTocActionItem* Get = Item->Actions()->Add();
        Get->SetDisplayName(u"download");
        Get->SetHit(xhtDownload);
        Get->SetControlType(1);
        Get->Caption()->SetText(9, u"Download");
        TXTocActionItem* Hide = Item->Actions()->Add();
        Hide->SetDisplayName(u"hide");
        Hide->SetHit(xhtCustom);
        Hide->Caption()->SetText(9, u"Do not show this again");
    }
}

class NetTocX11 : public ControlTests::TX11Suite {
protected:
    // Captures the window's bitmap and writes it as a PNG under the test picture path. It fails
    // the test if the window cannot be captured.
    void SavePicture(HWND Wnd, const std::string& Name)
    {
        TOwnedPtr<TBitmap> Bmp(New<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Wnd, Bmp.get()));
        TOwnedPtr<TPngImage> Png(New<TPngImage>());
        Png->Assign(Bmp.get());
        Png->SaveToFile(UTF8ToString(Testing::TestPicturePath(Name).string()));
    }
    // Runs Dialog modally, saving its picture as Name; Inside runs after.
    void Picture(TXCustomTocDialog* Dialog, const std::string& Name, const std::function<void()>& Inside = {})
    {
        Testing::TModalScript Player;
        bool Saved = false;
        // Starting the script from OnShow runs it inside Execute's modal loop. Settle lets the X
        // server finish painting before the capture, and closing with 2 lets Execute return, so
        // Saved stays false only if the dialog never showed.
        Dialog->OnShow = [&](TObject*) {
            Player.Start({ [&] {
                Session->Settle();
                SavePicture(Dialog->Form()->Handle(), Name);
                Saved = true;
                if (Inside)
                    Inside();
                Dialog->CloseDialog(2);
            } });
        };
        Dialog->Execute();
        EXPECT_TRUE(Saved) << Name;
    }
};

} // namespace

TEST_F(NetTocX11, GalleryOfTheTableOfContentsDialogs)
{
    StartSession({});
    ::LoadEnglishWords();
    // Each resolution sets both the scoped value and the screen's, then rebuilds the shared fonts
    // so text is measured at that resolution.
    for (const Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        // One rig per resolution, shared by both dialogs.
        TNetRig Rig;
        {
            TOwnedPtr<TXNetTocDialog> Dialog(New<TXNetTocDialog>(static_cast<TComponent*>(nullptr)));
            Dialog->SetNetEngine(Rig.Engine.get());
            FillTable(Dialog->Toc());
            Picture(Dialog.get(), "net-toc-dialog-" + std::to_string(Dpi) + ".png", [&] {
                TXITocPanels* P = Dialog->Panels();
                ASSERT_TRUE(P);
                // The two groups are "Picture packs" and "Program updates".
                EXPECT_EQ(P->Groups()->Count(), 2);
                EXPECT_TRUE(DynamicCast<TXINetTocPanels>(P));
            });
        }
        {
            TOwnedPtr<TXMultipleNetTocDialog> Dialog(New<TXMultipleNetTocDialog>(static_cast<TComponent*>(nullptr)));
            Dialog->SetNetEngine(Rig.Engine.get());
            FillTable(Dialog->Toc());
            // Hiding the update entry is what makes the label read "Hidden items: 1".
            Dialog->Toc()->HiddenNames()->Add(u"update");
            Picture(Dialog.get(), "net-toc-multiple-" + std::to_string(Dpi) + ".png", [&] {
                auto* Frame = DynamicCast<TXMultipleNetTocFre>(Dialog->TocFrame());
                ASSERT_TRUE(Frame);
                EXPECT_EQ(U8(Frame->HiddenLabel->Caption()), "Hidden items: 1");
                // Loading unchecks every download; "Mark All" checks the shown ones.
                EXPECT_FALSE(Dialog->Toc()->Items(0)->Actions()->Items(0)->Checked());
                Frame->MarkAllBtn->Click();
                TOwnedPtr<TXNetFileCollection> Files(New<TXNetFileCollection>(static_cast<TPersistent*>(nullptr)));
                Dialog->CollectDownloads(Files.get());
                // Mark All checks all three downloads, but collecting leaves out the hidden
                // update, so two remain.
                EXPECT_EQ(Files->Count(), 2) << "the hidden entry stays out";
            });
        }
    }
    ::Screen->SetPixelsPerInch(96);
    // Puts the screen back to 96 dpi with fonts to match, so later tests start from the default.
    InitSharedFonts();
}
