/*
 * Writes a TRichDocument as RTF bytes. TRtfWriter::Write first gathers the font and colour tables
 * from the runs, adding the Symbol font when a paragraph is bulleted, and writes the header
 * holding them. It then walks each run's characters: at a paragraph mark it writes the next
 * paragraph's properties, it writes character properties only when the format changes, it opens
 * and closes hyperlink fields around link text, and it writes objects at object marks. FWritten
 * holds the format in force between CharProps and ParaProps, and FInLink records whether a field
 * is open. AppendRtfPicture writes one \pict group in hex and can be called on its own.
 */
#include "platform/richedit/RtfWriter.h"
#include <algorithm>
#include <optional>
#include <string>
#include <tuple>

namespace {

// One font-table entry; two runs share an entry only when name, charset and pitch all match.
struct TFontKey {
    String Name;
    Byte Charset;
    Byte Pitch;
    bool operator==(const TFontKey&) const = default;
};

// Font of the \'b7 bullet; it enters the table only when some paragraph is bulleted.
const TFontKey SymbolFont { u"Symbol", 2, VARIABLE_PITCH };

class TRtfWriter {
public:
    TRtfWriter(const TRichDocument& Doc, const TRtfWriteOptions& Options)
        : FDoc(Doc)
        , FOptions(Options)
    { }

    RawBytes Write();

private:
    void CollectTables();
    Integer FontIndex(const TFontKey& Key) const;
    Integer ColorIndex(TColor Color) const;
    void Header();
    void ParaProps(const TRichParaFormat& P);
    void CharProps(const TRichCharFormat& F);
    void Char(Char C);
    void Object(const TRichObject& Object);
    void Picture(const TRichPicture& Picture);
    void OpenLink(const String& Target);
    void CloseLink();
    void Word(std::string_view W)
    {
        FOut += '\\';
        FOut += W;
    }
    void Word(std::string_view W, Int64 N)
    {
        Word(W);
        FOut += std::to_string(N);
    }

