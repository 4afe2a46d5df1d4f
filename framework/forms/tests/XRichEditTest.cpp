/*
 * Checks the rich edit control with a window but no printer. It covers loading and saving through
 * Lines in rich or plain text and several encodings, limits of lines and tab stops, rich text in
 * and out, and link, protection and formatting edge cases. It also covers renders to bitmaps and
 * metafiles, mirrored alignment for right-to-left reading, and the default charset for each
 * locale. The fixture gives every test one edit with a handle, and LoadBytes feeds it raw bytes
 * through a memory stream. Several tests keep their cases as tables of named checks that run one
 * after another on the same edit.
 */
#include "framework/forms/XSpark.VCL.RichEdit.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/gdi/PngImage.h"
#include "platform/richedit/RichEditWindow.h"
#include "platform/rtl/Streams.h"
#include <filesystem>
#include <functional>
#include <fstream>

using namespace ControlTests;

namespace {

class RichEdits : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Edit = Add<TXRichEdit>(Form, Rect(10, 10, 310, 210), 0xFFFFFF);
        // The window must exist before the tests send messages or read the document behind the
        // handle.
        Edit->HandleNeeded();
    }
    void LoadBytes(const std::string& Bytes, Word Encoding = 0)
    {
        // Once written, the stream is rewound to 0; without that, the load would start at the end
        // and read nothing.
        TBytesStream S;
        S.Create();
        S.WriteBuffer(Bytes.data(), Int64(Bytes.size()));
        S.SetPosition(0);
        Edit->Lines()->LoadFromStream(&S, Encoding);
    }
    void SavePng(TBitmap* Bmp, const std::string& Name)
    {
        // Copies the bitmap into a PNG image and saves it as a test picture to look at.
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->Assign(Bmp);
        Png->SaveToFile(S(Testing::TestPicturePath(Name).string()));
    }

    TXRichEdit* Edit = nullptr;
};

// A stream whose every read fails.
class TFailingStream : public TBytesStream {
public:
    // Every read throws EReadError; the test expects the load to hand it on as EOutOfResources.
    Int64 Read(void*, Int64) override { throw EReadError(u"gone"); }
};

}

TEST_F(RichEdits, StreamsLoadAsRichOrPlainTextAndFailClearly)
{
    struct TCase {
        const char* Name;
        std::string Bytes;
        bool PlainText;
        String Text;
    };
    // Without a header, the bytes load as text even in rich mode. Only a BOM at the very start is
    // taken as a mark, so a second one stays as U+FEFF. An LF becomes the control's CR. The UTF-16
    // bytes are built with an explicit length of 6 so that their zero bytes are kept.
    const TCase Cases[] = {
        { "no header reads as plain text", "Hello", false, u"Hello" },
        { "utf-8 with BOM and LF",
            "\xEF\xBB\xBF"
            "one\ntwo",
            false, u"one\rtwo" },
        { "a second BOM is a character",
            "\xEF\xBB\xBF"
            "a\xEF\xBB\xBF",
            true, u"a\uFEFF" },
        { "utf-16 LE", std::string("\xFF\xFEh\0i\0", 6), true, u"hi" },
        { "rtf", "{\\rtf1\\ansi {\\b bold} x}", false, u"bold x" },
    };
    for (const TCase& C : Cases) {
        Edit->SetPlainText(C.PlainText);
        LoadBytes(C.Bytes);
        EXPECT_EQ(Edit->Text(), C.Text) << C.Name;
    }
    // Rich mode is set again before the failure loop, so both modes are tried from the same start.
    Edit->SetPlainText(false);
    for (bool Plain : { false, true }) {
        Edit->SetPlainText(Plain);
        TFailingStream Failing;
        Failing.Create();
        EXPECT_THROW(Edit->Lines()->LoadFromStream(&Failing, 0), EOutOfResources) << Plain;
    }
}

