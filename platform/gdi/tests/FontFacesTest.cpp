#include "platform/gdi/Charsets.h"
#include "platform/gdi/FontFaces.h"
#include "platform/rtl/testing/Testing.h"
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

// What every face of Family has: the charsets all of them can show, and
// whether all are outline faces. Empty when there is no such family.
struct TFamilyView {
    Integer Faces = 0;
    bool AllScalable = true;
    std::set<Integer> Charsets;
};

TFamilyView ViewOf(const String& Family)
{
    TFamilyView View;
    EnumFontFaces(Family, [&](const TFontFace& Face) {
        std::set<Integer> Has;
        for (const TCharsetInfo& Info : CharsetTable())
            if (Face.HasCharset(Info.Charset))
                Has.insert(Info.Charset);
        if (View.Faces++ == 0)
            View.Charsets = Has;
        else
            std::erase_if(View.Charsets, [&](Integer C) { return !Has.count(C); });
        View.AllScalable = View.AllScalable && Face.Scalable() && Face.PixelSizes().empty();
        return true;
    });
    return View;
}

} // namespace

TEST(FontFaces, FamilyNamesAreThoseFcListNames)
{
    const Testing::TToolResult Listed = Testing::RunTool({ "fc-list", "--format", "%{family[0]}\\n" });
    ASSERT_EQ(Listed.ExitCode, 0) << Listed.Output;
    std::set<std::string> Want;
    std::istringstream Lines(Listed.Output);
    for (std::string Line; std::getline(Lines, Line);)
        if (!Line.empty())
            Want.insert(Line);
    std::set<std::string> Got;
    for (const String& Name : FontFamilyNames())
        EXPECT_TRUE(Got.insert(Testing::U8(Name)).second) << "listed twice: " << Testing::U8(Name);
    EXPECT_EQ(Got, Want);
}

// A charset is offered when the face has every letter its code page writes
// in the charset's own writing systems: Liberation has the European
// scripts, not Arabic, Thai or Japanese; Noto Sans CJK has Japanese and
// Korean, though it lacks a few Latin letters of the Korean page. Names
// are matched without regard to case; an unknown family has no faces.
TEST(FontFaces, CharsetsAreOfferedByTheLettersAFaceHas)
{
    const TFamilyView Liberation = ViewOf(u"liberation sans");
    ASSERT_GT(Liberation.Faces, 0);
    EXPECT_TRUE(Liberation.AllScalable);
    for (Integer Has :
        { ANSI_CHARSET, EASTEUROPE_CHARSET, RUSSIAN_CHARSET, GREEK_CHARSET, TURKISH_CHARSET, BALTIC_CHARSET })
        EXPECT_TRUE(Liberation.Charsets.count(Has)) << Has;
    for (Integer Lacks :
        { ARABIC_CHARSET, THAI_CHARSET, SHIFTJIS_CHARSET, HANGEUL_CHARSET, SYMBOL_CHARSET, DEFAULT_CHARSET })
        EXPECT_FALSE(Liberation.Charsets.count(Lacks)) << Lacks;

    const TFamilyView Cjk = ViewOf(u"Noto Sans CJK KR");
    ASSERT_GT(Cjk.Faces, 0);
    for (Integer Has : { SHIFTJIS_CHARSET, HANGEUL_CHARSET, GB2312_CHARSET, CHINESEBIG5_CHARSET })
        EXPECT_TRUE(Cjk.Charsets.count(Has)) << Has;
    EXPECT_FALSE(Cjk.Charsets.count(THAI_CHARSET));

    EXPECT_EQ(ViewOf(u"No Such Family Here").Faces, 0);
}

// The one table of charsets: the rich-text reader's code pages and the
// font boxes' script names.
TEST(FontFaces, CharsetTableGivesCodePagesAndScriptNames)
{
    EXPECT_EQ(CharsetCodePage(RUSSIAN_CHARSET), 1251);
    EXPECT_EQ(CharsetCodePage(SHIFTJIS_CHARSET), 932);
    EXPECT_EQ(CharsetCodePage(DEFAULT_CHARSET), 0);
    EXPECT_EQ(CharsetCodePage(SYMBOL_CHARSET), 0);
    EXPECT_EQ(CharsetCodePage(3), 0);
    ASSERT_NE(FindCharset(ANSI_CHARSET), nullptr);
    EXPECT_EQ(Testing::U8(FindCharset(ANSI_CHARSET)->Script), "Western");
    EXPECT_EQ(Testing::U8(FindCharset(RUSSIAN_CHARSET)->Script), "Cyrillic");
    EXPECT_EQ(FindCharset(DEFAULT_CHARSET), nullptr);
}
