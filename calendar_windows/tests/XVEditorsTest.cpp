// The journal and quick-note windows and their editors: the title from the
// first line, the summary renaming its node, the quick note written only
// when changed, icons put in without the clipboard, printing to a PDF file
// (pages and text checked with poppler's tools; a page that takes nothing
// ends the job with the warning), windows freed by their own handlers, and
// the gallery at 96 and 144 dpi.
#include "calendar_pages/tests/DesignCalendarFixture.h"
#include "calendar_windows/XVHolidayFrames.h"
#include "calendar_windows/XVJournalD.h"
#include "framework/core/XSpark.Lg.English.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.VCL.RichEdit.Frames.h"
#include "framework/graphics/XExtCtrls.FlowPanel.h"
#include "framework/graphics/XSpark.VCL.Fonts.h"
#include "framework/graphics/XSpark.VCL.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "platform/print/Printers.h"
#include "platform/richedit/RichEditWindow.h"
#include "platform/richedit/RichStreams.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Input.h"
#include "platform/rtl/testing/Testing.h"
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace DesignTesting;
using CalendarTesting::D;
namespace fs = std::filesystem;

namespace {

// The message boxes shown (text, icon); the answer, and what a box does
// besides (a handler freeing the window that asked).
struct TBoxes {
    // Static so the plain function Show can reach them; SetUp clears all three before each test.
    static inline std::vector<std::pair<String, Integer>> Shown;
    static inline Integer Answer = 1;
    static inline std::function<void()> OnShow;
    // Records each box, then runs OnShow before returning Answer, so a handler can free the asking
    // window while the box call is still on its stack.
    static Integer Show(const String& Text, const String&, const TXMessageIcon& Icon, Integer, TClass)
    {
        Shown.push_back({ Text, Icon.Id });
        if (OnShow)
            OnShow();
        return Answer;
    }
};

// A picture chooser that answers a 20 x 60 picture of one colour.
class TStubImageDialog : public TXCustomImageDialog {
    X_CLASS_TEMPLATE(TStubImageDialog, TXCustomImageDialog, u"TStubImageDialog")
public:
    Integer Runs = 0;
    // Counts each run, loads a 20 x 60 bitmap of one colour into Image() and returns 1, which the
    // calling code takes as the picture being chosen.
    Integer ShowModalForm() override
    {
        ++Runs;
        TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
        Bmp->SetSize(20, 60);
        Bmp->FillRect(Rect(0, 0, 20, 60), 0x0030A0F0);
        Image()->LoadFromObject(Bmp.get());
        return 1;
    }
    bool HasForm() override { return true; }
};

// A colour chooser that answers teal.
class TStubColorDialog : public TXCustomColorDialog {
    X_CLASS_TEMPLATE(TStubColorDialog, TXCustomColorDialog, u"TStubColorDialog")
public:
    TColor Offered = clNone;
    Integer ShowModalForm() override
    {
        // Offered keeps the colour the dialog was opened with, so a test can see it differs from
        // 0x808000, the colour handed back.
        Offered = GetColor();
        SetColor(TColor(0x808000));
        return 1;
    }
    bool HasForm() override { return true; }
};

// Splitting on whitespace lets comparisons ignore how pdfinfo pads its fields and where pdftotext
// breaks lines.
std::vector<std::string> Words(const std::string& Text)
{
    std::istringstream In(Text);
    std::vector<std::string> Out;
    for (std::string W; In >> W;)
        Out.push_back(W);
    return Out;
}

class CalendarEditors : public ControlTests::TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        // One 1280 x 1024 monitor, so window sizes and clamping give the same result on every
        // host.
        Presenter.SetMonitors({ { { 0, 0, 1280, 1024 }, { 0, 0, 1280, 1000 }, 96, 96, true } });
        // A fixed local time, so what the windows treat as today does not depend on the machine.
        Clock.SetLocalTime(EncodeDateTime(2024, 3, 27, 9, 0, 0, 0));
        TBoxes::Shown.clear();
        TBoxes::Answer = 1;
        TBoxes::OnShow = nullptr;
        // The common choosers use their fallback forms, which the tests answer through
        // OnFallbackShow.
        TCommonChooser::ForceFallback() = true;
        // Kept because some tests switch to an inch locale; TearDown puts it back.
        SavedInches = InchLocale();
    }
    void TearDown() override
    {
        SetInchLocale(SavedInches);
        TCommonChooser::OnFallbackShow() = nullptr;
        TCommonChooser::ForceFallback() = false;
        // A job a test left running is aborted and the file name cleared, so the next test starts
        // with no job and no output file.
        if (Printer()->Printing())
            Printer()->Abort();
        Printer()->SetFileName({});
        TFormFixture::TearDown();
    }

    // The same order as the header's example: engine, day, then ShowForm; Pump lets the form
    // finish showing before the checks.
    TXVSimpleJournalDialog* OpenJournal(TDateTime Day)
    {
        auto* Dialog = New<TXVSimpleJournalDialog>(Form);
        Dialog->DataGear()->SetpEngine(Cal.Engine.get());
        Dialog->SetDate(Day);
        EXPECT_TRUE(Dialog->ShowForm());
        Pump();
        return Dialog;
    }
    static TXVSimpleJournalFre* JournalFrame(TXVSimpleJournalDialog* Dialog)
    {
        // Null if the content frame is of another class.
        return DynamicCast<TXVSimpleJournalFre>(Dialog->ContentFrame());
    }
    // Keys typed into a focused editor.
    void Type(TXCustomRichEdit* Edit, const std::string& Text)
    {
        Edit->SetFocus();
        Pump();
        // Each character becomes a key with its upper-case code and the character as text: 't'
        // sends 'T' with 't', a space sends 0x20, which is VK_SPACE, and '\r' sends Return.
        for (char C : Text)
            Key(C == '\r' ? VK_RETURN : UINT(std::toupper(static_cast<unsigned char>(C))), char32_t(C));
    }
    // Answers the page-setup and print forms: OK (with the print job to
    // File) unless Cancel is asked for one of them.
    void AnswerPrintForms(const fs::path& File, bool CancelSetup = false, bool CancelPrint = false)
    {
        // The print form is told apart from page setup by its Destination combo; PrintForms and
        // SetupForms count each kind so tests can check both were shown.
        TCommonChooser::OnFallbackShow() = [=, this](TForm& F, TEdit& Edit) {
            if (auto* Dest = DynamicCast<TComboBox>(F.FindComponent(u"Destination"))) {
                ++PrintForms;
                Dest->SetItemIndex(Dest->Items()->Count() - 1); // "to file", always last
                // Setting ItemIndex from code raises no OnChange, so it is called here to let the
                // form switch to a file destination before the name is written.
                if (Dest->OnChange)
                    Dest->OnChange(Dest);
                // Edit is the form's text field that takes the output file name for the print job.
                Edit.SetText(S(File.string()));
                F.SetModalResult(CancelPrint ? mrCancel : mrOk);
                return;
            }
            ++SetupForms;
            F.SetModalResult(CancelSetup ? mrCancel : mrOk);
        };
    }

    // The whole window painted again, as a window manager's expose would.
    void Repaint(TCustomForm* Window)
    {
        Pump();
        // Pumping before and after lets pending work finish before the invalidate, and the paint
        // finish before a picture is taken.
        RedrawWindow(Window->Handle(), nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
        Pump();
    }

    TDesignCalendar Cal;
    // MessageBoxProc goes to TBoxes::Show for the fixture's life, so no real box waits for a
    // click.
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc, &TBoxes::Show };
    bool SavedInches = false;
    Integer PrintForms = 0;
    Integer SetupForms = 0;
};

} // namespace

