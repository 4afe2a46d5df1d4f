#include "platform/vcl/tests/ControlTestSupport.h"
#include "framework/graphics/tests/ScopedDpi.h"
#include "platform/gdi/Charsets.h"
#include "platform/gdi/Font.h"
#include "framework/graphics/XSpark.VCL.Fonts.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/StrUtils.h"
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

using namespace ControlTests;

namespace {

// The family of the bitmap faces the tests make.
constexpr const char* TinyFamily = "Tiny Test";

// A BDF face of Family at Pixels pixels with a blank glyph for every
// character Windows-1252 has, so it can show Western text and nothing else.
void WriteBdf(const std::filesystem::path& File, const std::string& Weight, Integer Pixels)
{
    std::string Chars;
    Integer Count = 0;
    for (Integer B = 0x20; B < 0x100; ++B) {
        const char Byte = char(B);
        const String C = AnsiToString(std::string_view(&Byte, 1));
        if (C.size() != 1 || C[0] < 0x20 || (C[0] >= 0x7F && C[0] < 0xA0))
            continue;
        ++Count;
        Chars += "STARTCHAR U" + std::to_string(C[0]) + "\nENCODING " + std::to_string(C[0]) +
            "\nSWIDTH 500 0\nDWIDTH " + std::to_string(Pixels / 2) + " 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n";
    }
    std::ofstream Out(File);
    Out << "STARTFONT 2.1\n"
        << "FONT -Test-" << TinyFamily << "-" << Weight << "-R-Normal--" << Pixels << "-" << Pixels * 10 * 72 / 96
        << "-96-96-C-" << Pixels * 5 << "-ISO10646-1\n"
        << "SIZE " << Pixels * 72 / 96 << " 96 96\n"
        << "FONTBOUNDINGBOX 1 1 0 0\n"
        << "STARTPROPERTIES 8\n"
        << "FAMILY_NAME \"" << TinyFamily << "\"\n"
        << "WEIGHT_NAME \"" << Weight << "\"\n"
        << "SLANT \"R\"\n"
        << "PIXEL_SIZE " << Pixels << "\n"
        << "FONT_ASCENT " << Pixels - Pixels / 5 << "\n"
        << "FONT_DESCENT " << Pixels / 5 << "\n"
        << "CHARSET_REGISTRY \"ISO10646\"\n"
        << "CHARSET_ENCODING \"1\"\n"
        << "ENDPROPERTIES\n"
        << "CHARS " << Count << "\n"
        << Chars << "ENDFONT\n";
}

// The lines of a combo box.
std::vector<std::string> Lines(TCustomComboBox* Box)
{
    std::vector<std::string> Out;
    for (Integer I = 0; I < Box->Items()->Count(); ++I)
        Out.push_back(Testing::U8(Box->Items()->Strings(I)));
    return Out;
}

// Lines fc-list prints for Family in Format, each once.
std::set<std::string> FcList(const std::string& Family, const std::string& Format)
{
    const Testing::TToolResult R = Testing::RunTool({ "fc-list", "--format", Format + "\\n", Family });
    EXPECT_EQ(R.ExitCode, 0);
    std::set<std::string> Out;
    std::istringstream In(R.Output);
    for (std::string Line; std::getline(In, Line);)
        Out.insert(Line);
    return Out;
}

// The sizes fc-list gives Family's bitmap faces, as points at Dpi, in
// ascending order, each once.
std::vector<std::string> FcListPoints(const std::string& Family, Integer Dpi)
{
    std::set<Integer> Points;
    for (const std::string& Pixels : FcList(Family, "%{pixelsize}"))
        Points.insert(Integer(std::lrint(std::stod(Pixels) * 72 / Dpi)));
    std::vector<std::string> Out;
    for (Integer P : Points)
        Out.push_back(std::to_string(P));
    return Out;
}

class FontTrio : public TFormFixture {
protected:
    void SetUp() override
    {
        TFormFixture::SetUp();
        Names = New<TXFontComboBox>(Form);
        Sizes = New<TXFontSizeComboBox>(Form);
        Charsets = New<TXFontCharsetComboBox>(Form);
        for (TCustomComboBox* Box : std::initializer_list<TCustomComboBox*> { Names, Sizes, Charsets })
            Box->SetParent(Form);
        Names->SetFontSize(Sizes);
        Names->SetFontCharset(Charsets);
        Names->Loaded();
        Form->Show();
    }