TEST_F(RichEdits, PlainTextSavesInTheEncodingAsked)
{
    Edit->SetPlainText(true);
    Edit->SetText(u"caf\u00E9\rx");
    struct TCase {
        Word Encoding;
        std::string Bytes;
    };
    // Encoding 65001 writes a BOM and é as two bytes; encoding 0 writes é as one byte. Both write
    // the CR as CR LF.
    for (const TCase& C : { TCase { 65001,
                                "\xEF\xBB\xBF"
                                "caf\xC3\xA9\r\nx" },
             TCase { 0, "caf\xE9\r\nx" } }) {
        TBytesStream S;
        S.Create();
        Edit->Lines()->SaveToStream(&S, C.Encoding);
        // Only the first Size bytes of the stream are compared.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(S.Bytes().data()), size_t(S.Size())), C.Bytes);
    }
}

TEST_F(RichEdits, LinesAndParagraphEdges)
{
    Edit->SetText(u"a\rb\r");
    // Two lines, "a" and "b": the break at the end adds no third line.
    EXPECT_EQ(Edit->Lines()->Count(), 2) << "the empty line after the last break";
    Edit->SetText(String(5000, u'x'));
    // A 5000-character line reads back cut to 4096 characters.
    EXPECT_EQ(Edit->Lines()->Strings(0).size(), 4096u);

    Edit->SetText(u"para");
    EXPECT_EQ(Edit->Paragraph()->LeftIndent(), 0);
    Edit->Paragraph()->SetNumbering(PFN_BULLET);
    // Bullet numbering moves the paragraph's left indent from 0 to 10.
    EXPECT_EQ(Edit->Paragraph()->LeftIndent(), 10);
    Edit->Paragraph()->SetTab(2, 72);
    EXPECT_EQ(Edit->Paragraph()->Tab(2), 72);
    // Setting tab 2 made the count 3. Each of these indices leaves that count as it is.
    for (Integer Ignored : { -1, 31, 40 }) {
        Edit->Paragraph()->SetTab(Ignored, 99);
        EXPECT_EQ(Edit->Paragraph()->Record().cTabCount, 3) << Ignored;
    }
    // A negative index reads as 0.
    EXPECT_EQ(Edit->Paragraph()->Tab(-1), 0);
}

TEST_F(RichEdits, RichTextGoesInAndOutWhole)
{
    Edit->SetRichText(u"{\\rtf1\\ansi abc}");
    EXPECT_EQ(Edit->Text(), u"abc");
    const String Rtf = Edit->GetRichText();
    EXPECT_TRUE(Rtf.starts_with(u"{\\rtf"));
    // The RTF that comes out ends in a real character, with no trailing zero kept.
    EXPECT_NE(Rtf.back(), 0);
    // Text that is no RTF, and a character outside the ANSI page in RTF.
    Edit->SetRichText(u"plain \u0416");
    EXPECT_EQ(Edit->Text(), u"plain \u0416");
    Edit->SetRichText(u"{\\rtf1\\ansi \u0416x}");
    EXPECT_EQ(Edit->Text(), u"\u0416x");
}

