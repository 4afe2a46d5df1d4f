/*
 * Tests the notifications and events of a rich edit: which aspects each operation sends and in
 * what order, and what they carry. It also tests that a subscriber may free the control
 * mid-notification and how the event notifier takes over and gives back events. Further tests
 * cover protection, clipboard-save and find events, window re-creation, paste format precedence,
 * live properties, selection replacement and pointer cursors. TAspectRecorder subscribes to all
 * aspects, records each aspect's class name and then runs the optional Then callback, which tests
 * use to inspect or free the control. CtrlKey and LoadBytes drive shortcuts and stream loading.
 */
#include "framework/forms/XEngine.RichEditNotifier.h"
#include "framework/forms/XSpark.VCL.RichEdit.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/richedit/RichEditWindow.h"
#include "platform/richedit/tests/RichTestSupport.h"
#include "platform/win/Cursors.h"
#include "platform/gdi/PngImage.h"
#include "platform/rtl/Streams.h"
#include "platform/win/Clipboard.h"
#include <functional>

using namespace ControlTests;

namespace {

// Records the aspects a control tells, by class name; Then runs after each.
class TAspectRecorder : public TObject {
    X_CLASS_TEMPLATE(TAspectRecorder, TObject, u"TRichEditAspectRecorder")
public:
    std::vector<std::string> Seen;
    std::function<void(IXNotification*)> Then;
    void Notified(IXNotification* N)
    {
        // The aspect's runtime class name is stored, so expectations compare plain strings.
        Seen.push_back(StringToUTF8(N->GetAspect()->ClassType()->Name));
        // Then runs after the name is recorded, so a callback that frees the control still leaves
        // that aspect in Seen.
        if (Then)
            Then(N);
    }
};

// A shown form with a focused rich edit holding "alpha beta".
class RichEditEvents : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Edit = Add<TXRichEdit>(Form, Rect(10, 10, 310, 210), 0xFFFFFF);
        Form->Show();
        Pump();
        Click(Point(20, 20));
        Edit->SetText(u"alpha beta");
        Edit->SelectAll();
        // Subscribing comes last, so the setup's own text change and selection are not recorded.
        Edit->SubscribeAll(TXNotificationHandler::Of<&TAspectRecorder::Notified>(Rec.get()));
    }
    void CtrlKey(UINT Vk, bool Shift = false)
    {
        // Ctrl goes down first and up last, with Shift nested inside, so the key arrives with both
        // modifiers held.
        PostInput(TInputEvent::KeyEvent(VK_CONTROL, true));
        if (Shift)
            PostInput(TInputEvent::KeyEvent(VK_SHIFT, true));
        Key(Vk);
        if (Shift)
            PostInput(TInputEvent::KeyEvent(VK_SHIFT, false));
        PostInput(TInputEvent::KeyEvent(VK_CONTROL, false));
        Pump();
    }
    void LoadBytes(const std::string& Bytes)
    {
        TBytesStream S;
        S.Create();
        S.WriteBuffer(Bytes.data(), Int64(Bytes.size()));
        // The position is reset to 0 after writing, so LoadFromStream reads the bytes from their
        // start.
        S.SetPosition(0);
        Edit->Lines()->LoadFromStream(&S, 0);
    }

    TXRichEdit* Edit = nullptr;
    // The recorder is owned by the fixture, so it outlives any edit a test frees.
    TOwnedPtr<TAspectRecorder> Rec { New<TAspectRecorder>() };
};

using TSteps = std::vector<std::string>;

}

