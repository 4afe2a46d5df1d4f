// The help dialog: its caption, its text loaded afresh at every show, its
// links opened as one argument (never started), and its gallery.
#include "framework/forms/tests/FormsTestSupport.h"
#include "platform/win/tests/ModalScript.h"
#include "framework/forms/XSpark.VCL.Dlgs.Help.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "platform/win/ShellExecute.h"
#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace FormsTests;
namespace fs = std::filesystem;

namespace {

// RTF text fed to every dialog made by Make: a bold heading, a body line and a hyperlink field.
// The tests look for the body words and for the absence of the raw control words, which shows the
// view parsed the RTF rather than printing its source.
const char HelpRtf[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Sans;}}\\f0\\fs20 {\\b Recovering photos}\\par "
                       "Insert the card, choose it and press Next.\\par "
                       "Questions: {\\field{\\*\\fldinst{HYPERLINK \"mailto:help@example.com\"}}"
                       "{\\fldrslt help@example.com}}\\par }";

// Holds at most one help dialog at a time in Dialog. Make overwrites the pointer, so a test that
// makes a second dialog must free the first, as Gallery does with FreeAndNil.
class HelpDialog : public TSkinnedFixture {
protected:
    void TearDown() override
    {
        // The dialog is freed and the queue drained before the fixture's own teardown, so no
        // dialog messages are left for the next test.
        FreeAndNil(Dialog);
        Application->ProcessMessages();
        // The shared fonts again from the 96 dpi metrics.
        ::Screen->SetPixelsPerInch(96);
        // Gallery changes the screen dpi and rebuilds the shared fonts. Restoring 96 dpi here
        // keeps later tests at the default even when a Gallery assertion ends that test early.
        InitSharedFonts();
        TSkinnedFixture::TearDown();
    }
    TXHelpDialog* Make()
    {
        Dialog = New<TXHelpDialog>(nullptr);
        TMemoryStream Text;
        // sizeof counts the terminating NUL, so the minus one makes the stream hold exactly the
        // RTF characters.
        Text.WriteBuffer(HelpRtf, sizeof HelpRtf - 1);
        // After writing, the stream position is at its end; rewinding lets the load read from the
        // first byte.
        Text.SetPosition(0);
        Dialog->Data()->LoadFromStream(u"", &Text);
        return Dialog;
    }
    // Reads the rendered text back from character 0 to the text length. Formatting and field codes
    // are not part of it, only the words a reader sees.
    static String Shown(TXHelpFrm* Form)
    {
        TXRichEdit* View = Form->HelpRichEdit();
        return View->GetTextRange(0, View->GetTextLength());
    }

    // Runs its queued steps once Execute's modal loop has started, when Form() exists.
    Testing::TModalScript Player;
    TXHelpDialog* Dialog = nullptr;
};

}