TEST_F(CalendarEditors, TypingInTheJournalWindowWritesTheDayAndItsTitle)
{
    TXVSimpleJournalDialog* Dialog = OpenJournal(D(2024, 3, 12));
    TXVSimpleJournalFre* Frame = JournalFrame(Dialog);
    ASSERT_NE(Frame, nullptr);
    TXVTreeGear* Gear = Dialog->DataGear();
    // The stored journals, later days first; no selection on a day without one.
    TTreeNodes* Nodes = Frame->TreeFrame()->View()->Items();
    // The fixture's calendar holds two journals; item 0 is the later day, as the tree puts later
    // days first.
    ASSERT_EQ(Nodes->Count(), 2);
    EXPECT_EQ(static_cast<TXVJournalObject*>(Nodes->Item(0)->Data())->DTStart()->DDate(), D(2024, 3, 25));
    // The requested day has no journal: the gear holds the day but no current journal.
    EXPECT_EQ(Gear->CurrentDate, D(2024, 3, 12));
    EXPECT_EQ(Gear->CurrentJournal, nullptr);
    EXPECT_EQ(Frame->MonthCalendar()->Date(), D(2024, 3, 12));

    // A blank first line: the title stays empty, the node shows the date.
    Type(Frame->EditorFrame()->Edit(), "\rtrain at six");
    // The file name comes from the journals folder and the day, so the check needs no object.
    const String File = JournalFileName(Cal.Calendars->JournalsTab()->GetFolderPath(), D(2024, 3, 12));
    EXPECT_TRUE(fs::exists(Testing::U8(File))) << "the first key made the day's file";
    ASSERT_NE(Gear->CurrentJournal, nullptr);
    // A third node appears for the day just written.
    EXPECT_EQ(Nodes->Count(), 3);

    // Another day in the calendar stores this one first.
    TXMonthCalendar* Calendar = Frame->MonthCalendar();
    // OnChange is called by hand after SetDate, as the user's choice of day would call it.
    Calendar->SetDate(D(2024, 3, 21));
    Calendar->OnChange(Calendar);
    EXPECT_EQ(Gear->CurrentJournal->DTStart()->DDate(), D(2024, 3, 21));
    TOwnedPtr<TXVJournalObject> Stored(New<TXVJournalObject>());
    ASSERT_TRUE(Stored->LoadFile(File));
    // The first line was blank, so the stored title is empty although text follows it.
    EXPECT_EQ(Stored->DescriptionTitle(), u"");
    TTreeNode* Node = Nodes->Item(2);
    // Index 2 is last because the day typed on is the earliest of the three.
    ASSERT_EQ(static_cast<TXVJournalObject*>(Node->Data())->FileName(), File) << "later days first";
    // The node shows the date and the separator with nothing after, for the empty title.
    EXPECT_TRUE(Node->Text().ends_with(u" - ")) << Testing::U8(Node->Text());
    // The editor now shows the other day's stored text, whose first line holds Dentist.
    EXPECT_NE(Frame->EditorFrame()->Edit()->Lines()->Strings(0).find(u"Dentist"), String::npos);
    // The engine's day record and the node point to the same object, not two copies.
    EXPECT_EQ(Cal.Engine->Day(2024, 3, 12)->Journal, static_cast<TXVJournalObject*>(Node->Data()));

    // The dialog's own day moves the window when it is open.
    Dialog->SetDate(D(2024, 3, 25));
    EXPECT_EQ(Gear->CurrentJournal->DTStart()->DDate(), D(2024, 3, 25));
    EXPECT_EQ(Calendar->Date(), D(2024, 3, 25));
    // Back to the other day, so the next typing goes into that journal.
    Dialog->SetDate(D(2024, 3, 21));

    // Closing stores the day shown and lets go of it.
    Type(Frame->EditorFrame()->Edit(), "x");
    // CloseDialog(1) runs SaveFormData, which stores the journal and clears CurrentJournal.
    Dialog->CloseDialog(1);
    EXPECT_EQ(Gear->CurrentJournal, nullptr);
    TOwnedPtr<TXVJournalObject> Again(New<TXVJournalObject>());
    ASSERT_TRUE(Again->LoadFile(JournalFileName(Cal.Calendars->JournalsTab()->GetFolderPath(), D(2024, 3, 21))));
    // The caret was at the start, so the x lands before the stored first line.
    EXPECT_EQ(Again->DescriptionTitle(), u"xDentist at ten");
    Dialog->Free();
}

