// The rich-text editor frames: the format bar following the selection and
// acting on it, the font trio's boxes and their edge cases, the commands for the embedding
// editor, load and save through the choosers (failures keep the text and
// the old file), links, the command-frame question, and the gallery.
#include "framework/forms/tests/FormsTestSupport.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.VCL.RichEdit.Actions.h"
#include "framework/forms/XSpark.VCL.RichEdit.Frames.h"
#include "framework/graphics/XExtCtrls.FlowPanel.h"
#include "framework/graphics/XSpark.VCL.Fonts.h"
#include "framework/graphics/XSpark.VCL.Lists.h"
#include "framework/graphics/XSpark.VCL.Panels.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "platform/richedit/RichEditWindow.h"
#include "platform/richedit/RichFormat.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/win/ShellExecute.h"
#include "platform/rtl/testing/Testing.h"
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

using namespace FormsTests;
namespace fs = std::filesystem;

namespace {

// Receives the notifier gear's integer commands: a published method, as
// the embedding editor has one.
class TEditorCommandLog : public TComponent {
    X_CLASS(TEditorCommandLog, TComponent)
public:
    std::vector<std::pair<Integer, TXHitType>> Log;
    void Cmd(TObject* Sender, Integer Monitor, TXHitType Hit, const String& HitName, Integer Command,
        const String& Args)
    {
        Log.push_back({ Command, Hit });
    }
    Integer Asked = 0;
    void CmdClick(TMessage& Message) { Asked = Integer(Message.WParam); }
};

// The message boxes shown: their texts and icons.
struct TBoxLog {
    static inline std::vector<std::pair<String, Integer>> Shown;
    static Integer Show(const String& Text, const String&, const TXMessageIcon& Icon, Integer, TClass)
    {
        Shown.push_back({ Text, Icon.Id });
        return 1;
    }
};

String ReadWholeFile(const fs::path& Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    return UTF8ToString(Bytes);
}

// A stream that gives its first bytes, then fails.
class TBrokenStream : public TMemoryStream {
    X_CLASS_TEMPLATE(TBrokenStream, TMemoryStream, u"TBrokenStream")
public:
    Int64 Read(void* Buffer, Int64 Count) override
    {
        if (Position() >= 6)
            throw EReadError(u"broken");
        return inherited::Read(Buffer, std::min<Int64>(Count, 6 - Position()));
    }
};

class EditorFrames : public TSkinnedFixture {
protected:
    void SetUp() override
    {
        TSkinnedFixture::SetUp();
        Form->SetBounds(100, 100, 420, 340);
        Bar = New<TXEditorFormatFre>(Form);
        Bar->SetAlign(alTop);
        Bar->SetParent(Form);
        Editor = New<TXEditorFre>(Form);
        Editor->SetAlign(alClient);
        Editor->SetParent(Form);
        Bar->SetNotifier(Editor->EditorNotifier());
        Form->Show();
        Pump();
        Edit()->SetFocus();
        TBoxLog::Shown.clear();
        TXEditorFormatFre::LastLoadDir().clear();
        TXEditorFormatFre::LastSaveDir().clear();
    }
    void TearDown() override
    {
        TCommonChooser::ChooserProgram() = "zenity";
        TSkinnedFixture::TearDown();
    }
    TXRichEdit* Edit() { return Editor->Editor(); }
    void Held(UINT Modifier, UINT Vk)
    {
        PostInput(TInputEvent::KeyEvent(Modifier, true));
        Key(Vk);
        PostInput(TInputEvent::KeyEvent(Modifier, false));
        Pump();
    }
    // "plain bold" with the bold word in a second paragraph, centred, each
    // in a face of the machine.
    void Mixed()
    {
        Editor->SetText(u"{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}{\\f1 Liberation Mono;}}"
                        u"\\f0\\fs24 plain \\par\\qc\\f1\\fs32\\b bold\\par}");
        Edit()->SelectAll();
        Pump();
    }
    // A chooser standing in for zenity: it records its arguments and
    // answers the path in the file Answer.
    void AnswerChoosersWith(const fs::path& Answer)
    {
        const fs::path Stub = Temp / "chooser";
        std::ofstream(Stub) << "#!/bin/sh\n"
                               "for A in \"$@\"; do printf '%s\\n' \"$A\"; done >> '"
                            << (Temp / "args").string() << "'\n"
                            << "printf '%s\\n' '" << Answer.string() << "'\n";
        fs::permissions(Stub, fs::perms::owner_all);
        TCommonChooser::ChooserProgram() = Stub.string();
    }
    // The start paths the choosers were given (their --filename=).
    std::vector<std::string> StartPaths()
    {
        std::ifstream In(Temp / "args");
        std::vector<std::string> Paths;
        for (std::string Line; std::getline(In, Line);)
            if (Line.starts_with("--filename="))
                Paths.push_back(Line.substr(11));
        return Paths;
    }