TEST_F(RichEditEvents, EveryOperationTellsItsAspectsInOrder)
{
    Testing::TTempFolder Folder;
    const String File = Folder.File("note.rtf");
    // The current content is saved first, so the file case has something to load.
    Edit->Lines()->SaveToFile(File);
    // Cut and paste put their change aspect between a before and an after aspect. Copy changes no
    // text, so nothing comes between its pair.
    const TSteps Cut { "TXBeforeClipboardCutAspect", "TXRichEditChangedAspect", "TXAfterClipboardCutAspect" };
    const TSteps Copy { "TXBeforeClipboardCopyAspect", "TXAfterClipboardCopyAspect" };
    const TSteps Paste { "TXBeforeClipboardPasteAspect", "TXRichEditChangedAspect", "TXAfterClipboardPasteAspect" };
    struct TCase {
        const char* Name;
        std::function<void()> Act;
        TSteps Expected;
    };
    const TCase Cases[] = {
        { "set text", [&] { Edit->SetText(u"new"); }, { "TXRichEditChangedAspect" } },
        { "typed", [&] { Key('Q', U'q'); }, { "TXRichEditChangedAspect" } },
        { "stream", [&] { LoadBytes("{\\rtf1 {\\b x}}"); }, { "TXRichEditChangedAspect" } },
        { "file", [&] { Edit->Lines()->LoadFromFile(File); },
            { "TXRichEditChangedAspect", "TXRichEditChangedAspect" } },
        { "WM_COPY", [&] { Edit->Perform(WM_COPY, 0, 0); }, Copy },
        { "Ctrl+C", [&] { CtrlKey('C'); }, Copy },
        { "Ctrl+Shift+C", [&] { CtrlKey('C', true); }, Copy },
        { "WM_CUT", [&] { Edit->Perform(WM_CUT, 0, 0); }, Cut },
        { "Ctrl+X", [&] { CtrlKey('X'); }, Cut },
        { "WM_PASTE", [&] { Edit->Perform(WM_PASTE, 0, 0); }, Paste },
        { "Ctrl+V", [&] { CtrlKey('V'); }, Paste },
        { "Ctrl+B is no clipboard key", [&] { CtrlKey('B'); }, { "TXRichEditChangedAspect" } },
        { "right click",
            [&] {
                Click(Point(40, 40));
                Press(Point(40, 40), true, mbiRight);
                Press(Point(40, 40), false, mbiRight);
            },
            { "TXContextPopUpAspect" } },
        { "paint", [&] { Edit->Repaint(); }, { "TXPaintAspect" } },
    };
    for (const TCase& C : Cases) {
        // Each case starts from the same text and full selection. Pending messages are pumped
        // before Seen is cleared, so only the case's own aspects count.
        Edit->SetText(u"alpha beta");
        Edit->SelectAll();
        Pump();
        Rec->Seen.clear();
        C.Act();
        // Paints come as the input is pumped: only the paint case counts them.
        if (C.Expected != TSteps { "TXPaintAspect" })
            std::erase(Rec->Seen, "TXPaintAspect");
        EXPECT_EQ(Rec->Seen, C.Expected) << C.Name;
    }
}

TEST_F(RichEditEvents, AspectsCarryTheControlTheMouseAndTheBoundCanvas)
{
    TPoint Mouse;
    bool CanvasBound = false;
    std::vector<TObject*> Edits;
    // Every aspect is cast to the rich edit aspect to collect its Edit. The popup's mouse position
    // is kept, and the canvas handle is sampled while the paint aspect is being told.
    Rec->Then = [&](IXNotification* N) {
        auto* A = static_cast<TXRichEditAspect*>(N->GetAspect());
        Edits.push_back(A->Edit);
        if (auto* Popup = DynamicCast<TXContextPopUpAspect>(A))
            Mouse = Popup->MousePos;
        if (DynamicCast<TXPaintAspect>(A))
            CanvasBound = Edit->Canvas()->HandleAllocated();
    };
    Press(Point(60, 50), true, mbiRight);
    Press(Point(60, 50), false, mbiRight);
    // The popup position is expected in screen coordinates of the right press.
    EXPECT_EQ(Mouse, Screen(Point(60, 50)));
    Edit->Repaint();
    EXPECT_TRUE(CanvasBound);
    EXPECT_FALSE(Edit->Canvas()->HandleAllocated()) << "bound only while the paint is told";
    // Guards the loop below from passing when no aspect arrived at all.
    ASSERT_FALSE(Edits.empty());
    for (TObject* E : Edits)
        EXPECT_EQ(E, Edit);
}