TEST_F(CalendarEditors, TheSummaryRenamesItsNodeBeforeTheHolidayIsStored)
{
    // A gear, a tree and a summary wired by hand, with no dialog: a selection loads the summary
    // and a store writes it back.
    auto* Gear = New<TXVTreeGear>(Form);
    Gear->SetpEngine(Cal.Engine.get());
    auto* Tree = New<TXVTreeFre>(Form);
    Tree->SetAlign(alLeft);
    Tree->SetParent(Form);
    auto* Summary = New<TXVEventSummaryFre>(Form);
    Summary->SetAlign(alTop);
    Summary->SetParent(Form);
    Tree->SetGear(Gear);
    Summary->SetGear(Gear);
    Gear->OnObjectSelected = [Summary](TObject*) { Summary->LoadData(); };
    Gear->OnStoreObject = [Summary](TObject*) { Summary->StoreData(); };
    Form->Show();
    Pump();
    TXVHolidayObject* Quiet = nullptr;
    for (TXCustomVDataObject* O : *Cal.Calendars->HolidaysTab()->Items())
        if (auto* H = DynamicCast<TXVHolidayObject>(O); H->Summary() == u"Quiet day")
            Quiet = H;
    ASSERT_NE(Quiet, nullptr);
    for (TXCustomVDataObject* O : *Cal.Calendars->HolidaysTab()->Items())
        if (O != Quiet)
            Gear->AddNode(nullptr, O, false);
    // Quiet day is added last and selected, so it becomes current and the summary loads it.
    TTreeNode* Node = Gear->AddNode(nullptr, Quiet, true);
    EXPECT_EQ(Node->GetNextSibling(), nullptr) << "Quiet day sorts last";
    EXPECT_EQ(Summary->SummaryMemo()->Text(), u"Quiet day");
    EXPECT_TRUE(Summary->Enabled());
    // The file time before the rename, to show that the rename alone writes nothing.
    const auto Stamp = fs::last_write_time(Testing::U8(Quiet->FileName()));

    Summary->SummaryMemo()->SetText(u"Quiet Sunday");
    // Setting the memo's text renames the node at once through GetDisplayText, while the file
    // waits for a store.
    EXPECT_EQ(Node->Text(), Quiet->GetDisplayText());
    EXPECT_NE(Node->Text().find(u"Quiet Sunday"), String::npos);
    EXPECT_TRUE(Gear->Dirty);
    EXPECT_EQ(fs::last_write_time(Testing::U8(Quiet->FileName())), Stamp) << "not stored yet";

    // The icon: chosen, shown on the node, stored with the holiday.
    auto* Chooser = New<TStubImageDialog>(Form);
    Gear->SetpImageDlg(Chooser);
    // The click runs the picture chooser; WorkImage's width of 20 comes from the 20 x 60 bitmap it
    // answers with.
    Summary->EventImageClick(Summary->EventImage());
    EXPECT_EQ(Summary->WorkImage()->Width(), 20);
    // StoreCurrent writes both the new summary and the icon; the stored height of 60 is the
    // bitmap's.
    Gear->StoreCurrent();
    TOwnedPtr<TXVHolidayObject> Stored(New<TXVHolidayObject>());
    ASSERT_TRUE(Stored->LoadFile(Quiet->FileName()));
    EXPECT_EQ(Stored->Summary(), u"Quiet Sunday");
    EXPECT_EQ(Stored->Image()->Height(), 60);

    // Of three holidays on one day, "Market" renamed to sort first moves
    // its node there, still selected and unsaved.
    TTreeNode* MarketNode = Tree->View()->Items()->Item(1);
    auto* Market = static_cast<TXVHolidayObject*>(MarketNode->Data());
    ASSERT_EQ(Market->Summary(), u"Market");
    Tree->View()->SetSelected(MarketNode);
    // Renaming Market to sort before its two same-day neighbours moves its node to the top while
    // it stays selected, current and unsaved.
    Summary->SummaryMemo()->SetText(u"Antique market");
    TTreeNode* Moved = Tree->View()->Selected();
    ASSERT_NE(Moved, nullptr);
    EXPECT_EQ(Moved->Data(), Market);
    EXPECT_EQ(Tree->View()->Items()->GetFirstNode(), Moved);
    EXPECT_EQ(Gear->CurrentEvent, Market);
    EXPECT_TRUE(Gear->Dirty);
    // Busy is false again once the node's move has finished.
    EXPECT_FALSE(Gear->Busy);
    // Selecting another node stores the current object, which the file then shows.
    Tree->View()->SetSelected(Tree->View()->Items()->Item(1));
    TOwnedPtr<TXVHolidayObject> Renamed(New<TXVHolidayObject>());
    ASSERT_TRUE(Renamed->LoadFile(Market->FileName()));
    EXPECT_EQ(Renamed->Summary(), u"Antique market") << "stored when the selection moved";

    // No object: disabled and empty.
    Gear->SelectObject(nullptr);
    // With no object selected, the summary is disabled and empty.
    EXPECT_FALSE(Summary->Enabled());
    EXPECT_EQ(Summary->SummaryMemo()->Text(), u"");
}

TEST_F(CalendarEditors, TheQuickNoteIsWrittenOnlyWhenChanged)
{
    TXVQuickNoteObject* Note = Cal.Calendars->QNotesTab()->DefaultQuickNote();
    // Written once, so the file exists with a known time to compare against.
    ASSERT_TRUE(Note->TouchAndSave());
    const fs::path File = Testing::U8(Note->FileName());
    ASSERT_EQ(File.filename(), "default.xqnote");
    const auto Stamp = fs::last_write_time(File);

    auto* Dialog = New<TXVQuickNoteDialog>(Form);
    Dialog->DataGear()->SetpEngine(Cal.Engine.get());
    // Two openings of one dialog: the first only moves the focus away, the second types.
    for (Integer Run = 0; Run < 2; ++Run) {
        ASSERT_TRUE(Dialog->ShowForm());
        Pump();
        EXPECT_EQ(Dialog->DataGear()->CurrentQuickNote, Note);
        auto* Frame = DynamicCast<TXVQNoteEditorFre>(Dialog->ContentFrame());
        ASSERT_NE(Frame, nullptr);
        EXPECT_EQ(Frame->Edit()->Lines()->Strings(0), u"Buy flowers");
        EXPECT_EQ(Frame->FormatFrame()->IcoBtn()->Parent(), Frame->FormatFrame()->FontPanel());
        // Typing at once goes into the note, at every opening.
        EXPECT_EQ(Dialog->Form()->ActiveControl(), Frame->EditorFrame()->Editor());
        if (Run == 0)
            Dialog->Form()->SetActiveControl(Frame->FormatFrame()->FontBox());
        if (Run == 1)
            Type(Frame->Edit(), "Also ");
        Dialog->CloseDialog(1);
        Pump();
        if (Run == 0) {
            // Opening and closing without a change leaves the file's time as it was.
            EXPECT_EQ(fs::last_write_time(File), Stamp) << "opened and closed: not written";
        }
    }
    TOwnedPtr<TXVQuickNoteObject> Stored(New<TXVQuickNoteObject>());
    ASSERT_TRUE(Stored->LoadFile(S(File.string())));
    // The typed text goes in front of the stored first line: "Also " + "Buy flowers".
    EXPECT_EQ(Stored->DescriptionTitle(), u"Also Buy flowers");

    // Everything deleted: an empty title and an empty description.
    ASSERT_TRUE(Dialog->ShowForm());
    Pump();
    auto* Frame = DynamicCast<TXVQNoteEditorFre>(Dialog->ContentFrame());
    Frame->Edit()->SetFocus();
    // SelectAll and then Delete empty the editor as a user would.
    Frame->Edit()->SelectAll();
    Pump();
    Key(VK_DELETE);
    EXPECT_EQ(Frame->Edit()->GetTextLength(), 0);
    Dialog->CloseDialog(1);
    TOwnedPtr<TXVQuickNoteObject> Emptied(New<TXVQuickNoteObject>());
    ASSERT_TRUE(Emptied->LoadFile(S(File.string())));
    EXPECT_EQ(Emptied->DescriptionTitle(), u"");
    // An empty note stores a description stream of size 0, not an empty rich-text document.
    EXPECT_EQ(Emptied->Description()->DataStream()->Size(), 0);
    Dialog->Free();
}

