// Byte text in any code page: rich text's pages (\ansicpg, the pages of
// its font charsets), plain-text streams read in pieces, the letters a
// font's charset stands for. Windows-1252 and UTF-8 go through the run-time
// library's own tables; every other page through iconv.
#pragma once
#include "platform/rtl/Types.h"

constexpr Word CP_UTF16LE = 1200;
constexpr Word CP_UTF16BE = 1201;

// True when the bytes of CodePage can be read here.
bool CodePageKnown(Word CodePage);

// Bytes of a piece of text read one piece after another. A character
// split between two pieces (a UTF-8 or double-byte sequence, an odd byte
// of UTF-16, a surrogate pair) is carried over to the next; bytes that
// stand for no character become U+FFFD. An unknown page reads as 1252.
class TCodePageDecoder {
public:
    explicit TCodePageDecoder(Word CodePage);
    ~TCodePageDecoder();
    TCodePageDecoder(const TCodePageDecoder&) = delete;
    TCodePageDecoder& operator=(const TCodePageDecoder&) = delete;

    Word CodePage() const { return FCodePage; }
    // Appends the characters Bytes complete to Out.
    void Feed(std::string_view Bytes, String& Out);
    // The end of the text: what is still carried becomes U+FFFD.
    void Finish(String& Out);

private:
    Word FCodePage;
    RawBytes FCarry;
    void* FIconv; // iconv_t, or (iconv_t)-1 for the pages decoded here
};

// All of Bytes in CodePage.
String DecodeCodePage(std::string_view Bytes, Word CodePage);
