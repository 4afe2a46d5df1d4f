/*
 * Feeds ReadRtf input built to cost time or memory and checks each load's summary and peak memory
 * under Testing::RunBounded. The input covers deep nesting, huge \bin counts, open groups, vast
 * font tables, out-of-range numbers and a PNG that inflates to 16 MiB. Load reads the document,
 * decodes its pictures, then writes and rereads it, so the writer sees the same input. PngBomb
 * builds a well-formed PNG with zlib. A second test checks that repeated formats are shared,
 * keeping a document's memory a small multiple of its bytes.
 */
#include "platform/richedit/RichPicture.h"
#include "platform/richedit/RtfReader.h"
#include "platform/richedit/RtfWriter.h"
#include "platform/richedit/tests/RichTestSupport.h"
#include <functional>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Writes four bytes, most significant first: 65535 goes out as 00 00 FF FF.
void PutBigEndian(RawBytes& Out, Cardinal V)
{
    for (int I = 3; I >= 0; --I)
        Out.push_back(char(V >> (8 * I)));
}

// The length counts only Data, while the CRC covers the type and data together, as PNG requires.
void PngChunk(RawBytes& Out, const char* Type, const RawBytes& Data)
{
    PutBigEndian(Out, Cardinal(Data.size()));
    const RawBytes Body = Type + Data;
    Out += Body;
    PutBigEndian(Out, Cardinal(crc32(0, reinterpret_cast<const Bytef*>(Body.data()), uInt(Body.size()))));
}

// A PNG of 65535 x 65535 grey pixels whose data is 16 MiB of zeros
// deflated to a few kilobytes.
RawBytes PngBomb()
{
    RawBytes Png = "\x89PNG\r\n\x1a\n";
    RawBytes Header;
    PutBigEndian(Header, 65535);
    PutBigEndian(Header, 65535);
    // Five more bytes complete the 13-byte header after the two 4-byte sizes.
    Header += RawBytes("\x08\x00\x00\x00\x00", 5);
    PngChunk(Png, "IHDR", Header);
    // size_t(16) << 20 is 16,777,216 zeros; level 9 deflates them, and Deflated is cut back to the
    // size compress2 reports.
    const std::vector<Byte> Zeros(size_t(16) << 20, 0);
    uLongf Size = compressBound(uLong(Zeros.size()));
    RawBytes Deflated(Size, '\0');
    compress2(reinterpret_cast<Bytef*>(Deflated.data()), &Size, Zeros.data(), uLong(Zeros.size()), 9);
    Deflated.resize(Size);
    PngChunk(Png, "IDAT", Deflated);
    PngChunk(Png, "IEND", {});
    return Png;
}

// What a load of Rtf gives: its result, text, first format and pictures,
// after laying it out and writing it again.
std::string Load(const RawBytes& Rtf)
{
    TRichDocument Doc;
    const TRtfReadResult R = ReadRtf(Rtf, Doc);
    // The format of the last character and the last paragraph's format go into the summary.
    const TRichCharFormat& F = Doc.CharFormatAt(Doc.Length() - 1);
    const TRichParaFormat& P = Doc.Paras().back().Format;
    std::string Out = (R == rrOk               ? "ok "
                              : R == rrDamaged ? "damaged "
                                               : "not rtf ") +
        Testing::U8(Doc.Text().substr(0, 24));
    Out += " | " + Testing::U8(F.FaceName) + " " + std::to_string(F.Height) + " " + std::to_string(P.StartIndent);
    Out += (F.Effects & CFE_AUTOCOLOR) ? " auto" : " colour";
    for (const TRichObject& O : Doc.Objects())
        Out += DecodePicture(O.Picture) ? " picture" : " frame";
    // Writing it again costs no more than reading it.
    TRichDocument Back;
    // Any difference after writing and reading again adds a marker that no expected result has, so
    // each case must round-trip exactly.
    ReadRtf(WriteRtf(Doc), Back);
    if (!(Back == Doc))
        Out += " (written differently)";
    return Out;
}

}

