// The tolerant reader of the text form: text to a tree of TTextObject.
#include "platform/rtl/ComponentText.h"
#include "platform/rtl/StrUtils.h"
#include <cmath>

namespace {
// tkEnd marks the end of the text and is the default kind of a new token.
enum TTokenKind { tkEnd, tkSymbol, tkIdentTok, tkIntTok, tkFloatTok, tkStringTok };

// Int and Big follow the loader's rule: a value above INT64_MAX is kept as its bit pattern with
// Big set.
struct TToken {
    TTokenKind Kind = tkEnd;
    Char Symbol = 0;
    String Text;
    Int64 Int = 0;
    bool Big = false;
    double Float = 0;
    Integer Line = 1;
};

// Any code unit at or above 0x80 counts as a letter, with no further check.
bool IsIdentStart(Char C)
{
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_' || C >= 0x80;
}
bool IsIdentChar(Char C)
{
    return IsIdentStart(C) || (C >= u'0' && C <= u'9');
}
bool IsDigit(Char C)
{
    return C >= u'0' && C <= u'9';
}
// -1 marks a non-hex character, and the callers test for it.
int HexValue(Char C)
{
    if (C >= u'0' && C <= u'9')
        return C - u'0';
    if (C >= u'a' && C <= u'f')
        return C - u'a' + 10;
    if (C >= u'A' && C <= u'F')
        return C - u'A' + 10;
    return -1;
}

// A recursive-descent parser with one token of lookahead in FTok. The constructor reads the first
// token, and each Parse method starts on the first token of its construct and leaves FTok on the
// token after it. FTreeLeft, charged as nodes are made, bounds the size of the whole tree.
class TParser {
public:
    TParser(StringView Text, Integer MaxDepth, Int64 MaxTreeBytes)
        : FText(Text)
        , FMaxDepth(MaxDepth)
        , FTreeLeft(MaxTreeBytes)
    {
        Next();
    }

    // Anything after the root's "end" is an error, so the text holds exactly one root object.
    TTextObject ParseRoot()
    {
        TTextObject Root = ParseObject(0);
        if (FTok.Kind != tkEnd)
            Error(u"Text after the final end");
        return Root;
    }

private:
    StringView FText;
    size_t FPos = 0;
    Integer FLine = 1;
    Integer FMaxDepth;
    // What the tree may still take; negative: no bound.
    Int64 FTreeLeft;
    TToken FTok;

    // Counts a node of the tree before it is made. Nodes sit in vectors
    // that grow by doubling, so each counts twice its size.
    void Charge(size_t NodeSize, size_t TextUnits = 0)
    {
        // Example: a 100-byte node with a 5-unit string costs 2*100 + 5*2 = 210.
        if (FTreeLeft < 0)
            return;
        const Int64 Cost = Int64(2 * NodeSize + TextUnits * sizeof(Char));
        if (Cost > FTreeLeft)
            Error(u"The text holds more than a load may hold");
        FTreeLeft -= Cost;
    }

    [[noreturn]] void Error(const String& Message, Integer Line = 0) const
    {
        throw EParserError(Message + u" on line " + IntToStr(Line ? Line : FTok.Line));
    }

    // Returns 0 past the end. 0 is no letter, digit or quote, so lookahead checks fail there.
    Char Peek(size_t Ahead = 0) const { return FPos + Ahead < FText.size() ? FText[FPos + Ahead] : Char(0); }
    bool AtEnd() const { return FPos >= FText.size(); }

    // Every code unit up to and including space is blank, control characters among them.
    void SkipBlanks()
    {
        while (!AtEnd() && FText[FPos] <= u' ') {
            // CR LF, LF and CR alone each end a line.
            if (FText[FPos] == u'\n' || (FText[FPos] == u'\r' && Peek(1) != u'\n'))
                ++FLine;
            ++FPos;
        }
    }

    // A sign starts a number only when a digit, "." or letter follows, as in -5 or +INF. Otherwise
    // it becomes a symbol, which ParseValue uses to join strings.
    void Next()
    {
        SkipBlanks();
        // Clears the previous token's fields before the new token is read.
        FTok = TToken();
        FTok.Line = FLine;
        if (AtEnd())
            return;
        Char C = FText[FPos];
        if (IsIdentStart(C)) {
            size_t Start = FPos;
            while (!AtEnd() && IsIdentChar(FText[FPos]))
                ++FPos;
            FTok.Kind = tkIdentTok;
            FTok.Text = String(FText.substr(Start, FPos - Start));
        } else if (C == u'\'' || C == u'#') {
            ReadString();
        } else if (C == u'$') {
            ReadHex();
        } else if (IsDigit(C) ||
            ((C == u'-' || C == u'+') && (IsDigit(Peek(1)) || Peek(1) == u'.' || IsIdentStart(Peek(1))))) {
            ReadNumber();
        } else {
            FTok.Kind = tkSymbol;
            FTok.Symbol = C;
            ++FPos;
        }
    }

