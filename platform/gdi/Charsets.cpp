/*
 * Holds one fixed table of font charsets, each with its code page, display name and letter
 * scripts, and answers lookups in it by a linear scan. CharsetCodePage builds on FindCharset, so
 * both treat a charset missing from the table the same way.
 */
#include "platform/gdi/Charsets.h"

namespace {

constexpr TCharsetInfo Charsets[] = {
    { ANSI_CHARSET, 1252, u"Western", "Latn" },
    { SYMBOL_CHARSET, 0, u"Symbol", "" },
    { MAC_CHARSET, 10000, u"Mac", "Latn" },
    { SHIFTJIS_CHARSET, 932, u"Japanese", "Hani Hira Kana" },
    { HANGEUL_CHARSET, 949, u"Hangul", "Hang Hani" },
    { JOHAB_CHARSET, 1361, u"Hangul(Johab)", "Hang Hani" },
    { GB2312_CHARSET, 936, u"CHINESE_GB2312", "Hani Bopo" },
    { CHINESEBIG5_CHARSET, 950, u"CHINESE_BIG5", "Hani Bopo" },
    { GREEK_CHARSET, 1253, u"Greek", "Grek" },
    { TURKISH_CHARSET, 1254, u"Turkish", "Latn" },
    { VIETNAMESE_CHARSET, 1258, u"Vietnamese", "Latn" },
    { HEBREW_CHARSET, 1255, u"Hebrew", "Hebr" },
    { ARABIC_CHARSET, 1256, u"Arabic", "Arab" },
    { BALTIC_CHARSET, 1257, u"Baltic", "Latn" },
    { RUSSIAN_CHARSET, 1251, u"Cyrillic", "Cyrl" },
    { THAI_CHARSET, 874, u"Thai", "Thai" },
    { EASTEUROPE_CHARSET, 1250, u"Central European", "Latn" },
    { OEM_CHARSET, 437, u"OEM/DOS", "Latn Grek" },
};

} // namespace

std::span<const TCharsetInfo> CharsetTable()
{
    return Charsets;
}

const TCharsetInfo* FindCharset(Integer Charset)
{
    for (const TCharsetInfo& C : Charsets)
        if (C.Charset == Charset)
            return &C;
    return nullptr;
}

Word CharsetCodePage(Integer Charset)
{
    const TCharsetInfo* C = FindCharset(Charset);
    // The symbol charset (code page 0) and a charset the table lacks both give 0, so the result
    // alone cannot tell them apart.
    return C ? C->CodePage : 0;
}
