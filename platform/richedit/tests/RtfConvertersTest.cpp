// Rich text against the converters a user has: LibreOffice and pandoc.
#include "platform/richedit/RichLayout.h"
#include "platform/richedit/RichPicture.h"
#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"
#include "platform/richedit/tests/RichTestSupport.h"
#include <gtest/gtest.h>

using namespace RichTesting;
using Testing::U8;

namespace {

// This is fatal when the conversion fails, but as a gtest assertion inside a void helper it
// returns only from Soffice, and the calling test goes on to its next step.
void Soffice(const Testing::TTempFolder& Folder, const std::string& Format, const std::filesystem::path& Out,
    const std::vector<std::string>& Files, const std::string& Filter = {})
{
    ASSERT_TRUE(Testing::ConvertWithLibreOffice(Folder, Format, Out, Files, Filter));
}

// EXPECT rather than ASSERT: a read that is not rrOk is reported with its path, yet the document
// read so far still comes back for the checks that follow.
TRichDocument ReadFile(const std::filesystem::path& Path)
{
    TRichDocument Doc;
    EXPECT_EQ(ReadRtf(FileText(Path), Doc), rrOk) << Path;
    return Doc;
}

// Three strings from three non-Latin scripts go into both the HTML page and OurDocument, so every
// converter path has to carry them.
constexpr const char16_t* Scripts[] = { u"\u041F\u0440\u0438\u0432\u0435\u0442",
    u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC", u"\u65E5\u672C\u8A9E" };

// What both converters keep of the test's document.
void ExpectCommonAttributes(const TRichDocument& Doc)
{
    struct TStyle {
        const char16_t* Text;
        Cardinal Effect;
    };
    // Each style must be on its own word and absent from the word plain, so a converter that
    // spreads one effect over the whole line fails.
    for (const TStyle& S : { TStyle { u"Bold", CFE_BOLD }, { u"italic", CFE_ITALIC }, { u"under", CFE_UNDERLINE },
             { u"strike", CFE_STRIKEOUT } }) {
        EXPECT_TRUE(CharOf(Doc, S.Text).Effects & S.Effect) << U8(S.Text);
        EXPECT_FALSE(CharOf(Doc, u"plain").Effects & S.Effect) << U8(S.Text);
    }
    // The +1 steps from H and from x to the 2 that follows each.
    const TRichCharFormat& Sub = Doc.CharFormatAt(Find(Doc, u"H2O") + 1);
    const TRichCharFormat& Super = Doc.CharFormatAt(Find(Doc, u"x2") + 1);
    // Either the effect flag or a lowered or raised Offset is accepted, since the shift can be
    // written either way.
    EXPECT_TRUE((Sub.Effects & CFE_SUBSCRIPT) || Sub.Offset < 0);
    EXPECT_TRUE((Super.Effects & CFE_SUPERSCRIPT) || Super.Offset > 0);
    // The H before the subscript must stay plain, which catches a shift that starts one character
    // early.
    EXPECT_FALSE((Doc.CharFormatAt(Find(Doc, u"H2O")).Effects & CFE_SUBSCRIPT));
    // Find itself records the failure when a script is missing, so its result is not needed.
    for (const char16_t* S : Scripts)
        Find(Doc, S);
    const TRichCharFormat& Link = CharOf(Doc, u"link");
    EXPECT_TRUE(Link.Effects & CFE_LINK);
    EXPECT_EQ(U8(Link.LinkTarget), "https://example.org/a");
    // ASSERT keeps the Objects()[0] lookups below from running on an empty list; 8 by 6 is the
    // size of the dot.png made in SetUp.
    ASSERT_EQ(Doc.Objects().size(), 1u);
    EXPECT_EQ(Doc.Objects()[0].Picture.Format, rpfPng);
    EXPECT_EQ(Doc.Objects()[0].Picture.Width, 8);
    EXPECT_EQ(Doc.Objects()[0].Picture.Height, 6);
    EXPECT_TRUE(DecodePicture(Doc.Objects()[0].Picture));
}

// Ours: every attribute the engine keeps, in one small document.
TRichDocument OurDocument(const RawBytes& Png)
{
    TRichDocument Doc;
    TRichCharFormat Plain;
    // Copies Plain and adds Effects; bold also gets weight 700, the weight the RTF reader gives
    // bold text.
    auto With = [&](Cardinal Effects) {
        TRichCharFormat F = Plain;
        F.Effects |= Effects;
        if (Effects & CFE_BOLD)
            F.Weight = 700;
        return F;
    };
    TRichCharFormat Red = Plain;
    Red.FaceName = u"Courier New";
    Red.PitchAndFamily = FIXED_PITCH;
    // Heights are in twentieths of a point: 360 is 18 pt, the fo:font-size the ODT check looks
    // for.
    Red.Height = 360;
    // TColor keeps red in its low byte, so 0x0000FF is the red written as #ff0000 in the page and
    // the ODT. Clearing CFE_AUTOCOLOR makes the colour count.
    Red.TextColor = 0x0000FF;
    Red.Effects &= ~CFE_AUTOCOLOR;
    TRichCharFormat Sub = With(CFE_SUBSCRIPT), Super = With(CFE_SUPERSCRIPT);
    TRichCharFormat Link = With(CFE_LINK | CFE_UNDERLINE);
    Link.LinkTarget = u"https://example.org/a";
    TRichObject Picture;
    Picture.Picture.Format = rpfPng;
    Picture.Picture.Data = Png;
    // Width and Height come from the PNG data itself, here 8 by 6.
    ReadPictureSize(Picture.Picture);

    Doc.Append(u"Bold", With(CFE_BOLD));
    Doc.Append(u" plain ", Plain);
    Doc.Append(u"italic", With(CFE_ITALIC));
    Doc.Append(u" ", Plain);
    Doc.Append(u"under", With(CFE_UNDERLINE));
    Doc.Append(u" ", Plain);
    Doc.Append(u"strike", With(CFE_STRIKEOUT));
    Doc.Append(u" H", Plain);
    Doc.Append(u"2", Sub);
    Doc.Append(u"O x", Plain);
    Doc.Append(u"2", Super);
    Doc.Append(u"\r", Plain);
    Doc.Append(u"Red mono", Red);
    // Each \r ends a paragraph, which gives the paragraphs first, second and the one that starts
    // with Indented.
    Doc.Append(String(u" ") + Scripts[0] + u" " + Scripts[1] + u" " + Scripts[2] + u"\rfirst\rsecond\rIndented ",
        Plain);
    Doc.Append(u"link", Link);
    Doc.Append(u" tab\there\rright ", Plain);
    // The object mark carries the picture as its one object.
    Doc.Append(u"\uFFFC", Plain, { Picture });
    TRichParaFormat Centre;
    Centre.Alignment = PFA_CENTER;
    // A range of 0 to 0 touches only the first paragraph, and the mask limits the change to
    // alignment.
    Doc.SetParaFormat(0, 0, Centre, PFM_ALIGNMENT);
    TRichParaFormat Bullet;
    Bullet.Numbering = PFN_BULLET;
    Bullet.StartIndent = 360;
    Bullet.Offset = 360;
    // The range from first to second covers both bullet paragraphs; the mask names the three
    // fields set here.
    Doc.SetParaFormat(Find(Doc, u"first"), Find(Doc, u"second"), Bullet, PFM_NUMBERING | PFM_STARTINDENT | PFM_OFFSET);
    TRichParaFormat Indent;
    // 1440 twips is one inch, the margin-left of the HTML page and the fo:margin-left the ODT
    // check expects; the one tab sits at 2880, two inches.
    Indent.StartIndent = 1440;
    Indent.TabCount = 1;
    Indent.Tabs[0] = 2880;
    Doc.SetParaFormat(Find(Doc, u"Indented"), Find(Doc, u"Indented"), Indent, PFM_STARTINDENT | PFM_TABSTOPS);
    TRichParaFormat Right;
    Right.Alignment = PFA_RIGHT;
    // Position Length() lies in the last paragraph, the one starting with right.
    Doc.SetParaFormat(Doc.Length(), Doc.Length(), Right, PFM_ALIGNMENT);
    return Doc;
}

class RtfConverters : public testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp skips the whole test when a tool is missing, before any file is
        // made.
        for (const char* Tool : { "soffice", "pandoc", "convert" })
            if (!Testing::HaveTool(Tool))
                GTEST_SKIP() << Tool << " is missing (scripts/setup installs it)";
        // This is the 8 by 6 red picture that both the HTML page and OurDocument use.
        ASSERT_EQ(Testing::RunTool({ "convert", "-size", "8x6", "xc:red", "PNG24:" + (Folder / "dot.png").string() })
                      .ExitCode,
            0);
        Png = FileText(Folder / "dot.png");
    }
    // The test's document as a web page, with its picture beside it.
    void WriteHtml()
    {
        // The lambda builds the page once and returns it as bytes. The page repeats OurDocument's
        // text and formats, with the list as ul and the picture pointing to dot.png in the same
        // folder.
        Testing::WriteFileBytes(Folder / "doc.html", [] {
            const std::string Html = std::string("<html><head><meta charset=\"utf-8\"></head><body>") +
                "<p style=\"text-align:center\"><b>Bold</b> plain <i>italic</i> <u>under</u> <s>strike</s> "
                "H<sub>2</sub>O x<sup>2</sup></p>" +
                "<p><font face=\"Courier New\" size=\"5\" color=\"#ff0000\">Red mono</font> " + U8(Scripts[0]) + " " +
                U8(Scripts[1]) + " " + U8(Scripts[2]) + "</p><ul><li>first</li><li>second</li></ul>" +
                "<p style=\"margin-left:1in\">Indented <a href=\"https://example.org/a\">link</a> tab</p>" +
                "<p style=\"text-align:right\">right <img src=\"dot.png\" width=\"8\" height=\"6\"></p></body></html>";
            return Testing::Bytes(Html.begin(), Html.end());
        }());
    }
    // Every file of a test goes into this one temporary folder, which is also the folder pandoc
    // runs in.
    Testing::TTempFolder Folder { "rtf-converters" };
    RawBytes Png;
};

}