// What pandoc reads of stored rich text, as HTML: a reader that is not ours.
std::string PandocHtml(const Testing::Bytes& Rtf)
{
    // Runs pandoc inside a temporary folder on a copy of the bytes; callers search its output, and
    // the exit code is not checked.
    Testing::TTempFolder Folder;
    Testing::WriteFileBytes(Folder / "note.rtf", Rtf);
    return Testing::RunTool({ "pandoc", "-f", "rtf", "-t", "html", "note.rtf" }, Folder.Path()).Output;
}

TEST_F(CalendarEditors, EveryFormattingActionAndALoadReachTheStoredFile)
{
    if (!Testing::HaveTool("pandoc"))
        GTEST_SKIP() << "pandoc is not installed";
    Testing::TTempFolder Folder;
    // Plain "Loaded from" followed by "a file" in italics, which the load case looks for in
    // pandoc's HTML.
    std::ofstream(Folder / "loaded.rtf") << "{\\rtf1 Loaded from {\\i a file}}";
    auto* Colours = New<TStubColorDialog>(Form);
    // Each action on the whole text of the day's entry, then the window
    // closes; the stored text as pandoc and our own reader see it.
    using TDoc = TRichDocument;
    struct TCase {
        const char* Name;
        std::function<void(TXEditorFormatFre* Bar, TXCustomRichEdit* Edit)> Act;
        std::function<void(const TDoc& Doc, const std::string& Html)> Check;
    };
    // Makes a check that looks for Part in pandoc's HTML and ignores our own reader.
    auto Has = [](const char* Part) {
        return [=](const TDoc&, const std::string& Html) { EXPECT_NE(Html.find(Part), std::string::npos) << Html; };
    };
    // Makes a check on the first paragraph's alignment as our own reader sees it.
    auto Para = [](Word Alignment) {
        return [=](const TDoc& Doc, const std::string&) { EXPECT_EQ(Doc.Paras()[0].Format->Alignment, Alignment); };
    };
    // Each case opens a fresh window on the same day; that day's text starts "Dentist at ten",
    // which the bold check expects in full.
    const TCase Cases[] = {
        { "bold", [](auto* Bar, auto*) { Bar->BBtn()->Click(); }, Has("<strong>Dentist at ten</strong>") },
        { "italic", [](auto* Bar, auto*) { Bar->IBtn()->Click(); }, Has("<em>") },
        { "underline", [](auto* Bar, auto*) { Bar->UBtn()->Click(); }, Has("<u>") },
        { "strikeout", [](auto* Bar, auto*) { Bar->SBtn()->Click(); }, Has("<del>") },
        { "colour", [](auto* Bar, auto*) { Bar->ColorBtn()->Click(); },
            [](const TDoc& Doc, const std::string&) {
                // 0x808000 is the colour the stub returns; CFE_AUTOCOLOR cleared shows it is
                // stored as an explicit colour.
                EXPECT_EQ(Doc.CharFormatAt(0).TextColor, TColor(0x808000));
                EXPECT_FALSE(Doc.CharFormatAt(0).Effects & CFE_AUTOCOLOR);
            } },
        { "centre", [](auto* Bar, auto*) { Bar->AlignCenterBtn()->Click(); }, Para(PFA_CENTER) },
        { "right", [](auto* Bar, auto*) { Bar->AlignRightBtn()->Click(); }, Para(PFA_RIGHT) },
        { "left", [](auto* Bar, auto*) { Bar->AlignLeftBtn()->Click(); }, Para(PFA_LEFT) },
        { "bullets", [](auto* Bar, auto*) { Bar->BulletBtn()->Click(); },
            [](const TDoc& Doc, const std::string&) { EXPECT_EQ(Doc.Paras()[0].Format->Numbering, PFN_BULLET); } },
        { "face",
            [](auto* Bar, auto*) {
                Bar->FontBox()->SetItemIndex(Bar->FontBox()->Items()->IndexOf(u"DejaVu Serif"));
                Bar->FontBoxChange(Bar->FontBox());
            },
            [](const TDoc& Doc, const std::string&) { EXPECT_EQ(Doc.CharFormatAt(0).FaceName, u"DejaVu Serif"); } },
        { "size",
            [](auto* Bar, auto*) {
                Bar->FontSizeBox()->SetItemIndex(-1);
                Bar->FontSizeBox()->SetText(u"21");
                // ItemIndex is set to -1 first, so the change handler reads the typed 21; 21
                // points are stored as 21 * 20 = 420 twips.
                Bar->FontSizeBoxChange(Bar->FontSizeBox());
            },
            [](const TDoc& Doc, const std::string&) { EXPECT_EQ(Doc.CharFormatAt(0).Height, 21 * 20); } },
        { "charset",
            [](auto* Bar, auto* Edit) {
                TXFontCharsetComboBox* Box = Bar->FontCharsetBox();
                const Byte Now = Edit->SelAttributes()->Charset();
                // Takes the first charset that differs from the current one and is not
                // DEFAULT_CHARSET; the assert stops the case if none is found.
                for (Integer I = 0; I < Box->Items()->Count(); ++I) {
                    Box->SetItemIndex(I);
                    if (Box->Charset() != Now && Box->Charset() != DEFAULT_CHARSET)
                        break;
                }
                ASSERT_NE(Box->Charset(), Now);
                Bar->FontCharsetBoxChange(Box);
            },
            [](const TDoc& Doc, const std::string&) { EXPECT_NE(Doc.CharFormatAt(0).Charset, ANSI_CHARSET); } },
        { "load from file", [](auto* Bar, auto*) { Bar->actLoad()->Execute(); }, Has("Loaded from <em>a file</em>") },
        { "Ctrl+B",
            [this](auto*, auto*) {
                // Control down, B, Control up as real input, so the editor's shortcut makes the
                // text bold rather than the bar's button; the load case before it stored the
                // file's text, so the bold run starts with "Loaded from".
                PostInput(TInputEvent::KeyEvent(VK_CONTROL, true));
                Key('B');
                PostInput(TInputEvent::KeyEvent(VK_CONTROL, false));
                Pump();
            },
            Has("<strong>Loaded from") },
    };
    // The load action's file chooser is answered with loaded.rtf and OK.
    TCommonChooser::OnFallbackShow() = [&](TForm& F, TEdit& Edit) {
        Edit.SetText(S((Folder / "loaded.rtf").string()));
        F.SetModalResult(mrOk);
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TXVSimpleJournalDialog* Dialog = OpenJournal(D(2024, 3, 21));
        Dialog->DataGear()->SetpColorDlg(Colours);
        TXVJournalEditorFre* Editor = JournalFrame(Dialog)->EditorFrame();
        TXCustomRichEdit* Edit = Editor->Edit();
        TXVJournalObject* Journal = Dialog->DataGear()->CurrentJournal;
        ASSERT_NE(Journal, nullptr);
        EXPECT_FALSE(Dialog->DataGear()->Dirty) << "opening is no change";
        // As a user has it: the caret in the text, all of it selected.
        Edit->SetFocus();
        Edit->SelectAll();
        Pump();
        C.Act(Editor->FormatFrame(), Edit);
        EXPECT_TRUE(Dialog->DataGear()->Dirty);
        // The file name is read before closing, because closing lets go of the current journal.
        const String File = Journal->FileName();
        Dialog->CloseDialog(1);
        Dialog->Free();
        Pump();
        TOwnedPtr<TXVJournalObject> Stored(New<TXVJournalObject>());
        ASSERT_TRUE(Stored->LoadFile(File));
        TMemoryStream* Data = Stored->Description()->DataStream();
        TDoc Doc;
        // The stream is rewound for our reader; StreamBytes then takes its bytes for pandoc.
        Data->SetPosition(0);
        LoadRichStream(Data, Doc, false);
        C.Check(Doc, PandocHtml(Testing::StreamBytes(Data)));
    }

    // The quick note's window: Ctrl+B alone reaches its file.
    auto* Note = New<TXVQuickNoteDialog>(Form);
    Note->DataGear()->SetpEngine(Cal.Engine.get());
    ASSERT_TRUE(Note->ShowForm());
    Pump();
    auto* Frame = DynamicCast<TXVQNoteEditorFre>(Note->ContentFrame());
    // Here the text is selected before the focus moves, the reverse of the journal cases.
    Frame->Edit()->SelectAll();
    Frame->Edit()->SetFocus();
    Pump();
    PostInput(TInputEvent::KeyEvent(VK_CONTROL, true));
    Key('B');
    PostInput(TInputEvent::KeyEvent(VK_CONTROL, false));
    Pump();
    Note->CloseDialog(1);
    TOwnedPtr<TXVQuickNoteObject> StoredNote(New<TXVQuickNoteObject>());
    ASSERT_TRUE(StoredNote->LoadFile(Cal.Calendars->QNotesTab()->DefaultQuickNote()->FileName()));
    EXPECT_NE(PandocHtml(Testing::StreamBytes(StoredNote->Description()->DataStream())).find("<strong>Buy flowers"),
        std::string::npos);
    Note->Free();
}