    TXEditorFormatFre* Bar = nullptr;
    TXEditorFre* Editor = nullptr;
    Testing::TScopedSwap<TXMessageBoxProc> BoxProc { MessageBoxProc, &TBoxLog::Show };
    Testing::TTempFolder Temp;
    Testing::TScopedEnv Display { "DISPLAY", ":stub" };
    Testing::TScopedEnv Config { "XDG_CONFIG_HOME", (Temp / "config").string() };
};

}

X_PUBLISHED(TEditorCommandLog)
{
    X_METHOD(Cmd);
    X_METHOD(CmdClick);
}
X_REGISTER_CLASS(TEditorCommandLog)

TEST_F(EditorFrames, TheBarShowsTheSelectionAndCtrlBMakesAMixedOneBold)
{
    struct TCase {
        const char* Name;
        Integer Start, Length;
        const char16_t* Face; // empty: none shown
        const char16_t* Size;
        TXButtonState Bold, Left, Center;
    };
    Mixed();
    const TCase Cases[] = {
        { "plain", 0, 5, u"Liberation Sans", u"12", cstOff, cstOn, cstOff },
        { "bold", 7, 4, u"Liberation Mono", u"16", cstOn, cstOff, cstOn },
        { "both", 0, 11, u"", u"", cstMix, cstMix, cstMix },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Edit()->SetSelStart(C.Start);
        Edit()->SetSelLength(C.Length);
        Pump();
        EXPECT_EQ(Bar->FontBox()->ItemIndex() >= 0 ? Bar->FontBox()->Items()->Strings(Bar->FontBox()->ItemIndex())
                                                   : String(),
            C.Face);
        const Integer SizeIndex = Bar->FontSizeBox()->ItemIndex();
        EXPECT_EQ(SizeIndex >= 0 ? Bar->FontSizeBox()->Items()->Strings(SizeIndex) : Bar->FontSizeBox()->Text(),
            C.Size);
        EXPECT_EQ(Bar->BBtn()->CheckState(), C.Bold);
        EXPECT_EQ(Bar->IBtn()->CheckState(), cstOff);
        EXPECT_EQ(Bar->AlignLeftBtn()->CheckState(), C.Left);
        EXPECT_EQ(Bar->AlignCenterBtn()->CheckState(), C.Center);
        EXPECT_EQ(Bar->AlignRightBtn()->CheckState(), C.Length == 11 ? cstMix : cstOff);
        EXPECT_EQ(Bar->BulletBtn()->CheckState(), cstOff);
        // A charset of 0 shows the default entry.
        EXPECT_EQ(Bar->FontCharsetBox()->Text(), u"(Default)");
        EXPECT_EQ(Bar->FontCharsetBox()->Charset(), DEFAULT_CHARSET);
    }
    // The mixed selection starts plain: Ctrl+B makes all of it bold.
    Held(VK_CONTROL, 'B');
    const CHARFORMAT2W F = Edit()->SelAttributes()->Record();
    EXPECT_TRUE((F.dwMask & CFM_BOLD) && (F.dwEffects & CFE_BOLD));
    // The bar follows the selection: the next change of it shows the bold.
    Edit()->SelectAll();
    Pump();
    EXPECT_EQ(Bar->BBtn()->CheckState(), cstOn);
    // The button takes it off again, and shows what the text has.
    Bar->BBtn()->Click();
    EXPECT_EQ(Bar->BBtn()->CheckState(), cstOff);
    EXPECT_FALSE(Edit()->SelAttributes()->Record().dwEffects & CFE_BOLD);
    // Alignment and bullets through their buttons.
    Bar->AlignRightBtn()->Click();
    EXPECT_EQ(Bar->AlignRightBtn()->CheckState(), cstOn);
    EXPECT_EQ(Bar->AlignCenterBtn()->CheckState(), cstOff);
    EXPECT_EQ(Edit()->Paragraph()->Alignment(), taRightJustify);
    Bar->BulletBtn()->Click();
    EXPECT_EQ(Bar->BulletBtn()->CheckState(), cstOn);
    EXPECT_NE(Edit()->Paragraph()->Numbering(), 0);
}