    // A string is a run of quoted parts and #codes with no blanks between them: 'a'#13#10'b' gives
    // a, CR, LF, b. A doubled quote inside quotes gives one quote, and a quoted part cannot cross
    // a line break.
    void ReadString()
    {
        String S;
        while (!AtEnd()) {
            Char C = FText[FPos];
            if (C == u'\'') {
                ++FPos;
                while (true) {
                    if (AtEnd() || FText[FPos] == u'\r' || FText[FPos] == u'\n')
                        Error(u"Unterminated string");
                    if (FText[FPos] == u'\'') {
                        if (Peek(1) == u'\'') {
                            S += u'\'';
                            FPos += 2;
                            continue;
                        }
                        ++FPos;
                        break;
                    }
                    S += FText[FPos++];
                }
            } else if (C == u'#') {
                ++FPos;
                UInt64 Code = 0;
                size_t Digits = 0;
                if (Peek() == u'$') {
                    ++FPos;
                    // The loop stops as soon as Code passes 0xFFFF, so a long digit run cannot
                    // overflow. #0000065 still gives 65, while #65536 fails.
                    while (!AtEnd() && HexValue(FText[FPos]) >= 0 && Code <= 0xFFFF) {
                        Code = Code * 16 + UInt64(HexValue(FText[FPos++]));
                        ++Digits;
                    }
                } else {
                    while (!AtEnd() && IsDigit(FText[FPos]) && Code <= 0xFFFF) {
                        Code = Code * 10 + UInt64(FText[FPos++] - u'0');
                        ++Digits;
                    }
                }
                if (Digits == 0 || Code > 0xFFFF)
                    Error(u"Invalid character code");
                S += Char(Code);
            } else {
                break;
            }
        }
        FTok.Kind = tkStringTok;
        FTok.Text = std::move(S);
    }

    // At most 16 digits. A value above INT64_MAX keeps its bit pattern with Big set:
    // $8000000000000000 gives Int INT64_MIN with Big set.
    void ReadHex()
    {
        ++FPos;
        UInt64 V = 0;
        size_t Digits = 0;
        while (!AtEnd() && HexValue(FText[FPos]) >= 0) {
            if (++Digits > 16)
                Error(u"Number too large");
            V = V * 16 + UInt64(HexValue(FText[FPos++]));
        }
        if (Digits == 0)
            Error(u"Invalid hexadecimal number");
        FTok.Kind = tkIntTok;
        FTok.Int = Int64(V);
        FTok.Big = V > UInt64(INT64_MAX);
    }

    // A "." counts only when a digit follows, so "1." leaves "." as the next token. An "e" counts
    // only before digits, so "1e" reads as 1 followed by the identifier e.
    void ReadNumber()
    {
        size_t Start = FPos;
        if (Peek() == u'-' || Peek() == u'+')
            ++FPos;
        if (IsIdentStart(Peek())) {
            // Signed infinity, as the writer spells it.
            size_t IdStart = FPos;
            while (!AtEnd() && IsIdentChar(FText[FPos]))
                ++FPos;
            if (!SameText(FText.substr(IdStart, FPos - IdStart), u"INF"))
                Error(u"Invalid number");
            FTok.Kind = tkFloatTok;
            FTok.Float = FText[Start] == u'-' ? -HUGE_VAL : HUGE_VAL;
            return;
        }
        bool IsFloat = false;
        while (!AtEnd() && IsDigit(FText[FPos]))
            ++FPos;
        if (Peek() == u'.' && IsDigit(Peek(1))) {
            IsFloat = true;
            ++FPos;
            while (!AtEnd() && IsDigit(FText[FPos]))
                ++FPos;
        }
        if (Peek() == u'e' || Peek() == u'E') {
            size_t Exp = FPos + 1;
            if (Exp < FText.size() && (FText[Exp] == u'+' || FText[Exp] == u'-'))
                ++Exp;
            if (Exp < FText.size() && IsDigit(FText[Exp])) {
                IsFloat = true;
                FPos = Exp;
                while (!AtEnd() && IsDigit(FText[FPos]))
                    ++FPos;
            }
        }
        String Number(FText.substr(Start, FPos - Start));
        if (IsFloat) {
            if (!TryTextToFloat(Number, FTok.Float))
                Error(u"Invalid number " + Number);
            FTok.Kind = tkFloatTok;
            return;
        }
        FTok.Kind = tkIntTok;
        bool Negative = Number[0] == u'-';
        UInt64 U = 0;
        // The sign is skipped and the magnitude is built unsigned, checked before each step.
        // 18446744073709551616 fails on its last digit.
        for (Char C : Number) {
            if (!IsDigit(C))
                continue;
            if (U > (UINT64_MAX - UInt64(C - u'0')) / 10)
                Error(u"Number too large");
            U = U * 10 + UInt64(C - u'0');
        }
        // A negative value may reach 2^63, so -9223372036854775808 gives INT64_MIN. Negative
        // numbers never set Big.
        if (Negative) {
            if (U > UInt64(INT64_MAX) + 1)
                Error(u"Number too large");
            FTok.Int = Int64(0 - U);
        } else {
            FTok.Int = Int64(U);
            FTok.Big = U > UInt64(INT64_MAX);
        }
    }

