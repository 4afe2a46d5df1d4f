/*
 * Tests for the XML document and node classes. They round-trip texts through save and load, check
 * that characters XML cannot hold are dropped, and cover encodings, entities, refused document
 * type declarations, error offsets, output layout, the node API and files. XmllintErrors and
 * EXPECT_XMLLINT_ACCEPTS also pass each saved output to the external xmllint tool, and skip that
 * check where the tool is missing. Each test builds its own documents, so no state is shared
 * between tests.
 */
#include "platform/xml/XmlDoc.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The temp-folder paths are turned into String through UTF-8 so that they can go to SaveToFile and
// LoadFromFile.
String PathText(const fs::path& P)
{
    return UTF8ToString(P.string());
}

// Machines without xmllint still run every test; only the lint checks are skipped there.
bool HaveXmllint()
{
    return Testing::HaveTool("xmllint");
}

// Runs xmllint --noout on the bytes; empty when it accepts them.
std::string XmllintErrors(const RawBytes& Bytes)
{
    // The bytes go to xmllint on standard input, which the "-" argument selects.
    const Testing::TToolResult Lint = Testing::RunTool({ "xmllint", "--noout", "-" }, {}, Bytes);
    // Only the exit code is reported, not what xmllint printed.
    return Lint.ExitCode == 0 ? std::string() : "xmllint refuses it, exit code " + std::to_string(Lint.ExitCode);
}

// The do/while(0) makes the macro one statement after an unbraced if. On failure the bytes
// themselves are streamed, which shows the refused document.
#define EXPECT_XMLLINT_ACCEPTS(Bytes)                                                                                  \
    do {                                                                                                               \
        if (HaveXmllint()) {                                                                                           \
            EXPECT_EQ(XmllintErrors(Bytes), "") << (Bytes);                                                            \
        }                                                                                                              \
    } while (0)

// Any EXmlError from the load reaches the calling test. Returning the owned pointer allows chains
// such as Load(...)->SaveToBytes().
TOwnedPtr<TXmlDocument> Load(std::string_view Bytes)
{
    auto Doc = MakeOwned<TXmlDocument>();
    Doc->LoadFromBytes(Bytes);
    return Doc;
}

// Label only names the case in SCOPED_TRACE output.
struct TTextCase {
    const char* Label;
    String Text;
};

// The cases cover line ends (CRLF, a lone CR), blank-only and blank-edged texts that an indenting
// writer or a blank-dropping loader could lose, markup that needs escaping, "]]>" that cannot
// stand inside one CDATA section, and a supplementary character stored as a surrogate pair.
const TTextCase RoundTripTexts[] = {
    { "plain", u"hello" },
    { "empty", u"" },
    { "crlf lines", u"line 1\r\nline 2\r\n" },
    { "lone cr", u"a\rb" },
    { "lf and tab", u"a\n\tb\n" },
    { "blanks only", u"   " },
    { "outer blanks", u"  x  " },
    { "markup", u"<a href=\"x\">&amp; 'q'</a>" },
    { "cdata end", u"x]]>y]]]>" },
    { "non-ascii", u"\u00e4\u00f6\u00fc \u20ac \u65e5\u672c \U0001F600" },
    { "hex lines", u"00FF\r\n0A0B" },
};

}