TEST_F(EditorFrames, TheBoxesSetTheSelectionAndTheSizeBoxRefusesWhatIsNoSize)
{
    Mixed();
    Edit()->SetSelStart(0);
    Edit()->SetSelLength(5); // "plain", 12 points
    Pump();
    const struct {
        const char16_t* Typed;
        Integer Size; // the selection's size after; 12: refused, put back
    } Cases[] = {
        { u"abc", 12 },
        { u"", 12 },
        { u"0", 12 },
        { u"-3", 12 },
        { u"1639", 12 }, // points x 20 would overflow later
        { u"99999999999", 12 }, // no Integer at all
        { u"12.5", 12 },
        { u"14", 14 },
        { u"1638", 1638 },
        { u"1", 1 },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(StringToUTF8(Case.Typed));
        Edit()->SelAttributes()->SetSize(12);
        Bar->FontSizeBox()->SetItemIndex(-1);
        Bar->FontSizeBox()->SetText(Case.Typed);
        Bar->FontSizeBoxChange(Bar->FontSizeBox());
        EXPECT_EQ(Edit()->SelAttributes()->Size(), Case.Size);
        if (Case.Size == 12 && String(Case.Typed) != u"12")
            EXPECT_EQ(Bar->FontSizeBox()->Items()->Strings(Bar->FontSizeBox()->ItemIndex()), u"12");
        EXPECT_TRUE(Edit()->Focused());
    }

    // A face chosen in its box (by the keyboard) goes to the selection. The
    // size box lists the face's sizes and still shows the selection's, one
    // it does not list among them; the charset box lists the face's scripts
    // and the default entry last.
    TXFontComboBox* Faces = Bar->FontBox();
    TXFontSizeComboBox* Sizes = Bar->FontSizeBox();
    const Integer DejaVu = Faces->Items()->IndexOf(u"DejaVu Sans");
    ASSERT_GT(DejaVu, 0);
    Faces->SetItemIndex(DejaVu - 1);
    Faces->SetFocus();
    Key(VK_DOWN);
    EXPECT_EQ(Edit()->SelAttributes()->Name(), u"DejaVu Sans");
    EXPECT_TRUE(Edit()->Focused());
    EXPECT_EQ(Sizes->FontName(), u"DejaVu Sans");
    EXPECT_EQ(Sizes->Items()->Count(), 16);
    EXPECT_EQ(Sizes->ItemIndex(), -1);
    EXPECT_EQ(Sizes->Size(), 1);
    const Integer Charsets = Bar->FontCharsetBox()->Items()->Count();
    ASSERT_GT(Charsets, 2);
    EXPECT_EQ(Bar->FontCharsetBox()->Items()->Strings(Charsets - 1), u"(Default)");
    // The charset box sets the charset; 0 comes back as the default entry.
    const Integer Cyrillic = Bar->FontCharsetBox()->Items()->IndexOf(u"Cyrillic");
    ASSERT_GT(Cyrillic, 0);
    Bar->FontCharsetBox()->SetItemIndex(Cyrillic);
    Bar->FontCharsetBoxChange(Bar->FontCharsetBox());
    EXPECT_EQ(Edit()->SelAttributes()->Charset(), 204);
    Bar->UpdateControls();
    EXPECT_EQ(Bar->FontCharsetBox()->ItemIndex(), Cyrillic);
    Edit()->SelAttributes()->SetCharset(0);
    Bar->UpdateControls();
    EXPECT_EQ(Bar->FontCharsetBox()->Text(), u"(Default)");
    // A listed size is its line, and stays through a change of face.
    Edit()->SelAttributes()->SetSize(14);
    Bar->UpdateControls();
    EXPECT_EQ(Sizes->Items()->Strings(Sizes->ItemIndex()), u"14");
    Faces->SetItemIndex(Faces->Items()->IndexOf(u"Liberation Serif") - 1);
    Faces->SetFocus();
    Key(VK_DOWN);
    EXPECT_EQ(Edit()->SelAttributes()->Name(), u"Liberation Serif");
    EXPECT_EQ(Sizes->Size(), 14);
    EXPECT_EQ(Edit()->SelAttributes()->Size(), 14);

    // A face the machine lacks shows the family its text is drawn with,
    // with that family's sizes and scripts; the text keeps its face.
    const struct {
        const char16_t* Face;
        const char16_t* Shown;
    } StandIns[] = { { u"Arial", u"Liberation Sans" }, { u"Tahoma", u"DejaVu Sans" },
        { u"No Such Face", u"DejaVu Sans" } };
    for (const auto& Case : StandIns) {
        SCOPED_TRACE(StringToUTF8(Case.Face));
        Edit()->SelAttributes()->SetName(Case.Face);
        Edit()->SelAttributes()->SetSize(13);
        Edit()->SelAttributes()->SetCharset(204);
        Bar->UpdateControls();
        EXPECT_EQ(Faces->Text(), Case.Shown);
        EXPECT_EQ(Sizes->Items()->Count(), 16);
        EXPECT_EQ(Sizes->Size(), 13);
        EXPECT_EQ(Bar->FontCharsetBox()->Text(), u"Cyrillic");
        EXPECT_EQ(Edit()->SelAttributes()->Name(), Case.Face);
    }
    // A selection of two faces shows none, and leaves the linked boxes only
    // what any face has: no sizes listed (the size shown as text), the
    // default entry and no line for a charset. With nothing chosen the face
    // and charset boxes change nothing.
    Edit()->SelectAll();
    Edit()->SetSelLength(1);
    Edit()->SelAttributes()->SetName(u"Liberation Mono");
    Edit()->SelectAll();
    Edit()->SelAttributes()->SetCharset(204);
    Edit()->SelAttributes()->SetSize(13);
    Bar->UpdateControls();
    EXPECT_EQ(Faces->ItemIndex(), -1);
    EXPECT_EQ(Sizes->Items()->Count(), 0);
    EXPECT_EQ(Sizes->Size(), 13);
    EXPECT_EQ(Bar->FontCharsetBox()->Items()->Count(), 1);
    EXPECT_EQ(Bar->FontCharsetBox()->ItemIndex(), -1);
    Bar->FontBoxChange(Faces);
    Bar->FontCharsetBoxChange(Bar->FontCharsetBox());
    Edit()->SetSelLength(1);
    EXPECT_EQ(Edit()->SelAttributes()->Name(), u"Liberation Mono");
    Edit()->SelectAll();
    EXPECT_EQ(Edit()->SelAttributes()->Charset(), 204);
    // A face of the machine again: listed, with its sizes and scripts.
    Edit()->SelAttributes()->SetName(u"DejaVu Sans");
    Bar->UpdateControls();
    EXPECT_EQ(Faces->Text(), u"DejaVu Sans");
    EXPECT_EQ(Sizes->Items()->Count(), 16);
    EXPECT_EQ(Bar->FontCharsetBox()->Text(), u"Cyrillic");
}

