/*
 * Turns the bytes of a stream into document text. LoadRichStream reads the whole stream into
 * pieces, tries it as RTF unless plain text was asked for, and otherwise decodes it as plain text.
 * TPlainTextReader does the plain path piece by piece: its decoder holds the bytes of a character
 * split between pieces, and Put keeps two flags across calls. That way a byte-order mark is
 * dropped only at the very start, and a CR LF pair split between pieces still gives one mark. Feed
 * may be called any number of times; Finish must come last, to take what the decoder still holds.
 */
#include "platform/richedit/RichStreams.h"
#include "platform/richedit/RtfReader.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Streams.h"

// Only the leading bytes count: EF BB BF followed by text gives UTF-8, and a head shorter than any
// mark gives 0.
Word DetectTextEncoding(std::string_view Head)
{
    if (Head.starts_with("\xFF\xFE"))
        return CP_UTF16LE;
    if (Head.starts_with("\xFE\xFF"))
        return CP_UTF16BE;
    if (Head.starts_with("\xEF\xBB\xBF"))
        return CP_UTF8;
    return 0;
}

TPlainTextReader::TPlainTextReader(Word CodePage)
    : FDecoder(CodePage ? CodePage : CP_1252)
{ }

void TPlainTextReader::Put(StringView Text, String& Out)
{
    for (Char C : Text) {
        if (!FStarted) {
            FStarted = true;
            if (C == 0xFEFF)
                continue;
        }
        // A CR is kept as it is and sets FAfterCR; an LF right after it, even at the start of the
        // next call, is dropped, and a lone LF becomes ParagraphMark.
        if (C == u'\n' && FAfterCR) {
            FAfterCR = false; // the second half of a CR LF pair
            continue;
        }
        // Any character other than CR clears the flag, so in CR x LF the LF is kept as a mark of
        // its own.
        FAfterCR = C == u'\r';
        Out.push_back(C == u'\n' ? ParagraphMark : C);
    }
}

void TPlainTextReader::Feed(std::string_view Bytes, String& Out)
{
    String Text;
    FDecoder.Feed(Bytes, Text);
    Put(Text, Out);
}

void TPlainTextReader::Finish(String& Out)
{
    String Text;
    FDecoder.Finish(Text);
    Put(Text, Out);
}

namespace {

[[noreturn]] void FailedToLoad()
{
    throw EOutOfResources(u"Failed to Load Stream");
}

}

void LoadRichStream(TStream* Stream, TRichDocument& Doc, bool PlainText, Word CodePage, size_t ChunkSize)
{
    // A chunk size of 0 would ask for nothing on every read, so 1 is used instead.
    ChunkSize = ChunkSize ? ChunkSize : 1;
    // The pieces as the stream gives them; memory grows with what is read,
    // never with what a count claims.
    std::vector<RawBytes> Pieces;
    try {
        for (;;) {
            RawBytes Piece(ChunkSize, '\0');
            const Int64 Got = Stream->Read(Piece.data(), Int64(Piece.size()));
            // A read that gives 0 or less ends the stream.
            if (Got <= 0)
                break;
            Piece.resize(size_t(Got));
            Pieces.push_back(std::move(Piece));
        }
    } catch (const EStreamError&) {
        // Any stream error while reading becomes this error before the document is touched.
        FailedToLoad();
    }
    if (!PlainText) {
        RawBytes All;
        for (const RawBytes& P : Pieces)
            All += P;
        // Only input that does not begin like RTF falls through; damaged RTF stays as far as the
        // reader got.
        if (ReadRtf(All, Doc) != rrNotRtf)
            return;
    }
    if (!CodePage) {
        RawBytes Head; // a mark may be cut between the first pieces
        // With pieces of 1 and 2 bytes, Head takes 1 byte from the first and 2 from the second,
        // which gives the whole UTF-8 mark.
        for (size_t I = 0; I < Pieces.size() && Head.size() < 3; ++I)
            Head += Pieces[I].substr(0, 3 - Head.size());
        CodePage = DetectTextEncoding(Head);
    }
    TPlainTextReader Reader(CodePage);
    String Text;
    for (const RawBytes& P : Pieces)
        Reader.Feed(P, Text);
    Reader.Finish(Text);
    // The text takes the format at the document's end, or the default format when the document is
    // empty.
    Doc.Append(Text, Doc.Length() ? Doc.CharFormatAt(Doc.Length()) : Doc.DefaultFormat());
}
