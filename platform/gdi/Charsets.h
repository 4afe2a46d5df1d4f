// Font character sets: the byte a font (TFont::Charset, a rich text's
// \fcharset) names its script by, the code page that script's byte text is
// in, and the name a font chooser shows for it. One table, shared by the
// rich-text reader and the font boxes.
#pragma once
#include "platform/rtl/Types.h"
#include <span>

constexpr Byte ANSI_CHARSET = 0;
constexpr Byte DEFAULT_CHARSET = 1;
constexpr Byte SYMBOL_CHARSET = 2;
constexpr Byte MAC_CHARSET = 77;
constexpr Byte SHIFTJIS_CHARSET = 128;
constexpr Byte HANGEUL_CHARSET = 129;
constexpr Byte JOHAB_CHARSET = 130;
constexpr Byte GB2312_CHARSET = 134;
constexpr Byte CHINESEBIG5_CHARSET = 136;
constexpr Byte GREEK_CHARSET = 161;
constexpr Byte TURKISH_CHARSET = 162;
constexpr Byte VIETNAMESE_CHARSET = 163;
constexpr Byte HEBREW_CHARSET = 177;
constexpr Byte ARABIC_CHARSET = 178;
constexpr Byte BALTIC_CHARSET = 186;
constexpr Byte RUSSIAN_CHARSET = 204;
constexpr Byte THAI_CHARSET = 222;
constexpr Byte EASTEUROPE_CHARSET = 238;
constexpr Byte OEM_CHARSET = 255;

struct TCharsetInfo {
    Byte Charset;
    // 0 for the symbol charset: its bytes are the font's own glyphs.
    Word CodePage;
    // The script's name as font choosers show it ("Western", "Cyrillic").
    const char16_t* Script;
    // The writing systems of its text, as ISO 15924 codes ("Latn",
    // "Hani Hira Kana"): a face can show the charset when it has every
    // letter of the code page written in them. A page's few letters of
    // other systems (Latin in the Korean one) do not count.
    const char* LetterScripts;
};

// Every charset with a script of its own (DEFAULT_CHARSET is none).
std::span<const TCharsetInfo> CharsetTable();
// Charset's entry; null for one the table lacks.
const TCharsetInfo* FindCharset(Integer Charset);
// The code page of a charset; 0 for one that has none of its own (the
// default and symbol charsets, unknown ones: the document's page applies).
Word CharsetCodePage(Integer Charset);