TEST_F(EditorFrames, ColourIconAndPrintRunTheirCommandsOnTheNotifier)
{
    TEditorCommandLog Log;
    Editor->EditorNotifier()->OnIntCommand.SetMethod({ MethodAddress(TEditorCommandLog::StaticClass(), u"Cmd"), &Log });
    Bar->ColorBtn()->Click();
    Bar->IcoBtn()->Click();
    Bar->PrintBtn()->Click();
    Bar->actColor()->Execute();
    const std::vector<std::pair<Integer, TXHitType>> Expected { { -50, xhtCustom }, { -52, xhtCustom },
        { -53, xhtCustom }, { -50, xhtCustom } };
    EXPECT_EQ(Log.Log, Expected);
    EXPECT_EQ(Integer(xhtCustom), 30);
}

TEST_F(EditorFrames, TheBarJoinsItsNotifierAndForgetsItWhenItGoes)
{
    EXPECT_EQ(Edit()->PopupMenu(), Bar->EditorMenu());
    // The menu in its order: load, save, -, undo, -, the styles, colour,
    // icon, -, select all and the clipboard.
    std::vector<String> Captions;
    for (Integer I = 0; I < Bar->EditorMenu()->Items()->Count(); ++I)
        Captions.push_back(Bar->EditorMenu()->Items()->Items(I)->Caption());
    const std::vector<String> Expected { u"Load...", u"Save...", u"-", u"Undo", u"-", u"Bold", u"Italic", u"Underline",
        u"Strikeout", u"Colour...", u"Icon...", u"-", u"Select All", u"Cut", u"Copy", u"Paste", u"Paste Special..." };
    EXPECT_EQ(Captions, Expected);
    const struct {
        TClass Class;
        TShortCut Key;
    } Keys[] = { { TactXRESelectAll::StaticClass(), ShortCut('A', { ssCtrl }) },
        { TactXREBold::StaticClass(), ShortCut('B', { ssCtrl }) },
        { TactXREUndo::StaticClass(), ShortCut('Z', { ssCtrl }) },
        { TactXREPaste::StaticClass(), ShortCut('V', { ssCtrl }) }, { TactXREStrikeOut::StaticClass(), 0 },
        { TactXREAlignCenter::StaticClass(), 0 } };
    for (const auto& K : Keys) {
        ASSERT_NE(Bar->EditAction(K.Class), nullptr);
        EXPECT_EQ(Bar->EditAction(K.Class)->ShortCut(), K.Key);
    }
    // The filters of the choosers.
    EXPECT_EQ(Bar->OpenDlg()->Filter(), u"Text files (*.txt;*.rtf)|*.txt;*.rtf");
    EXPECT_EQ(Bar->SaveDlg()->Filter(), u"Rich Text Format (*.rtf)|*.rtf");
    EXPECT_EQ(Bar->SaveDlg()->DefaultExt(), u"rtf");
    EXPECT_TRUE(Bar->SaveDlg()->Options().Contains(ofOverwritePrompt));

    // A bar freed first leaves the notifier and the editor's menu.
    const Integer Handlers = Editor->EditorNotifier()->Count();
    auto* Second = New<TXEditorFormatFre>(Form);
    Second->SetNotifier(Editor->EditorNotifier());
    EXPECT_EQ(Editor->EditorNotifier()->Count(), Handlers + 1);
    EXPECT_EQ(Edit()->PopupMenu(), Second->EditorMenu());
    FreeAndNil(Second);
    EXPECT_EQ(Editor->EditorNotifier()->Count(), Handlers);
    EXPECT_EQ(Edit()->PopupMenu(), nullptr);
    Mixed();
    EXPECT_EQ(Bar->BBtn()->CheckState(), cstMix);

    // Another notifier: the old one's selection changes are not heard.
    auto* Other = New<TXEditorFre>(Form);
    Other->SetParent(Form);
    Bar->SetNotifier(Other->EditorNotifier());
    Mixed();
    EXPECT_NE(Bar->BBtn()->CheckState(), cstMix);
    // Freed: the bar is inert and a button does nothing.
    FreeAndNil(Other);
    EXPECT_EQ(Bar->Notifier(), nullptr);
    Bar->UpdateControls();
    Bar->ColorBtn()->Click();
    Bar->FontSizeBoxChange(Bar->FontSizeBox());
}