// The control's edge cases. The Ctrl+C aspects (Ctrl+Shift+C too) and the
// window made again by HideScrollBars are rows of the events tests' tables.
TEST_F(RichEdits, EdgeCasesOfTheControl)
{
    Form->Show();
    Pump();
    // The document behind the window, read directly to check the format of single characters.
    const TRichDocument& Doc = RichEditWindowOf(Edit->Handle())->Document();
    const struct {
        const char* Case;
        std::function<void()> Check;
    } Cases[] = {
        { "without any library the class asked for is RichEdit20W",
            [&] {
                // The class asked for follows whether the libraries are available. Setting them
                // back to available also leaves the default for the later cases.
                SetRichEditLibrariesAvailable(false);
                EXPECT_EQ(TXCustomRichEdit::ChooseLibraryClass(), u"RichEdit20W");
                SetRichEditLibrariesAvailable(true);
                EXPECT_EQ(TXCustomRichEdit::ChooseLibraryClass(), u"RICHEDIT50W");
            } },
        { "MaxLength 0 allows 16,777,215 characters",
            [&] {
                Edit->SetMaxLength(0);
                // MaxLength 0 answers 0xFFFFFF as the limit, which is the 16,777,215 of the case
                // name.
                EXPECT_EQ(Edit->Perform(EM_GETLIMITTEXT), 0xFFFFFF);
            } },
        { "a press on one link and a release on another is no click",
            [&] {
                Edit->SetText(u"https://a.test https://b.test");
                std::vector<String> Clicked;
                Edit->OnURLClick = [&](TObject*, const String& Url, TMouseButton) { Clicked.push_back(Url); };
                // A press and a release at the same point on the first link give one click. The
                // release at x 200 in the next pair is on the second link, and no click follows.
                Press(Point(15, 15), true);
                Press(Point(15, 15), false);
                EXPECT_EQ(Clicked, std::vector<String> { u"https://a.test" });
                Press(Point(15, 15), true);
                Press(Point(200, 15), false);
                EXPECT_EQ(Clicked.size(), 1u);
                // The handler writes to Clicked, which is local to this lambda, so it must go
                // before the case returns.
                Edit->OnURLClick = nullptr;
            } },
        { "a change of protected text is refused without a handler",
            [&] {
                Edit->SetText(u"locked");
                Edit->SelectAll();
                CHARFORMAT2W Cf;
                Cf.dwMask = CFM_PROTECTED;
                Cf.dwEffects = CFE_PROTECTED;
                Edit->Perform(EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&Cf));
                Edit->SetSelText(u"x");
                EXPECT_EQ(Edit->Text(), u"locked");
                Edit->OnProtectChange = [](TObject*, Integer, Integer, bool& Allow) { Allow = true; };
                // Once the handler allows the change, the same replacement goes through.
                Edit->SetSelText(u"x");
                EXPECT_EQ(Edit->Text(), u"x");
                Edit->OnProtectChange = nullptr;
            } },
        { "bold over \"ab\" where only \"a\" is italic keeps each one's italic",
            [&] {
                Edit->SetText(u"ab");
                Edit->SetSelStart(0);
                Edit->SetSelLength(1);
                Edit->SelAttributes()->SetStyle(1u << fsItalic);
                Edit->SetSelLength(2);
                // Bold is toggled over a selection whose italic is mixed. Both characters get
                // bold, and character 0 keeps its italic while character 1 stays without.
                Edit->ToggleSelStyle(fsBold);
                EXPECT_EQ(Doc.CharFormatAt(0).Effects & (CFE_BOLD | CFE_ITALIC), CFE_BOLD | CFE_ITALIC);
                EXPECT_EQ(Doc.CharFormatAt(1).Effects & (CFE_BOLD | CFE_ITALIC), CFE_BOLD);
            } },
    };
    // The cases share one edit, so each one starts from whatever text and format the case before
    // it left.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Case);
        C.Check();
    }
}

TEST_F(RichEdits, FilesRoundTrip)
{
    Testing::TTempFolder Folder;
    const auto Path = Folder / "note.rtf";
    Edit->SetRichText(u"{\\rtf1\\ansi {\\b new}}");
    Edit->Lines()->SaveToFile(S(Path.string()));
    // Clear empties the edit, so the "new" read back can only come from the file.
    Edit->Clear();
    Edit->Lines()->LoadFromFile(S(Path.string()));
    EXPECT_EQ(Edit->Text(), u"new");
}

