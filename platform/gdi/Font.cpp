#include "platform/gdi/Font.h"
#include "platform/gdi/Colors.h"
#include "platform/gdi/FontSystem.h"
#include "platform/rtl/Units.h"
#include "platform/win/SystemFolders.h"
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>
#include <unistd.h>

X_REGISTER_CLASS(TFont)

X_PUBLISHED(TFont)
{
    X_PROP(Charset, Charset, SetCharset).Default(1);
    X_PROP(Color, Color, SetColor).Type(ColorTypeInfo());
    X_PROP(Height, Height, SetHeight);
    X_PROP(Name, Name, SetName);
    X_PROP_SET(Style, TFontStyle, Style, SetStyle).Default(0);
}

namespace FontSystem {

namespace {

const char* const BuiltInConfig =
#include "FontsConf.inc"
    ;

} // namespace

std::recursive_mutex& Lock()
{
    static std::recursive_mutex M;
    return M;
}

namespace {

PangoFontMap* TheFontMap = nullptr;
// Metrics of the face the description resolves to, in pango units.
struct TRawMetrics {
    int Ascent = 0, Descent = 0, Height = 0, CharWidth = 0;
};

// What a description's font measures, kept by its description while the
// font map lives: a canvas whose font changes for every run of a text (bold,
// then plain) would load the font again at each. Bounded: cleared when full.
using TMetricsKey = std::tuple<std::string, int, int, int, bool>; // family, weight, style, size, absolute
std::map<TMetricsKey, TRawMetrics> MetricsCache;
constexpr size_t MetricsCacheSize = 256;

// The contexts NewContext hands out, by quality and direction.
std::map<std::pair<TFontQuality, bool>, PangoContext*> SharedContexts;
// The kept layouts that hold one, let go of when the fonts finish. Never
// destroyed: a canvas may outlive the statics of this file.
std::set<TKeptLayout*>& KeptLayouts()
{
    static auto* Instance = new std::set<TKeptLayout*>;
    return *Instance;
}
// A cache folder of our own, made where the user's cannot be written.
std::string PrivateCache;

std::string XmlEscaped(const std::string& Text)
{
    std::string Out;
    for (char C : Text) {
        switch (C) {
        case '&': Out += "&amp;"; break;
        case '<': Out += "&lt;"; break;
        case '>': Out += "&gt;"; break;
        default: Out += C;
        }
    }
    return Out;
}

bool Writable(const std::string& Folder)
{
    std::error_code Error;
    std::filesystem::create_directories(Folder, Error);
    return std::filesystem::is_directory(Folder, Error) && ::access(Folder.c_str(), W_OK | X_OK) == 0;
}

// Where fontconfig keeps the scanned font folders between starts: the
// user's cache folder, else a temporary folder of this process. Without a
// writable one every start rescans every face and fontconfig complains.
std::string FontCacheFolder()
{
    const std::string User = StringToUTF8(GetCacheDirectory()) + "fontconfig";
    if (Writable(User))
        return User;
    std::string Template = StringToUTF8(GetTempPath());
    if (Template.empty() || Template.back() != '/')
        Template += '/';
    Template += "quorvale-fonts-XXXXXX";
    if (::mkdtemp(Template.data()))
        PrivateCache = Template;
    return PrivateCache;
}

// The font map goes at the end with everything fontconfig and cairo keep
// for it, so the process ends with nothing of them left behind.
void DoneFonts()
{
    std::lock_guard<std::recursive_mutex> Guard(Lock());
    while (!KeptLayouts().empty())
        (*KeptLayouts().begin())->Release();
    ForgetShapedTexts();
    ReleaseTextMask();
    for (auto& [Kind, Context] : SharedContexts)
        g_object_unref(Context);
    SharedContexts.clear();
    MetricsCache.clear();
    if (!TheFontMap)
        return;
    pango_fc_font_map_shutdown(PANGO_FC_FONT_MAP(TheFontMap));
    g_object_unref(TheFontMap);
    TheFontMap = nullptr;
    cairo_debug_reset_static_data();
    if (!PrivateCache.empty()) {
        std::error_code Error;
        std::filesystem::remove_all(PrivateCache, Error);
        PrivateCache.clear();
    }
}

} // namespace

X_UNIT(Gdi_Fonts, "Gdi.Fonts", {}, nullptr, &DoneFonts)

PangoFontMap* FontMap()
{
    std::lock_guard<std::recursive_mutex> Guard(Lock());
    if (!TheFontMap) {
        FcConfig* Config = FcConfigCreate();
        // A configuration that fails to parse leaves an empty one: text
        // then draws nothing rather than with the machine's own rules.
        FcConfigParseAndLoadFromMemory(Config, reinterpret_cast<const FcChar8*>(BuiltInConfig), FcTrue);
        if (const std::string Cache = FontCacheFolder(); !Cache.empty()) {
            const std::string CacheConfig =
                "<?xml version=\"1.0\"?><fontconfig><cachedir>" + XmlEscaped(Cache) + "</cachedir></fontconfig>";
            FcConfigParseAndLoadFromMemory(Config, reinterpret_cast<const FcChar8*>(CacheConfig.c_str()), FcFalse);
        }
        FcConfigBuildFonts(Config);
        TheFontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(TheFontMap), Config);
        FcConfigDestroy(Config);
    }
    return TheFontMap;
}