// For each aspect, the subscriber frees the control when that aspect arrives. The operation and
// the following pump must still run to their end, and FreeAndNil leaves Edit null.
TEST_F(RichEditEvents, ASubscriberMayFreeTheControlAtAnyAspect)
{
    struct TCase {
        const char* Aspect;
        std::function<void()> Act;
    };
    const TCase Cases[] = {
        { "TXRichEditChangedAspect", [&] { Key('Q', U'q'); } },
        { "TXRichEditChangedAspect", [&] { LoadBytes("text"); } },
        { "TXBeforeClipboardCopyAspect", [&] { CtrlKey('C'); } },
        { "TXAfterClipboardCopyAspect", [&] { CtrlKey('C'); } },
        { "TXBeforeClipboardCutAspect", [&] { Edit->Perform(WM_CUT, 0, 0); } },
        { "TXRichEditChangedAspect", [&] { Edit->Perform(WM_CUT, 0, 0); } },
        { "TXAfterClipboardPasteAspect", [&] { CtrlKey('V'); } },
        { "TXContextPopUpAspect",
            [&] {
                Press(Point(40, 40), true, mbiRight);
                Press(Point(40, 40), false, mbiRight);
            } },
        { "TXPaintAspect", [&] { Edit->Repaint(); } },
    };
    for (const TCase& C : Cases) {
        // A case that freed the edit leaves Edit null, so the next case builds, focuses, fills and
        // subscribes a fresh one.
        if (!Edit) {
            Edit = Add<TXRichEdit>(Form, Rect(10, 10, 310, 210), 0xFFFFFF);
            Pump();
            Click(Point(20, 20));
            Edit->SetText(u"alpha beta");
            Edit->SubscribeAll(TXNotificationHandler::Of<&TAspectRecorder::Notified>(Rec.get()));
        }
        Edit->SelectAll();
        Rec->Then = [&](IXNotification* N) {
            // Edit is checked first, so a later aspect of the same operation does not free it a
            // second time.
            if (Edit && StringToUTF8(N->GetAspect()->ClassType()->Name) == C.Aspect)
                FreeAndNil(Edit);
        };
        C.Act();
        Pump();
        EXPECT_EQ(Edit, nullptr) << C.Aspect;
        // Then is cleared, because it captures this loop's case by reference.
        Rec->Then = nullptr;
    }
}

TEST_F(RichEditEvents, TheNotifierTakesOverAndGivesBackTheControlsEvents)
{
    auto* Notifier = New<TXRichEditEventNotifier>(Form);
    std::vector<Integer> Heard;
    struct TListener {
        std::vector<Integer>* Heard;
        void Changed(TObject*) { Heard->push_back(0); }
        void Selected(TObject*) { Heard->push_back(1); }
    } Listener { &Heard };
    // Handler 0 receives change events and handler 1 selection events once the notifier is bound
    // to an edit.
    Notifier->AddHandler(0, TXNotifyMethod::Of<&TListener::Changed>(&Listener));
    Notifier->AddHandler(1, TXNotifyMethod::Of<&TListener::Selected>(&Listener));
    Notifier->SetRichEdit(Edit);
    Edit->SetSelStart(0);
    Key('Q', U'q');
    // Typing one character at the caret gives selection, change, selection, which is the expected
    // 1, 0, 1.
    EXPECT_EQ(Heard, (std::vector<Integer> { 1, 0, 1 }));

    auto* Other = Add<TXRichEdit>(Form, Rect(10, 220, 310, 260), 0xFFFFFF);
    // Rebinding clears the old edit's OnChange and OnSelectionChange and sets the new edit's.
    Notifier->SetRichEdit(Other);
    EXPECT_FALSE(Edit->OnChange);
    EXPECT_FALSE(Edit->OnSelectionChange);
    EXPECT_TRUE(Other->OnChange);
    FreeAndNil(Other);
    EXPECT_EQ(Notifier->RichEdit(), nullptr) << "the freed control's reference goes";

    Notifier->SetRichEdit(Edit);
    // Freeing the notifier clears the edit's events, so the final key press must not call into the
    // freed notifier.
    FreeAndNil(Notifier);
    EXPECT_FALSE(Edit->OnChange) << "the notifier's end gives the events back";
    Key('Z', U'z');
}