// The renders' edge cases (GetRichText is RichTextGoesInAndOutWhole's, the
// printed pages the print tests').
TEST_F(RichEdits, RendersFitTheFormattedPart)
{
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    const struct {
        const char* Case;
        std::function<void()> Check;
    } Cases[] = {
        { "an empty text renders the width by 0 and answers true",
            [&] {
                // An empty text gives a bitmap of the asked width and height 0, and still answers
                // true.
                EXPECT_TRUE(RenderRichTextToBitmap(Form, u"", Bmp.get(), 200, 100, 0, 0, 0, 0));
                EXPECT_EQ(Bmp->Width(), 200);
                EXPECT_EQ(Bmp->Height(), 0);
            } },
        { "a text longer than the page renders its first page and answers false",
            [&] {
                String Long;
                for (int I = 0; I < 100; ++I)
                    Long += u"a line of text\r";
                // 100 lines cannot fit 100 pixels. The answer is false, and the bitmap holds only
                // the first page, between 50 and 100 high.
                EXPECT_FALSE(RenderRichTextToBitmap(Form, Long, Bmp.get(), 200, 100, 0, 0, 0, 0));
                EXPECT_GT(Bmp->Height(), 50);
                EXPECT_LE(Bmp->Height(), 100);
            } },
        { "width 0 takes the control's client width",
            [&] {
                Edit->SetRichText(u"{\\rtf1 abc}");
                EXPECT_TRUE(Edit->RenderToBitmap(Bmp.get(), 0, 100, 0, 0, 0, 0));
                EXPECT_EQ(Bmp->Width(), Edit->ClientWidth());
                EXPECT_GT(Bmp->Height(), 0);
            } },
        { "a stream that is no RTF renders as plain text, read from its start",
            [&] {
                TBytesStream S;
                S.Create();
                // The stream is left at its end after the write; the render reads it from its
                // start anyway, and the text without a header is drawn as plain text.
                S.WriteBuffer("not {\\rtf", 9);
                EXPECT_TRUE(RenderRichStreamToBitmap(Form, &S, Bmp.get(), 200, 100, 0, 0, 0, 0));
                EXPECT_GT(Bmp->Height(), 0);
            } },
        { "a kept render edit renders its text again after its content changed another way",
            [&] {
                TXRichEdit* Kept = NewRenderEdit(Form, 200);
                const String One = u"{\\rtf1 one line}";
                // The kept edit is reused between calls. A single line is as high at width 150 as
                // at width 200.
                EXPECT_TRUE(RenderRichTextWith(Kept, One, Bmp.get(), 200, 600, 0, 0, 0, 0));
                const Integer OneLine = Bmp->Height();
                EXPECT_TRUE(RenderRichTextWith(Kept, One, Bmp.get(), 150, 600, 0, 0, 0, 0));
                EXPECT_EQ(Bmp->Height(), OneLine);
                Kept->SetRichText(u"{\\rtf1 many words that wrap onto several lines at this width}");
                // The text is changed behind the render's back with SetRichText. The render still
                // loads One again, so the height stays that of one line.
                EXPECT_TRUE(RenderRichTextWith(Kept, One, Bmp.get(), 200, 600, 0, 0, 0, 0));
                EXPECT_EQ(Bmp->Height(), OneLine);
                Kept->Free();
            } },
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Case);
        C.Check();
    }

    const String Doc = u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
                       u"\\f0\\fs28 {\\b Bold} {\\i italic} {\\cf1 red}\\par\\qc centred\\par}";
    // Margins 10, 6, 10, 6 around the text. A height between 20 and 200 shows that the bitmap is
    // cut to the formatted text, not to the 600 asked.
    EXPECT_TRUE(RenderRichTextToBitmap(Form, Doc, Bmp.get(), 240, 600, 10, 6, 10, 6));
    EXPECT_GT(Bmp->Height(), 20);
    EXPECT_LT(Bmp->Height(), 200);
    SavePng(Bmp.get(), "richedit-render.png");

    // The metafile render records the same text on a clear background.
    TOwnedPtr<TMetafile> Meta(MakeOwned<TMetafile>());
    Edit->SetRichText(Doc);
    Integer Height = 600;
    // Height goes in as the most allowed and comes back as the height used, and the metafile takes
    // that height.
    EXPECT_TRUE(Edit->RenderToMetafile(Meta.get(), 240, Height, 6, 0, 6, 2));
    EXPECT_GT(Height, 20);
    EXPECT_EQ(Meta->Height(), Height);
    EXPECT_FALSE(Meta->Records().empty());
}