TEST_F(RtfConverters, LibreOfficeAndPandocRtfReadsWithItsTextAndAttributes)
{
    WriteHtml();
    // LibreOffice reads the page with the named import filter and writes doc.rtf beside it.
    Soffice(Folder, "rtf", Folder.Path(), { "doc.html" }, "HTML (StarWriter)");
    // pandoc runs in the folder, so doc.html and its dot.png resolve as relative names.
    ASSERT_EQ(Testing::RunTool({ "pandoc", "-s", "doc.html", "-o", "pandoc.rtf" }, Folder.Path()).ExitCode, 0);

    {
        SCOPED_TRACE("LibreOffice");
        const TRichDocument Doc = ReadFile(Folder / "doc.rtf");
        ExpectCommonAttributes(Doc);
        const TRichCharFormat& Red = CharOf(Doc, u"Red mono");
        EXPECT_EQ(U8(Red.FaceName), "Courier New");
        EXPECT_EQ(Red.Height, 360);
        EXPECT_EQ(Red.TextColor, TColor(0x0000FF));
        EXPECT_EQ(ParaOf(Doc, u"Bold").Alignment, PFA_CENTER);
        EXPECT_EQ(ParaOf(Doc, u"right").Alignment, PFA_RIGHT);
        EXPECT_EQ(ParaOf(Doc, u"Indented").StartIndent, 1440);
        EXPECT_EQ(ParaOf(Doc, u"first").Numbering, PFN_BULLET);
        EXPECT_GE(ParaOf(Doc, u"first").TabCount, 1);
        // The paragraph holding plain is the first, centred one, and it must not pick up the
        // list's numbering.
        EXPECT_EQ(ParaOf(Doc, u"plain").Numbering, 0);
    }
    {
        SCOPED_TRACE("pandoc");
        const TRichDocument Doc = ReadFile(Folder / "pandoc.rtf");
        ExpectCommonAttributes(Doc);
        // pandoc writes a list's bullet as text.
        Find(Doc, u"\u2022\tfirst");
    }
}