TEST_F(CalendarEditors, AWriteThatFailsKeepsTheWindowAndTheTextUntilItSucceeds)
{
    // Mounting a file system of its own needs root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a small file system of its own is mounted by root only";
    // A 4 MiB file system (4 << 20 bytes) over the calendars folder, so making it read-only or
    // full affects only the calendar's files.
    Testing::TSmallFileSystem Disk(Cal.Folder / "Calendars", size_t(4) << 20);
    ASSERT_TRUE(Disk.Mounted());
    ::LoadEnglishWords();
    struct TCause {
        const char* Name;
        std::function<bool()> Start;
        std::function<void()> End;
        const char16_t* Reason;
    };
    // Each cause has a start, an end that undoes it, and the system's reason text expected in the
    // box.
    const TCause Causes[] = {
        { "read-only", [&] { return Disk.SetReadOnly(true); }, [&] { Disk.SetReadOnly(false); },
            u"Read-only file system" },
        { "full", [&] { return Disk.Fill(); }, [&] { Disk.Drain(); }, u"No space left on device" },
    };
    // Each window: opened, edited with Text, and what its object's file
    // holds afterwards.
    struct TWindow {
        const char* Name;
        std::function<TXCustomVCalendarsDialog*()> Open;
        std::function<void(TXCustomVCalendarsDialog*, const std::string&)> Edit;
        std::function<String()> Stored;
    };
    // The objects and file names are taken before any cause starts, while the disk is still
    // writable.
    TXVQuickNoteObject* Note = Cal.Calendars->QNotesTab()->DefaultQuickNote();
    const String JournalFile = JournalFileName(Cal.Calendars->JournalsTab()->GetFolderPath(), D(2024, 3, 21));
    TXVHolidayObject* Market = nullptr;
    for (TXCustomVDataObject* O : *Cal.Calendars->HolidaysTab()->Items())
        if (auto* H = DynamicCast<TXVHolidayObject>(O); H->Summary() == u"Market")
            Market = H;
    ASSERT_NE(Market, nullptr);
    const String HolidayFile = Market->FileName();
    const TWindow Windows[] = {
        { "quick note",
            [&]() -> TXCustomVCalendarsDialog* {
                auto* Dialog = New<TXVQuickNoteDialog>(Form);
                Dialog->DataGear()->SetpEngine(Cal.Engine.get());
                EXPECT_TRUE(Dialog->ShowForm());
                Pump();
                return Dialog;
            },
            [&](TXCustomVCalendarsDialog* Dialog, const std::string& Text) {
                Type(DynamicCast<TXVQNoteEditorFre>(Dialog->ContentFrame())->Edit(), Text);
            },
            [&] {
                TOwnedPtr<TXVQuickNoteObject> Stored(New<TXVQuickNoteObject>());
                return Stored->LoadFile(Note->FileName()) ? Stored->DescriptionTitle() : String();
            } },
        { "journal", [&]() -> TXCustomVCalendarsDialog* { return OpenJournal(D(2024, 3, 21)); },
            [&](TXCustomVCalendarsDialog* Dialog, const std::string& Text) {
                Type(JournalFrame(static_cast<TXVSimpleJournalDialog*>(Dialog))->EditorFrame()->Edit(), Text);
            },
            [&] {
                TOwnedPtr<TXVJournalObject> Stored(New<TXVJournalObject>());
                return Stored->LoadFile(JournalFile) ? Stored->DescriptionTitle() : String();
            } },
        { "holiday",
            [&]() -> TXCustomVCalendarsDialog* {
                auto* Dialog = New<TXVHolidaysDialog>(Form);
                Dialog->DataGear()->SetpEngine(Cal.Engine.get());
                EXPECT_TRUE(Dialog->ShowForm());
                Pump();
                auto* F = DynamicCast<TXVHolidaysFre>(Dialog->ContentFrame());
                for (TTreeNode* N = F->TreeFrame()->View()->Items()->GetFirstNode(); N; N = N->GetNext())
                    if (N->Data() == Market)
                        F->TreeFrame()->View()->SetSelected(N);
                Pump();
                EXPECT_EQ(Dialog->DataGear()->CurrentEvent, Market);
                return Dialog;
            },
            [&](TXCustomVCalendarsDialog* Dialog, const std::string& Text) {
                TMemo* Memo =
                    DynamicCast<TXVHolidaysFre>(Dialog->ContentFrame())->HolidayFrame()->SummaryFrame()->SummaryMemo();
                // Puts the text in front of the summary, as typing at the start would.
                Memo->SetText(S(Text) + Memo->Text());
            },
            [&] {
                TOwnedPtr<TXVHolidayObject> Stored(New<TXVHolidayObject>());
                return Stored->LoadFile(HolidayFile) ? Stored->Summary() : String();
            } },
    };
    for (const TCause& Cause : Causes)
        for (const TWindow& Window : Windows) {
            SCOPED_TRACE(std::string(Window.Name) + ", " + Cause.Name);
            // A different word per cause, so each pass leaves its own prefix: "RO " for read-only,
            // "FULL " for full.
            const std::string Word = std::string(Cause.Name) == "full" ? "FULL " : "RO ";
            TXCustomVCalendarsDialog* Dialog = Window.Open();
            Window.Edit(Dialog, Word);
            // Read while writing still works, to show the failed closes change nothing.
            const String Before = Window.Stored();
            ASSERT_TRUE(Cause.Start());
            TBoxes::Shown.clear();
            // Closed by its button, then by the window manager: each time
            // the reason, the window stays, nothing is written.
            EXPECT_FALSE(Dialog->CloseDialog(1));
            // The second close comes as the window manager's close request, posted as input rather
            // than called.
            PostInput(TInputEvent::WindowEvent(TInputEvent::Close, Dialog->Form()->Handle()));
            Pump();
            // The clock is moved on and pumped again before the boxes are counted.
            Clock.Advance(100);
            Pump();
            // Exactly two boxes: one for each failed close.
            ASSERT_EQ(TBoxes::Shown.size(), 2u);
            for (const auto& [Text, Icon] : TBoxes::Shown) {
                // Each box carries "error 45" and the system's reason, with the hand icon.
                EXPECT_NE(Text.find(u"error 45"), String::npos) << Testing::U8(Text);
                EXPECT_NE(Text.find(Cause.Reason), String::npos) << Testing::U8(Text);
                EXPECT_EQ(Icon, IDI_HAND);
            }
            EXPECT_TRUE(Dialog->IsVisible());
            EXPECT_TRUE(Dialog->DataGear()->Dirty);
            EXPECT_EQ(Window.Stored(), Before);
            // The cause gone, the next close writes the text.
            Cause.End();
            // With the cause gone, the close writes the text and hides the window without a third
            // box.
            EXPECT_TRUE(Dialog->CloseDialog(1));
            EXPECT_FALSE(Dialog->IsVisible());
            EXPECT_EQ(TBoxes::Shown.size(), 2u);
            // The stored text begins with the word typed, e.g. "RO " before the old text.
            EXPECT_EQ(Window.Stored().substr(0, Word.size()), S(Word));
            Dialog->Free();
            Pump();
        }
}