TEST_F(EditorFrames, LoadAndSaveStartInTheLastFoldersAndFailuresKeepTheTextAndTheOldFile)
{
    fs::create_directories(Temp / "config");
    fs::create_directories(Temp / "docs");
    fs::create_directories(Temp / "notes");
    std::ofstream(Temp / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << (Temp / "docs").string() << "\"\n";
    std::ofstream(Temp / "notes" / "first.rtf") << "{\\rtf1 first {\\b note}}";

    // The first load starts in the documents folder, the next one in the
    // folder of the file loaded.
    AnswerChoosersWith(Temp / "notes" / "first.rtf");
    Bar->actLoad()->Execute();
    EXPECT_EQ(Edit()->Text(), u"first note");
    AnswerChoosersWith(Temp / "notes" / "missing.rtf");
    Edit()->SetModified(true);
    Bar->actLoad()->Execute();
    auto Starts = StartPaths();
    ASSERT_EQ(Starts.size(), 2u);
    EXPECT_EQ(fs::path(Starts[0]).parent_path(), Temp / "docs");
    EXPECT_EQ(fs::path(Starts[1]).parent_path(), Temp / "notes");
    // The missing file: the box, the text and Modified as they were.
    ASSERT_EQ(TBoxLog::Shown.size(), 1u);
    EXPECT_EQ(TBoxLog::Shown[0].first,
        u"The file \"" + UTF8ToString((Temp / "notes" / "missing.rtf").string()) + u"\" could not be loaded.");
    EXPECT_EQ(TBoxLog::Shown[0].second, IDI_EXCLAMATION);
    EXPECT_EQ(Edit()->Text(), u"first note");
    EXPECT_TRUE(Edit()->Modified());
    // A folder opens but fails while it is read: the text is given back.
    AnswerChoosersWith(Temp / "notes");
    Bar->actLoad()->Execute();
    EXPECT_EQ(TBoxLog::Shown.size(), 2u);
    EXPECT_EQ(Edit()->Text(), u"first note");
    EXPECT_TRUE(Edit()->Modified());

    // Save: into the folder chosen; then a save that fails half-way (the
    // file size limit) keeps the old file whole and shows the box.
    const fs::path Target = Temp / "notes" / "saved.rtf";
    AnswerChoosersWith(Target);
    Bar->actSave()->Execute();
    ASSERT_TRUE(fs::exists(Target));
    const String Saved = ReadWholeFile(Target);
    EXPECT_NE(Saved.find(u"first"), String::npos);
    Edit()->SetText(String(5000, u'x'));
    {
        rlimit Old {};
        getrlimit(RLIMIT_FSIZE, &Old);
        const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit Small = Old;
        Small.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &Small);
        Bar->actSave()->Execute();
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }
    EXPECT_EQ(ReadWholeFile(Target), Saved);
    ASSERT_EQ(TBoxLog::Shown.size(), 3u);
    EXPECT_EQ(TBoxLog::Shown[2].first, u"The file \"" + UTF8ToString(Target.string()) + u"\" could not be saved.");
    Starts = StartPaths();
    EXPECT_EQ(fs::path(Starts.back()).parent_path(), Temp / "notes");
}

TEST_F(EditorFrames, TheEditorFrameLoadsSavesAndAnswersItsCommandFrame)
{
    Editor->SetText(u"{\\rtf1 hello}");
    EXPECT_EQ(Edit()->Text(), u"hello");
    EXPECT_FALSE(Editor->IsModified());
    Edit()->SetModified(true);
    EXPECT_TRUE(Editor->IsModified());

    // Saving empties a memory stream first; loading reads from position 0.
    TOwnedPtr<TMemoryStream> Stream(New<TMemoryStream>());
    Stream->WriteBuffer("junk", 4);
    Editor->SaveToStream(Stream.get());
    Editor->SetText(u"other");
    Stream->SetPosition(Stream->Size());
    Editor->LoadFromStream(Stream.get());
    EXPECT_EQ(Edit()->Text(), u"hello");
    EXPECT_FALSE(Editor->IsModified());
    // A stream that fails half-way: the text and Modified stay.
    for (const char* Bytes : { "{\\rtf1 new text}", "plain new text" }) {
        Edit()->SetModified(true);
        TOwnedPtr<TBrokenStream> Broken(New<TBrokenStream>());
        Broken->WriteBuffer(Bytes, Int64(strlen(Bytes)));
        EXPECT_THROW(Editor->LoadFromStream(Broken.get()), Exception) << Bytes;
        EXPECT_EQ(Edit()->Text(), u"hello") << Bytes;
        EXPECT_TRUE(Editor->IsModified()) << Bytes;
    }

    // The command frame's question: negative ids go to OnCmdClick (-1
    // answered), any other id comes back unchanged, and without a handler
    // every id does.
    const struct {
        bool Handler;
        Integer Command;
        LRESULT Result;
        Integer Asked;
    } Cases[] = { { true, -7, -1, -7 }, { true, 1, 1, 0 }, { true, 0, 0, 0 }, { false, -7, -7, 0 } };
    for (const auto& Case : Cases) {
        TEditorCommandLog Log;
        Editor->OnCmdClick.SetMethod(
            Case.Handler ? TMethod { MethodAddress(TEditorCommandLog::StaticClass(), u"CmdClick"), &Log } : TMethod {});
        EXPECT_EQ(Editor->Perform(XM_CMDBUTTONRESULT, WPARAM(NativeInt(Case.Command)), 0), Case.Result);
        EXPECT_EQ(Log.Asked, Case.Asked);
    }
    Editor->OnCmdClick.SetMethod({});
}