cairo_antialias_t Antialias(TFontQuality Quality)
{
    return Quality == fqNonAntialiased ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY;
}

namespace {

PangoContext* MakeContext(TFontQuality Quality, bool RightToLeft)
{
    PangoContext* Context = pango_font_map_create_context(FontMap());
    cairo_font_options_t* Options = cairo_font_options_create();
    cairo_font_options_set_antialias(Options, Antialias(Quality));
    cairo_font_options_set_hint_style(Options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(Options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_subpixel_order(Options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    pango_cairo_context_set_font_options(Context, Options);
    cairo_font_options_destroy(Options);
    pango_cairo_context_set_resolution(Context, ScreenPixelsPerInch);
    pango_context_set_round_glyph_positions(Context, TRUE);
    pango_context_set_base_dir(Context, RightToLeft ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    return Context;
}

} // namespace

PangoContext* NewContext(TFontQuality Quality, bool RightToLeft)
{
    // One context per kind, made once: every caption drawn made its own
    // before, each a font map lookup and options. Nobody changes one.
    std::lock_guard<std::recursive_mutex> Guard(Lock());
    PangoContext*& Shared = SharedContexts[{ Quality, RightToLeft }];
    if (!Shared)
        Shared = MakeContext(Quality, RightToLeft);
    return PANGO_CONTEXT(g_object_ref(Shared));
}

PangoLayout* NewLayout(PangoContext* Context, const TFont* Font, const std::string& Text)
{
    PangoLayout* Layout = pango_layout_new(Context);
    pango_layout_set_auto_dir(Layout, FALSE);
    pango_layout_set_single_paragraph_mode(Layout, TRUE);
    pango_layout_set_font_description(Layout, static_cast<PangoFontDescription*>(Font->Description()));
    pango_layout_set_text(Layout, Text.data(), int(Text.size()));
    if (Font->Style() & (StyleBit(fsUnderline) | StyleBit(fsStrikeOut))) {
        PangoAttrList* Attrs = pango_attr_list_new();
        if (Font->Style() & StyleBit(fsUnderline))
            pango_attr_list_insert(Attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (Font->Style() & StyleBit(fsStrikeOut))
            pango_attr_list_insert(Attrs, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(Layout, Attrs);
        pango_attr_list_unref(Attrs);
    }
    return Layout;
}

Integer TextWidth(PangoContext* Context, const TFont* Font, const std::string& Text)
{
    if (Text.empty())
        return 0;
    PangoLayout* Layout = NewLayout(Context, Font, Text);
    PangoRectangle Logical;
    pango_layout_get_pixel_extents(Layout, nullptr, &Logical);
    g_object_unref(Layout);
    return Logical.width;
}

TKeptLayout::~TKeptLayout()
{
    Release();
}

PangoLayout* TKeptLayout::For(const TFont* Font, const std::string& Text)
{
    std::lock_guard<std::recursive_mutex> Guard(Lock());
    auto* Description = static_cast<PangoFontDescription*>(Font->Description());
    const TFontStyles Lines = Font->Style() & (StyleBit(fsUnderline) | StyleBit(fsStrikeOut));
    if (FLayout && FText == Text && FStyle == Lines && FQuality == Font->Quality() &&
        pango_font_description_equal(FDescription, Description))
        return FLayout;
    Release();
    // Measured with the kept text, and its coverage when drawn before.
    TShapedText Shaped = ShapedTextMeasured(Font, Text);
    FLayout = Shaped.Layout;
    FInk = Shaped.Ink;
    FLogical = Shaped.Logical;
    FBaseline = Shaped.Baseline;
    FCoverage = std::move(Shaped.Coverage);
    FDescription = pango_font_description_copy(Description);
    FText = Text;
    FStyle = Lines;
    FQuality = Font->Quality();
    KeptLayouts().insert(this);
    return FLayout;
}

TTextCoverageRef TKeptLayout::Coverage()
{
    if (!FCoverage && FLayout)
        FCoverage = CoverageOf(FLayout, FQuality);
    return FCoverage;
}

void TKeptLayout::Release()
{
    if (!FLayout)
        return;
    std::lock_guard<std::recursive_mutex> Guard(Lock());
    FCoverage.reset();
    g_object_unref(FLayout);
    pango_font_description_free(FDescription);
    FLayout = nullptr;
    FDescription = nullptr;
    FText.clear();
    KeptLayouts().erase(this);
}

} // namespace FontSystem

namespace {

FontSystem::TRawMetrics RawMetrics(PangoFontDescription* Description)
{
    std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
    const char* Family = pango_font_description_get_family(Description);
    FontSystem::TMetricsKey Key { Family ? Family : "", int(pango_font_description_get_weight(Description)),
        int(pango_font_description_get_style(Description)), pango_font_description_get_size(Description),
        bool(pango_font_description_get_size_is_absolute(Description)) };
    if (const auto Found = FontSystem::MetricsCache.find(Key); Found != FontSystem::MetricsCache.end())
        return Found->second;
    FontSystem::TRawMetrics M;
    PangoContext* Context = FontSystem::NewContext(fqDefault);
    if (PangoFont* Font = pango_font_map_load_font(FontSystem::FontMap(), Context, Description)) {
        PangoFontMetrics* Metrics = pango_font_get_metrics(Font, nullptr);
        M.Ascent = pango_font_metrics_get_ascent(Metrics);
        M.Descent = pango_font_metrics_get_descent(Metrics);
        M.Height = pango_font_metrics_get_height(Metrics);
        M.CharWidth = pango_font_metrics_get_approximate_char_width(Metrics);
        pango_font_metrics_unref(Metrics);
        g_object_unref(Font);
    }
    g_object_unref(Context);
    if (FontSystem::MetricsCache.size() >= FontSystem::MetricsCacheSize)
        FontSystem::MetricsCache.clear();
    FontSystem::MetricsCache.emplace(std::move(Key), M);
    return M;
}

PangoFontDescription* NewDescription(const String& Name, TFontStyles Style, double Em)
{
    PangoFontDescription* D = pango_font_description_new();
    const std::string Family = StringToUTF8(Name);
    // A comma would start a list of families in pango's syntax.
    pango_font_description_set_family(D, Family.find(',') == std::string::npos ? Family.c_str() : "DejaVu Sans");
    pango_font_description_set_weight(D, Style & StyleBit(fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(D, Style & StyleBit(fsItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(D, Em * PANGO_SCALE);
    return D;
}

} // namespace

TFont::~TFont()
{
    Changed();
}

void TFont::Changed()
{
    if (FDescription)
        pango_font_description_free(static_cast<PangoFontDescription*>(FDescription));
    FDescription = nullptr;
    FEm = 0;
    FMetrics.reset();
}

void TFont::SetName(const String& Value)
{
    if (Value != FName) {
        FName = Value;
        Changed();
    }
}

void TFont::SetHeight(Integer Value)
{
    if (Value != FHeight) {
        FHeight = Value;
        Changed();
    }
}

Integer TFont::Size() const
{
    // Points from pixels at 96 dpi, rounded as MulDiv rounds.
    const Int64 Pixels = FHeight;
    const Int64 Points = (std::llabs(Pixels) * 72 + ScreenPixelsPerInch / 2) / ScreenPixelsPerInch;
    return Integer(Pixels < 0 ? Points : -Points);
}

void TFont::SetSize(Integer Value)
{
    const Int64 Pixels = (std::llabs(Int64(Value)) * ScreenPixelsPerInch + 36) / 72;
    SetHeight(Integer(Value < 0 ? Pixels : -Pixels));
}

void TFont::SetStyle(TFontStyles Value)
{
    if (Value != FStyle) {
        FStyle = Value;
        Changed();
    }
}

void TFont::Assign(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TFont>(Source)) {
        SetName(Other->FName);
        SetHeight(Other->FHeight);
        SetStyle(Other->FStyle);
        FColor = Other->FColor;
        FQuality = Other->FQuality;
        FCharset = Other->FCharset;
        return;
    }
    inherited::Assign(Source);
}

double TFont::EmPixels() const
{
    if (FEm > 0)
        return FEm;
    // Beyond any screen text, so a height from data costs nothing more.
    constexpr double MaxEm = 4096;
    std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
    if (FHeight < 0) {
        FEm = std::min<double>(-double(FHeight), MaxEm);
    } else {
        // A cell height: scale the em so ascent + descent fill it. A height
        // of 0 is the system's default cell of 16 pixels.
        const double Cell = FHeight == 0 ? 16 : std::min<double>(FHeight, MaxEm);
        PangoFontDescription* Probe = NewDescription(FName, FStyle, 1000);
        const FontSystem::TRawMetrics M = RawMetrics(Probe);
        pango_font_description_free(Probe);
        const double ProbeCell = double(M.Ascent + M.Descent) / PANGO_SCALE;
        FEm = ProbeCell > 0 ? std::max(1.0, std::round(Cell * 1000 / ProbeCell)) : Cell;
    }
    if (FEm < 1)
        FEm = 1;
    return FEm;
}

void* TFont::Description() const
{
    if (!FDescription) {
        const double Em = EmPixels();
        FDescription = NewDescription(FName, FStyle, Em);
    }
    return FDescription;
}

TFontMetrics TFont::Metrics() const
{
    if (FMetrics)
        return *FMetrics;
    auto* D = static_cast<PangoFontDescription*>(Description());
    std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
    const FontSystem::TRawMetrics M = RawMetrics(D);
    TFontMetrics R;
    R.Ascent = PANGO_PIXELS(M.Ascent);
    R.Descent = PANGO_PIXELS(M.Descent);
    R.ExternalLeading = std::max(0, PANGO_PIXELS(M.Height) - R.Ascent - R.Descent);
    R.AveCharWidth = PANGO_PIXELS(M.CharWidth);
    FMetrics = R;
    return R;
}

String TFont::ResolvedFamily() const
{
    auto* D = static_cast<PangoFontDescription*>(Description());
    std::lock_guard<std::recursive_mutex> Guard(FontSystem::Lock());
    String Result;
    PangoContext* Context = FontSystem::NewContext(fqDefault);
    if (PangoFont* Font = pango_font_map_load_font(FontSystem::FontMap(), Context, D)) {
        PangoFontDescription* Got = pango_font_describe(Font);
        if (const char* Family = pango_font_description_get_family(Got))
            Result = UTF8ToString(Family);
        pango_font_description_free(Got);
        g_object_unref(Font);
    }
    g_object_unref(Context);
    return Result;
}