TEST_F(CalendarEditors, AnIconGoesInWithoutTheClipboard)
{
    auto* Dialog = New<TXVQuickNoteDialog>(Form);
    Dialog->DataGear()->SetpEngine(Cal.Engine.get());
    auto* Chooser = New<TStubImageDialog>(Form);
    Dialog->DataGear()->SetpImageDlg(Chooser);
    ASSERT_TRUE(Dialog->ShowForm());
    Pump();
    auto* Frame = DynamicCast<TXVQNoteEditorFre>(Dialog->ContentFrame());
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The clipboard holds 8 bytes of UTF-16 text, four characters, which the icon command must
    // leave as they are.
    SetClipboardData(CF_UNICODETEXT, std::string("m\0i\0n\0e\0", 8));
    CloseClipboard();

    Frame->Edit()->SetSelStart(0);
    // With the caret at the start, the icon command runs the picture chooser once.
    Frame->EditorCommand({}, xcEditorIcon, {});
    EXPECT_EQ(Chooser->Runs, 1);
    const TRichDocument& Doc = RichEditWindowOf(Frame->Edit()->Handle())->Editor().Document();
    ASSERT_EQ(Doc.Objects().size(), 1u);
    // The object goes in at 32 x 32 though the chooser gave 20 x 60.
    EXPECT_EQ(Doc.Objects()[0].Picture.Width, 32);
    EXPECT_EQ(Doc.Objects()[0].Picture.Height, 32);
    EXPECT_TRUE(Dialog->DataGear()->Dirty);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The clipboard still holds the same bytes after the insert.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), std::string("m\0i\0n\0e\0", 8)) << "the user's copy stays";
    CloseClipboard();
    Dialog->CloseDialog(1);
    Dialog->Free();
}

TEST_F(CalendarEditors, TheTreesIconAndTheTextColourCommands)
{
    TXVSimpleJournalDialog* Dialog = OpenJournal(D(2024, 3, 25));
    TXVSimpleJournalFre* Frame = JournalFrame(Dialog);
    auto* Pictures = New<TStubImageDialog>(Form);
    auto* Colours = New<TStubColorDialog>(Form);
    Dialog->DataGear()->SetpImageDlg(Pictures);
    Dialog->DataGear()->SetpColorDlg(Colours);
    TXVJournalObject* Journal = Dialog->DataGear()->CurrentJournal;
    ASSERT_NE(Journal, nullptr);
    // The journal has no image yet, so the width checked next can only come from the chooser.
    ASSERT_TRUE(Journal->Image()->IsEmpty());

    // The tree's change-icon action runs the chooser and puts its 20 x 60 picture on the current
    // journal.
    Frame->TreeFrame()->actChangeIcon()->Execute();
    EXPECT_EQ(Pictures->Runs, 1);
    EXPECT_EQ(Journal->Image()->Width(), 20);
    // The node gets an image index of 0 or more once the journal has a picture.
    EXPECT_GE(Frame->TreeFrame()->View()->Selected()->ImageIndex(), 0);
    EXPECT_TRUE(Dialog->DataGear()->Dirty);

    TXCustomRichEdit* Edit = Frame->EditorFrame()->Edit();
    Edit->SelectAll();
    // The colour command acts on the selection and takes the stub's 0x808000.
    Frame->EditorFrame()->EditorCommand({}, xcEditorColor, {});
    EXPECT_EQ(Edit->SelAttributes()->Color(), TColor(0x808000));
    // The dialog was opened with another colour, not already holding the answer.
    EXPECT_NE(Colours->Offered, TColor(0x808000));
    Dialog->CloseDialog(1);
    TOwnedPtr<TXVJournalObject> Stored(New<TXVJournalObject>());
    ASSERT_TRUE(Stored->LoadFile(Journal->FileName()));
    // Closing stored the picture: a height of 60 from the 20 x 60 bitmap.
    EXPECT_EQ(Stored->Image()->Height(), 60);
    Dialog->Free();
}