TEST(RtfReader, HostileInputStaysWithinItsBudget)
{
    struct TCase {
        const char* Name;
        RawBytes Rtf;
        const char* Result;
    };
    // Builds 100,000 font entries, f0 to f99999; the text then selects the last one.
    RawBytes Fonts = "{\\rtf1{\\fonttbl";
    for (int I = 0; I < 100000; ++I)
        Fonts += "{\\f" + std::to_string(I) + " Font " + std::to_string(I) + ";}";
    Fonts += "}\\f99999 x}";
    const TCase Cases[] = {
        { "a million nested groups", "{\\rtf1 before" + RawBytes(1000000, '{') + "x",
            "damaged before | Arial 240 0 auto" },
        { "\\bin of 2 GiB on 10 bytes", "{\\rtf1 ok{\\pict\\pngblip\\bin2147483647 0123456789",
            "damaged ok | Arial 240 0 auto" },
        { "unterminated groups", "{\\rtf1 a{\\b b{\\i c{\\field{\\*\\fldinst{HYPERLINK \"x",
            "damaged abc | Arial 240 0 auto" },
        { "a hundred thousand fonts", Fonts, "ok x | Font 99999 240 0 auto" },
        { "sizes, indents, colours and \\uc out of range",
            "{\\rtf1{\\colortbl;\\red1;}\\fs99999999999999999999\\li-99999999999\\fi-"
            "99999999\\cf99999\\uc99999999\\u65 "
            "skipped text that is long\\par y}",
            "ok At is long\ry | Arial 32760 -31680 auto" },
        { "negative size and bad escapes", "{\\rtf1\\fs-5\\'zz\\'4\\'", "damaged zz4 | Arial 1 0 auto" },
        { "a PNG bomb in a picture", "{\\rtf1 p{\\pict\\pngblip " + RichTesting::Hex(PngBomb()) + "}}",
            "ok p\xEF\xBF\xBC | Arial 240 0 auto frame" },
        { "tables inside an object", "{\\rtf1 a{\\object\\fonttbl{\\f0 X;}{\\colortbl;\\red255;}}\\f0\\cf1 b}",
            "ok a\xEF\xBF\xBC"
            "b | Arial 240 0 auto frame" },
        { "a font table inside a cut object", "{\\rtf={\\object\\fonttbl;}",
            "damaged =\xEF\xBF\xBC | Arial 240 0 auto frame" },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Load runs under Testing::RunBounded with 1024, and the case fails if the run did not
        // exit.
        const Testing::TBoundedRun Run = Testing::RunBounded([&C] { return Load(C.Rtf); }, 1024);
        Testing::PrintBoundedRun(C.Name, Int64(C.Rtf.size()), Run);
        ASSERT_TRUE(Run.Exited);
        EXPECT_EQ(Run.Result, C.Result);
        // A small multiple of the input, beyond what the process had (the
        // address sanitizer's red zones round each small allocation up).
        const Int64 Multiple = Testing::SanitizedBuild ? 32 : 8;
        // For example, a 1,000,000-byte input may peak at about 7,812 KiB plus a fixed 8,192 KiB
        // in an optimised build.
        EXPECT_LT(Run.PeakKiB, Int64(C.Rtf.size()) * Multiple / 1024 + 8 * 1024);
    }
}

// What a document keeps of its input: paragraphs, runs and links share
// their formats, so a load stays a small multiple of its bytes.
TEST(RtfReader, FormatsAreSharedAcrossRunsAndParagraphs)
{
    struct TCase {
        const char* Name;
        RawBytes Rtf;
        const char* Result;
    };
    auto Repeat = [](const RawBytes& Part, size_t Count) {
        RawBytes Out = "{\\rtf1{\\fonttbl{\\f1 Alpha;}{\\f2 Beta;}}";
        Out.reserve(Out.size() + Part.size() * Count + 1);
        for (size_t I = 0; I < Count; ++I)
            Out += Part;
        return Out + "}";
    };
    const RawBytes Target = "http://example.invalid/" + RawBytes(400, 'p');
    const TCase Cases[] = {
        { "paragraphs of nothing", Repeat("\\\n", 2000000), "2000000 chars 1 runs 2000001 paras" },
        { "alternating fonts", Repeat("{\\f1 a}{\\f2 b}", 300000), "600000 chars 600000 runs 1 paras" },
        { "a link over alternating runs",
            "{\\rtf1{\\field{\\*\\fldinst{HYPERLINK \"" + Target + "\"}}{\\fldrslt " +
                Repeat("{\\b a}{\\i b}", 200000).substr(6) + "}}}",
            "400000 chars 400000 runs 1 paras" },
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const Testing::TBoundedRun Run = Testing::RunBounded(
            [&C] {
                TRichDocument Doc;
                ReadRtf(C.Rtf, Doc);
                return std::to_string(Doc.Length()) + " chars " + std::to_string(Doc.Runs().size()) + " runs " +
                    std::to_string(Doc.Paras().size()) + " paras";
            },
            1024);
        Testing::PrintBoundedRun(C.Name, Int64(C.Rtf.size()), Run);
        ASSERT_TRUE(Run.Exited);
        EXPECT_EQ(Run.Result, C.Result);
        // The address sanitizer's quarantine keeps what was freed; the
        // optimised pass holds the bound.
        if (!Testing::SanitizedBuild)
            EXPECT_LT(Run.PeakKiB, Int64(C.Rtf.size()) * 16 / 1024 + 8 * 1024);
    }
}
