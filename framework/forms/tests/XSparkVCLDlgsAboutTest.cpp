// The about dialog: its size and icon at the screen's DPI, the button row,
// the updates action, and its gallery.
#include "framework/forms/tests/FormsTestSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "framework/core/XCore.App.h"
#include "framework/forms/XSpark.VCL.Dlgs.About.h"
#include "framework/graphics/XMedia.Images.h"
#include "framework/graphics/XSpark.Skin.h"
#include "framework/graphics/tests/ScopedDpi.h"

using namespace FormsTests;

namespace {

class AboutDialog : public TSkinnedFixture {
protected:
    // Frees a dialog left behind by a failed run. It then restores the title and 96 dpi and
    // rebuilds the shared fonts, so later tests start at the default scale.
    void TearDown() override
    {
        FreeAndNil(Dialog);
        Application->SetTitle(u"");
        Application->ProcessMessages();
        ::Screen->SetPixelsPerInch(96);
        InitSharedFonts();
        TSkinnedFixture::TearDown();
    }
    // Runs the dialog at Dpi; Look sees its form while it is modal.
    Integer RunAt(Integer Dpi, bool ShowUpdates, const std::function<void(TXAboutFrm*)>& Look)
    {
        // Both the scoped DPI and the screen's pixels per inch are set, and the fonts are rebuilt
        // afterwards because their sizes follow the DPI.
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        Application->SetTitle(u"Lumeno");
        Dialog = New<TXAboutDialog>(nullptr);
        Dialog->Options()->ShowUpdates = ShowUpdates;
        // The script runs once the dialog is modal. It lets Look inspect the form, then clicks
        // Close, which ends the Execute below.
        Player.Start({ [&] {
            Look(Dialog->Form());
            Dialog->Form()->CloseBtn()->Click();
        } });
        const Integer Result = Dialog->Execute();
        // Freed here, so the FreeAndNil in TearDown finds null.
        FreeAndNil(Dialog);
        return Result;
    }
    Testing::TModalScript Player;
    TXAboutDialog* Dialog = nullptr;
};

// An about dialog whose form cannot be made.
class TBrokenAboutDialog : public TXAboutDialog {
    X_CLASS_TEMPLATE(TBrokenAboutDialog, TXAboutDialog, u"TBrokenAboutDialog")
public:
    void CreateForm() override { throw Exception(u"no about form"); }
};

// Looks the item up by index when Name is empty and by name otherwise; returns null when there is
// no such item.
TXImageObject* AppImage(Integer Index, const String& Name = {})
{
    TXImageCollection* Images = SkinAppImages();
    auto* Item = static_cast<TXImageItem*>(Name.empty() ? Images->Items(Index) : Images->FindByName(Name));
    return Item ? Item->ImageData() : nullptr;
}

}

TEST_F(AboutDialog, SizeAndIconFollowTheScreensDpi)
{
    ASSERT_NE(AppImage(0, u"application48"), nullptr);
    const struct {
        Integer Dpi, Width, Icon;
        TXImageObject* Picture;
    } Cases[] = {
        { 96, 360, 32, AppImage(0) },
        { 144, 540, 48, AppImage(0, u"Application48") },
    };
    for (const auto& Case : Cases) {
        const Integer Result = RunAt(Case.Dpi, false, [&](TXAboutFrm* Form) {
            EXPECT_EQ(Form->ClientWidth(), Case.Width);
            EXPECT_EQ(Form->ProductFrame()->ProgramIcon()->Width(), Case.Icon);
            EXPECT_EQ(Dialog->Options()->ProductOptions()->GetIcon(), Case.Picture);
            // The product frame over the button row fills the client area.
            EXPECT_EQ(Form->ClientHeight(), Form->ProductFrame()->Height() + Form->ActionPanel()->Height());
            EXPECT_EQ(Form->Caption(), u"About");
            // Modal already: 0 at once.
            EXPECT_EQ(Dialog->Execute(), 0);
        });
        // Closing through the Close button makes Execute answer 1.
        EXPECT_EQ(Result, 1) << Case.Dpi;
    }
}

TEST_F(AboutDialog, TheUpdatesButtonShowsOnRequestAndPostsItsAction)
{
    Integer Heard = 0;
    struct TListener : TObject {
        Integer* Heard;
        void Action(IXNotification* N)
        {
            // Counts only action notifications whose ID is xaCheckForUpdates.
            if (auto* A = DynamicCast<TXActionAspect>(N->GetAspect()); A && A->ActionID == xaCheckForUpdates)
                ++*Heard;
        }
    } Listener;
    Listener.Heard = &Heard;
    GetAppEngine()->Subscribe(TXActionAspect::StaticClass(), TXNotificationHandler::Of<&TListener::Action>(&Listener));
    // Only the run with the button shown clicks it, so exactly one action must be heard across
    // both runs.
    for (const bool Show : { false, true }) {
        RunAt(96, Show, [&](TXAboutFrm* Form) {
            EXPECT_EQ(Form->UpdatesBtn()->Visible(), Show);
            EXPECT_TRUE(Form->CloseBtn()->Visible());
            EXPECT_EQ(Form->CloseBtn()->Caption(), u"Close");
            if (Show) {
                EXPECT_EQ(Form->UpdatesBtn()->Caption(), u"Check for Updates");
                Form->UpdatesBtn()->Click();
                // Messages are processed here so that the posted action reaches the listener
                // before the script closes the dialog.
                Application->ProcessMessages();
            }
        });
    }
    // Unsubscribes before Listener, a local, goes out of scope.
    GetAppEngine()->UnsubscribeComponent(&Listener);
    EXPECT_EQ(Heard, 1);
}

TEST_F(AboutDialog, AFormThatCannotBeMadeAnswersTwoAndShowsNothing)
{
    const Integer FormsBefore = ::Screen->FormCount();
    TOwnedPtr<TBrokenAboutDialog> Broken(New<TBrokenAboutDialog>(nullptr));
    // A throwing CreateForm makes Execute answer 2, keep no form and leave the screen's form count
    // unchanged.
    EXPECT_EQ(Broken->Execute(), 2);
    EXPECT_FALSE(Broken->HasForm());
    EXPECT_EQ(::Screen->FormCount(), FormsBefore);
}

TEST_F(AboutDialog, Gallery)
{
    for (Integer Dpi : { 96, 144 })
        RunAt(Dpi, true, [&](TXAboutFrm* Form) {
            Application->ProcessMessages();
            // One picture is saved for each DPI, with the updates button shown.
            SavePicture(Form->Handle(), "about-dialog-" + std::to_string(Dpi) + ".png");
        });
}