    // The charset box's selected script.
    std::string Script() { return Testing::U8(Charsets->Text()); }

    TXFontComboBox* Names = nullptr;
    TXFontSizeComboBox* Sizes = nullptr;
    TXFontCharsetComboBox* Charsets = nullptr;
};

} // namespace

// The trio against fc-list over a configuration of the system's Liberation
// and DejaVu faces and bitmap faces the test makes: an outline face lists
// the sixteen usual sizes; the bitmap family its own, as points at the
// screen's pixels per inch, ascending and each once (two faces of 12
// pixels; at 144 dpi 12 and 13 pixels both make 6 points). On a switch of
// face the charset stays when the new face has it, else the first line is
// chosen.
TEST_F(FontTrio, ListsFcListsFacesSizesAndCharsets)
{
    if (const char* Conf = std::getenv("X_TEST_FONT_TRIO")) {
        ASSERT_EQ(std::string(std::getenv("FONTCONFIG_FILE")), Conf);
        EXPECT_EQ(Names->Items()->IndexOf(UTF8ToString(TinyFamily)) >= 0, true);
        EXPECT_EQ(FcList(TinyFamily, "%{scalable}"), std::set<std::string> { "False" });
        EXPECT_EQ(FcList("Liberation Sans", "%{scalable}"), std::set<std::string> { "True" });

        Names->SetFontName(u"Liberation Sans");
        EXPECT_EQ(Lines(Sizes),
            (std::vector<std::string> { "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28",
                "36", "48", "72" }));
        Sizes->SetItemIndex(Sizes->Items()->IndexOf(u"12"));
        Charsets->SetCharset(RUSSIAN_CHARSET);
        ASSERT_EQ(Script(), "Cyrillic");

        Names->SetFontName(u"DejaVu Sans");
        EXPECT_EQ(Script(), "Cyrillic");
        EXPECT_EQ(Testing::U8(Sizes->Text()), "12");

        for (Integer Dpi : { 96, 144 }) {
            ::Screen->SetPixelsPerInch(Dpi);
            Names->SetFontName(u"DejaVu Sans");
            Charsets->SetCharset(RUSSIAN_CHARSET);
            Names->SetFontName(UTF8ToString(TinyFamily));
            EXPECT_EQ(Lines(Sizes), FcListPoints(TinyFamily, Dpi)) << Dpi << " dpi";
            EXPECT_EQ(Lines(Sizes),
                Dpi == 96 ? (std::vector<std::string> { "9", "10", "12", "15" })
                          : (std::vector<std::string> { "6", "8", "10" }));
            EXPECT_EQ(Lines(Charsets), std::vector<std::string> { "Western" });
            EXPECT_EQ(Charsets->ItemIndex(), 0);
            EXPECT_EQ(Charsets->Charset(), ANSI_CHARSET);
        }
        ::Screen->SetPixelsPerInch(96);
        return;
    }
    Testing::TTempFolder Folder("font-trio");
    const struct {
        const char* Weight;
        Integer Pixels;
    } Faces[] = { { "Medium", 20 }, { "Medium", 12 }, { "Medium", 16 }, { "Bold", 12 }, { "Bold", 13 } };
    for (const auto& F : Faces)
        WriteBdf(Folder / ("tiny-" + std::string(F.Weight) + "-" + std::to_string(F.Pixels) + ".bdf"), F.Weight,
            F.Pixels);
    const std::filesystem::path Conf = Folder / "fonts.conf";
    std::ofstream(Conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                        << "<fontconfig>\n"
                        << "  <dir>/usr/share/fonts/truetype/liberation2</dir>\n"
                        << "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                        << "  <dir>" << Folder.Path().string() << "</dir>\n"
                        << "  <cachedir>" << (Folder / "cache").string() << "</cachedir>\n"
                        << "</fontconfig>\n";
    const Testing::TToolResult Child =
        Testing::RunThisTestWith({ "FONTCONFIG_FILE=" + Conf.string(), "X_TEST_FONT_TRIO=" + Conf.string() });
    EXPECT_EQ(Child.ExitCode, 0) << Child.Output;
}

// The font part's edges, one row each.
TEST_F(FontTrio, EdgeCases)
{
    Integer SizeClicks = 0, CharsetClicks = 0, NameChanges = 0;
    Sizes->OnClick = [&](TObject*) { ++SizeClicks; };
    Charsets->OnClick = [&](TObject*) { ++CharsetClicks; };
    Names->OnChange = [&](TObject*) { ++NameChanges; };
    Charsets->SetAddDefaultCharset(true);
    EXPECT_EQ(Lines(Charsets), std::vector<std::string> { "(Default)" }); // no face yet: the default alone

    // A listed name: both boxes refilled once, each OnClick once.
    SizeClicks = CharsetClicks = 0;
    Names->SetFontName(u"Liberation Sans");
    EXPECT_EQ(Testing::U8(Names->FontName()), "Liberation Sans");
    EXPECT_EQ(Sizes->Items()->Count(), 16);
    EXPECT_EQ(Lines(Charsets).back(), "(Default)");
    EXPECT_EQ(Charsets->Charsets(Charsets->Items()->Count() - 1), DEFAULT_CHARSET);
    EXPECT_EQ(Charsets->Text(), u"(Default)"); // kept from before
    EXPECT_EQ(SizeClicks, 1);
    EXPECT_EQ(CharsetClicks, 1);
    std::vector<std::string> Scripts = Lines(Charsets);
    Scripts.pop_back();
    EXPECT_TRUE(std::is_sorted(Scripts.begin(), Scripts.end()));
    EXPECT_EQ(std::count(Scripts.begin(), Scripts.end(), "Mac"), 0); // never offered
    // The same name again refills nothing.
    Names->SetFontName(u"Liberation Sans");
    EXPECT_EQ(SizeClicks, 1);

    // Charsets by index and by value.
    EXPECT_EQ(Charsets->Charsets(-1), DEFAULT_CHARSET);
    EXPECT_EQ(Charsets->IndexOfCharset(THAI_CHARSET), -1);
    Charsets->SetCharset(GREEK_CHARSET);
    EXPECT_EQ(Charsets->Text(), u"Greek");
    EXPECT_EQ(Charsets->Charset(), GREEK_CHARSET);
    Charsets->SetCharset(THAI_CHARSET); // not listed: nothing selected
    EXPECT_EQ(Charsets->ItemIndex(), -1);
    EXPECT_EQ(Charsets->Charset(), DEFAULT_CHARSET);
    Charsets->SetCharset(GREEK_CHARSET);

    // The default line goes and comes back with AddDefaultCharset, under
    // its caption; the charset stays.
    Charsets->SetDefaultCharsetCaption(u"()");
    Charsets->SetAddDefaultCharset(false);
    EXPECT_EQ(Charsets->IndexOfCharset(DEFAULT_CHARSET), -1);
    Charsets->SetAddDefaultCharset(true);
    EXPECT_EQ(Lines(Charsets).back(), "()");
    EXPECT_EQ(Charsets->Charset(), GREEK_CHARSET);

    // A name the machine lacks shows the family it is drawn with, and the
    // linked boxes list that family's sizes.
    Names->SetFontName(u"No Such Face");
    TOwnedPtr<TFont> StandIn(MakeOwned<TFont>());
    StandIn->SetName(u"No Such Face");
    ASSERT_GE(Names->Items()->IndexOf(StandIn->ResolvedFamily()), 0);
    EXPECT_EQ(Names->ItemIndex(), Names->Items()->IndexOf(StandIn->ResolvedFamily()));
    EXPECT_EQ(Names->FontName(), StandIn->ResolvedFamily());
    EXPECT_GT(Sizes->Items()->Count(), 0);

    // No name: nothing selected, no sizes and only the default charset.
    Names->SetFontName(u"");
    EXPECT_EQ(Names->ItemIndex(), -1);
    EXPECT_EQ(Names->FontName(), u"");
    EXPECT_EQ(Sizes->Items()->Count(), 0);
    EXPECT_EQ(Lines(Charsets), std::vector<std::string> { "()" });
    EXPECT_EQ(Charsets->Charset(), DEFAULT_CHARSET);

    // A name chosen in the box (a key on it) reaches the linked boxes,
    // then OnChange, once.
    Names->SetFontName(u"DejaVu Sans");
    const Integer Before = Names->ItemIndex();
    Names->SetFocus();
    Key(VK_DOWN);
    ASSERT_EQ(Names->ItemIndex(), Before + 1);
    EXPECT_EQ(Names->FontName(), Names->Text());
    EXPECT_EQ(Testing::U8(Sizes->FontName()), Testing::U8(Names->Text()));
    EXPECT_EQ(Testing::U8(Charsets->FontName()), Testing::U8(Names->Text()));
    EXPECT_EQ(NameChanges, 1);

    // Sizes the box's text names: whole points 1 to 1638, else 0.
    const struct {
        const char16_t* Text;
        Integer Points;
    } SizeTexts[] = { { u"12", 12 }, { u"1", 1 }, { u"1638", 1638 }, { u"0", 0 }, { u"1639", 0 }, { u"-3", 0 },
        { u"abc", 0 }, { u"99999999999", 0 }, { u"", 0 }, { u"12.5", 0 } };
    for (const auto& T : SizeTexts) {
        Sizes->SetText(T.Text);
        EXPECT_EQ(Sizes->Size(), T.Points) << Testing::U8(T.Text);
    }

    // Loading empties the linked boxes; a freed linked box is forgotten.
    Sizes->Loaded();
    Charsets->Loaded();
    EXPECT_EQ(Sizes->Items()->Count() + Charsets->Items()->Count(), 0);
    FreeAndNil(Sizes);
    EXPECT_EQ(Names->FontSize(), nullptr);
    Names->SetFontName(u"Liberation Sans");
    EXPECT_GT(Charsets->Items()->Count(), 1);

    // At design time the name box lists nothing.
    Names->SetComponentStateItem(csDesigning, true);
    Names->Loaded();
    EXPECT_EQ(Names->Items()->Count(), 0);
}

// A refill's OnClick may free the name box that asked for it.
TEST_F(FontTrio, AHandlerMayFreeTheNameBox)
{
    Names->SetFontName(u"Liberation Sans");
    Sizes->OnClick = [this](TObject*) { FreeAndNil(Names); };
    bool Changed = false;
    Names->OnChange = [&](TObject*) { Changed = true; };
    Names->SetFocus();
    Key(VK_DOWN);
    EXPECT_EQ(Names, nullptr);
    EXPECT_FALSE(Changed);
    EXPECT_EQ(Charsets->FontName(), u"Liberation Sans"); // the name box went before telling it
}

// The trio as the format bar places it, the charset box dropped down.
TEST_F(FontTrio, GalleryOfTheTrioWithTheCharsetBoxDroppedAt96And144Dpi)
{
    for (Integer Dpi : { 96, 144 }) {
        TScopedDpi Scaled(Dpi);
        ::Screen->SetPixelsPerInch(Dpi);
        auto Px = [Dpi](Integer N) { return MulDiv(N, Dpi, 96); };
        TOwnedPtr<TForm> Host = GalleryHost(Dpi, 360, 200);
        auto* Name = New<TXFontComboBox>(Host.get());
        auto* Size = New<TXFontSizeComboBox>(Host.get());
        auto* Set = New<TXFontCharsetComboBox>(Host.get());
        Name->SetParent(Host.get());
        Size->SetParent(Host.get());
        Set->SetParent(Host.get());
        Name->SetBounds(Px(6), Px(6), Px(161), Name->Height());
        Size->SetBounds(Px(173), Px(6), Px(50), Size->Height());
        Set->SetBounds(Px(229), Px(6), Px(124), Set->Height());
        Name->SetFontSize(Size);
        Name->SetFontCharset(Set);
        Set->SetAddDefaultCharset(true);
        Name->Loaded();
        Name->SetFontName(u"DejaVu Sans");
        Size->SetItemIndex(Size->Items()->IndexOf(u"12"));
        Set->SetCharset(RUSSIAN_CHARSET);
        Host->Show();
        Set->SetFocus();
        Set->SetDroppedDown(true);
        Pump();
        ASSERT_TRUE(Set->DroppedDown());
        TOwnedPtr<TBitmap> Shot(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Host->Handle(), Shot.get()));
        TOwnedPtr<TBitmap> Drop(MakeOwned<TBitmap>());
        ASSERT_TRUE(GetWindowBitmap(Set->ListHandle(), Drop.get()));
        RECT R;
        GetWindowRect(Set->ListHandle(), &R);
        const TPoint At = Host->ScreenToClient({ R.left, R.top });
        Shot->Canvas()->Draw(At.X, At.Y, Drop.get());
        TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
        Png->Assign(Shot.get());
        Png->SaveToFile(S(Testing::TestPicturePath("font-trio-dropped-" + std::to_string(Dpi) + ".png").string()));
        Set->SetDroppedDown(false);
    }
    ::Screen->SetPixelsPerInch(96);
}