TEST_F(EditorFrames, LinksOpenOnlyWithTheLeftButton)
{
    Testing::TTempFolder Bin;
    Testing::TRecorder Opener { Bin / "xdg-open", Temp / "opened" };
    Testing::TScopedEnv Path { "PATH", Bin.Path().string() + ":" + std::getenv("PATH") };
    ASSERT_TRUE(Edit()->OnURLClick);
    Edit()->OnURLClick(Edit(), u"https://example.com/a b", mbRight);
    Edit()->OnURLClick(Edit(), u"mailto:ann@example.com", mbMiddle);
    Edit()->OnURLClick(Edit(), u"mailto:ann@example.com", mbLeft);
    Edit()->OnURLClick(Edit(), u"https://example.com/a b", mbLeft);
    Edit()->OnURLClick(Edit(), u"/usr/bin/xterm", mbLeft);
    WaitForStartedPrograms();
    // In the order they ended; the program named is only a name to open.
    std::vector<Testing::TRecorder::TArgs> Runs = Opener.Runs();
    std::sort(Runs.begin(), Runs.end());
    const std::vector<Testing::TRecorder::TArgs> Expected { { "/usr/bin/xterm" }, { "https://example.com/a b" },
        { "mailto:ann@example.com" } };
    EXPECT_EQ(Runs, Expected);
}

TEST_F(EditorFrames, TheGlyphGroupsShareSkinDataAndFindTheFormsOnASkinChange)
{
    TXForm* Skinned = NewForm();
    this->Skinned(Skinned);
    auto* Data = New<TXGlyphGroupSkinData>(Holder);
    Data->SetName(u"GlyphGroup");
    Skin->AddSkinData(Data);
    auto* Other = New<TXGlyphGroupSkinData>(Holder);
    auto* B = New<TXEditorFormatFre>(Skinned);
    B->SetParent(Skinned);
    B->SetSkinData(Other);
    for (TXGlyphGroup* G : { B->ActionGroup(), B->FontGroup(), B->AlignGroup() })
        EXPECT_EQ(G->GlyphSkinData(), Other);
    // The skin changed: every group takes the form's "GlyphGroup" again.
    B->Perform(XM_SKINCHANGED, 0, 0);
    for (TXGlyphGroup* G : { B->ActionGroup(), B->FontGroup(), B->AlignGroup() })
        EXPECT_EQ(G->GlyphSkinData(), Data);
    EXPECT_FALSE(B->ActionGroup()->Toggle());
    EXPECT_TRUE(B->FontGroup()->Toggle() && !B->FontGroup()->Exclusive());
    EXPECT_TRUE(B->AlignGroup()->Toggle() && B->AlignGroup()->Exclusive());
}