    const TRichDocument& FDoc;
    TRtfWriteOptions FOptions;
    RawBytes FOut;
    std::vector<TFontKey> FFonts;
    std::vector<TColor> FColors;
    // When empty, the next CharProps writes the format in full, even if it equals the last one.
    std::optional<TRichCharFormat> FWritten; // the character format in force
    bool FInLink = false;
};

// Only the low two bits of PitchAndFamily are kept, so runs that differ only in family share one
// font entry.
TFontKey KeyOf(const TRichCharFormat& F)
{
    return { F.FaceName, F.Charset, Byte(F.PitchAndFamily & 3) };
}

// Entries keep their order of first appearance, so index 0 is the first run's font, which the
// header names as default with \deff0. A colour is collected only when its auto flag is clear, the
// same test CharProps uses before looking it up.
void TRtfWriter::CollectTables()
{
    for (const auto& Run : FDoc.Runs()) {
        const TFontKey Key = KeyOf(Run.Format);
        if (std::find(FFonts.begin(), FFonts.end(), Key) == FFonts.end())
            FFonts.push_back(Key);
        for (auto [Auto, Color] : { std::pair { CFE_AUTOCOLOR, Run.Format->TextColor },
                 std::pair { CFE_AUTOBACKCOLOR, Run.Format->BackColor } })
            if (!(Run.Format->Effects & Auto) && std::find(FColors.begin(), FColors.end(), Color) == FColors.end())
                FColors.push_back(Color);
    }
    const bool Bullets = std::any_of(FDoc.Paras().begin(), FDoc.Paras().end(),
        [](const auto& P) { return P.Format->Numbering == PFN_BULLET; });
    if (Bullets && std::find(FFonts.begin(), FFonts.end(), SymbolFont) == FFonts.end())
        FFonts.push_back(SymbolFont);
}

// Precondition: Key was collected by CollectTables.
Integer TRtfWriter::FontIndex(const TFontKey& Key) const
{
    return Integer(std::find(FFonts.begin(), FFonts.end(), Key) - FFonts.begin());
}

Integer TRtfWriter::ColorIndex(TColor Color) const
{
    // Plus one because the colour table opens with an empty auto entry, so the first collected
    // colour is written as \cf1.
    return Integer(std::find(FColors.begin(), FColors.end(), Color) - FColors.begin()) + 1;
}

void TRtfWriter::Char(::Char C)
{
    if (C == u'\\' || C == u'{' || C == u'}') {
        FOut += '\\';
        FOut += char(C);
    } else if (C == u'\t') {
        FOut += "\\tab ";
    } else if (C == u'\v') {
        FOut += "\\line ";
    } else if (C >= 0x20 && C < 0x7F) {
        FOut += char(C);
    } else {
        // Signed 16 bits, as the format takes them.
        FOut += "\\u" + std::to_string(Integer(int16_t(C))) + "?";
    }
}

void TRtfWriter::Header()
{
    FOut += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (size_t I = 0; I < FFonts.size(); ++I) {
        FOut += "{";
        Word("f", Integer(I));
        Word("fnil");
        Word("fcharset", FFonts[I].Charset);
        // A pitch of 0 is the default and needs no \fprq.
        if (FFonts[I].Pitch)
            Word("fprq", FFonts[I].Pitch);
        FOut += ' ';
        // A name is text of the font table, where \tab and \line mean
        // nothing: control characters go by number.
        for (::Char C : FFonts[I].Name)
            if (C == u';')
                FOut += "\\'3b";
            else if (C < 0x20)
                FOut += "\\u" + std::to_string(Integer(C)) + "?";
            else
                Char(C);
        // The semicolon ends a font name, which is why a ';' inside the name is written as \'3b.
        FOut += ";}";
    }
    // The lone ";" is entry 0, the automatic colour.
    FOut += "}\r\n{\\colortbl ;";
    for (TColor C : FColors) {
        // TColor holds red in the low byte, then green, then blue: 0x0000FF gives
        // \red255\green0\blue0.
        Word("red", C & 0xFF);
        Word("green", C >> 8 & 0xFF);
        Word("blue", C >> 16 & 0xFF);
        FOut += ';';
    }
    FOut += "}\r\n";
}

// \pard resets all paragraph properties, so every paragraph states its format in full.
void TRtfWriter::ParaProps(const TRichParaFormat& P)
{
    Word("pard");
    switch (P.Alignment) {
    case PFA_RIGHT: Word("qr"); break;
    case PFA_CENTER: Word("qc"); break;
    case PFA_JUSTIFY: Word("qj"); break;
    default: break;
    }
    // RTF's \li is the indent of the lines after the first and \fi is the first line relative to
    // it. StartIndent 360 with Offset 720 gives \li1080\fi-720, so the first line still starts at
    // 360.
    if (P.StartIndent + P.Offset)
        Word("li", Int64(P.StartIndent) + P.Offset);
    if (P.Offset)
        Word("fi", -Int64(P.Offset));
    if (P.RightIndent)
        Word("ri", P.RightIndent);
    if (P.SpaceBefore)
        Word("sb", P.SpaceBefore);
    if (P.SpaceAfter)
        Word("sa", P.SpaceAfter);
    // Rules 1 and 2 are one-and-a-half and double spacing. Rule 3 is at least LineSpacing, and
    // rule 4 is exactly LineSpacing, written negative. Rule 5 counts twentieths of a line: 30
    // times 12 gives \sl360, which \slmult1 reads as 1.5 lines.
    switch (P.LineSpacingRule) {
    case 1: Word("sl", 360), Word("slmult", 1); break;
    case 2: Word("sl", 480), Word("slmult", 1); break;
    case 3: Word("sl", P.LineSpacing); break;
    case 4: Word("sl", -Int64(P.LineSpacing)); break;
    case 5: Word("sl", Int64(P.LineSpacing) * 12), Word("slmult", 1); break;
    default: break;
    }
    for (Integer I = 0; I < P.TabCount; ++I) {
        static constexpr std::string_view Kinds[] = { "", "tqc", "tqr", "tqdec" };
        // The high byte of each tab entry holds its kind. Kind 0 is a left tab and needs no word,
        // and kinds outside 1 to 3 are also written as plain \tx.
        const Integer Kind = P.Tabs[size_t(I)] >> 24 & 0xFF;
        if (Kind >= 1 && Kind <= 3)
            Word(Kinds[Kind]);
        Word("tx", P.TabPosition(I));
    }
    // The space ends the last control word before any text.
    FOut += ' ';
    // \pntext carries a visible bullet for readers that ignore \pn. \*\pn is the skippable list
    // description. Any other numbering is written as a plain decimal list.
    if (P.Numbering == PFN_BULLET) {
        const Integer F = FontIndex(SymbolFont);
        FOut += "{\\pntext\\f" + std::to_string(F) + "\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf" + std::to_string(F) +
            "\\pnindent0{\\pntxtb\\'b7}}";
    } else if (P.Numbering) {
        FOut += "{\\*\\pn\\pnlvlbody\\pndec}";
    }
    // A new paragraph's own words may have reset nothing of the
    // characters, but a field or a group around them may have: the next
    // character says its format again.
    FWritten.reset();
}

// \plain resets every character property, so each change restates the whole format. Height and
// Offset are divided by 10, so Height 220 gives \fs22 and Offset -35 gives \dn3.
void TRtfWriter::CharProps(const TRichCharFormat& F)
{
    if (FWritten && *FWritten == F)
        return;
    // LibreOffice drops the raised text and the paragraph mark after it
    // when \plain alone ends a super- or subscript.
    if (FWritten && (FWritten->Effects & (CFE_SUBSCRIPT | CFE_SUPERSCRIPT)))
        Word("nosupersub");
    Word("plain");
    Word("f", FontIndex(KeyOf(F)));
    Word("fs", F.Height / 10);
    if (F.Effects & CFE_BOLD)
        Word("b");
    if (F.Effects & CFE_ITALIC)
        Word("i");
    if (F.Effects & CFE_UNDERLINE)
        Word("ul");
    if (F.Effects & CFE_STRIKEOUT)
        Word("strike");
    if (F.Effects & CFE_HIDDEN)
        Word("v");
    if (F.Effects & CFE_PROTECTED)
        Word("protect");
    if (F.Effects & CFE_DISABLED)
        Word("disabled");
    if (F.Effects & CFE_SUBSCRIPT)
        Word("sub");
    if (F.Effects & CFE_SUPERSCRIPT)
        Word("super");
    if (F.Offset > 0)
        Word("up", F.Offset / 10);
    else if (F.Offset < 0)
        Word("dn", -F.Offset / 10);
    if (!(F.Effects & CFE_AUTOCOLOR))
        Word("cf", ColorIndex(F.TextColor));
    if (!(F.Effects & CFE_AUTOBACKCOLOR))
        Word("highlight", ColorIndex(F.BackColor));
    FOut += ' ';
    FWritten = F;
}

void TRtfWriter::OpenLink(const String& Target)
{
    // The field leaves three groups open (field, fldrslt and the inner result group), which
    // CloseLink's "}}}" closes. A target starting with '#' becomes a \l bookmark argument.
    FOut += "{\\field{\\*\\fldinst{HYPERLINK ";
    StringView T = Target;
    if (!T.empty() && T[0] == u'#') {
        FOut += "\\\\l ";
        T.remove_prefix(1);
    }
    FOut += '"';
    for (::Char C : T)
        if (C == u'"')
            FOut += "%22";
        else
            Char(C);
    FOut += "\"}}{\\fldrslt{";
    FInLink = true;
}

void TRtfWriter::CloseLink()
{
    // Does nothing when no field is open, so Write can call it before every character.
    if (!FInLink)
        return;
    FOut += "}}}";
    FInLink = false;
}

void TRtfWriter::Picture(const TRichPicture& P)
{
    AppendRtfPicture(FOut, P);
}

void TRtfWriter::Object(const TRichObject& O)
{
    if (FOptions.NoObjects)
        return;
    // Source is raw RTF appended as it stands. Without it the object's picture is written; with
    // neither, the object mark produces no output.
    if (O.Kind == rokObject && !O.Source.empty())
        FOut += O.Source;
    else if (O.Picture.Format != rpfNone && !O.Picture.Data.empty())
        Picture(O.Picture);
}

// Expects Paras() to hold one entry more than there are paragraph marks, and Objects() one entry
// per object mark, in text order.
RawBytes TRtfWriter::Write()
{
    CollectTables();
    Header();
    const String& T = FDoc.Text();
    size_t Para = 0;
    size_t NextObject = 0;
    ParaProps(FDoc.Paras()[0].Format);
    for (size_t R = 0; R < FDoc.Runs().size(); ++R) {
        const TRichCharFormat& F = FDoc.Runs()[R].Format;
        const bool Link = (F.Effects & CFE_LINK) && !F.LinkTarget.empty();
        for (Integer I = FDoc.Runs()[R].Start; I < FDoc.RunEnd(R); ++I) {
            const ::Char C = T[size_t(I)];
            // Paragraph and object marks never go inside a field: the field closes before them and
            // a new one opens for the link text after them.
            const bool InLink = Link && C != ParagraphMark && C != ObjectMark;
            if (!InLink)
                CloseLink();
            // The format goes before a link's field, so the field's result
            // holds text only (some readers drop the link at a \plain in
            // it) and the format is still in force after the field.
            CharProps(F);
            if (InLink && !FInLink)
                OpenLink(F.LinkTarget);
            if (C == ParagraphMark) {
                FOut += "\\par\r\n";
                ParaProps(FDoc.Paras()[++Para].Format);
            } else if (C == ObjectMark) {
                Object(FDoc.Objects()[NextObject++]);
            } else {
                Char(C);
            }
        }
        // Closing at each run's end means a field never spans two runs, even when neighbouring
        // runs share a target.
        CloseLink();
    }
    FOut += "}\r\n";
    // FOut is moved out, so a writer produces its bytes once.
    return std::move(FOut);
}

}