TEST_F(RichEditEvents, ProtectionClipboardSavingAndFindEventsReachTheirHandlers)
{
    // The extended protect handler wins and sees the message that asked.
    CHARFORMAT2W Cf;
    Cf.dwMask = CFM_PROTECTED;
    Cf.dwEffects = CFE_PROTECTED;
    // Protects the whole selection, which SetUp made cover all of "alpha beta".
    Edit->Perform(EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&Cf));
    Edit->SetSelStart(2);
    std::vector<UINT> Asked;
    bool PlainAsked = false;
    Edit->OnProtectChange = [&](TObject*, Integer, Integer, bool& Allow) { PlainAsked = Allow = true; };
    // This handler never sets Allow, so the typed q is refused and the text stays as it was. The
    // range it is given must contain the caret at 2.
    Edit->OnProtectChangeEx = [&](TObject*, const TMessage& M, Integer Start, Integer End, bool&) {
        Asked.push_back(M.Msg);
        EXPECT_LE(Start, 2);
        EXPECT_GE(End, 2);
    };
    Key('Q', U'q');
    EXPECT_EQ(Edit->Text(), u"alpha beta");
    EXPECT_EQ(Asked, std::vector<UINT> { WM_CHAR });
    // The plain handler is not called while the extended one is set.
    EXPECT_FALSE(PlainAsked);

    // A window going while its copy is on the clipboard asks whether it stays.
    for (bool Save : { true, false }) {
        auto* E = Add<TXRichEdit>(Form, Rect(10, 220, 310, 260), 0xFFFFFF);
        E->SetText(u"copied");
        E->SelectAll();
        E->Perform(WM_COPY, 0, 0);
        std::vector<Integer> Told;
        E->OnSaveClipboard = [&](TObject*, Integer Objects, Integer Chars, bool& Keep) {
            Told = { Objects, Chars };
            Keep = Save;
        };
        FreeAndNil(E);
        // The expected values are 0 objects and the 6 characters of "copied".
        EXPECT_EQ(Told, (std::vector<Integer> { 0, 6 })) << Save;
        EXPECT_EQ(IsClipboardFormatAvailable(CF_UNICODETEXT), Save);
    }

    auto* Dialog = New<TFindDialog>(Form);
    Dialog->SetFindText(u"gamma");
    String NotFound;
    TFindDialog* Closed = nullptr;
    Edit->OnTextNotFound = [&](TObject*, const String& Text) { NotFound = Text; };
    Edit->OnCloseFindDialog = [&](TObject*, TFindDialog* D) { Closed = D; };
    // Both methods are called directly. The first reports the dialog's find text, and the second
    // reports the dialog itself.
    Edit->TextNotFound(Dialog);
    Edit->CloseFindDialog(Dialog);
    EXPECT_EQ(NotFound, u"gamma");
    EXPECT_EQ(Closed, Dialog);
}

TEST_F(RichEditEvents, MakingTheWindowAgainKeepsTextFormatSelectionAndModified)
{
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        bool Modified;
    };
    // The four property changes each re-create the window. Modified alternates between true and
    // false across the cases, so both values are checked for carrying over.
    const TCase Cases[] = {
        { "HideScrollBars", [&] { Edit->SetHideScrollBars(!Edit->HideScrollBars()); }, true },
        { "SelectionBar", [&] { Edit->SetSelectionBar(!Edit->SelectionBar()); }, false },
        { "ScrollBars", [&] { Edit->SetScrollBars(Edit->ScrollBars() == ssBoth ? ssVertical : ssBoth); }, true },
        { "WordWrap", [&] { Edit->SetWordWrap(!Edit->WordWrap()); }, false },
    };
    for (const TCase& C : Cases) {
        // This RTF gives "bold plain\rsecond". Position 0 is in the bold run and position 6, the
        // "l" of "plain", is outside it.
        Edit->SetRichText(u"{\\rtf1 {\\b bold} plain\\par second}");
        Edit->SetSelStart(2);
        Edit->SetSelLength(3);
        Edit->SetModified(C.Modified);
        const HWND Before = Edit->Handle();
        C.Change();
        Pump();
        // A new handle shows the window was really made again rather than just updated.
        EXPECT_NE(Edit->Handle(), Before) << C.Name;
        EXPECT_EQ(Edit->Text(), u"bold plain\rsecond") << C.Name;
        EXPECT_EQ(Edit->SelStart(), 2) << C.Name;
        EXPECT_EQ(Edit->SelLength(), 3) << C.Name;
        EXPECT_EQ(Edit->Modified(), C.Modified) << C.Name;
        const TRichDocument& Doc = RichEditWindowOf(Edit->Handle())->Document();
        EXPECT_TRUE(Doc.CharFormatAt(0).Effects & CFE_BOLD) << C.Name;
        EXPECT_FALSE(Doc.CharFormatAt(6).Effects & CFE_BOLD) << C.Name;
    }
}

