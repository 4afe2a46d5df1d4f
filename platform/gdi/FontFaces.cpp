#include "platform/gdi/FontFaces.h"
#include "platform/gdi/Charsets.h"
#include "platform/rtl/CodePageDecoder.h"
#include "platform/rtl/Units.h"
#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <mutex>
#include <set>
#include <unordered_map>

struct TFontFaceAccess {
    static TFontFace Make(FcPattern* P)
    {
        TFontFace Face;
        FcBool Scalable = FcFalse;
        Face.FScalable = FcPatternGetBool(P, FC_SCALABLE, 0, &Scalable) == FcResultMatch && Scalable;
        FcBool Symbol = FcFalse;
        Face.FSymbol = FcPatternGetBool(P, FC_SYMBOL, 0, &Symbol) == FcResultMatch && Symbol;
        double Px = 0;
        for (int I = 0; !Face.FScalable && FcPatternGetDouble(P, FC_PIXEL_SIZE, I, &Px) == FcResultMatch; ++I)
            Face.FPixelSizes.push_back(Px);
        FcCharSet* Coverage = nullptr;
        if (FcPatternGetCharSet(P, FC_CHARSET, 0, &Coverage) == FcResultMatch)
            Face.FCoverage = Coverage;
        return Face;
    }
};

namespace {

std::recursive_mutex& Lock()
{
    static std::recursive_mutex M;
    return M;
}

// Every face, read once: only what the choosers ask about.
FcFontSet* TheFaces = nullptr;
// The letters of each charset, made when first asked for.
std::unordered_map<Integer, FcCharSet*> TheLetters;

FcFontSet* Faces()
{
    if (TheFaces)
        return TheFaces;
    // A configuration of our own, freed after the listing (the faces keep
    // what they hold): the process-wide one belongs to whoever draws.
    if (FcConfig* Config = FcInitLoadConfigAndFonts()) {
        FcPattern* All = FcPatternCreate();
        FcObjectSet* Objects = FcObjectSetBuild(FC_FAMILY, FC_SCALABLE, FC_PIXEL_SIZE, FC_SYMBOL, FC_CHARSET, nullptr);
        TheFaces = FcFontList(Config, All, Objects);
        FcObjectSetDestroy(Objects);
        FcPatternDestroy(All);
        FcConfigDestroy(Config);
    }
    if (!TheFaces)
        TheFaces = FcFontSetCreate();
    return TheFaces;
}

// The writing systems of ISO 15924 codes ("Hani Hira Kana").
std::vector<GUnicodeScript> ScriptsOf(std::string_view Codes)
{
    std::vector<GUnicodeScript> Scripts;
    for (size_t At = 0; At + 4 <= Codes.size(); At += 5)
        Scripts.push_back(g_unicode_script_from_iso15924(guint32(Byte(Codes[At])) << 24 |
            guint32(Byte(Codes[At + 1])) << 16 | guint32(Byte(Codes[At + 2])) << 8 | guint32(Byte(Codes[At + 3]))));
    return Scripts;
}

// Adds Text when it is one character, a letter of one of Scripts (a byte
// that stands for nothing reads as U+FFFD, which is none).
void AddLetter(FcCharSet* Letters, const String& Text, const std::vector<GUnicodeScript>& Scripts)
{
    char32_t C = 0;
    if (Text.size() == 1)
        C = Text[0];
    else if (Text.size() == 2 && Text[0] >= 0xD800 && Text[0] < 0xDC00 && Text[1] >= 0xDC00 && Text[1] < 0xE000)
        C = 0x10000 + ((char32_t(Text[0]) - 0xD800) << 10) + (char32_t(Text[1]) - 0xDC00);
    if (C && g_unichar_isalpha(gunichar(C)) &&
        std::find(Scripts.begin(), Scripts.end(), g_unichar_get_script(gunichar(C))) != Scripts.end())
        FcCharSetAddChar(Letters, C);
}

// The letters of Info's writing systems among those its code page's bytes
// stand for: each byte alone, and after a lead byte of a double-byte page
// each byte that may follow it. Empty when the page cannot be read here.
FcCharSet* MakeLetters(const TCharsetInfo& Info)
{
    FcCharSet* Letters = FcCharSetCreate();
    const std::vector<GUnicodeScript> Scripts = ScriptsOf(Info.LetterScripts);
    if (Info.CodePage == 0 || Scripts.empty() || !CodePageKnown(Info.CodePage))
        return Letters;
    TCodePageDecoder Decoder(Info.CodePage);
    String Out;
    for (unsigned Lead = 0; Lead < 256; ++Lead) {
        const char First = char(Lead);
        Out.clear();
        Decoder.Feed(std::string_view(&First, 1), Out);
        // A lead byte is carried, waiting for the rest of its character,
        // and the end of the text finds it unfinished.
        const bool Waited = Out.empty();
        Decoder.Finish(Out);
        if (!Waited || Out != u"\uFFFD") {
            AddLetter(Letters, Out, Scripts);
            continue;
        }
        for (unsigned Trail = 0x30; Trail < 256; ++Trail) {
            const char Pair[2] = { First, char(Trail) };
            Out.clear();
            Decoder.Feed(std::string_view(Pair, 2), Out);
            Decoder.Finish(Out);
            AddLetter(Letters, Out, Scripts);
        }
    }
    return Letters;
}

FcCharSet* Letters(const TCharsetInfo& Info)
{
    FcCharSet*& Set = TheLetters[Info.Charset];
    if (!Set)
        Set = MakeLetters(Info);
    return Set;
}

bool HasFamily(FcPattern* Face, const FcChar8* Family)
{
    FcChar8* Name = nullptr;
    for (int I = 0; FcPatternGetString(Face, FC_FAMILY, I, &Name) == FcResultMatch; ++I)
        if (FcStrCmpIgnoreCase(Name, Family) == 0)
            return true;
    return false;
}

void DoneFontFaces()
{
    std::lock_guard<std::recursive_mutex> Guard(Lock());
    if (TheFaces)
        FcFontSetDestroy(TheFaces);
    TheFaces = nullptr;
    for (auto& [Charset, Set] : TheLetters)
        FcCharSetDestroy(Set);
    TheLetters.clear();
}

} // namespace