RawBytes WriteRtf(const TRichDocument& Doc, const TRtfWriteOptions& Options)
{
    return TRtfWriter(Doc, Options).Write();
}

void AppendRtfPicture(RawBytes& Out, const TRichPicture& P)
{
    // Kinds is indexed by the picture format; callers such as Object skip rpfNone.
    static constexpr std::string_view Kinds[] = { "", "pngblip", "jpegblip", "dibitmap0" };
    // WithValue false writes a bare word such as \pngblip with no number.
    const auto Word = [&Out](std::string_view Name, Integer Value = 0, bool WithValue = true) {
        Out += '\\';
        Out += Name;
        if (WithValue)
            Out += std::to_string(Value);
    };
    Out += "{\\pict";
    Word(Kinds[P.Format], 0, false);
    Word("picw", P.Width);
    Word("pich", P.Height);
    if (P.GoalWidth)
        Word("picwgoal", P.GoalWidth);
    if (P.GoalHeight)
        Word("pichgoal", P.GoalHeight);
    if (P.ScaleX != 100)
        Word("picscalex", P.ScaleX);
    if (P.ScaleY != 100)
        Word("picscaley", P.ScaleY);
    Out += "\r\n";
    static constexpr char Hex[] = "0123456789abcdef";
    // Each byte becomes two lowercase hex digits, with a line break after every 64 bytes (128
    // digits).
    for (size_t I = 0; I < P.Data.size(); ++I) {
        Out += Hex[Byte(P.Data[I]) >> 4];
        Out += Hex[Byte(P.Data[I]) & 15];
        if (I % 64 == 63)
            Out += "\r\n";
    }
    Out += '}';
}
