/*
 * Tests the attribute objects of a rich edit that has a window: the selection kind, the
 * consistent-attribute masks of character and paragraph formats, alignment read-back, copying the
 * selection format into a TFont, bulk line loading and nested updates. The fixture adds one edit
 * to a form that is not shown and forces its handle, so format messages reach a real window.
 * WindowlessRichEdit gives an edit with no parent and no window. It checks that the same queries
 * return empty sets there.
 */
#include "framework/forms/XSpark.VCL.RichEdit.h"
#include "platform/vcl/tests/ControlTestSupport.h"
#include "platform/richedit/RichEditWindow.h"
#include "platform/rtl/StringList.h"

using namespace ControlTests;

namespace {

class RichEditAttributes : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Edit = Add<TXRichEdit>(Form, Rect(10, 10, 310, 210), 0xFFFFFF);
        // The handle is created without showing the form, which is enough for messages that read
        // or set formats.
        Edit->HandleNeeded();
    }
    void Select(Integer Start, Integer Length)
    {
        Edit->SetSelStart(Start);
        Edit->SetSelLength(Length);
    }

    TXRichEdit* Edit = nullptr;
};

// A rich edit without a parent: it has no window.
TXRichEdit* WindowlessRichEdit(TComponent* Owner)
{
    return New<TXRichEdit>(Owner);
}

}

TEST_F(RichEditAttributes, SelectionKindAndTheFontMessage)
{
    Edit->Lines()->SetText(u"abc");
    struct TCase {
        Integer Start, Length;
        TXSelectionTypes Expected;
    };
    // A collapsed caret gives the empty set, and one character gives stText only. More than one
    // character adds stMultiChar, as 0..3 over "abc" does.
    const TCase Cases[] = {
        { 1, 0, {} },
        { 1, 1, TXSelectionTypes { stText } },
        { 0, 3, TXSelectionTypes { stText, stMultiChar } },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Length);
        Select(C.Start, C.Length);
        EXPECT_EQ(Edit->SelectionKind(), C.Expected);
    }
    // Without a window there is no selection to classify, so the kind is empty.
    EXPECT_EQ(WindowlessRichEdit(Form)->SelectionKind(), TXSelectionTypes {});

    // The font message gives the default text the control's font again.
    Edit->Font()->SetName(u"Serif");
    Edit->Font()->SetSize(13);
    Edit->DefAttributes()->SetName(u"Other");
    Edit->DefAttributes()->SetSize(30);
    // WM_SETFONT with LPARAM 1 makes the default attributes take the control font back. "Serif"
    // and 13 replace the "Other" and 30 just set through DefAttributes.
    Edit->Perform(WM_SETFONT, 0, 1);
    EXPECT_EQ(Testing::U8(Edit->DefAttributes()->Name()), "Serif");
    EXPECT_EQ(Edit->DefAttributes()->Size(), 13);
}

TEST_F(RichEditAttributes, ConsistentAttributesOfCharactersAndParagraphs)
{
    // The RTF gives a centred first paragraph with "ab" bold and "cd" plain, and a right-aligned
    // second paragraph. The paragraph mark appears as CR in Text, which gives "abcd\ref".
    Edit->SetRichText(u"{\\rtf1\\ansi\\pard\\qc {\\b ab}cd\\par\\pard\\qr ef\\par}");
    ASSERT_EQ(Edit->Text().substr(0, 7), u"abcd\ref");
    struct TCase {
        const char* Name;
        Integer Start, Length;
        bool Bold, Alignment; // uniform over the range
    };
    // Bold and Alignment mean the attribute is uniform, not that the text is bold. 0..4 mixes bold
    // "ab" with plain "cd", so bold is inconsistent. 2..4 covers plain "cd", the mark and plain
    // "e", so bold is consistent while the centred and right alignments differ.
    const TCase Cases[] = {
        { "bold part", 0, 2, true, true },
        { "first paragraph", 0, 4, false, true },
        { "both paragraphs", 2, 4, true, false },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Select(C.Start, C.Length);
        const TXConsistentAttributes Chars = Edit->SelAttributes()->ConsistentAttributes();
        EXPECT_EQ(Chars.Contains(caBold), C.Bold);
        // Character masks never carry paragraph flags and paragraph masks never carry character
        // flags. Face, size, italic and numbering are the same throughout this RTF.
        EXPECT_TRUE(Chars.Contains(caFace) && Chars.Contains(caSize) && Chars.Contains(caItalic));
        EXPECT_FALSE(Chars.Contains(caAlignment));
        const TXConsistentAttributes Paras = Edit->Paragraph()->ConsistentAttributes();
        EXPECT_EQ(Paras.Contains(caAlignment), C.Alignment);
        EXPECT_TRUE(Paras.Contains(caNumbering));
        EXPECT_FALSE(Paras.Contains(caBold));
    }
    // The default text and a control without a window: nothing.
    EXPECT_EQ(Edit->DefAttributes()->ConsistentAttributes(), TXConsistentAttributes {});
    TXRichEdit* Bare = WindowlessRichEdit(Form);
    EXPECT_EQ(Bare->SelAttributes()->ConsistentAttributes(), TXConsistentAttributes {});
    EXPECT_EQ(Bare->Paragraph()->ConsistentAttributes(), TXConsistentAttributes {});
}