    bool IsSymbol(Char C) const { return FTok.Kind == tkSymbol && FTok.Symbol == C; }
    bool IsWord(StringView W) const { return FTok.Kind == tkIdentTok && SameText(FTok.Text, W); }

    void Expect(Char C)
    {
        if (!IsSymbol(C))
            Error(FTok.Kind == tkEnd ? String(u"Unexpected end of text") : u"'" + String(1, C) + u"' expected");
        Next();
    }

    String ExpectIdent(const char16_t* What)
    {
        if (FTok.Kind != tkIdentTok)
            Error(FTok.Kind == tkEnd ? String(u"Unexpected end of text") : String(What) + u" expected");
        String S = FTok.Text;
        Next();
        return S;
    }

    // Name(.Name)*, for property names and identifier values.
    String DottedName(const char16_t* What)
    {
        String S = ExpectIdent(What);
        while (IsSymbol(u'.')) {
            Next();
            S += u'.' + ExpectIdent(What);
        }
        return S;
    }

    // The root is depth 0. Each nested object, list or collection adds 1, so MaxDepth 0 allows
    // only a root with scalar, set or binary values.
    void CheckDepth(Integer Depth) const
    {
        if (Depth > FMaxDepth)
            Error(u"Nesting too deep");
    }

    bool AtObjectStart() const { return IsWord(u"object") || IsWord(u"inherited") || IsWord(u"inline"); }

    // Accepts "object Name: Class" or "object Class". The words inherited and inline instead set
    // Kind, and the block that follows parses the same way.
    TTextObject ParseObject(Integer Depth)
    {
        CheckDepth(Depth);
        Charge(sizeof(TTextObject));
        TTextObject Obj;
        Obj.Line = FTok.Line;
        if (IsWord(u"inherited"))
            Obj.Kind = okInheritedBlock;
        else if (IsWord(u"inline"))
            Obj.Kind = okInlineBlock;
        else if (!IsWord(u"object"))
            Error(FTok.Kind == tkEnd ? String(u"Unexpected end of text") : String(u"object expected"));
        Next();
        String First = ExpectIdent(u"Class name");
        if (IsSymbol(u':')) {
            Next();
            Obj.Name = std::move(First);
            Obj.ClassName = ExpectIdent(u"Class name");
        } else {
            Obj.ClassName = std::move(First);
        }
        if (IsSymbol(u'[')) { // the position of an inherited child; not needed here
            Next();
            if (FTok.Kind != tkIntTok)
                Error(u"Integer expected");
            Next();
            Expect(u']');
        }
        // Children and properties may interleave, and each keeps its own order.
        while (!IsWord(u"end")) {
            if (FTok.Kind == tkEnd)
                Error(u"Unexpected end of text");
            if (AtObjectStart())
                Obj.Children.push_back(ParseObject(Depth + 1));
            else
                Obj.Props.push_back(ParseProp(Depth));
        }
        Next();
        return Obj;
    }

    TTextProp ParseProp(Integer Depth)
    {
        // The value part is left out here because ParseValue charges it.
        Charge(sizeof(TTextProp) - sizeof(TTextValue));
        TTextProp P;
        P.Line = FTok.Line;
        P.Name = DottedName(u"Property name");
        Expect(u'=');
        P.Value = ParseValue(Depth);
        return P;
    }