TEST(XmlDocument, TextsSurviveARoundTripInEveryPlace)
{
    // Every case runs both compact and indented, 2 × 11 = 22 runs.
    for (bool Indented : { false, true })
        for (const auto& Case : RoundTripTexts) {
            SCOPED_TRACE(std::string(Case.Label) + (Indented ? " indented" : " compact"));
            auto Doc = MakeOwned<TXmlDocument>();
            Doc->SetIndented(Indented);
            TXmlNode Root = Doc->CreateRoot(u"objects");
            // The same text goes into element text, an attribute value and a CDATA section, and
            // each must come back unchanged.
            Root.AddChild(u"p").SetText(Case.Text);
            Root.AddChild(u"a").SetAttribute(u"name", Case.Text);
            Root.AddChild(u"c").AddCData(Case.Text);
            RawBytes Bytes = Doc->SaveToBytes();
            EXPECT_XMLLINT_ACCEPTS(Bytes);

            auto Back = Load(Bytes);
            TXmlNode R = Back->DocumentElement();
            EXPECT_EQ(R.FindChild(u"p").Text(), Case.Text);
            EXPECT_EQ(R.FindChild(u"a").GetAttribute(u"name"), Case.Text);
            EXPECT_EQ(R.FindChild(u"c").Text(), Case.Text);
            // The resave is only checked for being non-empty.
            EXPECT_EQ(Back->SaveToBytes().size() > 0, true);
        }
}

// On save, characters XML 1.0 forbids are dropped from both attributes and text: C0 controls other
// than tab, LF and CR, NUL, unpaired surrogates, and U+FFFE and U+FFFF. Valid surrogate pairs are
// kept.
TEST(XmlDocument, CharactersXmlCannotHoldAreLeftOut)
{
    const struct {
        const char* Label;
        String Given, Kept;
    } Cases[] = {
        { "controls", String(u"a\u0001b\u0008c\u001Fd") + Char(0) + u"e", u"abcde" },
        { "tab lf cr kept", u"\t\n\r", u"\t\n\r" },
        { "lone high surrogate", String(u"x") + Char(0xD800) + u"y", u"xy" },
        { "lone low surrogate", String(u"x") + Char(0xDC00), u"x" },
        { "swapped pair", String(u"") + Char(0xDC00) + Char(0xD800), u"" },
        { "noncharacters", u"a\uFFFEb\uFFFFc", u"abc" },
        { "supplementary kept", u"\U0001FFFF\U00010000", u"\U0001FFFF\U00010000" },
    };
    // In "tab lf cr kept" the attribute must read back as tab, LF and CR. Attribute-value
    // normalisation would turn literal ones into spaces, so the writer has to emit references for
    // them. NUL is appended with Char(0) because a NUL inside the literal would end the string.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        auto Doc = MakeOwned<TXmlDocument>();
        TXmlNode Root = Doc->CreateRoot(u"r");
        Root.SetAttribute(u"v", Case.Given);
        Root.AddChild(u"t").SetText(Case.Given);
        RawBytes Bytes = Doc->SaveToBytes();
        EXPECT_XMLLINT_ACCEPTS(Bytes);
        auto Back = Load(Bytes);
        EXPECT_EQ(Back->DocumentElement().GetAttribute(u"v"), Case.Kept);
        EXPECT_EQ(Back->DocumentElement().FindChild(u"t").Text(), Case.Kept);
    }
}

// The saved result of "p&#2;q\x01r&#xFFFF;" is "pqr".
TEST(XmlDocument, LoadedControlCharactersAreNotWrittenBack)
{
    // The parser takes references that XML 1.0 forbids; the writer must
    // still produce a document that a strict reader accepts.
    auto Doc = Load("<r a=\"x&#1;y\">p&#2;q\x01r&#xFFFF;</r>");
    EXPECT_EQ(Doc->DocumentElement().GetAttribute(u"a"), u"x\u0001y");
    RawBytes Bytes = Doc->SaveToBytes();
    EXPECT_EQ(Bytes, R"(<?xml version="1.0" encoding="UTF-8"?><r a="xy">pqr</r>)");
    EXPECT_XMLLINT_ACCEPTS(Bytes);
    // Without this check, a run where xmllint accepted everything would prove nothing.
    if (HaveXmllint())
        EXPECT_NE(XmllintErrors("<r>&#1;</r>"), "") << "the judge itself must reject";

    // A text of nothing else, or left blank beside other nodes, is gone
    // when loaded, as it would be when loaded again: the save is the same.
    const RawBytes Vanishing = Load("<r><o>\x1e</o><p> \x01 <q/></p><s> &#2; </s></r>")->SaveToBytes();
    // <o> held only \x1e, so it saves as <o/>. The " \x01 " beside <q/> is blank and is dropped.
    // <s> keeps its two spaces, its only child.
    EXPECT_EQ(Vanishing, R"(<?xml version="1.0" encoding="UTF-8"?><r><o/><p><q/></p><s>  </s></r>)");
    // The second save equals the first, so a load and save of this output is stable.
    EXPECT_EQ(Load(Vanishing)->SaveToBytes(), Vanishing);
}