namespace {

// Glyph pictures for the gallery: per state a box of every image the bar
// names, each a tile in the state's colour with a mark drawn on it.
void AddGlyphBoxes(TComponent* Owner, Integer Size)
{
    const std::pair<TXPaintState, TColor> States[] = { { cstOff, 0xF0F0F0 }, { cstOn, 0xE8C89C }, { cstMix, 0xC8E0E8 },
        { cstHot, 0xFFE8D0 }, { cstHotOn, 0xE0B880 }, { cstHotMix, 0xB8D8E8 }, { cstDis, 0xE0E0E0 },
        { cstDisOn, 0xD0D0D0 }, { cstDisMix, 0xD8D8D8 } };
    const std::pair<const char16_t*, const char16_t*> Marks[] = { { u"cut", u"X" }, { u"copy", u"C" },
        { u"paste", u"P" }, { u"print", u"Pr" }, { u"bold", u"B" }, { u"italic", u"I" }, { u"underline", u"U" },
        { u"strikeout", u"S" }, { u"color", u"" }, { u"align_left", u"" }, { u"align_center", u"" },
        { u"align_right", u"" }, { u"bullets", u"" }, { u"icon", u"ic" } };
    for (const auto& [State, Back] : States) {
        auto* Box = New<TXSkinImagesBox>(Owner);
        Box->SetImagesName(StateImagePrefix(State) + u"EditorTools");
        AppSkin()->ImagesList()->Add(Box);
        for (const auto& [Name, Mark] : Marks) {
            TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
            Bmp->SetSize(Size, Size);
            TCanvas* C = Bmp->Canvas();
            C->Brush()->SetColor(Back);
            C->FillRect(Rect(0, 0, Size, Size));
            C->Brush()->SetColor(0x808080);
            for (const TRect& Edge : { Rect(0, 0, Size, 1), Rect(0, Size - 1, Size, Size), Rect(0, 0, 1, Size),
                     Rect(Size - 1, 0, Size, Size) })
                C->FillRect(Edge);
            const String Image = Name;
            const Integer U = Size / 6;
            if (Image == u"color") {
                C->Brush()->SetColor(0x0000D0);
                C->FillRect(Rect(U, U, Size - U, Size - U));
            } else if (Image.starts_with(u"align_") || Image == u"bullets") {
                C->Brush()->SetColor(0x202020);
                for (Integer Row = 0; Row < 4; ++Row) {
                    const Integer W = Row % 2 ? Size - 4 * U : Size - 2 * U;
                    const Integer L = Image == u"align_right" ? Size - U - W
                        : Image == u"align_center"            ? (Size - W) / 2
                                                              : U + (Image == u"bullets" ? U : 0);
                    const Integer Y = U + Row * (Size - 2 * U) / 4;
                    C->FillRect(Rect(L, Y, L + W - (Image == u"bullets" ? U : 0), Y + std::max(1, U / 2)));
                    if (Image == u"bullets")
                        C->FillRect(Rect(U / 2, Y, U / 2 + std::max(2, U / 2), Y + std::max(2, U / 2)));
                }
            } else {
                C->Brush()->SetStyle(bsClear);
                C->Font()->SetHeight(-Size * 5 / 8);
                C->Font()->SetColor(State >= cstDis && State <= cstDis ? 0x909090 : 0x202020);
                C->Font()->SetStyle(Image == u"bold" ? TFontStyles { fsBold }
                        : Image == u"italic"         ? TFontStyles { fsItalic }
                        : Image == u"underline"      ? TFontStyles { fsUnderline }
                        : Image == u"strikeout"      ? TFontStyles { fsStrikeOut }
                                                     : TFontStyles {});
                const TSize Ext = C->TextExtent(Mark);
                C->TextOut((Size - Ext.cx) / 2, (Size - Ext.cy) / 2, Mark);
                C->Brush()->SetStyle(bsSolid);
            }
            TXImageItem* Item = Box->Images()->Add();
            Item->SetDisplayName(Name);
            TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
            Png->Assign(Bmp.get());
            EXPECT_TRUE(Item->ImageData()->LoadFromObject(Png.get()));
        }
    }
}

// The bar above an editor on a gallery host at Dpi, with the glyph
// pictures and some formatted notes.
struct TGalleryScene {
    TOwnedPtr<TForm> Host;
    TOwnedPtr<TComponent> Keep;
    TXEditorFormatFre* Bar = nullptr;
    TXEditorFre* Editor = nullptr;
};

TGalleryScene MakeGalleryScene(Integer Dpi, Integer Height)
{
    TGalleryScene Scene { ControlTests::GalleryHost(Dpi, 380, Height),
        TOwnedPtr<TComponent>(New<TComponent>(nullptr)) };
    AddGlyphBoxes(Scene.Keep.get(), MulDiv(23, Dpi, 96));
    auto* Data = New<TXGlyphGroupSkinData>(Scene.Keep.get());
    Data->ImageData()->SetImagesName(u"EditorTools");
    Scene.Bar = New<TXEditorFormatFre>(Scene.Host.get());
    Scene.Editor = New<TXEditorFre>(Scene.Host.get());
    Scene.Bar->ScaleBy(Dpi, 96);
    Scene.Editor->ScaleBy(Dpi, 96);
    Scene.Bar->SetAlign(alTop);
    Scene.Bar->SetParent(Scene.Host.get());
    Scene.Editor->SetAlign(alClient);
    Scene.Editor->SetParent(Scene.Host.get());
    Scene.Bar->SetSkinData(Data);
    Scene.Bar->SetNotifier(Scene.Editor->EditorNotifier());
    Scene.Host->Show();
    Application->ProcessMessages();
    Scene.Editor->Editor()->Font()->SetHeight(-MulDiv(12, Dpi, 96));
    Scene.Editor->SetText(u"{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}{\\f1 Liberation Serif;}}\\f0\\fs24 "
                          u"Meeting notes: plain text, \\b bold words\\b0  and \\i italic\\i0  ones.\\par"
                          u"\\qc\\f1\\fs32 A centred heading\\par\\ql\\f0\\fs20 Call "
                          u"{\\field{\\*\\fldinst HYPERLINK \"https://example.com\"}{\\fldrslt example.com}} "
                          u"tomorrow.\\par}");
    Scene.Editor->Editor()->SetFocus();
    return Scene;
}
}