TEST_F(RichEditEvents, PasteTakesRichTextThenAPictureThenText)
{
    // A 4x3 bitmap saved as PNG gives the picture bytes used in the paste cases.
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetSize(4, 3);
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->Assign(Bmp.get());
    TBytesStream PngBytes;
    PngBytes.Create();
    Png->SaveToStream(&PngBytes);
    const std::string PngData(reinterpret_cast<const char*>(PngBytes.Bytes().data()), size_t(PngBytes.Size()));
    const UINT Rtf = RegisterClipboardFormat(u"Rich Text Format");

    struct TCase {
        const char* Name;
        TClipboardItems Items;
        String Text;
        bool Bold;
    };
    // Rich text beats plain text even when it is listed second. A picture beats text and pastes as
    // one object character U+FFFC, while an unreadable picture falls back to text. Data under the
    // rich format that does not parse pastes as plain text, and LF and CRLF both become CR.
    const TCase Cases[] = {
        { "rich text first", { { CF_UNICODETEXT, "T" }, { Rtf, "{\\rtf1 {\\b B}c}" } }, u"Bc", true },
        { "text, LF lines", { { CF_UNICODETEXT, "one\ntwo\r\n" } }, u"one\rtwo\r", false },
        { "a picture before text", { { CF_UNICODETEXT, "T" }, { CF_BITMAP, PngData } }, u"\uFFFC", false },
        { "a damaged picture gives way", { { CF_BITMAP, "\x89PNG junk" }, { CF_UNICODETEXT, "t" } }, u"t", false },
        { "rich text that is none as text", { { Rtf, "not rtf" } }, u"not rtf", false },
        { "nothing", {}, u"", false },
    };
    for (const TCase& C : Cases) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        for (const auto& [Format, Data] : C.Items)
            SetClipboardData(Format, Data);
        CloseClipboard();
        Edit->Clear();
        // CanPaste is expected true exactly when some format was put on the clipboard.
        EXPECT_EQ(Edit->CanPaste(), !C.Items.empty()) << C.Name;
        Edit->PasteFromClipboard();
        EXPECT_EQ(Edit->Text(), C.Text) << C.Name;
        const TRichDocument& Doc = RichEditWindowOf(Edit->Handle())->Document();
        EXPECT_EQ(bool(Doc.CharFormatAt(0).Effects & CFE_BOLD), C.Bold) << C.Name;
    }

    // Read-only takes nothing; the text limit cuts what comes.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, "abcdef");
    CloseClipboard();
    Edit->Clear();
    Edit->SetReadOnly(true);
    Edit->PasteFromClipboard();
    EXPECT_EQ(Edit->Text(), u"");
    Edit->SetReadOnly(false);
    // With MaxLength 3, the six pasted characters are cut to "abc".
    Edit->SetMaxLength(3);
    Edit->PasteFromClipboard();
    EXPECT_EQ(Edit->Text(), u"abc");
}

TEST_F(RichEditEvents, LiveWindowPropertiesReachTheWindow)
{
    // Left to itself, the text stands on the window ground.
    auto* Plain = New<TXRichEdit>(Form);
    // Plain gets no colour argument and is expected to take the clWindow colour.
    Plain->SetParent(Form);
    Plain->HandleNeeded();
    EXPECT_EQ(RichEditWindowOf(Plain->Handle())->BackColor(), ColorToRGB(clWindow));
    Plain->Free();
    TRichEditWindow* W = RichEditWindowOf(Edit->Handle());
    EXPECT_TRUE(Edit->WordSelection());
    // Word selection starts on. Turning it off clears ECO_AUTOWORDSELECTION in the window's
    // options.
    Edit->SetWordSelection(false);
    EXPECT_EQ(Edit->Perform(EM_GETOPTIONS, 0, 0) & ECO_AUTOWORDSELECTION, 0);
    EXPECT_FALSE(Edit->WordSelection());
    // The default language options hold rlAutoFont only. Setting two others maps each one to its
    // IMF flag and drops auto font.
    EXPECT_EQ(Edit->LangOptions(), TXRichLangOptions { rlAutoFont });
    Edit->SetLangOptions({ rlAutoKeyboard, rlImeAlwaysSendNotify });
    EXPECT_EQ(Edit->Perform(EM_GETLANGOPTIONS, 0, 0), IMF_AUTOKEYBOARD | IMF_IMEALWAYSSENDNOTIFY);
    Edit->SetColor(0x102030);
    EXPECT_EQ(W->BackColor(), TColor(0x102030));
    TOwnedPtr<TFont> Font(MakeOwned<TFont>());
    Font->Assign(Edit->Font());
    Font->SetSize(14);
    Edit->SetFont(Font.get());
    EXPECT_EQ(Edit->DefAttributes()->Size(), 14);
    // MaxLength 0 gives the window a text limit of 0xFFFFFF rather than zero.
    Edit->SetMaxLength(0);
    EXPECT_EQ(W->TextLimit(), 0xFFFFFF);
    // Made again, the window takes what the control kept.
    Edit->SetSelectionBar(false);
    EXPECT_FALSE(Edit->WordSelection());
    EXPECT_EQ(Edit->LangOptions(), (TXRichLangOptions { rlAutoKeyboard, rlImeAlwaysSendNotify }));
}