// Every input parses to the same tree and saves as UTF-8 with a declaration and no byte-order
// mark.
TEST(XmlDocument, EncodingsAndByteOrderMarks)
{
    // Body holds ä as C3 A4 and € as E2 82 AC.
    const std::string Body = "<r a=\"\xC3\xA4\">\xE2\x82\xAC</r>";
    std::string Utf16le = "\xFF\xFE";
    // Body has only BMP characters, so each is one UTF-16 unit, written low byte first after the
    // FF FE mark.
    for (char16_t C : UTF8ToString(Body)) {
        Utf16le += char(C & 0xFF);
        Utf16le += char(C >> 8);
    }
    const struct {
        const char* Label;
        std::string Bytes;
    } Cases[] = {
        { "utf-8", Body },
        { "utf-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Body },
        { "utf-8 bom", "\xEF\xBB\xBF" + Body },
        { "utf-8 bom declared", "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + Body },
        { "utf-16le bom", Utf16le },
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        auto Doc = Load(Case.Bytes);
        EXPECT_EQ(Doc->DocumentElement().NodeName(), u"r");
        EXPECT_EQ(Doc->DocumentElement().GetAttribute(u"a"), u"\u00e4");
        EXPECT_EQ(Doc->DocumentElement().Text(), u"\u20ac");
        // Whatever came in, UTF-8 goes out, without a byte-order mark.
        EXPECT_EQ(Doc->SaveToBytes(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Body);
    }

    auto FromText = MakeOwned<TXmlDocument>();
    // LoadFromText takes already decoded text. Here a leading U+FEFF and an encoding="UTF-16"
    // declaration are accepted.
    FromText->LoadFromText(u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"\u00e4\">\u20ac</r>");
    EXPECT_EQ(FromText->DocumentElement().Text(), u"\u20ac");
}

TEST(XmlDocument, EntitiesAndCharacterReferences)
{
    // In the attribute, &#9;&#10;&#13; come back as tab, LF and CR and are not normalised to
    // spaces. &#x1F600; becomes a surrogate pair, and the CDATA keeps "&lt;" as it stands.
    auto Doc = Load("<r a=\"&quot;&apos;&#9;&#10;&#13;\">&lt;&gt;&amp;&#65;&#x42;&#x1F600;<![CDATA[&lt;]]></r>");
    EXPECT_EQ(Doc->DocumentElement().GetAttribute(u"a"), u"\"'\t\n\r");
    EXPECT_EQ(Doc->DocumentElement().Text(), u"<>&AB\U0001F600&lt;");
    // Where nothing is a reference, "&#0;" is plain text.
    auto Literal = Load("<r><![CDATA[&#0;]]><!-- &#0; --><?p &#x0; ?>&#10;&#x100;</r>");
    // The comment and the processing instruction add nothing to Text(): it is the CDATA "&#0;",
    // then LF, then U+0100.
    EXPECT_EQ(Literal->DocumentElement().Text(), u"&#0;\n\u0100");
    EXPECT_EQ(Load(Literal->SaveToBytes())->SaveToBytes(), Literal->SaveToBytes());
}

// A document type declaration fails the load wherever it stands: alone, after a prolog and
// comment, with an internal subset, after the root, inside an element, or after a byte-order mark.
TEST(XmlDocument, DocumentTypeDeclarationsAreRefused)
{
    const char* Refused[] = {
        "<!DOCTYPE r><r/>",
        "<?xml version=\"1.0\"?>\n<!-- note -->\n<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>",
        "<!DOCTYPE r [<!ENTITY x \"y>\">]><r>&x;</r>",
        "<r/><!DOCTYPE r>",
        "<r><!DOCTYPE r></r>",
        "\xEF\xBB\xBF<!DOCTYPE r><r/>",
    };
    for (const char* Input : Refused) {
        SCOPED_TRACE(Input);
        auto Doc = MakeOwned<TXmlDocument>();
        EXPECT_THROW(Doc->LoadFromBytes(Input), EXmlError);
    }

    // The same characters as data are no declaration.
    const char* Accepted[] = {
        "<r><![CDATA[<!DOCTYPE r>]]></r>",
        "<!-- <!DOCTYPE r> --><r/>",
        "<r a=\"&lt;!DOCTYPE r>\">&lt;!DOCTYPE r&gt;</r>",
        "<?pi <!DOCTYPE r>?><r/>",
    };
    for (const char* Input : Accepted) {
        SCOPED_TRACE(Input);
        EXPECT_NO_THROW(Load(Input));
    }
}

// Nine entity levels each hold ten references to the level below, so expanding &lol9; would give
// 10^9 copies of "lol". The load must fail on the declaration itself.
TEST(XmlDocument, BillionLaughsIsRefusedWithoutExpansion)
{
    std::string Input = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    for (int I = 1; I <= 9; ++I)
        Input += "<!ENTITY lol" + std::to_string(I) + " \"" +
            [&] {
                std::string Ten;
                for (int J = 0; J < 10; ++J)
                    Ten += "&lol" + (I == 1 ? std::string() : std::to_string(I - 1)) + ";";
                return Ten;
            }() +
            "\">\n";
    Input += "]>\n<lolz>&lol9;</lolz>";
    auto Doc = MakeOwned<TXmlDocument>();
    try {
        Doc->LoadFromBytes(Input);
        FAIL() << "accepted";
    } catch (const EXmlError& E) {
        // The message check ties the failure to the document type, not to some later limit.
        EXPECT_NE(E.Message().find(u"document type"), String::npos) << E.what();
        EXPECT_GE(E.Offset(), 0);
    }
    // A fresh document that fails its load still has no root.
    EXPECT_TRUE(Doc->DocumentElement().IsNull());
}

TEST(XmlDocument, DamagedInputFailsWithOffsetAndKeepsTheDocument)
{
    const std::string Fuzzed =
        "\xFF\x7Fx}iXiXii\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC="
        "\"Ie&gt;\"><p>&#00;\xD7:lines, \xC3\xA9 and \xFA\xB8\xAD</p>9 [CDATA[=";
    // The loop runs XmlMaxDepth + 1 times, so Deep nests one level more than the limit.
    std::string Deep;
    for (int I = 0; I <= XmlMaxDepth; ++I)
        Deep = "<d>" + Deep + "</d>";
    const struct {
        const char* Label;
        std::string Input;
        const char16_t* Says;
    } Cases[] = {
        { "empty", "", u"offset 0" },
        { "text only", "hello", u"offset" },
        { "cut off", "<r><p name=\"x\">abc", u"offset" },
        { "mismatch", "<r><p></r>", u"offset 8" },
        { "bad attribute", "<r a=b/>", u"offset" },
        { "two roots", "<r/><s/>", u"more than one root" },
        { "repeated attribute", "<r><p a=\"1\" b=\"2\" a=\"3\"/></r>", u"\"a\" repeated" },
        { "too deep", Deep, u"nested deeper" },
        // Saved, both names would become one repeated attribute.
        { "attribute names not UTF-8", "<a en\xFFx=\"1\" en\xFEx=\"2\"/>", u"not UTF-8" },
        { "element name not UTF-8", "<r><p\xFF/></r>", u"not UTF-8" },
        { "lower-case doctype", "<!doctype r><r/>", u"offset" },
        // The parser would end the text at the reference, losing the rest.
        { "reference to NUL in a text", "<r>a&#0;b</r>", u"reference to NUL" },
        { "reference to NUL in an attribute", "<r a=\"x&#x00;y\"/>", u"offset 7: a character reference to NUL" },
        { "reference to NUL in UTF-16",
            std::string("\xFF\xFE<\0r\0>\0&\0#\0"
                        "0\0;\0<\0/\0r\0>\0",
                24),
            u"offset 8" },
        // Found by the fuzzer: text before the root, bytes that are not
        // UTF-8 and a CDATA start after it.
        { "fuzzer's input", Fuzzed, u"reference to NUL" },
    };
    // For "mismatch", offset 8 in "<r><p></r>" is the "r" of the wrong end tag. For the NUL
    // reference in an attribute, offset 7 is the "&". In the UTF-16 case, offset 8 counts bytes,
    // with the two-byte mark, up to the "&". Its length is passed as 24 because the literal holds
    // NULs.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        // The document is loaded with "<kept/>" first, so the last check shows that a failed load
        // leaves the earlier content in place.
        auto Doc = Load("<kept/>");
        try {
            Doc->LoadFromBytes(Case.Input);
            ADD_FAILURE() << "accepted";
        } catch (const EXmlError& E) {
            EXPECT_NE(E.Message().find(Case.Says), String::npos) << E.what();
            EXPECT_GE(E.Offset(), 0);
            // Offsets stay within the input; for "empty" that is 0, the input's size.
            EXPECT_LE(E.Offset(), Int64(Case.Input.size()));
        }
        EXPECT_EQ(Doc->DocumentElement().NodeName(), u"kept");
    }

    // A text load reports the offset in characters.
    auto Doc = MakeOwned<TXmlDocument>();
    try {
        Doc->LoadFromText(u"<r>\u20ac\u20ac</s>");
        ADD_FAILURE() << "accepted";
    } catch (const EXmlError& E) {
        // In "<r>€€</s>" the "s" is character 7; counted in UTF-8 bytes it would be 11.
        EXPECT_EQ(E.Offset(), 7);
    }
}

TEST(XmlDocument, OutputLayout)
{
    auto Doc = MakeOwned<TXmlDocument>();
    TXmlNode Root = Doc->CreateRoot(u"objects");
    TXmlNode O = Root.AddChild(u"o");
    O.SetAttribute(u"name", u"Ini");
    O.AddChild(u"p").SetAttribute(u"name", u"DocVer");
    // SetText adds the text to a node that already has an attribute.
    O.FindChild(u"p").SetText(u"3");
    TXmlNode Sub = O.AddChild(u"o");
    Sub.SetAttribute(u"name", u"Sub");
    Sub.AddChild(u"i");
    // <m> mixes text with a child element. In indented output it stays on one line with nothing
    // added, as does <p>, whose only content is text.
    TXmlNode Mixed = O.AddChild(u"m");
    Mixed.SetText(u"a");
    Mixed.AddChild(u"b").SetText(u"c");

    EXPECT_EQ(Doc->SaveToBytes(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<objects><o name=\"Ini\"><p name=\"DocVer\">3</p><o name=\"Sub\"><i/></o><m>a<b>c</b></m></o></objects>");

    // Indentation uses two spaces a level and ends each line, the last one included, with LF.
    Doc->SetIndented(true);
    RawBytes Indented = Doc->SaveToBytes();
    EXPECT_EQ(Indented,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<objects>\n"
        "  <o name=\"Ini\">\n"
        "    <p name=\"DocVer\">3</p>\n"
        "    <o name=\"Sub\">\n"
        "      <i/>\n"
        "    </o>\n"
        "    <m>a<b>c</b></m>\n"
        "  </o>\n"
        "</objects>\n");
    EXPECT_XMLLINT_ACCEPTS(Indented);

    // Indentation is not read back as content.
    auto Back = Load(Indented);
    Back->SetIndented(true);
    EXPECT_EQ(Back->SaveToBytes(), Indented);
    // The whitespace between elements is not kept, so the root has its one <o> child and the
    // reindented save matches byte for byte.
    EXPECT_EQ(Back->DocumentElement().ChildCount(), 1);
}

TEST(XmlDocument, SavingWithoutRootFails)
{
    auto Doc = MakeOwned<TXmlDocument>();
    EXPECT_THROW(Doc->SaveToBytes(), EXmlError);
    Doc->CreateRoot(u"r");
    // Clear removes the root, so saving fails just as it does for a new document.
    Doc->Clear();
    EXPECT_THROW(Doc->SaveToBytes(), EXmlError);
}

TEST(XmlNode, ChildrenInDocumentOrder)
{
    // The five children are text, element, CDATA, element and element, in source order.
    auto Doc = Load("<r>t1<a/><![CDATA[c]]><b k=\"1\"/><a n=\"2\"/></r>");
    TXmlNode R = Doc->DocumentElement();
    ASSERT_EQ(R.ChildCount(), 5);
    const TXmlNodeType Types[] = { TXmlNodeType::Text, TXmlNodeType::Element, TXmlNodeType::CData,
        TXmlNodeType::Element, TXmlNodeType::Element };
    TXmlNode N = R.FirstChild();
    // Child(I) must match the node reached by NextSibling, and each child's Parent is R.
    for (Integer I = 0; I < 5; ++I, N = N.NextSibling()) {
        EXPECT_EQ(R.Child(I), N);
        EXPECT_EQ(N.NodeType(), Types[I]);
        EXPECT_EQ(N.Parent(), R);
    }
    EXPECT_TRUE(N.IsNull());
    // Indexes outside 0 to ChildCount()-1 throw EListError.
    EXPECT_THROW(R.Child(5), EListError);
    EXPECT_THROW(R.Child(-1), EListError);

    // FindChild returns the first element of that name: index 1, not the later <a n="2">.
    EXPECT_EQ(R.FindChild(u"a"), R.Child(1));
    EXPECT_TRUE(R.FindChild(u"zz").IsNull());
    // Text joins the text and CDATA children, "t1" and "c"; the elements here are empty.
    EXPECT_EQ(R.Text(), u"t1c");
    EXPECT_TRUE(R.Parent().IsNull());

    EXPECT_TRUE(R.RemoveChild(R.Child(1)));
    // RemoveChild returns false for a node that is not a child, here R itself.
    EXPECT_FALSE(R.RemoveChild(R));
    // With the first <a> gone, FindChild reaches the later one.
    EXPECT_EQ(R.FindChild(u"a").GetAttribute(u"n"), u"2");
    EXPECT_EQ(R.ChildCount(), 4);
}

TEST(XmlNode, AttributesAndText)
{
    auto Doc = MakeOwned<TXmlDocument>();
    TXmlNode R = Doc->CreateRoot(u"r");
    EXPECT_FALSE(R.HasAttribute(u"a"));
    EXPECT_EQ(R.GetAttribute(u"a"), u"");
    R.SetAttribute(u"a", u"1");
    R.SetAttribute(u"b", u"");
    // Setting a present attribute replaces its value, and an empty value still counts as present.
    R.SetAttribute(u"a", u"2");
    EXPECT_TRUE(R.HasAttribute(u"b"));
    EXPECT_EQ(R.GetAttribute(u"a"), u"2");
    EXPECT_TRUE(R.RemoveAttribute(u"b"));
    // Removing an attribute that is already gone returns false.
    EXPECT_FALSE(R.RemoveAttribute(u"b"));

    R.AddChild(u"x");
    // SetText replaces every child, the element x included, with a single text node.
    R.SetText(u"plain");
    EXPECT_EQ(R.ChildCount(), 1);
    EXPECT_EQ(R.FirstChild().NodeType(), TXmlNodeType::Text);
    R.FirstChild().SetText(u"changed");
    EXPECT_EQ(R.Text(), u"changed");
    // An empty text leaves no child at all, so <r> saves as an empty element with only a="2".
    R.SetText(u"");
    EXPECT_EQ(R.ChildCount(), 0);
    EXPECT_EQ(Doc->SaveToBytes(), R"(<?xml version="1.0" encoding="UTF-8"?><r a="2"/>)");
}

TEST(XmlNode, InvalidNamesAndNullNodesAreRefused)
{
    auto Doc = MakeOwned<TXmlDocument>();
    TXmlNode R = Doc->CreateRoot(u"r");
    // Each name breaks a rule: empty, a leading digit or "-", a space, "<" or a quote. Such names
    // are refused both as element and as attribute names.
    for (const char16_t* Name : { u"", u"1a", u"a b", u"a<b", u"-x", u"a\"" }) {
        SCOPED_TRACE(StringToUTF8(Name));
        EXPECT_FALSE(IsXmlName(Name));
        EXPECT_THROW(R.AddChild(Name), EXmlError);
        EXPECT_THROW(R.SetAttribute(Name, u"v"), EXmlError);
    }
    // Valid names may start with "_", may contain "-", ".", digits after the first character, ":",
    // and non-ASCII letters or a middle dot after the first character.
    for (const char16_t* Name : { u"a", u"_x-1.2", u"ns:p", u"\u00e4\u00b7", u"\u65e5" })
        EXPECT_TRUE(IsXmlName(Name)) << StringToUTF8(Name);
    // An unpaired surrogate is not a name character.
    EXPECT_FALSE(IsXmlName(String(u"a") + Char(0xD800)));

    // A default TXmlNode is null. Reads give empty results, while changes throw EInvalidOperation.
    TXmlNode Null;
    EXPECT_EQ(Null.NodeName(), u"");
    EXPECT_EQ(Null.ChildCount(), 0);
    EXPECT_TRUE(Null.FindChild(u"a").IsNull());
    EXPECT_THROW(Null.AddChild(u"a"), EInvalidOperation);
    EXPECT_THROW(Null.SetAttribute(u"a", u"b"), EInvalidOperation);
    EXPECT_THROW(Null.SetText(u"a"), EInvalidOperation);
    R.SetText(u"t");
    // The first child here is the text node from SetText, and text nodes cannot take children.
    EXPECT_THROW(R.FirstChild().AddChild(u"a"), EInvalidOperation);
}

TEST(XmlDocument, Files)
{
    Testing::TTempFolder Dir;
    String File = PathText(Dir / "settings.xml");
    auto Doc = MakeOwned<TXmlDocument>();
    Doc->CreateRoot(u"objects").AddChild(u"o").SetText(u"\u00e4\r\n");
    Doc->SetIndented(true);
    Doc->SaveToFile(File);
    Doc->DocumentElement().FirstChild().SetText(u"second");
    // The second save must replace the file's content.
    Doc->SaveToFile(File); // replaces the first

    auto Back = MakeOwned<TXmlDocument>();
    Back->LoadFromFile(File);
    EXPECT_EQ(Back->DocumentElement().FindChild(u"o").Text(), u"second");
    // Only settings.xml may remain in the folder after the saves.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), {}), 1) << "temporary file left behind";

    // A missing file or a folder given as the file fails to open with EFOpenError. A missing
    // directory or a folder as the target fails to save with EFCreateError.
    EXPECT_THROW(Back->LoadFromFile(PathText(Dir / "missing.xml")), EFOpenError);
    EXPECT_THROW(Back->LoadFromFile(PathText(Dir.Path())), EFOpenError);
    EXPECT_THROW(Doc->SaveToFile(PathText(Dir / "no" / "such.xml")), EFCreateError);
    EXPECT_THROW(Doc->SaveToFile(PathText(Dir.Path())), EFCreateError);
    // After the failed saves, no other file has appeared. After the failed loads, Back still holds
    // what it loaded before.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), {}), 1) << "temporary file left behind";
    EXPECT_EQ(Back->DocumentElement().FindChild(u"o").Text(), u"second");
}