TEST_F(RichEditAttributes, AlignmentsReadBackAndAFontTakesTheSelectionsFormat)
{
    Edit->Lines()->SetText(u"para");
    Select(0, 2);
    // Each of the four alignments, justify included, is set and read back unchanged.
    for (TAlignment A : { taRightJustify, taCenter, taJustify, taLeftJustify }) {
        Edit->Paragraph()->SetAlignment(A);
        EXPECT_EQ(Edit->Paragraph()->Alignment(), A);
    }
    // A justified paragraph read from rich text.
    Edit->SetRichText(u"{\\rtf1\\ansi\\pard\\qj wide\\par}");
    // The raw paragraph record holds PFA_JUSTIFY from the \qj control word, and Alignment maps it
    // to taJustify.
    EXPECT_EQ(Edit->Paragraph()->Record().wAlignment, PFA_JUSTIFY);
    EXPECT_EQ(Edit->Paragraph()->Alignment(), taJustify);

    Edit->Lines()->SetText(u"word");
    Select(0, 4);
    TXTextAttributes* Sel = Edit->SelAttributes();
    Sel->SetName(u"Serif");
    Sel->SetSize(14);
    Sel->SetStyle((1u << fsBold) | (1u << fsUnderline));
    Sel->SetColor(clRed);
    Sel->SetCharset(238);
    TOwnedPtr<TFont> F(MakeOwned<TFont>());
    // Assigning from the selection attributes copies name, size, style, colour and charset into
    // the font, as checked one by one below.
    F->Assign(Sel);
    EXPECT_EQ(Testing::U8(F->Name()), "Serif");
    EXPECT_EQ(F->Size(), 14);
    EXPECT_EQ(F->Style(), TFontStyles((1u << fsBold) | (1u << fsUnderline)));
    EXPECT_EQ(F->Color(), TColor(clRed));
    EXPECT_EQ(F->Charset(), 238);
    // The automatic colour is the window text colour.
    Sel->SetColor(clWindowText);
    F->Assign(Sel);
    EXPECT_EQ(F->Color(), TColor(clWindowText));
}

// Lines SetText loads everything without raising OnChange. Three CR-separated lines give 13
// characters (3+1+3+1+5), with no mark after "three".
TEST_F(RichEditAttributes, TheWholeTextGoesInAtOnceAndAddedLinesSelectNothing)
{
    Integer Changes = 0, Selections = 0;
    Edit->OnChange = [&](TObject*) { ++Changes; };
    Edit->OnSelectionChange = [&](TObject*) { ++Selections; };
    Edit->Lines()->SetText(u"one\rtwo\rthree");
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(Edit->Lines()->Count(), 3);
    EXPECT_EQ(Edit->GetTextLength(), 13) << "no paragraph mark after the last line";
    EXPECT_EQ(Testing::U8(Edit->Lines()->Strings(2)), "three");
    // Change events are on again afterwards.
    Edit->Lines()->Add(u"four");
    EXPECT_GT(Changes, 0);

    // AddStrings adds both lines without firing OnSelectionChange. The later Select shows the
    // handler is still attached and fires again.
    TOwnedPtr<TStringList> More(MakeOwned<TStringList>());
    More->Add(u"five");
    More->Add(u"six");
    Selections = 0;
    Edit->Lines()->AddStrings(More.get());
    EXPECT_EQ(Selections, 0);
    EXPECT_EQ(Edit->Lines()->Count(), 6);
    ASSERT_TRUE(Edit->OnSelectionChange);
    Select(0, 1);
    EXPECT_GT(Selections, 0);
}

TEST_F(RichEditAttributes, AnUpdateOfAShownControlHoldsItsDrawingAndTellsTheChangeAtTheEnd)
{
    Form->Show();
    Pump();
    // Wraps the edit's window procedure, logs only redraw and text-changed messages with their
    // WParam, and passes every message on.
    struct TLog {
        TWindowMethod Inherited;
        std::vector<std::pair<UINT, WPARAM>> Got;
        void Proc(TMessage& M)
        {
            if (M.Msg == WM_SETREDRAW || M.Msg == CM_TEXTCHANGED)
                Got.push_back({ M.Msg, M.WParam });
            Inherited(M);
        }
    } Log;
    Log.Inherited = Edit->WindowProc();
    Edit->SetWindowProc(TWindowMethod::Of<&TLog::Proc>(&Log));
    // With nested updates, only the outer BeginUpdate sends WM_SETREDRAW 0, and the inner
    // EndUpdate sends nothing. The outer EndUpdate turns redraw back on and then sends
    // CM_TEXTCHANGED once.
    Edit->Lines()->BeginUpdate();
    Edit->Lines()->BeginUpdate();
    Edit->Lines()->Add(u"a");
    Edit->Lines()->EndUpdate();
    EXPECT_EQ(Log.Got, (std::vector<std::pair<UINT, WPARAM>> { { WM_SETREDRAW, 0 } }));
    Edit->Lines()->EndUpdate();
    const std::vector<std::pair<UINT, WPARAM>> Expected = { { WM_SETREDRAW, 0 }, { WM_SETREDRAW, 1 },
        { CM_TEXTCHANGED, 0 } };
    EXPECT_EQ(Log.Got, Expected);
    // The original procedure is put back before Log goes out of scope, since the edit would
    // otherwise keep calling into a dead local object.
    Edit->SetWindowProc(Log.Inherited);
}