TEST_F(CalendarEditors, AFivePageJournalPrintsFivePagesOfItsText)
{
    if (!Testing::HaveTool("pdfinfo") || !Testing::HaveTool("pdftotext"))
        GTEST_SKIP() << "poppler's tools are missing";
    TXVSimpleJournalDialog* Dialog = OpenJournal(D(2024, 3, 25));
    TXVJournalEditorFre* Editor = JournalFrame(Dialog)->EditorFrame();
    // Five pages of 12-point lines at 25 mm margins on A4.
    std::string Rtf = "{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 ";
    // Built beside the rich text: the same 225 lines as plain words, to compare with pdftotext.
    // \fs24 is 24 half-points, 12 points; 225 lines over five pages is 45 per page.
    std::string Expected;
    for (Integer Line = 1; Line <= 225; ++Line) {
        const std::string Text = "Line " + std::to_string(Line) + " of the trip";
        Rtf += Text + "\\par ";
        Expected += Text + " ";
    }
    Rtf += "}";
    Editor->EditorFrame()->SetText(S(Rtf));
    const fs::path Pdf = Cal.Folder / "journal.pdf";
    TOwnedPtr<TXPrintIniObject> Settings(New<TXPrintIniObject>());
    // Set to hi-English first, so the check after acceptance shows the units came back to follow
    // the locale.
    Settings->SetUnits(muHiEnglish);
    Dialog->DataGear()->PrintSettings = Settings.get();
    AnswerPrintForms(Pdf);
    Editor->EditorCommand({}, xcEditorPrint, {});
    EXPECT_EQ(SetupForms, 1);
    EXPECT_EQ(PrintForms, 1);
    // Accepted: the settings take the page back in the user's units.
    EXPECT_EQ(Settings->Units(), InchLocale() ? muHiEnglish : muHiMetric);
    // 21000 and 2500 are 210 mm and 25 mm in hundredths of a millimetre.
    EXPECT_EQ(Settings->PageWidth(), 21000);
    EXPECT_EQ(Settings->Margins()->Left, 2500);
    Dialog->DataGear()->PrintSettings = nullptr;
    EXPECT_TRUE(TBoxes::Shown.empty());
    ASSERT_TRUE(fs::exists(Pdf));
    const Testing::TToolResult Info = Testing::RunTool({ "pdfinfo", Pdf.string() });
    const size_t Pages = Info.Output.find("Pages:");
    ASSERT_NE(Pages, std::string::npos) << Info.Output;
    // Compared as words, so the padding between "Pages:" and "5" does not matter.
    EXPECT_EQ(Words(Info.Output.substr(Pages, Info.Output.find('\n', Pages) - Pages)),
        (std::vector<std::string> { "Pages:", "5" }));
    const Testing::TToolResult Text = Testing::RunTool({ "pdftotext", Pdf.string(), "-" });
    // Every word of the 225 lines, in order, with none lost or repeated at page breaks.
    EXPECT_EQ(Words(Text.Output), Words(Expected));
    Dialog->CloseDialog(1);
    Dialog->Free();
}

TEST_F(CalendarEditors, PrintingStopsWithTheWarningWhenAPageTakesNothing)
{
    TXVSimpleJournalDialog* Dialog = OpenJournal(D(2024, 3, 25));
    TXVJournalEditorFre* Editor = JournalFrame(Dialog)->EditorFrame();
    const fs::path Pdf = Cal.Folder / "wide.pdf";
    // 595.2756 x 841.8898 points is the A4 sheet, 210 x 297 mm, so 240 mm of side margins cannot
    // fit.
    Printer()->SetPaperSize(595.2756, 841.8898);
    Printer()->SetFileName(S(Pdf.string()));
    TXPageMargins Wide;
    Wide.Left = Wide.Right = 12000; // 240 mm of margins on a 210 mm sheet
    Wide.Top = Wide.Bottom = 2500;
    // Ends at once (a loop without end would never come back here).
    EXPECT_FALSE(Editor->PrintDocument(u"Journal", 1, Wide));
    ASSERT_EQ(TBoxes::Shown.size(), 1u);
    // The exclamation icon; no file is written and no job is left running.
    EXPECT_EQ(TBoxes::Shown[0].second, IDI_EXCLAMATION);
    EXPECT_FALSE(fs::exists(Pdf));
    EXPECT_FALSE(Printer()->Printing());

    // Cancelled page setup: nothing printed, the settings kept.
    TOwnedPtr<TXPrintIniObject> Settings(New<TXPrintIniObject>());
    // A left margin of 1000 that a cancelled page setup must leave untouched.
    Settings->Margins()->Left = 1000;
    Dialog->DataGear()->PrintSettings = Settings.get();
    AnswerPrintForms(Pdf, true);
    TBoxes::Shown.clear();
    EXPECT_FALSE(Editor->PrintText());
    EXPECT_EQ(SetupForms, 1);
    EXPECT_EQ(PrintForms, 0);
    EXPECT_EQ(Settings->Margins()->Left, 1000);
    EXPECT_FALSE(fs::exists(Pdf));
    EXPECT_TRUE(TBoxes::Shown.empty());
    // On an inch locale the dialog shows inches (to the hundredth) and the
    // settings take back what it showed, in hundredths of a millimetre.
    SetInchLocale(true);
    // 2500 hundredths of a millimetre is 25 mm, 0.984 inch, shown to the hundredth as 0.98.
    Settings->Margins()->Left = 2500;
    TCommonChooser::OnFallbackShow() = [&](TForm& F, TEdit& Edit) {
        if (F.FindComponent(u"Destination")) {
            F.SetModalResult(mrCancel); // the settings are taken only with both accepted
            return;
        }
        auto* Top = DynamicCast<TEdit>(F.FindComponent(u"MarginTop"));
        ASSERT_NE(Top, nullptr);
        // The edit passed in holds the left margin; the top margin is set to 1 inch and the setup
        // accepted.
        EXPECT_EQ(Edit.Text(), u"0.98");
        Top->SetText(u"1");
        F.SetModalResult(mrOk);
    };
    EXPECT_FALSE(Editor->PrintText());
    EXPECT_EQ(Settings->Margins()->Left, 2500);
    AnswerPrintForms(Pdf);
    // Wraps the print-form answer so the setup form also gets a top margin of 1 inch before Inner
    // accepts it.
    TCommonChooser::OnFallbackShow() = [&, Inner = TCommonChooser::OnFallbackShow()](TForm& F, TEdit& Edit) {
        if (auto* Top = DynamicCast<TEdit>(F.FindComponent(u"MarginTop")))
            Top->SetText(u"1");
        Inner(F, Edit);
    };
    EXPECT_TRUE(Editor->PrintText());
    SetInchLocale(SavedInches);
    EXPECT_EQ(Settings->Units(), muHiEnglish);
    // 0.98 inch comes back as 0.98 * 2540 = 2489.2, stored as 2489; 1 inch is 2540.
    EXPECT_EQ(Settings->Margins()->Left, 2489); // 0.98 inch
    EXPECT_EQ(Settings->Margins()->Top, 2540);
    fs::remove(Pdf);

    // And a cancelled print form.
    AnswerPrintForms(Pdf, false, true);
    // With the print form cancelled, nothing is printed and no file appears.
    EXPECT_FALSE(Editor->PrintText());
    EXPECT_FALSE(fs::exists(Pdf));
    Dialog->DataGear()->PrintSettings = nullptr;
    Dialog->CloseDialog(1);
    Dialog->Free();
}

