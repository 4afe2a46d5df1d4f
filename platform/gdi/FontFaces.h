// The machine's fonts as font choosers list them: family names, and each
// face of a family with its sizes and the charsets whose letters it has.
// They come from fontconfig's own configuration for the user (what
// fc-list lists; FONTCONFIG_FILE applies), read once on first use; text is
// still drawn through the built-in configuration of platform/gdi/Font.h, which may
// put a stand-in in a listed face's place.
//
//     EnumFontFaces(u"Liberation Sans", [](const TFontFace& Face) {
//         if (Face.Scalable()) ...              // any size
//         for (double Px : Face.PixelSizes()) ... // a bitmap face's sizes
//         return true;                         // false stops
//     });
#pragma once
#include "platform/rtl/Types.h"
#include <functional>
#include <vector>

// One face, as an enumeration hands it to its procedure: valid only
// during that call.
class TFontFace {
public:
    // Outlines (TrueType, OpenType, Type 1): drawn at any size.
    bool Scalable() const { return FScalable; }
    // A bitmap face's sizes: the em in pixels of each, as the face gives
    // them; none for a scalable face.
    const std::vector<double>& PixelSizes() const { return FPixelSizes; }
    // True when the face can show Charset's text: it has every letter of
    // the charset's code page; the symbol charset when it is a symbol font.
    bool HasCharset(Integer Charset) const;

private:
    friend struct TFontFaceAccess;
    bool FScalable = false;
    bool FSymbol = false;
    std::vector<double> FPixelSizes;
    const void* FCoverage = nullptr; // the face's FcCharSet
};

using TFontFaceProc = std::function<bool(const TFontFace& Face)>;

// The first name of every face's family, each once, in no set order.
std::vector<String> FontFamilyNames();
// Proc for each face whose family names include Family (case ignored),
// until Proc answers false. Proc may enumerate again.
void EnumFontFaces(const String& Family, const TFontFaceProc& Proc);
