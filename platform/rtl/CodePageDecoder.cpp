/*
 * Converts bytes in a numbered code page to String, through iconv for every page except 1252,
 * which goes through the run-time library's own table. OpenIconv maps a page number to an iconv
 * converter into UTF-16LE, and TCodePageDecoder keeps one converter and a carry buffer across
 * calls. Feed may be called any number of times and Finish once at the end. DecodeCodePage does
 * one Feed and one Finish for a whole buffer.
 */
#include "platform/rtl/CodePageDecoder.h"
#include "platform/rtl/CodePages.h"
#include <cerrno>
#include <iconv.h>
#include <string>

namespace {

// iconv's name of a page; empty for the pages decoded without it.
std::string IconvName(Word CodePage)
{
    switch (CodePage) {
    case CP_1252: return {};
    case CP_UTF8: return "UTF-8";
    case CP_UTF16LE: return "UTF-16LE";
    case CP_UTF16BE: return "UTF-16BE";
    case 10000: return "MACINTOSH";
    case 932: return "CP932";
    case 936: return "GBK";
    case 949: return "CP949";
    case 950: return "BIG5";
    case 1361: return "JOHAB";
    // Any page without a case of its own is asked for by number, e.g. 1251 gives "CP1251";
    // iconv_open then decides whether that name exists.
    default: return "CP" + std::to_string(CodePage);
    }
}

iconv_t OpenIconv(Word CodePage)
{
    const std::string Name = IconvName(CodePage);
    // The (iconv_t)-1 result is the same value iconv_open returns on failure, so callers treat
    // "decoded here" and "iconv does not know it" alike.
    return Name.empty() ? iconv_t(-1) : iconv_open("UTF-16LE", Name.c_str());
}

constexpr Char Replacement = 0xFFFD;

}

bool CodePageKnown(Word CodePage)
{
    // A converter is opened only to learn whether iconv accepts the name, then closed at once;
    // 1252 counts as known without one.
    const iconv_t Cd = OpenIconv(CodePage);
    if (Cd == iconv_t(-1))
        return CodePage == CP_1252;
    iconv_close(Cd);
    return true;
}

TCodePageDecoder::TCodePageDecoder(Word CodePage)
    : FCodePage(CodePage)
    , FIconv(OpenIconv(CodePage))
{
    // FCodePage then reports the page actually decoded, so CodePage() returns 1252 for an unknown
    // page.
    if (FIconv == iconv_t(-1))
        FCodePage = CP_1252;
}

TCodePageDecoder::~TCodePageDecoder()
{
    if (FIconv != iconv_t(-1))
        iconv_close(iconv_t(FIconv));
}

void TCodePageDecoder::Feed(std::string_view Bytes, String& Out)
{
    if (FIconv == iconv_t(-1)) {
        Out += AnsiToString(Bytes);
        return;
    }
    FCarry.append(Bytes);
    // For the UTF-16 pages a bad character is skipped two bytes at a time, so the bytes that
    // follow it stay aligned.
    const size_t Unit = FCodePage == CP_UTF16LE || FCodePage == CP_UTF16BE ? 2 : 1;
    char* In = FCarry.data();
    size_t InLeft = FCarry.size();
    const size_t Start = Out.size();
    // The room is one unit per input byte plus two, since each byte here yields at most one UTF-16
    // unit.
    Out.resize(Start + InLeft + 2);
    char* Dest = reinterpret_cast<char*>(Out.data() + Start);
    size_t DestLeft = (InLeft + 2) * sizeof(Char);
    while (InLeft > 0) {
        // A result other than -1 means all input was converted.
        if (iconv(iconv_t(FIconv), &In, &InLeft, &Dest, &DestLeft) != size_t(-1))
            break;
        // With EINVAL the incomplete sequence stays in In/InLeft and is kept in FCarry by the
        // erase below, e.g. a two-byte UTF-8 sequence split after its first byte decodes once the
        // next Feed appends the second.
        if (errno == EINVAL)
            break; // an unfinished character: carried over
        // Any other error stops the loop, and the unread bytes stay carried.
        if (errno != EILSEQ)
            break; // E2BIG cannot happen: a byte never makes more than one unit
        // One unit of bytes that stands for nothing.
        const size_t Skip = InLeft < Unit ? InLeft : Unit;
        In += Skip;
        InLeft -= Skip;
        *reinterpret_cast<Char*>(Dest) = Replacement;
        Dest += sizeof(Char);
        DestLeft -= sizeof(Char);
    }
    // Cuts Out back to the units actually written.
    Out.resize(size_t(reinterpret_cast<Char*>(Dest) - Out.data()));
    // Drops only the consumed bytes, FCarry.size() - InLeft of them.
    FCarry.erase(0, FCarry.size() - InLeft);
}

void TCodePageDecoder::Finish(String& Out)
{
    if (FIconv != iconv_t(-1)) {
        // A page that joins accents (1258) holds its last character back
        // for one that may follow: the flush writes it out.
        Char Held[4];
        char* Dest = reinterpret_cast<char*>(Held);
        size_t DestLeft = sizeof(Held);
        // Null input flushes the shift state and returns the converter to its initial state.
        iconv(iconv_t(FIconv), nullptr, nullptr, &Dest, &DestLeft);
        Out.append(Held, (sizeof(Held) - DestLeft) / sizeof(Char));
    }
    // However many bytes are still carried, they become a single U+FFFD.
    if (!FCarry.empty())
        Out.push_back(Replacement);
    FCarry.clear();
}

String DecodeCodePage(std::string_view Bytes, Word CodePage)
{
    // Skips opening a converter that could not exist for 1252.
    if (CodePage == CP_1252)
        return AnsiToString(Bytes);
    TCodePageDecoder Decoder(CodePage);
    String Out;
    Decoder.Feed(Bytes, Out);
    Decoder.Finish(Out);
    return Out;
}