TEST_F(RtfConverters, OursReadsInLibreOfficeAndPandocAndComesBackTheSame)
{
    const TRichDocument Ours = OurDocument(Png);
    // This is our own writer's RTF, which is then checked by what pandoc and LibreOffice make of
    // it.
    const RawBytes Rtf = WriteRtf(Ours);
    Testing::WriteFileBytes(Folder / "ours.rtf", Testing::Bytes(Rtf.begin(), Rtf.end()));

    const std::string Html =
        Testing::RunTool({ "pandoc", "-f", "rtf", "-t", "html", "ours.rtf" }, Folder.Path()).Output;
    // Only the end of the strike tag is matched, so any element name pandoc picks for strikeout
    // passes.
    for (const char* Part : { "<strong>Bold</strong>", "<em>italic</em>", "<u>under</u>", "strike</", "<sub>2</sub>",
             "<sup>2</sup>", "<a href=\"https://example.org/a\">link</a>", "<img" })
        EXPECT_NE(Html.find(Part), std::string::npos) << Part << " not in\n" << Html;
    for (const char16_t* S : Scripts)
        EXPECT_NE(Html.find(U8(S)), std::string::npos) << U8(S);

    const std::filesystem::path Odt = Folder / "odt", Again = Folder / "again";
    Soffice(Folder, "odt", Odt, { "ours.rtf" });
    // An ODT file is a zip; python3 prints its content.xml, where the text and its automatic
    // styles are kept.
    const std::string Content = Testing::RunTool({ "python3", "-c",
                                                     "import zipfile,sys;"
                                                     "print(zipfile.ZipFile(sys.argv[1]).read('content.xml').decode())",
                                                     (Odt / "ours.odt").string() })
                                    .Output;
    // end is the right alignment of the last paragraph, 18pt is the 360 of Red mono, and 1in is
    // the 1440 indent.
    for (const char* Part :
        { "fo:font-weight=\"bold\"", "fo:font-style=\"italic\"", "style:text-line-through-style=\"solid\"",
            "style:text-underline-style=\"solid\"", "fo:color=\"#ff0000\"", "style:font-name=\"Courier New\"",
            "fo:font-size=\"18pt\"", "fo:text-align=\"center\"", "fo:text-align=\"end\"", "fo:margin-left=\"1in\"",
            "<style:tab-stop ", "xlink:href=\"https://example.org/a\"", "<draw:image", "<text:list", "Red mono" })
        EXPECT_NE(Content.find(Part), std::string::npos) << Part;
    for (const char16_t* S : Scripts)
        EXPECT_NE(Content.find(U8(S)), std::string::npos) << U8(S);

    // Ours through LibreOffice and back: the same text and, character by
    // character, the same attributes.
    Soffice(Folder, "rtf", Again, { "ours.rtf" });
    const TRichDocument Back = ReadFile(Again / "ours.rtf");
    // LibreOffice ends its last paragraph with a mark too.
    ASSERT_EQ(U8(Back.Text()), U8(Ours.Text() + u"\r"));
    // Fields outside this mask are not compared.
    constexpr Cardinal Kept = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_LINK | CFM_FACE | CFM_SIZE |
        CFM_COLOR | CFM_OFFSET | CFM_SUBSCRIPT;
    for (Integer I = 0; I < Ours.Length(); ++I) {
        TRichCharFormat Expected = Ours.CharFormatAt(I);
        TRichCharFormat Got = Back.CharFormatAt(I);
        // LibreOffice writes sub- and superscript as a lowered or raised
        // smaller font; compare which of the three it is.
        for (TRichCharFormat* F : { &Expected, &Got }) {
            // Folds each side to 1 for raised, -1 for lowered or 0 for level; for example,
            // CFE_SUBSCRIPT and an Offset of -40 both give -1.
            const Integer Shift = (F->Effects & CFE_SUPERSCRIPT) || F->Offset > 0 ? 1
                : (F->Effects & CFE_SUBSCRIPT) || F->Offset < 0                   ? -1
                                                                                  : 0;
            F->Effects &= ~(CFE_SUBSCRIPT | CFE_SUPERSCRIPT);
            F->Offset = Shift;
            // Height is zeroed on both sides, so a shifted character's size never counts.
            if (Shift)
                F->Height = 0;
        }
        const Char C = Ours.Text()[size_t(I)];
        // Paragraph and object marks are skipped; only the formats of visible characters are
        // compared.
        if (C == ParagraphMark || C == ObjectMark)
            continue;
        // LibreOffice sizes East Asian text by the associated font of its
        // double-byte run (\afs), which the engine does not read.
        const Cardinal Compared = C >= 0x3000 ? Kept & ~CFM_SIZE : Kept;
        // Agreeing's result must hold every bit of Compared, so one differing kept field at one
        // character fails.
        EXPECT_EQ(Expected.Agreeing(Got) & Compared, Compared)
            << "at " << I << " '" << U8(Ours.Text().substr(size_t(I), 1)) << "'";
    }
    // Back holds one paragraph more, the empty one after the extra mark, so the loop runs over
    // Ours' paragraphs only.
    for (size_t I = 0; I < Ours.Paras().size(); ++I) {
        EXPECT_EQ(Back.Paras()[I].Format->Alignment, Ours.Paras()[I].Format->Alignment) << I;
        EXPECT_EQ(Back.Paras()[I].Format->StartIndent, Ours.Paras()[I].Format->StartIndent) << I;
        EXPECT_EQ(Back.Paras()[I].Format->Numbering, Ours.Paras()[I].Format->Numbering) << I;
    }
    ASSERT_EQ(Back.Objects().size(), 1u);
    EXPECT_EQ(Back.Objects()[0].Picture.Width, 8);
}