    TTextValue ParseValue(Integer Depth)
    {
        // The text of the first string is charged here. Parts joined with "+" are charged as they
        // are added: 'ab' + 'cd' gives "abcd".
        Charge(sizeof(TTextValue), FTok.Kind == tkStringTok ? FTok.Text.size() : 0);
        TTextValue V;
        V.Line = FTok.Line;
        switch (FTok.Kind) {
        // Error never returns, so this case does not fall through.
        case tkEnd: Error(u"Unexpected end of text");
        case tkIntTok:
            V.Kind = vkInteger;
            V.Int = FTok.Int;
            V.Big = FTok.Big;
            Next();
            return V;
        case tkFloatTok:
            V.Kind = vkFloat;
            V.Float = FTok.Float;
            Next();
            return V;
        case tkStringTok:
            V.Kind = vkString;
            V.Text = FTok.Text;
            Next();
            while (IsSymbol(u'+')) {
                Next();
                if (FTok.Kind != tkStringTok)
                    Error(u"String expected");
                Charge(0, FTok.Text.size());
                V.Text += FTok.Text;
                Next();
            }
            return V;
        case tkIdentTok:
            V.Kind = vkIdent;
            // Identifier values may be dotted, as in Form1.Button1Click.
            V.Text = DottedName(u"Identifier");
            return V;
        case tkSymbol: break;
        }
        Char C = FTok.Symbol;
        // An empty set [] is allowed, and so is a trailing comma, as in [a,].
        if (C == u'[') {
            V.Kind = vkSet;
            Next();
            while (!IsSymbol(u']')) {
                Charge(sizeof(String));
                V.Names.push_back(ExpectIdent(u"Set member"));
                if (IsSymbol(u','))
                    Next();
                else if (!IsSymbol(u']'))
                    Error(u"']' expected");
            }
            Next();
            return V;
        }
        // Commas between elements are optional: (1 2) reads like (1, 2). A list left open fails in
        // ParseValue when the text ends.
        if (C == u'(') {
            CheckDepth(Depth + 1);
            V.Kind = vkList;
            Next();
            while (!IsSymbol(u')')) {
                V.List.push_back(ParseValue(Depth + 1));
                if (IsSymbol(u','))
                    Next();
            }
            Next();
            return V;
        }
        // Holds "item ... end" blocks up to ">". Item properties sit one level deeper.
        if (C == u'<') {
            CheckDepth(Depth + 1);
            V.Kind = vkCollection;
            Next();
            while (!IsSymbol(u'>')) {
                Charge(sizeof(TTextItem));
                TTextItem Item;
                Item.Line = FTok.Line;
                if (!IsWord(u"item"))
                    Error(FTok.Kind == tkEnd ? String(u"Unexpected end of text") : String(u"item expected"));
                Next();
                while (!IsWord(u"end")) {
                    if (FTok.Kind == tkEnd)
                        Error(u"Unexpected end of text");
                    Item.Props.push_back(ParseProp(Depth + 1));
                }
                Next();
                V.Items.push_back(std::move(Item));
            }
            Next();
            return V;
        }
        // ReadBinary scans the raw text from just after "{". The Next call that follows reads the
        // token after "}".
        if (C == u'{') {
            V.Kind = vkBinary;
            ReadBinary(V.Bytes);
            Next();
            return V;
        }
        Error(u"Invalid property value");
    }

    // The current token is "{": hexadecimal digit pairs up to "}", blanks
    // and line breaks between them skipped.
    void ReadBinary(RawBytes& Bytes)
    {
        // -1 means no high nibble is waiting.
        int High = -1;
        while (true) {
            SkipBlanks();
            if (AtEnd())
                Error(u"Unexpected end of text in binary data", FLine);
            Char C = FText[FPos++];
            if (C == u'}')
                break;
            int H = HexValue(C);
            if (H < 0)
                Error(u"Invalid binary value", FLine);
            if (High < 0) {
                High = H;
            } else {
                // Each byte is charged as one text unit.
                Charge(0, 1);
                // Example: the digits 4A make the byte 0x4A.
                Bytes += char((High << 4) | H);
                High = -1;
            }
        }
        if (High >= 0)
            Error(u"Odd number of hexadecimal digits in binary data", FLine);
    }
};
}

// The parser is built and used for a single call, and all of its state ends with it.
TTextObject ParseComponentText(StringView Text, Integer MaxDepth, Int64 MaxTreeBytes)
{
    return TParser(Text, MaxDepth, MaxTreeBytes).ParseRoot();
}