TEST_F(HelpDialog, CaptionTextAndButtonsAtEveryShow)
{
    Make();
    // An empty caption falls back to "Help", and a set caption shows as given. Both cases run on
    // the same dialog, so the second pass also shows that the text is loaded again from the start
    // of the stream.
    const struct {
        const char16_t* Caption;
        const char16_t* Shown;
    } Cases[] = { { u"", u"Help" }, { u"Recovery help", u"Recovery help" } };
    for (const auto& Case : Cases) {
        Dialog->Options()->Caption = Case.Caption;
        String Caption, Text, Filter;
        bool SaveVisible = true;
        // Values are copied into locals inside the modal loop because the form is gone by the time
        // Execute returns.
        Player.Start({ [&] {
            TXHelpFrm* Form = Dialog->Form();
            Caption = Form->Caption();
            Text = Shown(Form);
            Filter = Form->SaveDlg()->Filter();
            EXPECT_EQ(Form->SaveDlg()->Owner(), Form);
            EXPECT_EQ(Form->SaveDlg()->Options(), TOpenOptions({ ofOverwritePrompt, ofHideReadOnly, ofEnableSizing }));
            // Only read here; the hidden save button is asserted after Execute, outside the modal
            // loop.
            SaveVisible = Form->SaveBtn()->Visible();
            EXPECT_EQ(Form->CloseBtn()->Caption(), u"Close");
            // 584 client pixels at the fixture's 96 dpi; Gallery checks the same width scaled by
            // dpi.
            EXPECT_EQ(Form->ClientWidth(), 584);
            Form->CloseBtn()->Click();
        } });
        // The close button's own answer, not a cancel.
        EXPECT_EQ(Dialog->Execute(), 1);
        EXPECT_EQ(Caption, Case.Shown);
        // From the blob's start each time: the second show has it whole too.
        EXPECT_NE(Text.find(u"Insert the card"), String::npos) << StringToUTF8(Text);
        EXPECT_EQ(Text.find(u"rtf1"), String::npos);
        EXPECT_FALSE(SaveVisible);
        EXPECT_EQ(Filter, u"Rich Text Format (*.rtf)|*.rtf");
        // The form is released when Execute returns, so HasForm is false between shows.
        EXPECT_FALSE(Dialog->HasForm());
    }

    // The dialog without a blob of its own shows an empty view.
    auto* Bare = New<TXCustomHelpDialog>(nullptr);
    // Preset to a non-empty marker so that an unchanged value cannot pass for an empty view.
    String Text = u"?";
    Player.Start({ [&] {
        Text = Shown(Bare->Form());
        // The value given to CloseDialog becomes Execute's result, as the 2 checked below shows.
        Bare->CloseDialog(2);
    } });
    EXPECT_EQ(Bare->Execute(), 2);
    EXPECT_EQ(Text, u"");
    // Freed by hand because TearDown frees only Dialog.
    Bare->Free();
}

TEST_F(HelpDialog, ALanguageChangeRecaptionsTheButtonsAndKeepsTheHiddenSaveFilterCurrent)
{
    Make();
    // ShowForm opens the form without a modal loop, so the language can change while it is up;
    // CloseDialog closes it at the end.
    ASSERT_TRUE(Dialog->ShowForm());
    TXHelpFrm* Form = Dialog->Form();
    // Another language: the words the form uses, in German.
    const std::vector<std::pair<Cardinal, String>> German { { 0x8100CAD2, u"Schlie\u00dfen" },
        { 0x8100A5F2, u"Speichern unter" }, { 0x890005DC, u"RTF-Dokument" } };
    // The word table is built as text and read through a stream, in the same way a language file
    // is loaded. Its keys are taken as they stand.
    const UTF8String Text = MakeWordTableText(German);
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    Stream->WriteBuffer(Text.data(), Int64(Text.size()));
    Stream->SetPosition(0);
    // Cleared first so that only these three German words are in the table.
    Lg()->Words()->Clear();
    ASSERT_TRUE(LoadWords(Lg()->Words(), Stream.get()));
    NotifyLanguageListeners();
    EXPECT_EQ(Form->CloseBtn()->Caption(), u"Schlie\u00dfen");
    // The save caption is the table word with "..." appended, and the filter is rebuilt from the
    // document word even though the button stays hidden.
    EXPECT_EQ(Form->SaveBtn()->Caption(), u"Speichern unter...");
    EXPECT_FALSE(Form->SaveBtn()->Visible());
    EXPECT_EQ(Form->SaveDlg()->Filter(), u"RTF-Dokument (*.rtf)|*.rtf");
    Dialog->CloseDialog(1);
    // English is loaded again and broadcast so that later tests in the same process see the
    // default words.
    Lg()->Words()->Clear();
    LoadEnglishWords();
    NotifyLanguageListeners();
}