X_UNIT(Gdi_FontFaces, "Gdi.FontFaces", {}, nullptr, &DoneFontFaces)

bool TFontFace::HasCharset(Integer Charset) const
{
    if (Charset == SYMBOL_CHARSET)
        return FSymbol;
    const TCharsetInfo* Info = FindCharset(Charset);
    if (!Info || !FCoverage)
        return false;
    std::lock_guard<std::recursive_mutex> Guard(Lock());
    FcCharSet* Wanted = Letters(*Info);
    return FcCharSetCount(Wanted) > 0 && FcCharSetIsSubset(Wanted, static_cast<const FcCharSet*>(FCoverage));
}

std::vector<String> FontFamilyNames()
{
    std::lock_guard<std::recursive_mutex> Guard(Lock());
    FcFontSet* Set = Faces();
    std::set<std::string> Seen;
    std::vector<String> Names;
    for (int I = 0; I < Set->nfont; ++I) {
        FcChar8* Family = nullptr;
        if (FcPatternGetString(Set->fonts[I], FC_FAMILY, 0, &Family) == FcResultMatch && Family &&
            Seen.insert(reinterpret_cast<const char*>(Family)).second)
            Names.push_back(UTF8ToString(reinterpret_cast<const char*>(Family)));
    }
    return Names;
}

void EnumFontFaces(const String& Family, const TFontFaceProc& Proc)
{
    const UTF8String Name = StringToUTF8(Family);
    std::lock_guard<std::recursive_mutex> Guard(Lock());
    FcFontSet* Set = Faces();
    for (int I = 0; I < Set->nfont; ++I)
        if (HasFamily(Set->fonts[I], reinterpret_cast<const FcChar8*>(Name.c_str())))
            if (!Proc(TFontFaceAccess::Make(Set->fonts[I])))
                return;
}
