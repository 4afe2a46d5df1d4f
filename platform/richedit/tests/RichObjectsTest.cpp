// Objects of other programs and links in rich text: what goes out comes
// back whole, and a group's data is read within its own bytes.
#include "platform/richedit/tests/RichTestSupport.h"
#include "platform/richedit/RichObjects.h"
#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"

using Testing::U8;

namespace {

// Reads RTF into a fresh document. A reader answer other than rrOk is recorded as a test failure
// without stopping the test, and the document is returned either way.
TRichDocument Read(const RawBytes& Rtf)
{
    TRichDocument Doc;
    EXPECT_EQ(ReadRtf(Rtf, Doc), rrOk);
    return Doc;
}

// Builds the text a, U+FFFC, b with the given object as its single object, so a round trip checks
// the object and also that the text around its placeholder keeps its place.
TRichDocument WithObject(TRichObject Object)
{
    TRichDocument Doc;
    std::vector<TRichObject> One;
    One.push_back(std::move(Object));
    Doc.Append(u"a\uFFFCb", TRichCharFormat(), std::move(One));
    return Doc;
}

TRichPicture PngPicture(const RawBytes& Png, Integer W, Integer H)
{
    TRichPicture P;
    P.Format = rpfPng;
    P.Data = Png;
    P.Width = W;
    P.Height = H;
    return P;
}

}

// Each source goes through MakeLinkObject, WriteRtf and ReadRtf. The sources hold spaces, quotes,
// braces, backslashes, an RTF control word, non-ASCII letters, a leading dash and a drive path, so
// the writer's escaping must hold for each one.
TEST(RichObjects, LinksGoOutAndComeBackWithTheirSourceAndPicture)
{
    const TRichPicture Picture = PngPicture(RichTesting::SolidPng(3, 2, "red"), 3, 2);
    const String Sources[] = { u"/home/ann/plan.ods", u"https://x.test/a b?c=\"d\"}{\\par",
        u"/tmp/na\u00EFve \u0416.txt", u"-n", u"C:\\Docs\\report.doc" };
    for (const String& Source : Sources) {
        SCOPED_TRACE(U8(Source));
        const TRichObject Link = MakeLinkObject(Source, Picture);
        EXPECT_EQ(ObjectLinkSource(Link), Source);
        EXPECT_EQ(U8(ObjectClassName(Link)), "Package");
        const RawBytes Rtf = WriteRtf(WithObject(Link));
        // Every written byte must be below 0x80, so the non-ASCII letters of a source have to be
        // escaped and never written raw.
        EXPECT_TRUE(std::all_of(Rtf.begin(), Rtf.end(), [](char C) { return Byte(C) < 0x80; }));
        const TRichDocument Back = Read(Rtf);
        ASSERT_EQ(Back.Objects().size(), 1u);
        // Compares the whole object, so the picture and class must survive along with the source.
        EXPECT_EQ(Back.Objects()[0], Link);
        EXPECT_EQ(U8(Back.Text()), "a\uFFFCb");
        EXPECT_EQ(ObjectLinkSource(Back.Objects()[0]), Source);
    }
    // Shown as another picture: written and read back with it.
    TRichObject Link = MakeLinkObject(u"/x", Picture);
    const TRichPicture Blue = PngPicture(RichTesting::SolidPng(5, 4, "blue"), 5, 4);
    // Replaces the picture given at creation. The later check shows that the 5 by 4 picture is the
    // one written, and that the link source stays as it was.
    SetObjectPicture(Link, Blue);
    const TRichDocument Back = Read(WriteRtf(WithObject(Link)));
    EXPECT_EQ(Back.Objects()[0].Picture, Blue);
    EXPECT_EQ(ObjectLinkSource(Back.Objects()[0]), u"/x");
}

TEST(RichObjects, AnUnknownObjectSurvivesWithItsDataAndResult)
{
    const RawBytes Png = RichTesting::SolidPng(4, 4, "green");
    // An object group with raw objdata and a PNG result picture. The exact group text is kept so
    // the written output can be searched for it verbatim.
    const RawBytes Object =
        "{\\object\\objemb\\objw60\\objh60{\\*\\objclass Word.Document.8}{\\*\\objdata \r\n"
        "0105000002000000090000004f4c45324c696e6b00\r\n00ff}{\\result{\\pict\\pngblip\\picw4\\pich4 " +
        RichTesting::Hex(Png) + "}}}";
    const TRichDocument Doc = Read("{\\rtf1\\ansi x" + Object + "y}");
    ASSERT_EQ(Doc.Objects().size(), 1u);
    const RawBytes Written = WriteRtf(Doc);
    // The writer must emit the group exactly as it was read, including the line breaks inside
    // objdata.
    EXPECT_NE(Written.find(Object), RawBytes::npos);
    const TRichDocument Back = Read(Written);
    EXPECT_EQ(Back, Doc);
    // Source holds the original group text, and the object is written back from it unchanged.
    EXPECT_EQ(Back.Objects()[0].Source, Object);
    EXPECT_EQ(Back.Objects()[0].Picture.Data, Png);
    EXPECT_EQ(U8(ObjectClassName(Back.Objects()[0])), "Word.Document.8");
    EXPECT_TRUE(ObjectLinkSource(Back.Objects()[0]).empty());
}

TEST(RichObjects, LinkDataIsReadWithinItsOwnBytes)
{
    struct TCase {
        const char* Name;
        RawBytes ObjData;
        std::string Source;
    };
    // Joins a hex length field with the hex bytes it claims to count. The length is never computed
    // from the bytes, so a case can make it lie.
    const auto Str = [](const std::string& LengthHex, const std::string& Bytes) { return LengthHex + Bytes; };
    const std::string Head = "01050000"
                             "01000000";
    const std::string Class = Str("08000000", "5061636b61676500"); // "Package"
    const TCase Cases[] = {
        { "whole", Head + Class + Str("03000000", "2f7800"), "/x" },
        { "a source claiming 2 GiB on a few bytes", Head + Class + Str("ffffff7f", "2f78"), "" },
        { "a class claiming 4 GiB", Head + Str("ffffffff", "00") + Str("03000000", "2f7800"), "" },
        { "cut inside the header", "0105", "" },
        { "embedded, no link",
            "01050000"
            "02000000" +
                Class + Str("03000000", "2f7800"),
            "" },
        { "not hex", Head + Class + "zz", "" },
        { "a source beyond what any path is", Head + Class + Str("00000100", std::string(2 * 65536, '4')), "" },
        { "ansi bytes", Head + Class + Str("03000000", "2fe900"), "/\xC3\xA9" },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TRichObject O;
        O.Kind = rokObject;
        // Wraps the case's objdata in a minimal linked object group. Only Kind and Source are set,
        // so ObjectLinkSource can read from the group text alone.
        O.Source = "{\\object\\objlink{\\*\\objdata " + C.ObjData + "}}";
        // The reader must exit within the bound and stay under 4 * 1024 = 4096 KiB at peak.
        // Lengths that claim gigabytes therefore have to be refused rather than allocated or
        // followed past the end of the data.
        const Testing::TBoundedRun Run = Testing::RunBounded([&O] { return U8(ObjectLinkSource(O)); }, 256);
        ASSERT_TRUE(Run.Exited);
        EXPECT_EQ(Run.Result, C.Source);
        EXPECT_LT(Run.PeakKiB, 4 * 1024);
    }
}