TEST_F(HelpDialog, LinksAreOpenedAsOneArgumentAndNeverStarted)
{
    // A recorder named xdg-open sits in a temporary folder placed first on PATH. Any link the
    // dialog opens therefore runs the recorder, which logs its arguments under Work.
    Testing::TTempFolder Bin, Work;
    Testing::TRecorder Opener(Bin / "xdg-open", Work / "record");
    Testing::TScopedEnv Path("PATH", Bin.Path().string() + ":" + std::getenv("PATH"));
    // A link naming a program of its own: it must only be named.
    Testing::TRecorder Trap(Work / "trap", Work / "trap-record");
    Make();
    ASSERT_TRUE(Dialog->ShowForm());
    TXHelpFrm* Form = Dialog->Form();
    const std::string TrapLink = "file://" + Trap.Program().string();
    const struct {
        std::string Link;
        TMouseButton Button;
        std::string Opened; // empty: nothing opens
    } Cases[] = {
        { "https://example.com/a b?q=\"x\"", mbLeft, "https://example.com/a b?q=\"x\"" },
        { TrapLink, mbLeft, TrapLink },
        { "mailto:help@example.com", mbLeft, "mailto:help@example.com" },
        { "https://example.com/right", mbRight, "" },
        { "mailto:right@example.com", mbMiddle, "" },
    };
    std::vector<Testing::TRecorder::TArgs> Expected;
    for (const auto& Case : Cases) {
        // Calls the rich edit's URL handler directly, as a click would, with the case's mouse
        // button. Only left clicks are expected to reach the opener.
        Form->HelpRichEdit()->OnURLClick(Form->HelpRichEdit(), UTF8ToString(Case.Link), Case.Button);
        if (!Case.Opened.empty())
            Expected.push_back({ Case.Opened });
    }
    // Opened programs start asynchronously; waiting here lets Runs hold every run before the
    // comparison.
    WaitForStartedPrograms();
    std::vector<Testing::TRecorder::TArgs> Runs = Opener.Runs();
    // Both lists are sorted because the order in which the started programs finish is not fixed.
    std::sort(Runs.begin(), Runs.end());
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Runs, Expected);
    EXPECT_TRUE(Trap.Runs().empty());
    Dialog->CloseDialog(1);
}

TEST_F(HelpDialog, Gallery)
{
    for (Integer Dpi : { 96, 144 }) {
        // Both the scoped dpi and the screen's pixels per inch are set, and the shared fonts are
        // rebuilt for them; TearDown puts them back to 96.
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        Make();
        ASSERT_TRUE(Dialog->ShowForm());
        TXHelpFrm* Form = Dialog->Form();
        // At 144 dpi this is MulDiv(584, 144, 96) = 876.
        EXPECT_EQ(Form->ClientWidth(), MulDiv(584, Dpi, 96));
        Application->ProcessMessages();
        SavePicture(Form->Handle(), "help-dialog-" + std::to_string(Dpi) + ".png");
        // Nothing of the text within the margin inside the border: the
        // rows and columns there hold the background alone.
        TOwnedPtr<TBitmap> View(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Form->HelpRichEdit()->Handle(), View.get()));
        // Edge is the border on both sides together, the bitmap width minus the client width. For
        // example, a 580 pixel bitmap over a 576 pixel client gives 4, which is 2 per side.
        const Integer Edge = View->Width() - Form->HelpRichEdit()->ClientWidth();
        // The border plus a 6 pixel margin scaled by dpi. With Edge 4 at 144 dpi this gives 2 + 9
        // = 11.
        const Integer Inner = Edge / 2 + MulDiv(6, Dpi, 96);
        // Sampled at the horizontal centre, Inner rows above the bottom, a point inside the margin
        // band where no text is expected.
        const TColor Background = View->Pixel(View->Width() / 2, View->Height() - Inner);
        Integer Touching = 0;
        // Scans inside the border. A pixel counts only when it lies in the left or top margin band
        // (X or Y below Inner) and differs from the background.
        for (Integer Y = Edge / 2; Y < View->Height() - Edge / 2; ++Y)
            for (Integer X = Edge / 2; X < View->Width() - Edge / 2; ++X)
                if ((X < Inner || Y < Inner) && View->Pixel(X, Y) != Background)
                    ++Touching;
        EXPECT_EQ(Touching, 0) << Dpi << " dpi: text within the margin";
        Dialog->CloseDialog(1);
        // Freed on every pass because the next pass's Make allocates a new dialog into Dialog.
        FreeAndNil(Dialog);
    }
}