TEST_F(RichEdits, ReadingFromTheRightMirrorsTheAlignmentsAndReappliesTheControls)
{
    Form->Show();
    Pump();
    Edit->SetText(u"words");
    Edit->SelectAll();
    Edit->SetAlignment(taLeftJustify);
    // The leftmost and rightmost inked columns of the shown text.
    auto Ink = [&] {
        Edit->Invalidate();
        Pump();
        TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
        EXPECT_TRUE(GetWindowBitmap(Edit->Handle(), Shot.get()));
        // Left starts past the last column and Right at -1, so a shot with no ink answers (width,
        // -1). A pixel counts as ink when its low byte is under 0x80.
        Integer Left = Shot->Width(), Right = -1;
        // Inside the border.
        for (Integer Y = 3; Y < 20; ++Y)
            for (Integer X = 3; X < Shot->Width() - 3; ++X)
                if ((Shot->Pixel(X, Y) & 0xFF) < 0x80) {
                    Left = std::min(Left, X);
                    Right = std::max(Right, X);
                }
        return std::pair { Left, Right };
    };
    const Integer Middle = Edit->ClientWidth() / 2;
    // Left-aligned text ends before the middle of the client area.
    EXPECT_LT(Ink().second, Middle);
    Edit->Paragraph()->SetAlignment(taCenter);
    // A new reading order takes the control's alignment again, mirrored:
    // "left" is where the text starts, on the right, and the paragraph
    // holds the side it shows on.
    Edit->SetBiDiMode(bdRightToLeft);
    // The paragraph was centred, but the new reading order applies the control's left alignment
    // again, mirrored. The paragraph reads right justified, and its ink starts past the middle.
    EXPECT_EQ(Edit->Paragraph()->Alignment(), taRightJustify);
    EXPECT_GT(Ink().first, Middle);
    Edit->Paragraph()->SetAlignment(taRightJustify);
    // In right-to-left, a paragraph set to right justified reads back as left and shows before the
    // middle.
    EXPECT_EQ(Edit->Paragraph()->Alignment(), taLeftJustify);
    EXPECT_LT(Ink().second, Middle);
    // The centre and justified stay what they are.
    Edit->Paragraph()->SetAlignment(taJustify);
    EXPECT_EQ(Edit->Paragraph()->Alignment(), taJustify);
    Edit->SetAlignment(taCenter);
    Edit->SetBiDiMode(bdLeftToRight);
    // With the control centred and the reading back to left-to-right, the paragraph reads centred
    // and its ink spans the middle.
    EXPECT_EQ(Edit->Paragraph()->Alignment(), taCenter);
    const auto Centred = Ink();
    EXPECT_LT(Centred.first, Middle);
    EXPECT_GT(Centred.second, Middle);
}

TEST_F(RichEdits, AChineseOrKoreanSystemGivesTheFontItsCharset)
{
    const struct {
        const char* Locale;
        Byte Charset;
    } Cases[] = {
        { "zh_CN.UTF-8", 134 },
        { "zh_TW.UTF-8", 136 },
        { "zh_HK", 136 },
        { "ko_KR.UTF-8", 129 },
        { "ja_JP.UTF-8", 1 },
        { "en_US.UTF-8", 1 },
        { "C", 1 },
    };
    // LC_ALL and LC_CTYPE are unset for the test, so LANG alone decides the locale of each case.
    Testing::TScopedEnv All("LC_ALL", std::nullopt), Type("LC_CTYPE", std::nullopt);
    for (const auto& C : Cases) {
        Testing::TScopedEnv Lang("LANG", C.Locale);
        // Each case needs a new edit, since the charset is checked on edits made under the locale
        // of that case.
        auto* Other = Add<TXRichEdit>(Form, Rect(10, 10, 110, 60), 0xFFFFFF);
        Other->HandleNeeded();
        EXPECT_EQ(Other->Font()->Charset(), C.Charset) << C.Locale;
        EXPECT_EQ(Other->DefAttributes()->Charset(), C.Charset) << C.Locale;
        // Freed so the edits of earlier cases do not pile up on the form.
        Other->Free();
    }
}