TEST_F(RichEditEvents, ReplacingTheSelectionSelectsWhatWentInButNotForTheLines)
{
    Edit->SetText(u"one two");
    Edit->SetSelStart(4);
    Edit->SetSelLength(3);
    // The inserted text becomes the selection. CR LF counts as one mark, so "2\r\nthree" selects 7
    // characters from 4, and one Undo takes the whole replacement back.
    Edit->SetSelText(u"2\r\nthree");
    EXPECT_EQ(Edit->Text(), u"one 2\rthree");
    EXPECT_EQ(Edit->SelStart(), 4);
    EXPECT_EQ(Edit->SelLength(), 7) << "CR LF is one mark";
    EXPECT_TRUE(Edit->CanUndo());
    Edit->Undo();
    EXPECT_EQ(Edit->Text(), u"one two");

    Edit->SetText(u"a\rb");
    // Replacing a line through Lines leaves the selection collapsed.
    Edit->Lines()->SetStrings(1, u"bee");
    EXPECT_EQ(Edit->Text(), u"a\rbee");
    EXPECT_EQ(Edit->SelLength(), 0) << "a line put by the lines is not selected";
}

TEST_F(RichEditEvents, ThePointerShowsTheCursorOfThePartUnderIt)
{
    Edit->SetWidth(375);
    Edit->SetScrollBars(ssVertical);
    // One long first line holds plain text, a link, an inline picture and a word that gets
    // selected. Sixteen paragraphs follow, enough for the vertical scroll bar to matter.
    Edit->SetRichText(UTF8ToString("{\\rtf1 plain https://example.com/x {\\pict\\pngblip " +
        RichTesting::Hex(RichTesting::SolidPng(24, 12, "red")) +
        "} chosen\\par 2\\par 3\\par 4\\par 5\\par 6\\par 7\\par "
        "8\\par 9\\par 10\\par 11\\par 12\\par 13\\par 14\\par 15\\par 16}"));
    const String& Text = RichEditWindowOf(Edit->Handle())->Document().Text();
    const Integer Chosen = Integer(Text.find(u"chosen"));
    Edit->SetSelStart(Chosen);
    Edit->SetSelLength(6);
    Pump();
    // Form coordinates of a client point of the edit.
    auto InForm = [&](Integer X, Integer Y) { return Form->ScreenToClient(Edit->ClientToScreen(Point(X, Y))); };
    // A point of the first line over character At.
    TRichEditWindow* W = RichEditWindowOf(Edit->Handle());
    // Scans the first line, at y 6, for an x where both x and x+2 map to character At. It returns
    // x+1, inside that character, in form coordinates.
    auto Over = [&](Integer At) {
        for (Integer X = 0; X < Edit->ClientWidth(); ++X)
            if (W->CharFromPos(Point(X, 6)) == At && W->CharFromPos(Point(X + 2, 6)) == At)
                return InForm(X + 1, 6);
        ADD_FAILURE() << "no point over " << At;
        return Point(0, 0);
    };
    const struct {
        const char* Part;
        TPoint At;
        Integer Shape;
    } Parts[] = {
        { "plain text", Over(2), XC_xterm },
        { "a link", Over(Integer(Text.find(u"example"))), XC_hand2 },
        { "an object", Over(Integer(Text.find(u'\uFFFC'))), XC_left_ptr },
        { "the selection", Over(Chosen + 2), XC_left_ptr },
        { "past the line's end", InForm(Edit->ClientWidth() - 30, 6), XC_xterm },
        { "the scroll bar", InForm(Edit->ClientWidth() - 6, 40), XC_left_ptr },
    };
    for (const auto& P : Parts) {
        Move(Point(5, 5)); // off the control, so every move is a new one
        Move(P.At);
        EXPECT_EQ(Presenter.CursorShape(), P.Shape) << P.Part;
    }
    // The control's own cursor comes first.
    Edit->SetCursor(crCross);
    // Over the link, which otherwise shows a hand, the control's own cross cursor is expected
    // instead.
    Move(Parts[1].At);
    EXPECT_EQ(Presenter.CursorShape(), XC_crosshair);
}