// The face, size and charset boxes at every width of the bar, at both
// DPIs: one row where the design fits, else the charset box on a second
// row of the font panel, which grows and pushes the tools and the editor
// down; no box overlaps another or reaches out of the panel.
TEST_F(EditorFrames, TheFontBoxesKeepToTheBarAtEveryWidth)
{
    for (const Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        TGalleryScene Scene = MakeGalleryScene(Dpi, 300);
        const Integer Gap = MulDiv(6, Dpi, 96);
        TXEditorFormatFre* Bar = Scene.Bar;
        for (const Integer Width : { 600, 360, 300, 220, 600 }) {
            SCOPED_TRACE(testing::Message() << Dpi << " dpi, " << Width << " px");
            Scene.Host->SetClientWidth(MulDiv(Width, Dpi, 96));
            Pump();
            const TRect Boxes[] = { Bar->FontBox()->BoundsRect(), Bar->FontSizeBox()->BoundsRect(),
                Bar->FontCharsetBox()->BoundsRect() };
            const TRect& Face = Boxes[0];
            const TRect& Size = Boxes[1];
            const TRect& Charset = Boxes[2];
            EXPECT_EQ(Face.Right + Gap, Size.Left);
            EXPECT_EQ(Charset.Top == Face.Top, Width >= 360);
            for (const TRect& Box : Boxes) {
                EXPECT_GE(Box.Left, 0);
                EXPECT_LE(Box.Right, Bar->FontPanel()->ClientWidth());
                EXPECT_LE(Box.Bottom, Bar->FontPanel()->ClientHeight());
                for (const TRect& Other : Boxes)
                    if (&Other != &Box)
                        EXPECT_TRUE(Box.Right <= Other.Left || Other.Right <= Box.Left || Box.Bottom <= Other.Top ||
                            Other.Bottom <= Box.Top);
            }
            EXPECT_LE(Bar->FontPanel()->Height(), Bar->ToolPanel()->Top());
            EXPECT_LE(Bar->Top() + Bar->Height(), Scene.Editor->Top());
            EXPECT_GE(Bar->Height(), Bar->ToolPanel()->Top() + Bar->ToolPanel()->Height());
        }
        Scene.Host.reset();
        Pump();
    }
    ::Screen->SetPixelsPerInch(96);
    InitSharedFonts();
}

TEST_F(EditorFrames, Gallery)
{
    for (const Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        TGalleryScene Scene = MakeGalleryScene(Dpi, 300);
        // From the bold words into the heading: styles, faces, sizes and
        // alignments all mixed.
        Scene.Editor->Editor()->SetSelStart(27);
        Scene.Editor->Editor()->SetSelLength(37);
        Pump();
        EXPECT_EQ(Scene.Bar->BBtn()->CheckState(), cstMix);
        SavePicture(Scene.Host->Handle(), "editor-frames-" + std::to_string(Dpi) + ".png");
        Scene.Host.reset();
        Pump();
    }
    ::Screen->SetPixelsPerInch(96);
    InitSharedFonts();
}

TEST_F(EditorFrames, GalleryOfTheBarWithTheFontBoxDropped)
{
    for (const Integer Dpi : { 96, 144 }) {
        TScopedDpi Scoped(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        InitSharedFonts();
        TGalleryScene Scene = MakeGalleryScene(Dpi, 340);
        // In the bold words: one face, one size, the charset of 0.
        Scene.Editor->Editor()->SetSelStart(27);
        Scene.Editor->Editor()->SetSelLength(10);
        Pump();
        TXFontComboBox* Faces = Scene.Bar->FontBox();
        EXPECT_EQ(Faces->Text(), u"Liberation Sans");
        EXPECT_EQ(Scene.Bar->FontSizeBox()->Text(), u"12");
        Faces->SetFocus();
        Key(VK_F4);
        ASSERT_TRUE(Faces->DroppedDown());
        TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Scene.Host->Handle(), Shot.get()));
        TOwnedPtr<TBitmap> Drop(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Faces->ListHandle(), Drop.get()));
        RECT R;
        GetWindowRect(Faces->ListHandle(), &R);
        const TPoint At = Scene.Host->ScreenToClient({ R.left, R.top });
        Shot->Canvas()->Draw(At.X, At.Y, Drop.get());
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->Assign(Shot.get());
        Png->SaveToFile(
            S(Testing::TestPicturePath("editor-format-bar-font-dropped-" + std::to_string(Dpi) + ".png").string()));
        Key(VK_ESCAPE);
        EXPECT_FALSE(Faces->DroppedDown());
        Scene.Host.reset();
        Pump();
    }
    ::Screen->SetPixelsPerInch(96);
    InitSharedFonts();
}