TEST_F(CalendarEditors, AWindowFreedByItsOwnHandler)
{
    // The warning's handler frees the journal window that printed.
    TXVSimpleJournalDialog* Dialog = OpenJournal(D(2024, 3, 21));
    TXVJournalEditorFre* Editor = JournalFrame(Dialog)->EditorFrame();
    Printer()->SetFileName(Cal.Folder.File("gone.pdf"));
    TXPageMargins Wide;
    // 200 mm at top and at bottom leave no room for text, so the warning shows.
    Wide.Top = Wide.Bottom = 20000;
    // The box's handler frees the journal window while PrintDocument is still running for it.
    TBoxes::OnShow = [&] { FreeAndNil(Dialog); };
    EXPECT_FALSE(Editor->PrintDocument(u"Journal", 1, Wide));
    EXPECT_EQ(Dialog, nullptr);
    Pump();

    // A store handler that frees the quick-note window while it closes.
    auto* Note = New<TXVQuickNoteDialog>(Form);
    Note->DataGear()->SetpEngine(Cal.Engine.get());
    ASSERT_TRUE(Note->ShowForm());
    Pump();
    auto* Frame = DynamicCast<TXVQNoteEditorFre>(Note->ContentFrame());
    Type(Frame->Edit(), "a");
    // The store handler frees the note while CloseDialog is storing; the test then expects Note to
    // be null.
    Note->DataGear()->OnStoreObject = [&](TObject*) { FreeAndNil(Note); };
    Note->CloseDialog(1);
    EXPECT_EQ(Note, nullptr);
    Pump();
}

// The journal window is never smaller than its content needs (the frame
// 420 x 300, the left panel and the editor 200 wide each, at the screen's
// scale), whether the program or the screen sizes it; nothing sticks out
// or overlaps at that size.
TEST_F(CalendarEditors, TheJournalWindowKeepsItsMinimumSizes)
{
    // At 144 dpi each minimum grows by half: MulDiv(420, 144, 96) = 630.
    for (Integer Dpi : { 96, 144 }) {
        SCOPED_TRACE(Dpi);
        // Both the scoped dpi and the screen's pixels per inch are set, so the form scales as on
        // such a screen.
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        // Shared fonts are made again after the dpi change, so their sizes match it.
        InitSharedFonts();
        TXVSimpleJournalDialog* Journal = OpenJournal(D(2024, 3, 21));
        TXVSimpleJournalFre* Frame = JournalFrame(Journal);
        TCustomForm* Window = Journal->Form();
        const auto Check = [&](const char* Who) {
            SCOPED_TRACE(Who);
            EXPECT_GE(Frame->Width(), MulDiv(420, Dpi, 96));
            EXPECT_GE(Frame->Height(), MulDiv(300, Dpi, 96));
            EXPECT_GE(Frame->LeftPanel()->Width(), MulDiv(200, Dpi, 96));
            EXPECT_GE(Frame->EditorFrame()->Width(), MulDiv(200, Dpi, 96));
            TControl* Editor = Frame->EditorFrame();
            EXPECT_LE(Editor->Left() + Editor->Width(), Frame->MainPanel()->ClientWidth());
            EXPECT_LE(Frame->Left() + Frame->Width(), Window->ClientWidth());
            EXPECT_LE(Frame->Top() + Frame->Height(), Window->ClientHeight());
            // The tree gives the month its room; the format bar's boxes
            // stay on the editor (the charset box on a row of its own).
            EXPECT_LE(Frame->TreeFrame()->Top() + Frame->TreeFrame()->Height(), Frame->CalendarSplitter()->Top());
            EXPECT_LE(Frame->CalendarSplitter()->Top() + Frame->CalendarSplitter()->Height(),
                Frame->CalendarPanel()->Top());
            TXEditorFormatFre* Bar = Frame->EditorFrame()->FormatFrame();
            for (TControl* Box :
                std::initializer_list<TControl*> { Bar->FontBox(), Bar->FontSizeBox(), Bar->FontCharsetBox() })
                EXPECT_LE(Box->Left() + Box->Width(), Bar->FontPanel()->ClientWidth());
        };
        // 100 x 100 is far below the minimum, so the window must grow to its smallest allowed
        // size.
        Window->SetBounds(10, 10, 100, 100);
        Check("the program");
        // Kept to show that the screen's shrinking gives the same smallest size.
        const TRect Smallest = Window->BoundsRect();
        Repaint(Window);
        SavePicture(Window->Handle(), "journal-window-smallest-" + std::to_string(Dpi) + ".png");
        // Made large first, so the placement from the screen below has to shrink it again.
        Window->SetBounds(10, 10, 900, 640);
        TInputEvent Placed = TInputEvent::WindowEvent(TInputEvent::Placed, Window->Handle());
        // The screen asks for 50 x 50; the window must clamp back to Smallest, and the presenter's
        // bounds must agree.
        Placed.Bounds = { 10, 10, 60, 60 };
        PostInput(Placed);
        Pump();
        Check("the screen");
        EXPECT_EQ(Window->BoundsRect(), Smallest);
        EXPECT_EQ(Presenter.Bounds(Window->Handle()),
            (RECT { Smallest.Left, Smallest.Top, Smallest.Right, Smallest.Bottom }));
        Journal->CloseDialog(1);
        Journal->Free();
        Pump();
    }
    ::Screen->SetPixelsPerInch(96);
    // Fonts are made again at 96 dpi, so later tests do not inherit 144.
    InitSharedFonts();
}

TEST_F(CalendarEditors, Gallery)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        TXVSimpleJournalDialog* Journal = OpenJournal(D(2024, 3, 21));
        Repaint(Journal->Form());
        SavePicture(Journal->Form()->Handle(), "journal-window-" + std::to_string(Dpi) + ".png");
        // The resized picture is taken at 96 dpi only.
        if (Dpi == 96) {
            Journal->Form()->SetBounds(10, 10, 900, 640);
            Repaint(Journal->Form());
            SavePicture(Journal->Form()->Handle(), "journal-window-resized.png");
        }
        Journal->CloseDialog(1);
        Journal->Free();

        auto* Note = New<TXVQuickNoteDialog>(Form);
        Note->DataGear()->SetpEngine(Cal.Engine.get());
        ASSERT_TRUE(Note->ShowForm());
        Repaint(Note->Form());
        SavePicture(Note->Form()->Handle(), "quick-note-window-" + std::to_string(Dpi) + ".png");
        Note->CloseDialog(1);
        Note->Free();
        Pump();
    }
    ::Screen->SetPixelsPerInch(96);
    // Fonts are made again at 96 dpi after the loop, as in the minimum-size test.
    InitSharedFonts();
}