namespace {

// The box round the pixels of Bmp that are not white: its height.
Integer InkHeight(TBitmap* Bmp)
{
    // First and Last are rows; -1 means no ink has been seen yet.
    Integer First = -1, Last = -1;
    for (Integer Y = 0; Y < Bmp->Height(); ++Y)
        for (Integer X = 0; X < Bmp->Width(); ++X) {
            const Byte* P = Bmp->ScanLine(Y) + X * Bmp->BytesPerPixel();
            // A pixel with any channel below 200 is ink; the break leaves the row at its first
            // such pixel.
            if (P[0] < 200 || P[1] < 200 || P[2] < 200) {
                First = First < 0 ? Y : First;
                Last = Y;
                break;
            }
        }
    // Ink on rows 10 to 19 gives 10; a blank bitmap gives 0.
    return First < 0 ? 0 : Last - First + 1;
}

}

// LibreOffice's RTF of the test's document drawn by the engine at 96 and
// 144 dpi, beside LibreOffice's own rendering of that document.
TEST_F(RtfConverters, RendersBesideLibreOffice)
{
    WriteHtml();
    Soffice(Folder, "rtf", Folder.Path(), { "doc.html" }, "HTML (StarWriter)");
    // The same page is also exported to doc.pdf, LibreOffice's own rendering for the right-hand
    // side.
    Soffice(Folder, "pdf:writer_pdf_Export", Folder.Path(), { "doc.html" }, "HTML (StarWriter)");
    const TRichDocument Doc = ReadFile(Folder / "doc.rtf");
    // The page and margins of LibreOffice's document for web pages.
    const Integer PageWidth = 12240, Margin = 1134;
    for (Integer Dpi : { 96, 144 }) {
        SCOPED_TRACE(Dpi);
        // Lays the whole document out from position 0 in the page's text area. Next must reach
        // Length(), so all of it fits on the one page drawn.
        const TRichPage Page = FormatRange(Doc, 0, Rect(Margin, Margin, PageWidth - Margin, 15840 - Margin));
        EXPECT_EQ(Page.Next, Doc.Length());
        TOwnedPtr<TBitmap> Ours(MakeOwned<TBitmap>());
        Ours->SetPixelFormat(pf24bit);
        // The bitmap is the full page width and as tall as the text plus the bottom margin; for
        // example, 12240 twips is 816 pixels at 96 dpi and 1224 at 144.
        Ours->SetSize(TwipsToPixels(PageWidth, Dpi), TwipsToPixels(Page.Bottom + Margin, Dpi));
        // The bitmap is filled white first, since InkHeight and CountNear treat anything not white
        // as drawn.
        Ours->Canvas()->Brush()->SetColor(clWhite);
        Ours->Canvas()->FillRect(Rect(0, 0, Ours->Width(), Ours->Height()));
        DrawRange(Ours->Canvas(), Doc, Page, Dpi, Dpi);
        const std::string Name = "richedit-document-" + std::to_string(Dpi);
        const std::filesystem::path OursPng = SaveRendering(Ours.get(), Name + "-ours.png");

        const std::string Theirs = (Folder / ("lo" + std::to_string(Dpi))).string();
        // Renders only page 1 of LibreOffice's PDF, at the same dpi, into lo96.png or lo144.png.
        ASSERT_EQ(Testing::RunTool({ "pdftoppm", "-r", std::to_string(Dpi), "-f", "1", "-l", "1", "-singlefile", "-png",
                                       (Folder / "doc.pdf").string(), Theirs })
                      .ExitCode,
            0);
        TOwnedPtr<TPngImage> LoPng(MakeOwned<TPngImage>());
        LoPng->LoadFromFile(S(Theirs + ".png"));
        TOwnedPtr<TBitmap> Lo(MakeOwned<TBitmap>());
        Lo->Assign(LoPng.get());
        Lo->SetPixelFormat(pf24bit);
        // LibreOffice's page is cut to our height, so InkHeight looks at the same stretch of page
        // on both.
        Lo->SetHeight(Ours->Height());
        // This builds the picture a person looks at: ours with a grey border, then LibreOffice's
        // page, cropped to Lo's width and our height, side by side.
        ASSERT_EQ(Testing::RunTool(
                      { "convert", OursPng.string(), "-bordercolor", "gray", "-border", "1", Theirs + ".png", "-crop",
                          std::to_string(Lo->Width()) + "x" + std::to_string(Ours->Height()) + "+0+0", "+repage",
                          "+append", Testing::TestPicturePath(Name + ".png").string() })
                      .ExitCode,
            0);

        // The same text at the same scale: red text and the red picture
        // are there, and the text runs about as far down the page.
        EXPECT_GT(CountNear(Ours.get(), 255, 0, 0, 60), Dpi * Dpi / 200);
        // max(..., 1) keeps a blank LibreOffice page from dividing by zero. The bounds let our
        // text height differ from theirs by -30% to +40%.
        const double Ratio = double(InkHeight(Ours.get())) / std::max(InkHeight(Lo.get()), 1);
        EXPECT_GT(Ratio, 0.7);
        EXPECT_LT(Ratio, 1.4);
    }
}
